#include "console/servers/GestionASPublicationZororo.h"

#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/servers/GestionServeurAdministre.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/I_Attente.h"
#include "framework/errors/ErreursActivationDesactivation.h"

KV_CLASSE_IMPL(TGestionASPublicationZororo)

namespace gestion_as_publication_zororo
{
const char* const ID_PARAMETRES_CONNEXION = "PARAMETRESCONNEXION";
const char* const ID_UTILISATEURS_CONNECTES = "UTILISATEURSCONNECTES";
}  // namespace gestion_as_publication_zororo
using namespace gestion_as_publication_zororo;

TGestionASPublicationZororo::TGestionASPublicationZororo(TGestionServeurAdministre* AEntite)
    : TObjetInterfacable(false), FEntite(AEntite)
{
  FEntite->EnregistrerObjet(ClasseStatique(), this, true, true, true);
}

TGestionASPublicationZororo::~TGestionASPublicationZororo() = default;

TRef<IServiceASPublicationZororo> TGestionASPublicationZororo::Service()
{
  TRef<IServiceASPublicationZororo> service;
  if (!FEntite->TryGetService(service)) return nullptr;
  return service;
}

void TGestionASPublicationZororo::Actualiser()
{
  TRef<IServiceASPublicationZororo> service = Service();
  if (!service) return;
  FEtatServeur = service->GetInfosEtatServeur();
  // The state is read while locked too (the banner shows it); the rest after a login.
  if (FEntite->Verrouille()) return;
  FParametresPublication = service->GetParametresPublication();
}

void TGestionASPublicationZororo::MettreEnService()
{
  TRef<IServiceASPublicationZororo> service = Service();
  if (!service) return;
  std::string onglet = ID_PARAMETRES_CONNEXION;
  // The console puts the relay in service without the base's location and backup checks.
  TypeContexteActivation contexte;
  contexte.Drapeaux = 0;
  for (bool encore = true; encore;)
  {
    encore = false;
    try
    {
      service->MettreEnService(contexte);
      onglet = ID_UTILISATEURS_CONNECTES;
    }
    catch (EErreurActivationServeur& e)
    {
      encore = e.GererErreur(contexte, onglet);
    }
    catch (const std::exception& e)
    {
      SignalerErreurSimpleSansTitre(e.what());
    }
  }
  if (TKVControleCollectionAffichage* strip = FEntite->ControleCollection()) strip->AllerA(onglet, true);
  ActualiserApresOperation();
}

void TGestionASPublicationZororo::ArreterMiseEnService()
{
  TRef<IServiceASPublicationZororo> service = Service();
  if (!service) return;
  TypeContexteDesactivation contexte;
  contexte.Motif = MDA_ArretFonctionServeur;
  contexte.VerifierClients = true;
  for (bool encore = true; encore;)
  {
    encore = false;
    try
    {
      service->ArreterMiseEnService(contexte);
    }
    catch (EErreurDesactivationServeur& e)
    {
      encore = e.GererErreur(contexte);
    }
    catch (const std::exception& e)
    {
      SignalerErreurSimpleSansTitre(e.what());
    }
  }
  ActualiserApresOperation();
}

void TGestionASPublicationZororo::ActualiserApresOperation()
{
  // The reading back and the screens' refresh: one wait for the user.
  const TFenetresDesactivees attente(FEntite->Attente());
  Actualiser();
  FEntite->Actualiser();
}
