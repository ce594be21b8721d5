// The grid's columns (TColonnesListe): the three tables, showing, hiding and moving
// columns, their widths, the arrangement applied and written to the owner's store, and
// the title groups.
#include "console/lists/grid/KVColonnesListe.h"

#include <algorithm>

#include "console/lists/KVSkinListe.h"

// Works on one set of columns seen through three tables: FCreation owns the descriptors, while
// FOrdre and FAffichage hold borrowed pointers to them. A column's number is its place in
// FCreation plus one, so showing or moving it leaves the number unchanged. Showing and moving by
// number change a table, derive the display order again from the user order, then have the grid
// rebuild. AppliquerColonnes builds on those steps to reach an arrangement given by names,
// creating absent columns through the factory. SauverColonnes and EcrireColonnes go the other way,
// from the tables to a store.
TColonnesListe::TColonnesListe(TKovalinListe& AGrille) : FGrille(AGrille) {}

TColonnesListe::~TColonnesListe() = default;

// The two borrowed tables are emptied before FCreation destroys the descriptors, so neither holds
// a dead pointer. Numbering starts again from 1 with the next column added. Group labels stay, and
// the grid is not asked to rebuild here.
void TColonnesListe::Vider()
{
  FOrdre.clear();
  FAffichage.clear();
  FCreation.clear();
  FGroupesTitres.clear();
}

// The save must come first, because it takes both the store and the known names from the utility.
// Clearing the pointer makes a second call do nothing.
void TColonnesListe::DetacherUtilitaire()
{
  if (!FUtilitaire) return;
  SauverColonnes();
  FUtilitaire->Detacher();
  FUtilitaire = nullptr;
}

// Both positions are display indexes from 0, and the moved column lands on the far side of the one
// it replaces. With user order A, X, B, C and X hidden, moving 0 to 2 gives B, C, A on display and
// X, B, C, A in the user order. Moving 2 to 0 instead gives C, A, X, B. The grid is not asked to
// rebuild here.
void TColonnesListe::DeplacerAffichee(std::int32_t AFrom, std::int32_t ATo)
{
  const auto n = static_cast<std::int32_t>(FAffichage.size());
  if (AFrom < 0 || AFrom >= n || ATo < 0 || ATo >= n) return;
  TAbstractInfoColonne* a = FAffichage[static_cast<std::size_t>(AFrom)];
  TAbstractInfoColonne* b = FAffichage[static_cast<std::size_t>(ATo)];
  const auto ia = std::find(FOrdre.begin(), FOrdre.end(), a), ib = std::find(FOrdre.begin(), FOrdre.end(), b);
  if (ia == FOrdre.end() || ib == FOrdre.end()) return;
  // Kept as an offset because erasing from FOrdre below invalidates the iterator ib.
  const auto posB = ib - FOrdre.begin();
  FAffichage.erase(FAffichage.begin() + AFrom);
  FAffichage.insert(FAffichage.begin() + ATo, a);
  FOrdre.erase(ia);
  FOrdre.insert(FOrdre.begin() + std::min<std::ptrdiff_t>(posB, static_cast<std::ptrdiff_t>(FOrdre.size())), a);
}

// ALibelle is left untouched when the group has no label.
bool TColonnesListe::LibelleGroupe(std::uint32_t AGroupe, std::string& ALibelle) const
{
  const auto i = FLibellesGroupes.find(AGroupe);
  if (i == FLibellesGroupes.end()) return false;
  ALibelle = i->second;
  return true;
}

TAbstractInfoColonne* TColonnesListe::ColonneParNumero(std::int32_t ANumero) const
{
  // Number 1 is entry 0. The -1 that NumeroColonne gives for an unknown name falls out of range
  // and yields nullptr, so callers can chain the two.
  return ANumero >= 1 && ANumero <= NombreColonnes() ? FCreation[static_cast<std::size_t>(ANumero) - 1].get() : nullptr;
}

