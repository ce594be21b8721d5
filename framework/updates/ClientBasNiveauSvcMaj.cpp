/*
 * Links a running program to the update service over a named local channel, with calls going both
 * ways. Program calls pass through Appeler, which hands the answer or the refusal to a completion;
 * service calls come in through two small invocable services that forward to the client. A call is
 * possible once two things hold, in whichever order they come: the service has announced itself
 * ready (FPret) and its proxies are loaded (FService). A disconnection clears both, and an
 * idle-time service asks for the connection again. Helper objects hold plain pointers to the
 * client, so the destructor detaches them, and late answers are dropped through FPresence.
 */
#include "framework/updates/ClientBasNiveauSvcMaj.h"

#include <unistd.h>

#include <pugixml.hpp>

#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ImplParametresServiceNT.h"
#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/core/I_Attente.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "framework/core/LigneDeCommande.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Path.h"
#include "framework/core/Serialisation.h"
#include "framework/core/ServicesApplication.h"
#include "framework/database/net/ModeExclusif.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/IntermediaireServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/peers/TimeoutInterlocuteur.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "framework/updates/InfosProcessusSvcMaj.h"
#include "framework/updates/NotificateurMajProgrammee.h"
#include "framework/updates/PointDAttacheClientSvcMaj.h"

KV_CLASSE_IMPL(TClientBasNiveauSvcMaj)
KV_CLASSE_IMPL(TClientBasNiveauSvcMajNonGraphique)
KV_CLASSE_IMPL(TClientBasNiveauSvcMajNonGraphiqueAvecBase)

namespace
{
// Upper bound, in milliseconds, of one TAttenteConnexion. When it runs out the waiter is still
// completed without an error, so it limits the delay and proves nothing about the service.
constexpr std::int64_t DelaiPretAServirMs = 3000;
// Also the delay before the first idle attempt, since Demarrer has already made one of its own.
constexpr std::int64_t DelaiReconnexionMs = 30000;
// Messages of the update service's own channel go under its default cipher.
constexpr std::int32_t AutorisationsServiceSvcMaj = 256;
// Both invocable services declare their proxies under this client type, while the invoker factory
// receives TypeClientInvocateurs.
constexpr std::uint32_t TypeClientServiceSvcMaj = 64;
constexpr std::uint32_t TypeClientInvocateurs = 32;
}  // namespace

// Product code by position in the enumeration: value 2 gives "ORB", value 16 gives "CHO", and 17
// or more gives an empty string. The code starts the product ids built in RemplirInfoMaj, so
// changing an entry changes what the service is told.
std::string CodeProduitSvcMaj(TypeProduitKovalin AProduit)
{
  static const char* const codes[] = {"",    "ULV",  "ORB",  "MRL",  "DL",   "BUT",  "CST", "VRD", "OUT",
                                      "CHD", "CHM",  "MRP",  "CHMP", "CDC",  "ANO",  "IKV", "CHO"};
  // Stops the build when the last enumerator and the table's length no longer agree. It checks the
  // count alone: the order of the entries must be kept in step with the enumeration by hand.
  static_assert(std::size(codes) == static_cast<std::size_t>(PKV_CONSOLEHEBORB) + 1);
  // The cast to an unsigned size lets one comparison reject both ends, as a negative value becomes
  // a very large index.
  return static_cast<std::size_t>(AProduit) < std::size(codes) ? codes[AProduit] : "";
}

// Suffix added to the product code, by position. An index of 4 or more gives the same empty suffix
// as index 0, so it cannot be told apart from the first platform in the resulting id.
std::string SuffixePlateformeSvcMaj(TypePlateforme APlateforme)
{
  static const char* const suffixes[] = {"", "_win64", "_osx32", "_osx64"};
  return static_cast<std::size_t>(APlateforme) < std::size(suffixes) ? suffixes[APlateforme] : "";
}

std::string NomComposantSvcMaj(TypeGenreApplicationKovalin AGenre)
{
  // The empty entry at index 13 holds a place: without it "surveillant", "admindata" and "data"
  // would each move down by one and be sent for the wrong kind of application.
  static const char* const noms[] = {"monoposte",    "client",       "serveur",         "zororo",  "net",        "controleur",
                                     "serviceweb",   "adminserveur", "adminrelais",     "adminnet", "admincontroleur",
                                     "adminserviceweb", "quelvo",    "",                "surveillant", "admindata", "data"};
  static_assert(std::size(noms) == static_cast<std::size_t>(GAI_ClientEchangeData) + 1);
  return static_cast<std::size_t>(AGenre) < std::size(noms) ? noms[AGenre] : "";
}

// Starting settings for callers with none of their own. Both options are set together because
// Replanifier plans an update only when it finds the two of them.
TypeParamClientSvcMaj ParamClientSvcMajParDefaut()
{
  TypeParamClientSvcMaj p;
  p.OptionsMaj = TypeOptionsSvcMaj{osmMajAutomatique, osmMajHeureFixe};
  p.HeureMaj = 60;
  p.MajDemarrage = true;
  return p;
}

// ---------------------------------------------------------------------------
// Companions: each holds a plain pointer to the client, cleared when the client goes.

class TClientBasNiveauSvcMaj::TAbonneSvcMaj : public TAbonneInterlocuteurBase
{
public:
  explicit TAbonneSvcMaj(TClientBasNiveauSvcMaj* AClient) : FClient(AClient) {}
  // Called by the client's destructor. A closure already posted may still hold this subscriber,
  // and it then finds a null client instead of a destroyed one.
  void Oublier() { FClient = nullptr; }
  // The image is told while its routes are being set up: its proxies are loaded on the
  // next pass of the loop, once it can answer.
  void SurConnexion(IInterlocuteur* AInterlocuteur) override
  {
    if (!FClient) return;
    // Recorded at once, not in the posted closure: if the service says it is ready before that
    // closure runs, SurPretAServir finds the image here and starts loading the proxies itself.
    FClient->FImageService = AInterlocuteur;
    IBoucleEvenements* boucle = BouclePrincipale();
    // Without a main loop there is no later pass to post to, so the loading starts here and an
    // exception goes up to the caller instead of to the journal.
    if (!boucle)
    {
      FClient->SurConnexionService(AInterlocuteur);
      return;
    }
    // The closure keeps a reference on the subscriber and on the image, so both outlive the wait
    // in the queue. The client is not kept, hence the test of FClient when the closure runs.
    boucle->Poster([moi = TRef<TAbonneSvcMaj>(this), image = TRef<IInterlocuteur>(AInterlocuteur)] {
      if (!moi->FClient) return;
      try
      {
        moi->FClient->SurConnexionService(image.get());
      }
      catch (...)
      {
        // The service stays not ready; the reconnection tries again.
        JournaliserExceptionCourante("Connexion au service de mise à jour");
      }
    });
  }
  void SurDeconnexion(IInterlocuteur*) override
  {
    if (FClient) FClient->SurDeconnexionService();
  }

private:
  TClientBasNiveauSvcMaj* FClient;
};

