// The query objects of a base: each reads the base's tables, deciphers their
// enciphered strings with the base's cipher holder and may bring transactional
// objects of its own, which the base then drives through its transactions.
#pragma once

#include <string>
#include <vector>

#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/database/ObjetTransactionnel.h"
#include "framework/database/net/I_ChiffreurBase.h"
#include "framework/transport/Type_ChaineChiffree.h"

class TAssocParGenreValeurEtTable;

class TRequetesXi : public TObjetInterfacable
{
  KV_CLASSE(TRequetesXi, TObjetInterfacable)
  // Owned by its base, not counted.
  TRequetesXi() : TObjetInterfacable(false) {}

  virtual void DefinirExtensions(TDictionnaireExtensions* ADictionnaire) { FExtensions = ADictionnaire; }
  // Objects the base adds to its own transactional objects; borrowed.
  virtual std::vector<TObjetTransactionnel*> ObjetsTransactionnels() { return {}; }

  // The write cipher of the sensitivity, which every enciphered value in memory is under;
  // raises "Chiffreur non assigné" without one.
  TRef<IChiffreur> ObtenirDechiffreur(TypeSensibiliteDonnees ASensibilite);
  std::string DechiffrerChaine(const TypeChaineChiffree& AValeur, TypeSensibiliteDonnees ASensibilite);

  TDictionnaireExtensions* Extensions() const { return FExtensions; }
  IChiffreurBase* ChiffreurBase() const { return FChiffreurBase.get(); }
  const TAssocParGenreValeurEtTable* Associations() const { return FAssociations; }
  // Given by the base.
  void DefinirChiffreurBase(TRef<IChiffreurBase> AChiffreur) { FChiffreurBase = std::move(AChiffreur); }
  void DefinirAssociations(const TAssocParGenreValeurEtTable* AAssociations) { FAssociations = AAssociations; }

private:
  TDictionnaireExtensions* FExtensions = nullptr;
  TRef<IChiffreurBase> FChiffreurBase;
  const TAssocParGenreValeurEtTable* FAssociations = nullptr;
};
