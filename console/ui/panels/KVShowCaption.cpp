/*
 * Measures texts and draws them on a TCanvas, cut to a maximum length and aligned in a rectangle
 * or from a point. A caption goes from DessinerLibelle, which measures it with RectTexteEnPoint,
 * to DrawTextInRectEx, DessinerTexteEnPoint and at last DessinerTexteAvecHalo, where the drawing
 * calls are made; DrawTextInRect does its own measuring and joins at that last step. The canvas is
 * the shared state: font styles, heights and brush settings made here stay on it after the call,
 * so the caller must restore what it still needs.
 */
#include "console/ui/panels/KVShowCaption.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainterPath>
#include <cmath>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/skin/Couleur.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
// Cuts at a character boundary, never inside a UTF-8 sequence.
std::string Couper(const std::string& ATexte, std::size_t ACaracteres)
{
  // Counts the bytes that start a character (those not of the form 10xxxxxx) and cuts before the
  // one that exceeds the limit. "été" is 5 bytes; with a limit of 2 the third character starts at
  // byte 3, so the first 3 bytes, "ét", are kept.
  std::size_t n = 0;
  for (std::size_t i = 0; i < ATexte.size(); ++i)
    if ((static_cast<unsigned char>(ATexte[i]) & 0xC0) != 0x80 && n++ == ACaracteres) return ATexte.substr(0, i);
  return ATexte;
}

// The font at its pixel size for the PPI it carries (a path has no device to scale by).
QFont PoliceEnPixels(const TFont& APolice)
{
  // A QFont sized in points reports a pixel size of -1; the canvas font's height then replaces it,
  // without its sign, since a TFont height may be negative.
  QFont f = APolice.EnQFont();
  if (f.pixelSize() <= 0) f.setPixelSize(std::abs(APolice.Height()));
  return f;
}
}  // namespace

std::uint32_t FormatDrawText(const std::string&, std::int32_t AAlignement, std::uint32_t AFlags)
{
  // Placement 3 ends the text at x, so it needs the same right alignment as 1.
  std::uint32_t f = AAlignement == 1 || AAlignement == 3 ? DT_RIGHT : (AAlignement == 2 ? DT_CENTER : DT_LEFT);
  // Without DT_NOPREFIX an "&" would be taken as a shortcut mark and underline the next character.
  // The single-line flag just drops the word wrapping here; DessinerTexteAvecHalo holds the
  // rectangle to one line's height.
  f |= DT_NOPREFIX;
  if (!(AFlags & DESSIN_LIGNE_SIMPLE)) f |= DT_WORDBREAK;
  if (!(AFlags & DESSIN_SANS_ELLIPSE)) f |= DT_END_ELLIPSIS | DT_WORD_ELLIPSIS;
  return f;
}

std::string LimiterTexte(const std::string& ATexte, std::uint32_t AFlags)
{
  // The limits count characters, not bytes, so an accented text keeps as many letters as a plain
  // one.
  return Couper(ATexte, (AFlags & DESSIN_LIGNE_SIMPLE) ? LONGUEUR_MAX_LIGNE_SIMPLE : LONGUEUR_MAX_TEXTE);
}

TRect RectTexteEnPoint(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ALargeur,
                       const std::string& ATexte, std::int32_t AAlignement, TFontStyles AStyle, std::uint32_t AFlags)
{
  ACanvas.Font().SetStyle(AStyle);
  const std::string t = LimiterTexte(ATexte, AFlags);
  // The extra space leaves room for the slant of the last italic glyph, which can lean past the
  // measured width.
  if (ALargeur == 0) ALargeur = ACanvas.TextWidth((AStyle & fsItalic) ? t + " " : t);
  TRect r = Rect(AX, AY, AX + ALargeur, AY + ACanvas.TextHeight("M"));
  // DT_CALCRECT makes the call adjust r to the text instead of drawing it; the width given in r is
  // where the words wrap.
  ACanvas.DrawText(t, r, FormatDrawText(t, AAlignement, AFlags) | DT_CALCRECT);
  // The halo copies are shifted by one pixel each way, so the box grows by as much: (10, 20, 60,
  // 34) becomes (9, 19, 61, 35).
  if (AFlags & DESSIN_HALO) r = Rect(r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1);
  return r;
}

