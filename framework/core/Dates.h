// Time bases: time-outs count milliseconds of the machine's 64-bit tick count;
// instants that leave the machine are UTC milliseconds since 1601-01-01 or ISO 8601.
// Date-times are day counts from 1899-12-30 (1601-01-01 is -109205.0).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/TypeDateTime.h"


inline constexpr double DateTimeOrigineUtc1601 = -109205.0;
inline constexpr std::int64_t MillisecondesParJour = 86400000;

struct TSystemTime
{
  std::uint16_t Annee, Mois, JourSemaine, Jour, Heure, Minute, Seconde, Milliseconde;
};

std::int64_t TickCountActuel();               // CLOCK_BOOTTIME, milliseconds
std::int64_t MaintenantUtcMillisecondes();    // milliseconds since 1601-01-01 UTC
std::int64_t TickCountVersUtc(std::int64_t ATick);
std::int64_t UtcVersTickCount(std::int64_t AMillisecondes);
TDateTime MillisecondesUtcVersDateTime(std::int64_t AMillisecondes, bool AUtc);
std::int64_t DateTimeVersMillisecondesUtc(TDateTime ADate, bool AUtc);
TDateTime TickCountVersDateTime(std::int64_t ATick, bool AUtc);
std::int64_t DateTimeVersTickCount(TDateTime ADate, bool AUtc);
// The 8 bytes of a file time (100 ns units since 1601) read as a signed little-endian integer.
std::int64_t FileTimeEnMillisecondes(const std::uint8_t AFileTime[8]);
// Raises EOSError ("FileTimeToSystemTime") for a negative or out-of-range value.
TSystemTime MillisecondesVersSystemTime(std::int64_t AMillisecondes);
std::string MillisecondesEnIso8601(std::int64_t AMillisecondes);
std::string TickCountEnIso8601(std::int64_t ATick);
// The 32-bit wait time-out of a delay: its low 32 bits when positive, else -1 (no limit).
std::int32_t DelaiAttente(std::int64_t AMillisecondes);

// The date masks of a short date format (such as "dd/MM/yyyy") and its separator.
void CalculerMasquesDate(const std::string& AFormatDateCourte, char ASeparateur, std::string& AFormat,
                         std::string& AMasqueEdition, std::string& AValeurVide);
// The same from the user's locale.
void CalculerMasquesDate(std::string& AFormat, std::string& AMasqueEdition, std::string& AValeurVide);
// The user's short date format ("dd/MM/yyyy" form) and date separator, from the C library's locale.
void FormatDateCourteUtilisateur(std::string& AFormat, char& ASeparateur);

// Local date-time as "dd/mm/yyyy hh:nn:ss:zzz" (traces).
std::string MaintenantLocalEnTexte(bool AAnneeSurDeuxChiffres = false, bool AAvecMillisecondes = true);

// Symbols used to write durations.
struct TSymbolesDuree
{
  std::string Heures = "h";
  std::string Minutes = "mn";
  std::string Secondes = "s";
  std::string SeparateurDecimal = ",";
};
const TSymbolesDuree& SymbolesDuree();
