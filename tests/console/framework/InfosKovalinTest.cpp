/*
 * Checks what the console knows about its own identity and what it derives from it: the parsing of
 * version numbers, the compatibility of two applications, the records and service addresses of
 * each country, and the redirection links. Most cases build their application with Information and
 * change one property at a time. The redirection host is a setting shared by the whole process, so
 * the test that replaces it must put it back.
 */
#include <gtest/gtest.h>

#include "console/framework/InformationApplicationConsole.h"
#include "console/framework/InfosKovalin.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/UrlRedirection.h"

namespace
{
// The default arguments form the common reference, so a case names only the property in which it
// differs.
TRef<IInformationApplication> Information(TypeVersion AVersion, TypeProduitKovalin AProduit = PKV_MIRELTO,
                                          TypeGenreApplicationKovalin AGenre = GAI_AdminZororo,
                                          TypePaysDistribution APays = FRANCE)
{
  return NouveauRef<TInformationApplicationCommuneKovalin>(AProduit, AGenre, AVersion, win64, APays);
}
}  // namespace

TEST(TryDepuisChaine, LitLesGroupesDeChiffres)
{
  struct
  {
    const char* Texte;
    bool Resultat;
    // Runs of digits become numbers, whatever separates them, and leading zeros vanish: "007.0"
    // gives 7 and 0. A text without digits succeeds with an empty list. Nine digits pass, but the
    // ten of 1234567890 are refused although that number would fit in 32 bits.
    std::vector<std::uint32_t> Numeros;
  } cas[] = {
      {"5.1.12", true, {5, 1, 12}},
      {"R5-1 build 12", true, {5, 1, 12}},
      {"", true, {}},
      {"version", true, {}},
      {"007.0", true, {7, 0}},
      {"999999999", true, {999999999}},
      {"1.1234567890", false, {}},
  };
  for (const auto& c : cas)
  {
    // Filled beforehand, so numbers left over from an earlier version would show, above all in the
    // cases that expect an empty list.
    TypeVersion v{9, 9};
    EXPECT_EQ(TypeVersion::TryDepuisChaine(c.Texte, v), c.Resultat) << c.Texte;
    // On failure nothing is checked about v, so callers should not rely on its content then.
    if (c.Resultat)
    {
      EXPECT_EQ(v.Numeros, c.Numeros) << c.Texte;
    }
  }
}

TEST(EstApplicationCompatible, ComparaisonSelonLaProfondeur)
{
  auto a = Information({2024, 1, 3, 0});
  struct
  {
    const char* Nom;
    TRef<IInformationApplication> B;
    // How many leading version numbers must agree: 2024.1.3 and 2024.1.7 match at depth 2 and
    // differ at depth 3. A different product, kind or country is refused even when the versions
    // are equal.
    std::int32_t Niveau;
    bool Attendu;
  } cas[] = {
      {"troisième numéro, profondeur 2", Information({2024, 1, 7, 0}), 2, true},
      {"troisième numéro, profondeur 3", Information({2024, 1, 7, 0}), 3, false},
      {"moins de numéros complétés de zéros", Information({2024, 1}), 2, true},
      {"autre produit", Information({2024, 1, 3, 0}, PKV_ORB), 2, false},
      {"autre genre", Information({2024, 1, 3, 0}, PKV_MIRELTO, GAI_Controleur), 2, false},
      {"autre pays", Information({2024, 1, 3, 0}, PKV_MIRELTO, GAI_AdminZororo, ITALIE), 2, false},
      {"deuxième numéro", Information({2024, 2, 3, 0}), 2, false},
  };
  for (const auto& c : cas) EXPECT_EQ(EstApplicationCompatible(a.get(), c.B.get(), c.Niveau), c.Attendu) << c.Nom;
}

