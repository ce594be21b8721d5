// Time bases: time-outs count milliseconds of the machine's 64-bit tick count;
// instants that leave the machine are UTC milliseconds since 1601-01-01 or ISO 8601.
// Date-times are day counts from 1899-12-30 (1601-01-01 is -109205.0).
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/ResourceStrings.h"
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
// The same, called by its unit's name: display format, edit mask and zero picture.
void FormatsDateCourte(std::string& AFormat, std::string& AMasqueEdition, std::string& AValeurVide);
// The user's short date format ("dd/MM/yyyy" form) and date separator (ParametresRegionaux.h).
void FormatDateCourteUtilisateur(std::string& AFormat, char& ASeparateur);

// Local date-time as "dd/mm/yyyy hh:nn:ss:zzz" (traces).
std::string MaintenantLocalEnTexte(bool AAnneeSurDeuxChiffres = false, bool AAvecMillisecondes = true);
// Local date-time in ISO 8601 with its offset, the form of the relay's own journals:
// "2026-12-14T08:02:03.456+01:00" ("2026-12-14T08:02:03+01:00" without the milliseconds);
// AZ: "Z" in place of a zero offset.
std::string MaintenantLocalIso8601(bool AMillisecondes = true, bool AZ = false);

// Units of times of day and durations.
inline constexpr const char* CaractereHeure = "h";
inline constexpr const char* TexteMinute = "mn";
inline constexpr const char* CaractereSeconde = "s";
// The separator of hundredths of an hour: the user's decimal separator.
std::string SeparateurCentiemes();

// Symbols used to write durations.
struct TSymbolesDuree
{
  std::string Heures = CaractereHeure;
  std::string Minutes = TexteMinute;
  std::string Secondes = CaractereSeconde;
  std::string SeparateurDecimal = ",";
};
TSymbolesDuree SymbolesDuree();

KV_RESOURCESTRING(RTLConsts_RS_SInvalidDateTime, "'%s' ne correspond pas à une date et une heure correctes")
KV_RESOURCESTRING(RTLConsts_RS_SInvalidInteger, "'%s' n'est pas une valeur entière correcte")

// A UTC moment as milliseconds since 1601-01-01. A date the calendar refuses (month 13,
// 31 April, 29 February of a common year, hour 24...) raises EOSError naming
// "SystemTimeToFileTime"; the day of the week is not read.
std::int64_t SystemTimeEnMillisecondes(const TSystemTime& AHeure);
// Reads "yyyy-mm-ddThh:nn:ss.zzzZ" (as MillisecondesEnIso8601 writes it). Another form
// raises EConvertError; a field that is not a number too; an impossible date EOSError.
std::int64_t TexteIso8601EnMillisecondes(const std::string& ATexte);
std::int64_t TexteIso8601EnTickCount(const std::string& ATexte);
