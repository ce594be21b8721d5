/*
 * Answers questions about screen resolution and work area through Qt, and keeps two pieces of
 * state for the process: the main form and the cursors by number. Both live in function-local
 * statics, created at first use.
 */
#include "platform/gui/Ecran.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <map>

namespace
{
// A QPointer turns null by itself when the widget is destroyed, so FormePrincipale cannot return a
// dangling pointer.
QPointer<QWidget>& Principale()
{
  static QPointer<QWidget> p;
  return p;
}

std::map<std::int32_t, QCursor>& Curseurs()
{
  static std::map<std::int32_t, QCursor> c;
  return c;
}

QScreen* EcranDe(const QWidget* AWidget)
{
  if (AWidget && AWidget->screen()) return AWidget->screen();
  return QGuiApplication::primaryScreen();
}
}  // namespace

namespace Ecran
{
std::int32_t PixelsPerInch()
{
  QScreen* e = QGuiApplication::primaryScreen();
  return e ? static_cast<std::int32_t>(e->logicalDotsPerInchX() + 0.5) : 96;
}

std::int32_t PixelsPerInchDe(const QWidget* AWidget)
{
  if (!AWidget) return PixelsPerInch();
  return AWidget->logicalDpiX();
}

TRect ZoneTravail(const QWidget* AWidget)
{
  QScreen* e = EcranDe(AWidget);
  if (!e) return {};
  const QRect r = e->availableGeometry();
  // QRect::right() is left + width - 1, but TRect's right edge is exclusive: a 1920-pixel area at
  // 0 must give 1920, not 1919.
  return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

QWidget* FormePrincipale() { return Principale().data(); }
void DefinirFormePrincipale(QWidget* AForme) { Principale() = AForme; }

void DefinirCurseur(std::int32_t ANumero, const QImage& AImage, std::int32_t AHotX, std::int32_t AHotY)
{
  Curseurs()[ANumero] = QCursor(QPixmap::fromImage(AImage), AHotX, AHotY);
}

void OublierCurseur(std::int32_t ANumero) { Curseurs().erase(ANumero); }

bool CurseurDefini(std::int32_t ANumero) { return Curseurs().count(ANumero) != 0; }

QCursor Curseur(std::int32_t ANumero)
{
  auto it = Curseurs().find(ANumero);
  return it == Curseurs().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

void AppliquerCurseur(QWidget* AWidget, std::int32_t ANumero)
{
  // The widget keeps its own copy: redefining or forgetting the number later does not alter
  // widgets already set.
  if (AWidget) AWidget->setCursor(Curseur(ANumero));
}

void OublierCurseurs() { Curseurs().clear(); }
}  // namespace Ecran
