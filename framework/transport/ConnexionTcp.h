// One TCP connection of an endpoint, and the whole of its state: its descriptor on the
// loop's reactor, its receive and send queues, whether it is open and connected, and the
// program and row it serves. It does its own reads and writes: what the socket holds goes
// into its receive queue and to its endpoint in one call; what the endpoint queues leaves
// at the end of the reactor's batch, in one send, and the rest when room comes back.
// Shared ownership: the endpoint keeps it, the reactor and pending work hold it weakly,
// so a connection closed inside one of its own notifications lives until that
// notification returns. Main thread only, unless another loop carries it (a TCP server
// with several loops, TDeportTcp below); this header does not bring Asio in.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "framework/transport/AdmissionTcp.h"
#include "framework/transport/BufferDynamique.h"
#include "framework/transport/EvenementsClientServeurTcp.h"
#include "framework/transport/TrameTCP.h"
#include "platform/core/ReacteurTcp.h"

class IBoucleEvenements;
class TBoucleConnexionsTcp;
class TBouclesConnexionsTcp;
class TConnexionTcp;
class TSocketTcp;
class TTraceSimple;

// What a connection reports to the endpoint that owns it. The endpoint never has to call
// the connection back for its bytes to move, and a send is not reported: what the
// endpoint queues is the connection's business from then on.
class IObservateurConnexionTcp
{
public:
  virtual ~IObservateurConnexionTcp() = default;
  virtual void ConnexionEtablie(TConnexionTcp& AConnexion) = 0;
  // ALus bytes came and wait at the end of AFile (the connection's receive queue, which
  // may still hold the start of a frame); the endpoint takes the whole frames. False
  // stops the reads of this connection (what follows stays in the socket).
  virtual bool ConnexionDonnees(TConnexionTcp& AConnexion, TBufferDynamique& AFile, std::int64_t ALus) = 0;
  // The connection is closed (by the peer, after an error, or by Fermer(true)).
  virtual void ConnexionFermee(TConnexionTcp& AConnexion) = 0;
  // ACode may be cleared by the observer; the connection closes regardless.
  virtual void ConnexionErreur(TConnexionTcp& AConnexion, TErrorEvent AEvenement, std::int32_t& ACode) = 0;
};

// The loop that carries a connection for an endpoint on another loop, seen from the
// endpoint's loop: what the endpoint asks of the connection goes there by post, in order.
class IPorteurConnexionTcp
{
public:
  virtual void Envoyer(TConnexionTcp& AConnexion, std::span<const std::span<const std::uint8_t>> AMorceaux) = 0;
  // What waits for the end of the carrier's batch leaves now (EnvoyerFile).
  virtual void Vider(TConnexionTcp& AConnexion) = 0;
  // The endpoint's view is already closed; ConnexionFermee follows on the endpoint's loop
  // when ANotifier.
  virtual void Fermer(TConnexionTcp& AConnexion, bool ANotifier) = 0;
  // The reads begin (the first time, the connection is handed over) or start again.
  virtual void DemarrerLecture(TConnexionTcp& AConnexion) = 0;

protected:
  ~IPorteurConnexionTcp() = default;
};

// A connection carried by another loop than its endpoint's: its descriptor, queues, reads,
// writes and the stranger's frame deadlines are the carrying loop's (TBoucleConnexionsTcp,
// friend); the endpoint's loop keeps the rest (its row, its admission, its open state as
// the endpoint sees it). Each field below is written by one of the two loops only; the
// other reads it only once handed what that loop said last. It lives in the connection's
// own allocation (TSocketTcp::Adopter, not registered), so a connection on another loop
// costs hardly more than one on the endpoint's.
// Its loop is its observer (TBouclesConnexionsTcp::Observateur), and through it the
// porteur: neither is kept here.
struct TDeportTcp
{
  int Numero = -1;  // the descriptor's number, for the traces

