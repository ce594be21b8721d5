// The grid's cell paint procedures on its off-screen bitmap, by pixel probes: the paint
// spy, grouping and total colours, the deactivated dash, the failure hatch, wrapping and
// search highlighting, HTML cells (cached, selected node), heights, the cell HTML
// builders and the literal marker, picture and check cells, picture titles; and that an
// export pass changes no pixel.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <stdexcept>

#include "console/html/KVDrawHTML.h"
#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/MesureTexteDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/Graphiques.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A grid whose bitmap is the test's drawing surface, white at first.
struct TGrilleCellules
{
  TKovalinListe G;
  // Resizing comes first so that the bitmap has its size before the paint cycle. The fill follows
  // Paint because that cycle draws the grid's own cells, which would otherwise be counted by the
  // probes. The cell font is prepared last, since tests measure text through C() straight after
  // construction and need the font the procedures use.
  explicit TGrilleCellules(std::int32_t W = 320, std::int32_t H = 120, const std::string& ARecherche = {})
  {
    G.resize(W, H);
    // A cycle takes the search words and the selection colour; then a blank surface.
    G.SetRecherche(!ARecherche.empty(), ARecherche);
    G.Paint();
    G.BitmapHorsEcran().Image().fill(Qt::white);
    G.PreparerPoliceCellule();
  }
  // Returns the current canvas, not a fixed one: during a TPasseExport it is no longer the
  // bitmap's.
  TCanvas& C() { return G.GetCanvasCourant(); }
  TColor Px(std::int32_t X, std::int32_t Y) { return G.BitmapHorsEcran().Pixel(X, Y); }
  // Pixels of one colour in a rectangle.
  std::int32_t Compter(const TRect& R, TColor ACouleur)
  {
    // Right and Bottom are excluded, as in the grid's rectangles, and the match is exact, so a
    // pixel blended by antialiasing does not count.
    std::int32_t n = 0;
    for (std::int32_t y = R.Top; y < R.Bottom; ++y)
      for (std::int32_t x = R.Left; x < R.Right; ++x)
        if (Px(x, y) == ACouleur) ++n;
    return n;
  }
};

// Highlight of text painted directly on the canvas. Cells laid out by the HTML engine use
// clHighlight instead, so the two paths can be told apart by colour.
constexpr TColor BleuRecherche = RGB(0xAD, 0xD8, 0xE6);

TEST(PeintureCellules, EspionRetientLaProcedureExterieure)
{
  TGrilleCellules t;
  // The switch is static, hence shared by all grids. It has to be put out again below, or grids
  // made by later tests would go on recording.
  TKovalinListe::SetEspionPeinture(true);
  struct Cas
  {
    const char* Nom;
    std::function<void()> Peindre;
    std::vector<std::string> Attendu;
  };
  const TRect r{0, 0, 100, 20};
  // The first case calls DrawStdCell but expects DrawFixedCell, because gdFixed changes the
  // procedure. The picture case has a null image and falls back on text, yet the list holds
  // DrawPicCell alone: a procedure called from within another is not added. The last case shows
  // that successive calls accumulate in order.
  const std::vector<Cas> cas = {
      {"fixe", [&] { t.G.DrawStdCell(r, "a", TListORBDrawState{gdFixed}); }, {"DrawFixedCell"}},
      {"ordinaire", [&] { t.G.DrawStdCell(r, "a", TListORBDrawState{}); }, {"DrawStdCell"}},
      {"image sans image", [&] { t.G.DrawPicCell(r, nullptr, {}, taLeftJustify, taAlignTop, "a"); }, {"DrawPicCell"}},
      {"cumul éditable", [&] { t.G.DrawEditableCumul(r, "a", {}, taLeftJustify, 1, 3); }, {"DrawEditableCumul"}},
      {"deux cellules", [&] {
         t.G.FillStdCell(r, {});
         t.G.DrawTotalCell(r, "1", {}, taRightJustify, tsDarkTotal);
       }, {"FillStdCell", "DrawTotalCell"}},
  };
  for (const Cas& c : cas)
  {
    // The list grows from call to call, so it is emptied before each case to compare that case
    // alone.
    t.G.ViderEspion();
    c.Peindre();
    EXPECT_EQ(t.G.ProceduresEspionnees(), c.Attendu) << c.Nom;
  }
  TKovalinListe::SetEspionPeinture(false);
  t.G.ViderEspion();
  t.G.DrawStdCell(r, "a", TListORBDrawState{});
  EXPECT_TRUE(t.G.ProceduresEspionnees().empty()) << "espion éteint";
}

