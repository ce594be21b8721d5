/*
 * Opens the administrator's session in the console after a successful login and has it restored
 * once the server's user base is ready. The entity holds a companion that listens to the login
 * events: success creates the session at once, while the ready event queues a deferred treatment.
 * That treatment questions the server from GetEtat, without waiting, then calls RetablirSession.
 * The companion's pointer to the entity is plain, so Detacher must cut it before the entity goes.
 */
#include "console/servers/GestionServeurAdministreServeurSecondaire.h"

#include "console/administration/SessionsAdministrativesAS.h"
#include "console/servers/EtatServeurAdministre.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/JournalException.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "framework/security/SessionsUtilisateurs.h"

KV_CLASSE_IMPL(TGestionCreationSessionUtilisateur)
KV_CLASSE_IMPL(TTraitementDiffereCreerSessionComplete)
KV_CLASSE_IMPL(TGestionServeurAdministreServeurSecondaire)

TGestionCreationSessionUtilisateur::TGestionCreationSessionUtilisateur(TGestionServeurAdministreServeurSecondaire* AEntite,
                                                                       IGestionSessionsUtilisateurs* ASessions,
                                                                       IGestionTraitementDiffere* ATraitementsDifferes)
    : TObjetInterfacable(true), FEntite(AEntite), FSessions(ASessions), FTraitementsDifferes(ATraitementsDifferes)
{
  FEntite->AbonnesLogin().Abonner(this);
}

TGestionCreationSessionUtilisateur::~TGestionCreationSessionUtilisateur() = default;

// Once FEntite is null the event handlers return early, so a companion still referenced elsewhere
// no longer touches the entity; a second call does nothing.
void TGestionCreationSessionUtilisateur::Detacher()
{
  if (!FEntite) return;
  FEntite->AbonnesLogin().Desabonner(this);
  FEntite = nullptr;
}

// The session is described by the console's product, kind and version, not the server's; the
// session GUID and user number come from the login event.
void TGestionCreationSessionUtilisateur::SurReussiteLogin(const TypeLoginChiffre&, const TGUID& AIdSession,
                                                          std::uint32_t AIdentUtilisateur)
{
  IInformationApplication* console = FEntite ? FEntite->InformationApplicationConsole() : nullptr;
  if (!FSessions || !console) return;
  // The administrator's session in the console: its rights decide what the screens allow.
  FSessions->CreerSessionClientExecutable(console->Produit(), console->GenreApplication(), console->Version(), std::string(),
                                          true, TGUID{}, true, AIdSession, TGUID{}, nullptr, DemandeModif, AutoriseModif, 0,
                                          AIdentUtilisateur, PL_Kovalin, ML_ModeAdministratif, true);
}

// Only a logout caused by locking is passed on to the server, and it is skipped silently when the
// service cannot be obtained.
void TGestionCreationSessionUtilisateur::SurDeLogin(bool ASurVerrouillage)
{
  if (!ASurVerrouillage || !FEntite) return;
  TRef<IServiceASAuthentificationAsync> service;
  if (FEntite->TryGetService(service)) service->SeDeloguer();
}

void TGestionCreationSessionUtilisateur::SurServeurBaseUtilisateursPret()
{
  if (!FEntite || !FTraitementsDifferes || !FEntite->EstAccessible() || FEntite->Verrouille()) return;
  FTraitementsDifferes->AjouterTraitement(NouveauRef<TTraitementDiffereCreerSessionComplete>(FEntite).get(), true);
}

TTraitementDiffereCreerSessionComplete::TTraitementDiffereCreerSessionComplete(TGestionServeurAdministreServeurSecondaire* AEntite)
    : TTraitementDiffereAbonneEntiteAdministrable(AEntite, "TTraitementDiffereCreerSessionComplete")
{
}

