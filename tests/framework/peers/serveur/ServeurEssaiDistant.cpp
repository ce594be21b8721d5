// Helper program of the two-process peer tests: serves the sample service through a
// peer on a local socket, says "PRET" on its output once listening, and stops when
// its input closes.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "framework/core/AttenteBloquante.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/peers/serveur/ServiceEssaiDistant.h"

namespace
{
class TServiceEssaiDistant : public TServiceInvocable, public virtual IServiceEssaiDistant
{
public:
  KV_INTERFACES(IServiceEssaiDistant)
  using Heritee = TServiceInvocable;
  TServiceEssaiDistant(TListeProxiesServicesInvocables* AListe, IInterlocuteur* AInterlocuteur)
      : TServiceInvocable(AListe), FInterlocuteur(AInterlocuteur)
  {
  }
  // Only the key and the sleep go under the default cipher; the rest needs the channel's key.
  void DefinirProxies() override
  {
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceEssaiDistant>());
    for (const char* m : {"DonnerCle", "Dormir"}) d->TrouverMethode(m)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get()).get());
  }
  TBytes DonnerCle() override
  {
    TBytes cle;
    ActiverChiffrementCanalAppelant(FInterlocuteur, cle);
    return cle;
  }
  std::int32_t Doubler(std::int32_t A) override { return 2 * A; }
  void Dormir(std::int32_t AMs) override { std::this_thread::sleep_for(std::chrono::milliseconds(AMs)); }

private:
  IInterlocuteur* FInterlocuteur;
};

bool EntreeFermee()
{
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  char c;
  return ::read(STDIN_FILENO, &c, 1) <= 0;
}
}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s <pipe name>\n", argv[0]);
    return 2;
  }
  auto boucle = CreerBoucleAsio();
  TRef<IAttente> attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
  auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(argv[1], 0x40080003u, 0u, 255u, 65536u, 65536u, 50u,
                                                            "D:(A;;GA;;;WD)");
  auto connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), attente.get(), nullptr, 14);
  auto serveur = NouveauRef<TInterlocuteurServiceCommunication>(FONCTIONS_SERVEUR_ESSAI_TUBE, connecteur.get(), nullptr,
                                                                true, TKVFactoryGUID::NouveauGUID());
  auto service = CreerServiceInvocable<TServiceEssaiDistant>(&serveur->GetListeProxies(), serveur.get());
  serveur->Connecter(true);
  std::printf("PRET\n");
  std::fflush(stdout);
  while (!EntreeFermee()) AttendreAvecDelai(attente.get(), 10);
  serveur->SetRoutable(false);
  service = nullptr;
  serveur = nullptr;
  connecteur = nullptr;
  attente = nullptr;
  return 0;
}
