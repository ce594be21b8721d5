/*
 * Holds a line as a point and a direction, and derives its equation on each request, so changing
 * either needs no other update.
 */
#include "console/ui/draw/Droite2D.h"

void TDroite2D::ConstructFrom2Point(const TPoint2D& AA, const TPoint2D& AB)
{
  FVecteur = AB.Moins(AA);
  FPoint = AA;
}

void TDroite2D::SetVecteur(const TPoint2D* AVecteur)
{
  if (AVecteur) FVecteur.Assign(*AVecteur);
}

void TDroite2D::SetPoint(const TPoint2D* APoint)
{
  if (APoint) FPoint.Assign(*APoint);
}

bool TDroite2D::GetEquationForme(double& AA, double& AB, double& AC) const
{
  if (FVecteur.EstVecteurNul())
  {
    AA = AB = AC = 0;
    return false;
  }
  // Direction (2, 4) through (1, 1) gives A = 4, B = -2, C = 2 - 4 = -2; CalcYFromX(2) then yields
  // -(8 - 2) / -2 = 3.
  AA = FVecteur.Y();
  AB = -FVecteur.X();
  AC = FVecteur.X() * FPoint.Y() - FPoint.X() * FVecteur.Y();
  return true;
}

bool TDroite2D::CalcXFromY(double AY, double& AX) const
{
  double a, b, c;
  if (!GetEquationForme(a, b, c) || a == 0) return false;
  AX = -(b * AY + c) / a;
  return true;
}

bool TDroite2D::CalcYFromX(double AX, double& AY) const
{
  double a, b, c;
  if (!GetEquationForme(a, b, c) || b == 0) return false;
  AY = -(a * AX + c) / b;
  return true;
}
