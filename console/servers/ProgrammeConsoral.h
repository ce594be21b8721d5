// The console's program block: the Qt application and the main loop on it, the
// application object the command line chooses and its cycle, the exit status.
#pragma once

int ExecuterProgrammeConsoral(int& AArgc, char** AArgv);
