#include "console/ui/draw/KVDessinGdi.h"

#include <QPainter>
#include <algorithm>

namespace
{
// Saves the canvas's pen and brush and gives them back when the drawing ends.
class TEtatSauve
{
public:
  explicit TEtatSauve(TCanvas& ACanvas) : FCanvas(ACanvas), FCrayon(ACanvas.Pen()), FPinceau(ACanvas.Brush()) {}
  ~TEtatSauve()
  {
    FCanvas.Pen() = FCrayon;
    FCanvas.Brush() = FPinceau;
  }
  TEtatSauve(const TEtatSauve&) = delete;
  TEtatSauve& operator=(const TEtatSauve&) = delete;

private:
  TCanvas& FCanvas;
  TPen FCrayon;
  TBrush FPinceau;
};

// Solid pen and brush in the colours given; clNone keeps the canvas's.
void Preparer(TCanvas& ACanvas, TColor ACouleurCrayon, TColor ACouleurPinceau)
{
  ACanvas.Pen().Style = psSolid;
  ACanvas.Brush().Style = bsSolid;
  if (ACouleurCrayon != clNone) ACanvas.Pen().Color = ACouleurCrayon;
  if (ACouleurPinceau != clNone) ACanvas.Brush().Color = ACouleurPinceau;
}

struct TCouleursCoche
{
  TColor Cadre, Marque, Fond;
};

TCouleursCoche CouleursCoche(const TypeEtatDessinControle& AEtat)
{
  if (!AEtat.Actif) return {CouleurHex(0x6B6E77), CouleurHex(0x6B6E77), CouleurHex(0xEDEDED)};
  if (AEtat.Enfonce) return {clBlack, clBlack, clWhite};
  return {AEtat.Focus ? clHighlight : CouleurHex(0x4B4B4B), CouleurHex(0x4B4B4B), clWhite};
}

TRect BoiteDesPoints(const TPointArr& APoints)
{
  TRect r{APoints[0].X, APoints[0].Y, APoints[0].X, APoints[0].Y};
  for (const TPoint& p : APoints)
  {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}
}  // namespace

void TCanvasHelper::SauverEtat(TCanvas& ACanvas, TypeEtatCanvas& AEtat)
{
  AEtat.CouleurCrayon = ACanvas.Pen().Color;
  AEtat.CouleurPinceau = ACanvas.Brush().Color;
  AEtat.StylePinceau = ACanvas.Brush().Style;
  AEtat.StyleCrayon = ACanvas.Pen().Style;
}

void TCanvasHelper::RestaurerEtat(TCanvas& ACanvas, const TypeEtatCanvas& AEtat)
{
  ACanvas.Pen().Color = AEtat.CouleurCrayon;
  ACanvas.Brush().Color = AEtat.CouleurPinceau;
  ACanvas.Brush().Style = AEtat.StylePinceau;
  ACanvas.Pen().Style = AEtat.StyleCrayon;
}

void TCanvasHelper::FillRectAlpha(TCanvas& ACanvas, std::uint8_t AOpacite, const TRect& ARect, TColor AFrameColor,
                                  TColor AColor)
{
  if (ARect.IsEmpty()) return;
  TEtatSauve sauve(ACanvas);
  QPainter& p = ACanvas.Peintre();
  const TColor c = ColorToRGB(AColor);
  p.save();
  p.setOpacity(AOpacite / 255.0);
  p.fillRect(QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()), QColor(RougeDe(c), VertDe(c), BleuDe(c)));
  p.restore();
  if (AFrameColor != clNone)
  {
    ACanvas.Brush().Color = AFrameColor;
    ACanvas.FrameRect(ARect);
  }
}

void TCanvasHelper::DessinerVoileDepot(TCanvas& ACanvas, const TRect& ARect, bool AAccepte)
{
  FillRectAlpha(ACanvas, 80, ARect, clNone, AAccepte ? CouleurHex(0x008000) : CouleurHex(0xFF0000));
}

TRect DessinerCocheGdi(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ACote,
                       const TypeEtatDessinControle& AEtat)
{
  TEtatSauve sauve(ACanvas);
  const TCouleursCoche c = CouleursCoche(AEtat);
  const TRect carre = Rect(AX, AY, AX + ACote, AY + ACote);
  const std::int32_t w = ACanvas.Pen().Width;
  Preparer(ACanvas, c.Cadre, c.Fond);
  ACanvas.Rectangle(carre);
  if (AEtat.Coche)
  {
    const std::int32_t b = w / 2 + 2, e = std::max(ACote / 3, w / 2 + 4);
    ACanvas.Pen().Width = 1;
    ACanvas.Pen().Color = c.Marque;
    for (std::int32_t k = 0; k < 2 * w; ++k)
      ACanvas.Polyline({{AX + b, AY + k + ACote / 2}, {AX + e, AY + k + ACote - b - 2 * w}, {AX + ACote - b, AY + k + b}});
  }
  return carre;
}

