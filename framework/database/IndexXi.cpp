// Indexes of the in-memory tables: the creation index (computed) and the B-tree
// index on a comparison of contents, with its deferred non-unique entries.
#include <algorithm>

#include "framework/core/OptionsKovalin.h"
#include "framework/database/MergeSort.h"
#include "framework/database/OutilsBase.h"
#include "framework/database/Xi.h"

// ---------------------------------------------------------------------------
// Creation index.

std::uint32_t TIndexCreation_::NumeroDeRangPour(std::int32_t ARang, std::int32_t ANombre) const
{
  // Ranks run from 1 to ANombre, and 0 means no article. Free values are stored relative to the
  // offset, so the work is done without it and o is added at the end.
  if (ARang <= 0 || ARang > ANombre) return 0;
  const TEnsemble_Transactionnel& F = FTable.NumerosLibres();
  const std::uint32_t o = FTable.Decalage();
  const std::int32_t nf = F.Count();
  std::uint32_t p = static_cast<std::uint32_t>(ARang);
  if (nf == 0) return p + o;
  // Each free value is at or below p, so all are skipped at once. With 2 and 5 free, rank 5 gives
  // 5 + 2 = 7: the live values are 1, 3, 4, 6, 7.
  if (p >= F.GetVal(nf - 1)) return p + static_cast<std::uint32_t>(nf) + o;
  if (nf <= 7)
  {
    // Each free value not above the running p pushes it up by one. With 2 and 5 free, rank 4
    // becomes 5 after the 2, then 6 after the 5. This needs the values in ascending order.
    for (std::int32_t i = 0; i < nf; ++i)
    {
      if (p < F.GetVal(i)) break;
      ++p;
    }
    return p + o;
  }
  // The smallest x with x - (free values ≤ x) = p.
  const std::uint32_t* f = F.Items();
  // The answer is p if no free value precedes it and p + nf if all do. x minus the free values up
  // to x never decreases and only grows on a live x, so the smallest x reaching p is itself live.
  std::uint32_t lo = p, hi = p + static_cast<std::uint32_t>(nf);
  while (lo < hi)
  {
    const std::uint32_t x = lo + (hi - lo) / 2;
    const auto libres = static_cast<std::uint32_t>(std::upper_bound(f, f + nf, x) - f);
    if (x - libres >= p)
      hi = x;
    else
      lo = x + 1;
  }
  return lo + o;
}

std::int32_t TIndexCreation_::RangDeNumero(std::uint32_t ANumero)
{
  const std::uint32_t o = FTable.Decalage();
  // A number without an article has no rank; this also keeps the subtraction below from wrapping.
  if (ANumero <= o || !FTable.ArticleExiste(ANumero)) return 0;
  const std::uint32_t v = ANumero - o;
  const TEnsemble_Transactionnel& F = FTable.NumerosLibres();
  std::int32_t pos;
  // pos is the count of free values below v. With 2 and 5 free, v = 6 gives pos = 2, hence rank 4,
  // the inverse of NumeroDeRangPour.
  F.FindPos(v, pos);
  return static_cast<std::int32_t>(v) - pos;
}

void TIndexCreation_::Premier(TPosition& APos)
{
  APos.Rang = 1;
  APos.Numero = NumeroDeRang(1);
}

void TIndexCreation_::Suivant(TPosition& APos)
{
  // The number is computed afresh from the rank, so this walk needs neither leaf reference nor
  // version.
  ++APos.Rang;
  APos.Numero = NumeroDeRang(APos.Rang);
}

// ---------------------------------------------------------------------------
// Comparison index.

class TIndexComparaison_::TListeTrieeParNumeros : public BTreeSet
{
public:
  using BTreeSet::BTreeSet;
  // Stamp for places remembered outside the set: a leaf reference or rank kept with a version may
  // be used again only while this value is unchanged.
  std::uint64_t FVersion = 0;

protected:
  void AvantModification() override { ++FVersion; }
};

