/*
 * Runs a challenge login to the main server as a chain of asynchronous calls. One shared TLogin
 * record travels from Loguer through Initialiser, Identifier, Authentifier, LoguerAuServeur,
 * ChargerBaseUtilisateurs and OuvrirSessionLocale, the answer to one call starting the next step.
 * The chain ends in Conclure, which raises the event and then calls the completion, or in Echouer,
 * which calls the completion with an error and raises no event. AbandonnerLogin gives a granted
 * login back before failing. FPresence tells late answers that the handler is gone, and
 * FGeneration keeps an old logout from clearing a newer login's channel.
 */
#include "relay/login/GestionnaireLoginClientKovalin.h"

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/Exceptions.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/UtilitaireInterlocuteursDistants.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/I_SessionUtilisateur.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/login/InfosLogin.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "relay/login/ServicesServeurPrincipal.h"
#include "relay/users/Utilisateurs.h"

KV_CLASSE_IMPL(TGestionnaireLoginClientBase)
KV_CLASSE_IMPL(TGestionnaireLoginClientKovalin)

namespace
{
// The main server's endpoint: the peer of attribute mask 4 reaches it.
constexpr std::int32_t cFonctionsServeurPrincipal = 4;
}  // namespace

// The sessions, the token memory and the user base may be null, and the steps test them before
// use. The application information and the endpoint provider are used without a test, so they must
// be given.
TGestionnaireLoginClientBase::TGestionnaireLoginClientBase(IInformationApplication* AInformationApplication,
                                                           IGestionClient* AGestionClient, IGestionSessionsUtilisateurs* ASessions,
                                                           IMemorisationJetonLogin* AMemorisationJeton,
                                                           IBaseUtilisateursLogin* ABaseUtilisateurs,
                                                           IFournisseurInterlocuteur* AFournisseur)
    : TObjetInterfacable(true),
      FInformationApplication(AInformationApplication),
      FGestionClient(AGestionClient),
      FSessions(ASessions),
      FMemorisationJeton(AMemorisationJeton),
      FBaseUtilisateurs(ABaseUtilisateurs),
      FFournisseur(AFournisseur)
{
  // Without session management FSessionCourante stays null; SeReloguer and SeDeloguer then work
  // without a current session.
  if (FSessions) FSessionCourante = Supports<IAccesseurLectureSessionCourante>(FSessions->GetGestionSessionCourante());
  // A default that lasts until AffecterIdentifiantsSourceConnexion, which replaces the whole
  // structure, this field included.
  FIdentifiantsSource.FGenreSourceConnexion = GSC_ClientLourd;
}

// Defaulted here rather than in the header, which only forward-declares the interfaces its
// references point to.
TGestionnaireLoginClientBase::~TGestionnaireLoginClientBase() = default;

// FPresence is the last member declared, hence the first destroyed: the weak pointers held by
// pending answers expire before the other members go.
TGestionnaireLoginClientKovalin::~TGestionnaireLoginClientKovalin() = default;

// Asks the provider again at each use and keeps nothing, so a login holds its own reference in
// TLogin::Serveur for its later steps.
TRef<IInterlocuteur> TGestionnaireLoginClientKovalin::ServeurPrincipal()
{
  return FFournisseur->GetInterlocuteurAccessible(cFonctionsServeurPrincipal);
}

// Turns a missing service into an exception, so callers get a usable reference or must be ready to
// catch.
TRef<IServiceLoginKovalin> TGestionnaireLoginClientKovalin::ServiceLogin(IInterlocuteur* AServeur)
{
  TRef<IServiceLoginKovalin> s = AServeur->GetListeProxies().TryService<IServiceLoginKovalin>();
  if (!s) throw Exception(ImplGestionnaireLoginClientKovalin_RS_ServiceLoginAbsent);
  return s;
}

