// The manager of administered servers in its three modes, on real settings files and
// real lists of administrable servers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <set>

#include "console/servers/FormePrincipaleAdminServeur.h"
#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/GestionServeursAdministres.h"
#include "console/servers/GestionSignalementServeursAdministrables.h"
#include "console/shell/ListeServeursAdministresADistance.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceInfosServeursAdministres.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Path.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"
#include "platform/gui/BoucleQt.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"
#include "tools/AppelAttendu.h"

namespace gestion_serveurs_administres_test
{
using TJ = std::vector<std::string>;

// A name that the resolver refuses without asking any name server.
constexpr const char* HOTE_INVALIDE = "serveur..invalide";

// Keeps the final slash, so a name can be appended directly: "/a/b/prog" gives "/a/b/". Without a
// slash, npos + 1 wraps to 0 and the result is empty.
std::string DossierDe(const std::string& AChemin) { return AChemin.substr(0, AChemin.find_last_of('/') + 1); }

// The least concrete administered server.
class TServeurEssai : public TGestionServeurAdministreSignale
{
  KV_CLASSE(TServeurEssai, TGestionServeurAdministreSignale)
  TServeurEssai(IInstanciateurPointDAttache* APoint, std::string AGuid, IGestionTraitementDiffere* ATraitements,
                IInformationApplication* AInformation, IAttente* AAttente, TJ& ADetruits)
      : TGestionServeurAdministreSignale(APoint, std::move(AGuid), nullptr, ATraitements, AInformation, nullptr, "IconeZororo",
                                         "IconeZororo64", GAI_Zororo, AAttente, nullptr),
        FDetruits(ADetruits)
  {
  }
  // Written on real destruction, not on removal from the manager's collection: a test that finds
  // the identifier here knows that nobody still holds the server. The identifier can still be read
  // because the base part is destroyed after this body.
  ~TServeurEssai() override { FDetruits.push_back(Identifiant()); }
  std::unique_ptr<TCollectionAffichage> CreerCollectionAffichage() override { return nullptr; }
  // Answers false at once, inside the call, so that a caller who gave a continuation is not left
  // waiting for it.
  void Deverrouiller(std::function<void(bool)> ASuite = nullptr) override
  {
    if (ASuite) ASuite(false);
  }
  std::unique_ptr<TGestionOptionsDynamiques> CreerGestionOptionsDynamiques() override { return nullptr; }
  void EnregistrerInstanciateursSessions() override {}
  void ActionPrincipaleUpdate(TAction*) override {}
  void ActionPrincipaleExecute(TAction*) override {}
  std::string GetLibelleActionServiceWindows(std::uint8_t) override { return {}; }

private:
  // Refers to the list in TInstanciateurEssai, which must therefore outlive the servers it built;
  // the fixture's TearDown drops the manager before the factory for that reason.
  TJ& FDetruits;
};
KV_CLASSE_IMPL(TServeurEssai)

class TInstanciateurEssai : public TObjetInterfacable, public virtual IInstanciateurGestionServeurAdministre
{
  KV_CLASSE(TInstanciateurEssai, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurGestionServeurAdministre)
  TInstanciateurEssai(IGestionTraitementDiffere* ATraitements, IInformationApplication* AInformation, IAttente* AAttente)
      : TObjetInterfacable(true), FTraitements(ATraitements), FInformation(AInformation), FAttente(AAttente)
  {
  }
  // Notes the attachment point and the GUID of each server asked for, temporary ones included, at
  // the same index in both lists. The tests count constructions by their size, and an index gives
  // the order of construction.
  TRef<TGestionServeurAdministreSignale> Instancier(IInstanciateurPointDAttache* APoint, const std::string& AGuid) override
  {
    Points.emplace_back(APoint);
    Guids.push_back(AGuid);
    return NouveauRef<TServeurEssai>(APoint, AGuid, FTraitements, FInformation, FAttente, Detruits);
  }
  // Holds its own references, so a point can still be examined whatever became of its server.
  std::vector<TRef<IInstanciateurPointDAttache>> Points;
  TJ Guids;
  TJ Detruits;

private:
  IGestionTraitementDiffere* FTraitements;
  IInformationApplication* FInformation;
  IAttente* FAttente;
};
KV_CLASSE_IMPL(TInstanciateurEssai)

class TAbonneEssai : public TObjetInterfacable, public virtual IAbonneGestionServeursAdministres
{
  KV_CLASSE(TAbonneEssai, TObjetInterfacable)
  KV_INTERFACES(IAbonneGestionServeursAdministres)
  explicit TAbonneEssai(TJ& AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  void SurAjoutServeur(TEntiteAdministrable* A) override { FJournal.push_back("ajout " + A->Identifiant()); }
  void SurSuppressionServeur(TEntiteAdministrable* A) override { FJournal.push_back("suppression " + A->Identifiant()); }
  // Writes the second entity only, the one that becomes active. It must not be null, as its
  // identifier is read without a test.
  void SurChangementServeurActif(TEntiteAdministrable*, TEntiteAdministrable* A, bool) override
  {
    FJournal.push_back("actif " + A->Identifiant());
  }

private:
  // Belongs to the test or to the fixture and must outlive the subscriber, which the manager's
  // collection may keep until its own end.
  TJ& FJournal;
};
KV_CLASSE_IMPL(TAbonneEssai)

class TSignalementEssai : public TObjetInterfacable, public virtual IAbonneGestionServeurAdministre
{
  KV_CLASSE(TSignalementEssai, TObjetInterfacable)
  KV_INTERFACES(IAbonneGestionServeurAdministre)
  explicit TSignalementEssai(TJ& AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  // An announcement is written with the identifier, a change of labels below with the name,
  // because the new name is what that notification is about. State changes are left out, so they
  // cannot disturb the exact comparisons.
  void SurSignalement(TGestionServeurAdministre* A) override { FJournal.push_back("signalement " + A->Identifiant()); }
  void SurChangementEtat(TGestionServeurAdministre*) override {}
  void SurModificationLibelles(TGestionServeurAdministre* A) override { FJournal.push_back("libelles " + A->Nom()); }

private:
  TJ& FJournal;
};
KV_CLASSE_IMPL(TSignalementEssai)

// The messages shown, answered from a script.
class TMessagesEssai : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesEssai, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesEssai() : TObjetInterfacable(true) {}
  // Keeps the kind before the text, so that one comparison checks both: a question of kind 1 gives
  // "1 sans service ?". The answer comes back at once and nothing is displayed.
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t AGenre, std::uint16_t,
                               void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Montres.push_back(std::to_string(AGenre) + " " + AMessage);
    return Reponse;
  }
  // Answered like the other, but not written in Montres: an empty Montres says nothing of timed
  // messages.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t, std::uint16_t, bool,
                                        std::uint8_t, std::uint8_t) override
  {
    return Reponse;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  TJ Montres;
  // Accepts by default. A test sets another value to refuse, and must put RMS_Oui back before it
  // expects an acceptance.
  std::int32_t Reponse = RMS_Oui;
};
KV_CLASSE_IMPL(TMessagesEssai)

const TypeVersion VERSION_CONSOLE{3, 1, 0, 5};

// Surrounds a real manager with real lists and a real deferred queue, but with scripted answers,
// recorded service actions and folders of the test's own. A test prepares its files, calls Creer,
// then Demarrer, and runs the queue itself when a change is deferred. The results are read in
// Journal, in the factory's lists and in FMessages.
class GestionServeurs : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    FInformation = NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo, VERSION_CONSOLE, win64, FRANCE, 0);
    FDossiers = NouveauRef<TDossierSpecial>(FInformation.get(), nullptr, nullptr);
    // The console's wait: the main loop (Qt's) keeps running meanwhile.
    FBoucle = CreerBoucleQt();
    // The main loop is shared by the whole program, so the one in place is kept for TearDown to
    // put back.
    FBouclePrecedente = BouclePrincipale();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBoucleApplication>();
    FTraitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
    FInstanciateur = NouveauRef<TInstanciateurEssai>(FTraitements.get(), FInformation.get(), FAttente.get());
    FPersistance = TPersistanceParametresApplicatif::CreateFichier(Chemin("consoral.xcfg"), nullptr, "1.0");
    FListe = NouveauRef<TListeServeursAdministresADistance>(FPersistance.get(), FTraitements.get(), std::vector<std::uint16_t>{});
    FMessages = NouveauRef<TMessagesEssai>();
    FPile = NouveauRef<TPileGestionMessageSimple>(FMessages.get());
    // From here on, the messages asked for through this extension reach FMessages, which is how
    // the tests see the manager's questions and errors.
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
  }
  void TearDown() override
  {
    // The manager goes first: it was given bare pointers to the list, the factory, the queue and
    // the wait, and its servers write in the factory as they are destroyed.
    FGestion = nullptr;
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    FListe = nullptr;
    FInstanciateur = nullptr;
    FTraitements = nullptr;
    FAttente = nullptr;
    // Put back before FBoucle is destroyed, or the program would keep a pointer to a dead loop.
    DefinirBouclePrincipale(FBouclePrecedente);
    FBoucle.reset();
    EnvironnementIsole::TearDown();
  }

  // Started, on a clock that runs 8 s per reading: a local start's 15 s wait ends after two passes.
  TGestionServeursAdministres& CreerAvecHorlogeRapide()
  {
    TGestionServeursAdministres& g = Creer();
    TGestionServeursAdministres::TypeActionsSysteme actions;
    // The addition comes before the value is returned: the readings are 8000, 16000, 24000. The
    // third is 16 s after the first, beyond the 15 s of the wait, though almost no real time has
    // passed.
    actions.Horloge = [this] { return FMaintenantMs += 8000; };
    g.DefinirActionsSysteme(std::move(actions));
    g.Demarrer(nullptr);
    return g;
  }
  // Not reset between two starts of one test; only the difference between readings matters, so the
  // second start simply goes on from the last value.
  std::int64_t FMaintenantMs = 0;

  // Builds the manager without starting it, so a test can still act between the two. A second call
  // replaces FGestion once the new manager is built, and a reference from an earlier call must not
  // be used after that. Journal and the factory's lists are not cleared and go on growing from one
  // manager to the next.
  TGestionServeursAdministres& Creer(TypeInfosAdministrationADistance AInfos = {})
  {
    FGestion = NouveauRef<TGestionServeursAdministres>(FInstanciateur.get(), "\\\\.\\pipe\\Kovalin\\annonces", "Ajouter un relais ...",
                                                       "", "sans service ?", "avec service ?", AInfos, FListe.get(),
                                                       FTraitements.get(), FInformation.get(), FAttente.get(),
                                                       FDossiers.get(), nullptr);
    TGestionServeursAdministres::TypeActionsSysteme actions;
    // The three actions stay inside the fixture: a service is installed if its name is in
    // ServicesInstalles, a removal is only noted, and the end of the application is only counted.
    actions.ServiceInstalle = [this](const std::string& ANom) { return ServicesInstalles.count(ANom) > 0; };
    actions.SupprimerService = [this](const std::string& ANom) { ServicesSupprimes.push_back(ANom); };
    actions.TerminerApplication = [this] { ++Terminaisons; };
    FGestion->DefinirActionsSysteme(std::move(actions));
    // Must come before Demarrer, which reads the machine's list as well as the user's.
    // FichierListeMachine builds its path below the first of these two folders.
    FGestion->DefinirDossiersServiceMachine({Chemin("service/var-lib"), Chemin("service/run")});
    // The subscriber's own reference ends with this statement; it lives on through the manager's
    // collection alone.
    FGestion->GetAbonnes()->Abonner(NouveauRef<TAbonneEssai>(Journal).get(), false);
    return *FGestion;
  }
  void ExecuterTraitements()
  {
    // Runs the queue until it is empty, with at most 50 rounds so that a treatment which queues
    // itself again cannot hold the test for ever.
    for (int i = 0; i < 50 && FTraitements->AuMoinsUnTraitement(); ++i) FTraitements->Traiter(true);
  }
  TJ Identifiants()
  {
    TJ r;
    // In the order of the collection, which the tests compare as well as the content.
    for (TGestionServeurAdministreSignale* s : FGestion->GetServeurs()) r.push_back(s->Identifiant());
    return r;
  }
  // Returns the identifier given by the list. The host is not resolved here, so HOTE_INVALIDE is
  // accepted, and a started manager in remote mode shows the server only after
  // ExecuterTraitements.
  std::string AjouterDistant(const std::string& AHote, std::uint16_t APort, const std::string& ANom)
  {
    TypeServeurAdministreADistance s;
    s.AdresseServeur = AHote;
    s.PortServeur = APort;
    s.Nom = ANom;
    return FListe->AjouterServeur(s);
  }

  // The console user's list of administrable servers, and the machine's at the same place
  // below the service's state folder.
  std::string FichierListeUtilisateur()
  {
    // The path is asked of the class that reads the file, so the test follows its naming rule
    // instead of repeating it.
    return TPersistanceInfosServeursAdministres(FInformation.get(), FDossiers.get(), "ADMINZORORO").NomFichier();
  }
  std::string FichierListeMachine()
  {
    const std::string u = FichierListeUtilisateur();
    // Keeps the path from "Kovalin/" on: "/x/Kovalin/y" becomes "service/var-lib/Kovalin/y" in the
    // test's folder.
    return Chemin("service/var-lib/") + u.substr(u.find("/Kovalin/") + 1);
  }
  // An executable that exists (the list forgets entries whose program is gone).
  std::string Executable(const std::string& ANom)
  {
    const std::string c = Chemin("bin/" + ANom);
    Ecrire(c, "#!/bin/sh\n");
    return c;
  }
  // Serves for both parts of the file. An executable's entry uses only Exe, Version and
  // Plateforme, hence the entries written {"", "", exe}. The defaults are the console's own
  // version and platform, so a record is compatible unless the test says otherwise.
  struct TRelais
  {
    std::string Service, Nom, Exe, Guid;
    TypeVersion Version = VERSION_CONSOLE;
    std::string Plateforme = "win64";
  };
  static std::string Numeros(const TypeVersion& AVersion)
  {
    // One Numero element for each number, in order: {3, 1, 0, 5} gives 3, 1, 0 and 5. The order
    // counts, since a difference in the last number alone makes another version.
    std::string r = "<TypeVersion>";
    for (std::uint32_t n : AVersion.Numeros) r += "<Numero>" + std::to_string(n) + "</Numero>";
    return r + "</TypeVersion>";
  }
  // Replaces the whole file, so a record left out of the call is gone from it. The values are put
  // in the XML as they are: they must hold no character that XML reserves.
  static void EcrireListe(const std::string& AFichier, const std::vector<TRelais>& ARelais,
                          const std::vector<TRelais>& AExecutables = {})
  {
    std::string x = "<ROOT VERSION=\"1.0\"><SERVEURS>";
    // Service gives both the pipe's name and the service's identifier. The manager's entity is
    // then known by that same short name: "relais-a" here is "relais-a" in GetServeur and in
    // Journal.
    for (const TRelais& r : ARelais)
      x += "<SERVEUR><NOMTUBENOMME>\\\\.\\pipe\\" + r.Service + "</NOMTUBENOMME><NOM>" + r.Nom +
           "</NOM><DESCRIPTIF>d</DESCRIPTIF><IDENTIFIANTSERVICEWINDOWS>" + r.Service +
           "</IDENTIFIANTSERVICEWINDOWS><CHEMINCOMPLETEXE>" + r.Exe + "</CHEMINCOMPLETEXE>" + Numeros(r.Version) +
           "<PLATEFORME>" + r.Plateforme + "</PLATEFORME><PAYSDISTRIBUTION>FRANCE</PAYSDISTRIBUTION><GUID>" + r.Guid +
           "</GUID></SERVEUR>";
    x += "</SERVEURS><EXECUTABLES>";
    for (const TRelais& r : AExecutables)
      x += "<EXECUTABLE><CHEMINCOMPLETEXE>" + r.Exe + "</CHEMINCOMPLETEXE><PLATEFORME>" + r.Plateforme +
           "</PLATEFORME><PAYSDISTRIBUTION>FRANCE</PAYSDISTRIBUTION>" + Numeros(r.Version) + "</EXECUTABLE>";
    Ecrire(AFichier, x + "</EXECUTABLES></ROOT>");
  }

  TRef<TInformationApplication> FInformation;
  TRef<TDossierSpecial> FDossiers;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  // Not owned: only kept to be put back.
  IBoucleEvenements* FBouclePrecedente = nullptr;
  TRef<TAttenteBoucleApplication> FAttente;
  TRef<TGestionTraitementDiffere> FTraitements;
  TRef<TInstanciateurEssai> FInstanciateur;
  TRef<TPersistanceParametresApplicatif> FPersistance;
  TRef<TListeServeursAdministresADistance> FListe;
  TRef<TMessagesEssai> FMessages;
  TRef<TPileGestionMessageSimple> FPile;
  TRef<TGestionServeursAdministres> FGestion;
  TJ Journal;
  std::set<std::string> ServicesInstalles;
  TJ ServicesSupprimes;
  int Terminaisons = 0;
};

