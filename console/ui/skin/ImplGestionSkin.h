// The skin manager: installs the program's theme when it is built (light or dark
// resource, or a style file named in the library options), holds the catalogue of
// colour sets and contrast sets sorted by name in the user's locale, and owns the
// skin data that windows wear (positions 0 and 1). GUI thread only.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "console/ui/skin/I_GestionSkin.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"

class TGestionnaireInvocateursMultiples;
class TKVSkinData;

// A theme that cannot be loaded.
KV_EXCEPTION_SIMPLE(EExceptionStyle, Exception)

KV_RESOURCESTRING(ImplGestionSkin_RS_IndiceHorsLimites_D, "Indice de liste hors limites (%d)")
KV_RESOURCESTRING(ImplGestionSkin_RS_InterfaceNonSupportee, "Interface non supportée")

// The order of both colour-set lists: by Nom, locale-aware and case-sensitive, in the
// user's locale (so the order follows the translation of the names).
class TComparerJeuxCouleurs
{
public:
  // < 0, 0 or > 0 as ALeft comes before, with or after ARight.
  std::int32_t Compare(const TJeuxCouleurs& ALeft, const TJeuxCouleurs& ARight) const;
  bool operator()(const TJeuxCouleurs& ALeft, const TJeuxCouleurs& ARight) const { return Compare(ALeft, ARight) < 0; }
};

inline constexpr const char* NOM_THEME_CLAIR = "THEME_KV";
inline constexpr const char* NOM_THEME_SOMBRE = "THEME_KVSOMBRE";

class TGestionSkin : public TObjetInterfacable, public virtual IGestionSkin
{
  KV_CLASSE(TGestionSkin, TObjetInterfacable)
  KV_INTERFACES(IGestionSkin)
  // AGestionnaire (may be nil, not owned) brings the colour-set change event of windows.
  // Raises EExceptionStyle when the theme asked for cannot be loaded.
  explicit TGestionSkin(TGestionnaireInvocateursMultiples* AGestionnaire);
  ~TGestionSkin() override;

  // IGestionSkin
  TKVSkinData* GetSkinData(std::int32_t APosition) override;
  void AppliquerSkinData(TKVControle* AControle, std::int32_t APosition) override;
  TJeuxCouleurs GetJeuxCouleursSkinData(std::int32_t APosition) override;
  TJeuxCouleurs GetJeuxCouleurs(std::int32_t ACle) override;
  void DefinirJeuxCouleurs(std::int32_t ACle, const TJeuxCouleurs& AJeuxCouleurs) override;
  std::int32_t NombreJeuxCouleurs() override;
  std::string NomJeuxCouleurs(std::int32_t APosition) override;
  bool ChercherJeuxCouleurs(const std::string& ANom, TJeuxCouleurs& AJeuxCouleurs) override;
  TJeuxCouleurs JeuxCouleursParIndice(std::int32_t APosition) override;
  std::int32_t NombreJeuxCouleursContrastes() override;
  std::string NomJeuxCouleursContrastes(std::int32_t APosition) override;
  bool ChercherJeuxCouleursContrastes(const std::string& ANom, TJeuxCouleurs& AJeuxCouleurs) override;
  TJeuxCouleurs JeuxCouleursContrastesParIndice(std::int32_t APosition) override;
  TJeuxCouleurs GetJeuxCouleursCourant() override { return FJeuxCouleursCourant; }
  void SetJeuxCouleursCourant(const TJeuxCouleurs& AJeuxCouleurs) override { FJeuxCouleursCourant = AJeuxCouleurs; }

  void SurChangementJeuCouleursFenetre(const TJeuxCouleurs& AJeuxCouleurs);

private:
  TJeuxCouleurs FJeuxCouleursCourant;
  std::vector<std::unique_ptr<TKVSkinData>> FSkinDatas;
  std::vector<TJeuxCouleurs> FJeuxCouleurs;
  std::vector<TJeuxCouleurs> FJeuxCouleursContrastes;
  std::map<std::int32_t, TJeuxCouleurs> FJeuxCouleursParCle;
  TGestionnaireInvocateursMultiples* FGestionnaireInvocateurs;
  std::uint64_t FAbonnement = 0;
};

// Installs the theme the library options ask for (nothing when themes are off).
// Raises EExceptionStyle when it cannot be loaded.
void InstallerThemeSelonOptions();
