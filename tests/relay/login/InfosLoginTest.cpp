/*
 * Checks the relay's login information and the byte-level pieces of its dialogue without any
 * server. The information is built over a small users table that keeps its subscribers, so a test
 * can change a row, send the notification by hand and see whether the login and digest follow. The
 * other tests cover copying, the rule between password and digest, the layout of the
 * authentication reply and which inputs change the key of each challenge cipher.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/security/ChiffreursDefiLogin.h"
#include "relay/login/InfosLogin.h"
#include "relay/users/Utilisateurs.h"

namespace {

// The users table as the relay's login information follows it.
class TSourceUtilisateurs : public TObjetInterfacable, public virtual ISourceUtilisateurs
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(ISourceUtilisateurs)
  TSourceUtilisateurs() : TObjetInterfacable(true) {}
  // Entries are keyed by the subscriber's identity: subscribing again under the same key replaces
  // the callback, and the same pointer is needed to unsubscribe.
  void AbonnerUtilisateurs(const void* AIdent, TypeCallbackNotificationXi ANotification) override
  {
    Abonnes[AIdent] = std::move(ANotification);
  }
  void DesabonnerUtilisateurs(const void* AIdent) override { Abonnes.erase(AIdent); }
  // On an unknown row it returns false and leaves the output as it was.
  bool LireUtilisateur(std::uint32_t ANumero, TypeUtilisateur& AUtilisateur) override
  {
    auto it = Lignes.find(ANumero);
    if (it == Lignes.end()) return false;
    AUtilisateur = it->second;
    return true;
  }
  std::map<const void*, TypeCallbackNotificationXi> Abonnes;
  std::map<std::uint32_t, TypeUtilisateur> Lignes;
};

// By default the secret given is a digest and the method is ML_Standard, the one that follows the
// users table. With a null source there is nothing to follow.
TRef<TInfosLoginKovalin> InfosRelais(ISourceUtilisateurs* ASource, TypeMethodeDeLogin AMethode = ML_Standard,
                                     TInfosLoginKovalin::TypeSecretDonne ASecret = TInfosLoginKovalin::sdEmpreinte)
{
  return NouveauRef<TInfosLoginKovalin>("{SERVICE}", GBD_BasePubliee, "", TypeLoginChiffre::Create("relais"), ASecret,
                                        TypeMotDePasseChiffre::Create("EMPREINTE"), ML_ModeAdministratif, AMethode,
                                        DemandeInvite, DJ_Non, ASource);
}

// Password and digest exclude each other: a digest that arrives later empties the password, so the
// two cannot disagree.
TEST(InfosLogin, UneEmpreinteDonneeVideLeMotDePasse)
{
  auto infos = InfosRelais(nullptr, ML_Standard, TInfosLoginKovalin::sdMotDePasse);
  EXPECT_EQ(infos->GetMotDePasse().Valeur(), "EMPREINTE");
  EXPECT_EQ(infos->GetEmpreinteNumerique().Valeur(), "");
  infos->SetEmpreinteNumerique(TypeMotDePasseChiffre::Create("ABCD"));
  EXPECT_EQ(infos->GetMotDePasse().Valeur(), "");
  EXPECT_EQ(infos->GetEmpreinteNumerique().Valeur(), "ABCD");
}

// The values set after construction (token, user, base identifier) differ from the constructor's,
// so the copy must read the current state and not the initial arguments.
TEST(InfosLogin, LaCopieGardeChaqueChampEtLeJeton)
{
  auto infos = InfosRelais(nullptr);
  const TGUID jeton = TGUID::Parse("{0B4D2E6A-1C3F-4A5B-9D7E-8F0A1B2C3D4E}");
  infos->SetJetonLogin(jeton);
  infos->AffecterUtilisateur(0, 42);
  infos->SetIdentifiantBase("BASE");
  // The cast selects the constructor that copies from the interface, so the copy can only take
  // what the interface exposes.
  auto copie = NouveauRef<TInfosLoginKovalin>(static_cast<IInfosLoginKovalin*>(infos.get()), nullptr);
  EXPECT_EQ(copie->GetJetonLogin(), jeton);
  EXPECT_EQ(copie->GetGUIDService(), "{SERVICE}");
  EXPECT_EQ(copie->GetGenreBaseDemandee(), GBD_BasePubliee);
  EXPECT_EQ(copie->GetIdentifiantBase(), "BASE");
  EXPECT_EQ(copie->GetModeLogin(), ML_ModeAdministratif);
  EXPECT_EQ(copie->GetStatutDemande(), DemandeInvite);
  EXPECT_EQ(copie->GetDemanderJeton(), DJ_Non);
  EXPECT_EQ(copie->GetLogin().Valeur(), "relais");
  EXPECT_EQ(copie->GetEmpreinteNumerique().Valeur(), "EMPREINTE");
  EXPECT_EQ(copie->GetIdentUtilisateur(), 42u);
}

// The relay's account is user 42 (kind 0), at row 7 of the users table.
TEST(InfosLogin, SuitLesModificationsDuCompteDuRelais)
{
  // The first row is the one change that must be followed; each later row alters a single
  // condition and must leave the information untouched.
  const struct
  {
    const char* Nom;
    std::uint8_t Genre;
    std::uint32_t Ident;
    TypeMethodeDeLogin Methode;
    TypeOperation Operation;
    std::uint32_t Ligne;
    bool Suivi;
  } cas[] = {
      {"le compte du relais modifié", 0, 42, ML_Standard, opApresModification, 7, true},
      {"un autre utilisateur modifié", 0, 43, ML_Standard, opApresModification, 7, false},
      {"un compte d'un autre genre", 1, 42, ML_Standard, opApresModification, 7, false},
      {"avant modification", 0, 42, ML_Standard, opAvantModification, 7, false},
      {"une création", 0, 42, ML_Standard, opApresCreation, 7, false},
      {"une ligne illisible", 0, 42, ML_Standard, opApresModification, 8, false},
      {"méthode service automatique : pas de suivi", 0, 42, ML_ServiceAuto, opApresModification, 7, false},
  };
  for (const auto& c : cas)
  {
    auto source = NouveauRef<TSourceUtilisateurs>();
    // Row 7 holds user 42 in every case. An information tied to user 43 thus reads a row that is
    // not its own, and row 8 does not exist, so reading it fails.
    source->Lignes[7].Ident = 42;
    auto infos = InfosRelais(source.get(), c.Methode);
    infos->AffecterUtilisateur(c.Genre, c.Ident);
    // Written after the information is built and tied to its user, so the new values can only
    // reach it through the notification.
    source->Lignes[7].SecretAuthentification.Login = TypeLoginChiffre::Create("nouveau");
    source->Lignes[7].SecretAuthentification.EmpreinteNumerique_ = TypeMotDePasseChiffre::Create("NOUVELLE");
    TypeOperationXi op;
    op.Genre = c.Operation;
    op.Numeros = {c.Ligne};
    // The map is walked while the callbacks run, so a callback must not unsubscribe itself here:
    // erasing the current entry would invalidate the iteration.
    for (auto& [ident, f] : source->Abonnes) f(op);
    EXPECT_EQ(infos->GetLogin().Valeur(), c.Suivi ? "nouveau" : "relais") << c.Nom;
    EXPECT_EQ(infos->GetEmpreinteNumerique().Valeur(), c.Suivi ? "NOUVELLE" : "EMPREINTE") << c.Nom;
    // Drops the last reference. The destructor must unsubscribe, or the table would keep a
    // callback into a destroyed object.
    infos = nullptr;
    EXPECT_TRUE(source->Abonnes.empty()) << c.Nom << ": the subscription outlived its information";
  }
}

// The layout is one byte for the kind, four for the user with the low byte first, then the secret
// up to the end. Five bytes are therefore the least that can be read.
TEST(ReponseAuthentification, LongueurMinimaleEtOrdreDesOctets)
{
  TypeReponseAuthentificationUtilisateur r;
  r.SecretChiffrement = {9};
  const std::vector<std::uint8_t> quatre = {1, 2, 3, 4};
  EXPECT_FALSE(LireReponseAuthentificationUtilisateur(quatre, r));
  EXPECT_EQ(r.SecretChiffrement, TBytes{9}) << "untouched on refusal";

  // Bytes 78 56 34 12 read low byte first give 0x12345678. Nothing follows them, so the secret
  // becomes empty and replaces the {9} left from before.
  const std::vector<std::uint8_t> cinq = {3, 0x78, 0x56, 0x34, 0x12};
  ASSERT_TRUE(LireReponseAuthentificationUtilisateur(cinq, r));
  EXPECT_EQ(r.GenreUtilisateur, 3);
  EXPECT_EQ(r.IdentUtilisateur, 0x12345678u);
  EXPECT_TRUE(r.SecretChiffrement.empty());

  r.SecretChiffrement = {0xAA, 0xBB};
  const TBytes octets = EcrireReponseAuthentificationUtilisateur(r);
  // Writing is the exact reverse of reading: one byte, four bytes and the two of the secret, seven
  // in all, with no length field.
  EXPECT_EQ(octets, (TBytes{3, 0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB}));
  TypeReponseAuthentificationUtilisateur relue;
  ASSERT_TRUE(LireReponseAuthentificationUtilisateur(octets, relue));
  EXPECT_EQ(relue.SecretChiffrement, r.SecretChiffrement);
}

// The identification key is built before the server has sent any compare options, so it ignores
// case and accents by itself. The authentication key follows the options it is given and also
// depends on the digest.
TEST(ChiffreursDefi, IdentificationSansCasseNiAccentsAuthentificationParEmpreinte)
{
  const TBytes bloc = {1, 2, 3, 4, 5, 6, 7, 8};
  const TBytes chiffre = CreerChiffreurDefiIdentification(TypeLoginChiffre::Create("Élodie"))->Chiffrer(bloc);
  EXPECT_EQ(CreerChiffreurDefiIdentification(TypeLoginChiffre::Create("ELODIE"))->Dechiffrer(chiffre), bloc);
  // One different letter is enough to change the result, so the equality above is not due to a key
  // that ignores the login.
  EXPECT_NE(CreerChiffreurDefiIdentification(TypeLoginChiffre::Create("elodia"))->Chiffrer(bloc), chiffre);

  const TCompareOptions sansCasse{coIgnoreCase};
  const auto empreinte = TypeMotDePasseChiffre::Create(std::string(64, 'A'));
  const TBytes auth = CreerChiffreurDefiAuthentification(TypeLoginChiffre::Create("Elodie"), sansCasse, empreinte)->Chiffrer(bloc);
  EXPECT_EQ(CreerChiffreurDefiAuthentification(TypeLoginChiffre::Create("ELODIE"), sansCasse, empreinte)->Dechiffrer(auth), bloc);
  // Without coIgnoreCase the spelling counts: "ELODIE" no longer gives the key of "Elodie",
  // although the digest is the same.
  EXPECT_NE(CreerChiffreurDefiAuthentification(TypeLoginChiffre::Create("ELODIE"), {}, empreinte)->Chiffrer(bloc), auth)
      << "the login is compared with its own options";
  EXPECT_NE(CreerChiffreurDefiAuthentification(TypeLoginChiffre::Create("Elodie"), sansCasse,
                                               TypeMotDePasseChiffre::Create(std::string(64, 'B')))
                ->Chiffrer(bloc),
            auth);
  // The same block under the two ciphers gives different bytes, so an identification answer cannot
  // serve as an authentication one.
  EXPECT_NE(auth, chiffre);
}

}  // namespace
