/*
 * Measures, places and paints a string of pictogram glyphs or plain text, with an optional smaller
 * overlay at its right edge. DrawVantorFontChar and DrawVantorFontCode resolve the overlay's
 * glyph, colour and backdrop through ProprietesSuperposition, then hand over to
 * DrawVantorFontText, which measures both strings before it paints either. The measuring variant
 * takes the same path and stops before painting, so both share one geometry. The bitmap, PNG and
 * HTML conversions paint on a canvas of their own, on a plain ground that can then be made
 * transparent. Canvas state is shared throughout: measuring changes the font, and the brush colour
 * found on entry can become the overlay's backdrop.
 */
#include "console/ui/draw/KVVantorFont.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QImage>
#include <QResource>
#include <QString>
#include <algorithm>
#include <cmath>

#include "console/ui/draw/KVPNGImage.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/TracePngEcran.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
constexpr std::int32_t H_GAUCHE = 0, H_DROITE = 1, H_CENTRE = 2;
constexpr std::int32_t V_HAUT = 0, V_BAS = 1, V_CENTRE = 2;

struct TypeSuperposition
{
  TypeCodeChar Code;
  TypeFondSuperposition Fond;
};

// Indexed directly by the numeric value of the kind, so the rows must stay in the order of
// TypeVantorFontSuperposition. A kind added in the middle of the enum needs its row at the same
// position, or the later kinds take their neighbour's glyph. fsCheckPartial (2) and fsCheckAll (3)
// share 0xF00C and differ only by the colour from CouleurPropre.
constexpr TypeSuperposition Superpositions[NOMBRE_SUPERPOSITIONS] = {
    {0, fspAucun},           {0xE98A, fspAucun},      {0xF00C, fspAucun},      {0xF00C, fspAucun},
    {0xF00D, fspEllipse},    {0xF023, fspEllipse},    {0xF09C, fspEllipse},    {0xF069, fspEllipse},
    {0xF128, fspRectangle},  {0xF12A, fspRectangle},  {0xF06A, fspEllipse},    {0xE99C, fspRectangle},
    {0xF1FA, fspEllipse},    {0xE974, fspEllipse},    {0xF007, fspEllipse},    {0xE9B8, fspEllipse},
    {0xE9AC, fspEllipse},    {0xE9C2, fspEllipse},    {0xE9B7, fspEllipse},    {0xF067, fspEllipse},
    {0xE9ED, fspEllipse},    {0xF005, fspEllipse},    {0xF01E, fspEllipse},    {0xF021, fspEllipse},
    {0xF07D, fspEllipse},    {0xF07E, fspEllipse},    {0xF060, fspEllipse},    {0xF061, fspEllipse},
    {0xF062, fspEllipse},    {0xF063, fspEllipse},    {0xE9F8, fspEllipse},    {0xE916, fspRectangle},
    {0xF017, fspEllipse},    {0xF013, fspEllipse},    {0xE935, fspEllipse},    {0xE928, fspRectangle},
    {0xF112, fspEllipse},    {0xF040, fspRectangle},  {0xF002, fspEllipse},    {0xE927, fspEllipse},
    {0xE975, fspEllipse},    {0xEA14, fspRectangle},  {0xEA0F, fspEllipse},    {0xF03A, fspRectangle},
    {0xF0A2, fspEllipse},    {0xEA08, fspEllipse},    {0xF0FA, fspRectangle},  {0xE945, fspEllipse},
    {0xEA17, fspRectangle},  {0xE9D0, fspRectangle},  {0xF0A1, fspEllipse},    {0xF1E3, fspEllipse},
    {0xEA1F, fspEllipse},    {0xE96C, fspEllipse},    {0xE9AA, fspEllipse},    {0xE970, fspEllipse},
};

// The colour a kind always has, fcNone for the others.
TypeVantorFontColor CouleurPropre(TypeVantorFontSuperposition AKind)
{
  switch (AKind)
  {
    case fsCheckNone:
    case fsDelete:
    case fsVS: return fcRed;
    case fsCheckPartial: return fcGrayed;
    case fsCheckAll: return fcGreen;
    default: return fcNone;
  }
}

