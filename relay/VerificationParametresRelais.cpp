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
// The bounds of the traces' rotation: KiB, copies.
constexpr std::uint64_t cTailleMaxTracesKo = 1024 * 1024 * 1024;
constexpr std::uint64_t cNombreMaxTraces = 1000;

template <std::size_t N>
bool Connu(const std::string_view (&ANoms)[N], std::string_view ANom)
{
  return std::find(std::begin(ANoms), std::end(ANoms), ANom) != std::end(ANoms);
}

// How many unknown nodes the warning names; the others are counted.
constexpr std::size_t cInconnusNommes = 5;

// One file's check: the refusals and the unknown nodes gathered as they are met, the lines
// found from the file's line starts.
class TVerification
{
public:
  TVerification(const std::string& AFichier, std::string_view ATexte) : FFichier(AFichier), FLignes(ATexte) {}

  std::int64_t Ligne(IDOMNode ANoeud) const { return FLignes.LigneNoeud(ANoeud); }
  const std::string& Fichier() const { return FFichier; }

  void Refuser(const std::string& AMessage) { FResultat.Refus.push_back(AMessage); }
  // A refusal names the line it comes from: the operator goes there to mend it.
  void Refuser(const std::string& AChemin, const std::string& AValeur, const std::string& ARaison, IDOMNode ANoeud)
  {
    Refuser(AvecLigne(Format(LoadResString(ParametresIncorrects_RS_ValeurIncorrecte_SSSS), {AChemin, FFichier, AValeur, ARaison}),
                      ANoeud));
  }
  // The refusal of a reading function (a port, a count), with the node's line.
  void Verifier(IDOMNode ANoeud, const std::function<void()>& ALire)
  {
    try
    {
      ALire();
    }
    catch (const EParametresIncorrects& e)
    {
      Refuser(AvecLigne(e.Message(), ANoeud));
    }
  }

  // Counted all, the first few in the file kept: a hostile file's millions of nodes cost no
  // list of their own.
  template <std::size_t N>
  void SignalerInconnus(IDOMNode ANoeud, const std::string_view (&ANoms)[N], const std::string& APrefixe)
  {
    for (IDOMNode n = ANoeud.first_child(); n; n = n.next_sibling())
    {
      if (n.type() != pugi::node_element || Connu(ANoms, n.name())) continue;
      ++FNombreInconnus;
      const std::ptrdiff_t position = n.offset_debug();
      if (FPremiersInconnus.size() >= cInconnusNommes && position >= FPremiersInconnus.back().Position) continue;
      const auto place = std::upper_bound(FPremiersInconnus.begin(), FPremiersInconnus.end(), position,
                                          [](std::ptrdiff_t P, const Inconnu& B) { return P < B.Position; });
      FPremiersInconnus.insert(place, Inconnu{position, APrefixe, n});
      if (FPremiersInconnus.size() > cInconnusNommes) FPremiersInconnus.pop_back();
    }
  }

  // Said once for the file, however many there are: a file of thousands of them costs one
  // line and one journal entry, not one each.
  TypeVerificationParametres Resultat()
  {
    const auto nom = [](const Inconnu& A) { return A.Prefixe + A.Noeud.name(); };
    if (FNombreInconnus == 1)
      FResultat.Avertissements.push_back(Format(LoadResString(ParametresIncorrects_RS_NoeudInconnu_SSD),
                                                {nom(FPremiersInconnus[0]), FFichier, Ligne(FPremiersInconnus[0].Noeud)}));
    else if (FNombreInconnus > 1)
    {
      std::string liste;
      for (const Inconnu& i : FPremiersInconnus)
        liste += (liste.empty() ? "" : ", ") +
                 Format(LoadResString(VerificationParametresRelais_RS_NoeudInconnuLigne_SD), {nom(i), Ligne(i.Noeud)});
      if (FNombreInconnus > FPremiersInconnus.size())
        liste += Format(LoadResString(VerificationParametresRelais_RS_EtAutres_D),
                        {static_cast<std::int64_t>(FNombreInconnus - FPremiersInconnus.size())});
      FResultat.Avertissements.push_back(Format(LoadResString(VerificationParametresRelais_RS_NoeudsInconnus_DSS),
                                                {static_cast<std::int64_t>(FNombreInconnus), FFichier, liste}));
    }
    return std::move(FResultat);
  }

private:
  std::string AvecLigne(std::string AMessage, IDOMNode ANoeud) const
  {
    if (const std::int64_t ligne = Ligne(ANoeud); ligne > 0)
      AMessage += Format(LoadResString(VerificationParametresRelais_RS_Ligne_D), {ligne});
    return AMessage;
  }

