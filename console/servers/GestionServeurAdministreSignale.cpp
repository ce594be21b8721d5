/*
 * Keeps one administered server reachable through a channel that lasts across its connections.
 * AfterConstruction builds the attachment point, connector, peer and subscribers, then tries to
 * connect; an idle service repeats the attempt. Peer events reach the entity through a subscriber,
 * which hands connections over on a later loop turn. The entity then activates the endpoint, keeps
 * the administration one in FInterlocuteurServeur and locks itself until a login; state and
 * service lookups depend on that field, which disconnection clears. Replies that touch the entity
 * first test its presence token. The rest drives the stop and Windows service actions and the
 * editing of dynamic options.
 */
#include "console/servers/GestionServeurAdministreSignale.h"

#include <QCoreApplication>
#include <pugixml.hpp>

#include <algorithm>

#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/GestionASMessagesServeur.h"
#include "console/servers/I_VerrouillageAdminAS.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/administration/I_ServiceASOptionsDynamiquesServeur.h"
#include "framework/application/DomXml.h"
#include "framework/application/ServiceTraitementLongBloquantThreadSecondaire.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplContexteExecution.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/OptionsWrapper.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/FragmentSgml.h"
#include "framework/core/JournalException.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/ContexteSerialisationMemorisationJeton.h"
#include "framework/security/QuiDroits.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/EncapsulationMessage.h"
#include "framework/transport/PointDAttacheClientSocket.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/VerificationTubeLocal.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TInstanciateurPointDAttacheTubeNomme)
KV_CLASSE_IMPL(TInstanciateurPointDAttacheSocket)
KV_CLASSE_IMPL(TAbonneInterlocuteurClient)
KV_CLASSE_IMPL(TServiceReconnexionServeurAdministre)
KV_CLASSE_IMPL(TPatienceInterlocuteurAS)
KV_CLASSE_IMPL(TGestionOptionsDynamiques)
KV_CLASSE_IMPL(TGestionServeurAdministreSignale)
KV_CLASSE_IMPL(TAbonneClientSvcMajServeurAdministre)
KV_CLASSE_IMPL(TTraitementDiffereGestionAuthentificationSpecialHebergement)

namespace
{
// The client-type code of the console's invokers and the frame version of its channels.
constexpr std::uint32_t TYPE_CLIENT_CONSOLE = 128;
constexpr std::int32_t VERSION_TRAME_CONSOLE = 14;
// GENERIC_READ | GENERIC_WRITE.
constexpr std::uint32_t ACCES_LECTURE_ECRITURE = 0xC0000000u;
// State 4 of the service manager: running.
constexpr std::uint32_t ETAT_SERVICE_DEMARRE = 4;

TEditeurOptionsDynamiques& EditeurOptions()
{
  // Built on the first call, so a setter that runs during the static initialisation of another
  // file already finds it. It is empty until DefinirEditeurOptionsDynamiques fills it, which is
  // why Editer tests it before the call.
  static TEditeurOptionsDynamiques s_editeur;
  return s_editeur;
}

// The rights of the current user session allow stopping the server. The right is one of
// the session's extensions, which its fillers added: the session object itself is not it.
bool DroitArretServeur(TGestionServeurAdministre& AGestion)
{
  // The session is read at each call rather than kept, since a login or logout changes the current
  // one.
  TRef<ISessionUtilisateur> session = AGestion.GestionSessions().GetGestionSessionCourante()->GetSessionCourante();
  TRef<IInterface> extension;
  // No open session, or a session without the administration extension, reads as a refusal. An
  // extension object that does not give the interface ends the same way at the return below.
  if (!session || !session->TryGetExtension(IDroitAdministrationServeur::IID, extension)) return false;
  TRef<IDroitAdministrationServeur> droit = Supports<IDroitAdministrationServeur>(extension.get());
  return droit && droit->PeutArreterApplication();
}
}  // namespace

// One editor serves all the servers of the process: a later call replaces the earlier editor, and
// an empty one makes Editer stop before it sends anything.
void DefinirEditeurOptionsDynamiques(TEditeurOptionsDynamiques AEditeur) { EditeurOptions() = std::move(AEditeur); }

TRef<IPointDAttacheCanauxCommunication> TInstanciateurPointDAttacheTubeNomme::Creer()
{
  // Whatever listens at the path answers as the server: its owner is checked.
  return TRef<IPointDAttacheCanauxCommunication>(
      NouveauRef<TPointDAttacheClientTubeNommeVerifie>(FNomTube, ACCES_LECTURE_ECRITURE, 0u, FDossierExecution));
}

TRef<IPointDAttacheCanauxCommunication> TInstanciateurPointDAttacheSocket::Creer()
{
  return TRef<IPointDAttacheCanauxCommunication>(NouveauRef<TPointDAttacheClientSocket>(FAdresse));
}

// ---------------------------------------------------------------------------

TAbonneInterlocuteurClient::TAbonneInterlocuteurClient(TGestionServeurAdministreSignale* AGestion) : FGestion(AGestion) {}

void TAbonneInterlocuteurClient::SurConnexion(IInterlocuteur* AInterlocuteur)
{
  // Tested here and again in the posted lambda, because the entity can go between the two.
  if (!FGestion) return;
  // The endpoint is told while its routes are being set up: it can answer the calls of
  // its activation on the next pass of the loop.
  IBoucleEvenements* boucle = BouclePrincipale();
  // With no loop to post to, the connection is handled at once, inside the peer's own
  // notification.
  if (!boucle)
  {
    Traiter(AInterlocuteur);
    return;
  }
  // The two references keep the subscriber and the peer alive until the loop reaches the lambda.
  // Nothing here keeps the entity, hence the second look at FGestion when it runs.
  boucle->Poster([moi = TRef<TAbonneInterlocuteurClient>(this), interlocuteur = TRef<IInterlocuteur>(AInterlocuteur)] {
    // Gone meanwhile: its disconnection was told, or the entity is no more.
    if (moi->FGestion && interlocuteur->EstRoutable()) moi->Traiter(interlocuteur.get());
  });
}

