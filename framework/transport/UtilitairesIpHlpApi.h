// Queries of the machine's network configuration: its names, and which program holds
// a local port (read from the kernel's socket tables and the processes' descriptors).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(UtilitairesIpHlpApi_RS_EchecGetNetworkParams_DS, "Impossible d'accéder aux paramètres réseau (0x%.8x) : %s")

// Host name and DNS domain (empty when the machine has none); raises when the host
// name cannot be read.
void LireNomEtDomaineMachine(std::string& ANomHote, std::string& ADomaine);
// Host name, then "." and the domain when there is one.
std::string NomCompletMachine();

// Name of the program whose socket has this local port, or empty when none is found
// or the lookup fails (never raises).
std::string ModuleProprietairePortTcp(std::uint16_t APort);
std::string ModuleProprietairePortUdpIPv4(std::uint16_t APort);
std::string ModuleProprietairePortUdpIPv6(std::uint16_t APort);