// The canvas's font, pen and brush, given back when the drawing ends whatever happens.
class TSauvegardeCanvas
{
public:
  // Takes copies, not references, because the drawing modifies the canvas's own font, pen and
  // brush objects. The canvas must outlive this object, whose destructor writes to it.
  explicit TSauvegardeCanvas(TCanvas& ACanvas)
      : FCanvas(ACanvas), FPolice(ACanvas.Font()), FCrayon(ACanvas.Pen()), FPinceau(ACanvas.Brush())
  {
  }
  ~TSauvegardeCanvas()
  {
    FCanvas.Font() = FPolice;
    FCanvas.Pen() = FCrayon;
    FCanvas.Brush() = FPinceau;
  }
  TSauvegardeCanvas(const TSauvegardeCanvas&) = delete;
  TSauvegardeCanvas& operator=(const TSauvegardeCanvas&) = delete;
  const TBrush& PinceauInitial() const { return FPinceau; }

private:
  TCanvas& FCanvas;
  TFont FPolice;
  TPen FCrayon;
  TBrush FPinceau;
};

// The string measured in a box: glyphs at the fitted height of the pictogram font, any
// other text in Arial bold scaled so that its ink fills the box.
TypeDrawInfo Mesurer(TCanvas& ACanvas, const std::string& ATexte, std::int32_t ALargeur, std::int32_t AHauteur)
{
  TypeDrawInfo info;
  info.Texte = ATexte;
  info.ZoneRect = Rect(0, 0, ALargeur, AHauteur);
  TSize taille{ALargeur, AHauteur};
  // A single glyph character sends the whole string to the pictogram font, even when it also holds
  // ordinary letters.
  if (ContientGlyphePictogramme(ATexte))
  {
    ACanvas.Font().SetName(NOM_POLICE_VANTOR);
    ACanvas.Font().SetStyle(0);
    AjusterHauteurPolice(ACanvas, taille, ATexte);
    info.FontName = NOM_POLICE_VANTOR;
    info.FontStyles = 0;
    info.Size = taille;
    // AjusterHauteurPolice has replaced the box size in taille by the fitted extent, whose height
    // then serves as the font height. No ink correction is made for glyphs, hence the zero origin.
    info.FontHeight = taille.cy;
    info.Origin = TPoint{0, 0};
    TDebuggerListeImage::TraceVantorFontChar(ATexte);
    return info;
  }
  ACanvas.Font().SetName("Arial");
  ACanvas.Font().SetStyle(fsBold);
  AjusterHauteurPolice(ACanvas, taille, ATexte);
  const std::int32_t hauteurPolice = ACanvas.Font().Height();
  TSize encre{};
  TPoint origine{};
  EtendueEncreTexte(ACanvas, ATexte, encre, origine);
  // Stays at 1 when the string has no ink, which also avoids a division by zero.
  double f = 1.0;
  if (encre.cy > 0)
  {
    f = static_cast<double>(AHauteur) / encre.cy;
    // Ink wider than tall is limited by the width as well. For a 20 by 20 box and ink of 16 by 10,
    // the height alone gives 2.0 and the width 1.25; 1.25 is kept and the size becomes 20 by 12,
    // the 12.5 being truncated.
    if (encre.cx > encre.cy && encre.cx > 0) f = std::min(f, static_cast<double>(ALargeur) / encre.cx);
  }
  info.FontName = "Arial";
  info.FontStyles = fsBold;
  info.FontHeight = static_cast<std::int32_t>(hauteurPolice * f);
  info.Size = TSize{static_cast<std::int32_t>(encre.cx * f), static_cast<std::int32_t>(encre.cy * f)};
  // The offset is scaled with the font, since it was measured at the height before scaling.
  info.Origin = TPoint{static_cast<std::int32_t>(origine.X * f), static_cast<std::int32_t>(origine.Y * f)};
  TDebuggerListeImage::TraceTexteBrut(ATexte);
  return info;
}

// Top and bottom alignment keep the matching edge of the box and derive the other from the content
// height. Any value other than V_HAUT and V_BAS is handled as centred.
void PlacerVerticalement(TRect& ABoite, std::int32_t AHauteurContenu, std::int32_t AAlign)
{
  switch (AAlign)
  {
    case V_HAUT: ABoite.Bottom = ABoite.Top + AHauteurContenu; break;
    case V_BAS: ABoite.Top = ABoite.Bottom - AHauteurContenu; break;
    default:
      // Content taller than the box gives a negative shift, so the top rises above it: a height of
      // 20 with content of 25 gives -2.5, which lround turns into -3.
      ABoite.Top += static_cast<std::int32_t>(std::lround((ABoite.Height() - AHauteurContenu) / 2.0));
      break;
  }
}

