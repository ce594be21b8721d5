// Pieces shared by the SAML and WS-Federation delegations around metadata documents:
// the namespaces, loading a local copy (no DTD, no external entity: pugixml expands
// none), the signing certificates of a descriptor, the order of claims, the service's
// public addresses, the encryption key descriptor, and the subscriber through which
// the file-update manager reaches a delegation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/security/I_MetadataDelegation.h"
#include "console/security/TypesDelegationAuthentification.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/Certificat.h"

class ICertificat;
class IDossierSpecial;

inline constexpr const char* NS_SAML_METADATA = "urn:oasis:names:tc:SAML:2.0:metadata";
inline constexpr const char* NS_SAML_ASSERTION = "urn:oasis:names:tc:SAML:2.0:assertion";
inline constexpr const char* NS_SAML_PROTOCOLE = "urn:oasis:names:tc:SAML:2.0:protocol";
inline constexpr const char* NS_XMLDSIG = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* NS_XSI = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* NS_WSFED = "http://docs.oasis-open.org/wsfed/federation/200706";
inline constexpr const char* NS_WSFED_AUTORISATION = "http://docs.oasis-open.org/wsfed/authorization/200706";
inline constexpr const char* NS_WS_ADRESSAGE = "http://www.w3.org/2005/08/addressing";

using TypeCertificats = std::vector<TRef<ICertificat>>;

// The local copy AFichier with the selection namespaces ANamespaces; raises with
// AMessageErreur when it cannot be loaded.
TRef<IDOMDocument> ChargerMetadata(const std::string& AFichier, const std::string& ANamespaces,
                                   const std::string& AMessageErreur);
// The certificates under ADescripteur's signing key descriptors, in document order
// (prefixes "m" and "dsig" declared); raises on a text that is not one DER certificate.
TypeCertificats LireCertificatsSignature(IDOMNode ADescripteur);
// By description, ordinal (byte) order: upper case before lower case.
void TrierClaims(TypeClaims& AClaims);
// The main address (from the delegation's IUrlPubliquePrincipale, when it has one),
// then the secondary ones in order.
std::vector<std::string> UrlsPubliques(IInterface* ADelegation, IFournisseurUrlSecondaires* AUrlsSecondaires);
// "KeyDescriptor" use="encryption" with the certificate's DER bytes in Base64.
void AjouterDescripteurCleChiffrement(IDOMNode ADescripteur, ICertificat* ACertificat);

// The special-folder service and the file-update manager that the instantiators give the
// delegations they make; none until the program sets them (and again once it clears them).
void DefinirServicesMetadata(IDossierSpecial* ADossier, IGestionnaireMiseAjourFichiers* AGestionnaire);
IDossierSpecial* DossierServicesMetadata();
IGestionnaireMiseAjourFichiers* GestionnaireServicesMetadata();

// Subscribed to the file-update manager for one delegation, which owns it and detaches
// it before going: the manager may keep it longer than the delegation lives.
class TAbonneNotificationsMiseAJour : public TObjetInterfacable, public virtual INotifMiseAJourFichier
{
  KV_CLASSE(TAbonneNotificationsMiseAJour, TObjetInterfacable)
  KV_INTERFACES(INotifMiseAJourFichier)
  using TSurReponse = std::function<void(const TGUID&, bool)>;
  explicit TAbonneNotificationsMiseAJour(TSurReponse ASurReponse)
      : TObjetInterfacable(true), FSurReponse(std::move(ASurReponse))
  {}
  void Detacher() { FSurReponse = nullptr; }

  // INotifMiseAJourFichier
  void SurReponse(const TGUID& AIdentifiant, bool AAMettreAJour) override
  {
    if (FSurReponse) FSurReponse(AIdentifiant, AAMettreAJour);
  }
  // A failed download leaves the delegation as it was.
  void SurErreur(const TGUID&, const std::string&) override {}

private:
  TSurReponse FSurReponse;
};
