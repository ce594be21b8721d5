/*
 * Resamples a picture to another size in two passes and puts names to imaging-codec error codes. A
 * weight table is built for each axis; source rows are widened to floats and reduced horizontally
 * into an intermediate buffer, whose rows are then mixed vertically and packed back into
 * premultiplied pixels. The in-place resize sits on top of this and stores the result according to
 * the class of the picture. An allocation that fails during resampling leaves as EErreurImageWic,
 * its text taken from the name table.
 */
#include "console/ui/draw/KVWicImage.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "console/ui/draw/KVPNGImage.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(EErreurImageWic)

namespace
{
struct TypeNomErreurWic
{
  std::uint32_t Code;
  const char* Nom;
};

// The first two entries are the parts from which the 0x8898.... codes are built: 0x88982F04 is the
// failure bit 0x80000000, the facility 0x898 shifted left by 16, the base 0x2000 and the offset
// 0xF04.
constexpr TypeNomErreurWic NomsErreursWic[] = {
    {0x898, "FACILITY_WINCODEC_ERR"},
    {0x2000, "WINCODEC_ERR_BASE"},
    {0x80004001, "WINCODEC_ERR_NOTIMPLEMENTED"},
    {0x80004004, "WINCODEC_ERR_ABORTED"},
    {0x80004005, "WINCODEC_ERR_GENERIC_ERROR"},
    {0x80070005, "WINCODEC_ERR_ACCESSDENIED"},
    {0x8007000E, "WINCODEC_ERR_OUTOFMEMORY"},
    {0x80070057, "WINCODEC_ERR_INVALIDPARAMETER"},
    {0x80070216, "WINCODEC_ERR_VALUEOVERFLOW"},
    {0x88982F04, "WINCODEC_ERR_WRONGSTATE"},
    {0x88982F05, "WINCODEC_ERR_VALUEOUTOFRANGE"},
    {0x88982F07, "WINCODEC_ERR_UNKNOWNIMAGEFORMAT"},
    {0x88982F0B, "WINCODEC_ERR_UNSUPPORTEDVERSION"},
    {0x88982F0C, "WINCODEC_ERR_NOTINITIALIZED"},
    {0x88982F0D, "WINCODEC_ERR_ALREADYLOCKED"},
    {0x88982F40, "WINCODEC_ERR_PROPERTYNOTFOUND"},
    {0x88982F41, "WINCODEC_ERR_PROPERTYNOTSUPPORTED"},
    {0x88982F42, "WINCODEC_ERR_PROPERTYSIZE"},
    {0x88982F43, "WINCODEC_ERR_CODECPRESENT"},
    {0x88982F44, "WINCODEC_ERR_CODECNOTHUMBNAIL"},
    {0x88982F45, "WINCODEC_ERR_PALETTEUNAVAILABLE"},
    {0x88982F46, "WINCODEC_ERR_CODECTOOMANYSCANLINES"},
    {0x88982F48, "WINCODEC_ERR_INTERNALERROR"},
    {0x88982F49, "WINCODEC_ERR_SOURCERECTDOESNOTMATCHDIMENSIONS"},
    {0x88982F50, "WINCODEC_ERR_COMPONENTNOTFOUND"},
    {0x88982F51, "WINCODEC_ERR_IMAGESIZEOUTOFRANGE"},
    {0x88982F52, "WINCODEC_ERR_TOOMUCHMETADATA"},
    {0x88982F60, "WINCODEC_ERR_BADIMAGE"},
    {0x88982F61, "WINCODEC_ERR_BADHEADER"},
    {0x88982F62, "WINCODEC_ERR_FRAMEMISSING"},
    {0x88982F63, "WINCODEC_ERR_BADMETADATAHEADER"},
    {0x88982F70, "WINCODEC_ERR_BADSTREAMDATA"},
    {0x88982F71, "WINCODEC_ERR_STREAMWRITE"},
    {0x88982F72, "WINCODEC_ERR_STREAMREAD"},
    {0x88982F73, "WINCODEC_ERR_STREAMNOTAVAILABLE"},
    {0x88982F80, "WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT"},
    {0x88982F81, "WINCODEC_ERR_UNSUPPORTEDOPERATION"},
    {0x88982F8A, "WINCODEC_ERR_INVALIDREGISTRATION"},
    {0x88982F8B, "WINCODEC_ERR_COMPONENTINITIALIZEFAILURE"},
    {0x88982F8C, "WINCODEC_ERR_INSUFFICIENTBUFFER"},
    {0x88982F8D, "WINCODEC_ERR_DUPLICATEMETADATAPRESENT"},
    {0x88982F8E, "WINCODEC_ERR_PROPERTYUNEXPECTEDTYPE"},
    {0x88982F8F, "WINCODEC_ERR_UNEXPECTEDSIZE"},
    {0x88982F90, "WINCODEC_ERR_INVALIDQUERYREQUEST"},
    {0x88982F91, "WINCODEC_ERR_UNEXPECTEDMETADATATYPE"},
    {0x88982F92, "WINCODEC_ERR_REQUESTONLYVALIDATMETADATAROOT"},
    {0x88982F93, "WINCODEC_ERR_INVALIDQUERYCHARACTER"},
    {0x88982F94, "WINCODEC_ERR_WIN32ERROR"},
    {0x88982F95, "WINCODEC_ERR_INVALIDPROGRESSIVELEVEL"},
};

// One pixel's four channels, added and scaled in one instruction.
typedef float TypeQuatreFloats __attribute__((vector_size(16)));

// Catmull-Rom (a = -0.5).
float NoyauCubique(float AX)
{
  // The kernel is even, 1 at 0 and 0 at distances 1 and 2, so at an unchanged size each pixel
  // keeps its value. Between 1 and 2 it is negative: 0.5 gives 0.5625 and 1.5 gives -0.0625, which
  // is why sums can leave the range 0 to 255.
  const float x = std::fabs(AX);
  if (x < 1.0f) return (1.5f * x - 2.5f) * x * x + 1.0f;
  if (x < 2.0f) return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
  return 0.0f;
}

// For each destination index, its first source index and normalised weights. When
// shrinking the kernel widens with the ratio, so every source pixel counts.
struct TypePoids
{
  // The weights of destination index d start at d * Largeur in Poids; the first Nombre[d] of them
  // count, and weight i applies to source index Debut[d] + i.
  std::vector<std::int32_t> Debut;
  std::vector<std::int32_t> Nombre;
  std::vector<float> Poids;
  std::int32_t Largeur = 0;  // weights per destination index
};

TypePoids CalculerPoids(std::int32_t ASource, std::int32_t ADestination)
{
  // Source pixels per destination pixel. Going from 100 to 50 gives 2, hence a support of 4; going
  // from 50 to 100 gives 0.5, but the stretch stays at 1 and the support at 2, so enlarging
  // interpolates with the plain kernel.
  const float echelle = static_cast<float>(ASource) / static_cast<float>(ADestination);
  const float etirement = std::max(1.0f, echelle);
  const float support = 2.0f * etirement;
  TypePoids p;
  // An upper bound on the source pixels under the kernel, so the rows of weights have one fixed
  // length: a support of 4 gives 9.
  p.Largeur = static_cast<std::int32_t>(std::ceil(support)) * 2 + 1;
  p.Debut.resize(ADestination);
  p.Nombre.resize(ADestination);
  p.Poids.assign(static_cast<std::size_t>(ADestination) * p.Largeur, 0.0f);
  for (std::int32_t d = 0; d < ADestination; ++d)
  {
    // Pixel centres are matched, not corners: with a ratio of 2, destination 0 falls at 0.5,
    // halfway between source pixels 0 and 1. Without the two halves the picture would shift.
    const float centre = (static_cast<float>(d) + 0.5f) * echelle - 0.5f;
    // The range is cut to the source: a centre of 0.5 with a support of 4 would start at -3 and
    // starts at 0, ending at 4.
    const std::int32_t premier = std::max(0, static_cast<std::int32_t>(std::floor(centre - support)) + 1);
    const std::int32_t dernier = std::min(ASource - 1, static_cast<std::int32_t>(std::floor(centre + support)));
    float total = 0.0f;
    std::int32_t n = 0;
    float* w = &p.Poids[static_cast<std::size_t>(d) * p.Largeur];
    for (std::int32_t s = premier; s <= dernier && n < p.Largeur; ++s, ++n) total += w[n] = NoyauCubique((s - centre) / etirement);
    // Weights cut off at an edge no longer add up to 1; dividing by their sum keeps a flat area at
    // its own value up to the border. A zero sum is left undivided.
    if (total != 0.0f)
      for (std::int32_t i = 0; i < n; ++i) w[i] /= total;
    p.Debut[d] = premier;
    p.Nombre[d] = n;
  }
  return p;
}

}  // namespace

