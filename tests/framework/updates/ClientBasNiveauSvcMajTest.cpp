// The low-level update client against a stand-in service on the same loop: readiness,
// what the service is told, guarded operations, the version checks, the major-update
// capability, and the stop for update.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/Attendre.h"
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Serialisation.h"
#include "framework/database/net/ModeExclusif.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/IntermediaireServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "framework/updates/ClientBasNiveauSvcMaj.h"
#include "tools/ServiceMiseAJourSimule.h"

namespace
{

// Counts the stop notices it receives and ignores scheduling notices. A test reads Arrets to learn
// that the client told its subscribers.
class TAbonneEssai : public TObjetInterfacable, public virtual IAbonneClientSvcMaj
{
public:
  KV_INTERFACES(IAbonneClientSvcMaj)
  using Heritee = TObjetInterfacable;
  TAbonneEssai() : TObjetInterfacable(true) {}
  void SurArretPourMaj() override { ++Arrets; }
  void SurMajProgrammee(TypeProduitKovalin, TypeGenreApplicationKovalin, const TypeVersion&, std::int32_t, TypeNatureDelaiAvantMaj) override {}
  void SurMajAnnulee() override {}
  int Arrets = 0;
};

// Reports the server as being in exclusive mode and the client as not. Once registered as an
// extension, it makes the client refuse a stop.
class TModeExclusifEssai : public TObjetInterfacable, public virtual IConsultationEtatModeExclusif
{
public:
  KV_INTERFACES(IConsultationEtatModeExclusif)
  using Heritee = TObjetInterfacable;
  TModeExclusifEssai() : TObjetInterfacable(true) {}
  bool GetModeExclusifServeur() override { return true; }
  bool GetModeExclusifClient() override { return false; }
};

// The client and the simulated service share one event loop on one thread, so neither advances
// unless the test waits through FAttente. That is why the tests go through Finir or Attendre
// instead of reading a result straight after a call. SetUp creates neither of them: a test calls
// Demarrer, with or without the service, and may add the service later with DemarrerService.
class ClientBasNiveauSvcMaj : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char modele[] = "/tmp/kv-clientmaj-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    // Set before the client or the service exists, so that whatever they derive from the runtime
    // directory falls inside this test's own folder. The last argument replaces a value already in
    // the environment.
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    FBoucle = CreerBoucleAsio();
    // The loop becomes the main one before the objects below are built, and TearDown withdraws it
    // before destroying it.
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBloquante>(true, FBoucle.get());
    FInformation = NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, TypeVersion{2, 1, 0, 0}, win64, FRANCE);
    // The folder is new, so the settings start without stored parameters and the client has to
    // fall back on its defaults.
    FParametres = TPersistanceParametresApplicatif::CreateFichier(FDossier + "/ponteral.xcfg", nullptr, "1.0");
  }
  // The order matters: the client goes first because it holds addresses of fixture members, then
  // the service, then the settings. The loop has to outlive them, since their teardown may leave
  // work posted on it.
  void TearDown() override
  {
    FClient = nullptr;
    FService.reset();
    FParametres = nullptr;
    // What the peers posted runs before the loop goes.
    AttendreAvecDelai(FAttente.get(), 20);
    // Released before the loop, whose address it was built with.
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  // Creates the client, preceded by the service when AService is true. AMajeure is handed to the
  // service and has no effect without one. A test may call this again once it has released the
  // previous client and service.
  void Demarrer(bool AService, bool AMajeure = true)
  {
    if (AService) DemarrerService(AMajeure);
    TypeCollaborateursClientSvcMaj c;
    c.InformationApplication = FInformation;
    c.Attente = FAttente;
    c.Persistance = FParametres;
    // The client receives the address of a fixture member, so it must be released before the
    // fixture is destroyed.
    c.Evenements = &FEvenements;
    // A request to end the application is counted instead of ending the test process.
    c.TerminerApplication = [this] { ++FTerminaisons; };
    c.Journaliser = [this](const std::string& A) { FJournal.push_back(A); };
    FClient = NouveauRef<TClientBasNiveauSvcMajNonGraphiqueAvecBase>(std::move(c), ParamClientSvcMajParDefaut(), true);
  }
  void DemarrerService(bool AMajeure)
  {
    FService = std::make_unique<TServiceMiseAJourSimule>(FAttente.get(), AMajeure);
    FService->Script().Derniere = {3, 0, 0, 0};
    FService->Script().AutresClients = 2;
    FService->Script().Journal = "<Journal/>";
    FService->Script().DossierVersionInstallee = "/opt/ancienne";
  }
  bool Demande(const std::string& A) const
  {
    const auto& d = FService->Demandes();
    return std::find(d.begin(), d.end(), A) != d.end();
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& APredicat)
  {
    // Turns the loop until the predicate holds, or fails after 5000 ms.
    return essai::AttendreQue(FAttente.get(), APredicat, 5000);
  }
  // Success gives a fixed text in parentheses rather than an empty string, so an exception whose
  // message is empty cannot pass for a success. An exception not derived from std::exception would
  // escape from here.
  static std::string Message(std::exception_ptr AErreur)
  {
    if (!AErreur) return "(aucune exception)";
    try
    {
      std::rethrow_exception(AErreur);
    }
    catch (const std::exception& e)
    {
      return e.what();
    }
  }
  // An operation's end, awaited on the loop: its value, and its failure's message.
  template <class T>
  struct TIssue
  {
    T Valeur{};
    std::string Erreur;
  };
  // ALancer receives a completion and starts the operation with it. The loop is then turned until
  // that completion has run, and the value and message it got are returned together. On a failure
  // Valeur holds whatever came with the exception, so tests look at Erreur in that case.
  template <class T, class F>
  TIssue<T> Finir(F ALancer)
  {
    // Result and counter are shared with the completion instead of living on the stack: if the
    // wait gives up after 10000 ms, an answer that comes later still writes to live memory.
    auto issue = std::make_shared<TIssue<T>>();
    auto fois = std::make_shared<int>(0);
    ALancer([issue, fois](T AValeur, std::exception_ptr AErreur) {
      ++*fois;
      issue->Valeur = std::move(AValeur);
      issue->Erreur = Message(AErreur);
    });
    EXPECT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return *fois > 0; }, 10000)) << "the operation ended";
    // One more turn: a second end would show.
    AttendreAvecDelai(FAttente.get(), 1);
    EXPECT_EQ(*fois, 1) << "an operation ends once";
    return *issue;
  }
  // Adapts an operation that ends without a value to Finir, using a dummy true, and returns just
  // the message: "(aucune exception)" when it succeeded.
  template <class F>
  std::string FinirSimple(F ALancer)
  {
    return Finir<bool>([&](TFinSvcMaj<bool> AFin) { ALancer([AFin](std::exception_ptr AErreur) { AFin(true, AErreur); }); }).Erreur;
  }

  std::string FDossier;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<IInformationApplication> FInformation;
  TRef<TPersistanceParametresApplicatif> FParametres;
  TGestionnaireInvocateursMultiples FEvenements{geiAbandonner};
  std::unique_ptr<TServiceMiseAJourSimule> FService;
  // Declared as the base type, whereas Demarrer builds the non-graphical class that has a settings
  // base.
  TRef<TClientBasNiveauSvcMaj> FClient;
  int FTerminaisons = 0;
  std::vector<std::string> FJournal;
};
}  // namespace