TEST_F(GestionServeurs, ModeFixeALaConstruction)
{
  struct Cas
  {
    const char* nom;
    bool monoServeur;
    bool listeActive;
    bool aDistance;
    bool local;
  };
  // The second row has both modes asked for, and the command line wins: ModeADistance stays false
  // though the list is active. In the last row an address is given but Active_MonoServeur is
  // false, so the address does not count and the inactive list gives the local mode.
  const Cas cas[] = {
      {"ligne de commande", true, false, false, false},
      {"ligne de commande, liste active", true, true, false, false},
      {"liste active", false, true, true, false},
      {"adresse sans port: le mode suit la liste", false, false, false, true},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.nom);
    // Set before the construction, which is when the mode is chosen. It is turned over afterwards
    // to show that the manager no longer looks at it; the next turn sets it again, so the change
    // does not carry over.
    FListe->SetActive(c.listeActive);
    TypeInfosAdministrationADistance infos;
    infos.Active_MonoServeur = c.monoServeur;
    infos.AdresseServeur = "127.0.0.1";
    TGestionServeursAdministres& g = Creer(infos);
    EXPECT_EQ(g.ModeADistance(), c.aDistance);
    EXPECT_EQ(g.AjoutServeurPossible(), c.local);
    FListe->SetActive(!c.listeActive);
    EXPECT_EQ(g.AjoutServeurPossible(), c.local) << "for the whole run";
    EXPECT_EQ(g.GetTitreMenuAjoutServeur(), "Ajouter un relais ...");
    EXPECT_EQ(g.GetEtatServeur("inconnu"), ESA_Eteint);
  }
}

