// The load tools' children stopped for sure: a child that ignores its signal, a perf that
// never answers or that ignores SIGINT, each costs its bounded delays and ends reaped.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/CompteurAppels.h"
#include "tools/ProcessusEnfant.h"

namespace
{
using Horloge = std::chrono::steady_clock;

double SecondesDepuis(Horloge::time_point AT0) { return std::chrono::duration<double>(Horloge::now() - AT0).count(); }

// Neither running nor a zombie: nothing left to reap.
bool Recolte(pid_t APid)
{
  errno = 0;
  return ::waitpid(APid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

struct CasArret
{
  const char* Nom;
  const char* Script;  // sh -c; writes to the descriptor in $1 once its signals are set
  int DelaiMs;
  int Attendu;  // Arreter's answer
};

TEST(ProcessusEnfant, UnEnfantSArreteOuEstTueEtToujoursRecolte)
{
  const CasArret cas[] = {
      {"ObeitASigint", "echo > /dev/fd/$1; exec sleep 60", 5000, 128 + SIGINT},
      {"IgnoreSigint", "trap '' INT; echo > /dev/fd/$1; exec sleep 60", 300, -1},
      {"FinitAvantLeSignal", "echo > /dev/fd/$1; exit 3", 5000, 3},
  };
  for (const CasArret& c : cas)
  {
    int pret[2];
    ASSERT_EQ(::pipe2(pret, O_CLOEXEC), 0);
    TProcessusEnfant p;
    ASSERT_TRUE(p.Lancer({"/bin/sh", "-c", c.Script, "sh", std::to_string(pret[1])}, {}, {pret[1]})) << c.Nom;
    ::close(pret[1]);
    char octet;
    // The child's signals are set once it has written (or closed, on its way out).
    ASSERT_GE(::read(pret[0], &octet, 1), 0) << c.Nom;
    ::close(pret[0]);
    const pid_t pid = p.Pid();
    if (c.Attendu == 3)
    {
      const auto statut = p.Attendre(5000);
      ASSERT_TRUE(statut.has_value()) << c.Nom;
      EXPECT_EQ(*statut, 3) << c.Nom;
      EXPECT_EQ(p.Arreter(SIGINT, c.DelaiMs), -1) << c.Nom << ": none runs any more";
    }
    else
    {
      const auto t0 = Horloge::now();
      EXPECT_EQ(p.Arreter(SIGINT, c.DelaiMs), c.Attendu) << c.Nom;
      EXPECT_LT(SecondesDepuis(t0), (c.DelaiMs + TProcessusEnfant::DELAI_APRES_KILL_MS) / 1000.0) << c.Nom;
    }
    EXPECT_FALSE(p.EnCours()) << c.Nom;
    EXPECT_TRUE(Recolte(pid)) << c.Nom;
  }
}

TEST(ProcessusEnfant, UnProgrammeIntrouvableNeLaisseRien)
{
  TProcessusEnfant p;
  EXPECT_FALSE(p.Lancer({"/nulle/part/programme"}));
  EXPECT_FALSE(p.EnCours());
  EXPECT_FALSE(p.Lancer({"programme-introuvable-dans-le-path"}));
  EXPECT_EQ(p.Arreter(SIGINT, 100), -1);
}

TEST(ProcessusEnfant, UnSignalIgnoreParLeParentNeLEstPasDeLEnfant)
{
  struct sigaction ignore{}, avant{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGINT, &ignore, &avant), 0);
  TProcessusEnfant p;
  const bool lance = p.Lancer({"sleep", "60"});
  ::sigaction(SIGINT, &avant, nullptr);
  ASSERT_TRUE(lance);
  EXPECT_EQ(p.Arreter(SIGINT, 5000), 128 + SIGINT);
}

// A stand-in of perf in a temporary folder: it finds its control descriptor in its
// arguments, ignores SIGINT, answers or not, then waits.
class PerfSimule : public ::testing::Test
{
protected:
  void SetUp() override
  {
    char modele[] = "/tmp/perf_simule.XXXXXX";
    ASSERT_NE(::mkdtemp(modele), nullptr);
    FDossier = modele;
  }
  void TearDown() override
  {
    std::error_code ec;
    std::filesystem::remove_all(FDossier, ec);
  }
  std::string Ecrire(const std::string& AApresControle)
  {
    const std::string chemin = FDossier + "/perf";
    std::ofstream(chemin) << "#!/bin/bash\ntrap '' INT\n"
                             "for a; do [ \"$p\" = --control ] && { f=${a#fd:}; f=${f%%,*}; }; p=$a; done\n"
                          << AApresControle << "\nexec sleep 60\n";
    ::chmod(chemin.c_str(), 0755);
    return chemin;
  }
  std::string FDossier;
};

TEST_F(PerfSimule, UnPerfQuiNeRepondPasEstArreteEtRecolte)
{
  TCompteurAppels compteur(Ecrire(""));
  ASSERT_TRUE(compteur.Demarrer("-p", ::getpid()));
  const auto t0 = Horloge::now();
  EXPECT_FALSE(compteur.Ouvrir(300));
  EXPECT_LT(SecondesDepuis(t0), (300 + TCompteurAppels::DELAI_PERF_MS + TProcessusEnfant::DELAI_APRES_KILL_MS) / 1000.0);
  EXPECT_EQ(compteur.Arreter(), -1);
}

// The hang once seen: perf counted, then stayed deaf to SIGINT, and the tool waited for it.
TEST_F(PerfSimule, UnPerfSourdASigintEstTueSansCompte)
{
  TCompteurAppels compteur(Ecrire("read -r c <&$f; printf 'ack\\n' >&$f; read -r c <&$f; printf 'ack\\n' >&$f"));
  ASSERT_TRUE(compteur.Demarrer("-p", ::getpid()));
  ASSERT_TRUE(compteur.Ouvrir());
  const auto t0 = Horloge::now();
  EXPECT_EQ(compteur.Arreter(), -1);
  EXPECT_LT(SecondesDepuis(t0), (2 * TCompteurAppels::DELAI_PERF_MS + TProcessusEnfant::DELAI_APRES_KILL_MS) / 1000.0);
}

// With the real perf, when this machine lets it count: what it counts is the window.
TEST(CompteurAppels, LeCompteEstCeluiDeLaFenetre)
{
  if (std::system("perf stat -e raw_syscalls:sys_enter -x, -o /dev/null -- true > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "perf absent or not allowed on raw_syscalls:sys_enter";
  TCompteurAppels compteur;
  ASSERT_TRUE(compteur.Demarrer("-p", ::getpid()));
  constexpr int APPELS = 5000;
  // Not counted: before the window.
  for (int i = 0; i < APPELS; ++i) ::getppid();
  ASSERT_TRUE(compteur.Ouvrir());
  for (int i = 0; i < APPELS; ++i) ::getppid();
  const double n = compteur.Arreter();
  EXPECT_GE(n, APPELS);
  EXPECT_LT(n, 1.5 * APPELS);
}
}  // namespace
