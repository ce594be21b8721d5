/*
 * Lets consoles administer the relay over a local socket and, when the settings say so, over TCP.
 * The constructor builds the endpoints, ApresConstruction declares the services on the local one
 * and copies them to the other, and Demarrer then connects them, registers the relay in the list
 * of administrable servers and announces it. A call first passes the guard, which wants an
 * administrator's session except for login and a few state reads. The settings live in one
 * structure, written to the file before a change is applied. Liberer undoes it all, subscribers
 * first.
 */
#include "relay/remoteadmin/GestionAdministrationADistance.h"

#include <errno.h>
#include <sys/stat.h>
#include <syslog.h>

#include <pugixml.hpp>

#include <initializer_list>
#include <string_view>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/CustomJournal.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/JournalCommun.h"
#include "framework/application/PersistanceInfosServeursAdministres.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/application/Traduction.h"
#include "framework/administration/I_ServiceASConnexionServeurSecondaire.h"
#include "framework/administration/I_ServiceASPublicationZororo.h"
#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/Guid.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/Path.h"
#include "framework/core/ServicesApplication.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServicesIntegresInterlocuteur.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/QuiDroits.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/transport/FiltreSocketsParAdresseIp.h"
#include "framework/transport/PointDAttacheServeurSockets.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"
#include "platform/core/JournalSysteme.h"
#include "relay/remoteadmin/OptionsDynamiquesServeur.h"
#include "relay/remoteadmin/ServiceASConfigMaj.h"
#include "relay/remoteadmin/ServiceAdministrationApplicatifServeur.h"
#include "relay/remoteadmin/SystemeFichierADistance.h"
#include "relay/security/BlacklistageAdminServeur.h"
#include "relay/security/JetonsLogin.h"
#include "relay/updates/DiffuseurMajProgrammee.h"
#include "relay/users/I_GestionBaseUtilisateurs.h"
#include "relay/users/ImplServiceASGestionUtilisateurs.h"

KV_CLASSE_IMPL(TGardeCanalAdministration)
KV_CLASSE_IMPL(TGestionAdministrationADistance)

namespace
{
// The file system's default root, in the relay's data folder.
constexpr const char* DOSSIER_SYSTEME_FICHIERS = "FichiersADistance";

// The login dialogue runs before any session exists.
constexpr TGUID GUID_AUTHENTIFICATION = TGUID::Parse("{35143BFD-4BAD-4E23-8AD2-11427289EE97}");
constexpr TGUID GUID_AUTHENTIFICATION_ASYNC = TGUID::Parse("{034C78DA-0657-49EB-A164-FBD8377FE47E}");

// Opens whole services, every method of each, to a caller with no session; a GUID added here
// therefore needs no right at all. LectureEtatOuverte works method by method instead.
bool ServiceOuvert(const TGUID& AGuid)
{
  return AGuid == GUID_AUTHENTIFICATION || AGuid == GUID_AUTHENTIFICATION_ASYNC || AGuid == IServiceGestionProxies::IID ||
         AGuid == IServiceVerificationContraintesApplicatives::IID;
}

// What a console shows of the relay before anyone logs in there (its banner): the link's
// state and main server, the service's state. Read-only; all else needs a session.
template <class I>
bool EstMethode(const TGUID& AGuid, std::int32_t AIndiceMethode, std::initializer_list<std::string_view> ANoms)
{
  // The index comes with the call. A negative one is refused before the cast below, which would
  // turn -1 into the largest unsigned value; an index that leads to no method is caught by the
  // null test.
  if (AGuid != I::IID || AIndiceMethode < 0) return false;
  const TMethodeInfo* m = TypeInfo<I>()->Interface->Methode(static_cast<std::size_t>(AIndiceMethode));
  if (!m) return false;
  for (std::string_view n : ANoms)
    if (n == m->Nom) return true;
  return false;
}

// A method is opened by its name, so renaming one in the interface closes it here without any
// build error. GetParametresConnexion of the first service is open; GetParametresPublication of
// the second is not.
bool LectureEtatOuverte(const TGUID& AGuid, std::int32_t AIndiceMethode)
{
  return EstMethode<IServiceASConnexionServeurSecondaire>(AGuid, AIndiceMethode,
                                                          {"GetInfosEtatConnexionServeur", "GetParametresConnexion"}) ||
         EstMethode<IServiceASPublicationZororo>(AGuid, AIndiceMethode, {"GetInfosEtatServeur"});
}

// The session the caller's endpoint opened at login, current for the call.
class TTransactionSessionInterlocuteur : public TObjetInterfacable, public virtual ITransactionBackendServices
{
public:
  KV_INTERFACES(ITransactionBackendServices)
  using Heritee = TObjetInterfacable;
  TTransactionSessionInterlocuteur(IGestionSessionsUtilisateurs* AGestion, ISessionUtilisateur* ASession)
      : TObjetInterfacable(true), FGestion(AGestion), FSession(ASession)
  {
  }
  // Keeps the context that was current before the switch, for Fin to put back. FCommence is set
  // last: if ActiverSession throws, Fin restores nothing.
  std::int32_t Debut(IJournalInvocationsServices*) override
  {
    FContexte = FGestion->GetContexteSessionCourante();
    FGestion->ActiverSession(FSession->GetIdSession(), true);
    FCommence = true;
    return 1;
  }
  void Fin(bool) override
  {
    // A Fin without Debut, or a second one, does nothing. The success flag is ignored, since the
    // earlier context must come back after a failed call too.
    if (!std::exchange(FCommence, false)) return;
    FGestion->RestaurerContexteSessionCourante(FContexte);
  }

private:
  TRef<IGestionSessionsUtilisateurs> FGestion;
  TRef<ISessionUtilisateur> FSession;
  TypeContexteSessionCourante FContexte;
  bool FCommence = false;
};

// Two refusals, in this order: no session, or one with a null id, is an unknown user; a known
// session without the IDroitAdministrationServeur extension lacks the right. It returns only when
// both tests pass.
void VerifierDroitAdministration(ISessionUtilisateur* ASession)
{
  if (!ASession || ASession->GetIdSession().EstNul())
    throw Exception(LoadResString(GestionDonneesAnnexesJetonsLogin_RS_UtilisateurInconnu));
  if (!ASession->ConnaitExtension(IDroitAdministrationServeur::IID)) throw EExceptionDroitsInsuffisants();
}
}  // namespace

