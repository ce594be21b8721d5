/*
 * Draws controls and shapes with Qt on the painter that a TCanvas lends. The canvas's pen and
 * brush are turned into Qt ones, shapes are built as paths by the Chemin helpers, then Remplir
 * fills them and Contour strokes them. A TGraphicsLisse turns smoothing on for as long as it lives
 * and gives the painter's state back at its end; some functions receive one, others open their
 * own. The canvas's pen and brush are shared state: a function that alters them to draw copies
 * them first and puts them back last. The pen width also feeds RectGdiPlusInterieur, so it has to
 * be set before that call.
 */
#include "console/ui/draw/KVDessinLisse.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
// An alpha of 0 is read as opaque (255), so a fully transparent colour cannot be asked for here; 1
// is the faintest.
QColor Couleur(TColor ACouleur, std::uint8_t AAlpha = 0)
{
  const TColor c = ColorToRGB(ACouleur);
  return QColor(RougeDe(c), VertDe(c), BleuDe(c), AAlpha == 0 ? 255 : AAlpha);
}

// Angles as the drawing code writes them: degrees, 0 east, positive clockwise on screen.
void Arc(QPainterPath& AChemin, double AX, double AY, double AD, double ADebut, double ABalayage)
{
  // Qt measures angles counter-clockwise, hence both signs are flipped: a start of -90 (top)
  // reaches Qt as 90. AD is the side of the square around the circle, so a diameter. arcTo also
  // joins the current point to the start of the arc with a straight line, and the path builders
  // rely on this for their edges.
  AChemin.arcTo(QRectF(AX, AY, AD, AD), -ADebut, -ABalayage);
}

QPen CrayonUnPixel(TColor ACouleur)
{
  QPen p(Couleur(ACouleur), 1);
  p.setJoinStyle(Qt::MiterJoin);
  return p;
}

// A one-pixel stroke on the pixels its integer coordinates name.
void Contour(QPainter& AP, const QPainterPath& AChemin, const QPen& ACrayon)
{
  AP.save();
  // Qt centres a stroke on its path, so at whole coordinates a one-pixel line would cover half of
  // two pixels and come out blurred. The shift by half a pixel puts it on one.
  AP.translate(0.5, 0.5);
  AP.setPen(ACrayon);
  AP.setBrush(Qt::NoBrush);
  AP.drawPath(AChemin);
  AP.restore();
}

void Remplir(QPainter& AP, const QPainterPath& AChemin, const QBrush& APinceau)
{
  AP.save();
  // Without a pen the fill ends exactly on the path; a pen left set on the painter would widen the
  // shape.
  AP.setPen(Qt::NoPen);
  AP.setBrush(APinceau);
  AP.drawPath(AChemin);
  AP.restore();
}

// The height is the diameter of both ends. For 0,0,100,20 the path starts at (10,0), turns round
// the left end to (10,20), runs to (90,20), turns round the right end to (90,0) and closes along
// the top. A rectangle narrower than its height makes the two ends overlap.
QPainterPath CheminPilule(const TRect& R)
{
  const double d = R.Height();
  QPainterPath c;
  c.moveTo(R.Left + d / 2, R.Top);
  Arc(c, R.Left, R.Top, d, -90, -180);
  Arc(c, R.Right - d, R.Top, d, 90, -180);
  c.closeSubpath();
  return c;
}

// Here r is the diameter of the corner arcs: 10 gives a curve that takes 5 pixels of each side.
// The right and bottom edges lie at Right - 1 and Bottom - 1, the last pixels inside R, so that
// Contour's stroke lands on them.
QPainterPath CheminRoundRect(const TRect& R, double r)
{
  QPainterPath c;
  c.moveTo(R.Left, R.Top + r / 2);
  Arc(c, R.Left, R.Top, r, 180, 90);
  Arc(c, R.Right - r - 1, R.Top, r, 270, 90);
  Arc(c, R.Right - r - 1, R.Bottom - r - 1, r, 0, 90);
  Arc(c, R.Left, R.Bottom - r - 1, r, 90, 90);
  c.closeSubpath();
  return c;
}

// The amounts come off both opposite sides, so the width falls by 2 * ADx. Nothing is clamped: a
// rectangle that is too small comes back with its edges crossed.
TRect Inset(const TRect& R, std::int32_t ADx, std::int32_t ADy)
{
  return Rect(R.Left + ADx, R.Top + ADy, R.Right - ADx, R.Bottom - ADy);
}

// Outline, mark and inside of a control, chosen together so that they suit each other.
struct TCouleursControle
{
  TColor Cadre, Marque, Fond;
};

