// Profile streams of every stored layout of the users table, read by the codec the
// base chooses for their version into today's rows; the id-source rows older files
// carry inside their users, and the removal of the accounts no longer kept.
#include <gtest/gtest.h>

#include <functional>

#include "framework/core/BinaryFormatter.h"
#include "framework/core/Chaines.h"
#include "framework/database/net/NetBase.h"
#include "framework/transport/ChiffrementKovalin.h"
#include "relay/users/GroupesUtilisateurs.h"
#include "relay/users/IdSourceIdentifiant.h"
#include "relay/users/ImplGestionBaseUtilisateurs.h"
#include "relay/users/InstanciateurBaseUTI.h"
#include "relay/users/UtilisateursAnciens.h"
#include "tests/framework/database/net/BaseFichierTemoin.h"
#include "tools/ServeurBaseUtilisateursSimule.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace utilisateurs_anciens_test
{

namespace
{
// Writes stored rows of one layout as the section of a profile file holds them.
template <class TNet>
class TEcrivainSection : public TNetXiBaseUtilisateursType<TNet, TNet>
{
public:
  using TNetXiBaseUtilisateursType<TNet, TNet>::TNetXiBaseUtilisateursType;

protected:
  // The table's row and the stored row are the same type here, so both conversions are plain
  // copies and an old row reaches the stream exactly as the test filled it. The empty result means
  // no error.
  TRef<IResultat> LireArticleNet(const TNet& N, TNet& A, std::int32_t) override
  {
    A = N;
    return {};
  }
  TRef<IResultat> EcrireArticleNet(const TNet& A, TNet& N, std::int32_t, std::uint32_t) override
  {
    N = A;
    return {};
  }
};

// Adds nothing to the generic table, so an old row is held as it is, without the keys and
// references that the real users table declares.
template <class TNet>
struct TTableSection : TXiClientServeur<TNet>
{
};

// Fills a throwaway table and serialises it under the name "Utilisateur", the one that Lire asks
// the base for. The cipher must be that of the base that will read the stream, and AChiffre must
// agree with its version: false up to 8.0.9, true from 8.0.10. The table is declared before the
// section, which keeps its address, and so outlives it.
template <class TNet>
void EcrireSection(TStream* AFlux, const std::vector<TNet>& ALignes, IChiffreurBase* AChiffreur, bool AChiffre)
{
  TTableSection<TNet> table;
  for (const TNet& l : ALignes) table.Ajouter(l);
  TPossede<TEcrivainSection<TNet>> net(Nouveau<TEcrivainSection<TNet>>(
      nullptr, &table, "Utilisateur", std::vector<std::uint32_t>{1}, 148u,
      TypeInfosArticle{TRef<IChiffreurBase>(AChiffreur), AChiffre, SD_Sensible}));
  TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(AFlux, false));
  net->Serialiser(f.get(), nullptr);
}

// The legacy fixed buffer of a text, as hexadecimal.
std::string Hexa(std::u16string_view ATexte, std::size_t ATaille)
{
  // The buffer is four leading bytes followed by the text, padded with zeros. ATaille 68 leaves 64
  // bytes, or 32 UTF-16 units, and 28 leaves 24 bytes, or 12 units. The text must fit, for its
  // length is not checked here.
  TBytes clair(ATaille - 4, 0);
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    // Low byte first, then high byte: the letter a, 0x61, becomes 61 00.
    clair[2 * i] = static_cast<std::uint8_t>(ATexte[i]);
    clair[2 * i + 1] = static_cast<std::uint8_t>(ATexte[i] >> 8);
  }
  // These four bytes stay in clear at the head of the buffer and are also handed to ChiffrerFlux,
  // so the reader finds them where it needs them. The resize must come before that call, which
  // writes its output right after them.
  TBytes r{0x78, 0x56, 0x34, 0x12};
  r.resize(ATaille);
  ChiffrerFlux(clair.data(), r.data() + 4, clair.size(), r.data(), 4);
  return OctetsEnHexa(r.data(), r.size());
}

