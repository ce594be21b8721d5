/*
 * Subscribes to one server's deactivation query and hands each query to the virtual Verifier,
 * where an exception is the refusal. SetServeur is the single place where the subscription is
 * made, moved or ended, from the constructor to the destructor. The relay's variant decides on the
 * counts of connected sessions.
 */
#include "relay/ControleurClientsConnectesAvantDesactivation.h"

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/errors/ErreursActivationDesactivation.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "relay/I_InfosServeurDonneesEnCours.h"

KV_CLASSE_IMPL(TControleurClientsConnectesAvantDesactivation)

TControleurClientsConnectesAvantDesactivation::TControleurClientsConnectesAvantDesactivation(
    IServeur* AServeur, IGestionSessionsUtilisateurs* ASessions, IInterface* AObjet3, IInfosServeurDonneesEnCours* AInfosServeurDonnees)
    : TObjetInterfacable(true), FSessions(ASessions), FObjet3(AObjet3), FInfosServeurDonnees(AInfosServeurDonnees)
{
  SetServeur(AServeur);
}

// The subscribed lambda captures this, so the subscription must end before the object does.
TControleurClientsConnectesAvantDesactivation::~TControleurClientsConnectesAvantDesactivation() { SetServeur(nullptr); }

void TControleurClientsConnectesAvantDesactivation::SetServeur(IServeur* AServeur)
{
  // The token belongs to the old server's manager: it is given back there before FServeur changes.
  if (FServeur) FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementQueryDesactivation>().Desabonner(FAbonnement);
  FAbonnement = 0;
  FServeur = AServeur;
  if (FServeur)
    FAbonnement = FServeur->GetGestionnaireEvenements().GetInvocateur<TEvenementQueryDesactivation>().Abonner(
        [this](const TypeContexteDesactivation& AContexte) { Verifier(AContexte); });
}

void TControleurClientsConnectesAvantDesactivation::Verifier(const TypeContexteDesactivation&) {}

IGestionSessionsUtilisateurs* TControleurClientsConnectesAvantDesactivation::Sessions() const { return FSessions.get(); }

IInfosServeurDonneesEnCours* TControleurClientsConnectesAvantDesactivation::InfosServeurDonnees() const
{
  return FInfosServeurDonnees.get();
}

KV_CLASSE_IMPL(TControleurClientsConnectesAvantDesactivationUlvZororo)

void TControleurClientsConnectesAvantDesactivationUlvZororo::Verifier(const TypeContexteDesactivation& AContexte)
{
  // Without a sessions manager there is nothing to count, and the deactivation goes ahead.
  if (!AContexte.VerifierClients || !Sessions()) return;
  // One count above zero is enough: 0 users, 1 HTTP server and 0 relays raises, and the error
  // carries all the counts.
  const TypeDecompteSessions d = Sessions()->GetDecompteSessions();
  // Web services do not hold the relay.
  if (d.NbClientsLourd > 0 || d.NbServeursHttp > 0 || d.NbZororo > 0)
    throw EErreurArretMiseEnServiceClientsConnectesUlv(d, GAI_Zororo);
}
