/*
 * Starts and stops the relay's TCP server, keeps its settings and those of the UDP announce, and
 * offers both to consoles. A console's change enters TServiceASPublicationZororo, which converts
 * text where needed and hands it to TAdminZororoPublication; that class changes the server or the
 * shared UDP parameters, then saves both together. Starting and stopping save nothing but leave a
 * journal entry. Both classes hold the server, the service using its own reference only to tell
 * whether it is active.
 */
#include "relay/remoteadmin/AdminZororoPublication.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "framework/transport/StockageParametresConnexionServeur.h"
#include "framework/transport/UtilitairesWinsock.h"

KV_CLASSE_IMPL(EExceptionGestionPublication)
KV_CLASSE_IMPL(TAdminZororoPublication)
KV_CLASSE_IMPL(TServiceASPublicationZororo)

TAdminZororoPublication::TAdminZororoPublication(IServeur* AServeur, TParamSignalementUdp* AParamUdp,
                                                 IStockageParametresConnexionServeur* AStockage, IAdminJournalEvenement* AJournal)
    : TObjetInterfacable(true), FServeur(AServeur), FParamUdp(AParamUdp), FStockage(AStockage), FJournal(AJournal)
{
}

// Writes the TCP and UDP settings in one go, so each setter calls it after its change, not before.
// Without a storage object the change lives in memory only.
void TAdminZororoPublication::Sauver()
{
  if (FStockage) FStockage->Enregistrer(FServeur.get(), FParamUdp);
}

// Without a journal the entry is dropped and the operation goes on. In this class a status of 0
// goes with a normal start or stop, 2 with a failed start.
void TAdminZororoPublication::Journaliser(std::int32_t AStatut, const std::string& ATexte)
{
  if (FJournal) FJournal->AjouterEvenement({"HIST"}, AStatut, ATexte);
}

void TAdminZororoPublication::ArreterMiseEnService(const TypeContexteDesactivation& AContexte)
{
  FServeur->Desactiver(AContexte, false);
  // Set after the server call: if Desactiver throws, neither the flag nor the journal says that
  // the relay was stopped.
  FArretDemande = true;
  Journaliser(0, LoadResString(ImplAdminZororo_Publication_RS_ArretMiseEnService));
}

void TAdminZororoPublication::MettreEnService(const TypeContexteActivation& AContexte)
{
  FServeur->Activer(AContexte, false);
  // Cleared before the result is known: asking for a start ends the requested stop, even when the
  // server then stays inactive.
  FArretDemande = false;
  if (!FServeur->Actif())
  {
    Journaliser(2, LoadResString(ImplAdminZororo_Publication_RS_EchecMiseEnService));
    throw EExceptionGestionPublication(LoadResString(ImplAdminZororo_Publication_RS_ActivationZororoImpossible));
  }
  Journaliser(0, LoadResString(ImplAdminZororo_Publication_RS_SuccesMiseEnService));
}

void TAdminZororoPublication::InitialiserParametres()
{
  FServeur->RetablirPort();
  Sauver();
}

void TAdminZororoPublication::OperationNonSupportee() { throw Exception("Erreur interne : opération non prise en charge"); }

// Reads the IPv4 flag alone; SetActiverUDP gives the IPv6 one the same value.
bool TAdminZororoPublication::GetActiverUDP() { return FParamUdp->EcouterIpV4; }

void TAdminZororoPublication::SetActiverUDP(bool AValeur)
{
  FParamUdp->EcouterIpV4 = AValeur;
  FParamUdp->EcouterIpV6 = AValeur;
  Sauver();
}

std::uint16_t TAdminZororoPublication::GetPortUDP() { return FParamUdp->PortUdp; }

void TAdminZororoPublication::SetPortUDP(std::uint16_t AValeur)
{
  FParamUdp->PortUdp = AValeur;
  Sauver();
}

void TAdminZororoPublication::SetAdresseGroupeMulticastIPV4(const sockaddr_storage& AAdresse)
{
  FParamUdp->AdresseGroupeMulticastV4 = AAdresse;
  Sauver();
}

sockaddr_storage TAdminZororoPublication::GetAdresseGroupeMulticastIPV4() { return FParamUdp->AdresseGroupeMulticastV4; }

std::uint16_t TAdminZororoPublication::GetPortTCP() { return FServeur->GetPortEcoute(); }

void TAdminZororoPublication::SetPortTCP(std::uint16_t AValeur)
{
  FServeur->SetPortEcoute(AValeur);
  Sauver();
}

