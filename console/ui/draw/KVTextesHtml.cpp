/*
 * Builds HTML fragments as plain strings, and marks and unmarks texts that hold HTML. A picture
 * goes through PNG encoding, then Base64, then the "img" element, and a failure on the way gives
 * an empty string. Marking, testing and extracting share one secret of fixed length, kept for the
 * life of the process; extraction skips it by length, so the test must come first.
 */
#include "console/ui/draw/KVTextesHtml.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <cstdio>
#include <vector>

#include "console/ui/draw/KVPNGImage.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/FragmentSgml.h"
#include "platform/gui/Graphiques.h"

namespace
{
// Drawn once per process from the system's random source: 64 bits a peer cannot guess.
const std::string& SecretMarqueur()
{
  static const std::string secret = [] {
    // 16 hexadecimal digits, padded with zeros, and the terminator. The constant length is what
    // lets ExtractKovalinHtml skip the secret without reading it.
    char tampon[17];
    std::snprintf(tampon, sizeof tampon, "%016llx",
                  static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
    return std::string(tampon);
  }();
  return secret;
}

// ACherche must not be empty: an empty search matches at every position and the loop would not
// end.
std::string RemplacerDansTexte(std::string ATexte, std::string_view ACherche, std::string_view ARemplace)
{
  std::string::size_type p = 0;
  while ((p = ATexte.find(ACherche, p)) != std::string::npos)
  {
    ATexte.replace(p, ACherche.size(), ARemplace);
    // Moves past the replacement, so inserted text is not searched again.
    p += ARemplace.size();
  }
  return ATexte;
}

// The picture as PNG bytes; empty when it cannot be saved.
std::vector<std::uint8_t> GraphicEnPng(TGraphic& AGraphic)
{
  if (auto* png = dynamic_cast<TKVPngImage*>(&AGraphic))
  {
    // Embedded at the resource's own size: the HTML view scales it for the screen.
    if (png->Upscaled() && !png->NomRessource().empty())
    {
      try
      {
        // The temporary clone lives until the bytes have been returned by value; this picture
        // keeps its enlarged pixels.
        return png->CloneNoDPI()->SaveToBytes();
      }
      catch (const EInvalidGraphic&)
      {
        // The resource went away: the enlarged pixels serve.
      }
    }
    return png->SaveToBytes();
  }
  QImage image;
  if (auto* bitmap = dynamic_cast<TBitmap*>(&AGraphic))
    image = bitmap->Image();
  else
  {
    // Any other picture drawn on transparent pixels, so its own transparency survives.
    image = QImage(AGraphic.Width(), AGraphic.Height(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    TCanvas canvas(&image);
    AGraphic.Draw(canvas, Rect(0, 0, AGraphic.Width(), AGraphic.Height()));
  }
  QByteArray octets;
  QBuffer tampon(&octets);
  tampon.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&tampon, "PNG")) return {};
  return {octets.begin(), octets.end()};
}
}  // namespace

std::string HtmlEscape(std::string_view AText) { return EncoderEntitesSgml(AText, true); }

// Escaping comes first; the other way round the inserted "<br />" would itself be escaped.
std::string HtmlEscapeMultiLine(std::string_view AText) { return RemplacerDansTexte(HtmlEscape(AText), "\r\n", "<br />"); }

std::string MarginsToCss(const TRect& AMargins, bool AAsStyleAttribute)
{
  if (AMargins.Left == 0 && AMargins.Top == 0 && AMargins.Right == 0 && AMargins.Bottom == 0) return {};
  // CSS wants top, right, bottom, left, not the rectangle's order: Left 1, Top 2, Right 3, Bottom
  // 4 gives "margin: 2px 3px 4px 1px;".
  std::string css = "margin: " + std::to_string(AMargins.Top) + "px " + std::to_string(AMargins.Right) + "px " +
                    std::to_string(AMargins.Bottom) + "px " + std::to_string(AMargins.Left) + "px;";
  return AAsStyleAttribute ? "style=\"" + css + "\"" : css;
}

std::string_view PrefixeDonneesImage(std::int32_t AKind)
{
  static constexpr std::string_view prefixes[] = {
      "data:image/png;base64,",  "data:image/jpg;base64,",   "data:image/gif;base64,",  "data:image/tiff;base64,",
      "data:image/bmp;base64,",  "data:image/x-wmf;base64,", "data:image/x-emf;base64,"};
  // The kind is the index in the table, so the order of the entries must not change.
  if (AKind < 0 || AKind >= static_cast<std::int32_t>(std::size(prefixes))) return {};
  return prefixes[AKind];
}

std::string ImgElement(std::string_view ABase64, std::int32_t AKind, const TRect& AMargins, std::string_view ATitle,
                       std::string_view AId)
{
  // The id is written as given, so the caller must pass one without quotes or markup.
  std::string id = AId.empty() ? std::string() : "id=\"" + std::string(AId) + "\" ";
  std::string titre = ATitle.empty() ? std::string() : "title=\"" + HtmlEscape(ATitle) + "\" ";
  std::string resultat = "<img " + id + titre + MarginsToCss(AMargins, true) + " src=\"";
  resultat += PrefixeDonneesImage(AKind);
  resultat += ABase64;
  resultat += "\"/>";
  return resultat;
}

std::string GraphicToHtmlImg(TGraphic* AGraphic, std::int32_t AKind, const TRect& AMargins, std::string_view ATitle,
                             std::string_view AId)
{
  if (AGraphic == nullptr || AGraphic->Width() <= 0 || AGraphic->Height() <= 0) return {};
  const std::vector<std::uint8_t> octets = GraphicEnPng(*AGraphic);
  // No bytes, no element, rather than an "img" with an empty picture.
  if (octets.empty()) return {};
  return ImgElement(EncoderBase64(octets), AKind, AMargins, ATitle, AId);
}

bool IsKovalinHtml(std::string_view AText)
{
  const std::string& secret = SecretMarqueur();
  // The length test comes first, so the secret is compared only when all its digits can be there.
  return AText.size() >= MARQUEUR_KOVALIN_HTML.size() + secret.size() && AText.starts_with(MARQUEUR_KOVALIN_HTML) &&
         AText.substr(MARQUEUR_KOVALIN_HTML.size(), secret.size()) == secret;
}

std::string ExtractKovalinHtml(std::string_view AText, std::int32_t& ANumber, std::int32_t ADefault)
{
  ANumber = 0;
  const std::size_t longueurMarqueur = MARQUEUR_KOVALIN_HTML.size() + SecretMarqueur().size();
  // A text no longer than the marker gives an empty view; substr past the end would throw.
  std::string_view reste = AText.size() > longueurMarqueur ? AText.substr(longueurMarqueur) : std::string_view();
  std::string resultat(reste);
  if (reste.starts_with('['))
  {
    const std::size_t fin = reste.find(']');
    if (fin == std::string_view::npos)
      resultat = AText;  // never written by the system: left as it came
    else
    {
      // Read as far as the text reads as a number; nothing readable is 0.
      std::size_t i = 1;
      bool negatif = false;
      if (i < fin && (reste[i] == '-' || reste[i] == '+')) negatif = reste[i++] == '-';
      std::int64_t n = 0;
      // The bound is tested before each digit, so n stays below about 21.5 thousand million and
      // cannot overflow 64 bits. "[-12x]" stops at the x and gives -12.
      for (; i < fin && reste[i] >= '0' && reste[i] <= '9' && n < 0x80000000LL; ++i) n = n * 10 + (reste[i] - '0');
      // A magnitude of 2147483648 or more does not fit and leaves 0, hence the default.
      if (n < 0x80000000LL) ANumber = static_cast<std::int32_t>(negatif ? -n : n);
      resultat = std::string(reste.substr(fin + 1));
    }
  }
  if (ANumber == 0) ANumber = ADefault;
  return resultat;
}

std::string MakeKovalinHtml(std::string_view AHtml, std::int32_t ANumber)
{
  if (AHtml.empty()) return {};
  std::string resultat(MARQUEUR_KOVALIN_HTML);
  resultat += SecretMarqueur();
  // The number is written even when it is 0, so HTML that itself begins with "[" is not mistaken
  // for it: "[a]" with 5 becomes "[5][a]", and extraction stops at the first "]".
  resultat += "[" + std::to_string(ANumber) + "]";
  resultat += AHtml;
  return resultat;
}
