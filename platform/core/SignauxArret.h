// SIGINT, SIGHUP and SIGTERM delivered on an Asio loop's thread, not in a signal
// handler, so the receiver may do ordinary work (post a stop, write a journal).
#pragma once

#include <functional>
#include <memory>

class IBoucleEvenements;

class TSignauxArret
{
public:
  // ABoucle must keep an io_context (ContexteAsio). AGestion receives the signal number.
  TSignauxArret(IBoucleEvenements& ABoucle, std::function<void(int)> AGestion);
  ~TSignauxArret();
  TSignauxArret(const TSignauxArret&) = delete;
  TSignauxArret& operator=(const TSignauxArret&) = delete;

private:
  struct TImpl;
  std::shared_ptr<TImpl> FImpl;
};
