// The grid's painter: the cycle (lines, cells area by area, decorations, the input frame
// and the disabled veil, all into the off-screen bitmap), the copy to the screen with the
// feedback over it, colours by state, hint zones and the paint spy.
#include "console/lists/grid/KVPeintreListe.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLUtils.h"
#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/menus/KVCurseurs.h"
#include "framework/core/Chaines.h"
#include "framework/core/JournalException.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVSkinListe_RS_ErrorLong, "Erreur")
KV_RESOURCESTRING(KVSkinListe_RS_ErrorShort, "X")

namespace
{
// One switch for all painters in the process. Relaxed ordering is enough because the flag
// publishes no other data with it.
std::atomic<bool> GEspionPeinture{false};

// The state backgrounds: without gdNotEditable 4 alternate 1, 5 alternate 2, 6 fixed,
// 7 other; with it 0 to 3 in the same order.
constexpr TypeCouleursEtats cEtatsClairs{RGB(0xED, 0xED, 0xED), RGB(0xE2, 0xE2, 0xE2), RGB(0xD9, 0xDB, 0xDC),
                                         RGB(0xF6, 0xF6, 0xF6), RGB(0xFF, 0xFF, 0xFF), RGB(0xF8, 0xF8, 0xF8),
                                         RGB(0xED, 0xED, 0xED), RGB(0xFF, 0xFF, 0xFF)};
constexpr TypeCouleursEtats cEtatsSombres{RGB(0x30, 0x30, 0x30), RGB(0x38, 0x38, 0x38), RGB(0x4B, 0x4B, 0x4B),
                                          RGB(0x2A, 0x2A, 0x2A), RGB(0x1E, 0x1E, 0x1E), RGB(0x26, 0x26, 0x26),
                                          RGB(0x4B, 0x4B, 0x4B), RGB(0x00, 0x00, 0x00)};
// A TColor keeps red in the low byte and blue in the high one, so 0x0000FF is red and 0xFF0000 is
// blue.
constexpr TColor cRouge = 0x0000FF, cVert = 0x008000, cBleu = 0xFF0000;

// Tells whether a cell touches a drawing surface of W by H. Edges are half-open: a cell ending at
// 0 or starting at W is outside, and an empty rectangle is never visible.
bool Visible(const TRect& A, std::int32_t W, std::int32_t H)
{
  return A.Right > 0 && A.Bottom > 0 && A.Left < W && A.Top < H && A.Right > A.Left && A.Bottom > A.Top;
}
}  // namespace

// ---------------------------------------------------------------------------
// Colours.

const TypeCouleursEtats& TPeintreListe::TableEtats() const { return EstModeSombre() ? cEtatsSombres : cEtatsClairs; }

// Selection wins over every other state, then the alternations over gdFixed. A fixed cell that is
// also gdNotEditable reads entry 0 + 2 = 2, while an editable alternate 2 cell reads entry 4 + 1 =
// 5.
TColor TPeintreListe::CouleurFondCellule(TListORBDrawState S) const
{
  if (S.Contient(gdSelected)) return FCouleurSelectionCycle;
  const TypeCouleursEtats& t = TableEtats();
  const std::size_t base = S.Contient(gdNotEditable) ? 0 : 4;
  if (S.Contient(gdAlternate1)) return t[base];
  if (S.Contient(gdAlternate2)) return t[base + 1];
  if (S.Contient(gdFixed)) return t[base + 2];
  return t[base + 3];
}

// In light mode a colour chosen by the column is kept unless the cell is selected. In dark mode
// black and the default colours become the theme's text colour, and the three pure colours get
// their theme variants; another colour passes unchanged, even when selected.
TColor TPeintreListe::CouleurTexteCellule(TListORBDrawState S, TColor C) const
{
  const bool choisie = S.Contient(gdSelected);
  if (!EstModeSombre())
  {
    if (choisie) return CouleurTexteSelection();
    return C == clNone ? CouleurTexte(true) : C;
  }
  if (C == clBlack || C == clNone || C == clWindowText) return choisie ? CouleurTexteSelection() : CouleurTexte(true);
  if (C == cRouge) return CouleurRouge(choisie);
  if (C == cVert) return CouleurVerte(choisie);
  if (C == cBleu) return CouleurBleue(choisie);
  return C;
}

void TPeintreListe::AppliquerJeuxCouleurs(const TJeuxCouleurs& AJeu)
{
  FJeu = AJeu;
  // The grid keeps its own copy of the dark shade for the input frame, and CouleurMarqueTitre
  // reads it back from there in light mode.
  G.SetCouleurCadreSaisie(AJeu.CouleurFoncee);
  Invalider();
}

TColor TPeintreListe::CouleurFondTitre() const { return EstModeSombre() ? FJeu.CouleurSombre : G.CouleurFond(); }

TColor TPeintreListe::CouleurMarqueTitre() const { return EstModeSombre() ? FJeu.CouleurClaire : G.CouleurCadreSaisie(); }

void TPeintreListe::SetLibellesCreation(const std::string& ALong, const std::string& ACourt)
{
  FLibelleCreationLong = ALong;
  FLibelleCreationCourt = ACourt;
  Invalider();
}

void TPeintreListe::SetCouleurCreation(TColor ACouleur)
{
  if (ACouleur == FCouleurCreation) return;
  FCouleurCreation = ACouleur;
  Invalider();
}

TColor TPeintreListe::CouleurCreation() const
{
  // clNone means no colour of its own: the empty state then reads entry 4 + 3 = 7 of the state
  // table.
  return FCouleurCreation == clNone ? CouleurFondCellule(TListORBDrawState{}) : FCouleurCreation;
}

// ---------------------------------------------------------------------------
// The cycle.

void TPeintreListe::Invalider()
{
  // Nothing is painted here. The flag makes the next Presenter run a full cycle, so several calls
  // in a row cost one repaint.
  FImageValide = false;
  G.update();
}

void TPeintreListe::Paint()
{
  // Hover and overlays refer to the picture about to be replaced, so both are dropped before the
  // cycle.
  G.EffacerSurvol();
  G.Controleur().OublierSurcouches();
  bool continuer = true;
  // The owner is called at step 0 before the cycle, at step 1 from PeindreGrille once the
  // background is filled, and at step 2 after it. Clearing continuer at step 0 skips the whole
  // cycle, including step 2.
  if (FSurEtapePeinture) FSurEtapePeinture(0, continuer);
  if (continuer)
  {
    PeindreGrille();
    if (FSurEtapePeinture) FSurEtapePeinture(2, continuer);
  }
  // The picture counts as valid even when the owner stopped the cycle; otherwise the next copy
  // would start it again.
  FImageValide = true;
  G.update();
}

void TPeintreListe::Presenter()
{
  // A cycle only when the picture changed; overlays alone copy it again.
  TBitmap& image = G.BitmapHorsEcran();
  // The bitmap may be wider than the control, because PeindreGrille makes room for a last column
  // that is partly out of view. So a greater width is accepted, while the height and the pixel
  // ratio must match.
  if (!FImageValide || image.DevicePixelRatio() != G.devicePixelRatioF() || image.Height() != G.height() ||
      image.Width() < G.width())
  {
    try
    {
      Paint();
    }
    catch (const std::exception& e)
    {
      // A cycle that threw never reached its own reset of these two fields. Marking the picture
      // valid keeps the same failure from being repeated at each copy: the next attempt waits for
      // Invalider or a change of size or pixel ratio.
      FEnPeinture = false;
      FReentrees = 0;
      FImageValide = true;
      JournaliserException(e, "Peinture de la liste");
    }
  }
  ++FNombrePresentations;
  TCanvas canvas(&G);
  // The canvas is local to this call, so the grid is given it for the length of the copy and it is
  // withdrawn right after.
  G.SetCanvasControle(&canvas);
  Copier(canvas);
  G.SetCanvasControle(nullptr);
}