// The older layouts keep the enciphered value and a code of the comparison options. Both are taken
// from a login made as today, which is why Par can find the user again by its clear login.
TypeLoginChiffreV2 LoginV2(const char* A)
{
  const TypeLoginChiffre l = TypeLoginChiffre::Create(A);
  return {l.FValeurChiffree, OptionsVersCode(l.FModeComparaison)};
}
TypeMotDePasseChiffreV2 MotDePasseV2(const char* A)
{
  const TypeMotDePasseChiffre m = TypeMotDePasseChiffre::Create(A);
  return {m.FValeurChiffree, OptionsVersCode(m.FModeComparaison)};
}

// Initialiser runs before the login is set. No password is given, so the rows built with this
// helper carry a login only.
TypeSecretAuthentification Secret(const char* ALogin)
{
  TypeSecretAuthentification s;
  s.Initialiser();
  s.Login = TypeLoginChiffre::Create(ALogin);
  return s;
}

// Gathers the functions numbered 0 to 7 into one number, bit i for function i, so that a whole set
// is compared at once. The functions 0 and 2 give 0x05; a function numbered 8 or more would not
// appear.
std::uint32_t Bits(const TypeFonctionsUtilisateur& AFonctions)
{
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (AFonctions.Contient(static_cast<TypeFonctionUtilisateur>(i))) r |= 1u << i;
  return r;
}

// Each case goes through the same steps: Monter builds the base at a version, the test writes a
// section with Chiffreur(), Lire reads it and runs the converters, Par, Clair and IdSource look at
// the outcome, and Liberer takes everything down before the next Monter.
class UtilisateursAnciens : public ::testing::Test
{
protected:
  void TearDown() override { Liberer(); }
  // Does nothing to the base when none is mounted, so a loop may call it and TearDown call it
  // again. A new server is made each time; its users and its count of removals therefore start
  // afresh for the next case.
  void Liberer()
  {
    if (FGestion)
    {
      // The server must let go of the base before LibererBase ends it. This is called even if Lire
      // never ran, as in the test without the server's service.
      if (FBase) FServeur->NePlusSuivre(FBase);
      FGestion->LibererBase();
    }
    FGestion = nullptr;
    FBase = nullptr;
    FServeur = NouveauRef<TServeurBaseUtilisateursSimule>();
  }
  // A relay's base at that stored version, the stand-in publishing its services.
  void Monter(const TypeVersion& AVersion, TypeProduitKovalin AProduit = PKV_MIRELTO)
  {
    FInstanciateur = NouveauRef<TInstanciateurBaseUTIZororo>(NouveauRef<TMemorisationJetonLogin>(0), nullptr, nullptr, nullptr,
                                                             nullptr, AProduit, 0);
    FGestion = NouveauRef<TGestionBaseUtilisateurs>(nullptr, TRef<IInstanciateurPaireBaseUTI>(FInstanciateur.get()), nullptr,
                                                    nullptr, nullptr, std::string(), false);
    // The two pointers taken next belong to what FGestion has instantiated and are valid only
    // until Liberer. The version is applied before anything is read, because it chooses the codec.
    FGestion->InstancierBase();
    FBase = FGestion->GetBaseXiUTI();
    FNet = FGestion->GetNetBaseUTI();
    FNet->AppliquerVersion(AVersion, true);
    // The base's secret, as a file of its own would give it.
    FNet->DefinirGestionSecret(
        TGestionSecretChiffrementSymetrique::PourNouvelleBase(NouveauRef<bft::TAsymFixe>(), SCC_CertificatConfigure));
  }
  // Reads the section with the base's codec, then the converters run as at the end of a read;
  // the main server holds the same users.
  TRef<IResultat> Lire(TMemoryStream& AFlux)
  {
    auto* net = dynamic_cast<TNetXi*>(FNet->NetDonneeParNom("Utilisateur"));
    // Expected, not required: the fatal assertions of Google Test cannot be used in a function
    // that returns a value.
    EXPECT_NE(net, nullptr);
    AFlux.SetPosition(0);
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&AFlux, false));
    net->Deserialiser(f.get(), nullptr);
    // Each user is copied into the server's base and must receive the same number there, so that
    // both sides mean the same row by it.
    for (std::uint32_t n : FBase->Utilisateurs()->ListeNumeros())
      EXPECT_EQ(FServeur->Base().Utilisateurs()->Ajouter(FBase->Utilisateurs()->Utilisateur(n)), n);
    // Following begins only once both bases hold the same rows. From then on, a removal that the
    // converters ask of the server also reaches the base under test.
    FServeur->SuivrePar(FBase);
    if (!FNet->Convertisseurs()) return {};
    // The groups' one-time conversion of older French bases is not this table's: it needs the
    // data server and groups that only a whole base has.
    FNet->Convertisseurs()->Supprimer(TConvertisseurGroupeUtilisateurAvant6_0_0_0::cNom);
    return FNet->Convertisseurs()->TraiterPostLecture();
  }
  // A missing user is reported with its login and replaced by an empty one, so the checks that
  // follow fail one by one and row 0 is never read.
  TypeUtilisateur Par(const char* ALogin)
  {
    const std::uint32_t n = FBase->Utilisateurs()->NumeroDepuisLoginEnClair(ALogin);
    EXPECT_NE(n, 0u) << ALogin;
    return n ? FBase->Utilisateurs()->Utilisateur(n) : TypeUtilisateur();
  }
  // The fields of a user are deciphered at normal sensitivity, whereas the section as a whole is
  // declared SD_Sensible; the two settings are separate.
  std::string Clair(const TypeChaineChiffree& A) { return FBase->Utilisateurs()->DechiffrerChaine(A, SD_Normale); }
  // Returns "-" when the user has no row for that source, which sets a missing row apart from one
  // whose identifier is empty.
  std::string IdSource(const char* ALogin, TypeSrcIdentifiant ASource)
  {
    TXiIdSourceIdentifiant* t = FBase->IdSourcesIdentifiants();
    const std::uint32_t n = t->NumeroDepuisUtilisateurEtSource(FBase->Utilisateurs()->NumeroDepuisLoginEnClair(ALogin), ASource);
    return n ? t->IdSourceIdentifiant(n).Identifiant.Valeur() : std::string("-");
  }
  // The cipher of the base now mounted. Ask for it after Monter, since each case has a base and a
  // secret of its own.
  IChiffreurBase* Chiffreur() { return FBase->ChiffreurBase(); }

  TRef<TServeurBaseUtilisateursSimule> FServeur = NouveauRef<TServeurBaseUtilisateursSimule>();
  TRef<TInstanciateurBaseUTIZororo> FInstanciateur;
  TRef<TGestionBaseUtilisateurs> FGestion;
  TBaseXiUTI* FBase = nullptr;
  TNetBaseUTI* FNet = nullptr;
};

