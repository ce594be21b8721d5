/*
 * Checks how times and dates become text and how typed dates are split. The time functions take
 * hundredths of an hour, minutes or a TDateTime, whose fraction is the time of day, so the same
 * moment appears in several units. The decimal sign and the order of day and month follow the
 * locale, which each test sets through TLocaleEssai before calling.
 */
#include <gtest/gtest.h>

#include "LocaleEssai.h"
#include "console/framework/DateFormat.h"
#include "console/framework/Times.h"
#include "framework/core/Dates.h"

namespace
{
// 12 March 2024 08:30 (a Tuesday), in days since 1899-12-30.
const TDateTime Mardi12Mars0830 = 45363.0 + (8 * 60 + 30) / 1440.0;
}  // namespace

TEST(Times, HeuresEnTexte)
{
  TLocaleEssai fr("fr_FR.UTF-8");
  // The value is in hundredths of an hour: 1250 is 12.5 hours, so 12h30. The minutes are 0.6 of
  // the last two digits: 01 gives 0.6, shown as 01, and 99 gives 59.4, shown as 59 and never 60.
  // An empty separator stands for "h", or for the locale's decimal sign in hundredths.
  struct Cas
  {
    std::int32_t Centiemes;
    bool EnCentiemes, Format;
    const char* Separateur;
    const char* Attendu;
  } cas[] = {
      {1250, false, true, "", "12h30"},  {1250, true, true, "", "12,50"}, {1250, false, false, "", "1230"},
      {1250, true, false, "", "1250"},   {-1250, false, true, "", "-12h30"}, {5, true, true, "", "0,05"},
      {1250, false, true, ":", "12:30"}, {1201, false, true, "", "12h01"},   {1299, false, true, "", "12h59"},
  };
  for (const auto& c : cas)
    EXPECT_EQ(TCustomTime::HeureEnChaine(c.Centiemes, c.EnCentiemes, c.Format, c.Separateur), c.Attendu) << c.Centiemes;

  EXPECT_EQ(TCustomTime::MinuteToString(0, false), "0h00");
  EXPECT_EQ(TCustomTime::MinuteToString(-75, false), "-1h15");
  // 2057 * 60 is 123420, leaving 36 minutes; the flag only groups the hours.
  EXPECT_EQ(TCustomTime::MinuteToString(123456, true), "2 057h36");
  EXPECT_EQ(TCustomTime::MinuteToString(123456, false), "2057h36");
  EXPECT_EQ(TCustomTime::EntierAvecEspaces(1002003), "1 002 003");
  EXPECT_EQ(TCustomTime::EntierAvecEspaces(999), "999");

  // Minutes times 100 / 60, rounded to the nearest: 1 gives 1.67, so 2, and 59 gives 98.33, so 98.
  const std::pair<int, int> centiemes[] = {{1, 2}, {2, 3}, {3, 5}, {30, 50}, {-90, -150}, {0, 0}, {59, 98}};
  for (auto [m, c] : centiemes) EXPECT_EQ(TCustomTime::MinuteToCentihour(m), c) << m;

  // The short form drops zeros at the end, and the decimal sign with them when nothing follows:
  // 1,00 becomes 1, but 1,05 keeps its inner zero.
  struct CasCentiemes
  {
    std::int32_t Valeur;
    const char* Normal;
    const char* Minimise;
  } textes[] = {{150, "1,50", "1,5"}, {100, "1,00", "1"}, {105, "1,05", "1,05"}, {-150, "-1,50", "-1,5"}, {0, "0,00", "0"}};
  for (const auto& c : textes)
  {
    EXPECT_EQ(TCustomTime::CentihourToString(c.Valeur, false), c.Normal) << c.Valeur;
    EXPECT_EQ(TCustomTime::CentihourToString(c.Valeur, true), c.Minimise) << c.Valeur;
  }
  EXPECT_EQ(TCustomTime::FormatHeure(Mardi12Mars0830), "08h30");
  // Only the fraction of the day matters: 0.75 of 24 hours is 18.
  EXPECT_EQ(FormaterHeureMinute(0.75), "18h00");
  EXPECT_EQ(HeureAvecCaractereHeure(Mardi12Mars0830), "08h30");
}

