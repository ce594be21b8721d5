/*
 * Holds the servers the console administers and keeps that collection in step with its source.
 * Demarrer fills it from the single configured server, from the list of remote servers, or from
 * the relay lists on this machine's disk. Later changes come through the remote list's
 * notifications or through a new synchronisation of the local lists, and subscribers hear of them
 * through FAbonnes. Starting a local relay runs in stages: installation with a callback, then a
 * timer that rereads the lists until the new relay answers or time runs out. FSoiMeme, a shared
 * cell pointing to the manager, is emptied in the destructor so that queued work, timers and
 * callbacks can tell that it has gone.
 */
#include "console/servers/GestionServeursAdministres.h"

#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/GestionSignalementServeursAdministrables.h"
#include "console/servers/GuetSocketsLocaux.h"
#include "console/ui/forms/KVFichePatience.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/PersistanceInfosServeursAdministres.h"
#include "framework/application/ServiceControlManager.h"
#include "framework/core/Dates.h"
#include "framework/core/Guid.h"
#include "framework/core/I_Attente.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/core/Path.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TAbonneListeServeursAdministresADistance)
KV_CLASSE_IMPL(TTraitementDiffereAjoutServeurADistance)
KV_CLASSE_IMPL(TGestionServeursAdministres)

namespace
{
// Key of the single server in the collection: in that mode no list supplies an identifier.
constexpr const char* IDENTIFIANT_MONO_SERVEUR = "tcp";
// Counted from the end of the installation, not from the user's request. With a beat of 200 ms it
// allows about 75 rereadings of the lists.
constexpr std::int64_t DELAI_DEMARRAGE_SERVEUR_LOCAL_MS = 15000;
constexpr std::int64_t PAS_ATTENTE_SERVEUR_LOCAL_MS = 200;

// ASur: the question removes something: "Non" is its default.
bool Oui(const std::string& AQuestion, bool ASur = false)
{
  // An answer other than RMS_Oui counts as a refusal.
  return QuestionMessageSimple(AQuestion, "", ASur ? OMS_NonParDefaut : 0) == RMS_Oui;
}

// The folder of a path, up to and including its last separator.
std::string DossierDe(const std::string& AChemin)
{
  // The separator is kept: "/a/b/c" gives "/a/b/", and a path without a slash gives an empty
  // string.
  const std::size_t p = AChemin.find_last_of('/');
  return p == std::string::npos ? std::string() : AChemin.substr(0, p + 1);
}
}  // namespace

// ---------------------------------------------------------------------------

void TAbonneListeServeursAdministresADistance::SurAjoutServeurAdministreADistance(const std::string& AIdentifiant)
{
  // Without a manager the notification is dropped; the manager's destructor both unsubscribes and
  // detaches this object.
  if (FGestion) FGestion->SurAjoutServeurListe(AIdentifiant);
}

void TAbonneListeServeursAdministresADistance::SurModificationServeurAdministreADistance(const std::string& AIdentifiant)
{
  if (FGestion) FGestion->SurModificationServeurListe(AIdentifiant);
}

void TAbonneListeServeursAdministresADistance::SurSuppressionServeurAdministreADistance(const std::string& AIdentifiant)
{
  if (FGestion) FGestion->SurSuppressionServeurListe(AIdentifiant);
}

// FGestion is the manager's shared cell, not the manager itself. Its destructor empties the cell,
// so an addition still queued at that moment is abandoned instead of running on a destroyed
// object.
std::uint8_t TTraitementDiffereAjoutServeurADistance::GetEtat(bool AApplicationTerminee)
{
  if (!*FGestion) return ETD_Abandonner;
  return TTraitementDiffere::GetEtat(AApplicationTerminee);
}

void TTraitementDiffereAjoutServeurADistance::Executer()
{
  if (TGestionServeursAdministres* gestion = *FGestion) gestion->AjouterServeurDeLaListe(FIdentifiant);
}

// ---------------------------------------------------------------------------

