// Atomic writes: what a writer killed in the middle leaves and the start-up sweep removes,
// and the modes of the files written, without the process-wide umask ever being touched.
#include "platform/core/Fichiers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DossierConfine.h"

namespace fichiers_test
{
int g_AppelsUmask = 0;
}  // namespace fichiers_test

// Every umask call of this program comes here: the writes under test must make none,
// since another thread creating a file meanwhile would get the changed mask.
extern "C" mode_t umask(mode_t AMasque) noexcept
{
  ++fichiers_test::g_AppelsUmask;
  return static_cast<mode_t>(::syscall(SYS_umask, AMasque));
}

namespace fichiers_test
{
namespace fs = std::filesystem;

std::string Lire(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

mode_t Mode(const std::string& AChemin)
{
  struct stat s{};
  ::lstat(AChemin.c_str(), &s);
  return s.st_mode & 07777;
}

// The umask as the kernel reports it, read without changing it.
mode_t MasqueActuel()
{
  std::ifstream f("/proc/self/status");
  for (std::string ligne; std::getline(f, ligne);)
    if (ligne.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(ligne.substr(6), nullptr, 8));
  ADD_FAILURE() << "no Umask line";
  return 022;
}

std::vector<std::string> Temporaires(const std::string& ADossier)
{
  std::vector<std::string> r;
  for (const auto& e : fs::recursive_directory_iterator(ADossier))
  {
    int processus = 0;
    if (Fichiers::EstTemporaireAtomique(e.path().filename().string(), processus)) r.push_back(e.path().string());
  }
  std::sort(r.begin(), r.end());
  return r;
}

class Fichiers_ : public testing::Test
{
protected:
  void SetUp() override
  {
    char m[] = "/tmp/kvfichiersXXXXXX";
    Base = ::mkdtemp(m);
  }
  void TearDown() override { fs::remove_all(Base); }

  // A child process starts replacing AChemin, writes half of it, and is killed there.
  void EcritureTuee(const std::string& AChemin)
  {
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t fils = ::fork();
    ASSERT_GE(fils, 0);
    if (fils == 0)
    {
      Fichiers::EcrireAtomique(AChemin, [&](int AFd) {
        Fichiers::EcrireTout(AFd, "moitie", 6);
        (void)!::write(tube[1], "x", 1);
        ::pause();
        return true;
      });
      ::_exit(0);
    }
    ::close(tube[1]);
    pollfd p{tube[0], POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 5000), 1) << "the child never wrote";
    ::close(tube[0]);
    ::kill(fils, SIGKILL);
    int etat = 0;
    ::waitpid(fils, &etat, 0);
  }

  std::string Base;
};

// Two writes killed in the middle (one in a sub-folder) leave their temporary files; the
// sweep a program makes at start removes those and nothing else: not the files they were
// replacing, not names that only look alike, not a link or a folder so named, and not
// the file of a write still running in this process, which then completes.
TEST_F(Fichiers_, TemporairesDEcrituresTueesSupprimesAuDemarrage)
{
  fs::create_directories(Base + "/sous");
  ASSERT_TRUE(Fichiers::EcrireAtomique(Base + "/reglages.xcfg", "ancien"));
  EcritureTuee(Base + "/reglages.xcfg");
  EcritureTuee(Base + "/sous/base.bin");
  const std::vector<std::string> restes = Temporaires(Base);
  ASSERT_EQ(restes.size(), 2u);

  const std::vector<std::string> semblables = {"reglages.xcfg.a1B2c3", "notes.~tmpabc.a1B2c3", "notes.~tmp12.abc",
                                               "notes.~tmp012.abcdef", ".~tmp12.abcdef"};
  for (const auto& n : semblables) std::ofstream(Base + "/" + n) << "garde";
  int mort = 0;
  ASSERT_TRUE(Fichiers::EstTemporaireAtomique(fs::path(restes[0]).filename().string(), mort));
  const std::string lien = Base + "/lien.~tmp" + std::to_string(mort) + ".abcdef";
  fs::create_symlink(Base + "/reglages.xcfg", lien);
  fs::create_directory(Base + "/dossier.~tmp" + std::to_string(mort) + ".abcdef");

  std::promise<void> ecrit, libere;
  std::thread vivant([&] {
    EXPECT_TRUE(Fichiers::EcrireAtomique(Base + "/vivant", [&](int AFd) {
      ecrit.set_value();
      libere.get_future().wait();
      return Fichiers::EcrireTout(AFd, "complet", 7);
    }));
  });
  ecrit.get_future().wait();

  EXPECT_EQ(Fichiers::SupprimerTemporairesAbandonnes(Base), 2u);
  libere.set_value();
  vivant.join();

  EXPECT_TRUE(Temporaires(Base).size() == 2u) << "the link and the folder stay";
  EXPECT_TRUE(fs::is_symlink(lien));
  EXPECT_EQ(Lire(Base + "/reglages.xcfg"), "ancien");
  EXPECT_FALSE(fs::exists(Base + "/sous/base.bin"));
  EXPECT_EQ(Lire(Base + "/vivant"), "complet");
  for (const auto& n : semblables) EXPECT_EQ(Lire(Base + "/" + n), "garde") << n;
  EXPECT_EQ(Fichiers::SupprimerTemporairesAbandonnes(Base + "/absent"), 0u);
}

// Modes: a new file takes 0666 less the umask, a replaced one keeps its own, a private
// one is 0600 whatever it was; and not one of these writes changes the umask.
TEST_F(Fichiers_, ModesSansToucherAuMasque)
{
  const mode_t masque = MasqueActuel();
  g_AppelsUmask = 0;
  ASSERT_TRUE(Fichiers::EcrireAtomique(Base + "/nouveau", "n"));
  EXPECT_EQ(Mode(Base + "/nouveau"), 0666 & ~masque);
  ASSERT_EQ(::chmod((Base + "/nouveau").c_str(), 0604), 0);
  ASSERT_TRUE(Fichiers::EcrireAtomique(Base + "/nouveau", "remplace"));
  EXPECT_EQ(Mode(Base + "/nouveau"), 0604u);
  EXPECT_EQ(Lire(Base + "/nouveau"), "remplace");
  ASSERT_TRUE(Fichiers::EcrireAtomiquePrive(Base + "/nouveau", "secret"));
  EXPECT_EQ(Mode(Base + "/nouveau"), 0600u);
  ASSERT_TRUE(Fichiers::EcrireAtomiquePrive(Base + "/prive", "secret"));
  EXPECT_EQ(Mode(Base + "/prive"), 0600u);
  const DossierConfine::TDescripteur dossier(::open(Base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(DossierConfine::EcrireAtomique(dossier.Fd(), "confine", "c"));
  EXPECT_EQ(Mode(Base + "/confine"), 0666 & ~masque);
  EXPECT_EQ(g_AppelsUmask, 0);
  EXPECT_EQ(MasqueActuel(), masque);
  EXPECT_TRUE(Temporaires(Base).empty());
}
}  // namespace fichiers_test
