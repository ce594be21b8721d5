// The stored forms of enciphered strings in on-disk records: the enciphered bytes as
// they are, turned back into the in-memory form through the base's cipher holder,
// re-enciphered from the read cipher to the write cipher while the base is being
// re-enciphered.
#pragma once

#include "framework/database/net/I_ChiffreurBase.h"
#include "framework/transport/Type_ChaineChiffree.h"

struct TypeNetChaineChiffree
{
  TBytes FValeurChiffree;

  static TypeNetChaineChiffree DepuisChaineChiffree(const TypeChaineChiffree& AValeur) { return {AValeur.FValeurChiffree}; }
  TypeChaineChiffree EnChaineChiffree(IChiffreurBase* AChiffreurBase) const;
};
KV_RECORD(TypeNetChaineChiffree, KV_CHAMP(TypeNetChaineChiffree, FValeurChiffree))

struct TypeNetChaineChiffreeSensible
{
  TBytes FValeurChiffree;

  static TypeNetChaineChiffreeSensible DepuisChaineChiffree(const TypeChaineChiffreeSensible& AValeur)
  {
    return {AValeur.FValeurChiffree};
  }
  // ASensibiliteAvant: the sensitivity the value was stored under (its read cipher).
  TypeChaineChiffreeSensible EnChaineChiffreeSensible(IChiffreurBase* AChiffreurBase, TypeSensibiliteDonnees ASensibiliteAvant) const;
};
KV_RECORD(TypeNetChaineChiffreeSensible, KV_CHAMP(TypeNetChaineChiffreeSensible, FValeurChiffree))

struct TypeNetTelephoneChiffre
{
  TypeNetChaineChiffree Indicatif;
  TypeNetChaineChiffree Numero;
};
KV_RECORD(TypeNetTelephoneChiffre, KV_CHAMP(TypeNetTelephoneChiffre, Indicatif), KV_CHAMP(TypeNetTelephoneChiffre, Numero))
