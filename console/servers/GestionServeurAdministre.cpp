/*
 * Implements the administered server as the console sees it: its lock and session, its names, its
 * version check, its stop and its progress windows. Calls go through FEtatAppels and their answers
 * come back in callbacks, which is why code that waits for a dialog, an unlock or a timer keeps a
 * weak presence and tests it before touching the entity again. The subscriber classes below carry
 * what the server sends into the entity, whose own subscribers are told of changes. The deferred
 * treatments hold work for later, such as unlocking or offering an update, and ArreterApplication
 * lets them finish for a limited time before the stop.
 */
#include "console/servers/GestionServeurAdministre.h"

#include <unistd.h>

#include "console/security/FicheSaisieLibellesServeurAdministre.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/I_VerrouillageAdminAS.h"
#include "console/servers/UtilitaireServeursAdministres.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/core/Dates.h"
#include "platform/core/BoucleEvenements.h"
#include "framework/administration/I_ClientSvcMaj.h"
#include "framework/administration/I_ServiceAdministrationApplicatifServeur.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/application/PaysDistribution.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/FragmentSgml.h"
#include "framework/core/Format.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/security/QuiDroits.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/transport/DonneesAnnexesComposees.h"

KV_CLASSE_IMPL(TGestionServeurAdministre)
KV_CLASSE_IMPL(TGestionActualisationMoteurAffichage)
KV_CLASSE_IMPL(TAbonneNotificationsProgression)
KV_CLASSE_IMPL(TAbonneAdministrationApplicatifServeur)
KV_CLASSE_IMPL(TTraitementDiffereDeverrouillerGestionServeurAdministre)
KV_CLASSE_IMPL(TTraitementDiffereMiseAJour)
KV_CLASSE_IMPL(TConditionAttenteTraitementDiffere)

namespace
{
// A static local is built at its first use, so another unit may install its function during its
// own initialisation whatever the order.
TSaisieLibellesServeur& SaisieLibelles()
{
  static TSaisieLibellesServeur s_saisie;
  return s_saisie;
}

// The first three numbers, completed with zeros.
TypeVersion TroisNumeros(const TypeVersion& AVersion) { return TypeVersion(AVersion, 3); }

// Both pointers must be non-null. Only the first two version numbers count: 2.1.4 and 2.1.7 are
// the same application, 2.1.4 and 2.2.0 are not. The third number is left to
// VerifierCompatibilite.
bool MemeApplication(IInformationApplication* A, IInformationApplication* B)
{
  return A->CodeProduit() == B->CodeProduit() && A->Produit() == B->Produit() &&
         A->GenreApplication() == B->GenreApplication() && A->PaysDistribution() == B->PaysDistribution() &&
         TypeVersion(A->Version(), 2) == TypeVersion(B->Version(), 2);
}
}  // namespace

// An empty function brings back the built-in form, since SaisirLibelles tests it before each use.
void DefinirSaisieLibellesServeur(TSaisieLibellesServeur ASaisie) { SaisieLibelles() = std::move(ASaisie); }

