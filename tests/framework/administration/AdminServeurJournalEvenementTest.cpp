// The operations journal on real files: layout, rotation into numbered archives, the
// archive list's limit, extraction by categories, and another program's journal read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <pugixml.hpp>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "platform/core/JournalSysteme.h"
#include "tests/framework/application/EnvironnementIsole.h"

namespace
{
class JournalAdmin : public EnvironnementIsole
{
protected:
  std::string Dossier() const { return Chemin("Journaux/JournalOperations"); }
  std::string Fichier(const std::string& ANom) const { return Dossier() + "/" + ANom; }
  TRef<TAdminServeurJournalEvenement> Ouvrir(bool AEnLecture = false)
  {
    return NouveauRef<TAdminServeurJournalEvenement>(Chemin("Journaux"), TypeParametresJournal{}, AEnLecture);
  }
  // A current journal holding ANombre events "e0"…, the archive list AListe (newest first).
  void Preparer(std::size_t ANombre, const std::string& AListe, const std::string& ARembourrage = "")
  {
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT>" + AListe + "<EVENTS>";
    for (std::size_t i = 0; i < ANombre; ++i)
      t += "<EVENT><CATEGORIE>HIST</CATEGORIE><STATUT>0</STATUT><MESSAGE>e" + std::to_string(i) + (i == 0 ? ARembourrage : "") +
           "</MESSAGE><DATE>2026-12-14T08:00:00.000+01:00</DATE></EVENT>";
    std::filesystem::create_directories(Dossier());
    Ecrire(Fichier("JournalOperations.xml"), t + "</EVENTS></ROOT>");
  }
  static pugi::xml_document Charger(const std::string& AFichier)
  {
    pugi::xml_document d;
    EXPECT_TRUE(d.load_file(AFichier.c_str())) << AFichier;
    return d;
  }
  static std::vector<std::string> Messages(const pugi::xml_node& AEvents)
  {
    std::vector<std::string> m;
    for (pugi::xml_node e = AEvents.child("EVENT"); e; e = e.next_sibling("EVENT")) m.emplace_back(e.child_value("MESSAGE"));
    return m;
  }
  static std::vector<std::string> Liste(const pugi::xml_document& ADocument)
  {
    std::vector<std::string> l;
    for (pugi::xml_node j = ADocument.child("ROOT").child("JOURNAUXPRECEDENTS").child("JOURNAL"); j;
         j = j.next_sibling("JOURNAL"))
      l.emplace_back(j.child_value());
    return l;
  }
  // Every file of the folder is well-formed XML.
  void VerifierXmllint()
  {
    for (const auto& e : std::filesystem::directory_iterator(Dossier()))
    {
      const std::string commande = "xmllint --noout '" + e.path().string() + "' 2>/dev/null";
      EXPECT_EQ(std::system(commande.c_str()), 0) << e.path();
    }
  }
};
}  // namespace

TEST_F(JournalAdmin, UnNouveauJournalEtSesEvenements)
{
  // A journal a previous version left in "Journaux" stays where it is, untouched.
  std::filesystem::create_directories(Chemin("Journaux"));
  Ecrire(Chemin("Journaux/JournalOperations.xml"), "<ROOT><EVENTS/></ROOT>");
  auto journal = Ouvrir();
  EXPECT_EQ(journal->GetNomFichier(), Fichier("JournalOperations.xml"));
  journal->AjouterEvenement({"APPLICATION", "HIST"}, 1, "Adresse <refusée> & bloquée");
  EXPECT_EQ(Lire(Chemin("Journaux/JournalOperations.xml")), "<ROOT><EVENTS/></ROOT>");

  const pugi::xml_document d = Charger(Fichier("JournalOperations.xml"));
  const pugi::xml_node racine = d.document_element();
  EXPECT_STREQ(racine.name(), "ROOT");
  EXPECT_STREQ(racine.first_child().name(), "JOURNAUXPRECEDENTS");
  EXPECT_STREQ(racine.first_child().attribute("INDICEMAX").value(), "0");
  const pugi::xml_node e = racine.child("EVENTS").child("EVENT");
  std::vector<std::string> ordre;
  for (pugi::xml_node n = e.first_child(); n; n = n.next_sibling()) ordre.emplace_back(n.name());
  EXPECT_EQ(ordre, (std::vector<std::string>{"CATEGORIE", "CATEGORIE", "STATUT", "MESSAGE", "DATE"}));
  EXPECT_STREQ(e.child_value("MESSAGE"), "Adresse <refusée> & bloquée");
  EXPECT_STREQ(e.child_value("STATUT"), "1");
  // Local time, milliseconds, then the offset or "Z".
  const std::string date = e.child_value("DATE");
  ASSERT_GE(date.size(), 24u) << date;
  EXPECT_EQ(date[10], 'T');
  EXPECT_EQ(date[19], '.');
  EXPECT_TRUE(date.substr(23) == "Z" || ((date[23] == '+' || date[23] == '-') && date.size() == 29)) << date;
  VerifierXmllint();
}