TGardeCanalAdministration::TGardeCanalAdministration(IGestionSessionsUtilisateurs* AGestionSessions)
    : TObjetInterfacable(true), FGestionSessions(AGestionSessions)
{
}

// Decides on each call before it runs. A null result lets it go on with the session context as it
// is; a transaction makes the caller's session current for the call; an exception refuses it. A
// caller with a token is judged on the session the token made current, the others on the session
// opened by their endpoint.
TRef<ITransactionBackendServices> TGardeCanalAdministration::AvantInvocation(IProxyServiceInvocable*, const TGUID& AGuidService,
                                                                             std::int32_t AIndiceMethode, const TContexteAppel& AAppel)
{
  if (ServiceOuvert(AGuidService)) return nullptr;
  if (SansJetonLogin(AAppel.Autorisations) && LectureEtatOuverte(AGuidService, AIndiceMethode)) return nullptr;
  if (!SansJetonLogin(AAppel.Autorisations))
  {
    // The token's annex data made its session current (or refused the call).
    VerifierDroitAdministration(FGestionSessions->GetGestionSessionCourante()->GetSessionCourante().get());
    return nullptr;
  }
  // With no source id the search is skipped; otherwise a session whose own endpoint id is null
  // would pass for the caller's. The session then stays null and the check below refuses the call.
  const TGUID& source = AAppel.IdSource;
  TRef<ISessionUtilisateur> session;
  if (!source.EstNul())
    for (const auto& s : FGestionSessions->GetSessions(GenresSession({gsClientExecutable, gsClientHttp, gsApi})))
      if (s->GetIdInterlocuteur() == source)
      {
        session = s;
        break;
      }
  VerifierDroitAdministration(session.get());
  return TRef<ITransactionBackendServices>(NouveauRef<TTransactionSessionInterlocuteur>(FGestionSessions.get(), session.get()).get());
}

// ---------------------------------------------------------------------------

// Re-arms the local socket every 4 seconds once started.
class TGestionAdministrationADistance::TServiceSurveillance : public TServiceKovalinBase
{
public:
  explicit TServiceSurveillance(TGestionAdministrationADistance* AGestion)
      : FGestion(AGestion), FProchainTick(TickCountActuel() + 4000)
  {
  }
  bool Executer() override
  {
    const std::int64_t maintenant = TickCountActuel();
    if (maintenant >= FProchainTick)
    {
      // Counted from now, so late runs are not caught up: with a tick due at 10,000 and a run at
      // 10,700, the next is due at 14,700.
      FProchainTick = maintenant + 4000;
      if (FGestion) FGestion->ReactiverTube();
    }
    return true;
  }
  // Called by Liberer before the service is removed, so a run still to come finds a null pointer
  // instead of a destroyed object.
  void Detacher() { FGestion = nullptr; }

private:
  TGestionAdministrationADistance* FGestion;
  std::int64_t FProchainTick;
};

// "CommunicationAdmin": the local socket's connections and errors, one file a month.
class TGestionAdministrationADistance::TAbonneJournalTube : public TAbonneInterlocuteurBase
{
public:
  explicit TAbonneJournalTube(const std::string& ADossierJournaux)
  {
    auto journal = NouveauRef<TJournalHttpPeriodiqueSimple>(
        "CommunicationAdmin", TPath::Combine({ADossierJournaux, "CommunicationAdmin", ".log"}), true, false, HJ_Local, true, 5, 0);
    FJournal = TRef<ICustomJournal>(static_cast<ICustomJournal*>(journal.get()));
    FJournal->SetActif(true);
  }
  void SurConnexion(IInterlocuteur* A) override { Ecrire("Connexion établie (fonction 0x%x)", A); }
  void SurDeconnexion(IInterlocuteur* A) override { Ecrire("Connexion rompue (fonction 0x%x)", A); }
  void SurErreur(IInterlocuteur* A, const std::string& AMessage) override
  {
    // The message is joined outside Format, so a percent sign in it is not read as a placeholder.
    // A null endpoint is written as function 0x0.
    FJournal->Ecrire("Erreur : " + AMessage + Format(" (fonction 0x%x)", {A ? A->GetFonctions() : 0}));
  }

private:
  void Ecrire(const char* AFormat, IInterlocuteur* A) { FJournal->Ecrire(Format(AFormat, {A ? A->GetFonctions() : 0})); }
  TRef<ICustomJournal> FJournal;
};

// Passes each server message on to the consoles of the local socket and of TCP.
class TGestionAdministrationADistance::TAbonneMessagesServeur : public TObjetInterfacable,
                                                                public virtual INotificationMessagesServeur
{
public:
  KV_INTERFACES(INotificationMessagesServeur)
  using Heritee = TObjetInterfacable;
  // AGestion: not counted; Oublier before it goes.
  explicit TAbonneMessagesServeur(TGestionAdministrationADistance* AGestion) : TObjetInterfacable(true), FGestion(AGestion) {}
  void Oublier() { FGestion = nullptr; }
  void SurAjoutMessage(const std::string& AMessage, const std::string& ATitre, bool AFormatHTML) override
  {
    if (!FGestion) return;
    // The endpoints are read at each message, because the TCP one is replaced when its settings
    // change; a null one is passed over.
    for (TInterlocuteurServiceCommunication* i : {FGestion->FInterlocuteurTube.get(), FGestion->FInterlocuteurTCP.get()})
      if (i)
        i->GetGestionnaireCS()
            .InvocateurDe<INotificationMessagesServeur>()
            .Declencheur<INotificationMessagesServeur>()
            .SurAjoutMessage(AMessage, ATitre, AFormatHTML);
  }

private:
  TGestionAdministrationADistance* FGestion;
};

