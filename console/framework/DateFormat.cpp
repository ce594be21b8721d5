/*
 * Reads typed dates and writes dates according to the regional settings, which are fetched again
 * on each call. Reading cuts the text at the date separator into up to three numbers, then assigns
 * them by the order of the letters in the short date format. Writing starts from a short date
 * picture, adds or removes parts according to the options, and expands it token by token.
 */
#include "console/framework/DateFormat.h"

#include <cmath>

#include "console/framework/Times.h"
#include "framework/core/Dates.h"
#include "framework/core/Format.h"
#include "framework/core/ParametresRegionaux.h"

bool TryChaineEnMot(const std::string& ATexte, std::uint16_t& AValeur)
{
  std::size_t i = 0;
  while (i < ATexte.size() && ATexte[i] == ' ') ++i;
  bool negatif = false;
  if (i < ATexte.size() && (ATexte[i] == '+' || ATexte[i] == '-')) negatif = ATexte[i++] == '-';
  std::int64_t v = 0;
  const std::size_t debut = i;
  // Leaving the loop early keeps v from overflowing; i then still points at a digit, so the test
  // below rejects the text.
  for (; i < ATexte.size() && ATexte[i] >= '0' && ATexte[i] <= '9'; ++i)
    if ((v = v * 10 + (ATexte[i] - '0')) > 2147483648LL) break;
  // Trailing characters, spaces included, are refused. The accepted range is that of a signed
  // 32-bit integer, not of 16 bits.
  if (i == debut || i != ATexte.size() || v > (negatif ? 2147483648LL : 2147483647LL))
  {
    AValeur = 0;
    return false;
  }
  // Only the low 16 bits remain: 65537 gives 1 and -1 gives 65535, both with true.
  AValeur = static_cast<std::uint16_t>(negatif ? -v : v);
  return true;
}

bool DecomposerDate(const std::string& ATexte, std::uint16_t& AAnnee, std::uint16_t& AMois, std::uint16_t& AJour)
{
  const auto p = ParametresRegionaux();
  const char sep = p->SeparateurDate;
  const std::size_t s1 = ATexte.find(sep);
  const std::size_t s2 = s1 == std::string::npos ? std::string::npos : ATexte.find(sep, s1 + 1);
  std::uint16_t n1 = 0, n2 = 0, n3 = 0;
  // The order of the tests matters: a position is used only once its separator is known to exist.
  // "12/03" with separator '/' gives 12, 3 and 0.
  if (TryChaineEnMot(ATexte.substr(0, s1), n1) && s1 != std::string::npos &&
      TryChaineEnMot(ATexte.substr(s1 + 1, s2 == std::string::npos ? std::string::npos : s2 - s1 - 1), n2) &&
      s2 != std::string::npos)
    TryChaineEnMot(ATexte.substr(s2 + 1), n3);
  if (n1 == 0) return false;

  std::string format;
  for (char c : p->FormatDateCourte) format += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  const auto y = format.find('y'), m = format.find('m'), d = format.find('d');
  std::uint16_t annee, mois, jour;
  // With "dd/mm/yyyy" the letters are at d=0, m=3, y=6, so 12/03/2024 is read as day 12, month 3.
  // An order matching neither test is read as month, day, year.
  if (y < m && m < d)
    annee = n1, mois = n2, jour = n3;
  else if (d < m && m < y)
    jour = n1, mois = n2, annee = n3;
  else
    mois = n1, jour = n2, annee = n3;
  // A missing day becomes 1 and 45 becomes 31, whereas a month of 0 is kept so the caller can see
  // it was not given.
  AJour = jour < 1 ? 1 : jour > 31 ? 31 : jour;
  AMois = mois == 0 ? 0 : mois > 12 ? 12 : mois;
  AAnnee = annee;
  return true;
}

std::string HeureAvecCaractereHeure(TDateTime AValeur) { return TCustomTime::FormatHeure(AValeur); }

namespace
{
// The picture's tokens: dddd, ddd, dd, d, mmmm, mmm, mm, m, yyyy, yy; other characters as they are.
std::string FormaterDate(const std::string& AImage, TDateTime AValeur, const TParametresRegionaux& AParametres)
{
  const std::int64_t ms =
      DateTimeVersMillisecondesUtc(TDateTime(std::floor(AValeur)), true);
  const TSystemTime t = MillisecondesVersSystemTime(ms);
  auto deux = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string r;
  for (std::size_t i = 0; i < AImage.size();)
  {
    const char c = AImage[i];
    // The length of the run of equal letters selects the token.
    std::size_t n = 1;
    while (i + n < AImage.size() && AImage[i + n] == c) ++n;
    if (c == 'd')
    {
      r += n >= 4 ? AParametres.NomsJoursLongs[t.JourSemaine]
           : n == 3 ? AParametres.NomsJoursCourts[t.JourSemaine]
           : n == 2 ? deux(t.Jour)
                    : std::to_string(t.Jour);
      // At most four letters are consumed, so a longer run continues as a new token.
      i += std::min<std::size_t>(n, 4);
    }
    else if (c == 'm')
    {
      // Months count from 1, the name tables from 0.
      r += n >= 4 ? AParametres.NomsMoisLongs[t.Mois - 1]
           : n == 3 ? AParametres.NomsMoisCourts[t.Mois - 1]
           : n == 2 ? deux(t.Mois)
                    : std::to_string(t.Mois);
      i += std::min<std::size_t>(n, 4);
    }
    else if (c == 'y')
    {
      const std::string a = std::to_string(t.Annee);
      // "yyyy" pads to four digits, 987 giving "0987"; "yy" turns 2005 into "05".
      r += n >= 3 ? std::string(a.size() < 4 ? 4 - a.size() : 0, '0') + a : deux(t.Annee % 100);
      i += n >= 3 ? std::min<std::size_t>(n, 4) : 2;
    }
    else
    {
      r += c;
      ++i;
    }
  }
  return r;
}
}  // namespace

std::string DateEnChaine(TDateTime AValeur, TypeDateTimeFormat AOptions)
{
  const auto p = ParametresRegionaux();
  std::string image, masque, vide;
  FormatsDateCourte(image, masque, vide);
  if (AOptions.Contient(dfPrefixeNomJour))
    image = "ddd " + image;
  else if (AOptions.Contient(dfPrefixeNomJourLong))
    image = "dddd " + image;
  const std::string sep(1, p->SeparateurDate);
  if (AOptions.Contient(dfAnnee2Digits))
  {
    const std::size_t a = image.find("yyyy");
    if (a != std::string::npos) image.replace(a, 4, "yy");
  }
  else if (!AOptions.Contient(dfAnnee4Digits))
  {
    // The year goes together with one adjoining separator, hence five characters: with '/',
    // "dd/mm/yyyy" becomes "dd/mm" and "yyyy/mm/dd" becomes "mm/dd".
    std::size_t a = image.find(sep + "yyyy");
    if (a == std::string::npos) a = image.find("yyyy" + sep);
    if (a != std::string::npos) image.erase(a, 5);
  }
  std::string r = FormaterDate(image, AValeur, *p);
  // The time is joined to the finished text, so its characters are not read as picture tokens.
  if (AOptions.Contient(dfAvecHeures))
    r = Format("%s %s %s", {r, LoadResString(DateFormat_RS_ALHeure), HeureAvecCaractereHeure(AValeur)});
  return r;
}
