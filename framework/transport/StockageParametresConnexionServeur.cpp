/*
 * Reads the relay's listening settings from its settings file into the server and writes them
 * back. Charger applies the connection node to an IServeur and to the UDP settings, and calls
 * Enregistrer when the node is missing, of another version or flagged as a model, so the file ends
 * up holding the settings in force. The public address has its own node: the constructor reads it
 * once, then it is held in fields that SetAdressePublique updates along with the file. One table
 * of limits serves reading, writing and the list of numbers to check.
 */
#include "framework/transport/StockageParametresConnexionServeur.h"

#include <pugixml.hpp>

#include <charconv>
#include <climits>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ParametresIncorrects.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/CustomFormateurTexte.h"
#include "framework/core/Format.h"
#include "framework/transport/KvZororo.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TStockageParametresConnexionServeur)

namespace
{
constexpr const char* NOEUD_CONNEXION = "ParametresConnexionServeur";
// Compared for equality in Charger: a node of another version, older or newer, is not read but
// written anew from the server's current values.
constexpr std::int32_t VERSION_NOEUD_CONNEXION = 2;
constexpr const char* NOEUD_ADRESSE_PUBLIQUE = "InformationsAdressePubliqueTCP";
constexpr std::int32_t VERSION_NOEUD_ADRESSE_PUBLIQUE = 1;

constexpr const char* NOEUD_LIMITES = "LimitesConnexions";

// The caps as they are written, by element name; the delays in seconds.
struct TChampLimite
{
  const char* Nom;
  // A pointer to member, so one loop can read or write the field in whichever TLimitesServeurTcp
  // it is given.
  std::int32_t TLimitesServeurTcp::*Champ;
};
// LireLimites, EcrireLimites and NombresParametresEcoute all go through this table, so an entry
// added here is read, written and listed for checking. The names are those in the settings files:
// renaming one makes LireLimites miss the values already saved.
constexpr TChampLimite CHAMPS_LIMITES[] = {
    {"ConnexionsMax", &TLimitesServeurTcp::ConnexionsMax},
    {"ConnexionsMaxParAdresse", &TLimitesServeurTcp::ConnexionsMaxParAdresse},
    {"TailleMaxTrameAvantLogin", &TLimitesServeurTcp::TailleMaxTrameAvantLogin},
    {"DelaiPremiereTrame", &TLimitesServeurTcp::DelaiPremiereTrameS},
    {"DelaiTrame", &TLimitesServeurTcp::DelaiTrameS},
    {"ProgrammesMaxParConnexion", &TLimitesServeurTcp::ProgrammesMaxParConnexion},
    {"ProgrammesMaxParAdresse", &TLimitesServeurTcp::ProgrammesMaxParAdresse},
    {"DemandesIdentParSeconde", &TLimitesServeurTcp::DemandesIdentParSeconde},
    {"DemandesIdentParSecondeParAdresse", &TLimitesServeurTcp::DemandesIdentParSecondeParAdresse},
    {"PeriodeJournalRefus", &TLimitesServeurTcp::PeriodeJournalRefusS},
    {"DelaiReutilisationIdent", &TLimitesServeurTcp::DelaiReutilisationIdentS},
    {"ConnexionsMaxParPrefixeIPv6", &TLimitesServeurTcp::ConnexionsMaxParPrefixeIPv6},
    {"DelaiInactiviteAvantLogin", &TLimitesServeurTcp::DelaiInactiviteAvantLoginS},
    {"OctetsDecompressesParSeconde", &TLimitesServeurTcp::OctetsDecompressesParSeconde},
    {"OctetsDecompressesParSecondeParAdresse", &TLimitesServeurTcp::OctetsDecompressesParSecondeParAdresse},
    {"OctetsDecompressesParSecondeEnTout", &TLimitesServeurTcp::OctetsDecompressesParSecondeEnTout},
};
constexpr const char* NOEUD_OCTETS_MAX = "OctetsMaxAvantLogin";
// The loops the client programs' connections are spread over (0: one per core), and those
// the relay's own loop keeps.
constexpr const char* NOEUD_BOUCLES = "BouclesConnexions";
// Shared by Charger, which ignores a greater number, and NombresParametresEcoute, which gives it
// as the largest valid value.
constexpr std::int64_t BOUCLES_MAX = 256;
constexpr const char* NOEUD_CONNEXIONS_BOUCLE_PRINCIPALE = "ConnexionsBouclePrincipale";

// Missing or malformed values (not a number, negative, past the Int32 range) keep the current ones.
void LireLimites(IDOMNode ANoeud, TLimitesServeurTcp& ALimites)
{
  for (const TChampLimite& c : CHAMPS_LIMITES)
  {
    const std::int64_t v = TXMLUtils::ValeurInt64(ANoeud, std::string(c.Nom) + "/text ()", -1);
    // The default of -1 fails this test just as a negative text does, while 0 passes: 0 is stored,
    // and 2147483648, one past INT32_MAX, leaves the field alone.
    if (v >= 0 && v <= INT32_MAX) ALimites.*c.Champ = static_cast<std::int32_t>(v);
  }
  const std::int64_t octets = TXMLUtils::ValeurInt64(ANoeud, std::string(NOEUD_OCTETS_MAX) + "/text ()", -1);
  // This limit is a 64-bit count, so it cannot sit in the table of 32-bit fields and needs no
  // upper bound here.
  if (octets >= 0) ALimites.OctetsMaxAvantLogin = octets;
}

void EcrireLimites(IDOMNode ANoeud, const TLimitesServeurTcp& ALimites)
{
  for (const TChampLimite& c : CHAMPS_LIMITES) TXMLUtils::AjouterNoeudInt(ANoeud, c.Nom, ALimites.*c.Champ);
  TXMLUtils::AjouterNoeudInt64(ANoeud, NOEUD_OCTETS_MAX, ALimites.OctetsMaxAvantLogin);
}

// Returns false and leaves AValeur untouched when no node matches, so callers may reuse one string
// as long as they test the result.
bool Texte(IDOMNode ANoeud, const char* AChemin, std::string& AValeur)
{
  IDOMNode n = SelectionnerNoeud(ANoeud, AChemin);
  if (!n) return false;
  AValeur = n.value();
  return true;
}
}  // namespace

