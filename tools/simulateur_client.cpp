// Client-program simulator: connects to a relay on loopback, reports its
// identifiers and the host records it gets, optionally sends one network order.
//   simulateur_client --port P [--adresse A] [--ordre TEXTE] [--duree S]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/SimulateurClient.h"

int main(int argc, char** argv)
{
  long port = 0, duree = 5;
  std::string adresse = "127.0.0.1", ordre;
  for (int i = 1; i < argc; ++i)
  {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) port = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--adresse") && i + 1 < argc) adresse = argv[++i];
    else if (!std::strcmp(argv[i], "--ordre") && i + 1 < argc) ordre = argv[++i];
    else if (!std::strcmp(argv[i], "--duree") && i + 1 < argc) duree = std::atol(argv[++i]);
  }
  if (port <= 0 || port > 65535 || duree < 1 || duree > 3600) return 2;
  TSimulateurClient c;
  if (!c.Connecter(adresse, static_cast<std::uint16_t>(port)))
  {
    std::fprintf(stderr, "connexion impossible\n");
    return 1;
  }
  if (!c.AttendreQue([&] { return c.IdentDirect() != 0; }, static_cast<int>(duree * 1000))) return 1;
  const TIdentsConnexion i = c.Idents();
  std::printf("direct %d, serveur de données %d\n", c.IdentDirect(), i.IdentSrvDonnees);
  if (!ordre.empty()) c.EnvoyerOrdreReseau(0, std::vector<std::uint8_t>(ordre.begin(), ordre.end()));
  c.AttendreQue([&] { return !c.Ouvert(); }, static_cast<int>(duree * 1000));
  std::printf("hosts serveur %zu, ordres %zu\n", c.HostsServeur().size(), c.OrdresRecus().size());
  return 0;
}
