// The calendar's customisation types: the days of the week, the months shown and the
// look of a marked date.
#pragma once

#include <cstdint>

#include "platform/gui/Graphiques.h"

enum TbsDaysOfWeek : std::uint8_t { Sun, Mon, Tue, Wed, Thu, Fri, Sat };
// A calendar year, or every month between the minimum and maximum dates.
enum TypeModeAffichageMois : std::uint8_t { MAM_AnneeCivile, MAM_TousEntreMinEtMax };

struct TypeStyleDateMarquees
{
  TFontStyles FontStyles = {};
  TColor FontCouleur = clBlack;
  TColor CouleurBordure = clNone;
  std::int32_t LargeurBordure = 0;
};