TStockageParametresConnexionServeur::TStockageParametresConnexionServeur(IPersistanceParametresApplicatif* AParametres)
    : TObjetInterfacable(true), FParametres(AParametres)
{
  IDOMNode noeud;
  bool modele = false;
  std::int32_t version = 0;
  // A node flagged as a model is ignored, which leaves the address empty and the port 0 until
  // SetAdressePublique gives them.
  if (FParametres->AtteindreNoeud(NOEUD_ADRESSE_PUBLIQUE, noeud, modele, version) && !modele)
  {
    FAdressePublique = TXMLUtils::ValeurTexte(noeud, "Adresse/text ()", "");
    FPortPublic = static_cast<std::uint16_t>(TXMLUtils::ValeurCardinal(noeud, "Port/text ()", 0));
  }
}

void TStockageParametresConnexionServeur::Charger(IServeur* AServeur, TParamSignalementUdp* AParamUdp)
{
  IDOMNode noeud;
  bool modele = false;
  std::int32_t version = 0;
  if (!FParametres->AtteindreNoeud(NOEUD_CONNEXION, noeud, modele, version) || version != VERSION_NOEUD_CONNEXION)
  {
    Enregistrer(AServeur, AParamUdp);
    return;
  }
  std::string v;
  if (Texte(noeud, "DeconnexionClientsTcpMuets/text ()", v)) AServeur->SetDeconnexionClientsMorts(ChaineXsdEnBooleen(v));
  // A port that is no port stops the start with the file and the node named.
  const std::string fichier = modele ? std::string() : FichierPersistance(FParametres.get());
  if (Texte(noeud, "PortTCP/text ()", v) && !v.empty())
    AServeur->SetPortEcoute(PortParametre(v, std::string(NOEUD_CONNEXION) + "/PortTCP", fichier));
  if (Texte(noeud, "AdresseEcoute/text ()", v) && !v.empty()) AServeur->SetAdresseEcoute(v);
  // Missing: the current value stays (the settings check refused a malformed one before).
  if (const std::int64_t k = TXMLUtils::ValeurInt64(noeud, std::string(NOEUD_BOUCLES) + "/text ()", -1); k >= 0 && k <= BOUCLES_MAX)
    AServeur->SetNombreBoucles(static_cast<std::int32_t>(k));
  if (const std::int64_t n = TXMLUtils::ValeurInt64(noeud, std::string(NOEUD_CONNEXIONS_BOUCLE_PRINCIPALE) + "/text ()", -1);
      n >= 0 && n <= INT32_MAX)
    AServeur->SetConnexionsBouclePrincipale(static_cast<std::int32_t>(n));
  if (IDOMNode limites = SelectionnerNoeud(noeud, NOEUD_LIMITES))
  {
    // Starts from the server's present limits so that those absent from the file keep their value,
    // then sets them all in one call.
    TLimitesServeurTcp l = AServeur->GetLimites();
    LireLimites(limites, l);
    AServeur->SetLimites(l);
  }
  if (AParamUdp)
    if (IDOMNode udp = SelectionnerNoeud(noeud, "ServeurSignalementUdp"))
    {
      // Called for its check alone, its result unused: a bad port is reported here with the file
      // and the node, before DeserialiserDepuisXml converts the same text without that context.
      if (Texte(udp, "PortUdp/text ()", v)) PortParametre(v, std::string(NOEUD_CONNEXION) + "/ServeurSignalementUdp/PortUdp", fichier);
      AParamUdp->DeserialiserDepuisXml(udp);
    }
  // Last, once the model's values are in the server and the UDP settings, because Enregistrer
  // writes what these hold.
  if (modele) Enregistrer(AServeur, AParamUdp);
}

