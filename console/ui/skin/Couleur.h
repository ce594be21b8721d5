// Colours on the 0..240 hue-luminance-saturation scale of the system's colour dialog:
// conversions both ways, darker and lighter shades, a readable text colour.
#pragma once

#include <cstdint>

#include "platform/gui/Couleurs.h"

struct TypeCouleurHLS
{
  std::uint16_t Teinte = 0;
  std::uint16_t Luminance = 0;
  std::uint16_t Saturation = 0;
  friend bool operator==(const TypeCouleurHLS&, const TypeCouleurHLS&) = default;
};

// The colour's RGB bytes (a system colour is not resolved here).
TypeCouleurHLS CouleurVersHLS(TColor ACouleur);
TColor HLSVersCouleur(const TypeCouleurHLS& AHLS);
// White or black, whichever reads on the colour (system colours resolved first).
TColor CouleurTexteContrastee(TColor ACouleur);
TColor AssombrirCouleur(TColor ACouleur, std::int32_t AQuantite);
TColor EclaircirCouleur(TColor ACouleur, std::int32_t AQuantite);
