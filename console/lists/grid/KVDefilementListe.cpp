// The list's bars turning scrolling into the grid's first visible scrollable column or
// row, and sizing their scroll bar from the grid. Sums walk the items one by one: the
// bars keep no cached extents. Items of size 0 (hidden rows) count for nothing.
#include <algorithm>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/panel/KVCustomSkinListe.h"

namespace
{
// The line width of an axis, from the grid's drawing information.
std::int32_t EpaisseurLigneAxe(TKovalinListe& AGrille, bool AHorz)
{
  TKovalinListe::TInfosDessin info;
  AGrille.CalculerInfosDessin(info);
  return AHorz ? info.Horz.EpaisseurLigne : info.Vert.EpaisseurLigne;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TKVAscenseurListe

void TKVAscenseurListe::MettreAJourBornes()
{
  Grille().BornerCoinHautGauche();
  // Both values are kept at 1 or more and the page never exceeds the extent, so an empty list
  // gives 1 and 1, which DefinirBornes takes as nothing to scroll.
  const std::int32_t max = std::max(1, GetEtendueTotale());
  const std::int32_t page = std::max(1, std::min(max, GetEtendueVisible()));
  DefinirBornes(max, page);
}

void TKVAscenseurListe::DefinirBornes(std::int32_t AMax, std::int32_t APage)
{
  // A bar with nothing to scroll is only disabled: FMax, FPage and Qt's range keep the values of
  // the last active state.
  const bool actif = AMax > APage;
  FAscenseur->setEnabled(actif);
  if (!actif) return;
  FMax = AMax;
  FPage = APage;
  // Qt's range is that of the positions: the library's Max less a page, plus one.
  const std::int32_t position = FAscenseur->value();
  FAscenseur->setPageStep(APage);
  // With an extent of 1000 and a page of 300 the positions run from 0 to 701, the same end that
  // scrolling to the bottom writes when lines are 1 wide.
  FAscenseur->setRange(0, AMax - APage + 1);
  FAscenseur->setValue(position);
}

// Scrolling from the bar is refused while the grid is in entry.
void TKVAscenseurListe::AutoriserChangement(QObject*, bool& AAccept) { AAccept = !Grille().EnSaisie(); }

void TKVAscenseurListe::DebutDefilement(QObject*) { FListe->DebutDefilementAscenseur(this); }

void TKVAscenseurListe::FinDefilement(QObject*)
{
  // The thumb snaps to the start of the first visible item.
  SynchroniserPosition();
  FListe->FinDefilementAscenseur(this);
}

// Turns a scroll code into a new first visible item and rewrites APosition to go with it. F is the
// count of fixed items, AFirst the current first visible item, N the item count, AClient the whole
// extent, fixed items included. From these come fixes (pixels of the fixed items), avant (pixels
// scrolled out before AFirst) and page (room left for scrolling items). With one fixed item of 30,
// lines of 1 and a client of 400, fixes is 31 and page 369.
void TKVAscenseurListe::CalculerDefilement(TScrollCode ACode, std::int32_t& APosition, std::int32_t F,
                                           std::int32_t AFirst, std::int32_t N, std::int32_t AClient,
                                           std::int32_t ALigne)
{
  Grille().AnnulerRecherche();
  auto taille = [this](std::int32_t I) { return GetTailleElement(I); };
  // An item of size 0 must not add its line either, or the sums would drift by one line per hidden
  // row.
  auto ajouter = [ALigne](std::int32_t& AAcc, std::int32_t S) {
    if (S != 0) AAcc += S + ALigne;
  };
  std::int32_t fixes = 0;
  for (std::int32_t i = 0; i < F; ++i) ajouter(fixes, taille(i));
  std::int32_t avant = 0;
  for (std::int32_t i = F; i < AFirst; ++i) ajouter(avant, taille(i));
  const std::int32_t page = AClient - fixes;

  auto haut = [&] {
    APosition = 0;
    SetPremierVisible(F);
  };
  // Walks back from the last item until the sum overruns the page; the item after the one that
  // overran comes first. With a page of 100, items of 30 and lines of 1, the sums are 31, 62, 93,
  // 124, so the third item from the end is chosen.
  auto bas = [&] {
    APosition = FMax - FPage + ALigne;
    std::int32_t acc = page;
    for (std::int32_t i = N - 1; i >= F; --i)
    {
      const std::int32_t s = taille(i);
      if (s != 0) acc -= s + ALigne;
      if (acc < 0)
      {
        SetPremierVisible(i + 1);
        return;
      }
    }
    // Everything fits: the first item stays.
  };

  switch (ACode)
  {
    case scLineUp:
    {
      if (AFirst <= F)
      {
        haut();
        break;
      }
      // Hidden items are stepped over, otherwise a line up could land on one and show no movement.
      // If only hidden ones remain above, the list goes to its top.
      std::int32_t i = AFirst - 1;
      while (i >= F && taille(i) == 0) --i;
      if (i < F)
      {
        haut();
        break;
      }
      // The hidden items skipped added nothing to avant, so taking off the one visible item is
      // enough: from 84, an item of 20 with a line of 1 gives 63.
      APosition = avant - taille(i) - ALigne;
      SetPremierVisible(i);
      break;
    }
    case scLineDown:
    {
      if (AFirst >= N) break;
      std::int32_t premier = AFirst;
      if (taille(premier) == 0)
      {
        std::int32_t j = premier;
        while (j < N && taille(j) == 0) ++j;
        if (j < N) premier = j;
      }
      // Moves one item only if something from the first visible item onward still passes the
      // client edge; when the rest fits, the list settles on its last page instead.
      std::int32_t acc = fixes;
      for (std::int32_t i = premier; i < N; ++i)
      {
        ajouter(acc, taille(i));
        if (acc > AClient)
        {
          APosition = avant + taille(premier) + ALigne;
          SetPremierVisible(premier + 1);
          return;
        }
      }
      bas();
      break;
    }
    case scPageUp:
    {
      // Everything scrolled out above fits in one page, so the top is reached at once.
      if (page >= avant)
      {
        haut();
        break;
      }
      std::int32_t acc = 0;
      for (std::int32_t i = AFirst - 1; i >= F; --i)
      {
        const std::int32_t s = taille(i);
        ajouter(acc, s);
        if (acc > page)
        {
          // Item i no longer fits, so it is taken back out of the sum and i + 1 comes first. With
          // a page of 100, items of 30, lines of 1 and avant at 310, the sum reaches 124 on the
          // fourth item; three items are scrolled and the position becomes 310 - 93 = 217.
          APosition = avant - (acc - s - ALigne);
          if (APosition < 1)
            haut();
          else
            SetPremierVisible(i + 1);
          return;
        }
      }
      haut();
      break;
    }
    case scPageDown:
    {
      std::int32_t acc = 0;
      for (std::int32_t i = AFirst; i < N; ++i)
      {
        ajouter(acc, taille(i));
        if (acc > page)
        {
          if (GetEtendueTotale() - AClient <= avant + acc)
            bas();
          else
          {
            APosition = avant + acc;
            // The item that overran the page comes first. The lower bound of F + 1 still gives a
            // move from the very first item when that item alone is larger than the page.
            SetPremierVisible(std::max(F + 1, i));
          }
          return;
        }
      }
      bas();
      break;
    }
    case scPosition:
    case scTrack:
    {
      std::int32_t acc = 0;
      for (std::int32_t i = F; i < N; ++i)
      {
        const std::int32_t precedent = acc;
        ajouter(acc, taille(i));
        // Looks for the item whose span holds the position. With items of 30 and lines of 1 the
        // ends are 31, 62, 93, so position 70 picks the third item and is rewritten to its start,
        // 62. A hidden item leaves the sum unchanged and is therefore never picked.
        if (APosition >= acc) continue;
        if (APosition >= FMax - FPage + 1)
          bas();
        else if (i == F)
          haut();
        else
        {
          // The item under the thumb comes first, unless the rest would not fill the page.
          std::int32_t reste = 0;
          for (std::int32_t j = i; j < N; ++j)
          {
            ajouter(reste, taille(j));
            if (reste > page)
            {
              APosition = precedent;
              SetPremierVisible(i);
              return;
            }
          }
          bas();
        }
        return;
      }
      break;
    }
    case scTop: haut(); break;
    case scBottom: bas(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// TKVAscenseurHListe: columns

void TKVAscenseurHListe::Defiler(TScrollCode ACode, std::int32_t& APosition)
{
  TKovalinListe& g = Grille();
  // The full grid width is passed because CalculerDefilement takes the fixed columns off itself.
  CalculerDefilement(ACode, APosition, g.FixedCols(), g.CelluleHautGauche().X, g.ColCount(), g.width(),
                     EpaisseurLigneAxe(g, true));
}

std::int32_t TKVAscenseurHListe::GetTailleElement(std::int32_t I)
{
  return I >= 0 && I < Grille().ColCount() ? Grille().ColWidth(I) : 0;
}

std::int32_t TKVAscenseurHListe::GetEtendueTotale()
{
  TKovalinListe& g = Grille();
  const std::int32_t ligne = EpaisseurLigneAxe(g, true);
  std::int32_t total = 0;
  for (std::int32_t i = g.FixedCols(); i < g.ColCount(); ++i) total += GetTailleElement(i) + ligne;
  // The line after the last column is not counted: three columns of 100 with lines of 1 make 302.
  return g.ColCount() > g.FixedCols() ? total - ligne : 0;
}

void TKVAscenseurHListe::SetPremierVisible(std::int32_t I)
{
  // Indexes outside the scrollable columns are ignored, so callers may pass one past the last
  // without checking.
  if (I >= Grille().FixedCols() && I < Grille().ColCount()) Grille().SetLeftCol(I);
}

void TKVAscenseurHListe::SynchroniserPosition()
{
  TKovalinListe& g = Grille();
  if (g.ColCount() == 1) return;
  const std::int32_t ligne = EpaisseurLigneAxe(g, true);
  std::int32_t position = 0;
  for (std::int32_t i = g.FixedCols(); i < g.CelluleHautGauche().X; ++i) position += GetTailleElement(i) + ligne;
  FAscenseur->setValue(position);
}

std::int32_t TKVAscenseurHListe::GetEtendueVisible()
{
  TKovalinListe& g = Grille();
  const TKVAscenseurVListe* v = FListe->AscenseurV();
  // For a list 500 wide with a visible bar of 17, one fixed column of 40, lines of 1 and no
  // columns fixed on the right, this leaves 500 - 18 - 41 = 441.
  const std::int32_t w =
      FListe->width() - (v && EstVisible(v) ? FListe->GetVerticalBarThickness() + 1 : 2);
  const std::int32_t ligne = EpaisseurLigneAxe(g, true);
  std::int32_t fixes = 0;
  for (std::int32_t i = 0; i < g.FixedCols() && i < g.ColCount(); ++i) fixes += g.ColWidth(i) + ligne;
  return std::max(0, w - fixes - FListe->ZonesFixes().GetLargeurFixedRightCols());
}

// ---------------------------------------------------------------------------------------
// TKVAscenseurVListe: rows

void TKVAscenseurVListe::Defiler(TScrollCode ACode, std::int32_t& APosition)
{
  TKovalinListe& g = Grille();
  CalculerDefilement(ACode, APosition, g.FixedRows(), g.CelluleHautGauche().Y, g.RowCount(), g.height(),
                     EpaisseurLigneAxe(g, false));
}

std::int32_t TKVAscenseurVListe::GetTailleElement(std::int32_t I)
{
  return I >= 0 && I < Grille().RowCount() ? Grille().RowHeight(I) : 0;
}

std::int32_t TKVAscenseurVListe::GetEtendueTotale()
{
  TKovalinListe& g = Grille();
  const std::int32_t ligne = EpaisseurLigneAxe(g, false);
  std::int32_t total = 0;
  // Tells whether a visible row was met; without it, a list whose rows are all hidden would return
  // minus one line width. Rows of 20, 0 and 20 with lines of 1 give 41.
  bool un = false;
  for (std::int32_t i = g.FixedRows(); i < g.RowCount(); ++i)
  {
    const std::int32_t s = GetTailleElement(i);
    if (s == 0) continue;
    total += s + ligne;
    un = true;
  }
  return un ? total - ligne : 0;
}

void TKVAscenseurVListe::SetPremierVisible(std::int32_t I)
{
  if (I >= Grille().FixedRows() && I < Grille().RowCount()) Grille().SetTopRow(I);
}

void TKVAscenseurVListe::SynchroniserPosition()
{
  TKovalinListe& g = Grille();
  const std::int32_t ligne = EpaisseurLigneAxe(g, false);
  std::int32_t position = 0;
  for (std::int32_t i = g.FixedRows(); i < g.CelluleHautGauche().Y; ++i)
  {
    const std::int32_t s = GetTailleElement(i);
    // Must skip hidden rows as CalculerDefilement does, or the thumb would shift when it snaps.
    if (s != 0) position += s + ligne;
  }
  FAscenseur->setValue(position);
}

std::int32_t TKVAscenseurVListe::GetEtendueVisible()
{
  TKovalinListe& g = Grille();
  const TKVAscenseurHListe* h = FListe->AscenseurH();
  const std::int32_t hauteur = FListe->height() -
                               (h && EstVisible(h) ? FListe->GetHorizontalBarThickness() + 1 : 2) -
                               FListe->Disposition().HauteurZoneLibre();
  const std::int32_t ligne = EpaisseurLigneAxe(g, false);
  std::int32_t fixes = 0;
  for (std::int32_t i = 0; i < g.FixedRows() && i < g.RowCount(); ++i)
  {
    const std::int32_t s = g.RowHeight(i);
    if (s != 0) fixes += s + ligne;
  }
  // Fixed rows at both ends are taken off; a list too short for them gives 0, not a negative
  // extent.
  return std::max(0, hauteur - fixes - FListe->ZonesFixes().GetHauteurFixedBottomRows());
}
