// Picture, pictogram, shape and check-mark cells, picture titles and the hint zones of
// the pictures drawn.
#include <algorithm>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVPeintureCellules.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/KVDessinLisse.h"
#include "console/ui/draw/KVVantorFont.h"
#include "framework/core/DictionnaireExtensions.h"

namespace
{
// Counts UTF-8 characters, not bytes: continuation bytes have the bit form 10xxxxxx and are
// skipped. "é" is stored as C3 A9 and counts as 1, so DrawShapeText treats it as a single
// character.
std::size_t NombreCaracteres(const std::string& ATexte)
{
  std::size_t n = 0;
  for (const char c : ATexte)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Moves both vertical edges by the same amount, so the width is kept; a negative DX moves the
// rectangle left.
TRect Deplace(const TRect& R, std::int32_t DX) { return TRect{R.Left + DX, R.Top, R.Right + DX, R.Bottom}; }
}  // namespace

// ---------------------------------------------------------------------------
// Hint zones.

void TPeintureCellules::AjouterZoneHintPictogramme(const TypeInfoChar& AInfoChar, const TRect& ARect)
{
  // A pictogram that is not initialised registers no zone, so callers may pass one without testing
  // it first.
  if (AInfoChar.Initialized()) Grille().AjouterZoneHint(true, AInfoChar.HintCommentaire, ARect);
}

// Gives the square for a pictogram, anchored at the top left of ARect. The side comes from the
// default row height, not from ARect, so the square can be larger than the cell. With a row height
// of 20 and a scaled margin of 2, the side is 16. DrawVantorFontType uses just its size and aligns
// it afterwards.
TRect TPeintureCellules::GetRectPictogramme(const TRect& ARect, TypeVantorFontRatio ARatio) const
{
  // This starting value also serves a ratio that the switch does not list.
  std::int32_t marge = ScaleListe(1);
  switch (ARatio)
  {
    case rGrand: marge = ScaleListe(1); break;
    case rNormal: marge = ScaleListe(2); break;
    case rMoyen: marge = ScaleListe(3); break;
    case rPetit: marge = ScaleListe(4); break;
  }
  // Clamped at 0 so that a row smaller than its two margins gives an empty square and not an
  // inverted one.
  const std::int32_t cote = std::max(Grille().DefaultRowHeight() - 2 * marge, 0);
  return TRect{ARect.Left, ARect.Top, ARect.Left + cote, ARect.Top + cote};
}

// ---------------------------------------------------------------------------
// Picture cells.

TResultatImageCellule TPeintureCellules::DrawCellPicture(const TRect& ARect, TGraphic* AGraphic,
                                                         const TypeInfoChar* AInfoChar, TAlignment APicHAlign,
                                                         TVerticalAlignment APicVAlign, TListORBDrawState AState,
                                                         const std::string& AText, TAlignment ATxtHAlign,
                                                         TFontStyles AFontStyle, TColor AFontColor, bool ATransparent)
{
  TResultatImageCellule res;
  const std::int32_t pad = GetMargeCellule();
  const std::int32_t gap = GetMargeImage();
  const bool glyphe = AInfoChar && AInfoChar->Initialized();
  // An export canvas gets text and picture one after the other, with no layout or measuring, and
  // the method ends here. Nothing below this block runs for an export.
  if (TCanvasExportCSV* x = CanvasExport())
  {
    const TRect r = ARect;
    // Decides the order of output so that it follows the reading order on screen: text comes first
    // when the picture is on the right, or centred with text that is not right-aligned. The
    // empty-text case has no effect, since both text calls test for it.
    const bool texteDabord = AText.empty() || APicHAlign == taRightJustify ||
                             (APicHAlign == taCenter && ATxtHAlign != taRightJustify);
    if (!AText.empty() && texteDabord) TexteExport(r, res.TextRect, pad, AText, AFontStyle, AFontColor, clWhite);
    if (AGraphic)
      x->Draw(r.Left, r.Top, *AGraphic);
    else if (glyphe)
    {
      // PicRect is filled here for a pictogram; a TGraphic goes through Draw and leaves it at its
      // default value.
      res.PicRect = TRect{r.Left, r.Top, r.Left + r.Height() + gap, r.Bottom};
      switch (x->ModeExport())
      {
        case meHint: x->AjouterRect(res.PicRect); break;
        // A pictogram exports as its comment.
        case meCSV:
        case meInfosCell: x->AjouterTexte(r.Left, r.Top, AInfoChar->HintCommentaire); break;
        // A pictogram adds nothing to the size calculation.
        case meCalcSize: break;
      }
    }
    if (!AText.empty() && !texteDabord) TexteExport(r, res.TextRect, pad, AText, AFontStyle, AFontColor, clWhite);
    return res;
  }
  // With neither a graphic nor an initialised pictogram, the cell becomes an ordinary text cell
  // and PicRect keeps its default value. Past this point, a null AGraphic means that AInfoChar is
  // set and initialised, which the drawing lambda relies on.
  if (!AGraphic && !glyphe)
  {
    res.TextRect = DrawStdCell(ARect, AText, AState, ATxtHAlign, AFontStyle, AFontColor, ATransparent ? bsClear : bsSolid,
                               taAlignTop, MARGE_CELLULE);
    return res;
  }
  TCanvas& c = Canvas();
  // A transparent call keeps what the caller has already painted; DrawPicShadeCell and the two
  // cumul methods depend on this.
  if (!ATransparent) FillStdCell(ARect, AState);
  // The font style has to be set before the TextHeight and TextWidth calls below, because they
  // measure with the canvas font.
  c.Font().SetStyle(AFontStyle);
  c.Font().SetColor(AFontColor);
  c.Brush().Style = ATransparent ? bsClear : bsSolid;
  // Keeps one pixel free above and below the picture.
  TRect pic{ARect.Left, ARect.Top + 1, ARect.Right, ARect.Bottom - 1};
  // Width reserved for the picture. For a pictogram it is one text line plus two gaps, limited to
  // the box height.
  std::int32_t w = 0;
  if (AGraphic)
  {
    w = AGraphic->Width();
    // A graphic taller than the cell is counted at its reduced width, keeping its proportions: 64
    // x 32 in a cell 16 high reserves 32. The tests on both heights avoid a division by zero, and
    // the 64-bit product avoids overflow.
    if (AGraphic->Height() > ARect.Height() && ARect.Height() > 0 && AGraphic->Height() > 0)
      w = static_cast<std::int32_t>(static_cast<std::int64_t>(AGraphic->Width()) * ARect.Height() / AGraphic->Height());
  }
  else
    w = std::min(2 * gap + c.TextHeight("0"), pic.Height());
  // Both branches return the rectangle of what was drawn, which becomes PicRect. Passing clNone
  // lets DrawVantorFontType choose the background from the cell state.
  auto dessiner = [&](const TRect& ABoite, TAlignment AH) {
    if (AGraphic) return DrawGraphicInRect(c, ABoite, AGraphic, AH, APicVAlign);
    return DrawVantorFontType(ABoite, *AInfoChar, AState, AH, APicVAlign, clNone);
  };
  if (!AText.empty())
  {
    const std::int32_t besoin = 2 * pad + gap;
    const std::int32_t largeurTexte = c.TextWidth(AText);
    // Compressed tells the caller that picture, text and margins do not fit together. With a
    // margin of 4 and a gap of 2, a picture of 16 and a text of 50 need 76, so a cell 70 wide is
    // compressed.
    res.Compressed = ARect.Width() < w + largeurTexte + besoin;
    res.TextRect = ARect;
    // Leaves the text at least about a third of the cell before margins: a picture of 60 in a cell
    // 60 wide is cut to 40.
    if (res.Compressed) w = std::min(w, ARect.Width() * 2 / 3);
    TAlignment ha = ATxtHAlign;
    switch (APicHAlign)
    {
      case taLeftJustify:
        pic.Left = ARect.Left + pad;
        pic.Right = pic.Left + w;
        res.TextRect.Left = pic.Right + gap;
        res.TextRect.Right -= pad;
        break;
      case taRightJustify:
        pic.Right = ARect.Right - pad;
        pic.Left = pic.Right - w;
        res.TextRect.Right = pic.Left - gap;
        res.TextRect.Left += pad;
        break;
      case taCenter:
      {
        // Picture and text are centred as one block. For a cell 100 wide starting at 0, text 40,
        // picture 16, margin 4 and gap 2, t is 40 and debut is 21. The text then ends at 61 and
        // the picture covers 63 to 79, leaving 21 on each side.
        const std::int32_t t = std::min(largeurTexte, ARect.Width() - w - besoin);
        const std::int32_t debut = ARect.Left + (ARect.Width() - t - w - gap) / 2;
        if (ATxtHAlign != taRightJustify)
        {
          // Text, then picture: the text leans on the picture.
          res.TextRect.Left += pad;
          res.TextRect.Right = debut + t;
          pic.Left = debut + t + gap;
          pic.Right = pic.Left + w;
          ha = taRightJustify;
        }
        else
        {
          // Mirror case, picture then text. With the same numbers the picture covers 21 to 37 and
          // the text starts at 39, left-aligned so that it stays next to the picture.
          pic.Left = debut;
          pic.Right = debut + w;
          res.TextRect.Left = debut + w + gap;
          res.TextRect.Right -= pad;
          ha = taLeftJustify;
        }
        break;
      }
    }
    // The fixed background is drawn over the whole cell, because the text call below receives just
    // TextRect. It must come before the text and the picture, which its solid fill would otherwise
    // cover.
    if (AState.Contient(gdFixed) && !AState.Contient(gdNotEditable))
      DrawFixedCell(ARect, {}, AState, taLeftJustify, 0, clNone, bsSolid);
    // The margin is 0 because TextRect already excludes the padding.
    DrawStdCell(res.TextRect, AText, AState, ha, AFontStyle, AFontColor, ATransparent ? bsClear : bsSolid, APicVAlign, 0);
    // The box has already been placed by the switch, so the picture is simply put at its left
    // edge.
    res.PicRect = dessiner(pic, taLeftJustify);
  }
  else
  {
    const std::int32_t g = std::min(w, pic.Width());
    // Side padding gives way when the cell is narrow: with a cell of 20, a picture of 16 and a
    // margin of 4, h is 2, so the picture keeps its full width.
    const std::int32_t h = std::max(std::min(pad, (ARect.Width() - g) / 2), 0);
    pic.Left += h;
    pic.Right -= h;
    res.PicRect = dessiner(pic, APicHAlign);
  }
  if (glyphe) AjouterZoneHintPictogramme(*AInfoChar, res.PicRect);
  return res;
}

TResultatImageCellule TPeintureCellules::DrawPicCell(const TRect& ARect, TGraphic* AGraphic, TListORBDrawState AState,
                                                     TAlignment APicHAlign, TVerticalAlignment APicVAlign,
                                                     const std::string& AText, TAlignment ATxtHAlign,
                                                     TFontStyles AFontStyle, TColor AFontColor, bool ATransparent)
{
  TProcPeinture espion(*this, "DrawPicCell");
  return DrawCellPicture(ARect, AGraphic, nullptr, APicHAlign, APicVAlign, AState, AText, ATxtHAlign, AFontStyle,
                         AFontColor, ATransparent);
}

// Same path as DrawPicCell, with the pictogram in place of the graphic. One that is not
// initialised ends up as a plain text cell.
TResultatImageCellule TPeintureCellules::DrawVantorFontCell(const TRect& ARect, const TypeInfoChar& AInfoChar,
                                                            TListORBDrawState AState, TAlignment APicHAlign,
                                                            TVerticalAlignment APicVAlign, const std::string& AText,
                                                            TAlignment ATxtHAlign, TFontStyles AFontStyle,
                                                            TColor AFontColor, bool ATransparent)
{
  TProcPeinture espion(*this, "DrawVantorFontCell");
  return DrawCellPicture(ARect, nullptr, &AInfoChar, APicHAlign, APicVAlign, AState, AText, ATxtHAlign, AFontStyle,
                         AFontColor, ATransparent);
}

TResultatImageCellule TPeintureCellules::DrawPicShadeCell(const TRect& ARect, TGraphic* AGraphic,
                                                          TAlignment APicHAlign, TVerticalAlignment APicVAlign,
                                                          TListORBDrawState AState, const std::string& AText,
                                                          TAlignment ATxtHAlign, TFontStyles AFontStyle,
                                                          std::int32_t AMargin)
{
  TProcPeinture espion(*this, "DrawPicShadeCell");
  TResultatImageCellule res;
  if (!AGraphic)
  {
    res.TextRect = DrawShadeCell(ARect, AText, AState, ATxtHAlign, AFontStyle, AMargin);
    return res;
  }
  // The shade is painted first, without text, and serves as the background for the transparent
  // picture call.
  DrawShadeCell(ARect, {}, AState, ATxtHAlign, AFontStyle, AMargin);
  // The state is passed empty so that DrawCellPicture does not enter its fixed-cell branch and
  // paint over the shade. The text colour is read from the canvas after DrawShadeCell, so the two
  // calls cannot be swapped.
  return DrawPicCell(ARect, AGraphic, TListORBDrawState{}, APicHAlign, APicVAlign, AText, ATxtHAlign, AFontStyle,
                     Canvas().Font().Color(), true);
}

TResultatImageCellule TPeintureCellules::DrawPicCumul(const TRect& ARect, TGraphic* AGraphic, TAlignment APicHAlign,
                                                      TVerticalAlignment APicVAlign, TListORBDrawState AState,
                                                      const std::string& AText, std::int32_t ALevel,
                                                      std::int32_t ALevelMax, TAlignment ATxtHAlign)
{
  TProcPeinture espion(*this, "DrawPicCumul");
  // Paints the total's background with no text; the transparent call that follows puts picture and
  // text on top of it.
  DrawStdCumul(ARect, {}, AState, ALevel, ALevelMax, taLeftJustify, fsBold, 0);
  return DrawCellPicture(ARect, AGraphic, nullptr, APicHAlign, APicVAlign, AState, AText, ATxtHAlign, fsBold, clBlack,
                         true);
}

TResultatImageCellule TPeintureCellules::DrawPicEditableCumul(const TRect& ARect, TGraphic* AGraphic,
                                                              TAlignment APicHAlign, TVerticalAlignment APicVAlign,
                                                              TListORBDrawState AState, const std::string& AText,
                                                              std::int32_t ALevel, std::int32_t ALevelMax,
                                                              TAlignment ATxtHAlign, TFontStyles AFontStyle)
{
  TProcPeinture espion(*this, "DrawPicEditableCumul");
  // Background first, as in DrawPicCumul: the text is left empty here and drawn once, by
  // DrawCellPicture.
  DrawEditableCumul(ARect, {}, AState, ATxtHAlign, ALevel, ALevelMax, AFontStyle);
  return DrawCellPicture(ARect, AGraphic, nullptr, APicHAlign, APicVAlign, AState, AText, ATxtHAlign, fsBold, clBlack,
                         true);
}

// ---------------------------------------------------------------------------
// Pictograms and shapes.

TRect TPeintureCellules::DrawVantorFontType(const TRect& ARect, const TypeInfoChar& AInfoChar, TListORBDrawState AState,
                                            TAlignment AHAlign, TVerticalAlignment AVAlign, TColor ABackground)
{
  TProcPeinture espion(*this, "DrawVantorFontType");
  // Without a canvas handle nothing is drawn and no hint zone is added. The zero-width result at
  // the left edge lets callers that place text after PicRect.Right start from the edge of the box.
  if (Grille().CanvasSansHandle()) return TRect{ARect.Left, ARect.Top, ARect.Left, ARect.Bottom};
  // Colours are resolved on a copy, since the caller's pictogram is const and may be reused for
  // other cells.
  TypeInfoChar copie = AInfoChar;
  const bool couleurPropre = copie.FontColor != clNone;
  const bool selection = AState.Contient(gdSelected);
  if (!couleurPropre)
  {
    // A pictogram without a colour of its own follows the text colour of the cell, selection
    // included.
    copie.FontColor = Grille().CouleurTexteCellule(AState, clNone);
    if (selection) copie.SuperposClr = fcBaseColor;
  }
  else
  {
    // A pictogram with its own colour is resolved as if the cell were not selected, so that the
    // selection colour does not replace it. The frame drawn further down shows the selection
    // instead.
    TListORBDrawState sans = AState;
    sans.Exclure(gdSelected);
    copie.FontColor = Grille().CouleurTexteCellule(sans, copie.FontColor);
  }
  if (ABackground == clNone) ABackground = Grille().CouleurFondCellule(AState);
  // Only the size of this square matters; AlignRect gives it its place in the cell.
  const TRect carre = GetRectPictogramme(ARect, copie.FRatio);
  const TRect boite = AlignRect(carre.Width(), carre.Height(), ARect, AHAlign, AVAlign);
  TCanvas& c = Canvas();
  const TRect resultat = DrawVantorFontChar(c, boite, copie, taCenter, taVerticalCenter, ABackground);
  if (couleurPropre && selection)
  {
    // A frame keeps the coloured glyph visible on the selection.
    c.Pen().Color = CouleurTexteSelection();
    c.Pen().Style = psSolid;
    // The brush must be clear, otherwise Rectangle would fill its inside and hide the glyph just
    // drawn.
    c.Brush().Style = bsClear;
    c.Rectangle(TRect{boite.Left - 1, boite.Top - 1, boite.Right + 1, boite.Bottom + 1});
  }
  AjouterZoneHintPictogramme(copie, resultat);
  return resultat;
}

TRect TPeintureCellules::DrawShapeVantorFont(const TRect& ARect, const TypeInfoChar& AInfoChar, TypeCharShape AShape,
                                             const TCtrlColors& AColors, TypeSurface ASurface, TypePerimetre APerimetre,
                                             TAlignment AHAlign, TVerticalAlignment AVAlign)
{
  TProcPeinture espion(*this, "DrawShapeVantorFont");
  if (Grille().CanvasSansHandle()) return TRect{ARect.Left, ARect.Top, ARect.Left, ARect.Bottom};
  const std::int32_t f = ScaleListe(1);
  // The shape is a square of one zoomed row height less a thin border on both sides: a zoomed
  // height of 24 with f at 1 gives 22.
  const std::int32_t h = ZoomListe(Grille().DefaultRowHeight()) - 2 * f;
  TRect boite = AlignRect(h, h, ARect, AHAlign, AVAlign);
  // Side-aligned shapes are moved inwards to respect the cell margin, less the border f: a margin
  // of 4 with f at 1 moves the box by 3. A centred shape stays where it is.
  if (AHAlign == taLeftJustify) boite = Deplace(boite, GetMargeCellule() - f);
  if (AHAlign == taRightJustify) boite = Deplace(boite, -(GetMargeCellule() - f));
  const TRect resultat =
      DrawVantorFontCharInShape(Canvas(), boite, AInfoChar, AShape, AColors, ASurface, APerimetre, false, true).RectForme;
  AjouterZoneHintPictogramme(AInfoChar, resultat);
  return resultat;
}

TRect TPeintureCellules::DrawShapeText(const TRect& ARect, const std::string& AText, TypeCharShape AShape,
                                       const TCtrlColors& AColors, TypeSurface ASurface, TypePerimetre APerimetre,
                                       TAlignment AHAlign, TVerticalAlignment AVAlign)
{
  TProcPeinture espion(*this, "DrawShapeText");
  if (Grille().CanvasSansHandle()) return TRect{ARect.Left, ARect.Top, ARect.Left, ARect.Bottom};
  TCanvas& c = Canvas();
  const std::int32_t f = ScaleListe(1);
  const std::int32_t h = ZoomListe(Grille().DefaultRowHeight()) - 2 * f;
  std::int32_t w = h;
  // A single character keeps the square box. Longer text in a rectangle or rounded rectangle needs
  // a wider one, so a first call on a box at the origin supplies the width, and the real position
  // is worked out afterwards. Other shapes stay square whatever the text length.
  if ((AShape == csRect || AShape == csRoundRect) && NombreCaracteres(AText) > 1)
    w = DrawTexteDansForme(c, AShape, TRect{0, 0, ARect.Width(), h}, AColors, AText, ASurface, APerimetre, true, true)
            .RectForme.Width();
  TRect boite = AlignRect(w, h, ARect, AHAlign, AVAlign);
  if (AHAlign == taLeftJustify) boite = Deplace(boite, GetMargeCellule() - f);
  if (AHAlign == taRightJustify) boite = Deplace(boite, -(GetMargeCellule() - f));
  // A box wider than the cell can start before its left edge. It is moved back so that the start
  // of the text stays in the cell: -13 to 37 in a cell starting at 0 becomes 0 to 50. This must
  // follow the margin shifts, which can cause the overflow.
  if (boite.Left < ARect.Left) boite = Deplace(boite, ARect.Left - boite.Left);
  return DrawTexteDansForme(c, AShape, boite, AColors, AText, ASurface, APerimetre, false, true).RectForme;
}

// ---------------------------------------------------------------------------
// Check marks.

TGraphic* TPeintureCellules::ImageDuCache(const std::string& ANom)
{
  // The cache is an optional extension, so its presence is tested before use. Callers must accept
  // a null result; DrawCellPicture then treats the cell as having no picture.
  if (ANom.empty() || !TSingletonDictionnaireExtensions::Connait(IGestionCacheImages::IID)) return nullptr;
  return GetImageFromCache(ANom);
}

// Builds the cache name of a check mark, with "Petit" added for the small one:
// "CocheVerteAvecCadre" becomes "CocheVerteAvecCadrePetit". An empty result means that there is
// nothing to draw.
std::string TPeintureCellules::NomImageCoche(TypeCocheSelec ATypeCoche, bool ASmall)
{
  const char* nom = nullptr;
  switch (ATypeCoche)
  {
    case csPasDeCoche: return {};
    case csCocheVerteAvecCadre: nom = "CocheVerteAvecCadre"; break;
    case csCocheGriseAvecCadre: nom = "CocheGriseAvecCadre"; break;
    case csCocheVideAvecCadre: nom = "CocheVideAvecCadre"; break;
    // The image names do not always follow the enum names, so they cannot be derived from them.
    case csCocheVerteInactiveAvecCadre: nom = "CocheCocheeInactiveAvecCadre"; break;
    case csCocheGriseInactiveAvecCadre: nom = "CocheCocheeGriseInactiveAvecCadre"; break;
    case csCocheVideInactiveAvecCadre:
      // The normal name is written in lower case.
      return ASmall ? "CocheInactiveAvecCadrePetit" : "cocheInactiveAvecCadre";
    default: return {};
  }
  return ASmall ? std::string(nom) + "Petit" : std::string(nom);
}

TRect TPeintureCellules::DrawStdCoche(const TRect& ARect, TypeCocheSelec ATypeCoche, bool ASmall)
{
  TProcPeinture espion(*this, "DrawStdCoche");
  TKovalinListe& g = Grille();
  // A cell starting within the width of column 0 is filled here when the level column is shown,
  // since the picture is drawn transparently and would not clear the background itself.
  if (Grille().AvecColonneNiveau() && g.ColCount() > 0 && ARect.Left < g.ColWidth(0) && !Grille().CanvasSansHandle())
  {
    TCanvas& c = Canvas();
    c.Brush().Style = bsSolid;
    c.Brush().Color = Grille().CouleurFond();
    c.FillRect(ARect);
  }
  // Limited to one default row height, so in a taller row the mark stays level with the first
  // line. With no mark to draw, this whole rectangle is returned and not a picture's.
  TRect resultat{ARect.Left, ARect.Top, ARect.Right, ARect.Top + g.DefaultRowHeight()};
  const std::string nom = NomImageCoche(ATypeCoche, ASmall);
  if (nom.empty()) return resultat;
  TGraphic* image = ImageDuCache(nom);
  return DrawCellPicture(resultat, image, nullptr, taCenter, taVerticalCenter, TListORBDrawState{}, {}, taLeftJustify, 0,
                         clNone, true)
      .PicRect;
}

TRect TPeintureCellules::DrawStdCocheTitle(const TRect& ARect, TypeCocheSelec ATypeCoche)
{
  return DrawStdCoche(ARect, ATypeCoche, false);
}

// ---------------------------------------------------------------------------
// Picture titles.

void TPeintureCellules::DessinerImageTitre(const TRect& ABoite, TGraphic* AGraphic, const TypeInfoChar* AInfoChar,
                                           TAlignment AHAlign, TResultatImageTitre& ARes)
{
  // The graphic takes precedence over the pictogram; with neither, PicRect is left as it was.
  if (AGraphic)
    ARes.PicRect = DrawGraphicInRect(Canvas(), ABoite, AGraphic, AHAlign, taVerticalCenter);
  else if (AInfoChar)
    ARes.PicRect = DrawVantorFontType(ABoite, *AInfoChar, TListORBDrawState{}, AHAlign, taVerticalCenter, clNone);
}

TResultatImageTitre TPeintureCellules::DrawCellPictureTitle(const TRect& ARect, TGraphic* AGraphic,
                                                            const TypeInfoChar* AInfoChar, TPicTextPosition APosition,
                                                            const std::string& ALongTitle,
                                                            const std::string& AShortTitle)
{
  TResultatImageTitre res;
  TRect r = ARect;
  // Paints the title background without text, before the picture and the text are laid over it.
  DrawTitleExt(r, {}, clNone, taLeftJustify, taVerticalCenter);
  std::string texte = ALongTitle.empty() ? AShortTitle : ALongTitle;
  const std::int32_t gap = GetMargeTitreImage();
  TCanvas& c = Canvas();
  const bool export_ = Grille().CanvasSansHandle();
  if (!texte.empty())
  {
    // The title font must be in place before the measurements below, which decide between the long
    // and the short title.
    PreparerPoliceTitre();
    TSize t = c.TextExtent(texte);
    std::int32_t p = 0;
    if (AGraphic)
      p = std::min(AGraphic->Width(), r.Width());
    else
      p = t.cy;
    if (!export_)
    {
      // With a width of 100, a gap of 4 and a picture of 16, a text wider than 80 sets Compressed.
      // The short title then replaces the long one if both exist, and TextWrapped reports whether
      // the text finally chosen is still too wide.
      res.Compressed = r.Width() < t.cx + gap + p;
      if (res.Compressed && !ALongTitle.empty() && !AShortTitle.empty())
      {
        texte = AShortTitle;
        t = c.TextExtent(texte);
      }
      res.TextWrapped = r.Width() < t.cx + gap + p;
      if (r.Width() - gap - p < 2 * c.TextHeight("0"))
      {
        // Too narrow for text beside the picture: the picture alone, centred.
        texte.clear();
        // In the branch without text, a position other than the two side ones gives a centred
        // picture.
        APosition = ptpCenterPicRightTxt;
      }
    }
  }
  if (!texte.empty())
  {
    // Measured again because the short title may have replaced the long one.
    const std::int32_t tw = c.TextWidth(texte);
    const std::int32_t p = AGraphic ? std::min(AGraphic->Width(), r.Width()) : c.TextHeight(texte);
    // A centred layout that does not fit changes APosition to a side layout and runs the switch
    // again. The side cases never ask for another pass, so the loop runs twice at most.
    bool refaire = true;
    while (refaire)
    {
      refaire = false;
      switch (APosition)
      {
        case ptpLeftPicCenterTxt:
          DessinerImageTitre(TRect{r.Left + gap, r.Top, r.Right, r.Bottom}, AGraphic, AInfoChar, taLeftJustify, res);
          // The text starts where the picture really ends, so the picture has to be drawn first.
          res.TextRect = TRect{res.PicRect.Right, r.Top, r.Right, r.Bottom};
          DrawTitleExt(res.TextRect, texte);
          break;
        case ptpRightPicCenterTxt:
          DessinerImageTitre(TRect{r.Left, r.Top, r.Right - gap, r.Bottom}, AGraphic, AInfoChar, taRightJustify, res);
          res.TextRect = TRect{r.Left, r.Top, res.PicRect.Left, r.Bottom};
          DrawTitleExt(res.TextRect, texte);
          break;
        case ptpCenterPicLeftTxt:
        {
          // Centres text and picture as a block, the picture last. With r from 0 to 100, text 40,
          // gap 4 and picture 16, gauche is 64 and the text area ends at 60. The min keeps the
          // picture inside the right edge: a text of 90 would give 89, which is brought back to
          // 80.
          const std::int32_t gauche = std::min(r.Right - gap - p, r.Left + (r.Width() - tw - gap - p) / 2 + tw + gap);
          // No room is left for text before the picture, so the layout falls back to the picture
          // on the right.
          if (gauche - gap - r.Left < 0)
          {
            APosition = ptpRightPicCenterTxt;
            refaire = true;
            break;
          }
          DessinerImageTitre(TRect{gauche, r.Top, r.Right, r.Bottom}, AGraphic, AInfoChar, taLeftJustify, res);
          res.TextRect = TRect{r.Left, r.Top, gauche - gap, r.Bottom};
          DrawTitleExt(res.TextRect, texte, clNone, taRightJustify, taVerticalCenter);
          break;
        }
        case ptpCenterPicRightTxt:
        {
          // Picture first, then text: with the same widths the picture starts at 20 and the text
          // at 40. A text of 90 gives -5, outside the title, and the layout falls back to the
          // picture on the left.
          const std::int32_t gauche = r.Left + (r.Width() - tw - gap - p) / 2;
          if (gauche < ARect.Left)
          {
            APosition = ptpLeftPicCenterTxt;
            refaire = true;
            break;
          }
          DessinerImageTitre(TRect{gauche, r.Top, r.Right, r.Bottom}, AGraphic, AInfoChar, taLeftJustify, res);
          res.TextRect = TRect{res.PicRect.Right + gap, r.Top, r.Right, r.Bottom};
          DrawTitleExt(res.TextRect, texte, clNone, taLeftJustify, taVerticalCenter);
          break;
        }
      }
    }
  }
  else
  {
    // A picture alone keeps the gap on both sides, whichever alignment is used.
    const TRect boite{r.Left + gap, r.Top, r.Right - gap, r.Bottom};
    const TAlignment a = APosition == ptpLeftPicCenterTxt    ? taLeftJustify
                         : APosition == ptpRightPicCenterTxt ? taRightJustify
                                                             : taCenter;
    DessinerImageTitre(boite, AGraphic, AInfoChar, a, res);
  }
  if (AInfoChar) AjouterZoneHintPictogramme(*AInfoChar, res.PicRect);
  return res;
}

TResultatImageTitre TPeintureCellules::DrawPicTitle(const TRect& ARect, TGraphic* AGraphic, TPicTextPosition APosition,
                                                    const std::string& ALongTitle, const std::string& AShortTitle)
{
  TProcPeinture espion(*this, "DrawPicTitle");
  return DrawCellPictureTitle(ARect, AGraphic, nullptr, APosition, ALongTitle, AShortTitle);
}

TResultatImageTitre TPeintureCellules::DrawVantorFontTitle(const TRect& ARect, const TypeInfoChar& AInfoChar,
                                                           TPicTextPosition APosition, const std::string& ALongTitle,
                                                           const std::string& AShortTitle)
{
  TProcPeinture espion(*this, "DrawVantorFontTitle");
  // The copy lives until the drawing call returns, so passing its address below is enough.
  TypeInfoChar copie = AInfoChar;
  if (copie.SuperposClr == fcNone && !SuperpositionColoree(copie)) copie.SuperposClr = fcBaseColor;
  // Giving the copy the title colour matters because DrawVantorFontType would otherwise use the
  // text colour of an ordinary cell for clNone.
  if (copie.FontColor == clNone) copie.FontColor = Grille().CouleurTexteTitre();
  return DrawCellPictureTitle(ARect, nullptr, &copie, APosition, ALongTitle, AShortTitle);
}
