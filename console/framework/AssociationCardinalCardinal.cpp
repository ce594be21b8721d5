/*
 * Associations live in storage slots that keep their place, while arrays of slot numbers give them
 * their order: by key, and by value then key when the reverse lookup is on. Reads and writes
 * bisect an index, then go through it to the slot. Insertion, change and removal keep the indexes
 * in step over their first FCount positions, and removed slots wait in a list of holes for reuse.
 * The walks keep their cursors in the object itself, so two walks over the keys cannot be nested.
 */
#include "console/framework/AssociationCardinalCardinal.h"

KV_CLASSE_IMPL(TAssociationCardinalCardinal_BASE)
KV_CLASSE_IMPL(TAssociationCardinalCardinal)

namespace
{
// Compares rather than subtracts, because an unsigned difference wraps: 0 against 3000000000 must
// give -1, but the difference would be 1294967296.
std::int32_t Comparer(std::uint32_t A, std::uint32_t B) { return A < B ? -1 : (A > B ? 1 : 0); }
}  // namespace

TAssociationCardinalCardinal_BASE::TAssociationCardinalCardinal_BASE(std::uint32_t AValeurDefaut, bool ACleUnique,
                                                                     bool ALibererValeurs, bool ALookupInverse)
    : TObjetInterfacable(false),
      FCleUnique(ACleUnique),
      FLibererValeurs(ALibererValeurs),
      FLookupInverse(ALookupInverse),
      FValeurDefaut(AValeurDefaut)
{
}

TAssociationCardinalCardinal_BASE::~TAssociationCardinalCardinal_BASE() { Vider(); }

void TAssociationCardinalCardinal_BASE::LibererValeur(std::uint32_t) {}

const TAssociationCardinalCardinal_BASE::TAssoc& TAssociationCardinalCardinal_BASE::ParCle(std::int32_t APosition) const
{
  return FStockage[static_cast<std::size_t>(FIndexCle[static_cast<std::size_t>(APosition)])];
}

const TAssociationCardinalCardinal_BASE::TAssoc& TAssociationCardinalCardinal_BASE::ParValeur(
    std::int32_t APosition) const
{
  return FStockage[static_cast<std::size_t>(FIndexValeur[static_cast<std::size_t>(APosition)])];
}

// Bisection over the first FCount entries; the match (leftmost for the searches that go
// on to the left) or the insertion point.
std::int32_t TAssociationCardinalCardinal_BASE::Chercher(TRecherche AType, std::uint32_t ACle, std::uint32_t AValeur,
                                                         bool& ATrouve) const
{
  const bool parValeur = AType == TRecherche::Valeur || AType == TRecherche::ValeurCle;
  // These searches can match one entry at most, so the first equality settles them. The others may
  // meet a run of equal entries and go on to its left end.
  const bool arretEgalite = AType == TRecherche::CleValeur || AType == TRecherche::ValeurCle ||
                            (AType == TRecherche::Cle && FCleUnique);
  std::int32_t lo = 0, hi = FCount - 1;
  ATrouve = false;
  while (hi >= lo)
  {
    const std::int32_t mid = (lo + hi) / 2;
    const TAssoc& a = parValeur ? ParValeur(mid) : ParCle(mid);
    std::int32_t c = 0;
    switch (AType)
    {
      case TRecherche::Cle: c = Comparer(ACle, a.Cle); break;
      case TRecherche::Valeur: c = Comparer(AValeur, a.Valeur); break;
      case TRecherche::CleValeur:
        c = Comparer(ACle, a.Cle);
        if (c == 0) c = Comparer(AValeur, a.Valeur);
        break;
      case TRecherche::ValeurCle:
        c = Comparer(AValeur, a.Valeur);
        if (c == 0) c = Comparer(ACle, a.Cle);
        break;
    }
    // With keys 10, 20, 30, searching 25 tries position 1, then 2, and ends with lo = 2, where 25
    // would be inserted. Searching 20 with unique keys matches at position 1: hi becomes 0 and lo
    // becomes 1, which ends the loop on the match.
    if (c > 0)
      lo = mid + 1;
    else
    {
      hi = mid - 1;
      if (c == 0)
      {
        ATrouve = true;
        if (arretEgalite) lo = mid;
      }
    }
  }
  return lo;
}

