#include "framework/transport/CommunicationTcpServeur.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/transport/I_ControleurBlacklistage.h"
#include "framework/transport/I_SequenceurCommunication.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "framework/core/ExceptionCourante.h"
#include "framework/core/Format.h"
#include "framework/core/OctetsLE.h"
#include "framework/transport/KVIPAddress.h"
#include "framework/transport/SocketTcp.h"
#include "framework/transport/SuiviAcceptation.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleAsio.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Memoire.h"

// The listening socket. Asio opens and binds it; its readiness comes from the loop's TCP
// reactor, so connections accepted together are greeted in one batch of that reactor and
// what they queue for one peer (the link's identifier requests) leaves in one send. Each
// accepted descriptor goes straight to the reactor, never through Asio's own.
class TAccepteurTcp
{
public:
  TAccepteurTcp(asio::io_context& AContexte, TReacteurTcp& AReacteur, TCommunicationTcpServeur& AServeur)
      : FAccepteur(AContexte), FPause(AContexte), FReacteur(AReacteur), FPresenceReacteur(AReacteur.Presence()),
        FServeur(AServeur)
  {
    FSuivi.SurEchec = [this](std::uint32_t, const std::string& ATexte) { FServeur.SignalerRefus(ATexte); };
  }
  ~TAccepteurTcp() { Fermer(); }
  void Ouvrir(const std::string& AAdresse, std::uint16_t APort)
  {
    // Read as the settings' check reads it: what it refuses never reaches here unnoticed.
    const std::optional<sockaddr_storage> adresse = AdresseEcouteTcp(AAdresse, APort);
    if (!adresse) throw asio::system_error(asio::error::invalid_argument);
    asio::ip::tcp::endpoint fin;
    const std::size_t taille = adresse->ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    std::memcpy(fin.data(), &*adresse, taille);
    fin.resize(taille);
    FAccepteur.open(fin.protocol());
    FAccepteur.set_option(asio::socket_base::reuse_address(true));
    FAccepteur.bind(fin);
    FAccepteur.listen(asio::socket_base::max_listen_connections);
    FAccepteur.non_blocking(true);
    // Every host record names it: read once, not asked of the socket each time.
    FPort = FAccepteur.local_endpoint().port();
    FAbonne = std::make_shared<TAbonne>(*this);
    FInscription = FReacteur.Inscrire(FAccepteur.native_handle(), FAbonne);
    FSuivi.Reserver();
    Ecouter(true);
  }
  void Fermer()
  {
    asio::error_code ec;
    FPause.cancel();
    if (FAbonne)
    {
      // A readiness being reported finds it gone, whatever this object becomes.
      FAbonne->Accepteur = nullptr;
      if (FAccepteur.is_open() && !FPresenceReacteur.expired()) FReacteur.Retirer(FInscription, FAccepteur.native_handle());
    }
    FAbonne.reset();
    FAccepteur.close(ec);
  }
  std::uint16_t Port() const { return FAccepteur.is_open() ? FPort : 0; }
  int Descripteur() { return FAccepteur.is_open() ? FAccepteur.native_handle() : -1; }

private:
  // Held by the reactor while it reports; the server may close the listener (and free
  // this object) from inside an accepted connection's greeting.
  struct TAbonne final : IAbonneReacteurTcp
  {
    explicit TAbonne(TAccepteurTcp& AAccepteur) : Accepteur(&AAccepteur) {}
    // At most a bounded number per readiness, so that a flood of connections yields the
    // loop to the others; the level-triggered reactor brings the rest at its next batch.
    void Pret(std::uint32_t) noexcept override
    {
      for (int i = 0; i < ACCEPTATIONS_PAR_EVENEMENT && Accepteur; ++i)
        if (!Accepteur->AccepterUne()) return;
    }
    void FinDeLot() noexcept override {}
    TAccepteurTcp* Accepteur;
  };

  void Ecouter(bool AOui)
  {
    if (FAbonne) FReacteur.Modifier(FInscription, FAccepteur.native_handle(), AOui, false);
  }

