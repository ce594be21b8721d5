// A server that depends on a main server, as the console administers it: it registers the
// administrative sessions' identity instanciators, opens the console-side user session
// after each login and owns the service-mode action. Concrete kinds (the relay) give the
// state and the actions. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "console/servers/GestionServeurAdministreSignale.h"
#include "framework/security/I_ServiceASAuthentification.h"
#include "framework/security/I_SessionUtilisateur.h"

class TGestionServeurAdministreServeurSecondaire;

// The console-side user session of the administrator logged into the server: opened at each
// login, re-opened silently once the server's user base is ready again.
class TGestionCreationSessionUtilisateur : public TObjetInterfacable, public virtual IAbonneEvenementLoginServeurAdministre
{
  KV_CLASSE(TGestionCreationSessionUtilisateur, TObjetInterfacable)
  KV_INTERFACES(IAbonneEvenementLoginServeurAdministre)
  // Held by the entity, whose login subscribers it joins until it goes.
  TGestionCreationSessionUtilisateur(TGestionServeurAdministreServeurSecondaire* AEntite, IGestionSessionsUtilisateurs* ASessions,
                                     IGestionTraitementDiffere* ATraitementsDifferes);
  ~TGestionCreationSessionUtilisateur() override;
  // Leaves the entity's login subscribers (the entity goes).
  void Detacher();

  void SurMemorisationLogin(const TypeLoginChiffre&) override {}
  void SurServeurBaseUtilisateursPret() override;
  void SurReussiteLogin(const TypeLoginChiffre& ALoginChiffre, const TGUID& AIdSession, std::uint32_t AIdentUtilisateur) override;
  void SurDeLogin(bool ASurVerrouillage) override;

private:
  TGestionServeurAdministreServeurSecondaire* FEntite;
  TRef<IGestionSessionsUtilisateurs> FSessions;
  TRef<IGestionTraitementDiffere> FTraitementsDifferes;
};

// Re-login with the remembered credentials once the server says its user base is ready.
class TTraitementDiffereCreerSessionComplete : public TTraitementDiffereAbonneEntiteAdministrable
{
  KV_CLASSE(TTraitementDiffereCreerSessionComplete, TTraitementDiffereAbonneEntiteAdministrable)
  explicit TTraitementDiffereCreerSessionComplete(TGestionServeurAdministreServeurSecondaire* AEntite);
  // Ready when the base is, waits while it loads or the service cannot say, dropped otherwise.
  std::uint8_t GetEtat(bool AApplicationTerminee) override;

protected:
  void ExecuterSurEntite() override;

private:
  bool FQuestionEnCours = false;
  bool FReponseRecue = false;
  TypeEtatBaseUtilisateurPrete FReponse = EBUP_NonConnecte;
};

class TGestionServeurAdministreServeurSecondaire : public TGestionServeurAdministreSignale
{
  KV_CLASSE(TGestionServeurAdministreServeurSecondaire, TGestionServeurAdministreSignale)
  using TGestionServeurAdministreSignale::TGestionServeurAdministreSignale;
  ~TGestionServeurAdministreServeurSecondaire() override;

  // The connected server's steps, then the session companion and the service-mode action.
  void AfterConstruction() override;

  TAction* ActionMiseEnService() const { return FActionMiseEnService.get(); }
  TGestionCreationSessionUtilisateur* GestionCreationSession() const { return FGestionCreationSession.get(); }

  // The relay's state (0 to 5, see the relay entity); 0 for a server that has none.
  virtual std::uint8_t GetEtatZororo() { return 0; }
  std::uint8_t GetEtatConnecte() override { return 0; }

protected:
  void EnregistrerInstanciateursSessions() override;
  virtual void ActionMiseEnServiceUpdate(TAction* AAction) = 0;
  virtual void ActionMiseEnServiceExecute(TAction* AAction) = 0;
  std::int32_t GroupeActionArret() override { return GAS_ServiceWindows; }

private:
  std::unique_ptr<TAction> FActionMiseEnService;
  TRef<TGestionCreationSessionUtilisateur> FGestionCreationSession;
};
