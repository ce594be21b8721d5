// The TCP reactor of an Asio loop: one level-triggered epoll set whose own readiness is
// the only wait the loop's io_context keeps for the connections on it. A read costs no
// re-arming call, and what a connection queues during a batch of readiness leaves at the
// end of the batch, in one send. The loop owns two (IBoucleAvecContexteAsio: its own, and
// the peers' channels' one) and hands them to the connections they drive; they outlive
// them. Loop thread only; this header does not bring Asio in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace asio
{
class io_context;
}

// What the reactor reports to the owner of a registered descriptor. Neither call throws:
// what fails in a handler is the subscriber's to settle (a connection closes).
class IAbonneReacteurTcp
{
public:
  // Readiness of the descriptor (epoll events).
  virtual void Pret(std::uint32_t AEvenements) noexcept = 0;
  // The end of the batch (or of the task) during which DemanderFinDeLot was called.
  virtual void FinDeLot() noexcept = 0;

protected:
  ~IAbonneReacteurTcp() = default;
};

class TReacteurTcp
{
public:
  explicit TReacteurTcp(asio::io_context& AContexte);
  // Readiness of the set comes from the loop's own wait instead of an Asio one (Qt's loop,
  // which sleeps for good only when nothing is pending on Asio): ASurveiller gets the set's
  // descriptor and what to call while it is readable, and returns what ends the watch.
  using TSurveillance = std::function<std::shared_ptr<void>(int ADescripteur, std::function<void()> APret)>;
  TReacteurTcp(asio::io_context& AContexte, const TSurveillance& ASurveiller);
  // Waited on by the thread it serves (Tourner), not through the io_context: a loop that has
  // nothing but these descriptors pays one epoll_wait a wake-up. What is asked outside a batch
  // (DemanderFinDeLot) ends with the thread's next turn, which does not wait for it.
  struct TFilPropre
  {
  };
  TReacteurTcp(asio::io_context& AContexte, TFilPropre);
  ~TReacteurTcp();
  TReacteurTcp(const TReacteurTcp&) = delete;
  TReacteurTcp& operator=(const TReacteurTcp&) = delete;

  // Registers a non-blocking descriptor, with no interest yet; the identifier names it.
  std::uint64_t Inscrire(int ADescripteur, std::weak_ptr<IAbonneReacteurTcp> AAbonne);
  void Modifier(std::uint64_t AId, int ADescripteur, bool ALecture, bool AEcriture);
  // A descriptor told once per change of its readiness (edge-triggered), for reading: an
  // eventfd that wakes the thread, written and never read.
  std::uint64_t InscrireFront(int ADescripteur, std::weak_ptr<IAbonneReacteurTcp> AAbonne);
  // Its own thread's turn (TFilPropre): waits at most ADelaiMs (-1: until a descriptor is
  // ready), reports what is ready, then ends the batch.
  void Tourner(int ADelaiMs);
  // Before the descriptor is closed; no report follows, even later in the current batch.
  void Retirer(std::uint64_t AId, int ADescripteur);
  // FinDeLot once, at the end of the current batch (or of the current task).
  void DemanderFinDeLot(std::weak_ptr<IAbonneReacteurTcp> AAbonne);
  std::size_t NombreInscrits() const { return FAbonnes.size(); }
  // Expires with the reactor: a subscriber that outlives its loop stops calling it.
  std::weak_ptr<void> Presence() const { return FVivant; }
  // The loop's context, for the timers of the subscribers.
  asio::io_context& Contexte() const { return FContexte; }

  // One receive area for the loop: a read lands here and is copied once into the
  // connection's queue, and nothing is zero-filled per read.
  std::span<std::uint8_t> ZoneReception() { return {FZone.get(), TAILLE_ZONE_RECEPTION}; }
  static constexpr std::size_t TAILLE_ZONE_RECEPTION = 65536;

private:
  struct TAttente;
  void Armer();
  void Traiter();
  void Distribuer(int ADelaiMs);
  void FinirLot();

  asio::io_context& FContexte;
  std::unique_ptr<TAttente> FAttente;
  std::unique_ptr<std::uint8_t[]> FZone;
  std::unordered_map<std::uint64_t, std::weak_ptr<IAbonneReacteurTcp>> FAbonnes;
  std::vector<std::weak_ptr<IAbonneReacteurTcp>> FFinDeLot;
  // The pending wait, the posted end of batch and late subscribers find the reactor
  // gone through it.
  std::shared_ptr<TReacteurTcp*> FVivant;
  // Watched by the loop: no Asio wait is armed.
  std::shared_ptr<void> FSurveillance;
  std::uint64_t FDernier = 0;
  bool FArme = false;
  bool FDansUnLot = false;
  bool FFinPostee = false;
  bool FFilPropre = false;
};