  // False when nothing more is to be accepted at this readiness.
  bool AccepterUne() noexcept
  {
    // The descriptors of connections closed here may still be open on their loops (a loaded
    // machine runs them late): past the server's share, the listener waits for one of them
    // to be closed rather than take the last ones from the rest of the program.
    if (!FServeur.PlacePourAccepter())
    {
      FAttentePlace = true;
      Ecouter(false);
      return false;
    }
    asio::ip::tcp::endpoint distant;
    socklen_t longueur = static_cast<socklen_t>(distant.capacity());
    const int fd = ::accept4(FAccepteur.native_handle(), distant.data(), &longueur, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
    {
      const int erreur = errno;
      if (erreur == EAGAIN || erreur == EWOULDBLOCK) return false;
      // The peer gave up before its turn: nothing to report.
      if (erreur == EINTR || erreur == ECONNABORTED || erreur == EPROTO) return true;
      const std::shared_ptr<TAbonne> abonne = FAbonne;
      try
      {
        FSuivi.Noter(static_cast<std::uint32_t>(erreur));
      }
      catch (...)
      {
        SignalerExceptionCouranteJournalSysteme("TAccepteurTcp");
      }
      // Out of descriptors or memory: the waiting connection stays queued and the next
      // accept would fail at once, so pause instead of spinning until one is freed.
      if (abonne->Accepteur) Reprendre();
      return false;
    }
    distant.resize(longueur);
    const std::shared_ptr<TAbonne> abonne = FAbonne;
    std::shared_ptr<TConnexionTcp> connexion;
    try
    {
      // Carried by the least busy of the other loops when the server has some; the server's
      // loop takes back those that keep it busy (TBouclesConnexionsTcp::Choisir).
      TBoucleConnexionsTcp* boucle = FServeur.FBoucles ? FServeur.FBoucles->Choisir() : nullptr;
      if (boucle)
      {
        connexion = TSocketTcp::Adopter(fd, distant, TBouclesConnexionsTcp::Reacteur(*boucle),
                                        TBouclesConnexionsTcp::Observateur(*boucle), false);
        FServeur.FBoucles->Confier(connexion, *boucle);
      }
      else
        connexion = TSocketTcp::Adopter(fd, distant, FReacteur, FServeur.Observateur());
      FServeur.Accepter(connexion);
      if (!abonne->Accepteur) return false;
      FSuivi.Noter(0);
    }
    catch (...)
    {
      // That connection only: closed here, or with its object when it had none yet.
      SignalerExceptionCouranteJournalSysteme("TAccepteurTcp", connexion ? connexion->AdresseDistante() : std::string());
      if (connexion)
      {
        try
        {
          connexion->Fermer(true);
        }
        catch (...)
        {
          SignalerExceptionCouranteJournalSysteme("TAccepteurTcp.Fermer", connexion->AdresseDistante());
        }
      }
    }
    return abonne->Accepteur != nullptr;
  }
public:
  // A descriptor was freed: the listener waiting for room listens again, unless the system's
  // refusal has it resting.
  void PlaceRendue()
  {
    if (!FAttentePlace || !FServeur.PlacePourAccepter()) return;
    FAttentePlace = false;
    if (!FEnPause) Ecouter(true);
  }

private:
  void Reprendre()
  {
    Ecouter(false);
    FEnPause = true;
    const std::weak_ptr<TAbonne> abonne = FAbonne;
    FPause.expires_after(std::chrono::milliseconds(PAUSE_APRES_ECHEC_MS));
    FPause.async_wait([abonne](const asio::error_code& ec) {
      auto a = abonne.lock();
      if (!a || !a->Accepteur || ec) return;
      a->Accepteur->FEnPause = false;
      a->Accepteur->FAttentePlace = false;
      a->Accepteur->Ecouter(true);
    });
  }

  static constexpr int PAUSE_APRES_ECHEC_MS = 100;
  static constexpr int ACCEPTATIONS_PAR_EVENEMENT = 64;
  asio::ip::tcp::acceptor FAccepteur;
  asio::steady_timer FPause;
  TReacteurTcp& FReacteur;
  std::weak_ptr<void> FPresenceReacteur;
  TCommunicationTcpServeur& FServeur;
  // The refusals' line to the server's journal, and the descriptor kept to write it.
  TSuiviAcceptation FSuivi;
  std::shared_ptr<TAbonne> FAbonne;
  std::uint64_t FInscription = 0;
  std::uint16_t FPort = 0;
  bool FEnPause = false;      // resting after the system refused an accept
  bool FAttentePlace = false;  // waiting for a descriptor of the server's share
};

TCommunicationTcpServeur::TCommunicationTcpServeur(TGestionnaireInvocateursMultiples* AGestionnaireEvenements,
                                                   IBoucleEvenements& ABoucle,
                                                   IJournalDeconnexionClientsMorts* AJournalDeconnexionClientsMorts,
                                                   IProprietaireServeurTcp* AProprietaire)
    : TCommunicationTcp(AGestionnaireEvenements, ABoucle, AProprietaire),
      FJournalDeconnexionClientsMorts(AJournalDeconnexionClientsMorts),
      FTimerControleActiviteClients(DELAI_CONTROLE_ACTIVITE_MS, [this] { ControlerActiviteClients(this); }),
      FTimerEcheances(DELAI_TIC_ADMISSION_MS, [this] { ControlerEcheances(); })
{
  FProprietaireServeur = AProprietaire;
  FTimerControleActiviteClients.DefinirBoucle(&ABoucle);
  FTimerEcheances.DefinirBoucle(&ABoucle);
  FKeepAlive = false;
  SetDeconnecterClientsMorts(true);
}

void TCommunicationTcpServeur::SetProprietaire(IProprietaireServeurTcp* AProprietaire)
{
  FProprietaireServeur = AProprietaire;
  DefinirProprietaire(AProprietaire);
}

void TCommunicationTcpServeur::EnvoyerHostServeur(std::int32_t AIdentConnexion,
                                                  TypeVersionHostServeur AVersionFormatHost)
{
  TEnvoiHostServeur host;
  if (FProprietaireServeur) FProprietaireServeur->OnRemplirInfosHostServeur(this, AIdentConnexion, host);
  host.FHost = NomMachine();
  host.FGenreProduit = FGenreProduit;
  host.FGenreApplication = FGenreApplication;
  EnvoyerHostServeur(AIdentConnexion, host, AVersionFormatHost);
}

TCommunicationTcpServeur::~TCommunicationTcpServeur()
{
  if (FActif) DesactiverCommunication(MDA_Aucun);
  FTimerControleActiviteClients.Activer(false);
  FTimerEcheances.Activer(false);
  SupprimerTable();
  FAccepteur.reset();
  for (auto& c : std::vector(FConnexions)) c->Fermer(false);
  FConnexions.clear();
  FBoucles.reset();
}

void TCommunicationTcpServeur::SetBoucleMinuteries(IBoucleEvenements* ABoucle)
{
  TCommunicationTcp::SetBoucleMinuteries(ABoucle);
  FTimerControleActiviteClients.DefinirBoucle(FBoucleMinuteries);
  FTimerEcheances.DefinirBoucle(FBoucleMinuteries);
}

std::uint16_t TCommunicationTcpServeur::PortEcoute() const { return FAccepteur ? FAccepteur->Port() : 0; }

void TCommunicationTcpServeur::SignalerRefus(const std::string& ATexte)
{
  if (FProprietaireServeur)
    FProprietaireServeur->EcrireJournalEvenement(
        Format(LoadResString(CommunicationTcpServeur_RS_AcceptationImpossible_DS), {std::int64_t(PortEcoute()), ATexte}));
}

void TCommunicationTcpServeur::SetDeconnecterClientsMorts(bool AValeur)
{
  FDeconnecterClientsMorts = AValeur;
  FTimerControleActiviteClients.DefinirBoucle(FBoucleMinuteries);
  FTimerControleActiviteClients.Activer(AValeur);
  if (FJournalDeconnexionClientsMorts) FJournalDeconnexionClientsMorts->SetActif(AValeur);
}

bool TCommunicationTcpServeur::TrouverClientConnecteDIdent(std::int32_t AIdent, std::uint32_t& ANumero,
                                                           TypeClientIP& AClientConnecte) const
{
  ANumero = 0;
  AClientConnecte = {};
  return FTableClientConnecte && FTableClientConnecte->TrouverDIdent(AIdent, ANumero, AClientConnecte);
}

bool TCommunicationTcpServeur::TrouverClientConnecteDeSocket(const TConnexionTcp* AConnexion, std::uint32_t& ANumero,
                                                             TypeClientIP& AClientConnecte) const
{
  ANumero = 0;
  AClientConnecte = {};
  return FTableClientConnecte && FTableClientConnecte->TrouverDeSocket(AConnexion, ANumero, AClientConnecte);
}

const TypeClientIP* TCommunicationTcpServeur::LigneDIdent(std::int32_t AIdent) const
{
  return FTableClientConnecte ? FTableClientConnecte->LigneDIdent(AIdent) : nullptr;
}

TypeClientIP* TCommunicationTcpServeur::LigneDeConnexion(const TConnexionTcp& AConnexion)
{
  if (!FTableClientConnecte || AConnexion.NumeroLigne() == 0) return nullptr;
  TypeClientIP* c = FTableClientConnecte->ArticleHorsCles(AConnexion.NumeroLigne());
  return c && c->SocketClient == &AConnexion ? c : nullptr;
}

bool TCommunicationTcpServeur::TrouverClientConnecteAuZororo(std::int32_t AIdentConnexionServeur,
                                                             std::uint32_t& ANumeroClientConnecte,
                                                             TypeClientIP& AClientConnecte) const
{
  ANumeroClientConnecte = 0;
  AClientConnecte = {};
  return FTableClientConnecte &&
         FTableClientConnecte->TrouverAuZororo(AIdentConnexionServeur, ANumeroClientConnecte, AClientConnecte);
}

bool TCommunicationTcpServeur::TrouverParentClientConnecte(std::int32_t AIdent, std::uint32_t& ANumeroClientConnecte,
                                                           TypeClientIP& AClientConnecte) const
{
  ANumeroClientConnecte = 0;
  AClientConnecte = {};
  return FTableClientConnecte && FTableClientConnecte->TrouverParent(AIdent, ANumeroClientConnecte, AClientConnecte);
}

void TCommunicationTcpServeur::ModifierClientConnecte(std::uint32_t ANumeroClientConnecte, const TypeClientIP& AClientConnecte)
{
  if (FTableClientConnecte) FTableClientConnecte->Modifier(ANumeroClientConnecte, AClientConnecte);
}

std::string TCommunicationTcpServeur::GetInfoConnexion(const TypeClientIP& AInfosClient) const
{
  if (!AInfosClient.NomCanal.empty()) return AInfosClient.NomCanal;
  if (AInfosClient.SocketClient) return NomCanalConnexionServeur(*AInfosClient.SocketClient, AInfosClient.IdentConnexion);
  return Format(R"({"type":"tcp","role":"server","cnxid":"#%0:d"})", {AInfosClient.IdentConnexion});
}

std::string TCommunicationTcpServeur::GetInfoConnexionDepuisIdent(std::int32_t AIdentConnexion)
{
  const TypeClientIP* c = LigneDIdent(AIdentConnexion);
  return c ? GetInfoConnexion(*c) : std::string();
}

std::string TCommunicationTcpServeur::NomCanalSocket(TConnexionTcp* AConnexion)
{
  if (const TypeClientIP* c = AConnexion ? LigneDeConnexion(*AConnexion) : nullptr) return GetInfoConnexion(*c);
  return Format(R"({"type":"tcp","role":"server","cnxid":"#%0:d"})", {0});
}

void TCommunicationTcpServeur::NotifierChangementClientsConnectes(TypeGenreChangementTableCommunication AChangement,
                                                                  const TypeInfosConnexionTcp& AInfosConnexion)
{
  NotifierChangementsClientsConnectes(AChangement, TypeTableauInfosConnexionsTcp{AInfosConnexion});
}

void TCommunicationTcpServeur::NotifierChangementsClientsConnectes(TypeGenreChangementTableCommunication AChangement,
                                                                   const TypeTableauInfosConnexionsTcp& AInfosConnexions)
{
  if (FProprietaireServeur) FProprietaireServeur->SurChangementsClientsConnectes(AChangement, AInfosConnexions);
}

bool TCommunicationTcpServeur::ActiverCommunication()
{
  asio::io_context* contexte = ContexteAsio(FBoucle);
  TReacteurTcp* reacteur = ReacteurTcp(FBoucle);
  if (!contexte || !reacteur) throw EActivationImpossible(FPortLocal);
  FAccepteur.reset();
  FAccepteur = std::make_unique<TAccepteurTcp>(*contexte, *reacteur, *this);
  FSocketValide = true;
  TracerFormat(R"(TCommunicationTcpServeur(%x).ActiverCommunication (port serveur = "%d", adresse serveur = "%s") socket = %d)",
                {static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this)), FPortLocal, FAdresseLocal, -1},
         2);
  SupprimerTable();
  FTableClientConnecte = std::make_unique<TXiClientConnecte>();
  NotifierChangementClientsConnectes(GCTC_Initialisation, TypeInfosConnexionTcp{});
  FConnexionsMax = FAdmission.Limites.ConnexionsMax;
  FAdmission.OublierSourcesSansConnexion();
  bool ok = false;
  int erreur = 0;
  try
  {
    const std::size_t k = FNombreBoucles == 0 ? NombreBouclesParDefaut() : FNombreBoucles;
    FBoucles.reset();
    if (k > 1)
    {
      FBoucles = std::make_unique<TBouclesConnexionsTcp>(FBoucle, static_cast<IServeurBouclesTcp&>(*this), Observateur(), k,
                                                         LimitesBoucles(), FAdmission.Tic());
      FBoucles->SetPartPrincipale(FConnexionsBouclePrincipale);
    }
    FAccepteur->Ouvrir(FAdresseLocal, FPortLocal);
    ok = TCommunicationTcp::ActiverCommunication();
    AppliquerTaillesTampons(FAccepteur->Descripteur());
    LimiterAuxDescripteurs();
  }
  catch (const asio::system_error& e)
  {
    // The system's error goes into the activation error, which names the port.
    TracerFormat("TCommunicationTcpServeur.ActiverCommunication () échec : %s", {e.what()}, 1);
    erreur = e.code().value();
    ok = false;
  }
  catch (const std::exception& e)
  {
    TracerFormat("TCommunicationTcpServeur.ActiverCommunication () échec : %s", {e.what()}, 1);
    ok = false;
  }
  if (!ok)
  {
    FAccepteur.reset();
    FActif = false;
    SupprimerTable();
    FBoucles.reset();
    throw EActivationImpossible(FPortLocal, erreur);
  }
  FTimerEcheances.DefinirBoucle(FBoucleMinuteries);
  FTimerEcheances.Activer(true);
  return true;
}

void TCommunicationTcpServeur::LimiterAuxDescripteurs()
{
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return;
  // Past the descriptors the process may open, an accept would fail for everybody alike:
  // those it holds already (its loops, journals, listeners), a margin for what it opens
  // later, the administration listener's share and the closes under way on the other loops
  // are left out.
  rlim_t ouverts = 0;
  if (DIR* d = ::opendir("/proc/self/fd"))
  {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++ouverts;
    ::closedir(d);
  }
  const rlim_t autres = ouverts + DESCRIPTEURS_RESERVES + DESCRIPTEURS_ADMINISTRATION + FERMETURES_EN_COURS_MAX;
  FConnexionsMax = static_cast<std::int32_t>(std::clamp<rlim_t>(r.rlim_cur > autres ? r.rlim_cur - autres : 1, 1,
                                                                static_cast<rlim_t>(std::max(FConnexionsMax, 1))));
}

bool TCommunicationTcpServeur::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
  TCommunicationTcp::DesactiverCommunication(AMode);
  // What the clients were just told (that the server stops) leaves before their sockets
  // close; a socket without room keeps the rest.
  // A copy: a failed send closes that connection, which leaves the list.
  const auto connexions = FConnexions;
  for (auto& connexion : connexions) connexion->EnvoyerFile();
  FSocketValide = false;
  SupprimerTable();
  FAccepteur.reset();
  FTimerEcheances.Activer(false);
  // Every connection is closed; the other loops close their sockets, then stop.
  FBoucles.reset();
  return true;
}

