// Unsigned 32-bit keys associated with unsigned 32-bit values, kept sorted by key (and,
// on request, by value then key). One value, chosen at creation, stands for "no
// association": storing it removes the key, reading an absent key gives it.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/ObjetInterfacable.h"

class TAssociationCardinalCardinal_BASE : public TObjetInterfacable
{
  KV_CLASSE(TAssociationCardinalCardinal_BASE, TObjetInterfacable)
  TAssociationCardinalCardinal_BASE(std::uint32_t AValeurDefaut, bool ACleUnique, bool ALibererValeurs,
                                    bool ALookupInverse);
  // A descendant whose LibererValeur does something calls Vider in its own destructor:
  // by the time this one runs, the override is gone.
  ~TAssociationCardinalCardinal_BASE() override;

  void SetValeur(std::uint32_t ACle, std::uint32_t AValeur);
  std::uint32_t GetValeur(std::uint32_t ACle) const;
  bool ExisteCle(std::uint32_t ACle) const;
  // if (PremiereCle(k)) do { ... } while (CleSuivante(k));
  bool PremiereCle(std::uint32_t& ACle);
  bool CleSuivante(std::uint32_t& ACle);
  // Value walks need the reverse lookup; without it they answer false.
  bool PremiereValeur(std::uint32_t& AValeur);
  bool ValeurSuivante(std::uint32_t& AValeur);
  void Vider();

  std::int32_t Count() const { return FCount; }
  std::uint32_t ValeurDefaut() const { return FValeurDefaut; }

protected:
  // Called for a value that leaves the table when values are released.
  virtual void LibererValeur(std::uint32_t AValeur);
  // The storage slot of a key, -1 when absent; slots in use, holes included.
  std::int32_t SlotDe(std::uint32_t ACle) const;
  std::int32_t SlotsUtilises() const { return FNbUtilises; }

private:
  struct TAssoc
  {
    std::uint32_t Cle;
    std::uint32_t Valeur;
  };
  enum class TRecherche : std::uint8_t { Cle, Valeur, CleValeur, ValeurCle };

  std::int32_t Chercher(TRecherche AType, std::uint32_t ACle, std::uint32_t AValeur, bool& ATrouve) const;
  void Inserer(std::uint32_t ACle, std::uint32_t AValeur, std::int32_t APosition);
  void Changer(std::int32_t APosition, std::uint32_t AValeur);
  void Retirer(std::int32_t APosition);
  static void InsererIndex(std::vector<std::int32_t>& AIndex, std::int32_t APosition, std::int32_t ANombre,
                           std::int32_t ASlot);
  static void RetirerIndex(std::vector<std::int32_t>& AIndex, std::int32_t APosition, std::int32_t ANombre);
  const TAssoc& ParCle(std::int32_t APosition) const;
  const TAssoc& ParValeur(std::int32_t APosition) const;

  std::vector<TAssoc> FStockage;
  std::vector<std::int32_t> FTrous;
  std::vector<std::int32_t> FIndexCle;
  std::vector<std::int32_t> FIndexValeur;
  std::int32_t FNbUtilises = 0;  // slots in use, holes included
  std::int32_t FCount = 0;
  std::int32_t FPositionCle = -1;
  std::int32_t FPositionValeur = -1;
  bool FCleUnique;
  bool FLibererValeurs;
  bool FLookupInverse;
  std::uint32_t FValeurDefaut;
};

class TAssociationCardinalCardinal : public TAssociationCardinalCardinal_BASE
{
  KV_CLASSE(TAssociationCardinalCardinal, TAssociationCardinalCardinal_BASE)
  TAssociationCardinalCardinal(std::uint32_t AValeurDefaut, bool ALookupInverse);
};
