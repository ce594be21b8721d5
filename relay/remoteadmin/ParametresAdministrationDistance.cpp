/*
 * Moves the remote administration settings between a structure and their XML node, and passes a
 * console's calls on to the manager. The service keeps no settings of its own: reads and changes
 * go straight to FGestion, whose pointer must stay valid for as long as the service can be called.
 * The storage half is static and works on the document held in memory, so nothing reaches the disk
 * until its caller writes the file.
 */
#include "relay/remoteadmin/ParametresAdministrationDistance.h"

#include <pugixml.hpp>

#include "framework/application/I_PersistanceParametresApplicatif.h"
#include "framework/application/ParametresIncorrects.h"
#include "framework/application/XMLUtils.h"
#include "framework/peers/ServiceInvocable.h"
#include "relay/remoteadmin/I_GestionAdministrationADistance.h"

KV_CLASSE_IMPL(TServiceASAdministrationDistance)

namespace
{
constexpr const char* NOEUD = "PARAMETRESADMINISTRATIONADISTANCE";
}  // namespace

// The fields are assigned one after the other, so an exception raised by the port or by an address
// leaves the fields read before it already changed in AInfos.
void TStockageInfosAdministrationADistance::Lire(IPersistanceParametresApplicatif* APersistance,
                                                 TypeInfosAdministrationADistance& AInfos)
{
  const IDOMElement racine = APersistance->GetNodeRoot();
  if (!racine) return;
  const IDOMNode noeud = SelectionnerNoeud(racine, NOEUD);
  if (!noeud) return;
  AInfos.Nom = TXMLUtils::ValeurTexte(noeud, "NOM", "");
  AInfos.Descriptif = TXMLUtils::ValeurTexte(noeud, "DESCRIPTIF", "");
  AInfos.AdresseEcoute = TXMLUtils::ValeurTexte(noeud, "ADRESSEECOUTE", "");
  AInfos.TcpActif = TXMLUtils::ValeurBool(noeud, "TCPACTIF", false);
  const std::string port = TXMLUtils::ValeurTexte(noeud, "PORTTCP", "");
  // A missing or blank PORTTCP gives 0 without going through PortParametre: a text of two spaces
  // reads as 0, while "8080" is handed over together with the element's path and the name of the
  // file.
  AInfos.PortTcp = port.find_first_not_of(" \t\r\n") == std::string::npos
                       ? 0
                       : PortParametre(port, std::string(NOEUD) + "/PORTTCP", FichierPersistance(APersistance));
  // Emptied first, so that the stored addresses replace those AInfos held instead of being added
  // to them.
  AInfos.ListeIPAutorisees.clear();
  for (const pugi::xpath_node& n : SelectionnerNoeuds(noeud, "ADRESSESAUTORISEES"))
    AInfos.ListeIPAutorisees.push_back(TypeAdresseIP::DepuisChaine(n.node().text().get()));
}

void TStockageInfosAdministrationADistance::Ecrire(IPersistanceParametresApplicatif* APersistance,
                                                   const TypeInfosAdministrationADistance& AInfos)
{
  const IDOMNode noeud = APersistance->AjouterNoeud(NOEUD, 1, true);
  TXMLUtils::AjouterNoeudTexte(noeud, "NOM", AInfos.Nom);
  TXMLUtils::AjouterNoeudTexte(noeud, "DESCRIPTIF", AInfos.Descriptif);
  // The address and the port are written with the listener on and left out with it off. Saving
  // TcpActif false with port 8080 therefore reads back as an empty address and port 0.
  if (AInfos.TcpActif)
  {
    TXMLUtils::AjouterNoeudBool(noeud, "TCPACTIF", true);
    TXMLUtils::AjouterNoeudTexte(noeud, "ADRESSEECOUTE", AInfos.AdresseEcoute);
    TXMLUtils::AjouterNoeudCard(noeud, "PORTTCP", AInfos.PortTcp);
  }
  for (const TypeAdresseIP& a : AInfos.ListeIPAutorisees) TXMLUtils::AjouterNoeudTexte(noeud, "ADRESSESAUTORISEES", a.EnChaine());
}

// ---------------------------------------------------------------------------

TServiceASAdministrationDistance::TServiceASAdministrationDistance(TListeProxiesServicesInvocables* AListe,
                                                                   IAccesseurLectureSessionCourante* AAccesseur,
                                                                   IGestionAdministrationADistance* AGestion)
    : TServiceInvocableAvecSession(AListe, AAccesseur), FGestion(AGestion)
{
}

void TServiceASAdministrationDistance::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = RecenserInterface<IServiceASAdministrationDistance>();
  // The method is found by its name as text: renaming it in the interface means changing this
  // string too, and the compiler will not point it out.
  d->TrouverMethode("GetParametresAdministration")->SetAutorisationsSpeciales(0x100);
}

void TServiceASAdministrationDistance::InitialiserParametres() { FGestion->InitialiserParametres(); }

void TServiceASAdministrationDistance::GetParametresAdministration(TypeParametresAdministrationDistance& AAdministrationDistance,
                                                                   std::vector<TypeAdresseIP>& AListeIPAutorisees,
                                                                   std::string& AMessage)
{
  // The caller's own variables are handed to the manager, which fills them in place.
  FGestion->GetParametres(AAdministrationDistance.Activer, AAdministrationDistance.AdresseEcoute,
                          AAdministrationDistance.PortTCP, AListeIPAutorisees, AMessage);
}

void TServiceASAdministrationDistance::SetParametresAdministration(bool AActiver, const std::string& AAdresseEcoute,
                                                                   std::uint16_t APortTCP)
{
  FGestion->SetParametresTCP(AActiver, AAdresseEcoute, APortTCP);
}

void TServiceASAdministrationDistance::SetListeMasquesIpAutorisees(const std::vector<TypeAdresseIP>& AListeIPAutorisees)
{
  FGestion->SetListeIPAutorisees(AListeIPAutorisees);
}