// The first matching state wins: inactive, then pressed, then focused, then the resting colour of
// the current mode. Rond only changes that resting outline, and Partiel only the mark.
TCouleursControle CouleursControle(const TypeEtatDessinControle& E)
{
  // In the dark mode the box is the background's black with a light mark, never a white
  // patch on the screen.
  const bool sombre = EstModeSombre();
  // An inactive control leaves here, so pressed and focused have no effect on it. Its partial mark
  // takes the same grey as its outline.
  if (!E.Actif)
    return sombre ? TCouleursControle{CouleurHex(0x6B6E77), E.Partiel ? CouleurHex(0x6B6E77) : CouleurHex(0x949494),
                                      CouleurHex(0x000000)}
                  : TCouleursControle{CouleurHex(0xC5C5C5), E.Partiel ? CouleurHex(0xC5C5C5) : CouleurHex(0x6B6E77),
                                      CouleurHex(0xEDEDED)};
  TColor cadre;
  if (E.Enfonce)
    cadre = CouleurPremierPlan();
  else if (E.Focus)
    cadre = clHighlight;
  else if (sombre)
    cadre = E.Rond ? CouleurHex(0x949494) : CouleurHex(0xB0B0B0);
  else
    cadre = E.Rond ? CouleurHex(0x6B6E77) : CouleurHex(0xB0B0B0);
  return {cadre, E.Partiel ? CouleurHex(0x999999) : CouleurPremierPlan(), CouleurArrierePlan()};
}

QRectF EnQRectF(const TRect& R) { return QRectF(R.Left, R.Top, R.Width(), R.Height()); }

// Callers test for psClear before coming here, because a clear pen would be returned as a solid
// one.
QPen CrayonDuCanvas(TCanvas& ACanvas)
{
  QPen p(Couleur(ACanvas.Pen().Color), ACanvas.Pen().Width);
  switch (ACanvas.Pen().Style)
  {
    case psDash: p.setStyle(Qt::DashLine); break;
    case psDot: p.setStyle(Qt::DotLine); break;
    case psDashDot: p.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: p.setStyle(Qt::DashDotDotLine); break;
    default: break;  // clear, inside-frame, alternate and user styles draw solid
  }
  return p;
}

// A solid fill takes the brush's colour, a hatch the pen's. A Qt pattern brush leaves the gaps
// between its lines unpainted, which is why callers lay the brush colour down first.
QBrush PinceauDuCanvas(TCanvas& ACanvas, std::int32_t AHachure, std::uint8_t AAlpha)
{
  if (AHachure == 53) return QBrush(Couleur(ACanvas.Brush().Color, AAlpha));
  Qt::BrushStyle style;
  switch (AHachure)
  {
    case 0: style = Qt::HorPattern; break;
    case 1: style = Qt::VerPattern; break;
    case 2: style = Qt::FDiagPattern; break;
    case 4: style = Qt::CrossPattern; break;
    case 5: style = Qt::DiagCrossPattern; break;
    default: style = Qt::BDiagPattern; break;  // 3 and 21, the upward diagonals
  }
  return QBrush(Couleur(ACanvas.Pen().Color, AAlpha), style);
}

QPolygonF EnPolygone(const TPointArr& APoints)
{
  QPolygonF q;
  for (const TPoint& p : APoints) q << QPointF(p.X, p.Y);
  return q;
}
}  // namespace

void PolylineLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TPointArr& APoints)
{
  if (ACanvas.Pen().Style == psClear || APoints.empty()) return;
  QPainter& p = AGraphics.Peintre();
  p.save();
  p.setPen(CrayonDuCanvas(ACanvas));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(EnPolygone(APoints));
  p.restore();
}

void PolygoneRempliLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TPointArr& APoints, std::int32_t AHachure,
                         std::uint8_t AAlpha)
{
  // A clear brush suppresses the hatch as well, although its lines use the pen's colour. The pen's
  // style is not looked at, so a clear pen still lends its colour to the hatch.
  if (ACanvas.Brush().Style == bsClear || APoints.empty()) return;
  QPainter& p = AGraphics.Peintre();
  p.save();
  p.setPen(Qt::NoPen);
  // A hatch takes two passes over the same polygon, both with AAlpha, so under a translucent hatch
  // the lines blend with the base just painted.
  if (AHachure != 53)
  {
    p.setBrush(Couleur(ACanvas.Brush().Color, AAlpha));  // behind the hatch
    p.drawPolygon(EnPolygone(APoints));
  }
  p.setBrush(PinceauDuCanvas(ACanvas, AHachure, AAlpha));
  p.drawPolygon(EnPolygone(APoints));
  p.restore();
}

void EllipseRemplieLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect, std::int32_t AHachure,
                         std::uint8_t AAlpha)
{
  if (ACanvas.Brush().Style == bsClear) return;
  QPainter& p = AGraphics.Peintre();
  p.save();
  p.setPen(Qt::NoPen);
  if (AHachure != 53)
  {
    p.setBrush(Couleur(ACanvas.Brush().Color, AAlpha));  // behind the hatch
    // The base and the hatch cover the whole of ARect, whereas EllipseContourLisse draws its
    // outline inset.
    p.drawEllipse(EnQRectF(ARect));
  }
  p.setBrush(PinceauDuCanvas(ACanvas, AHachure, AAlpha));
  p.drawEllipse(EnQRectF(ARect));
  p.restore();
}

void EllipseContourLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect)
{
  if (ACanvas.Pen().Style == psClear) return;
  QPainter& p = AGraphics.Peintre();
  p.save();
  p.setPen(CrayonDuCanvas(ACanvas));
  p.setBrush(Qt::NoBrush);
  // The stroke spreads half its width to each side of the path: a pen of 3 reaches 1.5 pixels
  // outwards, and the inset of 2 keeps that within ARect.
  p.drawEllipse(EnQRectF(RectGdiPlusInterieur(ACanvas, ARect)));
  p.restore();
}

void LigneLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, std::int32_t AX1, std::int32_t AY1, std::int32_t AX2,
                std::int32_t AY2)
{
  if (ACanvas.Pen().Style == psClear) return;
  QPainter& p = AGraphics.Peintre();
  p.save();
  p.translate(0.5, 0.5);  // on the pixels the coordinates name
  p.setPen(CrayonDuCanvas(ACanvas));
  p.drawLine(QPointF(AX1, AY1), QPointF(AX2, AY2));
  p.restore();
}

void RectangleLisse(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect)
{
  if (ACanvas.Pen().Style == psClear) return;
  // With a pen of 1 and ARect 0,0,10,10 the inset gives 1 to 9 and the half-pixel shift 1.5 to
  // 9.5, so the stroke fills whole pixels.
  const TRect r = RectGdiPlusInterieur(ACanvas, ARect);
  QPainter& p = AGraphics.Peintre();
  p.save();
  p.translate(0.5, 0.5);
  p.setPen(CrayonDuCanvas(ACanvas));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(r.Left, r.Top, r.Width(), r.Height()));
  p.restore();
}

// Only a reference to the canvas's painter is kept, so the painter must outlive this object. Saved
// states form a stack: when several of these objects are alive on one painter, the last created
// must go first.
TGraphicsLisse::TGraphicsLisse(TCanvas& ACanvas) : FPeintre(ACanvas.Peintre())
{
  FPeintre.save();
  FPeintre.setRenderHint(QPainter::Antialiasing);
  FPeintre.setRenderHint(QPainter::SmoothPixmapTransform);
}

// This also drops any pen, brush or transform set on the painter since construction, which lets
// DrawTroisPoints change them without a save of its own.
TGraphicsLisse::~TGraphicsLisse() { FPeintre.restore(); }

// Smoothing stays on until the returned pointer is released, not just for the calling scope.
std::unique_ptr<TGraphicsLisse> CreerGraphicsGdiPlus(TCanvas& ACanvas) { return std::make_unique<TGraphicsLisse>(ACanvas); }

TRect RectGdiPlusInterieur(TCanvas& ACanvas, const TRect& ARect)
{
  // Widths 1 and 2 give 1, width 3 gives 2, width 0 gives 0.
  const std::int32_t i = (ACanvas.Pen().Width + 1) / 2;
  return Inset(ARect, i, i);
}

