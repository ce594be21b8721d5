// The console's "Configuration" menu for the current administered entity (or none): the
// host items only for a local server or the remote-servers list, the HTTP settings only
// for a local server, "Langues ..." only with more than one language, and a sector
// "SecteurConfigurationComplement" that the entity's banner fills. GUI thread only.
#pragma once

#include "console/shell/GestionMenuConfiguration.h"
#include "framework/core/ResourceStrings.h"

class TEntiteAdministrable;
class TGestionServeurAdministre;

inline constexpr const char* SecteurConfigurationComplement = "SecteurConfigurationComplement";

// --- mail profiles (begin)
KV_RESOURCESTRING(GestionMenuConfigurationAdminServeur_RS_ActionNonRealisable,
                  "Cette action n'est pas réalisable pour le moment.")
// --- mail profiles (end)

class TGestionMenuConfigurationAdminServeur : public TGestionMenuConfiguration
{
public:
  // AEntite: not owned; nullptr for none. AFenetre parents the forms the actions open.
  TGestionMenuConfigurationAdminServeur(QWidget* AFenetre, TEntiteAdministrable* AEntite,
                                        IExecuteurRequetesHttp* ASessionsHttp, IAttente* AAttente,
                                        bool AConsoleEleve = TypeParamGestionMenuConfiguration::ConsoleEstEleve());

  TEntiteAdministrable* Entite() const { return FEntite; }

protected:
  // Shown when the connected server offers its mail profiles (the relay does not).
  void GestionProfilMessagerieUpdate(TAction* AAction) override;
  // The mail profiles dialog on that server's service; modifications while the entity is
  // not locked. Any failure: "Cette action n'est pas réalisable pour le moment.".
  void GestionProfilMessagerieExecute(TAction* AAction);
  void AdministrerParametresWindowsUpdate(TAction* AAction) override;
  void AccederFichiersConfigurationUpdate(TAction* AAction) override;

private:
  bool EstServeurLocal() const;

  TEntiteAdministrable* FEntite;
  TGestionServeurAdministre* FServeur;
};
