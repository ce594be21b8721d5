/*
 * Converts socket addresses between text and sockaddr_storage, masks them, reads and classifies
 * port numbers, and asks the system for local addresses, services and name resolution. An address
 * travels as a zeroed sockaddr_storage whose ss_family says which view is valid, so the family is
 * tested before address bytes or ports are read through a cast. Ports are in host order in
 * parameters and results, and in network order inside the structures. Typed ports go through
 * AnalyserPort, then ClassePort, and VerifierPort adds the message to show. The functions keep no
 * state between calls; failures are raised or returned as an empty value, zero, false or a class,
 * depending on the function.
 */
#include "framework/transport/UtilitairesWinsock.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Format.h"
#include "framework/transport/KVIPAddress.h"

namespace
{
// Shared by both families: ATaille is 4 or 16 and AOctets points at the address bytes inside
// AAdresse. The family test comes before any of those bytes is read, so callers may compute the
// pointer before knowing the family.
sockaddr_storage MasquerOctets(const sockaddr_storage& AAdresse, int AFamille, const std::uint8_t* AOctets, int ATaille,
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
    // Number of network bits falling in byte i, clamped to 0..8: a /20 gives 8, 8, 4, 0 for the
    // four IPv4 bytes.
    int bits = std::min(8, std::max(0, ANombreBits - 8 * i));
    cible[i] = static_cast<std::uint8_t>(AOctets[i] & (0xFF00u >> bits));
  }
  return r;
}
}  // namespace

sockaddr_storage MasquerAdresseIPv4(const sockaddr_storage& AAdresse, std::int32_t ANombreBits)
{
  const auto* a = reinterpret_cast<const sockaddr_in*>(&AAdresse);
  return MasquerOctets(AAdresse, AF_INET, reinterpret_cast<const std::uint8_t*>(&a->sin_addr), 4, ANombreBits);
}

sockaddr_storage MasquerAdresseIPv6(const sockaddr_storage& AAdresse, std::int32_t ANombreBits)
{
  const auto* a = reinterpret_cast<const sockaddr_in6*>(&AAdresse);
  return MasquerOctets(AAdresse, AF_INET6, a->sin6_addr.s6_addr, 16, ANombreBits);
}

std::string NomMachine()
{
  char nom[256];
  if (gethostname(nom, sizeof nom) != 0) return {};
  // gethostname may leave a truncated name without its terminator, so one is forced before the
  // conversion to a string.
  nom[sizeof nom - 1] = '\0';
  return nom;
}

// Exactly one of the two vectors is filled, according to AEnTexte. Both are emptied first, so an
// unreadable host name or a failed resolution leaves both empty and raises nothing.
void AdressesLocalesIPv4(bool AEnTexte, std::vector<std::string>& ATextes, std::vector<std::uint32_t>& AValeurs)
{
  ATextes.clear();
  AValeurs.clear();
  std::string nom = NomMachine();
  if (nom.empty()) return;
  addrinfo indices{};
  indices.ai_family = AF_INET;
  // Fixing the socket type keeps getaddrinfo from repeating each address once per type.
  indices.ai_socktype = SOCK_STREAM;
  addrinfo* liste = nullptr;
  if (getaddrinfo(nom.c_str(), nullptr, &indices, &liste) != 0) return;
  for (addrinfo* p = liste; p; p = p->ai_next)
  {
    std::uint32_t v = reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr;
    bool deja = false;
    // AValeurs also serves as the list of addresses already seen, even when texts are wanted; that
    // is why it is filled in both modes and emptied only at the end.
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
    // The separator depends on the text built so far, not on the position: {"a", "", "b"} gives
    // "a, , b", but {"", "a"} gives just "a".
    if (!r.empty()) r += ", ";
    r += t;
  }
  return r;
}

std::string AdressesLocalesEnUneChaine() { return JoindreChaines(AdressesLocalesEnTexte()); }

// Text that does not parse is simply not local. Loopback is settled before the host name is
// resolved, and the comparison with the resolved addresses concerns IPv4 only.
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

// A size that cannot be read is returned as 0, which DefinirTaillesTamponsSocket takes as "leave
// unchanged".
void LireTaillesTamponsSocket(int ASocket, std::int32_t& AReception, std::int32_t& AEmission)
{
  int v = 0;
  socklen_t l = sizeof v;
  AReception = getsockopt(ASocket, SOL_SOCKET, SO_RCVBUF, &v, &l) == 0 ? v : 0;
  // getsockopt overwrites the length with the size it wrote, so it is set again before the second
  // call.
  l = sizeof v;
  AEmission = getsockopt(ASocket, SOL_SOCKET, SO_SNDBUF, &v, &l) == 0 ? v : 0;
}

