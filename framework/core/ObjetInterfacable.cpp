/*
 * Implements reference counting, destruction and aggregation for interfaced objects. An object
 * alone counts its own references; once SetConteneur gives it a container, its counts, and with
 * delegation its queries, go there. Detruire runs the destructors and then checks the count they
 * left. An extensible object looks for extensions by GUID after its own interfaces, and lets go of
 * them in its destructor.
 */
#include "framework/core/ObjetInterfacable.h"

#include <unordered_map>
#include <vector>

#include "framework/core/Exceptions.h"

KV_CLASSE_IMPL(TObjetInterfacable)
KV_CLASSE_IMPL(TObjetInterfacableExtensible)
KV_CLASSE_IMPL(TInterfacedObject)

namespace
{
// The count seen by the base destructor, read back by Detruire once the memory
// can no longer be touched.
thread_local std::int32_t t_compteALaDestruction = 0;
}  // namespace

TObjetInterfacable::TObjetInterfacable(bool ACompteReferences) : FLibererAZero(ACompteReferences) {}

TObjetInterfacable::~TObjetInterfacable()
{
  t_compteALaDestruction = FRefCount;
  FConteneur = nullptr;
}

bool TObjetInterfacable::TryGetInterface(const TGUID& AIID, void** AObj)
{
  *AObj = nullptr;
  return RepondreInterfaces<IInterface, IAvecConteneur>(this, AIID, AObj);
}