// One wait for the service's readiness: it ends once ready, when the channel goes or fails,
// or after DelaiPretAServirMs; its completion then runs on a later turn.
class TClientBasNiveauSvcMaj::TAttenteConnexion : public TAbonneInterlocuteurBase
{
public:
  TAttenteConnexion(TClientBasNiveauSvcMaj* AClient, TFinSvcMajSimple AFin) : FClient(AClient), FFin(std::move(AFin)) {}
  // Needs the object to be held by a TRef already, and listed in FAttentesConnexion, since
  // Terminer removes it from that list and from the channel's subscribers.
  void Armer()
  {
    FClient->FInterlocuteur->GetAbonnes().Abonner(this);
    IBoucleEvenements* boucle = BouclePrincipale();
    // With no running loop there is no timer: the wait then lasts until the service is ready, the
    // channel goes or fails, or the client is destroyed.
    if (!boucle || boucle->EstArretee()) return;
    FBoucle = boucle;
    // The timer's closure holds a reference, so the wait stays alive until it fires or is
    // cancelled.
    FMinuterie = boucle->ProgrammerMinuterie(DelaiPretAServirMs, [moi = TRef<TAttenteConnexion>(this)] { moi->Terminer(); });
  }
  // Ended by its client (ready, or the client goes): the client drops it from its list.
  void Terminer()
  {
    // An empty FFin marks a wait already ended. Readiness, disconnection, error, timer and
    // destructor can each call this, and only the first call delivers the completion.
    if (!FFin) return;
    if (FMinuterie != 0) FBoucle->AnnulerMinuterie(std::exchange(FMinuterie, 0));
    // Unsubscribing and leaving the list may release the last other references to this object.
    // This one keeps it alive to the end of the method, and also serves as the value to erase.
    TRef<TAttenteConnexion> garde(this);
    if (FClient)
    {
      FClient->FInterlocuteur->GetAbonnes().Desabonner(this);
      std::erase(FClient->FAttentesConnexion, garde);
      FClient = nullptr;
    }
    // The error passed is null whatever ended the wait, the timeout included. The caller learns
    // that waiting is over; a call made next without a service gets the refusal built by
    // RefusService. The completion may run after the client is gone, so it must not count on it.
    PosterCompletionAppel([fin = std::exchange(FFin, nullptr)] { fin(nullptr); });
  }
  void SurDeconnexion(IInterlocuteur*) override { Terminer(); }
  void SurErreur(IInterlocuteur*, const std::string&) override { Terminer(); }

private:
  TClientBasNiveauSvcMaj* FClient;
  TFinSvcMajSimple FFin;
  IBoucleEvenements* FBoucle = nullptr;
  std::uint64_t FMinuterie = 0;
};

// Receives the service's notifications. Once the client is forgotten they are dropped in silence,
// as they carry no result to give back.
class TClientBasNiveauSvcMaj::TNotifClientSvcMaj : public TServiceInvocable, public virtual INotifClientSvcMaj
{
public:
  KV_INTERFACES(INotifClientSvcMaj)
  TNotifClientSvcMaj(TListeProxiesServicesInvocables* AListe, TClientBasNiveauSvcMaj* AClient)
      : TServiceInvocable(AListe), FClient(AClient)
  {
  }
  void Oublier() { FClient = nullptr; }
  void DefinirProxies() override
  {
    // The methods are looked up by name in the interface's description, so renaming one in
    // INotifClientSvcMaj means changing its string here too.
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<INotifClientSvcMaj>());
    for (const char* m : {"PretAServir", "NouvelleVersionDisponible", "ProgressionTelechargement"})
      d->TrouverMethode(m)->SetAutorisationsSpeciales(AutorisationsServiceSvcMaj);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), TypeClientServiceSvcMaj, true).get());
  }
  void PretAServir() override
  {
    if (FClient) FClient->SurPretAServir();
  }
  void NouvelleVersionDisponible(const TypeOctetsVersion& AVersion) override
  {
    if (FClient) FClient->SurNouvelleVersionOctets(AVersion);
  }
  void ProgressionTelechargement(std::int32_t ATelecharge, std::int32_t ATailleTotale) override
  {
    if (FClient) FClient->SurProgressionOctets(ATelecharge, ATailleTotale);
  }

private:
  TClientBasNiveauSvcMaj* FClient;
};

// Answers the questions the service asks of the program. Unlike a notification, each of these has
// a result to return, so a forgotten client gives an EAbort and not a made-up answer.
class TClientBasNiveauSvcMaj::TServiceClientSvcMaj : public TServiceInvocable, public virtual IServiceClientSvcMaj
{
public:
  KV_INTERFACES(IServiceClientSvcMaj)
  TServiceClientSvcMaj(TListeProxiesServicesInvocables* AListe, TClientBasNiveauSvcMaj* AClient)
      : TServiceInvocable(AListe), FClient(AClient)
  {
  }
  void Oublier() { FClient = nullptr; }
  void DefinirProxies() override
  {
    // As for the notifications, the strings must match the method names of IServiceClientSvcMaj.
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceClientSvcMaj>());
    for (const char* m : {"GetInfoMaj", "ArretPossiblePourMaj", "ArretPourMaj"})
      d->TrouverMethode(m)->SetAutorisationsSpeciales(AutorisationsServiceSvcMaj);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get(), TypeClientServiceSvcMaj, false).get());
  }
  TypeInfoMajSvcMaj GetInfoMaj() override
  {
    if (!FClient) throw EAbort(LoadResString(ImplClientBasNiveauSvcMaj_RS_SvcMajNonConnecte));
    return FClient->InfoMaj();
  }
  bool ArretPossiblePourMaj(std::string& ARaisonRefus) override
  {
    if (!FClient) throw EAbort(LoadResString(ImplClientBasNiveauSvcMaj_RS_SvcMajNonConnecte));
    return FClient->SurArretPossiblePourMaj(ARaisonRefus);
  }
  void ArretPourMaj(bool& ARelancer) override
  {
    if (!FClient) throw EAbort(LoadResString(ImplClientBasNiveauSvcMaj_RS_SvcMajNonConnecte));
    FClient->SurArretPourMaj(ARelancer);
  }

