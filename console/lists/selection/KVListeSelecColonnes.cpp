// The selection list's columns: how a screen describes them, fixed widths and weights
// spread over the frame's width, the user's moves, widths and sorts, their persistence
// through the list, and row heights that follow the contents.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/selection/KVListeSelec.h"
#include "console/ui/draw/KVDPI.h"

namespace
{
// A width designed at 96 DPI, sign kept.
std::int32_t EchelleSignee(std::int32_t ALargeur)
{
  // The size is scaled without its sign, which is put back afterwards, so a fixed width of -80 and
  // a flexible one of 80 come out equally wide.
  return ALargeur < 0 ? -ScaleToDPI(-ALargeur) : ScaleToDPI(ALargeur);
}

bool ContientColonne(const std::vector<std::int32_t>& AListe, std::int32_t AValeur)
{
  return std::find(AListe.begin(), AListe.end(), AValeur) != AListe.end();
}

// Column names are compared with this one to recognise the check column, and
// BrancherColonnesEtDisposition compares with the literal "Check": the two texts have to change
// together.
const char* const NOM_COLONNE_COCHE = "Check";
}  // namespace

// ---------------------------------------------------------------------------
// Definition.

void TListeSelec::DefinirColonnes(const std::vector<std::int32_t>& AColonnes, const std::vector<std::int32_t>& ALargeurs,
                                  const std::vector<std::int32_t>& AColonnesMasquees,
                                  const std::vector<std::string>& ANoms)
{
  // The user's layout is saved before anything is replaced, because SauverColonnes still needs the
  // old internal names and the old hidden columns.
  if (FInitialise) SauverColonnes();
  auto& d = FColonnes;
  d.RangsColonnes = AColonnes;
  d.RangsColonnesVisibles.clear();
  // A column the screen hides stays out of the displayed ones: grid positions follow them.
  for (const std::int32_t c : AColonnes)
    if (!ContientColonne(AColonnesMasquees, c) && !d.ColonnesCachees.contains(c)) d.RangsColonnesVisibles.push_back(c);
  d.LargeursInitialesColonnes.clear();
  d.LargeursColonnes.clear();
  d.NomInterneColonnes.clear();
  // Stays at -1 when no width is positive; the frame's missing width is then given to no column.
  std::int32_t derniereFlexible = -1;
  for (std::size_t i = 0; i < AColonnes.size(); ++i)
  {
    // A column without a given width gets 0, which the minimum below leaves alone.
    std::int32_t w = i < ALargeurs.size() ? ALargeurs[i] : 0;
    // The minimum applies to the size before DPI scaling and keeps the sign: with a minimum of 30,
    // -10 becomes -30 and 10 becomes 30.
    if (w != 0 && std::abs(w) < FLargeurMinColonne) w = w < 0 ? -FLargeurMinColonne : FLargeurMinColonne;
    const std::int32_t c = AColonnes[i];
    d.LargeursInitialesColonnes[c] = w;
    d.LargeursColonnes[c] = EchelleSignee(w);
    // The fallback is built exactly as in GetNomInterneColonne. The name identifies the column in
    // the grid and in the saved layout, so changing its form would lose the match with layouts
    // already saved.
    d.NomInterneColonnes[c] = i < ANoms.size() && !ANoms.empty() ? ANoms[i]
                                                                 : std::string(ClassName()) + "_" + std::to_string(c);
    // A positive width marks a flexible column, a negative one a fixed column; the last flexible
    // one receives the missing width.
    if (w > 0) derniereFlexible = c;
  }
  // With a minimum width of 400 and a preferred width of 350, the last flexible column grows by
  // 50.
  if (derniereFlexible >= 0 && GetLargeurPreferee() < minimumWidth())
    d.LargeursColonnes[derniereFlexible] += minimumWidth() - GetLargeurPreferee();

  // A sort key on a column no longer shown moves to the first columns.
  std::uint8_t trisChanges = 0;
  if (EstTrie() && !d.RangsColonnes.empty())
  {
    if (!ContientColonne(d.RangsColonnesVisibles, FColonneTri1))
    {
      FColonneTri1 = d.RangsColonnes[0];
      trisChanges |= 1;
      if (FColonneTri2 >= 0 && !ContientColonne(d.RangsColonnesVisibles, FColonneTri2))
      {
        // The second key must differ from the first: with columns 4, 7 and 9 the first key has
        // just become 4, so the second becomes 7. With a single column it becomes -1, meaning no
        // second key.
        FColonneTri2 = d.RangsColonnes[0] != FColonneTri1 ? d.RangsColonnes[0]
                       : d.RangsColonnes.size() > 1       ? d.RangsColonnes[1]
                                                          : -1;
        trisChanges |= 2;
      }
    }
  }

  // The grid's columns are rebuilt from FColonnes, so names, widths and displayed columns have to
  // be complete by now.
  CreerColonnesListe();
  if (FInitialise)
  {
    MettreAJourAffichage();
    RestaurerColonnes();
    // RestaurerColonnes may have replaced the keys with those of the list, so the sort uses the
    // keys as they stand after it, and the result is saved at once.
    if (trisChanges && FContenu)
    {
      FContenu->Trier(this, FColonneTri1, FColonneTri2);
      SauverColonnes();
      Actualiser(1);
    }
  }
  else if (FContenu)
    resize(GetLargeurPreferee(), height());
}