void DrawPilule(TCanvas& ACanvas, const TRect& ARect, std::uint8_t AAlpha)
{
  TGraphicsLisse g(ACanvas);
  TRect r = ARect;
  const bool crayon = ACanvas.Pen().Style != psClear;
  // With a pen the capsule is inset twice, by the pen's width and then by half of it rounded up: 2
  // pixels a side for a pen of 1, 5 for a pen of 3. The fill uses the same path and shrinks too;
  // without a pen it takes all of ARect.
  if (crayon) r = RectGdiPlusInterieur(ACanvas, Inset(r, ACanvas.Pen().Width, ACanvas.Pen().Width));
  const QPainterPath chemin = CheminPilule(r);
  if (ACanvas.Brush().Style != bsClear) Remplir(g.Peintre(), chemin, QBrush(Couleur(ACanvas.Brush().Color, AAlpha)));
  if (crayon)
  {
    QPainter& p = g.Peintre();
    p.save();
    // The outline stays opaque whatever AAlpha is, and solid even when the canvas's pen is dashed.
    p.setPen(QPen(Couleur(ACanvas.Pen().Color), ACanvas.Pen().Width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chemin);
    p.restore();
  }
}

// ACote names the side whose two corners are rounded; the two opposite corners stay square.
void DrawOngletArrondi(TCanvas& ACanvas, const TRect& ARect, std::int32_t ACote, std::int32_t ARayon, std::uint8_t AAlpha)
{
  TGraphicsLisse g(ACanvas);
  // The scaled value serves as the diameter of the corner arcs, as in CheminRoundRect.
  const double r = ScaleToDPI(ARayon);
  const double L = ARect.Left, T = ARect.Top, R = ARect.Right, B = ARect.Bottom;
  QPainterPath c;
  switch (ACote)
  {
    case 0:
      c.moveTo(L, T + r / 2);
      Arc(c, L, T, r, 180, 90);
      Arc(c, R - r - 1, T, r, 270, 90);
      c.lineTo(R - 1, B);
      c.lineTo(L, B);
      break;
    case 1:
      c.moveTo(R - r / 2 - 1, T);
      Arc(c, R - r - 1, T, r, 270, 90);
      Arc(c, R - r - 1, B - r - 1, r, 0, 90);
      c.lineTo(L, B);
      c.lineTo(L, T);
      break;
    case 2:
      c.moveTo(R - 1, B - r / 2 - 1);
      Arc(c, R - r - 1, B - r - 1, r, 0, 90);
      Arc(c, L, B - r - 1, r, 90, 90);
      c.lineTo(L, T);
      c.lineTo(R - 1, T);
      break;
    // Any value other than 0, 1 or 2 is drawn as the left side.
    default:
      c.moveTo(L, T + r / 2);
      Arc(c, L, T, r, 180, 90);
      c.lineTo(R - 1, T);
      c.lineTo(R - 1, B);
      Arc(c, L, B - r - 1, r, 90, 90);
      break;
  }
  c.closeSubpath();
  // Only the brush's colour is read, so the tab is filled even when the brush's style is clear.
  Remplir(g.Peintre(), c, QBrush(Couleur(ACanvas.Brush().Color, AAlpha)));
}

void DrawRoundRect(TCanvas& ACanvas, const TRect& ARect, std::uint8_t AAlpha, std::int32_t ARayon)
{
  TGraphicsLisse g(ACanvas);
  const double r = ScaleToDPI(ARayon);
  if (ACanvas.Brush().Style != bsClear)
    Remplir(g.Peintre(), CheminRoundRect(ARect, r), QBrush(Couleur(ACanvas.Brush().Color, AAlpha)));
  if (ACanvas.Pen().Style == psClear) return;
  const QPen crayon = CrayonUnPixel(ACanvas.Pen().Color);
  TRect rect = ARect;
  Contour(g.Peintre(), CheminRoundRect(rect, r), crayon);
  // The corner diameter stays the same, so a step of one pixel both ways moves a corner about 1.4
  // pixels along its diagonal and would leave specks between outlines. The stop halfway, inset
  // sideways only, covers them. A pen of 3 therefore strokes five paths and ends 2 pixels in.
  for (std::int32_t i = 1; i < ACanvas.Pen().Width; ++i)
  {
    rect = Inset(rect, 1, 0);
    Contour(g.Peintre(), CheminRoundRect(rect, r), crayon);
    rect = Inset(rect, 0, 1);
    Contour(g.Peintre(), CheminRoundRect(rect, r), crayon);
  }
}

void DrawCheckBox(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect, TypeEtatDessinControle AEtat)
{
  // AEtat is a copy, so setting Rond does not reach the caller.
  AEtat.Rond = false;
  const TCouleursControle c = CouleursControle(AEtat);
  const TPen crayon = ACanvas.Pen();
  const TBrush pinceau = ACanvas.Brush();
  const std::int32_t cote = ARect.Height();
  // The box is a square as high as ARect, set against its left edge; the width of ARect is not
  // used.
  const TRect carre = Rect(ARect.Left, ARect.Top, ARect.Left + cote, ARect.Bottom);
  ACanvas.Pen() = TPen{c.Cadre, 1, psSolid};
  ACanvas.Brush() = TBrush{c.Fond, bsSolid};
  ACanvas.Rectangle(carre);
  // Thickness and margin follow the size but stay at 2 or more: a side of 16 gives t 2 and m 3, a
  // side of 32 gives 3 and 6.
  const std::int32_t t = std::max(2, static_cast<std::int32_t>(std::lround(cote * 0.1)));
  const std::int32_t m = std::max(2, static_cast<std::int32_t>(std::lround(cote * 0.19)));
  QPainter& p = AGraphics.Peintre();
  // The partial state is tested first, so it hides a check that is also set.
  if (AEtat.Partiel)
  {
    const TRect z = Rect(carre.Left + t, carre.Top + t, carre.Right - t - 1, carre.Bottom - t - 1);
    p.save();
    // Smoothing is off for this block so that the edges and hatch lines stay sharp. The plain fill
    // comes first because the hatch leaves gaps.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(EnQRectF(z), Couleur(c.Fond));
    p.fillRect(EnQRectF(z), QBrush(Couleur(c.Cadre), Qt::BDiagPattern));
    p.restore();
  }
  else if (AEtat.Coche)
  {
    QPen trait(Couleur(c.Marque), t);
    trait.setJoinStyle(Qt::MiterJoin);
    trait.setCapStyle(Qt::FlatCap);
    p.save();
    p.setPen(trait);
    p.setBrush(Qt::NoBrush);
    // For a side of 16 at the origin the mark runs from (3,8) down to (6,12), then up to (13,3).
    const QPointF points[3] = {QPointF(carre.Left + m, carre.Bottom - cote / 2.0),
                               QPointF(carre.Left + std::trunc(cote * 2.0 / 5), carre.Bottom - m - 1),
                               QPointF(carre.Right - m, carre.Top + m)};
    p.drawPolyline(points, 3);
    p.restore();
  }
  ACanvas.Pen() = crayon;
  ACanvas.Brush() = pinceau;
}

void DrawRadioButton(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect, TypeEtatDessinControle AEtat)
{
  AEtat.Rond = true;
  const TCouleursControle c = CouleursControle(AEtat);
  const TPen crayon = ACanvas.Pen();
  // The width goes into the canvas's pen, not just the painter's, because RectGdiPlusInterieur
  // reads it there a few lines below. For a width of 16 the pen is 2, the ring runs from 1 to 15
  // and the dot, with m at 3, from 4 to 12.
  ACanvas.Pen().Width = std::max(1, static_cast<std::int32_t>(std::lround(ARect.Width() * 0.1)));
  ACanvas.Pen().Color = c.Cadre;
  QPainter& p = AGraphics.Peintre();
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(Couleur(c.Fond));
  // The background fills all of ARect and goes first, so that the ring is laid over its edge.
  p.drawEllipse(EnQRectF(ARect));
  const TRect interieur = RectGdiPlusInterieur(ACanvas, ARect);
  p.setPen(QPen(Couleur(c.Cadre), ACanvas.Pen().Width));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(EnQRectF(interieur));
  if (AEtat.Coche)
  {
    const std::int32_t m = std::max(2, static_cast<std::int32_t>(std::lround(ARect.Width() * 0.19)));
    p.setPen(Qt::NoPen);
    p.setBrush(Couleur(c.Marque));
    p.drawEllipse(EnQRectF(Inset(interieur, m, m)));
  }
  p.restore();
  ACanvas.Pen() = crayon;
}

void DrawToggleSwitch(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& ARect, TypeEtatDessinControle AEtat,
                      std::int32_t ALargeurCrayon)
{
  AEtat.Rond = true;
  const TCouleursControle c = CouleursControle(AEtat);
  // The inset comes from the pen the caller left on the canvas, while the stroke below uses
  // ALargeurCrayon scaled. The two widths have to match for the stroke to stay inside ARect.
  const TRect r = RectGdiPlusInterieur(ACanvas, ARect);
  const std::int32_t d = r.Height();
  const QPainterPath chemin = CheminPilule(r);
  QPainter& p = AGraphics.Peintre();
  Remplir(p, chemin, QBrush(Couleur(c.Fond)));
  p.save();
  p.setPen(QPen(Couleur(c.Cadre), ScaleToDPI(ALargeurCrayon)));
  p.setBrush(Qt::NoBrush);
  p.drawPath(chemin);
  // The knob is two thirds of the height, centred in the round end: a d of 18 gives a knob of 12
  // with 3 around it. When checked, it sits in the last d pixels on the right.
  const std::int32_t f = d * 2 / 3, marge = (d - f) / 2;
  const std::int32_t x = AEtat.Coche ? r.Right - d : r.Left;
  p.setPen(Qt::NoPen);
  p.setBrush(Couleur(c.Marque));
  p.drawEllipse(QRectF(x + marge, r.Top + marge, f, f));
  p.restore();
}

TRect DrawEtiquetteFleche(TGraphicsLisse& AGraphics, TCanvas& ACanvas, const TRect& AAncre, std::int32_t ALargeurMax,
                          const std::string& ATexte, std::int32_t ADirection, TColor ARemplissage, TColor AContour)
{
  const TSize t = ACanvas.TextExtent(ATexte);
  // An odd h leaves a middle row for the tip and makes d even, so that dd / 2 is whole.
  const std::int32_t h = MakeOdd(static_cast<std::int32_t>(t.cy * 1.2), true), d = h - 1;
  // This is the text plus d at each end, for the point and the round cap: h 21 and a text of 50
  // give 90. A maximum of 0 or less sets no limit.
  std::int32_t largeur = 2 * h + t.cx - 2;
  if (ALargeurMax > 0) largeur = std::min(largeur, ALargeurMax);
  const std::int32_t haut = AAncre.Top - h / 2;
  // The badge starts at the anchor's left edge and goes right, or ends there and goes left; the
  // anchor's right edge plays no part.
  const TRect badge = ADirection == 0 ? Rect(AAncre.Left, haut, AAncre.Left + largeur, haut + h)
                                      : Rect(AAncre.Left - largeur, haut, AAncre.Left, haut + h);
  const TRect r = RectGdiPlusInterieur(ACanvas, badge);
  const double X = r.Left, Y = r.Top, W = r.Width(), B = r.Bottom, R = r.Right, dd = d;
  QPainterPath c;
  if (ADirection == 0)
  {
    // From the upper slant to the tip and down to the bottom edge; the arc then draws the bottom
    // line and the round end, and closing the path draws the top. Y - 1 and dd suit an inset of
    // one pixel, a pen of 1 or 2: with h 21 and the badge's top at 0, the cap spans 0 to 20, where
    // B lies.
    c.moveTo(X + dd / 2, Y - 1);
    c.lineTo(X, Y + dd / 2);
    c.lineTo(X + dd / 2, B);
    Arc(c, X + W - dd, Y - 1, dd, 90, -180);
  }
  else
  {
    c.moveTo(X + dd / 2, B);
    Arc(c, X, Y - 1, dd, -90, -180);
    c.lineTo(R - dd / 2, Y - 1);
    c.lineTo(R, Y + dd / 2);
    c.lineTo(R - dd / 2, B);
  }
  c.closeSubpath();
  QPainter& p = AGraphics.Peintre();
  Remplir(p, c, QBrush(Couleur(ARemplissage)));
  Contour(p, c, CrayonUnPixel(AContour));
  const TBrush pinceau = ACanvas.Brush();
  // A clear brush keeps the text from painting a background over the badge.
  ACanvas.Brush().Style = bsClear;
  DrawTextInRect(ACanvas, Rect(badge.Left, badge.Top - 1, badge.Right, badge.Bottom - 1), ATexte, 2, DESSIN_LIGNE_SIMPLE,
                 clNone);
  ACanvas.Brush() = pinceau;
  return badge;
}

void DrawTroisPoints(TCanvas& ACanvas, const TRect& ARect, std::int32_t ACote, TColor ACouleur)
{
  const TColor couleur = ACouleur == clNone ? CouleurTexte(true) : ACouleur;
  // The gap is a third of a dot, at least 1 pixel. Dots of 6 give a gap of 2 and a group of 22; in
  // a width of 40 they start at 9, 17 and 25.
  const std::int32_t ecart = std::max(1, ACote / 3);
  const std::int32_t groupe = 3 * ACote + 2 * ecart;
  const std::int32_t x0 = ARect.Left + (ARect.Width() - groupe) / 2, y = ARect.Top + (ARect.Height() - ACote) / 2;
  TGraphicsLisse g(ACanvas);
  g.Peintre().setPen(Qt::NoPen);
  g.Peintre().setBrush(Couleur(couleur));
  for (std::int32_t i = 0; i < 3; ++i) g.Peintre().drawEllipse(QRectF(x0 + i * (ACote + ecart), y, ACote, ACote));
}

void DrawCercleAjouter(TGraphicsLisse& AGraphics, TCanvas&, TColor ACouleur, const TRect& ARect)
{
  // An even side puts the centre of the cross on a whole coordinate. The square is held to the top
  // left of ARect, not centred in it.
  const std::int32_t cote = MakeEven(std::min(ARect.Width(), ARect.Height()), false);
  const std::int32_t p = ScaleToDPI(1), e = MakeEven(p, true);
  const TRect carre = Rect(ARect.Left, ARect.Top, ARect.Left + cote, ARect.Top + cote);
  QPainter& g = AGraphics.Peintre();
  g.save();
  g.setPen(QPen(Couleur(ACouleur), p));
  g.setBrush(Qt::NoBrush);
  // Half a stroke of inset on each side keeps the ring within the square.
  g.drawEllipse(QRectF(carre.Left + p / 2.0, carre.Top + p / 2.0, cote - p, cote - p));
  const TRect barres = Inset(carre, 3 * p, 3 * p);
  g.setPen(Qt::NoPen);
  g.setBrush(Couleur(ACouleur));
  const double cx = carre.Left + cote / 2.0, cy = carre.Top + cote / 2.0;
  // With a side of 24, p 1 and e 2, each bar is 18 long and covers 11 to 13 across. An even e
  // keeps those edges on whole pixels.
  g.drawRect(QRectF(barres.Left, cy - e / 2.0, barres.Width(), e));
  g.drawRect(QRectF(cx - e / 2.0, barres.Top, e, barres.Height()));
  g.restore();
}

void DrawPiluleTexte(TGraphicsLisse&, TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte,
                     TGraphic* AGraphic, std::int32_t AGraphicPosition)
{
  // This exit comes before the canvas is touched, so there is nothing to put back.
  if (AGraphicPosition == 2) return;
  const TPen crayon = ACanvas.Pen();
  const TBrush pinceau = ACanvas.Brush();
  // With the pen clear, DrawPilule fills the whole of ARect instead of an inset capsule.
  ACanvas.Pen().Style = psClear;
  ACanvas.Brush().Style = bsSolid;
  DrawPilule(ACanvas, ARect, 0);
  // Half the height is the radius of the round ends, so text and graphic start beyond the curves:
  // a capsule of 100 by 20 leaves 10 to 90.
  const std::int32_t demi = ARect.Height() / 2;
  TRect texte = Rect(ARect.Left + demi, ARect.Top, ARect.Right - demi, ARect.Bottom);
  if (AGraphic && !AGraphic->Empty())
  {
    const std::int32_t v = ScaleToDPI(2);
    TRect place;
    if (AjusterGraphicDansRect(Rect(texte.Left, texte.Top + v, texte.Right, texte.Bottom - v), AGraphic, AGraphicPosition,
                               2, place))
    {
      DrawGraphicInRect(ACanvas, place, AGraphic, 2, 2);
      // The text gives up the room taken by the graphic plus a gap of 3 scaled pixels, and is
      // placed in what remains.
      if (AGraphicPosition == 0)
        texte.Left = place.Right + ScaleToDPI(3);
      else
        texte.Right = place.Left - ScaleToDPI(3);
    }
  }
  ACanvas.Brush().Style = bsClear;
  DrawTextInRect(ACanvas, texte, ATexte, 2, DESSIN_LIGNE_SIMPLE, clNone);
  // The outline is a second capsule with the caller's pen and a clear brush, so that it lies over
  // the fill without covering the text again.
  if (crayon.Style != psClear)
  {
    ACanvas.Pen() = crayon;
    ACanvas.Brush().Style = bsClear;
    DrawPilule(ACanvas, ARect, 0);
  }
  ACanvas.Pen() = crayon;
  ACanvas.Brush() = pinceau;
}

TPointArr PointsPolygoneRegulier(const TRect& ARect, std::int32_t ANombre, double AAngleDepart)
{
  TPointArr points;
  // Only the width counts, and the centre is one radius from the left and top, so ARect is
  // expected to be square.
  const std::int32_t rayon = ARect.Width() / 2;
  for (std::int32_t i = 0; i <= ANombre; ++i)
  {
    // The modulo brings the last turn back to index 0, so the closing point equals the first
    // exactly. ANombre must be at least 1. As y grows downwards, angles run clockwise from the
    // east: 4 points in a width of 20 give (20,10), (10,20), (0,10), (10,0), (20,10).
    const double a = AAngleDepart + (i % ANombre) * 2 * std::numbers::pi / ANombre;
    points.push_back({static_cast<std::int32_t>(std::lround(rayon * std::cos(a))) + ARect.Left + rayon,
                      static_cast<std::int32_t>(std::lround(rayon * std::sin(a))) + ARect.Top + rayon});
  }
  return points;
}

// Settles the font height, shortens the text if it is still too wide, then places shape and text.
// The result is complete before anything is drawn, so measuring alone returns the same values as
// drawing. A text of one character is not shortened, even if it is too wide.
TResultatTexteDansForme DrawTexteDansForme(TCanvas& ACanvas, TypeCharShape AForme, const TRect& ARect,
                                           const TCtrlColors& ACouleurs, const std::string& ATexte, TypeSurface ASurface,
                                           TypePerimetre APerimetre, bool AMesureSeulement, bool ALisse)
{
  TResultatTexteDansForme res;
  const TFont police = ACanvas.Font();
  const TPen crayon = ACanvas.Pen();
  const TBrush pinceau = ACanvas.Brush();
  // Both exits go through this. The pen's width ends at 1 whatever it was, so a caller with a
  // wider pen must set it again.
  auto restaurer = [&] {
    ACanvas.Font() = police;
    ACanvas.Pen() = crayon;
    ACanvas.Brush() = pinceau;
    ACanvas.Pen().Width = 1;
  };
  ACanvas.Font().SetStyle(fsBold);
  TRect forme = ARect;
  const std::int32_t largeur = ARect.Width(), hauteur = ARect.Height();
  // Shapes that narrow to a tip get a smaller font: a height of 24 gives 16 for them, 18 for the
  // others.
  std::int32_t hp = static_cast<std::int32_t>(
      std::lround(hauteur * ((AForme == csLosange || AForme == csTriangle) ? 2.0 / 3 : 3.0 / 4)));
  ACanvas.Font().SetHeight(hp);
  const std::int32_t m = ScaleToGivenDPI(2, ACanvas.Font().PixelsPerInch());
  const std::int32_t place = largeur - 2 * m;
  // The length in characters, not bytes.
  auto longueur = [](const std::string& S) {
    std::int32_t n = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are skipped, so an accented letter
    // stored in two bytes counts once.
    for (const char ch : S) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
  };
  std::string texte = ATexte;
  // csRect and csRoundRect keep their font height because their shape is widened to the text
  // further down. csFixedRect shrinks its font even for a single character.
  if (AForme == csFixedRect || (longueur(texte) >= 2 && AForme != csRect && AForme != csRoundRect))
  {
    const std::int32_t l = ACanvas.TextWidth(texte);
    if (l > place && l > 0)
    {
      // The height falls in proportion to the excess: 18 with a text of 30 in a room of 20 becomes
      // 12.
      hp = static_cast<std::int32_t>(static_cast<double>(hp) * place / l);
      ACanvas.Font().SetHeight(hp);
    }
  }
  // Below 11 pixels the family stays: the font renderer's hinting serves small sizes.
  while (longueur(texte) >= 2 && ACanvas.TextWidth(texte) > largeur - 2 * m)
  {
    do
      texte.pop_back();
    while (!texte.empty() && (static_cast<unsigned char>(texte.back()) & 0xC0) == 0x80);
    if (!texte.empty() && (static_cast<unsigned char>(texte.back()) & 0xC0) == 0xC0) texte.pop_back();
  }
  TSize encre;
  TPoint origine;
  // The ink is measured once font height and text are final; a later change to either would put
  // the centring off.
  EtendueEncreTexte(ACanvas, texte, encre, origine);
  std::int32_t largeurCrayon;
  if (ASurface == sRemplie)
  {
    largeurCrayon = 1;
    ACanvas.Pen().Color = APerimetre == pSans ? ACouleurs.FBorderColor : clWhite;
    ACanvas.Brush().Color = ACouleurs.FClientColor;
  }
  else
  {
    largeurCrayon = 2;
    ACanvas.Pen().Color = ACouleurs.FBorderColor;
    ACanvas.Brush().Color = clWhite;
  }
  ACanvas.Pen().Width = largeurCrayon;
  // Filled whatever brush the caller left (a text drawn without background clears it).
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Font().SetColor(ACouleurs.FFontColor);
  res.CouleurCrayon = ACanvas.Pen().Color;
  res.CouleurPinceau = ACanvas.Brush().Color;
  std::int32_t w = largeur, h = hauteur;
  // These two shapes follow the text and may end narrower or wider than ARect. With m 2 and a
  // height of 24, ink of 30 gives 38, while ink of 10 gives the minimum, 24.
  if (AForme == csRect || AForme == csRoundRect) w = std::max(4 * m + encre.cx, hauteur);
  // The circle's height follows its width, so it can differ from the height of ARect.
  if (AForme == csCircle) h = w;
  forme = Rect(ARect.Left, ARect.Top, ARect.Left + w, ARect.Top + h);
  // Taking the origin off centres the visible ink rather than the text's nominal box. An odd
  // remainder then goes to the left and top: 24 less 11 leaves 13, so 7 before the ink.
  std::int32_t x = forme.Left + (w - encre.cx) / 2 - origine.X;
  std::int32_t y = forme.Top + (h - hp) / 2 - origine.Y;
  if ((w - encre.cx) % 2 != 0) ++x;
  if ((h - hp) % 2 != 0) ++y;
  // In a triangle the text rests on the base, where there is the most width.
  if (AForme == csTriangle) y = forme.Bottom - hp;
  res.RectTexte = Rect(x, y, x + encre.cx, y + hp);
  res.RectForme = forme;
  res.Texte = texte;
  res.HauteurPolice = hp;
  if (AMesureSeulement)
  {
    restaurer();
    return res;
  }
  const std::int32_t demi = largeurCrayon / 2;
  const bool contour = ASurface == sEncadree || APerimetre == pLisere;
  // Without smoothing, the canvas draws with its own pen and brush. The smooth branch needs at
  // least one point, and strokes only when an outline is wanted.
  auto polygone = [&](const TPointArr& APoints) {
    if (!ALisse)
    {
      ACanvas.Polygon(APoints);
      return;
    }
    TGraphicsLisse g(ACanvas);
    QPainterPath c;
    c.moveTo(APoints[0].X, APoints[0].Y);
    for (std::size_t i = 1; i < APoints.size(); ++i) c.lineTo(APoints[i].X, APoints[i].Y);
    c.closeSubpath();
    Remplir(g.Peintre(), c, QBrush(Couleur(ACanvas.Brush().Color)));
    if (contour)
    {
      g.Peintre().setPen(QPen(Couleur(ACanvas.Pen().Color), largeurCrayon));
      g.Peintre().setBrush(Qt::NoBrush);
      g.Peintre().drawPath(c);
    }
  };
  // Only the regular polygons use this inset; the triangle and csFicheT are built on the full
  // shape.
  const TRect polyRect = ASurface == sEncadree ? Inset(forme, demi, demi) : forme;
  switch (AForme)
  {
    case csRect:
    case csFixedRect:
      ACanvas.Rectangle(ASurface == sEncadree ? Rect(forme.Left + demi, forme.Top + demi, forme.Right + demi, forme.Bottom + demi)
                                              : forme);
      break;
    case csRoundRect:
      if (ALisse)
        DrawRoundRect(ACanvas, forme, 0, 10);
      else
      {
        // Small shapes get a corner of a quarter of their side, with a thin pen.
        std::int32_t coin = std::min(w, h) / 4;
        // coin is a corner diameter, capped at 10 scaled pixels: a shape of 24 by 24 gets 6, so a
        // radius of 3.
        if (coin < ScaleToDPI(10))
          ACanvas.Pen().Width = 1;
        else
          coin = ScaleToDPI(10);
        QPainter& p = ACanvas.Peintre();
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Couleur(ACanvas.Pen().Color), ACanvas.Pen().Width));
        p.setBrush(Couleur(ACanvas.Brush().Color));
        // Unsmoothed, Qt strokes a one-pixel outline one pixel past the right and bottom of the
        // size given, hence the - 1.
        p.drawRoundedRect(QRect(forme.Left, forme.Top, w - 1, h - 1), coin / 2.0, coin / 2.0);
        p.restore();
      }
      break;
    case csCircle:
      if (ALisse)
      {
        TGraphicsLisse g(ACanvas);
        g.Peintre().setPen(contour ? QPen(Couleur(ACanvas.Pen().Color), largeurCrayon) : QPen(Qt::NoPen));
        g.Peintre().setBrush(Couleur(ACanvas.Brush().Color));
        g.Peintre().drawEllipse(EnQRectF(contour ? Inset(forme, demi, demi) : forme));
      }
      else
        ACanvas.Ellipse(forme);
      break;
    case csTriangle:
      polygone({{(forme.Left + forme.Right) / 2, forme.Top}, {forme.Right, forme.Bottom}, {forme.Left, forme.Bottom}});
      break;
    case csFicheT:
    {
      // For a shape of 40 by 40 the top bar is 10 high and the stem runs from 8 to 32. The stem's
      // side margin is taken from the height, not the width.
      const std::int32_t b = h / 5, t = h / 4, L = forme.Left, T = forme.Top, R = forme.Right, B = forme.Bottom;
      polygone({{L, T}, {R, T}, {R, T + t}, {R - b, T + t}, {R - b, B}, {L + b, B}, {L + b, T + t}, {L, T + t}, {L, T}, {R, T}});
      break;
    }
    // The start angles set the stance: the lozenge stands on a tip, the pentagon points up, the
    // hexagon points left and right, and the octagon has flat sides at top and bottom.
    case csLosange: polygone(PointsPolygoneRegulier(polyRect, 4, 0)); break;
    case csPentagon: polygone(PointsPolygoneRegulier(polyRect, 5, -std::numbers::pi / 10)); break;
    case csHexagon: polygone(PointsPolygoneRegulier(polyRect, 6, 0)); break;
    case csOctogon: polygone(PointsPolygoneRegulier(polyRect, 8, std::numbers::pi / 8)); break;
  }
  // The text comes after the shape, with a clear brush so that the fill shows around the letters,
  // and before restaurer takes back the font.
  ACanvas.Brush().Style = bsClear;
  ACanvas.TextOut(x, y, texte);
  restaurer();
  return res;
}
