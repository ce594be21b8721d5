#include "relay/VerificationParametresRelais.h"

#include <netinet/in.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>

#include <pugixml.hpp>

#include "framework/application/ParametresIncorrects.h"
#include "framework/application/XMLUtils.h"
#include "framework/core/Format.h"
#include "framework/transport/StockageParametresConnexionServeur.h"
#include "framework/transport/UtilitairesWinsock.h"

namespace
{
// Every node a part of the relay reads or writes at the root of its main file.
constexpr std::string_view cRacine[] = {
    "PARAMETRESSERVICENT",        "ParametresConnexionServeur",       "InformationsAdressePubliqueTCP",
    "ParametresSecuriteClientServeur", "PARAMETRESSECURITECLIENTSERVEUR", "PARAMETRESCONNEXIONCLIENTPOURMAJ",
    "TypeParamClientSvcMajV1",    "Journaux"};
constexpr std::string_view cServiceNT[] = {"ADRESSEIPSERVEUR", "PORTTCPSERVEUR", "IDENTSERVEURDONNEES",
                                           "IDENTSERVEURSECONDAIRE", "LOGIN", "EMPREINTENUMERIQUE", "METHODELOGIN"};
constexpr std::string_view cConnexionServeur[] = {"DeconnexionClientsTcpMuets", "PortTCP", "AdresseEcoute",
                                                  "ServeurSignalementUdp", "LimitesConnexions", "BouclesConnexions",
                                                  "ConnexionsBouclePrincipale"};
// The node versions the relay reads (PARAMETRESSERVICENT without one is of version 1).
constexpr std::int32_t cVersionServiceNT = 1;
constexpr std::int32_t cVersionConnexionServeur = 2;

template <std::size_t N>
bool Connu(const std::string_view (&ANoms)[N], std::string_view ANom)
{
  return std::find(std::begin(ANoms), std::end(ANoms), ANom) != std::end(ANoms);
}

template <std::size_t N>
void SignalerInconnus(IDOMNode ANoeud, const std::string_view (&ANoms)[N], const std::string& APrefixe, const std::string& AFichier,
                      std::string_view ATexte, std::vector<std::string>& AMessages)
{
  for (IDOMNode n = ANoeud.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element && !Connu(ANoms, n.name()))
      AMessages.push_back(Format(LoadResString(ParametresIncorrects_RS_NoeudInconnu_SSD),
                                 {APrefixe + n.name(), AFichier, LigneNoeud(n, ATexte)}));
}

// A refusal names the line it comes from: the operator goes there to mend it.
[[noreturn]] void Refuser(const std::string& AChemin, const std::string& AFichier, const std::string& AValeur,
                          const std::string& ARaison, IDOMNode ANoeud, std::string_view ATexte)
{
  std::string message = Format(LoadResString(ParametresIncorrects_RS_ValeurIncorrecte_SSSS), {AChemin, AFichier, AValeur, ARaison});
  if (const std::int64_t ligne = LigneNoeud(ANoeud, ATexte); ligne > 0)
    message += Format(LoadResString(VerificationParametresRelais_RS_Ligne_D), {ligne});
  throw EParametresIncorrects(message);
}

// The check's own refusal, with the node's line.
void AvecLigne(IDOMNode ANoeud, std::string_view ATexte, const std::function<void()>& AVerifier)
{
  try
  {
    AVerifier();
  }
  catch (EParametresIncorrects& e)
  {
    if (const std::int64_t ligne = LigneNoeud(ANoeud, ATexte); ligne > 0)
      e.SetMessage(e.Message() + Format(LoadResString(VerificationParametresRelais_RS_Ligne_D), {ligne}));
    throw;
  }
}

// The text a part of the relay reads at APath (its first text node); empty when there is none.
std::string TexteDe(IDOMElement ARacine, const char* AChemin, IDOMNode& ANoeud)
{
  const pugi::xpath_node n = ARacine.select_node(AChemin);
  ANoeud = n.node();
  if (!ANoeud) return {};
  for (IDOMNode t = ANoeud.first_child(); t; t = t.next_sibling())
    if (t.type() == pugi::node_pcdata || t.type() == pugi::node_cdata) return t.value();
  return {};
}

// Elements of one name under one parent are read one way (the first) and written another:
// refused, with both lines. ARecursif: the whole subtree (the nodes the operator writes).
void VerifierUniques(IDOMNode ANoeud, const std::string& APrefixe, const std::string& AFichier, std::string_view ATexte,
                     bool ARecursif)
{
  std::map<std::string, IDOMNode, std::less<>> vus;
  for (IDOMNode n = ANoeud.first_child(); n; n = n.next_sibling())
  {
    if (n.type() != pugi::node_element) continue;
    auto [i, nouveau] = vus.emplace(n.name(), n);
    if (!nouveau)
      throw EParametresIncorrects(VerificationParametresRelais_RS_NoeudEnDouble_SSDD,
                                  {APrefixe + n.name(), AFichier, LigneNoeud(i->second, ATexte), LigneNoeud(n, ATexte)});
    if (ARecursif) VerifierUniques(n, APrefixe + n.name() + "/", AFichier, ATexte, true);
  }
}

// A node of a version the relay does not read would be replaced by the defaults: refused.
void VerifierVersion(IDOMElement ARacine, const char* ANom, std::int32_t AVersion, bool AAbsenteLue, const std::string& AFichier,
                     std::string_view ATexte)
{
  IDOMNode noeud = ARacine.child(ANom);
  if (!noeud) return;
  const pugi::xml_attribute attribut = noeud.attribute("VERSION");
  if (!attribut && AAbsenteLue) return;
  const std::string texte = attribut.value();
  if (attribut && texte == std::to_string(AVersion)) return;
  Refuser(std::string(ANom) + "/@VERSION", AFichier, texte,
          Format(LoadResString(VerificationParametresRelais_RS_VersionNonLue_D), {static_cast<std::int64_t>(AVersion)}), noeud,
          ATexte);
}

void VerifierBooleens(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte)
{
  for (const char* chemin :
       {"ParametresConnexionServeur/DeconnexionClientsTcpMuets", "ParametresConnexionServeur/ServeurSignalementUdp/EcouterIpV4",
        "ParametresConnexionServeur/ServeurSignalementUdp/JoindreGroupeMulticastV4",
        "ParametresConnexionServeur/ServeurSignalementUdp/EcouterIpV6", "Journaux/TracesConnexionsTCP"})
  {
    IDOMNode noeud;
    const std::string texte = TexteDe(ARacine, chemin, noeud);
    if (texte.empty()) continue;
    try
    {
      ChaineXsdEnBooleen(texte);
    }
    catch (const Exception&)
    {
      Refuser(chemin, AFichier, texte, LoadResString(VerificationParametresRelais_RS_PasUnBooleen), noeud, ATexte);
    }
  }
}

// Read as the announce reads them, and multicast: a unicast address is no group to join.
void VerifierGroupes(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte)
{
  struct Groupe
  {
    const char* Chemin;
    int Famille;
    const TResourceString& Raison;
  };
  for (const Groupe& g :
       {Groupe{"ParametresConnexionServeur/ServeurSignalementUdp/AdresseGroupeMulticastV4", AF_INET,
               VerificationParametresRelais_RS_PasUnGroupeV4},
        Groupe{"ParametresConnexionServeur/ServeurSignalementUdp/AdresseGroupeMulticastV6", AF_INET6,
               VerificationParametresRelais_RS_PasUnGroupeV6}})
  {
    IDOMNode noeud;
    const std::string texte = TexteDe(ARacine, g.Chemin, noeud);
    if (texte.empty()) continue;
    bool groupe = false;
    try
    {
      const sockaddr_storage a = ChaineEnAdresseSocket(g.Famille, texte);
      groupe = g.Famille == AF_INET ? IN_MULTICAST(ntohl(reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr))
                                    : IN6_IS_ADDR_MULTICAST(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr);
    }
    catch (const Exception&)
    {
    }
    if (!groupe) Refuser(g.Chemin, AFichier, texte, LoadResString(g.Raison), noeud, ATexte);
  }
}

void VerifierPorts(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte)
{
  // Empty stands for the default, as the parts that read them take it.
  for (const char* chemin : {"PARAMETRESSERVICENT/PORTTCPSERVEUR", "ParametresConnexionServeur/PortTCP",
                             "ParametresConnexionServeur/ServeurSignalementUdp/PortUdp"})
  {
    const pugi::xpath_node n = ARacine.select_node(chemin);
    if (!n) continue;
    const std::string texte = n.node().child_value();
    if (texte.find_first_not_of(" \t\r\n") != std::string::npos)
      AvecLigne(n.node(), ATexte, [&] { PortParametre(texte, chemin, AFichier); });
  }
}
// The loops and the connection limits: a count that is none is refused, not taken for the
// default (a limit so lost would leave the door as wide as the default).
void VerifierNombres(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte)
{
  for (const TNombreParametreEcoute& n : NombresParametresEcoute())
  {
    const std::string chemin = "ParametresConnexionServeur/" + n.Chemin;
    const pugi::xpath_node x = ARacine.select_node(chemin.c_str());
    if (!x) continue;
    const std::string texte = x.node().child_value();
    if (texte.find_first_not_of(" \t\r\n") != std::string::npos)
      AvecLigne(x.node(), ATexte, [&] { NombreParametre(texte, chemin, AFichier, n.Max); });
  }
}
}  // namespace

