/*
 * Builds display texts and file names from raw values. The number is grouped digit by digit from
 * its decimal text, and both file name functions convert to ASCII before they filter.
 */
#include "console/framework/ChainesStd.h"

#include <algorithm>

#include "framework/core/Chaines.h"
#include "framework/core/Encodage.h"
#include "framework/core/Format.h"
#include "framework/core/ParametresRegionaux.h"

namespace
{
constexpr std::string_view CaracteresInterdits = "?*,\"~/\\<>:|";
}

std::string Libelle(std::string_view ATexte) { return Format(LoadResString(ChainesStd_RS_Libelle_S), {ATexte}); }

std::string EntierAvecSeparateurMilliers(std::int64_t AValeur)
{
  // Through the unsigned magnitude, so the smallest value has a text too.
  const bool negatif = AValeur < 0;
  std::uint64_t v = negatif ? 0 - static_cast<std::uint64_t>(AValeur) : static_cast<std::uint64_t>(AValeur);
  const std::string chiffres = std::to_string(v);
  const std::string sep = ParametresRegionaux()->SeparateurMilliers;
  std::string r = negatif ? "-" : "";
  for (std::size_t i = 0; i < chiffres.size(); ++i)
  {
    // Counts the digits still to write: for 1234567 a separator goes before the 2 (six left) and
    // the 5 (three left). The test on i keeps 123 from starting with one.
    if (i > 0 && (chiffres.size() - i) % 3 == 0) r += sep;
    r += chiffres[i];
  }
  return r;
}

std::string NomFichierValide(std::string_view ATexte)
{
  std::string r = ConvertirParEncodage(DevelopperLigatures(ATexte), *TEncoding::ASCII());
  // Filtering comes after the conversion, so a forbidden character that the conversion itself
  // produces is removed too.
  SupprimerCaracteres(r, CaracteresInterdits);
  return r;
}

std::string NomFichierValideSansEspace(std::string_view ATexte)
{
  std::string r = ConvertirParEncodage(DevelopperLigatures(ATexte), *TEncoding::ASCII());
  std::replace(r.begin(), r.end(), ' ', '_');
  SupprimerCaracteres(r, CaracteresInterdits);
  return r;
}