std::string NomErreurWic(std::uint32_t ACode)
{
  for (const TypeNomErreurWic& n : NomsErreursWic)
    if (n.Code == ACode) return n.Nom;
  return "Unknown WinCodec Error";
}

std::string MessageErreurWic(std::uint32_t ACode)
{
  const std::string nom = NomErreurWic(ACode);
  return Format(LoadResString(KVWicImage_RS_WindowsCodecsErr), {nom});
}

QImage ImageRedimensionnee(const QImage& ASource, std::int32_t ALargeur, std::int32_t AHauteur)
{
  try
  {
    // One known 32-bit layout, which the QRgb casts below depend on. A null source stays null and
    // is caught by the next test.
    const QImage source = ASource.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::int32_t ls = source.width(), hs = source.height();
    // Thrown before the weights are computed, since they divide by the destination size; these
    // cases come out with the out-of-memory message too.
    if (source.isNull() || ALargeur <= 0 || AHauteur <= 0) throw std::bad_alloc();
    const TypePoids px = CalculerPoids(ls, ALargeur);
    const TypePoids py = CalculerPoids(hs, AHauteur);

    // The source as floats (4 channels, premultiplied), a horizontal pass, then a
    // vertical one that adds whole rows: both loops run over contiguous floats.
    // Written before read: left uninitialised.
    std::unique_ptr<float[]> pixels(new float[static_cast<std::size_t>(ls) * 4]);
    const std::size_t largeurLigne = static_cast<std::size_t>(ALargeur) * 4;
    // Has the destination's width but the source's height, as the vertical pass comes second: 200
    // × 100 reduced to 50 wide takes 50 * 4 * 100 = 20000 floats.
    std::unique_ptr<float[]> inter(new float[largeurLigne * hs]);
    for (std::int32_t y = 0; y < hs; ++y)
    {
      const QRgb* ligneSource = reinterpret_cast<const QRgb*>(source.constScanLine(y));
      float* p = pixels.get();
      for (std::int32_t x = 0; x < ls; ++x, p += 4)
      {
        // Alpha goes first; the packing at the end reads the channels back in this order.
        p[0] = static_cast<float>(qAlpha(ligneSource[x]));
        p[1] = static_cast<float>(qRed(ligneSource[x]));
        p[2] = static_cast<float>(qGreen(ligneSource[x]));
        p[3] = static_cast<float>(qBlue(ligneSource[x]));
      }
      const float* ligne = pixels.get();
      float* sortie = &inter[static_cast<std::size_t>(y) * largeurLigne];
      for (std::int32_t x = 0; x < ALargeur; ++x)
      {
        const float* w = &px.Poids[static_cast<std::size_t>(x) * px.Largeur];
        const float* c = ligne + static_cast<std::size_t>(px.Debut[x]) * 4;
        TypeQuatreFloats somme = {0, 0, 0, 0};
        for (std::int32_t i = 0; i < px.Nombre[x]; ++i, c += 4)
        {
          TypeQuatreFloats pixel;
          // Copied rather than cast, because a float pointer does not promise the alignment the
          // vector type expects.
          std::memcpy(&pixel, c, sizeof pixel);
          somme += w[i] * pixel;
        }
        std::memcpy(sortie + static_cast<std::size_t>(x) * 4, &somme, sizeof somme);
      }
    }
    QImage resultat(ALargeur, AHauteur, QImage::Format_ARGB32_Premultiplied);
    // QImage reports a failed allocation by a null image, not by an exception.
    if (resultat.isNull()) throw std::bad_alloc();
    std::vector<float> cumul(largeurLigne);
    for (std::int32_t y = 0; y < AHauteur; ++y)
    {
      const float* w = &py.Poids[static_cast<std::size_t>(y) * py.Largeur];
      float* somme = cumul.data();
      for (std::int32_t i = 0; i < py.Nombre[y]; ++i)
      {
        const float* r = &inter[static_cast<std::size_t>(py.Debut[y] + i) * largeurLigne];
        const float poids = w[i];
        // The first row overwrites the sums of the previous destination row, which saves clearing
        // them.
        if (i == 0)
          for (std::size_t j = 0; j < largeurLigne; ++j) somme[j] = poids * r[j];
        else
          for (std::size_t j = 0; j < largeurLigne; ++j) somme[j] += poids * r[j];
      }
      // With no contributing row the loop wrote nothing, and the previous destination row would
      // show again.
      if (py.Nombre[y] == 0) std::fill(cumul.begin(), cumul.end(), 0.0f);
      QRgb* ligne = reinterpret_cast<QRgb*>(resultat.scanLine(y));
      for (std::int32_t x = 0; x < ALargeur; ++x)
      {
        const float* c = &cumul[static_cast<std::size_t>(x) * 4];
        // The cubic overshoots: a colour never above its alpha keeps the pixel valid.
        const float a = std::min(std::max(c[0], 0.0f), 255.0f);
        // Clamps to 0..a, then rounds to nearest: with an alpha of 100, 103.2 gives 100, -4 gives
        // 0 and 57.6 gives 58. Alpha takes the same rounding, so a colour cannot end up above it.
        const auto octet = [a](float AValeur) {
          return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::min(std::max(AValeur, 0.0f), a) + 0.5f));
        };
        ligne[x] = octet(a) << 24 | octet(c[1]) << 16 | octet(c[2]) << 8 | octet(c[3]);
      }
    }
    resultat.setDevicePixelRatio(ASource.devicePixelRatio());
    return resultat;
  }
  catch (const std::bad_alloc&)
  {
    throw EErreurImageWic(MessageErreurWic(WINCODEC_ERR_OUTOFMEMORY));
  }
}

