// The least application: it only tells why the program cannot start.
#pragma once

#include "framework/application/ApplicationKovalin.h"

KV_RESOURCESTRING(ApplicationMinAffichageMessage_RS_TitreDemarrageImpossible, "Lancement impossible")

class TApplicationMinAffichageMessage : public TApplicationKovalin
{
  KV_CLASSE(TApplicationMinAffichageMessage, TApplicationKovalin)
  // ACodeSortie: the exit status that says the program did not start.
  TApplicationMinAffichageMessage(const std::string& AMessage, const std::string& ATitre, int ACodeSortie = 1);

  const std::string& Message() const { return FMessage; }
  const std::string& Titre() const { return FTitre; }

protected:
  void Executer() override;
  void SignalerErreurInitialisation(TClass AClasse, const std::string& AMessage) override;
  void SignalerErreurExecution(TClass AClasse, const std::string& AMessage) override;
  void SignalerErreurFinalisation(TClass AClasse, const std::string& AMessage) override;
  // Without windows the message goes to the standard error, which a service manager
  // keeps in its journal.
  virtual void Afficher(const std::string& AMessage);

private:
  std::string FMessage;
  std::string FTitre;
  int FCodeSortie;
};
