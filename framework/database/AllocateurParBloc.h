// Block allocators for the many small fixed-size elements of the in-memory tables
// (undo operations, tree nodes, articles). Elements are carved from blocks that
// grow by half plus one; a freed element goes on a free list and comes back first.
// Memory returns to the heap only through Clear or destruction. One thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

class TAllocateurParBloc
{
public:
  // AElement is rounded up to 8 bytes; ANbPremierBloc elements go in the first block.
  TAllocateurParBloc(std::int32_t ATailleElement, std::int32_t ANbPremierBloc);
  virtual ~TAllocateurParBloc();
  TAllocateurParBloc(const TAllocateurParBloc&) = delete;
  TAllocateurParBloc& operator=(const TAllocateurParBloc&) = delete;

  // One element; its content is what was left in it.
  void* Allouer();
  void Liberer(void* AElement);
  // Gives every block back to the heap; every element handed out becomes invalid.
  virtual void Clear();

  std::int32_t Count() const { return FNbElemsAlloues; }
  std::int32_t TailleElement() const { return FTailleBloc; }
  // Element counts of the blocks, oldest first.
  std::vector<std::int32_t> TaillesBlocs() const;

protected:
  struct TypeBlocMemoire
  {
    std::byte* Adresse;
    std::int32_t NbElems;
    TypeBlocMemoire* BlocPrecedent;
  };

  // Appends a pointer-sized owner marker to every element.
  void AjouterMarqueurProprietaire();
  bool PorteMarqueur(const void* AElement) const
  {
    return *reinterpret_cast<void* const*>(static_cast<const std::byte*>(AElement) + FOffsetOwner) == this;
  }
  // Every element ever handed out (free or not), newest block first.
  template <class F>
  void PourChaqueElementEntame(F&& AAction)
  {
    for (TypeBlocMemoire* b = FDernierBloc; b; b = b->BlocPrecedent)
    {
      const std::int32_t n = b == FDernierBloc ? b->NbElems - FNbElemsAvantNouvelleAlloc : b->NbElems;
      for (std::int32_t i = 0; i < n; ++i) AAction(b->Adresse + static_cast<std::size_t>(i) * FTailleBloc);
    }
  }

  TypeBlocMemoire* FDernierBloc = nullptr;
  std::int32_t FNbElemsAlloues = 0;
  std::int32_t FTailleBloc;
  std::int32_t FOffsetOwner = 0;
  std::int32_t FNbPremierBloc;
  std::int32_t FNbElementsProchaineAlloc;
  std::int32_t FNbElemsAvantNouvelleAlloc = 0;
  void* FAddrRecyclage = nullptr;
  std::byte* FAddrElementLibre = nullptr;

private:
  void NouveauBloc();
};

// Nodes of the B-tree sets: zero-filled on allocation.
class TAllocNodes : public TAllocateurParBloc
{
public:
  using TAllocateurParBloc::TAllocateurParBloc;
  void* ZeroAlloc();
};

// Objects of class T built in place from blocks. T's default constructor stands for
// a fresh, zeroed instance; elements always carry the owner marker unless T is
// trivially destructible and ADestructeurNecessaire is false.
template <class T>
class TAllocateurRawObjects : public TAllocateurParBloc
{
public:
  TAllocateurRawObjects(std::int32_t ATailleBlocInitial, bool ADestructeurNecessaire)
      : TAllocateurParBloc(static_cast<std::int32_t>(sizeof(T)), ATailleBlocInitial),
        FDestructeurNecessaire(ADestructeurNecessaire),
        FCleanupNecessaire(!std::is_trivially_destructible_v<T>)
  {
    static_assert(alignof(T) <= 8, "elements are aligned on 8 bytes");
    if (FDestructeurNecessaire || FCleanupNecessaire) AjouterMarqueurProprietaire();
  }
  ~TAllocateurRawObjects() override { TAllocateurRawObjects::Clear(); }

  virtual T* AllouerObjet()
  {
    void* p = Allouer();
    std::byte* b = static_cast<std::byte*>(p);
    std::fill(b, b + sizeof(T), std::byte{0});
    return ::new (p) T();
  }
  // T's destructor may give its element back itself; it is then not freed twice.
  virtual void DetruireObjet(T* AObjet)
  {
    if (FDestructeurNecessaire || FCleanupNecessaire)
    {
      AObjet->~T();
      if (PorteMarqueur(AObjet)) Liberer(AObjet);
    }
    else
      Liberer(AObjet);
  }
  // Destroys every live object, including those of the partly used newest block.
  void DetruireTousLesObjets()
  {
    if (!(FDestructeurNecessaire || FCleanupNecessaire)) return;
    PourChaqueElementEntame([this](std::byte* e) {
      if (!PorteMarqueur(e)) return;
      T* o = std::launder(reinterpret_cast<T*>(e));
      o->~T();
      if (PorteMarqueur(e)) Liberer(e);
    });
  }
  void Clear() override
  {
    if (FNbElemsAlloues > 0) DetruireTousLesObjets();
    TAllocateurParBloc::Clear();
  }
  bool DestructeurNecessaire() const { return FDestructeurNecessaire; }
  bool CleanupNecessaire() const { return FCleanupNecessaire; }

private:
  bool FDestructeurNecessaire;
  bool FCleanupNecessaire;
};
