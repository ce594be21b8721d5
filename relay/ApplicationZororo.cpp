#include "relay/ApplicationZororo.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include <pugixml.hpp>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/administration/JournalEvenementsEtrangers.h"
#include "framework/application/FournisseurIdentServiceUlv.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplGestionInstancesApplication.h"
#include "framework/application/ImplJournalException.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/ImplRecuperateurConfiguration.h"
#include "framework/application/ParametresIncorrects.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/I_Attente.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Path.h"
#include "framework/core/ServicesApplication.h"
#include "framework/core/SurchargeRepertoiresWindows.h"
#include "framework/database/net/GestionChiffrementAsymClient.h"
#include "framework/database/net/InfosBasePublieeServeur.h"
#include "framework/database/net/SerialisateursArticle.h"
#include "framework/errors/GestionRapportErreur.h"
#include "framework/errors/TraitementDiffere.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/peers/AbonneurInterlocuteur.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/InterlocuteurReseau.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/RemplisseursSession.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/transport/ClientConnecte.h"
#include "framework/transport/ChiffreurAESSerialisable.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/StockageParametresConnexionServeur.h"
#include "framework/transport/TraceurEvenementsTcp.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"
#include "relay/BaseUtilisateursLogin.h"
#include "relay/ClientSvcMajRelais.h"
#include "relay/CodesSortiePonteral.h"
#include "relay/ControleurClientsConnectesAvantDesactivation.h"
#include "relay/GestionAdministrationADistanceZororo.h"
#include "relay/GestionDeconnexionApplicatif.h"
#include "relay/GestionNotificationDeconnexion.h"
#include "relay/ImplInfosServeurDonneesEnCours.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/ImplPersonnalisationZororo.h"
#include "relay/MigrationConfiguration.h"
#include "relay/Module_ClientZororo.h"
#include "relay/Module_ServeurZororo.h"
#include "relay/PersonnalisationZororo.h"
#include "relay/SignalementOperateur.h"
#include "relay/StatutServiceRelais.h"
#include "relay/StockageConnexionServeurPourMaj.h"
#include "relay/TransportRelais.h"
#include "relay/VerificationParametresRelais.h"
#include "relay/login/BlackListageServeurTCP.h"
#include "relay/login/GestionReponseLogin.h"
#include "relay/login/GestionnaireLoginClientKovalin.h"
#include "relay/login/InfosLogin.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "relay/login/NotifieurMessagesServeur.h"
#include "relay/remoteadmin/AdminZororoPublication.h"
#include "relay/security/JetonsLogin.h"
#include "relay/security/SecretAuthentification.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/updates/ClientSvcMaj.h"
#include "relay/updates/DiffuseurMajProgrammee.h"
#include "relay/users/EvenementsBaseUtilisateurs.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/QuiDroitsUTI.h"

KV_CLASSE_IMPL(TApplicationZororo)

namespace
{
// How long a first use of the relay's identity waits for the host's name.
constexpr std::int64_t cDelaiResolutionPosteMs = 5000;
}  // namespace

TApplicationZororo::TApplicationZororo(IInformationApplication* AInformationApplication,
                                       IContexteExecution* AContexteExecution, const TypeConfigZororo& AConfig)
    : TApplicationCommuneKovalin(AInformationApplication, AContexteExecution, false), FConfig(AConfig)
{
}

TApplicationZororo::~TApplicationZororo() = default;

void TApplicationZororo::Terminer()
{
  if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
}

TRef<IContexteExecution> TApplicationZororo::GetContexteExecution() const
{
  return DictionnaireExtensions().GetExtension<IContexteExecution>();
}
TRef<IAdminJournalEvenement> TApplicationZororo::GetAdminJournalEvenement() const
{
  return DictionnaireExtensions().GetExtension<IAdminJournalEvenement>();
}
TRef<IGestionnaireInterlocuteurs> TApplicationZororo::GetGestionnaireInterlocuteurs() const
{
  return DictionnaireExtensions().GetExtension<IGestionnaireInterlocuteurs>();
}
TRef<IGestionMessagesEvenementsReseau> TApplicationZororo::GetGestionMessagesEvenementsReseau() const
{
  return DictionnaireExtensions().GetExtension<IGestionMessagesEvenementsReseau>();
}
TRef<INotifieurMessagesServeur> TApplicationZororo::GetNotifieurMessagesServeur() const
{
  return DictionnaireExtensions().GetExtension<INotifieurMessagesServeur>();
}
TRef<IGestionTraitementDiffere> TApplicationZororo::GetGestionTraitementDiffere() const
{
  return DictionnaireExtensions().GetExtension<IGestionTraitementDiffere>();
}
TRef<IGestionNetBaseUtilisateurs> TApplicationZororo::GetGestionNetBaseUtilisateurs() const
{
  return DictionnaireExtensions().GetExtension<IGestionNetBaseUtilisateurs>();
}
TRef<IPersonnalisationZororo> TApplicationZororo::GetPersonnalisationZororo() const
{
  return DictionnaireExtensions().GetExtension<IPersonnalisationZororo>();
}
TRef<IParametresConnexionServiceNTClient> TApplicationZororo::GetParametresConnexionServiceNTClient() const
{
  return DictionnaireExtensions().GetExtension<IParametresConnexionServiceNTClient>();
}
TRef<IGestionAdministrationADistance> TApplicationZororo::GetGestionAdministrationADistance() const
{
  return DictionnaireExtensions().GetExtension<IGestionAdministrationADistance>();
}
TRef<IManagerGestionnairesLoginClient> TApplicationZororo::GetManagerGestionnairesLoginClient() const
{
  return DictionnaireExtensions().GetExtension<IManagerGestionnairesLoginClient>();
}
TRef<IGestionSessionsUtilisateurs> TApplicationZororo::GetGestionSessionsUtilisateurs() const
{
  return DictionnaireExtensions().GetExtension<IGestionSessionsUtilisateurs>();
}
TRef<IServeur> TApplicationZororo::GetServeur() const { return DictionnaireExtensions().GetExtension<IServeur>(); }
bool TApplicationZororo::TryGetGestionClientDonnees(TRef<IGestionClientDonnees>& AGestion) const
{
  return DictionnaireExtensions().TryGetExtension(AGestion);
}
bool TApplicationZororo::TryGetGestionTraitementDiffere(TRef<IGestionTraitementDiffere>& AGestion) const
{
  return DictionnaireExtensions().TryGetExtension(AGestion);
}

void TApplicationZororo::JournaliserApplication(const std::string& AMessage) { Journaliser("APPLICATION", 0, AMessage); }

void TApplicationZororo::Journaliser(const std::string& ACategorie, std::int32_t AStatut, const std::string& AMessage)
{
  TRef<IAdminJournalEvenement> journal;
  if (DictionnaireExtensions().TryGetExtension(journal)) journal->AjouterEvenement({ACategorie}, AStatut, AMessage);
}

// The reason the relay does not start goes where the operator looks; a refused setting has
// its own exit status.
void TApplicationZororo::SignalerErreurInitialisation(TClass AClasse, const std::string& AMessage)
{
  if (!AMessage.empty()) SignalerErreurOperateur(AMessage);
  const bool parametres = AClasse && AClasse->HeriteDe(EParametresIncorrects::ClasseStatique());
  DefinirCodeSortieApplication(parametres ? CODE_SORTIE_PARAMETRES : CODE_SORTIE_DEMARRAGE_IMPOSSIBLE);
}

