/*
 * Runs the printer checks against a private CUPS server whose queues the first test adds and
 * removes step by step, from no printer at all to a selected printer that has vanished. After each
 * step it compares the utility's answers, the messages collected and the printer now selected. The
 * steps build on one another, so their order matters. The last test needs no server: it asks for
 * the settings of a null handle and expects a message followed by an abort.
 */
#include <gtest/gtest.h>

#include <QPrinter>

#include <cstdlib>
#include <memory>
#include <string>

#include "console/printing/Imprimante.h"
#include "console/reports/Utilitaire_GestionImprimante.h"
#include "framework/core/Exceptions.h"
#include "tests/console/ServeurCupsEssai.h"
#include "tests/console/reports/MessagesImpressionEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace utilitaire_gestion_imprimante_test
{
using messages_impression_essai::TMessagesImpression;
using messages_impression_essai::TypeMessagesVus;
using serveur_cups_essai::TServeurCups;

// Start of each expected entry; the message text is appended to it before comparing.
const std::string GestionImprimanteTest_Titre = "0|Impression impossible !|";

// The printer checks against a print service of the test's own, its queues added and
// removed as a user's would be.
class GestionImprimanteCups : public ::testing::Test
{
protected:
  // One server serves the whole suite, so a queue left behind by one test would be seen by the
  // next.
  static void SetUpTestSuite() { Serveur = std::make_unique<TServeurCups>(); }
  static void TearDownTestSuite() { Serveur.reset(); }
  void SetUp() override
  {
    // A skip raised in SetUp also keeps the test body from running, so a machine without the
    // service reports a skip, not a failure.
    if (!Serveur->Demarre()) GTEST_SKIP() << "Pas de service d'impression privé : " << Serveur->Raison();
  }
  // A queue that does not become the default.
  static bool AjouterQueueSansDefaut(const std::string& ANom)
  {
    // True only if lpadmin exits with 0. ANom goes unquoted into a shell line, so keep it to a
    // plain word.
    return std::system(("/usr/sbin/lpadmin -p " + ANom + " -E -v file:///dev/null -m raw 2>/dev/null").c_str()) == 0;
  }
  static std::unique_ptr<TServeurCups> Serveur;
};
std::unique_ptr<TServeurCups> GestionImprimanteCups::Serveur;

TEST_F(GestionImprimanteCups, DisponibiliteSelonLesQueues)
{
  TImprimante& imprimante = TImprimante::Courante();
  {
    // Each block makes its own collector, so Vus holds only what that block caused.
    TMessagesImpression messages;
    EXPECT_FALSE(TUtilitaireGestionImprimante::ImprimanteParDefautExiste());
    EXPECT_FALSE(TUtilitaireGestionImprimante::ImprimanteDisponible());
    // Two checks were made but exactly one message is expected, so a second one would fail here.
    EXPECT_EQ(messages.Vus, (TypeMessagesVus{GestionImprimanteTest_Titre + "Aucune imprimante n'est disponible"}));
  }
  {
    // Printers, none the default.
    ASSERT_TRUE(AjouterQueueSansDefaut("KvSansDefaut"));
    TMessagesImpression messages;
    EXPECT_FALSE(TUtilitaireGestionImprimante::ImprimanteParDefautExiste());
    EXPECT_FALSE(TUtilitaireGestionImprimante::ImprimanteDisponible());
    EXPECT_EQ(messages.Vus, (TypeMessagesVus{GestionImprimanteTest_Titre + "Aucune imprimante par défaut"}));
  }
  {
    ASSERT_TRUE(Serveur->AjouterQueue("KvGestionA"));
    TMessagesImpression messages;
    EXPECT_TRUE(TUtilitaireGestionImprimante::ImprimanteDisponible());
    EXPECT_TRUE(messages.Vus.empty());
    THandleModeImprimante handle = nullptr;
    ASSERT_TRUE(TUtilitaireGestionImprimante::GetPrinterHandle(handle));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->printerName().toStdString(), "KvGestionA");
    QPrinter* mode = nullptr;
    EXPECT_TRUE(TUtilitaireGestionImprimante::GetDevMode(handle, mode));
    // The settings are the very object behind the handle, not a copy.
    EXPECT_EQ(mode, handle);
  }
  {
    // The selected printer goes: the check falls back on the default one.
    ASSERT_TRUE(Serveur->AjouterQueue("KvGestionB"));
    // Selecting KvGestionA before removing it leaves the selection pointing at a missing queue,
    // which is the case under test.
    ASSERT_TRUE(imprimante.Selectionner("KvGestionA"));
    ASSERT_TRUE(Serveur->RetirerQueue("KvGestionA"));
    TMessagesImpression messages;
    EXPECT_TRUE(TUtilitaireGestionImprimante::ImprimanteParDefautExiste());
    EXPECT_EQ(imprimante.NomSelectionne(), "KvGestionB");
    EXPECT_TRUE(messages.Vus.empty());
  }
  {
    // Asked for its settings, a printer that has gone gives none; the first printer is
    // selected for the next ask.
    ASSERT_TRUE(Serveur->AjouterQueue("KvGestionC"));
    ASSERT_TRUE(imprimante.Selectionner("KvGestionC"));
    ASSERT_TRUE(Serveur->RetirerQueue("KvGestionC"));
    THandleModeImprimante handle = nullptr;
    EXPECT_FALSE(TUtilitaireGestionImprimante::GetPrinterHandle(handle));
    EXPECT_EQ(handle, nullptr);
    const auto noms = imprimante.Imprimantes();
    // Stops here on an empty list, because front() on it would be undefined.
    ASSERT_FALSE(noms.empty());
    EXPECT_EQ(imprimante.NomSelectionne(), noms.front());
    EXPECT_TRUE(TUtilitaireGestionImprimante::GetPrinterHandle(handle));
  }
  // KvGestionA and KvGestionC are already gone; removing these two leaves the shared server
  // without queues, as the first block requires.
  ASSERT_TRUE(Serveur->RetirerQueue("KvGestionB"));
  ASSERT_TRUE(Serveur->RetirerQueue("KvSansDefaut"));
}

TEST(GestionImprimante, ModeSansHandleAbandonneApresLeMessage)
{
  TMessagesImpression messages;
  QPrinter* mode = reinterpret_cast<QPrinter*>(1);
  try
  {
    TUtilitaireGestionImprimante::GetDevMode(nullptr, mode);
    // Reached only if GetDevMode returns instead of throwing.
    ADD_FAILURE() << "rien levé";
  }
  catch (const EAbort& e)
  {
    EXPECT_EQ(e.Message(), "Impression impossible !");
  }
  ASSERT_EQ(messages.Vus.size(), 1u);
  // rfind from position 0 returns 0 only when the text starts with this prefix; whatever follows
  // the line break is left free.
  EXPECT_EQ(messages.Vus[0].rfind(GestionImprimanteTest_Titre + "Erreur à la récupération du driver d'imprimante:\r\n", 0),
            0u)
      << messages.Vus[0];
}
}  // namespace utilitaire_gestion_imprimante_test