// The pointer carries the choice: a secret enciphers the channel, null puts it back in clear.
// Going back uses the Try variant because it serves cleanup, where the channel may already have
// gone.
void TGestionnaireLoginClientKovalin::ChiffrerCanalEchangeEx(IInterlocuteur* AServeur, const TBytes* ASecret)
{
  if (ASecret)
    ActiverChiffrementCanalOrigine(AServeur, *ASecret);
  else
    TryDesactiverChiffrementCanalOrigine(AServeur);
}

// Shared by the pending continuations, which keep it alive between two answers. Its initial values
// matter, since a login that stops early reports them as they stand.
struct TGestionnaireLoginClientKovalin::TLogin
{
  TRef<IInfosLoginKovalin> Infos;
  bool Relogin = false;
  // Emptied by whichever of Conclure or Echouer runs first, which is how the caller is answered
  // once.
  TFinLoginClient Fin;
  TRef<IInterlocuteur> Serveur;
  TRef<IServiceLoginKovalin> Service;
  // The server's block: each challenge answer replaces it, and the next call must send the latest
  // one.
  TBytes Bloc;
  TRef<IChiffreur> ChiffreurIdentification;
  TRef<IChiffreur> ChiffreurAuthentification;
  // The outcome reported when authentication brings no usable answer. An early failure passes it
  // too, along with the error.
  TypeResultatReponseLogin Resultat = RRL_MotDePasseIncorrect;
  TypeStatutConnexion StatutObtenu = NonAutorise;
  bool Retrograde = false;
  // Set from the login answer but used after the base is loaded, because the digest to copy comes
  // from that base.
  bool RafraichirEmpreinte = false;
  TGUID Jeton{};
};

// Wraps a step so that an exception thrown in it ends the login through Echouer instead of
// escaping into the transport. The presence test must come first: this is a raw pointer and may be
// dangling once the handler is destroyed.
template <class F>
auto TGestionnaireLoginClientKovalin::Suite(const TLoginEnCours& ALogin, F AEtape)
{
  return [this, presence = std::weak_ptr<void>(FPresence), login = ALogin, etape = std::move(AEtape)](auto& AReponse) mutable {
    if (presence.expired()) return;
    try
    {
      etape(AReponse);
    }
    catch (...)
    {
      // Harmless if the step had already ended the login: Fin is then empty and Echouer does
      // nothing.
      Echouer(login, std::current_exception());
    }
  };
}

void TGestionnaireLoginClientKovalin::SeLoguer(IInfosLogin* AInfosLogin, TFinLoginClient AFin)
{
  TRef<IInfosLoginKovalin> infos = Supports<IInfosLoginKovalin>(AInfosLogin);
  if (!infos)
  {
    // Looks for the object behind the interface to name its class in the error. A null argument,
    // or one that is not a TObject, gives "nil".
    auto* objet = dynamic_cast<TObject*>(static_cast<IInterface*>(AInfosLogin));
    const std::exception_ptr e = std::make_exception_ptr(
        Exception(ManagerGestionnairesLoginClient_RS_PasDeGestionnaire, {objet ? objet->ClassName() : std::string("nil")}));
    // Posted rather than called in place, so the caller is answered by the same deferred route as
    // for other failures. The closure does not use this, hence no presence test.
    PosterCompletionAppel([e, fin = std::move(AFin)] { fin(RRL_MotDePasseIncorrect, e); });
    return;
  }
  Loguer(infos.get(), false, std::move(AFin));
}

