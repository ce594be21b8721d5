/*
 * Boils what is known of a relay down to one state and derives from it the status light and text,
 * the captions and enabling of two actions, and the tabs that can be used. The state comes from
 * three sources: the administration channel, the link companion and the publication companion.
 * When either companion's data arrives, the state subscriber has the state computed again, and the
 * management subscribers are told only when it differs from the last one. Just after a connection
 * the state is held back as "reading" while a timer asks both companions again, until it settles
 * or the follow-up period ends. The companions are created in AfterConstruction, so code that
 * looks them up allows for their absence.
 */
#include "console/servers/GestionServeurAdministreZororo.h"

#include <algorithm>

#include "console/framework/OptionsConsole.h"
#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/servers/AffichageAS.h"
#include "console/servers/EtatServeurAdministre.h"
#include "console/servers/FrameASChoixServeur.h"
#include "console/servers/FrameJournalDesEvenementsAS.h"
#include "console/servers/FrameParamConnexions.h"
#include "console/servers/GestionASConnexionServeurSecondaire.h"
#include "console/servers/GestionASPublicationZororo.h"
#include "console/servers/I_GestionServeursAdministres.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/I_Attente.h"
#include "platform/core/BoucleEvenements.h"
// --- relay tabs of the other screens (begin): includes
#include "console/framework/ColonnesUtilisateursConnectes.h"
#include "console/servers/FicheParametreSecuriteClientServeur.h"
#include "console/servers/FrameAdministrationADistance.h"
#include "console/servers/FrameConfigMajAS.h"
#include "console/servers/FrameUtilisateursConnectesAS.h"
#include "console/servers/GestionASAdministrationADistance.h"
#include "console/servers/GestionASCacheParametresSecurite.h"
// --- relay tabs of the other screens (end): includes

KV_CLASSE_IMPL(TGestionServeurAdministreZororo)
KV_CLASSE_IMPL(TTraitementDiffereSupprimerServeur)

std::uint8_t CalculerEtatZororo(bool APointDAttache, const TypeInfosEtatConnexionServeur* ALien,
                                const TypeInfosEtatServeur* APublication)
{
  // The tests go from the outermost condition inwards and the first that fails decides, so their
  // order matters. With an active, connected link and a publication without a loaded base the
  // result is EZ_SansBase, even if that publication says it is active.
  if (!APointDAttache || !ALien || !APublication) return EZ_Indetermine;
  // An inactive link that reconnects by itself counts as in progress, like an active one not
  // connected yet. The user is then offered to interrupt it rather than to connect.
  if (!ALien->Actif) return ALien->ReconnexionAutomatique ? EZ_LienEnCours : EZ_NonLie;
  if (!ALien->Connecte) return EZ_LienEnCours;
  if (!APublication->BaseChargee) return EZ_SansBase;
  return APublication->Actif ? EZ_EnService : EZ_Pret;
}

// Gives the tab where the user can act on the state. The states that tell nothing of the relay
// yet, EZ_Indetermine and EZ_Lecture, give an empty identifier.
std::string OngletDeLEtatZororo(std::uint8_t AEtat)
{
  switch (AEtat)
  {
  case EZ_NonLie:
  case EZ_LienEnCours:
    return ONGLET_CHOIX_SERVEUR;
  case EZ_SansBase:
  case EZ_Pret:
    return ONGLET_PARAMETRES_CONNEXION;
  case EZ_EnService:
    return ONGLET_UTILISATEURS_CONNECTES;
  default:
    return {};
  }
}