void TApplicationZororo::SignalerEchecDemarrage(const std::string& AMessage) { SignalerErreurOperateur(AMessage); }

// The journal's copy reaches the standard error; before the journal exists, the standard
// error alone.
void TApplicationZororo::SignalerErreurOperateur(const std::string& AMessage)
{
  TRef<IAdminJournalEvenement> journal;
  if (DictionnaireExtensions().TryGetExtension(journal))
  {
    // A build that failed before the relay's own part began has not installed the copy yet.
    RecopierAvertissementsJournal(journal.get());
    journal->AjouterEvenement({"APPLICATION"}, 2, AMessage);
  }
  else
    EcrireLigneOperateur(2, AMessage);
}

KV_RESOURCESTRING(ApplicationZororo_RS_LiaisonSansAdresse,
                  "Adresse du serveur principal non renseignée : la liaison avec le serveur principal n'est pas établie.")
KV_RESOURCESTRING(ApplicationZororo_RS_OuRenseignerAdresse_S, "(PARAMETRESSERVICENT/ADRESSEIPSERVEUR dans %s)")
KV_RESOURCESTRING(ApplicationZororo_RS_AttenteConsole_S,
                  "En attente de la liaison demandée par une console (serveur principal %s) : le relais n'a pas encore de compte "
                  "sur ce serveur principal. Depuis la console de cette machine, liez-le une fois avec un compte du serveur "
                  "principal (écran « Choix du serveur ») : il garde ensuite le sien et se lie seul à chaque démarrage.")

// Who calls the relay: the current session, the session notifiers, the disconnection
// watch, the login tokens and the sessions manager with the relay's identities.
void TApplicationZororo::ConstruireSessions()
{
  TRef<IInformationApplication> information = GetInformationApplication();
  FSessionCourante = NouveauRef<TGestionSessionCourante>();
  FNotifieurChangementSession = NouveauRef<TNotifieurChangementSession>();
  FNotifieurEventImpactantSession = NouveauRef<TNotifieurEventImpactantSession>();
  // The user base: its secret is deciphered by the main server (functions 8), reached
  // through the published peer of mask 4.
  FMemorisationJeton = NouveauRef<TMemorisationJetonLogin>(0);
  FInstanciateurBaseUtilisateurs = NouveauRef<TInstanciateurBaseUTIZororo>(
      TRef<IMemorisationJetonLogin>(FMemorisationJeton.get()), information, TRef<IAccesseurLectureSessionCourante>(FSessionCourante.get()),
      TRef<INotifieurEventImpactantSession>(FNotifieurEventImpactantSession.get()),
      TRef<IInterface>(static_cast<IGestionChiffrementAsymSecretChiffrementSymetrique*>(
          NouveauRef<TGestionChiffrementAsymSecretChiffrementSymetriqueClient>(
              TRef<IFournisseurInterlocuteur>(NouveauRef<TFournisseurInterlocuteurPublic>(4).get()), 8)
              .get())),
      information->Produit(), 0);
  FGestionBaseUtilisateurs = NouveauRef<TGestionBaseUtilisateurs>(
      information, TRef<IInstanciateurPaireBaseUTI>(FInstanciateurBaseUtilisateurs.get()), &GestionnaireInvocateursMultiples(),
      nullptr, nullptr, std::string(), false);
  AjouterExtension(IGestionBaseUtilisateurs::IID, TRef<IGestionBaseUtilisateurs>(FGestionBaseUtilisateurs.get()));
  AjouterExtension(IGestionNetBaseUtilisateurs::IID, TRef<IGestionNetBaseUtilisateurs>(FGestionBaseUtilisateurs.get()));
  // Its trace in the relay's own folder: a fixed name in a shared temporary folder could be
  // a link another account prepared.
  FGestionDeconnexions = NouveauRef<TGestionDeconnexions>(
      TPath::Combine({DossierJournauxApplication(GetDossierSpecial().get()), "Deconnexions.traces"}));
  AjouterExtension(IGestionDeconnexions::IID, TRef<IGestionDeconnexions>(FGestionDeconnexions.get()));
  FGestionJetons = NouveauRef<TGestionJetonsLogin>(FGestionDeconnexions.get());
  AjouterExtension(IGestionJetonsLogin::IID, TRef<IGestionJetonsLogin>(FGestionJetons.get()));
  // Every session forgets its cached identity when a new user base appears.
  TRef<IAbonneGestionCachesSessions> abonneCaches(
      NouveauRef<TAbonneGestionCachesSessionsBaseUTI>(TRef<IGestionNetBaseUtilisateurs>(FGestionBaseUtilisateurs.get()).get()).get());
  FGestionSessions = NouveauRef<TGestionSessionsUtilisateurs>(
      information.get(), FSessionCourante.get(), FNotifieurChangementSession.get(), FNotifieurEventImpactantSession.get(),
      TypeAbonnesGestionCachesSessions{abonneCaches}, FGestionDeconnexions.get(),
      TPath::Combine({DossierJournauxApplication(GetDossierSpecial().get()), "SessionsUtilisateurs", "Sessions.traces"}));
  AjouterExtension(IGestionSessionsUtilisateurs::IID, TRef<IGestionSessionsUtilisateurs>(FGestionSessions.get()));
  // The user base's identity and filler come first.
  IGestionBaseUtilisateurs* baseUtilisateurs = TRef<IGestionBaseUtilisateurs>(FGestionBaseUtilisateurs.get()).get();
  FGestionSessions->AjouterInstanciateurQui(NouveauRef<TInstanciateurQuiAdministratif>(baseUtilisateurs).get());
  FGestionSessions->AjouterRemplisseurSession(NouveauRef<TRemplisseurSessionAdministratifBaseUTI>(baseUtilisateurs).get());
  FGestionSessions->AjouterInstanciateurQui(NouveauRef<TInstanciateurQuiBaseUlvZororo>().get());
  FGestionSessions->AjouterInstanciateurQui(NouveauRef<TInstanciateurQuiAdminServeurAnonyme>().get());
  FGestionSessions->AjouterRemplisseurSession(NouveauRef<TRemplisseurSessionAdminServeurAnonyme>().get());
}

void TApplicationZororo::LibererSessions()
{
  SupprimerExtension(IGestionSessionsUtilisateurs::IID);
  SupprimerExtension(IGestionJetonsLogin::IID);
  SupprimerExtension(IGestionDeconnexions::IID);
  FGestionSessions = nullptr;
  FGestionJetons = nullptr;
  SupprimerExtension(IGestionNetBaseUtilisateurs::IID);
  SupprimerExtension(IGestionBaseUtilisateurs::IID);
  FGestionBaseUtilisateurs = nullptr;
  FInstanciateurBaseUtilisateurs = nullptr;
  FMemorisationJeton = nullptr;
  if (FGestionDeconnexions) FGestionDeconnexions->Terminer();
  FGestionDeconnexions = nullptr;
  FNotifieurEventImpactantSession = nullptr;
  FNotifieurChangementSession = nullptr;
  FSessionCourante = nullptr;
}

