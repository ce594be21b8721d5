// Socket-address helpers: masking an address to its network bits, and the local
// machine's names, addresses and socket buffer sizes.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(UtilitairesWinsock_RS_MauvaisProtocole, "L'adresse n'est pas une adresse valide pour ce protocole.")
KV_RESOURCESTRING(UtilitairesWinsock_RS_MasqueNonValide_D, "Masque réseau /%d non valide pour ce protocole")
KV_RESOURCESTRING(UtilitairesWinsock_RS_EchecWSAStringToAddress_DS, "Adresse invalide (WSAStringToAddress, %0:d) : %1:s")
KV_RESOURCESTRING(UtilitairesWinsock_RS_EchecWSAAddressToString_DS, "Adresse invalide (WSAAddressToString, %0:d) : %1:s")

class EOSError;

// Text to socket address of family AFamille (AF_INET or AF_INET6); a port suffix is
// accepted (":p", IPv6 in brackets). IPv4 groups with leading zeros are read as
// decimal ("010.001.000.009" is 10.1.0.9). Raises on an invalid text.
sockaddr_storage ChaineEnAdresseSocket(int AFamille, const std::string& ATexte);
// Address as text; a non-zero port is written as a suffix, IPv6 then in brackets.
std::string AdresseSocketEnChaine(const sockaddr_storage& AAdresse);
// The generic address seen as one family; raise when the family differs.
sockaddr_in CommeIPv4(const sockaddr_storage& AAdresse);
sockaddr_in6 CommeIPv6(const sockaddr_storage& AAdresse);
void AffecterPortIPv4(sockaddr_storage& AAdresse, std::uint16_t APort);
void AffecterPortIPv6(sockaddr_storage& AAdresse, std::uint16_t APort);
// 0 when AResultat, else the last socket error.
std::uint32_t CodeErreurWinsock(bool AResultat);
// AMessage formatted with the last socket error (%0), its text (%1) and AFonction (%2).
EOSError ExceptionWinsock(const std::string& AMessage, const std::string& AFonction);

// A cleared socket address of the same family holding the first ANombreBits bits of the
// address; port, flow information and scope are zero. Raises on another family or a
// mask out of range.
sockaddr_storage MasquerAdresseIPv4(const sockaddr_storage& AAdresse, std::int32_t ANombreBits);
sockaddr_storage MasquerAdresseIPv6(const sockaddr_storage& AAdresse, std::int32_t ANombreBits);

std::string NomMachine();
// The IPv4 addresses the host name resolves to: texts, or values in network order.
void AdressesLocalesIPv4(bool AEnTexte, std::vector<std::string>& ATextes, std::vector<std::uint32_t>& AValeurs);
std::vector<std::string> AdressesLocalesEnTexte();
std::string JoindreChaines(const std::vector<std::string>& ATextes);
std::string AdressesLocalesEnUneChaine();
bool EstAdresseLocale(const std::string& AAdresse, bool AAccepterBouclage);
void LireTaillesTamponsSocket(int ASocket, std::int32_t& AReception, std::int32_t& AEmission);
void DefinirTaillesTamponsSocket(int ASocket, std::int32_t AReception, std::int32_t AEmission);

// A port read from a settings file: decimal, 0 to 65535; anything else raises the
// conversion error of a bad integer rather than being truncated to another port.
std::uint16_t PortDepuisTexte(const std::string& ATexte);
