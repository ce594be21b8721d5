/*
 * Turns a system error code into text or into an EOSError by expanding a pattern with the code,
 * the system's message for it and an extra text. The variants that take no code read errno, so
 * they have to be called right after the failed call, before anything else can change it. Those
 * that take a resource load its text and hand over to the string_view ones. A separate helper
 * writes an address as module name plus offset.
 */
#include "framework/core/ExceptionSysteme.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include "framework/core/Format.h"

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
  // Read once, before the resource is loaded: the same value goes into the message and into
  // ErrorCode().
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
  // dladdr returns 0 when no loaded module contains the address; a null address skips the lookup
  // and counts as unknown.
  if (AAdresse && dladdr(AAdresse, &info) != 0 && info.dli_fname && info.dli_fbase)
  {
    std::string nom = info.dli_fname;
    auto p = nom.find_last_of('/');
    if (p != std::string::npos) nom.erase(0, p + 1);
    // Relative to the load base, so the result does not depend on where the module was mapped:
    // 0x7f0000001234 in a libx.so based at 0x7f0000000000 gives "libx.so+1234".
    auto decalage = reinterpret_cast<std::uintptr_t>(AAdresse) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    return Format("%s+%x", {nom, static_cast<unsigned long long>(decalage)});
  }
  if (!ASiInconnuEnHexa) return {};
  return Format("%.16x", {static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(AAdresse))});
}
