// The mode that stops the other running copies of the program (or only counts them).
#pragma once

#include <cstdint>

#include "framework/application/ApplicationKovalin.h"

// Asks each other process running AChemin to stop and kills it after 10 s;
// ASeulementChercher only counts them. Returns how many were found.
std::int32_t FermerApplicationsSoeurs(const std::string& AChemin, bool ASeulementChercher);

class TApplicationFermetureApplicationSoeurs : public TApplicationKovalin
{
  KV_CLASSE(TApplicationFermetureApplicationSoeurs, TApplicationKovalin)
  TApplicationFermetureApplicationSoeurs();

protected:
  void Initialiser() override;
  void Executer() override;
  void SignalerErreurInitialisation(TClass AClasse, const std::string& AMessage) override;
  void SignalerErreurExecution(TClass AClasse, const std::string& AMessage) override;
  void SignalerErreurFinalisation(TClass AClasse, const std::string& AMessage) override;

private:
  std::string FCheminCompletApplication;
  bool FChercherSeulement = false;
};