TGestionServeursAdministres::TGestionServeursAdministres(
    IInstanciateurGestionServeurAdministre* AInstanciateur, std::string ANomBaseTubes, std::string ATitreMenuAjoutServeur,
    std::string AMessageConfirmationAjoutServeur, std::string AMessageSuppressionSansSWin,
    std::string AMessageSuppressionAvecSWin, const TypeInfosAdministrationADistance& AInfosAdministrationADistance,
    IListeServeursAdministresADistance* AListeServeursADistance, IGestionTraitementDiffere* AGestionTraitementDiffere,
    IInformationApplication* AInformationApplication, IAttente* AAttente, IDossierSpecial* ADossierSpecial,
    IDOMDocument* AInfoProtection)
    : TObjetInterfacable(true),
      FInformationApplication(AInformationApplication),
      FAttente(AAttente),
      FDossierSpecial(ADossierSpecial),
      FInstanciateur(AInstanciateur),
      FListeServeursADistance(AListeServeursADistance),
      FGestionTraitementDiffere(AGestionTraitementDiffere),
      FInfosAdministrationADistance(AInfosAdministrationADistance),
      FNomBaseTubes(std::move(ANomBaseTubes)),
      FInfoProtection(AInfoProtection),
      FTitreMenuAjoutServeur(std::move(ATitreMenuAjoutServeur)),
      FMessageConfirmationAjoutServeur(std::move(AMessageConfirmationAjoutServeur)),
      FMessageConfirmationSuppressionServeurSansSWin(std::move(AMessageSuppressionSansSWin)),
      FMessageConfirmationSuppressionServeurAvecSWin(std::move(AMessageSuppressionAvecSWin)),
      FAbonnes(CreerInvocateurMultiple(TypeInfo<IAbonneGestionServeursAdministres>(), geiAbandonner)),
      FSoiMeme(std::make_shared<TGestionServeursAdministres*>(this))
{
  // Decided once, here: the single server takes precedence, and remote mode needs a list that is
  // active at this moment.
  FModeADistance = !ModeMonoServeur() && FListeServeursADistance && FListeServeursADistance->GetActive();
  // Default system actions, kept as replaceable functions so that DefinirActionsSysteme can
  // substitute them one by one.
  FActions.ServiceInstalle = [](const std::string& ANom) { return TServiceControlManager::ServiceNTEstInstalle(ANom); };
  FActions.SupprimerService = [](const std::string& ANom) { TServiceControlManager::DesinstallerServiceNT(ANom); };
  FActions.TerminerApplication = [] {
    if (IBoucleEvenements* boucle = BouclePrincipale()) boucle->Arreter();
  };
  FActions.Horloge = [] { return TickCountActuel(); };
  // Only local mode has a list on disk and a receiver of announcements. In the other modes both
  // pointers stay null, which is why the methods that use them test them first.
  if (ModeLocal())
  {
    FPersistanceInfosServeurs = std::make_unique<TPersistanceInfosServeursAdministres>(
        FInformationApplication.get(), FDossierSpecial.get(), FInformationApplication->CodeGenreApplication());
    FSignalement = NouveauRef<TGestionSignalementServeursAdministrables>(this, FGestionTraitementDiffere.get(), FNomBaseTubes,
                                                                        FAttente.get(), FInfoProtection.get());
  }
  FAbonneListe = NouveauRef<TAbonneListeServeursAdministresADistance>(this);
  if (FListeServeursADistance) FListeServeursADistance->GetAbonnes()->Abonner(FAbonneListe.get(), false);
}

// The shared cell is emptied before anything else, so callbacks triggered by the steps below
// already find no manager. The sources of events are then cut one after the other, and the servers
// go only once nothing can add to them.
TGestionServeursAdministres::~TGestionServeursAdministres()
{
  *FSoiMeme = nullptr;
  // Cancels the timer and hides the patience window while the members they use still exist.
  FinirDemarrageLocal();
  // No announcement reaches a manager on its way out.
  if (FSignalement) FSignalement->Fermer();
  FSignalement = nullptr;
  if (FListeServeursADistance) FListeServeursADistance->GetAbonnes()->Desabonner(FAbonneListe.get());
  FAbonneListe->Detacher();
  FEntiteInstanciateurServeurs = nullptr;
  // Last in, first out, as the subscribers saw them come.
  while (!FServeurs.empty()) FServeurs.pop_back();
}