  struct Inconnu
  {
    std::ptrdiff_t Position;
    std::string Prefixe;  // the node's parent, written before its name
    IDOMNode Noeud;
  };
  std::string FFichier;
  TLignesTexte FLignes;
  std::size_t FNombreInconnus = 0;
  std::vector<Inconnu> FPremiersInconnus;  // in the file's order, cInconnusNommes at most
  TypeVerificationParametres FResultat;
};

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
// AConnus: only those names count (the root's nodes a part of the relay reads).
void VerifierUniques(TVerification& AVerification, IDOMNode ANoeud, const std::string& APrefixe, bool ARecursif,
                     const std::function<bool(std::string_view)>& AConnus = {})
{
  std::map<std::string, IDOMNode, std::less<>> vus;
  for (IDOMNode n = ANoeud.first_child(); n; n = n.next_sibling())
  {
    if (n.type() != pugi::node_element || (AConnus && !AConnus(n.name()))) continue;
    auto [i, nouveau] = vus.emplace(n.name(), n);
    if (!nouveau)
      AVerification.Refuser(Format(LoadResString(VerificationParametresRelais_RS_NoeudEnDouble_SSDD),
                                   {APrefixe + n.name(), AVerification.Fichier(), AVerification.Ligne(i->second),
                                    AVerification.Ligne(n)}));
    else if (ARecursif)
      VerifierUniques(AVerification, n, APrefixe + n.name() + "/", true);
  }
}

// A node of a version the relay does not read would be replaced by the defaults: refused.
void VerifierVersion(TVerification& AVerification, IDOMElement ARacine, const char* ANom, std::int32_t AVersion, bool AAbsenteLue)
{
  IDOMNode noeud = ARacine.child(ANom);
  if (!noeud) return;
  const pugi::xml_attribute attribut = noeud.attribute("VERSION");
  if (!attribut && AAbsenteLue) return;
  const std::string texte = attribut.value();
  if (attribut && texte == std::to_string(AVersion)) return;
  AVerification.Refuser(std::string(ANom) + "/@VERSION", texte,
                        Format(LoadResString(VerificationParametresRelais_RS_VersionNonLue_D), {static_cast<std::int64_t>(AVersion)}),
                        noeud);
}

void VerifierBooleens(TVerification& AVerification, IDOMElement ARacine)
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
      AVerification.Refuser(chemin, texte, LoadResString(VerificationParametresRelais_RS_PasUnBooleen), noeud);
    }
  }
}

// Read as the announce reads them, and multicast: a unicast address is no group to join.
void VerifierGroupes(TVerification& AVerification, IDOMElement ARacine)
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
    if (!groupe) AVerification.Refuser(g.Chemin, texte, LoadResString(g.Raison), noeud);
  }
}

// Read by the listener's own reading: an address it could not listen on stops the start
// here, with its line, rather than leaving the relay running without its port.
void VerifierAdresseEcoute(TVerification& AVerification, IDOMElement ARacine)
{
  constexpr const char* chemin = "ParametresConnexionServeur/AdresseEcoute";
  IDOMNode noeud;
  const std::string texte = TexteDe(ARacine, chemin, noeud);
  if (texte.empty() || AdresseEcouteTcp(texte, 0)) return;
  AVerification.Refuser(chemin, texte, LoadResString(UtilitairesWinsock_RS_PasUneAdresseEcoute), noeud);
}

// A value that is only blanks stands for the default, as the parts that read it take it.
bool Renseigne(const std::string& ATexte) { return ATexte.find_first_not_of(" \t\r\n") != std::string::npos; }

