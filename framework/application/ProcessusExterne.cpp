/*
 * Starts child processes with posix_spawnp and follows them until they are reaped. The launch
 * functions go through Lancer, and the resulting pid ends up either in a TDetenteurProcessus,
 * which polls it without blocking, or in a detached thread that just waits for it.
 * LancerProcessusPuis adds a timer of the main loop that polls the holder, kills the child past
 * its deadline and reports the end once. Documents and addresses take the same launch with the
 * opener as the program; the opener's name and the table of internal schemes are shared state,
 * each behind its own mutex.
 */
#include "framework/application/ProcessusExterne.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "framework/core/Dates.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/LigneDeCommande.h"
#include "platform/core/BoucleEvenements.h"

extern char** environ;

TDetenteurProcessus::~TDetenteurProcessus()
{
  // A child never waited for would stay a zombie: reap it without blocking.
  if (FPid > 0 && !FTermine) ::waitpid(FPid, nullptr, WNOHANG);
}

// Asks the kernel for the child's state without blocking and keeps the answer. Once FTermine is
// set the pid is not waited for again, since after the reaping the system may give the same number
// to another process.
std::uint32_t TDetenteurProcessus::CodeSortie()
{
  if (FPid <= 0 || FTermine) return FCode;
  int statut = 0;
  const pid_t r = ::waitpid(FPid, &statut, WNOHANG);
  if (r == FPid)
  {
    FTermine = true;
    // An exit status fits in 0 to 255 and a signal gives 128 plus its number, 137 for SIGKILL (9),
    // so neither can be mistaken for the 259 of a running process.
    if (!FCodeImpose)
      FCode = WIFEXITED(statut) ? static_cast<std::uint32_t>(WEXITSTATUS(statut))
                                : static_cast<std::uint32_t>(128 + WTERMSIG(statut));
  }
  else if (r < 0 && errno == ECHILD)
  {
    // ECHILD means there is no such child left to wait for and its real status is lost: the holder
    // counts as finished with code 0 instead of being polled for ever.
    FTermine = true;
    if (!FCodeImpose) FCode = 0;
  }
  return FCode;
}