void TAbonneInterlocuteurClient::Traiter(IInterlocuteur* AInterlocuteur)
{
  // No exception may leave: the caller is the event loop or the peer's notification, and neither
  // expects a failure of the entity. EAbort is a refusal already recorded, so it stays silent; the
  // others go to the journal.
  try
  {
    FGestion->SurConnexionInterlocuteur(AInterlocuteur);
  }
  catch (const EAbort&)
  {
    // An incompatible server: the reason is in DerniereErreur.
  }
  catch (...)
  {
    JournaliserExceptionCourante("Connexion d'un serveur administré");
  }
}

void TAbonneInterlocuteurClient::SurDeconnexion(IInterlocuteur* AInterlocuteur)
{
  // The entity is told first, so that it has released the endpoint by the time the reconnection
  // service is awake.
  if (FGestion) FGestion->SurDeconnexionInterlocuteur(AInterlocuteur);
  ReveillerReconnexion();
}

void TAbonneInterlocuteurClient::SurErreur(IInterlocuteur*, const std::string& AMessage)
{
  if (FGestion) FGestion->SurErreurInterlocuteur(AMessage);
  ReveillerReconnexion();
}

void TAbonneInterlocuteurClient::ReveillerReconnexion()
{
  // The reconnection's attempts count again once the channel has told its end: on the
  // loop's next turn, when the peer no longer says it is connected.
  if (IBoucleEvenements* boucle = BouclePrincipale(); boucle && !boucle->EstArretee())
    boucle->Poster([] { TServicesApplication::Reveiller(); });
  else
    TServicesApplication::Reveiller();
}

// ---------------------------------------------------------------------------

TServiceReconnexionServeurAdministre::TServiceReconnexionServeurAdministre(TGestionServeurAdministreSignale* AGestion)
    : FGestion(AGestion), FProchaineTentative(AGestion->Maintenant() + DELAI_RECONNEXION_SERVEUR_ADMINISTRE_MS)
{
  // The deadline set above is a whole delay away because AfterConstruction makes the first attempt
  // itself.
  FActif = true;
}

bool TServiceReconnexionServeurAdministre::Executer()
{
  // The service can still be called after the entity's destructor has made it forget its owner.
  if (!FGestion) return true;
  const std::int64_t maintenant = FGestion->Maintenant();
  if (maintenant >= FProchaineTentative)
  {
    // The next deadline counts from this pass and not from the missed one, so a late pass causes
    // one attempt and no burst. With a delay of 5000, say, a deadline of 10000 and a pass at
    // 25000, one attempt is made and the next is due at 30000.
    FProchaineTentative = maintenant + DELAI_RECONNEXION_SERVEUR_ADMINISTRE_MS;
    FGestion->TenterConnexion();
  }
  return true;
}

std::int64_t TServiceReconnexionServeurAdministre::ProchaineEcheance()
{
  // Nothing is due while the server is connected or once the entity is gone. When the channel
  // drops, the deadline returned may already be past, and the retry then comes on the first pass
  // after ReveillerReconnexion.
  return FGestion && !FGestion->EstConnecte() ? FProchaineTentative : INT64_MAX;
}

// ---------------------------------------------------------------------------

bool TPatienceInterlocuteurAS::PeutAfficherPatience() { return !FGestion || !FGestion->ProgressionVisible(); }

void TPatienceInterlocuteurAS::SurInterruptionUtilisateur()
{
  // Interrupting the wait suspends the refresh as a whole, not just the call being waited for;
  // otherwise the next refresh could bring the wait back.
  if (FGestion) FGestion->SuspendreActualisation();
}

// ---------------------------------------------------------------------------

void TAbonneClientSvcMajServeurAdministre::SurArretPourMaj()
{
  // Only a server an administrator logged into may end the console.
  if (!FGestion || FGestion->Verrouille()) return;
  // The update service replaces the console: it must leave.
  if (QCoreApplication* app = QCoreApplication::instance()) app->quit();
}

// ---------------------------------------------------------------------------

TTraitementDiffereGestionAuthentificationSpecialHebergement::TTraitementDiffereGestionAuthentificationSpecialHebergement(
    TGestionServeurAdministreSignale* AGestion)
    : TTraitementDiffereAbonneEntiteAdministrable(AGestion)
{
}

void TTraitementDiffereGestionAuthentificationSpecialHebergement::ExecuterSurEntite()
{
  // The base class knows only a general entity. The cast holds because the constructor accepts
  // nothing but a TGestionServeurAdministreSignale.
  auto* gestion = static_cast<TGestionServeurAdministreSignale*>(Entite());
  // A server that does not offer the service is not asked: the mode is set to none at once, which
  // replaces what an earlier connection may have left.
  if (!gestion->Etat().ServiceOffert(IServiceASAuthentification::IID))
  {
    gestion->SetModeDeverrouillageSpecial(MDSH_Aucun);
    return;
  }
  // Dropped with the entity, which it does not keep; a failure is the mode without special
  // unlock.
  gestion->Etat()
      .Appeler<IServiceASAuthentification>(TypeSujetServeur::Entite,
                                           &IServiceASAuthentification::GetModeDeverrouillageSpecialHebergement)
      .Puis([gestion, presence = gestion->Presence()](TReponseAppel<TypeModeDeverrouillageSpecialHebergement>& R) {
        if (!presence.expired()) gestion->SetModeDeverrouillageSpecial(R.Reussi() ? R.Resultat() : MDSH_Aucun);
      });
}

