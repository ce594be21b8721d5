/*
 * Computes where the grid, its two scroll bars and the free text zone go inside a list panel, and
 * how wide the columns should be. The layout pass settles the width first, because the free zone's
 * wrapped height depends on it, then the height, then places the widgets; painting the zone reuses
 * the height stored by that pass. The sizing queries add up column widths or row heights plus
 * lines, borders and bars. Column fitting shares the panel width in proportion to the natural
 * widths, which are cached between calls. Everything reads and changes the list through FListe.
 */
#include "console/lists/panel/KVDispositionPanneau.h"

#include <QApplication>
#include <QPaintEvent>
#include <QStyle>

#include <algorithm>
#include <cstdint>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Graphiques.h"

namespace
{
// The share of A that a weight of AWeight out of ATotal gets (64-bit product: no overflow).
std::int32_t PartLargeur(std::int32_t AWeight, std::int32_t A, std::int32_t ATotal)
{
  // The division truncates, so shares can add up to less than A: three weights of 1 over 100 give
  // 33 each and leave 1. ATotal must not be zero.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(AWeight) * A / ATotal);
}
}  // namespace

// isHidden() reports the bar's own state, so a bar that is meant to be shown still counts while
// the panel around it is not on screen.
bool TDispositionPanneau::AscenseurVerticalVisible() const { return FListe.AscenseurV() && !FListe.AscenseurV()->isHidden(); }

bool TDispositionPanneau::AscenseurHorizontalVisible() const { return FListe.AscenseurH() && !FListe.AscenseurH()->isHidden(); }

bool TDispositionPanneau::AscenseurHorizontalActif() const
{
  return AscenseurHorizontalVisible() && FListe.AscenseurH()->Ascenseur() && !FListe.AscenseurH()->Ascenseur()->isHidden() &&
         FListe.AscenseurH()->Ascenseur()->isEnabled();
}

