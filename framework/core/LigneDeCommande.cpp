/*
 * Reads the process's parameters, routes stop signals to a handler, and remembers how a local copy
 * of a remote program was launched. The parameters sit in one shared vector, and ParamCount bounds
 * what the lookups of TLigneDeCommande can see of it. A signal goes from SurSignal through
 * CodeArretDeSignal to the stored handler; one that is not handled ends the process. The launch
 * record is built on first use from the same switches.
 */
#include "framework/core/LigneDeCommande.h"

#include <csignal>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "framework/core/JournalException.h"
#include "framework/core/Path.h"
#include "framework/core/SystemeHote.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/Fichiers.h"
#include "platform/core/SignauxArret.h"

KV_CLASSE_IMPL(TGestionArretAppGraphique)
KV_CLASSE_IMPL(TGestionSignauxArretApp)

std::vector<std::string> DecouperLigneDeCommande(const std::string& ALigne)
{
  std::vector<std::string> r;
  std::size_t i = 0;
  const std::size_t n = ALigne.size();
  // Bytes of multi-byte UTF-8 characters fall outside 1..32 whether char is signed or not, so they
  // never split a parameter.
  auto separateur = [](char c) { return c >= 1 && c <= 32; };
  while (i < n)
  {
    // Separators and pairs of quotes between parameters are skipped.
    while (i < n)
    {
      if (separateur(ALigne[i]))
        ++i;
      else if (ALigne[i] == '"' && i + 1 < n && ALigne[i + 1] == '"')
        i += 2;
      else
        break;
    }
    if (i >= n) break;
    std::string p;
    while (i < n && !separateur(ALigne[i]))
    {
      // Quotes may open in the middle of a parameter and do not end it: x "a b"c gives the two
      // parameters x and a bc.
      if (ALigne[i] == '"')
      {
        ++i;
        while (i < n && ALigne[i] != '"') p += ALigne[i++];
        if (i < n) ++i;
      }
      else
        p += ALigne[i++];
    }
    r.push_back(std::move(p));
  }
  return r;
}

namespace
{
std::mutex g_verrouParams;
std::unique_ptr<std::vector<std::string>> g_params;
// -1 until counted; DefinirParametresPlateforme puts it back, since the count belongs to the
// vector it replaces.
std::int32_t g_nbParams = -1;

std::vector<std::string> LireParametresProcessus()
{
  std::vector<std::string> r;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // The kernel ends each argument with a NUL, so spaces inside an argument and empty arguments
  // come through intact.
  std::string p;
  while (std::getline(in, p, '\0')) r.push_back(p);
  const std::string exe = Fichiers::CheminExecutable();
  // Position 0 is the executable's real path, as argv[0] is whatever the launcher chose; that text
  // stays only when the path can't be found.
  if (r.empty())
    r.push_back(exe);
  else if (!exe.empty())
    r[0] = exe;
  return r;
}
}  // namespace

void DefinirParametresPlateforme(std::vector<std::string> AParametres)
{
  std::lock_guard<std::mutex> v(g_verrouParams);
  g_params = std::make_unique<std::vector<std::string>>(std::move(AParametres));
  g_nbParams = -1;
}

const std::vector<std::string>& ParametresPlateforme()
{
  std::lock_guard<std::mutex> v(g_verrouParams);
  if (!g_params) g_params = std::make_unique<std::vector<std::string>>(LireParametresProcessus());
  // The reference outlives the lock and holds until DefinirParametresPlateforme replaces the
  // vector.
  return *g_params;
}

void TLigneDeCommande::Reinitialiser() { g_nbParams = -1; }

std::int32_t TLigneDeCommande::ParamCount()
{
  if (g_nbParams > 0) return g_nbParams;
  const auto& p = ParametresPlateforme();
  // With prog a b -- c, n stops at 2 because p[3] is "--"; c is then out of reach of ParamStr.
  std::int32_t n = 0;
  while (static_cast<std::size_t>(n + 1) < p.size() && p[n + 1] != "--") ++n;
  g_nbParams = n;
  return n;
}