// One announce: the console is told once its endpoint is declared on the channel, then the
// announce peer goes; an error lets it go too.
class TGestionAdministrationADistance::TAbonneAnnonce : public TAbonneInterlocuteurBase
{
public:
  // Holds the endpoint and its connector so that they outlive SignalerAuxConsoles, whose own
  // references end when it returns. Detacher lets them go.
  explicit TAbonneAnnonce(TInterlocuteurServiceCommunication* AInterlocuteur, TConnecteurServiceCommunication* AConnecteur)
      : FInterlocuteur(AInterlocuteur), FConnecteur(AConnecteur)
  {
  }
  // The remote endpoint may not be there yet at connection, so each of these two events tries;
  // Signaler returns quietly until an image endpoint is found.
  void SurConnexion(IInterlocuteur*) override { Signaler(); }
  void SurAjoutIdentifiantImage(const TGUID&) override { Signaler(); }
  void SurErreur(IInterlocuteur*, const std::string&) override { Detacher(); }

private:
  // Outside the peer's own notification: its services are loaded, the start told, the
  // answer awaited, each later on the loop.
  void Signaler()
  {
    if (!FInterlocuteur || FSignale) return;
    TRef<IInterlocuteur> image;
    for (const auto& i : FInterlocuteur->GetInterlocuteursConnectes())
      if (i->EstImage()) image = i;
    if (!image) return;
    FSignale = true;
    // The closures hold the subscriber and the remote endpoint, since the answer comes after this
    // method has returned.
    TRef<TAbonneAnnonce> moi(this);
    // Common end for every outcome of the posted steps: a failed activation, a console without the
    // service, an answered call or a failed one. The error, if there is one, is logged and goes no
    // further; then the remote endpoint is deactivated and the announce let go.
    const auto finir = [moi, image](std::exception_ptr AErreur) {
      if (AErreur)
        try
        {
          // Rethrown only to make it the current exception, which is what the logging call below
          // reports.
          std::rethrow_exception(AErreur);
        }
        catch (const std::exception&)
        {
          SignalerExceptionCouranteJournalSysteme("Annonce aux consoles");
        }
      image->Desactiver(nullptr);
      moi->Detacher();
    };
    Poster([image, finir] {
      image->ActiverSansAttendre(nullptr, [image, finir](std::exception_ptr AErreur) {
        TRef<IInterface> service;
        TRef<IServiceSignalerServeurAdministrable> s;
        if (!AErreur && image->GetListeProxies().TryGetServiceDeGuid(IServiceSignalerServeurAdministrable::IID, service))
          s = Supports<IServiceSignalerServeurAdministrable>(service);
        // Reached with an error when the activation failed, or with none when the console does not
        // offer the service; that second case ends without a log entry.
        if (!s) return finir(AErreur);
        AppelSansAttente(s, &IServiceSignalerServeurAdministrable::SignalerDemarrageServeur).Puis([finir](auto& R) {
          finir(R.Erreur());
        });
      });
    });
  }
  static void Poster(std::function<void()> ATache)
  {
    if (IBoucleEvenements* boucle = BouclePrincipale())
      boucle->Poster(std::move(ATache));
    else
      ATache();
  }
  void Detacher()
  {
    // Moving the two references out marks the object as finished, so a second call returns at
    // once. Once unsubscribed, this object may be gone; the rest uses only the locals.
    if (!FInterlocuteur) return;
    TRef<TInterlocuteurServiceCommunication> i = std::move(FInterlocuteur);
    TRef<TConnecteurServiceCommunication> c = std::move(FConnecteur);
    i->GetAbonnes().Desabonner(this);
    // Deactivated once the peer's notification has returned.
    Poster([i, c]() mutable {
      i->Connecter(false);
      i->SetRoutable(false);
      // Released by hand, the endpoint before the connector it was built on, since the language
      // does not specify the order in which a closure's captures are destroyed.
      i = nullptr;
      c = nullptr;
    });
  }
  TRef<TInterlocuteurServiceCommunication> FInterlocuteur;
  TRef<TConnecteurServiceCommunication> FConnecteur;
  bool FSignale = false;
};

// ---------------------------------------------------------------------------

TGestionAdministrationADistance::TGestionAdministrationADistance(TypeCollaborateursAdministrationADistance ACollaborateurs)
    : TObjetInterfacable(true), FCollaborateurs(std::move(ACollaborateurs))
{
  IInformationApplication* information = FCollaborateurs.InformationApplication.get();
  // Four variable parts, the last being the service name: codes A, B and C with the service
  // ponteral give \\.\pipe\Kovalin\A\B\C\ponteral. InscrireServeurAdministrable publishes this
  // same name in the server list.
  FNomTube = Format("\\\\.\\pipe\\Kovalin\\%s\\%s\\%s\\%s",
                    {information->CodeProduit(), information->CodeGenreApplication(),
                     CodePaysDistribution(information->PaysDistribution()), IdentifiantServiceWindows()});
  FTimeout = NouveauRef<TTimeoutInterlocuteur>();
  FFabriqueInvocateurs = NouveauRef<TFabriqueInvocateursInterlocuteurs>(2048u, FCollaborateurs.Attente.get(), FTimeout.get());
  auto point = NouveauRef<TPointDAttacheServeurTubesNommes>(FNomTube, 0x40080003u, 0u, 255u, 0x10000u, 0x10000u, 50u,
                                                            "D:(D;;GA;;;NU)(A;;GA;;;WD)");
  point->DefinirSurEchecAcceptation(SignalementEchecAcceptation("le socket local"));
  auto connecteur =
      NouveauRef<TConnecteurServiceCommunication>(point.get(), FCollaborateurs.Attente.get(), FFabriqueInvocateurs.get(), 14);
  // One identity for both endpoints: the TCP one is given the same id, at each rebuild too, so the
  // relay shows as the same peer on either channel.
  FIdInterlocuteur = TKVFactoryGUID::NouveauGUID();
  FInterlocuteurTube = NouveauRef<TInterlocuteurServiceCommunication>(0x100, connecteur.get(),
                                                                      FCollaborateurs.InfoProtection.get(), true, FIdInterlocuteur);
  // The guard counts on the login-token part: it makes the token's session current before the
  // guard looks at it. Built once, and given to the TCP endpoint as well.
  FDonneesAnnexes = TRef<IGestionDonneesAnnexes>(
      NouveauRef<TGestionDonneesAnnexesComposee>(TypeGestionsDonneesAnnexes{
          TRef<IGestionDonneesAnnexes>(NouveauRef<TGestionDonneesAnnexesPreferencesLinguistiques>().get()),
          TRef<IGestionDonneesAnnexes>(
              NouveauRef<TGestionDonneesAnnexesJetonsLogin>(FCollaborateurs.GestionSessions.get()).get())})
          .get());
  FInterlocuteurTube->SetGestionDonneesAnnexes(FDonneesAnnexes.get());
  FGarde = NouveauRef<TGardeCanalAdministration>(FCollaborateurs.GestionSessions.get());
  FInterlocuteurTube->GetListeProxies().SetGardeInvocations(FGarde.get());
  if (!FCollaborateurs.SansJournalTube)
  {
    FJournalTube = NouveauRef<TAbonneJournalTube>(DossierJournaux());
    FInterlocuteurTube->GetAbonnes().Abonner(FJournalTube.get());
  }
  FServiceSurveillance = NouveauRef<TServiceSurveillance>(this);
  // Added here, but set active by Demarrer and switched off again by Arreter.
  TServicesApplication::Ajouter(FServiceSurveillance.get(), dsiBouclePrincApp, psiIndifferent, false);

  // The name and the address get their defaults before the file is read, so they hold when there
  // is no persistence.
  FParametres.Nom = information->NomApplication();
  FFiltreIP = NouveauRef<TFiltreSocketsParAdresseIp>(AF_INET);
  FParametres.AdresseEcoute = ADRESSE_ECOUTE_PAR_DEFAUT;
  if (FCollaborateurs.Persistance) TStockageInfosAdministrationADistance::Lire(FCollaborateurs.Persistance.get(), FParametres);
  // The file keeps no address while TCP is off: reading it back must not lose the default.
  if (FParametres.AdresseEcoute.empty()) FParametres.AdresseEcoute = ADRESSE_ECOUTE_PAR_DEFAUT;
  MettreAJourDescriptionServiceWindows();
  if (FParametres.TcpActif)
    try
    {
      // Builds the endpoint without connecting it: the relay's services are declared later, in
      // ApresConstruction, and the port is opened by Demarrer.
      ActiverEcouteTCP(true, false);
    }
    catch (const std::exception&)
    {
      // Journalled and kept for GetParametres; the relay starts without its TCP channel.
    }
  if (FCollaborateurs.Journal)
    FBlacklistage = TRef<IBlacklistageAdminServeur>(
        NouveauRef<TBlacklistageAdminServeur>(FCollaborateurs.Journal.get(), DossierJournaux()).get());
}

