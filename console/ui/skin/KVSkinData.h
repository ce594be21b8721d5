// Skin data: one colour set carried to a whole tree of controls. The skin manager
// owns them; controls only point at them.
#pragma once

#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Classe.h"

class TKVSkinData : public TObject
{
  KV_CLASSE(TKVSkinData, TObject)
  TKVSkinData();

  const TJeuxCouleurs& JeuxCouleurs() const { return FJeuxCouleurs; }
  // Controls wearing the skin read the new colours at their next paint; nothing is told.
  void SetJeuxCouleurs(const TJeuxCouleurs& AJeuxCouleurs) { FJeuxCouleurs = AJeuxCouleurs; }

private:
  TJeuxCouleurs FJeuxCouleurs;
};
