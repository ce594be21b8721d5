/*
 * Checks the XML formatter by writing a document to a memory stream and reading it back, the
 * rendering of an error object as XML and as text, and objects that write themselves into a DOM
 * element. Expected documents are compared whole, so prologue, escaping and, for the formatter,
 * the byte order mark are fixed too. The object tests turn on the "metainfo" attribute: writing
 * puts the class's name there, and reading creates the object from it.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/application/FSSerialisationXml.h"
#include "framework/application/FormateurXml.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Encodage.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/Resultat.h"

namespace
{
std::string Contenu(TMemoryStream& AFlux) { return std::string(AFlux.Octets().begin(), AFlux.Octets().end()); }

TEST(FormateurXml, EcritureEtRelecture)
{
  TMemoryStream flux;
  {
    // The inner block ends the writer's life before its output is compared and before a second
    // formatter reads the same stream.
    TPossede<TFormateurXml> f(Nouveau<TFormateurXml>(&flux, false));
    f->WriteBeginElement("Racine");
    f->WriteBeginElement("S");
    f->WriteString("a<b>&c \"d\"");
    f->WriteEndElement();
    f->WriteBeginElement("I");
    f->WriteInteger(-12);
    f->WriteEndElement();
    f->WriteBeginElement("Vide");
    f->WriteString("");
    f->WriteEndElement();
    f->WriteBeginElement("C");
    f->WriteChar(u'<');
    f->WriteEndElement();
    f->WriteEndElement();
    // Five elements were opened and five closed, so a sixth end has nothing left to close and must
    // throw.
    EXPECT_THROW(f->WriteEndElement(), Exception);
  }
  // In text, the characters <, > and & are escaped while the double quote stays as it is. An empty
  // string still gives an opening and a closing tag, not <Vide/>.
  EXPECT_EQ(Contenu(flux),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><Racine><S>a&lt;b&gt;&amp;c \"d\"</S><I>-12</I>"
            "<Vide></Vide><C>&lt;</C></Racine>");
  std::string fichier = std::filesystem::temp_directory_path() / "kv_formateur_xml.xml";
  {
    std::ofstream(fichier, std::ios::binary) << Contenu(flux);
  }
  // An outside parser gives a second opinion on the output. The test needs xmllint on the PATH, as
  // a missing command also returns a non-zero status.
  EXPECT_EQ(std::system(("xmllint --noout '" + fichier + "'").c_str()), 0);
  std::filesystem::remove(fichier);

  TPossede<TFormateurXml> l(Nouveau<TFormateurXml>(&flux, false));
  l->ReadBeginElement("Racine");
  l->ReadBeginElement("S");
  EXPECT_EQ(l->ReadString(), "a<b>&c \"d\"");
  l->ReadEndElement();
  l->ReadBeginElement("I");
  EXPECT_EQ(l->ReadInteger(), -12);
  // Neither "I" nor "Vide" is closed before the next element is asked for: the reader must find a
  // sibling without a ReadEndElement, as well as after one, as for "S".
  l->ReadBeginElement("Vide");
  EXPECT_EQ(l->ReadString(), "");  // no text node: nothing consumed
  l->ReadBeginElement("C");
  EXPECT_EQ(l->ReadChar(), u'<');
  // ReadChar has consumed the only character of "C", so a further read gives an empty string and
  // no error.
  EXPECT_EQ(l->ReadString(), "");
  EXPECT_THROW(l->ReadBeginElement("Autre"), Exception);
}

TEST(FormateurXml, LectureDeTexteMalForme)
{
  TMemoryStream flux;
  const char texte[] = "<a><b></a>";
  // The size leaves out the literal's terminating zero, which is not part of the XML.
  flux.Write(texte, sizeof texte - 1);
  // The constructor stands outside the try block: malformed text must be reported by the first
  // read, not here.
  TPossede<TFormateurXml> l(Nouveau<TFormateurXml>(&flux, false));
  try
  {
    l->ReadBeginElement("a");
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "XML mal formé");
  }
}

TEST(FormateurXml, RenduDUneErreur)
{
  TRef<IInterface> e = TRef<IInterface>(static_cast<IErreur*>(Nouveau<TErreur>(std::string("x<y"))));
  // "0x&lt;y" is no hexadecimal number: it is the value 0 followed directly by the message "x<y",
  // escaped.
  EXPECT_EQ(RenduXmlObjet(e.get()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Objet><NomMetaInfo>TERREUR</NomMetaInfo>0x&lt;y</Objet>");
  // The text form indents by two spaces per level, gives each value its own line and escapes
  // nothing.
  EXPECT_EQ(RenduTexteObjet(e.get()), "Objet\r\n  NomMetaInfo\r\n    TERREUR\r\n  0\r\n  x<y\r\n");
}

// An object that writes itself as XML.
class TObjetXml : public TObjetSerialisable, public virtual IFSSerialisableXml
{
  KV_CLASSE(TObjetXml, TObjetSerialisable)
  KV_INTERFACES(IFSSerialisableXml)
  TObjetXml() : TObjetSerialisable(TArgCompte{true}) {}
  explicit TObjetXml(TArgCompte ACompte) : TObjetSerialisable(ACompte) {}
  void DeserialiserDepuisXml(IDOMElement ANoeud) override { FValeur = TXMLUtils::ValeurTexte(ANoeud, "V", ""); }
  void SerialiserDansXml(IDOMElement ANoeud) override { TXMLUtils::AjouterNoeudTexte(ANoeud, "V", FValeur); }
  // The reading test uses another text, "relue", so a value left at this default would be noticed.
  std::string FValeur = "valeur";
};
KV_CLASSE_IMPL_COMPLET(TObjetXml, &KvCreerObjet<TObjetXml>, &TObjetSerialisable::DeclarerMetaInfo)
KV_DECLARER_META_INFO(TObjetXml)

TEST(FSSerialisationXml, ElementAvecSonNomDeMetaInfo)
{
  TRef<IDOMDocument> d = TXMLUtils::NouveauDocumentAvecRacine("EVENT");
  TRef<IFSSerialisableXml> o = NouveauRef<TObjetXml>();
  TFSSerialisationXml::SerialiserDansXml(d->DocumentElement(), o.get());
  // A null object is accepted and leaves the element as the previous call made it.
  TFSSerialisationXml::SerialiserDansXml(d->DocumentElement(), nullptr);
  EXPECT_EQ(TXMLUtils::DocumentEnChaine(d.get(), false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><EVENT metainfo=\"TOBJETXML\"><V>valeur</V></EVENT>");
  EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom("IFSSerialisableXml"));
}

TEST(FSSerialisationXml, ObjetRecreeDepuisSonElement)
{
  // The class is declared as the program declares its wire classes at start.
  ASSERT_TRUE(TSingletonMetaInfo::GetMetaInfoClasse(TObjetXml::ClasseStatique()));
  TRef<IDOMDocument> d =
      ChargerDocumentDom("<R><A metainfo=\"TOBJETXML\"><V>relue</V></A><B><V>x</V></B><C metainfo=\"INCONNUE\"/></R>");
  IDOMElement r = d->DocumentElement();
  TRef<IInterface> o = TFSSerialisationXml::DeserialiserDepuisXml(SelectionnerNoeud(r, "A"));
  ASSERT_TRUE(o);
  // The raw pointer stays valid after the temporary from Supports is gone, because o still holds
  // the object.
  auto* objet = dynamic_cast<TObjetXml*>(Supports<IFSSerialisableXml>(o).get());
  ASSERT_NE(objet, nullptr);
  EXPECT_EQ(objet->FValeur, "relue");
  // Without "metainfo": nothing, and no error.
  EXPECT_FALSE(TFSSerialisationXml::DeserialiserDepuisXml(SelectionnerNoeud(r, "B")));
  // A name that matches no class is an error, unlike a missing attribute.
  EXPECT_THROW(TFSSerialisationXml::DeserialiserDepuisXml(SelectionnerNoeud(r, "C")), Exception);
}
}  // namespace
