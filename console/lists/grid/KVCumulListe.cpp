// Grouped rows of the grid (TCumulListe): where a group's level indentation, deploy
// button, cumul buttons and text lie, and how a grouped line's cells are drawn.
#include "console/lists/grid/KVCumulListe.h"

#include <algorithm>
#include <cmath>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/Couleur.h"
#include "console/ui/skin/TypeJeuCouleur.h"

namespace
{
// The code point is drawn with the NOM_POLICE_VANTOR font, so it has to exist there.
constexpr TypeCodeChar GLYPHE_PLUS = 0xF067;
}  // namespace

// Returns the X where the group's level begins. Row-style groups step by text width: with margin
// 4, ExtentZero().cx 7 and level 3 the result is 4 + 2 * 7 * 2 = 32. The other styles add up the
// widths of the columns before the level. Without AAvecMarge both the margin and the text-width
// steps are left out, and just the column widths count.
std::int32_t TCumulListe::GetDecalageNiveauCumul(const TypeInfoCumul& C, bool AAvecMarge)
{
  std::int32_t d = AAvecMarge ? FGrille.GetMargeCellule() : 0;
  const std::int32_t unite = FGrille.ExtentZero().cx;
  TDispositionListe::TInfosDessin info;
  FGrille.CalculerInfosDessin(info);
  // A column scrolled out to the left, or beyond the last visible one, takes no room.
  const auto colonnes = [&](std::int32_t ADerniere) {
    // ADerniere is inclusive, so level 1 passes -1 and adds nothing.
    for (std::int32_t c = 0; c <= ADerniere && c < FGrille.ColCount(); ++c)
    {
      // The first test spares the fixed columns, which keep their room however far the grid is
      // scrolled.
      if ((c >= FGrille.FixedCols() && c < info.Horz.Premiere) || c > info.Horz.DerniereVisible) continue;
      d += FGrille.ColWidth(c) + info.Horz.EpaisseurLigne;
    }
  };
  // A negative CustomColIndex means the group has no column of its own, and its drawing style
  // decides the offset.
  if (C.CustomColIndex < 0)
  {
    if (C.DessinCumul == dcLigne || C.DessinCumul == dcLigneCustom || C.DessinCumul == dcTitre)
    {
      if (AAvecMarge) d += 2 * unite * std::max(C.FLevel - 1, 0);
    }
    else
      colonnes(C.FLevel - 2);
  }
  else
  {
    // CustomIndentNegatif takes levels off the indentation, and the floor at 0 keeps the group
    // from moving left of its column. The columns before CustomColIndex are then added.
    if (AAvecMarge) d += 2 * unite * std::max(C.FLevel - C.CustomIndentNegatif - 1, 0);
    colonnes(C.CustomColIndex - 1);
  }
  return d;
}

// The text follows the deploy button and one margin. The collapsed size is used even for an
// expanded group, so the text does not shift by a pixel when the group opens. A dcTitre group has
// no button and starts at its level.
std::int32_t TCumulListe::GetDecalageTexteCumul(const TypeInfoCumul& C)
{
  const std::int32_t niveau = GetDecalageNiveauCumul(C, true);
  if (C.DessinCumul == dcTitre) return niveau;
  return niveau + TailleBoutonDeploiement(false) + FGrille.GetMargeCellule();
}

// Two thirds of the text height, rounded down, less one pixel when expanded: a height of 16 gives
// 10 collapsed and 9 expanded.
std::int32_t TCumulListe::TailleBoutonDeploiement(bool ADeploye) const
{
  return static_cast<std::int32_t>(std::trunc(FGrille.ExtentZero().cy * 2.0 / 3.0)) - (ADeploye ? 1 : 0);
}

// Tests X alone, both ends included. The row, and whether this group shows a button at all, are
// left to the caller.
bool TCumulListe::SurBoutonDeploiement(const TypeInfoCumul& C, std::int32_t X)
{
  return X >= GetDecalageNiveauCumul(C, true) && X <= GetDecalageTexteCumul(C);
}

// Taken from the default row height rather than the row's own, so the buttons keep one size in
// taller rows. A height of 24 with a scaled gap of 3 gives 18.
std::int32_t TCumulListe::LargeurBoutonCumul() const { return FGrille.DefaultRowHeight() - 2 * FGrille.Echelle(3); }