TGestionServeurAdministre::TGestionServeurAdministre(IVerrouillageAdministrationAuthentification* AVerrouillage,
                                                     IGestionTraitementDiffere* ATraitementsDifferes,
                                                     IInformationApplication* AInformationApplicationConsole,
                                                     bool ACreationSuperAdministrateurProposee, std::string ANomIcone,
                                                     std::string ANomIcone64,
                                                     TypeGenreApplicationKovalin AGenreApplicationServeur, IAttente* AAttente)
    : TEntiteAdministrable(AVerrouillage, ATraitementsDifferes, std::move(ANomIcone), std::move(ANomIcone64)),
      FInformationApplicationConsole(AInformationApplicationConsole),
      FAttente(AAttente),
      FCreationSuperAdministrateurProposee(ACreationSuperAdministrateurProposee),
      FGenreApplicationServeur(AGenreApplicationServeur)
{
  // Made first, as the methods that suspend, resume or call use it without testing it.
  FEtatAppels = std::make_unique<TEtatServeurAdministre>(*this);
  // An entity starts locked: the progress windows and the reads reserved for an administrator wait
  // for a login.
  SetVerrouilleInterne(true);
  FMemorisationJeton = NouveauRef<TMemorisationJetonLogin>(0);
  // Each entity makes its own session manager, current session and notifiers, so closing the
  // session of one server leaves those of the others alone.
  FGestionSessions = NouveauRef<TGestionSessionsUtilisateurs>(
      AInformationApplicationConsole, NouveauRef<TGestionSessionCourante>().get(), NouveauRef<TNotifieurChangementSession>().get(),
      NouveauRef<TNotifieurEventImpactantSession>().get(), TypeAbonnesGestionCachesSessions{}, nullptr);
  // The console acting with the rights of the machine's administrators.
  FEstAdministrateurWindows = ::geteuid() == 0;
  // Without the console's information nothing is expected of the server either, and
  // VerifierCompatibilite then refuses every server.
  if (AInformationApplicationConsole)
  {
    FVersionConsole = TypeVersion(AInformationApplicationConsole->Version(), 2);
    FPaysConsole = AInformationApplicationConsole->PaysDistribution();
    // What the server should be: the console's product, version, platform and country, but with
    // the server's own kind of application.
    FInformationApplicationAttendue = NouveauRef<TInformationApplication>(
        AInformationApplicationConsole->CodeProduit(), AInformationApplicationConsole->Produit(), AGenreApplicationServeur,
        AInformationApplicationConsole->Version(), AInformationApplicationConsole->Plateforme(), FPaysConsole,
        AInformationApplicationConsole->EnvironnementDeploiement());
  }
  // Stands for the server until it tells its real information; null when the console gave none.
  SetInformationApplicationServeur(FInformationApplicationAttendue.get());
}

TGestionServeurAdministre::~TGestionServeurAdministre()
{
  // First of all, so that the pending calls are dropped while the members their answers use still
  // exist.
  OublierAppels();
  MasquerProgressions();
  FProgressions.clear();
  FActionPrincipale.reset();
  try
  {
    FGestionSessions->FermerSessionCouranteDeClient();
  }
  catch (...)
  {
    // An exception leaving a destructor would end the program, so a failure to close the session
    // is only logged.
    JournaliserExceptionCourante("Fermeture de la session d'un serveur administré");
  }
}

void TGestionServeurAdministre::OublierAppels()
{
  if (FEtatAppels) FEtatAppels->Oublier();
}

// Stops both the refreshing and the calls until ReprendreActualisation, which Actualiser calls by
// itself.
void TGestionServeurAdministre::SuspendreActualisation()
{
  SetActualisationActive(false);
  FEtatAppels->Suspendre(true);
}

void TGestionServeurAdministre::ReprendreActualisation()
{
  // Without a suspension to lift, the active flag is left as it is: it may have been turned off
  // for another reason, as ArreterApplication does.
  if (!FEtatAppels->Suspendu()) return;
  FEtatAppels->Suspendre(false);
  // The refreshing comes back only if the server is connected now, whatever it was when the
  // suspension began.
  SetActualisationActive(EstConnecte());
}

void TGestionServeurAdministre::Actualiser()
{
  // Before the base's refresh, whose reads would otherwise be asked while the calls are suspended.
  // Any request to refresh therefore ends a suspension.
  ReprendreActualisation();
  TEntiteAdministrable::Actualiser();
}

// The work that hands this to other objects is done here, once the entity is completely built, and
// after the base's own part.
void TGestionServeurAdministre::AfterConstruction()
{
  TEntiteAdministrable::AfterConstruction();
  EnregistrerInstanciateursSessions();
  auto* moteur = Nouveau<TGestionActualisationMoteurAffichage>(this);
  EnregistrerObjet(TGestionActualisationMoteurAffichage::ClasseStatique(), moteur, true, false, true);
  FActionPrincipale = std::make_unique<TAction>();
  FActionPrincipale->SetName("ActionPrincipale");
  FActionPrincipale->SetOnUpdate([this](TAction* A) { ActionPrincipaleUpdate(A); });
  FActionPrincipale->SetOnExecute([this](TAction* A) { ActionPrincipaleExecute(A); });
}

