// The pictogram descriptor TypeInfoChar that controls, list cells, menus and HTML views
// pass around: a glyph of the pictogram font (or a short string), an optional glyph or
// short text superposed in a corner, colours and a state. Alignments are numbers as in
// AlignRect: horizontal 0 left, 1 right, 2 centre; vertical 0 top, 1 bottom, 2 centre.
#pragma once

#include <cstdint>
#include <string>

#include "console/ui/draw/KVVantorFontCodes.h"
#include "framework/core/TypeInfo.h"
#include "platform/gui/Couleurs.h"

enum TypeVantorFontColor : std::uint8_t { fcNone, fcRed, fcGreen, fcBlue, fcOrange, fcGrayed, fcBaseColor };
enum TypeVantorFontState : std::uint8_t { efsNormal, efsDisabled, efsDown };
enum TypeVantorFontRatio : std::uint8_t { rGrand, rNormal, rMoyen, rPetit };

KV_ENUM(TypeVantorFontSuperposition, std::uint8_t, fsNone, fsCheckNone, fsCheckPartial, fsCheckAll, fsDelete, fsLock,
        fsUnlock, fsAsterisk, fsQuestion, fsExclamation, fsExclamationRond, fsInformation, fsMail, fsPJ, fsIndividu,
        fsNet, fsPastille, fsNePasDeranger, fsCircle, fsAjouter, fsLien, fsEtoile, fsRepeat, fsRefresh, fsResizeV,
        fsResizeH, fsArrowLeft, fsArrowRight, fsArrowUp, fsArrowDown, fsConfig, fsVS, fsHeure, fsParam, fsAbsent,
        fsEntreprise, fsReply, fsEditer, fsLoupe, fsEleve, fsSablier, fsAlternance, fsPourCent, fsListe, fsCloche,
        fsLaurier, fsPremierSecours, fsSensInterdit, fsFicheTVide, fsFicheTPleine, fsMegaphone, fsJeuExterieur,
        fsBulleVide, fsDeploye, fsReploye, fsPartage)

inline constexpr std::int32_t NOMBRE_SUPERPOSITIONS = 56;
inline constexpr std::uint8_t SUP_VALIGN_HAUT = 0, SUP_VALIGN_BAS = 1, SUP_VALIGN_CENTRE = 2;

struct TypeInfoChar
{
  TypeCodeChar FCodeChar = 0;  // 0 when the pictogram is a string
  TypeVantorFontSuperposition FSuperposition = fsNone;
  std::uint8_t FSupVAlign = SUP_VALIGN_HAUT;
  std::string FSuperpositionText;  // a short text superposed instead of a glyph
  std::string FVantorString;       // several glyphs (or any text) drawn instead of FCodeChar
  TypeVantorFontRatio FRatio = rGrand;
  TColor FontColor = clBlack;  // clNone: the canvas font colour
  TColor BkgColor = clBlack;   // clNone: no background
  TypeVantorFontColor SuperposClr = fcNone;
  TypeVantorFontState PictoState = efsNormal;
  std::string HintCommentaire;

  static TypeInfoChar CreateBasic(TypeCodeChar ACodeChar, TColor AColor, TypeVantorFontState AState,
                                  TypeVantorFontRatio ARatio);
  static TypeInfoChar CreateBaseString(const std::string& AVantorString, TColor AColor, TypeVantorFontState AState);
  static TypeInfoChar CreateFull(TypeCodeChar ACodeChar, TypeVantorFontSuperposition ASuperposition,
                                 std::uint8_t ASupVAlign, TypeVantorFontColor ASuperposColor,
                                 TypeVantorFontState AState);
  static TypeInfoChar CreateFullSupText(TypeCodeChar ACodeChar, const std::string& ASuperposText,
                                        std::uint8_t ASupVAlign, TypeVantorFontColor ASuperposColor,
                                        TypeVantorFontState AState);
  static TypeInfoChar Empty() { return CreateBasic(0, clNone, efsNormal, rNormal); }

  // Stores the kind and alignment, and the colour unless fcNone; true when any changed.
  bool UpdateSuperposition(TypeVantorFontSuperposition ASuperposition, TypeVantorFontColor ASuperposColor,
                           std::uint8_t ASupVAlign);
  // Every field zero, strings empty.
  void Reset() { *this = TypeInfoChar(); }
  bool Initialized() const { return FCodeChar != 0 || !FVantorString.empty(); }
  // FVantorString when set, else the glyph as UTF-8.
  std::string CharsString() const;

  // FRatio, BkgColor and HintCommentaire are not compared.
  friend bool operator==(const TypeInfoChar& A, const TypeInfoChar& B)
  {
    return A.FCodeChar == B.FCodeChar && A.FSuperposition == B.FSuperposition && A.FSupVAlign == B.FSupVAlign &&
           A.FSuperpositionText == B.FSuperpositionText && A.FVantorString == B.FVantorString &&
           A.FontColor == B.FontColor && A.SuperposClr == B.SuperposClr && A.PictoState == B.PictoState;
  }
};

// A glyph code as UTF-8.
std::string TexteCodeChar(TypeCodeChar ACode);
