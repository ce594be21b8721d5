// The application object finalises the early singletons when it is destroyed, as
// a program does at its end: its tests run in their own process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "../EnvironnementIsole.h"
#include "framework/application/ApplicationCommuneKovalin.h"
#include "framework/application/ApplicationFermetureApplicationSoeurs.h"
#include "framework/application/ApplicationKovalinConsole.h"
#include "framework/application/ApplicationMinAffichageMessage.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplContexteExecution.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ImplListePersistanceParametresApplicatif.h"
#include "framework/application/JournalEvenements.h"
#include "framework/core/GestionGlobaleEvenements.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/I_Attente.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"

namespace
{
class EEssai : public Exception
{
  KV_EXCEPTION(EEssai, Exception)
};

enum class Phase { Aucune, Construction, Execution, Finalisation };
enum class Genre { Kovalin, Autre };

struct Scenario
{
  Phase Echec = Phase::Aucune;
  Genre GenreEchec = Genre::Kovalin;
};

void Lever(Genre AGenre)
{
  if (AGenre == Genre::Kovalin) throw EEssai("boum");
  throw std::runtime_error("autre");
}

bool Connu(const TGUID& AGuid) { return TSingletonDictionnaireExtensions::Connait(AGuid); }

// Records each phase and what the dictionary held at that moment.
class TApplicationEssai : public TApplicationKovalinConsole
{
  KV_CLASSE(TApplicationEssai, TApplicationKovalinConsole)
  TApplicationEssai(Scenario AScenario, IInformationApplication* AInformation, IContexteExecution* AContexte = nullptr)
      : TApplicationKovalinConsole(AInformation, AContexte, false), FScenario(AScenario)
  {
  }

  std::vector<std::string> Phases;
  std::vector<TGUID> ConnusALExecution;

protected:
  void Initialiser() override
  {
    Phases.push_back("construction");
    TApplicationKovalinConsole::Initialiser();
    if (FScenario.Echec == Phase::Construction) Lever(FScenario.GenreEchec);
  }
  void Executer() override
  {
    Phases.push_back("execution");
    for (const TGUID& g : {IDossierSpecial::IID, IGestionIcu::IID, IGestionGlobaleEvenements::IID,
                           IListePersistanceParametresApplicatif::IID, IAttente::IID})
      if (Connu(g)) ConnusALExecution.push_back(g);
    if (FScenario.Echec == Phase::Execution) Lever(FScenario.GenreEchec);
  }
  void Finaliser() override
  {
    Phases.push_back("finalisation");
    TApplicationKovalinConsole::Finaliser();
    if (FScenario.Echec == Phase::Finalisation) Lever(FScenario.GenreEchec);
  }

private:
  Scenario FScenario;
};
KV_CLASSE_IMPL(TApplicationEssai)
KV_CLASSE_IMPL(EEssai)

TRef<IInformationApplication> Information()
{
  return TRef<IInformationApplication>(
      NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_Zororo, TypeVersion{2024, 0, 3, 1}, win64, FRANCE));
}

class CycleApplication : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    DefinirParametresPlateforme({"/opt/kovalin/essai.bin"});
    TLigneDeCommande::Reinitialiser();
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    DefinirCodeSortieApplication(0);
  }
  void TearDown() override
  {
    DefinirBouclePrincipale(nullptr);
    DefinirParametresPlateforme({});
    TLigneDeCommande::Reinitialiser();
    EnvironnementIsole::TearDown();
  }
  std::unique_ptr<IBoucleEvenements> FBoucle;
};
}  // namespace

// Each phase's failure goes to its own report, with the line and status of the
// console flavour; a failed build skips the run, the finish always runs.
TEST_F(CycleApplication, EchecsDesPhasesSignales)
{
  struct Cas
  {
    Phase Echec;
    std::vector<std::string> Phases;
    std::string Ligne;
    int Code;
  };
  const std::vector<Cas> cas = {
      {Phase::Aucune, {"construction", "execution", "finalisation"}, "", 0},
      {Phase::Construction, {"construction", "finalisation"}, "Échec à l'initialisation - [EEssai] boum\n", 1},
      {Phase::Execution, {"construction", "execution", "finalisation"}, "Échec - [EEssai] boum\n", 2},
      {Phase::Finalisation, {"construction", "execution", "finalisation"}, "Échec à la finalisation - [EEssai] boum\n", 3},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(static_cast<int>(c.Echec));
    DefinirCodeSortieApplication(0);
    auto information = Information();
    testing::internal::CaptureStdout();
    {
      TApplicationEssai application({c.Echec, Genre::Kovalin}, information.get());
      application.Execute();
      EXPECT_EQ(application.Phases, c.Phases);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.Ligne);
    EXPECT_EQ(CodeSortieApplication(), c.Code);
  }
}

