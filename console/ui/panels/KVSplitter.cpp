/*
 * Draws a draggable bar between aligned controls and a plain two-pixel separator line. A drag
 * lives in the fields shared by the three mouse handlers: the press records the neighbour, the
 * mouse position and the neighbour's size, each move derives a new size from those recorded
 * values, and the release clears the neighbour and notifies. Both controls hold their thickness by
 * correcting it in resizeEvent.
 */
#include "console/ui/panels/KVSplitter.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>

#include <algorithm>

#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TKVSplitter)
KV_CLASSE_IMPL(TKVLineSep)

namespace
{
// The fixed thickness of a splitter, not scaled.
constexpr std::int32_t EPAISSEUR_SPLITTER = 8;
}  // namespace

TKVSplitter::TKVSplitter(QWidget* AParent) : QWidget(AParent), TKVControle(this)
{
  // Goes through the class's own SetAlign so that cursor and thickness match the alignment from
  // the start.
  SetAlign(alLeft);
}

TKVSplitter::~TKVSplitter() { CommencerDestruction(); }

void TKVSplitter::SetAlign(TAlign AAlign)
{
  // Must come first: Vertical() reads the alignment that the next two lines depend on.
  TKVControle::SetAlign(AAlign);
  setCursor(Vertical() ? Qt::SplitHCursor : Qt::SplitVCursor);
  ImposerEpaisseur();
}

void TKVSplitter::ImposerEpaisseur()
{
  // SetBounds can lead back here through resizeEvent; the comparison with the current size ends
  // that loop.
  if (Vertical())
  {
    if (width() != EPAISSEUR_SPLITTER) SetBounds(Left(), Top(), EPAISSEUR_SPLITTER, height());
  }
  else if (height() != EPAISSEUR_SPLITTER)
    SetBounds(Left(), Top(), width(), EPAISSEUR_SPLITTER);
}

void TKVSplitter::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  ImposerEpaisseur();
}

bool TKVSplitter::EstChaud() const { return rect().contains(mapFromGlobal(QCursor::pos())); }

void TKVSplitter::paintEvent(QPaintEvent*)
{
  TCanvas canvas(this);
  // The hover state is read from the cursor at each paint and not stored, which is why entering
  // and leaving only need to repaint.
  canvas.Pen().Color = EstChaud() ? CouleursNeutres[8] : CouleurTrait();
  canvas.Pen().Width = 1;
  const std::int32_t w = width(), h = height();
  const TColor trait = canvas.Pen().Color;
  if (Vertical())
  {
    canvas.Polyline({{3, 0}, {3, h}});
    canvas.Pen().Color = clWhite;
    canvas.Polyline({{4, 0}, {4, h}});
  }
  else
  {
    canvas.Polyline({{0, 3}, {w, 3}});
    canvas.Pen().Color = clWhite;
    canvas.Polyline({{0, 4}, {w, 4}});
  }
  canvas.Pen().Color = trait;
}

void TKVSplitter::enterEvent(QEnterEvent* AEvenement)
{
  QWidget::enterEvent(AEvenement);
  repaint();
}

void TKVSplitter::leaveEvent(QEvent* AEvenement)
{
  QWidget::leaveEvent(AEvenement);
  repaint();
}

QWidget* TKVSplitter::ControleVoisin() const
{
  QWidget* parent = parentWidget();
  if (!parent) return nullptr;
  QWidget* meilleur = nullptr;
  for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
  {
    TKVControle* c = TKVControle::De(w);
    // isVisibleTo also accepts a control whose parent is not shown yet, so the search doesn't
    // depend on the window being on screen.
    if (w == this || !c || c->Align() != Align() || !w->isVisibleTo(parent)) continue;
    // The neighbour touches the splitter on the side it is aligned to.
    bool touche = false;
    switch (Align())
    {
      // QRect::right() is x + width - 1, hence the + 1: a neighbour at x 0, 200 wide, ends at 199
      // and touches a splitter at x 200.
      case alLeft: touche = w->geometry().right() + 1 == x(); break;
      case alRight: touche = w->x() == x() + width(); break;
      case alTop: touche = w->geometry().bottom() + 1 == y(); break;
      case alBottom: touche = w->y() == y() + height(); break;
      default: break;
    }
    // No break here: if several controls touch, the last child in the list wins.
    if (touche) meilleur = w;
  }
  return meilleur;
}

