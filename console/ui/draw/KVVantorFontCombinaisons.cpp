/*
 * Builds and updates pictogram descriptors and turns them into the string to draw. The factories
 * all start from CreateBasic, so they share its neutral background and lack of overlay, then set
 * only the fields of their own variant. CharsString supplies the main text to the drawing
 * routines.
 */
#include "console/ui/draw/KVVantorFontCombinaisons.h"

#include <QString>

TypeInfoChar TypeInfoChar::CreateBasic(TypeCodeChar ACodeChar, TColor AColor, TypeVantorFontState AState,
                                       TypeVantorFontRatio ARatio)
{
  TypeInfoChar r;
  r.FCodeChar = ACodeChar;
  r.FontColor = AColor;
  // The field's own default is clBlack, which the drawing would paint as a background.
  r.BkgColor = clNone;
  r.PictoState = AState;
  r.FSuperposition = fsNone;
  r.FRatio = ARatio;
  return r;
}

TypeInfoChar TypeInfoChar::CreateBaseString(const std::string& AVantorString, TColor AColor,
                                            TypeVantorFontState AState)
{
  // With code 0 and an empty string the result counts as uninitialised.
  TypeInfoChar r = CreateBasic(0, AColor, AState, rNormal);
  if (!AVantorString.empty()) r.FVantorString = AVantorString;
  return r;
}

TypeInfoChar TypeInfoChar::CreateFull(TypeCodeChar ACodeChar, TypeVantorFontSuperposition ASuperposition,
                                      std::uint8_t ASupVAlign, TypeVantorFontColor ASuperposColor,
                                      TypeVantorFontState AState)
{
  TypeInfoChar r = CreateBasic(ACodeChar, clNone, AState, rNormal);
  r.FSuperposition = ASuperposition;
  r.FSupVAlign = ASupVAlign;
  r.SuperposClr = ASuperposColor;
  return r;
}

TypeInfoChar TypeInfoChar::CreateFullSupText(TypeCodeChar ACodeChar, const std::string& ASuperposText,
                                             std::uint8_t ASupVAlign, TypeVantorFontColor ASuperposColor,
                                             TypeVantorFontState AState)
{
  // The kind stays fsNone; the text alone is enough for an overlay to be drawn.
  TypeInfoChar r = CreateBasic(ACodeChar, clNone, AState, rNormal);
  r.FSuperpositionText = ASuperposText;
  r.SuperposClr = ASuperposColor;
  r.FSupVAlign = ASupVAlign;
  return r;
}

bool TypeInfoChar::UpdateSuperposition(TypeVantorFontSuperposition ASuperposition, TypeVantorFontColor ASuperposColor,
                                       std::uint8_t ASupVAlign)
{
  // fcNone means keep the colour: repeating the current kind and alignment with fcNone returns
  // false and leaves a red overlay red.
  const bool change = ASuperposition != FSuperposition || ASupVAlign != FSupVAlign ||
                      (ASuperposColor != fcNone && ASuperposColor != SuperposClr);
  if (change)
  {
    FSuperposition = ASuperposition;
    FSupVAlign = ASupVAlign;
    if (ASuperposColor != fcNone) SuperposClr = ASuperposColor;
  }
  return change;
}

// Code 0 must give an empty string, not a string holding a null character. 0xF00C gives the three
// bytes EF 80 8C.
std::string TexteCodeChar(TypeCodeChar ACode) { return ACode == 0 ? std::string() : QString(QChar(ACode)).toStdString(); }

std::string TypeInfoChar::CharsString() const { return FVantorString.empty() ? TexteCodeChar(FCodeChar) : FVantorString; }
