/*
 * Checks how a TProprietes set is turned into XML elements and read back. The write side builds a
 * set, has TSauvegardeurXML::EcrireXML fill the root of a new document and examines its text. The
 * read side parses a string with ChargerDocumentDom and has LireXML fill a set from the root
 * element. One test chains both directions, while the others feed hand-written XML to pin accepted
 * spellings, exact error messages and refused names. The tests share no state, since each builds
 * its own documents and sets.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framework/application/SauvegardeurXML.h"
#include "framework/application/XMLUtils.h"

namespace
{
using TP = TProprietes;

TEST(SauvegardeurXML, FormeDesElements)
{
  TProprietes p;
  p.Ajouter("b", true);
  p.Ajouter("s", "ligne 1\r\nligne 2");
  // The dot makes a path: the value is expected as an Integer named i inside a Proprietes element
  // named n, not under the name "n.i".
  p.Ajouter("n.i", std::int32_t{-5});
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("R");
  TSauvegardeurXML::EcrireXML(p, d->DocumentElement());
  std::string t = TXMLUtils::DocumentEnChaine(d.get(), false);
  EXPECT_NE(t.find("<Boolean nom=\"b\" val=\"-1\"/>"), std::string::npos) << t;
  EXPECT_NE(t.find("<Proprietes nom=\"n\"><Integer nom=\"i\" val=\"-5\"/></Proprietes>"), std::string::npos) << t;
  // Only the text up to the line break is compared, so this check does not fix how the break
  // itself is written.
  EXPECT_NE(t.find("<String nom=\"s\">ligne 1"), std::string::npos) << t;
}

TEST(SauvegardeurXML, AllerRetourDeTousLesGenres)
{
  TProprietes p;
  p.Ajouter("i", std::int32_t{INT32_MIN});
  p.Ajouter("c", std::uint32_t{4294967295u});
  // This is -(2^53 + 1), which a double cannot hold, so a detour through floating point on either
  // side would change the last digit and fail the check.
  p.Ajouter("l", std::int64_t{-9007199254740993});
  p.Ajouter("d", 0.1);
  p.Ajouter("vide", "");
  p.Ajouter("s", "deux\nlignes <&> é");
  p.Ajouter("espaces", "  entoure  ");
  p.Ajouter("faux", false);
  p.Ajouter("vrai", true);
  std::uint8_t ens[4] = {0x01, 0x80, 0, 0xFF};
  p.AjouterSet("ens", ens, 4);
  std::uint8_t blob[3] = {0xDE, 0xAD, 0x01};
  p.SetValeur("blob", TP::TValeurProp::CreateBlob(blob, 3), false);
  p.SetValeur("blobvide", TP::TValeurProp::CreateBlobVide(), false);
  p.Ajouter("date", TP::TypeValeurProp::DateHeure(45000.25));
  p.Ajouter("sous.x", std::int32_t{1});
  p.Ajouter("sous.y.z", "profond");

  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("R");
  TSauvegardeurXML::EcrireXML(p, d->DocumentElement());
  std::string fichier = std::filesystem::temp_directory_path() / "kv_proprietes_test.xml";
  TXMLUtils::SauverDocument(d.get(), fichier);
  // The file must be well-formed for an independent parser too, so xmllint has to be on the PATH.
  // A non-fatal EXPECT lets the removal below run even when this fails.
  EXPECT_EQ(std::system(("xmllint --noout '" + fichier + "'").c_str()), 0);
  std::filesystem::remove(fichier);

  TRef<IDOMDocument> relu = ChargerDocumentDom(TXMLUtils::DocumentEnChaine(d.get(), true));
  TProprietes q;
  // Present before the read and absent from the XML: LireXML must replace the content of the set,
  // not merge into it.
  q.Ajouter("ancien", std::int32_t{1});
  EXPECT_EQ(TSauvegardeurXML::LireXML(q, relu->DocumentElement()), 0);
  TP::TypeValeurProp v;
  EXPECT_FALSE(q.TryGetValeur("ancien", v));
  ASSERT_TRUE(q.TryGetValeur("i", v));
  EXPECT_EQ(v.EnInteger(), INT32_MIN);
  ASSERT_TRUE(q.TryGetValeur("c", v));
  EXPECT_EQ(v.EnCardinal(), 4294967295u);
  ASSERT_TRUE(q.TryGetValeur("l", v));
  EXPECT_EQ(v.EnInt64(), -9007199254740993);
  ASSERT_TRUE(q.TryGetValeur("d", v));
  EXPECT_EQ(v.EnDouble(), 0.1);
  ASSERT_TRUE(q.TryGetValeur("vide", v));
  EXPECT_EQ(v.EnString(), "");
  ASSERT_TRUE(q.TryGetValeur("s", v));
  // Written with a bare \n, the text comes back with \r\n, so line breaks are not preserved byte
  // for byte.
  EXPECT_EQ(v.EnString(), "deux\r\nlignes <&> é");
  ASSERT_TRUE(q.TryGetValeur("espaces", v));
  EXPECT_EQ(v.EnString(), "  entoure  ");
  ASSERT_TRUE(q.TryGetValeur("faux", v));
  EXPECT_FALSE(v.EnBoolean());
  ASSERT_TRUE(q.TryGetValeur("vrai", v));
  EXPECT_TRUE(v.EnBoolean());
  std::uint8_t ensLu[32];
  // The 0xAA filler proves that GetSet itself zeroes bytes 4 to 31 when the stored set has 4 bytes
  // and the buffer 32.
  std::memset(ensLu, 0xAA, sizeof ensLu);
  ASSERT_TRUE(q.GetSet("ens", ensLu, 32));
  EXPECT_EQ(0, std::memcmp(ensLu, ens, 4));
  for (int k = 4; k < 32; ++k) EXPECT_EQ(ensLu[k], 0) << k;
  ASSERT_TRUE(q.TryGetValeur("blob", v));
  ASSERT_EQ(v.TypeProp, TP::tvBlob);
  ASSERT_EQ(v.VTaille, 3);
  EXPECT_EQ(0, std::memcmp(v.VBlob, blob, 3));
  ASSERT_TRUE(q.TryGetValeur("blobvide", v));
  EXPECT_EQ(v.VTaille, 0);
  ASSERT_TRUE(q.TryGetValeur("date", v));
  EXPECT_EQ(v.EnDateTime(), 45000.25);
  ASSERT_TRUE(q.TryGetValeur("sous.y.z", v));
  EXPECT_EQ(v.EnString(), "profond");
}

TEST(SauvegardeurXML, ValeursLuesDuFichier)
{
  // Spellings that differ from what the writer produces: Extended read as a double, 2 as true
  // although true is written -1, $10 as hexadecimal 16, and a dotted name directly on an element.
  TRef<IDOMDocument> d = ChargerDocumentDom(
      "<R><Extended nom=\"e\" val=\"1.5\"/><Boolean nom=\"b2\" val=\"2\"/><Boolean nom=\"b0\" val=\"0\"/>"
      "<Integer nom=\"h\" val=\"$10\"/><Integer nom=\"a.b\" val=\"3\"/></R>");
  TProprietes p;
  TSauvegardeurXML::LireXML(p, d->DocumentElement());
  TP::TypeValeurProp v;
  ASSERT_TRUE(p.TryGetValeur("e", v));
  EXPECT_EQ(v.EnDouble(), 1.5);
  ASSERT_TRUE(p.TryGetValeur("b2", v));
  EXPECT_TRUE(v.EnBoolean());
  ASSERT_TRUE(p.TryGetValeur("b0", v));
  EXPECT_FALSE(v.EnBoolean());
  ASSERT_TRUE(p.TryGetValeur("h", v));
  EXPECT_EQ(v.EnInteger(), 16);
  ASSERT_TRUE(p.TryGetValeur("a.b", v));
  EXPECT_EQ(v.EnInteger(), 3);
}

// A missing val attribute is reported like an empty one, and 2147483648 is refused because it is
// INT32_MAX + 1.
TEST(SauvegardeurXML, ErreursDeLecture)
{
  struct Cas
  {
    const char* xml;
    const char* message;
  } cas[] = {
      {"<R><Float nom=\"f\" val=\"1\"/></R>", "Tag de type inconnu : Float"},
      {"<R><Integer nom=\"i\" val=\"12a\"/></R>", "'12a' n'est pas une valeur entière correcte"},
      {"<R><Integer nom=\"i\"/></R>", "'' n'est pas une valeur entière correcte"},
      {"<R><Integer nom=\"i\" val=\"2147483648\"/></R>", "'2147483648' n'est pas une valeur entière correcte"},
      {"<R><Double nom=\"d\" val=\"1,5\"/></R>", "'1,5' n'est pas une valeur en virgule flottante correcte"},
      {"<R><Boolean nom=\"b\" val=\"oui\"/></R>", "'oui' n'est pas une valeur booléenne"},
  };
  for (const Cas& c : cas)
  {
    TRef<IDOMDocument> d = ChargerDocumentDom(c.xml);
    TProprietes p;
    try
    {
      TSauvegardeurXML::LireXML(p, d->DocumentElement());
      // Reached only when LireXML accepted the bad input without throwing.
      ADD_FAILURE() << c.xml;
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), c.message) << c.xml;
    }
  }
  TRef<IDOMDocument> d = ChargerDocumentDom("<R><Float nom=\"f\" val=\"1\"/></R>");
  TProprietes p;
  EXPECT_THROW(TSauvegardeurXML::LireXML(p, d->DocumentElement()), EExceptionSauvegardeurXML);
}

// A nested set or a blob whose name cannot be stored is freed once, by the set that refused it.
TEST(SauvegardeurXML, NomsRefusesSansDoubleLiberation)
{
  // In order: two sets whose names differ only in case, a path with an empty first part, a path
  // going through a name already held by an integer, and a repeated blob name.
  const char* cas[] = {
      "<R><Proprietes nom=\"p\"><Integer nom=\"x\" val=\"1\"/></Proprietes>"
      "<Proprietes nom=\"P\"><Integer nom=\"y\" val=\"2\"/></Proprietes></R>",
      "<R><Proprietes nom=\".p\"><Integer nom=\"x\" val=\"1\"/></Proprietes></R>",
      "<R><Integer nom=\"a\" val=\"1\"/><Proprietes nom=\"a.b\"><Integer nom=\"x\" val=\"1\"/></Proprietes></R>",
      "<R><Blob nom=\"b\">0102</Blob><Blob nom=\"b\">03</Blob></R>",
  };
  for (const char* xml : cas)
  {
    TRef<IDOMDocument> d = ChargerDocumentDom(xml);
    // Destroyed at the end of each pass, so a value freed by the refusal and still held by the set
    // would be freed again here, within the test.
    TProprietes p;
    EXPECT_THROW(TSauvegardeurXML::LireXML(p, d->DocumentElement()), Exception) << xml;
  }
}
}  // namespace