// Counts the buttons ahead of the first one of this kind. With the text at 40, width 18 and gap 3,
// the third button starts at 40 + 21 * 2 = 82. A kind the group lacks gets the place after the
// last button.
std::int32_t TCumulListe::PositionBoutonCumul(const TypeInfoCumul& C, TypeBoutonCumul AKind)
{
  const auto premier = std::find(C.BoutonsCumul.begin(), C.BoutonsCumul.end(), AKind);
  const auto avant = static_cast<std::int32_t>(premier - C.BoutonsCumul.begin());
  return GetDecalageTexteCumul(C) + (LargeurBoutonCumul() + FGrille.Echelle(3)) * avant;
}

std::int32_t TCumulListe::FinBoutonCumul(const TypeInfoCumul& C, TypeBoutonCumul AKind)
{
  return PositionBoutonCumul(C, AKind) + LargeurBoutonCumul();
}

// The right edge of the last button, without the gap after it: two buttons of 18 from 40 end at 40
// + 36 + 3 = 79.
std::int32_t TCumulListe::FinBoutonsCumul(const TypeInfoCumul& C)
{
  const std::int32_t texte = GetDecalageTexteCumul(C);
  const auto n = static_cast<std::int32_t>(C.BoutonsCumul.size());
  // Without this exit the formula would subtract a gap that does not exist.
  if (n == 0) return texte;
  return texte + n * LargeurBoutonCumul() + (n - 1) * FGrille.Echelle(3);
}

// Returns the button's index, or -1 with AKind left as it was. The gaps belong to no button: with
// width 18 and gap 3 from 40, X 40 to 57 hits the first, 58 to 60 none, and 61 the second.
std::int32_t TCumulListe::BoutonCumulEn(const TypeInfoCumul& C, std::int32_t X, TypeBoutonCumul& AKind)
{
  // Each button where it is drawn: one after the other from the group text's offset.
  const std::int32_t largeur = LargeurBoutonCumul(), pas = largeur + FGrille.Echelle(3);
  std::int32_t x = GetDecalageTexteCumul(C);
  for (std::size_t i = 0; i < C.BoutonsCumul.size(); ++i, x += pas)
    if (X >= x && X < x + largeur)
    {
      AKind = C.BoutonsCumul[i];
      return static_cast<std::int32_t>(i);
    }
  return -1;
}

// Returns the room kept for the button even when none is drawn, so the texts of groups with and
// without children line up. Callers start their next drawing at its Fin.
TCumulListe::TPlageCumul TCumulListe::DrawDeployButton(const TRect& ARect, const TypeInfoCumul& C,
                                                           TListORBDrawState AState, bool ASousSouris)
{
  const std::int32_t gauche = GetDecalageNiveauCumul(C, true);
  if (C.DessinCumul == dcTitre) return TPlageCumul{gauche, gauche};
  const TPlageCumul plage{gauche, GetDecalageTexteCumul(C)};
  bool montre = false, deploye = false, deployable = false;
  if (FGrille.EstLigneAvecFils(C.NumeroArticle))
  {
    montre = true;
    deploye = C.FEstDeploye;
    deployable = C.EstDeployable();
  }
  else if (FBoutonsGroupesSansFils && C.FLevel < C.FLevelMax)
    montre = true;
  // An export has no canvas handle to draw on, but the caller still needs the range.
  if (!montre || FGrille.CanvasSansHandle()) return plage;

  const std::int32_t taille = TailleBoutonDeploiement(deploye);
  const std::int32_t marge = FGrille.GetMargeCellule();
  // In a tall row the button stays near the top. With text height 16 and margin 4, rows of 24 or
  // more put it 4 below the top, while a collapsed button of 10 in a row of 20 is centred at 5.
  const std::int32_t haut = ARect.Height() >= FGrille.ExtentZero().cy + 2 * marge ? ARect.Top + marge
                                                                          : ARect.Top + (ARect.Height() - taille) / 2;
  const bool selectionne = AState.Contient(gdSelected);
  TColor crayon, pinceau;
  // Hover is tested first and so overrides the other states, even for a group that cannot be
  // deployed.
  if (ASousSouris)
  {
    crayon = clWhite;
    pinceau = FGrille.JeuxCouleurs().CouleurFoncee;
  }
  else if (!deployable)
  {
    crayon = CouleurHex(0xC5C5C5);
    pinceau = CouleurHex(0xD9DBDC);
  }
  else if (deploye)
  {
    crayon = selectionne ? clWhite : CouleurHex(0x6B6E77);
    pinceau = CouleurHex(0x4B4B4B);
  }
  else
  {
    crayon = selectionne ? clWhite : CouleurHex(0x6B6E77);
    pinceau = selectionne ? CouleurHex(0x6B6E77) : clWhite;
  }
  TCanvas& canvas = FGrille.GetCanvasCourant();
  canvas.Pen().Width = 1;
  // Collapsed: a triangle pointing right; expanded: the lower-right half of its square.
  DrawTriangleArrow(canvas, gauche, haut, taille, deploye ? 4 : 1, crayon, pinceau);
  return plage;
}