// A group row's colour depends on its level and on the number of levels together. Level 1 is
// CouleurClaire out of 2, CouleurMoyen out of 4 and CouleurFoncee out of 6, while level 4 out of 4
// takes the read-only cell colour.
TEST(PeintureCellules, CouleursDeRegroupement)
{
  TGrilleCellules t;
  const TJeuxCouleurs& j = t.G.JeuxCouleurs();
  // Read from the grid rather than written as a constant, so the expectation follows the grid's
  // own read-only background.
  const TColor lectureSeule = t.G.CouleurFondCellule(TListORBDrawState{gdNotEditable});
  struct Cas
  {
    std::int32_t Niveau, NiveauMax;
    TColor Attendu;
  };
  const Cas cas[] = {{1, 4, j.CouleurMoyen},   {2, 4, j.CouleurClaire}, {3, 4, RGB(0xD9, 0xDB, 0xDC)},
                     {4, 4, lectureSeule},     {1, 2, j.CouleurClaire}, {1, 6, j.CouleurFoncee},
                     {4, 6, RGB(0xD9, 0xDB, 0xDC)}, {5, 6, RGB(0xE2, 0xE2, 0xE2)}};
  for (const Cas& c : cas)
  {
    EXPECT_EQ(t.G.GetCouleurFondCumul({}, c.Niveau, c.NiveauMax), c.Attendu) << c.Niveau << "/" << c.NiveauMax;
    // The text is empty so that the probe at (30, 10), the middle of the 60 by 20 cell, meets
    // background and no glyph. The computed colour and the painted one are thus checked
    // separately.
    t.G.DrawStdCumul(TRect{0, 0, 60, 20}, "", {}, c.Niveau, c.NiveauMax);
    EXPECT_EQ(t.Px(30, 10), c.Attendu) << "peint " << c.Niveau << "/" << c.NiveauMax;
  }
  // Selection wins over the level: 1 of 4 would otherwise give CouleurMoyen.
  EXPECT_EQ(t.G.GetCouleurFondCumul(TListORBDrawState{gdSelected}, 1, 4), t.G.GetCouleurSelection());
  // -1: the grid's level count.
  t.G.SetNombreNiveaux(4);
  EXPECT_EQ(t.G.GetCouleurFondCumul({}, 1, -1), j.CouleurMoyen);
  // A black font colour means automatic: white or black by the background.
  t.G.DrawStdCumul(TRect{0, 0, 60, 20}, "", {}, 1, 4, taLeftJustify, fsBold, 0);
  // The procedure leaves its font on the canvas, which is how the text colour can be read back
  // after the call without looking for glyph pixels.
  EXPECT_EQ(t.C().Font().Color(), t.G.GetCouleurTexteCumul({}, 1, 4));
  t.G.DrawStdCumul(TRect{0, 0, 60, 20}, "", {}, 1, 4, taLeftJustify, fsBold, RGB(1, 2, 3));
  EXPECT_EQ(t.C().Font().Color(), RGB(1, 2, 3));
}

// The dash has 8 pixels in an even width and 9 in an odd one, which allows equal margins: 6 + 8 +
// 6 makes 20 and 6 + 9 + 6 makes 21. At 40 it is still 8, so it does not grow with the cell.
TEST(PeintureCellules, TraitDeCelluleDesactivee)
{
  for (const auto& [largeur, trait] : {std::pair{20, 8}, std::pair{21, 9}, std::pair{40, 8}})
  {
    // A new grid for each width, otherwise the dash of the previous one would remain on the bitmap
    // and be counted too.
    TGrilleCellules t;
    const TRect r{10, 10, 10 + largeur, 30};
    t.G.DrawDeactivatedCell(r);
    // The cell runs from 10 to 30, so its middle row is 20, and this band is one pixel high.
    // Finding the same count over the whole cell on the next line proves that the dash is one
    // pixel thick and lies on that row.
    EXPECT_EQ(t.Compter(TRect{r.Left, 20, r.Right, 21}, t.G.CouleurLignes()), trait) << largeur;
    EXPECT_EQ(t.Compter(r, t.G.CouleurLignes()), trait) << "une seule ligne, " << largeur;
    EXPECT_EQ(t.Px(r.Left, r.Top), RGB(0xD9, 0xDB, 0xDC));
  }
}

// A column whose drawing fails.
class TColonneEnPanne : public TInfoColonne
{
public:
  TColonneEnPanne(bool AExceptionMaison, std::int32_t ALargeur)
      : TInfoColonne("panne", ALargeur, ""), FMaison(AExceptionMaison)
  {
  }
  // Throws before drawing anything, so what the cell shows afterwards comes from the grid's error
  // handling. The flag chooses between the library's Exception, which the grid catches, and a
  // standard one, which it lets through.
  void DessinerCellule(std::int32_t, std::int32_t, const TRect&, TListORBDrawState) override
  {
    if (FMaison) throw Exception("cassé");
    throw std::runtime_error("autre");
  }

private:
  bool FMaison;
};