TIndexComparaison_::TIndexComparaison_(TCustomXi& ATable, TComparateurContenu_ AComparaison,
                                       std::unique_ptr<TComparateurChamps> AComparateur, TProcModeIndex_ AMode)
    : TIndexXi(ATable), FComparaison(std::move(AComparaison)), FComparateur(std::move(AComparateur)), FMode(std::move(AMode)),
      FPendants(32)
{
  // The lambda keeps a bare pointer to the comparator, which this index owns, so both live equally
  // long. It must be taken from FComparateur, since the parameter has been moved from.
  if (!FComparaison)
  {
    const TComparateurChamps* c = FComparateur.get();
    FComparaison = [c](const void* A, const void* B, std::int32_t ALevel) { return c->ComparerArticles(A, B, ALevel); };
  }
  // target answers only when the function object holds exactly this type, and then gives access to
  // the field offset.
  if (const auto* c = FComparaison.target<TComparaisonCardinal>())
  {
    FCardinal = true;
    FOffsetCardinal = c->Offset;
  }
  using F = TypeModeIndexation (*)(const void*);
  // Only the two known functions, recognised by address, count as a constant mode; a lambda that
  // always returns modeUnique does not. They are called with null, so they must not read the
  // content. With a constant mode the code takes each article as indexed.
  if (const F* f = FMode.target<F>(); f && (*f == &TAuxDeclIndex::DeclIndexUnique || *f == &TAuxDeclIndex::DeclIndexNonUnique))
  {
    FModeConstant = true;
    FModeFixe = (*f)(nullptr);
  }
  // The set stores numbers only, and its order is read from the table's contents. An indexed
  // content must therefore change through the hooks, or its entry would no longer be found.
  FPrincipal = std::make_unique<TListeTrieeParNumeros>(32, [this](std::uint32_t A, std::uint32_t B) { return ComparerEntrees(A, B); });
}

// Defined here because destroying the owned set requires its complete type.
TIndexComparaison_::~TIndexComparaison_() = default;

TIndexComparaison_& TIndexComparaison_::Installer(TIndexComparaison_* AIndex)
{
  // Loading after registration makes an index created on a filled table complete from the start.
  AIndex->Table().AjouterHook(AIndex);
  AIndex->Charger();
  return *AIndex;
}

TIndexComparaison_& TIndexComparaison_::Create(TCustomXi& ATable, std::unique_ptr<TComparateurChamps> AComparateur,
                                               TProcModeIndex_ AMode)
{
  return Installer(new TIndexComparaison_(ATable, {}, std::move(AComparateur), std::move(AMode)));
}

TIndexComparaison_& TIndexComparaison_::Create(TCustomXi& ATable, TComparateurContenu_ AComparaison, TProcModeIndex_ AMode)
{
  return Installer(new TIndexComparaison_(ATable, std::move(AComparaison), nullptr, std::move(AMode)));
}

void TIndexComparaison_::Charger()
{
  // Goes straight into the tree, whatever the mode, without passing through FPendants.
  for (std::uint32_t n : FTable.ListeNumeros())
    if (FModeConstant || Mode(FTable.Contenu(n)) != modeNonIndexe) FPrincipal->Add(n);
  if (OptionsLibrairies.xi.verifindexes) Verifier();
}

std::uint64_t TIndexComparaison_::Version() const { return FPrincipal->FVersion; }

std::string TIndexComparaison_::ToString() const
{
  std::string r = "TIndexComparaison_";
  if (FComparateur) r += " " + FComparateur->ToString();
  return r;
}

// Compares an article with the probe, a content that need not be in the table. The tie-breaks,
// mode then number, must remain those of ComparerEntrees, or the search would follow an order
// other than the tree's.
std::int32_t TIndexComparaison_::ComparerSonde(std::uint32_t A)
{
  const void* a = FTable.Contenu(A);
  if (const std::int32_t c = Comparer(a, FSonde, FSondeNiveau)) return c;
  // Treating equals as greater makes the search stop just before the first matching entry instead
  // of on one of them.
  if (FSondeEgalPlusGrand) return 1;
  const TypeModeIndexation m = Mode(a);
  if (m != FSondeMode) return m < FSondeMode ? -1 : 1;
  return A < FSondeNumero ? -1 : (A > FSondeNumero ? 1 : 0);
}