void TAssociationCardinalCardinal_BASE::InsererIndex(std::vector<std::int32_t>& AIndex, std::int32_t APosition,
                                                     std::int32_t ANombre, std::int32_t ASlot)
{
  // The array may be longer than the ANombre entries that count, so it grows only when they fill
  // it. Inserting slot 2 at position 1 of {4, 7, 9} gives {4, 2, 7, 9}.
  if (ANombre >= static_cast<std::int32_t>(AIndex.size())) AIndex.resize(AIndex.size() + 20);
  std::move_backward(AIndex.begin() + APosition, AIndex.begin() + ANombre, AIndex.begin() + ANombre + 1);
  AIndex[static_cast<std::size_t>(APosition)] = ASlot;
}

void TAssociationCardinalCardinal_BASE::RetirerIndex(std::vector<std::int32_t>& AIndex, std::int32_t APosition,
                                                     std::int32_t ANombre)
{
  // The array keeps its size; the last counted position holds a leftover until the caller lowers
  // FCount.
  std::move(AIndex.begin() + APosition + 1, AIndex.begin() + ANombre, AIndex.begin() + APosition);
}

void TAssociationCardinalCardinal_BASE::SetValeur(std::uint32_t ACle, std::uint32_t AValeur)
{
  bool trouve;
  const std::int32_t p = Chercher(TRecherche::Cle, ACle, 0, trouve);
  // The default value is not stored by this path, so an absent key and a key set to the default
  // read the same. When the key is absent, p is already its insertion point.
  if (AValeur != FValeurDefaut)
  {
    if (!trouve)
      Inserer(ACle, AValeur, p);
    else if (ParCle(p).Valeur != AValeur)
      Changer(p, AValeur);
  }
  else if (trouve)
    Retirer(p);
}

std::uint32_t TAssociationCardinalCardinal_BASE::GetValeur(std::uint32_t ACle) const
{
  bool trouve;
  const std::int32_t p = Chercher(TRecherche::Cle, ACle, 0, trouve);
  return trouve ? ParCle(p).Valeur : FValeurDefaut;
}

std::int32_t TAssociationCardinalCardinal_BASE::SlotDe(std::uint32_t ACle) const
{
  bool trouve;
  const std::int32_t p = Chercher(TRecherche::Cle, ACle, 0, trouve);
  return trouve ? FIndexCle[static_cast<std::size_t>(p)] : -1;
}

bool TAssociationCardinalCardinal_BASE::ExisteCle(std::uint32_t ACle) const
{
  bool trouve;
  Chercher(TRecherche::Cle, ACle, 0, trouve);
  return trouve;
}

void TAssociationCardinalCardinal_BASE::Inserer(std::uint32_t ACle, std::uint32_t AValeur, std::int32_t APosition)
{
  std::int32_t slot;
  // As many slots used as associations means there is no hole to fill, so a new slot is taken at
  // the end. Otherwise the hole made last is reused.
  if (FTrous.empty() || FNbUtilises == FCount)
  {
    if (FNbUtilises >= static_cast<std::int32_t>(FStockage.size())) FStockage.resize(FStockage.size() + 20);
    slot = FNbUtilises++;
  }
  else
  {
    slot = FTrous.back();
    FTrous.pop_back();
  }
  FStockage[static_cast<std::size_t>(slot)] = {ACle, AValeur};
  std::int32_t pv = 0;
  bool trouve;
  // Both positions and both insertions count on the old FCount, which is why it is raised last.
  if (FLookupInverse) pv = Chercher(TRecherche::ValeurCle, ACle, AValeur, trouve);
  InsererIndex(FIndexCle, APosition, FCount, slot);
  if (FLookupInverse) InsererIndex(FIndexValeur, pv, FCount, slot);
  ++FCount;
}

void TAssociationCardinalCardinal_BASE::Changer(std::int32_t APosition, std::uint32_t AValeur)
{
  const std::int32_t slot = FIndexCle[static_cast<std::size_t>(APosition)];
  TAssoc& a = FStockage[static_cast<std::size_t>(slot)];
  // With unique keys and no reverse lookup, no order depends on the value, so overwriting it in
  // the slot is enough.
  if (!FCleUnique || FLookupInverse)
  {
    bool trouve;
    std::int32_t pv = 0;
    // The slot must still hold the old value here, since the value index is sorted by it and the
    // search compares with it. The new value is written only once both indexes are rebuilt.
    if (FLookupInverse) pv = Chercher(TRecherche::ValeurCle, a.Cle, a.Valeur, trouve);
    RetirerIndex(FIndexCle, APosition, FCount);
    if (FLookupInverse) RetirerIndex(FIndexValeur, pv, FCount);
    --FCount;  // the searches below run over the others
    const std::int32_t pc = Chercher(TRecherche::CleValeur, a.Cle, AValeur, trouve);
    if (FLookupInverse) pv = Chercher(TRecherche::ValeurCle, a.Cle, AValeur, trouve);
    InsererIndex(FIndexCle, pc, FCount, slot);
    if (FLookupInverse) InsererIndex(FIndexValeur, pv, FCount, slot);
    ++FCount;
  }
  a.Valeur = AValeur;
}

