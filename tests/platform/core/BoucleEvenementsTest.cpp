#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/core/BoucleEvenements.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"
#include "platform/core/JournalSysteme.h"
#include "platform/core/SignauxArret.h"
#include "tests/support/Attendre.h"

TEST(BoucleAsio, TacheDAutreThreadReveilleUnPasBloquant)
{
  auto boucle = CreerBoucleAsio();
  int vu = 0;
  std::thread t([&] { boucle->Poster([&] { vu = 42; }); });
  EXPECT_TRUE(boucle->ExecuterUnPas(-1));
  t.join();
  EXPECT_EQ(vu, 42);
  EXPECT_FALSE(boucle->ExecuterUnPas(0)) << "nothing else is queued";
  // A step without delay still runs what is ready (a wait with more idle work serves its sockets so).
  boucle->Poster([&] { vu = 7; });
  EXPECT_TRUE(boucle->ExecuterUnPas(0));
  EXPECT_EQ(vu, 7);
}

// A task that waits by running the loop (a synchronous call) sees what it posted before
// waiting: a send planned for "after this task" must not wait for the task's end.
TEST(BoucleAsio, UneAttenteDansUneTacheExecuteCeQueLaTacheAPoste)
{
  auto boucle = CreerBoucleAsio();
  bool poste = false, vu = false;
  boucle->Poster([&] {
    boucle->Poster([&] { poste = true; });
    vu = static_cast<bool>(essai::AttendreQue(*boucle, [&] { return poste; }, 200));
  });
  EXPECT_TRUE(boucle->ExecuterUnPas(-1));
  EXPECT_TRUE(vu) << "the task posted from the waiting task did not run during the wait";
}

TEST(BoucleAsio, MinuterieRepeteeJusquALAnnulation)
{
  auto boucle = CreerBoucleAsio();
  int n = 0;
  std::uint64_t id = 0;
  id = boucle->ProgrammerMinuterie(1, [&] {
    if (++n == 3)
    {
      boucle->AnnulerMinuterie(id);
      boucle->Arreter();
    }
  });
  boucle->Executer();
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(boucle->EstArretee());
}

// A timer started again keeps its identifier and counts its period from then: restarted
// well within its period, it never fires; left alone, it fires; cancelled by the same
// identifier, it stops.
TEST(BoucleAsio, MinuterieRelanceeRepartDeZeroSousLeMemeIdentifiant)
{
  auto boucle = CreerBoucleAsio();
  int n = 0;
  const std::uint64_t id = boucle->ProgrammerMinuterie(600, [&] { ++n; });
  int relances = 0;
  std::uint64_t relanceur = 0;
  relanceur = boucle->ProgrammerMinuterie(30, [&] {
    EXPECT_EQ(boucle->RelancerMinuterie(id, 600, [&] { ++n; }), id);
    if (++relances < 30) return;
    boucle->AnnulerMinuterie(relanceur);
    boucle->Arreter();
  });
  boucle->Executer();  // about 900 ms of restarts, each well within the period
  EXPECT_EQ(n, 0);
  boucle->Relancer();
  EXPECT_TRUE(essai::AttendreQue([&] { return n >= 1; }, 5000, [&] { boucle->ExecuterUnPas(50); }));
  boucle->AnnulerMinuterie(id);
  const int vus = n;
  std::uint64_t fin = 0;
  fin = boucle->ProgrammerMinuterie(800, [&] {
    boucle->AnnulerMinuterie(fin);
    boucle->Arreter();
  });
  boucle->Executer();
  EXPECT_EQ(n, vus);
}

TEST(SignauxArret, SigtermArreteLaBoucleAvecSonNumero)
{
  auto boucle = CreerBoucleAsio();
  int recu = 0;
  TSignauxArret signaux(*boucle, [&](int ASignal) {
    recu = ASignal;
    boucle->Arreter();
  });
  boucle->Poster([] { ::raise(SIGTERM); });
  boucle->Executer();
  EXPECT_EQ(recu, SIGTERM);
}

// A signal that comes before the loop turns (a start under way) is told to the owner from
// another thread once the loop has not turned for the delay, and still reaches the loop when
// it turns; answered false, nothing ends.
TEST(SignauxArret, SignalAvantLaBoucleDitAuProprietaire)
{
  auto boucle = CreerBoucleAsio();
  std::atomic<int> avant{0};
  int recu = 0;
  TSignauxArret signaux(
      *boucle,
      [&](int ASignal) {
        recu = ASignal;
        boucle->Arreter();
      },
      [&](int ASignal) {
        avant = ASignal;
        return false;
      });
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_TRUE(essai::AttendreQue([&] { return avant.load() != 0; }, 30000)) << "the owner never heard it";
  EXPECT_EQ(avant.load(), SIGHUP);
  EXPECT_EQ(recu, 0) << "the loop has not turned";
  boucle->Executer();
  EXPECT_EQ(recu, SIGHUP);
}

