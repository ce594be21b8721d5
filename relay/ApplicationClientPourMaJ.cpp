/*
 * Runs a program whose only task is to bring itself up to date, by two routes chosen after the
 * update service is reached. With a stored server address, a four-state machine connects to that
 * server; the link's callbacks compare versions, start an install when the result is a mandatory
 * update, and move the machine along until its disconnecting state ends the run. With no address,
 * the latest version is installed directly and the completion ends the run. Work is asynchronous
 * on the main loop, so completions test a weak presence token before they touch members. Teardown
 * order matters because the module borrows the data link.
 */
#include "relay/ApplicationClientPourMaJ.h"
#include "framework/peers/AppelSansAttente.h"
#include "relay/MigrationConfiguration.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplDossierSpecial.h"
#include "framework/application/ImplRecuperateurConfiguration.h"
#include "framework/application/PersistanceParametresApplicatif.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/I_Attente.h"
#include "framework/core/JournalException.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/Path.h"
#include "framework/core/TraceSimple.h"
#include "framework/http/SessionsClientsHttp.h"
#include "framework/peers/ConnecteurReseau.h"
#include "framework/peers/InterlocuteurReseau.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/transport/I_KvClientServeur.h"
#include "framework/transport/KvClient.h"
#include "platform/core/BoucleEvenements.h"
#include "relay/PersonnalisationZororo.h"
#include "relay/StockageConnexionServeurPourMaj.h"
#include "framework/security/UtilitaireInfoProtection.h"
#include "framework/updates/ClientBasNiveauSvcMaj.h"

KV_CLASSE_IMPL(TClientSvcMajPourMaj)
KV_CLASSE_IMPL(TEtatClientPourMaJDeconnecte)
KV_CLASSE_IMPL(TEtatClientPourMaJEnCoursDeConnexion)
KV_CLASSE_IMPL(TEtatClientPourMaJConnecte)
KV_CLASSE_IMPL(TEtatClientPourMaJEnCoursDeDeconnexion)
KV_CLASSE_IMPL(TMachineAEtatsClientPourMaj)
KV_CLASSE_IMPL(TModuleClientDonneesPourMaJ)
KV_CLASSE_IMPL(TApplicationClientPourMaJ)

KV_RESOURCESTRING(ApplicationClientPourMaJ_RS_ConnexionServiceImpossible, "Connexion impossible au service de mise à jour")

namespace
{
// The kind of invocable-service client the relay gives its peers' invokers.
constexpr std::uint32_t TYPE_CLIENT_SERVICE_INVOCABLE = 8;
// Period of the state machine's timer, one second.
constexpr std::int64_t INTERVALLE_MINUTERIE_MS = 1000;

void Tracer(const std::string& ATexte) { TTraceSimple::Tracer(NOM_TRACE_MAJ, ATexte); }
}  // namespace

// Works in two chained steps: the lookup answers with a version, which is then passed to the
// install. AFin gets the outcome of the step that ended the chain: the lookup's error, or whatever
// the install reports.
void TClientSvcMajPourMaj::InstallerDerniereVersion(TFinSvcMaj<bool> AFin)
{
  // The callback holds this reference, so the object lives until the lookup answers even if the
  // application lets go of it meanwhile.
  TRef<TClientSvcMajPourMaj> moi(this);
  FClientBasNiveau->ChercherDerniereVersion(false, [moi, fin = std::move(AFin)](const TypeVersion& ADerniere, std::exception_ptr AErreur) {
    // A failed lookup stops here: ADerniere is not read and no install starts.
    if (AErreur) return fin(false, AErreur);
    moi->MettreAJourVersion(ADerniere, true, true, fin);
  });
}

// ---------------------------------------------------------------------------

bool TEtatClientPourMaJDeconnecte::TraiterIdle()
{
  // The extension may be unregistered. Only the trace is then lost; the connection is attempted
  // all the same.
  TRef<IInformationsMachineAEtats> infos = ExtensionSiRecensee<IInformationsMachineAEtats>();
  if (infos)
    TTraceSimple::FormatterEtTracer(NOM_TRACE_MAJ, "Tentative de connexion au Serveur : %s:%s",
                                    {infos->GetAdresse(), std::to_string(infos->GetPort())});
  Machine()->ConnecterSiPermis();
  return false;
}