// Only passes the fixed icons and kind to the base and keeps ASessions for the security and
// journal tabs. The companions wait for AfterConstruction.
TGestionServeurAdministreZororo::TGestionServeurAdministreZororo(
    IInstanciateurPointDAttache* AInstanciateurPointDAttache, std::string AGuidServeur,
    IVerrouillageAdministrationAuthentification* AVerrouillage, IGestionTraitementDiffere* ATraitementsDifferes,
    IInformationApplication* AInformationApplicationConsole, IClientSvcMajSecondaire* AClientMiseAJour, IAttente* AAttente,
    IDOMDocument* AInfoProtection, IExecuteurRequetesHttp* ASessions)
    : TGestionServeurAdministreServeurSecondaire(AInstanciateurPointDAttache, std::move(AGuidServeur), AVerrouillage,
                                                 ATraitementsDifferes, AInformationApplicationConsole, AClientMiseAJour,
                                                 "IconeZororo", "IconeZororo64", GAI_Zororo, AAttente, AInfoProtection),
      FSessions(ASessions)
{
}

// Hears the entity's own state for it.
class TGestionServeurAdministreZororo::TAbonneEtat : public TObjetInterfacable, public virtual IAbonneEtatServeurAdministre
{
  KV_INTERFACES(IAbonneEtatServeurAdministre)

public:
  using Heritee = TObjetInterfacable;
  explicit TAbonneEtat(TGestionServeurAdministreZororo* AEntite) : TObjetInterfacable(true), FEntite(AEntite) {}
  void SurDonnees(TypeSujetServeur ASujet) override
  {
    // Only these two subjects enter into the relay's state; news of the others would recompute it
    // for nothing.
    if (FEntite && (ASujet == TypeSujetServeur::Lien || ASujet == TypeSujetServeur::Publication)) FEntite->SurDonneesEtat();
  }
  void SurOccupation(TypeSujetServeur) override {}
  // The object is reference counted and may outlive the entity if someone else holds it; once
  // detached, its notifications do nothing.
  void Detacher() { FEntite = nullptr; }

private:
  TGestionServeurAdministreZororo* FEntite;
};

TGestionServeurAdministreZororo::~TGestionServeurAdministreZororo()
{
  // The timer's callback captures the entity, so it is cancelled before the entity goes. 0 means
  // that no timer runs.
  if (FMinuterieSuivi != 0)
    if (IBoucleEvenements* b = BouclePrincipale()) b->AnnulerMinuterie(FMinuterieSuivi);
  // Null when AfterConstruction did not get as far as creating it.
  if (FAbonneEtat)
  {
    Etat().Abonnes().Desabonner(FAbonneEtat.get());
    FAbonneEtat->Detacher();
  }
}

void TGestionServeurAdministreZororo::SurDonneesEtat()
{
  // Called for its side effect: it stores the new state and notifies the subscribers if it
  // changed. The result is not needed here.
  GetEtatZororo();
  // The tabs' activity follows the link.
  if (auto* moteur = GetObjet<TGestionActualisationMoteurAffichage>()) moteur->Actualiser();
}

// C is the class the companion is looked up by, which may differ from the one created: the
// security cache is created as TGestionASCacheParametresSecurite and sought as
// TGestionCacheParametresSecurite.
template <class C>
void TGestionServeurAdministreZororo::EnregistrerCompagnon(TObject* ACompagnon)
{
  // A companion that did not register itself is registered here, owned and refreshed with the data.
  if (GetObjet<C>() != ACompagnon) EnregistrerObjet(C::ClasseStatique(), ACompagnon, true, true, true);
}

void TGestionServeurAdministreZororo::AfterConstruction()
{
  // The base's steps come first, while the companions created below do not exist yet.
  TGestionServeurAdministreServeurSecondaire::AfterConstruction();
  FAbonneEtat = NouveauRef<TAbonneEtat>(this);
  // Subscribed before the companions are created, so that whatever they publish from then on is
  // heard.
  Etat().Abonnes().Abonner(FAbonneEtat.get());
  // Each registers itself in the entity, which owns it and refreshes it with its data.
  Nouveau<TGestionASPublicationZororo>(this);
  Nouveau<TGestionASConnexionServeurSecondaire>(this);
  // --- relay companions of the other screens (begin)
  EnregistrerCompagnon<TGestionCacheParametresSecurite>(Nouveau<TGestionASCacheParametresSecurite>(this, GENRES_JOURNAL_RELAIS));
  EnregistrerCompagnon<TGestionASAdministrationADistance>(Nouveau<TGestionASAdministrationADistance>(this));
  // --- relay companions of the other screens (end)
}

