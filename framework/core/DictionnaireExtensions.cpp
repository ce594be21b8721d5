/*
 * Holds two registries: extensions found by interface GUID, and objects found by class. The first
 * keeps a counted reference per GUID and removes a component as a whole, through an identity
 * shared by its entries. Its singleton is created on first use, belongs to the first thread that
 * asks for it, and is destroyed by a registered finaliser. The second keeps plain pointers and
 * destroys just the objects it was told to own, in reverse order of registration.
 */
#include "framework/core/DictionnaireExtensions.h"

#include <algorithm>
#include <unordered_map>

#include "framework/core/ObjetInterfacable.h"

KV_CLASSE_IMPL_CREABLE(EExtensionNonSupportee_GraveNePasIgnorer, &KvCreerException<EExtensionNonSupportee_GraveNePasIgnorer>)
KV_CLASSE_IMPL(TDictionnaireExtensions)
KV_CLASSE_IMPL(TDictionnaireObjetParClasse)
KV_CLASSE_IMPL(TDictionnaireObjetParClasseEx)

struct TDictionnaireExtensions::TTable
{
  // One component may fill several entries under different GUIDs; Identite is compared, not
  // dereferenced, to recognise them as the same one.
  struct TEntree
  {
    TRef<IInterface> Extension;
    const void* Identite;
  };
  std::unordered_map<TGUID, TEntree, THachageGUID> Entrees;
};

TDictionnaireExtensions::TDictionnaireExtensions(bool) : FExtensions(std::make_unique<TTable>()) {}

TDictionnaireExtensions::~TDictionnaireExtensions() = default;

void TDictionnaireExtensions::SupprimerInterface(const void* AIdentite)
{
  // The GUIDs are collected first because erasing an entry during the loop would invalidate its
  // iterator.
  std::vector<TGUID> aSupprimer;
  for (const auto& [guid, entree] : FExtensions->Entrees)
    if (entree.Identite == AIdentite) aSupprimer.push_back(guid);
  for (const TGUID& g : aSupprimer)
  {
    // The reference is dropped after the entry is gone: a component whose
    // destructor uses the dictionary sees it consistent.
    auto it = FExtensions->Entrees.find(g);
    TRef<IInterface> garde = std::move(it->second.Extension);
    FExtensions->Entrees.erase(it);
  }
}

void TDictionnaireExtensions::AjouterExtension(const TGUID& AGuid, TInterfaceDonnee AExtension)
{
  // A null interface is ignored without an error, and leaves the GUID free.
  if (!AExtension.Intf) return;
  if (FExtensions->Entrees.count(AGuid)) throw EListError(RTLConsts_RS_SGenericDuplicateItem);
  FExtensions->Entrees.emplace(AGuid, TTable::TEntree{TRef<IInterface>(AExtension.Intf), AExtension.Identite});
}

void TDictionnaireExtensions::AjouterExtensions(const std::vector<TGUID>& AGuids, TInterfaceDonnee AExtension)
{
  // A duplicate raises partway through: the GUIDs before it stay registered.
  for (const TGUID& g : AGuids) AjouterExtension(g, AExtension);
}

void TDictionnaireExtensions::SupprimerExtension(const TGUID& AGuid)
{
  auto it = FExtensions->Entrees.find(AGuid);
  // Removing one GUID removes the others of the same component too.
  if (it != FExtensions->Entrees.end()) SupprimerInterface(it->second.Identite);
}

bool TDictionnaireExtensions::EstVide() const { return FExtensions->Entrees.empty(); }

void TDictionnaireExtensions::Vider()
{
  // The entries move to a local variable, so their references are released on return, when the
  // dictionary is already empty.
  auto anciennes = std::move(FExtensions->Entrees);
  FExtensions->Entrees.clear();
}

bool TDictionnaireExtensions::Connait(const TGUID& AGuid) const { return FExtensions->Entrees.count(AGuid) != 0; }

bool TDictionnaireExtensions::TryGetNonType(const TGUID& AGuid, void** AExtension) const
{
  *AExtension = nullptr;
  auto it = FExtensions->Entrees.find(AGuid);
  if (it == FExtensions->Entrees.end()) return false;
  // Being registered is not enough: the component must also answer for this GUID. On success the
  // caller gets a reference it has to release.
  if (it->second.Extension->QueryInterface(AGuid, AExtension) == S_OK) return true;
  *AExtension = nullptr;
  return false;
}

bool TDictionnaireExtensions::TryGetNonType(const TGUID& AGuid, TRef<IInterface>& AExtension) const
{
  void* p = nullptr;
  AExtension = nullptr;
  if (!TryGetNonType(AGuid, &p)) return false;
  // Same object, one count: hand the reference back through its IInterface view.
  const TRef<IInterface>& stockee = FExtensions->Entrees.find(AGuid)->second.Extension;
  // Adopter takes over the count added by QueryInterface; a copy of the stored reference would add
  // a second one that nobody releases.
  AExtension = TRef<IInterface>::Adopter(stockee.get());
  return true;
}

