/*
 * Turns a local WS-Federation metadata document into a login address, signing certificates and a
 * sorted claim list. Interpreter loads the file with the prefixes that NamespacesWsFed declares,
 * picks the first role whose xsi:type resolves to the security token service type, and reads
 * everything else beneath that node. The path templates receive their prefixes through Format, and
 * those must be among the declared ones. Standard exceptions raised while reading do not leave
 * Interpreter: they become the scs_Erreur state in the result.
 */
#include "console/security/InterpreteurMetadataWsFed.h"

#include "framework/application/XMLUtils.h"
#include "framework/core/Format.h"
#include "platform/core/Fichiers.h"

#include <pugixml.hpp>

namespace
{
constexpr const char* kRoles = "%0:s:EntityDescriptor/%0:s:RoleDescriptor";
// %0:s and %1:s take the first and second argument: {"fed", "a"} gives
// fed:PassiveRequestorEndpoint/a:EndpointReference/a:Address/text().
constexpr const char* kAdresse = "%0:s:PassiveRequestorEndpoint/%1:s:EndpointReference/%1:s:Address/text()";
constexpr const char* kClaimsOfferts = "%0:s:ClaimTypesOffered";
constexpr const char* kClaim = "%0:s:ClaimType";
constexpr const char* kDescription = "%0:s:Description/text ()";

// Produces space-separated declarations such as xmlns:m="…" xmlns:xsi="…".
// LireCertificatsSignature relies on "m" and "dsig" being in this list.
std::string NamespacesWsFed()
{
  std::string r;
  for (const auto& [prefixe, uri] : {std::pair{"m", NS_SAML_METADATA}, std::pair{"xsi", NS_XSI}, std::pair{"fed", NS_WSFED},
                                     std::pair{"dsig", NS_XMLDSIG}, std::pair{"a", NS_WS_ADRESSAGE},
                                     std::pair{"auth", NS_WSFED_AUTORISATION}})
  {
    if (!r.empty()) r += ' ';
    r += Format("xmlns:%0:s=", {prefixe}) + "\"" + uri + "\"";
  }
  return r;
}

// The namespace a prefix stands for at AElement ("" for the default namespace).
std::string NamespaceDuPrefixe(IDOMNode AElement, const std::string& APrefixe)
{
  const std::string declaration = APrefixe.empty() ? "xmlns" : "xmlns:" + APrefixe;
  // Walks outwards from the element, so the nearest declaration wins over an outer one. The
  // document node is not an element and ends the walk; an undeclared prefix yields an empty
  // string.
  for (IDOMNode n = AElement; n && n.type() == pugi::node_element; n = n.parent())
    if (const pugi::xml_attribute a = n.attribute(declaration.c_str())) return a.value();
  return {};
}

// The value of xsi:type is a qualified name of the document: its prefix is the
// document's, so the type is compared by namespace and local name.
bool EstDeTypeXsi(IDOMNode ARole, const char* ANamespace, std::string_view ALocal)
{
  // "fed:SecurityTokenServiceType" splits at index 3 into the prefix "fed" and the local name
  // after the colon; without a colon the prefix is empty and the default namespace applies. The
  // local view borrows from this string, which must outlive it.
  const std::string type = TXMLUtils::ValeurXPath(ARole, "@xsi:type");
  const std::size_t deuxPoints = type.find(':');
  const std::string prefixe = deuxPoints == std::string::npos ? std::string() : type.substr(0, deuxPoints);
  const std::string_view local = deuxPoints == std::string::npos ? std::string_view(type)
                                                                  : std::string_view(type).substr(deuxPoints + 1);
  return local == ALocal && NamespaceDuPrefixe(ARole, prefixe) == ANamespace;
}
}  // namespace

TInterpreteurMetadataWsFed::TResultatInterpretation TInterpreteurMetadataWsFed::Interpreter(
    const std::string& ANomFichier, const std::string& AUrlMetadata)
{
  TResultatInterpretation r;
  // With neither a file nor an address nothing is configured, and the state stays scs_Inconnu. An
  // address without a local copy is an error instead; the address serves only for this
  // distinction.
  if (ANomFichier.empty() && AUrlMetadata.empty()) return r;
  if (ANomFichier.empty() || !Fichiers::Existe(ANomFichier))
  {
    r.ServeurWsFedContacte = scs_Erreur;
    return r;
  }
  try
  {
    TRef<IDOMDocument> d =
        ChargerMetadata(ANomFichier, NamespacesWsFed(), LoadResString(InterpreteurMetadataWsFed_RS_ErreurLectureXML));
    IDOMNode sts;
    for (const pugi::xpath_node& n : SelectionnerNoeuds(d->Noeud(), Format(kRoles, {"m"})))
      if (EstDeTypeXsi(n.node(), NS_WSFED, "SecurityTokenServiceType"))
      {
        sts = n.node();
        break;
      }
    if (sts)
    {
      // The order decides what a failure leaves: a bad certificate raises after UrlLogin is set
      // and before the claims are read.
      r.ParamAuthWsFed.UrlLogin = TXMLUtils::ValeurXPath(sts, Format(kAdresse, {"fed", "a"}));
      r.CertificatsSignature = LireCertificatsSignature(sts);
      if (IDOMNode offerts = SelectionnerNoeud(sts, Format(kClaimsOfferts, {"fed"})))
      {
        TypeClaims& claims = r.ParamAuthWsFed.Claims;
        const IDOMNodeList types = SelectionnerNoeuds(offerts, Format(kClaim, {"auth"}));
        // Full length first: a failure leaves the unread entries empty.
        claims.resize(types.size());
        std::size_t i = 0;
        for (const pugi::xpath_node& n : types)
        {
          const pugi::xml_attribute uri = n.node().attribute("Uri");
          // Only a missing Uri attribute raises, an empty one passes. If the second of three
          // claims lacks it, the list keeps three entries, the first filled and the other two
          // empty, and the sort is skipped.
          if (!uri) throw Exception(InterpreteurMetadataWsFed_RS_ErreurLectureXML);
          claims[i++] = {uri.value(), TXMLUtils::ValeurXPath(n.node(), Format(kDescription, {"auth"}))};
        }
        TrierClaims(claims);
      }
    }
    r.ServeurWsFedContacte = scs_Contacte;
  }
  catch (const std::exception&)
  {
    // The provider's document is wrong: the state says so, the values read stay.
    r.ServeurWsFedContacte = scs_Erreur;
  }
  return r;
}
