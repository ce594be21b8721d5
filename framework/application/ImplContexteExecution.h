// The execution context that tells copies of one program apart (the relay runs
// once per main server), and its creation from the command line.
#pragma once

#include "framework/application/I_InformationApplication.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ObjetInterfacable.h"

KV_RESOURCESTRING(ImplContexteExecution_RS_ParametresAbsents,
                  "ATTENTION !!! L'application a été lancée sans les paramètres d'éxécution !")

class TContexteExecution : public TObjetInterfacable, public virtual IContexteExecution
{
  KV_CLASSE(TContexteExecution, TObjetInterfacable)
  KV_INTERFACES(IContexteExecution)
  TContexteExecution(std::uint8_t AGenre, const std::string& AIdentifiant);

  // IContexteExecution
  std::string Identifiant() override { return FIdentifiant; }
  std::string Texte() override { return FTexte; }
  void SetTexte(const std::string& AValeur) override { FTexte = AValeur; }
  std::uint8_t Genre() override { return FGenre; }

private:
  std::string FIdentifiant;
  std::uint8_t FGenre;
  std::string FTexte;
};

// A given identifier wins, then the value of the switch; without either the
// identifier is derived from the program's path (AGenererSiAbsent), the context is
// nil (AFacultatif) or the start is refused.
TRef<IContexteExecution> CreerDepuisLigneDeCommande(const std::string& ACommutateur, std::uint8_t AGenre,
                                                     const std::string& AIdentifiant, bool AGenererSiAbsent,
                                                     bool AFacultatif);
