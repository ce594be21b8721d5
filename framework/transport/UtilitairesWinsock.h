// Socket-address helpers: masking an address to its network bits, and the local
// machine's names, addresses and socket buffer sizes.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(UtilitairesWinsock_RS_MauvaisProtocole, "L'adresse n'est pas une adresse valide pour ce protocole.")
KV_RESOURCESTRING(UtilitairesWinsock_RS_MasqueNonValide_D, "Masque réseau /%d non valide pour ce protocole")
KV_RESOURCESTRING(UtilitairesWinsock_RS_EchecWSAStringToAddress_DS, "Adresse invalide (inet_pton, %0:d) : %1:s")
KV_RESOURCESTRING(UtilitairesWinsock_RS_EchecWSAAddressToString_DS, "Adresse invalide (inet_ntop, %0:d) : %1:s")
KV_RESOURCESTRING(UtilitairesWinsock_RS_PortNonValide_S, "%s n'est pas un numéro de port valide.")
KV_RESOURCESTRING(UtilitairesWinsock_RS_PortNonValide_D, "%d n'est pas un numéro de port valide.")
KV_RESOURCESTRING(UtilitairesWinsock_RS_PortReserve_D,
                  "%d est un numéro de port TCP réservé. Il est possible que cela pose des problèmes de compatibilité avec "
                  "d'autres applications.")
KV_RESOURCESTRING(UtilitairesWinsock_RS_PortInterdit_D, "Le port %d n'est pas autorisé dans ce contexte")
KV_RESOURCESTRING(UtilitairesWinsock_RS_ServiceInconnu_S,
                  "Impossible de trouver le service %s. Vérifier l'orthographe ou définir le service.")
KV_RESOURCESTRING(UtilitairesWinsock_RS_EchecResolution_SDS,
                  "Échec de la résolution DNS du nom \"%0:s\" (GetAddrInfoW, %1:d) : %2:s.\r\nVeuillez vérifier que l'adresse "
                  "saisie \"%0:s\" est correcte.")

KV_RESOURCESTRING(UtilitairesWinsock_RS_PasUneAdresseEcoute,
                  "n'est pas une adresse IPv4 ou IPv6 écrite en chiffres (ni nom, ni espace, ni port)")

class EOSError;

// Text to socket address of family AFamille (AF_INET or AF_INET6); a port suffix is
// accepted (":p", IPv6 in brackets). IPv4 groups with leading zeros are read as
// decimal ("010.001.000.009" is 10.1.0.9). Raises on an invalid text.
sockaddr_storage ChaineEnAdresseSocket(int AFamille, const std::string& ATexte);
// The listening address of a TCP server as its settings write it: an IPv4 address in
// dotted decimal, or an IPv6 one (its zone, a number or an interface's name, after "%"),
// nothing else: no name, no blank, no port. The one reading for the listener and for the
// settings' check; empty when ATexte is none.
std::optional<sockaddr_storage> AdresseEcouteTcp(const std::string& ATexte, std::uint16_t APort);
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

// Port numbers typed by a user: their class, parsing and checking with the messages shown.
enum TypeClassePort { cpServiceInconnu, cpNombreInvalide, cpInvalide, cpReserve, cpEnregistre, cpDynamique };

// The port of a service name for a protocol ("tcp", "6"...) in host order, from the
// system's services database; none when it does not know the name.
std::optional<std::uint16_t> GetServiceParNom(const std::string& ANom, const std::string& AProtocole);
TypeClassePort ClassePort(std::uint16_t APort);
// A decimal number (0 to 65535) or a TCP service name; APort is 0 unless a port was found.
TypeClassePort AnalyserPort(const std::string& ATexte, std::uint16_t& APort);
inline TypeClassePort LirePort(const std::string& ATexte, std::uint16_t& APort) { return AnalyserPort(ATexte, APort); }
// The port of a text of class reserved, registered or dynamic; raises otherwise.
std::uint16_t PortDepuisChaine(const std::string& ATexte);
// Decimal text; empty for 0.
std::string PortEnChaine(std::uint16_t APort);
// True when the port may be used; AMessage explains a refusal, or warns of a reserved
// port (still True) unless AAccepterReserve.
bool VerifierPort(std::uint16_t APort, bool AAccepterReserve, std::initializer_list<std::uint16_t> APortsInterdits,
                  std::string& AMessage);
bool VerifierChainePort(const std::string& ATexte, bool AAccepterReserve, std::initializer_list<std::uint16_t> APortsInterdits,
                        std::uint16_t& APort, std::string& AMessage);

// The port of an address in host order; raises when the family is not the one named.
std::uint16_t PortIPv4(const sockaddr_storage& AAdresse);
std::uint16_t PortIPv6(const sockaddr_storage& AAdresse);

using TypeTableauAdressesWinsock = std::vector<sockaddr_storage>;
// Every address the name resolution gives, in its order; raises when it fails.
TypeTableauAdressesWinsock ResoudreAdresses(const std::string& AHote, const std::string& AService, int AFamille = AF_UNSPEC,
                                            int ATypeSocket = SOCK_STREAM, int AProtocole = 0, int AOptions = 0);
// The first IPv4 address of a non-empty array, else its first address.
sockaddr_storage PremiereAdresseIPv4(const TypeTableauAdressesWinsock& AAdresses);