// Common to a first login and a relogin; ARelogin later decides which token is sent, whether a
// local session is created and whether a failure gives the login back.
void TGestionnaireLoginClientKovalin::Loguer(IInfosLoginKovalin* AInfos, bool ARelogin, TFinLoginClient AFin)
{
  // Counted before anything can fail, so that the answer to an earlier logout no longer matches
  // and leaves the channel to this login.
  ++FGeneration;
  auto login = std::make_shared<TLogin>();
  login->Infos = AInfos;
  login->Relogin = ARelogin;
  login->Fin = std::move(AFin);
  try
  {
    // 1-2. The information becomes current; the main server's endpoint, its services loaded.
    FInfosCourantes = AInfos;
    // Inside the try because building the cipher or finding the server may throw, and the caller
    // expects failures through its completion.
    login->ChiffreurIdentification = CreerChiffreurDefiIdentification(AInfos->GetLogin());
    login->Serveur = ServeurPrincipal();
  }
  catch (...)
  {
    // This closure does use this, so it checks presence when it runs, not when it is posted.
    PosterCompletionAppel([this, presence = std::weak_ptr<void>(FPresence), login, e = std::current_exception()] {
      if (!presence.expired()) Echouer(login, e);
    });
    return;
  }
  // The login service is looked up only after activation has succeeded, since the proxies are
  // needed from here on.
  login->Serveur->ActiverSansAttendre(nullptr, [this, presence = std::weak_ptr<void>(FPresence), login](std::exception_ptr AErreur) {
    if (presence.expired()) return;
    if (AErreur) return Echouer(login, AErreur);
    try
    {
      login->Service = ServiceLogin(login->Serveur.get());
    }
    catch (...)
    {
      return Echouer(login, std::current_exception());
    }
    Initialiser(login);
  });
}

// 3. The opaque block; empty: the main server refuses for now.
void TGestionnaireLoginClientKovalin::Initialiser(const TLoginEnCours& ALogin)
{
  IInfosLoginKovalin* infos = ALogin->Infos.get();
  AppelSansAttente(ALogin->Service, &IServiceLogin::InitialiserLogin, FInformationApplication->GenreApplication(),
                   FInformationApplication->Produit(), infos->GetModeLogin(), infos->GetMethodeLogin(), infos->GetGUIDService(),
                   infos->GetGenreBaseDemandee(), infos->GetIdentifiantBase(), std::uint32_t{0})
      .Puis(Suite(ALogin, [this, login = ALogin](auto& R) {
        login->Bloc = R.Resultat();
        // Thrown inside Suite, so the login ends in Echouer: the caller gets this error and no
        // login event is raised.
        if (login->Bloc.empty()) throw Exception(ImplGestionnaireLoginClientKovalin_RS_DemandeAuthentificationRejetee);
        Identifier(login);
      }));
}

// 4. Identification.
void TGestionnaireLoginClientKovalin::Identifier(const TLoginEnCours& ALogin)
{
  // Proves knowledge of the login by returning the block enciphered with a cipher derived from it.
  // The block itself goes along as argument 0, and the server's replacement is read back from that
  // same position.
  AppelSansAttente(ALogin->Service, &IServiceLoginKovalin::IdentifierUtilisateur, ALogin->Bloc,
                   ALogin->ChiffreurIdentification->Chiffrer(ALogin->Bloc))
      .Puis(Suite(ALogin, [this, login = ALogin](auto& R) {
        const TypeReponseIdentificationUtilisateurLoginKovalin identification = R.Resultat();
        login->Bloc = R.template Valeur<0>();
        // 5. The digest: the one kept, else the password's with the server's salt.
        IInfosLoginKovalin* infos = login->Infos.get();
        const TypeMotDePasseChiffre alea = TypeMotDePasseChiffre::CreateHexa(identification.AleaPourEmpreinteMotDePasse);
        // A kept digest takes precedence over the password, so a login can go through without the
        // password in clear. Only an empty digest leads to the computation, which uses the salt
        // just received and a flag telling whether a password comparison mode was given.
        TypeMotDePasseChiffre empreinte = infos->GetEmpreinteNumerique();
        if (empreinte.Valeur().empty())
          empreinte = TypeSecretAuthentification::CalculerEmpreinteMotDePasse(infos->GetMotDePasse(), alea,
                                                                              !identification.ModeComparaisonMotDePasse.EstVide());
        // Can be built only now: it needs the comparison mode from this answer as well as the
        // digest.
        login->ChiffreurAuthentification =
            CreerChiffreurDefiAuthentification(infos->GetLogin(), identification.ModeComparaisonLogin, empreinte);
        Authentifier(login);
      }));
}