// Polls every 5 ms. A process must be attached first: without one the code stays 259 and a wait
// without limit would not end.
bool TDetenteurProcessus::Attendre(std::int64_t ADelaiMs)
{
  const std::int64_t fin = TickCountActuel() + ADelaiMs;
  for (;;)
  {
    // FTermine is tested too because Terminer may have recorded 259 itself as the code.
    if (CodeSortie() != CodeSortieEnCours || FTermine) return true;
    // The clock is read after the state, so a process that ended right at the limit still counts
    // as in time.
    if (ADelaiMs > 0 && TickCountActuel() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TDetenteurProcessus::Terminer(std::uint32_t AExitCode)
{
  // A process known to be finished keeps its real exit code, and its pid, already reaped, must not
  // receive a signal.
  if (FPid <= 0 || FTermine) return;
  ::kill(FPid, SIGKILL);
  ::waitpid(FPid, nullptr, 0);
  FTermine = true;
  FCode = AExitCode;
  FCodeImpose = true;
}

namespace
{
bool EstExecutable(const std::string& AFichier)
{
  if (AFichier.find('/') == std::string::npos) return true;  // found on PATH
  // A missing file is "run" too, so that its launch fails with its own error.
  struct stat s;
  if (::stat(AFichier.c_str(), &s) != 0) return true;
  // A folder, or a file without execute permission, gives false, and LancerProcessus then hands it
  // to the opener.
  return S_ISREG(s.st_mode) && ::access(AFichier.c_str(), X_OK) == 0;
}

// Spawns argv[0] (searched on PATH when it has no "/") in ADossier; 0 or the error.
int Lancer(const std::vector<std::string>& AArguments, const std::string& ADossier, pid_t& APid)
{
  std::vector<char*> argv;
  // The pointers borrow the strings of AArguments, which stay alive for the whole call; the null
  // added next marks the end of the list.
  for (const auto& a : AArguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The change of folder takes place in the child. The current directory of this program, common
  // to all its threads, does not move.
  if (!ADossier.empty()) posix_spawn_file_actions_addchdir_np(&actions, ADossier.c_str());
  const int r = ::posix_spawnp(&APid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r;
}
}  // namespace

bool LancerProcessus(const std::string& AFichier, const std::vector<std::string>& AParametres,
                     const std::string& ADossier, const std::string& AVerbe, bool AAvecParametres, std::int32_t,
                     bool ALeverException, void*, TDetenteurProcessus* AHandle)
{
  std::vector<std::string> arguments;
  // The other branch drops AParametres: "/tmp/a.pdf" without the execute bit becomes the opener
  // followed by "/tmp/a.pdf".
  if ((AVerbe.empty() || AVerbe == "open") && EstExecutable(AFichier))
  {
    arguments.push_back(AFichier);
    if (AAvecParametres) arguments.insert(arguments.end(), AParametres.begin(), AParametres.end());
  }
  else
    arguments = {ProgrammeOuverture(), AFichier};
  pid_t pid = -1;
  const int r = Lancer(arguments, ADossier, pid);
  if (r != 0)
  {
    if (ALeverException)
      throw Exception(ProcessusExterne_RS_ErreurShellExecuteEx_SDS,
                      {AFichier, r, MessageErreurSysteme(r)});
    return false;
  }
  if (AHandle)
    AHandle->Attacher(pid);
  else
  {
    // Nobody waits for it: a detached holder reaps it when it ends.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  }
  return true;
}

bool LancerProcessus(const std::string& AFichier, const std::string& AParametres, const std::string& ADossier,
                     const std::string& AVerbe, bool AAvecParametres, std::int32_t AAffichage, bool ALeverException,
                     void* AControle, TDetenteurProcessus* AHandle)
{
  return LancerProcessus(AFichier, DecouperLigneDeCommande(AParametres), ADossier, AVerbe, AAvecParametres,
                         AAffichage, ALeverException, AControle, AHandle);
}

namespace
{
// How often a launched process is looked at while the loop runs.
constexpr std::int64_t PAS_SUIVI_PROCESSUS_MS = 50;

// A launched process followed from a timer of the loop until its end or its limit.
struct TSuiviProcessus
{
  TDetenteurProcessus Processus;
  std::int64_t Echeance = 0;  // 0: none
  std::function<void(bool, std::uint32_t)> Fin;
  IBoucleEvenements* Boucle = nullptr;
  std::uint64_t Minuterie = 0;

  ~TSuiviProcessus()
  {
    // The loop dropped its timer (the program leaves) with the process still running.
    if (Fin) Processus.Terminer(0);
  }

  void Examiner(const std::shared_ptr<TSuiviProcessus>& AGarde)
  {
    // An empty Fin means that the end was already reported, so a late tick does nothing.
    if (!Fin) return;
    bool dansLeDelai = true;
    std::uint32_t code = Processus.CodeSortie();
    if (code == CodeSortieEnCours)
    {
      if (Echeance == 0 || TickCountActuel() < Echeance) return;
      // Past the deadline the child is killed and reaped here, and the caller gets 1460 rather
      // than the 137 of the signal.
      Processus.Terminer(CodeSortieDelaiDepasse);
      code = CodeSortieDelaiDepasse;
      dansLeDelai = false;
    }
    // Fin is emptied before the call: a tick arriving during it would report twice, and the
    // destructor takes a filled Fin as the sign of a process still to be killed.
    std::function<void(bool, std::uint32_t)> fin = std::move(Fin);
    Fin = nullptr;
    // The timer's task holds this state: kept until this call is over.
    std::shared_ptr<TSuiviProcessus> garde = AGarde;
    Boucle->AnnulerMinuterie(Minuterie);
    fin(dansLeDelai, code);
  }
};
}  // namespace

bool LancerProcessusPuis(const std::string& AFichier, const std::vector<std::string>& AParametres,
                         const std::string& ADossier, const std::string& AVerbe, bool AAvecParametres,
                         bool ALeverException, std::int64_t ADelaiMax, std::function<void(bool, std::uint32_t)> AFin)
{
  auto suivi = std::make_shared<TSuiviProcessus>();
  // Fin is filled only after a successful launch, so dropping the state on failure kills nothing.
  if (!LancerProcessus(AFichier, AParametres, ADossier, AVerbe, AAvecParametres, 1, ALeverException, nullptr,
                       &suivi->Processus))
    return false;
  suivi->Boucle = BouclePrincipale();
  if (!suivi->Boucle)
  {
    // Without a loop this blocks the caller. Terminer records 1460, which CodeSortie then returns
    // to AFin.
    const bool dansLeDelai = suivi->Processus.Attendre(ADelaiMax);
    if (!dansLeDelai) suivi->Processus.Terminer(CodeSortieDelaiDepasse);
    if (AFin) AFin(dansLeDelai, suivi->Processus.CodeSortie());
    return true;
  }
  suivi->Echeance = ADelaiMax > 0 ? TickCountActuel() + ADelaiMax : 0;
  // A missing AFin becomes a function that does nothing, because Examiner and the destructor act
  // only when Fin is filled.
  suivi->Fin = AFin ? std::move(AFin) : [](bool, std::uint32_t) {};
  // The timer's task owns the state: it goes with the task.
  suivi->Minuterie = suivi->Boucle->ProgrammerMinuterie(PAS_SUIVI_PROCESSUS_MS, [suivi] { suivi->Examiner(suivi); });
  return true;
}

void OuvrirDansExplorateur(const std::string& AChemin)
{
  std::string dossier = AChemin;
  if (!dossier.empty() && dossier.back() != '/')
  {
    const auto barre = dossier.find_last_of('/');
    // "/home/a/x.txt" gives "/home/a/" and "x.txt" gives ".". A trailing slash alone marks a
    // folder; the disk is not asked.
    dossier = barre == std::string::npos ? "." : dossier.substr(0, barre + 1);
  }
  LancerProcessus(ProgrammeOuverture(), std::vector<std::string>{dossier}, {}, "open", true, 1, true, nullptr, nullptr);
}

bool ExecuterShell(const std::string& AFichier, const std::string& AParametres, const std::string& ADossier,
                   const std::string& AVerbe, bool AAvecParametres, std::int32_t AAffichage, bool ALeverException,
                   void* AControle, TDetenteurProcessus* AProcessus)
{
  return LancerProcessus(AFichier, AParametres, ADossier, AVerbe, AAvecParametres, AAffichage, ALeverException,
                         AControle, AProcessus);
}

namespace
{
struct TOuverture
{
  std::mutex Verrou;
  std::string Programme = "xdg-open";
};
TOuverture& Ouverture()
{
  // Built at the first call, so it exists even when another file's static initialisation asks for
  // it.
  static TOuverture s_ouverture;
  return s_ouverture;
}

constexpr std::int64_t DelaiOuvreur = 10000;

struct TSchemasInternes
{
  std::mutex Verrou;
  std::map<std::string, std::function<void(const std::string&)>> Gestions;
};
TSchemasInternes& SchemasInternes()
{
  static TSchemasInternes s_schemas;
  return s_schemas;
}
}  // namespace

void DefinirProgrammeOuverture(const std::string& AProgramme)
{
  std::lock_guard v(Ouverture().Verrou);
  Ouverture().Programme = AProgramme.empty() ? "xdg-open" : AProgramme;
}

std::string ProgrammeOuverture()
{
  std::lock_guard v(Ouverture().Verrou);
  return Ouverture().Programme;
}

bool OuvrirAvecShell(const std::string& ADocument, const std::string&)
{
  pid_t pid = -1;
  if (Lancer({ProgrammeOuverture(), ADocument}, {}, pid) != 0) return false;
  TDetenteurProcessus processus;
  processus.Attacher(pid);
  if (!processus.Attendre(DelaiOuvreur))
  {
    // Still busy: it has the document; someone must still reap it when it ends.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    // The thread is now the one waiter: the holder's destructor must not wait for the same pid.
    processus.Attacher(-1);
    return true;
  }
  return processus.CodeSortie() == 0;
}

void OuvrirUrl(const std::string& AAdresse)
{
  const std::string adresse = RognerLien(AAdresse);
  if (adresse.empty()) return;
  std::function<void(const std::string&)> interne;
  {
    // The handler is copied under the lock and called after its release, so it may itself call
    // EnregistrerSchemaInterne without deadlock.
    std::lock_guard v(SchemasInternes().Verrou);
    auto it = SchemasInternes().Gestions.find(SchemaLien(adresse));
    if (it != SchemasInternes().Gestions.end()) interne = it->second;
  }
  if (interne)
  {
    interne(adresse);
    return;
  }
  OuvrirAvecShell(VerifierLienCliquable(adresse), {});
}

void EnregistrerSchemaInterne(const std::string& ASchema, std::function<void(const std::string& AAdresse)> AGestion)
{
  std::lock_guard v(SchemasInternes().Verrou);
  if (AGestion)
    SchemasInternes().Gestions[ASchema] = std::move(AGestion);
  else
    SchemasInternes().Gestions.erase(ASchema);
}
