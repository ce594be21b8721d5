// The panel's layout, painting and sizing queries: where the grid, the fixed areas, the
// free zone and the two bars go, the frame and the corner between the bars, and the
// sizes screens ask for to fit a list to its content.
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
  // Division truncates, so the parts can add up to less than A: weights 50 and 100 out of 150 with
  // A at 100 get 33 and 66, one pixel short. ATotal must not be zero.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(AWeight) * A / ATotal);
}
}  // namespace

// isHidden() rather than isVisible(): a bar meant to be shown counts even while the panel itself
// is not yet on screen.
bool TKVCustomSkinListe::AscenseurVerticalVisible() const { return FAscenseurV && !FAscenseurV->isHidden(); }

bool TKVCustomSkinListe::AscenseurHorizontalVisible() const { return FAscenseurH && !FAscenseurH->isHidden(); }

void TKVCustomSkinListe::Disposer()
{
  // Inside a grouped update several requests shrink to one flag and nothing is moved.
  if (FEnMiseAJour)
  {
    FDispositionEnAttente = true;
    return;
  }
  // No layout before the window exists.
  if (!testAttribute(Qt::WA_WState_Created)) return;
  // A scroll part that turns on or off changes where the vertical bar goes: then once more.
  for (std::int32_t passe = 0; passe < 2; ++passe)
  {
    // DisposerUneFois places the bars from this state and then updates their bounds, so it is read
    // before and after. Two passes at most, so a state that keeps flipping cannot loop for ever.
    const bool avant = AscenseurHorizontalActif();
    DisposerUneFois();
    if (AscenseurHorizontalActif() == avant) break;
  }
}

bool TKVCustomSkinListe::AscenseurHorizontalActif() const
{
  return AscenseurHorizontalVisible() && FAscenseurH->Ascenseur() && !FAscenseurH->Ascenseur()->isHidden() &&
         FAscenseurH->Ascenseur()->isEnabled();
}

