// What the controls have drawn, for the console's structure spy: PNG resource names,
// pictogram strings and raw texts, each kept once. Nothing is recorded unless the
// library option EspionStructureKovalin is on. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/database/TypeListe.h"

class TDebuggerListeImage
{
public:
  enum TDebugType : std::uint8_t { dtVantorChar, dtPng, dtTextBrut };

  TDebuggerListeImage() = delete;
  static void TraceImgRessource(std::string_view AImgRes);
  static void TraceTexteBrut(std::string_view ATexte);
  static void TraceVantorFontChar(std::string_view AChars);
  static void Reset();
  // The strings recorded under a kind (empty when none).
  static TypeEnsemble<std::string> Ensemble(TDebugType AType);
  // The glyph name of a code point of the pictogram font, empty outside its table.
  static std::string_view NomGlyphe(char16_t ACode);
};
