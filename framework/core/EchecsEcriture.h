// A write that failed (a settings file, a journal, a trace, a secret) is said to the
// program's owner, once per file and cause in each period: a full disk makes every
// attempt fail, and the operator needs one line naming the file and the system's error,
// not one per attempt. The owner chooses where the line goes (the relay: its standard
// error); without one, the system journal.
// Thread safety: callable from any thread; the report runs under a lock of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/ResourceStrings.h"

// How long the same file and cause stay unsaid after a line.
inline constexpr std::int64_t PERIODE_ECHEC_ECRITURE_S = 3600;

KV_RESOURCESTRING(EchecsEcriture_RS_EcritureImpossible_SS, "Écriture impossible dans %s : %s")

using TypeRapportEchecEcriture = std::function<void(const std::string& ALigne)>;

// "Écriture impossible dans <file> : <cause>", unless the same was said less than a period
// ago. Never raises.
void SignalerEchecEcriture(const std::string& AFichier, const std::string& ACause) noexcept;
// The same for a line already made (ACle names the file and cause for the period: the
// failed write's own message, whoever reports it).
// ASeulementAuRapport: a line the system journal received already goes to the owner's
// report only.
void SignalerLigneEchecEcriture(const std::string& ACle, const std::string& ALigne,
                                bool ASeulementAuRapport = false) noexcept;
// nullptr: the system journal again. Forgets what was said.
void DefinirRapportEchecsEcriture(TypeRapportEchecEcriture ARapport);
