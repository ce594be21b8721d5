// Which hint the list shows: over a data cell the full content only when the cell cannot
// show it (or when the screen forces it), over titles when the panel wants title hints,
// over the fixed areas what their columns say. Every hint is HTML for the hint window;
// only a text the program marked stays live HTML, anything else is shown as text.
#include <QEvent>
#include <QHelpEvent>

#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "framework/core/Chaines.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVSkinListe_RS_DblClicColAutoSize, "Double-cliquer pour redimensionner automatiquement la colonne")

namespace
{
const TColorsArray cHintSansCouleurs{clNone, clNone, clNone};

// The panel's tool-tip events: its own surface's hint through the hint window.
class TFiltreHintsPanneau : public QObject
{
public:
  explicit TFiltreHintsPanneau(TKVCustomSkinListe* APanneau) : QObject(APanneau), FPanneau(APanneau) {}

  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    if (AObjet != FPanneau || AEvenement->type() != QEvent::ToolTip) return false;
    auto* aide = static_cast<QHelpEvent*>(AEvenement);
    const TKVCustomSkinListe::TypeHintPanneau hint = FPanneau->HintPanneau(TPoint{aide->pos().x(), aide->pos().y()});
    if (hint.Texte.empty())
      Bulle::Cacher();
    else
      Bulle::Afficher(FPanneau, aide->globalPos(), hint.Texte, hint.DelaiReaffichage);
    return true;
  }

private:
  TKVCustomSkinListe* FPanneau;
};
}  // namespace

void TKVCustomSkinListe::BrancherHints()
{
  FGrille->SetSurHintCellule([this](TListCoord ACell) { return RemplirHintCellule(ACell); });
  installEventFilter(new TFiltreHintsPanneau(this));
  Bulle::MarquerTexteCalcule(this);
}

std::string TKVCustomSkinListe::HintTitre(std::int32_t ACol, std::int32_t ARow)
{
  if (!FShowHintTitre) return {};
  std::string texte;
  if (FOnHintTitre) texte = FOnHintTitre(this, ACol, ARow);
  if (texte.empty())
    if (TAbstractInfoColonne* c = FGrille->ColonneAffichee(ACol)) texte = c->HintCelluleTitre();
  return texte;
}

