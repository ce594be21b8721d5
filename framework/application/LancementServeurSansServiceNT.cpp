#include "framework/application/LancementServeurSansServiceNT.h"

#include <fstream>
#include <string>

#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/OptionsKovalin.h"

KV_CLASSE_IMPL_CREABLE(ELancementHorsService, &KvCreerException<ELancementHorsService>)

bool DebogueurPresent()
{
  std::ifstream f("/proc/self/status");
  std::string ligne;
  while (std::getline(f, ligne))
    if (ligne.rfind("TracerPid:", 0) == 0) return std::stol(ligne.substr(10)) != 0;
  return false;
}

void VerifierLancementServeurSansServiceNT()
{
  if (DebogueurPresent() || TSingletonServiceNTKovalin::EstLance() ||
      OptionsCommunProduits.autoriserlancementserveursansservicent)
    return;
  throw ELancementHorsService(LancementServeurSansServiceNT_RS_MessageExplicationServiceWindows);
}