// Reached once SurReceptionHostServeur has put the machine in this state. The link's Deconnexion
// or Desactivation event then moves the machine on to its last state.
bool TEtatClientPourMaJConnecte::TraiterIdle()
{
  Machine()->FermerSiPermis(nullptr, nullptr, nullptr);
  return false;
}

// Terminer belongs to TMachineAEtatsClientPourMaj and not to the base machine, hence the cast.
// With a machine of another type nothing is ended, yet the result is still true.
bool TEtatClientPourMaJEnCoursDeDeconnexion::TraiterIdle()
{
  if (auto* m = dynamic_cast<TMachineAEtatsClientPourMaj*>(Machine())) m->Terminer();
  return true;
}

// ATerminer may be empty: Terminer tests it before calling.
TMachineAEtatsClientPourMaj::TMachineAEtatsClientPourMaj(std::function<void()> ATerminer) : FTerminer(std::move(ATerminer))
{
}

// An identifier of 0 means no timer was programmed. The loop is looked up again and tested, as it
// may no longer exist when the machine is destroyed.
TMachineAEtatsClientPourMaj::~TMachineAEtatsClientPourMaj()
{
  if (FMinuterie)
    if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->AnnulerMinuterie(FMinuterie);
}

// Each state is built with this machine, which it later reaches through Machine() when its idle
// step runs.
void TMachineAEtatsClientPourMaj::DeclarerEtats()
{
  AjouterEtat(new TEtatClientPourMaJDeconnecte(this));
  AjouterEtat(new TEtatClientPourMaJEnCoursDeConnexion(this));
  AjouterEtat(new TEtatClientPourMaJConnecte(this));
  AjouterEtat(new TEtatClientPourMaJEnCoursDeDeconnexion(this));
}

// Starts the base machine on AClient first, then programs the timer. If there is no main loop,
// FMinuterie stays 0 and a later start tries again.
void TMachineAEtatsClientPourMaj::Demarrer(IGestionClient* AClient)
{
  TMachineAEtatsClientKovalin::Demarrer(AClient);
  // The test keeps a second start from programming another timer: the first identifier would be
  // overwritten and the destructor could no longer cancel that timer.
  if (!FMinuterie)
    if (IBoucleEvenements* boucle = BouclePrincipale()) FMinuterie = boucle->ProgrammerMinuterie(INTERVALLE_MINUTERIE_MS, [] {});
}

// ---------------------------------------------------------------------------

std::string TexteCompatibilitePourMaj(TypeCompatibiliteApplications AResultat)
{
  switch (AResultat)
  {
    case CA_MiseAJourInutile: return "Mise à jour inutile";
    case CA_MiseAJourPossible: return "Mise à jour possible";
    case CA_MiseAJourObligatoire: return "Mise à jour obligatoire";
    case CA_InstallationMillesimeObligatoire: return "???";
    case CA_VersionsCompatibles: return "Versions compatibles";
    case CA_VersionsIncompatibles: return "Versions incompatibles";
    case CA_ApplicationsIncompatibles: return "Applications incompatibles";
  }
  // The switch has no default, so a value without a case lands here and is traced as its number.
  return std::to_string(static_cast<int>(AResultat));
}

// Gives the second half of the compatibility trace. For example CA_MiseAJourObligatoire with
// CIA_VersionsIncompatibles makes the line end in "Mise à jour obligatoire (Versions
// incompatibles)".
std::string TexteCauseCompatibilitePourMaj(TypeCompatibiliteApplications AResultat, TypeCauseIncompatibiliteApplication ACause)
{
  // These three results refuse nothing, so ACause is ignored and the text is empty.
  if (AResultat == CA_MiseAJourInutile || AResultat == CA_MiseAJourPossible || AResultat == CA_VersionsCompatibles)
    return std::string();
  switch (ACause)
  {
    case CIA_ProduitsIncompatibles: return "(Produits incompatibles)";
    case CIA_ApplicationsIncompatibles: return "(Applications incompatibles)";
    case CIA_DistributionsIncompatibles: return "(Distributions incompatibles)";
    case CIA_VersionsIncompatibles: return "(Versions incompatibles)";
    default: break;
  }
  // The cause's own number: the result is already written beside it.
  return Format("(%d)", {static_cast<std::int32_t>(ACause)});
}