void VerifierPorts(TVerification& AVerification, IDOMElement ARacine)
{
  for (const char* chemin : {"PARAMETRESSERVICENT/PORTTCPSERVEUR", "ParametresConnexionServeur/PortTCP",
                             "ParametresConnexionServeur/ServeurSignalementUdp/PortUdp"})
  {
    const pugi::xpath_node n = ARacine.select_node(chemin);
    if (!n) continue;
    const std::string texte = n.node().child_value();
    if (Renseigne(texte)) AVerification.Verifier(n.node(), [&] { PortParametre(texte, chemin, AVerification.Fichier()); });
  }
}
// The loops and the connection limits: a count that is none is refused, not taken for the
// default (a limit so lost would leave the door as wide as the default). So are the traces'
// size and count.
void VerifierNombres(TVerification& AVerification, IDOMElement ARacine)
{
  struct Nombre
  {
    std::string Chemin;
    std::uint64_t Max;
  };
  std::vector<Nombre> nombres;
  for (const TNombreParametreEcoute& n : NombresParametresEcoute()) nombres.push_back({"ParametresConnexionServeur/" + n.Chemin, n.Max});
  nombres.push_back({"Journaux/TailleMaximaleTracesKo", cTailleMaxTracesKo});
  nombres.push_back({"Journaux/NombreTracesConservees", cNombreMaxTraces});
  for (const Nombre& n : nombres)
  {
    const pugi::xpath_node x = ARacine.select_node(n.Chemin.c_str());
    if (!x) continue;
    const std::string texte = x.node().child_value();
    if (Renseigne(texte)) AVerification.Verifier(x.node(), [&] { NombreParametre(texte, n.Chemin, AVerification.Fichier(), n.Max); });
  }
}
}  // namespace

TypeVerificationParametres VerifierParametresRelais(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte)
{
  if (!ARacine) return {};
  TVerification v(AFichier, ATexte);
  v.SignalerInconnus(ARacine, cRacine, std::string());
  v.SignalerInconnus(ARacine.child("PARAMETRESSERVICENT"), cServiceNT, "PARAMETRESSERVICENT/");
  v.SignalerInconnus(ARacine.child("ParametresConnexionServeur"), cConnexionServeur, "ParametresConnexionServeur/");
  // The nodes the relay reads once each, and what the operator writes inside them.
  VerifierUniques(v, ARacine, std::string(), false, [](std::string_view ANom) { return Connu(cRacine, ANom); });
  for (const char* noeud : {"PARAMETRESSERVICENT", "ParametresConnexionServeur", "Journaux"})
    VerifierUniques(v, ARacine.child(noeud), std::string(noeud) + "/", true);
  VerifierVersion(v, ARacine, "PARAMETRESSERVICENT", cVersionServiceNT, true);
  VerifierVersion(v, ARacine, "ParametresConnexionServeur", cVersionConnexionServeur, false);
  VerifierPorts(v, ARacine);
  VerifierAdresseEcoute(v, ARacine);
  VerifierNombres(v, ARacine);
  VerifierBooleens(v, ARacine);
  VerifierGroupes(v, ARacine);
  return v.Resultat();
}

TypeVerificationParametres VerifierParametresAdministration(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte)
{
  if (!ARacine) return {};
  TVerification v(AFichier, ATexte);
  VerifierUniques(v, ARacine, std::string(), false);
  if (const pugi::xpath_node n = ARacine.select_node("PARAMETRESADMINISTRATIONADISTANCE/PORTTCP"))
  {
    const std::string texte = n.node().child_value();
    if (Renseigne(texte))
      v.Verifier(n.node(), [&] { PortParametre(texte, "PARAMETRESADMINISTRATIONADISTANCE/PORTTCP", AFichier); });
  }
  return v.Resultat();
}

void RefuserSiIncorrect(const TypeVerificationParametres& AVerification)
{
  if (!AVerification.Refus.empty()) throw EParametresIncorrects(AVerification.Refus.front());
}

TypeRotationFichiers LireRotationTraces(IDOMElement ARacine, const std::string& AFichier)
{
  TypeRotationFichiers r;
  if (!ARacine) return r;
  const std::string taille = ARacine.child("Journaux").child_value("TailleMaximaleTracesKo");
  if (Renseigne(taille)) r.TailleMax = NombreParametre(taille, "Journaux/TailleMaximaleTracesKo", AFichier, cTailleMaxTracesKo) * 1024;
  const std::string nombre = ARacine.child("Journaux").child_value("NombreTracesConservees");
  if (Renseigne(nombre))
    r.Nombre = static_cast<std::uint32_t>(NombreParametre(nombre, "Journaux/NombreTracesConservees", AFichier, cNombreMaxTraces));
  return r;
}
