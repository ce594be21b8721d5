// The deferred sync: a descriptor that cannot be synced is said once to the system journal
// however many writes ask, and the object ends with what was asked synced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/core/JournalSysteme.h"
#include "platform/core/SynchronisationDifferee.h"

TEST(SynchronisationDifferee, UnEchecEstDitUneFois)
{
  std::vector<std::string> lignes;
  DefinirEcrivainJournalSysteme([&](const std::string&, int, const std::string& AMessage) { lignes.push_back(AMessage); });
  int tube[2];
  ASSERT_EQ(::pipe(tube), 0);
  {
    // A pipe cannot be synced (EINVAL).
    TSynchronisationDifferee s(std::chrono::milliseconds(5), "tube d'essai");
    s.Suivre(tube[1]);
    for (int i = 0; i < 5; ++i)
    {
      ASSERT_EQ(::write(tube[1], "x", 1), 1);
      s.Demander();
      s.Terminer();
    }
    s.Demander();
  }
  DefinirEcrivainJournalSysteme(nullptr);
  ::close(tube[0]);
  ::close(tube[1]);
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_NE(lignes[0].find("tube d'essai"), std::string::npos) << lignes[0];
}

// A file written and asked for, then given up by its writer: the object's own descriptor
// still reaches it, and its end does not wait for the delay.
TEST(SynchronisationDifferee, LaFinNAttendPasLeDelai)
{
  char modele[] = "/tmp/kvsynchroXXXXXX";
  const int fd = ::mkstemp(modele);
  ASSERT_GE(fd, 0);
  std::vector<std::string> lignes;
  DefinirEcrivainJournalSysteme([&](const std::string&, int, const std::string& AMessage) { lignes.push_back(AMessage); });
  const auto debut = std::chrono::steady_clock::now();
  {
    TSynchronisationDifferee s(std::chrono::seconds(30), "fichier d'essai");
    s.Suivre(fd);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    s.Demander();
    ::close(fd);
    s.Demander();
  }
  DefinirEcrivainJournalSysteme(nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
  EXPECT_TRUE(lignes.empty()) << lignes[0];
  ::unlink(modele);
}