// Follows the parameters along three paths: into the settings file, to the service at connection,
// and to the service again when they change. What the service is told is the effective setting,
// which can differ from the stored one.
TEST_F(ClientBasNiveauSvcMaj, PretDesLaConstructionEtCeQueLeServiceApprend)
{
  Demarrer(true);
  EXPECT_EQ(FinirSimple([&](TFinSvcMajSimple F) { FClient->AttendreConnexionServiceMaj(F); }), "(aucune exception)");
  ASSERT_TRUE(FClient->GetConnecte()) << "PretAServir came within the wait for it";
  // The defaults were written into the settings file at once.
  std::ifstream f(FDossier + "/ponteral.xcfg");
  // Read from disk rather than through FParametres, which proves that the defaults were really
  // written and are not just held in memory.
  const std::string contenu((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(contenu.find("TypeParamClientSvcMajV1"), std::string::npos) << contenu;

  TypeInfoMajSvcMaj info = FService->InfoMaj();
  // Client and test run in the same process, so the identifier announced to the service is the
  // test's own.
  EXPECT_EQ(info.IdProcessus, static_cast<std::uint32_t>(::getpid()));
  EXPECT_EQ(info.NomProduit, "MRL_win64");
  EXPECT_EQ(info.NomComposant, "zororo");
  EXPECT_EQ(info.PaysDistrib, "FR");
  EXPECT_TRUE(info.OptionsMaj == (TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe}));
  EXPECT_EQ(info.HeureMaj, 60);
  EXPECT_EQ(VersionOctets(info.Version), (TypeVersion{2, 1, 0, 0}));
  EXPECT_NE(info.NomExecutable.find("test_framework_updates"), std::string::npos);
  EXPECT_TRUE(info.NomServiceNT.empty());

  // Automatic updates off: the service is told the empty set and 0, whatever the hour.
  TypeParamClientSvcMaj p = FClient->GetParam();
  // GetParam gives a copy here: the changes below take effect through SetParam.
  p.OptionsMaj.Exclure(osmMajAutomatique);
  p.HeureMaj = 300;
  FClient->SetParam(p);
  // The entry holds the process identifier, the options as a number and the hour. The fixed-hour
  // option and the hour 300 are still stored, yet the service gets 0 and 0 because automatic
  // updates are off.
  ASSERT_TRUE(Attendre([&] { return Demande("ChangerOptionsMaj " + std::to_string(::getpid()) + " 0 0"); }));
  info = FService->InfoMaj();
  EXPECT_TRUE(info.OptionsMaj.EstVide());
  EXPECT_EQ(info.HeureMaj, 0);
  // Changing only the hour while automatic updates are off changes nothing effective.
  std::vector<std::string> attendues = FService->Demandes();
  // The stored hour goes from 300 to 400 while the effective pair stays at empty set and 0, so no
  // second ChangerOptionsMaj is expected.
  p.HeureMaj = 400;
  FClient->SetParam(p);
  // A call after it on the same channel: a change sent would have arrived first.
  EXPECT_EQ(Finir<std::int32_t>([&](TFinSvcMaj<std::int32_t> F) { FClient->NombreAutresClientsDeMemeExecutable(F); }).Valeur, 2);
  attendues.push_back("NombreAutresClientsDeMemeExecutable");
  // The whole list is compared: the earlier requests plus exactly one, so an extra request of
  // whatever kind would show.
  EXPECT_EQ(FService->Demandes(), attendues);
  // Saved, and read back by a new settings object.
  auto relu = TPersistanceParametresApplicatif::CreateFichier(FDossier + "/ponteral.xcfg", nullptr, "1.0");
  // Filled from a second settings object opened on the same file. Finding 400 shows that an hour
  // the service was never told is saved all the same.
  TypeParamClientSvcMaj lu;
  ASSERT_TRUE(lu.DeserialiserDepuisXml(relu->GetNodeRoot()));
  EXPECT_EQ(lu.HeureMaj, 400);

  // A change of the HTTP client configuration has to reach the service as a request of its own.
  FClient->SurChangementConfigClientsHttp();
  EXPECT_TRUE(Attendre([&] { return Demande("ValiderParametresWinhttp"); }));
}

// One client lives through three phases: service absent, service arriving late, service gone. It
// is never rebuilt, so the connection has to be made and lost behind the same object.
TEST_F(ClientBasNiveauSvcMaj, SansServiceLesOperationsGardeesRefusentPuisFonctionnentApresSonArrivee)
{
  const auto debut = std::chrono::steady_clock::now();
  Demarrer(false);
  // Measured around Demarrer alone: the client's constructor must return while there is still
  // nothing to connect to.
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(4)) << "the start does not wait for the service";
  EXPECT_FALSE(FClient->GetConnecte());
  // Its wait ends after its delay, the service still absent.
  EXPECT_EQ(FinirSimple([&](TFinSvcMajSimple F) { FClient->AttendreConnexionServiceMaj(F); }), "(aucune exception)");
  EXPECT_FALSE(FClient->GetConnecte());
  const std::string nonConnecte = "La connexion avec le service de mise à jour n'est pas établie.";
  const TypeVersion v{3, 0, 0, 0};
  // Each entry runs one operation to its end and returns its message. An operation added to the
  // client behind the same guard belongs in this list.
  const std::vector<std::function<std::string()>> gardees = {
      [&] { return Finir<TypeVersion>([&](TFinSvcMaj<TypeVersion> F) { FClient->ChercherDerniereVersion(false, F); }).Erreur; },
      [&] { return Finir<bool>([&](TFinSvcMaj<bool> F) { FClient->VersionDisponible(v, F); }).Erreur; },
      [&] { return FinirSimple([&](TFinSvcMajSimple F) { FClient->TelechargerVersion(v, F); }); },
      [&] { return Finir<std::int32_t>([&](TFinSvcMaj<std::int32_t> F) { FClient->NombreAutresClientsDeMemeExecutable(F); }).Erreur; },
      [&] { return FinirSimple([&](TFinSvcMajSimple F) { FClient->InstallerVersion(v, F); }); },
      [&] { return Finir<bool>([&](TFinSvcMaj<bool> F) { FClient->ServiceTelechargementAccessible(F); }).Erreur; },
      [&] { return Finir<bool>([&](TFinSvcMaj<bool> F) { FClient->DroitDEcrireDans("/opt", F); }).Erreur; },
      [&] { return Finir<std::string>([&](TFinSvcMaj<std::string> F) { FClient->GetJournal({}, 0, F); }).Erreur; },
      [&] { return Finir<bool>([&](TFinSvcMaj<bool> F) { FClient->InstallerVersionAEchoue(v, 5, F); }).Erreur; },
      [&] { return Finir<std::string>([&](TFinSvcMaj<std::string> F) { FClient->LaVersionEstInstallee(v, F); }).Erreur; },
      [&] { return Finir<std::string>([&](TFinSvcMaj<std::string> F) { FClient->InstallerVersionMajeure(v, F); }).Erreur; },
  };
  // The refusal comes through the completion, not as an exception thrown by the call, since Finir
  // reads it from there. The index in the failure message tells which entry differed.
  for (std::size_t i = 0; i < gardees.size(); ++i) EXPECT_EQ(gardees[i](), nonConnecte) << i;
  // Not guarded: the parameters are kept without the service.
  TypeParamClientSvcMaj p = FClient->GetParam();
  // SetParam has no completion and keeps the value locally, so it must work while the guarded
  // operations above are refused.
  p.MajDemarrage = false;
  FClient->SetParam(p);
  EXPECT_FALSE(FClient->GetParam().MajDemarrage);

  // The client is already running: it has to find the service by itself during the wait that
  // follows.
  DemarrerService(true);
  EXPECT_EQ(FinirSimple([&](TFinSvcMajSimple F) { FClient->AttendreConnexionServiceMaj(F); }), "(aucune exception)");
  ASSERT_TRUE(FClient->GetConnecte());
  EXPECT_EQ(Finir<std::int32_t>([&](TFinSvcMaj<std::int32_t> F) { FClient->NombreAutresClientsDeMemeExecutable(F); }).Valeur, 2);
  EXPECT_EQ(Finir<TypeVersion>([&](TFinSvcMaj<TypeVersion> F) { FClient->ChercherDerniereVersion(true, F); }).Valeur, v);
  EXPECT_EQ(Finir<std::string>([&](TFinSvcMaj<std::string> F) { FClient->GetJournal({"A"}, 0, F); }).Valeur, "<Journal/>");

  // The service goes: not ready any more.
  FService.reset();
  // The loss of the service is noticed when the loop runs, hence a wait instead of an immediate
  // check.
  ASSERT_TRUE(Attendre([&] { return !FClient->GetConnecte(); }));
  EXPECT_EQ(Finir<std::int32_t>([&](TFinSvcMaj<std::int32_t> F) { FClient->NombreAutresClientsDeMemeExecutable(F); }).Erreur,
            nonConnecte);
}

