/*
 * Sends messages to the system journal under a source name prepared by the constructor. The typed
 * helpers all pass through LogMessage, which chooses the priority and records that the journal was
 * used, so that the destructor closes it only in that case.
 */
#include "framework/core/EventLogger.h"

#include <syslog.h>

#include "platform/core/JournalSysteme.h"

KV_CLASSE_IMPL(TEventLogger)

TEventLogger::TEventLogger(const std::string& ANomExecutable, const std::string& AMillesime)
{
  std::string nom = ANomExecutable;
  // The directory goes first so that a dot inside it is not taken for the extension:
  // "/opt/v1.2/outil.bin" with "2024" gives "outil 2024".
  const auto p = nom.find_last_of('/');
  if (p != std::string::npos) nom.erase(0, p + 1);
  const auto q = nom.find_last_of('.');
  // Only the last extension is cut, and a name whose sole dot leads it, such as ".outil", stays
  // whole.
  if (q != std::string::npos && q > 0) nom.erase(q);
  FNomSource = nom + " " + AMillesime;
}

TEventLogger::~TEventLogger()
{
  if (FHandleMessage) FermerJournalSysteme();
}

int TEventLogger::PrioriteDe(std::uint32_t AEventType)
{
  switch (AEventType)
  {
    case 1: return LOG_ERR;
    case 2: return LOG_WARNING;
    // Audit events add the authorisation facility to their level, which lets syslog route them
    // apart from ordinary messages.
    case 8: return LOG_AUTHPRIV | LOG_NOTICE;
    case 16: return LOG_AUTHPRIV | LOG_WARNING;
    // Type 4 lands here, as does any unknown type.
    default: return LOG_INFO;
  }
}

void TEventLogger::LogMessage(const std::string& AMessage, std::uint32_t AEventType, std::uint32_t AMessageID,
                              std::uint16_t ACategorie)
{
  // Set before the write, so the destructor closes the journal even if writing throws.
  FHandleMessage = true;
  std::string texte;
  // The identifier and category have no place of their own in syslog: they lead the line.
  if (AMessageID != 0 || ACategorie != 0)
    texte.append("[").append(std::to_string(ACategorie)).append(":").append(std::to_string(AMessageID)).append("] ");
  texte.append(AMessage);
  EcrireJournalSysteme(FNomSource, PrioriteDe(AEventType), texte);
}

void TEventLogger::EcrireMessageErreur(const std::string& M, std::uint32_t I, std::uint16_t C) { LogMessage(M, 1, I, C); }
void TEventLogger::EcrireMessageAvertissement(const std::string& M, std::uint32_t I, std::uint16_t C) { LogMessage(M, 2, I, C); }
void TEventLogger::EcrireMessageInformation(const std::string& M, std::uint32_t I, std::uint16_t C) { LogMessage(M, 4, I, C); }
void TEventLogger::EcrireMessageSuccesSecurite(const std::string& M, std::uint32_t I, std::uint16_t C) { LogMessage(M, 8, I, C); }
void TEventLogger::EcrireMessageEchecSecurite(const std::string& M, std::uint32_t I, std::uint16_t C) { LogMessage(M, 16, I, C); }
