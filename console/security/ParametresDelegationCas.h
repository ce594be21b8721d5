// The delegation of kind daCAS: users log in through a CAS server. Its settings are
// one TypeParamAuthCas record; CAS has no metadata document to follow.
#pragma once

#include "console/security/ParametresDelegationAuthentification.h"
#include "console/security/TypeParamAuthCas.h"

class IParametresDelegationAuthentificationCAS : public virtual IParametresDelegationAuthentification
{
public:
  KV_INTERFACE("{4A32DC48-2D4B-4CAC-8C3D-81F7FF60BBDD}")
  virtual TypeParamAuthCas GetParamAuthCas() = 0;
  virtual void SetParamAuthCas(const TypeParamAuthCas& AValeur) = 0;
};

class TParametresDelegationCas : public TParametresDelegationAuthentification,
                                 public virtual IParametresDelegationAuthentificationCAS
{
  KV_CLASSE(TParametresDelegationCas, TParametresDelegationAuthentification)
  KV_INTERFACES(IParametresDelegationAuthentificationCAS)
  TParametresDelegationCas(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant,
                           IGenreEspaceAdaptateur* AGenreEspace);

  static void DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo);

  // IFSTout: after the base values, the record as the text of an XML document "Cas".
  void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // IParametresDelegationAuthentification
  bool GetAccesInvite() override { return FParamAuthCas.AccesInviteSansCAS; }
  void SetAccesInvite(bool AValeur) override { FParamAuthCas.AccesInviteSansCAS = AValeur; }
  void SerialiserDansXml(IDOMNode ANoeud, bool AComplet) override;
  void DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion) override;
  bool EstLoginDirectPermanent() override { return FParamAuthCas.LoginDirect; }
  bool EstIdentique(IParametresDelegationAuthentification* AAutre) override;
  bool MemeProtocole(IParametresDelegationAuthentification* AAutre) override;
  void Copier(IParametresDelegationAuthentification* ASource) override;

  // IParametresDelegationAuthentificationCAS
  TypeParamAuthCas GetParamAuthCas() override { return FParamAuthCas; }
  void SetParamAuthCas(const TypeParamAuthCas& AValeur) override { FParamAuthCas = AValeur; }

private:
  TypeParamAuthCas FParamAuthCas;
};

// A new delegation without a name is called "CAS".
class TInstanciateurParametresDelegationCas : public TInstanciateurParametresDelegation
{
  KV_CLASSE(TInstanciateurParametresDelegationCas, TInstanciateurParametresDelegation)
  using TInstanciateurParametresDelegation::TInstanciateurParametresDelegation;
  TRef<IParametresDelegationAuthentification> InstancierParametres(const TGUID& AId, const std::string& ANom,
                                                                   const TGUID& AIdSourceIdentifiant) override;

protected:
  TParametresDelegationAuthentification* Creer(const TGUID& AId, const std::string& ANom,
                                               const TGUID& AIdSourceIdentifiant,
                                               IGenreEspaceAdaptateur* AGenreEspace) override;
};

// Equal records for the console's identity check: lists compared without their order,
// errors of A present in B.
bool ParamAuthCasIdentiques(const TypeParamAuthCas& A, const TypeParamAuthCas& B);
