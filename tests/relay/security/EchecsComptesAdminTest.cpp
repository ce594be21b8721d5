// Failed console logins per account and source on a test clock: a source's wait past its
// threshold doubles up to half an hour, the account's count makes every failing source wait
// without keeping out a source that has not failed or the local socket, a success clears
// its source, a quiet day forgets, the sources kept are bounded, and the waits are
// journalled once each.
#include <gtest/gtest.h>

#include "relay/security/EchecsComptesAdmin.h"
#include "tests/relay/security/JournalEvenementsEssai.h"

namespace
{
constexpr std::int64_t MINUTE_COMPTE = 60000;
constexpr std::uint32_t COMPTE = 7;
}  // namespace

// One address fails again and again: past the threshold its waits are 1, 2, 4 … minutes,
// never beyond 30; another address, the local socket and another account are checked.
TEST(EchecsComptesAdmin, AttenteDUneSourceDoublee)
{
  std::int64_t maintenant = 1000;
  auto journal = NouveauRef<TJournalEvenementsEssai>();
  TEchecsComptesAdmin echecs(journal.get(), [&] { return maintenant; });
  for (int i = 0; i < TEchecsComptesAdmin::SEUIL; ++i)
  {
    EXPECT_TRUE(echecs.Autoriser(COMPTE, "10.0.0.1")) << i;
    echecs.Signaler(COMPTE, "admin", "10.0.0.1", false);
  }
  for (const std::int64_t attente : {1, 2, 4, 8, 16, 30, 30})
  {
    EXPECT_FALSE(echecs.Autoriser(COMPTE, "10.0.0.1")) << attente;
    EXPECT_TRUE(echecs.Autoriser(COMPTE, "10.0.0.2")) << attente;
    EXPECT_TRUE(echecs.Autoriser(COMPTE, "")) << attente;
    EXPECT_TRUE(echecs.Autoriser(COMPTE + 1, "10.0.0.1")) << attente;
    maintenant += attente * MINUTE_COMPTE - 1;
    EXPECT_FALSE(echecs.Autoriser(COMPTE, "10.0.0.1")) << attente;
    maintenant += 1;
    EXPECT_TRUE(echecs.Autoriser(COMPTE, "10.0.0.1")) << attente;
    echecs.Signaler(COMPTE, "admin", "10.0.0.1", false);
  }
  ASSERT_FALSE(journal->Entrees.empty());
  EXPECT_EQ(journal->Entrees[0].Categories, std::vector<std::string>{"SECURITE"});
  EXPECT_EQ(journal->Entrees[0].Message,
            "Compte admin : 5 échecs de mot de passe depuis le réseau, chaque source en échec attend 1 minute(s) avant sa "
            "vérification suivante.");
  // A success clears its source: five more failures there before its next wait of its own
  // (the account's count still makes it wait after each).
  maintenant += 30 * MINUTE_COMPTE;
  echecs.Signaler(COMPTE, "admin", "10.0.0.1", true);
  EXPECT_TRUE(echecs.Autoriser(COMPTE, "10.0.0.1"));
  // A day without failure forgets the account and its sources.
  maintenant += TEchecsComptesAdmin::DELAI_OUBLI + 1;
  for (int i = 0; i < TEchecsComptesAdmin::SEUIL - 1; ++i)
  {
    EXPECT_TRUE(echecs.Autoriser(COMPTE, "10.0.0.1")) << i;
    echecs.Signaler(COMPTE, "admin", "10.0.0.1", false);
  }
  EXPECT_TRUE(echecs.Autoriser(COMPTE, "10.0.0.1"));
  echecs.Signaler(COMPTE, "admin", "10.0.0.1", false);
  EXPECT_FALSE(echecs.Autoriser(COMPTE, "10.0.0.1"));
}

// Guesses spread over many addresses, one each: once the account has failed five times,
// each address that failed on it waits, from its failure, what the account's count says,
// doubling with it; an address that has not failed, and the local socket, are checked at once.
TEST(EchecsComptesAdmin, LeCompteRalentitChaqueSourceEnEchec)
{
  std::int64_t maintenant = 1000;
  auto journal = NouveauRef<TJournalEvenementsEssai>();
  TEchecsComptesAdmin echecs(journal.get(), [&] { return maintenant; });
  const auto adresse = [](int AI) { return "10.1.0." + std::to_string(AI); };
  for (int i = 1; i <= 8; ++i)
  {
    ASSERT_TRUE(echecs.Autoriser(COMPTE, adresse(i))) << i;
    echecs.Signaler(COMPTE, "admin", adresse(i), false);
  }
  // Eight failures: each of the eight, the first ones included, waits 8 minutes.
  EXPECT_TRUE(echecs.Autoriser(COMPTE, adresse(9)));
  EXPECT_TRUE(echecs.Autoriser(COMPTE, ""));
  maintenant += 8 * MINUTE_COMPTE - 1;
  for (int i = 1; i <= 8; ++i) EXPECT_FALSE(echecs.Autoriser(COMPTE, adresse(i))) << i;
  maintenant += 1;
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(echecs.Autoriser(COMPTE, adresse(i))) << i;
  // The first address fails again: it now waits as the account's ninth failure says.
  echecs.Signaler(COMPTE, "admin", adresse(1), false);
  maintenant += 16 * MINUTE_COMPTE - 1;
  EXPECT_FALSE(echecs.Autoriser(COMPTE, adresse(1)));
  maintenant += 1;
  EXPECT_TRUE(echecs.Autoriser(COMPTE, adresse(1)));
  // One event per step of the account: 1, 2, 4, 8 and 16 minutes.
  EXPECT_EQ(journal->Entrees.size(), 5u);
  // An IPv6 host counts as its /64.
  EXPECT_EQ(TEchecsComptesAdmin::SourceDAdresse("2001:db8:1:2:3:4:5:6"), "2001:db8:1:2::/64");
  EXPECT_EQ(TEchecsComptesAdmin::SourceDAdresse("::ffff:10.1.0.1"), "10.1.0.1");
  EXPECT_EQ(TEchecsComptesAdmin::SourceDAdresse("10.1.0.1"), "10.1.0.1");
}

// Failures from more sources than are kept: the oldest is forgotten, the count stays bounded.
TEST(EchecsComptesAdmin, SourcesGardeesBornees)
{
  std::int64_t maintenant = 1000;
  TEchecsComptesAdmin echecs(nullptr, [&] { return maintenant; });
  for (std::size_t i = 0; i <= TEchecsComptesAdmin::SOURCES_MAX; ++i)
  {
    ++maintenant;
    echecs.Signaler(COMPTE, "admin", "source " + std::to_string(i), false);
  }
  EXPECT_EQ(echecs.NombreSources(), TEchecsComptesAdmin::SOURCES_MAX);
  EXPECT_TRUE(echecs.Autoriser(COMPTE, "source 0"));
  EXPECT_FALSE(echecs.Autoriser(COMPTE, "source " + std::to_string(TEchecsComptesAdmin::SOURCES_MAX)));
}