std::int32_t TIndexComparaison_::ComparerEntrees(std::uint32_t A, std::uint32_t B)
{
  // Number 0 stands for the probe, which is how a set of numbers can be searched by content. When
  // it is the left operand the sign is reversed.
  if (B == 0) return ComparerSonde(A);
  if (A == 0) return -ComparerSonde(B);
  const void* a = FTable.Contenu(A);
  const void* b = FTable.Contenu(B);
  if (const std::int32_t c = Comparer(a, b, 0)) return c;
  if (!FModeConstant)
  {
    const TypeModeIndexation ma = Mode(a), mb = Mode(b);
    if (ma != mb) return ma < mb ? -1 : 1;
  }
  // The number decides last, so two different articles never compare as equal and each has one
  // definite place.
  return A < B ? -1 : (A > B ? 1 : 0);
}

bool TIndexComparaison_::DoublonUnique(std::uint32_t AVoisin, const void* AContenu, std::uint32_t ANumero) const
{
  // 0 is a neighbour that does not exist. The article itself may turn up when it is being
  // modified, and it is no duplicate of itself.
  if (AVoisin == 0 || AVoisin == ANumero) return false;
  const void* v = FTable.Contenu(AVoisin);
  return Mode(v) == modeUnique && Comparer(v, AContenu, 0) == 0;
}

// Shortcut for contents arriving in increasing order: one comparison with the last entry replaces
// the search. On false, ARef and AOrdre are left untouched.
bool TIndexComparaison_::PlaceApresDernier(const void* AContenu, LeafNodeRef& ARef, std::int32_t& AOrdre)
{
  const std::int32_t n = FPrincipal->Count();
  if (n == 0) return false;
  // The place after the last entry: the rightmost leaf, which the set keeps.
  Node* const f = FPrincipal->FinRef().node;
  const std::int32_t k = f->keysCount;
  if (k < 1) return false;
  // Strictly greater than the last content: no equal content anywhere, whatever the modes.
  if (Comparer(FTable.Contenu(f->keys()[k - 1]), AContenu, 0) >= 0) return false;
  AOrdre = n + 1;
  // Field by field: a copy of the whole reference reads back bytes of two stores just made.
  ARef.node = f;
  ARef.index = k;
  ARef.found = false;
  return true;
}

bool TIndexComparaison_::ChercherPlace(const void* AContenu, TypeModeIndexation AMode, std::uint32_t ANumero,
                                       LeafNodeRef& ARef, std::int32_t& AOrdre)
{
  // A true result means a duplicate forbids the place. After the last entry there can be none,
  // hence false.
  if (PlaceApresDernier(AContenu, ARef, AOrdre)) return false;
  return ChercherPlaceDansArbre(AContenu, AMode, ANumero, ARef, AOrdre);
}

bool TIndexComparaison_::ChercherPlaceDansArbre(const void* AContenu, TypeModeIndexation AMode, std::uint32_t ANumero,
                                                LeafNodeRef& ARef, std::int32_t& AOrdre)
{
  // The probe fields describe the entry to come, and the search on 0 reads them through
  // ComparerEntrees.
  FSonde = AContenu;
  FSondeNiveau = 0;
  FSondeMode = AMode;
  FSondeNumero = ANumero;
  FSondeEgalPlusGrand = false;
  ARef = FPrincipal->ChercherAvecOrdre(0, AOrdre);
  // The probe points to the caller's content, so it is dropped as soon as the search is over.
  FSonde = nullptr;
  // Only a unique entry can be refused. Equal contents in unique mode differ by number alone, so a
  // duplicate is next to the place; the third neighbour counts when the article itself occupies
  // the place.
  if (AMode != modeUnique) return false;
  // Entries of an equal content in unique mode sort together, next to the place found.
  return DoublonUnique(FPrincipal->FindNThElement(AOrdre - 1), AContenu, ANumero) ||
         DoublonUnique(FPrincipal->FindNThElement(AOrdre), AContenu, ANumero) ||
         DoublonUnique(FPrincipal->FindNThElement(AOrdre + 1), AContenu, ANumero);
}

