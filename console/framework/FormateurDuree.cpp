/*
 * Writes durations as text and reads them back in several notations: hours with minutes and
 * seconds, decimal hours, hundredths of an hour, counts of parts of a fixed length, and a form for
 * debugging. The notations with units share LireDureeHoraire, which consumes the text one number
 * and its unit at a time; the others rely on EssayerTexteEnDouble. A reader returns null on
 * success, or else an error object with the duration set to NaN. The decimal separator comes from
 * the regional settings, except in the debugging form, which uses a dot.
 */
#include "console/framework/FormateurDuree.h"

#include <cmath>
#include <cstdlib>

#include "console/framework/FormatNombre.h"
#include "framework/core/Chaines.h"
#include "framework/core/ParametresRegionaux.h"

KV_CLASSE_IMPL(TErreurChaineEnDuree)

namespace
{
const std::u32string Chiffres = U"0123456789";

// The detail follows the general sentence after a blank; an empty one leaves that sentence alone.
std::string Message(const std::string& AChaine, const std::string& ADetail)
{
  std::string m = Format(LoadResString(FormateurDuree_RS_ErreurChaineEnDuree_S), {AChaine});
  if (!ADetail.empty()) m += " " + ADetail;
  return m;
}

// Upper then lower case (user's linguistic casing) of each text, as a set of characters.
std::u32string Masque(std::initializer_list<const std::string*> ATextes)
{
  // Both casings go in because the reader accepts characters one by one. Whether the accepted
  // letters form a known unit is decided afterwards by EgalSansCasse.
  std::u32string r;
  for (const std::string* t : ATextes) r += Utf8VersUtf32(MajusculesLocale(*t)) + Utf8VersUtf32(MinusculesLocale(*t));
  return r;
}

bool EgalSansCasse(const std::string& A, const std::string& B) { return MinusculesLocale(A) == MinusculesLocale(B); }

std::string Negatif(const std::string& ATexte)
{
  return Format(LoadResString(FormateurDuree_RS_FormatDureeNegative_S), {ATexte});
}

// The integer of a run of digits; 0 when it does not fit a 32-bit integer.
std::int64_t EntierDe(const std::u32string& AChiffres)
{
  std::int64_t v = 0;
  for (char32_t c : AChiffres)
  {
    v = v * 10 + (c - U'0');
    // Leaves before v can overflow 64 bits. An empty run gives 0 as well, so "h30" reads as zero
    // hours and 30 when the unit of hours is "h".
    if (v > 2147483647) return 0;
  }
  return v;
}

std::string SeparateurDecimal() { return ParametresRegionaux()->SeparateurDecimal; }

// The number of decimals of a picture such as "0.00".
int DecimalesDuMasque(const std::string& AMasque)
{
  // The dot belongs to the picture, not to the user's separator: "0.00" gives 4 - 1 - 1 = 2.
  const std::size_t p = AMasque.find('.');
  return p == std::string::npos ? 0 : static_cast<int>(AMasque.size() - p - 1);
}

// The hours-based readers; AUniteSecondes is nullptr for hours and minutes.
TRef<IErreur> LireDureeHoraire(const std::string& AChaine, const std::string& AUniteHeures,
                               const std::string& AUniteMinutes, const std::string* AUniteSecondes,
                               const std::u32string& AMasqueUnites, const std::u32string& AMasqueSeparateur,
                               TypeDuree& ADuree)
{
  // Works on code points, so that a separator or unit outside ASCII is compared as whole
  // characters. Positions count from 1, which leaves 0 to mean "none".
  const std::u32string t = Utf8VersUtf32(AChaine);
  const std::int32_t n = static_cast<std::int32_t>(t.size());
  auto car = [&t](std::int32_t APos) { return t[static_cast<std::size_t>(APos - 1)]; };
  auto avant = [&t](std::int32_t APos) { return Utf32VersUtf8(t.substr(0, static_cast<std::size_t>(APos - 1))); };
  // Blanks and opening parentheses are passed over on both sides of the sign: with "h" for hours
  // and no seconds, "-(1h30)" reads as -90 minutes.
  std::int32_t pos = 1;
  while (pos <= n && (car(pos) == U' ' || car(pos) == U'(')) ++pos;
  std::u32string signe;
  while (pos <= n && (car(pos) == U'+' || car(pos) == U'-')) signe += car(pos++);
  while (pos <= n && (car(pos) == U' ' || car(pos) == U'(')) ++pos;

  std::int64_t heures = 0, minutes = 0, secondes = 0;
  // These record which parts are settled. Reading a part also settles the larger ones, so units
  // must come in falling order and none can come twice.
  bool avecHeures = false, avecMinutes = false, avecSecondes = false;
  TRef<IErreur> erreur;
  auto erreurSimple = [&] { erreur = NouveauRef<TErreurChaineEnDuree>(AChaine, std::string()); };
  // Each turn either reports an error or settles a part not settled before, which bounds the loop
  // even on a character that no mask accepts. In "1h30x" the x leaves pos in place, the next turn
  // finds an empty number without a unit, and the minutes being settled already makes it an error.
  while (!erreur && pos <= n)
  {
    std::int32_t premierSeparateur = 0;
    // Grouping characters are consumed but dropped, and the place of the first is noted: with a
    // blank as separator, "1 234h" gives 1234 and position 2.
    const std::int64_t v = EntierDe(TCustomFormateurDuree::LireCaracteres(t, Chiffres + AMasqueSeparateur, Chiffres,
                                                                          n, pos, premierSeparateur));
    while (pos <= n && car(pos) == U' ') ++pos;
    const std::string unite = Utf32VersUtf8(TCustomFormateurDuree::LireCaracteres(t, AMasqueUnites, n, pos));
    std::int32_t parenthese = 0;
    while (pos <= n && (car(pos) == U' ' || car(pos) == U')'))
    {
      // The first closing parenthesis is kept, as the error message quotes the text in front of
      // it.
      if (car(pos) == U')' && parenthese == 0) parenthese = pos;
      ++pos;
    }
    // A closing parenthesis may only end the text. This comes before the tests on the unit, so it
    // is the error reported when both are wrong.
    if (parenthese != 0 && pos <= n)
      erreur = NouveauRef<TErreurChaineEnDuree>(AChaine, LoadResString(FormateurDuree_RS_CaractereInattendu_SS),
                                                TArgs{")", avant(parenthese)});
    else if (EgalSansCasse(unite, AUniteHeures))
    {
      // Hours after minutes are refused too: "30m 2h" fails because the minutes have already set
      // avecHeures.
      if (avecHeures)
        erreurSimple();
      else
        heures = v, avecHeures = true;
    }
    else if (premierSeparateur != 0)
      // Grouping is allowed for hours only.
      erreur = NouveauRef<TErreurChaineEnDuree>(
          AChaine, LoadResString(FormateurDuree_RS_CaractereInattendu_SS),
          TArgs{Utf32VersUtf8(std::u32string(1, car(premierSeparateur))), avant(premierSeparateur)});
    else if (!AUniteSecondes)
    {
      // Without seconds, a number with no unit counts as minutes: "1h30" is 90 minutes.
      if (unite.empty() || EgalSansCasse(unite, AUniteMinutes))
      {
        // The limit of 59 holds even when no hours are given: "90" alone is refused, not turned
        // into 1 hour 30.
        if (avecMinutes) erreurSimple();
        else if (v < 60) minutes = v, avecHeures = avecMinutes = true;
        else
          erreur = NouveauRef<TErreurChaineEnDuree>(
              AChaine, LoadResString(FormateurDuree_RS_NombreDeMinutesIncorrect_D), TArgs{v});
      }
      else if (!AUniteMinutes.empty())
        erreur = NouveauRef<TErreurChaineEnDuree>(AChaine, LoadResString(FormateurDuree_RS_UniteInconnue_SSS),
                                                  TArgs{unite, AUniteHeures, AUniteMinutes});
      else
        erreur = NouveauRef<TErreurChaineEnDuree>(AChaine, LoadResString(FormateurDuree_RS_UniteInconnue_SS),
                                                  TArgs{unite, AUniteHeures});
    }
    else if (EgalSansCasse(unite, AUniteMinutes))
    {
      // Minutes need their unit here, since a bare number is taken as seconds further down: "1h 5"
      // is 1 hour and 5 seconds.
      if (avecMinutes) erreurSimple();
      else if (v < 60) minutes = v, avecHeures = avecMinutes = true;
      else
        erreur = NouveauRef<TErreurChaineEnDuree>(
            AChaine, LoadResString(FormateurDuree_RS_NombreDeMinutesIncorrect_D), TArgs{v});
    }
    else if (!unite.empty() && !EgalSansCasse(unite, *AUniteSecondes))
      erreur = NouveauRef<TErreurChaineEnDuree>(AChaine, LoadResString(FormateurDuree_RS_UniteInconnue_SSSS),
                                                TArgs{unite, AUniteHeures, AUniteMinutes, *AUniteSecondes});
    else if (avecSecondes)
      erreurSimple();
    else if (v < 60)
      secondes = v, avecHeures = avecMinutes = avecSecondes = true;
    else
      erreur = NouveauRef<TErreurChaineEnDuree>(AChaine, LoadResString(FormateurDuree_RS_NombreDeSecondesIncorrect_D),
                                                TArgs{v});
  }
  // A text that is empty or has only blanks, signs and opening parentheses did not enter the loop
  // and is refused here.
  if (!erreur && !avecHeures && !avecMinutes && !avecSecondes) erreurSimple();
  if (erreur)
  {
    ADuree = NAN;
    return erreur;
  }
  // Hours stay within 2147483647 thanks to EntierDe, so the product fits 64 bits.
  double total = static_cast<double>(heures * 60 + minutes);
  if (AUniteSecondes) total = total * 60 + static_cast<double>(secondes);
  // The sign applies to the total, so "-1h30" is -90 minutes, not -60 + 30.
  if (signe == U"-") total = -total;
  ADuree = total / (AUniteSecondes ? 86400 : 1440);
  return nullptr;
}

TRef<IErreur> ErreurSimple(const std::string& AChaine, TypeDuree& ADuree)
{
  ADuree = NAN;
  return NouveauRef<TErreurChaineEnDuree>(AChaine, std::string());
}
}  // namespace