void TCommunicationTcpServeur::SupprimerTable()
{
  if (!FTableClientConnecte) return;
  SupprimerDifferees(true);
  // Parent order: a relay's connection closes before (and with) what it carried.
  // By identifier: closing frees row numbers, which a later row may take again.
  for (std::int32_t ident : FTableClientConnecte->IdentsParParent())
  {
    if (!FTableClientConnecte) break;
    if (const TypeClientIP* ligne = FTableClientConnecte->LigneDIdent(ident))
    {
      const TypeClientIP c = *ligne;
      FermerConnexionClient(c);
    }
  }
  // What those closes queued is removed now, while the link may still be told.
  SupprimerDifferees(true);
  if (FTableClientConnecte)
  {
    FTableClientConnecte.reset();
    NotifierChangementClientsConnectes(GCTC_Finalisation, TypeInfosConnexionTcp{});
  }
}

std::int32_t TCommunicationTcpServeur::NouvelIdent()
{
  return FIdents.Prendre(FAdmission.Tic(), FAdmission.Limites.DelaiReutilisationIdentS,
                         [this](std::int32_t AIdent) { return LigneDIdent(AIdent) != nullptr; });
}

bool TCommunicationTcpServeur::AutoriserCreationClientConnecte(const TAdresseSocketIPv4& AAdresseClient)
{
  return !FControleurBlacklistage ||
         FControleurBlacklistage->BlacklistageSurOuvertureCanal(TIPAddress::EnChaine(htonl(AAdresseClient.AdresseHote())));
}

void TCommunicationTcpServeur::Accepter(std::shared_ptr<TConnexionTcp> AConnexion)
{
  // Another loop's sends are not traced here (the trace is this loop's).
  if (!AConnexion->Deportee()) ConfierTrace(*AConnexion);
  AConnexion->SetPlace(FConnexions.size());
  FConnexions.push_back(AConnexion);
  FConnexionsPic = std::max(FConnexionsPic, FConnexions.size());
  ConnexionEtablie(*AConnexion);
}

std::shared_ptr<TConnexionTcp> TCommunicationTcpServeur::Oublier(TConnexionTcp& AConnexion)
{
  const std::size_t i = AConnexion.Place();
  if (i >= FConnexions.size() || FConnexions[i].get() != &AConnexion) return nullptr;
  std::shared_ptr<TConnexionTcp> c = std::move(FConnexions[i]);
  if (i + 1 != FConnexions.size())
  {
    FConnexions[i] = std::move(FConnexions.back());
    FConnexions[i]->SetPlace(i);
  }
  FConnexions.pop_back();
  // Whatever it held is freed with it: given back to the system at the next tick.
  if (AConnexion.Admission().OctetsRetenus >= SEUIL_MEMOIRE_A_RENDRE ||
      AConnexion.TailleFileReception() >= SEUIL_MEMOIRE_A_RENDRE || AConnexion.TailleFileEnvoi() >= SEUIL_MEMOIRE_A_RENDRE)
    FMemoireARendre = true;
  FAdmission.Liberer(AConnexion.Admission());
  return c;
}

