/*
 * Turns the main server's reports on a relayed program's login into events of the client login
 * dispatcher, and keeps a token and a session on the relay for each first login granted. Each
 * report passes VerifierAppelant before anything else, so a refused caller changes nothing. The
 * set of held tokens links the parts: a granted login adds to it, and OublierJeton takes from it
 * on a logout report, a session closing or a failed session creation. A small subscriber object
 * brings in the closings announced by the sessions manager.
 */
#include "relay/login/CallbackPasserelleLogin.h"

#include "framework/core/Exceptions.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/login/I_GestionnaireLoginClient.h"
#include "relay/security/JetonsLogin.h"

KV_CLASSE_IMPL(TCallbackPasserelleLogin)

// Hears the sessions manager's closings: a gateway session closed takes its token along.
class TCallbackPasserelleLogin::TAbonneSessions : public TObjetInterfacable, public virtual INotifSession
{
  KV_INTERFACES(INotifSession)

public:
  using Heritee = TObjetInterfacable;
  explicit TAbonneSessions(TCallbackPasserelleLogin* ACallback) : TObjetInterfacable(true), FCallback(ACallback) {}
  // Openings and changes of the current session concern no token held here, so both notifications
  // are left empty.
  void NouvelleSession(const TRef<ISessionUtilisateur>&) override {}
  void ChangementSessionCourante(const TRef<ISessionUtilisateur>&, std::int32_t) override {}
  void FermetureSession(const TRef<ISessionUtilisateur>& ASession) override
  {
    // A gateway session is created with its login token as identifier, so the session's id finds
    // the token. Closings of other sessions arrive here too, and OublierJeton ignores ids it does
    // not hold.
    if (FCallback && ASession) FCallback->OublierJeton(ASession->GetIdSession());
  }
  // After this call a late notification does nothing, even if someone else still holds a reference
  // to the subscriber.
  void Detacher() { FCallback = nullptr; }

private:
  // Plain pointer: the callback owns this subscriber through a TRef, and a counted reference back
  // would keep both alive for ever.
  TCallbackPasserelleLogin* FCallback;
};

TCallbackPasserelleLogin::TCallbackPasserelleLogin(IManagerGestionnairesLoginClient* AManager, IInterlocuteur* AInterlocuteur,
                                                   IGestionJetonsLogin* AJetons, IGestionSessionsUtilisateurs* ASessions,
                                                   const TGUID& AIdServeurPrincipal, INotifieurChangementSession* ANotifieurSessions)
    : TObjetInterfacable(true),
      FManager(AManager),
      FInterlocuteur(AInterlocuteur),
      FGestionJetons(AJetons),
      FSessions(ASessions),
      FIdServeurPrincipal(AIdServeurPrincipal)
{
  // Without a notifier there is no subscription: a token then goes on a logout report or when its
  // session could not be created.
  if (ANotifieurSessions)
  {
    FInvocateurSessions = ANotifieurSessions->GetInvocateur();
    FAbonneSessions = NouveauRef<TAbonneSessions>(this);
    if (FInvocateurSessions) FInvocateurSessions->Abonner(static_cast<INotifSession*>(FAbonneSessions.get()), false);
  }
}

TCallbackPasserelleLogin::~TCallbackPasserelleLogin()
{
  // Detached first, then unsubscribed: the subscriber holds a plain pointer to this object and
  // must not use it once destruction has begun.
  if (FAbonneSessions)
  {
    FAbonneSessions->Detacher();
    if (FInvocateurSessions) FInvocateurSessions->Desabonner(static_cast<INotifSession*>(FAbonneSessions.get()));
  }
}

// Raises unless the call's source is the declared main server. A null declared identifier refuses
// every call, otherwise a call with a null source would match it.
void TCallbackPasserelleLogin::VerifierAppelant(const TContexteAppel& AAppel) const
{
  // A report creates a token and a session: only the main server may make one. The caller
  // is the source of the callback's message: the callback runs on the endpoint that
  // registered it, which is not always the one handed here.
  if (!FInterlocuteur || FIdServeurPrincipal.EstNul() || AAppel.IdSource != FIdServeurPrincipal)
    throw Exception(CallbackPasserelleLogin_RS_AppelRefuse);
}

void TCallbackPasserelleLogin::OublierJeton(const TGUID& AJeton)
{
  // The set makes this safe to call twice for one token, and harmless for a session that the
  // gateway did not create.
  auto it = FJetons.find(AJeton);
  if (it == FJetons.end()) return;
  // Erased before the token manager is called, so a call coming back here for the same token finds
  // nothing and stops.
  FJetons.erase(it);
  if (FGestionJetons) FGestionJetons->SupprimerJeton(AJeton, nullptr);
}

void TCallbackPasserelleLogin::SignalerInitialiser(const TContexteAppel& AAppel, const std::string& ANomCanal,
                                                   const TGUID& AIdInterlocuteurLogin)
{
  VerifierAppelant(AAppel);
  // This event takes the login peer's identifier before the channel name; the other stage events
  // take the channel first.
  FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementInitialisationLoginServeur>().Invoquer(AIdInterlocuteurLogin,
                                                                                                       ANomCanal);
}

void TCallbackPasserelleLogin::SignalerReponseIdentificationClient(const TContexteAppel& AAppel, const std::string& ANomCanal,
                                                                   const TGUID& AIdInterlocuteurLogin,
                                                                   TypeResultatReponseLogin AReponseIdentification,
                                                                   const std::string& AStrIdentite)
{
  VerifierAppelant(AAppel);
  // The event takes the identity before the result, the reverse of the report's order.
  FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseIdentificationServeur>().Invoquer(
      ANomCanal, AIdInterlocuteurLogin, true, AStrIdentite, AReponseIdentification);
}

