// The vocabulary of the list grid, its columns, its display tables and the screens that
// fill a list: cell coordinates, the grid's option sets, the draw states, what one cell
// shows (TypeInfosCell), how one grouped or tree row is drawn (TypeInfoCumul), picture
// descriptors, the list's event signatures and its exception. Plain values, copied whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/framework/DateFormat.h"
#include "console/framework/Type_FormatDureeEnChaine.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TypeInfo.h"
#include "platform/gui/Geometrie.h"
#include "platform/gui/Graphiques.h"

class THtmlDocument;


// A cell: column X and row Y, from 0; (-1, -1) is no cell.
struct TListCoord
{
  std::int32_t X = 0;
  std::int32_t Y = 0;
  static constexpr TListCoord Create(std::int32_t AX, std::int32_t AY) { return TListCoord{AX, AY}; }
  friend constexpr bool operator==(const TListCoord&, const TListCoord&) = default;
};

KV_ENUM(TListOption, std::uint8_t, goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect,
        goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goCellSelect, goThumbTracking)
using TListOptions = TEnsemble<TListOption>;
inline constexpr TListOptions OptionsListeParDefaut{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                                                    goThumbTracking};

KV_ENUM(TORBOption, std::uint8_t, AvecMultiSelec, AvecDragMulti, AvecCreation, AvecSuppression, AvecModification,
        SansSelection, AvecDragDrop, AvecSelectionFixedCol)
using TORBOptions = TEnsemble<TORBOption>;

KV_ENUM(TORBDrawState, std::uint8_t, gdSelected, gdFixed, gdAlternate1, gdAlternate2, gdNotEditable)
using TListORBDrawState = TEnsemble<TORBDrawState>;

enum TypeTotalStyle : std::uint8_t { tsDarkTotal, tsLightTotal, tsAverage };
enum TypeActionEdition : std::uint8_t { aeDblClick, aeClick, aeAucune };
enum TypeCellSelectKind : std::uint8_t { ctkRow, ctkCol, ctkCell, ctkNoSelection };
enum TypeSelectRectDrawing : std::uint8_t { srdCellOverlay, srdLeftColOverlay, srdLeftColFixedDraw };
enum TDropTargetInfo : std::uint8_t { dtiExchangePos, dtiReceiveDrop, dtiOuterDrop };
enum TPicTextPosition : std::uint8_t { ptpLeftPicCenterTxt, ptpRightPicCenterTxt, ptpCenterPicLeftTxt, ptpCenterPicRightTxt };
enum TypeCocheSelec : std::uint8_t {
  csPasDeCoche, csCocheVerteAvecCadre, csCocheGriseAvecCadre, csCocheVideAvecCadre, csCocheVerteInactiveAvecCadre,
  csCocheGriseInactiveAvecCadre, csCocheVideInactiveAvecCadre
};
enum TypeBoutonCumul : std::uint8_t { bcPlus };
enum TPictureKind : std::uint8_t { pkEmpty, pkVantor, pkShapeEF, pkShapeTxt, pkPng };

// A picture of a cell: a pictogram-font glyph, a PNG resource, or a shape behind a text.
struct TPictureInfo
{
  TypeInfoChar FInfoChar = TypeInfoChar::Empty();
  TypeCharShape FShape = csRect;
  std::string FText;  // resource name of a PNG, or the text drawn in a shape
  std::string FHint;
  TypeSurface FSurface = sEncadree;
  TypePerimetre FPerimetre = pLisere;
  TPictureKind FKind = pkEmpty;
  TCtrlColors FColors;
  TVerticalAlignment FVAlign = taAlignTop;

  static TPictureInfo CreatePng(const std::string& AResName, const std::string& AHint, TVerticalAlignment AVAlign);
  static TPictureInfo CreateVantorFont(const TypeInfoChar& AInfoChar, TVerticalAlignment AVAlign);
};

KV_ENUM(TypeDrawCell, std::uint8_t, dwDefault, dwTexte, dwNombre, dwDate, dwTime, dwTotal, dwImage, dwVantorFont,
        dwHtml, dwDuree, dwCoche, dwValTexte, dwPicsCombi, dwTel, dwMail, dwLink)

