// Failed console logins per account and source on a test clock: a source's wait past its
// threshold doubles up to half an hour, the account's count makes a source that insists
// wait without keeping out one that mistyped, a fresh one or the local socket, a success
// clears its source, a quiet day forgets, sources past those kept are folded with their
// counts, and the waits are journalled once each.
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

// Guesses spread over addresses: once the account has failed five times, each address that
// has failed on it three times or more waits, from its last failure, what the account's
// count says, doubling with it; an owner who mistyped once, a fresh address and the local
// socket are checked at once, however many strangers failed.
TEST(EchecsComptesAdmin, LeCompteRalentitLesSourcesQuiInsistent)
{
  std::int64_t maintenant = 1000;
  auto journal = NouveauRef<TJournalEvenementsEssai>();
  TEchecsComptesAdmin echecs(journal.get(), [&] { return maintenant; });
  const std::string titulaire = "10.1.0.100";
  ASSERT_TRUE(echecs.Autoriser(COMPTE, titulaire));
  echecs.Signaler(COMPTE, "admin", titulaire, false);
  const auto adresse = [](int AI) { return "10.1.0." + std::to_string(AI); };
  // Eight strangers, one guess each: nobody is held, the owner first of all.
  for (int i = 1; i <= 8; ++i)
  {
    ASSERT_TRUE(echecs.Autoriser(COMPTE, adresse(i))) << i;
    echecs.Signaler(COMPTE, "admin", adresse(i), false);
  }
  EXPECT_TRUE(echecs.Autoriser(COMPTE, titulaire));
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(echecs.Autoriser(COMPTE, adresse(i))) << i;
  // Two of them insist: their third failures make the account's eleventh and twelfth
  // (30 minutes); those two wait, the others and the owner do not.
  for (int i = 1; i <= 2; ++i)
    for (int k = 0; k < TEchecsComptesAdmin::ECHECS_LIBRES - 1; ++k)
    {
      ASSERT_TRUE(echecs.Autoriser(COMPTE, adresse(i))) << i << " " << k;
      echecs.Signaler(COMPTE, "admin", adresse(i), false);
    }
  maintenant += 30 * MINUTE_COMPTE - 1;
  for (int i = 1; i <= 2; ++i) EXPECT_FALSE(echecs.Autoriser(COMPTE, adresse(i))) << i;
  for (int i = 3; i <= 8; ++i) EXPECT_TRUE(echecs.Autoriser(COMPTE, adresse(i))) << i;
  EXPECT_TRUE(echecs.Autoriser(COMPTE, titulaire));
  EXPECT_TRUE(echecs.Autoriser(COMPTE, adresse(9)));
  EXPECT_TRUE(echecs.Autoriser(COMPTE, ""));
  maintenant += 1;
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(echecs.Autoriser(COMPTE, adresse(i))) << i;
  // One event per step of the account: 1, 2, 4, 8, 16 and 30 minutes.
  EXPECT_EQ(journal->Entrees.size(), 6u);
  // An IPv6 host counts as its /64.
  EXPECT_EQ(TEchecsComptesAdmin::SourceDAdresse("2001:db8:1:2:3:4:5:6"), "2001:db8:1:2::/64");
  EXPECT_EQ(TEchecsComptesAdmin::SourceDAdresse("::ffff:10.1.0.1"), "10.1.0.1");
  EXPECT_EQ(TEchecsComptesAdmin::SourceDAdresse("10.1.0.1"), "10.1.0.1");
}

// Failures from more sources than are kept one by one: the oldest are folded with their
// counts, so a source that comes back after its fold is held as before it, a source never
// seen is not, and memory stays bounded.
TEST(EchecsComptesAdmin, SourcesRepliesGardentLeurCompte)
{
  std::int64_t maintenant = 1000;
  TEchecsComptesAdmin echecs(nullptr, [&] { return maintenant; });
  const std::size_t sources = TEchecsComptesAdmin::SOURCES_MAX + 1000;
  for (int tour = 0; tour < TEchecsComptesAdmin::ECHECS_LIBRES; ++tour)
    for (std::size_t i = 0; i < sources; ++i)
    {
      ++maintenant;
      echecs.Signaler(COMPTE, "admin", "source " + std::to_string(i), false);
    }
  EXPECT_EQ(echecs.NombreSources(), TEchecsComptesAdmin::SOURCES_MAX);
  EXPECT_GE(echecs.NombreSourcesRepliees(), sources - TEchecsComptesAdmin::SOURCES_MAX);
  // "source 0" was folded at each round and came back with its count.
  EXPECT_FALSE(echecs.Autoriser(COMPTE, "source 0"));
  EXPECT_FALSE(echecs.Autoriser(COMPTE, "source " + std::to_string(sources - 1)));
  EXPECT_TRUE(echecs.Autoriser(COMPTE, "jamais vue"));
  EXPECT_TRUE(echecs.Autoriser(COMPTE + 1, "source 0"));
  // An owner who mistyped once, folded since: his right password clears his count, folded
  // or not, and two more mistypings leave him checked.
  const std::string titulaire = "titulaire";
  echecs.Signaler(COMPTE, "admin", titulaire, false);
  for (std::size_t i = 0; i < TEchecsComptesAdmin::SOURCES_MAX; ++i) echecs.Signaler(COMPTE, "admin", "autre " + std::to_string(i), false);
  ASSERT_TRUE(echecs.Autoriser(COMPTE, titulaire));
  echecs.Signaler(COMPTE, "admin", titulaire, true);
  for (int i = 0; i < TEchecsComptesAdmin::ECHECS_LIBRES - 1; ++i) echecs.Signaler(COMPTE, "admin", titulaire, false);
  EXPECT_TRUE(echecs.Autoriser(COMPTE, titulaire));
  // A day later the folded counts are gone with the sources they stand for.
  maintenant += TEchecsComptesAdmin::DELAI_OUBLI + 1;
  echecs.Signaler(COMPTE + 1, "autre", "ailleurs", false);
  EXPECT_TRUE(echecs.Autoriser(COMPTE, "source 0"));
  EXPECT_EQ(echecs.NombreSourcesRepliees(), 0u);
}

