/*
 * Turns the readiness of one epoll set into calls on subscribers. Three ways of waiting meet in
 * Distribuer: an Asio wait renewed by Armer, an outside watch that calls Traiter, or the owner's
 * thread calling Tourner. An event carries the identifier given at registration, looked up in
 * FAbonnes, and FinirLot then serves what was queued in FFinDeLot. A descriptor from Inscrire
 * reports neither reads nor writes until Modifier sets its interest.
 */
#include "platform/core/ReacteurTcp.h"

#include <asio.hpp>

#include <sys/epoll.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/core/TexteSysteme.h"

struct TReacteurTcp::TAttente
{
  explicit TAttente(asio::io_context& AContexte) : Descripteur(AContexte) {}
  asio::posix::stream_descriptor Descripteur;
};

TReacteurTcp::TReacteurTcp(asio::io_context& AContexte)
    : FContexte(AContexte),
      FAttente(std::make_unique<TAttente>(AContexte)),
      FZone(new std::uint8_t[TAILLE_ZONE_RECEPTION]),
      FVivant(std::make_shared<TReacteurTcp*>(this))
{
  const int e = ::epoll_create1(EPOLL_CLOEXEC);
  if (e < 0) throw std::runtime_error("epoll_create1 : " + MessageErreurSysteme(static_cast<std::uint32_t>(errno)));
  FAttente->Descripteur.assign(e);
}

TReacteurTcp::TReacteurTcp(asio::io_context& AContexte, const TSurveillance& ASurveiller) : TReacteurTcp(AContexte)
{
  // The watch holds a weak pointer, so a call that comes after the destructor does nothing.
  std::weak_ptr<TReacteurTcp*> vivant = FVivant;
  FSurveillance = ASurveiller(FAttente->Descripteur.native_handle(), [vivant] {
    if (auto v = vivant.lock()) (*v)->Traiter();
  });
}

TReacteurTcp::TReacteurTcp(asio::io_context& AContexte, TFilPropre) : TReacteurTcp(AContexte)
{
  FFilPropre = true;
}

TReacteurTcp::~TReacteurTcp()
{
  // The watch ends before the close: it refers to the descriptor by number. FVivant goes next, so
  // the Asio wait that the close cancels finds no reactor.
  FSurveillance.reset();
  FVivant.reset();
  asio::error_code ec;
  FAttente->Descripteur.close(ec);
}

std::uint64_t TReacteurTcp::Inscrire(int ADescripteur, std::weak_ptr<IAbonneReacteurTcp> AAbonne)
{
  // Identifiers are not reused, unlike descriptor numbers: an event still in the batch for a
  // closed descriptor cannot reach the next one that gets its number.
  const std::uint64_t id = ++FDernier;
  epoll_event ev{};
  ev.events = 0;
  ev.data.u64 = id;
  if (::epoll_ctl(FAttente->Descripteur.native_handle(), EPOLL_CTL_ADD, ADescripteur, &ev) != 0)
    throw std::runtime_error("epoll_ctl : " + MessageErreurSysteme(static_cast<std::uint32_t>(errno)));
  FAbonnes.emplace(id, std::move(AAbonne));
  return id;
}

std::uint64_t TReacteurTcp::InscrireFront(int ADescripteur, std::weak_ptr<IAbonneReacteurTcp> AAbonne)
{
  const std::uint64_t id = ++FDernier;
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLET;
  ev.data.u64 = id;
  if (::epoll_ctl(FAttente->Descripteur.native_handle(), EPOLL_CTL_ADD, ADescripteur, &ev) != 0)
    throw std::runtime_error("epoll_ctl : " + MessageErreurSysteme(static_cast<std::uint32_t>(errno)));
  FAbonnes.emplace(id, std::move(AAbonne));
  return id;
}

