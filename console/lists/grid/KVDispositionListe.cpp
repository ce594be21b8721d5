/*
 * Works out where the cells of a grid lie: which items fit on each axis, the rectangle of a cell
 * or block, the cell under a point, the edge a pointer can drag and the span of a grouped title.
 * CalculerAxe measures one axis into a TInfosAxe; most other questions start from that result,
 * with Bord turning an index into an offset. Sizes, options and the top-left cell are read from
 * the grid at each call. Measuring also writes the display rectangle of the columns it walks, so
 * even a plain question has that effect. The size arrays are handled apart, by functions that work
 * only on the array given.
 */
#include "console/lists/grid/KVDispositionListe.h"

#include <algorithm>

#include "console/lists/KVSkinListe.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(Grille_RS_IndexHorsLimites, "Index de grille hors limites")
KV_RESOURCESTRING(Grille_RS_TropSupprimees, "Trop de lignes ou colonnes supprimées")
KV_RESOURCESTRING(Grille_RS_TropGrande, "Grille trop grande pour l'opération")

// ---------------------------------------------------------------------------
// Extents.

void TDispositionListe::ModifierEtendues(TEtendues& AEtendues, std::int32_t APosition, std::int32_t AQuantite,
                                     std::int32_t ADefaut)
{
  if (AQuantite == 0) return;
  // Element 0 holds the number of items and the sizes follow from index 1; an empty array stands
  // for no items. The sum below is done in 64 bits so that a large quantity cannot overflow before
  // it is checked, and all checks come before the first change, so a throw leaves the array as it
  // was.
  const std::int64_t n = AEtendues.empty() ? 0 : AEtendues[0];
  if (APosition < 0 || APosition > n) throw EInvalidListOperation(Grille_RS_IndexHorsLimites);
  const std::int64_t nouveau = n + AQuantite;
  if (nouveau < 0) throw EInvalidListOperation(Grille_RS_TropSupprimees);
  if (nouveau > cMaxEtendues) throw EInvalidListOperation(Grille_RS_TropGrande);
  if (nouveau == 0)
  {
    AEtendues.clear();
    return;
  }
  AEtendues.resize(static_cast<std::size_t>(nouveau) + 1, ADefaut);
  for (std::int64_t i = APosition + 1; i <= nouveau; ++i)
    if (i > n) AEtendues[static_cast<std::size_t>(i)] = ADefaut;
  // Needed on growth from an empty array too, where resize has just filled element 0 with the
  // default size.
  AEtendues[0] = static_cast<std::int32_t>(nouveau);
}

void TDispositionListe::AjusterEtendues(TEtendues& AEtendues, std::int32_t ANouveauNombre, std::int32_t ADefaut)
{
  const std::int32_t n = AEtendues.empty() ? 0 : AEtendues[0];
  // Changes are made at the end, so the sizes that remain keep their index: 3 items brought to 5
  // gain two default sizes at indexes 4 and 5.
  ModifierEtendues(AEtendues, n, ANouveauNombre - n, ADefaut);
}

void TDispositionListe::DeplacerEtendue(TEtendues& AEtendues, std::int32_t ADe, std::int32_t AVers)
{
  if (AEtendues.empty()) return;
  const auto n = static_cast<std::int32_t>(AEtendues.size()) - 1;
  // Indexes out of range are ignored rather than thrown on, and index 0 is refused because it
  // holds the count.
  if (ADe < 1 || ADe > n || AVers < 1 || AVers > n) return;
  const std::int32_t v = AEtendues[static_cast<std::size_t>(ADe)];
  AEtendues.erase(AEtendues.begin() + ADe);
  // The target index applies after the removal, so the value ends exactly at AVers: moving 1 to 3
  // in sizes 10, 20, 30 gives 20, 30, 10.
  AEtendues.insert(AEtendues.begin() + AVers, v);
}

