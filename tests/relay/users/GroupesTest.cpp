// Groups of users: the table's keys, the origin of older groups, the rights of every
// stored layout by the product that wrote the file, the names of older French bases
// and their conversion against the stand-in of the main server.
#include <gtest/gtest.h>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/JournalException.h"
#include "framework/database/net/NetBase.h"
#include "relay/users/ArticlesInitiauxUTI.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/ServeursDonnees.h"
#include "tools/ServeurBaseUtilisateursSimule.h"

namespace
{
// Every field not given here keeps the value Defaut puts in it, so a test names only what it is
// about. A refusal (EOperationImpossibleCS) comes back as 0, which lets a test check a refused
// name or origin with a plain comparison; other exceptions pass through and fail the test.
std::uint32_t Creer(TXiGroupeUtilisateurs& AGroupes, const std::string& ANom, TypeGenreAutorisation AAutorisations,
                    TypeOrigineCreationGroupeUtilisateur AOrigine = OCGU_Utilisateur)
{
  TypeGroupeUtilisateurs g;
  AGroupes.Defaut(g);
  g.Nom = ANom;
  g.Autorisations = AAutorisations;
  g.OrigineCreation = AOrigine;
  try
  {
    return AGroupes.CreerArticle(g);
  }
  catch (const EOperationImpossibleCS&)
  {
    return 0;
  }
}

TBytes Octets(std::initializer_list<std::uint8_t> A) { return TBytes(A); }

TInfosLectureGroupes Infos(TypeProduitKovalin AEcrivain, TypeProduitKovalin AProgramme = PKV_MIRELTO,
                           TypePaysDistribution APays = FRANCE)
{
  TInfosLectureGroupes i;
  i.ProduitEcrivain = AEcrivain;
  i.VersionFichier = TypeVersion({3, 5, 0});
  i.VersionCourante = TypeVersion({8, 0, 10, 0});
  i.ProduitProgramme = AProgramme;
  i.PaysProgramme = APays;
  return i;
}

// The table is passed by address and must outlive the codec. The reading information is set before
// the codec is handed out, because the conversions tested here depend on the writer, the program
// and the file's version.
template <class C>
TPossede<C> Codec(TXiGroupeUtilisateurs& AGroupes, const TInfosLectureGroupes& AInfos)
{
  TPossede<C> c(Nouveau<C>(nullptr, &AGroupes, "GroupeUtilisateurs", std::vector<std::uint32_t>{1}, 50u, TypeInfosArticle{}));
  c->DefinirInfosLecture(AInfos);
  return c;
}

// Reads one stored record through a codec made for that read alone, so nothing carries over from
// one read to the next. TNet is deduced from the record but C must be named by the caller, and the
// two have to be of the same layout. A null result means success; the expectation does not stop
// the test, so the group is returned even after a failure.
template <class C, class TNet>
TypeGroupeUtilisateurs Lu(TXiGroupeUtilisateurs& AGroupes, const TInfosLectureGroupes& AInfos, const TNet& ANet)
{
  TPossede<C> c = Codec<C>(AGroupes, AInfos);
  TypeGroupeUtilisateurs g;
  TRef<IResultat> r = c->ConvertirNetVersArticle(&ANet, &g, 0);
  EXPECT_EQ(r.get(), nullptr);
  return g;
}
}  // namespace

TEST(Groupes, NouveauGroupeEtCles)
{
  TXiGroupeUtilisateurs groupes(1);
  TypeGroupeUtilisateurs g;
  groupes.Defaut(g);
  EXPECT_EQ(g.Autorisations, GA_Modif);
  EXPECT_EQ(g.DelaiDeconnexion, 7200u);
  EXPECT_FALSE(g.DeconnexionAuto);
  EXPECT_TRUE(g.Synchronise);
  EXPECT_EQ(g.OrigineCreation, OCGU_Utilisateur);
  // Pairs of this kind are written with the ORB client first and VIESCOLAIRE second, here and in
  // the tests below. A new group connects with neither.
  EXPECT_EQ(g.ConnexionAutorisee, (TypeConnexionAutoriseeGenreClientMetier{false, false}));
  EXPECT_TRUE(g.Droits[GCM_ORB].empty() && g.Droits[GCM_VIESCOLAIRE].empty());

  // B is created before A on purpose: a list in order of creation would give b, a and fail the
  // check on GA_Admin further down.
  const std::uint32_t b = Creer(groupes, "B", GA_Admin);
  const std::uint32_t a = Creer(groupes, "A", GA_Admin, OCGU_Admin);
  const std::uint32_t c = Creer(groupes, "C", GA_Consult);
  ASSERT_NE(Creer(groupes, "D", GA_Modif), 0u);
  ASSERT_TRUE(a && b && c);
  // Names are unique; so is every origin but the users' own.
  EXPECT_EQ(Creer(groupes, "A", GA_Consult), 0u);
  // Z is a free name, so the refusal can only come from OCGU_Admin, already held by A. B, C and D
  // all have OCGU_Utilisateur and were accepted.
  EXPECT_EQ(Creer(groupes, "Z", GA_Admin, OCGU_Admin), 0u);
  EXPECT_NE(Creer(groupes, "E", GA_Modif, OCGU_Surveillant), 0u);

  EXPECT_EQ(groupes.NumeroDepuisOrigineCreation(OCGU_Admin), a);
  // Several groups have this origin, so it points to no single one and the answer is 0, the same
  // as for an origin that no group has.
  EXPECT_EQ(groupes.NumeroDepuisOrigineCreation(OCGU_Utilisateur), 0u);
  EXPECT_EQ(groupes.NumeroDepuisOrigineCreation(OCGU_Mairie), 0u);
  // In the order of the names, not of the numbers.
  EXPECT_EQ(groupes.ListeNumerosParAutorisation(GA_Admin), (std::vector<std::uint32_t>{a, b}));
  EXPECT_EQ(groupes.ListeNumerosParAutorisation(GA_Consult), (std::vector<std::uint32_t>{c}));
  EXPECT_TRUE(groupes.ListeNumerosParAutorisation(GA_ModifRestreinte).empty());
  // Lookups by origin or level answer 0 or an empty list when nothing matches; reading a group by
  // an unknown number throws instead.
  EXPECT_THROW(groupes.GroupeUtilisateurs(99), EExceptionArticleInexistant);
}

