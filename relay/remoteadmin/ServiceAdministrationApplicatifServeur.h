// What a console asks of the program itself: stop it, rename it (the name and description
// the consoles list it under), the automatic error reports, and a test error.
#pragma once

#include <string>

#include "framework/core/ServiceDeclare.h"
#include "framework/security/SessionsUtilisateurs.h"

class TGestionAdministrationADistance;

class IServiceAdministrationApplicatifServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{FC1D84A2-E778-405E-9634-58BD2834E883}")
  virtual void StopperApplication() = 0;
  virtual void AffecterLibelles(const std::string& ANom, const std::string& ADescriptif) = 0;
  virtual bool GetConfigRapportErreur() = 0;
  virtual void SetConfigRapportErreur(bool ActiveAuto) = 0;
  virtual void GenererException() = 0;
};
KV_SERVICE(IServiceAdministrationApplicatifServeur, IInterface, (StopperApplication), (AffecterLibelles, "ANom", "ADescriptif"),
           (GetConfigRapportErreur), (SetConfigRapportErreur, "ActiveAuto"), (GenererException))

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
