// Colours as the control library counts them: 0x00BBGGRR, red in the lowest byte.
// Values with the high byte 0xFF are system colours (the low byte names the role);
// they and clNone resolve through the application's palette when painted.
#pragma once

#include <cstdint>
#include <string>

using TColor = std::int32_t;

constexpr TColor RGB(std::uint8_t ARouge, std::uint8_t AVert, std::uint8_t ABleu)
{
  return static_cast<TColor>(ARouge | (AVert << 8) | (ABleu << 16));
}
// From the usual #RRGGBB writing.
constexpr TColor CouleurHex(std::uint32_t ARrggbb)
{
  return RGB(static_cast<std::uint8_t>(ARrggbb >> 16), static_cast<std::uint8_t>(ARrggbb >> 8),
             static_cast<std::uint8_t>(ARrggbb));
}
constexpr std::uint8_t RougeDe(TColor A) { return static_cast<std::uint8_t>(A); }
constexpr std::uint8_t VertDe(TColor A) { return static_cast<std::uint8_t>(A >> 8); }
constexpr std::uint8_t BleuDe(TColor A) { return static_cast<std::uint8_t>(A >> 16); }

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;

constexpr bool EstCouleurSysteme(TColor A) { return (static_cast<std::uint32_t>(A) & 0xFF000000u) == 0xFF000000u; }

// A constant's name (clBlack, clWindowText...) or "$" and eight hexadecimal digits.
std::string ColorToString(TColor ACouleur);
// The plain RGB value; system colours from the application's palette, clNone as white.
TColor ColorToRGB(TColor ACouleur);