// The picture to the screen, then the feedback over it.
void TPeintreListe::Copier(TCanvas& ACanvas)
{
  TCanvas& canvas = ACanvas;
  canvas.Draw(0, 0, G.BitmapHorsEcran());
  TControleurListe& controleur = G.Controleur();
  for (const auto& dessin : controleur.Surcouches()) dessin(canvas);
  controleur.DessinerCadreRecherche(canvas);
  if (G.MontreTexteSiVide())
  {
    // Under the titles, in the disabled text's colour, as a placeholder.
    const std::int32_t haut = G.FixedRows() > 0 ? G.CellRect(0, G.FixedRows() - 1, false).Bottom : 0;
    const std::int32_t marge = ScaleToGivenDPI(8, G.PPI());
    QPainter& p = canvas.Peintre();
    p.save();
    p.setFont(G.font());
    p.setPen(G.palette().color(QPalette::PlaceholderText));
    p.drawText(QRect(marge, haut + marge, std::max(0, G.width() - 2 * marge), std::max(0, G.height() - haut - 2 * marge)),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(G.TexteSiVide()));
    p.restore();
  }
  const TColor cadre = G.CouleurCadreSaisie();
  if (FRetour == 2)
  {
    TInfosDessin info;
    G.CalculerInfosDessin(info);
    // The tinted band runs from this edge of the column being sized to the sizing position, over
    // the full height.
    const std::int32_t gauche = G.Disposition().Bord(info.Horz, true, FRetourIndex, false);
    const TRect r{gauche, 0, FRetourPos, G.height()};
    TCanvasHelper::FillRectAlpha(canvas, 30, r, cadre, cadre);
    // Two arrows of the height of "0" (half as wide), pointing at the sizing position.
    const std::int32_t t = G.ExtentZero().cy;
    // With t = 14, d is 7: the left arrow starts at FRetourPos - 9 and ends 2 pixels before the
    // position, and the right one starts 1 pixel after it.
    const std::int32_t d = t / 2;
    const std::int32_t haut = G.height() / 2 - t / 2;
    DrawTriangleArrow(canvas, FRetourPos - d - 2, haut, t, 1, cadre, clWhite);
    DrawTriangleArrow(canvas, FRetourPos + 1, haut, t, 0, cadre, clWhite);
    // A column being moved: the owner draws over its marker.
    const std::int32_t deplacee = controleur.GesteIndex();
    if (controleur.Geste() == 4 && controleur.LigneDeplacementMontree() && FSurDessinDeplacementColonne &&
        deplacee >= 0 && deplacee < G.ColCount())
    {
      const TRect marqueur{FRetourPos, 0, FRetourPos + G.ColWidth(deplacee), std::min(G.height(), info.Vert.LimiteGrille)};
      FSurDessinDeplacementColonne(canvas, deplacee, marqueur);
    }
  }
  else if (FRetour == 1)
  {
    // The thickness follows DPI and zoom but never falls below 1 pixel. The bar is centred on the
    // position: with e = 2 it covers FRetourPos - 1 to FRetourPos + 1.
    const std::int32_t e = std::max(1, static_cast<std::int32_t>(std::lround(ScaleToGivenDPI(2, G.PPI()) * G.RatioZoom())));
    canvas.Brush().Color = cadre;
    canvas.FillRect(TRect{0, FRetourPos - e / 2, G.width(), FRetourPos - e / 2 + e});
  }
  // Feedback lasts one copy: the next one clears it.
  FRetour = 0;
}

// Stores the feedback and asks for a copy, without Invalider: the marker is drawn over the
// existing picture, so following the mouse needs no paint cycle. Copier clears it afterwards, so
// it has to be requested again for each copy that must show it.
void TPeintreListe::MontrerTailleColonne(std::int32_t ACol, std::int32_t APos)
{
  FRetour = 2;
  FRetourIndex = ACol;
  FRetourPos = APos;
  G.update();
}

void TPeintreListe::MontrerTailleLigne(std::int32_t APos)
{
  FRetour = 1;
  FRetourIndex = -1;
  FRetourPos = APos;
  G.update();
}

