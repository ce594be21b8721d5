// The next scheduled update of the running program: announced to the update-event
// subscribers two hours and five minutes before its minute, withdrawn when the schedule
// is cancelled or when the minute has passed by three minutes without the program
// stopping, and told on request. Driven by an idle application service on a replaceable
// clock; main thread only.
#pragma once

#include <cstdint>

#include "framework/core/Interfaces.h"
#include "framework/core/TypeInfo.h"
#include "framework/administration/I_ServiceSvcMaj.h"

class IServiceKovalin;

// Where the notifier reads the time: the machine's tick count, and the wall clock in
// milliseconds since 1601-01-01, UTC and local.
class IHorlogeMajProgrammee : public virtual IInterface
{
public:
  KV_INTERFACE("{8E0C2F5B-4A71-4D3E-9C06-7B5D1E2A9F43}")
  virtual std::int64_t TickCount() = 0;
  virtual std::int64_t MaintenantUtc() = 0;
  virtual std::int64_t UtcVersLocal(std::int64_t AMillisecondes) = 0;
  virtual std::int64_t LocalVersUtc(std::int64_t AMillisecondes) = 0;
};

// The machine's clocks.
TRef<IHorlogeMajProgrammee> HorlogeSysteme();

class TNotificateurMajProgrammee
{
public:
  // Announcement steps: how long before the due time each is made.
  static constexpr std::int64_t DelaiLong = 7200000;
  static constexpr std::int64_t DelaiCourt = 300000;
  // How long past the due time the schedule stands without the program stopping.
  static constexpr std::int64_t Grace = 180000;

  // Registers its idle service, active.
  explicit TNotificateurMajProgrammee(IAbonneClientSvcMaj* AAbonne, IHorlogeMajProgrammee* AHorloge = nullptr);
  ~TNotificateurMajProgrammee();
  TNotificateurMajProgrammee(const TNotificateurMajProgrammee&) = delete;
  TNotificateurMajProgrammee& operator=(const TNotificateurMajProgrammee&) = delete;

  // The version is always taken; the due time is recomputed (and the announcements made
  // afresh) only when the minute of the day changes. A minute at or before now means
  // that minute tomorrow.
  void SetProchaineMaj(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenreApp, const TypeVersion& AVersion,
                       std::int32_t AHeureMaj);
  // An announced schedule leaves one SurMajAnnulee for the next check.
  void AnnulerMaj();
  // False when nothing is scheduled, when the due time has passed by the grace, or while
  // the due time is further than the long step; the outputs are then left as they were
  // (AVersion emptied).
  bool MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                     std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai);
  // One periodic check (run by the idle service).
  void VerifierMajProgrammee();

private:
  std::int64_t Restant();
  static bool EtapePour(std::int64_t ARestant, TypeNatureDelaiAvantMaj& AEtape);

  TRef<IAbonneClientSvcMaj> FAbonne;
  TRef<IHorlogeMajProgrammee> FHorloge;
  TypeProduitKovalin FProduit = PKV_NONASSIGNE;
  TypeGenreApplicationKovalin FGenreApp = GAI_Indefini;
  TypeVersion FVersion;
  std::int32_t FHeureMaj = -1;
  TRef<IServiceKovalin> FServiceKovalin;
  std::int64_t FTickcountProchaineMaj = 0;
  TTableauIndexe<TypeNatureDelaiAvantMaj, bool> FNotifieDeMajProgrammee;
  bool FNotifierMajAnnulee = false;
};
