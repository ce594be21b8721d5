// The update client with windows against the stand-in update service on the Qt loop: what
// the user is asked and told, what reaches the service, and the stop for update.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/ClientSvcMajGraphique.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/widgets/KVMessagesAvecDelai.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"
#include "tools/ServiceMiseAJourSimule.h"

namespace client_svc_maj_graphique_test
{
using TJ = std::vector<std::string>;

// The messages shown, each answered from the script (yes by default).
class TMessagesEssai : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesEssai, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesEssai() : TObjetInterfacable(true) {}
  // Stands in for the message box: it notes the text and returns at once, so a procedure that asks
  // the user runs through without a window.
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t AGenre, std::uint16_t, void*,
                               bool, bool, std::uint8_t, std::uint8_t) override
  {
    // The prefix puts the kind of message and its text in one string: "? " for a question, "i "
    // for anything else. The expected texts below carry it too.
    Montres.push_back((AGenre == GMS_Question ? "? " : "i ") + AMessage);
    // A plain message returns before the script is looked at, so it never uses up an answer meant
    // for a question.
    if (AGenre != GMS_Question) return RMS_Oui;
    if (Reponses.empty()) return Reponse;
    // Scripted answers are used once, from the front. With Reponses holding RMS_Oui and Reponse
    // set to 7, the first question gets yes and the following ones get 7.
    const std::int32_t r = Reponses.front();
    Reponses.erase(Reponses.begin());
    return r;
  }
  // Timed messages are accepted without being noted, so they would not appear in Montres.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t, bool,
                                        std::uint8_t, std::uint8_t) override
  {
    return RMS_Oui;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  TJ Montres;
  // The answers of the next questions, in order; then Reponse.
  std::vector<std::int32_t> Reponses;
  std::int32_t Reponse = RMS_Oui;
};
KV_CLASSE_IMPL(TMessagesEssai)

// An in-place field being edited.
class TChampEssai : public QLineEdit, public TObjetInterfacable, public virtual IControleDynamiqueSaisie
{
  KV_CLASSE(TChampEssai, TObjetInterfacable)
  KV_INTERFACES(IControleDynamiqueSaisie)
  TChampEssai() : TObjetInterfacable(false) {}
  // Being edited is tied to being on screen: a test has to show the field before it counts as an
  // input in progress.
  bool EnSaisie() override { return isVisible(); }
  QWidget* Handle() override { return this; }
  bool EstVide() override { return text().isEmpty(); }
};
KV_CLASSE_IMPL(TChampEssai)

// The answer "no" of a yes/no box.
constexpr std::int32_t RMS_NON_ESSAI = 7;
const TypeVersion COURANTE{5, 1, 0, 0};
const std::string QUESTION_TELECHARGER = "? Voulez-vous télécharger et installer une version plus récente ?";
const std::string QUESTION_INSTALLER = "? Une version plus récente est disponible. Voulez-vous l'installer ?";
const std::string DEJA = "i Vous disposez déjà de la dernière version.";
// Has no prefix, unlike the texts above, because it is the first half of longer messages: the
// tests put "? " or "i " in front and the rest behind.
const std::string CONNEXION = "Cette version ne vous permet pas de vous connecter.";