std::string TLigneDeCommande::ParamStr(std::int32_t APosition)
{
  if (APosition < 0 || APosition > ParamCount()) return {};
  return ParametresPlateforme()[APosition];
}

bool TLigneDeCommande::IemeParametreEst(std::int32_t APosition, const std::string& ACommutateur)
{
  const std::string p = ParamStr(APosition);
  // The length test rules out longer parameters that merely begin with the switch: "-Exe" has 4
  // characters and matches "Exe", "-ExeOriginal" has 12 and does not.
  return p.size() == ACommutateur.size() + 1 && (p[0] == '-' || p[0] == '/') && p.compare(1, std::string::npos, ACommutateur) == 0;
}

bool TLigneDeCommande::ParametrePresent(const std::string& ACommutateur)
{
  const std::int32_t n = ParamCount();
  for (std::int32_t i = 0; i <= n; ++i)
    if (IemeParametreEst(i, ACommutateur)) return true;
  return false;
}

bool TLigneDeCommande::ValeurParam(const std::string& ACommutateur, std::string& AValeur)
{
  const std::int32_t n = ParamCount();
  for (std::int32_t i = 0; i <= n; ++i)
    if (IemeParametreEst(i, ACommutateur))
    {
      // The next parameter is taken as it is, even if it looks like a switch; when "--" follows,
      // ParamStr gives an empty value.
      AValeur = ParamStr(i + 1);
      return true;
    }
  return false;
}

std::int64_t CodeArretDeSignal(int ASignal)
{
  // The result is signed and wider than the codes so that -1 can't be mistaken for one; 0 is a
  // real code, Ctrl+C.
  switch (ASignal)
  {
    case SIGINT: return SIGNAL_CTRL_C;
    case SIGHUP: return SIGNAL_FERMETURE;
    case SIGTERM: return SIGNAL_ARRET_SYSTEME;
    default: return -1;
  }
}

TGestionArretAppGraphique::TGestionArretAppGraphique(IBoucleEvenements* ABoucle) : FBoucle(ABoucle) {}

void TGestionArretAppGraphique::ArreterApplication(std::uint32_t ASignal)
{
  FDernierSignal = ASignal;
  // The main loop is looked up at the time of the stop, so this object may be created before that
  // loop exists.
  IBoucleEvenements* b = FBoucle ? FBoucle : BouclePrincipale();
  if (b) b->Arreter();
}

bool TGestionSignauxArretApp::TraiterSignal(std::uint32_t ACode)
{
  switch (ACode)
  {
    case SIGNAL_CTRL_C:
    case SIGNAL_CTRL_BREAK:
    case SIGNAL_FERMETURE:
    case SIGNAL_FIN_SESSION:
    case SIGNAL_ARRET_SYSTEME:
      if (FGestionArret) FGestionArret->ArreterApplication(ACode);
      return true;
    default:
      return false;
  }
}

namespace
{
TRef<IGestionSignauxArretApp> g_gestionSignaux;
std::unique_ptr<TSignauxArret> g_signaux;
std::function<bool(int)> g_signalAvantBoucle;

void SurSignal(int ASignal)
{
  const std::int64_t code = CodeArretDeSignal(ASignal);
  bool gere = false;
  // A signal without a code, a missing handler and a handler answering false all lead to the
  // default action below.
  if (code >= 0 && g_gestionSignaux) gere = g_gestionSignaux->TraiterSignal(static_cast<std::uint32_t>(code));
  if (!gere)
  {
    // The system's default behaviour: end the process by that signal.
    g_signaux.reset();
    // The default action has to be back before raise; the parent then sees a process ended by that
    // signal, not an ordinary exit.
    std::signal(ASignal, SIG_DFL);
    std::raise(ASignal);
  }
}
}  // namespace