// Rebuilds the whole off-screen picture. The order matters: state of the last cycle is cleared,
// the bitmap sized and filled, then lines, cells, decorations and drawn controls follow, each
// painting over the one before. Cells fill in the hint zones and HTML documents as they are drawn,
// so whatever uses these must run after the cells.
void TPeintreListe::PeindreGrille()
{
  // Returning before anything is cleared keeps the bitmap, the hint zones and the documents of the
  // last cycle in use.
  if (FPeintureSuspendue) return;
  if (FEnPeinture) ++FReentrees;
  FEnPeinture = true;
  ++FNombreCycles;
  // The selection colour: the list's own while the focus is in it or an input is open.
  FCouleurSelectionCycle = G.GetCouleurSelection();
  FMotsRecherche.clear();
  if (G.RechercheActive())
  {
    std::size_t i = 0;
    while (i < G.TexteRecherche().size())
    {
      // find returns npos for the last word, which min turns into the text's size. Repeated spaces
      // give empty pieces that are dropped: "ab  cd" yields "ab" and "cd".
      const std::size_t j = std::min(G.TexteRecherche().find(' ', i), G.TexteRecherche().size());
      if (j > i) FMotsRecherche.push_back(G.TexteRecherche().substr(i, j - i));
      i = j + 1;
    }
  }
  // The HTML debug buttons belong to the last cycle's documents.
  if (OptionsLibrairies.debug) G.RetirerDrawControlsDeClasse(THtmlDebugButton::ClasseStatique());
  // Drawn controls, last registered first: the cells that place them this cycle show
  // them again.
  const QPoint origine = G.mapToGlobal(QPoint(0, 0));
  for (auto i = G.DrawControls().rbegin(); i != G.DrawControls().rend(); ++i)
    if (TDrawControl* d = i->get(); d && d->Owner() == &G)
    {
      d->SetClientOrigin(TPoint{origine.x(), origine.y()});
      // Controls left hidden by this cycle's cells are passed over by the painting loop at the
      // end. A direct control keeps its visibility here and is not painted by that loop.
      if (!d->Direct()) d->SetVisible(false);
    }
  FHtmlDocsPeints.clear();
  FZonesHint.clear();
  if (FSurDebutPeinture) FSurDebutPeinture();

  TInfosDessin info;
  G.CalculerInfosDessin(info);
  const TInfosAxe& h = info.Horz;
  const TInfosAxe& v = info.Vert;
  std::int32_t droite = h.LimiteFixe;
  // One column past the last whole one is included, so droite is the right edge of a partly
  // visible column too. With a fixed limit of 40, columns of 100 and 80 and lines of 1, it is 40 +
  // 101 + 81 = 222.
  for (std::int32_t c = h.Premiere; c <= std::min(G.ColCount() - 1, h.DerniereEntiere + 1); ++c) droite += G.ColWidth(c) + h.EpaisseurLigne;
  // The bitmap takes the larger of the control and the columns, so that the last column is drawn
  // whole and merely cut by the copy.
  const std::int32_t lw = std::clamp(std::max(G.width(), droite), 0, 65535);
  const std::int32_t lh = std::clamp(G.height(), 0, 65535);
  const double ratio = G.devicePixelRatioF();
  // Ratio and size are changed when they differ and not otherwise, so an ordinary cycle reuses the
  // same bitmap.
  if (G.BitmapHorsEcran().DevicePixelRatio() != ratio) G.BitmapHorsEcran().SetDevicePixelRatio(ratio);
  if (G.BitmapHorsEcran().Width() != lw || G.BitmapHorsEcran().Height() != lh) G.BitmapHorsEcran().SetSize(lw, lh);
  G.BitmapHorsEcran().SetPixelsPerInch(G.PPI());
  TCanvas& canvas = G.GetCanvasCourant();
  const TColor fond = G.CouleurFond();
  canvas.DefinirClip(TRect{});
  canvas.Pen().Width = 1;
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = fond;
  canvas.FillRect(TRect{0, 0, lw, lh});
  // Shared by the normal end and the early return, so that neither leaves the painter marked as
  // busy.
  auto finir = [this] {
    FEnPeinture = false;
    FReentrees = 0;
  };
  bool continuer = true;
  if (FSurEtapePeinture) FSurEtapePeinture(1, continuer);
  // The bitmap is already filled with the background here, so a refusal at this step leaves an
  // empty picture rather than the former one. FSurFinPeinture is not called in that case.
  if (!continuer)
  {
    finir();
    return;
  }
  const TColor couleurFixe = fond;
  const std::int32_t w = G.width();
  // Lines: corner, top band, left band, data.
  DrawLines(info, G.Options().Contient(goFixedVertLine), G.Options().Contient(goFixedHorzLine), 0, 0, 0, 0, h.LimiteFixe,
            v.LimiteFixe, G.CouleurLignes(), couleurFixe);
  DrawLines(info, G.Options().Contient(goFixedVertLine), G.Options().Contient(goFixedHorzLine), h.Premiere, 0, h.LimiteFixe, 0,
            droite, v.LimiteFixe, G.CouleurLignes(), couleurFixe);
  DrawLines(info, G.Options().Contient(goFixedVertLine), G.Options().Contient(goFixedHorzLine), 0, v.Premiere, 0, v.LimiteFixe,
            h.LimiteFixe, v.LimiteGrille, G.CouleurLignes(), couleurFixe);
  DrawLines(info, G.Options().Contient(goVertLine), G.Options().Contient(goHorzLine), h.Premiere, v.Premiere, h.LimiteFixe,
            v.LimiteFixe, droite, v.LimiteGrille, G.CouleurLignes(), fond);
  // Cells.
  const TListORBDrawState fixe{gdFixed, gdNotEditable};
  DrawCells(info, 0, 0, 0, 0, h.LimiteFixe, v.LimiteFixe, fixe);
  // The right limit is the control's width, not droite: a column starting beyond the view is not
  // drawn, while one that starts inside it is drawn in full.
  DrawCells(info, h.Premiere, 0, h.LimiteFixe, 0, w + h.EpaisseurLigne, v.LimiteFixe, fixe);
  DrawCells(info, 0, v.Premiere, 0, v.LimiteFixe, h.LimiteFixe, v.LimiteGrille, fixe);
  DrawCells(info, h.Premiere, v.Premiere, h.LimiteFixe, v.LimiteFixe, w + h.EpaisseurLigne, v.LimiteGrille,
            TListORBDrawState{});
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = fond;
  // Clears what remains to the right of the last column and below the last row, where cells may
  // have painted beyond the grid.
  canvas.FillRect(TRect{droite, 0, w, v.LimiteGrille});
  canvas.FillRect(TRect{0, v.LimiteGrille, lw, lh});
  const bool creation = G.ORBOptions().Contient(AvecCreation) && G.FixedRows() > 0;
  if (creation && (G.Disposition().DebutColonnesCreation(info, G.AvecColonneNiveau()) > 0 || G.AvecColonneNiveau()))
  {
    const TRect ligne = G.CellRect(0, G.FixedRows() - 1, false);
    canvas.Brush().Color = fond;
    // On the creation row, the part before the first creation column is wiped, since it holds no
    // input.
    canvas.FillRect(TRect{0, ligne.Top, G.Disposition().DebutColonnesCreation(info, G.AvecColonneNiveau()) - h.EpaisseurLigne, ligne.Bottom});
  }
  if (G.AvecColonneNiveau() && G.ColCount() > 0)
  {
    // The separator sits just right of the level column: for a width of 60 and a line of 1 it is
    // at 61, or at 60 with SeparateurMoinsUn. It is drawn after the cells and over the full
    // height, so it also runs below the last row.
    const std::int32_t x = G.ColWidth(0) + G.ListLineWidth() - (G.SeparateurMoinsUn() ? 1 : 0);
    canvas.Brush().Color = G.CouleurLignes();
    canvas.FillRect(TRect{x, 0, x + 1, lh});
  }
  if (creation && !G.EnSaisie()) DessinerInviteCreation(info);
  DessinerDecorationsTitres(info, droite);
  canvas.Brush().Style = bsClear;
  // Placed after the cells, which supply the documents, and before the loop below, which paints
  // the buttons with the other controls.
  if (OptionsLibrairies.debug && !G.CanvasSansHandle()) PlacerBoutonsDebugHtml();
  if (!G.CanvasSansHandle())
    for (const TDrawControlPossede& c : G.DrawControls())
      if (TDrawControl* d = c.get(); d && d->Owner() == &G && !d->Direct() && d->GetVisible())
      {
        if (!G.isEnabled()) d->SetEnabled(false);
        d->PaintHot(false);
      }
  G.DessinerMarquesSelection(canvas);
  // The cycle is declared over before the input frame, the owner's final step and the veil.
  finir();
  G.DessinerCadreSaisie(canvas);
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = fond;
  if (FSurFinPeinture) FSurFinPeinture();
  // The veil comes last so that it covers the cells, the controls and the input frame alike.
  if (!G.isEnabled() && G.GriserSiInactif())
    TCanvasHelper::FillRectAlpha(canvas, 80, TRect{0, 0, w, lh}, clNone, RGB(0xC0, 0xC0, 0xC0));
}

// Draws the lines of one area bounded by L, T, R and B, starting from its first column and row. A
// direction that is switched off is still painted, in AOff, so its gap takes the background
// colour.
void TPeintreListe::DrawLines(const TInfosDessin& AInfo, bool AVert, bool AHorz, std::int32_t APremiereCol,
                              std::int32_t APremiereLigne, std::int32_t L, std::int32_t T, std::int32_t R,
                              std::int32_t B, TColor AOn, TColor AOff)
{
  const std::int32_t lv = AInfo.Horz.EpaisseurLigne, lh = AInfo.Vert.EpaisseurLigne;
  if ((lv == 0 && lh == 0) || L == R || T == B) return;
  TCanvas& canvas = G.GetCanvasCourant();
  canvas.Brush().Style = bsSolid;
  auto verticales = [&] {
    if (lv == 0 || APremiereCol >= G.ColCount()) return;
    canvas.Brush().Color = AVert ? AOn : AOff;
    std::int32_t c = APremiereCol;
    // Each line follows its column's width. From L = 0, widths of 50 and 30 with a thickness of 1
    // put the lines at 50 and 81.
    for (std::int32_t x = L + G.ColWidth(c); x <= R;)
    {
      canvas.FillRect(TRect{x, T, x + lv, B});
      if (++c >= G.ColCount()) break;
      x += G.ColWidth(c) + lv;
    }
  };
  auto horizontales = [&] {
    if (lh == 0) return;
    canvas.Brush().Color = AHorz ? AOn : AOff;
    // The segments: under each column with its lines, the level column excepted.
    std::vector<std::pair<std::int32_t, std::int32_t>> segments;
    // With no displayed column table there is nothing to exclude, so one segment spans the area.
    if (G.ColonnesAfficheesTable().empty())
      segments.emplace_back(L, R);
    else
      for (std::int32_t c = APremiereCol, x = L; c < G.ColCount() && x + 1 <= R; ++c)
      {
        const std::int32_t largeur = G.ColWidth(c);
        TAbstractInfoColonne* col = G.ColonneAffichee(c);
        // A column with DrawLines off gets no line under its cells; DrawCells extends those cells
        // over the gap instead.
        if ((!col || col->DrawLines) && !(G.AvecColonneNiveau() && c == 0)) segments.emplace_back(x, std::min(R, x + largeur + lv));
        x += largeur + lv;
      }
    for (std::int32_t r = APremiereLigne, y = T; r < G.RowCount(); ++r)
    {
      const std::int32_t t = G.RowHeight(r);
      // A row of height 0 is hidden: it takes no space and gets no line, or its neighbours would
      // show a double line.
      if (t == 0) continue;
      y += t;
      if (y > B) break;
      for (const auto& [a, b] : segments) canvas.FillRect(TRect{a, y, b, y + lh});
      y += lh;
    }
  };
  // What is drawn last wins at the crossings. Visible vertical lines go on top; when they are off,
  // the horizontals go last so that the background-coloured verticals do not cut them.
  if (AVert)
  {
    horizontales();
    verticales();
  }
  else
  {
    verticales();
    horizontales();
  }
}