// Covers what the client refuses on its own, then the exact requests made for accepted versions,
// then the major-update calls. The request list is never cleared, so the comparisons depend on the
// order of the steps.
TEST_F(ClientBasNiveauSvcMaj, VersionsDemandeesEtInstallation)
{
  Demarrer(true);
  ASSERT_TRUE(Attendre([&] { return FClient->GetConnecte(); }));
  const auto telecharger = [&](const TypeVersion& v) {
    return FinirSimple([&](TFinSvcMajSimple F) { FClient->TelechargerVersion(v, F); });
  };
  const auto installer = [&](const TypeVersion& v) {
    return FinirSimple([&](TFinSvcMajSimple F) { FClient->InstallerVersion(v, F); });
  };
  const auto installerMajeure = [&](const TypeVersion& v) {
    return Finir<std::string>([&](TFinSvcMaj<std::string> F) { FClient->InstallerVersionMajeure(v, F); });
  };
  // Nothing below or equal to the running version, nor of another series, reaches the service.
  for (const TypeVersion& v : {TypeVersion{2, 1, 0, 0}, TypeVersion{2, 0, 9, 0}, TypeVersion{2, 2, 0, 200}})
  {
    EXPECT_NE(telecharger(v).find("n'est pas une mise à jour"), std::string::npos);
    EXPECT_NE(installer(v).find("n'est pas une mise à jour"), std::string::npos);
    EXPECT_NE(installerMajeure(v).Erreur.find("n'est pas une mise à jour"), std::string::npos);
  }
  // The streamed front() is evaluated when the check fails, which means the list has an entry; on
  // an empty list it is not reached.
  EXPECT_TRUE(FService->Demandes().empty()) << FService->Demandes().front();
  EXPECT_TRUE(FJournal.empty());

  // The folder is checked first; a service that cannot write there installs nothing.
  char exe[4096];
  // readlink adds no terminating zero. The string below is therefore built from the returned
  // length.
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string dossier(exe, static_cast<std::size_t>(n));
  // Keeps the final slash: "/a/b/test" has its last slash at index 4 and is cut to 5 characters,
  // "/a/b/". The service's entry and the error message both contain the folder in that form.
  dossier.resize(dossier.rfind('/') + 1);
  // The script can be changed while the service runs; the next request sees the new answer.
  FService->Script().DroitDEcrire = false;
  EXPECT_EQ(installer({2, 2, 0, 0}), "Le service de mise à jour ne parvient pas à écrire dans le dossier " + dossier + ".");
  EXPECT_FALSE(Demande("InstallerVersion 2.2.0.0"));
  FService->Script().DroitDEcrire = true;
  EXPECT_EQ(telecharger({2, 2, 0, 0}), "(aucune exception)");
  EXPECT_EQ(installer({2, 2, 0, 0}), "(aucune exception)");
  // The first folder check belongs to the refused installation, which went no further. The
  // download made no such check, and the accepted installation made its own before asking to
  // install.
  EXPECT_EQ(FService->Demandes(), (std::vector<std::string>{"DroitDEcrireDans " + dossier, "TelechargerVersion 2.2.0.0",
                                                               "DroitDEcrireDans " + dossier, "InstallerVersion 2.2.0.0"}));
  // Two lines in total after the refused installation, the download and the accepted installation.
  // The versions turned down earlier had left none.
  ASSERT_EQ(FJournal.size(), 2u);
  EXPECT_NE(FJournal[0].find("2.2.0.0"), std::string::npos);

  // The best version: its availability follows the service's answer.
  FService->Script().Disponibles.insert({2, 2, 0, 0});
  FClient->SetMeilleureVersion({2, 2, 0, 0});
  // A positive answer leaves the best version as it was set.
  EXPECT_TRUE(Finir<bool>([&](TFinSvcMaj<bool> F) { FClient->VersionDisponible({2, 2, 0, 0}, F); }).Valeur);
  EXPECT_EQ(FClient->GetMeilleureVersion(), (TypeVersion{2, 2, 0, 0}));

  // The major service gets the product identifiers and the display name.
  EXPECT_EQ(Finir<std::string>([&](TFinSvcMaj<std::string> F) { FClient->LaVersionEstInstallee({3, 0, 0, 0}, F); }).Valeur,
            "/opt/ancienne");
  // The entry lists the product identifiers separated by commas, then the product, the component,
  // the country and the version asked about.
  EXPECT_TRUE(Demande("LaVersionEstInstallee MRL,MRL_win64,MRL_osx32,MRL_osx64 MRL_win64 zororo FR 3.0.0.0"));
  // The outcome is ignored: what counts is the request that reached the service.
  installerMajeure({3, 0, 0, 0});
  // rfind with position 0 can match nowhere but at the start, so this is a prefix test. The rest
  // of the entry is left unchecked.
  EXPECT_EQ(FService->Demandes().back().rfind("InstallerVersionMajeure MRL_win64 ", 0), 0u) << FService->Demandes().back();
}