TGestionAdministrationADistance::~TGestionAdministrationADistance() { Liberer(); }

// Order counts: the services go on the local endpoint first, because ServirAussiSurTCP copies what
// it finds there. The subscribers registered here call back into this object, and Liberer
// withdraws them.
void TGestionAdministrationADistance::ApresConstruction()
{
  if (FCollaborateurs.ClientSvcMaj)
  {
    // The endpoints are asked at each event: the TCP one comes and goes with its settings.
    FAbonneClientSvcMaj = NouveauRef<TAbonneClientSvcMajAdminADistance>([this] {
      std::vector<TInterlocuteurServiceCommunication*> r;
      if (FInterlocuteurTube) r.push_back(FInterlocuteurTube.get());
      if (FInterlocuteurTCP) r.push_back(FInterlocuteurTCP.get());
      return r;
    });
    FCollaborateurs.ClientSvcMaj->AjouterAbonne(FAbonneClientSvcMaj.get());
  }
  if (FCollaborateurs.MessagesServeur)
  {
    FAbonneMessagesServeur = NouveauRef<TAbonneMessagesServeur>(this);
    FCollaborateurs.MessagesServeur->Abonner(static_cast<INotificationMessagesServeur*>(FAbonneMessagesServeur.get()), false);
  }
  DeclarerServices(FInterlocuteurTube->GetListeProxies());
  ServirAussiSurTCP();
  TRef<IInvocateurService> invocateur = CreerInvocateurNotificationInterlocuteur(FInterlocuteurTube.get(), 0x100);
  DeclarerProxiesNotification(FInterlocuteurTube.get(), invocateur.get());
}

// Fills one list, the local endpoint's; the TCP endpoint gets the same proxies by copy. User
// management and update settings appear only when their collaborator exists, so a console may find
// these services absent.
void TGestionAdministrationADistance::DeclarerServices(TListeProxiesServicesInvocables& AListe)
{
  IAccesseurLectureSessionCourante* accesseur = FCollaborateurs.AccesseurSession.get();
  CreerServiceInvocable<TServiceAdministrationApplicatifServeurAS>(&AListe, accesseur, this);
  CreerServiceInvocable<TServiceASAdministrationDistance>(&AListe, accesseur, this);
  if (FCollaborateurs.GestionBaseUtilisateurs)
    CreerServiceInvocable<TServiceASGestionUtilisateurs>(&AListe, accesseur, FCollaborateurs.GestionBaseUtilisateurs.get(),
                                                         FCollaborateurs.Journal.get());
  if (FCollaborateurs.ClientSvcMaj)
    CreerServiceInvocable<TServiceASConfigMaj>(&AListe, accesseur, FCollaborateurs.ClientSvcMaj.get());
  std::vector<std::unique_ptr<TOptionsWrapper>> options;
  options.push_back(std::make_unique<TOptionsWrapperCommunProduits>());
  options.push_back(std::make_unique<TOptionsWrapperLibrairies>());
  CreerServiceInvocable<TServiceASOptionsDynamiquesServeur>(&AListe, std::move(options));
  // The endpoints are given as a function rather than a list, so that a TCP endpoint built later
  // is found as well.
  CreerServiceInvocable<TServiceSystemeFichiersADistanceAsync>(
      &AListe, accesseur,
      TRef<TImplSystemeFichierADistance>(NouveauRef<TImplSystemeFichierADistancePourSI>(FCollaborateurs.PersistanceSociete.get(),
                                                                                        ParametresSystemeFichiers(),
                                                                                        [this] { return Pairs(); })
                                             .get()));
}

// Either entry may be null, the second whenever there is no TCP endpoint; a caller must test each
// one.
std::vector<TInterlocuteurServiceCommunication*> TGestionAdministrationADistance::Pairs() const
{
  return {FInterlocuteurTube.get(), FInterlocuteurTCP.get()};
}

std::string TGestionAdministrationADistance::DossierJournaux() const
{
  return FCollaborateurs.DossierJournaux.empty() ? DossierJournauxApplication(FCollaborateurs.DossierSpecial.get())
                                                 : FCollaborateurs.DossierJournaux;
}

