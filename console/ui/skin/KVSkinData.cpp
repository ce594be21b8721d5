/*
 * Gives new skin data the neutral colour set until another replaces it.
 */
#include "console/ui/skin/KVSkinData.h"

KV_CLASSE_IMPL(TKVSkinData)

TKVSkinData::TKVSkinData() : FJeuxCouleurs(JeuCouleursNeutre) {}
