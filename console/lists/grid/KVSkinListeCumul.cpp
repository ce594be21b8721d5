// Grouped rows of the grid: where a group's level indentation, deploy button, cumul
// buttons and text lie, and how those buttons are drawn.
#include <algorithm>
#include <cmath>

#include "console/lists/KVSkinListe.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/Couleur.h"

namespace
{
constexpr TypeCodeChar GLYPHE_PLUS = 0xF067;
}  // namespace

// The group's left edge, shared by the drawing and the hit tests. Row-wide kinds indent by two
// units per level above the first: level 3 with a unit of 7 gives 28, plus the margin. Other kinds
// start after the widths of the columns before theirs; a CustomColIndex combines both.
std::int32_t TKovalinListe::GetDecalageNiveauCumul(const TypeInfoCumul& C, bool AAvecMarge)
{
  std::int32_t d = AAvecMarge ? MargeCellule() : 0;
  const std::int32_t unite = ExtentZero().cx;
  TInfosDessin info;
  CalculerInfosDessin(info);
  // A column scrolled out to the left, or beyond the last visible one, takes no room.
  const auto colonnes = [&](std::int32_t ADerniere) {
    for (std::int32_t c = 0; c <= ADerniere && c < FColCount; ++c)
    {
      if ((c >= FFixedCols && c < info.Horz.Premiere) || c > info.Horz.DerniereVisible) continue;
      d += ColWidth(c) + info.Horz.EpaisseurLigne;
    }
  };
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
    // CustomIndentNegatif takes levels off the indent, down to 0 at the least: level 4 with 1
    // taken off leaves 2 steps. Index 0 adds no column width.
    if (AAvecMarge) d += 2 * unite * std::max(C.FLevel - C.CustomIndentNegatif - 1, 0);
    colonnes(C.CustomColIndex - 1);
  }
  return d;
}

std::int32_t TKovalinListe::GetDecalageTexteCumul(const TypeInfoCumul& C)
{
  const std::int32_t niveau = GetDecalageNiveauCumul(C, true);
  if (C.DessinCumul == dcTitre) return niveau;
  // The collapsed size is used in both states, so the text does not shift by a pixel when the
  // group opens.
  return niveau + TailleBoutonDeploiement(false) + MargeCellule();
}

std::int32_t TKovalinListe::TailleBoutonDeploiement(bool ADeploye)
{
  // With cy 16, 10.67 is cut to 10, and to 9 once deployed.
  return static_cast<std::int32_t>(std::trunc(ExtentZero().cy * 2.0 / 3.0)) - (ADeploye ? 1 : 0);
}

bool TKovalinListe::SurBoutonDeploiement(const TypeInfoCumul& C, std::int32_t X)
{
  return X >= GetDecalageNiveauCumul(C, true) && X <= GetDecalageTexteCumul(C);
}

std::int32_t TKovalinListe::LargeurBoutonCumul() const { return FDefaultRowHeight - 2 * Echelle(3); }

std::int32_t TKovalinListe::PositionBoutonCumul(const TypeInfoCumul& C, TypeBoutonCumul AKind)
{
  const auto premier = std::find(C.BoutonsCumul.begin(), C.BoutonsCumul.end(), AKind);
  // A kind not in the list gives the slot after the last button. With buttons 18 wide and a gap of
  // 3, the second starts 21 after the text offset.
  const auto avant = static_cast<std::int32_t>(premier - C.BoutonsCumul.begin());
  return GetDecalageTexteCumul(C) + (LargeurBoutonCumul() + Echelle(3)) * avant;
}

std::int32_t TKovalinListe::FinBoutonCumul(const TypeInfoCumul& C, TypeBoutonCumul AKind)
{
  return PositionBoutonCumul(C, AKind) + LargeurBoutonCumul();
}

std::int32_t TKovalinListe::FinBoutonsCumul(const TypeInfoCumul& C)
{
  const std::int32_t texte = GetDecalageTexteCumul(C);
  const auto n = static_cast<std::int32_t>(C.BoutonsCumul.size());
  // Without this, the formula below would take off a gap. Three buttons 18 wide with gaps of 3
  // span 60.
  if (n == 0) return texte;
  return texte + n * LargeurBoutonCumul() + (n - 1) * Echelle(3);
}

// Gives the index of the button under X, or -1 with AKind left alone. Gaps belong to no button:
// from offset 40, with width 18 and gap 3, X 57 hits the first, 58 to 60 none, 61 the second.
std::int32_t TKovalinListe::BoutonCumulEn(const TypeInfoCumul& C, std::int32_t X, TypeBoutonCumul& AKind)
{
  // Each button where it is drawn: one after the other from the group text's offset.
  const std::int32_t largeur = LargeurBoutonCumul(), pas = largeur + Echelle(3);
  std::int32_t x = GetDecalageTexteCumul(C);
  for (std::size_t i = 0; i < C.BoutonsCumul.size(); ++i, x += pas)
    if (X >= x && X < x + largeur)
    {
      AKind = C.BoutonsCumul[i];
      return static_cast<std::int32_t>(i);
    }
  return -1;
}

