// Disabling the program's other windows while one works in front of them, and the
// window that asks to be left enabled.
#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "framework/core/ObjetInterfacable.h"

class IRequeteFenetreDesactivable : public virtual IInterface
{
public:
  KV_INTERFACE("{8C0F68B9-CDDA-4BA3-A017-61BD96EA5913}")
  // True: a disabler leaves this window enabled.
  virtual bool RefuseDesactivation() = 0;

protected:
  ~IRequeteFenetreDesactivable() = default;
};

class IDesactivateurFenetres : public virtual IInterface
{
public:
  KV_INTERFACE("{0E6B2B51-7A0C-4D7C-9B0E-3E2F4D1C8A61}")
  // Disables the visible enabled windows (but those that refuse); again: nothing.
  virtual void Desactiver() = 0;
  // Enables again the windows it disabled that still exist.
  virtual void Reactiver() = 0;
  virtual bool EstActif() = 0;

protected:
  ~IDesactivateurFenetres() = default;
};

class TDesactivateurFenetres : public TObjetInterfacable, public virtual IDesactivateurFenetres
{
  KV_CLASSE(TDesactivateurFenetres, TObjetInterfacable)
  KV_INTERFACES(IDesactivateurFenetres)
  TDesactivateurFenetres() : TObjetInterfacable(true) {}
  // Released, it enables the windows again.
  ~TDesactivateurFenetres() override;

  void Desactiver() override;
  void Reactiver() override;
  bool EstActif() override { return FActif; }

private:
  std::vector<QPointer<QWidget>> FFenetres;
  bool FActif = false;
};

// A disabler that disables the windows at once.
TRef<IDesactivateurFenetres> CreerDesactivateurFenetres();