// Makes the module the link's owner and subscribes it to three of the link's events. The handlers
// capture a bare this, so they must be removed before the module goes; Detacher does that from the
// destructor.
TModuleClientDonneesPourMaJ::TModuleClientDonneesPourMaJ(const TypeProduitsKovalin& AProduits,
                                                         const TypeGenresApplicationKovalin& AApplications,
                                                         IStockageConnexionServeurPourMaj* AStockage,
                                                         IClientSvcMajSecondaire* AClientSvcMaj,
                                                         IMachineAEtatsClientKovalin* AMachine, TKvClientDonnees* AClient)
    : TObjetInterfacable(true),
      FProduits(AProduits),
      FApplications(AApplications),
      FStockage(AStockage),
      FClientSvcMaj(AClientSvcMaj),
      FMachine(AMachine),
      FClient(AClient)
{
  // Without a link there is nothing to own or subscribe to; GetClient and
  // GetGestionnaireInvocateurs then return null.
  if (!FClient) return;
  FClient->SetProprietaire(this);
  auto& evenements = FClient->GetGestionnaireEvenements();
  // The value returned by Abonner is kept because Detacher needs it to remove this same
  // subscription.
  FAbonnementMaj = evenements.GetInvocateur<TEvenementMettreAJour>().Abonner(
      [this](const TEnvoiHostServeur& AHost, TypeCompatibiliteApplications ACompatibilite, TDemandeMiseAJour& ADemande) {
        SurMettreAJour(AHost, ACompatibilite, ADemande);
      });
  FAbonnementFormat = evenements.GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Abonner(
      [this](const std::string&, const std::string&) { SurMauvaisFormatEchangeDonnees(); });
  FAbonnementErreur = evenements.GetInvocateur<TEvenementErreurSocketTCP>().Abonner(
      [this](TErrorEvent, std::int32_t ACode) { SurErreurSocketTCP(ACode); });
}

TModuleClientDonneesPourMaJ::~TModuleClientDonneesPourMaJ() { Detacher(); }

// Undoes the constructor's work. FClient becomes null at the end, so a second call does nothing.
void TModuleClientDonneesPourMaJ::Detacher()
{
  if (!FClient) return;
  // Ownership is cleared only if it is still this module's; an owner set since then stays in
  // place.
  if (FClient->Proprietaire() == this) FClient->SetProprietaire(nullptr);
  auto& evenements = FClient->GetGestionnaireEvenements();
  evenements.GetInvocateur<TEvenementMettreAJour>().Desabonner(FAbonnementMaj);
  evenements.GetInvocateur<TEvenementMauvaisFormatEchangeDonnees>().Desabonner(FAbonnementFormat);
  evenements.GetInvocateur<TEvenementErreurSocketTCP>().Desabonner(FAbonnementErreur);
  FClient = nullptr;
}

TKvClient* TModuleClientDonneesPourMaJ::GetClient() { return FClient; }

void TModuleClientDonneesPourMaJ::SurEvenement(TKvClientServeur&, TEvenementClientServeur AEvenement, std::int32_t)
{
  switch (AEvenement)
  {
    // A connection is only traced here. The machine becomes connected later, in
    // SurReceptionHostServeur, when the server's own information has arrived.
    case TEvenementClientServeur::Connexion:
      Tracer("Connexion au Serveur réussie !");
      break;
    // Both ways of losing the link lead to the disconnecting state, whose idle step ends the
    // program.
    case TEvenementClientServeur::Desactivation:
    case TEvenementClientServeur::Deconnexion:
      if (FMachine) FMachine->PasserEnCoursDeDeconnexion();
      break;
    default:
      break;
  }
}

TGestionnaireInvocateursMultiples* TModuleClientDonneesPourMaJ::GetGestionnaireInvocateurs()
{
  return FClient ? &FClient->GetGestionnaireEvenements() : nullptr;
}

// The mode and the delay are ignored: no reconnection is planned here. Only AFermer closes the
// link, and with false the call has no effect.
void TModuleClientDonneesPourMaJ::DeconnecterApplicatif(TypeModeDeconnexionApplicatif, std::int64_t, bool AFermer)
{
  if (AFermer && FClient) FClient->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, false);
}

