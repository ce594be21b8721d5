/*
 * Keeps a widget's drawing in an off-screen picture and copies that picture to the screen when Qt
 * asks for a paint. FDessine tells whether the picture is current: events that make it stale clear
 * it, and paintEvent then calls Dessiner before it copies. Dessiner clears the surface and brings
 * the buffer to the widget's size, and a descendant draws on top through GetCanvasDessin().
 * Without a buffer, the same Dessiner runs straight on a canvas that lives for the length of one
 * paint.
 */
#include "console/ui/draw/KVDrawingZone.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "console/ui/draw/KVBulle.h"
#include "console/ui/skin/TypeJeuCouleur.h"

KV_CLASSE_IMPL(TKVCustomDrawingZone)
KV_CLASSE_IMPL(TKVDrawingZone)

namespace
{
constexpr std::int32_t TAILLE_MAX = 65535;
constexpr int DELAI_REAFFICHAGE_BULLE_MS = 300;
}  // namespace

TKVCustomDrawingZone::TKVCustomDrawingZone(QWidget* AParent)
    : QWidget(AParent), TKVControle(this), FTampon(std::make_unique<TBitmap>())
{
  // Qt then leaves out its own background fill before a paint, so Dessiner has to cover the
  // surface itself, which Effacer does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Bulle::MarquerTexteCalcule(this);
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  InitialiserPoliceStandard(&FPoliceTampon);
  FTampon->Canvas().Font() = FPoliceTampon;
  // Read after Canvas() was asked above, since asking an empty picture for its canvas gives it a
  // pixel.
  FLargeurTampon = FTampon->Width();
  FHauteurTampon = FTampon->Height();
  resize(65, 17);
  FDessine = false;
}

TKVCustomDrawingZone::~TKVCustomDrawingZone() { CommencerDestruction(); }

TCanvas* TKVCustomDrawingZone::GetCanvasDessin()
{
  if (FCanvasExterne) return FCanvasExterne;
  if (FAvecTampon) return FTampon->Empty() ? nullptr : &FTampon->Canvas();
  return FCanvasControle;
}

std::int32_t TKVCustomDrawingZone::LargeurDessin() const { return FAvecTampon ? FLargeurTampon : width(); }
std::int32_t TKVCustomDrawingZone::HauteurDessin() const { return FAvecTampon ? FHauteurTampon : height(); }

void TKVCustomDrawingZone::SetAvecTampon(bool AValeur)
{
  if (AValeur == FAvecTampon) return;
  FAvecTampon = AValeur;
  FDessine = false;
  update();
}

void TKVCustomDrawingZone::RedimensionnerTampon(std::int32_t ALargeur, std::int32_t AHauteur)
{
  // An empty picture has no canvas to ask (asking would give it one pixel).
  if (!FTampon->Image().isNull())
  {
    TCanvas& ancien = FTampon->Canvas();
    FPoliceTampon = ancien.Font();
    FCrayonSauve = ancien.Pen();
    FPinceauSauve = ancien.Brush();
  }
  // A deep copy, because the picture these pixels belong to is about to be resized.
  const QImage pixels = FTampon->Image().copy();
  // Made at the ratio of the screen the widget shows on: copied 1:1, never stretched.
  const double ratio = devicePixelRatioF();
  if (ratio != FTampon->DevicePixelRatio())
  {
    FTampon->SetDevicePixelRatio(ratio);
    FTampon->SetSize(ALargeur, AHauteur);
  }
  else
    FTampon->SetSize(ALargeur, AHauteur);
  FLargeurTampon = ALargeur;
  FHauteurTampon = AHauteur;
  // A picture without pixels has no canvas to restore; the font, pen and brush wait in their
  // fields until a later call gives it a size.
  if (FTampon->Image().isNull()) return;
  TCanvas& c = FTampon->Canvas();
  if (!pixels.isNull()) c.Peintre().drawImage(0, 0, pixels);
  c.Font() = FPoliceTampon;
  c.Pen() = FCrayonSauve;
  c.Brush() = FPinceauSauve;
}

void TKVCustomDrawingZone::SetTailleTampon(std::int32_t ALargeur, std::int32_t AHauteur)
{
  ALargeur = std::clamp(ALargeur, 0, TAILLE_MAX);
  AHauteur = std::clamp(AHauteur, 0, TAILLE_MAX);
  if (!FAvecTampon)
  {
    SetBounds(Left(), Top(), ALargeur, AHauteur);
    return;
  }
  // One side may grow while the other shrinks: from 100 x 50 to 120 x 40 the steps are 20 and -10,
  // and AgrandirTampon applies both in one resize.
  if (FLargeurTampon < ALargeur || FHauteurTampon < AHauteur)
    AgrandirTampon(ALargeur - FLargeurTampon, AHauteur - FHauteurTampon);
  else if (FLargeurTampon != ALargeur || FHauteurTampon != AHauteur)
    RedimensionnerTampon(ALargeur, AHauteur);
}

void TKVCustomDrawingZone::AgrandirTampon(std::int32_t ADx, std::int32_t ADy)
{
  if (ADx <= 0 && ADy <= 0) return;
  const std::int32_t l = FLargeurTampon, h = FHauteurTampon;
  RedimensionnerTampon(std::clamp(l + ADx, 0, TAILLE_MAX), std::clamp(h + ADy, 0, TAILLE_MAX));
  if (FTampon->Empty()) return;
  TCanvas& c = FTampon->Canvas();
  // The new strips take the colour of the canvas brush; with another brush style they stay as the
  // resize made them.
  if (c.Brush().Style != bsSolid) return;
  if (ADx > 0) c.FillRect(Rect(l, 0, FTampon->Width(), FTampon->Height()));
  if (ADy > 0) c.FillRect(Rect(0, h, FTampon->Width(), FTampon->Height()));
}

