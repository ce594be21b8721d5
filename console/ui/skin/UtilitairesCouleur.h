// RGB and hue-saturation-value conversions (degrees and percent), greys, the dominant
// colour of a picture, contrast as WCAG 2 measures it and a colour made to reach it.
#pragma once

#include <cstdint>

#include "platform/gui/Couleurs.h"

class TBitmap;

// A colour as it lies in a 32-bit pixel: blue, green, red, then a byte left alone.
struct TypeCouleurRGB
{
  std::uint8_t Bleu = 0;
  std::uint8_t Vert = 0;
  std::uint8_t Rouge = 0;
  std::uint8_t Reserve = 0;
  friend bool operator==(const TypeCouleurRGB&, const TypeCouleurRGB&) = default;
};

class TUtilitairesCouleur
{
public:
  TUtilitairesCouleur() = delete;
  // Red and blue swapped: a TColor to the integer 0x00RRGGBB and back.
  static std::int32_t GetRGB(TColor ACouleur);
  static TColor SetRGB(std::uint8_t ARouge, std::uint8_t AVert, std::uint8_t ABleu) { return RGB(ARouge, AVert, ABleu); }
  static TColor SetRGB(std::int32_t ARrggbb) { return GetRGB(ARrggbb); }
  static void RGBtoHSV(TColor ACouleur, double& ATeinte, double& ASaturation, double& AValue);
  static TColor HSVtoRGB(double ATeinte, double ASaturation, double AValue);
  static bool EstUnNiveauDeGris(TColor ACouleur);
  // The three colour bytes; the fourth is ignored.
  static bool CouleursIdentique(TColor A, TColor B);
  // The most frequent colour; the first to reach the highest count wins a tie. The
  // bitmap is made 32 bits per pixel.
  static TColor CouleurDominante(TBitmap& ABitmap);
  // The relative luminance of WCAG 2 (0 black to 1 white); system colours resolved.
  static double Luminance(TColor ACouleur);
  // 1 to 21; text needs 4.5, a control's parts 3.
  static double Contraste(TColor A, TColor B);
  // AVoulue when it reads at ARatio on AFond; otherwise AVoulue taken towards black or
  // white (whichever can get there; the farther from AFond when neither can) by the least
  // step that does.
  static TColor CouleurLisible(TColor AVoulue, TColor AFond, double ARatio);
};