// What one cell shows. dwDefault: no descriptor, the column draws the cell itself.
// Every Create... empties the whole record first, then sets the fields it names.
struct TypeInfosCell
{
  using TypeDrawCell = ::TypeDrawCell;

  TypeDrawCell FDrawCell = dwDefault;
  THtmlDocument* FHtmlDoc = nullptr;  // borrowed: the cell never frees it
  TypeTotalStyle FTotalStyle = tsDarkTotal;
  std::string FToString;  // the text once computed; ToString returns it from then on
  std::string FTexte;
  std::string FSuffix;
  std::string FPrefix;
  std::string FHint;
  std::string FHintPng;
  std::string FNomRes;
  double FValue = 0.0;
  TypeDateTimeFormat FDateFormat;
  std::int32_t FPrecision = 0;
  TAlignment FTxtHAlign = taLeftJustify;
  TRef<IOutilDureeCP> FIOutilDuree;
  bool FAvecFormatDuree = false;
  TypeFormatDureeEnChaine FFormatDuree = fdcHeuresMinutes;
  std::vector<TPictureInfo> FLeftPictures;
  std::vector<TPictureInfo> FRightPictures;
  std::vector<TPictureInfo> FCenterPictures;
  bool FCocheFille = false;
  TypeCocheSelec FTypeCoche = csPasDeCoche;
  TRect FCellRect{};
  TFontStyles FFontStyle = 0;
  TColor FFontColor = 0;
  TAlignment FSinglePicHAlign = taLeftJustify;
  TPictureInfo FSinglePictureInfo;
  bool Alterne = false;  // set by the painter

  static TypeInfosCell DefaultInfoCell(const TRect& ARect);
  static TypeInfosCell CreateStd(const std::string& ATexte, TAlignment ATxtAlign, const std::string& AHint);
  static TypeInfosCell CreateNombre(double AValue, std::int32_t APrecision);
  static TypeInfosCell CreateDate(TDateTime ADate, TypeDateTimeFormat AFormat);
  static TypeInfosCell CreateTime(TDateTime ATime);
  static TypeInfosCell CreateImage(const std::string& ANomRessource, TAlignment APicHAlign, const std::string& AHint,
                                   TVerticalAlignment APicVAlign, const std::string& ATexte, TAlignment ATxtHAlign);
  static TypeInfosCell CreateVantorFontInfos(const TypeInfoChar& AInfoChar, TAlignment APicHAlign,
                                             TVerticalAlignment APicVAlign, const std::string& ATexte,
                                             TAlignment ATxtHAlign);
  static TypeInfosCell CreateHtmlStd(const std::string& AHTML);
  static TypeInfosCell CreateHtmlCache(THtmlDocument* ADoc);
  static TypeInfosCell CreateValTexte(double AValue, const std::string& ASuffix, const std::string& AOrigin,
                                      std::int32_t APrecision);
  // What a typed or displayed text holds: a number, a date, a time, a number with its
  // unit, else a text. Read with the separator found in the text; no process-wide
  // setting is touched.
  static TypeInfosCell CreateDepuisChaine(const std::string& AChaine);

  // The text of the cell, computed once and cached.
  const std::string& ToString();
  // An HTML cell's text marked for the hint window to render it as HTML; ToString otherwise.
  std::string ToHint();
  void SetFontStyle(TFontStyles AStyle);
  void SetTxtHAlign(TAlignment AAlign) { FTxtHAlign = AAlign; }
};

enum TypeCelluleCumul : std::uint8_t { ccNonDefinie, ccPremiereCelluleDeNiveau, ccRepetition };
enum TypeDessinCumul : std::uint8_t { dcLigne, dcLigneCustom, dcTitre, dcCellule, dcCustom };
KV_ENUM(TypeOptionCumul, std::uint8_t, ocSelectionnable, ocEditable, ocDeployable, ocDraggable)
using TypeOptionsCumul = TEnsemble<TypeOptionCumul>;

