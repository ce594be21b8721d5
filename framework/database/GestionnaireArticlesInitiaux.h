// Base of the managers that create the initial articles of a table. The hooks do
// nothing here; the user base's managers give them meaning.
#pragma once

#include <cstdint>

#include "framework/core/ObjetInterfacable.h"

class IGestionnaireArticlesInitiaux : public virtual IInterface
{
public:
  KV_INTERFACE("{33E56BCF-ECEB-4121-A218-BF88F4489639}")
  // ARechercheSeule: find the articles, create none. The base calls the three hooks in
  // this order; the third only when it may create, with the table's article count taken
  // before the first hook.
  virtual void CreerArticlesInitiaux(bool ARechercheSeule) = 0;
  virtual void AvantCreationArticlesInitiaux(bool ARechercheSeule) = 0;
  virtual void ApresCreationArticlesInitiaux(std::int32_t ANombreArticlesAvant) = 0;
  // The base gives the same reference to all its managers.
  virtual void DefinirContexte(IInterface* AContexte) = 0;
};

class TGestionnaireArticlesInitiaux : public TObjetInterfacable, public virtual IGestionnaireArticlesInitiaux
{
  KV_CLASSE(TGestionnaireArticlesInitiaux, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireArticlesInitiaux)
  TGestionnaireArticlesInitiaux() : TObjetInterfacable(true) {}

  void CreerArticlesInitiaux(bool) override {}
  void AvantCreationArticlesInitiaux(bool) override {}
  void ApresCreationArticlesInitiaux(std::int32_t) override {}
  void DefinirContexte(IInterface* AContexte) override { FContexte = AContexte; }
  const TRef<IInterface>& Contexte() const { return FContexte; }

private:
  TRef<IInterface> FContexte;
};
