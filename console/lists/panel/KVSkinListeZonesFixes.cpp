// The fixed bottom rows and fixed right columns of the panel.
#include "console/lists/panel/KVCustomSkinListe.h"

TKVCustomSkinListe::TypeFixedBottomRow::TypeFixedBottomRow(TKVCustomSkinListe* ASkinListe) : FSkinListe(ASkinListe) {}

// While FDefaultRowHeight holds, the panel's default is read on each call, so a later change of
// that default reaches the row without touching it. Once SetRowHeight has run, FRowHeight is
// returned as it is, zero included.
std::int32_t TKVCustomSkinListe::TypeFixedBottomRow::RowHeight() const
{
  return FDefaultRowHeight ? FSkinListe->DefaultRowHeight() : FRowHeight;
}

void TKVCustomSkinListe::TypeFixedBottomRow::SetRowHeight(std::int32_t AValeur)
{
  // The flag and the value are set before Disposer, so that a layout asking RowHeight already gets
  // the new height.
  FDefaultRowHeight = false;
  FRowHeight = AValeur;
  FSkinListe->Disposer();
}

TKVCustomSkinListe::TypeFixedRightCol::TypeFixedRightCol(TKVCustomSkinListe* ASkinListe,
                                                         TAbstractInfoColonne* AInfoColonne)
    : FSkinListe(ASkinListe), FInfoColonne(AInfoColonne)
{
}

std::int32_t TKVCustomSkinListe::TypeFixedRightCol::ColWidth() const
{
  return FDefaultColWidth ? FSkinListe->DefaultColWidth() : FColWidth;
}

void TKVCustomSkinListe::TypeFixedRightCol::SetColWidth(std::int32_t AValeur)
{
  // As for the rows: from here on the column no longer follows the panel's default width.
  FDefaultColWidth = false;
  FColWidth = AValeur;
  FSkinListe->Disposer();
}

TKVCustomSkinListe::TypeFixedRightCol& TKVCustomSkinListe::AjouterFixedRightCol(TAbstractInfoColonne* AColonne)
{
  // Each column is held by its own unique_ptr, so the reference returned below stays good when
  // later additions make the vector move its elements.
  FFixedRightCols.push_back(std::make_unique<TypeFixedRightCol>(this, AColonne));
  AjusterCellulesFixedRightCols();
  Disposer();
  return *FFixedRightCols.back();
}

void TKVCustomSkinListe::SetNombreFixedBottomRows(std::int32_t N)
{
  N = std::max(0, N);
  // New rows are built here because resize alone would add null pointers, which the loops over the
  // rows dereference. Going from 1 to 3, this loop adds two and resize changes nothing; going from
  // 3 to 1, the loop is skipped and resize destroys the last two.
  while (static_cast<std::int32_t>(FFixedBottomRows.size()) < N)
    FFixedBottomRows.push_back(std::make_unique<TypeFixedBottomRow>(this));
  FFixedBottomRows.resize(static_cast<std::size_t>(N));
  AjusterCellulesFixedBottomRows();
}

void TKVCustomSkinListe::AjusterCellulesFixedBottomRows()
{
  // One cell per column. A negative count is raised to 0 first, as the cast to size_t would turn
  // it into a huge size.
  for (auto& r : FFixedBottomRows) r->Cells.resize(static_cast<std::size_t>(std::max(0, ColCount())));
  Disposer();
}

void TKVCustomSkinListe::AjusterCellulesFixedRightCols()
{
  // The footer cells follow the row cells in the same vector: 10 rows and 2 footer cells give 12
  // cells, the footers at 10 and 11.
  for (auto& c : FFixedRightCols) c->Cells.resize(static_cast<std::size_t>(std::max(0, RowCount() + c->FFooterCellCnt)));
  FZonesFixesSales = true;
}

void TKVCustomSkinListe::SetColonnesTitreFixedBottomRows(std::int32_t F)
{
  FColonnesTitreBas = F;
  Disposer();
}

bool TKVCustomSkinListe::EstFixedRightCol(const TAbstractInfoColonne* AColonne) const
{
  for (const auto& c : FFixedRightCols)
    if (c->FInfoColonne == AColonne) return true;
  return false;
}

void TKVCustomSkinListe::ReinitialiserFixedBottomRows() {}
void TKVCustomSkinListe::ReinitialiserFixedRightCols() {}

TAbstractInfoColonne* TKVCustomSkinListe::FixedBottomRowEn(TPoint, TListCoord& ACoord)
{
  ACoord = TListCoord{-1, -1};
  return nullptr;
}

TAbstractInfoColonne* TKVCustomSkinListe::FixedRightColEn(TPoint, TListCoord& ACoord)
{
  ACoord = TListCoord{-1, -1};
  return nullptr;
}

void TKVCustomSkinListe::RedessinerZonesFixes() { FZonesFixesSales = false; }
std::int32_t TKVCustomSkinListe::DessinerZonesFixes(TCanvas&) { return FGrille->height() + 1; }
TPoint TKVCustomSkinListe::OrigineFixedRightCols() const { return TPoint{FGrille->width() + 1, 0}; }
TPoint TKVCustomSkinListe::OrigineFixedBottomRows() const { return TPoint{0, FGrille->height() + 1}; }

std::int32_t TKVCustomSkinListe::GetLargeurFixedRightCols() const
{
  std::int32_t s = 0;
  // A column without a descriptor adds no width.
  for (const auto& c : FFixedRightCols)
    if (c->FInfoColonne) s += c->ColWidth();
  return s;
}

std::int32_t TKVCustomSkinListe::GetHauteurFixedBottomRows() const
{
  std::int32_t s = 0;
  for (const auto& r : FFixedBottomRows) s += r->RowHeight();
  return s;
}

void TKVCustomSkinListe::ChangeScale(std::int32_t, std::int32_t) {}

TBitmap& TKVCustomSkinListe::BitmapZoneFixe(std::int32_t AZone)
{
  // An AZone outside the array makes at() throw; the picture itself is created on first request.
  std::unique_ptr<TBitmap>& b = FBitmapsZones.at(static_cast<std::size_t>(AZone));
  if (!b) b = std::make_unique<TBitmap>();
  return *b;
}

void TKVCustomSkinListe::SetZoneFixe(std::int32_t AZone, const TRect& ARect)
{
  FZonesFixes.at(static_cast<std::size_t>(AZone)) = ARect;
  TBitmap& b = BitmapZoneFixe(AZone);
  const double ratio = devicePixelRatioF();
  // The ratio and the size are set only when they differ, so a repaint of an unchanged area skips
  // both calls.
  if (b.DevicePixelRatio() != ratio) b.SetDevicePixelRatio(ratio);
  if (b.Width() != ARect.Width() || b.Height() != ARect.Height()) b.SetSize(ARect.Width(), ARect.Height());
  b.SetPixelsPerInch(FGrille ? FGrille->PPI() : 96);
}
