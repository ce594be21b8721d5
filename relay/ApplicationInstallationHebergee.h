// The program's hosted-installation mode: run once as a console program by an
// administrator, it writes the web-administration settings, records the installed version
// in the machine's list of administrable servers, and installs (starting it if asked) or
// removes the relay's service unit. It relays nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/application/ApplicationKovalinConsole.h"
#include "framework/application/Type_ParamInstallationHebergee.h"
#include "framework/core/TypeInfo.h"

class IInformationApplication;
class IParametresServicesNT;
class IContexteExecution;
class IPersistanceParametresApplicatif;

KV_RESOURCESTRING(ApplicationInstallationHebergee_RS_PasAdministrateur,
                  "Vous devez être un administrateur pour lancer l'application en mode installation hébergée")

KV_ENUM(TypeActionInstallationHebergee, std::uint8_t, AIH_DemarrerServiceWindowsSiCreation, AIH_SignalerPresenceAppAdmin)
using TypeActionsInstallationHebergee = TEnsemble<TypeActionInstallationHebergee>;

class TApplicationInstallationHebergee : public TApplicationKovalinConsole
{
  KV_CLASSE(TApplicationInstallationHebergee, TApplicationKovalinConsole)
  // AParam: the parameters' text (empty: install, web administration on localhost:8081).
  TApplicationInstallationHebergee(const std::string& AParam, IInformationApplication* AInformationApplication,
                                   IParametresServicesNT* AParametresServicesNT, IContexteExecution* AContexteExecution,
                                   const std::string& AIDComposant, TypeActionsInstallationHebergee AActions);
  ~TApplicationInstallationHebergee() override;

  const TypeParamInstallationHebergee& Param() const { return FParam; }

protected:
  void Initialiser() override;
  void Executer() override;
  void Finaliser() override;

private:
  TypeParamInstallationHebergee FParam;
  TRef<IParametresServicesNT> FParametresServicesNT;
  TypeActionsInstallationHebergee FActions;
  std::string FIDComposant;
  TRef<IPersistanceParametresApplicatif> FPersistance;
};

// The factory's part for the first parameters "INSTALLATION_HB", "INSTALLATION_SERVICEWINDOWS"
// and "SIGNALEMENT_APPADMIN"; nil for any other. The parameters' text of "INSTALLATION_HB"
// is its second parameter, or standard input when that is "-" (a password on the command
// line is seen by every account of the machine).
std::unique_ptr<TApplicationKovalin> InstancierInstallationHebergee(IInformationApplication* AInformationApplication);
