/*
 * Holds a picture and paints it at its own size, centred, or stretched over the control. A new
 * picture or a change of AutoSize goes through AjusterTaille, and paintEvent works out the target
 * rectangle afresh at each paint.
 */
#include "console/ui/controls/KVImage.h"

#include <QPainter>

#include "console/ui/draw/KVPNGImage.h"

KV_CLASSE_IMPL(TImage)

TImage::TImage(QWidget* AParent) : QWidget(AParent), TKVControle(this) {}

TImage::~TImage() { CommencerDestruction(); }

void TImage::ChargerRessource(const std::string& ANom)
{
  FImage = ChargerPngRessource(ANom);
  AjusterTaille();
  update();
}

void TImage::DefinirGraphic(TGraphic* AGraphic)
{
  if (!AGraphic)
    FImage.reset();
  else
  {
    FImage = std::make_unique<TKVPngImage>();
    FImage->Assign(*AGraphic);
  }
  AjusterTaille();
  update();
}

void TImage::SetAutoSize(bool AValeur)
{
  FAutoSize = AValeur;
  AjusterTaille();
}

void TImage::SetStretch(bool AValeur)
{
  FStretch = AValeur;
  update();
}

void TImage::AjusterTaille()
{
  // An absent or empty picture leaves the control's size as it was, so clearing the picture does
  // not shrink it.
  if (FAutoSize && FImage && !FImage->Empty()) resize(FImage->Width(), FImage->Height());
}

void TImage::SetCenter(bool AValeur)
{
  if (FCenter == AValeur) return;
  FCenter = AValeur;
  update();
}

void TImage::paintEvent(QPaintEvent*)
{
  if (!FImage || FImage->Empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QRect cible = FStretch ? rect() : QRect(0, 0, FImage->Width(), FImage->Height());
  if (!FStretch && FCenter) cible.moveCenter(rect().center());
  p.drawImage(cible, FImage->Image());
}
