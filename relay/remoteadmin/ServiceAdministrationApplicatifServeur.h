// What a console asks of the program itself: stop it (with the stop right), rename it (the
// name and description the consoles list it under), the automatic error reports, and a test
// error (posted as a deferred treatment).
#pragma once

#include <string>

#include "framework/core/ServiceDeclare.h"
#include "framework/security/SessionsUtilisateurs.h"
#include "framework/administration/I_ServiceAdministrationApplicatifServeur.h"

class TGestionAdministrationADistance;

class TServiceAdministrationApplicatifServeurAS : public TServiceInvocableAvecSession,
                                                  public virtual IServiceAdministrationApplicatifServeur
{
  KV_CLASSE(TServiceAdministrationApplicatifServeurAS, TServiceInvocableAvecSession)
  KV_INTERFACES(IServiceAdministrationApplicatifServeur)
  // AGestion owns the list this service is published on: not counted.
  TServiceAdministrationApplicatifServeurAS(TListeProxiesServicesInvocables* AListe, IAccesseurLectureSessionCourante* AAccesseur,
                                            TGestionAdministrationADistance* AGestion);
  void DefinirProxies() override;

  // The call returns before the program stops.
  void StopperApplication() override;
  void AffecterLibelles(const std::string& ANom, const std::string& ADescriptif) override;
  // The stored policy of the automatic error reports (false, and nothing kept, without one).
  bool GetConfigRapportErreur() override;
  void SetConfigRapportErreur(bool ActiveAuto) override;
  // Raised later by a deferred treatment, outside the remote call, into the program's
  // exception handler.
  void GenererException() override;

private:
  TGestionAdministrationADistance* FGestion;
};
