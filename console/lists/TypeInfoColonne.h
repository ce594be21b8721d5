// The base of every column of a console list: its name, titles, width rules and
// editability, and the questions the grid asks it about its cells (draw yourself, give
// a cell descriptor, draw your title, start editing, fixed bottom row and right column).
// The base answers neutrally; the grid's columns (TAbstractInfoColonne) and the screens'
// columns refine it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "console/lists/TypesListeKovalin.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "platform/gui/Graphiques.h"

class TCanvas;
class TGraphic;
enum TypeToucheDeValidation : std::uint8_t;

KV_ENUM(TColonneBorder, std::uint8_t, cbLeft, cbRight)

// The collaborators a column may take when it is created, by class (the list it draws
// for under TKVSkinListe). Borrowed objects.
using TDictionnaireObjets = std::unordered_map<TClass, TObject*>;
using TColonneBorders = TEnsemble<TColonneBorder>;

class TAbstractInfoColonneBase : public TObject
{
  KV_CLASSE(TAbstractInfoColonneBase, TObject)
  // Name, titles, width in pixels at 96 DPI, hint, always-visible, title picture.
  TAbstractInfoColonneBase(const std::string& ANom, const std::string& ATitreCourt, const std::string& ATitreLong,
                           std::int32_t ALargeur, const std::string& AHint, bool AToujoursVisible, TGraphic* AImage);
  // The width in "0" characters: the width is set when the column joins a grid.
  TAbstractInfoColonneBase(const std::string& ANom, const std::string& ATitreCourt, const std::string& ATitreLong,
                           const std::string& AHint, std::int32_t ANombreDefaultChar, bool AToujoursVisible,
                           TGraphic* AImage);
  // The width of a sample text (and of the bold short title).
  TAbstractInfoColonneBase(const std::string& ANom, const std::string& ATitreCourt, const std::string& ATitreLong,
                           const std::string& AChaineLargeurInitialeUC, const std::string& AHint, bool AToujoursVisible,
                           TGraphic* AImage);
  // Name and width only; no titles.
  TAbstractInfoColonneBase(const std::string& ANom, std::int32_t ALargeur, const std::string& AHint);
  ~TAbstractInfoColonneBase() override = default;

