#include "framework/core/ExceptionSysteme.h"

#include <dlfcn.h>
#include <locale.h>

#include <cerrno>
#include <cstring>

#include "framework/core/Format.h"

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

std::string FormaterErreurSysteme(std::string_view APattern, std::uint32_t ACode, std::string_view AExtra)
{
  const std::string texte = MessageErreurSysteme(ACode);
  return Format(APattern, {ACode, texte, AExtra});
}

std::string FormaterErreurSysteme(const TResourceString& APattern, std::uint32_t ACode, std::string_view AExtra)
{
  return FormaterErreurSysteme(LoadResString(APattern), ACode, AExtra);
}

std::string FormaterDerniereErreurSysteme(std::string_view APattern, std::string_view AExtra)
{
  return FormaterErreurSysteme(APattern, DerniereErreurSysteme(), AExtra);
}

std::string FormaterDerniereErreurSysteme(const TResourceString& APattern, std::string_view AExtra)
{
  const std::uint32_t code = DerniereErreurSysteme();  // before LoadResString can touch errno
  return FormaterErreurSysteme(LoadResString(APattern), code, AExtra);
}

EOSError CreerExceptionErreurSysteme(const TResourceString& APattern, std::uint32_t ACode, std::string_view AExtra)
{
  return EOSError(FormaterErreurSysteme(APattern, ACode, AExtra), ACode);
}

EOSError CreerExceptionDerniereErreurSysteme(const TResourceString& APattern, std::string_view AExtra)
{
  const std::uint32_t code = DerniereErreurSysteme();
  return CreerExceptionErreurSysteme(APattern, code, AExtra);
}

EOSError CreerExceptionDerniereErreurSysteme(std::string_view APattern, std::string_view AExtra)
{
  const std::uint32_t code = DerniereErreurSysteme();
  return EOSError(FormaterErreurSysteme(APattern, code, AExtra), code);
}

EOSError CreerExceptionErreurSystemeTexte(std::string_view AFormat, std::uint32_t ACode, std::string_view AExtra)
{
  return EOSError(FormaterErreurSysteme(AFormat, ACode, AExtra), ACode);
}

std::uint32_t DerniereErreurSysteme() { return static_cast<std::uint32_t>(errno); }

std::uint32_t ErreurSystemeSiEchec(bool AResultat) { return AResultat ? 0 : DerniereErreurSysteme(); }

std::string AdresseEnTexte(const void* AAdresse, bool ASiInconnuEnHexa)
{
  Dl_info info{};
  if (AAdresse && dladdr(AAdresse, &info) != 0 && info.dli_fname && info.dli_fbase)
  {
    std::string nom = info.dli_fname;
    auto p = nom.find_last_of('/');
    if (p != std::string::npos) nom.erase(0, p + 1);
    auto decalage = reinterpret_cast<std::uintptr_t>(AAdresse) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    return Format("%s+%x", {nom, static_cast<unsigned long long>(decalage)});
  }
  if (!ASiInconnuEnHexa) return {};
  return Format("%.16x", {static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(AAdresse))});
}
