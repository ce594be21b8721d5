// Stand-in of a mail provider's OAuth2 endpoints and of the browser gateway, on the
// support site's loopback server (HTTPS with a certificate made at start, or plain HTTP):
// - the token endpoint "/oauth2/v2.0/token": answers scripted in order (the last one
//   repeats; a token valid an hour by default). An authorisation-code exchange is
//   checked first (the code issued, the redirect address and the PKCE verifier of the
//   request that the gateway received), and a device exchange must carry the device code
//   issued: otherwise 400 "invalid_grant";
// - the device endpoint "/oauth2/v2.0/devicecode": one scripted answer;
// - the gateway "/passerelle": "/init" takes {"urlredirect", "paramcallback", "control"}
//   and answers a request code; "/pull" ({"code", "control"}) answers 428 a set number of
//   times, then 200 with the callback's query string (by default the request's state and
//   the code issued); "/cancel" forgets the request. Every call's control value is
//   checked against the gateway's key (403 otherwise).
// Each request is written down with its form or JSON fields decoded, and the test can
// hold the answers back to act while a request is in flight. The server's threads serve.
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
    std::map<std::string, std::string> Champs;  // the form fields, or a JSON body's members, decoded
  };
  struct TReponse
  {
    std::int32_t Statut = 200;
    std::string TypeMime = "application/json";
    std::string Corps;
  };

  // The authorisation code that the provider issues to the callback, and the device code.
  static constexpr const char* CODE_AUTORISATION = "code-autorisation-1";
  static constexpr const char* CODE_PERIPHERIQUE = "code-peripherique-1";
  static constexpr const char* CODE_UTILISATEUR = "WXYZ-1234";
  // The gateway's key when none is given (20 characters).
  static constexpr const char* CLE_PASSERELLE = "cle-passerelle-essai";

  explicit TPointTermJetonSimule(bool ATls = true);
  ~TPointTermJetonSimule();
  TPointTermJetonSimule(const TPointTermJetonSimule&) = delete;
  TPointTermJetonSimule& operator=(const TPointTermJetonSimule&) = delete;

  // Why the server did not start; empty when it serves.
  const std::string& Echec() const { return FSite.Echec(); }
  // The token endpoint.
  std::string Url() const;
  std::string UrlPeripherique() const;
  // Not served: the address that the gateway's "urlredirect" names.
  std::string UrlAutorisation() const;
  std::string UrlPasserelle() const;
  // The certificate to trust (PEM); empty without TLS.
  std::string FichierCertificat() const { return FSite.FichierCertificat(); }

  // A granted token: {"access_token", "token_type", "expires_in"[, "refresh_token"]}.
  static TReponse JetonAccorde(const std::string& AJeton, std::int64_t AExpireDans,
                               const std::string& AJetonActualisation = {});
  // An OAuth2 error answer ({"error": ...}) with that status.
  static TReponse Erreur(std::int32_t AStatut, const std::string& ACode, const std::string& ADescription = {});
  // An HTML page with that status.
  static TReponse Html(std::int32_t AStatut, const std::string& ATexte);
  // A device-authorisation answer: the codes above, verification addresses on this server
  // (the complete one only when asked), expires_in 900 and AIntervalle as written ("5",
  // "\"5\"", "2.5"; empty: none).
  TReponse ReponsePeripherique(bool AAvecAdresseComplete, const std::string& AIntervalle) const;
  // The answer of the device endpoint (ReponsePeripherique(true, "5") by default).
  void ProgrammerPeripherique(TReponse AReponse);
  // The gateway's key, and the number of 428 answers before the callback (1 by default).
  void DefinirClePasserelle(const std::string& ACle);
  void DefinirAttentesPasserelle(std::int32_t ANombre);
  // The callback's query string in place of "<paramcallback>&code=<code>&session_state=s1";
  // "{state}" in it stands for the request's "paramcallback".
  void DefinirRetourCallback(const std::string& ARequete);
  // The address that the last "/init" asked the browser to open, and its query fields.
  std::string UrlRedirection() const;
  std::map<std::string, std::string> ChampsRedirection() const;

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
  TSiteAssistanceSimule::TReponse ServirPasserelle(const std::string& AAppel,
                                                   const TSiteAssistanceSimule::TRequete& ARequete);
  TRequete Noter(const TSiteAssistanceSimule::TRequete& ARequete);
  // The reason an exchange is refused ("" when it is accepted); FVerrou held.
  std::string VerifierEchange(const std::map<std::string, std::string>& AChamps) const;

  mutable std::mutex FVerrou;
  mutable std::condition_variable FChangement;
  std::vector<TReponse> FReponses;
  std::size_t FSuivante = 0;
  std::vector<TRequete> FRequetes;
  bool FRetenu = false;
  bool FFin = false;
  TReponse FPeripherique;
  std::string FCle = CLE_PASSERELLE;
  std::int32_t FAttentesPasserelle = 1;
  std::string FRetourCallback;
  // The gateway's request in progress.
  std::string FCodeDemande, FControle, FUrlRedirection, FParamCallback;
  std::int32_t FAttentesRestantes = 0;
  std::int32_t FNumeroDemande = 0;
  TSiteAssistanceSimule FSite;  // last: its threads stop before the members above go
};
}  // namespace outils
