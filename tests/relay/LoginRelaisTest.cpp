// The relay's side of its own login: the user base as the login sees it, the link
// memory, the customisation's gateway declaration and the client module's reasons.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/GestionExceptionApplication.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "relay/BaseUtilisateursLogin.h"
#include "relay/PersonnalisationZororo.h"
#include "relay/ImplParametresConnexionServiceNTClient.h"
#include "relay/ImplPersonnalisationZororo.h"
#include "relay/Module_ClientZororo.h"
#include "relay/login/I_MessagesServeur.h"
#include "relay/login/CallbackPasserelleLogin.h"
#include "relay/login/EvenementsLogin.h"
#include "relay/login/GestionReponseLogin.h"
#include "relay/login/InfosLogin.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "relay/security/JetonsLogin.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/Utilisateurs.h"
#include "tests/framework/security/Sessions.h"
#include "tests/support/LoginEnEssai.h"

using namespace essai;

namespace
{
// What the module posts to the administrator about the network.
class TMessagesReseauNotes : public TObjetInterfacable, public virtual IGestionMessagesEvenementsReseau
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IGestionMessagesEvenementsReseau)
  TMessagesReseauNotes() : TObjetInterfacable(true) {}
  void SurEvenementReseau() override {}
  void SignalerMessage(std::int32_t, std::int32_t, std::int32_t, const std::string& AMessage, const std::string& ATitre,
                       std::uint32_t) override
  {
    Messages.push_back(AMessage);
    Titres.push_back(ATitre);
  }
  bool MessagesEnAttente() override { return false; }
  std::vector<std::string> Messages, Titres;
};
}  // namespace

namespace
{
// The read's end as its completion tells it (without a loop, before the call returns).
std::exception_ptr ChargerFlux(TBaseUtilisateursLoginZororo& ABase, const TBytes& AFlux)
{
  bool fini = false;
  std::exception_ptr erreur;
  ABase.ChargerDepuisFlux(AFlux, [&](std::exception_ptr AErreur) {
    fini = true;
    erreur = AErreur;
  });
  EXPECT_TRUE(fini);
  return erreur;
}

class BaseUtilisateursLogin : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FInstanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                             nullptr, PKV_MIRELTO, 0);
    FGestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(FInstanciateur.get()), nullptr,
                                                    nullptr, nullptr, std::string(), false);
    FGestion->InstancierBase();
    FBase = NouveauRef<TBaseUtilisateursLoginZororo>(FGestion.get());
  }
  void TearDown() override
  {
    FBase = nullptr;
    FGestion->LibererBase();
  }
  std::uint32_t CreerUtilisateur(const std::string& ANom)
  {
    TypeUtilisateur u;
    u.Nom = ANom;
    u.SecretAuthentification.Login = TypeLoginChiffre::Create(ANom);
    FGestion->GetBaseXiUTI()->Utilisateurs()->CreerArticle(u);
    return u.Ident;
  }

  TRef<TInstanciateurBaseUTIZororo> FInstanciateur;
  TRef<TGestionBaseUtilisateurs> FGestion;
  TRef<TBaseUtilisateursLoginZororo> FBase;
};

// A subscriber hears the users table of the base held now, and of the next one once the
// base is followed again; after leaving it hears nothing.
TEST_F(BaseUtilisateursLogin, LAbonneSuitLaTableDesUtilisateursDUneBaseALAutre)
{
  int vus = 0;
  const int cle = 0;
  FBase->AbonnerUtilisateurs(&cle, [&vus](const TypeOperationXi& O) {
    if (O.Genre == opApresCreation) ++vus;
  });
  const std::uint32_t ident = CreerUtilisateur("relais");
  EXPECT_EQ(vus, 1);
  TypeUtilisateur lu;
  ASSERT_TRUE(FBase->LireUtilisateurDIdent(ident, lu));
  EXPECT_EQ(lu.Nom, "relais");
  EXPECT_FALSE(FBase->LireUtilisateurDIdent(ident + 1000, lu));

  // Another base in the manager: the subscription moves to it.
  FGestion->LibererBase();
  FGestion->InstancierBase();
  FBase->SuivreBaseCourante();
  CreerUtilisateur("autre");
  EXPECT_EQ(vus, 2);

  FBase->DesabonnerUtilisateurs(&cle);
  CreerUtilisateur("troisieme");
  EXPECT_EQ(vus, 2);
}