// 6-7. Authentication; the answer gives the account and the channel's secret.
void TGestionnaireLoginClientKovalin::Authentifier(const TLoginEnCours& ALogin)
{
  AppelSansAttente(ALogin->Service, &IServiceLoginKovalin::AuthentifierUtilisateur, ALogin->Bloc,
                   ALogin->ChiffreurAuthentification->Chiffrer(ALogin->Bloc))
      .Puis(Suite(ALogin, [this, login = ALogin](auto& R) {
        const TBytes reponse = R.Resultat();
        login->Bloc = R.template Valeur<0>();
        TBytes clair;
        TypeReponseAuthentificationUtilisateur authentification;
        // The three tests run in order: an answer is present, it deciphers with our own cipher,
        // and the clear text can be read. If one fails, Resultat keeps RRL_MotDePasseIncorrect and
        // Conclure reports it as an ordinary outcome, not as an error.
        if (!reponse.empty() && login->ChiffreurAuthentification->TenterDechiffrer(reponse, clair) &&
            LireReponseAuthentificationUtilisateur(clair, authentification))
        {
          login->Resultat = RRL_LoginOk;
          // Stored before the login proper, because the event, the digest refresh and the local
          // session read the account from Infos.
          login->Infos->AffecterUtilisateur(authentification.GenreUtilisateur, authentification.IdentUtilisateur);
          // Must precede LoguerAuServeur, so that the login call travels under the secret just
          // received.
          ChiffrerCanalEchangeEx(login->Serveur.get(), &authentification.SecretChiffrement);
          LoguerAuServeur(login);
          return;
        }
        Conclure(login);
      }));
}

// 8. The login proper.
void TGestionnaireLoginClientKovalin::LoguerAuServeur(const TLoginEnCours& ALogin)
{
  IInfosLoginKovalin* infos = ALogin->Infos.get();
  // Arguments count from 0. The last four are placeholders the server fills in, at positions 7 to
  // 10: status obtained, downgrade flag, token and account security information. The Valeur
  // indexes below must follow if an argument is added or moved. A first login sends a zero token,
  // a relogin the one already held.
  AppelSansAttente(ALogin->Service, &IServiceLogin::SeLoguer, infos->GetStatutDemande(), infos->GetDemanderJeton(),
                   ALogin->Relogin ? infos->GetJetonLogin() : TGUID{}, FIdentifiantsSource.FIdentifiantSysteme,
                   FIdentifiantsSource.FAnciensIdentifiantsSysteme, FIdentifiantsSource.FJetonReconnexionDoubleAuth, ALogin->Bloc,
                   NonAutorise, false, TGUID{}, TypeInfosIHMSecurisationCompte{})
      .Puis(Suite(ALogin, [this, login = ALogin](auto& R) {
        // Replaces the RRL_LoginOk set after authentication: the server may accept the password
        // and still refuse the login.
        login->Resultat = R.Resultat();
        login->StatutObtenu = R.template Valeur<7>();
        login->Retrograde = R.template Valeur<8>();
        login->Jeton = R.template Valeur<9>();
        const TypeInfosIHMSecurisationCompte& securisation = R.template Valeur<10>();
        if (login->Resultat != RRL_LoginOk)
        {
          Conclure(login);
          return;
        }
        // From here the login leaves traces outside TLogin: the remembered token, the reconnection
        // token and the one in Infos. AbandonnerLogin erases these same three, so a new trace must
        // be added there too.
        if (FMemorisationJeton) FMemorisationJeton->AffecterJeton(login->Jeton);
        FIdentifiantsSource.AffecterJetonReconnexionDoubleAuth(securisation.Infos.FJetonReconnexionDoubleAuth);
        // A relogin leaves the token in Infos as it was copied; the new one stays in TLogin, where
        // OuvrirSessionLocale uses it to find the session.
        if (!login->Relogin) login->Infos->SetJetonLogin(login->Jeton);
        login->RafraichirEmpreinte = login->Infos->GetGenreUtilisateur() == 0 &&
                                     securisation.Infos.ActionAFaire(AIHMSC_PersonnalisationMotDePasse);
        ChargerBaseUtilisateurs(login);
      }));
}