void TApplicationZororo::ConstruireTransport()
{
  IBoucleEvenements* boucle = BouclePrincipale();
  if (!boucle) throw Exception("Boucle principale absente");
  TRef<IInformationApplication> information = GetInformationApplication();
  // What the relay says of itself to the other side of its links, and how it reads
  // what callers say of themselves.
  const TRef<IDOMDocument> infoProtection = FInfoProtection;
  EnregistrerLecteurInfoProtection();
  FTransport = std::make_unique<TTransportRelais>(
      *boucle, information.get(), FParametres.get(), DossierJournauxApplication(GetDossierSpecial().get()),
      [this](const std::string& ACategorie, const std::string& ATexte) { Journaliser(ACategorie, 2, ATexte); },
      DictionnaireExtensions().GetExtension<IAttente>().get(), FGestionSessions.get(), infoProtection.get(),
      &FManagerLogin->GetGestionnaireInvocateurs(), FConfig);
  // A group the announce cannot join is a warning: the relay serves without it.
  FTransport->ModuleServeur().DefinirAvertissement([this](const std::string& ATexte) { Journaliser("BASE", 1, ATexte); });
  FTransport->Serveur().DefinirJournalEtrangers(
      [this](const std::string& ASource, const std::string& ACause, const std::string& ATexte) {
        if (FJournalEtrangers)
          FJournalEtrangers->Signaler("BASE", 2, ASource, ACause, ATexte);
        else
          Journaliser("BASE", 2, ATexte);
      });
  AjouterExtension(IStockageParametresConnexionServeur::IID,
                   TRef<IStockageParametresConnexionServeur>(&FTransport->StockageConnexion()));
  AjouterExtension(IServeur::IID, TRef<IServeur>(&FTransport->Serveur()));
  AjouterExtension(ITraceurEvenementsTcp::IID, TRef<ITraceurEvenementsTcp>(&FTransport->Traceur()));
  // The host records the programs receive carry the main server's base as the link learns it.
  FAbonnementBasePubliee = GestionnaireInvocateursMultiples().GetInvocateur<TInfosBasePublieeServeurChangeEvent>().Abonner(
      [this](IInfosBasePublieeServeur* AInfos, TypeEventInfosBasePublieeServeur AType) {
        if (FTransport) FTransport->ModuleServeur().SurChangementInfosBasePubliee(AInfos, AType);
      });
  TRef<IGestionnaireInterlocuteurs> interlocuteurs;
  if (TryGetGestionnaireInterlocuteurs(interlocuteurs))
  {
    interlocuteurs->Publier(&FTransport->InterlocuteurClients());
    interlocuteurs->Publier(&FTransport->InterlocuteurServeur());
  }
  FAbonneurInterlocuteur = NouveauRef<TAbonneurInterlocuteur>(&FTransport->InterlocuteurClients());
  AjouterExtension(IAbonneurInterlocuteur::IID, TRef<IAbonneurInterlocuteur>(FAbonneurInterlocuteur.get()));
}

// Its subscribers hear that what they followed goes; once detached it follows nothing.
void TApplicationZororo::DetacherAbonneurInterlocuteur()
{
  SupprimerExtension(IAbonneurInterlocuteur::IID);
  if (FAbonneurInterlocuteur) FAbonneurInterlocuteur->Detacher();
  FAbonneurInterlocuteur = nullptr;
}

// Every client program reaching the server over TCP is followed through its login stages.
void TApplicationZororo::ConstruireBlacklistage()
{
  TRef<IInformationApplication> information = GetInformationApplication();
  FBlackListage = NouveauRef<TBlackListageServeurTCP>(
      information.get(), &FTransport->EvenementsLogin(), FParametres.get(), TypeGenresApplicationKovalin{GAI_ServeurHttp},
      TypeGenresApplicationKovalin{GAI_Client}, DossierJournauxApplication(GetDossierSpecial().get()),
      "connexions_zororo");
  FBlackListage->AbonnerServeur(&FTransport->Serveur());
  FBlackListage->AbonnerInterlocuteur(&FTransport->InterlocuteurClients());
  AjouterExtension(IBlackListageServeurTCP::IID, TRef<IBlackListageServeurTCP>(FBlackListage.get()));
}

// Before the transport: its subscriptions are on the server and the peer.
void TApplicationZororo::LibererBlacklistage()
{
  SupprimerExtension(IBlackListageServeurTCP::IID);
  FBlackListage = nullptr;
}

// The server messages, the relay's login handler in the dispatcher (whose event manager
// the TCP trace and the blacklisting subscribe to) and the link memory.
void TApplicationZororo::ConstruireLogin()
{
  TRef<IInformationApplication> information = GetInformationApplication();
  FNotifieurMessages = NouveauRef<TNotifieurMessagesServeur>();
  AjouterExtension(INotifieurMessagesServeur::IID, TRef<INotifieurMessagesServeur>(FNotifieurMessages.get()));
  FMessagesReseau = NouveauRef<TNotifieurMessagesEvenementsReseau>(FNotifieurMessages.get());
  AjouterExtension(IGestionMessagesEvenementsReseau::IID, TRef<IGestionMessagesEvenementsReseau>(FMessagesReseau.get()));
  TRef<IFournisseurInterlocuteur> fournisseur(NouveauRef<TFournisseurServeurPrincipalZororo>().get());
  FBaseLogin = NouveauRef<TBaseUtilisateursLoginZororo>(FGestionBaseUtilisateurs.get(), fournisseur.get());
  FManagerLogin = NouveauRef<TManagerGestionnairesLoginClient>(fournisseur.get());
  AjouterExtension(IManagerGestionnairesLoginClient::IID, TRef<IManagerGestionnairesLoginClient>(FManagerLogin.get()));
  FInformationsMachine = NouveauRef<TInformationsMachineAEtats>();
  AjouterExtension(IInformationsMachineAEtats::IID, TRef<IInformationsMachineAEtats>(FInformationsMachine.get()));
}

