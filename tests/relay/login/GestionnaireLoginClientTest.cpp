// The relay's own login against a main server's stand-in whose services sit in the
// proxy list of its endpoint.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/transport/DonneesAnnexesComposees.h"
#include "framework/security/ChiffreursDefiLogin.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/login/GestionnaireLoginClientKovalin.h"
#include "relay/login/InfosLogin.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "relay/login/ServicesServeurPrincipal.h"
#include "relay/users/Utilisateurs.h"
#include "tests/framework/security/Sessions.h"
#include "tests/support/LoginEnEssai.h"

using namespace essai;

namespace
{
const TGUID cJeton1 = Guid(0x51), cJeton2 = Guid(0x52);

// The main server: one account ("relais", user 42) with a salted digest.
class TServeurPrincipal : public TServiceInvocable,
                          public virtual IServiceLoginKovalin,
                          public virtual IServiceRecupBaseUtilisateurs,
                          public virtual IServiceSignalementCallbackRaisonDeconnexion
{
public:
  KV_INTERFACES(IServiceLoginKovalin, IServiceLogin, IServiceRecupBaseUtilisateurs, IServiceSignalementCallbackRaisonDeconnexion)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override
  {
    // Each service gets its own entry in the proxy list, which lets ServicesFacultatifsAbsents
    // take two of them away and leave the login service in place.
    RecenserInterface<IServiceLoginKovalin>();
    RecenserInterface<IServiceRecupBaseUtilisateurs>();
    RecenserInterface<IServiceSignalementCallbackRaisonDeconnexion>();
  }
  // Opens the dialogue: keeps what the client announced and returns the challenge block. An empty
  // block is the refusal, which the client must turn into an exception before any identification
  // takes place.
  TBytes InitialiserLogin(TypeGenreApplicationKovalin AGenreClient, TypeProduitKovalin, TypeModeDeLogin, TypeMethodeDeLogin,
                          const std::string& AGUIDService, TypeGenreBaseDemandee, const std::string&, std::uint32_t) override
  {
    GenreClient = AGenreClient;
    GUIDService = AGUIDService;
    return Refuser ? TBytes{} : Bloc;
  }
  // Last step of the dialogue. The token and the status are filled in whatever ResultatLogin says,
  // so a refused login also carries a token, and EchecDuLoginDuServeur can check that the client
  // does not remember it.
  TypeResultatReponseLogin SeLoguer(TypeStatutConnexion, TypeDemandeJeton ADemanderJeton, const TGUID& AJetonRelogin,
                                    const TypeMotDePasseChiffre&, const std::vector<TypeMotDePasseChiffre>&,
                                    const TypeMotDePasseChiffre&, const TBytes&, TypeStatutConnexion& AStatutObtenu, bool&,
                                    TGUID& AJetonObtenu, TypeInfosIHMSecurisationCompte&) override
  {
    DemandesJeton.push_back(ADemanderJeton);
    JetonsRelogin.push_back(AJetonRelogin);
    AStatutObtenu = AutoriseModif;
    // The counter covers the whole life of the fixture. Three logins in one test receive cJeton1,
    // cJeton2 and cJeton2.
    AJetonObtenu = ++Logins == 1 ? cJeton1 : cJeton2;
    return ResultatLogin;
  }
  void SeDeloguer(const TGUID& AIdSession) override { Delogues.push_back(AIdSession); }
  // First half of the challenge: the client must have encrypted the block under a key drawn from
  // the login alone. The reply gives the options for comparing the login and the salt, both of
  // which the client needs to build the key of the second half.
  TypeReponseIdentificationUtilisateurLoginKovalin IdentifierUtilisateur(TBytes& ABloc, const TBytes& AReponse) override
  {
    // The result is only recorded and the dialogue goes on either way, so LoginAccepte has to
    // check it explicitly.
    IdentificationJuste = CreerChiffreurDefiIdentification(TypeLoginChiffre::Create(Login))->Dechiffrer(AReponse) == ABloc;
    return {TCompareOptions{coIgnoreCase}, {}, Alea.EnHexa()};
  }
  // Second half of the challenge, keyed by the login, its compare options and the salted digest. A
  // wrong digest shows either as a failed decryption or as a block that differs, and both give the
  // same empty answer.
  TBytes AuthentifierUtilisateur(TBytes& ABloc, const TBytes& AReponse) override
  {
    TRef<IChiffreur> c = CreerChiffreurDefiAuthentification(TypeLoginChiffre::Create(Login), {coIgnoreCase}, Empreinte);
    TBytes clair;
    if (!c->TenterDechiffrer(AReponse, clair) || clair != ABloc) return {};
    // The reply travels under the same cipher, so only a client holding the right digest can read
    // it. Its clear bytes are kind 0, user 42 on four bytes and then the secret: 00, 2A 00 00 00,
    // C0 DE.
    return c->Chiffrer(EcrireReponseAuthentificationUtilisateur({Secret, 0, 42}));
  }
  void GetJetonLogin(TypeGenreSession, TypeProduitKovalin, TypeGenreApplicationKovalin, const TypeVersion&, TypeStatutConnexion,
                     TypeStatutConnexion, std::uint8_t, std::uint32_t, TypeProtocoleLogin, TypeModeDeLogin, bool, bool,
                     const std::string&, TGUID&) override
  {
  }
  void FermerSessionUtilisateurDId(const TGUID&) override {}
  void MemoriserInfosLoginService(const std::string& AIdentService, const TypeLoginChiffre&, const TypeMotDePasseChiffre&) override
  {
    ServicesMemorises.push_back(AIdentService);
  }
  // Calls back before returning, so the stream reaches the client during its own request. With
  // RappelerFinFlux false the request returns and no stream ever comes; with ErreurFlux set, the
  // bytes are still passed along with the error.
  void FabriquerFluxBaseUtilisateurs(const TRef<ICallbackFinFabricationFlux>& AFin) override
  {
    if (AFin && RappelerFinFlux) AFin->FinFabricationFlux(ErreurFlux, {'B', 'A', 'S', 'E'}, {'P'});
  }
  // Keeps the callback so that a test can later play the main server announcing a disconnection.
  void FournirCallback(const TRef<ICallbackRaisonDeconnexion>& ACallback) override { Raison = ACallback; }

  std::string Login = "relais";
  TypeMotDePasseChiffre Alea = TypeMotDePasseChiffre::Create("0123456789ABCDEF0123456789ABCDEF");
  // Computed from Alea, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  TypeMotDePasseChiffre Empreinte =
      TypeSecretAuthentification::CalculerEmpreinteMotDePasse(TypeMotDePasseChiffre::Create("secret"), Alea, false);
  TBytes Bloc{1, 2, 3, 4, 5, 6, 7, 8};
  TBytes Secret{0xC0, 0xDE};
  bool Refuser = false;
  bool RappelerFinFlux = true;
  std::string ErreurFlux;
  TypeResultatReponseLogin ResultatLogin = RRL_LoginOk;
  TypeGenreApplicationKovalin GenreClient = GAI_Monoposte;
  std::string GUIDService;
  bool IdentificationJuste = false;
  int Logins = 0;
  std::vector<TypeDemandeJeton> DemandesJeton;
  std::vector<TGUID> JetonsRelogin, Delogues;
  std::vector<std::string> ServicesMemorises;
  TRef<ICallbackRaisonDeconnexion> Raison;
};

// Gives the handler its way to the main server. Setting Serveur to null makes the server
// unreachable: GetInterlocuteurAccessible then throws, while the Try variant returns null.
class TFournisseur : public TObjetInterfacable, public virtual IFournisseurInterlocuteur
{
public:
  KV_INTERFACES(IFournisseurInterlocuteur)
  using Heritee = TObjetInterfacable;
  TFournisseur() : TObjetInterfacable(true) {}
  TRef<IInterlocuteur> GetInterlocuteurAccessible(std::int32_t AFonctions) override
  {
    // The handler must ask for exactly this function mask; another value fails the running test
    // without stopping it.
    EXPECT_EQ(AFonctions, 4);
    if (!Serveur) throw Exception("Serveur principal injoignable");
    return Serveur;
  }
  TRef<IInterlocuteur> TryGetInterlocuteurAccessible(std::int32_t) override { return Serveur; }
  TRef<IInterlocuteur> Serveur;
};

// Records the order in which the handler holds back, loads, releases or keeps the users base,
// since the tests check that order as much as the content.
class TBaseUtilisateurs : public TObjetInterfacable, public virtual IBaseUtilisateursLogin
{
public:
  KV_INTERFACES(IBaseUtilisateursLogin)
  using Heritee = TObjetInterfacable;
  TBaseUtilisateurs() : TObjetInterfacable(true) {}
  void VerrouillerMAJ() override { Etapes.push_back("verrou"); }
  void DeverrouillerMAJ() override { Etapes.push_back("deverrou"); }
  void ChargerDepuisFlux(const TBytes& AFlux, std::function<void(std::exception_ptr)> AFin) override
  {
    Etapes.push_back("lecture");
    Charge = AFlux;
    // A null exception pointer reports success, and it is given before the call returns, so the
    // login needs no waiting.
    AFin(nullptr);
  }
  void ConserverBase() override { Etapes.push_back("conservee"); }
  bool LireUtilisateurDIdent(std::uint32_t, TypeUtilisateur&) override { return false; }
  TBytes Charge;
  std::vector<std::string> Etapes;
};

// The handler's owner: receives the disconnection reasons that arrive through the callback handed
// to the main server.
class TClient : public TObjetInterfacable, public virtual IGestionClient
{
public:
  KV_INTERFACES(IGestionClient)
  using Heritee = TObjetInterfacable;
  TClient() : TObjetInterfacable(true) {}
  void SurRaisonDeconnexion(TypeModeDeconnexionApplicatif AMode) override { Raisons.push_back(AMode); }
  std::vector<TypeModeDeconnexionApplicatif> Raisons;
};

// The channel's encryption as the handler asks it.
class TGestionnaireEssai : public TGestionnaireLoginClientKovalin
{
public:
  using Heritee = TGestionnaireLoginClientKovalin;
  using TGestionnaireLoginClientKovalin::TGestionnaireLoginClientKovalin;
  // One entry for each change of the channel: a value is the secret it was encrypted with, nullopt
  // is the return to clear. Calls are recorded instead of reaching the base class, so the order of
  // changes can be compared as a list.
  std::vector<std::optional<TBytes>> Chiffrements;

protected:
  void ChiffrerCanalEchangeEx(IInterlocuteur*, const TBytes* ASecret) override
  {
    Chiffrements.push_back(ASecret ? std::optional<TBytes>(*ASecret) : std::nullopt);
  }
};

// Wires one relay to one main server: the manager passes logins to Gestionnaire, which finds the
// server through Fournisseur and reports to Client, Base, Memoire and the sessions. The events
// raised by the manager end up as text in Evenements.
struct LoginRelais : ::testing::Test
{
  LoginRelais()
  {
    Sessions.Gestion->CreerSessionApplicative();
    M = NouveauRef<TInterlocuteur>(0x8, nullptr, nullptr, false);
    // The services are created straight into M's proxy list, and M is the peer that Fournisseur
    // hands out, so the handler reaches Serveur only by asking M for an interface.
    Serveur = CreerServiceInvocable<TServeurPrincipal>(&M->GetListeProxies());
    Fournisseur->Serveur = M;
    Gestionnaire = NouveauRef<TGestionnaireEssai>(Sessions.Information.get(), Client.get(), Sessions.Gestion.get(), Memoire.get(),
                                                  Base.get(), Fournisseur.get());
    // The handler is registered under the interface of the login information, which is how the
    // manager picks it for the objects Infos builds.
    Manager->AjouterGestionnaire(IInfosLoginKovalin::IID, Gestionnaire.get());
    Manager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseLoginClient>().Abonner(
        [this](std::uint8_t G, std::uint32_t I, bool R, TypeStatutConnexion, TypeStatutConnexion, bool, TypeResultatReponseLogin Res,
               const std::string&) {
          // The text holds the user's kind, the user's number, whether it was a re-login, and the
          // result. "login 0 42 1 0" is user 42 of kind 0, re-logged in with RRL_LoginOk.
          Evenements.push_back("login " + std::to_string(G) + " " + std::to_string(I) + " " + std::to_string(R) + " " +
                               std::to_string(Res));
        });
    Manager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementAnnulationLoginClient>().Abonner(
        [this] { Evenements.push_back("annulation"); });
  }
  // The services were created with a pointer to this list, so it is emptied while M and Serveur
  // both still exist; the members are destroyed only after this body.
  ~LoginRelais() override { M->GetListeProxies().Vider(); }
  // A non-empty digest wins over the password. Infos("") therefore gives an empty password and no
  // digest. The login is spelled "Relais" where the server holds "relais", so each accepted login
  // also shows that case does not count.
  TRef<TInfosLoginKovalin> Infos(const char* AMotDePasse, const char* AEmpreinte = "")
  {
    return NouveauRef<TInfosLoginKovalin>(
        "{SERVICE}", GBD_BasePubliee, "", TypeLoginChiffre::Create("Relais"),
        *AEmpreinte ? TInfosLoginKovalin::sdEmpreinte : TInfosLoginKovalin::sdMotDePasse,
        TypeMotDePasseChiffre::Create(*AEmpreinte ? AEmpreinte : AMotDePasse), ML_ModeAdministratif, ML_Standard, DemandeInvite,
        DJ_Oui, nullptr);
  }
  // Null as long as no user session is open, hence the ASSERT_TRUE before it is dereferenced.
  TRef<ISessionUtilisateur> Courante() { return Sessions.Courante->GetSessionCourante(); }