// Ecrire runs after Monter, as it needs the base's cipher, and Verifier after Lire, on the base
// still mounted.
struct TCas
{
  TypeVersion Version;
  std::function<void(TStream*, IChiffreurBase*)> Ecrire;
  std::function<void()> Verifier;
};
}  // namespace

TEST_F(UtilisateursAnciens, UnFluxParFormatStocke)
{
  // Builds the row that the later cases share: a name, a secret and the base function. The Ident
  // is left for each case to set.
  auto net8 = [](const char* ALogin, const char* ANom) {
    TypeNetUtilisateurAvant_8_0_2 u;
    u.Nom = ANom;
    u.SecretAuthentification = Secret(ALogin);
    u.FonctionsUtilisateur = {FU_UtilisateurBase};
    return u;
  };
  // The version of a case chooses the codec, and the row type written must be the one that codec
  // reads: Avant_3_0_1 for 3.0.0, Avant_8_0_0 for 7.5.0, Avant_8_0_5 for 8.0.4. Most rows differ
  // in a field or two that their layout changes, and the checks look at those.
  const std::vector<TCas> cas = {
      {{3, 0, 0},
       [](TStream* F, IChiffreurBase* C) {
         // The second value is the old kind of user: 0 for the administrator, 1 for the guest, 4
         // for a standard user. The second of the two flags adds the function 0x04, which is why
         // it is true for the administrator and false for Dupont, who ends up with 1 alone.
         TypeNetUtilisateurAvant_3_0_1 admin{1, 0, "Admin", Hexa(u"admin", 68), Hexa(u"secret", 28), true, true, "a@ecole.fr", "ldap.admin"};
         TypeNetUtilisateurAvant_3_0_1 invite{2, 1, "Invite", Hexa(u"invite", 68), Hexa(u"x", 28), true, false, "", ""};
         TypeNetUtilisateurAvant_3_0_1 dupont{3, 4, "Dupont", Hexa(u"jdupont", 68), Hexa(u"y", 28), true, false, "", ""};
         EcrireSection<TypeNetUtilisateurAvant_3_0_1>(F, {admin, invite, dupont}, C, false);
       },
       [this] {
         const TypeUtilisateur admin = Par("admin");
         // 0xC7 is 0xC3, which the old super-administrator kind gives, plus 0x04 from the flag.
         EXPECT_EQ(Bits(admin.FonctionsUtilisateur), 0xC7u);  // base, network, potential, super, historical
         EXPECT_EQ(admin.Nom, "Admin");
         EXPECT_TRUE(admin.SecretAuthentification.EstUnMotDePasseNonVide());
         EXPECT_EQ(Clair(admin.Email), "a@ecole.fr");
         EXPECT_EQ(IdSource("admin", SI_LDap), "ldap.admin");
         EXPECT_EQ(IdSource("admin", SI_Cas), "-");
         EXPECT_EQ(FBase->Utilisateurs()->NumeroDepuisLoginEnClair("invite"), 0u);
         // The guest's row is given up with the reason, which the table does not count as an error.
         auto* codec = dynamic_cast<TNetUtilisateurAvant_3_0_1*>(FNet->NetDonneeParNom("Utilisateur"));
         // Lire shows only that the guest is missing, so the converter is called directly here to
         // see why: the result carries the interface that marks a row as given up, with its
         // message.
         ASSERT_NE(codec, nullptr);
         TypeNetUtilisateurAvant_3_0_1 invite{9, 1, "Invite2", Hexa(u"invite2", 68), Hexa(u"x", 28), true, false, "", ""};
         TypeUtilisateur lu;
         TRef<IResultat> r = codec->ConvertirNetVersArticle(&invite, &lu, 0);
         ASSERT_TRUE(r && Supports<IAbandonLectureArticle>(r.get()));
         EXPECT_EQ(r->GetMessage(), "Ne gère plus ce genre d'utilisateur");
         EXPECT_EQ(Bits(Par("jdupont").FonctionsUtilisateur), 1u);
         EXPECT_EQ(FBase->Utilisateurs()->NombreArticles(), 2);
       }},
      {{3, 0, 1},
       [](TStream* F, IChiffreurBase* C) {
         // Kind 4 gives the base function, 0x01, and the second flag adds 0x04, hence the 0x05
         // expected below.
         TypeNetUtilisateurAvant_3_0_2 u{1, 4, "Durand", Hexa(u"pdurand", 68), Hexa(u"z", 28), true, true, "", "", 7};
         EcrireSection<TypeNetUtilisateurAvant_3_0_2>(F, {u}, C, false);
       },
       [this] { EXPECT_EQ(Bits(Par("pdurand").FonctionsUtilisateur), 0x05u); }},
      {{3, 0, 2},
       [](TStream* F, IChiffreurBase* C) {
         TypeNetUtilisateurAvant_3_0_3 u{1, 4, "M.", "Durand", "Paul", Hexa(u"pdurand", 68), Hexa(u"z", 28), true, false,
                                         "", "01 02 03 04 05", "", "", "cas.durand", 7};
         EcrireSection<TypeNetUtilisateurAvant_3_0_3>(F, {u}, C, false);
       },
       [this] {
         const TypeUtilisateur u = Par("pdurand");
         EXPECT_EQ(u.Prenom, "Paul");
         // The number was stored as "01 02 03 04 05"; its spaces are dropped on reading.
         EXPECT_EQ(Clair(u.TelephoneFixe.FNumero), "0102030405");
         EXPECT_EQ(IdSource("pdurand", SI_Cas), "cas.durand");
       }},
      {{3, 0, 3},
       [](TStream* F, IChiffreurBase* C) {
         // From this layout on, the login and password are no longer hexadecimal buffers but an
         // enciphered value with its options, and the kind of user is written by name.
         TypeNetUtilisateurAvant_4_0_1 u{1, OGU_Standard, "", "Durand", "", LoginV2("pdurand"), MotDePasseV2("z"), true, false,
                                         "p@ecole.fr", "", "", "", "", 0};
         EcrireSection<TypeNetUtilisateurAvant_4_0_1>(F, {u}, C, false);
       },
       [this] { EXPECT_EQ(Clair(Par("pdurand").Email), "p@ecole.fr"); }},
      {{4, 0, 1},
       [](TStream* F, IChiffreurBase* C) {
         TypeNetUtilisateurAvant_4_0_2 u{1, OGU_Standard, "", "Durand", "", LoginV2("pdurand"), MotDePasseV2("z"), false, true,
                                         false, "", "", "0611", "", "", 0};
         EcrireSection<TypeNetUtilisateurAvant_4_0_2>(F, {u}, C, false);
       },
       [this] { EXPECT_EQ(Clair(Par("pdurand").TelephonePortable.FNumero), "0611"); }},
      {{4, 0, 2},
       [](TStream* F, IChiffreurBase* C) {
         // The country code is now stored apart from the number, so it is the code, 33, that is
         // checked on the way back.
         TypeNetUtilisateurAvant_4_0_3 u{1, OGU_Standard, "", "Durand", "", LoginV2("pdurand"), MotDePasseV2("z"), false, true,
                                         false, "", TypeTelephone::Create("33", "0102"), {}, "", "", 0};
         EcrireSection<TypeNetUtilisateurAvant_4_0_3>(F, {u}, C, false);
       },
       [this] { EXPECT_EQ(Clair(Par("pdurand").TelephoneFixe.FIndicatif), "33"); }},
      {{5, 0, 0},
       [](TStream* F, IChiffreurBase* C) {
         TypeNetUtilisateurAvant_6_0_0 u;
         u.Ident = 4;
         u.GenreUtilisateur = OGU_Standard;
         u.Nom = "Dupont";
         u.LoginUtilisateur = LoginV2("jdupont");
         u.MotDePasse = MotDePasseV2("secret");
         u.IdentifiantLDAP = "uid=jdupont";
         // The blanks around the CAS identifier are there on purpose: reading must remove them and
         // keep the capitals, giving "JDupont". Each of the two identifiers becomes a row of its
         // own in the id-source table.
         u.IdentifiantCAS = " JDupont ";
         EcrireSection<TypeNetUtilisateurAvant_6_0_0>(F, {u}, C, false);
       },
       [this] {
         EXPECT_EQ(IdSource("jdupont", SI_Cas), "JDupont");
         EXPECT_EQ(IdSource("jdupont", SI_LDap), "uid=jdupont");
         TXiIdSourceIdentifiant* t = FBase->IdSourcesIdentifiants();
         ASSERT_EQ(t->NombreArticles(), 2);
         // The CAS row first.
         EXPECT_EQ(t->IdSourceIdentifiant(t->ListeNumerosParIdent().front()).SourceIdentifiant, SI_Cas);
       }},
      {{6, 0, 0},
       [](TStream* F, IChiffreurBase* C) {
         TypeNetUtilisateurAvant_6_0_1 u;
         u.Ident = 1;
         u.GenreUtilisateur = OGU_Standard;
         u.Nom = "Dupont";
         u.LoginUtilisateur = TypeLoginChiffre::Create("jdupont");
         u.MotDePasse = TypeMotDePasseChiffre::Create("secret");
         u.Adresse1 = "1 rue des Lilas";
         EcrireSection<TypeNetUtilisateurAvant_6_0_1>(F, {u}, C, false);
       },
       [this] {
         const TypeUtilisateur u = Par("jdupont");
         // The old row was given the address as plain text, while today's row holds it enciphered,
         // so it is deciphered before being compared.
         EXPECT_EQ(Clair(u.Adresse1), "1 rue des Lilas");
         EXPECT_TRUE(u.SecretAuthentification.EstUnMotDePasseNonVide());
       }},
      {{7, 0, 0},
       [](TStream* F, IChiffreurBase* C) {
         TypeNetUtilisateurAvant_7_0_1 u;
         u.Ident = 1;
         u.GenreUtilisateur = OGU_SSO;
         u.Nom = "Sso";
         u.SecretAuthentification = Secret("sso");
         // The second row starts as a copy of the first and then changes its Ident, kind, name and
         // secret. Only this standard user survives the read; the single sign-on account is given
         // up, so one row remains.
         TypeNetUtilisateurAvant_7_0_1 v = u;
         v.Ident = 2;
         v.GenreUtilisateur = OGU_Standard;
         v.Nom = "Dupont";
         v.SecretAuthentification = Secret("jdupont");
         v.CodePostal = "74000";
         EcrireSection<TypeNetUtilisateurAvant_7_0_1>(F, {u, v}, C, false);
       },
       [this] {
         EXPECT_EQ(FBase->Utilisateurs()->NombreArticles(), 1);
         EXPECT_EQ(Clair(Par("jdupont").CodePostal), "74000");
       }},
      {{7, 5, 0},
       [net8](TStream* F, IChiffreurBase* C) {
         // Copies into the 7.5.0 layout the three fields that net8 fills, because the two layouts
         // are distinct types.
         auto u = [&](const char* L, const char* N) {
           TypeNetUtilisateurAvant_8_0_0 r;
           const TypeNetUtilisateurAvant_8_0_2 n = net8(L, N);
           r.Nom = n.Nom;
           r.SecretAuthentification = n.SecretAuthentification;
           r.FonctionsUtilisateur = n.FonctionsUtilisateur;
           return r;
         };
         TypeNetUtilisateurAvant_8_0_0 a = u("SPR", "Superviseur"), b = u("spr2", "Autre");
         a.Ident = 1;
         b.Ident = 2;
         EcrireSection<TypeNetUtilisateurAvant_8_0_0>(F, {a, b}, C, false);
       },
       [this] {
         // The user whose login is SPR receives the historical supervisor function though its
         // stored row did not have it; spr2, written the same way, does not.
         EXPECT_TRUE(Par("SPR").FonctionsUtilisateur.Contient(FU_SPRHistorique));
         EXPECT_FALSE(Par("spr2").FonctionsUtilisateur.Contient(FU_SPRHistorique));
       }},
      {{7, 5, 0},
       [net8](TStream* F, IChiffreurBase* C) {
         // Here the login is in lower case, and the name and functions are not filled in. Such a
         // row must not receive the historical supervisor function.
         TypeNetUtilisateurAvant_8_0_0 a;
         a.Ident = 1;
         a.SecretAuthentification = net8("spr", "").SecretAuthentification;
         EcrireSection<TypeNetUtilisateurAvant_8_0_0>(F, {a}, C, false);
       },
       [this] { EXPECT_FALSE(Par("spr").FonctionsUtilisateur.Contient(FU_SPRHistorique)); }},
      {{8, 0, 1},
       [net8](TStream* F, IChiffreurBase* C) {
         TypeNetUtilisateurAvant_8_0_2 u = net8("jdupont", "Dupont");
         u.Ident = 1;
         u.GestionDoubleAuthentification.Mode = MGDA_SaisieCodePIN;
         // The old field Temporaire must arrive in today's Temporaire_. The 8.0.3 case leaves it
         // unset and expects false.
         u.GestionDoubleAuthentification.Temporaire = true;
         u.IdentO365 = 9;
         EcrireSection<TypeNetUtilisateurAvant_8_0_2>(F, {u}, C, false);
       },
       [this] {
         const TypeUtilisateur u = Par("jdupont");
         EXPECT_EQ(u.GestionDoubleAuthentification.Mode, MGDA_SaisieCodePIN);
         EXPECT_TRUE(u.GestionDoubleAuthentification.Temporaire_);
       }},
      {{8, 0, 3},
       [](TStream* F, IChiffreurBase* C) {
         TypeNetUtilisateurAvant_8_0_4 u;
         u.Ident = 1;
         u.Nom = "Dupont";
         u.SecretAuthentification = Secret("jdupont");
         u.CaracteristiquesUtilisateur = {CU_ConnexionInterdite};
         u.GestionDoubleAuthentification.Mode = MGDA_NotificationSeulement;
         u.IdentO365 = 9;
         u.AutorisationAccesConsoleHebergement = true;
         EcrireSection<TypeNetUtilisateurAvant_8_0_4>(F, {u}, C, false);
       },
       [this] {
         const TypeUtilisateur u = Par("jdupont");
         EXPECT_EQ(u.GestionDoubleAuthentification.Mode, MGDA_NotificationSeulement);
         EXPECT_FALSE(u.GestionDoubleAuthentification.Temporaire_);
         EXPECT_TRUE(TXiUtilisateur::EstConnexionInterdite(u));
         EXPECT_TRUE(u.AutorisationAccesConsoleHebergement);
       }},
      {{8, 0, 4},
       [](TStream* F, IChiffreurBase* C) {
         TypeNetUtilisateurAvant_8_0_5 u;
         u.Ident = 1;
         u.Nom = "Dupont";
         u.SecretAuthentification = Secret("jdupont");
         u.GestionDoubleAuthentification.Mode = MGDA_Inactive;
         u.AutorisationAccesConsoleHebergement = true;
         EcrireSection<TypeNetUtilisateurAvant_8_0_5>(F, {u}, C, false);
       },
       [this] {
         const TypeUtilisateur u = Par("jdupont");
         EXPECT_EQ(u.GestionDoubleAuthentification.Mode, MGDA_Inactive);
         EXPECT_TRUE(u.AutorisationAccesConsoleHebergement);
       }},
  };
  // The base is mounted before the section is written, because the stream must be enciphered with
  // that base's own cipher. Liberer at the end lets the next version start from an empty base and
  // a new server.
  for (const TCas& c : cas)
  {
    SCOPED_TRACE(c.Version.EnChaine());
    Monter(c.Version);
    TMemoryStream flux;
    c.Ecrire(&flux, Chiffreur());
    TRef<IResultat> r = Lire(flux);
    EXPECT_FALSE(r && r->EstErreur());
    // Whatever the layout, a user read from a file must be marked as synchronised.
    for (std::uint32_t n : FBase->Utilisateurs()->ListeNumeros()) EXPECT_TRUE(FBase->Utilisateurs()->Utilisateur(n).Synchronise);
    c.Verifier();
    Liberer();
  }
}

