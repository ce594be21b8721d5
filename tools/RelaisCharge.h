// What the load tools share around the relay they start: the relay itself in a
// temporary home, and what they read of a process from /proc.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/ProcessusEnfant.h"

// utime + stime of a process (all its threads), from /proc; -1 when unreadable.
double SecondesCpuProcessus(pid_t APid);
// The run time of each thread of a process (scheduler's nanoseconds, /proc/<pid>/task/*/schedstat),
// by thread identifier, with its name; empty when unreadable.
struct TFilCpu
{
  pid_t Ident = 0;
  std::string Nom;
  double Secondes = 0;
  // Its switches off the CPU: waits it began (it slept, then was woken), and the scheduler's.
  long long Sommeils = 0, Preemptions = 0;
};
std::vector<TFilCpu> SecondesCpuFils(pid_t APid);
// VmRSS of a process in KiB; -1 when unreadable.
long RssKio(pid_t APid);
// Whether something accepts on the loopback port.
bool Ecoute(std::uint16_t APort);
// Soft limit of open files raised to the hard one; false, said why, when still below ABesoin.
bool MonterLimiteDescripteurs(rlim_t ABesoin);

// The relay in a temporary home, stopped with SIGTERM (killed after a delay, reaped).
class TRelais
{
public:
  TRelais() = default;
  TRelais(const TRelais&) = delete;
  TRelais& operator=(const TRelais&) = delete;
  ~TRelais();
  // ANoeudServiceNT: the main server and the relay's account on it (NoeudParametresServiceNT),
  // which it logs in with before it serves. ABoucles: the loops its client programs'
  // connections are spread over (0: the relay's default, one per core it may use).
  // AConnexionsBouclePrincipale: those its own loop keeps (negative: its default).
  bool Lancer(const std::string& AChemin, std::uint16_t APortTcp, const std::string& ANoeudServiceNT, bool AControleActivite,
              int ABoucles = 0, int AConnexionsBouclePrincipale = -1);
  // The exit status; -1 when it had to be killed after ADelaiMs. When not 0, it is said on
  // stderr with what the relay wrote.
  int Arreter(int ADelaiMs = 10000);
  pid_t Pid() const { return FProcessus.Pid(); }

private:
  TProcessusEnfant FProcessus;
  std::string FRacine;
};
