/*
 * Runs the journals on a clock supplied by the test and on real files in a temporary folder, then
 * compares file names and contents. The usual order is to build the journal, set its clock,
 * activate it and write; the file for the current period starts with a line written, and that is
 * also when old files are purged. For the system log, a test installs a writer that collects the
 * lines in a local vector, and removes it with nullptr before that vector goes away.
 */
#include <gtest/gtest.h>
#include <syslog.h>

#include <ctime>

#include "EnvironnementIsole.h"
#include "framework/application/FormatageResultat.h"
#include "framework/application/ImplJournalException.h"
#include "framework/application/JournalCommun.h"
#include "framework/application/JournalEvenements.h"
#include "framework/core/ReouvertureFichiers.h"
#include "framework/core/Resultat.h"
#include "platform/core/JournalSysteme.h"

namespace
{
// Converts a local date to a time stamp. The tm fields count years from 1900 and months from 0, so
// April 2026 is 126 and 3. With tm_isdst at -1, mktime works out daylight saving itself; a fixed
// value could shift the hour.
std::int64_t Instant(int AAnnee, int AMois, int AJour, int AHeure, int AMinute, int ASeconde)
{
  std::tm l{};
  l.tm_year = AAnnee - 1900;
  l.tm_mon = AMois - 1;
  l.tm_mday = AJour;
  l.tm_hour = AHeure;
  l.tm_min = AMinute;
  l.tm_sec = ASeconde;
  l.tm_isdst = -1;
  return std::mktime(&l);
}

class Journaux : public EnvironnementIsole
{
protected:
  // Sorted because a directory is listed in no particular order. The folder must exist, otherwise
  // the iterator throws.
  std::vector<std::string> Fichiers(const std::string& ADossier)
  {
    std::vector<std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(Chemin(ADossier))) r.push_back(e.path().filename());
    std::sort(r.begin(), r.end());
    return r;
  }
};
}  // namespace

TEST_F(Journaux, PurgeParTailleAuDebutDUnNouveauFichier)
{
  // The sizes fit a limit of 1024 KiB counted from the newest file back. In the first case 500 +
  // 600 = 1100 passes it at February, so February and everything older go. In the second 500 + 300
  // = 800 fits, and only January's 600 goes too far. A single file of 1500 is removed as well.
  struct Cas
  {
    const char* nom;
    std::vector<std::pair<const char*, int>> fichiers;  // name, KiB, oldest first
    std::vector<std::string> restants;
  } cas[] = {
      {"le total dépasse au fichier du milieu",
       {{"2026-01.log", 300}, {"2026-02.log", 600}, {"2026-03.log", 500}},
       {"2026-03.log", "2026-04.log"}},
      {"seul le plus ancien dépasse",
       {{"2026-01.log", 600}, {"2026-02.log", 300}, {"2026-03.log", 500}},
       {"2026-02.log", "2026-03.log", "2026-04.log"}},
      {"sous la limite", {{"2026-01.log", 100}, {"2026-02.log", 100}}, {"2026-01.log", "2026-02.log", "2026-04.log"}},
      {"un seul fichier trop gros", {{"2026-03.log", 1500}}, {"2026-04.log"}},
  };
  for (const auto& c : cas)
  {
    std::filesystem::remove_all(Chemin("J"));
    for (const auto& [nom, kio] : c.fichiers) Ecrire(Chemin("J/") + nom, std::string(static_cast<std::size_t>(kio) * 1024, 'x'));
    // The period goes in front of the extension: the path "J/.log" becomes "J/2026-04.log" with
    // the clock below.
    auto j = NouveauRef<TJournalHttpPeriodiqueSimple>("J", Chemin("J/.log"), true, false, HJ_Aucun, false, 1, 0);
    // April is later than every prepared file, so the first line has to start a new one.
    j->DefinirHorloge([] { return Instant(2026, 4, 10, 12, 0, 0); });
    j->SetActif(true);
    j->Ecrire("ligne");
    EXPECT_EQ(Fichiers("J"), c.restants) << c.nom;
    // Writing on into the same file purges nothing more.
    j->Ecrire("ligne");
    EXPECT_EQ(Fichiers("J"), c.restants) << c.nom;
  }
}

