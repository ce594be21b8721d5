// The console's update mode (switch "maj"): the update of the administered servers
// comes with the update mode's own work; for now the run ends at once, without a window.
#pragma once

#include "framework/application/ApplicationKovalinVcl.h"
#include "framework/application/GenreApplication.h"

class TApplicationAdminServeurPourMaJ : public TApplicationKovalinVcl
{
  KV_CLASSE(TApplicationAdminServeurPourMaJ, TApplicationKovalinVcl)
  TApplicationAdminServeurPourMaJ(IInformationApplication* AInformation, TypeGenreApplicationKovalin AGenreServeur);
  TypeGenreApplicationKovalin GenreServeur() const { return FGenreServeur; }

protected:
  void Demarrer() override;

private:
  TypeGenreApplicationKovalin FGenreServeur;
};