// ---------------------------------------------------------------------------

TGestionOptionsDynamiques::TGestionOptionsDynamiques(TGestionServeurAdministre* AGestionServeurAdministre,
                                                     std::vector<std::unique_ptr<TOptionsWrapper>> AWrappers)
    : FGestionServeurAdministre(AGestionServeurAdministre), FOptionsWrapper(std::move(AWrappers))
{
}

// The vector of unique_ptr deletes its wrappers here, which requires TOptionsWrapper to be a
// complete type at this point.
TGestionOptionsDynamiques::~TGestionOptionsDynamiques() = default;

void TGestionOptionsDynamiques::ChargerOptionsServeur(std::shared_ptr<TGestionOptionsDynamiques> AOptions)
{
  using TService = IServiceASOptionsDynamiquesServeur;
  // The method is static and takes a shared pointer so that the reply can hold the options object:
  // the caller may drop its own pointer right after the call. The server entity is a plain pointer
  // and is not held, so the reply tests its presence before Editer uses it.
  TGestionServeurAdministre* serveur = AOptions->FGestionServeurAdministre;
  serveur->Etat()
      .Appeler<TService>(TypeSujetServeur::Entite, &TService::GetFluxXML)
      .Puis([AOptions, presence = serveur->Presence()](TReponseAppel<std::string>& R) {
        if (presence.expired()) return;
        try
        {
          R.Lever();
          AOptions->Editer(R.Resultat());
        }
        catch (const EAbort&)
        {
        }
        catch (const std::exception& E)
        {
          SignalerErreurSimpleSansTitre(E.what());
        }
      });
}

void TGestionOptionsDynamiques::Editer(const std::string& AFlux)
{
  TRef<IDOMDocument> document = ChargerDocumentDom(AFlux);
  // Groups are matched to wrappers by their "nom" attribute. A group no wrapper knows is skipped,
  // and a wrapper with no group in the flow keeps the values it had.
  for (IDOMNode fils = document->DocumentElement().first_child(); fils; fils = fils.next_sibling())
  {
    // Text and comments between the groups are children too, and they carry no attributes.
    if (fils.type() != pugi::node_element) continue;
    const std::string nom = TXMLUtils::ValeurAttribut(fils, "nom");
    auto it = std::find_if(FOptionsWrapper.begin(), FOptionsWrapper.end(),
                           [&](const std::unique_ptr<TOptionsWrapper>& O) { return O->NomOptions() == nom; });
    if (it != FOptionsWrapper.end()) (*it)->FromXMLNode(fils);
  }
  // The editor fills both lists and returns false when the edit is given up; in that case nothing
  // is sent to the server.
  std::vector<std::string> aSauvegarder, aSupprimer;
  if (!EditeurOptions() ||
      !EditeurOptions()(FOptionsWrapper, LoadResString(GestionServeurAdministre_RS_OptionsDynamiques), aSauvegarder, aSupprimer))
    return;
  // Each wrapper is written back, changed or not and present in the received flow or not. What to
  // save and what to remove is told only by the two lists that go with the document.
  TRef<IDOMDocument> sortie = TXMLUtils::NouveauDocumentAvecRacine("root");
  for (const auto& options : FOptionsWrapper)
  {
    IDOMNode groupe = TXMLUtils::AjouterNoeudFils(sortie->DocumentElement(), "optionsdyn");
    TXMLUtils::AffecterAttribut(groupe, "nom", options->NomOptions());
    options->ToXmlNode(groupe);
  }
  using TService = IServiceASOptionsDynamiquesServeur;
  FGestionServeurAdministre->Etat()
      .Appeler<TService>(TypeSujetServeur::Entite, &TService::SetFluxXML, TXMLUtils::DocumentEnChaine(sortie.get(), false),
                         aSauvegarder, aSupprimer)
      .Puis([](auto& AReponse) {
        // The lambda captures nothing, so this reply stays valid even if the options object or the
        // server entity has gone.
        if (!AReponse.Reussi()) SignalerErreurSimpleSansTitre(AReponse.MessageErreur());
      });
}

// ---------------------------------------------------------------------------

TGestionServeurAdministreSignale::TGestionServeurAdministreSignale(
    IInstanciateurPointDAttache* AInstanciateurPointDAttache, std::string AGuidServeur,
    IVerrouillageAdministrationAuthentification* AVerrouillage, IGestionTraitementDiffere* ATraitementsDifferes,
    IInformationApplication* AInformationApplicationConsole, IClientSvcMajSecondaire* AClientMiseAJour, std::string ANomIcone,
    std::string ANomIcone64, TypeGenreApplicationKovalin AGenreApplicationServeur, IAttente* AAttente,
    IDOMDocument* AInfoProtection)
    : TGestionServeurAdministre(AVerrouillage, ATraitementsDifferes, AInformationApplicationConsole, false, std::move(ANomIcone),
                                std::move(ANomIcone64), AGenreApplicationServeur, AAttente),
      FInstanciateur(AInstanciateurPointDAttache),
      FGuidServeur(std::move(AGuidServeur)),
      FClientMiseAJour(AClientMiseAJour),
      FInfoProtection(AInfoProtection)
{
  // Known before the tabs are built: a local server has tabs of its own.
  SetEstLocal(FInstanciateur && FInstanciateur->EstLocal());
}