TAbstractInfoColonne* TColonnesListe::ColonneRang(std::int32_t AIndex) const
{
  return AIndex >= 0 && AIndex < static_cast<std::int32_t>(FOrdre.size()) ? FOrdre[static_cast<std::size_t>(AIndex)] : nullptr;
}

TAbstractInfoColonne* TColonnesListe::ColonneAffichee(std::int32_t AIndex) const
{
  return AIndex >= 0 && AIndex < static_cast<std::int32_t>(FAffichage.size()) ? FAffichage[static_cast<std::size_t>(AIndex)]
                                                                            : nullptr;
}

// Finds hidden columns too, unlike ColonneAfficheeParNom, which looks through the displayed ones.
TAbstractInfoColonne* TColonnesListe::ColonneRangParNom(const std::string& ANom) const
{
  for (auto* c : FOrdre)
    if (c->Nom == ANom) return c;
  return nullptr;
}

TAbstractInfoColonne* TColonnesListe::ColonneAfficheeParNom(const std::string& ANom) const
{
  for (auto* c : FAffichage)
    if (c->Nom == ANom) return c;
  return nullptr;
}

// Searches the owning table, so a column left out of the user order is still found. If two columns
// share a name, the first created wins.
std::int32_t TColonnesListe::NumeroColonne(const std::string& ANom) const
{
  for (const auto& c : FCreation)
    if (c->Nom == ANom) return c->Numero;
  return -1;
}

std::int32_t TColonnesListe::IndexParNumero(const std::vector<TAbstractInfoColonne*>& ATable, std::int32_t ANumero) const
{
  for (std::size_t i = 0; i < ATable.size(); ++i)
    if (ATable[i]->Numero == ANumero) return static_cast<std::int32_t>(i);
  return -1;
}

// Gives -1 or a position from 1, never 0, which is why EstAffichee can test for >= 0.
std::int32_t TColonnesListe::PositionAffichage(std::int32_t ANumero) const
{
  const std::int32_t i = IndexParNumero(FAffichage, ANumero);
  return i < 0 ? -1 : i + 1;
}

std::int32_t TColonnesListe::PositionRang(std::int32_t ANumero) const
{
  const std::int32_t i = IndexParNumero(FOrdre, ANumero);
  return i < 0 ? -1 : i + 1;
}

// AColonne must not be null. The new column goes last in both orders and starts displayed.
std::int32_t TColonnesListe::AjouterColonne(std::unique_ptr<TAbstractInfoColonne> AColonne)
{
  // Taken before the move below empties AColonne.
  TAbstractInfoColonne* c = AColonne.get();
  FCreation.push_back(std::move(AColonne));
  // Read after the push, so the count is the new column's own number.
  c->Numero = NombreColonnes();
  c->ORBStringList = &FGrille;
  // A width that came from the store is kept; the default scaled to the screen is for the others.
  if (!c->LargeurLuePersistance()) c->Largeur = c->GetLargeurDefaultAuDPI();
  FOrdre.push_back(c);
  FAffichage.push_back(c);
  FGrille.ReconstruireColonnes();
  return NombreColonnes();
}

// Walks the user order and keeps what is both allowed and already displayed. It can drop a column
// from the display but never adds one.
void TColonnesListe::ReordonnerColonnesAffichees()
{
  std::vector<TAbstractInfoColonne*> r;
  for (auto* c : FOrdre)
    if (c->Autorisee && std::find(FAffichage.begin(), FAffichage.end(), c) != FAffichage.end()) r.push_back(c);
  FAffichage = std::move(r);
}