namespace
{
// Keeps what the stream's builder hands back.
class TDemandeurFluxBaseLogin : public TObjetInterfacable, public virtual IDemandeurFluxBase
{
public:
  KV_INTERFACES(IDemandeurFluxBase)
  using Heritee = TObjetInterfacable;
  TDemandeurFluxBaseLogin() : TObjetInterfacable(true) {}
  void SurFinFabricationFlux(const std::string& AErreur, const TBytes& AFluxBase, const TBytes&) override
  {
    // Tells a callback that delivered an empty stream from one that did not come, as FluxBase is
    // empty in both cases.
    Fini = true;
    Erreur = AErreur;
    FluxBase = AFluxBase;
  }
  bool Fini = false;
  std::string Erreur;
  TBytes FluxBase;
};
}  // namespace

// 9. The user base the main server publishes.
void TGestionnaireLoginClientKovalin::ChargerBaseUtilisateurs(const TLoginEnCours& ALogin)
{
  TRef<IServiceRecupBaseUtilisateurs> recup;
  try
  {
    // Two cases skip the download: no local base to fill, or a server without the publishing
    // service. In the second, a local base is told to keep its content. Both go straight on to the
    // session.
    recup = ALogin->Serveur->GetListeProxies().TryService<IServiceRecupBaseUtilisateurs>();
    if (!FBaseUtilisateurs || !recup)
    {
      if (FBaseUtilisateurs) FBaseUtilisateurs->ConserverBase();
      OuvrirSessionLocale(ALogin);
      return;
    }
    // Changes the main server sends from now on wait for the read, which applies them.
    FBaseUtilisateurs->VerrouillerMAJ();
  }
  catch (...)
  {
    // The server has already granted the login, so a failure from this step on goes through
    // AbandonnerLogin rather than Echouer.
    AbandonnerLogin(ALogin, std::current_exception());
    return;
  }
  // Held by the answer's closure below, so the received bytes are still there when the answer is
  // handled.
  auto demandeur = NouveauRef<TDemandeurFluxBaseLogin>();
  // The callback comes before the call's answer: the stream is there when the answer is.
  AppelSansAttente(recup, &IServiceRecupBaseUtilisateurs::FabriquerFluxBaseUtilisateurs,
                   TRef<ICallbackFinFabricationFlux>(
                       NouveauRef<TCallbackFinFabricationFluxNetBase>(TRef<IDemandeurFluxBase>(demandeur.get())).get()))
      .Puis([this, presence = std::weak_ptr<void>(FPresence), login = ALogin, demandeur](auto& R) {
        // Suite is not used here because its failure path is Echouer, while this step must also
        // release the held updates and give the login back.
        if (presence.expired()) return;
        try
        {
          R.Lever();
          // Three failures are told apart in turn: the call itself failed, no callback came, or
          // the callback brought an error text.
          if (!demandeur->Fini) throw Exception(ImplGestionnaireLoginClientKovalin_RS_FluxBaseNonRecu);
          if (!demandeur->Erreur.empty()) throw Exception(demandeur->Erreur);
        }
        catch (...)
        {
          // No read will come to apply the held changes.
          FBaseUtilisateurs->DeverrouillerMAJ();
          AbandonnerLogin(login, std::current_exception());
          return;
        }
        FBaseUtilisateurs->ChargerDepuisFlux(demandeur->FluxBase, [this, presence, login](std::exception_ptr AErreur) {
          if (presence.expired()) return;
          if (AErreur)
          {
            // Updates are released by hand on failure only; after a successful read, the read has
            // applied them.
            FBaseUtilisateurs->DeverrouillerMAJ();
            AbandonnerLogin(login, AErreur);
            return;
          }
          OuvrirSessionLocale(login);
        });
      });
}