TEST(Times, SeparateurDesCentiemesEnAnglais)
{
  TLocaleEssai en("en_US.UTF-8");
  EXPECT_EQ(TCustomTime::HeureEnChaine(1250, true, true, ""), "12.50");
  EXPECT_EQ(TCustomTime::CentihourToString(150, true), "1.5");
}

TEST(DateFormat, DecomposerSelonLOrdreDeLaLocale)
{
  // Parts too large are brought back to the limit: month 13 becomes 12 and day 45 becomes 31.
  // Reading stops at the first part that is not a number, and parts not read are 0, except that a
  // month alone in the English order gets day 1.
  struct Cas
  {
    const char* Locale;
    const char* Texte;
    bool Resultat;
    std::uint16_t Annee, Mois, Jour;
  } cas[] = {
      {"fr_FR.UTF-8", "12/03/2024", true, 2024, 3, 12}, {"fr_FR.UTF-8", "12/03", true, 0, 3, 12},
      {"fr_FR.UTF-8", "12", true, 0, 0, 12},           {"fr_FR.UTF-8", "31/13", true, 0, 12, 31},
      {"fr_FR.UTF-8", "45/3/24", true, 24, 3, 31},      {"fr_FR.UTF-8", "12/x/2024", true, 0, 0, 12},
      {"fr_FR.UTF-8", "0/5", false, 7, 7, 7},          {"fr_FR.UTF-8", "x/5", false, 7, 7, 7},
      {"fr_FR.UTF-8", "", false, 7, 7, 7},             {"en_US.UTF-8", "03/12/2024", true, 2024, 3, 12},
      {"en_US.UTF-8", "3/12", true, 0, 3, 12},          {"en_US.UTF-8", "3", true, 0, 3, 1},
  };
  for (const auto& c : cas)
  {
    TLocaleEssai locale(c.Locale);
    // The 7s show that a refused text leaves the three outputs untouched.
    std::uint16_t a = 7, m = 7, j = 7;
    EXPECT_EQ(DecomposerDate(c.Texte, a, m, j), c.Resultat) << c.Locale << " '" << c.Texte << "'";
    EXPECT_EQ(a, c.Annee) << c.Locale << " '" << c.Texte << "'";
    EXPECT_EQ(m, c.Mois) << c.Locale << " '" << c.Texte << "'";
    EXPECT_EQ(j, c.Jour) << c.Locale << " '" << c.Texte << "'";
  }
  std::uint16_t v = 9;
  // The value is kept on 16 bits, so -1 wraps to 65535 and counts as a success.
  EXPECT_TRUE(TryChaineEnMot("-1", v));
  EXPECT_EQ(v, 65535);
  EXPECT_FALSE(TryChaineEnMot("1a", v));
  // A failure writes 0 over the previous 65535, unlike DecomposerDate, which leaves its outputs
  // alone.
  EXPECT_EQ(v, 0);
}

TEST(DateFormat, DateEnChaineSelonLesOptions)
{
  // Without a year option only day and month appear. When both day-name options are given, the
  // short name wins.
  struct Cas
  {
    const char* Locale;
    TypeDateTimeFormat Options;
    const char* Attendu;
  } cas[] = {
      {"fr_FR.UTF-8", {}, "12/03"},
      {"fr_FR.UTF-8", {dfAnnee4Digits}, "12/03/2024"},
      {"fr_FR.UTF-8", {dfAnnee2Digits}, "12/03/24"},
      {"fr_FR.UTF-8", {dfPrefixeNomJour, dfAvecHeures}, "mar. 12/03 à 08h30"},
      {"fr_FR.UTF-8", {dfPrefixeNomJourLong, dfAnnee4Digits}, "mardi 12/03/2024"},
      {"fr_FR.UTF-8", {dfPrefixeNomJour, dfPrefixeNomJourLong}, "mar. 12/03"},
      {"en_US.UTF-8", {}, "03/12"},
      {"en_US.UTF-8", {dfAnnee4Digits, dfPrefixeNomJour}, "Tue 03/12/2024"},
  };
  for (const auto& c : cas)
  {
    TLocaleEssai locale(c.Locale);
    EXPECT_EQ(DateEnChaine(Mardi12Mars0830, c.Options), c.Attendu) << c.Locale << " " << c.Attendu;
  }
}