// Moves the deferred non-unique entries into the tree, which the reading methods need before they
// use ranks or order.
void TIndexComparaison_::PlacerPendantsRestants()
{
  const std::int32_t np = FPendants.Count();
  const bool verif = OptionsLibrairies.xi.verifindexes;
  if (verif) Verifier();
  if (np == 1)
  {
    // A single entry goes in by an ordinary search, with no list to build or sort.
    const std::uint32_t n = FPendants.FindNThElement(1);
    if (FModeConstant || Mode(FTable.Contenu(n)) != modeNonIndexe) FPrincipal->Add(n);
    FPendants.Clear();
  }
  else
  {
    std::vector<std::uint32_t> numeros;
    numeros.reserve(static_cast<std::size_t>(np));
    for (std::uint32_t n : FPendants.GetItems())
    {
      const void* c = FTable.GetArticle(n, 1)->Contenu();
      if (FModeConstant || Mode(c) != modeNonIndexe) numeros.push_back(n);
    }
    // Sorting in the tree's own order makes the insertions go from left to right, which the
    // shortcut below depends on.
    TMergeSort<std::uint32_t>::Sort(numeros, [this](std::uint32_t A, std::uint32_t B) { return ComparerEntrees(A, B); });
    FPendants.Clear();
    // Once an entry lands at the end, the following ones, being greater, do too and need no
    // search. If 10 entries are present and one is placed at order 11, the next goes directly to
    // 12.
    bool enFin = FPrincipal->Count() == 0;
    for (std::uint32_t n : numeros)
    {
      if (enFin)
      {
        FPrincipal->InsererAOrdre(FPrincipal->Count() + 1, n);
        continue;
      }
      std::int32_t ordre = 0;
      LeafNodeRef r = FPrincipal->ChercherAvecOrdre(n, ordre);
      // A number already in the tree is not entered twice.
      if (r.found) continue;
      // Tested before the insertion, while Count still excludes the new entry.
      enFin = ordre == FPrincipal->Count() + 1;
      FPrincipal->InsererA(r, ordre, n);
    }
  }
  if (verif) Verifier();
}

// Comparing neighbours is enough to prove the order of the whole tree. Equal contents must have
// rising modes, cannot both be unique, and must have rising numbers when both are non-unique.
// Pending entries are not examined.
void TIndexComparaison_::Verifier()
{
  if (FPrincipal->Count() < 2) return;
  const std::vector<std::uint32_t> v = FPrincipal->GetItems();
  for (std::size_t i = 1; i < v.size(); ++i)
  {
    const void* a = FTable.Contenu(v[i - 1]);
    const void* b = FTable.Contenu(v[i]);
    const std::int32_t c = Comparer(a, b, 0);
    if (c > 0) throw Exception("Erreur de tri !");
    if (c != 0) continue;
    const TypeModeIndexation ma = Mode(a), mb = Mode(b);
    if (ma > mb) throw Exception("Erreur de tri (mode indexation) !");
    if (ma == mb && ma == modeUnique) throw Exception("Erreur de tri (doublon) !");
    if (ma == mb && ma == modeNonUnique && v[i - 1] >= v[i])
      throw Exception("Erreur de tri (numéros articles sur tri non unique)");
  }
}

// Hooks ---------------------------------------------------------------------

bool TIndexComparaison_::AutoriseAjout(std::uint32_t ANumero, const void* AContenu)
{
  const TypeModeIndexation m = Mode(AContenu);
  // Kept for ApresAjout, which receives only the number.
  FModeTransitoire = m;
  // A non-unique or unindexed article cannot be refused, so the tree is not even consulted.
  if (m != modeUnique) return true;
  // Pending entries go in first, since placing them later would shift the place about to be
  // remembered.
  PlacerPendants();
  if (!PlaceApresDernier(AContenu, FRefInsertion, FOrdreInsertion))
  {
    LeafNodeRef r;
    std::int32_t ordre = 0;
    if (ChercherPlaceDansArbre(AContenu, m, ANumero, r, ordre)) return false;
    FRefInsertion.node = r.node;
    FRefInsertion.index = r.index;
    FRefInsertion.found = r.found;
    FOrdreInsertion = ordre;
  }
  // Number and version together tell ApresAjout whether the remembered place is still good.
  FNumeroInsertion = ANumero;
  FVersionInsertion = Version();
  return true;
}