std::int32_t TObjetInterfacable::QueryInterface(const TGUID& AIID, void** AObj)
{
  if (FDelegationQI && FConteneur) return FConteneur->QueryInterface(AIID, AObj);
  return TryGetInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TObjetInterfacable::_AddRef()
{
  if (FConteneur) return FConteneur->_AddRef();
  return ++FRefCount;
}

std::int32_t TObjetInterfacable::_Release()
{
  if (FConteneur)
  {
    // An aggregated object lives as long as its container, which destroys it: this
    // object must not be touched once the temporary reference is dropped.
    IInterface* conteneur = FConteneur;
    conteneur->_AddRef();
    // This release only reads the count: 3 references go to 4, then back to 3, so resultat is 2,
    // which the next release makes true.
    std::int32_t resultat = conteneur->_Release() - 1;
    conteneur->_Release();
    return resultat;
  }
  std::int32_t resultat = --FRefCount;
  if (resultat == 0 && FLibererAZero && FConstruit) Detruire();
  return resultat;
}

TRef<IInterface> TObjetInterfacable::GetConteneur() { return TRef<IInterface>(FConteneur); }

bool TObjetInterfacable::SetConteneur(IInterface* AConteneur, bool ADelegation)
{
  if (FConteneur) return false;
  FConteneur = AConteneur;
  if (AConteneur)
  {
    // References already held move over: a count of 2 becomes two more on the container and 0
    // here, so later releases balance there.
    for (std::int32_t i = 0; i < FRefCount; ++i) AConteneur->_AddRef();
    FRefCount = 0;
  }
  FDelegationQI = ADelegation;
  return true;
}

void TObjetInterfacable::Liberer()
{
  if (FEnDestruction) return;
  if (FConstruit && !FConteneur && FRefCount == 0)
    Detruire();
  else
    FLibererAZero = true;
}

void TObjetInterfacable::BeforeDestruction()
{
  if (FEnDestruction) throw Exception(ObjetInterfacable_RS_DoubleDestruction_S, {ClassName()});
  FEnDestruction = true;
  // Keeps a reference taken and dropped by a destructor from starting a second Detruire in
  // _Release.
  FLibererAZero = false;
}

void TObjetInterfacable::Detruire()
{
  BeforeDestruction();
  std::string nom = ClassName();
  // The start of the allocated block, which may differ from this under multiple inheritance; it
  // and the name must be read while the object still exists.
  void* bloc = dynamic_cast<void*>(this);
  // Virtual, so the whole chain runs but the memory stays. Extensions destroyed on the way also
  // write t_compteALaDestruction, but this object's base destructor writes last.
  this->~TObjetInterfacable();
  if (t_compteALaDestruction != 0) throw Exception(ObjetInterfacable_RS_ObjetReference_S, {nom});
  ::operator delete(bloc);
}

void LeverObjetNonCompte(TObject* AObjet)
{
  std::string nom = AObjet->ClassName();
  DetruireObjet(AObjet);
  throw EInvalidOperation(Format("Erreur interne : un objet de classe %s créé sans compteur ne peut être tenu par une référence.", {nom}));
}

void DetruireObjet(TObject* AObjet)
{
  if (!AObjet) return;
  if (auto* o = dynamic_cast<TObjetInterfacable*>(AObjet))
    o->Detruire();
  else
    delete AObjet;
}

// ---------------------------------------------------------------------------

struct TObjetInterfacableExtensible::TExtensions
{
  struct TEntree
  {
    void* Interface;            // the interface of the GUID, exactly typed
    IAvecConteneur* Extension;  // the extension as it was given
  };
  std::unordered_map<TGUID, TEntree, THachageGUID> Table;
  std::vector<IAvecConteneur*> Ordre;  // each extension once, in order of addition
};

TObjetInterfacableExtensible::TObjetInterfacableExtensible(bool ACompteReferences)
    : TObjetInterfacable(ACompteReferences)
{
}

bool TObjetInterfacableExtensible::AjouterExtension(const TGUID& AGuid, IAvecConteneur* AExtension)
{
  if (!FExtensions) FExtensions = std::make_unique<TExtensions>();
  if (!AExtension) return false;
  if (FExtensions->Table.count(AGuid)) return false;
  void* intf = nullptr;
  // Must precede SetConteneur: once delegated, the extension's QueryInterface asks this container,
  // which does not have the GUID yet.
  if (AExtension->QueryInterface(AGuid, &intf) != S_OK) return false;
  // Our counted reference from the query is given back once the pair counts as one.
  struct TRendre
  {
    IAvecConteneur* E;
    // After SetConteneur this release reaches the container, where the query's reference has
    // moved; a counted container must already be held, or it would fall to zero and be destroyed.
    ~TRendre() { E->_Release(); }
  } rendre{AExtension};
  if (!AExtension->SetConteneur(static_cast<IInterface*>(this), true))
    return false;
  FExtensions->Table.emplace(AGuid, TExtensions::TEntree{intf, AExtension});
  FExtensions->Ordre.push_back(AExtension);
  return true;
}

bool TObjetInterfacableExtensible::TryGetInterface(const TGUID& AIID, void** AObj)
{
  if (RepondreInterfaces<IInterfaceExtensible>(this, AIID, AObj)) return true;
  if (TObjetInterfacable::TryGetInterface(AIID, AObj)) return true;
  if (FExtensions)
  {
    // Reached only when the class does not answer AIID itself, so an extension cannot replace a
    // built-in interface.
    auto it = FExtensions->Table.find(AIID);
    if (it != FExtensions->Table.end())
    {
      *AObj = it->second.Interface;
      _AddRef();
      return true;
    }
  }
  return false;
}

TObjetInterfacableExtensible::~TObjetInterfacableExtensible()
{
  if (!FExtensions) return;
  // Counted extensions die with their container; owned ones go back to their owner.
  for (IAvecConteneur* e : FExtensions->Ordre)
  {
    if (auto* o = dynamic_cast<TObjetInterfacable*>(e))
    {
      // Comes first so that the extension counts for itself again; one kept by its owner must not
      // call a destroyed container.
      o->OublierConteneur();
      if (o->FLibererAZero && o->FConstruit && o->FRefCount == 0) o->Detruire();
    }
    else
    {
      e->_AddRef();
      e->_Release();
    }
  }
  FExtensions.reset();
}

// ---------------------------------------------------------------------------

bool TInterfacedObject::TryGetInterface(const TGUID& AIID, void** AObj)
{
  *AObj = nullptr;
  return RepondreInterfaces<IInterface>(this, AIID, AObj);
}

std::int32_t TInterfacedObject::QueryInterface(const TGUID& AIID, void** AObj)
{
  return TryGetInterface(AIID, AObj) ? S_OK : E_NOINTERFACE;
}

std::int32_t TInterfacedObject::_AddRef() { return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

std::int32_t TInterfacedObject::_Release()
{
  // fetch_sub returns the old value, so 1 gives r 0. The memory order makes other threads' earlier
  // writes visible before the delete, and r is a local because the object may be gone.
  std::int32_t r = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (r == 0) delete this;
  return r;
}