// The colour is not part of TypeDrawInfo and stays as the canvas has it.
void AppliquerPolice(TCanvas& ACanvas, const TypeDrawInfo& AInfo)
{
  ACanvas.Font().SetName(AInfo.FontName);
  ACanvas.Font().SetHeight(AInfo.FontHeight);
  ACanvas.Font().SetStyle(AInfo.FontStyles);
}

TRect Gonfler(const TRect& R, std::int32_t ADx, std::int32_t ADy)
{
  return Rect(R.Left - ADx, R.Top - ADy, R.Right + ADx, R.Bottom + ADy);
}
}  // namespace

bool ChargerPoliceVantor()
{
  // The static initialiser runs on the first call only and its result is kept, so a failed
  // registration is not tried again. addApplicationFontFromData returns -1 on failure, the same
  // value as for a missing resource.
  static const int identifiant = [] {
    // The font's bytes lie in the program for its whole life: registered where they are, not
    // read into a copy (a quarter of a megabyte of heap before the first window).
    const QResource ressource(QStringLiteral(":/polices/VantorFont"));
    if (!ressource.isValid()) return -1;
    // Raw bytes can be used in place only when the resource is stored uncompressed; otherwise they
    // must be expanded into a buffer first.
    const QByteArray octets =
        ressource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char*>(ressource.data()), static_cast<qsizetype>(ressource.size()))
            : ressource.uncompressedData();
    return QFontDatabase::addApplicationFontFromData(octets);
  }();
  return identifiant != -1;
}

TypeCodeChar GlypheSuperposition(TypeVantorFontSuperposition AKind)
{
  // The enum's storage can hold values beyond the table, so the bound is checked before indexing;
  // such a value yields 0, which means no overlay.
  return AKind < NOMBRE_SUPERPOSITIONS ? Superpositions[AKind].Code : 0;
}

TypeFondSuperposition FondSuperposition(TypeVantorFontSuperposition AKind)
{
  return AKind < NOMBRE_SUPERPOSITIONS ? Superpositions[AKind].Fond : fspAucun;
}

// The disabled state is tested first and hides the requested colour. Pressed state and dark mode
// both select the light variant: fcRed gives 0xDC001E in normal state and light mode, 0xF58B91
// when pressed or in dark mode.
TColor CouleurPictogramme(TypeVantorFontColor AColor, TypeVantorFontState AState)
{
  const bool sombre = EstModeSombre();
  if (AState == efsDisabled) return sombre ? CouleurHex(0x6B6E77) : CouleurHex(0xC5C5C5);
  const bool clair = AState == efsDown || sombre;
  switch (AColor)
  {
    case fcRed: return clair ? CouleurHex(0xF58B91) : CouleurHex(0xDC001E);
    case fcGreen: return clair ? CouleurHex(0xC0DCC0) : CouleurHex(0x008000);
    case fcBlue: return clair ? CouleurHex(0x87CEFA) : CouleurHex(0x0000FF);
    case fcOrange: return clair ? CouleurHex(0xFF7F50) : CouleurHex(0xFFA500);
    case fcGrayed: return clair ? CouleurHex(0xD9DBDC) : CouleurHex(0x6B6E77);
    // Reached by fcNone and fcBaseColor. Here pressing inverts the contrast: white in light mode,
    // black in dark mode.
    default:
      if (AState == efsDown) return sombre ? clBlack : clWhite;
      return sombre ? clWhite : CouleurHex(0x4B4B4B);
  }
}