void TGestionServeurAdministreSignale::AfterConstruction()
{
  // Second stage of construction, run on the complete object: hooks such as GroupeActionArret
  // reach the concrete kind's version here, which they would not from the constructor. The channel
  // is then built piece by piece, since the connector takes the attachment point and the peer
  // takes the connector.
  TGestionServeurAdministre::AfterConstruction();
  FServiceReconnexion = NouveauRef<TServiceReconnexionServeurAdministre>(this);
  TServicesApplication::Ajouter(FServiceReconnexion.get(), dsiIdle, psiIndifferent, true);
  FPatience = NouveauRef<TPatienceInterlocuteurAS>(this);
  // The state is captured as a plain pointer into the entity, so the presence token is tested
  // before it is used.
  ServiceActualisation().SetDiscretion([presence = Presence(), etat = &Etat()]() -> std::shared_ptr<void> {
    return presence.expired() ? nullptr : etat->Discretion();
  });
  // No wait: the calls to the server all complete later.
  FFabriqueInvocateurs = NouveauRef<TFabriqueInvocateursInterlocuteurs>(TYPE_CLIENT_CONSOLE, nullptr, FPatience.get());
  if (FInstanciateur)
  {
    SetEstLocal(FInstanciateur->EstLocal());
    FPointDAttache = FInstanciateur->Creer();
  }
  else
    SetEstLocal(false);
  // Only a remote server may be newer than the console's own update knows.
  if (EstLocal()) FClientMiseAJour = nullptr;
  // Built even without an attachment point, so that the peer exists in both cases; TenterConnexion
  // then does not start it.
  FConnecteur = NouveauRef<TConnecteurServiceCommunication>(FPointDAttache.get(), Attente(), FFabriqueInvocateurs.get(), VERSION_TRAME_CONSOLE);
  FPair = NouveauRef<TInterlocuteurServiceCommunication>(AIS_Console, FConnecteur.get(), FInfoProtection.get(), false);
  FPair->SetRoutable(true);
  FAbonneInterlocuteur = NouveauRef<TAbonneInterlocuteurClient>(this);
  FPair->GetAbonnes().Abonner(FAbonneInterlocuteur.get());
  // Without a server identifier the execution context stays null, and the special folder below is
  // built with a null context.
  if (!FGuidServeur.empty())
  {
    auto contexte = NouveauRef<TContexteExecution>(static_cast<std::uint8_t>(0), FGuidServeur);
    contexte->SetTexte("Serveur");
    FContexteExecution = contexte;
  }
  FDossierSpecial = NouveauRef<TDossierSpecial>(InformationApplicationServeur(), FContexteExecution.get(), nullptr);

  // This manager is given to the endpoint when it is activated. Its three subscribers are in place
  // before the first attempt, so that a notification sent right after the connection finds them.
  FNotifications = std::make_unique<TGestionnaireInvocateursMultiplesCS>();
  FAbonneClientSvcMaj = NouveauRef<TAbonneClientSvcMajServeurAdministre>(this);
  FNotifications->InvocateurDe<IAbonneClientSvcMaj>().Abonner(static_cast<IAbonneClientSvcMaj*>(FAbonneClientSvcMaj.get()), false);
  FAbonneProgression = NouveauRef<TAbonneNotificationsProgression>(this);
  FNotifications->InvocateurDe<IFabriqueProgressionAsync>().Abonner(
      static_cast<IFabriqueProgressionAsync*>(FAbonneProgression.get()), false);
  FAbonneAdministration = NouveauRef<TAbonneAdministrationApplicatifServeur>(this);
  FNotifications->InvocateurDe<INotifieurCSAdministrationApplicatifServeur>().Abonner(
      static_cast<INotifieurCSAdministrationApplicatifServeur*>(FAbonneAdministration.get()), false);

  FActionArret = std::make_unique<TAction>();
  FActionArret->SetName("ActionArretApplication");
  FActionArret->SetGroupIndex(GroupeActionArret());
  FActionArret->SetOnUpdate([this](TAction* A) { ActionArretUpdate(A); });
  FActionArret->SetOnExecute([this](TAction* A) { ActionArretExecute(A); });
  // Earlier calls returned at once because the action did not exist; this one gives it its first
  // caption.
  ApresAffectationInformationApplication();
  FActionServiceWindows = std::make_unique<TAction>();
  FActionServiceWindows->SetName("ActionServiceWindows");
  FActionServiceWindows->SetOnUpdate([this](TAction* A) { ActionServiceWindowsUpdate(A); });
  FActionServiceWindows->SetOnExecute([this](TAction* A) { ActionServiceWindowsExecute(A); });

  Nouveau<TGestionASMessagesServeur>(this);
  Nouveau<TAfficheurMessagesServeurAS>(this);

  // Comes last: a connection ends in SurConnexionInterlocuteur, which needs the notifications
  // manager and the peer's subscriber built above.
  TenterConnexion();
}

