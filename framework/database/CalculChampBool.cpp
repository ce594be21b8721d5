/*
 * Brings a Boolean column of a table in line with a predicate, writing back the articles whose
 * stored byte differs from the result. A pass hands the table's numbers to Recalculer, which
 * patches a temporary copy of the record and passes it to Modifier; the pass then gives that
 * shared buffer back, on an exception too. The parent variant orders the same work so that a
 * predicate can read the parent's fresh value. Beside it stand small accessors for hooks and typed
 * fields, and a sort of article numbers by an index's comparison.
 */
#include "framework/database/CalculChampBool.h"

#include <algorithm>
#include <cstring>

#include "framework/core/Exceptions.h"
#include "framework/database/InfosChamps.h"
#include "framework/database/MergeSort.h"
#include "framework/database/Xi.h"

KV_CLASSE_IMPL(TCalculChampBool)
KV_CLASSE_IMPL(TCalculChampBoolAvecParente)

// ---------------------------------------------------------------------------
// Console extras of the table, its index and its field descriptors.

std::unique_ptr<THookXi> TCustomXi::RetirerHook(THookXi* AHook)
{
  for (std::size_t i = FHooks.size(); i-- > 0;)
  {
    if (FHooks[i].get() != AHook) continue;
    std::unique_ptr<THookXi> h = std::move(FHooks[i]);
    FHooks.erase(FHooks.begin() + static_cast<std::ptrdiff_t>(i));
    // The same pointer can be listed twice, under two unique_ptr. Destroying h would then delete a
    // hook that is still in the list, so ownership is dropped and the caller gets null, as for an
    // unknown hook.
    for (const auto& autre : FHooks)
      if (autre.get() == AHook)
      {
        // Still listed: the remaining entry keeps owning it.
        (void)h.release();
        return nullptr;
      }
    return h;
  }
  return nullptr;
}

std::int32_t TIndexComparaison_::NombreEgaux(const void* AContenu, std::int32_t ALevel)
{
  LeafNodeRef r;
  return CompterPourCle(AContenu, ALevel, r);
}

bool TInfoChamp::GetBoolean(const void* APourContenu) const
{
  if (FTypeInfo != ::TypeInfo<bool>()) return false;
  return *(static_cast<const std::uint8_t*>(APourContenu) + FOffset) != 0;
}

// A field of another type reads as 0, which the caller cannot tell from a stored 0. memcpy spares
// the offset any alignment demand.
std::uint32_t TInfoChamp::GetCardinal(const void* APourContenu) const
{
  if (FTypeInfo != ::TypeInfo<std::uint32_t>()) return 0;
  std::uint32_t v;
  std::memcpy(&v, static_cast<const std::byte*>(APourContenu) + FOffset, 4);
  return v;
}

void TInfoChamp::SetBoolean(void* APourContenu, bool ADeValeur) const
{
  if (FTypeInfo == ::TypeInfo<bool>()) *(static_cast<std::uint8_t*>(APourContenu) + FOffset) = ADeValeur ? 1 : 0;
}

void TInfoChamp::SetCardinal(void* APourContenu, std::uint32_t ADeValeur) const
{
  if (FTypeInfo == ::TypeInfo<std::uint32_t>()) std::memcpy(static_cast<std::byte*>(APourContenu) + FOffset, &ADeValeur, 4);
}

// ---------------------------------------------------------------------------

TCalculChampBool::TCalculChampBool(TCustomXi& ATable, const TInfoChamp& AChamp, TPredicatChampBool APredicat)
    : TObjetInterfacable(true), FTable(ATable), FChamp(AChamp), FPredicat(std::move(APredicat))
{
}

TCalculChampBool::~TCalculChampBool() { RendreBuffer(); }

void TCalculChampBool::RendreBuffer()
{
  if (!FBuffer) return;
  FTable.LibererBufferTemporaire(FBuffer, true);
  FBuffer = nullptr;
}

void TCalculChampBool::Recalculer(std::uint32_t ANumero)
{
  const void* c = FTable.Contenu(ANumero);
  if (!c) return;
  const bool actuel = *(static_cast<const std::uint8_t*>(c) + FChamp.Offset()) != 0;
  const bool calcule = FPredicat(ANumero);
  if (actuel == calcule) return;
  // Allocated at the first article that changes and reused for the next ones, so a pass that
  // changes nothing takes no buffer.
  if (!FBuffer) FBuffer = FTable.AllouerBufferTemporaire(true);
  // The whole record is copied first, so that the other fields reach Modifier with their present
  // values.
  FTable.CopierContenu(c, FBuffer);
  *(static_cast<std::uint8_t*>(FBuffer) + FChamp.Offset()) = calcule ? 1 : 0;
  FTable.Modifier(ANumero, FBuffer);
}

