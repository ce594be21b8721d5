// A remote call between two processes beside the channel layer's own echo of the same bytes.
//   build/bench/bench_framework_peers
// BM_AppelDistant1Kio: Renvoyer(1 KiB) on the sample service of the helper program, over
// the local socket, through a peer of a communication service, under the channel's key; the
// call completes later and the loop turns until it has.
// BM_EchoCanal1Kio: 1 KiB framed on a local-socket channel between two communication
// threads of this process, one echoing what it gets.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/Exceptions.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/peers/serveur/ProcessusServeurEssai.h"
#include "tests/framework/peers/serveur/ServiceEssaiDistant.h"
#include "tests/framework/transport/ServiceCanalEssai.h"
#include "tools/AppelAttendu.h"

extern char** environ;

namespace
{
// Payload of one call or one echo; the byte counters at the end of both benchmarks use it too.
constexpr std::size_t kTaille = 1024;

// Sockets go in a folder of their own, removed at the end.
class TDossierTemporaire
{
public:
  // A failed mkdtemp leaves FChemin empty, which Pret() reports. The constructor sets
  // XDG_RUNTIME_DIR for the whole process, so build this object before anything that looks the
  // folder up.
  TDossierTemporaire()
  {
    // A writable array, since mkdtemp replaces the six X in place.
    char modele[] = "/tmp/kv-banc-XXXXXX";
    if (mkdtemp(modele) == nullptr) return;
    FChemin = modele;
    ::chmod(FChemin.c_str(), 0755);
    // Stays set after the destructor has run; the next benchmark's instance overwrites it with its
    // own folder.
    setenv("XDG_RUNTIME_DIR", FChemin.c_str(), 1);
  }
  ~TDossierTemporaire()
  {
    if (!FChemin.empty()) (void)std::system(("rm -rf '" + FChemin + "'").c_str());
  }
  bool Pret() const { return !FChemin.empty(); }

private:
  std::string FChemin;
};


// Shared by both benchmarks, each under its own temporary folder.
const std::string NomTube = "\\\\.\\pipe\\Kovalin\\Banc\\Appels";

TBytes Bloc()
{
  TBytes bloc(kTaille);
  // Keeps the low byte of i * 7: index 36 gives 252, index 37 gives 3 (259 - 256). As 7 is odd,
  // the pattern takes all 256 values before repeating, so a shifted or cut answer shows up in the
  // comparison.
  for (std::size_t i = 0; i < bloc.size(); ++i) bloc[i] = static_cast<std::uint8_t>(i * 7);
  return bloc;
}

void BM_AppelDistant1Kio(benchmark::State& state)
{
  // Declared before the helper, so destroyed after it: the folder is removed once serveur's
  // destructor has run.
  TDossierTemporaire dossier;
  TProcessusServeur serveur;
  std::uint16_t port = 0;  // the helper's TCP side, unused here
  if (!dossier.Pret() || !serveur.Lancer(NomTube, port))
  {
    state.SkipWithError("the helper program did not start");
    return;
  }
  // The wait object below gets a bare pointer to this loop, so the loop is declared first and
  // outlives it.
  auto boucle = CreerBoucleAsio();
  TRef<IAttente> attente = NouveauRef<TAttenteBloquante>(true, boucle.get());
  auto timeout = NouveauRef<TTimeoutInterlocuteur>();
  auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x87u, attente.get(), timeout.get());
  auto point = NouveauRef<TPointDAttacheClientTubeNomme>(NomTube, 0xC0000000u, 0u);
  auto connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), attente.get(), fabrique.get(), 14);
  auto client = NouveauRef<TInterlocuteurServiceCommunication>(0, connecteur.get(), nullptr, false);
  client->Connecter(true);
  TGestionnaireInvocateursMultiplesCS global;
  TRef<IInterlocuteur> image;
  // The peer shows up some time after Connecter, so the list is polled for up to 5 s, turning the
  // wait 10 ms at a time between looks.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!image && std::chrono::steady_clock::now() < fin)
  {
    for (const auto& i : client->GetInterlocuteursConnectes())
      if (i->EstImage() && i->GetFonctions() == FONCTIONS_SERVEUR_ESSAI_TUBE) image = i;
    if (!image) AttendreAvecDelai(attente.get(), 10);
  }
  if (!image)
  {
    state.SkipWithError("the helper's peer was not seen");
    client->SetRoutable(false);
    return;
  }
  // The call completes later on the loop, which turns a step at a time until it has.
  const essai::TAttenteAppel tourner = [&](const std::function<bool()>&) { boucle->ExecuterUnPas(10); };
  TRef<IServiceEssaiDistant> service;
  const TBytes bloc = Bloc();
  try
  {
    if (!essai::ActiverAttendu(tourner, 30000, image.get(), &global)) throw Exception(std::string("the activation did not end"));
    service = image->GetListeProxies().Service<IServiceEssaiDistant>();
    const essai::TAppelsAttendus<IServiceEssaiDistant> appels{tourner, 30000, service};
    // The key is itself obtained by a remote call, completed before encryption is switched on; the
    // calls that follow come after the switch.
    ActiverChiffrementCanalOrigine(image.get(), appels(&IServiceEssaiDistant::DonnerCle));
    // One untimed call checks the content, so the timed loop need not compare bytes. On a mismatch
    // the loop is not entered.
    if (appels(&IServiceEssaiDistant::Renvoyer, bloc) != bloc) state.SkipWithError("the answer differs from the request");
    else
      for (auto _ : state)
      {
        // The callback writes to fini and erreur by reference, so the iteration must not end
        // before it has run; the inner loop sees to that.
        bool fini = false;
        std::string erreur;
        AppelSansAttente(service, &IServiceEssaiDistant::Renvoyer, bloc).Puis([&](TReponseAppel<TBytes, TBytes>& R) {
          fini = true;
          if (R.Reussi())
            benchmark::DoNotOptimize(R.Resultat().data());
          else
            erreur = R.MessageErreur();
        });
        while (!fini) boucle->ExecuterUnPas(10);
        // Handled here, outside the callback, because leaving the measuring loop takes a break:
        // SkipWithError does not stop it by itself.
        if (!erreur.empty())
        {
          state.SkipWithError(erreur.c_str());
          break;
        }
      }
  }
  catch (const std::exception& e)
  {
    state.SkipWithError(e.what());
  }
  // Counts the payload once per round trip, though it travels both ways: 1000 iterations give
  // 1,024,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTaille));
  // Also reached after an exception, since the catch falls through. The proxy is released before
  // its peer is deactivated, and the peer before the client stops being routable.
  service = nullptr;
  image->Desactiver(&global);
  image = nullptr;
  client->SetRoutable(false);
}
// Wall-clock time, as part of the work happens in the helper process and would be absent from this
// thread's CPU time.
BENCHMARK(BM_AppelDistant1Kio)->UseRealTime();

