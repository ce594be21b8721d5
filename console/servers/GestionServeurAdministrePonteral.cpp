/*
 * Creates the relay entity for the console and supplies the parameters of its Windows service. The
 * instanciator keeps the collaborators shared by its entities and hands them over at each
 * creation, together with the attachment-point instanciator and GUID its caller gives; the lock is
 * not kept. The entity leaves construction to its base and decides only which application
 * information, context and executable path the service parameters are built from.
 */
#include "console/servers/GestionServeurAdministrePonteral.h"

#include "console/servers/I_VerrouillageAdminAS.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/application/DomXml.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/I_Attente.h"
#include "framework/errors/TraitementDiffere.h"

KV_CLASSE_IMPL(TGestionServeurAdministrePonteral)
KV_CLASSE_IMPL(TInstanciateurGestionServeurAdministrePonteral)

TGestionServeurAdministrePonteral::TGestionServeurAdministrePonteral(
    IInstanciateurPointDAttache* AInstanciateurPointDAttache, std::string AGuidServeur,
    IVerrouillageAdministrationAuthentification* AVerrouillage, IGestionTraitementDiffere* ATraitementsDifferes,
    IInformationApplication* AInformationApplicationConsole, IClientSvcMajSecondaire* AClientMiseAJour, IAttente* AAttente,
    IDOMDocument* AInfoProtection, IExecuteurRequetesHttp* ASessions)
    : TGestionServeurAdministreZororo(AInstanciateurPointDAttache, std::move(AGuidServeur), AVerrouillage, ATraitementsDifferes,
                                      AInformationApplicationConsole, AClientMiseAJour, AAttente, AInfoProtection, ASessions)
{
}

TGestionServeurAdministrePonteral::~TGestionServeurAdministrePonteral() = default;

// Nothing is cached here: information, context and path are read at each call, so a result asked
// for before the server's information arrives rests on the expected one, and a later call can
// differ.
TRef<IParametresServicesNT> TGestionServeurAdministrePonteral::CreerParametresServiceWindows()
{
  // A relay not yet reached has only the version the console expects (the one it starts).
  IInformationApplication* information =
      InformationApplicationServeur() ? InformationApplicationServeur() : InformationApplicationAttendue();
  // Both information sources may be null, and so may the context; the caller must test for the
  // empty reference returned then.
  if (!information || !ContexteExecution()) return {};
  return InstancierParametresServicesNTPonteral(information, nullptr, ContexteExecution(), CheminExecutable(),
                                                std::string(), std::string());
}

TInstanciateurGestionServeurAdministrePonteral::TInstanciateurGestionServeurAdministrePonteral(
    IExecuteurRequetesHttp* ASessions, IAttente* AAttente, IDOMDocument* AInfoProtection,
    IGestionTraitementDiffere* ATraitementsDifferes, IInformationApplication* AInformationApplication,
    IClientSvcMajSecondaire* AClientMiseAJour)
    : TObjetInterfacable(true), FSessions(ASessions), FAttente(AAttente), FInfoProtection(AInfoProtection),
      FTraitementsDifferes(ATraitementsDifferes), FInformationApplication(AInformationApplication),
      FClientMiseAJour(AClientMiseAJour)
{
}

TInstanciateurGestionServeurAdministrePonteral::~TInstanciateurGestionServeurAdministrePonteral() = default;

TRef<TGestionServeurAdministreSignale> TInstanciateurGestionServeurAdministrePonteral::Instancier(
    IInstanciateurPointDAttache* AInstanciateurPointDAttache, const std::string& AGuidServeur)
{
  // The lookup's outcome is not tested, so the entity is created even when no lock is registered.
  TRef<IVerrouillageAdministrationAuthentification> verrou;
  TSingletonDictionnaireExtensions::TryGetExtension(verrou);
  // The sessions go last, although they come first in this class's own constructor; that parameter
  // defaults to nullptr in the entity, so leaving it out would still compile.
  return TRef<TGestionServeurAdministreSignale>(NouveauRef<TGestionServeurAdministrePonteral>(
      AInstanciateurPointDAttache, AGuidServeur, verrou.get(), FTraitementsDifferes.get(),
      FInformationApplication.get(), FClientMiseAJour.get(), FAttente.get(), FInfoProtection.get(), FSessions.get()));
}