TypeParametresSystemeFichiers TGestionAdministrationADistance::ParametresSystemeFichiers() const
{
  // Without the special folders there is no default root to offer: the settings are read with an
  // empty one, and no reserved folder is added here.
  if (!FCollaborateurs.DossierSpecial) return TypeParametresSystemeFichiers::Lire(FCollaborateurs.Persistance.get(), {});
  // A folder of its own in the data folder: the relay's files beside it are out of reach,
  // the root setting among them.
  const std::string donnees = FCollaborateurs.DossierSpecial->DossierDonnees();
  const std::string libre = TPath::Combine({donnees, DOSSIER_SYSTEME_FICHIERS});
  TypeParametresSystemeFichiers p = TypeParametresSystemeFichiers::Lire(FCollaborateurs.Persistance.get(), libre);
  // Only the default root is created, open to its owner alone; a root chosen by setting is not
  // created here. A folder already there is fine, and any other failure is logged without stopping
  // the declaration of the services.
  if (p.Racine == libre && ::mkdir(libre.c_str(), 0700) != 0 && errno != EEXIST)
    EcrireJournalSysteme(program_invocation_short_name, LOG_ERR,
                         Format("Dossier racine du système de fichiers à distance %s non créé : %s",
                                {libre, MessageErreurSysteme(errno)}));
  // Recorded apart because it lies under the data folder, which is reserved just below: with /d
  // reserved, /d/FichiersADistance is the free part.
  p.Libre = libre;
  // Whatever the root, the relay's settings, journals, lists and sockets stay its own.
  p.Reserves = {donnees, DossierJournaux(), FCollaborateurs.DossierListeServeurs};
  // Under each of these bases only the Kovalin subfolder is reserved, not the whole data,
  // configuration or runtime folder.
  for (const std::string& base : {DossiersXdg::DossierDonnees(), DossiersXdg::DossierConfiguration(), DossiersXdg::DossierExecution()})
    p.Reserves.push_back(TPath::Combine({base, "Kovalin"}));
  p.Reserves.push_back(DossiersXdg::DossierJournauxService());
  return p;
}

// Called for each endpoint with an invoker bound to it. Both must declare the same set, since
// AffecterLibelles sends its notification to each of them.
void TGestionAdministrationADistance::DeclarerProxiesNotification(TInterlocuteurServiceCommunication* AInterlocuteur,
                                                                  IInvocateurService* AInvocateur)
{
  ::DeclarerProxiesNotification<TImplNotifCSMiseAJour>(AInterlocuteur->GetGestionnaireCS(), AInvocateur);
  struct TDecl : TDeclProxyNotification
  {
    using TDeclProxyNotification::TDeclProxyNotification;
    void DefinirProxies() override
    {
      // Heard by consoles whether or not their channel is enciphered yet.
      TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<INotifieurCSAdministrationApplicatifServeur>());
      d->TrouverMethode("SurChangementsLibelles")->SetAutorisationsSpeciales(0x100);
      DeclarerProxy(ProxyNotification(d.get()).get());
    }
  };
  ::DeclarerProxiesNotification<TDecl>(AInterlocuteur->GetGestionnaireCS(), AInvocateur);
  DeclarerNotificationSystemeFichiers(AInterlocuteur->GetGestionnaireCS(), AInvocateur);
}

// The TCP peer serves the same services, checked the same way.
void TGestionAdministrationADistance::ServirAussiSurTCP()
{
  // Runs twice when TCP is on from the start: in the constructor, before the relay's services are
  // declared, and again from ApresConstruction. The second pass adds the services that the first
  // could not find.
  if (!FInterlocuteurTCP || !FInterlocuteurTube) return;
  TListeProxiesServicesInvocables& liste = FInterlocuteurTCP->GetListeProxies();
  for (const auto& p : FInterlocuteurTube->GetListeProxies().TableauProxies(0xFFFFFFFFu))
    if (!liste.ProxyRecense(p->GetGuidService())) liste.AjouterProxy(p.get());
  liste.SetGardeInvocations(FGarde.get());
  FInterlocuteurTCP->SetGestionDonneesAnnexes(FDonneesAnnexes.get());
  // Its consoles hear the same notifications: without them the labels never reached TCP.
  if (FInterlocuteurTCP->GetGestionnaireCS().TableauProxies(0xFFFFFFFFu).empty())
  {
    // Declared once for each endpoint: a second pass finds the table filled and skips this, which
    // keeps a notification from being declared twice.
    TRef<IInvocateurService> invocateur = CreerInvocateurNotificationInterlocuteur(FInterlocuteurTCP.get(), 0x200);
    DeclarerProxiesNotification(FInterlocuteurTCP.get(), invocateur.get());
  }
}

// Can be run again: each part is done only if its field is still set. The sources that call into
// this object are withdrawn before the endpoints go, so none of them asks for an endpoint that is
// being released.
void TGestionAdministrationADistance::Liberer()
{
  if (FAbonneClientSvcMaj)
  {
    FCollaborateurs.ClientSvcMaj->RetirerAbonne(FAbonneClientSvcMaj.get());
    FAbonneClientSvcMaj->Oublier();
    FAbonneClientSvcMaj = nullptr;
  }
  if (FAbonneMessagesServeur)
  {
    FCollaborateurs.MessagesServeur->Desabonner(static_cast<INotificationMessagesServeur*>(FAbonneMessagesServeur.get()));
    FAbonneMessagesServeur->Oublier();
    FAbonneMessagesServeur = nullptr;
  }
  if (FServiceSurveillance)
  {
    FServiceSurveillance->Detacher();
    TServicesApplication::Enlever(FServiceSurveillance.get());
    FServiceSurveillance = nullptr;
  }
  LibererInterlocuteurTCP();
  if (FInterlocuteurTube)
  {
    if (FJournalTube) FInterlocuteurTube->GetAbonnes().Desabonner(FJournalTube.get());
    // The field is emptied first: anything called back during the closing, ReactiverTube for one,
    // sees no endpoint and does nothing.
    TRef<TInterlocuteurServiceCommunication> tube = std::move(FInterlocuteurTube);
    TRef<IConnecteurServiceCommunication> connecteur(tube->ConnecteurService());
    tube->GetListeProxies().Vider();
    tube->GetGestionnaireCS().ViderListeProxies();
    tube->Connecter(false);
    tube->SetRoutable(false);
  }
  FJournalTube = nullptr;
  FFabriqueInvocateurs = nullptr;
}

std::function<void(std::uint32_t, const std::string&)>
TGestionAdministrationADistance::SignalementEchecAcceptation(const std::string& AEcoute) const
{
  // The journal, not this object: the listener may outlive it by a posted task.
  return [journal = FCollaborateurs.Journal, AEcoute](std::uint32_t, const std::string& ATexte) {
    if (!journal) return;
    journal->AjouterEvenement({"BASE"}, 2,
                              Format(LoadResString(ImplGestionAdministrationADistance_RS_AcceptationImpossible_SS), {AEcoute, ATexte}));
  };
}