TEST(PeintureCellules, ColonneEnPanneHachureeAvecErreur)
{
  // Two widths around the measured word: 40 pixels more leaves room for "Erreur", 4 pixels less
  // does not, and the cell then shows "X".
  for (const bool large : {true, false})
  {
    TKovalinListe g;
    g.resize(200, 80);
    g.SetRowCount(3);
    g.SetFixedCols(0);
    TFont police = g.PoliceListe();
    const std::int32_t mot = TextExtentDPI(police, "Erreur", g.PPI()).cx;
    g.AjouterColonne(std::make_unique<TColonneEnPanne>(true, large ? mot + 40 : mot - 4));
    g.SetColWidth(0, large ? mot + 40 : mot - 4);
    g.Paint();
    const TRect r = g.CellRect(0, 1);
    TBitmap& b = g.BitmapHorsEcran();
    // The hatch: red lines and lighter pixels between them; the text solid red.
    std::int32_t rouges = 0, autres = 0, gauche = r.Right, droite = r.Left;
    // One pixel is left out on each side because the cell has a red frame, which would stretch the
    // text bounds to the full cell.
    for (std::int32_t y = r.Top + 1; y < r.Bottom - 1; ++y)
      for (std::int32_t x = r.Left + 1; x < r.Right - 1; ++x)
      {
        const TColor p = b.Pixel(x, y);
        // Low green separates the solid red of the letters from the paler hatch. The second test
        // below is looser and also accepts the letters: a pure red pixel moves the text bounds and
        // counts in rouges as well.
        if (RougeDe(p) > 120 && VertDe(p) < 60)
        {
          gauche = std::min(gauche, x);
          droite = std::max(droite, x + 1);
        }
        (RougeDe(p) > 200 && VertDe(p) < 160) ? ++rouges : ++autres;
      }
    EXPECT_GT(rouges, 0) << large;
    // A flat red fill would leave almost no other pixel, so a share of at least a quarter of the
    // reds shows gaps between the lines.
    EXPECT_GT(autres, rouges / 4) << "hachures, pas un aplat " << large;
    EXPECT_EQ(b.Pixel(r.Left, r.Top + 3), CouleurRouge(false)) << "le cadre";
    // "Erreur" wide, "X" narrow.
    const std::int32_t attendu = TextExtentDPI(police, large ? "Erreur" : "X", g.PPI()).cx;
    // The measured extent includes the blank space around the glyphs while the bounds hold only
    // their ink, hence the 3 pixels of tolerance.
    EXPECT_NEAR(droite - gauche, attendu, 3) << large;
  }
  TKovalinListe g;
  g.resize(200, 80);
  g.SetRowCount(3);
  g.SetFixedCols(0);
  g.AjouterColonne(std::make_unique<TColonneEnPanne>(false, 60));
  // Only the library's Exception becomes a hatched cell. A std::runtime_error leaves Paint and
  // reaches its caller, so code calling Paint cannot count on the hatch for other failures.
  EXPECT_THROW(g.Paint(), std::runtime_error) << "une autre exception passe";
}

// Every procedure, once, in cells across the bitmap.
void PeindreToutesLesCellules(TKovalinListe& G, TGraphic* AImage)
{
  const TListORBDrawState sel{gdSelected};
  // Cells are 18 pixels high with a step of 19, and each call of the lambda moves down by one. The
  // sixteen procedures end at 15 * 19 + 18 = 303, within the 160 by 340 bitmap of the caller; a
  // procedure added here needs 19 pixels more.
  std::int32_t y = 0;
  auto cellule = [&y] {
    const TRect r{2, y, 150, y + 18};
    y += 19;
    return r;
  };
  TypeInfoChar picto = TypeInfoChar::CreateBasic(0xE001, clNone, efsNormal, rNormal);
  // This comment is what gives the pictogram a hint zone, which the export test relies on both
  // ways: present after painting, absent after exporting.
  picto.HintCommentaire = "Présent";
  G.DrawStdCell(cellule(), "texte", sel);
  G.DrawFixedCell(cellule(), "fixe", {});
  G.DrawShadeCell(cellule(), "ombre", {});
  G.DrawStdCumul(cellule(), "cumul", {}, 1, 3);
  G.DrawEditableCumul(cellule(), "cumul édité", {}, taLeftJustify, 1, 3);
  G.DrawTotalCell(cellule(), "12", {}, taRightJustify, tsLightTotal);
  G.DrawEditableTotalCell(cellule(), "13", {}, taRightJustify, tsDarkTotal);
  G.DrawTitleExt(cellule(), "Titre", RGB(0xFF, 0, 0));
  G.DrawTitle(cellule(), "Titre long", "Court");
  G.DrawStdHTML(cellule(), "<b>gras</b> et non", {});
  G.DrawPicCell(cellule(), AImage, {}, taLeftJustify, taVerticalCenter, "avec image");
  G.DrawVantorFontCell(cellule(), picto, {}, taLeftJustify, taVerticalCenter);
  G.DrawVantorFontType(cellule(), picto, {}, taLeftJustify, taVerticalCenter);
  G.DrawShapeText(cellule(), "AB", csRoundRect, TCtrlColors::CreateOne(clBlack), sRemplie, pLisere, taLeftJustify,
                  taVerticalCenter);
  G.DrawPicTitle(cellule(), AImage, ptpLeftPicCenterTxt, "Titre");
  G.DrawDeactivatedCell(cellule());
}