// 10-11. The password's digest from the loaded base, the local session, the reason callback.
void TGestionnaireLoginClientKovalin::OuvrirSessionLocale(const TLoginEnCours& ALogin)
{
  IInfosLoginKovalin* infos = ALogin->Infos.get();
  try
  {
    // 10. A password to personalise: the digest the loaded base holds.
    TypeUtilisateur u;
    // Must come before the session and the completion, so that a later relogin, which copies
    // Infos, starts from the digest in the base. A user not found leaves the old digest in place.
    if (ALogin->RafraichirEmpreinte && FBaseUtilisateurs && FBaseUtilisateurs->LireUtilisateurDIdent(infos->GetIdentUtilisateur(), u))
      infos->SetEmpreinteNumerique(u.SecretAuthentification.GetEmpreinteNumerique());

    // 11. The local session.
    if (FSessions && !ALogin->Relogin)
      FSessions->CreerSessionClientExecutable(FInformationApplication->Produit(), FInformationApplication->GenreApplication(),
                                              FInformationApplication->Version(), std::string(), false, TGUID{}, true, ALogin->Jeton,
                                              ALogin->Serveur->GetIdentifiant(), ALogin->Serveur.get(), infos->GetStatutDemande(),
                                              ALogin->StatutObtenu, infos->GetGenreUtilisateur(), infos->GetIdentUtilisateur(),
                                              PL_Kovalin, infos->GetModeLogin(), true);
  }
  catch (...)
  {
    // A first login is given back, while a relogin just ends with the error and keeps the session
    // it had.
    if (!ALogin->Relogin) return AbandonnerLogin(ALogin, std::current_exception());
    return Echouer(ALogin, std::current_exception());
  }

  // 11. The reason callback, or back to the session of the token.
  if (!FSessions) return Conclure(ALogin);
  if (ALogin->Relogin)
  {
    try
    {
      // The session is found by the token of this answer. It is made current only if it is not so
      // already; if none is found, nothing changes and the relogin still succeeds.
      if (TRef<ISessionUtilisateur> session = FSessions->GetSession(ALogin->Jeton))
        if (!FSessionCourante || FSessionCourante->GetSessionCourante() != session) FSessions->ChangerSessionCourante(session.get(), -1);
    }
    catch (...)
    {
      return Echouer(ALogin, std::current_exception());
    }
    return Conclure(ALogin);
  }
  TRef<IServiceSignalementCallbackRaisonDeconnexion> signalement =
      ALogin->Serveur->GetListeProxies().TryService<IServiceSignalementCallbackRaisonDeconnexion>();
  // The callback is optional: a server that does not offer the service still gives a complete
  // login.
  if (!signalement) return Conclure(ALogin);
  AppelSansAttente(signalement, &IServiceSignalementCallbackRaisonDeconnexion::FournirCallback,
                   TRef<ICallbackRaisonDeconnexion>(NouveauRef<TCallbackRaisonDeconnexion>(FGestionClient.get()).get()))
      .Puis(Suite(ALogin, [this, login = ALogin](auto& R) {
        // The call has no result to read, so its failure has to be raised explicitly to reach
        // Suite.
        R.Lever();
        Conclure(login);
      }));
}

