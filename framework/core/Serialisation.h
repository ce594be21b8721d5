// Serialisable objects, format filters and the serialisation context.
//
// A serialisable object writes and reads its own fields through a formatter, in a
// fixed order after its parent's, and is described by its class meta-information,
// through which a reader creates a new instance from the name found in the data.
// A format filter chooses which form (interface) of the object writes it, falling
// back to its parent filter's form; the filter is handed down to nested objects.
#pragma once

#include <string>

#include "framework/core/Exceptions.h"
#include "framework/core/Formatter.h"
#include "framework/core/MetaInfo.h"

// The full form: every declared field.
class IFSTout : public virtual IInterface
{
public:
  KV_INTERFACE("{F6766612-2D48-4121-A057-46E58AF0585A}")
  virtual void Serialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void Deserialiser(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

// Narrower forms. Their operations carry the form's name so that one object can
// give each form its own body.
class IFSPourTrace : public virtual IInterface
{
public:
  KV_INTERFACE("{D4A6F564-CD4E-408B-98B6-96CCB6025934}")
  virtual void SerialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserPourTrace(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

class IFSSerialisationGeneriqueV1 : public virtual IInterface
{
public:
  KV_INTERFACE("{A6E66493-A0F3-40A1-B608-D3DE6A9E895D}")
  virtual void SerialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserGeneriqueV1(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

class IFSSerialisationGeneriqueV1SousParametre : public virtual IInterface
{
public:
  KV_INTERFACE("{F18F7CF8-43DF-40B9-A7EB-CBDA817A9AE6}")
  virtual void SerialiserSousParametre(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserSousParametre(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

class IFSElements : public virtual IInterface
{
public:
  KV_INTERFACE("{AAFF827C-3801-422D-9B48-C8EE525F3E50}")
  virtual void SerialiserElements(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserElements(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

// A format filter: stateless, used through its single instance (the "class reference").
class TCustomFormatSerialisation
{
public:
  virtual ~TCustomFormatSerialisation() = default;
  virtual const char* Nom() const = 0;
  virtual TypeClasseFormatSerialisation Parent() const = 0;

  // Writes / reads AObjet in this filter's form; nested objects use this filter again.
  void Ecrire(IInterface* AObjet, IFormatter* AFormateur) const { EcrirePour(AObjet, AFormateur, this); }
  void Lire(IInterface* AObjet, IFormatter* AFormateur) const { LirePour(AObjet, AFormateur, this); }
  // The same from a plain object; an object without interfaces is skipped.
  void Serialiser(TObject* AObjet, IFormatter* AFormateur) const;
  void Deserialiser(TObject* AObjet, IFormatter* AFormateur) const;

  // AFormat is the filter the call was made on, passed on to the object.
  virtual void EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const = 0;
  virtual void LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const = 0;
  bool HeriteDe(TypeClasseFormatSerialisation AFiltre) const;
};

class TFSTout : public TCustomFormatSerialisation
{
public:
  static const TFSTout* Classe();
  const char* Nom() const override { return "TFSTout"; }
  TypeClasseFormatSerialisation Parent() const override { return nullptr; }
  void EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
  void LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
};

class TFSPourTrace : public TFSTout
{
public:
  static const TFSPourTrace* Classe();
  const char* Nom() const override { return "TFSPourTrace"; }
  TypeClasseFormatSerialisation Parent() const override { return TFSTout::Classe(); }
  void EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
  // Trace forms are never read back.
  void LirePour(IInterface*, IFormatter*, TypeClasseFormatSerialisation) const override {}
};

class TFSSerialisationGeneriqueV1 : public TFSTout
{
public:
  static const TFSSerialisationGeneriqueV1* Classe();
  const char* Nom() const override { return "TFSSerialisationGeneriqueV1"; }
  TypeClasseFormatSerialisation Parent() const override { return TFSTout::Classe(); }
  void EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
  void LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
};

class TFSSerialisationGeneriqueV1SousParametre : public TFSSerialisationGeneriqueV1
{
public:
  static const TFSSerialisationGeneriqueV1SousParametre* Classe();
  const char* Nom() const override { return "TFSSerialisationGeneriqueV1SousParametre"; }
  TypeClasseFormatSerialisation Parent() const override { return TFSSerialisationGeneriqueV1::Classe(); }
  void EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
  void LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
};

class TFSElements : public TFSTout
{
public:
  static const TFSElements* Classe();
  const char* Nom() const override { return "TFSElements"; }
  TypeClasseFormatSerialisation Parent() const override { return TFSTout::Classe(); }
  void EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
  void LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
};

// ---------------------------------------------------------------------------

class TObjetSerialisable;

class IInstanciateurObjetSerialisable : public virtual IInterface
{
public:
  KV_INTERFACE("{A664AAF8-770B-407F-A93F-BDA33DEF5137}")
  virtual TObjetSerialisable* Instancier(bool ACompteReferences) = 0;
};

KV_RESOURCESTRING(Serialisation_RS_PasDInstanciateur_S, "Pas d'instanciateur pour les méta-informations de nom %s")

class TObjetSerialisable : public TObjetInterfacable, public virtual IFSTout, public virtual IAvecMetaInfoClasse
{
  KV_CLASSE(TObjetSerialisable, TObjetInterfacable)
  KV_INTERFACES(IFSTout, IAvecMetaInfoClasse)
  // The virtual constructor used when objects are created from data.
  explicit TObjetSerialisable(TArgCompte AArg) : TObjetInterfacable(AArg.Compte) {}

  void Serialiser(IFormatter*, TypeClasseFormatSerialisation) override {}
  void Deserialiser(IFormatter*, TypeClasseFormatSerialisation) override {}
  TRef<IMetaInfoClasse> GetMetaInfoClasse() override { return DeclarerMetaInfoClasse(ClassType()); }

  // The class's meta-information; declares its instantiators on first use.
  static TRef<IMetaInfoClasse> DeclarerMetaInfoClasse(TClass AClasse);
  // Default declaration: two TInstanciateurObjetSerialisable, under IInstanciateur and
  // IInstanciateurObjetSerialisable.
  static void DeclarerMetaInfo(TClass AClasse, IMetaInfoClasse* AMetaInfo);
};

class TInstanciateurObjetSerialisable : public TCustomInstanciateur, public virtual IInstanciateurObjetSerialisable
{
  KV_CLASSE(TInstanciateurObjetSerialisable, TCustomInstanciateur)
  KV_INTERFACES(IInstanciateurObjetSerialisable)
  using TCustomInstanciateur::TCustomInstanciateur;
  // Created without counting, unless the class always counts.
  TObject* CreerInstance() override;
  TObjetSerialisable* Instancier(bool ACompteReferences) override;
};

// Raises "Pas d'instanciateur pour les méta-informations de nom %s".
[[noreturn]] void LeverPasDInstanciateur(const std::string& ANom);

// Declares the class meta-information of C when the program starts.
#define KV_DECLARER_META_INFO(C)                                        \
  namespace                                                             \
  {                                                                     \
  [[maybe_unused]] const bool s_declaration_##C =                       \
      (::TSingletonMetaInfo::DeclarerAuChargement(                     \
           [](TClass c) { ::TObjetSerialisable::DeclarerMetaInfoClasse(c); }, C::ClasseStatique()), true); \
  }

// ---------------------------------------------------------------------------

class IContexteSerialisation : public virtual IInterface
{
public:
  KV_INTERFACE("{665A926C-FCCC-4A68-93AB-744271BB08A1}")
  virtual TObject* GetObjet(const std::string& ANom) = 0;
  virtual void SetObjet(const std::string& ANom, TObject* AObjet) = 0;
  virtual TRef<IInterface> GetInterface(const std::string& ANom) = 0;
  virtual void SetInterface(const std::string& ANom, IInterface* AInterface) = 0;
  virtual bool TryGetObjet(const std::string& ANom, TObject*& AObjet) = 0;
  virtual bool TryGetInterface(const std::string& ANom, TRef<IInterface>& AInterface) = 0;
};

class TContexteSerialisation : public TObjetInterfacable, public virtual IContexteSerialisation
{
  KV_CLASSE(TContexteSerialisation, TObjetInterfacable)
  KV_INTERFACES(IContexteSerialisation)
  explicit TContexteSerialisation(IContexteSerialisation* AParent = nullptr);
  ~TContexteSerialisation() override;

  TObject* GetObjet(const std::string& ANom) override;
  void SetObjet(const std::string& ANom, TObject* AObjet) override;
  TRef<IInterface> GetInterface(const std::string& ANom) override;
  void SetInterface(const std::string& ANom, IInterface* AInterface) override;
  bool TryGetObjet(const std::string& ANom, TObject*& AObjet) override;
  bool TryGetInterface(const std::string& ANom, TRef<IInterface>& AInterface) override;
  using TObjetInterfacable::TryGetInterface;

private:
  struct TTables;
  std::unique_ptr<TTables> FTables;
  TRef<IContexteSerialisation> FParent;
};
