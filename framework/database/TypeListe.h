// Value containers of the framework: TypeListe<T> (a growable list that remembers
// whether it is still sorted, so that searches can bisect), TypeEnsemble<T> (a
// sorted set) and THashSet<T>. Copies share their element array until one of them
// writes (copy on write). Each element type has one comparer, class-wide, that may
// be reassigned once; the string comparer (the user's locale, case-sensitive) is
// installed when the program starts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/core/Exceptions.h"

KV_EXCEPTION_SIMPLE(EArgumentOutOfRangeException, EArgumentException)

KV_RESOURCESTRING(TypeListe_RS_ListeIncoherente, "Liste incohérente : pas d'éléments pour un compte non nul")
KV_RESOURCESTRING(TypeListe_RS_ComparateurDejaReassigne, "Le comparateur de ce type a déjà été remplacé")
KV_RESOURCESTRING(TypeListe_RS_TailleNegative, "Taille négative : %d")
KV_RESOURCESTRING(Generics_Commun_RS_ErreurNonReaffectable, "Réaffectation double non autorisée")
KV_RESOURCESTRING(TypeListe_RS_CapaciteInferieureAuCompte, "Capacité %d inférieure au nombre d'éléments %d")

template <class T>
using TComparateurType = std::function<std::int32_t(const T& A, const T& B)>;

// The user's locale comparison of two strings (case-sensitive unless AOptions says
// otherwise): -1, 0 or 1.
std::int32_t ComparerChainesLocaleUtilisateur(const std::string& A, const std::string& B, std::uint32_t AOptions = 0);

// The default comparer of each element type. A unit may install one comparer for its
// type when it starts; a second installation raises.
template <class T>
struct TComparerObjetsParRefs
{
  static void Installer(TComparateurType<T> AComparateur)
  {
    if (Installe()) throw ENotSupportedException(Generics_Commun_RS_ErreurNonReaffectable);
    Installe() = std::move(AComparateur);
  }
  static std::int32_t Comparer(const T& A, const T& B)
  {
    if (const auto& c = Installe()) return c(A, B);
    return Standard()(A, B);
  }
  static TComparateurType<T> Default()
  {
    if (const auto& c = Installe()) return c;
    return Standard();
  }

private:
  static TComparateurType<T>& Installe()
  {
    static TComparateurType<T> s;
    return s;
  }
  static TComparateurType<T> Standard()
  {
    if constexpr (std::is_same_v<T, std::string>)
      return [](const std::string& A, const std::string& B) { return ComparerChainesLocaleUtilisateur(A, B); };
    else
      // Numbers in their own signedness, pointers and class references by address.
      return [](const T& A, const T& B) -> std::int32_t {
        if constexpr (std::is_pointer_v<T>)
          return (std::less<T>()(B, A)) - (std::less<T>()(A, B));
        else
          return (A > B) - (A < B);
      };
  }
};

namespace kv_detail
{
template <class T>
struct TReglagesType
{
  TComparateurType<T> Comparateur = TComparerObjetsParRefs<T>::Default();
  bool Reassigne = false;

  void Reassigner(TComparateurType<T> AComparateur)
  {
    if (Reassigne) throw ENotSupportedException(TypeListe_RS_ComparateurDejaReassigne);
    Comparateur = std::move(AComparateur);
    Reassigne = true;
  }
};

// Growth of the storage: 8, then one and a half times.
inline std::int32_t CapaciteSuivante(std::int32_t ACount) { return ACount <= 7 ? 8 : ACount + ACount / 2; }
}  // namespace kv_detail

// A count that reads like a field but only its container writes.
class TCompteListe
{
public:
  constexpr operator std::int32_t() const { return FValeur; }

private:
  template <class>
  friend struct TypeListe;
  template <class>
  friend struct TypeEnsemble;
  TCompteListe() = default;
  TCompteListe(const TCompteListe&) = default;
  TCompteListe& operator=(const TCompteListe&) = default;
  TCompteListe& operator=(std::int32_t AValeur)
  {
    FValeur = AValeur;
    return *this;
  }
  std::int32_t FValeur = 0;
};

template <class T>
struct TypeListe
{
  TCompteListe Count;

  TypeListe() = default;
  TypeListe(std::initializer_list<T> AElements)
  {
    for (const T& x : AElements) Append(x);
  }

