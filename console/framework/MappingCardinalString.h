// A sorted mapping of unsigned 32-bit keys to strings, held by value: storage slots,
// an index of the slots by key and, on request, one by value then key. Copies share
// the arrays until one of them writes (copy on write), so a copy and every iterator
// made earlier keep the state they were made from. Capacities grow by 10.
#pragma once

#include <cstdint>
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Strings in UTF-16 code-unit order (what the stored order was made with): code point
// order, except that characters above U+FFFF come before U+E000..U+FFFF.
std::int32_t ComparerUnitesUtf16(const std::string& A, const std::string& B);

template <class V>
std::int32_t OrdreValeursMapping(const V& A, const V& B)
{
  if constexpr (std::is_same_v<V, std::string>)
    return ComparerUnitesUtf16(A, B);
  else
    return A < B ? -1 : (B < A ? 1 : 0);
}

template <class K, class V>
struct TMapping
{
  struct TAssoc
  {
    K Cle{};
    V Valeur{};
  };

  // Walks keys or values in key order or value order, forwards or backwards. Holds
  // its own references to the arrays; stands in a range-for as its own enumerator.
  class TIterateurMapping
  {
  public:
    TIterateurMapping(const TMapping& AMapping, bool ATriParValeur, bool AReverse)
        : FIndex(ATriParValeur && AMapping.AvecLookupInverse ? AMapping.IndexParValeur : AMapping.IndexParCle),
          FReverse(AReverse),
          FAssocs(AMapping.Assocs)
    {
      FIndexCourant = AReverse ? AMapping.NbAssocsIndexees : -1;
      FLimIndex = AReverse ? 0 : AMapping.NbAssocsIndexees - 1;
    }
    virtual ~TIterateurMapping() = default;
    bool MoveNext()
    {
      if (FIndexCourant == FLimIndex) return false;
      FIndexCourant += FReverse ? -1 : 1;
      return true;
    }

  protected:
    const TAssoc& Courante() const { return (*FAssocs)[static_cast<std::size_t>((*FIndex)[static_cast<std::size_t>(FIndexCourant)])]; }

  private:
    std::shared_ptr<const std::vector<std::int32_t>> FIndex;
    std::int32_t FLimIndex = 0;
    std::int32_t FIndexCourant = 0;
    bool FReverse = false;
    std::shared_ptr<const std::vector<TAssoc>> FAssocs;
  };

  template <class TValeurRendue, bool APourCle>
  class TIterateurType : public TIterateurMapping
  {
  public:
    using TIterateurMapping::TIterateurMapping;
    TValeurRendue GetCurrent() const
    {
      if constexpr (APourCle)
        return this->Courante().Cle;
      else
        return this->Courante().Valeur;
    }
    // Range-for over the iterator itself.
    struct TPas
    {
      TIterateurType* It;
      bool Fini;
      bool operator!=(const TPas& B) const { return Fini != B.Fini; }
      void operator++() { Fini = !It->MoveNext(); }
      TValeurRendue operator*() const { return It->GetCurrent(); }
    };
    TPas begin() { return {this, !this->MoveNext()}; }
    TPas end() { return {this, true}; }
    TIterateurType& GetEnumerator() { return *this; }
  };
  using TIterateurMappingClef = TIterateurType<K, true>;
  using TIterateurMappingValeur = TIterateurType<V, false>;

