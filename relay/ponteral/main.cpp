// The relay program.
#include <cstdio>
#include <exception>

#include "relay/ApplicationPonteral.h"

int main()
{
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