private:
  TClientBasNiveauSvcMaj* FClient;
};

// Asks the connector to connect every half-minute, from the idle passes.
class TClientBasNiveauSvcMaj::TServiceReconnexion : public TServiceKovalinBase
{
public:
  explicit TServiceReconnexion(TClientBasNiveauSvcMaj* AClient)
      : FClient(AClient), FProchaineTentative(TickCountActuel() + DelaiReconnexionMs)
  {
  }
  // Needed even though the destructor also removes this service from the application's list: a
  // reference held elsewhere would otherwise leave Executer with a dangling client.
  void Oublier() { FClient = nullptr; }
  bool Executer() override
  {
    const std::int64_t maintenant = TickCountActuel();
    if (FClient && maintenant >= FProchaineTentative)
    {
      // The next date is set before the attempt. If connecting throws, the following idle passes
      // still wait their half-minute instead of trying again on each pass.
      FProchaineTentative = maintenant + DelaiReconnexionMs;
      FClient->ConnecterConnecteur();
    }
    return true;
  }

private:
  TClientBasNiveauSvcMaj* FClient;
  std::int64_t FProchaineTentative;
};

// ---------------------------------------------------------------------------

TClientBasNiveauSvcMaj::TClientBasNiveauSvcMaj(TypeCollaborateursClientSvcMaj ACollaborateurs,
                                               const TypeParamClientSvcMaj& AParamDefaut, IGestionAttenteMaxInterlocuteur* ATimeout,
                                               bool ADemarrer)
    : TObjetInterfacable(true), FCollaborateurs(std::move(ACollaborateurs))
{
  // An empty name selects the service's usual channel. This must come before FPoint is built,
  // which takes the name.
  if (FCollaborateurs.NomTube.empty()) FCollaborateurs.NomTube = NomTubeServiceMiseAJour;
  ChargerParametres(AParamDefaut);
  FIdProcessus = static_cast<std::uint32_t>(::getpid());
  // Remembered for SurArretPourMaj: a program started with this parameter asks not to be
  // relaunched after the update.
  FModeMaj = TLigneDeCommande::ParametrePresent("maj");
  // Comes after FIdProcessus is set, because the process id is copied into FInfoMaj here and is
  // not refreshed later.
  RemplirInfoMaj();

  auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(TypeClientInvocateurs, FCollaborateurs.Attente.get(), ATimeout);
  FPoint = NouveauRef<TPointDAttacheClientSvcMaj>(FCollaborateurs.NomTube, 0xC0000000u, PIPE_READMODE_MESSAGE);
  // The older frame: the one the update service speaks.
  auto connecteur = NouveauRef<TConnecteurServiceCommunication>(FPoint.get(), FCollaborateurs.Attente.get(), fabrique.get(),
                                                                 VERSION_TRAME_CANAL_ANCIENNE);
  FInterlocuteur = NouveauRef<TInterlocuteurServiceCommunication>(0, connecteur.get(), nullptr, false, TGUID{},
                                                                   TFSSerialisationGeneriqueV1::Classe());
  // The subscriber and the two invocable services are put in place before Demarrer, so the first
  // connection finds someone to tell and proxies to offer.
  FAbonne = NouveauRef<TAbonneSvcMaj>(this);
  FInterlocuteur->GetAbonnes().Abonner(FAbonne.get());
  FNotif = CreerServiceInvocable<TNotifClientSvcMaj>(&FInterlocuteur->GetListeProxies(), this);
  FServiceClient = CreerServiceInvocable<TServiceClientSvcMaj>(&FInterlocuteur->GetListeProxies(), this);

  // Without an events collaborator FAbonnes and FNotificateur both stay null, and the methods that
  // use them test for it. Updates can then be downloaded and installed, but none is planned or
  // announced.
  if (FCollaborateurs.Evenements)
  {
    FAbonnes = &FCollaborateurs.Evenements->InvocateurDe<IAbonneClientSvcMaj>();
    // The notifier keeps a plain pointer to the trigger of the subscriber list, so it is released
    // early in the destructor.
    FNotificateur = std::make_unique<TNotificateurMajProgrammee>(&FAbonnes->Declencheur<IAbonneClientSvcMaj>());
  }
  // Last, because connecting uses FInterlocuteur and may bring calls back into this object.
  if (ADemarrer) Demarrer();
}

TClientBasNiveauSvcMaj::~TClientBasNiveauSvcMaj()
{
  // Nobody waits any more for a service this client no longer speaks to.
  TerminerAttentesConnexion();
  // Goes before the channel is closed, so nothing that happens during the closing can plan or
  // announce an update.
  FNotificateur.reset();
  // The client is forgotten first, then the service is switched off and removed, so that an idle
  // pass in between finds nothing to connect.
  if (FReconnexion)
  {
    FReconnexion->Oublier();
    FReconnexion->SetActif(false);
    TServicesApplication::Enlever(FReconnexion.get());
  }
  // The references to the service's proxies are given up before the proxy list is emptied and the
  // channel closed.
  FService = nullptr;
  FServiceMajeur = nullptr;
  FImageService = nullptr;
  if (FNotif) FNotif->Oublier();
  if (FServiceClient) FServiceClient->Oublier();
  if (FInterlocuteur)
  {
    // Closing a channel can fail, and an exception must not leave a destructor. The failure goes
    // to the journal and the steps below still run.
    try
    {
      FInterlocuteur->SetRoutable(false);
      FInterlocuteur->GetListeProxies().Vider();
      FInterlocuteur->Connecter(false);
    }
    catch (...)
    {
      JournaliserExceptionCourante("Fermeture du canal du service de mise à jour");
    }
    FInterlocuteur->GetAbonnes().Desabonner(FAbonne.get());
  }
  // Last of the helpers to be detached: until here it could still pass a disconnection on to a
  // client whose members are all present.
  if (FAbonne) FAbonne->Oublier();
}

