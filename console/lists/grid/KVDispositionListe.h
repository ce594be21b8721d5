// The layout of a list grid: where its rows and columns fall on the control, which of
// them show for the scroll position, which cell or border is under a point. It keeps no
// sizes of its own: counts, extents, fixed lines, line width, options and the top-left
// cell are the grid's, read through its public face at each question, so an answer is
// never stale. The grid owns one and answers its geometry questions with it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/lists/TypesListeKovalin.h"

class TKovalinListe;

class TDispositionListe
{
public:
  explicit TDispositionListe(TKovalinListe& AGrille) : FGrille(AGrille) {}
  TDispositionListe(const TDispositionListe&) = delete;
  TDispositionListe& operator=(const TDispositionListe&) = delete;

  // Extent blocks: element 0 is the count, 1..n the sizes; empty for an absent block.
  using TEtendues = std::vector<std::int32_t>;
  static constexpr std::int32_t cMaxEtendues = 134217725;
  static void ModifierEtendues(TEtendues& AEtendues, std::int32_t APosition, std::int32_t AQuantite, std::int32_t ADefaut);
  static void AjusterEtendues(TEtendues& AEtendues, std::int32_t ANouveauNombre, std::int32_t ADefaut);
  static void DeplacerEtendue(TEtendues& AEtendues, std::int32_t ADe, std::int32_t AVers);

  // What is drawn where, for a width and a height.
  struct TInfosAxe
  {
    std::int32_t EpaisseurLigne = 0;
    std::int32_t LimiteFixe = 0;     // the fixed boundary
    std::int32_t Etendue = 0;        // the grid extent
    std::int32_t Limite = 0;         // extent + line width
    std::int32_t LimiteGrille = 0;   // end of the last drawn cell
    std::int32_t DerniereVisible = 0;
    std::int32_t DerniereEntiere = 0;  // last fully visible
    std::int32_t LimiteEntiere = 0;
    std::int32_t Premiere = 0;         // left column, top row
    std::int32_t NombreFixes = 0;
    std::int32_t Nombre = 0;
  };
  struct TInfosDessin
  {
    TInfosAxe Horz;
    TInfosAxe Vert;
  };
  // The axes for the control's size, or for W x H. Each displayed column is told the
  // rectangle it is drawn in.
  void CalculerInfosDessin(TInfosDessin& AInfo);
  void CalculerInfosDessin(TInfosDessin& AInfo, std::int32_t W, std::int32_t H);
  // The left (top) edge of column (row) AIndex; 0 for a scrolled-out one, and with
  // AVisibleOnly for one beyond the drawn cells.
  std::int32_t Bord(const TInfosAxe& AAxe, bool AHorz, std::int32_t AIndex, bool AVisibleOnly) const;
  TRect CellRect(std::int32_t ACol, std::int32_t ARow, bool AVisibleOnly = true);
  TRect BoxRect(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom, bool AVisibleOnly);
  // The cell under a client point; (-1, -1) outside the cells.
  TListCoord MouseCoord(std::int32_t X, std::int32_t Y);
  TListCoord MouseCoord(std::int32_t X, std::int32_t Y, const TInfosDessin& AInfo);
  // The furthest top-left cell that still shows ACoord at the bottom right.
  TListCoord CalculerHautGaucheMax(TListCoord ACoord, const TInfosDessin& AInfo) const;
  // Columns and rows a page step moves.
  static std::pair<std::int32_t, std::int32_t> CalculerTaillePage(const TInfosDessin& AInfo);
  std::int32_t NombreColonnesVisibles();
  // The displayed column at a client x counted from column 0's left edge, without
  // scrolling; the last one beyond them; empty for x < 0 or without columns.
  std::string NomColonneEnX(std::int32_t X) const;
  // The line width plus width and line width of each displayed column before ANom.
  std::int32_t PositionColonne(const std::string& ANom) const;
  // The line border under a point for sizing by the mouse: AKind 0 none, 1 a row's
  // lower border, 2 a column's right border; ANumero -1 when none. AAutoriser (may be
  // empty) is asked for a column border, its answer starting as the grid's default.
  void EtatRedimensionnement(std::int32_t X, std::int32_t Y,
                             const std::function<void(std::int32_t ACol, bool& AAccept)>& AAutoriser,
                             std::int32_t& AKind, std::int32_t& ANumero, std::int32_t& APos, std::int32_t& AOffset);
  // A title cell widened over its title group (columns of the group beside it) or, out
  // of groups, heightened over the title rows above and below without group; the group.
  std::uint32_t RectangleTitreGroupe(const std::string& ANom, std::int32_t APosition, TRect& ARect, std::int32_t ALigne,
                                     bool AForcer, bool AVisiblesSeulement);
  // The left edge of the creation line's first creation column.
  std::int32_t DebutColonnesCreation(const TInfosDessin& AInfo, bool AAvecColonneNiveau) const;

private:
  void CalculerAxe(TInfosAxe& AAxe, bool AHorz, std::int32_t AEtendue);
  std::int32_t Taille(bool AHorz, std::int32_t AIndex) const;
  std::int32_t EpaisseurVerticale() const;

  TKovalinListe& FGrille;
};
