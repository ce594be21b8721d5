// The local announcement of a relay's start to the consoles of its machine: the service a
// starting relay calls on a console's "Declaration" socket, and the one-way notice the
// console that owns that socket passes on to the other consoles over its "Diffusion" one.
#pragma once

#include "framework/core/ServiceDeclare.h"

class IServiceSignalerServeurAdministrable : public virtual IInterface
{
public:
  KV_INTERFACE("{9A611487-5134-4B32-A455-E130266D5DEA}")
  virtual void SignalerDemarrageServeur() = 0;
};
KV_SERVICE(IServiceSignalerServeurAdministrable, IInterface, (SignalerDemarrageServeur))

class INotifieurSignalementServeurAdministrable : public virtual IInterface
{
public:
  KV_INTERFACE("{DFE4F734-E8CA-4C06-9EAC-4F37C600DB45}")
  virtual void SignalerDemarrageServeur() = 0;
};
KV_SERVICE(INotifieurSignalementServeurAdministrable, IInterface, (SignalerDemarrageServeur))
