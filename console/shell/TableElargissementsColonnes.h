// Spare width of a list shared among chosen columns in proportion to coefficients,
// each column possibly capped (capped columns served first). A screen declares its rules
// once and applies them on every resize with the width still free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TKovalinListe;

class TTableElargissementsColonnes
{
public:
  struct TypeElargissementColonne
  {
    std::string Nom;
    std::int32_t Coeff = 0;
    std::int32_t Maximum = 0;  // 0: no cap
    double Priorite = 0;       // widening per unit of coefficient at which the cap is reached
  };

  void Clear();
  // A coefficient of 0 adds nothing; the same column twice gives two rules.
  void DefinirElargissement(const std::string& ANomColonne, std::int32_t ACoefficient, std::int32_t AMaximum);
  // Widens (or narrows, for a negative width) the list's columns and returns the width given out.
  std::int32_t Elargir(TKovalinListe& AListe, std::int32_t AEspaceDisponible);

  const std::vector<TypeElargissementColonne>& Regles() const { return FRegles; }

private:
  std::vector<TypeElargissementColonne> FRegles;
};