// Works in two stages: the raw state from the three sources, then EZ_Lecture in its place while
// that state is not yet worth showing. It also records when the raw state last changed, so a call
// is not a pure read.
std::uint8_t TGestionServeurAdministreZororo::CalculerEtat()
{
  auto* lien = GetObjet<TGestionASConnexionServeurSecondaire>();
  auto* publication = GetObjet<TGestionASPublicationZororo>();
  const std::uint8_t etat = CalculerEtatZororo(InterlocuteurServeur() != nullptr, lien ? &lien->EtatConnexion() : nullptr,
                                               publication ? &publication->EtatServeur() : nullptr);
  if (etat == EZ_Indetermine) return etat;
  // What the companions hold from before the connection is not the relay's state.
  if (!EtatLu()) return EZ_Lecture;
  const std::int64_t maintenant = Maintenant();
  // A change restarts the stability delay. During the follow-up, EZ_SansBase first seen at time t
  // is reported as EZ_Lecture until t + STABILITE_MS, or until FFinSuivi if that comes sooner.
  // EZ_EnService is exempt and shows at once, being the state a starting relay ends in.
  if (etat != FEtatLu)
  {
    FEtatLu = etat;
    FEtatLuDepuis = maintenant;
  }
  // A relay just reached passes through the states before its service: none is offered as
  // the relay's own until it holds.
  if (etat != EZ_EnService && maintenant < FFinSuivi && maintenant - FEtatLuDepuis < STABILITE_MS) return EZ_Lecture;
  return etat;
}

// True once both companions have read something since the connection. With counts of 3 and 5 noted
// at the connection, the link must reach 4 and the publication 6; one of them alone is not enough.
bool TGestionServeurAdministreZororo::EtatLu() const
{
  auto* lien = GetObjet<TGestionASConnexionServeurSecondaire>();
  auto* publication = GetObjet<TGestionASPublicationZororo>();
  return lien && publication && lien->LecturesEtat() > FLecturesLienConnexion &&
         publication->LecturesEtat() > FLecturesPublicationConnexion;
}

void TGestionServeurAdministreZororo::ApresConnexionServeur()
{
  auto* lien = GetObjet<TGestionASConnexionServeurSecondaire>();
  auto* publication = GetObjet<TGestionASPublicationZororo>();
  // The current counts become the baseline for EtatLu, which makes everything read over an earlier
  // connection count as stale.
  FLecturesLienConnexion = lien ? lien->LecturesEtat() : 0;
  FLecturesPublicationConnexion = publication ? publication->LecturesEtat() : 0;
  // CalculerEtat returns before storing EZ_Indetermine, so the first state read after this differs
  // from it and gets a fresh time stamp.
  FEtatLu = EZ_Indetermine;
  // Set before the state is asked for below, because CalculerEtat compares the present time with
  // it.
  FFinSuivi = Maintenant() + DUREE_SUIVI_CONNEXION_MS;
  GetEtatZororo();
  SuivreApresConnexion(FFinSuivi);
}

