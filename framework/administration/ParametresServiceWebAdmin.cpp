/*
 * Mirrors one settings node in memory: the constructor reads it once, the getters answer from the
 * fields, and a setter updates its field, then has Sauver rewrite the node from all the fields and
 * write the file.
 */
#include "framework/administration/ParametresServiceWebAdmin.h"

#include <pugixml.hpp>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"

KV_CLASSE_IMPL(TParametresServiceWebAdmin)

namespace
{
constexpr const char* NOEUD = "PARAMETRESSERVICEWEBADMIN";
}  // namespace

TParametresServiceWebAdmin::TParametresServiceWebAdmin(IPersistanceParametresApplicatif* APersistance)
    : TObjetInterfacable(true), FPersistance(APersistance)
{
  Lire();
}

void TParametresServiceWebAdmin::Lire()
{
  // Each early return leaves the fields at the defaults of their declarations.
  if (!FPersistance) return;
  const IDOMElement racine = FPersistance->GetNodeRoot();
  if (!racine) return;
  const IDOMNode noeud = SelectionnerNoeud(racine, NOEUD);
  if (!noeud) return;
  const std::int32_t administrable = TXMLUtils::ValeurInt(noeud, "ADMINISTRABLE", 0);
  FAdministrable = static_cast<std::uint8_t>(administrable);
  FSecurise = TXMLUtils::ValeurBool(noeud, "SECURISE", false);
  FPortTCP = static_cast<std::uint16_t>(TXMLUtils::ValeurCardinal(noeud, "PORTTCP", 0));
  FRacineUrl = TXMLUtils::ValeurTexte(noeud, "RACINEURL", "");
}

void TParametresServiceWebAdmin::Sauver()
{
  if (!FPersistance) return;
  const IDOMNode noeud = FPersistance->AjouterNoeud(NOEUD, 1, true);
  // At 0 the other fields survive in memory only: a non-zero value set later in the same run
  // writes them back, but after a restart Lire finds the defaults.
  if (noeud && FAdministrable != 0)
  {
    TXMLUtils::AjouterNoeudInt(noeud, "ADMINISTRABLE", FAdministrable);
    TXMLUtils::AjouterNoeudBool(noeud, "SECURISE", FSecurise);
    TXMLUtils::AjouterNoeudCard(noeud, "PORTTCP", FPortTCP);
    // An empty root is left out, as Lire reads a missing one back as empty.
    if (!FRacineUrl.empty()) TXMLUtils::AjouterNoeudTexte(noeud, "RACINEURL", FRacineUrl);
  }
  FPersistance->EcrireFichier();
}

void TParametresServiceWebAdmin::SetSecurise(bool AValeur)
{
  if (AValeur == FSecurise) return;
  FSecurise = AValeur;
  Sauver();
}

void TParametresServiceWebAdmin::SetPortTCP(std::uint16_t AValeur)
{
  if (AValeur == FPortTCP) return;
  FPortTCP = AValeur;
  Sauver();
}

void TParametresServiceWebAdmin::SetRacineUrl(const std::string& AValeur)
{
  if (AValeur == FRacineUrl) return;
  FRacineUrl = AValeur;
  Sauver();
}

void TParametresServiceWebAdmin::SetAdministrable(std::uint8_t AValeur)
{
  FAdministrable = AValeur;
  Sauver();
}