bool TGestionServeurAdministre::MemoriserIdentifiants(const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AMotDePasse)
{
  FLoginSession = ALogin.Dupliquer();
  FMotDePasseSession = AMotDePasse;
  // A flag, and not the content of the login, tells whether something is kept; Verrouiller clears
  // it with the identifiers.
  FIdentifiantsMemorises = true;
  return true;
}

bool TGestionServeurAdministre::ExtraireIdentifiants(TypeLoginChiffre& ALogin, TypeMotDePasseChiffre& AMotDePasse)
{
  // When nothing is kept, the caller's two arguments are left untouched.
  if (!FIdentifiantsMemorises) return false;
  ALogin = FLoginSession.Dupliquer();
  AMotDePasse = FMotDePasseSession;
  return true;
}

bool TGestionServeurAdministre::ProgressionVisible() const
{
  for (const auto& [id, p] : FProgressions)
    if (p && p->EstAffiche()) return true;
  return false;
}

// Each window is hidden in its own try, so one that fails is logged and does not leave the
// following ones on the screen. The entries stay in the map: the destructor and Verrouiller clear
// it afterwards.
void TGestionServeurAdministre::MasquerProgressions()
{
  for (auto& [id, p] : FProgressions)
  {
    try
    {
      if (p) p->Masquer();
    }
    catch (...)
    {
      JournaliserExceptionCourante("Masquage d'une progression du serveur");
    }
  }
}

// The demanding form of TryGetService: an exception replaces the false result, so the caller needs
// no test.
TRef<IInterface> TGestionServeurAdministre::GetService(const TGUID& AGuid)
{
  TRef<IInterface> s;
  if (!TryGetService(AGuid, s)) throw EProxyNonRecense_GraveNePasIgnorer(AGuid);
  return s;
}

void TGestionServeurAdministre::SetLibelles(const std::string& ANom, const std::string& ADescriptif)
{
  // The server may tell names already known; subscribers are notified only if at least one of the
  // two differs.
  if (ANom == Nom() && ADescriptif == Descriptif()) return;
  SetNomDescriptif(ANom, ADescriptif);
  // After the new names are in place, so a subscriber that reads them from the entity gets the new
  // ones.
  FAbonnesGestion.Notifier([this](IAbonneGestionServeurAdministre& A) { A.SurModificationLibelles(this); });
}

// Goes through three waits: the unlocking, the input, then the server's answer. The names typed
// are sent but not stored here; they take effect through SetLibelles when the server announces
// them.
void TGestionServeurAdministre::SaisirLibelles()
{
  std::weak_ptr<void> presence = Presence();
  Deverrouiller([this, presence](bool ADeverrouille) {
    // Given up when the unlocking was refused or cancelled, or when the entity left meanwhile. The
    // refusal is tested first, but either is enough.
    if (!ADeverrouille || presence.expired()) return;
    std::string nom = Nom(), descriptif = Descriptif();
    const bool saisis = SaisieLibelles() ? SaisieLibelles()(nom, descriptif)
                                         : TFicheSaisieLibellesServeurAdministre::Saisir(nullptr, nom, descriptif);
    // Tested a second time because the input runs its own loop, during which the entity can
    // disappear.
    if (!saisis || presence.expired()) return;
    using TService = IServiceAdministrationApplicatifServeur;
    FEtatAppels->Appeler<TService>(TypeSujetServeur::Entite, &TService::AffecterLibelles, nom, descriptif)
        .Puis([this](TReponseAppel<void, std::string, std::string>& R) {
          try
          {
            R.Lever();
            // The names shown change when the server tells them back.
            Actualiser();
          }
          catch (const EAbort&)
          {
          }
          catch (const std::exception& E)
          {
            SignalerErreurSimpleSansTitre(E.what());
          }
        });
  });
}

// Off and merely installed both count as out of reach; a server that is stopped but answers does
// not.
bool TGestionServeurAdministre::EstInaccessible()
{
  const std::uint8_t etat = GetEtat();
  return etat == ESA_Eteint || etat == ESA_ServiceInstalle;
}

