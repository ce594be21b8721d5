// The tables of the user base in a small base of tables: which codec each instantiator
// registers for the stored version of the base, and today's users codec both ways.
#include <gtest/gtest.h>

#include "framework/core/BinaryFormatter.h"
#include "framework/database/net/BaseXi.h"
#include "framework/database/net/NetBase.h"
#include "framework/transport/Chiffrement.h"
#include "relay/users/ServeursSecondaires.h"
#include "relay/users/UtilisateursAnciens.h"
#include "tests/framework/database/net/ChiffreurBaseFixe.h"
#include "tests/relay/users/TablesUtilisateurs.h"

// Checks which codec each table of the user base receives for a given stored version, then that
// rows and server states survive being written and read back. TMontage joins a base of tables to a
// net base that registers a codec for each tag; applying a version changes these codecs, and the
// tests look them up by tag to see their type. The last two tests do without that pair and build
// today's users codec directly over a set of tables. There, the table and the codec share one
// fixed cipher, without which the enciphered fields couldn't be read back.
KV_CLASSE_IMPL(tcs::TChiffreurBaseFixe)

namespace
{
// The base owns the tables. The members are plain pointers to them, null until CreerTables has run
// and valid as long as the base lives.
class TBaseXiServeursUtilisateurs : public TBaseXi
{
public:
  // The order counts: the secondary servers receive the table of data servers, and the users
  // receive countries, regions and towns. Moved above these, they would be built with null
  // pointers.
  void CreerTables() override
  {
    Modeles = Ajouter(std::make_unique<TXiModeleServeurDonnees>());
    Pays = Ajouter(std::make_unique<TXiPaysBU>());
    Regions = Ajouter(std::make_unique<TXiRegionBU>());
    Donnees = Ajouter(std::make_unique<TXiServeurDonnees>());
    Secondaires = Ajouter(std::make_unique<TXiServeurSecondaire>(Donnees));
    Villes = Ajouter(std::make_unique<TXiVilleBU>());
    Utilisateurs = Ajouter(std::make_unique<TXiUtilisateur>(Pays, Regions, Villes));
  }
  template <class T>
  T* Ajouter(std::unique_ptr<T> ATable)
  {
    // Taken before the move, which leaves ATable empty.
    T* t = ATable.get();
    AjouterTable(std::move(ATable));
    return t;
  }
  TXiModeleServeurDonnees* Modeles = nullptr;
  TXiPaysBU* Pays = nullptr;
  TXiRegionBU* Regions = nullptr;
  TXiServeurDonnees* Donnees = nullptr;
  TXiServeurSecondaire* Secondaires = nullptr;
  TXiVilleBU* Villes = nullptr;
  TXiUtilisateur* Utilisateurs = nullptr;
};

// The registration in the order and with the row-size hints of the user base.
class TNetBaseServeursUtilisateurs : public TNetBase
{
public:
  using TNetBase::TNetBase;

protected:
  // Eight registrations for seven tables: the server profile has no table of its own here, and the
  // cases below find its codec just for the oldest version.
  void EnregistrerNetDonneesCorps() override
  {
    TInstanciateurProfilServeur::Instancier(this, 168, false);
    TInstanciateurModeleServeurDonnees::Instancier(this, 50, false);
    TInstanciateurPaysBU::Instancier(this, 37, false);
    TInstanciateurRegionBU::Instancier(this, 15, false);
    TInstanciateurServeurDonnees::Instancier(this, 260, false);
    TInstanciateurServeurSecondaire::Instancier(this, 120, false);
    TInstanciateurVilleBU::Instancier(this, 31, false);
    TInstanciateurUtilisateur::Instancier(this, 148, false);
  }
};

// Base is declared after BaseXi, so it is destroyed first, while the tables it points to still
// exist.
struct TMontage
{
  TBaseXiServeursUtilisateurs BaseXi;
  TPossede<TNetBaseServeursUtilisateurs> Base;
  TMontage()
  {
    // The tables are created before the net base that is built over them.
    BaseXi.Construire();
    Base.reset(Nouveau<TNetBaseServeursUtilisateurs>(0, &BaseXi, 0, nullptr, nullptr));
    Base->Initialiser();
  }
  template <class T>
  bool Est(const char* ATag)
  {
    // The answer is false both for a tag without codec and for a codec of another type, so a false
    // alone doesn't tell which of the two it is.
    return dynamic_cast<T*>(Base->NetDonneeParNom(ATag)) != nullptr;
  }
};
}  // namespace

