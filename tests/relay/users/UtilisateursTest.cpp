/*
 * Exercises the user table, each case building its own TTablesUtilisateurs so that no row,
 * protection or transaction carries over to the next. Rows enter through Creer, which gives the
 * new row's number, or 0 when it refuses. A change takes a copy with Utilisateur, edits it and
 * hands it back to ModifierArticle; the table keeps its old row until that call succeeds. A search
 * that misses gives 0 or an empty text, whereas Utilisateur throws on an unknown number.
 */
#include <gtest/gtest.h>

#include "tests/relay/users/TablesUtilisateurs.h"

using tbu::TTablesUtilisateurs;

TEST(Utilisateurs, LignePardefaut)
{
  TTablesUtilisateurs t;
  TypeUtilisateur u;
  t.Utilisateurs.Defaut(u);
  // Set equality: one default function more or less fails here.
  EXPECT_EQ(u.FonctionsUtilisateur, (TypeFonctionsUtilisateur{FU_UtilisateurBase, FU_AdminBasePotentiel}));
  EXPECT_TRUE(u.Synchronise);
  EXPECT_EQ(u.SecretAuthentification.StatutMDP_, SMDP_Initial);
  EXPECT_TRUE(u.SecretAuthentification.EstUnMotDePasseVide());
}

TEST(Utilisateurs, LoginsEtNomsUniques)
{
  TTablesUtilisateurs t;
  ASSERT_NE(t.Creer("Dupont", "Dupont", "Jean"), 0u);
  struct Cas
  {
    const char* login;
    const char* nom;
    const char* prenom;
    bool accepte;
  };
  const Cas cas[] = {
      {"dupont", "Autre", "", false},     // the same login but for case
      {"DUPÔNT", "Autre", "", false},     // nor accents
      {"martin", "Dupont", "Paul", true},  // same surname, another first name
      {"durand", "Dupont", "Jean", false},  // same surname and first name
  };
  // The cases share one table and run in order, so the row accepted for "martin" is there when
  // "durand" is tried.
  for (const Cas& c : cas) EXPECT_EQ(t.Creer(c.login, c.nom, c.prenom) != 0, c.accepte) << c.login;
  // The first Dupont and "martin": a refused creation leaves no row behind.
  EXPECT_EQ(t.Utilisateurs.NombreArticles(), 2);
  // Refusals use up no number: "martin" gets 2 although two attempts failed before it.
  EXPECT_EQ(t.Utilisateurs.NumeroDepuisNomPrenom("Dupont", "Paul"), 2u);
  EXPECT_EQ(t.Utilisateurs.NumeroDepuisNomPrenom("Dupont", "Pierre"), 0u);
}

TEST(Utilisateurs, NumeroDepuisLogin)
{
  TTablesUtilisateurs t;
  const std::uint32_t n = t.Creer("Dupônt");
  ASSERT_NE(n, 0u);
  auto login = [](const char* A, TCompareOptions AOptions) {
    TypeLoginChiffre l = TypeLoginChiffre::Create(A);
    // The options belong to the value searched for; the stored login keeps its own.
    l.FModeComparaison = AOptions;
    return l;
  };
  const TCompareOptions deux{coIgnoreCase, coIgnoreNonSpace};
  struct Cas
  {
    const char* login;
    TCompareOptions options;
    std::uint32_t attendu;
  };
  const Cas cas[] = {
      {"dupont", deux, n},              // both options: the index alone decides
      {"DUPÔNT", {coIgnoreCase}, n},    // without them the values must also match
      {"dupont", {coIgnoreCase}, 0},    // found by the index, but the accent differs
      {"dupônt", {}, n},                // the stored login ignores case
      {"durand", deux, 0},
  };
  for (const Cas& c : cas) EXPECT_EQ(t.Utilisateurs.NumeroDepuisLogin(login(c.login, c.options)), c.attendu) << c.login;
  EXPECT_EQ(t.Utilisateurs.NumeroDepuisLoginEnClair("DUPÔNT"), n);
  // The spelling given at creation comes back, accent and capital included, however the search was
  // typed.
  EXPECT_EQ(t.Utilisateurs.GetLogin(n).Valeur(), "Dupônt");
  EXPECT_EQ(t.Utilisateurs.GetLogin(99).Valeur(), "");
}

TEST(Utilisateurs, Libelles)
{
  TTablesUtilisateurs t;
  const std::uint32_t sansNom = t.Creer("jdupont");
  // Names are unique even when empty: a second user without any is refused.
  EXPECT_EQ(t.Creer("autre"), 0u);
  const std::uint32_t avecNom = t.Creer("pmartin", "Martin", "Paul");
  // Without a surname the label falls back on the login.
  EXPECT_EQ(t.Utilisateurs.GetLibelle(sansNom, 0), "jdupont");
  EXPECT_EQ(t.Utilisateurs.GetLibelle(avecNom, 0), "Martin");
  EXPECT_EQ(t.Utilisateurs.GetLibelle(99, 0), "");
  TRequetesVisuUtilisateur visu(&t.Utilisateurs, &t.Villes, &t.Regions, &t.Pays);
  // Format 1 without a title: the surname alone, no leading blank.
  EXPECT_EQ(visu.GetNomAffiche(avecNom, 1), "Martin");
  TypeUtilisateur u = t.Utilisateurs.Utilisateur(avecNom);
  u.Civilite = "M.";
  ASSERT_TRUE(t.Utilisateurs.ModifierArticle(avecNom, u));
  EXPECT_EQ(visu.GetNomAffiche(avecNom, 1), "M. Martin");
  // Format 0 leaves the title out even when the row has one.
  EXPECT_EQ(visu.GetNomAffiche(avecNom, 0), "Martin");
  EXPECT_EQ(visu.GetVille(avecNom), "");
  EXPECT_THROW(t.Utilisateurs.Utilisateur(99), EExceptionArticleInexistant);
}

