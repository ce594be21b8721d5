// User assignments and assignment models in a whole base object: keys and references,
// who administers a data server, and the stored layouts both ways.
#include <gtest/gtest.h>

#include "framework/core/BinaryFormatter.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/BaseUtilisateurs.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/ServeursDonnees.h"
#include "relay/users/ServeursSecondaires.h"
#include "relay/users/Utilisateurs.h"

namespace
{
// A whole user base filled afresh for each test: two data servers, four users, two groups and no
// assignment. Each creation helper starts from the table's own defaults, overwrites what the tests
// need and returns the row number given by CreerArticle. The tests name rows by these members, so
// they don't depend on actual number values.
struct TBase
{
  std::unique_ptr<TBaseXiUTI> Xi = std::make_unique<TBaseXiUTI>(0, nullptr, nullptr, 1);
  // Row numbers in the tables of Xi. 0 stands for no row, which is why Affecter can also use it
  // for a refusal.
  std::uint32_t Serveur1 = 0, Serveur2 = 0, Initial = 0, Modif = 0, Admin = 0, Autre = 0, GroupeModif = 0, GroupeAdmin = 0;

  TBase()
  {
    // Has to come first: the helpers below write straight into the tables of the base.
    Xi->Construire();
    Serveur1 = Serveur("S1");
    Serveur2 = Serveur("S2");
    Initial = Utilisateur("SPR");
    Modif = Utilisateur("modif");
    Admin = Utilisateur("admin");
    Autre = Utilisateur("autre");
    // The initial user is declared by row number, not recognised by its login, so its row has to
    // exist before this call. Without it, the administrator cases for Initial would fail, since
    // that user has no assignment.
    Xi->Utilisateurs()->SetNumeroUtilisateurInitial(Initial);
    GroupeModif = Groupe("Profs", GA_Modif);
    GroupeAdmin = Groupe("Direction", GA_Admin);
  }
  // The name serves as system name and as GUID, so two servers created under different names
  // differ on both.
  std::uint32_t Serveur(const std::string& ANom)
  {
    TypeServeurDonnees s;
    Xi->ServeursDonnees()->Defaut(s);
    s.NomSysteme = ANom;
    s.GUID = ANom;
    return Xi->ServeursDonnees()->CreerArticle(s);
  }
  // The same text is the name in clear and, through TypeLoginChiffre, the login. Two calls with
  // different texts never collide on either.
  std::uint32_t Utilisateur(const std::string& ALogin)
  {
    TypeUtilisateur u;
    Xi->Utilisateurs()->Defaut(u);
    u.Nom = ALogin;
    u.SecretAuthentification.Login = TypeLoginChiffre::Create(ALogin);
    return Xi->Utilisateurs()->CreerArticle(u);
  }
  // The authorisations are what set the two groups apart for the tests: GA_Admin makes its members
  // administrators of the server they are assigned to, GA_Modif does not.
  std::uint32_t Groupe(const std::string& ANom, TypeGenreAutorisation AAutorisations)
  {
    TypeGroupeUtilisateurs g;
    Xi->Groupes()->Defaut(g);
    g.Nom = ANom;
    g.Autorisations = AAutorisations;
    return Xi->Groupes()->CreerArticle(g);
  }
  // 0 when refused.
  std::uint32_t Affecter(std::uint32_t AServeur, std::uint32_t AUtilisateur, std::uint32_t AGroupe)
  {
    TypeAffectationUtilisateur a;
    // Defaults first, then the three references. The other fields keep their default, among them
    // Synchronise, which CodecsEcritureLecture expects to find true.
    Xi->Affectations()->Defaut(a);
    a.NumeroServeurDonnees = AServeur;
    a.NumeroUtilisateur = AUtilisateur;
    a.NumeroGroupeUtilisateurs = AGroupe;
    try
    {
      return Xi->Affectations()->CreerArticle(a);
    }
    catch (const EOperationImpossibleCS&)
    {
      // Just the refusal exception becomes 0. Another exception passes through and fails the test,
      // so a 0 can't hide an unexpected error.
      return 0;
    }
  }
};
}  // namespace