// 12. Every outcome that reaches here is reported.
void TGestionnaireLoginClientKovalin::Conclure(const TLoginEnCours& ALogin)
{
  IInfosLoginKovalin* infos = ALogin->Infos.get();
  try
  {
    // Subscribers run before the caller's completion. If one throws, the caller gets that
    // exception through Echouer in place of a plain result.
    if (FEvenements)
      FEvenements->GetInvocateur<TEvenementReponseLoginClient>().Invoquer(infos->GetGenreUtilisateur(), infos->GetIdentUtilisateur(),
                                                                          ALogin->Relogin, infos->GetStatutDemande(),
                                                                          ALogin->StatutObtenu, ALogin->Retrograde, ALogin->Resultat,
                                                                          std::string());
  }
  catch (...)
  {
    return Echouer(ALogin, std::current_exception());
  }
  // Fin is emptied before the call, so a completion that starts another login, or throws, cannot
  // be run a second time for this one.
  if (TFinLoginClient fin = std::exchange(ALogin->Fin, nullptr)) fin(ALogin->Resultat, nullptr);
}

void TGestionnaireLoginClientKovalin::Echouer(const TLoginEnCours& ALogin, std::exception_ptr AErreur)
{
  // The result handed over may already be RRL_LoginOk, for instance when the user base fails to
  // load after a granted login. AErreur is what marks the failure.
  if (TFinLoginClient fin = std::exchange(ALogin->Fin, nullptr)) fin(ALogin->Resultat, AErreur);
}

// The main server granted a login that cannot be opened here (no base, no local session):
// its session goes, and with it the token and the channel's key, so that neither side
// holds a login the relay does not use.
void TGestionnaireLoginClientKovalin::AbandonnerLogin(const TLoginEnCours& ALogin, std::exception_ptr AErreur)
{
  // A relogin gives nothing back, so its token and the channel's key remain.
  if (ALogin->Relogin) return Echouer(ALogin, AErreur);
  AppelSansAttente(ALogin->Service, &IServiceLogin::SeDeloguer, ALogin->Jeton)
      .Puis([this, presence = std::weak_ptr<void>(FPresence), login = ALogin, AErreur](auto& R) {
        if (presence.expired()) return;
        // A failed logout is logged and the local cleanup goes on, since the caller must still
        // receive the original error.
        if (!R.Reussi())
        {
          try
          {
            R.Lever();
          }
          catch (const std::exception&)
          {
            SignalerExceptionCouranteJournalSysteme("Abandon du login au serveur principal");
          }
        }
        // Waits for the answer, which may still come under the login's key.
        ChiffrerCanalEchangeEx(login->Serveur.get(), nullptr);
        FIdentifiantsSource.SupprimerJetonReconnexionDoubleAuth();
        if (FMemorisationJeton) FMemorisationJeton->EffacerJeton();
        login->Infos->SetJetonLogin(TGUID{});
        Echouer(login, AErreur);
      });
}

void TGestionnaireLoginClientKovalin::SeReloguer(std::int32_t, std::int32_t, TFinLoginClient AFin)
{
  if (!FInfosCourantes)
  {
    const std::exception_ptr e =
        std::make_exception_ptr(Exception(ManagerGestionnairesLoginClient_RS_PasDeGestionnaire, {std::string("nil")}));
    PosterCompletionAppel([e, fin = std::move(AFin)] { fin(RRL_MotDePasseIncorrect, e); });
    return;
  }
  // Works on a copy, so the status and token request set below do not alter the object the caller
  // supplied. Loguer then makes the copy current.
  TRef<TInfosLoginKovalin> copie = NouveauRef<TInfosLoginKovalin>(FInfosCourantes.get(), nullptr);
  // Other values are kept: a login that asked for no token does not start asking for one.
  if (copie->GetDemanderJeton() == DJ_Oui) copie->SetDemanderJeton(DJ_Forcee);
  // Translates the status the session was granted into the matching request: a session in
  // AutoriseConsult asks again for DemandeConsult. With no session, or another status, NonAutorise
  // is sent.
  TypeStatutConnexion statut = NonAutorise;
  if (FSessionCourante)
    if (TRef<ISessionUtilisateur> s = FSessionCourante->GetSessionCourante())
      switch (s->GetInfosConnexion().Statut)
      {
        case AutoriseModif: statut = DemandeModif; break;
        case AutoriseModifRestreinte: statut = DemandeModifRestreinte; break;
        case AutoriseConsult: statut = DemandeConsult; break;
        default: break;
      }
  copie->SetStatutDemande(statut);
  Loguer(copie.get(), true, std::move(AFin));
}