void TCalculChampBool::MettreAJour()
{
  try
  {
    for (std::uint32_t n : FTable.ListeNumeros()) Recalculer(n);
  }
  catch (...)
  {
    RendreBuffer();
    throw;
  }
  RendreBuffer();
}

TCalculChampBoolAvecParente::TCalculChampBoolAvecParente(TCustomXi& ATable, const TInfoChamp& AChamp,
                                                         const TInfoChamp& AChampParent, TPredicatChampBool APredicat)
    : TCalculChampBool(ATable, AChamp, std::move(APredicat)), FChampParent(AChampParent)
{
}

void TCalculChampBoolAvecParente::MettreAJour()
{
  const std::uint32_t decalage = FTable.Decalage();
  const std::vector<std::uint32_t> numeros = FTable.ListeNumeros();
  // Takes the last number as the highest, so the list must be ascending. States are indexed by n -
  // decalage: with decalage 100 and numbers 101 and 103 there are 4 slots, slot 0 staying unused.
  const std::uint32_t max = numeros.empty() ? decalage : numeros.back();
  // 0 to do, 1 in progress (on the chain being climbed), 2 done.
  std::vector<std::uint8_t> etat(max - decalage + 1, 0);
  std::vector<std::uint32_t> chaine;
  try
  {
    for (std::uint32_t depart : numeros)
    {
      // Climb the parents without recursion, then compute on the way down.
      chaine.clear();
      std::uint32_t n = depart;
      // Also ends at a parent outside the range or already done. With 5 under 3 under 1, chaine
      // becomes 5, 3, 1 and is computed as 1, 3, 5; a later start at 3 stops at once.
      while (n > decalage && n <= max && etat[n - decalage] != 2)
      {
        const void* c = FTable.Contenu(n);
        if (!c) break;
        // State 1 can only belong to the present chain, since the loop below turns a finished
        // chain to 2 before the next start. The cycle is raised before any article of this chain
        // is computed.
        if (etat[n - decalage] == 1) throw Exception(XiObj_RS_CycleParente_D, {static_cast<std::int64_t>(n)});
        etat[n - decalage] = 1;
        chaine.push_back(n);
        n = FChampParent.GetCardinal(c);
      }
      for (std::size_t i = chaine.size(); i-- > 0;)
      {
        Recalculer(chaine[i]);
        etat[chaine[i] - decalage] = 2;
      }
    }
  }
  catch (...)
  {
    RendreBuffer();
    throw;
  }
  RendreBuffer();
}

TRef<IMajChampBool> CreerMajChampBool(TCustomXi& ATable, const TInfoChamp& AChamp, TPredicatChampBool APredicat)
{
  return NouveauRef<TCalculChampBool>(ATable, AChamp, std::move(APredicat));
}

TRef<IMajChampBool> CreerMajChampBoolAvecParente(TCustomXi& ATable, const TInfoChamp& AChamp,
                                                 const TInfoChamp& AChampParent, TPredicatChampBool APredicat)
{
  return NouveauRef<TCalculChampBoolAvecParente>(ATable, AChamp, AChampParent, std::move(APredicat));
}

std::vector<std::uint32_t> NumerosTriesSelonIndex(TIndexComparaison_& AIndex, std::span<const std::uint32_t> ANumeros,
                                                  bool ASansDoublons)
{
  TCustomXi& table = AIndex.Table();
  std::vector<std::uint32_t> v;
  for (std::uint32_t n : ANumeros)
  {
    const void* c = table.Contenu(n);
    if (c && AIndex.Mode(c) != modeNonIndexe) v.push_back(n);
  }
  if (v.size() > 1)
    TMergeSort<std::uint32_t>::Sort(v, [&](std::uint32_t A, std::uint32_t B) -> std::int32_t {
      const void* a = table.Contenu(A);
      const void* b = table.Contenu(B);
      if (const std::int32_t c = AIndex.Comparer(a, b, 0)) return c;
      const auto ma = AIndex.Mode(a), mb = AIndex.Mode(b);
      if (ma != mb) return ma < mb ? -1 : 1;
      // The number as last criterion makes equal numbers neighbours, which the unique pass needs:
      // 7, 3, 7 with equal keys gives 3, 7, 7, then 3, 7.
      return A < B ? -1 : (A > B ? 1 : 0);
    });
  if (ASansDoublons) v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}