// Answers the link's RappelCompatibilite. The result goes back to the link, with ACause filled in
// by the comparison; the install itself is started elsewhere, by SurMettreAJour.
TypeCompatibiliteApplications TModuleClientDonneesPourMaJ::SurVerificationHostServeur(const TEnvoiHost& AHost,
                                                                                      TypeCauseIncompatibiliteApplication& ACause)
{
  TProgrammeCourant programme;
  // If the extension is not registered, programme keeps its default values and the comparison
  // still runs.
  if (TRef<IInformationApplication> information = ExtensionSiRecensee<IInformationApplication>())
  {
    programme.Version = information->Version();
    programme.PaysDistribution = information->PaysDistribution();
  }
  const TypeCompatibiliteApplications r =
      CompatibiliteHostServeur(AHost, programme, 4, 0, 0, FProduits, FApplications, ACause);
  TTraceSimple::FormatterEtTracer(NOM_TRACE_MAJ, "Résultat du test de compatibilité : %s %s",
                                  {TexteCompatibilitePourMaj(r), TexteCauseCompatibilitePourMaj(r, ACause)});
  // For these two results the stored server is forgotten; a start that finds no stored address
  // installs the latest version instead of connecting. The other results, CA_VersionsIncompatibles
  // among them, keep the server.
  if ((r == CA_InstallationMillesimeObligatoire || r == CA_ApplicationsIncompatibles) && FStockage) FStockage->OublierServeur();
  return r;
}

// Accepts whatever server information reaches it: the compatibility verdict is given in
// SurVerificationHostServeur.
bool TModuleClientDonneesPourMaJ::SurReceptionHostServeur(const TEnvoiHostServeur& AHost)
{
  if (FMachine) FMachine->PasserConnecte();
  TTraceSimple::FormatterEtTracer(NOM_TRACE_MAJ, "Réception info host serveur (Version = %s)", {AHost.FVersion.EnChaine()});
  return true;
}

void TModuleClientDonneesPourMaJ::SurMettreAJour(const TEnvoiHostServeur& AHost, TypeCompatibiliteApplications ACompatibilite,
                                                 TDemandeMiseAJour& ADemande)
{
  // Only a mandatory update is installed, and one at a time. On this early return ADemande is left
  // untouched, so the request stays with its sender.
  if (ACompatibilite != CA_MiseAJourObligatoire || FMiseAJourEnCours || !FClientSvcMaj) return;
  // Set before the call: if the completion ran inside MettreAJourVersion, setting it afterwards
  // would leave it true for good and block later requests.
  FMiseAJourEnCours = true;
  Tracer("Lancement de la mise à jour.");
  // Asks for the server's own version, not the latest one. Prendre hands over the request's
  // completion, which the lambda must then call itself.
  FClientSvcMaj->MettreAJourVersion(AHost.FVersion, false, true,
                                    [this, presence = std::weak_ptr<void>(FPresence), fin = ADemande.Prendre()](
                                        bool AArret, std::exception_ptr AErreur) {
                                      // The module may be destroyed before the install ends. Its
                                      // FPresence is then gone, and neither the flag nor the trace
                                      // is touched.
                                      if (!presence.expired())
                                      {
                                        // Cleared on failure as well as success, so that a later
                                        // request can start an update again.
                                        FMiseAJourEnCours = false;
                                        if (AErreur)
                                          try
                                          {
                                            // An exception_ptr gives no direct access to its
                                            // exception; rethrowing it is how its text is
                                            // obtained.
                                            std::rethrow_exception(AErreur);
                                          }
                                          catch (const std::exception& e)
                                          {
                                            TTraceSimple::FormatterEtTracer(
                                                NOM_TRACE_MAJ, "Exception \"%s\" lors du lancement de la mise à jour.", {std::string(e.what())});
                                          }
                                        else
                                          Tracer(AArret ? "Lancement de la mise à jour réussi." : "Échec du lancement de la mise à jour.");
                                      }
                                      // Outside the presence test, because whoever made the
                                      // request waits for an answer even when the module is gone.
                                      // It gets true only without error and with a stop asked for:
                                      // no error but AArret false gives false.
                                      fin(!AErreur && AArret);
                                    });
}

// Exceptions are held here so that none travels back into the link that raised the event.
void TModuleClientDonneesPourMaJ::SurMauvaisFormatEchangeDonnees()
{
  try
  {
    if (FStockage) FStockage->OublierServeur();
  }
  catch (...)
  {
    // The settings file could not be written: the next run asks the same server again.
    JournaliserExceptionCourante("Oubli du serveur mémorisé pour la mise à jour");
  }
}

