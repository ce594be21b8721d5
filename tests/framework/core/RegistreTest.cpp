// The registry file: typed values, deletion and sub-keys through the registry class, the
// owner-only file replaced whole, and files written before values had kinds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

#include "framework/core/Registre.h"
#include "framework/core/SystemeHote.h"

namespace registre_test
{
namespace fs = std::filesystem;

// Gives each test an empty temporary directory as XDG_CONFIG_HOME, so that no test sees the
// registry of the user or of another test. The previous environment comes back in TearDown.
class Registre : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the six X in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char m[] = "/tmp/kvregXXXXXX";
    FRacine = ::mkdtemp(m);
    const char* v = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned. An unset
    // variable is kept apart from an empty one, so TearDown can unset it again.
    FAncien = v ? std::optional<std::string>(v) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", (FRacine + "/config").c_str(), 1);
  }
  void TearDown() override
  {
    if (FAncien)
      ::setenv("XDG_CONFIG_HOME", FAncien->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(FRacine);
  }
  static unsigned Mode(const std::string& AChemin)
  {
    struct stat s{};
    // The mask drops the file type bits. A file that cannot be examined gives 0, which cannot pass
    // for the expected 0600.
    return ::stat(AChemin.c_str(), &s) == 0 ? (s.st_mode & 0777) : 0;
  }
  static std::string Contenu(const std::string& AChemin)
  {
    // Binary mode keeps the bytes exact for comparisons before and after a write; a file that
    // cannot be opened reads as an empty string.
    std::ifstream in(AChemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string FRacine;
  std::optional<std::string> FAncien;
};

const std::string Cle = "\\Software\\Kovalin\\Parametres SMTP";

TEST_F(Registre, ValeursTypeesRelues)
{
  TRegistre r;
  // Neither a read opening nor an opening with false creates the key, so both fail on the empty
  // registry; only the third call, with true, makes it.
  EXPECT_FALSE(r.OuvrirCleLecture(Cle));
  EXPECT_FALSE(r.OuvrirCle(Cle, false));
  ASSERT_TRUE(r.OuvrirCle(Cle, true));
  r.EcrireChaine("NomServeur", "smtp.école.fr");
  r.EcrireChaineExpansible("Racine", "%LOCALAPPDATA%\\Courrier");
  r.EcrireEntier("PortIpServeur", 587);
  // Kept as a 32-bit pattern: -2 is 4294967296 - 2 = 4294967294, the number seen in the text form
  // below, while LireEntier gives -2 back.
  r.EcrireEntier("Negatif", -2);
  r.EcrireBinaire("IdClient", {0x00, 0xFF, 0x10});
  // An empty binary is a value in its own right: it reads back empty, whereas a missing binary
  // raises.
  r.EcrireBinaire("Vide", {});

  // A second object reads while the first is still open, so the writes must be visible without
  // closing the writer.
  TRegistre l;
  ASSERT_TRUE(l.OuvrirCleLecture("Software\\Kovalin\\Parametres SMTP\\")) << "same key written otherwise";
  EXPECT_EQ(l.LireChaine("NomServeur"), "smtp.école.fr");
  EXPECT_EQ(l.LireChaine("Racine"), "%LOCALAPPDATA%\\Courrier") << "a string read takes an expandable one";
  EXPECT_EQ(l.LireEntier("PortIpServeur"), 587);
  EXPECT_EQ(l.LireEntier("Negatif"), -2);
  EXPECT_EQ(l.LireBinaire("IdClient"), (std::vector<std::uint8_t>{0x00, 0xFF, 0x10}));
  EXPECT_TRUE(l.LireBinaire("Vide").empty());
  // Only the string read has a default for a missing value; integers and binaries raise, as the
  // cases below check.
  EXPECT_EQ(l.LireChaine("Absente"), "");
  TypeGenreValeurRegistre genre{};
  ASSERT_TRUE(l.GenreValeur("Racine", genre));
  EXPECT_EQ(genre, TypeGenreValeurRegistre::ChaineExpansible);
  EXPECT_FALSE(l.GenreValeur("Absente", genre));

  // A value of another kind, or a missing integer or binary, is an error of the reader.
  struct Cas
  {
    const char* Nom;
    // The lambdas hold the reader by reference and run only in the loop, each under its own
    // EXPECT_THROW.
    std::function<void()> Lire;
  } cas[] = {
      {"chaîne lue en entier", [&] { l.LireEntier("NomServeur"); }},
      {"entier lu en chaîne", [&] { l.LireChaine("PortIpServeur"); }},
      {"binaire lu en chaîne", [&] { l.LireChaine("IdClient"); }},
      {"chaîne lue en binaire", [&] { l.LireBinaire("NomServeur"); }},
      {"entier absent", [&] { l.LireEntier("Absente"); }},
      {"binaire absent", [&] { l.LireBinaire("Absente"); }},
      {"écriture d'une clé ouverte en lecture", [&] { l.EcrireEntier("PortIpServeur", 25); }},
  };
  for (const Cas& c : cas) EXPECT_THROW(c.Lire(), ERegistre) << c.Nom;
  // The refused write of 25 left the value unchanged.
  EXPECT_EQ(l.LireEntier("PortIpServeur"), 587);

  // Rewriting a value changes its kind; the text form of every kind for the older readers.
  r.EcrireChaine("PortIpServeur", "25");
  TValeursRegistre textes;
  ASSERT_TRUE(TRegistreXml::LireCle(Cle, textes));
  EXPECT_EQ(textes, (TValeursRegistre{{"NomServeur", "smtp.école.fr"},
                                      {"Racine", "%LOCALAPPDATA%\\Courrier"},
                                      {"PortIpServeur", "25"},
                                      {"Negatif", "4294967294"},
                                      {"IdClient", "00FF10"},
                                      {"Vide", ""}}));
}

TEST_F(Registre, SuppressionDeValeurs)
{
  TRegistre r;
  ASSERT_TRUE(r.OuvrirCle(Cle, true));
  r.EcrireChaine("ExpirationJetonAcces", "2026-01-01T00:00:00.000Z");
  r.EcrireBinaire("JetonAcces", {1});
  r.EcrireEntier("TimeOut", 10000);
  // The result tells whether a value was really removed, so a repeated call gives false without
  // raising.
  EXPECT_TRUE(r.SupprimerValeur("JetonAcces"));
  EXPECT_FALSE(r.SupprimerValeur("JetonAcces")) << "already gone";
  EXPECT_FALSE(r.ValeurExiste("JetonAcces"));
  EXPECT_TRUE(r.ValeurExiste("TimeOut"));

  TRegistre l;
  ASSERT_TRUE(l.OuvrirCleLecture(Cle));
  // On a key opened for reading, deletion answers false, where EcrireEntier raises ERegistre.
  EXPECT_FALSE(l.SupprimerValeur("TimeOut")) << "read-only";
  EXPECT_TRUE(l.ValeurExiste("TimeOut"));
  // A name that is not there does not make the call fail as long as the key exists; a missing key
  // does.
  EXPECT_TRUE(TRegistreXml::SupprimerValeurs(Cle, {"ExpirationJetonAcces", "Absente"}));
  EXPECT_FALSE(TRegistreXml::SupprimerValeurs("Software\\Absente", {"TimeOut"}));
  TValeursRegistre textes;
  ASSERT_TRUE(TRegistreXml::LireCle(Cle, textes));
  EXPECT_EQ(textes, (TValeursRegistre{{"TimeOut", "10000"}}));
}

TEST_F(Registre, SousClesDansLOrdreDuRegistre)
{
  const std::string profils = "\\Software\\Microsoft\\Windows Messaging Subsystem\\Profiles";
  ASSERT_TRUE(TRegistreXml::EcrireValeursTypees(profils + "\\Outlook\\b2\\9375CFF0", {TypeValeurRegistre::Entier32("SMTP Port", 25)}));
  // An empty list of values still creates the key itself.
  ASSERT_TRUE(TRegistreXml::EcrireValeursTypees(profils + "\\Outlook\\A1", {}));
  ASSERT_TRUE(TRegistreXml::EcrireValeursTypees(profils + "\\Outlook\\c3", {}));
  ASSERT_TRUE(TRegistreXml::EcrireValeursTypees(profils + "\\Autre", {}));

  TRegistre r;
  // Keys above a written one exist, with no value of their own.
  ASSERT_TRUE(r.OuvrirCleLecture(profils));
  // Only direct children are listed, and sorted: Autre comes first though it was written last.
  EXPECT_EQ(r.SousCles(), (std::vector<std::string>{"Autre", "Outlook"}));
  ASSERT_TRUE(r.OuvrirCleLecture(profils + "\\Outlook"));
  EXPECT_EQ(r.SousCles(), (std::vector<std::string>{"A1", "b2", "c3"})) << "letter case ignored";
  ASSERT_TRUE(r.OuvrirCleLecture(profils + "\\Outlook\\b2"));
  EXPECT_EQ(r.SousCles(), (std::vector<std::string>{"9375CFF0"}));
  // The value belongs to 9375CFF0, one level down; a key does not show the values of its sub-keys.
  EXPECT_FALSE(r.ValeurExiste("SMTP Port"));
  ASSERT_TRUE(r.OuvrirCleLecture(profils + "\\Outlook\\b2\\9375CFF0"));
  EXPECT_TRUE(r.SousCles().empty());
  EXPECT_EQ(r.LireEntier("SMTP Port"), 25);
  // A key whose name only begins like another is not below it.
  EXPECT_FALSE(r.OuvrirCleLecture(profils + "\\Out"));
  std::vector<std::string> noms;
  // Out is a prefix of Outlook, so a search comparing only the beginning of paths, without the
  // separator, would wrongly find it.
  EXPECT_FALSE(TRegistreXml::ListerSousCles(profils + "\\Out", noms));
}

TEST_F(Registre, FichierDuSeulProprietaireRemplaceEntier)
{
  const std::string fichier = TRegistreXml::CheminFichier();
  // ofstream creates the file but not its directories.
  fs::create_directories(fs::path(fichier).parent_path());
  // A file of an earlier version: strings only, readable by all.
  {
    // The stream is a temporary, destroyed at the end of the statement; the text is therefore
    // flushed and closed before chmod and the first read.
    std::ofstream(fichier) << "<?xml version=\"1.0\"?>\n<Registre><Cle Nom=\"Software\\Kovalin\\Locales\">"
                              "<Valeur Nom=\"/usr/bin/consoral\">1036</Valeur></Cle></Registre>\n";
  }
  ::chmod(fichier.c_str(), 0644);
  TRegistre r;
  ASSERT_TRUE(r.OuvrirCleLecture("\\Software\\Kovalin\\Locales"));
  TypeGenreValeurRegistre genre{};
  ASSERT_TRUE(r.GenreValeur("/usr/bin/consoral", genre));
  // A value with no Type attribute is taken as a plain string, which keeps the older files
  // readable.
  EXPECT_EQ(genre, TypeGenreValeurRegistre::Chaine);
  EXPECT_EQ(r.LireChaine("/usr/bin/consoral"), "1036");

  // Any write leaves the file its owner's alone, the older values kept.
  ASSERT_TRUE(r.OuvrirCle(Cle, true));
  r.EcrireBinaire("MotDePasseChiffre", {0xAB});
  // The file was 0644 just before: the write must tighten the rights of an existing file, not just
  // those of a new one.
  EXPECT_EQ(Mode(fichier), 0600u);
  EXPECT_FALSE(fs::exists(fichier + ".tmp"));
  TValeursRegistre textes;
  ASSERT_TRUE(TRegistreXml::LireCle("Software\\Kovalin\\Locales", textes));
  EXPECT_EQ(textes, (TValeursRegistre{{"/usr/bin/consoral", "1036"}}));
  // Strings are still written as the older readers expect them.
  const std::string avant = Contenu(fichier);
  // Binary carries a Type and uppercase hexadecimal digits; the plain string below must stay
  // without a Type.
  EXPECT_NE(avant.find("<Valeur Nom=\"MotDePasseChiffre\" Type=\"Binaire\">AB</Valeur>"), std::string::npos) << avant;
  EXPECT_NE(avant.find("<Valeur Nom=\"/usr/bin/consoral\">1036</Valeur>"), std::string::npos) << avant;

  // A write that cannot finish raises and leaves the file as it was.
  fs::create_directories(fichier + ".tmp/occupe");
  // A directory that is not empty now sits at the temporary file's path, so it cannot be opened as
  // a file and the write fails before the real file is touched.
  EXPECT_THROW(r.EcrireEntier("PortIpServeur", 587), ERegistre);
  EXPECT_EQ(Contenu(fichier), avant);
  fs::remove_all(fichier + ".tmp");

  // A damaged file is neither read nor replaced.
  { std::ofstream(fichier) << "<Registre><Cle"; }
  EXPECT_FALSE(r.OuvrirCleLecture(Cle));
  // Even an opening that may create the key is refused; accepting it would let the next write
  // replace the damaged content with a nearly empty registry.
  EXPECT_FALSE(r.OuvrirCle(Cle, true));
  EXPECT_FALSE(TRegistreXml::EcrireValeurs(Cle, {{"NomServeur", "x"}}));
  EXPECT_EQ(Contenu(fichier), "<Registre><Cle");
}

TEST_F(Registre, ValeurAbimeeALaMainIgnoree)
{
  const std::string fichier = TRegistreXml::CheminFichier();
  fs::create_directories(fs::path(fichier).parent_path());
  // One bad value per rule: a trailing letter after the digits, 4294967296 which is one above the
  // 32-bit maximum, an odd number of hexadecimal digits, digits that are not hexadecimal, and an
  // unknown Type. The last entry is the highest integer accepted.
  std::ofstream(fichier) << "<Registre><Cle Nom=\"K\">"
                            "<Valeur Nom=\"a\" Type=\"Entier32\">12x</Valeur>"
                            "<Valeur Nom=\"b\" Type=\"Entier32\">4294967296</Valeur>"
                            "<Valeur Nom=\"c\" Type=\"Binaire\">ABC</Valeur>"
                            "<Valeur Nom=\"d\" Type=\"Binaire\">zz</Valeur>"
                            "<Valeur Nom=\"e\" Type=\"Inconnu\">1</Valeur>"
                            "<Valeur Nom=\"f\" Type=\"Entier32\">4294967295</Valeur>"
                            "</Cle></Registre>";
  TValeursTypeesRegistre valeurs;
  ASSERT_TRUE(TRegistreXml::LireValeurs("K", valeurs));
  // Bad values are dropped one by one: the key still reads successfully and keeps its good value.
  EXPECT_EQ(valeurs, (TValeursTypeesRegistre{TypeValeurRegistre::Entier32("f", 0xFFFFFFFFu)}));
}
}  // namespace registre_test