// The level is looked at before the name: GA_Admin gives OCGU_Admin whatever the product, while
// "surveillants" gives OCGU_Surveillant with GA_Modif but OCGU_Utilisateur with GA_Consult. The
// names belong to one country and to PKV_MIRELTO, so the French name means nothing in Italy and
// the Italian one nothing in France. The whole name must match: one trailing space is enough to
// lose the origin.
TEST(Groupes, OrigineDepuisLeNom)
{
  struct Cas
  {
    TypeProduitKovalin produit;
    TypePaysDistribution pays;
    TypeGenreAutorisation autorisations;
    const char* nom;
    TypeOrigineCreationGroupeUtilisateur attendu;
  };
  const Cas cas[] = {
      {PKV_MIRELTO, FRANCE, GA_Modif, "surveillants", OCGU_Surveillant},
      {PKV_MIRELTO, FRANCE, GA_Consult, "surveillants", OCGU_Utilisateur},
      {PKV_MIRELTO, FRANCE, GA_Admin, "surveillants", OCGU_Admin},
      {PKV_MIRELTO, FRANCE, GA_Modif, "cpe", OCGU_CPE},
      {PKV_MIRELTO, FRANCE, GA_Modif, "Conseillers d'orientation", OCGU_Conseiller},
      {PKV_MIRELTO, FRANCE, GA_Modif, "ENCADREMENT SOCIAL", OCGU_Encadrement},
      {PKV_MIRELTO, FRANCE, GA_Modif, "Infirmier(e)", OCGU_Infirmerie},
      {PKV_MIRELTO, FRANCE, GA_Modif, "conseil de classe", OCGU_ConseildeClasse},
      {PKV_MIRELTO, FRANCE, GA_Modif, "MÉdecins", OCGU_Utilisateur},  // only ASCII letters ignore case
      {PKV_MIRELTO, FRANCE, GA_Modif, "médecins", OCGU_Medecin},
      {PKV_MIRELTO, FRANCE, GA_Modif, "Surveillants ", OCGU_Utilisateur},
      {PKV_MIRELTO, FRANCE, GA_Modif, "Segreteria", OCGU_Utilisateur},
      {PKV_MIRELTO, ITALIE, GA_Modif, "personale ata", OCGU_Surveillant},
      {PKV_MIRELTO, ITALIE, GA_Modif, "Surveillants", OCGU_Utilisateur},
      {PKV_MIRELTO, BELGIQUE, GA_Modif, "Surveillants", OCGU_Utilisateur},
      {PKV_ORB, FRANCE, GA_Modif, "Surveillants", OCGU_Utilisateur},
      {PKV_ORB, FRANCE, GA_Admin, "Surveillants", OCGU_Admin},
  };
  for (const Cas& c : cas)
  {
    TypeGroupeUtilisateurs g;
    g.Nom = c.nom;
    g.Autorisations = c.autorisations;
    // The same name stands in several rows, so the message adds the country and the product. They
    // are cast to int to be printed as numbers.
    EXPECT_EQ(OrigineCreationDepuisNom(c.produit, c.pays, g), c.attendu) << c.nom << " " << int(c.pays) << " " << int(c.produit);
  }
}

