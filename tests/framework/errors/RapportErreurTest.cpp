/*
 * Checks the XML document built from an error report, and the choice of the address it goes to.
 * Identification and Contenu supply fixed data, which each test uses as it is or with a few texts
 * replaced by awkward ones. The result is compared with a fixture or searched for the expected
 * elements, and in several tests also handed to xmllint, which must be on the path. Dates are
 * written with the offset of the local zone, so tests that look at them set TZ first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "framework/core/OptionsKovalin.h"
#include "framework/errors/RapportErreur.h"

namespace
{
// Sets TZ for the scope, and puts the previous one back.
class TFuseauHoraire
{
public:
  explicit TFuseauHoraire(const char* ATz)
  {
    // The value is copied, as the pointer from getenv may not survive the setenv below. FAvait
    // tells a variable that was empty from one that was not set.
    if (const char* p = std::getenv("TZ")) FAvant = p, FAvait = true;
    setenv("TZ", ATz, 1);
    // Makes the C library take the new TZ into account; the destructor does the same after putting
    // the old one back.
    tzset();
  }
  ~TFuseauHoraire()
  {
    if (FAvait)
      setenv("TZ", FAvant.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  std::string FAvant;
  bool FAvait = false;
};

std::string Lire(const std::string& AFichier)
{
  // Binary, so that the comparison is byte for byte. A file that cannot be opened gives an empty
  // string, and the comparison then fails.
  std::ifstream f(AFichier, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TypeIdentificationRapportErreur Identification()
{
  return {"MIRELTO", "ZORORO", "FR", TypeVersion{2, 1, 0, 7}, "64bit", ""};
}

// 15 January 2026, 10:20:30.456, local time.
constexpr double DATE_HIVER = 46037.0 + (10 * 3600 + 20 * 60 + 30.456) / 86400.0;

// The cause and the comment carry markup characters, an accent and an apostrophe on purpose, to
// exercise the escaping.
TypeContenuRapportErreur Contenu()
{
  // The date is a count of days: 37230.456 seconds over 86400 for the time. A double of this size
  // resolves less than a microsecond, so the milliseconds survive.
  TypeContenuRapportErreur c;
  c.Date = DATE_HIVER;
  c.IdClient = "";
  c.IdMachine = "relais.exemple.lan";
  c.Os = "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64";
  c.ClassName = "EAccessViolation";
  c.CauseTechnique = "Accès refusé & <fin>";
  c.AffichageCourant = "Accueil";
  c.FormatDecimal = ",";
  c.Commentaire = "L'erreur <vue> deux fois";
  c.Admin = true;
  c.DisqueDistant = false;
  return c;
}
}  // namespace

TEST(RapportErreur, DocumentEqualsItsFixture)
{
  // The fixture holds one fixed offset, so the zone cannot be left to the machine.
  TFuseauHoraire tz("Europe/Paris");
  const std::string doc = TServiceRapportErreur::Document(Identification(), Contenu());
  const std::string fixture = std::string(KV_DOSSIER_DONNEES) + "/rapport-erreur.xml";
  EXPECT_EQ(doc, Lire(fixture));
  // A well-formed document for an outside reader too.
  const std::string fichier = "/tmp/kv-rapport-erreur-" + std::to_string(getpid()) + ".xml";
  std::ofstream(fichier, std::ios::binary) << doc;
  // The exit status is 0 only for a well-formed document; a missing xmllint fails the test too,
  // its message being discarded.
  EXPECT_EQ(std::system(("xmllint --noout " + fichier + " 2>/dev/null").c_str()), 0);
  std::remove(fichier.c_str());
}

// A message may carry anything, terminal colours included: the document stays well-formed,
// each control character that XML cannot hold becoming a space.
TEST(RapportErreur, ControlCharactersInTextsKeepTheDocumentValid)
{
  TypeContenuRapportErreur c = Contenu();
  // Escape and \x01 become spaces, while \x7f, tab and newline are allowed in XML 1.0 and stay as
  // they are.
  c.CauseTechnique = std::string("\x1b[31mrouge\x1b[0m\x01\x7f") + "\tfin\nligne";
  // The literal is cut in two because "a" is a hexadecimal digit: "\x02a" would be read as a
  // single character.
  c.Commentaire = std::string("avant\x02" "apr\xc3\xa8s");
  c.ClassName = std::string("E\x0b");
  c.AffichageCourant = std::string("\x1f");
  const std::string doc = TServiceRapportErreur::Document(Identification(), c);
  EXPECT_NE(doc.find("<CauseTechnique> [31mrouge [0m \x7f\tfin\nligne</CauseTechnique>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<Commentaire>avant apr\xc3\xa8s</Commentaire>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<ClassName>E </ClassName>"), std::string::npos) << doc;
  EXPECT_NE(doc.find("<AffichageCourant> </AffichageCourant>"), std::string::npos) << doc;
  const std::string fichier = "/tmp/kv-rapport-controle-" + std::to_string(getpid()) + ".xml";
  std::ofstream(fichier, std::ios::binary) << doc;
  EXPECT_EQ(std::system(("xmllint --noout " + fichier + " 2>/dev/null").c_str()), 0) << doc;
  std::remove(fichier.c_str());
}

// A message may name a file whose name is not UTF-8 (any bytes on Linux): each byte that
// does not start a valid sequence becomes U+FFFD and the document stays readable.
TEST(RapportErreur, InvalidUtf8InTextsKeepsTheDocumentValid)
{
  const std::string r = "\xef\xbf\xbd";
  struct TCas
  {
    std::string Texte, Attendu;
  } cas[] = {
      {"/tmp/caf\xe9.txt", "/tmp/caf" + r + ".txt"},            // Latin-1 byte
      {"a\x80z", "a" + r + "z"},                                  // lone continuation byte
      {"fin \xc3", "fin " + r},                                   // sequence cut at the end
      {"\xc0\xafx", r + r + "x"},                                  // overlong form
      {"\xed\xa0\x80.", r + r + r + "."},                          // surrogate
      {"\xf4\x90\x80\x80", r + r + r + r},                         // past U+10FFFF
      {"d\xc3\xa9j\xc3\xa0 \xe2\x82\xac \xf0\x9f\x98\x80", "d\xc3\xa9j\xc3\xa0 \xe2\x82\xac \xf0\x9f\x98\x80"},  // valid, kept
  };
  for (const TCas& k : cas)
  {
    TypeContenuRapportErreur c = Contenu();
    // The same text goes into both fields; the cases hold no apostrophe or angle bracket, which
    // the comment would turn into spaces.
    c.CauseTechnique = k.Texte;
    c.Commentaire = k.Texte;
    const std::string doc = TServiceRapportErreur::Document(Identification(), c);
    EXPECT_NE(doc.find("<CauseTechnique>" + k.Attendu + "</CauseTechnique>"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<Commentaire>" + k.Attendu + "</Commentaire>"), std::string::npos) << doc;
    const std::string fichier = "/tmp/kv-rapport-utf8-" + std::to_string(getpid()) + ".xml";
    std::ofstream(fichier, std::ios::binary) << doc;
    EXPECT_EQ(std::system(("xmllint --noout " + fichier + " 2>/dev/null").c_str()), 0) << doc;
    std::remove(fichier.c_str());
  }
}

TEST(RapportErreur, CommentAndDateForms)
{
  struct TCas
  {
    const char* Tz;
    const char* Date;
  };
  // The local time stays 10:20:30.456 in each zone and only the suffix changes: Z for UTC, winter
  // offsets for the two others.
  const TCas cas[] = {{"UTC", "<DateMachine>2026-01-15T10:20:30.456Z</DateMachine>"},
                      {"Europe/Paris", "<DateMachine>2026-01-15T10:20:30.456+01:00</DateMachine>"},
                      {"America/New_York", "<DateMachine>2026-01-15T10:20:30.456-05:00</DateMachine>"}};
  for (const TCas& c : cas)
  {
    TFuseauHoraire tz(c.Tz);
    const std::string doc = TServiceRapportErreur::Document(Identification(), Contenu());
    EXPECT_NE(doc.find(c.Date), std::string::npos) << c.Tz << "\n" << doc;
    // In the comment the apostrophe and both angle brackets each become a space, hence the double
    // spaces round "vue".
    EXPECT_NE(doc.find("<Commentaire>L erreur  vue  deux fois</Commentaire>"), std::string::npos);
  }
}

TEST(RapportErreur, AddressIsTheActiveTestOneAndOnlyHttps)
{
  const auto avant = OptionsCommunProduits.RapportErreurTest;
  TRef<TServiceRapportErreur> s(NouveauRef<TServiceRapportErreur>(nullptr, Identification(), "https://rapports.exemple/rapport-erreur.php"));
  EXPECT_EQ(s->Adresse(), "https://rapports.exemple/rapport-erreur.php");
  // Set while urlactive is still false, which relies on other tests having restored the options.
  OptionsCommunProduits.RapportErreurTest.url = "http://127.0.0.1:9/rapport";
  EXPECT_EQ(s->Adresse(), "https://rapports.exemple/rapport-erreur.php") << "a test address counts only when active";
  OptionsCommunProduits.RapportErreurTest.urlactive = true;
  // Adresse returns the test address even though it is not https; the refusal belongs to Envoyer.
  EXPECT_EQ(s->Adresse(), "http://127.0.0.1:9/rapport");
  // Refused before any thread or session is involved.
  EXPECT_FALSE(s->Envoyer(Contenu()));
  EXPECT_FALSE(s->GetActif());
  OptionsCommunProduits.RapportErreurTest = avant;
}
