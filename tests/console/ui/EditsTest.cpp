/*
 * Drives a TKVEdit as a user would, with simulated keys, clicks, pastes and pointer moves, and
 * checks the text, focus, info tip and painted pixels that result. Each test builds its own
 * TFormeEditEssai, which shows and activates a window and gives the edit the focus before the
 * first key is sent. Colours are checked by grabbing the widget and counting the pixels close to
 * an expected one. The tests share the application's clipboard and mouse pointer, so one that
 * needs them sets them first, and several wait in real time for the tip or the icon zone to
 * change.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Compared byte for byte with TexteTip, which returns UTF-8, so this source must stay encoded in
// UTF-8.
const char* const TEXTE_LECTURE_SEULE = "Ce champ ne peut pas être modifié";

// A shown form holding an edit that has the focus, and a button to leave it for.
struct TFormeEditEssai
{
  // Declared first because the two controls below take its address as their parent; it also
  // deletes them, so nothing here frees them.
  QWidget Forme;
  TKVEdit* Edit = new TKVEdit(&Forme);
  QPushButton* Autre = new QPushButton(QStringLiteral("Autre"), &Forme);

  explicit TFormeEditEssai(int ALargeur = 160)
  {
    Forme.resize(ScaleToDPI(400), ScaleToDPI(120));
    // The height of 0 is deliberate: the edit sets its own.
    Edit->SetBounds(ScaleToDPI(10), ScaleToDPI(10), ScaleToDPI(ALargeur), 0);
    Autre->move(ScaleToDPI(10), ScaleToDPI(60));
    Forme.show();
    // EXPECT and not ASSERT, because the fatal macros return and cannot be used in a constructor.
    // The window must be active before setFocus, or the edit would not really hold the focus.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Forme));
    Forme.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Forme));
    Edit->setFocus();
    QApplication::processEvents();
  }
  // InfoTip can be null, so both helpers test it before use and then answer false or an empty
  // string.
  bool TipVisible() const { return Edit->InfoTip() && Edit->InfoTip()->isVisible(); }
  std::string TexteTip() const { return Edit->InfoTip() ? Edit->InfoTip()->Texte().toStdString() : std::string(); }
};

// Compares channel by channel after ColorToRGB has resolved the colour: with a gap of 24, a red of
// 100 accepts 76 to 124. The tolerance absorbs the smoothing of glyph edges.
bool ProcheEdit(const QColor& A, TColor B, int AEcart = 48)
{
  const TColor c = ColorToRGB(B);
  return std::abs(A.red() - RougeDe(c)) <= AEcart && std::abs(A.green() - VertDe(c)) <= AEcart &&
         std::abs(A.blue() - BleuDe(c)) <= AEcart;
}

// The image is in device pixels, so a count grows with the screen's scale; compare counts taken on
// the same widget and area.
int PixelsEditDeCouleur(QWidget& AWidget, TColor ACouleur, const QRect& AZone)
{
  const QImage image = AWidget.grab(AZone).toImage();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ProcheEdit(image.pixelColor(x, y), ACouleur, 24)) ++n;
  return n;
}
}  // namespace

TEST(Edit, HauteurStandardQuoiQuOnDemande)
{
  TFormeEditEssai f;
  EXPECT_EQ(f.Edit->height(), ScaleToGivenDPI(20, f.Edit->CurrentPPI()));
  // Both ways of sizing are tried, Qt's own resize and SetBounds, one too tall and one too small.
  f.Edit->resize(f.Edit->width(), 60);
  f.Edit->SetBounds(0, 0, 100, 5);
  EXPECT_EQ(f.Edit->height(), ScaleToGivenDPI(20, f.Edit->CurrentPPI()));
  EXPECT_TRUE(f.Edit->font().bold());
}

TEST(Edit, LectureSeuleExpliqueLaToucheRefuseeCinqSecondes)
{
  TFormeEditEssai f;
  f.Edit->setText(QStringLiteral("fixe"));
  f.Edit->SetReadOnly(true);
  EXPECT_EQ(f.Edit->Color(), CouleurFondEdition(true));

  // Keys that give no refusal: nothing shown.
  struct TToucheSansInfo
  {
    Qt::Key Touche;
    Qt::KeyboardModifiers Modificateurs;
  };
  // These run before any refused key, while no tip is up, so a visible tip could come from nothing
  // but the key just sent.
  for (const TToucheSansInfo& t : {TToucheSansInfo{Qt::Key_Return, {}}, TToucheSansInfo{Qt::Key_Escape, {}},
                                   TToucheSansInfo{Qt::Key_C, Qt::ControlModifier}, TToucheSansInfo{Qt::Key_Left, {}}})
  {
    QTest::keyClick(f.Edit, t.Touche, t.Modificateurs);
    EXPECT_FALSE(f.TipVisible()) << t.Touche;
  }

  // Started before the refused key, so the measured time covers the whole life of the tip.
  QElapsedTimer chrono;
  chrono.start();
  QTest::keyClick(f.Edit, Qt::Key_A);
  // Stops the test here on failure, since InfoTip is dereferenced below.
  ASSERT_TRUE(f.TipVisible());
  EXPECT_EQ(f.TexteTip(), TEXTE_LECTURE_SEULE);
  EXPECT_EQ(f.Edit->text(), QStringLiteral("fixe"));
  // At the edit's right, inside the work area.
  const QRect tip = f.Edit->InfoTip()->geometry();
  EXPECT_GE(tip.left(), f.Edit->mapToGlobal(QPoint(f.Edit->width(), 0)).x());
  EXPECT_TRUE(f.Edit->screen()->availableGeometry().contains(tip));

  // A second refused key keeps the tip's time running.
  QTest::qWait(400);
  const int ecoule = f.Edit->TipElapsed();
  EXPECT_GE(ecoule, 200);
  QTest::keyClick(f.Edit, Qt::Key_B);
  EXPECT_TRUE(f.TipVisible());
  // Had the second key restarted the count, the elapsed time would have dropped to near 0, under
  // the 200 ms or more read before it.
  EXPECT_GE(f.Edit->TipElapsed(), ecoule);

  // Tab is not refused (it leaves the field, which also ends the tip).
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f.TipVisible(); }, 7000));
  const qint64 duree = chrono.elapsed();
  // Five seconds, with some margin for timers and a busy machine.
  EXPECT_GE(duree, 4800);
  EXPECT_LE(duree, 6500);
  EXPECT_FALSE(f.Edit->TipAffiche());
  QTest::keyClick(f.Edit, Qt::Key_Tab);
  EXPECT_FALSE(f.TipVisible());
}

TEST(Edit, UneToucheAccepteeOuLaSortieCacheLInfo)
{
  TFormeEditEssai f;
  f.Edit->SetReadOnly(true);
  QTest::keyClick(f.Edit, Qt::Key_X);
  ASSERT_TRUE(f.TipVisible());
  // Editable again: the next key is accepted and the tip goes at once.
  f.Edit->SetReadOnly(false);
  QTest::keyClick(f.Edit, Qt::Key_X);
  EXPECT_FALSE(f.TipVisible());
  // A single x: the first press, refused, left nothing behind.
  EXPECT_EQ(f.Edit->text(), QStringLiteral("x"));

  f.Edit->SetReadOnly(true);
  QTest::keyClick(f.Edit, Qt::Key_X);
  ASSERT_TRUE(f.TipVisible());
  // A click gives the button the focus, so the edit loses it while its tip is still up.
  QTest::mouseClick(f.Autre, Qt::LeftButton);
  EXPECT_FALSE(f.Edit->hasFocus());
  EXPECT_FALSE(f.TipVisible());
  EXPECT_FALSE(f.Edit->TipAffiche());
}

TEST(Edit, CollerAuDelaDeLaLongueurMaximaleLeDit)
{
  struct TCas
  {
    const char* Avant;
    bool ToutSelectionner;
    const char* Colle;
    bool Info;
  };
  const TCas cas[] = {
      {"abc", false, "0123456789", true},   // 3 + 10 > 8
      {"abc", true, "01234567", false},     // the selection is replaced: 8 fits
      {"abc", false, "01234", false},       // exactly 8
      {"abcdefgh", true, "0123456789", true},
  };
  // A new form for each case, so that no tip or text is left from the one before.
  for (const TCas& c : cas)
  {
    TFormeEditEssai f;
    f.Edit->SetMaxLength(8);
    f.Edit->setText(QString::fromUtf8(c.Avant));
    if (c.ToutSelectionner) f.Edit->selectAll();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.Colle));
    QTest::keyClick(f.Edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_LE(f.Edit->text().size(), 8) << c.Avant << " " << c.Colle;
    EXPECT_EQ(f.TipVisible(), c.Info) << c.Avant << " " << c.Colle;
    if (c.Info)
    {
      // The 8 is the maximum length, not the number of characters pasted: after "abc" there is
      // room for just 5 of the ten.
      EXPECT_EQ(f.TexteTip(), "Le nombre de caractères étant limité, seuls les 8 premiers ont été pris en compte");
    }
  }
}

TEST(Edit, EntreeEtResultatModal)
{
  struct TCas
  {
    TModalResultEdit Resultat;
    bool Sortie;
    bool Retour;
  };
  // The handler's result decides what Return does: 0 stops it there, 1 runs the exit handler and
  // emits returnPressed, 2 emits returnPressed without the exit.
  for (const TCas& c : {TCas{0, false, false}, TCas{1, true, true}, TCas{2, false, true}})
  {
    TFormeEditEssai f;
    int sorties = 0, retours = 0;
    f.Edit->SetOnModalResult([&](TObject*, TModalResultEdit& AResultat) { AResultat = c.Resultat; });
    f.Edit->SetOnExit([&](TObject*) { ++sorties; });
    QObject::connect(f.Edit, &QLineEdit::returnPressed, [&] { ++retours; });
    QTest::keyClick(f.Edit, Qt::Key_Return);
    EXPECT_EQ(sorties, c.Sortie ? 1 : 0) << c.Resultat;
    EXPECT_EQ(retours, c.Retour ? 1 : 0) << c.Resultat;
  }
}

TEST(Edit, TexteVideGrisItaliqueJusquAuPremierCaractere)
{
  TFormeEditEssai f(200);
  f.Edit->SetEmptyText("Rechercher un élève");
  QApplication::processEvents();
  // The left half, inside the border, where both the prompt and the typed letter begin.
  const QRect texte(4, 2, f.Edit->width() / 2, f.Edit->height() - 4);
  const int gris = PixelsEditDeCouleur(*f.Edit, CouleurTexte(false), texte);
  EXPECT_GT(gris, 15);
  QTest::keyClick(f.Edit, Qt::Key_M);
  QApplication::processEvents();
  // A quarter and not zero, as the smoothed edges of the typed letter can come close to the grey:
  // from 100 pixels, fewer than 25 may remain.
  EXPECT_LT(PixelsEditDeCouleur(*f.Edit, CouleurTexte(false), texte), gris / 4);
  // Emptied again, it comes back.
  QTest::keyClick(f.Edit, Qt::Key_Backspace);
  QApplication::processEvents();
  EXPECT_EQ(PixelsEditDeCouleur(*f.Edit, CouleurTexte(false), texte), gris);
}

TEST(Edit, ZoneDePictogrammesReagitSansDeplacerLeCurseur)
{
  ChargerPoliceVantor();
  TFormeEditEssai f(200);
  f.Edit->setText(QStringLiteral("0123456789"));
  // A position that a click in the zone, to the right of the digits, would not give, so finding 2
  // again proves that the caret was left alone.
  f.Edit->setCursorPosition(2);
  f.Edit->SetInfoZoneGlyphs(TexteCodeChar(C_icon_search), clNone);
  ASSERT_TRUE(f.Edit->InfoZoneVisible());
  const TRect zone = f.Edit->InfoZoneRect();
  EXPECT_GT(zone.Right - zone.Left, 4);
  EXPECT_EQ(zone.Right, f.Edit->width() - 2);
  // The text keeps out of the zone.
  EXPECT_GE(f.Edit->textMargins().right(), zone.Right - zone.Left);
  // The glyph is painted in the zone, in the text colour.
  EXPECT_GT(PixelsEditDeCouleur(*f.Edit, CouleurTexte(true),
                                QRect(zone.Left, zone.Top, zone.Right - zone.Left, zone.Bottom - zone.Top)),
            3);

  int bas = 0, haut = 0;
  f.Edit->SetOnInfoZoneDown([&](TObject*) { ++bas; });
  f.Edit->SetOnInfoZoneUp([&](TObject*) { ++haut; });
  const QPoint centre((zone.Left + zone.Right) / 2, (zone.Top + zone.Bottom) / 2);
  // The simulated press carries its own position and does not move the pointer. The pointer must
  // be there too, or the zone could come up by itself as it does further down.
  QCursor::setPos(f.Edit->mapToGlobal(centre));
  QTest::mousePress(f.Edit, Qt::LeftButton, {}, centre);
  QApplication::processEvents();
  EXPECT_EQ(bas, 1);
  EXPECT_EQ(haut, 0);
  EXPECT_EQ(f.Edit->cursorPosition(), 2);
  QTest::mouseRelease(f.Edit, Qt::LeftButton, {}, centre);
  QApplication::processEvents();
  EXPECT_EQ(haut, 1);
  EXPECT_EQ(f.Edit->cursorPosition(), 2);
  EXPECT_FALSE(f.Edit->ZoneEnfoncee());

  // Pressed, then the mouse leaves the double-click square: the zone comes up by itself.
  QTest::mousePress(f.Edit, Qt::LeftButton, {}, centre);
  QApplication::processEvents();
  EXPECT_EQ(bas, 2);
  // The pointer moves away with no release sent, so the second Up call has to come from the edit
  // itself; it may take a moment, hence the wait.
  QCursor::setPos(f.Edit->mapToGlobal(centre) + QPoint(0, 40));
  EXPECT_TRUE(QTest::qWaitFor([&] { return haut == 2; }, 2000));
  EXPECT_FALSE(f.Edit->ZoneEnfoncee());
  // Its release then does nothing more.
  QTest::mouseRelease(f.Edit, Qt::LeftButton, {}, centre);
  QApplication::processEvents();
  EXPECT_EQ(haut, 2);

  // A click in the text still places the caret.
  QTest::mouseClick(f.Edit, Qt::LeftButton, {}, QPoint(3, f.Edit->height() / 2));
  // Three pixels from the left edge falls before the first digit, so the caret goes from 2 to 0.
  EXPECT_EQ(f.Edit->cursorPosition(), 0);
  // Without the zone the margin goes.
  f.Edit->RemoveInfoZone();
  EXPECT_FALSE(f.Edit->InfoZoneVisible());
  // The margin falls back to the border's width, not to zero.
  EXPECT_EQ(f.Edit->textMargins().right(), f.Edit->LargeurBordure());
}

TEST(Edit, InfoPresDuBordDroitResteDansLaZoneDeTravail)
{
  TFormeEditEssai f;
  const QRect travail = f.Forme.screen()->availableGeometry();
  // QRect::right() is the last column inside, hence the + 1: in an area of columns 0 to 1279, a
  // form 400 wide goes to 880 and ends on 1279.
  f.Forme.move(travail.right() - f.Forme.width() + 1, travail.top());
  // Two pixels are left at the edit's right, so the tip has no room at its usual place.
  f.Edit->move(f.Forme.width() - f.Edit->width() - 2, f.Edit->y());
  QApplication::processEvents();
  f.Edit->SetReadOnly(true);
  QTest::keyClick(f.Edit, Qt::Key_A);
  ASSERT_TRUE(f.TipVisible());
  EXPECT_TRUE(travail.contains(f.Edit->InfoTip()->geometry()))
      << f.Edit->InfoTip()->geometry().x() << "," << f.Edit->InfoTip()->geometry().y();
}

TEST(Edit, MiseEnAffichageSeulementUneFois)
{
  TFormeEditEssai f;
  const int haut = f.Edit->y();
  f.Edit->MettreEnAffichage();
  // The second call must change nothing: a repeated shift would put the edit 6 pixels down instead
  // of 3.
  f.Edit->MettreEnAffichage();
  EXPECT_TRUE(f.Edit->ReadOnly());
  EXPECT_EQ(f.Edit->BorderStyle(), bsEditNone);
  EXPECT_EQ(f.Edit->Color(), CouleurFondNeutre());
  EXPECT_EQ(f.Edit->y(), haut + 3);
}
