/*
 * Computes where rows, columns, cut-sheet grids and page numbers lie on a printed page, in whole
 * device pixels. A block is first bound by Reset; its user may then set a reserve, a row height
 * and columns, ask for cell rectangles, and advance the reference row as the page fills. The grid
 * chooser holds no state, and the page number store is a list of page and rectangle couples
 * searched in order.
 */
#include "console/reports/ImpressionBloc.h"

#include <cmath>

#include "framework/core/Exceptions.h"

// ---------------------------------------------------------------------------
// TBlocImpression

void TBlocImpression::Reset(TCanvas* ACanvas, const TRect& ARect)
{
  FTaille = TSize{ARect.Width(), ARect.Height()};
  FCanvas = ACanvas;
  FRect = ARect;
  InitPositions();
  FHauteurCellule = FTaille.cy;
  FColonnes = nullptr;
}

void TBlocImpression::InitPositions()
{
  FNumLigneRef = 0;
  FPosLigneRef = 0;
  FReserve = 0;
}

void TBlocImpression::SetHauteurCellule(std::int32_t AValeur)
{
  // With a height of 1000, a reserve of 100 and a reference position of 200, -1 gives 700. The
  // result is stored, so a later change of reserve or position does not alter it.
  FHauteurCellule = AValeur == -1 ? FTaille.cy - FReserve - FPosLigneRef : AValeur;
}

std::int32_t TBlocImpression::GetNbLignesLibres() const
{
  // A row height of 0 (a block reset on an empty rectangle) leaves no row.
  if (FHauteurCellule <= 0) return 0;
  return (FTaille.cy - FReserve - FPosLigneRef) / FHauteurCellule;
}

void TBlocImpression::AvancerLigneRef(std::int32_t ADeltaLignes, bool ANumeroSuit)
{
  FPosLigneRef += ADeltaLignes * FHauteurCellule;
  // With rows of 50 pixels, advancing by 2 from the top moves the reference to 100. If the number
  // follows, row 2 stays at 100 as before; if not, row 0 now lies there and the numbering starts
  // again lower down.
  if (ANumeroSuit) FNumLigneRef += ADeltaLignes;
}

TRect TBlocImpression::GetCellulesParNombre(std::int32_t ANumLigne, std::int32_t ANumCol, std::int32_t ANbLignes,
                                            std::int32_t ANbCols) const
{
  TRect r;
  r.Top = FRect.Top + FPosLigneRef + (ANumLigne - FNumLigneRef) * FHauteurCellule;
  r.Bottom = r.Top + ANbLignes * FHauteurCellule;
  if (!FColonnes && ANumCol == 0 && ANbCols == -1)
  {
    r.Left = FRect.Left;
    r.Right = FRect.Right;
    return r;
  }
  if (!FColonnes) throw EInvalidOperation(ImpressionBloc_RS_ColonnesAbsentes);
  r.Left = FRect.Left + FColonnes->GetOffsetColonne(ANumCol);
  r.Right = ANbCols < 0 ? FRect.Right : FRect.Left + FColonnes->GetOffsetColonne(ANumCol + ANbCols);
  return r;
}

TRect TBlocImpression::GetLignes(std::int32_t ANumLigne, std::int32_t ANbLignes) const
{
  return GetCellulesParNombre(ANumLigne, 0, ANbLignes, -1);
}

std::int32_t TBlocImpression::PremierPixelYLibre() const { return FRect.Top + FPosLigneRef; }

// ---------------------------------------------------------------------------
// TRepartiteurBloc

TSize TRepartiteurBloc::RepartirBlocs(std::int32_t ANbBlocTotal, bool AOrientation) const
{
  TSize r{1, 1};
  const std::int32_t n = ANbBlocTotal;
  // Picks the smallest of these grids that holds all the copies: 5 copies take 2 x 3 and leave one
  // cell empty.
  if (n == 2) r = {1, 2};
  else if (n == 3) r = {1, 3};
  else if (n == 4) r = {2, 2};
  else if (n >= 5 && n <= 6) r = {2, 3};
  else if (n >= 7 && n <= 8) r = {2, 4};
  else if (n == 9) r = {3, 3};
  else if (n == 10) r = {2, 5};
  else if (n >= 11 && n <= 12) r = {3, 4};
  else if (n >= 13 && n <= 15) r = {3, 5};
  else if (n == 16) r = {4, 4};
  else if (n >= 17 && n <= 18) r = {3, 6};
  else if (n >= 19 && n <= 20) r = {4, 5};
  else if (n >= 21 && n <= 25) r = {5, 5};
  else if (n >= 26 && n <= 36) r = {6, 6};
  else if (n >= 37 && n <= 49) r = {7, 7};
  else if (n >= 50 && n <= 64) r = {8, 8};
  if (AOrientation) std::swap(r.cx, r.cy);
  return r;
}

TypeBytes TRepartiteurBloc::NbExactsPourRepartirBlocs() const
{
  TypeBytes r;
  // These are the products of the grids in RepartirBlocs, so a grid changed there must be changed
  // here too.
  for (int n : {1, 2, 3, 4, 6, 8, 9, 10, 12, 15, 16, 18, 20, 25, 36, 49, 64}) r.set(static_cast<std::size_t>(n));
  return r;
}

// ---------------------------------------------------------------------------
// TReservationRectsNumeroPage

void TReservationRectsNumeroPage::Vider()
{
  FCouples.clear();
  FNombreElements = 0;
}

void TReservationRectsNumeroPage::Ajouter(std::int32_t ANumeroPage, const TRect& ARect)
{
  FCouples.push_back(TypeCouple{ANumeroPage, ARect});
  // The accessors index by this count and not by the list's size, so Vider and Ajouter must keep
  // the two equal.
  FNombreElements = static_cast<std::int32_t>(FCouples.size());
}

std::string TReservationRectsNumeroPage::StrPage() { return LoadResString(ImpressionBloc_RS_Page); }

TRect TReservationRectsNumeroPage::GetDernierRect() const
{
  return FNombreElements > 0 ? FCouples[static_cast<std::size_t>(FNombreElements - 1)].Rect : RectParDefaut();
}

void TReservationRectsNumeroPage::SetDernierRect(const TRect& AValeur)
{
  if (FNombreElements > 0) FCouples[static_cast<std::size_t>(FNombreElements - 1)].Rect = AValeur;
}

bool TReservationRectsNumeroPage::ChercherPage(std::int32_t ANumeroPage, std::int32_t& APosition) const
{
  for (std::int32_t i = 0; i < FNombreElements; ++i)
    if (FCouples[static_cast<std::size_t>(i)].NumeroPage == ANumeroPage)
    {
      APosition = i;
      return true;
    }
  APosition = -1;
  return false;
}

TRect TReservationRectsNumeroPage::GetRectPageNumero(std::int32_t ANumeroPage) const
{
  std::int32_t i;
  return ChercherPage(ANumeroPage, i) ? FCouples[static_cast<std::size_t>(i)].Rect : RectParDefaut();
}
