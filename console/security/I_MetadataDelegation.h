// What a SAML or WS-Federation delegation needs around a provider's metadata: the
// manager that fetches the provider's document and keeps a local copy per delegation,
// its notifications, the service's public addresses, and the operation by which a
// delegation adds its own descriptor to the metadata the service publishes.
//
// The delegations read only the local copy; the manager alone goes to the network.
// The console supplies a manager and a folder (TGestionnaireMiseAjourFichiers, set through
// DefinirServicesMetadata); no address provider: it stays nil.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/application/DomXml.h"
#include "framework/core/Guid.h"
#include "framework/core/Interfaces.h"

class ICertificat;

class INotifMiseAJourFichier : public virtual IInterface
{
public:
  KV_INTERFACE("{8E642E84-F32A-4B35-A9CA-20B996D4CAE1}")
  // The file of AIdentifiant was fetched; AAMettreAJour when the local copy changed.
  virtual void SurReponse(const TGUID& AIdentifiant, bool AAMettreAJour) = 0;
  virtual void SurErreur(const TGUID& AIdentifiant, const std::string& AMessage) = 0;
};

class IGestionnaireMiseAjourFichiers : public virtual IInterface
{
public:
  KV_INTERFACE("{57045A97-981D-487A-9356-2CFF3AB54B24}")
  // A file to keep up to date for AIdentifiant, named ANomFichier in ADossier.
  virtual void DeclarerFichier(const TGUID& AIdentifiant, const std::string& ANomFichier, const std::string& ADossier,
                               std::int32_t AParametre1, std::int32_t AParametre2, bool AOption1, bool AOption2) = 0;
  virtual void OublierFichier(const TGUID& AIdentifiant) = 0;
  virtual void DeclarerUrl(const TGUID& AIdentifiant, const std::string& AUrl) = 0;
  // An empty list: no address.
  virtual void DefinirUrls(const TGUID& AIdentifiant, const std::vector<std::string>& AUrls) = 0;
  // The local copy's path; empty while there is none.
  virtual std::string CheminFichier(const TGUID& AIdentifiant) = 0;
  // Fetch the file of AIdentifiant now.
  virtual void Actualiser(const TGUID& AIdentifiant) = 0;
  virtual void Abonner(INotifMiseAJourFichier* AAbonne) = 0;
  virtual void Desabonner(INotifMiseAJourFichier* AAbonne) = 0;
};

// The service's public addresses besides the main one, in order.
class IFournisseurUrlSecondaires : public virtual IInterface
{
public:
  KV_INTERFACE("{C3B5E0D6-5F0A-4E73-9A8C-61D24B7F0E15}")
  virtual std::vector<std::string> UrlsSecondaires() = 0;
};

// The service's main public address, answered by a decoration attached to the delegation.
class IUrlPubliquePrincipale : public virtual IInterface
{
public:
  KV_INTERFACE("{0EC6ABB1-AE45-4AC1-8534-7987916F9B6F}")
  virtual std::string UrlPublique() = 0;
};

class IAlimentationMetadata : public virtual IInterface
{
public:
  KV_INTERFACE("{95790E88-8988-4D33-9A19-89BA1295CBE9}")
  // Adds the delegation's own descriptor under ANoeudPere (the caller builds the
  // document around it); ACertificat, when given, is published for encryption.
  virtual void AlimenterMetadata(IDOMNode ANoeudPere, ICertificat* ACertificat) = 0;
};