// How one row of a grouped or tree list is drawn and what it allows.
struct TypeInfoCumul
{
  bool FEstDeploye = false;
  std::int32_t FLevel = 0;     // 1 = top level
  std::int32_t FLevelMax = 0;  // number of levels of the list
  TypeCelluleCumul FCelluleCumul = ccNonDefinie;
  std::string Texte;
  TypeDessinCumul DessinCumul = dcLigne;
  TypeOptionsCumul OptionsCumul;
  std::int32_t CustomColIndex = -1;
  std::int32_t CustomIndentNegatif = 0;
  std::vector<TypeBoutonCumul> BoutonsCumul;
  bool AvecCouleurs = false;
  std::uint32_t NumeroArticle = 0;  // set by the grid

  // FCelluleCumul and NumeroArticle keep their values. Level 0 of a list with levels
  // becomes level 1 of at least 2.
  void CreateLevel(bool AEstDeploye, std::int32_t ALevel, std::int32_t ALevelMax, TypeDessinCumul ADessinCumul);
  void CreateLigneSeule(bool AEstDeploye, TypeDessinCumul ADessinCumul) { CreateLevel(AEstDeploye, 1, 2, ADessinCumul); }
  void DeclarerTypeCellule(TypeCelluleCumul ATypeCelluleCumul) { FCelluleCumul = ATypeCelluleCumul; }
  bool EstDeployable() const
  {
    return OptionsCumul.Contient(ocDeployable) && DessinCumul != dcTitre && FLevel < FLevelMax;
  }
  bool EstDeploye() const { return FEstDeploye; }
  std::int32_t Level() const { return FLevel; }
  std::int32_t LevelMax() const { return FLevelMax; }
  TypeCelluleCumul CelluleCumul() const { return FCelluleCumul; }
};

// Events of the list; the sender is the list that raises them.
using TMovedEvent = std::function<void(TObject* Sender, std::int32_t FromIndex, std::int32_t ToIndex)>;
using TCountEvent = std::function<void(TObject* Sender)>;
using TTopLeftEvent = std::function<void(TObject* Sender, TListCoord OldTopLeft, TListCoord NewTopLeft)>;
using TSelectCellEvent = std::function<void(TObject* Sender, std::int32_t Col, std::int32_t Row, bool& CanSelect)>;
using TORBDrawCellEvent =
    std::function<void(TObject* Sender, std::int32_t Col, std::int32_t Row, TRect& Rect, TListORBDrawState State)>;
using TSizeEvent = std::function<void(TObject* Sender, std::int32_t Numero)>;
using TOnCalcColWidth = std::function<void(TObject* Sender, std::int32_t ACol, std::int32_t& AColWidth, bool& AAccept)>;
using TRequeteEvent = std::function<bool(TObject* Sender, TListCoord Cellule)>;
using TCreationEvent = std::function<bool(TObject* Sender)>;
using TParseurEvent = std::function<std::int32_t(TObject* Sender, const std::string& Chaine)>;
using TChaineEvent = std::function<std::string(TObject* Sender, std::int32_t ACol, std::int32_t ARow)>;
using TDeploiementEvent = std::function<void(TObject* Sender, bool ADeployer)>;
using TProcBoutonClick =
    std::function<void(TObject* ASender, std::uint32_t ANumero, TypeBoutonCumul ABouton, const TRect& ABoundsRect)>;
using TFuncBoutonHint = std::function<std::string(std::uint32_t ANumero, TypeBoutonCumul ABouton)>;
using TAutoriserSizeEvent = std::function<void(TObject* Sender, std::int32_t ACol, bool& AAccept)>;
using TAutoriserMoveEvent = std::function<bool(TObject* Sender, std::int32_t ACol, std::int32_t APosColDest)>;
using TSurAccederHintEvent = std::function<std::string(TObject* Sender, std::int32_t AColonne, std::int32_t ALigne,
                                                       const std::string& ANomCol, std::int32_t& ALargeurSup)>;
using TSurForcerHintEvent = std::function<bool(TObject* Sender, std::int32_t ANumLigne, const std::string& ANomCol)>;

KV_EXCEPTION_SIMPLE(EInvalidListOperation, Exception)