TEST(Utilisateurs, NumerosProteges)
{
  TTablesUtilisateurs t;
  const std::uint32_t initial = t.Creer("SPR", "Superviseur");
  const std::uint32_t autre = t.Creer("autre", "Autre");
  ASSERT_NE(autre, 0u);
  t.Utilisateurs.SetNumeroUtilisateurInitial(initial);
  // True only for a number not yet protected, which also shows that naming the initial user did
  // not protect it by itself.
  EXPECT_TRUE(t.Utilisateurs.ProtegerNumero(initial));
  EXPECT_FALSE(t.Utilisateurs.ProtegerNumero(initial));

  TypeUtilisateur u = t.Utilisateurs.Utilisateur(initial);
  u.Nom = "Changé";
  EXPECT_THROW(t.Utilisateurs.ModifierArticle(initial, u), EExceptionModificationImpossible);
  // The same refusal by two routes: ModifierArticle throws, Modifier returns false.
  EXPECT_FALSE(t.Utilisateurs.Modifier(initial, u));
  EXPECT_FALSE(t.Utilisateurs.SupprimerArticles(&initial, 0));
  EXPECT_EQ(t.Utilisateurs.Utilisateur(initial).Nom, "Superviseur");
  // Another row is free to change and go.
  TypeUtilisateur v = t.Utilisateurs.Utilisateur(autre);
  v.Nom = "Changé";
  EXPECT_TRUE(t.Utilisateurs.ModifierArticle(autre, v));
  EXPECT_TRUE(t.Utilisateurs.SupprimerArticles(&autre, 0));

  // A protection taken inside a transaction goes with its rollback.
  t.Utilisateurs.InitTrans();
  const std::uint32_t troisieme = t.Creer("troisieme", "Troisième");
  ASSERT_NE(troisieme, 0u);
  t.Utilisateurs.ProtegerNumero(troisieme);
  t.Utilisateurs.Rollback();
  // The initial user's protection predates InitTrans, so the rollback keeps it.
  EXPECT_EQ(t.Utilisateurs.NumerosProteges(), (std::set<std::uint32_t>{initial}));

  t.Utilisateurs.Vider();
  EXPECT_TRUE(t.Utilisateurs.NumerosProteges().empty());
  EXPECT_EQ(t.Utilisateurs.NumeroUtilisateurInitial(), 0u);
}

TEST(Utilisateurs, ParcoursParFonction)
{
  TTablesUtilisateurs t;
  const std::uint32_t a = t.Creer("a", "A");
  const std::uint32_t b = t.Creer("b", "B");
  const std::uint32_t c = t.Creer("c", "C");
  // The flags are only ever added: passing false leaves one already set in place. The ASSERT_TRUE
  // inside leaves this lambda alone, not the whole test.
  auto changer = [&](std::uint32_t N, bool ASuper, bool AInterdit, const char* AMotDePasse) {
    TypeUtilisateur u = t.Utilisateurs.Utilisateur(N);
    if (ASuper) u.FonctionsUtilisateur.Inclure(FU_SuperAdministrateur);
    if (AInterdit) u.CaracteristiquesUtilisateur.Inclure(CU_ConnexionInterdite);
    u.SecretAuthentification.MotDePasseInitial_ = TypeMotDePasseChiffre::Create(AMotDePasse);
    ASSERT_TRUE(t.Utilisateurs.ModifierArticle(N, u));
  };
  changer(a, true, true, "x");   // forbidden
  changer(b, true, false, "");   // no password
  changer(c, true, false, "y");
  // The first holder of the function counts even with its connection forbidden.
  EXPECT_EQ(t.Utilisateurs.PremierUtilisateurAvecFonction(FU_SuperAdministrateur), a);
  EXPECT_EQ(t.Utilisateurs.PremierUtilisateurAvecFonction(FU_Supprime), 0u);
  // Active means allowed to connect and having a password: a fails the first condition, b the
  // second, and c alone remains.
  EXPECT_EQ(t.Utilisateurs.ListeSuperAdministrateursActifs(), (std::vector<std::uint32_t>{c}));
  EXPECT_TRUE(t.Utilisateurs.ExisteSuperAdministrateur(true));
  // c stays a super administrator, since false removes nothing, but can no longer connect. No
  // active one is left, so the next check is false with true (active only) and the one after is
  // true with false (any holder).
  changer(c, false, true, "y");
  EXPECT_FALSE(t.Utilisateurs.ExisteSuperAdministrateur(true));
  EXPECT_TRUE(t.Utilisateurs.ExisteSuperAdministrateur(false));
  EXPECT_TRUE(t.Utilisateurs.EstAdminPotentiel(a));
}