// Over the transport: the client module hears the link through the transport; the relay's login
// handler reports to it; the cycle drives the link from the idle passes once started.
void TApplicationZororo::ConstruireLien()
{
  TRef<IInformationApplication> information = GetInformationApplication();
  FModuleClient = NouveauRef<TModuleClientZororo>(&GestionnaireInvocateursMultiples(), nullptr, FMessagesReseau.get(),
                                                 FNotifieurMessages.get(), &FTransport->Lien());
  FModuleClient->SetPortParDefaut(FConfig.PortTcpServeur);
  FTransport->SetProprietaireLien(FModuleClient.get());
  AjouterExtension(IGestionClientDonnees::IID, TRef<IGestionClientDonnees>(FModuleClient.get()));
  FInfosServeurDonnees = NouveauRef<TInfosServeurDonneesEnCours>(GAI_Zororo, FGestionBaseUtilisateurs.get(), nullptr, nullptr);
  AjouterExtension(IInfosServeurDonneesEnCours::IID, TRef<IInfosServeurDonneesEnCours>(FInfosServeurDonnees.get()));
  TRef<IFournisseurInterlocuteur> fournisseur(NouveauRef<TFournisseurServeurPrincipalZororo>().get());
  FGestionnaireLogin = NouveauRef<TGestionnaireLoginClientKovalin>(information.get(), FModuleClient.get(), FGestionSessions.get(),
                                                                  FMemorisationJeton.get(), FBaseLogin.get(), fournisseur.get());
  FManagerLogin->AjouterGestionnaire(IInfosLoginKovalin::IID, FGestionnaireLogin.get());
  FPersonnalisation = NouveauRef<TPersonnalisationZororo>(
      1, FNotifieurMessages.get(), FManagerLogin.get(), FichierTraceEtats(GetDossierSpecial().get()),
      &FTransport->InterlocuteurServeur(), &FTransport->InterlocuteurClients(), FGestionJetons.get(), FGestionSessions.get(),
      FNotifieurChangementSession.get(), [this](const std::string& ATexte) { Journaliser("APPLICATION", 1, ATexte); });
  AjouterExtension(IPersonnalisationZororo::IID, TRef<IPersonnalisationZororo>(FPersonnalisation.get()));
  auto& evenements = FTransport->Lien().GetGestionnaireEvenements();
  FAbonnementDeconnexionLien = evenements.GetInvocateur<TEvenementDeconnexionServeur>().Abonner(
      [this](const std::string&) { SeDeloguerDuServeurPrincipal(); });
  FAbonnementDesactivationLien = evenements.GetInvocateur<TEvenementChangementActivationTcp>().Abonner([this](bool AActif) {
    if (!AActif) SeDeloguerDuServeurPrincipal();
  });
  // The main server's disconnection notices reach the module, from its endpoint only.
  FGestionNotificationsDeconnexionServeur = std::make_unique<TGestionNotificationsDeconnexion>(
      &FTransport->InterlocuteurServeur(), static_cast<INotifCSDeconnexion*>(&FModuleClient->GestionDeconnexion()), 8,
      [this](const std::string& ATexte) { Journaliser("APPLICATION", 1, ATexte); });
  TServicesApplication::Ajouter(&FPersonnalisation->Service(), dsiIdle, psiIndifferent, false);
}

// Before the transport: the module holds the link's handlers.
void TApplicationZororo::LibererLien()
{
  FGestionNotificationsDeconnexionServeur.reset();
  if (FPersonnalisation) TServicesApplication::Enlever(&FPersonnalisation->Service());
  if (FTransport)
  {
    auto& evenements = FTransport->Lien().GetGestionnaireEvenements();
    evenements.GetInvocateur<TEvenementDeconnexionServeur>().Desabonner(FAbonnementDeconnexionLien);
    evenements.GetInvocateur<TEvenementChangementActivationTcp>().Desabonner(FAbonnementDesactivationLien);
    FAbonnementDeconnexionLien = FAbonnementDesactivationLien = 0;
  }
  SupprimerExtension(IPersonnalisationZororo::IID);
  if (FPersonnalisation) FPersonnalisation->SetGestionClient(nullptr);
  FPersonnalisation = nullptr;
  if (FManagerLogin) FManagerLogin->ViderGestionnaires();
  FGestionnaireLogin = nullptr;
  SupprimerExtension(IInfosServeurDonneesEnCours::IID);
  FInfosServeurDonnees = nullptr;
  SupprimerExtension(IGestionClientDonnees::IID);
  if (FTransport) FTransport->SetProprietaireLien(nullptr);
  FModuleClient = nullptr;
}

void TApplicationZororo::LibererLogin()
{
  SupprimerExtension(IInformationsMachineAEtats::IID);
  SupprimerExtension(IManagerGestionnairesLoginClient::IID);
  FManagerLogin = nullptr;
  FInformationsMachine = nullptr;
  FBaseLogin = nullptr;
  SupprimerExtension(IGestionMessagesEvenementsReseau::IID);
  SupprimerExtension(INotifieurMessagesServeur::IID);
  FMessagesReseau = nullptr;
  FNotifieurMessages = nullptr;
}

// The link's address and port from "PARAMETRESSERVICENT".
void TApplicationZororo::AdresserLien()
{
  TRef<IParametresConnexionServiceNTClient> connexion = GetParametresConnexionServiceNTClient();
  FTransport->Lien().SetAdresseDistant(connexion->GetAdresse());
  if (connexion->GetPort() != 0) FTransport->Lien().SetPortDistant(connexion->GetPort());
  if (connexion->GetAdresse().empty())
    Journaliser("APPLICATION", 1,
                LoadResString(ApplicationZororo_RS_LiaisonSansAdresse) + " " +
                    Format(LoadResString(ApplicationZororo_RS_OuRenseignerAdresse_S), {FichierPersistance(FParametres.get())}));
}

// The login's answer handling, registered for the link's cycle.
void TApplicationZororo::DemarrerReponseLogin()
{
  FReponseLogin = NouveauRef<TGestionReponseLoginZororo>(
      FManagerLogin.get(), FInformationsMachine.get(), FMessagesReseau.get(),
      TRef<IAccesseurLectureSessionCourante>(FSessionCourante.get()).get(), FPersonnalisation.get());
  AjouterExtension(IGestionReponseLogin::IID, TRef<IGestionReponseLogin>(FReponseLogin.get()));
}

// The relay's own account from "PARAMETRESSERVICENT".
void TApplicationZororo::DemarrerLogin()
{
  TRef<IParametresConnexionServiceNTClient> connexion = GetParametresConnexionServiceNTClient();
  FInfosLogin = InfosLoginRelais(connexion.get(), FBaseLogin.get());
  FInformationsMachine->SetInfosLogin(FInfosLogin.get());
  // Without a complete account the cycle waits until something asks for the link; the
  // operator who just gave the address learns what the relay waits for, and from whom.
  const bool compte = CompteRelaisConnu();
  FInformationsMachine->SetConnexionVoulue(compte);
  if (!compte && !connexion->GetAdresse().empty())
  {
    const TypeEtatRelais etat = EtatRelais();
    Journaliser("APPLICATION", 1,
                Format(LoadResString(ApplicationZororo_RS_AttenteConsole_S), {Format("%s:%d", {etat.Adresse, std::int64_t(etat.Port)})}));
  }
}

// A port left at 0 stands for the main server's usual port.
bool TApplicationZororo::CompteRelaisConnu() const
{
  TRef<IParametresConnexionServiceNTClient> connexion = GetParametresConnexionServiceNTClient();
  return connexion->EstComplet() || (connexion->GetPort() == 0 && !connexion->GetAdresse().empty() &&
                                     !connexion->GetLogin().FValeurChiffree.empty() &&
                                     !connexion->GetEmpreinte().FValeurChiffree.empty());
}

TypeEtatRelais TApplicationZororo::EtatRelais() const
{
  TypeEtatRelais e;
  TRef<IParametresConnexionServiceNTClient> connexion = GetParametresConnexionServiceNTClient();
  e.Adresse = connexion->GetAdresse();
  e.Port = connexion->GetPort();
  if (e.Port == 0 && FTransport) e.Port = FTransport->Lien().PortDistant();
  if (e.Port == 0) e.Port = FConfig.PortTcpServeur;
  e.Fichier = FichierPersistance(FParametres.get());
  e.LiaisonVoulue = (FInformationsMachine && FInformationsMachine->ConnexionVoulue()) || CompteRelaisConnu();
  e.Lie = FPersonnalisation && FPersonnalisation->Etat() >= EPZ_Logue;
  if (FModuleClient) e.ErreurLien = FModuleClient->ErreurLien();
  if (FTransport && FTransport->Serveur().Actif())
  {
    e.PortEcoute = FTransport->Serveur().GetPortEcoute();
    e.ProgrammesConnectes = TCustomXi::NombreArticles(FTransport->Serveur().GetTableClientsConnectes());
  }
  if (FPersonnalisation) e.ErreurMiseEnService = FPersonnalisation->ErreurMiseEnService();
  return e;
}