void TGestionAdministrationADistance::Journaliser(const std::string& ACategorie, std::int32_t AStatut, const std::string& ATexte)
{
  if (FCollaborateurs.Journal) FCollaborateurs.Journal->AjouterEvenement({ACategorie}, AStatut, ATexte);
}

std::string TGestionAdministrationADistance::IdentifiantServiceWindows() const
{
  return FCollaborateurs.ParametresServicesNT ? FCollaborateurs.ParametresServicesNT->NomService() : std::string();
}

std::string TGestionAdministrationADistance::CheminExecutable() const
{
  return FCollaborateurs.CheminExecutable.empty() ? Fichiers::CheminExecutable() : FCollaborateurs.CheminExecutable;
}

// The version is part of the name, so the name changes from one version to the next; that is why
// Demarrer may have two of them to announce on.
std::string TGestionAdministrationADistance::NomTubeDeclaration(const TypeVersion& AVersion) const
{
  IInformationApplication* information = FCollaborateurs.InformationApplication.get();
  return NomTubeServeurAdministrable(information->CodeProduit(), FCollaborateurs.IdComposant,
                                     CodePaysDistribution(information->PaysDistribution()), AVersion) +
         "\\Declaration";
}

void TGestionAdministrationADistance::Sauver(bool ACause)
{
  if (!FCollaborateurs.Persistance) return;
  TStockageInfosAdministrationADistance::Ecrire(FCollaborateurs.Persistance.get(), FParametres);
  // A change that does not reach the file would be lost at the next start: say so. The file
  // and the system's error go to the operator (the persistence says them), and into the
  // message of the relay's own start; a console's call gets no path of the machine.
  if (!FCollaborateurs.Persistance->EcrireFichier())
  {
    // The cause is read from this concrete class only; with another persistence, or an empty
    // cause, the general message below is raised.
    auto* fichier = dynamic_cast<TPersistanceParametresApplicatif*>(FCollaborateurs.Persistance.get());
    if (ACause && fichier && !fichier->DerniereErreurEcriture().empty())
      throw Exception(Format(LoadResString(GestionAdministrationADistance_RS_EchecEnregistrementParametresCause_S),
                             {fichier->DerniereErreurEcriture()}));
    throw Exception(LoadResString(GestionAdministrationADistance_RS_EchecEnregistrementParametres));
  }
}

// AActions is a set of bits, handled in the order 2, 1, 4: 2 connects the channels, 1 registers
// the relay, 4 announces it. With 7, the local socket is therefore connected before the server
// list and the consoles are told of it. An exception ends the remaining steps and is journalled,
// not passed to the caller.
void TGestionAdministrationADistance::Demarrer(std::uint8_t AActions)
{
  try
  {
    if (AActions & 2)
    {
      FInterlocuteurTube->Connecter(true);
      if (FInterlocuteurTCP)
      {
        try
        {
          ActiverInterlocuteurTCP();
        }
        catch (const std::exception&)
        {
          // Journalled and kept for GetParametres; the local socket serves on.
        }
      }
      FServiceSurveillance->SetActif(true);
    }
    if (AActions & 1) FAncienneVersion = InscrireServeurAdministrable();
    if (AActions & 4)
    {
      // An empty version means that no earlier one is known, and only the current name is told.
      // Otherwise both names are tried, since a console may still listen on the older one.
      if (!(FAncienneVersion == TypeVersion{})) SignalerAuxConsoles(NomTubeDeclaration(FAncienneVersion));
      SignalerAuxConsoles(NomTubeDeclaration(FCollaborateurs.InformationApplication->Version()));
    }
  }
  catch (const std::exception& e)
  {
    Journaliser("APPLICATION", 2,
                LoadResString(ImplGestionAdministrationADistance_RS_ErreurOuvertureCommunicationAdministration) + " : " +
                    e.what());
  }
}

void TGestionAdministrationADistance::Arreter()
{
  // The watch goes off first: left on, its next tick would connect the local socket again within 4
  // seconds.
  if (FServiceSurveillance) FServiceSurveillance->SetActif(false);
  if (FInterlocuteurTube) FInterlocuteurTube->Connecter(false);
}

void TGestionAdministrationADistance::ReactiverTube()
{
  if (!FInterlocuteurTube) return;
  IBoucleEvenements* boucle = BouclePrincipale();
  // Once the loop is stopped the relay is ending, and connecting again would reopen the socket
  // behind it.
  if (boucle && boucle->EstArretee()) return;
  // Asked at each tick whatever the state of the socket, so it counts on Connecter(true) being
  // harmless on one already connected.
  FInterlocuteurTube->Connecter(true);
}

// Run at the start and after each change of labels, so that the entry follows the name and
// description. The result is the earlier version reported by AjouterInfosServeur, left empty when
// it reports none.
TypeVersion TGestionAdministrationADistance::InscrireServeurAdministrable()
{
  IInformationApplication* information = FCollaborateurs.InformationApplication.get();
  std::unique_ptr<TPersistanceInfosServeursAdministres> liste =
      FCollaborateurs.DossierListeServeurs.empty()
          ? std::make_unique<TPersistanceInfosServeursAdministres>(information, FCollaborateurs.DossierSpecial.get(),
                                                                   FCollaborateurs.IdComposant)
          : std::make_unique<TPersistanceInfosServeursAdministres>(information, FCollaborateurs.DossierListeServeurs);
  TypeInfosServeurAdministre infos;
  infos.NomTubeNomme = FNomTube;
  infos.Nom = FParametres.Nom;
  infos.Descriptif = FParametres.Descriptif;
  infos.IdentifiantServiceWindows = IdentifiantServiceWindows();
  infos.CheminCompletExe = CheminExecutable();
  infos.Version = information->Version();
  infos.Plateforme = information->Plateforme();
  infos.PaysDistribution = information->PaysDistribution();
  if (FCollaborateurs.ContexteExecution) infos.GUID = FCollaborateurs.ContexteExecution->Identifiant();
  TypeVersion ancienne;
  liste->AjouterInfosServeur(infos, ancienne);
  liste->MettreAJourVersionInstallation(infos.CheminCompletExe, infos.Version);
  return ancienne;
}