void TIndexComparaison_::ApresAjout(std::uint32_t ANumero)
{
  switch (FModeTransitoire)
  {
    case modeUnique:
      // The place found by AutoriseAjout is used only for the same article in an unchanged tree;
      // otherwise Add searches again.
      if (ANumero == FNumeroInsertion && FVersionInsertion == Version())
        FPrincipal->InsererA(FRefInsertion, FOrdreInsertion, ANumero);
      else
        FPrincipal->Add(ANumero);
      FNumeroInsertion = 0;
      if (OptionsLibrairies.xi.verifindexes) Verifier();
      break;
    // Deferred until a read, so a run of additions costs one sort instead of one search each.
    case modeNonUnique: FPendants.Add(ANumero); break;
    default: break;
  }
}

bool TIndexComparaison_::AutoriseModification(std::uint32_t ANumero, const void* AAncien, const void* ANouveau)
{
  // Set first so that each early acceptance leaves ApresModification nothing to do.
  FRienAFaire = true;
  const TypeModeIndexation m = Mode(ANouveau);
  const TypeModeIndexation m0 = Mode(AAncien);
  FModeTransitoire = m;
  // Same mode with an equal key, or unindexed before and after: the entry's place does not depend
  // on what changed.
  if (m == m0 && (m == modeNonIndexe || Comparer(AAncien, ANouveau, 0) == 0)) return true;
  // Orders of age or of use move their first or last entry most: found without a
  // search, and left in place when it stays at its end.
  FRangAncien = 0;
  if (m == m0 && m == modeUnique)
  {
    const std::int32_t n = FPrincipal->Count();
    if (n > 0 && FPrincipal->FindNThElement(n) == ANumero)
    {
      // The last entry stays last if it is alone or still greater than its predecessor. Otherwise
      // its order is known to be n.
      if (n == 1 || Comparer(FTable.Contenu(FPrincipal->FindNThElement(n - 1)), ANouveau, 0) < 0) return true;
      FRangAncien = n;
    }
    else if (n > 0 && FPrincipal->FindNThElement(1) == ANumero)
    {
      // At least two entries exist here, since a sole entry would have matched as the last one.
      if (Comparer(ANouveau, FTable.Contenu(FPrincipal->FindNThElement(2)), 0) < 0) return true;
      FRangAncien = 1;
    }
  }
  FRienAFaire = false;
  FPlaceAncien = paAucune;
  if (m0 == modeNonUnique && FPendants.Contains(ANumero))
    FPlaceAncien = paPendant;
  else if (m0 != modeNonIndexe)
  {
    FPlaceAncien = paPrincipal;
    // The order must be found now, while the table still gives the old content; afterwards a
    // search by number would compare the new one and miss the entry.
    if (FRangAncien == 0) FPrincipal->ChercherAvecOrdre(ANumero, FRangAncien);
  }
  if (m != modeUnique) return true;
  LeafNodeRef r;
  // Only the rank is kept, not the leaf reference, because removing the old entry may reshape the
  // leaves.
  if (ChercherPlace(ANouveau, m, ANumero, r, FRangNouveau)) return false;
  return true;
}

void TIndexComparaison_::ApresModification(std::uint32_t ANumero)
{
  if (FRienAFaire) return;
  const TypeModeIndexation m = FModeTransitoire;
  if (FPlaceAncien == paPendant)
  {
    // A pending entry has no place yet; its new content is read when it is placed.
    if (m == modeNonUnique) return;
    FPendants.Remove(ANumero);
  }
  else if (FPlaceAncien == paPrincipal)
  {
    if (m == modeUnique)
    {
      // FRangNouveau was counted with the old entry present. Moving from 3 to 7, the removal
      // shifts the later entries down, so the insertion is at 6; moving from 7 to 3, it stays 3.
      const std::int32_t nouveau = FRangAncien < FRangNouveau ? FRangNouveau - 1 : FRangNouveau;
      FPrincipal->SupprimerOrdre(FRangAncien);
      FPrincipal->InsererAOrdre(nouveau, ANumero);
      if (OptionsLibrairies.xi.verifindexes) Verifier();
      return;
    }
    FPrincipal->SupprimerOrdre(FRangAncien);
  }
  // Reached here, no tree entry was removed for a unique result, so the rank needs no correction.
  if (m == modeUnique)
    FPrincipal->InsererAOrdre(FRangNouveau, ANumero);
  else if (m == modeNonUnique)
    FPendants.Add(ANumero);
  if (OptionsLibrairies.xi.verifindexes && m == modeUnique) Verifier();
}

