/*
 * Gathers the metadata helpers of the delegations and one program-wide pair of services. The
 * services are set through DefinirServicesMetadata and read back through two accessors. The other
 * functions keep no state: ChargerMetadata must come first, because the certificate paths need the
 * prefixes it attaches to the document.
 */
#include "console/security/MetadataDelegation.h"

#include <algorithm>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/transport/CertificatPfx.h"

#include <pugixml.hpp>

KV_CLASSE_IMPL(TAbonneNotificationsMiseAJour)

namespace
{
struct TServicesMetadata
{
  TRef<IDossierSpecial> Dossier;
  TRef<IGestionnaireMiseAjourFichiers> Gestionnaire;
};
// The static is built on first use, so callers do not depend on the initialisation order of other
// units.
TServicesMetadata& ServicesMetadata()
{
  static TServicesMetadata s;
  return s;
}
}  // namespace

void DefinirServicesMetadata(IDossierSpecial* ADossier, IGestionnaireMiseAjourFichiers* AGestionnaire)
{
  ServicesMetadata().Dossier = ADossier;
  ServicesMetadata().Gestionnaire = AGestionnaire;
}

// The pointer is borrowed from the shared pair; a later DefinirServicesMetadata can release the
// object, so a caller that keeps it needs its own TRef.
IDossierSpecial* DossierServicesMetadata() { return ServicesMetadata().Dossier.get(); }
IGestionnaireMiseAjourFichiers* GestionnaireServicesMetadata() { return ServicesMetadata().Gestionnaire.get(); }

TRef<IDOMDocument> ChargerMetadata(const std::string& AFichier, const std::string& ANamespaces,
                                   const std::string& AMessageErreur)
{
  TRef<IDOMDocument> d = CreerDocumentDom();
  // parse_default leaves any DOCTYPE out and expands no entity of its own.
  if (!d->Document().load_file(AFichier.c_str(), pugi::parse_default)) throw Exception(AMessageErreur);
  // Later XPath selections on this document resolve their prefixes through these declarations.
  d->SetSelectionNamespaces(ANamespaces);
  return d;
}

TypeCertificats LireCertificatsSignature(IDOMNode ADescripteur)
{
  TypeCertificats r;
  // Only descriptors marked use="signing" are selected; one without a use attribute is not. No
  // match gives an empty list.
  for (const pugi::xpath_node& n : SelectionnerNoeuds(
           ADescripteur, "m:KeyDescriptor[@use='signing']/dsig:KeyInfo/dsig:X509Data/dsig:X509Certificate"))
  {
    TBytes der;
    // One undecodable text abandons the whole list, including the certificates already read.
    if (!DecoderBase64(n.node().text().get(), der))
      throw EConvertError(CustomFormateurTexte_RS_PasDuBase64_S, {std::string(n.node().text().get())});
    r.push_back(CertificatDepuisOctets(der));
  }
  return r;
}

void TrierClaims(TypeClaims& AClaims)
{
  // The stable sort keeps claims with equal descriptions, empty ones included, in document order.
  std::stable_sort(AClaims.begin(), AClaims.end(),
                   [](const TypeClaim& A, const TypeClaim& B) { return A.Description < B.Description; });
}

std::vector<std::string> UrlsPubliques(IInterface* ADelegation, IFournisseurUrlSecondaires* AUrlsSecondaires)
{
  std::vector<std::string> r;
  // A delegation without this interface contributes no main address, so the first entry may then
  // be a secondary one.
  if (TRef<IUrlPubliquePrincipale> principale = Supports<IUrlPubliquePrincipale>(ADelegation))
    r.push_back(principale->UrlPublique());
  if (AUrlsSecondaires)
    for (std::string& u : AUrlsSecondaires->UrlsSecondaires()) r.push_back(std::move(u));
  return r;
}

void AjouterDescripteurCleChiffrement(IDOMNode ADescripteur, ICertificat* ACertificat)
{
  IDOMNode cle = TXMLUtils::AjouterNoeudFilsNS(ADescripteur, NS_SAML_METADATA, "KeyDescriptor");
  TXMLUtils::AffecterAttribut(cle, "use", "encryption");
  IDOMNode info = TXMLUtils::AjouterNoeudFilsNS(cle, NS_XMLDSIG, "KeyInfo");
  IDOMNode donnees = TXMLUtils::AjouterNoeudFils(info, "X509Data");
  const TBytes der = OctetsCertificat(ACertificat);
  TXMLUtils::AjouterNoeudTexte(donnees, "X509Certificate", EncoderBase64(der));
}