TEST_F(BaseUtilisateursLogin, DesOctetsIllisiblesLevent)
{
  EXPECT_TRUE(ChargerFlux(*FBase, TBytes{1, 2, 3}));
  // The base is still there and readable.
  TypeUtilisateur lu;
  EXPECT_FALSE(FBase->LireUtilisateurDIdent(1, lu));
}

// The relay's login information follows its account from one base of the manager to the
// next (a reload puts a new base in its place): a change of the account in the new base
// reaches the stored login and digest, another user's does not.
TEST(BaseUtilisateursLoginSuivi, LeCompteDuRelaisEstSuiviDUneBaseALaSuivante)
{
  TGestionnaireInvocateursMultiples evenements{geiAbandonner};
  auto instanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                               nullptr, PKV_MIRELTO, 0);
  auto gestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(instanciateur.get()), &evenements,
                                                      nullptr, nullptr, std::string(), false);
  gestion->InstancierBase();
  auto base = NouveauRef<TBaseUtilisateursLoginZororo>(gestion.get());
  auto infos = NouveauRef<TInfosLoginKovalin>("{SERVICE}", GBD_BasePubliee, "", TypeLoginChiffre::Create("relais"),
                                              TInfosLoginKovalin::sdEmpreinte, TypeMotDePasseChiffre::Create("EMPREINTE"),
                                              ML_ModeAdministratif, ML_Standard, DemandeInvite, DJ_Non, base.get());
  // The loaded base: the relay's account and another user.
  gestion->LibererBase();
  gestion->InstancierBase();
  auto creer = [&](const char* ALogin) {
    TypeUtilisateur u;
    u.Nom = ALogin;
    u.SecretAuthentification.Convertir(TypeLoginChiffre::Create(ALogin), TypeMotDePasseChiffre::Create("mdp"), false, false, {}, 0);
    return gestion->GetBaseXiUTI()->Utilisateurs()->CreerArticle(u);
  };
  const std::uint32_t compte = creer("relais"), autre = creer("autre");
  TypeUtilisateur u;
  ASSERT_TRUE(gestion->GetBaseXiUTI()->Utilisateurs()->LireUtilisateur(compte, u));
  infos->AffecterUtilisateur(0, u.Ident);

  const struct
  {
    std::uint32_t Numero;
    const char* Login;
    const char* Attendu;
  } cas[] = {{autre, "autre.change", "relais"}, {compte, "relais.change", "relais.change"}};
  for (const auto& c : cas)
  {
    TypeUtilisateur m;
    ASSERT_TRUE(gestion->GetBaseXiUTI()->Utilisateurs()->LireUtilisateur(c.Numero, m));
    m.SecretAuthentification.Convertir(TypeLoginChiffre::Create(c.Login), TypeMotDePasseChiffre::Create("autre mdp"), false, false,
                                       {}, 0);
    ASSERT_TRUE(gestion->GetBaseXiUTI()->Utilisateurs()->ModifierArticle(c.Numero, m));
    EXPECT_EQ(infos->GetLogin().Valeur(), c.Attendu) << c.Login;
    if (c.Numero == compte)
    {
      EXPECT_EQ(infos->GetEmpreinteNumerique().Valeur(), m.SecretAuthentification.GetEmpreinteNumerique().Valeur());
    }
  }
  infos = nullptr;
  base = nullptr;
  gestion->LibererBase();
}

// Before the stream is asked for, the base holds the main server's changes back; a
// stream that does not come lets them go.
TEST_F(BaseUtilisateursLogin, VerrouAvantLaDemandeDuFlux)
{
  TNetBaseUTI* net = FGestion->GetNetBaseUTI();
  ASSERT_NE(net->Journal(), nullptr);
  EXPECT_FALSE(net->Journal()->MajVerrouillee());
  FBase->VerrouillerMAJ();
  EXPECT_TRUE(net->Journal()->MajVerrouillee());
  FBase->DeverrouillerMAJ();
  EXPECT_FALSE(net->Journal()->MajVerrouillee());
}

// The main server's endpoint as the relay's provider finds it.
class TFournisseurEssai : public TObjetInterfacable, public virtual IFournisseurInterlocuteur
{
public:
  KV_INTERFACES(IFournisseurInterlocuteur)
  using Heritee = TObjetInterfacable;
  explicit TFournisseurEssai(IInterlocuteur* AServeur) : TObjetInterfacable(true), FServeur(AServeur) {}
  TRef<IInterlocuteur> GetInterlocuteurAccessible(std::int32_t) override { return FServeur; }
  TRef<IInterlocuteur> TryGetInterlocuteurAccessible(std::int32_t) override { return FServeur; }
  TRef<IInterlocuteur> FServeur;
};