// Walks the fixed items from 0, then the scrolling ones from Premiere until one passes the limit.
// With an extent of 100, lines of 1, a fixed item of 20 and items of 30, LimiteFixe is 21 and the
// ends are 52, 83 and 114. The third passes 101, so LimiteEntiere is 83, LimiteGrille 100 and
// DerniereEntiere the second item.
void TDispositionListe::CalculerAxe(TInfosAxe& A, bool AHorz, std::int32_t AEtendue)
{
  const bool lignes = AHorz ? (FGrille.Options().Contient(goFixedVertLine) || FGrille.Options().Contient(goVertLine))
                            : (FGrille.Options().Contient(goFixedHorzLine) || FGrille.Options().Contient(goHorzLine));
  A = TInfosAxe();
  A.EpaisseurLigne = lignes ? FGrille.ListLineWidth() : 0;
  A.NombreFixes = AHorz ? FGrille.FixedCols() : FGrille.FixedRows();
  A.Nombre = AHorz ? FGrille.ColCount() : FGrille.RowCount();
  A.Premiere = AHorz ? FGrille.CelluleHautGauche().X : FGrille.CelluleHautGauche().Y;
  const std::int32_t h = FGrille.height();
  std::int32_t x = 0;
  for (std::int32_t i = 0; i < A.NombreFixes && i < A.Nombre; ++i)
  {
    const std::int32_t t = Taille(AHorz, i);
    if (!AHorz && t == 0) continue;
    // Columns scrolled out or beyond the last visible one are not walked, so their display
    // rectangle stays as it was.
    if (AHorz)
      if (TAbstractInfoColonne* c = FGrille.ColonneAffichee(i)) c->SetDisplayRect(TRect{x, 0, x + t, h});
    x += t + A.EpaisseurLigne;
  }
  A.LimiteFixe = x;
  A.Etendue = AEtendue;
  // One line beyond the extent, so an item that ends exactly on the edge counts as whole although
  // its closing line falls outside.
  A.Limite = AEtendue + A.EpaisseurLigne;
  std::int32_t b = A.LimiteFixe;
  A.LimiteGrille = A.LimiteEntiere = b;
  // One before the first, so that a count made as last - first + 1 gives 0 when nothing fits.
  A.DerniereVisible = A.DerniereEntiere = A.Premiere - 1;
  for (std::int32_t i = A.Premiere; i < A.Nombre; ++i)
  {
    const std::int32_t t = Taille(AHorz, i);
    if (!AHorz && t == 0) continue;
    if (AHorz)
      if (TAbstractInfoColonne* c = FGrille.ColonneAffichee(i)) c->SetDisplayRect(TRect{b, 0, b + t, h});
    const std::int32_t suivante = b + t + A.EpaisseurLigne;
    if (suivante > A.Limite)
    {
      A.LimiteGrille = AEtendue;
      // Only a column is recorded as partly visible, and only when more than a line's width of it
      // shows; a cut row leaves DerniereVisible on the last whole row.
      if (AHorz && A.Limite - b > A.EpaisseurLigne) A.DerniereVisible = i;
      break;
    }
    b = suivante;
    A.LimiteGrille = A.LimiteEntiere = b;
    A.DerniereVisible = A.DerniereEntiere = i;
  }
}

void TDispositionListe::CalculerInfosDessin(TInfosDessin& AInfo) { CalculerInfosDessin(AInfo, FGrille.width(), FGrille.height()); }

void TDispositionListe::CalculerInfosDessin(TInfosDessin& AInfo, std::int32_t W, std::int32_t H)
{
  CalculerAxe(AInfo.Horz, true, W);
  CalculerAxe(AInfo.Vert, false, H);
}

// Gives the offset where an item starts. An item scrolled out behind the fixed ones gives 0, as
// does one past the visible limit when AVisibleOnly is set, so 0 for an index other than 0 can
// mean that it has no place; BoxRect relies on this.
std::int32_t TDispositionListe::Bord(const TInfosAxe& A, bool AHorz, std::int32_t AIndex, bool AVisibleOnly) const
{
  std::int32_t r = 0;
  auto somme = [&](std::int32_t ADe, std::int32_t AA) {
    std::int32_t s = 0;
    for (std::int32_t j = ADe; j < AA; ++j)
    {
      const std::int32_t t = Taille(AHorz, j);
      if (!AHorz && t == 0) continue;
      s += t + A.EpaisseurLigne;
    }
    return s;
  };
  if (AIndex < A.NombreFixes)
    r = somme(0, AIndex);
  else if (AIndex >= A.Nombre)
    r = A.LimiteGrille;
  else if (AIndex < A.Premiere)
    r = 0;
  else
    r = A.LimiteFixe + somme(A.Premiere, AIndex);
  if (AVisibleOnly && r > A.LimiteGrille) r = 0;
  return r;
}

