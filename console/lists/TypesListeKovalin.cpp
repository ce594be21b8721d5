/*
 * Describes what a list cell shows and turns it into text. Factories fill a TypeInfosCell with a
 * drawing kind in FDrawCell and the fields that kind uses; ToString later picks its formatting
 * from that kind and keeps the result in the cell. CreateDepuisChaine goes the other way: it
 * guesses a kind from plain text with the local parsers for dates and times and the regional
 * separators. Dates and times are held as days in a double. TypeInfoCumul::CreateLevel prepares
 * the description of a grouping line.
 */
#include "console/lists/TypesListeKovalin.h"

#include <cmath>
#include <cstdio>

#include "console/framework/FormatNombre.h"
#include "console/framework/Times.h"
#include "console/html/KVDrawHTML.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "framework/core/ParametresRegionaux.h"

KV_CLASSE_IMPL(EInvalidListOperation)

namespace
{
bool EstChiffre(char c) { return c >= '0' && c <= '9'; }

// A negative precision counts as no decimals.
std::string TexteNombre(double AValeur, std::int32_t APrecision)
{
  return FormaterDecimal(AValeur, APrecision < 0 ? 0 : APrecision, ParametresRegionaux()->SeparateurDecimal);
}

// Days since 30/12/1899 of a date of the proleptic Gregorian calendar.
double JoursDepuisOrigine(std::int32_t AAnnee, std::int32_t AMois, std::int32_t AJour)
{
  // The year is counted from March, so January and February belong to the previous one and the
  // leap day falls at its end.
  const std::int32_t a = AAnnee - (AMois <= 2 ? 1 : 0);
  // C++ division truncates toward zero; taking 399 off first rounds negative years down, which
  // keeps ade between 0 and 399.
  const std::int32_t ere = (a >= 0 ? a : a - 399) / 400;
  const std::int32_t ade = a - ere * 400;
  // Days before the month, counted from March: April gives (153 * 1 + 2) / 5 = 31 and May (153 * 2
  // + 2) / 5 = 61.
  const std::int32_t jda = (153 * (AMois + (AMois > 2 ? -3 : 9)) + 2) / 5 + AJour - 1;
  const std::int32_t jde = ade * 365 + ade / 4 - ade / 100 + jda;
  // A 400-year cycle has 146097 days. For 1/1/1970, ere is 4, ade 369, jda 306 and jde 135080, so
  // the sum is 0 and the result 25569, the distance from 30/12/1899.
  const std::int64_t jours1970 = static_cast<std::int64_t>(ere) * 146097 + jde - 719468;
  return static_cast<double>(jours1970 + 25569);
}

bool EntierPositif(const std::string& ATexte, std::int32_t& AValeur)
{
  // Four digits at most keep the value within 9999, so the sum cannot overflow. Signs and blanks
  // are refused by the digit test. On a refused character AValeur may already hold a partial
  // value.
  if (ATexte.empty() || ATexte.size() > 4) return false;
  AValeur = 0;
  for (char c : ATexte)
  {
    if (!EstChiffre(c)) return false;
    AValeur = AValeur * 10 + (c - '0');
  }
  return true;
}

std::vector<std::string> Decouper(const std::string& ATexte, char ASeparateur)
{
  // There is at least one part, even for an empty text, and two separators in a row give an empty
  // part, which EntierPositif then refuses.
  std::vector<std::string> r(1);
  for (char c : ATexte)
    if (c == ASeparateur)
      r.emplace_back();
    else
      r.back() += c;
  return r;
}

// Day, month and year separated by the locale's date separator, in the order of its
// short date format.
bool EssayerTexteEnDate(const std::string& ATexte, double& ADate)
{
  const auto params = ParametresRegionaux();
  const std::vector<std::string> parties = Decouper(ATexte, params->SeparateurDate);
  if (parties.size() != 3) return false;
  std::int32_t valeurs[3];
  for (std::size_t i = 0; i < 3; ++i)
    if (!EntierPositif(parties[i], valeurs[i])) return false;
  // The order of the fields: the first letter of each group of the format.
  std::string ordre;
  for (char c : params->FormatDateCourte)
  {
    // Setting bit 0x20 lowers an ASCII letter, so "yyyy-MM-dd" gives the order "ymd".
    const char m = static_cast<char>(c | 0x20);
    if ((m == 'd' || m == 'm' || m == 'y') && ordre.find(m) == std::string::npos) ordre += m;
  }
  // A format that does not name all three fields falls back to day, month, year; ordre.find('y')
  // below relies on that to find a position.
  if (ordre.size() != 3) ordre = "dmy";
  std::int32_t jour = 0, mois = 0, annee = 0;
  for (std::size_t i = 0; i < 3; ++i)
    (ordre[i] == 'd' ? jour : ordre[i] == 'm' ? mois : annee) = valeurs[i];
  // The length of the typed year decides, not its value: "24" becomes 2024, while "0024" stays
  // year 24.
  if (parties[ordre.find('y')].size() <= 2) annee += 2000;
  static constexpr std::int32_t cJours[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February passes here with 29 days; the leap year test below settles that case.
  if (mois < 1 || mois > 12 || jour < 1 || jour > cJours[mois - 1]) return false;
  const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
  if (mois == 2 && jour == 29 && !bissextile) return false;
  ADate = JoursDepuisOrigine(annee, mois, jour);
  return true;
}

// "hh:mm" or "hh:mm:ss" within a day.
bool EssayerTexteEnHeure(const std::string& ATexte, double& AHeure)
{
  const std::vector<std::string> parties = Decouper(ATexte, ':');
  if (parties.size() < 2 || parties.size() > 3) return false;
  std::int32_t v[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parties.size(); ++i)
    if (parties[i].size() > 2 || !EntierPositif(parties[i], v[i])) return false;
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return false;
  // A time is a fraction of a day: "18:00" gives 64800 / 86400 = 0.75.
  AHeure = (v[0] * 3600.0 + v[1] * 60.0 + v[2]) / 86400.0;
  return true;
}

std::string SansBlancs(const std::string& ATexte)
{
  const auto d = ATexte.find_first_not_of(" \t");
  if (d == std::string::npos) return {};
  const auto f = ATexte.find_last_not_of(" \t");
  return ATexte.substr(d, f - d + 1);
}
}  // namespace

TPictureInfo TPictureInfo::CreatePng(const std::string& AResName, const std::string& AHint, TVerticalAlignment AVAlign)
{
  TPictureInfo r;
  r.FKind = pkPng;
  r.FText = AResName;
  r.FHint = AHint;
  r.FVAlign = AVAlign;
  return r;
}

TPictureInfo TPictureInfo::CreateVantorFont(const TypeInfoChar& AInfoChar, TVerticalAlignment AVAlign)
{
  TPictureInfo r;
  r.FKind = pkVantor;
  r.FVAlign = AVAlign;
  r.FInfoChar = AInfoChar;
  return r;
}

TypeInfosCell TypeInfosCell::DefaultInfoCell(const TRect& ARect)
{
  TypeInfosCell r;
  r.FCellRect = ARect;
  return r;
}

TypeInfosCell TypeInfosCell::CreateStd(const std::string& ATexte, TAlignment ATxtAlign, const std::string& AHint)
{
  TypeInfosCell r;
  r.FDrawCell = dwTexte;
  r.FTexte = ATexte;
  r.FTxtHAlign = ATxtAlign;
  r.FHint = AHint;
  return r;
}

// Right alignment and bold also reach CreateValTexte, which starts from this cell.
TypeInfosCell TypeInfosCell::CreateNombre(double AValue, std::int32_t APrecision)
{
  TypeInfosCell r;
  r.FDrawCell = dwNombre;
  r.FValue = AValue;
  r.FPrecision = APrecision;
  r.FTxtHAlign = taRightJustify;
  r.FFontStyle = fsBold;
  return r;
}

TypeInfosCell TypeInfosCell::CreateDate(TDateTime ADate, TypeDateTimeFormat AFormat)
{
  TypeInfosCell r;
  r.FDrawCell = dwDate;
  r.FValue = ADate.Valeur;
  r.FDateFormat = AFormat;
  r.FTxtHAlign = taCenter;
  return r;
}

TypeInfosCell TypeInfosCell::CreateTime(TDateTime ATime)
{
  TypeInfosCell r;
  r.FDrawCell = dwTime;
  r.FValue = ATime.Valeur;
  r.FTxtHAlign = taRightJustify;
  return r;
}

// The name and hint are stored both in the cell and in its picture description.
TypeInfosCell TypeInfosCell::CreateImage(const std::string& ANomRessource, TAlignment APicHAlign, const std::string& AHint,
                                         TVerticalAlignment APicVAlign, const std::string& ATexte, TAlignment ATxtHAlign)
{
  TypeInfosCell r;
  r.FDrawCell = dwImage;
  r.FTexte = ATexte;
  r.FNomRes = ANomRessource;
  r.FSinglePictureInfo = TPictureInfo::CreatePng(ANomRessource, AHint, APicVAlign);
  r.FSinglePicHAlign = APicHAlign;
  r.FTxtHAlign = ATxtHAlign;
  r.FHintPng = AHint;
  return r;
}

TypeInfosCell TypeInfosCell::CreateVantorFontInfos(const TypeInfoChar& AInfoChar, TAlignment APicHAlign,
                                                   TVerticalAlignment APicVAlign, const std::string& ATexte,
                                                   TAlignment ATxtHAlign)
{
  TypeInfosCell r;
  r.FDrawCell = dwVantorFont;
  r.FTexte = ATexte;
  r.FSinglePictureInfo = TPictureInfo::CreateVantorFont(AInfoChar, APicVAlign);
  r.FSinglePicHAlign = APicHAlign;
  r.FTxtHAlign = ATxtHAlign;
  return r;
}

TypeInfosCell TypeInfosCell::CreateHtmlStd(const std::string& AHTML)
{
  TypeInfosCell r;
  r.FDrawCell = dwHtml;
  r.FTexte = AHTML;
  return r;
}

// FTexte stays empty; ToHint takes the HTML from the document when there is one.
TypeInfosCell TypeInfosCell::CreateHtmlCache(THtmlDocument* ADoc)
{
  TypeInfosCell r;
  r.FDrawCell = dwHtml;
  r.FHtmlDoc = ADoc;
  return r;
}

// AOrigin goes to FTexte, which ToString prefers to the value and suffix, so the cell shows the
// text as it was typed.
TypeInfosCell TypeInfosCell::CreateValTexte(double AValue, const std::string& ASuffix, const std::string& AOrigin,
                                            std::int32_t APrecision)
{
  TypeInfosCell r = CreateNombre(AValue, APrecision);
  r.FDrawCell = dwValTexte;
  r.FSuffix = ASuffix;
  r.FTexte = AOrigin;
  return r;
}

// Tries the kinds from the strictest to the loosest: whole number, date, time, then a number
// followed by something else. Whatever matches none of them comes back as left-aligned text, and
// an empty text as a default cell.
TypeInfosCell TypeInfosCell::CreateDepuisChaine(const std::string& AChaine)
{
  const std::string& s = AChaine;
  if (s.empty()) return TypeInfosCell();
  TypeInfosCell r = CreateStd(s, taLeftJustify, {});
  // Only a digit or a minus sign can start a value, so other texts skip the parsing.
  if (!EstChiffre(s[0]) && s[0] != '-') return r;
  const auto params = ParametresRegionaux();
  const std::string& sepDecimal = params->SeparateurDecimal;
  double v = 0.0;
  if (EssayerTexteEnDouble(s, sepDecimal, v))
  {
    std::int32_t precision = 0;
    // Decimals count only when the value has a fraction: with a comma as separator, "3,25" gives 4
    // - 1 - 1 = 2 decimals, but "12,00" gives none. A fraction written without the separator gets
    // 2.
    if (v != std::trunc(v))
    {
      const auto p = s.find(sepDecimal);
      precision = p == std::string::npos ? 2 : static_cast<std::int32_t>(s.size() - p - sepDecimal.size());
    }
    return CreateNombre(v, precision);
  }
  if (EssayerTexteEnDate(s, v)) return CreateDate(TDateTime(v), TypeDateTimeFormat{dfAnnee4Digits});
  if (EssayerTexteEnHeure(s, v)) return CreateTime(TDateTime(v));
  // Positions from 0 here: p the first non-digit after the first character, e the next
  // non-digit after it, or the last character.
  std::size_t p = 1;
  while (p < s.size() && EstChiffre(s[p])) ++p;
  // No character breaks the run of digits, so there is nothing to split off.
  if (p >= s.size()) return r;
  const std::size_t dernier = s.size() - 1;
  // A single character follows the digits: "50%" becomes the value 50 with suffix "%", while in
  // "50;" the last character is taken as a separator and dropped.
  if (p == dernier)
  {
    if (!EssayerTexteEnDouble(s.substr(0, p), sepDecimal, v)) return r;
    const char c = s[p];
    const bool separateur = c == ',' || c == '.' || c == ';' || sepDecimal == std::string(1, c) || c == params->SeparateurDate;
    if (separateur) return CreateNombre(v, 0);
    return CreateValTexte(v, s.substr(p), s, 0);
  }
  std::size_t e = p + 1;
  while (e < s.size() && EstChiffre(s[e])) ++e;
  // The digits run to the end, so e moves back to the last character. With a comma as regional
  // separator, "12.5" has p = 2 and e = 3: it is read with "." as separator and gets 1 decimal.
  if (e >= s.size()) e = dernier;
  // The character at p stands for the decimal separator of this text only.
  if (!EssayerTexteEnDouble(s.substr(0, e + 1), std::string(1, s[p]), v)) return r;
  const auto precision = static_cast<std::int32_t>(e - p);
  if (e == dernier) return CreateNombre(v, precision);
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the suffix starts on a whole one.
  std::size_t apres = e + 1;
  while (apres < s.size() && (static_cast<unsigned char>(s[apres]) & 0xC0) == 0x80) ++apres;
  return CreateValTexte(v, SansBlancs(s.substr(apres)), s, precision);
}

const std::string& TypeInfosCell::ToString()
{
  // The first non-empty text is kept: later changes to the value or format do not show unless
  // FToString is emptied. The reference returned points into the cell.
  if (!FToString.empty()) return FToString;
  switch (FDrawCell)
  {
  case dwTexte:
  case dwMail:
  case dwLink:
    FToString = FTexte;
    break;
  case dwNombre:
    FToString = TexteNombre(FValue, FPrecision);
    break;
  case dwDate:
    FToString = DateEnChaine(TDateTime(FValue), FDateFormat);
    break;
  case dwTime:
    FToString = FormaterHeureMinute(TDateTime(FValue));
    break;
  case dwDuree:
    if (FIOutilDuree)
      FToString = FAvecFormatDuree ? FIOutilDuree->DureeEnChaineAuFormat(TypeDuree(FValue), FFormatDuree)
                                   : FIOutilDuree->DureeEnChaine(TypeDuree(FValue));
    else
    {
      // Without a duration tool, days become minutes, and the small addition keeps a value just
      // under a whole minute from losing it. 0.0625 day gives 90 minutes, "01:30"; hours do not
      // wrap at 24, so 1500 minutes give "25:00".
      const auto m = static_cast<std::int64_t>(FValue / (1.0 / 1440.0) + 1e-9);
      char t[48];
      std::snprintf(t, sizeof t, "%.2lld:%.2lld", static_cast<long long>(m / 60), static_cast<long long>(m % 60));
      FToString = t;
    }
    break;
  case dwValTexte:
    if (!FTexte.empty())
      FToString = FTexte;
    else if (!FSuffix.empty())
      FToString = TexteNombre(FValue, FPrecision) + " " + FSuffix;
    else
      FToString = TexteNombre(FValue, FPrecision);
    break;
  case dwTel:
    FToString = "(" + FPrefix + ") " + FTexte;
    break;
  // The other kinds, HTML and pictures among them, have no text of their own here.
  default:
    break;
  }
  return FToString;
}

std::string TypeInfosCell::ToHint()
{
  // ToString produces nothing for HTML, so the markup is wrapped for display instead.
  if (FDrawCell != dwHtml) return ToString();
  return MakeKovalinHtml(FHtmlDoc ? FHtmlDoc->HTMLString() : FTexte, 0);
}

void TypeInfosCell::SetFontStyle(TFontStyles AStyle)
{
  // Phone, mail and link cells keep the style they have; the request is silently ignored.
  if (FDrawCell == dwTel || FDrawCell == dwMail || FDrawCell == dwLink) return;
  FFontStyle = AStyle;
}

// Resets the fields one by one, so a description used for an earlier line can be filled again
// without keeping its text, buttons or indent.
void TypeInfoCumul::CreateLevel(bool AEstDeploye, std::int32_t ALevel, std::int32_t ALevelMax, TypeDessinCumul ADessinCumul)
{
  Texte.clear();
  DessinCumul = ADessinCumul;
  OptionsCumul = TypeOptionsCumul{ocDeployable};
  FEstDeploye = AEstDeploye;
  FLevel = ALevel;
  FLevelMax = ALevelMax;
  CustomColIndex = -1;
  CustomIndentNegatif = 0;
  AvecCouleurs = true;
  BoutonsCumul.clear();
  // Level 0 under a positive maximum is moved to level 1 with a maximum of at least 2: (0, 1)
  // becomes (1, 2) and (0, 3) becomes (1, 3). (0, 0) is left as it is.
  if (ALevel == 0 && ALevelMax > 0)
  {
    FLevel = 1;
    if (FLevelMax < 2) FLevelMax = 2;
  }
}