void ProprietesSuperposition(TCanvas& ACanvas, TypeVantorFontSuperposition AKind, TypeVantorFontColor ASuperposClr,
                             TypeVantorFontState AState, TypeFondSuperposition& AFond, TColor& ACouleur,
                             TypeCodeChar& ACode)
{
  ACode = GlypheSuperposition(AKind);
  AFond = FondSuperposition(AKind);
  // The base colour is read from the canvas at this moment, so a caller wanting another font
  // colour must set it before the call. It also bypasses the kind's own colour.
  if (ASuperposClr == fcBaseColor)
  {
    ACouleur = AState == efsDisabled ? CouleurPictogramme(fcNone, efsDisabled) : ACanvas.Font().Color();
    return;
  }
  // Priority runs from the kind's own colour to the caller's, then to red for two kinds. fsDelete
  // with fcGreen stays red; fsLock is blue with fcBlue and red with fcNone.
  TypeVantorFontColor valeur = CouleurPropre(AKind);
  if (valeur == fcNone) valeur = ASuperposClr;
  if (valeur == fcNone && (AKind == fsLock || AKind == fsNePasDeranger)) valeur = fcRed;
  ACouleur = CouleurPictogramme(valeur, AState);
}

bool SuperpositionColoree(const TypeInfoChar& AInfo)
{
  return AInfo.SuperposClr != fcNone || CouleurPropre(AInfo.FSuperposition) != fcNone;
}

bool ContientGlyphePictogramme(const std::string& ATexte)
{
  const QString texte = QString::fromStdString(ATexte);
  // The test runs on UTF-16 units. Surrogates lie between 0xD800 and 0xDFFF, so characters beyond
  // the basic plane do not count as glyphs; U+E000 itself does not either.
  return std::any_of(texte.begin(), texte.end(), [](QChar c) { return c.unicode() > 0xE000; });
}

bool AjusterHauteurPictogramme(TCanvas& ACanvas, TSize& ATaille, const std::string& ATexte)
{
  const std::string nom = ACanvas.Font().Name();
  const TFont avant = ACanvas.Font();
  ACanvas.Font().SetName(NOM_POLICE_VANTOR);
  ACanvas.Font().SetStyle(ContientGlyphePictogramme(ATexte) ? 0 : fsBold);
  const bool tient = AjusterHauteurPolice(ACanvas, ATaille, ATexte);
  // The style must be read before the saved font is put back, since that assignment overwrites it
  // too.
  const TFontStyles style = ACanvas.Font().Style();
  ACanvas.Font() = avant;
  ACanvas.Font().SetStyle(style);
  return tient;
}