TRect DessinerTexteAvecHalo(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::uint32_t AFormat,
                            std::uint32_t AFlags, TColor ACouleurHalo)
{
  const std::string t = LimiterTexte(ATexte, AFlags);
  // Each pass works on its own shifted copy of the rectangle, so no pass moves the next one.
  auto dessiner = [&](std::int32_t ADx, std::int32_t ADy) {
    TRect r = Rect(ARect.Left + ADx, ARect.Top + ADy, ARect.Right + ADx, ARect.Bottom + ADy);
    if (AFlags & DESSIN_LIGNE_SIMPLE) r.Bottom = r.Top + ACanvas.TextHeight("0");
    ACanvas.DrawText(t, r, AFormat);
    return r;
  };
  if (AFlags & DESSIN_HALO)
  {
    // With a solid brush each copy would paint its background over the copies before it.
    ACanvas.Brush().Style = bsClear;
    const TColor couleurTexte = ACanvas.Font().Color();
    // clNone asks for a halo colour contrasting with the text's. The text colour was saved just
    // above because it must come back for the final pass.
    ACanvas.Font().SetColor(ACouleurHalo == clNone ? CouleurTexteContrastee(couleurTexte) : ACouleurHalo);
    static constexpr std::int32_t DECALAGES[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& d : DECALAGES) dessiner(d[0], d[1]);
    ACanvas.Font().SetColor(couleurTexte);
  }
  // The text itself comes last, over its halo, and its unshifted rectangle is the result.
  return dessiner(0, 0);
}

TRect DessinerTexteEnPoint(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, std::int32_t ALargeur,
                           std::int32_t AHauteur, const std::string& ATexte, std::int32_t APlacement, TFontStyles AStyle,
                           std::uint32_t AFlags, TColor ACouleurHalo)
{
  TRect resultat = Rect(AX, AY, AX, AY);
  // Nothing is drawn for an empty text or a negative width; the result is an empty rectangle at
  // the point.
  if (ATexte.empty() || ALargeur < 0) return resultat;
  const std::string t = LimiterTexte(ATexte, AFlags);
  const TRect m = RectTexteEnPoint(ACanvas, AX, AY, ALargeur, t, APlacement, AStyle, AFlags);
  // A height of 0 means no limit, and a height greater than the text needs is brought down to the
  // measured one.
  const std::int32_t h = (AHauteur == 0 || AHauteur >= m.Height()) ? m.Height() : AHauteur;
  std::int32_t w = (ALargeur != 0 && ALargeur < m.Width()) ? ALargeur : m.Width();
  // The result is the place of the text, not the area given. With AX 10, a width of 100 and a text
  // 40 wide, it spans 70 to 110 when right-aligned and 40 to 80 when centred.
  if (APlacement == 1 && ALargeur > 0)
    resultat = Rect(AX + ALargeur - m.Width(), AY, AX + ALargeur, AY + h);
  else if (APlacement == 2)
  {
    const std::int32_t x = AX + (ALargeur - m.Width()) / 2;
    resultat = Rect(x, AY, x + m.Width(), AY + h);
  }
  else if (APlacement == 3)
    resultat = Rect(AX - m.Width(), AY, AX, AY + h);
  else
    resultat = Rect(AX, AY, AX + m.Width(), AY + h);
  // Right and centre alignment are done by the drawing call inside its rectangle, so it must get
  // the full width, not the text's.
  if (ALargeur != 0 && (APlacement == 1 || APlacement == 2)) w = ALargeur;
  TRect d = APlacement == 3 ? Rect(AX - w, AY, AX, AY + h) : Rect(AX, AY, AX + w, AY + h);
  // Whole lines only.
  const std::int32_t ligne = ACanvas.TextHeight("M");
  // A line cut through its middle would be unreadable: with lines of 14, a height of 35 is reduced
  // to 28. The returned rectangle keeps the height from before this cut.
  if (ligne > 0 && d.Height() > ligne) d.Bottom -= d.Height() % ligne;
  DessinerTexteAvecHalo(ACanvas, d, t, FormatDrawText(t, APlacement, AFlags), AFlags, ACouleurHalo);
  return resultat;
}

