// Digests (MD5, SHA-1, SHA-256, SHA-384) of buffers, texts and streams. Texts
// are hashed as their UTF-8 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/Flux.h"
#include "framework/core/ResourceStrings.h"
#include "framework/transport/PseudoHandlesBCrypt.h"

KV_RESOURCESTRING(Hachage_RS_MauvaiseTaille, "La valeur de hachage n'a pas la taille attendue")

using TValeurEmpreinteSha256 = std::array<std::uint8_t, 32>;
using TValeurEmpreinteSha1 = std::array<std::uint8_t, 20>;
using TValeurEmpreinteMd5 = std::array<std::uint8_t, 16>;

struct TypeEmpreinteSha256
{
  TValeurEmpreinteSha256 Valeur{};
  friend bool operator==(const TypeEmpreinteSha256&, const TypeEmpreinteSha256&) = default;
};

// Certificate thumbprints.
struct TypeEmpreinteSha1
{
  TValeurEmpreinteSha1 Valeur{};
  friend bool operator==(const TypeEmpreinteSha1&, const TypeEmpreinteSha1&) = default;
};

class TStream;

// One digest of a buffer; raises "La valeur de hachage n'a pas la taille attendue"
// when ATailleSortie is not the algorithm's digest length.
void CalculerEmpreinte(TypeAlgoCrypto AAlgo, std::span<const std::uint8_t> AOctets, void* ASortie, std::size_t ATailleSortie);
// The digest of a whole stream, whatever its position, which is restored.
void CalculerEmpreinteFlux(TypeAlgoCrypto AAlgo, TStream& AFlux, void* ASortie, std::size_t ATailleSortie);

TValeurEmpreinteMd5 EmpreinteMd5DeOctets(std::span<const std::uint8_t> AOctets);
TValeurEmpreinteMd5 EmpreinteMd5DeChaine(std::string_view ATexte);
TValeurEmpreinteMd5 EmpreinteMd5DeFlux(TStream& AFlux);
TypeEmpreinteSha256 EmpreinteSha256DeChaine(std::string_view ATexte);
TypeEmpreinteSha256 EmpreinteSha256DeFlux(TStream& AFlux);

// HMAC-SHA256 of the bytes under the key (RFC 2104).
TypeEmpreinteSha256 HmacSha256(std::span<const std::uint8_t> ACle, std::span<const std::uint8_t> AOctets);

std::string EmpreinteMd5EnHexa(const TValeurEmpreinteMd5& AEmpreinte);       // 32 upper-case digits
std::string EmpreinteSha256EnHexa(const TypeEmpreinteSha256& AEmpreinte);    // 64 upper-case digits
std::string EmpreinteSha1EnHexa(const TypeEmpreinteSha1& AEmpreinte);        // 40 upper-case digits
inline std::string Sha1EnHexa(const TypeEmpreinteSha1& AEmpreinte) { return EmpreinteSha1EnHexa(AEmpreinte); }
// Reads 40 hexadecimal digits; EConvertError "Valeur héxadécimale incorrecte" otherwise.
TypeEmpreinteSha1 EmpreinteSha1DepuisHexa(std::string_view AHexa);
