/*
 * Checks that an event journal can be attached to an assistance mail as an XML file. A real
 * journal, written under the fixture's folder, receives one event and is wrapped in an attachment,
 * whose default state, name and bytes are then compared. A second journal, whose XML call throws,
 * shows how the attachment reports a failure.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "console/administration/PieceJointeJournalEvenement.h"
#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/core/Flux.h"
#include "tests/console/framework/DossierPersonnelEssai.h"

namespace
{
// A journal that cannot produce its document.
class TJournalIllisible : public TObjetInterfacable, public virtual IAdminJournalEvenement
{
  KV_INTERFACES(IAdminJournalEvenement)
public:
  using Heritee = TObjetInterfacable;
  TJournalIllisible() : TObjetInterfacable(true) {}
  void AjouterEvenement(const std::vector<std::string>&, std::int32_t, const std::string&) override {}
  void AjouterEvenementJournal(const std::vector<std::string>&, std::int32_t, IEvenementJournal*) override {}
  void SetOffuscateur(IOffuscateur*) override {}
  void SetExtracteur(IExtracteurJournalEvenement*) override {}
  std::string GetNomFichier() override { return {}; }
  // The one method that fails; the others do nothing or return neutral values, so the failure can
  // be traced to the document itself.
  std::string GetJournalXML(const std::vector<std::string>&, std::int32_t) override { throw Exception("illisible"); }
  std::string GetExtraction(const std::vector<TypeChampDescripteur>&) override { return {}; }
  IDOMNode GetNoeudJournal(const std::vector<std::string>&, std::int32_t) override { return {}; }
  std::string MarquerDonneeSensible(const std::string& ATexte) override { return ATexte; }
};
}  // namespace

TEST_F(DossierPersonnelIsole, JournalJointAuCourrierDAssistance)
{
  auto journal = NouveauRef<TAdminServeurJournalEvenement>(Racine + "/Journaux", TypeParametresJournal{});
  journal->AjouterEvenement({"HIST"}, 1, "Adresse refusée");
  auto piece = NouveauRef<TPieceJointeJournalEvenement>(static_cast<IAdminJournalEvenement*>(journal.get()));
  EXPECT_TRUE(piece->GetSelectionnee());
  EXPECT_TRUE(piece->EstDisponible());
  EXPECT_TRUE(piece->EstProposee());
  EXPECT_EQ(piece->GetDescription(), "le journal d'évènements");
  EXPECT_EQ(piece->GetNomFichier(), "JournalEvenements.xml");
  TMemoryStream flux;
  ASSERT_TRUE(piece->Ecrire(flux));
  const std::string texte(reinterpret_cast<const char*>(flux.Memory()), static_cast<std::size_t>(flux.GetSize()));
  // The bytes must equal the journal's own document for an empty list and 0, a request under which
  // the "HIST" event still appears.
  EXPECT_EQ(texte, journal->GetJournalXML({}, 0));
  EXPECT_NE(texte.find("Adresse refusée"), std::string::npos);

  // The temporary reference ends with this statement, so the later write relies on the one held by
  // the attachment.
  auto illisible = NouveauRef<TPieceJointeJournalEvenement>(NouveauRef<TJournalIllisible>().get());
  TMemoryStream vide;
  // The exception must stay inside Ecrire, which returns false and leaves the stream empty.
  EXPECT_FALSE(illisible->Ecrire(vide));
  EXPECT_EQ(vide.GetSize(), 0);
}