void TAssociationCardinalCardinal_BASE::Retirer(std::int32_t APosition)
{
  const std::int32_t slot = FIndexCle[static_cast<std::size_t>(APosition)];
  TAssoc& a = FStockage[static_cast<std::size_t>(slot)];
  bool trouve;
  std::int32_t pv = 0;
  // Searching by value then key finds this very entry even when several keys share the value.
  if (FLookupInverse) pv = Chercher(TRecherche::ValeurCle, a.Cle, a.Valeur, trouve);
  RetirerIndex(FIndexCle, APosition, FCount);
  if (FLookupInverse) RetirerIndex(FIndexValeur, pv, FCount);
  --FCount;
  const std::uint32_t ancienne = a.Valeur;
  // The default value marks the slot as a hole, so that Vider does not release its former value a
  // second time.
  a.Valeur = FValeurDefaut;
  if (FTrous.size() == FTrous.capacity()) FTrous.reserve(FTrous.size() + 19);
  FTrous.push_back(slot);
  if (FLibererValeurs)
  {
    // The entry has already left the index, so a match means another key still holds the value.
    // With 1 and 2 both giving 50, removing key 1 releases nothing and removing key 2 then
    // releases 50.
    if (FLookupInverse) Chercher(TRecherche::Valeur, 0, ancienne, trouve);
    if (!FLookupInverse || !trouve) LibererValeur(ancienne);
  }
}

bool TAssociationCardinalCardinal_BASE::PremiereCle(std::uint32_t& ACle)
{
  FPositionCle = -1;
  return CleSuivante(ACle);
}

bool TAssociationCardinalCardinal_BASE::CleSuivante(std::uint32_t& ACle)
{
  ++FPositionCle;
  // Skips duplicates by comparing with ACle, so the caller must pass back the key it last
  // received.
  if (!FCleUnique)
    while (FPositionCle > 0 && FPositionCle < FCount && ParCle(FPositionCle).Cle == ACle) ++FPositionCle;
  if (FPositionCle >= FCount)
  {
    FPositionCle = -1;
    return false;
  }
  ACle = ParCle(FPositionCle).Cle;
  return true;
}

bool TAssociationCardinalCardinal_BASE::PremiereValeur(std::uint32_t& AValeur)
{
  FPositionValeur = -1;
  return ValeurSuivante(AValeur);
}

bool TAssociationCardinalCardinal_BASE::ValeurSuivante(std::uint32_t& AValeur)
{
  if (!FLookupInverse) return false;
  // A cursor at -1 starts on the first entry; otherwise the whole run of the current value is
  // skipped. With values 5, 5, 8 the walk gives 5, then 8, then false, and the cursor returns to
  // -1 for a new walk.
  if (FPositionValeur < 0 || FPositionValeur >= FCount)
    FPositionValeur = 0;
  else
  {
    const std::uint32_t depart = ParValeur(FPositionValeur).Valeur;
    while (FPositionValeur < FCount && ParValeur(FPositionValeur).Valeur == depart) ++FPositionValeur;
  }
  if (FPositionValeur >= FCount)
  {
    FPositionValeur = -1;
    return false;
  }
  AValeur = ParValeur(FPositionValeur).Valeur;
  return true;
}

void TAssociationCardinalCardinal_BASE::Vider()
{
  if (FLibererValeurs)
  {
    if (FLookupInverse)
    {
      // Equal values are neighbours in this index, so each distinct value is released once.
      for (std::int32_t i = 0; i < FCount; ++i)
        if (i == 0 || ParValeur(i).Valeur != ParValeur(i - 1).Valeur) LibererValeur(ParValeur(i).Valeur);
    }
    else
      for (std::int32_t i = 0; i < FNbUtilises; ++i)
        if (FStockage[static_cast<std::size_t>(i)].Valeur != FValeurDefaut)
          LibererValeur(FStockage[static_cast<std::size_t>(i)].Valeur);
  }
  // The vectors keep their size for later insertions; the counters alone make their contents void.
  FCount = 0;
  FNbUtilises = 0;
  FTrous.clear();
  FPositionCle = -1;
  FPositionValeur = -1;
}

TAssociationCardinalCardinal::TAssociationCardinalCardinal(std::uint32_t AValeurDefaut, bool ALookupInverse)
    : TAssociationCardinalCardinal_BASE(AValeurDefaut, true, false, ALookupInverse)
{
}
