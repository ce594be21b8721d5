// The application-level disconnection of a link: its own (asked here) and the ones its
// server announces (received as notifications). Each is handed to the owner, then
// raised as events for whoever follows the link.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/peers/I_FournisseurEvenementDeconnexion.h"
#include "framework/transport/EvenementsClientServeurTcp.h"

class TGestionnaireInvocateursMultiples;
class TKvClient;

class IGestionDeconnexionApplicatif : public virtual IInterface
{
public:
  KV_INTERFACE("{5E0A9C37-1B64-4F2D-9A83-C7D26E14B5F9}")
  // AFermer: the link is deactivated first.
  virtual void Deconnecter(TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs, bool AFermer) = 0;
};

class TGestionDeconnexionApplicatif : public TObjetInterfacable,
                                      public virtual IGestionDeconnexionApplicatif,
                                      public virtual INotifCSDeconnexion
{
  KV_CLASSE(TGestionDeconnexionApplicatif, TObjetInterfacable)
  KV_INTERFACES(IGestionDeconnexionApplicatif, INotifCSDeconnexion)
  // The owner hears (connection identifier, mode, delay before reconnecting).
  using TypeGestionnaire =
      std::function<void(std::int32_t AIdentConnexion, TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs)>;
  // AGestionnaireInvocateurs and AClient are borrowed and outlive this object.
  TGestionDeconnexionApplicatif(TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs, TKvClient* AClient,
                                TypeGestionnaire AGestionnaire);

  // IGestionDeconnexionApplicatif
  void Deconnecter(TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs, bool AFermer) override;
  // INotifCSDeconnexion: the server's notifications.
  void SurDeconnexionImminente(TypeModeDeconnexionApplicatif AMode) override;
  void SurDeconnecteClient(std::int32_t AIdentConnexion, std::int32_t AIdentConnexionServeur,
                           TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs) override;

protected:
  TKvClient* Client() const { return FClient; }
  std::int32_t IdentLien() const;
  void Signaler(const std::string& ANomCanal, TypeModeDeconnexionApplicatif AMode, std::int64_t ADelai);
  void FermerLien();

private:
  TGestionnaireInvocateursMultiples* FGestionnaireInvocateurs;
  TKvClient* FClient;
  TypeGestionnaire FGestionnaire;
};

// The relay's: a notification about one of the programs it relays cuts that program,
// with the same mode, on the relay's server.
class TGestionDeconnexionApplicatifClientZororo : public TGestionDeconnexionApplicatif
{
  KV_CLASSE(TGestionDeconnexionApplicatifClientZororo, TGestionDeconnexionApplicatif)
  using TGestionDeconnexionApplicatif::TGestionDeconnexionApplicatif;
  void SurDeconnecteClient(std::int32_t AIdentConnexion, std::int32_t AIdentConnexionServeur,
                           TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs) override;
};
