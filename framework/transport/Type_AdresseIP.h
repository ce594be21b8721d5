// TypeAdresseIP: an IPv4 or IPv6 address as a value, with an optional block size.
// The address is kept as 32-bit words, most significant first (1 for IPv4, 4 for
// IPv6); Prefixe is the number of low-order bits the value covers as a block
// (0: one address; "/24" on IPv4 gives 8).
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/TypeInfo.h"

struct TypeAdresseIP
{
  enum TypeGenreIP { Vide, GenreIPv4, GenreIPv6, Invalide };

  std::vector<std::uint32_t> Addr;
  std::int32_t Prefixe = 0;

  TypeAdresseIP() = default;
  explicit TypeAdresseIP(std::string_view AChaineIP) { FromString(AChaineIP); }

  // Spaces are ignored; an integer after the last "/" is the block's network bits.
  // IPv4 parts are decimal, leading zeros included. A port suffix (":80", "[…]:80") and
  // an IPv6 scope ("%2") are accepted and dropped. Anything else gives an empty value.
  TypeAdresseIP& FromString(std::string_view AChaineIP);
  static TypeAdresseIP DepuisChaine(std::string_view AChaineIP) { return TypeAdresseIP(AChaineIP); }
  // True when the text is an IPv4 or an IPv6 address.
  static bool EstValide(std::string_view AChaineIP)
  {
    const TypeGenreIP genre = TypeAdresseIP(AChaineIP).GenreIP();
    return genre == GenreIPv4 || genre == GenreIPv6;
  }
  TypeAdresseIP Copie() const { return *this; }

  TypeGenreIP GenreIP() const;
  bool EstVide() const { return Addr.empty(); }

  // Plus / minus one across the words; AReport is the carry / borrow out of the first word.
  TypeAdresseIP Incre(bool& AReport) const;
  TypeAdresseIP Decre(bool& AReport) const;
  // First / last address of the block of AMask low bits (-1: Prefixe; 0 or less: a copy).
  TypeAdresseIP Premier(std::int32_t AMask = -1) const;
  TypeAdresseIP Dernier(std::int32_t AMask = -1) const;

  // The address text, then "/n" when the value is a block.
  std::string EnChaine() const;
  // The address text and the prefix text ("/32" for one IPv4 address).
  void GetAdressePrefixe(std::string& AAdresse, std::string& APrefixe) const;
  // The socket address (port 0) and the network bits; family 0 for an empty or invalid value.
  void ConvertirEnMasque(sockaddr_storage& ASockAddr, std::int32_t& ANombreBits) const;

  // The blocks that together cover exactly the addresses from ADebut to AFin; each block
  // value holds its last address.
  static std::vector<TypeAdresseIP> ConvertirInterval(const TypeAdresseIP& ADebut, const TypeAdresseIP& AFin);

  bool Bit(int ABit) const;
  void DefinirBit(int ABit, bool AValeur);
  int NombreBits() const { return static_cast<int>(Addr.size()) * 32; }
};

// Field by field, as a parameter of a remote call.
KV_RECORD(TypeAdresseIP, KV_CHAMP(TypeAdresseIP, Addr), KV_CHAMP(TypeAdresseIP, Prefixe))

// Prefixe is not compared.
bool operator==(const TypeAdresseIP& A1, const TypeAdresseIP& A2);
// Three-way: word count, then words, then Prefixe; true when the values differ.
bool ComparaisonAdresseIP(const TypeAdresseIP& A, const TypeAdresseIP& B, std::int32_t& AResultat);
bool operator<=(const TypeAdresseIP& A, const TypeAdresseIP& B);
bool operator>=(const TypeAdresseIP& A, const TypeAdresseIP& B);
// A1 lies in the block A2.
bool Dans(const TypeAdresseIP& A1, const TypeAdresseIP& A2);