// Two assignments on the first server are enough to tell the administrator rule apart from the
// mere presence of a row: Modif and Admin both have one there, and just Admin's group administers.
TEST(Affectations, AdministrateurDUnServeur)
{
  TBase b;
  TXiAffectationUtilisateur& t = *b.Xi->Affectations();
  const std::uint32_t am = b.Affecter(b.Serveur1, b.Modif, b.GroupeModif);
  const std::uint32_t aa = b.Affecter(b.Serveur1, b.Admin, b.GroupeAdmin);
  ASSERT_TRUE(am && aa);
  // Mind the argument order: NumeroAffectation takes the user then the server, while Affecter
  // takes the server then the user. Both are plain integers, so the compiler won't notice a swap.
  EXPECT_EQ(t.NumeroAffectation(b.Modif, b.Serveur1), am);
  EXPECT_EQ(t.NumeroAffectation(b.Admin, b.Serveur1), aa);
  EXPECT_EQ(t.NumeroAffectation(b.Admin, b.Serveur2), 0u);

  // One expected answer per user and server. Admin is true on Serveur1 and false on Serveur2, so
  // the right is held per server. Autre has no assignment and gets false.
  struct Cas
  {
    std::uint32_t utilisateur, serveur;
    bool administrateur;
  };
  // The initial user administers every data server, with no assignment at all.
  for (const Cas& c : {Cas{b.Initial, b.Serveur1, true}, Cas{b.Initial, b.Serveur2, true}, Cas{b.Modif, b.Serveur1, false},
                       Cas{b.Admin, b.Serveur1, true}, Cas{b.Admin, b.Serveur2, false}, Cas{b.Autre, b.Serveur1, false}})
    EXPECT_EQ(t.EstAdministrateurServeurDonnees(c.utilisateur, c.serveur), c.administrateur) << c.utilisateur << " " << c.serveur;

  // One group per user and server; every number must name a row.
  EXPECT_EQ(b.Affecter(b.Serveur1, b.Modif, b.GroupeAdmin), 0u);
  // Same user and same group as the call just refused, on the other server. It shows that the
  // refusal came from the pair of Modif and Serveur1 already being taken, not from the group.
  EXPECT_NE(b.Affecter(b.Serveur2, b.Modif, b.GroupeAdmin), 0u);
  // From here on each call has a single wrong number. Autre has no assignment yet, so a duplicate
  // pair can't be what causes the refusal.
  EXPECT_EQ(b.Affecter(0, b.Autre, b.GroupeModif), 0u);
  EXPECT_EQ(b.Affecter(b.Serveur1, b.Autre, 0), 0u);
  EXPECT_EQ(b.Affecter(b.Serveur1, 0, b.GroupeModif), 0u);
  // 999 is not zero but names no group, so the reference is really looked up, beyond a test
  // against 0.
  EXPECT_EQ(b.Affecter(b.Serveur1, b.Autre, 999), 0u);
  // A group a user works in stays.
  EXPECT_ANY_THROW(b.Xi->Groupes()->SupprimerArticles(&b.GroupeAdmin, 0));

  // The two defaults differ on purpose in what is checked: true for an assignment, false for a
  // model. Code that fills a model has to set the flag itself, as the next test does.
  TypeAffectationUtilisateur a;
  t.Defaut(a);
  EXPECT_TRUE(a.Synchronise);
  TypeModeleAffectationUtilisateur m;
  b.Xi->ModelesAffectations()->Defaut(m);
  EXPECT_FALSE(m.Synchronise);
}