TRect DrawVantorFontText(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::int32_t AHAlign,
                         std::int32_t AVAlign, TypeCodeChar ACodeSuperpose, const std::string& ATexteSuperpose,
                         TColor ACouleurSuperposition, TypeFondSuperposition AFond, std::uint8_t ASupVAlign,
                         TColor ACouleurFondSuperposition, TColor ACouleurFond, bool AMesureSeulement)
{
  TRect principal = ARect;
  // Nothing to fit a font to in an empty box.
  if (ATexte.empty() || ARect.IsEmpty()) return principal;
  // Created before the first Mesurer call, which already changes the font, so that each return
  // below restores the canvas, the measuring one included.
  TSauvegardeCanvas sauvegarde(ACanvas);

  const TypeDrawInfo info = Mesurer(ACanvas, ATexte, ARect.Width(), ARect.Height());
  TypeDrawInfo sup;
  bool avecSuperposition = false;
  TypeFondSuperposition fond = AFond;
  // A superposed text takes precedence over a superposed glyph when both are given. Either is
  // fitted to half the box in each direction: 16 by 16 for a box of 32 by 32.
  if (!ATexteSuperpose.empty())
  {
    // A superposed word sits on a rectangle, whatever its kind says.
    sup = Mesurer(ACanvas, ATexteSuperpose, ARect.Width() / 2, ARect.Height() / 2);
    avecSuperposition = true;
    fond = fspRectangle;
  }
  else if (ACodeSuperpose != 0)
  {
    sup = Mesurer(ACanvas, TexteCodeChar(ACodeSuperpose), ARect.Width() / 2, ARect.Height() / 2);
    avecSuperposition = true;
  }

  PlacerVerticalement(principal, info.Size.cy, AVAlign);
  // With an overlay, a narrow glyph gets a box at least as wide as it is high, leaving room on its
  // right. A glyph 10 wide and 16 high takes a width of 16; without an overlay it keeps 10.
  const std::int32_t w =
      avecSuperposition ? std::max(std::min(info.FontHeight, info.Size.cy), info.Size.cx) : info.Size.cx;
  switch (AHAlign)
  {
    case H_GAUCHE: principal.Right = principal.Left + w; break;
    case H_DROITE: principal.Left = principal.Right - w; break;
    default:
      principal.Left += static_cast<std::int32_t>(std::lround((principal.Width() - w) / 2.0));
      principal.Right = principal.Left + w;
      break;
  }
  TRect boiteSup = principal;
  if (avecSuperposition)
  {
    // The overlay is aligned on the right edge of the main box, not of ARect: 8 wide in a main box
    // from 0 to 16, it starts at 8.
    boiteSup.Left = boiteSup.Right - sup.Size.cx;
    PlacerVerticalement(boiteSup, sup.Size.cy, ASupVAlign);
  }
  // The return comes after all placement and before any painting, so a measured box equals the one
  // drawn with the same arguments.
  if (AMesureSeulement) return principal;

  // Needed even though the string was measured above, because measuring the overlay has since put
  // another font on the canvas.
  AppliquerPolice(ACanvas, info);
  if (ACouleurFond != clNone)
  {
    ACanvas.Brush().Color = ACouleurFond;
    ACanvas.Brush().Style = bsSolid;
    // The background covers the whole requested rectangle, not just the box of the glyph.
    ACanvas.FillRect(ARect);
  }
  ACanvas.Brush().Style = bsClear;
  // Subtracting the ink offset puts the ink itself on the corner of the box: for a corner at (10,
  // 10) and an offset of (2, 3), the text starts at (8, 7).
  ACanvas.TextOut(principal.Left - info.Origin.X, principal.Top - info.Origin.Y, ATexte);

  if (!avecSuperposition) return principal;
  // The backdrop colour falls back from the explicit one to the background, then to the brush
  // colour found on entry, so that the overlay appears cut out of the ground under it.
  TColor couleurFond = ACouleurFondSuperposition;
  if (couleurFond == clNone) couleurFond = ACouleurFond;
  if (couleurFond == clNone) couleurFond = sauvegarde.PinceauInitial().Color;
  ACanvas.Pen().Color = couleurFond;
  ACanvas.Brush().Color = couleurFond;
  ACanvas.Brush().Style = bsSolid;
  // The height comes from sup.Size because boiteSup can be taller than the overlay: centred
  // placement moves only its top edge.
  if (fond == fspRectangle)
    ACanvas.Rectangle(Gonfler(Rect(boiteSup.Left, boiteSup.Top, boiteSup.Right, boiteSup.Top + sup.Size.cy), 1, 1));
  else if (fond == fspEllipse)
  {
    const TRect r = Rect(boiteSup.Left, boiteSup.Top, boiteSup.Left + sup.Size.cx, boiteSup.Top + sup.Size.cy);
    TGraphicsLisse lisse(ACanvas);
    // The ellipse grows by a tenth of the size on each side, in whole pixels: 1 for a width of 16,
    // nothing below 10.
    EllipseRemplieLisse(lisse, ACanvas, Gonfler(r, r.Width() / 10, r.Height() / 10), 53, 255);
  }
  ACanvas.Brush().Style = bsClear;
  AppliquerPolice(ACanvas, sup);
  // Set only now because the main string had to be painted in the caller's font colour.
  ACanvas.Font().SetColor(ACouleurSuperposition);
  // Starts at the text origin rather than at the ink, and is twice the box in each direction to
  // leave the text room beyond it.
  const TRect r = Rect(boiteSup.Left - sup.Origin.X, boiteSup.Top - sup.Origin.Y,
                       boiteSup.Left - sup.Origin.X + 2 * boiteSup.Width(),
                       boiteSup.Top - sup.Origin.Y + 2 * boiteSup.Height());
  // DT_NOPREFIX keeps an ampersand in a superposed text literal. The halo, in the backdrop colour,
  // is requested only when neither rectangle nor ellipse separates the overlay from the main
  // glyph.
  DessinerTexteAvecHalo(ACanvas, r, sup.Texte, DT_NOPREFIX | DT_SINGLELINE,
                        DESSIN_LIGNE_SIMPLE | DESSIN_SANS_ELLIPSE | (fond == fspAucun ? DESSIN_HALO : 0), couleurFond);
  return principal;
}

