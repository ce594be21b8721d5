// What selection lists and the companions of deployable display tables exchange: the
// coordinate of a cell of a selection list, and how a screen asks one of its lines to
// be drawn as a grouping line (turned into the grid's TypeInfoCumul by the companion).
#pragma once

#include <cstdint>
#include <vector>

#include "console/lists/TypesListeKovalin.h"

struct TypeCoordListeSelec
{
  std::int32_t Colonne = 0;
  std::int32_t Rang = 0;  // the line, its position in the list
  static TypeCoordListeSelec Create(std::int32_t AColonne, std::int32_t ARang) { return {AColonne, ARang}; }
  friend bool operator==(const TypeCoordListeSelec&, const TypeCoordListeSelec&) = default;
};

struct TypeOptionsAffichageCumul
{
  bool FEstSelectionnable = false;
  bool FEstUnCumul = false;  // false: the line has no grouping description
  TypeDessinCumul FGenreCumul = dcLigne;
  bool FEstDeploye = false;
  std::int32_t FNiveau = 0;
  std::int32_t FNiveauMax = 0;  // 1: a single-level grouping line
  std::int32_t FCustomIndentNegatif = 0;
  bool FAvecCouleurs = true;
  std::int32_t FCustomColIndex = -1;
  bool FPropagerCoche = false;  // checking the grouping line checks the lines it groups
  std::vector<TypeBoutonCumul> FBoutonsCumul;

  void Initialiser() { *this = TypeOptionsAffichageCumul(); }
  void InitCumulLigne(bool AEstDeploye, bool APersonnaliser, std::int32_t ANiveau, std::int32_t ANiveauMax)
  {
    Initialiser();
    FEstUnCumul = true;
    FGenreCumul = APersonnaliser ? dcLigneCustom : dcLigne;
    FNiveau = ANiveau;
    FNiveauMax = ANiveauMax;
    FEstDeploye = AEstDeploye;
    FPropagerCoche = true;
  }
};