// Hidden columns are created too and then hidden, so the grid still knows them by name. The check
// column comes first, which gives it grid position 0.
void TListeSelec::CreerColonnesListe()
{
  TKVSkinListe& l = *FListeChoix;
  // The sort keys are remembered by name because emptying the columns changes their positions;
  // they are put back once the new columns exist.
  const std::string tri1 = l.GetColonneTri(1), tri2 = l.GetColonneTri(2);
  l.BeginUpdate();
  l.ViderColonnes();
  const bool coche = AOption(OptionsListeSelec::ColonneCoche);
  if (coche) l.AjouterColonne(std::make_unique<TInfoColonneListeSelec>(this, NOM_COLONNE_COCHE, -1, 18, "", true));
  for (const std::int32_t c : FColonnes.RangsColonnes)
  {
    const auto i = FColonnes.LargeursInitialesColonnes.find(c);
    // The descriptor receives the unscaled design width, without the sign that marks a fixed
    // column; the scaled current widths are set further down.
    const std::int32_t w = i == FColonnes.LargeursInitialesColonnes.end() ? 0 : std::abs(i->second);
    const std::int32_t n = l.AjouterColonne(std::make_unique<TInfoColonneListeSelec>(
        this, GetNomInterneColonne(c), c, w, "", ContientColonne(FColonnesEditables, c) || ContientColonne(FColonnesCreation, c)));
    if (!ContientColonne(FColonnes.RangsColonnesVisibles, c) || FColonnes.ColonnesCachees.contains(c))
      l.Grille().AfficherColonne(n, false);
  }
  // Columns in grid order, each at its current width.
  for (const std::int32_t c : FColonnes.RangsColonnesVisibles)
    if (const std::int32_t col = ColonneContenuVersListe(c); col >= 0 && col < l.ColCount())
      l.SetColWidths(col, std::max(1, std::abs(FColonnes.LargeursColonnes[c])));
  // The check column is not in RangsColonnesVisibles, so the loop above does not reach it and its
  // width is set here.
  if (coche && l.ColCount() > 0) l.SetColWidths(0, ScaleToDPI(18));
  l.EndUpdate();
  if (!tri1.empty()) l.SetColonneTri(1, tri1);
  if (!tri2.empty()) l.SetColonneTri(2, tri2);
}

void TListeSelec::DefinirColonnesEditables(const std::vector<std::int32_t>& AEditables,
                                           const std::vector<std::int32_t>& ACreation)
{
  // The lists are kept for the next CreerColonnesListe, while the columns already in the grid get
  // their flag now. The call therefore works before or after the columns are created.
  FColonnesEditables = AEditables;
  FColonnesCreation = ACreation;
  for (std::int32_t i = 0; i < FListeChoix->GetNombreColonnes(); ++i)
    if (auto* c = dynamic_cast<TInfoColonneListeSelec*>(FListeChoix->Grille().ColonneRang(i)))
      if (ContientColonne(AEditables, c->ColContenu()) || ContientColonne(ACreation, c->ColContenu())) c->SetEditable(true);
}