// Draws the cells of one area and moves the data along with the rows. Columns and rows advance by
// their size plus the line thickness, including for cells that are not visible, so later positions
// stay right.
void TPeintreListe::DrawCells(const TInfosDessin& AInfo, std::int32_t APremiereCol, std::int32_t APremiereLigne,
                              std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B, TListORBDrawState ABase)
{
  TCanvas& canvas = G.GetCanvasCourant();
  const std::int32_t lv = AInfo.Horz.EpaisseurLigne, lh = AInfo.Vert.EpaisseurLigne;
  const bool sansDevice = G.CanvasSansHandle();
  // Without a device there is no bitmap to compare with, and the visibility test below is skipped,
  // so cells are drawn wherever they fall.
  const std::int32_t largeurCanvas = sansDevice ? 65535 : G.BitmapHorsEcran().Width();
  const std::int32_t hauteurCanvas = sansDevice ? 65535 : G.BitmapHorsEcran().Height();
  const bool creation = G.ORBOptions().Contient(AvecCreation) && G.FixedRows() > 0;
  const std::int32_t debutCreation = creation ? G.Disposition().DebutColonnesCreation(AInfo, G.AvecColonneNiveau()) : 0;
  bool donnees = false;
  // Starting at 3 makes the first row drawn switch to 2, which DrawInfosCell reads as alternate 1.
  // Each area starts afresh, so the left band and the data agree, and the stripes follow the
  // position on screen. Hidden rows do not count.
  FAlterne = 3;
  std::int32_t y = T;
  for (std::int32_t r = APremiereLigne; r < G.RowCount() && y < B; ++r)
  {
    if (r >= G.FixedRows())
    {
      if (!donnees)
      {
        donnees = true;
        // The data position is saved once, at the first data row, and restored after the loop.
        // Avancer is called before the height test, so hidden rows are stepped over in the data as
        // well.
        G.SauverPointeurs();
        G.AccederAuPremier(TListCoord{APremiereCol, r});
      }
      else
        G.Avancer(TListCoord{APremiereCol, r});
    }
    const std::int32_t hauteur = G.RowHeight(r);
    if (hauteur == 0) continue;
    FAlterne = FAlterne == 2 ? 3 : 2;
    std::int32_t x = L;
    for (std::int32_t c = APremiereCol; c < G.ColCount() && x < R; ++c)
    {
      const std::int32_t largeur = G.ColWidth(c);
      TRect rect{x, y, x + largeur, y + hauteur};
      TAbstractInfoColonne* col = G.ColonneAffichee(c);
      // No line is drawn under such a column, so the cell takes over the line's height.
      if (col && !col->DrawLines) rect.Bottom += lh;
      const bool optionV = c < G.FixedCols() ? G.Options().Contient(goFixedVertLine) : G.Options().Contient(goVertLine);
      if (col && optionV && !(col->Borders.Contient(cbLeft) && col->Borders.Contient(cbRight)))
      {
        TAbstractInfoColonne* avant = G.ColonneAffichee(c - 1);
        TAbstractInfoColonne* apres = c + 1 < G.ColCount() ? G.ColonneAffichee(c + 1) : nullptr;
        // A missing border on either side of a line is enough for the cell to cover it. At x = 100
        // with a width of 50 and lines of 1, a cell without either border spans 99 to 151.
        if (!col->Borders.Contient(cbLeft) || (avant && !avant->Borders.Contient(cbRight))) rect.Left -= lv;
        if (!col->Borders.Contient(cbRight) || (apres && !apres->Borders.Contient(cbLeft))) rect.Right += lv;
      }
      if (sansDevice || Visible(rect, largeurCanvas, hauteurCanvas))
      {
        TListORBDrawState etat = ABase;
        // The test starts one row above the data so that the creation row also receives the
        // editable state.
        if (r >= G.FixedRows() - 1 && !G.ORBOptions().Contient(SansSelection))
        {
          const bool saisie = G.EnSaisie() && G.CelluleSaisie() == TListCoord{c, r};
          bool choisie = false;
          if (G.Options().Contient(goCellSelect))
            choisie = std::find(G.Selection().Cellules().begin(), G.Selection().Cellules().end(), TListCoord{c, r}) != G.Selection().Cellules().end();
          else if (r >= G.FixedRows())
            choisie = G.Selection().Lignes().count(static_cast<std::uint32_t>(r - G.FixedRows() + 1)) != 0;
          // The cell being typed in is not shown as selected, even when its line is.
          if (choisie && !saisie) etat.Inclure(gdSelected);
          if (col && !col->GetEditable()) etat.Inclure(gdNotEditable);
        }
        TColor fond = CouleurFondCellule(etat);
        TColor texte = CouleurTexteCellule(etat, clBlack);
        canvas.Brush().Style = bsSolid;
        if (G.AvecColonneNiveau() && c == 0)
          fond = G.CouleurFond();
        else
        {
          canvas.Font() = G.PoliceListe();
          const bool ligneCreation = creation && r == G.FixedRows() - 1;
          if (r < G.FixedRows() && !ligneCreation) texte = G.CouleurTexteTitre();
          if (etat.Contient(gdSelected) && c >= G.FixedCols())
          {
            fond = FCouleurSelectionCycle;
            texte = CouleurTexteSelection();
          }
          else if (ligneCreation)
            fond = rect.Left < debutCreation ? G.CouleurFond() : CouleurCreation();
          else if (r < G.FixedRows())
            fond = CouleurFondTitre();
        }
        canvas.Brush().Color = fond;
        canvas.Font().SetColor(texte);
        if (!sansDevice) canvas.FillRect(rect);
        DrawCell(AInfo, c, r, rect, etat);
        // The column may have changed brush and font; both are put back before the next step.
        canvas.Brush().Color = fond;
        canvas.Font().SetColor(texte);
      }
      x += largeur + lv;
    }
    y += hauteur + lh;
  }
  if (donnees) G.RestaurerPointeurs();
}

// Confines the failure of a column that draws itself to its own cell, so the rest of the list is
// still painted.
void TPeintreListe::DessinerCelluleGardee(TAbstractInfoColonne& AColonne, bool ATitre, std::int32_t ACol,
                                          std::int32_t ARow, const TRect& ARect, TListORBDrawState AState)
{
  try
  {
    if (ATitre)
      AColonne.DessinerCelluleTitre(ACol, ARow, ARect, AState);
    else
      AColonne.DessinerCellule(ACol, ARow, ARect, AState);
  }
  catch (const Exception&)
  {
    // The failure shows in the cell; its message is not for the user.
    DrawCellError(ARect);
  }
}