std::vector<std::string> VerifierParametresRelais(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte)
{
  std::vector<std::string> messages;
  if (!ARacine) return messages;
  SignalerInconnus(ARacine, cRacine, std::string(), AFichier, ATexte, messages);
  SignalerInconnus(ARacine.child("PARAMETRESSERVICENT"), cServiceNT, "PARAMETRESSERVICENT/", AFichier, ATexte, messages);
  SignalerInconnus(ARacine.child("ParametresConnexionServeur"), cConnexionServeur, "ParametresConnexionServeur/", AFichier, ATexte,
                   messages);
  // The nodes the relay reads once each, and what the operator writes inside them.
  std::map<std::string, IDOMNode, std::less<>> racine;
  for (IDOMNode n = ARacine.first_child(); n; n = n.next_sibling())
  {
    if (n.type() != pugi::node_element || !Connu(cRacine, n.name())) continue;
    auto [i, nouveau] = racine.emplace(n.name(), n);
    if (!nouveau)
      throw EParametresIncorrects(VerificationParametresRelais_RS_NoeudEnDouble_SSDD,
                                  {std::string(n.name()), AFichier, LigneNoeud(i->second, ATexte), LigneNoeud(n, ATexte)});
  }
  for (const char* noeud : {"PARAMETRESSERVICENT", "ParametresConnexionServeur", "Journaux"})
    VerifierUniques(ARacine.child(noeud), std::string(noeud) + "/", AFichier, ATexte, true);
  VerifierVersion(ARacine, "PARAMETRESSERVICENT", cVersionServiceNT, true, AFichier, ATexte);
  VerifierVersion(ARacine, "ParametresConnexionServeur", cVersionConnexionServeur, false, AFichier, ATexte);
  VerifierPorts(ARacine, AFichier, ATexte);
  VerifierNombres(ARacine, AFichier, ATexte);
  VerifierBooleens(ARacine, AFichier, ATexte);
  VerifierGroupes(ARacine, AFichier, ATexte);
  AvecLigne(ARacine.child("Journaux"), ATexte, [&] { LireRotationTraces(ARacine, AFichier); });
  return messages;
}

