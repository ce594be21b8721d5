// Socket-address helpers: masking an address to its network bits, and the local
// machine's names, addresses and socket buffer sizes.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(UtilitairesWinsock_RS_MauvaisProtocole, "L'adresse n'est pas une adresse valide pour ce protocole.")
KV_RESOURCESTRING(UtilitairesWinsock_RS_MasqueNonValide_D, "Masque réseau /%d non valide pour ce protocole")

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
