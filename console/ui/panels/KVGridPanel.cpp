/*
 * Gives two containers their layout: one lets its children flow in rows, the other puts them in
 * cells. In both, event() lets QWidget handle the event first, then calls Disposer, which works
 * the positions out again from the current sizes and stores none of them. FEnDisposition stops a
 * placing from starting inside another. In the grid, Tailles is the single source of column and
 * row sizes, for the controls as for the borders, so that frames and controls agree. Skin data is
 * initialised on a parent change or, failing that, at a paint.
 */
#include "console/ui/panels/KVGridPanel.h"

#include <QEvent>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/KVSkinnable.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TKVCustomFlowPanel)
KV_CLASSE_IMPL(TKVCustomGridPanel)

namespace
{
// Events after which the children are placed again.
bool DemandeDisposition(QEvent::Type AType)
{
  return AType == QEvent::Resize || AType == QEvent::LayoutRequest || AType == QEvent::ChildPolished ||
         AType == QEvent::ChildRemoved || AType == QEvent::Show;
}
}  // namespace

TKVCustomFlowPanel::TKVCustomFlowPanel(QWidget* AParent) : QWidget(AParent), TKVControle(this), TDelegationSkinnable(this)
{
  KVSkinInformations()->SetOnInitialiseSkinData([this](TKVSkinData*) { DoPostInitSkinData(); });
  PreparerControleSkin(this, TousStyleElements);
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  SetParentColor(true);
}

TKVCustomFlowPanel::~TKVCustomFlowPanel() { CommencerDestruction(); }

bool TKVCustomFlowPanel::event(QEvent* AEvenement)
{
  const bool resultat = QWidget::event(AEvenement);
  // ComponentState() is 0 only when no state flag is set, so the skin waits while the panel is,
  // for instance, loading or being destroyed.
  if (AEvenement->type() == QEvent::ParentChange && ComponentState() == 0) KVSkinInformations()->InitSiNecessaire();
  if (AEvenement->type() == QEvent::Paint && !KVSkinInformations()->IsInitialized()) KVSkinInformations()->Init();
  if (DemandeDisposition(AEvenement->type()) && !EnEtat(csDestroying)) Disposer();
  return resultat;
}

void TKVCustomFlowPanel::Disposer()
{
  if (FEnDisposition) return;
  FEnDisposition = true;
  const TPadding& p = Padding();
  std::int32_t x = p.Left, y = p.Top, hauteurLigne = 0;
  const std::int32_t droite = width() - p.Right;
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
  {
    if (w->isWindow() || !w->isVisibleTo(this)) continue;
    // A control aligned with its margins keeps them around it in the flow.
    const TKVControle* c = TKVControle::De(w);
    const TMargins m = c && c->AlignWithMargins() ? c->Margins() : TMargins{0, 0, 0, 0};
    const std::int32_t largeur = m.Left + w->width() + m.Right;
    // The first control of a row stays there even when wider than the panel. Without padding, in a
    // width of 100, three controls of 40 go to x = 0 and 40, then to x = 0 of the next row, as 80
    // + 40 exceeds 100.
    if (x > p.Left && x + largeur > droite)
    {
      x = p.Left;
      y += hauteurLigne;
      hauteurLigne = 0;
    }
    w->move(x + m.Left, y + m.Top);
    x += largeur;
    hauteurLigne = std::max(hauteurLigne, m.Top + w->height() + m.Bottom);
  }
  FEnDisposition = false;
}

TKVCustomGridPanel::TKVCustomGridPanel(QWidget* AParent) : QWidget(AParent), TKVControle(this), TDelegationSkinnable(this)
{
  KVSkinInformations()->SetOnInitialiseSkinData([this](TKVSkinData*) { DoPostInitSkinData(); });
  SetColor(CouleurFondNeutre());
  PreparerControleSkin(this, TousStyleElements);
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  SetParentColor(true);
}

TKVCustomGridPanel::~TKVCustomGridPanel() { CommencerDestruction(); }

