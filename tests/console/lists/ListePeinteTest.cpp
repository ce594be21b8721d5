// The grid's paint cycle read back in pixels on a sample list (title row, creation line,
// level column, alternate rows, a selected line, a read-only column, HTML, check and
// pictogram cells), its hover feedback driven by mouse events, its update batch, its
// hints and its debug aids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/lists/ListesExemples.h"

namespace
{
using exemples::TColonneExemple;

QColor Q(TColor C) { return EnQColor(C); }

// The sample list with the probes of its picture.
struct TListeExemple : exemples::TListeExemple
{
  // Room for every column, one more of 70 (the failure test adds it) and the bars.
  TListeExemple() : exemples::TListeExemple({}, 150, 60) {}
  // Taking the picture makes Qt render the grid, including any repaint still due, so tests also
  // call it just to have the grid painted. The image is in physical pixels and keeps its scale,
  // which is why the probes below convert from logical coordinates.
  QImage Image() { return G().grab().toImage(); }
  // The pixel at logical (X, Y).
  static QColor Pixel(const QImage& AImage, std::int32_t X, std::int32_t Y) { return exemples::PixelLogique(AImage, X, Y); }
  // Pixels of the rectangle for which the test holds.
  static std::int32_t Compter(const QImage& AImage, const TRect& R, const std::function<bool(const QColor&)>& ATest)
  {
    // The count is in physical pixels: at a ratio of 2, a 10 x 10 rectangle gives 400 tested
    // pixels. An exact count would therefore depend on the screen, whereas zero or a low minimum
    // holds at different scales.
    const qreal r = AImage.devicePixelRatio();
    std::int32_t n = 0;
    // Right and bottom edges are left out, as in the cell rectangles. The rectangle must lie
    // inside the picture, since pixelColor gives no defined result outside it.
    for (int y = int(R.Top * r); y < int(R.Bottom * r); ++y)
      for (int x = int(R.Left * r); x < int(R.Right * r); ++x)
        if (ATest(AImage.pixelColor(x, y))) ++n;
    return n;
  }
  // A point inside the cell, near its right edge (texts are short and left-aligned).
  QColor FondCellule(const QImage& AImage, std::int32_t ACol, std::int32_t ARow)
  {
    const TRect c = G().CellRect(ACol, ARow, true);
    // The result is the background as long as the cell's content stops before the last 3 units. A
    // wider text or a narrower column in the sample would make the callers read ink instead.
    return Pixel(AImage, c.Right - 3, (c.Top + c.Bottom) / 2);
  }
};

// Compares channel by channel and ignores alpha. The tolerance is inclusive: with 3, a red of 30
// matches 33 but not 34.
bool Proche(const QColor& A, const QColor& B, int ATolerance = 3)
{
  return std::abs(A.red() - B.red()) <= ATolerance && std::abs(A.green() - B.green()) <= ATolerance &&
         std::abs(A.blue() - B.blue()) <= ATolerance;
}

QColor Melange(const QColor& AFond, const QColor& ACouleur, int AOpacite)
{
  // Opacity runs from 0 (background kept) to 255 (full colour), and the integer division drops the
  // fraction. For example 255 towards 192 at 80 gives 255 - 5040 / 255 = 236, where the exact
  // value is 235.24. Callers compare with a tolerance of 2 so that a different rounding in the
  // painter still passes.
  auto m = [AOpacite](int F, int C) { return F + (C - F) * AOpacite / 255; };
  return QColor(m(AFond.red(), ACouleur.red()), m(AFond.green(), ACouleur.green()), m(AFond.blue(), ACouleur.blue()));
}

// Row 2 is the first line (title, creation line, then lines 1 to 4).
constexpr std::int32_t cLigne1 = 2;

TEST(ListePeinte, FondsTitresEtLignes)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  const QImage image = l.Image();
  // Title row: its background, its text in the title colour, the bar under it.
  const TRect titre = g.CellRect(1, 0, true);
  EXPECT_EQ(l.FondCellule(image, 1, 0), Q(g.CouleurFondTitre()));
  // Smoothed glyph edges mix the text colour with the background, hence the wide tolerance of 40
  // and a minimum count rather than an exact pixel.
  EXPECT_GT(TListeExemple::Compter(image, titre, [&](const QColor& C) { return Proche(C, Q(g.CouleurTexteTitre()), 40); }), 3)
      << "le texte du titre";
  // One unit above the top of row 1 is the separator under the title row. It is read under
  // "classe", away from the sort mark of "nom".
  const std::int32_t barre = g.CellRect(2, 1, true).Top - 1;
  EXPECT_EQ(TListeExemple::Pixel(image, g.CellRect(2, 0, true).Left + 5, barre), Q(g.CouleurMarqueTitre())) << "barre de titre";
  // Sort mark of key 1 (black with a white outline) on the bottom edge of the title.
  auto marque = [&](TRect R) {
    // The mark sits across the bottom edge of the title, so the rectangle grows downwards by one
    // text height. Counting pure black works as long as neither the title nor the creation line
    // uses it, which the zero found for column 2 confirms.
    R.Bottom += g.ExtentZero().cy;
    return TListeExemple::Compter(image, R, [](const QColor& C) { return C == QColor(Qt::black); });
  };
  EXPECT_GT(marque(titre), 3);
  EXPECT_EQ(marque(g.CellRect(2, 0, true)), 0) << "pas de marque sur une colonne non triée";

