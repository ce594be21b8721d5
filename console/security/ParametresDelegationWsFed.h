// The delegation of kind daWsFed: users log in through a WS-Federation security token
// service (named "ADFS" unless given a name). Its settings are one record; the
// provider's federation metadata is handled as for SAML: a file-update manager keeps
// a local copy, which the delegation reads, and the delegation adds the service's
// role descriptor to the metadata the service publishes.
#pragma once

#include <string>

#include "console/security/I_MetadataDelegation.h"
#include "console/security/MetadataDelegation.h"
#include "console/security/ParametresDelegationAuthentification.h"
#include "console/security/TypeParamAuthWsFed.h"

class IDossierSpecial;

class IParametresDelegationAuthentificationWsFed : public virtual IParametresDelegationAuthentification
{
public:
  KV_INTERFACE("{67A64576-E12E-4A8C-80A4-8CEE5082A9E3}")
  virtual TypeParamAuthWsFed GetParamAuthWsFed() = 0;
  // A new metadata address is handed to the manager (when there is one) and fetched at once.
  virtual void SetParamAuthWsFed(const TypeParamAuthWsFed& AValeur) = 0;
  virtual TypeCertificats GetCertificatsSignature() = 0;
  virtual TypeStatutContactServeur GetStatutMetadata() = 0;
};

class TParametresDelegationWsFed : public TParametresDelegationAuthentification,
                                   public virtual IAlimentationMetadata,
                                   public virtual IParametresDelegationAuthentificationWsFed
{
  KV_CLASSE(TParametresDelegationWsFed, TParametresDelegationAuthentification)
  KV_INTERFACES(IAlimentationMetadata, IParametresDelegationAuthentificationWsFed)
  TParametresDelegationWsFed(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant,
                             IGenreEspaceAdaptateur* AGenreEspace, IDossierSpecial* ADossier = nullptr,
                             IGestionnaireMiseAjourFichiers* AGestionnaireMaj = nullptr,
                             IFournisseurUrlSecondaires* AUrlsSecondaires = nullptr);
  ~TParametresDelegationWsFed() override;

  static void DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo);
  // "federationmetadata_{…}.xml": the local copy's name for a delegation.
  static std::string NomFichierMetadata(const TGUID& AId);

  // IFSTout: after the common values, the record as an XML text (root "WsFed").
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // IParametresDelegationAuthentification
  bool GetAccesInvite() override { return FParam.AccesInviteSansWsFed; }
  void SetAccesInvite(bool AValeur) override { FParam.AccesInviteSansWsFed = AValeur; }
  void SerialiserDansXml(IDOMNode ANoeud, bool AComplet) override;
  void DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion) override;
  bool EstLoginDirectPermanent() override { return FParam.LoginDirect && FParam.DirectToutLeTemps; }
  // Besides the common check: the settings, with each profile's values in any order;
  // what was learnt from the metadata is not compared.
  bool EstIdentique(IParametresDelegationAuthentification* AAutre) override;
  // Same kind and same metadata address.
  bool MemeProtocole(IParametresDelegationAuthentification* AAutre) override;
  void Copier(IParametresDelegationAuthentification* ASource) override;
  // Forgets the local copy with the manager and deletes it.
  void Supprimer() override;

  // IAlimentationMetadata
  void AlimenterMetadata(IDOMNode ANoeudPere, ICertificat* ACertificat) override;

  // IParametresDelegationAuthentificationWsFed
  TypeParamAuthWsFed GetParamAuthWsFed() override { return FParam; }
  void SetParamAuthWsFed(const TypeParamAuthWsFed& AValeur) override;
  TypeCertificats GetCertificatsSignature() override { return FCertificatsSignature; }
  TypeStatutContactServeur GetStatutMetadata() override { return FStatutMetadata; }

  // Reads the local copy again; what was learnt is replaced.
  void LireMetadata();
  std::string CheminMetadata() const { return FCheminMetadata; }

private:
  void DeclarerFichier();
  void SurReponse(const TGUID& AIdentifiant, bool AAMettreAJour);

  TypeParamAuthWsFed FParam;
  TypeCertificats FCertificatsSignature;
  std::string FCheminMetadata;
  TRef<IGestionnaireMiseAjourFichiers> FGestionnaireMaj;
  TRef<IDossierSpecial> FDossier;
  TRef<TAbonneNotificationsMiseAJour> FAbonne;
  TypeStatutContactServeur FStatutMetadata = scs_Inconnu;
  TRef<IFournisseurUrlSecondaires> FUrlsSecondaires;
};

class TInstanciateurParametresDelegationWsFed : public TInstanciateurParametresDelegation
{
  KV_CLASSE(TInstanciateurParametresDelegationWsFed, TInstanciateurParametresDelegation)
  using TInstanciateurParametresDelegation::TInstanciateurParametresDelegation;
  // An empty name gives "ADFS".
  TRef<IParametresDelegationAuthentification> InstancierParametres(const TGUID& AId, const std::string& ANom,
                                                                   const TGUID& AIdSourceIdentifiant) override;

protected:
  TParametresDelegationAuthentification* Creer(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant,
                                               IGenreEspaceAdaptateur* AGenreEspace) override;
  // The provider of the service's secondary addresses given to new delegations: none here.
  // The folder and the file-update manager are those the program set (DefinirServicesMetadata).
  virtual IFournisseurUrlSecondaires* UrlsSecondaires() { return nullptr; }
};