// A service without the major-update capability still connects and answers ordinary requests. The
// two major operations end with a message of their own, distinct from the one for a missing
// connection.
TEST_F(ClientBasNiveauSvcMaj, ServiceSansMisesAJourMajeures)
{
  Demarrer(true, false);
  ASSERT_TRUE(Attendre([&] { return FClient->GetConnecte(); }));
  const std::string obsolete = "Le service de mise à jour est obsolète et ne permet pas des mises à jour majeures.";
  EXPECT_EQ(Finir<std::string>([&](TFinSvcMaj<std::string> F) { FClient->LaVersionEstInstallee({3, 0, 0, 0}, F); }).Erreur, obsolete);
  EXPECT_EQ(Finir<std::string>([&](TFinSvcMaj<std::string> F) { FClient->InstallerVersionMajeure({3, 0, 0, 0}, F); }).Erreur, obsolete);
  // Asked after the two refusals, to show that they did not disturb the connection.
  EXPECT_EQ(Finir<std::int32_t>([&](TFinSvcMaj<std::int32_t> F) { FClient->NombreAutresClientsDeMemeExecutable(F); }).Valeur, 2);
}

// An announced version replaces the best one under two conditions: osmDerniereVersion is set and
// the version is newer than the current best.
TEST_F(ClientBasNiveauSvcMaj, NouvelleVersionSelonLOptionDerniereVersion)
{
  Demarrer(true);
  ASSERT_TRUE(Attendre([&] { return FClient->GetConnecte(); }));
  FClient->SetMeilleureVersion({2, 2, 0, 0});
  FService->AnnoncerNouvelleVersion({2, 3, 0, 0});
  // There is no event to wait for when nothing should happen, so the loop is simply run for 100 ms
  // before looking.
  AttendreAvecDelai(FAttente.get(), 100);
  EXPECT_EQ(FClient->GetMeilleureVersion(), (TypeVersion{2, 2, 0, 0})) << "kept without osmDerniereVersion";
  TypeParamClientSvcMaj p = FClient->GetParam();
  p.OptionsMaj.Inclure(osmDerniereVersion);
  FClient->SetParam(p);
  // Announced again because the first announcement was dropped, not kept for the moment when the
  // option is set.
  FService->AnnoncerNouvelleVersion({2, 3, 0, 0});
  ASSERT_TRUE(Attendre([&] { return FClient->GetMeilleureVersion() == TypeVersion{2, 3, 0, 0}; }));
  // An older one changes nothing.
  FService->AnnoncerNouvelleVersion({2, 1, 5, 0});
  AttendreAvecDelai(FAttente.get(), 100);
  EXPECT_EQ(FClient->GetMeilleureVersion(), (TypeVersion{2, 3, 0, 0}));
}

