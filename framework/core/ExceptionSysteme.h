// Failed system calls become exceptions whose message is a pattern with three
// arguments: 0 the error code, 1 the system's text for it, 2 an extra text (the
// failed function's name, usually).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/core/Exceptions.h"
#include "platform/core/TexteSysteme.h"

KV_RESOURCESTRING(ExceptionSysteme_RS_ErreurInterne_DSS, "Erreur interne (%2:s, 0x%0:.8x) : %1:s")


std::string FormaterErreurSysteme(std::string_view APattern, std::uint32_t ACode, std::string_view AExtra);
std::string FormaterErreurSysteme(const TResourceString& APattern, std::uint32_t ACode, std::string_view AExtra);
std::string FormaterDerniereErreurSysteme(std::string_view APattern, std::string_view AExtra);
std::string FormaterDerniereErreurSysteme(const TResourceString& APattern, std::string_view AExtra);

EOSError CreerExceptionErreurSysteme(const TResourceString& APattern, std::uint32_t ACode, std::string_view AExtra);
EOSError CreerExceptionDerniereErreurSysteme(const TResourceString& APattern, std::string_view AExtra);
EOSError CreerExceptionDerniereErreurSysteme(std::string_view APattern, std::string_view AExtra);
// The same from a format text instead of a resource ("Échec de la fonction recvfrom [%0:d] : %1:s").
EOSError CreerExceptionErreurSystemeTexte(std::string_view AFormat, std::uint32_t ACode, std::string_view AExtra);

// The calling thread's last system error (errno).
std::uint32_t DerniereErreurSysteme();
// 0 when the call succeeded, else the last system error.
std::uint32_t ErreurSystemeSiEchec(bool AResultat);

// "module+OFFSET" for an address inside a loaded module; otherwise empty, or the
// address in 16 hexadecimal digits when ASiInconnuEnHexa.
std::string AdresseEnTexte(const void* AAdresse, bool ASiInconnuEnHexa);