TGestionServeurAdministreSignale::~TGestionServeurAdministreSignale()
{
  // Goes first, so that no retry reopens the channel while the rest is taken down.
  if (FServiceReconnexion)
  {
    FServiceReconnexion->Oublier();
    TServicesApplication::Enlever(FServiceReconnexion.get());
  }
  if (FAbonneProgression) FAbonneProgression->Detacher();
  if (FAbonneClientSvcMaj) FAbonneClientSvcMaj->Detacher();
  if (FAbonneAdministration) FAbonneAdministration->Detacher();
  if (FPatience) FPatience->Detacher();
  // Nothing refreshes any more (closing the channel below waits on the loop), and the
  // queue of messages leaves the server's notifications while their manager is there.
  ServiceActualisation().Arreter();
  Objets().Vider();
  if (FPair)
  {
    // An exception leaving a destructor would end the program, so a failure to close is only
    // journaled and the teardown goes on.
    try
    {
      if (FNotifications)
      {
        FNotifications->InvocateurDe<IAbonneClientSvcMaj>().Desabonner(static_cast<IAbonneClientSvcMaj*>(FAbonneClientSvcMaj.get()));
        FNotifications->InvocateurDe<IFabriqueProgressionAsync>().Desabonner(
            static_cast<IFabriqueProgressionAsync*>(FAbonneProgression.get()));
        FNotifications->InvocateurDe<INotifieurCSAdministrationApplicatifServeur>().Desabonner(
            static_cast<INotifieurCSAdministrationApplicatifServeur*>(FAbonneAdministration.get()));
      }
      // The endpoint is deactivated with the manager it was activated with.
      if (FInterlocuteurServeur && FNotifications) FInterlocuteurServeur->Desactiver(FNotifications.get());
      // Emptied before the channel closes, since closing waits on the loop: a call that arrives
      // meanwhile finds no server instead of one that is leaving.
      FInterlocuteurServeur = nullptr;
      FPair->GetAbonnes().Desabonner(FAbonneInterlocuteur.get());
      // No longer routable before it is closed, so a connection still waiting in the loop for this
      // peer is dropped by the test in SurConnexion.
      FPair->SetRoutable(false);
      FPair->Connecter(false);
    }
    catch (...)
    {
      JournaliserExceptionCourante("Fermeture du canal d'un serveur administré");
    }
  }
  // A lambda posted by SurConnexion may still hold the subscriber after the entity; once detached,
  // it has nobody to call.
  if (FAbonneInterlocuteur) FAbonneInterlocuteur->Detacher();
  // Their handlers capture this, so the actions go while the members those handlers read still
  // exist.
  FActionArret.reset();
  FActionServiceWindows.reset();
}

void TGestionServeurAdministreSignale::TenterConnexion()
{
  // Only starts the connector's thread: the outcome comes later, through the peer's subscriber, as
  // a connection or an error. An entity without an attachment point makes no attempt.
  if (FPointDAttache && FConnecteur) FConnecteur->DemarrerThread();
}

bool TGestionServeurAdministreSignale::EstConnecte() { return FPair && FPair->EstConnecte(); }

std::string TGestionServeurAdministreSignale::GetInfoBulle()
{
  std::string texte = TGestionServeurAdministre::GetInfoBulle();
  if (!FNomServiceWindows.empty())
    texte += "\r\n\r\n" + Format(LoadResString(GestionServeurAdministre_RS_ServiceWindowsAssocie_S), {FNomServiceWindows});
  return texte;
}

std::string TGestionServeurAdministreSignale::GetMessageInaccessibilite()
{
  // The result has two forms: the plain text of the base, or an HTML block with a start link when
  // the server is local and its service is not running. The text is encoded for the second form
  // because it is placed inside markup. The link carries the entity's identifier, which tells the
  // servers apart.
  const std::string texte = TGestionServeurAdministre::GetMessageInaccessibilite();
  // A running service that cannot be reached is no stopped one: nothing to start.
  if (!EstLocal() || !FActionServiceWindows || ServiceWindowsDemarre()) return texte;
  return Format("<div style=\"font-size: 12px;\"><p>%s</p><p><a href=\"%s%s\">%s</a></p></div>",
                {EncoderEntitesSgml(texte, false), std::string(PREFIXE_LIEN_DEMARRAGE_SERVEUR),
                 EncoderEntitesSgml(Identifiant(), true), LoadResString(GestionServeurAdministre_RS_Demarrer)});
}

std::string TGestionServeurAdministreSignale::GetTitre()
{
  IInformationApplication* console = InformationApplicationConsole();
  IInformationApplication* serveur = InformationApplicationServeur();
  // The name stands in while the information of either application is missing, as for a remote
  // server that has not connected yet.
  if (!console || !serveur) return Nom();
  if (EstLocal()) return console->LibelleVersion(0, 2) + serveur->LibelleVersion(4, 29);
  return console->LibelleVersion(4, 18) + " / " + FAdresse + " - " + serveur->LibelleVersion(4, 22);
}

std::uint8_t TGestionServeurAdministreSignale::GetEtat()
{
  std::uint8_t etat;
  // The endpoint decides, not the channel: while activation is under way the server still counts
  // as not connected. A service that runs but cannot be reached therefore gives
  // ESA_ServiceInstalle, as a stopped one does.
  if (FInterlocuteurServeur)
    etat = GetEtatConnecte();
  else
    etat = ServiceWindowsInstalle() ? ESA_ServiceInstalle : ESA_Eteint;
  // Reading the state also records it. SurActivationServeur and SurDeconnexionInterlocuteur call
  // GetEtat for that effect alone and ignore the result.
  return MemoriserEtat(etat);
}

bool TGestionServeurAdministreSignale::ServiceDisponible(const TGUID& AGuid)
{
  return FInterlocuteurServeur && FInterlocuteurServeur->GetListeProxies().ProxyRecense(AGuid);
}

bool TGestionServeurAdministreSignale::TryGetService(const TGUID& AGuid, TRef<IInterface>& AService)
{
  if (!FInterlocuteurServeur) return false;
  return FInterlocuteurServeur->GetListeProxies().TryGetServiceDeGuid(AGuid, AService);
}

TRef<IInterlocuteur> TGestionServeurAdministreSignale::GetInterlocuteurServeur(std::int32_t AAttributs)
{
  if (!FInterlocuteurServeur) return nullptr;
  // One common bit is enough. Asked for AIS_Services | AIS_Reseau, a server endpoint that has only
  // AIS_Reseau is returned directly; the search through the connected peers is for requests that
  // share no bit with it.
  if ((FInterlocuteurServeur->GetFonctions() & AAttributs) != 0) return FInterlocuteurServeur;
  return TryGetInterlocuteurConnecte(FInterlocuteurServeur.get(), AAttributs);
}