TRect DrawTextInRectEx(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::int32_t APlacement,
                       TFontStyles AStyle, std::uint32_t AFlags, TColor ACouleurHalo)
{
  // A rectangle of zero width or height is thus read as "no limit" in that direction.
  return DessinerTexteEnPoint(ACanvas, ARect.Left, ARect.Top, ARect.Width(), ARect.Height(), ATexte, APlacement, AStyle,
                              AFlags, ACouleurHalo);
}

TRect DrawTextInRect(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, std::int32_t AAlignement,
                     std::uint32_t AFlags, TColor ACouleurHalo)
{
  const std::string t = LimiterTexte(ATexte, AFlags);
  std::uint32_t format = FormatDrawText(t, AAlignement, AFlags);
  TRect r = ARect;
  ACanvas.DrawText(t, r, format | DT_CALCRECT);
  // The text is too wide even after wrapping, so its start is kept in view: the alignment falls
  // back to left, and the format must be rebuilt to match.
  if (ARect.Width() < r.Width())
  {
    r.Right = r.Left + ARect.Width();
    AAlignement = 0;
    format = FormatDrawText(t, 0, AFlags);
  }
  if (ARect.Height() < r.Height()) r.Bottom = r.Top + ARect.Height();
  // r has the text's size here and is moved as a block. In a rectangle 100 by 50, a text 40 by 14
  // goes down by 18, and right by 60 when right-aligned or 30 when centred.
  const std::int32_t dy = (ARect.Height() - r.Height()) / 2;
  std::int32_t dx = 0;
  if (AAlignement == 1)
    dx = ARect.Width() - r.Width();
  else if (AAlignement == 2)
    dx = (ARect.Width() - r.Width()) / 2;
  r = Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
  return DessinerTexteAvecHalo(ACanvas, r, t, format, AFlags, ACouleurHalo);
}