// The bytes come from the main server: the base's origin is its endpoint, so that the
// copy binds on that route; without a main server the origin stays as it was.
TEST_F(BaseUtilisateursLogin, LaBaseChargeeVientDuServeurPrincipal)
{
  auto serveur = NouveauRef<TInterlocuteur>(0x8, nullptr, nullptr, false);
  auto base = NouveauRef<TBaseUtilisateursLoginZororo>(FGestion.get(), NouveauRef<TFournisseurEssai>(serveur.get()).get());
  EXPECT_TRUE(ChargerFlux(*base, TBytes{1, 2, 3}));
  EXPECT_EQ(FGestion->GetNetBaseUTI()->IdOrigine(), serveur->GetIdInterlocuteurOrig());

  FGestion->GetNetBaseUTI()->DefinirIdOrigine(TGUID{});
  auto sans = NouveauRef<TBaseUtilisateursLoginZororo>(FGestion.get(), NouveauRef<TFournisseurEssai>(nullptr).get());
  EXPECT_TRUE(ChargerFlux(*sans, TBytes{1, 2, 3}));
  EXPECT_TRUE(FGestion->GetNetBaseUTI()->IdOrigine().EstNul());
}

TEST(InformationsMachineAEtats, UnLoginReussiDateLeLoginEtLeDernierEchange)
{
  auto i = NouveauRef<TInformationsMachineAEtats>();
  EXPECT_FALSE(i->ConnexionVoulue());
  i->SetConnexionVoulue(true);
  EXPECT_TRUE(i->ConnexionVoulue());
  const std::uint64_t top = i->TopDebut();
  EXPECT_GT(top, 0u);
  EXPECT_EQ(i->TopDerniereTentative(), top);
  i->SetConnexionVoulue(false);
  EXPECT_FALSE(i->ConnexionVoulue());
  EXPECT_EQ(i->TopDebut(), top);
}

// The reason the main server gives when it ends the relay's session reaches the
// administrator in the module's own words.
TEST(GestionClientZororo, TexteDeLaRaisonDonneeParLeServeurPrincipal)
{
  const struct
  {
    TypeModeDeconnexionApplicatif Mode;
    std::string Texte;
  } cas[] = {
      {MDA_DeconnexionParAdministrateur, "Votre connexion a été interrompue par l'administrateur système"},
      {MDA_DeconnexionParAdministrateurAvantRedemarrage,
       "Votre connexion a été interrompue par l'administrateur système avant remise en service."},
      {MDA_AdresseIpBlacklistee, LoadResString(Module_ClientZororo_RS_Blacklistage)},
  };
  auto messages = NouveauRef<TMessagesReseauNotes>();
  auto client = NouveauRef<TModuleClientZororo>(nullptr, nullptr, messages.get(), nullptr, nullptr);
  for (const auto& c : cas)
  {
    client->SurRaisonDeconnexion(c.Mode);
    ASSERT_FALSE(messages->Messages.empty());
    EXPECT_EQ(messages->Messages.back(), c.Texte) << static_cast<int>(c.Mode);
  }
}

// The link to the main server lost: the programs the main server logged in through the
// gateway lose their sessions with it; a console's session and the relay's own stay.
TEST(LienServeurPrincipal, LesSessionsRelayeesFinissentAvecLeLien)
{
  TSessions sessions;
  auto pair = NouveauRef<TInterlocuteur>(0x820000, nullptr, nullptr, false);
  sessions.Client(1, 0, 11, Guid(0xA1), pair.get());
  sessions.Client(2, 0, 12, Guid(0xA2), pair.get());
  sessions.Gestion->CreerSessionClientExecutable(PKV_MIRELTO, GAI_Client, TypeVersion{1, 2, 3, 4}, std::string(), false, TGUID{},
                                                 false, Guid(3), Guid(0xB1), pair.get(), DemandeModif, AutoriseModif, 0, 13,
                                                 PL_Kovalin, ML_ModeAdministratif, false);
  sessions.Gestion->CreerSessionClientExecutable(PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, std::string(), false, TGUID{},
                                                 true, Guid(4), Guid(0xC4), nullptr, DemandeModif, AutoriseModif, 0, 14, PL_Kovalin,
                                                 ML_ModeAdministratif, false);
  auto& d = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
  d.AjouterExtension(IGestionSessionsUtilisateurs::IID, static_cast<IGestionSessionsUtilisateurs*>(sessions.Gestion.get()));
  auto module = NouveauRef<TModuleClientZororo>(nullptr, nullptr, nullptr, nullptr, nullptr);
  sessions.Journal->Lignes.clear();
  module->SurDeconnexionLien();
  d.SupprimerExtension(IGestionSessionsUtilisateurs::IID);

  EXPECT_EQ(sessions.Journal->Lignes, (std::vector<std::string>{"fermeture 1", "fermeture 2"}));
  for (const std::uint32_t id : {1u, 2u}) EXPECT_FALSE(sessions.Gestion->GetSession(Guid(id))) << id;
  for (const std::uint32_t id : {3u, 4u}) EXPECT_TRUE(sessions.Gestion->GetSession(Guid(id))) << id;
}

