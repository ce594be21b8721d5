/*
 * Wraps pugixml documents and gives XPath selections the namespace prefixes that a document
 * declares. SetSelectionNamespaces parses the declarations and stores them in a process-wide table
 * under the document's internal pointer. XPathPourNoeud goes from any node to its root, finds the
 * entry and has XPathAvecNamespaces rewrite each declared prefix as a test on namespace-uri(). The
 * table is shared between threads under a lock, and an entry has to go before its document does.
 */
#include "framework/application/DomXml.h"

#include <pugixml.hpp>

#include <cctype>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "framework/core/Exceptions.h"

namespace
{
// Selections start from a node, which knows its tree but not the object that owns it:
// the declarations are found by the tree's document node. Only documents that declare
// namespaces have an entry, removed with the document.
class TNamespacesDesDocuments
{
public:
  // Replaces the whole set for the document; an empty set removes the entry, so Lire then answers
  // false.
  void Definir(const void* ADocument, TypeDeclarationsNamespaces ADeclarations)
  {
    std::unique_lock verrou(FVerrou);
    if (ADeclarations.empty())
      FDeclarations.erase(ADocument);
    else
      FDeclarations[ADocument] = std::move(ADeclarations);
  }
  void Oublier(const void* ADocument)
  {
    std::unique_lock verrou(FVerrou);
    FDeclarations.erase(ADocument);
  }
  // False when the document declares nothing.
  bool Lire(const void* ADocument, TypeDeclarationsNamespaces& ADeclarations)
  {
    std::shared_lock verrou(FVerrou);
    auto i = FDeclarations.find(ADocument);
    if (i == FDeclarations.end()) return false;
    // Copied under the lock, so the caller can work on it while another thread replaces or removes
    // the entry.
    ADeclarations = i->second;
    return true;
  }

private:
  std::shared_mutex FVerrou;
  std::unordered_map<const void*, TypeDeclarationsNamespaces> FDeclarations;
};

// Never destroyed: documents held by other static objects may go after it.
TNamespacesDesDocuments& NamespacesDesDocuments()
{
  static TNamespacesDesDocuments* table = new TNamespacesDesDocuments;
  return *table;
}

class TDocumentDom : public TObjetInterfacable, public virtual IDOMDocument
{
  KV_CLASSE(TDocumentDom, TObjetInterfacable)
  KV_INTERFACES(IDOMDocument)
  TDocumentDom() : TObjetInterfacable(true) {}
  ~TDocumentDom() override
  {
    // An entry left behind could be found by a later document placed at the same address.
    if (!FSelectionNamespaces.empty()) NamespacesDesDocuments().Oublier(FDocument.internal_object());
  }
  pugi::xml_document& Document() override { return FDocument; }
  IDOMNode Noeud() override { return FDocument; }
  IDOMElement DocumentElement() override { return FDocument.document_element(); }
  std::string GetSelectionNamespaces() override { return FSelectionNamespaces; }
  void SetSelectionNamespaces(std::string AValeur) override
  {
    // Parsed before anything changes: if the text is malformed, the exception leaves both the
    // table and the stored string as they were.
    TypeDeclarationsNamespaces declarations = AnalyserDeclarationsNamespaces(AValeur);
    NamespacesDesDocuments().Definir(FDocument.internal_object(), std::move(declarations));
    FSelectionNamespaces = std::move(AValeur);
  }

private:
  pugi::xml_document FDocument;
  std::string FSelectionNamespaces;
};

// Takes an unsigned char because isalpha is undefined for negative values. Bytes from 0x80 up are
// accepted undecoded, which lets UTF-8 letters through.
bool DebutNom(unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; }
bool SuiteNom(unsigned char c) { return DebutNom(c) || std::isdigit(c) || c == '-' || c == '.'; }
bool DebutNomSansDeuxPoints(unsigned char c) { return c != ':' && DebutNom(c); }
bool SuiteNomSansDeuxPoints(unsigned char c) { return c != ':' && SuiteNom(c); }
bool EstBlanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t FinNomSansDeuxPoints(std::string_view s, std::size_t i)
{
  while (i < s.size() && SuiteNomSansDeuxPoints(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

std::size_t SauterBlancs(std::string_view s, std::size_t i)
{
  while (i < s.size() && EstBlanc(s[i])) ++i;
  return i;
}

// An XPath literal holding AValeur (a namespace URI holds at most one kind of quote).
std::string Litteral(std::string_view AValeur)
{
  // XPath 1.0 has no escape inside a literal, so the delimiter must be a quote that the value does
  // not hold.
  const char q = AValeur.find('\'') == std::string_view::npos ? '\'' : '"';
  return q + std::string(AValeur) + q;
}

// A ':' that is not part of "::" (the only way a prefix can be written).
bool ContientPrefixe(std::string_view s)
{
  // For "child::a" both colons are stepped over and the answer is false; "p:a" gives true. A colon
  // inside a literal also counts, which costs only a rewriting pass that copies the literal
  // unchanged.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == ':')
    {
      if (i + 1 < s.size() && s[i + 1] == ':')
        ++i;
      else
        return true;
    }
  return false;
}
}  // namespace

KV_CLASSE_IMPL(TDocumentDom)
KV_CLASSE_IMPL_CREABLE(EDOMError, &KvCreerException<EDOMError>)

TRef<IDOMDocument> CreerDocumentDom() { return NouveauRef<TDocumentDom>(); }

TRef<IDOMDocument> ChargerDocumentDom(std::string_view ATexte)
{
  TRef<IDOMDocument> d = CreerDocumentDom();
  // load_buffer works on its own copy, so ATexte need not outlive the call. parse_declaration
  // keeps the XML declaration as a node, which the default options drop.
  pugi::xml_parse_result r =
      d->Document().load_buffer(ATexte.data(), ATexte.size(), pugi::parse_default | pugi::parse_declaration);
  if (!r) throw EDOMError(DomXml_RS_AnalyseImpossible_S, {r.description()});
  return d;
}

bool EstNomXmlValide(std::string_view ANom)
{
  if (ANom.empty() || !DebutNom(static_cast<unsigned char>(ANom[0]))) return false;
  for (char c : ANom)
    if (!SuiteNom(static_cast<unsigned char>(c))) return false;
  return true;
}

// Reads a run of xmlns:prefix="uri" declarations, cutting each from the front of the remaining
// text. The first malformed one throws with the text left at that point, so there is no partial
// result. Duplicates are kept in order, and the lookup decides between them.
TypeDeclarationsNamespaces AnalyserDeclarationsNamespaces(std::string_view ATexte)
{
  TypeDeclarationsNamespaces r;
  std::string_view reste = ATexte;
  for (;;)
  {
    while (!reste.empty() && static_cast<unsigned char>(reste.front()) <= ' ') reste.remove_prefix(1);
    if (reste.empty()) break;
    if (reste.compare(0, 6, "xmlns:") != 0) throw EDOMError(DomXml_RS_NomIncorrect_S, {reste});
    const std::size_t egal = reste.find('=');
    // The second test guarantees a character after '=', which is read below as the opening quote.
    if (egal == std::string_view::npos || egal + 1 >= reste.size()) throw EDOMError(DomXml_RS_NomIncorrect_S, {reste});
    // The six characters of "xmlns:" hold no '=', so the length cannot be negative; for "xmlns:="
    // it is 0 and the empty prefix is refused.
    const std::string_view prefixe = reste.substr(6, egal - 6);
    if (prefixe.empty() || !DebutNomSansDeuxPoints(static_cast<unsigned char>(prefixe[0])) ||
        FinNomSansDeuxPoints(prefixe, 0) != prefixe.size())
      throw EDOMError(DomXml_RS_NomIncorrect_S, {reste});
    const char guillemet = reste[egal + 1];
    const std::size_t fin = reste.find(guillemet, egal + 2);
    if ((guillemet != '\'' && guillemet != '"') || fin == std::string_view::npos)
      throw EDOMError(DomXml_RS_NomIncorrect_S, {reste});
    // In xmlns:p='urn:x' the '=' is at 7 and the closing quote at 14, so the URI starts at 9 and
    // is 14 - 7 - 2 = 5 characters long.
    r.push_back({std::string(prefixe), std::string(reste.substr(egal + 2, fin - egal - 2))});
    reste.remove_prefix(fin + 1);
  }
  return r;
}

// Copies the expression token by token and changes only the name tests whose prefix is declared.
// It checks no syntax: whatever it does not recognise passes through for the XPath parser to
// judge.
std::string XPathAvecNamespaces(std::string_view s, const TypeDeclarationsNamespaces& ADeclarations)
{
  auto uriDe = [&](std::string_view APrefixe) -> const std::string* {
    // The last declaration of a prefix wins, as a later attribute would.
    for (auto i = ADeclarations.rbegin(); i != ADeclarations.rend(); ++i)
      if (i->Prefixe == APrefixe) return &i->Uri;
    return nullptr;
  };
  // XPath's own disambiguation: after a name test, ')', ']', a literal, a number, '.'
  // or a variable, a name is an operator (and, or, div, mod) and '*' multiplies;
  // anywhere else a name or '*' is a name test.
  bool apresOperande = false;
  std::string r;
  r.reserve(s.size() * 2);
  std::size_t i = 0;
  while (i < s.size())
  {
    const char c = s[i];
    const auto u = static_cast<unsigned char>(c);
    if (EstBlanc(c))
    {
      r.push_back(c);
      ++i;
    }
    else if (c == '\'' || c == '"')
    {
      // An unterminated literal is copied to the end of the text.
      std::size_t fin = s.find(c, i + 1);
      fin = fin == std::string_view::npos ? s.size() : fin + 1;
      r.append(s.substr(i, fin - i));
      i = fin;
      apresOperande = true;
    }
    else if (std::isdigit(u) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))))
    {
      std::size_t fin = i;
      while (fin < s.size() && (std::isdigit(static_cast<unsigned char>(s[fin])) || s[fin] == '.')) ++fin;
      r.append(s.substr(i, fin - i));
      i = fin;
      apresOperande = true;
    }
    else if (c == '$')
    {
      // A variable's name, prefix included, is never a name test.
      std::size_t fin = i + 1;
      while (fin < s.size() && SuiteNom(static_cast<unsigned char>(s[fin]))) ++fin;
      r.append(s.substr(i, fin - i));
      i = fin;
      apresOperande = true;
    }
    else if (c == '.' || c == ')' || c == ']')
    {
      r.push_back(c);
      ++i;
      apresOperande = true;
    }
    else if (c == '*')
    {
      r.push_back(c);
      ++i;
      apresOperande = !apresOperande;
    }
    else if (DebutNomSansDeuxPoints(u))
    {
      const std::size_t finPrefixe = FinNomSansDeuxPoints(s, i);
      std::size_t fin = finPrefixe;
      std::string_view local;
      bool qualifie = false;
      // After an operand the name can only be an operator, so no prefix is looked for. A double
      // colon is left alone too: in "child::a" the first name is an axis.
      if (!apresOperande && fin + 1 < s.size() && s[fin] == ':' && s[fin + 1] != ':')
      {
        if (s[fin + 1] == '*')
        {
          qualifie = true;
          local = "*";
          fin += 2;
        }
        else if (DebutNomSansDeuxPoints(static_cast<unsigned char>(s[fin + 1])))
        {
          qualifie = true;
          const std::size_t finLocal = FinNomSansDeuxPoints(s, fin + 1);
          local = s.substr(fin + 1, finLocal - fin - 1);
          fin = finLocal;
        }
      }
      // Blanks may stand between a name and its parenthesis, as in "count (a)". They are only
      // looked past here, and the main loop copies them.
      const std::size_t suite = SauterBlancs(s, fin);
      const bool fonctionOuAxe =
          suite < s.size() && (s[suite] == '(' || (s[suite] == ':' && suite + 1 < s.size() && s[suite + 1] == ':'));
      // A function's prefix is not a namespace test on nodes, so it stays. An undeclared prefix
      // also leaves a null pointer, and the name is then copied as written.
      const std::string* uri = qualifie && !fonctionOuAxe ? uriDe(s.substr(i, finPrefixe - i)) : nullptr;
      if (apresOperande || fonctionOuAxe)
        apresOperande = false;  // an operator name, a function's or an axis' name: an operand follows
      else
        apresOperande = true;
      // With p declared as urn:x, "p:a" becomes "*[local-name()='a' and namespace-uri()='urn:x']"
      // and "p:*" becomes "*[namespace-uri()='urn:x']". The leading star keeps the form valid
      // after '@' or an axis, and a predicate that follows, as in "p:a[1]", still counts only the
      // matching nodes.
      if (!uri)
        r.append(s.substr(i, fin - i));
      else if (local == "*")
        r.append("*[namespace-uri()=").append(Litteral(*uri)).append("]");
      else
        r.append("*[local-name()='")
            .append(local)
            .append("' and namespace-uri()=")
            .append(Litteral(*uri))
            .append("]");
      i = fin;
    }
    else
    {
      // Operators and punctuation: '/', '//', '|', '+', '-', '=', '!=', '<', '<=', '>', '>=',
      // '@', '(', '[', ',', '::'. An operand follows every one of them.
      r.push_back(c);
      ++i;
      apresOperande = false;
    }
  }
  return r;
}

std::string XPathPourNoeud(IDOMNode ANoeud, std::string_view AXPath)
{
  // The scan for a prefix comes first, so plain expressions never take the table's lock. A null
  // node has no document to look up.
  if (!ANoeud || !ContientPrefixe(AXPath)) return std::string(AXPath);
  TypeDeclarationsNamespaces declarations;
  // The root's internal pointer is the key that SetSelectionNamespaces used. A document without
  // declarations gets its expression back unchanged.
  if (!NamespacesDesDocuments().Lire(ANoeud.root().internal_object(), declarations)) return std::string(AXPath);
  return XPathAvecNamespaces(AXPath, declarations);
}