TRect DessinerRadioGdi(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ACote,
                       const TypeEtatDessinControle& AEtat)
{
  TEtatSauve sauve(ACanvas);
  const TCouleursCoche c = CouleursCoche(AEtat);
  const std::int32_t a = MakeOdd(ACote, true);
  const TRect cercle = Rect(AX, AY, AX + a, AY + a);
  Preparer(ACanvas, c.Cadre, c.Fond);
  ACanvas.Ellipse(cercle);
  if (AEtat.Coche)
  {
    std::int32_t d = a / 4 + 1;
    if (a - 2 * d < 2) d = 0;
    Preparer(ACanvas, c.Marque, c.Marque);
    ACanvas.Ellipse(Rect(AX + d, AY + d, AX + a - d, AY + a - d));
  }
  return cercle;
}

bool PointsTriangleArrow(std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t AType,
                         std::int32_t ALargeurCrayon, TPointArr& APoints, TRect& ARect)
{
  const std::int32_t a = MakeOdd(ATaille, AType != 4), d = a / 2, x = AX, y = AY, w = ALargeurCrayon;
  switch (AType)
  {
    case 0:
      APoints = {{x + d + 1, y}, {x, y + d + 1}, {x + d + 1, y + a + 1}};
      ARect = Rect(x, y, x + d + 1, y + a + 1);
      return true;
    case 1:
      APoints = {{x, y}, {x + d + 1, y + d + 1}, {x, y + a + 1}};
      ARect = Rect(x, y, x + d + 1, y + a + 1);
      return true;
    case 2:
      APoints = {{x, y + d + 1}, {x + d + 1, y}, {x + a + 1, y + d + 1}};
      ARect = Rect(x, y, x + a + 1, y + d + 1);
      return true;
    case 3:
      APoints = {{x, y}, {x + d + 1, y + d + 1}, {x + a + 1, y}};
      ARect = Rect(x, y, x + a + 1 + w, y + d + 1 + w);
      return true;
    case 4:
      APoints = {{x, y + a}, {x + a, y + a}, {x + a, y}};
      ARect = Rect(x, y, x + a + w, y + a + w);
      return true;
    default:
      APoints.clear();
      ARect = TRect{};
      return false;
  }
}

TRect DrawTriangleArrow(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t AType,
                        TColor ACouleurCrayon, TColor ACouleurPinceau)
{
  TPointArr points;
  TRect r;
  if (!PointsTriangleArrow(AX, AY, ATaille, AType, ACanvas.Pen().Width, points, r)) return r;
  TEtatSauve sauve(ACanvas);
  Preparer(ACanvas, ACouleurCrayon, ACouleurPinceau);
  ACanvas.Polygon(points);
  return r;
}

bool PointsFlecheBloc(std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t ADirection,
                      TPointArr& APoints)
{
  const std::int32_t a = MakeOdd(ATaille, true), d = a / 2, e = a / 3, x = AX, y = AY;
  switch (ADirection)
  {
    case 0:
      APoints = {{x, y + d + 1},     {x + d + 1, y},         {x + d + 1, y + e},         {x + a, y + e},
                 {x + a, y + a - e + 1}, {x + d + 1, y + a - e + 1}, {x + d + 1, y + a + 1}};
      return true;
    case 1:
      APoints = {{x, y + e},         {x + d, y + e},         {x + d, y},             {x + a, y + d + 1},
                 {x + d, y + a + 1}, {x + d, y + a - e + 1}, {x, y + a - e + 1}};
      return true;
    case 2:
      APoints = {{x, y + d + 1},             {x + d + 1, y},     {x + a + 1, y + d + 1}, {x + a - e + 1, y + d + 1},
                 {x + a - e + 1, y + a},     {x + e, y + a},     {x + e, y + d + 1}};
      return true;
    case 3:
      APoints = {{x, y + d},             {x + e, y + d},         {x + e, y},         {x + a - e + 1, y},
                 {x + a - e + 1, y + d}, {x + a + 1, y + d},     {x + d + 1, y + a}};
      return true;
    default:
      APoints.clear();
      return false;
  }
}

TRect DrawFlecheBloc(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t ADirection,
                     TColor ACouleurCrayon, TColor ACouleurPinceau)
{
  TPointArr points;
  if (!PointsFlecheBloc(AX, AY, ATaille, ADirection, points)) return TRect{};
  TEtatSauve sauve(ACanvas);
  Preparer(ACanvas, ACouleurCrayon, ACouleurPinceau);
  ACanvas.Polygon(points);
  return BoiteDesPoints(points);
}

TRect DrawMarqueur(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t AType,
                   TColor ACouleurCrayon, TColor ACouleurPinceau)
{
  const std::int32_t c = ATaille;
  if (AType == 4) return DrawFlecheBloc(ACanvas, AX, AY, c, 1, ACouleurCrayon, ACouleurPinceau);
  if (AType < 0 || AType > 3) return Rect(0, 0, 0, 0);
  TEtatSauve sauve(ACanvas);
  Preparer(ACanvas, ACouleurCrayon, ACouleurPinceau);
  TRect r = Rect(AX, AY, AX + c, AY + c);
  switch (AType)
  {
    case 0: ACanvas.Rectangle(r); break;
    case 1: ACanvas.Ellipse(r); break;
    case 2:
      r = Rect(AX, AY, AX + c, AY + 2);
      ACanvas.Rectangle(r);
      break;
    default:
      r = Rect(AX, AY, AX + c, AY + 1);
      ACanvas.Brush().Color = ACanvas.Pen().Color;
      ACanvas.Rectangle(r);
      break;
  }
  return r;
}