void TApplicationZororo::ArreterLogin()
{
  if (FPersonnalisation)
  {
    FPersonnalisation->Service().SetActif(false);
    FPersonnalisation->SetGestionClient(nullptr);
    TServicesApplication::Enlever(&FPersonnalisation->Service());
  }
  SeDeloguerDuServeurPrincipal();
  FInfosLogin = nullptr;
}

// Never raises: the main server may be gone already. The wish to be linked stays, so
// the cycle reconnects.
void TApplicationZororo::SeDeloguerDuServeurPrincipal()
{
  if (!FPersonnalisation || !FPersonnalisation->Passerelle()) return;
  FPersonnalisation->OublierPasserelle();
  if (FManagerLogin) FManagerLogin->SeDeloguer();
}

void TApplicationZororo::DesactiverTransport()
{
  if (!FTransport) return;
  if (FPublication && FTransport->Serveur().Actif())
  {
    try
    {
      // The programs hear the server's stop, not an unexplained cut; no check of who
      // is connected: the relay is stopping.
      FPublication->ArreterMiseEnService(TypeContexteDesactivation{MDA_ArretFonctionServeur, false});
    }
    catch (const std::exception&)
    {
      // The transport's own stop below still closes everything; the failure is reported.
      SignalerExceptionCouranteJournalSysteme("Arrêt de la mise en service");
    }
  }
  FTransport->Desactiver();
}

// The publication of the relay: its server and announce, started and stopped with their
// journal entries.
void TApplicationZororo::ConstruireAdministration()
{
  TRef<IInformationApplication> information = GetInformationApplication();
  TRef<IAdminJournalEvenement> journal = DictionnaireExtensions().GetExtension<IAdminJournalEvenement>();
  FPublication = NouveauRef<TAdminZororoPublication>(&FTransport->Serveur(), &FTransport->ParamUdp(),
                                                     &FTransport->StockageConnexion(), journal.get());
  AjouterExtension(IAdministrationGestionPublication::IID, TRef<IAdministrationGestionPublication>(FPublication.get()));

  // The consoles' door: the local socket, and TCP when switched on, its settings in the
  // file named after the program.
  TRef<IDossierSpecial> dossier = GetDossierSpecial();
  TRef<TPersistanceParametresApplicatif> administration =
      TPersistanceParametresApplicatif::CreateNomExecutable(dossier.get(), nullptr, true);
  RefuserSiIncorrect(VerifierParametresAdministration(administration->GetNodeRoot(), administration->Fichier(), administration->TexteLu()));
  FParametresAdministration = administration;
  TRef<IContexteExecution> contexte;
  TryGetContexteExecution(contexte);
  TypeCollaborateursAdministrationADistance c;
  c.InformationApplication = information;
  c.Attente = DictionnaireExtensions().GetExtension<IAttente>();
  c.Journal = journal;
  c.ContexteExecution = contexte;
  c.DossierSpecial = dossier;
  c.Persistance = FParametresAdministration;
  if (TRef<IListePersistanceParametresApplicatif> liste =
          DictionnaireExtensions().GetExtension<IListePersistanceParametresApplicatif>())
    c.PersistanceSociete = liste->Persistance(NDS_Societe);
  c.ParametresServicesNT = DictionnaireExtensions().GetExtension<IParametresServicesNT>();
  c.IdComposant = "ADMINZORORO";
  c.AccesseurSession = TRef<IAccesseurLectureSessionCourante>(FSessionCourante.get());
  c.InfoProtection = FInfoProtection;
  c.GestionSessions = TRef<IGestionSessionsUtilisateurs>(FGestionSessions.get());
  c.GestionBaseUtilisateurs = TRef<IGestionBaseUtilisateurs>(FGestionBaseUtilisateurs.get());
  c.ArreterApplication = [this] { Terminer(); };
  c.PolitiqueRapportErreur = TRef<IStockagePolitiqueRapportErreur>(FPolitiqueRapportErreur.get());
  c.GestionTraitementDiffere = TRef<IGestionTraitementDiffere>(FGestionTraitementDiffere.get());
  if (FClientSvcMaj) c.ClientSvcMaj = TRef<IClientSvcMaj>(FClientSvcMaj->Facade());
  // The server messages (a refused login of the relay, for one) reach the consoles.
  if (FNotifieurMessages) c.MessagesServeur = FNotifieurMessages->GetInvocateur();
  TypeCollaborateursAdministrationADistanceZororo r;
  r.Serveur = TRef<IServeur>(&FTransport->Serveur());
  r.Lien = &FTransport->Lien();
  r.Publication = TRef<IAdministrationGestionPublication>(FPublication.get());
  r.ParametresConnexion = DictionnaireExtensions().GetExtension<IParametresConnexionServiceNTClient>();
  r.InterlocuteurServeurPrincipal = TRef<IInterlocuteur>(&FTransport->InterlocuteurServeur());
  r.BlackListage = TRef<IBlackListageServeurTCP>(FBlackListage.get());
  r.GestionJetons = TRef<IGestionJetonsLogin>(FGestionJetons.get());
  r.AffecterLoginServeurPrincipal = [this](const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse) {
    // The console's account, with its password: a guest's login to the published base.
    if (FInformationsMachine) FInformationsMachine->SetConnexionVoulue(false);
    FInfosLogin = NouveauRef<TInfosLoginKovalin>(std::string(), GBD_BasePubliee, std::string(), ALogin,
                                                 TInfosLoginKovalin::sdMotDePasse, AMotDePasse, ML_ModeAdministratif, ML_Standard,
                                                 DemandeInvite, DJ_Non, FBaseLogin.get());
    // The link cycle logs in with what the machine holds, not with this member.
    if (FInformationsMachine) FInformationsMachine->SetInfosLogin(FInfosLogin.get());
  };
  // Linked to a main server, the relay's base is the main server's: until it is read, the
  // empty one in memory says nothing of who may administer the relay.
  r.BaseEnChargement = [this] {
    return FInformationsMachine && FInformationsMachine->ConnexionVoulue() && FBaseLogin && !FBaseLogin->BaseChargee();
  };
  FAdministration =
      TGestionAdministrationADistance::Creer<TGestionAdministrationADistanceZororo>(std::move(c), std::move(r));
  FAdministration->SetPortTCPParDefaut(PortAdministrationADistanceParDefaut());
  AjouterExtension(IGestionAdministrationADistance::IID, TRef<IGestionAdministrationADistance>(FAdministration.get()));
}

void TApplicationZororo::LibererAdministration()
{
  SupprimerExtension(IGestionAdministrationADistance::IID);
  if (FAdministration) FAdministration->Liberer();
  FAdministration = nullptr;
  FParametresAdministration = nullptr;
  SupprimerExtension(IAdministrationGestionPublication::IID);
  FPublication = nullptr;
}

