// The own stream cipher: XOR with the keystream of NombreAleatoire keyed by a
// 4-byte random prefix. It keeps short secrets out of plain sight in files and
// memory; it is not a substitute for the system's ciphers.
//
// Current form: 4-byte prefix (little-endian) + P enciphered bytes, P a multiple
// of 16, the plain bytes padded with 1..16 bytes each holding the padding count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/Flux.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"

KV_RESOURCESTRING(ChiffrementKovalin_RS_TamponTailleImpaire, "La mémoire tampon de chiffrement doit être de taille paire")
KV_RESOURCESTRING(ChiffrementKovalin_RS_ErreurDechiffrement, "Erreur de déchiffrement.")

// String comparison options, laid out as the 16-bit set stored with enciphered
// values (coIgnoreCase is bit 2, coIgnoreNonSpace bit 4).
KV_ENUM(TCompareOption, std::uint8_t, coLingIgnoreCase, coLingIgnoreDiacritic, coIgnoreCase, coIgnoreKanaType,
        coIgnoreNonSpace, coIgnoreSymbols, coIgnoreWidth, coLingCasing, coDigitAsNumbers, coStringSort)
using TCompareOptions = TEnsemble<TCompareOption>;

// ERangeError on an odd count. Source and destination may be the same buffer.
void ChiffrerFlux(const void* ASource, void* ADestination, std::size_t ANombreOctets, const std::uint8_t* ACle,
                  std::size_t ALongueurCle);

TBytes ChiffrerOctets(std::span<const std::uint8_t> AOctets);
bool TenterDechiffrerOctets(std::span<const std::uint8_t> AOctets, TBytes& AClair);
TBytes DechiffrerOctets(std::span<const std::uint8_t> AOctets);  // raises "Erreur de déchiffrement."

TBytes ChiffrerChaine(std::string_view ATexte);
bool TenterDechiffrerChaine(std::span<const std::uint8_t> AOctets, std::string& ATexte);
std::string DechiffrerChaine(std::span<const std::uint8_t> AOctets);  // raises "Erreur de déchiffrement."

// Reads a legacy fixed-size buffer (prefix + UTF-16LE text, no padding).
std::string DechiffrerAncienFormat(const std::uint8_t* ATampon, std::size_t ATaille);

// Orders two enciphered strings by their plain texts (-1, 0, 1); byte-identical
// arrays are equal without deciphering. Raises on a damaged value.
int ComparerChiffres(const TBytes& AGauche, const TBytes& ADroite, TCompareOptions AOptions);

// Locale-aware comparison of two texts under the user's default locale.
int ComparerTextesLocale(std::string_view AGauche, std::string_view ADroite, TCompareOptions AOptions);

std::uint32_t OptionsVersCode(TCompareOptions AOptions);
TCompareOptions CodeVersOptions(std::uint32_t ACode);