// Zero or a negative size leaves that buffer as it is. Linux doubles the value it is given, so
// LireTaillesTamponsSocket does not normally read back the number set here.
void DefinirTaillesTamponsSocket(int ASocket, std::int32_t AReception, std::int32_t AEmission)
{
  if (AReception > 0) setsockopt(ASocket, SOL_SOCKET, SO_RCVBUF, &AReception, sizeof AReception);
  if (AEmission > 0) setsockopt(ASocket, SOL_SOCKET, SO_SNDBUF, &AEmission, sizeof AEmission);
}

namespace
{
// Leading zeros of each dotted group are dropped so that the group reads as decimal;
// a group of zeros, an empty group and a trailing dot give one "0".
std::string SansZerosEnTete(const std::string& ATexte)
{
  std::string r;
  r.reserve(ATexte.size() + 1);
  bool debutGroupe = true;
  for (char c : ATexte)
  {
    // A skipped zero leaves debutGroupe true, so the next separator, or the end of the text, knows
    // the group is still empty and writes its single "0". Zeros after another digit are kept:
    // "010.000" gives "10.0".
    if (debutGroupe && c == '0') continue;
    const bool chiffre = c >= '0' && c <= '9';
    if (debutGroupe && !chiffre) r += '0';
    r += c;
    debutGroupe = !chiffre;
  }
  if (debutGroupe) r += '0';
  return r;
}

// inet_pton does not set errno for malformed text, so EINVAL is supplied here for both the number
// and the message.
[[noreturn]] void LeverAdresseInvalide(const TResourceString& APattern)
{
  throw Exception(APattern, {EINVAL, MessageErreurSysteme(EINVAL)});
}

// Digits only: no sign and no blank. The limit of five characters bounds v to 99999, so it cannot
// overflow before the range test. APort is written only on success. IPv6 zone numbers are read
// with it too, which limits them to 65535.
bool LirePortDecimal(const std::string& ATexte, std::uint16_t& APort)
{
  if (ATexte.empty() || ATexte.size() > 5) return false;
  unsigned v = 0;
  for (char c : ATexte)
  {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 65535) return false;
  APort = static_cast<std::uint16_t>(v);
  return true;
}
}  // namespace

// Tries IPv4, then IPv6. Unlike ChaineEnAdresseSocket it does not strip leading zeros, accepts an
// interface name as zone, and returns nothing instead of raising.
std::optional<sockaddr_storage> AdresseEcouteTcp(const std::string& ATexte, std::uint16_t APort)
{
  sockaddr_storage r;
  std::memset(&r, 0, sizeof r);
  auto* a4 = reinterpret_cast<sockaddr_in*>(&r);
  if (inet_pton(AF_INET, ATexte.c_str(), &a4->sin_addr) == 1)
  {
    a4->sin_family = AF_INET;
    a4->sin_port = htons(APort);
    return r;
  }
  auto* a6 = reinterpret_cast<sockaddr_in6*>(&r);
  std::string adresse = ATexte;
  if (const auto p = adresse.find('%'); p != std::string::npos)
  {
    const std::string zone = adresse.substr(p + 1);
    std::uint16_t numero = 0;
    // The numeric reading comes first; a name is looked up only when it fails. if_nametoindex
    // returns 0 for an unknown interface, which rejects the whole text, as does an empty zone
    // after "%".
    if (LirePortDecimal(zone, numero))
      a6->sin6_scope_id = numero;
    else if (zone.empty() || (a6->sin6_scope_id = ::if_nametoindex(zone.c_str())) == 0)
      return std::nullopt;
    // inet_pton does not accept a zone, so it is cut off before the address is parsed.
    adresse.resize(p);
  }
  if (inet_pton(AF_INET6, adresse.c_str(), &a6->sin6_addr) != 1) return std::nullopt;
  a6->sin6_family = AF_INET6;
  a6->sin6_port = htons(APort);
  return r;
}

