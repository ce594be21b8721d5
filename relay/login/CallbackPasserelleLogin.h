// The relay as login gateway: the main server reports on this callback each stage of
// the login of a program behind the relay; calls from any endpoint but the main server's
// one it was declared to are ignored. Each report becomes a login event (the TCP trace and
// the blacklisting of client channels subscribe); a granted login gets a token and a
// session on the relay, which go when the main server reports the logout or the session
// closes otherwise (the program's endpoint going away: the session is watched on the
// client-facing peer).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/security/OrdreGUID.h"
#include "relay/login/ServicesServeurPrincipal.h"

class IManagerGestionnairesLoginClient;
class IInterlocuteur;
class IGestionJetonsLogin;
class IGestionSessionsUtilisateurs;
class INotifieurChangementSession;
class IInvocateurMultiple;

KV_RESOURCESTRING(CallbackPasserelleLogin_RS_AppelRefuse,
                  "Signalement de login refusé : il ne vient pas du serveur principal auquel la passerelle a été déclarée.")

class TCallbackPasserelleLogin : public TObjetInterfacable,
                                 public virtual ICallbackPasserelleLogin,
                                 public KV_AVEC_CONTEXTE(ICallbackPasserelleLogin, SignalerInitialiser),
                                 public KV_AVEC_CONTEXTE(ICallbackPasserelleLogin, SignalerReponseIdentificationClient),
                                 public KV_AVEC_CONTEXTE(ICallbackPasserelleLogin, SignalerReponseAuthentificationClient),
                                 public KV_AVEC_CONTEXTE(ICallbackPasserelleLogin, SignalerVerificationCodePIN),
                                 public KV_AVEC_CONTEXTE(ICallbackPasserelleLogin, SignalerVerificationCodeReinitPIN),
                                 public KV_AVEC_CONTEXTE(ICallbackPasserelleLogin, SignalerReponseLoginClient),
                                 public KV_AVEC_CONTEXTE(ICallbackPasserelleLogin, SignalerClientDelogue),
                                 public virtual ICallbackServiceAsynchrone
{
  KV_CLASSE(TCallbackPasserelleLogin, TObjetInterfacable)
  KV_INTERFACES(ICallbackPasserelleLogin, ICallbackServiceAsynchrone)
  // AInterlocuteur: the peer on which the relayed programs are images; their sessions are
  // watched there, so that a program leaving closes them. Only calls whose source is
  // AIdServeurPrincipal are acted on. ANotifieurSessions (may be nil): where the sessions
  // manager tells of closed sessions.
  TCallbackPasserelleLogin(IManagerGestionnairesLoginClient* AManager, IInterlocuteur* AInterlocuteur,
                           IGestionJetonsLogin* AJetons, IGestionSessionsUtilisateurs* ASessions, const TGUID& AIdServeurPrincipal,
                           INotifieurChangementSession* ANotifieurSessions);
  ~TCallbackPasserelleLogin() override;

  // ICallbackPasserelleLogin, served with its caller: only the main server is heard.
  void SignalerInitialiser(const TContexteAppel& AAppel, const std::string& ANomCanal,
                           const TGUID& AIdInterlocuteurLogin) override;
  void SignalerReponseIdentificationClient(const TContexteAppel& AAppel, const std::string& ANomCanal,
                                           const TGUID& AIdInterlocuteurLogin, TypeResultatReponseLogin AReponseIdentification,
                                           const std::string& AStrIdentite) override;
  void SignalerReponseAuthentificationClient(const TContexteAppel& AAppel, const std::string& ANomCanal,
                                             const TGUID& AIdInterlocuteurLogin,
                                             TypeResultatReponseLogin AReponseAuthentification) override;
  void SignalerVerificationCodePIN(const TContexteAppel& AAppel, const std::string& ANomCanal, const TGUID& AIdInterlocuteurLogin,
                                   bool ASucces) override;
  void SignalerVerificationCodeReinitPIN(const TContexteAppel& AAppel, const std::string& ANomCanal,
                                         const TGUID& AIdInterlocuteurLogin, bool ASucces) override;
  void SignalerReponseLoginClient(const TContexteAppel& AAppel, const TGUID& AIdInterlocuteurLogin, const std::string& ANomPoste,
                                  TypeProduitKovalin AGenreProduit, TypeGenreApplicationKovalin AGenreClient,
                                  const TypeVersion& AVersion, TypeStatutConnexion AStatutDemande,
                                  TypeStatutConnexion AStatutObtenu, bool ARetrogradeEnConsult, std::uint8_t AGenreUtilisateur,
                                  std::uint32_t AIdentUtilisateur, TypeProtocoleLogin AProtocoleLogin,
                                  TypeModeDeLogin AModeDeLogin, const TGUID& AJetonLogin, bool ARelogin) override;
  // The event carries the only session, the null GUID for none, the first of several.
  void SignalerClientDelogue(const TContexteAppel& AAppel, const TGUID& AIdInterlocuteurLogin,
                             const std::vector<TGUID>& ASessionsAFermer) override;
  // ICallbackServiceAsynchrone: the main server let the callback go.
  void Liberer(bool AInterrompu, const std::string& AMessage) override;

  // The gateway's tokens still held.
  std::size_t NombreJetons() const { return FJetons.size(); }

private:
  class TAbonneSessions;
  void VerifierAppelant(const TContexteAppel& AAppel) const;
  void OublierJeton(const TGUID& AJeton);

  TRef<IManagerGestionnairesLoginClient> FManager;
  TRef<IInterlocuteur> FInterlocuteur;
  TRef<IGestionJetonsLogin> FGestionJetons;
  TRef<IGestionSessionsUtilisateurs> FSessions;
  TGUID FIdServeurPrincipal;
  TRef<IInvocateurMultiple> FInvocateurSessions;
  TRef<TAbonneSessions> FAbonneSessions;
  std::set<TGUID, TOrdreGUID> FJetons;
};
