// Writes to the system journal under a source named after the program and its year.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/Classe.h"

class TEventLogger : public TObject
{
  KV_CLASSE(TEventLogger, TObject)
  TEventLogger(const std::string& ANomExecutable, const std::string& AMillesime);
  ~TEventLogger() override;

  const std::string& NomSource() const { return FNomSource; }
  // AEventType: 1 error, 2 warning, 4 information, 8 audit success, 16 audit failure.
  void LogMessage(const std::string& AMessage, std::uint32_t AEventType, std::uint32_t AMessageID,
                  std::uint16_t ACategorie);
  void EcrireMessageErreur(const std::string& AMessage, std::uint32_t AMessageID = 0, std::uint16_t ACategorie = 0);
  void EcrireMessageAvertissement(const std::string& AMessage, std::uint32_t AMessageID = 0, std::uint16_t ACategorie = 0);
  void EcrireMessageInformation(const std::string& AMessage, std::uint32_t AMessageID = 0, std::uint16_t ACategorie = 0);
  void EcrireMessageSuccesSecurite(const std::string& AMessage, std::uint32_t AMessageID = 0, std::uint16_t ACategorie = 0);
  void EcrireMessageEchecSecurite(const std::string& AMessage, std::uint32_t AMessageID = 0, std::uint16_t ACategorie = 0);

  // The syslog priority of an event type.
  static int PrioriteDe(std::uint32_t AEventType);

private:
  bool FHandleMessage = false;
  std::string FNomSource;
};
