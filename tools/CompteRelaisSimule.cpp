/*
 * Adds the relay's account to a simulated main server and formats that account as the settings
 * node a relay reads.
 */
#include "tools/CompteRelaisSimule.h"

#include "framework/transport/Type_LoginChiffre.h"
#include "tools/ServeurPrincipalSimule.h"

TCompteRelaisSimule AjouterCompteRelais(TServeurPrincipalSimule& AServeur)
{
  const std::string login = "relais.zororo";
  TCompteRelaisSimule c;
  c.Ident = AServeur.AjouterCompte("Relais", login, "secret du relais");
  c.Login = TypeLoginChiffre::Create(login).EnHexa();
  // Read back by identifier, so the account must already have been added.
  c.Empreinte = AServeur.Empreinte(c.Ident).EnHexa();
  return c;
}

std::string NoeudParametresServiceNT(const std::string& AAdresse, std::uint16_t APort, const TCompteRelaisSimule& ACompte)
{
  // Login and Empreinte are hexadecimal, so they need no XML escaping.
  return "<PARAMETRESSERVICENT VERSION=\"1\"><ADRESSEIPSERVEUR>" + AAdresse + "</ADRESSEIPSERVEUR><PORTTCPSERVEUR>" +
         std::to_string(APort) + "</PORTTCPSERVEUR><LOGIN>" + ACompte.Login + "</LOGIN><EMPREINTENUMERIQUE>" +
         ACompte.Empreinte + "</EMPREINTENUMERIQUE></PARAMETRESSERVICENT>";
}