// An empty function leaves the current action in place, so a caller may replace just one of them.
void TGestionServeursAdministres::DefinirActionsSysteme(TypeActionsSysteme AActions)
{
  if (AActions.ServiceInstalle) FActions.ServiceInstalle = std::move(AActions.ServiceInstalle);
  if (AActions.SupprimerService) FActions.SupprimerService = std::move(AActions.SupprimerService);
  if (AActions.TerminerApplication) FActions.TerminerApplication = std::move(AActions.TerminerApplication);
  if (AActions.Horloge) FActions.Horloge = std::move(AActions.Horloge);
}

IAbonneGestionServeursAdministres& TGestionServeursAdministres::Abonnes()
{
  return FAbonnes->Declencheur<IAbonneGestionServeursAdministres>();
}

TRef<IInvocateurMultiple> TGestionServeursAdministres::GetAbonnes() { return FAbonnes; }

// Linear search returning end() when the identifier is unknown. Ajouter refuses duplicates, so
// there is at most one match.
std::vector<TGestionServeursAdministres::TEntree>::iterator TGestionServeursAdministres::Trouver(const std::string& AIdentifiant)
{
  return std::find_if(FServeurs.begin(), FServeurs.end(), [&](const TEntree& e) { return e.Identifiant == AIdentifiant; });
}

// Identifiers are unique in the collection. The check comes before the insertion, so a duplicate
// throws and leaves the collection as it was; the callers announce a server only after this call,
// so subscribers never hear of a refused one.
void TGestionServeursAdministres::Ajouter(const std::string& AIdentifiant, TGestionServeurAdministreSignale* AServeur)
{
  if (Trouver(AIdentifiant) != FServeurs.end())
    throw EListError("Serveur administré déjà présent : " + AIdentifiant);
  FServeurs.push_back({AIdentifiant, AServeur});
}

// Does not tell the subscribers: callers that want the removal known announce it first, while the
// server can still be found here. An unknown identifier is ignored.
void TGestionServeursAdministres::Retirer(const std::string& AIdentifiant)
{
  auto it = Trouver(AIdentifiant);
  if (it == FServeurs.end()) return;
  // Out of the collection before it goes: its destruction may reach back here.
  TRef<TGestionServeurAdministreSignale> serveur = std::move(it->Serveur);
  FServeurs.erase(it);
  // Nothing still pending keeps it beyond this point.
  serveur->AnnulerAppels();
  if (FGuetSockets) FGuetSockets->Oublier(AIdentifiant);
}

// In order of insertion. The pointers are plain: they do not keep a server alive once it has been
// removed.
std::vector<TGestionServeurAdministreSignale*> TGestionServeursAdministres::GetServeurs()
{
  std::vector<TGestionServeurAdministreSignale*> r;
  r.reserve(FServeurs.size());
  for (const TEntree& e : FServeurs) r.push_back(e.Serveur.get());
  return r;
}

TGestionServeurAdministreSignale* TGestionServeursAdministres::GetServeur(const std::string& AIdentifiant)
{
  auto it = Trouver(AIdentifiant);
  return it == FServeurs.end() ? nullptr : it->Serveur.get();
}

// An identifier that is not in the collection reads as ESA_Eteint, so callers need no separate
// test for presence.
std::uint8_t TGestionServeursAdministres::GetEtatServeur(const std::string& AIdentifiant)
{
  TGestionServeurAdministreSignale* s = GetServeur(AIdentifiant);
  return s ? s->GetEtat() : ESA_Eteint;
}

// The entity must be stored before the servers are created. Exactly one of the three sources is
// used, and the single server is tested first.
void TGestionServeursAdministres::Demarrer(TEntiteAdministrable* AEntiteInstanciateurServeurs)
{
  FEntiteInstanciateurServeurs = AEntiteInstanciateurServeurs;
  if (ModeMonoServeur())
  {
    // The one case where a failed address resolution is shown and refuses the server: with nothing
    // else to administer, the application is then ended.
    if (!AjouterServeurADistance(FInfosAdministrationADistance.AdresseServeur, FInfosAdministrationADistance.PortServeur,
                                 IDENTIFIANT_MONO_SERVEUR, {}, {}, true))
      FActions.TerminerApplication();
  }
  else if (ModeADistance())
  {
    // Errors are not shown here: a name that does not resolve still gives an entry, so one bad
    // address does not hide the rest of the list.
    for (const TypeServeurAdministreADistance& s : FListeServeursADistance->GetServeurs())
      AjouterServeurADistance(s.AdresseServeur, s.PortServeur, s.Identifiant, s.Nom, s.Description, false);
  }
  else
    SynchroniserServeursLocaux(true);
}

