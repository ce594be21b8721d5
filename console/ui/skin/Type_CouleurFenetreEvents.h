// The event by which a window announces its new colour set (a multicast event of the
// application's invoker manager).
#pragma once

#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/GestionnaireInvocateursMultiples.h"

struct TJeuCouleursFenetreChangeEvent
{
  using Invocateur = TInvocateurMultiple<const TJeuxCouleurs&>;
};
