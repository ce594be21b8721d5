// The root object class and class references.
//
// C++ has no class references or virtual class operations, so each class of the
// object model declares a TClassInfo once: its name, its parent, how to create an
// instance from data (the "virtual constructor"), and the class-level hook that
// declares its meta-information. TClass, a pointer to that record, plays the
// class reference: it is what registries are keyed on and what formatters write.
#pragma once

#include <string>

struct TGUID;
class TObject;
class IMetaInfoClasse;
struct TClassInfo;
using TClass = const TClassInfo*;

struct TClassInfo
{
  const char* Nom;                           // the class name, as written in the code
  TClass (*Parent)();                        // nullptr for TObject
  TObject* (*Creer)(bool ACompteReferences); // nullptr: not creatable from data
  // Declares the class's instantiators on its meta-information; nullptr inherits the parent's.
  void (*DeclarerMetaInfo)(TClass AClasse, IMetaInfoClasse* AMetaInfo);

  TClass ClasseParente() const { return Parent ? Parent() : nullptr; }
  bool HeriteDe(TClass AClasse) const;  // true for the class itself
  // The nearest DeclarerMetaInfo hook up the parent chain.
  void (*HookDeclarerMetaInfo() const)(TClass, IMetaInfoClasse*);
};

class TObject
{
public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;

  static TClass ClasseStatique();
  virtual TClass ClassType() const;
  std::string ClassName() const;
  bool InheritsFrom(TClass AClasse) const { return ClassType()->HeriteDe(AClasse); }

  // The interface of GUID AIID as a counted reference in *AObj; false when the object has none.
  virtual bool GetInterface(const TGUID& AIID, void** AObj);
};

// Declares the class record of C (whose parent is P) inside the class body.
// Leaves the access at public.
#define KV_CLASSE(C, P)                              \
public:                                              \
  using Heritee = P;                                 \
  static ::TClass ClasseStatique();                  \
  ::TClass ClassType() const override { return C::ClasseStatique(); }

// Defines the class record in the unit (.cpp). CREER: nullptr or a factory such as
// &KvCreerObjet<C>; DECL: nullptr or the meta-information hook.
#define KV_CLASSE_IMPL_COMPLET(C, CREER, DECL)                                                 \
  ::TClass C::ClasseStatique()                                                                 \
  {                                                                                            \
    static constexpr ::TClassInfo s_info{#C, &C::Heritee::ClasseStatique, CREER, DECL};        \
    return &s_info;                                                                            \
  }
#define KV_CLASSE_IMPL(C) KV_CLASSE_IMPL_COMPLET(C, nullptr, nullptr)
#define KV_CLASSE_IMPL_CREABLE(C, CREER) KV_CLASSE_IMPL_COMPLET(C, CREER, nullptr)