void TCommunicationTcpServeur::ConnexionEtablie(TConnexionTcp& AConnexion)
{
  FCodeErreur = 0;
  auto garde = AConnexion.shared_from_this();
  const TAdresseSocketIPv4 adresse = AConnexion.AdresseSocketDistante();
  TEtatAdmissionTcp& admission = AConnexion.Admission();
  // The caps first, which cost nothing; the blacklisting then; an identifier last.
  std::string raison;
  std::int32_t ident = 0;
  if (FTableClientConnecte)
  {
    admission.Connexion = &AConnexion;
    // A place another connection gives up comes after everything else that may refuse.
    const bool admise = FAdmission.Admettre(admission, AConnexion.AdresseDistante(), raison);
    if (admise && !AutoriserCreationClientConnecte(adresse)) raison = "adresse refusée par le blacklistage";
    if (raison.empty()) FairePlace(AConnexion, raison);
    if (raison.empty() && (ident = NouvelIdent()) == 0) raison = "aucun identifiant de connexion libre";
  }
  if (ident == 0)
  {
    if (!raison.empty()) JournaliserRefus(SourceDe(AConnexion), raison);
    AConnexion.Fermer(false);
    Oublier(AConnexion);
    return;
  }
  FAdmission.Suivre(admission);
  // Another loop watches the frames of the connections it carries.
  if (!AConnexion.Deportee())
    admission.EcheanceTic =
        FAdmission.Limites.DelaiPremiereTrameS > 0 ? FAdmission.Tic() + FAdmission.Limites.DelaiPremiereTrameS + 1 : 0;
  TypeClientIP c;
  c.Adresse = adresse;
  c.SocketClient = &AConnexion;
  c.ConnexionPrete = true;
  c.ConnexionDirecte = true;
  c.IdentConnexion = c.IdentConnexionParent = ident;
  c.IdentConnexionServeur = 0;
  c.CompteurActivite = COMPTEUR_ACTIVITE_INITIAL;
  c.NomCanal = GetInfoConnexion(c);
  const std::uint32_t numero = FTableClientConnecte->Ajouter(c);
  AConnexion.SetLigne(c.IdentConnexion, numero);
  TracerFormat("TCommunicationTcpServeur.ConnexionEtablie () connexion #%d socket=%d, formats émission/réception initialisés",
               {c.IdentConnexion, AConnexion.Descripteur()}, 1);
  AConnexion.DemarrerLecture();
  if (FProprietaireServeur) FProprietaireServeur->SurConnexion(this, c.IdentConnexion, 0);
  if (FProprietaireServeur) FProprietaireServeur->SurCommunicationPrete(0, c.IdentConnexion, 0, 0);
  TypeInfosConnexionTcp infos;
  infos.FNomCanal = c.NomCanal;
  infos.FAdresseIP = c.Adresse;
  if (AConnexion.Ouvert())
    LireTaillesTamponsSocket(AConnexion.Descripteur(), infos.FTailleBufferReception, infos.FTailleBufferEmission);
  NotifierChangementClientsConnectes(GCTC_Creation, infos);
}

bool TCommunicationTcpServeur::FairePlace(TConnexionTcp& ANouvelle, std::string& ARaison)
{
  while (FConnexions.size() > static_cast<std::size_t>(std::max(FConnexionsMax, 0)))
  {
    TEtatAdmissionTcp* e = FAdmission.PlusAncienEtranger();
    if (!e || !e->Connexion || e->Connexion == &ANouvelle)
    {
      ARaison = Format("%d connexions ouvertes au plus", {FConnexionsMax});
      return false;
    }
    const std::shared_ptr<TConnexionTcp> ancienne = e->Connexion->shared_from_this();
    JournaliserRefus(SourceDe(*ancienne),
                     Format("place cédée à une nouvelle connexion après %d s sans ordre avant l'authentification",
                            {FAdmission.Tic() - e->ActiviteTic}));
    FermerSocket(ancienne.get());
    // Closed here or earlier, it no longer counts among those not logged in.
    FAdmission.Liberer(ancienne->Admission());
  }
  return true;
}

std::string TCommunicationTcpServeur::SourceDe(TConnexionTcp& AConnexion)
{
  const std::string& cle = AConnexion.Admission().TexteAdresse;
  return cle.empty() ? CleSourceTcp(AConnexion.AdresseDistante()) : cle;
}

void TCommunicationTcpServeur::JournaliserRefus(const std::string& AAdresse, const std::string& ARaison)
{
  TracerFormat("TCommunicationTcpServeur : %s refusée (%s)", {AAdresse, ARaison}, 1);
  if (!FAdmission.RefusAJournaliser(AAdresse)) return;
  const std::string ligne =
      Format("Connexions de %s refusées : %s (au plus une ligne par adresse en %d s)",
             {AAdresse, ARaison, FAdmission.Limites.PeriodeJournalRefusS});
  if (FProprietaireServeur) FProprietaireServeur->EcrireJournalEtranger(AAdresse, "connexions refusées", ligne);
}

void TCommunicationTcpServeur::ConnexionFermee(TConnexionTcp& AConnexion)
{
  const std::shared_ptr<TConnexionTcp> garde = Oublier(AConnexion);
  const TypeClientIP* ligne = LigneDeConnexion(AConnexion);
  if (!ligne) return;
  const std::uint32_t n = AConnexion.NumeroLigne();
  TypeClientIP c = *ligne;
  AConnexion.SetLigne(0, 0);
  if (c.ConnexionPrete)
    ClientNumeroDeconnecte(n);
  else
  {
    // The relay still waits for the main server's identifier of that program.
    c.SocketClient = nullptr;
    ModifierClientConnecte(n, c);
  }
  if (FProprietaireServeur)
    FProprietaireServeur->SurDeconnexion(this, c.IdentConnexion, c.IdentConnexionServeur, c.NomCanal);
}

void TCommunicationTcpServeur::SupprimerRecursif(std::uint32_t ANumero, TypeTableauInfosConnexionsTcp& ASupprimees,
                                                 TConnexionTcp* AConnexionParent)
{
  TypeClientIP c;
  if (!FTableClientConnecte || !FTableClientConnecte->Lire(ANumero, c)) return;
  TypeInfosConnexionTcp infos;
  infos.FNomCanal = GetInfoConnexion(c);
  infos.FAdresseIP = c.Adresse;
  ASupprimees.push_back(infos);
  // A program behind a connection no longer counts among those it announced.
  if (!c.ConnexionDirecte)
  {
    TConnexionTcp* parent = AConnexionParent;
    if (!parent)
      if (const TypeClientIP* p = FTableClientConnecte->LigneDIdent(c.IdentConnexionParent)) parent = p->SocketClient;
    if (parent) FAdmission.ProgrammeRetire(parent->Admission());
  }
  FTableClientConnecte->SupprimerArticle(ANumero);
  FIdents.Liberer(c.IdentConnexion, FAdmission.Tic());
  // The connection stays until it closes; it no longer has a row.
  if (c.SocketClient && c.SocketClient->NumeroLigne() == ANumero) c.SocketClient->SetLigne(0, 0);
  if (FJournalDeconnexionClientsMorts && c.CompteurActivite <= 0)
    FJournalDeconnexionClientsMorts->Ecrire(Format("Déconnexion du client mort #%d d'adresse IP %s.",
                                                   {c.IdentConnexion, TIPAddress::EnChaine(htonl(c.Adresse.AdresseHote()))}));
  // Only a direct row has rows below it: a lookup that finds nothing is skipped. Past a
  // step's worth, the rest leave by later steps: a relay's thousands of programs do not
  // hold the loop. Their connection is gone, so nothing reaches them meanwhile.
  if (c.ConnexionDirecte)
  {
    const auto liste = FTableClientConnecte->NumerosAtteintsPar(c.IdentConnexion);
    const std::vector<std::uint32_t> enfants(liste.begin(), liste.end());
    std::size_t i = 0;
    for (; i < enfants.size() && i < PROGRAMMES_SUPPRIMES_PAR_ETAPE && FTableClientConnecte; ++i)
      SupprimerRecursif(enfants[i], ASupprimees, c.SocketClient);
    if (i < enfants.size() && FTableClientConnecte)
    {
      for (; i < enfants.size(); ++i)
        if (const TypeClientIP* e = FTableClientConnecte->ArticleHorsCles(enfants[i]))
          FSuppressionsDifferees.push_back(e->IdentConnexion);
      PlanifierEtapeSuppression();
    }
  }
  if (FProprietaireServeur)
    FProprietaireServeur->SurSuppressionInfosDistant(c.IdentConnexion, c.IdentConnexionServeur);
}