TErreurChaineEnDuree::TErreurChaineEnDuree(const std::string& AChaine, const std::string& ADetail)
    : TErreur(Message(AChaine, ADetail))
{
}

// The detail is completed with its arguments first, then joined to the general sentence by
// Message.
TErreurChaineEnDuree::TErreurChaineEnDuree(const std::string& AChaine, std::string_view AFormatDetail, TArgs AArgs)
    : TErreur(Message(AChaine, Format(AFormatDetail, AArgs)))
{
}

// ---------------------------------------------------------------------------

std::string TCustomFormateurDuree::InsererSeparateurMilliers(const std::string& ATexte, const std::string& ASeparateur)
{
  if (ASeparateur.empty()) return ATexte;
  const std::string dec = SeparateurDecimal();
  // Only the part in front of the decimal separator is grouped, otherwise decimals would be cut
  // into threes as well. With no separator in the text, npos makes the whole of it the integral
  // part.
  const std::size_t p = dec.empty() ? std::string::npos : ATexte.find(dec);
  std::string entier = ATexte.substr(0, p);
  const std::string reste = p == std::string::npos ? std::string() : ATexte.substr(p);
  std::string signe;
  // The sign is set aside so that it does not count as a digit: "-123" has four characters and
  // would otherwise become "- 123" with a blank as separator.
  if (!entier.empty() && entier[0] == '-') signe = "-", entier.erase(0, 1);
  std::string r;
  for (std::size_t i = 0; i < entier.size(); ++i)
  {
    // The number of digits left decides: 12345 gets one separator at i = 2, where 3 are left.
    if (i > 0 && (entier.size() - i) % 3 == 0) r += ASeparateur;
    r += entier[i];
  }
  return signe + r + reste;
}