// Runs one layout pass from the current bar visibility, which it reads but does not change. Sizes
// are worked out in w and hh first; the widgets are moved only once both are final.
void TDispositionPanneau::DisposerUneFois()
{
  TKovalinListe& g = FListe.Grille();
  if (g.ListeDeroulanteVisible()) g.ListeDeroulante()->Hide();
  const bool vVisible = AscenseurVerticalVisible();
  const bool hVisible = AscenseurHorizontalVisible();
  const std::int32_t v = FListe.GetVerticalBarThickness(), h = FListe.GetHorizontalBarThickness();

  const std::int32_t fr = FListe.ZonesFixes().GetLargeurFixedRightCols();
  // One pixel is kept for the left border, and the right side loses either the bar's thickness or
  // a second border pixel. The height below follows the same scheme.
  std::int32_t w = FListe.width() - fr - 1 - (vVisible ? v : 1);
  const std::int32_t fb = FListe.ZonesFixes().GetHauteurFixedBottomRows();
  std::int32_t hh = FListe.height() - fb - 1 - (hVisible ? h : 1);
  TKovalinListe::TInfosDessin info;
  g.CalculerInfosDessin(info, w, hh);
  const std::int32_t lh = info.Horz.EpaisseurLigne, lv = info.Vert.EpaisseurLigne;
  // With no fixed area and an active horizontal scroll, the vertical bar stays at the
  // right edge; otherwise it follows the last column.
  const bool colle = !(fr <= 0 && fb <= 0 && AscenseurHorizontalActif());

  if (vVisible)
  {
    // The columns scrolled off at the left that would fit in the room left at the right.
    std::int32_t gb = info.Horz.LimiteGrille;
    // Set once the nearest scrolled-off column fits, which means the grid can show more columns
    // than it does at its present scroll position.
    bool gaucheTient = false;
    const std::int32_t gauche = g.CelluleHautGauche().X;
    for (std::int32_t c = gauche - 1; c >= g.FixedCols(); --c)
    {
      // The first column taken back adds only its width, the following ones also a line. With a
      // limit of 300, w at 400, a line of 1 and hidden columns of 60 and 50, the first gives 360
      // and the second would give 411, so the loop stops at 360.
      const std::int32_t ajout = g.ColWidth(c) + (c == gauche - 1 ? 0 : lh);
      if (gb + ajout > w) break;
      gb += ajout;
      if (c == gauche - 1) gaucheTient = true;
    }
    // The last line's thickness is dropped only when the bar follows the columns, the last column
    // is on view and nothing was taken back from the left.
    w = colle && !gaucheTient && info.Horz.DerniereVisible == g.ColCount() - 1 ? gb - lh : gb;
  }

  // Must come after w is final, since the text wraps to that width. The drawing info is then
  // computed again because the zone takes its height from the rows, and the code below reads the
  // vertical limits.
  CalculerHauteurZoneLibre(w);
  hh -= FHauteurZoneLibre;
  g.CalculerInfosDessin(info, w, hh);

  std::int32_t hauteurV = 0, hautH = 0;
  if (fb <= 0)
  {
    // The grid starts at y = 1, so two more pixels cover the border above and below it. The
    // horizontal bar sits at the panel's bottom edge.
    hauteurV = hh + 2;
    hautH = FListe.height() - h;
  }
  else
  {
    // The bottom rows sit right under the last row: the grid is no taller than its rows.
    std::int32_t rb = info.Vert.LimiteGrille;
    for (std::int32_t r = g.CelluleHautGauche().Y - 1; r >= g.FixedRows(); --r)
    {
      const std::int32_t t = g.RowHeight(r);
      // A row of zero height is passed over entirely, otherwise its line would still be counted.
      if (t <= 0) continue;
      if (rb + t + lv > hh) break;
      rb += t + lv;
    }
    hh = info.Vert.DerniereVisible == g.RowCount() - 1 ? rb - lv : rb;
    const std::int32_t vmin = GetHauteurMinAscenseur();
    if (vVisible && FListe.AscenseurV()->Ascenseur() && hh < FListe.AscenseurV()->Ascenseur()->y()) hh = vmin - fb;
    // The vertical bar may end up taller than the grid: it keeps its minimum height even when
    // there are few rows.
    hauteurV = std::max(vmin, hh + 2);
    hautH = hh + fb + 1;
  }

  // When attached, the bar starts after the left border, the grid and the fixed right columns;
  // otherwise it is set against the panel's right edge.
  const std::int32_t gaucheV = colle ? w + fr + 1 : FListe.width() - v;
  if (vVisible)
  {
    FListe.AscenseurV()->setGeometry(gaucheV, 0, v, hauteurV);
    FListe.AscenseurV()->Disposer();
  }
  if (hVisible)
  {
    std::int32_t decalage = 0;
    if (g.FixedCols() > 0) decalage = g.CellRect(g.FixedCols() - 1, 0, false).Right + lh + 1;
    // The left limit and right inset are handed over before Disposer(), which lays out the bar's
    // inside.
    FListe.AscenseurH()->SetGaucheMinAscenseur(decalage);
    FListe.AscenseurH()->SetRetraitDroit(colle);
    FListe.AscenseurH()->setGeometry(0, hautH, colle ? w + 2 : gaucheV, h);
    FListe.AscenseurH()->Disposer();
  }
  // Offset by the one-pixel border. The sizes are clamped because a panel smaller than its bars
  // and fixed areas makes w or hh negative.
  g.setGeometry(1, 1, std::max(0, w), std::max(0, hh));

  FListe.ZonesFixes().MarquerZonesFixesSales();
  // The bars' bounds are refreshed only now, after the grid has received its new geometry.
  if (vVisible) FListe.AscenseurV()->MettreAJourBornes();
  if (hVisible) FListe.AscenseurH()->MettreAJourBornes();
  FListe.update();
}

// ---------------------------------------------------------------------------
// The free zone.