void TGestionServeursAdministres::Arreter()
{
  FEntiteInstanciateurServeurs = nullptr;
  while (!FServeurs.empty()) Retirer(FServeurs.back().Identifiant);
}

// Returns false only when the resolution failed and the caller asked for the error to be shown;
// nothing has been created at that point. A duplicate identifier throws from Ajouter.
bool TGestionServeursAdministres::AjouterServeurADistance(const std::string& AAdresse, std::uint16_t APort,
                                                          const std::string& AIdentifiant, const std::string& ANom,
                                                          const std::string& ADescription, bool AAfficherErreur)
{
  TypeTableauAdressesWinsock adresses;
  std::string erreur;
  bool echec = false;
  try
  {
    // Restricted to IPv4 stream addresses. If the name gives several, only the first is used
    // below.
    adresses = ResoudreAdresses(AAdresse, std::to_string(APort), AF_INET, SOCK_STREAM, 0, AI_PASSIVE);
  }
  catch (const std::exception& E)
  {
    // Kept to be shown, or the server is added on a zero address whose connections fail.
    echec = true;
    erreur = E.what();
  }
  // Also covers a resolution that succeeds with no result: front() on an empty container would be
  // undefined behaviour.
  if (adresses.empty()) adresses.push_back(sockaddr_storage{});
  TRef<TInstanciateurPointDAttacheSocket> point = NouveauRef<TInstanciateurPointDAttacheSocket>(adresses.front());
  if (echec && AAfficherErreur)
  {
    SignalerErreurSimpleSansTitre(erreur);
    return false;
  }
  TRef<TGestionServeurAdministreSignale> serveur = FInstanciateur->Instancier(point.get(), {});
  // Entered in the collection before the announcement, so a subscriber that looks the server up by
  // its identifier finds it, with its address and labels already set.
  Ajouter(AIdentifiant, serveur.get());
  serveur->SetAdresse(AAdresse);
  serveur->SetIdentifiant(AIdentifiant);
  serveur->SetLibelles(ANom, ADescription);
  Abonnes().SurAjoutServeur(serveur.get());
  return true;
}

// The list is read when the queued work runs, not when it was queued, so an address or label
// changed in between is picked up.
void TGestionServeursAdministres::AjouterServeurDeLaListe(const std::string& AIdentifiant)
{
  const TypeServeurAdministreADistance s = FListeServeursADistance->GetServeur(AIdentifiant);
  AjouterServeurADistance(s.AdresseServeur, s.PortServeur, s.Identifiant, s.Nom, s.Description, false);
}

void TGestionServeursAdministres::SurAjoutServeurListe(const std::string& AIdentifiant)
{
  // The addition is queued instead of being done inside the list's own notification. The work
  // receives the shared cell, so it can be dropped if the manager goes first.
  FGestionTraitementDiffere->AjouterTraitement(NouveauRef<TTraitementDiffereAjoutServeurADistance>(AIdentifiant, FSoiMeme).get(),
                                               true);
}

// Only the labels follow. A server whose addition is still queued is not found here and needs
// nothing: its queued work will read the new values.
void TGestionServeursAdministres::SurModificationServeurListe(const std::string& AIdentifiant)
{
  TGestionServeurAdministreSignale* serveur = GetServeur(AIdentifiant);
  if (!serveur) return;
  const TypeServeurAdministreADistance s = FListeServeursADistance->GetServeur(AIdentifiant);
  serveur->SetLibelles(s.Nom, s.Description);
}

void TGestionServeursAdministres::SurSuppressionServeurListe(const std::string& AIdentifiant)
{
  // This reference keeps the server alive until the end of the method, past its removal from the
  // collection. The subscribers are told before that removal.
  TRef<TGestionServeurAdministreSignale> serveur = GetServeur(AIdentifiant);
  if (!serveur) return;
  Abonnes().SurSuppressionServeur(serveur.get());
  Retirer(AIdentifiant);
}