void TGestionServeurAdministre::AffecterInformationApplication(IInformationApplication* AInformation)
{
  SetInformationApplicationServeur(AInformation);
  // The follow-up comes after the assignment, so it finds the new information in place.
  ApresAffectationInformationApplication();
}

void TGestionServeurAdministre::AffecterVersionServeur(const TypeVersion& AVersion, bool AOption1, bool AOption2)
{
  (void)AOption1;
  (void)AOption2;
  IInformationApplication* attendue = FInformationApplicationAttendue.get();
  if (!attendue) return;
  // Only the version comes from the server: the rest is copied from what is expected, so a later
  // comparison can differ by the version alone.
  auto info = NouveauRef<TInformationApplication>(attendue->CodeProduit(), attendue->Produit(), attendue->GenreApplication(),
                                                  AVersion, attendue->Plateforme(), attendue->PaysDistribution(),
                                                  attendue->EnvironnementDeploiement());
  AffecterInformationApplication(info.get());
}

// Builds the refusal text: the two versions, then a second line naming the countries only when
// they differ. It uses both pieces of information without testing them, so VerifierCompatibilite
// checks them first.
std::string TGestionServeurAdministre::TexteIncompatibilite(IInformationApplication* AInformationServeur)
{
  std::string texte = Format(LoadResString(GestionServeurAdministre_RS_ApplicationIncompatible_SS),
                             {FInformationApplicationConsole->LibelleVersion(4, 2), AInformationServeur->LibelleVersion(4, 2)});
  if (FInformationApplicationConsole->PaysDistribution() != AInformationServeur->PaysDistribution())
    texte += "\r\n" + Format(LoadResString(GestionServeurAdministre_RS_ApplicationPaysDifferent_SS),
                             {NomPaysDistribution(FInformationApplicationConsole->PaysDistribution()),
                              NomPaysDistribution(AInformationServeur->PaysDistribution())});
  return texte;
}

bool TGestionServeurAdministre::VerifierCompatibilite(IInformationApplication* AInformationServeur)
{
  if (!AInformationServeur || !FInformationApplicationAttendue || !FInformationApplicationConsole)
  {
    SetDerniereErreur(LoadResString(GestionServeurAdministre_RS_ServeurInacessible));
    return false;
  }
  if (!MemeApplication(FInformationApplicationAttendue.get(), AInformationServeur))
  {
    SetDerniereErreur(TexteIncompatibilite(AInformationServeur));
    return false;
  }
  // Compared on three numbers, so a difference in the fourth never blocks the connection.
  const TypeVersion attendue = TroisNumeros(FInformationApplicationAttendue->Version());
  const TypeVersion serveur = TroisNumeros(AInformationServeur->Version());
  if (attendue > serveur)
  {
    // The console is newer: the server may be updated meanwhile, retries go on.
    SetDerniereErreur(TexteIncompatibilite(AInformationServeur));
    return false;
  }
  const bool resultat = attendue == serveur;
  if (!resultat)
  {
    // The server is newer: only an update of the console can reach it.
    SetDerniereErreur(TexteIncompatibilite(AInformationServeur));
    // Trying again would give the same refusal for as long as this console runs, so the attempts
    // end here; the update below is still proposed.
    DesactiverReconnexion();
  }
  if (IClientSvcMajSecondaire* client = ClientMiseAJour())
  {
    const TypeVersion versionServeur = AInformationServeur->Version();
    // The best version known only goes up, and is raised before the treatment is queued: a second
    // server with the same version proposes nothing more.
    if (client->GetMeilleureVersion() < versionServeur)
    {
      client->SetMeilleureVersion(versionServeur);
      // The result becomes the optional character of the update: optional if the console can
      // already work with this server, required if it was refused.
      if (TraitementsDifferes())
        TraitementsDifferes()->AjouterTraitement(NouveauRef<TTraitementDiffereMiseAJour>(versionServeur, client, resultat).get(),
                                                 false);
    }
  }
  return resultat;
}