void TColonnesListe::AfficherColonne(std::int32_t ANumero, bool AVisible)
{
  // Done before the tables change, while the display order is still the one the grid was built
  // with.
  FGrille.MemoriserLargeursEnAttente();
  TAbstractInfoColonne* c = ColonneParNumero(ANumero);
  if (c)
  {
    const bool affichee = EstAffichee(ANumero);
    if (AVisible && !affichee && c->Autorisee)
    {
      // Appended at the end first, since the reordering keeps just what FAffichage already holds.
      // With order A, B, C and A, C shown, showing B gives A, C, B, then A, B, C.
      FAffichage.push_back(c);
      ReordonnerColonnesAffichees();
      FGrille.ReconstruireColonnes();
    }
    else if (!AVisible && affichee && !c->ToujoursVisible)
    {
      FAffichage.erase(FAffichage.begin() + IndexParNumero(FAffichage, ANumero));
      FGrille.ReconstruireColonnes();
    }
  }
  // Announced for any request to hide, even if the column is unknown, already hidden or must stay
  // visible.
  if (!AVisible) FGrille.AnnoncerColonneCachee();
}

void TColonnesListe::AfficherColonne(const std::string& ANom, bool AVisible)
{
  const std::int32_t n = NumeroColonne(ANom);
  // An unknown name skips the numbered overload, so the hiding request is announced here instead.
  if (n > 0)
    AfficherColonne(n, AVisible);
  else if (!AVisible)
    FGrille.AnnoncerColonneCachee();
}

// ARang counts from 1 over the user order, hidden columns included. A rank of 0 or less, or a
// number absent from that order, changes nothing.
void TColonnesListe::DeplacerColonne(std::int32_t ANumero, std::int32_t ARang)
{
  FGrille.MemoriserLargeursEnAttente();
  const std::int32_t i = IndexParNumero(FOrdre, ANumero);
  if (ARang <= 0 || i < 0) return;
  // A rank past the end means last: with 5 columns, rank 9 becomes index 4.
  const std::int32_t cible = std::min<std::int32_t>(ARang, static_cast<std::int32_t>(FOrdre.size())) - 1;
  if (cible == i) return;
  TAbstractInfoColonne* c = FOrdre[static_cast<std::size_t>(i)];
  FOrdre.erase(FOrdre.begin() + i);
  // The target is the final index, so it needs no correction after the erase. In A, B, C, D,
  // moving A to rank 3 leaves B, C, D, then inserts at 2 to give B, C, A, D.
  FOrdre.insert(FOrdre.begin() + cible, c);
  ReordonnerColonnesAffichees();
  FGrille.ReconstruireColonnes();
}

void TColonnesListe::DeplacerColonneNom(const std::string& ANom, std::int32_t ARang)
{
  DeplacerColonne(NumeroColonne(ANom), ARang);
}

std::int32_t TColonnesListe::LargeurColonne(std::int32_t ANumero) const
{
  if (const TAbstractInfoColonne* c = ColonneParNumero(ANumero)) return c->Largeur;
  // For a number without a descriptor, the grid's own column at that place answers.
  return FGrille.ColWidth(ANumero - 1);
}

// The descriptor takes the width even when the column is hidden, so it is there when the column is
// shown again.
void TColonnesListe::SetLargeurColonne(std::int32_t ANumero, std::int32_t ALargeur)
{
  TAbstractInfoColonne* c = ColonneParNumero(ANumero);
  if (!c) return;
  c->Largeur = ALargeur;
  const std::int32_t k = IndexParNumero(FAffichage, ANumero);
  // The display index can be past the columns the grid currently has, hence the second test.
  if (k >= 0 && k < FGrille.ColCount()) FGrille.SetColWidth(k, ALargeur);
}

// Both vectors run in parallel and a difference in size cancels the call. Unknown numbers are
// skipped. Columns not listed leave both orders but stay owned and keep their numbers. Each number
// should come once, since repeats are not filtered.
void TColonnesListe::SetOrdreColonnes(const std::vector<std::int32_t>& ANumeros, const std::vector<bool>& AAffichees)
{
  if (ANumeros.size() != AAffichees.size()) return;
  FGrille.MemoriserLargeursEnAttente();
  FOrdre.clear();
  FAffichage.clear();
  for (std::size_t i = 0; i < ANumeros.size(); ++i)
  {
    TAbstractInfoColonne* c = ColonneParNumero(ANumeros[i]);
    if (!c) continue;
    FOrdre.push_back(c);
    if (AAffichees[i]) FAffichage.push_back(c);
  }
  FGrille.SetColCount(static_cast<std::int32_t>(FAffichage.size()));
}

