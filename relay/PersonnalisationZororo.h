// What the relay's login results act on: the link memory (logged in or not), the
// link's customisation steps (step 8 declares the relay as login gateway) and the
// client module that hears why the main server cut the relay's session off.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "relay/login/I_InformationsMachineAEtats.h"
#include "relay/security/GestionDeconnexions.h"

class IManagerGestionnairesLoginClient;
class IInterlocuteur;
class IGestionJetonsLogin;
class IGestionSessionsUtilisateurs;
class INotifieurChangementSession;
class TCallbackPasserelleLogin;

KV_RESOURCESTRING(PersonnalisationZororo_RS_PassageEtat, "Passage de l'état %s à %s")
KV_RESOURCESTRING(PersonnalisationZororo_RS_PasserelleSansServeur,
                  "Déclaration de la passerelle de login impossible : le serveur principal n'est pas joignable.")
KV_RESOURCESTRING(GestionClientZororo_RS_InterrompueParAdministrateur,
                  "Votre connexion a été interrompue par l'administrateur système")
KV_RESOURCESTRING(GestionClientZororo_RS_InterrompueAvantRemiseEnService,
                  "Votre connexion a été interrompue par l'administrateur système avant remise en service.")

class TInformationsMachineAEtats : public TObjetInterfacable, public virtual IInformationsMachineAEtats
{
  KV_CLASSE(TInformationsMachineAEtats, TObjetInterfacable)
  KV_INTERFACES(IInformationsMachineAEtats)
  TInformationsMachineAEtats() : TObjetInterfacable(true) {}

  // A success also stamps the login's and the last exchange's ticks.
  void AffecterLogue(bool ALogue) override;
  bool Logue() const { return FLogue; }
  std::uint64_t TopLogin() const { return FTopLogin; }
  std::uint64_t TopDernierEchange() const { return FTopDernierEchange; }

private:
  bool FLogue = false;
  std::uint64_t FTopLogin = 0;
  std::uint64_t FTopDernierEchange = 0;
};

// The main server's endpoint as the relay reaches it: mask 8, behind the relay's
// server-facing peer (mask 4), whichever mask the caller names it by.
class TFournisseurServeurPrincipalZororo : public TObjetInterfacable, public virtual IFournisseurInterlocuteur
{
  KV_CLASSE(TFournisseurServeurPrincipalZororo, TObjetInterfacable)
  KV_INTERFACES(IFournisseurInterlocuteur)
  TFournisseurServeurPrincipalZororo() : TObjetInterfacable(true) {}
  TRef<IInterlocuteur> GetInterlocuteurAccessible(std::int32_t AFonctions) override;
  TRef<IInterlocuteur> TryGetInterlocuteurAccessible(std::int32_t AFonctions) override;
};

// The link's customisation, least: the current step, its trace, and step 8.
class TPersonnalisationZororo : public TObjetInterfacable, public virtual IPersonnalisationZororo
{
  KV_CLASSE(TPersonnalisationZororo, TObjetInterfacable)
  KV_INTERFACES(IPersonnalisationZororo)
  using TypeTrace = std::function<void(const std::string& ATexte)>;
  using TypeDeconnexion = std::function<void()>;
  // AInterlocuteurLien: the relay's peer over the link, where the main server's calls
  // arrive; ATrace writes on the trace "Etats"; ADeconnecter drops the link.
  TPersonnalisationZororo(IManagerGestionnairesLoginClient* AManager, IInterlocuteur* AInterlocuteurLien,
                          IGestionJetonsLogin* AJetons, IGestionSessionsUtilisateurs* ASessions,
                          INotifieurChangementSession* ANotifieurSessions, TypeTrace ATrace, TypeDeconnexion ADeconnecter);
  ~TPersonnalisationZororo() override;

  void PasserAEtat(std::int32_t AEtape) override;
  void DeconnecterClient() override;

  std::int32_t EtapeCourante() const { return FEtape; }
  // The gateway callback of the last declaration; nil before one or after the link dropped.
  TCallbackPasserelleLogin* Passerelle() const { return FPasserelle.get(); }
  // The link went down: the callback declared over it answers nobody any more.
  void OublierPasserelle();

private:
  void DeclarerPasserelle();

  TRef<IManagerGestionnairesLoginClient> FManager;
  TRef<IInterlocuteur> FInterlocuteurLien;
  TRef<IGestionJetonsLogin> FJetons;
  TRef<IGestionSessionsUtilisateurs> FSessions;
  TRef<INotifieurChangementSession> FNotifieurSessions;
  TypeTrace FTrace;
  TypeDeconnexion FDeconnecter;
  std::int32_t FEtape = 0;
  TRef<TCallbackPasserelleLogin> FPasserelle;
};

// The relay's client module as far as the main server's reason reaches it: journaled.
class TGestionClientZororo : public TObjetInterfacable, public virtual IGestionClient
{
  KV_CLASSE(TGestionClientZororo, TObjetInterfacable)
  KV_INTERFACES(IGestionClient)
  using TypeJournal = std::function<void(const std::string& ATexte)>;
  explicit TGestionClientZororo(TypeJournal AJournal) : TObjetInterfacable(true), FJournal(std::move(AJournal)) {}

  void SurRaisonDeconnexion(TypeModeDeconnexionApplicatif AMode) override;
  static std::string TexteRaison(TypeModeDeconnexionApplicatif AMode);

private:
  TypeJournal FJournal;
};
