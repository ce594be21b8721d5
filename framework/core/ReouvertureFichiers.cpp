/*
 * Counts reopening requests in an atomic and runs the registered report after each.
 */
#include "framework/core/ReouvertureFichiers.h"

#include <atomic>
#include <mutex>

namespace
{
std::atomic<std::uint64_t> g_generation{0};

std::mutex& VerrouRapport()
{
  // Never freed, so it stays usable while statics are destroyed at exit.
  static std::mutex* s_verrou = new std::mutex;
  return *s_verrou;
}
std::function<void()>& Rapport()
{
  static auto* s_rapport = new std::function<void()>;
  return *s_rapport;
}
}  // namespace

std::uint64_t GenerationFichiers() noexcept { return g_generation.load(std::memory_order_acquire); }

void DemanderReouvertureFichiers()
{
  g_generation.fetch_add(1, std::memory_order_acq_rel);
  std::function<void()> rapport;
  {
    std::lock_guard<std::mutex> v(VerrouRapport());
    // Copied under the lock but run after its release, so the report may itself call
    // DefinirRapportReouverture.
    rapport = Rapport();
  }
  if (rapport) rapport();
}

void DefinirRapportReouverture(std::function<void()> ARapport)
{
  std::lock_guard<std::mutex> v(VerrouRapport());
  Rapport() = std::move(ARapport);
}
