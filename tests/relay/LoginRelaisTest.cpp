// The relay's side of its own login: the user base as the login sees it, the link
// memory, the customisation's gateway declaration and the client module's reasons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/peers/GestionnaireInterlocuteurs.h"
#include "framework/peers/Interlocuteur.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "relay/BaseUtilisateursLogin.h"
#include "relay/PersonnalisationZororo.h"
#include "relay/login/CallbackPasserelleLogin.h"
#include "relay/login/InfosLogin.h"
#include "relay/login/ManagerGestionnairesLoginClient.h"
#include "relay/security/JetonsLogin.h"
#include "framework/database/net/LectureEcritureCommandesModifications.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/Utilisateurs.h"
#include "tests/relay/security/Sessions.h"

using namespace essai;

namespace
{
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
  EXPECT_ANY_THROW(FBase->ChargerDepuisFlux(TBytes{1, 2, 3}));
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
  EXPECT_ANY_THROW(base->ChargerDepuisFlux(TBytes{1, 2, 3}));
  EXPECT_EQ(FGestion->GetNetBaseUTI()->IdOrigine(), serveur->GetIdInterlocuteurOrig());

  FGestion->GetNetBaseUTI()->DefinirIdOrigine(TGUID{});
  auto sans = NouveauRef<TBaseUtilisateursLoginZororo>(FGestion.get(), NouveauRef<TFournisseurEssai>(nullptr).get());
  EXPECT_ANY_THROW(sans->ChargerDepuisFlux(TBytes{1, 2, 3}));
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
      {MDA_AdresseIpBlacklistee, NomModeDeconnexion(MDA_AdresseIpBlacklistee)},
  };
  std::vector<std::string> journal;
  auto client = NouveauRef<TGestionClientZororo>([&journal](const std::string& T) { journal.push_back(T); });
  for (const auto& c : cas)
  {
    client->SurRaisonDeconnexion(c.Mode);
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), c.Texte) << static_cast<int>(c.Mode);
  }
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
    IdPasserelle = AIdentifiantPasserelle;
    Callback = ACallback;
    ++Declarations;
  }
  TGUID IdPasserelle{};
  TRef<ICallbackPasserelleLogin> Callback;
  int Declarations = 0;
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
    P = NouveauRef<TPersonnalisationZororo>(Manager.get(), L.get(), Jetons.get(), Sessions.Gestion.get(), Sessions.Changement.get(),
                                            [this](const std::string& T) { Trace.push_back(T); }, [this] { ++Deconnexions; });
  }
  void TearDown() override
  {
    P = nullptr;
    TSingletonDictionnaireExtensions::GetDictionnaireExtensions().SupprimerExtension(IGestionnaireInterlocuteurs::IID);
    FRegistre->RetirerTout();
  }

  TRef<TGestionnaireInterlocuteurs> FRegistre;
  TSessions Sessions;
  TRef<TManagerGestionnairesLoginClient> Manager = NouveauRef<TManagerGestionnairesLoginClient>();
  TRef<TGestionJetonsLogin> Jetons;
  TRef<TInterlocuteur> L, M;
  TRef<TServicePasserelle> Service;
  TRef<TPersonnalisationZororo> P;
  std::vector<std::string> Trace;
  int Deconnexions = 0;
};

TEST_F(Personnalisation, LoguePuisDeclareLaPasserelleAuServeurPrincipal)
{
  FRegistre->Publier(M.get());
  P->PasserAEtat(EPZ_Logue);
  EXPECT_EQ(P->EtapeCourante(), EPZ_Logue);
  ASSERT_EQ(Service->Declarations, 1);
  EXPECT_EQ(Service->IdPasserelle, L->GetIdentifiant());
  ASSERT_TRUE(Service->Callback);
  EXPECT_EQ(Service->Callback.get(), static_cast<ICallbackPasserelleLogin*>(P->Passerelle()));
  ASSERT_FALSE(Trace.empty());
  EXPECT_EQ(Trace.front(), "Passage de l'état 0 à 8");

  // Ready again: no new declaration; the link lost: the callback goes.
  P->PasserAEtat(EPZ_ConnexionPrete);
  EXPECT_EQ(Service->Declarations, 1);
  EXPECT_EQ(Trace.back(), "Passage de l'état 8 à 4");
  P->OublierPasserelle();
  EXPECT_EQ(P->Passerelle(), nullptr);
}

TEST_F(Personnalisation, SansServeurPrincipalLaDeclarationEchoueSansLever)
{
  EXPECT_NO_THROW(P->PasserAEtat(EPZ_Logue));
  EXPECT_EQ(Service->Declarations, 0);
  EXPECT_EQ(P->Passerelle(), nullptr);
  EXPECT_EQ(Trace.back(), LoadResString(PersonnalisationZororo_RS_PasserelleSansServeur));
  P->DeconnecterClient();
  EXPECT_EQ(Deconnexions, 1);
}
}  // namespace
