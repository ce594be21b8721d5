// Format filters of base persistence: each lets an object choose what it writes for
// one purpose (parameter blocks in the base file, copies kept to undo a transaction,
// the command journal) through its own interface, and otherwise falls back to its
// parent filter.
#pragma once

#include "framework/core/Serialisation.h"

class IFSPersistanceParametresBase : public virtual IFSElements
{
public:
  KV_INTERFACE("{E211CD26-B586-4000-8FB5-59DD884B73DD}")
  virtual void DeserialiserPersistanceParametresBase(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

class IFSRollbackTransaction : public virtual IFSElements
{
public:
  KV_INTERFACE("{950F3C2A-D23D-4E2A-8E52-F6DE9C56AF95}")
  virtual void SerialiserRollbackTransaction(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserRollbackTransaction(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

class IFSFichierCommandes : public virtual IInterface
{
public:
  KV_INTERFACE("{E6ADD6D5-013E-48E1-A802-9EACCB18B426}")
  virtual void SerialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
  virtual void DeserialiserFichierCommandes(IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) = 0;
};

// Writing is that of TFSElements; reading is specific.
class TFSPersistanceParametresBase : public TFSElements
{
public:
  static const TFSPersistanceParametresBase* Classe();
  const char* Nom() const override { return "TFSPersistanceParametresBase"; }
  TypeClasseFormatSerialisation Parent() const override { return TFSElements::Classe(); }
  void LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
};

class TFSRollbackTransaction : public TFSElements
{
public:
  static const TFSRollbackTransaction* Classe();
  const char* Nom() const override { return "TFSRollbackTransaction"; }
  TypeClasseFormatSerialisation Parent() const override { return TFSElements::Classe(); }
  void EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
  void LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
};

class TFSFichierCommandes : public TFSTout
{
public:
  static const TFSFichierCommandes* Classe();
  const char* Nom() const override { return "TFSFichierCommandes"; }
  TypeClasseFormatSerialisation Parent() const override { return TFSTout::Classe(); }
  void EcrirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
  void LirePour(IInterface* AObjet, IFormatter* AFormateur, TypeClasseFormatSerialisation AFormat) const override;
};