TEST(BaseTables, CodecsSelonLaVersionStockee)
{
  struct Cas
  {
    TypeVersion version;
    bool profils, modeles, geographie, serveursActuels;
    bool (*utilisateurs)(TCustomNetDonnee*);  // the users' codec of that version
  };
  // The argument serves to pass a type and its null value is never read. The plus sign turns the
  // lambda, which captures nothing, into a plain function pointer that Cas can hold.
  auto est = []<class T>(T*) { return +[](TCustomNetDonnee* D) { return dynamic_cast<T*>(D) != nullptr; }; };
  const Cas cas[] = {
      {{3, 9, 0}, true, false, false, false, est((TNetUtilisateurAvant_4_0_1*)nullptr)},
      {{5, 0, 0}, false, true, false, false, est((TNetUtilisateurAvant_6_0_0*)nullptr)},
      {{6, 0, 0, 0}, false, true, true, false, est((TNetUtilisateurAvant_6_0_1*)nullptr)},
      {{8, 0, 2, 9}, false, true, true, false, est((TNetUtilisateurAvant_8_0_4*)nullptr)},
      {{8, 0, 3}, false, true, true, true, est((TNetUtilisateurAvant_8_0_4*)nullptr)},
      {{8, 0, 11}, false, true, true, true, est((TNetUtilisateur*)nullptr)},
  };
  for (const Cas& c : cas)
  {
    // A new pair for each case, so a codec left by the previous version can't make the next one
    // pass.
    TMontage m;
    m.Base->AppliquerVersion(c.version, false);
    const std::string v = c.version.EnChaine();
    EXPECT_EQ(m.Est<TNetProfilServeurAvant_4_0_0>("ProfilServeur"), c.profils) << v;
    EXPECT_EQ(m.Est<TNetModeleServeurDonnees>("ModeleServeurDonnees"), c.modeles) << v;
    EXPECT_EQ(m.Est<TNetPaysBU>("PAYSBU"), c.geographie) << v;
    EXPECT_EQ(m.Est<TNetRegionBU>("REGIONBU"), c.geographie) << v;
    EXPECT_EQ(m.Est<TNetVilleBU>("VILLEBU"), c.geographie) << v;
    EXPECT_EQ(m.Est<TNetServeurDonnees>("ServeurDonnees"), c.serveursActuels) << v;
    // The exact opposite of the line above: the data servers have a codec in every case, old or
    // current. The secondary servers, below, have the current one or fail the lookup.
    EXPECT_EQ(m.Est<TNetServeurDonneesAvant_8_0_3>("ServeurDonnees"), !c.serveursActuels) << v;
    EXPECT_EQ(m.Est<TNetServeurSecondaire>("ServeurSecondaire"), c.serveursActuels) << v;
    EXPECT_TRUE(c.utilisateurs(m.Base->NetDonneeParNom("Utilisateur"))) << v;
  }
  // Users are enciphered as blocks from 8.0.10 on, with the sensitive cipher.
  TMontage m;
  m.Base->AppliquerVersion({8, 0, 9}, false);
  // Read through the base class, since at 8.0.9 nothing here has established the codec's exact
  // type.
  EXPECT_FALSE(static_cast<TNetXi*>(m.Base->NetDonneeParNom("Utilisateur"))->InfosArticle().PersistanceChiffree);
  m.Base->AppliquerVersion({8, 0, 10}, false);
  const TypeInfosArticle& infos = static_cast<TNetUtilisateur*>(m.Base->NetDonneeParNom("Utilisateur"))->InfosArticle();
  EXPECT_TRUE(infos.PersistanceChiffree);
  EXPECT_EQ(infos.SensibiliteDonnees, SD_Sensible);
}