std::string TCustomFormateurDuree::EntierEnChaineAvecSeparateur(std::int64_t ANombre, const std::string& ASeparateur)
{
  return InsererSeparateurMilliers(std::to_string(ANombre), ASeparateur);
}

// Meant for a count from 0 up: 5 gives "05". The formatters below pass remainders of a magnitude,
// from 0 to 59.
std::string TCustomFormateurDuree::DeuxChiffres(std::int64_t ANombre)
{
  return (ANombre <= 9 ? "0" : "") + std::to_string(ANombre);
}

// Reads on from APosition while the characters are in AAutorises, and returns those that are also
// in AGardes. APosition ends on the first character refused, or one past the end. APremierAutre
// receives the position of the first character accepted but not returned, or 0.
std::u32string TCustomFormateurDuree::LireCaracteres(const std::u32string& ATexte, const std::u32string& AAutorises,
                                                     const std::u32string& AGardes, std::int32_t ALongueur,
                                                     std::int32_t& APosition, std::int32_t& APremierAutre)
{
  std::u32string r;
  APremierAutre = 0;
  // The bounds are checked before the text is indexed, so a position of 0 or a length beyond the
  // text ends the reading.
  while (APosition >= 1 && APosition <= ALongueur && static_cast<std::size_t>(APosition) <= ATexte.size())
  {
    const char32_t c = ATexte[static_cast<std::size_t>(APosition - 1)];
    if (AAutorises.find(c) == std::u32string::npos) break;
    if (AGardes.find(c) != std::u32string::npos)
      r += c;
    else if (APremierAutre == 0)
      APremierAutre = APosition;
    ++APosition;
  }
  return r;
}