TRect TDispositionListe::BoxRect(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B, bool AVisibleOnly)
{
  if (R < L || B < T) return TRect{};
  TInfosDessin info;
  CalculerInfosDessin(info);
  if (AVisibleOnly && (L > info.Horz.DerniereEntiere + 1 || T > info.Vert.DerniereEntiere + 1)) return TRect{};
  auto borner = [&](const TInfosAxe& A, std::int32_t& ADebut, std::int32_t& AFin, bool ACouperFin) {
    // A block that starts among the scrolled-out items is cut to begin at the first visible one;
    // if it also ends there, nothing of it shows and the rectangle is empty.
    if (ADebut >= A.NombreFixes && ADebut < A.Premiere)
    {
      if (AFin < A.Premiere) return false;
      ADebut = A.Premiere;
    }
    // The end is brought back to the last item on screen, a partly visible column included.
    // Columns are cut this way in every case, rows only when AVisibleOnly is set.
    if (ACouperFin && AFin > A.DerniereEntiere && AFin >= A.Premiere)
      AFin = A.DerniereVisible > A.DerniereEntiere ? A.DerniereEntiere + 1 : A.DerniereEntiere;
    return AFin >= ADebut;
  };
  if (!borner(info.Horz, L, R, true) || !borner(info.Vert, T, B, AVisibleOnly)) return TRect{};
  auto intervalle = [&](const TInfosAxe& A, bool AHorz, std::int32_t ADebut, std::int32_t AFin, std::int32_t& AMin,
                        std::int32_t& AMax) {
    AMin = Bord(A, AHorz, ADebut, AVisibleOnly);
    const std::int32_t fin = Bord(A, AHorz, AFin, AVisibleOnly);
    // An end offset of 0 for an index other than 0 means no place was found, so the block is
    // closed after its first item.
    AMax = fin == 0 && AFin != 0 ? AMin + Taille(AHorz, ADebut) : fin + Taille(AHorz, AFin);
    if (AVisibleOnly) AMax = std::min(AMax, A.LimiteGrille);
  };
  TRect r;
  intervalle(info.Horz, true, L, R, r.Left, r.Right);
  intervalle(info.Vert, false, T, B, r.Top, r.Bottom);
  return r;
}

TRect TDispositionListe::CellRect(std::int32_t ACol, std::int32_t ARow, bool AVisibleOnly)
{
  return BoxRect(ACol, ARow, ACol, ARow, AVisibleOnly);
}

TListCoord TDispositionListe::MouseCoord(std::int32_t X, std::int32_t Y)
{
  TInfosDessin info;
  CalculerInfosDessin(info);
  return MouseCoord(X, Y, info);
}

TListCoord TDispositionListe::MouseCoord(std::int32_t X, std::int32_t Y, const TInfosDessin& AInfo)
{
  auto chercher = [this](const TInfosAxe& A, bool AHorz, std::int32_t P) -> std::int32_t {
    if (P < 0 || P > A.Etendue) return -1;
    auto essayer = [&](std::int32_t ADe, std::int32_t AA, std::int32_t ABord) -> std::int32_t {
      for (std::int32_t i = ADe; i < AA; ++i)
      {
        const std::int32_t t = Taille(AHorz, i);
        if (!AHorz && t == 0) continue;
        // The line that follows an item belongs to it: with a size of 20 and a line of 1,
        // positions 0 to 20 give the first item and 21 the next.
        ABord += t + A.EpaisseurLigne;
        if (ABord > P) return i;
      }
      return -1;
    };
    if (P < A.LimiteFixe) return essayer(0, std::min(A.NombreFixes, A.Nombre), 0);
    if (AHorz && P >= A.Limite) return essayer(A.Nombre - 1, A.Nombre, A.Limite);
    return essayer(A.Premiere, A.Nombre, A.LimiteFixe);
  };
  const std::int32_t c = chercher(AInfo.Horz, true, X);
  const std::int32_t r = chercher(AInfo.Vert, false, Y);
  // A miss on one axis voids both, so callers never get a half-valid cell.
  if (c < 0 || r < 0) return TListCoord{-1, -1};
  return TListCoord{c, r};
}

