// The extension dictionary: components register under the GUIDs of the interfaces
// they offer and find each other by interface, never through globals. The
// process-wide dictionary belongs to the first thread that touches it (the main
// thread) and refuses every other thread.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Interfaces.h"

KV_RESOURCESTRING(DictionnaireExtensions_RS_ExtensionIntrouvable_S, "Extension non recensée %s")

// A required extension is missing; such an exception must never be swallowed.
KV_EXCEPTION_SIMPLE(EExtensionNonSupportee_GraveNePasIgnorer, Exception)

class TDictionnaireExtensions : public TObject
{
  KV_CLASSE(TDictionnaireExtensions, TObject)
  explicit TDictionnaireExtensions(bool AOrdreStrictSuppressions = false);
  ~TDictionnaireExtensions() override;
  TDictionnaireExtensions(const TDictionnaireExtensions&) = delete;
  TDictionnaireExtensions& operator=(const TDictionnaireExtensions&) = delete;

  // Removes every GUID whose entry was registered through that very interface.
  virtual void SupprimerInterface(const void* AIdentite);
  // Stores the reference under the GUID; nullptr is ignored; a registered GUID raises
  // EListError "Doublons non autorisés" and the first registration stays.
  virtual void AjouterExtension(const TGUID& AGuid, TInterfaceDonnee AExtension);
  virtual void AjouterExtensions(const std::vector<TGUID>& AGuids, TInterfaceDonnee AExtension);
  // Removes the component under every GUID it was registered with; unknown GUIDs are ignored.
  virtual void SupprimerExtension(const TGUID& AGuid);

  bool EstVide() const;
  void Vider();
  bool Connait(const TGUID& AGuid) const;
  // Queries the registered component for AGuid (so the caller gets that very interface).
  bool TryGetNonType(const TGUID& AGuid, TRef<IInterface>& AExtension) const;
  bool TryGetNonType(const TGUID& AGuid, void** AExtension) const;
  TRef<IInterface> GetNonType(const TGUID& AGuid) const;

  template <class I>
  TRef<I> GetExtension() const;
  template <class I>
  bool TryGetExtension(TRef<I>& AExtension) const;

private:
  struct TTable;
  std::unique_ptr<TTable> FExtensions;
};

[[noreturn]] void LeverExtensionNonRecensee(const TGUID& AGuid);

template <class I>
TRef<I> TDictionnaireExtensions::GetExtension() const
{
  void* p = nullptr;
  if (!TryGetNonType(I::IID, &p)) LeverExtensionNonRecensee(I::IID);
  return TRef<I>::Adopter(static_cast<I*>(p));
}

template <class I>
bool TDictionnaireExtensions::TryGetExtension(TRef<I>& AExtension) const
{
  void* p = nullptr;
  bool ok = TryGetNonType(I::IID, &p);
  AExtension = TRef<I>::Adopter(static_cast<I*>(p));
  return ok;
}

class TSingletonDictionnaireExtensions : public TClasseFinalisable
{
public:
  // Binds the calling thread on first use; from another thread raises
  // "On ne doit pas accéder aux extensions plusieurs threads." before anything else.
  static TDictionnaireExtensions& GetDictionnaireExtensions(bool AOrdreStrictSuppressions = false);
  // The dictionary when it exists and belongs to the calling thread, else nullptr; never
  // creates nor binds it (for reporting paths, which may run on any thread or at the end).
  static TDictionnaireExtensions* DictionnaireSiAccessible() noexcept;

  static bool Connait(const TGUID& AGuid) { return GetDictionnaireExtensions().Connait(AGuid); }
  static void AjouterExtension(const TGUID& AGuid, TInterfaceDonnee AExtension)
  {
    GetDictionnaireExtensions().AjouterExtension(AGuid, AExtension);
  }
  static void AjouterExtensions(const std::vector<TGUID>& AGuids, TInterfaceDonnee AExtension)
  {
    GetDictionnaireExtensions().AjouterExtensions(AGuids, AExtension);
  }
  static void SupprimerExtension(const TGUID& AGuid) { GetDictionnaireExtensions().SupprimerExtension(AGuid); }
  static bool TryGetNonType(const TGUID& AGuid, TRef<IInterface>& AExtension)
  {
    return GetDictionnaireExtensions().TryGetNonType(AGuid, AExtension);
  }
  static TRef<IInterface> GetNonType(const TGUID& AGuid) { return GetDictionnaireExtensions().GetNonType(AGuid); }

  template <class I>
  static TRef<I> GetExtension()
  {
    return GetDictionnaireExtensions().GetExtension<I>();
  }
  template <class I>
  static bool TryGetExtension(TRef<I>& AExtension)
  {
    return GetDictionnaireExtensions().TryGetExtension<I>(AExtension);
  }

  static void Finaliser();
};

// The registered extension I, or null when none is.
template <class I>
TRef<I> ExtensionSiRecensee()
{
  TRef<I> r;
  TSingletonDictionnaireExtensions::TryGetExtension(r);
  return r;
}

template <class I>
constexpr const TGUID& GetGuidInterface()
{
  return I::IID;
}

// Registry of objects by exact class (not its ancestors), owned or not.
KV_RESOURCESTRING(DictionnaireObjetParClasse_RS_ClasseIntrouvable_S, "Classe non recensée %s")

class TDictionnaireObjetParClasse : public TObject
{
  KV_CLASSE(TDictionnaireObjetParClasse, TObject)
  explicit TDictionnaireObjetParClasse(bool AGetPermissif);
  ~TDictionnaireObjetParClasse() override;
  TDictionnaireObjetParClasse(const TDictionnaireObjetParClasse&) = delete;
  TDictionnaireObjetParClasse& operator=(const TDictionnaireObjetParClasse&) = delete;

  // The object of exactly that class; unknown: nullptr when permissive, else
  // "Classe non recensée %s".
  TObject* Get_(TClass AClassType, bool AGetPermissif = false) const;
  // With ATenirObjet the registry owns the object and frees it. A class already
  // registered raises EListError.
  void EnregistrerObjet(TClass AClasse, TObject* AObjet, bool ATenirObjet);
  void DeEnregistrerObjet(TClass AClasse, bool ALibererSiProprietaire);
  // Frees the owned objects, last registered first, and forgets the others.
  void Vider();

private:
  struct TTable;
  std::unique_ptr<TTable> FTable;
  bool FGetPermissif;
};

class TDictionnaireObjetParClasseEx : public TDictionnaireObjetParClasse
{
  KV_CLASSE(TDictionnaireObjetParClasseEx, TDictionnaireObjetParClasse)
  using TDictionnaireObjetParClasse::TDictionnaireObjetParClasse;
};