  // The four state backgrounds: alternate rows, editable or read-only.
  struct Cas
  {
    const char* Nom;
    std::int32_t Col, Row;
    TListORBDrawState Etat;
  } cas[] = {
      {"modifiable, alterné 1", 1, cLigne1, TListORBDrawState{gdAlternate1}},
      {"modifiable, alterné 2", 1, cLigne1 + 1, TListORBDrawState{gdAlternate2}},
      {"lecture seule, alterné 1", 2, cLigne1, TListORBDrawState{gdAlternate1, gdNotEditable}},
      {"lecture seule, alterné 2", 2, cLigne1 + 1, TListORBDrawState{gdAlternate2, gdNotEditable}},
  };
  // Comparing pixels with CouleurFondCellule would still succeed if that method gave one colour
  // for all four states. Collecting the painted colours in a set shows that they really differ.
  std::set<QRgb> vus;
  for (const Cas& c : cas)
  {
    EXPECT_EQ(l.FondCellule(image, c.Col, c.Row), Q(g.CouleurFondCellule(c.Etat))) << c.Nom;
    vus.insert(l.FondCellule(image, c.Col, c.Row).rgb());
  }
  EXPECT_EQ(vus.size(), 4u) << "quatre fonds distincts";

  // Vertical lines only between a right border and a left border.
  const TRect nom = g.CellRect(1, cLigne1, true), classe = g.CellRect(2, cLigne1, true);
  const QColor ligne = Q(g.CouleurLignes());
  EXPECT_NE(TListeExemple::Pixel(image, nom.Right, nom.Top + 4), ligne) << "nom sans bord droit : pas de ligne";
  EXPECT_EQ(TListeExemple::Pixel(image, classe.Right, classe.Top + 4), ligne) << "classe | avis : une ligne";
  // "html" draws no horizontal line: its cells cover the place.
  const TRect html = g.CellRect(3, cLigne1, true);
  EXPECT_EQ(TListeExemple::Pixel(image, classe.Left + 4, classe.Bottom), ligne);
  EXPECT_NE(TListeExemple::Pixel(image, html.Right - 3, html.Bottom), ligne) << "DrawLines faux";
}

