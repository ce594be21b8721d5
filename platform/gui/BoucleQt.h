// The console's main loop on Qt's event loop. It keeps an io_context that it polls on
// the GUI thread from an adaptive timer (1 ms after work, up to 20 ms when idle), so
// sockets and stop signals put on ContexteAsio work beside the widgets without a
// thread of their own and without busy waiting. Tasks may be posted from any thread;
// loops nest (QEventLoop), steps are bounded in time, timers are QTimers. A task's
// exception stops the loops and leaves Executer.
#pragma once

#include <memory>

class IBoucleEvenements;

// A QApplication must exist; the loop belongs to the thread that creates it.
std::unique_ptr<IBoucleEvenements> CreerBoucleQt();
