// The kinds of typed variables exchanged as JSON with the maker's web site: an object
// whose "_T" member names the kind and whose "V" member holds the value.
#pragma once

#include <cstdint>

enum TypeHttpVariable : std::uint8_t
{
  TypeHttpCategorie,
  TypeHttpCardinal,
  TypeHttpBoolean,
  TypeHttpString,
  TypeHttpColor,
  TypeHttpAlignment_Inutilise,
  TypeHttpFontStyles_Inutilise,
  TypeHttpDateTime,
  TypeHttpDomaine,
  TypeHttpTraduction,
  TypeHttpNote,
  TypeHttpEnsembleCardinal,
  _TypeHttpLongNote_Inutilise,
  TypeHttpDouble,
  TypeHttpArrondi,
  TypeHttpEnsemble,
  TypeHttpIP,
  TypeHttpUrl,
  TypeHttpSetOf_MrFiche,
  _TypeHttpDoubleNote_Inutilise,
  TypeHttpInteger,
  TypeHttpHtml,
  _TypeHttpJSON_Inutilise,
  TypeHttpChaineBrute,
  TypeHttpElement,
  TypeHttpFichierBase64,
  TypeHttpEnsembleNombre,
  TypeHttpHtmlSafe,
};

// Kinds are numbered below this.
inline constexpr std::int64_t NombreTypesHttpVariable = 28;
static_assert(TypeHttpHtmlSafe + 1 == NombreTypesHttpVariable);