TEST(PeintureCellules, ExporterNeChangeAucunPixel)
{
  TGrilleCellules t(160, 340);
  TBitmap image(16, 16);
  image.Canvas().Brush().Color = RGB(0, 0, 0xFF);
  image.Canvas().FillRect(TRect{0, 0, 16, 16});
  PeindreToutesLesCellules(t.G, &image);  // the same calls paint when not exporting
  EXPECT_FALSE(t.G.ZonesHint().empty()) << "le pictogramme commenté en a une";
  // Painting again empties the hint zones left by the control run. Without it the checks inside
  // the loop would find those zones and fail.
  t.G.Paint();  // a cycle starts with no zone
  // A deep copy: the reference must not share pixels with the bitmap that the passes could alter.
  const QImage avant = t.G.BitmapHorsEcran().Image().copy();
  for (const TModeExport mode : {meCSV, meCalcSize, meHint, meInfosCell})
  {
    // The pass acts for as long as the object lives. It ends with each turn of the loop, so the
    // next mode starts from the normal state, and the checks after the loop see the bitmap's
    // canvas restored.
    TPasseExport passe(t.G, mode);
    EXPECT_TRUE(t.G.CanvasSansHandle());
    PeindreToutesLesCellules(t.G, &image);
    // These two are not in the shared list, so they are called here to be covered by the pixel
    // comparison as well.
    t.G.DrawCellError(TRect{0, 0, 100, 20});
    t.G.DrawStdCoche(TRect{0, 0, 20, 20}, csPasDeCoche);
    EXPECT_TRUE(t.G.ZonesHint().empty()) << "pas de zone d'aide en export";
  }
  EXPECT_FALSE(t.G.CanvasSansHandle());
  // Addresses are compared: the grid must return to the very same canvas, not to an equal one.
  EXPECT_EQ(&t.G.GetCanvasCourant(), &t.G.BitmapHorsEcran().Canvas());
  EXPECT_TRUE(t.G.BitmapHorsEcran().Image() == avant);
}

// In export the procedures write text to the pass's canvas instead of pixels, and each case names
// the text a cell must give.
TEST(PeintureCellules, ExportUnTexteParProcedure)
{
  TGrilleCellules t;
  TPasseExport passe(t.G, meCSV);
  struct Cas
  {
    const char* Nom;
    // The rectangle is ignored by the loop. Returning one merely gives all the cases a common
    // signature, which is why the picture cases pick PicRect or TextRect.
    std::function<TRect()> Peindre;
    std::string Attendu;
  };
  const TRect r{10, 20, 200, 38};
  TypeInfoChar picto = TypeInfoChar::CreateBasic(0xE001, clNone, efsNormal, rNormal);
  picto.HintCommentaire = "Présent";
  TBitmap image(16, 16);
  // Outer spaces are trimmed, and a pictogram is exported as its hint comment, after the cell's
  // text if there is one. A picture alone gives nothing. HTML loses its tags and has its entities
  // decoded, whereas a marker typed as plain text comes out whole. The 10 pixel wide title is too
  // narrow for the long form and gives the short one.
  const std::vector<Cas> cas = {
      {"texte", [&] { return t.G.DrawStdCell(r, "  un texte ", {}); }, "un texte"},
      {"fixe", [&] { return t.G.DrawStdCell(r, "fixe", TListORBDrawState{gdFixed}); }, "fixe"},
      {"total", [&] { return t.G.DrawTotalCell(r, "12", {}, taRightJustify, tsDarkTotal); }, "12"},
      {"titre court", [&] { return t.G.DrawTitle(TRect{0, 0, 10, 18}, "Titre long", "Court"); }, "Court"},
      {"pictogramme", [&] { return t.G.DrawVantorFontCell(r, picto, {}, taLeftJustify, taAlignTop).PicRect; }, "Présent"},
      {"pictogramme et texte",
       [&] { return t.G.DrawVantorFontCell(r, picto, {}, taRightJustify, taAlignTop, "texte").TextRect; },
       "texte Présent"},
      {"image seule", [&] { return t.G.DrawPicCell(r, &image, {}, taLeftJustify, taAlignTop).PicRect; }, ""},
      {"image et texte", [&] { return t.G.DrawPicCell(r, &image, {}, taLeftJustify, taAlignTop, "légende").TextRect; },
       "légende"},
      {"html", [&] { return t.G.DrawStdHTML(r, "<b>gras</b> &lt;maigre&gt;", {}); }, "gras <maigre>"},
      {"marqueur littéral", [&] { return t.G.DrawStdCell(r, "<kovalinhtml!>[2]<b>x</b>", {}); },
       "<kovalinhtml!>[2]<b>x</b>"},
  };
  for (const Cas& c : cas)
  {
    // Must precede the drawing: it opens a new cell on the export canvas, so Textes() holds this
    // case's text and not the previous ones.
    passe.DebuterCellule(r);
    c.Peindre();
    EXPECT_EQ(passe.Canvas().Textes(), c.Attendu) << c.Nom;
  }
}

