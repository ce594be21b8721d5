/*
 * Turns column weights and cell contents into pixel sizes for the selection list's grid. Widths
 * exist twice: in the list's column record, keyed by content column, and in the grid, keyed by
 * displayed column, so indexes are converted and range-checked before grid widths are read or
 * written. Spreading and restoring defaults go from record to grid; a dragged border goes from
 * grid to record, then to the change callback and the save. Row heights go to the grid alone. The
 * grid must already exist, since it is used unchecked.
 */
#include "console/lists/selection/KVTaillesListeSelec.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/selection/KVListeSelec.h"
#include "console/ui/draw/KVDPI.h"

void TTaillesListeSelec::RepartirLargeursColonnes(std::int32_t ALargeur, std::int32_t ALargeurDonnee, std::int32_t ALargeurMin)
{
  if (!FListe.FOptionsDefinies) return;
  const bool utilisateur = FListe.AOption(OptionsListeSelec::ColonnesModifiables);
  const auto& d = FListe.FColonnes;
  // User widths are taken as stored, already in pixels. Among the initial ones only the negative,
  // fixed widths are scaled; positive ones are weights, where only the ratio counts. An unknown
  // column weighs 0.
  const auto poids = [&](std::int32_t c) {
    const auto i = utilisateur ? d.LargeursColonnes.find(c) : d.LargeursInitialesColonnes.find(c);
    const auto fin = utilisateur ? d.LargeursColonnes.end() : d.LargeursInitialesColonnes.end();
    if (i == fin) return 0;
    return utilisateur || i->second >= 0 ? i->second : -ScaleToDPI(-i->second);
  };
  std::int64_t P = 0, F = 0;
  for (const std::int32_t c : d.RangsColonnesVisibles)
  {
    const std::int32_t w = poids(c);
    if (w > 0) P += w;
    else F -= w;
  }
  const std::int32_t fixe = FListe.GetLargeurFixe();
  std::int64_t A = ALargeur - (ALargeurDonnee ? 0 : fixe);
  // Both floors apply before the fixed columns are taken off, so the flexible share never goes
  // negative. With ALargeur 300, a fixed part of 20 and fixed columns totalling 80, 200 pixels
  // remain to spread.
  A = std::max<std::int64_t>(A, std::max(ALargeurMin, FListe.minimumWidth()) - fixe);
  A = std::max<std::int64_t>(A, F);
  A -= F;
  if (P <= 0) return;

  std::int64_t reste = A, donne = 0;
  std::int32_t derniere = -1;
  for (const std::int32_t c : d.RangsColonnesVisibles)
  {
    // The provider's sign decides which columns are flexible, even when the user's widths serve as
    // weights.
    const auto i = d.LargeursInitialesColonnes.find(c);
    if (i == d.LargeursInitialesColonnes.end() || i->second <= 0) continue;
    const std::int32_t w = poids(c);
    auto s = static_cast<std::int64_t>(std::llround(static_cast<double>(A) * w / static_cast<double>(P)));
    // Below the narrowest column the spreading stops: the rest keep their widths.
    if (s < FListe.FLargeurMinColonne) break;
    // Rounding up could hand out more than there is: 101 pixels over two equal weights give 51
    // twice, so the second is cut to 50.
    s = std::min(s, reste);
    reste -= s;
    donne += s;
    derniere = c;
    FListe.FColonnes.LargeursColonnes[c] = static_cast<std::int32_t>(s);
    if (const std::int32_t col = FListe.ColonneContenuVersListe(c); col >= 0 && col < FListe.FListeChoix->ColCount())
      FListe.FListeChoix->SetColWidths(col, static_cast<std::int32_t>(s));
  }
  // Three equal weights sharing 100 pixels get 33 each, and the last becomes 34. If the first
  // column was already too narrow, derniere is still -1 and nothing is corrected.
  if (derniere >= 0 && donne != A)
  {
    // What rounding left goes to the last flexible column.
    std::int32_t& w = FListe.FColonnes.LargeursColonnes[derniere];
    w += static_cast<std::int32_t>(A - donne);
    if (const std::int32_t col = FListe.ColonneContenuVersListe(derniere); col >= 0 && col < FListe.FListeChoix->ColCount())
      FListe.FListeChoix->SetColWidths(col, std::max(1, w));
  }
}

