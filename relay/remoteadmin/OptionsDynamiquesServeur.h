// The program's dynamic options as a console reads and changes them: every group as one XML
// text, and back, each group then saved to its option file or its file deleted.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/application/OptionsWrapper.h"
#include "framework/core/ServiceDeclare.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/administration/I_ServiceASOptionsDynamiquesServeur.h"

class TServiceASOptionsDynamiquesServeur : public TServiceInvocable, public virtual IServiceASOptionsDynamiquesServeur
{
  KV_CLASSE(TServiceASOptionsDynamiquesServeur, TServiceInvocable)
  KV_INTERFACES(IServiceASOptionsDynamiquesServeur)
  // The groups, in the order of the text; owned.
  TServiceASOptionsDynamiquesServeur(TListeProxiesServicesInvocables* AListe,
                                     std::vector<std::unique_ptr<TOptionsWrapper>> AOptions);
  void DefinirProxies() override;

  // Root "root", one "optionsdyn" per group with its name in "nom".
  std::string GetFluxXML() override;
  // A text that is not XML changes nothing; a group in both lists is saved.
  void SetFluxXML(const std::string& AFluxXML, const std::vector<std::string>& AOptionsASauvegarder,
                  const std::vector<std::string>& AFichiersOptionsASupprimer) override;

private:
  std::vector<std::unique_ptr<TOptionsWrapper>> FOptions;
};