// The main server's stand-in keeps the gateway declared to it.
class TServicePasserelle : public TServiceInvocable, public virtual IServiceSignalementCallbackPasserelle
{
public:
  KV_INTERFACES(IServiceSignalementCallbackPasserelle)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  void DefinirProxies() override { RecenserInterface<IServiceSignalementCallbackPasserelle>(); }
  void SignalerNouvellePasserelleLogin(const TGUID& AIdentifiantPasserelle, const TRef<ICallbackPasserelleLogin>& ACallback) override
  {
    ++Appels;
    if (Refuser) throw Exception("Passerelle refusée");
    IdPasserelle = AIdentifiantPasserelle;
    Callback = ACallback;
    ++Declarations;
  }
  TGUID IdPasserelle{};
  TRef<ICallbackPasserelleLogin> Callback;
  int Declarations = 0;
  int Appels = 0;
  bool Refuser = false;
};

// The relay's link peer L (mask 0x8054) published; the main server M (mask 8) behind it.
class Personnalisation : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FRegistre = NouveauRef<TGestionnaireInterlocuteurs>();
    TSingletonDictionnaireExtensions::GetDictionnaireExtensions().AjouterExtension(
        IGestionnaireInterlocuteurs::IID, static_cast<IGestionnaireInterlocuteurs*>(FRegistre.get()));
    Jetons = NouveauRef<TGestionJetonsLogin>(Sessions.Deconnexions.get());
    L = NouveauRef<TInterlocuteur>(0x8054, nullptr, nullptr, false);
    M = NouveauRef<TInterlocuteur>(0x8, nullptr, nullptr, false);
    Service = CreerServiceInvocable<TServicePasserelle>(&M->GetListeProxies());
    FRegistre->Publier(L.get());
    C = NouveauRef<TInterlocuteur>(0x820000, nullptr, nullptr, false);
    P = NouveauRef<TPersonnalisationZororo>(1, nullptr, Manager.get(), std::string(), L.get(), C.get(), Jetons.get(),
                                            Sessions.Gestion.get(), Sessions.Changement.get(),
                                            [this](const std::string& T) { Trace.push_back(T); });
    P->DefinirHorloge([this] { return Maintenant; });
    Infos->DefinirHorloge([this] { return Maintenant; });
    TSingletonDictionnaireExtensions::GetDictionnaireExtensions().AjouterExtension(
        IInformationsMachineAEtats::IID, static_cast<IInformationsMachineAEtats*>(Infos.get()));
  }
  void TearDown() override
  {
    TSingletonDictionnaireExtensions::GetDictionnaireExtensions().SupprimerExtension(IInformationsMachineAEtats::IID);
    P = nullptr;
    TSingletonDictionnaireExtensions::GetDictionnaireExtensions().SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    FRegistre->RetirerTout();
  }

  TRef<TGestionnaireInterlocuteurs> FRegistre;
  TSessions Sessions;
  TRef<TManagerGestionnairesLoginClient> Manager = NouveauRef<TManagerGestionnairesLoginClient>();
  TRef<TGestionJetonsLogin> Jetons;
  TRef<TInterlocuteur> L, M, C;
  TRef<TInformationsMachineAEtats> Infos = NouveauRef<TInformationsMachineAEtats>();
  std::uint64_t Maintenant = 1000;
  TRef<TServicePasserelle> Service;
  TRef<TPersonnalisationZororo> P;
  std::vector<std::string> Trace;
  int Deconnexions = 0;
};