void TIndexComparaison_::AvantSuppression(const std::uint32_t* ANumeros, std::int32_t AHigh)
{
  // AHigh is the last index, not a count, so -1 removes nothing. The contents must still be
  // readable, as removal from the tree compares them.
  for (std::int32_t i = 0; i <= AHigh; ++i)
    if (!FPendants.Remove(ANumeros[i])) FPrincipal->Remove(ANumeros[i]);
}

void TIndexComparaison_::SurVidage()
{
  FPrincipal->Clear();
  FPendants.Clear();
}

void* TIndexComparaison_::InitTrans()
{
  // An entry may lie in either set and move between them, so both must open, commit and roll back
  // together. There is no state to hand back, hence the null.
  FPrincipal->InitTrans();
  FPendants.InitTrans();
  return nullptr;
}

void TIndexComparaison_::Commit(void*)
{
  FPrincipal->Commit();
  FPendants.Commit();
}

void TIndexComparaison_::Rollback(void*)
{
  FPendants.Rollback();
  FPrincipal->Rollback();
}

bool TIndexComparaison_::RendreUnique(void* AContenu)
{
  const TInfoChamp* champ = nullptr;
  // Only a text key can be altered to make it unique; the first one in key order is chosen.
  for (TInfoChamp* c : ChampsCles())
    if (c && c->TypeKind() == tkUString)
    {
      champ = c;
      break;
    }
  if (!champ) return false;
  // Changes the caller's record in place, at the field's byte offset. After a failure the text
  // keeps the changes of the five attempts.
  auto& texte = *reinterpret_cast<std::string*>(static_cast<std::byte*>(AContenu) + champ->Offset());
  for (int i = 0; i < 5; ++i)
  {
    AjouterSuffixeDoublon(texte);
    // Level 0 compares the whole key, so it is enough that the combination is new, even if the
    // text alone exists elsewhere.
    if (PremierNumeroPourCle(AContenu, 0) == 0) return true;
  }
  return false;
}

// Order statistics and lookups ----------------------------------------------

std::uint32_t TIndexComparaison_::NumeroDeRang(std::int32_t ARang)
{
  PlacerPendants();
  return FPrincipal->FindNThElement(ARang);
}

std::int32_t TIndexComparaison_::RangDeNumero(std::uint32_t ANumero)
{
  PlacerPendants();
  // Answers for the last article asked, or the one right after it, without a search. If the cached
  // article has rank 41, asking for its successor steps once and returns 42.
  if (FCacheNumero != 0 && FCacheVersion == Version())
  {
    if (ANumero == FCacheNumero) return FCacheRang;
    LeafNodeRef r = FCacheRef;
    if (r.Next() && r.Value() == ANumero)
    {
      FCacheNumero = ANumero;
      FCacheRef = r;
      return ++FCacheRang;
    }
  }
  std::int32_t ordre = 0;
  // The search compares contents, so the article must exist before its number is looked up.
  if (FTable.ArticleExiste(ANumero))
  {
    LeafNodeRef r = FPrincipal->ChercherAvecOrdre(ANumero, ordre);
    if (r.found)
    {
      FCacheNumero = ANumero;
      FCacheRang = ordre;
      FCacheRef = r;
      FCacheVersion = Version();
      return ordre;
    }
  }
  // A miss empties the cache.
  FCacheNumero = 0;
  return 0;
}

std::vector<std::uint32_t> TIndexComparaison_::ListeNumeros()
{
  PlacerPendants();
  return FPrincipal->GetItems();
}

std::int32_t TIndexComparaison_::Nombre()
{
  PlacerPendants();
  return FPrincipal->Count();
}

void TIndexComparaison_::Premier(TPosition& APos)
{
  PlacerPendants();
  APos.Rang = 1;
  APos.Version = Version();
  if (FPrincipal->Count() == 0)
  {
    APos.Numero = 0;
    APos.Ref = {};
    return;
  }
  APos.Ref = FPrincipal->FindNThElementNodeRef(1);
  APos.Numero = APos.Ref.Value();
}