// Follows one assignment from the table to its stored form and back, first as a single row and
// then as a section in a stream. The same trip is then made for a model.
TEST(Affectations, CodecsEcritureLecture)
{
  TBase b;
  const std::uint32_t n = b.Affecter(b.Serveur2, b.Admin, b.GroupeModif);
  // The codec is built directly over the base's table, without a net base, so no stored version
  // takes part in choosing it.
  TPossede<TNetAffectationUtilisateur> net(Nouveau<TNetAffectationUtilisateur>(
      nullptr, b.Xi->Affectations(), "AffectationUtilisateur", std::vector<std::uint32_t>{1}, 16u, TypeInfosArticle{}));
  TypeNetAffectationUtilisateur s;
  // A null result means success. The conversion replaces the three row numbers by the Idents of
  // the rows they name, because row numbers belong to one base in memory.
  ASSERT_EQ(net->ConvertirArticleVersNet(b.Xi->Affectations()->Ligne(n), &s, 1, n).get(), nullptr);
  EXPECT_EQ(s.IdentServeurDonnees, b.Xi->ServeursDonnees()->IdentDeNumero(b.Serveur2));
  EXPECT_EQ(s.IdentUtilisateur, b.Xi->Utilisateurs()->IdentDeNumero(b.Admin));
  EXPECT_EQ(s.IdentGroupeUtilisateurs, b.Xi->Groupes()->IdentDeNumero(b.GroupeModif));
  TypeAffectationUtilisateur lu;
  // The way back resolves each Ident to a row number again. The result goes into lu and the table
  // is left alone.
  ASSERT_EQ(net->ConvertirNetVersArticle(&s, &lu, 0).get(), nullptr);
  EXPECT_EQ(lu.NumeroServeurDonnees, b.Serveur2);
  EXPECT_EQ(lu.NumeroUtilisateur, b.Admin);
  EXPECT_EQ(lu.NumeroGroupeUtilisateurs, b.GroupeModif);
  EXPECT_TRUE(lu.Synchronise);

  // The stored user comes before the group: a section written then read keeps the three numbers.
  TMemoryStream flux;
  {
    // The writing formatter lives in this block, so it is gone before the stream is rewound and
    // given to a reader.
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    net->Serialiser(f.get(), nullptr);
  }
  // Empties just the assignments, so the row counted below can come from nowhere but the stream.
  // Servers, users and groups have to stay, or the Idents read back would name no row.
  b.Xi->Affectations()->Vider();
  // Writing left the position at the end. Without this the reader would start after the section.
  flux.SetPosition(0);
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    net->Deserialiser(f.get(), nullptr);
  }
  ASSERT_EQ(b.Xi->Affectations()->NombreArticles(), 1);
  TypeAffectationUtilisateur relu;
  // The row is found again by its user and server, so the test doesn't assume that it kept its
  // former number.
  ASSERT_TRUE(b.Xi->Affectations()->LireAffectationUtilisateur(b.Xi->Affectations()->NumeroAffectation(b.Admin, b.Serveur2), relu));
  EXPECT_EQ(relu.NumeroGroupeUtilisateurs, b.GroupeModif);

  // An Ident naming no row, or none, is the row's conversion error.
  for (std::uint32_t TypeNetAffectationUtilisateur::* champ :
       {&TypeNetAffectationUtilisateur::IdentServeurDonnees, &TypeNetAffectationUtilisateur::IdentUtilisateur,
        &TypeNetAffectationUtilisateur::IdentGroupeUtilisateurs})
    for (std::uint32_t ident : {0u, 777u})
    {
      // A new copy of the good row each time, so exactly one reference is wrong. Three fields with
      // the Idents 0 and 777 make six cases.
      TypeNetAffectationUtilisateur faux = s;
      faux.*champ = ident;
      TRef<IResultat> r = net->ConvertirNetVersArticle(&faux, &lu, 0);
      // The pointer is tested first because a null result is the sign of success.
      EXPECT_TRUE(r && r->EstErreur()) << ident;
    }

  // Models: the same numbers against the data-server models.
  TypeModeleServeurDonnees ms;
  // The model of a data server has to exist before a model of assignment can refer to it.
  b.Xi->ModelesServeursDonnees()->Defaut(ms);
  ms.NomModeleServeurDonnees = "Modèle";
  const std::uint32_t modele = b.Xi->ModelesServeursDonnees()->CreerArticle(ms);
  TypeModeleAffectationUtilisateur m;
  b.Xi->ModelesAffectations()->Defaut(m);
  m.NumeroModeleServeurDonnees = modele;
  m.NumeroUtilisateur = b.Modif;
  m.NumeroGroupeUtilisateurs = b.GroupeAdmin;
  // Set against the default of false, so that finding it true in the stored row proves it was
  // carried over.
  m.Synchronise = true;
  const std::uint32_t nm = b.Xi->ModelesAffectations()->CreerArticle(m);
  // The same user on the same model a second time. The refusal reaches the test as an exception
  // here, since no helper turns it into 0.
  EXPECT_ANY_THROW(b.Xi->ModelesAffectations()->CreerArticle(m));
  TPossede<TNetModeleAffectationUtilisateur> netModeles(Nouveau<TNetModeleAffectationUtilisateur>(
      nullptr, b.Xi->ModelesAffectations(), "ModeleAffectationUtilisateur", std::vector<std::uint32_t>{1}, 16u, TypeInfosArticle{}));
  TypeNetModeleAffectationUtilisateur sm;
  ASSERT_EQ(netModeles->ConvertirArticleVersNet(b.Xi->ModelesAffectations()->Ligne(nm), &sm, 1, nm).get(), nullptr);
  EXPECT_EQ(sm.IdentModeleServeurDonnees, b.Xi->ModelesServeursDonnees()->IdentDeNumero(modele));
  EXPECT_EQ(sm.IdentGroupeUtilisateurs, b.Xi->Groupes()->IdentDeNumero(b.GroupeAdmin));
  EXPECT_TRUE(sm.Synchronise);
  TypeModeleAffectationUtilisateur mlu;
  ASSERT_EQ(netModeles->ConvertirNetVersArticle(&sm, &mlu, 0).get(), nullptr);
  EXPECT_EQ(mlu.NumeroModeleServeurDonnees, modele);
  EXPECT_EQ(mlu.NumeroUtilisateur, b.Modif);
  EXPECT_EQ(mlu.NumeroGroupeUtilisateurs, b.GroupeAdmin);
}

