// The program's handler of the exceptions that reach the application level: the
// services' passes, the event loop's tasks and the run phase hand what escaped them
// here. A program installs at most one; without it they are journalled. Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "framework/core/Exceptions.h"

using TGestionnaireExceptionApplication = std::function<void(TObject* ASender, const Exception& E)>;

// An empty function removes the handler.
void DefinirGestionnaireExceptionApplication(TGestionnaireExceptionApplication AGestionnaire);
bool ExisteGestionnaireExceptionApplication();
// Gives E to the handler, or journals it under AContexte when there is none; never raises.
// REQUIRES: called inside the catch block of E.
void GererExceptionApplication(TObject* ASender, const Exception& E, std::string_view AContexte) noexcept;
