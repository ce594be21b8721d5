// The grouped rows of a list grid: where a group line's level indentation, deploy
// button, cumul buttons and text lie, and how such a line's cells are painted (the
// group's band, buttons and text, or the ordinary cell of a detail line). Offsets are
// client x of the grid's unscrolled columns. The grid owns one and keeps the names its
// callers use as one-line calls; the object reads sizes, colours and the current canvas
// through the grid's public face at each question, and paints with the grid's cell
// procedures. Main thread only.
#pragma once

#include <cstdint>

#include "console/lists/TypesListeKovalin.h"
#include "console/lists/grid/KVDispositionListe.h"

class TKovalinListe;

class TCumulListe
{
public:
  explicit TCumulListe(TKovalinListe& AGrille) : FGrille(AGrille) {}
  TCumulListe(const TCumulListe&) = delete;
  TCumulListe& operator=(const TCumulListe&) = delete;

  // What a grouped row's buttons take: from Debut to Fin (Debut = Fin: nothing).
  struct TPlageCumul
  {
    std::int32_t Debut = 0, Fin = 0;
  };

  // The indentation of a group's level (with the cell padding when asked); where its
  // text starts.
  std::int32_t GetDecalageNiveauCumul(const TypeInfoCumul& C, bool AAvecMarge);
  std::int32_t GetDecalageTexteCumul(const TypeInfoCumul& C);
  // The side of the deploy button (one less expanded).
  std::int32_t TailleBoutonDeploiement(bool ADeploye) const;
  bool SurBoutonDeploiement(const TypeInfoCumul& C, std::int32_t X);
  std::int32_t LargeurBoutonCumul() const;
  std::int32_t PositionBoutonCumul(const TypeInfoCumul& C, TypeBoutonCumul AKind);
  std::int32_t FinBoutonCumul(const TypeInfoCumul& C, TypeBoutonCumul AKind);
  std::int32_t FinBoutonsCumul(const TypeInfoCumul& C);
  // The index of the cumul button under x (its kind in AKind), -1 when none.
  std::int32_t BoutonCumulEn(const TypeInfoCumul& C, std::int32_t X, TypeBoutonCumul& AKind);

  // A group line without children shows a collapsed button that cannot deploy.
  bool BoutonsGroupesSansFils() const { return FBoutonsGroupesSansFils; }
  void SetBoutonsGroupesSansFils(bool AValeur) { FBoutonsGroupesSansFils = AValeur; }

  TPlageCumul DrawDeployButton(const TRect& ARect, const TypeInfoCumul& C, TListORBDrawState AState, bool ASousSouris);
  TPlageCumul DrawCumulButtons(const TRect& ARect, const TypeInfoCumul& C, TListORBDrawState AState);
  // AFond: the colour under the glyph when known (a dark one takes a light glyph).
  void DrawCumulButton(const TRect& ARect, TListORBDrawState AState, TypeBoutonCumul AKind, bool ASousSouris,
                       TColor AFond = clNone);
  // The group's background: the level-coloured band, or the state background.
  void FillCumul(const TRect& ARect, const TypeInfoCumul& C, TListORBDrawState AState);
  void DrawCumulText(const TRect& ARect, const TypeInfoCumul& C, TypeInfosCell& D, TListORBDrawState AState);
  // The grouped-row rules of a data cell whose line is grouped (the grid's DrawCell,
  // when GetInfoCumul answers): the group's band, buttons and text, or the ordinary
  // cell. A group line makes the next row start the alternation again.
  void DessinerCellule(const TDispositionListe::TInfosDessin& AInfo, std::int32_t ACol, std::int32_t ARow,
                       const TRect& ARect, TListORBDrawState AState, TypeInfoCumul& C, TypeInfosCell& D);

private:
  TKovalinListe& FGrille;
  bool FBoutonsGroupesSansFils = false;
};