// Polls the two companions until the state settles. At most one follow-up runs: a new connection
// replaces the timer of the previous one.
void TGestionServeurAdministreZororo::SuivreApresConnexion(std::int64_t AFin)
{
  IBoucleEvenements* boucle = BouclePrincipale();
  if (!boucle) return;
  if (FMinuterieSuivi != 0) boucle->AnnulerMinuterie(std::exchange(FMinuterieSuivi, 0));
  // The callback holds a weak presence token and tests it before touching any member, since the
  // entity may be gone when the timer fires.
  FMinuterieSuivi = boucle->ProgrammerMinuterie(PERIODE_SUIVI_CONNEXION_MS, [this, AFin, presence = Presence()] {
    if (presence.expired()) return;
    // The state shown again at each step: one that has held comes out of its reading, and
    // then nothing more is read before the periodic refresh.
    if (!InterlocuteurServeur() || GetEtatZororo() != EZ_Lecture || Maintenant() >= AFin)
    {
      // The follow-up ends when the channel is lost, when the state has left EZ_Lecture, or at
      // AFin. From FFinSuivi on, the stability delay no longer applies, so a state that kept
      // changing is then shown as it is.
      if (IBoucleEvenements* b = BouclePrincipale()) b->AnnulerMinuterie(std::exchange(FMinuterieSuivi, 0));
      return;
    }
    // One read at a time: a relay slow to answer is not asked again meanwhile.
    auto* lien = GetObjet<TGestionASConnexionServeurSecondaire>();
    auto* publication = GetObjet<TGestionASPublicationZororo>();
    // Each subject is checked by itself, so a slow answer about the link does not hold back the
    // reading of the publication.
    if (lien && !Etat().EstOccupe(TypeSujetServeur::Lien)) lien->Actualiser();
    if (publication && !Etat().EstOccupe(TypeSujetServeur::Publication)) publication->Actualiser();
  });
}

// Despite its name this does more than read: it recomputes the state and, on a change, notifies
// the management subscribers. Callers get the fresh value, not the one last announced.
std::uint8_t TGestionServeurAdministreZororo::GetEtatZororo()
{
  const std::uint8_t etat = CalculerEtat();
  if (etat != FEtatZororo)
  {
    // Stored before the notification: a subscriber that asks for the state again from
    // SurChangementEtat finds it unchanged and does not set off a second round.
    FEtatZororo = etat;
    AbonnesGestion().Notifier([this](IAbonneGestionServeurAdministre& A) { A.SurChangementEtat(this); });
  }
  return etat;
}

// Reduces the relay's states to those common to administered servers. A relay that is reached but
// not in service shows as stopped, whatever step it is at.
std::uint8_t TGestionServeurAdministreZororo::GetEtatConnecte()
{
  switch (GetEtatZororo())
  {
  case EZ_Indetermine:
    // Without a usable state, an installed system service still sets this server apart from one
    // that is simply off.
    return ServiceWindowsInstalle() ? ESA_ServiceInstalle : ESA_Eteint;
  case EZ_NonLie:
  case EZ_LienEnCours:
  case EZ_SansBase:
  case EZ_Pret:
    return ESA_Arrete;
  case EZ_EnService:
    return ESA_EnService;
  case EZ_Lecture:
    // There is no common state for "reading"; GetTexteEtat replaces the text shown meanwhile.
    return ESA_Arrete;
  default:
    return ESA_Eteint;
  }
}

void TGestionServeurAdministreZororo::GetTexteEtat(std::string& ADiode, std::string& ATexte)
{
  // The base fills both values first; during the reading they are overwritten, the light being
  // cleared so that no passing state is displayed.
  TGestionServeurAdministreServeurSecondaire::GetTexteEtat(ADiode, ATexte);
  if (InterlocuteurServeur() && GetEtatZororo() == EZ_Lecture)
  {
    ADiode.clear();
    ATexte = LoadResString(GestionServeurAdministreZororo_RS_LectureEtat);
  }
}

std::string TGestionServeurAdministreZororo::GetLibelleActionServiceWindows(std::uint8_t AEtat)
{
  switch (AEtat)
  {
  case 0:
    return LoadResString(GestionServeurAdministreZororo_RS_InstallerServiceWindows);
  case 1:
    return LoadResString(GestionServeurAdministreZororo_RS_DemarrerServiceWindows);
  // Takes 2, the stop action, and any other value.
  default:
    return LoadResString(GestionServeurAdministreZororo_RS_ArreterServiceWindows);
  }
}