// Stops the refreshing and the display, lets the deferred treatments end, then asks the server to
// stop. The method may return before the request is sent, and the entity is locked only once the
// server has accepted.
void TGestionServeurAdministre::ArreterApplication()
{
  // Before the display is emptied, so that no refresh fills it again during the stop.
  SetActualisationActive(false);
  if (CollectionAffichage()) CollectionAffichage()->SetObjetAffichageCourant(nullptr);
  try
  {
    if (ControleCollection())
    {
      ControleCollection()->setEnabled(false);
      ControleCollection()->MettreAJour(false);
    }
  }
  catch (...)
  {
    // A failure of the display is logged and does not prevent the server from being stopped.
    JournaliserExceptionCourante("Arrêt de l'application d'un serveur administré");
  }
  // The deferred treatments first (2 s at most), looked at on the loop, then the stop.
  auto condition = NouveauRef<TConditionAttenteTraitementDiffere>(TraitementsDifferes(), 2000);
  std::weak_ptr<void> presence = Presence();
  auto arreter = [this, presence] {
    // Checked when the request is about to go, since the entity or its service may have left
    // during the wait.
    if (presence.expired() || !FEtatAppels->ServiceOffert(IServiceAdministrationApplicatifServeur::IID)) return;
    using TService = IServiceAdministrationApplicatifServeur;
    FEtatAppels->Appeler<TService>(TypeSujetServeur::Entite, &TService::StopperApplication).Puis([this](TReponseAppel<void>& R) {
      if (!R.Reussi())
      {
        // The server may drop the channel before it answers.
        JournaliserException(Exception(R.MessageErreur()), "Arrêt de l'application d'un serveur administré");
        return;
      }
      if (Verrouillage()) Verrouillage()->SetVerrouille(true);
    });
  };
  IBoucleEvenements* boucle = BouclePrincipale();
  // With no loop to carry a timer, or with nothing to wait for, the request goes at once.
  if (!boucle || condition->FinDAttente(false, false))
  {
    arreter();
    return;
  }
  // Shared because the callback needs the timer's number to cancel it, and that number is known
  // only when ProgrammerMinuterie returns, after the callback has been copied.
  auto minuterie = std::make_shared<std::uint64_t>(0);
  *minuterie = boucle->ProgrammerMinuterie(50, [boucle, condition, minuterie, arreter] {
    // Looked at every 50 ms: with the limit of 2000 ms, about forty times at most. The end of the
    // loop also ends the wait.
    if (!condition->FinDAttente(boucle->EstArretee(), false)) return;
    boucle->AnnulerMinuterie(std::exchange(*minuterie, 0));
    arreter();
  });
}

// Unlocking only changes the state. Locking also removes what the login had brought: windows,
// token, session and identifiers.
void TGestionServeurAdministre::Verrouiller(bool AVerrouiller)
{
  // Set before the rest, so that the subscribers told below, and a progress announced meanwhile,
  // find the entity already locked.
  SetVerrouilleInterne(AVerrouiller);
  if (!AVerrouiller) return;
  MasquerProgressions();
  FProgressions.clear();
  FAbonnesLogin.Notifier([](IAbonneEvenementLoginServeurAdministre& A) { A.SurDeLogin(true); });
  FMemorisationJeton->EffacerJeton();
  FGestionSessions->FermerSessionCouranteDeClient();
  FLoginSession = TypeLoginChiffre{};
  FMotDePasseSession = TypeMotDePasseChiffre{};
  // Makes ExtraireIdentifiants answer false, so the emptied values above are not taken for a
  // login.
  FIdentifiantsMemorises = false;
}