std::vector<TNombreParametreEcoute> NombresParametresEcoute()
{
  std::vector<TNombreParametreEcoute> nombres{{NOEUD_BOUCLES, BOUCLES_MAX}, {NOEUD_CONNEXIONS_BOUCLE_PRINCIPALE, INT32_MAX}};
  // Paths are relative to the connection node, for example LimitesConnexions/ConnexionsMax.
  for (const TChampLimite& c : CHAMPS_LIMITES) nombres.push_back({std::string(NOEUD_LIMITES) + "/" + c.Nom, INT32_MAX});
  nombres.push_back({std::string(NOEUD_LIMITES) + "/" + NOEUD_OCTETS_MAX, INT64_MAX});
  return nombres;
}

void TStockageParametresConnexionServeur::Enregistrer(IServeur* AServeur, const TParamSignalementUdp* AParamUdp)
{
  IDOMNode noeud = FParametres->AjouterNoeud(NOEUD_CONNEXION, VERSION_NOEUD_CONNEXION, true);
  TXMLUtils::AjouterNoeudTexte(noeud, "DeconnexionClientsTcpMuets", AServeur->GetDeconnexionClientsMorts() ? "true" : "false");
  TXMLUtils::AjouterNoeudTexte(noeud, "PortTCP", std::to_string(AServeur->GetPortEcoute()));
  TXMLUtils::AjouterNoeudTexte(noeud, "AdresseEcoute", AServeur->GetAdresseEcoute());
  TXMLUtils::AjouterNoeudInt(noeud, NOEUD_BOUCLES, AServeur->GetNombreBoucles());
  TXMLUtils::AjouterNoeudInt(noeud, NOEUD_CONNEXIONS_BOUCLE_PRINCIPALE, AServeur->GetConnexionsBouclePrincipale());
  if (AParamUdp) AParamUdp->SerialiserDansXml(TXMLUtils::AjouterNoeudFils(noeud, "ServeurSignalementUdp"));
  EcrireLimites(TXMLUtils::AjouterNoeudFils(noeud, NOEUD_LIMITES), AServeur->GetLimites());
  FParametres->EcrireFichier();
}

void TStockageParametresConnexionServeur::SetAdressePublique(const std::string& AAdresse, std::uint16_t APort)
{
  // The same address and port given again cost no write of the file.
  if (AAdresse == FAdressePublique && APort == FPortPublic) return;
  FAdressePublique = AAdresse;
  FPortPublic = APort;
  IDOMNode noeud = FParametres->AjouterNoeud(NOEUD_ADRESSE_PUBLIQUE, VERSION_NOEUD_ADRESSE_PUBLIQUE, true);
  TXMLUtils::AjouterNoeudTexte(noeud, "Adresse", AAdresse);
  TXMLUtils::AjouterNoeudCard(noeud, "Port", APort);
  FParametres->EcrireFichier();
}

void TStockageParametresConnexionServeur::GetAdressePublique(std::string& AAdresse, std::uint16_t& APort)
{
  AAdresse = FAdressePublique;
  APort = FPortPublic;
}
