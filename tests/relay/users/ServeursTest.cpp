/*
 * Checks the tables of data servers and secondary servers: which rows they accept, which they let
 * go, and how their states and their file forms are converted. TServeurs builds both tables, the
 * second on top of the first, with one codec over each; its Donnee and Secondaire add rows and
 * return the row number, or 0 when the table refuses. The tests then call the tables or the codecs
 * directly. States travel apart from the rows, through a memory stream that holds the data
 * servers' block and then the secondary servers' block, and must be read in that order. The old
 * layouts are tested with codecs built inside the tests that need them.
 */
#include <gtest/gtest.h>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Guid.h"
#include "framework/database/net/Convertisseurs.h"
#include "relay/users/ServeursSecondaires.h"

namespace
{
// The two server tables with the codecs of today's layout, outside any base: the
// codecs are the tables' persistence, as in a base.
struct TServeurs
{
  // The order of these members matters: Secondaires takes the address of Donnees and the codecs
  // take the addresses of both tables. Destruction runs the other way, so the codecs go before the
  // tables they point to.
  TXiServeurDonnees Donnees;
  TXiServeurSecondaire Secondaires{&Donnees};
  TPossede<TNetServeurDonnees> NetDonnees{
      Nouveau<TNetServeurDonnees>(nullptr, &Donnees, "ServeurDonnees", std::vector<std::uint32_t>{1}, 260u, TypeInfosArticle{})};
  TPossede<TNetServeurSecondaire> NetSecondaires{Nouveau<TNetServeurSecondaire>(
      nullptr, &Secondaires, "ServeurSecondaire", std::vector<std::uint32_t>{1}, 120u, TypeInfosArticle{})};

  TServeurs()
  {
    Donnees.DeclarerReferencements(0);
    Secondaires.DeclarerReferencements(1);
  }
  // Defaut fills the row before the chosen fields are set, so whatever a test doesn't name has the
  // table's default value. Each call draws a new GUID, so a refusal comes from the names and not
  // from a repeated GUID.
  std::uint32_t Donnee(const std::string& ANom, const std::string& ANomPublie = {})
  {
    TypeServeurDonnees s;
    Donnees.Defaut(s);
    s.GUID = TKVFactoryGUID::CreateGUID();
    s.NomSysteme = ANom;
    s.NomPublie = ANomPublie;
    return Creer(Donnees, s);
  }
  // AServeur is a row number of Donnees and is passed on unchecked, so that tests can offer 0 or a
  // number with no row and see the table refuse it.
  std::uint32_t Secondaire(std::uint32_t AServeur, TypeGenreServeurSecondaire AGenre, const std::string& ANomPublie)
  {
    TypeServeurSecondaire s;
    Secondaires.Defaut(s);
    s.GUID = TKVFactoryGUID::CreateGUID();
    s.NumeroServeurDonnees = AServeur;
    s.Genre = AGenre;
    s.NomPublie = ANomPublie;
    return Creer(Secondaires, s);
  }
  // Turns a refusal by exception into 0, which no created row has as its number, so tests can
  // compare plain numbers. The reason for the refusal is lost; a test that cares about it must
  // call the table itself. ALigne is a copy, so the caller's row stays as it was.
  template <class T>
  static std::uint32_t Creer(TXiClientServeur<T>& ATable, T ALigne)
  {
    try
    {
      return ATable.CreerArticle(ALigne);
    }
    catch (const Exception&)
    {
      return 0;
    }
  }
  // Two blocks follow each other in one stream: LireEtats has to take them in this same order.
  void EcrireEtats(TMemoryStream& AFlux)
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&AFlux, false));
    NetDonnees->EcrireEtats(f.get());
    NetSecondaires->EcrireEtats(f.get());
  }
  void LireEtats(TMemoryStream& AFlux)
  {
    // Writing leaves the position at the end of the stream. Going back to 0 also lets one stream
    // be read into several pairs of tables, as BlocsDEtatsRefuses does.
    AFlux.SetPosition(0);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&AFlux, false));
    NetDonnees->LireEtats(f.get());
    NetSecondaires->LireEtats(f.get());
  }
};