class ClientSvcMajGraphique : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FBoucle = CreerBoucleQt();
    // The loop in place is remembered because TearDown must hand it back before this one is
    // destroyed.
    FBouclePrecedente = BouclePrincipale();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBoucleApplication>();
    FMessages = NouveauRef<TMessagesEssai>();
    // The message stack is built on the recording manager, so questions asked through it end up in
    // FMessages.
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID, TRef<IInterface>(NouveauRef<TPileGestionMessageSimple>(FMessages.get()).get()));
    FService = std::make_unique<TServiceMiseAJourSimule>(FAttente.get(), true);
    FService->Script().Derniere = {5, 2, 0, 7};
    TypeCollaborateursClientSvcMaj c;
    c.InformationApplication =
        NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo, COURANTE, win64, FRANCE);
    c.Attente = FAttente;
    c.Persistance = TPersistanceParametresApplicatif::CreateFichier(Chemin("consoral.xcfg"), nullptr, "1.0");
    c.Evenements = &FEvenements;
    // The low-level client and the facade are each given a way to end the program. Both add to the
    // same counter, so a stop carried out twice would show as 2.
    c.TerminerApplication = [this] { ++Terminaisons; };
    FBas = NouveauRef<TClientBasNiveauSvcMajGraphique>(std::move(c), TypeParamClientSvcMaj{}, true);
    FClient = NouveauRef<TClientSvcMajGraphiqueSecondaire>(FBas.get());
    TClientSvcMajGraphique::TypeActions actions;
    // Launches are noted and nothing is started, which lets a test count them.
    actions.Lancer = [this](const std::string& A) { Lances.push_back(A); };
    actions.TerminerApplication = [this] { ++Terminaisons; };
    FClient->DefinirActions(std::move(actions));
    // The connection is made on the loop, after construction. A test that began earlier would talk
    // to a client that is not connected yet.
    ASSERT_TRUE(Attendre([&] { return FBas->GetConnecte(); })) << "the stand-in service said it is ready";
  }
  // Takes things down in the reverse order of their use: the facade, the client it was built on,
  // the service, and last the loop they ran on.
  void TearDown() override
  {
    TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(nullptr);
    FClient = nullptr;
    FBas = nullptr;
    FService.reset();
    // Lets the loop run a little longer, so that work left behind by the closing is handled while
    // the loop and the message stack still exist.
    AttendreAvecDelai(FAttente.get(), 20);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    FAttente = nullptr;
    // Must come before the reset below, or the main loop would for a moment be a pointer to a
    // destroyed object.
    DefinirBouclePrincipale(FBouclePrecedente);
    FBoucle.reset();
    EnvironnementIsole::TearDown();
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    // Waits by running the loop rather than by sleeping; otherwise the replies being waited for
    // could not be delivered.
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
  }
  // A procedure's end, awaited on the loop: whether a stop was asked. It ends once, its
  // failures shown by the client rather than handed on.
  bool Finir(const std::function<void(TFinSvcMaj<bool>)>& ALancer)
  {
    // The counter and the result are shared with the callback by value. If the wait times out and
    // the callback comes later, it still writes to live memory and not to this function's finished
    // frame.
    auto fois = std::make_shared<int>(0);
    auto arret = std::make_shared<bool>(false);
    ALancer([fois, arret](bool AArret, std::exception_ptr AErreur) {
      ++*fois;
      *arret = AArret;
      EXPECT_FALSE(AErreur);
    });
    EXPECT_TRUE(Attendre([&] { return *fois > 0; })) << "the procedure ended";
    // One more short run of the loop gives a wrong second call the chance to happen before the
    // count is checked.
    AttendreAvecDelai(FAttente.get(), 1);
    EXPECT_EQ(*fois, 1) << "a procedure ends once";
    return *arret;
  }
  void MajDemarrage(bool AValeur)
  {
    // Reads the whole set of parameters, changes one and writes it back, so the other settings
    // keep their values.
    TypeParamClientSvcMaj p = FClient->GetParam();
    p.MajDemarrage = AValeur;
    FClient->SetParam(p);
  }
  // The requests of downloads and installations only (the rest is the client's own talk).
  TJ Actions() const
  {
    TJ r;
    for (const std::string& d : FService->Demandes())
      if (d.starts_with("TelechargerVersion") || d.starts_with("InstallerVersion ")) r.push_back(d);
    return r;
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  IBoucleEvenements* FBouclePrecedente = nullptr;
  TRef<IAttente> FAttente;
  TRef<TMessagesEssai> FMessages;
  // The client is given the address of this object, so it has to outlive the client; TearDown
  // releases FBas while the fixture's members are still there.
  TGestionnaireInvocateursMultiples FEvenements{geiAbandonner};
  std::unique_ptr<TServiceMiseAJourSimule> FService;
  TRef<TClientBasNiveauSvcMajGraphique> FBas;
  TRef<TClientSvcMajGraphiqueSecondaire> FClient;
  TJ Lances;
  int Terminaisons = 0;
};