void TColonnesListe::DefinirColonneCreation(std::int32_t ANumero, std::int32_t APosition)
{
  // A position outside the present list is ignored; the list is not extended.
  if (APosition >= 1 && static_cast<std::size_t>(APosition) <= FColonnesCreation.size())
    FColonnesCreation[static_cast<std::size_t>(APosition) - 1] = ANumero;
}

std::vector<std::string> TColonnesListe::NomsColonnesOrdre() const
{
  std::vector<std::string> r;
  for (auto* c : FOrdre) r.push_back(c->Nom);
  return r;
}

std::vector<std::string> TColonnesListe::NomsColonnesAffichees() const
{
  std::vector<std::string> r;
  for (auto* c : FAffichage) r.push_back(c->Nom);
  return r;
}

void TColonnesListe::AppliquerColonnes(const std::vector<std::pair<std::string, bool>>& AListe)
{
  std::vector<std::pair<std::string, bool>> l = AListe;
  // Fixed columns stay shown: the first hidden pairs are shown until enough are.
  std::int32_t visibles = 0;
  // With two fixed columns and A hidden, B shown, C hidden, the count starts at 1. A is turned
  // visible to make 2, and C stays hidden.
  for (const auto& p : l) visibles += p.second ? 1 : 0;
  for (auto& p : l)
    if (visibles < FGrille.FixedCols() && !p.second)
    {
      p.second = true;
      ++visibles;
    }
  // The matching false call follows the loop, so the skips inside must remain continue and not
  // return.
  FGrille.AnnoncerMiseAJourColonnes(true);
  bool change = false;
  for (std::size_t i = 0; i < l.size(); ++i)
  {
    const auto& [nom, visible] = l[i];
    const auto rang = static_cast<std::int32_t>(i) + 1;
    std::int32_t n = NumeroColonne(nom);
    if (n < 0 && FFabrique)
    {
      std::unique_ptr<TAbstractInfoColonne> c = FFabrique(nom);
      if (!c) continue;
      c->SetEditable(c->GetEditable() && (!FUtilitaire || FUtilitaire->EstEditable(nom)));
      if (FUtilitaire) c->LargeurMM = FUtilitaire->GetLargeurMM(nom);
      // A column that already has a number is not added a second time.
      if (c->Numero == 0) AjouterColonne(std::move(c));
      n = NumeroColonne(nom);
    }
    if (n < 0) continue;
    // Compared before AfficherColonne, after which the two states would normally agree.
    change = change || EstAffichee(n) != visible;
    AfficherColonne(n, visible);
    const std::int32_t p = PositionRang(n);
    // Working from left to right, a move to rank i + 1 leaves the earlier ranks alone. From A, B,
    // C to C, A, B, one move is enough: C goes from index 2 to 0, and A and B are then in place.
    if (p != rang)
    {
      DeplacerColonne(n, rang);
      FGrille.AnnoncerColonneDeplacee(p - 1, static_cast<std::int32_t>(i));
    }
  }
  FGrille.AnnoncerMiseAJourColonnes(false);
  // Sent after the update has closed, and for a change of visibility; moves alone do not trigger
  // it.
  if (change && FGrille.Interfaceur())
    if (const TypeSurColonnesAffichees e = FGrille.Interfaceur()->GetSurColonnesAffichees()) e(NomsColonnesAffichees());
}

