/*
 * Asks each configured remote server for its version over a short-lived peer channel, then has the
 * update client install the best acceptable one, or stops the main loop if there is none. A result
 * goes from the subscriber's callback, through a task posted to the main loop, to the connection,
 * which queues a deferred report that ends in VersionRecue. There the connection is taken out of
 * the list and destroyed, and the report that empties the list triggers the decision. The list is
 * thus also the count of answers still due, so a started connection has to report failure as well
 * as success. Initialiser must have registered the extensions before Demarrer looks them up.
 */
#include "console/servers/ApplicationAdminServeurPourMaJ.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>

#include "console/framework/InformationApplicationConsole.h"
#include "console/shell/ListeServeursAdministresADistance.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/I_Attente.h"
#include "framework/core/JournalException.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Path.h"
#include "framework/core/TraceSimple.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/IssueEchange.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/transport/PointDAttacheClientSocket.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "framework/updates/ClientBasNiveauSvcMaj.h"
#include "framework/updates/ClientSvcMaj.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TAbonneInterlocuteurClientPourMaJ)
KV_CLASSE_IMPL(TGestionConnexionServeurAdministre)
KV_CLASSE_IMPL(TTraitementDiffereSignalementVersion)
KV_CLASSE_IMPL(TApplicationAdminServeurPourMaJ)

namespace
{
// What the console's channels to a server say they are.
constexpr std::uint32_t TYPE_CLIENT_CONSOLE_MAJ = 128;
constexpr std::int32_t VERSION_TRAME_CONSOLE_MAJ = 14;
constexpr std::int32_t ATTRIBUTS_CONSOLE_MAJ = 1024;
constexpr std::int32_t DELAI_APPEL_MAJ_MS = 5000;  // a relay that stops answering does not hold the update up
// The endpoint a relay opens over TCP, which carries its identity document.
constexpr std::int32_t ATTRIBUT_POINT_RESEAU = 0x200;

void TracerMajConsole(const std::string& ATexte) { TTraceSimple::Tracer(NOM_TRACE_MAJ_CONSOLE, ATexte); }
void TracerMajConsole(std::string_view AFormat, TArgs AArgs) { TTraceSimple::FormatterEtTracer(NOM_TRACE_MAJ_CONSOLE, AFormat, AArgs); }
}  // namespace

// ---------------------------------------------------------------------------

void TAbonneInterlocuteurClientPourMaJ::SurConnexion(IInterlocuteur* AInterlocuteur)
{
  // Endpoints without the 0x200 bit are passed over and the connection keeps waiting: functions of
  // 0x400 give 0 and return here, while 0x600 gives 0x200 and goes on.
  if ((AInterlocuteur->GetFonctions() & ATTRIBUT_POINT_RESEAU) == 0) return;
  IBoucleEvenements* boucle = BouclePrincipale();
  if (!boucle) return;
  // Both captures are counted references, so the subscriber and the endpoint live until the task
  // has run. FConnexion is a bare pointer, which is why it is read inside the task and not here.
  boucle->Poster([moi = TRef<TAbonneInterlocuteurClientPourMaJ>(this), interlocuteur = TRef<IInterlocuteur>(AInterlocuteur)] {
    // The connection may have been destroyed between the posting and this moment; its destructor
    // clears the pointer through Detacher. No lock is needed as long as both run on the main loop.
    if (!moi->FConnexion) return;
    TRef<IInformationApplication> info;
    try
    {
      TypeOptionsLancementExecutable options;
      info = TUtilitaireInfoProtection::LireInfoApp(interlocuteur->GetInfoProtection().get(), options);
    }
    catch (const std::exception&)
    {
      // An unreadable identity is a server without a version.
      info = nullptr;
    }
    // A null information, whether returned by the reading or left by the catch, must still produce
    // a report: a silent connection would stay in the application's list and the decision would
    // never be taken.
    if (info)
      moi->FConnexion->NotifierConnexion(info.get());
    else
      moi->FConnexion->NotifierErreur();
  });
}

// The endpoint and the message are ignored. An error that comes before the identity makes the
// server count as one without a version; one that comes after it is stopped by FSignale.
void TAbonneInterlocuteurClientPourMaJ::SurErreur(IInterlocuteur*, const std::string&)
{
  IBoucleEvenements* boucle = BouclePrincipale();
  if (!boucle) return;
  boucle->Poster([moi = TRef<TAbonneInterlocuteurClientPourMaJ>(this)] {
    if (moi->FConnexion) moi->FConnexion->NotifierErreur();
  });
}