TEST(JournalSysteme, EcrivainRemplacableRecoitIdentPrioriteEtTexte)
{
  std::string ident, texte;
  int prio = -1;
  DefinirEcrivainJournalSysteme([&](const std::string& I, int P, const std::string& M) {
    ident = I;
    prio = P;
    texte = M;
  });
  EcrireJournalSysteme("ponteral 2026", 3, "message é");
  DefinirEcrivainJournalSysteme(nullptr);
  EXPECT_EQ(ident, "ponteral 2026");
  EXPECT_EQ(prio, 3);
  EXPECT_EQ(texte, "message é");
}

class DossierTemporaire : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char modele[] = "/tmp/kvplatXXXXXX";
    FRacine = ::mkdtemp(modele);
  }
  void TearDown() override { std::system(("rm -rf '" + FRacine + "'").c_str()); }
  std::string FRacine;
};

TEST_F(DossierTemporaire, CreerDossiersAjouterExclusifEtVerrou)
{
  const std::string d = FRacine + "/a/b/c";
  ASSERT_TRUE(Fichiers::CreerDossiers(d));
  EXPECT_TRUE(Fichiers::EstDossier(d));
  const std::string f = d + "/t.txt";
  EXPECT_TRUE(Fichiers::AjouterExclusif(f, "un\n"));
  {
    TVerrouFichier v;
    ASSERT_TRUE(v.Prendre(f, false));
    EXPECT_FALSE(Fichiers::AjouterExclusif(f, "perdu\n")) << "a file held by another writer is not written";
    TVerrouFichier autre;
    EXPECT_FALSE(autre.Prendre(f, false));
  }
  EXPECT_TRUE(Fichiers::AjouterExclusif(f, "deux\n"));
  std::ifstream in(f);
  std::string tout((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(tout, "un\ndeux\n");
  std::vector<std::string> noms;
  ASSERT_TRUE(Fichiers::Lister(d, noms));
  EXPECT_EQ(noms, std::vector<std::string>{"t.txt"});
}

TEST_F(DossierTemporaire, DossiersSuiventXdgOuModeSysteme)
{
  ::setenv("XDG_CONFIG_HOME", (FRacine + "/cfg").c_str(), 1);
  ::setenv("XDG_DATA_HOME", "relatif", 1);
  ::setenv("HOME", FRacine.c_str(), 1);
  EXPECT_EQ(DossiersXdg::DossierConfiguration(), FRacine + "/cfg");
  EXPECT_EQ(DossiersXdg::DossierDonnees(), FRacine + "/.local/share") << "a relative XDG value is ignored";
  DossiersXdg::DefinirModeSysteme(true);
  EXPECT_EQ(DossiersXdg::DossierConfiguration(), "/etc");
  EXPECT_EQ(DossiersXdg::DossierDonnees(), "/var/lib");
  EXPECT_EQ(DossiersXdg::DossierExecution(), "/run");
  DossiersXdg::DefinirModeSysteme(false);
}

// The folders systemd gives a service come first; without them, nothing changes.
TEST_F(DossierTemporaire, DossiersDuServiceDonnesParSystemd)
{
  ::setenv("HOME", FRacine.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (FRacine + "/cfg").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (FRacine + "/data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (FRacine + "/xdg-run").c_str(), 1);
  struct Cas
  {
    const char* Execution;
    const char* Etat;
    const char* Journaux;
    std::string AttenduExecution, AttenduDonnees, AttenduJournaux;
  };
  const Cas cas[] = {
      {nullptr, nullptr, nullptr, FRacine + "/xdg-run", FRacine + "/data", ""},
      {"/run/p", "/var/lib/p", "/var/log/p", "/run/p", "/var/lib/p", "/var/log/p"},
      {"/run/p:/run/q", "/var/lib/p/:/var/lib/q", "/var/log/p//", "/run/p", "/var/lib/p", "/var/log/p"},
      {"relatif", "", "relatif", FRacine + "/xdg-run", FRacine + "/data", ""},
  };
  const auto definir = [](const char* ANom, const char* AValeur) {
    if (AValeur)
      ::setenv(ANom, AValeur, 1);
    else
      ::unsetenv(ANom);
  };
  for (const Cas& c : cas)
  {
    definir("RUNTIME_DIRECTORY", c.Execution);
    definir("STATE_DIRECTORY", c.Etat);
    definir("LOGS_DIRECTORY", c.Journaux);
    const std::string nom = std::string(c.Execution ? c.Execution : "(rien)") + " " + (c.Etat ? c.Etat : "(rien)");
    EXPECT_EQ(DossiersXdg::DossierExecution(), c.AttenduExecution) << nom;
    EXPECT_EQ(DossiersXdg::DossierDonnees(), c.AttenduDonnees) << nom;
    // Settings live with the data in the state folder.
    EXPECT_EQ(DossiersXdg::DossierConfiguration(), c.AttenduDonnees == FRacine + "/data" ? FRacine + "/cfg" : c.AttenduDonnees)
        << nom;
    EXPECT_EQ(DossiersXdg::EstServiceAvecDossierEtat(), c.AttenduDonnees != FRacine + "/data") << nom;
    EXPECT_EQ(DossiersXdg::DossierJournauxService(), c.AttenduJournaux) << nom;
  }
  for (const char* v : {"RUNTIME_DIRECTORY", "STATE_DIRECTORY", "LOGS_DIRECTORY"}) ::unsetenv(v);
}