TRef<IInterface> TDictionnaireExtensions::GetNonType(const TGUID& AGuid) const
{
  TRef<IInterface> r;
  if (!TryGetNonType(AGuid, r)) LeverExtensionNonRecensee(AGuid);
  return r;
}

void LeverExtensionNonRecensee(const TGUID& AGuid)
{
  throw EExtensionNonSupportee_GraveNePasIgnorer(DictionnaireExtensions_RS_ExtensionIntrouvable_S,
                                                 {AGuid.ToString()});
}

// ---------------------------------------------------------------------------

namespace
{
TDictionnaireExtensions* g_dictionnaire = nullptr;
std::thread::id g_threadLie;
bool g_threadEstLie = false;
}  // namespace

TDictionnaireExtensions& TSingletonDictionnaireExtensions::GetDictionnaireExtensions(bool AOrdreStrictSuppressions)
{
  std::thread::id actuel = std::this_thread::get_id();
  // The first caller binds the dictionary to its thread; a call from another thread then raises.
  if (!g_threadEstLie)
  {
    g_threadLie = actuel;
    g_threadEstLie = true;
  }
  else if (g_threadLie != actuel)
    throw Exception("On ne doit pas accéder aux extensions plusieurs threads.");
  if (!g_dictionnaire)
  {
    g_dictionnaire = new TDictionnaireExtensions(AOrdreStrictSuppressions);
    RecenserClasseFinalisable(&TSingletonDictionnaireExtensions::Finaliser, cfFinalisationPrecoce);
  }
  return *g_dictionnaire;
}

TDictionnaireExtensions* TSingletonDictionnaireExtensions::DictionnaireSiAccessible() noexcept
{
  // Returns null where GetDictionnaireExtensions would raise or create the dictionary, so it suits
  // code that must not throw.
  if (!g_threadEstLie || g_threadLie != std::this_thread::get_id()) return nullptr;
  return g_dictionnaire;
}

void TSingletonDictionnaireExtensions::Finaliser()
{
  delete g_dictionnaire;
  // The thread binding is kept, so only the same thread can create a new dictionary afterwards.
  g_dictionnaire = nullptr;
}

// ---------------------------------------------------------------------------

struct TDictionnaireObjetParClasse::TTable
{
  // Has an entry for each registered object, owned or not; Possedes lists the classes whose object
  // the dictionary must destroy.
  std::unordered_map<TClass, TObject*> Objets;
  std::vector<TClass> Possedes;  // in registration order
};

TDictionnaireObjetParClasse::TDictionnaireObjetParClasse(bool AGetPermissif)
    : FTable(std::make_unique<TTable>()), FGetPermissif(AGetPermissif)
{
}

TDictionnaireObjetParClasse::~TDictionnaireObjetParClasse() { Vider(); }

TObject* TDictionnaireObjetParClasse::Get_(TClass AClassType, bool AGetPermissif) const
{
  auto it = FTable->Objets.find(AClassType);
  if (it != FTable->Objets.end()) return it->second;
  // Either the dictionary's own setting or the call's is enough to get null for an unknown class.
  if (FGetPermissif || AGetPermissif) return nullptr;
  throw Exception(DictionnaireObjetParClasse_RS_ClasseIntrouvable_S, {AClassType ? AClassType->Nom : "nil"});
}

void TDictionnaireObjetParClasse::EnregistrerObjet(TClass AClasse, TObject* AObjet, bool ATenirObjet)
{
  // On a duplicate the exception comes before ownership is recorded, so the new object remains the
  // caller's.
  if (!FTable->Objets.emplace(AClasse, AObjet).second) throw EListError(RTLConsts_RS_SGenericDuplicateItem);
  if (ATenirObjet) FTable->Possedes.push_back(AClasse);
}

void TDictionnaireObjetParClasse::DeEnregistrerObjet(TClass AClasse, bool ALibererSiProprietaire)
{
  // With ALibererSiProprietaire false, an owned object is forgotten without being destroyed and
  // the caller becomes responsible for it.
  auto p = std::find(FTable->Possedes.begin(), FTable->Possedes.end(), AClasse);
  if (p != FTable->Possedes.end())
  {
    FTable->Possedes.erase(p);
    auto it = FTable->Objets.find(AClasse);
    if (ALibererSiProprietaire && it != FTable->Objets.end()) DetruireObjet(it->second);
  }
  FTable->Objets.erase(AClasse);
}

void TDictionnaireObjetParClasse::Vider()
{
  // Destroys the last registered first, so an object can still find those registered before it.
  // The list is read again at each turn because a destructor may change it.
  while (!FTable->Possedes.empty())
  {
    TClass c = FTable->Possedes.back();
    FTable->Possedes.pop_back();
    auto it = FTable->Objets.find(c);
    if (it != FTable->Objets.end())
    {
      TObject* o = it->second;
      // Erased before the object is destroyed, so its destructor cannot look itself up here.
      FTable->Objets.erase(it);
      DetruireObjet(o);
    }
  }
  // What remains is not owned: the pointers are dropped and the objects live on.
  FTable->Objets.clear();
}
