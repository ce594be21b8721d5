// TIPAddress: the older address object (IPv4 or IPv6 with a scope), used where an
// address is parsed from a text typed by a user.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/Interfaces.h"
#include "framework/core/ResourceStrings.h"

class IResultat;

KV_RESOURCESTRING(KVIPAddress_RS_KVIPAddress_TryParse, "la chaîne %s n'est pas une adresse valide")

class TIPAddress
{
public:
  static constexpr std::uint32_t FamilleIPv4 = 2;
  static constexpr std::uint32_t FamilleIPv6 = 23;

  TIPAddress(std::uint32_t AAdresseReseau, std::int32_t AScope);  // IPv4, network order
  TIPAddress(const std::array<std::uint8_t, 16>& AAdresse, std::int32_t AScope);

  static TIPAddress Any();
  static TIPAddress Loopback();
  // nullptr when the text is not an address.
  static std::unique_ptr<TIPAddress> Parse(const std::string& AChaine);
  // nullptr on success, else an error result.
  static TRef<IResultat> TryParse(const std::string& AChaine);
  static TRef<IResultat> TryParse(const std::string& AChaine, std::string& AIPFormattee);
  static std::string EnChaine(std::uint32_t AAdresseReseau);

  bool IsLoopback() const;
  bool IsPrivate() const;
  std::string ToString() const;

  std::uint32_t AddressFamily() const { return FAddressFamily; }
  std::uint32_t AddressIPv4() const { return FAddressIPv4; }
  const std::array<std::uint8_t, 16>& AddressIPv6() const { return FAddressIPv6; }
  std::int32_t Scope() const { return FScope; }

private:
  std::uint32_t FAddressFamily;
  std::uint32_t FAddressIPv4 = 0;  // network order: first octet in the lowest byte
  std::array<std::uint8_t, 16> FAddressIPv6{};
  std::int32_t FScope;
};