// Bytes 1, 2, 3 and so on up to N. A longer array starts with the same bytes as a shorter one,
// which NotificationDEtat relies on to compare 20 bytes with 16.
TBytes Octets(std::size_t N)
{
  TBytes r(N);
  for (std::size_t i = 0; i < N; ++i) r[i] = static_cast<std::uint8_t>(i + 1);
  return r;
}
}  // namespace

TEST(ServeursDonnees, ClesUniques)
{
  TServeurs s;
  EXPECT_NE(s.Donnee("A"), 0u);
  EXPECT_NE(s.Donnee("B"), 0u);      // any number of empty published names
  EXPECT_NE(s.Donnee("C", "Public"), 0u);
  // The system name D is new, so the refusal can only come from the published name already taken
  // by C.
  EXPECT_EQ(s.Donnee("D", "Public"), 0u);
  EXPECT_EQ(s.Donnee("A"), 0u);      // the system name is unique
  // Rows are numbered from 1 in the order of creation, so this is server A.
  TypeServeurDonnees a = s.Donnees.ServeurDonnees(1);
  EXPECT_EQ(s.Donnees.ChercherParGUID(a.GUID), 1u);
  EXPECT_EQ(s.Donnees.ChercherParGUID(TKVFactoryGUID::CreateGUID()), 0u);
  // Donnee doesn't set this field: true is the value a new row gets by default.
  EXPECT_TRUE(a.Synchronise);
}

TEST(ServeursDonnees, MonoServeur)
{
  TServeurs s;
  s.Donnees.ActiverModeMonoServeur();
  const std::uint32_t mono = s.Donnee("MonoServeur");
  const std::uint32_t autre = s.Donnee("Autre");
  // Creating a row in single-server mode doesn't by itself name it as the single server here; the
  // number is given explicitly, and the refused deletion below depends on it.
  s.Donnees.SetNumeroMonoServeur(mono);
  EXPECT_EQ(s.Donnees.ChercherParNomSysteme("MonoServeur"), mono);
  // The single data server stays; its state still changes.
  EXPECT_FALSE(s.Donnees.SupprimerArticles(&mono, 0));
  s.Donnees.ModifierEtat(mono, ES_EnService, Octets(16));
  EXPECT_EQ(s.Donnees.ServeurDonnees(mono).Etat, ES_EnService);
  // The protection covers the single server alone: another row can still be deleted in this mode.
  EXPECT_TRUE(s.Donnees.SupprimerArticles(&autre, 0));
  s.Donnees.Vider();
  // Emptying the table forgets which row was the single server, but the mode stays on.
  EXPECT_EQ(s.Donnees.NumeroMonoServeur(), 0u);
  EXPECT_TRUE(s.Donnees.ModeMonoServeur());
}

TEST(ServeursDonnees, NotificationDEtat)
{
  TServeurs s;
  const std::uint32_t d = s.Donnee("A");
  const std::uint32_t h = s.Secondaire(d, GSS_ServeurHttp, "web");
  const TBytes b = Octets(16);
  // 16 bytes (or more: the first 16) name the user; fewer are refused and change nothing.
  for (std::size_t taille : {std::size_t(16), std::size_t(20)})
  {
    s.Donnees.ModifierEtat(d, ES_Lance, Octets(taille));
    // With 20 bytes the expected user is still the one made of the first 16, so the four extra
    // bytes have no effect.
    EXPECT_EQ(s.Donnees.ServeurDonnees(d).UtilisePar, TGUID::DepuisOctets(b.data())) << taille;
    s.Secondaires.ModifierEtat(h, ES_Lance, Octets(taille));
    EXPECT_EQ(s.Secondaires.ServeurSecondaire(h).UtilisePar, TGUID::DepuisOctets(b.data())) << taille;
  }
  // One byte short, and then no byte at all. Both refused calls ask for ES_Arrete while the rows
  // are in ES_Lance, so a state changed before the length check would show in the last two lines.
  EXPECT_THROW(s.Donnees.ModifierEtat(d, ES_Arrete, Octets(15)), EConvertError);
  EXPECT_THROW(s.Secondaires.ModifierEtat(h, ES_Arrete, TBytes{}), EConvertError);
  EXPECT_EQ(s.Donnees.ServeurDonnees(d).Etat, ES_Lance);
  EXPECT_EQ(s.Secondaires.ServeurSecondaire(h).Etat, ES_Lance);
}