void TClientBasNiveauSvcMaj::ChargerParametres(const TypeParamClientSvcMaj& AParamDefaut)
{
  // The defaults go in first, so they stand when there is no persistence or nothing stored.
  FParam = AParamDefaut;
  if (!FCollaborateurs.Persistance) return;
  IDOMNode racine = FCollaborateurs.Persistance->GetNodeRoot();
  // Stored settings win as they are: the network-drive restriction below applies only to the first
  // writing of the defaults.
  if (FParam.DeserialiserDepuisXml(racine)) return;
  // Nothing stored yet: the defaults are written so that the file shows them. A copy
  // started for a program on a network drive that cannot be written to could never
  // install there: no automatic update, none at start-up.
  if (TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant())
  {
    const std::string exe = TSingletonLancementADistance::ExeOriginalDistant();
    const auto barre = exe.rfind('/');
    // The final slash is kept: "/mnt/apps/prog" gives "/mnt/apps/". A bare file name gives ".",
    // the current folder.
    const std::string dossier = barre == std::string::npos ? std::string(".") : exe.substr(0, barre + 1);
    if (!TFile::DroitReelDEcrireDansRepertoire(dossier))
    {
      // Removing this one option is enough. Even if osmMajHeureFixe stays, Replanifier plans
      // nothing and AppliquerOptionsEffectives presents an empty set to the service.
      FParam.OptionsMaj.Exclure(osmMajAutomatique);
      FParam.MajDemarrage = false;
    }
  }
  FParam.SerialiserDansXml(racine);
  FCollaborateurs.Persistance->EcrireFichier();
}

// Gathers once, at construction, what the service is told of this process. The options and the
// hour are not set here: InfoMaj refreshes them each time the service asks.
void TClientBasNiveauSvcMaj::RemplirInfoMaj()
{
  IInformationApplication* information = FCollaborateurs.InformationApplication.get();
  const std::string produit = CodeProduitSvcMaj(information->Produit());
  FInfoMaj.IdProcessus = FIdProcessus;
  // Code and suffix are simply joined: "ORB" with "_win64" gives "ORB_win64".
  FInfoMaj.NomProduit = produit + SuffixePlateformeSvcMaj(information->Plateforme());
  FInfoMaj.NomComposant = NomComposantSvcMaj(information->GenreApplication());
  FInfoMaj.PaysDistrib = CodePaysDistribution(information->PaysDistribution());
  FInfoMaj.NomCommercial = NomCommercial(TypeVersion(information->Version(), 4));
  const TInfosProcessusSvcMaj processus = LireInfosProcessusSvcMaj();
  FInfoMaj.NomExecutable = processus.NomExecutable;
  FInfoMaj.LigneDeCommande = processus.LigneDeCommande;
  FInfoMaj.CheminDemarrage = processus.CheminDemarrage;
  FInfoMaj.NomServiceNT.clear();
  // The service name stays empty for a program that is not running as a service, even when service
  // parameters are supplied.
  if (FCollaborateurs.ParametresServicesNT && TSingletonServiceNTKovalin::EstLance())
  {
    // The unit systemd runs us in; the configured name when the unit cannot be read.
    FInfoMaj.NomServiceNT = UniteSystemdCourante();
    if (FInfoMaj.NomServiceNT.empty()) FInfoMaj.NomServiceNT = FCollaborateurs.ParametresServicesNT->NomService();
  }
  const TBytes octets = information->Version().EnOctets();
  FInfoMaj.Version.assign(octets.begin(), octets.end());
  // Holds the product's id for each of the four platforms, in this order, whichever one is
  // running. LaVersionEstInstallee sends the whole list along with the running platform's own id.
  FIDsProduit.clear();
  for (TypePlateforme p : {win32, win64, osx32, osx64}) FIDsProduit.push_back(produit + SuffixePlateformeSvcMaj(p));
  // The platform of the running executable is the application information's.
  FMeilleurIDProduit = FInfoMaj.NomProduit;
}

// Takes the version as a parameter because it also names versions not installed yet:
// InstallerVersionMajeure sends the service the name of the version asked for, not of the running
// one.
std::string TClientBasNiveauSvcMaj::NomCommercial(const TypeVersion& AVersion)
{
  IInformationApplication* information = FCollaborateurs.InformationApplication.get();
  return information->NomProduit() + " " + information->LibelleVersionDe(TypeVersion(AVersion, 4), 4, 2);
}

// Works out the options the service should see, which are not always those stored. With automatic
// updating on, FParam goes through unchanged; with it off, the service gets an empty set and hour
// 0. So {osmMajHeureFixe} with hour 60 becomes {} and 0, while FParam keeps the user's choice for
// later. Returns true when the service's view has changed.
bool TClientBasNiveauSvcMaj::AppliquerOptionsEffectives()
{
  TypeOptionsSvcMaj options;
  std::int32_t heure = 0;
  if (FParam.OptionsMaj.Contient(osmMajAutomatique))
  {
    options = FParam.OptionsMaj;
    heure = FParam.HeureMaj;
  }
  // Compared before FInfoMaj is overwritten, as it still holds what was last presented.
  const bool change = !(options == FInfoMaj.OptionsMaj) || heure != FInfoMaj.HeureMaj;
  FInfoMaj.OptionsMaj = options;
  FInfoMaj.HeureMaj = heure;
  return change;
}

TypeInfoMajSvcMaj TClientBasNiveauSvcMaj::InfoMaj()
{
  AppliquerOptionsEffectives();
  return FInfoMaj;
}

IInterlocuteur* TClientBasNiveauSvcMaj::Interlocuteur() const { return FInterlocuteur.get(); }

TRef<IInformationApplication> TClientBasNiveauSvcMaj::GetInformationApplication() { return FCollaborateurs.InformationApplication; }

// Settings are saved in every case when there is a persistence, then sent to the service and used
// for planning only if its view of them has changed.
void TClientBasNiveauSvcMaj::SetParam(const TypeParamClientSvcMaj& AParam)
{
  FParam = AParam;
  if (FCollaborateurs.Persistance)
  {
    FParam.SerialiserDansXml(FCollaborateurs.Persistance->GetNodeRoot());
    FCollaborateurs.Persistance->EcrireFichier();
  }
  // Changing the hour while automatic updating is off ends here: the service would see {} and 0
  // both before and after.
  if (!AppliquerOptionsEffectives()) return;
  // With no connection nothing is queued. The new values wait in FInfoMaj, and the service gets
  // them when it next calls GetInfoMaj.
  if (FPret && FService)
    Signaler("Options de mise à jour transmises au service", &IServiceSvcMaj::ChangerOptionsMaj, FIdProcessus, FInfoMaj.OptionsMaj,
             FInfoMaj.HeureMaj);
  Replanifier();
}

