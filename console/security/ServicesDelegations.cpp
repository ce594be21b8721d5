/*
 * Connects the console's delegated authentication to its services and opens the settings form on
 * them. Installation registers one instantiator per protocol in the factory, then sets the data
 * folder together with a new update manager. The form's entry point asks for that folder again
 * instead of receiving it, so it depends on the installation having run before.
 */
#include "console/security/ServicesDelegations.h"

#include "console/security/FicheDelegationsAuthentification.h"
#include "console/security/GestionnaireMiseAjourFichiers.h"
#include "console/security/MetadataDelegation.h"
#include "console/security/ParametresDelegationSaml.h"
#include "console/security/ParametresDelegationWsFed.h"
#include "framework/application/I_InformationApplication.h"

void InstallerServicesDelegations(IDossierSpecial* ADossier, ISessionsClientsHttp* ASessions)
{
  TFabriqueDelegationAuthentification::Enregistrer(
      daSAML, NouveauRef<TInstanciateurParametresDelegationSaml>(TParametresDelegationSaml::ClasseStatique()).get());
  TFabriqueDelegationAuthentification::Enregistrer(
      daWsFed, NouveauRef<TInstanciateurParametresDelegationWsFed>(TParametresDelegationWsFed::ClasseStatique()).get());
  DefinirServicesMetadata(ADossier, NouveauRef<TGestionnaireMiseAjourFichiers>(ASessions).get());
}

void RetirerServicesDelegations()
{
  // The manager goes last: fetches under way are interrupted and waited for.
  TFabriqueDelegationAuthentification::Vider();
  DefinirServicesMetadata(nullptr, nullptr);
}

bool EditerDelegationsAuthentification(QObject* AOwner)
{
  // The folder also tells whether the services are installed: without it there is no path to
  // build, hence the early false.
  IDossierSpecial* dossier = DossierServicesMetadata();
  if (!dossier) return false;
  // The storage is a local lent by address, which holds because the form is modal and Editer
  // returns before it is destroyed.
  TStockageDelegationsAuthentification stockage(TStockageDelegationsAuthentification::FichierParDefaut(dossier));
  return TFicheDelegationsAuthentification::Editer(AOwner, &stockage, GestionnaireServicesMetadata());
}
