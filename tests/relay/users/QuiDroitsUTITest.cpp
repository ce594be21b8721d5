// The identity and rights of a session opened as a user of the user base: which sessions
// get such an identity, the rights a super-administrator's session holds, a user who
// lost the function before the fill, the identity across a new base (its cache emptied
// by the sessions' cache subscriber), the single data server's administrators and the
// right over application notifications.
#include <gtest/gtest.h>

#include "framework/application/ImplInformationApplication.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/security/GestionDeconnexions.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "relay/users/EvenementsBaseUtilisateurs.h"
#include "relay/users/IdSourceIdentifiant.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/QuiDroitsUTI.h"
#include "relay/users/ServeursDonnees.h"
#include "tools/ServeurBaseUtilisateursSimule.h"

namespace
{
// Sets D1 alone, so different numbers give different identifiers, which is enough to tell the
// sessions of a test apart.
TGUID Guid(std::uint32_t A)
{
  TGUID g;
  g.D1 = A;
  return g;
}

// A manager holding a given base object, of no instantiator (not in mono-server mode).
class TGestionBaseFixe : public TObjetInterfacable, public virtual IGestionBaseUtilisateurs
{
public:
  KV_INTERFACES(IGestionBaseUtilisateurs)
  using Heritee = TObjetInterfacable;
  // ABase is borrowed, not owned: it must outlive this manager. The test passes the simulated
  // server's own base, which the fixture keeps alive.
  explicit TGestionBaseFixe(TBaseXiUTI* ABase) : TObjetInterfacable(true), FBase(ABase) {}
  TRef<IInformationApplication> GetInformationApplication() override { return nullptr; }
  TBaseXiUTI* GetBaseXiUTI() override { return FBase; }
  bool GetBaseDetacheeCreee() override { return false; }
  bool GetDrapeauConstruction() override { return false; }

private:
  TBaseXiUTI* FBase;
};

// Joins the relay's base manager to a real session manager, with a simulated server as the source
// of the data. A test usually creates its users on the server, calls Instancier to copy them into
// the relay's base, then opens sessions by Ident and looks at the identity and rights they
// received.
class QuiDroitsUTI : public ::testing::Test
{
protected:
  // The base manager comes first because the cache subscriber, the identity instantiator and the
  // rights filler are all built on it. The last two are registered before a test opens a session,
  // since they supply its identity and its rights.
  void SetUp() override
  {
    auto instanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                                 nullptr, PKV_MIRELTO, 0);
    FGestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(instanciateur.get()), &FEvenements,
                                                    nullptr, nullptr, std::string(), false);
    FAbonneCaches = NouveauRef<TAbonneGestionCachesSessionsBaseUTI>(TRef<IGestionNetBaseUtilisateurs>(FGestion.get()).get());
    FSessions = NouveauRef<TGestionSessionsUtilisateurs>(
        FInformation.get(), FCourante.get(), FChangement.get(), FImpact.get(),
        TypeAbonnesGestionCachesSessions{TRef<IAbonneGestionCachesSessions>(FAbonneCaches.get())}, FDeconnexions.get());
    IGestionBaseUtilisateurs* g = TRef<IGestionBaseUtilisateurs>(FGestion.get()).get();
    FSessions->AjouterInstanciateurQui(NouveauRef<TInstanciateurQuiAdministratif>(g).get());
    FSessions->AjouterRemplisseurSession(NouveauRef<TRemplisseurSessionAdministratifBaseUTI>(g).get());
  }
  // The session and disconnection managers are stopped while the base still exists; the base is
  // released last.
  void TearDown() override
  {
    FSessions->Terminer();
    FDeconnexions->Terminer();
    Liberer();
  }
  // The relay's copy of AServeur's base, loaded.
  TBaseXiUTI& Instancier(TServeurBaseUtilisateursSimule& AServeur)
  {
    // The base must exist before the server can copy its rows into it. SuivrePar then makes later
    // server changes reach this copy, which the tests rely on when they delete or create a user
    // after this call. The data is declared loaded once the copy is complete.
    FGestion->InstancierBase();
    TBaseXiUTI& b = *FGestion->GetBaseXiUTI();
    AServeur.ImageBase(b);
    AServeur.SuivrePar(&b);
    FSuivie = &AServeur;
    b.DefinirDonneesChargees(true);
    return b;
  }
  void Liberer()
  {
    // The server must stop following the base before it is released, or it would go on sending
    // changes to a destroyed object. Clearing FSuivie lets TearDown call this again after a test
    // that has already released its base.
    if (FSuivie && FGestion->GetBaseXiUTI()) FSuivie->NePlusSuivre(FGestion->GetBaseXiUTI());
    FSuivie = nullptr;
    FGestion->LibererBase();
  }
  // Creates the user in the server's base, with ANom as both name and login, and returns the
  // number received through n, or 0 if none was given.
  std::uint32_t Creer(TServeurBaseUtilisateursSimule& AServeur, const std::string& ANom, const TypeFonctionsUtilisateur& AFonctions)
  {
    std::uint32_t n = 0;
    AServeur.Creer("", ANom, "", TypeLoginChiffre::Create(ANom), AFonctions, n);
    return n;
  }
  // Looks the number up in the relay's copy, so Instancier must have run. The image keeps the
  // server's numbers, which is why the result of Creer can be passed here.
  std::uint32_t Ident(std::uint32_t ANumero) { return FGestion->GetBaseXiUTI()->Utilisateurs()->Utilisateur(ANumero).Ident; }
  // Opens an executable-client session for the user AIdent. AId only makes the session's
  // identifier, so two sessions in one test need different values; an AGenre of 0 is the one the
  // user base accepts.
  TRef<ISessionUtilisateur> Session(std::uint32_t AId, std::uint32_t AIdent, std::uint8_t AGenre = 0)
  {
    return FSessions->CreerSessionClientExecutable(PKV_MIRELTO, GAI_Client, TypeVersion{1, 2, 3, 4}, "poste", true, TGUID{}, false,
                                                   Guid(AId), Guid(0xC1), nullptr, DemandeModif, AutoriseModif, AGenre, AIdent,
                                                   PL_Kovalin, ML_ModeEnseignant, false);
  }
  template <class I>
  TRef<I> Droit(ISessionUtilisateur* ASession)
  {
    TRef<IInterface> e;
    return ASession->TryGetExtension(I::IID, e) ? Supports<I>(e) : nullptr;
  }

  // Declared before FGestion, which receives its address: members are destroyed in reverse order,
  // so it outlives the manager.
  TGestionnaireInvocateursMultiples FEvenements{geiAbandonner};
  TRef<TServeurBaseUtilisateursSimule> FServeur = NouveauRef<TServeurBaseUtilisateursSimule>();
  // The server the relay's base currently follows, not owned; null when there is none. Tests may
  // follow a server other than FServeur, so Liberer needs to know which one to detach from.
  TServeurBaseUtilisateursSimule* FSuivie = nullptr;
  TRef<TGestionBaseUtilisateurs> FGestion;
  TRef<TAbonneGestionCachesSessionsBaseUTI> FAbonneCaches;
  TRef<TInformationApplication> FInformation = NouveauRef<TInformationApplication>(
      "PONTERAL", PKV_MIRELTO, GAI_Zororo, TypeVersion{1, 0, 0, 0}, win64, FRANCE, SEN_Aucune);
  TRef<TGestionSessionCourante> FCourante = NouveauRef<TGestionSessionCourante>();
  TRef<TNotifieurChangementSession> FChangement = NouveauRef<TNotifieurChangementSession>();
  TRef<TNotifieurEventImpactantSession> FImpact = NouveauRef<TNotifieurEventImpactantSession>();
  TRef<TGestionDeconnexions> FDeconnexions = NouveauRef<TGestionDeconnexions>();
  TRef<TGestionSessionsUtilisateurs> FSessions;
};
}  // namespace

