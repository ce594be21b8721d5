/*
 * Opens the persisted application parameters, wraps them in the list of remote servers, switches
 * that list on and stops the run by exception.
 */
#include "console/servers/ApplicationInstallationAdminADistance.h"

#include "console/shell/ListeServeursAdministresADistance.h"
#include "framework/application/PersistanceParametresApplicatif.h"

KV_CLASSE_IMPL(TApplicationInstallationAdminADistance)

TApplicationInstallationAdminADistance::TApplicationInstallationAdminADistance(IInformationApplication* AInformation)
    : TApplicationKovalinBoucle(AInformation, nullptr, false)
{
}

void TApplicationInstallationAdminADistance::Demarrer()
{
  // Both references last until the exception unwinds the method, so the parameters are still held
  // while the list is switched on.
  TRef<TPersistanceParametresApplicatif> parametres =
      TPersistanceParametresApplicatif::CreateNomExecutable(GetDossierSpecial().get(), nullptr);
  TRef<IListeServeursAdministresADistance> liste(
      NouveauRef<TListeServeursAdministresADistance>(parametres.get(), nullptr, std::vector<std::uint16_t>{}).get());
  liste->SetActive(true);
  // Done: the run ends without a window.
  throw EAbort();
}