void TTaillesListeSelec::ListeChoixColWidthsChanged(TObject*)
{
  // Only a border dragged by the user: the frame's own widths come through here too.
  if (FListe.FListeChoix->Grille().EtatGeste() != 2) return;
  LireLargeursUtilisateur();
}

void TTaillesListeSelec::LireLargeursUtilisateur()
{
  TKVSkinListe& l = *FListe.FListeChoix;
  // Detached while widths are written below, because SetColWidths would call back into this method
  // during the same drag.
  l.SetOnColWidthsChanged(nullptr);
  const auto& visibles = FListe.FColonnes.RangsColonnesVisibles;
  const bool propres = FListe.AOption(OptionsListeSelec::LargeursPropres);
  if (!visibles.empty())
  {
    const std::int32_t derniere = visibles.back();
    std::int32_t T = 0, R = 0;
    for (const std::int32_t c : visibles) T += std::abs(FListe.FColonnes.LargeursColonnes[c]);
    for (const std::int32_t c : visibles)
    {
      const std::int32_t col = FListe.ColonneContenuVersListe(c);
      if (col < 0 || col >= l.ColCount()) continue;
      const bool flexible = FListe.FColonnes.LargeursInitialesColonnes[c] >= 0;
      // Without LargeursPropres the last column's width is not read: it is derived below from the
      // total, which keeps the overall width constant.
      if (c == derniere && !propres) continue;
      // A fixed column keeps its negative record whatever the grid shows; its grid width still
      // counts in R.
      if (flexible) FListe.FColonnes.LargeursColonnes[c] = l.GetColWidths(col);
      if (c != derniere) R += l.GetColWidths(col);
    }
    if (propres)
      FListe.Redimensionner(0);
    else if (const std::int32_t col = FListe.ColonneContenuVersListe(derniere); col >= 0 && col < l.ColCount())
    {
      // The last column absorbs the change; when it has no room left it keeps 20 pixels
      // and the frame grows.
      const std::int32_t actuelle = l.GetColWidths(col);
      std::int32_t w = T - R;
      // With recorded widths 100, 80 and 60 (T = 240), dragging the first to 130 gives R = 210 and
      // leaves 30 for the last. Dragging it to 170 would leave -10, so it gets 20 and the list is
      // resized. A last column already under 20 may keep its width without growth.
      const bool grandir = w < std::min(20, actuelle);
      if (grandir) w = 20;
      FListe.FColonnes.LargeursColonnes[derniere] = w;
      l.SetColWidths(col, w);
      if (grandir) FListe.Redimensionner(0);
    }
  }
  l.SetOnColWidthsChanged([this](TObject* S) { ListeChoixColWidthsChanged(S); });
  if (FListe.FSurChangementColonnes) FListe.FSurChangementColonnes(&FListe);
  FListe.SauverColonnes();
}

// Refuses grid columns with no content column and those the provider fixed with a negative width;
// a column without an initial width may be resized.
bool TTaillesListeSelec::ListeChoixSurAutoriserChangerTailleColonne(std::int32_t ACol)
{
  const std::int32_t c = FListe.ColonneListeVersContenu(ACol);
  if (c < 0) return false;
  const auto i = FListe.FColonnes.LargeursInitialesColonnes.find(c);
  return i == FListe.FColonnes.LargeursInitialesColonnes.end() || i->second >= 0;
}

// Returns true, changing nothing, unless columns are modifiable and the action is pcParDefaut;
// returns false once the defaults are applied. Initial widths are used directly as scaled pixels
// here, not spread as weights: at 144 DPI, 80 becomes 120 and -50 becomes -75, shown as 75.
bool TTaillesListeSelec::ListeChoixActionPersoColonne(TObject*, TActionPersoColonne AAction)
{
  if (!FListe.AOption(OptionsListeSelec::ColonnesModifiables) || AAction != pcParDefaut) return true;
  for (auto& [c, w] : FListe.FColonnes.LargeursColonnes)
  {
    // Designed at 96 DPI, sign kept.
    const std::int32_t initiale = FListe.FColonnes.LargeursInitialesColonnes[c];
    w = initiale < 0 ? -ScaleToDPI(-initiale) : ScaleToDPI(initiale);
  }
  for (const std::int32_t c : FListe.FColonnes.RangsColonnesVisibles)
    if (const std::int32_t col = FListe.ColonneContenuVersListe(c); col >= 0 && col < FListe.FListeChoix->ColCount())
      FListe.FListeChoix->SetColWidths(col, std::max(1, std::abs(FListe.FColonnes.LargeursColonnes[c])));
  return false;
}