// A local server gets a plain sentence, any other a small HTML page made from a resource of
// several lines, with a link that carries the entity's identifier.
std::string TGestionServeurAdministre::GetMessageInaccessibilite()
{
  if (EstLocal()) return LoadResString(GestionServeurAdministre_RS_ServeurAdministreArrete);
  std::vector<std::string> lignes;
  const std::string phrase = LoadResString(GestionServeurAdministre_RS_PhraseVerification);
  std::size_t debut = 0;
  // Cuts the phrase at each CR LF and escapes the pieces. For "A\r\nB", the end is found at 1, the
  // next piece starts at 3, no other end is found and "B" is the last piece.
  while (true)
  {
    const std::size_t fin = phrase.find("\r\n", debut);
    lignes.push_back(EncoderEntitesSgml(phrase.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut), false));
    if (fin == std::string::npos) break;
    debut = fin + 2;
  }
  // The page uses indexes 0 to 6: a shorter resource is completed with empty lines and a longer
  // one is cut, so no access goes beyond the vector.
  lignes.resize(7);
  // The identifier is the user's (a remote server's address): escaped like the lines, the
  // HTML engine gives the link target back as it was.
  const std::string identifiant = EncoderEntitesSgml(Identifiant(), true);
  // The eleven values follow the order of the marks. The identifier appears twice, as the link's
  // target and as the title of the error block; the latter's id lets the block be found in the
  // page.
  return Format("<div style=\"font-size: 12px;\"><p style=\"font-weight: bold;\">%s</p><div>%s</div><ul><li>%s</li><li>%s</li>"
                "<li>%s</li><li>%s</li><li><a href=\"%s\">%s</a></li></ul><div style=\"color: red;\" id=\"%s\" "
                "title=\"%s\">%s</div></div>",
                {LoadResString(GestionServeurAdministre_RS_ServeurInacessible), lignes[0], lignes[1], lignes[2], lignes[3],
                 lignes[4], identifiant, lignes[5], std::string("IDErreurConnexion"), identifiant, lignes[6]});
}

void TGestionServeurAdministre::GetTexteEtat(std::string& ADiode, std::string& ATexte)
{
  // Both are emptied first, so a state not listed below gives neither light nor text, and a server
  // that is off gives a text without light.
  ADiode.clear();
  ATexte.clear();
  switch (GetEtat())
  {
    case ESA_Eteint:
    case ESA_ServiceInstalle:
      ATexte = LoadResString(EstLocal() ? GestionServeurAdministre_RS_EtatEteint : GestionServeurAdministre_RS_EtatInaccessible);
      break;
    case ESA_Arrete:
      ADiode = "DiodeRouge";
      ATexte = LoadResString(GestionServeurAdministre_RS_EtatArrete);
      break;
    case ESA_EnService:
      ADiode = "DiodeVerte";
      ATexte = LoadResString(GestionServeurAdministre_RS_EtatEnService);
      break;
    default:
      break;
  }
}

std::uint8_t TGestionServeurAdministre::MemoriserEtat(std::uint8_t AEtat)
{
  // Subscribers hear of changes only, so the same state may be given at each check without making
  // them work. The new value is stored before they are told, and a subscriber that reads the
  // entity finds it.
  if (AEtat != FEtat)
  {
    FEtat = AEtat;
    FAbonnesGestion.Notifier([this](IAbonneGestionServeurAdministre& A) { A.SurChangementEtat(this); });
  }
  return AEtat;
}

// ---------------------------------------------------------------------------

TGestionActualisationMoteurAffichage::TGestionActualisationMoteurAffichage(TEntiteAdministrable* AEntite)
    : TObjetInterfacable(false), FEntite(AEntite)
{
}

void TGestionActualisationMoteurAffichage::Actualiser()
{
  TKVControleCollectionAffichage* controle = FEntite->ControleCollection();
  TCollectionAffichage* collection = FEntite->CollectionAffichage();
  // Both are missing while the entity is not on display; there is then nothing to update.
  if (!controle || !collection) return;
  TypeChangementsUpdateCollectionAffichage changements;
  collection->Update(FEntite, changements);
  // The strip is updated only when the collection reports a change, which spares a redraw at every
  // refresh.
  if (changements != 0) controle->MettreAJour(false);
}

// ---------------------------------------------------------------------------

TAbonneNotificationsProgression::TAbonneNotificationsProgression(TGestionServeurAdministre* AGestion)
    : TObjetInterfacable(true), FGestion(AGestion)
{
}

// Null covers three cases: no entity, an unknown identifier and an empty entry. The methods below
// rely on it to ignore what reaches them for a window that does not exist.
IProgression* TAbonneNotificationsProgression::Trouver(const TGUID& AIdentifiant) const
{
  if (!FGestion) return nullptr;
  auto it = FGestion->Progressions().find(AIdentifiant);
  return it == FGestion->Progressions().end() ? nullptr : it->second.get();
}