// Checks first whether a stop is allowed, with and without exclusive mode, then carries a stop
// through to the subscriber. The stop comes last because it disconnects the client.
TEST_F(ClientBasNiveauSvcMaj, ArretPourMajEtModeExclusif)
{
  Demarrer(true);
  ASSERT_TRUE(Attendre([&] { return FClient->GetConnecte(); }));
  auto abonne = NouveauRef<TAbonneEssai>();
  // The client is given a bare pointer. The local reference keeps the subscriber alive until it is
  // removed at the end.
  FClient->AjouterAbonne(abonne.get());

  std::string raison;
  EXPECT_TRUE(FService->ArretPossible(raison));
  EXPECT_TRUE(raison.empty());
  // The dictionary is shared by the whole process, so the extension must be removed again or later
  // tests would also find the server in exclusive mode.
  TSingletonDictionnaireExtensions::AjouterExtension(IConsultationEtatModeExclusif::IID,
                                                     TRef<IConsultationEtatModeExclusif>(NouveauRef<TModeExclusifEssai>().get()));
  EXPECT_FALSE(FService->ArretPossible(raison));
  EXPECT_EQ(raison, "Le serveur est en mode usage exclusif.");
  // Asked directly, the client gives the same refusal as through the service.
  EXPECT_FALSE(FClient->ArretPossible(raison));
  TSingletonDictionnaireExtensions::SupprimerExtension(IConsultationEtatModeExclusif::IID);

  EXPECT_TRUE(FService->Arreter()) << "not in update mode: the service starts the relay again";
  // Disconnection, stop flag and termination request are already in place when Arreter returns, so
  // they are checked without a wait.
  EXPECT_FALSE(FClient->GetConnecte());
  EXPECT_TRUE(FClient->GetArretPourMajDemande());
  EXPECT_EQ(FTerminaisons, 1);
  // The subscriber, unlike the checks above, may be told on a later turn of the loop.
  ASSERT_TRUE(Attendre([&] { return abonne->Arrets == 1; }));
  FClient->RetirerAbonne(abonne.get());
}

