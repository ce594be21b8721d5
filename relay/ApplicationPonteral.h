// The relay program's application object and the factory that chooses what the
// command line asks for.
#pragma once

#include <memory>

#include "relay/ApplicationZororo.h"

class TApplicationPonteral : public TApplicationZororo
{
  KV_CLASSE(TApplicationPonteral, TApplicationZororo)
  TApplicationPonteral(IInformationApplication* AInformationApplication, IContexteExecution* AContexteExecution)
      : TApplicationZororo(AInformationApplication, AContexteExecution, CONFIG_ZORORO_PONTERAL)
  {
  }

  TRef<IParametresServicesNT> CreerParametresServicesNT(IInformationApplication* AInformationApplication,
                                                       IGestionArretApp* AGestionArret,
                                                       IContexteExecution* AContexteExecution) override;
  std::uint16_t PortAdministrationADistanceParDefaut() override { return 8093; }
};

// The relay's service: name "Ponteral…", display name "Zororo Mirelto…", the context's
// checksum in lower-case hexadecimal as suffix, the program's own path; the hosted
// installation gives the account.
TRef<IParametresServicesNT> InstancierParametresServicesNTPonteral(IInformationApplication* AInformationApplication,
                                                                  IGestionArretApp* AGestionArret,
                                                                  IContexteExecution* AContexteExecution,
                                                                  const std::string& ALogin, const std::string& AMotDePasse);

// The relay, or the message that tells why it cannot start; never nil here.
std::unique_ptr<TApplicationKovalin> InstancierApplication();

// The program block: the factory, the cycle, the exit status (the stop reason's
// when the service gave one).
int ExecuterProgrammePonteral();
