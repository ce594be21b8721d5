// SIGINT, SIGHUP and SIGTERM delivered on an Asio loop's thread, not in a signal
// handler, so the receiver may do ordinary work (post a stop, write a journal).
#pragma once

#include <functional>
#include <memory>

class IBoucleEvenements;

// How long a signal waits for a loop that has not turned yet before AAvantBoucle is asked.
inline constexpr int DELAI_SIGNAL_AVANT_BOUCLE_MS = 2000;

class TSignauxArret
{
public:
  // ABoucle must keep an io_context (ContexteAsio). AGestion receives the signal number.
  // A signal that comes before the loop first turns (a program's start runs on the loop's
  // thread first, and may hang) would wait for it: with AAvantBoucle, once the loop has not
  // turned within DELAI_SIGNAL_AVANT_BOUCLE_MS of it, AAvantBoucle(signal) is called from a
  // thread of the object's own, and the process ends at once (status 0) when it answers true.
  TSignauxArret(IBoucleEvenements& ABoucle, std::function<void(int)> AGestion, std::function<bool(int)> AAvantBoucle = {});
  ~TSignauxArret();
  TSignauxArret(const TSignauxArret&) = delete;
  TSignauxArret& operator=(const TSignauxArret&) = delete;

private:
  struct TImpl;
  std::shared_ptr<TImpl> FImpl;
};
