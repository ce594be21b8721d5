/*
 * Builds, reads, edits and serialises XML documents held as pugixml trees. Reading helpers find a
 * node by XPath or an attribute by name, take its text, and convert it or fall back on the
 * caller's default. Typed additions turn their value into text and pass through AjouterNoeudTexte
 * and AffecterTexte. Saving to a file runs in a fixed order: raw UTF-8 text, layout by
 * FormaterXML, the declaration, then the byte-order mark.
 */
#include "framework/application/XMLUtils.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/EchecsEcriture.h"
#include "framework/core/Encodage.h"
#include "framework/core/FichierTexte.h"
#include "framework/core/GestionIcu.h"
#include "framework/core/Unicode.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Flux.h"
#include "platform/core/Fichiers.h"

namespace
{
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Names are checked before a node or attribute takes them, because pugixml stores a bad name as
// given and the output could not be parsed again.
void VerifierNom(std::string_view ANom)
{
  if (!EstNomXmlValide(ANom)) throw EDOMError(DomXml_RS_NomIncorrect_S, {ANom});
}

void VerifierNoeud(IDOMNode ANoeud)
{
  if (!ANoeud) throw EDOMError(DomXml_RS_NoeudNil);
}

// Looks at direct children only and skips CDATA: for an element holding a child b with text x,
// then the text y, the result is y.
pugi::xml_node PremierTexte(IDOMNode ANoeud)
{
  for (pugi::xml_node n = ANoeud.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_pcdata) return n;
  return {};
}

// Counts control characters as blank too. The unsigned cast keeps UTF-8 bytes from 0x80 up,
// negative in a signed char, out of that range.
bool EstEspace(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Rogner(std::string_view s)
{
  while (!s.empty() && EstEspace(s.front())) s.remove_prefix(1);
  while (!s.empty() && EstEspace(s.back())) s.remove_suffix(1);
  return s;
}

// Parses in 64 bits, then applies the caller's bounds: 3000000000 is refused for a signed 32-bit
// read and accepted for an unsigned one. v may be used only when the result is true.
bool EntierDepuis(std::string_view t, std::int64_t AMin, std::int64_t AMax, std::int64_t& v)
{
  return TexteEnEntier64(t, v) && v >= AMin && v <= AMax;
}
}  // namespace

// Selections

IDOMNode SelectionnerNoeud(IDOMNode ANoeud, std::string_view AXPath, pugi::xpath_variable_set* AVariables)
{
  if (!ANoeud) return {};
  pugi::xpath_query q(XPathPourNoeud(ANoeud, AXPath).c_str(), AVariables);
  pugi::xpath_node n = ANoeud.select_node(q);
  return n.attribute() ? IDOMNode() : n.node();
}

IDOMNodeList SelectionnerNoeuds(IDOMNode ANoeud, std::string_view AXPath, pugi::xpath_variable_set* AVariables)
{
  if (!ANoeud) return {};
  pugi::xpath_query q(XPathPourNoeud(ANoeud, AXPath).c_str(), AVariables);
  return ANoeud.select_nodes(q);
}

bool NoeudExiste(IDOMNode ANoeud, std::string_view AXPath, pugi::xpath_variable_set* AVariables)
{
  if (!ANoeud) return false;
  pugi::xpath_query q(XPathPourNoeud(ANoeud, AXPath).c_str(), AVariables);
  // A matched attribute counts here, so this can be true where SelectionnerNoeud returns an empty
  // node.
  return static_cast<bool>(ANoeud.select_node(q));
}

bool ChaineXsdEnBooleen(std::string_view ATexte)
{
  if (ATexte == "true" || ATexte == "1") return true;
  if (ATexte == "false" || ATexte == "0") return false;
  throw EConvertError(XMLUtils_RS_ValeurIncorrecteBooleenXml_S, {ATexte});
}

// Edits the declaration's text in place. The characters themselves are not converted, so the text
// must already be UTF-8.
void ForcerDeclarationUtf8(std::string& t)
{
  if (t.compare(0, 2, "<?") != 0)
  {
    t.insert(0, std::string(kDeclaration) + "\r\n");
    return;
  }
  std::size_t e = t.find("?>", 2);
  if (e == std::string::npos) return;  // not a declaration the parser would accept anyway
  // The view stops at the declaration's closing question mark, so an encoding further down the
  // document is not matched. It points into t, which is why nothing reads it after t has changed.
  std::string_view d(t.data(), e + 1);
  std::size_t a = d.find("encoding=\"");
  if (a != std::string_view::npos)
  {
    std::size_t debut = a + 10;
    std::size_t fin = t.find('"', debut);
    if (fin == std::string::npos) return;
    if (!EgalSansCasseAscii(std::string_view(t).substr(debut, fin - debut), "UTF-8"))
      t.replace(debut, fin - debut, "UTF-8");
    return;
  }
  std::size_t v = d.find("version=");
  // XML requires the encoding to follow the version. With version="1.0" at offset 6, the opening
  // quote is at 14 and the closing one at 18, so the insertion goes in at 19.
  if (v != std::string_view::npos && v + 8 < d.size() && (d[v + 8] == '"' || d[v + 8] == '\''))
  {
    std::size_t fin = t.find(d[v + 8], v + 9);
    if (fin != std::string::npos && fin < e)
    {
      t.insert(fin + 1, " encoding=\"UTF-8\"");
      return;
    }
  }
  t.insert(e, " encoding=\"UTF-8\"");
}

// Documents

TRef<IDOMDocument> TXMLUtils::NouveauDocument() { return CreerDocumentDom(); }

TRef<IDOMDocument> TXMLUtils::NouveauDocumentAvecRacine(std::string_view ARacine)
{
  VerifierNom(ARacine);
  TRef<IDOMDocument> d = CreerDocumentDom();
  pugi::xml_node decl = d->Document().append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  d->Document().append_child(std::string(ARacine).c_str());
  return d;
}

std::string TXMLUtils::DocumentEnChaine(IDOMDocument* ADocument, bool AFormater)
{
  std::ostringstream flux;
  // The no-declaration flag only stops pugixml from adding a default one; a declaration held as a
  // node is still written. Raw output leaves the layout to FormaterXML.
  ADocument->Document().save(flux, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  std::string t = flux.str();
  if (AFormater) t = FormaterXML(t);
  ForcerDeclarationUtf8(t);
  return t;
}

namespace
{
// The file and the system's error, as the operator reads them ("No space left on device").
[[noreturn]] void LeverEchecEcriture(const std::string& AFichier)
{
  // errno is read before another call can change it, so this function must be called straight
  // after the failed write.
  const std::string cause = MessageErreurSysteme(errno);
  throw EFCreateError(EchecsEcriture_RS_EcritureImpossible_SS, {AFichier, cause});
}
}  // namespace

void TXMLUtils::SauverDocument(IDOMDocument* ADocument, const std::string& AFichier)
{
  // The mark is added here and not in DocumentEnChaine, so the string and stream forms do not
  // carry it.
  std::string octets = "\xEF\xBB\xBF" + DocumentEnChaine(ADocument, true);
  if (!Fichiers::EcrireAtomique(AFichier, octets)) LeverEchecEcriture(AFichier);
}

void TXMLUtils::SauverDocumentPrive(IDOMDocument* ADocument, const std::string& AFichier)
{
  std::string octets = "\xEF\xBB\xBF" + DocumentEnChaine(ADocument, true);
  if (!Fichiers::EcrireAtomiquePrive(AFichier, octets)) LeverEchecEcriture(AFichier);
}

// Scans tag by tag without building a tree. For a holding b with the text x, a takes the first
// line, b with its text and closing tag the second after one TAB, and a's closing tag the third
// without a TAB.
std::string TXMLUtils::FormaterXML(std::string_view s)
{
  std::string r;
  r.reserve(s.size() + s.size() / 4);
  // Past a few dozen levels the layout stops indenting further: a deep document is
  // rewritten in linear size, not in the square of its depth.
  constexpr std::size_t cIndentationMax = 64;
  std::size_t niveau = 0;
  // niveau is captured by reference, so its value at the call counts: a closing tag lowers it
  // first and lines up with its opening tag, while an opening tag raises it afterwards for its
  // children.
  const auto aLaLigne = [&] { r.append("\r\n").append(std::min(niveau, cIndentationMax), '\t'); };
  bool texteSeul = false;  // the last tag opened an element and only text followed
  std::size_t p = 0;
  for (;;)
  {
    std::size_t q = s.find('<', p);
    if (q != std::string_view::npos && s.compare(q, 3, "<![") == 0)
    {
      std::size_t f = s.find("]]>", q);
      if (f == std::string_view::npos) throw Exception(XMLUtils_RS_BaliseNonFermee);
      q = s.find('<', f + 3);
    }
    // Blank runs between tags are layout and go; a text's own spaces are part of its
    // value and stay, so that a saved value reads back unchanged.
    std::string_view texte = s.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p);
    if (!Rogner(texte).empty()) r.append(texte);
    if (q == std::string_view::npos) break;
    std::size_t fin;
    if (s.compare(q + 1, 3, "!--") == 0)
    {
      // A comment may hold "->" or ">": it ends at "-->" only.
      std::size_t f = s.find("-->", q + 4);
      if (f == std::string_view::npos) throw Exception(XMLUtils_RS_CommentaireNonFerme);
      fin = f + 3;
    }
    else
    {
      std::size_t f = s.find('>', q + 1);
      if (f == std::string_view::npos) throw Exception(XMLUtils_RS_BaliseNonFermee);
      fin = f + 1;
    }
    std::string_view balise = s.substr(q, fin - q);
    p = fin;
    // A declaration ends with '?', a comment with '-' and an empty element with '/', so none of
    // these opens a level.
    char avant = balise.size() >= 2 ? balise[balise.size() - 2] : '\0';
    if (balise.size() > 1 && balise[1] == '/')
    {
      // niveau is unsigned: lowering it from 0 would wrap round to a huge depth.
      if (niveau == 0) throw Exception(XMLUtils_RS_TropDeBalisesFermantes);
      --niveau;
      // An element holding only text closes on the same line, since a line break there would
      // become part of its value.
      if (texteSeul)
        texteSeul = false;
      else
        aLaLigne();
    }
    else if (avant == '?' || avant == '-' || avant == '/')
    {
      if (!r.empty()) aLaLigne();
      texteSeul = false;
    }
    else
    {
      if (!r.empty()) aLaLigne();
      ++niveau;
      texteSeul = true;
    }
    r.append(balise);
  }
  return r;
}

// Reading

std::string TXMLUtils::ValeurAttribut(IDOMNode ANoeud, std::string_view AAttributName)
{
  if (!ANoeud) return {};
  // A missing attribute reads as an empty string. The name is copied because a view need not end
  // with the zero byte pugixml expects.
  return ANoeud.attribute(std::string(AAttributName).c_str()).value();
}

// ADefaut is returned for an empty node, a path without a match and an element without direct
// text; a matched attribute gives its value even when empty. An empty path reads ANoeud itself
// without running XPath.
std::string TXMLUtils::ValeurTexte(IDOMNode ANoeud, std::string_view AXPath, std::string_view ADefaut,
                                   pugi::xpath_variable_set* AVariables)
{
  if (!ANoeud) return std::string(ADefaut);
  pugi::xpath_node cible;
  if (AXPath.empty())
    cible = pugi::xpath_node(ANoeud);
  else
  {
    pugi::xpath_query q(XPathPourNoeud(ANoeud, AXPath).c_str(), AVariables);
    cible = ANoeud.select_node(q);
  }
  if (cible.attribute()) return cible.attribute().value();
  pugi::xml_node n = cible.node();
  if (!n) return std::string(ADefaut);
  if (n.type() == pugi::node_element)
  {
    pugi::xml_node t = PremierTexte(n);
    return t ? std::string(t.value()) : std::string(ADefaut);
  }
  return n.value();
}

// Unlike ValeurTexte, a matched element gives an empty string: its text must be selected
// explicitly, as in nom/text().
std::string TXMLUtils::ValeurXPath(IDOMNode ANoeud, std::string_view AXPath, pugi::xpath_variable_set* AVariables)
{
  if (!ANoeud) return {};
  pugi::xpath_query q(XPathPourNoeud(ANoeud, AXPath).c_str(), AVariables);
  pugi::xpath_node n = ANoeud.select_node(q);
  if (n.attribute()) return n.attribute().value();
  if (n.node() && n.node().type() != pugi::node_element && n.node().type() != pugi::node_document)
    return n.node().value();
  return {};
}

bool TXMLUtils::ValeurBool(IDOMNode ANoeud, std::string_view AXPath, bool ADefaut,
                           pugi::xpath_variable_set* AVariables)
{
  // The empty default makes a missing node and an empty text alike, and both give ADefaut. Other
  // texts count as values: "no" gives false even when ADefaut is true.
  std::string t = ValeurTexte(ANoeud, AXPath, "", AVariables);
  if (t.empty()) return ADefaut;
  return CompareChaineLocale({}, NORM_IGNORECASE, t, "true") == 0 || t == "1";
}

// Text that does not parse and numbers outside 32 bits both give ADefaut: 2147483648, one past the
// upper bound, is not truncated.
std::int32_t TXMLUtils::ValeurInt(IDOMNode ANoeud, std::string_view AXPath, std::int32_t ADefaut,
                                  pugi::xpath_variable_set* AVariables)
{
  std::int64_t v;
  return EntierDepuis(ValeurTexte(ANoeud, AXPath, "", AVariables), INT32_MIN, INT32_MAX, v)
             ? static_cast<std::int32_t>(v)
             : ADefaut;
}

std::int32_t TXMLUtils::ValeurTexteInt(IDOMNode ANoeud, std::int32_t ADefaut) { return ValeurInt(ANoeud, "", ADefaut); }

std::int32_t TXMLUtils::ValeurAttributInt(IDOMNode ANoeud, std::string_view AAttributName, std::int32_t ADefaut)
{
  std::int64_t v;
  return EntierDepuis(ValeurAttribut(ANoeud, AAttributName), INT32_MIN, INT32_MAX, v) ? static_cast<std::int32_t>(v)
                                                                                      : ADefaut;
}

std::uint32_t TXMLUtils::ValeurCardinal(IDOMNode ANoeud, std::string_view AXPath, std::uint32_t ADefaut,
                                        pugi::xpath_variable_set* AVariables)
{
  std::int64_t v;
  return EntierDepuis(ValeurTexte(ANoeud, AXPath, "", AVariables), 0, UINT32_MAX, v) ? static_cast<std::uint32_t>(v)
                                                                                     : ADefaut;
}

std::uint32_t TXMLUtils::ValeurTexteCardinal(IDOMNode ANoeud, std::uint32_t ADefaut)
{
  return ValeurCardinal(ANoeud, "", ADefaut);
}

// Writing

void TXMLUtils::AffecterAttribut(IDOMNode ANoeud, std::string_view AAttributName, std::string_view AValeur)
{
  VerifierNoeud(ANoeud);
  std::string nom(AAttributName);
  // Removal matches ValeurAttribut, which reads a missing attribute as empty. The name is not
  // checked on this path.
  if (AValeur.empty())
  {
    ANoeud.remove_attribute(nom.c_str());
    return;
  }
  VerifierNom(nom);
  // pugixml takes attributes on these two node types only; elsewhere the append would give an
  // empty handle and the value would be lost.
  if (ANoeud.type() != pugi::node_element && ANoeud.type() != pugi::node_declaration)
    throw EDOMError(DomXml_RS_NomIncorrect_S, {nom});
  pugi::xml_attribute a = ANoeud.attribute(nom.c_str());
  if (!a) a = ANoeud.append_attribute(nom.c_str());
  a.set_value(std::string(AValeur).c_str());
}

// Touches the first direct text only. With text x, child b and text y, writing z leaves z, b, y,
// and writing an empty value leaves b, y.
void TXMLUtils::AffecterTexte(IDOMNode ANoeud, std::string_view AValeur)
{
  VerifierNoeud(ANoeud);
  pugi::xml_node t = PremierTexte(ANoeud);
  if (t)
  {
    if (AValeur.empty())
      ANoeud.remove_child(t);
    else
      t.set_value(std::string(AValeur).c_str());
  }
  else if (!AValeur.empty())
    ANoeud.append_child(pugi::node_pcdata).set_value(std::string(AValeur).c_str());
}

void TXMLUtils::AffecterBool(IDOMNode ANoeud, bool AValeur) { AffecterTexte(ANoeud, AValeur ? "true" : "false"); }

IDOMNode TXMLUtils::AjouterNoeudFils(IDOMNode ANoeudPere, IDOMNode ANoeudFils)
{
  VerifierNoeud(ANoeudPere);
  VerifierNoeud(ANoeudFils);
  // Within one document the node is moved and leaves its former place; from another, the original
  // stays where it was.
  if (ANoeudFils.root() == ANoeudPere.root()) return ANoeudPere.append_move(ANoeudFils);
  return ANoeudPere.append_copy(ANoeudFils);
}

IDOMNode TXMLUtils::AjouterNoeudFils(IDOMNode ANoeudPere, std::string_view ANomFils)
{
  VerifierNoeud(ANoeudPere);
  VerifierNom(ANomFils);
  return ANoeudPere.append_child(std::string(ANomFils).c_str());
}

IDOMNode TXMLUtils::AjouterNoeudTexte(IDOMNode ANoeudPere, std::string_view ANomFils, std::string_view AValeur)
{
  IDOMNode n = AjouterNoeudFils(ANoeudPere, ANomFils);
  if (!AValeur.empty()) AffecterTexte(n, AValeur);
  return n;
}

IDOMNode TXMLUtils::AjouterNoeudCard(IDOMNode ANoeudPere, std::string_view ANomFils, std::uint32_t AValeur)
{
  return AjouterNoeudTexte(ANoeudPere, ANomFils, std::to_string(AValeur));
}

IDOMNode TXMLUtils::AjouterNoeudInt(IDOMNode ANoeudPere, std::string_view ANomFils, std::int32_t AValeur)
{
  return AjouterNoeudTexte(ANoeudPere, ANomFils, std::to_string(AValeur));
}

IDOMNode TXMLUtils::AjouterNoeudBool(IDOMNode ANoeudPere, std::string_view ANomFils, bool AValeur)
{
  return AjouterNoeudTexte(ANoeudPere, ANomFils, AValeur ? "true" : "false");
}

void TXMLUtils::SupprimerNoeud(IDOMNode ANoeud)
{
  // An empty node or one without a parent is left alone. Removal frees the whole subtree, so
  // handles into it must not be used afterwards.
  if (ANoeud && ANoeud.parent()) ANoeud.parent().remove_child(ANoeud);
}

// Namespaces

void TExtensionsMsxml::SetSelectionNamespaces(IDOMDocument* ADocument, std::string_view AValeur)
{
  AnalyserDeclarationsNamespaces(AValeur);  // a malformed text raises before anything changes
  ADocument->SetSelectionNamespaces(std::string(AValeur));
}

std::string TExtensionsMsxml::GetSelectionNamespaces(IDOMDocument* ADocument)
{
  return ADocument->GetSelectionNamespaces();
}

void TXMLUtils::SauverDocument(IDOMDocument* ADocument, TStream& AStream, bool AFormater)
{
  const std::string texte = DocumentEnChaine(ADocument, AFormater);
  AStream.WriteBuffer(texte.data(), static_cast<std::int64_t>(texte.size()));
}

bool TXMLUtils::ValeurAttributBool(IDOMNode ANoeud, std::string_view AAttributName, bool ADefaut)
{
  const std::string v = ValeurAttribut(ANoeud, AAttributName);
  if (v.empty()) return ADefaut;
  if (v == "1") return true;
  // The length test lets the loop index four characters. "TRUE" gives true; "0" and "yes" give
  // false whatever ADefaut is.
  if (v.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(v[i])) != "true"[i]) return false;
  return true;
}