// In remote mode only the list is changed here, and the entity follows through
// SurSuppressionServeurListe. Otherwise the work is done directly: service uninstalled, list
// entries deleted, subscribers told, server removed. A refusal leaves everything untouched.
void TGestionServeursAdministres::SupprimerServeur(TGestionServeurAdministreSignale* AServeur, bool AConfirmer)
{
  if (ModeADistance())
  {
    if (AConfirmer && !Oui(LoadResString(GestionServeursAdministres_RS_ConfirmationSuppressionADistance), true)) return;
    // The entity goes when the list tells its removal back.
    FListeServeursADistance->SupprimerServeur(AServeur->Identifiant());
    return;
  }
  // Keeps the server alive after Retirer has dropped the collection's reference.
  TRef<TGestionServeurAdministreSignale> serveur = AServeur;
  const std::string service = serveur->NomServiceWindows();
  // Read before the question, because the answer selects its wording: the user is told when a
  // system service will be removed as well. A server without a service name is not looked up.
  const bool installe = !service.empty() && FActions.ServiceInstalle(service);
  if (AConfirmer && !Oui(installe ? FMessageConfirmationSuppressionServeurAvecSWin : FMessageConfirmationSuppressionServeurSansSWin, true))
    return;
  if (installe) FActions.SupprimerService(service);
  // The single server of the command line is in no list.
  if (FPersistanceInfosServeurs) FPersistanceInfosServeurs->SupprimerServeur(service);
  // FServeursMachine records the relays that came from the machine's list, the only ones to delete
  // from it.
  if (FServeursMachine.count(serveur->Identifiant()) && FPersistanceInfosServeursMachine)
    FPersistanceInfosServeursMachine->SupprimerServeur(service);
  Abonnes().SurSuppressionServeur(serveur.get());
  Retirer(serveur->Identifiant());
}

// Gives the user's list first, then the machine's if it can be opened. The order matters:
// SynchroniserServeursLocaux keeps the first entry it meets for a given relay. Outside local mode
// the result is empty.
std::vector<TGestionServeursAdministres::TListeLocale> TGestionServeursAdministres::ListesLocales()
{
  std::vector<TListeLocale> r;
  if (!FPersistanceInfosServeurs) return r;
  // The empty execution folder marks the user's list; the methods below rely on it to tell the two
  // lists apart.
  r.push_back({FPersistanceInfosServeurs.get(), {}});
  if (!FPersistanceInfosServeursMachine)
  {
    // The same place below the service's state folder as below the console user's data
    // folder; read only once the service has made it and the console may enter it.
    const std::string propre = DossierDe(FPersistanceInfosServeurs->NomFichier());
    const std::size_t kovalin = propre.find("/Kovalin/");
    if (kovalin != std::string::npos && !FDossiersMachine.Donnees.empty())
    {
      // The +1 drops the leading slash so that the part kept is relative. If M is the folder
      // searched for above, a user's list in "/home/u/M/app/" and a data folder "/var/d" lead to
      // "/var/d/M/app/".
      const std::string dossier = TPath::Combine({FDossiersMachine.Donnees, propre.substr(kovalin + 1)});
      std::error_code ec;
      // Comparing with the user's own folder avoids reading the same list twice. The folder needs
      // read permission to be listed and execute permission to be entered. The error_code overload
      // makes an inaccessible path count as "no folder" instead of throwing.
      if (dossier != propre && std::filesystem::is_directory(dossier, ec) &&
          ::access(dossier.c_str(), R_OK | X_OK) == 0)
        try
        {
          // Opened once and kept. As long as it stays null each call tries again, so a folder that
          // the service creates after the console has started is still found.
          FPersistanceInfosServeursMachine =
              std::make_unique<TPersistanceInfosServeursAdministres>(FInformationApplication.get(), dossier);
        }
        catch (const std::exception& E)
        {
          JournaliserException(E, "Liste des serveurs administrables de la machine");
        }
    }
  }
  if (FPersistanceInfosServeursMachine) r.push_back({FPersistanceInfosServeursMachine.get(), FDossiersMachine.Execution});
  return r;
}

// A failure is treated differently for each list: an error on the user's list goes up to the
// caller, while one on the machine's list is logged and gives false.
bool TGestionServeursAdministres::LireListe(const TListeLocale& AListe, TypeInfosServeurs& AInfos)
{
  if (AListe.DossierExecution.empty())
  {
    AInfos = AListe.Persistance->GetInfosServeursAdministres();
    return true;
  }
  try
  {
    AInfos = AListe.Persistance->GetInfosServeursAdministres();
    return true;
  }
  catch (const std::exception& E)
  {
    // The machine's list belongs to the service's account: one that cannot be read leaves
    // the console with the user's relays.
    JournaliserException(E, "Lecture de la liste des serveurs administrables de la machine");
    return false;
  }
}