// A 3.5.0 file: origins given by the names, rights split by the product that wrote it.
TEST(Groupes, LectureAvant_4_0_0)
{
  TXiGroupeUtilisateurs groupes(1);
  TypeNetGroupeUtilisateursAvant_4_0_0 n;
  n.Ident = 4;
  n.Nom = "Surveillants";
  n.Autorisations = GA_Modif;
  // The two arrays differ in length and content, so rights that were swapped, merged or dropped
  // show up in the checks below.
  n.Droits = Octets({1, 2});
  n.DroitsORB = Octets({9});
  n.DeconnexionAuto = true;
  n.DelaiDeconnexion = 600;
  n.IdentLiveEdu = 77;

  TypeGroupeUtilisateurs g = Lu<TNetGroupeUtilisateursAvant_4_0_0>(groupes, Infos(PKV_MIRELTO), n);
  EXPECT_EQ(g.Ident, 4u);
  EXPECT_EQ(g.OrigineCreation, OCGU_Surveillant);
  // Written by PKV_MIRELTO, the general array goes to VIESCOLAIRE and the ORB array to ORB. Having
  // ORB rights does not open the connection: only the writer's own client may connect, hence
  // {false, true}.
  EXPECT_EQ(g.Droits[GCM_VIESCOLAIRE], Octets({1, 2}));
  EXPECT_EQ(g.Droits[GCM_ORB], Octets({9}));
  EXPECT_EQ(g.ConnexionAutorisee, (TypeConnexionAutoriseeGenreClientMetier{false, true}));
  EXPECT_TRUE(g.DeconnexionAuto);
  EXPECT_EQ(g.DelaiDeconnexion, 600u);
  EXPECT_TRUE(g.Synchronise);
  // Read by a program of another country or product: no origin from the name.
  EXPECT_EQ((Lu<TNetGroupeUtilisateursAvant_4_0_0>(groupes, Infos(PKV_MIRELTO, PKV_MIRELTO, ALLEMAGNE), n).OrigineCreation),
            OCGU_Utilisateur);
  EXPECT_EQ((Lu<TNetGroupeUtilisateursAvant_4_0_0>(groupes, Infos(PKV_MIRELTO, PKV_ORB), n).OrigineCreation), OCGU_Utilisateur);

  // Written by PKV_ORB: both arrays kept, only the ORB client connects.
  g = Lu<TNetGroupeUtilisateursAvant_4_0_0>(groupes, Infos(PKV_ORB), n);
  EXPECT_EQ(g.Droits[GCM_VIESCOLAIRE], Octets({1, 2}));
  EXPECT_EQ(g.Droits[GCM_ORB], Octets({9}));
  EXPECT_EQ(g.ConnexionAutorisee, (TypeConnexionAutoriseeGenreClientMetier{true, false}));
  // Written by PKV_DL: the one array is the ORB client's, the stored ORB array is ignored.
  g = Lu<TNetGroupeUtilisateursAvant_4_0_0>(groupes, Infos(PKV_DL), n);
  EXPECT_EQ(g.Droits[GCM_ORB], Octets({1, 2}));
  // The ignored {9} must not turn up under the other client either.
  EXPECT_TRUE(g.Droits[GCM_VIESCOLAIRE].empty());
  EXPECT_EQ(g.ConnexionAutorisee, (TypeConnexionAutoriseeGenreClientMetier{true, false}));

  // Administrators connect with both, whoever wrote the file.
  n.Autorisations = GA_Admin;
  n.Nom = "Administration";
  g = Lu<TNetGroupeUtilisateursAvant_4_0_0>(groupes, Infos(PKV_DL), n);
  EXPECT_EQ(g.ConnexionAutorisee, (TypeConnexionAutoriseeGenreClientMetier{true, true}));
  EXPECT_EQ(g.OrigineCreation, OCGU_Admin);
  // A level this program does not know is read as the lowest one.
  n.Autorisations = 12;
  EXPECT_EQ((Lu<TNetGroupeUtilisateursAvant_4_0_0>(groupes, Infos(PKV_MIRELTO), n).Autorisations), GA_Consult);
}

