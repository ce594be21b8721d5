// The operations journal on real files: layout, rotation into numbered archives, the
// archive list's limit, extraction by categories, and another program's journal read.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <pugixml.hpp>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/DomXml.h"
#include "framework/application/XMLUtils.h"
#include "platform/core/Fichiers.h"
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
  // What this process wrote so far, to files and sockets alike (/proc's wchar).
  static long long OctetsEcritsParCeProcessus()
  {
    std::ifstream f("/proc/self/io");
    std::string ligne;
    while (std::getline(f, ligne))
      if (ligne.rfind("wchar:", 0) == 0) return std::stoll(ligne.substr(6));
    return -1;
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

// A thousand events into a journal of 500: each adds its line to the file rather than
// writing the whole file again (which wrote over 100 MB here), and the file holds what a
// whole save of the same events gives.
TEST_F(JournalAdmin, UnEvenementSAjouteSansRecrireLeFichier)
{
  Preparer(400, "<JOURNAUXPRECEDENTS INDICEMAX=\"0\"/>", std::string(200, 'x'));
  auto journal = Ouvrir();
  const long long avant = OctetsEcritsParCeProcessus();
  for (int i = 0; i < 1000; ++i)
    journal->AjouterEvenement({"SECURITE"}, 1, "Connexions de 127.1.0." + std::to_string(i) + " refusées : trame mal formée");
  const long long ecrits = OctetsEcritsParCeProcessus() - avant;
  const std::string fichier = Lire(Fichier("JournalOperations.xml"));
  // Two rotations rewrite the file and write an archive; the events add about 200 bytes each.
  EXPECT_LT(ecrits, 4 * static_cast<long long>(fichier.size()) + 1000 * 400) << "bytes written for 1,000 events";
  const pugi::xml_document courant = Charger(Fichier("JournalOperations.xml"));
  const std::vector<std::string> messages = Messages(courant.child("ROOT").child("EVENTS"));
  ASSERT_EQ(messages.size(), 900u);
  EXPECT_EQ(messages.back(), "Connexions de 127.1.0.999 refusées : trame mal formée");
  // Byte for byte what the journal's own whole save writes.
  TRef<IDOMDocument> relu = CreerDocumentDom();
  ASSERT_TRUE(relu->Document().load_string(fichier.c_str() + 3));
  EXPECT_EQ(fichier, "\xEF\xBB\xBF" + TXMLUtils::DocumentEnChaine(relu.get(), true));
  VerifierXmllint();
}

// A file cut inside its last event, or in its closing tags (a write that a crash stopped):
// at the next opening the events before the cut are kept and the file is whole again.
TEST_F(JournalAdmin, UnFichierCoupeDansUnEvenementGardeLesPrecedents)
{
  {
    auto journal = Ouvrir();
    for (int i = 0; i < 3; ++i) journal->AjouterEvenement({"HIST"}, 0, "e" + std::to_string(i));
  }
  const std::string entier = Lire(Fichier("JournalOperations.xml"));
  const std::size_t debutDernier = entier.rfind("\r\n\t\t<EVENT>");
  ASSERT_NE(debutDernier, std::string::npos);
  struct Cas
  {
    const char* Nom;
    std::string Contenu;
    std::vector<std::string> Attendus;
  };
  const Cas cas[] = {
      {"inside the last event", entier.substr(0, debutDernier + 20), {"e0", "e1"}},
      {"inside its message", entier.substr(0, entier.rfind("e2") + 1), {"e0", "e1"}},
      {"after it, in the closing tags", entier.substr(0, entier.size() - 5), {"e0", "e1", "e2"}},
      // The old closing tags partly overwritten by the start of a new event.
      {"over the old closing tags", entier.substr(0, entier.size() - 21) + "\r\n\t\t<EVENT><CAT" + "/ROOT>",
       {"e0", "e1", "e2"}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    Ecrire(Fichier("JournalOperations.xml"), c.Contenu);
    // Read only, the events before the cut are given, and the file is left as it is.
    EXPECT_NE(Ouvrir(true)->GetJournalXML({}, 0).find("<MESSAGE>e1</MESSAGE>"), std::string::npos);
    EXPECT_EQ(Lire(Fichier("JournalOperations.xml")), c.Contenu);
    auto journal = Ouvrir();
    EXPECT_EQ(Messages(Charger(Fichier("JournalOperations.xml")).child("ROOT").child("EVENTS")), c.Attendus);
    journal->AjouterEvenement({"HIST"}, 0, "suite");
    std::vector<std::string> apres = c.Attendus;
    apres.push_back("suite");
    EXPECT_EQ(Messages(Charger(Fichier("JournalOperations.xml")).child("ROOT").child("EVENTS")), apres);
    VerifierXmllint();
  }
}

// A writer killed (SIGKILL) at random points while it journals: every event it was told
// written is in the file opened afterwards, which is whole.
TEST_F(JournalAdmin, UnEcrivainTueNePerdAucunEvenementEcrit)
{
  for (int essai = 0; essai < 12; ++essai)
  {
    SCOPED_TRACE(essai);
    std::filesystem::remove_all(Dossier());
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    const pid_t fils = ::fork();
    ASSERT_GE(fils, 0);
    if (fils == 0)
    {
      ::close(tube[0]);
      auto journal = Ouvrir();
      for (std::uint32_t i = 0;; ++i)
      {
        journal->AjouterEvenement({"HIST"}, 0, "e" + std::to_string(i) + std::string(i % 300, 'x'));
        if (::write(tube[1], &i, sizeof i) != sizeof i) ::_exit(1);
      }
    }
    ::close(tube[1]);
    // The kill lands after a number of events that changes from one run to the next,
    // through the rotations too.
    const std::uint32_t avant = 150 + static_cast<std::uint32_t>(essai) * 97;
    std::uint32_t dernier = 0;
    bool recu = false;
    for (std::uint32_t n = 0; ::read(tube[0], &n, sizeof n) == sizeof n;)
    {
      dernier = n;
      recu = true;
      if (n >= avant) break;
    }
    ::kill(fils, SIGKILL);
    ::waitpid(fils, nullptr, 0);
    // What came through the pipe before the kill counts too.
    for (std::uint32_t n = 0; ::read(tube[0], &n, sizeof n) == sizeof n;) dernier = n;
    ::close(tube[0]);
    ASSERT_TRUE(recu);
    // As the program does at its start: the temporary file of a whole write the kill cut goes.
    Fichiers::SupprimerTemporairesAbandonnes(Dossier());
    auto journal = Ouvrir();
    std::set<std::string> presents;
    for (const auto& e : std::filesystem::directory_iterator(Dossier()))
      if (e.path().extension() == ".xml")
        for (const std::string& m : Messages(Charger(e.path()).child("ROOT").child("EVENTS"))) presents.insert(m.substr(0, m.find('x')));
    for (std::uint32_t i = 0; i <= dernier; ++i) ASSERT_TRUE(presents.count("e" + std::to_string(i))) << "e" << i << " of " << dernier;
    VerifierXmllint();
  }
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
