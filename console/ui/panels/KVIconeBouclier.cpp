/*
 * Copies the desktop theme's security-high icon into the caller's bitmap, sized from the pixmap
 * the theme really returns.
 */
#include "console/ui/panels/KVIconeBouclier.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "platform/gui/Graphiques.h"

bool TBitmapHelper::LoadShieldIcon(TBitmap& ABitmap)
{
  const QIcon icone = QIcon::fromTheme(QStringLiteral("security-high"));
  if (icone.isNull()) return false;
  const QPixmap pixmap = icone.pixmap(16, 16);
  if (pixmap.isNull()) return false;
  ABitmap.SetSize(pixmap.width(), pixmap.height());
  QImage& image = ABitmap.Image();
  // drawPixmap blends with what is there, so the image is cleared first.
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.drawPixmap(0, 0, pixmap);
  }
  ABitmap.SetTransparent(true);
  return true;
}