void TAbonneNotificationsProgression::Instancier(const TGUID& AIdentifiant, TKVPatienceOptions AOptions, const std::string& ACaption)
{
  // Windows opened on the console's screen are an administrator's: none before a login.
  if (!FGestion || FGestion->Verrouille()) return;
  TRef<IFabriqueProgression> fabrique;
  // A relay's progress: its window disables nothing (the rule of a relay's pending call).
  if (!TSingletonDictionnaireExtensions::TryGetExtension(fabrique)) fabrique = CreerFabriqueMerePatience(true, false);
  TRef<IProgression> p = fabrique->CreerProgression(AOptions, ACaption);
  auto& progressions = FGestion->Progressions();
  auto it = progressions.find(AIdentifiant);
  // An identifier used again replaces its window; the former one is hidden first, or it would stay
  // on the screen with no entry left to reach it.
  if (it != progressions.end() && it->second) it->second->Masquer();
  progressions[AIdentifiant] = p;
}

void TAbonneNotificationsProgression::Liberer(const TGUID& AIdentifiant)
{
  if (!FGestion) return;
  auto& progressions = FGestion->Progressions();
  auto it = progressions.find(AIdentifiant);
  if (it == progressions.end()) return;
  // This reference keeps the progress alive after the erase. The entry goes before the window is
  // hidden, so whatever Masquer sets off no longer finds it in the map.
  TRef<IProgression> p = it->second;
  progressions.erase(it);
  if (p) p->Masquer();
}

void TAbonneNotificationsProgression::Afficher(const TGUID& AIdentifiant)
{
  IProgression* p = Trouver(AIdentifiant);
  // Trouver gives a progress only if FGestion is set, so it needs no other test here. The window
  // stays hidden while the refreshing is stopped or the application is minimised.
  if (p && FGestion->ActualisationActive() && !ApplicationMinimisee()) p->Afficher();
}

void TAbonneNotificationsProgression::Masquer(const TGUID& AIdentifiant)
{
  IProgression* p = Trouver(AIdentifiant);
  if (!p) return;
  p->Masquer();
  // The end of a progress means the server may have changed, so its data are read again; this also
  // lifts a suspension.
  FGestion->Actualiser();
}

void TAbonneNotificationsProgression::SetChangeTitre(const TGUID& AIdentifiant, const std::string& ATexte)
{
  // Nothing is done for a progress that Instancier refused because the entity was locked: its
  // later notifications find no entry and are dropped. The setters below work the same way.
  if (IProgression* p = Trouver(AIdentifiant)) p->SetTitre(ATexte);
}

void TAbonneNotificationsProgression::SetTexteInfo(const TGUID& AIdentifiant, const std::string& ATexte)
{
  if (IProgression* p = Trouver(AIdentifiant)) p->SetTexteInfo(ATexte);
}

void TAbonneNotificationsProgression::SetValeur(const TGUID& AIdentifiant, std::int32_t AValeur)
{
  if (IProgression* p = Trouver(AIdentifiant)) p->SetValeur(AValeur);
}

void TAbonneNotificationsProgression::SetValeurMin(const TGUID& AIdentifiant, std::int32_t AValeurMin)
{
  if (IProgression* p = Trouver(AIdentifiant)) p->SetValeurMin(AValeurMin);
}

void TAbonneNotificationsProgression::SetValeurMax(const TGUID& AIdentifiant, std::int32_t AValeurMax)
{
  if (IProgression* p = Trouver(AIdentifiant)) p->SetValeurMax(AValeurMax);
}

void TAbonneNotificationsProgression::SetOptions(const TGUID& AIdentifiant, TKVPatienceOptions AOptions)
{
  if (IProgression* p = Trouver(AIdentifiant)) p->SetOptions(AOptions);
}

// ---------------------------------------------------------------------------

void TAbonneAdministrationApplicatifServeur::SurChangementsLibelles(const std::string& ANom, const std::string& ADescriptif)
{
  // The return path of SaisirLibelles: the names accepted by the server arrive here, as do those
  // changed from elsewhere.
  if (FGestion) FGestion->SetLibelles(ANom, ADescriptif);
}

