#include "console/shell/interfaces/PlacementFenetre.h"

#include <cstdint>
#include <string>

#include "console/ui/forms/KVForm.h"
#include "framework/core/SystemeHote.h"

namespace
{
constexpr const char* CLE_PLACEMENTS = "\\Software\\Kovalin\\Placements";

std::string NomValeur(const TKVCustomForm& AForme)
{
  return AForme.Name().empty() ? std::string(AForme.ClassName()) : AForme.Name();
}

// "left;top;width;height"; false unless four integers with a positive size.
bool Lire(const std::string& ATexte, std::int32_t (&AValeurs)[4])
{
  std::size_t debut = 0;
  for (std::int32_t i = 0; i < 4; ++i)
  {
    const std::size_t fin = ATexte.find(';', debut);
    if ((fin == std::string::npos) != (i == 3)) return false;
    const std::string morceau = ATexte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
    std::size_t lu = 0;
    try
    {
      AValeurs[i] = std::stoi(morceau, &lu);
    }
    catch (const std::exception&)
    {
      return false;  // not a number: no placement
    }
    if (lu != morceau.size()) return false;
    debut = fin + 1;
  }
  return AValeurs[2] > 0 && AValeurs[3] > 0;
}
}  // namespace

void ChargerPlacementFenetre(TKVCustomForm& AForme)
{
  TRegistre registre;
  const std::string texte = registre.LireUserClef(CLE_PLACEMENTS, NomValeur(AForme));
  std::int32_t v[4];
  if (registre.WasError() || !Lire(texte, v)) return;
  if (AForme.Resizeable()) AForme.resize(v[2], v[3]);
  AForme.SetRectPlacement(TRect{v[0], v[1], v[0] + v[2], v[1] + v[3]});
}

void SauverPlacementFenetre(TKVCustomForm& AForme)
{
  if (AForme.isMaximized() || AForme.isMinimized()) return;
  const QRect cadre = AForme.frameGeometry();
  TRegistre registre;
  registre.EcrireUserClef(CLE_PLACEMENTS, NomValeur(AForme),
                          std::to_string(cadre.x()) + ";" + std::to_string(cadre.y()) + ";" +
                              std::to_string(AForme.width()) + ";" + std::to_string(AForme.height()));
}
