#include "framework/core/EchecsEcriture.h"

#include <syslog.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <unordered_map>

#include "framework/core/Format.h"
#include "platform/core/JournalSysteme.h"

namespace
{
// Files named by a run stay few; past this many causes the oldest are forgotten at once.
constexpr std::size_t cCausesMax = 1024;

struct TEtat
{
  std::mutex Verrou;
  TypeRapportEchecEcriture Rapport;
  std::unordered_map<std::string, std::int64_t> DitesA;  // cause, seconds of the steady clock
};

// Never destroyed: a finalisation at process exit may still fail a write.
TEtat& Etat()
{
  static TEtat* s_etat = new TEtat;
  return *s_etat;
}

std::int64_t Secondes()
{
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void SignalerLigneEchecEcriture(const std::string& ACle, const std::string& ALigne, bool ASeulementAuRapport) noexcept
{
  try
  {
    TEtat& e = Etat();
    std::lock_guard<std::mutex> v(e.Verrou);
    if (ASeulementAuRapport && !e.Rapport) return;
    const std::int64_t maintenant = Secondes();
    auto i = e.DitesA.find(ACle);
    if (i != e.DitesA.end() && maintenant - i->second < PERIODE_ECHEC_ECRITURE_S) return;
    if (i == e.DitesA.end() && e.DitesA.size() >= cCausesMax) e.DitesA.clear();
    e.DitesA[ACle] = maintenant;
    if (e.Rapport)
      e.Rapport(ALigne);
    else
      EcrireJournalSysteme(program_invocation_short_name, LOG_ERR, ALigne);
  }
  catch (...)
  {
    // Out of memory or a failing report: nowhere left to say it.
  }
}

void SignalerEchecEcriture(const std::string& AFichier, const std::string& ACause) noexcept
{
  try
  {
    const std::string ligne = Format(LoadResString(EchecsEcriture_RS_EcritureImpossible_SS), {AFichier, ACause});
    SignalerLigneEchecEcriture(ligne, ligne);
  }
  catch (...)
  {
  }
}

void DefinirRapportEchecsEcriture(TypeRapportEchecEcriture ARapport)
{
  TEtat& e = Etat();
  std::lock_guard<std::mutex> v(e.Verrou);
  e.Rapport = std::move(ARapport);
  e.DitesA.clear();
}