// These two layouts are filled with a single array of rights, so the writer alone tells whose they
// are: PKV_ORB and PKV_DL give them to the ORB client, PKV_MIRELTO to VIESCOLAIRE. Three writers
// and two layouts make six reads with the same expectations.
TEST(Groupes, LectureDesPlusAnciens)
{
  TXiGroupeUtilisateurs groupes(1);
  TypeNetGroupeUtilisateursAvant_3_0_2 n302;
  n302.Ident = 2;
  // "Profs" is not one of the names that give an origin, so OCGU_Utilisateur is expected for every
  // writer.
  n302.Nom = "Profs";
  n302.Autorisations = GA_Modif;
  n302.Droits = Octets({5, 6, 7});
  TypeNetGroupeUtilisateursAvant_3_0_1 n301;
  n301.Ident = 3;
  n301.Nom = "Profs";
  n301.Autorisations = GA_Modif;
  n301.Droits = Octets({5, 6, 7});
  struct Cas
  {
    TypeProduitKovalin ecrivain;
    TypeGenreClientMetier client;
  };
  for (const Cas& c : {Cas{PKV_ORB, GCM_ORB}, Cas{PKV_DL, GCM_ORB}, Cas{PKV_MIRELTO, GCM_VIESCOLAIRE}})
    for (const TypeGroupeUtilisateurs& g : {Lu<TNetGroupeUtilisateursAvant_3_0_2>(groupes, Infos(c.ecrivain), n302),
                                            Lu<TNetGroupeUtilisateursAvant_3_0_1>(groupes, Infos(c.ecrivain), n301)})
    {
      // The client the file was not written for. It must get neither rights nor connection, which
      // would catch a reader that copies the array to both.
      const TypeGenreClientMetier autre = c.client == GCM_ORB ? GCM_VIESCOLAIRE : GCM_ORB;
      EXPECT_EQ(g.Droits[c.client], Octets({5, 6, 7})) << int(c.ecrivain);
      EXPECT_TRUE(g.Droits[autre].empty()) << int(c.ecrivain);
      EXPECT_TRUE(g.ConnexionAutorisee[c.client]) << int(c.ecrivain);
      EXPECT_FALSE(g.ConnexionAutorisee[autre]) << int(c.ecrivain);
      EXPECT_EQ(g.OrigineCreation, OCGU_Utilisateur);
    }
  // Administrators: both connections, no rights.
  n301.Autorisations = GA_Admin;
  // The record still holds the rights {5, 6, 7} set above, and PKV_ORB would normally send them to
  // the ORB client. The level GA_Admin makes the reader drop them.
  const TypeGroupeUtilisateurs g = Lu<TNetGroupeUtilisateursAvant_3_0_1>(groupes, Infos(PKV_ORB), n301);
  EXPECT_EQ(g.ConnexionAutorisee, (TypeConnexionAutoriseeGenreClientMetier{true, true}));
  EXPECT_TRUE(g.Droits[GCM_ORB].empty() && g.Droits[GCM_VIESCOLAIRE].empty());
  EXPECT_EQ(g.OrigineCreation, OCGU_Admin);

  // 4.0.x: both clients stored; the origin still from the name.
  TypeNetGroupeUtilisateursAvant_4_0_2 n402;
  // The file is said to be written by PKV_ORB, yet the name still gives OCGU_CPE: what counts for
  // the origin is the program that reads, which Infos leaves at PKV_MIRELTO in France.
  n402.Nom = "CPE";
  n402.Autorisations = GA_Modif;
  n402.ConnexionAutorisee = {true, false};
  n402.DroitsORB = Octets({1});
  n402.DroitsVIESCOLAIRE = Octets({2});
  n402.IdentLiveEdu = 8;
  const TypeGroupeUtilisateurs g402 = Lu<TNetGroupeUtilisateursAvant_4_0_2>(groupes, Infos(PKV_ORB), n402);
  EXPECT_EQ(g402.OrigineCreation, OCGU_CPE);
  EXPECT_EQ(g402.ConnexionAutorisee, n402.ConnexionAutorisee);
  EXPECT_EQ(g402.Droits, (TypeDroitsGenreClientMetier{Octets({1}), Octets({2})}));
}

// 8.0.3 drops IdentO365; today's layout writes and reads every stored field.
TEST(Groupes, LayoutsRecents)
{
  TXiGroupeUtilisateurs groupes(1);
  TypeNetGroupeUtilisateursAvant_8_0_4 n;
  n.Ident = 6;
  n.Nom = "Vie scolaire";
  n.Autorisations = GA_ModifRestreinte;
  n.ConnexionAutorisee = {false, true};
  n.DroitsVIESCOLAIRE = Octets({4, 4});
  n.DelaiDeconnexion = 60;
  n.IdentO365 = 1234;
  // This layout stores the origin itself. The name "Vie scolaire" has no part in the result, and
  // OCGU_Mairie must come through unchanged.
  n.OrigineCreation = OCGU_Mairie;
  const TypeGroupeUtilisateurs g = Lu<TNetGroupeUtilisateursAvant_8_0_4>(groupes, Infos(PKV_MIRELTO), n);
  EXPECT_EQ(g.Ident, 6u);
  EXPECT_EQ(g.Autorisations, GA_ModifRestreinte);
  EXPECT_EQ(g.OrigineCreation, OCGU_Mairie);
  EXPECT_EQ(g.Droits, (TypeDroitsGenreClientMetier{Octets({}), Octets({4, 4})}));
  EXPECT_EQ(g.DelaiDeconnexion, 60u);

  // Today's layout through a whole section, row enciphered as the base does from 8.0.10 on.
  TMemoryStream flux;
  {
    // The block ends the life of the writing table, codec and formatter before anything is read,
    // so the stream is the only link between the two halves and table b can only hold what was
    // really stored.
    TXiGroupeUtilisateurs a(1);
    TPossede<TNetGroupeUtilisateurs> net(
        Nouveau<TNetGroupeUtilisateurs>(nullptr, &a, "GroupeUtilisateurs", std::vector<std::uint32_t>{1}, 50u, TypeInfosArticle{}));
    TypeGroupeUtilisateurs e = g;
    // The group read above carries the number 6. It is cleared so that the row goes in as a new
    // one, and the check after reading does not count on any particular number.
    e.Ident = 0;
    a.CreerArticle(e);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    net->Serialiser(f.get(), nullptr);
  }
  TXiGroupeUtilisateurs b(1);
  TPossede<TNetGroupeUtilisateurs> net(
      Nouveau<TNetGroupeUtilisateurs>(nullptr, &b, "GroupeUtilisateurs", std::vector<std::uint32_t>{1}, 50u, TypeInfosArticle{}));
  // Writing leaves the position at the end of the stream; without going back to 0 the second
  // formatter would find nothing to read.
  flux.SetPosition(0);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  net->Deserialiser(f.get(), nullptr);
  ASSERT_EQ(b.NombreArticles(), 1);
  // The row is found through the table's own list of numbers. The assertion just above has to stop
  // the test on an empty table, since front() needs at least one element.
  const TypeGroupeUtilisateurs relu = b.GroupeUtilisateurs(b.ListeNumeros().front());
  EXPECT_EQ(relu.Nom, "Vie scolaire");
  EXPECT_EQ(relu.Autorisations, GA_ModifRestreinte);
  EXPECT_EQ(relu.ConnexionAutorisee, g.ConnexionAutorisee);
  EXPECT_EQ(relu.Droits, g.Droits);
  EXPECT_EQ(relu.DelaiDeconnexion, 60u);
  EXPECT_EQ(relu.OrigineCreation, OCGU_Mairie);
  EXPECT_TRUE(relu.Synchronise);
}

