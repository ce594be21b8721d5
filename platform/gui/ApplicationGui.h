// The process's QApplication, made the way the console needs it: created once on the
// main thread, then LC_NUMERIC put back to "C" (QApplication sets the C library's
// locale from the environment, and numbers read and written by the framework rely
// on "." as the decimal separator); Qt's own texts in French ("qtbase_fr.qm" from Qt's
// translations folder). An exception that escapes an event handler stops at the
// application's dispatch and goes to a hook the program sets.
#pragma once

#include <exception>
#include <functional>
#include <memory>

class QApplication;

// AArgc and AArgv must outlive the application (Qt keeps them).
std::unique_ptr<QApplication> CreerApplicationGui(int& AArgc, char** AArgv);

// Called on the GUI thread with what escaped an event's handler; the event counts as not
// handled and the loop goes on. Without a hook the exception's text goes to the standard
// error. A hook that raises is treated the same way. An empty function removes the hook.
using TCrochetExceptionEvenement = std::function<void(std::exception_ptr AException)>;
void DefinirCrochetExceptionEvenement(TCrochetExceptionEvenement ACrochet);

// While one lives on the GUI thread, what escapes an event's handler goes on up to the one who
// pumps the events (an in-place input's own loop ends in error on it) instead of the hook.
class TRemonteeExceptionsEvenements
{
public:
  TRemonteeExceptionsEvenements();
  ~TRemonteeExceptionsEvenements();
  TRemonteeExceptionsEvenements(const TRemonteeExceptionsEvenements&) = delete;
  TRemonteeExceptionsEvenements& operator=(const TRemonteeExceptionsEvenements&) = delete;
};
