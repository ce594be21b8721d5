#include "framework/transport/StockageParametresConnexionServeur.h"

#include <pugixml.hpp>

#include <charconv>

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
constexpr std::int32_t VERSION_NOEUD_CONNEXION = 2;
constexpr const char* NOEUD_ADRESSE_PUBLIQUE = "InformationsAdressePubliqueTCP";
constexpr std::int32_t VERSION_NOEUD_ADRESSE_PUBLIQUE = 1;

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
  if (AParamUdp)
    if (IDOMNode udp = SelectionnerNoeud(noeud, "ServeurSignalementUdp"))
    {
      if (Texte(udp, "PortUdp/text ()", v)) PortParametre(v, std::string(NOEUD_CONNEXION) + "/ServeurSignalementUdp/PortUdp", fichier);
      AParamUdp->DeserialiserDepuisXml(udp);
    }
  if (modele) Enregistrer(AServeur, AParamUdp);
}

void TStockageParametresConnexionServeur::Enregistrer(IServeur* AServeur, const TParamSignalementUdp* AParamUdp)
{
  IDOMNode noeud = FParametres->AjouterNoeud(NOEUD_CONNEXION, VERSION_NOEUD_CONNEXION, true);
  TXMLUtils::AjouterNoeudTexte(noeud, "DeconnexionClientsTcpMuets", AServeur->GetDeconnexionClientsMorts() ? "true" : "false");
  TXMLUtils::AjouterNoeudTexte(noeud, "PortTCP", std::to_string(AServeur->GetPortEcoute()));
  TXMLUtils::AjouterNoeudTexte(noeud, "AdresseEcoute", AServeur->GetAdresseEcoute());
  if (AParamUdp) AParamUdp->SerialiserDansXml(TXMLUtils::AjouterNoeudFils(noeud, "ServeurSignalementUdp"));
  FParametres->EcrireFichier();
}

void TStockageParametresConnexionServeur::SetAdressePublique(const std::string& AAdresse, std::uint16_t APort)
{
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
