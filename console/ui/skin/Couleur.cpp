/*
 * Converts colours between RGB bytes and integer hue, luminance and saturation on 0..240, then
 * builds shades and text colours on that. The shade functions go through both conversions and
 * alter luminance alone. Integer rounding means a round trip may not give back the same colour:
 * grey 128 has luminance 120 and returns as 127.
 */
#include "console/ui/skin/Couleur.h"

#include <algorithm>

namespace
{
constexpr std::int32_t HLSMAX = 240, RGBMAX = 255;

// Callers shift a 0..240 hue by at most 80, so one wrap is enough: -80 becomes 160. The level
// climbs over 0..40, stays at AM2 up to 120, falls until 160, then stays at AM1; adding 20 before
// dividing by 40 rounds to nearest.
std::int32_t TeinteVersRGB(std::int32_t AM1, std::int32_t AM2, std::int32_t ATeinte)
{
  if (ATeinte < 0) ATeinte += HLSMAX;
  if (ATeinte > HLSMAX) ATeinte -= HLSMAX;
  if (ATeinte < HLSMAX / 6) return AM1 + ((AM2 - AM1) * ATeinte + HLSMAX / 12) / (HLSMAX / 6);
  if (ATeinte < HLSMAX / 2) return AM2;
  if (ATeinte < HLSMAX * 2 / 3) return AM1 + ((AM2 - AM1) * (HLSMAX * 2 / 3 - ATeinte) + HLSMAX / 12) / (HLSMAX / 6);
  return AM1;
}

std::uint8_t Canal(std::int32_t AValeur) { return static_cast<std::uint8_t>(std::clamp(AValeur, 0, RGBMAX)); }
}  // namespace

TypeCouleurHLS CouleurVersHLS(TColor ACouleur)
{
  const std::int32_t r = RougeDe(ACouleur), g = VertDe(ACouleur), b = BleuDe(ACouleur);
  const std::int32_t M = std::max({r, g, b}), m = std::min({r, g, b});
  TypeCouleurHLS hls;
  const std::int32_t l = ((M + m) * HLSMAX + RGBMAX) / (2 * RGBMAX);
  hls.Luminance = static_cast<std::uint16_t>(l);
  if (M == m)
  {
    hls.Saturation = 0;
    hls.Teinte = HLSMAX * 2 / 3;  // undefined hue
    return hls;
  }
  const std::int32_t d = M - m;
  // Neither divisor can be zero: equal channels have already returned, so M is above 0 and m below
  // 255.
  const std::int32_t s = l <= HLSMAX / 2 ? (d * HLSMAX + (M + m) / 2) / (M + m)
                                         : (d * HLSMAX + (2 * RGBMAX - M - m) / 2) / (2 * RGBMAX - M - m);
  const std::int32_t dR = ((M - r) * (HLSMAX / 6) + d / 2) / d;
  const std::int32_t dG = ((M - g) * (HLSMAX / 6) + d / 2) / d;
  const std::int32_t dB = ((M - b) * (HLSMAX / 6) + d / 2) / d;
  std::int32_t h;
  if (r == M)
    h = dB - dG;
  else if (g == M)
    h = HLSMAX / 3 + dR - dB;
  else
    h = HLSMAX * 2 / 3 + dG - dR;
  // Magenta gives 0 - 40 = -40, which wraps to 200.
  if (h < 0) h += HLSMAX;
  if (h > HLSMAX) h -= HLSMAX;
  hls.Teinte = static_cast<std::uint16_t>(h);
  hls.Saturation = static_cast<std::uint16_t>(s);
  return hls;
}

TColor HLSVersCouleur(const TypeCouleurHLS& AHLS)
{
  const std::int32_t h = AHLS.Teinte, l = AHLS.Luminance, s = AHLS.Saturation;
  if (s == 0)
  {
    const std::uint8_t v = Canal(l * RGBMAX / HLSMAX);
    return RGB(v, v, v);
  }
  const std::int32_t m2 = l <= HLSMAX / 2 ? (l * (HLSMAX + s) + HLSMAX / 2) / HLSMAX : l + s - (l * s + HLSMAX / 2) / HLSMAX;
  const std::int32_t m1 = 2 * l - m2;
  auto canal = [&](std::int32_t ATeinte) { return Canal((TeinteVersRGB(m1, m2, ATeinte) * RGBMAX + HLSMAX / 2) / HLSMAX); };
  return RGB(canal(h + HLSMAX / 3), canal(h), canal(h - HLSMAX / 3));
}

TColor CouleurTexteContrastee(TColor ACouleur)
{
  const TypeCouleurHLS hls = CouleurVersHLS(ColorToRGB(ACouleur));
  if (hls.Luminance < 96) return clWhite;
  if (hls.Luminance > 160) return clBlack;
  // At middle luminance the hue decides; greys carry hue 160 and so get white.
  return hls.Teinte > 120 ? clWhite : clBlack;
}

TColor AssombrirCouleur(TColor ACouleur, std::int32_t AQuantite)
{
  TypeCouleurHLS hls = CouleurVersHLS(ACouleur);
  // The subtraction is done in int, so it may go below 0 before the clamp. Pure red, luminance
  // 120, darkened by 60 becomes RGB(128, 0, 0).
  hls.Luminance = static_cast<std::uint16_t>(std::clamp(hls.Luminance - AQuantite, 0, HLSMAX));
  return HLSVersCouleur(hls);
}

TColor EclaircirCouleur(TColor ACouleur, std::int32_t AQuantite)
{
  TypeCouleurHLS hls = CouleurVersHLS(ACouleur);
  hls.Luminance = static_cast<std::uint16_t>(std::clamp(hls.Luminance + AQuantite, 0, HLSMAX));
  return HLSVersCouleur(hls);
}
