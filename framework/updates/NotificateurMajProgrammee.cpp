/*
 * Keeps one scheduled update and tells the subscriber as its time nears or when it is withdrawn.
 * SetProchaineMaj turns a minute of the day into a tick count; the idle service then calls
 * VerifierMajProgrammee, which compares that tick with the clock and makes the announcements.
 * AnnulerMaj calls nobody itself: it raises a flag that the next check delivers. MajProgrammee
 * answers from the same state without changing it.
 */
#include "framework/updates/NotificateurMajProgrammee.h"

#include "framework/core/Dates.h"
#include "framework/core/ServicesApplication.h"

namespace
{
class THorlogeSysteme : public TObjetInterfacable, public virtual IHorlogeMajProgrammee
{
  KV_CLASSE(THorlogeSysteme, TObjetInterfacable)
  KV_INTERFACES(IHorlogeMajProgrammee)
  THorlogeSysteme() : TObjetInterfacable(true) {}
  std::int64_t TickCount() override { return TickCountActuel(); }
  std::int64_t MaintenantUtc() override { return MaintenantUtcMillisecondes(); }
  std::int64_t UtcVersLocal(std::int64_t AMillisecondes) override
  {
    // The two flags are the reverse of those in LocalVersUtc, which makes the opposite conversion.
    return DateTimeVersMillisecondesUtc(MillisecondesUtcVersDateTime(AMillisecondes, false), true);
  }
  std::int64_t LocalVersUtc(std::int64_t AMillisecondes) override
  {
    return DateTimeVersMillisecondesUtc(MillisecondesUtcVersDateTime(AMillisecondes, true), false);
  }
};

class TServiceKovalinNotificateurMajProgrammee : public TServiceKovalinBase
{
  KV_CLASSE(TServiceKovalinNotificateurMajProgrammee, TServiceKovalinBase)
  // The notifier owns the service and unregisters it before it goes.
  explicit TServiceKovalinNotificateurMajProgrammee(TNotificateurMajProgrammee& ANotificateur)
      : FNotificateur(ANotificateur)
  {
  }
  bool Executer() override
  {
    FNotificateur.VerifierMajProgrammee();
    return true;
  }

private:
  TNotificateurMajProgrammee& FNotificateur;
};
}  // namespace

KV_CLASSE_IMPL(THorlogeSysteme)
KV_CLASSE_IMPL(TServiceKovalinNotificateurMajProgrammee)

TRef<IHorlogeMajProgrammee> HorlogeSysteme() { return NouveauRef<THorlogeSysteme>(); }

TNotificateurMajProgrammee::TNotificateurMajProgrammee(IAbonneClientSvcMaj* AAbonne, IHorlogeMajProgrammee* AHorloge)
    : FAbonne(AAbonne), FHorloge(AHorloge ? TRef<IHorlogeMajProgrammee>(AHorloge) : HorlogeSysteme())
{
  FServiceKovalin = NouveauRef<TServiceKovalinNotificateurMajProgrammee>(*this);
  TServicesApplication::Ajouter(FServiceKovalin.get(), dsiIdle, psiIndifferent, true);
}

TNotificateurMajProgrammee::~TNotificateurMajProgrammee()
{
  // The service holds a plain reference to this object, so it is deactivated and removed before
  // the members go.
  if (FServiceKovalin)
  {
    FServiceKovalin->SetActif(false);
    TServicesApplication::Enlever(FServiceKovalin.get());
  }
}

// Milliseconds left: positive before the due time, negative once it has passed.
std::int64_t TNotificateurMajProgrammee::Restant() { return FTickcountProchaineMaj - FHorloge->TickCount(); }

// With 240000 ms left the short step is chosen (300000 >= 240000); with 3600000 the long one; with
// 7200001 none, and AEtape is not written. A negative time left also falls in the short step.
bool TNotificateurMajProgrammee::EtapePour(std::int64_t ARestant, TypeNatureDelaiAvantMaj& AEtape)
{
  // The shortest step first: the first whose delay reaches the time left.
  for (TypeNatureDelaiAvantMaj e : {ndmDelaiCourt, ndmDelaiLong})
    if ((e == ndmDelaiCourt ? DelaiCourt : DelaiLong) >= ARestant)
    {
      AEtape = e;
      return true;
    }
  return false;
}

