// Texts enciphered with a cipher object the caller supplies (the in-memory
// tables keep sensitive fields enciphered with their base's cipher). Three
// types of one layout so that fields of different sensitivity cannot be mixed.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/Flux.h"
#include "framework/core/TypeInfo.h"

class IChiffreur;

template <int Genre>
struct TypeChaineChiffreeGenerique
{
  TBytes FValeurChiffree;  // empty for an empty text; else the cipher of 4 random bytes + UTF-8

  static TypeChaineChiffreeGenerique CreateValChiffree(TBytes AValeurChiffre) { return {std::move(AValeurChiffre)}; }
  // Trims; an empty result gives an empty array.
  static TypeChaineChiffreeGenerique Create(std::string_view AValeur, IChiffreur* AChiffreur);
  // "" for an empty array; the cipher's failure otherwise (EExceptionChiffrement).
  std::string Valeur(IChiffreur* AChiffreur) const;
  // Case-insensitive, locale-aware order of the plain texts.
  static int Comparer_(const TypeChaineChiffreeGenerique& AGauche, const TypeChaineChiffreeGenerique& ADroite,
                       IChiffreur* AChiffreur);
};

using TypeChaineChiffree = TypeChaineChiffreeGenerique<0>;
using TypeChaineChiffree_ = TypeChaineChiffreeGenerique<1>;
using TypeChaineChiffreeSensible = TypeChaineChiffreeGenerique<2>;

extern template struct TypeChaineChiffreeGenerique<0>;
extern template struct TypeChaineChiffreeGenerique<1>;
extern template struct TypeChaineChiffreeGenerique<2>;

// Tables recognise their enciphered fields by these.
KV_RECORD(TypeChaineChiffree, KV_CHAMP(TypeChaineChiffree, FValeurChiffree))
KV_RECORD(TypeChaineChiffreeSensible, KV_CHAMP(TypeChaineChiffreeSensible, FValeurChiffree))

// Sensitivity of enciphered data: which of a base's two ciphers serves it.
KV_ENUM(TypeSensibiliteDonnees, std::uint8_t, SD_Normale, SD_Sensible)

// A comparer over enciphered texts; subclasses give the cipher of their table.
class TComparateurChaineChiffree_
{
public:
  virtual ~TComparateurChaineChiffree_() = default;
  virtual IChiffreur* Chiffreur() = 0;
  int Comparer(const TypeChaineChiffree_& AGauche, const TypeChaineChiffree_& ADroite)
  {
    return TypeChaineChiffree_::Comparer_(AGauche, ADroite, Chiffreur());
  }
};