TEST(ServeursDonnees, AnciensPorts)
{
  struct Cas
  {
    const char* texte;
    std::uint16_t port;
  };
  // A number is cut to its low 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. Text that
  // isn't wholly a number, such as 12ab, gives 0, and so do an empty text and 99999999999, which
  // is too large for 32 bits.
  const Cas cas[] = {{"70000", 4464}, {"abc", 0}, {"8080", 8080}, {"", 0}, {"12ab", 0}, {"-1", 65535}, {"99999999999", 0}};
  for (const Cas& c : cas) EXPECT_EQ(PortStockeDepuisTexte(c.texte), c.port) << c.texte;

  // Through the codec of the old layout, every port text and every other field.
  TXiServeurDonnees donnees;
  TPossede<TNetServeurDonneesAvant_8_0_3> net(Nouveau<TNetServeurDonneesAvant_8_0_3>(
      nullptr, &donnees, "ServeurDonnees", std::vector<std::uint32_t>{1}, 260u, TypeInfosArticle{}));
  TypeNetServeurDonneesAvant_8_0_3 ancien;
  ancien.Ident = 7;
  ancien.NomSysteme = "Ancien";
  ancien.ParametresPublicationV1.PortTcpEcoute = "70000";
  ancien.ParametresPublicationV1.PortTcpAdmin = "abc";
  ancien.ParametresPublicationV1.PortTcpPublic = "443";
  ancien.ParametresPublicationV1.NomMachineLocal = "poste";
  TypeServeurDonnees lu;
  // A null result means that the row was converted; anything else is an error for that row. The
  // port texts follow the rule above, hence 4464, 0 and 443 below.
  EXPECT_EQ(net->ConvertirNetVersArticle(&ancien, &lu, 0).get(), nullptr);
  EXPECT_EQ(lu.Ident, 7u);
  EXPECT_EQ(lu.NomSysteme, "Ancien");
  EXPECT_EQ(lu.ParametresPublication.PortTcpEcoute, 4464);
  EXPECT_EQ(lu.ParametresPublication.PortTcpAdmin, 0);
  EXPECT_EQ(lu.ParametresPublication.PortTcpPublic, 443);
  EXPECT_EQ(lu.ParametresPublication.NomMachineLocal, "poste");
  // Files of that layout are read, never written.
  TypeNetServeurDonneesAvant_8_0_3 ecrit;
  EXPECT_NE(net->ConvertirArticleVersNet(&lu, &ecrit, 1, 1).get(), nullptr);
}

TEST(ServeursDonnees, BlocsDEtatsAllerRetour)
{
  TServeurs a;
  const std::uint32_t d1 = a.Donnee("A");
  const std::uint32_t d2 = a.Donnee("B");
  a.Secondaire(d1, GSS_ServeurHttp, "web");
  a.Secondaire(d2, GSS_Zororo, "relais");
  a.Donnees.ModifierEtat(d2, ES_EnService, Octets(16));
  // Number 2 is the relay created just above, the second row of its table. Each table thus has one
  // row with a changed state and one still at its default.
  a.Secondaires.ModifierEtat(2, ES_Lance, Octets(16));
  TMemoryStream flux;
  a.EcrireEtats(flux);
  // Marker and count then 21 bytes per row, for each table.
  EXPECT_EQ(flux.GetSize(), 2 * (8 + 2 * (4 + 1 + 16)));

  // A fresh pair with the same rows gets the same states.
  TServeurs b;
  for (std::uint32_t n : a.Donnees.ListeNumeros()) b.Donnees.Ajouter(*a.Donnees.Ligne(n));
  for (std::uint32_t n : a.Secondaires.ListeNumeros())
  {
    TypeServeurSecondaire s = *a.Secondaires.Ligne(n);
    // The state and the user are cleared, so the secondary servers can only match the originals at
    // the end if the block was applied.
    s.Etat = ES_Arrete;
    s.UtilisePar = TGUID{};
    b.Secondaires.Ajouter(s);
  }
  b.LireEtats(flux);
  for (std::uint32_t n : a.Donnees.ListeNumeros())
  {
    EXPECT_EQ(b.Donnees.Ligne(n)->Etat, a.Donnees.Ligne(n)->Etat);
    EXPECT_EQ(b.Donnees.Ligne(n)->UtilisePar, a.Donnees.Ligne(n)->UtilisePar);
  }
  for (std::uint32_t n : a.Secondaires.ListeNumeros())
  {
    EXPECT_EQ(b.Secondaires.Ligne(n)->Etat, a.Secondaires.Ligne(n)->Etat);
    EXPECT_EQ(b.Secondaires.Ligne(n)->UtilisePar, a.Secondaires.Ligne(n)->UtilisePar);
  }
}

