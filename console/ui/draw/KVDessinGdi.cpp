/*
 * Draws simple control parts straight on a canvas, and computes the rectangles and colours they
 * need. Shapes follow one path: the points or the box are worked out, TEtatSauve copies the pen
 * and brush, Preparer sets the solid colours, the shape is drawn, and the destructor puts the
 * copies back. Texts pass through DessinerTexteRect, which settles the format flags before
 * CentrerTexteVerticalement measures with them. Button backgrounds choose their colours from the
 * state and from the light or dark mode.
 */
#include "console/ui/draw/KVDessinGdi.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "console/ui/draw/MesureTexteDPI.h"
#include "console/ui/skin/UtilitairesCouleur.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Ecran.h"

namespace
{
// Saves the canvas's pen and brush and gives them back when the drawing ends.
class TEtatSauve
{
public:
  // Pen and brush are copied whole, width included, so a routine may change any part of them. The
  // canvas is held by reference and must outlive this object.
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
  // With clNone the colour already on the canvas stays, but the styles set above are forced to
  // solid all the same.
  if (ACouleurCrayon != clNone) ACanvas.Pen().Color = ACouleurCrayon;
  if (ACouleurPinceau != clNone) ACanvas.Brush().Color = ACouleurPinceau;
}

struct TCouleursCoche
{
  TColor Cadre, Marque, Fond;
};

// The first test that holds decides: disabled wins over pressed, and pressed over focus. Focus
// changes the frame only, not the mark.
TCouleursCoche CouleursCoche(const TypeEtatDessinControle& AEtat)
{
  if (!AEtat.Actif) return {CouleurHex(0x6B6E77), CouleurHex(0x6B6E77), CouleurHex(0xEDEDED)};
  if (AEtat.Enfonce) return {clBlack, clBlack, clWhite};
  return {AEtat.Focus ? clHighlight : CouleurHex(0x4B4B4B), CouleurHex(0x4B4B4B), clWhite};
}

TRect BoiteDesPoints(const TPointArr& APoints)
{
  // The first point seeds the box, so the array must hold at least one; callers pass only arrays
  // that were filled successfully.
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

// Keeps colours and styles only. Pen width is not part of the record, so a caller that changes it
// must restore it itself.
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
  // The painter's own save and restore confine the opacity to this fill; without them the frame
  // below, and later drawing, would be translucent too.
  p.save();
  p.setOpacity(AOpacite / 255.0);
  p.fillRect(QRect(ARect.Left, ARect.Top, ARect.Width(), ARect.Height()), QColor(RougeDe(c), VertDe(c), BleuDe(c)));
  p.restore();
  if (AFrameColor != clNone)
  {
    // FrameRect takes its colour from the brush, not the pen; the saved brush comes back when the
    // function ends.
    ACanvas.Brush().Color = AFrameColor;
    ACanvas.FrameRect(ARect);
  }
}

void TCanvasHelper::DessinerVoileDepot(TCanvas& ACanvas, const TRect& ARect, bool AAccepte)
{
  // An opacity of 80 out of 255 is about 31 %, which leaves the content beneath readable.
  FillRectAlpha(ACanvas, 80, ARect, clNone, AAccepte ? CouleurHex(0x008000) : CouleurHex(0xFF0000));
}

TRect DessinerCocheGdi(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ACote,
                       const TypeEtatDessinControle& AEtat)
{
  TEtatSauve sauve(ACanvas);
  const TCouleursCoche c = CouleursCoche(AEtat);
  const TRect carre = Rect(AX, AY, AX + ACote, AY + ACote);
  // Read before the mark sets the pen's width to 1: the mark's thickness and its distance from the
  // frame both derive from the original width.
  const std::int32_t w = ACanvas.Pen().Width;
  Preparer(ACanvas, c.Cadre, c.Fond);
  ACanvas.Rectangle(carre);
  if (AEtat.Coche)
  {
    const std::int32_t b = w / 2 + 2, e = std::max(ACote / 3, w / 2 + 4);
    ACanvas.Pen().Width = 1;
    ACanvas.Pen().Color = c.Marque;
    // The mark is thickened by drawing the same 1-pixel polyline 2 × w times, one pixel lower each
    // time. For a side of 13 and w = 1, b is 2 and e is 4: the first stroke runs through (2,6),
    // (4,9) and (11,2) from the corner, the second one pixel below.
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
    // The dot is inset by d on each side. With a = 13, d is 4 and the dot is 5 wide. With a = 5, d
    // would be 2 and leave 1 pixel, so it falls back to 0 and the dot fills the circle.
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
  // An odd size puts the tip at the exact middle: with a = 9, d is 4, the base spans 10 and the
  // tip lies at 5. Kind 4 has no centred tip and passes the other flag.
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
      // From here the rectangle also counts the pen's width to the right and below; kinds 0 to 2
      // leave it out. With a = 9 and w = 1 this one is 11 by 6.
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
  // The pen's width is taken from the canvas as the caller left it, since Preparer changes only
  // style and colour. An unknown kind returns the empty rectangle with the canvas untouched.
  if (!PointsTriangleArrow(AX, AY, ATaille, AType, ACanvas.Pen().Width, points, r)) return r;
  TEtatSauve sauve(ACanvas);
  Preparer(ACanvas, ACouleurCrayon, ACouleurPinceau);
  ACanvas.Polygon(points);
  return r;
}

bool PointsFlecheBloc(std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t ADirection,
                      TPointArr& APoints)
{
  // The head takes about half the length and the shaft the middle third. With a = 9, d is 4 and e
  // is 3: the left arrow's head spans 0 to 10 in height, its shaft 3 to 7. The last point is not
  // joined to the first here; Polygon closes the outline.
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
  // The box is taken from the points themselves, so it differs from the size asked: a left arrow
  // with a = 9 gives 9 by 10. Pen width is not counted.
  return BoiteDesPoints(points);
}

TRect DrawMarqueur(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ATaille, std::int32_t AType,
                   TColor ACouleurCrayon, TColor ACouleurPinceau)
{
  const std::int32_t c = ATaille;
  // Handled before the state is saved, because DrawFlecheBloc saves and restores it itself. It
  // draws the arrow pointing right.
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
      // The bar and the line start at AY and are not centred in the ATaille square. The rectangle
      // returned is the one drawn, 2 pixels or 1 pixel high, so a caller aligning a legend must
      // allow for it.
      r = Rect(AX, AY, AX + c, AY + 2);
      ACanvas.Rectangle(r);
      break;
    default:
      r = Rect(AX, AY, AX + c, AY + 1);
      // The fill takes the pen's colour so that the line has one colour, whatever brush colour was
      // asked.
      ACanvas.Brush().Color = ACanvas.Pen().Color;
      ACanvas.Rectangle(r);
      break;
  }
  return r;
}

bool TCanvasHelper::EcrireSansDC(TCanvas&, std::int32_t, std::int32_t, const std::string&) { return false; }

void CentrerTexteVerticalement(TCanvas& ACanvas, TRect& ARect, const std::string& ATexte, std::uint32_t AFormat,
                               std::int32_t AMarge)
{
  TRect mesure = ARect;
  // DT_CALCRECT only measures, and does so in a copy so that ARect keeps its height for the
  // comparison below.
  ACanvas.DrawText(ATexte, mesure, (AFormat | DT_CALCRECT) & ~DT_VCENTER);
  std::int32_t bloc = mesure.Height();
  std::int32_t debut = 0;
  // A block that exceeds the rectangle by no more than twice AMarge still goes to the centring
  // branch, and may then start above the top: height 20, block 24 and margin 3 give a start of -2.
  if (ARect.Height() < bloc - 2 * AMarge)
  {
    // Not even one line fits: the rectangle is left as it came and the drawing clips or overflows
    // as its format says.
    if (ARect.Height() < ACanvas.TextHeight("M")) return;
    TRect ligne = ARect;
    ACanvas.DrawText("M", ligne, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const std::int32_t hauteurLigne = std::max(1, ligne.Height());
    const std::int32_t h = ARect.Height() - 2 * AMarge;
    // Drops the part of a line at the bottom. Height 50, margin 5 and lines of 16 give h = 40 and
    // a block of 32, two whole lines starting 5 below the top.
    bloc = h - h % hauteurLigne;
    debut = AMarge;
  }
  else
    debut = (ARect.Height() - bloc) / 2;
  ARect = Rect(ARect.Left, ARect.Top + debut, ARect.Right, ARect.Top + debut + bloc);
}

void DessinerTexteRect(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::uint32_t AFormat)
{
  if (ATexte.empty() || TCanvasHelper::EcrireSansDC(ACanvas, ARect.Left, ARect.Top, ATexte)) return;
  const TBrushStyle style = ACanvas.Brush().Style;
  // A clear brush keeps the text from painting its own background over what is already drawn. Only
  // the style changes, so only the style is restored at the end.
  ACanvas.Brush().Style = bsClear;
  TRect r = ARect;
  std::uint32_t format = AFormat;
  // Centring a line wider than its rectangle would cut both ends; left alignment keeps the
  // beginning visible. For a width of 60 this applies from a text of 58 pixels. Wrapped text stays
  // centred, in the narrowed rectangle.
  if ((format & DT_CENTER) && r.Width() + 1 < ACanvas.TextWidth(ATexte) + 4)
  {
    r.Left += 3;
    r.Right -= 3;
    if (!(format & DT_WORDBREAK)) format &= ~DT_CENTER;
  }
  if (!(format & DT_WORDBREAK)) format |= DT_SINGLELINE;
  format |= DT_NOPREFIX;
  // Comes after the flags are final: a text measured as wrapped but drawn on one line, or the
  // reverse, would be placed at the wrong height.
  if (format & DT_VCENTER) CentrerTexteVerticalement(ACanvas, r, ATexte, format, 0);
  ACanvas.DrawText(ATexte, r, format);
  ACanvas.Brush().Style = style;
}

void TCanvasHelper::DessinerTexteDecale(TCanvas& ACanvas, const TRect& ARect, std::int32_t ADx, std::int32_t ADy,
                                        const std::string& ATexte, std::uint32_t AFormat)
{
  if (ATexte.empty() || EcrireSansDC(ACanvas, ARect.Left + ADx, ARect.Top + ADy, ATexte)) return;
  DessinerTexteRect(ACanvas, Rect(ARect.Left + ADx, ARect.Top + ADy, ARect.Right - ADx, ARect.Bottom), ATexte, AFormat);
}

void TCanvasHelper::FillTextRect(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte,
                                 std::uint32_t AFormat, std::int32_t ADx, std::int32_t ADy)
{
  // Uses the brush as it stands, so the caller sets its colour and style first.
  ACanvas.FillRect(ARect);
  DessinerTexteDecale(ACanvas, ARect, ADx, ADy, ATexte, AFormat);
}

TRect AppliquerCouleursEtat(TCanvas& ACanvas, const TRect& ARect, EnumFBITypeImage AEtat, bool AFillWhole,
                            TColor ABrushColor, TColor ATextColor, TColor APressedTextColor)
{
  const bool sombre = EstModeSombre();
  const TColor pinceau = ABrushColor == clNone ? CouleurHex(0xE2E2E2) : ABrushColor;
  const TColor texte = ATextColor == clNone ? (sombre ? clWhite : CouleurHex(0x4B4B4B)) : ATextColor;
  const TColor enfonce = APressedTextColor == clNone ? clWhite : APressedTextColor;
  // Defaults for the states that do not override them. ABrushColor thus serves the normal and
  // disabled states only, ATextColor the normal and hovered ones, and APressedTextColor the three
  // pressed ones.
  TColor police = texte, fond = pinceau;
  switch (AEtat)
  {
    case FBITI_Normal: break;
    case FBITI_Disabled: police = sombre ? CouleurHex(0x6B6E77) : CouleurHex(0xC5C5C5); break;
    case FBITI_MouseOn: fond = sombre ? CouleurHex(0x6B6E77) : CouleurHex(0xE2E2E2); break;
    case FBITI_DownMouseOn:
      police = enfonce;
      fond = CouleurHex(0x4B4B4B);
      break;
    case FBITI_Click:
    case FBITI_Down:
      police = enfonce;
      fond = CouleurHex(0x6B6E77);
      break;
  }
  ACanvas.Font().SetColor(police);
  ACanvas.Brush().Color = fond;
  ACanvas.Brush().Style = bsSolid;
  const TRect interieur = Rect(ARect.Left + 1, ARect.Top + 1, ARect.Right - 1, ARect.Bottom - 1);
  // AFillWhole fills the shrunk rectangle in each state, which leaves a 1-pixel rim for a frame.
  // Without it, a state other than normal fills ARect with the rim included, and the normal state
  // keeps what lies beneath.
  if (AFillWhole)
    ACanvas.FillRect(interieur);
  else if (AEtat != FBITI_Normal)
    ACanvas.FillRect(ARect);
  return interieur;
}

TColor TCanvasHelper::FondEtatSousGlyphe(EnumFBITypeImage AEtat, TColor AGlyphe)
{
  const bool enfonce = AEtat == FBITI_Click || AEtat == FBITI_Down;
  const bool survole = AEtat == FBITI_MouseOn || AEtat == FBITI_DownMouseOn;
  if ((!enfonce && !survole) || AGlyphe == clNone) return clNone;
  // These two colours repeat the pressed and hovered fills of DessinerFondEtat, with
  // FBITI_DownMouseOn counted as hovered in both. Change them together, or the contrast is tested
  // against a fill that is not drawn.
  const TColor propre = CouleurHex(enfonce ? 0xC5C5C5 : 0xE2E2E2);
  if (TUtilitairesCouleur::Contraste(AGlyphe, propre) >= 3.0) return clNone;
  // A white glyph is too faint on either light fill and has a luminance above 0.5, so it gets
  // 6B6E77 when hovered and 2B2B2B when pressed. A mid-tone glyph that fails the test gets a fill
  // lighter than the usual one.
  if (TUtilitairesCouleur::Luminance(AGlyphe) > 0.5) return CouleurHex(enfonce ? 0x2B2B2B : 0x6B6E77);
  return CouleurHex(enfonce ? 0xF6F6F6 : 0xFFFFFF);
}

void TCanvasHelper::DessinerFondEtat(TCanvas& ACanvas, const TRect& ARect, EnumFBITypeImage AEtat, bool AEncadre,
                                     TColor AColor)
{
  // Only the normal state is skipped; a disabled one is filled even without a frame.
  if (!AEncadre && AEtat == FBITI_Normal) return;
  const bool sombre = EstModeSombre();
  TColor pinceau = AColor;
  if (pinceau == clNone)
  {
    switch (AEtat)
    {
      case FBITI_Normal:
      case FBITI_Disabled: pinceau = CouleurFondNeutre(); break;
      case FBITI_Click:
      case FBITI_Down: pinceau = CouleurHex(0xC5C5C5); break;
      case FBITI_MouseOn:
      case FBITI_DownMouseOn: pinceau = CouleurHex(0xE2E2E2); break;
    }
  }
  // The pen's colour shows only when AEncadre asks for Rectangle; FillRect uses the brush alone.
  // AColor replaces the fill but leaves this frame colour to the state.
  TColor crayon = CouleurTrait();
  switch (AEtat)
  {
    case FBITI_Normal: break;
    case FBITI_Disabled: crayon = CouleurHex(0xD9DBDC); break;
    case FBITI_Click:
    case FBITI_Down: crayon = sombre ? CouleurHex(0xF8F8F8) : CouleurHex(0x6B6E77); break;
    case FBITI_MouseOn:
    case FBITI_DownMouseOn: crayon = sombre ? CouleurHex(0xE2E2E2) : CouleurHex(0x6B6E77); break;
  }
  const TPen crayonAvant = ACanvas.Pen();
  const TBrush pinceauAvant = ACanvas.Brush();
  ACanvas.Brush().Color = pinceau;
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Pen().Color = crayon;
  ACanvas.Pen().Style = psSolid;
  if (AEncadre)
    ACanvas.Rectangle(ARect);
  else
    ACanvas.FillRect(ARect);
  ACanvas.Pen() = crayonAvant;
  ACanvas.Brush() = pinceauAvant;
}

std::int32_t TKVRetaillageObjet::LargeurTexteSelonPolice(const TFont& AFont, const std::string& ATexte)
{
  return TextExtentDPI(AFont, ATexte, Ecran::PixelsPerInch()).cx;
}

TRect RectEcranControle(const QWidget* AControle)
{
  if (!AControle) return {};
  const QRect g = AControle->geometry();
  // A top-level widget's geometry is already in screen coordinates, while a child's is relative to
  // its parent and must be mapped. Right and bottom are built from width and height because
  // QRect::right() is one less: left 10 and width 100 give 110 here, not 109.
  if (!AControle->parentWidget()) return Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
  const QPoint haut = AControle->mapToGlobal(QPoint(0, 0));
  return Rect(haut.x(), haut.y(), haut.x() + g.width(), haut.y() + g.height());
}
