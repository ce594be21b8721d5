#include "console/ui/forms/KVOmbreFenetre.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "platform/gui/FenetresX11.h"

namespace
{
// The shadow falls a little below and to the right, as under a light from the top left.
constexpr int cDecalage = 3;
constexpr int cOpaciteMax = 70;
}  // namespace

QRect TOmbreFenetre::GeometriePour(const QRect& ACadreForme)
{
  return ACadreForme.adjusted(-cMarge, -cMarge, cMarge, cMarge);
}

QImage TOmbreFenetre::Dessiner(const QSize& ATaille, qreal ARatio)
{
  QImage image((ATaille * ARatio), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ARatio);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF forme = QRectF(0, 0, ATaille.width(), ATaille.height()).adjusted(cMarge, cMarge, -cMarge, -cMarge);
  // Rings from the outside in, each darker: the opacity grows with the square of the
  // distance travelled into the shadow, so its edge fades softly.
  for (int i = cMarge; i >= 1; --i)
  {
    const double k = 1.0 - static_cast<double>(i) / (cMarge + 1);
    p.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(cOpaciteMax * k * k / 2))));
    QPainterPath chemin;
    chemin.addRoundedRect(forme.adjusted(-i, -i, i, i).translated(cDecalage, cDecalage), i, i);
    p.drawPath(chemin);
  }
  // The form's own place stays clear: a translucent form shows no grey through it.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.fillRect(forme, Qt::transparent);
  return image;
}

TOmbreFenetre* TOmbreFenetre::Attacher(QWidget* AForme)
{
  if (!AForme || !AForme->isWindow() || !FenetresX11::CompositeurActif()) return nullptr;
  for (QObject* o : AForme->children())
    if (auto* deja = dynamic_cast<TOmbreFenetre*>(o)) return deja;
  return new TOmbreFenetre(AForme);
}

TOmbreFenetre::TOmbreFenetre(QWidget* AForme)
    // A tool-tip window: the window manager leaves it alone (we stack it), and the
    // console's lists of open windows do not count it.
    : QWidget(AForme, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      FForme(AForme)
{
  setObjectName(QStringLiteral("OmbreFenetre"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  AForme->installEventFilter(this);
  if (AForme->isVisible()) Suivre();
}

void TOmbreFenetre::Suivre()
{
  if (!FForme || !FForme->isVisible() || FForme->isMinimized() || FForme->isMaximized() || FForme->isFullScreen())
  {
    hide();
    return;
  }
  setGeometry(GeometriePour(FForme->frameGeometry()));
  if (!isVisible()) show();
  FenetresX11::PlacerSous(static_cast<std::uint32_t>(winId()), static_cast<std::uint32_t>(FForme->winId()));
}

bool TOmbreFenetre::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FForme)
    switch (AEvenement->type())
    {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
      case QEvent::WindowActivate:
      case QEvent::ZOrderChange: Suivre(); break;
      default: break;
    }
  return QWidget::eventFilter(AObjet, AEvenement);
}

void TOmbreFenetre::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, Dessiner(size(), devicePixelRatioF()));
}