TEST_F(Journaux, ChangementDePeriode)
{
  struct Cas
  {
    const char* nom;
    bool parJour;
    std::int64_t avant, apres;
    const char *fichierAvant, *fichierApres;
  } cas[] = {
      {"par mois, fin d'année", false, Instant(2026, 12, 31, 23, 59, 59), Instant(2027, 1, 1, 0, 0, 1), "2026-12.log",
       "2027-01.log"},
      {"par jour", true, Instant(2026, 3, 4, 23, 59, 59), Instant(2026, 3, 5, 0, 0, 1), "2026-03-04.log",
       "2026-03-05.log"},
  };
  for (const auto& c : cas)
  {
    std::filesystem::remove_all(Chemin("P"));
    // The clock's lambda holds this variable by reference: changing it later moves the journal's
    // time. It is declared before the journal so that it outlives it.
    std::int64_t maintenant = c.avant;
    auto j = NouveauRef<TJournalHttpPeriodiqueSimple>("P", Chemin("P/.log"), true, c.parJour, HJ_Local, false, 1, 0);
    j->DefinirHorloge([&] { return maintenant; });
    j->SetActif(true);
    j->Ecrire("premier");
    // An old file big enough to be purged when the second file starts.
    Ecrire(Chemin("P/2000-01.log"), std::string(1100 * 1024, 'x'));
    // The old file was added after "premier", when the first file had already been started; only
    // the change of period can therefore remove it.
    maintenant = c.apres;
    j->Ecrire("second");
    EXPECT_EQ(Fichiers("P"), (std::vector<std::string>{c.fichierAvant, c.fichierApres})) << c.nom;
    const std::string t = Lire(Chemin("P/") + c.fichierAvant);
    EXPECT_NE(t.find(" : premier\r\n"), std::string::npos) << c.nom << t;
    EXPECT_EQ(t.find("second"), std::string::npos) << c.nom;
    // Position 0 means that the file begins with the local time of the first line, before the " :
    // " and the text.
    EXPECT_EQ(t.find(c.parJour ? "04/03/2026 23:59:59:" : "31/12/2026 23:59:59:"), 0u) << c.nom << t;
  }
}

TEST_F(Journaux, IndentationAnnoncesEtEntete)
{
  auto j = NouveauRef<TJournalHttpPeriodiqueSimple>("A", Chemin("A/.log"), true, true, HJ_Aucun, true, 1, 0, " --- v1");
  j->DefinirHorloge([] { return Instant(2026, 5, 1, 8, 0, 0); });
  j->SetEntete("Format=2");
  j->Ecrire("invisible");  // inactive
  j->SetActif(true);
  j->Indenter();
  j->Ecrire("a");
  j->Desindenter();
  // One more call than Indenter, to check that the level does not go below zero.
  j->Desindenter();  // stays at 0
  EXPECT_EQ(j->Indentation(), 0);
  j->EcrireFormat("%s=%d", {"n", 3});
  j->SetActif(false);
  j->Ecrire("après");
  // The header comes before the first announcement, and the last constructor argument is added to
  // both announcements. One level of indentation is two spaces. Deactivation writes its
  // announcement first and then stops the journal, so "après" is lost.
  EXPECT_EQ(Lire(Chemin("A/2026-05-01.log")), "Format=2\r\nTrace activée --- v1\r\n  a\r\nn=3\r\nTrace désactivée --- v1\r\n");
  // A name that climbs out of the folder gives an empty path.
  EXPECT_EQ(j->CheminFichier("../../etc/passwd"), "");
  // The name is given without its extension: the period alone designates the file.
  j->SupprimerFichier("2026-05-01");
  EXPECT_FALSE(std::filesystem::exists(Chemin("A/2026-05-01.log")));
}

TEST_F(Journaux, JournalDesExceptions)
{
  auto j = NouveauRef<TJournalException>(FRacine);
  j->Journal()->DefinirHorloge([] { return Instant(2026, 12, 13, 10, 0, 0); });
  j->EnregistrerException(EConvertError("valeur incorrecte"), "Lecture");
  j->Enregistrer("Démarrage", "message");
  const std::string t = Lire(Chemin("JournalExceptions/2026-12.log"));
  // The line holds the context, the exception's class and a third bracket whose content is not
  // compared, which is why the message is looked for separately.
  EXPECT_NE(t.find(" : [Lecture][EConvertError]["), std::string::npos) << t;
  EXPECT_NE(t.find("] valeur incorrecte\r\n"), std::string::npos) << t;
  EXPECT_NE(t.find(" : [Démarrage] message\r\n"), std::string::npos) << t;
}

