/*
 * Checks the container controls and what they rest on: the style hook table, the theme's palette
 * and arrows, the tool bar, page control, scroll box and auto-closing list. The control tests show
 * a real window, send it synthetic mouse, key or wheel input, then read geometry, counters filled
 * by handlers, or pixels of a grab. Style and palette belong to the whole application, so the
 * tests that load a theme reset it at their end. Focus, hover and layout settle through the event
 * loop, so such results are awaited with a time limit rather than read at once.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "console/ui/controls/KVAutoCloseListBox.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/controls/KVStyleHooks.h"
#include "console/ui/draw/KVDPI.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/Theme.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/ui/SondesImage.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Takes a plain RGB colour: a system colour such as clHighlight has to go through ColorToRGB
// first, as the last test does.
QColor QCouleurEssai(TColor ACouleur) { return QColor(RougeDe(ACouleur), VertDe(ACouleur), BleuDe(ACouleur)); }

// The distance of the pixel of AImage closest to ACouleur.
int PlusProche(const QImage& AImage, const QColor& ACouleur)
{
  // Above the largest possible distance, 3 x 255 = 765, so the first pixel replaces it; an empty
  // image returns 1000.
  int meilleur = 1000;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
    {
      const QColor c = AImage.pixelColor(x, y);
      meilleur = std::min(meilleur, std::abs(c.red() - ACouleur.red()) + std::abs(c.green() - ACouleur.green()) +
                                        std::abs(c.blue() - ACouleur.blue()));
    }
  return meilleur;
}

// The pixel at logical coordinates of a grab (device pixels at any scale).
QColor SondeConteneur(const QImage& AImage, int AX, int AY)
{
  // At a ratio of 2 the logical point (10, 5) is read at image pixel (20, 10). Without the scaling
  // the probe would land too near the top left corner.
  const double r = AImage.devicePixelRatio();
  return AImage.pixelColor(static_cast<int>(AX * r), static_cast<int>(AY * r));
}
}  // namespace

// One table says how each library class looks under the sheets; registrations are counted.
TEST(StyleHooks, TableEtCompte)
{
  struct
  {
    const char* Classe;
    const char* Hook;
    TPeintureStyle Peinture;
  } cas[] = {{"TKVNumericEdit", "TKVEditStyleHook", TPeintureStyle::ParSonCode},
             {"TKVEditPassword", "TKVEditStyleHook", TPeintureStyle::ParSonCode},
             {"TKVProgressBar", "TKVProgressBarStyleHook", TPeintureStyle::ParSonCode},
             {"TKVPageControl", "TTabControlStyleHook", TPeintureStyle::ParFusion},
             {"TKVToolBar", "TToolBarStyleHook", TPeintureStyle::ParFusion},
             {"TKVScrollBar", "TStyleHook", TPeintureStyle::ParFusion}};
  for (const auto& c : cas)
  {
    TStyleHook h;
    // Fatal on purpose: h is only meaningful once the lookup has succeeded.
    ASSERT_TRUE(StyleHookDe(c.Classe, h)) << c.Classe;
    EXPECT_EQ(h.Nom, c.Hook) << c.Classe;
    EXPECT_EQ(h.Peinture, c.Peinture) << c.Classe;
    // Exactly one registration per class is expected at this point; a class registered twice would
    // give 2 here.
    EXPECT_EQ(CompteStyleHook(c.Classe), 1) << c.Classe;
  }
  // A second unit registering the same class: known until both have removed it, first hook kept.
  EnregistrerStyleHook("TKVListBox", {"AutreHook", TPeintureStyle::ParSonCode});
  EXPECT_EQ(CompteStyleHook("TKVListBox"), 2);
  TStyleHook h;
  ASSERT_TRUE(StyleHookDe("TKVListBox", h));
  EXPECT_EQ(h.Nom, "TListBoxStyleHook");
  RetirerStyleHook("TKVListBox");
  // The count goes from 2 to 1, so the class is still known after this one removal.
  EXPECT_TRUE(StyleHookDe("TKVListBox", h));
  {
    // The inner block sets the lifetime of the registration object: the class is known while it
    // lives, and its destructor takes it out before the lookup that follows.
    const TEnregistrementStyleHooks::TLigne lignes[] = {{"TEssaiCalendrier", "TKVEditStyleHook", TPeintureStyle::ParSonCode}};
    const TEnregistrementStyleHooks unite(lignes);
    EXPECT_EQ(CompteStyleHook("TEssaiCalendrier"), 1);
  }
  EXPECT_FALSE(StyleHookDe("TEssaiCalendrier", h));
  // Removing an unknown class must leave its count at 0, not push it below.
  RetirerStyleHook("TInconnue");
  EXPECT_EQ(CompteStyleHook("TInconnue"), 0);
}

// Under the dark theme a container left to Fusion takes the theme's palette, not its parent's.
TEST(StyleHooks, FusionPrendLaPaletteDuTheme)
{
  // Declared first, hence destroyed last, after the widgets of the test are gone.
  const sondes_image::PaletteGardee palette;
  std::string erreur;
  ASSERT_TRUE(Theme::ChargerDepuisRessource("THEME_KVSOMBRE", true, erreur)) << erreur;
  QWidget parent;
  QPalette rouge = parent.palette();
  // Red marks the parent's palette: a page control that merely inherited it would show red instead
  // of the theme's Base. It has to be set before the control is built, because the palette is
  // expected right after construction.
  rouge.setColor(QPalette::Base, Qt::red);
  parent.setPalette(rouge);
  TKVPageControl pages(&parent);
  EXPECT_EQ(pages.palette().color(QPalette::Base), Theme::PaletteMode(true).color(QPalette::Base));
  Theme::Reinitialiser();
}

// The theme reads the tool bars' extension arrows itself (without Qt's picture plugins): in
// either mode and direction they are Fusion's own pictures, every size of them.
TEST(StyleHooks, FlechesDeBarreDOutilsDeFusion)
{
  const sondes_image::PaletteGardee palette;
  // A separate Fusion instance serves as the reference; the application's own style is the one
  // under test. The factory hands over ownership, hence the unique_ptr.
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  ASSERT_TRUE(fusion);
  for (const bool sombre : {false, true})
  {
    std::string erreur;
    ASSERT_TRUE(Theme::ChargerDepuisRessource(sombre ? "THEME_KVSOMBRE" : "THEME_KV", sombre, erreur)) << erreur;
    for (const auto fleche : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
      for (const auto sens : {Qt::LeftToRight, Qt::RightToLeft})
      {
        QStyleOption option;
        // The direction travels in the option, so both styles get the same request and
        // right-to-left pictures are compared with right-to-left ones.
        option.direction = sens;
        const QIcon attendue = fusion->standardIcon(fleche, &option);
        const QIcon lue = QApplication::style()->standardIcon(fleche, &option);
        SCOPED_TRACE(testing::Message() << "sombre " << sombre << ", flèche " << fleche << ", sens " << sens);
        // Sorted by width because the two icons may list the same sizes in a different order, and
        // the lists are compared element by element.
        const auto tailles = [](const QIcon& AIcone) {
          QList<QSize> t = AIcone.availableSizes();
          std::sort(t.begin(), t.end(), [](const QSize& A, const QSize& B) { return A.width() < B.width(); });
          return t;
        };
        // An empty reference would let the loop over sizes pass without comparing anything.
        ASSERT_FALSE(attendue.availableSizes().isEmpty());
        ASSERT_EQ(tailles(lue), tailles(attendue));
        // Both pictures are brought to one format first, since QImage equality also fails on a
        // mere difference of format.
        for (const QSize& taille : attendue.availableSizes())
          EXPECT_EQ(lue.pixmap(taille).toImage().convertToFormat(QImage::Format_ARGB32),
                    attendue.pixmap(taille).toImage().convertToFormat(QImage::Format_ARGB32));
      }
  }
  Theme::Reinitialiser();
}

// The standard controls of the table: those left to Fusion take the dark theme's palette
// at construction, the progress bar (painted by its own code) keeps its parent's.
TEST(StyleHooks, ControlesStandardSelonLaTable)
{
  const sondes_image::PaletteGardee palette;
  std::string erreur;
  ASSERT_TRUE(Theme::ChargerDepuisRessource("THEME_KVSOMBRE", true, erreur)) << erreur;
  QWidget parent;
  QPalette rouge = parent.palette();
  // All three roles checked below are made red, so each one tells an inherited colour from a theme
  // colour.
  for (const auto role : {QPalette::Base, QPalette::Button, QPalette::Window}) rouge.setColor(role, Qt::red);
  parent.setPalette(rouge);
  const QPalette theme = Theme::PaletteMode(true);
  TKVButton bouton(&parent);
  TKVScrollBar barre(Qt::Vertical, &parent);
  TKVTrackBar curseur(&parent);
  TKVProgressBar progression(&parent);
  struct
  {
    const char* Classe;
    QWidget* Controle;
    // True when the control must hold the theme's colours, false when it must still hold the
    // parent's red.
    bool Theme;
  } cas[] = {{"TKVButton", &bouton, true}, {"TKVScrollBar", &barre, true}, {"TKVTrackBar", &curseur, true}, {"TKVProgressBar", &progression, false}};
  for (const auto& c : cas)
    for (const auto role : {QPalette::Base, QPalette::Button, QPalette::Window})
      EXPECT_EQ(c.Controle->palette().color(role), c.Theme ? theme.color(role) : QColor(Qt::red)) << c.Classe << " " << role;
  Theme::Reinitialiser();
}

// Each button painted in the colours of its state: hot, selected, disabled, plain.
TEST(KVToolBar, CouleursDesBoutonsParSonde)
{
  TKVToolBar barre;
  TJeuxCouleurs jeu;
  jeu.CouleurClaire = CouleurHex(0xFFE0A0);
  jeu.CouleurMoyen = CouleurHex(0x8080FF);
  jeu.CouleurFoncee = CouleurHex(0x803000);
  barre.SetCouleurs(jeu);
  barre.SetCouleurFond(CouleurHex(0x20A020));
  barre.SetCouleurPolice(CouleurHex(0xFFFFFF));
  // Large bold letters have strokes wide enough to hold pixels of nearly the pure text colour,
  // which the search for the closest pixel relies on.
  QFont police = barre.font();
  police.setPixelSize(18);
  police.setBold(true);
  barre.setFont(police);
  QAction* normal = barre.addAction("MMM");
  QAction* coche = barre.addAction("MMM");
  coche->setCheckable(true);
  coche->setChecked(true);
  QAction* inactif = barre.addAction("MMM");
  inactif->setEnabled(false);
  QAction* chaud = barre.addAction("MMM");
  // The pointer is parked outside the bar, which spans 100 to 500 across and 100 to 130 down, so
  // that no button starts out hot.
  QCursor::setPos(700, 500);
  barre.setGeometry(100, 100, 400, 30);
  barre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&barre));
  auto* boutonChaud = qobject_cast<QToolButton*>(barre.widgetForAction(chaud));
  ASSERT_TRUE(boutonChaud);
  // Into the bar first: at a scale factor of 2 a single move from off the screen enters nothing.
  QTest::mouseMove(&barre, QPoint(1, 1));
  QTest::mouseMove(boutonChaud, boutonChaud->rect().center());
  // The enter event comes through the event loop. Grabbing before it arrives would paint the
  // button in its plain colours.
  KV_ATTENDRE_VRAI(boutonChaud->underMouse(), 2000);

  // Hot and selected share the dark background and differ by their text: the bar's font colour
  // when hot, the light colour when selected. A disabled button keeps the bar's background and
  // takes the medium colour for its text.
  struct
  {
    QAction* Action;
    QColor Fond, Texte;
    const char* Nom;
  } cas[] = {{normal, QColor(0x20, 0xA0, 0x20), QColor(255, 255, 255), "normal"},
             {coche, QColor(0x80, 0x30, 0x00), QColor(0xFF, 0xE0, 0xA0), "selected"},
             {inactif, QColor(0x20, 0xA0, 0x20), QColor(0x80, 0x80, 0xFF), "disabled"},
             {chaud, QColor(0x80, 0x30, 0x00), QColor(255, 255, 255), "hot"}};
  for (const auto& c : cas)
  {
    QWidget* b = barre.widgetForAction(c.Action);
    ASSERT_TRUE(b) << c.Nom;
    const QImage image = b->grab().toImage();

    // One pixel in from the corner lies clear of the centred text, so it shows the background
    // alone.
    EXPECT_EQ(SondeConteneur(image, 1, 1), c.Fond) << c.Nom;
    // The distance is summed over the three channels; 30 leaves room for antialiasing, where an
    // exact match might not exist.
    EXPECT_LT(PlusProche(image, c.Texte), 30) << c.Nom;
  }
  // The table itself.
  TColor texte = 0, fond = 0;
  TKVToolBar::CouleursBouton(jeu, clWhite, clBlack, true, true, false, texte, fond);
  EXPECT_EQ(texte, jeu.CouleurClaire) << "selected wins over hot";
  EXPECT_EQ(fond, jeu.CouleurFoncee);
}

// Two labels of different length must give the same tab height, both from the control's own figure
// and from the rectangles the tab bar really lays out.
TEST(KVPageControl, HauteurDOngletFixe)
{
  TKVPageControl pages;
  pages.addTab(new QLabel("Un"), "Premier onglet");
  pages.addTab(new QLabel("Deux"), "Second");
  pages.resize(300, 200);
  pages.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
  const int attendu = ScaleToGivenDPI(20, pages.CurrentPPI());
  EXPECT_EQ(pages.HauteurOnglet(), attendu);
  EXPECT_EQ(pages.tabBar()->tabRect(0).height(), attendu);
  EXPECT_EQ(pages.tabBar()->tabRect(1).height(), attendu);
}

// A burst of resizes reports once, after it; the bars only where the content passes the view.
TEST(KVScrollBox, UneSeuleNotificationParRafaleEtBarresAuBesoin)
{
  TKVScrollBox boite;
  int notifications = 0;
  boite.SetOnPostResize([&](TObject*) { ++notifications; });
  boite.resize(200, 150);
  boite.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&boite));
  // Showing the box can itself leave a notification pending. It has to be over before the counter
  // is reset, or it would be counted with the burst.
  KV_ATTENDRE_EGAL(boite.RedimensionnementEnAttente(), false, 2000);
  notifications = 0;
  // The event loop does not run between these calls, so the counter must still be 0 right after
  // them.
  for (int i = 0; i < 6; ++i) boite.resize(200 + i, 150 + i);
  EXPECT_EQ(notifications, 0);
  KV_ATTENDRE_EGAL(notifications, 1, 2000);
  // The wait above ends as soon as the count reaches 1; this extra delay gives a second, unwanted
  // notification time to show up.
  QTest::qWait(30);
  EXPECT_EQ(notifications, 1);

  auto* grand = new QWidget(boite.Contenu());
  // The view is about 205 by 155 after the burst: 150 by 600 overflows downwards only, and 150 by
  // 50 further on fits both ways.
  grand->setGeometry(0, 0, 150, 600);
  grand->show();
  KV_ATTENDRE_VRAI(boite.verticalScrollBar()->isVisible(), 2000);
  EXPECT_FALSE(boite.horizontalScrollBar()->isVisible());
  grand->resize(150, 50);
  KV_ATTENDRE_VRAI(!boite.verticalScrollBar()->isVisible(), 2000);

  // The wheel: 120 per turn down or up; a scroll handler may move the bar elsewhere.
  grand->resize(150, 1000);
  KV_ATTENDRE_VRAI(boite.verticalScrollBar()->isVisible(), 2000);
  const QPointF centre = boite.viewport()->rect().center();
  QWheelEvent bas(centre, boite.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
  // Delivered synchronously, so the bar's value can be read at once: one notch of -120 moves it
  // from 0 to 120.
  QApplication::sendEvent(boite.viewport(), &bas);
  EXPECT_EQ(boite.verticalScrollBar()->value(), 120);
  TScrollCode code = scEndScroll;
  boite.SetOnVScroll([&](QObject*, TScrollCode ACode, std::int32_t& APosition) {
    code = ACode;
    // The position is passed by reference and the handler's value wins: the step down from 120
    // ends at 7.
    APosition = 7;
  });
  boite.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(code, scLineDown);
  EXPECT_EQ(boite.verticalScrollBar()->value(), 7);
}

// Tab goes from a control before the box straight to the first control inside it and on to
// the one after it: the box itself is no stop, where the focus would sit with nothing to show.
TEST(KVScrollBox, TabPasseDeSesVoisinsASesControlesSansSArreterSurElle)
{
  QWidget fenetre;
  auto* avant = new QPushButton("avant", &fenetre);
  auto* boite = new TKVScrollBox(&fenetre);
  // Controls go into Contenu(), the widget that scrolls, not into the box itself.
  auto* dedans = new QPushButton("dedans", boite->Contenu());
  auto* apres = new QPushButton("après", &fenetre);
  avant->setGeometry(0, 0, 80, 24);
  boite->setGeometry(0, 30, 200, 100);
  dedans->setGeometry(10, 10, 80, 24);
  apres->setGeometry(0, 140, 80, 24);
  fenetre.resize(220, 170);
  fenetre.show();
  fenetre.activateWindow();
  // Keyboard focus follows the active window; without this wait focusWidget() could be null and
  // the key would have no target.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
  avant->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> vus;
  for (int i = 0; i < 2; ++i)
  {
    // The key goes to whichever control has the focus at that moment, so the second pass starts
    // from where the first one arrived.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    vus.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(vus, (std::vector<QWidget*>{dedans, apres})) << "premier arrêt : "
                                                         << (vus[0] ? vus[0]->metaObject()->className() : "aucun");
}

namespace
{
// Champ must stay declared before Lien, which is built on its address; destruction then runs the
// other way, the link first. Montrer returns void because ASSERT_TRUE needs it, and a failure
// there leaves Montrer, not the calling test.
struct TProprietaireListe
{
  QLineEdit Champ;
  TAutoCloseListBoxAbstractLinker Lien{&Champ};
  TAutoCloseListBox& Liste() { return *Lien.Liste(); }
  void Montrer(int AY)
  {
    Champ.setGeometry(100, AY, 200, 22);
    Champ.show();
    Champ.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Champ));
  }
};
}  // namespace

// Near the bottom of the work area the list opens above, limited to the larger side.
TEST(AutoCloseListBox, SOuvreAuDessusPresDuBas)
{
  TProprietaireListe p;
  const TRect travail = Ecran::ZoneTravail();
  // The field is 22 high and starts 60 above the bottom of the work area, so about 38 pixels
  // remain under it, too few for the rows.
  p.Montrer(travail.Bottom - 60);
  std::vector<std::string> items;
  for (int i = 0; i < 20; ++i) items.push_back("Élément " + std::to_string(i));
  p.Lien.DropDown(TPoint{0, 0}, items, 200, 22, 3);
  TAutoCloseListBox& l = p.Liste();
  ASSERT_TRUE(l.isVisible());
  const QPoint origine = p.Champ.mapToGlobal(QPoint(0, 0));
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 to get the edge that
  // touches the field.
  EXPECT_EQ(l.geometry().bottom() + 1, origine.y()) << "its bottom at the point";
  const int h = QFontMetrics(l.font()).height(), d = ScaleToGivenDPI(4, l.CurrentPPI());
  // One gap at the top, then a gap and a text height per row: with d = 4 and h = 16, 4 + 20 x 8 =
  // 164. The other twelve items are reached by scrolling.
  EXPECT_EQ(l.height(), d + (d + h) * 8) << "eight rows fit above";
  EXPECT_EQ(l.currentRow(), 3);
  KV_ATTENDRE_VRAI(l.hasFocus(), 2000);

  // Under the point when there is room, one pixel below the reference height.
  p.Lien.Hide();
  p.Montrer(50);
  p.Lien.DropDown(TPoint{0, 0}, items, 200, 22, 0);
  // 22 of reference height plus the one pixel of spacing.
  EXPECT_EQ(l.geometry().top(), p.Champ.mapToGlobal(QPoint(0, 0)).y() + 23);
}

TEST(AutoCloseListBox, VideCinqHauteursDeTexte)
{
  TProprietaireListe p;
  p.Montrer(50);
  // No items and index -1, no selection. The asked width of 10 is below the minimum of five text
  // heights, for instance 80 with h = 16, so the minimum applies.
  p.Lien.DropDown(TPoint{0, 0}, {}, 10, 22, -1);
  const int h = QFontMetrics(p.Liste().font()).height();
  EXPECT_EQ(p.Liste().width(), 5 * h);
  // The reference width wins when larger.
  p.Lien.DropDown(TPoint{0, 0}, {"a"}, 300, 22, 0);
  EXPECT_EQ(p.Liste().width(), 300);
}

// The owner's area that opened it keeps it open; elsewhere the focus loss closes it.
TEST(AutoCloseListBox, ResteOuverteSurLaZoneDuProprietaire)
{
  TProprietaireListe p;
  p.Montrer(50);
  QLineEdit ailleurs;
  ailleurs.setGeometry(500, 300, 100, 22);
  ailleurs.show();
  int caches = 0;
  p.Lien.SetOnHide([&](TObject*) { ++caches; });
  // The point is already at the field's lower edge, so the reference height is 0.
  p.Lien.DropDown(TPoint{0, 22}, {"un", "deux"}, 200, 0, 0);
  // Set once the list is open, because hiding the list empties this rectangle, as the end of the
  // test checks.
  p.Lien.SetComboRect(Rect(0, 0, 200, 22));
  TAutoCloseListBox& l = p.Liste();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&l));

  // The pointer is placed before the focus moves: its position when the list loses the focus
  // decides whether the list stays. Here (20, 10) lies inside the 200 by 22 area.
  QCursor::setPos(p.Champ.mapToGlobal(QPoint(20, 10)));
  p.Champ.activateWindow();
  KV_ATTENDRE_VRAI(p.Champ.hasFocus(), 2000);
  QTest::qWait(20);
  EXPECT_TRUE(l.isVisible());
  EXPECT_EQ(caches, 0);

  // The list needs the focus back, otherwise the move to the other field would not be a focus loss
  // of the list.
  l.activateWindow();
  KV_ATTENDRE_VRAI(l.hasFocus(), 2000);
  QCursor::setPos(ailleurs.mapToGlobal(QPoint(5, 5)));
  ailleurs.activateWindow();
  KV_ATTENDRE_VRAI(!l.isVisible(), 2000);
  EXPECT_EQ(caches, 1);
  EXPECT_TRUE(l.ComboRect().IsEmpty());
}

// Enter and a click accept (a press on the scroll bar does not); Escape only hides.
TEST(AutoCloseListBox, AccepterOuCacher)
{
  TProprietaireListe p;
  p.Montrer(50);
  int acceptes = 0, caches = 0;
  p.Lien.SetOnCloseAccept([&](TObject*) { ++acceptes; });
  p.Lien.SetOnHide([&](TObject*) { ++caches; });
  std::vector<std::string> items;
  for (int i = 0; i < 12; ++i) items.push_back("ligne " + std::to_string(i));

  // Each case opens on row 1. Down then Enter ends on 2, Escape leaves 1, and the click picks row
  // 4; each hides the list once, but Escape accepts nothing.
  struct
  {
    const char* Nom;
    std::function<void(TAutoCloseListBox&)> Geste;
    int Acceptes, Caches, Index;
  } cas[] = {
      {"Enter", [](TAutoCloseListBox& l) { QTest::keyClick(&l, Qt::Key_Down); QTest::keyClick(&l, Qt::Key_Return); }, 1, 1, 2},
      {"Escape", [](TAutoCloseListBox& l) { QTest::keyClick(&l, Qt::Key_Escape); }, 0, 1, 1},
      {"click", [](TAutoCloseListBox& l) { QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, l.visualRect(l.model()->index(4, 0)).center()); }, 1, 1, 4},
  };
  for (const auto& c : cas)
  {
    // The handlers stay connected through the loop, so the counters start again from 0 for each
    // gesture.
    acceptes = caches = 0;
    p.Lien.DropDown(TPoint{0, 22}, items, 200, 0, 1);
    ASSERT_TRUE(p.Liste().isVisible()) << c.Nom;
    c.Geste(p.Liste());
    EXPECT_FALSE(p.Liste().isVisible()) << c.Nom;
    EXPECT_EQ(acceptes, c.Acceptes) << c.Nom;
    EXPECT_EQ(caches, c.Caches) << c.Nom;
    EXPECT_EQ(p.Lien.GetItemIndex(), c.Index) << c.Nom;
  }
  // A press on the scroll bar then a release in the list is no choice.
  acceptes = 0;
  p.Lien.DropDown(TPoint{0, 22}, items, 200, 0, 1);
  TAutoCloseListBox& l = p.Liste();
  // Twelve items do not all fit in the list, so the bar is there to be pressed.
  ASSERT_TRUE(l.verticalScrollBar()->isVisible());
  QTest::mousePress(l.verticalScrollBar(), Qt::LeftButton, {}, QPoint(3, l.verticalScrollBar()->height() - 3));
  // The list's viewport gets a release with no press of its own before it, which must not count as
  // a click on a row.
  QTest::mouseRelease(l.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(l.isVisible());
  EXPECT_EQ(acceptes, 0);
}

// Items drawn by the owner's handler on the list's canvas; the hovered one framed.
TEST(AutoCloseListBox, DessinParLeProprietaire)
{
  TProprietaireListe p;
  p.Montrer(50);
  std::vector<std::int32_t> dessines;
  // The canvas is fetched inside the handler because the link gives one only during drawing;
  // outside it GetCanvas() returns null.
  p.Lien.SetOnDrawItem([&](TObject*, std::int32_t AIndex, const TRect& ARect, TOwnerDrawState) {
    dessines.push_back(AIndex);
    TCanvas* c = p.Lien.GetCanvas();
    ASSERT_TRUE(c);
    c->Brush().Color = AIndex == 1 ? CouleurHex(0x0000FF) : CouleurHex(0xFFFF00);
    c->FillRect(ARect);
  });
  p.Lien.DropDown(TPoint{0, 22}, {"a", "b", "c"}, 200, 0, 0);
  TAutoCloseListBox& l = p.Liste();
  // In viewport coordinates, which match the grabs below since those are taken of the viewport and
  // not of the list with its frame.
  const QRect r1 = l.visualRect(l.model()->index(1, 0));
  QImage image = l.viewport()->grab().toImage();
  EXPECT_FALSE(dessines.empty());
  EXPECT_EQ(SondeConteneur(image, r1.center().x(), r1.center().y()), QColor(0, 0, 0xFF));
  EXPECT_EQ(p.Lien.GetCanvas(), nullptr) << "only while drawing";
  QTest::mouseMove(l.viewport(), r1.center());
  KV_ATTENDRE_EGAL(l.ItemSurvole(), 1, 2000);
  image = l.viewport()->grab().toImage();
  // Row 1 was filled blue right up to its left edge, so the highlight colour found there comes
  // from a frame drawn after the handler.
  EXPECT_EQ(SondeConteneur(image, r1.left(), r1.center().y()), QCouleurEssai(ColorToRGB(clHighlight)));
}
