// The loops the test command runs the TCP server's and the relay's suites with: the
// variable KV_BOUCLES_ESSAI (scripts/test runs them at 1 and at 4); absent, each program
// keeps its own default. With more than one loop the server's own keeps no connection for
// itself, so that every connection a test opens is carried by another loop.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

namespace essai
{
// 0 when the variable is absent or not a number.
inline std::size_t BouclesEssai()
{
  const char* v = std::getenv("KV_BOUCLES_ESSAI");
  if (!v || !*v) return 0;
  char* fin = nullptr;
  const unsigned long n = std::strtoul(v, &fin, 10);
  return fin && *fin == '\0' ? static_cast<std::size_t>(n) : 0;
}

// The same for a server made in the test (TCommunicationTcpServeur, TKvServeur...).
template <class TServeur>
void AppliquerBouclesEssai(TServeur& AServeur)
{
  const std::size_t k = BouclesEssai();
  if (k == 0) return;
  AServeur.SetNombreBoucles(k);
  if (k > 1) AServeur.SetConnexionsBouclePrincipale(0);
}

// The settings of a relay's client programs' port (the node ParametresConnexionServeur of
// its config.xcfg, when the test wrote one) with those loops: ATexte unchanged otherwise.
inline std::string AvecBouclesEssai(std::string ATexte)
{
  const std::size_t k = BouclesEssai();
  if (k == 0 || ATexte.find("<BouclesConnexions>") != std::string::npos) return ATexte;
  const std::string noeud = "<ParametresConnexionServeur VERSION=\"2\">";
  const std::size_t i = ATexte.find(noeud);
  if (i == std::string::npos) return ATexte;
  std::string ajout = "<BouclesConnexions>" + std::to_string(k) + "</BouclesConnexions>";
  if (k > 1) ajout += "<ConnexionsBouclePrincipale>0</ConnexionsBouclePrincipale>";
  return ATexte.insert(i + noeud.size(), ajout);
}
}  // namespace essai
