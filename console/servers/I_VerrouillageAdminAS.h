// The console's administration lock as the administered entities see it: the lock service
// the main window drives (the console's own lock state, delay and button) and the hook the
// connection layer uses to lock or unlock one given entity.
#pragma once

#include "framework/core/Interfaces.h"

class TEntiteAdministrable;

// The lock service registered in the extension dictionary. Its concrete class and the rest
// of its operations (delay, button, change notifications) are the lock's own.
class IVerrouillageAdministrationAuthentification : public virtual IInterface
{
public:
  KV_INTERFACE("{5D7F2A31-8C4B-4E96-A0D3-2B9E6F1C7A45}")
  virtual bool EstVerrouille() = 0;
  // Nothing when already in that state; otherwise locks or unlocks the active entity.
  virtual void SetVerrouille(bool AVerrou) = 0;
  // Locks every entity and stops the inactivity watch.
  virtual void VerrouillerTout() = 0;
};

class IVerrouillageAdminAS : public virtual IInterface
{
public:
  KV_INTERFACE("{B3E1C6D8-47A2-4F0B-9E85-6C2D1A9F3B70}")
  virtual void VerrouillerGestion(TEntiteAdministrable* AGestion, bool AVerrou) = 0;
};