void TColonnesListe::SauverColonnes()
{
  if (!FUtilitaire) return;
  IPersistanceColonnes* s = FUtilitaire->GetPersistance();
  if (!s) return;
  // Names the utility knows but the list lacks keep a place among the ranks. A list A, B merged
  // with A, X, B gives X rank 2 and B rank 3.
  const std::vector<std::string> noms = FusionnerOrdreColonnes(NomsColonnesOrdre(), FUtilitaire->GetNomsColonnes());
  for (std::size_t i = 0; i < noms.size(); ++i) s->DefinirRang(noms[i], static_cast<std::int32_t>(i) + 1);
  // Whether columns are allowed or editable is not part of this save.
  EcrireColonnes(*s, TPartiesColonnes{pcRangs, pcLargeurs, pcVisibilite, pcTri, pcColonnesFigees, pcNiveaux});
}

void TColonnesListe::EcrireColonnes(IPersistanceColonnes& APersistance, TPartiesColonnes AParties)
{
  IPersistanceColonnes& s = APersistance;
  s.DefinirLargeurCaractere(FGrille.ExtentZero().cx);
  for (std::size_t i = 0; i < FOrdre.size(); ++i)
  {
    TAbstractInfoColonne* c = FOrdre[i];
    // Widths are written just when the grid lets the user resize columns.
    if (AParties.Contient(pcLargeurs) && FGrille.Options().Contient(goColSizing)) s.DefinirLargeur(c->Nom, c->Largeur, c->LargeurMM);
    // With a utility the ranks were written from the merged order.
    if (AParties.Contient(pcRangs) && !FUtilitaire) s.DefinirRang(c->Nom, static_cast<std::int32_t>(i) + 1);
    if (AParties.Contient(pcVisibilite)) s.DefinirVisible(c->Nom, EstAffichee(c->Numero));
    if (AParties.Contient(pcAutorisee)) s.DefinirAutorisee(c->Nom, c->Autorisee);
    if (AParties.Contient(pcEditable)) s.DefinirEditable(c->Nom, c->GetEditable());
    if (AParties.Contient(pcTri))
    {
      // The container's sort keys 1 .. NombreTris hold column names.
      std::int32_t position = -1;
      if (TKVCustomSkinListe* conteneur = FGrille.Conteneur())
        for (std::int32_t k = 1; k <= conteneur->NombreTris() && position < 0; ++k)
          if (conteneur->GetColonneTri(k) == c->Nom) position = k;
      IInterfaceurListe* source = FGrille.Interfaceur();
      // Sort keys count from 1 and directions from 0, so key 2 reads entry 1. Without a source, or
      // for an unsorted column, the direction is 0.
      const std::int32_t sens = source && position > 0 ? source->GetSensTris()[static_cast<std::size_t>(position - 1)] : 0;
      s.DefinirTri(c->Nom, position > 0, position, source != nullptr, sens);
    }
  }
  if (AParties.Contient(pcColonnesFigees)) s.DefinirNombreColonnesFigees(FGrille.Conteneur() ? FGrille.Conteneur()->NombreColonnesFigees() : 0);
  if (AParties.Contient(pcNiveaux)) s.DefinirNiveaux(FGrille.NombreNiveaux(), FGrille.Conteneur() ? FGrille.Conteneur()->NiveauCourant() : 0);
}

// Row 1 and column Prix give 1##Prix. The row is written as a number and cannot contain the
// separator, so two different pairs never share a key.
std::string TColonnesListe::CleGroupeTitre(std::int32_t ALigne, const std::string& ANom)
{
  return std::to_string(ALigne) + "##" + ANom;
}

void TColonnesListe::DefinirGroupeTitre(const std::string& ANom, std::uint32_t AGroupe, std::int32_t ALigne)
{
  FGroupesTitres[CleGroupeTitre(ALigne, ANom)] = AGroupe;
  FGrille.ReconstruireColonnes();
}

// 0 means no group, so a column explicitly put in group 0 reads the same as one never set.
std::uint32_t TColonnesListe::GetGroupeTitre(const std::string& ANom, std::int32_t ALigne) const
{
  auto i = FGroupesTitres.find(CleGroupeTitre(ALigne, ANom));
  return i == FGroupesTitres.end() ? 0 : i->second;
}