// The service's stop request: refused during an input without any box, refused by
// "Annuler" alone; OK and the delay's own close accept.
TEST_F(ClientSvcMajGraphique, DemandeDArretDuService)
{
  struct Cas
  {
    const char* nom;
    bool enSaisie;
    std::function<void(TKVConfirmationNCheckBoxAvecDelai&)> fermer;  // empty: no box expected
    bool accepte;
    std::string raison;
  };
  // What counts is how the box is left. Escape is a refusal with the same reason as "Annuler",
  // whereas closing the window accepts, just as the elapsed delay does. An accepted stop leaves
  // the reason empty.
  const Cas cas[] = {
      {"saisie en cours", true, {}, false, "Une saisie est en cours."},
      {"Annuler", false, [](TKVConfirmationNCheckBoxAvecDelai& B) { B.Bouton(KVBCancel)->click(); }, false,
       "L'installation a été annulée par l'utilisateur."},
      {"OK", false, [](TKVConfirmationNCheckBoxAvecDelai& B) { B.Bouton(KVBOK)->click(); }, true, ""},
      {"délai écoulé", false, [](TKVConfirmationNCheckBoxAvecDelai& B) { B.DelaiEcoule(); }, true, ""},
      {"Échap, comme Annuler", false, [](TKVConfirmationNCheckBoxAvecDelai& B) { QTest::keyClick(&B, Qt::Key_Escape); }, false,
       "L'installation a été annulée par l'utilisateur."},
      {"fermée par la fenêtre", false, [](TKVConfirmationNCheckBoxAvecDelai& B) { B.close(); }, true, ""},
  };
  for (const Cas& c : cas)
  {
    // Declared outside the condition so that the field is still alive when the service asks its
    // question further down.
    std::unique_ptr<TChampEssai> champ;
    if (c.enSaisie)
    {
      champ = std::make_unique<TChampEssai>();
      champ->show();
      TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(champ.get());
    }
    int boites = 0;
    std::string message;
    std::int32_t delai = 0;
    QTimer minuterie;
    // ArretPossible does not return while its modal box is open, so the box must be handled from
    // inside its own loop. The timer fires there, looks for the active box and closes it as the
    // case demands.
    QObject::connect(&minuterie, &QTimer::timeout, [&] {
      auto* boite = dynamic_cast<TKVConfirmationNCheckBoxAvecDelai*>(QApplication::activeModalWidget());
      // Early ticks may find no box, or one not yet visible; they do nothing and the next tick
      // tries again.
      if (!boite || !boite->isVisible() || !c.fermer) return;
      ++boites;
      // The text and the delay are copied before the box is closed, because the checks come after
      // the call, when the box may be gone.
      message = boite->GetTexteMessage();
      delai = boite->GetDelai();
      c.fermer(*boite);
    });
    // Has to be running before the call below, which blocks until something closes the box.
    minuterie.start(20);
    std::string raison;
    EXPECT_EQ(FService->ArretPossible(raison), c.accepte) << c.nom;
    minuterie.stop();
    EXPECT_EQ(raison, c.raison) << c.nom;
    EXPECT_EQ(boites, c.fermer ? 1 : 0) << c.nom;
    if (c.fermer)
    {
      EXPECT_EQ(message,
                "Le service de mise à jour demande l'arrêt de l'application pour installer une version plus récente. Cliquez "
                "sur \"Annuler\" si vous souhaitez annuler cette installation.")
          << c.nom;
      EXPECT_EQ(delai, 20000) << c.nom;
    }
    // The field is destroyed at the end of this round, so the global reference to it is withdrawn
    // first.
    TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(nullptr);
  }
  // The facade's own check before an installation asks nobody.
  std::string raison;
  EXPECT_TRUE(FBas->ArretPossible(raison));
  // The list being empty also covers the cases above: the service's question uses its own box and
  // never goes through the message stack.
  EXPECT_EQ(FMessages->Montres, TJ{});
}