// The returned end includes the gap after the last button, which keeps the text that follows
// apart: two buttons of 18 from 40 with gap 3 return 82, where FinBoutonsCumul gives 79.
TCumulListe::TPlageCumul TCumulListe::DrawCumulButtons(const TRect& ARect, const TypeInfoCumul& C,
                                                           TListORBDrawState AState)
{
  if (C.BoutonsCumul.empty()) return TPlageCumul{ARect.Left, ARect.Left};
  const TypeBoutonCumul premier = C.BoutonsCumul.front();
  TRect r{PositionBoutonCumul(C, premier), ARect.Top, FinBoutonCumul(C, premier), ARect.Bottom};
  const TPlageCumul plage{r.Left, r.Left};
  const std::int32_t pas = r.Width() + FGrille.Echelle(3);
  // This colour is not painted here. It must match what FillCumul put behind the buttons, because
  // DrawCumulButton picks a readable glyph colour from it.
  const TColor fond = AState.Contient(gdSelected) ? FGrille.CouleurFondCellule(AState)
                      : C.AvecCouleurs            ? FGrille.GetCouleurFondCumul(AState, C.FLevel, C.FLevelMax)
                                                  : FGrille.CouleurFondCellule(AState);
  for (TypeBoutonCumul b : C.BoutonsCumul)
  {
    DrawCumulButton(r, AState, b, false, fond);
    r.Left += pas;
    r.Right += pas;
  }
  return TPlageCumul{plage.Debut, r.Left};
}

// The kind is ignored: each button shows the same glyph.
void TCumulListe::DrawCumulButton(const TRect& ARect, TListORBDrawState AState, TypeBoutonCumul, bool ASousSouris,
                                    TColor AFond)
{
  if (FGrille.CanvasSansHandle()) return;
  TCanvas& canvas = FGrille.GetCanvasCourant();
  // The canvas is shared with the other cells, so its font and brush are put back at the end.
  const TFont avant = canvas.Font();
  const TBrush pinceau = canvas.Brush();
  canvas.Font().SetName(NOM_POLICE_VANTOR);
  canvas.Font().SetStyle(0);
  // The glyph is sized by the button's width, and the minimum of 1 keeps an empty rectangle from
  // giving a height of 0.
  canvas.Font().SetHeight(-std::max(1, ARect.Width()));
  // #4B4B4B would vanish on a dark background (the dark theme's plain rows): light grey
  // there, unless the halo of a selected row already sets it apart.
  const bool selectionne = AState.Contient(gdSelected);
  // A background counts as dark when its contrasting text colour differs from the one chosen for
  // white. clNone has no known colour and counts as light.
  const bool fondSombre = AFond != clNone && CouleurTexteContrastee(AFond) != CouleurTexteContrastee(clWhite);
  const TColor normale = fondSombre && !selectionne ? CouleurHex(0xC5C5C5) : CouleurHex(0x4B4B4B);
  canvas.Font().SetColor(ASousSouris ? FGrille.JeuxCouleurs().CouleurFoncee : normale);
  canvas.Brush().Style = bsClear;
  const std::uint32_t halo = ASousSouris || selectionne ? DESSIN_HALO : 0;
  TRect r = ARect;
  DessinerTexteAvecHalo(canvas, r, TexteCodeChar(GLYPHE_PLUS),
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, DESSIN_SANS_ELLIPSE | halo,
                        clNone);
  canvas.Font() = avant;
  canvas.Brush() = pinceau;
}

void TCumulListe::FillCumul(const TRect& ARect, const TypeInfoCumul& C, TListORBDrawState AState)
{
  if (C.AvecCouleurs)
    FGrille.DrawStdCumul(ARect, {}, AState, C.FLevel, C.FLevelMax);
  else
    FGrille.FillStdCell(ARect, AState);
}

