// The TCP server's other loops. With K loops, the server's own loop and K - 1 others, each on
// a thread of its own, share the accepted connections, each connection carried by one loop
// for its life. A carrying loop reads its connections' sockets, decodes their frames
// (inflating compressed bodies, a stranger's within the server's budget), checks each
// order's size, watches a stranger's frame deadlines and writes what the server sends them. The server keeps everything else on its
// own loop: the rows, the admission of strangers and its totals, the blacklisting's
// verdicts, the orders themselves and all they lead to (intermediaries, routes, the link).
//
// The loops meet only by posting batches: what one loop's batch produces for another leaves
// at the end of that batch in one post and is applied there in the order it was made, so a
// connection's orders reach the server in the order they came and its frames leave in the
// order the server sent them. No lock is taken on the way of a message; what crosses is
// handed over whole (the connection object is shared, each of its fields touched by one
// loop only: TDeportTcp). Owned by the server, on its loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/transport/ConnexionTcp.h"

class IBoucleEvenements;

// What the server does, on its own loop, with what the other loops read.
class IServeurBouclesTcp
{
public:
  enum class TLecture : std::uint8_t { Acceptee, Ignoree, Refusee };
  // The connections the server's loop carries itself now.
  virtual std::size_t ConnexionsPrincipale() const = 0;
  // AConnexion, carried by another loop until now, is the server's loop's from now on.
  virtual void ConnexionRapatriee(TConnexionTcp& AConnexion) = 0;
  // A connection the server closed is closed on its loop too: its descriptor is free.
  virtual void FermetureFaite() = 0;
  // A read of AConnexion begins (its row, its activity, the blacklisting's verdict): Ignoree
  // drops what it reads from now on (no row takes it), Refusee drops it and stops the reads
  // until DemarrerLecture.
  virtual TLecture LectureDeportee(TConnexionTcp& AConnexion) = 0;
  // One order of that read, whole and checked.
  virtual void OrdreDeporte(TConnexionTcp& AConnexion, const TOrdreRecu& AOrdre) = 0;
  // The bytes the connection of a stranger holds now (the start of a frame).
  virtual void RetenusDeportes(TConnexionTcp& AConnexion, std::int64_t AOctets) = 0;
  // Decoding failed (a malformed frame, ...): the connection reads no more.
  virtual void ExceptionDeportee(TConnexionTcp& AConnexion, const std::exception& AException) = 0;
  // The loop closed a stranger's connection past a frame deadline; AMotif says which.
  virtual void RefusDeporte(TConnexionTcp& AConnexion, const std::string& AMotif) = 0;
  // A stranger's compressed body asks for AOctets of the inflating budget, which is the
  // server's for every loop: true when granted now, else granted later through
  // TBouclesConnexionsTcp::Accorder. The connection decodes nothing meanwhile.
  virtual bool GonflageDeporte(TConnexionTcp& AConnexion, std::int64_t AOctets) = 0;

protected:
  ~IServeurBouclesTcp() = default;
};

// What the carrying loops need of the server's limits (copied to each).
struct TLimitesBouclesTcp
{
  std::int32_t TailleMaxTrameAvantLogin = 1048576;
  std::int32_t DelaiPremiereTrameS = 30;
  std::int32_t DelaiTrameS = 60;
};

// The name of the server's connection AConnexion for AIdent, as its row describes it.
std::string NomCanalConnexionServeur(const TConnexionTcp& AConnexion, std::int32_t AIdent);

// The loops a server's connections may go to when it has more than one, default included.
std::size_t NombreBouclesParDefaut();

class TBoucleConnexionsTcp;

// The porteur of AConnexion, carried by one of a server's other loops (Deportee()).
IPorteurConnexionTcp& PorteurConnexionDeportee(const TConnexionTcp& AConnexion);

class TBouclesConnexionsTcp final : public IPorteurConnexionTcp
{
public:
  // AK loops in all, the server's (APrincipale, an Asio loop) among them: AK - 1 threads.
  // AObservateur hears the closes and errors of the connections they carry, on APrincipale.
  // ATic: the server's tick now.
  TBouclesConnexionsTcp(IBoucleEvenements& APrincipale, IServeurBouclesTcp& AServeur,
                        IObservateurConnexionTcp& AObservateur, std::size_t AK, const TLimitesBouclesTcp& ALimites,
                        std::int64_t ATic);
  // Closes what they still carry, then stops and joins them.
  ~TBouclesConnexionsTcp();
  TBouclesConnexionsTcp(const TBouclesConnexionsTcp&) = delete;
  TBouclesConnexionsTcp& operator=(const TBouclesConnexionsTcp&) = delete;

  std::size_t NombreBoucles() const;

