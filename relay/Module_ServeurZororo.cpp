/*
 * Ties a server to its announce, its host records and the client programs for as long as the
 * module exists. The constructor makes the module the server's owner, subscribes to two
 * disconnection events and loads the stored settings, and the destructor withdraws these
 * registrations. Activation and deactivation arrive through SurEvenement, which leads to creating
 * or dropping the announce. Base information is cached as change events come in and copied into a
 * host record when the server asks for one. Disconnection events take a separate path, out to the
 * published endpoint.
 */
#include "relay/Module_ServeurZororo.h"

#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/I_FournisseurEvenementDeconnexion.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/transport/ClientConnecte.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "framework/transport/StockageParametresConnexionServeur.h"
#include "relay/I_InfosServeurDonneesEnCours.h"

KV_CLASSE_IMPL(TModuleServeurZororo)

TModuleServeurZororo::TModuleServeurZororo(IPersistanceParametresApplicatif* ASettings, TKvServeurZororo* AServeur,
                                           std::uint16_t APortUdp, IStockageParametresConnexionServeur* AStockage)
    : TObjetInterfacable(true),
      FSettings(ASettings),
      FServeur(AServeur),
      FStockage(AStockage),
      FParamUdp(std::make_unique<TParamSignalementUdp>(TParamSignalementUdp::CreateStd(APortUdp)))
{
  FServeur->SetProprietaire(this);
  auto& evenements = FServeur->GetGestionnaireEvenements();
  // The lambdas capture this, so the returned identifiers are kept for the destructor to
  // unsubscribe with.
  FAbonnementDesactivationImminente = evenements.GetInvocateur<TEvenementDesactivationImminente>().Abonner(
      [this](TypeModeDeconnexionApplicatif AMode) { SurDesactivationImminente(AMode); });
  FAbonnementDeconnecteClient = evenements.GetInvocateur<TEvenementDeconnecteClient>().Abonner(
      [this](const TypeClientIP& AClient, TypeModeDeconnexionApplicatif AMode, std::int64_t ADelai) {
        SurDeconnecteClient(AClient, AMode, ADelai);
      });
  // The listening port and address and the announce parameters, defaults written when absent.
  if (FStockage) FStockage->Charger(FServeur, FParamUdp.get());
}

TModuleServeurZororo::~TModuleServeurZororo()
{
  // The server outlives the module: an owner pointer or subscription left behind would make its
  // next event call into a destroyed object.
  FServeur->SetProprietaire(nullptr);
  auto& evenements = FServeur->GetGestionnaireEvenements();
  evenements.GetInvocateur<TEvenementDesactivationImminente>().Desabonner(FAbonnementDesactivationImminente);
  evenements.GetInvocateur<TEvenementDeconnecteClient>().Desabonner(FAbonnementDeconnecteClient);
  // A server still active keeps nothing of the module: its announce goes here.
  FAnnonce.reset();
}

void TModuleServeurZororo::SurEvenement(TKvClientServeur&, TEvenementClientServeur AEvenement, std::int32_t)
{
  if (AEvenement == TEvenementClientServeur::Activation)
    SurActivationServeur();
  else if (AEvenement == TEvenementClientServeur::Desactivation)
    SurDesactivationServeur();
}

void TModuleServeurZororo::SetInfosServeurDonnees(IInfosServeurDonneesEnCours* AInfos) { FInfosServeurDonnees = AInfos; }

void TModuleServeurZororo::SurActivationServeur()
{
  // With no protocol active FAnnonce stays null and the server's activation goes on without an
  // announce.
  if (!FParamUdp->AuMoinsUnProtocoleActif()) return;
  // Freed here when it fails to start: the failure fails the server's activation.
  auto annonce = std::make_unique<TServeurSignalementUdp>(FParamUdp.get(), FServeur->ContenuAnnonceUdp());
  // FAnnonce is assigned only at the end, so Annonce() does not return this object if starting it
  // throws.
  annonce->Activer();
  // The put in service is tried again at each link: a group it never joins is said once.
  for (const std::string& message : annonce->GroupesNonJoints())
    if (FAvertissementsDits.insert(message).second && FAvertir) FAvertir(message);
  FAnnonce = std::move(annonce);
}

void TModuleServeurZororo::SurDesactivationServeur()
{
  // Moved to a local first: Annonce() is already null while the announce stops, and the object is
  // freed on return even if stopping throws. It is null when activation found no active protocol.
  std::unique_ptr<TServeurSignalementUdp> annonce = std::move(FAnnonce);
  if (annonce) annonce->Desactiver();
}

void TModuleServeurZororo::RemplirHostServeur(TEnvoiHostServeur& AHost)
{
  AHost.FNomFichier = FNomBase;
  AHost.FIdentifiantBase = FIdentifiantBase;
  // Zero is the only value that gives false; 1 and 2 both give true.
  AHost.FEstUneBaseClient = FGenreBase != 0;
  // The reference is read at each fill, so a change of data server shows in the next record.
  AHost.FIdentServeurDonnees = FInfosServeurDonnees ? FInfosServeurDonnees->GetReference() : 0;
}

void TModuleServeurZororo::SurChangementInfosBasePubliee(IInfosBasePublieeServeur* AInfosBasePublieeServeur,
                                                         TypeEventInfosBasePublieeServeur ATypeEvent)
{
  // A null source leaves the cached values as they were.
  if (!AInfosBasePublieeServeur) return;
  switch (ATypeEvent)
  {
    // Each event refreshes its own field alone: after a name change, FIdentifiantBase keeps its
    // earlier value until its own event arrives.
    case IBPS_NomBaseChange: FNomBase = AInfosBasePublieeServeur->GetNomBase(); break;
    case IBPS_IdentifiantBaseChange: FIdentifiantBase = AInfosBasePublieeServeur->GetIdentifiantBase(); break;
    case IBPS_GenreBaseChange: FGenreBase = AInfosBasePublieeServeur->GetGenreBase(); break;
    default: break;
  }
}

namespace
{
// The programs' notifications, sent through the published endpoint they reach; none
// without it.
INotifCSDeconnexion* NotificationsProgrammes()
{
  // Looked up at each event rather than kept, so an endpoint published after the module was built
  // is still found.
  TRef<IInterlocuteur> publie = TryGetInterlocuteurPublie(FONCTION_INTERLOCUTEUR_PROGRAMMES_CLIENTS);
  if (!publie) return nullptr;
  return &InvocateurNotifCSDeconnexion(publie->GetGestionnaireCS()).Declencheur<INotifCSDeconnexion>();
}
}  // namespace

void TModuleServeurZororo::SurDesactivationImminente(TypeModeDeconnexionApplicatif AMode)
{
  if (INotifCSDeconnexion* n = NotificationsProgrammes()) n->SurDeconnexionImminente(AMode);
}

void TModuleServeurZororo::SurDeconnecteClient(const TypeClientIP& AClient, TypeModeDeconnexionApplicatif AMode,
                                               std::int64_t ADelaiAvantReconnexionMs)
{
  // Of AClient only the two identifiers are passed on; without a published endpoint the event is
  // dropped.
  if (INotifCSDeconnexion* n = NotificationsProgrammes())
    n->SurDeconnecteClient(AClient.IdentConnexion, AClient.IdentConnexionServeur, AMode, ADelaiAvantReconnexionMs);
}