// Logged in: the gateway is declared under the client-facing peer's identifier, the link
// is wanted from then on, and the relay is to be put in service.
TEST_F(Personnalisation, LoguePuisDeclareLaPasserelleAuServeurPrincipal)
{
  FRegistre->Publier(M.get());
  P->SetEtat(EPZ_Logue);
  EXPECT_EQ(P->Executer(), 0);
  EXPECT_EQ(P->Etat(), EPZ_ActiverZororo);
  ASSERT_EQ(Service->Declarations, 1);
  EXPECT_EQ(Service->IdPasserelle, C->GetIdentifiant());
  ASSERT_TRUE(Service->Callback);
  EXPECT_EQ(Service->Callback.get(), static_cast<ICallbackPasserelleLogin*>(P->Passerelle()));
  EXPECT_TRUE(Infos->ConnexionVoulue());

  // Ready again: no new declaration until logged in again; the link lost: the callback goes.
  P->SetEtat(EPZ_ConnexionPrete);
  EXPECT_EQ(Service->Declarations, 1);
  P->OublierPasserelle();
  EXPECT_EQ(P->Passerelle(), nullptr);
}

namespace
{
// The login handler as the main server sees the relay's service credentials.
class TGestionnaireLoginNote : public TObjetInterfacable, public virtual IGestionnaireLoginClient
{
public:
  KV_INTERFACES(IGestionnaireLoginClient)
  using Heritee = TObjetInterfacable;
  TGestionnaireLoginNote() : TObjetInterfacable(true) {}
  void AffecterGestionnaireInvocateurs(TGestionnaireInvocateursMultiples*) override {}
  void AffecterIdentifiantsSourceConnexion(const TypeIdentifiantsSourceConnexion&) override {}
  void SeLoguer(IInfosLogin*, TFinLoginClient AFin) override
  {
    PosterCompletionAppel([fin = std::move(AFin)] { fin(RRL_LoginOk, nullptr); });
  }
  void SeReloguer(std::int32_t, std::int32_t, TFinLoginClient AFin) override
  {
    PosterCompletionAppel([fin = std::move(AFin)] { fin(RRL_LoginOk, nullptr); });
  }
  void SeDeloguer() override {}
  void MemoriserInfosLoginService(const std::string&, const TypeLoginChiffre& ALogin, const TypeMotDePasseChiffre& AEmpreinte,
                                  TFinAppelLoginClient AFin) override
  {
    std::exception_ptr e;
    if (Refuser)
      e = std::make_exception_ptr(Exception(std::string("refusé")));
    else
    {
      Login = ALogin;
      Empreinte = AEmpreinte;
    }
    PosterCompletionAppel([e, fin = std::move(AFin)] { fin(e); });
  }
  bool Refuser = false;
  TypeLoginChiffre Login;
  TypeMotDePasseChiffre Empreinte;
};
}  // namespace