// The error reports follow the policy kept in the product's settings file; every
// exception that reaches the application level goes to their handler.
void TApplicationZororo::ConstruireErreurs(IListePersistanceParametresApplicatif* AListe,
                                           IRecuperateurConfiguration* ARecuperateur)
{
  TRef<TPersistanceParametresApplicatif> produit =
      TPersistanceParametresApplicatif::CreateConfigXcfg(GetDossierSpecial().get(), NDS_Produit, std::string(), ARecuperateur);
  AListe->Ajouter(produit.get());
  FPolitiqueRapportErreur = NouveauRef<TStockagePolitiqueRapportErreur>(produit.get(), produit->Fichier());
  AjouterExtension(IStockagePolitiqueRapportErreur::IID, TRef<IStockagePolitiqueRapportErreur>(FPolitiqueRapportErreur.get()));
  TRef<ISessionsClientsHttp> sessions = DictionnaireExtensions().GetExtension<ISessionsClientsHttp>();
  FGestionRapportErreur = NouveauRef<TGestionRapportErreurService>(
      GetInformationApplication().get(), Supports<IExecuteurRequetesHttp>(sessions.get()).get(), std::vector<TClass>{},
      std::vector<TClass>{}, nullptr, DictionnaireExtensions().GetExtension<IAdminJournalEvenement>().get(),
      FPolitiqueRapportErreur.get());
  FGestionRapportErreur->DefinirAdresseIntegree(LireAdresseRapportErreur(produit.get()));
  AjouterExtension(IGestionRapportErreur::IID, TRef<IGestionRapportErreur>(FGestionRapportErreur.get()));
  FGestionTraitementDiffere = NouveauRef<TGestionTraitementDiffere>();
  AjouterExtension(IGestionTraitementDiffere::IID, TRef<IGestionTraitementDiffere>(FGestionTraitementDiffere.get()));
}

void TApplicationZororo::LibererErreurs()
{
  SupprimerExtension(IGestionRapportErreur::IID);
  SupprimerExtension(IGestionTraitementDiffere::IID);
  SupprimerExtension(IStockagePolitiqueRapportErreur::IID);
  FGestionTraitementDiffere = nullptr;
  // Its destructor removes the program's exception handler.
  FGestionRapportErreur = nullptr;
  FPolitiqueRapportErreur = nullptr;
}

// The update service's client, published for the program, its HTTP settings forwarded.
void TApplicationZororo::ConstruireClientSvcMaj()
{
  TypeCollaborateursClientSvcMajRelais c;
  c.InformationApplication = GetInformationApplication();
  c.Attente = DictionnaireExtensions().GetExtension<IAttente>();
  c.Persistance = FParametres;
  c.ConfigClientsHttp = DictionnaireExtensions().GetExtension<ISessionsClientsHttp>();
  c.ParametresServicesNT = DictionnaireExtensions().GetExtension<IParametresServicesNT>();
  c.Evenements = &GestionnaireInvocateursMultiples();
  c.TerminerApplication = [this] { Terminer(); };
  c.Journaliser = [this](const std::string& ATexte) { JournaliserApplication(ATexte); };
  FClientSvcMaj = std::make_unique<TClientSvcMajRelais>(std::move(c));
  TRef<IClientSvcMajSecondaire> facade(FClientSvcMaj->Facade());
  AjouterExtension(IClientSvcMaj::IID, TRef<IClientSvcMaj>(facade.get()));
  AjouterExtension(IClientSvcMajSecondaire::IID, facade);
}

void TApplicationZororo::LibererClientSvcMaj()
{
  SupprimerExtension(IClientSvcMajSecondaire::IID);
  SupprimerExtension(IClientSvcMaj::IID);
  FClientSvcMaj.reset();
}

// The update-client mode asks the last main server of the relay's own version: each
// verified link stores its address, in the settings (one entry per executable location).
void TApplicationZororo::ConstruireMemorisationServeurPourMaj()
{
  FStockageServeurPourMaj = NouveauRef<TStockageConnexionServeurPourMaj>(FParametres.get());
  AjouterExtension(IStockageConnexionServeurPourMaj::IID,
                   TRef<IStockageConnexionServeurPourMaj>(FStockageServeurPourMaj.get()));
  FMemorisationServeurPourMaj =
      NouveauRef<TGestionMemorisationServeurPourMaj>(&FTransport->Lien(), FStockageServeurPourMaj.get());
  AjouterExtension(IGestionMemorisationServeurPourMaj::IID,
                   TRef<IGestionMemorisationServeurPourMaj>(FMemorisationServeurPourMaj.get()));
}

// Before the transport: the memorisation listens to its link.
void TApplicationZororo::LibererMemorisationServeurPourMaj()
{
  SupprimerExtension(IGestionMemorisationServeurPourMaj::IID);
  FMemorisationServeurPourMaj = nullptr;
  SupprimerExtension(IStockageConnexionServeurPourMaj::IID);
  FStockageServeurPourMaj = nullptr;
}

void TApplicationZororo::LibererTransport()
{
  GestionnaireInvocateursMultiples().GetInvocateur<TInfosBasePublieeServeurChangeEvent>().Desabonner(FAbonnementBasePubliee);
  FAbonnementBasePubliee = 0;
  DetacherAbonneurInterlocuteur();
  // The extensions first: nobody reaches the transport once it goes.
  SupprimerExtension(ITraceurEvenementsTcp::IID);
  SupprimerExtension(IServeur::IID);
  SupprimerExtension(IStockageParametresConnexionServeur::IID);
  // The published peers are the transport's: they leave with it.
  TRef<IGestionnaireInterlocuteurs> interlocuteurs;
  if (TryGetGestionnaireInterlocuteurs(interlocuteurs)) interlocuteurs->RetirerTout();
  FTransport.reset();
  EnregistrerLecteurInfoApp(nullptr);
}

KV_RESOURCESTRING(ApplicationZororo_RS_DossierDonneesImpossible_SS, "Dossier de données du relais %s impossible à créer : %s")
KV_RESOURCESTRING(ApplicationZororo_RS_VerrouImpossible_SS, "Verrou du relais %s impossible à créer : %s")
KV_RESOURCESTRING(ApplicationZororo_RS_DeuxiemeCopie_S,
                  "Un autre relais fonctionne déjà sur le dossier de données %s : ce lancement s'arrête, l'autre continue.")
KV_RESOURCESTRING(ApplicationZororo_RS_DeuxiemeCopieProcessus_SS,
                  "Un autre relais (processus %s) fonctionne déjà sur le dossier de données %s : ce lancement s'arrête, "
                  "l'autre continue.")

