// Client-program simulator: connects to a relay on loopback, reports its
// identifiers and the host records it gets, optionally sends one peer message (the text,
// enciphered with the default channel key) and prints the answers it gets back.
//   simulateur_client --port P [--adresse A] [--ordre TEXTE] [--duree S]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/peers/ChiffreurCommunication.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/KvZororo.h"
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
  const TGUID moi = TGUID::Depuis("{11111111-2222-3333-4444-555555555555}");
  const TGUID serveur = TGUID::Depuis("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
  constexpr std::int32_t DRAPEAUX = 0x100;  // default channel key
  if (!ordre.empty())
  {
    const TBytes chiffre = ChiffreurCanalParDefaut()->Chiffrer(TBytes(ordre.begin(), ordre.end()));
    const TBytes e = EcrireEnveloppeOrdreReseau(moi, serveur, 1, DRAPEAUX, chiffre);
    c.EnvoyerOrdreReseau(DRAPEAUX, {e.begin(), e.end()});
  }
  c.AttendreQue([&] { return !c.Ouvert(); }, static_cast<int>(duree * 1000));
  std::printf("hosts serveur %zu, ordres %zu\n", c.HostsServeur().size(), c.OrdresRecus().size());
  for (const auto& o : c.OrdresRecus())
  {
    try
    {
      const TEnveloppeOrdreReseau e = LireEnveloppeOrdreReseau(o.Payload);
      TBytes clair;
      if (e.IdCible == moi && ChiffreurCanalParDefaut()->TenterDechiffrer(e.Donnees, clair))
        std::printf("réponse : %.*s\n", static_cast<int>(clair.size()), reinterpret_cast<const char*>(clair.data()));
    }
    catch (const std::exception&)
    {
      // Not a peer message: counted above only.
    }
  }
  return 0;
}