sockaddr_storage ChaineEnAdresseSocket(int AFamille, const std::string& ATexte)
{
  sockaddr_storage r;
  std::memset(&r, 0, sizeof r);
  std::string adresse = ATexte;
  std::uint16_t port = 0;
  if (AFamille == AF_INET)
  {
    adresse = SansZerosEnTete(ATexte);
    if (auto p = adresse.find(':'); p != std::string::npos)
    {
      if (!LirePortDecimal(adresse.substr(p + 1), port)) LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAStringToAddress_DS);
      adresse.resize(p);
    }
    auto* a = reinterpret_cast<sockaddr_in*>(&r);
    if (inet_pton(AF_INET, adresse.c_str(), &a->sin_addr) != 1) LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAStringToAddress_DS);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    return r;
  }
  if (AFamille != AF_INET6) LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAStringToAddress_DS);
  // Only brackets can introduce an IPv6 port, since "::1:80" is itself a valid address. In
  // "[::1]:80" the bracket closes at index 4, leaving ":80" to check and "::1" to parse; "[::1]"
  // alone keeps port 0.
  if (!adresse.empty() && adresse[0] == '[')
  {
    const auto f = adresse.find(']');
    if (f == std::string::npos) LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAStringToAddress_DS);
    const std::string reste = adresse.substr(f + 1);
    if (!reste.empty() && (reste[0] != ':' || !LirePortDecimal(reste.substr(1), port)))
      LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAStringToAddress_DS);
    adresse = adresse.substr(1, f - 1);
  }
  auto* a = reinterpret_cast<sockaddr_in6*>(&r);
  // The brackets are already gone, so "[fe80::1%3]:80" arrives here as "fe80::1%3". The zone must
  // be a number; an interface name raises.
  if (auto p = adresse.find('%'); p != std::string::npos)
  {
    std::uint16_t portee = 0;
    if (!LirePortDecimal(adresse.substr(p + 1), portee)) LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAStringToAddress_DS);
    a->sin6_scope_id = portee;
    adresse.resize(p);
  }
  if (inet_pton(AF_INET6, adresse.c_str(), &a->sin6_addr) != 1) LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAStringToAddress_DS);
  a->sin6_family = AF_INET6;
  a->sin6_port = htons(port);
  return r;
}

std::string AdresseSocketEnChaine(const sockaddr_storage& AAdresse)
{
  char texte[100];
  if (AAdresse.ss_family == AF_INET)
  {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&AAdresse);
    if (!inet_ntop(AF_INET, &a->sin_addr, texte, sizeof texte)) LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAAddressToString_DS);
    std::string r = texte;
    if (a->sin_port != 0) r.append(":").append(std::to_string(ntohs(a->sin_port)));
    return r;
  }
  if (AAdresse.ss_family != AF_INET6) LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAAddressToString_DS);
  const auto* a = reinterpret_cast<const sockaddr_in6*>(&AAdresse);
  if (!inet_ntop(AF_INET6, &a->sin6_addr, texte, sizeof texte)) LeverAdresseInvalide(UtilitairesWinsock_RS_EchecWSAAddressToString_DS);
  std::string r = texte;
  // The zone is appended before the brackets are added, because ChaineEnAdresseSocket looks for it
  // inside them: scope 3 and port 80 give "[fe80::1%3]:80".
  if (a->sin6_scope_id != 0) r.append("%").append(std::to_string(a->sin6_scope_id));
  if (a->sin6_port != 0) r = "[" + r + "]:" + std::to_string(ntohs(a->sin6_port));
  return r;
}

// Returns a copy, so changing the result does not touch AAdresse; use AffecterPortIPv4 to change
// the port in place.
sockaddr_in CommeIPv4(const sockaddr_storage& AAdresse)
{
  if (AAdresse.ss_family != AF_INET) throw Exception(UtilitairesWinsock_RS_MauvaisProtocole);
  sockaddr_in r;
  std::memcpy(&r, &AAdresse, sizeof r);
  return r;
}

sockaddr_in6 CommeIPv6(const sockaddr_storage& AAdresse)
{
  if (AAdresse.ss_family != AF_INET6) throw Exception(UtilitairesWinsock_RS_MauvaisProtocole);
  sockaddr_in6 r;
  std::memcpy(&r, &AAdresse, sizeof r);
  return r;
}

void AffecterPortIPv4(sockaddr_storage& AAdresse, std::uint16_t APort)
{
  if (AAdresse.ss_family != AF_INET) throw Exception(UtilitairesWinsock_RS_MauvaisProtocole);
  reinterpret_cast<sockaddr_in*>(&AAdresse)->sin_port = htons(APort);
}