void TCommunicationTcpServeur::PlanifierEtapeSuppression()
{
  if (FEtapeSuppressionPlanifiee) return;
  FEtapeSuppressionPlanifiee = true;
  // Posted on the loop, whose other work (the other connections' reads) comes between
  // two steps; the server may be gone by then.
  FBoucle.Poster([this, vivant = std::weak_ptr<int>(FVivant)] {
    if (!vivant.lock()) return;
    try
    {
      SupprimerDifferees(false);
    }
    catch (...)
    {
      // The step's owner callbacks failed: said, and the next step goes on.
      SignalerExceptionCouranteJournalSysteme("TCommunicationTcpServeur.SupprimerDifferees");
      if (SuppressionsEnAttente() > 0) PlanifierEtapeSuppression();
    }
  });
}

void TCommunicationTcpServeur::SupprimerDifferees(bool AToutes)
{
  FEtapeSuppressionPlanifiee = false;
  TypeTableauInfosConnexionsTcp supprimees;
  std::size_t n = 0;
  try
  {
    while (FSuppressionSuivante < FSuppressionsDifferees.size() && FTableClientConnecte &&
           (AToutes || n < PROGRAMMES_SUPPRIMES_PAR_ETAPE))
    {
      const std::int32_t ident = FSuppressionsDifferees[FSuppressionSuivante++];
      std::uint32_t numero = 0;
      if (FTableClientConnecte->LigneDIdent(ident, &numero) && numero != 0)
      {
        SupprimerRecursif(numero, supprimees, nullptr);
        ++n;
      }
    }
  }
  catch (...)
  {
    NotifierChangementsClientsConnectes(GCTC_Suppression, supprimees);
    throw;
  }
  if (FSuppressionSuivante >= FSuppressionsDifferees.size() || !FTableClientConnecte)
  {
    FSuppressionsDifferees.clear();
    FSuppressionsDifferees.shrink_to_fit();
    FSuppressionSuivante = 0;
  }
  else
    PlanifierEtapeSuppression();
  if (!supprimees.empty()) NotifierChangementsClientsConnectes(GCTC_Suppression, supprimees);
}

void TCommunicationTcpServeur::ClientNumeroDeconnecte(std::uint32_t ANumeroClientConnecte)
{
  TypeTableauInfosConnexionsTcp supprimees;
  try
  {
    SupprimerRecursif(ANumeroClientConnecte, supprimees, nullptr);
  }
  catch (...)
  {
    NotifierChangementsClientsConnectes(GCTC_Suppression, supprimees);
    throw;
  }
  NotifierChangementsClientsConnectes(GCTC_Suppression, supprimees);
}

void TCommunicationTcpServeur::FermerConnexionClient(const TypeClientIP& AClientConnecte)
{
  // A row points at its connection only while that connection is open and here.
  if (!AClientConnecte.SocketClient) return;
  auto c = AClientConnecte.SocketClient->shared_from_this();
  c->Fermer(true);  // the disconnection handler removes the row
}

void TCommunicationTcpServeur::FermerSocket(TConnexionTcp* AConnexion)
{
  if (!AConnexion) return;
  auto c = AConnexion->shared_from_this();
  c->Fermer(true);
}

void TCommunicationTcpServeur::DeconnecterClientAvecRaison(std::int32_t AIdent, TypeModeDeconnexionApplicatif ASignal,
                                                           std::int64_t ADelaiAvantReconnexionMs)
{
  std::uint32_t n = 0;
  TypeClientIP c;
  if (!TrouverClientConnecteDIdent(AIdent, n, c)) return;
  if (ASignal == MDA_Aucun)
  {
    FermerConnexionClient(c);
    return;
  }
  if (FGestionnaireEvenements)
    FGestionnaireEvenements->GetInvocateur<TEvenementDeconnecteClient>().Invoquer(c, ASignal, ADelaiAvantReconnexionMs);
  // Give the subscribers' last messages 100 ms to leave without blocking the loop.
  const std::int32_t ident = c.IdentConnexion;
  PlanifierUneFois(DELAI_AVANT_DECONNEXION_FORCEE_MS, [this, ident] {
    std::uint32_t num = 0;
    TypeClientIP client;
    if (TrouverClientConnecteDIdent(ident, num, client)) FermerConnexionClient(client);
  });
}

bool TCommunicationTcpServeur::ConnexionDonnees(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int64_t ALus)
{
  TracerFormat("Lecture socket %d", {AConnexion.Descripteur()}, 2);
  std::int32_t ident = 0;
  try
  {
    if (!IdentLecture(AConnexion, ident))
    {
      // No row for these bytes: nobody will ever take them. The connection stays
      // watched, so that its close is seen and it is freed.
      AFile.Clear();
      return true;
    }
    if (!LectureAutorisee(AConnexion, ident)) return false;
  }
  catch (const std::exception& e)
  {
    TraiterExceptionLecture(&AConnexion, e);
    return true;
  }
  return DecoderFile(AConnexion, AFile, ident, ALus);
}

bool TCommunicationTcpServeur::DecoderFile(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int32_t AIdent,
                                           std::int64_t ALus)
{
  // What a stranger's compressed bodies may inflate to: the parameters of its order, asked
  // for before they are inflated.
  struct TBudget final : IBudgetGonflage
  {
    TAdmissionTcp& Admission;
    TEtatAdmissionTcp& Etat;
    TBudget(TAdmissionTcp& AAdmission, TEtatAdmissionTcp& AEtat) : Admission(AAdmission), Etat(AEtat) {}
    bool Accorder(std::size_t AOctets) override
    {
      if (Etat.Authentifiee || Admission.AccorderGonflage(Etat, static_cast<std::int64_t>(AOctets))) return true;
      Etat.EnAttenteGonflage = true;
      return false;
    }
  };
  TEtatAdmissionTcp& admission = AConnexion.Admission();
  try
  {
    const std::int64_t avant = AFile.GetSize() - ALus;
    TracerFormat("buffer (avant lecture socket) : %d octets", {avant}, 2);
    TracerFormat("buffer (après lecture socket) : %d octets", {AFile.GetSize()}, 2);
    TBudget budget(FAdmission, admission);
    if (FActif && AConnexion.Ouvert())
      DecoderOrdres(
          AFile, AConnexion.CorpsRecu(), ORDRES_COTE_SERVEUR, TraceEchanges(), [&] { return NomCanalSocket(&AConnexion); },
          [&](const TOrdreRecu& AOrdre) {
            // What counts as a stranger's activity: an order the relay acts on, not a heartbeat.
            if (AOrdre.Ordre != CM_HEARTBEAT) FAdmission.Activite(admission);
            return TraiterOrdre(AConnexion, AIdent, AOrdre) && FActif && AConnexion.Ouvert();
          },
          admission.Authentifiee ? TAILLE_MAX_CORPS : FAdmission.Limites.TailleMaxTrameAvantLogin, &budget);
    TracerFormat("buffer (après lecture buffer) : %d octets", {AFile.GetSize()}, 2);
    if (AConnexion.Ouvert()) SuivreReception(AConnexion, avant, ALus, AFile.GetSize());
  }
  catch (const std::bad_alloc&)
  {
    FermerSocket(&AConnexion);
  }
  catch (const std::exception& e)
  {
    TraiterExceptionLecture(&AConnexion, e);
  }
  if (!admission.EnAttenteGonflage || !AConnexion.Ouvert()) return true;
  // The frame stays whole in the queue and the rest in the socket, until a tick gives the
  // budget back.
  FEnAttenteGonflage.push_back(AConnexion.weak_from_this());
  return false;
}