TEST_F(JournalAdmin, LeMilliemeEvenementArchiveLesCinqCentsPlusAnciens)
{
  Preparer(999, "<JOURNAUXPRECEDENTS INDICEMAX=\"6\"><JOURNAL>JournalOperations_6.xml</JOURNAL></JOURNAUXPRECEDENTS>");
  Ecrire(Fichier("JournalOperations_6.xml"), "<?xml version=\"1.0\"?><ROOT><EVENTS/></ROOT>");
  auto journal = Ouvrir();
  journal->AjouterEvenement({"HIST"}, 0, "e999");

  const pugi::xml_document courant = Charger(Fichier("JournalOperations.xml"));
  const std::vector<std::string> restants = Messages(courant.child("ROOT").child("EVENTS"));
  ASSERT_EQ(restants.size(), 500u);
  EXPECT_EQ(restants.front(), "e500");
  EXPECT_EQ(restants.back(), "e999");
  EXPECT_STREQ(courant.child("ROOT").child("JOURNAUXPRECEDENTS").attribute("INDICEMAX").value(), "7");
  EXPECT_EQ(Liste(courant), (std::vector<std::string>{"JournalOperations_7.xml", "JournalOperations_6.xml"}));

  const pugi::xml_document archive = Charger(Fichier("JournalOperations_7.xml"));
  EXPECT_FALSE(archive.child("ROOT").child("JOURNAUXPRECEDENTS"));
  const std::vector<std::string> archives = Messages(archive.child("ROOT").child("EVENTS"));
  ASSERT_EQ(archives.size(), 500u);
  EXPECT_EQ(archives.front(), "e0");
  EXPECT_EQ(archives.back(), "e499");

  // Journal 1 is that archive: a newer one before it, an older one after.
  const std::string page = journal->GetJournalXML({}, 1);
  EXPECT_NE(page.find("<JOURNALPRECEDENT>true</JOURNALPRECEDENT><JOURNALSUIVANT>true</JOURNALSUIVANT>"), std::string::npos);
  EXPECT_NE(page.find("<MESSAGE>e499</MESSAGE>"), std::string::npos);
  EXPECT_EQ(journal->GetJournalXML({}, 3), "");
  VerifierXmllint();
}

TEST_F(JournalAdmin, UnFichierTropGrosArchiveLaMoitie)
{
  Preparer(7, "<JOURNAUXPRECEDENTS INDICEMAX=\"0\"/>", std::string(512000, 'x'));
  auto journal = Ouvrir();
  journal->AjouterEvenement({"HIST"}, 0, "e7");
  const pugi::xml_document courant = Charger(Fichier("JournalOperations.xml"));
  EXPECT_EQ(Messages(courant.child("ROOT").child("EVENTS")), (std::vector<std::string>{"e4", "e5", "e6", "e7"}));
  const pugi::xml_document archive = Charger(Fichier("JournalOperations_1.xml"));
  EXPECT_EQ(Messages(archive.child("ROOT").child("EVENTS")).size(), 4u);
  EXPECT_EQ(Liste(courant), (std::vector<std::string>{"JournalOperations_1.xml"}));
  VerifierXmllint();
}

TEST_F(JournalAdmin, SoixanteArchivesALOuvertureEnGardentQuaranteNeuf)
{
  std::string liste = "<JOURNAUXPRECEDENTS INDICEMAX=\"60\">";
  std::filesystem::create_directories(Dossier());
  for (int i = 60; i >= 1; --i)
  {
    const std::string nom = "JournalOperations_" + std::to_string(i) + ".xml";
    liste += "<JOURNAL>" + nom + "</JOURNAL>";
    Ecrire(Fichier(nom), "<?xml version=\"1.0\"?><ROOT><EVENTS/></ROOT>");
  }
  Preparer(1, liste + "</JOURNAUXPRECEDENTS>");

  // Only read: another program's journal keeps all its files.
  Ouvrir(true)->AjouterEvenement({"HIST"}, 0, "refusé");
  EXPECT_TRUE(std::filesystem::exists(Fichier("JournalOperations_1.xml")));
  EXPECT_EQ(Liste(Charger(Fichier("JournalOperations.xml"))).size(), 60u);

  auto journal = Ouvrir();
  const std::vector<std::string> l = Liste(Charger(Fichier("JournalOperations.xml")));
  ASSERT_EQ(l.size(), 49u);
  EXPECT_EQ(l.front(), "JournalOperations_60.xml");
  EXPECT_EQ(l.back(), "JournalOperations_12.xml");
  for (int i = 1; i <= 60; ++i)
    EXPECT_EQ(std::filesystem::exists(Fichier("JournalOperations_" + std::to_string(i) + ".xml")), i >= 12) << i;
  VerifierXmllint();
}

