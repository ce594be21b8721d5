// The fixed bottom rows and fixed right columns of a list panel: their model, their two
// pictures painted with the help of the column descriptors, the hit tests, and what the
// grid's text export reads of them. The panel owns one and reaches it through
// ZonesFixes(); the panel copies the pictures next to its grid. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gui/Graphiques.h"

class TKVCustomSkinListe;
class TAbstractInfoColonne;
struct TListCoord;

class TZonesFixesListe
{
public:
  // A cell of a fixed area: its content and its title part, in panel coordinates once
  // painted; empty when not shown.
  struct TypeFixedCell
  {
    TRect Rect{};
    TRect TitleRect{};
  };
  class TypeFixedBottomRow
  {
  public:
    explicit TypeFixedBottomRow(TKVCustomSkinListe* ASkinListe);
    // The default follows the grid's DefaultRowHeight and zoom; a set one is scaled.
    std::int32_t RowHeight() const;
    void SetRowHeight(std::int32_t AValeur);
    bool HauteurParDefaut() const { return FDefaultRowHeight; }
    std::vector<TypeFixedCell> Cells;

  private:
    friend class TZonesFixesListe;
    TKVCustomSkinListe* FSkinListe;
    std::int32_t FRowHeight = 0;  // at 96 DPI
    bool FDefaultRowHeight = true;
  };
  class TypeFixedRightCol
  {
  public:
    TypeFixedRightCol(TKVCustomSkinListe* ASkinListe, TAbstractInfoColonne* AInfoColonne);
    std::int32_t ColWidth() const;
    void SetColWidth(std::int32_t AValeur);
    bool LargeurParDefaut() const { return FDefaultColWidth; }
    TAbstractInfoColonne* InfoColonne() const { return FInfoColonne; }
    // The fixed bottom rows that get a cell in this column, under the grid.
    std::int32_t FooterCellCnt() const { return FFooterCellCnt; }
    void SetFooterCellCnt(std::int32_t AValeur);
    std::vector<TypeFixedCell> Cells;

  private:
    friend class TZonesFixesListe;
    TKVCustomSkinListe* FSkinListe;
    TAbstractInfoColonne* FInfoColonne;  // borrowed from the grid's columns
    std::int32_t FColWidth = 0;
    std::int32_t FFooterCellCnt = 0;
    bool FDefaultColWidth = true;
  };

  explicit TZonesFixesListe(TKVCustomSkinListe& AListe);
  ~TZonesFixesListe();
  TZonesFixesListe(const TZonesFixesListe&) = delete;
  TZonesFixesListe& operator=(const TZonesFixesListe&) = delete;

  std::int32_t NombreFixedBottomRows() const { return static_cast<std::int32_t>(FFixedBottomRows.size()); }
  std::int32_t NombreFixedRightCols() const { return static_cast<std::int32_t>(FFixedRightCols.size()); }
  TypeFixedBottomRow& FixedBottomRow(std::int32_t AIndex) { return *FFixedBottomRows.at(static_cast<std::size_t>(AIndex)); }
  TypeFixedRightCol& FixedRightCol(std::int32_t AIndex) { return *FFixedRightCols.at(static_cast<std::size_t>(AIndex)); }
  // Appends a right column drawn by AColonne (a column of the grid); the panel owns it.
  TypeFixedRightCol& AjouterFixedRightCol(TAbstractInfoColonne* AColonne);
  // The right columns go with the grid's columns.
  void ViderFixedRightCols() { FFixedRightCols.clear(); }
  void SetNombreFixedBottomRows(std::int32_t N);
  void AjusterCellulesFixedBottomRows();
  void AjusterCellulesFixedRightCols();
  std::int32_t ColonnesTitreFixedBottomRows() const { return FColonnesTitreBas; }
  void SetColonnesTitreFixedBottomRows(std::int32_t F);
  bool EstFixedRightCol(const TAbstractInfoColonne* AColonne) const;
  void ReinitialiserFixedBottomRows();
  void ReinitialiserFixedRightCols();
  TAbstractInfoColonne* FixedBottomRowEn(TPoint APoint, TListCoord& ACoord);
  TAbstractInfoColonne* FixedRightColEn(TPoint APoint, TListCoord& ACoord);
  void RedessinerZonesFixes();
  // Copies the two pictures onto the panel's canvas; the y under the bottom rows.
  std::int32_t DessinerZonesFixes(TCanvas& ACanvas);
  TPoint OrigineFixedRightCols() const;
  TPoint OrigineFixedBottomRows() const;
  std::int32_t GetLargeurFixedRightCols() const;
  std::int32_t GetHauteurFixedBottomRows() const;
  bool ZonesFixesSales() const { return FZonesFixesSales; }
  void MarquerZonesFixesSales() { FZonesFixesSales = true; }
  // The two pictures: 0 the fixed bottom rows, 1 the fixed right columns; each has its
  // place in the list (setting the place sizes the picture). Drawn controls of surfaces
  // 2 and 3 are painted into them.
  TBitmap& BitmapZoneFixe(std::int32_t AZone);
  TRect ZoneFixe(std::int32_t AZone) const { return FZonesFixes.at(static_cast<std::size_t>(AZone)); }
  void SetZoneFixe(std::int32_t AZone, const TRect& ARect);
  // The DPI changed from AM to AD: set sizes of the fixed areas follow.
  void ChangeScale(std::int32_t AM, std::int32_t AD);

private:
  // Places area AZone (ALargeur × AHauteur at AOrigine), fills its picture with the panel's
  // colour and makes it the grid's canvas; its canvas.
  TCanvas& PreparerZoneFixe(std::int32_t AZone, TPoint AOrigine, std::int32_t ALargeur, std::int32_t AHauteur);
  void RedessinerFixedBottomRows();
  void RedessinerFixedRightCols();
  bool LignesVerticalesAbsentes() const;
  bool LignesHorizontalesAbsentes() const;
  // What the grid's text export reads of the fixed areas; installed with the first one.
  class TExportZonesFixes;
  void InstallerExportZonesFixes();

  TKVCustomSkinListe& FListe;
  std::vector<std::unique_ptr<TypeFixedBottomRow>> FFixedBottomRows;
  std::vector<std::unique_ptr<TypeFixedRightCol>> FFixedRightCols;
  std::int32_t FColonnesTitreBas = 0;
  bool FZonesFixesSales = true;
  std::array<std::unique_ptr<TBitmap>, 2> FBitmapsZones;
  std::array<TRect, 2> FZonesFixes{};
  std::unique_ptr<TExportZonesFixes> FExportZonesFixes;
};