void TGestionAdministrationADistance::EnregistrerVersionInstallee()
{
  IInformationApplication* information = FCollaborateurs.InformationApplication.get();
  TPersistanceInfosServeursAdministres liste =
      FCollaborateurs.DossierListeServeurs.empty()
          ? TPersistanceInfosServeursAdministres(information, FCollaborateurs.DossierSpecial.get(), FCollaborateurs.IdComposant)
          : TPersistanceInfosServeursAdministres(information, FCollaborateurs.DossierListeServeurs);
  liste.MettreAJourVersionInstallation(CheminExecutable(), information->Version());
}

void TGestionAdministrationADistance::SignalerAuxConsoles(const std::string& ANomTube)
{
  // Each announce gets its own timeout, invoker factory, connector and endpoint, so that ending
  // one closes nothing the serving channels use.
  auto timeout = NouveauRef<TTimeoutInterlocuteur>();
  auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(2048u, FCollaborateurs.Attente.get(), timeout.get());
  auto point = NouveauRef<TPointDAttacheClientTubeNomme>(ANomTube, 0xC0000000u, 0u);
  auto connecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FCollaborateurs.Attente.get(), fabrique.get(), 14);
  auto annonce = NouveauRef<TInterlocuteurServiceCommunication>(0x800, connecteur.get(), FCollaborateurs.InfoProtection.get(), false);
  auto abonne = NouveauRef<TAbonneAnnonce>(annonce.get(), connecteur.get());
  annonce->GetAbonnes().Abonner(abonne.get());
  try
  {
    annonce->Connecter(true);
  }
  catch (const std::exception& e)
  {
    // Nobody listens on that pipe (an older console gone, say): this announce ends like
    // one that fails once connected, and the next one still goes.
    abonne->SurErreur(annonce.get(), e.what());
  }
}

void TGestionAdministrationADistance::LibererInterlocuteurTCP()
{
  if (!FInterlocuteurTCP) return;
  TRef<TInterlocuteurServiceCommunication> tcp = std::move(FInterlocuteurTCP);
  tcp->GetListeProxies().Vider();
  tcp->Connecter(false);
  tcp->SetRoutable(false);
}

// Builds the TCP endpoint anew from FParametres, which the caller has filled in beforehand. It is
// connected only if AActiverInterlocuteur asks for it; the constructor does not.
void TGestionAdministrationADistance::ActiverEcouteTCP(bool AActiver, bool AActiverInterlocuteur)
{
  if (!AActiver)
  {
    if (FInterlocuteurTCP)
    {
      LibererInterlocuteurTCP();
      FMessageErreurTCP.clear();
    }
    return;
  }
  sockaddr_storage adresse;
  try
  {
    adresse =
        ChaineEnAdresseSocket(AF_INET, Format("%s:%d", {FParametres.AdresseEcoute, static_cast<int>(FParametres.PortTcp)}));
  }
  catch (const std::exception& e)
  {
    // Recorded before the rethrow, so GetParametres can still show the cause after the caller has
    // dealt with the exception.
    NoterErreurTCP(e.what());
    throw;
  }
  // The list goes into the filter before the new listener exists, so the port does not open with
  // an outdated one.
  FFiltreIP->DefinirAdressesAutorisees(FParametres.ListeIPAutorisees);
  auto point = NouveauRef<TPointDAttacheServeurSockets>(adresse, FFiltreIP.get(), 0x7FFFFFFF);
  // Set on the TCP listener only, for channels not yet authenticated; the constructor puts no such
  // limits on the local socket.
  TLimitesCanaux limites;
  limites.TailleMaxMessage = TAILLE_MAX_MESSAGE_ADMIN_AVANT_LOGIN;
  limites.OctetsMax = OCTETS_MAX_ADMIN_AVANT_LOGIN;
  limites.CanauxMax = CANAUX_MAX_ADMIN;
  limites.CanauxMaxParAdresse = CANAUX_MAX_ADMIN_PAR_ADRESSE;
  limites.DelaiPremierMessageS = DELAI_PREMIER_MESSAGE_ADMIN_S;
  limites.DelaiMessageS = DELAI_MESSAGE_ADMIN_S;
  point->DefinirLimitesAvantAuthentification(limites);
  point->DefinirSurEchecAcceptation(SignalementEchecAcceptation(Format("le port TCP %d", {static_cast<int>(FParametres.PortTcp)})));
  auto connecteur =
      NouveauRef<TConnecteurServiceCommunication>(point.get(), FCollaborateurs.Attente.get(), FFabriqueInvocateurs.get(), 14);
  if (FInterlocuteurTCP)
  {
    // The old endpoint must be closed before the new one connects, since both may ask for the same
    // port.
    LibererInterlocuteurTCP();
    FMessageErreurTCP.clear();
  }
  FInterlocuteurTCP = NouveauRef<TInterlocuteurServiceCommunication>(0x200, connecteur.get(), FCollaborateurs.InfoProtection.get(),
                                                                     true, FIdInterlocuteur);
  // A new endpoint has none of the relay's services, guard or notifications; they must be in place
  // before it is connected.
  ServirAussiSurTCP();
  if (AActiverInterlocuteur) ActiverInterlocuteurTCP();
}

// Needs a TCP endpoint already built. FMessageErreurTCP follows the result, empty after a success
// and holding the cause after a failure, which is what EcouteTCPOuverte relies on.
void TGestionAdministrationADistance::ActiverInterlocuteurTCP()
{
  try
  {
    FInterlocuteurTCP->Connecter(true);
    FMessageErreurTCP.clear();
  }
  catch (const std::exception& e)
  {
    NoterErreurTCP(e.what());
    throw;
  }
}

void TGestionAdministrationADistance::NoterErreurTCP(const std::string& AMessage)
{
  FMessageErreurTCP = AMessage;
  Journaliser("HIST", 2,
              Format(LoadResString(ImplGestionAdministrationADistance_RS_ErreurActivationADminADistance), {FMessageErreurTCP}));
}

bool TGestionAdministrationADistance::EcouteTCPOuverte() const
{
  // A port that failed to open leaves its endpoint in place, so the endpoint's existence alone
  // proves nothing; the error text must be empty too.
  return FParametres.TcpActif && FInterlocuteurTCP && FMessageErreurTCP.empty();
}

