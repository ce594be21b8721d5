/*
 * Files strings into one of three sets held in a function-local static. The tracing calls differ
 * just in the kind they pass to Tracer, which does the filtering; Ensemble reads a set and Reset
 * empties them.
 */
#include "console/ui/draw/TracePngEcran.h"

#include <array>

#include "console/ui/draw/KVVantorFontCodes.h"
#include "framework/core/OptionsKovalin.h"

namespace
{
// The process's record, one set per kind; it lives as long as the program.
std::array<TypeEnsemble<std::string>, 3>& Ensembles()
{
  static std::array<TypeEnsemble<std::string>, 3> ensembles;
  return ensembles;
}

void Tracer(TDebuggerListeImage::TDebugType AType, std::string_view ATexte)
{
  // Tested before the std::string is built, so tracing allocates nothing while the option is off.
  if (!OptionsLibrairies.EspionStructureKovalin || ATexte.empty()) return;
  // The enum value is the array index: a new kind needs a larger array.
  Ensembles()[AType].Add(std::string(ATexte));
}
}  // namespace

void TDebuggerListeImage::TraceImgRessource(std::string_view AImgRes) { Tracer(dtPng, AImgRes); }
void TDebuggerListeImage::TraceTexteBrut(std::string_view ATexte) { Tracer(dtTextBrut, ATexte); }
void TDebuggerListeImage::TraceVantorFontChar(std::string_view AChars) { Tracer(dtVantorChar, AChars); }

void TDebuggerListeImage::Reset()
{
  for (auto& e : Ensembles()) e = TypeEnsemble<std::string>();
}

TypeEnsemble<std::string> TDebuggerListeImage::Ensemble(TDebugType AType) { return Ensembles()[AType]; }

std::string_view TDebuggerListeImage::NomGlyphe(char16_t ACode) { return NomGlyphePictogramme(ACode); }