TEST(ListePeinte, CellulesEtInviteDeCreation)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  const QImage image = l.Image();
  // Counts the pixels that differ from the cell's own background by more than 8 on some channel.
  // It shows that something was drawn, not what, so it suits cells whose exact picture depends on
  // fonts or images.
  auto dessines = [&](std::int32_t ACol, std::int32_t ARow) {
    const QColor fond = l.FondCellule(image, ACol, ARow);
    TRect c = g.CellRect(ACol, ARow, true);
    c.Top += 1;
    return TListeExemple::Compter(image, c, [&](const QColor& C) { return !Proche(C, fond, 8); });
  };
  EXPECT_GT(dessines(3, cLigne1), 10) << "cellule HTML";
  // The "html" column gives the same THtmlDocument to its four cells, so a list with one entry per
  // cell would have size 4.
  EXPECT_EQ(g.HtmlDocsPeints().size(), 1u) << "le document des quatre lignes, listé une fois";
  EXPECT_GT(dessines(4, cLigne1), 10) << "coche";
  EXPECT_GT(dessines(5, cLigne1), 10) << "pictogramme";
  // The creation line: the circled plus in the pictogram colour, then the long text.
  const TRect creation = g.CellRect(1, 1, true);
  EXPECT_EQ(l.FondCellule(image, 4, 1), Q(g.CouleurCreation()));
  // The area searched is as wide as the row is high, plus 8 units: a row 20 high gives a band of
  // 28. This keeps most of the creation text, which follows the plus, out of the count.
  const TRect plus{creation.Left, creation.Top, creation.Left + creation.Bottom - creation.Top + 8, creation.Bottom};
  EXPECT_GT(TListeExemple::Compter(image, plus, [](const QColor& C) { return Proche(C, QColor(0x6B, 0x6E, 0x77), 30); }), 4)
      << "le plus cerclé";
  // The level column keeps the grid background.
  EXPECT_EQ(l.FondCellule(image, 0, cLigne1), Q(g.CouleurFond()));
}

TEST(ListePeinte, SelectionAvecEtSansFocus)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  // Focus needs another widget to go to. The field is a child of the window, not of the grid,
  // because a foreign child in the grid counts as an edit in progress and changes the hover
  // behaviour.
  auto* ailleurs = new QLineEdit(&l.Fenetre);
  ailleurs->setGeometry(0, l.Fenetre.height() - 18, 30, 18);
  ailleurs->show();
  ailleurs->setFocus();
  g.Invalider();
  const std::int32_t choisie = cLigne1 + 2;  // line 3
  EXPECT_EQ(l.FondCellule(l.Image(), 1, choisie), QColor(0x55, 0x58, 0x5F)) << "sans focus";
  g.setFocus();
  g.Invalider();
  EXPECT_EQ(l.FondCellule(l.Image(), 1, choisie), Q(CouleurSelection())) << "avec le focus";
  // The selected line's part of the fixed column is marked.
  const TRect niveau = g.CellRect(0, choisie, true);
  EXPECT_EQ(TListeExemple::Pixel(l.Image(), niveau.Right - 2, niveau.Top + 3), Q(CouleurSelection()));
}

TEST(ListePeinte, GriseeQuandInactiveEtModeSombre)
{
  {
    TListeExemple l;
    TKovalinListe& g = l.G();
    // The colour is read while the grid is still enabled, because the disabled look is checked as
    // a mix of this colour with grey at 80 out of 255.
    const QColor avant = l.FondCellule(l.Image(), 1, cLigne1);
    g.setEnabled(false);
    EXPECT_TRUE(Proche(l.FondCellule(l.Image(), 1, cLigne1), Melange(avant, QColor(0xC0, 0xC0, 0xC0), 80), 2));
  }
  // The option is global to the process, so it is set before the list is built and put back at the
  // end. The block uses EXPECT checks, which carry on after a failure; an ASSERT would return
  // before the reset and leave the later tests in dark mode.
  OptionsLibrairies.GestionThemesVCL.ModeSombre = true;
  {
    TListeExemple l;
    TKovalinListe& g = l.G();
    const QImage image = l.Image();
    EXPECT_EQ(l.FondCellule(image, 1, 0), Q(g.JeuxCouleurs().CouleurSombre)) << "titre sombre";
    EXPECT_EQ(l.FondCellule(image, 1, cLigne1), Q(g.CouleurFondCellule(TListORBDrawState{gdAlternate1})));
    EXPECT_EQ(l.FondCellule(image, 1, cLigne1), QColor(0x1E, 0x1E, 0x1E));
    EXPECT_EQ(g.CouleurTexteCellule(TListORBDrawState{}, RGB(0x12, 0x34, 0x56)), RGB(0x12, 0x34, 0x56)) << "autre couleur gardée";
    // TColor keeps red in its low byte, so 0x0000FF is pure red, not blue. That value is replaced
    // by the theme's red, with a different variant on a selected line, while the ordinary colour
    // tested above passes unchanged.
    EXPECT_EQ(g.CouleurTexteCellule(TListORBDrawState{}, 0x0000FF), CouleurRouge(false)) << "le rouge du thème";
    EXPECT_EQ(g.CouleurTexteCellule(TListORBDrawState{gdSelected}, 0x0000FF), CouleurRouge(true));
  }
  OptionsLibrairies.GestionThemesVCL.ModeSombre = false;
}