void BM_EchoCanal1Kio(benchmark::State& state)
{
  TDossierTemporaire dossier;
  if (!dossier.Pret())
  {
    state.SkipWithError("no temporary folder");
    return;
  }
  auto boucle = CreerBoucleAsio();
  auto echo = NouveauRef<TServiceCanalEssai>(*boucle);
  // Set before Demarrer, so the service already echoes when its first frame arrives.
  echo->Echo = true;
  echo->Demarrer(NouveauRef<TPointDAttacheServeurTubesNommes>(NomTube, 0x40080003u, 0u, 255u, 65536u, 65536u, 50u,
                                                              "D:(A;;GA;;;WD)")
                     .get(),
                 true);
  auto client = NouveauRef<TServiceCanalEssai>(*boucle);
  // The wait ends on initialisation or on an error, whichever comes first; the second test tells
  // the two apart.
  const bool pret = AttendreQue(*boucle, [&] { return echo->Initialise || !echo->Erreurs.empty(); }) && echo->Erreurs.empty();
  if (pret) client->Demarrer(NouveauRef<TPointDAttacheClientTubeNomme>(NomTube, 0xC0000000u, 0u).get(), true);
  // If the echo side failed, the client was never started, and the short circuit avoids waiting
  // for a channel that cannot open.
  if (!pret || !AttendreQue(*boucle, [&] { return client->Ouverts.size() == 1 && echo->Ouverts.size() == 1; }))
  {
    state.SkipWithError("the channel did not open");
    echo->Arreter();
    client->Arreter();
    return;
  }
  const TypeCanal canal = client->Ouverts[0];
  const std::vector<std::uint8_t> bloc = Bloc();
  auto& recus = client->Recus[canal];
  auto& renvoyes = echo->Recus[echo->Ouverts[0]];
  for (auto _ : state)
  {
    client->Thread().DemanderEnvoiDonnees(canal, bloc, 0);
    // One frame is in flight at a time, so this measures latency rather than the throughput of a
    // filled channel.
    if (!AttendreQue(*boucle, [&] { return !recus.empty(); }))
    {
      state.SkipWithError("no echo within 5 s");
      break;
    }
    // Without this the next wait would see the old answer and return at once. The echo side's list
    // is emptied too, so that it does not grow with the iterations.
    recus.clear();
    renvoyes.clear();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTaille));
  client->Arreter();
  echo->Arreter();
}
// Wall-clock time again: the channel work is done on the two communication threads, not on the
// measuring one.
BENCHMARK(BM_EchoCanal1Kio)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
