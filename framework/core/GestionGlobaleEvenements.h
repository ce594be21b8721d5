// The process-wide events component: one multicast-invoker manager that any
// component reaches through the extension dictionary.
#pragma once

#include <memory>

#include "framework/core/ObjetInterfacable.h"

// A forward declaration is enough for the reference and the pointer below.
class TGestionnaireInvocateursMultiples;

class IGestionGlobaleEvenements : public virtual IInterface
{
public:
  KV_INTERFACE("{B687BBC8-AF2D-44AE-BD9F-EB8D62C33AF0}")
  virtual TGestionnaireInvocateursMultiples& GestionnaireInvocateursMultiples() = 0;
};

class TGestionGlobaleEvenements : public TObjetInterfacable, public virtual IGestionGlobaleEvenements
{
  KV_CLASSE(TGestionGlobaleEvenements, TObjetInterfacable)
  KV_INTERFACES(IGestionGlobaleEvenements)
  TGestionGlobaleEvenements();
  // Defined in the .cpp file, where the manager's type is complete, as unique_ptr needs to delete
  // it.
  ~TGestionGlobaleEvenements() override;
  TGestionnaireInvocateursMultiples& GestionnaireInvocateursMultiples() override { return *FGestionnaire; }

private:
  // Created in the constructor and not replaced afterwards, so the reference handed out stays
  // valid as long as this component lives.
  std::unique_ptr<TGestionnaireInvocateursMultiples> FGestionnaire;
};