std::u32string TCustomFormateurDuree::LireCaracteres(const std::u32string& ATexte, const std::u32string& AAutorises,
                                                     std::int32_t ALongueur, std::int32_t& APosition)
{
  std::int32_t autre = 0;
  // With one set both allowed and kept nothing is dropped, so the last output stays 0 and is not
  // needed.
  return LireCaracteres(ATexte, AAutorises, AAutorises, ALongueur, APosition, autre);
}

// ---------------------------------------------------------------------------

TFormateurDureeEnHeuresEtMinutes::TFormateurDureeEnHeuresEtMinutes(std::string AUniteHeures, std::string AUniteMinutes,
                                                                   std::string ASeparateurMilliers)
    : FUniteHeures(std::move(AUniteHeures)),
      FUniteMinutes(std::move(AUniteMinutes)),
      FSeparateurMilliers(std::move(ASeparateurMilliers)),
      FMasqueUnites(Masque({&FUniteHeures, &FUniteMinutes})),
      FMasqueSeparateurMilliers(Masque({&FSeparateurMilliers}))
{
}

std::string TFormateurDureeEnHeuresEtMinutes::DureeEnChaine(TypeDuree ADuree)
{
  // Undefined and infinite durations have no text in this notation, and the empty text returned is
  // one the reader refuses.
  if (ADuree.EstIndefinie() || ADuree.EstInfinie()) return {};
  // The whole duration is rounded once, then split: 59.7 minutes become 60 and give 1 hour 00, not
  // 0 hours 60. The magnitude is used so that quotient and remainder are both positive.
  const std::int64_t m = std::llabs(ADuree.EnNombreDUnites(1440));
  const std::string t = EntierEnChaineAvecSeparateur(m / 60, FSeparateurMilliers) + FUniteHeures + DeuxChiffres(m % 60) +
                        FUniteMinutes;
  // The sign is judged on the duration before rounding: minus 10 seconds takes the negative form
  // around zero hours and minutes.
  return ADuree.EstNegative() ? Negatif(t) : t;
}

TRef<IErreur> TFormateurDureeEnHeuresEtMinutes::TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree)
{
  // The null pointer selects the reading without seconds, where a bare number counts as minutes.
  return LireDureeHoraire(AChaine, FUniteHeures, FUniteMinutes, nullptr, FMasqueUnites, FMasqueSeparateurMilliers,
                          ADuree);
}

TFormateurDureeEnHeuresEtMinutesEtSecondes::TFormateurDureeEnHeuresEtMinutesEtSecondes(std::string AUniteHeures,
                                                                                       std::string AUniteMinutes,
                                                                                       std::string AUniteSecondes,
                                                                                       std::string ASeparateurMilliers)
    : FUniteHeures(std::move(AUniteHeures)),
      FUniteMinutes(std::move(AUniteMinutes)),
      FUniteSecondes(std::move(AUniteSecondes)),
      FSeparateurMilliers(std::move(ASeparateurMilliers)),
      FMasqueUnites(Masque({&FUniteHeures, &FUniteMinutes, &FUniteSecondes})),
      FMasqueSeparateurMilliers(Masque({&FSeparateurMilliers}))
{
}

std::string TFormateurDureeEnHeuresEtMinutesEtSecondes::DureeEnChaine(TypeDuree ADuree)
{
  if (ADuree.EstIndefinie() || ADuree.EstInfinie()) return {};
  const std::int64_t s = std::llabs(ADuree.EnNombreDUnites(86400));
  // 3725 seconds split into 3725 / 3600 = 1, 125 / 60 = 2 and 3725 % 60 = 5, written "1h 02m 05s"
  // with those units.
  const std::string t = EntierEnChaineAvecSeparateur(s / 3600, FSeparateurMilliers) + FUniteHeures + " " +
                        DeuxChiffres(s % 3600 / 60) + FUniteMinutes + " " + DeuxChiffres(s % 60) + FUniteSecondes;
  return ADuree.EstNegative() ? Negatif(t) : t;
}