// The states are stored apart from the rows. They are written from one base and read into another
// which holds the same server in a different state.
TEST(BaseTables, EtatsDesServeursDeLaBase)
{
  TMontage a;
  a.Base->AppliquerVersion({8, 0, 11}, false);
  TypeServeurDonnees s;
  a.BaseXi.Donnees->Defaut(s);
  s.GUID = "{G}";
  s.NomSysteme = "MonoServeur";
  const std::uint32_t n = a.BaseXi.Donnees->CreerArticle(s);
  // Sixteen bytes, the size of a GUID, with a value that differs from the empty one given to the
  // second base.
  a.BaseXi.Donnees->ModifierEtat(n, ES_EnService, TBytes(16, 7));
  TMemoryStream flux;
  {
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    EcrireEtatsServeurs(*a.Base, f.get());
  }
  TMontage b;
  b.Base->AppliquerVersion({8, 0, 11}, false);
  // The second base starts stopped and used by nobody, so finding ES_EnService and the same user
  // afterwards can come from nothing but the stream.
  s.Etat = ES_Arrete;
  s.UtilisePar = TGUID{};
  b.BaseXi.Donnees->Ajouter(s);
  flux.SetPosition(0);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  LireEtatsServeurs(*b.Base, f.get());
  EXPECT_EQ(b.BaseXi.Donnees->ServeurDonnees(1).Etat, ES_EnService);
  EXPECT_EQ(b.BaseXi.Donnees->ServeurDonnees(1).UtilisePar, a.BaseXi.Donnees->ServeurDonnees(n).UtilisePar);
}

TEST(BaseTables, CodecDesUtilisateurs)
{
  // 32 bytes for the AES key and 16 for the initialisation vector, one block. They are constant,
  // so the test runs the same way each time.
  std::vector<std::uint8_t> cle(32, 3), iv(16, 5);
  TRef<tcs::TChiffreurBaseFixe> chiffreur = NouveauRef<tcs::TChiffreurBaseFixe>(CreerChiffreurAesCbc(cle, iv));
  tbu::TTablesUtilisateurs t;
  // The table needs the cipher too: ChiffrerChaine and DechiffrerChaine below are its own methods.
  t.Utilisateurs.SetChiffreurBase(chiffreur);
  TypeVilleBU ville{0, "Annecy"};
  t.Villes.CreerArticle(ville);
  TypeVilleBU autre{0, "Lyon"};
  // The user's town is the second one created, so a conversion falling back on the first row would
  // be noticed.
  const std::uint32_t lyon = t.Villes.CreerArticle(autre);
  TPossede<TNetUtilisateur> net(Nouveau<TNetUtilisateur>(nullptr, &t.Utilisateurs, "Utilisateur", std::vector<std::uint32_t>{1}, 148u,
                                                         TypeInfosArticle{chiffreur, false, SD_Sensible}));
  TypeUtilisateur u;
  t.Utilisateurs.Defaut(u);
  u.Ident = 9;
  u.Nom = "Martin";
  u.SecretAuthentification.Login = TypeLoginChiffre::Create("pmartin");
  // The row holds the text already enciphered. It has to be deciphered with the same sensitivity,
  // SD_Normale here and in the checks below.
  u.Adresse1 = t.Utilisateurs.ChiffrerChaine("1 rue des Lilas", SD_Normale);
  u.Email = t.Utilisateurs.ChiffrerChaine("p@exemple.fr", SD_Normale);
  u.NumeroVille = lyon;
  u.GestionDoubleAuthentification.Mode = MGDA_SaisieCodePIN;
  TypeNetUtilisateur n;
  ASSERT_EQ(net->ConvertirArticleVersNet(&u, &n, 1, 1).get(), nullptr);
  EXPECT_EQ(n.NumeroVille, t.Villes.IdentDeNumero(lyon));  // stored by Ident
  TypeUtilisateur lu;
  ASSERT_EQ(net->ConvertirNetVersArticle(&n, &lu, 0).get(), nullptr);
  EXPECT_EQ(lu.NumeroVille, lyon);
  EXPECT_EQ(t.Utilisateurs.DechiffrerChaine(lu.Adresse1, SD_Normale), "1 rue des Lilas");
  EXPECT_EQ(t.Utilisateurs.DechiffrerChaine(lu.Email, SD_Normale), "p@exemple.fr");
  EXPECT_EQ(lu.SecretAuthentification.Login.Valeur(), "pmartin");
  EXPECT_EQ(lu.GestionDoubleAuthentification.Mode, MGDA_SaisieCodePIN);
  EXPECT_TRUE(lu.Synchronise);
  // A town Ident that names no row is a conversion error.
  n.NumeroVille = 99;
  // The table holds two towns and neither has this Ident. The other fields are still those of the
  // good row, so the town alone causes the error.
  EXPECT_NE(net->ConvertirNetVersArticle(&n, &lu, 0).get(), nullptr);
}