TEST(PeintureCellules, RetourALaLigneADeuxLignesExactement)
{
  TGrilleCellules t;
  const std::int32_t ligne = t.C().TextHeight("0");
  const std::int32_t demi = t.G.GetMargeCellule() / 2;
  const std::string texte = "alpha beta gamma delta epsilon zeta";
  // Text starts a full margin from the left and stops half a margin from the right, so this width
  // leaves exactly the room of "alpha beta gamma" and the other words must go to another line.
  const std::int32_t largeur = t.C().TextWidth("alpha beta gamma") + t.G.GetMargeCellule() + demi;
  // Two lines plus half a margin above and below is the smallest height at which the text wraps.
  // One pixel less, in the second call, and it stays on a single line.
  const TRect deux = t.G.DrawStdCell(TRect{0, 0, largeur, 2 * ligne + 2 * demi}, texte, {});
  EXPECT_GE(deux.Height(), 2 * ligne) << "deux lignes";
  const TRect une = t.G.DrawStdCell(TRect{0, 0, largeur, 2 * ligne + 2 * demi - 1}, texte, {});
  EXPECT_LT(une.Height(), 2 * ligne - 2) << "une ligne";
}

TEST(PeintureCellules, SurlignageDeRecherche)
{
  // The search is in capitals without accents and the cell has "élève": the match ignores both
  // case and accents.
  TGrilleCellules t(320, 120, "ELEVE");
  const std::int32_t pad = t.G.GetMargeCellule(), demi = pad / 2;
  const std::int32_t ligne = t.C().TextHeight("0");
  const TRect cellule{0, 0, 300, ligne + pad};
  const TRect res = t.G.DrawStdCell(cellule, "Un élève", {});
  const std::int32_t x0 = pad;
  const std::int32_t debut = x0 + t.C().TextWidth("Un "), fin = x0 + t.C().TextWidth("Un élève");
  // The text line starts at demi and is ligne pixels high, so this is its last row. Few glyph
  // pixels fall there, which lets the highlight be counted almost without interruption.
  const std::int32_t bas = demi + ligne - 1;  // under the letters
  // One pixel is dropped at each end and 80 percent is enough, so rounding of the text widths or a
  // stray glyph pixel does not fail the test.
  EXPECT_GE(t.Compter(TRect{debut + 1, bas, fin - 1, bas + 1}, BleuRecherche), (fin - debut - 2) * 8 / 10);
  EXPECT_EQ(t.Compter(TRect{x0, bas, x0 + t.C().TextWidth("Un"), bas + 1}, BleuRecherche), 0);
  EXPECT_EQ(res, (TRect{x0, demi, fin, demi + ligne})) << "le rectangle du texte dessiné";

  // Cut at the right edge: filled up to it, nothing beyond, and the rectangle is set.
  TGrilleCellules u(320, 120, "eleve");
  // Four words cannot fit in 60 pixels, so a highlighted one is cut. Drawing stops at Right -
  // demi: the pixel just before it is still blue and the columns after it keep the cell's
  // background.
  const TRect etroite{0, 0, 60, ligne + pad};
  const TRect coupe = u.G.DrawStdCell(etroite, "élève élève élève élève", {});
  EXPECT_EQ(u.Px(etroite.Right - demi - 1, bas), BleuRecherche);
  for (std::int32_t x = etroite.Right - demi; x < etroite.Right; ++x)
    for (std::int32_t y = 0; y < etroite.Bottom; ++y)
      EXPECT_EQ(u.Px(x, y), u.G.CouleurFondCellule({})) << x << "," << y;
  // The returned rectangle is cut at the same limit and does not extend over the full width of the
  // text.
  EXPECT_EQ(coupe, (TRect{pad, demi, etroite.Right - demi, demi + ligne}));
}

TEST(PeintureCellules, SurlignageSurPlusieursLignesParHtml)
{
  TGrilleCellules t(300, 200, "eleve");
  // At 120 pixels wide the sentence must wrap, and 90 high leaves room for several lines. A
  // wrapped cell with a search goes through the grid's HTML document, which is why its content is
  // checked below.
  const TRect r{0, 0, 120, 90};
  const TRect res = t.G.DrawStdCell(r, "un élève et un autre élève dans la classe", {});
  EXPECT_GT(res.Height(), t.C().TextHeight("0")) << "plusieurs lignes";
  EXPECT_EQ(t.G.DocumentCellule().HTMLString(), "<div style=\"\">un élève et un autre élève dans la classe</div>");
  // The HTML layout marks the words its own way.
  EXPECT_GT(t.Compter(r, ColorToRGB(clHighlight)), 0);
}

// The first inline node whose own text is ATexte.
THtmlContent* NoeudDeTexte(THtmlDocument& ADocument, const std::string& ATexte)
{
  // The document itself is skipped because its text could match too. A node without children is
  // the text leaf, whose text equals its parent's; asking for children returns the enclosing
  // element, whose first child carries the painted rectangles. The result is null when nothing
  // matches.
  for (THtmlContent* n : ADocument.FlatChildNodes())
    if (n != &ADocument && THtmlDocument::GetNodeText(n) == ATexte && !n->ChildNodes().empty()) return n;
  return nullptr;
}