TRef<IErreur> TFormateurDureeEnHeuresEtMinutesEtSecondes::TryChaineEnDuree(const std::string& AChaine,
                                                                           TypeDuree& ADuree)
{
  // Giving the unit of seconds changes the meaning of a bare number from minutes to seconds and
  // the divisor from 1440 to 86400.
  return LireDureeHoraire(AChaine, FUniteHeures, FUniteMinutes, &FUniteSecondes, FMasqueUnites,
                          FMasqueSeparateurMilliers, ADuree);
}

// ---------------------------------------------------------------------------

TFormateurDureeEnNombreDecimalDHeures::TFormateurDureeEnNombreDecimalDHeures(std::string ASeparateurMilliers)
    : FSeparateurMilliers(std::move(ASeparateurMilliers)), FMasqueSeparateurMilliers(Masque({&FSeparateurMilliers}))
{
}

std::string TFormateurDureeEnNombreDecimalDHeures::DureeEnChaine(TypeDuree ADuree)
{
  if (ADuree.EstIndefinie() || ADuree.EstInfinie()) return {};
  // The resource text only settles how many decimals are shown; its dot is not what gets written.
  const int decimales = DecimalesDuMasque(LoadResString(FormateurDuree_RS_FormatNombreDecimalDHeures));
  // FormaterDecimal is called without a thousands separator because the grouping uses this
  // formatter's own, which may differ from the user's.
  return InsererSeparateurMilliers(FormaterDecimal(ADuree * 24, decimales, SeparateurDecimal()), FSeparateurMilliers);
}

TRef<IErreur> TFormateurDureeEnNombreDecimalDHeures::TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree)
{
  std::string t = AChaine;
  // Separators are removed wherever they stand, without checking the groups of three. An empty one
  // must be kept out: find would match it at once each time, erase would remove nothing, and the
  // loop would not end.
  if (!FSeparateurMilliers.empty())
    for (std::size_t p = t.find(FSeparateurMilliers); p != std::string::npos; p = t.find(FSeparateurMilliers, p))
      t.erase(p, FSeparateurMilliers.size());
  double heures = 0;
  // The error quotes the text as received, not the one stripped of its separators.
  if (!EssayerTexteEnDouble(t, SeparateurDecimal(), heures)) return ErreurSimple(AChaine, ADuree);
  ADuree = heures / 24;
  return nullptr;
}

std::string TFormateurDureeEnHeuresEtCentiemes::DureeEnChaine(TypeDuree ADuree)
{
  // Moving to the grid of hundredths first makes 1 minute 0.02 hour rather than 0.01666. NaN and
  // infinities pass through the conversion and meet the test in the called method.
  return TFormateurDureeEnNombreDecimalDHeures::DureeEnChaine(ADuree.MinutesEnCentiemes());
}

TRef<IErreur> TFormateurDureeEnHeuresEtCentiemes::TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree)
{
  TRef<IErreur> e = TFormateurDureeEnNombreDecimalDHeures::TryChaineEnDuree(AChaine, ADuree);
  // Back to the grid of minutes, on success only: 0.02 hour becomes 1 minute instead of 1.2.
  if (!e) ADuree = ADuree.CentiemesEnMinutes();
  return e;
}

std::string TFormateurDureeEnHeuresEtCentiemesMinimise::DureeEnChaine(TypeDuree ADuree)
{
  if (ADuree.EstIndefinie() || ADuree.EstInfinie()) return {};
  // The count is a whole number of hundredths, and the short form drops trailing zeros: 90 minutes
  // are 150 hundredths, written as 1.5 with the user's separator.
  return DoubleEnTexteCourt(static_cast<double>(ADuree.EnCentiemesDHeure()) / 100, SeparateurDecimal());
}

// ---------------------------------------------------------------------------

