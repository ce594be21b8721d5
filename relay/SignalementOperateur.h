// What the operator of the relay must see goes to its standard error, one line each:
// systemd files it in the journal beside the unit (with its priority), a terminal shows it.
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
