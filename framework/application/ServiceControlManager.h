// Installing, removing, querying, starting and stopping a system service: a
// systemd unit file and `systemctl`. The command runner is replaceable so that
// tests never drive the real service manager.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/ClasseFinalisable.h"
#include "framework/core/Exceptions.h"

class IAttente;

KV_RESOURCESTRING(ServiceControlManager_RS_ValeurInterdite_S, "Valeur interdite dans la description du service : %s")

// Runs a command (argument vector, no shell); returns its exit status and its output.
using TypeExecuteurCommande = std::function<int(const std::vector<std::string>& AArguments, std::string& ASortie)>;

class TServiceControlManager : public TClasseNonInstanciable
{
public:
  static bool InstallerServiceNT(const std::string& AIdentifiant, const std::string& ATitre,
                                 const std::string& ADescription, const std::string& AExecutable,
                                 const std::string& AParametresLigneDeCommande, const std::string& ANomCompte,
                                 const std::string& AMotDePasse, const std::vector<std::string>& ADependances,
                                 bool AAjouterPrefixeKovalin, bool ADebutDiffere);
  static bool DesinstallerServiceNT(const std::string& AIdentService);
  static bool ServiceNTEstInstalle(const std::string& AIdentService) { return EtatDuServiceNT(AIdentService) != 0; }
  // 1 stopped, 2 start pending, 3 stop pending, 4 running; 0 when unknown.
  static std::uint32_t EtatDuServiceNT(const std::string& AIdentService);
  // AEtatDemande: 0 remove, 1 stopped, 4 running.
  static bool ChangerEtatServiceNT(const std::string& AIdentService, std::uint32_t AEtatDemande, IAttente* AAttente,
                                   std::uint32_t& AEtatObtenu, std::uint32_t& AExitCodeSpecifique);
  static bool ChangerDescriptionServiceNT(const std::string& AIdentService, const std::string& ADescription);

  // The unit file's text (exposed for its tests).
  static std::string TexteUnite(const std::string& AIdentifiant, const std::string& ATitre,
                                const std::string& ADescription, const std::string& AExecutable,
                                const std::string& AParametresLigneDeCommande, const std::string& ANomCompte,
                                const std::vector<std::string>& ADependances, bool AAjouterPrefixeKovalin,
                                bool ADebutDiffere);
  // /etc/systemd/system for the system, ~/.config/systemd/user for a user instance.
  static std::string DossierUnites();
  static std::string CheminUnite(const std::string& AIdentService);
  // nullptr restores the runner that spawns the command.
  static void DefinirExecuteurCommande(TypeExecuteurCommande AExecuteur);
};
