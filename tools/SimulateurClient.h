// A client program of the main product as the relay meets it, spoken from the wire:
// it connects, takes the identifiers it is given, sends its host record when it
// learns its direct identifier, and records the server host records and network
// orders it receives. As a peer it declares its endpoint once the relay has declared
// its own, and calls the main server's echo. Its own thread; accessors may be called
// from another thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/transport/EnvoiHost.h"
#include "framework/transport/TrameTCP.h"
#include "tools/PairSimule.h"

struct TOrdreRecuClientSimule
{
  std::int32_t Ident = 0;
  std::int32_t Autorisations = 0;
  std::vector<std::uint8_t> Payload;
};

class TSimulateurClient
{
public:
  TSimulateurClient();
  ~TSimulateurClient();

  TypeProduitKovalin FProduit = PKV_MIRELTO;
  TypeVersion FVersion{1, 0, 0, 0};
  std::string FNomMachine = "poste-simule";
  // Its endpoint, declared once the relay declares (FFonctions its claimed mask).
  bool FPair = true;
  TGUID FIdInterlocuteur = TGUID::Parse("{11111111-2222-3333-4444-555555555555}");
  std::int32_t FFonctions = 0;
  // Also declares an image of the relay's endpoint for the programs, where the relay's
  // notifications (its disconnection notices) then come.
  bool FImageRelais = false;
  TGUID FIdImageRelais = TGUID::Parse("{11111111-2222-3333-4444-666666666666}");

  // From ASource when given (a local address, such as 127.0.0.2).
  bool Connecter(const std::string& AAdresse, std::uint16_t APort, const std::string& ASource = {});
  void Fermer();

  // Waits at most ADelaiMs until APredicat (which may call the accessors) holds.
  bool AttendreQue(const std::function<bool()>& APredicat, int ADelaiMs);
  TIdentsConnexion Idents() const;
  std::int32_t IdentDirect() const;
  std::vector<TEnvoiHostServeur> HostsServeur() const;
  // Network orders that are no peer message.
  std::vector<TOrdreRecuClientSimule> OrdresRecus() const;
  // Peer messages received (bodies deciphered), declarations included.
  std::vector<TMessagePair> MessagesRecus() const;
  // Those from the ADebut-th on (a reader that keeps its place).
  std::vector<TMessagePair> MessagesRecusDepuis(std::size_t ADebut) const;
  // The disconnection notices among them, in arrival order.
  std::vector<struct TNoticeDeconnexionSimulee> NoticesDeconnexion() const;
  // Identifiers the relay declared, and withdrew, to this program.
  std::vector<TGUID> Declares() const;
  std::vector<TGUID> Retraits() const;
  bool Declare() const;
  bool Ouvert() const;

  // Sent on the direct identifier from the client's thread.
  void EnvoyerOrdreReseau(std::int32_t AAutorisations, std::vector<std::uint8_t> APayload);
  // A peer message from ASource (this program's endpoint when null), on the direct identifier.
  void EnvoyerMessage(TMessagePair AMessage);
  // Calls the echo of endpoint ACible within exchange AEchange.
  void AppelerEcho(const TGUID& ACible, std::int32_t AEchange, const TBytesPair& AValeur);

private:
  void Boucle();

  std::unique_ptr<class TLiaisonSimulee> FLiaison;
  std::thread FThread;
  std::atomic<bool> FArret{false};
  mutable std::mutex FVerrou;
  std::condition_variable FChangement;
  TIdentsConnexion FIdents;
  std::int32_t FIdentDirect = 0;
  bool FOuvert = false;
  std::vector<TEnvoiHostServeur> FHosts;
  std::vector<TOrdreRecuClientSimule> FOrdres;
  std::vector<TOrdreRecuClientSimule> FAEnvoyer;
  std::vector<TMessagePair> FMessages;
  std::vector<TGUID> FDeclares, FRetraits;
  bool FDeclare = false;
  TGUID FOrigineRelais;  // the relay's endpoint for the programs, once declared
  std::int32_t FFonctionsRelais = 0;
};