void VerifierParametresAdministration(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte)
{
  if (!ARacine) return;
  VerifierUniques(ARacine, std::string(), AFichier, ATexte, false);
  const pugi::xpath_node n = ARacine.select_node("PARAMETRESADMINISTRATIONADISTANCE/PORTTCP");
  if (!n) return;
  const std::string texte = n.node().child_value();
  if (texte.find_first_not_of(" \t\r\n") != std::string::npos)
    AvecLigne(n.node(), ATexte, [&] { PortParametre(texte, "PARAMETRESADMINISTRATIONADISTANCE/PORTTCP", AFichier); });
}

TypeRotationFichiers LireRotationTraces(IDOMElement ARacine, const std::string& AFichier)
{
  TypeRotationFichiers r;
  if (!ARacine) return r;
  const std::string taille = ARacine.child("Journaux").child_value("TailleMaximaleTracesKo");
  if (taille.find_first_not_of(" \t\r\n") != std::string::npos)
    r.TailleMax = NombreParametre(taille, "Journaux/TailleMaximaleTracesKo", AFichier, 1024 * 1024 * 1024) * 1024;
  const std::string nombre = ARacine.child("Journaux").child_value("NombreTracesConservees");
  if (nombre.find_first_not_of(" \t\r\n") != std::string::npos)
    r.Nombre = static_cast<std::uint32_t>(NombreParametre(nombre, "Journaux/NombreTracesConservees", AFichier, 1000));
  return r;
}
