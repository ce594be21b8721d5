/*
 * Refreshes two lists of subscribers from the application's idle services, at instants aligned on
 * a grid of the tick clock. ProchaineEcheance gives the next due instant and Executer, once it is
 * reached, moves FProchainTick on and walks the lists through Actualiser. Subscribers may leave,
 * join or stop the service during that walk, so the lists and FActif are looked at again before
 * each call.
 */
#include "console/shell/ServiceKovalinActualisation.h"

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>

#include <algorithm>
#include <climits>

#include "framework/core/Dates.h"
#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"

KV_CLASSE_IMPL(TServiceKovalinActualisation)

namespace
{
bool ListeDeComboOuverte()
{
  auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  return combo && combo->view() && combo->view()->isVisible();
}
}  // namespace

TServiceKovalinActualisation::TServiceKovalinActualisation(std::int32_t APeriodeSecondes)
    : TObjetInterfacable(false), FPeriode(static_cast<std::int64_t>(APeriodeSecondes) * 1000)
{
  TServicesApplication::Ajouter(this, dsiIdle, psiIndifferent, false);
  FEnregistre = true;
}

TServiceKovalinActualisation::~TServiceKovalinActualisation()
{
  if (FEnregistre) TServicesApplication::Enlever(this);
}

void TServiceKovalinActualisation::SetActifService(bool AActif, bool ADesMaintenant)
{
  if (AActif == FActif) return;
  FActif = AActif;
  // 0 means due at once: Executer accepts it whatever the clock says.
  FProchainTick = FActif && !ADesMaintenant ? FinDePeriode(TickCountActuel(), FPeriode) : 0;
  if (FActif) TServicesApplication::Reveiller();
}

// With a period of 5000, a run at 12000 gives 19500 / 5000 = 3, so 15000; a late one at 15200
// gives 22700 / 5000 = 4, so 20000. The wait therefore varies between half a period and one and a
// half.
std::int64_t TServiceKovalinActualisation::FinDePeriode(std::int64_t AMaintenant, std::int64_t APeriode)
{
  // Without a positive period there is no grid to divide by; the result is then already due at the
  // next call.
  if (APeriode <= 0) return AMaintenant;
  // A run a little late keeps its grid point: the next is one period after the one due.
  return (AMaintenant + APeriode + APeriode / 2) / APeriode * APeriode;
}

std::int64_t TServiceKovalinActualisation::ProchaineEcheance() { return FActif ? FProchainTick : INT64_MAX; }

void TServiceKovalinActualisation::Abonner(IActualisable* AAbonne, bool ACycle)
{
  std::vector<IActualisable*>& liste = ACycle ? FCycle : FConstants;
  if (AAbonne && std::find(liste.begin(), liste.end(), AAbonne) == liste.end()) liste.push_back(AAbonne);
}

void TServiceKovalinActualisation::Desabonner(IActualisable* AAbonne, bool ACycle)
{
  std::vector<IActualisable*>& liste = ACycle ? FCycle : FConstants;
  liste.erase(std::remove(liste.begin(), liste.end(), AAbonne), liste.end());
}

void TServiceKovalinActualisation::ActualiserListe(const std::vector<IActualisable*>& AListe)
{
  // A copy: a subscriber may leave (or another come) while it is refreshed.
  const std::vector<IActualisable*> abonnes = AListe;
  for (IActualisable* a : abonnes)
  {
    if (!FActif) return;
    // AListe is the live list: a subscriber removed since the copy was taken may no longer exist
    // and must not be called. One added meanwhile waits for the next run.
    if (std::find(AListe.begin(), AListe.end(), a) == AListe.end()) continue;
    try
    {
      a->Actualiser();
    }
    catch (const EAbort&)
    {
      // Ends this list only: after an abort in the cycle list, Actualiser still walks the constant
      // one.
      return;
    }
    catch (...)
    {
      // One subscriber's failure must not stop the others' refresh.
      JournaliserExceptionCourante("TServiceKovalinActualisation");
    }
  }
}

void TServiceKovalinActualisation::Actualiser(bool ACycle)
{
  // Executer has already moved the due instant, so a run skipped here is not retried before the
  // next one.
  if (ListeDeComboOuverte()) return;
  const std::shared_ptr<void> discretion = FDiscretion ? FDiscretion() : nullptr;
  if (ACycle) ActualiserListe(FCycle);
  ActualiserListe(FConstants);
}

bool TServiceKovalinActualisation::Executer()
{
  const std::int64_t maintenant = TickCountActuel();
  if (FProchainTick == 0 || maintenant >= FProchainTick)
  {
    // Set before the refresh, so that a subscriber which switches the service off and on again
    // keeps the due instant it has just set.
    FProchainTick = FinDePeriode(maintenant, FPeriode);
    Actualiser(true);
  }
  return true;
}

void TServiceKovalinActualisation::Arreter()
{
  FDiscretion = nullptr;
  FCycle.clear();
  FConstants.clear();
  FActif = false;
  if (FEnregistre) TServicesApplication::Enlever(this);
  // Keeps the destructor, or a second Arreter, from removing the service again.
  FEnregistre = false;
}

void TServiceKovalinActualisation::Liberer()
{
  Arreter();
  delete this;
}
