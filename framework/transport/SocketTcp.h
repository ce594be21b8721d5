// The system side of a TCP connection. Connecting and resolving go through Asio; once
// connected (or accepted) the descriptor leaves Asio for the loop's TCP reactor: one
// epoll set per loop, level-triggered, whose own readiness is the only wait Asio keeps.
// So a read costs no re-arming call, and the frames that a batch of readiness leaves
// for one connection go out in one send at the end of the batch.
// Include only from units that drive sockets: it brings Asio in.
#pragma once

#include <asio.hpp>

#include <sys/epoll.h>

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/core/ExceptionCourante.h"
#include "framework/transport/ConnexionTcp.h"

class TSocketTcp
{
public:
  TSocketTcp(asio::io_context& AContexte, TConnexionTcp& AConnexion);
  ~TSocketTcp();

  // An accepted socket becomes a connection reporting to AObservateur.
  static std::shared_ptr<TConnexionTcp> Adopter(asio::ip::tcp::socket&& ASocket, IObservateurConnexionTcp& AObservateur);

private:
  friend class TConnexionTcp;
  friend class TReacteurTcp;
  // The descriptor leaves Asio for the reactor.
  void Confier();
  void Interet(bool ALecture, bool AEcriture);
  void Erreur(TErrorEvent AEvenement, std::int32_t ACode);

  TConnexionTcp& FConnexion;
  asio::io_context& FContexte;
  asio::ip::tcp::socket FSocketAsio;  // until connected
  asio::ip::tcp::resolver FResolveur;
  std::shared_ptr<TReacteurTcp> FReacteur;
  int FDescripteur = -1;
  std::uint64_t FInscription = 0;
  bool FOuvert = false;
  bool FConnecte = false;
  bool FLecture = false;
  bool FEcriture = false;
  bool FEnvoiPlanifie = false;
};

// The loop's TCP reactor: one per loop, shared by its connections, gone with the last one.
class TReacteurTcp : public std::enable_shared_from_this<TReacteurTcp>
{
public:
  explicit TReacteurTcp(asio::io_context& AContexte) : FContexte(AContexte), FAttente(AContexte)
  {
    const int e = ::epoll_create1(EPOLL_CLOEXEC);
    if (e < 0) throw Exception(std::string("epoll_create1 : ") + std::strerror(errno));
    FAttente.assign(e);
  }
  ~TReacteurTcp()
  {
    asio::error_code ec;
    FAttente.close(ec);
  }

  static std::shared_ptr<TReacteurTcp> De(asio::io_context& AContexte)
  {
    thread_local std::unordered_map<asio::io_context*, std::weak_ptr<TReacteurTcp>> reacteurs;
    auto& r = reacteurs[&AContexte];
    if (auto p = r.lock()) return p;
    auto p = std::make_shared<TReacteurTcp>(AContexte);
    r = p;
    return p;
  }

  std::uint64_t Inscrire(TConnexionTcp& AConnexion, int ADescripteur)
  {
    const std::uint64_t id = ++FDernier;
    epoll_event ev{};
    ev.events = 0;
    ev.data.u64 = id;
    if (::epoll_ctl(FAttente.native_handle(), EPOLL_CTL_ADD, ADescripteur, &ev) != 0)
      throw Exception(std::string("epoll_ctl : ") + std::strerror(errno));
    FConnexions.emplace(id, AConnexion.weak_from_this());
    return id;
  }
  void Modifier(std::uint64_t AId, int ADescripteur, bool ALecture, bool AEcriture)
  {
    epoll_event ev{};
    ev.events = (ALecture ? std::uint32_t{EPOLLIN | EPOLLRDHUP} : 0u) | (AEcriture ? std::uint32_t{EPOLLOUT} : 0u);
    ev.data.u64 = AId;
    ::epoll_ctl(FAttente.native_handle(), EPOLL_CTL_MOD, ADescripteur, &ev);
    Armer();
  }
  void Retirer(std::uint64_t AId, int ADescripteur)
  {
    ::epoll_ctl(FAttente.native_handle(), EPOLL_CTL_DEL, ADescripteur, nullptr);
    FConnexions.erase(AId);
  }
  // The connection's queued frames go out at the end of the current batch (or of the
  // task that queued them).
  void PlanifierEnvoi(TConnexionTcp& AConnexion)
  {
    FAEnvoyer.push_back(AConnexion.weak_from_this());
    if (FDansUnLot || FEnvoiPoste) return;
    FEnvoiPoste = true;
    std::weak_ptr<TReacteurTcp> faible = weak_from_this();
    asio::post(FContexte, [faible] {
      if (auto r = faible.lock())
      {
        r->FEnvoiPoste = false;
        r->Envoyer();
      }
    });
  }

private:
  void Armer()
  {
    if (FArme) return;
    FArme = true;
    std::weak_ptr<TReacteurTcp> faible = weak_from_this();
    FAttente.async_wait(asio::posix::stream_descriptor::wait_read, [faible](const asio::error_code& ec) {
      auto r = faible.lock();
      if (!r) return;
      r->FArme = false;
      if (ec) return;
      r->Traiter();
    });
  }

  void Traiter()
  {
    auto garde = shared_from_this();
    epoll_event evs[256];
    const int n = ::epoll_wait(FAttente.native_handle(), evs, 256, 0);
    FDansUnLot = true;
    for (int i = 0; i < n; ++i)
    {
      auto it = FConnexions.find(evs[i].data.u64);
      if (it == FConnexions.end()) continue;  // gone earlier in this batch
      if (auto c = it->second.lock()) Traiter(*c, evs[i].events);
    }
    FDansUnLot = false;
    Envoyer();
    if (!FConnexions.empty()) Armer();
  }

  void Envoyer()
  {
    std::vector<std::weak_ptr<TConnexionTcp>> liste;
    liste.swap(FAEnvoyer);
    for (auto& f : liste)
      if (auto c = f.lock()) Traiter(*c, 0);
  }

  // One connection's report; what escapes its handlers closes that connection only, so
  // the batch and the reactor go on.
  static void Traiter(TConnexionTcp& AConnexion, std::uint32_t AEvenements)
  {
    try
    {
      if (AEvenements != 0)
        AConnexion.Pret(AEvenements);
      else
        AConnexion.EnvoiPlanifie();
    }
    catch (...)
    {
      SignalerExceptionCouranteJournalSysteme("TReacteurTcp", AConnexion.AdresseDistante());
      try
      {
        AConnexion.Fermer(true);
      }
      catch (...)
      {
        SignalerExceptionCouranteJournalSysteme("TReacteurTcp.Fermer", AConnexion.AdresseDistante());
      }
    }
  }

  asio::io_context& FContexte;
  asio::posix::stream_descriptor FAttente;
  std::unordered_map<std::uint64_t, std::weak_ptr<TConnexionTcp>> FConnexions;
  std::vector<std::weak_ptr<TConnexionTcp>> FAEnvoyer;
  std::uint64_t FDernier = 0;
  bool FArme = false;
  bool FDansUnLot = false;
  bool FEnvoiPoste = false;
};
