// Stand-in of an OAuth2 token endpoint for the console's token refresh: the support
// site's loopback server (HTTPS with a certificate made at start, or plain HTTP) serving
// one path, "/oauth2/v2.0/token". Its answers are scripted in order (the last one
// repeats; a token valid an hour by default), each request is written down with its
// form fields decoded, and the test can hold the answers back to act while a request
// is in flight. The server's threads serve.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/SiteAssistanceSimule.h"

namespace outils
{
class TPointTermJetonSimule
{
public:
  struct TRequete
  {
    std::string Methode, Chemin, TypeContenu, Corps;
    std::map<std::string, std::string> Champs;  // the form fields, decoded
  };
  struct TReponse
  {
    std::int32_t Statut = 200;
    std::string TypeMime = "application/json";
    std::string Corps;
  };

  explicit TPointTermJetonSimule(bool ATls = true);
  ~TPointTermJetonSimule();
  TPointTermJetonSimule(const TPointTermJetonSimule&) = delete;
  TPointTermJetonSimule& operator=(const TPointTermJetonSimule&) = delete;

  // Why the server did not start; empty when it serves.
  const std::string& Echec() const { return FSite.Echec(); }
  std::string Url() const;
  // The certificate to trust (PEM); empty without TLS.
  std::string FichierCertificat() const { return FSite.FichierCertificat(); }

  // A granted token: {"access_token", "token_type", "expires_in"[, "refresh_token"]}.
  static TReponse JetonAccorde(const std::string& AJeton, std::int64_t AExpireDans,
                               const std::string& AJetonActualisation = {});
  // An OAuth2 error answer ({"error": ...}) with that status.
  static TReponse Erreur(std::int32_t AStatut, const std::string& ACode);

  // The answers to give, in order; the last one repeats.
  void Programmer(std::vector<TReponse> AReponses);
  // While held, each request is written down and its answer waits (ten seconds at most).
  void Retenir();
  void Relacher();

  std::vector<TRequete> Requetes() const;
  // Waits at most ADelaiMs for ANombre requests in all; the number received.
  std::size_t AttendreRequetes(std::size_t ANombre, std::int32_t ADelaiMs = 10000) const;

  // "a=b&c=d" with its percent escapes and "+" decoded.
  static std::map<std::string, std::string> DecoderFormulaire(const std::string& ACorps);

private:
  TSiteAssistanceSimule::TReponse Servir(const TSiteAssistanceSimule::TRequete& ARequete);

  mutable std::mutex FVerrou;
  mutable std::condition_variable FChangement;
  std::vector<TReponse> FReponses;
  std::size_t FSuivante = 0;
  std::vector<TRequete> FRequetes;
  bool FRetenu = false;
  bool FFin = false;
  TSiteAssistanceSimule FSite;  // last: its threads stop before the members above go
};
}  // namespace outils