  // The endpoint's loop.
  std::int32_t IdentLecture = 0;  // the program the current read speaks for
  bool Ouverte = true;
  bool Confiee = false;           // handed to its loop
  bool LecturesRefusees = false;  // what its reads bring is dropped until they start again
  bool FinEntendue = false;       // the loop's last word (closed) heard
  // Asked to close, its loop not heard since: its descriptor may still be open there.
  bool FermetureEnCours = false;
  // Asked back from its loop (TGenre::Rendre): what the endpoint asks of it meanwhile waits
  // for the answer, applied here if it comes back, sent to its loop if it stays there.
  bool RetourDemande = false;
  std::uint32_t OrdresRecents = 0;  // orders since the placement last looked

  // The carrying loop.
  bool Suspendue = false;  // no reads
  bool Ignoree = false;    // what it reads is dropped undecoded (it has no row)
  bool FinDite = false;    // closed, and said to the endpoint's loop
  bool Authentifiee = false;
  bool PremiereTrameRecue = false;
  // A compressed body waits for the server's inflating budget (GonflageDemande bytes).
  bool AttenteGonflage = false;
  bool AvecErreur = false;
  TErrorEvent Erreur = eeGeneral;
  std::uint32_t PlaceBoucle = 0;
  std::int32_t Ident = 0;  // its program, for the name of a malformed frame
  std::int32_t CodeErreur = 0;
  // Closed by the loop past a frame deadline of that many seconds (0: not), for the
  // endpoint's journal; PremiereTrameRecue says which deadline.
  std::int32_t DelaiDepasseS = 0;
  std::int64_t EcheanceTic = 0;  // in ticks of the carrying loop
  std::int64_t OctetsRetenus = 0;
  std::int64_t GonflageDemande = 0;
  std::int64_t CreditGonflage = 0;  // what the server granted and no body used yet
};

class TConnexionTcp : public std::enable_shared_from_this<TConnexionTcp>, public IAbonneReacteurTcp
{
public:
  // An outgoing connection, not yet connected; nullptr when the loop is not an Asio loop.
  static std::shared_ptr<TConnexionTcp> Creer(IBoucleEvenements& ABoucle, IObservateurConnexionTcp& AObservateur);
  // Only the factories (above, and TSocketTcp's for accepted sockets) call it.
  TConnexionTcp(TReacteurTcp& AReacteur, IObservateurConnexionTcp& AObservateur);
  ~TConnexionTcp();
  TConnexionTcp(const TConnexionTcp&) = delete;
  TConnexionTcp& operator=(const TConnexionTcp&) = delete;

  // Resolves (without blocking the loop) and connects; reports ConnexionEtablie or an error.
  void Connecter(const std::string& AHote, bool AEstAdresse, std::uint16_t APort);
  // Starts the reads.
  void DemarrerLecture();
  // Closes; ConnexionFermee follows when ANotifier and the connection was open.
  void Fermer(bool ANotifier);

  // Carried by ABoucle from now on (before the reads begin); the endpoint's loop then sees
  // it through the calls above, which go to that loop's porteur. Only for a connection
  // adopted without registering, with that loop as its observer (made for it).
  void Deporter(TBoucleConnexionsTcp& ABoucle);
  bool Deportee() const { return FDeport != nullptr; }
  TDeportTcp* Deport() const { return FDeport; }

  // Queues ATrame behind the bytes already queued; they leave together at the end of
  // the current batch of notifications, in order. A failed send reports an error and
  // closes the connection. Dropped when the connection is not connected.
  void Envoyer(TBytes&& ATrame);
  // The same for a frame in pieces, copied into the queue's blocks.
  void Envoyer(std::span<const std::span<const std::uint8_t>> AMorceaux);
  // Sends now what the queue holds and the socket takes; the rest waits for room.
  void EnvoyerFile();
  // Carried by another loop: not known here (0).
  std::int64_t TailleFileEnvoi() const { return FDeport ? 0 : FEnvoi.GetSize(); }
  std::int64_t TailleFileReception() const { return FDeport ? 0 : FReception.GetSize(); }
  // What was read and not yet taken (the endpoint decodes it again after a pause).
  TBufferDynamique& FileReception() { return FReception; }
  void ViderFiles();
  // Where the sends are traced: the endpoint's trace slot, read at each send (null or
  // empty: nothing traced). The slot lives in the endpoint, as the observer does.
  void SetTrace(TTraceSimple* const* ATrace) { FTrace = ATrace; }

