// The system journal (syslog; journald collects it), and the one-line writer on the
// standard error that a service manager shows. The writer is replaceable so that tests,
// or a program without a syslog socket, can take the lines.
#pragma once

#include <functional>
#include <string>

// APriorite is a syslog priority (LOG_ERR …); AIdent the program's source name.
using TypeEcrivainJournalSysteme =
    std::function<void(const std::string& AIdent, int APriorite, const std::string& AMessage)>;

void EcrireJournalSysteme(const std::string& AIdent, int APriorite, const std::string& AMessage);
// nullptr restores the syslog writer.
void DefinirEcrivainJournalSysteme(TypeEcrivainJournalSysteme AEcrivain);
// Forgets the source opened by the syslog writer.
void FermerJournalSysteme();