// ---------------------------------------------------------------------------

TGestionConnexionServeurAdministre::TGestionConnexionServeurAdministre(
    const TypeServeurAdministreADistance& AServeur, TypeGenreApplicationKovalin AApplicationCompatible,
    TApplicationAdminServeurPourMaJ* AApplication, IGestionTraitementDiffere* ATraitements, IInformationApplication* AInformation,
    IAttente* AAttente, IDOMDocument* AInfoProtection)
    : FServeurAdministreADistance(AServeur),
      FApplicationAdminServeurPourMaJ(AApplication),
      FGestionTraitementDiffere(ATraitements),
      FInformationApplication(AInformation),
      FAttente(AAttente),
      FInfoProtection(AInfoProtection)
{
  // The reference that NotifierConnexion compares servers with: the console's own product,
  // version, platform, country and environment, with only the kind of application replaced by the
  // one expected of a server.
  FInfoAppServeurCompatible = TRef<IInformationApplication>(
      NouveauRef<TInformationApplication>(AInformation->CodeProduit(), AInformation->Produit(), AApplicationCompatible,
                                          AInformation->Version(), AInformation->Plateforme(), AInformation->PaysDistribution(),
                                          AInformation->EnvironnementDeploiement())
          .get());
}

TGestionConnexionServeurAdministre::~TGestionConnexionServeurAdministre()
{
  // Order matters: unsubscribing first keeps the closing of the channel from calling back, then
  // Detacher disarms the tasks already posted. Those tasks hold the subscriber alive and would
  // otherwise reach a destroyed connection.
  Desabonner();
  if (FAbonneInterlocuteur) FAbonneInterlocuteur->Detacher();
  if (FInterlocuteurLocal)
  {
    // A destructor is noexcept by default, so an exception leaving it would end the program; a
    // failed closing is only logged.
    try
    {
      FInterlocuteurLocal->SetRoutable(false);
      FInterlocuteurLocal->Connecter(false);
    }
    catch (...)
    {
      JournaliserExceptionCourante("Fermeture du canal d'un serveur administré (mise à jour)");
    }
  }
  // The interlocutor was built on the connector, so its reference is released first.
  FInterlocuteurLocal = nullptr;
  FConnecteur = nullptr;
}

// True means only that the attempt has begun; the answer comes through the subscriber. On false
// the caller drops the object, and the destructor's null tests cope with members that were not set
// yet.
bool TGestionConnexionServeurAdministre::Demarrer()
{
  try
  {
    // AF_INET and SOCK_STREAM restrict the lookup to IPv4 addresses for TCP, so a name that has
    // only IPv6 addresses leaves the server out.
    const TypeTableauAdressesWinsock adresses =
        ResoudreAdresses(FServeurAdministreADistance.AdresseServeur, std::to_string(FServeurAdministreADistance.PortServeur), AF_INET,
                         SOCK_STREAM, 0, AI_PASSIVE);
    if (adresses.empty()) return false;
    // Only the first address is tried. If a name resolves to two and the first does not answer,
    // the second is not used.
    TRef<IPointDAttacheCanauxCommunication> point(NouveauRef<TPointDAttacheClientSocket>(adresses.front()).get());
    TRef<IFabriqueInvocateursInterlocuteurs> fabrique(
        NouveauRef<TFabriqueInvocateursInterlocuteurs>(TYPE_CLIENT_CONSOLE_MAJ, FAttente.get(), NouveauRef<TTimeoutInterlocuteur>(DELAI_APPEL_MAJ_MS).get())
            .get());
    FConnecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), fabrique.get(), VERSION_TRAME_CONSOLE_MAJ);
    FInterlocuteurLocal =
        NouveauRef<TInterlocuteurServiceCommunication>(ATTRIBUTS_CONSOLE_MAJ, FConnecteur.get(), FInfoProtection.get(), false);
    FInterlocuteurLocal->SetRoutable(true);
    // Subscribed before Connecter(true), since an arrival or an error raised during the connection
    // would otherwise be missed and the report would never be made.
    FAbonneInterlocuteur = NouveauRef<TAbonneInterlocuteurClientPourMaJ>(this);
    FInterlocuteurLocal->GetAbonnes().Abonner(FAbonneInterlocuteur.get());
    FInterlocuteurLocal->Connecter(true);
    return true;
  }
  catch (const std::exception&)
  {
    // Unresolved name or refused channel: this server is left out.
    return false;
  }
}