// Adds, updates, or removes relays whose version no longer matches. A relay that is merely absent
// from the lists, or whose list cannot be read, stays in the collection. With AInitialisation set,
// subscribers are not notified from here.
void TGestionServeursAdministres::SynchroniserServeursLocaux(bool AInitialisation)
{
  std::set<std::string> vus;
  // Both flags describe the latest pass only, so they are reset before each one.
  FAutresVersions = false;
  FListeIllisible = false;
  for (const TListeLocale& liste : ListesLocales())
  {
    TypeInfosServeurs infos;
    if (!LireListe(liste, infos))
    {
      FListeIllisible = true;
      continue;
    }
    for (const TypeInfosServeurAdministre& s : infos.InfosServeursSignales)
    {
      // Tested before the duplicate check, so an entry that is then skipped still counts.
      if (!(s.Version == FInformationApplication->Version())) FAutresVersions = true;
      // A relay listed in both lists is the user's.
      if (!vus.insert(s.IdentifiantServiceWindows).second) continue;
      SynchroniserServeurLocal(s, liste.DossierExecution, AInitialisation);
      // Remembered so that SupprimerServeur also deletes the entry from the machine's list.
      if (!liste.DossierExecution.empty()) FServeursMachine.insert(s.IdentifiantServiceWindows);
    }
  }
}

void TGestionServeursAdministres::SynchroniserServeurLocal(const TypeInfosServeurAdministre& AInfos,
                                                           const std::string& ADossierExecution, bool AInitialisation)
{
  const std::string& cle = AInfos.IdentifiantServiceWindows;
  const bool memeVersion = AInfos.Version == FInformationApplication->Version();
  // The reference keeps the server alive through the announcement and through Retirer.
  if (TRef<TGestionServeurAdministreSignale> serveur = GetServeur(cle))
  {
    // The relay was updated to another version than the console's, so this console stops
    // administering it. The subscribers are told while the server is still in the collection.
    if (!memeVersion)
    {
      if (!AInitialisation) Abonnes().SurSuppressionServeur(serveur.get());
      Retirer(cle);
      return;
    }
    // Without the labels' notification: the announcement below tells it all.
    serveur->SetNomDescriptif(AInfos.Nom, AInfos.Descriptif);
    serveur->SetCheminExecutable(AInfos.CheminCompletExe);
    serveur->AffecterVersionServeur(AInfos.Version, AInfos.Plateforme, AInfos.PaysDistribution);
    if (!AInitialisation) serveur->AbonnesGestion().Notifier([&](IAbonneGestionServeurAdministre& A) { A.SurSignalement(serveur.get()); });
    GuetterDemarrage(AInfos, ADossierExecution);
    // Tried again at each synchronisation, hence at each 200 ms beat while a local start is being
    // awaited.
    serveur->TenterConnexion();
    return;
  }
  // A relay of another version never enters the collection; only FAutresVersions keeps a trace of
  // it.
  if (!memeVersion) return;
  // The execution folder goes with the pipe name because the machine's relays have their own; it
  // is empty for the user's relays.
  auto point = NouveauRef<TInstanciateurPointDAttacheTubeNomme>(AInfos.NomTubeNomme, ADossierExecution);
  TRef<TGestionServeurAdministreSignale> serveur = FInstanciateur->Instancier(point.get(), AInfos.GUID);
  serveur->SetIdentifiant(cle);
  serveur->SetNomDescriptif(AInfos.Nom, AInfos.Descriptif);
  serveur->SetNomServiceWindows(cle);
  serveur->SetCheminExecutable(AInfos.CheminCompletExe);
  serveur->AffecterVersionServeur(AInfos.Version, AInfos.Plateforme, AInfos.PaysDistribution);
  // Must come before the watch below, whose callback finds the server by this key.
  Ajouter(cle, serveur.get());
  GuetterDemarrage(AInfos, ADossierExecution);
  if (!AInitialisation) Abonnes().SurAjoutServeur(serveur.get());
}