// A version 3 file names server profiles: read through their translation to data servers.
TEST(Affectations, AnciensProfils)
{
  TBase b;
  // The old layout is read over today's table: the stored type changes, the row it produces is
  // still a TypeAffectationUtilisateur.
  TPossede<TNetAffectationUtilisateurAvant_4_0_0> net(Nouveau<TNetAffectationUtilisateurAvant_4_0_0>(
      nullptr, b.Xi->Affectations(), "AffectationUtilisateur", std::vector<std::uint32_t>{1}, 16u, TypeInfosArticle{}));
  TypeNetAffectationUtilisateurAvant_4_0_0 s;
  s.Ident = 3;
  s.IdentServeurDonnees = 51;  // a profile of the old file
  // Users and groups are given by the Idents of the current base. Just the server reference has to
  // go through a translation.
  s.IdentUtilisateur = b.Xi->Utilisateurs()->IdentDeNumero(b.Modif);
  s.IdentGroupeUtilisateurs = b.Xi->Groupes()->IdentDeNumero(b.GroupeAdmin);
  TypeAffectationUtilisateur lu;

  // Without the translator the row is given up, silently.
  TRef<IResultat> r = net->ConvertirNetVersArticle(&s, &lu, 0);
  // Giving up is a non-null result which supports IAbandonLectureArticle. That interface is what
  // separates it from an ordinary conversion error.
  ASSERT_TRUE(r && Supports<IAbandonLectureArticle>(r.get()));
  TDictionnaireConvertisseurs convertisseurs;
  // A dictionary without the translator changes nothing: the row is still given up. The codec
  // receives its address, and the translator added to it afterwards is seen without a second call.
  net->DefinirConvertisseurs(&convertisseurs);
  r = net->ConvertirNetVersArticle(&s, &lu, 0);
  EXPECT_TRUE(r && Supports<IAbandonLectureArticle>(r.get()));

  convertisseurs.AjouterTranslateurCardinal(TNetAffectationUtilisateurAvant_4_0_0::cTranslateur);
  // The translation yields an Ident, not a row number. The profile 51 becomes the Ident of
  // Serveur2, which the codec then resolves to the number expected in lu.
  convertisseurs.AjouterTranslation(TNetAffectationUtilisateurAvant_4_0_0::cTranslateur, 51,
                                    b.Xi->ServeursDonnees()->IdentDeNumero(b.Serveur2));
  ASSERT_EQ(net->ConvertirNetVersArticle(&s, &lu, 0).get(), nullptr);
  EXPECT_EQ(lu.Ident, 3u);
  EXPECT_EQ(lu.NumeroServeurDonnees, b.Serveur2);
  EXPECT_EQ(lu.NumeroUtilisateur, b.Modif);
  EXPECT_EQ(lu.NumeroGroupeUtilisateurs, b.GroupeAdmin);
  // A profile the translator does not know is the row's error.
  s.IdentServeurDonnees = 52;
  r = net->ConvertirNetVersArticle(&s, &lu, 0);
  // The translator is there but has no entry for 52, so the result is an error. The last condition
  // matters: a row given up is also non-null.
  EXPECT_TRUE(r && r->EstErreur() && !Supports<IAbandonLectureArticle>(r.get()));
}

