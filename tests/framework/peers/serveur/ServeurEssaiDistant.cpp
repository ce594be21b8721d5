// Helper program of the two-process peer tests: serves the sample service through a
// peer on a local socket and another on TCP (loopback, any port), says "PRET <port>"
// on its output once listening, and stops when its input closes.
#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "framework/core/AttenteBloquante.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/PointDAttacheServeurSockets.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/peers/serveur/ServiceEssaiDistant.h"

namespace
{
// Runs one sample service instance behind each of two peers, one on the named pipe and one on TCP,
// both sharing a single event loop and wait object. main connects the peers, announces the TCP
// port, then alternates between waiting on the loop and checking its input until that closes. A
// caller starts with DonnerCle, since the methods left out of DefinirProxies' list need the key it
// sets.
class TServiceEssaiDistant : public TServiceInvocable,
                             public virtual IServiceEssaiDistant,
                             public KV_AVEC_CONTEXTE(IServiceEssaiDistant, DonnerCle)
{
public:
  KV_INTERFACES(IServiceEssaiDistant)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  // Only the key and the sleep go under the default cipher; the rest needs the channel's key.
  void DefinirProxies() override
  {
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceEssaiDistant>());
    // These names must match the ones declared with KV_SERVICE.
    for (const char* m : {"DonnerCle", "Dormir"}) d->TrouverMethode(m)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get()).get());
  }
  // The call context identifies the caller's channel, which the parameterless interface method
  // could not do; the key is returned so that the caller can use it too.
  TBytes DonnerCle(const TContexteAppel& AAppel) override
  {
    TBytes cle;
    ActiverChiffrementCanalAppelant(AAppel, cle);
    return cle;
  }
  std::int32_t Doubler(std::int32_t A) override { return 2 * A; }
  void Dormir(std::int32_t AMs) override { std::this_thread::sleep_for(std::chrono::milliseconds(AMs)); }
  TBytes Renvoyer(const TBytes& A) override { return A; }
  // Each of the three helpers may be null. With 2 steps and both callbacks but no progress, the
  // calls are 1, -1, 2, -2 and the answer is 2.
  std::int32_t Travailler(std::int32_t AEtapes, const TRef<IFabriqueProgression>& AProgression,
                          const TRef<ICallbackEssai>& ACallback, const TRef<ICallbackEssai>& ADeuxieme) override
  {
    TRef<IProgression> progression;
    if (AProgression)
    {
      progression = AProgression->CreerProgression(TKVPatienceOptions{KVPOChiffreProgression}, "Travail");
      progression->SetValeurMax(AEtapes);
    }
    for (std::int32_t i = 1; i <= AEtapes; ++i)
    {
      if (progression) progression->SetValeur(i);
      if (ACallback) ACallback->SurEtape(i);
      if (ADeuxieme) ADeuxieme->SurEtape(-i);
    }
    return (AProgression ? 1 : 0) + (ACallback ? 1 : 0) + (ADeuxieme ? 1 : 0);
  }
  void Garder(const TRef<ICallbackEssai>& ACallback) override
  {
    // A second call replaces the callback kept before. Step 0 is never sent by Travailler, so the
    // caller can tell this call apart.
    FGarde = ACallback;
    FGarde->SurEtape(0);
  }
  void Lacher() override { FGarde = nullptr; }

private:
  TRef<ICallbackEssai> FGarde;
};

bool EntreeFermee()
{
  // The zero timeout keeps the check from blocking the serving loop. A closed pipe also wakes
  // poll, and read then returns 0; a byte that does arrive is discarded and the input counts as
  // open.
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
  auto tube = NouveauRef<TPointDAttacheServeurTubesNommes>(argv[1], 0x40080003u, 0u, 255u, 65536u, 65536u, 50u,
                                                           "D:(A;;GA;;;WD)");
  auto tcp = NouveauRef<TPointDAttacheServeurSockets>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1"), nullptr, 5);
  TRef<TInterlocuteurServiceCommunication> serveurs[2];
  TRef<TServiceEssaiDistant> services[2];
  const std::pair<IPointDAttacheCanauxCommunication*, std::int32_t> points[2] = {
      {tube.get(), FONCTIONS_SERVEUR_ESSAI_TUBE}, {tcp.get(), FONCTIONS_SERVEUR_ESSAI_TCP}};
  for (int k = 0; k < 2; ++k)
  {
    // Its invokers are the callbacks it makes to its callers.
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x10u, attente.get(), nullptr);
    auto connecteur = NouveauRef<TConnecteurServiceCommunication>(points[k].first, attente.get(), fabrique.get(), 14);
    serveurs[k] = NouveauRef<TInterlocuteurServiceCommunication>(points[k].second, connecteur.get(), nullptr, true,
                                                                 TKVFactoryGUID::NouveauGUID());
    // The service is created on the peer's proxy list before Connecter, so the peer does not start
    // without it.
    services[k] = CreerServiceInvocable<TServiceEssaiDistant>(&serveurs[k]->GetListeProxies());
    serveurs[k]->Connecter(true);
  }
  // The port is known only once the socket listens, hence after Connecter; sin_port is in network
  // byte order.
  std::printf("PRET %u\n", static_cast<unsigned>(ntohs(CommeIPv4(tcp->AdresseEcoute()).sin_port)));
  // Output to a pipe is buffered, so without the flush the parent would wait for the ready line
  // until its time ran out.
  std::fflush(stdout);
  // Not a wait: the helper serves until the test closes its input.
  while (!EntreeFermee()) AttendreAvecDelai(attente.get(), 10);
  for (int k = 0; k < 2; ++k)
  {
    // Each peer stops routing before its service is released, and the wait object they share goes
    // last.
    serveurs[k]->SetRoutable(false);
    services[k] = nullptr;
    serveurs[k] = nullptr;
  }
  attente = nullptr;
  return 0;
}
