/*
 * Measures the controls of a grid panel and turns the result into absolute row and column sizes.
 * One pass over the controls records the largest single-cell sizes and sets the spans aside; the
 * spans then enlarge what is still too small, and the panel is resized and laid out last.
 */
#include "console/shell/UtilitaireCP_Affichage.h"

#include <vector>

#include "console/ui/controls/KVControle.h"

namespace
{
std::int32_t AvecMarges(QWidget* AControle, bool AHauteur)
{
  // Margins are added just for a TKVControle that aligns with them; another widget counts with its
  // bare size.
  std::int32_t t = AHauteur ? AControle->height() : AControle->width();
  if (const TKVControle* c = TKVControle::De(AControle); c && c->AlignWithMargins())
    t += AHauteur ? c->Margins().Top + c->Margins().Bottom : c->Margins().Left + c->Margins().Right;
  return t;
}

// A span is met when its rows, the last grown if need be, hold its size.
void Satisfaire(std::vector<std::int32_t>& ATailles, const TypeSpanAjust& ASpan)
{
  // With rows of 20, 30 and 10 and a span of 80, the rest goes 80, 60, 30, and the last row grows
  // from 10 to 30. If the earlier rows already hold the span, nothing changes.
  std::int32_t reste = ASpan.FDimSpan;
  for (std::int32_t i = ASpan.FIndexSpanDebut; i < ASpan.FIndexSpanFin; ++i)
  {
    if (ATailles[static_cast<std::size_t>(i)] >= reste) return;
    reste -= ATailles[static_cast<std::size_t>(i)];
  }
  std::int32_t& derniere = ATailles[static_cast<std::size_t>(ASpan.FIndexSpanFin)];
  if (derniere < reste) derniere = reste;
}
}  // namespace

void AjusterGridPanel(TKVGridPanel* APanel)
{
  if (!APanel) return;
  const TAlign a = APanel->Align();
  const bool etire = a == alTop || a == alBottom || a == alClient;
  auto& lignes = APanel->RowCollection();
  auto& colonnes = APanel->ColumnCollection();
  const auto nl = static_cast<std::int32_t>(lignes.size()), nc = static_cast<std::int32_t>(colonnes.size());
  std::vector<std::int32_t> hauteurs(lignes.size(), 0), largeurs(colonnes.size(), 0);
  std::vector<TypeSpanAjust> spansLignes, spansColonnes;
  for (const TControlItem& item : APanel->ControlCollection())
  {
    // Row and Column index the size vectors below, so a cell outside the grid is left out.
    if (!item.Control || item.Row < 0 || item.Column < 0 || item.Row >= nl || item.Column >= nc) continue;
    TKVControle* c = TKVControle::De(item.Control);
    const TAlign avant = c ? c->Align() : alNone;
    // The control is measured with its alignment lifted; avant restores it at the end of the
    // iteration.
    if (c) c->SetAlign(alNone);
    // A span running past the grid is cut at its last row: in 4 rows, row 2 with a span of 5 ends
    // at row 3.
    const std::int32_t derniereLigne = std::min(nl - 1, item.Row + item.RowSpan - 1);
    const std::int32_t h = AvecMarges(item.Control, true);
    if (derniereLigne == item.Row)
      hauteurs[static_cast<std::size_t>(item.Row)] = std::max(hauteurs[static_cast<std::size_t>(item.Row)], h);
    else
      spansLignes.push_back({item.Row, derniereLigne, h});
    const std::int32_t derniereColonne = std::min(nc - 1, item.Column + item.ColumnSpan - 1);
    // In a stretched panel, a control reaching the last column asks for no width at all, even from
    // the other columns it spans, since that last column takes up the slack.
    if (!(etire && derniereColonne == nc - 1))
    {
      const std::int32_t w = AvecMarges(item.Control, false);
      if (derniereColonne == item.Column)
        largeurs[static_cast<std::size_t>(item.Column)] = std::max(largeurs[static_cast<std::size_t>(item.Column)], w);
      else
        spansColonnes.push_back({item.Column, derniereColonne, w});
    }
    if (c) c->SetAlign(avant);
  }
  // Spans come after the single cells because Satisfaire adds just what the rows still lack; each
  // span also benefits from the growth caused by those before it.
  for (const TypeSpanAjust& s : spansLignes) Satisfaire(hauteurs, s);
  for (const TypeSpanAjust& s : spansColonnes) Satisfaire(largeurs, s);
  std::int32_t totalH = 0, totalW = 0;
  for (std::int32_t i = 0; i < nl; ++i)
  {
    lignes[static_cast<std::size_t>(i)] = {ssAbsolute, static_cast<double>(hauteurs[static_cast<std::size_t>(i)])};
    totalH += hauteurs[static_cast<std::size_t>(i)];
  }
  for (std::int32_t i = 0; i < nc; ++i)
  {
    if (etire && i == nc - 1) continue;
    colonnes[static_cast<std::size_t>(i)] = {ssAbsolute, static_cast<double>(largeurs[static_cast<std::size_t>(i)])};
    totalW += largeurs[static_cast<std::size_t>(i)];
  }
  const QMargins m = APanel->contentsMargins();
  APanel->resize(etire ? APanel->width() : totalW + m.left() + m.right(), totalH + m.top() + m.bottom());
  APanel->Disposer();
}