namespace
{
// Counts what the rights converter is asked.
class TConvertisseurDroitsEssai : public TObjetInterfacable, public virtual IConvertisseurDroitsGroupe
{
  KV_CLASSE(TConvertisseurDroitsEssai, TObjetInterfacable)
  KV_INTERFACES(IConvertisseurDroitsGroupe)
  TConvertisseurDroitsEssai() : TObjetInterfacable(true) {}
  // Leaves a mark as well as a count: each call adds one 42 to the ORB rights, so a test sees both
  // that the conversion ran and that it worked on the group being read.
  void ConvertirDroits(TypeGroupeUtilisateurs& AGroupe, const TypeVersion&) override
  {
    ++Conversions;
    AGroupe.Droits[GCM_ORB].push_back(42);
  }
  void TraiterGroupeAdministrateur(TypeGroupeUtilisateurs&) override { ++Administrateurs; }
  int Conversions = 0;
  int Administrateurs = 0;
};
}  // namespace
KV_CLASSE_IMPL(TConvertisseurDroitsEssai)

TEST(Groupes, ConvertisseurDeDroitsEtActionDOrigine)
{
  TXiGroupeUtilisateurs groupes(0);
  TRef<TConvertisseurDroitsEssai> droits = NouveauRef<TConvertisseurDroitsEssai>();
  TPossede<TNetGroupeUtilisateurs> c = Codec<TNetGroupeUtilisateurs>(groupes, Infos(PKV_MIRELTO));
  // The codec receives a second reference to the same object, so the test can go on reading the
  // counters through droits.
  c->DefinirConvertisseurDroits(TRef<IConvertisseurDroitsGroupe>(droits.get()));
  // This action passes into the codec's ownership. The one executed at the end of the test is a
  // separate object on the same table.
  c->DefinirActionOrigineAdministration(
      std::make_unique<TActionModificationOrigineCreationGroupeAdministration>(nullptr, &groupes));
  TypeNetGroupeUtilisateurs n;
  n.Nom = "Profs";
  n.Autorisations = GA_Modif;
  TypeGroupeUtilisateurs g;
  c->ConvertirNetVersArticle(&n, &g, 0);
  EXPECT_EQ(droits->Conversions, 1);
  EXPECT_EQ(g.Droits[GCM_ORB], Octets({42}));
  EXPECT_TRUE(c->ActionOrigineAdministration()->Actif());
  // The same record at the administrators' level takes the other path: TraiterGroupeAdministrateur
  // is called once and ConvertirDroits not at all, so Conversions stays at 1.
  n.Autorisations = GA_Admin;
  c->ConvertirNetVersArticle(&n, &g, 0);
  EXPECT_EQ(droits->Conversions, 1);
  EXPECT_EQ(droits->Administrateurs, 1);
  // A file of the current version: the rights stay as they are.
  TInfosLectureGroupes courant = Infos(PKV_MIRELTO);
  courant.VersionFichier = courant.VersionCourante;
  c->DefinirInfosLecture(courant);
  n.Autorisations = GA_Modif;
  c->ConvertirNetVersArticle(&n, &g, 0);
  EXPECT_EQ(droits->Conversions, 1);

  // The action turns the administration origin into the users' own; other origins stay.
  const std::uint32_t admin = Creer(groupes, "Admin", GA_Admin, OCGU_Admin);
  const std::uint32_t cpe = Creer(groupes, "CPE", GA_Modif, OCGU_CPE);
  TActionModificationOrigineCreationGroupeAdministration action(nullptr, &groupes);
  EXPECT_EQ(action.Executer(admin).get(), nullptr);
  EXPECT_EQ(action.Executer(cpe).get(), nullptr);
  EXPECT_EQ(groupes.GroupeUtilisateurs(admin).OrigineCreation, OCGU_Utilisateur);
  EXPECT_EQ(groupes.GroupeUtilisateurs(cpe).OrigineCreation, OCGU_CPE);
  EXPECT_THROW(action.Executer(99), EExceptionArticleInexistant);
}