void TGestionServeursAdministres::GuetterDemarrage(const TypeInfosServeurAdministre& AInfos, const std::string& ADossierExecution)
{
  // A relay of the user's own session announces itself; the machine's announces to nobody here.
  if (ADossierExecution.empty()) return;
  std::string chemin;
  // No usable path, no watch: the relay is then tried only at synchronisations.
  if (!CheminTubeNomme(AInfos.NomTubeNomme, chemin, ADossierExecution)) return;
  // A single watcher, created at the first need, serves the machine's relays; the key tells its
  // callback which one has appeared. It captures the shared cell, not this object, so a late call
  // finds a null pointer once the manager has gone.
  if (!FGuetSockets)
    FGuetSockets = std::make_unique<TGuetSocketsLocaux>([soi = FSoiMeme](const std::string& ACle) {
      TGestionServeursAdministres* gestion = *soi;
      if (!gestion) return;
      // Its socket is there: it listens as soon as it has made it.
      if (TRef<TGestionServeurAdministreSignale> serveur = gestion->GetServeur(ACle); serveur && !serveur->EstConnecte())
        serveur->TenterConnexion();
    });
  FGuetSockets->Guetter(AInfos.IdentifiantServiceWindows, chemin);
}

// Collects the executables named by the servers present and by the local lists, then returns the
// one installed closest to the console. The result is empty if none qualifies, which
// DemarrerServeurLocal reports as an error.
std::string TGestionServeursAdministres::GetCheminExecutableCompatible()
{
  const TypeVersion version = FInformationApplication->Version();
  const TypePlateforme plateforme = FInformationApplication->Plateforme();
  // The file must still exist, since lists can name executables that were removed, and both
  // version and platform must equal the console's exactly.
  auto convient = [&](const std::string& AChemin, const TypeVersion& AVersion, TypePlateforme APlateforme) {
    std::error_code ec;
    return !AChemin.empty() && std::filesystem::exists(AChemin, ec) && AVersion == version && APlateforme == plateforme;
  };
  std::vector<std::string> candidats;
  for (const TEntree& e : FServeurs)
    if (IInformationApplication* info = e.Serveur->InformationApplicationServeur();
        info && convient(e.Serveur->CheminExecutable(), info->Version(), info->Plateforme()))
      candidats.push_back(e.Serveur->CheminExecutable());
  for (const TListeLocale& liste : ListesLocales())
  {
    TypeInfosServeurs infos;
    if (LireListe(liste, infos))
      for (const TypeInfosExecutable& x : infos.InfosExecutables)
        if (convient(x.CheminCompletExe, x.Version, x.Plateforme)) candidats.push_back(x.CheminCompletExe);
  }

  const std::string console = Fichiers::CheminExecutable();
  std::string resultat;
  std::size_t meilleur = 0;
  for (const std::string& c : candidats)
  {
    const std::size_t commun = TPath::RepertoireCommun(console, DossierDe(c)).size();
    // Strict comparison: on a tie the first candidate wins, so servers in the collection come
    // before list entries. For a console in "/opt/app/", a candidate below "/opt/app/" beats one
    // that shares only "/opt/". A candidate with nothing in common is never kept.
    if (commun > meilleur)
    {
      meilleur = commun;
      resultat = c;
    }
  }
  return resultat;
}

