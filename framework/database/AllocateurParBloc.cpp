/*
 * Carves fixed-size elements out of malloc blocks chained from newest to oldest. Allouer takes a
 * freed element if there is one, otherwise the next untouched slot of the newest block, and calls
 * NouveauBloc when that block is used up. Liberer threads the free list through the elements
 * themselves, so a freed element loses its first bytes. An optional owner pointer behind each
 * element tells those in use from the freed ones.
 */
#include "framework/database/AllocateurParBloc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr std::int32_t Arrondi8(std::int32_t ATaille) { return (ATaille + 7) & ~7; }
// The header keeps the elements 8-byte aligned.
constexpr std::size_t kTailleEnteteBloc = (sizeof(void*) * 2 + sizeof(std::int32_t) + 7) & ~std::size_t{7};
}  // namespace

// An element is at least as large as a pointer, because Liberer stores the free-list link inside
// it.
TAllocateurParBloc::TAllocateurParBloc(std::int32_t ATailleElement, std::int32_t ANbPremierBloc)
    : FTailleBloc(Arrondi8(std::max<std::int32_t>(ATailleElement, static_cast<std::int32_t>(sizeof(void*))))),
      FNbPremierBloc(std::max<std::int32_t>(ANbPremierBloc, 1)),
      FNbElementsProchaineAlloc(FNbPremierBloc)
{
}

TAllocateurParBloc::~TAllocateurParBloc() { TAllocateurParBloc::Clear(); }

// Must run before the first allocation, since it widens the stride: elements of 24 bytes get their
// marker at offset 24 and become 32 bytes.
void TAllocateurParBloc::AjouterMarqueurProprietaire()
{
  FOffsetOwner = FTailleBloc;
  FTailleBloc = Arrondi8(FTailleBloc + static_cast<std::int32_t>(sizeof(void*)));
}

void TAllocateurParBloc::NouveauBloc()
{
  const std::int32_t n = FNbElementsProchaineAlloc;
  void* m = std::malloc(kTailleEnteteBloc + static_cast<std::size_t>(n) * FTailleBloc);
  if (!m) throw std::bad_alloc();
  auto* b = static_cast<TypeBlocMemoire*>(m);
  b->Adresse = static_cast<std::byte*>(m) + kTailleEnteteBloc;
  b->NbElems = n;
  b->BlocPrecedent = FDernierBloc;
  FDernierBloc = b;
  FAddrElementLibre = b->Adresse;
  FNbElemsAvantNouvelleAlloc = n;
  // With a first block of 16 elements, the next ones hold 25 and then 38.
  FNbElementsProchaineAlloc = n + n / 2 + 1;
}

void* TAllocateurParBloc::Allouer()
{
  void* e;
  if (FAddrRecyclage)
  {
    e = FAddrRecyclage;
    FAddrRecyclage = *static_cast<void**>(e);
  }
  else
  {
    if (FNbElemsAvantNouvelleAlloc == 0) NouveauBloc();
    e = FAddrElementLibre;
    FAddrElementLibre += FTailleBloc;
    --FNbElemsAvantNouvelleAlloc;
  }
  ++FNbElemsAlloues;
  if (FOffsetOwner > 0) *reinterpret_cast<void**>(static_cast<std::byte*>(e) + FOffsetOwner) = this;
  return e;
}

void TAllocateurParBloc::Liberer(void* AElement)
{
  // PorteMarqueur is false for this element from here on, which is how DetruireTousLesObjets
  // passes over it.
  if (FOffsetOwner > 0) *reinterpret_cast<void**>(static_cast<std::byte*>(AElement) + FOffsetOwner) = nullptr;
  *static_cast<void**>(AElement) = FAddrRecyclage;
  FAddrRecyclage = AElement;
  --FNbElemsAlloues;
}

void TAllocateurParBloc::Clear()
{
  while (FDernierBloc)
  {
    TypeBlocMemoire* p = FDernierBloc->BlocPrecedent;
    std::free(FDernierBloc);
    FDernierBloc = p;
  }
  FNbElementsProchaineAlloc = FNbPremierBloc;
  FNbElemsAvantNouvelleAlloc = 0;
  FAddrRecyclage = nullptr;
  FAddrElementLibre = nullptr;
}

std::vector<std::int32_t> TAllocateurParBloc::TaillesBlocs() const
{
  std::vector<std::int32_t> r;
  for (TypeBlocMemoire* b = FDernierBloc; b; b = b->BlocPrecedent) r.insert(r.begin(), b->NbElems);
  return r;
}

// The fill is needed because a recycled element still holds its old content and a malloc block
// starts out undefined.
void* TAllocNodes::ZeroAlloc()
{
  void* e = Allouer();
  // The owner marker (none for nodes) is the only part kept.
  std::memset(e, 0, static_cast<std::size_t>(FOffsetOwner > 0 ? FOffsetOwner : FTailleBloc));
  return e;
}