namespace
{
std::string NombreDeParts(TypeDuree ADuree, double ADiviseur)
{
  const auto p = ParametresRegionaux();
  // NaN and infinities need no test of their own, as FormaterDecimal has a text for them. 90
  // minutes in parts of 45 give 2, shown with two decimals.
  return FormaterDecimal(ADuree * 1440 / ADiviseur, 2, p->SeparateurDecimal, p->SeparateurMilliers);
}

TRef<IErreur> LireNombreDeParts(const std::string& AChaine, double AMinutesParPart, TypeDuree& ADuree)
{
  double n = 0;
  if (!EssayerTexteEnDouble(AChaine, SeparateurDecimal(), n)) return ErreurSimple(AChaine, ADuree);
  // The result is a whole number of minutes: half a part of 45 minutes is 22.5 and gives 22, one
  // and a half is 67.5 and gives 68.
  ADuree = std::nearbyint(n * AMinutesParPart) / 1440;  // ties to even
  return nullptr;
}
}  // namespace

// FDureeSequence is the length of a part in minutes, and the reader must multiply by the same
// value that divides here.
std::string TFormateurDureeEnSequences::DureeEnChaine(TypeDuree ADuree) { return NombreDeParts(ADuree, FDureeSequence); }

TRef<IErreur> TFormateurDureeEnSequences::TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree)
{
  return LireNombreDeParts(AChaine, FDureeSequence, ADuree);
}

std::string TFormateurDureeEnPlaces::DureeEnChaine(TypeDuree ADuree)
{
  // A part lasts FDureePlace times FNombrePlace minutes. The cast comes first so that the product
  // is computed in floating point, and the reader below has to use the same product.
  return NombreDeParts(ADuree, static_cast<double>(FDureePlace) * FNombrePlace);
}

TRef<IErreur> TFormateurDureeEnPlaces::TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree)
{
  return LireNombreDeParts(AChaine, static_cast<double>(FDureePlace) * FNombrePlace, ADuree);
}

// ---------------------------------------------------------------------------

namespace
{
// The leading blank lets the pieces be joined as they are, and the empty text for zero makes
// unused units vanish from the sentence.
std::string LibelleQuantite(std::int64_t ANombre, const char* ASingulier, const char* APluriel)
{
  if (ANombre == 0) return {};
  if (ANombre == 1) return std::string(" 1 ") + ASingulier;
  return " " + std::to_string(ANombre) + " " + APluriel;
}
}  // namespace

std::string TFormateurDureePourDebogage::DureeEnChaine(TypeDuree ADuree)
{
  if (ADuree.EstIndefinie()) return "NAN";
  if (ADuree.EstPlusInfini()) return "+ infini";
  if (ADuree.EstMoinsInfini()) return "- infini";
  // The count of days comes first and unrounded, as it is the part TryChaineEnDuree reads back;
  // what follows is for people only.
  std::string r = DoubleEnTexteCourt(ADuree, ".");
  if (std::fabs(ADuree) > 104249991.37431702) return r + " jours";  // beyond 2^53 milliseconds
  r += " soit";
  std::int64_t ms = ADuree.EnNombreDUnites(86400000);
  // Durations that round to zero stop here, since every quantity below would be empty and the text
  // would end on "soit".
  if (ms == 0) return r + " 0 milliseconde";
  // Dividing a negative count would give negative quantities, so the sign is written once and the
  // magnitude is split.
  if (ADuree.EstNegative())
  {
    r += "- ";
    ms = std::llabs(ms);
  }
  r += LibelleQuantite(ms / 86400000, "jour", "jours");
  // The remainder takes off what the larger unit has counted: 90061001 gives 1 day, 1 hour, 1
  // minute, 1 second and 1 millisecond.
  r += LibelleQuantite(ms / 3600000 % 24, "heure", "heures");
  r += LibelleQuantite(ms / 60000 % 60, "minute", "minutes");
  r += LibelleQuantite(ms / 1000 % 60, "seconde", "secondes");
  r += LibelleQuantite(ms % 1000, "milliseconde", "millisecondes");
  return r;
}

TRef<IErreur> TFormateurDureePourDebogage::TryChaineEnDuree(const std::string& AChaine, TypeDuree& ADuree)
{
  double v = 0;
  // The special texts are compared whole, before the cut at the first blank, which would leave
  // only "+" of "+ infini".
  if (AChaine == "NAN")
    v = NAN;
  else if (AChaine == "+ infini")
    v = INFINITY;
  else if (AChaine == "- infini")
    v = -INFINITY;
  else if (!EssayerTexteEnDouble(AChaine.substr(0, AChaine.find(' ')), ".", v))
    return ErreurSimple(AChaine, ADuree);
  // Only the text in front of the first blank was read, so "1.5 soit 1 jour 12 heures" gives 1.5
  // and a plain "1.5" is read whole.
  ADuree = v;
  return nullptr;
}
