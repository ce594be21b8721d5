// System calls of one process (-p) or thread (-t) over a measured window, counted by perf
// stat on the raw_syscalls:sys_enter tracepoint: a counter, no trace, so the timing barely
// moves. perf starts with its counters off (-D -1) and turns them on and off when told on
// its control socket, acknowledging each command: the window is the one the caller opens
// and closes, and perf's start is awaited, not guessed. perf is stopped for sure
// (TProcessusEnfant: SIGINT, a bounded wait, SIGKILL, reaped).
// One owner thread.
#pragma once

#include <sys/types.h>

#include <string>

#include "tools/ProcessusEnfant.h"

class TCompteurAppels
{
public:
  // What perf has to acknowledge a command, and to end after SIGINT.
  static constexpr int DELAI_PERF_MS = 5000;

  // AProgramme: perf, or a stand-in that speaks its control protocol.
  explicit TCompteurAppels(std::string AProgramme = "perf");
  TCompteurAppels(const TCompteurAppels&) = delete;
  TCompteurAppels& operator=(const TCompteurAppels&) = delete;
  ~TCompteurAppels();

  // Starts perf on AId with its counters off; false, said why, when it cannot start.
  bool Demarrer(const char* AOption, pid_t AId);
  // Counters on, once perf has said so; false (perf stopped, said why) when it did not
  // within ADelaiMs.
  bool Ouvrir(int ADelaiMs = DELAI_PERF_MS);
  // Counters off, perf stopped: the count over the window; -1 when perf is missing, could
  // not count, or had to be killed. Blocks at most 2 × DELAI_PERF_MS +
  // TProcessusEnfant::DELAI_APRES_KILL_MS.
  double Arreter();

private:
  // Sends ACommande and waits at most ADelaiMs for perf's "ack".
  bool Commander(const char* ACommande, int ADelaiMs);
  void MontrerJournal() const;
  void Fermer();

  std::string FProgramme;
  TProcessusEnfant FPerf;
  int FControle = -1;  // our end of the control socket
  std::string FFichier;  // its counts
  std::string FJournal;  // what it says, shown when it could not count
  bool FOuvert = false;
};