void TKVSplitter::mousePressEvent(QMouseEvent* AEvenement)
{
  QWidget::mousePressEvent(AEvenement);
  if (AEvenement->button() != Qt::LeftButton) return;
  FVoisin = ControleVoisin();
  if (!FVoisin) return;
  // Global coordinates, because the splitter itself may move during the drag and would shift local
  // ones.
  const QPointF p = AEvenement->globalPosition();
  FOrigine = static_cast<std::int32_t>(Vertical() ? p.x() : p.y());
  FTailleOrigine = Vertical() ? FVoisin->width() : FVoisin->height();
}

void TKVSplitter::mouseMoveEvent(QMouseEvent* AEvenement)
{
  QWidget::mouseMoveEvent(AEvenement);
  // Any style other than rsNone resizes while the mouse moves.
  if (!FVoisin || !(AEvenement->buttons() & Qt::LeftButton) || FResizeStyle == rsNone) return;
  const QPointF p = AEvenement->globalPosition();
  std::int32_t delta = static_cast<std::int32_t>(Vertical() ? p.x() : p.y()) - FOrigine;
  // A right or bottom neighbour grows when the mouse goes left or up. Aligned right, pressed at
  // 500 and now at 480, the delta of -20 becomes 20 and a width of 200 becomes 220.
  if (Align() == alRight || Align() == alBottom) delta = -delta;
  // Computed from the size at the press, not the current one, so steps don't add up and the
  // pointer can go past the minimum and come back without drift.
  const std::int32_t taille = std::max(FMinSize, FTailleOrigine + delta);
  TKVControle* voisin = TKVControle::De(FVoisin);
  if (Vertical())
    voisin->SetBounds(FVoisin->x(), FVoisin->y(), taille, FVoisin->height());
  else
    voisin->SetBounds(FVoisin->x(), FVoisin->y(), FVoisin->width(), taille);
  if (parentWidget()) AlignerControles(parentWidget());
}

void TKVSplitter::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  QWidget::mouseReleaseEvent(AEvenement);
  // Fires after any press that found a neighbour, even if the size did not change.
  if (FVoisin && FOnMoved) FOnMoved(this);
  FVoisin = nullptr;
}

TKVLineSep::TKVLineSep(QWidget* AParent) : QWidget(AParent), TKVControle(this) { SetVertical(false); }

TKVLineSep::~TKVLineSep() { CommencerDestruction(); }

void TKVLineSep::SetVertical(bool AValeur)
{
  // Set before SetBounds, since resizeEvent reads it to know which dimension to hold at 2.
  FVertical = AValeur;
  if (FVertical)
    SetBounds(Left(), Top(), 2, height());
  else
    SetBounds(Left(), Top(), width(), 2);
  update();
}

void TKVLineSep::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  if (FVertical && width() != 2)
    SetBounds(Left(), Top(), 2, height());
  else if (!FVertical && height() != 2)
    SetBounds(Left(), Top(), width(), 2);
}

void TKVLineSep::paintEvent(QPaintEvent*)
{
  // A lowered line: shadow, then light.
  TCanvas canvas(this);
  canvas.Pen().Width = 1;
  canvas.Pen().Color = clSystemColor | 16;  // the button shadow
  if (FVertical)
  {
    canvas.Polyline({{0, 0}, {0, height()}});
    canvas.Pen().Color = clWhite;
    canvas.Polyline({{1, 0}, {1, height()}});
  }
  else
  {
    canvas.Polyline({{0, 0}, {width(), 0}});
    canvas.Pen().Color = clWhite;
    canvas.Polyline({{0, 1}, {width(), 1}});
  }
}