void TexteAvecHaloEnPoint(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, const std::string& ATexte,
                          TColor ACouleurTexte, TColor ACouleurHalo, std::int32_t ADistance)
{
  // The clear brush and the text colour remain on the canvas afterwards. The eight copies sit
  // ADistance pixels away, so a distance above 1 gives a wider outline.
  ACanvas.Brush().Style = bsClear;
  ACanvas.Font().SetColor(ACouleurHalo);
  const std::int32_t d = ADistance;
  static constexpr std::int32_t DECALAGES[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (const auto& o : DECALAGES) ACanvas.TextOut(AX + o[0] * d, AY + o[1] * d, ATexte);
  ACanvas.Font().SetColor(ACouleurTexte);
  ACanvas.TextOut(AX, AY, ATexte);
}

bool AjusterHauteurPolice(TCanvas& ACanvas, TSize& ATaille, const std::string& ATexte)
{
  const std::int32_t maxi = ATaille.cx;
  std::int32_t h = ATaille.cy;
  ACanvas.Font().SetHeight(h);
  TSize e = ACanvas.TextExtent(ATexte);
  if (e.cx > maxi && e.cx > 0)
  {
    // Width grows roughly with height, so one proportional step gets close: height 20, width 160
    // and a maximum of 100 give 12. Hinting makes this inexact, hence the loop that goes down one
    // unit at a time.
    h = std::max(3, static_cast<std::int32_t>(static_cast<double>(h) * maxi / e.cx));
    ACanvas.Font().SetHeight(h);
    e = ACanvas.TextExtent(ATexte);
    while (e.cx > maxi && h > 3)
    {
      ACanvas.Font().SetHeight(--h);
      e = ACanvas.TextExtent(ATexte);
    }
  }
  ATaille = e;
  return e.cx <= maxi;
}

bool EtendueEncreTexte(TCanvas& ACanvas, const std::string& ATexte, TSize& ATaille, TPoint& AOrigine)
{
  const QFont f = PoliceEnPixels(ACanvas.Font());
  const QFontMetrics m(f);
  QPainterPath chemin;
  // addText takes the baseline, so placing it at the ascent puts the top of the line at y = 0 and
  // makes the origin relative to the text's corner.
  chemin.addText(0, m.ascent(), f, QString::fromStdString(ATexte));
  const QRectF boite = chemin.boundingRect();
  // Blanks alone produce no outline.
  if (boite.height() <= 0)
  {
    ATaille = ACanvas.TextExtent(ATexte);
    AOrigine = TPoint{0, 0};
    return false;
  }
  // The box is rounded outwards so that no partly covered pixel is lost: ink from 1.3 to 20.2
  // gives a left of 1 and a width of 20.
  const std::int32_t gauche = static_cast<std::int32_t>(std::floor(boite.left()));
  const std::int32_t haut = static_cast<std::int32_t>(std::floor(boite.top()));
  ATaille = TSize{static_cast<std::int32_t>(std::ceil(boite.right())) - gauche,
                  static_cast<std::int32_t>(std::ceil(boite.bottom())) - haut};
  AOrigine = TPoint{gauche, haut};
  return true;
}

void PreparerPoliceLibelle(TCanvas& ACanvas, TypePCaptionFormat AFormat)
{
  switch (AFormat)
  {
    case pcfDefault: InitialiserPoliceStandard(&ACanvas.Font()); break;
    case pcfMainInformation:
      ACanvas.Font().SetName("Arial");
      ACanvas.Font().SetSize(8);
      ACanvas.Font().SetStyle(fsBold);
      ACanvas.Font().SetColor(clWindowText);
      break;
    // The font the caller put on the canvas is kept.
    case pcfCustomized: break;
  }
}

void DessinerLibelle(TCanvas& ACanvas, TColor ACouleurFond, const TRect& ARectClient, const std::string& ALibelle,
                     std::int32_t AAlignHorizontal, std::int32_t AAlignVertical, TypePCaptionFormat AFormat,
                     TRect& ARectLibelle)
{
  if (ALibelle.empty())
  {
    ARectLibelle = Rect(0, 0, 0, 0);
    return;
  }
  PreparerPoliceLibelle(ACanvas, AFormat);
  ACanvas.Brush().Color = ACouleurFond;
  ACanvas.Brush().Style = bsSolid;
  // ARectLibelle must still hold the rectangle of the previous call: it is erased here before
  // being replaced by the new position.
  ACanvas.FillRect(ARectLibelle);
  const std::int32_t marge = ScaleToDPI(2);
  const TRect zone = Rect(ARectClient.Left + marge, ARectClient.Top, ARectClient.Right - marge, ARectClient.Bottom);
  const TRect taille = RectTexteEnPoint(ACanvas, zone.Left, zone.Top, zone.Width(), ALibelle, AAlignHorizontal,
                                        ACanvas.Font().Style(), 0);
  // The measured size is placed in the zone, then the text is drawn in exactly that rectangle,
  // with the width it was measured at.
  ARectLibelle = AlignRect(taille.Width(), taille.Height(), zone, AAlignHorizontal, AAlignVertical);
  DrawTextInRectEx(ACanvas, ARectLibelle, ALibelle, AAlignHorizontal, ACanvas.Font().Style(), 0, clNone);
}