TEST(ListePeinte, CelluleEnEchecHachureeEtCycleRobuste)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  // A column without descriptor that raises while drawing its cells.
  auto col = std::make_unique<TColonneExemple>("echec", "Échec", 70, nullptr);
  // DessinerCellule of the sample column calls Lever when it is set, so the exception starts
  // inside the grid's paint cycle, as it would from a real column.
  col->Lever = [] { throw Exception("panne"); };
  g.AjouterColonne(std::move(col));
  // The sample has columns 0 to 5, so the added one has index 6. Its 70 units fit in the 150 of
  // margin asked by the constructor.
  g.SetColWidth(6, 70);
  g.SetRowCount(4 + g.FixedRows());
  g.Invalider();
  const QImage image = l.Image();
  const TRect c = g.CellRect(6, cLigne1, true);
  // An empty rectangle would mean that the column is not displayed, and the pixel checks below
  // would then read some other place.
  ASSERT_GT(c.Right, c.Left);
  const QColor rouge = Q(CouleurRouge(false));
  EXPECT_EQ(TListeExemple::Pixel(image, c.Left, c.Top + 5), rouge) << "cadre rouge";
  EXPECT_GT(TListeExemple::Compter(image, c, [&](const QColor& C) { return Proche(C, rouge, 60); }), 40) << "hachures et texte";
  // The next cells are painted all the same.
  EXPECT_EQ(l.FondCellule(image, 1, cLigne1 + 3), Q(g.CouleurFondCellule(TListORBDrawState{gdAlternate2})));
}

// ---------------------------------------------------------------------------
// Hover feedback.

void Bouger(QWidget& AWidget, QPoint P, Qt::KeyboardModifiers AMods = Qt::NoModifier)
{
  // QTest::mouseMove takes no keyboard modifiers, so the event is built by hand with both local
  // and global positions. sendEvent delivers it at once; processEvents then runs the repaints it
  // has posted.
  QMouseEvent e(QEvent::MouseMove, QPointF(P), AWidget.mapToGlobal(QPointF(P)), Qt::NoButton, Qt::NoButton, AMods);
  QApplication::sendEvent(&AWidget, &e);
  QApplication::processEvents();
}

QPoint Centre(const TRect& R) { return QPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }

TEST(ListeSurvol, BougerDansUneCelluleNeRepeintRien)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  const TRect c = g.CellRect(2, cLigne1, true);
  QTest::mouseMove(&g, QPoint(c.Left + 3, c.Top + 3));
  QApplication::processEvents();
  g.grab();
  // The counters are read after the first hover has been handled and painted. Read earlier, they
  // would include the display of that first tint, and the "nothing happens" checks below would
  // fail.
  const std::int32_t cycles = g.NombreCyclesPeinture(), presentations = g.NombrePresentations();
  EXPECT_EQ(g.CelluleSurvolee(), (TListCoord{2, cLigne1}));
  EXPECT_TRUE(g.DrapeauxSurvol() & TKovalinListe::cSurvolTeinte);
  for (const QPoint p : {QPoint(c.Left + 8, c.Top + 4), QPoint(c.Right - 3, c.Bottom - 3)}) QTest::mouseMove(&g, p);
  QApplication::processEvents();
  EXPECT_EQ(g.NombreCyclesPeinture(), cycles) << "aucun cycle";
  EXPECT_EQ(g.NombrePresentations(), presentations) << "pas même une copie";
  // Another cell: the overlay moves; the cells are not painted again.
  QTest::mouseMove(&g, Centre(g.CellRect(2, cLigne1 + 1, true)));
  // Taking the picture makes the pending display happen. The cycle count stays the same while the
  // presentation count rises: the cells come from the kept picture and the tint is laid over it.
  const QImage image = l.Image();
  EXPECT_EQ(g.NombreCyclesPeinture(), cycles);
  EXPECT_GT(g.NombrePresentations(), presentations);
  // The row is tinted, the row above is not.
  const QColor fond = Q(g.CouleurFondCellule(TListORBDrawState{gdAlternate2, gdNotEditable}));
  EXPECT_TRUE(Proche(l.FondCellule(image, 2, cLigne1 + 1), Melange(fond, Q(CouleurSelection()), 30), 2));
  EXPECT_EQ(l.FondCellule(image, 2, cLigne1), Q(g.CouleurFondCellule(TListORBDrawState{gdAlternate1, gdNotEditable})));
  // Leaving the grid erases the feedback by a copy of the picture.
  QEvent quitter(QEvent::Leave);
  QApplication::sendEvent(&g, &quitter);
  EXPECT_EQ(l.FondCellule(l.Image(), 2, cLigne1 + 1), fond);
  EXPECT_EQ(g.NombreCyclesPeinture(), cycles);
}

