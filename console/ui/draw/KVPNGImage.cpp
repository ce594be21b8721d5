/*
 * Decodes picture resources and bytes with Qt, holds them as pixels with a separate logical size,
 * and enlarges them for the screen. A load by name decodes the 1x form, records its name, then
 * resamples; the enlargement needs that name to look for the dense form, so the order matters.
 * Pixels and logical size are always stored together, while name, colour type and enlargement flag
 * are set by the caller of that step. The strip code cuts one state's picture out, then resamples
 * it the same way, and uses its logical height to know whether it is still current.
 */
#include "console/ui/draw/KVPNGImage.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVWicImage.h"
#include "console/ui/draw/TracePngEcran.h"

KV_CLASSE_IMPL(EInvalidGraphic)

namespace
{
constexpr double DPI_CONCEPTION_IMAGES = 96.0;

// Given to the dense form as its device pixel ratio: 40 pixels across then count as a logical
// width of 20, the 1x form's.
constexpr double DENSITE_FORME_DENSE = 2.0;

// Returns the whole file as an owned array; an empty name is refused before any open is tried.
QByteArray LireRessource(const std::string& ANom)
{
  QFile fichier(QStringLiteral(":/images/") + QString::fromStdString(ANom));
  if (ANom.empty() || !fichier.open(QIODevice::ReadOnly))
    throw EInvalidGraphic(KVPNGImage_RS_RessourceIntrouvable_S, {ANom});
  return fichier.readAll();
}

// The colour type from the header chunk, which always comes first after the signature.
std::int32_t TypeCouleurIhdr(std::span<const std::uint8_t> AOctets)
{
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 26 bytes reach just past the colour type: 8 of signature, 4 of chunk length, 4 of chunk name,
  // 4 of width, 4 of height, 1 of bit depth, then the colour type at index 25. On -1 the callers
  // fall back to the decoded image's alpha channel.
  if (AOctets.size() < 26 || !std::equal(std::begin(signature), std::end(signature), AOctets.begin()) ||
      !std::equal(AOctets.begin() + 12, AOctets.begin() + 16, "IHDR"))
    return -1;
  return AOctets[25];
}

std::int32_t TypeCouleurSelonImage(const QImage& AImage) { return AImage.hasAlphaChannel() ? 6 : 2; }

// Bytes with the PNG signature are read by Qt's own PNG reader alone: left to guess, Qt loads
// every picture format plugin it has to ask each whether it reads them better. Other bytes go
// through that guess, as before.
bool LireImage(std::span<const std::uint8_t> AOctets, QImage& AImage)
{
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (AOctets.size() >= sizeof signature && std::equal(std::begin(signature), std::end(signature), AOctets.begin()))
  {
    // The array borrows the bytes without copying them, which holds because the reader finishes
    // before this function returns.
    QByteArray octets = QByteArray::fromRawData(reinterpret_cast<const char*>(AOctets.data()), static_cast<qsizetype>(AOctets.size()));
    QBuffer tampon(&octets);
    QImageReader lecteur(&tampon, "png");
    lecteur.setAutoDetectImageFormat(false);
    return lecteur.read(&AImage);
  }
  return AImage.loadFromData(AOctets.data(), static_cast<int>(AOctets.size()));
}

// A view, not a copy: the array must outlive it, so callers keep it in a named local.
std::span<const std::uint8_t> OctetsDe(const QByteArray& A)
{
  return {reinterpret_cast<const std::uint8_t*>(A.constData()), static_cast<std::size_t>(A.size())};
}
}  // namespace

double RatioEcran()
{
  const QScreen* ecran = QGuiApplication::primaryScreen();
  return ecran ? ecran->devicePixelRatio() : 1.0;
}

// At 144 DPI on a screen of ratio 2 this is 1.5 × 2 = 3 device pixels for each pixel of the 1x
// form.
double EchelleTotaleEcran() { return DPICourant() / DPI_CONCEPTION_IMAGES * RatioEcran(); }

std::string NomRessourceDense(const std::string& ANom) { return ANom + "@2x"; }

TKVPngImage::TKVPngImage(QImage AImage)
{
  // Read before the move below, which leaves AImage without its pixels.
  FTypeCouleur = TypeCouleurSelonImage(AImage);
  DefinirImage(std::move(AImage));
}

void TKVPngImage::DefinirImage(QImage AImage)
{
  // The ratio is taken before the image is moved away. 40 pixels at ratio 2 give 20; 41 give 20.5,
  // rounded to 21.
  const double ratio = AImage.devicePixelRatio();
  const std::int32_t l = static_cast<std::int32_t>(std::lround(AImage.width() / ratio));
  const std::int32_t h = static_cast<std::int32_t>(std::lround(AImage.height() / ratio));
  DefinirImage(std::move(AImage), l, h);
}

