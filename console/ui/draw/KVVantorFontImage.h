// A control that shows one pictogram, in a square centred horizontally and placed
// vertically in it; greyed while the control is disabled. A new control shows the bug
// glyph (C_icon_bug).
#pragma once

#include <cstdint>

#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"

class TKVVantorFontImage : public TKVCustomDrawingZone
{
  KV_CLASSE(TKVVantorFontImage, TKVCustomDrawingZone)
  explicit TKVVantorFontImage(QWidget* AParent = nullptr);

  bool Encadre() const { return FEncadre; }
  void SetEncadre(bool AValeur);
  // 0: the smaller side of the control.
  std::uint16_t GlyphSize() const { return FGlyphSize; }
  void SetGlyphSize(std::uint16_t AValeur);
  // 0 top, 1 bottom, 2 centre.
  std::int32_t VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(std::int32_t AValeur);
  const TypeInfoChar& InfoChar() const { return FInfoChar; }
  void SetInfoChar(const TypeInfoChar& AInfo);
  void SetCodeChar(TypeCodeChar ACode, TColor ACouleur);
  // A change of DPI: a set glyph size is rescaled by AM / AD.
  void ChangeScale(std::int32_t AM, std::int32_t AD);

protected:
  void Dessiner() override;

private:
  bool FEncadre = false;
  std::uint16_t FGlyphSize = 0;
  std::int32_t FVerticalAlignment = 2;
  TypeInfoChar FInfoChar;
};
