// A program driven by the main event loop (the relay, headless, is one): it
// starts, runs the loop until a stop is asked, then stops.
#pragma once

#include "framework/application/ApplicationKovalin.h"

class TApplicationKovalinBoucle : public TApplicationKovalin
{
  KV_CLASSE(TApplicationKovalinBoucle, TApplicationKovalin)
  using TApplicationKovalin::TApplicationKovalin;

protected:
  void Initialiser() override;
  void Executer() override;
  void Finaliser() override;
  void SignalerErreurInitialisation(TClass AClasse, const std::string& AMessage) override;
  void SignalerErreurExecution(TClass AClasse, const std::string& AMessage) override;
  void SignalerErreurFinalisation(TClass AClasse, const std::string& AMessage) override;

  // Dates are formatted by each formatter from the locale; nothing is cached here.
  virtual void AppliquerFormatDateCourte() {}
  virtual void TraiterMessageApplication(std::uint32_t& AMessage, bool& AGere);
  virtual void Demarrer() {}
  virtual void Arreter();
  virtual void SurArretBoucleMessages() {}
  // The start (Demarrer) failed with this message; the exit status says so already.
  virtual void SignalerEchecDemarrage(const std::string& AMessage);
};