TEST(PeintureCellules, DocumentEnCacheNoeudSelectionne)
{
  TGrilleCellules t(300, 60);
  auto document = std::make_unique<THtmlDocument>();
  document->SetHTMLString("<span>premier</span> <span>second</span>");
  // The document is prepared before its nodes are looked up. The pointers found stay owned by the
  // document and are valid only as long as it lives.
  document->PrepareDocument();
  THtmlContent* second = NoeudDeTexte(*document, "second");
  ASSERT_NE(second, nullptr);
  const TRect r{0, 0, 300, 30};
  const TColor selection = t.G.GetCouleurSelection();
  // Although the state is gdSelected, passing a node limits the selection colour to that node; the
  // other text and the cell's background keep their usual colours, as the next probes show.
  t.G.DrawStdHTMLCache(r, document.get(), TListORBDrawState{gdSelected}, second);
  ASSERT_EQ(t.G.HtmlDocsPeints().size(), 1u);
  ASSERT_FALSE(second->ChildNodes().front()->Rects().empty());
  // Rectangles belong to the text leaf and are read after the drawing, since the layout for this
  // cell is what fills them.
  const TRect zone = second->ChildNodes().front()->Rects().front();
  // A third of the area is asked for, not all of it, because the letters cover part of the
  // background.
  EXPECT_GT(t.Compter(zone, selection), zone.Width() * zone.Height() / 3) << "le noeud en couleur de sélection";
  const TRect premier = NoeudDeTexte(*document, "premier")->ChildNodes().front()->Rects().front();
  EXPECT_EQ(t.Compter(premier, selection), 0) << "le reste non";
  EXPECT_EQ(t.Px(r.Right - 2, r.Bottom - 2), t.G.CouleurFondCellule({}));
  // Painted again unselected: the node's own colour is back.
  t.G.DrawStdHTMLCache(r, document.get(), TListORBDrawState{}, second);
  EXPECT_EQ(t.Compter(r, selection), 0);
  EXPECT_EQ(t.G.HtmlDocsPeints().size(), 1u) << "listé une fois";
  // The grid holds the document by pointer without owning it. Destroying the document must take it
  // off the list, or the grid would keep a dangling pointer. The node second dies with it and may
  // not be used after this.
  document.reset();
  EXPECT_TRUE(t.G.HtmlDocsPeints().empty()) << "oublié à sa destruction";
}

TEST(PeintureCellules, HauteursHtml)
{
  TGrilleCellules t;
  std::int32_t h = 0;
  EXPECT_TRUE(t.G.CalculerHauteurHtml(200, "a", h));
  // A height is never below the default row height, even for one short letter; this also holds for
  // the empty text further down.
  EXPECT_GE(h, t.G.DefaultRowHeight());
  std::int32_t h3 = 0;
  EXPECT_TRUE(t.G.CalculerHauteurHtml(200, "un<br>deux<br>trois", h3));
  EXPECT_GT(h3, h);
  EXPECT_GE(t.G.GetHauteurHtml(10, ""), t.G.DefaultRowHeight());
  // At 60 pixels the sentence has to wrap, so at least two lines of height are expected.
  EXPECT_GE(t.G.GetHauteurTexte(60, "un texte qui ne tient pas sur une ligne"), 2 * t.C().TextHeight("0"));
}

TEST(PeintureCellules, HtmlDeCellule)
{
  TGrilleCellules t;
  TColorsArray couleurs{clNone, clNone, clNone};
  struct Cas
  {
    std::string Texte;
    std::string Contient;
    std::int32_t Numero;
  };
  // The expected fragments begin with the ">" that closes the opening div, so they pin what
  // follows the tag without depending on its style. Plain text is escaped and numbered 0, while
  // HTML made by MakeKovalinHtml passes through unescaped and keeps its number, here 3.
  const Cas cas[] = {
      {"a < b", ">a &lt; b</div>", 0},
      {MakeKovalinHtml("<b>x</b>", 3), "><b>x</b></div>", 3},
      // A typed marker is no marker: shown as text.
      {"<kovalinhtml!>[3]<b>x</b>", ">&lt;kovalinhtml!&gt;[3]&lt;b&gt;x&lt;/b&gt;</div>", 0},
  };
  for (const Cas& c : cas)
  {
    const std::string html = t.G.ConstruireHtmlCellule(c.Texte, couleurs, fsBold);
    ASSERT_TRUE(IsKovalinHtml(html)) << c.Texte;
    // Starting from -1 shows that an expected 0 was really written by the extraction.
    std::int32_t numero = -1;
    const std::string contenu = ExtractKovalinHtml(html, numero, 0);
    EXPECT_EQ(numero, c.Numero) << c.Texte;
    EXPECT_NE(contenu.find(c.Contient), std::string::npos) << contenu;
    EXPECT_NE(contenu.find("overrideftsize"), std::string::npos);
    EXPECT_NE(contenu.find("font-weight:bold"), std::string::npos) << contenu;
  }
  // Empty text gives an empty string, with neither marker nor div around it.
  EXPECT_EQ(t.G.ConstruireHtmlCellule("", couleurs, 0), "");
}

