// Stop signals delivered on the GUI thread through Qt's own event loop (a pipe written
// by the signal handler, read by a socket notifier): nothing is left pending on the
// loop's io_context, so a console at rest polls nothing. Signals to ignore are set to
// SIG_IGN for the object's life. The previous dispositions come back with its
// destruction. One object at a time per process; GUI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class TSignauxArretQt
{
public:
  // AGestion receives the signal number, on the thread that made the object.
  TSignauxArretQt(std::vector<int> ASignaux, std::vector<int> AIgnores, std::function<void(int)> AGestion);
  ~TSignauxArretQt();
  TSignauxArretQt(const TSignauxArretQt&) = delete;
  TSignauxArretQt& operator=(const TSignauxArretQt&) = delete;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// True when the process has a controlling terminal (SIGHUP then means it was closed).
bool ProcessusAvecTerminal();