// Draws one cell according to its row: creation, title or data. The same code serves the screen
// and the recording passes, hence the tests of CanvasSansHandle before direct fills.
void TPeintreListe::DrawCell(const TInfosDessin& AInfo, std::int32_t ACol, std::int32_t ARow, const TRect& ARect,
                             TListORBDrawState AState)
{
  const bool espion = EspionPeinture();
  if (espion)
  {
    // The list restarts with each cell, so the badge and the worst-cell count below concern this
    // cell alone.
    FEspionNoms.clear();
    FEspionProfondeur = 0;
  }
  TCanvas& canvas = G.GetCanvasCourant();
  try
  {
    if (TAbstractInfoColonne* col = G.ColonneAffichee(ACol))
    {
      TRect w = ARect;
      const bool creation = G.ORBOptions().Contient(AvecCreation) && ARow == G.FixedRows() - 1;
      if (creation)
      {
        // Assigning the font also replaces its colour, so the one chosen by DrawCells is kept
        // aside and put back.
        const TColor couleur = canvas.Font().Color();
        canvas.Font() = G.PoliceListe();
        canvas.Font().SetColor(couleur);
        col->DessinerCelluleCreation(ACol, ARow, w, AState);
      }
      else if (ARow < G.FixedRows())
      {
        const TColor couleur = canvas.Font().Color();
        canvas.Font() = G.PoliceTitre();
        canvas.Font().SetColor(couleur);
        // A title group's cells paint over the lines between them.
        TRect zone = ARect;
        // A result of 0 means the column belongs to no title group; the rectangle is then reset
        // because the call may have altered it.
        if (G.RectangleTitreGroupe(col->Nom, ACol + 1, zone, ARow, false, true) == 0) zone = ARect;
        canvas.DefinirClip(zone);
        DessinerCelluleGardee(*col, true, ACol, ARow, w, AState);
        canvas.DefinirClip(TRect{});
        if (ACol == AInfo.Horz.DerniereVisible && G.Options().Contient(goColSizing))
        {
          bool accepte = ACol >= G.FixedCols();
          G.AutoriserTailleColonne(ACol, accepte);
          if (accepte && !G.CanvasSansHandle())
          {
            // The sizing mark stays in view when the last column is cut: with a control 800 wide
            // and a cell ending at 830, it is at 799.
            const std::int32_t x = std::min(G.width(), ARect.Right) - 1;
            canvas.Brush().Style = bsSolid;
            canvas.Brush().Color = G.CouleurLignes();
            canvas.FillRect(TRect{x, ARect.Top, x + 1, ARect.Bottom});
          }
        }
      }
      else
      {
        const TColor couleur = canvas.Font().Color();
        canvas.Font() = G.PoliceListe();
        canvas.Font().SetColor(couleur);
        TypeInfoCumul cumul;
        TypeInfosCell infos;
        // A cell under the input control is not drawn, unless it belongs to a grouping line, which
        // is tested first.
        const bool couverte = G.EnSaisie() && G.CelluleSaisie() == TListCoord{ACol, ARow};
        if (GetInfoCumul(ACol, ARow, cumul, infos))
          G.DessinerCelluleCumul(AInfo, ACol, ARow, ARect, AState, cumul, infos);
        else if (!couverte)
        {
          canvas.DefinirClip(ARect);
          DrawColumnCell(*col, ACol, ARow, ARect, AState);
          canvas.DefinirClip(TRect{});
        }
      }
    }
    if (FOnDrawCell) FOnDrawCell(ACol, ARow, ARect, AState);
    if (espion && !G.CanvasSansHandle())
    {
      const auto n = static_cast<std::int32_t>(FEspionNoms.size());
      canvas.Brush().Style = bsSolid;
      // Up to 1 named procedure shows green, 2 or 3 orange, and 4 or more red.
      canvas.Brush().Color = n <= 1 ? CouleurVerte(false) : n <= 3 ? CouleurOrange(false) : CouleurRouge(false);
      canvas.Font().SetColor(clWhite);
      const std::string badge = " " + std::to_string(n) + " ";
      TRect r{ARect.Left, ARect.Top, std::min(ARect.Right, ARect.Left + canvas.TextWidth(badge)), ARect.Bottom};
      canvas.FillRect(r);
      canvas.Brush().Style = bsClear;
      canvas.DrawText(badge, r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
      canvas.Brush().Style = bsSolid;
    }
    // The comparison is strict, so among equal cells the first one met is kept.
    if (espion && static_cast<std::int32_t>(FEspionNoms.size()) > FPireCompte)
    {
      FPireCompte = static_cast<std::int32_t>(FEspionNoms.size());
      FPireCellule = TListCoord{ACol, ARow};
    }
  }
  catch (const Exception&)
  {
    // The clip may still be that of the failed cell. It is lifted so that the red fill covers the
    // whole rectangle and nothing drawn later is cut. The exception then goes on to the caller,
    // and the rest of the area is not drawn.
    canvas.DefinirClip(TRect{});
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = cRouge;
    if (!G.CanvasSansHandle()) canvas.FillRect(ARect);
    throw;
  }
}

// A column may describe its cell or draw it. When it fills in a description for this article,
// DrawInfosCell renders it; with no article on the row, or when the column declines, its own
// drawing method is called.
void TPeintreListe::DrawColumnCell(TAbstractInfoColonne& AColonne, std::int32_t ACol, std::int32_t ARow,
                                   const TRect& ARect, TListORBDrawState AState)
{
  TypeInfosCell d = TypeInfosCell::DefaultInfoCell(ARect);
  const std::uint32_t numero = G.LigneEnNumero(ARow);
  if (numero != 0 && AColonne.GetInfosCellAvecEtat(numero, AState, d))
    DrawInfosCell(ARect, d, AState, false);
  else
    DessinerCelluleGardee(AColonne, false, ACol, ARow, ARect, AState);
}

void TPeintreListe::DrawCellError(const TRect& ARect)
{
  TCanvas& canvas = G.GetCanvasCourant();
  if (!G.CanvasSansHandle())
  {
    auto g = CreerGraphicsGdiPlus(canvas);
    canvas.Pen().Color = CouleurRouge(false);
    canvas.Pen().Width = 1;
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = G.CouleurFond();
    const TPointArr points{TPoint{ARect.Left, ARect.Top}, TPoint{ARect.Right, ARect.Top}, TPoint{ARect.Right, ARect.Bottom},
                           TPoint{ARect.Left, ARect.Bottom}};
    PolygoneRempliLisse(*g, canvas, points, 5, 150);
    g.reset();
    canvas.Brush().Style = bsClear;
    canvas.Rectangle(ARect);
  }
  canvas.Font().SetColor(CouleurRouge(false));
  const std::string erreur = LoadResString(KVSkinListe_RS_ErrorLong);
  // The short text replaces the long one when the latter is wider than the cell.
  const std::string texte = canvas.TextWidth(erreur) > ARect.Right - ARect.Left ? LoadResString(KVSkinListe_RS_ErrorShort) : erreur;
  TRect r = ARect;
  canvas.Brush().Style = bsClear;
  canvas.DrawText(" " + texte + " ", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  canvas.Brush().Style = bsSolid;
}

// Gives the square a picture occupies at the left of a cell. The side comes from the default row
// height, not the cell's: at 100 % with a height of 20, kind 1 has margins of 2 and a side of 16.
// Kinds other than 1 to 3 get the smallest margin.
TRect TPeintreListe::BoitePicto(const TRect& ARect, std::int32_t AKind) const
{
  const std::int32_t marge = AKind == 1 ? G.Echelle(2) : AKind == 2 ? G.Echelle(3) : AKind == 3 ? G.Echelle(4) : G.Echelle(1);
  const std::int32_t cote = G.DefaultRowHeight() - 2 * marge;
  return TRect{ARect.Left, ARect.Top + marge, ARect.Left + cote, ARect.Top + marge + cote};
}

void TPeintreListe::DessinerImageCellule(const TPictureInfo& AImage, const TRect& ARect)
{
  switch (AImage.FKind)
  {
    case pkVantor:
      G.DrawVantorFontType(ARect, AImage.FInfoChar, TListORBDrawState{}, taLeftJustify, AImage.FVAlign, clNone);
      break;
    case pkShapeEF:
      G.DrawShapeVantorFont(ARect, AImage.FInfoChar, AImage.FShape, AImage.FColors, AImage.FSurface, AImage.FPerimetre,
                          taLeftJustify, AImage.FVAlign);
      break;
    case pkShapeTxt:
      G.DrawShapeText(ARect, AImage.FText, AImage.FShape, AImage.FColors, AImage.FSurface, AImage.FPerimetre, taLeftJustify,
                    AImage.FVAlign);
      break;
    case pkPng:
      // For this kind FText holds the image's name in the cache, not a text to show.
      G.DrawPicCell(ARect, G.ImageDuCache(AImage.FText), TListORBDrawState{}, taLeftJustify, AImage.FVAlign, {}, taLeftJustify,
                  0, clNone, true);
      break;
    case pkEmpty: break;
  }
}

// A cell from its description, through the named paint procedures.
void TPeintreListe::DrawInfosCell(const TRect& ARect, TypeInfosCell& D, TListORBDrawState AState, bool ACumul)
{
  const TFontStyles style = static_cast<TFontStyles>(D.FFontStyle | (ACumul ? fsBold : 0));
  G.GetCanvasCourant().Font().SetStyle(style);
  // The row's parity was set by DrawCells; columns that do not ask for alternation ignore it.
  if (D.Alterne) AState.Inclure(FAlterne == 2 ? gdAlternate1 : gdAlternate2);
  TRect w = ARect;
  if (!D.FLeftPictures.empty() || !D.FRightPictures.empty() || !D.FCenterPictures.empty())
  {
    const std::int32_t e = G.EspacementImages();
    const TRect boite = BoitePicto(ARect, 1);
    const std::int32_t cote = boite.Right - boite.Left;
    // A grouping line keeps the background already drawn beneath its cells.
    if (!ACumul) G.FillStdCell(ARect, AState);
    auto dessiner = [&](const TPictureInfo& AImage, std::int32_t AX) {
      const TRect r{AX, ARect.Top, AX + cote, ARect.Bottom};
      if (AImage.FKind != pkEmpty)
      {
        DessinerImageCellule(AImage, r);
        AjouterZoneHint(true, AImage.FHint, r);
      }
      // An empty picture draws nothing but still returns its side, so it reserves a place and
      // keeps the others aligned.
      return cote;
    };
    w.Left += e;
    for (const TPictureInfo& p : D.FLeftPictures) w.Left += dessiner(p, w.Left) + e;
    w.Right -= e;
    // Right pictures are laid from the edge inward, so the first in the list ends up rightmost. w
    // shrinks on both sides, which leaves the remaining width for the text.
    for (const TPictureInfo& p : D.FRightPictures) w.Right -= dessiner(p, w.Right - cote) + e;
    if (!D.FCenterPictures.empty())
    {
      const auto n = static_cast<std::int32_t>(D.FCenterPictures.size());
      // Centres the row of pictures in the space left: 2 pictures of 16 with a gap of 4 in 100
      // pixels start at (100 - 32 - 4) / 2 = 32.
      std::int32_t x = w.Left + (w.Right - w.Left - n * cote - (n - 1) * e) / 2;
      for (const TPictureInfo& p : D.FCenterPictures) x += dessiner(p, x) + e;
      // Centre pictures stand in for the content, so neither a text nor the cell-wide hint zone
      // follows.
      return;
    }
  }
  // 0 in a description is no colour of its own.
  const TColor couleur = D.FFontColor == 0 ? clNone : D.FFontColor;
  switch (D.FDrawCell)
  {
    case dwDefault: return;
    // The pictures drawn above are the whole content here; the cell's hint zone is still added.
    case dwPicsCombi: break;
    case dwTotal: G.DrawTotalCell(w, D.FTexte, AState, D.FTxtHAlign, D.FTotalStyle, style, couleur); break;
    case dwImage:
    {
      const TResultatImageCellule res =
          G.DrawPicCell(w, G.ImageDuCache(D.FNomRes), AState, D.FSinglePicHAlign, D.FSinglePictureInfo.FVAlign, D.FTexte,
                      D.FTxtHAlign, style, couleur, ACumul);
      AjouterZoneHint(true, D.FHintPng, res.PicRect);
      break;
    }
    case dwVantorFont:
      G.DrawVantorFontCell(w, D.FSinglePictureInfo.FInfoChar, AState, D.FSinglePicHAlign, D.FSinglePictureInfo.FVAlign,
                         D.FTexte, D.FTxtHAlign, style, couleur, ACumul);
      break;
    case dwHtml:
      // A ready document is drawn as it is; otherwise the text is used as markup, without its
      // wrapper if it has one.
      if (D.FHtmlDoc)
        G.DrawStdHTMLCache(w, D.FHtmlDoc, AState, nullptr, ACumul);
      else
      {
        std::int32_t n = 0;
        G.DrawStdHTML(w, IsKovalinHtml(D.FTexte) ? ExtractKovalinHtml(D.FTexte, n, 0) : D.FTexte, AState, ACumul);
      }
      break;
    case dwCoche: G.DrawStdCoche(w, D.FTypeCoche, D.FCocheFille); break;
    case dwTel:
      // The number and its prefix are data: shown as text inside the markup.
      G.DrawStdHTML(w, "<i>(" + HtmlEscape(D.FPrefix) + ")</i>&nbsp;" + HtmlEscape(D.FTexte), AState, ACumul);
      break;
    default:
      G.DrawStdCell(w, D.ToString(), AState, D.FTxtHAlign, style, couleur, ACumul ? bsClear : bsSolid, taAlignTop,
                  MARGE_CELLULE);
      break;
  }
  // Added after the picture zones of the same cell. HintZoneDessinee prefers a picture's zone, so
  // this one answers for the rest of the cell.
  AjouterZoneHint(false, D.FHint, ARect);
}

bool TPeintreListe::GetInfosCell(std::int32_t ACol, std::int32_t ARow, const TRect& ARect, TypeInfosCell& AInfos)
{
  // The description is reset before the checks, so the caller gets default values, not old ones,
  // when the answer is false.
  AInfos = TypeInfosCell::DefaultInfoCell(ARect);
  TAbstractInfoColonne* col = G.ColonneAffichee(ACol);
  const std::uint32_t numero = G.LigneEnNumero(ARow);
  if (!col || numero == 0) return false;
  return col->GetInfosCell(numero, TListORBDrawState{}, AInfos);
}

// Collects what is needed to draw a cell of a grouping line, and returns false for an ordinary
// cell. The interfaceur describes the line, then the column completes it for its own cell and may
// refuse. C and D are reset at the start, whatever the result.
bool TPeintreListe::GetInfoCumul(std::int32_t ACol, std::int32_t ARow, TypeInfoCumul& C, TypeInfosCell& D)
{
  C = TypeInfoCumul();
  D = TypeInfosCell();
  const std::uint32_t numero = G.LigneEnNumero(ARow);
  TAbstractInfoColonne* col = G.ColonneAffichee(ACol);
  if (numero == 0 || !col || !G.Interfaceur()) return false;
  C.NumeroArticle = numero;
  if (!G.Interfaceur()->GetInfoCumul(numero, C)) return false;
  // Set again because the interfaceur receives the whole structure and may have overwritten the
  // number.
  C.NumeroArticle = numero;
  if (C.DessinCumul == dcCellule || C.DessinCumul == dcCustom)
  {
    // The column that carries the level is tested before the indentation, so a cell that answers
    // to both counts as the first of its level.
    if (col->EstCelluleNiveau(numero, ACol, C))
      C.DeclarerTypeCellule(ccPremiereCelluleDeNiveau);
    else if (col->EstDansRetraitNiveau(numero, ACol, C))
      C.DeclarerTypeCellule(ccRepetition);
  }
  if (!col->CompleterInfosCumul(numero, C, D)) return false;
  if (G.AvecColonneNiveau() && C.FLevel < C.FLevelMax)
  {
    if (C.DessinCumul == dcLigne || C.DessinCumul == dcLigneCustom || C.DessinCumul == dcTitre)
      C.CustomColIndex = std::max(1, C.CustomColIndex);
    else if (C.CustomColIndex < 0)
    {
      // A negative index means no column was chosen, so the level itself serves as the index:
      // level 2 goes to column 2.
      C.CustomColIndex = C.FLevel;
      C.CustomIndentNegatif = C.FLevel;
    }
  }
  return true;
}

// Outside tree mode every line is taken to have children; in tree mode the interfaceur's list of
// children decides.
bool TPeintreListe::EstLigneAvecFils(std::uint32_t ANumero)
{
  if (!G.Interfaceur() || !G.Interfaceur()->GetModeArbre()) return true;
  return !G.Interfaceur()->GetListeFils(ANumero, true, false).empty();
}

// Estimates the width taken by a cell's pictures. Two pkVantor pictures of ratio rNormal at 100 %
// with a row height of 20 give 16 + 16, plus 2 gaps of 3 and the cell margin. A pkPng adds its gap
// but no width, and the result is 0 when no width was measured.
std::int32_t TPeintreListe::CellPicturesWidth(const TypeInfosCell& D)
{
  const TRect b = BoitePicto(D.FCellRect, 1);
  const std::int32_t w0 = b.Right - b.Left;
  std::int32_t somme = 0, n = 0;
  auto ajouter = [&](const TPictureInfo& p) {
    switch (p.FKind)
    {
      case pkVantor:
      {
        // The ratio is turned into a BoitePicto kind: 0 falls to its smallest margin, hence the
        // largest picture.
        const std::int32_t k = p.FInfoChar.FRatio == rGrand ? 0 : p.FInfoChar.FRatio == rNormal ? 1 : p.FInfoChar.FRatio == rMoyen ? 2 : 3;
        const TRect r = BoitePicto(D.FCellRect, k);
        somme += r.Right - r.Left;
        break;
      }
      case pkShapeEF: somme += G.DefaultRowHeight(); break;
      case pkShapeTxt: somme += G.GetCanvasCourant().TextWidth(p.FText); break;
      case pkPng: break;
      case pkEmpty: somme += w0; break;
    }
    ++n;
  };
  if (D.FSinglePictureInfo.FKind != pkEmpty) ajouter(D.FSinglePictureInfo);
  for (const auto& p : D.FLeftPictures) ajouter(p);
  for (const auto& p : D.FCenterPictures) ajouter(p);
  for (const auto& p : D.FRightPictures) ajouter(p);
  return somme > 0 ? somme + n * G.Echelle(3) + G.MargeCellule() : 0;
}

void TPeintreListe::DessinerInviteCreation(const TInfosDessin& AInfo)
{
  if (FLibelleCreationLong.empty() && FLibelleCreationCourt.empty()) return;
  const TRect ligne = G.CellRect(0, G.FixedRows() - 1, false);
  TRect zone{G.Disposition().DebutColonnesCreation(AInfo, G.AvecColonneNiveau()), ligne.Top, AInfo.Horz.LimiteGrille - 1, ligne.Bottom};
  if (zone.Bottom <= zone.Top || G.CanvasSansHandle()) return;
  TCanvas& canvas = G.GetCanvasCourant();
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = CouleurCreation();
  canvas.FillRect(zone);
  // Display positions count from 1, so this is the column's index from 0. It tells whether a
  // column precedes the creation area, in which case a separator is drawn at its left.
  const std::int32_t premiere = G.ColonnesCreation().empty() ? 0 : G.PositionAffichage(G.ColonnesCreation().front()) - 1;
  if ((G.AvecColonneNiveau() && premiere > 1) || (!G.AvecColonneNiveau() && premiere > 0))
  {
    canvas.Brush().Color = G.CouleurLignes();
    canvas.FillRect(TRect{zone.Left, zone.Top, zone.Left + 1, zone.Bottom});
  }
  TFont police;
  police.SetName("Arial");
  police.SetSize(G.TaillePoliceListe());
  police.SetColor(CouleurTexte(G.isEnabled()));
  canvas.Font() = police;
  const std::string mesure = FLibelleCreationLong.empty() ? FLibelleCreationCourt : FLibelleCreationLong;
  // The icon is a square as high as the text, centred in the row. The text starts 1.4 times that
  // height after the icon's left edge: for 16 pixels, 22 further on.
  const std::int32_t hb = canvas.TextHeight(mesure.empty() ? "0" : mesure);
  const std::int32_t haut = zone.Top + (zone.Bottom - zone.Top - hb) / 2;
  const TRect carre{zone.Left + G.MargeCellule(), haut, zone.Left + G.MargeCellule() + hb, haut + hb};
  {
    auto g = CreerGraphicsGdiPlus(canvas);
    DrawCercleAjouter(*g, canvas, EstModeSombre() ? RGB(0xF6, 0xF6, 0xF6) : RGB(0x6B, 0x6E, 0x77), carre);
  }
  TRect texte{carre.Left + static_cast<std::int32_t>(1.4 * hb), zone.Top, zone.Right, zone.Bottom};
  std::string libelle = FLibelleCreationLong;
  // The short caption is used when the long one is missing or at least as wide as the zone.
  if (libelle.empty() || canvas.TextWidth(libelle) >= zone.Right - zone.Left) libelle = FLibelleCreationCourt;
  canvas.Brush().Style = bsClear;
  canvas.DrawText(libelle, texte, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  canvas.Brush().Style = bsSolid;
  canvas.Font().SetStyle(0);
}

void TPeintreListe::DessinerDecorationsTitres(const TInfosDessin& AInfo, std::int32_t ADroite)
{
  const bool creation = G.ORBOptions().Contient(AvecCreation);
  // When the single fixed row is the creation row, there are no titles to decorate.
  if (G.FixedRows() <= 0 || (G.FixedRows() == 1 && creation) || G.CanvasSansHandle()) return;
  TCanvas& canvas = G.GetCanvasCourant();
  // The mark starts on the line under the titles. With a fixed limit of 61, lines of 1 and a
  // creation row of 20, y goes from 60 to 39, above that row.
  std::int32_t y = AInfo.Vert.LimiteFixe - AInfo.Vert.EpaisseurLigne;
  if (creation) y -= G.RowHeight(G.FixedRows() - 1) + AInfo.Vert.EpaisseurLigne;
  const std::int32_t e = ScaleToGivenDPI(2, G.PPI());
  const std::int32_t lv = AInfo.Horz.EpaisseurLigne;
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = CouleurMarqueTitre();
  if (G.ColonnesAfficheesTable().empty())
    canvas.FillRect(TRect{0, y, ADroite, y + e});
  else
    for (std::int32_t c = 0; c < G.ColCount(); ++c)
    {
      TAbstractInfoColonne* col = G.ColonneAffichee(c);
      // Fixed columns stay in view, so the scrolled range is checked for the others alone.
      if (!col || !col->DrawTitleLine || (c >= G.FixedCols() && (c < AInfo.Horz.Premiere || c > AInfo.Horz.DerniereVisible))) continue;
      const TRect r = G.CellRect(c, 0, true);
      if (r.Right <= r.Left) continue;
      // Widened by a line thickness on each side so that the marks of neighbouring columns join.
      canvas.FillRect(TRect{r.Left - lv, y, r.Right + lv, y + e});
    }
  if (!G.Conteneur()) return;
  const std::int32_t derniereTitre = G.FixedRows() - 1 - (creation ? 1 : 0);
  for (std::int32_t k = 1; k <= G.Conteneur()->NombreTris(); ++k)
  {
    // Where each cursor's arrow shows, in the panel's coordinates: a press there opens
    // the sort menu. A column the grid does not display may show in a right column.
    TCurseurTri* curseur = G.Conteneur()->GetCurseurTri(k);
    const std::string nom = G.Conteneur()->GetColonneTri(k);
    const std::int32_t n = nom.empty() ? -1 : G.NumeroColonne(nom);
    const std::int32_t p = n > 0 ? G.PositionAffichage(n) - 1 : -1;
    if (p < 0)
    {
      // A key without a column loses its arrow zone. One whose column is not displayed here keeps
      // its zone, since it may have been set for a right column.
      if (nom.empty()) curseur->SetArrowRect(TRect{});
      continue;
    }
    if (p >= G.FixedCols() && (p < AInfo.Horz.Premiere || p > AInfo.Horz.DerniereVisible))
    {
      // The column has scrolled out of view; a leftover zone would still open the sort menu over
      // another title.
      curseur->SetArrowRect(TRect{});
      continue;
    }
    TRect fleche = G.DessinerFlecheTri(canvas, G.CellRect(p, derniereTitre, true), k);
    // The arrow was computed in the grid's coordinates; adding the grid's position within its
    // parent converts it.
    const QPoint place = G.pos();
    fleche.Left += place.x();
    fleche.Right += place.x();
    fleche.Top += place.y();
    fleche.Bottom += place.y();
    curseur->SetArrowRect(fleche);
  }
}

// One button per drawn document, at its bottom-right corner: it shows the source.
void TPeintreListe::PlacerBoutonsDebugHtml()
{
  // The loop walks a copy, so registering buttons cannot disturb it.
  const std::vector<THtmlDocument*> documents = HtmlDocsPeints();
  for (THtmlDocument* doc : documents)
  {
    if (!doc) continue;
    auto* b = Nouveau<THtmlDebugButton>(&G, [this]() -> TCanvas* { return &G.BitmapHorsEcran().Canvas(); },
                                        [this]() -> TCanvas* { return &G.GetCanvasCourant(); }, false,
                                        static_cast<TCursor>(crKVClic));
    b->SetName("DebugHtml");
    b->SetHint("Voir le source HTML de la cellule");
    b->SetDocument(doc);
    const std::int32_t cote = G.DefaultRowHeight();
    b->SetPictos(TypeInfoChar::CreateBasic(0xF188, cRouge, efsNormal, rGrand),
                 TypeInfoChar::CreateBasic(0xF188, cRouge, efsNormal, rGrand), cote, cote);
    b->SetColors(TDrawControlColors{cRouge, clWhite, clNone});
    // The document is captured by pointer, so the button must not outlive it; PeindreGrille
    // removes these buttons at the start of the next cycle.
    b->SetOnClick([this, doc](TObject*) { G.OnShowSourceButtonClick(*doc); });
    G.EnregistrerControleDessine(b);
    const TRect zone = doc->ZoneRect();
    b->SetBoundsRect(TRect{zone.Right - cote, zone.Bottom - cote, zone.Right, zone.Bottom});
    b->SetVisible(true);
  }
}

// ---------------------------------------------------------------------------
// Hint zones and hints.

void TPeintreListe::AjouterZoneHint(bool APicto, const std::string& ATexte, const TRect& ARect)
{
  // Without a device, rectangles come from a recording pass and match nothing on screen, so they
  // must not become hint zones.
  if (ATexte.empty() || G.CanvasSansHandle()) return;
  FZonesHint.push_back(TypeDrawHint{APicto, ATexte, ARect});
}

std::string TPeintreListe::HintZoneDessinee(TPoint P) const
{
  auto contient = [&P](const TRect& R) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; };
  const TypeDrawHint* trouvee = nullptr;
  // Zones are searched from the last drawn to the first, so the topmost answers. A picture's zone
  // wins at once, while a cell's zone is remembered in case no picture lies under the point.
  for (auto i = FZonesHint.rbegin(); i != FZonesHint.rend(); ++i)
    if (contient(i->FRect))
    {
      if (i->FPicto) return i->FTexte;
      if (!trouvee) trouvee = &*i;
    }
  return trouvee ? trouvee->FTexte : std::string();
}

// Tries the sources in order and keeps the first text found: HTML node titles, drawn zones, drawn
// controls, grouping buttons, then the owner. With the spy on, the list of paint procedures is
// added to the result.
std::string TPeintreListe::TexteHint(TPoint P)
{
  std::string hint;
  // Titles of the HTML nodes under the point: the first document hit only.
  for (THtmlDocument* doc : FHtmlDocsPeints)
  {
    THtmlContent* noeud = nullptr;
    if (!doc || !doc->HitTest(P.X, P.Y, noeud)) continue;
    // The innermost node may have no title, so the search climbs through its parents until one
    // has.
    for (THtmlContent* n = noeud; n && hint.empty(); n = n->Parent()) hint = n->Title();
    break;
  }
  if (hint.empty()) hint = HintZoneDessinee(P);
  const TListCoord cellule = G.MouseCoord(P.X, P.Y);
  // A drawn control's own hint; a marked text stays HTML only when the program marked it.
  if (hint.empty())
    if (TDrawControl* d = G.GetControleDessineEn(P.X, P.Y, 0x0F, true))
      hint = G.ConstruireHtmlCellule(d->GetHintText(P.X, P.Y), TColorsArray{clNone, clNone, clNone}, 0);
  // A grouping button of a grouped line above the deepest level: the owner's hint of it.
  if (hint.empty() && FOnBoutonCumulHint && cellule.X >= 0 && cellule.Y >= G.FixedRows())
  {
    TypeInfoCumul cumul;
    TypeInfosCell infos;
    TypeBoutonCumul bouton = bcPlus;
    if (G.GetInfoCumul(cellule.X, cellule.Y, cumul, infos) && cumul.FLevel < cumul.FLevelMax &&
        G.BoutonCumulEn(cumul, P.X, bouton) >= 0)
      hint = FOnBoutonCumulHint(cumul.NumeroArticle, bouton);
  }
  if (hint.empty() && FSurHintCellule && cellule.X >= 0) hint = FSurHintCellule(cellule);
  if (EspionPeinture() && cellule.X >= 0)
  {
    // The names left by the last cycle belong to the last cell painted, so the cell under the
    // mouse is drawn again off screen to get its own.
    EspionnerCellule(cellule);
    if (!FEspionNoms.empty())
    {
      std::int32_t numero = 0;
      // An HTML hint is unwrapped before the list is appended, and a plain one is escaped, so its
      // characters are not read as markup. The whole is wrapped again below.
      std::string html = IsKovalinHtml(hint) ? ExtractKovalinHtml(hint, numero, 0) + "<br/>"
                                             : "<p>" + HtmlEscapeLines(hint) + "</p>";
      html += "<b><u>Liste des proc peinture</b></u><ol>";
      for (const std::string& n : FEspionNoms) html += "<li>" + HtmlEscapeLines(n) + "</li>";
      hint = MakeKovalinHtml(html + "</ol>", 0);
    }
  }
  FDelaiReaffichageHint = hint.empty() ? 0 : 400;
  return hint;
}

// ---------------------------------------------------------------------------
// Paint spy.

bool TPeintreListe::EspionPeinture() { return GEspionPeinture.load(std::memory_order_relaxed); }

void TPeintreListe::SetEspionPeinture(bool AValeur) { GEspionPeinture.store(AValeur, std::memory_order_relaxed); }

// Called by a named paint procedure as it starts. The names add up in call order until the next
// cell, while the depth is lowered by FinProcPeinture.
void TPeintreListe::EspionnerProcedure(const std::string& ANom)
{
  if (!EspionPeinture()) return;
  FEspionNoms.push_back(ANom);
  ++FEspionProfondeur;
}

void TPeintreListe::FinProcPeinture()
{
  // The spy may be switched on between a procedure's start and its end; the test keeps the depth
  // from going below 0.
  if (EspionPeinture() && FEspionProfondeur > 0) --FEspionProfondeur;
}

std::unique_ptr<TDbgCommandList> TPeintreListe::GetCommandesDebug()
{
  auto l = std::make_unique<TDbgCommandList>();
  // The commands capture this painter, so the list must not be used after it is gone. Invalider
  // makes the badges appear or go at once.
  l->AddCommand("Activer espion structure peintures", [this](const TDbgCommand&) {
    SetEspionPeinture(true);
    Invalider();
  }, 0, nullptr);
  l->AddCommand("Désactiver espion structure peintures", [this](const TDbgCommand&) {
    SetEspionPeinture(false);
    Invalider();
  }, 0, nullptr);
  l->AddCommand("ClampInView pire cellule", [this](const TDbgCommand&) { AfficherPireCellule(); }, 0, nullptr);
  return l;
}

// Finds the cell that goes through the most named paint procedures and brings it into view. The
// spy has to be on first, because DrawCell counts nothing without it, and the former record is
// erased so that this pass alone decides.
void TPeintreListe::AfficherPireCellule()
{
  SetEspionPeinture(true);
  FPireCompte = 0;
  FPireCellule = TListCoord{-1, -1};
  // The export pass: every cell painted once on the recording canvas.
  {
    // The pass is confined to this block, so it ends before the grid is scrolled and repainted
    // below.
    TPasseExport passe(G, meCSV);
    TInfosDessin info;
    G.CalculerInfosDessin(info, 65535, 65535);
    for (std::int32_t r = 0; r < G.RowCount(); ++r)
    {
      if (r >= G.FixedRows()) G.Avancer(TListCoord{0, r});
      for (std::int32_t c = 0; c < G.ColCount(); ++c)
      {
        const TRect rect{0, 0, G.ColWidth(c), G.RowHeight(r)};
        passe.DebuterCellule(rect);
        DrawCell(info, c, r, rect, TListORBDrawState{});
      }
    }
  }
  // No cell recorded a name, so there is nothing to show.
  if (FPireCellule.X < 0) return;
  G.RendreVisible(FPireCellule);
  // The worst cell may be a title, which has no line to select.
  if (FPireCellule.Y >= G.FixedRows()) G.SelectionnerLigneSeule(FPireCellule);
  Invalider();
}

// Fills FEspionNoms for one cell by drawing it in a recording pass. A position outside the grid
// leaves the list empty, which TexteHint takes as nothing to add.
void TPeintreListe::EspionnerCellule(TListCoord ACell)
{
  FEspionNoms.clear();
  if (ACell.X < 0 || ACell.X >= G.ColCount() || ACell.Y < 0 || ACell.Y >= G.RowCount()) return;
  TInfosDessin info;
  G.CalculerInfosDessin(info, 65535, 65535);
  G.Avancer(ACell);
  // DrawCell may raise the worst-cell record, so it is saved and put back: pointing at a cell must
  // not alter it.
  const std::int32_t pire = FPireCompte;
  const TListCoord pireCellule = FPireCellule;
  {
    TPasseExport passe(G, meInfosCell);
    const TRect rect = G.CellRect(ACell.X, ACell.Y, false);
    passe.DebuterCellule(rect);
    DrawCell(info, ACell.X, ACell.Y, rect, TListORBDrawState{});
  }
  FPireCompte = pire;
  FPireCellule = pireCellule;
}
