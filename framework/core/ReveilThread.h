// Waking a thread out of its wait, and the process's main-thread wake-up handler:
// secondary threads that queue work for the main thread, or that end, call it.
#pragma once

#include "framework/core/Interfaces.h"

class TObject;

class IReveilThread : public virtual IInterface
{
public:
  KV_INTERFACE("{7A54F219-AD74-47D7-8DFD-568CED38C47A}")
  // ASender: the object on whose behalf the wake-up comes (a thread passes itself).
  virtual void Reveiller(TObject* ASender) = 0;
};

// Installs the handler (nullptr removes it). Like a method pointer it is not counted:
// its owner removes it before it dies. Calls and changes are serialised, so a removal
// waits for a wake-up in progress.
void DefinirReveilThreadPrincipal(IReveilThread* AReveil);
// Removes the handler only when it is AReveil.
void RetirerReveilThreadPrincipal(IReveilThread* AReveil);
// Calls the installed handler, if any; callable from any thread.
void ReveillerThreadPrincipal(TObject* ASender);