// Only traces the failure; the machine's state is not changed here.
void TModuleClientDonneesPourMaJ::SurErreurSocketTCP(std::int32_t AErrorCode)
{
  TTraceSimple::FormatterEtTracer(NOM_TRACE_MAJ, "Échec de la connexion au Serveur (Erreur réseau #%d)", {AErrorCode});
}

// ---------------------------------------------------------------------------

TApplicationClientPourMaJ::TApplicationClientPourMaJ(IInformationApplication* AInformationApplication,
                                                     IContexteExecution* AContexteExecution, TypeProduitKovalin AGenreProduit,
                                                     const std::string& ANomProduit,
                                                     const TypeProduitsKovalin& AProduitsCompatibles,
                                                     const TypeGenresApplicationKovalin& AApplicationsCompatibles,
                                                     TypeGenreApplicationKovalin AGenreApplication)
    : TApplicationKovalinBoucle(AInformationApplication, AContexteExecution, false),
      FGenreProduit(AGenreProduit),
      FNomProduit(ANomProduit),
      FProduitsCompatibles(AProduitsCompatibles),
      FApplicationsCompatibles(AApplicationsCompatibles),
      FGenreApplication(AGenreApplication)
{
}

// Defined here because the header only declares TTraceSimple, and unique_ptr needs the full type
// to delete it.
TApplicationClientPourMaJ::~TApplicationClientPourMaJ() = default;

// Only asks the main loop to stop; releasing things is left to Arreter and Finaliser. The state
// machine, the update client, a failed start and the direct install all end the run through it.
void TApplicationClientPourMaJ::Terminer()
{
  if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
}

// Builds the objects and registers them as extensions, but opens no connection: that is for
// Demarrer. The order follows their needs, settings first, then the update client, the server
// storage, the link, the machine and the module.
void TApplicationClientPourMaJ::Initialiser()
{
  TApplicationKovalinBoucle::Initialiser();
  TRef<IInformationApplication> information = GetInformationApplication();
  TRef<IDossierSpecial> dossier = GetDossierSpecial();

  AjouterExtension(ISessionsClientsHttp::IID,
                   TRef<ISessionsClientsHttp>(NouveauRef<TSessionsClientsHttp>(information.get(), dossier.get(), true).get()));
  TRef<IRecuperateurConfiguration> recuperateur(NouveauRef<TRecuperateurConfiguration>(information.get(), dossier.get()));
  // The relay's own settings file, which holds the update client's settings.
  TRef<TPersistanceParametresApplicatif> principal =
      TPersistanceParametresApplicatif::CreateConfigXcfg(dossier.get(), NDS_Application, std::string(), recuperateur.get());
  // Done before the settings are handed to the update client and the server storage, which could
  // otherwise read values from before the migration.
  MigrerConfigurationVersionnee(FichierConfigurationVersionnee(dossier.get()), principal.get());
  TRef<IPersistanceParametresApplicatif> parametres(principal.get());
  DictionnaireExtensions().GetExtension<IListePersistanceParametresApplicatif>()->Ajouter(parametres.get());

  TypeCollaborateursClientSvcMaj c;
  c.InformationApplication = information;
  c.Attente = DictionnaireExtensions().GetExtension<IAttente>();
  c.Persistance = parametres;
  c.Evenements = &GestionnaireInvocateursMultiples();
  c.TerminerApplication = [this] { Terminer(); };
  c.Journaliser = [](const std::string& ATexte) { Tracer(ATexte); };
  TypeParamClientSvcMaj param;
  param.OptionsMaj = TypeOptionsSvcMaj{osmMajAutomatique};
  param.HeureMaj = 0;
  param.MajDemarrage = true;
  // The collaborators are moved into the client, so c must not be used after this line.
  auto clientBasNiveau = NouveauRef<TClientBasNiveauSvcMajNonGraphiqueAvecBase>(std::move(c), param, false);
  FClientSvcMaj = TRef<IClientSvcMajSecondaire>(
      NouveauRef<TClientSvcMajPourMaj>(TRef<IClientBasNiveauSvcMaj>(clientBasNiveau.get()).get()).get());
  // One object is registered under two interfaces, and Finaliser has to remove both.
  AjouterExtension(IClientSvcMaj::IID, TRef<IClientSvcMaj>(FClientSvcMaj.get()));
  AjouterExtension(IClientSvcMajSecondaire::IID, FClientSvcMaj);

  FTrace = std::make_unique<TTraceSimple>(
      NOM_TRACE_MAJ, TPath::Combine({DossierJournauxApplication(dossier.get()), "TracesMaj", "MisesAJour.traces"}), true, 1, false);
  if (TLigneDeCommande::ParametrePresent("traces")) FTrace->Activer(1);
  TTraceSimple::FormatterEtTracer(NOM_TRACE_MAJ, "Lancement de la mise à jour de %s dans le contexte \"%s\"",
                                  {FNomProduit + " " + information->LibelleVersion(4, 0), dossier->DossierDonnees()});

  // Shares its settings object with the update client, so both work on the same persistence.
  FStockage = TRef<IStockageConnexionServeurPourMaj>(NouveauRef<TStockageConnexionServeurPourMaj>(parametres.get()).get());
  AjouterExtension(IStockageConnexionServeurPourMaj::IID, FStockage);

  // The main loop is dereferenced untested: it must exist by now.
  FClientDonnees = NouveauRef<TKvClientDonnees>(*BouclePrincipale(), information.get(), nullptr);
  FClientDonnees->SetKeepAlive(true);

  // Link and machine come before the module, whose constructor takes both and subscribes at once.
  FMachine = NouveauRef<TMachineAEtatsClientPourMaj>([this] { Terminer(); });
  AjouterExtension(IMachineAEtatsClientKovalin::IID, TRef<IMachineAEtatsClientKovalin>(FMachine.get()));

  FModuleClientDonnees = TRef<IGestionClientDonnees>(
      NouveauRef<TModuleClientDonneesPourMaJ>(FProduitsCompatibles, FApplicationsCompatibles, FStockage.get(),
                                              FClientSvcMaj.get(), TRef<IMachineAEtatsClientKovalin>(FMachine.get()).get(),
                                              FClientDonnees.get())
          .get());

  // Registered empty; DemarrerAvecService fills in the address and port, which the disconnected
  // state reads for its trace.
  TRef<IInformationsMachineAEtats> infos(NouveauRef<TInformationsMachineAEtats>().get());
  FInformationsMachine = TRef<IInterface>(infos.get());
  AjouterExtension(IInformationsMachineAEtats::IID, infos);
}