TEST(ServeursDonnees, BlocsDEtatsRefuses)
{
  TServeurs a;
  const std::uint32_t d1 = a.Donnee("A");
  const std::uint32_t d2 = a.Donnee("B");
  const std::uint32_t d3 = a.Donnee("C");
  // Every row is in service, so in the cases below a row found in ES_Arrete is one that the block
  // didn't reach.
  for (std::uint32_t n : {d1, d2, d3}) a.Donnees.ModifierEtat(n, ES_EnService, Octets(16));
  TMemoryStream flux;
  a.EcrireEtats(flux);

  // Another count: refused before any row changes.
  {
    // Two rows here against three in the block.
    TServeurs b;
    b.Donnee("A");
    b.Donnee("B");
    // Caught by hand because the text of the message is checked as well, which EXPECT_THROW
    // wouldn't do.
    try
    {
      b.LireEtats(flux);
      ADD_FAILURE() << "accepté";
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(std::string(e.what()), "décalage entre nombre d'articles");
    }
    for (std::uint32_t n : b.Donnees.ListeNumeros()) EXPECT_EQ(b.Donnees.Ligne(n)->Etat, ES_Arrete);
  }
  // An entry whose Ident names no row changes nothing; the next ones still apply.
  {
    TServeurs b;
    b.Donnee("A");
    b.Donnee("X");
    b.Donnee("B");
    b.Donnee("C");
    // X was created second and has Ident 2. Once it is deleted three rows are left, as many as the
    // block has entries, so the count is accepted and only the Idents differ.
    const std::uint32_t sansEtat = b.Donnees.ChercherParNomSysteme("X");
    b.Donnees.SupprimerArticles(&sansEtat, 0);  // Idents 1, 3 and 4 left; the block holds 1, 2 and 3
    b.LireEtats(flux);
    EXPECT_EQ(b.Donnees.ServeurDonnees(b.Donnees.NumeroDeIdent(1)).Etat, ES_EnService);
    EXPECT_EQ(b.Donnees.ServeurDonnees(b.Donnees.NumeroDeIdent(3)).Etat, ES_EnService);  // after the entry of Ident 2
    // Server C has Ident 4 here and 3 in the block: entries are matched by Ident and not by name
    // or position, so this row gets nothing.
    EXPECT_EQ(b.Donnees.ServeurDonnees(b.Donnees.NumeroDeIdent(4)).Etat, ES_Arrete);
  }
  // A damaged marker.
  {
    TServeurs b;
    TMemoryStream faux;
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&faux, false));
    // Both tables of b are empty and both counts are 0, so the count can't be the cause of the
    // refusal. Only the first marker is wrong; the second block has the right one.
    f->WriteInteger(0x04030201);
    f->WriteInteger(0);
    f->WriteInteger(TBlocEtatsServeurs::cMarqueur);
    f->WriteInteger(0);
    EXPECT_THROW(b.LireEtats(faux), Exception);
  }
}

