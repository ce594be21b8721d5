// Provisional bodies of the frame's operations whose units are still being written:
// checks, selection and actions; columns, painting and layout. Each goes when its unit
// defines it.
#include "console/lists/selection/KVListeSelec.h"

// ---- Checks, selection and actions ----

void TListeSelec::BrancherCochesEtActions() {}
void TListeSelec::SetEtatCoche(std::int32_t ALigne, TypeEtatCoche AEtat, std::uint8_t, bool)
{
  FCoches.erase(ALigne);
  FDecoches.erase(ALigne);
  if (AEtat == cEtatCoche) FCoches.insert(ALigne);
  if (AEtat == cEtatDecoche) FDecoches.insert(ALigne);
}
bool TListeSelec::NotifierChangementCoche(bool, bool) { return false; }
void TListeSelec::MettreAJourBoutons() {}
void TListeSelec::CocherLignes(const std::vector<std::int32_t>&) {}
std::vector<std::int32_t> TListeSelec::GetLignesSelectionnees() { return GetLignesCochees(); }
std::vector<std::int32_t> TListeSelec::GetLignesAutorisees() { return {}; }
void TListeSelec::SelectionnerLignes(const std::vector<std::int32_t>&) {}
void TListeSelec::BoutonCrayonClick(TObject*) {}
void TListeSelec::BoutonPoubelleClick(TObject*) {}
void TListeSelec::BoutonFlecheClick(TObject*, std::intptr_t) {}
void TListeSelec::ListeChoixSelectKind(TKVCustomSkinListe*, std::int32_t, std::int32_t, TypeCellSelectKind&) {}
void TListeSelec::ListeChoixHtmlNodeMouseUp(TObject*, std::int32_t, std::int32_t, TAbstractInfoColonne*,
                                            const std::vector<THtmlBlock*>&, const std::vector<THtmlInLine*>&)
{
}
void TListeSelec::ListeChoixHtmlBeforeBrowse(TObject*, std::int32_t, std::int32_t, THtmlContent*, bool&) {}

// ---- Columns, painting and layout ----

void TListeSelec::BrancherColonnesEtDisposition() {}
void TListeSelec::DefinirColonnes(const std::vector<std::int32_t>& AColonnes, const std::vector<std::int32_t>& ALargeurs,
                                  const std::vector<std::int32_t>&, const std::vector<std::string>&)
{
  FColonnes.RangsColonnes = FColonnes.RangsColonnesVisibles = AColonnes;
  for (std::size_t i = 0; i < AColonnes.size() && i < ALargeurs.size(); ++i)
    FColonnes.LargeursColonnes[AColonnes[i]] = FColonnes.LargeursInitialesColonnes[AColonnes[i]] = ALargeurs[i];
}
void TListeSelec::SetLignesTitres(const std::vector<double>& AFacteurs) { FColonnes.TaillesLignesTitre = AFacteurs; }
std::string TListeSelec::GetNomInterneColonne(std::int32_t AColonne) const { return std::to_string(AColonne); }
void TListeSelec::SauverColonnes() {}
bool TListeSelec::RestaurerColonnes() { return false; }
void TListeSelec::CreerColonnesListe()
{
  TKovalinListe& g = FListeChoix->Grille();
  g.ViderColonnes();
  if (AOption(OptionsListeSelec::ColonneCoche))
    g.AjouterColonne(std::make_unique<TInfoColonneListeSelec>(this, "Check", -1, 18, "", true));
  for (const std::int32_t c : FColonnes.RangsColonnesVisibles)
    g.AjouterColonne(std::make_unique<TInfoColonneListeSelec>(this, std::to_string(c), c, 80, "", false));
}
std::int32_t TListeSelec::GetColonneTitreTotaux() const { return 0; }
void TListeSelec::Redimensionner(std::int32_t) {}
void TListeSelec::LibererControlesParesseux() {}
void TListeSelec::ComboBoxTriChange(TObject*) {}
void TListeSelec::OnTimeoutScroll() {}
