/*
 * Applies an ICU transliteration to UTF-8 text, building the transliterator on the first use of an
 * identifier and reusing it afterwards.
 */
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

#include "framework/core/GestionIcu.h"

bool TranslitererIcu(std::string_view AIdentifiant, std::string_view ATexte, std::string& AResultat)
{
  // A transliterator is not safe to share between threads: one set per thread.
  thread_local std::map<std::string, std::unique_ptr<icu::Transliterator>, std::less<>> cache;
  auto it = cache.find(AIdentifiant);
  if (it == cache.end())
  {
    UErrorCode e = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(icu::StringPiece(AIdentifiant.data(), static_cast<int32_t>(AIdentifiant.size()))),
        UTRANS_FORWARD, e));
    // A failed creation caches nothing, so the next call tries again, and AResultat keeps its
    // previous content.
    if (U_FAILURE(e) || !t) return false;
    it = cache.emplace(std::string(AIdentifiant), std::move(t)).first;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(ATexte.data(), static_cast<int32_t>(ATexte.size())));
  it->second->transliterate(u);
  // toUTF8String appends, hence the clear. ATexte is already copied into u, so it may view
  // AResultat itself.
  AResultat.clear();
  u.toUTF8String(AResultat);
  return true;
}