// Answers -1 for an unknown name. GetNomInterneColonne(-1) answers the check column's name, so an
// unknown name must be filtered out before it is turned back into a name.
std::int32_t TListeSelec::GetColonneParNomInterne(const std::string& ANom) const
{
  for (const auto& [colonne, nom] : FColonnes.NomInterneColonnes)
    if (nom == ANom) return colonne;
  return -1;
}

std::string TListeSelec::GetNomInterneColonne(std::int32_t AColonne) const
{
  if (AColonne == -1) return NOM_COLONNE_COCHE;
  const auto i = FColonnes.NomInterneColonnes.find(AColonne);
  return i == FColonnes.NomInterneColonnes.end() ? std::string(ClassName()) + "_" + std::to_string(AColonne) : i->second;
}

// Answers a grid position, not a content column: the first displayed column that carries a total,
// failing that the first displayed column, and 0 when there are no total rows.
std::int32_t TListeSelec::GetColonneTitreTotaux() const
{
  if (FColonnes.NombreLignesTotal <= 0) return 0;
  for (const std::int32_t c : FColonnes.RangsColonnesVisibles)
    if (FColonnes.ColonnesTotal.contains(c)) return ColonneContenuVersListe(c);
  return FColonnes.RangsColonnesVisibles.empty() ? 0 : ColonneContenuVersListe(FColonnes.RangsColonnesVisibles[0]);
}

// ---------------------------------------------------------------------------
// Widths.

// ---------------------------------------------------------------------------
// Moves.

bool TListeSelec::ListeChoixSurAutoriserDeplacementColonne(TObject*, std::int32_t ACol, std::int32_t APosColDest)
{
  const std::int32_t N = FListeChoix->NombreColonnesFigees();
  // With a check column, position 0 neither moves nor receives another column.
  bool r = !AOption(OptionsListeSelec::ColonneCoche) || (ACol > 0 && APosColDest > 0);
  // The frozen columns hold the groupings. A column that cannot be grouped may only land at N or
  // beyond. When a grouped column leaves the frozen part, the column at N slides into it, so that
  // one must be groupable: with N = 2, moving position 0 to 3 brings position 2 into position 1.
  if (!FColonnesCumulables.empty())
  {
    const auto cumulable = [&](std::int32_t APos) { return ContientColonne(FColonnesCumulables, ColonneListeVersContenu(APos)); };
    if (!cumulable(ACol))
      r = APosColDest >= N;
    else if (ACol < N && APosColDest >= N)
      r = cumulable(N);
  }
  return r;
}

void TListeSelec::ListeChoixColumnMoved(TObject*, std::int32_t AFrom, std::int32_t ATo)
{
  if (AFrom == ATo) return;
  // FColonnes takes the new order first, since the groupings, the width spread and the save below
  // depend on it. A move leaves the widths alone, so they are not read back.
  RelireColonnesDeLaGrille(false);
  if (FOnChangeCumuls)
  {
    std::vector<std::int32_t> cumuls;
    const std::int32_t n = FListeChoix->NombreColonnesFigees();
    // The new groupings are the frozen columns from left to right; a negative content number, such
    // as the check column's, is left out.
    for (std::int32_t p = 0; p < n; ++p)
      if (const std::int32_t c = ColonneListeVersContenu(p); c >= 0) cumuls.push_back(c);
    FOnChangeCumuls(this, cumuls);
  }
  if (!AOption(OptionsListeSelec::LargeursPropres)) FTailles.RepartirLargeursColonnes(FListeChoix->width(), 0, 0);
  AfficherIndicateursTri();
  if (FSurChangementColonnes) FSurChangementColonnes(this);
  SauverColonnes();
}

