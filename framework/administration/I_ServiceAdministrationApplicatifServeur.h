// What a console asks of an administered program itself: stop it, rename it (the name and
// description the consoles list it under), the automatic error reports, and a test error.
#pragma once

#include <string>

#include "framework/core/ServiceDeclare.h"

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
