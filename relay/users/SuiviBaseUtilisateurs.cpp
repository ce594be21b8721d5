/*
 * Keeps one pair of memory base and net base under observation and turns their events into two
 * callbacks, one for changes and one for closing or release. Creation and release events from the
 * manager decide which pair is followed. Suivre always leaves the previous pair before taking the
 * next, and Quitter resets the shared pointers, so at most one pair is subscribed to at a time.
 */
#include "relay/users/SuiviBaseUtilisateurs.h"

#include "framework/database/net/I_NetBase.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"

TSuiviBaseUtilisateurs::TSuiviBaseUtilisateurs(IGestionNetBaseUtilisateurs* AGestion,
                                                                       TypeChangement AChangement, TypeEtat AEtat)
    : FGestion(AGestion), FChangement(std::move(AChangement)), FEtat(std::move(AEtat))
{
  // A null manager is allowed: the object then follows nothing and never calls back.
  if (!FGestion) return;
  if (TGestionnaireInvocateursMultiples* g = FGestion->GetGestionnaireInvocateurs())
  {
    FAbonnementCreation = g->GetInvocateur<TEvenementCreationBaseUtilisateurs>().Abonner(
        [this](TBaseXiUTI* ABase, TNetBaseUTI* ANetBase) { Suivre(ABase, ANetBase); });
    FAbonnementLiberation = g->GetInvocateur<TEvenementLiberationBaseUtilisateurs>().Abonner(
        [this](TBaseXiUTI* ABase, TNetBaseUTI*) {
          // Release of a base other than the followed one is ignored.
          if (ABase != FBase) return;
          // Detaching comes before the callback, so the callback finds nothing followed any more.
          Quitter();
          if (FEtat) FEtat(false);
        });
  }
  // A base that already exists has had its creation event, so it is picked up here; FChangement
  // may thus run inside the constructor.
  if (FGestion->GetBaseXiUTI()) Suivre(FGestion->GetBaseXiUTI(), FGestion->GetNetBaseUTI());
}

TSuiviBaseUtilisateurs::~TSuiviBaseUtilisateurs()
{
  // The lambdas capture this, so every subscription must be removed before the object goes.
  Quitter();
  if (!FGestion) return;
  if (TGestionnaireInvocateursMultiples* g = FGestion->GetGestionnaireInvocateurs())
  {
    g->GetInvocateur<TEvenementCreationBaseUtilisateurs>().Desabonner(FAbonnementCreation);
    g->GetInvocateur<TEvenementLiberationBaseUtilisateurs>().Desabonner(FAbonnementLiberation);
  }
}

void TSuiviBaseUtilisateurs::Suivre(TBaseXiUTI* ABase, TNetBaseUTI* ANetBase)
{
  Quitter();
  FBase = ABase;
  FNetBase = ANetBase;
  if (FBase)
    FBase->Publisher().Abonner(
        this, [this](const TypeOperationXi&) {
          if (FChangement) FChangement();
        },
        nullptr);
  if (FNetBase)
    FAbonnementNetBase = FNetBase->GestionnaireEvenements().GetInvocateur<TEvenementNetBase>().Abonner(
        [this](TNetBase*, TypeEvenementNetBase AEvenement) {
          // Closing only reports the state; the pointers are kept until the release event or
          // another base. Other events count as changes.
          if (AEvenement == evt_AvantFermetureBase || AEvenement == evt_ApresFermetureBase ||
              AEvenement == evt_DestructionBase)
          {
            if (FEtat) FEtat(false);
          }
          else if (FChangement)
            FChangement();
        });
  // Taking on another base, or none, is itself a change for the listener.
  if (FChangement) FChangement();
}

void TSuiviBaseUtilisateurs::Quitter()
{
  if (FBase) FBase->Publisher().Desabonner(this, nullptr);
  if (FNetBase) FNetBase->GestionnaireEvenements().GetInvocateur<TEvenementNetBase>().Desabonner(FAbonnementNetBase);
  // Null pointers make a second call harmless, as when the destructor follows a release.
  FBase = nullptr;
  FNetBase = nullptr;
  FAbonnementNetBase = 0;
}
