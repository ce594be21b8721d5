// Small questions the administered servers ask of the console's windows.
#pragma once

// True when the console shows windows and every one of them is minimised.
bool ApplicationMinimisee();
// True once the application is closing.
bool ApplicationTerminee();
