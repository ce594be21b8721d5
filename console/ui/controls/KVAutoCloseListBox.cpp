/*
 * A list that opens in its own frameless window under its owner, then closes by itself. DropDown
 * fills, measures, places and shows it, and takes the focus, since the loss of that focus is one
 * of the signals that close it. Each way of closing ends in Cacher, which gives the focus back and
 * tells the owner; Enter and a left release over the items pass through Accepter, which adds the
 * acceptance event. Rows are painted by a delegate that hands each one back to the list, where the
 * owner's drawing event may take over. The linker at the end forwards an abstract interface to the
 * list for as long as that list exists.
 */
#include "console/ui/controls/KVAutoCloseListBox.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TAutoCloseListBox)

namespace
{
// Rows of one height, drawn by the list.
class TDelegueListeAutoFermante final : public QStyledItemDelegate
{
public:
  explicit TDelegueListeAutoFermante(TAutoCloseListBox* AListe) : QStyledItemDelegate(AListe), FListe(AListe) {}
  // Zero leaves the row height to the style; DropDown sets it before laying the rows out.
  void SetHauteur(int AHauteur) { FHauteur = AHauteur; }
  QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
  {
    QSize t = QStyledItemDelegate::sizeHint(AOption, AIndex);
    if (FHauteur > 0) t.setHeight(FHauteur);
    return t;
  }
  void paint(QPainter* APeintre, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
  {
    FListe->DessinerItem(APeintre, AOption, AIndex);
  }
  // The way back to Qt's own painting: DessinerItem calls this one, because paint() would send it
  // to itself again without end.
  void PeindreParDefaut(QPainter* APeintre, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
  {
    QStyledItemDelegate::paint(APeintre, AOption, AIndex);
  }

private:
  TAutoCloseListBox* FListe;
  int FHauteur = 0;
};
}  // namespace

// ---------------------------------------------------------------------------------------
// TAutoCloseListBox

TAutoCloseListBox::TAutoCloseListBox(QWidget* AOwner) : TKVListBox(AOwner), FProprietaire(AOwner)
{
  // A window of its own above its owner, never in the task bar.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // The list must become the active window when shown, or it would never hold the focus whose loss
  // closes it.
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  // Without tracking, moves arrive only while a button is down and the frame of the hovered row
  // would not follow the pointer.
  setMouseTracking(true);
  setItemDelegate(new TDelegueListeAutoFermante(this));
  verticalScrollBar()->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState) {
    if (isVisible()) Cacher();
  });
}

TAutoCloseListBox::~TAutoCloseListBox() { CommencerDestruction(); }

// The rectangle is kept as well as applied, so later moves and resizes are measured against it. An
// empty one leaves the window where it stands.
void TAutoCloseListBox::SetBoundsRect(const TRect& ARect)
{
  FBornes = ARect;
  TenirBornes();
}

// Puts the window back on FBornes. The comparison matters: setGeometry brings back moveEvent and
// resizeEvent, which call this method again, and equality is what stops the round.
void TAutoCloseListBox::TenirBornes()
{
  if (FBornes.IsEmpty()) return;
  const QRect cible(FBornes.Left, FBornes.Top, FBornes.Width(), FBornes.Height());
  if (geometry() != cible) setGeometry(cible);
}

