// The settings files of the program, one per folder level.
#pragma once

#include <map>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/core/ObjetInterfacable.h"

class TListePersistanceParametresApplicatif : public TObjetInterfacable,
                                              public virtual IListePersistanceParametresApplicatif
{
  KV_CLASSE(TListePersistanceParametresApplicatif, TObjetInterfacable)
  KV_INTERFACES(IListePersistanceParametresApplicatif)
  TListePersistanceParametresApplicatif() : TObjetInterfacable(true) {}

  // IListePersistanceParametresApplicatif
  TRef<IPersistanceParametresApplicatif> Persistance(TypeNiveauDossierSpecial ANiveau) override;
  void Ajouter(IPersistanceParametresApplicatif* APersistance) override;

private:
  std::map<TypeNiveauDossierSpecial, TRef<IPersistanceParametresApplicatif>> FListe;
};

// The list registered in the extension dictionary; raises "Extension non recensée"
// when none is.
TRef<IListePersistanceParametresApplicatif> ListePersistanceParametresApplicatif();