TEST_F(GestionServeurs, ServeurUniqueDeLaLigneDeCommande)
{
  // An address in figures needs no name server, and the server is added without being reached. Its
  // identifier is "tcp", as it has no entry in a list to take one from.
  TypeInfosAdministrationADistance infos{true, "127.0.0.1", 1};
  TGestionServeursAdministres& g = Creer(infos);
  g.Demarrer(nullptr);
  EXPECT_EQ(Identifiants(), TJ{"tcp"});
  ASSERT_NE(g.GetServeur("tcp"), nullptr);
  EXPECT_EQ(g.GetServeur("tcp")->Adresse(), "127.0.0.1");
  EXPECT_FALSE(g.GetServeur("tcp")->EstLocal());
  EXPECT_EQ(Journal, TJ{"ajout tcp"});
  EXPECT_EQ(Terminaisons, 0);
  EXPECT_TRUE(FMessages->Montres.empty());
  // False asks no confirmation. The identifier then found in Detruits shows that the manager held
  // the last reference.
  g.SupprimerServeur(g.GetServeur("tcp"), false);
  EXPECT_TRUE(g.GetServeurs().empty()) << "removed though it is in no list";
  EXPECT_EQ(FInstanciateur->Detruits, TJ{"tcp"});
}

TEST_F(GestionServeurs, ServeurUniqueIntrouvableTermineLApplication)
{
  // Same start as the test above but for the host. With a single server there is nothing else to
  // administer, so the failure is shown and ends the application; in remote mode, the next test
  // expects the same host to be kept silently.
  TypeInfosAdministrationADistance infos{true, HOTE_INVALIDE, 1};
  TGestionServeursAdministres& g = Creer(infos);
  g.Demarrer(nullptr);
  EXPECT_TRUE(g.GetServeurs().empty());
  EXPECT_TRUE(Journal.empty());
  EXPECT_EQ(Terminaisons, 1);
  ASSERT_EQ(FMessages->Montres.size(), 1u);
  EXPECT_EQ(FMessages->Montres[0].rfind("3 Échec de la résolution DNS du nom \"serveur..invalide\"", 0), 0u)
      << FMessages->Montres[0];
}

