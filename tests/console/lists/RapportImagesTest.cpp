/*
 * Checks the HTML report of what a control draws: cached pictures, font glyphs and raw text. Small
 * widgets run a drawing routine at each paint, the library traces what it draws while the spy
 * option is on, and the report function repaints the control and turns the trace into tables. The
 * fixture registers the image cache, clears the trace and switches it on before each test, then
 * undoes this afterwards. Widgets have to be added to the window before it is shown, because the
 * report depends on their being painted.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>

#include "console/html/KVHTMLUtils.h"
#include "console/lists/TracePngControlEcran.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/draw/TracePngEcran.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/Unicode.h"

namespace rapport_images_test
{
// A widget that runs a drawing routine of the library on a bitmap at each paint.
class TDessinateur : public QWidget
{
public:
  TDessinateur(QWidget* AParent, std::function<void(TCanvas&)> ADessin) : QWidget(AParent), FDessin(std::move(ADessin))
  {
    resize(40, 40);
  }

protected:
  // The drawing goes to a temporary bitmap and nothing reaches the widget's surface: the trace is
  // what matters here. The counter lets a test prove that a repaint took place.
  void paintEvent(QPaintEvent*) override
  {
    TBitmap b(32, 32);
    FDessin(b.Canvas());
    ++Peintures;
  }

public:
  int Peintures = 0;

private:
  std::function<void(TCanvas&)> FDessin;
};

void DessinerTexte(TCanvas& ACanvas, const std::string& ATexte)
{
  DrawVantorFontChar(ACanvas, Rect(0, 0, 32, 32), TypeInfoChar::CreateBaseString(ATexte, clBlack, efsNormal), 2, 2,
                     clNone);
}

// Takes UTF-16 code units, so a glyph code can be written as a number and still reach the drawing
// routine as UTF-8.
std::string Glyphes(std::u16string ACodes) { return Utf16VersUtf8(ACodes); }

// The trace on and an image cache registered for the test; both gone after it.
class RapportImages : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(ChargerPoliceVantor());
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, Cache);
    // Cleared before the option is set, so the trace starts empty whatever ran earlier.
    TDebuggerListeImage::Reset();
    OptionsLibrairies.EspionStructureKovalin = true;
    Fenetre.resize(200, 100);
  }
  void TearDown() override
  {
    // The trace is switched off before it is cleared, so nothing can be added between the two.
    OptionsLibrairies.EspionStructureKovalin = false;
    TDebuggerListeImage::Reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  }
  // Children made after the window shows would stay hidden: shown once they are all there.
  void Montrer()
  {
    Fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fenetre));
  }
  static std::size_t Compter(const std::string& ATexte, const std::string& AMotif)
  {
    std::size_t n = 0;
    // The search resumes one character further on, not after the whole match, so overlapping
    // matches would count too.
    for (std::size_t p = ATexte.find(AMotif); p != std::string::npos; p = ATexte.find(AMotif, p + 1)) ++n;
    return n;
  }

  TRef<TGestionCacheImages> Cache = NouveauRef<TGestionCacheImages>();
  QWidget Fenetre;
};

TEST_F(RapportImages, RienTraceTexteVide)
{
  // The window is the parent and deletes the widget, here as in the other tests.
  new TDessinateur(&Fenetre, [](TCanvas&) {});
  Montrer();
  // With nothing traced the report is an empty string, not a table without rows.
  EXPECT_EQ(RapportImagesControle(&Fenetre, false), "");
  // With the trace off, what is drawn is not recorded either.
  OptionsLibrairies.EspionStructureKovalin = false;
  new TDessinateur(&Fenetre, [](TCanvas& c) { DessinerTexte(c, "abc"); });
  EXPECT_EQ(RapportImagesControle(&Fenetre, false), "");
}

TEST_F(RapportImages, UneLigneParImageQuelQueSoitLeNombreDeDessins)
{
  // Six requests for one picture across two widgets must give a single row.
  new TDessinateur(&Fenetre, [](TCanvas&) {
    for (int i = 0; i < 5; ++i) GetImageFromCache("CocheVerte");
  });
  new TDessinateur(&Fenetre, [](TCanvas&) { GetImageFromCache("CocheVerte"); });
  Montrer();
  GetImageFromCache("CocheVerte");  // loaded before the report: a hit is what is traced
  const std::string r = RapportImagesControle(&Fenetre, false);
  // The size is read from the cached picture, so the expected row does not depend on its real
  // dimensions.
  TGraphic* coche = GetImageFromCache("CocheVerte");
  const std::string ligne = "<tr><td>CocheVerte</td><td>" + BaliseHtmlImage("CocheVerte", TRect{}, "", "") +
                            "</td><td style=\"text-align: right;\">&nbsp;" + std::to_string(coche->Width()) +
                            "</td><td style=\"text-align: center;\">x</td><td>" + std::to_string(coche->Height()) +
                            "&nbsp;</td></tr>";
  EXPECT_EQ(r, "<table border=\"1\"><tr><th>PngImage</th></tr>" + ligne + "</table>");
  // Embedded, the picture is an img element with its PNG.
  EXPECT_NE(RapportImagesControle(&Fenetre, true).find("<img "), std::string::npos);
}

TEST_F(RapportImages, TroisGlyphesSixCellulesEtElementDuPremier)
{
  const std::u16string codes{C_icon_direction, 0xE001, C_icon_bug};
  new TDessinateur(&Fenetre, [&](TCanvas& c) { DessinerTexte(c, Glyphes(codes)); });
  Montrer();
  const std::string r = RapportImagesControle(&Fenetre, false);
  const std::string nom0(TDebuggerListeImage::NomGlyphe(C_icon_direction));
  const std::string nom1(TDebuggerListeImage::NomGlyphe(0xE001));
  ASSERT_EQ(nom0, "C_icon_direction");
  ASSERT_EQ(nom1, "");  // outside the table: an empty name cell
  // Each glyph gives a code cell and a name cell, the name preceded by a space unless it is empty.
  // One more cell shows the first glyph alone, hence 3 * 2 + 1 = 7 cells counted below.
  const std::string attendu = "<table border=\"1\"><tr><th>VantorFont</th></tr><tr><td>#EA38</td><td> C_icon_direction</td>"
                              "<td>#E001</td><td></td><td>#F188</td><td> C_icon_bug</td><td>" +
                              VantorFontCharToHtml(C_icon_direction, 0, "", 0, "") + "</td></tr></table>";
  EXPECT_EQ(r, attendu);
  EXPECT_EQ(Compter(r, "<td>"), 7u);
}

TEST_F(RapportImages, TexteBrutEchappeEtSectionsDansLOrdreDeLaTrace)
{
  new TDessinateur(&Fenetre, [](TCanvas& c) {
    DessinerTexte(c, "<i>x");
    DessinerTexte(c, Glyphes(std::u16string(1, C_icon_bug)));
  });
  Montrer();
  const std::string r = RapportImagesControle(&Fenetre, false);
  EXPECT_EQ(r.find("<i>x"), std::string::npos);
  EXPECT_NE(r.find("<tr><th>Texte brut</th></tr><tr><td>&lt;i&gt;x</td></tr>"), std::string::npos) << r;
  // The glyph section comes first although the raw text was drawn first.
  EXPECT_LT(r.find("VantorFont"), r.find("Texte brut"));
}

TEST_F(RapportImages, SeulsLesEnfantsWidgetsSontRepeints)
{
  auto* enfant = new TDessinateur(&Fenetre, [](TCanvas& c) { DessinerTexte(c, "enfant"); });
  auto* petit = new TDessinateur(enfant, [](TCanvas& c) { DessinerTexte(c, "petit"); });
  auto* voisin = new TDessinateur(&Fenetre, [](TCanvas& c) { DessinerTexte(c, "voisin"); });
  voisin->move(120, 0);  // clear of the control: Qt repaints what overlaps it
  // Declared after its parent and on the stack, it is destroyed first and detaches itself, so the
  // parent does not try to delete it.
  QObject nonWidget(enfant);  // a child that cannot paint is passed over
  Montrer();
  // Pending paints are handled before the counter is read, so a later increase comes from the
  // report.
  QApplication::processEvents();
  const int avant = petit->Peintures;
  const std::string r = RapportImagesControle(enfant, false);
  EXPECT_NE(r.find("<td>enfant</td>"), std::string::npos) << r;
  EXPECT_NE(r.find("<td>petit</td>"), std::string::npos) << r;
  EXPECT_EQ(r.find("voisin"), std::string::npos) << r;  // not a child of the control
  // The report repaints nested children too, not just the control it is given.
  EXPECT_GT(petit->Peintures, avant);
}
}  // namespace rapport_images_test