// A null or incompatible identity is reported as an empty version, exactly like an error:
// VersionRetenue refuses it, but the report still counts as this server's answer.
void TGestionConnexionServeurAdministre::NotifierConnexion(IInformationApplication* AInformationServeur)
{
  if (AInformationServeur && EstApplicationCompatible(FInfoAppServeurCompatible.get(), AInformationServeur, 2))
    SignalerVersion(AInformationServeur->Version());
  else
    SignalerVersion(TypeVersion{});
}

void TGestionConnexionServeurAdministre::NotifierErreur() { SignalerVersion(TypeVersion{}); }

// The report goes through the deferred queue because VersionRecue destroys this connection: called
// directly, it would free the object while its own method is still running, and Desabonner below
// would then touch freed members.
void TGestionConnexionServeurAdministre::SignalerVersion(const TypeVersion& AVersion)
{
  // The first result wins. If version 5.2 arrives and the channel then fails, the error returns
  // here and 5.2 remains the only report.
  if (FSignale) return;
  FSignale = true;
  FGestionTraitementDiffere->AjouterTraitement(
      NouveauRef<TTraitementDiffereSignalementVersion>(FApplicationAdminServeurPourMaJ, AVersion, this).get(), true);
  // Stops new callbacks, but not the tasks already posted to the loop; those end at the FSignale
  // test above.
  Desabonner();
}

// Reached from SignalerVersion and again from the destructor. The null tests cover a Demarrer that
// failed before the interlocutor or the subscriber existed.
void TGestionConnexionServeurAdministre::Desabonner()
{
  if (FInterlocuteurLocal && FAbonneInterlocuteur) FInterlocuteurLocal->GetAbonnes().Desabonner(FAbonneInterlocuteur.get());
}

// ---------------------------------------------------------------------------

void TTraitementDiffereSignalementVersion::Executer() { FApplication->VersionRecue(FConnexion, FVersion); }

// ---------------------------------------------------------------------------

TApplicationAdminServeurPourMaJ::TApplicationAdminServeurPourMaJ(IInformationApplication* AInformation,
                                                                 TypeGenreApplicationKovalin AApplicationCompatible)
    : TApplicationKovalinBoucle(AInformation, nullptr, false),
      FApplicationCompatible(AApplicationCompatible),
      FVersionActuelle(AInformation->Version())
{
}

// Defined here rather than in the header because FTrace is a unique_ptr to a class that the header
// only declares; its deletion needs the complete type.
TApplicationAdminServeurPourMaJ::~TApplicationAdminServeurPourMaJ() = default;

bool TApplicationAdminServeurPourMaJ::VersionRetenue(const TypeVersion& ABest, const TypeVersion& AVersion, const TypeVersion& ACurrent)
{
  // The comparison is strict, so on a tie the version already held stays: with a best of 5.1,
  // another 5.1 is refused and 5.2 goes on to the series test. The empty test comes first because
  // an empty version stands for no answer.
  if (AVersion.Numeros.empty() || !(ABest < AVersion)) return false;
  // Of the four combinations only one is refused: a candidate of the high series for a console
  // that is not of it.
  return ACurrent.EstSerieHaute() || !AVersion.EstSerieHaute();
}

// Only asks the loop to stop. Connections and extensions are released afterwards by Arreter and
// Finaliser.
void TApplicationAdminServeurPourMaJ::Terminer()
{
  if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
}