void TIndexComparaison_::Suivant(TPosition& APos)
{
  PlacerPendants();
  ++APos.Rang;
  if (APos.Rang > FPrincipal->Count())
  {
    APos.Numero = 0;
    return;
  }
  // After a change the stored reference may point to a moved entry. It is found again by the rank
  // just left, and accepted only if the same article is still there.
  if (APos.Version != Version())
  {
    LeafNodeRef r = FPrincipal->FindNThElementNodeRef(APos.Rang - 1);
    APos.Version = Version();
    if (!(r.IsValid() && r.Value() == APos.Numero))
    {
      // Looks for where the current article went. If it stood at 5 and one entry came in before
      // it, it is now at 6 and the walk resumes at 7. If it has left the index or stands earlier,
      // the walk ends.
      const std::int32_t rang = RangDeNumero(APos.Numero);
      if (rang == 0 || rang <= APos.Rang - 1)
      {
        APos.Numero = 0;
        return;
      }
      // The current article moved on to order rang: the walk goes on with the entry
      // right after it, which it has not visited yet.
      APos.Rang = rang + 1;
      APos.Ref = FPrincipal->FindNThElementNodeRef(APos.Rang);
      APos.Numero = APos.Rang <= FPrincipal->Count() ? APos.Ref.Value() : 0;
      return;
    }
    APos.Ref = r;
  }
  APos.Numero = APos.Ref.Next() ? APos.Ref.Value() : 0;
}

bool TIndexComparaison_::ChercherPremier(const void* ACle, std::int32_t ALevel, LeafNodeRef& ARef, std::int32_t& AOrdre)
{
  PlacerPendants();
  FSonde = ACle;
  FSondeNiveau = ALevel;
  // With equals taken as greater, the search stops before the first match. For keys 10, 20, 20,
  // 30, looking up 20 gives order 2, and 25 gives order 4 with a false result.
  FSondeEgalPlusGrand = true;
  ARef = FPrincipal->ChercherAvecOrdre(0, AOrdre);
  FSonde = nullptr;
  FSondeEgalPlusGrand = false;
  // The place may be the end of a leaf, where no entry lies; this moves on to the entry that
  // follows, if there is one.
  ARef.NextRealRef();
  if (!ARef.IsValid()) return false;
  return Comparer(FTable.Contenu(ARef.Value()), ACle, ALevel) == 0;
}

bool TIndexComparaison_::ChercherPremier(const void* ACle, std::int32_t ALevel, LeafNodeRef& ARef)
{
  std::int32_t ordre;
  return ChercherPremier(ACle, ALevel, ARef, ordre);
}

std::uint32_t TIndexComparaison_::PremierNumeroPourCle(const void* ACle, std::int32_t ALevel)
{
  LeafNodeRef r;
  return ChercherPremier(ACle, ALevel, r) ? r.Value() : 0;
}

std::int32_t TIndexComparaison_::CompterPourCle(const void* ACle, std::int32_t ALevel, LeafNodeRef& ARef)
{
  if (!ChercherPremier(ACle, ALevel, ARef)) return 0;
  std::int32_t n = 0;
  // Walks on a copy, so the caller's ARef stays on the first match. The cost grows with the number
  // of matches.
  LeafNodeRef r = ARef;
  do
    ++n;
  while (r.Next() && Comparer(FTable.Contenu(r.Value()), ACle, ALevel) == 0);
  return n;
}

std::vector<std::uint32_t> TIndexComparaison_::NumerosPourCle(const void* ACle, std::int32_t ALevel)
{
  std::vector<std::uint32_t> v;
  LeafNodeRef r;
  if (!ChercherPremier(ACle, ALevel, r)) return v;
  do
    v.push_back(r.Value());
  while (r.Next() && Comparer(FTable.Contenu(r.Value()), ACle, ALevel) == 0);
  return v;
}

std::uint32_t TIndexComparaison_::LirePremierPourCle(void* ACle, std::int32_t ALevel)
{
  // ACle is both key and destination: the article found overwrites it, and on 0 it is left as
  // given.
  const std::uint32_t n = PremierNumeroPourCle(ACle, ALevel);
  if (n) FTable.LireArticle(n, ACle);
  return n;
}