TEST_F(GestionServeurs, ModeADistanceSuitLaListe)
{
  // Comes before Creer, because the manager fixes its mode at construction.
  FListe->SetActive(true);
  const std::string a = AjouterDistant("127.0.0.1", 1, "a");
  const std::string b = AjouterDistant(HOTE_INVALIDE, 2, "introuvable");
  TGestionServeursAdministres& g = Creer();
  g.Demarrer(nullptr);
  EXPECT_EQ(Identifiants(), (TJ{a, b})) << "an unresolved server is still added";
  EXPECT_EQ(Journal, (TJ{"ajout " + a, "ajout " + b}));
  EXPECT_TRUE(FMessages->Montres.empty());
  EXPECT_EQ(g.GetServeur(b)->Nom(), "introuvable");
  EXPECT_EQ(g.GetServeur(b)->Adresse(), HOTE_INVALIDE);

  // An addition reaches the collection from the main loop.
  Journal.clear();
  // The list tells the manager, which only queues the addition; that is why the server is not
  // found until the queue has run.
  const std::string c = AjouterDistant("127.0.0.2", 3, "c");
  EXPECT_FALSE(g.ServeurExiste(c));
  ExecuterTraitements();
  EXPECT_EQ(Identifiants(), (TJ{a, b, c}));
  EXPECT_EQ(Journal, TJ{"ajout " + c});

  // A new name is given in place, told to the entity's own subscribers.
  TJ entite;
  // A subscription on the entity itself, apart from the manager's: it separates a change inside a
  // server from a change of the collection.
  g.GetServeur(a)->AbonnesGestion().Abonner(NouveauRef<TSignalementEssai>(entite).get());
  Journal.clear();
  TypeServeurAdministreADistance m = FListe->GetServeur(a);
  m.Nom = "renommé";
  // Only the name differs, so the entity is kept and changed during the call, without the queue.
  // The pointer and the subscription taken above stay good.
  FListe->ModifierServeur(a, m);
  EXPECT_EQ(g.GetServeur(a)->Nom(), "renommé");
  EXPECT_EQ(entite, TJ{"libelles renommé"});
  EXPECT_TRUE(Journal.empty());

  // A new port is another server: the old one goes, a new one comes at the end.
  m.PortServeur = 4;
  // The modified copy still bears the new name; only the port changes. The collection was a, b, c:
  // a goes and the replacement is added last, under a new identifier read at index 2.
  FListe->ModifierServeur(a, m);
  ExecuterTraitements();
  ASSERT_EQ(Identifiants().size(), 3u);
  const std::string a2 = Identifiants()[2];
  EXPECT_EQ(Journal, (TJ{"suppression " + a, "ajout " + a2}));
  EXPECT_EQ(FInstanciateur->Detruits, TJ{a});

  // The user removes a server: asked first, then the list removes it and tells back.
  Journal.clear();
  // An answer other than RMS_Oui counts as a refusal.
  FMessages->Reponse = 7;
  g.SupprimerServeur(g.GetServeur(b), true);
  EXPECT_TRUE(g.ServeurExiste(b)) << "a refusal changes nothing";
  FMessages->Reponse = RMS_Oui;
  // Done within the call, unlike the additions: no treatment has to run before the server is gone.
  // The list keeps two entries, c and the replacement of a.
  g.SupprimerServeur(g.GetServeur(b), true);
  EXPECT_FALSE(g.ServeurExiste(b));
  EXPECT_EQ(FListe->GetServeurs().size(), 2u);
  EXPECT_EQ(Journal, TJ{"suppression " + b});
  EXPECT_EQ(FMessages->Montres, (TJ{"1 Confirmez-vous la suppression de l'administration à distance de ce serveur ?",
                                    "1 Confirmez-vous la suppression de l'administration à distance de ce serveur ?"}));
  EXPECT_FALSE(g.AjoutServeurPossible());
}

TEST_F(GestionServeurs, AjoutDiffereAbandonne)
{
  FListe->SetActive(true);
  Creer().Demarrer(nullptr);
  // Removed before the addition runs: the list's error ends the treatment, nothing is added.
  const std::string a = AjouterDistant("127.0.0.1", 1, "a");
  // The addition is already queued and cannot be taken back: it finds out only when it runs that
  // its server is no longer listed.
  FListe->SupprimerServeur(a);
  ExecuterTraitements();
  EXPECT_TRUE(FGestion->GetServeurs().empty());
  // The manager gone, a pending addition is dropped.
  AjouterDistant("127.0.0.1", 1, "b");
  // The queue belongs to the fixture and outlives the manager, so the treatment still runs, and
  // must find that its manager is gone rather than use it.
  FGestion = nullptr;
  ExecuterTraitements();
  EXPECT_FALSE(FTraitements->AuMoinsUnTraitement());
  AjouterDistant("127.0.0.1", 1, "c");
  EXPECT_FALSE(FTraitements->AuMoinsUnTraitement()) << "unsubscribed from the list";
}

TEST_F(GestionServeurs, ServeursLocauxDesDeuxListes)
{
  const std::string exe = Executable("ponteral");
  TypeVersion autre{3, 0, 9, 1};
  EcrireListe(FichierListeUtilisateur(), {{"relais-a", "A", exe, "{GUID-A}"}, {"relais-vieux", "V", exe, "", autre},
                                          {"relais-commun", "utilisateur", exe, ""}});
  EcrireListe(FichierListeMachine(), {{"relais-commun", "machine", exe, ""}, {"relais-systeme", "S", exe, "{GUID-S}"}});
  TGestionServeursAdministres& g = Creer();
  EXPECT_TRUE(g.AjoutServeurPossible());
  g.Demarrer(nullptr);
  // The user's list comes first, in the order of the file, then what the machine's list adds.
  // relais-commun keeps the place and the name given by the user's.
  EXPECT_EQ(Identifiants(), (TJ{"relais-a", "relais-commun", "relais-systeme"}));
  EXPECT_TRUE(Journal.empty()) << "the start tells nobody";
  TGestionServeurAdministreSignale* a = g.GetServeur("relais-a");
  EXPECT_EQ(a->Nom(), "A");
  EXPECT_EQ(a->Descriptif(), "d");
  EXPECT_EQ(a->NomServiceWindows(), "relais-a");
  EXPECT_EQ(a->CheminExecutable(), exe);
  EXPECT_EQ(a->GuidServeur(), "{GUID-A}");
  EXPECT_TRUE(a->EstLocal());
  EXPECT_EQ(g.GetServeur("relais-commun")->Nom(), "utilisateur") << "listed in both: the user's";
  ASSERT_EQ(FInstanciateur->Points.size(), 3u);
  // Index 2 is the third server built, relais-systeme, since the points are noted in the order of
  // construction.
  auto* tube = dynamic_cast<TInstanciateurPointDAttacheTubeNomme*>(FInstanciateur->Points[2].get());
  ASSERT_NE(tube, nullptr);
  EXPECT_EQ(tube->NomTube(), "\\\\.\\pipe\\relais-systeme");

  // Announcements: a changed version leaves, a new relay comes, a known one is told again.
  TJ entite;
  a->AbonnesGestion().Abonner(NouveauRef<TSignalementEssai>(entite).get());
  EcrireListe(FichierListeUtilisateur(), {{"relais-a", "A2", exe, "{GUID-A}"}, {"relais-commun", "u", exe, "", autre},
                                          {"relais-b", "B", exe, ""}});
  g.SynchroniserServeursLocaux(false);
  EXPECT_EQ(Journal, (TJ{"suppression relais-commun", "ajout relais-b"}));
  // The new relay is placed last, after the machine's, because a synchronisation adds to the
  // collection in place and does not rebuild it in the order of the files.
  EXPECT_EQ(Identifiants(), (TJ{"relais-a", "relais-systeme", "relais-b"})) << "a relay gone from the file stays";
  EXPECT_EQ(entite, TJ{"signalement relais-a"}) << "the new name is set without its own notification";
  EXPECT_EQ(a->Nom(), "A2");
  EXPECT_EQ(FInstanciateur->Detruits, TJ{"relais-commun"});

  // Removal of a local relay: its service first when installed, then its entry.
  ServicesInstalles.insert("relais-a");
  Journal.clear();
  FMessages->Reponse = 7;
  g.SupprimerServeur(a, true);
  EXPECT_TRUE(g.ServeurExiste("relais-a"));
  FMessages->Reponse = RMS_Oui;
  // The pointer a is dead after this call, as the manager held the last reference; what follows
  // uses identifiers only.
  g.SupprimerServeur(a, true);
  g.SupprimerServeur(g.GetServeur("relais-b"), true);
  EXPECT_EQ(FMessages->Montres, (TJ{"1 avec service ?", "1 avec service ?", "1 sans service ?"}));
  EXPECT_EQ(ServicesSupprimes, TJ{"relais-a"});
  EXPECT_EQ(Journal, (TJ{"suppression relais-a", "suppression relais-b"}));
  EXPECT_EQ(Identifiants(), TJ{"relais-systeme"});
  const std::string liste = Lire(FichierListeUtilisateur());
  EXPECT_EQ(liste.find("relais-a"), std::string::npos) << liste;
  EXPECT_EQ(liste.find("relais-b"), std::string::npos) << liste;
  // This relay left the collection for its version, not at the user's request, so its entry must
  // still be in the file. Only a removal by the user erases one.
  EXPECT_NE(liste.find("relais-commun"), std::string::npos) << liste;

  Journal.clear();
  g.Arreter();
  EXPECT_TRUE(g.GetServeurs().empty());
  EXPECT_TRUE(Journal.empty()) << "the stop tells nobody";
}

