/*
 * Puts a TCP server behind the generic client/server base: the constructor hands it over, and most
 * methods then forward to it through Serveur(). Its reports come back through the owner interface
 * and leave here as events for subscribers. Client rows are looked up as a copy with a row number,
 * and a changed copy is written back under that number. One host record serves both the TCP
 * server's requests and the UDP announcement, which adds the machine name, product and system.
 */
#include "framework/transport/KvServeur.h"

#include <arpa/inet.h>
#include <algorithm>
#include <sys/utsname.h>

#include "framework/core/Format.h"
#include "framework/transport/ClientConnecte.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/transport/KVIPAddress.h"
#include "framework/transport/MessageSignalement.h"
#include "framework/transport/UtilitairesIpHlpApi.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(TKvServeur)

namespace
{
// The system's name alone ("Linux"), without its release.
std::string NomSysteme()
{
  utsname u{};
  return ::uname(&u) == 0 ? std::string(u.sysname) : std::string();
}
}  // namespace

TKvServeur::TKvServeur(IBoucleEvenements& ABoucle, IInformationApplication* AInformation, std::uint16_t APortEcoute,
                       const TypeProduitsKovalin& AProduitsCompatibles,
                       IJournalDeconnexionClientsMorts* AJournalClientsMorts, TEcrireJournalEvenement AJournalEvenement)
    : TKvClientServeur(AInformation)
{
  FJournalEvenement = std::move(AJournalEvenement);
  FGenreApplication = GAI_ServeurDonnees;
  // Serveur() dereferences FCommunication, so the TCP server has to be adopted before any of the
  // setters below.
  Adopter(std::make_unique<TCommunicationTcpServeur>(FGestionnaireEvenements.get(), ABoucle, AJournalClientsMorts,
                                                    static_cast<IProprietaireServeurTcp*>(this)));
  // Orders only for a program that has a row, checked where the row is at hand.
  Serveur().SetOrdresReseauSansLigneIgnores(true);
  // A virtual call made during construction runs this class's version, even when a derived server
  // is being built.
  SetPortCommunication(APortEcoute);
  SetProduitsCompatibles(AProduitsCompatibles);
}

// The cast is unchecked: it relies on the constructor having adopted a TCommunicationTcpServeur.
TCommunicationTcpServeur& TKvServeur::Serveur() const { return static_cast<TCommunicationTcpServeur&>(*FCommunication); }

bool TKvServeur::GetDeconnexionClientsMorts() { return Serveur().DeconnecterClientsMorts(); }
void TKvServeur::SetDeconnexionClientsMorts(bool AValeur) { Serveur().SetDeconnecterClientsMorts(AValeur); }
TLimitesServeurTcp TKvServeur::GetLimites() { return Serveur().Limites(); }
void TKvServeur::SetLimites(const TLimitesServeurTcp& ALimites) { Serveur().SetLimites(ALimites); }
std::int32_t TKvServeur::GetNombreBoucles() { return static_cast<std::int32_t>(Serveur().NombreBoucles()); }
// Negative counts become 0 before the conversion to unsigned; without the clamp, -1 would turn
// into the largest size_t.
void TKvServeur::SetNombreBoucles(std::int32_t ANombre) { Serveur().SetNombreBoucles(static_cast<std::size_t>(std::max(ANombre, 0))); }
std::int32_t TKvServeur::GetConnexionsBouclePrincipale()
{
  return static_cast<std::int32_t>(Serveur().ConnexionsBouclePrincipale());
}
void TKvServeur::SetConnexionsBouclePrincipale(std::int32_t ANombre)
{
  Serveur().SetConnexionsBouclePrincipale(static_cast<std::size_t>(std::max(ANombre, 0)));
}
std::uint16_t TKvServeur::GetPortEcoute() { return Serveur().PortLocal(); }
// Leaves FPortInitial alone, unlike SetPortCommunication, so a port set here is not one that
// RetablirPortCommunication can return to.
void TKvServeur::SetPortEcoute(std::uint16_t APort) { Serveur().SetPortLocal(APort); }
std::string TKvServeur::GetAdresseEcoute() { return Serveur().AdresseLocal(); }
void TKvServeur::SetAdresseEcoute(const std::string& AAdresse) { Serveur().SetAdresseLocal(AAdresse); }
const TXiClientConnecte* TKvServeur::GetTableClientsConnectes() { return Serveur().TableClientConnecte(); }

std::uint16_t TKvServeur::GetPortCommunication() { return Serveur().PortLocal(); }
void TKvServeur::SetPortCommunication(std::uint16_t APort)
{
  Serveur().SetPortLocal(APort);
  // Only the first non-zero port is kept: after 5000 and then 6000, the server uses 6000 and
  // RetablirPortCommunication brings back 5000.
  if (FPortInitial == 0) FPortInitial = APort;
}
void TKvServeur::RetablirPortCommunication()
{
  TKvClientServeur::RetablirPortCommunication();
  Serveur().SetPortLocal(FPortInitial);
}