void TClientBasNiveauSvcMaj::SetMeilleureVersion(const TypeVersion& AVersion)
{
  // The number of parts is compared as well, so two versions that compare equal but are written
  // with different lengths still count as a change.
  if (AVersion == FMeilleureVersion && AVersion.Numeros.size() == FMeilleureVersion.Numeros.size()) return;
  FMeilleureVersion = AVersion;
  // Availability belongs to one precise version. A new one is taken as not available until
  // VersionDisponible or a notification says otherwise. The current plan is left alone until the
  // next Replanifier.
  FMeilleureVersionDisponible = false;
}

void TClientBasNiveauSvcMaj::SetMajEnAttente(bool AValeur)
{
  FMajEnAttente = AValeur;
  Replanifier();
}

// Brings the planned update into line with the present state, and may be called after any change.
// A plan needs an update pending, its version available (or simulated), and both the automatic and
// the fixed-hour options; if one is lacking, the existing plan is cancelled.
void TClientBasNiveauSvcMaj::Replanifier()
{
  if (!FNotificateur) return;
  const bool disponible = FMeilleureVersionDisponible || OptionsCommunProduits.SimulerMajDisponible;
  if (FMajEnAttente && disponible && FParam.OptionsMaj.Contient(osmMajAutomatique) && FParam.OptionsMaj.Contient(osmMajHeureFixe))
  {
    IInformationApplication* information = FCollaborateurs.InformationApplication.get();
    FNotificateur->SetProchaineMaj(information->Produit(), information->GenreApplication(), FMeilleureVersion, FParam.HeureMaj);
  }
  else
    FNotificateur->AnnulerMaj();
}

// Gives the reason a call cannot be made now, or null when it can. It returns the exception
// instead of throwing it, so that Appeler can deliver it later while the methods that check their
// arguments first can rethrow it. AMajeur also requires the interface for major versions, which a
// connected service may lack.
std::exception_ptr TClientBasNiveauSvcMaj::RefusService(bool AMajeur) const
{
  if (!FPret || !FService) return std::make_exception_ptr(EAbort(LoadResString(ImplClientBasNiveauSvcMaj_RS_SvcMajNonConnecte)));
  if (AMajeur && !FServiceMajeur)
    return std::make_exception_ptr(EAbort(LoadResString(ImplClientBasNiveauSvcMaj_RS_SvcMajSansCapaciteMiseAJourMajeure)));
  return nullptr;
}

// Common path of the calls that return an answer. The response type is deduced from the service
// method's signature, with references and const removed, so the std::function given by the caller
// must name exactly that type.
template <class S, class R, class C, class... A, class... W>
void TClientBasNiveauSvcMaj::Appeler(bool AMajeur, R (C::*AMethode)(A...),
                                     std::function<void(TReponseAppel<R, std::remove_cvref_t<A>...>&)> AFin, W&&... AValeurs)
{
  using TReponse = TReponseAppel<R, std::remove_cvref_t<A>...>;
  if (std::exception_ptr refus = RefusService(AMajeur))
  {
    // The refusal is posted, not delivered on the spot, so AFin does not run before Appeler has
    // returned. FPresence is not tested on this path: a completion can therefore run after the
    // client is gone, and must test it before using the client.
    PosterCompletionAppel([refus, fin = std::move(AFin)] {
      TReponse r;
      r.FErreur = refus;
      fin(r);
    });
    return;
  }
  TRef<S> service;
  // Chosen at compile time because the two proxies have unrelated types; the branch not taken
  // would not compile.
  if constexpr (std::is_same_v<S, IServiceSvcMajMajeure>)
    service = FServiceMajeur;
  else
    service = FService;
  AppelSansAttente(service, AMethode, std::forward<W>(AValeurs)...)
      .Puis([presence = std::weak_ptr<void>(FPresence), fin = std::move(AFin)](TReponse& AReponse) {
        // An answer that arrives after the client's destruction is dropped and AFin is not called
        // at all.
        if (!presence.expired()) fin(AReponse);
      });
}

// For calls whose answer interests nobody: a failure only goes to the journal. It does not consult
// RefusService, so callers test FPret and FService first. AContexte is kept as a bare pointer
// until the answer comes, so it must be a string literal or live as long.
template <class R, class C, class... A, class... W>
void TClientBasNiveauSvcMaj::Signaler(const char* AContexte, R (C::*AMethode)(A...), W&&... AValeurs)
{
  AppelSansAttente(FService, AMethode, std::forward<W>(AValeurs)...).Puis([AContexte](auto& AReponse) {
    JournaliserEchecAppel(AReponse.Erreur(), AContexte);
  });
}

namespace
{
// The answer's value (K: the parameter's place, -1 the result) or its failure, to AFin.
template <int K, class T, class R>
void Rendre(R& AReponse, const TFinSvcMaj<T>& AFin)
{
  // A failure still hands over a value, the default one of T, so the completion must look at the
  // error before the value.
  if (!AReponse.Reussi()) return AFin(T{}, AReponse.Erreur());
  if constexpr (K < 0)
    AFin(AReponse.Resultat(), nullptr);
  else
    AFin(AReponse.template Valeur<K>(), nullptr);
}
}  // namespace

void TClientBasNiveauSvcMaj::ChercherDerniereVersion(bool AForcerInterrogation, TFinSvcMaj<TypeVersion> AFin)
{
  using TReponse = TReponseAppel<void, std::uint32_t, bool, TypeOctetsVersion>;
  // The version found comes back through the third parameter, hence Valeur<2> and the empty octets
  // passed in its place. Rendre is not used because the octets have to be converted to a
  // TypeVersion first.
  Appeler<IServiceSvcMaj>(false, &IServiceSvcMaj::ChercherDerniereVersionEx, std::function<void(TReponse&)>([fin = std::move(AFin)](TReponse& R) {
                            if (!R.Reussi()) return fin(TypeVersion{}, R.Erreur());
                            fin(VersionOctets(R.Valeur<2>()), nullptr);
                          }),
                          FIdProcessus, AForcerInterrogation, TypeOctetsVersion{});
}

void TClientBasNiveauSvcMaj::VersionDisponible(const TypeVersion& AVersion, TFinSvcMaj<bool> AFin)
{
  using TReponse = TReponseAppel<bool, std::uint32_t, TypeOctetsVersion>;
  Appeler<IServiceSvcMaj>(false, &IServiceSvcMaj::VersionDisponible,
                          std::function<void(TReponse&)>([this, AVersion, fin = std::move(AFin)](TReponse& R) {
                            // FMeilleureVersion may have changed while the answer was on its way,
                            // so the result is kept only if it still concerns that version. It is
                            // stored before the completion runs, which can then call
                            // SetMajEnAttente and have the plan see it. On a refusal Reussi is
                            // false, so the client is not touched.
                            if (R.Reussi() && AVersion == FMeilleureVersion) FMeilleureVersionDisponible = R.Resultat();
                            Rendre<-1>(R, fin);
                          }),
                          FIdProcessus, OctetsVersion(AVersion));
}