std::int64_t TXMLUtils::ValeurInt64(IDOMNode ANoeud, std::string_view AXPath, std::int64_t ADefaut, pugi::xpath_variable_set* AVariables)
{
  std::int64_t v;
  return EntierDepuis(ValeurTexte(ANoeud, AXPath, "", AVariables), INT64_MIN, INT64_MAX, v) ? v : ADefaut;
}

IDOMNode TXMLUtils::AjouterNoeudInt64(IDOMNode ANoeudPere, std::string_view ANomFils, std::int64_t AValeur)
{
  return AjouterNoeudTexte(ANoeudPere, ANomFils, std::to_string(AValeur));
}

namespace
{
// Declares the prefix of AQualifie (or the default namespace) on AElement unless it or
// an ancestor already declares that namespace under that prefix.
void DeclarerNamespace(IDOMNode AElement, std::string_view ANamespace, std::string_view AQualifie, bool AAttribut)
{
  const auto deuxPoints = AQualifie.find(':');
  // An attribute without a prefix has no namespace.
  if (deuxPoints == std::string_view::npos && AAttribut) return;
  const std::string declaration =
      deuxPoints == std::string_view::npos ? std::string("xmlns") : "xmlns:" + std::string(AQualifie.substr(0, deuxPoints));
  // Stops at the nearest declaration of the prefix, because it hides those further up. If p means
  // urn:a there, asking for urn:a adds nothing, and asking for urn:b declares it on AElement.
  for (IDOMNode n = AElement; n && n.type() == pugi::node_element; n = n.parent())
    if (auto a = n.attribute(declaration.c_str()))
    {
      if (ANamespace == a.value()) return;
      // The nearest declaration names another namespace: ours goes on the element.
      break;
    }
  auto a = AElement.attribute(declaration.c_str());
  if (!a) a = AElement.append_attribute(declaration.c_str());
  a.set_value(std::string(ANamespace).c_str());
}
}  // namespace

