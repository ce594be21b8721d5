// How typed values live in XML nodes and attributes, what a missing value reads
// as, and how documents are laid out when saved (UTF-8 with its mark, declaration
// version "1.0" encoding "UTF-8", CR LF, TAB indentation).
//
// A missing node, a missing attribute and an empty value are the same thing.
// XPath expressions are the caller's constants: values from outside are passed
// as XPath variables ($nom) in AVariables, never pasted into the expression.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/application/DomXml.h"

KV_RESOURCESTRING(XMLUtils_RS_ValeurIncorrecteBooleenXml_S, "%s n'est pas une valeur correcte pour un type xsd:boolean.")
KV_RESOURCESTRING(XMLUtils_RS_BaliseNonFermee, "Balise non fermée")
KV_RESOURCESTRING(XMLUtils_RS_CommentaireNonFerme, "Commentaire non fermé")
KV_RESOURCESTRING(XMLUtils_RS_TropDeBalisesFermantes, "Trop de balises fermantes")

class TStream;

class TXMLUtils
{
public:
  TXMLUtils() = delete;

  static TRef<IDOMDocument> NouveauDocument();
  static TRef<IDOMDocument> NouveauDocumentAvecRacine(std::string_view ARacine);
  static std::string DocumentEnChaine(IDOMDocument* ADocument, bool AFormater);
  // Replaces AFichier atomically (temporary file, fsync, rename): a crash never
  // leaves it empty or half written. Raises EFCreateError when it was not replaced.
  static void SauverDocument(IDOMDocument* ADocument, const std::string& AFichier);
  // The same, the file being its owner's alone (0600).
  static void SauverDocumentPrive(IDOMDocument* ADocument, const std::string& AFichier);
  // The document's text in UTF-8, without a byte-order mark.
  static void SauverDocument(IDOMDocument* ADocument, TStream& AStream, bool AFormater);
  static std::string FormaterXML(std::string_view AContenu);

  static std::string ValeurAttribut(IDOMNode ANoeud, std::string_view AAttributName);
  static std::string ValeurTexte(IDOMNode ANoeud, std::string_view AXPath, std::string_view ADefaut,
                                 pugi::xpath_variable_set* AVariables = nullptr);
  static std::string ValeurXPath(IDOMNode ANoeud, std::string_view AXPath,
                                 pugi::xpath_variable_set* AVariables = nullptr);
  static bool ValeurBool(IDOMNode ANoeud, std::string_view AXPath, bool ADefaut,
                         pugi::xpath_variable_set* AVariables = nullptr);
  static std::int32_t ValeurInt(IDOMNode ANoeud, std::string_view AXPath, std::int32_t ADefaut,
                                pugi::xpath_variable_set* AVariables = nullptr);
  static std::int32_t ValeurTexteInt(IDOMNode ANoeud, std::int32_t ADefaut);
  static std::int32_t ValeurAttributInt(IDOMNode ANoeud, std::string_view AAttributName, std::int32_t ADefaut);
  static std::uint32_t ValeurCardinal(IDOMNode ANoeud, std::string_view AXPath, std::uint32_t ADefaut,
                                      pugi::xpath_variable_set* AVariables = nullptr);
  static std::uint32_t ValeurTexteCardinal(IDOMNode ANoeud, std::uint32_t ADefaut);
  // ADefaut when absent or empty; "true" (any case) and "1" are true, anything else false.
  static bool ValeurAttributBool(IDOMNode ANoeud, std::string_view AAttributName, bool ADefaut);
  static std::int64_t ValeurInt64(IDOMNode ANoeud, std::string_view AXPath, std::int64_t ADefaut,
                                  pugi::xpath_variable_set* AVariables = nullptr);

  static void AffecterAttribut(IDOMNode ANoeud, std::string_view AAttributName, std::string_view AValeur);
  static void AffecterTexte(IDOMNode ANoeud, std::string_view AValeur);
  static void AffecterBool(IDOMNode ANoeud, bool AValeur);

  // ANoeudFils may come from another document: it is copied in, and the copy returned.
  static IDOMNode AjouterNoeudFils(IDOMNode ANoeudPere, IDOMNode ANoeudFils);
  static IDOMNode AjouterNoeudFils(IDOMNode ANoeudPere, std::string_view ANomFils);
  static IDOMNode AjouterNoeudTexte(IDOMNode ANoeudPere, std::string_view ANomFils, std::string_view AValeur);
  static IDOMNode AjouterNoeudCard(IDOMNode ANoeudPere, std::string_view ANomFils, std::uint32_t AValeur);
  static IDOMNode AjouterNoeudInt(IDOMNode ANoeudPere, std::string_view ANomFils, std::int32_t AValeur);
  static IDOMNode AjouterNoeudBool(IDOMNode ANoeudPere, std::string_view ANomFils, bool AValeur);
  static IDOMNode AjouterNoeudInt64(IDOMNode ANoeudPere, std::string_view ANomFils, std::int64_t AValeur);
  // Namespaces are written as prefixes ("p:nom"): the element (or the attribute's element)
  // declares the prefix's namespace unless an ancestor already does.
  static IDOMNode AjouterNoeudFilsNS(IDOMNode ANoeudPere, std::string_view ANamespace, std::string_view ANomFils);
  // Without a value the attribute is removed.
  static void AffecterAttributNS(IDOMNode ANoeud, std::string_view ANamespace, std::string_view AAttributName,
                                 std::optional<std::string_view> AValeur);
  static void SupprimerNoeud(IDOMNode ANoeud);
};

IDOMNode SelectionnerNoeud(IDOMNode ANoeud, std::string_view AXPath, pugi::xpath_variable_set* AVariables = nullptr);
IDOMNodeList SelectionnerNoeuds(IDOMNode ANoeud, std::string_view AXPath,
                                pugi::xpath_variable_set* AVariables = nullptr);
bool NoeudExiste(IDOMNode ANoeud, std::string_view AXPath, pugi::xpath_variable_set* AVariables = nullptr);
// Strict xsd:boolean: "true"/"1", "false"/"0"; anything else raises EConvertError.
bool ChaineXsdEnBooleen(std::string_view ATexte);
// Makes the text's XML declaration announce UTF-8 (adds one when missing).
void ForcerDeclarationUtf8(std::string& ATexte);

// Prefix declarations for XPath selections on a document ("xmlns:a='urn:x' ...").
// The selections above, made from any node of the document, match a declared prefix
// by namespace URI: "a:E" selects the elements E of urn:x whatever prefix the document
// writes them with, or none under a default namespace (XPathAvecNamespaces, DomXml.h).
// Undeclared prefixes are matched literally.
class TExtensionsMsxml
{
public:
  static void SetSelectionNamespaces(IDOMDocument* ADocument, std::string_view AValeur);
  static std::string GetSelectionNamespaces(IDOMDocument* ADocument);
};