// Finds, on each axis, the earliest first item that still lets ACoord show whole, by walking back
// from it while room remains. With 80 pixels of room, items of 30 and lines of 1, item 10 leaves
// 49, item 9 leaves 18 and item 8 overruns, so the answer is 9. A fixed index is returned
// unchanged.
TListCoord TDispositionListe::CalculerHautGaucheMax(TListCoord ACoord, const TInfosDessin& AInfo) const
{
  auto axe = [this](const TInfosAxe& A, bool AHorz, std::int32_t C) {
    if (C < A.NombreFixes) return C;
    std::int32_t place = A.Etendue - A.LimiteFixe;
    std::int32_t r = C;
    for (std::int32_t i = C; i >= A.NombreFixes; --i)
    {
      const std::int32_t t = Taille(AHorz, i);
      if (!AHorz && t == 0)
      {
        r = i;
        continue;
      }
      place -= t + A.EpaisseurLigne;
      // The target itself is accepted even when it is larger than the room, so there is always an
      // answer.
      if (place < 0 && i != C) break;
      r = i;
    }
    return r;
  };
  return TListCoord{axe(AInfo.Horz, true, ACoord.X), axe(AInfo.Vert, false, ACoord.Y)};
}

std::pair<std::int32_t, std::int32_t> TDispositionListe::CalculerTaillePage(const TInfosDessin& AInfo)
{
  // Whole columns 3 to 6 give a page of 3, one less than shown and at least 1; whole rows 3 to 6
  // give the full 4.
  return {std::max(1, AInfo.Horz.DerniereEntiere - AInfo.Horz.Premiere),
          AInfo.Vert.DerniereEntiere - AInfo.Vert.Premiere + 1};
}

std::string TDispositionListe::NomColonneEnX(std::int32_t X) const
{
  const TAbstractInfoColonne* derniere = FGrille.ColonneAffichee(0);
  if (X < 0 || !derniere) return {};
  const std::int32_t w = EpaisseurVerticale();
  std::int32_t somme = 0;
  for (std::int32_t i = 0; const TAbstractInfoColonne* c = FGrille.ColonneAffichee(i); ++i)
  {
    somme += FGrille.ColWidth(i) + w;
    // Offsets run from the first displayed column with no scrolling. With widths of 50 and lines
    // of 1, 51 still gives the first column and 52 the second. Past the end, the last column
    // answers.
    if (somme >= X) return c->Nom;
    derniere = c;
  }
  return derniere->Nom;
}

std::int32_t TDispositionListe::PositionColonne(const std::string& ANom) const
{
  const std::int32_t w = EpaisseurVerticale();
  // Starts after one line width: widths 50 and 70 with lines of 1 put the columns at 1 and 52. An
  // unknown name gives the place after the last column, here 123.
  std::int32_t r = w;
  for (std::int32_t i = 0; const TAbstractInfoColonne* c = FGrille.ColonneAffichee(i); ++i)
  {
    if (c->Nom == ANom) break;
    r += FGrille.ColWidth(i) + w;
  }
  return r;
}

std::int32_t TDispositionListe::NombreColonnesVisibles()
{
  TInfosDessin info;
  CalculerInfosDessin(info);
  return info.Horz.DerniereVisible - info.Horz.Premiere + 1;
}

