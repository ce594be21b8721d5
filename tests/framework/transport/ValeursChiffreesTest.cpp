#include <gtest/gtest.h>

#include "framework/core/Exceptions.h"
#include "framework/transport/Chiffrement.h"
#include "framework/transport/Type_ChaineChiffree.h"
#include "framework/transport/Type_LoginChiffre.h"
#include "framework/transport/Type_Telephone.h"

namespace
{
// A legacy V1 buffer holding ATexte (UTF-16, zero-filled).
template <class V1>
V1 FabriquerV1(std::u16string_view ATexte)
{
  V1 v;
  const std::size_t taille = sizeof(v.Valeur);
  TBytes tampon(taille, 0);
  tampon[0] = 0x11, tampon[1] = 0x22, tampon[2] = 0x33, tampon[3] = 0x44;
  TBytes clair(taille - 4, 0);
  for (std::size_t i = 0; i < ATexte.size(); ++i)
  {
    clair[2 * i] = static_cast<std::uint8_t>(ATexte[i]);
    clair[2 * i + 1] = static_cast<std::uint8_t>(ATexte[i] >> 8);
  }
  ChiffrerFlux(clair.data(), tampon.data() + 4, clair.size(), tampon.data(), 4);
  for (std::size_t i = 0; i < v.Valeur.size(); ++i)
    v.Valeur[i] = tampon[4 * i] | (tampon[4 * i + 1] << 8) | (tampon[4 * i + 2] << 16) | (std::uint32_t(tampon[4 * i + 3]) << 24);
  return v;
}
}  // namespace