// These tests of names are much looser than the exact names used for origins. The words may stand
// in the middle of a name, in either case, with or without the accent, with "(e)" or a double
// space. Some limits remain: "AssistantEducation" lacks any separation and "d'ducation" lacks the
// first letter, so both fail. Between E and N there may be nothing, as in "EN", or one character,
// as in "E.N.".
TEST(Groupes, NomsDesAnciennesBases)
{
  struct Cas
  {
    const char* nom;
    bool assistants, psychologues;
  };
  const Cas cas[] = {
      {"Assistants d'éducation", true, false},
      {"assistante education", true, false},
      {"Assistant(e)  d'Éducation", true, false},
      {"Les ASSISTANTS D'EDUCATION du lycée", true, false},
      {"AssistantEducation", false, false},
      {"Assistants d'ducation", false, false},
      {"Surveillants", false, false},
      {"Psychologues de l'Education Nationale", false, true},
      {"psychologue EN", false, true},
      {"Psychologue(s) E.N.", false, true},
      {"Psychologue E\nN", false, true},  // the dot takes a line end
      {"Psychologie", false, false},
  };
  for (const Cas& c : cas)
  {
    // Both functions are asked about every row, so each name for one family also shows that the
    // other family does not claim it.
    EXPECT_EQ(EstNomGroupeAssistantsEducation(c.nom), c.assistants) << c.nom;
    EXPECT_EQ(EstNomGroupePsychologues(c.nom), c.psychologues) << c.nom;
  }
}

namespace
{
// Sets up a simulated main server and a local copy of its base. A test first puts its groups in
// FServeur->Base(), then calls Copie, then runs the converter on the copy; the results are read
// from the copy, which follows the server, and creations are counted on the server.
class ConversionGroupes : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FInstanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                             nullptr, PKV_MIRELTO, 0);
    FGestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(FInstanciateur.get()), nullptr,
                                                    nullptr, nullptr, std::string(), false);
  }
  // The server was given the bare address of the copy, so it must stop following before
  // LibererBase lets the base go. The test for null covers a test that ends before Copie has made
  // a base.
  void TearDown() override
  {
    if (FGestion->GetBaseXiUTI()) FServeur->NePlusSuivre(FGestion->GetBaseXiUTI());
    FGestion->LibererBase();
  }
  // The image is taken before the server is told to keep the copy up to date, so later changes
  // fall on a complete base. The returned reference belongs to FGestion and must not be used after
  // TearDown.
  TBaseXiUTI& Copie()
  {
    FGestion->InstancierBase();
    TBaseXiUTI& b = *FGestion->GetBaseXiUTI();
    FServeur->ImageBase(b);
    FServeur->SuivrePar(&b);
    return b;
  }
  std::string Nom(TBaseXiUTI& ABase, std::uint32_t ANumero) { return ABase.Groupes()->GroupeUtilisateurs(ANumero).Nom; }

  TRef<TServeurBaseUtilisateursSimule> FServeur = NouveauRef<TServeurBaseUtilisateursSimule>();
  TRef<TInstanciateurBaseUTIZororo> FInstanciateur;
  TRef<TGestionBaseUtilisateurs> FGestion;
};
}  // namespace

// Names are unique, so the order of the renames matters. The users' own groups of assistants move
// aside first, to "_0" and "_1", which frees the plain name for the group whose origin is
// OCGU_Surveillant. The psychologists follow the same path: psy becomes "Psychologues E.N._0" and
// the OCGU_Conseiller group takes "Psychologues E.N.".
TEST_F(ConversionGroupes, UneBase_5_0_0)
{
  TXiGroupeUtilisateurs& serveur = *FServeur->Base().Groupes();
  const std::uint32_t a1 = Creer(serveur, "Assistants d'éducation", GA_Modif);
  // Another level and another spelling than a1: the name and the origin decide on the rename, not
  // the rights, and the new name is built from the standard one rather than from the old one.
  const std::uint32_t a2 = Creer(serveur, "Assistante education", GA_Consult);
  const std::uint32_t surveillants = Creer(serveur, "Surveillants", GA_Modif, OCGU_Surveillant);
  const std::uint32_t conseillers = Creer(serveur, "Conseillers d'orientation", GA_Modif, OCGU_Conseiller);
  const std::uint32_t psy = Creer(serveur, "Psychologue E.N.", GA_Modif);
  // Not created by a user: kept as it is.
  const std::uint32_t cpe = Creer(serveur, "Assistant d'éducation principal", GA_Modif, OCGU_CPE);
  TBaseXiUTI& b = Copie();
  b.CreerArticlesInitiaux(nullptr, false);

  TRef<TConvertisseurGroupeUtilisateurAvant6_0_0_0> c = NouveauRef<TConvertisseurGroupeUtilisateurAvant6_0_0_0>(&b);
  EXPECT_EQ(c->Convertir().get(), nullptr);
  EXPECT_EQ(Nom(b, a1), "Assistants d'éducation_0");
  EXPECT_EQ(Nom(b, a2), "Assistants d'éducation_1");
  EXPECT_EQ(Nom(b, surveillants), "Assistants d'éducation");
  EXPECT_EQ(Nom(b, psy), "Psychologues E.N._0");
  EXPECT_EQ(Nom(b, conseillers), "Psychologues E.N.");
  EXPECT_EQ(Nom(b, cpe), "Assistant d'éducation principal");

  // An assignment is found by the pair of account and server, so this number is needed for both AE
  // and PE.
  const std::uint32_t serveurUnique = b.ServeursDonnees()->NumeroMonoServeur();
  const std::uint32_t ae = b.Utilisateurs()->NumeroDepuisLoginEnClair("AE");
  ASSERT_NE(ae, 0u);
  const TypeUtilisateur u = b.Utilisateurs()->Utilisateur(ae);
  EXPECT_EQ(u.Nom, "Assistant d'éducation");
  EXPECT_EQ(u.Prenom, "");
  EXPECT_EQ(u.FonctionsUtilisateur, (TypeFonctionsUtilisateur{FU_UtilisateurBase, FU_AdminBasePotentiel}));
  TypeAffectationUtilisateur a;
  ASSERT_TRUE(b.Affectations()->LireAffectationUtilisateur(b.Affectations()->NumeroAffectation(ae, serveurUnique), a));
  EXPECT_EQ(a.NumeroGroupeUtilisateurs, surveillants);
  const std::uint32_t pe = b.Utilisateurs()->NumeroDepuisLoginEnClair("PE");
  ASSERT_NE(pe, 0u);
  // The structure still holds AE's assignment. A failed read has to stop the test here, or the
  // next check would look at the wrong account.
  ASSERT_TRUE(b.Affectations()->LireAffectationUtilisateur(b.Affectations()->NumeroAffectation(pe, serveurUnique), a));
  EXPECT_EQ(a.NumeroGroupeUtilisateurs, conseillers);

  // Run again: the accounts exist, nothing is created.
  const std::int32_t creations = FServeur->NombreCreations();
  c->Convertir();
  EXPECT_EQ(FServeur->NombreCreations(), creations);
}

