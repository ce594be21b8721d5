/*
 * Answers a console's calls on connected users from a table in memory, through a real TCP endpoint
 * on the loopback address. The constructor builds the listening point, the connector and the peer,
 * puts the service in the peer's proxy list, then connects. The outer class reads and replaces the
 * service's public fields directly. A disconnection is both recorded and applied to the table, so
 * the next read shows its effect. No lock is taken: the calls and the accessors share one thread.
 */
#include "tools/ServeurInfosSimule.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "framework/core/AttenteBloquante.h"
#include "framework/core/Dates.h"
#include "framework/core/Guid.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/PointDAttacheServeurSockets.h"

class TServiceInfosServeurSimule : public TServiceInvocable, public virtual IServiceInfosServeur
{
public:
  KV_INTERFACES(IServiceInfosServeur)
  using Heritee = TServiceInvocable;
  using TServiceInvocable::TServiceInvocable;
  // No login opens a channel key here: every call goes under the default cipher.
  void DefinirProxies() override
  {
    TRef<IInfoServiceInvocable> d = DescriptionService(TypeInfo<IServiceInfosServeur>());
    // The six names are the six methods of the interface. A method added to it needs its name here
    // too, spelled exactly, to be callable without a login.
    for (const char* m : {"GetInfosClientsConnectes", "DeconnecterClientConnecte", "DemanderInfosClients",
                          "NombreClientsConnectes", "GetModeExclusifServeur", "SetNotifInfosClients"})
      d->TrouverMethode(m)->SetAutorisationsSpeciales(AUT_ChiffrementParDefaut);
    RecenserProxy(NouveauRef<TProxyGeneriqueServiceInvocable>(d.get()).get());
  }

  void GetInfosClientsConnectes(const TypeFiltresAffSession&, bool& AServeurModeExclusif,
                                TAffUtilisateurConnecteDynArray& AUtilisateurs) override
  {
    // The filters are ignored: the full table is answered, in its own order, and each call counts.
    ++Lectures;
    AServeurModeExclusif = false;
    AUtilisateurs = Sessions;
  }
  void DeconnecterClientConnecte(const TGUID& AIdSession, TypeModeDeconnexionApplicatif AMode) override
  {
    // Recorded before the lookup, so a request for an unknown session is kept too, though the
    // table does not change.
    Deconnexions.emplace_back(AIdSession, AMode);
    const auto s = std::find_if(Sessions.begin(), Sessions.end(),
                                [&](const TypeAffUtilisateurConnecte& L) { return L.IdSession == AIdSession; });
    if (s == Sessions.end()) return;
    // A relay's clients go with it.
    const bool relais = s->GenreClient == GAI_Zororo;
    // Copied by value, like the flag above, because the erase moves the rows that s points into.
    const TGUID passerelle = s->IdentifiantPasserelle;
    std::erase_if(Sessions, [&](const TypeAffUtilisateurConnecte& L) {
      // In SessionsExemple, ending session 2 also removes 3 and 4, which are not direct and share
      // its gateway; 1 and 5 stay. Ending session 3 removes that row alone.
      return L.IdSession == AIdSession || (relais && !L.ConnexionDirecte && L.IdentifiantPasserelle == passerelle);
    });
  }
  void DemanderInfosClients(const TypeSessionsClients& AClientsSuspects) override { Demandes.push_back(AClientsSuspects); }
  void NombreClientsConnectes(std::int32_t& ANombreClients, std::int32_t& ANombreZororos) override
  {
    // Relays are counted first and clients are the rest: the five rows of SessionsExemple give 2
    // relays and 3 clients.
    ANombreZororos = static_cast<std::int32_t>(
        std::count_if(Sessions.begin(), Sessions.end(), [](const TypeAffUtilisateurConnecte& L) { return L.GenreClient == GAI_Zororo; }));
    ANombreClients = static_cast<std::int32_t>(Sessions.size()) - ANombreZororos;
  }
  void GetModeExclusifServeur(bool& AModeExclusif) override { AModeExclusif = false; }
  // The subscriber is not kept, so nothing is notified: a change in the table shows at the next
  // read.
  void SetNotifInfosClients(const TRef<INotifInfosClients>&) override {}

  TAffUtilisateurConnecteDynArray Sessions;
  std::vector<std::pair<TGUID, TypeModeDeconnexionApplicatif>> Deconnexions;
  std::vector<TypeSessionsClients> Demandes;
  int Lectures = 0;
};

