#include "framework/database/net/GestionNotificationsCommandesModifications.h"

#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "framework/database/net/NetBase.h"

KV_CLASSE_IMPL(TGestionNotificationsCommandesModifications)

TGestionNotificationsCommandesModifications::TGestionNotificationsCommandesModifications(
    TNetBase& ABase, TGestionnaireInvocateursMultiples& AGestionnaire)
    : TObjetInterfacable(false), FBase(ABase), FGestionnaire(AGestionnaire)
{
  FGestionnaire.InvocateurDe<INotifieurCSCommandesModifications>().Abonner(
      static_cast<INotifieurCSCommandesModifications*>(this), false);
  if (TBaseXi* bx = FBase.BaseXi()) bx->EnregistrerObjet(ClassType(), this, true);
}

TGestionNotificationsCommandesModifications::~TGestionNotificationsCommandesModifications()
{
  FGestionnaire.InvocateurDe<INotifieurCSCommandesModifications>().Desabonner(
      static_cast<INotifieurCSCommandesModifications*>(this));
}

void TGestionNotificationsCommandesModifications::SurNotificationCommandes(const TBytes& AFluxCommandes,
                                                                          const TGUID& AIdProxiesSource)
{
  TLectureEcritureCommandesModifications* journal = FBase.Journal();
  if (!journal || AFluxCommandes.empty()) return;
  journal->LireCommandes(AFluxCommandes, &FBase.GestionnaireEvenements(), AIdProxiesSource == FBase.IdInterlocuteur());
}
