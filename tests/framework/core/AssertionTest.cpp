/*
 * Checks that a failed assertion reaches a replaceable handler with its message, file, line and a
 * key for its call site. The test installs a handler that records its calls in a global list,
 * triggers assertions, inspects the entries and restores the default handler. The recording
 * handler returns, so execution continues after each failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Assertion.h"

namespace
{
struct TAppelAssertionCore
{
  std::string Message, Fichier;
  std::int32_t Ligne;
  std::uint64_t Adresse;
};
std::vector<TAppelAssertionCore> g_appelsAssertionCore;
void GestionnaireAssertionCoreEssai(const std::string& AMessage, const std::string& AFichier, std::int32_t ALigne,
                                    std::uint64_t AAdresse)
{
  g_appelsAssertionCore.push_back({AMessage, AFichier, ALigne, AAdresse});
}
// Holding a single assertion in a function lets the test reach the same call site twice.
void AssertionCoreSiteA() { KV_ASSERT_MSG(false, "site A"); }
void AssertionCoreSiteB() { KV_ASSERT_MSG(false, "site B"); }
}  // namespace

TEST(Assertion, GestionnaireRemplacableEtSites)
{
  g_appelsAssertionCore.clear();
  const TypeGestionnaireAssertion avant = DefinirGestionnaireAssertion(&GestionnaireAssertionCoreEssai);
  EXPECT_EQ(avant, &GestionnaireAssertionParDefaut);
  KV_ASSERT(1 + 1 == 2);
  EXPECT_TRUE(g_appelsAssertionCore.empty());
  // Must stay directly above the failing assertion, whose line number it predicts.
  const int ligne = __LINE__ + 1;
  KV_ASSERT(1 + 1 == 3);
  AssertionCoreSiteA();
  AssertionCoreSiteA();
  AssertionCoreSiteB();
  // The checks below index entries 0 to 3.
  ASSERT_EQ(g_appelsAssertionCore.size(), 4u);
  EXPECT_EQ(g_appelsAssertionCore[0].Message, "Echec de l'assertion");
  EXPECT_EQ(g_appelsAssertionCore[0].Ligne, ligne);
  EXPECT_NE(g_appelsAssertionCore[0].Fichier.find("AssertionTest.cpp"), std::string::npos);
  EXPECT_EQ(g_appelsAssertionCore[1].Message, "site A");
  // One key per call site: the same site twice, another site differs.
  EXPECT_EQ(g_appelsAssertionCore[1].Adresse, g_appelsAssertionCore[2].Adresse);
  EXPECT_NE(g_appelsAssertionCore[1].Adresse, g_appelsAssertionCore[3].Adresse);
  EXPECT_NE(g_appelsAssertionCore[0].Adresse, g_appelsAssertionCore[1].Adresse);
  // A null pointer brings back the default handler, which ends the process; EXPECT_DEATH therefore
  // runs it in a child.
  DefinirGestionnaireAssertion(nullptr);
  EXPECT_EQ(GestionnaireAssertion(), &GestionnaireAssertionParDefaut);
  EXPECT_DEATH(AssertionCoreSiteA(), "site A");
}
