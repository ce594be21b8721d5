// The grid's cell paint procedures: the named routines every cell of a console list is
// drawn through (text, title, grouping, total, HTML, picture, pictogram and check-mark
// cells), their metrics and the export routines that send a cell's text to the
// recording canvas instead of painting it. The services they share with the paint cycle
// (colours by state, the paint spy, search words, hint zones, painted HTML documents)
// are the grid's.
// TKovalinListe derives from TPeintureCellules, so the procedures are the grid's own:
// column descriptors call them on their grid from their drawing hooks.
// Every procedure fills the background it owns, sets the canvas font and colours it
// needs (nothing is restored unless said), draws on the grid's current canvas and
// returns the rectangle its content covers. On the export canvas it draws nothing and
// records its text.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/html/KVHTMLUtils.h"
#include "console/lists/TypesListeKovalin.h"
#include "console/lists/grid/KVCanvasExport.h"
#include "console/ui/skin/TypeJeuCouleur.h"

class TKovalinListe;
class THtmlDocument;
class THtmlContent;

// What a picture cell gave its text and its picture.
struct TResultatImageCellule
{
  TRect TextRect{};
  TRect PicRect{};
  bool Compressed = false;  // too narrow for picture, text and margins side by side
};

struct TResultatImageTitre
{
  TRect TextRect{};
  TRect PicRect{};
  bool Compressed = false;
  bool TextWrapped = false;
};

// The margin argument that asks for the cell padding.
inline constexpr std::int32_t MARGE_CELLULE = -1;

class TPeintureCellules
{
public:
  TPeintureCellules();
  virtual ~TPeintureCellules();
  TPeintureCellules(const TPeintureCellules&) = delete;
  TPeintureCellules& operator=(const TPeintureCellules&) = delete;

  // --- Metrics (device pixels, recomputed at each call).
  // n pixels designed at 96 DPI, scaled to the grid's density and zoom.
  std::int32_t ScaleListe(std::int32_t N) const;
  // A size already in device pixels, times the zoom.
  std::int32_t ZoomListe(std::int32_t N) const;
  std::int32_t GetMargeCellule() const { return ScaleListe(4); }
  std::int32_t GetMargeImage() const { return ScaleListe(2); }
  std::int32_t GetMargeTitreImage() const { return ScaleListe(3); }
  // The extent of "0" in the current canvas font.
  TSize MesurerChiffre();
  // The list font (regular) or the title font (bold, one size up) on the current canvas.
  void PreparerPoliceCellule();
  void PreparerPoliceTitre();

  // --- Colours (the cell colours by state are the grid's).
  // The system highlight while the grid or its panel is active or an input is open on
  // it, else #6B6E77.
  TColor GetCouleurSelection() const;
  TColor CouleurLigneFixe() const;
  TColor CouleurFondOmbre() const;
  TColor CouleurTexteOmbre() const;
  TColor CouleurFondDesactive() const;
  TColor GetCouleurFondCumul(TListORBDrawState AState, std::int32_t ALevel, std::int32_t ALevelMax) const;
  TColor GetCouleurTexteCumul(TListORBDrawState AState, std::int32_t ALevel, std::int32_t ALevelMax) const;
  // A grouping line above the deepest level.
  static bool EstNiveauIntermediaire(std::int32_t ALevel, std::int32_t ALevelMax);
  // Leaves the colours as given for an unknown style.
  void GetCouleursTotal(TListORBDrawState AState, TypeTotalStyle AStyle, TColor& ABackground, TColor& ATextColor) const;
  // The first data row is alternate 1.
  TListORBDrawState AjouterEtatAlterne(std::int32_t ARow, TListORBDrawState AState) const;

  // --- Paint spy: only the outermost procedure of a cell is named.
  void EntrerProcPeinture(const char* ANom);
  void SortirProcPeinture();
  // Before each cell.
  void ViderEspion();

