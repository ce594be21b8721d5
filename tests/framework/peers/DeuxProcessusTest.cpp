// Peers in two processes: the helper program serves the sample service on a local
// socket and on TCP; this process loads its proxies, takes a channel key, calls, waits
// too long, and closes the channel by negotiation.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/Exceptions.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/GestionnaireReponsesServicesInvocables.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/transport/PointDAttacheClientSocket.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/peers/serveur/ProcessusServeurEssai.h"
#include "tests/framework/peers/serveur/ServiceEssaiDistant.h"
#include "tests/support/Attendre.h"
#include "tools/AppelAttendu.h"

extern char** environ;

namespace
{
// The caller's callback object: the steps it hears, and the ends.
class TCallbackEssaiLocal : public TObjetInterfacable, public virtual ICallbackEssai, public virtual ICallbackServiceAsynchrone
{
public:
  KV_INTERFACES(ICallbackEssai, ICallbackServiceAsynchrone)
  using Heritee = TObjetInterfacable;
  TCallbackEssaiLocal() : TObjetInterfacable(true) {}
  void SurEtape(std::int32_t AEtape) override { Etapes.push_back(AEtape); }
  void Liberer(bool AInterrompu, const std::string& AMessage) override
  {
    ++Fins;
    Interrompu = AInterrompu;
    Message = AMessage;
  }
  std::vector<std::int32_t> Etapes;
  int Fins = 0;
  bool Interrompu = false;
  std::string Message;
};

// The caller's progress display: what reaches it, and the end of its exchange.
class TFabriqueProgressionAsyncEssai : public TObjetInterfacable,
                                       public virtual IFabriqueProgressionAsync,
                                       public virtual ICallbackServiceAsynchrone
{
public:
  KV_INTERFACES(IFabriqueProgressionAsync, ICallbackServiceAsynchrone)
  using Heritee = TObjetInterfacable;
  TFabriqueProgressionAsyncEssai() : TObjetInterfacable(true) {}
  void Instancier(const TGUID& AIdentifiant, TKVPatienceOptions, const std::string& ACaption) override
  {
    Identifiant = AIdentifiant;
    Caption = ACaption;
  }
  void Liberer(const TGUID& AIdentifiant) override { Libere = AIdentifiant == Identifiant; }
  void Afficher(const TGUID&) override {}
  void Masquer(const TGUID&) override {}
  void SetChangeTitre(const TGUID&, const std::string&) override {}
  void SetTexteInfo(const TGUID&, const std::string&) override {}
  void SetValeur(const TGUID& AIdentifiant, std::int32_t AValeur) override
  {
    if (AIdentifiant == Identifiant) Valeur = AValeur;
  }
  void SetValeurMin(const TGUID&, std::int32_t) override {}
  void SetValeurMax(const TGUID& AIdentifiant, std::int32_t AValeur) override
  {
    if (AIdentifiant == Identifiant) Max = AValeur;
  }
  void SetOptions(const TGUID&, TKVPatienceOptions) override {}
  void Liberer(bool, const std::string&) override { ++Fins; }
  TGUID Identifiant;
  std::string Caption;
  std::int32_t Valeur = 0, Max = 0;
  bool Libere = false;
  int Fins = 0;
};

struct TGardeDelai
{
  std::int32_t Avant = OptionsLibrairies.Interlocuteur.DelaiAttenteMax;
  explicit TGardeDelai(std::int32_t A) { OptionsLibrairies.Interlocuteur.DelaiAttenteMax = A; }
  ~TGardeDelai() { OptionsLibrairies.Interlocuteur.DelaiAttenteMax = Avant; }
};

std::string MessageDe(const std::function<void()>& AAppel)
{
  try
  {
    AAppel();
  }
  catch (const Exception& e)
  {
    return e.Message();
  }
  return "(aucune exception)";
}

// Run over the local socket (true) and over TCP (false).
class DeuxProcessus : public ::testing::TestWithParam<bool>
{
protected:
  void SetUp() override
  {
    char modele[] = "/tmp/kv-deux-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    ::chmod(FDossier.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    FNomTube = "\\\\.\\pipe\\Kovalin\\Essai\\DeuxProcessus";
    std::uint16_t port = 0;
    ASSERT_TRUE(FServeur.Lancer(FNomTube, port));
    FBoucle = CreerBoucleAsio();
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FTimeout = NouveauRef<TTimeoutInterlocuteur>();
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x87u, FAttente.get(), FTimeout.get());
    TRef<IPointDAttacheCanauxCommunication> point;
    if (GetParam())
      point = NouveauRef<TPointDAttacheClientTubeNomme>(FNomTube, 0xC0000000u, 0u);
    else
      point = NouveauRef<TPointDAttacheClientSocket>(ChaineEnAdresseSocket(AF_INET, "127.0.0.1:" + std::to_string(port)));
    FConnecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), fabrique.get(), 14);
    FClient = NouveauRef<TInterlocuteurServiceCommunication>(0, FConnecteur.get(), nullptr, false);
    FClient->Connecter(true);
  }
  void TearDown() override
  {
    if (FImage) FImage->Desactiver(&FGlobal);
    FImage = nullptr;
    if (FClient) FClient->SetRoutable(false);
    FClient = nullptr;
    FConnecteur = nullptr;
    FTimeout = nullptr;
    FAttente = nullptr;
    FBoucle.reset();
    if (!FServeur.Tue()) { EXPECT_EQ(FServeur.Arreter(), 0) << "the helper stops when told"; }
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
  }
  std::int32_t Fonctions() const { return GetParam() ? FONCTIONS_SERVEUR_ESSAI_TUBE : FONCTIONS_SERVEUR_ESSAI_TCP; }
  // The image of the helper's peer, its proxies loaded.
  TRef<IServiceEssaiDistant> Activer()
  {
    const auto vu = Attendre([&] {
      for (const auto& i : FClient->GetInterlocuteursConnectes())
        if (i->EstImage() && i->GetFonctions() == Fonctions()) FImage = i;
      return FImage != nullptr;
    });
    if (!vu || !essai::ActiverAttendu(essai::AttenteAppelSur(FAttente), 30000, FImage.get(), &FGlobal)) return nullptr;
    return FImage->GetListeProxies().Service<IServiceEssaiDistant>();
  }
  // AService's calls completed later and awaited on this side's loop.
  essai::TAppelsAttendus<IServiceEssaiDistant> Appels(TRef<IServiceEssaiDistant> AService)
  {
    return {essai::AttenteAppelSur(FAttente), 30000, std::move(AService)};
  }

  // Read when the maximum-wait manager is made.
  TGardeDelai FDelai{1000};
  std::string FDossier, FNomTube;
  TProcessusServeur FServeur;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TTimeoutInterlocuteur> FTimeout;
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TInterlocuteurServiceCommunication> FClient;
  TGestionnaireInvocateursMultiplesCS FGlobal;
  TRef<IInterlocuteur> FImage;
};
}  // namespace