TEST(InfosKovalin, InterventionSAVParPays)
{
  struct
  {
    // Six countries share the /FR/ path, Italy has its own, and the last three have no service,
    // which the function reports as an empty text.
    TypePaysDistribution Pays;
    const char* FinChemin;  // nullptr: no service
  } cas[] = {
      {FRANCE, "/FR/InterventionSAVClient.asmx"},   {SUISSE, "/FR/InterventionSAVClient.asmx"},
      {ALLEMAGNE, "/FR/InterventionSAVClient.asmx"}, {ANGLETERRE, "/FR/InterventionSAVClient.asmx"},
      {MAROC, "/FR/InterventionSAVClient.asmx"},    {USA, "/FR/InterventionSAVClient.asmx"},
      {ITALIE, "/IT/InterventionSAVClient.asmx"},   {BELGIQUE, nullptr},
      {PAYSBAS, nullptr},                           {CANADA, nullptr},
  };
  for (const auto& c : cas)
  {
    const std::string url = UrlServiceInterventionSAV(c.Pays);
    if (!c.FinChemin)
    {
      EXPECT_EQ(url, "") << static_cast<int>(c.Pays);
    }
    else
    {
      // rfind with position 0 can match only at the start, so this is a prefix test. The host
      // itself is not checked.
      EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
      EXPECT_TRUE(url.ends_with(c.FinChemin)) << url;
    }
  }
}

TEST(InfosKovalin, UnEnregistrementParPaysDeDistribution)
{
  EXPECT_NE(InfosKovalinDuPays(FRANCE).Nom, InfosKovalinDuPays(ITALIE).Nom);
  // Relies on the country values being consecutive, with FRANCE first and USA last. A country
  // added after USA would not be visited.
  for (int p = FRANCE; p <= USA; ++p)
  {
    const TypeInfosKovalin i = InfosKovalinDuPays(static_cast<TypePaysDistribution>(p));
    EXPECT_FALSE(i.Nom.empty()) << p;
    EXPECT_FALSE(i.AdresseMailSAV[PKV_MIRELTO].empty()) << p;
  }
}

TEST(UrlPolitiqueMotDePasse, PageDeRedirectionEtTypeEnFin)
{
  auto info = Information({2024, 1, 3, 0});
  // The last argument becomes the "flag" parameter. It goes before "type", which must close the
  // link with or without a flag.
  const std::string avecFlag = UrlPolitiqueMotDePasse(info.get(), "fr", "console admin");
  EXPECT_EQ(avecFlag.rfind(HoteRedirection() + "?produit=", 0), 0u) << avecFlag;
  EXPECT_NE(avecFlag.find("&page=comment-renforcer-securite"), std::string::npos);
  EXPECT_NE(avecFlag.find("&version=2024.1.3.0"), std::string::npos);
  EXPECT_NE(avecFlag.find("&distrib=FR"), std::string::npos);
  EXPECT_NE(avecFlag.find("&lg=fr"), std::string::npos);
  // The flag's space is encoded: a value never breaks the query.
  EXPECT_NE(avecFlag.find("&flag=console%20admin"), std::string::npos);
  EXPECT_TRUE(avecFlag.ends_with("&type=LienDocProduit")) << avecFlag;

  const std::string sansFlag = UrlPolitiqueMotDePasse(info.get(), "fr", "");
  // An empty flag removes the whole parameter; no bare "flag=" stays in the link.
  EXPECT_EQ(sansFlag.find("flag="), std::string::npos);
  EXPECT_TRUE(sansFlag.ends_with("&type=LienDocProduit")) << sansFlag;
}

TEST(UrlRedirection, LHoteEstUnReglage)
{
  auto info = Information({1, 0});
  // Saved for the last line of the test. The checks in between are EXPECT and not ASSERT, so a
  // failed one does not skip the restoring call.
  const std::string avant = HoteRedirection();
  DefinirHoteRedirection("https://redirection.exemple");
  EXPECT_EQ(UrlRedirection(info.get(), "p&q", "fr", "").rfind("https://redirection.exemple?produit=", 0), 0u);
  // An "&" left as it is would end the page value and start another parameter, so it must appear
  // as %26.
  EXPECT_NE(UrlRedirection(info.get(), "p&q", "fr", "").find("&page=p%26q&"), std::string::npos);
  DefinirHoteRedirection(avant);
}

TEST(CreerInformationApplicationConsole, ProduitGenreEtPaysParDefaut)
{
  auto info = CreerInformationApplicationConsole();
  EXPECT_EQ(info->Produit(), PKV_MIRELTO);
  EXPECT_EQ(info->GenreApplication(), GAI_AdminZororo);
  // No ".distrib" beside the test program: the default country.
  EXPECT_EQ(info->PaysDistribution(), FRANCE);
}
