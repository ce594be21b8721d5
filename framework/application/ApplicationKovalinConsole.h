// A console program: its reports are one line on standard output and an exit status.
#pragma once

#include "framework/application/ApplicationKovalin.h"

class TApplicationKovalinConsole : public TApplicationKovalin
{
  KV_CLASSE(TApplicationKovalinConsole, TApplicationKovalin)
  using TApplicationKovalin::TApplicationKovalin;

protected:
  void Initialiser() override;
  void Finaliser() override;
  void SignalerErreurInitialisation(TClass AClasse, const std::string& AMessage) override;
  void SignalerErreurExecution(TClass AClasse, const std::string& AMessage) override;
  void SignalerErreurFinalisation(TClass AClasse, const std::string& AMessage) override;
};