void TApplicationAdminServeurPourMaJ::Initialiser()
{
  TApplicationKovalinBoucle::Initialiser();
  TRef<IInformationApplication> information = GetInformationApplication();
  TRef<IDossierSpecial> dossier = GetDossierSpecial();
  TRef<IAttente> attente;
  DictionnaireExtensions().TryGetExtension(attente);

  TRef<IListePersistanceParametresApplicatif> liste = DictionnaireExtensions().GetExtension<IListePersistanceParametresApplicatif>();
  // Two separate stores: versionnes goes to the update client, parametres to the list of remote
  // servers. Both also join the shared list of persistences.
  TRef<IPersistanceParametresApplicatif> versionnes(
      TPersistanceParametresApplicatif::CreateConfigXcfg(dossier.get(), NDS_AppliVersionnee, std::string(), nullptr).get());
  TRef<IPersistanceParametresApplicatif> parametres(TPersistanceParametresApplicatif::CreateNomExecutable(dossier.get(), nullptr).get());
  liste->Ajouter(versionnes.get());
  liste->Ajouter(parametres.get());

  FTrace = std::make_unique<TTraceSimple>(
      NOM_TRACE_MAJ_CONSOLE, TPath::Combine({DossierJournauxApplication(dossier.get()), "TracesMaj", "MisesAJour.traces"}), true, 1,
      false);
  // The trace object is built in every run, but this code activates it only when "traces" is on
  // the command line.
  if (TLigneDeCommande::ParametrePresent("traces")) TTraceSimple::Activer(FTrace.get(), 1);
  TracerMajConsole("Lancement de la mise à jour de %s dans le contexte \"%s\"",
         {information->NomApplication() + " " + information->LibelleVersion(4, 0), dossier->DossierDonnees()});

  TRef<ISessionsClientsHttp> sessions(NouveauRef<TSessionsClientsHttp>(information.get(), dossier.get(), true).get());
  AjouterExtension(ISessionsClientsHttp::IID, sessions);

  TypeCollaborateursClientSvcMaj c;
  c.InformationApplication = information;
  c.Attente = attente;
  c.Persistance = versionnes;
  c.Evenements = &GestionnaireInvocateursMultiples();
  // This callback holds the application by a bare pointer, so the client must not outlive it;
  // Finaliser withdraws the client's extensions for that reason too.
  c.TerminerApplication = [this] { Terminer(); };
  c.Journaliser = [](const std::string& ATexte) { TracerMajConsole(ATexte); };
  // Automatic, at start: the mode runs only to update.
  TypeParamClientSvcMaj param;
  param.OptionsMaj = TypeOptionsSvcMaj{osmMajAutomatique};
  param.MajDemarrage = true;
  TRef<IClientBasNiveauSvcMaj> bas(NouveauRef<TClientBasNiveauSvcMajNonGraphique>(std::move(c), param, false).get());
  // One object registered under two identifiers: Demarrer and the wait for the service look it up
  // as IClientSvcMaj, the update request as IClientSvcMajSecondaire. Both entries have to be
  // removed for the dictionary to let go of it.
  TRef<IClientSvcMajSecondaire> client(NouveauRef<TClientSvcMajNonGraphiqueSecondaire>(bas.get()).get());
  AjouterExtension(IClientSvcMaj::IID, TRef<IClientSvcMaj>(client.get()));
  AjouterExtension(IClientSvcMajSecondaire::IID, client);

  AjouterExtension(IGestionTraitementDiffere::IID, TRef<IGestionTraitementDiffere>(NouveauRef<TGestionTraitementDiffere>().get()));
  AjouterExtension(IListeServeursAdministresADistance::IID,
                   TRef<IListeServeursAdministresADistance>(
                       NouveauRef<TListeServeursAdministresADistance>(parametres.get(), nullptr, std::vector<std::uint16_t>{}).get()));
}

void TApplicationAdminServeurPourMaJ::Demarrer()
{
  TApplicationKovalinBoucle::Demarrer();
  TDictionnaireExtensions& d = DictionnaireExtensions();
  d.GetExtension<IClientSvcMaj>()->Demarrer();
  TRef<IInformationApplication> information = GetInformationApplication();
  // Built once and shared by all the connections, since the console presents the same identity to
  // each server.
  TRef<IDOMDocument> infoProtection = TUtilitaireInfoProtection::ConstruireInfoStd(information.get());
  TRef<IGestionTraitementDiffere> traitements = d.GetExtension<IGestionTraitementDiffere>();
  TRef<IAttente> attente = d.GetExtension<IAttente>();
  for (const TypeServeurAdministreADistance& s : d.GetExtension<IListeServeursAdministresADistance>()->GetServeurs())
  {
    TracerMajConsole("Demarrage connexion sur %s (port %s)", {s.AdresseServeur, std::to_string(s.PortServeur)});
    TracerMajConsole("Lancement de la mise à jour.");
    auto connexion = std::make_unique<TGestionConnexionServeurAdministre>(s, FApplicationCompatible, this, traitements.get(),
                                                                          information.get(), attente.get(), infoProtection.get());
    // Only a started connection is kept and waited for; a failed one is destroyed at the end of
    // this turn. With three servers, one of them unresolvable, two reports are due.
    if (connexion->Demarrer()) FListeConnexionServeurAdministre.push_back(std::move(connexion));
  }
  // With nothing started no report can come to trigger the decision, so the run has to be ended
  // here.
  if (FListeConnexionServeurAdministre.empty()) Terminer();
}