// The result owns the wrappers but holds only a plain pointer to this entity, which must therefore
// outlive it.
std::unique_ptr<TGestionOptionsDynamiques> TGestionServeurAdministreZororo::CreerGestionOptionsDynamiques()
{
  std::vector<std::unique_ptr<TOptionsWrapper>> wrappers;
  wrappers.push_back(std::make_unique<TOptionsWrapperLibrairiesAS>());
  wrappers.push_back(std::make_unique<TOptionsWrapperCommunProduitsAS>());
  return std::make_unique<TGestionOptionsDynamiques>(this, std::move(wrappers));
}

// Builds a new set of tabs, handed to the caller. The tabs and their frame instanciators are given
// this entity, and the update handlers capture it, so it must outlive the collection.
std::unique_ptr<TCollectionAffichage> TGestionServeurAdministreZororo::CreerCollectionAffichage()
{
  auto collection = std::make_unique<TCollectionAffichage>();
  // AInstanciateur may be null: the tab is then added without a frame. AInactifHorsLien ties the
  // tab's activity to the link.
  auto ajouter = [&](const char* AIdentifiant, const TResourceString& ACaption, const char* AImage,
                     TRef<IInstanciateurFrameAS> AInstanciateur, bool AInactifHorsLien) {
    auto* onglet = new TOngletAS(collection.get(), AIdentifiant, this);
    onglet->SetCaption(LoadResString(ACaption));
    onglet->ChargerImages(AImage);
    if (AInstanciateur) onglet->SetInstanciateur(AInstanciateur.get());
    if (AInactifHorsLien)
      // Shown always, usable only once the relay is linked to its main server.
      onglet->SetOnMiseAJour([this](TObject*, TObjetAffichage*, TypeEtatMiseAJourAffichage& AEtat) {
        AEtat.Visible = true;
        const std::uint8_t etat = GetEtatZororo();
        // Only the two states without a link disable the tab. It stays usable during EZ_Lecture,
        // so the screens do not go grey while a connection settles.
        AEtat.Actif = etat != EZ_NonLie && etat != EZ_LienEnCours;
      });
  };
  // The search offers main servers of the relay's own product.
  std::int32_t produits = 0;
  // Turns the product's number into a one-bit mask: product 3 gives 1 << 3 = 8. Without
  // information on the server the mask stays 0.
  if (IInformationApplication* serveur = InformationApplicationServeur())
    produits = static_cast<std::int32_t>(1u << static_cast<unsigned>(serveur->Produit()));
  // Never disabled for want of a link: it is here that the main server is chosen, and the main
  // action sends the user here when none is.
  ajouter(ONGLET_CHOIX_SERVEUR, Const_AffichageAdministration_RS_AffChoixServeur, "ConsoleChoixServeur",
          TRef<IInstanciateurFrameAS>(NouveauRef<TInstanciateurChoixServeurAS>(this, 4, produits, 4).get()), false);
  TRef<IInstanciateurFrameAS> utilisateurs;
  // --- relay tab: connected users (begin)
  utilisateurs = TRef<IInstanciateurFrameAS>(
      NouveauRef<TInstanciateurUtilisateurConnectesAS>(this, NouveauRef<TGestionColonneApplicationULV>().get()).get());
  // --- relay tab: connected users (end)
  ajouter(ONGLET_UTILISATEURS_CONNECTES, Const_AffichageAdministration_RS_AffUtilisateurConnectes, "ConsoleUtilisateurConnecte",
          utilisateurs, true);
  ajouter(ONGLET_PARAMETRES_CONNEXION, Const_AffichageAdministration_RS_AffParametresConnexion, "ConsoleParametreConnexion",
          TRef<IInstanciateurFrameAS>(NouveauRef<TInstanciateurFrameParametresConnexionZororo>(this).get()), true);
  TRef<IInstanciateurFrameAS> securite;
  // --- relay tab: security (begin)
  securite = TRef<IInstanciateurFrameAS>(NouveauRef<TInstanciateurFrameParametreSecuriteClientServeurAS>(
                                             this, FSessions.get(), Attente(), TypeGenresApplicationKovalin{},
                                             "MFicheParametresSecurite")
                                             .get());
  // --- relay tab: security (end)
  ajouter(ONGLET_PARAMETRES_SECURITE, Const_AffichageAdministration_RS_AffParametresSecurite, "ConsoleParametreSecurite", securite,
          true);
  TRef<IInstanciateurFrameAS> miseAJour;
  // --- relay tab: updates (begin)
  miseAJour = TRef<IInstanciateurFrameAS>(NouveauRef<TInstanciateurConfigMajAS>(this).get());
  // --- relay tab: updates (end)
  ajouter(ONGLET_MISE_A_JOUR, Const_AffichageAdministration_RS_AffMiseAJour, "ConsoleMiseAJour", miseAJour, false);
  // Uses the same GENRES_JOURNAL_RELAIS as the security cache companion, and stays usable without
  // a link.
  ajouter(ONGLET_JOURNAL, Const_AffichageAdministration_RS_AffJournal, "ConsoleJournal",
          TRef<IInstanciateurFrameAS>(
              NouveauRef<TInstanciateurJournalDesEvenements>(this, FSessions.get(), Attente(), GENRES_JOURNAL_RELAIS).get()),
          false);
  if (EstLocal())
  {
    TRef<IInstanciateurFrameAS> distance;
    // --- relay tab: remote administration (begin)
    distance = TRef<IInstanciateurFrameAS>(NouveauRef<TInstanciateurFrameAdministrationADistance>(this).get());
    // --- relay tab: remote administration (end)
    ajouter(ONGLET_ADMINISTRATION_DISTANCE, Const_AffichageAdministration_RS_AffAdminDistance, "ConsoleServeurDistant", distance,
            false);
  }
  // The operations journal is the first screen shown, whatever tab comes last.
  collection->SetObjetAffichageCourant(collection->GetItemFromID(ONGLET_JOURNAL));
  return collection;
}

