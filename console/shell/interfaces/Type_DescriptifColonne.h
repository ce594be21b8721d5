// How a screen describes the columns it offers: names, titles, visibility rules, place
// (Rang), and super-columns made of sub-columns. The list builds them for the column
// chooser, which paints and returns them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "platform/gui/Couleurs.h"

class TGraphic;

struct TypeDescriptifColonne
{
  std::string Nom;
  std::string LibelleCourt;
  std::string LibelleLong;
  std::string Hint;
  bool Visible = false;
  bool ToujoursVisible = false;
  bool Fixe = false;
  bool Cachee = false;
  bool Cumulable = false;
  bool Cumulee = false;
  bool AvecImgPaletteCouleur = false;
  bool FixedRight = false;
  bool EstAutogen = false;  // a super-column built from its sub-columns
  TGraphic* Image = nullptr;  // not owned
  TypeInfoChar InfoVantorFont;  // the title's pictogram; no glyph for none
  TColor Couleur = clNone;
  std::int32_t Rang = 0;
  std::int32_t IndexSurcolonne = 0;
  std::vector<TypeDescriptifColonne> Souscolonnes;

  static TypeDescriptifColonne Create(const std::string& ANom, const std::string& ALibelleCourt,
                                      const std::string& ALibelleLong, const std::string& AHint, bool AVisible,
                                      bool AToujoursVisible, bool AFixe, std::int32_t ARang, std::int32_t AIndexSurcolonne);
  // "Surcol_<n>" from the first sub-column's super-column index; its flags and place.
  static TypeDescriptifColonne CreateSurcol(const std::string& ALibelle, const TypeDescriptifColonne& APremiereSouscolonne);
  // An automatic super-column joins names and titles with " / "; every one joins hints.
  void AjouterSouscolonne(const TypeDescriptifColonne& ASouscolonne);
};

class TUtilitaireDescriptifColonne
{
public:
  // Not fixed right first, then by Rang, then visible before hidden; not stable.
  static void Trier(std::vector<TypeDescriptifColonne>& ADescriptifs);
};