// APos is in the owner's coordinates, or the screen's without an owner. ARefWidth is the least
// width of the list, and ARefHeight the height of the area it must open beneath.
void TAutoCloseListBox::DropDown(TPoint APos, const std::vector<std::string>& AItems, std::int32_t ARefWidth,
                                 std::int32_t ARefHeight, std::int32_t AItemIndex)
{
  const QFontMetrics mesure(font());
  // A row is h + d high. With a text height of 15 and d at 4, eight rows give m = 4 + 19 * 8 =
  // 156.
  const std::int32_t d = ScaleToGivenDPI(4, CurrentPPI());
  const std::int32_t h = mesure.height();

  clear();
  std::int32_t plusLarge = 0;
  for (const std::string& item : AItems)
  {
    const QString texte = QString::fromStdString(item);
    addItem(texte);
    plusLarge = std::max<std::int32_t>(plusLarge, mesure.horizontalAdvance(texte));
  }
  const std::int32_t nombre = static_cast<std::int32_t>(AItems.size());
  const QPoint coin = FProprietaire ? FProprietaire->mapToGlobal(QPoint(APos.X, APos.Y)) : QPoint(APos.X, APos.Y);

  // An empty list has no text to measure and takes five text heights as its width; its height
  // comes down to d alone.
  std::int32_t besoin = 5 * h;
  if (nombre > 0)
    besoin = plusLarge + (nombre > FDropDownCount ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0) + h;
  const std::int32_t largeur = std::max(besoin, ARefWidth);
  const std::int32_t lignes = std::min(nombre, FDropDownCount);
  std::int32_t m = d + (d + h) * lignes;
  std::int32_t b = coin.y() + ARefHeight + 1;

  const TRect travail = Ecran::ZoneTravail(FProprietaire ? FProprietaire->window() : nullptr);
  // With a work area from 0 to 1040, coin.y() at 979 and ARefHeight at 20, b is 1000: 40 pixels
  // remain below against 1000 above, so a list 156 high moves to 979 - 156 = 823. When the larger
  // room is below, the list stays there and is shortened to fit.
  if (b + m > travail.Bottom)
  {
    m = std::min(m, std::max(b - travail.Top, travail.Bottom - b));
    // Less room below than above: the list opens above the point.
    if (travail.Bottom - b < b - travail.Top) b = coin.y() - m;
  }

  // The delegate needs the new height before the layout, which asks it for the row size.
  static_cast<TDelegueListeAutoFermante*>(itemDelegate())->SetHauteur(d + h);
  doItemsLayout();
  FBornes = Rect(coin.x(), b, coin.x() + largeur, b + m);
  // State left by the previous opening: a stale row would be framed, and a stale scroll bar press
  // would block the first choice.
  FSurvole = -1;
  FAppuiHorsClient = false;
  TenirBornes();
  show();
  TenirBornes();
  // Selecting may scroll the list, so the top row is read only afterwards. An empty list gives row
  // -1, which is kept as 0.
  setCurrentRow(AItemIndex);
  FTopIndex = std::max(0, indexAt(QPoint(0, 0)).row());
  activateWindow();
  setFocus(Qt::PopupFocusReason);
}

// Giving the focus back while still visible makes focusOutEvent post MSG_CACHER; by the time it
// arrives the list is hidden and SurMessage drops it. The opening area is emptied first, so that
// focusOutEvent cannot decide to keep the list. OnHide runs even when the list was already hidden.
void TAutoCloseListBox::Cacher()
{
  FComboRect = TRect{};
  const bool visible = isVisible();
  if (visible && FProprietaire) DonnerFocusSiPossible(FProprietaire);
  hide();
  if (FOnHide) FOnHide(this);
}

// OnHide comes before OnCloseAccept. Hiding leaves the current row alone, so the acceptance
// handler can still read it.
void TAutoCloseListBox::Accepter()
{
  Cacher();
  if (FOnCloseAccept) FOnCloseAccept(this);
}

void TAutoCloseListBox::focusOutEvent(QFocusEvent* AEvenement)
{
  TKVListBox::focusOutEvent(AEvenement);
  // Nothing to do when the list is already closing or the focus has in fact come back to it.
  if (!isVisible() || hasFocus() || QApplication::focusWidget() == this) return;
  if (FProprietaire && !FComboRect.IsEmpty())
  {
    // The pointer is brought into the owner's coordinates, those of FComboRect. Right and bottom
    // are outside: with Right at 100, x = 99 keeps the list and x = 100 closes it.
    const QPoint p = FProprietaire->mapFromGlobal(QCursor::pos());
    if (p.x() >= FComboRect.Left && p.x() < FComboRect.Right && p.y() >= FComboRect.Top && p.y() < FComboRect.Bottom)
    {
      // A click on the area that opened it: the owner has the focus, the list stays.
      DonnerFocusSiPossible(FProprietaire);
      return;
    }
  }
  // Posted, so that hiding and its handlers run once this focus change is over.
  PosterMessage(MSG_CACHER);
}

void TAutoCloseListBox::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  // The list may have been closed between the posting and the delivery; a second Cacher would run
  // OnHide twice.
  if (AMessage == MSG_CACHER && isVisible()) Cacher();
  TKVListBox::SurMessage(AMessage, AParametre);
}

// Enter and Escape are only swallowed here and act on their release. Closing on the press would
// give the focus to the owner, which would then receive the release.
void TAutoCloseListBox::keyPressEvent(QKeyEvent* AEvenement)
{
  if (AEvenement->key() == Qt::Key_Return || AEvenement->key() == Qt::Key_Enter || AEvenement->key() == Qt::Key_Escape)
  {
    AEvenement->accept();
    return;
  }
  TKVListBox::keyPressEvent(AEvenement);
}

