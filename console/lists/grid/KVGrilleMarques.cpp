// Marks the paint cycle draws over its cells: sort arrows in title cells, the selection
// marks of the level column and of custom selection kinds, the input frame; and the
// bounds of the top-left cell after a scroll. The hint window of the grid.
#include <QHelpEvent>

#include <algorithm>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDrawTypes.h"

namespace
{
// Each mark is worked out from the grid's current layout, and the drawing methods paint on the
// canvas they are handed. GetTailleFlecheTri sizes the sort arrow for DessinerFlecheTri; the
// selection marks and the input frame measure their edges in pixels scaled to the grid's PPI and
// draw nothing when the canvas has no handle. BornerCoinHautGauche paints nothing: it pulls the
// scroll position back within its limit. The hint takes its text from the cell side and leaves the
// window to Bulle.
TRect Agrandi(const TRect& R, std::int32_t DX, std::int32_t DY)
{
  return TRect{R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY};
}

void Encadrer(TCanvas& ACanvas, const TRect& R, TColor ACouleur)
{
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = ACouleur;
  ACanvas.FrameRect(R);
}
}  // namespace

std::int32_t TKovalinListe::GetTailleFlecheTri(const TRect& ARect, std::int32_t& AY)
{
  // Three quarters of the height of a zero, rounded, then made odd: a height of 16 gives 12, so
  // 13, and AY lies (13 + 1) / 4 = 3 pixels above the bottom of ARect.
  std::int32_t taille = static_cast<std::int32_t>(std::lround(ExtentZero().cy * 3.0 / 4.0));
  if (taille % 2 == 0) ++taille;
  AY = ARect.Bottom - (taille + 1) / 4;
  return taille;
}

TRect TKovalinListe::DessinerFlecheTri(TCanvas& ACanvas, const TRect& ARect, std::int32_t ACleTri)
{
  std::int32_t y = 0;
  std::int32_t taille = GetTailleFlecheTri(ARect, y);
  // The second key's arrow is two pixels smaller and stays odd (13 becomes 11); y keeps the value
  // computed for the full size.
  if (ACleTri == 2) taille -= 2;
  // The clamp keeps the index at 0 or 1 whatever key is passed. Without a source the direction is
  // 1, and a direction of 0 is drawn like a positive one.
  const std::int32_t sens = FSource ? FSource->GetSensTris()[static_cast<std::size_t>(std::clamp(ACleTri, 1, 2) - 1)] : 1;
  const std::int32_t x = ARect.Left + (ARect.Right - ARect.Left - taille) / 2;
  const bool cle1 = ACleTri == 1;
  return DrawTriangleArrow(ACanvas, x, y, taille, sens >= 0 ? 2 : 3, cle1 ? clWhite : clBlack, cle1 ? clBlack : clWhite);
}

void TKovalinListe::DessinerMarquesSelection(TCanvas& ACanvas)
{
  if (FORBOptions.Contient(SansSelection) || CanvasSansHandle()) return;
  // A set, so a row with several selected cells is tinted once; a second translucent fill would
  // darken it.
  std::set<std::int32_t> lignes;
  if (FOptions.Contient(goCellSelect))
    for (const TListCoord& c : FSel.Cellules()) lignes.insert(c.Y);
  else
    for (std::uint32_t rang : FSel.Lignes()) lignes.insert(static_cast<std::int32_t>(rang) + FFixedRows - 1);
  if (lignes.empty()) return;
  TInfosDessin info;
  CalculerInfosDessin(info);
  // With no fixed column to carry the mark, it covers the first scrolling column instead.
  const std::int32_t droite = FFixedCols > 0 ? info.Horz.LimiteFixe - info.Horz.EpaisseurLigne : CellRect(info.Horz.Premiere, FFixedRows, true).Right;
  const TypeCellSelectKind genre = FOptions.Contient(goCellSelect) ? ctkCell : ctkRow;
  const TColor selection = GetCouleurSelection();
  const std::int32_t e = ScaleToGivenDPI(2, PPI());
  for (std::int32_t l : lignes)
  {
    const TRect c = CellRect(0, l, true);
    if (c.Bottom <= c.Top) continue;
    TRect r{0, c.Top, droite, c.Bottom};
    if (FControleur.FOnSelectCustomRect) FControleur.FOnSelectCustomRect(0, l, genre, srdLeftColFixedDraw, r);
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    TCanvasHelper::FillRectAlpha(ACanvas, 30, r, clNone, selection);
    ACanvas.Brush().Style = bsSolid;
    ACanvas.Brush().Color = selection;
    ACanvas.FillRect(TRect{r.Right - e, r.Top, r.Right, r.Bottom});
  }
}

void TKovalinListe::DessinerCadreSaisie(TCanvas& ACanvas)
{
  if (!FEnSaisie || FCelluleSaisie.X < 0 || FCelluleSaisie.Y < 0 || CanvasSansHandle()) return;
  const std::int32_t e = ScaleToGivenDPI(2, PPI());
  const TRect& c = FRectSaisie;
  // The frame lies outside the input: with e = 2, an input from 100 to 200 is framed from 98 to
  // 202.
  TRect r = Agrandi(c, e, e);
  const bool creation = FORBOptions.Contient(AvecCreation) && FCelluleSaisie.Y == FFixedRows - 1;
  // On these rows the top is not pushed out, so the frame does not run over the row above.
  if (creation || FCelluleSaisie.Y <= FFixedRows) r.Top = c.Top;
  r.Left = std::max(r.Left, 0);
  r.Right = std::min(r.Right, width());
  // One-pixel frames nested inwards make the thickness: 98 to 202, then 99 to 201. On a side held
  // back by the widget's edge they cover the input's own border.
  for (std::int32_t i = 0; i < e; ++i) Encadrer(ACanvas, Agrandi(r, -i, -i), FCouleurCadreSaisie);
}

void TKovalinListe::BornerCoinHautGauche()
{
  TInfosDessin info;
  CalculerInfosDessin(info);
  const TListCoord max = CalculerHautGaucheMax(TListCoord{FColCount - 1, FRowCount - 1}, info);
  TListCoord hg = FHautGauche;
  // The corner only moves back, never forward, and a limit that falls among the fixed columns is
  // ignored.
  if (max.X < hg.X && max.X >= FFixedCols) hg.X = max.X;
  if (max.Y < hg.Y && max.Y >= FFixedRows) hg.Y = max.Y;
  DeplacerHautGauche(hg.X, hg.Y);
}

void TKovalinListe::MontrerHint(QHelpEvent* AEvenement)
{
  // The console's hint window; asked again 400 ms after a move while a hint shows.
  const std::string texte = TexteHint(TPoint{AEvenement->pos().x(), AEvenement->pos().y()});
  // An empty text also takes away a hint still showing from another cell.
  if (texte.empty())
    Bulle::Cacher();
  else
    Bulle::Afficher(this, AEvenement->globalPos(), texte, FPeintre.DelaiReaffichageHint());
}