void TGestionnaireLoginClientKovalin::SeDeloguer()
{
  // Read before the local session is closed at the end of this method; afterwards the identifier
  // could no longer be obtained from it. It stays zero when there is no session.
  TGUID session{};
  if (FSessionCourante)
    if (TRef<ISessionUtilisateur> s = FSessionCourante->GetSessionCourante()) session = s->GetIdSession();
  try
  {
    TRef<IInterlocuteur> serveur = ServeurPrincipal();
    // Suppose a login made the counter 1: this logout makes it 2 and captures 2. If a new login
    // starts before the answer, the counter is 3, the test fails and the new login's key is left
    // alone.
    const std::uint64_t generation = ++FGeneration;
    // The channel goes back in clear once the main server answered, as the answer may come
    // under the login's key; a login begun meanwhile keys it itself.
    AppelSansAttente(ServiceLogin(serveur.get()), &IServiceLogin::SeDeloguer, session)
        .Puis([this, presence = std::weak_ptr<void>(FPresence), serveur, generation](auto& R) {
          if (presence.expired()) return;
          if (!R.Reussi())
          {
            try
            {
              R.Lever();
            }
            catch (const std::exception&)
            {
              // The main server may be gone already: the local logout was done.
              SignalerExceptionCouranteJournalSysteme("Délogue du serveur principal");
            }
            return;
          }
          if (generation == FGeneration) ChiffrerCanalEchangeEx(serveur.get(), nullptr);
        });
  }
  catch (const std::exception&)
  {
    // The main server may be gone already: logging out goes on locally.
    SignalerExceptionCouranteJournalSysteme("Délogue du serveur principal");
  }
  // The local part does not wait for the server's answer, so the user is logged out here even if
  // the server is slow or unreachable.
  FIdentifiantsSource.SupprimerJetonReconnexionDoubleAuth();
  if (FMemorisationJeton) FMemorisationJeton->EffacerJeton();
  if (FSessions) FSessions->FermerSessionCouranteDeClient();
  if (FEvenements)
  {
    try
    {
      // The logout is already done at this point, so an exception from a subscriber is logged
      // rather than passed to the caller.
      FEvenements->GetInvocateur<TEvenementAnnulationLoginClient>().Invoquer();
    }
    catch (const std::exception&)
    {
      SignalerExceptionCouranteJournalSysteme("Abonné de l'annulation du login");
    }
  }
}

void TGestionnaireLoginClientKovalin::MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre& ALogin,
                                                                 const TypeMotDePasseChiffre& AEmpreinteNumerique,
                                                                 TFinAppelLoginClient AFin)
{
  TRef<IServiceLoginKovalin> service;
  try
  {
    // Both lookups may throw; the error is posted to the completion so that it does not come out
    // of this call.
    service = ServiceLogin(ServeurPrincipal().get());
  }
  catch (...)
  {
    PosterCompletionAppel([e = std::current_exception(), fin = std::move(AFin)] { fin(e); });
    return;
  }
  AppelSansAttente(service, &IServiceLoginKovalin::MemoriserInfosLoginService, AIdentService, ALogin, AEmpreinteNumerique)
      .Puis([presence = std::weak_ptr<void>(FPresence), fin = std::move(AFin)](auto& R) {
        // If the handler has gone by the time of the answer, the completion is dropped without
        // being called.
        if (!presence.expired()) fin(R.Erreur());
      });
}