void AffecterPortIPv6(sockaddr_storage& AAdresse, std::uint16_t APort)
{
  if (AAdresse.ss_family != AF_INET6) throw Exception(UtilitairesWinsock_RS_MauvaisProtocole);
  reinterpret_cast<sockaddr_in6*>(&AAdresse)->sin6_port = htons(APort);
}

std::uint32_t CodeErreurWinsock(bool AResultat) { return ErreurSystemeSiEchec(AResultat); }

EOSError ExceptionWinsock(const std::string& AMessage, const std::string& AFonction)
{
  // The code is captured before any formatting, which could itself change the last system error;
  // the text and the exception then carry the same code.
  const std::uint32_t code = DerniereErreurSysteme();
  return EOSError(FormaterErreurSysteme(AMessage, code, AFonction), code);
}

std::uint16_t PortDepuisTexte(const std::string& ATexte)
{
  long valeur = -1;
  const char* fin = ATexte.data() + ATexte.size();
  auto [p, ec] = std::from_chars(ATexte.data(), fin, valeur);
  // from_chars skips no blanks and takes no "+", and p must reach the end, so "", " 80", "+80" and
  // "80x" all raise. A minus sign is read, then refused by the range test.
  if (ec != std::errc() || p != fin || valeur < 0 || valeur > 65535)
    throw EConvertError(Format(LoadResString(CustomFormateurTexte_RS_PasUnEntier_S), {ATexte}));
  return static_cast<std::uint16_t>(valeur);
}

std::optional<std::uint16_t> GetServiceParNom(const std::string& ANom, const std::string& AProtocole)
{
  servent entree{}, *trouvee = nullptr;
  char tampon[1024];
  // The reentrant call writes into entree and tampon rather than a shared static record. An error
  // and an unknown name both give no value.
  if (::getservbyname_r(ANom.c_str(), AProtocole.c_str(), &entree, tampon, sizeof tampon, &trouvee) != 0 || !trouvee)
    return std::nullopt;
  return ntohs(static_cast<std::uint16_t>(trouvee->s_port));
}

// Boundaries: 1023 is reserved, 1024 to 49151 registered, 49152 and above dynamic.
TypeClassePort ClassePort(std::uint16_t APort)
{
  if (APort == 0) return cpInvalide;
  if (APort < 1024) return cpReserve;
  if (APort < 49152) return cpEnregistre;
  return cpDynamique;
}

TypeClassePort AnalyserPort(const std::string& ATexte, std::uint16_t& APort)
{
  APort = 0;
  if (ATexte.empty()) return cpInvalide;
  // A number as the run time reads a 32-bit integer (a leading + is allowed).
  const char* debut = ATexte.data();
  const char* fin = debut + ATexte.size();
  // from_chars refuses a "+", so it is skipped here, except in "+-5", which would otherwise be
  // read as -5.
  if (*debut == '+' && ATexte.size() > 1 && debut[1] != '-') ++debut;
  std::int32_t valeur = 0;
  auto [p, ec] = std::from_chars(debut, fin, valeur);
  // Only a complete 32-bit integer is judged as a number: "70000" and "-1" give cpNombreInvalide.
  // Text with other characters, or a number too large for 32 bits, goes on to the service lookup
  // and normally ends as cpServiceInconnu.
  if (ec == std::errc() && p == fin)
  {
    if (valeur < 0 || valeur > 65535) return cpNombreInvalide;
    APort = static_cast<std::uint16_t>(valeur);
    return ClassePort(APort);
  }
  auto service = GetServiceParNom(ATexte, "tcp");
  if (!service) service = GetServiceParNom(ATexte, "6");
  if (!service) return cpServiceInconnu;
  APort = *service;
  return ClassePort(APort);
}

std::uint16_t PortDepuisChaine(const std::string& ATexte)
{
  std::uint16_t port;
  const TypeClassePort classe = AnalyserPort(ATexte, port);
  // "0" and empty text are both of class cpInvalide, so they raise here like an unknown service.
  if (classe != cpReserve && classe != cpEnregistre && classe != cpDynamique)
    throw Exception(UtilitairesWinsock_RS_PortNonValide_S, {ATexte});
  return port;
}

std::string PortEnChaine(std::uint16_t APort)
{
  return APort == 0 ? std::string() : std::to_string(APort);
}