void TDispositionPanneau::CalculerHauteurZoneLibre(std::int32_t ALargeur)
{
  // Reset first, so an empty caption or a hidden zone leaves 0, which takes nothing from the grid
  // and makes the drawing method return at once.
  FHauteurZoneLibre = 0;
  if (FListe.GetZoneLibre().Caption().empty() || !FListe.GetZoneLibre().Visible()) return;
  TCanvas& canvas = FListe.Grille().GetCanvasCourant();
  canvas.Font() = FListe.Grille().PoliceListe();
  TRect r{0, 0, std::max(1, ALargeur), 0};
  // DT_CALCRECT only measures: it grows the rectangle to the wrapped text and paints nothing. The
  // zone gets the larger of 1.2 times that height and 1.5 default rows: text of 30 with rows of 20
  // gives max(36, 30) = 36.
  canvas.DrawText(FListe.GetZoneLibre().Caption(), r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  FHauteurZoneLibre = std::max(static_cast<std::int32_t>(r.Height() * 1.2),
                               static_cast<std::int32_t>(FListe.Grille().DefaultRowHeight() * 1.5));
}

void TDispositionPanneau::DessinerZoneLibre(TCanvas& ACanvas, std::int32_t AY)
{
  if (FHauteurZoneLibre <= 0) return;
  TCanvas& canvas = ACanvas;
  const TKovalinListe& g = FListe.Grille();
  canvas.Font() = g.PoliceListe();
  canvas.Font().SetColor(CouleurTexte(true));
  canvas.Brush().Style = bsClear;
  const std::int32_t marge = g.MargeCellule();
  TRect r{marge, AY, g.width() - marge, AY + FHauteurZoneLibre};
  // Measured in a separate rectangle because DT_CALCRECT overwrites the one it is given.
  TRect mesure{r.Left, 0, std::max(r.Left + 1, r.Right), 0};
  canvas.DrawText(FListe.GetZoneLibre().Caption(), mesure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // One line when the text is no taller than "0" measured the same way.
  TRect zero{0, 0, 1000, 0};
  canvas.DrawText("0", zero, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  const bool uneLigne = mesure.Height() <= zero.Height();
  // Vertically centred by hand: a wrapped text has no single-line centring.
  const std::int32_t haut = AY + std::max(0, (FHauteurZoneLibre - mesure.Height()) / 2);
  TRect texte{r.Left, haut, r.Right, AY + FHauteurZoneLibre};
  canvas.DrawText(FListe.GetZoneLibre().Caption(), texte, DT_WORDBREAK | DT_NOPREFIX | (uneLigne ? DT_CENTER : DT_LEFT));
  canvas.Brush().Style = bsSolid;
  canvas.Pen().Color = g.CouleurLignes();
  canvas.Pen().Style = psSolid;
  const QRect rg = g.geometry();
  const std::int32_t basGrille = rg.y() + rg.height();
  canvas.Polyline({TPoint{0, basGrille}, TPoint{rg.x() + rg.width(), basGrille}});
}

// ---------------------------------------------------------------------------
// Sizing queries.

std::int32_t TDispositionPanneau::EpaisseurLignesVerticales() const
{
  const TListOptions o = FListe.Grille().Options();
  // Either option is enough for lines to count, whether it concerns fixed or ordinary cells.
  return o.Contient(goFixedVertLine) || o.Contient(goVertLine) ? FListe.Grille().ListLineWidth() : 0;
}

std::int32_t TDispositionPanneau::EpaisseurLignesHorizontales() const
{
  const TListOptions o = FListe.Grille().Options();
  return o.Contient(goFixedHorzLine) || o.Contient(goHorzLine) ? FListe.Grille().ListLineWidth() : 0;
}

std::int32_t TDispositionPanneau::GetLargeurHorsColonnes()
{
  // Everything in the width that is not a column: the lines between columns, then the bar and one
  // border pixel, or two border pixels without a bar.
  return (FListe.ColCount() - 1) * EpaisseurLignesVerticales() +
         (AscenseurVerticalVisible() ? FListe.AscenseurV()->width() + 1 : 2);
}

std::int32_t TDispositionPanneau::GetHauteurHorsLignes()
{
  return (FListe.RowCount() - 1) * EpaisseurLignesHorizontales() +
         (AscenseurHorizontalVisible() ? FListe.AscenseurH()->height() + 1 : 2);
}

std::int32_t TDispositionPanneau::GetHauteurMinAscenseur()
{
  if (!AscenseurVerticalVisible()) return 0;
  const QWidget* barre = FListe.AscenseurV()->Ascenseur();
  // Without a shown scroll part there is nothing to derive a minimum from, so the current height
  // serves as the minimum.
  if (!barre || barre->isHidden()) return FListe.AscenseurV()->height();
  return 2 * barre->width() + barre->y();
}

std::int32_t TDispositionPanneau::GetLargeurTotale()
{
  std::int32_t s = GetLargeurHorsColonnes() + FListe.ZonesFixes().GetLargeurFixedRightCols();
  for (std::int32_t c = 0; c < FListe.ColCount(); ++c) s += FListe.Grille().ColWidth(c);
  return s;
}

std::int32_t TDispositionPanneau::GetHauteurMinimale()
{
  const std::int32_t m = GetHauteurMinAscenseur() + (AscenseurHorizontalVisible() ? FListe.AscenseurH()->height() : 0);
  std::int32_t a = GetHauteurHorsLignes();
  for (std::int32_t r = 0; r < FListe.RowCount(); ++r)
  {
    a += FListe.Grille().RowHeight(r);
    // Stops as soon as the rows outgrow the bars' minimum: a longer list can scroll, so m is
    // enough. With m = 60, rows reaching 80 give 60, while rows totalling 50 plus bottom rows of
    // 20 give 70.
    if (a > m) return m;
  }
  return std::max(a + FListe.ZonesFixes().GetHauteurFixedBottomRows(), m);
}

std::int32_t TDispositionPanneau::GetHauteurTotale()
{
  std::int32_t s = GetHauteurHorsLignes() + FListe.ZonesFixes().GetHauteurFixedBottomRows();
  for (std::int32_t r = 0; r < FListe.RowCount(); ++r) s += FListe.Grille().RowHeight(r);
  return std::max(s, GetHauteurMinimale());
}

std::int32_t TDispositionPanneau::GetHauteurPourNbLignes(std::int32_t N)
{
  // Five rows of 20 with lines of 1 and no horizontal bar give 4 + 100 + 1 + 1 = 106.
  return (N - 1) * EpaisseurLignesHorizontales() + N * FListe.DefaultRowHeight() + 1 +
         (AscenseurHorizontalVisible() ? FListe.AscenseurH()->height() : 1);
}

std::int32_t TDispositionPanneau::GetLargeurPourRemplir(std::int32_t ANumero)
{
  // The column's width plus whatever the panel has left over: a panel of 500, a total of 440 and a
  // column of 100 give 160. The result shrinks when the columns already overflow.
  return FListe.width() + FListe.Grille().LargeurColonne(ANumero) - GetLargeurTotale();
}

std::int32_t TDispositionPanneau::GetLargeurPourRemplirParNom(const std::string& ANom)
{
  const std::int32_t n = FListe.Grille().NumeroColonne(ANom);
  return n > 0 ? GetLargeurPourRemplir(n) : 0;
}

std::int32_t TDispositionPanneau::CalculerLargeursNaturelles()
{
  const std::int32_t n = std::max(0, FListe.ColCount());
  // These widths stay stored and later act as the weights in AjusterLargeursColonnes().
  FLargeursNaturelles.assign(static_cast<std::size_t>(n), 0);
  std::int32_t somme = 0;
  for (std::int32_t c = 0; c < n; ++c)
  {
    FLargeursNaturelles[static_cast<std::size_t>(c)] = FListe.Grille().CalculerLargeurOptimale(c, false);
    somme += FLargeursNaturelles[static_cast<std::size_t>(c)];
  }
  // Room for the horizontal bar's scroll part: two thumbs.
  const std::int32_t pouce = FListe.style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, &FListe);
  const std::int32_t gaucheBarre =
      FListe.AscenseurH() && FListe.AscenseurH()->Ascenseur() ? FListe.AscenseurH()->Ascenseur()->x() : 0;
  return std::max(GetLargeurHorsColonnes() + somme, 2 * pouce + gaucheBarre + FListe.GetVerticalBarThickness());
}

void TDispositionPanneau::AjusterLargeursColonnes()
{
  const std::int32_t n = FListe.ColCount();
  if (n <= 0) return;
  // The cache is rebuilt here only when the column count differs. After a change of content with
  // the same count, CalculerLargeursNaturelles() must be called first for the weights to follow.
  if (static_cast<std::int32_t>(FLargeursNaturelles.size()) != n) CalculerLargeursNaturelles();
  std::vector<std::int32_t> poids = FLargeursNaturelles;
  std::int32_t t = 0;
  for (std::int32_t p : poids) t += p;
  if (t == 0) return;
  TKovalinListe& g = FListe.Grille();
  std::int32_t a = FListe.width() - GetLargeurHorsColonnes();
  // The result is kept so that EndUpdate() is called only if this call opened the update.
  const bool ouvert = FListe.BeginUpdate();
  std::int32_t s = 0;
  bool releve = false;
  for (std::int32_t c = 0; c < n; ++c)
  {
    std::int32_t& p = poids[static_cast<std::size_t>(c)];
    const std::int32_t part = PartLargeur(p, a, t);
    const std::int32_t m = g.LimiterLargeurColonne(c, part);
    if (m > part)
    {
      g.SetColWidth(c, m);
      // A column forced above its share leaves the sharing; -1 keeps it out of the second pass.
      p = -1;
      s += m;
      releve = true;
    }
  }
  if (!releve)
  {
    for (std::int32_t c = 0; c < n; ++c)
    {
      const std::int32_t m = g.LimiterLargeurColonne(c, PartLargeur(poids[static_cast<std::size_t>(c)], a, t));
      g.SetColWidth(c, m);
      s += m;
    }
  }
  else
  {
    // The other columns share what the raised ones left. Weights 10, 45, 45 over 200 give 20, 90,
    // 90; if the first has a minimum of 40, the others split 160 over a weight of 90 and get 80
    // each.
    a -= s;
    t = 0;
    for (std::int32_t p : poids)
      if (p > 0) t += p;
    if (t > 0)
      for (std::int32_t c = 0; c < n; ++c)
      {
        const std::int32_t p = poids[static_cast<std::size_t>(c)];
        if (p <= 0) continue;
        const std::int32_t m = g.LimiterLargeurColonne(c, PartLargeur(p, a, t));
        g.SetColWidth(c, m);
        s += m;
      }
  }
  // The pixels lost to truncation go to the first columns that can take them.
  std::int32_t reste = FListe.width() - GetLargeurHorsColonnes() - s;
  for (std::int32_t c = 0; reste > 0 && c < n; ++c)
  {
    // Each column is offered the whole remainder and what its limit refuses moves on: with 5 left
    // and room for 2, the next column is offered 3. A zero or negative remainder changes nothing.
    const std::int32_t cible = g.ColWidth(c) + reste;
    const std::int32_t m = g.LimiterLargeurColonne(c, cible);
    g.SetColWidth(c, m);
    if (m == cible) break;
    reste = cible - m;
  }
  if (ouvert) FListe.EndUpdate();
}

std::int32_t TDispositionPanneau::XAbsolu(std::int32_t X)
{
  TKovalinListe::TInfosDessin info;
  FListe.Grille().CalculerInfosDessin(info);
  // Fixed columns do not scroll, so positions over them are returned as they are. Beyond them the
  // scrolled-off columns are added back: hidden widths of 50 and 60 with lines of 1 turn 200 into
  // 312.
  if (X < info.Horz.LimiteFixe) return X;
  const std::int32_t lh = info.Horz.EpaisseurLigne;
  std::int32_t decalage = 0;
  for (std::int32_t c = FListe.Grille().FixedCols(); c < FListe.Grille().CelluleHautGauche().X && c < FListe.ColCount(); ++c)
    decalage += FListe.Grille().ColWidth(c) + lh;
  return X + decalage;
}
