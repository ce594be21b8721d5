// A line of the plane: a direction and one of its points, with its cartesian equation
// A·x + B·y + C = 0.
#pragma once

#include "console/ui/draw/Point2D.h"

class TDroite2D
{
public:
  TDroite2D() = default;
  // The line through AP1 and AP2: direction AP2 - AP1, point AP1.
  TDroite2D(const TPoint2D& AP1, const TPoint2D& AP2) { ConstructFrom2Point(AP1, AP2); }

  void ConstructFrom2Point(const TPoint2D& AA, const TPoint2D& AB);
  const TPoint2D& Vecteur() const { return FVecteur; }
  void SetVecteur(const TPoint2D* AVecteur);
  const TPoint2D& Point() const { return FPoint; }
  void SetPoint(const TPoint2D* APoint);

  // False (all zero) for a null direction.
  bool GetEquationForme(double& AA, double& AB, double& AC) const;
  // False for a horizontal line or a null direction.
  bool CalcXFromY(double AY, double& AX) const;
  // False for a vertical line or a null direction.
  bool CalcYFromX(double AX, double& AY) const;

private:
  TPoint2D FVecteur;
  TPoint2D FPoint;
};
