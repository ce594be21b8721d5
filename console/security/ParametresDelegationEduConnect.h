// The delegation of kind daEduConnect: users log in through the EduConnect identity
// federation, reached through its hub, a CAS server. It wraps a CAS delegation asked
// of the factory (none unless the program registered a CAS instantiator) pointed at
// the hub, and keeps the pilot flag and the service addresses declared to the
// federation. The wrapped delegation is never stored: each construction makes it anew.
// The hub's production and pre-production addresses are common product options, chosen by
// "serveurProduction" read as a strict Boolean.
#pragma once

#include <string>
#include <vector>

#include "console/security/ParametresDelegationCas.h"

class IParametresDelegationAuthentificationEduConnect : public virtual IParametresDelegationAuthentification
{
public:
  KV_INTERFACE("{D229A0DA-B3E9-442A-A519-562734D9A81A}")
  virtual TRef<IParametresDelegationAuthentificationCAS> GetParametresCas() = 0;
  virtual std::vector<std::string> GetUrlsServiceDeclarees() = 0;
  virtual bool EstToujoursFaux() = 0;
  virtual bool GetPilote() = 0;
  virtual void SetPilote(bool AValeur) = 0;
  virtual void AjouterUrlServiceDeclaree(const std::string& AUrl) = 0;
  virtual void SetUrlsServiceDeclarees(const std::vector<std::string>& AUrls) = 0;
};

// The hub's CAS address: the production one when the common product option
// HubDelegationAuthentification.serveurProduction reads as true, else pre-production.
std::string UrlHubEduConnect();

class TParametresDelegationEduConnect : public TParametresDelegationAuthentification,
                                        public virtual IParametresDelegationAuthentificationEduConnect
{
  KV_CLASSE(TParametresDelegationEduConnect, TParametresDelegationAuthentification)
  KV_INTERFACES(IParametresDelegationAuthentificationEduConnect)
  TParametresDelegationEduConnect(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant,
                                  IGenreEspaceAdaptateur* AGenreEspace);

  static void DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo);

  // IFSTout: the base values only; reading keeps the wrapped delegation's source in step.
  void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) override;

  // IParametresDelegationAuthentification
  void SerialiserDansXml(IDOMNode ANoeud, bool AComplet) override;
  void DeserialiserDepuisXml(IDOMNode ANoeud, std::int32_t AVersion) override;
  void Initialiser(const TGUID& AId, const std::string& ANom, const TGUID& AIdSourceIdentifiant) override;

  // IParametresDelegationAuthentificationEduConnect
  TRef<IParametresDelegationAuthentificationCAS> GetParametresCas() override { return FParametresCas; }
  std::vector<std::string> GetUrlsServiceDeclarees() override { return FUrlsServiceDeclarees; }
  bool EstToujoursFaux() override { return false; }
  bool GetPilote() override { return FPilote; }
  void SetPilote(bool AValeur) override { FPilote = AValeur; }
  void AjouterUrlServiceDeclaree(const std::string& AUrl) override { FUrlsServiceDeclarees.push_back(AUrl); }
  void SetUrlsServiceDeclarees(const std::vector<std::string>& AUrls) override { FUrlsServiceDeclarees = AUrls; }

private:
  void SourceCasAJour();

  TRef<IParametresDelegationAuthentificationCAS> FParametresCas;
  bool FPilote = false;
  std::vector<std::string> FUrlsServiceDeclarees;
};

class TInstanciateurParametresDelegationEduConnect : public TInstanciateurParametresDelegation
{
  KV_CLASSE(TInstanciateurParametresDelegationEduConnect, TInstanciateurParametresDelegation)
  using TInstanciateurParametresDelegation::TInstanciateurParametresDelegation;

protected:
  TParametresDelegationAuthentification* Creer(const TGUID& AId, const std::string& ANom,
                                               const TGUID& AIdSourceIdentifiant,
                                               IGenreEspaceAdaptateur* AGenreEspace) override;
};
