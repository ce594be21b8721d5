// A point or vector of the plane in floating point.
#pragma once

#include <array>

// Keeps its two coordinates in an array, so they can be reached by axis number or by name; a new
// point is the origin. Moins returns a new point, while Assign, SetCoord and SetNull change this
// one.
class TPoint2D
{
public:
  TPoint2D() = default;
  TPoint2D(double AX, double AY) : FCoord{AX, AY} {}
  TPoint2D(const TPoint2D&) = default;
  TPoint2D& operator=(const TPoint2D&) = default;

  void Assign(const TPoint2D& APoint) { FCoord = APoint.FCoord; }
  // 0: x, 1: y.
  double Coord(int AIndice) const { return FCoord[static_cast<std::size_t>(AIndice)]; }
  void SetCoord(int AIndice, double AValeur) { FCoord[static_cast<std::size_t>(AIndice)] = AValeur; }
  double X() const { return FCoord[0]; }
  double Y() const { return FCoord[1]; }
  // Self minus APoint.
  TPoint2D Moins(const TPoint2D& APoint) const { return TPoint2D(X() - APoint.X(), Y() - APoint.Y()); }
  void SetNull() { FCoord = {0, 0}; }
  // An exact test: 1e-300 is not null.
  bool EstVecteurNul() const { return FCoord[0] == 0 && FCoord[1] == 0; }

private:
  std::array<double, 2> FCoord{0, 0};
};