// The range returned covers the button and the margin after it even if nothing is drawn, so the
// room stays reserved; a dcTitre gets an empty one. ARect serves for the vertical place only.
TKovalinListe::TPlageCumul TKovalinListe::DrawDeployButton(const TRect& ARect, const TypeInfoCumul& C,
                                                           TListORBDrawState AState, bool ASousSouris)
{
  const std::int32_t gauche = GetDecalageNiveauCumul(C, true);
  if (C.DessinCumul == dcTitre) return TPlageCumul{gauche, gauche};
  const TPlageCumul plage{gauche, GetDecalageTexteCumul(C)};
  bool montre = false, deploye = false, deployable = false;
  // Only a line with children can be deployable; the other case shows a button that is greyed
  // unless hovered.
  if (EstLigneAvecFils(C.NumeroArticle))
  {
    montre = true;
    deploye = C.FEstDeploye;
    deployable = C.EstDeployable();
  }
  else if (FBoutonsGroupesSansFils && C.FLevel < C.FLevelMax)
    montre = true;
  if (!montre || CanvasSansHandle()) return plage;

  const std::int32_t taille = TailleBoutonDeploiement(deploye);
  const std::int32_t marge = MargeCellule();
  // In a tall row the button stays near the top, otherwise it is centred. With cy 16 and margin 4
  // the limit is 24: height 20 and size 10 leave 5 above.
  const std::int32_t haut = ARect.Height() >= ExtentZero().cy + 2 * marge ? ARect.Top + marge
                                                                          : ARect.Top + (ARect.Height() - taille) / 2;
  const bool selectionne = AState.Contient(gdSelected);
  TColor crayon, pinceau;
  // The order decides: hovering overrides the greyed look, which overrides the expanded one.
  if (ASousSouris)
  {
    crayon = clWhite;
    pinceau = FJeu.CouleurFoncee;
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
  TCanvas& canvas = GetCanvasCourant();
  canvas.Pen().Width = 1;
  // Collapsed: a triangle pointing right; expanded: the lower-right half of its square.
  DrawTriangleArrow(canvas, gauche, haut, taille, deploye ? 4 : 1, crayon, pinceau);
  return plage;
}

// The range returned ends one gap after the last button, unlike FinBoutonsCumul: two buttons 18
// wide from 40 with a gap of 3 give 40 to 82, not 79.
TKovalinListe::TPlageCumul TKovalinListe::DrawCumulButtons(const TRect& ARect, const TypeInfoCumul& C,
                                                           TListORBDrawState AState)
{
  if (C.BoutonsCumul.empty()) return TPlageCumul{ARect.Left, ARect.Left};
  const TypeBoutonCumul premier = C.BoutonsCumul.front();
  TRect r{PositionBoutonCumul(C, premier), ARect.Top, FinBoutonCumul(C, premier), ARect.Bottom};
  const TPlageCumul plage{r.Left, r.Left};
  const std::int32_t pas = r.Width() + Echelle(3);
  for (TypeBoutonCumul b : C.BoutonsCumul)
  {
    DrawCumulButton(r, AState, b, false);
    r.Left += pas;
    r.Right += pas;
  }
  return TPlageCumul{plage.Debut, r.Left};
}

void TKovalinListe::DrawCumulButton(const TRect& ARect, TListORBDrawState AState, TypeBoutonCumul, bool ASousSouris)
{
  if (CanvasSansHandle()) return;
  TCanvas& canvas = GetCanvasCourant();
  // Font and brush are copied here and put back at the end, so that later drawing on this canvas
  // keeps its settings.
  const TFont avant = canvas.Font();
  const TBrush pinceau = canvas.Brush();
  canvas.Font().SetName(NOM_POLICE_VANTOR);
  canvas.Font().SetStyle(0);
  // By the Windows font convention a negative height sets the character height, and 0 would mean a
  // default size, hence the floor of 1.
  canvas.Font().SetHeight(-std::max(1, ARect.Width()));
  canvas.Font().SetColor(ASousSouris ? FJeu.CouleurFoncee : CouleurHex(0x4B4B4B));
  canvas.Brush().Style = bsClear;
  const std::uint32_t halo = ASousSouris || AState.Contient(gdSelected) ? DESSIN_HALO : 0;
  TRect r = ARect;
  DessinerTexteAvecHalo(canvas, r, TexteCodeChar(GLYPHE_PLUS),
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP, DESSIN_SANS_ELLIPSE | halo,
                        clNone);
  canvas.Font() = avant;
  canvas.Brush() = pinceau;
}
