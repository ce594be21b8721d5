// Interfaced objects.
//
// TObjetInterfacable counts its references (not atomically: one thread at a time)
// and either frees itself on its last release or is destroyed by its owner. It can
// be aggregated into a container object, after which both are counted and queried
// as one. TObjetInterfacableExtensible carries extensions added at run time by GUID.
// TInterfacedObject is the atomically counted base for objects that cross threads.
//
// Objects are created with Nouveau<T>(...), which marks the end of construction:
// before it, releases never free the object. A counted object is then held through
// TRef; an owned one is destroyed with Detruire().
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <string>

#include "framework/core/Classe.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(ObjetInterfacable_RS_DoubleDestruction_S,
                  "Erreur interne : double destruction d'un objet de classe %s.")
KV_RESOURCESTRING(ObjetInterfacable_RS_ObjetReference_S,
                  "Erreur interne : tentative de destruction d'un objet de classe %s référencé comme interface.")

class IAvecConteneur : public virtual IInterface
{
public:
  KV_INTERFACE("{9F05F894-1D75-4419-9290-49726A62FAA8}")
  virtual TRef<IInterface> GetConteneur() = 0;
  virtual bool SetConteneur(IInterface* AConteneur, bool ADelegation) = 0;
};

class IInterfaceExtensible : public virtual IInterface
{
public:
  KV_INTERFACE("{E9500582-8844-43F5-AF12-3923B0E5892D}")
  virtual bool AjouterExtension(const TGUID& AGuid, IAvecConteneur* AExtension) = 0;
};

class TObjetInterfacable : public TObject, public virtual IAvecConteneur
{
  KV_CLASSE(TObjetInterfacable, TObject)
  explicit TObjetInterfacable(bool ACompteReferences);
  TObjetInterfacable(const TObjetInterfacable&) = delete;
  TObjetInterfacable& operator=(const TObjetInterfacable&) = delete;

  // IInterface
  std::int32_t QueryInterface(const TGUID& AIID, void** AObj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;
  // IAvecConteneur
  TRef<IInterface> GetConteneur() override;
  bool SetConteneur(IInterface* AConteneur, bool ADelegation) override;

  // Answers the interfaces of the class and its ancestors (KV_INTERFACES adds them).
  virtual bool TryGetInterface(const TGUID& AIID, void** AObj);
  bool GetInterface(const TGUID& AIID, void** AObj) override { return TryGetInterface(AIID, AObj); }

  // The owner gives the object up: destroyed now when nothing references it,
  // otherwise on its last release.
  void Liberer();
  // Destroys the object (the owner's explicit free). Raises on a second destruction,
  // and, after the destructors ran, when references are still held (the memory then
  // stays allocated).
  void Detruire();

  std::int32_t RefCount() const { return FRefCount; }
  bool EstConstruit() const { return FConstruit; }
  bool EnDestruction() const { return FEnDestruction; }
  bool LibereAZero() const { return FLibererAZero; }
  // Called by Nouveau once the whole constructor chain has run.
  void AfterConstruction() { FConstruit = true; }

  // Tests detach an object from a container they built by hand.
  void OublierConteneurPourTest() { OublierConteneur(); }

protected:
  ~TObjetInterfacable() override;
  // Detaches this object from a container that is being destroyed.
  void OublierConteneur() { FConteneur = nullptr; }
  bool EstAgrege() const { return FConteneur != nullptr; }
  friend class TObjetInterfacableExtensible;

private:
  void BeforeDestruction();

  std::int32_t FRefCount = 0;
  IInterface* FConteneur = nullptr;  // weak
  bool FDelegationQI = false;
  bool FLibererAZero;
  bool FConstruit = false;
  bool FEnDestruction = false;
};

template <class T, class... A>
T* Nouveau(A&&... AArgs)
{
  T* o = new T(std::forward<A>(AArgs)...);
  o->AfterConstruction();
  return o;
}

[[noreturn]] void LeverObjetNonCompte(TObject* AObjet);

// Creates a counted object and hands back its first reference. An object created
// without counting would never be freed through the reference: that is refused.
template <class T, class... A>
TRef<T> NouveauRef(A&&... AArgs)
{
  T* o = Nouveau<T>(std::forward<A>(AArgs)...);
  if constexpr (std::is_base_of_v<TObjetInterfacable, T>)
    if (!o->LibereAZero()) LeverObjetNonCompte(o);
  return TRef<T>(o);
}

// Frees an owned object: interfaced objects through Detruire, others with delete.
void DetruireObjet(TObject* AObjet);

struct TDestructeurObjet
{
  void operator()(TObject* AObjet) const { DetruireObjet(AObjet); }
};
// Holds an explicitly owned object and destroys it when the scope ends.
template <class T>
using TPossede = std::unique_ptr<T, TDestructeurObjet>;

// Argument of the virtual constructors used when objects are created from data.
struct TArgCompte
{
  bool Compte;
};

template <class C>
TObject* KvCreerObjet(bool ACompteReferences)
{
  return Nouveau<C>(TArgCompte{ACompteReferences});
}

class TObjetInterfacableExtensible : public TObjetInterfacable, public virtual IInterfaceExtensible
{
  KV_CLASSE(TObjetInterfacableExtensible, TObjetInterfacable)
  explicit TObjetInterfacableExtensible(bool ACompteReferences);

  bool AjouterExtension(const TGUID& AGuid, IAvecConteneur* AExtension) override;
  bool TryGetInterface(const TGUID& AIID, void** AObj) override;

protected:
  ~TObjetInterfacableExtensible() override;

private:
  struct TExtensions;
  std::unique_ptr<TExtensions> FExtensions;  // created on the first addition
};

// Atomically counted, freed on its last release; for objects shared between threads.
class TInterfacedObject : public TObject, public virtual IInterface
{
  KV_CLASSE(TInterfacedObject, TObject)
  TInterfacedObject() = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;

  std::int32_t QueryInterface(const TGUID& AIID, void** AObj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;
  virtual bool TryGetInterface(const TGUID& AIID, void** AObj);
  bool GetInterface(const TGUID& AIID, void** AObj) override { return TryGetInterface(AIID, AObj); }
  std::int32_t RefCount() const { return FRefCount.load(); }
  void AfterConstruction() {}

protected:
  ~TInterfacedObject() override = default;

private:
  std::atomic<std::int32_t> FRefCount{0};
};