void TCommunicationTcpServeur::ReprendreGonflages()
{
  if (!FGonflagesDeportes.empty())
  {
    auto deportes = std::move(FGonflagesDeportes);
    FGonflagesDeportes.clear();
    for (const auto& [f, octets] : deportes)
    {
      const std::shared_ptr<TConnexionTcp> c = f.lock();
      if (c && c->Ouvert() && FBoucles && GonflageDeporte(*c, octets)) FBoucles->Accorder(*c, octets);
    }
  }
  if (FEnAttenteGonflage.empty()) return;
  auto enAttente = std::move(FEnAttenteGonflage);
  FEnAttenteGonflage.clear();
  for (const auto& f : enAttente)
  {
    const std::shared_ptr<TConnexionTcp> c = f.lock();
    if (!c || !c->Ouvert()) continue;
    TEtatAdmissionTcp& a = c->Admission();
    a.EnAttenteGonflage = false;
    std::int32_t ident = 0;
    if (!IdentLecture(*c, ident))
    {
      c->FileReception().Clear();
      c->DemarrerLecture();
      continue;
    }
    if (DecoderFile(*c, c->FileReception(), ident, 0) && c->Ouvert()) c->DemarrerLecture();
  }
}

void TCommunicationTcpServeur::SuivreReception(TConnexionTcp& AConnexion, std::int64_t AAvant, std::int64_t ARecus,
                                               std::int64_t AApres)
{
  if (AAvant + ARecus >= SEUIL_MEMOIRE_A_RENDRE && AApres < AAvant + ARecus) FMemoireARendre = true;
  TEtatAdmissionTcp& a = AConnexion.Admission();
  if (a.Authentifiee) return;
  // A frame ended in this read when bytes were taken from the queue. A byte alone never
  // moves a deadline: only the start of a frame does.
  const bool trameFinie = AApres < AAvant + ARecus;
  if (trameFinie) a.PremiereTrameRecue = true;
  if (a.PremiereTrameRecue)
  {
    const std::int32_t delai = FAdmission.Limites.DelaiTrameS;
    if (AApres == 0 || delai <= 0)
      a.EcheanceTic = 0;
    else if (trameFinie || AAvant == 0)
      a.EcheanceTic = FAdmission.Tic() + delai + 1;
  }
  FAdmission.OctetsRetenusAvantLogin += AApres - a.OctetsRetenus;
  a.OctetsRetenus = AApres;
  if (FAdmission.OctetsRetenusAvantLogin > FAdmission.Limites.OctetsMaxAvantLogin) ReduireOctetsRetenus();
}

void TCommunicationTcpServeur::ReduireOctetsRetenus()
{
  // Rare (an attack, or the cap set too low), so a walk of the connections is affordable.
  while (FAdmission.OctetsRetenusAvantLogin > FAdmission.Limites.OctetsMaxAvantLogin)
  {
    std::shared_ptr<TConnexionTcp> plus;
    for (const auto& c : FConnexions)
      if (!c->Admission().Authentifiee && (!plus || c->Admission().OctetsRetenus > plus->Admission().OctetsRetenus)) plus = c;
    if (!plus || plus->Admission().OctetsRetenus <= 0) return;
    JournaliserRefus(SourceDe(*plus),
                     Format("%d octets retenus au plus avant l'authentification", {FAdmission.Limites.OctetsMaxAvantLogin}));
    FermerSocket(plus.get());
    // Its close forgot it; one already closed only stops being counted.
    TEtatAdmissionTcp& a = plus->Admission();
    FAdmission.OctetsRetenusAvantLogin -= a.OctetsRetenus;
    a.OctetsRetenus = 0;
  }
}

void TCommunicationTcpServeur::ControlerEcheances()
{
  FAdmission.Avancer();
  if (FBoucles) FBoucles->Tic(FAdmission.Tic());
  ReprendreGonflages();
  // Many small connections gone free no large buffer, but the heap keeps what they held.
  if (FConnexionsPic >= FConnexions.size() + BAISSE_CONNEXIONS_MEMOIRE_A_RENDRE) FMemoireARendre = true;
  if (FMemoireARendre) FConnexionsPic = FConnexions.size();
  if (FMemoireARendre)
  {
    FMemoireARendre = false;
    RendreMemoireLibre();
  }
  const std::int64_t tic = FAdmission.Tic();
  std::vector<std::shared_ptr<TConnexionTcp>> enRetard;
  for (const auto& c : FConnexions)
  {
    const TEtatAdmissionTcp& a = c->Admission();
    // A whole frame waiting for its budget is not late.
    if (!a.Authentifiee && !a.EnAttenteGonflage && a.EcheanceTic != 0 && a.EcheanceTic <= tic) enRetard.push_back(c);
  }
  // Idle past the delay without a login: those are at the start of their lists.
  if (const std::int32_t delai = FAdmission.Limites.DelaiInactiviteAvantLoginS; delai > 0)
  {
    std::vector<TConnexionTcp*> inactives;
    FAdmission.EtrangersInactifsDepuis(tic - delai, inactives);
    // One also late for its frame comes twice: closed at its first turn, skipped at the second.
    for (TConnexionTcp* c : inactives) enRetard.push_back(c->shared_from_this());
  }
  for (const auto& c : enRetard)
  {
    if (!c->Ouvert()) continue;
    const TEtatAdmissionTcp& a = c->Admission();
    const std::int32_t delai = FAdmission.Limites.DelaiInactiviteAvantLoginS;
    const bool echue = !a.EnAttenteGonflage && a.EcheanceTic != 0 && a.EcheanceTic <= tic;
    JournaliserRefus(SourceDe(*c), !echue ? Format("aucun ordre depuis %d s avant l'authentification", {delai})
                                   : a.PremiereTrameRecue ? Format("trame incomplète après %d s", {FAdmission.Limites.DelaiTrameS})
                                                          : Format("aucune trame après %d s", {FAdmission.Limites.DelaiPremiereTrameS}));
    FermerSocket(c.get());
  }
}

bool TCommunicationTcpServeur::AuthentifierConnexion(std::int32_t AIdent)
{
  const TypeClientIP* c = LigneDIdent(AIdent);
  if (c && !c->ConnexionDirecte) c = LigneDIdent(c->IdentConnexionParent);
  if (!c || !c->SocketClient) return false;
  TEtatAdmissionTcp& a = c->SocketClient->Admission();
  if (a.Authentifiee) return true;
  a.Authentifiee = true;
  a.EcheanceTic = 0;
  FAdmission.Authentifiee(a);
  FAdmission.OctetsRetenusAvantLogin -= a.OctetsRetenus;
  a.OctetsRetenus = 0;
  if (FBoucles) FBoucles->Authentifier(*c->SocketClient);
  TracerFormat("TCommunicationTcpServeur.AuthentifierConnexion () connexion #%d", {c->IdentConnexion}, 1);
  return true;
}

bool TCommunicationTcpServeur::IdentLecture(TConnexionTcp& AConnexion, std::int32_t& AIdent)
{
  // The connection knows its row: no search, and the activity counter (no key reads
  // it) is refreshed in place.
  TypeClientIP* c = LigneDeConnexion(AConnexion);
  if (!c) return false;
  AIdent = c->IdentConnexion;
  c->CompteurActivite = COMPTEUR_ACTIVITE_INITIAL;
  return true;
}