void TListeSelec::RelireColonnesDeLaGrille(bool AAvecLargeurs)
{
  auto& d = FColonnes;
  TKovalinListe& g = FListeChoix->Grille();
  d.RangsColonnes.clear();
  d.RangsColonnesVisibles.clear();
  // Starts with the columns the screen hides and loses those the grid does not show either. What
  // remains are the columns the user shows against the screen's choice, which SauverColonnes
  // needs.
  d.ColonnesCacheesVisibles = d.ColonnesCachees;
  std::int32_t premiereTotal = -1;
  // The grid's columns in the user's order; the check column first when there is one.
  for (std::int32_t i = 0; i < g.NombreColonnes(); ++i)
  {
    TAbstractInfoColonne* col = g.ColonneRang(i);
    if (!col || col->Nom == NOM_COLONNE_COCHE) continue;
    const std::int32_t c = GetColonneParNomInterne(col->Nom);
    // A saved column the screen no longer defines has no internal name here and is dropped.
    if (c < 0) continue;
    d.RangsColonnes.push_back(c);
    // A column the user has hidden keeps its rank in RangsColonnes but is not displayed, and its
    // stored width is left as it was.
    if (!g.EstAffichee(col->Numero))
    {
      d.ColonnesCacheesVisibles.erase(c);
      continue;
    }
    if (d.ColonnesCachees.contains(c))
      g.AfficherColonne(col->Numero, false);
    else
    {
      d.RangsColonnesVisibles.push_back(c);
      if (premiereTotal < 0 && d.ColonnesTotal.contains(c)) premiereTotal = c;
    }
    if (AAvecLargeurs) d.LargeursColonnes[c] = col->Largeur;
  }
  if (d.NombreLignesTotal > 0) FListeChoix->ZonesFixes().SetColonnesTitreFixedBottomRows(GetColonneTitreTotaux());
  // At least one displayed column stays out of the fixed part: with 3 fixed columns asked and 3
  // displayed, 2 are fixed, or 3 grid columns once the check column is counted.
  if (d.NombreColonnesFixes > 0)
    FListeChoix->SetFixedCols(std::min(d.NombreColonnesFixes, static_cast<std::int32_t>(d.RangsColonnesVisibles.size()) - 1) +
                              (AOption(OptionsListeSelec::ColonneCoche) ? 1 : 0));
  // The total rows disappear when no displayed column carries a total.
  if (d.NombreLignesTotal > 0) FListeChoix->ZonesFixes().SetNombreFixedBottomRows(premiereTotal >= 0 ? d.NombreLignesTotal : 0);
}

// ---------------------------------------------------------------------------
// Persistence.

namespace
{
// Bit i stands for the part whose enumeration value is i: 0x27 gives the parts 0, 1, 2 and 5.
TPartiesColonnes PartiesDepuisDrapeaux(std::uint32_t ADrapeaux)
{
  TPartiesColonnes p;
  for (std::uint8_t i = 0; i < 8; ++i)
    if (ADrapeaux & (1u << i)) p.Inclure(static_cast<TPartieColonnes>(i));
  return p;
}
}  // namespace

void TListeSelec::SauverColonnes()
{
  if (!FPersistanceColonnes) return;
  TKVSkinListe& l = *FListeChoix;
  TKovalinListe& g = l.Grille();
  const auto montrer = [&](bool AVisible) {
    for (const std::int32_t c : FColonnes.ColonnesCacheesVisibles)
      if (const std::int32_t n = g.NumeroColonne(GetNomInterneColonne(c)); n > 0) g.AfficherColonne(n, AVisible);
  };
  // The user's choice to show a column the screen hides survives the save.
  montrer(true);
  l.SauverColonnes(*FPersistanceColonnes, PartiesDepuisDrapeaux(DrapeauxPersistance()));
  // The grid goes back to hiding what the screen hides, so the columns shown for the save do not
  // stay on display.
  montrer(false);
}

