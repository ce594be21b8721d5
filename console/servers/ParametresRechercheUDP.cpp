/*
 * Holds a UDP port and an IPv4 multicast group in memory, backed by one section of the
 * application's settings. Construction starts from the given defaults and lays the stored values
 * over them; each setter that changes a value then writes the whole section back. Without a
 * persistence object the values live in memory only.
 */
#include "console/servers/ParametresRechercheUDP.h"

#include <netinet/in.h>

#include <charconv>
#include <cstring>
#include <pugixml.hpp>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TParametresRechercheUDP)

namespace recherche_udp
{
constexpr const char* NOEUD = "PARAMETRESCONNEXIONSCLIENT";

bool AdresseVide(const sockaddr_storage& AAdresse)
{
  static const sockaddr_storage vide{};
  return std::memcmp(&AAdresse, &vide, sizeof vide) == 0;
}

// A port read modulo 65536 would reach another service: outside 0-65535 is refused.
std::uint16_t LirePort(const std::string& ATexte)
{
  unsigned valeur = 0;
  const char* fin = ATexte.data() + ATexte.size();
  // from_chars takes no leading space or sign and stops at the first character that is not a
  // digit, so "55000x" fails on p != fin. "70000" parses but exceeds 65535; a plain cast would
  // have made it 4464.
  auto [p, ec] = std::from_chars(ATexte.data(), fin, valeur);
  if (ATexte.empty() || ec != std::errc() || p != fin || valeur > 65535)
    throw EConvertError("'" + ATexte + "' n'est pas une valeur entière correcte");
  return static_cast<std::uint16_t>(valeur);
}
}  // namespace recherche_udp

TypeParametresRechercheUDP ParametresRechercheUDPParDefaut()
{
  TypeParametresRechercheUDP p;
  p.PortUDPServeur = 55000;
  p.AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, "239.192.0.48");
  return p;
}

TParametresRechercheUDP::TParametresRechercheUDP(IPersistanceParametresApplicatif* APersistance,
                                                 const TypeParametresRechercheUDP& AParametresParDefaut)
    : TObjetInterfacable(true), FPersistance(APersistance), FParametres(AParametresParDefaut),
      FParametresParDefaut(AParametresParDefaut)
{
  Charger();
}

void TParametresRechercheUDP::Charger()
{
  if (!FPersistance) return;
  IDOMNode noeud;
  bool modele = false;
  std::int32_t version = 0;
  // With no section to read, the defaults stay in force and nothing is written.
  if (!FPersistance->AtteindreNoeud(recherche_udp::NOEUD, noeud, modele, version)) return;
  bool enregistrer = false;
  LireNoeud(noeud, modele, enregistrer);
  if (enregistrer || EnregistrementForce()) Enregistrer();
}

void TParametresRechercheUDP::LireNoeud(IDOMNode ANoeud, bool AReecrire, bool& AEnregistrer)
{
  try
  {
    // Values are read into a copy, so an exception never leaves a half-read mix. A port of "70000"
    // throws before the group is read, and both values then return to their defaults.
    TypeParametresRechercheUDP lus = FParametres;
    // A missing or empty element has no text node, and its value stays as it was, which is the
    // default during construction.
    if (const pugi::xpath_node port = ANoeud.select_node("PORTUDPSERVEUR/text()"))
      lus.PortUDPServeur = recherche_udp::LirePort(port.node().value());
    if (const pugi::xpath_node groupe = ANoeud.select_node("ADRESSEGROUPEMULTICASTV4/text()"))
      lus.AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, groupe.node().value());
    FParametres = lus;
    AEnregistrer = AReecrire;
  }
  catch (const std::exception&)
  {
    // A damaged section gives way to the defaults, written back.
    FParametres = FParametresParDefaut;
    // Set whatever AReecrire says, so that Charger replaces the unreadable section.
    AEnregistrer = true;
  }
}

void TParametresRechercheUDP::EcrireNoeud(IDOMNode ANoeud)
{
  // A zero port or an all-zero address gets no element, which LireNoeud takes as "keep the
  // default".
  if (FParametres.PortUDPServeur != 0)
    TXMLUtils::AjouterNoeudTexte(ANoeud, "PORTUDPSERVEUR", std::to_string(FParametres.PortUDPServeur));
  if (!recherche_udp::AdresseVide(FParametres.AdresseGroupeMulticastV4))
    TXMLUtils::AjouterNoeudTexte(ANoeud, "ADRESSEGROUPEMULTICASTV4", AdresseSocketEnChaine(FParametres.AdresseGroupeMulticastV4));
}

void TParametresRechercheUDP::Enregistrer()
{
  if (!FPersistance) return;
  const IDOMNode noeud = FPersistance->AjouterNoeud(recherche_udp::NOEUD, 1, true);
  if (!noeud) return;
  EcrireNoeud(noeud);
  // The settings layer decides how a failed write is told.
  FPersistance->EcrireFichier();
}

void TParametresRechercheUDP::SetPortUDPServeur(std::uint16_t APort)
{
  // An unchanged value costs no file write.
  if (APort == FParametres.PortUDPServeur) return;
  FParametres.PortUDPServeur = APort;
  Enregistrer();
}

void TParametresRechercheUDP::SetAdresseGroupeMulticastV4(const sockaddr_storage& AAdresse)
{
  // The whole storage is compared, unused bytes included: the same address with different leftover
  // bytes counts as a change, at the price of one more write.
  if (std::memcmp(&AAdresse, &FParametres.AdresseGroupeMulticastV4, sizeof AAdresse) == 0) return;
  // Must precede Enregistrer, since EcrireNoeud takes its values from FParametres.
  FParametres.AdresseGroupeMulticastV4 = AAdresse;
  Enregistrer();
}
