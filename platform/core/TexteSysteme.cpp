#include "platform/core/TexteSysteme.h"

#include <locale.h>

#include <cstring>

namespace
{
// The French locale the system's texts are asked in, whatever the process's own; none when
// it is not installed. Made once, kept for the process (locales are never freed while a
// thread may be reading one).
locale_t LocaleFrancaise()
{
  static const locale_t s_locale = [] {
    for (const char* nom : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_CA.UTF-8", "fr_BE.UTF-8", "fr_CH.UTF-8"})
      if (locale_t l = ::newlocale(LC_ALL_MASK, nom, static_cast<locale_t>(nullptr))) return l;
    return static_cast<locale_t>(nullptr);
  }();
  return s_locale;
}

locale_t LocaleC()
{
  static const locale_t s_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return s_locale;
}
}  // namespace

std::string TexteSystemeEnFrancais(const std::function<std::string()>& ATexte, std::uint32_t ACode)
{
  const locale_t francaise = LocaleFrancaise();
  const locale_t c = LocaleC();
  if (!francaise || !c) return "erreur " + std::to_string(ACode);
  const locale_t ancienne = ::uselocale(francaise);
  const std::string texte = ATexte();
  ::uselocale(c);
  const std::string anglais = ATexte();
  ::uselocale(ancienne);
  // The same text in both: the C library has no French for it here (its messages are not
  // installed).
  if (texte.empty() || texte == anglais) return "erreur " + std::to_string(ACode);
  return texte;
}

std::string MessageErreurSysteme(std::uint32_t ACode)
{
  std::string t = TexteSystemeEnFrancais([ACode] { return std::string(::strerror(static_cast<int>(ACode))); }, ACode);
  while (!t.empty())
  {
    unsigned char c = static_cast<unsigned char>(t.back());
    if (c <= 32 || c == '.')
      t.pop_back();
    else
      break;
  }
  return t;
}