// Closes the connection directly and does not use the two texts; an identifier without a row is
// ignored.
void TKvServeur::DeconnexionDeForce(std::int32_t AIdentConnexion, const std::string&, const std::string&)
{
  if (const TypeClientIP* c = Serveur().LigneDIdent(AIdentConnexion)) Serveur().FermerConnexionClient(*c);
}

bool TKvServeur::GetNomCanalSocket(TConnexionTcp* AConnexion, std::string& ANom)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  if (AConnexion && Serveur().TrouverClientConnecteDeSocket(AConnexion, n, c))
  {
    ANom = c.NomCanal;
    return true;
  }
  // Cleared on failure, a null connection included, so that the caller's string keeps no earlier
  // name.
  ANom.clear();
  return false;
}

// Gives the main server's identifier for a local row. 0 means either no row or a row still waiting
// for that identifier, so callers test for 0 before using it.
std::int32_t TKvServeur::IdentCorrespondant(std::int32_t AIdentConnexion)
{
  const TypeClientIP* c = Serveur().LigneDIdent(AIdentConnexion);
  return c ? c->IdentConnexionServeur : 0;
}

bool TKvServeur::TrouverClientConnecteDIdent(std::int32_t AIdent, std::uint32_t& ANumero, TypeClientIP& AClient) const
{
  return Serveur().TrouverClientConnecteDIdent(AIdent, ANumero, AClient);
}
bool TKvServeur::TrouverClientConnecteAuZororo(std::int32_t AIdentServeur, std::uint32_t& ANumero,
                                               TypeClientIP& AClient) const
{
  return Serveur().TrouverClientConnecteAuZororo(AIdentServeur, ANumero, AClient);
}
void TKvServeur::ModifierClientConnecte(std::uint32_t ANumero, const TypeClientIP& AClient)
{
  Serveur().ModifierClientConnecte(ANumero, AClient);
}
void TKvServeur::DeconnecterClientAvecRaison(std::int32_t AIdent, TypeModeDeconnexionApplicatif AMode)
{
  Serveur().DeconnecterClientAvecRaison(AIdent, AMode, 0);
}

void TKvServeur::SurChangementsClientsConnectes(TypeGenreChangementTableCommunication AChangement,
                                                const TypeTableauInfosConnexionsTcp& AInfos)
{
  FGestionnaireEvenements->GetInvocateur<TEvenementChangementsClientsConnectes>().Invoquer(
      AChangement, Serveur().NombreClientsConnectes(), AInfos);
}

void TKvServeur::RemplirHostServeur(TEnvoiHostServeur& AHost)
{
  // The port actually listened on; the configured one while not listening.
  AHost.FPortTCP = Serveur().PortEcoute();
  if (AHost.FPortTCP == 0) AHost.FPortTCP = Serveur().PortLocal();
  // The owner's callback runs after the port is set and before the fields below: it can replace
  // the port, but the application kind and name written next win over its own.
  if (FProprietaire) FProprietaire->RappelRemplirHostServeur(AHost);
  AHost.FGenreApplication = FGenreApplication;
  AHost.FNomApplication = FNomApplication;
  RemplirVersionEtPays(AHost);
}

TBytes TKvServeur::ContenuAnnonceUdp()
{
  TEnvoiHostServeur h;
  RemplirHostServeur(h);
  std::string hote, domaine;
  LireNomEtDomaineMachine(hote, domaine);
  // Host "srv" with domain "exemple.lan" gives "srv.exemple.lan"; without a domain, no trailing
  // dot is left.
  h.FHost = domaine.empty() ? hote : hote + "." + domaine;
  h.FGenreProduit = FProduit;
  h.FGenreApplication = FGenreApplication;
  // Whoever asks learns the system, not its kernel's exact release.
  h.FVersionWindows = NomSysteme();
  TBytes charge;
  // Every field must be set before this point, since the envelope's checksum covers the serialized
  // bytes.
  h.Serialiser(VHS_HostServeur, charge);
  return EnvelopperMessageSignalement(charge);
}

void TKvServeur::TraiterHostClient(std::int32_t AIdentConnexion, TEnvoiHostClient& AHostClient, bool AClientAutorise)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  // The record is still reported when the row is missing; the address or channel name is then
  // empty.
  const bool ligne = Serveur().TrouverClientConnecteDIdent(AIdentConnexion, n, c);
  if (AClientAutorise)
    FGestionnaireEvenements->GetInvocateur<TEvenementReceptionHostClient>().Invoquer(
        AHostClient, ligne ? TIPAddress::EnChaine(htonl(c.Adresse.AdresseHote())) : std::string());
  // Raised for refused clients too, with the authorization flag, whereas the event above is for
  // authorized ones only.
  FGestionnaireEvenements->GetInvocateur<TEvenementReceptionHostClientBrut>().Invoquer(
      ligne ? c.NomCanal : std::string(), AHostClient, AClientAutorise);
}
