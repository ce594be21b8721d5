// The main server's login side on a simulator: its user base (accounts are its users),
// the login dialogue against a stored account, the gateway's and the
// reason callback's declarations, and, on request, the reports of a relayed program's
// login stages and the reason of a disconnection. Its services run on the simulator's
// thread; the other members may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "framework/transport/Type_ResultatReponseLogin.h"
#include "tools/PairSimule.h"

class TSimulateurServeurPrincipal;

// What the endpoint of a published user base declares, beside the main server's own.
inline constexpr std::int32_t FONCTIONS_BASE_PUBLIEE_SIMULEE = 0x2000;
class TServeurBaseUtilisateursSimule;
class TServicesLoginSimules;

// What a report of a relayed program's login says.
struct TLoginRelayeSimule
{
  TGUID IdInterlocuteur;  // the program's endpoint on the relay
  std::uint32_t IdentUtilisateur = 0;
  TypeStatutConnexion StatutObtenu = AutoriseModif;
  TGUID Jeton;
  bool Relogin = false;
  std::string NomPoste = "poste-simule";
};

class TServeurPrincipalSimule
{
public:
  // Serves on ASimulateur (before it starts), which must outlive this object.
  explicit TServeurPrincipalSimule(TSimulateurServeurPrincipal& ASimulateur);
  ~TServeurPrincipalSimule();
  TServeurPrincipalSimule(const TServeurPrincipalSimule&) = delete;
  TServeurPrincipalSimule& operator=(const TServeurPrincipalSimule&) = delete;

  // An account: a user of kind 0 whose password digest is kept; its ident.
  std::uint32_t AjouterCompte(const std::string& ANom, const std::string& ALogin, const std::string& AMotDePasse);
  // The digest the base holds for the user AIdent (what a service stores in its settings).
  TypeMotDePasseChiffre Empreinte(std::uint32_t AIdent);
  // The base, under the services' lock.
  void AvecBase(const std::function<void(TServeurBaseUtilisateursSimule&)>& AAction);

  // The main server publishes its user base from now on (call before the simulator
  // starts): a base on a file in ADossier, rebuilt from the accounts at each request,
  // and the asymmetric service that reads its secret.
  void PublierBase(const std::string& ADossier);
  int NbFluxFabriques() const;  // streams sent
  int AppelsChiffrementAsym() const;  // calls of the asymmetric service (0 before PublierBase)

  // Behaviours.
  void DefinirRefusInitialisation(bool ARefuser);        // empty opaque blocks
  void DefinirResultatLogin(TypeResultatReponseLogin A);  // what SeLoguer answers once authenticated
  void RefuserProchainePasserelle();  // the next gateway declaration answers an error
  void DefinirRefusPasserelle(bool ARefuser);  // every declaration answers an error while set
  // While held, the login dialogue's calls wait unanswered (the relay's caller with them).
  void RetenirLogin(bool ARetenir);
  // The identification's answer of the login dialogues leaves ADelaiMs late, the simulator
  // serving the rest of the link meanwhile (0: at once).
  void RetarderIdentification(int ADelaiMs);
  int NbLoginsRetenus() const;  // calls that had to wait

  // What the relay did.
  bool Authentifie() const;  // the current link authenticated and logged in
  int NbInitialisations() const;  // login dialogues begun
  int NbLogins() const;           // logins granted
  int NbLoginsParService() const; // of them, with the credentials a service left here
  // The login a service left (MemoriserInfosLoginService); false when none.
  bool CompteServiceMemorise(const std::string& AIdentService, TypeLoginChiffre& ALogin) const;
  // The service's credentials are refused (an error answers).
  void RefuserMemorisationService(bool ARefuser);
  int NbLiensTermines() const;    // links that ended
  int NbDelogues() const;
  bool PasserelleDeclaree() const;
  int NbDeclarationsPasserelle() const;  // declarations received, refused or not
  TGUID IdPasserelle() const;
  bool CallbackRaisonRecu() const;

  // Reports to the relay's gateway callback (false when none is declared).
  bool SignalerLoginClient(const TLoginRelayeSimule& ALogin);
  bool SignalerClientDelogue(const TGUID& AIdInterlocuteur, const std::vector<TGUID>& ASessions);
  // The reason callback's call (false when none was handed).
  bool SignalerRaisonDeconnexion(TypeModeDeconnexionApplicatif AMode);
  // The gateway report's message as the simulator sends it (for a program to replay).
  std::optional<TMessagePair> MessageLoginClient(const TLoginRelayeSimule& ALogin);

private:
  TSimulateurServeurPrincipal& FSimulateur;
  TRef<TServicesLoginSimules> FServices;
};
