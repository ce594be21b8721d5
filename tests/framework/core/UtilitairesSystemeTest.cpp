/*
 * Exercises the helpers that stand between the program and its host: rounding, paths and folder
 * deletion, registry-style settings, trace files, error texts, memory figures, languages and
 * regional formats. Much of this depends on process-wide state, so environment variables are
 * changed through a guard that restores them, and tests that touch the disk work in a temporary
 * folder that also serves as the home folder. Regional settings are kept between calls, so a
 * changed locale variable counts only after they are read again.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "framework/core/CodeLangueCourante.h"
#include "framework/core/CustomTraceur.h"
#include "framework/core/Dates.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Flux.h"
#include "framework/core/MethodesMathematique.h"
#include "framework/core/ParametresRegionaux.h"
#include "framework/core/Path.h"
#include "framework/core/SystemeHote.h"

namespace
{
// Sets environment variables for one test and puts the previous values back.
class TEnvironnement
{
public:
  // Records the value found at each call, even for a variable already set by this object. A null
  // AValeur removes the variable, which is not the same as setting it to an empty text.
  void Definir(const char* ANom, const char* AValeur)
  {
    const char* v = std::getenv(ANom);
    // Copied into a string before setenv runs, because the pointer from getenv may not survive a
    // change to the environment. nullopt marks a variable that did not exist.
    FAnciennes.emplace_back(ANom, v ? std::optional<std::string>(v) : std::nullopt);
    if (AValeur)
      ::setenv(ANom, AValeur, 1);
    else
      ::unsetenv(ANom);
  }
  ~TEnvironnement()
  {
    // Newest first, so the oldest record wins. With TMPDIR set twice, the list holds the original
    // and then "/var/tmp"; going backwards restores "/var/tmp" first and the original last.
    for (auto i = FAnciennes.rbegin(); i != FAnciennes.rend(); ++i)
    {
      if (i->second)
        ::setenv(i->first.c_str(), i->second->c_str(), 1);
      else
        ::unsetenv(i->first.c_str());
    }
    // Must follow the loop: the settings are read from the environment, and the next test would
    // otherwise inherit this one's locale.
    RelireParametresRegionaux();
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FAnciennes;
};

// Gives each test its own folder as HOME. FEnv is a member, so the variables come back after
// TearDown has removed the folder.
class Dossier : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A writable array, because mkdtemp replaces the X characters in place.
    char m[] = "/tmp/kvutilXXXXXX";
    FRacine = ::mkdtemp(m);
    FEnv.Definir("HOME", FRacine.c_str());
    FEnv.Definir("XDG_CONFIG_HOME", (FRacine + "/config").c_str());
  }
  void TearDown() override
  {
    // Rights are given back first: a test may stop while a folder is still read-only, and rm could
    // not empty it.
    std::system(("chmod -R u+rwx '" + FRacine + "' 2>/dev/null; rm -rf '" + FRacine + "'").c_str());
  }
  std::string FRacine;
  TEnvironnement FEnv;
};

void Ecrire(const std::string& AChemin, const std::string& ATexte) { std::ofstream(AChemin) << ATexte; }
bool Existe(const std::string& AChemin)
{
  // lstat looks at the link itself, so a link whose target is gone still counts as present.
  struct stat s;
  return ::lstat(AChemin.c_str(), &s) == 0;
}
}  // namespace

TEST(DoubleEnEntier, ModesEtBornes)
{
  using M = TMethodesMathematique;
  // Halves go upwards: 2.5 gives 3 and -2.5 gives -2. The directed modes first accept a value
  // almost equal to an integer, so 2.9999999999999 rounded down is 3 while 2.99 is 2. Results stop
  // at 2147483647 on both sides, which makes even -2147483648 come back as -2147483647. NaN gives
  // 0.
  struct Cas
  {
    double Valeur;
    M::TypeArrondi Mode;
    std::int32_t Attendu;
  } cas[] = {
      {2.5, M::arPlusProche, 3},           {-2.5, M::arPlusProche, -2},        {2.4999, M::arPlusProche, 2},
      {2.9999999999999, M::arInferieur, 3}, {2.99, M::arInferieur, 2},          {-2.5, M::arInferieur, -3},
      {3.0000000000001, M::arSuperieur, 3}, {3.01, M::arSuperieur, 4},          {-2.7, M::arVersZero, -2},
      {2.7, M::arVersZero, 2},             {-2.9999999999999, M::arVersZero, -3}, {0.0, M::arVersZero, 0},
      {1e12, M::arPlusProche, 2147483647}, {1e12, M::arVersZero, 2147483647},  {-1e12, M::arInferieur, -2147483647},
      {-1e12, M::arSuperieur, -2147483647}, {-2147483648.0, M::arPlusProche, -2147483647},
      {NAN, M::arPlusProche, 0},
  };
  for (const auto& c : cas)
    EXPECT_EQ(M::DoubleEnEntier(c.Valeur, c.Mode), c.Attendu) << c.Valeur << " mode " << int(c.Mode);
}

TEST(Chemins, RepertoireCommunEtVariables)
{
  // The common part is made of whole, case-sensitive path elements and ends with a slash: "/A/B"
  // and "/A/BC" share "/A/", not "/A/B". Relative paths with nothing in common give an empty text.
  struct Cas
  {
    const char* A;
    const char* B;
    const char* Attendu;
  } cas[] = {
      {"/A/B/x.txt", "/A/BC/y.txt", "/A/"}, {"/A", "/A", "/A/"},       {"/A/", "/A/B", "/A/"},
      {"/A/B", "/a/b", "/"},               {"A/B", "C/D", ""},          {"", "/A", "/"},
      {"rel/x", "rel/y", "rel/"},
  };
  for (const auto& c : cas) EXPECT_EQ(TPath::RepertoireCommun(c.A, c.B), c.Attendu) << c.A << " | " << c.B;

  TEnvironnement env;
  env.Definir("KV_ESSAI_A", "/srv/a");
  env.Definir("KV_ESSAI_ABSENT", nullptr);
  // The value is inserted as it is, so a slash before the variable and the one that opens its
  // value both stay.
  EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement("%KV_ESSAI_A%/x/%KV_ESSAI_A%"), "/srv/a/x//srv/a");
  EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement("%KV_ESSAI_ABSENT%/x"), "%KV_ESSAI_ABSENT%/x");
  EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement("100%"), "100%");
  // The first percent sign is plain text; the second one opens the name.
  EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement("%%KV_ESSAI_A%"), "%/srv/a");
  EXPECT_EQ(TPath::SubstituerVariablesDEnvironnement(""), "");

  env.Definir("TMPDIR", "/var/tmp");
  EXPECT_EQ(GetRepertoireTemporaire(), "/var/tmp/");
  env.Definir("TMPDIR", nullptr);
  EXPECT_EQ(GetRepertoireTemporaire(), "/tmp/");
}

// A read-only file and folder go; a link to an outside folder goes without what it points to.
TEST_F(Dossier, SuppressionDUneArborescence)
{
  const std::string arbre = FRacine + "/arbre", dehors = FRacine + "/dehors";
  // Neither arbre nor sous exists yet, so the call has to create the parents too.
  ASSERT_TRUE(TDirectory::CreateDirectory(arbre + "/sous/profond"));
  ASSERT_TRUE(TDirectory::CreateDirectory(dehors));
  Ecrire(dehors + "/precieux.txt", "à garder");
  Ecrire(arbre + "/lecture-seule.txt", "x");
  ::chmod((arbre + "/lecture-seule.txt").c_str(), 0444);
  // Written before the folder loses its write permission. Removing an entry depends on the rights
  // of its folder, not of the file, so this folder must be made writable again before f.txt can
  // go.
  Ecrire(arbre + "/sous/profond/f.txt", "y");
  ::chmod((arbre + "/sous/profond").c_str(), 0555);
  ASSERT_EQ(::symlink(dehors.c_str(), (arbre + "/sous/lien").c_str()), 0);
  ASSERT_EQ(::symlink((dehors + "/precieux.txt").c_str(), (arbre + "/lien-fichier").c_str()), 0);
  // Exists says true for a link to a folder, so it cannot tell the deletion which entries must not
  // be entered.
  EXPECT_TRUE(TDirectory::Exists(arbre + "/sous/lien")) << "links followed";

  EXPECT_TRUE(TDirectory::Delete(arbre, true));
  EXPECT_FALSE(Existe(arbre));
  EXPECT_TRUE(Existe(dehors + "/precieux.txt"));
  EXPECT_FALSE(TDirectory::Delete(arbre, true)) << "a missing folder";

  // A link given itself is removed as a link.
  ASSERT_EQ(::symlink(dehors.c_str(), (FRacine + "/lien").c_str()), 0);
  EXPECT_TRUE(TDirectory::Delete(FRacine + "/lien", true));
  EXPECT_TRUE(Existe(dehors + "/precieux.txt"));

  // Filtered content; a folder that is not empty stays without ARecursive.
  Ecrire(dehors + "/a.log", "");
  Ecrire(dehors + "/b.log", "");
  // precieux.txt does not match and stays, which leaves the folder non-empty for the non-recursive
  // Delete below.
  EXPECT_TRUE(TDirectory::DeleteContent(dehors, "*.log"));
  EXPECT_FALSE(Existe(dehors + "/a.log"));
  EXPECT_TRUE(Existe(dehors + "/precieux.txt"));
  EXPECT_FALSE(TDirectory::Delete(dehors, false));
  // A missing folder has no content left to remove and counts as success, unlike in Delete above.
  EXPECT_TRUE(TDirectory::DeleteContent(FRacine + "/absent", "*"));
}

TEST_F(Dossier, ValeursDuRegistre)
{
  TRegistre r;
  // Nothing has been written under the new home folder, so the path itself is missing. A known
  // path with an unknown name gives a different message, checked further down.
  EXPECT_EQ(r.LireUserClef("\\Software\\Kovalin\\Essai", "Nom"), "");
  EXPECT_TRUE(r.WasError());
  EXPECT_EQ(r.ErrorMessage(), "OpenKey failed for path \"\\Software\\Kovalin\\Essai\"");
  r.EcrireUserClef("\\Software\\Kovalin\\Essai", "Nom", "valeur é");
  EXPECT_FALSE(r.WasError());
  EXPECT_EQ(r.LireClef("\\Software\\Kovalin\\Essai", "Nom"), "valeur é");
  EXPECT_EQ(r.LireUserClef("Software\\Kovalin\\Essai", "Nom"), "valeur é") << "the same key";
  EXPECT_EQ(r.LireClef("\\Software\\Kovalin\\Essai", "Absente"), "");
  EXPECT_TRUE(r.WasError());
  EXPECT_EQ(r.ErrorMessage(), "Key \"Absente\" not found in path \"\\Software\\Kovalin\\Essai\"");
  r.LireClef("\\Software\\Kovalin\\Essai", "Nom");
  EXPECT_FALSE(r.WasError()) << "each operation clears the flag";

  // The configuration folder cannot be created: the key is reported.
  FEnv.Definir("XDG_CONFIG_HOME", "/proc/kv-impossible");
  // The same object meets the new variable, so the folder must be looked up again for this write
  // and not kept from the earlier ones.
  r.EcrireUserClef("\\Software\\Kovalin\\Essai", "Nom", "v");
  EXPECT_TRUE(r.WasError());
  EXPECT_EQ(r.ErrorMessage(), "CreateKey failed for path \"\\Software\\Kovalin\\Essai\"");
}

TEST_F(Dossier, TraceurEnMemoireSansFichier)
{
  const std::string fichier = FRacine + "/trace.txt";
  Ecrire(fichier, "avant\r\n");
  {
    TCustomTraceur t(fichier);
    // The stream's type tells where the trace goes: a memory stream means that no file could be
    // used.
    EXPECT_EQ(dynamic_cast<TMemoryStream*>(t.Stream()), nullptr);
    TCustomTraceur::TracerChaine(&t, "ligne");
    // Another tracer on the same file may not write it: it keeps its trace in memory.
    TCustomTraceur second(fichier);
    EXPECT_NE(dynamic_cast<TMemoryStream*>(second.Stream()), nullptr);
  }
  // Read after both tracers are destroyed, so the first one has finished with the file.
  std::ifstream in(fichier);
  std::string contenu((std::istreambuf_iterator<char>(in)), {});
  // rfind from position 0 is a "starts with" test: the earlier content must be kept and the trace
  // added after it.
  EXPECT_EQ(contenu.rfind("avant\r\n", 0), 0u);
  EXPECT_NE(contenu.find("ligne"), std::string::npos);

  TCustomTraceur sansFichier;
  EXPECT_NE(dynamic_cast<TMemoryStream*>(sansFichier.Stream()), nullptr);
  TCustomTraceur impossible(FRacine + "/absent/trace.txt");
  EXPECT_NE(dynamic_cast<TMemoryStream*>(impossible.Stream()), nullptr);
  TCustomTraceur::TracerChaine(&impossible, "gardée en mémoire");
  EXPECT_GT(impossible.Stream()->GetSize(), 0);
}

TEST(ErreursSysteme, ExceptionDepuisUnTexte)
{
  // The numbered places are filled by the code, the system's text for it, and the last argument,
  // in that order.
  const EOSError e = CreerExceptionErreurSystemeTexte("Échec de la fonction recvfrom [%0:d] : %1:s (%2:s)", 104,
                                                       "socket");
  EXPECT_EQ(e.ErrorCode(), 104u);
  EXPECT_EQ(e.Message(), "Échec de la fonction recvfrom [104] : " + MessageErreurSysteme(104) + " (socket)");
}

// The system's texts are French whatever the process's locale (the console runs under the
// user's, an administrator's shell may be in C); without French messages, the code.
TEST(ErreursSysteme, TexteEnFrancaisQuelQueSoitLaLocale)
{
  // Only probes for the locale: newlocale leaves the process's own locale alone, and the object is
  // freed at once.
  const locale_t fr = ::newlocale(LC_ALL_MASK, "fr_FR.UTF-8", static_cast<locale_t>(nullptr));
  const bool francais = fr != nullptr;
  if (fr) ::freelocale(fr);
  if (!francais) GTEST_SKIP() << "fr_FR.UTF-8 is not installed (scripts/install-deps makes it)";
  const struct
  {
    std::uint32_t Code;
    const char* Texte;
  } cas[] = {{EINVAL, "Argument invalide"}, {EADDRINUSE, "Adresse déjà utilisée"}, {ECONNREFUSED, "Connexion refusée"}};
  const char* avant = std::setlocale(LC_ALL, nullptr);
  // Copied, because a later setlocale call may overwrite the text it returned.
  const std::string locale = avant ? avant : "C";
  for (const char* processus : {"C", "en_US.UTF-8"})
  {
    std::setlocale(LC_ALL, processus);
    for (const auto& c : cas) EXPECT_EQ(MessageErreurSysteme(c.Code), c.Texte) << processus << " " << c.Code;
    // A text the C library does not translate: the code.
    EXPECT_EQ(TexteSystemeEnFrancais([] { return std::string("sans traduction"); }, 42), "erreur 42") << processus;
  }
  // The locale belongs to the whole process, so later tests would inherit the last one tried.
  std::setlocale(LC_ALL, locale.c_str());
}

TEST(Memoire, OctetsPrivesDuProcessus)
{
  const std::int64_t avant = TMemory::ProcessMemory();
  EXPECT_GT(avant, 0);
  // Filling with 1 writes to the pages, so the system really has to provide them. Half the size is
  // asked for below, since part of the block may come from memory the process already held.
  std::vector<char> bloc(64 << 20, 1);
  EXPECT_GE(TMemory::ProcessMemory(), avant + (32 << 20)) << "64 MB touched";
  AutoriserMessagesFenetre(nullptr, {0x004A, 0});
}

TEST(Langues, NomsPreferesDepuisLEnvironnement)
{
  TEnvironnement env;
  // A null means the variable is unset. Row one takes the LANGUAGE list in order and then adds
  // LANG; row two lets LC_ALL hide the others and drops the encoding and the modifier; row three
  // skips an empty LANGUAGE; row four turns the C locale into en-US.
  struct Cas
  {
    const char* Language;
    const char* LcAll;
    const char* LcMessages;
    const char* Lang;
    std::vector<std::string> Attendu;
  } cas[] = {
      {"fr_FR:en", nullptr, nullptr, "de_DE.UTF-8", {"fr-FR", "en", "de-DE"}},
      {nullptr, "fr_BE.UTF-8@euro", "C", "fr_BE.UTF-8", {"fr-BE"}},
      {"", nullptr, "es_ES.UTF-8", nullptr, {"es-ES"}},
      {nullptr, nullptr, nullptr, "C.UTF-8", {"en-US"}},
  };
  for (const auto& c : cas)
  {
    // All four variables are set for each row, so nothing is left from the row before.
    env.Definir("LANGUAGE", c.Language);
    env.Definir("LC_ALL", c.LcAll);
    env.Definir("LC_MESSAGES", c.LcMessages);
    env.Definir("LANG", c.Lang);
    EXPECT_EQ(GetNomsLanguesUIPreferees(), c.Attendu) << c.Attendu[0];
    EXPECT_EQ(GetLanguesPrefereesThread(), c.Attendu);
  }
}

// The short date form read from strftime's: a two-digit year stays two digits.
TEST(ParametresRegionaux, FormatDateCourteDepuisStrftime)
{
  // %D stands for %m/%d/%y and %F for %Y-%m-%d, so both are expanded. %e gives dd, and the E
  // modifier in %Ey is passed over. An empty pattern gives the default form and leaves the
  // caller's separator alone, which the '#' shows.
  struct
  {
    const char* Brut;
    const char* Format;
    char Separateur;
  } cas[] = {{"%d/%m/%Y", "dd/MM/yyyy", '/'}, {"%m/%d/%y", "MM/dd/yy", '/'},  {"%d.%m.%y", "dd.MM.yy", '.'},
             {"%Y-%m-%d", "yyyy-MM-dd", '-'}, {"%y-%m-%d", "yy-MM-dd", '-'},  {"%D", "MM/dd/yy", '/'},
             {"%F", "yyyy-MM-dd", '-'},       {"%e/%m/%Ey", "dd/MM/yy", '/'}, {"", "MM/dd/yyyy", '#'}};
  for (const auto& c : cas)
  {
    char sep = '#';
    EXPECT_EQ(FormatDateCourteDepuisStrftime(c.Brut, sep), c.Format) << c.Brut;
    EXPECT_EQ(sep, c.Separateur) << c.Brut;
  }
}

// The time separator: the character after the hours, through the composite forms.
TEST(ParametresRegionaux, SeparateurHeureDepuisStrftime)
{
  // %r is looked up in the AmPm text; when that is %r again, the search must end with ':' and not
  // go round for ever. In "%p %I.%M" the space after %p is ignored, because only what follows the
  // hours counts. With nothing after the hours, ':' is used.
  struct
  {
    const char* Brut;
    const char* AmPm;
    char Separateur;
  } cas[] = {{"%H:%M:%S", "", ':'}, {"%T", "", ':'},        {"%R", "", ':'},          {"%r", "%I:%M:%S %p", ':'},
             {"%H.%M.%S", "", '.'}, {"%Hh%M", "", 'h'},      {"%r", "%I.%M.%S %p", '.'}, {"%r", "%r", ':'},
             {"%OH:%OM", "", ':'},  {"%p %I.%M", "", '.'},   {"", "", ':'},            {"%H", "", ':'}};
  for (const auto& c : cas) EXPECT_EQ(SeparateurHeureDepuisStrftime(c.Brut, c.AmPm), c.Separateur) << c.Brut << " / " << c.AmPm;
}

TEST(ParametresRegionaux, LusDansLaLocaleDeLEnvironnement)
{
  TEnvironnement env;
  struct Cas
  {
    const char* Locale;
    const char* Decimal;
    const char* FormatCourt;
    const char* Affichage;
    const char* Masque;
  } cas[] = {
      {"fr_FR.UTF-8", ",", "dd/MM/yyyy", "dd/mm/yyyy", "!90\\/90\\/0000;1;0"},
      {"en_US.UTF-8", ".", "MM/dd/yyyy", "mm/dd/yyyy", "!90\\/90\\/0000;1;0"},
      // The C locale writes two-digit years ("%m/%d/%y"); the masks keep four.
      {"C", ".", "MM/dd/yy", "mm/dd/yyyy", "!90\\/90\\/0000;1;0"},
  };
  for (const auto& c : cas)
  {
    env.Definir("LC_ALL", c.Locale);
    // Without this call the settings of the previous row would still be in force.
    RelireParametresRegionaux();
    EXPECT_EQ(ParametresRegionaux()->SeparateurDecimal, c.Decimal) << c.Locale;
    EXPECT_EQ(SeparateurCentiemes(), c.Decimal) << c.Locale;
    EXPECT_EQ(SymbolesDuree().SeparateurDecimal, c.Decimal) << c.Locale;
    std::string format, affichage, masque, vide;
    char sep = 0;
    FormatDateCourteUtilisateur(format, sep);
    EXPECT_EQ(format, c.FormatCourt) << c.Locale;
    EXPECT_EQ(sep, '/');
    FormatsDateCourte(affichage, masque, vide);
    EXPECT_EQ(affichage, c.Affichage) << c.Locale;
    EXPECT_EQ(masque, c.Masque) << c.Locale;
  }
  // Reads a named locale directly, whatever the environment says. Days count from Sunday at 0, so
  // index 2 is "mar." (mardi); months count from January at 0, so index 2 is "mars".
  const TParametresRegionaux fr = LireParametresRegionaux("fr_FR.UTF-8");
  EXPECT_EQ(fr.NomsJoursCourts[2], "mar.");
  EXPECT_EQ(fr.NomsMoisLongs[2], "mars");
  // A narrow no-break space takes three bytes in UTF-8, so this separator has to be a text and not
  // a char.
  EXPECT_EQ(fr.SeparateurMilliers, "\u202F");
  EXPECT_EQ(fr.SeparateurHeure, ':');
  EXPECT_EQ(LireParametresRegionaux("en_US.UTF-8").SeparateurHeure, ':');
  EXPECT_EQ(LireParametresRegionaux("xx_XX.INCONNUE").SeparateurDecimal, ".") << "unknown: the C settings";
  EXPECT_STREQ(CaractereHeure, "h");
  EXPECT_STREQ(TexteMinute, "mn");
  EXPECT_STREQ(CaractereSeconde, "s");
}