bool TCommunicationTcpServeur::LectureAutorisee(TConnexionTcp& AConnexion, std::int32_t AIdentConnexion)
{
  if (!FControleurBlacklistage) return true;
  std::int64_t duree = 0;
  // A row that names its channel keeps the checker's mark of it: a read's verdict does not
  // look the channel up by its name. The row's name and mark are read before the verdict,
  // which may change the rows. The connection's own row is reached without a search.
  TypeClientIP* c = LigneDeConnexion(AConnexion);
  if (c && c->IdentConnexion != AIdentConnexion)
  {
    std::uint32_t numero = 0;
    FTableClientConnecte->LigneDIdent(AIdentConnexion, &numero);
    c = numero ? FTableClientConnecte->ArticleHorsCles(numero) : nullptr;
  }
  if (c && !c->NomCanal.empty())
  {
    if (FControleurBlacklistage->BlacklistageSurLectureDonneesCanalGarde(c->NomCanal, c->JetonBlacklistage, duree))
      return true;
  }
  else
  {
    // The name goes through a kept string: no allocation per read.
    FNomCanalLecture = GetInfoConnexionDepuisIdent(AIdentConnexion);
    if (FControleurBlacklistage->BlacklistageSurLectureDonnees(FNomCanalLecture, duree)) return true;
  }
  DeconnecterClientAvecRaison(AIdentConnexion, MDA_AdresseIpBlacklistee, duree);
  return false;
}

void TCommunicationTcpServeur::SignalerMauvaisFormat(TConnexionTcp* AConnexion, const std::string& ANomCanal,
                                                     const std::string& ARaison)
{
  FermerSocket(AConnexion);
  TCommunicationTcp::SignalerMauvaisFormat(AConnexion, ANomCanal, ARaison);
}

void TCommunicationTcpServeur::TraiterExceptionLecture(TConnexionTcp* AConnexion, const std::exception& AException)
{
  // Read before the close, which forgets the connection's source.
  const bool etranger = AConnexion && !AConnexion->Admission().Authentifiee;
  const std::string source = etranger ? SourceDe(*AConnexion) : std::string();
  TCommunicationTcp::TraiterExceptionLecture(AConnexion, AException);
  auto* e = dynamic_cast<const TObject*>(&AException);
  if (!FProprietaireServeur) return;
  const std::string ligne = Format("GestionExceptionErreurCommunication - Exception %s : %s",
                                   {e ? e->ClassName() : std::string("Exception"), AException.what()});
  if (etranger)
    FProprietaireServeur->EcrireJournalEtranger(source, "erreur de communication", ligne);
  else
    FProprietaireServeur->EcrireJournalEvenement(ligne);
}

void TCommunicationTcpServeur::EnvoyerIdentConnexion(std::int32_t AIdentConnexion, std::int32_t AIdentLocal,
                                                     std::int32_t AIdentFinal, std::int32_t AIdentSrvDonnees,
                                                     std::int32_t AIdentSrvLicences)
{
  TracerFormat("TCommunicationTcpServeur.EnvoyerIdentConnexion (%d)", {AIdentConnexion}, 1);
  const TBytes bloc = EncoderIdentsConnexion({AIdentLocal, AIdentFinal, AIdentSrvDonnees, AIdentSrvLicences});
  EnvoyerOrdre(DuClientOuAuClient(AIdentConnexion), CM_ENVOYER_IDENT_CONNEXION, {bloc});
}

bool TCommunicationTcpServeur::ConnexionDEnvoi(std::int32_t AIdentConnexion, TConnexionTcp*& AConnexion)
{
  // The row of a direct program, else that of the connection it is reached through.
  AConnexion = nullptr;
  const TypeClientIP* c = LigneDIdent(AIdentConnexion);
  if (!c) return false;
  if (!c->ConnexionDirecte) c = LigneDIdent(c->IdentConnexionParent);
  if (c) AConnexion = c->SocketClient;
  return true;
}

void TCommunicationTcpServeur::EnvoyerDonneesBrutes(std::int32_t AIdentConnexion, TBytes&& ATrame)
{
  TConnexionTcp* connexion = nullptr;
  if (!ConnexionDEnvoi(AIdentConnexion, connexion) || !connexion) return;
  // Held through the write: a queue over its limit closes the connection there. One that
  // another loop carries is not (TCommunicationTcp::EnvoyerOrdreReseau).
  if (connexion->Deportee()) return EcrireTrame(*connexion, std::move(ATrame));
  auto garde = connexion->shared_from_this();
  EcrireTrame(*garde, std::move(ATrame));
}

bool TCommunicationTcpServeur::TraiterOrdre(TConnexionTcp& AConnexion, std::int32_t AIdentSocket, const TOrdreRecu& AOrdre)
{
  const TAdresseSocketIPv4& adresse = AConnexion.AdresseSocketDistante();
  // A connection speaks for its own program and for those reached through it, never for
  // another connection's: otherwise one program could send host records and peer
  // messages in another's name.
  if (!AtteintPar(AOrdre.IdentConnexion, AIdentSocket, true))
    throw EMauvaisFormatEchangeDonneesException(
        GetInfoConnexionDepuisIdent(AIdentSocket),
        Format("Identifiant de connexion %d étranger à cette connexion", {AOrdre.IdentConnexion}));
  switch (AOrdre.Ordre)
  {
    case CM_HEARTBEAT: return true;
    case CM_ENVOYER_OrdreReseau:
    {
      if (FOrdresReseauSansLigneIgnores && !LigneDIdent(AOrdre.IdentConnexion)) return true;
      // A view of the block the decoder checked: no copy of the payload.
      const TOrdreReseauRecu o = LireOrdreReseau(AOrdre, {});
      if (FProprietaireServeur)
        FProprietaireServeur->ExecuterOrdreReseau(this, adresse, AOrdre.IdentConnexion, o.AutorisationsSpeciales,
                                                  o.Payload);
      return true;
    }
    case CM_ENVOYER_HOST:
    {
      std::uint32_t n = 0;
      TypeClientIP c;
      if (!TrouverClientConnecteDIdent(AOrdre.IdentConnexion, n, c)) return true;
      auto p = AOrdre.Parametres();
      TEnvoiHostClient host;
      if (host.Deserialiser(TBytes(p.begin(), p.end()))) host.FViaZororo = !c.ConnexionDirecte;
      if (c.ConnexionDirecte)
        EnvoyerHostServeur(AOrdre.IdentConnexion, TEnvoiHostServeur::GetVersionDepuisClient(host.FVersionDeserialisation));
      if (FProprietaireServeur) FProprietaireServeur->OnReceptionHostClient(AOrdre.IdentConnexion, host, true);
      return true;
    }
    // The programs it announces hang under the requesting connection itself.
    case CM_DEMANDER_IDENT_CONNEXION: TraiterDemandeIdentConnexion(AConnexion, AIdentSocket, AOrdre); return true;
    case CM_NOTIFDECONNEXIONCLIENTPASSERELLE:
    {
      const auto ident = LireI32LE(AOrdre.Parametres().data());
      std::uint32_t n = 0;
      TypeClientIP c;
      // Only a program of this connection: another connection's row is not its to remove.
      if (AtteintPar(ident, AIdentSocket, false) && TrouverClientConnecteDIdent(ident, n, c)) ClientNumeroDeconnecte(n);
      return true;
    }
    default:
      throw EMauvaisFormatEchangeDonneesException(GetInfoConnexionDepuisIdent(AOrdre.IdentConnexion),
                                                  Format("Ordre réseau 0x%x non trouvé", {AOrdre.Ordre}));
  }
}

bool TCommunicationTcpServeur::AtteintPar(std::int32_t AIdent, std::int32_t AIdentSocket, bool AInconnuAccepte) const
{
  if (AIdent == AIdentSocket || (AInconnuAccepte && AIdent == 0)) return true;
  const TypeClientIP* c = LigneDIdent(AIdent);
  if (!c) return AInconnuAccepte;
  return !c->ConnexionDirecte && c->IdentConnexionParent == AIdentSocket;
}