// The installation counts as failed only when the machine's lists name relays the console
// cannot administer: a fresh home (no list) is no failure, nor is one relay of its version.
TEST_F(GestionServeurs, InstallationEnEchecSeulementSiLesListesLeDisent)
{
  const std::string exe = Executable("ponteral");
  const TypeVersion autre{3, 0, 9, 1};
  struct Cas
  {
    const char* Nom;
    // Writes the list for its case, after the previous one has been erased. The functions capture
    // exe and autre by reference and are called within this test.
    std::function<void()> Preparer;
    bool Echec;
  };
  // The third row alone is a failure: the list names a relay and none can be kept. In the last row
  // the same old relay is harmless, because relais-a is there to administer.
  const Cas cas[] = {
      {"rien d'installé", [] {}, false},
      {"un relais de la version de la console", [&] { EcrireListe(FichierListeUtilisateur(), {{"relais-a", "A", exe, ""}}); }, false},
      {"seulement un relais d'une autre version",
       [&] { EcrireListe(FichierListeUtilisateur(), {{"relais-vieux", "V", exe, "", autre}}); }, true},
      {"l'autre version à côté d'un relais de la console",
       [&] { EcrireListe(FichierListeUtilisateur(), {{"relais-a", "A", exe, ""}, {"relais-vieux", "V", exe, "", autre}}); }, false},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // Returns false without throwing when the file is absent, as on the first turn; the first case
    // thus starts with no list at all.
    std::filesystem::remove(FichierListeUtilisateur());
    c.Preparer();
    TGestionServeursAdministres& g = Creer();
    g.Demarrer(nullptr);
    EXPECT_EQ(g.InstallationEnEchec(), c.Echec);
    g.Arreter();
  }
}

TEST_F(GestionServeurs, ListeDeLaMachineIllisibleLaisseCelleDeLUtilisateur)
{
  const std::string exe = Executable("ponteral");
  EcrireListe(FichierListeUtilisateur(), {{"relais-a", "A", exe, ""}}, {{"", "", exe}});
  // Both lists name the same executable, so finding it below proves that the user's part is still
  // read, not that the machine's was.
  EcrireListe(FichierListeMachine(), {{"relais-systeme", "S", exe, ""}}, {{"", "", exe}});
  // A lock that cannot be taken (a folder in its place): the machine's list cannot be read.
  std::filesystem::create_directories(FichierListeMachine() + ".verrou");
  TGestionServeursAdministres& g = Creer();
  g.Demarrer(nullptr);
  // relais-systeme is missing with its whole list, while relais-a is kept: a failure on one file
  // must not cost the other.
  EXPECT_EQ(Identifiants(), TJ{"relais-a"});
  EXPECT_EQ(g.GetCheminExecutableCompatible(), exe);
  EXPECT_FALSE(g.InstallationEnEchec()) << "a relay to administer";
}

TEST_F(GestionServeurs, ExecutableCompatibleLePlusProcheDeLaConsole)
{
  // Candidates beside the test program, which stands for the console.
  const std::string dossier = DossierDe(Fichiers::CheminExecutable());
  // mkdtemp replaces the six final X in the buffer itself, so the template must be a writable
  // array and not a literal.
  char modele[4096];
  std::snprintf(modele, sizeof modele, "%sexecutables_XXXXXX", dossier.c_str());
  const std::string base = ::mkdtemp(modele);
  // An empty file is enough: the choice rests on the path, the version and the platform recorded
  // in the list, and on the file's existence.
  auto creer = [&](const std::string& ARelatif) {
    const std::string c = base + "/" + ARelatif;
    Ecrire(c, "");
    return c;
  };
  // Both candidates of the tie lie two folders below base, in a/b and a/c. The third lies directly
  // in base, close to the test program, and the last in the fixture's own folder, elsewhere on the
  // disk.
  const std::string profond = creer("a/b/ponteral");
  const std::string profond2 = creer("a/c/ponteral");
  const std::string voisin = creer("ponteral");
  const std::string loin = Executable("ponteral");
  struct Cas
  {
    const char* nom;
    std::vector<TRelais> executables;
    std::string attendu;
  };
  const TypeVersion autre{3, 1, 0, 6};
  const Cas cas[] = {
      {"aucun", {}, ""},
      {"le plus proche", {{"", "", loin}, {"", "", voisin}}, voisin},
      {"à égalité le premier", {{"", "", profond2}, {"", "", profond}}, profond2},
      {"autre version", {{"", "", voisin, "", autre}, {"", "", loin}}, loin},
      {"autre plate-forme", {{"", "", voisin, "", VERSION_CONSOLE, "win32"}}, ""},
      {"fichier absent", {{"", "", base + "/absent"}}, ""},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.nom);
    EcrireListe(FichierListeUtilisateur(), {}, c.executables);
    // The manager is not started: the file is read for the question itself. A new manager each
    // time leaves nothing of the previous case.
    EXPECT_EQ(Creer().GetCheminExecutableCompatible(), c.attendu);
  }
  // The relays listed count too, before the file's executables.
  EcrireListe(FichierListeUtilisateur(), {{"relais", "R", loin, ""}}, {{"", "", loin}});
  TGestionServeursAdministres& g = Creer();
  g.Demarrer(nullptr);
  EXPECT_EQ(g.GetCheminExecutableCompatible(), loin);
  // This folder is beside the test program, not in the fixture's folder, so the test has to delete
  // it itself. From here on, no candidate in it exists.
  std::filesystem::remove_all(base);

  // Without one, starting a new local relay says so and stops there.
  EcrireListe(FichierListeUtilisateur(), {});
  FMessages->Montres.clear();
  // The factory is shared by all the managers of this test and has already built servers, so only
  // the difference counts.
  const std::size_t construits = FInstanciateur->Points.size();
  Creer().DemarrerServeurLocal({});
  EXPECT_EQ(FMessages->Montres, TJ{"3 Impossible de trouver un exécutable compatible.\r\nVeuillez réinstaller l'applicatif"});
  EXPECT_EQ(FInstanciateur->Points.size(), construits) << "no server was built";
}

