/*
 * Applies the console's lock to the administered entities, either the active one or all of them.
 * The subscriber passes the manager's notifications on to the lock, so that the active entity
 * follows the user's changes of server and is dropped when it is deleted. The locked state itself
 * is read from the entities on each query.
 */
#include "console/servers/VerrouillageAdminAS.h"

#include "console/servers/GestionServeurAdministreSignale.h"
#include "framework/core/InvocateurMultipleInterface.h"

KV_CLASSE_IMPL(TAbonneGestionServeursAdministres)
KV_CLASSE_IMPL(TVerrouillageAdminAS)

TAbonneGestionServeursAdministres::TAbonneGestionServeursAdministres(TVerrouillageAdminAS* AVerrouillage)
    : TObjetInterfacable(true), FVerrouillage(AVerrouillage)
{
}

void TAbonneGestionServeursAdministres::SurSuppressionServeur(TEntiteAdministrable* AGestion)
{
  // The entity is about to be freed: the lock must not keep pointing at it.
  if (FVerrouillage->EntiteActive() == AGestion) FVerrouillage->SetEntiteActive(nullptr);
}

void TAbonneGestionServeursAdministres::SurChangementServeurActif(TEntiteAdministrable*, TEntiteAdministrable* ANouvelleGestion, bool)
{
  FVerrouillage->SetEntiteActive(ANouvelleGestion);
}

TVerrouillageAdminAS::TVerrouillageAdminAS(IGestionServeursAdministres* AGestion, IPersistanceParametresApplicatif* APersistance,
                                           TypeEnvironnementActivite AEnvironnement)
    : TCustomVerrouillageAdmin(APersistance, nullptr, std::move(AEnvironnement)), FGestion(AGestion)
{
  FAbonne = NouveauRef<TAbonneGestionServeursAdministres>(this);
  if (FGestion) FGestion->GetAbonnes()->Abonner(FAbonne.get(), false);
}

TVerrouillageAdminAS::~TVerrouillageAdminAS()
{
  // The subscriber holds a bare pointer to this object, so a notification arriving after
  // destruction would use freed memory.
  if (FGestion) FGestion->GetAbonnes()->Desabonner(FAbonne.get());
}

// With no active entity the answer is false.
bool TVerrouillageAdminAS::EstVerrouille() { return FEntiteActive && FEntiteActive->Verrouille(); }

void TVerrouillageAdminAS::AppliquerVerrouillage(bool AVerrou, bool ATous)
{
  // Without a manager, a request for all falls back to the active entity.
  if (ATous && FGestion)
  {
    for (TGestionServeurAdministreSignale* serveur : FGestion->GetServeurs()) serveur->Verrouiller(AVerrou);
    // The entity that lists the servers is locked separately from them, and may be absent.
    if (TEntiteAdministrable* liste = FGestion->GetEntiteInstanciateurServeurs()) liste->Verrouiller(AVerrou);
  }
  else if (FEntiteActive)
    FEntiteActive->Verrouiller(AVerrou);
}

bool TVerrouillageAdminAS::EstToutVerrouille()
{
  // With no manager there is nothing left unlocked, hence true.
  if (!FGestion) return true;
  for (TGestionServeurAdministreSignale* serveur : FGestion->GetServeurs())
    if (!serveur->Verrouille()) return false;
  TEntiteAdministrable* liste = FGestion->GetEntiteInstanciateurServeurs();
  return !liste || liste->Verrouille();
}

void TVerrouillageAdminAS::VerrouillerGestion(TEntiteAdministrable* AGestion, bool AVerrou)
{
  if (AGestion) AGestion->Verrouiller(AVerrou);
  // Listeners are told even when AGestion is null and nothing was locked or unlocked.
  GetNotificationsChangement().Invoquer(AVerrou);
}
