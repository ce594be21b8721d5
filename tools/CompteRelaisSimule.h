// The relay's account on a simulated main server, and the settings node that links a
// relay to that main server with it: what charge_relais writes for the relay it starts
// and what simulateur_serveur_principal --compte-relais prints for one started by hand.
#pragma once

#include <cstdint>
#include <string>

class TServeurPrincipalSimule;

struct TCompteRelaisSimule
{
  std::uint32_t Ident = 0;  // the account's user on the main server
  std::string Login;        // enciphered, in hexadecimal (LOGIN)
  std::string Empreinte;    // the password's fingerprint, in hexadecimal (EMPREINTENUMERIQUE)
};

// Adds the relay's account to AServeur (login "relais.zororo"). Its fingerprint is salted
// anew at each call: a relay's settings hold the one of the running main server.
TCompteRelaisSimule AjouterCompteRelais(TServeurPrincipalSimule& AServeur);

// The relay's PARAMETRESSERVICENT node, on one line: the main server at AAdresse:APort and
// the account ACompte.
std::string NoeudParametresServiceNT(const std::string& AAdresse, std::uint16_t APort, const TCompteRelaisSimule& ACompte);