// Logged in with an account of its administrator, the relay makes credentials of its own:
// the main server learns them, then the settings keep them, and the next login of this run
// uses them as a restart would. Refused by the main server, nothing is kept.
TEST_F(Personnalisation, IdentifiantsDeServiceGeneresPuisUtilises)
{
  FRegistre->Publier(M.get());
  for (bool refus : {true, false})
  {
    SCOPED_TRACE(refus);
    auto gestionnaire = NouveauRef<TGestionnaireLoginNote>();
    gestionnaire->Refuser = refus;
    Manager->ViderGestionnaires();
    Manager->AjouterGestionnaire(IInfosLoginKovalin::IID, gestionnaire.get());
    auto parametres = NouveauRef<TParametresConnexionServiceNTClient>(nullptr, nullptr);
    parametres->SetLogin(TypeLoginChiffre::Create("compte"));
    parametres->SetEmpreinte(TypeMotDePasseChiffre::Create("empreinte"));
    auto& d = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
    d.AjouterExtension(IParametresConnexionServiceNTClient::IID, static_cast<IParametresConnexionServiceNTClient*>(parametres.get()));
    TRef<TInfosLoginKovalin> initial = InfosLoginRelais(parametres.get(), nullptr);
    Infos->SetInfosLogin(initial.get());
    essai::Loguer(*Manager, initial.get());
    P->SetEtat(EPZ_Logue);
    if (refus)
    {
      // The refusal reaches the application's handler, as a failure of the cycle's pass.
      std::vector<std::string> signales;
      DefinirGestionnaireExceptionApplication([&](TObject*, const Exception& E) { signales.push_back(E.Message()); });
      EXPECT_EQ(P->Executer(), 0);
      DefinirGestionnaireExceptionApplication(nullptr);
      EXPECT_EQ(signales, std::vector<std::string>{"refusé"});
      EXPECT_EQ(parametres->GetLogin().Valeur(), "compte");
      EXPECT_EQ(parametres->GetMethodeLogin(), 0);
      EXPECT_EQ(Infos->GetInfosLogin().get(), static_cast<IInfosLoginKovalin*>(initial.get()));
    }
    else
    {
      EXPECT_EQ(P->Executer(), 0);
      EXPECT_EQ(parametres->GetMethodeLogin(), 1);
      EXPECT_EQ(parametres->GetLogin().Valeur().size(), 15u);
      EXPECT_EQ(gestionnaire->Login.Valeur(), parametres->GetLogin().Valeur());
      EXPECT_EQ(gestionnaire->Empreinte.Valeur(), parametres->GetEmpreinte().Valeur());
      TRef<IInfosLoginKovalin> suivant = Infos->GetInfosLogin();
      ASSERT_TRUE(suivant);
      EXPECT_EQ(suivant->GetLogin().Valeur(), parametres->GetLogin().Valeur());
      EXPECT_EQ(suivant->GetEmpreinteNumerique().Valeur(), parametres->GetEmpreinte().Valeur());
      EXPECT_EQ(suivant->GetMethodeLogin(), ML_ServiceAuto);
      EXPECT_EQ(suivant->GetStatutDemande(), DemandeInvite);
      EXPECT_EQ(suivant->GetDemanderJeton(), DJ_Non);
      // Logged in again with them: nothing more is made.
      P->SetEtat(EPZ_Logue);
      const std::string login = parametres->GetLogin().Valeur();
      EXPECT_EQ(P->Executer(), 0);
      EXPECT_EQ(parametres->GetLogin().Valeur(), login);
    }
    d.SupprimerExtension(IParametresConnexionServiceNTClient::IID);
  }
}

// Without the main server's endpoint the step neither raises nor spins: it looks again each
// second, says so once, and after a quarter of a minute closes the link to start over.
TEST_F(Personnalisation, SansServeurPrincipalLaDeclarationAttendPuisRefermeLeLien)
{
  P->SetEtat(EPZ_Logue);
  EXPECT_NO_THROW(EXPECT_EQ(P->Executer(), 1));
  EXPECT_EQ(P->Etat(), EPZ_Logue);
  EXPECT_EQ(Service->Declarations, 0);
  EXPECT_EQ(P->Passerelle(), nullptr);
  ASSERT_EQ(Trace.size(), 1u);
  EXPECT_EQ(Trace.back(), LoadResString(ImplPersonnalisationZororo_RS_ServeurPrincipalAbsent));
  Maintenant += 500;
  EXPECT_EQ(P->Executer(), 1);  // too early to look again
  for (int i = 0; i < 14; ++i)
  {
    Maintenant += 1000;
    EXPECT_EQ(P->Executer(), 1);
  }
  EXPECT_EQ(Trace.size(), 1u);
  Maintenant += 1000;
  EXPECT_EQ(P->Executer(), 0);
  EXPECT_EQ(Trace.back(), LoadResString(ImplPersonnalisationZororo_RS_ServeurPrincipalToujoursAbsent));

  // The endpoint back in time: the declaration is made at the next look.
  FRegistre->Publier(M.get());
  Maintenant += 1000;
  EXPECT_EQ(P->Executer(), 0);
  EXPECT_EQ(Service->Declarations, 1);
}

