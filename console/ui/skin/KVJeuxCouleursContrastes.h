// The contrast colour sets: strong shades offered where an accent must stand out.
#pragma once

#include "console/ui/skin/TypeJeuCouleur.h"

// These texts become the Nom of the sets, which the skin manager sorts on and searches by, so
// changing or translating one changes both the set's place in the list and the name that finds it.
KV_RESOURCESTRING(KVJeuxCouleursContrastes_RS_Bordeaux, "Bordeaux")
KV_RESOURCESTRING(KVJeuxCouleursContrastes_RS_Vert, "Vert")
KV_RESOURCESTRING(KVJeuxCouleursContrastes_RS_Bleu, "Bleu")
KV_RESOURCESTRING(KVJeuxCouleursContrastes_RS_Turquoise, "Turquoise")
KV_RESOURCESTRING(KVJeuxCouleursContrastes_RS_Jaune, "Jaune")
KV_RESOURCESTRING(KVJeuxCouleursContrastes_RS_Violet, "Violet")

TJeuxCouleurs JeuCouleursContrasteBordeaux();
TJeuxCouleurs JeuCouleursContrasteVert();
TJeuxCouleurs JeuCouleursContrasteBleu();
TJeuxCouleurs JeuCouleursContrasteTurquoise();
TJeuxCouleurs JeuCouleursContrasteJaune();
TJeuxCouleurs JeuCouleursContrasteViolet();