TRect DrawVantorFontChar(TCanvas& ACanvas, const TRect& ARect, const TypeInfoChar& AInfo, std::int32_t AHAlign,
                         std::int32_t AVAlign, TColor AFondSuperposition)
{
  const TColor couleurAvant = ACanvas.Font().Color();
  // Must precede ProprietesSuperposition, which reads the canvas font colour for fcBaseColor.
  if (AInfo.FontColor != clNone) ACanvas.Font().SetColor(AInfo.FontColor);
  TypeFondSuperposition fond;
  TColor couleur;
  TypeCodeChar code;
  ProprietesSuperposition(ACanvas, AInfo.FSuperposition, AInfo.SuperposClr, AInfo.PictoState, fond, couleur, code);
  const TRect r = DrawVantorFontText(ACanvas, ARect, AInfo.CharsString(), AHAlign, AVAlign, code,
                                     AInfo.FSuperpositionText, couleur, fond, AInfo.FSupVAlign, AFondSuperposition,
                                     AInfo.BkgColor, false);
  // DrawVantorFontText restores the colour it found, which is the one set above, so the caller's
  // colour has to be put back here.
  ACanvas.Font().SetColor(couleurAvant);
  return r;
}

TRect MesurerVantorFontChar(TCanvas& ACanvas, const TRect& ARect, const TypeInfoChar& AInfo)
{
  TypeFondSuperposition fond;
  TColor couleur;
  TypeCodeChar code;
  ProprietesSuperposition(ACanvas, AInfo.FSuperposition, AInfo.SuperposClr, AInfo.PictoState, fond, couleur, code);
  // Left and top alignment anchor the result at the corner of ARect, so its width and height are
  // those of the content. An empty pictogram returns ARect unchanged.
  return DrawVantorFontText(ACanvas, ARect, AInfo.CharsString(), H_GAUCHE, V_HAUT, code, AInfo.FSuperpositionText,
                            couleur, fond, AInfo.FSupVAlign, clNone, AInfo.BkgColor, true);
}

TRect DrawVantorFontCode(TCanvas& ACanvas, const TRect& ARect, const std::string& AGlyphes, std::int32_t AHAlign,
                         std::int32_t AVAlign, TypeVantorFontSuperposition AKind, TypeVantorFontColor ASuperposClr,
                         std::uint8_t ASupVAlign, TypeVantorFontState AState, TColor AFondSuperposition,
                         TColor ACouleurFond)
{
  TypeFondSuperposition fond;
  TColor couleur;
  TypeCodeChar code;
  ProprietesSuperposition(ACanvas, AKind, ASuperposClr, AState, fond, couleur, code);
  // The main glyphs take the current font colour of the canvas, as there is no descriptor to
  // supply one.
  return DrawVantorFontText(ACanvas, ARect, AGlyphes, AHAlign, AVAlign, code, std::string(), couleur, fond, ASupVAlign,
                            AFondSuperposition, ACouleurFond, false);
}

std::unique_ptr<TBitmap> BitmapPictogramme(const TypeInfoChar& AInfo, TSize ATaille, TColor ACouleur)
{
  auto bitmap = std::make_unique<TBitmap>(ATaille.cx, ATaille.cy);
  TCanvas& canvas = bitmap->Canvas();
  canvas.Brush().Color = ACouleur;
  canvas.Brush().Style = bsSolid;
  canvas.FillRect(Rect(0, 0, ATaille.cx, ATaille.cy));
  // The fill colour is passed as the overlay's backdrop too, so the backdrop becomes transparent
  // along with the ground. Any part of the pictogram in exactly that colour disappears as well.
  DrawVantorFontChar(canvas, Rect(0, 0, ATaille.cx, ATaille.cy), AInfo, H_CENTRE, V_CENTRE, ACouleur);
  bitmap->SetTransparentColor(ACouleur);
  bitmap->SetTransparent(true);
  return bitmap;
}

