/*
 * Writes and reads objects through a formatter in the form a filter selects, creates serialisable
 * objects from their class, and keeps named objects and interfaces for a serialisation run. A call
 * on a filter enters through Ecrire or Lire, goes to the filter's EcrirePour or LirePour, and ends
 * in the object's own method for the first form it supports along the filter's fallback chain. The
 * starting filter travels unchanged as AFormat. Instantiators hang on the class meta-information
 * as extensions and are added on demand. Contexts are chained, so a name missing from one is
 * sought in its parent.
 */
#include "framework/core/Serialisation.h"

#include <unordered_map>

#include "framework/core/Unicode.h"

KV_CLASSE_IMPL_COMPLET(TObjetSerialisable, nullptr, &TObjetSerialisable::DeclarerMetaInfo)
KV_CLASSE_IMPL(TInstanciateurObjetSerialisable)
KV_CLASSE_IMPL(TContexteSerialisation)

namespace
{
// Each filter declares the meta-information of its interface as the program loads, and again
// when the registry is rebuilt after its finalisation (an application's end, in a process that
// goes on).
[[maybe_unused]] const bool s_declarations = (TSingletonMetaInfo::DeclarerAuChargement(
    [](TClass) {
      // The results are dropped: the calls matter for declaring each IID with its name. The class
      // argument is ignored, as these entries describe interfaces.
      TSingletonMetaInfo::GetMetaInfo(IFSTout::IID, "IFSTout");
      TSingletonMetaInfo::GetMetaInfo(IFSPourTrace::IID, "IFSPourTrace");
      TSingletonMetaInfo::GetMetaInfo(IFSSerialisationGeneriqueV1::IID, "IFSSerialisationGeneriqueV1");
      TSingletonMetaInfo::GetMetaInfo(IFSSerialisationGeneriqueV1SousParametre::IID,
                                      "IFSSerialisationGeneriqueV1SousParametre");
      TSingletonMetaInfo::GetMetaInfo(IFSElements::IID, "IFSElements");
      TSingletonMetaInfo::GetMetaInfo(IInstanciateurObjetSerialisable::IID, "IInstanciateurObjetSerialisable");
    },
    nullptr), true);
}  // namespace

// A null object, or one that gives no IInterface, leaves nothing in the formatter, not even a
// marker.
void TCustomFormatSerialisation::Serialiser(TObject* AObjet, IFormatter* AFormateur) const
{
  void* p = nullptr;
  if (!AObjet || !AObjet->GetInterface(IInterface::IID, &p)) return;
  TRef<IInterface> i = TRef<IInterface>::Adopter(static_cast<IInterface*>(p));
  Ecrire(i.get(), AFormateur);
}

// Fills an object that already exists. When it is skipped, nothing is consumed from the formatter,
// so the data must have been written with the same omission.
void TCustomFormatSerialisation::Deserialiser(TObject* AObjet, IFormatter* AFormateur) const
{
  void* p = nullptr;
  if (!AObjet || !AObjet->GetInterface(IInterface::IID, &p)) return;
  TRef<IInterface> i = TRef<IInterface>::Adopter(static_cast<IInterface*>(p));
  Lire(i.get(), AFormateur);
}

// Compares addresses, which works because Classe() yields one instance per filter class. A filter
// counts as its own descendant, and a null AFiltre gives false. From
// TFSSerialisationGeneriqueV1SousParametre the walk visits itself, TFSSerialisationGeneriqueV1,
// then TFSTout: asking for TFSTout gives true, for TFSElements false.
bool TCustomFormatSerialisation::HeriteDe(TypeClasseFormatSerialisation AFiltre) const
{
  for (TypeClasseFormatSerialisation f = this; f; f = f->Parent())
    if (f == AFiltre) return true;
  return false;
}

// The function-local static is built on the first call, so a filter can be used from another
// unit's static initialiser whatever the order of initialisation.
#define KV_FILTRE_INSTANCE(C) \
  const C* C::Classe()        \
  {                           \
    static const C s;         \
    return &s;                \
  }