void TCommunicationTcpServeur::TraiterDemandeIdentConnexion(TConnexionTcp& AConnexion, std::int32_t AIdentConnexion,
                                                            const TOrdreRecu& AOrdre)
{
  const auto p = LireDemandeIdentConnexion(AOrdre.Parametres(), GetInfoConnexionDepuisIdent(AIdentConnexion));
  if (!FTableClientConnecte) return;
  // A peer cannot make the server hold rows without bound nor spend its identifiers: past
  // the caps and rates, no row. Counters only: the cost is the same for the first and the
  // thousandth program of a connection.
  std::string raison;
  std::int32_t ident = 0;
  if (p.NomCanal.size() > TAILLE_MAX_NOM_CANAL)
    raison = "nom de canal trop long";
  else if (FAdmission.AdmettreDemandeIdent(AConnexion.Admission(), raison) && (ident = NouvelIdent()) == 0)
    raison = "aucun identifiant de connexion libre";
  if (ident == 0)
  {
    TracerFormat("TCommunicationTcpServeur.TraiterDemandeIdentConnexion () demande refusée sur la connexion #%d",
                 {AIdentConnexion}, 1);
    JournaliserRefus(SourceDe(AConnexion), "demande d'identifiant : " + raison);
    return;
  }
  TypeClientIP c;
  c.Adresse = p.AdresseIpClient;
  c.ConnexionPrete = true;
  c.ConnexionDirecte = false;
  c.IdentConnexion = ident;
  c.IdentConnexionParent = AIdentConnexion;
  c.NomCanal = p.NomCanal;
  c.CompteurActivite = COMPTEUR_ACTIVITE_INITIAL;
  const std::uint32_t numero = FTableClientConnecte->Ajouter(c);
  TypeClientIP relu;
  if (!FTableClientConnecte->Lire(numero, relu)) return;
  FAdmission.ProgrammeAjoute(AConnexion.Admission());
  TracerFormat("TCommunicationTcpServeur.TraiterDemandeIdentConnexion () connexion #%d, formats émission/réception initialisés",
                {relu.IdentConnexion},
         1);
  if (FProprietaireServeur)
    FProprietaireServeur->SurCommunicationPrete(p.IdentConnexionClient, relu.IdentConnexion, 0, 0);
  TypeInfosConnexionTcp infos;
  infos.FNomCanal = GetInfoConnexion(relu);
  infos.FAdresseIP = p.AdresseIpClient;
  NotifierChangementClientsConnectes(GCTC_Creation, infos);
}

void TCommunicationTcpServeur::ControlerActiviteClients(TCommunicationTcp*)
{
  if (!FTableClientConnecte) return;
  // By identifier: a heartbeat that fails drops rows, whose numbers may be taken again.
  for (std::int32_t ident : FTableClientConnecte->Idents())
  {
    std::uint32_t n = 0;
    if (FTableClientConnecte) FTableClientConnecte->LigneDIdent(ident, &n);
    TypeClientIP* c = n ? FTableClientConnecte->ArticleHorsCles(n) : nullptr;
    if (!c) continue;
    if (c->ConnexionDirecte && c->CompteurActivite <= 0)
    {
      const std::int32_t ident = c->IdentConnexion;
      if (FJournalDeconnexionClientsMorts)
        FJournalDeconnexionClientsMorts->Ecrire(
            Format("Le Client #%d n'est pas actif. On envoie un HeartBeat pour vérifier s'il est encore vivant.", {ident}));
      EnvoyerOrdre(ident, CM_HEARTBEAT);
    }
    else
      --c->CompteurActivite;
  }
}

void TCommunicationTcpServeur::SetLimites(const TLimitesServeurTcp& ALimites)
{
  FAdmission.Limites = ALimites;
  if (FBoucles) FBoucles->SetLimites(LimitesBoucles());
}

TLimitesBouclesTcp TCommunicationTcpServeur::LimitesBoucles() const
{
  const TLimitesServeurTcp& l = FAdmission.Limites;
  return TLimitesBouclesTcp{l.TailleMaxTrameAvantLogin, l.DelaiPremiereTrameS, l.DelaiTrameS};
}

// ---------------------------------------------------------------------------
// The reads of the other loops, in the order they came: a read's start, then its orders.

std::size_t TCommunicationTcpServeur::ConnexionsPrincipale() const
{
  // Those closed here and not yet on their loops are no longer listed.
  const std::size_t portees = FBoucles ? FBoucles->ConnexionsPortees() - FBoucles->FermeturesEnCours() : 0;
  return FConnexions.size() > portees ? FConnexions.size() - portees : 0;
}

bool TCommunicationTcpServeur::PlacePourAccepter() const
{
  const std::size_t enCours = FBoucles ? FBoucles->FermeturesEnCours() : 0;
  return FConnexions.size() + enCours <
         static_cast<std::size_t>(std::max(FConnexionsMax, 0)) + static_cast<std::size_t>(FERMETURES_EN_COURS_MAX);
}

void TCommunicationTcpServeur::FermetureFaite()
{
  if (FAccepteur) FAccepteur->PlaceRendue();
}

void TCommunicationTcpServeur::ConnexionRapatriee(TConnexionTcp& AConnexion)
{
  ConfierTrace(AConnexion);
  // Handed back between two frames: none under way, the first one long come.
  TEtatAdmissionTcp& a = AConnexion.Admission();
  a.PremiereTrameRecue = true;
  a.EcheanceTic = 0;
}

IServeurBouclesTcp::TLecture TCommunicationTcpServeur::LectureDeportee(TConnexionTcp& AConnexion)
{
  TracerFormat("Lecture socket %d", {AConnexion.Descripteur()}, 2);
  try
  {
    std::int32_t ident = 0;
    if (!IdentLecture(AConnexion, ident)) return TLecture::Ignoree;
    AConnexion.Deport()->IdentLecture = ident;
    return LectureAutorisee(AConnexion, ident) ? TLecture::Acceptee : TLecture::Refusee;
  }
  catch (const std::exception& e)
  {
    TraiterExceptionLecture(&AConnexion, e);
    return TLecture::Refusee;
  }
}

void TCommunicationTcpServeur::OrdreDeporte(TConnexionTcp& AConnexion, const TOrdreRecu& AOrdre)
{
  if (!FActif || !AConnexion.Ouvert()) return;
  try
  {
    // What counts as a stranger's activity: an order the relay acts on, not a heartbeat.
    if (AOrdre.Ordre != CM_HEARTBEAT) FAdmission.Activite(AConnexion.Admission());
    TraiterOrdre(AConnexion, AConnexion.Deport()->IdentLecture, AOrdre);
  }
  catch (const std::bad_alloc&)
  {
    FermerSocket(&AConnexion);
  }
  catch (const std::exception& e)
  {
    TraiterExceptionLecture(&AConnexion, e);
  }
}

void TCommunicationTcpServeur::RetenusDeportes(TConnexionTcp& AConnexion, std::int64_t AOctets)
{
  TEtatAdmissionTcp& a = AConnexion.Admission();
  if (a.Authentifiee) return;
  // The total is the server's: every loop's strangers count in it, and the one holding the
  // most is closed wherever it is.
  FAdmission.OctetsRetenusAvantLogin += AOctets - a.OctetsRetenus;
  a.OctetsRetenus = AOctets;
  if (FAdmission.OctetsRetenusAvantLogin > FAdmission.Limites.OctetsMaxAvantLogin) ReduireOctetsRetenus();
}

void TCommunicationTcpServeur::ExceptionDeportee(TConnexionTcp& AConnexion, const std::exception& AException)
{
  TraiterExceptionLecture(&AConnexion, AException);
}

void TCommunicationTcpServeur::RefusDeporte(TConnexionTcp& AConnexion, const std::string& AMotif)
{
  JournaliserRefus(SourceDe(AConnexion), AMotif);
}

bool TCommunicationTcpServeur::GonflageDeporte(TConnexionTcp& AConnexion, std::int64_t AOctets)
{
  TEtatAdmissionTcp& a = AConnexion.Admission();
  if (a.Authentifiee || FAdmission.AccorderGonflage(a, AOctets)) return true;
  // Asked again at each tick, in the order they came.
  FGonflagesDeportes.emplace_back(AConnexion.weak_from_this(), AOctets);
  return false;
}
