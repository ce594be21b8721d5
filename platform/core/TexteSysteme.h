// The system's texts for its errors, in French whatever the process's locale: the programs
// speak one language, their system errors included. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The system's text for an error code (errno), in French, without trailing blanks, control
// characters or full stops; "erreur <code>" where the C library has no French text (its
// French locale or messages not installed).
std::string MessageErreurSysteme(std::uint32_t ACode);
// ATexte run with the French locale as the calling thread's (a C library text: gai_strerror,
// strsignal…), or "erreur <ACode>" when it gives no French text.
std::string TexteSystemeEnFrancais(const std::function<std::string()>& ATexte, std::uint32_t ACode);
