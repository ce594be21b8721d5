// Client-program simulator: connects to a relay on loopback, reports its identifiers
// and the host records it gets, declares its endpoint, optionally calls the main
// server's echo with the text and prints the value the answer brings back.
//   simulateur_client --port P [--adresse A] [--source A] [--ordre TEXTE] [--duree S]
// --source binds the connection's local address (another loopback address, say).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/transport/KvZororo.h"
#include "tools/PairSimule.h"
#include "tools/SimulateurClient.h"

int main(int argc, char** argv)
{
  long port = 0, duree = 5;
  std::string adresse = "127.0.0.1", source, ordre;
  for (int i = 1; i < argc; ++i)
  {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) port = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "--adresse") && i + 1 < argc) adresse = argv[++i];
    else if (!std::strcmp(argv[i], "--source") && i + 1 < argc) source = argv[++i];
    else if (!std::strcmp(argv[i], "--ordre") && i + 1 < argc) ordre = argv[++i];
    else if (!std::strcmp(argv[i], "--duree") && i + 1 < argc) duree = std::atol(argv[++i]);
  }
  if (port <= 0 || port > 65535 || duree < 1 || duree > 3600) return 2;
  TSimulateurClient c;
  if (!c.Connecter(adresse, static_cast<std::uint16_t>(port), source))
  {
    std::fprintf(stderr, "connexion impossible\n");
    return 1;
  }
  if (!c.AttendreQue([&] { return c.IdentDirect() != 0; }, static_cast<int>(duree * 1000))) return 1;
  const TIdentsConnexion i = c.Idents();
  std::printf("direct %d, serveur de données %d\n", c.IdentDirect(), i.IdentSrvDonnees);
  const TGUID serveur = TGUID::Parse("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
  const TBytesPair valeur(ordre.begin(), ordre.end());
  if (!ordre.empty())
  {
    // Once the relay has declared the main server's endpoint, its echo is called.
    if (!c.AttendreQue([&] {
          for (const TGUID& g : c.Declares())
            if (g == serveur) return true;
          return false;
        }, static_cast<int>(duree * 1000)))
    {
      std::fprintf(stderr, "le serveur principal n'a pas été déclaré\n");
      return 1;
    }
    c.AppelerEcho(serveur, 1, valeur);
  }
  c.AttendreQue([&] { return !c.Ouvert(); }, static_cast<int>(duree * 1000));
  std::printf("hosts serveur %zu, messages %zu\n", c.HostsServeur().size(), c.MessagesRecus().size());
  for (const auto& m : c.MessagesRecus())
    if ((m.Autorisations & 0x8) && m.Source == serveur && m.Echange == 1)
      if (const auto r = LireReponse(m.Corps); r && *r == ParametresEcho(valeur))
        std::printf("réponse : %s\n", ordre.c_str());
  return 0;
}