KV_FILTRE_INSTANCE(TFSTout)
KV_FILTRE_INSTANCE(TFSPourTrace)
KV_FILTRE_INSTANCE(TFSSerialisationGeneriqueV1)
KV_FILTRE_INSTANCE(TFSSerialisationGeneriqueV1SousParametre)
KV_FILTRE_INSTANCE(TFSElements)

void TFSTout::EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const
{
  // Last step of the fallback chain: an object without IFSTout is passed over silently.
  if (auto f = Supports<IFSTout>(AObjet)) f->Serialiser(AFormateur, AFormat);
}

void TFSTout::LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const
{
  if (auto f = Supports<IFSTout>(AObjet)) f->Deserialiser(AFormateur, AFormat);
}

void TFSPourTrace::EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const
{
  // The fallback names TFSTout explicitly, which bypasses virtual dispatch; a virtual call would
  // come back here without end. AFormat is still the filter first called, so an object written in
  // its full form can hand the trace filter to its nested objects.
  if (auto f = Supports<IFSPourTrace>(AObjet))
    f->SerialiserPourTrace(AFormateur, AFormat);
  else
    TFSTout::EcrirePour(AObjet, AFormateur, AFormat);
}

void TFSSerialisationGeneriqueV1::EcrirePour(IInterface* AObjet, IFormatter* AFormateur,
                                             TypeClasseFormatSerialisation AFormat) const
{
  if (auto f = Supports<IFSSerialisationGeneriqueV1>(AObjet))
    f->SerialiserGeneriqueV1(AFormateur, AFormat);
  else
    TFSTout::EcrirePour(AObjet, AFormateur, AFormat);
}

void TFSSerialisationGeneriqueV1::LirePour(IInterface* AObjet, IFormatter* AFormateur,
                                           TypeClasseFormatSerialisation AFormat) const
{
  if (auto f = Supports<IFSSerialisationGeneriqueV1>(AObjet))
    f->DeserialiserGeneriqueV1(AFormateur, AFormat);
  else
    TFSTout::LirePour(AObjet, AFormateur, AFormat);
}

void TFSSerialisationGeneriqueV1SousParametre::EcrirePour(IInterface* AObjet, IFormatter* AFormateur,
                                                          TypeClasseFormatSerialisation AFormat) const
{
  // Up to three forms are tried: sub-parameter, generic V1, then full. An object with only IFSTout
  // thus reaches Serialiser with AFormat still naming the sub-parameter filter.
  if (auto f = Supports<IFSSerialisationGeneriqueV1SousParametre>(AObjet))
    f->SerialiserSousParametre(AFormateur, AFormat);
  else
    TFSSerialisationGeneriqueV1::EcrirePour(AObjet, AFormateur, AFormat);
}

void TFSSerialisationGeneriqueV1SousParametre::LirePour(IInterface* AObjet, IFormatter* AFormateur,
                                                        TypeClasseFormatSerialisation AFormat) const
{
  // Tries the forms in the same order as EcrirePour, so an object supporting the same interfaces
  // is read back by the counterpart of the method that wrote it.
  if (auto f = Supports<IFSSerialisationGeneriqueV1SousParametre>(AObjet))
    f->DeserialiserSousParametre(AFormateur, AFormat);
  else
    TFSSerialisationGeneriqueV1::LirePour(AObjet, AFormateur, AFormat);
}

void TFSElements::EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const
{
  if (auto f = Supports<IFSElements>(AObjet))
    f->SerialiserElements(AFormateur, AFormat);
  else
    TFSTout::EcrirePour(AObjet, AFormateur, AFormat);
}

void TFSElements::LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const
{
  if (auto f = Supports<IFSElements>(AObjet))
    f->DeserialiserElements(AFormateur, AFormat);
  else
    TFSTout::LirePour(AObjet, AFormateur, AFormat);
}

// ---------------------------------------------------------------------------

TRef<IMetaInfoClasse> TObjetSerialisable::DeclarerMetaInfoClasse(TClass AClasse)
{
  TRef<IMetaInfoClasse> meta = TSingletonMetaInfo::GetMetaInfoClasse(AClasse);
  // The presence of IInstanciateur marks the class as declared. A hook that does not add this
  // extension is run again on each call.
  if (meta && !Supports<IInstanciateur>(meta))
    if (auto hook = AClasse->HookDeclarerMetaInfo()) hook(AClasse, meta.get());
  return meta;
}

