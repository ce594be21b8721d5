// Files reached beneath a folder's descriptor: every case with openat2 and with the walk
// one part at a time that stands in for it on older kernels.
#include "platform/core/DossierConfine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using DossierConfine::TDescripteur;

namespace
{
// A file that cannot be opened gives an empty string, so a comparison with expected content fails
// instead of throwing.
std::string Lire(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// base/r is the confining folder; base/dehors what a link would lead to.
class DossierConfineTest : public testing::TestWithParam<bool>
{
protected:
  void SetUp() override
  {
    // The switch belongs to DossierConfine and not to a descriptor, so it holds for later tests
    // too until TearDown puts it back.
    DossierConfine::SimulerSansOpenat2(GetParam());
    char m[] = "/tmp/kvconfineXXXXXX";
    Base = ::mkdtemp(m);
    fs::create_directories(Base + "/r/d/e");
    fs::create_directories(Base + "/dehors");
    std::ofstream(Base + "/r/d/f") << "f";
    std::ofstream(Base + "/dehors/x") << "dehors";
    // ld and lf lead to places inside r, while abs, lo and lx lead out of it. From r/d,
    // ../../dehors climbs to r, then to base, and so reaches base/dehors.
    fs::create_directory_symlink("d", Base + "/r/ld");
    fs::create_symlink("f", Base + "/r/d/lf");
    fs::create_directory_symlink("/", Base + "/r/abs");
    fs::create_directory_symlink("../../dehors", Base + "/r/d/lo");
    fs::create_symlink("../../dehors/x", Base + "/r/d/lx");
    // O_PATH is enough for a starting point: the folder serves to reach others and is not read
    // through this descriptor.
    Racine = TDescripteur(::open((Base + "/r").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(Racine);
  }
  void TearDown() override
  {
    DossierConfine::SimulerSansOpenat2(false);
    Racine = TDescripteur();
    fs::remove_all(Base);
  }
  // Names present outside the confining folder; anything beyond x means that a call escaped.
  std::vector<std::string> Dehors() const
  {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(Base + "/dehors")) r.push_back(e.path().filename().string());
    return r;
  }

  std::string Base;
  TDescripteur Racine;
};
}  // namespace

TEST_P(DossierConfineTest, OuvrirSansSuivreAucunLien)
{
  struct TCas
  {
    std::vector<std::string> Parties;
    int Flags;
    int Erreur;  // 0: opened
  };
  // Each case gives the parts, the flags and the expected errno. Links inside r are refused like
  // the others: ld/f would only reach d/f. With O_PATH, a plain no-follow open would return a
  // descriptor on the link itself, so ELOOP there is a stricter rule. Parts are checked as names
  // too: ".." gives EINVAL although base/dehors exists, and "d/f" is refused for its separator.
  const std::vector<TCas> cas = {
      {{}, O_RDONLY | O_DIRECTORY, 0},
      {{"d", "f"}, O_RDONLY, 0},
      {{"d", "e"}, O_RDONLY | O_DIRECTORY, 0},
      {{"d", "e"}, O_PATH | O_DIRECTORY, 0},
      // A link, wherever it stands and wherever it leads.
      {{"ld"}, O_PATH, ELOOP},
      {{"ld"}, O_RDONLY | O_DIRECTORY, ELOOP},
      {{"ld", "f"}, O_RDONLY, ELOOP},
      {{"d", "lf"}, O_RDONLY, ELOOP},
      {{"d", "lf"}, O_PATH, ELOOP},
      {{"d", "lf"}, O_WRONLY | O_CREAT, ELOOP},
      {{"abs", "etc"}, O_PATH, ELOOP},
      {{"d", "lo", "x"}, O_RDONLY, ELOOP},
      {{"d", "lo"}, O_RDONLY | O_DIRECTORY, ELOOP},
      {{"d", "lx"}, O_RDONLY, ELOOP},
      // What is not a link keeps its own error.
      {{"d", "f", "g"}, O_RDONLY, ENOTDIR},
      {{"d", "f"}, O_RDONLY | O_DIRECTORY, ENOTDIR},
      {{"d", "absent"}, O_RDONLY, ENOENT},
      // Parts that are not plain names.
      {{"..", "dehors"}, O_PATH, EINVAL},
      {{"d", "..", "..", "dehors"}, O_PATH, EINVAL},
      {{"."}, O_PATH, EINVAL},
      {{""}, O_PATH, EINVAL},
      {{"d/f"}, O_RDONLY, EINVAL},
  };
  for (const TCas& c : cas)
  {
    std::string nom;
    for (const auto& p : c.Parties) nom += "/" + p;
    // Cleared so that an error left by the previous case cannot pass for this one's.
    errno = 0;
    // The mode matters only to the case with O_CREAT.
    const TDescripteur fd = DossierConfine::Ouvrir(Racine.Fd(), c.Parties, c.Flags, 0600);
    if (c.Erreur == 0)
      EXPECT_TRUE(fd) << nom << " : " << std::strerror(errno);
    else
    {
      EXPECT_FALSE(fd) << nom;
      EXPECT_EQ(errno, c.Erreur) << nom << " : " << std::strerror(errno);
    }
  }
  EXPECT_EQ(Lire(Base + "/dehors/x"), "dehors");
  EXPECT_EQ(Dehors(), std::vector<std::string>{"x"});
}

TEST_P(DossierConfineTest, CreerDossiersPartieParPartie)
{
  const std::vector<std::string> neuf = {"d", "n1", "n2"};
  // d exists already, n1 and n2 do not: one call has to pass through the first and create the
  // others.
  TDescripteur d = DossierConfine::CreerDossiers(Racine.Fd(), neuf);
  ASSERT_TRUE(d);
  EXPECT_TRUE(fs::is_directory(Base + "/r/d/n1/n2"));
  // Opened for reading: it can be flushed.
  EXPECT_EQ(::fsync(d.Fd()), 0);
  // Already there: opened all the same.
  EXPECT_TRUE(DossierConfine::CreerDossiers(Racine.Fd(), neuf));

  struct TCas
  {
    std::vector<std::string> Parties;
    int Erreur;
  };
  // In most cases the last part, n, is what must not appear. d/lo ends on the link itself, which
  // must not count as a folder already there.
  const std::vector<TCas> cas = {
      {{"ld", "n"}, ELOOP},
      {{"d", "lo", "n"}, ELOOP},
      {{"d", "lo"}, ELOOP},
      {{"d", "f", "n"}, ENOTDIR},
      {{"..", "n"}, EINVAL},
  };
  for (const TCas& c : cas)
  {
    EXPECT_FALSE(DossierConfine::CreerDossiers(Racine.Fd(), c.Parties)) << c.Parties.back();
    EXPECT_EQ(errno, c.Erreur) << c.Parties.back();
  }
  // Where ld/n would have landed had the link been followed; d/lo/n would have shown up in dehors.
  EXPECT_FALSE(fs::exists(Base + "/r/d/n"));
  EXPECT_EQ(Dehors(), std::vector<std::string>{"x"});
}

TEST_P(DossierConfineTest, EcrireAtomiqueDansLeDossier)
{
  const TDescripteur d = DossierConfine::Ouvrir(Racine.Fd(), std::vector<std::string>{"d"}, O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(d);
  ::chmod((Base + "/r/d/f").c_str(), 0640);
  EXPECT_TRUE(DossierConfine::EcrireAtomique(d.Fd(), "f", "nouveau"));
  EXPECT_EQ(Lire(Base + "/r/d/f"), "nouveau");
  struct stat st{};
  ASSERT_EQ(::stat((Base + "/r/d/f").c_str(), &st), 0);
  // The replacing file takes over the mode of the one it replaces, 0640 here; the mask drops the
  // file type bits from st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(DossierConfine::EcrireAtomique(d.Fd(), "g", "g"));
  EXPECT_EQ(Lire(Base + "/r/d/g"), "g");

  // A link is refused, not written through nor replaced; a name with a folder is no name.
  EXPECT_FALSE(DossierConfine::EcrireAtomique(d.Fd(), "lx", "ecrase"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(fs::is_symlink(Base + "/r/d/lx"));
  EXPECT_FALSE(DossierConfine::EcrireAtomique(d.Fd(), "lo/x", "ecrase"));
  // EINVAL and not ELOOP: the name is refused for its separator, before the link lo comes into
  // question.
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(Lire(Base + "/dehors/x"), "dehors");
  // No temporary file is left behind.
  std::vector<std::string> noms;
  for (const auto& e : fs::directory_iterator(Base + "/r/d")) noms.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are sorted before the comparison. Only g is new;
  // a leftover temporary file would show as an extra name.
  std::sort(noms.begin(), noms.end());
  EXPECT_EQ(noms, (std::vector<std::string>{"e", "f", "g", "lf", "lo", "lx"}));
}

// Runs every test twice, with false for openat2 and true for the walk; the suffix tells in a
// report which of the two failed.
INSTANTIATE_TEST_SUITE_P(, DossierConfineTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& I) { return I.param ? "SansOpenat2" : "Openat2"; });