TEST_F(ConversionGroupes, UnCompteRefuseNArretePasLAutre)
{
  // No surveillants' group: the server refuses AE's assignment to group 0; PE is still made.
  const std::uint32_t conseillers = Creer(*FServeur->Base().Groupes(), "Conseillers d'orientation", GA_Modif, OCGU_Conseiller);
  TBaseXiUTI& b = Copie();
  b.CreerArticlesInitiaux(nullptr, false);
  // The server's refusal comes with its answer: journalled under the account's creation.
  struct TJournalNote : public TObjetInterfacable, public virtual IJournalException
  {
    KV_INTERFACES(IJournalException)
    using Heritee = TObjetInterfacable;
    TJournalNote() : TObjetInterfacable(true) {}
    // Both ways of journalling keep only the context, so the test does not depend on which one is
    // used or on the wording of the message.
    void EnregistrerException(const std::exception&, const std::string& AContexte) override { Contextes.push_back(AContexte); }
    void Enregistrer(const std::string& AContexte, const std::string&) override { Contextes.push_back(AContexte); }
    std::vector<std::string> Contextes;
  };
  auto journal = NouveauRef<TJournalNote>();
  auto& d = TSingletonDictionnaireExtensions::GetDictionnaireExtensions();
  // The dictionary is shared by the whole program, so the journal is withdrawn right after the
  // conversion, before any assertion can leave the test and while the local object still exists.
  d.AjouterExtension(IJournalException::IID, static_cast<IJournalException*>(journal.get()));
  NouveauRef<TConvertisseurGroupeUtilisateurAvant6_0_0_0>(&b)->Convertir();
  d.SupprimerExtension(IJournalException::IID);
  // Exactly one entry: AE's refusal was journalled, and the creation of PE that came after it
  // raised nothing.
  EXPECT_EQ(journal->Contextes, std::vector<std::string>{"Création du compte AE"});
  const std::uint32_t ae = b.Utilisateurs()->NumeroDepuisLoginEnClair("AE");
  ASSERT_NE(ae, 0u);
  // The account itself remains; only its assignment is lacking, which the lookup reports as 0.
  EXPECT_EQ(b.Affectations()->NumeroAffectation(ae, b.ServeursDonnees()->NumeroMonoServeur()), 0u);
  const std::uint32_t pe = b.Utilisateurs()->NumeroDepuisLoginEnClair("PE");
  ASSERT_NE(pe, 0u);
  TypeAffectationUtilisateur a;
  ASSERT_TRUE(b.Affectations()->LireAffectationUtilisateur(
      b.Affectations()->NumeroAffectation(pe, b.ServeursDonnees()->NumeroMonoServeur()), a));
  EXPECT_EQ(a.NumeroGroupeUtilisateurs, conseillers);
}

TEST_F(ConversionGroupes, UnRenommageRefuseEstLaisse)
{
  // The name the surveillants' group would take is held by another origin's group.
  const std::uint32_t surveillants = Creer(*FServeur->Base().Groupes(), "Surveillants", GA_Modif, OCGU_Surveillant);
  // OCGU_CPE keeps this group from being moved aside to "_0" as a user's group would be, so the
  // name stays taken and the server has to refuse the rename.
  Creer(*FServeur->Base().Groupes(), "Assistants d'éducation", GA_Modif, OCGU_CPE);
  TBaseXiUTI& b = Copie();
  b.CreerArticlesInitiaux(nullptr, false);
  NouveauRef<TConvertisseurGroupeUtilisateurAvant6_0_0_0>(&b)->Convertir();
  EXPECT_EQ(Nom(b, surveillants), "Surveillants");
  // The account is still made and assigned.
  const std::uint32_t ae = b.Utilisateurs()->NumeroDepuisLoginEnClair("AE");
  TypeAffectationUtilisateur a;
  ASSERT_TRUE(b.Affectations()->LireAffectationUtilisateur(
      b.Affectations()->NumeroAffectation(ae, b.ServeursDonnees()->NumeroMonoServeur()), a));
  // The assignment goes by the group's number, found from its origin, so it does not matter that
  // the group kept its old name.
  EXPECT_EQ(a.NumeroGroupeUtilisateurs, surveillants);
}

