// Finds the source file of a unit from the compilation database ("compile_commands.json")
// in the nearest parent folder of the executable, for the developers' structure window.
#pragma once

#include <string>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(ResolveUnitPathDebug_RS_ProjetIntrouvable, "Le dpr n'est pas à l'endroit attendu")
KV_RESOURCESTRING(ResolveUnitPathDebug_RS_UniteNonReferencee, "Cette unité n'est pas référencée dans le dpr de cet exécutable")
KV_RESOURCESTRING(ResolveUnitPathDebug_RS_MiseEnFormeIncorrecte, "La mise en forme du dpr ne permet pas de retrouver l'unité")

// True with the absolute path ending in "/" + unit + ".cpp"; else false with the reason.
bool ResoudreCheminUnite(const std::string& AUnite, std::string& ATexte);
bool ChercherFichierUnite(const std::string& AUnite, std::string& ATexte);
// The same from a given executable's path.
bool ResoudreCheminUniteDepuis(const std::string& AExecutable, const std::string& AUnite, std::string& ATexte);