void TClientBasNiveauSvcMaj::VerifierVersionDemandee(const TypeVersion& AVersion)
{
  const TypeVersion courante = FCollaborateurs.InformationApplication->Version();
  // Only a strictly later version with the same EstSerieHaute as the running one is accepted. From
  // 7.2, a request for 7.2 or 7.1 is refused, and 7.3 passes if both give the same EstSerieHaute.
  // Callers turn the exception into an error given to their completion.
  if (AVersion > courante && AVersion.EstSerieHaute() == courante.EstSerieHaute()) return;
  throw Exception(Format(LoadResString(ImplClientBasNiveauSvcMaj_RS_VersionRefusee_SS),
                         {AVersion.EnChaine("."), courante.EnChaine(".")}));
}

void TClientBasNiveauSvcMaj::Journaliser(const std::string& ATexte)
{
  if (FCollaborateurs.Journaliser) FCollaborateurs.Journaliser(ATexte);
}

namespace
{
// A refusal before any call: AFin hears it later, as any answer.
void RefuserPlusTard(std::exception_ptr AErreur, TFinSvcMajSimple AFin)
{
  PosterCompletionAppel([AErreur, fin = std::move(AFin)] { fin(AErreur); });
}
}  // namespace

void TClientBasNiveauSvcMaj::TelechargerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin)
{
  try
  {
    // The refusal is thrown here so that it takes the same way out as a rejected version: one
    // handler, one late answer to AFin. Appeler checks again, but only after the request would
    // have been written to the journal.
    if (std::exception_ptr refus = RefusService(false)) std::rethrow_exception(refus);
    VerifierVersionDemandee(AVersion);
  }
  catch (...)
  {
    return RefuserPlusTard(std::current_exception(), std::move(AFin));
  }
  Journaliser(Format(LoadResString(ImplClientBasNiveauSvcMaj_RS_DemandeTelechargement_S), {AVersion.EnChaine(".")}));
  using TReponse = TReponseAppel<void, std::uint32_t, TypeOctetsVersion>;
  Appeler<IServiceSvcMaj>(false, &IServiceSvcMaj::TelechargerVersion,
                          std::function<void(TReponse&)>([fin = std::move(AFin)](TReponse& R) { fin(R.Erreur()); }), FIdProcessus,
                          OctetsVersion(AVersion));
}

void TClientBasNiveauSvcMaj::NombreAutresClientsDeMemeExecutable(TFinSvcMaj<std::int32_t> AFin)
{
  using TReponse = TReponseAppel<std::int32_t, std::uint32_t>;
  Appeler<IServiceSvcMaj>(false, &IServiceSvcMaj::NombreAutresClientsDeMemeExecutable,
                          std::function<void(TReponse&)>([fin = std::move(AFin)](TReponse& R) { Rendre<-1>(R, fin); }),
                          FIdProcessus);
}

// Works in two exchanges: the service is first asked whether it can write in the program's folder,
// and only a yes leads to the installation request. AFin receives the outcome of whichever step
// ends the matter, and a null error means the service answered the installation request without
// failing.
void TClientBasNiveauSvcMaj::InstallerVersion(const TypeVersion& AVersion, TFinSvcMajSimple AFin)
{
  try
  {
    if (std::exception_ptr refus = RefusService(false)) std::rethrow_exception(refus);
    VerifierVersionDemandee(AVersion);
  }
  catch (...)
  {
    return RefuserPlusTard(std::current_exception(), std::move(AFin));
  }
  // The service must be able to write where the program lies, before anything is asked.
  const std::string dossier = FInfoMaj.NomExecutable.substr(0, FInfoMaj.NomExecutable.rfind('/') + 1);
  // The folder keeps its final slash: "/opt/app/prog" gives "/opt/app/". A name without any slash
  // gives an empty folder, since npos + 1 wraps round to 0.
  DroitDEcrireDans(dossier, [this, presence = std::weak_ptr<void>(FPresence), AVersion, dossier,
                             fin = std::move(AFin)](bool APeutEcrire, std::exception_ptr AErreur) {
    // Tested here as well because a refusal reaches this closure without passing Appeler's own
    // test, and the lines below use the client.
    if (presence.expired()) return;
    if (AErreur) return fin(AErreur);
    if (!APeutEcrire)
      return fin(std::make_exception_ptr(Exception(Format(LoadResString(ImplClientBasNiveauSvcMaj_RS_DossierInaccessible_S), {dossier}))));
    Journaliser(Format(LoadResString(ImplClientBasNiveauSvcMaj_RS_DemandeInstallation_S), {AVersion.EnChaine(".")}));
    using TReponse = TReponseAppel<void, std::uint32_t, TypeOctetsVersion>;
    // The connection may have dropped between the two exchanges; Appeler then refuses, and AFin
    // hears it like any other error.
    Appeler<IServiceSvcMaj>(false, &IServiceSvcMaj::InstallerVersion,
                            std::function<void(TReponse&)>([fin](TReponse& R) { fin(R.Erreur()); }), FIdProcessus,
                            OctetsVersion(AVersion));
  });
}

void TClientBasNiveauSvcMaj::ServiceTelechargementAccessible(TFinSvcMaj<bool> AFin)
{
  using TReponse = TReponseAppel<bool>;
  Appeler<IServiceSvcMaj>(false, &IServiceSvcMaj::ServiceTelechargementAccessible,
                          std::function<void(TReponse&)>([fin = std::move(AFin)](TReponse& R) { Rendre<-1>(R, fin); }));
}

void TClientBasNiveauSvcMaj::DroitDEcrireDans(const std::string& ACheminUnc, TFinSvcMaj<bool> AFin)
{
  using TReponse = TReponseAppel<bool, std::string>;
  Appeler<IServiceSvcMaj>(false, &IServiceSvcMaj::DroitDEcrireDans,
                          std::function<void(TReponse&)>([fin = std::move(AFin)](TReponse& R) { Rendre<-1>(R, fin); }), ACheminUnc);
}