void TKVCustomGridPanel::AjouterControle(QWidget* AControle, std::int32_t AColonne, std::int32_t ALigne,
                                         std::int32_t ASpanColonnes, std::int32_t ASpanLignes)
{
  // Spans below 1 are taken as 1. The column and row are stored unchecked; Disposer passes over a
  // control beyond the last column or row. AControle must not be null.
  FControles.push_back({AControle, AColonne, ALigne, std::max(1, ASpanColonnes), std::max(1, ASpanLignes)});
  AControle->setParent(this);
  // Changing a widget's parent hides it in Qt, so it has to be shown again; hidden, it would also
  // count for nothing in an ssAuto size.
  AControle->show();
  Disposer();
  update();
}

void TKVCustomGridPanel::SetDrawBorders(bool AValeur)
{
  FDrawBorders = AValeur;
  update();
}

// Absolute and automatic sizes are taken off ATotal first; the percentages share what is left in
// proportion to their sum, which need not be 100. With 300 in all, one absolute of 100 and two
// percentages of 30, each of these gets 200 * 30 / 60 = 100. Each share is rounded alone, so the
// sum can differ slightly from the total: 101 in two halves gives 51 and 51.
std::vector<std::int32_t> TKVCustomGridPanel::Tailles(const std::vector<TCellItem>& AItems, std::int32_t ATotal,
                                                      bool AColonnes) const
{
  std::vector<std::int32_t> tailles(AItems.size(), 0);
  std::int32_t reste = ATotal;
  double pourcents = 0;
  for (std::size_t i = 0; i < AItems.size(); ++i)
  {
    const TCellItem& it = AItems[i];
    if (it.SizeStyle == ssAbsolute)
      tailles[i] = static_cast<std::int32_t>(it.Value);
    else if (it.SizeStyle == ssAuto)
      // The largest control placed in that column or row alone.
      for (const TControlItem& c : FControles)
        if ((AColonnes ? c.Column : c.Row) == static_cast<std::int32_t>(i) &&
            (AColonnes ? c.ColumnSpan : c.RowSpan) == 1 && c.Control->isVisibleTo(this))
          tailles[i] = std::max(tailles[i], AColonnes ? c.Control->width() : c.Control->height());
    if (it.SizeStyle != ssPercent) reste -= tailles[i];
    else pourcents += it.Value;
  }
  // Fixed sizes larger than the total leave 0 to the percentages, not a negative size.
  reste = std::max(reste, 0);
  if (pourcents > 0)
    for (std::size_t i = 0; i < AItems.size(); ++i)
      if (AItems[i].SizeStyle == ssPercent)
        tailles[i] = static_cast<std::int32_t>(std::lround(reste * AItems[i].Value / pourcents));
  return tailles;
}

std::vector<std::int32_t> TKVCustomGridPanel::TaillesColonnes() const
{
  return Tailles(FColonnes, width() - Padding().Left - Padding().Right, true);
}

std::vector<std::int32_t> TKVCustomGridPanel::TaillesLignes() const
{
  return Tailles(FLignes, height() - Padding().Top - Padding().Bottom, false);
}