  virtual void InitialiserDefauts();
  virtual TCanvas* GetCanvas() { return nullptr; }
  virtual bool GetEditable() { return FEditable; }
  virtual void SetFixed(bool AValue);
  virtual std::int32_t GetLargeurDefaultAuDPI() { return 0; }
  virtual bool EstDansRetraitNiveau(std::uint32_t, std::int32_t, const TypeInfoCumul&) { return false; }
  virtual bool EstCelluleNiveau(std::uint32_t, std::int32_t, const TypeInfoCumul&) { return false; }
  virtual std::string HintCelluleTitre() { return FDefaultHintCelluleTitre; }
  // False: the column draws its cells itself.
  virtual bool GetInfosCell(std::uint32_t, TListORBDrawState, TypeInfosCell&) { return false; }
  // What the painter asks: the cell, and the draw state the column may change (its own
  // alternate shading). GetInfosCell's answer with the state as given by default.
  virtual bool GetInfosCellAvecEtat(std::uint32_t ANumero, TListORBDrawState& AState, TypeInfosCell& ACell)
  {
    return GetInfosCell(ANumero, AState, ACell);
  }
  virtual void DessinerCellule(std::int32_t, std::int32_t, const TRect&, TListORBDrawState) {}
  virtual bool CompleterInfosCumul(std::uint32_t, TypeInfoCumul&, TypeInfosCell&) { return true; }
  // After the grouped-row rules painted a group cell: number, cell rectangle, line
  // rectangle, state, the group.
  virtual void DessinerCumulPersonnalise(std::uint32_t, const TRect&, const TRect&, TListORBDrawState,
                                         const TypeInfoCumul&)
  {
  }
  virtual void DessinerCelluleTitre(std::int32_t, std::int32_t, const TRect&, TListORBDrawState) {}
  virtual void DessinerCelluleCreation(std::int32_t, std::int32_t, const TRect&, TListORBDrawState) {}
  virtual bool EditableAvecProcedureEdition() { return GetEditable(); }
  virtual TypeActionEdition GetActionEdition(std::uint32_t, std::int32_t) { return aeDblClick; }
  // The column's in-place edit of cell (ACol, ARow): AKind comes in as tvRetour and
  // leaves as the key that ended the input; AContinue asks the loop to go on.
  virtual void AppliquerProcedureEdition(std::int32_t, std::int32_t, TypeToucheDeValidation&, bool&) {}
  // The cells of the list's fixed areas, drawn on the grid's current canvas: a fixed
  // bottom row's title part and cell (ACol counted from the rows' title columns, ARow
  // the bottom row), a fixed right column's title and cell (ACol the right column,
  // ARow the grid row, continuing after the grid's rows for its footer cells).
  virtual void DessinerFixedBottomRowTitre(std::int32_t, std::int32_t, const TRect&, TListORBDrawState) {}
  virtual void DessinerFixedBottomRow(std::int32_t, std::int32_t, const TRect&, TListORBDrawState) {}
  virtual void DessinerFixedRightColTitre(std::int32_t, std::int32_t, const TRect&, TListORBDrawState) {}
  virtual void DessinerFixedRightCol(std::int32_t, std::int32_t, const TRect&, TListORBDrawState) {}
  virtual std::string HintFixedBottomRow(std::int32_t) { return {}; }
  virtual std::string HintFixedRightCol(std::int32_t) { return {}; }
  // The pointer over a cell of the list's fixed areas: a double click on it, and the
  // cursor (a TCursor, 0 the default) shown when the pointer enters it.
  virtual void DoubleClickFixedBottomRow(std::int32_t, std::int32_t) {}
  virtual void DoubleClickFixedRightCol(std::int32_t, std::int32_t) {}
  virtual std::int16_t GetFixedBottomCursor(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
  virtual std::int16_t GetFixedRightCursor(std::int32_t, std::int32_t, std::int32_t, std::int32_t) { return 0; }
  // Takes the column's collaborators from the dictionary (AObjets may be nullptr).
  virtual void RecupererObjets(const TDictionnaireObjets*) {}

  // Both titles; an empty one takes the other's value.
  void AffecterTitres(const std::string& ATitreCourt, const std::string& ATitreLong);
  void SetNombreDefaultChar(std::int32_t AValue);
  std::int32_t NombreDefaultChar() const { return FNombreDefaultChar; }
  void SetLargeurLuePersistance() { FLargeurLuePersistance = true; }
  bool LargeurLuePersistance() const { return FLargeurLuePersistance; }
  std::int32_t LargeurDefautDPI96() const { return FLargeurDefautDPI96; }
  bool Fixed() const { return FFixed; }
  void SetEditable(bool AValue) { FEditable = AValue; }
  const TRect& DisplayRect() const { return FRect; }
  void SetDisplayRect(const TRect& ARect) { FRect = ARect; }
  TGraphic* Image() const { return FImage; }
  TPicTextPosition TitrePicTxtPosition() const { return FTitrePicTxtPosition; }
  // The title's pictogram; none (no glyph) by default.
  const TypeInfoChar& VantorFont() const { return FVantorFont; }
  void SetVantorFont(const TypeInfoChar& AValue) { FVantorFont = AValue; }

  std::int32_t NombreMinChar = 3;
  std::int32_t NombreMaxChar = 100;
  TypeInfosCell ChaineTypeCol;  // a typical cell whose text sets the default width
  std::string Nom;
  std::int32_t Largeur = 0;
  std::int32_t LargeurMM = 0;
  std::string ChaineLargeurInitialeUC;  // a sample text that sets the default width
  std::int32_t Numero = 0;              // from 1 in the grid's creation order; 0 before
  bool Autorisee = false;
  std::string TitreCourt;
  std::string TitreLong;
  bool ToujoursVisible = false;
  TColonneBorders Borders;
  bool DrawLines = true;
  bool DrawTitleLine = true;

protected:
  TAbstractInfoColonneBase() = default;
  bool FLargeurLuePersistance = false;
  std::int32_t FLargeurDefautDPI96 = 0;
  std::string FDefaultHintCelluleTitre;
  std::int32_t FNombreDefaultChar = 0;

private:
  bool FEditable = false;
  bool FFixed = false;
  TRect FRect{};
  TGraphic* FImage = nullptr;  // not owned
  TPicTextPosition FTitrePicTxtPosition = ptpRightPicCenterTxt;
  TypeInfoChar FVantorFont;
};