  static TMapping Create(bool AAvecLookupInverse)
  {
    TMapping m;
    m.Init(AAvecLookupInverse);
    return m;
  }
  void Init(bool AAvecLookupInverse)
  {
    AvecLookupInverse = AAvecLookupInverse;
    Clear();
  }
  // Counts to zero; the arrays keep their capacity.
  void Clear()
  {
    NbAssocs = 0;
    NbAssocsIndexees = 0;
    NbTrous = 0;
  }
  std::int32_t Count() const { return NbAssocsIndexees; }
  V GetValue(K ACle) const
  {
    std::int32_t p;
    if (!ChercherParCle(ACle, p)) return V{};
    return (*Assocs)[Slot(*IndexParCle, p)].Valeur;
  }
  bool HasKey(K ACle) const
  {
    std::int32_t p;
    return ChercherParCle(ACle, p);
  }
  void SetValue(K ACle, const V& AValeur)
  {
    std::int32_t p;
    if (ChercherParCle(ACle, p))
    {
      const std::int32_t slot = (*IndexParCle)[static_cast<std::size_t>(p)];
      Privatiser(Assocs);
      if (AvecLookupInverse)
      {
        std::int32_t pv;
        ChercherParValeur((*Assocs)[static_cast<std::size_t>(slot)].Valeur, ACle, pv);
        Privatiser(IndexParValeur);
        Retirer(*IndexParValeur, pv, NbAssocsIndexees);
        --NbAssocsIndexees;  // the search below runs over the others
        std::int32_t nv;
        ChercherParValeur(AValeur, ACle, nv);
        Inserer(IndexParValeur, nv, NbAssocsIndexees, slot);
        ++NbAssocsIndexees;
      }
      (*Assocs)[static_cast<std::size_t>(slot)].Valeur = AValeur;
      return;
    }
    std::int32_t slot;
    Privatiser(Assocs);
    if (NbTrous == 0)
    {
      if (NbAssocs == static_cast<std::int32_t>(Assocs->size())) Assocs->resize(Assocs->size() + 10);
      slot = NbAssocs++;
    }
    else
    {
      Privatiser(Trous);
      slot = (*Trous)[static_cast<std::size_t>(--NbTrous)];
    }
    (*Assocs)[static_cast<std::size_t>(slot)] = {ACle, AValeur};
    std::int32_t pv = 0;
    if (AvecLookupInverse) ChercherParValeur(AValeur, ACle, pv);
    Inserer(IndexParCle, p, NbAssocsIndexees, slot);
    if (AvecLookupInverse) Inserer(IndexParValeur, pv, NbAssocsIndexees, slot);
    ++NbAssocsIndexees;
  }
  // Frees the key's slot for the next insertion; false when the key is absent.
  bool DelKey(K ACle)
  {
    std::int32_t p;
    if (!ChercherParCle(ACle, p)) return false;
    const std::int32_t slot = (*IndexParCle)[static_cast<std::size_t>(p)];
    if (AvecLookupInverse)
    {
      std::int32_t pv;
      ChercherParValeur((*Assocs)[static_cast<std::size_t>(slot)].Valeur, ACle, pv);
      Privatiser(IndexParValeur);
      Retirer(*IndexParValeur, pv, NbAssocsIndexees);
    }
    Privatiser(IndexParCle);
    Retirer(*IndexParCle, p, NbAssocsIndexees);
    --NbAssocsIndexees;
    Privatiser(Assocs);
    (*Assocs)[static_cast<std::size_t>(slot)] = TAssoc{};
    Privatiser(Trous);
    if (NbTrous == static_cast<std::int32_t>(Trous->size())) Trous->resize(Trous->size() + 10);
    (*Trous)[static_cast<std::size_t>(NbTrous++)] = slot;
    return true;
  }
  // A new iterator over the current state; the caller owns it.
  std::unique_ptr<TIterateurMappingClef> Keys(bool ATriParValeur, bool AReverse) const
  {
    return std::make_unique<TIterateurMappingClef>(*this, ATriParValeur, AReverse);
  }
  std::unique_ptr<TIterateurMappingValeur> Values(bool ATriParValeur, bool AReverse) const
  {
    return std::make_unique<TIterateurMappingValeur>(*this, ATriParValeur, AReverse);
  }
  // Slots allocated for associations (for the reuse after Clear).
  std::int32_t CapaciteAssocs() const { return static_cast<std::int32_t>(Assocs->size()); }

private:
  template <class T>
  static void Privatiser(std::shared_ptr<std::vector<T>>& ATableau)
  {
    if (ATableau.use_count() > 1) ATableau = std::make_shared<std::vector<T>>(*ATableau);
  }
  static std::size_t Slot(const std::vector<std::int32_t>& AIndex, std::int32_t APosition)
  {
    return static_cast<std::size_t>(AIndex[static_cast<std::size_t>(APosition)]);
  }
  static std::int32_t Ordre(bool AMoins, bool APlus) { return AMoins ? -1 : (APlus ? 1 : 0); }
  // Bisection over the first NbAssocsIndexees entries: the match, or the insertion point.
  template <class FComparer>
  bool Chercher(const std::vector<std::int32_t>& AIndex, FComparer AComparer, std::int32_t& APosition) const
  {
    std::int32_t lo = 0, hi = NbAssocsIndexees - 1;
    bool trouve = false;
    while (hi >= lo)
    {
      const std::int32_t mid = (lo + hi) / 2;
      const std::int32_t c = AComparer((*Assocs)[Slot(AIndex, mid)]);
      if (c <= 0)
      {
        hi = mid - 1;
        if (c == 0)
        {
          trouve = true;
          lo = mid;
        }
      }
      else
        lo = mid + 1;
    }
    APosition = lo;
    return trouve;
  }
  bool ChercherParCle(K ACle, std::int32_t& APosition) const
  {
    return Chercher(*IndexParCle, [&](const TAssoc& a) { return Ordre(ACle < a.Cle, a.Cle < ACle); }, APosition);
  }
  bool ChercherParValeur(const V& AValeur, K ACle, std::int32_t& APosition) const
  {
    return Chercher(*IndexParValeur,
                    [&](const TAssoc& a) {
                      if (const std::int32_t c = OrdreValeursMapping(AValeur, a.Valeur)) return c;
                      return Ordre(ACle < a.Cle, a.Cle < ACle);
                    },
                    APosition);
  }
  static void Inserer(std::shared_ptr<std::vector<std::int32_t>>& AIndex, std::int32_t APosition, std::int32_t ANombre,
                      std::int32_t ASlot)
  {
    Privatiser(AIndex);
    if (ANombre == static_cast<std::int32_t>(AIndex->size())) AIndex->resize(AIndex->size() + 10);
    auto debut = AIndex->begin() + APosition;
    std::move_backward(debut, AIndex->begin() + ANombre, AIndex->begin() + ANombre + 1);
    *debut = ASlot;
  }
  static void Retirer(std::vector<std::int32_t>& AIndex, std::int32_t APosition, std::int32_t ANombre)
  {
    std::move(AIndex.begin() + APosition + 1, AIndex.begin() + ANombre, AIndex.begin() + APosition);
  }

  std::shared_ptr<std::vector<TAssoc>> Assocs = std::make_shared<std::vector<TAssoc>>();
  std::shared_ptr<std::vector<std::int32_t>> Trous = std::make_shared<std::vector<std::int32_t>>();
  std::shared_ptr<std::vector<std::int32_t>> IndexParCle = std::make_shared<std::vector<std::int32_t>>();
  std::shared_ptr<std::vector<std::int32_t>> IndexParValeur = std::make_shared<std::vector<std::int32_t>>();
  std::int32_t NbAssocs = 0;
  std::int32_t NbAssocsIndexees = 0;
  std::int32_t NbTrous = 0;
  bool AvecLookupInverse = false;
};

// Delays and captions of the lock menu, and the console's other unsigned-key lists.
using _TEMPLATE_MAPPING = TMapping<std::uint32_t, std::string>;
using TIterateurMappingClef = _TEMPLATE_MAPPING::TIterateurMappingClef;
using TITerateurMappingValeur = _TEMPLATE_MAPPING::TIterateurMappingValeur;