TEST(ListeSurvol, CroixAvecCtrl)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  const TRect c = g.CellRect(3, cLigne1 + 1, true);
  // Taken before the cross appears, to give the cell's plain background, from which the expected
  // tint is computed.
  const QImage sans = l.Image();
  Bouger(g, Centre(c), Qt::ControlModifier);
  // An exact comparison, not a bit test: with Ctrl the cross replaces the row tint instead of
  // adding to it.
  EXPECT_EQ(g.DrapeauxSurvol(), TKovalinListe::cSurvolCroix);
  const QImage image = l.Image();
  const QColor cadre = Q(g.CouleurCadreSaisie());
  // Row band from the left edge, column band from the top, meeting at the cell.
  EXPECT_EQ(TListeExemple::Pixel(image, 0, c.Top), cadre) << "bande de la ligne";
  EXPECT_EQ(TListeExemple::Pixel(image, c.Left, 0), cadre) << "bande de la colonne";
  EXPECT_EQ(TListeExemple::Pixel(image, c.Left, c.Top + 3), cadre);
  const QColor fond = TListeExemple::Pixel(sans, c.Right - 3, c.Top + 4);
  EXPECT_TRUE(Proche(TListeExemple::Pixel(image, c.Right - 3, c.Top + 4), Melange(fond, cadre, 30), 2)) << "cellule teintée";
  // A key erases it.
  QTest::keyClick(&g, Qt::Key_Shift);
  EXPECT_EQ(g.DrapeauxSurvol(), 0);
  EXPECT_NE(TListeExemple::Pixel(l.Image(), 0, c.Top), cadre);
}

TEST(ListeSurvol, SaisieEnPlaceCoupeLeSurvol)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  // The field is a child of the grid itself, which is what EnfantsEtrangers detects.
  auto* saisie = new QLineEdit(&g);
  saisie->setGeometry(10, 10, 40, 16);
  saisie->show();
  EXPECT_TRUE(g.EnfantsEtrangers());
  QTest::mouseMove(&g, Centre(g.CellRect(2, cLigne1, true)));
  QApplication::processEvents();
  EXPECT_EQ(g.DrapeauxSurvol(), 0) << "pas de survol pendant la saisie";
  // A direct delete takes the field out of the grid's children immediately, so the next check
  // needs no event loop; deleteLater would leave it there for a while.
  delete saisie;
  EXPECT_FALSE(g.EnfantsEtrangers());
  QTest::mouseMove(&g, Centre(g.CellRect(2, cLigne1 + 1, true)));
  QApplication::processEvents();
  EXPECT_TRUE(g.DrapeauxSurvol() & TKovalinListe::cSurvolTeinte);
}

TEST(ListeSurvol, TitreTriableEtSaFleche)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  // "nom" is the current sort column of a list with a source: it stays sortable.
  Bouger(g, Centre(g.CellRect(1, 0, true)));
  EXPECT_EQ(g.DrapeauxSurvol(), TKovalinListe::cSurvolTitre);
  bool demande = false;
  // The handler answers through its last parameter. It accepts "nom" and refuses "classe", so the
  // second title loses the feedback that the first one had.
  g.SetSurAutoriserTri([&](std::int32_t, std::int32_t, const std::string& ANom, bool& AAutorise) {
    demande = true;
    AAutorise = ANom != "classe";
  });
  Bouger(g, Centre(g.CellRect(2, 0, true)));
  EXPECT_TRUE(demande);
  EXPECT_EQ(g.DrapeauxSurvol(), 0) << "tri refusé";
}

