// Every size of the control library is designed at 96 pixels per inch. Qt already
// scales by the device pixel ratio; these routines scale by the logical DPI, which Qt
// leaves to the program. Also the default state of a freshly created control.
#pragma once

#include <cstdint>

#include "console/ui/controls/KVControle.h"

// The logical DPI of the main form's screen, else of the primary screen; never cached.
std::int32_t DPICourant();
bool EstHautDPI();
// Trunc(AValeur × DPI / 96), in floating point.
std::int32_t ScaleToDPI(std::int32_t AValeur);
std::int32_t ScaleToGivenDPI(std::int32_t AValeur, std::int32_t ADPI);
// Scaled by the height of "0" in the standard font at the current DPI over its 14
// pixels at 96; unchanged at 96 DPI and below.
std::int32_t ScaleToFontHeight(std::int32_t AValeur);
std::int32_t HauteurStandardDPI();
// The height of a menu's check mark for the main form.
std::int32_t HauteurCocheMenuDPI();

// Each does nothing for nil.
void PreparerControleSkin(TKVControle* AControle, TStyleElements AElements);
void PreparerControleSkinTailleDefaut(TKVControle* AControle, TStyleElements AElements);
void PreparerBoutonSkin(TKVControle* AControle);
// A form back to the library's look: background of the mode, standard font 11 pixels high.
void AppliquerAspectStandard(TKVControle* AForme);
// The forms' standard font (11 pixels high at 96 DPI, scaled to the current DPI).
TFont PoliceStandardForme();
// The forms' standard font made the application's: Qt's own widgets (line edits, combo
// boxes, menus) take it, style sheet or not.
void AppliquerPoliceApplication();

// A size pair that remembers the DPI at which each side was set, and reads it back at
// the control's current DPI.
class TypeTailleCibleDPI
{
public:
  explicit TypeTailleCibleDPI(TKVControle* AControle);

  void SetLargeur(std::int32_t AValeur);
  void SetHauteur(std::int32_t AValeur);
  std::int32_t GetLargeur() const;
  std::int32_t GetHauteur() const;
  std::int32_t PPILargeur() const { return FPPILargeur; }
  std::int32_t PPIHauteur() const { return FPPIHauteur; }

private:
  std::int32_t Lire(std::int32_t AValeur, std::int32_t APPI) const;
  std::int32_t PPIEnregistrement() const;

  std::int32_t FPPILargeur;
  std::int32_t FPPIHauteur;
  std::int32_t FLargeur = 0;
  std::int32_t FHauteur = 0;
  TKVControle* FControle;  // owns the pair
};