void TReacteurTcp::Modifier(std::uint64_t AId, int ADescripteur, bool ALecture, bool AEcriture)
{
  epoll_event ev{};
  // Reading alone gives EPOLLIN | EPOLLRDHUP, both add EPOLLOUT. With neither the mask is 0, yet
  // epoll still reports EPOLLERR and EPOLLHUP.
  ev.events = (ALecture ? std::uint32_t{EPOLLIN | EPOLLRDHUP} : 0u) | (AEcriture ? std::uint32_t{EPOLLOUT} : 0u);
  ev.data.u64 = AId;
  ::epoll_ctl(FAttente->Descripteur.native_handle(), EPOLL_CTL_MOD, ADescripteur, &ev);
  Armer();
}

void TReacteurTcp::Retirer(std::uint64_t AId, int ADescripteur)
{
  ::epoll_ctl(FAttente->Descripteur.native_handle(), EPOLL_CTL_DEL, ADescripteur, nullptr);
  FAbonnes.erase(AId);
}

void TReacteurTcp::DemanderFinDeLot(std::weak_ptr<IAbonneReacteurTcp> AAbonne)
{
  FFinDeLot.push_back(std::move(AAbonne));
  // No post is needed when a FinirLot is already due: at the end of this batch, from the task
  // posted before, or in the next Tourner.
  if (FDansUnLot || FFinPostee || FFilPropre) return;
  // Queued outside a batch (a timer, a posted task): the end of that task sends it.
  FFinPostee = true;
  std::weak_ptr<TReacteurTcp*> vivant = FVivant;
  asio::post(FContexte, [vivant] {
    auto v = vivant.lock();
    if (!v) return;
    TReacteurTcp& r = **v;
    r.FFinPostee = false;
    r.FinirLot();
  });
}

void TReacteurTcp::Armer()
{
  if (FArme || FSurveillance || FFilPropre) return;
  FArme = true;
  std::weak_ptr<TReacteurTcp*> vivant = FVivant;
  FAttente->Descripteur.async_wait(asio::posix::stream_descriptor::wait_read, [vivant](const asio::error_code& ec) {
    auto v = vivant.lock();
    if (!v) return;
    TReacteurTcp& r = **v;
    // Cleared before Traiter, so that a Modifier called by a handler, or Traiter itself, can arm
    // the next wait.
    r.FArme = false;
    if (ec) return;
    r.Traiter();
  });
}

void TReacteurTcp::Traiter()
{
  Distribuer(0);
  // With no subscriber left no wait is kept, and the io_context may run out of work; the next
  // Modifier arms it again.
  if (!FAbonnes.empty()) Armer();
}

void TReacteurTcp::Tourner(int ADelaiMs)
{
  // What the previous turn left to end goes first: the wait would not end it.
  if (!FFinDeLot.empty()) ADelaiMs = 0;
  Distribuer(ADelaiMs);
}

void TReacteurTcp::Distribuer(int ADelaiMs)
{
  epoll_event evs[256];
  int n = ::epoll_wait(FAttente->Descripteur.native_handle(), evs, 256, ADelaiMs);
  // A failed wait (EINTR, for one) counts as an empty batch, and the queued ends of batch still
  // run.
  if (n < 0) n = 0;
  FDansUnLot = true;
  for (int i = 0; i < n; ++i)
  {
    auto it = FAbonnes.find(evs[i].data.u64);
    if (it == FAbonnes.end()) continue;  // gone earlier in this batch
    if (auto a = it->second.lock()) a->Pret(evs[i].events);
  }
  FDansUnLot = false;
  FinirLot();
}

void TReacteurTcp::FinirLot()
{
  if (FFinDeLot.empty()) return;
  std::vector<std::weak_ptr<IAbonneReacteurTcp>> liste;
  // Taken out first: a FinDeLot that asks again adds to the new list, not to the one being walked.
  liste.swap(FFinDeLot);
  for (auto& f : liste)
    if (auto a = f.lock()) a->FinDeLot();
  // The list's storage comes back for the next batch, unless one was queued meanwhile.
  if (FFinDeLot.empty())
  {
    liste.clear();
    FFinDeLot.swap(liste);
  }
}