void TAutoCloseListBox::keyReleaseEvent(QKeyEvent* AEvenement)
{
  switch (AEvenement->key())
  {
    case Qt::Key_Return:
    case Qt::Key_Enter: AEvenement->accept(); Accepter(); return;
    case Qt::Key_Escape: AEvenement->accept(); Cacher(); return;
    default: TKVListBox::keyReleaseEvent(AEvenement);
  }
}

// The press is only noted, then left to the scroll bar. The flag tells mouseReleaseEvent that the
// button went down outside the items.
bool TAutoCloseListBox::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // The scroll bar is the list's non-client area: a press there is no choice.
  if (AObjet == verticalScrollBar() && AEvenement->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton)
    FAppuiHorsClient = true;
  return TKVListBox::eventFilter(AObjet, AEvenement);
}

void TAutoCloseListBox::mousePressEvent(QMouseEvent* AEvenement)
{
  // A press on the items ends the effect of an earlier one on the scroll bar.
  if (AEvenement->button() == Qt::LeftButton) FAppuiHorsClient = false;
  TKVListBox::mousePressEvent(AEvenement);
}

void TAutoCloseListBox::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  // The base class settles the current row first; that row is the one accepted.
  TKVListBox::mouseReleaseEvent(AEvenement);
  if (AEvenement->button() == Qt::LeftButton && !FAppuiHorsClient && isVisible()) Accepter();
}

void TAutoCloseListBox::mouseMoveEvent(QMouseEvent* AEvenement)
{
  TKVListBox::mouseMoveEvent(AEvenement);
  // Beyond the last item the index is invalid and gives -1, so no row is framed.
  const std::int32_t survole = indexAt(AEvenement->position().toPoint()).row();
  if (survole != FSurvole)
  {
    FSurvole = survole;
    // The whole view is repainted, since both the row left and the row entered change their frame.
    viewport()->update();
  }
}

void TAutoCloseListBox::moveEvent(QMoveEvent* AEvenement)
{
  TKVListBox::moveEvent(AEvenement);
  // Undoes a move made from outside while the list is open. A hidden list is left alone until
  // DropDown places it.
  if (isVisible()) TenirBornes();
}

void TAutoCloseListBox::resizeEvent(QResizeEvent* AEvenement)
{
  TKVListBox::resizeEvent(AEvenement);
  if (isVisible()) TenirBornes();
}

void TAutoCloseListBox::scrollContentsBy(int ADx, int ADy)
{
  TKVListBox::scrollContentsBy(ADx, ADy);
  FTopIndex = std::max(0, indexAt(QPoint(0, 0)).row());
}

// Called by the delegate for each row to paint. The state bits are rebuilt from Qt's, plus the
// hovered row, which the list tracks itself.
void TAutoCloseListBox::DessinerItem(QPainter* APeintre, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex)
{
  TOwnerDrawState etat = 0;
  if (AOption.state & QStyle::State_Selected) etat |= odSelected;
  if (AOption.state & QStyle::State_HasFocus) etat |= odFocused;
  if (!(AOption.state & QStyle::State_Enabled)) etat |= odDisabled;
  if (AIndex.row() == FSurvole) etat |= odHotLightListe;
  const QRect r = AOption.rect;
  if (FOnDrawItem)
  {
    // The handler draws on a picture of the view, copied back over the item.
    const double ratio = viewport()->devicePixelRatioF();
    // One picture the size of the view serves all rows and is made again only when that size or
    // the screen's pixel ratio changes. Its coordinates are the view's, so the handler receives
    // the row's real rectangle.
    if (!FTampon || FTampon->Width() != viewport()->width() || FTampon->Height() != viewport()->height() ||
        FTampon->DevicePixelRatio() != ratio)
      FTampon = std::make_unique<TBitmap>(std::max(1, viewport()->width()), std::max(1, viewport()->height()), ratio);
    TCanvas& canvas = FTampon->Canvas();
    // Set again for each row, because a handler may have changed the font while drawing the one
    // before.
    canvas.Font() = Font();
    FCanvasDessin = &canvas;
    // QRect's right and bottom are the last pixels inside, TRect's the first outside: a row 100
    // wide at 0 has right() = 99 and is passed as 100.
    FOnDrawItem(this, AIndex.row(), Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), etat);
    FCanvasDessin = nullptr;
    // The copy is taken in device pixels: at a ratio of 1.5, a row at 20 that is 19 high is read
    // from 30 over 29.
    const QRect source(qRound(r.left() * ratio), qRound(r.top() * ratio), qRound(r.width() * ratio),
                       qRound(r.height() * ratio));
    APeintre->drawImage(r, FTampon->Image().copy(source));
  }
  else
    static_cast<TDelegueListeAutoFermante*>(itemDelegate())->PeindreParDefaut(APeintre, AOption, AIndex);
  // Hot tracking: the item under the pointer framed in the highlight colour.
  APeintre->save();
  // Every row gets a frame, in the edit background colour when not hovered, so the outermost pixel
  // of what a handler drew is covered.
  APeintre->setPen(EnQColor(AIndex.row() == FSurvole ? clHighlight : CouleurFondEdition(false)));
  APeintre->setBrush(Qt::NoBrush);
  APeintre->drawRect(r.adjusted(0, 0, -1, -1));
  APeintre->restore();
}

