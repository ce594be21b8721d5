// The relay's user base as its login sees it: the users table followed across the
// bases the manager holds, and the bytes the main server gives loaded into it (updates
// locked from before the stream is asked for to the end of its read, the copy bound again
// to its publisher, its initial rows then found in what was read or asked of the main
// server).
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>

#include "framework/core/ObjetInterfacable.h"
#include "relay/login/GestionnaireLoginClientKovalin.h"
#include "relay/login/InfosLogin.h"

class IFournisseurInterlocuteur;
class IGestionNetBaseUtilisateurs;
class TBaseXiUTI;

class TBaseUtilisateursLoginZororo : public TObjetInterfacable,
                                     public virtual ISourceUtilisateurs,
                                     public virtual IBaseUtilisateursLogin
{
  KV_CLASSE(TBaseUtilisateursLoginZororo, TObjetInterfacable)
  KV_INTERFACES(ISourceUtilisateurs, IBaseUtilisateursLogin)
  // AServeurPrincipal finds the main server's endpoint: the bytes loaded came from it, and the
  // base binds to it on that route.
  explicit TBaseUtilisateursLoginZororo(IGestionNetBaseUtilisateurs* AGestion,
                                        IFournisseurInterlocuteur* AServeurPrincipal = nullptr);
  ~TBaseUtilisateursLoginZororo() override;

  // ISourceUtilisateurs
  void AbonnerUtilisateurs(const void* AIdent, TypeCallbackNotificationXi ANotification) override;
  void DesabonnerUtilisateurs(const void* AIdent) override;
  bool LireUtilisateur(std::uint32_t ANumero, TypeUtilisateur& AUtilisateur) override;
  // IBaseUtilisateursLogin: the base comes from the main server's endpoint, its updates
  // locked until the read's end.
  void VerrouillerMAJ() override;
  void DeverrouillerMAJ() override;
  void ChargerDepuisFlux(const TBytes& AFlux, std::function<void(std::exception_ptr)> AFin) override;
  void ConserverBase() override { FBaseChargee = true; }
  bool LireUtilisateurDIdent(std::uint32_t AIdent, TypeUtilisateur& AUtilisateur) override;

  // The manager may have built another base since the last call: the subscriptions
  // move to the one it holds now.
  void SuivreBaseCourante();
  // Whether the base the manager holds is the one in force: read from the main server's
  // bytes, or kept because the main server publishes none (false from its creation on).
  bool BaseChargee() const { return FBaseChargee; }

private:
  void Detacher();
  void DefinirOrigine();
  // One read of the stream; again once the main server answered what it was missing, at
  // most a few times.
  void Lire(std::shared_ptr<const TBytes> AFlux, std::int32_t AEssai, std::function<void(std::exception_ptr)> AFin);
  void LireMaintenant(const TBytes& AFlux);

  TRef<IGestionNetBaseUtilisateurs> FGestion;
  TRef<IFournisseurInterlocuteur> FServeurPrincipal;
  TBaseXiUTI* FBaseSuivie = nullptr;
  // The manager's base creations and releases: the subscriptions move with the base.
  std::uint64_t FAbonnementCreation = 0, FAbonnementLiberation = 0;  // the manager's, where our relay is subscribed
  std::map<const void*, TypeCallbackNotificationXi> FAbonnes;
  bool FBaseChargee = false;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};