// Up to 8.0.9 in clear, from 8.0.10 enciphered with the sensitive cipher; before 8.0.9 the
// first user marked removed goes, and for the primary product the first historical supervisor.
TEST_F(UtilisateursAnciens, ChiffrementEtComptesRetires)
{
  auto ligne = [](std::uint32_t AIdent, const char* ALogin, TypeFonctionsUtilisateur AFonctions) {
    TypeNetUtilisateur u;
    u.Ident = AIdent;
    // The name starts with "Nom ", so that "Nom garde" can be searched for in the bytes of the
    // stream.
    u.Nom = std::string("Nom ") + ALogin;
    u.SecretAuthentification = Secret(ALogin);
    u.FonctionsUtilisateur = AFonctions;
    return u;
  };
  // There are two users marked removed and two historical supervisors, so the cases can tell that
  // only the first of each pair goes: retire1 and not retire2, spr1 and not spr2.
  const std::vector<TypeNetUtilisateur> lignes = {
      ligne(1, "garde", {FU_UtilisateurBase}),           ligne(2, "retire1", {FU_UtilisateurBase, FU_Supprime}),
      ligne(3, "retire2", {FU_UtilisateurBase, FU_Supprime}), ligne(4, "spr1", {FU_UtilisateurBase, FU_SPRHistorique}),
      ligne(5, "spr2", {FU_UtilisateurBase, FU_SPRHistorique}),
  };
  auto contient = [](TMemoryStream& F, const std::string& ATexte) {
    const std::string octets(reinterpret_cast<const char*>(F.Memory()), static_cast<std::size_t>(F.GetSize()));
    return octets.find(ATexte) != std::string::npos;
  };
  struct Cas
  {
    TypeVersion version;
    TypeProduitKovalin produit;
    bool chiffre;
    std::vector<const char*> presents;
    std::vector<const char*> absents;
  };
  const Cas cas[] = {
      {{8, 0, 8, 3}, PKV_MIRELTO, false, {"garde", "retire2", "spr1", "spr2"}, {"retire1"}},
      {{8, 0, 8, 3}, PKV_MIRELTOPRIM, false, {"garde", "retire2", "spr2"}, {"retire1", "spr1"}},
      // From 8.0.9 on nobody is removed any more.
      {{8, 0, 9, 0}, PKV_MIRELTOPRIM, false, {"garde", "retire1", "retire2", "spr1", "spr2"}, {}},
      {{8, 0, 10}, PKV_MIRELTOPRIM, true, {"garde", "retire1", "retire2", "spr1", "spr2"}, {}},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.version.EnChaine() + (c.produit == PKV_MIRELTOPRIM ? " prim" : ""));
    Monter(c.version, c.produit);
    auto* net = dynamic_cast<TNetXi*>(FNet->NetDonneeParNom("Utilisateur"));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->InfosArticle().PersistanceChiffree, c.chiffre);
    EXPECT_EQ(net->InfosArticle().SensibiliteDonnees, SD_Sensible);
    TMemoryStream flux;
    EcrireSection<TypeNetUtilisateur>(&flux, lignes, Chiffreur(), c.chiffre);
    // The bytes are searched before the read, to make sure that the section really was written in
    // clear or enciphered as the case says.
    EXPECT_EQ(contient(flux, "Nom garde"), !c.chiffre);
    TRef<IResultat> r = Lire(flux);
    EXPECT_FALSE(r && r->EstErreur());
    for (const char* l : c.presents) EXPECT_NE(FBase->Utilisateurs()->NumeroDepuisLoginEnClair(l), 0u) << l;
    for (const char* l : c.absents) EXPECT_EQ(FBase->Utilisateurs()->NumeroDepuisLoginEnClair(l), 0u) << l;
    // The server counts the removals it was asked for: 1, 2, 0 and 0 for the four cases. The users
    // thus leave through the server and are not simply taken out of the local table.
    EXPECT_EQ(FServeur->NombreSuppressions(), static_cast<std::int32_t>(c.absents.size()));
    Liberer();
  }
}

