// The mode "CONFIG_ADMIN_WINDOWS": the host configuration form alone, from the parameters
// of its second command-line parameter (none: both pages, under the executable's name).
// The form's closing ends the run; a run with no page left to show ends at once.
#pragma once

#include <string>

#include "console/shell/ConfigAdminWindows.h"
#include "framework/application/ApplicationKovalinBoucle.h"

class IGestionSkin;
class IPileGestionMessageSimple;

class TSignauxArretQt;

class TApplicationConfigAdminWindows : public TApplicationKovalinBoucle
{
  KV_CLASSE(TApplicationConfigAdminWindows, TApplicationKovalinBoucle)
  TApplicationConfigAdminWindows(IInformationApplication* AInformation, std::string AParametre);
  ~TApplicationConfigAdminWindows() override;

  const TypeParamConfigAdminWindows& Parametres() const { return FParam; }
  TFicheConfigAdminWindows* Fiche() const { return FFicheConfig.get(); }

protected:
  void Initialiser() override;
  void Demarrer() override;
  void Arreter() override;
  void Finaliser() override;

private:
  void LireParametres();
  // SIGTERM and SIGINT: the boxes in the way are cancelled, then the window closes.
  void FermerPourArret(int AEssais);

  std::string FParamStr;
  TypeParamConfigAdminWindows FParam;
  std::unique_ptr<TFicheConfigAdminWindows> FFicheConfig;
  std::unique_ptr<TSignauxArretQt> FSignaux;
  bool FArretDemande = false;
};