// Gives only the provider's permission and leaves the proposed width untouched; without a provider
// the answer is no.
void TTaillesListeSelec::ListeChoixCalcColWidth(TObject*, std::int32_t ACol, std::int32_t&, bool& AAccept)
{
  const std::int32_t c = FListe.ColonneListeVersContenu(ACol);
  AAccept = c >= 0 && FListe.FContenu && FListe.FContenu->AutoriserCalculLargeurColonne(c);
}

void TTaillesListeSelec::AjusterHauteurLigne(std::int32_t ALigne, bool ACacher)
{
  if (!FListe.FContenu) return;
  TKVSkinListe& l = *FListe.FListeChoix;
  TKovalinListe& g = l.Grille();
  std::int32_t h = FListe.FContenu->GetHauteurLigne(&FListe, ALigne);
  // E is the part of a merged block's height carried by its other rows; it is deducted at the end
  // so that this row receives only its own share.
  std::int32_t E = 0;
  const std::int32_t rang = FListe.GetRangDansListe(ALigne);
  if (rang < 0 || rang >= l.RowCount()) return;
  for (const std::int32_t c : FListe.FColonnes.RangsColonnes)
  {
    TypeOptionsAffichageCellule o(&g, ALigne, false);
    bool ligneEntiere = false;
    if (std::uint32_t numero = 0; FListe.FContenu->LigneVersNumero(ALigne, numero) && g.Interfaceur())
    {
      TypeInfoCumul cumul;
      if (g.Interfaceur()->GetInfoCumul(numero, cumul) &&
          (cumul.DessinCumul == dcLigne || cumul.DessinCumul == dcLigneCustom))
        ligneEntiere = true;
    }
    // Set before the provider is asked, so the provider sees this default and can change it.
    o.FusionLigneEntiere = ligneEntiere;
    if (!FListe.FContenu->GetOptionsAffichageCellule(&FListe, c, ALigne, o)) continue;
    // A block of merged rows is measured on its first row only.
    const auto [premiere, derniere] = o.RowsViewAFusionner;
    if (premiere != derniere && ALigne != premiere) continue;
    std::int32_t col = FListe.ColonneContenuVersListe(c);
    if (col < 0) continue;
    auto* colonne = dynamic_cast<TInfoColonneListeSelec*>(g.ColonneAffichee(col));
    if (!colonne) continue;
    // Text is measured over the merged rectangle, since a wider cell wraps into fewer lines.
    const TRect cellule = colonne->RectangleFusionne(o, rang, g.CellRect(col, rang, false), col);
    std::int32_t hauteurFusion = 0;
    if (premiere != derniere)
    {
      for (std::int32_t x = premiere; x <= derniere; ++x) hauteurFusion += FListe.FContenu->GetHauteurLigne(&FListe, x);
      E = std::max(E, hauteurFusion - g.RowHeight(rang));
    }
    if (!o.AppliquerHauteurLigneDefaut)
    {
      const std::int32_t largeur = std::max(1, cellule.Width() - o.MargeGauche);
      const std::string texte = FListe.FContenu->GetTexteCellule(&FListe, c, ALigne);
      const std::int32_t t = o.AfficherEnHtml() ? g.GetHauteurHtml(largeur, texte) : g.GetHauteurTexte(largeur, texte);
      h = std::max(h, t);
    }
    h = std::max(h, hauteurFusion);
  }
  // For a block of three rows of 20, this one currently 20 high, E is 40. Text needing 75 gives
  // this row 35, and 35 + 20 + 20 holds it; text needing 30 leaves it at 20.
  if (h - E != g.RowHeight(rang))
  {
    if (ACacher) l.setUpdatesEnabled(false);
    l.SetRowHeights(rang, h - E);
    if (ACacher) l.setUpdatesEnabled(true);
  }
}

void TTaillesListeSelec::AjusterHauteursLignes()
{
  for (std::int32_t ligne = 0; ligne < FListe.FNbLignes; ++ligne) AjusterHauteurLigne(ligne, true);
  FListe.FListeChoix->show();
  // After show() the grid is still not visible if a parent is hidden, hence the test before taking
  // the focus.
  if (FListe.FListeChoix->isVisible() && FListe.FListeChoix->isEnabled()) FListe.FListeChoix->Grille().setFocus();
}