// The one place where the pixels change. Name, colour type and enlargement flag are left as they
// were, so a caller replacing the picture must set them itself.
void TKVPngImage::DefinirImage(QImage AImage, std::int32_t ALargeur, std::int32_t AHauteur)
{
  FImage = std::move(AImage);
  FLargeur = ALargeur;
  FHauteur = AHauteur;
}

void TKVPngImage::Draw(TCanvas& ACanvas, const TRect& ARect)
{
  if (!FImage.isNull() && !ARect.IsEmpty())
  {
    QPainter& peintre = ACanvas.Peintre();
    // The painter belongs to the canvas, so its smoothing hint is put back for whatever is drawn
    // next.
    const bool lisse = peintre.testRenderHint(QPainter::SmoothPixmapTransform);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform, true);
    peintre.drawImage(QRectF(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()), FImage);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform, lisse);
  }
  TDebuggerListeImage::TraceImgRessource(FNomRessource);
}

void TKVPngImage::LoadFromBytes(std::span<const std::uint8_t> AOctets)
{
  // Decoded into a local, so a failure raises with the current picture intact.
  QImage image;
  if (!LireImage(AOctets, image)) throw EInvalidGraphic(KVPNGImage_RS_ImageIllisible_S, {std::string("PNG")});
  const std::int32_t type = TypeCouleurIhdr(AOctets);
  // The header's type wins because decoding hides it: a palette PNG stays type 3 here although its
  // pixels become ARGB, and the strip cutter then refuses it.
  FTypeCouleur = type >= 0 ? type : TypeCouleurSelonImage(image);
  FNomRessource.clear();
  FUpscaled = false;
  DefinirImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void TKVPngImage::LoadFromResourceNameNoDPI(const std::string& ANom)
{
  const QByteArray octets = LireRessource(ANom);
  try
  {
    LoadFromBytes(OctetsDe(octets));
  }
  catch (const EInvalidGraphic&)
  {
    // Raised again so that the message names the resource instead of the generic "PNG".
    throw EInvalidGraphic(KVPNGImage_RS_ImageIllisible_S, {ANom});
  }
  // Set after the load, since LoadFromBytes clears the name.
  FNomRessource = ANom;
}

void TKVPngImage::LoadFromResourceName(const std::string& ANom)
{
  LoadFromResourceNameNoDPI(ANom);
  AgrandirSelonDPI();
}

bool TKVPngImage::LoadDenseFromResourceName(const std::string& ANom)
{
  QFile fichier(QStringLiteral(":/images/") + QString::fromStdString(NomRessourceDense(ANom)));
  if (ANom.empty() || !fichier.open(QIODevice::ReadOnly)) return false;
  const QByteArray octets = fichier.readAll();
  QImage image;
  // No member has been written up to here, so each false return leaves the picture unchanged.
  if (!LireImage(OctetsDe(octets), image)) return false;
  const std::int32_t type = TypeCouleurIhdr(OctetsDe(octets));
  FTypeCouleur = type >= 0 ? type : TypeCouleurSelonImage(image);
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Must precede DefinirImage, which divides the pixel size by this ratio to get the logical size.
  image.setDevicePixelRatio(DENSITE_FORME_DENSE);
  // The base name, without "@2x", so that a later clone starts from the 1x resource.
  FNomRessource = ANom;
  FUpscaled = false;
  DefinirImage(std::move(image));
  return true;
}

void TKVPngImage::AgrandirSelonDPI()
{
  const double echelle = EchelleTotaleEcran();
  if (echelle <= 1.0 || FImage.isNull()) return;
  const double ratio = RatioEcran();
  // Two sizes are kept: l × h is logical, lp × hp is in device pixels, truncated. At 96 DPI and
  // ratio 2 a 20 × 20 picture gets lp = hp = 40, so a 40 × 40 dense form is used without
  // resampling.
  const std::int32_t l = ScaleToDPI(FLargeur), h = ScaleToDPI(FHauteur);
  const auto lp = static_cast<std::int32_t>(FLargeur * echelle), hp = static_cast<std::int32_t>(FHauteur * echelle);
  if (lp <= 1 || hp <= 1) return;
  // The dense form holds the detail an enlargement of the 1x pixels cannot give.
  TKVPngImage dense;
  // A reference into dense or into this picture, hence dense is declared outside the expression
  // and lives to the end of the method.
  const QImage& source = dense.LoadDenseFromResourceName(FNomRessource) ? dense.Image() : FImage;
  QImage agrandie = source.size() == QSize(lp, hp) ? source : ImageRedimensionnee(source, lp, hp);
  agrandie.setDevicePixelRatio(ratio);
  DefinirImage(std::move(agrandie), l, h);
  // Says that the pixels are no longer the resource's own; the HTML embedding reloads the resource
  // when it sees this.
  FUpscaled = true;
}

std::vector<std::uint8_t> TKVPngImage::SaveToBytes() const
{
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  if (FImage.isNull() || !FImage.save(&tampon, "PNG")) return {};
  return {octets.begin(), octets.end()};
}

// Reads the resource again by name instead of copying pixels, so an unnamed picture raises
// EInvalidGraphic.
std::unique_ptr<TKVPngImage> TKVPngImage::CloneNoDPI() const
{
  auto clone = std::make_unique<TKVPngImage>();
  clone->LoadFromResourceNameNoDPI(FNomRessource);
  return clone;
}

// The enlargement is computed afresh for the current screen scale, whatever this picture's own
// was.
std::unique_ptr<TKVPngImage> TKVPngImage::CloneDPI() const
{
  auto clone = std::make_unique<TKVPngImage>();
  clone->LoadFromResourceName(FNomRessource);
  return clone;
}

void TKVPngImage::Assign(TGraphic& ASource)
{
  if (auto* png = dynamic_cast<TKVPngImage*>(&ASource))
  {
    if (png == this) return;
    FUpscaled = png->FUpscaled;
    FNomRessource = png->FNomRessource;
    FTypeCouleur = png->FTypeCouleur;
    // The logical size is passed along because deriving it again from truncated pixels could give
    // another value.
    DefinirImage(png->FImage, png->FLargeur, png->FHauteur);
    return;
  }
  FUpscaled = false;
  FNomRessource.clear();
  if (auto* bitmap = dynamic_cast<TBitmap*>(&ASource))
  {
    FTypeCouleur = 2;
    DefinirImage(bitmap->Image().convertToFormat(QImage::Format_ARGB32_Premultiplied), bitmap->Width(),
                 bitmap->Height());
    return;
  }
  // Any other graphic is drawn at its own size on transparent pixels. A zero width or height gives
  // a null image, which is stored without drawing.
  QImage image(std::max(ASource.Width(), 0), std::max(ASource.Height(), 0), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (!image.isNull())
  {
    TCanvas canvas(&image);
    ASource.Draw(canvas, Rect(0, 0, ASource.Width(), ASource.Height()));
  }
  FTypeCouleur = 6;
  DefinirImage(std::move(image));
}

void TKVPngImage::InitTransparentBitmap(TBitmap& ABitmap, TColor ATransparentColor)
{
  ABitmap.SetSize(FLargeur, FHauteur);
  TCanvas& canvas = ABitmap.Canvas();
  // The background is painted in the very colour declared transparent below, so whatever the
  // picture leaves uncovered drops out.
  canvas.Brush().Color = ATransparentColor;
  canvas.Brush().Style = bsSolid;
  canvas.FillRect(Rect(0, 0, FLargeur, FHauteur));
  Draw(canvas, Rect(0, 0, FLargeur, FHauteur));
  ABitmap.SetTransparentColor(ATransparentColor);
  ABitmap.SetTransparent(true);
}

void TGestionPngImage::CopierGraphicEtatDepuisGraphicComplet(TKVPngImage& AEtat, const TKVPngImage& ABande,
                                                              std::int32_t ANumero, std::int32_t ANombre)
{
  const std::int32_t type = ABande.TypeCouleurPng();
  // Other colour types leave AEtat as it was.
  if (type != 2 && type != 6) return;
  if (ANombre <= 1)
  {
    AEtat.Assign(const_cast<TKVPngImage&>(ABande));
    return;
  }
  const QImage& bande = ABande.Image();
  // In pixels of the strip: 100 columns for 6 states give w = 16, picture 2 starts at column 32,
  // and the last 4 columns are dropped.
  const std::int32_t w = bande.width() / ANombre;
  if (w == 0 || ANumero < 0 || ANumero >= ANombre) return;
  QImage piece = bande.copy(ANumero * w, 0, w, bande.height());
  // The passage through RGB32 discards alpha, so the pieces of an RGB strip are opaque.
  if (type == 2) piece = piece.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  AEtat.DefinirImage(std::move(piece));
  if (type == 6) AEtat.DefinirNomRessource(ABande.NomRessource());
}

void TGestionPngImage::AddOrUpdateState(TGraphicsEtats& AEtats, const TKVPngImage* ABande, EnumFBITypeImage AEtat,
                                        std::int32_t ANombre)
{
  if (ABande == nullptr || ABande->Width() <= 0) return;
  std::unique_ptr<TKVPngImage>& entree = AEtats[AEtat];
  if (!entree) entree = std::make_unique<TKVPngImage>();
  const std::int32_t h = ScaleToDPI(ABande->Height());
  // The scaled height is the key: at an unchanged DPI the entry is kept, at another it is cut
  // again. A different strip of the same height is not noticed, so the entry must be reset for it.
  if (entree->Height() == h && !entree->Image().isNull()) return;
  CopierGraphicEtatDepuisGraphicComplet(*entree, *ABande, AEtat, ANombre);
  // A new entry has no pixels when the cut was refused; it stays that way and the next call tries
  // again.
  if (entree->Image().isNull()) return;
  // Resampled once to the screen's pixels, shown at the scaled logical size.
  const double echelle = EchelleTotaleEcran();
  const QScreen* ecran = QGuiApplication::primaryScreen();
  const double ratio = ecran ? ecran->devicePixelRatio() : 1.0;
  const std::int32_t l = ScaleToDPI(entree->Width());
  // At least one pixel, since a small picture at a scale below 1 would truncate to 0.
  const auto lp = std::max(1, static_cast<std::int32_t>(entree->Width() * echelle));
  const auto hp = std::max(1, static_cast<std::int32_t>(entree->Height() * echelle));
  QImage image = entree->Image();
  if (image.width() != lp || image.height() != hp) image = ImageRedimensionnee(image, lp, hp);
  image.setDevicePixelRatio(ratio);
  // h is the strip's scaled height, the same value the test above compares on the next call.
  entree->DefinirImage(std::move(image), l, h);
}

void TGestionPngImage::GenericPngLoadFromRessError(TKVPngImage* AImage, std::int32_t AHauteur)
{
  if (AImage == nullptr || AHauteur <= 0) return;
  // In state order. The values carry no alpha; QColor::fromRgb ignores it and makes them opaque.
  static constexpr QRgb couleurs[NOMBRE_ETATS_FBI] = {0xC0DCC0, 0xC0C0C0, 0xA6CAF0, 0x8B0000, 0xADFF2F, 0xFA8072};
  QImage image(NOMBRE_ETATS_FBI * AHauteur, AHauteur, QImage::Format_RGB32);
  QPainter peintre(&image);
  for (std::int32_t i = 0; i < NOMBRE_ETATS_FBI; ++i)
  {
    const QRect carre(i * AHauteur, 0, AHauteur, AHauteur);
    peintre.fillRect(carre, QColor::fromRgb(couleurs[i]));
    peintre.setPen(Qt::black);
    peintre.drawLine(carre.topLeft(), carre.bottomRight());
    peintre.drawLine(carre.bottomLeft(), carre.topRight());
  }
  peintre.end();
  // The conversion to a format with alpha makes this type 6, which the strip cutter accepts; the
  // name AImage had is cleared.
  AImage->Assign(*std::make_unique<TKVPngImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
}

std::unique_ptr<TKVPngImage> ChargerPngRessource(const std::string& ANom)
{
  auto image = std::make_unique<TKVPngImage>();
  try
  {
    image->LoadFromResourceName(ANom);
    TDebuggerListeImage::TraceImgRessource(ANom);
  }
  catch (const Exception&)
  {
    // A missing picture shows as a red square rather than stopping the screen.
    QImage carre(20, 20, QImage::Format_ARGB32_Premultiplied);
    carre.fill(QColor(255, 0, 0));
    // A fresh object replaces the one whose load failed; it has no name and is not enlarged.
    image = std::make_unique<TKVPngImage>(std::move(carre));
  }
  return image;
}

namespace
{
std::unique_ptr<TBitmap> ChargerBitmapDepuis(const std::string& ANom, const char* AFormat)
{
  const QByteArray octets = LireRessource(ANom);
  QImage image;
  if (!image.loadFromData(octets, AFormat)) throw EInvalidGraphic(KVPNGImage_RS_ImageIllisible_S, {ANom});
  auto bitmap = std::make_unique<TBitmap>(image.width(), image.height());
  // Converted to the format the new bitmap already has, so that format is preserved.
  bitmap->Image() = image.convertToFormat(bitmap->Image().format());
  return bitmap;
}
}  // namespace

std::unique_ptr<TBitmap> ChargerJpegRessource(const std::string& ANom) { return ChargerBitmapDepuis(ANom, "JPEG"); }
std::unique_ptr<TBitmap> ChargerBitmapRessource(const std::string& ANom) { return ChargerBitmapDepuis(ANom, "BMP"); }

void ChargerJpegDepuisRessource(const std::string&, const std::string& ANom, TBitmap& AImage)
{
  // Loaded completely before the target is resized: a resource that raises leaves AImage
  // untouched.
  const std::unique_ptr<TBitmap> lue = ChargerJpegRessource(ANom);
  AImage.SetSize(lue->Width(), lue->Height());
  lue->Draw(AImage.Canvas(), Rect(0, 0, lue->Width(), lue->Height()));
}
