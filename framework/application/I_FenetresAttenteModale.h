// What a modal wait does to a graphical program's windows. The program registers one in the
// extension dictionary; the event-loop wait (TAttenteBoucleApplication) drives it: the other
// windows disabled once for the whole wait however many waits nest in it, the wait cursor
// once the wait has lasted DELAI_SABLIER_MS, both given back when the outermost wait ends.
// Without one a modal wait leaves the windows alone (a program without windows).
#pragma once

#include <cstdint>

#include "framework/core/ObjetInterfacable.h"

class IFenetresAttenteModale : public virtual IInterface
{
public:
  KV_INTERFACE("{375305E5-A341-46A7-8EE2-C6CAFB164DA5}")
  static constexpr std::int64_t DELAI_SABLIER_MS = 300;
  // Disables the program's enabled windows, each keeping where its user was typing.
  virtual void Desactiver() = 0;
  // Enables them again and gives each its focus and caret back.
  virtual void Reactiver() = 0;
  virtual void Sablier(bool AVisible) = 0;

protected:
  ~IFenetresAttenteModale() = default;
};
