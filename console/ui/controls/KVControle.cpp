#include "console/ui/controls/KVControle.h"

#include <QPalette>
#include <QWidget>

#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TKVControle)

namespace
{
QColor EnQColor(TColor ACouleur)
{
  const TColor c = ColorToRGB(ACouleur);
  return QColor(RougeDe(c), VertDe(c), BleuDe(c));
}
}  // namespace

TKVControle::TKVControle(QWidget* AWidget) : TObjetInterfacable(false), FWidget(AWidget) {}

TKVControle::~TKVControle() = default;

TKVControle* TKVControle::De(QWidget* AWidget) { return dynamic_cast<TKVControle*>(AWidget); }

void TKVControle::SetColor(TColor ACouleur)
{
  FCouleur = ACouleur;
  QPalette p = FWidget->palette();
  p.setColor(QPalette::Window, EnQColor(ACouleur));
  FWidget->setPalette(p);
  FWidget->update();
}

void TKVControle::SetParentBackground(bool AValeur)
{
  FFondParent = AValeur;
  FWidget->setAutoFillBackground(!AValeur);
}

void TKVControle::AppliquerFont()
{
  FWidget->setFont(FFont.EnQFont());
  QPalette p = FWidget->palette();
  p.setColor(QPalette::WindowText, EnQColor(FFont.Color()));
  FWidget->setPalette(p);
}

std::int32_t TKVControle::CurrentPPI() const { return Ecran::PixelsPerInchDe(FWidget); }

std::int32_t TKVControle::Left() const { return FWidget->x(); }
std::int32_t TKVControle::Top() const { return FWidget->y(); }

void TKVControle::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight)
{
  FWidget->setGeometry(ALeft, ATop, AWidth, AHeight);
}