// One copy per data folder (its server's: the execution context's), before anything of the
// running copy's is opened. Its lock lies in that folder, so that two accounts or two
// runtime folders never run one data folder twice, and a folder that cannot hold it is said
// as such. Said on the standard error only: the journal belongs to the copy that runs.
void TApplicationZororo::ReserverDossierDonnees(IInformationApplication* AInformation, IContexteExecution* AContexte)
{
  TRef<TDossierSpecial> dossier =
      NouveauRef<TDossierSpecial>(AInformation, AContexte, GetSurchargeRepertoiresWindows().get());
  std::string donnees = dossier->DossierDonnees();
  while (donnees.size() > 1 && donnees.back() == '/') donnees.pop_back();
  // Its files (the secret, the remote files' root) are written into it from the first start on.
  if (!Fichiers::CreerDossiers(donnees))
  {
    EcrireLigneOperateur(2, Format(LoadResString(ApplicationZororo_RS_DossierDonneesImpossible_SS),
                                   {donnees, MessageErreurSysteme(errno)}));
    throw Exception(std::string());
  }
  auto instances =
      NouveauRef<TGestionInstancesApplication>(AInformation, AContexte, true, 1, std::string(), donnees);
  FGestionInstancesApplication = instances;
  if (instances->Reserver(1))
  {
    // Who holds it, for the copy refused.
    instances->EcrireProprietaire(std::to_string(::getpid()) + "\n");
    return;
  }
  if (instances->ErreurReservation() != EWOULDBLOCK)
  {
    EcrireLigneOperateur(2, Format(LoadResString(ApplicationZororo_RS_VerrouImpossible_SS),
                                   {instances->CheminVerrou(), MessageErreurSysteme(instances->ErreurReservation())}));
    throw Exception(std::string());
  }
  std::string pid;
  {
    std::ifstream f(instances->CheminVerrou());
    std::getline(f, pid);
  }
  const bool connu = !pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos;
  EcrireLigneOperateur(2, connu ? Format(LoadResString(ApplicationZororo_RS_DeuxiemeCopieProcessus_SS), {pid, donnees})
                                : Format(LoadResString(ApplicationZororo_RS_DeuxiemeCopie_S), {donnees}));
  TSingletonServiceNTKovalin::SignalerRaisonArret(RA_ServeurMemeContexteExecution);
  throw Exception(std::string());
}

void TApplicationZororo::Initialiser()
{
  TRef<IInformationApplication> information = GetInformationApplication();
  TRef<IContexteExecution> contexte;
  TryGetContexteExecution(contexte);
  ReserverDossierDonnees(information.get(), contexte.get());
  TApplicationCommuneKovalin::Initialiser();
  TRef<IDossierSpecial> dossier = GetDossierSpecial();
  TRef<IAdminJournalEvenement> journal = DictionnaireExtensions().GetExtension<IAdminJournalEvenement>();
  // Warnings and errors reach the operator where systemd and a terminal show them.
  RecopierAvertissementsJournal(journal.get());
  // Strangers fill it by the thousand from fresh addresses: they are folded first.
  FJournalEtrangers = NouveauRef<TJournalEvenementsEtrangers>(journal.get(), BouclePrincipale());
  AjouterExtension(IJournalEvenementsEtrangers::IID, TRef<IJournalEvenementsEtrangers>(FJournalEtrangers.get()));
  TRef<IListePersistanceParametresApplicatif> liste =
      DictionnaireExtensions().GetExtension<IListePersistanceParametresApplicatif>();


  // What the relay says of itself to its peers: the host's name resolves meanwhile, off
  // the start (a slow resolver would hold it for its whole time-out).
  FInfoProtection = TUtilitaireInfoProtection::ConstruireInfoStdDifferee(information.get(), SourceInfoPosteSystemePartagee(),
                                                                         cDelaiResolutionPosteMs);

  TRef<IJournalException> journalException(
      NouveauRef<TJournalException>(DossierJournauxApplication(dossier.get())));
  AjouterExtension(IJournalException::IID, journalException);

  TRef<IGestionMessageSimple> gestionMessages(NouveauRef<TGestionMessageJournalAdmin>(1, journal.get()));
  TRef<IPileGestionMessageSimple> pile(NouveauRef<TPileGestionMessageSimple>(gestionMessages.get()));
  AjouterExtension(IPileGestionMessageSimple::IID, pile);

  FGestionArret = NouveauRef<TGestionArretAppGraphique>(BouclePrincipale());
  TRef<IParametresServicesNT> parametresService =
      CreerParametresServicesNT(information.get(), FGestionArret.get(), contexte.get());
  AjouterExtension(IParametresServicesNT::IID, parametresService);
  TSingletonServiceNTKovalin::Demarrer(parametresService.get(), 0);
  if (!TSingletonServiceNTKovalin::EstLance()) InstallerGestionArretApp(FGestionArret.get());

  // The settings: the main file of the program (what the versioned level once held too,
  // taken over once from its old file), then the company level. The operator writes them:
  // one that cannot be read stops the start, as it is, rather than being set aside.
  TRef<IRecuperateurConfiguration> recuperateur(
      NouveauRef<TRecuperateurConfiguration>(information.get(), dossier.get()));
  TRef<TPersistanceParametresApplicatif> principal = TPersistanceParametresApplicatif::CreateConfigXcfg(
      dossier.get(), NDS_Application, std::string(), recuperateur.get(), true);
  const TypeVerificationParametres verification =
      VerifierParametresRelais(principal->GetNodeRoot(), principal->Fichier(), principal->TexteLu());
  RefuserSiIncorrect(verification);
  for (const std::string& message : verification.Avertissements) Journaliser("APPLICATION", 1, message);
  DefinirRotationFichiers(LireRotationTraces(principal->GetNodeRoot(), principal->Fichier()));
  FParametres = principal;
  MigrerConfigurationVersionnee(FichierConfigurationVersionnee(dossier.get()), FParametres.get());
  liste->Ajouter(FParametres.get());
  TRef<TPersistanceParametresApplicatif> societe =
      TPersistanceParametresApplicatif::CreateConfigXcfg(dossier.get(), NDS_Societe, std::string(), recuperateur.get(), true);
  RefuserSiIncorrect(VerifierParametresAdministration(societe->GetNodeRoot(), societe->Fichier(), societe->TexteLu()));
  liste->Ajouter(societe.get());

  // Every outgoing HTTP request of the relay follows "ConfigClientsHttp.xcfg" of the common folder.
  AjouterExtension(ISessionsClientsHttp::IID,
                   TRef<ISessionsClientsHttp>(NouveauRef<TSessionsClientsHttp>(information.get(), dossier.get(), true).get()));

  TRef<IFournisseurIdentService> fournisseur(NouveauRef<TFournisseurIdentServiceUlv>(contexte.get()));
  TRef<IParametresConnexionServiceNTClient> connexion(
      NouveauRef<TParametresConnexionServiceNTClient>(FParametres.get(), fournisseur.get()));
  AjouterExtension(IParametresConnexionServiceNTClient::IID, connexion);
  // The service client's credentials derive their password from an authentication secret.
  AjouterExtension(IConvertisseurSecretServiceNTClient::IID,
                   TRef<IConvertisseurSecretServiceNTClient>(NouveauRef<TConvertisseurSecretServiceNTClient>().get()));

  ConstruireClientSvcMaj();
  ConstruireErreurs(liste.get(), recuperateur.get());
  // Peers send descriptions naming these classes: known before the first exchange, and kept
  // in the program even where nothing else of theirs is used.
  for (TClass classe : {TSerialisateurArticle::ClasseStatique(), TSerialisateurNumeroArticle::ClasseStatique(),
                        TSerialisateurNumeroEtGenreArticle::ClasseStatique(),
                        TGestionDonneesAnnexesComposee::ClasseStatique()})
    TObjetSerialisable::DeclarerMetaInfoClasse(classe);
  ConstruireSessions();
  ConstruireLogin();
  ConstruireTransport();
  ConstruireMemorisationServeurPourMaj();
  ConstruireLien();
  // The relay's stop is refused while clients are connected, unless the console says otherwise.
  FControleurDesactivation = NouveauRef<TControleurClientsConnectesAvantDesactivationUlvZororo>(
      &FTransport->Serveur(), FGestionSessions.get(), nullptr, FInfosServeurDonnees.get());
  AjouterExtension(IControleurClientsConnectesAvantDesactivation::IID,
                   TRef<IControleurClientsConnectesAvantDesactivation>(FControleurDesactivation.get()));
  ConstruireBlacklistage();
  ConstruireAdministration();
  // The relay's clients hear of a scheduled update of the relay.
  FDiffuseurMajProgrammee =
      std::make_unique<TDiffuseurMajProgrammee>(FClientSvcMaj->Facade(), &FTransport->InterlocuteurClients());

  ConstructionTerminee();
  FStatut = NouveauRef<TServiceStatutRelais>([this] { return EtatRelais(); });
}