void TCallbackPasserelleLogin::SignalerReponseAuthentificationClient(const TContexteAppel& AAppel, const std::string& ANomCanal,
                                                                     const TGUID& AIdInterlocuteurLogin,
                                                                     TypeResultatReponseLogin AReponseAuthentification)
{
  VerifierAppelant(AAppel);
  FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseAuthentificationServeur>().Invoquer(
      ANomCanal, AIdInterlocuteurLogin, true, AReponseAuthentification);
}

void TCallbackPasserelleLogin::SignalerVerificationCodePIN(const TContexteAppel& AAppel, const std::string& ANomCanal,
                                                           const TGUID& AIdInterlocuteurLogin, bool ASucces)
{
  VerifierAppelant(AAppel);
  // The constant true fills AConnexionDirecte: a stage reported through the gateway is always
  // announced as direct.
  FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementVerificationCodePIN>().Invoquer(ANomCanal, AIdInterlocuteurLogin,
                                                                                                true, ASucces);
}

void TCallbackPasserelleLogin::SignalerVerificationCodeReinitPIN(const TContexteAppel& AAppel, const std::string& ANomCanal,
                                                                 const TGUID& AIdInterlocuteurLogin, bool ASucces)
{
  VerifierAppelant(AAppel);
  FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementVerificationCodeReinitPIN>().Invoquer(
      ANomCanal, AIdInterlocuteurLogin, true, ASucces);
}

void TCallbackPasserelleLogin::SignalerReponseLoginClient(const TContexteAppel& AAppel, const TGUID& AIdInterlocuteurLogin,
                                                          const std::string& ANomPoste, TypeProduitKovalin AGenreProduit,
                                                          TypeGenreApplicationKovalin AGenreClient, const TypeVersion& AVersion,
                                                          TypeStatutConnexion AStatutDemande, TypeStatutConnexion AStatutObtenu,
                                                          bool, std::uint8_t AGenreUtilisateur, std::uint32_t AIdentUtilisateur,
                                                          TypeProtocoleLogin AProtocoleLogin, TypeModeDeLogin AModeDeLogin,
                                                          const TGUID& AJetonLogin, bool ARelogin)
{
  VerifierAppelant(AAppel);
  // Any other status ends here: no token, no session and no event.
  if (AStatutObtenu != AutoriseModif && AStatutObtenu != AutoriseModifRestreinte && AStatutObtenu != AutoriseConsult) return;
  // A re-login creates neither token nor session, but the event below is still fired for it.
  if (!ARelogin)
  {
    // No peer: the main server's token is stored as it is and no watch is started; the
    // token goes with the session (OublierJeton).
    TGUID jeton = AJetonLogin;
    FGestionJetons->CreerJeton(AIdInterlocuteurLogin, nullptr, AStatutDemande, AStatutObtenu, AGenreUtilisateur, AIdentUtilisateur,
                               AProtocoleLogin, false, jeton);
    // Recorded before the session is created: OublierJeton acts only on recorded tokens, so the
    // catch below could not remove this one otherwise.
    FJetons.insert(AJetonLogin);
    try
    {
      FSessions->CreerSessionClientExecutable(AGenreProduit, AGenreClient, AVersion, ANomPoste, true, TGUID{}, false, AJetonLogin,
                                              AIdInterlocuteurLogin, FInterlocuteur.get(), AStatutDemande, AStatutObtenu,
                                              AGenreUtilisateur, AIdentUtilisateur, AProtocoleLogin, AModeDeLogin, false);
    }
    catch (...)
    {
      // A token without its session would stay for the relay's whole life.
      OublierJeton(AJetonLogin);
      // The failure goes on to the caller, and the login event below is not fired.
      throw;
    }
  }
  // Refused statuses have already returned, so the result is always RRL_LoginOk; the status
  // obtained tells full, restricted or read-only access apart.
  FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseLoginServeur>().Invoquer(
      AIdInterlocuteurLogin, AJetonLogin, AGenreUtilisateur, AStatutObtenu, RRL_LoginOk);
}

void TCallbackPasserelleLogin::SignalerClientDelogue(const TContexteAppel& AAppel, const TGUID& AIdInterlocuteurLogin,
                                                     const std::vector<TGUID>& ASessionsAFermer)
{
  VerifierAppelant(AAppel);
  // With sessions A and B the event carries A, yet the loop closes both. With an empty list it
  // carries the null GUID and the loop does nothing.
  const TGUID session = ASessionsAFermer.empty() ? TGUID{} : ASessionsAFermer.front();
  // Fired before the loop, so subscribers hear of the logout before this method closes the
  // sessions.
  FManager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementAnnulationLoginServeur>().Invoquer(session, AIdInterlocuteurLogin);
  for (const TGUID& id : ASessionsAFermer)
  {
    // With the peer, the session's watch ends too: without it each logout report would
    // leave one watched identifier behind for the relay's whole life.
    FSessions->FermerSessionClient(id, FInterlocuteur.get());
    // When the closing was already notified through the subscriber, the token is gone and this
    // does nothing; without a notifier, this is the call that removes it.
    OublierJeton(id);
  }
}

// Nothing is undone when the callback is let go: the tokens held and the subscription to closings
// stay as they are.
void TCallbackPasserelleLogin::Liberer(bool, const std::string&) {}