TEST_F(ConversionGroupes, EnregistrementSelonLaVersion)
{
  Copie();
  TNetBaseUTI& net = *FGestion->GetNetBaseUTI();
  // The null pointer only carries a type into the generic lambda and is never dereferenced. The
  // codec is looked up by name at each call, because applying another version may put a different
  // one in its place.
  auto est = [&](auto* AType) {
    using C = std::remove_pointer_t<decltype(AType)>;
    return dynamic_cast<C*>(net.NetDonneeParNom("GroupeUtilisateurs")) != nullptr;
  };
  // French bases of 6.0.0.0 and later have nothing to convert.
  net.AppliquerVersion({6, 0, 0, 0}, true);
  ASSERT_NE(net.Convertisseurs(), nullptr);
  EXPECT_FALSE(net.Convertisseurs()->ContainsKey(TConvertisseurGroupeUtilisateurAvant6_0_0_0::cNom));
  // Each older layout serves the versions below the one in its name. 3.0.0 is read with
  // Avant_3_0_1, but 3.0.1 is no longer before 3.0.1 and gets Avant_3_0_2; likewise 3.5.0 gets
  // Avant_4_0_0 and 4.0.1 gets Avant_4_0_2.
  net.AppliquerVersion({3, 0, 0}, true);
  EXPECT_TRUE(est(static_cast<TNetGroupeUtilisateursAvant_3_0_1*>(nullptr)));
  net.AppliquerVersion({3, 0, 1}, true);
  EXPECT_TRUE(est(static_cast<TNetGroupeUtilisateursAvant_3_0_2*>(nullptr)));
  net.AppliquerVersion({3, 5, 0}, true);
  EXPECT_TRUE(est(static_cast<TNetGroupeUtilisateursAvant_4_0_0*>(nullptr)));
  // Bit 0 of the relay's group options is set: the administration origin stays.
  EXPECT_EQ(dynamic_cast<TLectureGroupesUtilisateurs*>(net.NetDonneeParNom("GroupeUtilisateurs"))->ActionOrigineAdministration(),
            nullptr);
  EXPECT_TRUE(net.Convertisseurs()->ContainsKey(TConvertisseurGroupeUtilisateurAvant6_0_0_0::cNom));
  net.AppliquerVersion({4, 0, 1}, true);
  EXPECT_TRUE(est(static_cast<TNetGroupeUtilisateursAvant_4_0_2*>(nullptr)));
  net.AppliquerVersion({5, 0, 0}, true);
  EXPECT_TRUE(est(static_cast<TNetGroupeUtilisateursAvant_8_0_4*>(nullptr)));
  net.AppliquerVersion({8, 0, 3}, true);
  // From 5.0.0 up to 8.0.3 the layout is the same. Rows are not yet enciphered at 8.0.3, while
  // they are at 8.0.10.
  EXPECT_TRUE(est(static_cast<TNetGroupeUtilisateursAvant_8_0_4*>(nullptr)));
  EXPECT_FALSE(static_cast<TNetXi*>(net.NetDonneeParNom("GroupeUtilisateurs"))->InfosArticle().PersistanceChiffree);
  net.AppliquerVersion({8, 0, 10}, true);
  EXPECT_TRUE(est(static_cast<TNetGroupeUtilisateurs*>(nullptr)));
  const TypeInfosArticle& infos = static_cast<TNetXi*>(net.NetDonneeParNom("GroupeUtilisateurs"))->InfosArticle();
  EXPECT_TRUE(infos.PersistanceChiffree);
  EXPECT_EQ(infos.SensibiliteDonnees, SD_Sensible);
}

// Without bit 0 of the group options, groups of files older than 5.0.1 lose the administration origin.
TEST(Groupes, ActionDOrigineSelonLesOptions)
{
  for (std::uint8_t options : {0, 1})
  {
    TBaseXiUTI xi(0, nullptr, nullptr, options);
    // The base is built before the net base that works on it, and is declared first so that it is
    // destroyed last.
    xi.Construire();
    TPossede<TNetBaseUTI> net(Nouveau<TNetBaseUTI>(0, &xi, 0, nullptr));
    net->Initialiser();
    auto action = [&] {
      return dynamic_cast<TLectureGroupesUtilisateurs*>(net->NetDonneeParNom("GroupeUtilisateurs"))->ActionOrigineAdministration();
    };
    net->AppliquerVersion({5, 0, 0}, false);
    // 5.0.0 is before the limit, so the option decides: 0 gives an action, 1 gives none. At 5.0.1
    // there is none for either value. The cast makes the message show a number, as a uint8_t would
    // be printed as a character.
    EXPECT_EQ(action() != nullptr, options == 0) << int(options);
    net->AppliquerVersion({5, 0, 1}, false);
    EXPECT_EQ(action(), nullptr) << int(options);
  }
}
