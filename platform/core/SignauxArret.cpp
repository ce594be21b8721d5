#include "platform/core/SignauxArret.h"

#include <asio.hpp>
#include <csignal>
#include <stdexcept>

#include "platform/core/BoucleAsio.h"

struct TSignauxArret::TImpl : std::enable_shared_from_this<TImpl>
{
  TImpl(asio::io_context& C, std::function<void(int)> G) : Signaux(C, SIGINT, SIGHUP, SIGTERM), Gestion(std::move(G)) {}

  void Attendre()
  {
    std::weak_ptr<TImpl> moi = shared_from_this();
    Signaux.async_wait([moi](const asio::error_code& e, int ASignal) {
      auto p = moi.lock();
      if (!p || e) return;
      if (p->Gestion) p->Gestion(ASignal);
      p->Attendre();
    });
  }

  asio::signal_set Signaux;
  std::function<void(int)> Gestion;
};

TSignauxArret::TSignauxArret(IBoucleEvenements& ABoucle, std::function<void(int)> AGestion)
{
  asio::io_context* c = ContexteAsio(ABoucle);
  if (!c) throw std::invalid_argument("TSignauxArret: loop without io_context");
  FImpl = std::make_shared<TImpl>(*c, std::move(AGestion));
  FImpl->Attendre();
}

TSignauxArret::~TSignauxArret()
{
  FImpl->Gestion = nullptr;
  asio::error_code e;
  FImpl->Signaux.cancel(e);
  FImpl->Signaux.clear(e);
}