TEST_F(QuiDroitsUTI, SessionsAcceptees)
{
  // No manager is needed: acceptance is decided from the arguments alone.
  TInstanciateurQuiAdministratif i(nullptr);
  const struct
  {
    TypeGenreSession Genre;
    std::uint8_t GenreIndividu;
    std::uint32_t Ident;
    bool Accepte;
  } cas[] = {
      {gsClientExecutable, 0, 7, true},
      {gsClientHttp, 0, 7, true},
      {gsClientExecutable, 0, static_cast<std::uint32_t>(-1), false},
      {gsClientExecutable, 0, IDENT_ADMIN_SERVEUR_ANONYME, false},
      {gsClientExecutable, 1, 7, false},
      {gsApi, 0, 7, false},
      {gsApplicative, 0, 7, false},
  };
  // Ident 7 passes for both client kinds with individual kind 0. Changing one thing is enough for
  // a refusal: individual kind 1, an API or applicative session, or one of the two reserved
  // idents, -1 and the anonymous server administrator.
  for (const auto& c : cas)
    EXPECT_EQ(i.AccepteSession(c.Genre, TGUID{}, c.GenreIndividu, c.Ident), c.Accepte)
        << static_cast<int>(c.Genre) << " " << int(c.GenreIndividu) << " " << c.Ident;

  // Genre 0 with ident -1: no identity of the user base (here, none at all).
  Instancier(*FServeur);
  EXPECT_THROW(Session(1, static_cast<std::uint32_t>(-1)), Exception);
}

