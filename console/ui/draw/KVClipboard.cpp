/*
 * Turns the clipboard's picture into a graphic made by the caller's factory. The picture is first
 * decoded to a QImage; the factory runs only once there is something to hold. The pixels are then
 * converted to suit the concrete kind of graphic, and a kind that is neither PNG nor bitmap gives
 * nullptr.
 */
#include "console/ui/draw/KVClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

#include "console/ui/draw/KVPNGImage.h"

KV_CLASSE_IMPL(EImagePressePapiers)

namespace
{
// The picture decoded from the encoded forms first, so the allocation limit applies; a
// picture offered only as pixels has already been decoded by Qt under the same limit.
QImage ImagePressePapiers(const QMimeData& ADonnees)
{
  for (const QString& type : ADonnees.formats())
  {
    if (!type.startsWith(QStringLiteral("image/"))) continue;
    QByteArray octets = ADonnees.data(type);
    QBuffer tampon(&octets);
    QImageReader lecteur(&tampon);
    const QSize taille = lecteur.size();
    // Size read before the pixels are decoded, at 4 bytes each, in 64 bits so that the product
    // cannot wrap. With a 256 MB limit, 10000 × 10000 pixels need 400,000,000 bytes against
    // 268,435,456 and are refused.
    if (taille.isValid() && static_cast<qint64>(taille.width()) * taille.height() * 4 >
                                static_cast<qint64>(QImageReader::allocationLimit()) * 1024 * 1024)
      throw EImagePressePapiers(KVClipboard_RS_ImageTropGrande);
    QImage image = lecteur.read();
    // A form that fails to decode does not end the search; the next one offered is tried.
    if (!image.isNull()) return image;
  }
  if (ADonnees.hasImage()) return qvariant_cast<QImage>(ADonnees.imageData());
  return {};
}
}  // namespace

std::unique_ptr<TGraphic> TKVClipboard::CreateGraphicFromClipboard(const TFabriqueGraphic& AFabrique)
{
  const QMimeData* donnees = QGuiApplication::clipboard()->mimeData();
  if (!donnees || !AFabrique) return nullptr;
  const QImage image = ImagePressePapiers(*donnees);
  if (image.isNull()) return nullptr;
  std::unique_ptr<TGraphic> graphic = AFabrique();
  if (auto* png = dynamic_cast<TKVPngImage*>(graphic.get()))
    png->Assign(*std::make_unique<TKVPngImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
  else if (auto* bitmap = dynamic_cast<TBitmap*>(graphic.get()))
  {
    bitmap->SetSize(image.width(), image.height());
    bitmap->Image() = image.convertToFormat(bitmap->Image().format());
  }
  else
    return nullptr;
  return graphic;
}
