/*
 * Checks the duration tool through IOutilDuree, then the typed-entry parser TSaisieHoraire, which
 * is called statically. Durations travel as fractions of a day, while texts and whole counts are
 * in minutes, units or steps. The tool keeps a current display style, so what a text reads as or
 * prints as depends on the last SetFormatDuree. Tests whose texts depend on separators build a
 * TLocaleEssai before the tool and keep it alive while they format and parse. Errors come back as
 * values: a null reference for success, a flag, or an error code.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LocaleEssai.h"
#include "console/framework/FormateurDuree.h"
#include "console/framework/UtilitaireUlv_Duree.h"
#include "framework/core/DictionnaireExtensions.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace outil_duree_test
{

namespace
{
// One day is 1.0, so 90 * Minute is 0.0625 and prints as 1h30.
constexpr double Minute = 1.0 / 1440;
constexpr double Heure = 1.0 / 24;

TRef<IOutilDuree> Outil() { return NouveauRef<TOutilDuree>(); }
}  // namespace

TEST(OutilDuree, StylesDAffichageSelonLaLocale)
{
  // The hours-and-minutes texts are the same in both locales apart from the thousands separator;
  // the decimal texts change with the locale's decimal sign.
  struct Cas
  {
    const char* Locale;
    const char* Centiemes;
    const char* Minimise;
    const char* Milliers;
  } cas[] = {{"fr_FR.UTF-8", "1,50", "1,5", "\u202F"}, {"en_US.UTF-8", "1.50", "1.5", ","}};
  for (const auto& c : cas)
  {
    // Lives for one turn of the loop, so formatting and reading back happen under the same locale.
    TLocaleEssai locale(c.Locale);
    TRef<IOutilDuree> o = Outil();
    // A new tool starts in hours and minutes, and the expectations up to SetFormatDuree rely on
    // it.
    EXPECT_EQ(o->FormatDuree(), fdcHeuresMinutes);
    EXPECT_EQ(o->MinutesEnChaine(90), "1h30") << c.Locale;
    // Hours grouped with the locale's thousands separator, read back with it.
    EXPECT_EQ(o->MinutesEnChaine(90000), std::string("1") + c.Milliers + "500h00") << c.Locale;
    // 1500 hours times 60 gives 90000; the minutes after the "h" may be left out.
    EXPECT_EQ(o->ChaineEnMinutes(std::string("1") + c.Milliers + "500h"), 90000) << c.Locale;
    // 3725 seconds are 3600 + 2 * 60 + 5; minutes and seconds are padded to two digits, the hours
    // are not.
    EXPECT_EQ(o->DureeEnHeuresMinutesSecondes(3725.0 / 86400), "1h 02mn 05s");
    EXPECT_EQ(o->DureeEnCentiemesMinimise(90 * Minute), c.Minimise);
    o->SetFormatDuree(fdcHeuresCentiemes);
    EXPECT_EQ(o->MinutesEnChaine(90), c.Centiemes) << c.Locale;
    // The format passed here wins for this call only: the stored style stays in hundredths, which
    // the next line needs to read "1,50" as 90 minutes.
    EXPECT_EQ(o->DureeEnChaineAuFormat(90 * Minute, fdcHeuresMinutes), "1h30");
    EXPECT_EQ(o->ChaineEnMinutes(c.Centiemes), 90);
  }
}

TEST(OutilDuree, AiguillageSelonLeStyle)
{
  TLocaleEssai fr("fr_FR.UTF-8");
  TRef<IOutilDuree> o = Outil();
  // Both lengths are in minutes: 110 minutes make 110 / 55 = 2,00 sequences and 110 / 10 = 11,00
  // places.
  o->SetDureeSequence(55);
  o->SetDureePlace(10);
  o->SetNombrePlace(0);
  EXPECT_EQ(o->DureeSequence(), 55);
  // As a time of day, sequences fall back to hours and minutes, and the fdcPersonnalise style has
  // no text at all.
  struct Cas
  {
    TypeFormatDureeEnChaine Format;
    const char* Texte;    // 110 minutes
    const char* Horaire;  // 110 minutes as a time of day
  } cas[] = {{fdcHeuresMinutes, "1h50", "1h50"},
             {fdcHeuresCentiemes, "1,83", "1,83"},
             {fdcSequences, "2,00", "1h50"},
             {fdcPersonnalise, "11,00", ""}};  // 10 minutes a place, 1 place (0 stored as 1)
  for (const auto& c : cas)
  {
    o->SetFormatDuree(c.Format);
    EXPECT_EQ(o->DureeEnChaine(110 * Minute), c.Texte) << int(c.Format);
    EXPECT_EQ(o->DureeEnChaineHoraire(110 * Minute), c.Horaire) << int(c.Format);
    TypeDuree d = 0.0;
    EXPECT_EQ(o->TryChaineEnDuree(c.Texte, d), nullptr) << int(c.Format);
    // 1,83 hours are 109.8 minutes, yet 110 is expected well within the tolerance: reading
    // hundredths has to come back to the whole minute, or a displayed value would drift when it is
    // read again.
    EXPECT_NEAR(double(d), 110 * Minute, 1e-9) << int(c.Format);
  }
  // Places: the horaire parse succeeds and leaves the duration as it was.
  TypeDuree d = 7.0;
  // The loop leaves its last style set, fdcPersonnalise, and this check relies on that row staying
  // last.
  EXPECT_EQ(o->TryChaineEnDureeHoraire("n'importe quoi", d), nullptr);
  EXPECT_EQ(double(d), 7.0);
  // A style outside the four: empty texts and a parse that changes nothing.
  o->SetFormatDuree(static_cast<TypeFormatDureeEnChaine>(9));
  EXPECT_EQ(o->DureeEnChaine(Heure), "");
  // A null result therefore does not prove that the duration was written; it still holds the 7.0
  // set above.
  EXPECT_EQ(o->TryChaineEnDuree("1h", d), nullptr);
  EXPECT_EQ(double(d), 7.0);
  EXPECT_EQ(o->DureeEnChaineAuFormat(Heure, static_cast<TypeFormatDureeEnChaine>(9)), "");
}

TEST(OutilDuree, MinutesEtErreurs)
{
  TRef<IOutilDuree> o = Outil();
  bool erreur = false;
  EXPECT_EQ(o->TryChaineEnMinutes("2h05", erreur), 125);
  EXPECT_FALSE(erreur);
  // 75 is not a valid count of minutes. The 0 returned could also be a real duration, so only the
  // flag tells the two apart.
  EXPECT_EQ(o->TryChaineEnMinutes("2h75", erreur), 0);
  EXPECT_TRUE(erreur);
  // This form has no flag: an unreadable text and a zero duration give the same 0.
  EXPECT_EQ(o->ChaineEnMinutes("abc"), 0);
  TypeDuree d = 0.0;
  // The failure comes back as an object, not as an exception; a bare "90" is taken as minutes and
  // exceeds what an hour holds.
  const TRef<IErreur> e = o->TryChaineEnDureeHeuresEtMinutes("90", d);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetMessage(),
            "Impossible de convertir en durée la chaîne \"90\". Nombre de minutes incorrect \"90\".");
  // A failed parse overwrites the 0.0 given at the start with the undefined duration.
  EXPECT_TRUE(d.EstIndefinie());
  EXPECT_EQ(o->MinutesEnHeuresEtMinutes(-75), "- 1h15");
  EXPECT_EQ(o->UnitesEnChaine(3, 2), "1h30") << "3 half-hours";
  EXPECT_EQ(o->ProduitEnChaine(3, 0.5 * Heure), "1h30");
  // The second argument is the number of units in an hour: 1.5 hours times 4 is 6, and the next
  // line goes the other way.
  EXPECT_EQ(o->DureeEnUnites(90 * Minute, 4), 6) << "quarters of an hour";
  EXPECT_NEAR(double(o->UnitesEnDuree(6, 4)), 90 * Minute, 1e-15);
  EXPECT_EQ(o->DureePourDebogage(1.5), "1.5 soit 1 jour 12 heures");
}

TEST(OutilDuree, PasEtArrondis)
{
  TRef<IOutilDuree> o = Outil();
  // 10 / 3 is 3.33, hence 3 downwards and 4 upwards, while an exact 9 / 3 stays at 3 even when
  // rounding up. PAS_AU_MOINS_UN keeps the sign, so -0.5 becomes -1 and not 1.
  struct Cas
  {
    double A, Pas;
    std::uint8_t Options;
    std::int32_t Attendu;
  } cas[] = {
      {10, 3, PAS_ARRONDI_INFERIEUR, 3},
      {10, 3, PAS_ARRONDI_SUPERIEUR, 4},
      {10, 3, PAS_ARRONDI_INFERIEUR | PAS_ARRONDI_SUPERIEUR, 3},  // down wins
      {10, 3, 0, 3},
      {9, 3, 0, 3},
      {9, 3, PAS_ARRONDI_SUPERIEUR, 3},
      {0.5, 1, PAS_AU_MOINS_UN, 1},
      {0.5, 1, PAS_ARRONDI_INFERIEUR, 0},
      {-0.5, 1, PAS_AU_MOINS_UN, -1},
      {1.0 / 24, 20.0 / 1440, PAS_ARRONDI_INFERIEUR, 3},  // 2.9999999999999996
      {1e12, 1, PAS_ARRONDI_SUPERIEUR, 2147483647},
  };
  // One hour over 20 minutes comes out just under 3 in floating point and must still count as 3
  // when rounding down, which a plain floor would turn into 2. A quotient of 1e12 stops at the
  // largest 32-bit integer.
  for (const auto& c : cas)
    EXPECT_EQ(o->NombreDePas(c.A, c.Pas, c.Options), c.Attendu) << c.A << " / " << c.Pas << " options " << int(c.Options);
  // Four steps of 3, from the same 3.33 rounded up.
  EXPECT_DOUBLE_EQ(o->ArrondirAuPas(10, 3, PAS_ARRONDI_SUPERIEUR), 12);
  // The product comes first: 5 * 2 = 10, then 10 / 3 rounded up.
  EXPECT_EQ(o->NombreDePasDuProduit(5, 2, 3, PAS_ARRONDI_SUPERIEUR), 4);
  // 50 minutes in 20-minute steps: rounded down to 40, twice 2 steps.
  EXPECT_EQ(o->DoubleDuNombreDePas(50.0 / 60, 20 * Minute), 4);
  EXPECT_EQ(o->DoubleDuNombreDePas(5.0 / 60, 20 * Minute), 2) << "at least one step";
  EXPECT_EQ(o->NombreDeFois(Heure, 20 * Minute), 3);
  EXPECT_DOUBLE_EQ(o->Multiplier(3, 0.25), 0.75);
  EXPECT_DOUBLE_EQ(o->Somme({Heure, 2 * Heure, -Heure}), 2 * Heure);
  EXPECT_EQ(double(o->Somme({})), 0.0);
}

TEST(OutilDuree, TrierDurees)
{
  TRef<IOutilDuree> o = Outil();
  const TypeTableauDurees entree{3.0, 1.0, 2.0};
  // Copies the durations to plain doubles so that the comparison is exact and shows the order of
  // values the sort itself takes as equal.
  auto valeurs = [](const TypeTableauDurees& T) {
    std::vector<double> r;
    for (TypeDuree d : T) r.push_back(d);
    return r;
  };
  EXPECT_EQ(valeurs(o->TrierDurees(entree, true)), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(valeurs(o->TrierDurees(entree, false)), (std::vector<double>{3, 2, 1}));
  EXPECT_EQ(valeurs(entree), (std::vector<double>{3, 1, 2})) << "the input is left alone";
  // Within the tolerance two durations are equal: their order is kept.
  const double a = 1.0, b = 1.0 + 1e-13;
  // b is larger than a by 1e-13 only and stays ahead of it, as in the input; a sort on the raw
  // numbers would put a first.
  EXPECT_EQ(valeurs(o->TrierDurees({b, a, 0.5}, true)), (std::vector<double>{0.5, b, a}));
  EXPECT_TRUE(o->TrierDurees({}, true).empty());
}

TEST(SaisieHoraire, HeuresEtMinutes)
{
  using S = TSaisieHoraire;
  // Min and Max are in days. A bare number is read by its shape and the limits: "8" is hours, "05"
  // is 5 minutes, "830" is 8h30 under a 24-hour limit, but "150" is 150 hours when the limit is
  // 200. "24" is refused against a maximum of 24 hours, while "0" passes a minimum of 0.
  struct Cas
  {
    const char* Texte;
    double Min, Max;
    S::TypeErreurSaisieHoraire Erreur;
    double Minutes;  // when esAucune
  } cas[] = {
      {"8", 0, 24 * Heure, S::esAucune, 480},      {"12", 0, 24 * Heure, S::esAucune, 720},
      {"830", 0, 24 * Heure, S::esAucune, 510},    {"0830", 0, 24 * Heure, S::esAucune, 510},
      {"05", 0, 24 * Heure, S::esAucune, 5},       {"8h30", 0, 24 * Heure, S::esAucune, 510},
      {"8:30", 0, 24 * Heure, S::esAucune, 510},   {"8 30", 0, 24 * Heure, S::esAucune, 510},
      {" +8h30 ", 0, 24 * Heure, S::esAucune, 510}, {"- 1", -2 * Heure, 24 * Heure, S::esAucune, -60},
      {"0", 0, 24 * Heure, S::esAucune, 0},        {"150", 0, 200 * Heure, S::esAucune, 150 * 60},
      {"8h75", 0, 24 * Heure, S::esFormatInvalide, 0}, {"1 2 3", 0, 24 * Heure, S::esFormatInvalide, 0},
      {"24", 0, 24 * Heure, S::esDureeHorsLimite, 0},  {"-1", 0, 24 * Heure, S::esDureeHorsLimite, 0},
      {"", 0, 24 * Heure, S::esFormatInvalide, 0},     {"abc", 0, 24 * Heure, S::esFormatInvalide, 0},
      {"-", 0, 24 * Heure, S::esFormatInvalide, 0},    {"35204650", 0, 24 * Heure, S::esDureeHorsLimite, 0},
      {"8h35204650", 0, 24 * Heure, S::esDureeHorsLimite, 0},
  };
  for (const auto& c : cas)
  {
    // A starting value that no row expects, so a successful parse that wrote nothing would show up
    // below.
    TypeDuree d = 99.0;
    EXPECT_EQ(S::ValiderSaisie(c.Texte, {}, c.Min, c.Max, 0.0, d), c.Erreur) << "'" << c.Texte << "'";
    if (c.Erreur == S::esAucune)
    {
      EXPECT_NEAR(double(d) * 1440, c.Minutes, 1e-9) << "'" << c.Texte << "'";
    }
  }
}

TEST(SaisieHoraire, DecimalesEtSequences)
{
  using S = TSaisieHoraire;
  // The decimal comma and the decimal point are both accepted under either locale.
  for (const char* locale : {"fr_FR.UTF-8", "en_US.UTF-8"})
  {
    TLocaleEssai l(locale);
    for (const char* texte : {"1,5", "1.5", " 1.5"})
    {
      TypeDuree d = 0.0;
      EXPECT_EQ(S::ValiderSaisie(texte, {SD_EnCentieme}, 0.0, 1.0, 0.0, d), S::esAucune) << texte << " " << locale;
      EXPECT_NEAR(double(d) * 1440, 90, 1e-9) << texte;
    }
    TypeDuree d = 0.0;
    // In hundredths the text must be a bare number; the "h" makes it a format error.
    EXPECT_EQ(S::ValiderSaisie("1,5h", {SD_EnCentieme}, 0.0, 1.0, 0.0, d), S::esFormatInvalide) << locale;
    // The fifth argument is the length of a sequence: -2.5 * 55 minutes is -137.5, inside the
    // limits of one day either way.
    EXPECT_EQ(S::ValiderSaisie("-2,5", {SD_EnSequence}, -1.0, 1.0, 55 * Minute, d), S::esAucune) << locale;
    EXPECT_NEAR(double(d) * 1440, -137.5, 1e-9);
    EXPECT_EQ(S::ValiderSaisie("30", {SD_EnCentieme}, 0.0, 1.0, 0.0, d), S::esDureeHorsLimite) << "30 h past a day";
  }
}

// The console application's build registers the tool, its finish removes it.
TEST(OutilDuree, RecenseDansLeDictionnaireEtRetire)
{
  TLocaleEssai fr("fr_FR.UTF-8");
  TDictionnaireExtensions dictionnaire;
  RecenserOutilDuree(dictionnaire);
  // Starts null and is filled by the lookup, which takes the interface wanted from the type of the
  // reference.
  TRef<IOutilDuree> o;
  ASSERT_TRUE(dictionnaire.TryGetExtension(o));
  EXPECT_EQ(o->MinutesEnChaine(90), "1h30");
  RetirerOutilDuree(dictionnaire);
  TRef<IOutilDuree> apres;
  EXPECT_FALSE(dictionnaire.TryGetExtension(apres));
  EXPECT_EQ(o->MinutesEnChaine(30), "0h30") << "a holder keeps its own reference";
}
}  // namespace outil_duree_test