  bool Ouvert() const { return FDeport ? FDeport->Ouverte : FOuvert; }
  bool Connecte() const { return FDeport ? FDeport->Ouverte : FConnecte; }
  int Descripteur() const;
  const std::string& AdresseLocale() const { return FAdresseLocale; }
  std::uint16_t PortLocal() const { return FPortLocal; }
  const std::string& AdresseDistante() const { return FAdresseDistante; }
  std::uint16_t PortDistant() const { return FPortDistant; }
  const TAdresseSocketIPv4& AdresseSocketDistante() const { return FAdresseSocketDistante; }

  // The program this connection serves, and its row in the endpoint's table (0: none).
  std::int32_t Ident() const { return FIdent; }
  std::uint32_t NumeroLigne() const { return FNumeroLigne; }
  void SetLigne(std::int32_t AIdent, std::uint32_t ANumero)
  {
    FIdent = AIdent;
    FNumeroLigne = ANumero;
  }
  // Its place in the list of the endpoint that owns it (the endpoint's business).
  std::size_t Place() const { return FPlace; }
  void SetPlace(std::size_t APlace) { FPlace = APlace; }
  // What a listening endpoint grants it (that endpoint's business).
  TEtatAdmissionTcp& Admission() { return FAdmission; }
  // The memory its endpoint decodes frames into, kept from one read to the next.
  TBytes& CorpsRecu() { return FCorpsRecu; }
  // The bytes one readiness reads at most, so that a fast sender yields the loop to the others.
  static constexpr std::int64_t LECTURE_MAX_PAR_EVENEMENT = 1048576;

private:
  friend class TSocketTcp;
  friend class TBoucleConnexionsTcp;
  friend class TBouclesConnexionsTcp;
  // How a read ended: the socket would block, or the peer closed, or it failed.
  enum class TFinLecture : std::uint8_t { Attente, Fermee, Erreur };

  void Pret(std::uint32_t AEvenements) noexcept override;
  void FinDeLot() noexcept override;
  void PlanifierEnvoi();
  void Recevoir();
  TFinLecture Lire(std::int64_t& ALus, std::int32_t& ACodeErreur);
  // The descriptor leaves Asio for the reactor.
  void Confier(int ADescripteur);
  // Carried by another loop until now, which let it go (its descriptor off that loop's
  // reactor, its queues empty): the endpoint's loop reads and writes it from now on.
  void Rapatrier(TReacteurTcp& AReacteur, IObservateurConnexionTcp& AObservateur);
  // The work itself, on the loop that reads the socket.
  void FermerIci(bool ANotifier);
  void EnvoyerFileIci();
  void EnvoyerIci(std::span<const std::span<const std::uint8_t>> AMorceaux);
  void Interet(bool ALecture, bool AEcriture);
  void Erreur(TErrorEvent AEvenement, std::int32_t ACode);
  void NoterAdresses();

  // The loop that carries it and whom it reports to; another loop's only until it is handed
  // back (Rapatrier).
  TReacteurTcp* FReacteur;
  std::weak_ptr<void> FPresenceReacteur;  // checked where the loop may be gone already
  IObservateurConnexionTcp* FObservateur;
  TTraceSimple* const* FTrace = nullptr;
  // The Asio side until connected (resolver and socket); then only the descriptor.
  std::unique_ptr<TSocketTcp> FSocket;
  int FDescripteur = -1;
  std::uint64_t FInscription = 0;
  bool FOuvert = false;
  bool FConnecte = false;
  bool FLecture = false;
  bool FEcriture = false;
  bool FEnvoiPlanifie = false;
  bool FPlaceDeport = false;  // room for a TDeportTcp beside it (TSocketTcp::Adopter)
  TBufferDynamique FReception;
  TBufferDynamique FEnvoi;
  TBytes FCorpsRecu;
  std::int32_t FIdent = 0;
  std::uint32_t FNumeroLigne = 0;
  std::size_t FPlace = 0;
  TEtatAdmissionTcp FAdmission;
  std::string FAdresseLocale, FAdresseDistante;
  std::uint16_t FPortLocal = 0, FPortDistant = 0;
  TAdresseSocketIPv4 FAdresseSocketDistante;
  TDeportTcp* FDeport = nullptr;
};
