// Stand-in of the maker's customer site for the console's support services: an HTTPS
// server on loopback (a certificate made at start for 127.0.0.1 and localhost, written
// to a PEM file that clients trust through SSL_CERT_FILE or their sessions' authorities)
// that answers each path from a handler and writes down every request it receives.
// Its own threads serve; the handlers run there. Without TLS it serves plain HTTP, so a
// test can show that nothing was sent to an "http://" address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace outils
{
class TSiteAssistanceSimule
{
public:
  struct TRequete
  {
    std::string Methode, Chemin;  // the path with its query
    std::vector<std::pair<std::string, std::string>> Entetes;
    std::string Corps;  // chunked bodies joined
    // The first header of that name (case-insensitive); empty when absent.
    std::string Entete(const std::string& ANom) const;
  };
  struct TReponse
  {
    std::int32_t Statut = 200;
    std::string TexteStatut = "OK";
    std::string TypeMime = "application/xml";
    std::vector<std::pair<std::string, std::string>> Entetes;
    std::string Corps;
  };
  using TGestionnaire = std::function<TReponse(const TRequete&)>;

  explicit TSiteAssistanceSimule(bool ATls = true);
  ~TSiteAssistanceSimule();
  TSiteAssistanceSimule(const TSiteAssistanceSimule&) = delete;
  TSiteAssistanceSimule& operator=(const TSiteAssistanceSimule&) = delete;

  // Why the server did not start; empty when it serves.
  const std::string& Echec() const;
  std::uint16_t Port() const;
  // "https://127.0.0.1:port" (or AHote instead of 127.0.0.1) followed by AChemin.
  std::string Url(const std::string& AChemin, const std::string& AHote = "127.0.0.1") const;
  // The certificate to trust (PEM); empty without TLS.
  std::string FichierCertificat() const;

  // The handler of one exact path (the query ignored); other paths answer 404.
  void Repondre(const std::string& AChemin, TGestionnaire AGestionnaire);
  void Repondre(const std::string& AChemin, TReponse AReponse);

  // The requests received so far, in order.
  std::vector<TRequete> Requetes() const;
  // Waits at most ADelaiMs for ANombre requests in all; the number received.
  std::size_t AttendreRequetes(std::size_t ANombre, std::int32_t ADelaiMs = 10000) const;
  void Oublier();

private:
  struct TEtat;
  std::unique_ptr<TEtat> FEtat;
};
}  // namespace outils