// A base that publishes no users service: the old file is still read when nobody is to
// be removed; with someone to remove the converter's failure joins the read's result.
TEST_F(UtilisateursAnciens, ConvertisseurSansServiceDuServeur)
{
  for (bool aRetirer : {false, true})
  {
    // A version below 8.0.9, at which the converter that removes accounts still runs.
    Monter({8, 0, 5});
    TypeNetUtilisateur u;
    u.Ident = 1;
    u.SecretAuthentification = Secret("jdupont");
    u.FonctionsUtilisateur = aRetirer ? TypeFonctionsUtilisateur{FU_Supprime} : TypeFonctionsUtilisateur{FU_UtilisateurBase};
    TMemoryStream flux;
    EcrireSection<TypeNetUtilisateur>(&flux, {u}, Chiffreur(), false);
    // These lines do by hand what Lire does, but without copying the users to the server or making
    // it follow the base; that difference is the subject of the test.
    auto* net = dynamic_cast<TNetXi*>(FNet->NetDonneeParNom("Utilisateur"));
    TPossede<TBinaryFormatter> f(Nouveau<TBinaryFormatter>(&flux, false));
    flux.SetPosition(0);
    net->Deserialiser(f.get(), nullptr);
    TRef<IResultat> r = FNet->Convertisseurs()->TraiterPostLecture();
    EXPECT_EQ(r && r->EstErreur(), aRetirer) << aRetirer;
    // The user stays in both rounds: when its removal fails, the row is kept and the failure is
    // reported in the result.
    EXPECT_EQ(FBase->Utilisateurs()->NombreArticles(), 1);
    Liberer();
  }
}

TEST(UtilisateursAnciensGenres, FonctionsDepuisAncienGenre)
{
  // 0xC3 is bits 0, 1, 6 and 7. With the second argument true the same kind also has bit 2, as the
  // 3.0.0 case shows with 0xC7; for the standard kind, 0x01 becomes 0x05.
  EXPECT_EQ(Bits(FonctionsDepuisAncienGenre(OGU_SuperAdministrateur, false)), 0xC3u);
  EXPECT_EQ(Bits(FonctionsDepuisAncienGenre(OGU_Standard, true)), 0x05u);
  for (TypeOldGenreUtilisateur g : {OGU_Invite, OGU_ENT, OGU_SSO})
  {
    try
    {
      // These three kinds must throw, so the next line is reached only when one of them is wrongly
      // accepted. The message is the same one that the guest's row gives in the 3.0.0 case.
      FonctionsDepuisAncienGenre(g, true);
      ADD_FAILURE() << g;
    }
    catch (const EArticleAIgnorer& e)
    {
      EXPECT_EQ(e.Message(), "Ne gère plus ce genre d'utilisateur");
    }
  }
}

}  // namespace utilisateurs_anciens_test
