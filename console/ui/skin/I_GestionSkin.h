// The skin manager as the rest of the console sees it: the skin data that windows
// wear, the catalogue of colour sets and contrast sets, the current colour set.
// Positions are zero-based.
#pragma once

#include <cstdint>
#include <string>

#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Interfaces.h"

class TKVControle;
class TKVSkinData;

class IGestionSkin : public virtual IInterface
{
public:
  KV_INTERFACE("{963E875E-9014-4F46-8E76-BC030FBE1F9A}")
  virtual TKVSkinData* GetSkinData(std::int32_t APosition) = 0;
  virtual void AppliquerSkinData(TKVControle* AControle, std::int32_t APosition) = 0;
  virtual TJeuxCouleurs GetJeuxCouleursSkinData(std::int32_t APosition) = 0;
  virtual TJeuxCouleurs GetJeuxCouleurs(std::int32_t ACle) = 0;
  virtual void DefinirJeuxCouleurs(std::int32_t ACle, const TJeuxCouleurs& AJeuxCouleurs) = 0;
  virtual std::int32_t NombreJeuxCouleurs() = 0;
  virtual std::string NomJeuxCouleurs(std::int32_t APosition) = 0;
  virtual bool ChercherJeuxCouleurs(const std::string& ANom, TJeuxCouleurs& AJeuxCouleurs) = 0;
  virtual TJeuxCouleurs JeuxCouleursParIndice(std::int32_t APosition) = 0;
  virtual std::int32_t NombreJeuxCouleursContrastes() = 0;
  virtual std::string NomJeuxCouleursContrastes(std::int32_t APosition) = 0;
  virtual bool ChercherJeuxCouleursContrastes(const std::string& ANom, TJeuxCouleurs& AJeuxCouleurs) = 0;
  virtual TJeuxCouleurs JeuxCouleursContrastesParIndice(std::int32_t APosition) = 0;
  virtual TJeuxCouleurs GetJeuxCouleursCourant() = 0;
  virtual void SetJeuxCouleursCourant(const TJeuxCouleurs& AJeuxCouleurs) = 0;

protected:
  ~IGestionSkin() = default;
};