// Two hundred thousand strangers' addresses fail three times each and are folded: an
// address never seen is checked at once whatever they made the account's count, and one
// folded among the latest is still held.
TEST(EchecsComptesAdmin, SourcesNeuvesVerifieesApresDesCentainesDeMilliersDeReplis)
{
  std::int64_t maintenant = 1000;
  TEchecsComptesAdmin echecs(nullptr, [&] { return maintenant; });
  constexpr std::size_t etrangers = 200000;
  for (std::size_t i = 0; i < etrangers; ++i)
    for (int k = 0; k < TEchecsComptesAdmin::ECHECS_LIBRES; ++k)
    {
      ++maintenant;
      echecs.Signaler(COMPTE, "admin", "etranger " + std::to_string(i), false);
    }
  ASSERT_GE(echecs.NombreSourcesRepliees(), etrangers - TEchecsComptesAdmin::SOURCES_MAX);
  std::size_t retenues = 0;
  for (int i = 0; i < 2000; ++i) retenues += echecs.Autoriser(COMPTE, "neuve " + std::to_string(i)) ? 0 : 1;
  EXPECT_EQ(retenues, 0u) << "fresh addresses taken for folded ones";
  EXPECT_FALSE(echecs.Autoriser(COMPTE, "etranger " + std::to_string(etrangers - TEchecsComptesAdmin::SOURCES_MAX - 1000)));
  EXPECT_EQ(echecs.NombreSources(), TEchecsComptesAdmin::SOURCES_MAX);
}

// An owner who mistyped three times, folded, waits the account's count; once his right
// password is checked he is checked at once again, folded anew by strangers' failures or not.
TEST(EchecsComptesAdmin, TitulaireRepliApresSonMotDePasseJusteVerifieAussitot)
{
  std::int64_t maintenant = 1000;
  TEchecsComptesAdmin echecs(nullptr, [&] { return maintenant; });
  const std::string titulaire = "titulaire";
  const auto etrangers = [&](const std::string& APrefixe) {
    for (std::size_t i = 0; i < TEchecsComptesAdmin::SOURCES_MAX; ++i)
    {
      ++maintenant;
      echecs.Signaler(COMPTE, "admin", APrefixe + std::to_string(i), false);
    }
  };
  for (int i = 0; i < TEchecsComptesAdmin::ECHECS_LIBRES; ++i) echecs.Signaler(COMPTE, "admin", titulaire, false);
  etrangers("avant ");
  EXPECT_FALSE(echecs.Autoriser(COMPTE, titulaire)) << "folded, his three failures went with him";
  maintenant += TEchecsComptesAdmin::DELAI_MAX + 1;
  ASSERT_TRUE(echecs.Autoriser(COMPTE, titulaire));
  echecs.Signaler(COMPTE, "admin", titulaire, true);
  EXPECT_TRUE(echecs.Autoriser(COMPTE, titulaire));
  etrangers("apres ");
  EXPECT_TRUE(echecs.Autoriser(COMPTE, titulaire)) << "held by the count he had before his right password";
  etrangers("encore ");
  EXPECT_TRUE(echecs.Autoriser(COMPTE, titulaire));
}

// Guesses at a caller's rate (100 a second, round robin over the sources) for ten simulated
// minutes: each source gets the failures it may make before the account holds it, whatever
// the number of sources; past the sources kept one by one, churning them starts none afresh
// (forgotten, they would run at the caller's rate: 60,000).
TEST(EchecsComptesAdmin, DevinettesDeMilliersDeSourcesRalenties)
{
  for (const std::size_t sources : {std::size_t{4096}, std::size_t{5000}, std::size_t{12000}})
  {
    std::int64_t maintenant = 1000;
    TEchecsComptesAdmin echecs(nullptr, [&] { return maintenant; });
    std::size_t verifiees = 0;
    for (std::size_t essai = 0; essai < 60000; ++essai)
    {
      maintenant += 10;
      const std::string source = "10." + std::to_string(essai % sources / 250) + ".0." + std::to_string(essai % sources % 250);
      if (!echecs.Autoriser(COMPTE, source)) continue;
      ++verifiees;
      echecs.Signaler(COMPTE, "admin", source, false);
    }
    EXPECT_LE(verifiees, sources * TEchecsComptesAdmin::ECHECS_LIBRES) << sources << " sources";
    EXPECT_TRUE(echecs.Autoriser(COMPTE, "192.168.1.1")) << sources << " sources: a fresh address was held";
  }
}