void TGestionServeurAdministreSignale::AnnulerAppels()
{
  TGestionServeurAdministre::AnnulerAppels();
  if (FPatience) FPatience->Interrompre(LoadResString(Canaux_RS_EnvoiAnnule));
}

void TGestionServeurAdministreSignale::Verrouiller(bool AVerrouiller)
{
  // The lock is set before the channel is touched, so it holds even if the key cannot be dropped.
  // The condition below does the dropping itself, and only a failure is journaled.
  TGestionServeurAdministre::Verrouiller(AVerrouiller);
  // The session key of the channel dies with the login; the default key takes over.
  if (AVerrouiller && FInterlocuteurServeur && !TryDesactiverChiffrementCanalOrigine(FInterlocuteurServeur.get()))
    JournaliserException(Exception(LoadResString(UtilitaireInterlocuteursDistants_RS_IntermediaireIntrouvable)),
                         "Verrouillage d'un serveur administré");
}

void TGestionServeurAdministreSignale::DesactiverReconnexion()
{
  if (FServiceReconnexion) FServiceReconnexion->SetActif(false);
}

void TGestionServeurAdministreSignale::ApresAffectationInformationApplication()
{
  // Can run before AfterConstruction has made the action; AfterConstruction calls it again once it
  // has.
  if (!FActionArret) return;
  IInformationApplication* info = InformationApplicationServeur();
  FActionArret->SetCaption(
      Format(LoadResString(GestionServeurAdministre_RS_ArreterApplication_S), {info ? info->NomApplication() : Nom()}));
}

// Connection and disconnection share this test, so an endpoint is released by the same branch that
// took it. With AIS_Reseau alone, a remote peer passes and a local one does not.
bool TGestionServeurAdministreSignale::EstEndpointAdministration(std::int32_t AAttributs)
{
  // Over TCP the relay's network endpoint serves the administration services and
  // notifications itself: it is the server endpoint of a remote server.
  return (AAttributs & AIS_Administration) != 0 || (!EstLocal() && (AAttributs & AIS_Reseau) != 0);
}

void TGestionServeurAdministreSignale::SurConnexionInterlocuteur(IInterlocuteur* AInterlocuteur)
{
  const std::int32_t attributs = AInterlocuteur->GetFonctions();
  // A remote server is checked before anything is armed: a refusal leaves the endpoint inactive
  // and FInterlocuteurServeur untouched. The EAbort stops in Traiter. When the server is accepted,
  // its information replaces the entity's, and the titles and captions are made from it.
  if (!EstLocal() && (attributs & (AIS_Reseau | AIS_Administration)) != 0)
  {
    TypeOptionsLancementExecutable options;
    TRef<IInformationApplication> info = TUtilitaireInfoProtection::LireInfoApp(AInterlocuteur->GetInfoProtection().get(), options);
    if (!VerifierCompatibilite(info.get())) throw EAbort(LoadResString(GestionServeurAdministre_RS_ServeurIncompatible));
    AffecterInformationApplication(info.get());
  }
  // Every call to the endpoint carries the login token; its proxies come without waiting,
  // and AApres hears whether they are there (not when the activation failed or the endpoint
  // left meanwhile).
  TGestionServeurAdministreSignale* moi = this;
  TRef<IInterlocuteur> interlocuteur(AInterlocuteur);
  // The outer lambda captures by reference because it is used only during this call. The inner one
  // runs later and captures by value: it holds the endpoint, and only the presence token of the
  // entity. The AApres lambdas may use the plain pointer moi because they run after the presence
  // test.
  const auto armer = [&](TGestionnaireInvocateursMultiplesCS* AGestionnaire, std::function<void(bool)> AApres) {
    // Set before the activation starts, so that the calls the activation itself makes already
    // carry the token.
    AInterlocuteur->SetContexteSerialisation(NouveauRef<TContexteSerialisationMemorisationJeton>(MemorisationJeton()).get());
    AInterlocuteur->ActiverSansAttendre(AGestionnaire, [interlocuteur, presence = Presence(),
                                                        apres = std::move(AApres)](std::exception_ptr AErreur) {
      // The entity gone meanwhile: nothing of it to follow.
      if (presence.expired()) return;
      // The exception arrives as a value; it is thrown again only because the journal function
      // works on the exception being handled.
      if (AErreur)
      {
        try
        {
          std::rethrow_exception(AErreur);
        }
        catch (...)
        {
          JournaliserExceptionCourante("Activation d'un interlocuteur du serveur administré");
        }
      }
      // Called after a failure too, with false: the administration branch must clear
      // FEnActivation, otherwise no later endpoint would be accepted. An endpoint that dropped
      // during its activation also gives false.
      if (apres) apres(!AErreur && interlocuteur->EstRoutable() && interlocuteur->EstActif());
    });
  };
  if (EstEndpointAdministration(attributs))
  {
    // One server endpoint: a relay that also announces its administration endpoint through
    // its network one is already served.
    if (FInterlocuteurServeur || FEnActivation) return;
    // Covers the time between the start of the activation and its answer, when
    // FInterlocuteurServeur is still null: a second administration endpoint announced meanwhile is
    // ignored.
    FEnActivation = true;
    armer(FNotifications.get(), [moi, interlocuteur](bool AActif) {
      moi->FEnActivation = false;
      if (AActif) moi->SurActivationServeur(interlocuteur.get());
    });
  }
  else if ((attributs & AIS_BaseUtilisateurs) != 0)
    armer(nullptr, [moi](bool AActif) {
      // Subscribers hear of the user base only once its proxies are there, since they may call it
      // at once; the session companion uses this moment to restore the session silently.
      if (AActif)
        moi->AbonnesLogin().Notifier([](IAbonneEvenementLoginServeurAdministre& A) { A.SurServeurBaseUtilisateursPret(); });
    });
  else if ((attributs & AIS_Services) != 0)
    armer(nullptr, nullptr);
}