TEST(ListeMiseAJour, DeuxDebutsUneFinToutAppliqueUneFois)
{
  struct Cas
  {
    const char* Nom;
    bool ChangerColonnes;
  } cas[] = {{"largeurs seules : défilement gardé", false}, {"colonnes changées : retour en haut à gauche", true}};
  for (const Cas& c : cas)
  {
    TListeExemple l;
    TKovalinListe& g = l.G();
    std::map<std::int32_t, std::int32_t> largeurs;
    std::int32_t colonnes = 0, hauteurs = 0;
    g.SetSurTailleColonneChangee([&](std::int32_t N) { ++largeurs[N]; });
    g.SetOnColWidthsChanged([&] { ++colonnes; });
    g.SetOnRowHeightsChanged([&] { ++hauteurs; });
    // The window is sized for about six rows. With 40 rows the grid can really scroll, so row 5
    // can become the top row and the test can tell a kept position from a reset one.
    g.SetRowCount(40);
    g.SetTopRow(5);
    g.BeginUpdate();
    // The second call is deliberate: a single EndUpdate must still close the batch, since the
    // calls are not counted.
    g.BeginUpdate();
    g.SetColWidth(1, 70);
    // Column 1 changes twice in the batch. The checks expect the last width, 75, and a single
    // notification for that column.
    g.SetColWidth(1, 75);
    g.SetColWidth(2, 50);
    g.SetRowHeight(6, 30);
    g.SetRowHeight(7, 30);
    if (c.ChangerColonnes) g.AfficherColonne("picto", false);
    EXPECT_EQ(colonnes + hauteurs, 0) << c.Nom << " : rien pendant le lot";
    g.EndUpdate();
    EXPECT_FALSE(g.EnMiseAJour()) << c.Nom << " : les lots ne s'imbriquent pas";
    EXPECT_EQ(colonnes, 1) << c.Nom;
    EXPECT_EQ(hauteurs, 1) << c.Nom;
    EXPECT_EQ(largeurs[g.ColonneAffichee(1)->Numero], 1) << c.Nom;
    EXPECT_EQ(g.ColonneAffichee(1)->Largeur, 75) << c.Nom;
    // Width changes leave the top row at 5. Hiding "picto" changes the set of columns and sends
    // the view back to the first row after the fixed ones, row 2.
    EXPECT_EQ(g.CelluleHautGauche().Y, c.ChangerColonnes ? g.FixedRows() : 5) << c.Nom;
    g.EndUpdate();
    EXPECT_EQ(colonnes, 1) << c.Nom << " : une seconde fin ne refait rien";
  }
}

// ---------------------------------------------------------------------------
// Hints and debug aids.

