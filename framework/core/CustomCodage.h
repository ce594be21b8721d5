// Random strings drawn from character classes: generated logins and passwords, and the
// check of a password against a policy (VerifierString).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/TypeInfo.h"

KV_ENUM(TypePwdChar, std::uint8_t, tcNum, tcLet, tcMin, tcMaj, tcSpe)
using TypesPwdChar = TEnsemble<TypePwdChar>;
// Most characters of each class in one string; -1 for no limit.
using TypeOccurences = std::array<std::int32_t, 5>;
inline constexpr TypeOccurences OccurencesParDefaut{-1, -1, -1, -1, -1};

// The alphabet of a class (no 0, 1, i, l or o).
const char* AlphabetPwdChar(TypePwdChar AClasse);

class TCustomCodage
{
public:
  // The characters are drawn from the system's cryptographic generator, since the
  // strings become credentials.
  static std::string GetRandomString(std::int32_t ANombreCaracteres, bool ASansRepetition, TypesPwdChar APossibles,
                                     TypesPwdChar AObligatoires,
                                     const TypeOccurences& AOccurencesMax = OccurencesParDefaut);

  // Checks a string against a policy; true when it meets every rule. ASansRepetition:
  // no character twice. Every character counts in each class it belongs to (tcSpe:
  // none of the four others), counted only when some class is required; a class is
  // missing when required and absent, or when its entry of AOccurencesMax (not -1) is
  // below its count. Forbidden strings are compared after the locale's lower-casing.
  static bool VerifierString(std::string_view AString, std::int32_t ANbCaracteresMin, bool ASansRepetition,
                             TypesPwdChar AObligatoires, const std::vector<std::string>& AChainesInterdites,
                             const TypeOccurences& AOccurencesMax, TypesPwdChar& AErrTypesManquants,
                             bool& AErrTropCourt, bool& AErrRepetitions, bool& AErrChaines);
};
