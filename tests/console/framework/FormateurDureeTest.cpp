/*
 * Checks the formatters that write a duration as text and read it back: hours and minutes,
 * seconds, decimal hours, hundredths, sequences, places and a debugging form. DureeEnChaine
 * writes; TryChaineEnDuree reads, returning null on success, or an error with a French message and
 * an undefined duration. The reading cases are tables run by VerifierLectures. Decimal marks and
 * some grouping come from the locale, so the tests that depend on it hold a TLocaleEssai while
 * they run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LocaleEssai.h"
#include "console/framework/FormateurDuree.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace formateur_duree_test
{

namespace
{
constexpr double Minute = 1.0 / 1440;
constexpr double Seconde = 1.0 / 86400;
// The no-break space takes two bytes in UTF-8, yet the error messages must quote it as one whole
// character.
const std::string Insecable = "\u00A0";

// The message of an error, or "" for success.
std::string Message(const TRef<IErreur>& AErreur) { return AErreur ? AErreur->GetMessage() : std::string(); }
// The sentence shared by the reading errors. A case expecting this alone means that the formatter
// gives no further detail.
std::string Simple(const std::string& AChaine)
{
  return "Impossible de convertir en durée la chaîne \"" + AChaine + "\".";
}

struct CasLecture
{
  std::string Texte;
  double Attendu;        // NaN when an error is expected
  std::string Message;   // "" on success
};

// AUnite is the length in days of the unit used in the table, so an Attendu of 90 with Minute
// means 90 minutes.
void VerifierLectures(TCustomFormateurDuree& AFormateur, const std::vector<CasLecture>& ACas, double AUnite)
{
  for (const auto& c : ACas)
  {
    // Starts from a defined value, so a failed reading that left the output untouched would be
    // caught by EstIndefinie.
    TypeDuree d = 12345.0;
    const TRef<IErreur> e = AFormateur.TryChaineEnDuree(c.Texte, d);
    EXPECT_EQ(Message(e), c.Message) << "'" << c.Texte << "'";
    if (std::isnan(c.Attendu))
      EXPECT_TRUE(d.EstIndefinie()) << "'" << c.Texte << "'";
    else
      EXPECT_NEAR(double(d) / AUnite, c.Attendu, 1e-9) << "'" << c.Texte << "'";
  }
}
}  // namespace

TEST(FormateurDuree, OutilsDeTexte)
{
  TLocaleEssai fr("fr_FR.UTF-8");
  EXPECT_EQ(TCustomFormateurDuree::InsererSeparateurMilliers("1234567", " "), "1 234 567");
  // The sign is not counted as a digit; otherwise a separator would land between it and the 1.
  EXPECT_EQ(TCustomFormateurDuree::InsererSeparateurMilliers("-123", " "), "-123");
  // Only the digits before the decimal comma are grouped.
  EXPECT_EQ(TCustomFormateurDuree::InsererSeparateurMilliers("-1234,567", "."), "-1.234,567");
  EXPECT_EQ(TCustomFormateurDuree::InsererSeparateurMilliers("1234", ""), "1234");
  EXPECT_EQ(TCustomFormateurDuree::EntierEnChaineAvecSeparateur(1500, Insecable), "1" + Insecable + "500");
  EXPECT_EQ(TCustomFormateurDuree::DeuxChiffres(9), "09");
  EXPECT_EQ(TCustomFormateurDuree::DeuxChiffres(10), "10");

  const std::u32string t = U"12 345h";
  std::int32_t pos = 1, autre = -1;
  // The first set says which characters may be passed over, the second which are kept. Positions
  // count from 1: reading stops on the "h" at 7, and autre receives 3, the place of the space that
  // was accepted but not kept.
  EXPECT_EQ(TCustomFormateurDuree::LireCaracteres(t, U"0123456789 ", U"0123456789", 7, pos, autre), U"12345");
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(autre, 3);
  pos = 1;
  EXPECT_EQ(TCustomFormateurDuree::LireCaracteres(t, U"0123456789", 2, pos), U"12") << "stops at the length";
  EXPECT_EQ(pos, 3);
}

TEST(FormateurDuree, HeuresEtMinutesEcriture)
{
  // The arguments are the hour unit, the minute unit and the thousands separator of the hours.
  TFormateurDureeEnHeuresEtMinutes f("h", "", Insecable);
  EXPECT_EQ(f.DureeEnChaine(90 * Minute), "1h30");
  EXPECT_EQ(f.DureeEnChaine(1500.0 / 24), "1" + Insecable + "500h00");
  // Twenty seconds round to 0 minutes, but the sign of the duration is still written.
  EXPECT_EQ(f.DureeEnChaine(-20 * Seconde), "- 0h00");
  EXPECT_EQ(f.DureeEnChaine(-90 * Minute), "- 1h30");
  EXPECT_EQ(f.DureeEnChaine(89.5 * Minute), "1h30") << "half a minute rounds up";
  // Undefined and infinite durations all give an empty text, so the text cannot tell them apart.
  // An empty text is an error when read.
  EXPECT_EQ(f.DureeEnChaine(NAN), "");
  EXPECT_EQ(f.DureeEnChaine(INFINITY), "");
  EXPECT_EQ(f.DureeEnChaine(-INFINITY), "");
}

TEST(FormateurDuree, HeuresEtMinutesLecture)
{
  TFormateurDureeEnHeuresEtMinutes f("h", "", Insecable);
  const double N = NAN;
  // A number without a unit is minutes, so "45" passes and "90" is refused. Two minus signs cancel
  // out, and case and outer parentheses do not matter. The thousands separator is accepted in "1
  // 500h", giving 90000 minutes, but is an unexpected character when no hour unit follows.
  VerifierLectures(f,
                   {
                       {"1h30", 90, ""},
                       {" ( 1 h 30 ) ", 90, ""},
                       {"+1h30", 90, ""},
                       {"1H30", 90, ""},
                       {"-1h", -60, ""},
                       {"--1h", 60, ""},
                       {"45", 45, ""},
                       {"1" + Insecable + "500h", 90000, ""},
                       {"90", N, Simple("90") + " Nombre de minutes incorrect \"90\"."},
                       {"(1h)30", N, Simple("(1h)30") + " Caractère inattendu \")\" après \"(1h\"."},
                       {"1" + Insecable + "500", N,
                        Simple("1" + Insecable + "500") + " Caractère inattendu \"" + Insecable + "\" après \"1\"."},
                       {"1h2h", N, Simple("1h2h")},
                       {"1.5h", N, Simple("1.5h")},
                       {"", N, Simple("")},
                       {"1hh", N, Simple("1hh") + " Séparateur horaire inconnu \"hh\" au lieu de \"h\"."},
                   },
                   Minute);
  // ":" as hour unit reads a clock time.
  TFormateurDureeEnHeuresEtMinutes horloge(":", "", "");
  VerifierLectures(horloge, {{"12:30", 12 * 60 + 30, ""}}, Minute);
  // With a minute unit the unknown-unit message names both.
  TFormateurDureeEnHeuresEtMinutes deuxUnites("h", "mn", "");
  // An unknown text directly after the number gets the plain error; the units are named once an
  // "h" has begun the unit, as in "1hm".
  VerifierLectures(deuxUnites,
                   {{"1h05mn", 65, ""},
                    {"1x", N, Simple("1x")},
                    {"1hm", N, Simple("1hm") + " Unité inconnue \"hm\", les unités connues sont \"h\" et \"mn\"."}},
                   Minute);
}

TEST(FormateurDuree, HeuresMinutesSecondes)
{
  TFormateurDureeEnHeuresEtMinutesEtSecondes f("h", "mn", "s", Insecable);
  // 3725 seconds is 3600 + 2 × 60 + 5. Minutes and seconds are padded to two digits, the hours are
  // not.
  EXPECT_EQ(f.DureeEnChaine(3725 * Seconde), "1h 02mn 05s");
  EXPECT_EQ(f.DureeEnChaine(-3725 * Seconde), "- 1h 02mn 05s");
  EXPECT_EQ(f.DureeEnChaine(NAN), "");
  const double N = NAN;
  // Here a number without a unit is seconds, even after minutes: "2mn 5" is 125. Units must go
  // from large to small, so "5s 2mn" fails, and 75 is refused both as minutes and as seconds.
  VerifierLectures(
      f,
      {
          {"1h 02mn 05s", 3725, ""},
          {"2mn 5", 125, ""},
          {"5", 5, ""},
          {"-2MN", -120, ""},
          {"5s 2mn", N, Simple("5s 2mn")},
          {"1x", N, Simple("1x")},
          {"75s", N, Simple("75s") + " Nombre de secondes incorrect \"75\"."},
          {"1h 75mn", N, Simple("1h 75mn") + " Nombre de minutes incorrect \"75\"."},
          {"1hm", N, Simple("1hm") + " Unité inconnue \"hm\", les unités connues sont \"h\", \"mn\" et \"s\"."},
      },
      Seconde);
}

TEST(FormateurDuree, HeuresDecimalesEtCentiemesSelonLaLocale)
{
  struct Cas
  {
    const char* Locale;
    const char* UneHeureEtDemie;
    const char* DeuxMinutes;
    const char* Lu;  // 1234.5 hours with a space separator
    const char* Minimise;
  } cas[] = {{"fr_FR.UTF-8", "1,50", "0,03", "1 234,5", "1,5"}, {"en_US.UTF-8", "1.50", "0.03", "1 234.5", "1.5"}};
  for (const auto& c : cas)
  {
    // Lives for one pass of the loop and restores the earlier locale before the next one is set.
    TLocaleEssai locale(c.Locale);
    TFormateurDureeEnNombreDecimalDHeures decimal(" ");
    EXPECT_EQ(decimal.DureeEnChaine(90 * Minute), c.UneHeureEtDemie) << c.Locale;
    // Two decimals are written, hence the added "0". The minus sign has no space after it, unlike
    // in the hours and minutes form.
    EXPECT_EQ(decimal.DureeEnChaine(-1234.5 / 24), std::string("-") + c.Lu + "0") << c.Locale;
    EXPECT_EQ(decimal.DureeEnChaine(NAN), "");
    VerifierLectures(decimal, {{c.Lu, 1234.5, ""}, {"1h", NAN, Simple("1h")}}, 1.0 / 24);

    TFormateurDureeEnHeuresEtCentiemes centiemes("");
    EXPECT_EQ(centiemes.DureeEnChaine(2 * Minute), c.DeuxMinutes) << c.Locale;
    // 0,03 hour is 1.8 minutes, but it reads as 2: this formatter goes through the grid of
    // hundredths and finds the whole minute again.
    VerifierLectures(centiemes, {{c.DeuxMinutes, 2, ""}, {c.UneHeureEtDemie, 90, ""}}, Minute);

    TFormateurDureeEnHeuresEtCentiemesMinimise minimise("");
    // Trailing zeros are dropped, and the decimal mark with them when nothing is left after it:
    // 1,50 becomes 1,5 and two hours become "2", while 0,03 stays as it is.
    EXPECT_EQ(minimise.DureeEnChaine(90 * Minute), c.Minimise) << c.Locale;
    EXPECT_EQ(minimise.DureeEnChaine(2.0 / 24), "2");
    EXPECT_EQ(minimise.DureeEnChaine(2 * Minute), c.DeuxMinutes);
    EXPECT_EQ(minimise.DureeEnChaine(INFINITY), "");
  }
}

TEST(FormateurDuree, SequencesEtPlaces)
{
  TLocaleEssai fr("fr_FR.UTF-8");
  TFormateurDureeEnSequences sequences;
  sequences.SetDureeSequence(55);
  EXPECT_EQ(sequences.DureeEnChaine(110 * Minute), "2,00");
  EXPECT_EQ(sequences.DureeEnChaine(55000 * 55 * Minute), "55\u202F000,00") << "the locale's grouping";
  // 82.5 and 137.5 minutes: ties to even.
  VerifierLectures(sequences, {{"1,5", 82, ""}, {"2,5", 138, ""}, {"x", NAN, Simple("x")}}, Minute);
  TFormateurDureeEnPlaces places;
  places.SetDureePlace(10);
  places.SetNombrePlace(3);
  // The unit is the length of one place times the number of places, 10 × 3 = 30 minutes, so 45
  // minutes is 1,50 and "2" reads as 60 minutes.
  EXPECT_EQ(places.DureeEnChaine(45 * Minute), "1,50");
  VerifierLectures(places, {{"2", 60, ""}}, Minute);
}

TEST(FormateurDuree, Debogage)
{
  TFormateurDureePourDebogage f;
  struct Cas
  {
    // In days. The text gives this number, then its breakdown without the parts that are zero and
    // with singular or plural names. At 2e8 days only the day count is written.
    double Valeur;
    const char* Attendu;
  } cas[] = {
      {NAN, "NAN"},
      {INFINITY, "+ infini"},
      {-INFINITY, "- infini"},
      {0, "0 soit 0 milliseconde"},
      {1.5, "1.5 soit 1 jour 12 heures"},
      {2 + 1.0 / 24 + 2 * Minute + 1 * Seconde, "2.04306712962963 soit 2 jours 1 heure 2 minutes 1 seconde"},
      {-0.5, "-0.5 soit-  12 heures"},
      {2e8, "200000000 jours"},
  };
  for (const auto& c : cas) EXPECT_EQ(f.DureeEnChaine(c.Valeur), c.Attendu) << c.Valeur;
  EXPECT_EQ(f.DureeEnChaine(1.0 / 86400000), "1.1574074074074074E-8 soit 1 milliseconde");

  VerifierLectures(f,
                   {{"1.5 soit 1 jour 12 heures", 1.5, ""},
                    {"1.1574074074074074E-8 soit 1 milliseconde", 1.0 / 86400000, ""},
                    {"x", NAN, Simple("x")}},
                   1.0);
  // The three special texts must survive reading and writing. The comparison is made on text
  // because NaN never equals itself.
  for (const char* special : {"NAN", "+ infini", "- infini"})
  {
    TypeDuree d = 0.0;
    EXPECT_EQ(f.TryChaineEnDuree(special, d), nullptr);
    EXPECT_EQ(f.DureeEnChaine(d), special);
  }
}
}  // namespace formateur_duree_test