TEST_F(JournalAdmin, UneEntreeDeListeHorsDuDossierNeSupprimeRien)
{
  // The list is read from the file: an entry naming a path elsewhere is dropped, its file kept.
  Ecrire(Chemin("ailleurs.xml"), "<garde/>");
  std::string liste = "<JOURNAUXPRECEDENTS INDICEMAX=\"49\">";
  for (int i = 49; i >= 1; --i) liste += "<JOURNAL>JournalOperations_" + std::to_string(i) + ".xml</JOURNAL>";
  Preparer(1, liste + "<JOURNAL>../../ailleurs.xml</JOURNAL></JOURNAUXPRECEDENTS>");
  Ouvrir();
  EXPECT_EQ(Lire(Chemin("ailleurs.xml")), "<garde/>");
  EXPECT_EQ(Liste(Charger(Fichier("JournalOperations.xml"))).size(), 49u);
}

TEST_F(JournalAdmin, LesCategoriesChoisissentChaqueEvenementUneFois)
{
  auto journal = Ouvrir();
  journal->AjouterEvenement({"APPLICATION"}, 0, "a");
  journal->AjouterEvenement({"SECURITE"}, 1, "b");
  journal->AjouterEvenement({"HIST", "SECURITE"}, 0, "c");
  journal->AjouterEvenement({"TRACE"}, 0, "d");
  journal->AjouterEvenement({"HIST"}, 2, "e");
  const std::string quote = "SECU\"RITE\" or \"1\"=\"1";
  const std::pair<std::vector<std::string>, std::vector<std::string>> cas[] = {
      {{"SECURITE", "HIST"}, {"b", "c", "e"}},
      {{"SECU/RITE", "HIST"}, {"b", "c", "e"}},
      {{"S.ECURITE"}, {"b", "c"}},
      {{quote}, {}},
      {{}, {"a", "b", "c", "d", "e"}},
  };
  for (const auto& [categories, attendus] : cas)
  {
    const TRef<IDOMDocument> d = journal->GetDocumentJournal(categories, 0);
    const pugi::xml_node racine = d->Document().document_element();
    EXPECT_EQ(Messages(racine.child("EVENTS")), attendus);
    EXPECT_STREQ(racine.child_value("JOURNALPRECEDENT"), "false");
    EXPECT_STREQ(racine.child_value("JOURNALSUIVANT"), "false");
  }
  // The extraction never lands in the journal's own file.
  journal->AjouterEvenement({"HIST"}, 0, "f");
  EXPECT_EQ(Lire(Fichier("JournalOperations.xml")).find("JOURNALSUIVANT"), std::string::npos);
}

TEST_F(JournalAdmin, UnFichierDAutreRacineEstRemplace)
{
  std::filesystem::create_directories(Dossier());
  for (const std::string contenu : {"<AUTRE><EVENTS/></AUTRE>", "<ROOT/>", "<ROOT><EVENTS>"})
  {
    SCOPED_TRACE(contenu);
    Ecrire(Fichier("JournalOperations.xml"), contenu);
    // Read only, it is left as it is and gives nothing.
    EXPECT_EQ(Ouvrir(true)->GetJournalXML({}, 0), "");
    EXPECT_EQ(Lire(Fichier("JournalOperations.xml")), contenu);
    Ouvrir();
    const pugi::xml_document d = Charger(Fichier("JournalOperations.xml"));
    EXPECT_TRUE(d.child("ROOT").child("JOURNAUXPRECEDENTS"));
    EXPECT_TRUE(d.child("ROOT").child("EVENTS"));
    VerifierXmllint();
  }
  // Read only, a missing journal is not created.
  std::filesystem::remove_all(Chemin("Journaux"));
  EXPECT_EQ(Ouvrir(true)->GetJournalXML({}, 0), "");
  EXPECT_FALSE(std::filesystem::exists(Chemin("Journaux")));
}

TEST_F(JournalAdmin, UnMessageSimpleDevientUnEvenementTrace)
{
  auto journal = Ouvrir();
  auto messages = NouveauRef<TGestionMessageJournalAdmin>(1, journal.get());
  EXPECT_EQ(messages->AfficherMessage(true, "texte", "Titre", 3, 8, nullptr, false, true, 0, 0), 1);
  EXPECT_EQ(messages->AfficherMessageTemporise("seul", "", 1000, 0, 0, false, false, 0), 1);
  EXPECT_EQ(messages->GenreGestionnaire(), 1);
  const TRef<IDOMDocument> d = journal->GetDocumentJournal({"TRACE"}, 0);
  EXPECT_EQ(Messages(d->Document().document_element().child("EVENTS")), (std::vector<std::string>{"Titre-texte", "-seul"}));
  EXPECT_EQ(journal->MarquerDonneeSensible("secret"), "<*secret*>");
}

TEST_F(JournalAdmin, UneEcritureImpossibleNeLevePasEtLeDitAuJournalSysteme)
{
  auto journal = Ouvrir();
  std::vector<std::string> lignes;
  DefinirEcrivainJournalSysteme([&](const std::string&, int, const std::string& AMessage) { lignes.push_back(AMessage); });
  // A file where the journal's folder was: nothing can be written there, even by root.
  std::filesystem::remove_all(Dossier());
  Ecrire(Dossier(), "");
  EXPECT_NO_THROW(journal->AjouterEvenement({"HIST"}, 0, "perdu"));
  DefinirEcrivainJournalSysteme(nullptr);
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_NE(lignes[0].find("JournalOperations.xml"), std::string::npos) << lignes[0];
}