bool VerifierPort(std::uint16_t APort, bool AAccepterReserve, std::initializer_list<std::uint16_t> APortsInterdits, std::string& AMessage)
{
  AMessage.clear();
  const TypeClassePort classe = ClassePort(APort);
  if (classe == cpInvalide)
  {
    AMessage = Format(LoadResString(UtilitairesWinsock_RS_PortNonValide_D), {static_cast<int>(APort)});
    return false;
  }
  if (classe == cpReserve && !AAccepterReserve)
    AMessage = Format(LoadResString(UtilitairesWinsock_RS_PortReserve_D), {static_cast<int>(APort)});
  // Runs after the reserved-port warning so that a prohibition replaces it: port 80 present in
  // APortsInterdits returns false with the forbidden message, whatever AAccepterReserve says.
  for (std::uint16_t interdit : APortsInterdits)
    if (interdit == APort)
    {
      AMessage = Format(LoadResString(UtilitairesWinsock_RS_PortInterdit_D), {static_cast<int>(APort)});
      return false;
    }
  return true;
}

// APort is written only once the text has given a class other than the two refused in the switch.
// Empty text passes the switch with port 0 and is refused by VerifierPort.
bool VerifierChainePort(const std::string& ATexte, bool AAccepterReserve, std::initializer_list<std::uint16_t> APortsInterdits,
                        std::uint16_t& APort, std::string& AMessage)
{
  std::uint16_t port;
  switch (AnalyserPort(ATexte, port))
  {
    case cpServiceInconnu: AMessage = Format(LoadResString(UtilitairesWinsock_RS_ServiceInconnu_S), {ATexte}); return false;
    case cpNombreInvalide: AMessage = Format(LoadResString(UtilitairesWinsock_RS_PortNonValide_S), {ATexte}); return false;
    default: break;
  }
  APort = port;
  return VerifierPort(port, AAccepterReserve, APortsInterdits, AMessage);
}

std::uint16_t PortIPv4(const sockaddr_storage& AAdresse)
{
  return ntohs(CommeIPv4(AAdresse).sin_port);
}

std::uint16_t PortIPv6(const sockaddr_storage& AAdresse)
{
  return ntohs(CommeIPv6(AAdresse).sin6_port);
}

TypeTableauAdressesWinsock ResoudreAdresses(const std::string& AHote, const std::string& AService, int AFamille, int ATypeSocket,
                                            int AProtocole, int AOptions)
{
  addrinfo indices{};
  indices.ai_family = AFamille;
  indices.ai_socktype = ATypeSocket;
  indices.ai_protocol = AProtocole;
  indices.ai_flags = AOptions;
  addrinfo* liste = nullptr;
  // Without a service, the returned addresses have port 0; AffecterPortIPv4 or AffecterPortIPv6
  // can set it afterwards.
  const int code = ::getaddrinfo(AHote.c_str(), AService.empty() ? nullptr : AService.c_str(), &indices, &liste);
  if (code != 0)
  {
    // errno is saved before the message calls can overwrite it. It is used only for EAI_SYSTEM;
    // other codes have their own text from gai_strerror.
    const int erreur = errno;
    const std::string texte =
        code == EAI_SYSTEM ? MessageErreurSysteme(static_cast<std::uint32_t>(erreur))
                           : TexteSystemeEnFrancais([code] { return std::string(::gai_strerror(code)); },
                                                    static_cast<std::uint32_t>(code));
    throw Exception(UtilitairesWinsock_RS_EchecResolution_SDS, {AHote, code, texte});
  }
  TypeTableauAdressesWinsock r;
  for (const addrinfo* a = liste; a; a = a->ai_next)
  {
    sockaddr_storage s;
    std::memset(&s, 0, sizeof s);
    // Copies no more than the length given for this entry, capped at the size of s; the rest stays
    // zero.
    std::memcpy(&s, a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof s));
    r.push_back(s);
  }
  ::freeaddrinfo(liste);
  return r;
}

// front() requires a non-empty array, which ResoudreAdresses provides whenever it returns, since a
// successful getaddrinfo gives at least one entry.
sockaddr_storage PremiereAdresseIPv4(const TypeTableauAdressesWinsock& AAdresses)
{
  for (const auto& a : AAdresses)
    if (a.ss_family == AF_INET) return a;
  return AAdresses.front();
}