TEST(PeintureCellules, MarqueurLitteralPeintCommeTexte)
{
  TGrilleCellules t(400, 30);
  const std::string litteral = "<kovalinhtml!><b>gras</b>";
  const TRect res = t.G.DrawStdCell(TRect{0, 0, 400, 24}, litteral, {});
  // With the tags interpreted, the result would be about as wide as "gras" alone, far from the
  // width of the whole string.
  EXPECT_NEAR(res.Width(), t.C().TextWidth(litteral), 2) << "tout le texte, balises comprises";
  EXPECT_EQ(t.G.DocumentCellule().HTMLString(), "") << "jamais passé au moteur HTML";
}

TEST(PeintureCellules, CellulesImage)
{
  TGrilleCellules t(300, 60);
  const std::int32_t pad = t.G.GetMargeCellule(), gap = t.G.GetMargeImage();
  TBitmap grande(40, 40);
  TBitmap petite(16, 16);
  // A picture taller than the cell is given a width in proportion.
  auto res = t.G.DrawPicCell(TRect{0, 0, 200, 20}, &grande, {}, taLeftJustify, taVerticalCenter, "texte");
  // The 40 by 40 picture is reduced to the cell's height of 20, so its width becomes 40 * 20 / 40
  // = 20, and the text starts after the margin, those 20 pixels and the gap.
  EXPECT_EQ(res.TextRect.Left, pad + 20 + gap) << "40 pixels dans 20 : moitié";
  EXPECT_FALSE(res.Compressed);
  // Compressed: two thirds of the cell at most.
  res = t.G.DrawPicCell(TRect{0, 0, 30, 40}, &grande, {}, taLeftJustify, taVerticalCenter, "un long texte");
  EXPECT_TRUE(res.Compressed);
  // The picture's width is recovered from where the text starts, less the gap and the margin. In a
  // cell of 30 it may take at most 30 * 2 / 3 = 20.
  EXPECT_LE(res.TextRect.Left - gap - pad, 30 * 2 / 3);
  // A centred picture: the text leans on its side.
  res = t.G.DrawPicCell(TRect{0, 0, 200, 20}, &petite, {}, taCenter, taVerticalCenter, "droite", taRightJustify);
  EXPECT_GE(res.TextRect.Left, res.PicRect.Right) << "texte à droite de l'image";
  res = t.G.DrawPicCell(TRect{0, 0, 200, 20}, &petite, {}, taCenter, taVerticalCenter, "gauche", taLeftJustify);
  EXPECT_LE(res.TextRect.Right, res.PicRect.Left) << "texte contre la gauche de l'image";
  EXPECT_EQ(res.PicRect.Left - res.TextRect.Right, gap);
  // No picture: a text cell.
  res = t.G.DrawPicCell(TRect{0, 0, 200, 20}, nullptr, {}, taLeftJustify, taVerticalCenter, "seul");
  EXPECT_EQ(res.TextRect.Left, pad);
  EXPECT_TRUE(res.PicRect.IsEmpty());
}

TEST(PeintureCellules, Coches)
{
  // The names do not follow the enumeration: the inactive green check gives "CocheCochee...", and
  // the empty one begins with a small letter in its normal size but a capital in its small one.
  // The second argument asks for the small picture, and no check gives an empty name.
  EXPECT_EQ(TPeintureCellules::NomImageCoche(csCocheVerteAvecCadre, false), "CocheVerteAvecCadre");
  EXPECT_EQ(TPeintureCellules::NomImageCoche(csCocheVerteInactiveAvecCadre, true), "CocheCocheeInactiveAvecCadrePetit");
  EXPECT_EQ(TPeintureCellules::NomImageCoche(csCocheGriseInactiveAvecCadre, false), "CocheCocheeGriseInactiveAvecCadre");
  EXPECT_EQ(TPeintureCellules::NomImageCoche(csCocheVideInactiveAvecCadre, false), "cocheInactiveAvecCadre");
  EXPECT_EQ(TPeintureCellules::NomImageCoche(csCocheVideInactiveAvecCadre, true), "CocheInactiveAvecCadrePetit");
  EXPECT_EQ(TPeintureCellules::NomImageCoche(csPasDeCoche, false), "");

  TGrilleCellules t(100, 80);
  const QImage avant = t.G.BitmapHorsEcran().Image().copy();
  const TRect r{10, 10, 50, 60};
  // Even with nothing painted, the result is the first band of the cell, one default row high, and
  // not the 50 pixels of the cell.
  EXPECT_EQ(t.G.DrawStdCoche(r, csPasDeCoche), (TRect{10, 10, 50, 10 + t.G.DefaultRowHeight()}));
  EXPECT_TRUE(t.G.BitmapHorsEcran().Image() == avant) << "rien de peint";

  // The cache by name; centred in the first band of the row.
  TRef<TGestionCacheImages> cache = NouveauRef<TGestionCacheImages>();
  // The cache is registered just around the drawing and removed at once, so other tests do not
  // find it. The local reference keeps it alive for the GetImage call that follows.
  TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, cache);
  const TRect coche = t.G.DrawStdCoche(r, csCocheVerteAvecCadre);
  TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
  const TGraphic* image = cache->GetImage("CocheVerteAvecCadre");
  // Inside the band less one pixel above and below: the framed green mark.
  EXPECT_EQ(coche.Width(), std::min(image->Width(), t.G.DefaultRowHeight() - 2));
  std::int32_t verts = 0;
  for (std::int32_t y = coche.Top; y < coche.Bottom; ++y)
    for (std::int32_t x = coche.Left; x < coche.Right; ++x)
      if (const TColor p = t.Px(x, y); VertDe(p) > 90 && RougeDe(p) < 80 && BleuDe(p) < 80) ++verts;
  EXPECT_GT(verts, 4);
  EXPECT_NEAR((coche.Left + coche.Right) / 2.0, (r.Left + r.Right) / 2.0, 1.0);
  // The vertical centre is that of the first band, not of the whole cell, whose middle would be at
  // 35. A pixel of tolerance absorbs the halves lost in integer division.
  EXPECT_NEAR((coche.Top + coche.Bottom) / 2.0, r.Top + t.G.DefaultRowHeight() / 2.0, 1.0);
}

