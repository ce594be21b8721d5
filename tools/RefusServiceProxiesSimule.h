// The simulated main server refusing, on demand, the service through which a peer loads
// the proxies of its endpoint: the request gets a failure as its answer.
#pragma once

#include <atomic>
#include <memory>

class TSimulateurServeurPrincipal;

class TRefusServiceProxiesSimule
{
public:
  // Wraps what ASimulateur serves: after its services are set, before it starts.
  explicit TRefusServiceProxiesSimule(TSimulateurServeurPrincipal& ASimulateur);
  void Refuser(bool ARefuser) { FEtat->Refus = ARefuser; }
  int NbRefus() const { return FEtat->NbRefus; }

private:
  // Shared with the simulator's thread, which may serve after this object goes.
  struct TEtat
  {
    std::atomic<bool> Refus{false};
    std::atomic<int> NbRefus{0};
  };
  std::shared_ptr<TEtat> FEtat = std::make_shared<TEtat>();
};