// Captions the link action by what a click would do. The enabled states must match those handled
// by ActionPrincipaleExecute.
void TGestionServeurAdministreZororo::ActionPrincipaleUpdate(TAction* AAction)
{
  switch (GetEtatZororo())
  {
  case EZ_NonLie:
    AAction->SetCaption(LoadResString(GestionServeurAdministreZororo_RS_SeConnecter));
    AAction->SetEnabled(true);
    break;
  case EZ_LienEnCours:
    AAction->SetCaption(LoadResString(GestionServeurAdministreZororo_RS_Interrompre));
    AAction->SetEnabled(true);
    break;
  case EZ_SansBase:
  case EZ_Pret:
    AAction->SetCaption(LoadResString(GestionServeurAdministreZororo_RS_SeDeconnecter));
    AAction->SetEnabled(true);
    break;
  // A relay in service cannot be disconnected directly: it must first be taken out of service with
  // the other action, which brings it back to a state where this one is enabled.
  case EZ_EnService:
    AAction->SetCaption(LoadResString(GestionServeurAdministreZororo_RS_SeDeconnecter));
    AAction->SetEnabled(false);
    break;
  // EZ_Indetermine and EZ_Lecture: the link is not known well enough to act on.
  default:
    AAction->SetCaption(LoadResString(GestionServeurAdministreZororo_RS_SeConnecter));
    AAction->SetEnabled(false);
    break;
  }
}

