// The kinds of typed variables exchanged as JSON: an object whose "_T" member names the
// kind and whose "V" member is a string holding the value. Only the kinds the console
// reads are named; the others keep their place in the numbering.
#pragma once

#include <cstdint>

enum TypeHttpVariable : std::uint8_t
{
  TypeHttpCategorie = 0,
  TypeHttpSetOf_MrFiche = 18,
  TypeHttpChaineBrute = 23,
  TypeHttpHtmlSafe = 27,
};

// Kinds are numbered below this.
inline constexpr std::int64_t NombreTypesHttpVariable = 28;