// The search and the offers: who is asked what, what the service is asked to do.
TEST_F(ClientSvcMajGraphique, RechercheEtOffres)
{
  struct Cas
  {
    const char* nom;
    std::function<void(TClientSvcMajGraphiqueSecondaire&, TFinSvcMaj<bool>)> appel;
    TypeVersion derniere;
    bool disponible;
    bool majDemarrage;
    std::int32_t reponse;
    std::int32_t autresClients;
    TJ montres;
    TJ actions;
  };
  const TypeVersion v{5, 2, 0, 7};
  // Returns a call with its flag bound. The flag is captured by value because the returned
  // function is run long after this one has finished.
  const auto derniere = [](bool A) {
    return [A](TClientSvcMajGraphiqueSecondaire& C, TFinSvcMaj<bool> F) { C.MettreAJourDerniereVersion(A, F); };
  };
  const auto version = [v](bool AFacultative, bool AAutomatique) {
    return [=](TClientSvcMajGraphiqueSecondaire& C, TFinSvcMaj<bool> F) { C.MettreAJourVersion(v, AFacultative, AAutomatique, F); };
  };
  const std::string autres = "? Administration Zororo MIRELTO est lancé plusieurs fois.";
  // The rows vary three things. A version already there gives the install question and one
  // request; one still to fetch gives the download question and two requests. An automatic call
  // stays silent when nothing is newer, or when updating at start-up is off. A mandatory version
  // is asked about even with that setting off, and its text starts with the connection warning.
  const Cas cas[] = {
      {"manuelle, rien de plus récent", derniere(false), COURANTE, false, true, RMS_Oui, 0, {DEJA}, {}},
      {"automatique, rien de plus récent", derniere(true), COURANTE, false, true, RMS_Oui, 0, {}, {}},
      {"manuelle, à télécharger, oui", derniere(false), v, false, true, RMS_Oui, 0, {QUESTION_TELECHARGER},
       {"TelechargerVersion 5.2.0.7", "InstallerVersion 5.2.0.7"}},
      {"manuelle, déjà là, non", derniere(false), v, true, true, RMS_NON_ESSAI, 0, {QUESTION_INSTALLER}, {}},
      {"automatique sans installation au démarrage", derniere(true), v, true, false, RMS_Oui, 0, {}, {}},
      {"offre automatique sans installation au démarrage", version(true, true), v, true, false, RMS_Oui, 0, {}, {}},
      {"offre automatique pas encore téléchargée", version(true, true), v, false, true, RMS_Oui, 0, {}, {}},
      {"offre automatique déjà là", version(true, true), v, true, true, RMS_Oui, 0, {QUESTION_INSTALLER},
       {"InstallerVersion 5.2.0.7"}},
      {"version obligatoire pas téléchargée", version(false, true), v, false, false, RMS_Oui, 0,
       {"? " + CONNEXION + "\r\n" + QUESTION_TELECHARGER.substr(2)}, {"TelechargerVersion 5.2.0.7", "InstallerVersion 5.2.0.7"}},
      {"plusieurs processus refusés", version(true, false), v, true, true, RMS_NON_ESSAI, 2, {QUESTION_INSTALLER, autres}, {}},
      {"plusieurs processus acceptés", version(true, false), v, true, true, RMS_Oui, 2, {QUESTION_INSTALLER, autres},
       {"InstallerVersion 5.2.0.7"}},
  };
  for (const Cas& c : cas)
  {
    // The service lives through the whole loop, so each row sets every part of the script it
    // relies on and inherits nothing from the row before.
    FService->Script().Derniere = c.derniere;
    FService->Script().Disponibles.clear();
    if (c.disponible) FService->Script().Disponibles.insert(v.Numeros);
    FService->Script().AutresClients = c.autresClients;
    MajDemarrage(c.majDemarrage);
    FMessages->Montres.clear();
    // With other processes the first question is answered yes, the second by the case.
    FMessages->Reponse = c.reponse;
    FMessages->Reponses.clear();
    // In the refused case with two other clients, the install question takes this yes and the
    // question about several processes falls back to Reponse, here 7: two questions shown, no
    // request sent.
    if (c.autresClients) FMessages->Reponses = {RMS_Oui};
    // The service's list of requests keeps growing from row to row; remembering its length lets
    // the check below look at this row's part alone.
    const std::size_t avant = FService->Demandes().size();
    const bool arret = Finir([&](TFinSvcMaj<bool> F) { c.appel(*FClient, F); });
    // Asking for an installation does not by itself end the program, so even the accepted rows
    // report no stop.
    EXPECT_FALSE(arret) << c.nom;
    // Works on a copy. The cut keeps the five characters of "fois." and drops what follows.
    TJ montres = FMessages->Montres;
    // The application's name is the stand-in's: compare the question's start.
    for (std::string& m : montres)
      if (m.find("est lancé plusieurs fois") != std::string::npos) m = m.substr(0, m.find("fois.") + 5);
    EXPECT_EQ(montres, c.montres) << c.nom;
    TJ actions;
    for (std::size_t i = avant; i < FService->Demandes().size(); ++i)
    {
      const std::string& d = FService->Demandes()[i];
      if (d.starts_with("TelechargerVersion") || d.starts_with("InstallerVersion ")) actions.push_back(d);
    }
    EXPECT_EQ(actions, c.actions) << c.nom;
  }
}

