// The relay's own login to the main server: the identification and authentication
// challenges (framework/security's ChiffreursDefiLogin), the channel's encryption with the
// secret received, the login proper, the loading of the user base, the local session, and
// the login events. A login the main server granted but the relay cannot open is given
// back. Each call to the main server completes later: the login goes on from its answer,
// in the order the main server expects, and ends once, through the caller's completion;
// a handler that goes meanwhile drops what is left of it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "relay/login/I_GestionnaireLoginClient.h"
#include "relay/login/I_InfosLogin.h"
#include "relay/security/SecretAuthentification.h"

class IInformationApplication;
class IGestionClient;
class IGestionSessionsUtilisateurs;
class IMemorisationJetonLogin;
class IFournisseurInterlocuteur;
class IAccesseurLectureSessionCourante;
class IInterlocuteur;
class IServiceLoginKovalin;
class IServiceRecupBaseUtilisateurs;
struct TypeUtilisateur;

KV_RESOURCESTRING(ImplGestionnaireLoginClientKovalin_RS_DemandeAuthentificationRejetee,
                  "Vous n'êtes temporairement plus autorisé à vous authentifier, veuillez réessayer plus tard.")
KV_RESOURCESTRING(ImplGestionnaireLoginClientKovalin_RS_ServiceLoginAbsent, "Le serveur principal n'offre pas son service de login.")
KV_RESOURCESTRING(ImplGestionnaireLoginClientKovalin_RS_FluxBaseNonRecu,
                  "Le serveur principal n'a pas fourni la base des utilisateurs.")

// What the login needs of the networked user base: load the bytes the main server
// gives, then read a user of the loaded base by its ident.
class IBaseUtilisateursLogin : public virtual IInterface
{
public:
  KV_INTERFACE("{E4C19A72-6B3D-4F80-9D25-1A7E8C0B36F4}")
  // Before the base's stream is asked for: its updates are held back (the read applies
  // them) and it is bound again to its publisher.
  virtual void VerrouillerMAJ() = 0;
  // No stream came: the held updates are applied to the base as it is.
  virtual void DeverrouillerMAJ() = 0;
  // Resets the base, then reads it from the bytes; AFin runs once, with the failure if any
  // (the read may first wait for the main server to decipher the base's secret).
  virtual void ChargerDepuisFlux(const TBytes& AFlux, std::function<void(std::exception_ptr)> AFin) = 0;
  // The main server publishes no base: the one held is the one in force.
  virtual void ConserverBase() = 0;
  virtual bool LireUtilisateurDIdent(std::uint32_t AIdent, TypeUtilisateur& AUtilisateur) = 0;
};

class TGestionnaireLoginClientBase : public TObjetInterfacable, public virtual IGestionnaireLoginClient
{
  KV_CLASSE(TGestionnaireLoginClientBase, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireLoginClient)
  // AFournisseur reaches the main server's endpoint (mask 4).
  TGestionnaireLoginClientBase(IInformationApplication* AInformationApplication, IGestionClient* AGestionClient,
                               IGestionSessionsUtilisateurs* ASessions, IMemorisationJetonLogin* AMemorisationJeton,
                               IBaseUtilisateursLogin* ABaseUtilisateurs, IFournisseurInterlocuteur* AFournisseur);
  ~TGestionnaireLoginClientBase() override;

  void AffecterGestionnaireInvocateurs(TGestionnaireInvocateursMultiples* AGestionnaire) override { FEvenements = AGestionnaire; }
  void AffecterIdentifiantsSourceConnexion(const TypeIdentifiantsSourceConnexion& A) override { FIdentifiantsSource = A; }
  const TypeIdentifiantsSourceConnexion& IdentifiantsSource() const { return FIdentifiantsSource; }

protected:
  TRef<IInformationApplication> FInformationApplication;
  TRef<IGestionClient> FGestionClient;
  TRef<IGestionSessionsUtilisateurs> FSessions;
  TRef<IMemorisationJetonLogin> FMemorisationJeton;
  TRef<IBaseUtilisateursLogin> FBaseUtilisateurs;
  TRef<IFournisseurInterlocuteur> FFournisseur;
  TRef<IAccesseurLectureSessionCourante> FSessionCourante;
  TypeIdentifiantsSourceConnexion FIdentifiantsSource;
  TGestionnaireInvocateursMultiples* FEvenements = nullptr;  // the dispatcher's, not owned
};

class TGestionnaireLoginClientKovalin : public TGestionnaireLoginClientBase
{
  KV_CLASSE(TGestionnaireLoginClientKovalin, TGestionnaireLoginClientBase)
  using TGestionnaireLoginClientBase::TGestionnaireLoginClientBase;
  ~TGestionnaireLoginClientKovalin() override;

  // Ends with an error when the main server refuses before identification (empty block);
  // every other outcome is the result, also reported by TEvenementReponseLoginClient.
  void SeLoguer(IInfosLogin* AInfosLogin, TFinLoginClient AFin) override;
  // The current login again, its token forced anew when one was asked for.
  void SeReloguer(std::int32_t AValeur1, std::int32_t AValeur2, TFinLoginClient AFin) override;
  void SeDeloguer() override;
  void MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                  const TypeMotDePasseChiffre& AEmpreinteNumerique, TFinAppelLoginClient AFin) override;

  IInfosLoginKovalin* InfosCourantes() const { return FInfosCourantes.get(); }

protected:
  // Enciphers the channel to the main server with ASecret, or back in clear with none.
  // Raises when the channel cannot be found (enciphering), never when going back.
  virtual void ChiffrerCanalEchangeEx(IInterlocuteur* AServeur, const TBytes* ASecret);

private:
  // One login under way: what its steps hand on.
  struct TLogin;
  using TLoginEnCours = std::shared_ptr<TLogin>;

  void Loguer(IInfosLoginKovalin* AInfos, bool ARelogin, TFinLoginClient AFin);
  TRef<IInterlocuteur> ServeurPrincipal();
  TRef<IServiceLoginKovalin> ServiceLogin(IInterlocuteur* AServeur);
  // The steps, each from the previous one's answer.
  void Initialiser(const TLoginEnCours& ALogin);
  void Identifier(const TLoginEnCours& ALogin);
  void Authentifier(const TLoginEnCours& ALogin);
  void LoguerAuServeur(const TLoginEnCours& ALogin);
  // Asks the base's stream through the end-of-building callback and reads it, the base's
  // updates held back meanwhile.
  void ChargerBaseUtilisateurs(const TLoginEnCours& ALogin);
  void OuvrirSessionLocale(const TLoginEnCours& ALogin);
  void Conclure(const TLoginEnCours& ALogin);
  void Echouer(const TLoginEnCours& ALogin, std::exception_ptr AErreur);
  // A granted login the relay cannot open: given back, then the login ends with AErreur.
  void AbandonnerLogin(const TLoginEnCours& ALogin, std::exception_ptr AErreur);
  // The continuation of a step: runs only while this handler lives.
  template <class F>
  auto Suite(const TLoginEnCours& ALogin, F AEtape);

  TRef<IInfosLoginKovalin> FInfosCourantes;
  // Each login and logout counts: a logout's answer puts the channel back in clear only if
  // no login began since.
  std::uint64_t FGeneration = 0;
  std::shared_ptr<void> FPresence = std::make_shared<char>();
};