TEST_P(DeuxProcessus, CleDeCanalAppelPuisFermetureNegociee)
{
  TRef<IServiceEssaiDistant> service = Activer();
  ASSERT_TRUE(service);
  // Without the channel's key a method that needs it is not sent.
  EXPECT_EQ(MessageDe([&] { Appels(service)(&IServiceEssaiDistant::Doubler, 4); }), "Clé de chiffrement non définie.");

  // The server gives the caller's channel a key; this side applies it to the channel
  // towards the image's origin, and the calls go on under it.
  const TBytes cle = Appels(service)(&IServiceEssaiDistant::DonnerCle);
  EXPECT_EQ(cle.size(), 10u);
  ActiverChiffrementCanalOrigine(FImage.get(), cle);
  EXPECT_EQ(Appels(service)(&IServiceEssaiDistant::Doubler, 21), 42);
  EXPECT_EQ(Appels(service)(&IServiceEssaiDistant::Doubler, -7), -14);

  // The negotiated close leaves as exchange -1, then the channel closes.
  const TGUID serveur = FImage->GetIdInterlocuteurOrig();
  FClient->EnvoyerFermetureNegociee(FClient->GetIdentifiant(), serveur, serveur);
  ASSERT_TRUE(Attendre([&] { return !FClient->Route(serveur); }));
  EXPECT_EQ(MessageDe([&] { Appels(service)(&IServiceEssaiDistant::Doubler, 1); }), "Le canal de communication a été fermé.");
  EXPECT_TRUE(FImage->GetGestionnaireReponses()->EstVide()) << "a call that could not leave waits for nothing";
}

TEST_P(DeuxProcessus, AppelTropLongInterrompu)
{
  TRef<IServiceEssaiDistant> service = Activer();
  ASSERT_TRUE(service);
  const auto debut = std::chrono::steady_clock::now();
  EXPECT_EQ(MessageDe([&] { Appels(service)(&IServiceEssaiDistant::Dormir, 3000); }),
            "La durée d'exécution maximale est dépassée.");
  const auto duree = std::chrono::steady_clock::now() - debut;
  EXPECT_GE(duree, std::chrono::milliseconds(900));
  EXPECT_LT(duree, std::chrono::milliseconds(2500));
  // Once the server has slept its fill, its late answer is dropped and the next call served.
  const auto reveil = debut + std::chrono::milliseconds(3300);
  // Not a wait: the loop runs until that moment, whatever comes.
  while (std::chrono::steady_clock::now() < reveil) AttendreAvecDelai(FAttente.get(), 10);
  EXPECT_EQ(MessageDe([&] { Appels(service)(&IServiceEssaiDistant::Dormir, 1); }), "(aucune exception)");
}

