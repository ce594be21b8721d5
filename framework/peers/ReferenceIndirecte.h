// A box around a plain, non-owning pointer that an object gives its subscribers and
// clears when it stops or goes, so that an event still on its way finds nothing
// instead of a freed object (and the subscribers never keep it alive).
#pragma once

#include "framework/core/ObjetInterfacable.h"

template <class T>
class IReferenceIndirecte : public virtual IInterface
{
public:
  virtual T* Get() = 0;
  virtual void Set(T* AObjet) = 0;
};

template <class T>
class TReferenceIndirecte : public TObjetInterfacable, public virtual IReferenceIndirecte<T>
{
public:
  explicit TReferenceIndirecte(T* AObjet) : TObjetInterfacable(true), FObjet(AObjet) {}
  T* Get() override { return FObjet; }
  void Set(T* AObjet) override { FObjet = AObjet; }

private:
  T* FObjet;
};
