/*
 * Shares a width among the columns named by the rules, in one pass where each column takes its
 * part of what is still left. Elargir first sums the coefficients of the columns present in the
 * list, then serves them while reducing both the remaining width and the remaining sum.
 */
#include "console/shell/TableElargissementsColonnes.h"

#include <algorithm>
#include <limits>

#include "console/lists/KVSkinListe.h"

void TTableElargissementsColonnes::Clear()
{
  FRegles.clear();
}

void TTableElargissementsColonnes::DefinirElargissement(const std::string& ANomColonne, std::int32_t ACoefficient,
                                                        std::int32_t AMaximum)
{
  if (ACoefficient == 0) return;
  TypeElargissementColonne r;
  r.Nom = ANomColonne;
  r.Coeff = ACoefficient;
  r.Maximum = AMaximum;
  // A cap of 100 with coefficient 2 gives 50; an uncapped rule gets infinity and sorts last.
  r.Priorite = AMaximum == 0 ? std::numeric_limits<double>::infinity()
                             : static_cast<double>(AMaximum) / static_cast<double>(ACoefficient);
  FRegles.push_back(std::move(r));
}

std::int32_t TTableElargissementsColonnes::Elargir(TKovalinListe& AListe, std::int32_t AEspaceDisponible)
{
  std::int64_t total = 0;
  bool plafonnee = false;
  for (const auto& r : FRegles)
    if (AListe.NumeroColonne(r.Nom) >= 0)
    {
      total += r.Coeff;
      plafonnee = plafonnee || r.Maximum != 0;
    }
  if (total == 0) return 0;
  // The columns that reach their cap soonest are served first; what they cannot take
  // goes to the others. The order is kept for the next calls.
  if (plafonnee)
    std::sort(FRegles.begin(), FRegles.end(),
              [](const TypeElargissementColonne& A, const TypeElargissementColonne& B) { return A.Priorite < B.Priorite; });
  std::int64_t reste = AEspaceDisponible;
  for (const auto& r : FRegles)
  {
    const std::int32_t numero = AListe.NumeroColonne(r.Nom);
    if (numero < 0) continue;
    if (total == 0) break;  // negative coefficients that cancel out
    // Dividing by what remains loses nothing to rounding: 100 over three equal columns gives 33,
    // 33, then 34. With 300 free, a column of coefficient 1 capped at 50 takes 50 of its 100, and
    // one of coefficient 2 gets the other 250.
    std::int64_t a = reste * r.Coeff / total;
    if (r.Maximum != 0 && a > r.Maximum) a = r.Maximum;
    AListe.SetLargeurColonne(numero, AListe.LargeurColonne(numero) + static_cast<std::int32_t>(a));
    total -= r.Coeff;
    reste -= a;
  }
  return static_cast<std::int32_t>(AEspaceDisponible - reste);
}