void TClientBasNiveauSvcMaj::GetJournal(const std::vector<std::string>& ACategories, std::int32_t AIndiceJournal,
                                        TFinSvcMaj<std::string> AFin)
{
  // The categories stay with the call: its span reads them until it is written.
  auto categories = std::make_shared<const std::vector<std::string>>(ACategories);
  using TReponse = TReponseAppel<std::string, std::span<const std::string>, std::int32_t>;
  Appeler<IServiceSvcMaj>(false, &IServiceSvcMaj::GetJournal,
                          std::function<void(TReponse&)>([categories, fin = std::move(AFin)](TReponse& R) { Rendre<-1>(R, fin); }),
                          std::span<const std::string>(*categories), AIndiceJournal);
}

void TClientBasNiveauSvcMaj::InstallerVersionAEchoue(const TypeVersion& AVersion, std::int32_t AIntervalle, TFinSvcMaj<bool> AFin)
{
  using TReponse = TReponseAppel<bool, std::uint32_t, TypeOctetsVersion, std::int32_t>;
  Appeler<IServiceSvcMaj>(false, &IServiceSvcMaj::InstallerVersionAEchoue,
                          std::function<void(TReponse&)>([fin = std::move(AFin)](TReponse& R) { Rendre<-1>(R, fin); }), FIdProcessus,
                          OctetsVersion(AVersion), AIntervalle);
}

// Goes through the interface for major versions, which takes a TypeVersion directly where
// IServiceSvcMaj takes octets. A service without that interface gives an error of its own,
// distinct from not being connected.
void TClientBasNiveauSvcMaj::LaVersionEstInstallee(const TypeVersion& AVersion, TFinSvcMaj<std::string> AFin)
{
  using TReponse = TReponseAppel<std::string, std::vector<std::string>, std::string, std::string, std::string, TypeVersion>;
  Appeler<IServiceSvcMajMajeure>(true, &IServiceSvcMajMajeure::LaVersionEstInstallee,
                                 std::function<void(TReponse&)>([fin = std::move(AFin)](TReponse& R) { Rendre<-1>(R, fin); }),
                                 FIDsProduit, FMeilleurIDProduit, FInfoMaj.NomComposant, FInfoMaj.PaysDistrib, AVersion);
}

void TClientBasNiveauSvcMaj::InstallerVersionMajeure(const TypeVersion& AVersion, TFinSvcMaj<std::string> AFin)
{
  try
  {
    if (std::exception_ptr refus = RefusService(true)) std::rethrow_exception(refus);
    VerifierVersionDemandee(AVersion);
  }
  catch (...)
  {
    // RefuserPlusTard only suits completions that take an error alone; this one also expects a
    // string, so an empty one goes with the error.
    PosterCompletionAppel([e = std::current_exception(), fin = std::move(AFin)] { fin(std::string(), e); });
    return;
  }
  Journaliser(Format(LoadResString(ImplClientBasNiveauSvcMaj_RS_DemandeInstallation_S), {AVersion.EnChaine(".")}));
  using TReponse = TReponseAppel<std::string, std::uint32_t, std::string, std::string, TypeVersion>;
  Appeler<IServiceSvcMajMajeure>(true, &IServiceSvcMajMajeure::InstallerVersionMajeure,
                                 std::function<void(TReponse&)>([fin = std::move(AFin)](TReponse& R) { Rendre<-1>(R, fin); }),
                                 FIdProcessus, FMeilleurIDProduit, NomCommercial(AVersion), AVersion);
}

// Base answer: stopping is always accepted. A derived class that refuses should fill ARaisonRefus,
// which is passed back to the service, and call this one when it has no objection.
bool TClientBasNiveauSvcMaj::ArretPossible(bool, std::string& ARaisonRefus)
{
  ARaisonRefus.clear();
  return true;
}

// May be called again: the reconnection service is created once, and a connection is asked for
// only while the service is not ready.
void TClientBasNiveauSvcMaj::Demarrer()
{
  if (!FReconnexion)
  {
    FReconnexion = NouveauRef<TServiceReconnexion>(this);
    TServicesApplication::Ajouter(FReconnexion.get(), dsiIdle, psiIndifferent, true);
  }
  if (!FPret) ConnecterConnecteur();
}

void TClientBasNiveauSvcMaj::ConnecterConnecteur()
{
  // Set once by SurArretPourMaj and not cleared in this code: a program being stopped for an
  // update must not come back to the service, even through the idle passes.
  if (FArretDemande) return;
  TRef<IConnecteurInterlocuteur> c = FInterlocuteur->GetConnecteur();
  // A connector of another kind is passed over without an error.
  if (auto* connecteur = dynamic_cast<IConnecteurServiceCommunication*>(c.get())) connecteur->DemarrerThread();
}

void TClientBasNiveauSvcMaj::AttendreConnexionServiceMaj(TFinSvcMajSimple AFin)
{
  // Posted even when the service is ready, so AFin does not run before this method has returned.
  if (FPret && FService) return PosterCompletionAppel([fin = std::move(AFin)] { fin(nullptr); });
  auto attente = NouveauRef<TAttenteConnexion>(this, std::move(AFin));
  // Listed and armed before connecting, so a readiness that arrives during the connection finds
  // this wait to end.
  FAttentesConnexion.push_back(attente);
  attente->Armer();
  try
  {
    ConnecterConnecteur();
  }
  catch (...)
  {
    JournaliserExceptionCourante("Connexion au service de mise à jour");
    // Ends the wait at once instead of letting it run its 3 seconds. If something else has already
    // ended it, this does nothing.
    attente->Terminer();
  }
}

void TClientBasNiveauSvcMaj::TerminerAttentesConnexion()
{
  // Goes through a copy, because each Terminer erases its own entry from FAttentesConnexion and
  // would invalidate the iteration. The copy also keeps the waits alive meanwhile.
  for (const TRef<TAttenteConnexion>& a : std::vector<TRef<TAttenteConnexion>>(FAttentesConnexion)) a->Terminer();
}

bool TClientBasNiveauSvcMaj::MajProgrammee(TypeProduitKovalin& AProduit, TypeGenreApplicationKovalin& AGenreApp, TypeVersion& AVersion,
                                           std::int32_t& ANbSecondesAvantMaj, TypeNatureDelaiAvantMaj& ANatureDelai)
{
  if (!FNotificateur)
  {
    // Without a notifier only the version is reset; the other output parameters keep the caller's
    // values, so they mean nothing when the result is false.
    AVersion = TypeVersion();
    return false;
  }
  return FNotificateur->MajProgrammee(AProduit, AGenreApp, AVersion, ANbSecondesAvantMaj, ANatureDelai);
}