// An exception of another kind is not reported: it leaves Execute once the finish ran.
TEST_F(CycleApplication, ExceptionEtrangereQuitteApresFinalisation)
{
  for (Phase p : {Phase::Construction, Phase::Execution})
  {
    auto information = Information();
    testing::internal::CaptureStdout();
    TApplicationEssai application({p, Genre::Autre}, information.get());
    EXPECT_THROW(application.Execute(), std::runtime_error);
    EXPECT_EQ(application.Phases.back(), "finalisation");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(CodeSortieApplication(), 0);
  }
}

// What the build registers is there during the run and gone after the finish;
// what the constructor registers goes with the object; the closing is announced once.
TEST_F(CycleApplication, ComposantsEnregistresPuisRetires)
{
  auto information = Information();
  auto contexte = NouveauRef<TContexteExecution>(0, "{11111111-2222-3333-4444-555555555555}");
  int fermetures = 0;
  {
    TApplicationEssai application({}, information.get(), contexte.get());
    EXPECT_EQ(application.Nom(), "essai");
    EXPECT_TRUE(Connu(IInformationApplication::IID));
    EXPECT_TRUE(Connu(IContexteExecution::IID));
    EXPECT_TRUE(Connu(ISurchargeRepertoiresWindows::IID));
    application.Execute();
    EXPECT_EQ(application.ConnusALExecution.size(), 5u);
    for (const TGUID& g : {IDossierSpecial::IID, IGestionIcu::IID, IGestionGlobaleEvenements::IID,
                           IListePersistanceParametresApplicatif::IID, IAttente::IID})
      EXPECT_FALSE(Connu(g)) << g.ToString();
  }
  EXPECT_FALSE(Connu(IInformationApplication::IID));
  EXPECT_FALSE(Connu(IContexteExecution::IID));
  EXPECT_FALSE(Connu(ISurchargeRepertoiresWindows::IID));
  EXPECT_THROW(ListePersistanceParametresApplicatif(), Exception);

  // A context without information is not registered.
  {
    TApplicationEssai application({}, nullptr, contexte.get());
    EXPECT_FALSE(Connu(IContexteExecution::IID));
  }

  // The closing reaches every subscriber during the finish.
  class TApplicationAbonnee : public TApplicationEssai
  {
  public:
    using TApplicationEssai::TApplicationEssai;
    int* Compteur = nullptr;

  protected:
    void Executer() override
    {
      GestionnaireInvocateursMultiples().GetInvocateur<TNotifFermetureApplication>().Abonner([this] { ++*Compteur; });
    }
  };
  TApplicationAbonnee abonnee({}, information.get());
  abonnee.Compteur = &fermetures;
  abonnee.Execute();
  EXPECT_EQ(fermetures, 1);
}

namespace
{
class TApplicationCommuneEssai : public TApplicationCommuneKovalin
{
public:
  using TApplicationCommuneKovalin::TApplicationCommuneKovalin;
  std::vector<std::string> Phases;
  bool JournauxPresents = false;
  bool RegistreInterlocuteursPresent = false;

protected:
  void Demarrer() override
  {
    Phases.push_back("demarrer");
    JournauxPresents = Connu(IJournalEvenements::IID) && Connu(IID_IAdminJournalEvenement);
    RegistreInterlocuteursPresent = Connu(IID_IGestionnaireInterlocuteurs);
    if (Abandon) throw EAbort("");
    if (Echec) throw EEssai("refus");
    BouclePrincipale()->Poster([] { BouclePrincipale()->Arreter(); });
  }
  void Arreter() override
  {
    Phases.push_back("arreter");
    TApplicationCommuneKovalin::Arreter();
  }
  void SurArretBoucleMessages() override { Phases.push_back("boucle"); }

public:
  bool Abandon = false;
  bool Echec = false;
};

TRef<IInterface> JournalAdminEssai(IDossierSpecial*)
{
  return TRef<IInterface>(static_cast<IGestionIcu*>(NouveauRef<TGestionIcu>(false).get()));
}
TRef<IInterface> RegistreInterlocuteursEssai() { return JournalAdminEssai(nullptr); }
}  // namespace

