/*
 * Exercises the loading of numbered cursors from a compiled Qt resource module into the cursor
 * table behind Ecran. ConstruireModule writes PNG images and a .qrc, runs rcc and returns the path
 * of the result, which the tests give to ChargerCurseursDepuis before reading the cursors back by
 * number. The table outlives a test, so the tests that read it call Ecran::OublierCurseurs first.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "console/ui/menus/KVCurseurs.h"
#include "framework/application/InitialisationPlateforme.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Builds a cursor module holding the given cursors (number, size, hot spot).
struct TCurseurTest
{
  std::int32_t Numero, Cote, HotX, HotY;
};

// Returns the path of module.rcc, or an empty string when rcc fails. The caller deletes the folder
// that holds it, and two modules alive together need different ANom values, because the process id
// alone would give them the same folder.
std::string ConstruireModule(const std::string& ANom, std::initializer_list<TCurseurTest> ACurseurs)
{
  // One folder per process: the same tests run at two DPIs side by side.
  const std::filesystem::path dossier =
      std::filesystem::path(::testing::TempDir()) / (ANom + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier / "curseurs");
  std::ofstream qrc(dossier / "module.qrc");
  qrc << "<RCC><qresource prefix=\"/curseurs\">";
  for (const auto& c : ACurseurs)
  {
    QImage image(c.Cote, c.Cote, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The hot spot travels inside the PNG as two text entries, written as decimal numbers in image
    // pixels.
    image.setText("HotspotX", QString::number(c.HotX));
    image.setText("HotspotY", QString::number(c.HotY));
    // The alias is the cursor's name while the file on disk keeps its number: 25 gives the alias
    // CurseurClic for curseurs/25.png.
    const std::string nom = NomCurseurKV(c.Numero);
    image.save(QString::fromStdString((dossier / "curseurs" / (std::to_string(c.Numero) + ".png")).string()), "PNG");
    qrc << "<file alias=\"" << nom << "\">curseurs/" << c.Numero << ".png</file>";
  }
  qrc << "</qresource></RCC>";
  // Closing flushes the stream; rcc reads this file next and could otherwise find it cut short.
  qrc.close();
  const std::string rcc = (dossier / "module.rcc").string();
  const std::string commande = std::string("\"") + KV_RCC + "\" -binary \"" + (dossier / "module.qrc").string() +
                               "\" -o \"" + rcc + "\"";
  if (std::system(commande.c_str()) != 0) return {};
  return rcc;
}

// Starts true so that false can only come from EtapeAnterieure having run.
bool g_curseurDefiniAvant = true;
void EtapeAnterieure() { g_curseurDefiniAvant = Ecran::CurseurDefini(crKVClic); }
}  // namespace

TEST(Curseurs, TableDesNoms)
{
  EXPECT_EQ(NomCurseurKV(1), "CurseurDoubleClic");
  EXPECT_EQ(NomCurseurKV(24), "CurseurInfirmerie");
  EXPECT_EQ(NomCurseurKV(25), "CurseurClic");
  EXPECT_EQ(NomCurseurKV(30), "CurseurCtrl+Clic");
  EXPECT_EQ(NomCurseurKV(42), "CurseurSuppression");
  EXPECT_EQ(NomCurseurKV(0), "");
  EXPECT_EQ(NomCurseurKV(43), "");
}

TEST(Curseurs, SansModuleLaFlecheEtAucuneErreur)
{
  Ecran::OublierCurseurs();
  EXPECT_FALSE(ChargerCurseursDepuis(::testing::TempDir() + "aucun_" + std::to_string(::getpid()) + ".curseurs.rcc"));
  EXPECT_FALSE(Ecran::CurseurDefini(24));
  EXPECT_EQ(Ecran::Curseur(24).shape(), Qt::ArrowCursor);
  // The program's own module is looked for beside the program only.
  EXPECT_TRUE(FichierModuleCurseurs().ends_with("/test_console_ui.curseurs.rcc")) << FichierModuleCurseurs();
  EXPECT_NO_THROW(ChargerCurseursApplication());
  EXPECT_FALSE(Ecran::CurseurDefini(24));
}

TEST(Curseurs, UnModuleInstalleSesCurseursASesNumeros)
{
  const std::string module = ConstruireModule("module_curseurs", {{25, 32, 6, 3}, {2, 16, 0, 0}, {42, 24, 12, 12}});
  ASSERT_FALSE(module.empty());
  Ecran::OublierCurseurs();
  ASSERT_TRUE(ChargerCurseursDepuis(module));
  for (std::int32_t n : {2, 25, 42}) EXPECT_TRUE(Ecran::CurseurDefini(n)) << n;
  // Each of these is one below a loaded number, which would reveal a shift by one.
  for (std::int32_t n : {1, 24, 41}) EXPECT_FALSE(Ecran::CurseurDefini(n)) << n;
  const QCursor clic = Ecran::Curseur(crKVClic);
  EXPECT_EQ(clic.shape(), Qt::BitmapCursor);
  EXPECT_EQ(clic.pixmap().width(), 32);
  EXPECT_EQ(clic.hotSpot(), QPoint(6, 3));
  EXPECT_EQ(Ecran::Curseur(42).hotSpot(), QPoint(12, 12));
  EXPECT_EQ(Ecran::Curseur(24).shape(), Qt::ArrowCursor);

  // A module without a cursor puts its number back on the arrow.
  const std::string autre = ConstruireModule("module_autre", {{2, 16, 0, 0}});
  // There is no OublierCurseurs before this call: the load itself has to drop number 25, left by
  // the first module.
  ASSERT_TRUE(ChargerCurseursDepuis(autre));
  EXPECT_FALSE(Ecran::CurseurDefini(crKVClic));
  Ecran::OublierCurseurs();
  std::filesystem::remove_all(std::filesystem::path(module).parent_path());
  std::filesystem::remove_all(std::filesystem::path(autre).parent_path());
}

TEST(Curseurs, UneEtapeAnterieureTourneDAbord)
{
  Ecran::OublierCurseurs();
  g_curseurDefiniAvant = true;
  AjouterRoutineInitialisation(&EtapeAnterieure, true);
  ExecuterInitialisationPlateforme();
  // The earlier step ran, and before the cursors' step.
  EXPECT_FALSE(g_curseurDefiniAvant);
}