// ---------------------------------------------------------------------------------------
// TAutoCloseListBoxAbstractLinker

TAutoCloseListBoxAbstractLinker::TAutoCloseListBoxAbstractLinker(QWidget* AOwner) : FListe(new TAutoCloseListBox(AOwner)) {}

// The owner may have destroyed the list first; the pointer is then null and the delete does
// nothing.
TAutoCloseListBoxAbstractLinker::~TAutoCloseListBoxAbstractLinker() { delete FListe.data(); }

TNotifyEvent TAutoCloseListBoxAbstractLinker::GetOnCloseAccept() const { return FListe ? FListe->OnCloseAccept() : TNotifyEvent(); }
void TAutoCloseListBoxAbstractLinker::SetOnCloseAccept(TNotifyEvent AEvenement)
{
  if (FListe) FListe->SetOnCloseAccept(std::move(AEvenement));
}
TNotifyEvent TAutoCloseListBoxAbstractLinker::GetOnHide() const { return FListe ? FListe->OnHide() : TNotifyEvent(); }
void TAutoCloseListBoxAbstractLinker::SetOnHide(TNotifyEvent AEvenement)
{
  if (FListe) FListe->SetOnHide(std::move(AEvenement));
}
TAbstractAutoCloseListBox::TDrawItemEvent TAutoCloseListBoxAbstractLinker::GetOnDrawItem() const
{
  return FListe ? FListe->OnDrawItem() : TDrawItemEvent();
}
void TAutoCloseListBoxAbstractLinker::SetOnDrawItem(TDrawItemEvent AEvenement)
{
  if (FListe) FListe->SetOnDrawItem(std::move(AEvenement));
}
// A list already gone answers -1, the same as a list without a current row.
std::int32_t TAutoCloseListBoxAbstractLinker::GetItemIndex() const { return FListe ? FListe->currentRow() : -1; }
void TAutoCloseListBoxAbstractLinker::SetItemIndex(std::int32_t AIndex)
{
  if (FListe) FListe->setCurrentRow(AIndex);
}
TFont& TAutoCloseListBoxAbstractLinker::GetFont() { return FListe->Font(); }
// Null outside OnDrawItem, so a handler must not keep the canvas after it returns.
TCanvas* TAutoCloseListBoxAbstractLinker::GetCanvas() { return FListe ? FListe->CanvasDessin() : nullptr; }
void TAutoCloseListBoxAbstractLinker::SetDropDownCount(std::int32_t ANombre)
{
  if (FListe) FListe->SetDropDownCount(ANombre);
}
void TAutoCloseListBoxAbstractLinker::SetBoundsRect(const TRect& ARect)
{
  if (FListe) FListe->SetBoundsRect(ARect);
}
// In the owner's coordinates. Cacher empties it at each closing, so it has to be given again for
// each opening.
void TAutoCloseListBoxAbstractLinker::SetComboRect(const TRect& ARect)
{
  if (FListe) FListe->SetComboRect(ARect);
}
void TAutoCloseListBoxAbstractLinker::Hide()
{
  if (FListe) FListe->Cacher();
}
void TAutoCloseListBoxAbstractLinker::DropDown(TPoint APos, const std::vector<std::string>& AItems, std::int32_t ARefWidth,
                                               std::int32_t ARefHeight, std::int32_t AItemIndex)
{
  if (FListe) FListe->DropDown(APos, AItems, ARefWidth, ARefHeight, AItemIndex);
}
