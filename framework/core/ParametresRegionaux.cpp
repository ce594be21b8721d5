/*
 * Reads separators, date and time forms and day and month names from a locale object, and converts
 * the strftime forms into the program's own. One immutable copy for the environment's locale is
 * built on demand and shared through a mutex-protected cache. A reload replaces the cached
 * pointer, so callers that already hold the former settings keep them intact. Named locales are
 * read afresh on each call and bypass the cache.
 */
#include "framework/core/ParametresRegionaux.h"

#include <langinfo.h>
#include <locale.h>

#include <mutex>

namespace
{
// Copies the text at once, because it belongs to the locale object that LireNomme frees after
// Lire.
std::string Info(nl_item AItem, locale_t ALocale)
{
  const char* t = nl_langinfo_l(AItem, ALocale);
  return t ? std::string(t) : std::string();
}

TParametresRegionaux Lire(locale_t ALocale)
{
  TParametresRegionaux p;
  const std::string dec = Info(RADIXCHAR, ALocale);
  // An empty answer keeps the default ".", whereas an empty thousands separator is a valid setting
  // and is stored.
  if (!dec.empty()) p.SeparateurDecimal = dec;
  p.SeparateurMilliers = Info(THOUSEP, ALocale);
  p.FormatDateCourte = FormatDateCourteDepuisStrftime(Info(D_FMT, ALocale), p.SeparateurDate);
  p.SeparateurHeure = SeparateurHeureDepuisStrftime(Info(T_FMT, ALocale), Info(T_FMT_AMPM, ALocale));
  for (int i = 0; i < 7; ++i)
  {
    p.NomsJoursCourts[i] = Info(ABDAY_1 + i, ALocale);
    p.NomsJoursLongs[i] = Info(DAY_1 + i, ALocale);
  }
  for (int i = 0; i < 12; ++i)
  {
    p.NomsMoisCourts[i] = Info(ABMON_1 + i, ALocale);
    p.NomsMoisLongs[i] = Info(MON_1 + i, ALocale);
  }
  return p;
}

TParametresRegionaux LireNomme(const char* ALocale)
{
  // An empty name makes newlocale consult the environment variables.
  locale_t l = newlocale(LC_ALL_MASK, ALocale, static_cast<locale_t>(nullptr));
  if (!l)
  {
    // Unknown name: the C settings, as a program started without that locale sees them.
    l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!l) return {};
  }
  TParametresRegionaux p = Lire(l);
  freelocale(l);
  return p;
}

struct TCache
{
  std::mutex Verrou;
  std::shared_ptr<const TParametresRegionaux> Parametres;
};
TCache& Cache()
{
  static TCache s_cache;
  return s_cache;
}
}  // namespace

TParametresRegionaux LireParametresRegionaux(const std::string& ALocale) { return LireNomme(ALocale.c_str()); }

std::shared_ptr<const TParametresRegionaux> ParametresRegionaux()
{
  std::lock_guard v(Cache().Verrou);
  // Built under the lock, so simultaneous first callers cause a single read.
  if (!Cache().Parametres) Cache().Parametres = std::make_shared<const TParametresRegionaux>(LireNomme(""));
  return Cache().Parametres;
}

void RelireParametresRegionaux()
{
  // Read before locking, so other threads wait only for the pointer swap.
  auto p = std::make_shared<const TParametresRegionaux>(LireNomme(""));
  std::lock_guard v(Cache().Verrou);
  Cache().Parametres = std::move(p);
}

std::string FormatDateCourteDepuisStrftime(const std::string& ABrut, char& ASeparateur)
{
  std::string format;
  bool sepTrouve = false;
  for (std::size_t i = 0; i < ABrut.size(); ++i)
  {
    if (ABrut[i] == '%' && i + 1 < ABrut.size())
    {
      char c = ABrut[++i];
      // Glibc's modifiers (%Ey, %Od…) name the same field.
      if ((c == 'E' || c == 'O') && i + 1 < ABrut.size()) c = ABrut[++i];
      if (c == 'd' || c == 'e') format += "dd";
      else if (c == 'm') format += "MM";
      else if (c == 'y') format += "yy";  // two digits, as the locale writes it
      else if (c == 'Y') format += "yyyy";
      else if (c == 'D') format += "MM/dd/yy", ASeparateur = '/', sepTrouve = true;
      else if (c == 'F') format += "yyyy-MM-dd", ASeparateur = '-', sepTrouve = true;
      continue;
    }
    // Only the first literal character counts: "%d.%m.%y" gives "dd.MM.yy" and '.'.
    if (!sepTrouve) ASeparateur = ABrut[i], sepTrouve = true;
    format += ABrut[i];
  }
  if (format.empty()) format = "MM/dd/yyyy";
  return format;
}

char SeparateurHeureDepuisStrftime(const std::string& ABrut, const std::string& AFormeAmPm)
{
  bool apresChamp = false;
  for (std::size_t i = 0; i < ABrut.size(); ++i)
  {
    if (ABrut[i] == '%' && i + 1 < ABrut.size())
    {
      char c = ABrut[++i];
      if ((c == 'E' || c == 'O') && i + 1 < ABrut.size()) c = ABrut[++i];
      if (c == 'T' || c == 'R') return ':';
      // The 12-hour form inside itself would loop: only one level.
      if (c == 'r') return AFormeAmPm.find("%r") == std::string::npos ? SeparateurHeureDepuisStrftime(AFormeAmPm, {}) : ':';
      // Cleared by any other field, so a literal after minutes is not taken.
      apresChamp = c == 'H' || c == 'I' || c == 'k' || c == 'l';
      continue;
    }
    // The first character written after the hours.
    if (apresChamp) return ABrut[i];
  }
  return ':';
}
