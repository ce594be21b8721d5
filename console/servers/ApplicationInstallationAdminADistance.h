// The mode "INSTALLATION_ADMINADISTANCE": turns the console's persisted list of remote
// servers on (written only when that changes) and ends without a window.
#pragma once

#include "framework/application/ApplicationKovalinBoucle.h"

class TApplicationInstallationAdminADistance : public TApplicationKovalinBoucle
{
  KV_CLASSE(TApplicationInstallationAdminADistance, TApplicationKovalinBoucle)
  explicit TApplicationInstallationAdminADistance(IInformationApplication* AInformation);

protected:
  void Demarrer() override;
};
