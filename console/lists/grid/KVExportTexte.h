// The text export of a list grid: cells turned into text and widths by painting them,
// through their ordinary paint code, onto a recording canvas that replaces the grid's
// current canvas for a pass (BeginExportCSV .. TerminerExport). It builds the list's
// delimited lines (the clipboard copy, the smart search, a row drag's text), measures a
// column's optimal width and fills the grid's search cache of a column. The grid owns
// one and keeps the names its callers use as one-line calls; the object reads counts,
// sizes and the list's line events through the grid's public face.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/TypesListeKovalin.h"
#include "console/lists/grid/KVCanvasExport.h"
#include "console/lists/grid/KVDispositionListe.h"

class TKovalinListe;
class TPasseExport;

// What the list says of a cell before the text export reads it: add the painted text,
// put its own text in place of the cell, or end the line with its own text.
enum TypeIndexation : std::uint8_t { idxAjouter, idxRemplacerCellule, idxRemplacerLigne };
using TOnIndexationLigne = std::function<void(TKovalinListe& AGrille, std::int32_t ACol, std::int32_t ALigne,
                                              TypeIndexation& AKind, std::string& ATexte)>;
// The list's fixed bottom rows and fixed right columns, as the text export and the
// column sizing read them. Display column ACol; a paint answers false when that column
// has no descriptor (or, for a right column, no cell at that row).
class IZonesFixesExport
{
public:
  virtual ~IZonesFixesExport() = default;
  virtual std::int32_t NombreLignesFixesBas() = 0;
  // The leading title columns of the bottom rows.
  virtual std::int32_t NombreColonnesTitresBas() = 0;
  virtual bool AvecDescripteurBas(std::int32_t ACol) = 0;
  virtual bool DessinerFixedBottomRowTitre(std::int32_t ACol, std::int32_t AIndex, std::int32_t ALigne,
                                           const TRect& ARect) = 0;
  virtual bool DessinerFixedBottomRow(std::int32_t ACol, std::int32_t AIndex, std::int32_t ALigne, const TRect& ARect) = 0;
  virtual std::int32_t NombreColonnesFixesDroite() = 0;
  virtual bool AvecDescripteurDroite(std::int32_t ACol) = 0;
  // The cells of a right column beyond the grid's rows.
  virtual std::int32_t NombreCellulesSupDroite(std::int32_t ACol) = 0;
  virtual bool DessinerFixedRightColTitre(std::int32_t ACol, std::int32_t ALigne, const TRect& ARect) = 0;
  virtual bool DessinerFixedRightCol(std::int32_t ACol, std::int32_t ALigne, const TRect& ARect) = 0;
};

class TExportTexte
{
public:
  explicit TExportTexte(TKovalinListe& AGrille);
  ~TExportTexte();
  TExportTexte(const TExportTexte&) = delete;
  TExportTexte& operator=(const TExportTexte&) = delete;

  // The recording canvas: installed as the grid's current canvas until TerminerExport.
  void BeginExportCSV(TModeExport AMode);
  void TerminerExport();
  // Before painting a cell: the recording emptied, then the cell's rectangle.
  void ReinitialiserExport(const TRect& ACellRect);
  void AjouterEtendueExport(const TRect& ARect);
  // The width the recorded content needs, its text; 0 and empty without a pass.
  std::int32_t GetLargeurExport();
  std::string GetTexteExport();
  // The list's lines as delimited text (TAB for the clipboard, blank for the smart
  // search): items with a blank, a control character, a quote or the delimiter quoted.
  // A data cell showing only a picture asks APicture; still empty, its column's name
  // joins AColonnesSansTexte once.
  void ConstruireLignesTexte(std::vector<std::string>& ALignes, char ADelimiteur, TObject* AContexte,
                             const TSurAccederHintEvent& APicture, std::int32_t& AColCount,
                             std::vector<std::string>* AColonnesSansTexte);
  // The same lines' cells as shown, unquoted and unjoined, the fixed zones left out;
  // ATitres: how many of the first lines are title rows.
  void ConstruireCellulesTexte(std::vector<std::vector<std::string>>& ALignes, std::int32_t& ATitres,
                               TObject* AContexte, const TSurAccederHintEvent& APicture, std::int32_t& AColCount,
                               std::vector<std::string>* AColonnesSansTexte);
  // The width display column ACol needs (0: nothing to show, nothing applied).
  std::int32_t CalculerLargeurOptimale(std::int32_t ACol, bool AAppliquer);
  void LargeurLignesFixesBas(std::int32_t ACol, std::int32_t& AWidth, std::int32_t& ADisponible);
  std::int32_t LimiterLargeurColonne(std::int32_t ACol, std::int32_t AWidth);
  // The grid's search cache of display column ACol: one description per row and its
  // dominant kind.
  void CalculerInfosColonne(std::int32_t ACol);

  void SetOnIndexationLigne(TOnIndexationLigne AEvenement) { FOnIndexationLigne = std::move(AEvenement); }
  void SetOnCalcColWidth(TOnCalcColWidth AEvenement) { FOnCalcColWidth = std::move(AEvenement); }
  // Borrowed; nullptr: the list has no fixed bottom rows or right columns.
  void SetZonesFixesExport(IZonesFixesExport* AZones) { FZonesFixesExport = AZones; }

private:
  // The extent of a text in AFont as the grid's own window measures it: the recording
  // canvas's measure.
  TSize MesurerTexteExport(const TFont& AFont, const std::string& ATexte);
  // The fixed zones, TAB-separated: the right columns after each line, the bottom rows after
  // the lines.
  void AjouterLignesFixesBas(std::vector<std::string>& ALignes);
  using TInfosDessin = TDispositionListe::TInfosDessin;
  // The list told which data line is read: the first one saves its pointers and reaches
  // the first line, the next ones advance.
  void AnnoncerLigne(std::int32_t ARow, bool& ADonneesLues);
  // One pass over the rows of column ACol on the recording canvas in mode AMode: each row
  // announced to the list, the recording reset to its cell, then ACellule; AFin runs
  // before the pass closes.
  void ParcourirColonne(std::int32_t ACol, TModeExport AMode,
                        const std::function<void(std::int32_t ARow, const TRect& ACellule, const TInfosDessin& AInfo)>& ACellule,
                        const std::function<void()>& AFin = {});

  TKovalinListe& FGrille;
  std::unique_ptr<TPasseExport> FPasse;
  TOnIndexationLigne FOnIndexationLigne;
  TOnCalcColWidth FOnCalcColWidth;
  IZonesFixesExport* FZonesFixesExport = nullptr;
};