void TKVCustomDrawingZone::AfficherTampon()
{
  if (!FAvecTampon || FTampon->Empty()) return;
  QPainter p(this);
  p.drawImage(0, 0, FTampon->Image());
}

void TKVCustomDrawingZone::RafraichirSiVisible()
{
  const QWidget* parent = parentWidget();
  if (parent && geometry().intersects(QRect(0, 0, parent->width(), parent->height())))
    Invalidate();
  else
    FDessine = false;
}

void TKVCustomDrawingZone::Invalidate()
{
  // A hidden zone is not drawn here and loses nothing by it, as showEvent clears FDessine and the
  // next paint draws.
  if (!EnEtat(csLoading) && !EnEtat(csDestroying) && isVisible()) Dessiner();
  update();
}

void TKVCustomDrawingZone::Effacer()
{
  TCanvas* c = GetCanvasDessin();
  if (!c) return;
  c->Font() = Font();
  c->Brush().Color = Color();
  c->Brush().Style = bsSolid;
  const TRect clip = c->ClipRect();
  c->FillRect(clip.IsEmpty() ? Rect(0, 0, LargeurDessin(), HauteurDessin()) : clip);
}

void TKVCustomDrawingZone::Dessiner()
{
  // Another screen's ratio (the window moved): the picture is made again at it.
  if (FAvecTampon && FTampon->DevicePixelRatio() != devicePixelRatioF())
    RedimensionnerTampon(FLargeurTampon, FHauteurTampon);
  FDessine = true;
  // Comes before the resize because it leaves a solid brush of the current colour on the canvas,
  // with which AgrandirTampon then fills the strips that a larger widget adds.
  Effacer();
  SetTailleTampon(width(), height());
}

void TKVCustomDrawingZone::SourisEntre()
{
  if (!FSuiviSouris) return;
  FContextesDessin |= dcRollOver;
  Invalidate();
}

void TKVCustomDrawingZone::SourisSort()
{
  if (!FSuiviSouris) return;
  FContextesDessin &= static_cast<TDrawContexts>(~dcRollOver);
  Invalidate();
}

void TKVCustomDrawingZone::paintEvent(QPaintEvent*)
{
  if (FAvecTampon)
  {
    if (!FDessine || FTampon->DevicePixelRatio() != devicePixelRatioF()) Dessiner();
    AfficherTampon();
    return;
  }
  TCanvas canvas(this);
  // The canvas is local to this paint, so the pointer is cleared again before it goes;
  // GetCanvasDessin() then answers nullptr outside a paint.
  FCanvasControle = &canvas;
  Dessiner();
  FCanvasControle = nullptr;
}

void TKVCustomDrawingZone::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  if (width() != LargeurDessin() || height() != HauteurDessin()) RafraichirSiVisible();
}

void TKVCustomDrawingZone::changeEvent(QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::FontChange || AEvenement->type() == QEvent::PaletteChange) FDessine = false;
  QWidget::changeEvent(AEvenement);
}

void TKVCustomDrawingZone::showEvent(QShowEvent* AEvenement)
{
  FDessine = false;
  QWidget::showEvent(AEvenement);
}

void TKVCustomDrawingZone::hideEvent(QHideEvent* AEvenement)
{
  FDessine = false;
  QWidget::hideEvent(AEvenement);
}

void TKVCustomDrawingZone::enterEvent(QEnterEvent* AEvenement)
{
  QWidget::enterEvent(AEvenement);
  SourisEntre();
}

void TKVCustomDrawingZone::leaveEvent(QEvent* AEvenement)
{
  QWidget::leaveEvent(AEvenement);
  SourisSort();
}

bool TKVCustomDrawingZone::event(QEvent* AEvenement)
{
  if (AEvenement->type() != QEvent::ToolTip) return QWidget::event(AEvenement);
  auto* aide = static_cast<QHelpEvent*>(AEvenement);
  std::string texte = toolTip().toStdString();
  // The owner gets the text by reference and may replace the static tool tip; an empty text means
  // no bubble.
  if (FOnTexteBulle) FOnTexteBulle(this, aide->pos().x(), aide->pos().y(), texte);
  if (texte.empty())
  {
    Bulle::Cacher();
    AEvenement->ignore();
    return true;
  }
  // The text depends on the point: asked again after a move.
  Bulle::Afficher(this, aide->globalPos(), texte, DELAI_REAFFICHAGE_BULLE_MS);
  return true;
}

QPixmap TKVCustomDrawingZone::ImageGlisser()
{
  FContextesDessin |= dcDrag;
  Dessiner();
  QPixmap image;
  // Copied before the second Dessiner draws over the buffer. Without a buffer the result is a null
  // pixmap.
  if (FAvecTampon && !FTampon->Empty()) image = QPixmap::fromImage(FTampon->Image().copy());
  FContextesDessin &= static_cast<TDrawContexts>(~dcDrag);
  Dessiner();
  return image;
}

void TKVDrawingZone::Dessiner()
{
  TKVCustomDrawingZone::Dessiner();
  // Asked for after the base call, which may have resized the buffer. The fill is then repeated at
  // the final size, with known tools, before the owner draws.
  TCanvas* c = GetCanvasDessin();
  if (!c) return;
  c->Brush().Color = Color();
  c->Brush().Style = bsSolid;
  c->Font() = Font();
  const TRect clip = c->ClipRect();
  c->FillRect(clip.IsEmpty() ? Rect(0, 0, LargeurDessin(), HauteurDessin()) : clip);
  if (FOnCustomDraw) FOnCustomDraw(this, *c, ContextesDessin());
}
