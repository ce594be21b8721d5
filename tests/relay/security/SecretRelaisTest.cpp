// The relay's secret in its file: drawn once and read back the same at the next start,
// owner-only; a file others could read, or a damaged one, is replaced and said to syslog.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/JournalSysteme.h"
#include "relay/security/SecretRelais.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
// Gives each test an isolated environment and collects in Syslog the messages that would otherwise
// go to the system journal.
class SecretRelais : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    DefinirEcrivainJournalSysteme([this](const std::string&, int, const std::string& AMessage) { Syslog.push_back(AMessage); });
  }
  void TearDown() override
  {
    // The writer captures this fixture, so it must be detached before the fixture is destroyed;
    // otherwise a later message would reach a dead object.
    DefinirEcrivainJournalSysteme(nullptr);
    EnvironnementIsole::TearDown();
  }
  // Secrets are compared through a key derived for one fixed purpose, then hashed to text. Equal
  // results for "essai" stand for equal secrets.
  static std::string Cle(const TSecretRelais& ASecret) { return EmpreinteSha256EnHexa(ASecret.Deriver("essai")); }
  std::vector<std::string> Syslog;
};
}  // namespace

TEST_F(SecretRelais, TireUneFoisPuisRelu)
{
  const std::string fichier = Chemin("SecretRelais.cle");
  const std::string premier = Cle(TSecretRelais::Charger(fichier));
  struct stat st{};
  ASSERT_EQ(::stat(fichier.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  EXPECT_EQ(Cle(TSecretRelais::Charger(fichier)), premier);
  // A secret built without the file does not give the file's key, so the equality above really
  // comes from reading it back.
  EXPECT_NE(Cle(TSecretRelais()), premier);
  // The same secret yields another key when the purpose differs.
  EXPECT_NE(EmpreinteSha256EnHexa(TSecretRelais::Charger(fichier).Deriver("autre usage")), premier);
  EXPECT_TRUE(Syslog.empty());

  // Each case damages a valid file in one way: 0640 adds reading by the group, and 31 bytes is one
  // short of the 32 expected.
  const struct
  {
    const char* Cas;
    std::function<void()> Abimer;
  } cas[] = {
      {"lisible par le groupe", [&] { std::filesystem::permissions(fichier, std::filesystem::perms(0640)); }},
      {"tronqué", [&] { std::filesystem::resize_file(fichier, 31); }},
  };
  for (const auto& c : cas)
  {
    // The file is valid again here, since the previous case ended with a replacement, so this load
    // logs nothing and gives the key to compare against.
    const std::string avant = Cle(TSecretRelais::Charger(fichier));
    c.Abimer();
    Syslog.clear();
    const std::string apres = Cle(TSecretRelais::Charger(fichier));
    EXPECT_NE(apres, avant) << c.Cas;
    ASSERT_EQ(Syslog.size(), 1u) << c.Cas;
    // rfind from position 0 returns 0 only when the message starts with this text; what follows it
    // is left free.
    EXPECT_EQ(Syslog[0].rfind("Secret du relais " + fichier + " remplacé", 0), 0u) << Syslog[0];
    ASSERT_EQ(::stat(fichier.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.Cas;
    // The replacement was written to disk, not just kept in memory: another load finds the same
    // key.
    EXPECT_EQ(Cle(TSecretRelais::Charger(fichier)), apres) << c.Cas;
  }
}
