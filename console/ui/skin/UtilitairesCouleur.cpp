/*
 * Converts colours between byte orders and to and from hue, saturation and value, finds the most
 * frequent colour of a picture, and measures or corrects contrast. The functions are static and
 * keep no state between calls. Contrast is built in layers: CouleurLisible tests each candidate
 * with Contraste, which compares two results of Luminance. A TColor holds red in its low byte
 * whereas a pixel integer holds blue there, so values crossing between the two go through GetRGB.
 */
#include "console/ui/skin/UtilitairesCouleur.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "console/framework/AssociationCardinalCardinal.h"
#include "platform/gui/Graphiques.h"

std::int32_t TUtilitairesCouleur::GetRGB(TColor ACouleur)
{
  // The swap is its own inverse, which is why SetRGB can reuse it: 0x112233 becomes 0x332211 and
  // back. The top byte is dropped.
  const auto c = static_cast<std::uint32_t>(ACouleur);
  return static_cast<std::int32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

void TUtilitairesCouleur::RGBtoHSV(TColor ACouleur, double& ATeinte, double& ASaturation, double& AValue)
{
  // Single precision on purpose: the rounding of the results depends on it.
  const float r = static_cast<float>(RougeDe(ACouleur)) / 255.0f, g = static_cast<float>(VertDe(ACouleur)) / 255.0f,
              b = static_cast<float>(BleuDe(ACouleur)) / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  float h = 0, s = 0;
  const float v = mx;
  // For a grey, d is 0 and hue and saturation stay 0; the test also keeps the divisions by mx and
  // d away from zero.
  if (d != 0)
  {
    s = d / mx;
    const float dR = ((mx - r) / 6.0f + d / 2.0f) / d;
    const float dG = ((mx - g) / 6.0f + d / 2.0f) / d;
    const float dB = ((mx - b) / 6.0f + d / 2.0f) / d;
    if (r == mx)
      h = dB - dG;
    else if (g == mx)
      h = 1.0f / 3.0f + dR - dB;
    else
      h = 2.0f / 3.0f + dG - dR;
    // The hue is a fraction of a turn and can fall below 0 on the red side: red 255, green 0, blue
    // 128 gives about -0.084, wrapped to 0.916, hence 330 degrees.
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
  }
  // nearbyint rounds halves to the even neighbour.
  ATeinte = std::nearbyint(h * 360.0f);
  ASaturation = std::nearbyint(s * 100.0f);
  AValue = std::nearbyint(v * 100.0f);
}

TColor TUtilitairesCouleur::HSVtoRGB(double ATeinte, double ASaturation, double AValue)
{
  const double s = ASaturation / 100, v = AValue / 100;
  double r = v, g = v, b = v;
  if (s != 0)
  {
    // The whole part of h picks the sextant and f is the position inside it. Hue 120 gives h = 2
    // and f = 0, so at full saturation and value only green is lit.
    const double h = ATeinte / 360 * 6;
    const double i = std::floor(h), f = h - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // A hue of 360 (what a hue just below it rounds to) is red again, not the last sextant.
    switch (static_cast<std::int32_t>(i) % 6)
    {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  auto canal = [](double AC) { return static_cast<std::uint8_t>(std::clamp(std::nearbyint(AC * 255), 0.0, 255.0)); };
  return RGB(canal(r), canal(g), canal(b));
}

bool TUtilitairesCouleur::EstUnNiveauDeGris(TColor ACouleur)
{
  return RougeDe(ACouleur) == VertDe(ACouleur) && VertDe(ACouleur) == BleuDe(ACouleur);
}

bool TUtilitairesCouleur::CouleursIdentique(TColor A, TColor B) { return ((A ^ B) & 0xFFFFFF) == 0; }

TColor TUtilitairesCouleur::CouleurDominante(TBitmap& ABitmap)
{
  QImage& image = ABitmap.Image();
  // The reference makes this replace the bitmap's own image; the loop below needs each pixel to be
  // one 32-bit integer.
  if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
  TPossede<TAssociationCardinalCardinal> compte(Nouveau<TAssociationCardinalCardinal>(0u, false));
  std::uint32_t meilleure = 0, meilleurCompte = 0;
  for (int y = 0; y < image.height(); ++y)
  {
    const auto* ligne = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
    {
      // Alpha is masked off, so pixels that differ only in transparency count as one colour.
      const std::uint32_t c = ligne[x] & 0xFFFFFF;
      const std::uint32_t n = compte->GetValeur(c) + 1;
      compte->SetValeur(c, n);
      if (n > meilleurCompte)
      {
        meilleurCompte = n;
        meilleure = c;
      }
    }
  }
  // The pixel integer is 0xRRGGBB, hence the swap back to a TColor. An image without pixels gives
  // 0, black.
  return SetRGB(static_cast<std::int32_t>(meilleure));
}

double TUtilitairesCouleur::Luminance(TColor ACouleur)
{
  const std::uint32_t c = static_cast<std::uint32_t>(ColorToRGB(ACouleur));
  auto canal = [](std::uint32_t AOctet) {
    const double v = (AOctet & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * canal(c) + 0.7152 * canal(c >> 8) + 0.0722 * canal(c >> 16);
}

double TUtilitairesCouleur::Contraste(TColor A, TColor B)
{
  const double la = Luminance(A), lb = Luminance(B);
  // Taking the larger luminance on top makes the order of the arguments irrelevant; black against
  // white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TColor TUtilitairesCouleur::CouleurLisible(TColor AVoulue, TColor AFond, double ARatio)
{
  if (Contraste(AVoulue, AFond) >= ARatio) return AVoulue;
  const double lf = Luminance(AFond);
  // The side that can reach the ratio: white gives (1.05) / (lf + 0.05), black (lf + 0.05) / 0.05.
  const double versBlanc = 1.05 / (lf + 0.05), versNoir = (lf + 0.05) / 0.05;
  // When both sides can reach the ratio, the colour stays on its own side of the background. On
  // mid grey 128 (luminance about 0.216) white reaches 3.95 and black 5.32: a ratio of 4.5 forces
  // black, 3 leaves the choice to AVoulue, and 7 is out of reach, so black wins as the farther.
  const bool blanc = versBlanc >= ARatio ? (versNoir < ARatio || Luminance(AVoulue) >= lf) : versBlanc > versNoir;
  const std::uint32_t v = static_cast<std::uint32_t>(ColorToRGB(AVoulue)), cible = blanc ? 0xFFFFFFu : 0u;
  TColor c = AVoulue;
  // Step 64 lands exactly on the target, so an unreachable ratio ends in pure black or white.
  for (int pas = 1; pas <= 64; ++pas)
  {
    auto melange = [&](int ADecalage) {
      const int a = static_cast<int>((v >> ADecalage) & 0xFF), b = static_cast<int>((cible >> ADecalage) & 0xFF);
      return static_cast<std::uint8_t>(a + (b - a) * pas / 64);
    };
    c = RGB(melange(0), melange(8), melange(16));
    if (Contraste(c, AFond) >= ARatio) break;
  }
  return c;
}