// Returns before the outcome is known. The rest of the start runs in the callback, so its failures
// are reported there and not thrown to the caller.
void TApplicationClientPourMaJ::Demarrer()
{
  TApplicationKovalinBoucle::Demarrer();
  FClientSvcMaj->Demarrer();
  // The rest once the service is ready; without it the start fails as it would have here.
  FClientSvcMaj->AttendreConnexionServiceMaj([this, presence = std::weak_ptr<void>(FPresence)](std::exception_ptr) {
    // Finaliser drops FPresence, so a late answer stops here before it touches any member.
    if (presence.expired()) return;
    try
    {
      // The callback's own error is not read: the connection state decides. Throwing sends this
      // failure down the same path as one from DemarrerAvecService.
      if (!FClientSvcMaj->GetConnecte()) throw Exception(LoadResString(ApplicationClientPourMaJ_RS_ConnexionServiceImpossible));
      DemarrerAvecService();
    }
    catch (const EAbort&)
    {
      // A quiet end: no message is reported and no exit code is set here, unlike the branch below.
      Terminer();
    }
    catch (const Exception& e)
    {
      // An empty message is not shown, but the exit code is still set to 2.
      if (!e.Message().empty()) SignalerEchecDemarrage(e.Message());
      // A program that could not start must not end with the status of success.
      DefinirCodeSortieApplication(2);
      Terminer();
    }
  });
}