// Only launches the installation and returns. The rest follows from its callback through
// AttendreServeurLocal, then from the timer through PoursuivreDemarrageLocal. An empty
// confirmation message means that no question is asked.
void TGestionServeursAdministres::DemarrerServeurLocal(const std::string& AGUID)
{
  // One start at a time: the patience shown says one is under way.
  if (FDemarrageLocal) return;
  if (!FMessageConfirmationAjoutServeur.empty() && !Oui(FMessageConfirmationAjoutServeur)) return;
  const std::string chemin = GetCheminExecutableCompatible();
  if (chemin.empty())
  {
    SignalerErreurSimpleSansTitre(LoadResString(GestionServeursAdministres_RS_AucunExecutableCompatible));
    return;
  }
  auto d = std::make_unique<TDemarrageLocal>();
  d->Patience =
      AfficherPatience(TKVPatienceOptions{KVPOInfinie}, LoadResString(GestionServeursAdministres_RS_PatienceDemarrage));
  d->Patience->Afficher();
  // The GUID is the link between the installation and its result: PoursuivreDemarrageLocal
  // recognises the new relay by it.
  const std::string guid = AGUID.empty() ? TKVFactoryGUID::CreateGUID() : AGUID;
  auto point = NouveauRef<TInstanciateurPointDAttacheTubeNomme>(std::string());
  // This server only carries the installation. It is not put in the collection; the one that stays
  // comes from the list once the relay has written itself there.
  d->Temporaire = FInstanciateur->Instancier(point.get(), guid);
  d->Temporaire->SetCheminExecutable(chemin);
  // A separate reference, because a callback that ends the start frees the structure holding the
  // other one, possibly while the call below is still running.
  TRef<TGestionServeurAdministreSignale> temporaire = d->Temporaire;
  // Used only to compare identities, never dereferenced: a callback belonging to a start that has
  // ended must not act on another one.
  const TDemarrageLocal* demarrage = d.get();
  // Stored before the installation is launched, so that the callback finds it even if it runs
  // before the call returns.
  FDemarrageLocal = std::move(d);
  std::weak_ptr<TGestionServeursAdministres*> soi = FSoiMeme;
  temporaire->InstallerServiceWindows(true, 0, true, [soi, demarrage](bool AInstalle) {
    if (auto p = soi.lock(); p && *p && (*p)->FDemarrageLocal.get() == demarrage) (*p)->AttendreServeurLocal(AInstalle);
  });
}

// Second stage of a local start, reached only through the installation's callback while that start
// is still current.
void TGestionServeursAdministres::AttendreServeurLocal(bool AInstalle)
{
  IBoucleEvenements* boucle = BouclePrincipale();
  // Not installed (the reason was shown): no relay will come.
  if (!AInstalle || !boucle)
  {
    FinirDemarrageLocal();
    return;
  }
  // The new relay writes itself into the list: it is read again at each beat of the timer
  // until the relay answers or the time is up.
  FDemarrageLocal->Limite = FActions.Horloge() + DELAI_DEMARRAGE_SERVEUR_LOCAL_MS;
  // Also marks the waiting stage: without it PoursuivreDemarrageLocal does nothing and
  // FinirDemarrageLocal has no timer to cancel.
  FDemarrageLocal->Boucle = boucle;
  std::weak_ptr<TGestionServeursAdministres*> soi = FSoiMeme;
  // The weak reference does not prolong the cell's life, so both must be tested: that the cell
  // still exists and that it still points to a manager.
  FDemarrageLocal->Minuterie = boucle->ProgrammerMinuterie(PAS_ATTENTE_SERVEUR_LOCAL_MS, [soi] {
    if (auto p = soi.lock(); p && *p) (*p)->PoursuivreDemarrageLocal();
  });
}

void TGestionServeursAdministres::PoursuivreDemarrageLocal()
{
  if (!FDemarrageLocal || !FDemarrageLocal->Boucle) return;
  if (ModeLocal()) SynchroniserServeursLocaux(false);
  TRef<TGestionServeurAdministreSignale> nouveau;
  // Being listed is not enough: the relay must have the expected GUID and no longer be
  // inaccessible.
  for (const TEntree& e : FServeurs)
    if (e.Serveur->GuidServeur() == FDemarrageLocal->Temporaire->GuidServeur() && !e.Serveur->EstInaccessible())
    {
      nouveau = e.Serveur;
      break;
    }
  // The limit itself is included: with a start at 1000 the limit is 16000, a beat at 16000 still
  // waits and one at 16200 ends the wait.
  if (!nouveau && FDemarrageLocal->Limite >= FActions.Horloge()) return;
  // Done before the labels are asked for: the patience window must be hidden and the timer stopped
  // while the user types. When time runs out the wait ends here without a message.
  FinirDemarrageLocal();
  if (nouveau) nouveau->SaisirLibelles();
}

// Common end of a local start, whether it succeeded, failed, timed out or was cut short by the
// destructor. It can be called with no start under way.
void TGestionServeursAdministres::FinirDemarrageLocal()
{
  // Taking the structure out of the member first makes a nested or repeated call find nothing and
  // return, and lets a new start be accepted.
  std::unique_ptr<TDemarrageLocal> d = std::move(FDemarrageLocal);
  if (!d) return;
  if (d->Boucle) d->Boucle->AnnulerMinuterie(d->Minuterie);
  if (d->Patience) d->Patience->Masquer();
}
