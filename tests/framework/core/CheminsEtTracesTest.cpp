/*
 * Exercises path building, file and folder access, the two trace writers and the system event
 * logger, mostly on real files. Tests that touch the disk use a fixture that makes a fresh folder
 * and deletes it afterwards, then compare the files' exact bytes, line ends included. Rotation
 * settings and the system journal's writer are shared by the whole process, so the tests that
 * change them put them back before they end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "framework/core/CustomTraceur.h"
#include "framework/core/EventLogger.h"
#include "framework/core/Flux.h"
#include "framework/core/Path.h"
#include "framework/core/RotationFichiers.h"
#include "framework/core/TraceSimple.h"
#include "platform/core/JournalSysteme.h"

namespace
{
class DossierTemp : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array, not a
    // literal.
    char m[] = "/tmp/kvcoreXXXXXX";
    FRacine = ::mkdtemp(m);
  }
  void TearDown() override
  {
    ::chmod(FRacine.c_str(), 0700);
    // Tests take write permission away from folders. It has to come back before rm, which could
    // not empty a read-only folder.
    std::system(("chmod -R u+w '" + FRacine + "' 2>/dev/null; rm -rf '" + FRacine + "'").c_str());
  }
  static std::string Lire(const std::string& F)
  {
    // Binary mode keeps the \r\n pairs as written. A file that does not exist reads as an empty
    // string.
    std::ifstream in(F, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  std::string FRacine;
};
}  // namespace

TEST(Path, CombineEtMake)
{
  struct Cas
  {
    std::vector<std::string> Parties;
    const char* Attendu;
  } cas[] = {
      {{"/a", "b", "c"}, "/a/b/c"},
      {{"a/", "", "b"}, "a/b"},
      {{"a", "/x", "y"}, "/x/y"},
      {{"", ""}, ""},
      {{"a", "/b"}, "/b"},
  };
  // An absolute part drops everything before it, so "a", "/x", "y" gives "/x/y". Empty parts are
  // skipped, and a separator is added only where the left side lacks one.
  for (const auto& c : cas) EXPECT_EQ(TPath::Combine(c.Parties), c.Attendu) << ::testing::PrintToString(c.Parties);
  try
  {
    // The message names the part at fault, not the whole path.
    TPath::Combine({"a", "b|c"});
    FAIL();
  }
  catch (const EArgumentException& e)
  {
    EXPECT_EQ(e.Message(), "b|c contient des caractères interdits.");
  }
  EXPECT_EQ(TPath::Make("", "x.txt", false), "x.txt");
  EXPECT_EQ(TPath::Make("/d", "x.txt", false), "/d/x.txt");
  EXPECT_EQ(TPath::Make("/d/", "/y.txt", false), "/y.txt");
  // With the last argument true the result is absolute, even when the folder is empty.
  EXPECT_EQ(TPath::Make("", "x.txt", true).front(), '/');
}

TEST(Path, DossierBinairesDUnArbreDeDeveloppement)
{
  struct Cas
  {
    const char* Programme;
    const char* Nom;
    const char* Plateforme;
    const char* Configuration;
  } cas[] = {
      {"/src/bin/Release/win64/ponteral", "/src/bin/", "win64", "Release"},
      {"/src/BIN/Debug/Win64/ponteral", "/src/BIN/", "win64", "Debug"},
      {"/src/autre/Release/win64/ponteral", "/src/autre/Release/win64/", "", ""},
      {"/opt/kv/ponteral", "/opt/kv/", "", ""},
  };
  // A folder called bin two levels above the program's folder, in any case, marks a development
  // tree. Nom then stops at bin and keeps its spelling, while the platform is given in lower case:
  // "Win64" becomes "win64". Elsewhere Nom is the program's own folder and the other two stay
  // empty.
  for (const auto& c : cas)
  {
    TypeNomEtPlateformeDossierBin r;
    r.Init(c.Programme);
    EXPECT_EQ(r.Nom, c.Nom) << c.Programme;
    EXPECT_EQ(r.Plateforme, c.Plateforme) << c.Programme;
    EXPECT_EQ(r.Configuration, c.Configuration) << c.Programme;
  }
}

TEST_F(DossierTemp, FichiersDossiersEtDroitsDEcriture)
{
  ASSERT_TRUE(TDirectory::CreateDirectory(FRacine + "/s/t"));
  EXPECT_FALSE(TDirectory::CreateDirectory(""));
  std::ofstream(FRacine + "/f.txt") << "12345";
  std::ofstream(FRacine + "/g.log") << "";
  // The order of the listing is not relied on, hence the sort. The mask "*.*" also matches "s",
  // which has no dot.
  auto tous = TDirectory::GetFiles(FRacine, "*.*", false);
  std::sort(tous->begin(), tous->end());
  EXPECT_EQ(*tous, (std::vector<std::string>{"f.txt", "g.log", "s"})) << "never . or ..";
  EXPECT_EQ(*TDirectory::GetFiles(FRacine, "*.txt", true), std::vector<std::string>{"f.txt"});
  std::ofstream(FRacine + "/.cache.txt") << "";
  auto caches = TDirectory::GetFiles(FRacine, "*.txt", true);
  std::sort(caches->begin(), caches->end());
  EXPECT_EQ(*caches, (std::vector<std::string>{".cache.txt", "f.txt"})) << "hidden entries are listed too";
  std::remove((FRacine + "/.cache.txt").c_str());
  EXPECT_EQ(TFile::GetSize(FRacine + "/f.txt"), 5);
  EXPECT_EQ(TFile::GetSize(FRacine + "/*.txt"), 5) << "first match of a mask";
  EXPECT_EQ(TFile::GetSize(FRacine + "/absent"), 0);
  EXPECT_GT(TFile::LastWriteTime(FRacine + "/f.txt"), 40000.0);
  // 0 stands for a missing file, for the time as for the size.
  EXPECT_EQ(TFile::LastWriteTime(FRacine + "/absent"), 0.0);
  EXPECT_TRUE(TFile::DroitReelDEcrireDansRepertoire(FRacine));
  // Starts non-empty to prove that a success clears the previous error text.
  std::string erreur = "x";
  EXPECT_TRUE(TFile::PossibiliteReelleDEcrireLeFichier(FRacine + "/f.txt", erreur));
  EXPECT_EQ(erreur, "");
  EXPECT_FALSE(TFile::PossibiliteReelleDEcrireLeFichier(FRacine + "/absent", erreur));
  EXPECT_FALSE(erreur.empty());
  if (::geteuid() != 0)  // root writes anywhere
  {
    ::chmod((FRacine + "/s").c_str(), 0500);
    EXPECT_FALSE(TFile::DroitReelDEcrireDansRepertoire(FRacine + "/s"));
    // The one entry is the subfolder "t" made at the start; a file left by the write check would
    // make it two.
    EXPECT_EQ(TDirectory::GetFiles(FRacine + "/s", "*", false)->size(), 1u) << "nothing left behind";
  }
}

TEST_F(DossierTemp, TraceSimpleNiveauxControleIndentationEtDossierCree)
{
  const std::string f = FRacine + "/sous/dossier/trace.txt";
  {
    // The third argument dates each line and the last one adds the lines telling that the trace
    // was switched on or off. Nothing is written before Activer.
    TTraceSimple t("EssaiTrace", f, false, 3, true);
    t.Tracer("rien au niveau 0");
    t.Desactiver();
    EXPECT_FALSE(TPath::Exists(f)) << "an inactive trace writes nothing, not even control lines";
    t.Activer(2);
    // Level 3 is above the active level 2, so the line is dropped. The next call reaches the same
    // object by its name, and an unknown name is ignored.
    t.Tracer("niveau 3", 3);
    TTraceSimple::Tracer("EssaiTrace", "par le nom");
    TTraceSimple::Tracer("Inconnue", "ignoré");
    // Each step indents by two spaces, so three steps put six before "valeur 42". Of the four
    // calls that undo them, the last finds nothing to undo and the indentation stays at zero.
    t.Indenter();
    t.Indenter();
    t.Indenter();
    t.FormatterEtTracer("valeur %d", {42});
    t.Desindenter();
    t.Desindenter();
    t.Desindenter();
    t.Desindenter();
    t.Tracer("retour");
    t.Activer(0);
  }
  EXPECT_EQ(Lire(f),
            "Trace activée (2).\r\npar le nom\r\n      valeur 42\r\nretour\r\nTrace désactivée.\r\n");

  TTraceSimple datee("Datee", FRacine + "/d.txt", true, 1, false);
  datee.Activer(1);
  datee.Tracer("x");
  const std::string l = Lire(FRacine + "/d.txt");
  // The time changes at each run, so only the length is compared. The date and time take 23
  // characters, which is where the next check starts.
  ASSERT_EQ(l.size(), std::string("dd/mm/yyyy hh:nn:ss:zzz : x\r\n").size()) << l;
  EXPECT_EQ(l.substr(23), " : x\r\n");

  ::chmod(FRacine.c_str(), 0500);
  TTraceSimple perdue("Perdue", FRacine + "/impossible/t.txt", false, 1, true);
  perdue.Activer(1);  // the folder cannot be created: the line is dropped silently
  perdue.Tracer("x");
  ::chmod(FRacine.c_str(), 0700);
}

// A trace never grows past the size set: the full file moves to ".1", the older copies up
// to the number kept, the oldest goes.
TEST_F(DossierTemp, TraceSimpleTourneALaTailleDonnee)
{
  // The setting holds for the whole process; it is kept here and put back at the end for the tests
  // that follow.
  const TypeRotationFichiers avant = RotationFichiers();
  struct Cas
  {
    const char* nom;
    TypeRotationFichiers rotation;
    std::vector<std::string> attendus;  // the files left, with their contents
  } cas[] = {
      // Lines of 9 bytes: 25 bytes hold two of them.
      {"deux copies", {25, 2}, {"ligne 5\r\n", "ligne 3\r\nligne 4\r\n", "ligne 1\r\nligne 2\r\n"}},
      {"aucune copie", {25, 0}, {"ligne 5\r\n"}},
      {"sans limite", {0, 2}, {"ligne 1\r\nligne 2\r\nligne 3\r\nligne 4\r\nligne 5\r\n"}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.nom);
    // Each case writes in a folder of its own, so no copy from one case can be counted in another.
    const std::string f = FRacine + "/" + c.nom + "/Etats.traces";
    DefinirRotationFichiers(c.rotation);
    {
      TTraceSimple t(c.nom, f, false, 1, false);
      t.Activer(1);
      for (int i = 1; i <= 5; ++i) t.Tracer("ligne " + std::to_string(i));
    }
    for (std::size_t i = 0; i < c.attendus.size(); ++i)
      EXPECT_EQ(Lire(i == 0 ? f : f + "." + std::to_string(i)), c.attendus[i]) << i;
    EXPECT_FALSE(TPath::Exists(f + "." + std::to_string(c.attendus.size()))) << "no more copies than kept";
  }
  DefinirRotationFichiers(avant);
}

TEST_F(DossierTemp, CustomTraceurNumerosIndentationEtFlux)
{
  TCustomTraceur t(FRacine + "/t.txt");
  std::string recu;
  t.SetOnTraceChangeEvent([&](TCustomTraceur*, const std::string& L) { recu = L; });
  t.SetAvecNumerosDeLigne(true);
  t.SetIndentation(1);
  // The number counts calls, not lines of text: the second line of the same text gets the
  // indentation alone, and the next call gets number 2.
  EXPECT_EQ(TCustomTraceur::TracerChaine(&t, "a\r\nb"), "[     1 ]   a\r\n  b\r\n");
  EXPECT_EQ(recu, "[     1 ]   a\r\n  b\r\n");
  EXPECT_EQ(TCustomTraceur::TracerAttribut(&t, "nom", "val"), "[     2 ]   nom = val\r\n");
  // Empty text, a null tracer and zero paragraph ends all return an empty string and leave nothing
  // in the file.
  EXPECT_EQ(TCustomTraceur::TracerChaine(&t, ""), "");
  EXPECT_EQ(TCustomTraceur::TracerChaine(nullptr, "x"), "");
  EXPECT_EQ(TCustomTraceur::TracerFinParagraphe(&t, 0), "");
  // The indent size is held between 1 and 8, and the indentation never goes below 0.
  t.SetTailleIndent(20);
  EXPECT_EQ(t.TailleIndent(), 8);
  t.SetTailleIndent(0);
  EXPECT_EQ(t.TailleIndent(), 1);
  t.SetIndentation(-3);
  EXPECT_EQ(t.Indentation(), 0);
  // The UTF-8 byte order mark stands once at the head of the file and is absent from the returned
  // and notified text.
  EXPECT_EQ(Lire(FRacine + "/t.txt"), "\xEF\xBB\xBF[     1 ]   a\r\n  b\r\n[     2 ]   nom = val\r\n");
}

TEST_F(DossierTemp, CustomTraceurFichierReserveAuProprietaire)
{
  // A new trace file, and one an older version left readable by all.
  const std::string ancien = FRacine + "/ancien.txt";
  ::close(::open(ancien.c_str(), O_WRONLY | O_CREAT, 0644));
  ::chmod(ancien.c_str(), 0644);
  // The old file shows that the mode is also set on an existing file: a creation mode applies only
  // to a file being created, so 0644 would otherwise stay.
  for (const std::string& f : {FRacine + "/neuf.txt", ancien})
  {
    TCustomTraceur t(f);
    TCustomTraceur::TracerChaine(&t, "AUTH PLAIN ********");
    struct stat etat{};
    ASSERT_EQ(::stat(f.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0600u) << f;
  }
}

TEST(EventLogger, SourceNommeeEtNiveauxVersLeJournalSysteme)
{
  TEventLogger l("/opt/kv/Ponteral.exe", "2026");
  // The source name is the program's file name without folder or extension, then the second
  // argument.
  EXPECT_EQ(l.NomSource(), "Ponteral 2026");
  std::vector<std::pair<int, std::string>> recus;
  std::string ident;
  DefinirEcrivainJournalSysteme([&](const std::string& I, int P, const std::string& M) {
    ident = I;
    recus.emplace_back(P, M);
  });
  l.EcrireMessageErreur("e");
  // The two numbers come before the text in reverse order, as "[2:7] "; calls that give none get
  // no prefix.
  l.EcrireMessageAvertissement("a", 7, 2);
  l.EcrireMessageInformation("i");
  l.EcrireMessageEchecSecurite("s");
  // The writer holds references to recus and ident, so it has to be removed before they go out of
  // scope.
  DefinirEcrivainJournalSysteme(nullptr);
  EXPECT_EQ(ident, "Ponteral 2026");
  ASSERT_EQ(recus.size(), 4u);
  EXPECT_EQ(recus[0], std::make_pair(LOG_ERR, std::string("e")));
  EXPECT_EQ(recus[1], std::make_pair(LOG_WARNING, std::string("[2:7] a")));
  EXPECT_EQ(recus[2].first, LOG_INFO);
  EXPECT_EQ(recus[3].first, LOG_AUTHPRIV | LOG_WARNING);
}
