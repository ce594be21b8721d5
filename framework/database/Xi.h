// In-memory tables of numbered rows (articles) with sorted lookup keys.
//
// TCustomXi numbers the rows and keeps its keys (TIndexComparaison_) in step with
// them; TXi<T> stores rows of one record type and hands out copies. A key is a
// sorted list of row numbers ordered by a row comparison; a unique key refuses a
// second row that compares equal. Main-thread objects: no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/database/TypeListe.h"

KV_EXCEPTION_SIMPLE(EDoublonIndexUnique, Exception)

// Negative, zero or positive; APartiel compares the first field of a compound key only.
using TComparaisonArticles = std::function<int(const void* A, const void* B, bool APartiel)>;

enum class TModeIndexation : std::uint8_t { Multiple, Unique };

struct TAuxDeclIndex
{
  static TModeIndexation ModeIndexation(bool AUnique) { return AUnique ? TModeIndexation::Unique : TModeIndexation::Multiple; }
};

class TCustomXi;

class TIndexComparaison_
{
public:
  // The table owns the key from here on.
  static TIndexComparaison_& Create(TCustomXi& ATable, TComparaisonArticles AComparaison, TModeIndexation AMode);

  // The first row whose key equals ACle's; 0 when none.
  std::uint32_t PremierNumeroPourCle(const void* ACle, bool APartiel) const;
  // Every row whose key equals ACle's, in key order.
  std::vector<std::uint32_t> NumerosPourCle(const void* ACle, bool APartiel) const;
  // Every row, in key order.
  const std::vector<std::uint32_t>& Numeros() const { return FNumeros; }

private:
  friend class TCustomXi;
  TIndexComparaison_(TCustomXi& ATable, TComparaisonArticles AComparaison, TModeIndexation AMode);
  std::pair<std::size_t, std::size_t> Plage(const void* ACle, bool APartiel) const;
  bool PeutInserer(const void* AArticle) const;
  void Inserer(std::uint32_t ANumero);
  void Retirer(std::uint32_t ANumero);

  TCustomXi& FTable;
  TComparaisonArticles FComparaison;
  TModeIndexation FMode;
  std::vector<std::uint32_t> FNumeros;
};

class TCustomXi
{
public:
  explicit TCustomXi(std::uint32_t ADecalageNumero) : FDernierNumero(ADecalageNumero) {}
  virtual ~TCustomXi();
  TCustomXi(const TCustomXi&) = delete;
  TCustomXi& operator=(const TCustomXi&) = delete;

  static std::int32_t NombreArticles(const TCustomXi* ATable) { return ATable ? ATable->NombreArticles() : 0; }
  std::int32_t NombreArticles() const { return static_cast<std::int32_t>(FNombre); }
  // False when there is no such row.
  bool SupprimerArticle(std::uint32_t ANumero);
  // The stored row, nullptr when the number does not exist.
  virtual const void* GetArticle(std::uint32_t ANumero) const = 0;

  template <class T, class F>
  static TComparaisonArticles AdapterComparateurContenu(F AComparaison)
  {
    return [c = std::move(AComparaison)](const void* A, const void* B, bool APartiel) {
      return c(*static_cast<const T*>(A), *static_cast<const T*>(B), APartiel);
    };
  }

protected:
  // Numbers and keys a row that the derived table has just stored; a unique-key clash
  // raises EDoublonIndexUnique and the caller drops the row again.
  std::uint32_t NouveauNumero() { return ++FDernierNumero; }
  void VerifierCles(const void* AArticle, std::uint32_t AIgnore) const;
  void Indexer(std::uint32_t ANumero);
  void Desindexer(std::uint32_t ANumero);
  virtual void EffacerArticle(std::uint32_t ANumero) = 0;
  std::size_t FNombre = 0;

private:
  friend class TIndexComparaison_;
  std::uint32_t FDernierNumero;
  std::vector<std::unique_ptr<TIndexComparaison_>> FIndex;
};

template <class T>
class TXi : public TCustomXi
{
public:
  explicit TXi(std::uint32_t ADecalageNumero = 0) : TCustomXi(ADecalageNumero) {}

  std::uint32_t Ajouter(const T& AArticle)
  {
    VerifierCles(&AArticle, 0);
    const std::uint32_t n = NouveauNumero();
    FArticles.emplace(n, AArticle);
    ++FNombre;
    Indexer(n);
    return n;
  }
  // A copy of the row; false and an empty row when the number does not exist.
  bool Lire(std::uint32_t ANumero, T& AArticle) const
  {
    auto it = FArticles.find(ANumero);
    if (it == FArticles.end())
    {
      AArticle = T{};
      return false;
    }
    AArticle = it->second;
    return true;
  }
  // Stores the copy; false when the number does not exist.
  bool Modifier(std::uint32_t ANumero, const T& AArticle)
  {
    auto it = FArticles.find(ANumero);
    if (it == FArticles.end()) return false;
    VerifierCles(&AArticle, ANumero);
    Desindexer(ANumero);
    it->second = AArticle;
    Indexer(ANumero);
    return true;
  }
  // The stored row for a change in place of fields that no key reads (the keys would
  // no longer find it otherwise); nullptr when the number does not exist.
  T* ArticleHorsCles(std::uint32_t ANumero)
  {
    auto it = FArticles.find(ANumero);
    return it == FArticles.end() ? nullptr : &it->second;
  }
  std::vector<std::pair<std::uint32_t, T>> ArticlesPourCle(const TIndexComparaison_& AIndex, const T& ACle,
                                                           bool APartiel) const
  {
    std::vector<std::pair<std::uint32_t, T>> r;
    for (std::uint32_t n : AIndex.NumerosPourCle(&ACle, APartiel)) r.emplace_back(n, FArticles.at(n));
    return r;
  }
  const void* GetArticle(std::uint32_t ANumero) const override
  {
    auto it = FArticles.find(ANumero);
    return it == FArticles.end() ? nullptr : &it->second;
  }

protected:
  void EffacerArticle(std::uint32_t ANumero) override { FArticles.erase(ANumero); }

private:
  std::unordered_map<std::uint32_t, T> FArticles;
};

// A walk of a key in its order over the rows present when it started.
class TIterateurIndexXi
{
public:
  void Initialiser(const TIndexComparaison_& AIndex)
  {
    FNumeros = AIndex.Numeros();
    FPosition = 0;
  }
  bool Suivant(std::uint32_t& ANumero)
  {
    if (FPosition >= FNumeros.size()) return false;
    ANumero = FNumeros[FPosition++];
    return true;
  }

private:
  std::vector<std::uint32_t> FNumeros;
  std::size_t FPosition = 0;
};
