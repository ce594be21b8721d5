#include "framework/application/ApplicationMinAffichageMessage.h"

#include <cstdio>

#include "framework/application/ServiceNTKovalin.h"

KV_CLASSE_IMPL(TApplicationMinAffichageMessage)

TApplicationMinAffichageMessage::TApplicationMinAffichageMessage(const std::string& AMessage, const std::string& ATitre)
    : TApplicationKovalin(nullptr, nullptr, false),
      FMessage(AMessage),
      FTitre(ATitre.empty() ? LoadResString(ApplicationMinAffichageMessage_RS_TitreDemarrageImpossible) : ATitre)
{
}

void TApplicationMinAffichageMessage::Afficher(const std::string& AMessage)
{
  if (TSingletonServiceNTKovalin::EstLance()) return;
  std::fprintf(stderr, "%s : %s\n", FTitre.c_str(), AMessage.c_str());
  std::fflush(stderr);
}

// The program did not start: its status must say so.
void TApplicationMinAffichageMessage::Executer()
{
  Afficher(FMessage);
  DefinirCodeSortieApplication(1);
}

void TApplicationMinAffichageMessage::SignalerErreurInitialisation(TClass, const std::string& AMessage)
{
  Afficher(AMessage);
  DefinirCodeSortieApplication(1);
}

void TApplicationMinAffichageMessage::SignalerErreurExecution(TClass, const std::string&) {}

void TApplicationMinAffichageMessage::SignalerErreurFinalisation(TClass, const std::string& AMessage)
{
  Afficher(AMessage);
}