void TApplicationAdminServeurPourMaJ::VersionRecue(TGestionConnexionServeurAdministre* AConnexion, const TypeVersion& AVersion)
{
  TracerMajConsole("Réception version %s", {AVersion.EnChaine(".")});
  // AConnexion is only compared, never dereferenced, because a late report may name a connection
  // that has already been destroyed.
  const auto trouvee = std::find_if(FListeConnexionServeurAdministre.begin(), FListeConnexionServeurAdministre.end(),
                                    [&](const auto& c) { return c.get() == AConnexion; });
  // A report of a connection already gone counts once only.
  if (trouvee == FListeConnexionServeurAdministre.end()) return;
  // Ownership leaves the list before the object is destroyed, so a report handled meanwhile sees a
  // list holding just the connections still due.
  std::unique_ptr<TGestionConnexionServeurAdministre> connexion = std::move(*trouvee);
  FListeConnexionServeurAdministre.erase(trouvee);
  if (VersionRetenue(FMeilleureVersion, AVersion, FVersionActuelle)) FMeilleureVersion = AVersion;
  // Closing its channel waits on the loop, where another report may come and decide: the
  // version above is counted before, and the decision is taken once.
  connexion.reset();
  // With the console at 5.1 and two servers, a report of 5.2 leaves one connection and returns;
  // the next, 5.4, empties the list and decides on 5.4. FDecide stops an outer call that resumes
  // after a nested one has already decided.
  if (!FListeConnexionServeurAdministre.empty() || FDecide) return;
  FDecide = true;
  // Equality ends the run too: a console at 5.4 with a best of 5.4 has nothing to install, and the
  // same holds when no version was retained.
  if (!(FMeilleureVersion > FVersionActuelle))
  {
    Terminer();
    return;
  }
  TracerMajConsole("Meilleure version %s", {FMeilleureVersion.EnChaine(".")});
  const auto finir = [this, presence = std::weak_ptr<void>(FPresence)](bool AArretDemande, std::exception_ptr AErreur) {
    // Tested before any use of this: the weak pointer expires with the application, whereas the
    // update client may keep a copy of this function longer.
    if (presence.expired()) return;
    if (AErreur)
    {
      Terminer();
      TIssueEchange issue;
      issue.Erreur = AErreur;
      TracerMajConsole("Exception %s", {issue.MessageErreur()});
      return;
    }
    // Asked to stop, the program waits for the update service's stop.
    if (!AArretDemande) Terminer();
  };
  // The update service may not be ready yet: it started with this mode, beside the
  // connections that decided. Asked once it is, or once its delay is over.
  DictionnaireExtensions().GetExtension<IClientSvcMaj>()->AttendreConnexionServiceMaj(
      [this, presence = std::weak_ptr<void>(FPresence), finir](std::exception_ptr) {
        if (presence.expired()) return;
        // The error of the wait is deliberately left unnamed and unread: the update is requested
        // even after a failed wait, and its own outcome is what finir receives.
        try
        {
          DictionnaireExtensions().GetExtension<IClientSvcMajSecondaire>()->MettreAJourVersion(FMeilleureVersion, true, true, finir);
        }
        catch (...)
        {
          // A lookup or a request that throws would not call finir by itself, and the loop would
          // go on with nothing left to stop it.
          finir(false, std::current_exception());
        }
      });
}

void TApplicationAdminServeurPourMaJ::Arreter()
{
  TRef<IGestionTraitementDiffere> traitements;
  // Emptied before the list is cleared, because queued reports hold bare pointers to the
  // connections destroyed below.
  if (DictionnaireExtensions().TryGetExtension(traitements)) traitements->Vider();
  // The connections close while the loop can still carry their channels' ends.
  FListeConnexionServeurAdministre.clear();
  TApplicationKovalinBoucle::Arreter();
}

void TApplicationAdminServeurPourMaJ::Finaliser()
{
  // Normally empty after Arreter; clearing again costs nothing and covers an end that did not pass
  // through it.
  FListeConnexionServeurAdministre.clear();
  SupprimerExtension(IClientSvcMajSecondaire::IID);
  SupprimerExtension(IClientSvcMaj::IID);
  SupprimerExtension(ISessionsClientsHttp::IID);
  SupprimerExtension(IListeServeursAdministresADistance::IID);
  SupprimerExtension(IGestionTraitementDiffere::IID);
  // Released after the update client, whose logging callback writes to this trace.
  FTrace.reset();
  TApplicationKovalinBoucle::Finaliser();
}
