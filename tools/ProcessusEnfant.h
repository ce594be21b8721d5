// A child process of the load tools (the relay they start, the perf that counts its system
// calls), stopped for sure: its signal, a bounded wait for it to end, SIGKILL, a bounded wait
// again, reaped. The waits sleep on the child's pidfd, never on a poll of waitpid, and no
// stop blocks past its bounds: a child that ignores its signal, or that SIGKILL cannot end
// (stuck in the kernel), costs its caller the delays and no more.
// One owner thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class TProcessusEnfant
{
public:
  // What a stop waits for the child after SIGKILL before it leaves it, said on stderr.
  static constexpr int DELAI_APRES_KILL_MS = 5000;

  TProcessusEnfant() = default;
  TProcessusEnfant(const TProcessusEnfant&) = delete;
  TProcessusEnfant& operator=(const TProcessusEnfant&) = delete;
  // A child still running is killed (SIGKILL) and reaped.
  ~TProcessusEnfant();

  // Starts AArguments[0] (looked up in PATH when it holds no '/') with AEnvironnement (this
  // process's when empty): signals unblocked and at their default action, standard output
  // and error written to ASorties (this process's when empty), the descriptors of AGardes
  // left open at their numbers. False, said why on stderr, when it could not be started
  // (exec failed: the child is reaped).
  bool Lancer(const std::vector<std::string>& AArguments, const std::vector<std::string>& AEnvironnement = {},
              const std::vector<int>& AGardes = {}, const std::string& ASorties = "/dev/null");
  // Waits at most ADelaiMs for the child to end by itself: its status (the exit code, or 128
  // + the signal that ended it; -1 when lost), reaped; nothing while it runs or when none was
  // started.
  std::optional<int> Attendre(int ADelaiMs);
  // ASignal, at most ADelaiMs for the child to end, then SIGKILL and at most
  // DELAI_APRES_KILL_MS more. Its status when it ended within ADelaiMs (as Attendre), -1 when
  // it had to be killed or none runs.
  int Arreter(int ASignal, int ADelaiMs);

  bool EnCours() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }

private:
  void Oublier();

  pid_t FPid = -1;
  int FPidfd = -1;  // readable once the child has ended
};
