// A peer endpoint spoken from the wire, for the simulators: the message of a network
// order (envelope, body enciphered with the default channel key), declarations of one
// endpoint, requests and responses, and the echo service the simulated main server offers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/core/ServiceDeclare.h"

using TBytesPair = std::vector<std::uint8_t>;

// The echo the simulated main server serves: the value comes back as it went.
class IEchoSimule : public virtual IInterface
{
public:
  KV_INTERFACE("{5E1C0A93-7B24-4F86-9D31-C2A84F6B0E17}")
  virtual TBytesPair Echo(const TBytesPair& AValeur) = 0;
};
KV_SERVICE(IEchoSimule, IInterface, (Echo, "AValeur"))
inline constexpr std::int32_t INDICE_ECHO_SIMULE = 3;

struct TMessagePair
{
  TGUID Source, Cible;
  std::int32_t Echange = 0;
  std::int32_t Autorisations = 0;
  TBytesPair Corps;  // deciphered
};

class IChiffreur;
// The payload of a network order for this message: the body enciphered with the default
// key when the flags ask for it, else with ACanal (the channel's key).
TBytesPair EcrireMessagePair(const TMessagePair& AMessage, IChiffreur* ACanal = nullptr);
// Nothing when the payload is no envelope or its body is not under the key its flags
// name (the default one, or ACanal; without ACanal only the default one is read).
std::optional<TMessagePair> LireMessagePair(std::span<const std::uint8_t> APayload, IChiffreur* ACanal = nullptr);

// A declaration (or withdrawal) of the endpoint AId by itself, with mask AFonctions. With
// ANomCanal, its route names it and then its side of the channel, as a peer stack's does
// (what the far side needs to find the channel it enciphers).
TBytesPair CorpsDeclaration(const TGUID& AId, std::int32_t AFonctions, const std::string& ANomCanal = {});
// The identifiers a declaration or withdrawal names (its entries' own identifiers).
std::vector<TGUID> IdentifiantsDeclares(std::span<const std::uint8_t> ACorps);
// The identity documents (XML text) of a declaration's entries, in order.
std::vector<std::string> InfosProtectionDeclarees(std::span<const std::uint8_t> ACorps);
TBytesPair CorpsRequete(const TGUID& AService, std::int32_t AIndice, std::span<const std::uint8_t> AParametres);
TBytesPair CorpsReponse(std::uint8_t AStatut, std::span<const std::uint8_t> APayload);

struct TRequeteLue
{
  TGUID Service;
  std::int32_t Indice = 0;
  std::span<const std::uint8_t> Parametres;
};

// A call of a service interface made on a recorder: its method index and parameters,
// as a proxy writes them (callback parameters excepted).
struct TAppelEnregistre
{
  std::int32_t Indice = 0;
  TBytesPair Parametres;
};
TAppelEnregistre EnregistrerAppel(PTypeInfo AInterface, const std::function<void(IInterface*)>& AAppel);
std::optional<TRequeteLue> LireRequete(std::span<const std::uint8_t> ACorps);
// A status-0 response's payload; nothing for another status or a malformed body.
std::optional<TBytesPair> LireReponse(std::span<const std::uint8_t> ACorps);
// The parameters of an echo call of AValeur, and the value its answer carries.
TBytesPair ParametresEcho(std::span<const std::uint8_t> AValeur);