TEST_F(QuiDroitsUTI, DroitsDUnSuperAdministrateur)
{
  // Both users are created before Instancier, so they arrive with the image rather than as
  // followed changes.
  const std::uint32_t n = Creer(*FServeur, "Martin", {FU_UtilisateurBase, FU_SuperAdministrateur});
  const std::uint32_t autre = Creer(*FServeur, "Durand", {FU_UtilisateurBase});
  Instancier(*FServeur);
  TRef<ISessionUtilisateur> s = Session(1, Ident(n));
  // The concrete type is needed for the user's number, Ident and login, and it also proves that
  // the user base's instantiator supplied this identity.
  auto* qui = dynamic_cast<TQuiUTI*>(s->GetQui());
  ASSERT_NE(qui, nullptr);
  EXPECT_EQ(qui->GetNumeroUtilisateur(), n);
  EXPECT_EQ(qui->GetIdentUtilisateur(), Ident(n));
  EXPECT_EQ(qui->GetLogin().Valeur(), "Martin");
  EXPECT_EQ(qui->GetGenreIndividuGUC(), 0);

  TRef<IDroitAdministrationServeur> serveur = Droit<IDroitAdministrationServeur>(s.get());
  ASSERT_TRUE(serveur);
  EXPECT_TRUE(serveur->Droit0() && serveur->Droit1() && serveur->Droit2() && serveur->PeutArreterApplication());
  EXPECT_FALSE(serveur->Droit4());
  TRef<IDroitsAdministration> administration = Droit<IDroitsAdministration>(s.get());
  ASSERT_TRUE(administration);
  EXPECT_TRUE(administration->EstAdministrateur());
  ASSERT_TRUE(Droit<IDroitGestionNotifsApplicatives>(s.get()));

  // A plain user: the two other rights, no server right.
  TRef<ISessionUtilisateur> simple = Session(2, Ident(autre));
  EXPECT_FALSE(Droit<IDroitAdministrationServeur>(simple.get()));
  ASSERT_TRUE(Droit<IDroitsAdministration>(simple.get()));
  EXPECT_FALSE(Droit<IDroitsAdministration>(simple.get())->EstAdministrateur());

  // The row gone: the identity and its right answer as for no user.
  FServeur->Supprimer(n);
  qui->ViderCache();
  EXPECT_EQ(qui->GetNumeroArticle(), 0);
  EXPECT_FALSE(qui->EstSuperAdministrateur());
  EXPECT_FALSE(administration->EstAdministrateur());
  EXPECT_EQ(qui->GetLibelle(), "");
}

TEST_F(QuiDroitsUTI, FonctionPerdueAvantLeRemplissage)
{
  const std::uint32_t n = Creer(*FServeur, "Martin", {FU_UtilisateurBase, FU_SuperAdministrateur});
  TBaseXiUTI& b = Instancier(*FServeur);
  // The function is removed in the relay's copy before the session opens, so the filler finds a
  // plain user. The server right is then not given at all, while the administration right is still
  // present and answers false.
  TypeUtilisateur u = b.Utilisateurs()->Utilisateur(n);
  u.FonctionsUtilisateur = {FU_UtilisateurBase};
  ASSERT_TRUE(b.Utilisateurs()->Modifier(n, u));
  TRef<ISessionUtilisateur> s = Session(1, Ident(n));
  EXPECT_FALSE(Droit<IDroitAdministrationServeur>(s.get()));
  EXPECT_FALSE(Droit<IDroitsAdministration>(s.get())->EstAdministrateur());
}

