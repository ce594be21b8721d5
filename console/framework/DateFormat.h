// Dates as list cells show and read them: a typed date decomposed in the order of the
// user's short date format, and a date written with an optional day name, year and time
// ("mar. 12/03 à 08h30").
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeDateTime.h"
#include "framework/core/TypeInfo.h"

KV_RESOURCESTRING(DateFormat_RS_ALHeure, "à")

KV_ENUM(TypeDateTimeFormatOption, std::uint8_t, dfPrefixeNomJour, dfPrefixeNomJourLong, dfAnnee2Digits,
        dfAnnee4Digits, dfAvecHeures)
using TypeDateTimeFormat = TEnsemble<TypeDateTimeFormatOption>;

// A signed integer kept in 16 bits; 0 and false when the text is no integer.
bool TryChaineEnMot(const std::string& ATexte, std::uint16_t& AValeur);
// Up to three numbers separated by the user's date separator, given to year, month and
// day in the order of the short date format. False (nothing written) when the first
// number is absent or 0; otherwise the day is brought into 1..31 and a non-zero month
// into 1..12, a missing number giving 0.
bool DecomposerDate(const std::string& ATexte, std::uint16_t& AAnnee, std::uint16_t& AMois, std::uint16_t& AJour);
inline bool LireDatePartielle(const std::string& ATexte, std::uint16_t& AAnnee, std::uint16_t& AMois,
                              std::uint16_t& AJour)
{
  return DecomposerDate(ATexte, AAnnee, AMois, AJour);
}
// "08h30".
std::string HeureAvecCaractereHeure(TDateTime AValeur);
// Day and month in the locale's order ("12/03"); the year with dfAnnee4Digits or
// dfAnnee2Digits; the abbreviated or full day name in front; " à 08h30" after with dfAvecHeures.
std::string DateEnChaine(TDateTime AValeur, TypeDateTimeFormat AOptions);
