/*
 * Parses, classifies and prints IPv4 and IPv6 addresses. Parse does the reading; both TryParse
 * forms wrap it and turn its null into an error result. IPv4 values stay in network order
 * throughout, so code that compares ranges converts them first.
 */
#include "framework/transport/KVIPAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

#include "framework/core/Resultat.h"

TIPAddress::TIPAddress(std::uint32_t AAdresseReseau, std::int32_t AScope)
    : FAddressFamily(FamilleIPv4), FAddressIPv4(AAdresseReseau), FScope(AScope)
{
}

TIPAddress::TIPAddress(const std::array<std::uint8_t, 16>& AAdresse, std::int32_t AScope)
    : FAddressFamily(FamilleIPv6), FAddressIPv6(AAdresse), FScope(AScope)
{
}

TIPAddress TIPAddress::Any() { return TIPAddress(0u, 0); }

TIPAddress TIPAddress::Loopback() { return *Parse("127.0.0.1"); }

std::unique_ptr<TIPAddress> TIPAddress::Parse(const std::string& AChaine)
{
  // Spaces are dropped wherever they stand, so "10. 0.0.1" reads as 10.0.0.1.
  std::string t;
  for (char c : AChaine)
    if (c != ' ') t.push_back(c);
  std::int32_t scope = 0;
  std::size_t barre = t.rfind('/');
  if (barre != std::string::npos)
  {
    std::int32_t n = 0;
    const char* debut = t.data() + barre + 1;
    const char* fin = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(debut, fin, n);
    if (debut != fin && ec == std::errc() && ptr == fin)
    {
      scope = 128 - n;
      t.resize(barre);
    }
  }
  // inet_addr returns INADDR_NONE both for this valid address and for a failure, so it is
  // recognised beforehand.
  if (t == "255.255.255.255") return std::make_unique<TIPAddress>(0xFFFFFFFFu, 0);
  in_addr_t v4 = inet_addr(t.c_str());
  if (v4 != INADDR_NONE) return std::make_unique<TIPAddress>(static_cast<std::uint32_t>(v4), scope);
  in6_addr v6;
  if (inet_pton(AF_INET6, t.c_str(), &v6) == 1)
  {
    std::array<std::uint8_t, 16> o;
    std::memcpy(o.data(), v6.s6_addr, 16);
    return std::make_unique<TIPAddress>(o, scope);
  }
  return nullptr;
}

TRef<IResultat> TIPAddress::TryParse(const std::string& AChaine)
{
  std::string ignore;
  return TryParse(AChaine, ignore);
}

TRef<IResultat> TIPAddress::TryParse(const std::string& AChaine, std::string& AIPFormattee)
{
  std::unique_ptr<TIPAddress> a = Parse(AChaine);
  if (!a) return NouveauRef<TErreur>(Format(LoadResString(KVIPAddress_RS_KVIPAddress_TryParse), {AChaine}));
  AIPFormattee = a->ToString();
  return nullptr;
}

std::string TIPAddress::EnChaine(std::uint32_t AAdresseReseau)
{
  in_addr a{AAdresseReseau};
  char texte[INET_ADDRSTRLEN];
  return inet_ntop(AF_INET, &a, texte, sizeof texte) ? texte : "";
}

// The first octet is the low byte, so all of 127.x.x.x matches; an IPv6 address, even ::1, answers
// false.
bool TIPAddress::IsLoopback() const { return FAddressFamily == FamilleIPv4 && (FAddressIPv4 & 0xFF) == 127; }

bool TIPAddress::IsPrivate() const
{
  if (FAddressFamily != FamilleIPv4) return false;
  std::uint32_t h = ntohl(FAddressIPv4);
  // The middle test keeps 12 bits: 172.16 to 172.31 all shift down to 0xAC1.
  return (h >> 24) == 10 || (h >> 20) == (172u << 4 | 1) || (h >> 16) == (192u << 8 | 168);
}

std::string TIPAddress::ToString() const
{
  if (FAddressFamily == FamilleIPv4) return EnChaine(FAddressIPv4);
  in6_addr a;
  std::memcpy(a.s6_addr, FAddressIPv6.data(), 16);
  char texte[100];
  if (!inet_ntop(AF_INET6, &a, texte, sizeof texte)) return {};
  std::string r = texte;
  // Undoes the subtraction made by Parse; a scope of 0 (a /128) prints no suffix.
  if (FScope > 0) r.append("/").append(std::to_string(128 - FScope));
  return r;
}
