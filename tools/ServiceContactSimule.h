// Stand-in of the maker's contact web service for tests: an HTTPS server on loopback
// (a self-signed certificate for 127.0.0.1 made at start, its PEM written where the
// test's HTTP client can trust it), serving one connection at a time on a thread of
// its own. Each request is written down whole (method, path, headers in order, body)
// and answered by the function the test gives (a 200 with "{}" by default).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace outils
{
struct TRequeteContactSimulee
{
  std::string Methode, Chemin;
  std::vector<std::pair<std::string, std::string>> Entetes;  // in the order received
  std::string Corps;
  // The value of the first header of that name (case ignored), "" when absent.
  std::string Entete(const std::string& ANom) const;
  bool AEntete(const std::string& ANom) const;
};

struct TReponseContactSimulee
{
  int Statut = 200;
  std::string Corps = "{}";
  std::vector<std::pair<std::string, std::string>> Entetes;
};

class TServiceContactSimule
{
public:
  using TypeRepondeur = std::function<TReponseContactSimulee(const TRequeteContactSimulee&)>;
  // ADossier receives the certificate ("contact-simule.pem").
  explicit TServiceContactSimule(const std::string& ADossier);
  ~TServiceContactSimule();
  TServiceContactSimule(const TServiceContactSimule&) = delete;
  TServiceContactSimule& operator=(const TServiceContactSimule&) = delete;

  std::uint16_t Port() const;
  const std::string& FichierCertificat() const;
  // "https://127.0.0.1:<port>/".
  std::string Url() const;
  void Repondre(TypeRepondeur ARepondeur);
  std::vector<TRequeteContactSimulee> Requetes() const;
  void Oublier();

private:
  struct TEtat;
  std::unique_ptr<TEtat> FEtat;
};
}  // namespace outils