void TGestionServeurAdministreSignale::SurActivationServeur(IInterlocuteur* AInterlocuteur)
{
  if (FInterlocuteurServeur) return;
  // Locked before the endpoint is published, so that nobody sees a connected server that is still
  // unlocked from an earlier login. In the plain branch, Verrouiller also finds
  // FInterlocuteurServeur null and leaves the new channel's key alone.
  if (IVerrouillageAdminAS* verrou = VerrouillageAS())
    verrou->VerrouillerGestion(this, true);
  else
    Verrouiller(true);
  FInterlocuteurServeur = AInterlocuteur;
  // A new connection: the server answers again.
  Etat().Suspendre(false);
  SetActualisationActive(true);
  Actualiser();
  AbonnesGestion().Notifier([this](IAbonneGestionServeurAdministre& A) { A.SurChangementEtat(this); });
  GetEtat();
  // The special unlock mode is asked for through a deferred task, so that this step does not wait
  // for it; until the answer comes, the mode is the one set at the last disconnection.
  if (TraitementsDifferes())
    TraitementsDifferes()->AjouterTraitement(NouveauRef<TTraitementDiffereGestionAuthentificationSpecialHebergement>(this).get(),
                                             false);
  // Comes last, so that the concrete kind's own steps find the endpoint, the lock and the refresh
  // in place.
  ApresConnexionServeur();
}

void TGestionServeurAdministreSignale::SurDeconnexionInterlocuteur(IInterlocuteur* AInterlocuteur)
{
  const std::int32_t attributs = AInterlocuteur->GetFonctions();
  if (EstEndpointAdministration(attributs))
  {
    // Only the endpoint the entity took: one refused or not yet handled changed nothing.
    if (AInterlocuteur != FInterlocuteurServeur.get()) return;
    if (FNotifications) AInterlocuteur->Desactiver(FNotifications.get());
    FModeDeverrouillageSpecial = MDSH_Aucun;
    // The server that opened these progressions can no longer close them.
    MasquerProgressions();
    SetActualisationActive(false);
    // Emptied before the subscribers are told: those who ask for the state in reply read a server
    // without an endpoint. The caller still holds the peer, so it stays valid for the rest of this
    // method.
    FInterlocuteurServeur = nullptr;
    if (IVerrouillageAdminAS* verrou = VerrouillageAS())
      verrou->VerrouillerGestion(this, false);
    else
      SetVerrouilleInterne(false);
    AbonnesGestion().Notifier([this](IAbonneGestionServeurAdministre& A) { A.SurChangementEtat(this); });
    GetEtat();
    // The token belonged to the lost connection; the next one starts without a login.
    MemorisationJeton()->EffacerJeton();
  }
  else if ((attributs & AIS_BaseUtilisateurs) != 0)
  {
    // Losing the user base leaves the server connected, but nobody can be authenticated any more,
    // so the administration is locked.
    if (Verrouillage()) Verrouillage()->SetVerrouille(true);
  }
}

void TGestionServeurAdministreSignale::SurErreurInterlocuteur(const std::string& AMessage) { SetDerniereErreur(AMessage); }

std::uint32_t TGestionServeurAdministreSignale::EtatServiceWindows()
{
  // 0 stands for no service. An entity without a service name gives it without asking the system,
  // and so reads as neither installed nor running.
  if (FNomServiceWindows.empty()) return 0;
  if (!FEtatServiceWindows)
  {
    // Made at the first question and kept. The name is handed over here, so a later change of
    // FNomServiceWindows does not reach an existing reader.
    FEtatServiceWindows = std::make_unique<TEtatServiceEnArrierePlan>(FNomServiceWindows);
    // The screens show the new state at once; a suspended refresh stays suspended.
    FEtatServiceWindows->SetSurChangement([this] { TEntiteAdministrable::Actualiser(); });
  }
  return FEtatServiceWindows->Etat();
}

bool TGestionServeurAdministreSignale::ServiceWindowsDemarre() { return EtatServiceWindows() == ETAT_SERVICE_DEMARRE; }

// Any state but 0 counts: a stopped service (1) is installed, and so is a running one (4). The
// action handlers therefore test ServiceWindowsDemarre first.
bool TGestionServeurAdministreSignale::ServiceWindowsInstalle() { return EtatServiceWindows() != 0; }

TypeParamConfigAdminWindows TGestionServeurAdministreSignale::ParametresInstallationServiceWindows(
    IParametresServicesNT& AParametres, const std::string& ANomApplication, bool ADemarrer)
{
  TypeParamConfigAdminWindows p;
  p.ModeSilencieux = true;
  p.SansMessageReussite = true;
  TypeParamGestionServiceWindows& s = p.ServiceWindows;
  s.Action = ADemarrer ? GASW_CreationDemarrage : GASW_Creation;
  s.NomApplication = ANomApplication;
  s.Identifiant = AParametres.NomService();
  s.Titre = AParametres.NomAffiche();
  s.Description = AParametres.Description();
  s.Executable = AParametres.Executable();
  s.LigneDeCommande = AParametres.ParametresLigneDeCommande();
  s.Dependances = AParametres.Dependances();
  return p;
}

