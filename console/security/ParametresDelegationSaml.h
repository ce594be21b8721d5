// The delegation of kind daSAML: users log in through a SAML 2.0 identity provider.
// It keeps the address of the provider's metadata and the login behaviour chosen by
// the administrator, learns from the local copy of the provider's metadata (kept by
// a file-update manager) its single-sign-on address, certificates and attributes,
// and adds the service provider's descriptor to the metadata the service publishes.
#pragma once

#include <string>

#include "console/security/I_MetadataDelegation.h"
#include "console/security/MetadataDelegation.h"
#include "console/security/ParametresDelegationAuthentification.h"

class IDossierSpecial;

class IParametresDelegationAuthentificationSaml : public virtual IParametresDelegationAuthentification
{
public:
  KV_INTERFACE("{E41191BE-AC9F-4FDC-92BB-326E464729C6}")
  virtual TypeCertificats GetCertificatsSignature() = 0;
  virtual TypeStatutContactServeur GetStatutMetadata() = 0;
  virtual std::string GetUrlLogin() = 0;
  virtual TypeClaims GetClaims() = 0;
  virtual bool GetLoginDirect() = 0;
  virtual void SetLoginDirect(bool AValeur) = 0;
  virtual bool GetLoginDirectToutLeTemps() = 0;
  virtual void SetLoginDirectToutLeTemps(bool AValeur) = 0;
  virtual bool GetLoginDirectPasDeReponse() = 0;
  virtual void SetLoginDirectPasDeReponse(bool AValeur) = 0;
  virtual std::string GetIdentifiantUnique() = 0;
  virtual void SetIdentifiantUnique(const std::string& AValeur) = 0;
  virtual std::string GetURLMetadataServeur() = 0;
  // A new address is handed to the manager (when there is one) and fetched at once.
  virtual void SetURLMetadataServeur(const std::string& AValeur) = 0;
};

class TParametresDelegationSaml : public TParametresDelegationAuthentification,
                                  public virtual IAlimentationMetadata,
                                  public virtual IParametresDelegationAuthentificationSaml
{
  KV_CLASSE(TParametresDelegationSaml, TParametresDelegationAuthentification)
  KV_INTERFACES(IAlimentationMetadata, IParametresDelegationAuthentificationSaml)
  TParametresDelegationSaml(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant,
                            IGenreEspaceAdaptateur* AGenreEspace, IDossierSpecial* ADossier = nullptr,
                            IGestionnaireMiseAjourFichiers* AGestionnaireMaj = nullptr,
                            IFournisseurUrlSecondaires* AUrlsSecondaires = nullptr);
  ~TParametresDelegationSaml() override;

  static void DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo);
  // "saml_{…}.xml": the local copy's name for a delegation.
  static std::string NomFichierMetadata(const TGUID& AId);

  // IFSTout
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // IParametresDelegationAuthentification
  bool GetAccesInvite() override { return FAccesInvite; }
  void SetAccesInvite(bool AValeur) override { FAccesInvite = AValeur; }
  void SerialiserDansXml(IDOMNode ANoeud, bool AComplet) override;
  void DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion) override;
  void Copier(IParametresDelegationAuthentification* ASource) override;

  // IAlimentationMetadata
  void AlimenterMetadata(IDOMNode ANoeudPere, ICertificat* ACertificat) override;

  // IParametresDelegationAuthentificationSaml
  TypeCertificats GetCertificatsSignature() override { return FCertificatsSignature; }
  TypeStatutContactServeur GetStatutMetadata() override { return FStatutMetadata; }
  std::string GetUrlLogin() override { return FUrlLogin; }
  TypeClaims GetClaims() override { return FClaims; }
  bool GetLoginDirect() override { return FLoginDirect; }
  void SetLoginDirect(bool AValeur) override { FLoginDirect = AValeur; }
  bool GetLoginDirectToutLeTemps() override { return FLoginDirectToutLeTemps; }
  void SetLoginDirectToutLeTemps(bool AValeur) override { FLoginDirectToutLeTemps = AValeur; }
  bool GetLoginDirectPasDeReponse() override { return FLoginDirectPasDeReponse; }
  void SetLoginDirectPasDeReponse(bool AValeur) override { FLoginDirectPasDeReponse = AValeur; }
  std::string GetIdentifiantUnique() override { return FIdentifiantUnique; }
  void SetIdentifiantUnique(const std::string& AValeur) override { FIdentifiantUnique = AValeur; }
  std::string GetURLMetadataServeur() override { return FURLMetadataServeur; }
  void SetURLMetadataServeur(const std::string& AValeur) override;

  // Reads the local copy again; what was learnt is replaced.
  void LireMetadata();
  std::string CheminMetadata() const { return FCheminMetadata; }

private:
  void DeclarerFichier();
  void SurReponse(const TGUID& AIdentifiant, bool AAMettreAJour);

  std::string FUrlLogin;
  std::string FCheminMetadata;
  std::string FIdentifiantUnique;
  std::string FURLMetadataServeur;
  TypeStatutContactServeur FStatutMetadata = scs_Inconnu;
  TypeClaims FClaims;
  TypeCertificats FCertificatsSignature;
  bool FLoginDirect = false;
  bool FLoginDirectToutLeTemps = false;
  bool FLoginDirectPasDeReponse = false;
  bool FAccesInvite = false;
  TRef<IGestionnaireMiseAjourFichiers> FGestionnaireMaj;
  TRef<IDossierSpecial> FDossier;
  TRef<TAbonneNotificationsMiseAJour> FAbonne;
  TRef<IFournisseurUrlSecondaires> FUrlsSecondaires;
};

class TInstanciateurParametresDelegationSaml : public TInstanciateurParametresDelegation
{
  KV_CLASSE(TInstanciateurParametresDelegationSaml, TInstanciateurParametresDelegation)
  using TInstanciateurParametresDelegation::TInstanciateurParametresDelegation;

protected:
  TParametresDelegationAuthentification* Creer(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant,
                                               IGenreEspaceAdaptateur* AGenreEspace) override;
  // The provider of the service's secondary addresses given to new delegations: none here.
  // The folder and the file-update manager are those the program set (DefinirServicesMetadata).
  virtual IFournisseurUrlSecondaires* UrlsSecondaires() { return nullptr; }
};