// Here the codecs come from the real instantiation of the user base, then are changed in place by
// applying a version. The steps go from the initial state to 3.9.0 and back up to 4.0.0.
TEST(Affectations, EnregistrementSelonLaVersion)
{
  TRef<TInstanciateurBaseUTIZororo> instanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(
      NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr, nullptr, PKV_MIRELTO, 0);
  TRef<TGestionBaseUtilisateurs> gestion = NouveauRef<TGestionBaseUtilisateurs>(
      nullptr, TRef<IInstanciateurPaireBaseUTI>(instanciateur.get()), nullptr, nullptr, nullptr, std::string(), false);
  // Has to precede GetNetBaseUTI, whose result is dereferenced on the next line.
  gestion->InstancierBase();
  TNetBaseUTI& net = *gestion->GetNetBaseUTI();
  // Looked up again at each call, since applying a version changes the registered codecs. It gives
  // null both when the tag has no codec and when the codec is of another type.
  auto modeles = [&] { return dynamic_cast<TNetModeleAffectationUtilisateur*>(net.NetDonneeParNom("ModeleAffectationUtilisateur")); };
  EXPECT_NE(dynamic_cast<TNetAffectationUtilisateur*>(net.NetDonneeParNom("AffectationUtilisateur")), nullptr);
  EXPECT_NE(modeles(), nullptr);
  EXPECT_FALSE(static_cast<TNetXi*>(net.NetDonneeParNom("AffectationUtilisateur"))->InfosArticle().PersistanceChiffree);
  net.AppliquerVersion({3, 9, 0}, true);
  EXPECT_NE(dynamic_cast<TNetAffectationUtilisateurAvant_4_0_0*>(net.NetDonneeParNom("AffectationUtilisateur")), nullptr);
  EXPECT_EQ(modeles(), nullptr);
  // 4.0.0 itself already has today's codec and the models, so the old layout stops just below it.
  net.AppliquerVersion({4, 0, 0}, true);
  EXPECT_NE(dynamic_cast<TNetAffectationUtilisateur*>(net.NetDonneeParNom("AffectationUtilisateur")), nullptr);
  EXPECT_NE(modeles(), nullptr);
  gestion->LibererBase();
}

// The base's requests, in their order of registration, each over the base's own tables.
TEST(BaseUtilisateurs, RequetesEnregistreesDansLOrdre)
{
  TBase b;
  const auto& requetes = b.Xi->Requetes();
  std::vector<std::string> classes;
  // Class names are compared as a whole list, so a request that is missing, added or moved fails
  // the test.
  for (const auto& r : requetes) classes.push_back(r->ClassName());
  EXPECT_EQ(classes, (std::vector<std::string>{"TRequetesUtilisateur", "TRequetesVisuFamilleBU", "TRequetesVisuServeurDonnees",
                                               "TRequetesVisuServeurSecondaire", "TRequetesVisuUtilisateur"}));
  // Positions 2 and 3 follow the list checked above. If the order changes, the cast gives null and
  // the assertion stops the test before the pointers are used.
  auto* donnees = dynamic_cast<TRequetesVisuServeurDonnees*>(requetes.at(2).get());
  auto* secondaires = dynamic_cast<TRequetesVisuServeurSecondaire*>(requetes.at(3).get());
  ASSERT_TRUE(donnees && secondaires);
  // Addresses are compared, not contents: the requests have to work on the base's own tables, not
  // on equal copies.
  EXPECT_EQ(donnees->ServeursDonnees(), b.Xi->ServeursDonnees());
  EXPECT_EQ(secondaires->ServeursDonnees(), b.Xi->ServeursDonnees());
  EXPECT_EQ(secondaires->ServeursSecondaires(), b.Xi->ServeursSecondaires());
}