TEST(BaseTables, SectionDesUtilisateursRelue)
{
  std::vector<std::uint8_t> cle(32, 3), iv(16, 5);
  TRef<tcs::TChiffreurBaseFixe> chiffreur = NouveauRef<tcs::TChiffreurBaseFixe>(CreerChiffreurAesCbc(cle, iv));
  // Gives the cipher to a set of tables, then returns a codec over it. Both sides of the test go
  // through here: the reading tables need the same cipher as the writing ones, or the e-mail
  // couldn't be deciphered.
  auto codec = [&](tbu::TTablesUtilisateurs& T) {
    T.Utilisateurs.SetChiffreurBase(chiffreur);
    return TPossede<TNetUtilisateur>(Nouveau<TNetUtilisateur>(nullptr, &T.Utilisateurs, "Utilisateur", std::vector<std::uint32_t>{1},
                                                               148u, TypeInfosArticle{chiffreur, false, SD_Sensible}));
  };
  tbu::TTablesUtilisateurs a;
  TMemoryStream flux;
  {
    // Codec and formatter end with this block, so the section is complete before the second set of
    // tables reads it.
    TPossede<TNetUtilisateur> net = codec(a);
    TypeUtilisateur u;
    a.Utilisateurs.Defaut(u);
    u.Nom = "Martin";
    u.Prenom = "Paul";
    u.SecretAuthentification.Convertir(TypeLoginChiffre::Create("pmartin"), TypeMotDePasseChiffre::Create("Secret1"), true, false,
                                       TDateTime(), 3);
    u.FonctionsUtilisateur.Inclure(FU_SuperAdministrateur);
    u.Email = a.Utilisateurs.ChiffrerChaine("p@exemple.fr", SD_Normale);
    a.Utilisateurs.CreerArticle(u);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    net->Serialiser(f.get(), nullptr);
  }
  tbu::TTablesUtilisateurs b;
  TPossede<TNetUtilisateur> net = codec(b);
  // Back to the start of the section, since writing left the position at its end.
  flux.SetPosition(0);
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
  net->Deserialiser(f.get(), nullptr);
  ASSERT_EQ(b.Utilisateurs.NombreArticles(), 1);
  // The login was written in lower case and is searched in capitals: the search ignores case.
  const TypeUtilisateur lu = b.Utilisateurs.Utilisateur(b.Utilisateurs.NumeroDepuisLoginEnClair("PMARTIN"));
  const TypeUtilisateur ecrit = a.Utilisateurs.Utilisateur(1);
  EXPECT_EQ(lu.Ident, ecrit.Ident);
  EXPECT_EQ(lu.Prenom, "Paul");
  EXPECT_EQ(lu.FonctionsUtilisateur, ecrit.FonctionsUtilisateur);
  // The password is compared through its digest, against the one in the first set of tables, and
  // is never read in clear.
  EXPECT_EQ(lu.SecretAuthentification.GetEmpreinteNumerique().Valeur(), ecrit.SecretAuthentification.GetEmpreinteNumerique().Valeur());
  EXPECT_EQ(lu.SecretAuthentification.StatutMDP_, SMDP_Personnalise);
  // The e-mail is found by name and first name and deciphered by the second set of tables, so the
  // index and the cipher are both in working order after a reading.
  EXPECT_EQ(b.Utilisateurs.GetEmail(b.Utilisateurs.NumeroDepuisNomPrenom("Martin", "Paul")), "p@exemple.fr");
}
