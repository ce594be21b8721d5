/*
 * Loads the local copy with prefixes of its own bound to the SAML namespaces, picks one identity
 * provider descriptor by XPath, and reads the address, certificates and attributes beneath it. The
 * outcome travels in the result's state, beside whatever values were read.
 */
#include "console/security/InterpreteurMetadataSaml.h"

#include "framework/application/XMLUtils.h"
#include "framework/core/Format.h"
#include "platform/core/Fichiers.h"

#include <pugixml.hpp>

namespace
{
// Format puts its first argument at each %0:s: with "m" this gives
// m:EntityDescriptor/m:IDPSSODescriptor. The prefix must be one that NamespacesSaml declares.
constexpr const char* kIdpSso = "%0:s:EntityDescriptor/%0:s:IDPSSODescriptor";
constexpr const char* kSsoRedirect =
    "%0:s:SingleSignOnService[@Binding='urn:oasis:names:tc:SAML:2.0:bindings:HTTP-Redirect']";
constexpr const char* kAttribut = "%0:s:Attribute";

std::string NamespacesSaml()
{
  const auto declaration = [](const char* APrefixe, const char* AUri) {
    return Format("xmlns:%0:s=", {APrefixe}) + "\"" + AUri + "\"";
  };
  return declaration("m", NS_SAML_METADATA) + " " + declaration("dsig", NS_XMLDSIG) + " " +
         declaration("s2", NS_SAML_ASSERTION);
}
}  // namespace

TInterpreteurMetadataSaml::TResultatInterpretation TInterpreteurMetadataSaml::Interpreter(const std::string& ANomFichier,
                                                                                          const std::string& AUrlMetadata)
{
  TResultatInterpretation r;
  if (ANomFichier.empty() && AUrlMetadata.empty()) return r;
  if (ANomFichier.empty() || !Fichiers::Existe(ANomFichier))
  {
    r.ServeurWsFedContacte = scs_Erreur;
    return r;
  }
  try
  {
    TRef<IDOMDocument> d =
        ChargerMetadata(ANomFichier, NamespacesSaml(), LoadResString(InterpreteurMetadataSaml_RS_ErreurLectureXML));
    IDOMNode idp;
    // Takes the first descriptor that lists the SAML 2.0 protocol. The attribute may hold several
    // URIs separated by spaces, hence a search within it rather than an equality.
    for (const pugi::xpath_node& n : SelectionnerNoeuds(d->Noeud(), Format(kIdpSso, {"m"})))
      if (TXMLUtils::ValeurAttribut(n.node(), "protocolSupportEnumeration").find(NS_SAML_PROTOCOLE) != std::string::npos)
      {
        idp = n.node();
        break;
      }
    // Without such a descriptor the values stay empty, yet the state still becomes scs_Contacte.
    if (idp)
    {
      r.UrlLogin = TXMLUtils::ValeurAttribut(SelectionnerNoeud(idp, Format(kSsoRedirect, {"m"})), "Location");
      r.CertificatsSignature = LireCertificatsSignature(idp);
      const IDOMNodeList attributs = SelectionnerNoeuds(idp, Format(kAttribut, {"s2"}));
      // Full length first: a failure leaves the unread entries empty.
      r.Claims.resize(attributs.size());
      std::size_t i = 0;
      for (const pugi::xpath_node& n : attributs)
      {
        const pugi::xml_attribute nom = n.node().attribute("Name");
        const pugi::xml_attribute description = n.node().attribute("FriendlyName");
        // One incomplete attribute ends the reading: if the second of three lacks FriendlyName,
        // Claims keeps three entries, the first filled and two empty, unsorted.
        if (!nom || !description) throw Exception(InterpreteurMetadataSaml_RS_ErreurLectureXML);
        r.Claims[i++] = {nom.value(), description.value()};
      }
      TrierClaims(r.Claims);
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
