#include "platform/core/BoucleAsio.h"

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <map>

#include "platform/core/BoucleEvenements.h"
#include "platform/core/ReacteurTcp.h"

namespace
{
std::atomic<IBoucleEvenements*> g_principale{nullptr};

// One more run of a loop in progress on its thread.
struct TNiveau
{
  explicit TNiveau(std::int32_t& AProfondeur) : Profondeur(AProfondeur) { ++Profondeur; }
  ~TNiveau() { --Profondeur; }
  std::int32_t& Profondeur;
};

class TBoucleAsio final : public IBoucleEvenements, public IBoucleAvecContexteAsio
{
public:
  TBoucleAsio() : FGarde(asio::make_work_guard(FContexte)) {}

  void Poster(std::function<void()> ATache) override { asio::post(FContexte, std::move(ATache)); }

  bool ExecuterUnPas(std::int64_t ADelaiMs) override
  {
    if (FContexte.stopped()) return false;
    const TNiveau niveau(FProfondeur);
    if (ADelaiMs < 0) return FContexte.run_one() > 0;
    // Asio's timed run does nothing at all for a zero delay: only what is ready runs.
    if (ADelaiMs == 0) return FContexte.poll_one() > 0;
    return FContexte.run_one_for(std::chrono::milliseconds(ADelaiMs)) > 0;
  }

  void Executer() override
  {
    const TNiveau niveau(FProfondeur);
    FContexte.run();
  }
  std::int32_t Profondeur() const override { return FProfondeur; }
  void Arreter() override { FContexte.stop(); }
  bool EstArretee() const override { return FContexte.stopped(); }
  void Relancer() override { FContexte.restart(); }

  std::uint64_t ProgrammerMinuterie(std::int64_t AIntervalleMs, std::function<void()> ATache) override
  {
    const std::uint64_t id = ++FDernierId;
    auto m = std::make_shared<TMinuterie>(FContexte, std::chrono::milliseconds(AIntervalleMs), std::move(ATache));
    FMinuteries[id] = m;
    Armer(m);
    return id;
  }

  std::uint64_t RelancerMinuterie(std::uint64_t AIdentifiant, std::int64_t AIntervalleMs, std::function<void()> ATache) override
  {
    // Only the deadline moves: the pending wait, when it ends, waits again for it. A
    // heartbeat restarted at every frame costs neither an allocation nor a wait.
    auto it = FMinuteries.find(AIdentifiant);
    if (it == FMinuteries.end()) return ProgrammerMinuterie(AIntervalleMs, std::move(ATache));
    it->second->Echeance = std::chrono::steady_clock::now() + it->second->Intervalle;
    return AIdentifiant;
  }

  void AnnulerMinuterie(std::uint64_t AIdentifiant) override
  {
    auto it = FMinuteries.find(AIdentifiant);
    if (it == FMinuteries.end()) return;
    it->second->Annulee = true;
    it->second->Timer.cancel();
    FMinuteries.erase(it);
  }

  asio::io_context& ContexteAsioBoucle() override { return FContexte; }
  TReacteurTcp& ReacteurTcpBoucle() override
  {
    if (!FReacteur) FReacteur = std::make_unique<TReacteurTcp>(FContexte);
    return *FReacteur;
  }
  std::unique_ptr<TReacteurTcp> NouveauReacteurTcp() override { return std::make_unique<TReacteurTcp>(FContexte); }

private:
  std::int32_t FProfondeur = 0;
  struct TMinuterie
  {
    TMinuterie(asio::io_context& C, std::chrono::milliseconds I, std::function<void()> T)
        : Timer(C), Intervalle(I), Tache(std::move(T))
    {
    }
    asio::steady_timer Timer;
    std::chrono::milliseconds Intervalle;
    std::function<void()> Tache;
    bool Annulee = false;
    std::chrono::steady_clock::time_point Echeance;
  };

  static void Armer(const std::shared_ptr<TMinuterie>& AM)
  {
    AM->Echeance = std::chrono::steady_clock::now() + AM->Intervalle;
    Attendre(AM);
  }

  static void Attendre(const std::shared_ptr<TMinuterie>& AM)
  {
    AM->Timer.expires_at(AM->Echeance);
    AM->Timer.async_wait([AM](const asio::error_code& e) {
      if (e || AM->Annulee) return;
      // Restarted meanwhile: its period ends later.
      if (std::chrono::steady_clock::now() < AM->Echeance) return Attendre(AM);
      AM->Tache();
      if (!AM->Annulee) Armer(AM);
    });
  }

  // No single-thread hint: with it, what a running handler posts stays in that handler's
  // private queue until it returns, so a wait that runs the loop from inside a task (a
  // synchronous call) would never see the sends that task planned.
  asio::io_context FContexte;
  asio::executor_work_guard<asio::io_context::executor_type> FGarde;
  std::map<std::uint64_t, std::shared_ptr<TMinuterie>> FMinuteries;
  std::uint64_t FDernierId = 0;
  // After the io_context: their waits go first.
  std::unique_ptr<TReacteurTcp> FReacteur;
};
}  // namespace

IBoucleEvenements* BouclePrincipale() { return g_principale.load(); }
void DefinirBouclePrincipale(IBoucleEvenements* ABoucle) { g_principale.store(ABoucle); }

std::unique_ptr<IBoucleEvenements> CreerBoucleAsio() { return std::make_unique<TBoucleAsio>(); }

asio::io_context* ContexteAsio(IBoucleEvenements& ABoucle)
{
  auto* b = dynamic_cast<IBoucleAvecContexteAsio*>(&ABoucle);
  return b ? &b->ContexteAsioBoucle() : nullptr;
}

TReacteurTcp* ReacteurTcp(IBoucleEvenements& ABoucle)
{
  auto* b = dynamic_cast<IBoucleAvecContexteAsio*>(&ABoucle);
  return b ? &b->ReacteurTcpBoucle() : nullptr;
}

std::unique_ptr<TReacteurTcp> NouveauReacteurTcp(IBoucleEvenements& ABoucle)
{
  auto* b = dynamic_cast<IBoucleAvecContexteAsio*>(&ABoucle);
  return b ? b->NouveauReacteurTcp() : nullptr;
}