TEST(ServeursSecondaires, ClesEtReference)
{
  TServeurs s;
  const std::uint32_t d = s.Donnee("A");
  const std::uint32_t d2 = s.Donnee("B");
  struct Cas
  {
    const char* nom;
    std::uint32_t serveur;
    TypeGenreServeurSecondaire genre;
    const char* nomPublie;
    bool accepte;
  };
  // The cases share the tables and build on each other, so their order matters. The key is the
  // data server, the kind and the published name together: the third case repeats all three of the
  // first and is refused, while the second changes the kind and the fourth the server. An empty
  // name counts like another, unlike in the data servers' table, so a second unnamed web service
  // on the same server is refused.
  const Cas cas[] = {
      {"HTTP", d, GSS_ServeurHttp, "public", true},
      {"relais du même nom", d, GSS_Zororo, "public", true},
      {"second HTTP du même nom", d, GSS_ServeurHttp, "public", false},
      {"même nom sur un autre serveur", d2, GSS_ServeurHttp, "public", true},
      {"service web sans nom", d, GSS_ServeurServiceWeb, "", true},
      {"second service web sans nom", d, GSS_ServeurServiceWeb, "", false},
      {"sans serveur de données", 0, GSS_ClientEchangeData, "x", false},
      {"serveur inexistant", 99, GSS_ClientEchangeData, "x", false},
  };
  // Secondaire returns 0 on refusal, so comparing with 0 gives the outcome to set against the
  // expected one.
  for (const Cas& c : cas) EXPECT_EQ(s.Secondaire(c.serveur, c.genre, c.nomPublie) != 0, c.accepte) << c.nom;
  EXPECT_EQ(s.Secondaires.ChercherParGUID(TKVFactoryGUID::CreateGUID()), 0u);
  // A data server that secondary servers work for stays.
  EXPECT_THROW(s.Donnees.SupprimerArticles(&d, 0), EExceptionReferencementArticleSurSuppression);
}

TEST(ServeursSecondaires, CodecsParIdent)
{
  TServeurs s;
  s.Donnee("A");
  const std::uint32_t d = s.Donnee("B");
  const std::uint32_t h = s.Secondaire(d, GSS_ServeurHttp, "web");
  TypeNetServeurSecondaire net;
  // Null means success, as for every conversion here. The test stops on a failure because net is
  // read just after.
  ASSERT_EQ(s.NetSecondaires->ConvertirArticleVersNet(s.Secondaires.Ligne(h), &net, 1, h).get(), nullptr);
  // The file form names the data server by its Ident, while the row in memory holds its number;
  // reading the row back has to find the number again from the Ident.
  EXPECT_EQ(net.IdentServeurDonnees, s.Donnees.IdentDeNumero(d));
  TypeServeurSecondaire lu;
  ASSERT_EQ(s.NetSecondaires->ConvertirNetVersArticle(&net, &lu, 0).get(), nullptr);
  EXPECT_EQ(lu.NumeroServeurDonnees, d);
  // An Ident naming no data server, or none, is a conversion error of the row.
  for (std::uint32_t ident : {0u, 77u})
  {
    // net is otherwise the row that has just been read without error, so the Ident alone causes
    // the refusal.
    net.IdentServeurDonnees = ident;
    EXPECT_NE(s.NetSecondaires->ConvertirNetVersArticle(&net, &lu, 0).get(), nullptr) << ident;
  }
  // The old layout: port texts.
  TPossede<TNetServeurSecondaireAvant_8_0_3> ancien(Nouveau<TNetServeurSecondaireAvant_8_0_3>(
      nullptr, &s.Secondaires, "ServeurSecondaire", std::vector<std::uint32_t>{1}, 120u, TypeInfosArticle{}));
  TypeNetServeurSecondaireAvant_8_0_3 vieux;
  vieux.Ident = 5;
  vieux.Genre = GSS_Zororo;
  // The old layout also refers to the data server by Ident, so an existing one is needed for the
  // conversion to succeed.
  vieux.IdentServeurDonnees = s.Donnees.IdentDeNumero(d);
  vieux.ParametresPublicationV1.PortTcpEcoute = "8080";
  ASSERT_EQ(ancien->ConvertirNetVersArticle(&vieux, &lu, 0).get(), nullptr);
  EXPECT_EQ(lu.ParametresPublication.PortTcpEcoute, 8080);
  // lu has already served above, and this port text was not set in the old row: the conversion has
  // to write 0 for it.
  EXPECT_EQ(lu.ParametresPublication.PortTcpPublic, 0);
  EXPECT_EQ(lu.NumeroServeurDonnees, d);
}