// ---------------------------------------------------------------------------

TTraitementDiffereDeverrouillerGestionServeurAdministre::TTraitementDiffereDeverrouillerGestionServeurAdministre(
    TGestionServeurAdministre* AGestion, std::function<bool()> AFenetreMinimisee)
    : TTraitementDiffereAbonneEntiteAdministrable(AGestion), FFenetreMinimisee(std::move(AFenetreMinimisee))
{
}

// Its conditions are judged when the treatment runs, not when it is queued: the entity may have
// been unlocked or taken off display in between, and a minimised window must not open a login.
void TTraitementDiffereDeverrouillerGestionServeurAdministre::ExecuterSurEntite()
{
  TEntiteAdministrable* entite = Entite();
  // A function given to the constructor replaces the application's own test.
  const bool minimisee = FFenetreMinimisee ? FFenetreMinimisee() : ApplicationMinimisee();
  if (entite->Verrouille() && entite->ControleCollection() && !minimisee) entite->Deverrouiller();
}

// ---------------------------------------------------------------------------

TTraitementDiffereMiseAJour::TTraitementDiffereMiseAJour(const TypeVersion& AVersion, IClientSvcMajSecondaire* AClient,
                                                         bool AFacultative)
    : FVersion(AVersion), FClient(AClient), FFacultative(AFacultative)
{
}

// Proposes the update once the update service is ready or its delay is over. It gives up if a
// better version has become known or the application is ending.
void TTraitementDiffereMiseAJour::Executer()
{
  if (!FClient || ApplicationTerminee()) return;
  // When servers in 2.1.5 and then 2.1.7 each queued a treatment, the best version is 2.1.7: the
  // first treatment stops here and the second goes on, an equal version being accepted.
  if (FClient->GetMeilleureVersion() > FVersion) return;
  // The update service starts with the console, beside its servers: a server may answer
  // first. Offered once the service is ready, or once its delay is over, by the client
  // still published then (the wait holds nothing of it).
  IClientSvcMajSecondaire* attendu = FClient.get();
  // The pointer captured is only compared, never followed, so it may outlive its client. The
  // exception received is ignored, as the end of the delay leads to the proposal too.
  FClient->AttendreConnexionServiceMaj([attendu, version = FVersion, facultative = FFacultative](std::exception_ptr) {
    TRef<IClientSvcMajSecondaire> client;
    // The client published now must be the one that was waited for; if it was withdrawn or
    // replaced, the proposal is dropped.
    if (ApplicationTerminee() || !TSingletonDictionnaireExtensions::TryGetExtension(client) || client.get() != attendu) return;
    // Its end is the graphic client's own: what it asks and shows.
    client->MettreAJourVersion(version, facultative, true, [](bool, std::exception_ptr AErreur) {
      JournaliserEchecAppel(AErreur, "Mise à jour vers la version d'un serveur administré");
    });
  });
}

// ---------------------------------------------------------------------------

TConditionAttenteTraitementDiffere::TConditionAttenteTraitementDiffere(IGestionTraitementDiffere* ATraitements,
                                                                       std::int64_t ADelai, THorlogeEntite AHorloge)
    : TObjetInterfacable(true), FTraitements(ATraitements), FHorloge(std::move(AHorloge))
{
  // The limit is fixed at construction, in milliseconds: a clock at 10000 and a delay of 2000 give
  // 12000. A clock passed to the constructor replaces the system's.
  FFin = (FHorloge ? FHorloge() : TickCountActuel()) + ADelai;
}

// Answers at once and never blocks: the caller asks again until it is true. The wait ends when the
// application stops, when no treatment is left or when the limit is reached.
bool TConditionAttenteTraitementDiffere::FinDAttente(bool AArretApplication, bool)
{
  if (AArretApplication) return true;
  // Having no manager of treatments counts as having nothing to wait for.
  if (!FTraitements || !FTraitements->AuMoinsUnTraitement()) return true;
  return (FHorloge ? FHorloge() : TickCountActuel()) >= FFin;
}