  // --- Text procedures. Margin: left inset at 96 DPI, MARGE_CELLULE for the padding.
  void FillStdCell(const TRect& ARect, TListORBDrawState AState);
  TRect DrawStdCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                    TAlignment AHAlign = taLeftJustify, TFontStyles AFontStyle = 0, TColor AFontColor = clNone,
                    TBrushStyle ABrushStyle = bsSolid, TVerticalAlignment AVAlign = taAlignTop,
                    std::int32_t AMargin = MARGE_CELLULE);
  TRect DrawFixedCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                      TAlignment AHAlign = taLeftJustify, TFontStyles AFontStyle = 0, TColor AFontColor = clNone,
                      TBrushStyle ABrushStyle = bsSolid);
  TRect DrawShadeCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                      TAlignment AHAlign = taLeftJustify, TFontStyles AFontStyle = 0,
                      std::int32_t AMargin = MARGE_CELLULE);
  // AFontColor 0: automatic.
  TRect DrawStdCumul(const TRect& ARect, const std::string& AText, TListORBDrawState AState, std::int32_t ALevel,
                     std::int32_t ALevelMax, TAlignment AHAlign = taLeftJustify, TFontStyles AFontStyle = fsBold,
                     TColor AFontColor = 0);
  TRect DrawEditableCumul(const TRect& ARect, const std::string& AText, TListORBDrawState AState, TAlignment AHAlign,
                          std::int32_t ALevel, std::int32_t ALevelMax, TFontStyles AFontStyle = fsBold);
  void DrawDeactivatedCell(const TRect& ARect);
  // AFontColor clNone: the style's colour.
  TRect DrawTotalCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState, TAlignment AHAlign,
                      TypeTotalStyle ATotalStyle, TFontStyles AFontStyle = fsBold, TColor AFontColor = clNone);
  TRect DrawEditableTotalCell(const TRect& ARect, const std::string& AText, TListORBDrawState AState,
                              TAlignment AHAlign, TypeTotalStyle ATotalStyle, TFontStyles AFontStyle = fsBold,
                              TColor AFontColor = clNone);
  // AFrameColor clNone: no frame.
  TRect DrawTitleExt(const TRect& ARect, const std::string& AText, TColor AFrameColor = clNone,
                     TAlignment AHAlign = taCenter, TVerticalAlignment AVAlign = taVerticalCenter);
  TRect DrawTitle(const TRect& ARect, const std::string& ALongTitle, const std::string& AShortTitle = {});
  // A cell that looks like an input box inside a row-coloured frame.
  TRect DrawEditableBase(const TRect& ARect, const std::string& AText, TListORBDrawState AState, TColor ABackground,
                         TAlignment AHAlign, TColor AFontColor, TFontStyles AFontStyle);

  // --- Text layout and HTML cells.
  // Options: bit 0 one line, bit 1 no ellipsis.
  TRect DrawCellText(const TRect& ARect, const std::string& AText, TListORBDrawState AState, std::int32_t AMargin,
                     TAlignment AHAlign, TVerticalAlignment AVAlign, TFontStyles AFontStyle, std::uint8_t AOptions);
  TRect DrawStdHTML(const TRect& ARect, const std::string& AHtml, TListORBDrawState AState, bool ATransparent = false);
  // ANode, when given, is the part highlighted on a selected line. The grid lists the
  // document once laid out, and forgets it when it is destroyed.
  TRect DrawStdHTMLCache(const TRect& ARect, THtmlDocument* ADocument, TListORBDrawState AState,
                         THtmlContent* ANode = nullptr, bool ATransparent = false);
  // AMode: 0 an HTML text, 1 a cached document, 2 a plain text made HTML by DrawCellText.
  TRect DrawCellHtml(const TRect& ARect, THtmlDocument& ADocument, TListORBDrawState AState, THtmlContent* ANode,
                     std::int32_t AMode, bool ATransparent);
  // The one document the HTML cells and wrapped texts share.
  THtmlDocument& DocumentCellule();
  void SetHtmlCellule(const std::string& AHtml);
  void PreparerDocumentHtml(THtmlDocument& ADocument);
  std::int32_t GetHauteurHtml(std::int32_t AWidth, const std::string& AHtml);
  // False when the layout did not finish or some node is not fully visible.
  bool CalculerHauteurHtml(std::int32_t AWidth, const std::string& AHtml, std::int32_t& AHeight);
  std::int32_t GetHauteurTexte(std::int32_t AWidth, const std::string& AText);
  std::int32_t AjouterMargesHauteur(std::int32_t AHeight);
  static bool HauteurSuffisante(const TRect& ARect, std::int32_t AInset, std::int32_t ALineHeight);
  // The cell text as in-house HTML in a styled div (a marked text keeps its number).
  std::string ConstruireHtmlCellule(const std::string& AText, const TColorsArray& AColors, TFontStyles AFontStyle);
  std::string ConstruireHtmlCelluleDepuisHtml(const std::string& AHtml, const TColorsArray& AColors,
                                              TFontStyles AFontStyle, std::int32_t ANumber);
  // The rectangle an in-place input opens in over a cell.
  TRect GetRectSaisieCellule(std::int32_t ACol, std::int32_t ARow, std::int32_t AInset);
  TRect AjusterRectSurCellule(const TRect& ARect);
  bool EnPlacementSaisie() const { return FEnPlacementSaisie; }
  void TerminerPlacementSaisie() { FEnPlacementSaisie = false; }
  bool EstCelluleEnSaisie(std::int32_t ACol, std::int32_t ARow) const;
  bool EstCelluleSousSaisie(std::int32_t ACol, std::int32_t ARow) const;
  // False for a scrollable column left of the first visible one or beyond the last.
  template <class TInfosDessin>
  static bool EstColonneVisible(const TInfosDessin& AInfo, std::int32_t ACol)
  {
    return ACol < AInfo.Horz.NombreFixes || (ACol >= AInfo.Horz.Premiere && ACol <= AInfo.Horz.DerniereVisible);
  }
  // A cached document leaves the grid's painted documents when it is destroyed.
  void RetirerDocumentHtml(THtmlDocument* ADocument);

  // --- Picture, pictogram and check-mark cells.
  TResultatImageCellule DrawPicCell(const TRect& ARect, TGraphic* AGraphic, TListORBDrawState AState,
                                    TAlignment APicHAlign, TVerticalAlignment APicVAlign, const std::string& AText = {},
                                    TAlignment ATxtHAlign = taLeftJustify, TFontStyles AFontStyle = 0,
                                    TColor AFontColor = clNone, bool ATransparent = false);
  TResultatImageCellule DrawVantorFontCell(const TRect& ARect, const TypeInfoChar& AInfoChar, TListORBDrawState AState,
                                           TAlignment APicHAlign, TVerticalAlignment APicVAlign,
                                           const std::string& AText = {}, TAlignment ATxtHAlign = taLeftJustify,
                                           TFontStyles AFontStyle = 0, TColor AFontColor = clNone,
                                           bool ATransparent = false);
  TResultatImageCellule DrawPicShadeCell(const TRect& ARect, TGraphic* AGraphic, TAlignment APicHAlign,
                                         TVerticalAlignment APicVAlign, TListORBDrawState AState,
                                         const std::string& AText, TAlignment ATxtHAlign, TFontStyles AFontStyle,
                                         std::int32_t AMargin = MARGE_CELLULE);
  TResultatImageCellule DrawPicCumul(const TRect& ARect, TGraphic* AGraphic, TAlignment APicHAlign,
                                     TVerticalAlignment APicVAlign, TListORBDrawState AState, const std::string& AText,
                                     std::int32_t ALevel, std::int32_t ALevelMax, TAlignment ATxtHAlign);
  TResultatImageCellule DrawPicEditableCumul(const TRect& ARect, TGraphic* AGraphic, TAlignment APicHAlign,
                                             TVerticalAlignment APicVAlign, TListORBDrawState AState,
                                             const std::string& AText, std::int32_t ALevel, std::int32_t ALevelMax,
                                             TAlignment ATxtHAlign, TFontStyles AFontStyle);
  TResultatImageTitre DrawPicTitle(const TRect& ARect, TGraphic* AGraphic, TPicTextPosition APosition,
                                   const std::string& ALongTitle, const std::string& AShortTitle = {});
  TResultatImageTitre DrawVantorFontTitle(const TRect& ARect, const TypeInfoChar& AInfoChar,
                                          TPicTextPosition APosition, const std::string& ALongTitle,
                                          const std::string& AShortTitle = {});
  // ABackground clNone: the cell background of the state.
  TRect DrawVantorFontType(const TRect& ARect, const TypeInfoChar& AInfoChar, TListORBDrawState AState,
                           TAlignment AHAlign, TVerticalAlignment AVAlign, TColor ABackground = clNone);
  TRect DrawShapeVantorFont(const TRect& ARect, const TypeInfoChar& AInfoChar, TypeCharShape AShape,
                            const TCtrlColors& AColors, TypeSurface ASurface, TypePerimetre APerimetre,
                            TAlignment AHAlign, TVerticalAlignment AVAlign);
  TRect DrawShapeText(const TRect& ARect, const std::string& AText, TypeCharShape AShape, const TCtrlColors& AColors,
                      TypeSurface ASurface, TypePerimetre APerimetre, TAlignment AHAlign, TVerticalAlignment AVAlign);
  TRect DrawStdCoche(const TRect& ARect, TypeCocheSelec ATypeCoche, bool ASmall = false);
  TRect DrawStdCocheTitle(const TRect& ARect, TypeCocheSelec ATypeCoche);
  // The picture the image cache holds under that name; nullptr without a cache (the
  // cell is then drawn as text).
  static TGraphic* ImageDuCache(const std::string& ANom);
  // The image-cache names of a check mark; empty for none.
  static std::string NomImageCoche(TypeCocheSelec ATypeCoche, bool ASmall);
  // A square of side default row height − 2 × inset at the rectangle's top-left.
  TRect GetRectPictogramme(const TRect& ARect, TypeVantorFontRatio ARatio) const;

  // A pictogram's comment as a picture hint zone.
  void AjouterZoneHintPictogramme(const TypeInfoChar& AInfoChar, const TRect& ARect);

  // --- Export (the grid's CanvasSansHandle says an export pass runs).
  // The installed export canvas, nullptr when none.
  TCanvasExportCSV* CanvasExport();
  bool ExportHint();
  bool ExportCalcSize();
  // True while exporting: the text is recorded at (left + offset, top) and AOutRect
  // gets its extent; the caller then draws nothing.
  bool TexteExport(const TRect& ARect, TRect& AOutRect, std::int32_t AOffset, const std::string& AText,
                   TFontStyles AStyle, TColor AFontColor, TColor ABrushColor);
  bool TexteExportEnPoint(std::int32_t AX, std::int32_t AY, const std::string& AText, TFontStyles AStyle,
                          TColor AFontColor, TColor ABrushColor);