std::unique_ptr<TKVPngImage> PictogrammeEnPng(TSize ATaille, const TypeInfoChar& AInfo, bool ATransparent,
                                              TColor ACouleur)
{
  if (!AInfo.Initialized()) return nullptr;
  // A one-pixel bitmap serves only to provide a canvas for measuring, since the final size is not
  // known yet.
  TBitmap brouillon(1, 1);
  TCanvas& mesure = brouillon.Canvas();
  mesure.Font().SetName(NOM_POLICE_VANTOR);
  TSize taille = ATaille;
  // The fit replaces taille by the real extent, so the image can be narrower than requested. When
  // the text does not fit, the requested width is restored and the fitted height kept.
  if (!AjusterHauteurPictogramme(mesure, taille, AInfo.CharsString())) taille.cx = ATaille.cx;
  if (taille.cx <= 0 || taille.cy <= 0) return nullptr;
  TBitmap bitmap(taille.cx, taille.cy);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Font().SetName(NOM_POLICE_VANTOR);
  // Takes effect only if AInfo.FontColor is clNone; otherwise DrawVantorFontChar replaces it.
  canvas.Font().SetColor(ACouleur);
  canvas.Brush().Color = clWhite;
  canvas.Brush().Style = bsSolid;
  canvas.FillRect(Rect(0, 0, taille.cx, taille.cy));
  DrawVantorFontChar(canvas, Rect(0, 0, taille.cx, taille.cy), AInfo, H_CENTRE, V_CENTRE, clNone);
  // This format has 32-bit pixels with colours not multiplied by alpha, as the QRgb access and the
  // comparison with white below require.
  QImage image = bitmap.Image().convertToFormat(QImage::Format_ARGB32);
  if (ATransparent)
    for (int y = 0; y < image.height(); ++y)
    {
      auto* ligne = reinterpret_cast<QRgb*>(image.scanLine(y));
      // Alpha is ignored and only exact white is cleared: 0xFEFEFE stays opaque. A pictogram
      // painted in pure white would therefore vanish, while an overlay's white backdrop becomes a
      // transparent gap.
      for (int x = 0; x < image.width(); ++x)
        if ((ligne[x] & 0xFFFFFF) == 0xFFFFFF) ligne[x] = 0;
    }
  return std::make_unique<TKVPngImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

std::string PictogrammeEnHtml(std::int32_t ACote, const TypeInfoChar& AInfo, TColor ACouleur)
{
  const std::unique_ptr<TKVPngImage> png = PictogrammeEnPng(TSize{ACote, ACote}, AInfo, true, ACouleur);
  return png ? GraphicToHtmlImg(png.get(), 0, TRect{}, "", "") : std::string();
}

TResultatTexteDansForme DrawVantorFontCharInShape(TCanvas& ACanvas, const TRect& ARect, const TypeInfoChar& AInfo,
                                                  TypeCharShape AForme, const TCtrlColors& ACouleurs,
                                                  TypeSurface ASurface, TypePerimetre APerimetre,
                                                  bool AMesureSeulement, bool ALisse)
{
  const TFont police = ACanvas.Font();
  ACanvas.Font().SetName(NOM_POLICE_VANTOR);
  ACanvas.Font().SetStyle(0);
  const std::string glyphe = TexteCodeChar(AInfo.FCodeChar);
  TResultatTexteDansForme resultat;
  // Without an overlay, one call draws shape and glyph together. With one, the shape call first
  // measures where the text goes, then draws the shape empty, and the pictogram is painted over
  // it.
  if (AInfo.FSuperposition == fsNone && AInfo.FSuperpositionText.empty())
    resultat = DrawTexteDansForme(ACanvas, AForme, ARect, ACouleurs, glyphe, ASurface, APerimetre, AMesureSeulement,
                                  ALisse);
  else
  {
    resultat = DrawTexteDansForme(ACanvas, AForme, ARect, ACouleurs, glyphe, ASurface, APerimetre, true, ALisse);
    if (!AMesureSeulement)
    {
      DrawTexteDansForme(ACanvas, AForme, ARect, ACouleurs, std::string(), ASurface, APerimetre, false, ALisse);
      TRect carre = resultat.RectTexte;
      // The square takes the larger side of the text rectangle and keeps its top left corner: 10
      // by 14 becomes 14 by 14.
      const std::int32_t cote = std::max(carre.Width(), carre.Height());
      carre.Right = carre.Left + cote;
      carre.Bottom = carre.Top + cote;
      // A copy is needed to impose the font colour of the shape without touching the caller's
      // descriptor.
      TypeInfoChar info = AInfo;
      info.FontColor = ACouleurs.FFontColor;
      DrawVantorFontChar(ACanvas, carre, info, H_CENTRE, V_CENTRE, ACouleurs.FClientColor);
    }
  }
  ACanvas.Font() = police;
  return resultat;
}
