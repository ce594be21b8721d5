/*
 * Prints a message and sets the exit status in place of any other work. Executer sends the text
 * kept at construction through Afficher, and the initialisation and finalisation hooks send the
 * text they receive through the same virtual method.
 */
#include "framework/application/ApplicationMinAffichageMessage.h"

#include <cstdio>


KV_CLASSE_IMPL(TApplicationMinAffichageMessage)

TApplicationMinAffichageMessage::TApplicationMinAffichageMessage(const std::string& AMessage, const std::string& ATitre,
                                                                 int ACodeSortie)
    : TApplicationKovalin(nullptr, nullptr, false),
      FMessage(AMessage),
      FTitre(ATitre.empty() ? LoadResString(ApplicationMinAffichageMessage_RS_TitreDemarrageImpossible) : ATitre),
      FCodeSortie(ACodeSortie)
{
}

void TApplicationMinAffichageMessage::Afficher(const std::string& AMessage)
{
  std::fprintf(stderr, "%s : %s\n", FTitre.c_str(), AMessage.c_str());
  std::fflush(stderr);
}

// The program did not start: its status must say so.
void TApplicationMinAffichageMessage::Executer()
{
  Afficher(FMessage);
  DefinirCodeSortieApplication(FCodeSortie);
}

void TApplicationMinAffichageMessage::SignalerErreurInitialisation(TClass, const std::string& AMessage)
{
  Afficher(AMessage);
  // Fixed at 1 here: FCodeSortie counts only in Executer.
  DefinirCodeSortieApplication(1);
}

void TApplicationMinAffichageMessage::SignalerErreurExecution(TClass, const std::string&) {}

void TApplicationMinAffichageMessage::SignalerErreurFinalisation(TClass, const std::string& AMessage)
{
  // Only the message goes out; the exit status keeps the value it had.
  Afficher(AMessage);
}
