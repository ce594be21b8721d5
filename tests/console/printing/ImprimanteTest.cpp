#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <memory>
#include <string>

#include "console/printing/ConvertisseurUnitesImp.h"
#include "console/printing/I_FournisseurOptionsFicheImpression.h"
#include "console/printing/Imprimante.h"
#include "tests/console/ServeurCupsEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace imprimante_test
{
using serveur_cups_essai::TServeurCups;

// The process's printer object against a print service of the test's own, first without
// any queue, then with one.
class ImprimanteCups : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    Serveur = std::make_unique<TServeurCups>();
  }
  static void TearDownTestSuite() { Serveur.reset(); }
  void SetUp() override
  {
    if (!Serveur->Demarre()) GTEST_SKIP() << "Pas de service d'impression privé : " << Serveur->Raison();
    TImprimante::Courante().SetImpressionDesactivee(false);
  }
  void TearDown() override { TImprimante::Courante().SetImpressionDesactivee(false); }
  static std::unique_ptr<TServeurCups> Serveur;
};
std::unique_ptr<TServeurCups> ImprimanteCups::Serveur;

TEST_F(ImprimanteCups, SansQueueNiHandleNiNomNiPolices)
{
  TImprimante& imprimante = TImprimante::Courante();
  EXPECT_EQ(TConvertisseurUnitesImp::GetPrinterHandle(), 0u);
  EXPECT_EQ(imprimante.Nom(), "");
  EXPECT_TRUE(imprimante.Polices().empty());
  EXPECT_FALSE(imprimante.Selectionner("Inconnue"));
}

TEST_F(ImprimanteCups, QueueParDefautPuisRetiree)
{
  ASSERT_TRUE(Serveur->AjouterQueue("KvEssaiA"));
  TImprimante& imprimante = TImprimante::Courante();
  // Nothing selected yet or a stale selection: the handle falls back on the default.
  EXPECT_NE(TConvertisseurUnitesImp::GetPrinterHandle(), 0u);
  EXPECT_EQ(imprimante.Nom(), "KvEssaiA");
  const auto polices = imprimante.Polices();
  EXPECT_FALSE(polices.empty());
  EXPECT_NE(std::find(polices.begin(), polices.end(), "Liberation Sans"), polices.end());

  // Switched off: no handle, whatever the service knows.
  imprimante.SetImpressionDesactivee(true);
  EXPECT_EQ(TConvertisseurUnitesImp::GetPrinterHandle(), 0u);
  imprimante.SetImpressionDesactivee(false);

  // A second queue becomes the default; the selection stays on the first while it exists,
  // then falls back on the default when it goes.
  ASSERT_TRUE(Serveur->AjouterQueue("KvEssaiB"));
  EXPECT_EQ(imprimante.Nom(), "KvEssaiA");
  ASSERT_TRUE(Serveur->RetirerQueue("KvEssaiA"));
  EXPECT_EQ(imprimante.Handle(), 0u);
  EXPECT_NE(TConvertisseurUnitesImp::GetPrinterHandle(), 0u);
  EXPECT_EQ(imprimante.Nom(), "KvEssaiB");

  ASSERT_TRUE(Serveur->RetirerQueue("KvEssaiB"));
  EXPECT_EQ(TConvertisseurUnitesImp::GetPrinterHandle(), 0u);
  EXPECT_TRUE(imprimante.Polices().empty());
}
}  // namespace imprimante_test