// Draws the content over a background already filled by the caller. The group's own text is used
// when the cell keeps its default drawing; otherwise the cell's own description is drawn.
void TCumulListe::DrawCumulText(const TRect& ARect, const TypeInfoCumul& C, TypeInfosCell& D, TListORBDrawState AState)
{
  const TFontStyles style = D.FFontStyle | fsBold;
  if (C.OptionsCumul.Contient(ocEditable) && C.AvecCouleurs)
    FGrille.DrawEditableCumul(ARect, D.FDrawCell == dwDefault ? C.Texte : std::string(), AState, D.FTxtHAlign, C.FLevel,
                      C.FLevelMax, style);
  else if (D.FDrawCell == dwDefault)
  {
    // An export takes the text at a point, without a background or alignment.
    if (FGrille.CanvasSansHandle())
      FGrille.TexteExportEnPoint(ARect.Left, ARect.Top, C.Texte, style, clNone, clNone);
    else if (C.AvecCouleurs)
      FGrille.DrawStdCumul(ARect, C.Texte, AState, C.FLevel, C.FLevelMax, D.FTxtHAlign, style);
    else
      FGrille.DrawStdCell(ARect, C.Texte, AState, D.FTxtHAlign, style, clNone, bsClear, taVerticalCenter);
  }
  else
    FGrille.DrawInfosCell(ARect, D, AState, true);
}