// An empty text skips the check and is passed on as it is; any other must be readable by
// AdresseEcouteTcp. The test comes before the server or the file is touched, so a refused value
// leaves the earlier address in place.
void TAdminZororoPublication::SetAdresseEcoute(const std::string& AValeur)
{
  // Saved, a value the listener cannot read would stop the next start.
  if (!AValeur.empty() && !AdresseEcouteTcp(AValeur, 0))
    throw Exception("« " + AValeur + " » " + LoadResString(UtilitairesWinsock_RS_PasUneAdresseEcoute));
  FServeur->SetAdresseEcoute(AValeur);
  Sauver();
}

std::string TAdminZororoPublication::GetAdresseEcoute() { return FServeur->GetAdresseEcoute(); }

bool TAdminZororoPublication::GetDeconnecterClientsMorts() { return FServeur->GetDeconnexionClientsMorts(); }

void TAdminZororoPublication::SetDeconnecterClientsMorts(bool AValeur)
{
  FServeur->SetDeconnexionClientsMorts(AValeur);
  Sauver();
}

// ---------------------------------------------------------------------------

std::vector<std::string> AdressesIPv4Locales()
{
  std::vector<std::string> r;
  ifaddrs* liste = nullptr;
  // A failed listing gives an empty result rather than an error, and there is then no list to
  // free.
  if (::getifaddrs(&liste) != 0) return r;
  for (ifaddrs* i = liste; i; i = i->ifa_next)
  {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    char texte[INET_ADDRSTRLEN] = {};
    const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    // An address carried by two interfaces is listed once: A, B, A gives A, B, in the order
    // getifaddrs returned them.
    if (::inet_ntop(AF_INET, &a->sin_addr, texte, sizeof texte) && std::find(r.begin(), r.end(), texte) == r.end())
      r.emplace_back(texte);
  }
  ::freeifaddrs(liste);
  return r;
}

TServiceASPublicationZororo::TServiceASPublicationZororo(TListeProxiesServicesInvocables* AListe,
                                                         IAccesseurLectureSessionCourante* AAccesseur, IServeur* AServeur,
                                                         IAdministrationGestionPublication* APublication)
    : TServiceInvocableAvecSession(AListe, AAccesseur), FServeur(AServeur), FPublication(APublication)
{
}

void TServiceASPublicationZororo::DefinirProxies()
{
  TRef<IInfoServiceInvocable> d = RecenserInterface<IServiceASPublicationZororo>();
  // Methods are looked up by name and the result is used at once, so these two names must match
  // the interface's exactly. The service's other methods do not get this authorization.
  for (const char* m : {"GetParametresPublication", "GetInfosEtatServeur"}) d->TrouverMethode(m)->SetAutorisationsSpeciales(0x100);
}

TypeParametresPublication TServiceASPublicationZororo::GetParametresPublication()
{
  TypeParametresPublication p;
  p.ActiverUDP = FPublication->GetActiverUDP();
  // Listed anew at each call, so a console sees the interfaces that came or went since its last
  // reading.
  p.ListeAdressesEcoutes = AdressesIPv4Locales();
  p.AdresseEcoute = FPublication->GetAdresseEcoute();
  p.PortUDP = FPublication->GetPortUDP();
  p.AdresseGroupeMulticastIPV4 = AdresseSocketEnChaine(FPublication->GetAdresseGroupeMulticastIPV4());
  p.PortTCP = FPublication->GetPortTCP();
  return p;
}

void TServiceASPublicationZororo::SetActiverUDP(bool AActiver) { FPublication->SetActiverUDP(AActiver); }
void TServiceASPublicationZororo::SetPortUDP(std::uint16_t APortUDP) { FPublication->SetPortUDP(APortUDP); }

void TServiceASPublicationZororo::SetAdresseGroupeMulticastIPV4(const std::string& AAdresse)
{
  FPublication->SetAdresseGroupeMulticastIPV4(ChaineEnAdresseSocket(AF_INET, AAdresse));
}

void TServiceASPublicationZororo::SetPortTCP(std::uint16_t APortTcp) { FPublication->SetPortTCP(APortTcp); }
void TServiceASPublicationZororo::SetAdresseEcoute(const std::string& AAdresseEcoute) { FPublication->SetAdresseEcoute(AAdresseEcoute); }
void TServiceASPublicationZororo::InitialiserParametres() { FPublication->InitialiserParametres(); }
void TServiceASPublicationZororo::MettreEnService(const TypeContexteActivation& AContexte) { FPublication->MettreEnService(AContexte); }

void TServiceASPublicationZororo::ArreterMiseEnService(const TypeContexteDesactivation& AContexte)
{
  FPublication->ArreterMiseEnService(AContexte);
}

TypeInfosEtatServeur TServiceASPublicationZororo::GetInfosEtatServeur()
{
  TypeInfosEtatServeur e;
  e.Actif = FServeur->Actif();
  e.BaseChargee = true;
  return e;
}
