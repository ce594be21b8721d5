// A main server as the relay meets it, spoken from the wire: it accepts the relay's
// link (one at a time), gives it its direct identifier, answers its host record,
// gives an identifier to every program the relay announces, records the host
// records, network orders and departures it receives, and can echo orders back. As a
// peer it declares its endpoint once the relay has declared its own, and serves the
// echo call (IEchoSimule) on it.
// Its own thread; every accessor may be called from another thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/I_Chiffreur.h"
#include "tools/PairSimule.h"

struct TOrdreReseauSimule
{
  std::int32_t Ident = 0;
  std::int32_t Autorisations = 0;
  std::vector<std::uint8_t> Payload;
};

struct THostClientSimule
{
  std::int32_t Ident = 0;
  bool Relaye = false;  // received for a program behind the relay
  TEnvoiHostClient Host;
};

class TSimulateurServeurPrincipal
{
public:
  TSimulateurServeurPrincipal();
  ~TSimulateurServeurPrincipal();

  // Listens on AAdresse (port 0: the system's choice); false when it cannot.
  bool Demarrer(const std::string& AAdresse = "127.0.0.1", std::uint16_t APort = 0);
  void Arreter();
  std::uint16_t Port() const { return FPort; }

  // What the server host record announces (the version may change while it runs:
  // AnnoncerVersion).
  TypeProduitKovalin FProduit = PKV_MIRELTO;
  TypeVersion FVersion{1, 0, 0, 0};
  // The base it publishes, as its host record names it (empty: none).
  std::string FNomBase;
  std::string FIdentifiantBase;
  bool FBaseClient = false;
  // Network orders for a relayed program are sent back to it unchanged.
  bool FEcho = false;
  // Network orders on the relay's identifier are answered to it with the envelope's
  // source and target swapped, so the relay routes them back to their sender.
  bool FEchoInverse = false;
  // Speaks peers on the relay's identifier: declares FIdInterlocuteur with mask
  // FFonctions, answers echo requests, records declarations and withdrawals.
  bool FPair = true;
  // Leaves the requests to its endpoint unanswered (their callers wait for nothing).
  bool FMuet = false;
  TGUID FIdInterlocuteur = TGUID::Parse("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
  std::int32_t FFonctions = 8;
  // Keeps every network order received for OrdresRecus; on only where a test reads
  // them, since under load the record would grow without bound.
  bool FConserverOrdres = false;
  // Sends a server host record to each relayed program after its own.
  bool FHostPourRelayes = true;
  // Delay before answering an identifier request (a slow main server).
  std::atomic<int> FRetardIdentsMs{0};
  // How late the answer to a request to its endpoint leaves (0: at once): a slow answer
  // that holds up nothing else, the link's other traffic answered meanwhile, the delayed
  // ones leaving in their order. Set before Demarrer; called on the server thread.
  std::function<int(const TRequeteLue&)> FRetardReponse;
  // Serves the other requests to its endpoint, on the server thread: the answer's payload,
  // nothing when the service is unknown; an Exception raised goes back to the caller.
  // Set before Demarrer.
  std::function<std::optional<TBytesPair>(const TMessagePair&, const TRequeteLue&)> FServir;
  // Told on the server thread when a link opens or closes (the channel key goes with it).
  std::function<void(bool)> FSurLien;

  // Waits at most ADelaiMs until APredicat holds: woken by every change of the simulator's
  // records and by Signaler, and at least every 10 ms for what neither signals.
  bool AttendreQue(const std::function<bool()>& APredicat, int ADelaiMs);
  // Wakes AttendreQue's waiters (a change elsewhere that their predicate reads).
  void Signaler();
  // Snapshot accessors.
  std::int32_t IdentRelais() const;
  std::vector<THostClientSimule> HostsClients() const;
  std::vector<TOrdreReseauSimule> OrdresRecus() const;  // empty unless FConserverOrdres
  std::size_t NbOrdresRecus() const { return FNbOrdres; }  // counted whether kept or not
  std::vector<std::int32_t> DeconnexionsPasserelle() const;
  // Identifier given to the relay's program AIdentLocal; 0 when none.
  std::int32_t IdentDonne(std::int32_t AIdentLocal) const;
  std::size_t NbIdentsDonnes() const;
  std::size_t NbHostsClients() const;
  // CPU time of the server thread so far, in seconds (what a load run's echo costs).
  double SecondesCpu();
  // The server thread's system identifier (what perf -t takes); 0 before it runs.
  int IdentFilSysteme() const { return FIdentFil; }
  bool LienOuvert() const;
  // Identifiers the relay declared, and withdrew, on its link (in arrival order).
  std::vector<TGUID> DeclaresRecus() const;
  std::vector<TGUID> RetraitsRecus() const;
  // Their counts, and that of DeconnexionsPasserelle, without a copy (a load run's waits).
  std::size_t NbDeclaresRecus() const;
  std::size_t NbRetraitsRecus() const;
  std::size_t NbDeconnexionsPasserelle() const;
  // The identity documents of the endpoints the relay declared (XML text, arrival order).
  std::vector<std::string> InfosProtectionRecues() const;
  std::size_t NbEchos() const { return FNbEchos; }
  // The images of its endpoint the relay declared (where its notifications go).
  std::vector<TGUID> ImagesDeclarees() const;

  // Queued for the server thread.
  void EnvoyerOrdreReseau(std::int32_t AIdent, std::int32_t AAutorisations, std::vector<std::uint8_t> APayload);
  void CouperLien();
  // The version the next server host records announce.
  void AnnoncerVersion(const TypeVersion& AVersion);
  // A peer message to the relay on its identifier, enciphered as its flags ask (the
  // channel key when they do not name the default one).
  void EnvoyerMessageAuRelais(TMessagePair AMessage);
  // The key of the relay's channel (empty: none); the link's next messages use it.
  // Server thread only (from FServir), or before Demarrer.
  void DefinirCleCanal(const TBytesPair& ACle);
  // A message to the relay sent before the answer of the request being served (a
  // callback called while its call runs). Server thread only (from FServir).
  void EnvoyerAvantReponse(TMessagePair AMessage);
  // A server host record for the program AIdent (the relay passes it on, or drops it).
  void EnvoyerHostServeurA(std::int32_t AIdent);
  // A notification body (a disconnection notice) from its endpoint to each of its images
  // on the relay, as its notifications go; false when the relay declared none.
  bool Notifier(const std::vector<std::uint8_t>& ACorps, std::int32_t AAutorisations);

private:
  void Boucle();
  void Traiter(class TLiaisonSimulee& ALiaison, const struct TOrdreRecu& AOrdre);
  void EnvoyerHostServeur(TLiaisonSimulee& ALiaison, std::int32_t AIdent);
  // A peer message on the relay's identifier; false when it is none.
  bool TraiterMessagePair(TLiaisonSimulee& ALiaison, std::int32_t AIdent, std::span<const std::uint8_t> APayload);

  int FEcoute = -1;
  std::uint16_t FPort = 0;
  std::thread FThread;
  std::atomic<bool> FArret{false};
  mutable std::mutex FVerrou;
  std::condition_variable FChangement;
  std::int32_t FProchainIdent = 1000;
  std::int32_t FIdentRelais = 0;
  bool FLienOuvert = false;
  std::map<std::int32_t, std::int32_t> FIdentsDonnes;
  std::vector<THostClientSimule> FHosts;
  std::vector<TOrdreReseauSimule> FOrdres;
  std::atomic<std::size_t> FNbOrdres{0};
  std::atomic<int> FIdentFil{0};
  std::vector<std::int32_t> FDeconnexions;
  std::vector<TOrdreReseauSimule> FAEnvoyer;
  std::vector<std::int32_t> FHostsAEnvoyer;
  std::vector<TMessagePair> FMessagesAEnvoyer;
  std::vector<TMessagePair> FAvantReponse;  // server thread
  // Answers held back by FRetardReponse, with when they leave; server thread.
  struct TEnvoiDiffere
  {
    std::chrono::steady_clock::time_point Echeance;
    std::int32_t Autorisations = 0;
    std::vector<std::uint8_t> Payload;
  };
  std::vector<TEnvoiDiffere> FDifferes;
  TRef<IChiffreur> FChiffreurCanal;  // server thread
  bool FCouper = false;
  bool FDeclare = false;  // on the current link
  std::vector<TGUID> FDeclares, FRetraits;
  std::vector<TGUID> FImages;
  std::vector<std::string> FInfosProtection;
  std::atomic<std::size_t> FNbEchos{0};
};