TServeurInfosSimule::TServeurInfosSimule(IAttente* AAttente)
{
  // Zeroed, so the port stays 0 and the system picks a free one.
  sockaddr_storage adresse{};
  auto* a = reinterpret_cast<sockaddr_in*>(&adresse);
  a->sin_family = AF_INET;
  a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto point = NouveauRef<TPointDAttacheServeurSockets>(adresse, nullptr, 5);
  FConnecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), AAttente, nullptr, 14);
  FPair = NouveauRef<TInterlocuteurServiceCommunication>(ATTRIBUTS_SERVEUR_PRINCIPAL, FConnecteur.get(), nullptr, true,
                                                         TKVFactoryGUID::NouveauGUID());
  FService = CreerServiceInvocable<TServiceInfosServeurSimule>(&FPair->GetListeProxies());
  // The service is in the list before the peer opens, so the first console to connect finds it.
  FPair->Connecter(true);
  // The port really obtained is read back from the listening point, in network byte order.
  const sockaddr_storage ecoute = point->AdresseEcoute();
  FPort = ntohs(reinterpret_cast<const sockaddr_in*>(&ecoute)->sin_port);
}

TServeurInfosSimule::~TServeurInfosSimule()
{
  // The peer is cut off before its list is emptied, so a call does not meet a list that is losing
  // its service.
  FPair->SetRoutable(false);
  FPair->Connecter(false);
  FPair->GetListeProxies().Vider();
}

// Replaces the table only; the recorded disconnections, requests and read count go on.
void TServeurInfosSimule::DefinirSessions(TAffUtilisateurConnecteDynArray ASessions) { FService->Sessions = std::move(ASessions); }
const TAffUtilisateurConnecteDynArray& TServeurInfosSimule::Sessions() const { return FService->Sessions; }
const std::vector<std::pair<TGUID, TypeModeDeconnexionApplicatif>>& TServeurInfosSimule::Deconnexions() const
{
  return FService->Deconnexions;
}
const std::vector<TypeSessionsClients>& TServeurInfosSimule::DemandesInfos() const { return FService->Demandes; }
int TServeurInfosSimule::Lectures() const { return FService->Lectures; }

TypeAffUtilisateurConnecte TServeurInfosSimule::Session(std::uint32_t ANumero, const std::string& AIdentite,
                                                        const std::string& APoste, TypeGenreApplicationKovalin AGenre,
                                                        const TGUID& APasserelle)
{
  TypeAffUtilisateurConnecte l;
  // D1 alone varies here, so two rows built with the same number are one session to a
  // disconnection.
  l.IdSession.D1 = ANumero;
  l.IdSession.D2 = 0x5E55;
  l.StrIdentite = AIdentite;
  l.Poste = APoste;
  l.GenreClient = AGenre;
  l.Produit = PKV_MIRELTO;
  l.IdentifiantPasserelle = APasserelle;
  // A relay speaks to the server itself; its clients come through it.
  l.ConnexionDirecte = AGenre == GAI_Zororo || APasserelle.EstNul();
  l.Statut = AutoriseModif;
  l.StrBase = "Collège 2026";
  l.GenreBaseDemandee = GBD_BasePubliee;
  l.StrVersion = "MIRELTO 2026.1.4.12-R5";
  // A date counts in days, so 1/24 takes off one hour.
  l.HeureConnexion = MillisecondesUtcVersDateTime(MaintenantUtcMillisecondes(), false) - 1.0 / 24.0;
  return l;
}

TAffUtilisateurConnecteDynArray TServeurInfosSimule::SessionsExemple()
{
  const TGUID annexe = TGUID::Parse("{A0000000-0000-0000-0000-0000000000A1}");
  const TGUID gymnase = TGUID::Parse("{B0000000-0000-0000-0000-0000000000B1}");
  TAffUtilisateurConnecteDynArray r{Session(1, "Mme Durand", "SECRETARIAT : 10.0.0.11", GAI_Client),
                                    Session(2, "relais", "ANNEXE : 10.0.1.2", GAI_Zororo, annexe),
                                    Session(3, "M. Bernard", "SALLE-B12 : 10.0.1.31", GAI_Client, annexe),
                                    Session(4, "Mme Petit", "CDI : 10.0.1.40", GAI_Client, annexe),
                                    Session(5, "relais", "GYMNASE : 10.0.2.2", GAI_Zororo, gymnase)};
  // Indexes 2 and 3 are sessions 3 and 4, the two clients behind the first relay.
  r[2].GenreUtilisateur = 1;
  r[3].GenreUtilisateur = 2;
  return r;
}
