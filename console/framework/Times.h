// Times of day and hour counts as French texts: "12h30" from hundredths of an hour or
// from minutes, "12,50" in hundredths, "08h30" from a date-time.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/TypeDateTime.h"

class TCustomTime
{
public:
  enum TypeFormatHeure : std::uint8_t { FH_HeuresMinutesSecondes, FH_HeuresMinutes, FH_CentiemesHeures };

  // AHeureCentieme: hundredths of an hour. Without AFormat no separator ("1230"); else
  // the decimal separator with AEnCentiemes ("12,50"), otherwise ACarSepar or "h" when
  // it is empty, followed by the minutes ("12h30").
  static std::string HeureEnChaine(std::int32_t AHeureCentieme, bool AEnCentiemes, bool AFormat,
                                   const std::string& ACarSepar);
  // "-1h15" for -75; the hours grouped by three with a space when asked ("2 057h36").
  static std::string MinuteToString(std::int32_t AMinutes, bool AAvecSepMilliers);
  // 1, 2, 3 and 30 minutes give 2, 3, 5 and 50 hundredths.
  static std::int32_t MinuteToCentihour(std::int32_t AMinutes);
  // "1,50", or "1,5" when minimised ("1" for a whole hour).
  static std::string CentihourToString(std::int32_t ACentihours, bool AMinimiser);
  // The time of day of a date-time as "08h30".
  static std::string FormatHeure(TDateTime AHeure);
  // Digits grouped by three with a space; AValeur is not negative.
  static std::string EntierAvecEspaces(std::int64_t AValeur);
};

// The time of day as hours and minutes with the program's hour separator ("08h30").
inline std::string FormaterHeureMinute(TDateTime AHeure) { return TCustomTime::FormatHeure(AHeure); }