// Works by repeated calls: the first sends the question and returns ETD_Attendre, as do those made
// while it is in flight. If EBUP_EnAttente comes back, the next call consumes it and asks again;
// if EBUP_Prete comes back, the next call returns ETD_Pret. Any other answer abandons the
// treatment.
std::uint8_t TTraitementDiffereCreerSessionComplete::GetEtat(bool AApplicationTerminee)
{
  const std::uint8_t etat = TTraitementDiffereAbonneEntiteAdministrable::GetEtat(AApplicationTerminee);
  if (etat != ETD_Pret) return etat;
  // The server's answer to the last question, asked without waiting: until it comes, the
  // treatment waits; a base still loading is asked again.
  if (FQuestionEnCours) return ETD_Attendre;
  if (FReponseRecue)
  {
    FReponseRecue = false;
    if (FReponse == EBUP_Prete) return ETD_Pret;
    if (FReponse != EBUP_EnAttente) return ETD_Abandonner;
  }
  auto* entite = static_cast<TGestionServeurAdministreServeurSecondaire*>(Entite());
  // A service not yet offered means waiting, not giving up; no question is sent meanwhile.
  if (!entite->Etat().ServiceOffert(IServiceASAuthentification::IID)) return ETD_Attendre;
  // Set before the call: if the completion ran at once, setting it afterwards would leave it true
  // and the treatment waiting for ever.
  FQuestionEnCours = true;
  // The captured reference keeps the treatment alive for its completion, even if the manager has
  // let go of it.
  TRef<TTraitementDiffereCreerSessionComplete> moi(this);
  entite->Etat()
      .Appeler<IServiceASAuthentification>(TypeSujetServeur::Entite, &IServiceASAuthentification::BaseUtilisateursPrete)
      .Puis([moi](TReponseAppel<TypeEtatBaseUtilisateurPrete>& R) {
        // Cleared on failure too, with FReponseRecue left false, so that a later GetEtat can send
        // a new question.
        moi->FQuestionEnCours = false;
        if (!R.Reussi())
        {
          // The server cannot say yet (a call cut by a reconnection): asked again later.
          JournaliserException(Exception(R.MessageErreur()), "Base des utilisateurs du serveur administré");
          return;
        }
        moi->FReponse = R.Resultat();
        moi->FReponseRecue = true;
      });
  return ETD_Attendre;
}

void TTraitementDiffereCreerSessionComplete::ExecuterSurEntite()
{
  static_cast<TGestionServeurAdministreServeurSecondaire*>(Entite())->RetablirSession(true);
}

TGestionServeurAdministreServeurSecondaire::~TGestionServeurAdministreServeurSecondaire()
{
  // Its callbacks capture this, so the action goes before the parts of the entity they could
  // reach.
  FActionMiseEnService.reset();
  // Leaves the login subscribers while the entity is whole; the last reference frees it.
  if (FGestionCreationSession) FGestionCreationSession->Detacher();
  FGestionCreationSession = nullptr;
}

void TGestionServeurAdministreServeurSecondaire::AfterConstruction()
{
  // The base registers the session instanciators in this step, so the companion hears of logins
  // only after that.
  TGestionServeurAdministreSignale::AfterConstruction();
  FGestionCreationSession = NouveauRef<TGestionCreationSessionUtilisateur>(this, &GestionSessions(), TraitementsDifferes());
  FActionMiseEnService = std::make_unique<TAction>();
  FActionMiseEnService->SetName("ActionMiseEnService");
  FActionMiseEnService->SetOnUpdate([this](TAction* A) { ActionMiseEnServiceUpdate(A); });
  FActionMiseEnService->SetOnExecute([this](TAction* A) { ActionMiseEnServiceExecute(A); });
}

// Called through the base's AfterConstruction, since a base constructor could not reach this
// override.
void TGestionServeurAdministreServeurSecondaire::EnregistrerInstanciateursSessions()
{
  EnregistrerSessionsAdministrativesAS(&GestionSessions());
}
