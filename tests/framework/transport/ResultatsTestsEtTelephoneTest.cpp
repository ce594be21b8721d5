/*
 * Checks fixed expected values for judging and searching lists of HTTP connection test results,
 * displaying telephone numbers and writing a SHA-1 digest as hexadecimal. The result tests build
 * their lists through one local helper, then pass them whole to the functions under test. Nothing
 * is shared between tests, so their order is free.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/transport/Hachage.h"
#include "framework/transport/Type_ProxyHttp.h"
#include "framework/transport/Type_Telephone.h"

namespace
{
TypeResultatTestConfigClientsHttp ResultatTest(const char* AUrl, TypeEtatTestConfigClientsHttp AEtat, const char* AInfo = "")
{
  TypeResultatTestConfigClientsHttp r;
  r.UrlTest = AUrl;
  r.Etat = AEtat;
  r.InfoCompl = AInfo;
  return r;
}
}  // namespace

TEST(ResultatsTestsConfigClientsHttp, ServeursAtteintsSelonLesSchemas)
{
  const TypeTabResultatsTestsConfigClientsHttp httpsSeul = {ResultatTest("https://a.fr/", etcSucces)};
  const TypeTabResultatsTestsConfigClientsHttp mixte = {ResultatTest("HTTP://a.fr/", etcErreurServeur),
                                                       ResultatTest("https://b.fr/", etcSucces)};
  const TypeTabResultatsTestsConfigClientsHttp authentification = {ResultatTest("http://a.fr/", etcAuthProxyNecessaire),
                                                                  ResultatTest("https://a.fr/", etcAuthProxyNecessaire)};
  struct Cas
  {
    const TypeTabResultatsTestsConfigClientsHttp* resultats;
    bool http, https, atteints;
  };
  // Each scheme asked for needs a reached server: a lone https success fails when http is asked
  // too, and asking for neither passes. In mixte a server error still counts as reached, under an
  // upper-case scheme.
  const Cas cas[] = {
      {&httpsSeul, true, true, false}, {&httpsSeul, false, true, true}, {&httpsSeul, true, false, false},
      {&mixte, true, true, true},      {&authentification, true, true, false}, {&authentification, false, false, true},
  };
  for (const auto& c : cas)
    EXPECT_EQ(ServeursAtteints(*c.resultats, c.http, c.https), c.atteints) << c.resultats->size() << c.http << c.https;
  // A server error is not an access failure, but a proxy demanding authentication is, and one
  // communication error suffices beside a success.
  EXPECT_FALSE(AuMoinsUnEchecAcces(mixte));
  EXPECT_TRUE(AuMoinsUnEchecAcces(authentification));
  EXPECT_TRUE(AuMoinsUnEchecAcces({ResultatTest("http://a.fr/", etcSucces), ResultatTest("http://b.fr/", etcErreurComm)}));
}

TEST(ResultatsTestsConfigClientsHttp, NomsEtRecherche)
{
  const TypeTabStrEtatsTestsConfigClientsHttp noms = GetNomsEtatsTests();
  EXPECT_EQ(noms, (TypeTabStrEtatsTestsConfigClientsHttp{"Échec", "Authentification nécessaire", "Avertissement", "Succès"}));

  // Both URLs match once case is ignored, so finding "premier" proves that the first match wins.
  const TypeTabResultatsTestsConfigClientsHttp resultats = {ResultatTest("http://Exemple.fr/test", etcErreurComm, "premier"),
                                                           ResultatTest("http://exemple.fr/TEST", etcSucces, "second")};
  TypeResultatTestConfigClientsHttp trouve;
  ASSERT_TRUE(ChercherResultatTest(resultats, "HTTP://EXEMPLE.FR/test", trouve));
  EXPECT_EQ(trouve.InfoCompl, "premier");
  EXPECT_FALSE(ChercherResultatTest(resultats, "http://exemple.fr/autre", trouve));
}

TEST(Telephone, TextesAffiches)
{
  struct Cas
  {
    const char* indicatif;
    const char* numero;
    std::string numeroFormate, indicatifFormate;
  };
  // Digits fill twelve places from the right, with a dash for each missing one: 612 gives nine
  // dashes, then 6 12. The country code is right-aligned on four places, without its own plus
  // sign.
  const Cas cas[] = {
      {"33", "01 23 45 67 89", "\u2013\u2013 01 23 45 67 89", "(+  33)"},
      {"+41", "123456789012", "12 34 56 78 90 12", "(+  41)"},
      {"1", "", "\u2013\u2013 \u2013\u2013 \u2013\u2013 \u2013\u2013 \u2013\u2013 \u2013\u2013", "(+   1)"},
      {"212", "612", "\u2013\u2013 \u2013\u2013 \u2013\u2013 \u2013\u2013 \u20136 12", "(+ 212)"},
  };
  for (const auto& c : cas)
  {
    const TypeTelephone t = TypeTelephone::Create(c.indicatif, c.numero);
    EXPECT_EQ(t.NumeroFormate(), c.numeroFormate) << c.numero;
    EXPECT_EQ(t.IndicatifFormate(), c.indicatifFormate) << c.indicatif;
  }
}

TEST(EmpreinteSha1, DeuxNomsPourLeTexteHexadecimal)
{
  TypeEmpreinteSha1 e{};
  EXPECT_EQ(Sha1EnHexa(e), std::string(40, '0'));
  // The first and last of twenty bytes give 2 + 36 + 2 = 40 characters, in upper case, and 0F
  // keeps its leading zero.
  e.Valeur[0] = 0xAB;
  e.Valeur[19] = 0x0F;
  EXPECT_EQ(Sha1EnHexa(e), "AB" + std::string(36, '0') + "0F");
  EXPECT_EQ(Sha1EnHexa(e), EmpreinteSha1EnHexa(e));
}