TEST_F(GestionServeurs, DemarrageDUnServeurLocal)
{
  const std::string exe = Executable("ponteral");
  EcrireListe(FichierListeUtilisateur(), {}, {{"", "", exe}});
  TGestionServeursAdministres& g = CreerAvecHorlogeRapide();
  // Runs the main loop in slices of 10 ms until the start is over. The 30 s are a limit for a
  // blocked test; the manager's own wait follows the fast clock and ends much earlier.
  const auto finDuDemarrage = [&] {
    return static_cast<bool>(essai::AttendreQue([&] { return !g.DemarrageLocalEnCours(); }, 30000,
                                                [&] { AttendreAvecDelai(FAttente.get(), 10); }));
  };
  // The relay writes itself into the list while the console waits; it is listed then, but
  // not reachable, so nobody is asked to name it.
  QTimer::singleShot(0, [&] { EcrireListe(FichierListeUtilisateur(), {{"relais-n", "N", exe, "{GUID-N}"}}, {{"", "", exe}}); });
  // The timer above can fire only when the loop runs, in finDuDemarrage. The list therefore still
  // names no relay when the temporary server is built, and changes during the wait.
  g.DemarrerServeurLocal("{GUID-N}");
  // The request returns at once; the start goes on from the loop's timer.
  EXPECT_TRUE(g.DemarrageLocalEnCours());
  // The temporary server is built before the request returns, so its GUID can be read without
  // running the loop.
  ASSERT_EQ(FInstanciateur->Guids.size(), 1u);
  EXPECT_EQ(FInstanciateur->Guids[0], "{GUID-N}") << "the temporary server takes the GUID given";
  // Asked again meanwhile (nothing is modal): the start under way is the one.
  g.DemarrerServeurLocal("{GUID-M}");
  EXPECT_EQ(FInstanciateur->Guids.size(), 1u) << "a second start begun while one is under way";
  ASSERT_TRUE(finDuDemarrage());
  ASSERT_EQ(FInstanciateur->Guids.size(), 2u);
  // The second construction is the listed relay, built with the GUID read from the file. It is the
  // same GUID, which ties the record to the start under way.
  EXPECT_EQ(FInstanciateur->Guids[1], "{GUID-N}");
  EXPECT_EQ(Journal, TJ{"ajout relais-n"});
  EXPECT_TRUE(FMessages->Montres.empty());

  // No relay writes itself this time: the start ends because its time is up. The third and last
  // construction is the temporary server, whose GUID is generated since none was given.
  g.DemarrerServeurLocal({});
  ASSERT_TRUE(finDuDemarrage());
  ASSERT_EQ(FInstanciateur->Guids.size(), 3u);
  EXPECT_TRUE(std::regex_match(FInstanciateur->Guids[2],
                               std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
      << FInstanciateur->Guids[2];
  EXPECT_EQ(Identifiants(), TJ{"relais-n"}) << "the temporary servers are not kept";
}

// A user starts a local relay as the console offers it: the main window's File menu, its
// entry clicked in the open menu. The menu closes at once; the start goes on from the loop
// until the relay has written itself into the list.
TEST_F(GestionServeurs, DemarrageDUnServeurLocalDepuisLeMenuDeLaFenetre)
{
  const std::string exe = Executable("ponteral");
  EcrireListe(FichierListeUtilisateur(), {}, {{"", "", exe}});
  TGestionServeursAdministres& g = CreerAvecHorlogeRapide();
  // The form takes its parts from this shared structure: it is filled before the form is built and
  // emptied after TerminerCreation, so that it keeps no reference to the fixture's objects.
  TComposantsFormePrincipaleAdminServeur& c = TFormePrincipaleAdminServeur::ComposantsACreer();
  c.TraitementsDifferes = FTraitements;
  c.GestionServeurs = FGestion;
  c.Information = FInformation;
  c.Attente = FAttente;
  auto f = std::make_unique<TFormePrincipaleAdminServeur>();
  f->TerminerCreation();
  c = TComposantsFormePrincipaleAdminServeur{};
  f->InitialiserPersonnalisation({});
  f->show();
  // A click needs a window that is really on screen, so the test waits for it first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  // Brings the menu's entries up to date with the manager; the visibility of the entry is checked
  // after it.
  f->ActualiserActionsMenu();
  auto* fichier = qobject_cast<QToolButton*>(f->BarreMenus()->widgetForAction(f->CmdFichier()));
  ASSERT_NE(fichier, nullptr);
  ASSERT_TRUE(f->ItemAjouterServeur()->isVisible());
  EXPECT_EQ(f->ItemAjouterServeur()->Caption(), "Ajouter un relais ...");

  // The open menu runs its own loop: its entry is clicked from a timer once it shows.
  bool clique = false;
  // Started before the click on the button, because that click may not return while the menu is
  // open. At each tick of 20 ms it does nothing until a popup shows.
  QTimer dansLeMenu;
  dansLeMenu.setInterval(20);
  QObject::connect(&dansLeMenu, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    // Stopped before the click, which can run events in turn: the entry must be clicked once only.
    dansLeMenu.stop();
    const QRect r = menu->actionGeometry(f->ItemAjouterServeur());
    // An entry without a place in the menu cannot be clicked. The menu is then closed, so its loop
    // ends and the test fails on the wait below instead of hanging.
    if (r.isValid())
    {
      clique = true;
      QTest::mouseClick(menu, Qt::LeftButton, {}, r.center());
    }
    else
      menu->close();
  });
  dansLeMenu.start();
  QTest::mouseClick(fichier, Qt::LeftButton);
  // Both conditions are needed: the entry was clicked, and the menu has closed by itself.
  ASSERT_TRUE(essai::AttendreQue([&] { return clique && !QApplication::activePopupWidget(); }, 10000,
                                 [&] { AttendreAvecDelai(FAttente.get(), 10); }))
      << "the File menu's entry was not clicked";
  // The click returned with the start under way.
  ASSERT_TRUE(essai::AttendreQue([&] { return g.DemarrageLocalEnCours() || !FInstanciateur->Guids.empty(); }, 10000,
                                 [&] { AttendreAvecDelai(FAttente.get(), 10); }));
  ASSERT_EQ(FInstanciateur->Guids.size(), 1u) << "one temporary server, for the new relay";
  EXPECT_TRUE(g.DemarrageLocalEnCours());
  // The user gave no GUID, so the manager made one. The test reads it from the factory to write
  // the relay's record under it, as a started relay would.
  const std::string guid = FInstanciateur->Guids[0];
  EXPECT_TRUE(std::regex_match(guid, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})")))
      << guid;
  // The relay writes itself into the list, under the GUID it was started with.
  EcrireListe(FichierListeUtilisateur(), {{"relais-n", "N", exe, guid}}, {{"", "", exe}});
  ASSERT_TRUE(essai::AttendreQue([&] { return !g.DemarrageLocalEnCours(); }, 30000,
                                 [&] { AttendreAvecDelai(FAttente.get(), 10); }));
  // Listed, and the window's server from then on.
  EXPECT_EQ(Journal, (TJ{"ajout relais-n", "actif relais-n"}));
  ASSERT_NE(f->EntiteCourante(), nullptr);
  EXPECT_EQ(f->EntiteCourante()->Identifiant(), "relais-n");
  EXPECT_EQ(Identifiants(), TJ{"relais-n"}) << "the temporary server is not kept";
  EXPECT_TRUE(FMessages->Montres.empty());
  f.reset();
}

// --- local announcements ---

// What the machine's relays do when they start: call the console's service on "Declaration".
void AnnoncerDemarrage(IAttente* AAttente, const std::string& ATube)
{
  // Plays the relay's side on real sockets: connects, waits for the console's endpoint to appear,
  // activates it, calls the service, then closes in the opposite order. The ASSERT checks leave
  // this function only, not the calling test, which then fails on its own wait for the journals.
  auto timeout = NouveauRef<TTimeoutInterlocuteur>();
  auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(2048u, AAttente, timeout.get());
  auto point = NouveauRef<TPointDAttacheClientTubeNomme>(ATube, 0xC0000000u, 0u);
  auto connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), AAttente, fabrique.get(), 14);
  auto pair = NouveauRef<TInterlocuteurServiceCommunication>(0x800, connecteur.get(), nullptr, false);
  pair->Connecter(true);
  TRef<IInterlocuteur> image;
  (void)essai::AttendreQue(AAttente, [&] {
    // The connected peers are looked through at each turn until one is an image, the form in which
    // the console's endpoint appears here.
    for (const auto& c : pair->GetInterlocuteursConnectes())
      if (c->EstImage()) image = c;
    return static_cast<bool>(image);
  }, 5000);
  ASSERT_TRUE(image) << "the console's endpoint was declared on " << ATube;
  ASSERT_TRUE(essai::ActiverAttendu(essai::AttenteAppelSur(AAttente), 5000, image.get(), nullptr));
  TRef<IInterface> service;
  // Asked for after the activation, and by interface identifier: failing here means that the
  // console reached does not offer the service.
  ASSERT_TRUE(image->GetListeProxies().TryGetServiceDeGuid(IServiceSignalerServeurAdministrable::IID, service));
  essai::AppelAttendu(AAttente, Supports<IServiceSignalerServeurAdministrable>(service),
                      &IServiceSignalerServeurAdministrable::SignalerDemarrageServeur);
  image->Desactiver(nullptr);
  pair->Connecter(false);
  pair->SetRoutable(false);
}