void TGestionServeurAdministreZororo::ActionPrincipaleExecute(TAction*)
{
  TRef<IGestionConnexionServeur> lien = Supports<IGestionConnexionServeur>(GetObjet<TGestionASConnexionServeurSecondaire>());
  if (!lien) return;
  // The state is computed again here, since it may have changed since the caption was last
  // updated; a click that no longer applies does nothing.
  switch (GetEtatZororo())
  {
  case EZ_NonLie:
    // Both an address and a port are needed: an address with port 0 counts as no server chosen.
    // The user is then taken to the choice tab and told why, provided the tabs exist.
    if (!lien->GetAdresseIp().empty() && lien->GetPortTcp() != 0)
      lien->BasculerConnexion();
    else if (ControleCollection())
    {
      ControleCollection()->AllerA(ONGLET_CHOIX_SERVEUR, true);
      SignalerErreurSimpleSansTitre(LoadResString(GestionServeurAdministreZororo_RS_VeuillerChoisirUnServeur));
    }
    break;
  case EZ_LienEnCours:
  case EZ_SansBase:
  case EZ_Pret:
    // The same toggle that connects from EZ_NonLie serves here to interrupt or to disconnect.
    lien->BasculerConnexion();
    break;
  default:
    break;
  }
}

void TGestionServeurAdministreZororo::ActionMiseEnServiceUpdate(TAction* AAction)
{
  const std::uint8_t etat = GetEtatZororo();
  AAction->SetCaption(LoadResString(etat == EZ_EnService ? GestionServeurAdministreZororo_RS_ArreterMiseEnService
                                                         : GestionServeurAdministreZororo_RS_MettreEnService));
  // Enabled only at the two ends of the switch: ready to enter service, or already in it.
  AAction->SetEnabled(etat == EZ_Pret || etat == EZ_EnService);
}

void TGestionServeurAdministreZororo::ActionMiseEnServiceExecute(TAction*)
{
  auto* publication = GetObjet<TGestionASPublicationZororo>();
  if (!publication) return;
  const std::uint8_t etat = GetEtatZororo();
  // Keeps to the states enabled by the update, in case the relay left them since.
  if (etat != EZ_Pret && etat != EZ_EnService) return;
  std::weak_ptr<void> presence = Presence();
  // The login may complete later, so the presence token is tested before the publication, which
  // belongs to the entity, is used. The state is captured at the click: the user gets the action
  // chosen then, even if the relay's state moves during the login.
  Deverrouiller([publication, presence, etat](bool ADeverrouille) {
    if (!ADeverrouille || presence.expired()) return;
    if (etat == EZ_Pret)
    {
      publication->MettreEnService();
      return;
    }
    // Only the stop is confirmed, with "no" as the default answer. The presence is tested again
    // after the question, as the entity may disappear while it is open.
    if (QuestionMessageSimple(LoadResString(GestionServeurAdministreZororo_RS_ConfirmerArretMiseEnService),
                              LoadResString(GestionServeurAdministreZororo_RS_ArreterMiseEnService),
                              OMS_NonParDefaut) == RMS_Oui &&
        !presence.expired())
      publication->ArreterMiseEnService();
  });
}

// Only records the request; the manager and the server are first used in Executer.
TTraitementDiffereSupprimerServeur::TTraitementDiffereSupprimerServeur(IGestionServeursAdministres* AGestionServeurs,
                                                                       TGestionServeurAdministreSignale* AServeur, bool AConfirmer)
    : TTraitementDiffere("TTraitementDiffereSupprimerServeur"), FGestionServeurs(AGestionServeurs), FServeur(AServeur),
      FConfirmer(AConfirmer)
{
}

void TTraitementDiffereSupprimerServeur::Executer()
{
  if (!FGestionServeurs) return;
  // The server may have gone while the treatment waited (a second removal, the manager
  // stopped): only one the manager still holds is removed.
  const std::vector<TGestionServeurAdministreSignale*> serveurs = FGestionServeurs->GetServeurs();
  // Compares addresses without reading through FServeur, which may point to a server already
  // destroyed.
  if (std::find(serveurs.begin(), serveurs.end(), FServeur) == serveurs.end()) return;
  FGestionServeurs->SupprimerServeur(FServeur, FConfirmer);
}
