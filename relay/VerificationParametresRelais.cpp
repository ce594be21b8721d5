#include "relay/VerificationParametresRelais.h"

#include <algorithm>
#include <initializer_list>

#include <pugixml.hpp>

#include "framework/application/ParametresIncorrects.h"
#include "framework/core/Format.h"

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
                                                  "ServeurSignalementUdp", "LimitesConnexions"};

template <std::size_t N>
bool Connu(const std::string_view (&ANoms)[N], std::string_view ANom)
{
  return std::find(std::begin(ANoms), std::end(ANoms), ANom) != std::end(ANoms);
}

template <std::size_t N>
void Verifier(IDOMNode ANoeud, const std::string_view (&ANoms)[N], const std::string& APrefixe, const std::string& AFichier,
              std::string_view ATexte, std::vector<std::string>& AMessages)
{
  for (IDOMNode n = ANoeud.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element && !Connu(ANoms, n.name()))
      AMessages.push_back(Format(LoadResString(ParametresIncorrects_RS_NoeudInconnu_SSD),
                                 {APrefixe + n.name(), AFichier, LigneNoeud(n, ATexte)}));
}
}  // namespace

void VerifierPortsParametresRelais(IDOMElement ARacine, const std::string& AFichier)
{
  if (!ARacine) return;
  // Empty stands for the default, as the parts that read them take it.
  for (const char* chemin : {"PARAMETRESSERVICENT/PORTTCPSERVEUR", "ParametresConnexionServeur/PortTCP",
                             "ParametresConnexionServeur/ServeurSignalementUdp/PortUdp"})
  {
    const pugi::xpath_node n = ARacine.select_node(chemin);
    if (!n) continue;
    const std::string texte = n.node().child_value();
    if (texte.find_first_not_of(" \t\r\n") != std::string::npos) PortParametre(texte, chemin, AFichier);
  }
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

std::vector<std::string> NoeudsInconnus(IDOMElement ARacine, const std::string& AFichier, std::string_view ATexte)
{
  std::vector<std::string> messages;
  if (!ARacine) return messages;
  Verifier(ARacine, cRacine, std::string(), AFichier, ATexte, messages);
  Verifier(ARacine.child("PARAMETRESSERVICENT"), cServiceNT, "PARAMETRESSERVICENT/", AFichier, ATexte, messages);
  Verifier(ARacine.child("ParametresConnexionServeur"), cConnexionServeur, "ParametresConnexionServeur/", AFichier, ATexte,
           messages);
  return messages;
}
