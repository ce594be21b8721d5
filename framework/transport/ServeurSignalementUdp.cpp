/*
 * Holds the announce settings and runs the announce thread. The server's constructor checks the
 * settings and hands them, with the message, to a TThreadSignalementUdp, which owns an event loop
 * and the sequencer that works on it. Activer starts the thread and waits until Execute has
 * initialised the sequencer; Desactiver stops the loop and waits for the thread to end. The
 * settings also go to and from an XML node, whose element names must stay the same in both
 * directions.
 */
#include "framework/transport/ServeurSignalementUdp.h"

#include <netinet/in.h>

#include <pugixml.hpp>

#include "framework/application/XMLUtils.h"
#include "framework/core/Exceptions.h"
#include "framework/core/JournalException.h"
#include "framework/transport/SequenceurSignalementUdp.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleEvenements.h"

KV_CLASSE_IMPL(TThreadSignalementUdp)

namespace
{
// The port is set to 0 on a copy, so the caller's address keeps its own; an address of another
// family is turned into text as it stands.
std::string AdresseSansPort(const sockaddr_storage& A)
{
  sockaddr_storage copie = A;
  if (copie.ss_family == AF_INET) AffecterPortIPv4(copie, 0);
  else if (copie.ss_family == AF_INET6) AffecterPortIPv6(copie, 0);
  return AdresseSocketEnChaine(copie);
}
}  // namespace

TParamSignalementUdp TParamSignalementUdp::CreateStd(std::uint16_t APortUdp)
{
  TParamSignalementUdp p;
  // With port 0 both protocols are off, and such settings are refused by the
  // TServeurSignalementUdp constructor.
  p.EcouterIpV4 = p.EcouterIpV6 = APortUdp != 0;
  p.JoindreGroupeMulticastV4 = true;
  p.AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, "239.192.000.048");
  p.AdresseGroupeMulticastV6 = ChaineEnAdresseSocket(AF_INET6, "ff88::30");
  p.PortUdp = APortUdp;
  return p;
}

bool TParamSignalementUdp::ParamCoherents() const
{
  if (EcouterIpV4 && JoindreGroupeMulticastV4 && AdresseGroupeMulticastV4.ss_family != AF_INET) return false;
  // IPv6 has no switch for joining, so listening on it is enough to require an IPv6 group: with
  // EcouterIpV6 true and the address left at its zeroed default, the family is 0 and the result is
  // false.
  if (EcouterIpV6 && AdresseGroupeMulticastV6.ss_family != AF_INET6) return false;
  return true;
}

void TParamSignalementUdp::SerialiserDansXml(pugi::xml_node ANoeud) const
{
  TXMLUtils::AjouterNoeudTexte(ANoeud, "EcouterIpV4", EcouterIpV4 ? "true" : "false");
  TXMLUtils::AjouterNoeudTexte(ANoeud, "JoindreGroupeMulticastV4", JoindreGroupeMulticastV4 ? "true" : "false");
  TXMLUtils::AjouterNoeudTexte(ANoeud, "EcouterIpV6", EcouterIpV6 ? "true" : "false");
  TXMLUtils::AjouterNoeudTexte(ANoeud, "AdresseGroupeMulticastV4", AdresseSansPort(AdresseGroupeMulticastV4));
  TXMLUtils::AjouterNoeudTexte(ANoeud, "AdresseGroupeMulticastV6", AdresseSansPort(AdresseGroupeMulticastV6));
  TXMLUtils::AjouterNoeudTexte(ANoeud, "PortUdp", std::to_string(PortUdp));
}

void TParamSignalementUdp::DeserialiserDepuisXml(pugi::xml_node ANoeud)
{
  auto texte = [&](const char* ANom, std::string& AValeur) {
    // A missing element and one without text both give no node here, so either leaves the field as
    // it was.
    IDOMNode n = SelectionnerNoeud(ANoeud, std::string(ANom) + "/text ()");
    if (!n) return false;
    AValeur = n.value();
    return true;
  };
  std::string v;
  if (texte("EcouterIpV4", v)) EcouterIpV4 = ChaineXsdEnBooleen(v);
  if (texte("JoindreGroupeMulticastV4", v)) JoindreGroupeMulticastV4 = ChaineXsdEnBooleen(v);
  if (texte("EcouterIpV6", v)) EcouterIpV6 = ChaineXsdEnBooleen(v);
  if (texte("AdresseGroupeMulticastV4", v)) AdresseGroupeMulticastV4 = ChaineEnAdresseSocket(AF_INET, v);
  if (texte("AdresseGroupeMulticastV6", v)) AdresseGroupeMulticastV6 = ChaineEnAdresseSocket(AF_INET6, v);
  if (texte("PortUdp", v)) PortUdp = PortDepuisTexte(v);
}

// ---------------------------------------------------------------------------

TThreadSignalementUdp::TThreadSignalementUdp(const TParamSignalementUdp* AParam, std::vector<std::uint8_t> AMessage)
    : TKVThread(nullptr, true),
      FBoucle(CreerBoucleAsio()),
      FSequenceur(std::make_unique<TSequenceurSignalementUdp>(AParam, std::move(AMessage)))
{
}

TThreadSignalementUdp::~TThreadSignalementUdp()
{
  Joindre();
  // The sockets leave the reactor before the loop that owns it goes.
  FSequenceur.reset();
}

void TThreadSignalementUdp::DemanderArret() { FBoucle->Arreter(); }

void TThreadSignalementUdp::Execute()
{
  // A guard rather than a last call: Finaliser runs on this thread even when Initialiser or
  // Executer raises. Being called from a destructor, it must let no exception out.
  struct Fin
  {
    TSequenceurSignalementUdp& s;
    ~Fin() { s.Finaliser(); }
  } fin{*FSequenceur};
  FSequenceur->Initialiser(*FBoucle);
  SignalerFinInitialisation();
  FBoucle->Executer();
}

// ---------------------------------------------------------------------------

TServeurSignalementUdp::TServeurSignalementUdp(const TParamSignalementUdp* AParam, std::vector<std::uint8_t> AMessage)
{
  if (!AParam || !AParam->AuMoinsUnProtocoleActif() || !AParam->ParamCoherents() || AMessage.empty())
    throw Exception(LoadResString(ServeurSignalementUdp_RS_ParamSignalementUdpIncoherents));
  FThread = std::make_unique<TThreadSignalementUdp>(AParam, std::move(AMessage));
}

TServeurSignalementUdp::~TServeurSignalementUdp()
{
  if (FActif)
    try
    {
      Desactiver();
    }
    catch (...)
    {
      JournaliserExceptionCourante("Arrêt du signalement UDP");
    }
}

void TServeurSignalementUdp::Activer()
{
  FThread->Start();
  // Set before the wait: if the initialisation failure is raised there, Desactiver or the
  // destructor still waits for the thread.
  FActif = true;
  FThread->AttendreFinInitialisation();
}

void TServeurSignalementUdp::Desactiver()
{
  if (!FActif) return;
  // Cleared first, so when AttendreArret raises, the destructor does not stop the thread a second
  // time.
  FActif = false;
  if (!FThread->Finished()) FThread->DemanderArret();
  FThread->AttendreArret();
}

std::uint16_t TServeurSignalementUdp::PortLieV4() const { return FThread->Sequenceur().PortLieV4(); }
std::uint16_t TServeurSignalementUdp::PortLieV6() const { return FThread->Sequenceur().PortLieV6(); }

std::vector<std::string> TServeurSignalementUdp::GroupesNonJoints() const { return FThread->Sequenceur().GroupesNonJoints(); }
