/*
 * Receives command streams by notification and feeds them to the command journal of a copied base.
 * The object subscribes on construction and unsubscribes on destruction. In between, a stream goes
 * through a check of its sender before the journal reads it. The last class declares the sending
 * proxy for the same interface.
 */
#include "framework/database/net/GestionNotificationsCommandesModifications.h"

#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/Format.h"
#include "framework/core/JournalException.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "framework/database/net/NetBase.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"

KV_SERVICE_IMPL(INotifieurCSCommandesModifications)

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
  // Must name the same interface pointer as the subscription, or the dispatcher would go on
  // calling a destroyed object.
  FGestionnaire.InvocateurDe<INotifieurCSCommandesModifications>().Desabonner(
      static_cast<INotifieurCSCommandesModifications*>(this));
}

void TGestionNotificationsCommandesModifications::SurNotificationCommandes(const TContexteAppel& AAppel,
                                                                           const TBytes& AFluxCommandes,
                                                                           const TGUID& AIdProxiesSource)
{
  TLectureEcritureCommandesModifications* journal = FBase.Journal();
  if (!journal || AFluxCommandes.empty()) return;
  // Admission rests on the source of the call, not on AIdProxiesSource, which serves further down
  // to recognise the base's own streams.
  if (!SourceAdmise(AAppel.IdSource))
  {
    TRef<IJournalException> j;
    // Without an exception journal the stream is still dropped, just without a trace.
    if (TryGetJournalException(j))
      j->Enregistrer(
          "Notification de commandes",
          Format(LoadResString(GestionNotificationsCommandesModifications_RS_SourceRefusee_S), {AAppel.IdSource.ToString()}));
    return;
  }
  journal->LireCommandes(AFluxCommandes, &FBase.GestionnaireEvenements(), AIdProxiesSource == FBase.IdInterlocuteur(), AAppel);
}

bool TGestionNotificationsCommandesModifications::SourceAdmise(const TGUID& ASource) const
{
  // Raised in this process: no peer speaks.
  if (ASource.EstNul()) return true;
  IInterlocuteur* publication = FBase.InterlocuteurPublication();
  // The endpoint may be known by its original identifier or by its own, and either matches.
  // Without a publication endpoint, any non-null source is refused.
  return publication && (ASource == publication->GetIdInterlocuteurOrig() || ASource == publication->GetIdentifiant());
}

void TDeclProxyNotificationCommandes::DefinirProxies()
{
  // The proxy is built from the description of the interface the receiver subscribes to, so both
  // ends share one signature.
  TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<INotifieurCSCommandesModifications>());
  DeclarerProxy(ProxyNotification(d.get()).get());
}