void TKVCustomSkinListe::DisposerUneFois()
{
  TKovalinListe& g = *FGrille;
  if (g.ListeDeroulanteVisible()) g.ListeDeroulante()->Hide();
  const bool vVisible = AscenseurVerticalVisible();
  const bool hVisible = AscenseurHorizontalVisible();
  const std::int32_t v = FEpaisseurV, h = FEpaisseurH;

  const std::int32_t fr = GetLargeurFixedRightCols();
  // One pixel goes to the frame at the left, and the bar's thickness or one more frame pixel at
  // the right. A panel 500 wide with no right columns and a 17-pixel bar leaves 482; without the
  // bar, 498.
  std::int32_t w = width() - fr - 1 - (vVisible ? v : 1);
  const std::int32_t fb = GetHauteurFixedBottomRows();
  std::int32_t hh = height() - fb - 1 - (hVisible ? h : 1);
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
    bool gaucheTient = false;
    const std::int32_t gauche = g.CelluleHautGauche().X;
    // Walks back from the first scrolled column shown. With w at 482 and the grid ending at 400, a
    // 60-pixel column brings gb to 460; the next, 30 plus a 1-pixel line, would make 491 and stops
    // the walk.
    for (std::int32_t c = gauche - 1; c >= g.FixedCols(); --c)
    {
      const std::int32_t ajout = g.ColWidth(c) + (c == gauche - 1 ? 0 : lh);
      if (gb + ajout > w) break;
      gb += ajout;
      if (c == gauche - 1) gaucheTient = true;
    }
    // The grid narrows to its columns. The closing line is dropped when the last column is shown,
    // nothing fits at the left and the bar follows the columns.
    w = colle && !gaucheTient && info.Horz.DerniereVisible == g.ColCount() - 1 ? gb - lh : gb;
  }

  // The caption wraps to the grid's width, so its height can be found only once w is settled; the
  // rows are then computed again for the height left.
  CalculerHauteurZoneLibre(w);
  hh -= FHauteurZoneLibre;
  g.CalculerInfosDessin(info, w, hh);

  std::int32_t hauteurV = 0, hautH = 0;
  if (fb <= 0)
  {
    // The two extra pixels make the bars overlap by one: at height 300 with a 17-pixel bar and no
    // free zone, hh is 282, the vertical bar ends at 284 and the horizontal one starts at 283.
    hauteurV = hh + 2;
    hautH = height() - h;
  }
  else
  {
    // The bottom rows sit right under the last row: the grid is no taller than its rows.
    std::int32_t rb = info.Vert.LimiteGrille;
    for (std::int32_t r = g.CelluleHautGauche().Y - 1; r >= g.FixedRows(); --r)
    {
      const std::int32_t t = g.RowHeight(r);
      if (t <= 0) continue;
      if (rb + t + lv > hh) break;
      rb += t + lv;
    }
    hh = info.Vert.DerniereVisible == g.RowCount() - 1 ? rb - lv : rb;
    const std::int32_t vmin = GetHauteurMinAscenseur();
    // When the grid would end above the scroll part's top, hh is set so that the rows and the
    // bottom rows together reach the bar's minimum height.
    if (vVisible && FAscenseurV->Ascenseur() && hh < FAscenseurV->Ascenseur()->y()) hh = vmin - fb;
    hauteurV = std::max(vmin, hh + 2);
    hautH = hh + fb + 1;
  }

  const std::int32_t gaucheV = colle ? w + fr + 1 : width() - v;
  if (vVisible)
  {
    FAscenseurV->setGeometry(gaucheV, 0, v, hauteurV);
    FAscenseurV->Disposer();
  }
  if (hVisible)
  {
    std::int32_t decalage = 0;
    // CellRect counts from the grid, which sits one pixel inside the panel, while the horizontal
    // bar starts at zero: hence the added pixel.
    if (g.FixedCols() > 0) decalage = g.CellRect(g.FixedCols() - 1, 0, false).Right + lh + 1;
    FAscenseurH->SetGaucheMinAscenseur(decalage);
    FAscenseurH->SetRetraitDroit(colle);
    FAscenseurH->setGeometry(0, hautH, colle ? w + 2 : gaucheV, h);
    FAscenseurH->Disposer();
  }
  // The grid starts at 1,1 to leave the frame its pixels, and negative sizes are cut to zero. The
  // bars' bounds are updated after this call, once the grid has its new size.
  g.setGeometry(1, 1, std::max(0, w), std::max(0, hh));

  FZonesFixesSales = true;
  if (vVisible) FAscenseurV->MettreAJourBornes();
  if (hVisible) FAscenseurH->MettreAJourBornes();
  update();
}

// ---------------------------------------------------------------------------
// Painting.

void TKVCustomSkinListe::paintEvent(QPaintEvent* AEvenement)
{
  TKVCustomSkinPanel::paintEvent(AEvenement);
  if (FDestruction) return;
  if (FZonesFixesSales) RedessinerZonesFixes();
  TCanvas canvas(this);
  // The pointer is valid during this painting only. fin is declared after canvas, so it is
  // destroyed first and clears the pointer on every way out, before the canvas goes.
  FCanvasPanneau = &canvas;
  struct TFin
  {
    TCanvas*& C;
    ~TFin() { C = nullptr; }
  } fin{FCanvasPanneau};
  const std::int32_t y = DessinerZonesFixes(canvas);
  DessinerZoneLibre(y);

  const TKovalinListe& g = *FGrille;
  const TColor trait = g.CouleurLignes();
  const QRect rg = g.geometry();
  const bool vVisible = AscenseurVerticalVisible(), hVisible = AscenseurHorizontalVisible();
  const QRect rv = vVisible ? FAscenseurV->geometry() : QRect();
  const QRect rh = hVisible ? FAscenseurH->geometry() : QRect();
  const std::int32_t droite = vVisible ? rv.x() + rv.width() : rg.x() + rg.width() + 1;
  const std::int32_t bas = hVisible ? rh.y() + rh.height() : rg.y() + rg.height() + 1;
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = trait;
  canvas.FrameRect(TRect{GetLargeurColonneNiveau(), 0, droite, bas});
  if (vVisible && hVisible)
  {
    // The corner where the bars meet, closed in each bar's colour.
    canvas.Pen().Color = trait;
    canvas.Pen().Style = psSolid;
    canvas.Brush().Color = FAscenseurH->Color();
    // Right columns leave a gap: the horizontal bar ends at w + 2 while the vertical one starts at
    // w + fr + 1. Both rectangles overlap the bars by a pixel so that their outlines merge.
    canvas.Rectangle(TRect{rh.x() + rh.width() - 1, rh.y(), rv.x() + 1, rh.y() + rh.height()});
    canvas.Brush().Color = FAscenseurV->Color();
    canvas.Rectangle(TRect{rv.x(), rv.y() + rv.height() - 1, rv.x() + rv.width(), rh.y() + 1});
  }
}