TEST(ValeursChiffrees, FormeHexa)
{
  const TypeLoginChiffre login = TypeLoginChiffre::Create("  Martine \t");
  EXPECT_EQ(login.Valeur(), "Martine");
  const std::string hexa = login.EnHexa();
  EXPECT_EQ(hexa.size(), 48u);
  EXPECT_TRUE(hexa.ends_with("01000000")) << hexa;
  EXPECT_EQ(hexa.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hexa;

  const TypeMotDePasseChiffre mdp = TypeMotDePasseChiffre::Create("Secret-123");
  EXPECT_TRUE(mdp.EnHexa().ends_with("00000000"));
  const TypeMotDePasseChiffre relu = TypeMotDePasseChiffre::CreateHexa(mdp.EnHexa());
  EXPECT_TRUE(relu.MemeValeurQue(mdp));
  EXPECT_EQ(relu.FValeurChiffree, mdp.FValeurChiffree);

  TypeLoginChiffre deux = login;
  deux.FModeComparaison = TCompareOptions{coIgnoreCase, coIgnoreNonSpace};
  EXPECT_TRUE(deux.EnHexa().ends_with("03000000"));
  EXPECT_EQ(TypeLoginChiffre::CreateHexa(deux.EnHexa()).FModeComparaison, deux.FModeComparaison);

  struct Cas
  {
    const char* Nom;
    std::string Texte;
  } mauvais[] = {
      {"minuscules", [&] {
         std::string t = hexa;
         for (auto& c : t) c = static_cast<char>(std::tolower(c));
         return t;
       }()},
      {"moins de 8", "0100000"},
      {"longueur impaire", "A" + hexa},
      {"caractere etranger", hexa.substr(0, 10) + "G" + hexa.substr(11)},
  };
  for (const auto& c : mauvais)
  {
    try
    {
      TypeLoginChiffre::CreateHexa(c.Texte);
      ADD_FAILURE() << c.Nom;
    }
    catch (const EConvertError& e)
    {
      EXPECT_EQ(e.Message(), "Valeur héxadécimale incorrecte") << c.Nom;
    }
  }
  // A code alone (empty cipher bytes) is read; its value is then undecipherable.
  EXPECT_THROW(TypeLoginChiffre::CreateHexa("01000000").Valeur(), Exception);
}

TEST(ValeursChiffrees, ComparaisonsEtConversions)
{
  struct Cas
  {
    const char* Nom;
    bool Obtenu, Attendu;
  } cas[] = {
      {"logins casse", TypeLoginChiffre::Create("Dupont").MemeValeurQue(TypeLoginChiffre::Create("DUPONT")), true},
      {"logins differents", TypeLoginChiffre::Create("Dupont").MemeValeurQue(TypeLoginChiffre::Create("Dupond")), false},
      {"logins accents", TypeLoginChiffre::Create("Hélène").MemeValeurQue(TypeLoginChiffre::Create("helene")), false},
      {"mots de passe casse", TypeMotDePasseChiffre::Create("abc").MemeValeurQue(TypeMotDePasseChiffre::Create("ABC")), false},
      {"mots de passe egaux", TypeMotDePasseChiffre::Create(" abc ").MemeValeurQue(TypeMotDePasseChiffre::Create("abc")), true},
      {"mots de passe V1 casse",
       TypeMotDePasseChiffre::DepuisV1(FabriquerV1<TypeMotDePasseChiffreV1>(u"Abc"))
           .MemeValeurQue(TypeMotDePasseChiffre::DepuisV1(FabriquerV1<TypeMotDePasseChiffreV1>(u"aBC"))),
       true},
      {"login contre mot de passe", Comparer(TypeLoginChiffre::Create("abc"), TypeMotDePasseChiffre::Create("ABC")) == 0, true},
      {"table utilisateurs accents",
       ComparerLoginsTableUtilisateurs(TypeLoginChiffre::Create("Hélène"), TypeLoginChiffre::Create("HELENE")) == 0, true},
  };
  for (const auto& c : cas) EXPECT_EQ(c.Obtenu, c.Attendu) << c.Nom;

  const TypeLoginChiffre v1 = TypeLoginChiffre::DepuisV1(FabriquerV1<TypeLoginChiffreV1>(u"  jean.dupont "));
  EXPECT_EQ(v1.Valeur(), "jean.dupont");
  EXPECT_EQ(v1.FModeComparaison, TCompareOptions{coIgnoreCase});
  const TypeMotDePasseChiffre mdpV1 = TypeMotDePasseChiffre::DepuisV1(FabriquerV1<TypeMotDePasseChiffreV1>(u"123456789012"));
  EXPECT_EQ(mdpV1.Valeur(), "123456789012");
  EXPECT_EQ(mdpV1.FModeComparaison, TCompareOptions{coIgnoreCase});

  const TypeLoginChiffre source = TypeLoginChiffre::Create("x");
  const TypeLoginChiffre v2 = TypeLoginChiffre::DepuisV2({source.FValeurChiffree, 3});
  EXPECT_EQ(v2.FValeurChiffree, source.FValeurChiffree);
  EXPECT_EQ(v2.FModeComparaison, (TCompareOptions{coIgnoreCase, coIgnoreNonSpace}));
  const TypeMotDePasseChiffre m2 = TypeMotDePasseChiffre::DepuisV2({source.FValeurChiffree, 0});
  EXPECT_TRUE(m2.FModeComparaison.EstVide());

  TypeLoginChiffre copie = source.Dupliquer();
  EXPECT_EQ(copie.FValeurChiffree, source.FValeurChiffree);
  EXPECT_NE(copie.FValeurChiffree.data(), source.FValeurChiffree.data());
}

TEST(ValeursChiffrees, ChainesChiffreesEtTelephones)
{
  TRef<IChiffreur> c = InitialiserChiffreurDepuisSecret(std::string_view("base"));
  EXPECT_TRUE(TypeChaineChiffree::Create("   ", c.get()).FValeurChiffree.empty());
  EXPECT_EQ(TypeChaineChiffree::Create("   ", c.get()).Valeur(c.get()), "");
  const auto a = TypeChaineChiffreeSensible::Create(" Zoé ", c.get());
  EXPECT_EQ(a.Valeur(c.get()), "Zoé");
  EXPECT_NE(a.FValeurChiffree, TypeChaineChiffreeSensible::Create("Zoé", c.get()).FValeurChiffree);
  EXPECT_EQ(TypeChaineChiffree_::Comparer_(TypeChaineChiffree_::Create("ZOÉ", c.get()),
                                           TypeChaineChiffree_::Create("zoé", c.get()), c.get()),
            0);
  EXPECT_LT(TypeChaineChiffree_::Comparer_(TypeChaineChiffree_::Create("a", c.get()), TypeChaineChiffree_::Create("b", c.get()),
                                           c.get()),
            0);

  const TypeTelephone t = TypeTelephone::Create("+33", "01 23 45 67 89 01 23");
  EXPECT_EQ(t.FIndicatif, "33");
  EXPECT_EQ(t.FNumero, "234567890123");
  const TypeTelephoneChiffre tc = TypeTelephoneChiffre::CreateDepuisTypeTelephone(TypeTelephone::Create("", "0612"), c.get());
  EXPECT_TRUE(tc.FIndicatif.FValeurChiffree.empty());
  EXPECT_EQ(tc.FNumero.Valeur(c.get()), "0612");
}
