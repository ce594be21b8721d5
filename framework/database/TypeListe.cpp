#include "framework/database/TypeListe.h"

#include <cstdlib>

#include "framework/core/GestionIcu.h"

KV_CLASSE_IMPL_CREABLE(EArgumentOutOfRangeException, &KvCreerException<EArgumentOutOfRangeException>)

namespace
{
// The user's collation locale from the environment; "" (invariant) for C and POSIX.
std::string LocaleUtilisateur()
{
  for (const char* v : {"LC_ALL", "LC_COLLATE", "LANG"})
    if (const char* s = std::getenv(v); s && *s)
    {
      std::string l(s);
      l = l.substr(0, l.find_first_of(".@"));
      return l == "C" || l == "POSIX" ? std::string() : l;
    }
  return {};
}

// The list and set modules install the string comparer when the program starts.
[[maybe_unused]] const bool s_comparateursChaines = [] {
  TypeListe<std::string>::ReassignComparator(TComparerObjetsParRefs<std::string>::Default());
  TypeEnsemble<std::string>::ReassignComparator(TComparerObjetsParRefs<std::string>::Default());
  return true;
}();
}  // namespace

std::int32_t ComparerChainesLocaleUtilisateur(const std::string& A, const std::string& B, std::uint32_t AOptions)
{
  static const std::string locale = LocaleUtilisateur();
  return CompareChaineLocale(locale, AOptions, A, B);
}
