#include "framework/transport/UtilitairesWinsock.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

#include "framework/core/Exceptions.h"
#include "framework/transport/KVIPAddress.h"

namespace
{
sockaddr_storage Masquer(const sockaddr_storage& AAdresse, int AFamille, const std::uint8_t* AOctets, int ATaille,
                         std::int32_t ANombreBits)
{
  if (AAdresse.ss_family != AFamille) throw Exception(UtilitairesWinsock_RS_MauvaisProtocole);
  if (ANombreBits < 0 || ANombreBits > ATaille * 8) throw Exception(UtilitairesWinsock_RS_MasqueNonValide_D, {ANombreBits});
  sockaddr_storage r;
  std::memset(&r, 0, sizeof r);
  r.ss_family = static_cast<sa_family_t>(AFamille);
  std::uint8_t* cible = AFamille == AF_INET ? reinterpret_cast<std::uint8_t*>(&reinterpret_cast<sockaddr_in*>(&r)->sin_addr)
                                            : reinterpret_cast<sockaddr_in6*>(&r)->sin6_addr.s6_addr;
  for (int i = 0; i < ATaille; ++i)
  {
    int bits = std::min(8, std::max(0, ANombreBits - 8 * i));
    cible[i] = static_cast<std::uint8_t>(AOctets[i] & (0xFF00u >> bits));
  }
  return r;
}
}  // namespace

sockaddr_storage MasquerAdresseIPv4(const sockaddr_storage& AAdresse, std::int32_t ANombreBits)
{
  const auto* a = reinterpret_cast<const sockaddr_in*>(&AAdresse);
  return Masquer(AAdresse, AF_INET, reinterpret_cast<const std::uint8_t*>(&a->sin_addr), 4, ANombreBits);
}

sockaddr_storage MasquerAdresseIPv6(const sockaddr_storage& AAdresse, std::int32_t ANombreBits)
{
  const auto* a = reinterpret_cast<const sockaddr_in6*>(&AAdresse);
  return Masquer(AAdresse, AF_INET6, a->sin6_addr.s6_addr, 16, ANombreBits);
}

std::string NomMachine()
{
  char nom[256];
  if (gethostname(nom, sizeof nom) != 0) return {};
  nom[sizeof nom - 1] = '\0';
  return nom;
}

void AdressesLocalesIPv4(bool AEnTexte, std::vector<std::string>& ATextes, std::vector<std::uint32_t>& AValeurs)
{
  ATextes.clear();
  AValeurs.clear();
  std::string nom = NomMachine();
  if (nom.empty()) return;
  addrinfo indices{};
  indices.ai_family = AF_INET;
  indices.ai_socktype = SOCK_STREAM;
  addrinfo* liste = nullptr;
  if (getaddrinfo(nom.c_str(), nullptr, &indices, &liste) != 0) return;
  for (addrinfo* p = liste; p; p = p->ai_next)
  {
    std::uint32_t v = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
    bool deja = false;
    for (std::uint32_t x : AValeurs) deja = deja || x == v;
    if (deja) continue;
    AValeurs.push_back(v);
    if (AEnTexte) ATextes.push_back(TIPAddress::EnChaine(v));
  }
  freeaddrinfo(liste);
  if (AEnTexte) AValeurs.clear();
}

std::vector<std::string> AdressesLocalesEnTexte()
{
  std::vector<std::string> textes;
  std::vector<std::uint32_t> valeurs;
  AdressesLocalesIPv4(true, textes, valeurs);
  return textes;
}

std::string JoindreChaines(const std::vector<std::string>& ATextes)
{
  std::string r;
  for (const std::string& t : ATextes)
  {
    if (!r.empty()) r += ", ";
    r += t;
  }
  return r;
}

std::string AdressesLocalesEnUneChaine() { return JoindreChaines(AdressesLocalesEnTexte()); }

bool EstAdresseLocale(const std::string& AAdresse, bool AAccepterBouclage)
{
  std::unique_ptr<TIPAddress> a = TIPAddress::Parse(AAdresse);
  if (!a) return false;
  if (AAccepterBouclage && a->IsLoopback()) return true;
  std::vector<std::string> textes;
  std::vector<std::uint32_t> valeurs;
  AdressesLocalesIPv4(false, textes, valeurs);
  for (std::uint32_t v : valeurs)
    if (a->AddressFamily() == TIPAddress::FamilleIPv4 && v == a->AddressIPv4()) return true;
  return false;
}

void LireTaillesTamponsSocket(int ASocket, std::int32_t& AReception, std::int32_t& AEmission)
{
  int v = 0;
  socklen_t l = sizeof v;
  AReception = getsockopt(ASocket, SOL_SOCKET, SO_RCVBUF, &v, &l) == 0 ? v : 0;
  l = sizeof v;
  AEmission = getsockopt(ASocket, SOL_SOCKET, SO_SNDBUF, &v, &l) == 0 ? v : 0;
}

void DefinirTaillesTamponsSocket(int ASocket, std::int32_t AReception, std::int32_t AEmission)
{
  if (AReception > 0) setsockopt(ASocket, SOL_SOCKET, SO_RCVBUF, &AReception, sizeof AReception);
  if (AEmission > 0) setsockopt(ASocket, SOL_SOCKET, SO_SNDBUF, &AEmission, sizeof AEmission);
}