// Several consoles in one process: each has its own manager, queue and journal, while the factory,
// the settings and the loop are shared. The sockets are real, so the consoles meet as separate
// programs would. FGestion is not used.
class AnnoncesLocales : public GestionServeurs
{
protected:
  struct TConsole
  {
    // The journal outlives the manager that writes in it.
    TJ Journal;
    // Declared before Gestion, so destroyed after it: the manager has a bare pointer to this
    // queue.
    TRef<TGestionTraitementDiffere> Traitements = NouveauRef<TGestionTraitementDiffere>([] { return false; });
    TRef<TGestionServeursAdministres> Gestion;
    TGestionSignalementServeursAdministrables& Signalement() { return *Gestion->Signalement(); }
  };
  std::unique_ptr<TConsole> NouvelleConsole(const std::string& ATubes = TUBES)
  {
    auto c = std::make_unique<TConsole>();
    c->Gestion = NouveauRef<TGestionServeursAdministres>(FInstanciateur.get(), ATubes, "Ajouter un relais ...", "", "", "",
                                                         TypeInfosAdministrationADistance{}, FListe.get(), c->Traitements.get(),
                                                         FInformation.get(), FAttente.get(), FDossiers.get(), nullptr);
    c->Gestion->DefinirDossiersServiceMachine({Chemin("service/var-lib"), Chemin("service/run")});
    c->Gestion->GetAbonnes()->Abonner(NouveauRef<TAbonneEssai>(c->Journal).get(), false);
    // The relays already listed are read before this returns, without a word in the journal. The
    // sockets are not opened yet: that is a queued treatment, which waits for Attendre.
    c->Gestion->Demarrer(nullptr);
    return c;
  }
  // Runs the consoles' queues and the loop until APredicat holds (5 s at most).
  bool Attendre(const std::vector<TConsole*>& AConsoles, const std::function<bool()>& APredicat)
  {
    return static_cast<bool>(essai::AttendreQue(APredicat, 5000, [&] {
      // The consoles progress in turn on the test's thread, then the loop runs for the sockets. A
      // console left out of AConsoles does not run its queue, and each pointer given must be of a
      // console still alive.
      for (TConsole* c : AConsoles)
      {
        c->Traitements->Traiter(false);
        c->Traitements->Traiter(true);
      }
      AttendreAvecDelai(FAttente.get(), 10);
    }));
  }
  static inline const std::string TUBES = "\\\\.\\pipe\\Kovalin\\annonces";
  // A short state for failure messages, one letter or a dash for each item: "S--T" is a console
  // that serves, has no client role, does not listen, and has a treatment waiting.
  static std::string Roles(TConsole& AConsole)
  {
    TGestionSignalementServeursAdministrables& s = AConsole.Signalement();
    return std::string(s.RoleServeur() ? "S" : "-") + (s.RoleClient() ? "C" : "-") + (s.EcouteActive() ? "E" : "-") +
           (AConsole.Traitements->AuMoinsUnTraitement() ? "T" : "-");
  }
};