TRect TKVCustomGridPanel::RectangleCellule(const TControlItem* AItem) const
{
  if (!AItem) return TRect();
  const auto colonnes = TaillesColonnes(), lignes = TaillesLignes();
  const auto nc = static_cast<std::int32_t>(colonnes.size()), nl = static_cast<std::int32_t>(lignes.size());
  if (AItem->Column < 0 || AItem->Column >= nc || AItem->Row < 0 || AItem->Row >= nl) return TRect();
  if (FColonnes[static_cast<std::size_t>(AItem->Column)].Value == 0 ||
      FLignes[static_cast<std::size_t>(AItem->Row)].Value == 0)
    return TRect();
  std::int32_t gauche = Padding().Left, haut = Padding().Top;
  for (std::int32_t i = 0; i < AItem->Column; ++i) gauche += colonnes[static_cast<std::size_t>(i)];
  for (std::int32_t i = 0; i < AItem->Row; ++i) haut += lignes[static_cast<std::size_t>(i)];
  std::int32_t largeur = 0, hauteur = 0;
  for (std::int32_t i = AItem->Column; i < std::min(nc, AItem->Column + AItem->ColumnSpan); ++i)
    largeur += colonnes[static_cast<std::size_t>(i)];
  for (std::int32_t i = AItem->Row; i < std::min(nl, AItem->Row + AItem->RowSpan); ++i)
    hauteur += lignes[static_cast<std::size_t>(i)];
  TRect r = Rect(gauche, haut, gauche + largeur, haut + hauteur);
  // Neighbouring frames share their line.
  if (AItem->Column > 0) --r.Left;
  // A cell that would start at 22 starts at 21, the last row of pixels of the cell above.
  if (AItem->Row > 0) --r.Top;
  return r;
}

void TKVCustomGridPanel::Disposer()
{
  if (FEnDisposition) return;
  FEnDisposition = true;
  const auto colonnes = TaillesColonnes(), lignes = TaillesLignes();
  for (const TControlItem& c : FControles)
  {
    if (c.Column >= static_cast<std::int32_t>(colonnes.size()) || c.Row >= static_cast<std::int32_t>(lignes.size()))
      continue;
    std::int32_t gauche = Padding().Left, haut = Padding().Top, largeur = 0, hauteur = 0;
    for (std::int32_t i = 0; i < c.Column; ++i) gauche += colonnes[static_cast<std::size_t>(i)];
    for (std::int32_t i = 0; i < c.Row; ++i) haut += lignes[static_cast<std::size_t>(i)];
    for (std::int32_t i = c.Column; i < std::min<std::int32_t>(colonnes.size(), c.Column + c.ColumnSpan); ++i)
      largeur += colonnes[static_cast<std::size_t>(i)];
    for (std::int32_t i = c.Row; i < std::min<std::int32_t>(lignes.size(), c.Row + c.RowSpan); ++i)
      hauteur += lignes[static_cast<std::size_t>(i)];
    // A control anchored to both sides fills its cell that way; otherwise it is centred.
    TKVControle* k = TKVControle::De(c.Control);
    // A widget that is not a library control counts as anchored left and top, so it keeps its size
    // and is centred.
    const TAnchors a = k ? k->Anchors() : (akLeft | akTop);
    std::int32_t w = c.Control->width(), h = c.Control->height();
    if ((a & akLeft) && (a & akRight)) w = largeur;
    if ((a & akTop) && (a & akBottom)) h = hauteur;
    // A control of 40 in a cell of 100 starts 30 in; one larger than its cell gets a negative
    // offset and sticks out on both sides.
    c.Control->setGeometry(gauche + (largeur - w) / 2, haut + (hauteur - h) / 2, w, h);
  }
  FEnDisposition = false;
}

bool TKVCustomGridPanel::event(QEvent* AEvenement)
{
  const bool resultat = QWidget::event(AEvenement);
  if (AEvenement->type() == QEvent::ParentChange && ComponentState() == 0) KVSkinInformations()->InitSiNecessaire();
  // Changes made through ColumnCollection or RowCollection, or to a control's size, do not lead
  // here: call Disposer after them, and update when the borders are shown.
  if ((AEvenement->type() == QEvent::Resize || AEvenement->type() == QEvent::Show) && !EnEtat(csDestroying))
    Disposer();
  return resultat;
}

void TKVCustomGridPanel::paintEvent(QPaintEvent* AEvenement)
{
  if (!KVSkinInformations()->IsInitialized()) KVSkinInformations()->Init();
  QWidget::paintEvent(AEvenement);
  if (!FDrawBorders) return;
  TCanvas canvas(this);
  canvas.Brush().Color = CouleurTrait();
  for (const TControlItem& c : FControles)
  {
    const TRect r = RectangleCellule(&c);
    if (!r.IsEmpty()) canvas.FrameRect(r);
  }
}