  // The loop a new connection goes to: the other loop that carries the fewest. Where its
  // messages are then handled goes by load, not by arrival: every 50 ms the server's loop,
  // which does every order's work, takes back the busiest connections other loops carry when
  // the crossings cost more than they spare it (their batches brought fewer than four orders
  // each: a thread's wake-up each way per message), however busy its own thread (such a
  // crossing costs it more than the connection's reads and writes), up to eight at a time and
  // never past its part (SetPartPrincipale). Under load the batches
  // fill and the connections stay spread; idle connections stay where they are and cost nothing.
  TBoucleConnexionsTcp* Choisir();
  void SetPartPrincipale(std::size_t AN) { FPartPrincipale = AN; }
  // The connections the other loops carry now, as this loop counts them.
  std::size_t ConnexionsPortees() const;
  // The connections the server closed whose loops have not closed them yet (their
  // descriptors still open there, counted in ConnexionsPortees).
  std::size_t FermeturesEnCours() const { return FFermeturesEnCours; }
  // Its reactor and its observer, for the connection made for it (not yet registered,
  // then given to Confier).
  static TReacteurTcp& Reacteur(TBoucleConnexionsTcp& ABoucle);
  static IObservateurConnexionTcp& Observateur(TBoucleConnexionsTcp& ABoucle);
  // AConnexion, made for ABoucle, is carried by it once its reads begin (DemarrerLecture).
  void Confier(const std::shared_ptr<TConnexionTcp>& AConnexion, TBoucleConnexionsTcp& ABoucle);
  void SetLimites(const TLimitesBouclesTcp& ALimites);
  // AConnexion's program logged in: a stranger's bounds no longer apply on its loop.
  void Authentifier(TConnexionTcp& AConnexion);
  // AConnexion may inflate AOctets more before its login (what GonflageDeporte waited for).
  void Accorder(TConnexionTcp& AConnexion, std::int64_t AOctets);
  // What waits for the other loops leaves now, without waiting for the end of this batch.
  void Vider();
  // One tick of the server's timer: the loops count their strangers' deadlines in them.
  void Tic(std::int64_t ATic);

  // IPorteurConnexionTcp
  void Envoyer(TConnexionTcp& AConnexion, std::span<const std::span<const std::uint8_t>> AMorceaux) override;
  void Vider(TConnexionTcp& AConnexion) override;
  void Fermer(TConnexionTcp& AConnexion, bool ANotifier) override;
  void DemarrerLecture(TConnexionTcp& AConnexion) override;

  // A batch of another loop, applied on the server's loop (from TBoucleConnexionsTcp).
  struct TLot;
  void Recevoir(std::unique_ptr<TLot> ALot, TBoucleConnexionsTcp& ASource);

private:
  friend class TBoucleConnexionsTcp;
  class TFinDeLot;
  struct TElement;
  struct TEntrant;
  // The lot for AConnexion's loop; the first call hands the connection over.
  TLot& LotPour(TConnexionTcp& AConnexion);
  // Applies what arrived, in order; a wait inside an order (a nested loop) goes on with
  // the next element, as the loop's reactor does with the next readiness.
  void Traiter();
  void Appliquer(const TElement& AElement, const TLot& ALot, TBoucleConnexionsTcp& ASource);
  // What was asked of AConnexion while its loop was asking to hand it back, applied here.
  void AppliquerRetenus(TConnexionTcp& AConnexion, const TLot& ARetenus);
  // AConnexion's place among those asked back, its retained lot taken out; null if none.
  std::unique_ptr<TLot> FinRetour(const TConnexionTcp& AConnexion);
  // At most every PERIODE_PLACEMENT_MS, from the batches of the other loops: the busiest
  // connections they carry are asked back while their batches are thin.
  void Placer();
  void DemanderEnvoi();
  // The descriptor of a connection the server asked closed is closed.
  void FermetureFaite(TDeportTcp& ADeport);

  IBoucleEvenements& FPrincipale;
  IServeurBouclesTcp& FServeur;
  IObservateurConnexionTcp& FObservateur;
  std::vector<std::unique_ptr<TBoucleConnexionsTcp>> FBoucles;
  std::shared_ptr<TFinDeLot> FFinDeLot;
  std::vector<TEntrant> FEntrants;  // in arrival order, from FPremierEntrant on
  std::size_t FPremierEntrant = 0;
  std::vector<std::pair<std::unique_ptr<TLot>, TBoucleConnexionsTcp*>> FFinis;
  std::size_t FProfondeur = 0;
  // What a burst's lots held was given back: the heap is trimmed at the next tick.
  bool FMemoireARendre = false;
  std::size_t FPartPrincipale = 0;
  // The connections other loops carry that sent orders since the placement last looked.
  std::vector<std::weak_ptr<TConnexionTcp>> FActives;
  std::int64_t FDernierPlacementNs = 0;  // monotonic
  std::uint32_t FLotsRecents = 0, FOrdresRecents = 0;  // the other loops' batches since, their orders
  // The connections asked back (at most RETOURS_SIMULTANES), and what was asked of each since.
  struct TRetour
  {
    std::weak_ptr<TConnexionTcp> Connexion;
    const TConnexionTcp* Adresse = nullptr;
    std::unique_ptr<TLot> Retenus;
  };
  std::vector<TRetour> FEnRetour;
  std::size_t FFermeturesEnCours = 0;
  // Expires with this object: a batch posted to the server's loop finds it gone.
  std::shared_ptr<int> FVivant = std::make_shared<int>(0);
};
