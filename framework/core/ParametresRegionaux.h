// The user's regional settings: decimal and thousands separators, the short date
// order and separator, the time separator, day and month names. They come from the C library's locale
// named by the environment (LC_ALL, then LC_NUMERIC / LC_TIME, then LANG), read on a
// locale object of their own: the process's global locale stays "C".
#pragma once

#include <array>
#include <memory>
#include <string>

struct TParametresRegionaux
{
  std::string SeparateurDecimal = ".";
  std::string SeparateurMilliers;       // may be empty, or several bytes (U+202F)
  std::string FormatDateCourte = "MM/dd/yyyy";  // "dd/MM/yyyy" form
  char SeparateurDate = '/';
  char SeparateurHeure = ':';
  std::array<std::string, 7> NomsJoursCourts;   // Sunday first
  std::array<std::string, 7> NomsJoursLongs;
  std::array<std::string, 12> NomsMoisCourts;
  std::array<std::string, 12> NomsMoisLongs;
};

// The settings read at first use; they stay until RelireParametresRegionaux.
std::shared_ptr<const TParametresRegionaux> ParametresRegionaux();
// Reads the environment's locale again (after a change of its variables).
void RelireParametresRegionaux();
// The settings of a named locale ("fr_FR.UTF-8"); the "C" settings when it is unknown.
TParametresRegionaux LireParametresRegionaux(const std::string& ALocale);
// strftime's short date form ("%d/%m/%Y") in the "dd/MM/yyyy" form: %Y gives "yyyy", %y
// "yy". ASeparateur receives the first separator (unchanged when there is none).
std::string FormatDateCourteDepuisStrftime(const std::string& ABrut, char& ASeparateur);
// The separator between hours and minutes in strftime's time form ("%H:%M:%S", "%T";
// "%r" stands for AFormeAmPm, the locale's 12-hour form); ':' when the form has none.
char SeparateurHeureDepuisStrftime(const std::string& ABrut, const std::string& AFormeAmPm);
