#include "framework/application/InitialisationPlateforme.h"

#include <vector>

namespace
{
std::vector<TypeRoutineInitialisation>& Routines()
{
  static std::vector<TypeRoutineInitialisation> r;
  return r;
}
}  // namespace

void AjouterRoutineInitialisation(TypeRoutineInitialisation ARoutine, bool AEnTete)
{
  if (AEnTete)
    Routines().insert(Routines().begin(), ARoutine);
  else
    Routines().push_back(ARoutine);
}

void ExecuterInitialisationPlateforme()
{
  const auto routines = Routines();
  for (auto r : routines) r();
}