IDOMNode TXMLUtils::AjouterNoeudFilsNS(IDOMNode ANoeudPere, std::string_view ANamespace, std::string_view ANomFils)
{
  IDOMNode fils = AjouterNoeudFils(ANoeudPere, ANomFils);
  // Done once the child is attached, because the search for an existing declaration climbs through
  // its parents.
  DeclarerNamespace(fils, ANamespace, ANomFils, false);
  return fils;
}

void TXMLUtils::AffecterAttributNS(IDOMNode ANoeud, std::string_view ANamespace, std::string_view AAttributName,
                                   std::optional<std::string_view> AValeur)
{
  VerifierNoeud(ANoeud);
  const std::string nom(AAttributName);
  // Only an absent value removes the attribute; an empty string is written as an empty attribute,
  // unlike in AffecterAttribut.
  if (!AValeur)
  {
    ANoeud.remove_attribute(nom.c_str());
    return;
  }
  VerifierNom(AAttributName);
  IDOMNode element = ANoeud.type() == pugi::node_element ? ANoeud : ANoeud.parent();
  auto a = ANoeud.attribute(nom.c_str());
  if (!a) a = ANoeud.append_attribute(nom.c_str());
  a.set_value(std::string(*AValeur).c_str());
  if (element) DeclarerNamespace(element, ANamespace, AAttributName, true);
}
