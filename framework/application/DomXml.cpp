#include "framework/application/DomXml.h"

#include <pugixml.hpp>

#include <cctype>

#include "framework/core/Exceptions.h"

namespace
{
class TDocumentDom : public TObjetInterfacable, public virtual IDOMDocument
{
  KV_CLASSE(TDocumentDom, TObjetInterfacable)
  KV_INTERFACES(IDOMDocument)
  TDocumentDom() : TObjetInterfacable(true) {}
  pugi::xml_document& Document() override { return FDocument; }
  IDOMNode Noeud() override { return FDocument; }
  IDOMElement DocumentElement() override { return FDocument.document_element(); }
  std::string GetSelectionNamespaces() override { return FSelectionNamespaces; }
  void SetSelectionNamespaces(std::string AValeur) override { FSelectionNamespaces = std::move(AValeur); }

private:
  pugi::xml_document FDocument;
  std::string FSelectionNamespaces;
};

bool DebutNom(unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; }
bool SuiteNom(unsigned char c) { return DebutNom(c) || std::isdigit(c) || c == '-' || c == '.'; }
}  // namespace

KV_CLASSE_IMPL(TDocumentDom)
KV_CLASSE_IMPL_CREABLE(EDOMError, &KvCreerException<EDOMError>)

TRef<IDOMDocument> CreerDocumentDom() { return NouveauRef<TDocumentDom>(); }

TRef<IDOMDocument> ChargerDocumentDom(std::string_view ATexte)
{
  TRef<IDOMDocument> d = CreerDocumentDom();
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
