// The service identifier of this machine and execution context.
#pragma once

#include "framework/application/I_InformationApplication.h"
#include "framework/core/ObjetInterfacable.h"

class IFournisseurIdentService : public virtual IInterface
{
public:
  KV_INTERFACE("{22535715-C280-405F-AF91-939546723468}")
  virtual std::string IdentService() = 0;
};

class TFournisseurIdentServiceUlv : public TObjetInterfacable, public virtual IFournisseurIdentService
{
  KV_CLASSE(TFournisseurIdentServiceUlv, TObjetInterfacable)
  KV_INTERFACES(IFournisseurIdentService)
  explicit TFournisseurIdentServiceUlv(IContexteExecution* AContexte) : TObjetInterfacable(true), FContexte(AContexte) {}
  // The GUID text of the MD5 of the context's identifier followed by the host name.
  std::string IdentService() override;

private:
  TRef<IContexteExecution> FContexte;
};
