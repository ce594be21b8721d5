// The console's "Configuration" menu for the current administered entity (or none): the
// host items only for a local server or the remote-servers list, the HTTP settings only
// for a local server, "Langues ..." only with more than one language, and a sector
// "SecteurConfigurationComplement" that the entity's banner fills. GUI thread only.
#pragma once

#include "console/shell/GestionMenuConfiguration.h"

class TEntiteAdministrable;
class TGestionServeurAdministre;

inline constexpr const char* SecteurConfigurationComplement = "SecteurConfigurationComplement";

class TGestionMenuConfigurationAdminServeur : public TGestionMenuConfiguration
{
public:
  // AEntite: not owned; nullptr for none. AFenetre parents the forms the actions open.
  TGestionMenuConfigurationAdminServeur(QWidget* AFenetre, TEntiteAdministrable* AEntite,
                                        IExecuteurRequetesHttp* ASessionsHttp, IAttente* AAttente,
                                        bool AConsoleEleve = TypeParamGestionMenuConfiguration::ConsoleEstEleve());

  TEntiteAdministrable* Entite() const { return FEntite; }

protected:
  void GestionProfilMessagerieUpdate(TAction* AAction) override;
  void AdministrerParametresWindowsUpdate(TAction* AAction) override;
  void AccederFichiersConfigurationUpdate(TAction* AAction) override;

private:
  bool EstServeurLocal() const;

  TEntiteAdministrable* FEntite;
  TGestionServeurAdministre* FServeur;
};
