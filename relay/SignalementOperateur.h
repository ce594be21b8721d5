// What the operator of the relay must see goes to its standard error, one line each:
// systemd files it in the journal beside the unit (with its priority; the journal dates
// it), a terminal shows it after its date and time with the zone (ISO 8601).
#pragma once

#include <cstdint>
#include <string>

class IAdminJournalEvenement;

// AStatut as the operations journal counts: 1 warning, 2 error (0 information). The line
// is the message on one line, data marked sensitive ("<*…*>") masked.
void EcrireLigneOperateur(std::int32_t AStatut, const std::string& AMessage);

// Every warning and error the operations journal receives is also written that way.
void RecopierAvertissementsJournal(IAdminJournalEvenement* AJournal);

// The line as written (the prefix apart): tests read it.
std::string LigneOperateur(const std::string& AMessage);

// The last error line written (empty when none): why the program ends, for the service
// manager's STATUS= when it ends on a failure.
std::string DerniereErreurOperateur();

// Failed writes (EchecsEcriture.h) become error lines, once per file and cause in a period.
void RecopierEchecsEcriture();