void TNotificateurMajProgrammee::SetProchaineMaj(TypeProduitKovalin AProduit, TypeGenreApplicationKovalin AGenreApp,
                                                 const TypeVersion& AVersion, std::int32_t AHeureMaj)
{
  FVersion = AVersion;
  // The same minute keeps its due tick and its announcement flags, so repeating a schedule does
  // not announce it again.
  if (AHeureMaj == FHeureMaj) return;
  // Clears the flags of the old schedule, so the new minute gets its own announcements, and queues
  // a withdrawal if the old one had been announced.
  AnnulerMaj();
  FProduit = AProduit;
  FGenreApp = AGenreApp;
  FHeureMaj = AHeureMaj;

  // Today's minute in local time, or tomorrow's when it is now or past.
  const std::int64_t utc = FHorloge->MaintenantUtc();
  const std::int64_t tick = FHorloge->TickCount();
  const std::int64_t local = FHorloge->UtcVersLocal(utc);
  std::int64_t jour = local / MillisecondesParJour;
  // Integer division rounds toward zero; a negative local time needs one day less to land on the
  // start of its day.
  if (local % MillisecondesParJour < 0) --jour;
  std::int64_t cible = jour * MillisecondesParJour + static_cast<std::int64_t>(AHeureMaj) * 60000;
  // At 22:00 local, minute 90 gives 01:30 today, already past, so the target becomes 01:30
  // tomorrow.
  if (local >= cible) cible += MillisecondesParJour;
  // Stored as a tick: the UTC distance to the target added to the tick read above. Later changes
  // of the wall clock therefore do not move the due time.
  FTickcountProchaineMaj = FHorloge->LocalVersUtc(cible) - utc + tick;
}

void TNotificateurMajProgrammee::AnnulerMaj()
{
  FHeureMaj = -1;
  for (TypeNatureDelaiAvantMaj e : {ndmDelaiLong, ndmDelaiCourt})
    if (FNotifieDeMajProgrammee[e])
    {
      FNotifieDeMajProgrammee[e] = false;
      // Set just for a schedule that was announced; one the subscriber never heard of is dropped
      // silently.
      FNotifierMajAnnulee = true;
    }
}

bool TNotificateurMajProgrammee::MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp,
                                               TypeVersion& AVersion, std::int32_t& ANbSecondesAvantMaj,
                                               TypeNatureDelaiAvantMaj& ANatureDelai)
{
  AVersion = TypeVersion();
  if (FHeureMaj == -1) return false;
  const std::int64_t r = Restant();
  TypeNatureDelaiAvantMaj etape;
  if (r <= -Grace || !EtapePour(r, etape)) return false;
  AProduit = FProduit;
  AGenreApp = FGenreApp;
  AVersion = FVersion;
  // Whole seconds, rounded toward zero: 299999 ms gives 299. Within the grace period the value can
  // be negative, down to -179.
  ANbSecondesAvantMaj = static_cast<std::int32_t>(r / 1000);
  ANatureDelai = etape;
  return true;
}

void TNotificateurMajProgrammee::VerifierMajProgrammee()
{
  if (FHeureMaj != -1)
  {
    const std::int64_t r = Restant();
    TypeNatureDelaiAvantMaj etape;
    if (r <= -Grace)
      AnnulerMaj();
    else if (EtapePour(r, etape) && !FNotifieDeMajProgrammee[etape])
    {
      // The flag is set before the call, so a check run from inside the subscriber does not
      // announce the step twice. A schedule first seen with four minutes left gets the short
      // announcement alone.
      FNotifieDeMajProgrammee[etape] = true;
      // A new announcement replaces a withdrawal still waiting, so the subscriber is not told of a
      // cancellation right after it.
      FNotifierMajAnnulee = false;
      FAbonne->SurMajProgrammee(FProduit, FGenreApp, FVersion, static_cast<std::int32_t>(r / 1000), etape);
    }
  }
  // Outside the test above, because AnnulerMaj has already put FHeureMaj back to -1 when a
  // withdrawal is due. This also delivers, in the same pass, the one raised by an expired grace.
  if (FNotifierMajAnnulee)
  {
    FNotifierMajAnnulee = false;
    FAbonne->SurMajAnnulee();
  }
}