void TDispositionListe::EtatRedimensionnement(std::int32_t X, std::int32_t Y,
                                              const std::function<void(std::int32_t ACol, bool& AAccept)>& AAutoriser,
                                              std::int32_t& AKind, std::int32_t& ANumero, std::int32_t& APos,
                                              std::int32_t& AOffset)
{
  // Kind 0 means nothing to resize; it becomes 2 for a column and 1 for a row, with ANumero the
  // index of the item.
  AKind = 0;
  ANumero = -1;
  APos = AOffset = 0;
  if (!FGrille.Options().Contient(goRowSizing) && !FGrille.Options().Contient(goColSizing)) return;
  TInfosDessin info;
  CalculerInfosDessin(info, FGrille.width(), FGrille.height());
  const TInfosAxe& h = info.Horz;
  const TInfosAxe& v = info.Vert;
  // With AvecCreation the last fixed row is not a title, so column edges cannot be gripped there.
  std::int32_t limiteTitres = v.LimiteFixe;
  if (FGrille.ORBOptions().Contient(AvecCreation) && FGrille.FixedRows() > 0)
    limiteTitres -= FGrille.RowHeight(FGrille.FixedRows() - 1) + v.EpaisseurLigne;
  if (X > 0 && X < h.Limite && FGrille.Options().Contient(goColSizing) && Y < limiteTitres)
  {
    const std::int32_t w = h.EpaisseurLigne;
    // The grip extends around the line: with a line of 1 the margin is 4, and the pointer catches
    // an edge at x from x - 4 to x + 6.
    const std::int32_t m = w <= 9 ? (10 - w) / 2 : 0;
    const bool defile = X > h.LimiteFixe;
    std::int32_t bord = defile ? h.LimiteFixe : 0;
    const std::int32_t de = defile ? h.Premiere : 0, a = defile ? FGrille.ColCount() : h.Premiere;
    for (std::int32_t c = de; c < a; ++c)
    {
      const std::int32_t x = bord + FGrille.ColWidth(c);
      bool touche = false;
      std::int32_t pos = x;
      if (x > h.Limite)
      {
        // The column's real edge is out of view, so the grip moves to the last pixels before the
        // limit and the reported edge is the grid's width.
        touche = X >= h.Limite - m && X <= h.Limite;
        pos = FGrille.width();
      }
      else
        touche = X >= x - m && X <= x + std::max(w, 10) - m;
      if (touche)
      {
        // Scrolling columns accept by default and fixed ones refuse; the callback may overturn
        // either. A refusal ends the search, without trying the next column.
        bool accepte = defile;
        if (AAutoriser) AAutoriser(c, accepte);
        if (accepte)
        {
          AKind = 2;
          ANumero = c;
          APos = pos;
          AOffset = APos - X;
        }
        return;
      }
      if (x > h.Limite) return;
      bord = x + w;
    }
    return;
  }
  if (Y > v.LimiteFixe && FGrille.Options().Contient(goRowSizing) && X < h.LimiteFixe)
  {
    const std::int32_t e = v.EpaisseurLigne;
    std::int32_t bord = v.LimiteFixe;
    for (std::int32_t r = v.Premiere; r < FGrille.RowCount(); ++r)
    {
      const std::int32_t t = FGrille.RowHeight(r);
      if (t == 0) continue;
      const std::int32_t y = bord + t;
      if (y > FGrille.height()) return;
      // With a line of 1 the grip runs from y - 3 to y + 4; with a line thicker than 6 it is the
      // line itself.
      const bool touche = e <= 6 ? (Y >= y - (7 - e) / 2 && Y <= y - (7 - e) / 2 + 7) : (Y >= y && Y <= y + e);
      if (touche)
      {
        AKind = 1;
        ANumero = r;
        APos = y;
        AOffset = y - Y;
        return;
      }
      bord = y + e;
    }
  }
}