// Called for each cell of a grouped line, but some styles paint the whole row from a single cell.
// Each path that sets a clip lifts it with an empty rectangle before returning, otherwise later
// cells would be cut off.
void TCumulListe::DessinerCellule(const TDispositionListe::TInfosDessin& AInfo, std::int32_t ACol, std::int32_t ARow,
                                         const TRect& ARect, TListORBDrawState AState, TypeInfoCumul& C,
                                         TypeInfosCell& D)
{
  TAbstractInfoColonne* col = FGrille.ColonneAffichee(ACol);
  if (!col) return;
  TCanvas& canvas = FGrille.GetCanvasCourant();
  // A line at the deepest level is a data row; the others are group lines.
  const bool groupe = C.FLevel != C.FLevelMax;
  // The row after a group line starts the alternation again.
  if (groupe) FGrille.RelancerAlternance();
  // AState is a local copy, so this changes the drawing of this cell alone. Data rows keep the
  // flag they came with.
  if (C.FLevel < C.FLevelMax)
  {
    if (C.OptionsCumul.Contient(ocEditable))
      AState.Exclure(gdNotEditable);
    else
      AState.Inclure(gdNotEditable);
  }
  const bool exporter = FGrille.CanvasSansHandle();
  TRect w = ARect;
  const std::int32_t gaucheDonnees = FGrille.AvecColonneNiveau() ? FGrille.ColWidth(0) + FGrille.ListLineWidth() : 0;
  TRect ligne{gaucheDonnees, ARect.Top, FGrille.width(), ARect.Bottom};
  const std::int32_t marge = FGrille.GetMargeCellule();

  // The check of a row shows in the level column; its first column keeps the text.
  if (FGrille.AvecColonneNiveau() && ACol == 0 && D.FDrawCell == dwCoche)
  {
    DrawCumulText(w, C, D, AState);
    return;
  }
  switch (C.DessinCumul)
  {
    case dcLigne:
    case dcLigneCustom:
    case dcTitre:
    {
      if (!groupe)
      {
        // Data cells lying under the group's indentation start at its text. With an offset of 40,
        // a cell starting at 0 moves to 40 and one starting at 101 stays.
        if (C.DessinCumul == dcLigneCustom && C.CustomColIndex == -1) w.Left = std::max(w.Left, GetDecalageTexteCumul(C));
        canvas.DefinirClip(ARect);
        FGrille.DrawColumnCell(*col, ACol, ARow, w, AState);
        canvas.DefinirClip(TRect{});
        return;
      }
      if (C.DessinCumul != dcLigneCustom)
      {
        // The whole row at once: once per row, with its last visible column.
        if (exporter)
        {
          // The exported text is written once, with column 0, and starts at the row's left edge.
          if (ACol != 0) return;
          ligne.Left = 0;
          DrawCumulText(ligne, C, D, AState);
          return;
        }
        if (ACol != AInfo.Horz.DerniereVisible) return;
        canvas.DefinirClip(ligne);
        FillCumul(ligne, C, AState);
        // ARect gives the button its height and top; its X comes from the level offset, whichever
        // cell is being drawn.
        if (C.DessinCumul == dcLigne) ligne.Left = DrawDeployButton(ARect, C, AState, false).Fin;
        if (!C.BoutonsCumul.empty()) ligne.Left = DrawCumulButtons(ligne, C, AState).Fin;
        // D belongs to the caller, which sees this alignment change.
        if (C.DessinCumul == dcTitre) D.FTxtHAlign = taCenter;
        DrawCumulText(ligne, C, D, AState);
        canvas.DefinirClip(TRect{});
        return;
      }
      // Every cell of a custom group line.
      canvas.DefinirClip(ARect);
      // The level column is left out of the group's fill.
      if (!(FGrille.AvecColonneNiveau() && ACol == 0)) FillCumul(w, C, AState);
      const std::int32_t colonneNiveau = C.CustomColIndex >= 0 ? C.CustomColIndex : 0;
      if (ACol == colonneNiveau)
      {
        w.Left = DrawDeployButton(ARect, C, AState, false).Fin;
        if (!C.BoutonsCumul.empty()) w.Left = DrawCumulButtons(w, C, AState).Fin;
      }
      else
      {
        const std::int32_t debut = FinBoutonsCumul(C);
        // A cell partly under the buttons starts after them; one that ends before them keeps its
        // rectangle. With the buttons ending at 79, a cell from 60 to 120 starts at 79.
        if (debut < w.Right) w.Left = std::max(w.Left, debut);
      }
      DrawCumulText(w, C, D, AState);
      canvas.DefinirClip(TRect{});
      // The column draws after the clip is lifted, so it can paint across the row and over the
      // standard text.
      col->DessinerCumulPersonnalise(C.NumeroArticle, w, ligne, AState, C);
      return;
    }
    case dcCellule:
    case dcCustom:
    {
      canvas.DefinirClip(ARect);
      const bool retrait = col->EstDansRetraitNiveau(C.NumeroArticle, ACol, C);
      const TRect ligneCustom{FinBoutonsCumul(C), ARect.Top, FGrille.width(), ARect.Bottom};
      if (!groupe)
      {
        if (retrait)
        {
          // A data cell inside the level indentation is shaded, and its content is moved right by
          // the room of an expanded button and a margin.
          FGrille.DrawShadeCell(w, {}, AState);
          TRect contenu = w;
          contenu.Left += TailleBoutonDeploiement(true) + marge;
          if (D.FDrawCell != dwDefault)
            DrawCumulText(contenu, C, D, AState);
          else
            FGrille.DrawShadeCell(contenu, C.Texte, AState);
          canvas.DefinirClip(TRect{});
          if (C.DessinCumul == dcCustom) col->DessinerCumulPersonnalise(C.NumeroArticle, ARect, ligneCustom, AState, C);
        }
        else
        {
          FGrille.DrawColumnCell(*col, ACol, ARow, ARect, AState);
          canvas.DefinirClip(TRect{});
        }
        return;
      }
      if (retrait)
      {
        FGrille.DrawShadeCell(w, {}, AState);
        w.Left += TailleBoutonDeploiement(true) + marge;
      }
      else
        FillCumul(w, C, AState);
      // The level cell: its own column, else the level's column, or where it is scrolled to.
      bool celluleNiveau = false;
      if (C.CustomColIndex >= 0)
        celluleNiveau = ACol == C.CustomColIndex;
      else
      {
        const std::int32_t c = C.FLevel - 1;
        const bool visible = c >= 0 && c < FGrille.ColCount() && !(c >= FGrille.FixedCols() && c < AInfo.Horz.Premiere) &&
                             c <= AInfo.Horz.DerniereVisible;
        // When the level's column is out of view, the level moves to a scrolled column. With 1
        // fixed column, first scrolled column 4 and level 2, column 1 is hidden and ACol 4
        // matches, since 4 + 1 - 4 + 1 = 2.
        celluleNiveau = visible ? ACol == c : ACol + FGrille.FixedCols() - AInfo.Horz.Premiere + 1 == C.FLevel;
      }
      if (celluleNiveau)
      {
        // This replaces the indentation set above, because the button and the text follow the
        // level offset.
        w.Left = DrawDeployButton(ARect, C, AState, false).Fin;
        if (!C.BoutonsCumul.empty()) w.Left = DrawCumulButtons(w, C, AState).Fin;
      }
      else
        w.Left += marge;
      DrawCumulText(w, C, D, AState);
      canvas.DefinirClip(TRect{});
      if (C.DessinCumul == dcCustom) col->DessinerCumulPersonnalise(C.NumeroArticle, ARect, ligneCustom, AState, C);
      return;
    }
  }
}