// A local copy started on behalf of the program on a network drive speaks for that
// program, and gives up automatic updates where that program cannot be replaced.
TEST_F(ClientBasNiveauSvcMaj, CopieLocaleDUnProgrammeSurUnDisqueDistant)
{
  // A copy, since the platform's parameters are replaced below and have to be put back afterwards.
  const std::vector<std::string> anciens = ParametresPlateforme();
  // Restores the command line from a destructor because a failing ASSERT returns from the middle
  // of the test. It refers to the saved list, which is declared before it and so is destroyed
  // after it.
  struct TRestauration
  {
    const std::vector<std::string>& Anciens;
    ~TRestauration()
    {
      DefinirParametresPlateforme(Anciens);
      TLigneDeCommande::Reinitialiser();
      TSingletonLancementADistance::Finaliser();
    }
  } restauration{anciens};
  struct TCas
  {
    const char* Nom;
    std::string Dossier;
    // Expected state of both the automatic option and MajDemarrage, which have to change together.
    bool Automatique;
  } cas[] = {
      {"share that can be written to", FDossier + "/partage", true},
      // Nobody, root included, creates a file there.
      {"share that cannot be written to", "/proc/sys", false},
  };
  ::mkdir((FDossier + "/partage").c_str(), 0755);
  for (const auto& c : cas)
  {
    const std::string exe = c.Dossier + "/ponteral";
    // The local copy's own switches, with their values, are not passed on: from this line the
    // service should be told the original path followed by "P ", without "-Contexte X".
    DefinirParametresPlateforme({"/tmp/copie/ponteral", "-CopieLocale", "-ExeOriginal", exe, "-Contexte", "X", "P"});
    // The parsed command line and the remote-launch state are held for the whole process, so both
    // are dropped after the parameters change and are read again from the new ones.
    TLigneDeCommande::Reinitialiser();
    TSingletonLancementADistance::Finaliser();
    ::unlink((FDossier + "/ponteral.xcfg").c_str());
    // The file has just been deleted, and a new object is needed too: the old one could still hold
    // the parameters of the previous round. Without both, the second case would find stored
    // settings and not compute its defaults.
    FParametres = TPersistanceParametresApplicatif::CreateFichier(FDossier + "/ponteral.xcfg", nullptr, "1.0");
    Demarrer(true);
    ASSERT_TRUE(Attendre([&] { return FClient->GetConnecte(); })) << c.Nom;
    const TypeParamClientSvcMaj p = FClient->GetParam();
    EXPECT_EQ(p.OptionsMaj.Contient(osmMajAutomatique), c.Automatique) << c.Nom;
    EXPECT_EQ(p.MajDemarrage, c.Automatique) << c.Nom;
    EXPECT_TRUE(p.OptionsMaj.Contient(osmMajHeureFixe)) << c.Nom << ": the other options stay";
    // The service is told of the program on the share, not of the copy.
    const TypeInfoMajSvcMaj info = FService->InfoMaj();
    // The path is the original program's, although the process was started as /tmp/copie/ponteral.
    EXPECT_EQ(info.NomExecutable, exe) << c.Nom << " (a local folder keeps its path)";
    EXPECT_EQ(info.LigneDeCommande, exe + " P ") << c.Nom;
    // Releases this round's client and service in the same order as TearDown and lets the loop
    // finish their work before the next round starts.
    FClient = nullptr;
    FService.reset();
    AttendreAvecDelai(FAttente.get(), 20);
  }
  // Settings that already hold the parameters are taken as they are, even from a share
  // that can be written to.
  DefinirParametresPlateforme({"/tmp/copie/ponteral", "-CopieLocale", "-ExeOriginal", cas[0].Dossier + "/ponteral"});
  TLigneDeCommande::Reinitialiser();
  TSingletonLancementADistance::Finaliser();
  Demarrer(true);
  // The settings come from the last round, whose folder could not be written to, so automatic
  // updates are stored as off. The program is now on the writable share, where fresh defaults
  // would turn them on: finding them off shows that the stored values won.
  EXPECT_FALSE(FClient->GetParam().OptionsMaj.Contient(osmMajAutomatique));
}
