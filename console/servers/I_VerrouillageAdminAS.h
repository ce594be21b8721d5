// The console's administration lock as the administered entities see it: the lock service
// the main window drives (console/shell's interface) and the hook the connection layer uses
// to lock or unlock one given entity.
#pragma once

#include "console/shell/I_VerrouillageAdministration.h"
#include "framework/core/Interfaces.h"

class TEntiteAdministrable;

class IVerrouillageAdminAS : public virtual IInterface
{
public:
  KV_INTERFACE("{B3E1C6D8-47A2-4F0B-9E85-6C2D1A9F3B70}")
  // The entity locked or unlocked, then the lock's subscribers told; the watch is left alone.
  virtual void VerrouillerGestion(TEntiteAdministrable* AGestion, bool AVerrou) = 0;
};