// The main server refusing the gateway's declaration: over a minute at most ten tries,
// growing from a second to a quarter of a minute; only the first refusal goes on to the
// application's handling (which journals and reports it); accepted again, the declaration
// is made within one wait and journalled once; a later refusal starts over.
TEST_F(Personnalisation, DeclarationRefuseeReessayeeAIntervallesCroissants)
{
  FRegistre->Publier(M.get());
  Service->Refuser = true;
  P->SetEtat(EPZ_Logue);
  std::vector<std::uint64_t> essais;
  int echecs = 0;
  // The refusal comes with the main server's answer: what goes on reaches the handler.
  DefinirGestionnaireExceptionApplication([&](TObject*, const Exception& E) {
    ++echecs;
    EXPECT_EQ(E.Message(), "Passerelle refusée");
  });
  for (int pas = 0; pas <= 600; ++pas, Maintenant += 100)
  {
    const int avant = Service->Appels;
    P->Executer();
    if (Service->Appels != avant) essais.push_back(Maintenant - 1000);
  }
  EXPECT_LE(essais.size(), 10u) << testing::PrintToString(essais);
  EXPECT_EQ(essais, (std::vector<std::uint64_t>{0, 1000, 3000, 7000, 15000, 30000, 45000, 60000}));
  EXPECT_EQ(echecs, 1);
  EXPECT_EQ(P->Etat(), EPZ_Logue);
  EXPECT_TRUE(Trace.empty()) << testing::PrintToString(Trace);

  Service->Refuser = false;
  int pas = 0;
  for (; pas <= 150 && P->Etat() == EPZ_Logue; ++pas, Maintenant += 100) P->Executer();
  EXPECT_EQ(P->Etat(), EPZ_ActiverZororo) << "within one wait of a quarter of a minute";
  EXPECT_EQ(Service->Declarations, 1);
  ASSERT_EQ(Trace.size(), 1u);
  EXPECT_EQ(Trace[0], LoadResString(ImplPersonnalisationZororo_RS_DeclarationAcceptee));

  // A refusal after the acceptance waits a second again.
  Service->Refuser = true;
  P->SetEtat(EPZ_Logue);
  const int appels = Service->Appels;
  P->Executer();
  EXPECT_EQ(echecs, 2);
  DefinirGestionnaireExceptionApplication(nullptr);
  Maintenant += 900;
  P->Executer();
  EXPECT_EQ(Service->Appels, appels + 1);
  Maintenant += 100;
  P->Executer();
  EXPECT_EQ(Service->Appels, appels + 2);
}

// The main server refusing the relay's login: the next login waits, from a second up to a
// quarter of a minute, and the administrator hears it once (one console message, one
// journal line) over a minute; accepted again within one wait, it is journalled once.
TEST_F(Personnalisation, LoginRefuseReessayeAIntervallesCroissants)
{
  auto messages = NouveauRef<TMessagesReseauNotes>();
  auto reponse = NouveauRef<TGestionReponseLoginZororo>(Manager.get(), Infos.get(), messages.get(), nullptr, P.get());
  auto repondre = [this](TypeResultatReponseLogin AResultat) {
    Manager->GetGestionnaireInvocateurs().GetInvocateur<TEvenementReponseLoginClient>().Invoquer(
        0, 1, false, DemandeModif, AutoriseModif, false, AResultat, std::string());
  };
  TypeResultatReponseLogin resultat = RRL_ConnexionRefusee;
  int tentatives = 0;
  std::uint64_t derniere = 0;
  // One step of the cycle; the services' loading between a refusal and the next login is
  // not this fixture's (no main server behind it): it stands in for it.
  auto pas = [&] {
    if (P->Etat() == EPZ_ConnexionPrete) P->SetEtat(EPZ_LoginSaisi);
    P->Executer();
    if (P->Etat() != EPZ_EnCoursDeLogin) return;
    ++tentatives;
    derniere = Maintenant;
    repondre(resultat);
  };
  P->SetEtat(EPZ_LoginSaisi);
  const std::uint64_t debut = Maintenant;
  for (; Maintenant - debut <= 60000; Maintenant += 100) pas();
  EXPECT_LE(tentatives, 10);
  EXPECT_GE(tentatives, 5);
  EXPECT_EQ(messages->Messages.size(), 1u);
  ASSERT_EQ(Trace.size(), 1u);
  EXPECT_EQ(Trace[0], LoadResString(ImplPersonnalisationZororo_RS_LoginRefuse));

  resultat = RRL_LoginOk;
  const std::uint64_t accepte = Maintenant;
  while (P->Etat() != EPZ_Logue && Maintenant - accepte <= 20000)
  {
    pas();
    Maintenant += 100;
  }
  EXPECT_EQ(P->Etat(), EPZ_Logue);
  EXPECT_LE(derniere - accepte, 15000u) << "within one wait";
  ASSERT_EQ(Trace.size(), 2u);
  EXPECT_EQ(Trace[1], LoadResString(ImplPersonnalisationZororo_RS_LoginAccepte));
  EXPECT_EQ(messages->Messages.size(), 1u);
}
}  // namespace