void DefinirGestionSignaux(IGestionSignauxArretApp* AGestion)
{
  g_gestionSignaux = AGestion;
  if (!AGestion)
  {
    g_signaux.reset();
    return;
  }
  IBoucleEvenements* b = BouclePrincipale();
  // An existing listener is kept, since SurSignal reads the handler from the global at each
  // signal. Without a main loop the handler is only stored, and listening starts with a later call
  // made once there is one.
  if (!g_signaux && b)
  {
    try
    {
      g_signaux = std::make_unique<TSignauxArret>(*b, &SurSignal, g_signalAvantBoucle);
    }
    catch (const std::exception&)
    {
      // The default signal actions stay.
      JournaliserExceptionCourante("Interception des signaux d'arrêt");
    }
  }
}

// Read only when a TSignauxArret is created, so a change does not reach one already listening.
void DefinirSignalAvantBoucle(std::function<bool(int)> ARapport) { g_signalAvantBoucle = std::move(ARapport); }

void InstallerGestionArretApp(IGestionArretApp* AGestionArret)
{
  if (AGestionArret)
  {
    TRef<IGestionSignauxArretApp> g(Nouveau<TGestionSignauxArretApp>(AGestionArret));
    DefinirGestionSignaux(g.get());
  }
  else
    DefinirGestionSignaux(nullptr);
}

namespace
{
struct TLancementADistance
{
  bool FEstLanceSurDisqueDistant = false;
  bool FEstInitialementLanceSurDisqueDistant = false;
  std::string FExeOriginalDistant;
};
TLancementADistance* g_lancement = nullptr;  // plain: finalised after static destructors

TLancementADistance& Lancement()
{
  if (!g_lancement)
  {
    auto l = std::make_unique<TLancementADistance>();
    l->FEstLanceSurDisqueDistant =
        TLigneDeCommande::ParametrePresent("DebugSimulerDistant") || TKVPartition::EstDisqueDistant(DossierBinApplication(0));
    l->FEstInitialementLanceSurDisqueDistant = TLigneDeCommande::ParametrePresent("CopieLocale");
    TLigneDeCommande::ValeurParam("ExeOriginal", l->FExeOriginalDistant);
    // Released only once every field is filled: if a step raises, the partial record is freed and
    // the next call starts again.
    g_lancement = l.release();
    TClasseFinalisable::RecenserClasseFinalisable(&TSingletonLancementADistance::Finaliser, cfFinalisationPrecoce);
  }
  return *g_lancement;
}

bool EstCommutateur(const std::string& AParam, const char* ANom)
{
  return AParam.size() > 1 && (AParam[0] == '-' || AParam[0] == '/') && AParam.compare(1, std::string::npos, ANom) == 0;
}
}  // namespace

bool TSingletonLancementADistance::EstLanceSurDisqueDistant() { return Lancement().FEstLanceSurDisqueDistant; }
bool TSingletonLancementADistance::EstInitialementLanceSurDisqueDistant()
{
  return Lancement().FEstInitialementLanceSurDisqueDistant;
}
std::string TSingletonLancementADistance::ExeOriginalDistant() { return Lancement().FExeOriginalDistant; }

std::string TSingletonLancementADistance::LigneDeCommandeOriginale()
{
  std::string r = ExeOriginalDistant() + " ";
  const auto& p = ParametresPlateforme();
  // Goes through the whole vector, "--" and what follows included, unlike ParamCount. With
  // -CopieLocale -ExeOriginal /n/app -x the result is "/n/app -x ", trailing space included.
  for (std::size_t i = 1; i < p.size(); ++i)
  {
    if (EstCommutateur(p[i], "CopieLocale")) continue;
    if (EstCommutateur(p[i], "ExeOriginal") || EstCommutateur(p[i], "Contexte"))
    {
      // These two switches carry a value, which has to be dropped with them.
      ++i;
      continue;
    }
    r += p[i] + " ";
  }
  return r;
}

void TSingletonLancementADistance::Finaliser()
{
  delete g_lancement;
  // Back to null so that a later query builds a new record instead of reading the freed one.
  g_lancement = nullptr;
}
