#include "framework/database/Xi.h"

#include <algorithm>

KV_CLASSE_IMPL_CREABLE(EDoublonIndexUnique, &KvCreerException<EDoublonIndexUnique>)

TIndexComparaison_& TIndexComparaison_::Create(TCustomXi& ATable, TComparaisonArticles AComparaison,
                                               TModeIndexation AMode)
{
  ATable.FIndex.push_back(std::unique_ptr<TIndexComparaison_>(new TIndexComparaison_(ATable, std::move(AComparaison), AMode)));
  return *ATable.FIndex.back();
}

TIndexComparaison_::TIndexComparaison_(TCustomXi& ATable, TComparaisonArticles AComparaison, TModeIndexation AMode)
    : FTable(ATable), FComparaison(std::move(AComparaison)), FMode(AMode)
{
}

std::pair<std::size_t, std::size_t> TIndexComparaison_::Plage(const void* ACle, bool APartiel) const
{
  auto inf = std::lower_bound(FNumeros.begin(), FNumeros.end(), ACle, [&](std::uint32_t n, const void* cle) {
    return FComparaison(FTable.GetArticle(n), cle, APartiel) < 0;
  });
  auto sup = std::upper_bound(inf, FNumeros.end(), ACle, [&](const void* cle, std::uint32_t n) {
    return FComparaison(cle, FTable.GetArticle(n), APartiel) < 0;
  });
  return {static_cast<std::size_t>(inf - FNumeros.begin()), static_cast<std::size_t>(sup - FNumeros.begin())};
}

std::uint32_t TIndexComparaison_::PremierNumeroPourCle(const void* ACle, bool APartiel) const
{
  auto [d, f] = Plage(ACle, APartiel);
  return d < f ? FNumeros[d] : 0;
}

std::vector<std::uint32_t> TIndexComparaison_::NumerosPourCle(const void* ACle, bool APartiel) const
{
  auto [d, f] = Plage(ACle, APartiel);
  return {FNumeros.begin() + static_cast<std::ptrdiff_t>(d), FNumeros.begin() + static_cast<std::ptrdiff_t>(f)};
}

bool TIndexComparaison_::PeutInserer(const void* AArticle) const
{
  if (FMode != TModeIndexation::Unique) return true;
  auto [d, f] = Plage(AArticle, false);
  return d == f;
}

void TIndexComparaison_::Inserer(std::uint32_t ANumero)
{
  // Equal keys stay in number order, so a row is found again exactly.
  const void* a = FTable.GetArticle(ANumero);
  auto it = std::lower_bound(FNumeros.begin(), FNumeros.end(), ANumero, [&](std::uint32_t n, std::uint32_t) {
    int c = FComparaison(FTable.GetArticle(n), a, false);
    return c < 0 || (c == 0 && n < ANumero);
  });
  FNumeros.insert(it, ANumero);
}

void TIndexComparaison_::Retirer(std::uint32_t ANumero)
{
  auto [d, f] = Plage(FTable.GetArticle(ANumero), false);
  for (std::size_t i = d; i < f; ++i)
    if (FNumeros[i] == ANumero)
    {
      FNumeros.erase(FNumeros.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

TCustomXi::~TCustomXi() = default;

void TCustomXi::VerifierCles(const void* AArticle, std::uint32_t AIgnore) const
{
  for (const auto& index : FIndex)
  {
    if (index->FMode != TModeIndexation::Unique) continue;
    for (std::uint32_t n : index->NumerosPourCle(AArticle, false))
      if (n != AIgnore) throw EDoublonIndexUnique("Doublon dans une clé unique");
  }
}

void TCustomXi::Indexer(std::uint32_t ANumero)
{
  for (auto& index : FIndex) index->Inserer(ANumero);
}

void TCustomXi::Desindexer(std::uint32_t ANumero)
{
  for (auto& index : FIndex) index->Retirer(ANumero);
}

bool TCustomXi::SupprimerArticle(std::uint32_t ANumero)
{
  if (!GetArticle(ANumero)) return false;
  Desindexer(ANumero);
  EffacerArticle(ANumero);
  --FNombre;
  return true;
}
