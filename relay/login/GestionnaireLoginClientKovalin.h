// The relay's own login to the main server: the identification and authentication
// challenges (framework/security's ChiffreursDefiLogin), the channel's encryption with the
// secret received, the login proper, the loading of the user base, the local session, and
// the login events. A login the main server granted but the relay cannot open is given
// back.
#pragma once

#include <cstdint>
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
  // Resets the base, then reads it from the bytes.
  virtual void ChargerDepuisFlux(const TBytes& AFlux) = 0;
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

  // Raises when the main server refuses before identification (empty block); every
  // other outcome is the result, also reported by TEvenementReponseLoginClient.
  TypeResultatReponseLogin SeLoguer(IInfosLogin* AInfosLogin) override;
  // The current login again, its token forced anew when one was asked for.
  TypeResultatReponseLogin SeReloguer(std::int32_t AValeur1, std::int32_t AValeur2) override;
  void SeDeloguer() override;
  void MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                  const TypeMotDePasseChiffre& AEmpreinteNumerique) override;

  IInfosLoginKovalin* InfosCourantes() const { return FInfosCourantes.get(); }

protected:
  // Enciphers the channel to the main server with ASecret, or back in clear with none.
  // Raises when the channel cannot be found (enciphering), never when going back.
  virtual void ChiffrerCanalEchangeEx(IInterlocuteur* AServeur, const TBytes* ASecret);

private:
  TypeResultatReponseLogin Loguer(IInfosLoginKovalin* AInfos, bool ARelogin);
  TRef<IInterlocuteur> ServeurPrincipal();
  TRef<IServiceLoginKovalin> ServiceLogin(IInterlocuteur* AServeur);
  // Asks the base's stream through the end-of-building callback and reads it, the base's
  // updates held back meanwhile.
  void ChargerBaseUtilisateurs(IServiceRecupBaseUtilisateurs* ARecup);
  void AbandonnerLogin(IServiceLoginKovalin* AService, IInterlocuteur* AServeur, IInfosLoginKovalin* AInfos, const TGUID& AJeton);

  TRef<IInfosLoginKovalin> FInfosCourantes;
};
