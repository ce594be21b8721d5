/*
 * Routes the reading and writing of an object to the interface that matches a filter's purpose.
 * Each overridden method asks the object for that interface through Supports; if it is there, the
 * object handles the call itself, otherwise the parent filter runs with the same arguments. The
 * interfaces are declared in the meta-info registry at load time.
 */
#include "framework/database/FiltresPersistance.h"

namespace
{
// Declared as the program loads, and again when the registry is rebuilt after its
// finalisation (an application's end, in a process that goes on).
[[maybe_unused]] const bool s_declarations = (TSingletonMetaInfo::DeclarerAuChargement(
    [](TClass) {
      TSingletonMetaInfo::GetMetaInfo(IFSPersistanceParametresBase::IID, "IFSPersistanceParametresBase");
      TSingletonMetaInfo::GetMetaInfo(IFSRollbackTransaction::IID, "IFSRollbackTransaction");
      TSingletonMetaInfo::GetMetaInfo(IFSFichierCommandes::IID, "IFSFichierCommandes");
    },
    nullptr), true);
}  // namespace

// The function-local static is built on the first call and keeps one address, so a filter can be
// passed around and identified by pointer.
#define KV_FILTRE_INSTANCE(C) \
  const C* C::Classe()        \
  {                           \
    static const C s;         \
    return &s;                \
  }

KV_FILTRE_INSTANCE(TFSPersistanceParametresBase)
KV_FILTRE_INSTANCE(TFSRollbackTransaction)
KV_FILTRE_INSTANCE(TFSFichierCommandes)

void TFSPersistanceParametresBase::LirePour(IInterface* AObjet, IFormatter* AFormateur,
                                            TypeClasseFormatSerialisation AFormat) const
{
  // Only reading is diverted, so the object's method must accept data written through
  // TFSElements::EcrirePour.
  if (auto f = Supports<IFSPersistanceParametresBase>(AObjet))
    f->DeserialiserPersistanceParametresBase(AFormateur, AFormat);
  else
    TFSElements::LirePour(AObjet, AFormateur, AFormat);
}

void TFSRollbackTransaction::EcrirePour(IInterface* AObjet, IFormatter* AFormateur,
                                        TypeClasseFormatSerialisation AFormat) const
{
  // LirePour tests the same interface, so an object that writes its own form also reads it back
  // itself.
  if (auto f = Supports<IFSRollbackTransaction>(AObjet))
    f->SerialiserRollbackTransaction(AFormateur, AFormat);
  else
    TFSElements::EcrirePour(AObjet, AFormateur, AFormat);
}

void TFSRollbackTransaction::LirePour(IInterface* AObjet, IFormatter* AFormateur,
                                      TypeClasseFormatSerialisation AFormat) const
{
  if (auto f = Supports<IFSRollbackTransaction>(AObjet))
    f->DeserialiserRollbackTransaction(AFormateur, AFormat);
  else
    TFSElements::LirePour(AObjet, AFormateur, AFormat);
}

void TFSFichierCommandes::EcrirePour(IInterface* AObjet, IFormatter* AFormateur,
                                     TypeClasseFormatSerialisation AFormat) const
{
  // The fallback here is TFSTout, this filter's parent, not TFSElements.
  if (auto f = Supports<IFSFichierCommandes>(AObjet))
    f->SerialiserFichierCommandes(AFormateur, AFormat);
  else
    TFSTout::EcrirePour(AObjet, AFormateur, AFormat);
}

void TFSFichierCommandes::LirePour(IInterface* AObjet, IFormatter* AFormateur,
                                   TypeClasseFormatSerialisation AFormat) const
{
  if (auto f = Supports<IFSFichierCommandes>(AObjet))
    f->DeserialiserFichierCommandes(AFormateur, AFormat);
  else
    TFSTout::LirePour(AObjet, AFormateur, AFormat);
}