TEST_P(DeuxProcessus, ProgressionEtRappelsPendantLAppel)
{
  TRef<IServiceEssaiDistant> service = Activer();
  ASSERT_TRUE(service);
  ActiverChiffrementCanalOrigine(FImage.get(), Appels(service)(&IServiceEssaiDistant::DonnerCle));
  auto affichage = NouveauRef<TFabriqueProgressionAsyncEssai>();
  TRef<IFabriqueProgression> fabrique = CreerFabriqueProgression(affichage.get());
  auto premier = NouveauRef<TCallbackEssaiLocal>();
  auto second = NouveauRef<TCallbackEssaiLocal>();

  // Everything the server calls back arrives before the answer, and so do the ends.
  EXPECT_EQ(Appels(service)(&IServiceEssaiDistant::Travailler, 3, fabrique, TRef<ICallbackEssai>(premier.get()),
                            TRef<ICallbackEssai>(second.get())),
            3);
  EXPECT_EQ(affichage->Caption, "Travail");
  EXPECT_EQ(affichage->Max, 3);
  EXPECT_EQ(affichage->Valeur, 3) << "the last step always reaches the display";
  EXPECT_TRUE(affichage->Libere);
  EXPECT_EQ(affichage->Fins, 1);
  // Two callback parameters, two exchanges: each object hears only its own calls.
  EXPECT_EQ(premier->Etapes, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(second->Etapes, (std::vector<std::int32_t>{-1, -2, -3}));
  for (TCallbackEssaiLocal* c : {premier.get(), second.get()})
  {
    EXPECT_EQ(c->Fins, 1);
    EXPECT_FALSE(c->Interrompu);
  }
  EXPECT_TRUE(FImage->GetGestionnaireReponses()->EstVide());

  // Empty parameters travel as nothing to call back: nothing is registered.
  EXPECT_EQ(Appels(service)(&IServiceEssaiDistant::Travailler, 2, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(FImage->GetGestionnaireReponses()->EstVide());

  // A callback kept by the server ends when it lets it go, once.
  auto garde = NouveauRef<TCallbackEssaiLocal>();
  Appels(service)(&IServiceEssaiDistant::Garder, TRef<ICallbackEssai>(garde.get()));
  EXPECT_EQ(garde->Etapes, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(garde->Fins, 0);
  EXPECT_FALSE(FImage->GetGestionnaireReponses()->EstVide());
  Appels(service)(&IServiceEssaiDistant::Lacher);
  EXPECT_EQ(garde->Fins, 1);
  EXPECT_FALSE(garde->Interrompu);
  EXPECT_TRUE(FImage->GetGestionnaireReponses()->EstVide());
  AttendreAvecDelai(FAttente.get(), 200);
  EXPECT_EQ(premier->Fins + second->Fins + garde->Fins + affichage->Fins, 4) << "no end is told twice";
}

TEST_P(DeuxProcessus, RappelGardeFiniParLaFermetureDuCanal)
{
  TRef<IServiceEssaiDistant> service = Activer();
  ASSERT_TRUE(service);
  ActiverChiffrementCanalOrigine(FImage.get(), Appels(service)(&IServiceEssaiDistant::DonnerCle));
  auto garde = NouveauRef<TCallbackEssaiLocal>();
  Appels(service)(&IServiceEssaiDistant::Garder, TRef<ICallbackEssai>(garde.get()));
  EXPECT_EQ(garde->Fins, 0);
  const TGUID serveur = FImage->GetIdInterlocuteurOrig();
  FClient->EnvoyerFermetureNegociee(FClient->GetIdentifiant(), serveur, serveur);
  ASSERT_TRUE(Attendre([&] { return garde->Fins != 0; }));
  EXPECT_TRUE(garde->Interrompu);
  EXPECT_EQ(garde->Message, "Le canal de communication a été fermé.");
  FClient->SetRoutable(false);
  AttendreAvecDelai(FAttente.get(), 200);
  EXPECT_EQ(garde->Fins, 1);
}

// Calls that do not wait: each returns at once, its completion runs later on the loop, in
// the order the server answered, never inside the call nor inside another completion.
TEST_P(DeuxProcessus, AppelsSansAttenteCompletesPlusTardDansLOrdre)
{
  TRef<IServiceEssaiDistant> service = Activer();
  ASSERT_TRUE(service);
  ActiverChiffrementCanalOrigine(FImage.get(), Appels(service)(&IServiceEssaiDistant::DonnerCle));
  std::vector<std::string> fins;
  bool dansUneCompletion = false, imbrique = false;
  const auto debut = std::chrono::steady_clock::now();
  AppelSansAttente(service, &IServiceEssaiDistant::Dormir, 300).Puis([&](TReponseAppel<void, std::int32_t>& R) {
    imbrique = imbrique || dansUneCompletion;
    fins.push_back(R.Reussi() ? "dormir" : R.MessageErreur());
  });
  AppelSansAttente(service, &IServiceEssaiDistant::Doubler, 21).Puis([&](TReponseAppel<std::int32_t, std::int32_t>& R) {
    const bool avant = std::exchange(dansUneCompletion, true);
    fins.push_back(R.Reussi() ? std::to_string(R.Resultat()) : R.MessageErreur());
    dansUneCompletion = avant;
  });
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(100)) << "the calls did not wait";
  EXPECT_TRUE(fins.empty()) << "nothing completes inside the call";
  ASSERT_TRUE(Attendre([&] { return fins.size() == 2; }));
  EXPECT_EQ(fins, (std::vector<std::string>{"dormir", "42"}));
  EXPECT_FALSE(imbrique);
  EXPECT_TRUE(FImage->GetGestionnaireReponses()->EstVide());
  EXPECT_EQ(FTimeout->NombreEchanges(), 0u) << "each exchange withdrawn from the maximum wait";
  // A call awaited is the same exchange, its completion waited for.
  EXPECT_EQ(Appels(service)(&IServiceEssaiDistant::Doubler, 5), 10);
}

TEST_P(DeuxProcessus, AppelSansAttenteFiniParLaPerteDuCanal)
{
  TRef<IServiceEssaiDistant> service = Activer();
  ASSERT_TRUE(service);
  ActiverChiffrementCanalOrigine(FImage.get(), Appels(service)(&IServiceEssaiDistant::DonnerCle));
  std::string issue;
  AppelSansAttente(service, &IServiceEssaiDistant::Dormir, 800).Puis([&](TReponseAppel<void, std::int32_t>& R) {
    issue = R.Reussi() ? "réponse" : R.MessageErreur();
  });
  AttendreAvecDelai(FAttente.get(), 100);
  // The helper goes while the call waits: the completion gets the channel's loss.
  EXPECT_EQ(FServeur.Tuer(), true);
  ASSERT_TRUE(Attendre([&] { return !issue.empty(); }));
  EXPECT_EQ(issue, "Le canal de communication a été fermé.");
  EXPECT_EQ(FTimeout->NombreEchanges(), 0u);
  // A call that cannot leave completes the same way, later.
  issue.clear();
  AppelSansAttente(service, &IServiceEssaiDistant::Doubler, 1).Puis([&](TReponseAppel<std::int32_t, std::int32_t>& R) {
    issue = R.Reussi() ? "réponse" : R.MessageErreur();
  });
  EXPECT_TRUE(issue.empty());
  ASSERT_TRUE(Attendre([&] { return !issue.empty(); }));
  EXPECT_EQ(issue, "Le canal de communication a été fermé.");
}

TEST_P(DeuxProcessus, AppelSansAttenteInterrompuOuTropLong)
{
  TRef<IServiceEssaiDistant> service = Activer();
  ASSERT_TRUE(service);
  ActiverChiffrementCanalOrigine(FImage.get(), Appels(service)(&IServiceEssaiDistant::DonnerCle));
  // Interrupted: the completion gets the message, the late answer is dropped.
  std::string issue;
  AppelSansAttente(service, &IServiceEssaiDistant::Dormir, 600).Puis([&](TReponseAppel<void, std::int32_t>& R) {
    issue = R.Reussi() ? "réponse" : R.MessageErreur();
  });
  AttendreAvecDelai(FAttente.get(), 50);
  FTimeout->Interrompre("Appel interrompu sur demande de l'utilisateur");
  ASSERT_TRUE(Attendre([&] { return !issue.empty(); }));
  EXPECT_EQ(issue, "Appel interrompu sur demande de l'utilisateur");
  AttendreAvecDelai(FAttente.get(), 700);
  EXPECT_EQ(issue, "Appel interrompu sur demande de l'utilisateur") << "told once";
  // Past the maximum wait (1 s here) it ends by time, as an awaited call does.
  issue.clear();
  const auto debut = std::chrono::steady_clock::now();
  AppelSansAttente(service, &IServiceEssaiDistant::Dormir, 3000).Puis([&](TReponseAppel<void, std::int32_t>& R) {
    issue = R.Reussi() ? "réponse" : R.MessageErreur();
  });
  ASSERT_TRUE(Attendre([&] { return !issue.empty(); }));
  EXPECT_EQ(issue, "La durée d'exécution maximale est dépassée.");
  EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(900));
}

INSTANTIATE_TEST_SUITE_P(TubeEtTcp, DeuxProcessus, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& I) { return I.param ? "Tube" : "Tcp"; });