TEST(ServeursDonnees, ProfilsDesAnciensFichiers)
{
  // p2 is a copy of p1 with another Ident and name, so both have the same port text and host. The
  // Idents 11 and 12 are the old ones that the translator maps to those of the data servers.
  TypeNetProfilServeurAvant_4_0_0 p1;
  p1.Ident = 11;
  p1.Nom = "Serveur 1";
  p1.PortTcpEcoute = "70000";
  p1.PosteHote = "poste1";
  TypeNetProfilServeurAvant_4_0_0 p2 = p1;
  p2.Ident = 12;
  p2.Nom = "Serveur 2";
  const std::string translateur = TNetProfilServeurAvant_4_0_0::cTranslateur;

  // Single-server mode, empty table: the first profile is the single data server, the second is given up.
  {
    TServeurs s;
    s.Donnees.ActiverModeMonoServeur();
    TPossede<TNetProfilServeurAvant_4_0_0> net(Nouveau<TNetProfilServeurAvant_4_0_0>(nullptr, &s.Donnees, 168u, TypeInfosArticle{}));
    // The codec calls this when it needs the single server. The function creates the row, declares
    // its number to the table and returns it; it captures s by reference, so s must outlive the
    // codec.
    net->DefinirCreationMonoServeur([&] {
      const std::uint32_t n = s.Donnee("MonoServeur");
      s.Donnees.SetNumeroMonoServeur(n);
      return n;
    });
    TDictionnaireConvertisseurs convertisseurs;
    convertisseurs.AjouterTranslateurCardinal(translateur);
    TRef<IResultat> r1 = net->ConvertirProfil(p1, &convertisseurs);
    // The profile is reported as given up, not as an error: the data server is created on the
    // side, and no row comes from the reading itself.
    EXPECT_TRUE(r1 && Supports<IAbandonLectureArticle>(r1.get()));
    // Checked before the second conversion, after which the translator no longer exists.
    EXPECT_EQ(convertisseurs.Translater(translateur, 11), s.Donnees.IdentDeNumero(s.Donnees.NumeroMonoServeur()));
    TRef<IResultat> r2 = net->ConvertirProfil(p2, &convertisseurs);
    EXPECT_TRUE(r2 && Supports<IAbandonLectureArticle>(r2.get()));
    EXPECT_EQ(s.Donnees.NombreArticles(), 1);
    // Ident 12 gets no translation: once a second profile has been given up in this mode, the
    // whole translator is gone, including the entry for 11.
    EXPECT_FALSE(convertisseurs.ContainsKey(translateur));
  }
  // Otherwise each profile becomes a data server of its name, port and host.
  {
    TServeurs s;
    TPossede<TNetProfilServeurAvant_4_0_0> net(Nouveau<TNetProfilServeurAvant_4_0_0>(nullptr, &s.Donnees, 168u, TypeInfosArticle{}));
    TDictionnaireConvertisseurs convertisseurs;
    convertisseurs.AjouterTranslateurCardinal(translateur);
    net->ConvertirProfil(p1, &convertisseurs);
    net->ConvertirProfil(p2, &convertisseurs);
    net->ConvertirProfil(p2, &convertisseurs);  // the same name again: given up, no translation added
    // Three conversions but two rows. The test stops here on a wrong count because the searches by
    // name below need both rows.
    ASSERT_EQ(s.Donnees.NombreArticles(), 2);
    const TypeServeurDonnees d = s.Donnees.ServeurDonnees(s.Donnees.ChercherParNomSysteme("Serveur 1"));
    EXPECT_EQ(d.NomPublie, "Serveur 1");
    // 70000 cut to 16 bits, as for the other old port texts.
    EXPECT_EQ(d.ParametresPublication.PortTcpEcoute, 4464);
    EXPECT_EQ(d.ParametresPublication.NomMachineLocal, "poste1");
    EXPECT_FALSE(d.GUID.empty());
    // Ident 12 still leads to the row of the first conversion of p2, in spite of the repeated one.
    EXPECT_EQ(convertisseurs.Translater(translateur, 12),
              s.Donnees.IdentDeNumero(s.Donnees.ChercherParNomSysteme("Serveur 2")));
  }
}
