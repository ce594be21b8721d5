// The relay program's application object and the factory that chooses what the
// command line asks for.
#pragma once

#include <memory>

#include "relay/ApplicationZororo.h"

class TApplicationPonteral : public TApplicationZororo
{
  KV_CLASSE(TApplicationPonteral, TApplicationZororo)
  using TApplicationZororo::TApplicationZororo;

  TRef<IParametresServicesNT> CreerParametresServicesNT(IInformationApplication* AInformationApplication,
                                                       IGestionArretApp* AGestionArret,
                                                       IContexteExecution* AContexteExecution) override;
  std::uint16_t PortAdministrationADistanceParDefaut() override { return 8093; }
};

// The relay, or the message that tells why it cannot start; never nil here.
std::unique_ptr<TApplicationKovalin> InstancierApplication();

// The program block: the factory, the cycle, the exit status (the stop reason's
// when the service gave one).
int ExecuterProgrammePonteral();