void TObjetSerialisable::DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo)
{
  // Each IID gets its own instantiator, both bound to the same class. The first extension is the
  // one DeclarerMetaInfoClasse tests for.
  AMetaInfo->AjouterExtension(IInstanciateur::IID, Nouveau<TInstanciateurObjetSerialisable>(AClasse));
  AMetaInfo->AjouterExtension(IInstanciateurObjetSerialisable::IID, Nouveau<TInstanciateurObjetSerialisable>(AClasse));
}

void LeverPasDInstanciateur(const std::string& ANom) { throw Exception(Serialisation_RS_PasDInstanciateur_S, {ANom}); }

TObject* TInstanciateurObjetSerialisable::CreerInstance()
{
  // A class without a creation function raises an error carrying its name in upper case.
  if (!FClasse->Creer) LeverPasDInstanciateur(MajusculesInvariantes(FClasse->Nom));
  return FClasse->Creer(false);
}

TObjetSerialisable* TInstanciateurObjetSerialisable::Instancier(bool ACompteReferences)
{
  if (!FClasse->Creer) LeverPasDInstanciateur(MajusculesInvariantes(FClasse->Nom));
  return dynamic_cast<TObjetSerialisable*>(FClasse->Creer(ACompteReferences));
}

// ---------------------------------------------------------------------------

struct TContexteSerialisation::TTables
{
  // A registered object must outlive its entry or be removed first, whereas an interface entry
  // holds a reference. The tables are independent: one name may stand in both.
  std::unordered_map<std::string, TObject*> Objets;  // not owned
  std::unordered_map<std::string, TRef<IInterface>> Interfaces;
};

TContexteSerialisation::TContexteSerialisation(IContexteSerialisation* AParent)
    : TObjetInterfacable(true), FTables(std::make_unique<TTables>()), FParent(AParent)
{
}

// Defined here because destroying FTables needs the complete TTables, which the header only
// declares.
TContexteSerialisation::~TContexteSerialisation() = default;

TObject* TContexteSerialisation::GetObjet(const std::string& ANom)
{
  TObject* o = nullptr;
  if (!TryGetObjet(ANom, o)) throw Exception(RTLConsts_RS_SGenericItemNotFound);
  return o;
}

void TContexteSerialisation::SetObjet(const std::string& ANom, TObject* AObjet)
{
  // Null removes the name from this context alone, so a parent's entry of that name becomes
  // visible again. A null therefore cannot be stored to hide it.
  if (AObjet)
    FTables->Objets[ANom] = AObjet;
  else
    FTables->Objets.erase(ANom);
}

TRef<IInterface> TContexteSerialisation::GetInterface(const std::string& ANom)
{
  TRef<IInterface> i;
  if (!TryGetInterface(ANom, i)) throw Exception(RTLConsts_RS_SGenericItemNotFound);
  return i;
}

void TContexteSerialisation::SetInterface(const std::string& ANom, IInterface* AInterface)
{
  if (AInterface)
    FTables->Interfaces[ANom] = AInterface;
  else
    FTables->Interfaces.erase(ANom);
}

bool TContexteSerialisation::TryGetObjet(const std::string& ANom, TObject*& AObjet)
{
  // The nearest context wins: if both child and parent hold "A", the child's object is returned
  // and the parent is not asked.
  auto it = FTables->Objets.find(ANom);
  if (it != FTables->Objets.end())
  {
    AObjet = it->second;
    return true;
  }
  // Cleared before the parent is asked, so a failed search without a parent still leaves null in
  // the output.
  AObjet = nullptr;
  return FParent && FParent->TryGetObjet(ANom, AObjet);
}

bool TContexteSerialisation::TryGetInterface(const std::string& ANom, TRef<IInterface>& AInterface)
{
  auto it = FTables->Interfaces.find(ANom);
  if (it != FTables->Interfaces.end())
  {
    AInterface = it->second;
    return true;
  }
  AInterface = nullptr;
  return FParent && FParent->TryGetInterface(ANom, AInterface);
}
