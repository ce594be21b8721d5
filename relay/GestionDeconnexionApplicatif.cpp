/*
 * Turns a disconnection, asked for locally or announced by the server, into one sequence: close
 * the link if needed, tell the owner, then raise the events. The link's identifier and channel
 * name are read before closing, because the owner and the listeners are told of them afterwards.
 * The relay's variant also passes a notification about a relayed program on to its own server,
 * under that program's local identifier.
 */
#include "relay/GestionDeconnexionApplicatif.h"

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/transport/CommunicationTcp.h"
#include "framework/transport/KvClient.h"
#include "framework/transport/KvServeur.h"

KV_CLASSE_IMPL(TGestionDeconnexionApplicatif)
KV_CLASSE_IMPL(TGestionDeconnexionApplicatifClientZororo)

TGestionDeconnexionApplicatif::TGestionDeconnexionApplicatif(TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs,
                                                             TKvClient* AClient, TypeGestionnaire AGestionnaire)
    : TObjetInterfacable(true), FGestionnaireInvocateurs(AGestionnaireInvocateurs), FClient(AClient), FGestionnaire(std::move(AGestionnaire))
{
}

// Gives 0 when there is no client, the same value the owner gets when no connection is named.
std::int32_t TGestionDeconnexionApplicatif::IdentLien() const { return FClient ? FClient->IdentConnexionDirecte() : 0; }

void TGestionDeconnexionApplicatif::FermerLien()
{
  if (FClient) FClient->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, false);
}

void TGestionDeconnexionApplicatif::Signaler(const std::string& ANomCanal, TypeModeDeconnexionApplicatif AMode,
                                             std::int64_t ADelai)
{
  // Without an events manager nothing is raised, though the owner has already been told by then.
  // The second event differs from the first by carrying the channel's name.
  if (!FGestionnaireInvocateurs) return;
  FGestionnaireInvocateurs->GetInvocateur<TEvenementDeconnexionApplicatif>().Invoquer(AMode, ADelai);
  FGestionnaireInvocateurs->GetInvocateur<TEvenementDeconnexionApplicatifBasNiveau>().Invoquer(ANomCanal, AMode, ADelai);
}

void TGestionDeconnexionApplicatif::Deconnecter(TypeModeDeconnexionApplicatif AMode, std::int64_t ADelaiAvantReconnexionMs,
                                                bool AFermer)
{
  // The identifier and the channel's name before the link closes.
  const std::int32_t ident = IdentLien();
  const std::string canal = FClient ? FClient->Client().NomCanal() : std::string();
  // With AFermer false the link stays as it is, but the owner and the listeners are told all the
  // same.
  if (AFermer) FermerLien();
  if (FGestionnaire) FGestionnaire(ident, AMode, ADelaiAvantReconnexionMs);
  Signaler(canal, AMode, ADelaiAvantReconnexionMs);
}

void TGestionDeconnexionApplicatif::SurDeconnexionImminente(TypeModeDeconnexionApplicatif AMode)
{
  // Only an announcement: the link is not closed here, and the identifier 0, the empty channel
  // name and the zero delay go out in place of real values.
  if (FGestionnaire) FGestionnaire(0, AMode, 0);
  Signaler(std::string(), AMode, 0);
}

void TGestionDeconnexionApplicatif::SurDeconnecteClient(std::int32_t AIdentConnexion, std::int32_t,
                                                        TypeModeDeconnexionApplicatif AMode,
                                                        std::int64_t ADelaiAvantReconnexionMs)
{
  // A notification about another connection is not this link's business and leaves it open.
  if (AIdentConnexion != IdentLien()) return;
  const std::string canal = FClient ? FClient->Client().NomCanal() : std::string();
  FermerLien();
  if (FGestionnaire) FGestionnaire(AIdentConnexion, AMode, ADelaiAvantReconnexionMs);
  Signaler(canal, AMode, ADelaiAvantReconnexionMs);
}

void TGestionDeconnexionApplicatifClientZororo::SurDeconnecteClient(std::int32_t AIdentConnexion,
                                                                    std::int32_t AIdentConnexionServeur,
                                                                    TypeModeDeconnexionApplicatif AMode,
                                                                    std::int64_t ADelaiAvantReconnexionMs)
{
  TKvClient* client = Client();
  // When the link's own identifier differs from the data server's, a notification with server
  // identifier 0 is dropped before anything is closed. With 5 for the link and 9 for the data
  // server, a server identifier of 0 returns here and 9 goes on.
  if (client && client->IdentConnexionDirecte() != client->IdentConnexionServeurDonnees() && AIdentConnexionServeur == 0)
    return;
  // Handles the case where the link itself is named; for another identifier the base returns at
  // once and the rest deals with the relayed program.
  TGestionDeconnexionApplicatif::SurDeconnecteClient(AIdentConnexion, AIdentConnexionServeur, AMode, ADelaiAvantReconnexionMs);
  // 0 names no program.
  if (!client || AIdentConnexion == 0 || AIdentConnexion == IdentLien()) return;
  auto* serveur = dynamic_cast<TKvServeur*>(client->Partenaire());
  // The notification's identifier is translated into the one the relay's server uses: if 12
  // corresponds to 3, client 3 is cut. A result of 0, or a partner that is not a TKvServeur, cuts
  // nobody.
  const std::int32_t local = client->IdentCorrespondant(AIdentConnexion);
  if (serveur && local != 0) serveur->DeconnecterClientAvecRaison(local, AMode);
}