void TClientBasNiveauSvcMaj::AjouterAbonne(IAbonneClientSvcMaj* AAbonne)
{
  if (FAbonnes && AAbonne) FAbonnes->Abonner(AAbonne, false);
}

void TClientBasNiveauSvcMaj::RetirerAbonne(IAbonneClientSvcMaj* AAbonne)
{
  if (FAbonnes && AAbonne) FAbonnes->Desabonner(AAbonne);
}

void TClientBasNiveauSvcMaj::SurChangementConfigClientsHttp()
{
  // Sent only over a live connection; nothing is remembered to be sent later.
  if (FPret && FService) Signaler("Paramètres HTTP transmis au service de mise à jour", &IServiceSvcMaj::ValiderParametresWinhttp);
}

// One half of the readiness, the other being the loaded proxies. Whichever comes second ends the
// waits: here if FService is already there, otherwise in the completion of SurConnexionService.
void TClientBasNiveauSvcMaj::SurPretAServir()
{
  FPret = true;
  // The service may say it is ready before the loop has loaded its proxies.
  if (!FService && FImageService) SurConnexionService(FImageService.get());
  if (FService) TerminerAttentesConnexion();
}

void TClientBasNiveauSvcMaj::SurConnexionService(IInterlocuteur* AInterlocuteur)
{
  // Both the posted closure and SurPretAServir may ask for the same image; once its proxies are
  // loaded, the second request has nothing to do.
  if (FService && AInterlocuteur == FImageService.get()) return;
  if (!AInterlocuteur->EstRoutable()) return;
  // Its services are loaded later; the image may have gone meanwhile.
  TRef<IInterlocuteur> image(AInterlocuteur);
  // Activation finishes later, so the closure keeps the image alive and watches FPresence in case
  // the client goes first.
  AInterlocuteur->ActiverSansAttendre(nullptr, [this, presence = std::weak_ptr<void>(FPresence), image](std::exception_ptr AErreur) {
    // A disconnection or a new connection in the meantime has changed FImageService. Loading from
    // the old image would leave proxies of a closed channel in FService.
    if (presence.expired() || image != FImageService) return;
    if (AErreur)
    {
      // The service stays not ready; the reconnection tries again.
      JournaliserEchecAppel(AErreur, "Connexion au service de mise à jour");
      return;
    }
    FService = image->GetListeProxies().TryService<IServiceSvcMaj>();
    // May stay null while FService is set: the service then handles ordinary updates only, and
    // RefusService(true) says so.
    FServiceMajeur = image->GetListeProxies().TryService<IServiceSvcMajMajeure>();
    if (FPret && FService) TerminerAttentesConnexion();
  });
}

// Forgets everything tied to the lost channel, so calls are refused until a new image is loaded
// and ready. The best version, its availability and the plan are kept. Pending waits are not ended
// here, since each one listens to the channel itself.
void TClientBasNiveauSvcMaj::SurDeconnexionService()
{
  FPret = false;
  FImageService = nullptr;
  FService = nullptr;
  FServiceMajeur = nullptr;
}

void TClientBasNiveauSvcMaj::SurNouvelleVersionOctets(const TypeOctetsVersion& AVersion) { SurNouvelleVersion(VersionOctets(AVersion)); }

void TClientBasNiveauSvcMaj::SurNouvelleVersion(const TypeVersion& AVersion)
{
  // With 7.2 as best version, a notice of 7.2 marks it available, one of 7.1 changes nothing, and
  // one of 7.3 replaces it only if osmDerniereVersion is set. The plan is recomputed in all three
  // cases.
  if (AVersion == FMeilleureVersion)
    FMeilleureVersionDisponible = true;
  else if (FParam.OptionsMaj.Contient(osmDerniereVersion) && AVersion > FMeilleureVersion)
  {
    FMeilleureVersion = AVersion;
    FMeilleureVersionDisponible = true;
  }
  Replanifier();
}

bool TClientBasNiveauSvcMaj::SurArretPossiblePourMaj(std::string& ARaisonRefus)
{
  const bool possible = ArretPossible(true, ARaisonRefus);
  // The update will not take place now, so its plan is withdrawn. It comes back the next time
  // Replanifier runs with its conditions met.
  if (!possible && FNotificateur) FNotificateur->AnnulerMaj();
  return possible;
}

void TClientBasNiveauSvcMaj::SurArretPourMaj(bool& ARelancer)
{
  // A program started with the "maj" parameter is not to be started again; any other is.
  ARelancer = !FModeMaj;
  // From here calls are refused, and FArretDemande keeps the reconnection service from opening the
  // channel again while the program ends.
  FPret = false;
  FArretDemande = true;
  // The program says who stopped it (its exit status alone would not).
  if (FPoint) TSingletonServiceNTKovalin::SignalerDemandeurArret(FPoint->DescriptionService());
  if (FCollaborateurs.TerminerApplication) FCollaborateurs.TerminerApplication();
  // Subscribers hear of the stop after the termination has been requested, so they cannot prevent
  // it; a refusal has its place earlier, in ArretPossible.
  if (FAbonnes) FAbonnes->Declencheur<IAbonneClientSvcMaj>().SurArretPourMaj();
}

// ---------------------------------------------------------------------------

TClientBasNiveauSvcMajNonGraphique::TClientBasNiveauSvcMajNonGraphique(TypeCollaborateursClientSvcMaj ACollaborateurs,
                                                                       const TypeParamClientSvcMaj& AParamDefaut, bool ADemarrer)
    : TClientBasNiveauSvcMaj(std::move(ACollaborateurs), AParamDefaut, NouveauRef<TTimeoutInterlocuteur>().get(), ADemarrer)
{
}

bool TClientBasNiveauSvcMajNonGraphiqueAvecBase::ArretPossible(bool ADemandeParServiceMaj, std::string& ARaisonRefus)
{
  TRef<IConsultationEtatModeExclusif> etat;
  // The extension may be missing, which counts as no exclusive mode. When the server is in
  // exclusive mode the stop is refused with a reason, and SurArretPossiblePourMaj then cancels the
  // plan.
  if (TSingletonDictionnaireExtensions::TryGetExtension(etat) && etat && etat->GetModeExclusifServeur())
  {
    ARaisonRefus = LoadResString(ImplClientBasNiveauSvcMajNonGraphiqueAvecBase_RS_ModeExclusif);
    return false;
  }
  return TClientBasNiveauSvcMajNonGraphique::ArretPossible(ADemandeParServiceMaj, ARaisonRefus);
}
