/*
 * Exercises the XML parameter file of an application through its life: opened, changed in memory,
 * saved, damaged, replaced by another process, reset and watched. A persistence object loads its
 * document when created, and changes reach the disk only when EcrireFichier is called. Most tests
 * therefore save with one object and check the result through the raw file or a second object
 * opened on the same path. Small recording classes receive the journal entries and the reports of
 * external changes. The last tests cover the list that holds one persistence per level, a server
 * data folder looked up through that list, and named locks.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "EnvironnementIsole.h"
#include "framework/application/ImplListePersistanceParametresApplicatif.h"
#include "framework/application/ParametresIncorrects.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/application/VerrousNommes.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/JournalException.h"
#include "framework/core/ServicesApplication.h"
#include "tests/support/Attendre.h"

namespace
{
// Adds nothing to the base fixture; GoogleTest uses the class name as the suite name, which groups
// these tests apart from others on the same environment.
class ParametresApplicatif : public EnvironnementIsole
{
};

// Counts reports of external changes in two totals, according to whether they came during a save
// or outside one, since the two paths are tested separately.
class TTraitementCompteur : public TObjetInterfacable, public virtual ITraitementModifExternePersistanceApplicatif
{
  KV_CLASSE(TTraitementCompteur, TObjetInterfacable)
  KV_INTERFACES(ITraitementModifExternePersistanceApplicatif)
  TTraitementCompteur() : TObjetInterfacable(true) {}
  void SurModificationExterne(IPersistanceParametresApplicatif*, bool AEcritureEnCours) override
  {
    // The conditional yields the counter itself, not a copy, so the increment lands on the field
    // chosen.
    ++(AEcritureEnCours ? FPendantEcriture : FHorsEcriture);
  }
  int FPendantEcriture = 0, FHorsEcriture = 0;
};
KV_CLASSE_IMPL(TTraitementCompteur)

// An exception journal that keeps its lines.
class TJournalExceptionEssai : public TObjetInterfacable, public virtual IJournalException
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IJournalException)
  TJournalExceptionEssai() : TObjetInterfacable(true) {}
  void EnregistrerException(const std::exception& AException, const std::string& AContexte) override
  {
    Lignes.push_back(AContexte + "|" + AException.what());
  }
  // Same "context|text" form as for an exception, so a test reads Lignes without knowing which of
  // the two methods was called.
  void Enregistrer(const std::string& AContexte, const std::string& AMessage) override
  {
    Lignes.push_back(AContexte + "|" + AMessage);
  }
  std::vector<std::string> Lignes;
};
}  // namespace

TEST_F(ParametresApplicatif, SansFichierDocumentVideEcritALaPremiereEcriture)
{
  // Neither folder of this path is created by the test: the first save has to make them.
  const std::string f = Chemin("sous/dossier/config.xcfg");
  auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "2024.0");
  EXPECT_STREQ(p->GetNodeRoot().name(), "ROOT");
  // Opening a path without a file gives an empty ROOT in memory and leaves the disk alone.
  EXPECT_FALSE(std::filesystem::exists(f));
  EXPECT_FALSE(p->GetCorrompu());
  TXMLUtils::AjouterNoeudTexte(p->AjouterNoeud("Reseau", 2, false), "Port", "49400");
  ASSERT_TRUE(p->EcrireFichier());
  const std::string t = Lire(f);
  // The search is anchored at position 0: the text must begin with the UTF-8 byte order mark, then
  // the declaration ended by CR LF.
  EXPECT_EQ(t.rfind("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u) << t;
  EXPECT_NE(t.find("<ROOT VERSION=\"2024.0\">\r\n\t<Reseau VERSION=\"2\">\r\n\t\t<Port>49400</Port>"), std::string::npos)
      << t;
  auto relu = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "2024.0");
  EXPECT_EQ(relu->GetVersion(), (TypeVersion{2024, 0}));
  IDOMNode n;
  // Starts at the opposite of the expected value, as does version below, so the checks prove that
  // AtteindreNoeud filled them in.
  bool modele = true;
  std::int32_t version = 0;
  ASSERT_TRUE(relu->AtteindreNoeud("Reseau", n, modele, version));
  EXPECT_FALSE(modele);
  EXPECT_EQ(version, 2);
}

TEST_F(ParametresApplicatif, FichierEndommageMisDeCoteAvecRapport)
{
  // Each content is refused for a different reason: broken nesting, a wrong root name, no content
  // at all, and two root elements. The last two cannot be taken for a new, empty configuration.
  struct Cas
  {
    const char* nom;
    std::string contenu;
    const char* message;  // expected at the start of the report
  } cas[] = {
      {"mal formé", "<ROOT><A></ROOT>", "Erreur lecture fichier XML : "},
      {"racine CONFIG", "<?xml version=\"1.0\"?><CONFIG/>", "root invalide"},
      {"vide", "", "Erreur lecture fichier XML : "},
      {"seconde racine", "<ROOT/>\n<ROOT><A/></ROOT>", "Fichier de paramètres "},
  };
  for (const auto& c : cas)
  {
    const std::string f = Chemin("config.xcfg");
    Ecrire(f, c.contenu);
    // Creation itself moves the damaged file aside and writes the report; the object then goes on
    // with an empty ROOT, so the caller has to look at GetCorrompu.
    auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
    EXPECT_TRUE(p->GetCorrompu()) << c.nom;
    EXPECT_FALSE(std::filesystem::exists(f)) << c.nom;
    EXPECT_EQ(Lire(Chemin("config.corrompu.xcfg")), c.contenu) << c.nom;
    // The report of the preceding case is still on disk here. Checking how the text begins shows
    // that it was replaced, not appended to.
    EXPECT_EQ(Lire(Chemin("config.corrompu.xcfg.txt")).rfind(std::string("\xEF\xBB\xBF") + c.message, 0), 0u) << c.nom;
    EXPECT_STREQ(p->GetNodeRoot().name(), "ROOT") << c.nom;
    // A fresh file is written; the flag stays until cleared, the report stays.
    ASSERT_TRUE(p->EcrireFichier()) << c.nom;
    auto relu = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
    // The file just written is sound, yet a new object still reports the corruption: the state
    // outlives the object that found it.
    EXPECT_TRUE(relu->GetCorrompu()) << c.nom;
    // Clearing the flag also deletes the damaged copy, so whoever needs its contents must take
    // them first.
    relu->EffacerCorruption();
    EXPECT_FALSE(relu->GetCorrompu()) << c.nom;
    EXPECT_FALSE(std::filesystem::exists(Chemin("config.corrompu.xcfg"))) << c.nom;
    EXPECT_TRUE(std::filesystem::exists(Chemin("config.corrompu.xcfg.txt"))) << c.nom;
    std::filesystem::remove(f);
  }
  // The report says where the parser stopped.
  Ecrire(Chemin("config.xcfg"), "<ROOT>\n  <A>\n</ROOT>");
  TPersistanceParametresApplicatif::CreateFichier(Chemin("config.xcfg"), nullptr, "1.0");
  const std::string rapport = Lire(Chemin("config.corrompu.xcfg.txt"));
  // The line is the one where the closing ROOT tag appears while A is still open, the third of
  // this text.
  EXPECT_NE(rapport.find(", ligne 3, colonne "), std::string::npos) << rapport;
}

// A second damaged file never takes the first one's place: the earlier copy keeps its
// contents and its report under a dated name.
TEST_F(ParametresApplicatif, SecondeCorruptionGardeLesDeuxCopies)
{
  const std::string f = Chemin("config.xcfg");
  Ecrire(f, "<ROOT><premier>");
  // The returned object is dropped at once; opening is enough to set the file aside.
  TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
  Ecrire(f, "<ROOT><second>");
  TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");

  // The plain name goes to the newest damaged file, and the earlier copy is the one renamed.
  EXPECT_EQ(Lire(Chemin("config.corrompu.xcfg")), "<ROOT><second>");
  std::vector<std::string> dates;
  for (const auto& e : std::filesystem::directory_iterator(FRacine))
  {
    const std::string nom = e.path().filename();
    // Keeps the dated copies only: the underscore rules out "config.corrompu.xcfg" and the ending
    // rules out the ".xcfg.txt" reports. The length is tested before the subtraction, which would
    // wrap around on a shorter name.
    if (nom.rfind("config.corrompu_", 0) == 0 && nom.size() > 5 && nom.substr(nom.size() - 5) == ".xcfg") dates.push_back(nom);
  }
  ASSERT_EQ(dates.size(), 1u);
  // "config.corrompu_" then yyyy_mm_dd_hh_nn_ss.
  EXPECT_EQ(dates[0].size(), std::string("config.corrompu_2027_03_01_14_05_33.xcfg").size()) << dates[0];
  EXPECT_EQ(Lire(Chemin(dates[0])), "<ROOT><premier>");
  // The report follows its copy to the dated name, so each damaged file still has its own
  // explanation.
  EXPECT_NE(Lire(Chemin(dates[0] + ".txt")).find("Erreur lecture fichier XML"), std::string::npos);
  EXPECT_NE(Lire(Chemin("config.corrompu.xcfg.txt")).find("Erreur lecture fichier XML"), std::string::npos);
}

// Read strictly, a file that cannot be read is refused: the message names the file and
// where the parser stopped, and nothing of the file changes.
TEST_F(ParametresApplicatif, LectureStricteRefuseSansToucherAuFichier)
{
  struct Cas
  {
    const char* nom;
    std::string contenu;
    const char* attendu;
  } cas[] = {
      {"mal formé", "<?xml version=\"1.0\"?>\n<ROOT>\n\t<A>\n</ROOT>\n", ", ligne 4, colonne 3 (octet "},
      {"racine CONFIG", "<CONFIG/>", "« CONFIG » root invalide"},
      {"seconde racine", "<ROOT/>\n<!-- -->\n<ROOT><A/></ROOT>\n", "illisible : second élément racine « ROOT » après le premier (ligne 3)"},
  };
  for (const auto& c : cas)
  {
    const std::string f = Chemin("config.xcfg");
    Ecrire(f, c.contenu);
    try
    {
      // The final true asks for the strict reading. The object is built directly here, as the
      // CreateFichier calls of these tests have no such argument.
      NouveauRef<TPersistanceParametresApplicatif>(f, nullptr, "1.0", NDS_Application, true);
      // Reached only if nothing was raised; an exception of another type is not caught below and
      // fails the test too.
      ADD_FAILURE() << c.nom;
    }
    catch (const EParametresIncorrects& e)
    {
      EXPECT_NE(e.Message().find(f), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(c.attendu), std::string::npos) << e.Message();
    }
    EXPECT_EQ(Lire(f), c.contenu) << c.nom;
    EXPECT_FALSE(std::filesystem::exists(Chemin("config.corrompu.xcfg"))) << c.nom;
  }
}

// The operator's comments survive the program's own writes.
TEST_F(ParametresApplicatif, CommentairesGardesALaReecriture)
{
  const std::string f = Chemin("config.xcfg");
  // One comment stands before the root and one inside it, as they are kept in different places of
  // the document. The "->" in the second checks that it is neither escaped nor taken for the end
  // of the comment.
  Ecrire(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- en tête -->\n<ROOT>\n<!-- serveur de Lyon -> 10.0.0.1 -->\n"
            "<A>1</A>\n</ROOT>\n");
  auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
  TXMLUtils::AjouterNoeudTexte(p->AjouterNoeud("B", 0, false), "C", "2");
  ASSERT_TRUE(p->EcrireFichier());
  const std::string ecrit = Lire(f);
  EXPECT_NE(ecrit.find("<!-- en tête -->"), std::string::npos) << ecrit;
  // The layout is redone on writing, with a tab and CR LF, while the comment's text and its place
  // before A are kept.
  EXPECT_NE(ecrit.find("\t<!-- serveur de Lyon -> 10.0.0.1 -->\r\n\t<A>1</A>"), std::string::npos) << ecrit;
  auto relu = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
  EXPECT_EQ(TXMLUtils::ValeurTexte(relu->GetNodeRoot(), "B/C", ""), "2");
}

TEST_F(ParametresApplicatif, RacineEnMinusculesAcceptee)
{
  Ecrire(Chemin("a.xcfg"), "<root VERSION=\"3.1\"><X VERSION=\"abc\"/><Y/></root>");
  auto p = TPersistanceParametresApplicatif::CreateFichier(Chemin("a.xcfg"), nullptr, "1.0");
  EXPECT_FALSE(p->GetCorrompu());
  // The version comes from the file, not from the "1.0" given at opening.
  EXPECT_EQ(p->GetVersion(), (TypeVersion{3, 1}));
  IDOMNode n;
  bool modele;
  std::int32_t v = 0;
  // X has a version that is not a number and Y has none: both count as version 1, and neither
  // makes the file corrupt.
  for (const char* nom : {"X", "Y"})
  {
    ASSERT_TRUE(p->AtteindreNoeud(nom, n, modele, v)) << nom;
    EXPECT_EQ(v, 1) << nom;
  }
}

TEST_F(ParametresApplicatif, AjouterNoeudVersionEtRecreation)
{
  auto p = TPersistanceParametresApplicatif::CreateFichier(Chemin("a.xcfg"), nullptr, "1.0");
  IDOMNode n = p->AjouterNoeud("Section", 3, false);
  TXMLUtils::AjouterNoeudTexte(n, "Valeur", "x");
  // Version 0 on an existing node changes nothing: the node comes back with its version 3 and its
  // child.
  n = p->AjouterNoeud("Section", 0, false);
  EXPECT_EQ(TXMLUtils::ValeurAttribut(n, "VERSION"), "3");
  EXPECT_TRUE(n.first_child());
  // With true the node is made anew: version 2 replaces 3 and the earlier child is gone, so nodes
  // obtained before this call must not be used after it.
  n = p->AjouterNoeud("Section", 2, true);
  EXPECT_EQ(TXMLUtils::ValeurAttribut(n, "VERSION"), "2");
  EXPECT_FALSE(n.first_child());
  // Three calls with one name leave a single element under the root.
  EXPECT_EQ(std::distance(p->GetNodeRoot().begin(), p->GetNodeRoot().end()), 1);
}

// A save that cannot be written answers false and journals the file and the system's reason.
TEST_F(ParametresApplicatif, SauvegardeImpossibleJournaliseSaRaison)
{
  TRef<TJournalExceptionEssai> journal(Nouveau<TJournalExceptionEssai>());
  TSingletonDictionnaireExtensions::AjouterExtension(IJournalException::IID, static_cast<IJournalException*>(journal.get()));
  struct Cas
  {
    const char* Nom;
    std::string Fichier;
    std::string Raison;  // the system's text
  };
  // "fichier" is created below as a regular file, so using it as a folder makes the system answer
  // ENOTDIR.
  std::vector<Cas> cas{{"dossier qui est un fichier", Chemin("fichier/config.xcfg"), MessageErreurSysteme(ENOTDIR)}};
  Ecrire(Chemin("fichier"), "pas un dossier");
  // Root writes into any folder: the read-only case needs another account.
  if (::geteuid() != 0)
  {
    std::filesystem::create_directories(Chemin("lecture"));
    ::chmod(Chemin("lecture").c_str(), 0555);
    // Mode 0555 lets the folder be searched but not written to, hence EACCES.
    cas.push_back({"dossier en lecture seule", Chemin("lecture/config.xcfg"), MessageErreurSysteme(EACCES)});
  }
  for (const Cas& c : cas)
  {
    // Adds the case's name to the failures reported in this pass, which the checks below do not
    // give themselves.
    SCOPED_TRACE(c.Nom);
    journal->Lignes.clear();
    // Opening succeeds even on an impossible path, because nothing is written before
    // EcrireFichier.
    auto p = TPersistanceParametresApplicatif::CreateFichier(c.Fichier, nullptr, "1.0");
    EXPECT_FALSE(p->EcrireFichier());
    ASSERT_EQ(journal->Lignes.size(), 1u);
    EXPECT_NE(journal->Lignes[0].find(c.Fichier), std::string::npos) << journal->Lignes[0];
    EXPECT_NE(journal->Lignes[0].find(c.Raison), std::string::npos) << journal->Lignes[0];
  }
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournalException::IID);
}

TEST_F(ParametresApplicatif, ModificationExterneSauteUneEcriture)
{
  const std::string f = Chemin("a.xcfg");
  auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
  auto t = NouveauRef<TTraitementCompteur>();
  p->SetTraitementModifExterne(t.get());
  // This save gives p a known state of the file, against which the later replacement is noticed.
  ASSERT_TRUE(p->EcrireFichier());
  // Another process replaces the file.
  auto autre = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
  autre->AjouterNoeud("Autre", 0, false);
  // Leaves a gap between the two saves so that their modification times can differ.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(autre->EcrireFichier());
  // The save is given up and reported once, during the write; the other process's content stays on
  // disk.
  EXPECT_FALSE(p->EcrireFichier());
  EXPECT_EQ(t->FPendantEcriture, 1);
  EXPECT_NE(Lire(f).find("<Autre"), std::string::npos);
  // Only one save is skipped. The next goes through without a new report, so a treatment that
  // wants to keep the other's changes must act on the first.
  EXPECT_TRUE(p->EcrireFichier());
  EXPECT_EQ(t->FPendantEcriture, 1);
}

TEST_F(ParametresApplicatif, ReinitialisationGardeUneCopieParMinute)
{
  const std::string f = Chemin("config.xcfg");
  auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
  p->AjouterNoeud("A", 0, false);
  ASSERT_TRUE(p->EcrireFichier());
  // With true, the file on disk is copied under a "config_" name before the document is emptied.
  p->ReInitialiserDocument(true);
  p->AjouterNoeud("B", 0, false);
  p->EcrireFichier();
  p->ReInitialiserDocument(true);
  int copies = 0;
  std::string contenu;
  for (const auto& e : std::filesystem::directory_iterator(FRacine))
    if (e.path().filename().string().rfind("config_", 0) == 0)
    {
      ++copies;
      contenu = Lire(e.path());
    }
  // Two resets within one minute (or across its end) keep the first file at least.
  EXPECT_GE(copies, 1);
  // One copy if both resets fall in the same minute, two if the minute changes between them.
  EXPECT_LE(copies, 2);
  // A single copy must be that of the first reset, the one holding A. With two, contenu is
  // whichever the directory listed last, in no set order, so it is not checked.
  if (copies == 1) { EXPECT_NE(contenu.find("<A"), std::string::npos); }
  // A default node is pugixml's null node: the root has no child left.
  EXPECT_EQ(p->GetNodeRoot().first_child(), IDOMNode());
}

TEST_F(ParametresApplicatif, ListeUneParNiveau)
{
  auto liste = NouveauRef<TListePersistanceParametresApplicatif>();
  auto a = TPersistanceParametresApplicatif::CreateFichier(Chemin("a.xcfg"), nullptr, "1.0");
  auto b = TPersistanceParametresApplicatif::CreateFichier(Chemin("b.xcfg"), nullptr, "1.0");
  liste->Ajouter(a.get());
  // Both objects come from the same factory and have the same level, and the list takes only one
  // for each.
  EXPECT_THROW(liste->Ajouter(b.get()), EListError);
  EXPECT_EQ(liste->Persistance(NDS_Societe).get(), static_cast<IPersistanceParametresApplicatif*>(a.get()));
  // A level without a persistence gives an empty reference, not an exception.
  EXPECT_FALSE(liste->Persistance(NDS_Produit));
}

// A process killed at any moment of a save leaves the old file or the new one.
TEST_F(ParametresApplicatif, ProcessusTueEnPleineSauvegarde)
{
  const std::string f = Chemin("config.xcfg");
  {
    auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
    // This child lets the loop recognise a valid old file: even a writer killed before its first
    // save leaves a root that is not empty.
    p->AjouterNoeud("Initial", 0, false);
    ASSERT_TRUE(p->EcrireFichier());
  }
  // Not a wait: twelve writers killed at growing moments.
  for (int essai = 0; essai < 12; ++essai)
  {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
      auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
      IDOMNode n = p->AjouterNoeud("Gros", 0, true);
      // A large document makes each save last longer, so that a kill is more likely to fall in the
      // middle of one.
      for (int i = 0; i < 20000; ++i) TXMLUtils::AjouterNoeudTexte(n, "Valeur", "une valeur assez longue");
      // The child does not leave this loop; it must not return into the test runner, where it
      // would go on with the parent's tests.
      for (;;) p->EcrireFichier();
    }
    // The delay grows by 17 ms at each try, from 20 ms to 20 + 11 * 17 = 207 ms, to spread the
    // kills over the loading, building and saving of the document.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + essai * 17));
    ::kill(pid, SIGKILL);
    int statut = 0;
    ::waitpid(pid, &statut, 0);
    // Read only after waitpid, when the writer is gone. A half-written file would be set aside
    // here and raise the flag, which is also why the copy is looked for after the loop.
    auto relu = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
    ASSERT_FALSE(relu->GetCorrompu()) << "essai " << essai;
    ASSERT_TRUE(relu->GetNodeRoot().first_child()) << "essai " << essai;
  }
  // No temporary file is left to the reader: only stray ones of killed writers.
  EXPECT_FALSE(std::filesystem::exists(Chemin("config.corrompu.xcfg")));
}

// With the watch on, a change by another process reaches the treatment at the
// next idle runs, once; our own writes do not.
TEST_F(ParametresApplicatif, SurveillanceDuFichier)
{
  const std::string f = Chemin("config.xcfg");
  auto p = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
  auto t = NouveauRef<TTraitementCompteur>();
  p->SetTraitementModifExterne(t.get());
  ASSERT_TRUE(p->EcrireFichier());
  p->SetAvecServiceKovalinSurveillance(true);
  EXPECT_TRUE(p->GetAvecServiceKovalinSurveillance());
  // Runs idle services until ACible reports have come, or for 3 seconds at most. When no report is
  // expected, the full wait passes, which gives a wrong one time to appear.
  auto tourner = [&](int ACible) {
    (void)essai::AttendreQue([&] { return t->FHorsEcriture >= ACible; }, 3000, [] {
      // The report is delivered from the idle services, so without these calls the counter would
      // not move.
      TServicesApplication::Invoquer(dsiIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // Not a wait: twenty more idle runs, so that a second report would be seen.
    for (int i = 0; i < 20; ++i)
    {
      TServicesApplication::Invoquer(dsiIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  p->AjouterNoeud("Nous", 0, false);
  ASSERT_TRUE(p->EcrireFichier());
  tourner(1);
  // The object's own save must not come back to it as someone else's change.
  EXPECT_EQ(t->FHorsEcriture, 0);
  auto autre = TPersistanceParametresApplicatif::CreateFichier(f, nullptr, "1.0");
  autre->AjouterNoeud("Autre", 0, false);
  ASSERT_TRUE(autre->EcrireFichier());
  tourner(1);
  // The change is counted outside a save, as p was not writing, and exactly once in spite of the
  // further idle runs.
  EXPECT_EQ(t->FHorsEcriture, 1);
  p->SetAvecServiceKovalinSurveillance(false);
  EXPECT_FALSE(p->GetAvecServiceKovalinSurveillance());
}

TEST_F(ParametresApplicatif, DossierDeDonneesDUnServeurAnnexe)
{
  // Without a registered list there is nowhere to look and the call raises; with an empty list, it
  // answers an empty text.
  EXPECT_THROW(TPersistanceInfosServeurAnnexe::GetRepertoireData(GAI_ServeurDonnees), Exception);
  auto liste = NouveauRef<TListePersistanceParametresApplicatif>();
  TSingletonDictionnaireExtensions::AjouterExtension(IListePersistanceParametresApplicatif::IID,
                                                     TRef<IInterface>(liste.get()));
  EXPECT_EQ(TPersistanceInfosServeurAnnexe::GetRepertoireData(GAI_ServeurDonnees), "");
  Ecrire(Chemin("prog.xcfg"),
         "<ROOT><INFOSSERVEURANNEXE><REPERTOIREDATA_SERVEURDONNEES>/srv/donnees</REPERTOIREDATA_SERVEURDONNEES>"
         "</INFOSSERVEURANNEXE></ROOT>");
  // Built with an explicit level: the lookup finds this file through the list, at the application
  // level.
  auto p = NouveauRef<TPersistanceParametresApplicatif>(Chemin("prog.xcfg"), nullptr, "1.0", NDS_Application);
  liste->Ajouter(p.get());
  EXPECT_EQ(TPersistanceInfosServeurAnnexe::GetRepertoireData(GAI_ServeurDonnees), "/srv/donnees");
  // Each kind of server has its own entry: the data server's folder is not given to another kind.
  EXPECT_EQ(TPersistanceInfosServeurAnnexe::GetRepertoireData(GAI_Client), "");
  TSingletonDictionnaireExtensions::SupprimerExtension(IListePersistanceParametresApplicatif::IID);
}

TEST_F(ParametresApplicatif, VerrousNommesAttenteBornee)
{
  // Two separate objects with one name must exclude each other, even within the same process. The
  // name holds separators and ".." to check that it cannot lead out of the lock folder.
  TVerrouNomme a("Global\\C:/chemin/../config.xcfg"), b("Global\\C:/chemin/../config.xcfg");
  EXPECT_EQ(a.CheminFichier().rfind(DossierVerrous() + "/", 0), 0u);
  // The search starts after the folder's own path, so only the part made from the name is
  // examined.
  EXPECT_EQ(a.CheminFichier().find("..", DossierVerrous().size()), std::string::npos);
  struct stat s;
  ASSERT_EQ(::stat(DossierVerrous().c_str(), &s), 0);
  // The folder is open to its owner alone.
  EXPECT_EQ(s.st_mode & 0777, 0700u);
  EXPECT_TRUE(a.Essayer());
  // While a holds the lock, b gives up at the end of its wait and answers false; once a gives it
  // back, the same call succeeds.
  EXPECT_FALSE(b.Prendre(100));
  a.Rendre();
  EXPECT_TRUE(b.Prendre(100));
}
