// A server's dynamic options as a console reads and changes them: every group as one XML
// text, and back with the groups to save and the option files to delete.
#pragma once

#include <string>
#include <vector>

#include "framework/core/ServiceDeclare.h"

class IServiceASOptionsDynamiquesServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{D2717159-AA7F-4608-873E-FE5CB836054A}")
  virtual std::string GetFluxXML() = 0;
  virtual void SetFluxXML(const std::string& AFluxXML, const std::vector<std::string>& AOptionsASauvegarder,
                          const std::vector<std::string>& AFichiersOptionsASupprimer) = 0;
};
KV_SERVICE(IServiceASOptionsDynamiquesServeur, IInterface, (GetFluxXML),
           (SetFluxXML, "AFluxXML", "AOptionsASauvegarder", "AFichiersOptionsASupprimer"))
