// Failed console logins per account on a test clock: the wait past the threshold doubles
// up to half an hour, each side of the channel counts apart, a success or a quiet day
// clears the count, and each suspension is journalled once.
#include <gtest/gtest.h>

#include "relay/security/EchecsComptesAdmin.h"
#include "tests/relay/security/JournalEvenementsEssai.h"

namespace
{
constexpr std::int64_t MINUTE_COMPTE = 60000;
constexpr std::uint32_t COMPTE = 7;
}  // namespace

TEST(EchecsComptesAdmin, AttenteDoubleeParCote)
{
  std::int64_t maintenant = 1000;
  auto journal = NouveauRef<TJournalEvenementsEssai>();
  TEchecsComptesAdmin echecs(journal.get(), [&] { return maintenant; });
  for (int i = 0; i < TEchecsComptesAdmin::SEUIL; ++i)
  {
    EXPECT_TRUE(echecs.Autoriser(COMPTE, false)) << i;
    echecs.Signaler(COMPTE, "admin", false, false);
  }
  // Past the threshold the waits are 1, 2, 4 … minutes, never beyond 30; the other side
  // and the other accounts never wait.
  for (const std::int64_t attente : {1, 2, 4, 8, 16, 30, 30})
  {
    EXPECT_FALSE(echecs.Autoriser(COMPTE, false)) << attente;
    EXPECT_TRUE(echecs.Autoriser(COMPTE, true)) << attente;
    EXPECT_TRUE(echecs.Autoriser(COMPTE + 1, false)) << attente;
    maintenant += attente * MINUTE_COMPTE - 1;
    EXPECT_FALSE(echecs.Autoriser(COMPTE, false)) << attente;
    maintenant += 1;
    EXPECT_TRUE(echecs.Autoriser(COMPTE, false)) << attente;
    echecs.Signaler(COMPTE, "admin", false, false);
  }
  ASSERT_EQ(journal->Entrees.size(), 8u);
  EXPECT_EQ(journal->Entrees[0].Categories, std::vector<std::string>{"SECURITE"});
  EXPECT_EQ(journal->Entrees[0].Message, "Compte admin : 5 échecs de mot de passe depuis le réseau, vérification suspendue 1 minute(s).");
  // A success clears the count: five more failures before the next wait.
  maintenant += 30 * MINUTE_COMPTE;
  echecs.Signaler(COMPTE, "admin", false, true);
  for (int i = 0; i < TEchecsComptesAdmin::SEUIL - 1; ++i) echecs.Signaler(COMPTE, "admin", false, false);
  EXPECT_TRUE(echecs.Autoriser(COMPTE, false));
  // So does a day without failure.
  maintenant += TEchecsComptesAdmin::DELAI_OUBLI + 1;
  for (int i = 0; i < TEchecsComptesAdmin::SEUIL - 1; ++i) echecs.Signaler(COMPTE, "admin", false, false);
  EXPECT_TRUE(echecs.Autoriser(COMPTE, false));
  echecs.Signaler(COMPTE, "admin", false, false);
  EXPECT_FALSE(echecs.Autoriser(COMPTE, false));
}
