/*
 * Places rectangles and graphics inside a container and tests a point against a polygon.
 * DrawGraphicInRect draws in the rectangle that AjusterGraphicDansRect computes, which in turn
 * reduces the size and leaves the position to AlignRect. PointDansPolygone stands apart and works
 * on the edges alone.
 */
#include "console/ui/draw/KVDrawTypes.h"

#include <algorithm>

#include "console/ui/draw/Droite2D.h"

TRect AlignRect(std::int32_t ALargeur, std::int32_t AHauteur, const TRect& AConteneur, std::int32_t AHorizontal,
                std::int32_t AVertical)
{
  TRect r = AConteneur;
  switch (AHorizontal)
  {
    case 0: r.Right = r.Left + ALargeur; break;
    case 1: r.Left = r.Right - ALargeur; break;
    case 2:
    {
      // The margin comes off both sides, so an odd remainder stays in the width: 5 in a container
      // 10 wide gives a margin of 2 and a result 6 wide.
      const std::int32_t marge = (AConteneur.Width() - ALargeur) / 2;
      r.Left += marge;
      r.Right -= marge;
      break;
    }
    default: break;
  }
  switch (AVertical)
  {
    case 0: r.Bottom = r.Top + AHauteur; break;
    case 1: r.Top = AConteneur.Bottom - AHauteur; break;
    case 2:
      r.Top = AConteneur.Top + (AConteneur.Height() - AHauteur) / 2;
      r.Bottom = r.Top + AHauteur;
      break;
    default: break;
  }
  return r;
}

bool AjusterGraphicDansRect(const TRect& AConteneur, const TGraphic* AGraphique, std::int32_t AHorizontal,
                            std::int32_t AVertical, TRect& ARect)
{
  if (!AGraphique || AGraphique->Empty() || AConteneur.Width() < 1 || AConteneur.Height() < 1)
  {
    ARect = Rect(AConteneur.Left, AConteneur.Top, AConteneur.Left, AConteneur.Bottom);
    return false;
  }
  std::int32_t largeur = AGraphique->Width(), hauteur = AGraphique->Height();
  if (largeur > AConteneur.Width())
  {
    hauteur = static_cast<std::int32_t>(static_cast<double>(AConteneur.Width()) * hauteur / largeur);
    largeur = AConteneur.Width();
  }
  if (hauteur > AConteneur.Height())
  {
    // Starts again from the graphic's own size, so the rounding of the first step does not add up:
    // 400 x 300 in 100 x 50 becomes 100 x 75, then 66 x 50.
    largeur = static_cast<std::int32_t>(static_cast<double>(AConteneur.Height()) * AGraphique->Width() /
                                        AGraphique->Height());
    hauteur = AConteneur.Height();
  }
  ARect = AlignRect(largeur, hauteur, AConteneur, AHorizontal, AVertical);
  return true;
}

TRect DrawGraphicInRect(TCanvas& ACanvas, const TRect& AConteneur, TGraphic* AGraphique, std::int32_t AHorizontal,
                        std::int32_t AVertical)
{
  TRect r;
  if (!AjusterGraphicDansRect(AConteneur, AGraphique, AHorizontal, AVertical, r)) return r;
  if (r.Width() >= AGraphique->Width() && r.Height() >= AGraphique->Height())
    ACanvas.Draw(r.Left, r.Top, *AGraphique);
  else
    ACanvas.StretchDraw(r, *AGraphique);
  return r;
}

bool PointDansPolygone(std::int32_t AX, std::int32_t AY, const TPointArr& APoints)
{
  // Counts the edges crossed by a ray going right from the point: in a square from 0 to 10, (5, 5)
  // crosses the side at x = 10 and is inside, (-5, 5) crosses two sides and is outside.
  std::size_t croisements = 0;
  const std::size_t n = APoints.size();
  for (std::size_t i = 0; i < n; ++i)
  {
    const TPoint& a = APoints[i];
    const TPoint& b = APoints[(i + 1) % n];
    const TDroite2D arete(TPoint2D(a.X, a.Y), TPoint2D(b.X, b.Y));
    double x;
    if (!arete.CalcXFromY(AY, x)) continue;
    if (AY < std::min(a.Y, b.Y) || AY > std::max(a.Y, b.Y)) continue;
    if (x > AX) ++croisements;
  }
  return croisements % 2 == 1;
}
