/*
 * Checks how a password becomes a stored secret: a salt drawn from an ident and the password, then
 * a digest of salt and password. OutilSysteme supplies expected values from md5sum and sha256sum,
 * so the digests are compared with an independent computation, and MDP builds passwords that carry
 * their comparison options. The digest function is checked against the tools first, then serves as
 * the reference for Convertir. Further tests cover statuses, conversions between sets and
 * integers, and the generated service credentials, which need a converter in the extension
 * dictionary during the call.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "framework/application/I_ParametresConnexionServiceNTClient.h"
#include "framework/core/DictionnaireExtensions.h"
#include "relay/security/SecretAuthentification.h"

namespace
{
// The digest a system tool gives of these bytes (upper-cased).
std::string OutilSysteme(const char* AOutil, const std::string& ATexte)
{
  // mkstemp replaces the six X in place, so this must be a writable array; afterwards it holds the
  // real file name used by the command and by unlink.
  char modele[] = "/tmp/secretXXXXXX";
  const int fd = ::mkstemp(modele);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, ATexte.data(), ATexte.size()), static_cast<ssize_t>(ATexte.size()));
  ::close(fd);
  // The tool reads the bytes from a file, so quotes, accents or an exclamation mark in the text
  // never pass through the shell.
  std::string commande = std::string(AOutil) + " " + modele;
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(commande.c_str(), "r"), ::pclose);
  std::array<char, 256> tampon{};
  std::string sortie;
  while (std::fgets(tampon.data(), tampon.size(), p.get())) sortie += tampon.data();
  ::unlink(modele);
  // Both tools print the digest, a space, then the file name, so the part before the first space
  // is the digest.
  std::string r = sortie.substr(0, sortie.find(' '));
  // toupper is undefined for negative values other than EOF, hence the passage through unsigned
  // char. Upper case is needed because the tools print lower-case digits while the tested code
  // gives upper-case ones.
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// The options travel inside the password object, which is how Convertir receives them in the table
// below.
TypeMotDePasseChiffre MDP(const std::string& A, TCompareOptions AOptions = {})
{
  TypeMotDePasseChiffre m = TypeMotDePasseChiffre::Create(A);
  m.FModeComparaison = AOptions;
  return m;
}
}  // namespace

TEST(SecretAuthentification, EmpreinteEgaleAuxOutilsDuSysteme)
{
  // The salt enters the digest as its 32 characters of text, not as the 16 bytes those digits
  // could encode: the tool is given the same characters followed by the password.
  const TypeMotDePasseChiffre alea = MDP("0123456789ABCDEF0123456789ABCDEF");
  // Salt then password, as bytes of UTF-8; normalised: without case and accents.
  EXPECT_EQ(TypeSecretAuthentification::CalculerEmpreinteMotDePasse(MDP("Été2024!"), alea, false).Valeur(),
            OutilSysteme("sha256sum", alea.Valeur() + "Été2024!"));
  EXPECT_EQ(TypeSecretAuthentification::CalculerEmpreinteMotDePasse(MDP("Été2024!"), alea, true).Valeur(),
            OutilSysteme("sha256sum", alea.Valeur() + "ete2024!"));
  // Both spellings reduce to "ete2024!", so with normalisation they must share one digest.
  EXPECT_EQ(TypeSecretAuthentification::CalculerEmpreinteMotDePasse(MDP("Été2024!"), alea, true).Valeur(),
            TypeSecretAuthentification::CalculerEmpreinteMotDePasse(MDP("ETE2024!"), alea, true).Valeur());
}

TEST(SecretAuthentification, Convertir)
{
  // These two options together are what makes the expected digest a normalised one in the cases
  // that carry them.
  const TCompareOptions projete{coIgnoreCase, coIgnoreNonSpace};
  struct Cas
  {
    const char* nom;
    std::string mdp;
    TCompareOptions options;
    bool masquer;
    TypeStatutMotDePasse statut;
    bool normalise;
    std::string initial;  // empty: the password itself
    TCompareOptions comparaison;
    bool vide;
  };
  // Masking gives a personalised status and replaces the initial password by the mask, but an
  // empty password stays SMDP_Initial and empty even when masking is asked for. The projected
  // status appears only when masking and comparison options are combined.
  const Cas cas[] = {
      {"masqué", "Secret1", {}, true, SMDP_Personnalise, false, cMotDePasseMasque, {}, false},
      {"masqué avec options", "Secret1", projete, true, SMDP_PersonnaliseProjete, true, cMotDePasseMasque, projete, false},
      {"en clair", "Secret1", {}, false, SMDP_Initial, false, "", {}, false},
      {"en clair avec options", "Secret1", projete, false, SMDP_Initial, true, "", projete, false},
      {"masqué mais vide", "", {}, true, SMDP_Initial, false, "", {}, true},
  };
  for (const Cas& c : cas)
  {
    TypeSecretAuthentification s;
    s.Convertir(TypeLoginChiffre::Create("dupont"), MDP(c.mdp, c.options), c.masquer, true, TDateTime(1.0), 42);
    EXPECT_EQ(s.StatutMDP_, c.statut) << c.nom;
    EXPECT_EQ(s.Login.Valeur(), "dupont") << c.nom;
    // The salt is the MD5 of the ident, a hyphen and the password: "42-Secret1" for the first
    // case, "42-" for the empty password.
    const std::string alea = OutilSysteme("md5sum", "42-" + c.mdp);
    EXPECT_EQ(s.GetAlea().Valeur(), alea) << c.nom;
    // The expected value is built from a password without options; normalisation comes from the
    // explicit flag alone, so the case shows that Convertir deduced it from the options.
    EXPECT_EQ(s.GetEmpreinteNumerique().Valeur(),
              TypeSecretAuthentification::CalculerEmpreinteMotDePasse(MDP(c.mdp), MDP(alea), c.normalise).Valeur())
        << c.nom;
    EXPECT_EQ(s.MotDePasseInitial_.Valeur(), c.initial.empty() ? c.mdp : c.initial) << c.nom;
    EXPECT_EQ(s.GetModeComparaisonMotDePasse(), c.comparaison) << c.nom;
    EXPECT_EQ(s.EstUnMotDePasseVide(), c.vide) << c.nom;
    // The date given does not enter the secret.
    EXPECT_NE(s.DateModif_.Valeur, 1.0) << c.nom;
  }
  // Another ident, another salt and another digest.
  TypeSecretAuthentification a, b;
  // Login and password are identical in both calls, so the ident alone must make the difference.
  a.Convertir(TypeLoginChiffre::Create("x"), MDP("pw"), true, false, TDateTime(), 1);
  b.Convertir(TypeLoginChiffre::Create("x"), MDP("pw"), true, false, TDateTime(), 2);
  EXPECT_NE(a.GetAlea().Valeur(), b.GetAlea().Valeur());
  EXPECT_NE(a.GetEmpreinteNumerique().Valeur(), b.GetEmpreinteNumerique().Valeur());
  // An ident is unsigned, written in full.
  a.Convertir(TypeLoginChiffre::Create("x"), MDP("pw"), true, false, TDateTime(), 4000000000u);
  // 4000000000 exceeds the signed 32-bit maximum of 2147483647; read as signed it would be written
  // -294967296 and give another salt.
  EXPECT_EQ(a.GetAlea().Valeur(), OutilSysteme("md5sum", "4000000000-pw"));
}

TEST(SecretAuthentification, StatutsEtEnsembles)
{
  TypeSecretAuthentification s;
  s.Initialiser();
  EXPECT_EQ(s.StatutMDP_, SMDP_Initial);
  EXPECT_TRUE(s.EstUnMotDePasseVide());
  for (TypeStatutMotDePasse st : {SMDP_Personnalise, SMDP_ForcerModif, SMDP_PersonnaliseProjete})
  {
    s.StatutMDP_ = st;
    EXPECT_TRUE(s.EstUnMotDePassePersonnalise());
    EXPECT_TRUE(s.EstUnMotDePasseNonVide());
  }
  // Eight bits are set but four modes come out: bits that match no mode are dropped. The 32-bit
  // value below likewise returns as 0x0F.
  EXPECT_EQ(TMethodesModesGestionDoubleAuthentification::CardinalEnEnsemble(0xFF),
            (TypeModesGestionDoubleAuthentification{MGDA_PasEncoreChoisi, MGDA_Inactive, MGDA_NotificationSeulement,
                                                    MGDA_SaisieCodePIN}));
  EXPECT_EQ(TMethodesModesGestionDoubleAuthentification::EnsembleEnCardinal(
                TMethodesModesGestionDoubleAuthentification::CardinalEnEnsemble(0xFFFFFFFF)),
            0x0Fu);
  TypeInfosSecurisationCompte i;
  EXPECT_FALSE(i.AuMoinsUneActionEstNecessaire());
  i.FActions.Inclure(AIHMSC_ChoixStrategie);
  EXPECT_TRUE(i.ActionAFaire(AIHMSC_ChoixStrategie));
  // An action that was not put in the set answers false, even for a number obtained by a cast.
  EXPECT_FALSE(i.ActionAFaire(static_cast<TypeActionIHMSecurisationCompte>(9)));
}

TEST(SecretAuthentification, LeGenerateurDuClientDuServiceRepond)
{
  auto c = NouveauRef<TConvertisseurSecretServiceNTClient>();
  // The converter must be registered before the generator is called; it is removed straight after,
  // so later tests do not find it.
  TSingletonDictionnaireExtensions::AjouterExtension(IConvertisseurSecretServiceNTClient::IID, TRef<IInterface>(c.get()));
  std::string login, motDePasse;
  GenererIdentifiantsConnexionServiceNTClient(login, motDePasse);
  TSingletonDictionnaireExtensions::SupprimerExtension(IConvertisseurSecretServiceNTClient::IID);
  EXPECT_EQ(login.size(), 15u);
  // The masked secret's digest: 64 upper-case hexadecimal digits.
  ASSERT_EQ(motDePasse.size(), 64u);
  // npos means that no character outside the upper-case hexadecimal digits was found.
  EXPECT_EQ(motDePasse.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}
