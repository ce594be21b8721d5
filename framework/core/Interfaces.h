// Interfaces and the interface reference.
//
// An interface is an abstract class that derives virtually from IInterface and
// names its GUID with KV_INTERFACE. Objects count their references through
// _AddRef/_Release; TRef<I> is the owning reference (the role of an interface
// variable). QueryInterface stores in *AObj a pointer of exactly the asked
// interface's type, already counted.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "framework/core/Guid.h"

inline constexpr std::int32_t S_OK = 0;
inline constexpr std::int32_t E_NOINTERFACE = static_cast<std::int32_t>(0x80004002u);

#define KV_INTERFACE(TEXTE_GUID) static constexpr ::TGUID IID = ::TGUID::Parse(TEXTE_GUID);

class IInterface
{
public:
  KV_INTERFACE("{00000000-0000-0000-C000-000000000046}")
  virtual std::int32_t QueryInterface(const TGUID& AIID, void** AObj) = 0;
  virtual std::int32_t _AddRef() = 0;
  virtual std::int32_t _Release() = 0;

protected:
  ~IInterface() = default;
};

template <class T>
class TRef
{
public:
  TRef() noexcept = default;
  TRef(std::nullptr_t) noexcept {}
  TRef(T* AP) noexcept : FP(AP)
  {
    if (FP) FP->_AddRef();
  }
  TRef(const TRef& AO) noexcept : TRef(AO.FP) {}
  TRef(TRef&& AO) noexcept : FP(std::exchange(AO.FP, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TRef(const TRef<U>& AO) noexcept : TRef(static_cast<T*>(AO.get()))
  {
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  TRef(TRef<U>&& AO) noexcept : FP(AO.Detacher())
  {
  }
  ~TRef()
  {
    if (FP) FP->_Release();
  }

  TRef& operator=(const TRef& AO)
  {
    TRef(AO).swap(*this);
    return *this;
  }
  TRef& operator=(TRef&& AO) noexcept
  {
    TRef(std::move(AO)).swap(*this);
    return *this;
  }
  TRef& operator=(T* AP)
  {
    TRef(AP).swap(*this);
    return *this;
  }
  TRef& operator=(std::nullptr_t)
  {
    TRef().swap(*this);
    return *this;
  }

  // Takes a pointer that already carries one reference (from QueryInterface).
  static TRef Adopter(T* AP) noexcept
  {
    TRef r;
    r.FP = AP;
    return r;
  }
  // Gives up the reference without releasing it.
  T* Detacher() noexcept { return std::exchange(FP, nullptr); }

  T* get() const noexcept { return FP; }
  T* operator->() const noexcept { return FP; }
  T& operator*() const noexcept { return *FP; }
  explicit operator bool() const noexcept { return FP != nullptr; }
  void swap(TRef& AO) noexcept { std::swap(FP, AO.FP); }

  friend bool operator==(const TRef& A, const TRef& B) noexcept { return A.FP == B.FP; }
  friend bool operator==(const TRef& A, std::nullptr_t) noexcept { return A.FP == nullptr; }

private:
  T* FP = nullptr;
};

// The interface I of AObjet, or nullptr.
template <class I, class U>
TRef<I> Supports(U* AObjet)
{
  if (!AObjet) return nullptr;
  void* p = nullptr;
  if (static_cast<IInterface*>(AObjet)->QueryInterface(I::IID, &p) == S_OK)
    return TRef<I>::Adopter(static_cast<I*>(p));
  return nullptr;
}
template <class I, class U>
TRef<I> Supports(const TRef<U>& AObjet)
{
  return Supports<I>(AObjet.get());
}

// For TryGetInterface overrides: answers one of the listed interfaces of ASelf.
template <class... Is, class S>
bool RepondreInterfaces(S* ASelf, const TGUID& AIID, void** AObj)
{
  bool trouve = ((AIID == Is::IID ? (*AObj = static_cast<Is*>(ASelf), true) : false) || ...);
  if (trouve) ASelf->_AddRef();
  return trouve;
}

// Inside a class body: the interfaces that this class adds to those of its parent (Heritee).
#define KV_INTERFACES(...)                                                  \
  bool TryGetInterface(const ::TGUID& AIID, void** AObj) override           \
  {                                                                         \
    if (::RepondreInterfaces<__VA_ARGS__>(this, AIID, AObj)) return true;   \
    return Heritee::TryGetInterface(AIID, AObj);                            \
  }

// An interface pointer together with the identity of the interface it was given as;
// registries compare entries by that identity, as two interfaces of one object differ.
struct TInterfaceDonnee
{
  IInterface* Intf = nullptr;
  const void* Identite = nullptr;

  TInterfaceDonnee() = default;
  TInterfaceDonnee(std::nullptr_t) {}
  template <class I, class = std::enable_if_t<std::is_convertible_v<I*, IInterface*>>>
  TInterfaceDonnee(I* AP) : Intf(AP), Identite(static_cast<const void*>(AP))
  {
  }
  template <class I>
  TInterfaceDonnee(const TRef<I>& AR) : TInterfaceDonnee(AR.get())
  {
  }
};
