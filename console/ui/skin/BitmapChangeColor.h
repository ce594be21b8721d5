// Recolouring of a picture from one colour family to another: value and saturation go
// through piecewise-linear curves built from pairs of corresponding colours, the hue
// becomes the target's. Each distinct colour is converted once and remembered.
#pragma once

#include <cstdint>
#include <vector>

#include "console/ui/draw/Droite2D.h"
#include "console/ui/skin/UtilitairesCouleur.h"
#include "framework/core/ObjetInterfacable.h"

class TAssociationCardinalCardinal;

class TDroitesParMorceaux
{
public:
  // Ignored when a point of that x exists.
  void AjoutePoint(double AX, double AY);
  std::int32_t NombrePoints() const { return static_cast<std::int32_t>(FListePoints.size()); }
  // Outside the points the first or the last segment is extended; false with fewer than two points.
  bool CalculeYFromX(double AX, double& AY);

private:
  std::vector<TPoint2D> FListePoints;  // sorted by x, distinct x
  std::vector<TDroite2D> FListeEquations;  // built on demand
};

class TBitmapChangeColor
{
public:
  TBitmapChangeColor();
  ~TBitmapChangeColor();
  TBitmapChangeColor(const TBitmapChangeColor&) = delete;
  TBitmapChangeColor& operator=(const TBitmapChangeColor&) = delete;

  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool AValeur) { FTransparent = AValeur; }
  TColor TransparentColor() const;
  void SetTransparentColor(TColor ACouleur);
  bool IgnoreNiveauxGris() const { return FIgnoreGris; }
  void SetIgnoreNiveauxGris(bool AValeur) { FIgnoreGris = AValeur; }
  bool ChangeSeulementCouleursDuJeuDeCouleur() const { return FChangeSeulementCouleursDuJeuDeCouleur; }
  void SetChangeSeulementCouleursDuJeuDeCouleur(bool AValeur) { FChangeSeulementCouleursDuJeuDeCouleur = AValeur; }

  void AjouterCouleursEnCorrespondance(TColor AColorSrc, TColor AColorDest);
  // False for an empty picture or when a pixel could not be treated. A replaced pixel
  // keeps its alpha.
  bool ChangeImage(TBitmap& ABitmap);
  // Colours converted through the curves so far (each once).
  std::int32_t NombreConversions() const { return FNombreConversions; }

private:
  void ConstruireCourbes();
  // The replacement of a colour (0x00RRGGBB), or the colour itself when it is kept.
  std::uint32_t Remplacement(std::uint32_t ARrggbb);

  bool FTransparent = true;
  TypeCouleurRGB FColorTransparent{0xFF, 0x00, 0xFF, 0};
  bool FIgnoreGris = true;
  bool FChangeSeulementCouleursDuJeuDeCouleur = false;
  double FTeinte = 0;
  TDroitesParMorceaux FCourbeValeur;
  TDroitesParMorceaux FCourbeSaturation;
  TPossede<TAssociationCardinalCardinal> FAssociationCouleurs;
  std::int32_t FNombreConversions = 0;
};