  void Clear()
  {
    Verifier();
    Count = 0;
    FUnsorted = false;
  }
  void Grow(std::int32_t ALength)
  {
    Verifier();
    if (ALength < 0) throw EArgumentException(TypeListe_RS_TailleNegative, {ALength});
    if (Capacite() < ALength) Redimensionner(ALength);
  }
  void Assign(const std::vector<T>& AElements)
  {
    FItems = std::make_shared<std::vector<T>>(AElements);
    Count = static_cast<std::int32_t>(AElements.size());
    FUnsorted = true;
  }
  void Append(const T& X)
  {
    Verifier();
    if (Count == Capacite())
      Redimensionner(kv_detail::CapaciteSuivante(Count));
    else
      Detacher();
    (*FItems)[static_cast<std::size_t>(Count)] = X;
    Count = Count + 1;
    if (!FUnsorted && Count >= 2 && Reglages().Comparateur(X, (*FItems)[static_cast<std::size_t>(Count) - 2]) < 0)
      FUnsorted = true;
  }
  void Append(std::span<const T> AListe)
  {
    Verifier();
    const std::int32_t n = Count + static_cast<std::int32_t>(AListe.size());
    if (n > Capacite()) Redimensionner(std::max(n, kv_detail::CapaciteSuivante(Count)));
    for (const T& x : AListe) Append(x);
  }
  // A negative N counts from the end.
  const T& GetValue(std::int32_t N) const
  {
    Verifier();
    if (N < 0) N += Count;
    if (N < 0 || N >= Count) LeverErreurEtendue();
    return (*FItems)[static_cast<std::size_t>(N)];
  }
  T Delete(std::int32_t APos)
  {
    Verifier();
    if (APos < 0) APos += Count;
    if (APos < 0 || APos >= Count) LeverErreurEtendue();
    Detacher();
    auto& t = *FItems;
    T x = std::move(t[static_cast<std::size_t>(APos)]);
    std::move(t.begin() + APos + 1, t.begin() + Count, t.begin() + APos);
    Count = Count - 1;
    t[static_cast<std::size_t>(Count)] = T{};
    return x;
  }
  // The former position of the removed element, or a negative value when absent.
  std::int32_t RemoveOnce(const T& X, bool AFromEnd = false)
  {
    const std::int32_t p = AFromEnd ? LastIndexOf(X) : IndexOf(X);
    if (p >= 0) Delete(p);
    return p;
  }
  // Bisects a sorted list of 8 or more (first of several equal elements); else linear.
  // Absent: the complement of Count.
  std::int32_t IndexOf(const T& X) const
  {
    Verifier();
    const auto& cmp = Reglages().Comparateur;
    if (FUnsorted || Count < 8)
    {
      for (std::int32_t i = 0; i < Count; ++i)
        if (cmp((*FItems)[static_cast<std::size_t>(i)], X) == 0) return i;
      return ~static_cast<std::int32_t>(Count);
    }
    std::int32_t lo = 0, hi = Count - 1;
    while (lo < hi)
    {
      const std::int32_t m = lo + (hi - lo) / 2;
      if (cmp((*FItems)[static_cast<std::size_t>(m)], X) < 0)
        lo = m + 1;
      else
        hi = m;
    }
    return cmp((*FItems)[static_cast<std::size_t>(lo)], X) == 0 ? lo : ~static_cast<std::int32_t>(Count);
  }
  std::int32_t LastIndexOf(const T& X) const
  {
    Verifier();
    const auto& cmp = Reglages().Comparateur;
    for (std::int32_t i = Count - 1; i >= 0; --i)
      if (cmp((*FItems)[static_cast<std::size_t>(i)], X) == 0) return i;
    return ~static_cast<std::int32_t>(Count);
  }
  bool Contains(const T& X) const { return IndexOf(X) >= 0; }
  bool Unsorted() const { return FUnsorted; }
  std::int32_t Capacite() const { return FItems ? static_cast<std::int32_t>(FItems->size()) : 0; }
  // Whether another list shares this one's array (tests).
  bool Partage() const { return FItems && FItems.use_count() > 1; }

  std::vector<T> Items() const
  {
    Verifier();
    return FItems ? std::vector<T>(FItems->begin(), FItems->begin() + Count) : std::vector<T>();
  }
  // The array itself, trimmed to Count. A shared array is copied first: trimming it
  // would cut the elements of the other lists.
  const std::vector<T>& _ItemsByRef()
  {
    Verifier();
    if (!FItems) FItems = std::make_shared<std::vector<T>>();
    if (static_cast<std::int32_t>(FItems->size()) != Count)
    {
      Detacher();
      FItems->resize(static_cast<std::size_t>(Count));
    }
    return *FItems;
  }
  const T* begin() const { return FItems ? FItems->data() : nullptr; }
  const T* end() const { return FItems ? FItems->data() + Count : nullptr; }