std::string TKVCustomSkinListe::RemplirHintCellule(TListCoord ACell)
{
  TKovalinListe& g = *FGrille;
  const std::int32_t col = ACell.X, row = ACell.Y;
  if (col < 0 || row < 0 || col >= g.ColCount() || row >= g.RowCount()) return {};
  // With the creation line, the last fixed row is that line, not a title.
  const std::int32_t titres = g.FixedRows() - (g.ORBOptions().Contient(AvecCreation) ? 1 : 0);
  if (row < titres)
  {
    if (g.Options().Contient(goColSizing) && g.testAttribute(Qt::WA_SetCursor) &&
        g.cursor().shape() == Qt::SplitHCursor)
      return g.ConstruireHtmlCellule(LoadResString(KVSkinListe_RS_DblClicColAutoSize), cHintSansCouleurs, 0);
    const std::string texte = HintTitre(col, row);
    return texte.empty() ? std::string() : g.ConstruireHtmlCellule(texte, cHintSansCouleurs, 0);
  }
  const std::int32_t ligne = row - g.FixedRows() + 1;
  if (ligne <= 0) return {};

  TAbstractInfoColonne* colonne = g.ColonneAffichee(col);
  if (!colonne) colonne = g.ColonneRang(col);
  const std::string nom = colonne ? colonne->Nom : std::string();
  const TRect cellule = g.CellRect(col, row, false);
  std::int32_t disponible = cellule.Width() - g.GetMargeCellule();
  std::int32_t supplement = 0;
  std::string texte;
  if (FSurAccederHint) texte = FSurAccederHint(this, col + 1, ligne, nom, supplement);
  IInterfaceurListe* source = g.Interfaceur();
  if (texte.empty() && source && source->GetIndexAffichage())
  {
    TypeInfoCumul cumul;
    TypeInfosCell infos;
    if (g.GetInfoCumul(col, row, cumul, infos) && cumul.FLevel != cumul.FLevelMax)
    {
      // A grouped line: its text after its indentation, across the row or in its cell.
      texte = infos.FDrawCell == dwDefault ? cumul.Texte : infos.ToString();
      const std::int32_t decalage = g.GetDecalageTexteCumul(cumul);
      if (cumul.DessinCumul == dcLigne || cumul.DessinCumul == dcTitre)
        disponible = g.width() - decalage - g.GetMargeCellule();
      else if (decalage >= cellule.Left && decalage < cellule.Right)
        disponible = cellule.Right - decalage - g.GetMargeCellule();
    }
    else if (g.GetInfosCell(col, row, cellule, infos))
    {
      texte = infos.ToHint();
      if (!texte.empty()) supplement = g.CellPicturesWidth(infos);
    }
  }
  bool force = FSurForcerHint && FSurForcerHint(this, ligne, nom);

  if (texte.empty())
  {
    // The cell's own painting, recorded: what it shows and how wide.
    TKovalinListe::TInfosDessin info;
    g.CalculerInfosDessin(info, 65535, 65535);
    if (FSurSauverPointeurs) FSurSauverPointeurs(this);
    if (FSurAccederAuPremier) FSurAccederAuPremier(this, ACell);
    std::int32_t mesure = 0;
    {
      TPasseExport passe(g, meHint);
      const TRect rect{0, 0, cellule.Width(), cellule.Height()};
      passe.DebuterCellule(rect);
      TypeInfosCell scratch;
      g.DrawCell(info, col, row, rect, TListORBDrawState{}, scratch);
      texte = g.GetTexteExport();
      mesure = g.GetLargeurExport();
    }
    if (FSurRestaurerPointeurs) FSurRestaurerPointeurs(this);
    if (disponible < mesure) force = true;
  }
  if (TrimBlancs(texte).empty()) return {};

  if (IsKovalinHtml(texte))
  {
    std::int32_t largeurHtml = 0;
    const std::string html = ExtractKovalinHtml(texte, largeurHtml, 0);
    if (!force)
    {
      std::int32_t hauteur = 0;
      if (largeurHtml > 0 && disponible < largeurHtml)
        force = true;
      else if (!g.CalculerHauteurHtml(disponible, html, hauteur) || cellule.Height() < hauteur)
        force = true;
    }
    return force ? g.ConstruireHtmlCelluleDepuisHtml(html, cHintSansCouleurs, 0, largeurHtml) : std::string();
  }
  if (!force)
  {
    g.PreparerPoliceCellule();
    TCanvas& canvas = g.GetCanvasCourant();
    constexpr std::uint32_t calcul = DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX;
    TRect r{0, 0, std::max(disponible, 1), 0};
    canvas.DrawText(texte, r, calcul);
    // One line is the height of "0" measured the same way.
    TRect ligneSeule{0, 0, std::max(disponible, 1), 0};
    canvas.DrawText("0", ligneSeule, calcul);
    if (disponible < r.Width() + supplement)
      force = true;
    else if (r.Height() > ligneSeule.Height() && cellule.Height() < g.GetHauteurTexte(disponible, texte))
      force = true;
  }
  // A text the program did not mark is shown as text, a forged marker included.
  return force ? g.ConstruireHtmlCellule(texte, cHintSansCouleurs, 0) : std::string();
}

TKVCustomSkinListe::TypeHintPanneau TKVCustomSkinListe::HintPanneau(TPoint APoint)
{
  TKovalinListe& g = *FGrille;
  TypeHintPanneau hint;
  // A drawn control of the fixed areas, visible, under the point.
  if (TDrawControl* d = g.GetControleDessineEn(APoint.X, APoint.Y, 0x0C, false))
    hint.Texte = g.ConstruireHtmlCellule(d->GetHintText(APoint.X, APoint.Y), cHintSansCouleurs, 0);
  if (hint.Texte.empty())
    for (std::int32_t zone = 0; zone < 2 && hint.Texte.empty(); ++zone)
    {
      // The fixed areas' hint zones are recorded in their own pictures' coordinates.
      const TRect z = FZonesFixes.ZoneFixe(zone);
      if (APoint.X >= z.Left && APoint.X < z.Right && APoint.Y >= z.Top && APoint.Y < z.Bottom)
        hint.Texte = g.HintZoneDessinee(TPoint{APoint.X - z.Left, APoint.Y - z.Top});
    }
  if (hint.Texte.empty())
  {
    g.PreparerPoliceCellule();
    TListCoord coord{-1, -1};
    std::string texte;
    if (TAbstractInfoColonne* c = FZonesFixes.FixedBottomRowEn(APoint, coord))
      texte = c->HintFixedBottomRow(coord.Y);
    else if (TAbstractInfoColonne* c = FZonesFixes.FixedRightColEn(APoint, coord))
      texte = c->HintFixedRightCol(coord.Y);
    if (!texte.empty()) hint.Texte = g.ConstruireHtmlCellule(texte, cHintSansCouleurs, 0);
  }
  hint.DelaiReaffichage = hint.Texte.empty() ? 0 : 400;
  return hint;
}