// Chooses between the two routes on the stored address. Both finish asynchronously and end in
// Terminer, through the machine's last state or through the install's completion.
void TApplicationClientPourMaJ::DemarrerAvecService()
{
  const std::string adresse = FStockage->GetAdresseServeur();
  if (!adresse.empty())
  {
    TRef<IInformationsMachineAEtats> infos = DictionnaireExtensions().GetExtension<IInformationsMachineAEtats>();
    // Address and port must be in place before the machine starts, as its first state reads them.
    infos->SetAdresse(adresse);
    infos->SetPort(FStockage->GetPortServeur());
    TRef<IFabriqueInvocateursInterlocuteurs> fabrique(
        NouveauRef<TFabriqueInvocateursInterlocuteurs>(TYPE_CLIENT_SERVICE_INVOCABLE,
                                                       DictionnaireExtensions().GetExtension<IAttente>().get(),
                                                       NouveauRef<TTimeoutInterlocuteur>().get())
            .get());
    // Held as a plain IInterface just to keep the object alive until Arreter; the same goes for
    // FConnecteur.
    FFabrique = TRef<IInterface>(fabrique.get());
    TRef<TConnecteurReseau> connecteur = NouveauRef<TConnecteurReseau>(FClientDonnees.get(), fabrique.get());
    FConnecteur = TRef<IInterface>(static_cast<IConnecteurReseau*>(connecteur.get()));
    FInterlocuteurApp = TRef<IInterlocuteur>(
        NouveauRef<TInterlocuteurReseau>(0, connecteur.get(),
                                         TUtilitaireInfoProtection::ConstruireInfoStd(GetInformationApplication().get()).get(),
                                         false)
            .get());
    // Comes last, so that the connector and the peer already exist on the link when the machine
    // begins to connect.
    FMachine->Demarrer(FModuleClientDonnees.get());
  }
  else
  {
    // InstallerDerniereVersion is not part of IClientSvcMajSecondaire, so the object is asked for
    // the interface that has it; Initialiser created it as a TClientSvcMajPourMaj, which provides
    // it.
    TRef<IClientSvcMajPourMaj> pourMaj = Supports<IClientSvcMajPourMaj>(FClientSvcMaj.get());
    // The state machine is never started on this route, so the completion must end the program
    // itself. The error is passed on before the presence test because that step needs no member.
    pourMaj->InstallerDerniereVersion([this, presence = std::weak_ptr<void>(FPresence)](bool, std::exception_ptr AErreur) {
      JournaliserEchecAppel(AErreur, "Installation de la dernière version");
      if (!presence.expired()) Terminer();
    });
  }
}

// Stops the machine before taking apart the peer and connector it works over. The null tests
// matter: on the direct install route no peer was ever created.
void TApplicationClientPourMaJ::Arreter()
{
  if (FMachine) FMachine->Arreter();
  if (FInterlocuteurApp)
  {
    // Its intermediaries hold it (and it them): closing them lets both go.
    if (auto* reseau = dynamic_cast<TInterlocuteurReseau*>(FInterlocuteurApp.get())) reseau->FermerIntermediaires();
    // Marked unroutable before the reference is dropped, since other holders could keep the object
    // alive a little longer.
    FInterlocuteurApp->SetRoutable(false);
    FInterlocuteurApp = nullptr;
  }
  FConnecteur = nullptr;
  FFabrique = nullptr;
  TApplicationKovalinBoucle::Arreter();
}

void TApplicationClientPourMaJ::Finaliser()
{
  // Dropped first, so that completions arriving during the teardown below find the application
  // gone.
  FPresence.reset();
  if (FClientDonnees)
  {
    try
    {
      // Closed while module and machine still exist: the link's closing events reach SurEvenement,
      // which calls the machine.
      FClientDonnees->DesactiverCommunication(TypeContexteDesactivation{MDA_Aucun, false}, true);
    }
    catch (...)
    {
      // The program ends either way; the failure is kept for the record.
      JournaliserExceptionCourante("Fermeture de la liaison avec le serveur");
    }
  }
  // From here each registered extension is removed before its member is released, so the registry
  // does not hand out an object being torn down.
  SupprimerExtension(IInformationsMachineAEtats::IID);
  FInformationsMachine = nullptr;
  // Must go before FClientDonnees: the module's destructor calls Detacher, which still uses the
  // link through a plain pointer.
  FModuleClientDonnees = nullptr;
  SupprimerExtension(IMachineAEtatsClientKovalin::IID);
  FMachine = nullptr;
  FClientDonnees = nullptr;
  SupprimerExtension(IStockageConnexionServeurPourMaj::IID);
  FStockage = nullptr;
  SupprimerExtension(IClientSvcMajSecondaire::IID);
  SupprimerExtension(IClientSvcMaj::IID);
  FClientSvcMaj = nullptr;
  SupprimerExtension(ISessionsClientsHttp::IID);
  // Released after the update client, whose Journaliser callback writes through this trace's name.
  FTrace.reset();
  // The base class is finished last, mirroring Initialiser, where it comes first.
  TApplicationKovalinBoucle::Finaliser();
}