void TGestionServeurAdministreSignale::InstallerServiceWindows(bool ADemarrer, std::int32_t AOption1, bool AOption2,
                                                              std::function<void(bool)> AFin)
{
  // The host configuration's request installs, and starts when asked; its text form has no
  // place for the two options.
  (void)AOption1;
  (void)AOption2;
  TRef<IParametresServicesNT> parametres = CreerParametresServiceWindows();
  if (!parametres)
  {
    // Having no parameters means there is nothing to install; this is reported as a success so
    // that the caller's next step still runs.
    if (AFin) AFin(true);
    return;
  }
  // A server that has not connected yet has given no information of its own; the expected one then
  // supplies the application name.
  IInformationApplication* information =
      InformationApplicationServeur() ? InformationApplicationServeur() : InformationApplicationAttendue();
  TRef<IExecuteurRequetesHttp> sessions;
  TSingletonDictionnaireExtensions::TryGetExtension(sessions);
  OuvrirConfigAdminWindows(
      nullptr,
      ParametresInstallationServiceWindows(*parametres, information ? information->NomApplication() : std::string(), ADemarrer),
      sessions.get(), std::move(AFin));
}

bool TGestionServeurAdministreSignale::DemanderServiceWindows(std::uint32_t AEtat)
{
  // The system call fills in the state reached and an error code, but both are dropped: callers
  // learn only success or failure.
  std::uint32_t obtenu = 0, code = 0;
  if (FEtatServiceWindows) FEtatServiceWindows->Relire();
  return TServiceControlManager::ChangerEtatServiceNT(FNomServiceWindows, AEtat, Attente(), obtenu, code);
}

void TGestionServeurAdministreSignale::ActionArretUpdate(TAction* AAction)
{
  // Offered only for a local server running on its own. When it runs as a service, stopping goes
  // through the Windows service action instead.
  AAction->SetVisible(EstLocal() && EstConnecte() && !ServiceWindowsDemarre());
  AAction->SetEnabled(!EstInaccessible());
}

void TGestionServeurAdministreSignale::ActionArretExecute(TAction* AAction)
{
  // The unlock may ask for a login and answer later, when the entity or the action may have gone:
  // hence the token, and the title copied now.
  std::weak_ptr<void> presence = Presence();
  const std::string titre = AAction ? AAction->Caption() : std::string();
  Deverrouiller([this, presence, titre](bool ADeverrouille) {
    if (!ADeverrouille || presence.expired()) return;
    // Checked after the unlock, because the rights come from the session that the login opens.
    if (!DroitArretServeur(*this))
    {
      SignalerErreurSimpleSansTitre(LoadResString(I_SessionUtilisateur_RS_DroitsInsuffisants));
      return;
    }
    // The server's clients lose it until somebody starts it again: asked first.
    IInformationApplication* info = InformationApplicationServeur();
    // The entity may go while the question is open, so its presence is tested again after the
    // answer and before the stop.
    if (QuestionMessageSimple(
            Format(LoadResString(GestionServeurAdministre_RS_ConfirmerArretApplication_S), {info ? info->NomApplication() : Nom()}),
            titre, OMS_NonParDefaut) != RMS_Oui ||
        presence.expired())
      return;
    ArreterApplication();
  });
}

void TGestionServeurAdministreSignale::ActionServiceWindowsUpdate(TAction* AAction)
{
  if (!EstLocal())
  {
    AAction->SetVisible(false);
    return;
  }
  AAction->SetVisible(true);
  // The label index follows the state: 2 for a running service, 1 for one installed but stopped, 0
  // when there is none to start.
  if (ServiceWindowsDemarre())
  {
    AAction->SetCaption(GetLibelleActionServiceWindows(2));
    // A running service can be stopped from here only when the server reports ESA_Arrete. If it
    // cannot be reached, GetEtat gives ESA_ServiceInstalle and the action stays disabled.
    AAction->SetEnabled(GetEtat() == ESA_Arrete);
  }
  else if (ServiceWindowsInstalle())
  {
    AAction->SetCaption(GetLibelleActionServiceWindows(1));
    // A connected server whose service is stopped already runs outside the service, and starting
    // the service would launch it a second time.
    AAction->SetEnabled(!EstConnecte());
  }
  else
    AAction->SetCaption(GetLibelleActionServiceWindows(0));
}

void TGestionServeurAdministreSignale::ActionServiceWindowsExecute(TAction*)
{
  if (ServiceWindowsDemarre())
  {
    std::weak_ptr<void> presence = Presence();
    Deverrouiller([this, presence](bool ADeverrouille) {
      if (presence.expired()) return;
      if (ADeverrouille)
      {
        if (!DroitArretServeur(*this))
        {
          SignalerErreurSimpleSansTitre(LoadResString(I_SessionUtilisateur_RS_DroitsInsuffisants));
          return;
        }
        if (QuestionMessageSimple(Format(LoadResString(GestionServeurAdministre_RS_ConfirmerArretService_S), {FNomServiceWindows}),
                                  GetLibelleActionServiceWindows(2), OMS_NonParDefaut) != RMS_Oui ||
            presence.expired())
          return;
        // The refresh stops and the administration locks before the order is given, so that no
        // screen queries a server that is shutting down.
        SetActualisationActive(false);
        if (Verrouillage()) Verrouillage()->SetVerrouille(true);
        // 1 is the service manager's stopped state.
        DemanderServiceWindows(1);
      }
      // Reached after a stop order and after a refused unlock; missing rights or a declined
      // question return earlier, having changed nothing.
      Actualiser();
    });
    // The callback refreshes by itself once the unlock has been answered; the refresh at the end
    // of the method is for the start and install branches.
    return;
  }
  else if (ServiceWindowsInstalle())
    // A system service starts only with the rights its installation asked: the same road.
    DemanderDemarrageServiceWindows(FNomServiceWindows, true, true);
  else
    InstallerServiceWindows(true, 0, true);
  Actualiser();
}