// Widens ARect, which must arrive as the rectangle of the title cell, and returns its group or 0.
// A grouped title grows sideways over neighbours of the same group on that title line; an
// ungrouped one may grow up and down over the other title lines. APosition counts from 1, whereas
// ColonneAffichee and ColWidth count from 0.
std::uint32_t TDispositionListe::RectangleTitreGroupe(const std::string& ANom, std::int32_t APosition, TRect& ARect,
                                                  std::int32_t ALigne, bool AForcer, bool AVisiblesSeulement)
{
  std::int32_t f = 0;
  for (std::int32_t n = 1; n <= FGrille.FixedCols(); ++n) f += FGrille.LargeurColonne(n);
  TInfosDessin info;
  CalculerInfosDessin(info);
  const std::int32_t w = info.Horz.EpaisseurLigne;
  const std::uint32_t g = FGrille.GetGroupeTitre(ANom, ALigne);
  if (g != 0)
  {
    std::int32_t dernier = APosition;
    for (std::int32_t p = APosition - 1; p >= 1; --p)
    {
      TAbstractInfoColonne* c = FGrille.ColonneAffichee(p - 1);
      if (!c || FGrille.GetGroupeTitre(c->Nom, ALigne) != g) break;
      ARect.Left -= FGrille.ColWidth(p - 1) + w;
      dernier = p;
    }
    // When the group's leftmost column is a scrolling one, the rectangle is stopped at the end of
    // the fixed columns instead of sliding under them.
    if (FGrille.FixedCols() > 0 && dernier - 1 >= FGrille.FixedCols() && ARect.Left < f) ARect.Left = FGrille.FixedCols() * w + f;
    const std::int32_t fin = AVisiblesSeulement ? info.Horz.DerniereVisible + 1 : FGrille.ColCount();
    for (std::int32_t p = APosition + 1; p <= fin; ++p)
    {
      TAbstractInfoColonne* c = FGrille.ColonneAffichee(p - 1);
      if (!c || FGrille.GetGroupeTitre(c->Nom, ALigne) != g) break;
      ARect.Right += FGrille.ColWidth(p - 1) + w;
    }
    return g;
  }
  const std::int32_t v = info.Vert.EpaisseurLigne;
  const std::int32_t dernierTitre = FGrille.FixedRows() - 1 - (FGrille.ORBOptions().Contient(AvecCreation) ? 1 : 0);
  std::vector<std::int32_t> l;
  for (std::int32_t r = 0; r <= dernierTitre; ++r)
    if (FGrille.GetGroupeTitre(ANom, r) != 0) l.push_back(r);
  if ((AForcer || l.empty()) && std::none_of(l.begin(), l.end(), [ALigne](std::int32_t r) { return r >= ALigne; }))
  {
    const std::int32_t bas = l.empty() ? 0 : l.back() + 1;
    for (std::int32_t r = ALigne - 1; r >= bas; --r) ARect.Top -= FGrille.RowHeight(r) + v;
    const std::int32_t m = FGrille.FixedRows() - 1 - (FGrille.ORBOptions().Contient(AvecCreation) ? 1 : 0);
    for (std::int32_t r = ALigne; r <= m - 1; ++r) ARect.Bottom += FGrille.RowHeight(r) + v;
  }
  return 0;
}

std::int32_t TDispositionListe::DebutColonnesCreation(const TInfosDessin& AInfo, bool AAvecColonneNiveau) const
{
  const auto& creation = FGrille.ColonnesCreation();
  if (creation.empty()) return AAvecColonneNiveau ? Bord(AInfo.Horz, true, 1, false) : 0;
  // Display positions count from 1, hence the step back for Bord; a first creation column that is
  // not displayed gives 0.
  const std::int32_t p = FGrille.PositionAffichage(creation.front());
  return p > 0 ? Bord(AInfo.Horz, true, p - 1, false) : 0;
}

std::int32_t TDispositionListe::Taille(bool AHorz, std::int32_t AIndex) const
{
  return AHorz ? FGrille.ColWidth(AIndex) : FGrille.RowHeight(AIndex);
}

std::int32_t TDispositionListe::EpaisseurVerticale() const
{
  // Same rule as CalculerAxe, for callers that need only the line width and would otherwise
  // measure both axes and rewrite the columns' display rectangles.
  const bool lignes = FGrille.Options().Contient(goFixedVertLine) || FGrille.Options().Contient(goVertLine);
  return lignes ? FGrille.ListLineWidth() : 0;
}
