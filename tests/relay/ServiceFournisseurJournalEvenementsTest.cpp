// The console's reading of the journals: the relay's own, and another server program's,
// which is only read.
#include <gtest/gtest.h>

#include "framework/core/InfoServiceInvocable.h"
#include "framework/peers/ServiceInvocable.h"
#include "relay/ServiceFournisseurJournalEvenements.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
class FournisseurJournal : public EnvironnementIsole
{
protected:
  // AJournal may be null when a test reads only another server's journal. AAnnexe is the folder
  // answered for whatever kind of server is asked; it is captured by copy because the lambda
  // outlives this call, while the captured fixture must outlive the service.
  TRef<TServiceFournisseurJournalEvenements> Service(IAdminJournalEvenement* AJournal, const std::string& AAnnexe)
  {
    return NouveauRef<TServiceFournisseurJournalEvenements>(
        nullptr, nullptr, AJournal, [this, AAnnexe](TypeGenreApplicationKovalin AGenre) {
          Genres.push_back(AGenre);
          return AAnnexe;
        });
  }
  std::vector<TypeGenreApplicationKovalin> Genres;
};
}  // namespace

TEST_F(FournisseurJournal, LeServiceSeDecritEtLitLeJournalDuRelais)
{
  const TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceFournisseurJournalEvenements>());
  for (const char* methode : {"GetJournal", "GetExtractionJournal", "GetJournalServeurAnnexe"})
    EXPECT_TRUE(d->TrouverMethode(methode)) << methode;

  auto journal = NouveauRef<TAdminServeurJournalEvenement>(Chemin("relais/Journaux"), TypeParametresJournal{});
  journal->AjouterEvenement({"HIST"}, 0, "Mise en service du Zororo");
  auto service = Service(journal.get(), "");
  EXPECT_EQ(service->GetJournal({"HIST"}, 0), journal->GetJournalXML({"HIST"}, 0));
  // An empty list does not filter everything out: the event filed under HIST is still returned.
  EXPECT_NE(service->GetJournal({}, 0).find("Mise en service du Zororo"), std::string::npos);
  EXPECT_EQ(service->GetExtractionJournal({TypeChampDescripteur{}}), "");
  // No folder recorded for that kind of server: nothing.
  EXPECT_EQ(service->GetJournalServeurAnnexe(GAI_ServeurDonnees, {}, 0), "");
  // Exactly one entry: the two calls on the relay's own journal asked for no folder, and the last
  // one asked once, with the kind it was given.
  EXPECT_EQ(Genres, std::vector<TypeGenreApplicationKovalin>{GAI_ServeurDonnees});
}

TEST_F(FournisseurJournal, LeJournalDUnAutreServeurEstSeulementLu)
{
  {
    // The inner block drops the test's reference to the writer before the service reads the same
    // folder.
    auto autre = NouveauRef<TAdminServeurJournalEvenement>(Chemin("donnees"), TypeParametresJournal{});
    autre->AjouterEvenement({"SECURITE"}, 1, "ailleurs");
  }
  auto service = Service(nullptr, Chemin("donnees"));
  EXPECT_NE(service->GetJournalServeurAnnexe(GAI_ServeurDonnees, {"SECURITE"}, 0).find("ailleurs"), std::string::npos);

  // A damaged journal stays as it is; a missing one is not created.
  const std::string fichier = Chemin("donnees/JournalOperations/JournalOperations.xml");
  // An unclosed root is not well-formed XML, so the read gives empty text; comparing the content
  // afterwards shows that nothing rewrote it.
  Ecrire(fichier, "<ROOT>");
  EXPECT_EQ(service->GetJournalServeurAnnexe(GAI_ServeurDonnees, {}, 0), "");
  EXPECT_EQ(Lire(fichier), "<ROOT>");
  auto absent = Service(nullptr, Chemin("absent"));
  EXPECT_EQ(absent->GetJournalServeurAnnexe(GAI_ServeurDonnees, {}, 0), "");
  // Checking the top folder also catches a read that would create only empty directories.
  EXPECT_FALSE(std::filesystem::exists(Chemin("absent")));
}
