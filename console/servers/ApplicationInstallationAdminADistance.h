// The mode "INSTALLATION_ADMINADISTANCE": turns the console's persisted list of remote
// servers on (written only when that changes) and ends without a window.
#pragma once

#include "framework/application/ApplicationKovalinVcl.h"

class TApplicationInstallationAdminADistance : public TApplicationKovalinVcl
{
  KV_CLASSE(TApplicationInstallationAdminADistance, TApplicationKovalinVcl)
  explicit TApplicationInstallationAdminADistance(IInformationApplication* AInformation);

protected:
  void Demarrer() override;
};
