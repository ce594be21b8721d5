// The console's own application object (its normal mode) and the factory that chooses
// the application object of a run from the command line:
//   "CONFIG_ADMIN_WINDOWS" first       the host configuration (second parameter: its text)
//   switch "maj" anywhere              the update of administered servers
//   "INSTALLATION_ADMINADISTANCE" first  the switch to remote administration
//   "FERMETUREAPPSOEURS" first         the closing of the sibling copies
//   otherwise                          the console
// First parameters are compared whole, case included; an unknown one starts the console.
#pragma once

#include <memory>

#include "console/servers/ApplicationAdminServeur.h"

class TApplicationKovalin;

class TApplicationConsoral : public TApplicationAdminServeur
{
  KV_CLASSE(TApplicationConsoral, TApplicationAdminServeur)
  // AInformation nil: the console's own.
  explicit TApplicationConsoral(IInformationApplication* AInformation = nullptr);
  ~TApplicationConsoral() override;

protected:
  void Initialiser() override;
  void Finaliser() override;
  void Personnaliser(IExecuteurRequetesHttp* ASessions, IAttente* AAttente, bool AListeActive,
                     IDOMDocument* AInfoProtection, TypePersonnalisationAffichage& APersonnalisation,
                     TypePersonnalisationInstanciationServeursAdministres& AInstanciation) override;
  void PersonnaliserInstanciateurServeurs(TypePersonnalisationInstanciateurServeurs& AInstanciateur,
                                          IExecuteurRequetesHttp* ASessions, IAttente* AAttente, bool AListeActive,
                                          IDOMDocument* AInfoProtection) override;
};

// The application object of this run (never nil), from the platform's parameters.
std::unique_ptr<TApplicationKovalin> InstancierApplication();