void RedimensionnerGraphic(TGraphic& AGraphic, std::int32_t ALargeur, std::int32_t AHauteur)
{
  if (ALargeur <= 1 || AHauteur <= 1) return;
  if (ALargeur == AGraphic.Width() && AHauteur == AGraphic.Height()) return;
  if (auto* png = dynamic_cast<TKVPngImage*>(&AGraphic))
  {
    // Nothing to resample; going on would raise the exception.
    if (png->Image().isNull()) return;
    png->DefinirImage(ImageRedimensionnee(png->Image(), ALargeur, AHauteur));
  }
  else if (auto* bitmap = dynamic_cast<TBitmap*>(&AGraphic))
  {
    // A bitmap with a device pixel ratio other than 1 is also left as it is.
    if (bitmap->DevicePixelRatio() != 1.0 || bitmap->Image().isNull()) return;
    // Resampled before the bitmap is touched, so an exception here leaves it whole.
    QImage image = ImageRedimensionnee(bitmap->Image(), ALargeur, AHauteur);
    bitmap->SetSize(ALargeur, AHauteur);
    // The resampler returns premultiplied ARGB; the bitmap gets its pixels in the format it has
    // after SetSize.
    bitmap->Image() = image.convertToFormat(bitmap->Image().format());
  }
}
