// The initialisation hook that the application object runs during its build: units
// that must act at that moment (the options files, the translation, the cipher
// self-test) put a routine in it when they start.
#pragma once

using TypeRoutineInitialisation = void (*)();

// AEnTete: run before the routines already there.
void AjouterRoutineInitialisation(TypeRoutineInitialisation ARoutine, bool AEnTete);
// Runs the routines in order; an exception stops the run and reaches the caller.
void ExecuterInitialisationPlateforme();
