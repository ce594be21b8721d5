// The relay program.
#include <csignal>
#include <cstdio>
#include <exception>

#include "relay/ApplicationPonteral.h"

int main()
{
  // A write past the file-size limit then fails with EFBIG and is reported by the base
  // file, the old file intact, instead of the signal ending the relay in the middle of a save.
  std::signal(SIGXFSZ, SIG_IGN);
  try
  {
    return ExecuterProgrammePonteral();
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "ponteral : %s\n", e.what());
    return 70;
  }
}