  TSessions Sessions;
  TRef<TInterlocuteur> M;
  TRef<TServeurPrincipal> Serveur;
  TRef<TFournisseur> Fournisseur = NouveauRef<TFournisseur>();
  TRef<TBaseUtilisateurs> Base = NouveauRef<TBaseUtilisateurs>();
  TRef<TClient> Client = NouveauRef<TClient>();
  TRef<TMemorisationJetonLogin> Memoire = NouveauRef<TMemorisationJetonLogin>(0);
  TRef<TManagerGestionnairesLoginClient> Manager = NouveauRef<TManagerGestionnairesLoginClient>();
  TRef<TGestionnaireEssai> Gestionnaire;
  std::vector<std::string> Evenements;
};

// The whole path of a granted login, seen from each side: what the server received, what the
// channel was keyed with, what the information and the memory kept, the session opened and the
// single event raised.
TEST_F(LoginRelais, LoginAccepte)
{
  auto infos = Infos("secret");
  EXPECT_EQ(essai::Loguer(*Manager, infos.get()), RRL_LoginOk);
  EXPECT_TRUE(Serveur->IdentificationJuste);
  EXPECT_EQ(Serveur->GenreClient, GAI_Zororo);
  EXPECT_EQ(Serveur->GUIDService, "{SERVICE}");
  // A first login has no token to present and sends the null one.
  EXPECT_EQ(Serveur->JetonsRelogin, std::vector<TGUID>{TGUID{}});
  // The channel is encrypted once, with the secret carried by the authentication reply.
  EXPECT_EQ(Gestionnaire->Chiffrements, (std::vector<std::optional<TBytes>>{TBytes{0xC0, 0xDE}}));
  EXPECT_EQ(infos->GetIdentUtilisateur(), 42u);
  EXPECT_EQ(infos->GetJetonLogin(), cJeton1);
  EXPECT_EQ(Memoire->GetJeton(), cJeton1);
  // Of the two byte arrays the callback receives, the first one is the base to load.
  EXPECT_EQ(Base->Charge, (TBytes{'B', 'A', 'S', 'E'}));
  ASSERT_TRUE(Courante());
  // The local session takes the main server's token as its own id, which ties the two together at
  // logout.
  EXPECT_EQ(Courante()->GetIdSession(), cJeton1);
  EXPECT_EQ(Courante()->GetInfosConnexion().Ident, 42u);
  ASSERT_TRUE(Serveur->Raison) << "the reason callback was handed";
  // Plays the server's side: the reason must go through the handed callback and come out at the
  // handler's owner.
  Serveur->Raison->SurDeconnexionParLeServeur(MDA_DeconnexionParAdministrateur);
  EXPECT_EQ(Client->Raisons, std::vector<TypeModeDeconnexionApplicatif>{MDA_DeconnexionParAdministrateur});
  EXPECT_EQ(Evenements, std::vector<std::string>{"login 0 42 0 0"});
}

// The base's stream comes through the end-of-building callback, the base's updates held
// back from before the request; when no stream comes the login fails and they are let go.
TEST_F(LoginRelais, FluxDeLaBaseParLeRappelDeFinDeFabrication)
{
  // Etapes is the exact list of calls expected on the base. A successful load is not followed by a
  // separate release, while both failures must end with one.
  const struct
  {
    bool Rappel;
    const char* Erreur;
    std::vector<std::string> Etapes;
  } cas[] = {
      {true, "", {"verrou", "lecture"}},
      {false, "", {"verrou", "deverrou"}},
      {true, "Base indisponible", {"verrou", "deverrou"}},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(std::string(c.Rappel ? "rappel " : "sans rappel ") + c.Erreur);
    // The fixture is shared by the three cases, so the traces of the previous one are cleared
    // first.
    Base->Etapes.clear();
    Base->Charge.clear();
    Serveur->RappelerFinFlux = c.Rappel;
    Serveur->ErreurFlux = c.Erreur;
    // The last expected step tells the two outcomes apart: a load means a login that succeeds, a
    // release means one that throws.
    if (c.Etapes.back() == "lecture")
      EXPECT_EQ(essai::Loguer(*Manager, Infos("secret").get()), RRL_LoginOk);
    else
    {
      // Granted there but not opened here: the main server's session, the token and the
      // channel's key go.
      Serveur->Delogues.clear();
      // Cleared so that the list compared below holds this login alone, without the key set by the
      // earlier cases.
      Gestionnaire->Chiffrements.clear();
      auto infos = Infos("secret");
      EXPECT_ANY_THROW(essai::Loguer(*Manager, infos.get()));
      // In the third case the callback did pass the BASE bytes, but together with an error; the
      // error decides and nothing is loaded.
      EXPECT_TRUE(Base->Charge.empty());
      // The first case used up cJeton1, so both failing logins were granted cJeton2, and that
      // session must be closed on the server.
      EXPECT_EQ(Serveur->Delogues, std::vector<TGUID>{cJeton2});
      EXPECT_TRUE(Memoire->GetJeton().EstNul());
      EXPECT_TRUE(infos->GetJetonLogin().EstNul());
      // The key is set before the base is requested, so the failure has to undo it: first the
      // secret, then back to clear.
      EXPECT_EQ(Gestionnaire->Chiffrements, (std::vector<std::optional<TBytes>>{TBytes{0xC0, 0xDE}, std::nullopt}));
    }
    EXPECT_EQ(Base->Etapes, c.Etapes);
  }
}

// A main server that offers neither the base nor the reason service: the login still
// succeeds, with its local session, and nothing is loaded: the base held stays in force.
TEST_F(LoginRelais, ServicesFacultatifsAbsents)
{
  // Null entries replace the two optional services, while the login service stays available.
  M->GetListeProxies().SetProxy(IServiceRecupBaseUtilisateurs::IID, nullptr);
  M->GetListeProxies().SetProxy(IServiceSignalementCallbackRaisonDeconnexion::IID, nullptr);
  EXPECT_EQ(essai::Loguer(*Manager, Infos("secret").get()), RRL_LoginOk);
  EXPECT_TRUE(Base->Charge.empty());
  // Without a stream to wait for, the updates are never held back; the base is only told to keep
  // what it has.
  EXPECT_EQ(Base->Etapes, std::vector<std::string>{"conservee"});
  EXPECT_FALSE(Serveur->Raison);
  ASSERT_TRUE(Courante());
  EXPECT_EQ(Courante()->GetIdSession(), cJeton1);
  EXPECT_EQ(Evenements, std::vector<std::string>{"login 0 42 0 0"});
}

// With neither password nor digest the dialogue still runs: the digest of an empty
// password with the server's salt.
TEST_F(LoginRelais, SansMotDePasseNiEmpreinte)
{
  // The server's digest is recomputed with its own salt for an empty password, so the
  // authentication succeeds only if the client derives the same value from nothing given.
  Serveur->Empreinte = TypeSecretAuthentification::CalculerEmpreinteMotDePasse(TypeMotDePasseChiffre::Create(""), Serveur->Alea, false);
  EXPECT_EQ(essai::Loguer(*Manager, Infos("").get()), RRL_LoginOk);
}

// The digest is handed over as it is stored, already salted. Hashing it again on the client would
// give another key and the server would answer with an empty block.
TEST_F(LoginRelais, UneEmpreinteConnueSuffit)
{
  EXPECT_EQ(essai::Loguer(*Manager, Infos("", Serveur->Empreinte.Valeur().c_str()).get()), RRL_LoginOk);
}

// The login is right, so the identification passes; the digest differs, so AuthentifierUtilisateur
// answers with nothing. This refusal is returned as a result and raises an event, unlike one that
// comes before the identification.
TEST_F(LoginRelais, MauvaisMotDePasse)
{
  auto infos = Infos("faux");
  EXPECT_EQ(essai::Loguer(*Manager, infos.get()), RRL_MotDePasseIncorrect);
  // The user's number stays 0 because it comes in the authentication reply, which never arrived; 2
  // is the value of RRL_MotDePasseIncorrect.
  EXPECT_EQ(Evenements, std::vector<std::string>{"login 0 0 0 2"});
  EXPECT_TRUE(Gestionnaire->Chiffrements.empty());
  // The dialogue stops before SeLoguer, so no session was granted and there is none to close.
  EXPECT_EQ(Serveur->Logins, 0);
  EXPECT_TRUE(Memoire->GetJeton().EstNul());
  EXPECT_TRUE(Base->Charge.empty());
  EXPECT_EQ(Sessions.Gestion->GetSessions(GenresSession({gsClientExecutable})).size(), 0u);
}

// An empty challenge block ends the login with an exception rather than a result, and the
// subscribers are told nothing.
TEST_F(LoginRelais, RefusAvantIdentificationSansEvenement)
{
  Serveur->Refuser = true;
  try
  {
    essai::Loguer(*Manager, Infos("secret").get());
    // Reached only if Loguer returns; without it a login that wrongly passed would leave the test
    // green.
    ADD_FAILURE() << "accepted";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Vous n'êtes temporairement plus autorisé à vous authentifier, veuillez réessayer plus tard.");
  }
  EXPECT_TRUE(Evenements.empty());
}

// Here the authentication succeeds and SeLoguer refuses afterwards. The event therefore names user
// 42, unlike a wrong password, with 10 for RRL_ConnexionRefusee.
TEST_F(LoginRelais, EchecDuLoginDuServeur)
{
  Serveur->ResultatLogin = RRL_ConnexionRefusee;
  EXPECT_EQ(essai::Loguer(*Manager, Infos("secret").get()), RRL_ConnexionRefusee);
  EXPECT_EQ(Evenements, std::vector<std::string>{"login 0 42 0 10"});
  EXPECT_TRUE(Memoire->GetJeton().EstNul());
  EXPECT_TRUE(Base->Charge.empty());
  EXPECT_EQ(Sessions.Gestion->GetSessions(GenresSession({gsClientExecutable})).size(), 0u);
}

// A re-login presents the token and keeps it in the information; the remembered token
// takes the new one.
TEST_F(LoginRelais, ReloginGardeLeJetonDeLInformation)
{
  auto infos = Infos("secret");
  // An ASSERT, because without a first token there is nothing for the re-login to present.
  ASSERT_EQ(essai::Loguer(*Manager, infos.get()), RRL_LoginOk);
  EXPECT_EQ(essai::Reloguer(*Manager), RRL_LoginOk);
  EXPECT_EQ(Serveur->JetonsRelogin.back(), cJeton1);
  // The re-login forces the request for a token, although the information was built with DJ_Oui.
  EXPECT_EQ(Serveur->DemandesJeton.back(), DJ_Forcee);
  // From here the two differ on purpose: the information still holds the token of the first login,
  // and the memory the one just granted.
  EXPECT_EQ(infos->GetJetonLogin(), cJeton1);
  EXPECT_EQ(Memoire->GetJeton(), cJeton2);
  EXPECT_EQ(Evenements.back(), "login 0 42 1 0");
}

// The local side of a logout must complete without the server: the token and the session go, the
// cancellation is announced, and the failure to reach the server does not come out of SeDeloguer.
TEST_F(LoginRelais, DelogueAvecServeurInjoignable)
{
  ASSERT_EQ(essai::Loguer(*Manager, Infos("secret").get()), RRL_LoginOk);
  // Only the supplier forgets the peer. M itself stays alive, and the fixture's destructor still
  // needs it.
  Fournisseur->Serveur = nullptr;
  Manager->SeDeloguer();
  EXPECT_TRUE(Memoire->GetJeton().EstNul());
  EXPECT_EQ(Sessions.Gestion->GetSessions(GenresSession({gsClientExecutable})).size(), 0u);
  EXPECT_EQ(Evenements.back(), "annulation");
}

TEST_F(LoginRelais, DelogueNormal)
{
  ASSERT_EQ(essai::Loguer(*Manager, Infos("secret").get()), RRL_LoginOk);
  Manager->SeDeloguer();
  // The token of the login is what names the session to close on the server.
  EXPECT_EQ(Serveur->Delogues, std::vector<TGUID>{cJeton1});
  EXPECT_EQ(Gestionnaire->Chiffrements.back(), std::nullopt) << "back in clear";
  // Storing a service's login does not need an open session: the call still reaches the server
  // after the logout.
  essai::MemoriserInfosLoginService(*Manager, "{SERVICE}", TypeLoginChiffre::Create("x"), TypeMotDePasseChiffre::Create("y"));
  EXPECT_EQ(Serveur->ServicesMemorises, std::vector<std::string>{"{SERVICE}"});
}

}  // namespace
