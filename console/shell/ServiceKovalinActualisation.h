// The periodic refresh of a window or of an administered entity: an idle application
// service that, once per period, refreshes its subscribers of the cycle list and then
// those of the constant list (refreshed on every run, forced ones included); the loop runs
// it at the period's end, not at a pace. Not counted:
// its owner creates it, stops it with Arreter and frees it with Liberer. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "console/shell/interfaces/I_Actualisable.h"
#include "framework/core/ServicesApplication.h"


class TServiceKovalinActualisation : public TObjetInterfacable,
                                     public virtual IServiceKovalin,
                                     public virtual IServiceKovalinEcheance
{
  KV_CLASSE(TServiceKovalinActualisation, TObjetInterfacable)
  KV_INTERFACES(IServiceKovalin, IServiceKovalinEcheance)
  // Registered with the idle services, inactive.
  explicit TServiceKovalinActualisation(std::int32_t APeriodeSecondes);
  ~TServiceKovalinActualisation() override;

  // A change also makes the next call run at once, unless ADesMaintenant is false: then
  // the first run is at the period's end.
  bool Actif() const { return FActif; }
  void SetActifService(bool AActif, bool ADesMaintenant = true);
  // The end of the period begun at AMaintenant: the instant of one grid of the clock nearest
  // to AMaintenant + APeriode, so that services of one period, whenever started, come due
  // together and wake the program once.
  static std::int64_t FinDePeriode(std::int64_t AMaintenant, std::int64_t APeriode);

  // What makes the calls the subscribers start during a run discreet (a refresh that
  // answers at once shows nothing busy): a token held for the run. Empty: none.
  void SetDiscretion(std::function<std::shared_ptr<void>()> ADiscretion) { FDiscretion = std::move(ADiscretion); }
  // Each subscriber is in a list at most once; the caller keeps it alive while subscribed.
  void Abonner(IActualisable* AAbonne, bool ACycle);
  void Desabonner(IActualisable* AAbonne, bool ACycle);
  // One run: nothing while a combo box's list is open; the cycle list first when ACycle.
  // Between two subscribers the service must still be active. A subscriber's abort ends
  // the walk of its list; any other error is left behind and the walk goes on.
  void Actualiser(bool ACycle);
  // Leaves the idle services, forgets its subscribers and becomes inactive.
  void Arreter();
  // Stops and frees the service.
  void Liberer();

  // IServiceKovalin
  bool GetActif() override { return FActif; }
  void SetActif(bool AActif) override { SetActifService(AActif); }
  // Runs Actualiser(true) when the period has run out (or at the first call).
  bool Executer() override;
  // IServiceKovalinEcheance: the end of the period (at once after a change), none while off.
  std::int64_t ProchaineEcheance() override;

private:
  void ActualiserListe(const std::vector<IActualisable*>& AListe);

  bool FActif = false;
  std::int64_t FPeriode;
  std::int64_t FProchainTick = 0;
  std::vector<IActualisable*> FCycle, FConstants;
  bool FEnregistre = false;
  std::function<std::shared_ptr<void>()> FDiscretion;
};
