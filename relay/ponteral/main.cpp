// The relay program.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "relay/ApplicationPonteral.h"
#include "relay/CodesSortiePonteral.h"

int main()
{
  // A write past the file-size limit then fails with EFBIG and is reported by the base
  // file, the old file intact, instead of the signal ending the relay in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
  // Each client program holds a descriptor: the usual soft limit (1,024) would stop the
  // relay near a thousand of them. The hard limit is what the administrator allows
  // (LimitNOFILE of the unit).
  rlimit descripteurs{};
  if (::getrlimit(RLIMIT_NOFILE, &descripteurs) == 0 && descripteurs.rlim_cur < descripteurs.rlim_max)
  {
    descripteurs.rlim_cur = descripteurs.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &descripteurs);
  }
  try
  {
    return ExecuterProgrammePonteral();
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "ponteral : %s\n", e.what());
    return CODE_SORTIE_ERREUR_INTERNE;
  }
}
