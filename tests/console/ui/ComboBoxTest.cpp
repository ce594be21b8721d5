/*
 * Exercises TKVComboBox in a real shown window: fixed height, default text, drop-down width, wheel
 * handling and owner drawing. Each test builds its own TFormeComboEssai, so no item, selection or
 * handler passes from one test to the next. Painting is checked by grabbing the control into an
 * image and comparing it or counting pixels near a colour. Wheel events are sent straight to the
 * control, so their effect can be read on the next line.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <vector>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Forme must stay declared before Combo, whose initialiser takes its address. The form is the
// combo's Qt parent and deletes it.
struct TFormeComboEssai
{
  QWidget Forme;
  TKVComboBox* Combo = new TKVComboBox(&Forme);
  TFormeComboEssai()
  {
    Forme.resize(ScaleToDPI(400), ScaleToDPI(200));
    Combo->SetBounds(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(120), 0);
    Forme.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Forme));
  }
  // The width of the drop-down list once opened, then closed.
  int LargeurListeOuverte()
  {
    Combo->showPopup();
    QApplication::processEvents();
    // Read while the list is still open; view()->window() is the popup's top-level window, not
    // just the list view inside it.
    const int largeur = Combo->view()->window()->width();
    Combo->hidePopup();
    QApplication::processEvents();
    return largeur;
  }
};

// A pixel counts when each channel is within 24 of the resolved colour: for a channel at 128, 104
// to 152 pass. A null AZone means the whole widget. The zone is in logical pixels but the count is
// in image pixels, so it grows with the screen scale.
int PixelsComboDeCouleur(QWidget& AWidget, TColor ACouleur, QRect AZone = QRect())
{
  const QImage image = AWidget.grab(AZone.isNull() ? AWidget.rect() : AZone).toImage();
  const TColor c = ColorToRGB(ACouleur);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
    {
      const QColor p = image.pixelColor(x, y);
      if (std::abs(p.red() - RougeDe(c)) <= 24 && std::abs(p.green() - VertDe(c)) <= 24 && std::abs(p.blue() - BleuDe(c)) <= 24)
        ++n;
    }
  return n;
}

void Molette(QWidget* AWidget, int ADelta)
{
  const QPointF centre(AWidget->width() / 2.0, AWidget->height() / 2.0);
  QWheelEvent e(centre, AWidget->mapToGlobal(centre), QPoint(), QPoint(0, ADelta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(AWidget, &e);
}
}  // namespace

TEST(ComboBox, CreationEtHauteurFixe)
{
  TFormeComboEssai f;
  EXPECT_EQ(f.Combo->Style(), csDropDownList);
  EXPECT_FALSE(f.Combo->isEditable());
  EXPECT_EQ(f.Combo->maxVisibleItems(), 30);
  EXPECT_EQ(f.Combo->currentIndex(), -1);
  const int standard = ScaleToGivenDPI(20, f.Combo->CurrentPPI());
  EXPECT_EQ(f.Combo->height(), standard);
  // Setting the height changes nothing.
  f.Combo->resize(f.Combo->width(), 60);
  f.Combo->SetBounds(0, 0, 100, 8);
  EXPECT_EQ(f.Combo->height(), standard);
}

TEST(ComboBox, TexteParDefautGrisItaliqueJusquAUneSelection)
{
  TFormeComboEssai f;
  f.Combo->addItems({QStringLiteral("Lundi"), QStringLiteral("Mardi")});
  EXPECT_EQ(f.Combo->currentIndex(), -1);
  // The text's place: the left half of the box.
  const QRect champ(3, 3, f.Combo->width() / 2, f.Combo->height() - 6);
  const int sansTexte = PixelsComboDeCouleur(*f.Combo, CouleurTexte(false), champ);
  f.Combo->SetDefaultText("Choisir un jour");
  const int avecTexte = PixelsComboDeCouleur(*f.Combo, CouleurTexte(false), champ);
  // Both counts cover the same zone, so what was already drawn there cancels out and the rise
  // comes from the new text.
  EXPECT_GT(avecTexte, sansTexte + 15);
  EXPECT_EQ(f.Combo->SelectionnerTexte("Mardi"), 1);
  EXPECT_EQ(f.Combo->currentIndex(), 1);
  // Selected, the box looks exactly as one without a default text.
  const QImage avecSelection = f.Combo->grab().toImage();
  f.Combo->SetDefaultText("");
  EXPECT_TRUE(f.Combo->grab().toImage() == avecSelection);
  // The search minds case, and a failed one returns -1 without touching the current selection.
  EXPECT_EQ(f.Combo->SelectionnerTexte("mardi"), -1);
  EXPECT_EQ(f.Combo->currentIndex(), 1);
}

TEST(ComboBox, UnLongElementElargitLaListeSuivante)
{
  TFormeComboEssai f;
  const int barre = f.Combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, f.Combo);
  f.Combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
  // Short items: never narrower than the control.
  EXPECT_TRUE(f.Combo->ListWidthDirty());
  EXPECT_EQ(f.LargeurListeOuverte(), f.Combo->width());
  EXPECT_FALSE(f.Combo->ListWidthDirty());

  const QString long_ = QStringLiteral("Un élément bien plus long que la boîte elle-même");
  f.Combo->addItem(long_);
  EXPECT_TRUE(f.Combo->ListWidthDirty());
  // Longest text, plus the scroll bar, plus 10: a text of 280 with a bar of 16 gives 306.
  const int attendu = QFontMetrics(f.Combo->font()).horizontalAdvance(long_) + barre + 10;
  EXPECT_EQ(f.Combo->CalculerLargeurListe(), attendu);
  EXPECT_GT(attendu, f.Combo->width());
  EXPECT_EQ(f.LargeurListeOuverte(), attendu);

  // Removing it narrows the next one again.
  f.Combo->removeItem(2);
  EXPECT_EQ(f.LargeurListeOuverte(), f.Combo->width());

  // The owner's measure wins over the text.
  f.Combo->SetOnCalcItemWidth([](QWidget*, TCanvas&, std::int32_t AIndex) { return AIndex == 1 ? 300 : 5; });
  f.Combo->addItem(QStringLiteral("c"));
  // The items are now a, b and c, measured 5, 300 and 5; the widest, 300, sets the width.
  EXPECT_EQ(f.Combo->CalculerLargeurListe(), 300 + barre + 10);
}

TEST(ComboBox, MoletteIgnoreeSurDemande)
{
  TFormeComboEssai f;
  f.Combo->addItems({QStringLiteral("un"), QStringLiteral("deux"), QStringLiteral("trois")});
  // Starting on the middle item leaves room to move either way, so a wheel that got through would
  // show.
  f.Combo->setCurrentIndex(1);
  f.Combo->SetIgnorerMolette(true);
  Molette(f.Combo, -120);
  EXPECT_EQ(f.Combo->currentIndex(), 1);
  f.Combo->SetIgnorerMolette(false);
  Molette(f.Combo, -120);
  EXPECT_EQ(f.Combo->currentIndex(), 2);
}

TEST(ComboBox, DessinDeLaBoiteFermeeParLEvenement)
{
  TFormeComboEssai f;
  f.Combo->addItems({QStringLiteral("un"), QStringLiteral("deux")});
  std::vector<std::int32_t> fermee, liste;
  f.Combo->SetOnComboBoxDrawItem([&](QWidget*, TCanvas&, std::int32_t AIndex, std::int32_t, std::int32_t, const TRect&,
                                     TOwnerDrawState AEtat) {
    // One handler serves both places: odComboBoxEdit in the state tells the closed box from a row
    // of the list.
    if (AEtat & odComboBoxEdit)
      fermee.push_back(AIndex);
    else
      liste.push_back(AIndex);
  });
  f.Combo->setCurrentIndex(1);
  f.Combo->grab();
  ASSERT_FALSE(fermee.empty());
  // The last call is the one checked, since a paint before the selection may have logged another
  // index.
  EXPECT_EQ(fermee.back(), 1);
  // The closed box's own event, when it has one, is preferred.
  std::vector<std::int32_t> propre;
  f.Combo->SetOnClosedBoxDrawItem([&](QWidget*, TCanvas& ACanvas, std::int32_t AIndex, std::int32_t, std::int32_t,
                                      const TRect& ARect, TOwnerDrawState) {
    propre.push_back(AIndex);
    ACanvas.Brush().Color = TColor{0x0000FF};
    ACanvas.FillRect(ARect);
  });
  fermee.clear();
  f.Combo->grab();
  EXPECT_TRUE(fermee.empty());
  ASSERT_FALSE(propre.empty());
  EXPECT_GT(PixelsComboDeCouleur(*f.Combo, TColor{0x0000FF}), 100);
  // The list's items go through the other event.
  f.Combo->showPopup();
  QApplication::processEvents();
  f.Combo->view()->grab();
  f.Combo->hidePopup();
  EXPECT_FALSE(liste.empty());
}
