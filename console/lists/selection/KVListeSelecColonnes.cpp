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
  return ALargeur < 0 ? -ScaleToDPI(-ALargeur) : ScaleToDPI(ALargeur);
}

bool ContientColonne(const std::vector<std::int32_t>& AListe, std::int32_t AValeur)
{
  return std::find(AListe.begin(), AListe.end(), AValeur) != AListe.end();
}

const char* const NOM_COLONNE_COCHE = "Check";
}  // namespace

// ---------------------------------------------------------------------------
// Definition.

void TListeSelec::DefinirColonnes(const std::vector<std::int32_t>& AColonnes, const std::vector<std::int32_t>& ALargeurs,
                                  const std::vector<std::int32_t>& AColonnesMasquees,
                                  const std::vector<std::string>& ANoms)
{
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
  std::int32_t derniereFlexible = -1;
  for (std::size_t i = 0; i < AColonnes.size(); ++i)
  {
    std::int32_t w = i < ALargeurs.size() ? ALargeurs[i] : 0;
    if (w != 0 && std::abs(w) < FLargeurMinColonne) w = w < 0 ? -FLargeurMinColonne : FLargeurMinColonne;
    const std::int32_t c = AColonnes[i];
    d.LargeursInitialesColonnes[c] = w;
    d.LargeursColonnes[c] = EchelleSignee(w);
    d.NomInterneColonnes[c] = i < ANoms.size() && !ANoms.empty() ? ANoms[i]
                                                                 : std::string(ClassName()) + "_" + std::to_string(c);
    if (w > 0) derniereFlexible = c;
  }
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
        FColonneTri2 = d.RangsColonnes[0] != FColonneTri1 ? d.RangsColonnes[0]
                       : d.RangsColonnes.size() > 1       ? d.RangsColonnes[1]
                                                          : -1;
        trisChanges |= 2;
      }
    }
  }

  CreerColonnesListe();
  if (FInitialise)
  {
    MettreAJourAffichage();
    RestaurerColonnes();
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

void TListeSelec::CreerColonnesListe()
{
  TKVSkinListe& l = *FListeChoix;
  const std::string tri1 = l.GetColonneTri(1), tri2 = l.GetColonneTri(2);
  l.BeginUpdate();
  l.ViderColonnes();
  const bool coche = AOption(OptionsListeSelec::ColonneCoche);
  if (coche) l.AjouterColonne(std::make_unique<TInfoColonneListeSelec>(this, NOM_COLONNE_COCHE, -1, 18, "", true));
  for (const std::int32_t c : FColonnes.RangsColonnes)
  {
    const auto i = FColonnes.LargeursInitialesColonnes.find(c);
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
  if (coche && l.ColCount() > 0) l.SetColWidths(0, ScaleToDPI(18));
  l.EndUpdate();
  if (!tri1.empty()) l.SetColonneTri(1, tri1);
  if (!tri2.empty()) l.SetColonneTri(2, tri2);
}

void TListeSelec::DefinirColonnesEditables(const std::vector<std::int32_t>& AEditables,
                                           const std::vector<std::int32_t>& ACreation)
{
  FColonnesEditables = AEditables;
  FColonnesCreation = ACreation;
  for (std::int32_t i = 0; i < FListeChoix->GetNombreColonnes(); ++i)
    if (auto* c = dynamic_cast<TInfoColonneListeSelec*>(FListeChoix->Grille().ColonneRang(i)))
      if (ContientColonne(AEditables, c->ColContenu()) || ContientColonne(ACreation, c->ColContenu())) c->SetEditable(true);
}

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

std::int32_t TListeSelec::GetColonneTitreTotaux() const
{
  if (FColonnes.NombreLignesTotal <= 0) return 0;
  for (const std::int32_t c : FColonnes.RangsColonnesVisibles)
    if (FColonnes.ColonnesTotal.contains(c)) return ColonneContenuVersListe(c);
  return FColonnes.RangsColonnesVisibles.empty() ? 0 : ColonneContenuVersListe(FColonnes.RangsColonnesVisibles[0]);
}

// ---------------------------------------------------------------------------
// Widths.

void TListeSelec::RepartirLargeursColonnes(std::int32_t ALargeur, std::int32_t ALargeurDonnee, std::int32_t ALargeurMin)
{
  if (!FOptionsDefinies) return;
  const bool utilisateur = AOption(OptionsListeSelec::ColonnesModifiables);
  const auto& d = FColonnes;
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
  const std::int32_t fixe = GetLargeurFixe();
  std::int64_t A = ALargeur - (ALargeurDonnee ? 0 : fixe);
  A = std::max<std::int64_t>(A, std::max(ALargeurMin, minimumWidth()) - fixe);
  A = std::max<std::int64_t>(A, F);
  A -= F;
  if (P <= 0) return;

  std::int64_t reste = A, donne = 0;
  std::int32_t derniere = -1;
  for (const std::int32_t c : d.RangsColonnesVisibles)
  {
    const auto i = d.LargeursInitialesColonnes.find(c);
    if (i == d.LargeursInitialesColonnes.end() || i->second <= 0) continue;
    const std::int32_t w = poids(c);
    auto s = static_cast<std::int64_t>(std::llround(static_cast<double>(A) * w / static_cast<double>(P)));
    // Below the narrowest column the spreading stops: the rest keep their widths.
    if (s < FLargeurMinColonne) break;
    s = std::min(s, reste);
    reste -= s;
    donne += s;
    derniere = c;
    FColonnes.LargeursColonnes[c] = static_cast<std::int32_t>(s);
    if (const std::int32_t col = ColonneContenuVersListe(c); col >= 0 && col < FListeChoix->ColCount())
      FListeChoix->SetColWidths(col, static_cast<std::int32_t>(s));
  }
  if (derniere >= 0 && donne != A)
  {
    // What rounding left goes to the last flexible column.
    std::int32_t& w = FColonnes.LargeursColonnes[derniere];
    w += static_cast<std::int32_t>(A - donne);
    if (const std::int32_t col = ColonneContenuVersListe(derniere); col >= 0 && col < FListeChoix->ColCount())
      FListeChoix->SetColWidths(col, std::max(1, w));
  }
}

void TListeSelec::ListeChoixColWidthsChanged(TObject*)
{
  // Only a border dragged by the user: the frame's own widths come through here too.
  if (FListeChoix->Grille().EtatGeste() != 2) return;
  LireLargeursUtilisateur();
}

void TListeSelec::LireLargeursUtilisateur()
{
  TKVSkinListe& l = *FListeChoix;
  l.SetOnColWidthsChanged(nullptr);
  const auto& visibles = FColonnes.RangsColonnesVisibles;
  const bool propres = AOption(OptionsListeSelec::LargeursPropres);
  if (!visibles.empty())
  {
    const std::int32_t derniere = visibles.back();
    std::int32_t T = 0, R = 0;
    for (const std::int32_t c : visibles) T += std::abs(FColonnes.LargeursColonnes[c]);
    for (const std::int32_t c : visibles)
    {
      const std::int32_t col = ColonneContenuVersListe(c);
      if (col < 0 || col >= l.ColCount()) continue;
      const bool flexible = FColonnes.LargeursInitialesColonnes[c] >= 0;
      if (c == derniere && !propres) continue;
      if (flexible) FColonnes.LargeursColonnes[c] = l.GetColWidths(col);
      if (c != derniere) R += l.GetColWidths(col);
    }
    if (propres)
      Redimensionner(0);
    else if (const std::int32_t col = ColonneContenuVersListe(derniere); col >= 0 && col < l.ColCount())
    {
      // The last column absorbs the change; when it has no room left it keeps 20 pixels
      // and the frame grows.
      const std::int32_t actuelle = l.GetColWidths(col);
      std::int32_t w = T - R;
      const bool grandir = w < std::min(20, actuelle);
      if (grandir) w = 20;
      FColonnes.LargeursColonnes[derniere] = w;
      l.SetColWidths(col, w);
      if (grandir) Redimensionner(0);
    }
  }
  l.SetOnColWidthsChanged([this](TObject* S) { ListeChoixColWidthsChanged(S); });
  if (FSurChangementColonnes) FSurChangementColonnes(this);
  SauverColonnes();
}

bool TListeSelec::ListeChoixSurAutoriserChangerTailleColonne(std::int32_t ACol)
{
  const std::int32_t c = ColonneListeVersContenu(ACol);
  if (c < 0) return false;
  const auto i = FColonnes.LargeursInitialesColonnes.find(c);
  return i == FColonnes.LargeursInitialesColonnes.end() || i->second >= 0;
}

bool TListeSelec::ListeChoixActionPersoColonne(TObject*, TActionPersoColonne AAction)
{
  if (!AOption(OptionsListeSelec::ColonnesModifiables) || AAction != pcParDefaut) return true;
  for (auto& [c, w] : FColonnes.LargeursColonnes) w = EchelleSignee(FColonnes.LargeursInitialesColonnes[c]);
  for (const std::int32_t c : FColonnes.RangsColonnesVisibles)
    if (const std::int32_t col = ColonneContenuVersListe(c); col >= 0 && col < FListeChoix->ColCount())
      FListeChoix->SetColWidths(col, std::max(1, std::abs(FColonnes.LargeursColonnes[c])));
  return false;
}

void TListeSelec::ListeChoixCalcColWidth(TObject*, std::int32_t ACol, std::int32_t&, bool& AAccept)
{
  const std::int32_t c = ColonneListeVersContenu(ACol);
  AAccept = c >= 0 && FContenu && FContenu->AutoriserCalculLargeurColonne(c);
}

// ---------------------------------------------------------------------------
// Moves.

bool TListeSelec::ListeChoixSurAutoriserDeplacementColonne(TObject*, std::int32_t ACol, std::int32_t APosColDest)
{
  const std::int32_t N = FListeChoix->NombreColonnesFigees();
  bool r = !AOption(OptionsListeSelec::ColonneCoche) || (ACol > 0 && APosColDest > 0);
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
  RelireColonnesDeLaGrille(false);
  if (FOnChangeCumuls)
  {
    std::vector<std::int32_t> cumuls;
    const std::int32_t n = FListeChoix->NombreColonnesFigees();
    for (std::int32_t p = 0; p < n; ++p)
      if (const std::int32_t c = ColonneListeVersContenu(p); c >= 0) cumuls.push_back(c);
    FOnChangeCumuls(this, cumuls);
  }
  if (!AOption(OptionsListeSelec::LargeursPropres)) RepartirLargeursColonnes(FListeChoix->width(), 0, 0);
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
  d.ColonnesCacheesVisibles = d.ColonnesCachees;
  std::int32_t premiereTotal = -1;
  // The grid's columns in the user's order; the check column first when there is one.
  for (std::int32_t i = 0; i < g.NombreColonnes(); ++i)
  {
    TAbstractInfoColonne* col = g.ColonneRang(i);
    if (!col || col->Nom == NOM_COLONNE_COCHE) continue;
    const std::int32_t c = GetColonneParNomInterne(col->Nom);
    if (c < 0) continue;
    d.RangsColonnes.push_back(c);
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
  if (d.NombreColonnesFixes > 0)
    FListeChoix->SetFixedCols(std::min(d.NombreColonnesFixes, static_cast<std::int32_t>(d.RangsColonnesVisibles.size()) - 1) +
                              (AOption(OptionsListeSelec::ColonneCoche) ? 1 : 0));
  if (d.NombreLignesTotal > 0) FListeChoix->ZonesFixes().SetNombreFixedBottomRows(premiereTotal >= 0 ? d.NombreLignesTotal : 0);
}

// ---------------------------------------------------------------------------
// Persistence.

namespace
{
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
  montrer(false);
}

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
  const std::int32_t nombreTris = l.NombreTris();
  const bool applique = l.ChargerColonnes(*FPersistanceColonnes, PartiesDepuisDrapeaux(DrapeauxPersistance()));
  if (!FColonnesCumulables.empty() && l.NombreNiveaux() != FNombreNiveaux)
  {
    l.SetNombreNiveaux(FNombreNiveaux);
    if (l.NiveauCourant() > FNombreNiveaux) l.SetNiveauCourant(FNombreNiveaux);
  }
  if (applique) RelireColonnesDeLaGrille(AOption(OptionsListeSelec::ColonnesModifiables));
  if (EstTrie())
  {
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
  if (c < 0 || FColonnes.ColonnesTriNonAutorise.contains(c)) return false;
  return !FContenu || FContenu->AutoriserTri(this, c, APoint);
}

void TListeSelec::ListeChoixSurTrierColonnes(TObject*, std::uint8_t ATrisChanges)
{
  TKVSkinListe& l = *FListeChoix;
  for (std::int32_t k = 1; k <= 2; ++k)
  {
    if (!(ATrisChanges & (1u << (k - 1)))) continue;
    std::int32_t& tri = k == 1 ? FColonneTri1 : FColonneTri2;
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

void TListeSelec::AjusterHauteurLigne(std::int32_t ALigne, bool ACacher)
{
  if (!FContenu) return;
  TKVSkinListe& l = *FListeChoix;
  TKovalinListe& g = l.Grille();
  std::int32_t h = FContenu->GetHauteurLigne(this, ALigne);
  std::int32_t E = 0;
  const std::int32_t rang = GetRangDansListe(ALigne);
  if (rang < 0 || rang >= l.RowCount()) return;
  for (const std::int32_t c : FColonnes.RangsColonnes)
  {
    TypeOptionsAffichageCellule o(&g, ALigne, false);
    bool ligneEntiere = false;
    if (std::uint32_t numero = 0; FContenu->LigneVersNumero(ALigne, numero) && g.Interfaceur())
    {
      TypeInfoCumul cumul;
      if (g.Interfaceur()->GetInfoCumul(numero, cumul) &&
          (cumul.DessinCumul == dcLigne || cumul.DessinCumul == dcLigneCustom))
        ligneEntiere = true;
    }
    o.FusionLigneEntiere = ligneEntiere;
    if (!FContenu->GetOptionsAffichageCellule(this, c, ALigne, o)) continue;
    // A block of merged rows is measured on its first row only.
    const auto [premiere, derniere] = o.RowsViewAFusionner;
    if (premiere != derniere && ALigne != premiere) continue;
    std::int32_t col = ColonneContenuVersListe(c);
    if (col < 0) continue;
    auto* colonne = dynamic_cast<TInfoColonneListeSelec*>(g.ColonneAffichee(col));
    if (!colonne) continue;
    const TRect cellule = colonne->RectangleFusionne(o, rang, g.CellRect(col, rang, false), col);
    std::int32_t hauteurFusion = 0;
    if (premiere != derniere)
    {
      for (std::int32_t x = premiere; x <= derniere; ++x) hauteurFusion += FContenu->GetHauteurLigne(this, x);
      E = std::max(E, hauteurFusion - g.RowHeight(rang));
    }
    if (!o.AppliquerHauteurLigneDefaut)
    {
      const std::int32_t largeur = std::max(1, cellule.Width() - o.MargeGauche);
      const std::string texte = FContenu->GetTexteCellule(this, c, ALigne);
      const std::int32_t t = o.AfficherEnHtml() ? g.GetHauteurHtml(largeur, texte) : g.GetHauteurTexte(largeur, texte);
      h = std::max(h, t);
    }
    h = std::max(h, hauteurFusion);
  }
  if (h - E != g.RowHeight(rang))
  {
    if (ACacher) l.setUpdatesEnabled(false);
    l.SetRowHeights(rang, h - E);
    if (ACacher) l.setUpdatesEnabled(true);
  }
}

void TListeSelec::AjusterHauteursLignes()
{
  for (std::int32_t ligne = 0; ligne < FNbLignes; ++ligne) AjusterHauteurLigne(ligne, true);
  FListeChoix->show();
  if (FListeChoix->isVisible() && FListeChoix->isEnabled()) FListeChoix->Grille().setFocus();
}