TEST(ListeHints, ZonesPictoAvantCelluleEtMarqueur)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  l.Image();
  const TRect r{10, 10, 60, 30};
  g.AjouterZoneHint(false, "cellule", r);
  g.AjouterZoneHint(true, "picto", TRect{20, 12, 30, 22});
  g.AjouterZoneHint(false, "dessus", TRect{10, 10, 40, 30});
  // The point (25, 15) lies in all three zones, and the picture wins although "dessus" was added
  // later. At (35, 25) the picture is out of reach and the later of the two others answers; at
  // (55, 25) "cellule" is alone.
  EXPECT_EQ(g.HintZoneDessinee(TPoint{25, 15}), "picto") << "une image gagne";
  EXPECT_EQ(g.HintZoneDessinee(TPoint{35, 25}), "dessus") << "sinon la dernière enregistrée";
  EXPECT_EQ(g.HintZoneDessinee(TPoint{55, 25}), "cellule");
  EXPECT_EQ(g.HintZoneDessinee(TPoint{5, 5}), "");
  EXPECT_EQ(g.TexteHint(TPoint{25, 15}), "picto");
  // The delay goes with the last text asked for, so it must be read straight after TexteHint: 400
  // after a hint was found, 0 after an empty one.
  EXPECT_EQ(g.DelaiReaffichageHint(), 400);
  EXPECT_EQ(g.TexteHint(TPoint{2, 2}), "");
  EXPECT_EQ(g.DelaiReaffichageHint(), 0);

  // A drawn control's hint: HTML of the cell, a typed marker written as text.
  TCellZoneClick* zone = g.AjouterZoneClic("zone", std::string(MARQUEUR_KOVALIN_HTML) + "<b>x</b>", nullptr, 0);
  ASSERT_NE(zone, nullptr);
  zone->SetBoundsRect(TRect{100, 40, 120, 50});
  const std::string hintZone = g.TexteHint(TPoint{105, 45});
  ASSERT_TRUE(IsKovalinHtml(hintZone));
  std::int32_t numero = 0;
  EXPECT_NE(ExtractKovalinHtml(hintZone, numero, 0).find("&lt;kovalinhtml!&gt;&lt;b&gt;x"), std::string::npos) << hintZone;
  // Removed so that the hints read below come from the cell handler and not from this control.
  g.RetirerDrawControl(zone);

  // With the spy, the procedure list joins the hint: a text that only looks marked stays text.
  TKovalinListe::SetEspionPeinture(true);
  const TRect cellule = g.CellRect(1, cLigne1, true);
  const std::string faux = std::string(MARQUEUR_KOVALIN_HTML) + "<b>x</b>";
  struct Cas
  {
    const char* Nom;
    std::string Hint;
    std::string Attendu;
  } cas[] = {
      {"texte", "a < b", "<p>a &lt; b</p>"},
      {"marqueur littéral", faux, "<p>&lt;kovalinhtml!&gt;&lt;b&gt;x&lt;/b&gt;</p>"},
      {"HTML marqué", MakeKovalinHtml("<i>y</i>", 0), "<i>y</i><br/>"},
  };
  for (const Cas& c : cas)
  {
    g.SetSurHintCellule([&c](TListCoord) { return c.Hint; });
    const std::string h = g.TexteHint(TPoint{cellule.Right - 2, cellule.Top + 2});
    ASSERT_TRUE(IsKovalinHtml(h)) << c.Nom;
    std::int32_t n = 0;
    const std::string html = ExtractKovalinHtml(h, n, 0);
    // rfind with position 0 can match only at the start, so this tests a prefix: the cell's hint
    // must come before the list of procedures.
    EXPECT_EQ(html.rfind(c.Attendu, 0), 0u) << c.Nom << " : " << html;
    EXPECT_NE(html.find("<li>DrawStdCell</li>"), std::string::npos) << c.Nom;
  }
  TKovalinListe::SetEspionPeinture(false);
}

TEST(ListeDebug, BadgesDEspionEtPireCellule)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  TKovalinListe::SetEspionPeinture(true);
  // Badges are drawn with the cells, so the cells must be painted again once the spy is on.
  g.Invalider();
  const QImage image = l.Image();
  auto badge = [&](std::int32_t ACol, std::int32_t ARow) {
    const TRect c = g.CellRect(ACol, ARow, true);
    return TListeExemple::Pixel(image, c.Left + 1, (c.Top + c.Bottom) / 2);
  };
  // The badge colour follows the number of drawing procedures. The level column describes no cell
  // and counts none, a plain text counts one, and both are green; the cell with three, added
  // below, is orange.
  EXPECT_EQ(badge(0, cLigne1), Q(CouleurVerte(false))) << "aucune procédure";
  EXPECT_EQ(badge(1, cLigne1 + 1), Q(CouleurVerte(false))) << "texte : DrawStdCell seule";
  // A cell with a pictogram before its text: filled, pictogram, text.
  g.AjouterColonne(std::make_unique<TColonneExemple>("multi", "", 70, [](std::uint32_t, TypeInfosCell& C) {
    C = TypeInfosCell::CreateStd("x", taLeftJustify, "");
    C.FLeftPictures.push_back(TPictureInfo::CreateVantorFont(
        TypeInfoChar::CreateBasic(C_icon_check, clNone, efsNormal, rGrand), taVerticalCenter));
    return true;
  }));
  const QImage avecMulti = l.Image();
  const TRect multi = g.CellRect(g.ColCount() - 1, cLigne1, true);
  EXPECT_EQ(TListeExemple::Pixel(avecMulti, multi.Left + 1, (multi.Top + multi.Bottom) / 2), Q(CouleurOrange(false)))
      << "trois procédures";
  // The export pass finds the worst cell, shows it and selects its line.
  g.SetRowCount(40);
  g.AfficherPireCellule();
  EXPECT_GE(g.PireCompte(), 2);
  EXPECT_GE(g.PireCellule().Y, g.FixedRows());
  EXPECT_EQ(g.LignesSelectionnees(), (std::set<std::uint32_t>{static_cast<std::uint32_t>(g.PireCellule().Y - g.FixedRows() + 1)}));
  const auto commandes = g.GetCommandesDebug();
  // Stops here if the size differs, because commands 1 and 2 are then used by index. Running
  // command 1 turns the spy off, which also leaves the shared switch clean for the next tests.
  ASSERT_EQ(commandes->size(), 3u);
  EXPECT_EQ((*commandes)[2].Name, "ClampInView pire cellule");
  (*commandes)[1].Execute((*commandes)[1]);
  EXPECT_FALSE(TKovalinListe::EspionPeinture());
}

