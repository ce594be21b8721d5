// The administration console program.
#include <cstdio>
#include <exception>

#include "console/servers/ProgrammeConsoral.h"

// Returns the program's own status, or 70 after reporting a std::exception that escaped from it.
int main(int argc, char** argv)
{
  try
  {
    return ExecuterProgrammeConsoral(argc, argv);
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "consoral : %s\n", e.what());
    return 70;
  }
}
