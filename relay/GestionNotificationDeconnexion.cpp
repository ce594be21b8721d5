/*
 * Filters disconnection notices so that the handler hears only those a main server sent itself.
 * The constructor and the connection events feed Suivre, which tests the endpoint and subscribes a
 * dedicated receiver to its invoker; disconnection events and the destructor go through
 * NePlusSuivre, which undoes that subscription. The receiver compares the call's source with the
 * identifier noted when following began, then forwards or traces. FSuivis ties an endpoint to its
 * receiver, so that the unsubscription finds the right object.
 */
#include "relay/GestionNotificationDeconnexion.h"

#include <algorithm>

#include "framework/core/Format.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"

KV_RESOURCESTRING(GestionNotificationDeconnexion_RS_SourceRefusee_S,
                  "Notification de déconnexion ignorée : elle ne vient pas du serveur principal (%s).")

// Subscribed to one endpoint's multicast invoker: passes on what that endpoint sent.
class TGestionNotificationsDeconnexion::TRecepteurVerifie : public TObjetInterfacable,
                                                            public virtual INotifCSDeconnexion,
                                                            public KV_AVEC_CONTEXTE(INotifCSDeconnexion, SurDeconnexionImminente),
                                                            public KV_AVEC_CONTEXTE(INotifCSDeconnexion, SurDeconnecteClient)
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(INotifCSDeconnexion)
  TRecepteurVerifie(const TGUID& ASource, INotifCSDeconnexion* ARecepteur, const TypeTrace& ATrace)
      : TObjetInterfacable(true), FSource(ASource), FRecepteur(ARecepteur), FTrace(ATrace)
  {
  }
  void SurDeconnexionImminente(const TContexteAppel& AAppel, TypeModeDeconnexionApplicatif aMode) override
  {
    if (SourceAdmise(AAppel)) FRecepteur->SurDeconnexionImminente(aMode);
  }
  void SurDeconnecteClient(const TContexteAppel& AAppel, std::int32_t aIdentConnexion, std::int32_t aIdentConnexionServeur,
                           TypeModeDeconnexionApplicatif aMode, std::int64_t ADelaiAvantReconnexionMs) override
  {
    if (SourceAdmise(AAppel))
      FRecepteur->SurDeconnecteClient(aIdentConnexion, aIdentConnexionServeur, aMode, ADelaiAvantReconnexionMs);
  }

private:
  // Accepts on exact identifier equality; a refused call is traced and then dropped, without an
  // exception to its caller.
  bool SourceAdmise(const TContexteAppel& AAppel) const
  {
    const TGUID source = AAppel.IdSource;
    if (source == FSource) return true;
    // The trace is optional, and calling an empty std::function would throw
    // std::bad_function_call.
    if (FTrace) FTrace(Format(LoadResString(GestionNotificationDeconnexion_RS_SourceRefusee_S), {source.ToString()}));
    return false;
  }

  TGUID FSource;
  TRef<INotifCSDeconnexion> FRecepteur;
  TypeTrace FTrace;
};

TGestionNotificationsDeconnexion::TGestionNotificationsDeconnexion(IInterlocuteur* AInterlocuteur,
                                                                   INotifCSDeconnexion* ANotifCSDeconnexion,
                                                                   std::int32_t AFonctionServeur, TypeTrace ATrace)
    : FInterlocuteur(AInterlocuteur),
      FNotifCSDeconnexion(ANotifCSDeconnexion),
      FFonctionServeur(AFonctionServeur),
      FTrace(std::move(ATrace))
{
  FAbonne = NouveauRef<TAbonneInterlocuteur>(*this);
  // Subscribing before the list is walked leaves no gap between the two; an endpoint met both ways
  // is followed once, since Suivre rejects duplicates.
  FInterlocuteur->GetAbonnes().Abonner(FAbonne.get());
  // The main server may be there already.
  for (const TRef<IInterlocuteur>& i : FInterlocuteur->GetInterlocuteursConnectes()) Suivre(i.get());
}

TGestionNotificationsDeconnexion::~TGestionNotificationsDeconnexion()
{
  while (!FSuivis.empty()) NePlusSuivre(FSuivis.back().Serveur.get());
  FInterlocuteur->GetAbonnes().Desabonner(FAbonne.get());
  // The subscriber is reference-counted and may outlive this object; with its back pointer
  // cleared, a late event does nothing.
  FAbonne->Oublier();
}

std::vector<IInterlocuteur*> TGestionNotificationsDeconnexion::ServeursSuivis() const
{
  std::vector<IInterlocuteur*> r;
  for (const TSuivi& s : FSuivis) r.push_back(s.Serveur.get());
  return r;
}

// Its attribute is only what it claims: it must also be reached over the peer's own channel.
bool TGestionNotificationsDeconnexion::EstServeurPrincipal(IInterlocuteur* AInterlocuteur)
{
  // One common bit is enough: with a mask of 8, functions 12 pass (12 & 8 = 8) and functions 4 do
  // not (4 & 8 = 0). The null test must stay first.
  return AInterlocuteur && (AInterlocuteur->GetFonctions() & FFonctionServeur) != 0 &&
         EstRouteParUnCanal(FInterlocuteur.get(), AInterlocuteur);
}

void TGestionNotificationsDeconnexion::Suivre(IInterlocuteur* AInterlocuteur)
{
  if (!EstServeurPrincipal(AInterlocuteur)) return;
  if (std::ranges::any_of(FSuivis, [&](const TSuivi& s) { return s.Serveur.get() == AInterlocuteur; })) return;
  TSuivi s{TRef<IInterlocuteur>(AInterlocuteur),
           NouveauRef<TRecepteurVerifie>(AInterlocuteur->GetIdInterlocuteurOrig(), FNotifCSDeconnexion.get(), FTrace)};
  InvocateurNotifCSDeconnexion(AInterlocuteur->GetGestionnaireCS())
      .Abonner(static_cast<INotifCSDeconnexion*>(s.Recepteur.get()), false);
  FSuivis.push_back(std::move(s));
}

void TGestionNotificationsDeconnexion::NePlusSuivre(IInterlocuteur* AInterlocuteur)
{
  // Found by pointer alone, so the removal does not depend on the endpoint still passing
  // EstServeurPrincipal.
  auto it = std::ranges::find_if(FSuivis, [&](const TSuivi& s) { return s.Serveur.get() == AInterlocuteur; });
  if (it == FSuivis.end()) return;
  // Moved out before erasing: the local entry keeps the endpoint and the receiver alive through
  // the unsubscription, even when AInterlocuteur was read from FSuivis itself, as the destructor
  // does.
  TSuivi s = std::move(*it);
  FSuivis.erase(it);
  InvocateurNotifCSDeconnexion(s.Serveur->GetGestionnaireCS()).Desabonner(static_cast<INotifCSDeconnexion*>(s.Recepteur.get()));
}

void TGestionNotificationsDeconnexion::TAbonneInterlocuteur::SurConnexion(IInterlocuteur* AInterlocuteur)
{
  if (FGestion) FGestion->Suivre(AInterlocuteur);
}

void TGestionNotificationsDeconnexion::TAbonneInterlocuteur::SurDeconnexion(IInterlocuteur* AInterlocuteur)
{
  if (FGestion) FGestion->NePlusSuivre(AInterlocuteur);
}
