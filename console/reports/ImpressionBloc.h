// The small layout structures the report engine lends to printables: the block (a
// rectangle of the page with its canvas, laid out as rows of equal height from a moving
// reference row, optionally in columns), the grid chooser that decides how many copies
// of a page share one sheet for cutting, and the rectangles kept for page numbers.
// Device pixels of the target throughout. GUI thread only.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "console/reports/ImpressionOptions.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/Geometrie.h"
#include "platform/gui/Graphiques.h"

KV_RESOURCESTRING(ImpressionBloc_RS_Page, "Page")
KV_RESOURCESTRING(ImpressionBloc_RS_ColonnesAbsentes,
                  "Bloc d'impression sans colonnes : seule la largeur entière peut être demandée")

// A set of byte values.
using TypeBytes = std::bitset<256>;

// A column layout of a block, provided by the printable that needs one.
class TColonnesImprimable
{
public:
  virtual ~TColonnesImprimable() = default;

  std::int32_t LargeurVisible() const { return FLargeurVisible; }
  std::int32_t NbColonnes() const { return GetNbColonnes(); }

  virtual std::int32_t GetNbColonnes() const = 0;
  // Left offset of a column from the block's left edge, in pixels.
  virtual std::int32_t GetOffsetColonne(std::int32_t ANumCol) const = 0;
  virtual std::int32_t GetLargeurColonne(std::int32_t ANumCol) const = 0;
  virtual void SetLargeurVisible(std::int32_t AValeur) { FLargeurVisible = AValeur; }

protected:
  std::int32_t FLargeurVisible = 0;
};

// A block of the page: rows of HauteurCellule pixels; row NumLigneRef lies PosLigneRef
// pixels below the block's top. The canvas and the columns are borrowed.
class TBlocImpression
{
public:
  TCanvas* Canvas() const { return FCanvas; }
  const TRect& Rect() const { return FRect; }
  std::int32_t Reserve() const { return FReserve; }
  void SetReserve(std::int32_t AValeur) { FReserve = AValeur; }
  std::int32_t HauteurCellule() const { return FHauteurCellule; }
  // -1: all the free height (height - reserve - reference position).
  void SetHauteurCellule(std::int32_t AValeur);
  std::int32_t NumLigneRef() const { return FNumLigneRef; }
  void SetNumLigneRef(std::int32_t AValeur) { FNumLigneRef = AValeur; }
  std::int32_t PosLigneRef() const { return FPosLigneRef; }
  void SetPosLigneRef(std::int32_t AValeur) { FPosLigneRef = AValeur; }
  TColonnesImprimable* Colonnes() const { return FColonnes; }
  void SetColonnes(TColonnesImprimable* AValeur) { FColonnes = AValeur; }

  // Whole rows left below the reference position, the reserve kept.
  std::int32_t GetNbLignesLibres() const;
  std::int32_t NbLignesLibres() const { return GetNbLignesLibres(); }

  // Binds the block to a canvas and a rectangle: positions at 0, one row of the
  // block's height, no columns.
  void Reset(TCanvas* ACanvas, const TRect& ARect);
  void InitPositions();
  void AvancerLigneRef(std::int32_t ADeltaLignes, bool ANumeroSuit);
  // ANbLignes rows from row ANumLigne; the whole width for column 0 and ANbCols -1,
  // otherwise columns of the layout (a negative count reaches the right edge).
  // EInvalidOperation when columns are asked of a block without layout.
  TRect GetCellulesParNombre(std::int32_t ANumLigne, std::int32_t ANumCol, std::int32_t ANbLignes,
                             std::int32_t ANbCols) const;
  TRect GetLignes(std::int32_t ANumLigne, std::int32_t ANbLignes) const;
  std::int32_t PremierPixelYLibre() const;

private:
  TCanvas* FCanvas = nullptr;
  TRect FRect;
  TSize FTaille;
  std::int32_t FReserve = 0;
  std::int32_t FHauteurCellule = 0;
  std::int32_t FNumLigneRef = 0;
  std::int32_t FPosLigneRef = 0;
  TColonnesImprimable* FColonnes = nullptr;
};

// How many copies of a page share a sheet for cutting: a grid of columns x rows.
class TRepartiteurBloc
{
public:
  virtual ~TRepartiteurBloc() = default;

  // (columns, rows); landscape exchanges them. 1 x 1 outside 2..64.
  virtual TSize RepartirBlocs(std::int32_t ANbBlocTotal, bool AOrientation) const;
  // The counts that fill their grid exactly.
  virtual TypeBytes NbExactsPourRepartirBlocs() const;
};

// The rectangles kept on the pages for their numbers, with the font and the form the
// numbers take.
class TReservationRectsNumeroPage
{
public:
  TPoliceImpression& Police() { return FPolice; }
  const TPoliceImpression& Police() const { return FPolice; }
  void SetPolice(const TPoliceImpression& AValeur) { FPolice.Assign(AValeur); }
  TAlignment Alignment() const { return FAlignement; }
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles AValeur) { FStyle = AValeur; }
  // "n/total" rather than "n".
  bool AvecPageTotale() const { return FAvecPageTotale; }
  void SetAvecPageTotale(bool AValeur) { FAvecPageTotale = AValeur; }
  // The word "Page" first.
  bool LibellePage() const { return FLibellePage; }
  void SetLibellePage(bool AValeur) { FLibellePage = AValeur; }
  // Documents of one page get a number too.
  bool AvecPageDeDocumentUnique() const { return FAvecPageDeDocumentUnique; }
  void SetAvecPageDeDocumentUnique(bool AValeur) { FAvecPageDeDocumentUnique = AValeur; }
  std::int32_t Count() const { return FNombreElements; }

  void Vider();
  // Keeps ARect for the number of page ANumeroPage.
  void Ajouter(std::int32_t ANumeroPage, const TRect& ARect);
  static TRect RectParDefaut() { return TRect{}; }
  static std::string StrPage();
  // The last couple's rectangle; the default one without couples.
  TRect GetDernierRect() const;
  // Changes the last couple's rectangle; nothing without couples.
  void SetDernierRect(const TRect& AValeur);
  TRect DernierRect() const { return GetDernierRect(); }
  // The first couple of that page, searched from the start; -1 when none.
  bool ChercherPage(std::int32_t ANumeroPage, std::int32_t& APosition) const;
  TRect GetRectPageNumero(std::int32_t ANumeroPage) const;

private:
  struct TypeCouple
  {
    std::int32_t NumeroPage = 0;
    TRect Rect;
  };
  TPoliceImpression FPolice{"Arial", 8, 3};
  TAlignment FAlignement = taRightJustify;
  TFontStyles FStyle = 0;
  bool FAvecPageTotale = true;
  bool FLibellePage = true;
  bool FAvecPageDeDocumentUnique = false;
  std::vector<TypeCouple> FCouples;
  std::int32_t FNombreElements = 0;
};