TEST(PeintureCellules, TitreEtroitImageSeule)
{
  TGrilleCellules t(200, 40);
  TBitmap image(12, 12);
  // At 24 pixels, the 12 pixel picture leaves no useful room for the title. The text is dropped
  // and the picture is centred on 12, despite a layout that puts it on the left.
  const TRect etroit{0, 0, 24, 22};
  const TResultatImageTitre res = t.G.DrawPicTitle(etroit, &image, ptpLeftPicCenterTxt, "Un titre long");
  EXPECT_TRUE(res.TextRect.IsEmpty()) << "pas de texte";
  EXPECT_NEAR((res.PicRect.Left + res.PicRect.Right) / 2.0, 12.0, 1.0) << "centrée";
  const TRect large{0, 0, 200, 22};
  const TResultatImageTitre avecTexte = t.G.DrawPicTitle(large, &image, ptpLeftPicCenterTxt, "Titre");
  EXPECT_FALSE(avecTexte.TextRect.IsEmpty());
  EXPECT_GE(avecTexte.TextRect.Left, avecTexte.PicRect.Right);
}

}  // namespace

namespace
{
TEST(PeintureCellules, RectangleDeSaisie)
{
  TGrilleCellules t(320, 200);
  const std::int32_t pad = t.G.GetMargeCellule(), ligne = t.G.ExtentZero().cy;
  const TRect cellule = t.G.CellRect(2, 2);
  const TRect r = t.G.GetRectSaisieCellule(2, 2, pad);
  EXPECT_EQ(r.Left, cellule.Left + pad);
  EXPECT_EQ(r.Right, cellule.Right - pad);
  EXPECT_EQ(r.Height(), ligne) << "une ligne de texte";
  // If the line and both margins fit, the input starts at the margin; otherwise it is centred.
  // With a line of 15 and a margin of 4, a cell of 23 gives 4, and one of 20 gives (20 - 15) / 2 =
  // 2.
  const std::int32_t haut = cellule.Height() >= ligne + 2 * pad ? cellule.Top + pad
                                                                 : cellule.Top + (cellule.Height() - ligne) / 2;
  EXPECT_EQ(r.Top, haut);
  // Without a margin the height is not reduced to one line either: the full cell comes back.
  EXPECT_EQ(t.G.GetRectSaisieCellule(2, 2, 0), cellule) << "sans retrait, la cellule";
  // Placed over the grid from a rectangle in client coordinates: the cell under its
  // centre, painted white for the input.
  EXPECT_FALSE(t.G.EnPlacementSaisie());
  // The cell is first painted as selected so that it is not white; otherwise the white found after
  // the placement would prove nothing.
  t.G.FillStdCell(cellule, TListORBDrawState{gdSelected});
  EXPECT_NE(t.Px(cellule.Left + 1, cellule.Top + 1), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(t.G.AjusterRectSurCellule(TRect{cellule.Left + 2, cellule.Top + 2, cellule.Right - 2, cellule.Bottom - 2}), r);
  EXPECT_TRUE(t.G.EnPlacementSaisie());
  EXPECT_EQ(t.Px(cellule.Left + 1, cellule.Top + 1), RGB(0xFF, 0xFF, 0xFF));
  // The placement stays in force until this call. Ending it here lets the last check show that a
  // rectangle outside the cells does not start a new one.
  t.G.TerminerPlacementSaisie();
  // Well beyond the 320 by 200 grid, so no cell lies under its centre and the rectangle comes back
  // unchanged.
  const TRect dehors{2000, 2000, 2010, 2010};
  EXPECT_EQ(t.G.AjusterRectSurCellule(dehors), dehors) << "hors des cellules";
  EXPECT_FALSE(t.G.EnPlacementSaisie());
}
}  // namespace
