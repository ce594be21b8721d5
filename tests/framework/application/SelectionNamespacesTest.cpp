#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "framework/application/XMLUtils.h"

namespace selection_namespaces_test
{
const TypeDeclarationsNamespaces kDeclarations = {{"m", "urn:m"}, {"x", "urn:x"}, {"q", "urn:'q"}};

TEST(SelectionNamespaces, ReecritureDesNomsPrefixes)
{
  struct Cas
  {
    const char* entree;
    const char* attendu;
  } cas[] = {
      {"m:R/m:E", "*[local-name()='R' and namespace-uri()='urn:m']/*[local-name()='E' and namespace-uri()='urn:m']"},
      {"//m:E[2]", "//*[local-name()='E' and namespace-uri()='urn:m'][2]"},
      {"m:*", "*[namespace-uri()='urn:m']"},
      {"@x:a", "@*[local-name()='a' and namespace-uri()='urn:x']"},
      {"attribute::x:a", "attribute::*[local-name()='a' and namespace-uri()='urn:x']"},
      {"child :: m:E", "child :: *[local-name()='E' and namespace-uri()='urn:m']"},
      {"q:E", "*[local-name()='E' and namespace-uri()=\"urn:'q\"]"},
      // Names in other roles stay as written.
      {"E[@n='m:E' or @n=\"x:a\"]", "E[@n='m:E' or @n=\"x:a\"]"},
      {"E[@n=$m:v]", "E[@n=$m:v]"},
      {"m:f(E)", "m:f(E)"},
      {"z:E/@z:a", "z:E/@z:a"},
      {"text ()", "text ()"},
      {"local-name(.)='E'", "local-name(.)='E'"},
      // After an operand, '*' multiplies and a name is an operator.
      {"count(m:E) * 2 div 1 and m:F",
       "count(*[local-name()='E' and namespace-uri()='urn:m']) * 2 div 1 and "
       "*[local-name()='F' and namespace-uri()='urn:m']"},
      {"m:E|m:F", "*[local-name()='E' and namespace-uri()='urn:m']|*[local-name()='F' and namespace-uri()='urn:m']"},
      {"../m:E[. = 1.5]", "../*[local-name()='E' and namespace-uri()='urn:m'][. = 1.5]"},
      {"*/m:E", "*/*[local-name()='E' and namespace-uri()='urn:m']"},
  };
  for (const Cas& c : cas) EXPECT_EQ(XPathAvecNamespaces(c.entree, kDeclarations), c.attendu) << c.entree;
}

// The same document written with the expected prefixes, with others, and under a default
// namespace; a last one with another URI must not match.
TEST(SelectionNamespaces, LePrefixeDuDocumentNeComptePas)
{
  struct Cas
  {
    const char* nom;
    const char* texte;
    bool lu;
  } cas[] = {
      {"memes prefixes",
       "<m:R xmlns:m='urn:m' xmlns:x='urn:x'><m:E x:a='1'>un</m:E><m:E x:a='2'>deux</m:E><E>autre</E></m:R>", true},
      {"autres prefixes",
       "<zz:R xmlns:zz='urn:m' xmlns:m='urn:autre'><zz:E xmlns:y='urn:x' y:a='1'>un</zz:E>"
       "<zz:E y:a='2' xmlns:y='urn:x'>deux</zz:E><m:E>autre</m:E></zz:R>",
       true},
      {"namespace par defaut",
       "<R xmlns='urn:m' xmlns:k='urn:x'><E k:a='1'>un</E><E k:a='2'>deux</E><E xmlns=''>autre</E></R>", true},
      {"autre uri", "<m:R xmlns:m='urn:n' xmlns:x='urn:x'><m:E x:a='1'>un</m:E></m:R>", false},
  };
  for (const Cas& c : cas)
  {
    TRef<IDOMDocument> d = ChargerDocumentDom(c.texte);
    TExtensionsMsxml::SetSelectionNamespaces(d.get(), "xmlns:m='urn:m' xmlns:x=\"urn:x\"");
    const IDOMNode racine = d->Noeud();
    EXPECT_EQ(SelectionnerNoeuds(racine, "m:R/m:E").size(), c.lu ? 2u : 0u) << c.nom;
    EXPECT_EQ(TXMLUtils::ValeurTexte(racine, "m:R/m:E[@x:a='2']", "absent"), c.lu ? "deux" : "absent") << c.nom;
    EXPECT_EQ(TXMLUtils::ValeurXPath(racine, "//m:E[1]/@x:a"), c.lu ? "1" : "") << c.nom;
    EXPECT_EQ(NoeudExiste(racine, "m:R/m:*"), c.lu) << c.nom;
    // From an element of the tree, not only from the document.
    const IDOMNode e = SelectionnerNoeud(racine, "m:R/m:E[2]");
    EXPECT_EQ(TXMLUtils::ValeurInt(e, "@x:a", 0), c.lu ? 2 : 0) << c.nom;
    EXPECT_EQ(TXMLUtils::ValeurTexte(e, "../m:E[last()]", "absent"), c.lu ? "deux" : "absent") << c.nom;
  }
}

TEST(SelectionNamespaces, SansDeclarationLeNomEstLitteral)
{
  TRef<IDOMDocument> d = ChargerDocumentDom("<s:R xmlns:s='urn:s'><s:A>1</s:A><t:B xmlns:t='urn:s'>2</t:B></s:R>");
  // No declarations: names with a prefix are matched as written, as callers always had it.
  EXPECT_EQ(TXMLUtils::ValeurTexte(d->Noeud(), "s:R/s:A", ""), "1");
  EXPECT_FALSE(NoeudExiste(d->Noeud(), "s:R/s:B"));
  TExtensionsMsxml::SetSelectionNamespaces(d.get(), "xmlns:s='urn:s'");
  EXPECT_EQ(TXMLUtils::ValeurTexte(d->Noeud(), "s:R/s:B", ""), "2");
  // Only declared prefixes change; "t" stays literal.
  EXPECT_EQ(TXMLUtils::ValeurTexte(d->Noeud(), "s:R/t:B", ""), "2");
  EXPECT_FALSE(NoeudExiste(d->Noeud(), "s:R/t:A"));

  // A malformed text raises and keeps the declarations in force.
  for (const char* faux : {"xmlns:s=urn", "xmlns:='u'", "xmlns:a:b='u'", "xmlns='u'", "xmlns:s='u"})
    EXPECT_THROW(TExtensionsMsxml::SetSelectionNamespaces(d.get(), faux), EDOMError) << faux;
  EXPECT_EQ(TExtensionsMsxml::GetSelectionNamespaces(d.get()), "xmlns:s='urn:s'");
  EXPECT_EQ(TXMLUtils::ValeurTexte(d->Noeud(), "s:R/s:B", ""), "2");

  // Emptied: back to literal names. Another document is not affected by this one.
  TRef<IDOMDocument> autre = ChargerDocumentDom("<u:R xmlns:u='urn:s'><u:B>3</u:B></u:R>");
  EXPECT_FALSE(NoeudExiste(autre->Noeud(), "s:R/s:B"));
  TExtensionsMsxml::SetSelectionNamespaces(d.get(), "");
  EXPECT_FALSE(NoeudExiste(d->Noeud(), "s:R/s:B"));
}

TEST(SelectionNamespaces, AnalyseDesDeclarations)
{
  const TypeDeclarationsNamespaces d =
      AnalyserDeclarationsNamespaces(" xmlns:m=\"urn:oasis:names:tc:SAML:2.0:metadata\"  xmlns:ds='http://w/#'\r\n");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].Prefixe, "m");
  EXPECT_EQ(d[0].Uri, "urn:oasis:names:tc:SAML:2.0:metadata");
  EXPECT_EQ(d[1].Prefixe, "ds");
  EXPECT_EQ(d[1].Uri, "http://w/#");
  EXPECT_TRUE(AnalyserDeclarationsNamespaces("  ").empty());
}
}  // namespace selection_namespaces_test
