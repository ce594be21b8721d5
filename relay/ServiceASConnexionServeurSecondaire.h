// What a console sees and changes of the relay's link to the main server: its address and
// port, its state, connecting it (the stored login is forgotten) and disconnecting it.
// Not bound to a session: the channel's per-call check still applies.
#pragma once

#include <functional>

#include <cstdint>
#include <string>

#include "framework/core/ServiceDeclare.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/Type_LoginChiffre.h"

class IParametresConnexionServiceNTClient;
class TKvClientZororo;

struct TypeParametresConnexion
{
  std::string AdresseIp;
  std::uint16_t PortTcp = 0;
};
KV_RECORD(TypeParametresConnexion, KV_CHAMP(TypeParametresConnexion, AdresseIp), KV_CHAMP(TypeParametresConnexion, PortTcp))

struct TypeInfosEtatConnexionServeur
{
  bool Actif = false;
  bool Connecte = false;
  bool ReconnexionAutomatique = false;
  std::string NomBaseOuverte;
  bool BaseChargee = false;
  std::string IdentifiantBaseChargee;
};
KV_RECORD(TypeInfosEtatConnexionServeur, KV_CHAMP(TypeInfosEtatConnexionServeur, Actif),
          KV_CHAMP(TypeInfosEtatConnexionServeur, Connecte), KV_CHAMP(TypeInfosEtatConnexionServeur, ReconnexionAutomatique),
          KV_CHAMP(TypeInfosEtatConnexionServeur, NomBaseOuverte), KV_CHAMP(TypeInfosEtatConnexionServeur, BaseChargee),
          KV_CHAMP(TypeInfosEtatConnexionServeur, IdentifiantBaseChargee))

class IServiceASConnexionServeurSecondaire : public virtual IInterface
{
public:
  KV_INTERFACE("{497BE0B5-AA1F-464C-B49F-CBF9EF9B8997}")
  virtual TypeParametresConnexion GetParametresConnexion() = 0;
  virtual TypeInfosEtatConnexionServeur GetInfosEtatConnexionServeur() = 0;
  virtual void InitialiserParametres() = 0;
  virtual void SetAdresseIpServeur(const std::string& AAdresseIp) = 0;
  virtual void SetPortTcpServeur(std::uint16_t APortTcp) = 0;
  virtual void SeConnecterAuServeur(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse) = 0;
  virtual void SeDeconnecterDuServeur() = 0;
};
KV_SERVICE(IServiceASConnexionServeurSecondaire, IInterface, (GetParametresConnexion), (GetInfosEtatConnexionServeur),
           (InitialiserParametres), (SetAdresseIpServeur, "AAdresseIp"), (SetPortTcpServeur, "APortTcp"),
           (SeConnecterAuServeur, "ALogin", "AMotDePasse"), (SeDeconnecterDuServeur))

class TServiceASConnexionServeurSecondaire : public TServiceInvocable, public virtual IServiceASConnexionServeurSecondaire
{
  KV_CLASSE(TServiceASConnexionServeurSecondaire, TServiceInvocable)
  KV_INTERFACES(IServiceASConnexionServeurSecondaire)
  // What becomes of the account a console connects the relay with (the relay's login
  // information for its next login).
  using TypeAffecterLogin = std::function<void(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse)>;
  // ALien is the transport's and outlives the service.
  TServiceASConnexionServeurSecondaire(TListeProxiesServicesInvocables* AListe, TKvClientZororo* ALien,
                                       IParametresConnexionServiceNTClient* AParametres, TypeAffecterLogin AAffecterLogin = {});
  void DefinirProxies() override;

  TypeParametresConnexion GetParametresConnexion() override;
  TypeInfosEtatConnexionServeur GetInfosEtatConnexionServeur() override;
  void InitialiserParametres() override {}
  // Trimmed, stored and saved; counts from the next activation.
  void SetAdresseIpServeur(const std::string& AAdresseIp) override;
  void SetPortTcpServeur(std::uint16_t APortTcp) override;
  // Only while the link is inactive: the stored login is erased and saved, then the link
  // is activated.
  void SeConnecterAuServeur(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse) override;
  void SeDeconnecterDuServeur() override;

private:
  TKvClientZororo* FLien;
  TRef<IParametresConnexionServiceNTClient> FParametres;
  TypeAffecterLogin FAffecterLogin;
};