TIndexComparaison_* TIndexComparaison_::TrouverIndexPourChamps(TCustomXi& ATable, const std::vector<TInfoChamp*>& AChamps,
                                                               std::int32_t AHigh)
{
  TIndexComparaison_* premier = nullptr;
  for (const auto& h : ATable.Hooks())
  {
    auto* i = dynamic_cast<TIndexComparaison_*>(h.get());
    // An index whose mode depends on the content may leave articles out, so it cannot answer for
    // the whole table.
    if (!i || !i->ModeConstant()) continue;
    const std::vector<TInfoChamp*> cles = i->ChampsCles();
    if (static_cast<std::int32_t>(cles.size()) < AHigh + 1) continue;
    bool tous = true;
    // The first AHigh + 1 key fields must be the requested ones, in whatever order. With AHigh =
    // 1, fields a and b match the keys b, a, c but not a, c, b.
    for (std::int32_t k = 0; k <= AHigh && tous; ++k)
      tous = std::find(cles.begin(), cles.begin() + AHigh + 1, AChamps[static_cast<std::size_t>(k)]) != cles.begin() + AHigh + 1;
    if (!tous) continue;
    // A unique index wins at once; otherwise the first match found is returned, or null.
    if (i->EstUnique()) return i;
    if (!premier) premier = i;
  }
  return premier;
}

TIndexComparaison_& TIndexComparaison_::CreerIndexPourChamps(TCustomXi& ATable, std::unique_ptr<TComparateurChamps> AComparateur)
{
  return Installer(new TIndexComparaisonInterne_(ATable, std::move(AComparateur)));
}

// ---------------------------------------------------------------------------

void TIterateurIndexXi::Initialiser(TIndexXi& AIndex)
{
  Index = &AIndex;
  Table = &AIndex.Table();
  Position = {};
  // Already stands on the first entry, but the state makes the first call to Suivant deliver it
  // instead of skipping it.
  AIndex.Premier(Position);
  Etat = eNonDemarre;
}

bool TIterateurIndexXi::InitialiserSurCle(TIndexComparaison_& AIndex, const void* ACle, std::int32_t ALevel)
{
  Index = &AIndex;
  Table = &AIndex.Table();
  Position = {};
  const bool trouve = AIndex.ChercherPremier(ACle, ALevel, Position.Ref, Position.Rang);
  // Read after the search, which may itself place pending entries and so change the version.
  Position.Version = AIndex.Version();
  // On a miss the number 0 makes the first Suivant end the walk. On a match the walk goes on past
  // the key to the end of the index, so the caller must test where the key stops.
  Position.Numero = trouve ? Position.Ref.Value() : 0;
  Etat = eNonDemarre;
  return trouve;
}

bool TIterateurIndexXi::Suivant()
{
  switch (Etat)
  {
    case eNonDemarre:
      // The article may have been deleted since initialisation, hence the test before it is
      // delivered.
      Etat = Position.Numero != 0 && Table->ArticleExiste(Position.Numero) ? eEnCours : eTermine;
      return Etat == eEnCours;
    case eEnCours:
      Index->Suivant(Position);
      if (Position.Numero == 0) Etat = eTermine;
      return Etat == eEnCours;
    default: return false;
  }
}

std::vector<std::uint32_t> TrierNumeros(TCustomXi& ATable, const std::vector<std::uint32_t>& ANumeros,
                                        const TComparateurContenu_& AComparaison,
                                        const std::function<bool(std::uint32_t, const void*)>& AFiltre, bool ASansDoublons)
{
  std::vector<std::uint32_t> v;
  for (std::uint32_t n : ANumeros)
  {
    const void* c = ATable.Contenu(n);
    // Numbers without content are dropped before the filter sees them, so the comparison below
    // gets no null.
    if (c && (!AFiltre || AFiltre(n, c))) v.push_back(n);
  }
  if (v.size() > 1)
    TMergeSort<std::uint32_t>::Sort(v, [&](std::uint32_t A, std::uint32_t B) {
      if (const std::int32_t c = AComparaison(ATable.Contenu(A), ATable.Contenu(B), 0)) return c;
      // Breaking ties by number makes the result independent of the input order and brings repeats
      // of one number side by side.
      return A < B ? -1 : (A > B ? 1 : 0);
    });
  // Removes repeated numbers, not articles of equal content; it relies on the sort having made
  // them adjacent.
  if (ASansDoublons) v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}
