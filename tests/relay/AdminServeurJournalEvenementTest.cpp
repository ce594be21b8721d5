/*
 * Writes events and one simple message into an operations journal, then reads them back as XML and
 * looks for their text and order. The message handler is built on the same journal, so both paths
 * end in one document.
 */
#include <gtest/gtest.h>

#include "relay/administration/AdminServeurJournalEvenement.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
class JournalAdmin : public EnvironnementIsole
{
};
}  // namespace

// Events go to the operations journal in order; a reader may keep some categories;
// simple messages land there under "TRACE".
TEST_F(JournalAdmin, EvenementsEtFiltreParCategorie)
{
  auto journal = NouveauRef<TAdminServeurJournalEvenement>(Chemin("Journaux"));
  EXPECT_EQ(journal->GetJournalXML({}, 0), "");
  journal->AjouterEvenement({"APPLICATION"}, 0, "Lancement du relais");
  journal->AjouterEvenement({"SECURITE"}, 2, "Adresse <refusée> & bloquée");
  auto messages = NouveauRef<TGestionMessageJournalAdmin>(1, journal.get());
  EXPECT_EQ(messages->AfficherMessage(true, "texte", "Titre", 3, 8, nullptr, false, true, 0, 0), 1);
  EXPECT_EQ(messages->GenreGestionnaire(), 1);

  // An empty category list keeps every event written above; the second argument picks the journal,
  // and 0 is the sole one with content here.
  const std::string tout = journal->GetJournalXML({}, 0);
  // rfind with position 0 matches at the very start, so the byte order mark must come before the
  // XML declaration.
  EXPECT_EQ(tout.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << tout;
  const auto a = tout.find("Lancement du relais"), b = tout.find("Adresse &lt;refusée&gt; &amp; bloquée"),
             c = tout.find("<MESSAGE>Titre-texte</MESSAGE>");
  ASSERT_NE(a, std::string::npos) << tout;
  ASSERT_NE(b, std::string::npos) << tout;
  ASSERT_NE(c, std::string::npos) << tout;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(tout.find("<JOURNALSUIVANT>false</JOURNALSUIVANT>"), std::string::npos);

  const std::string securite = journal->GetJournalXML({"SECURITE"}, 0);
  EXPECT_EQ(securite.find("Lancement du relais"), std::string::npos);
  EXPECT_NE(securite.find("bloquée"), std::string::npos);
  EXPECT_EQ(journal->GetJournalXML({}, 1), "");
}