// The window-message flavour runs the loop between start and stop; a start that
// aborts skips the loop but still stops. The common build adds the journals and the
// registry of published endpoints whose creator a higher layer installed.
TEST_F(CycleApplication, BoucleEntreDemarrageEtArret)
{
  DefinirCreateurAdminJournalEvenement(&JournalAdminEssai);
  DefinirCreateurGestionnaireInterlocuteurs(&RegistreInterlocuteursEssai);
  for (bool abandon : {false, true})
  {
    auto information = Information();
    TApplicationCommuneEssai application(information.get(), nullptr, false);
    application.Abandon = abandon;
    application.Execute();
    EXPECT_TRUE(application.JournauxPresents);
    EXPECT_TRUE(application.RegistreInterlocuteursPresent);
    const std::vector<std::string> attendues =
        abandon ? std::vector<std::string>{"demarrer", "arreter"} : std::vector<std::string>{"demarrer", "boucle", "arreter"};
    EXPECT_EQ(application.Phases, attendues);
    EXPECT_FALSE(Connu(IJournalEvenements::IID));
    EXPECT_FALSE(Connu(IID_IAdminJournalEvenement));
    EXPECT_FALSE(Connu(IID_IGestionnaireInterlocuteurs));
    FBoucle->Relancer();
  }
  DefinirCreateurAdminJournalEvenement(nullptr);
  DefinirCreateurGestionnaireInterlocuteurs(nullptr);

  // A start that fails is told, skips the loop, stops, and the status says so.
  auto information = Information();
  testing::internal::CaptureStderr();
  TApplicationCommuneEssai application(information.get(), nullptr, false);
  application.Echec = true;
  application.Execute();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "refus\n");
  EXPECT_EQ(application.Phases, (std::vector<std::string>{"demarrer", "arreter"}));
  EXPECT_EQ(CodeSortieApplication(), 2);
}

// A build without application information fails on the missing extension; the
// minimal application tells why and ends with a failure status.
TEST_F(CycleApplication, ConstructionsRefusees)
{
  testing::internal::CaptureStderr();
  {
    TApplicationCommuneEssai application(nullptr, nullptr, false);
    application.Execute();
    EXPECT_TRUE(application.Phases.empty());
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Extension non recensée"), std::string::npos);
  EXPECT_EQ(CodeSortieApplication(), 1);

  DefinirCodeSortieApplication(0);
  testing::internal::CaptureStderr();
  {
    TApplicationMinAffichageMessage application("Pas ici.", "");
    EXPECT_EQ(application.Titre(), "Lancement impossible");
    application.Execute();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lancement impossible : Pas ici.\n");
  EXPECT_EQ(CodeSortieApplication(), 1);
}

TEST(CapacitesXml, VerificationPasse) { EXPECT_NO_THROW(VerifierCapacitesXml()); }

namespace
{
pid_t CopieEnAttente()
{
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    ::pause();
    ::_exit(0);
  }
  return pid;
}

bool Vivant(pid_t APid) { return ::waitpid(APid, nullptr, WNOHANG) == 0; }
}  // namespace

// Two other copies of this program: a search finds them and leaves them alone; the
// closing asks them to stop and they end.
TEST(FermetureApplicationsSoeurs, CompteOuArrete)
{
  const std::string moi = Fichiers::CheminExecutable();
  const pid_t a = CopieEnAttente(), b = CopieEnAttente();
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(FermerApplicationsSoeurs(moi, true), 2);
  EXPECT_TRUE(Vivant(a));
  EXPECT_TRUE(Vivant(b));
  EXPECT_EQ(FermerApplicationsSoeurs(moi + "-autre", false), 0);
  EXPECT_TRUE(Vivant(a));

  EXPECT_EQ(FermerApplicationsSoeurs(moi, false), 2);
  int statut = 0;
  for (pid_t p : {a, b})
  {
    ASSERT_EQ(::waitpid(p, &statut, 0), p);
    EXPECT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGTERM);
  }
}

// A write killed in the middle by an earlier run left its temporary files in the program's
// folders (its data tree, the registry's folder); the next start removes them, and only them.
TEST_F(CycleApplication, DemarrageSupprimeLesTemporairesDEcrituresInterrompues)
{
  // A pid that no longer runs: a child that has already ended.
  const pid_t fils = ::fork();
  ASSERT_GE(fils, 0);
  if (fils == 0) ::_exit(0);
  ::waitpid(fils, nullptr, 0);
  const std::string suffixe = ".~tmp" + std::to_string(fils) + ".a1B2c3";
  const std::vector<std::string> restes = {
      Chemin("XDG_DATA_HOME/Kovalin/Commun/ConfigClientsHttp.xcfg" + suffixe),
      Chemin("XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/VERSION 2024-0/Bases/utilisateurs.bin" + suffixe),
      Chemin("XDG_CONFIG_HOME/Kovalin/Registre.xml" + suffixe)};
  const std::string autre = Chemin("XDG_DATA_HOME/Kovalin/Commun/notes.a1B2c3");
  for (const auto& f : restes) Ecrire(f, "moitie");
  Ecrire(autre, "garde");
  auto information = Information();
  testing::internal::CaptureStdout();
  {
    TApplicationEssai application({}, information.get());
    application.Execute();
  }
  testing::internal::GetCapturedStdout();
  for (const auto& f : restes) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  EXPECT_EQ(Lire(autre), "garde");
}
