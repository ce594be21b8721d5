// Enciphered logins and passwords (own stream cipher), with their comparison
// rule, their stored text form ("hexa": cipher bytes in upper-case hexadecimal
// followed by the 32-bit comparison code as 8 digits, little-endian) and the
// conversions from the older record forms.
//
// A login compares ignoring case; a password exactly. Plain texts are trimmed
// (characters up to and including the space) before enciphering.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/Flux.h"
#include "framework/core/TypeInfo.h"
#include "framework/transport/ChiffrementKovalin.h"

// Legacy fixed buffers: 68 bytes (32 UTF-16 characters) and 28 bytes (12 characters).
struct TypeLoginChiffreV1
{
  std::array<std::uint32_t, 17> Valeur{};
};
struct TypeMotDePasseChiffreV1
{
  std::array<std::uint32_t, 7> Valeur{};
};

struct TypeLoginChiffreV2
{
  TBytes FValeurChiffree;
  std::uint32_t FModeComparaison = 0;  // comparison code: bit 0 case, bit 1 diacritics
};
struct TypeMotDePasseChiffreV2
{
  TBytes FValeurChiffree;
  std::uint32_t FModeComparaison = 0;
};

struct TypeLoginChiffre
{
  TBytes FValeurChiffree;
  TCompareOptions FModeComparaison;

  static TypeLoginChiffre Create(std::string_view AValeur);
  // EConvertError "Valeur héxadécimale incorrecte" on a malformed text.
  static TypeLoginChiffre CreateHexa(std::string_view AValeurHexa);
  static TypeLoginChiffre DepuisV1(const TypeLoginChiffreV1& AV1);
  static TypeLoginChiffre DepuisV2(const TypeLoginChiffreV2& AV2);

  void AffecterValeur(std::string_view AValeur);
  void AffecterHexa(std::string_view AValeurHexa);
  std::string Valeur() const;  // raises "Erreur de déchiffrement." on a damaged value
  std::string EnHexa() const;
  bool MemeValeurQue(const TypeLoginChiffre& ALogin) const;
  TypeLoginChiffre Dupliquer() const;

  static int Comparer(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite);
  static int ComparerPourIndex(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite,
                               TCompareOptions AModeComparaison);
};
KV_RECORD(TypeLoginChiffre, KV_CHAMP(TypeLoginChiffre, FValeurChiffree), KV_CHAMP(TypeLoginChiffre, FModeComparaison))

struct TypeMotDePasseChiffre
{
  TBytes FValeurChiffree;
  TCompareOptions FModeComparaison;

  static TypeMotDePasseChiffre Create(std::string_view AValeur);
  static TypeMotDePasseChiffre CreateHexa(std::string_view AValeurHexa);
  // A password read from the V1 form keeps comparing without letter case.
  static TypeMotDePasseChiffre DepuisV1(const TypeMotDePasseChiffreV1& AV1);
  static TypeMotDePasseChiffre DepuisV2(const TypeMotDePasseChiffreV2& AV2);

  void AffecterValeur(std::string_view AValeur);
  void AffecterHexa(std::string_view AValeurHexa);
  std::string Valeur() const;
  std::string EnHexa() const;
  bool MemeValeurQue(const TypeMotDePasseChiffre& AMotDePasse) const;
  TypeMotDePasseChiffre Dupliquer() const;

  static int Comparer(const TypeMotDePasseChiffre& AGauche, const TypeMotDePasseChiffre& ADroite);
};
KV_RECORD(TypeMotDePasseChiffre, KV_CHAMP(TypeMotDePasseChiffre, FValeurChiffree),
          KV_CHAMP(TypeMotDePasseChiffre, FModeComparaison))

// A login compared with a password: the union of both rules (so ignoring case).
int Comparer(const TypeLoginChiffre& AGauche, const TypeMotDePasseChiffre& ADroite);

// The key comparer of the user table: case and accents ignored.
int ComparerLoginsTableUtilisateurs(const TypeLoginChiffre& AGauche, const TypeLoginChiffre& ADroite);

// Removes leading and trailing characters up to and including the space.
std::string_view RognerEspaces(std::string_view ATexte);