TEST(ListeDebug, TableDuPointEtSourceAppliquee)
{
  TListeExemple l;
  TKovalinListe& g = l.G();
  l.Image();
  // A point outside the grid gives -1 for both coordinates, and the table then has no column
  // section.
  const std::string dehors = g.GetInfosDebugCellule(-5, -5);
  EXPECT_NE(dehors.find("Col -1, Row -1"), std::string::npos);
  EXPECT_EQ(dehors.find("Info colonne"), std::string::npos);
  const TRect c = g.CellRect(2, cLigne1, true);
  const std::string dedans = g.GetInfosDebugCellule(c.Left + 2, c.Top + 2);
  EXPECT_NE(dedans.find("<td>Nom</td><td>classe</td>"), std::string::npos);
  EXPECT_NE(dedans.find("<td>Editable</td><td>False</td>"), std::string::npos);
  // The sample table has no entry in Groupes, so GetInfoCumul returns false and the grouping
  // section is left out.
  EXPECT_EQ(dedans.find("Info cumuls"), std::string::npos) << "ligne sans regroupement";

  // With the debug option, one source button per drawn document, made again by each cycle.
  OptionsLibrairies.debug = true;
  g.Invalider();
  l.Image();
  // The buttons are searched again at each use because a paint cycle replaces them: a pointer kept
  // across Invalider and Image could refer to a destroyed control.
  auto boutons = [&] {
    std::vector<THtmlDebugButton*> r;
    for (const auto& c : g.DrawControls())
      if (auto* b = dynamic_cast<THtmlDebugButton*>(c.get())) r.push_back(b);
    return r;
  };
  ASSERT_EQ(boutons().size(), g.HtmlDocsPeints().size());
  EXPECT_EQ(boutons()[0]->Document(), &l.Html);
  EXPECT_EQ(boutons()[0]->GetName(), "DebugHtml");
  EXPECT_EQ(boutons()[0]->GetHint(), "Voir le source HTML de la cellule");
  const std::size_t nombre = g.DrawControls().size();
  g.Invalider();
  l.Image();
  EXPECT_EQ(g.DrawControls().size(), nombre) << "pas d'accumulation d'un cycle à l'autre";
  OptionsLibrairies.debug = false;

  // An edited source applied to a drawn document repaints its cells at once.
  const TRect html = g.CellRect(3, cLigne1, true);
  const QImage avant = l.Image();
  // Read after the first picture, so that a cycle run by that grab is not mistaken for the one
  // caused by the new source.
  const std::int32_t cycles = g.NombreCyclesPeinture();
  g.AppliquerSourceHtml(l.Html, "<b>Très bien, vraiment</b>");
  const QImage apres = l.Image();
  EXPECT_GT(g.NombreCyclesPeinture(), cycles);
  EXPECT_NE(avant.copy(html.Left, html.Top, html.Right - html.Left, html.Bottom - html.Top),
            apres.copy(html.Left, html.Top, html.Right - html.Left, html.Bottom - html.Top));
}
}  // namespace
