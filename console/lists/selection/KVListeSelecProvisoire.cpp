// Provisional bodies of the frame's operations whose units are still being written:
// columns, painting and layout. Each goes when its unit
// defines it.
#include "console/lists/selection/KVListeSelec.h"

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
// Used by the checks, the actions and the pop-up form until their units define them.
void TListeSelec::DefinirColonnesEditables(const std::vector<std::int32_t>& AEditables,
                                           const std::vector<std::int32_t>& ACreation)
{
  FColonnesEditables = AEditables;
  FColonnesCreation = ACreation;
}
void TListeSelec::AjusterHauteurLigne(std::int32_t, bool) {}
void TListeSelec::AjusterHauteursLignes() {}
void TListeSelec::SetHauteurMin(std::int32_t H) { FHauteurMin = H; }
std::int32_t TListeSelec::GetHauteurPreferee() { return height(); }
std::int32_t TListeSelec::GetLargeurPreferee() { return width(); }
std::int32_t TListeSelec::CalculerNbLignesAfficheesMax() { return FColonnes.NbLignesAfficheesMax; }
void TListeSelec::RepartirLargeursColonnes(std::int32_t, std::int32_t, std::int32_t) {}