TEST_F(QuiDroitsUTI, LIdentiteSuitLaNouvelleBase)
{
  // The same user (same Ident) at number 1 in the first base, 2 in the second.
  FServeur->Base().Utilisateurs()->SetCompteurIdent(100);
  const std::uint32_t premier = Creer(*FServeur, "Martin", {FU_UtilisateurBase});
  auto second = NouveauRef<TServeurBaseUtilisateursSimule>();
  Creer(*second, "Autre", {FU_UtilisateurBase});
  TypeUtilisateur martin = FServeur->Base().Utilisateurs()->Utilisateur(premier);
  // The whole row is added, Ident included. Autre already holds number 1, so the same person gets
  // number 2.
  ASSERT_EQ(second->Base().Utilisateurs()->Ajouter(martin), 2u);

  Instancier(*FServeur);
  TRef<ISessionUtilisateur> s = Session(1, martin.Ident);
  // One session is kept through the whole change: its number goes from 1 to 0 without a base, then
  // to 2. The test never calls ViderCache, so a remembered number would show here if the cache
  // subscriber did not empty it.
  EXPECT_EQ(s->GetQui()->GetNumeroArticle(), 1);
  Liberer();
  EXPECT_EQ(s->GetQui()->GetNumeroArticle(), 0) << "no base, no user";
  Instancier(*second);
  EXPECT_EQ(s->GetQui()->GetNumeroArticle(), 2);
  EXPECT_EQ(s->GetQui()->GetLibelle(), FGestion->GetBaseXiUTI()->Utilisateurs()->GetLibelle(2, 5));
}

TEST_F(QuiDroitsUTI, AdministrateursDuServeurUnique)
{
  const std::uint32_t admin = Creer(*FServeur, "Admin", {FU_UtilisateurBase});
  const std::uint32_t consultant = Creer(*FServeur, "Consultant", {FU_UtilisateurBase});
  TypeGroupeUtilisateurs g;
  g.Nom = "Administrateurs";
  g.Autorisations = GA_Admin;
  const std::uint32_t groupeAdmin = FServeur->Base().Groupes()->CreerArticle(g);
  g.Nom = "Lecteurs";
  g.Autorisations = GA_Consult;
  const std::uint32_t groupeLecteurs = FServeur->Base().Groupes()->CreerArticle(g);

  // Not in mono-server mode: the question has no meaning.
  {
    // The server's own base has several-server mode, hence the fixed manager: the relay's manager
    // would supply a base in mono-server mode, where the question is valid.
    auto fixe = NouveauRef<TGestionBaseFixe>(&FServeur->Base());
    ASSERT_FALSE(FServeur->Base().ServeursDonnees()->ModeMonoServeur());
    TQuiUTI qui(fixe.get(), FServeur->Base().Utilisateurs()->Utilisateur(admin).Ident);
    try
    {
      qui.EstAdministrateurServeurMono();
      ADD_FAILURE() << "raises";
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Test non pertinent");
    }
    // Instancier has not run yet, so this manager has no base. That case answers false instead of
    // raising, and would no longer be tested if this block moved below the next one.
    TQuiUTI sansBase(TRef<IGestionBaseUtilisateurs>(FGestion.get()).get(), 1);
    EXPECT_FALSE(sansBase.EstAdministrateurServeurMono()) << "no base";
  }

  TBaseXiUTI& b = Instancier(*FServeur);
  ASSERT_TRUE(b.ServeursDonnees()->ModeMonoServeur());
  // The data server and initial user must exist before the assignments below, which need the
  // server's number; the check for 0 stops the test if there is none.
  b.CreerArticlesInitiaux(nullptr, false);
  const std::uint32_t serveur = b.ServeursDonnees()->NumeroMonoServeur();
  ASSERT_NE(serveur, 0u);
  std::uint32_t a = 0;
  FServeur->AffecterUtilisateurAuGroupe(serveur, admin, groupeAdmin, a);
  FServeur->AffecterUtilisateurAuGroupe(serveur, consultant, groupeLecteurs, a);
  const std::uint32_t sansAffectation = Creer(*FServeur, "Seul", {FU_UtilisateurBase});
  IGestionBaseUtilisateurs* g2 = TRef<IGestionBaseUtilisateurs>(FGestion.get()).get();
  const struct
  {
    const char* Nom;
    std::uint32_t Numero;
    bool Administre;
  } cas[] = {
      {"utilisateur initial", b.Utilisateurs()->NumeroUtilisateurInitial(), true},
      {"groupe d'administration", admin, true},
      {"groupe de lecture", consultant, false},
      {"sans affectation", sansAffectation, false},
  };
  for (const auto& c : cas)
  {
    // The identity is built straight from an Ident, without a session. The initial user is an
    // administrator with no assignment made here; the others depend on the authorisation of their
    // group on the single server, so GA_Admin gives true, while GA_Consult or no assignment gives
    // false.
    TQuiUTI qui(g2, Ident(c.Numero));
    EXPECT_EQ(qui.EstAdministrateurServeurMono(), c.Administre) << c.Nom;
  }
}