protected:
  // The export short-circuit: records the text, sets AResult, answers true.
  bool EnregistrerTexteExport(TRect& AResult, const TRect& ARect, std::int32_t AMargin, const std::string& AText,
                              TFontStyles AStyle, TColor AFontColor, TColor ABrushColor);

private:
  TKovalinListe& Grille();
  const TKovalinListe& Grille() const;
  TCanvas& Canvas();
  TResultatImageCellule DrawCellPicture(const TRect& ARect, TGraphic* AGraphic, const TypeInfoChar* AInfoChar,
                                        TAlignment APicHAlign, TVerticalAlignment APicVAlign, TListORBDrawState AState,
                                        const std::string& AText, TAlignment ATxtHAlign, TFontStyles AFontStyle,
                                        TColor AFontColor, bool ATransparent);
  TResultatImageTitre DrawCellPictureTitle(const TRect& ARect, TGraphic* AGraphic, const TypeInfoChar* AInfoChar,
                                           TPicTextPosition APosition, const std::string& ALongTitle,
                                           const std::string& AShortTitle);
  void DessinerImageTitre(const TRect& ABoite, TGraphic* AGraphic, const TypeInfoChar* AInfoChar, TAlignment AHAlign,
                          TResultatImageTitre& ARes);
  TRect DrawCellTextSurligne(const TRect& AR, const std::string& AText, TListORBDrawState AState,
                             TAlignment AHAlign, std::int32_t ALineHeight, bool& ATrouve);

  std::vector<THtmlDocument*> FDocumentsSuivis;  // whose destruction the grid hears
  std::unique_ptr<THtmlDocument> FDocumentCellule;
  bool FEnPlacementSaisie = false;
};

// Records the procedure's name in the spy for the time of a call.
class TProcPeinture
{
public:
  TProcPeinture(TPeintureCellules& AGrille, const char* ANom) : FGrille(AGrille) { FGrille.EntrerProcPeinture(ANom); }
  ~TProcPeinture() { FGrille.SortirProcPeinture(); }
  TProcPeinture(const TProcPeinture&) = delete;
  TProcPeinture& operator=(const TProcPeinture&) = delete;

private:
  TPeintureCellules& FGrille;
};

// One export pass of a grid: the recording canvas made from the grid's current canvas
// and installed as its current canvas; removed and freed at the end, whatever happens.
class TPasseExport
{
public:
  TPasseExport(TKovalinListe& AGrille, TModeExport AMode);
  ~TPasseExport();
  TPasseExport(const TPasseExport&) = delete;
  TPasseExport& operator=(const TPasseExport&) = delete;

  TCanvasExportCSV& Canvas() { return *FCanvas; }
  // Before painting a cell: reset, then the cell's rectangle.
  void DebuterCellule(const TRect& ACellRect);

private:
  TKovalinListe& FGrille;
  TCanvas* FAncien;
  std::unique_ptr<TCanvasExportCSV> FCanvas;
};
