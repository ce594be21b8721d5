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
#include "framework/administration/I_ServiceASConnexionServeurSecondaire.h"

class IParametresConnexionServiceNTClient;
class TKvClientZororo;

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