TEST_F(QuiDroitsUTI, DroitSurLesNotificationsApplicatives)
{
  const std::uint32_t potentiel = Creer(*FServeur, "Potentiel", {FU_UtilisateurBase, FU_AdminBasePotentiel});
  const std::uint32_t simple = Creer(*FServeur, "Simple", {FU_UtilisateurBase});
  Instancier(*FServeur);
  IGestionBaseUtilisateurs* g = TRef<IGestionBaseUtilisateurs>(FGestion.get()).get();
  // These rights take the user's number, unlike TQuiUTI, which takes an Ident.
  auto dPotentiel = NouveauRef<TDroitGestionNotifsApplicativesAdministratif>(g, potentiel);
  auto dSimple = NouveauRef<TDroitGestionNotifsApplicativesAdministratif>(g, simple);
  const struct
  {
    TDroitGestionNotifsApplicativesAdministratif* Droit;
    std::uint32_t Auteur;
    bool Option, Peut;
  } cas[] = {
      {dPotentiel.get(), simple, true, true},  {dPotentiel.get(), simple, false, true}, {dSimple.get(), simple, false, true},
      {dSimple.get(), simple, true, false},    {dSimple.get(), potentiel, false, false},
  };
  // The potential administrator manages another user's notification whatever the option. The plain
  // user manages their own with the option off, but not with it on, nor someone else's with it
  // off.
  for (const auto& c : cas)
    EXPECT_EQ(c.Droit->PeutGererNotification(c.Auteur, c.Option), c.Peut) << c.Auteur << " " << c.Option;
  EXPECT_TRUE(dPotentiel->PeutGererToutesNotifications());
  EXPECT_FALSE(dSimple->PeutGererToutesNotifications());
  EXPECT_EQ(dSimple->GetIndicateur(), 0);
  EXPECT_TRUE(dSimple->EstUtilisateur(simple));
  EXPECT_FALSE(dSimple->EstUtilisateur(potentiel));
  Liberer();
  // Without a base the user's functions can no longer be read, so both rights refuse, even for the
  // plain user's own notification that was accepted above.
  EXPECT_FALSE(dPotentiel->PeutGererNotification(simple, true));
  EXPECT_FALSE(dSimple->PeutGererNotification(simple, false));
  EXPECT_FALSE(dPotentiel->PeutGererToutesNotifications());
}

TEST_F(QuiDroitsUTI, IdentifiantCAS)
{
  const std::uint32_t dupont = Creer(*FServeur, "Dupont", {FU_UtilisateurBase});
  const std::uint32_t durand = Creer(*FServeur, "Durand", {FU_UtilisateurBase});
  TBaseXiUTI& b = Instancier(*FServeur);
  // Adds the row directly to the relay's table. The row count plus one gives a fresh Ident as long
  // as no row is removed. A failed ASSERT leaves the lambda, not the test.
  const auto ajouter = [&](std::uint32_t AUtilisateur, TypeSrcIdentifiant ASource, const std::string& AIdentifiant) {
    TypeIdSourceIdentifiant id;
    id.Ident = b.IdSourcesIdentifiants()->NombreArticles() + 1;
    id.NumeroUtilisateur = AUtilisateur;
    id.SourceIdentifiant = ASource;
    id.Identifiant = TypeLoginChiffre::Create(AIdentifiant);
    ASSERT_NE(b.IdSourcesIdentifiants()->Ajouter(id), 0u);
  };
  // Dupont's LDAP identifier is added before the CAS one, so an answer taken from the user's first
  // row would be wrong.
  ajouter(dupont, SI_LDap, "uid=jdupont");
  ajouter(dupont, SI_Cas, "JDupont");
  ajouter(durand, SI_LDap, "uid=durand");
  IGestionBaseUtilisateurs* g = TRef<IGestionBaseUtilisateurs>(FGestion.get()).get();
  EXPECT_EQ(TQuiUTI(g, Ident(dupont)).GetIdentifiantCAS(), "JDupont");
  EXPECT_EQ(TQuiUTI(g, Ident(durand)).GetIdentifiantCAS(), "") << "an LDAP identifier only";
  // Built before the release because Ident reads the base; afterwards the identity must answer
  // with an empty text.
  TQuiUTI dupontSansBase(g, Ident(dupont));
  Liberer();
  EXPECT_EQ(dupontSansBase.GetIdentifiantCAS(), "");
}