// Saves first, then opens: a failed write throws before the listener is touched. The port passed
// is taken unless it is 0 and a default exists: with a default of 5000, 0 gives 5000 and 6000
// stays 6000; with no default, 0 stays 0.
void TGestionAdministrationADistance::SetParametresTCP(bool AActif, const std::string& AAdresseEcoute, std::uint16_t APortTCP)
{
  FParametres.TcpActif = AActif;
  // No address asked: every address, as a relay that never had one listens.
  FParametres.AdresseEcoute = AAdresseEcoute.empty() ? std::string(ADRESSE_ECOUTE_PAR_DEFAUT) : AAdresseEcoute;
  // No port asked: the relay's default one, not any port the system would pick.
  FParametres.PortTcp = APortTCP != 0 || FPortTcpParDefaut == 0 ? APortTCP : FPortTcpParDefaut;
  Sauver();
  try
  {
    ActiverEcouteTCP(AActif, true);
  }
  catch (const std::exception&)
  {
    // The administrator is told it failed: the file must not open the port at the next
    // start behind the screen that shows it closed. Address and port stay.
    FParametres.TcpActif = false;
    Sauver();
    throw;
  }
}

void TGestionAdministrationADistance::SetListeIPAutorisees(const std::vector<TypeAdresseIP>& AListe)
{
  FParametres.ListeIPAutorisees = AListe;
  Sauver();
  // The TCP listener is built with this same filter object, so a new list needs no rebuild of the
  // endpoint. It comes after the save: a list that could not be written is not applied.
  FFiltreIP->DefinirAdressesAutorisees(AListe);
}

void TGestionAdministrationADistance::GetParametres(bool& AActif, std::string& AAdresseEcoute, std::uint16_t& APortTCP,
                                                    std::vector<TypeAdresseIP>& AListe, std::string& AMessageErreur)
{
  // What is in effect: a channel asked for but that failed to open is not on.
  AActif = EcouteTCPOuverte();
  AAdresseEcoute = FParametres.AdresseEcoute;
  APortTCP = FParametres.PortTcp;
  AListe = FParametres.ListeIPAutorisees;
  AMessageErreur = FMessageErreurTCP;
}

void TGestionAdministrationADistance::InitialiserParametres()
{
  FParametres.TcpActif = false;
  FParametres.PortTcp = FPortTcpParDefaut;
  Sauver(true);
}

// Fills in a port only when none is stored: 0 becomes the default and is saved, while a stored
// 6000 is kept and nothing is written. The default is remembered in both cases, for
// SetParametresTCP and InitialiserParametres.
void TGestionAdministrationADistance::SetPortTCPParDefaut(std::uint16_t APort)
{
  FPortTcpParDefaut = APort;
  if (FParametres.PortTcp != 0) return;
  FParametres.PortTcp = APort;
  Sauver(true);
}

TRef<IInterlocuteur> TGestionAdministrationADistance::GetInterlocuteur()
{
  return TRef<IInterlocuteur>(FInterlocuteurTube.get());
}

// The channels stay connected; only their services go. Both lists need emptying, since the TCP
// endpoint has a list of its own.
void TGestionAdministrationADistance::ViderServicesPublies()
{
  if (FInterlocuteurTube) FInterlocuteurTube->GetListeProxies().Vider();
  if (FInterlocuteurTCP) FInterlocuteurTCP->GetListeProxies().Vider();
}

void TGestionAdministrationADistance::MettreAJourDescriptionServiceWindows()
{
  // The unit the relay runs as, whatever its name ("ponteral.service" once installed). Only
  // a unit of its own user's manager (the hosted installation's) is the relay's to describe:
  // a system unit is the administrator's, and outside a service there is nothing to ask.
  std::string unite;
  bool utilisateur = false;
  if (!UniteServiceProcessus(unite, utilisateur) || !utilisateur) return;
  // Takes off the 8 characters of ".service": ponteral.service, 16 characters long, gives
  // ponteral.
  const std::string id = unite.substr(0, unite.size() - 8);
  if (!TServiceControlManager::ServiceNTEstInstalle(id)) return;
  const std::string nom(TrimBlancs(FParametres.Nom)), descriptif(TrimBlancs(FParametres.Descriptif));
  std::string suffixe = nom;
  // The dash appears only between two texts: the name Nord and the description Accueil give "
  // (Nord - Accueil)", the name alone gives " (Nord)", and two blank texts give no suffix at all.
  if (!nom.empty() && !descriptif.empty()) suffixe += " - ";
  suffixe += descriptif;
  if (!suffixe.empty()) suffixe = " (" + suffixe + ")";
  TServiceControlManager::ChangerDescriptionServiceNT(id, FCollaborateurs.ParametresServicesNT->Description() + suffixe);
}

// Saving comes first, so a failed write throws before the unit's description, the server list and
// the consoles get labels that the next start would not know.
void TGestionAdministrationADistance::AffecterLibelles(const std::string& ANom, const std::string& ADescriptif)
{
  FParametres.Nom = ANom;
  FParametres.Descriptif = ADescriptif;
  Sauver();
  MettreAJourDescriptionServiceWindows();
  InscrireServeurAdministrable();
  // Every console hears it, on the local socket and over TCP.
  for (TInterlocuteurServiceCommunication* i : {FInterlocuteurTube.get(), FInterlocuteurTCP.get()})
    if (i)
      i->GetGestionnaireCS()
          .InvocateurDe<INotifieurCSAdministrationApplicatifServeur>()
          .Declencheur<INotifieurCSAdministrationApplicatifServeur>()
          .SurChangementsLibelles(FParametres.Nom, FParametres.Descriptif);
}

// An empty account is journalled as an anonymous administrator rather than as a blank.
void TGestionAdministrationADistance::JournaliserArretDemande(const std::string& ACompte)
{
  Journaliser("APPLICATION", 0,
              Format(LoadResString(ImplGestionAdministrationADistance_RS_ArretDemande_S),
                     {ACompte.empty() ? LoadResString(ImplGestionAdministrationADistance_RS_AdministrateurAnonyme) : ACompte}));
}

// A stop function given by the collaborators replaces the stop of the main loop, so it must end
// the relay by itself; with neither of them, the call does nothing.
void TGestionAdministrationADistance::ArreterApplication()
{
  if (FCollaborateurs.ArreterApplication)
    FCollaborateurs.ArreterApplication();
  else if (IBoucleEvenements* boucle = BouclePrincipale())
    boucle->Arreter();
}