TEST_F(Journaux, JournalDesExceptionsQuiNePeutEcrireLeDitUneFoisAuJournalSysteme)
{
  // The journal's folder lies under a plain file: nothing can be written there.
  Ecrire(Chemin("fichier"), "x");
  auto j = NouveauRef<TJournalException>(Chemin("fichier"));
  std::vector<std::string> lignes;
  DefinirEcrivainJournalSysteme([&](const std::string&, int, const std::string& M) { lignes.push_back(M); });
  j->EnregistrerException(EConvertError("valeur incorrecte"), "Lecture");
  DefinirEcrivainJournalSysteme(nullptr);
  ASSERT_EQ(lignes.size(), 1u) << "the journal's own failure is not fed back into it";
  // rfind limited to position 0 matches only at the start, so the rest of the message, after the
  // folder, is left free.
  EXPECT_EQ(lignes[0].rfind("Ligne de journal perdue (JournalExceptions) : EWriteError : Écriture impossible dans le fichier " +
                                Chemin("fichier/JournalExceptions/"),
                            0),
            0u)
      << lignes[0];
}

TEST_F(Journaux, TexteDUnResultat)
{
  auto creer = [](const char* M) { return TRef<IResultat>(NouveauRef<TErreur>(std::string(M))); };
  TRef<IResultat> seul = creer("seul");
  EXPECT_EQ(TexteResultat(seul.get(), OFR_SurUneLigne), "seul");
  EXPECT_EQ(TexteResultat(seul.get(), 0), "seul");
  TRef<IResultat> parent = creer("parent");
  parent->AjouterResultat(creer("a").get());
  parent->AjouterResultat(creer("b").get());
  // Children appear in the order they were added, joined by " - " on one line or each on its own
  // line otherwise. A result without children gets no "Détail" part in either form.
  EXPECT_EQ(TexteResultat(parent.get(), OFR_SurUneLigne), "parent (Détail : a - b)");
  EXPECT_EQ(TexteResultat(parent.get(), 0), "parent\r\n\r\nDétail :\r\n\r\na\r\nb");
}

TEST_F(Journaux, JournalDesEvenementsVersSyslog)
{
  std::vector<std::tuple<std::string, int, std::string>> lignes;
  DefinirEcrivainJournalSysteme([&](const std::string& I, int P, const std::string& M) { lignes.emplace_back(I, P, M); });
  auto j = NouveauRef<TJournalEvenementsWindows>(nullptr);
  j->Ecrire("Application", "Avertissement", "Titre", "Détail");
  j->Ecrire("Divers", "Anomalie", "T", "D");
  DefinirEcrivainJournalSysteme(nullptr);
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(std::get<1>(lignes[0]), LOG_WARNING);
  // The 10 is the event identifier of "Application", checked on its own at the end of the test.
  EXPECT_NE(std::get<2>(lignes[0]).find("[0:10] Application\r\nTitre\r\nDétail"), std::string::npos);
  EXPECT_EQ(std::get<1>(lignes[1]), LOG_ERR);
  // An unknown severity such as "x" counts as an error: it gets 1, the same type as "Anomalie".
  struct Cas
  {
    const char* gravite;
    std::uint32_t type;
  } cas[] = {{"Informations", 4}, {"Avertissement", 2}, {"SuccesSecurite", 8}, {"EchecSecurite", 16}, {"Anomalie", 1}, {"x", 1}};
  for (const auto& c : cas) EXPECT_EQ(TJournalEvenementsWindows::TypeEvenement(c.gravite), c.type) << c.gravite;
  EXPECT_EQ(TJournalEvenementsWindows::IdentifiantEvenement("Application"), 10u);
  EXPECT_EQ(TJournalEvenementsWindows::IdentifiantEvenement("Divers"), 1u);
}

// A journal's file renamed under it (a rotation of the operator's) goes on receiving its
// lines until a reopening request; then a new file starts under the name, with its header.
TEST_F(Journaux, ReouvertureApresUneRotation)
{
  auto j = NouveauRef<TJournalHttpPeriodiqueSimple>("R", Chemin("R/.log"), true, true, HJ_Aucun, false, 1, 0);
  j->DefinirHorloge([] { return Instant(2026, 5, 1, 8, 0, 0); });
  j->SetEntete("Format=2");
  j->SetActif(true);
  j->Ecrire("avant");
  // A rename changes only the name; a file that is already open stays the same file, so "pendant"
  // ends up in "tourne".
  std::filesystem::rename(Chemin("R/2026-05-01.log"), Chemin("R/tourne"));
  j->Ecrire("pendant");
  // The request names no journal. It must come before the next line, which is the one that starts
  // the new file.
  DemanderReouvertureFichiers();
  j->Ecrire("après");
  EXPECT_EQ(Lire(Chemin("R/tourne")), "Format=2\r\navant\r\npendant\r\n");
  EXPECT_EQ(Lire(Chemin("R/2026-05-01.log")), "Format=2\r\naprès\r\n");
}