KV_RESOURCESTRING(ApplicationZororo_RS_ExecutionADistanceInterdite, "Exécution à distance interdite!")

void TApplicationZororo::Demarrer()
{
  TApplicationCommuneKovalin::Demarrer();
  // The relay's own session: current outside calls.
  FGestionSessions->CreerSessionApplicative();
  GetGestionNetBaseUtilisateurs()->InstancierBase();
  FPersonnalisation->SetGestionClient(FModuleClient.get());
  JournaliserApplication("Lancement du relais");
  TRef<IGestionClientDonnees> client;
  if (TryGetGestionClientDonnees(client) && FTransport) AdresserLien();
  GetGestionAdministrationADistance()->Demarrer(1);
  // A program on a network share runs whatever whoever writes there puts in its place.
  if (TSingletonLancementADistance::EstLanceSurDisqueDistant())
    throw Exception(LoadResString(ApplicationZororo_RS_ExecutionADistanceInterdite));
  InitialiserModuleRegistre(GetInformationApplication().get());
  DemarrerReponseLogin();
  // Ready: the consoles' door opens and the consoles of the machine are told.
  GetGestionAdministrationADistance()->Demarrer(2 | 4);
  DemarrerLogin();
  FPersonnalisation->Service().SetActif(true);
  TServicesApplication::Ajouter(FStatut.get(), dsiIdle, psiEnDernier, true);
  // Declared before the first exchange that may carry them.
  EExceptionDeconnexionClient::DeclarerMetaInfo();
  TObjetSerialisable::DeclarerMetaInfoClasse(TChiffreurAESSerialisable::ClasseStatique());
  // Ready only now: the list of administrable servers already names the consoles' socket,
  // and a console told the relay is up must find it listening.
  TSingletonServiceNTKovalin::SetStatutDemarre(FStatut->Texte());
  // From now on the loop tells systemd it turns (WatchdogSec= of the unit).
  if (IBoucleEvenements* boucle = BouclePrincipale()) FChienDeGarde = DemarrerChienDeGarde(*boucle);
}

// Also after a start that failed halfway.
void TApplicationZororo::Arreter()
{
  if (FChienDeGarde != 0)
    if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->AnnulerMinuterie(std::exchange(FChienDeGarde, 0));
  if (FStatut) TServicesApplication::Enlever(FStatut.get());
  TSingletonServiceNTKovalin::SetStatutArretEnCours(0);
  DetacherAbonneurInterlocuteur();
  if (FAdministration) FAdministration->Arreter();
  // The relay's login is given back while the link still stands; then the client
  // programs hear that the relay goes away, and the link closes.
  ArreterLogin();
  DesactiverTransport();
  if (FGestionBaseUtilisateurs) FGestionBaseUtilisateurs->LibererBase();
  if (FGestionSessions) FGestionSessions->Terminer();
  SupprimerExtension(IGestionReponseLogin::IID);
  FReponseLogin = nullptr;
  FGestionInstancesApplication = nullptr;
  // What strangers caused is said before the stop, not lost with it.
  if (FJournalEtrangers) FJournalEtrangers->Echeance(true);
  JournaliserApplication("Arrêt du relais");
  TRef<IGestionTraitementDiffere> differe;
  if (TryGetGestionTraitementDiffere(differe)) differe->Vider();
  TApplicationCommuneKovalin::Arreter();
}

// Each removal tolerates a build that stopped early. The extensions go first, in the
// reverse of what they rely on; the objects behind them are then released.
void TApplicationZororo::Finaliser()
{
  if (FStatut) TServicesApplication::Enlever(FStatut.get());
  FStatut = nullptr;
  FDiffuseurMajProgrammee.reset();
  FGestionNotificationsDeconnexionServeur.reset();
  for (const TGUID& guid :
       {IPersonnalisationZororo::IID, ITraceurEvenementsTcp::IID, IGestionAdministrationADistance::IID,
        IBlackListageServeurTCP::IID, IParametresConnexionServiceNTClient::IID, IManagerGestionnairesLoginClient::IID,
        IControleurClientsConnectesAvantDesactivation::IID, IGestionSessionsUtilisateurs::IID, IGestionJetonsLogin::IID,
        IGestionDeconnexions::IID, IInfosServeurDonneesEnCours::IID, IInformationsMachineAEtats::IID,
        IGestionBaseUtilisateurs::IID, IGestionNetBaseUtilisateurs::IID})
    SupprimerExtension(guid);
  TSingletonServiceNTKovalin::ResetParametresServiceNT();
  for (const TGUID& guid : {IGestionRapportErreur::IID, IGestionTraitementDiffere::IID,
                            IStockagePolitiqueRapportErreur::IID, IAdministrationGestionPublication::IID})
    SupprimerExtension(guid);
  GestionnaireInvocateursMultiples().GetInvocateur<TInfosBasePublieeServeurChangeEvent>().Desabonner(FAbonnementBasePubliee);
  FAbonnementBasePubliee = 0;
  SupprimerExtension(IGestionClientDonnees::IID);

  LibererAdministration();
  LibererBlacklistage();
  if (FControleurDesactivation) FControleurDesactivation->SetServeur(nullptr);
  FControleurDesactivation = nullptr;
  LibererLien();
  LibererMemorisationServeurPourMaj();
  LibererTransport();
  LibererLogin();
  LibererSessions();
  LibererClientSvcMaj();
  SupprimerExtension(IConvertisseurSecretServiceNTClient::IID);
  LibererErreurs();
  SupprimerExtension(ISessionsClientsHttp::IID);
  FParametres = nullptr;
  FInfoProtection = nullptr;
  SupprimerExtension(IJournalException::IID);
  SupprimerExtension(IJournalEvenementsEtrangers::IID);
  FJournalEtrangers = nullptr;
  SupprimerExtension(IPileGestionMessageSimple::IID);
  SupprimerExtension(IParametresServicesNT::IID);
  if (FGestionArret) InstallerGestionArretApp(nullptr);
  FGestionArret = nullptr;
  FGestionInstancesApplication = nullptr;
  TApplicationCommuneKovalin::Finaliser();
}
