/*
 * Exercises the XML helpers of TXMLUtils and the free functions around them: a document is built
 * or parsed from a literal, changed or queried through the helpers, then compared with exact text
 * or values. Tests that write files take a fixture that gives them a new directory and deletes it
 * afterwards, and they judge the result by its bytes and by the external xmllint program. The rest
 * stay in memory, often as tables of cases whose loop adds the case's name or input to the failure
 * message.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "framework/application/XMLUtils.h"
#include "framework/core/Flux.h"

namespace
{
// Binary mode keeps the byte-order mark and the CR LF pairs as they are on disk, since the tests
// compare exact bytes. A file that cannot be opened gives an empty string, not an error.
std::string LireFichier(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Accepts the file when xmllint exits with status 0, so a machine without xmllint gets false as
// well. The path is placed between single quotes in a shell command and must not contain one
// itself.
bool XmllintAccepte(const std::string& AChemin)
{
  return std::system(("xmllint --noout '" + AChemin + "' 2>/dev/null").c_str()) == 0;
}

class DossierTemporaire : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp overwrites the six X in place, so the template has to be a writable array and not a
    // pointer to a literal. FDossier copies the resulting name before the local array disappears.
    char modele[] = "/tmp/kvxmlXXXXXX";
    FDossier = mkdtemp(modele);
  }
  void TearDown() override { std::filesystem::remove_all(FDossier); }
  std::string Chemin(const std::string& ANom) const { return FDossier + "/" + ANom; }
  std::string FDossier;
};

TRef<IDOMDocument> Charger(const char* ATexte) { return ChargerDocumentDom(ATexte); }

using XMLUtilsFichiers = DossierTemporaire;

TEST_F(XMLUtilsFichiers, SauverDocumentDonneLaMiseEnPageAttendue)
{
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("Racine");
  TXMLUtils::AjouterNoeudTexte(d->DocumentElement(), "A", "v");
  TXMLUtils::AjouterNoeudFils(d->DocumentElement(), "B");
  std::string fichier = Chemin("doc.xml");
  TXMLUtils::SauverDocument(d.get(), fichier);
  // The expected layout lives in a data file. KV_DOSSIER_DONNEES is joined to the file name as
  // adjacent literals, so it has to expand to a string literal.
  EXPECT_EQ(LireFichier(fichier), LireFichier(KV_DOSSIER_DONNEES "/FormaterXML.xml"));
  EXPECT_TRUE(XmllintAccepte(fichier));
}

TEST_F(XMLUtilsFichiers, TexteAEchapperResteDuXmlValide)
{
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("Racine");
  IDOMNode n = TXMLUtils::AjouterNoeudTexte(d->DocumentElement(), "Nom", "a<b & \"c\" ]]> é\r\nligne 2");
  // An XML parser turns raw line breaks in an attribute into spaces, so getting the same CR LF
  // back below requires them to be written as character references.
  TXMLUtils::AffecterAttribut(n, "attr", "x\"y'<z>&\r\n");
  std::string fichier = Chemin("echappe.xml");
  TXMLUtils::SauverDocument(d.get(), fichier);
  EXPECT_TRUE(XmllintAccepte(fichier));
  std::string contenu = LireFichier(fichier);
  // Stops the test here on a shorter file, because substr(3) below would throw on it.
  ASSERT_GE(contenu.size(), 3u);
  EXPECT_EQ(contenu.substr(0, 3), "\xEF\xBB\xBF");
  // The three bytes of the UTF-8 byte-order mark are cut off before the text is parsed again.
  TRef<IDOMDocument> relu = ChargerDocumentDom(contenu.substr(3));
  EXPECT_EQ(TXMLUtils::ValeurAttribut(relu->DocumentElement().child("Nom"), "attr"), "x\"y'<z>&\r\n");
}

TEST(XMLUtils, FormaterXML)
{
  // The cases fix the layout rules: one tab per level and CR LF between lines, while an element
  // holding text stays on one line. White space alone between tags is dropped, yet the spaces of "
  // v " are content and survive. A ">" inside a comment does not end it, and the final line gets
  // no line break.
  struct Cas
  {
    const char* nom;
    const char* entree;
    const char* attendu;
  } cas[] = {
      {"imbrication", "<a><b><c>t</c></b><d/></a>", "<a>\r\n\t<b>\r\n\t\t<c>t</c>\r\n\t</b>\r\n\t<d/>\r\n</a>"},
      {"blancs de mise en page", "<a>\r\n  <b> v </b>\r\n  \t</a>", "<a>\r\n\t<b> v </b>\r\n</a>"},
      {"commentaire", "<a><!-- c --><b/></a>", "<a>\r\n\t<!-- c -->\r\n\t<b/>\r\n</a>"},
      {"balise dans un commentaire", "<a><!-- x -> <b> --><c/></a>", "<a>\r\n\t<!-- x -> <b> -->\r\n\t<c/>\r\n</a>"},
      {"cdata", "<a><![CDATA[<x>]]></a>", "<a><![CDATA[<x>]]></a>"},
      {"declaration", "<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\"?>\r\n<a/>"},
      {"vide", "", ""},
  };
  for (const Cas& c : cas) EXPECT_EQ(TXMLUtils::FormaterXML(c.entree), c.attendu) << c.nom;

  // A deep document is laid out in linear size: past 64 levels a line is indented no further.
  std::string profond;
  for (int i = 0; i < 20000; ++i) profond += "<a>";
  for (int i = 0; i < 20000; ++i) profond += "</a>";
  const std::string forme = TXMLUtils::FormaterXML(profond);
  // The input is 20000 * 7 = 140000 characters. Its 40000 tags may each add CR LF and 64 tabs,
  // which puts the limit at 2780000. Indenting without a ceiling would need about 400 million
  // tabs.
  EXPECT_LT(forme.size(), profond.size() + 2 * 20000 * (2 + 64)) << forme.size();
  EXPECT_EQ(ChargerDocumentDom(forme)->DocumentElement().name(), std::string("a"));

  // Malformed input raises an Exception with an exact message. An unclosed CDATA section is
  // reported like an unclosed tag, whereas an unclosed comment has a message of its own.
  struct Erreur
  {
    const char* entree;
    const char* message;
  } erreurs[] = {
      {"<a></a></b>", "Trop de balises fermantes"},
      {"<a><b", "Balise non fermée"},
      {"<a><!-- x", "Commentaire non fermé"},
      {"<a><![CDATA[x", "Balise non fermée"},
  };
  for (const Erreur& e : erreurs)
  {
    try
    {
      TXMLUtils::FormaterXML(e.entree);
      // ADD_FAILURE does not leave the function, so the remaining inputs are still tried.
      ADD_FAILURE() << e.entree;
    }
    catch (const Exception& x)
    {
      EXPECT_EQ(x.Message(), e.message) << e.entree;
    }
  }
}

TEST(XMLUtils, ForcerDeclarationUtf8)
{
  // Without a declaration one is put in front, followed by CR LF. Another encoding is replaced,
  // and UTF-8 in any letter case is left alone. A missing encoding is inserted before standalone,
  // the order that XML requires.
  struct Cas
  {
    const char* entree;
    const char* attendu;
  } cas[] = {
      {"<a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a/>"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>"},
      {"<?xml version=\"1.0\" standalone=\"yes\"?><a/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>"},
      {"<?xml?><a/>", "<?xml encoding=\"UTF-8\"?><a/>"},
  };
  for (const Cas& c : cas)
  {
    // The function changes its argument in place, hence the copy of the literal.
    std::string t = c.entree;
    ForcerDeclarationUtf8(t);
    EXPECT_EQ(t, c.attendu) << c.entree;
  }
}

TEST(XMLUtils, LectureTypeeAvecDefauts)
{
  TRef<IDOMDocument> d = Charger(
      "<R n=\"12\" m=\"x\"><Vide/><Abc>abc</Abc><T>TRUE</T><Y>yes</Y><U>1</U><I1>12a</I1><I2> -42</I2>"
      "<I3>$1F</I3><I4>2147483648</I4><C1>-1</C1><C2>4294967295</C2><C3>4294967296</C3>"
      "<Mixte><!--c--><E/>texte</Mixte></R>");
  IDOMNode r = d->DocumentElement();
  // An element that is present but empty gives the default, just as an absent one does.
  EXPECT_EQ(TXMLUtils::ValeurTexte(r, "Vide", "x"), "x");
  EXPECT_EQ(TXMLUtils::ValeurTexte(r, "Absent", "x"), "x");
  EXPECT_EQ(TXMLUtils::ValeurTexte(r, "Abc", "x"), "abc");
  // The text is found even though a comment and an element come before it.
  EXPECT_EQ(TXMLUtils::ValeurTexte(r, "Mixte", "x"), "texte");
  EXPECT_EQ(TXMLUtils::ValeurTexte(r, "@n", "x"), "12");
  // Reading from a null node gives the default; writing to one raises EDOMError, as
  // NomsIncorrectsRefuses checks.
  EXPECT_EQ(TXMLUtils::ValeurTexte(IDOMNode(), "Abc", "d"), "d");
  EXPECT_EQ(TXMLUtils::ValeurXPath(r, "Abc/text()"), "abc");
  // In the DOM an element has no value of its own, its text being a child node. ValeurXPath
  // therefore needs text() to reach "abc".
  EXPECT_EQ(TXMLUtils::ValeurXPath(r, "Abc"), "");
  EXPECT_EQ(TXMLUtils::ValeurXPath(r, "@m"), "x");

  struct CasBool
  {
    const char* chemin;
    bool defaut, attendu;
  } booleens[] = {{"T", false, true}, {"Y", true, false}, {"U", false, true}, {"Absent", true, true},
                  {"Vide", false, false}};
  // The default serves only for absent or empty nodes. "yes" is present but not recognised, so it
  // reads as false although its default is true.
  for (const CasBool& c : booleens) EXPECT_EQ(TXMLUtils::ValeurBool(r, c.chemin, c.defaut), c.attendu) << c.chemin;

  struct CasInt
  {
    const char* chemin;
    std::int32_t attendu;
  } entiers[] = {{"I1", 7}, {"I2", -42}, {"I3", 31}, {"I4", 7}, {"Absent", 7}, {"Abc", 7}};
  // The default 7 marks a refusal: trailing letters and 2147483648, one past the largest Int32,
  // both give it. A leading space is accepted, and "$1F" is hexadecimal, 1 * 16 + 15 = 31.
  for (const CasInt& c : entiers) EXPECT_EQ(TXMLUtils::ValeurInt(r, c.chemin, 7), c.attendu) << c.chemin;

  struct CasCard
  {
    const char* chemin;
    std::uint32_t attendu;
  } naturels[] = {{"C1", 7}, {"C2", 4294967295u}, {"C3", 7}, {"U", 1}};
  // "-1" and 4294967296, one past the largest value of 32 bits, fall back to 7 instead of wrapping
  // round.
  for (const CasCard& c : naturels) EXPECT_EQ(TXMLUtils::ValeurCardinal(r, c.chemin, 7), c.attendu) << c.chemin;

  EXPECT_EQ(TXMLUtils::ValeurAttributInt(r, "n", 0), 12);
  EXPECT_EQ(TXMLUtils::ValeurAttributInt(r, "m", 5), 5);
  EXPECT_EQ(TXMLUtils::ValeurTexteInt(r.child("I2"), 0), -42);
  EXPECT_EQ(TXMLUtils::ValeurTexteCardinal(r.child("C2"), 0), 4294967295u);
}

TEST(XMLUtils, EcritureVideSupprime)
{
  TRef<IDOMDocument> d = Charger("<R a=\"1\"><E>abc</E></R>");
  IDOMNode r = d->DocumentElement();
  // Writing an empty text removes the text node but keeps the element, which then reads as its
  // default.
  TXMLUtils::AffecterTexte(r.child("E"), "");
  EXPECT_EQ(TXMLUtils::ValeurTexte(r, "E", "defaut"), "defaut");
  EXPECT_FALSE(r.child("E").first_child());
  TXMLUtils::AffecterTexte(r.child("E"), "neuf");
  // A second write replaces the text and does not append to it.
  TXMLUtils::AffecterTexte(r.child("E"), "remplace");
  EXPECT_EQ(TXMLUtils::ValeurTexte(r, "E", ""), "remplace");
  TXMLUtils::AffecterAttribut(r, "a", "");
  EXPECT_FALSE(r.attribute("a"));
  TXMLUtils::AffecterBool(r.child("E"), true);
  EXPECT_TRUE(TXMLUtils::ValeurBool(r, "E", false));
  TXMLUtils::AjouterNoeudInt(r, "I", -3);
  TXMLUtils::AjouterNoeudCard(r, "C", 4000000000u);
  TXMLUtils::AjouterNoeudBool(r, "B", false);
  // Adding a node with an empty text still creates the element, unlike an empty attribute value,
  // which removes the attribute.
  TXMLUtils::AjouterNoeudTexte(r, "Vide", "");
  EXPECT_EQ(TXMLUtils::ValeurInt(r, "I", 0), -3);
  EXPECT_EQ(TXMLUtils::ValeurCardinal(r, "C", 0), 4000000000u);
  EXPECT_FALSE(TXMLUtils::ValeurBool(r, "B", true));
  EXPECT_TRUE(NoeudExiste(r, "Vide"));
  TXMLUtils::SupprimerNoeud(SelectionnerNoeud(r, "Vide"));
  EXPECT_FALSE(NoeudExiste(r, "Vide"));
  // E, I, C and B are left once Vide has been removed.
  EXPECT_EQ(SelectionnerNoeuds(r, "*").size(), 4u);
}

TEST(XMLUtils, NomsIncorrectsRefuses)
{
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("R");
  // A name is written as markup and cannot be escaped the way a value can, so bad ones have to be
  // refused when the node or attribute is created.
  for (const char* nom : {"", "a b", "1a", "a>", "a\"b", "<x"})
  {
    EXPECT_THROW(TXMLUtils::AjouterNoeudFils(d->DocumentElement(), nom), EDOMError) << nom;
    EXPECT_THROW(TXMLUtils::AffecterAttribut(d->DocumentElement(), nom, "v"), EDOMError) << nom;
  }
  EXPECT_THROW(TXMLUtils::NouveauDocumentAvecRacine("a b"), EDOMError);
  EXPECT_THROW(TXMLUtils::AffecterTexte(IDOMNode(), "x"), EDOMError);
}

TEST(XMLUtils, ValeursExterieuresPasseesEnVariables)
{
  TRef<IDOMDocument> d = Charger("<R><U nom=\"alice\">1</U><U nom=\"bob\">2</U></R>");
  pugi::xpath_variable_set v;
  v.set("nom", "bob");
  EXPECT_EQ(TXMLUtils::ValeurTexte(d->DocumentElement(), "U[@nom=$nom]", "", &v), "2");
  // A hostile value stays a value: it cannot widen the selection.
  v.set("nom", "x' or '1'='1");
  // Pasted into the expression, this text would make the predicate true for both U nodes and the
  // first would give "1". As a variable it equals neither name, so the default comes back.
  EXPECT_EQ(TXMLUtils::ValeurTexte(d->DocumentElement(), "U[@nom=$nom]", "aucun", &v), "aucun");
  EXPECT_FALSE(NoeudExiste(d->DocumentElement(), "U[@nom=$nom]", &v));
}

TEST(XMLUtils, ChaineXsdEnBooleen)
{
  EXPECT_TRUE(ChaineXsdEnBooleen("true"));
  EXPECT_TRUE(ChaineXsdEnBooleen("1"));
  EXPECT_FALSE(ChaineXsdEnBooleen("false"));
  EXPECT_FALSE(ChaineXsdEnBooleen("0"));
  try
  {
    // Only the exact lower-case words and the digits of xsd:boolean are accepted here, while
    // ValeurBool takes "TRUE" as true.
    ChaineXsdEnBooleen("TRUE");
    ADD_FAILURE();
  }
  catch (const EConvertError& e)
  {
    EXPECT_EQ(e.Message(), "TRUE n'est pas une valeur correcte pour un type xsd:boolean.");
  }
}

TEST(XMLUtils, DeclarationsDePrefixes)
{
  TRef<IDOMDocument> d = Charger("<s:R xmlns:s=\"urn:s\"><s:A>1</s:A></s:R>");
  TExtensionsMsxml::SetSelectionNamespaces(d.get(), "xmlns:s='urn:s'");
  EXPECT_EQ(TExtensionsMsxml::GetSelectionNamespaces(d.get()), "xmlns:s='urn:s'");
  // The search starts at the document node, so the path has to name the root element first.
  EXPECT_EQ(TXMLUtils::ValeurTexte(d->Noeud(), "s:R/s:A", ""), "1");
  EXPECT_EQ(TXMLUtils::ValeurTexte(d->Noeud(), "*[local-name()='R']/*[local-name()='A']", ""), "1");
  // Declarations are parsed when they are set: a namespace without quotes is refused at once, not
  // at the next query.
  EXPECT_THROW(TExtensionsMsxml::SetSelectionNamespaces(d.get(), "xmlns:s=urn"), EDOMError);
}
}  // namespace

TEST(XMLUtilsConsole, AttributBooleenEtEntiers64)
{
  TRef<IDOMDocument> d = ChargerDocumentDom(
      "<R a=\"TRUE\" b=\"1\" c=\"oui\" d=\"\" e=\"false\"><N>99999999999</N><M>-9223372036854775808</M><X>12z</X></R>");
  IDOMElement r = d->DocumentElement();
  // Each entry holds the attribute's name, the default and the expected value. "oui" is present
  // but unknown and gives false, while an empty attribute gives its default.
  const std::tuple<const char*, bool, bool> attributs[] = {
      {"a", false, true}, {"b", false, true}, {"c", true, false}, {"d", true, true}, {"e", true, false}, {"absent", true, true},
      {"absent", false, false},
  };
  for (const auto& [nom, defaut, attendu] : attributs) EXPECT_EQ(TXMLUtils::ValeurAttributBool(r, nom, defaut), attendu) << nom;
  EXPECT_EQ(TXMLUtils::ValeurInt64(r, "N", -1), 99999999999);
  // The smallest Int64 has no positive counterpart, so reading the digits first and negating
  // afterwards would overflow.
  EXPECT_EQ(TXMLUtils::ValeurInt64(r, "M", -1), INT64_MIN);
  EXPECT_EQ(TXMLUtils::ValeurInt64(r, "X", 7), 7);
  EXPECT_EQ(TXMLUtils::ValeurInt64(r, "Absent", 8), 8);
  TXMLUtils::AjouterNoeudInt64(r, "G", -99999999999);
  EXPECT_EQ(TXMLUtils::ValeurInt64(r, "G", 0), -99999999999);
}

TEST(XMLUtilsConsole, NamespacesEtEcritureDansUnFlux)
{
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("R");
  IDOMElement r = d->DocumentElement();
  IDOMNode e = TXMLUtils::AjouterNoeudFilsNS(r, "urn:a", "a:E");
  // Declared once: the child of the same namespace relies on its parent's declaration.
  TXMLUtils::AjouterNoeudFilsNS(e, "urn:a", "a:F");
  TXMLUtils::AffecterAttributNS(e, "urn:b", "b:att", "v");
  // A name without a prefix is written as it stands, even though a namespace is passed with it.
  TXMLUtils::AffecterAttributNS(e, "urn:b", "simple", "w");
  EXPECT_EQ(TXMLUtils::DocumentEnChaine(d.get(), false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><a:E xmlns:a=\"urn:a\" b:att=\"v\" xmlns:b=\"urn:b\" simple=\"w\"><a:F/></a:E></R>");
  // std::nullopt removes the attribute, which then reads as an empty string.
  TXMLUtils::AffecterAttributNS(e, "urn:b", "b:att", std::nullopt);
  EXPECT_EQ(TXMLUtils::ValeurAttribut(e, "b:att"), "");

  TMemoryStream flux;
  TXMLUtils::SauverDocument(d.get(), flux, false);
  const std::string attendu = TXMLUtils::DocumentEnChaine(d.get(), false);
  // The comparison below reads attendu.size() bytes straight from the stream's memory, so the
  // sizes must match first.
  ASSERT_EQ(flux.GetSize(), static_cast<std::int64_t>(attendu.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(flux.Memory()), attendu.size()), attendu);  // no byte-order mark
}