  static void ReassignComparator(TComparateurType<T> AComparateur) { Reglages().Reassigner(std::move(AComparateur)); }
  static const TComparateurType<T>& Comparateur() { return Reglages().Comparateur; }

private:
  static kv_detail::TReglagesType<T>& Reglages()
  {
    static kv_detail::TReglagesType<T> s;
    return s;
  }
  void Verifier() const
  {
    if (!FItems && Count != 0) throw EListError(TypeListe_RS_ListeIncoherente);
  }
  void Detacher()
  {
    if (FItems && FItems.use_count() > 1) FItems = std::make_shared<std::vector<T>>(*FItems);
  }
  void Redimensionner(std::int32_t ACapacite)
  {
    auto n = std::make_shared<std::vector<T>>(static_cast<std::size_t>(ACapacite));
    if (FItems) std::copy(FItems->begin(), FItems->begin() + Count, n->begin());
    FItems = std::move(n);
  }

  bool FUnsorted = false;
  std::shared_ptr<std::vector<T>> FItems;
};

template <class T>
struct TypeEnsemble
{
  TCompteListe Count;

  // True with the position of X, or false with its insertion position.
  bool FindPos(const T& X, std::int32_t& APos) const
  {
    const auto& cmp = Reglages().Comparateur;
    std::int32_t lo = 0, hi = Count - 1;
    while (lo <= hi)
    {
      const std::int32_t m = lo + (hi - lo) / 2;
      const std::int32_t c = cmp((*FItems)[static_cast<std::size_t>(m)], X);
      if (c < 0)
        lo = m + 1;
      else if (c > 0)
        hi = m - 1;
      else
      {
        APos = m;
        return true;
      }
    }
    APos = lo;
    return false;
  }
  bool Add(const T& X)
  {
    std::int32_t p = Count;
    if (Count > 0 && Reglages().Comparateur(X, (*FItems)[static_cast<std::size_t>(Count) - 1]) <= 0)
      if (FindPos(X, p)) return false;
    if (Count == Capacite())
    {
      auto n = std::make_shared<std::vector<T>>(static_cast<std::size_t>(kv_detail::CapaciteSuivante(Count)));
      if (FItems) std::copy(FItems->begin(), FItems->begin() + Count, n->begin());
      FItems = std::move(n);
    }
    else if (FItems.use_count() > 1)
      FItems = std::make_shared<std::vector<T>>(*FItems);
    auto& t = *FItems;
    std::move_backward(t.begin() + p, t.begin() + Count, t.begin() + Count + 1);
    t[static_cast<std::size_t>(p)] = X;
    Count = Count + 1;
    return true;
  }
  bool Contains(const T& X) const
  {
    std::int32_t p;
    return Count > 0 && FindPos(X, p);
  }
  const T& GetValue(std::int32_t N) const
  {
    if (N < 0) N += Count;
    if (N < 0 || N >= Count) LeverErreurEtendue();
    return (*FItems)[static_cast<std::size_t>(N)];
  }
  std::int32_t Capacite() const { return FItems ? static_cast<std::int32_t>(FItems->size()) : 0; }
  const std::vector<T>& _ItemsByRef()
  {
    if (!FItems) FItems = std::make_shared<std::vector<T>>();
    if (static_cast<std::int32_t>(FItems->size()) != Count)
    {
      if (FItems.use_count() > 1) FItems = std::make_shared<std::vector<T>>(*FItems);
      FItems->resize(static_cast<std::size_t>(Count));
    }
    return *FItems;
  }
  // Below the type's threshold the elements are added one by one; from it on they
  // are copied, sorted and their equal neighbours dropped.
  void Assign(std::span<const T> AElements)
  {
    const auto n = static_cast<std::int32_t>(AElements.size());
    if (n < SeuilAffectation())
    {
      FItems = std::make_shared<std::vector<T>>(static_cast<std::size_t>(n));
      Count = 0;
      for (const T& x : AElements) Add(x);
      return;
    }
    auto v = std::make_shared<std::vector<T>>(AElements.begin(), AElements.end());
    const auto& cmp = Reglages().Comparateur;
    std::stable_sort(v->begin(), v->end(), [&](const T& A, const T& B) { return cmp(A, B) < 0; });
    v->erase(std::unique(v->begin(), v->end(), [&](const T& A, const T& B) { return cmp(A, B) == 0; }), v->end());
    Count = static_cast<std::int32_t>(v->size());
    FItems = std::move(v);
  }
  const T* begin() const { return FItems ? FItems->data() : nullptr; }
  const T* end() const { return FItems ? FItems->data() + Count : nullptr; }

