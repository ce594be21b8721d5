/*
 * Spells out a disconnection reason through a switch without a default, so a compiler can warn
 * when an enumerator is added without its case.
 */
#include "framework/transport/EvenementsClientServeurTcp.h"

std::string NomModeDeconnexion(TypeModeDeconnexionApplicatif AMode)
{
  switch (AMode)
  {
    case MDA_Aucun: return "MDA_Aucun";
    case MDA_Silencieux: return "MDA_Silencieux";
    case MDA_DeconnexionParAdministrateur: return "MDA_DeconnexionParAdministrateur";
    case MDA_ArretFonctionServeur: return "MDA_ArretFonctionServeur";
    case MDA_AdresseIpInterditeACeTypeDeClient: return "MDA_AdresseIpInterditeACeTypeDeClient";
    case MDA_AdresseIpBlacklistee: return "MDA_AdresseIpBlacklistee";
    case MDA_DeconnexionParAdministrateurAvantRedemarrage: return "MDA_DeconnexionParAdministrateurAvantRedemarrage";
    case MDA_ServeurNonConnecteAuControleur: return "MDA_ServeurNonConnecteAuControleur";
  }
  // Reached by values that match no enumerator: 3 gives "3".
  return std::to_string(static_cast<int>(AMode));
}