// Once the service asked the program to stop, every question answers no by itself and
// nothing is shown.
TEST_F(ClientSvcMajGraphique, ApresLaDemandeDArret)
{
  // The stop request goes from the service to the client, which sets its flag and ends the program
  // through the callback, once.
  EXPECT_TRUE(FService->Arreter());
  ASSERT_TRUE(FBas->GetArretPourMajDemande());
  EXPECT_EQ(Terminaisons, 1);
  // A newer version is on offer, so the silence below comes from the stop and not from a lack of
  // something to install.
  FService->Script().Derniere = {5, 2, 0, 7};
  EXPECT_FALSE(FClient->Confirmer("Encore ?"));
  FClient->Informer("Rien");
  // The procedures still end and report true, so a caller waiting for the end is not left hanging
  // and learns that the program is stopping.
  EXPECT_TRUE(Finir([&](TFinSvcMaj<bool> F) { FClient->MettreAJourDerniereVersion(false, F); }));
  EXPECT_TRUE(Finir([&](TFinSvcMaj<bool> F) { FClient->MettreAJourVersion({5, 2, 0, 7}, false, false, F); }));
  EXPECT_EQ(FMessages->Montres, TJ{});
  EXPECT_EQ(Actions(), TJ{});
}

// A version the running one cannot reach: nothing offered, said only on request.
TEST_F(ClientSvcMajGraphique, VersionNonProposee)
{
  for (const TypeVersion& v : {COURANTE, TypeVersion{5, 0, 9, 0}, TypeVersion{5, 2, 0, 130}})
    for (bool automatique : {false, true})
    {
      FMessages->Montres.clear();
      EXPECT_FALSE(Finir([&](TFinSvcMaj<bool> F) { FClient->MettreAJourVersion(v, true, automatique, F); }));
      EXPECT_EQ(FMessages->Montres, automatique ? TJ{} : TJ{DEJA}) << v.EnChaine();
    }
  EXPECT_EQ(Actions(), TJ{});
}

// A failure of the service is told with its message.
TEST_F(ClientSvcMajGraphique, EchecDuService)
{
  // Errors are scripted by request name. The download is still recorded before it fails, which is
  // why it shows up in Actions below.
  FService->Script().Erreurs["TelechargerVersion"] = TRef<IResultat>(NouveauRef<TErreur>(std::string("Disque plein")).get());
  FMessages->Reponse = RMS_Oui;
  // The failure ends the procedure normally: Finir checks that no exception is handed on, and the
  // result says that no stop was asked.
  EXPECT_FALSE(Finir([&](TFinSvcMaj<bool> F) { FClient->MettreAJourDerniereVersion(false, F); }));
  EXPECT_EQ(FMessages->Montres, (TJ{QUESTION_TELECHARGER, "i Disque plein"}));
  // The installation must not follow a failed download, so its request is missing here.
  EXPECT_EQ(Actions(), (TJ{"TelechargerVersion 5.2.0.7"}));
}

// The compatible version of a secondary program: started when installed, else installed
// once the user agrees; the program then ends.
TEST_F(ClientSvcMajGraphique, VersionCompatible)
{
  const TypeVersion majeure{6, 0, 0, 0};
  // A folder that is not empty tells the client that the compatible version is installed.
  FService->Script().DossierVersionInstallee = "/opt/kovalin/6";
  // True here means that this program has to end, since the other version takes its place. The
  // user is told so and is not asked.
  EXPECT_TRUE(Finir([&](TFinSvcMaj<bool> F) { FClient->InstallerVersionCompatible(majeure, false, F); }));
  ASSERT_EQ(Lances.size(), 1u);
  EXPECT_EQ(Terminaisons, 1);
  EXPECT_EQ(FMessages->Montres,
            (TJ{"i " + CONNEXION + "\r\nLa version compatible étant déjà installée, elle va être lancée."}));

  // An empty folder means not installed, which turns the plain message of the first half into a
  // question.
  FService->Script().DossierVersionInstallee.clear();
  FMessages->Montres.clear();
  FMessages->Reponse = RMS_NON_ESSAI;
  EXPECT_FALSE(Finir([&](TFinSvcMaj<bool> F) { FClient->InstallerVersionCompatible(majeure, false, F); }));
  EXPECT_EQ(FMessages->Montres, (TJ{"? " + CONNEXION + "\r\n\r\nVoulez-vous installer la version compatible 6.0.0.0 ?"}));
  // Both counters still hold the 1 from the first half: after a refusal nothing is launched and
  // the program goes on.
  EXPECT_EQ(Lances.size(), 1u);
  EXPECT_EQ(Terminaisons, 1);
}
}  // namespace client_svc_maj_graphique_test