// ---------------------------------------------------------------------------
// The free zone.

void TKVCustomSkinListe::CalculerHauteurZoneLibre(std::int32_t ALargeur)
{
  FHauteurZoneLibre = 0;
  // Zero height stands for no free zone: the layout then takes nothing off and DessinerZoneLibre
  // returns at once.
  if (FZoneLibre.Caption().empty() || !FZoneLibre.Visible()) return;
  TCanvas& canvas = FGrille->GetCanvasCourant();
  canvas.Font() = FGrille->PoliceListe();
  TRect r{0, 0, std::max(1, ALargeur), 0};
  canvas.DrawText(FZoneLibre.Caption(), r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  FHauteurZoneLibre = std::max(static_cast<std::int32_t>(r.Height() * 1.2),
                               static_cast<std::int32_t>(FGrille->DefaultRowHeight() * 1.5));
}

void TKVCustomSkinListe::DessinerZoneLibre(std::int32_t AY)
{
  if (FHauteurZoneLibre <= 0 || !FCanvasPanneau) return;
  TCanvas& canvas = *FCanvasPanneau;
  const TKovalinListe& g = *FGrille;
  canvas.Font() = g.PoliceListe();
  canvas.Font().SetColor(CouleurTexte(true));
  canvas.Brush().Style = bsClear;
  const std::int32_t marge = g.MargeCellule();
  TRect r{marge, AY, g.width() - marge, AY + FHauteurZoneLibre};
  TRect mesure{r.Left, 0, std::max(r.Left + 1, r.Right), 0};
  canvas.DrawText(FZoneLibre.Caption(), mesure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // One line when the text is no taller than "0" measured the same way.
  TRect zero{0, 0, 1000, 0};
  canvas.DrawText("0", zero, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  const bool uneLigne = mesure.Height() <= zero.Height();
  // Vertically centred by hand: a wrapped text has no single-line centring.
  const std::int32_t haut = AY + std::max(0, (FHauteurZoneLibre - mesure.Height()) / 2);
  TRect texte{r.Left, haut, r.Right, AY + FHauteurZoneLibre};
  canvas.DrawText(FZoneLibre.Caption(), texte, DT_WORDBREAK | DT_NOPREFIX | (uneLigne ? DT_CENTER : DT_LEFT));
  canvas.Brush().Style = bsSolid;
  canvas.Pen().Color = g.CouleurLignes();
  canvas.Pen().Style = psSolid;
  const QRect rg = g.geometry();
  const std::int32_t basGrille = rg.y() + rg.height();
  canvas.Polyline({TPoint{0, basGrille}, TPoint{rg.x() + rg.width(), basGrille}});
}

// ---------------------------------------------------------------------------
// Sizing queries.

std::int32_t TKVCustomSkinListe::EpaisseurLignesVerticales() const
{
  const TListOptions o = FGrille->Options();
  return o.Contient(goFixedVertLine) || o.Contient(goVertLine) ? FGrille->ListLineWidth() : 0;
}

std::int32_t TKVCustomSkinListe::EpaisseurLignesHorizontales() const
{
  const TListOptions o = FGrille->Options();
  return o.Contient(goFixedHorzLine) || o.Contient(goHorzLine) ? FGrille->ListLineWidth() : 0;
}

std::int32_t TKVCustomSkinListe::GetLargeurHorsColonnes()
{
  // One line fewer than columns, then the frame: five columns with 1-pixel lines and a 17-pixel
  // bar give 4 + 18 = 22.
  return (ColCount() - 1) * EpaisseurLignesVerticales() +
         (AscenseurVerticalVisible() ? FAscenseurV->width() + 1 : 2);
}

std::int32_t TKVCustomSkinListe::GetHauteurHorsLignes()
{
  return (RowCount() - 1) * EpaisseurLignesHorizontales() +
         (AscenseurHorizontalVisible() ? FAscenseurH->height() + 1 : 2);
}

std::int32_t TKVCustomSkinListe::GetHauteurMinAscenseur()
{
  if (!AscenseurVerticalVisible()) return 0;
  const QWidget* barre = FAscenseurV->Ascenseur();
  if (!barre || barre->isHidden()) return FAscenseurV->height();
  // The space above the scroll part, then twice its width as its smallest height.
  return 2 * barre->width() + barre->y();
}

std::int32_t TKVCustomSkinListe::GetLargeurTotale()
{
  std::int32_t s = GetLargeurHorsColonnes() + GetLargeurFixedRightCols();
  for (std::int32_t c = 0; c < ColCount(); ++c) s += FGrille->ColWidth(c);
  return s;
}

std::int32_t TKVCustomSkinListe::GetHauteurMinimale()
{
  const std::int32_t m = GetHauteurMinAscenseur() + (AscenseurHorizontalVisible() ? FAscenseurH->height() : 0);
  std::int32_t a = GetHauteurHorsLignes();
  for (std::int32_t r = 0; r < RowCount(); ++r)
  {
    a += FGrille->RowHeight(r);
    if (a > m) return m;
  }
  return std::max(a + GetHauteurFixedBottomRows(), m);
}

std::int32_t TKVCustomSkinListe::GetHauteurTotale()
{
  std::int32_t s = GetHauteurHorsLignes() + GetHauteurFixedBottomRows();
  for (std::int32_t r = 0; r < RowCount(); ++r) s += FGrille->RowHeight(r);
  return std::max(s, GetHauteurMinimale());
}

std::int32_t TKVCustomSkinListe::GetHauteurPourNbLignes(std::int32_t N)
{
  // Ten rows of 20 with 1-pixel lines and no bar give 9 + 200 + 1 + 1 = 211. Neither the bottom
  // rows nor the free zone is included.
  return (N - 1) * EpaisseurLignesHorizontales() + N * DefaultRowHeight() + 1 +
         (AscenseurHorizontalVisible() ? FAscenseurH->height() : 1);
}

std::int32_t TKVCustomSkinListe::GetLargeurPourRemplir(std::int32_t ANumero)
{
  // Leaves the other columns as they are: in a panel 600 wide whose total is 500, a 120-pixel
  // column gets 220. The result can be negative when the others alone are too wide.
  return width() + FGrille->LargeurColonne(ANumero) - GetLargeurTotale();
}

std::int32_t TKVCustomSkinListe::GetLargeurPourRemplirParNom(const std::string& ANom)
{
  const std::int32_t n = FGrille->NumeroColonne(ANom);
  return n > 0 ? GetLargeurPourRemplir(n) : 0;
}

std::int32_t TKVCustomSkinListe::CalculerLargeursNaturelles()
{
  const std::int32_t n = std::max(0, ColCount());
  FLargeursNaturelles.assign(static_cast<std::size_t>(n), 0);
  std::int32_t somme = 0;
  for (std::int32_t c = 0; c < n; ++c)
  {
    FLargeursNaturelles[static_cast<std::size_t>(c)] = FGrille->CalculerLargeurOptimale(c, false);
    somme += FLargeursNaturelles[static_cast<std::size_t>(c)];
  }
  // Room for the horizontal bar's scroll part: two thumbs.
  const std::int32_t pouce = style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, this);
  const std::int32_t gaucheBarre =
      FAscenseurH && FAscenseurH->Ascenseur() ? FAscenseurH->Ascenseur()->x() : 0;
  return std::max(GetLargeurHorsColonnes() + somme, 2 * pouce + gaucheBarre + FEpaisseurV);
}

void TKVCustomSkinListe::AjusterLargeursColonnes()
{
  const std::int32_t n = ColCount();
  if (n <= 0) return;
  // Weights stored for another number of columns cannot be matched to these and are measured
  // again.
  if (static_cast<std::int32_t>(FLargeursNaturelles.size()) != n) CalculerLargeursNaturelles();
  std::vector<std::int32_t> poids = FLargeursNaturelles;
  std::int32_t t = 0;
  for (std::int32_t p : poids) t += p;
  // Weights that add up to zero would make PartLargeur divide by zero.
  if (t == 0) return;
  TKovalinListe& g = *FGrille;
  std::int32_t a = width() - GetLargeurHorsColonnes();
  // Only the call that opened the update closes it at the end, so an outer one stays open.
  const bool ouvert = BeginUpdate();
  std::int32_t s = 0;
  bool releve = false;
  for (std::int32_t c = 0; c < n; ++c)
  {
    std::int32_t& p = poids[static_cast<std::size_t>(c)];
    const std::int32_t part = PartLargeur(p, a, t);
    const std::int32_t m = g.LimiterLargeurColonne(c, part);
    // A column whose minimum exceeds its share takes the minimum and leaves the sharing. Weights
    // 10, 90, 100 over 400 pixels give 20, 180, 200; with a minimum of 50 the first is fixed
    // there, and the other two share 350 as 165 and 184.
    if (m > part)
    {
      g.SetColWidth(c, m);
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
  std::int32_t reste = width() - GetLargeurHorsColonnes() - s;
  // In that case 50 + 165 + 184 leaves one pixel. A column is offered the whole rest and passes on
  // what its limit refuses; when the limits already overran the width, reste is not positive and
  // nothing changes.
  for (std::int32_t c = 0; reste > 0 && c < n; ++c)
  {
    const std::int32_t cible = g.ColWidth(c) + reste;
    const std::int32_t m = g.LimiterLargeurColonne(c, cible);
    g.SetColWidth(c, m);
    if (m == cible) break;
    reste = cible - m;
  }
  if (ouvert) EndUpdate();
}

TKVSkinListeBoutonImage* TKVCustomSkinListe::AjouterBouton(bool AVertical, std::int32_t APosition)
{
  TKVAscenseurListe* barre = AVertical ? static_cast<TKVAscenseurListe*>(FAscenseurV)
                                       : static_cast<TKVAscenseurListe*>(FAscenseurH);
  if (!barre) return nullptr;
  // Tag 0, and the grid does not take the focus after its click.
  auto bouton = std::make_unique<TKVSkinListeBoutonImage>(this, false, barre);
  bouton->SetTag(0);
  bouton->setFocusPolicy(Qt::NoFocus);
  // Taken before the move: the bar then owns the button, and the caller must not delete the
  // returned pointer.
  TKVSkinListeBoutonImage* b = bouton.get();
  barre->AjouterBoutonSupplementaire(std::move(bouton), APosition);
  barre->Disposer();
  return b;
}

std::int32_t TKVCustomSkinListe::XAbsolu(std::int32_t X)
{
  TKovalinListe::TInfosDessin info;
  FGrille->CalculerInfosDessin(info);
  if (X < info.Horz.LimiteFixe) return X;
  const std::int32_t lh = info.Horz.EpaisseurLigne;
  std::int32_t decalage = 0;
  // With columns 1 and 2 scrolled off, 80 and 60 wide with 1-pixel lines, X = 100 becomes 242.
  for (std::int32_t c = FGrille->FixedCols(); c < FGrille->CelluleHautGauche().X && c < ColCount(); ++c)
    decalage += FGrille->ColWidth(c) + lh;
  return X + decalage;
}
