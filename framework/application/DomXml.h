// The XML DOM the framework works on: pugixml. A node is a pugixml handle (a null
// handle is the nil node); a document is a counted object that owns its tree.
// This header only forward-declares pugixml; units that walk trees include it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"

namespace pugi
{
class xml_document;
class xml_node;
struct xml_node_struct;
class xpath_node_set;
class xpath_variable_set;
}  // namespace pugi

using IDOMNode = pugi::xml_node;
using IDOMElement = pugi::xml_node;
using IDOMNodeList = pugi::xpath_node_set;

class IDOMDocument : public virtual IInterface
{
public:
  KV_INTERFACE("{6B3F1C52-8E0A-4D7B-9C1E-2F4A7D9B3E61}")
  virtual pugi::xml_document& Document() = 0;
  // The document node, parent of the declaration and of the root element.
  virtual IDOMNode Noeud() = 0;
  virtual IDOMElement DocumentElement() = 0;
  // Prefix declarations for the XPath selections made from any node of the document
  // ("xmlns:a='urn:x' xmlns:b=\"urn:y\""); raises EDOMError on a malformed text and then
  // keeps the previous declarations.
  virtual std::string GetSelectionNamespaces() = 0;
  virtual void SetSelectionNamespaces(std::string AValeur) = 0;
};

KV_RESOURCESTRING(DomXml_RS_NomIncorrect_S, "Nom XML incorrect : \"%s\"")
KV_RESOURCESTRING(DomXml_RS_NoeudNil, "Opération sur un noeud XML inexistant")
KV_RESOURCESTRING(DomXml_RS_AnalyseImpossible_S, "XML incorrect : %s")

// Errors of the DOM layer (invalid names, missing nodes, parse errors).
KV_EXCEPTION_SIMPLE(EDOMError, Exception)

// A new empty document.
TRef<IDOMDocument> CreerDocumentDom();
// A document parsed from text; raises EDOMError on malformed XML.
TRef<IDOMDocument> ChargerDocumentDom(std::string_view ATexte);
// True for a valid XML name (element or attribute).
bool EstNomXmlValide(std::string_view ANom);

// One declaration of a document's selection namespaces.
struct TypeDeclarationNamespace
{
  std::string Prefixe;
  std::string Uri;
};
using TypeDeclarationsNamespaces = std::vector<TypeDeclarationNamespace>;

// "xmlns:a='urn:x' xmlns:b=\"urn:y\"" in order; raises EDOMError on a malformed text.
TypeDeclarationsNamespaces AnalyserDeclarationsNamespaces(std::string_view ATexte);
// AXPath with each name test whose prefix is declared (element or attribute, any axis)
// made namespace-aware: "p:nom" becomes *[local-name()='nom' and namespace-uri()='uri']
// and "p:*" becomes *[namespace-uri()='uri']. The document's own prefixes no longer
// matter, and a default namespace is matched too. Undeclared prefixes, literals,
// variables and function names are left as they are.
std::string XPathAvecNamespaces(std::string_view AXPath, const TypeDeclarationsNamespaces& ADeclarations);
// The expression to evaluate from ANoeud: rewritten as above with the selection
// namespaces of the document that holds ANoeud (unchanged when it has none).
std::string XPathPourNoeud(IDOMNode ANoeud, std::string_view AXPath);