// Saving and restoring both ask for this mask, so they handle the same parts. The added values
// share no bits, so += works as an "or": a list with the bCle button, sizable columns and a sort
// gives 5 + 2 + 0x20 = 0x27.
std::uint32_t TListeSelec::DrapeauxPersistance()
{
  const TKVSkinListe& l = *FListeChoix;
  std::uint32_t f = l.AvecBouton(bCle) ? 5u : (l.Options().Contient(goColMoving) ? 1u : 0u);
  if (l.Options().Contient(goColSizing)) f += 2;
  if (EstTrie()) f += 0x20;
  if (!FColonnesCumulables.empty()) f += 0xC0;
  return f;
}

bool TListeSelec::RestaurerColonnes()
{
  if (!FPersistanceColonnes) return false;
  TKVSkinListe& l = *FListeChoix;
  // Loading may change the number of sort keys, so it is noted beforehand for comparison.
  const std::int32_t nombreTris = l.NombreTris();
  const bool applique = l.ChargerColonnes(*FPersistanceColonnes, PartiesDepuisDrapeaux(DrapeauxPersistance()));
  // The number of grouping levels belongs to the frame and not to the saved layout; the current
  // level is brought down if it exceeds it.
  if (!FColonnesCumulables.empty() && l.NombreNiveaux() != FNombreNiveaux)
  {
    l.SetNombreNiveaux(FNombreNiveaux);
    if (l.NiveauCourant() > FNombreNiveaux) l.SetNiveauCourant(FNombreNiveaux);
  }
  if (applique) RelireColonnesDeLaGrille(AOption(OptionsListeSelec::ColonnesModifiables));
  if (EstTrie())
  {
    // The loaded keys are taken over only if their number is unchanged, an empty or unknown name
    // giving -1. Otherwise the list gets its old number back and the frame keeps its own keys.
    if (l.NombreTris() == nombreTris)
    {
      const auto colonne = [&](std::int32_t AIndex) {
        const std::string nom = l.GetColonneTri(AIndex);
        return nom.empty() ? -1 : GetColonneParNomInterne(nom);
      };
      FColonneTri1 = colonne(1);
      FColonneTri2 = colonne(2);
    }
    else
      l.SetNombreTris(nombreTris);
    if (FContenu) FContenu->Trier(this, FColonneTri1, FColonneTri2);
    AfficherIndicateursTri();
  }
  return applique;
}

// ---------------------------------------------------------------------------
// Sorting.

bool TListeSelec::ListeChoixSurAutoriserTri(TObject*, std::int32_t ACol, const TPoint& APoint)
{
  const std::int32_t c = ColonneListeVersContenu(ACol);
  // The check column and forbidden columns are refused before the contents are asked; without
  // contents the sort is allowed.
  if (c < 0 || FColonnes.ColonnesTriNonAutorise.contains(c)) return false;
  return !FContenu || FContenu->AutoriserTri(this, c, APoint);
}

void TListeSelec::ListeChoixSurTrierColonnes(TObject*, std::uint8_t ATrisChanges)
{
  TKVSkinListe& l = *FListeChoix;
  for (std::int32_t k = 1; k <= 2; ++k)
  {
    if (!(ATrisChanges & (1u << (k - 1)))) continue;
    // A reference to the field itself: assigning tri changes the key passed to Trier below.
    std::int32_t& tri = k == 1 ? FColonneTri1 : FColonneTri2;
    // An allowed column becomes the key. An unknown name leaves the key as it was, and the list is
    // given back the name of the current key.
    const std::int32_t c = GetColonneParNomInterne(l.GetColonneTri(k));
    if (c >= 0 && FColonnes.ColonnesTriNonAutorise.contains(c))
    {
      // A forbidden column gives the sort to the first displayed column.
      tri = FColonnes.RangsColonnesVisibles.empty() ? -1 : FColonnes.RangsColonnesVisibles[0];
      if (tri >= 0) l.SetColonneTri(k, GetNomInterneColonne(tri));
    }
    else if (c >= 0)
      tri = c;
    else if (tri >= 0)
      l.SetColonneTri(k, GetNomInterneColonne(tri));
  }
  if (!FContenu) return;
  FContenu->Trier(this, FColonneTri1, FColonneTri2);
  SauverColonnes();
  Actualiser(1);
}

// ---------------------------------------------------------------------------
// Row heights.