  static constexpr std::int32_t SeuilAffectation()
  {
    return std::is_trivially_copyable_v<T> ? 60 : 3000;
  }
  static void ReassignComparator(TComparateurType<T> AComparateur) { Reglages().Reassigner(std::move(AComparateur)); }

private:
  static kv_detail::TReglagesType<T>& Reglages()
  {
    static kv_detail::TReglagesType<T> s;
    return s;
  }
  std::shared_ptr<std::vector<T>> FItems;
};

// Open-addressing hash set held by value; its load stays at most three quarters.
template <class T>
struct THashSet
{
  THashSet() = default;
  explicit THashSet(std::span<const T> AElements)
  {
    if (!AElements.empty())
    {
      const auto n = static_cast<std::int32_t>(AElements.size()) - 1;
      SetCapacite(n + (n + 1) / 2 + 1);
    }
    for (const T& x : AElements) Ajouter(x);
  }
  THashSet(std::initializer_list<T> AElements) : THashSet(std::span<const T>(AElements.begin(), AElements.size())) {}

  void Clear()
  {
    FSlots.clear();
    FCount = 0;
    FSeuil = 0;
  }
  bool Contains(const T& AKey) const
  {
    if (FSlots.empty() && FCount != 0) throw EListError(TypeListe_RS_ListeIncoherente);
    return Trouver(AKey, Hacher(AKey)) >= 0;
  }
  std::int32_t Count() const { return FCount; }
  std::int32_t Capacite() const { return static_cast<std::int32_t>(FSlots.size()); }
  // Below the count: argument out of range; 0: no slots; else a power of two ≥ 4.
  void SetCapacite(std::int32_t ACapacite)
  {
    if (ACapacite < FCount) throw EArgumentOutOfRangeException(TypeListe_RS_CapaciteInferieureAuCompte, {ACapacite, FCount});
    std::vector<TSlot> anciens = std::move(FSlots);
    FSlots.clear();
    if (ACapacite > 0)
    {
      std::int32_t c = 4;
      while (c < ACapacite) c *= 2;
      FSlots.assign(static_cast<std::size_t>(c), TSlot{});
    }
    FSeuil = Capacite() / 2 + Capacite() / 4;
    FCount = 0;
    for (const TSlot& s : anciens)
      if (s.Hash != -1) Placer(s.Valeur, s.Hash);
  }

private:
  struct TSlot
  {
    std::int32_t Hash = -1;
    T Valeur{};
  };
  static std::int32_t Hacher(const T& AValeur)
  {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(std::hash<T>()(AValeur) * 0x9E3779B97F4A7C15ull >> 32) + 1) &
                                     0x7FFFFFFF);
  }
  // The slot of AKey, or the complement of the empty slot where it would go.
  std::int32_t Trouver(const T& AKey, std::int32_t AHash) const
  {
    if (FSlots.empty()) return ~0;
    const std::int32_t masque = Capacite() - 1;
    for (std::int32_t i = AHash & masque;; i = (i + 1) & masque)
    {
      const TSlot& s = FSlots[static_cast<std::size_t>(i)];
      if (s.Hash == -1) return ~i;
      if (s.Hash == AHash && s.Valeur == AKey) return i;
    }
  }
  void Placer(const T& AValeur, std::int32_t AHash)
  {
    const std::int32_t i = ~Trouver(AValeur, AHash);
    FSlots[static_cast<std::size_t>(i)] = TSlot{AHash, AValeur};
    ++FCount;
  }
  void Ajouter(const T& AValeur)
  {
    const std::int32_t h = Hacher(AValeur);
    if (FCount >= FSeuil) SetCapacite(std::max(4, Capacite() * 2));
    if (Trouver(AValeur, h) < 0) Placer(AValeur, h);
  }

  std::vector<TSlot> FSlots;
  std::int32_t FCount = 0;
  std::int32_t FSeuil = 0;
};