// Two consoles of one version: the first serves both sockets, the second listens to it; a
// relay's start makes both re-read the list. When the first goes, the second takes over.
TEST_F(AnnoncesLocales, DeuxConsolesPuisReprise)
{
  const std::string exe = Executable("ponteral");
  auto premiere = NouvelleConsole();
  auto seconde = NouvelleConsole();
  // A console of another version serves its own sockets and hears nothing of this one's.
  auto autreVersion = NouvelleConsole("\\\\.\\pipe\\Kovalin\\annonces-autre");
  EXPECT_FALSE(premiere->Signalement().RoleServeur()) << "nothing is opened during construction";
  std::vector<TConsole*> toutes{premiere.get(), seconde.get(), autreVersion.get()};
  // Whichever tries first serves; the other listens to it.
  const auto servant = [](TConsole* A) { return A->Signalement().RoleServeur() && !A->Signalement().RoleClient(); };
  // Listening is more than the absence of the server role: the client's watch must be active, or
  // an announcement sent at once could be missed.
  const auto ecoutant = [](TConsole* A) { return !A->Signalement().RoleServeur() && A->Signalement().EcouteActive(); };
  ASSERT_TRUE(Attendre(toutes, [&] {
    return ((servant(premiere.get()) && ecoutant(seconde.get())) || (servant(seconde.get()) && ecoutant(premiere.get()))) &&
           servant(autreVersion.get());
  })) << Roles(*premiere) << " " << Roles(*seconde) << " " << Roles(*autreVersion);
  // Only the two owners are exchanged, not the consoles: the pointers in toutes stay good. After
  // this, premiere is the one that serves, which the rest of the test relies on.
  if (servant(seconde.get())) std::swap(premiere, seconde);
  EXPECT_EQ(premiere->Signalement().NomTubeDeclaration(), TUBES + "\\Declaration");
  EXPECT_EQ(premiere->Signalement().NomTubeDiffusion(), TUBES + "\\Diffusion");

  // Written before the announcement, which carries no content: it only makes the consoles read the
  // file again.
  EcrireListe(FichierListeUtilisateur(), {{"relais-a", "A", exe, "{GUID-A}"}});
  AnnoncerDemarrage(FAttente.get(), premiere->Signalement().NomTubeDeclaration());
  ASSERT_TRUE(Attendre(toutes, [&] { return !premiere->Journal.empty() && !seconde->Journal.empty(); }))
      << premiere->Journal.size() << " " << seconde->Journal.size();
  EXPECT_EQ(premiere->Journal, TJ{"ajout relais-a"});
  EXPECT_EQ(seconde->Journal, TJ{"ajout relais-a"});
  // The same file would have shown it relais-a too, so the empty journal proves that it was not
  // told, not that it filtered the relay.
  EXPECT_EQ(autreVersion->Journal, TJ{}) << "read at its start only";

  // The serving console goes: the other one takes its place and hears the next start.
  premiere.reset();
  // Rebuilt because it still held the pointer to the console just destroyed.
  toutes = {seconde.get(), autreVersion.get()};
  ASSERT_TRUE(Attendre(toutes, [&] { return servant(seconde.get()); }));
  auto troisieme = NouvelleConsole();
  toutes.push_back(troisieme.get());
  ASSERT_TRUE(Attendre(toutes, [&] { return ecoutant(troisieme.get()); }));
  EcrireListe(FichierListeUtilisateur(), {{"relais-a", "A", exe, "{GUID-A}"}, {"relais-b", "B", exe, "{GUID-B}"}});
  AnnoncerDemarrage(FAttente.get(), seconde->Signalement().NomTubeDeclaration());
  // The expected sizes differ: seconde has heard both announcements, while troisieme read relais-a
  // silently at its start and is told of relais-b alone.
  ASSERT_TRUE(Attendre(toutes, [&] { return seconde->Journal.size() == 2 && troisieme->Journal.size() == 1; }));
  EXPECT_EQ(seconde->Journal, (TJ{"ajout relais-a", "ajout relais-b"}));
  EXPECT_EQ(troisieme->Journal, TJ{"ajout relais-b"}) << "relais-a was read at its start";
  EXPECT_EQ(autreVersion->Journal, TJ{});

  // Gone while in the client role: its peer and watcher go with it, the server stays.
  troisieme.reset();
  // There is no event to wait for when nothing should happen. The predicate counts its own calls
  // and holds at the 31st, which lets the queue and the loop turn about thirty times first.
  int passes = 0;
  Attendre({seconde.get()}, [&] { return ++passes > 30; });
  EXPECT_TRUE(servant(seconde.get()));
}

// A relay updated from this version announces itself on this version's socket too: its
// record now bears another version, and the consoles drop its entity.
TEST_F(AnnoncesLocales, RelaisMisAJourRetire)
{
  const std::string exe = Executable("ponteral");
  EcrireListe(FichierListeUtilisateur(), {{"relais-a", "A", exe, "{GUID-A}"}});
  auto console = NouvelleConsole();
  ASSERT_TRUE(Attendre({console.get()}, [&] { return console->Signalement().RoleServeur(); }));
  // The relay is there from the start; the journal is still empty, so the wait below cannot end on
  // this addition.
  ASSERT_EQ(console->Gestion->GetServeurs().size(), 1u);
  TRelais nouveau{"relais-a", "A", exe, "{GUID-A}"};
  nouveau.Version = {3, 2, 0, 0};
  EcrireListe(FichierListeUtilisateur(), {nouveau});
  AnnoncerDemarrage(FAttente.get(), console->Signalement().NomTubeDeclaration());
  ASSERT_TRUE(Attendre({console.get()}, [&] { return !console->Journal.empty(); }));
  EXPECT_EQ(console->Journal, TJ{"suppression relais-a"});
  EXPECT_TRUE(console->Gestion->GetServeurs().empty());
}

// Whoever listens on "Diffusion" makes the consoles re-read their lists: a listener of
// another user is refused, and the console stays without a role.
TEST_F(AnnoncesLocales, DiffusionDUnAutreUtilisateurRefusee)
{
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  auto console = NouvelleConsole();
  std::string chemin;
  // Gives the file of the socket behind the pipe's name, so the child process can bind exactly
  // where the console will look.
  ASSERT_TRUE(CheminTubeNomme(console->Signalement().NomTubeDiffusion(), chemin));
  // The console has not run its queue yet and has opened nothing, so the folder may be missing and
  // the place is still free for the other user.
  std::filesystem::create_directories(std::filesystem::path(chemin).parent_path());
  // Lets the child say that it listens, so that the console's attempts start only after that.
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  const pid_t enfant = ::fork();
  ASSERT_GE(enfant, 0);
  if (enfant == 0)
  {
    // The credentials a client reads are those of listen(): bound as root, listening as nobody.
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", chemin.c_str());
    // The order counts: bind needs root's rights on the folder, the group is changed while still
    // root because it could not be after the user, and listen comes last.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0 || ::listen(s, 8) != 0)
      ::_exit(1);
    // Sent only once listen has succeeded. On an error the child leaves by _exit, which skips the
    // exit handlers and buffers inherited from the test program.
    char c = 1;
    if (::write(tube[1], &c, 1) != 1) ::_exit(1);
    // Keeps what connects: a console that accepted this listener would wait on it.
    for (;;) (void)::accept(s, nullptr, nullptr);
  }
  ::close(tube[1]);
  char c = 0;
  // The parent has closed its copy of the writing end, so a child that fails makes this read
  // return 0: the test stops here instead of waiting for ever.
  ASSERT_EQ(::read(tube[0], &c, 1), 1) << "the other user listens";
  ::close(tube[0]);
  // The server attempt finds "Diffusion" taken, the client attempt refuses its owner.
  int passes = 0;
  // Waits for enough turns and for an empty queue, so both attempts have had their chance. The
  // result is not used: if the time runs out, the checks below tell what is wrong.
  Attendre({console.get()}, [&] { return ++passes > 30 && !console->Traitements->AuMoinsUnTraitement(); });
  EXPECT_FALSE(console->Signalement().RoleServeur());
  EXPECT_FALSE(console->Signalement().RoleClient()) << "the refused attempt leaves the console without role";
  EXPECT_FALSE(console->Traitements->AuMoinsUnTraitement()) << "no role change is queued";
  ::kill(enfant, SIGKILL);
  ::waitpid(enfant, nullptr, 0);
}
}  // namespace gestion_serveurs_administres_test
