// One signal delivered on the GUI thread through Qt's event loop with what its sender
// queued with it. The handler keeps only signals sent by a process of the same user
// running this very executable, checked while the signal arrives (the sender may be
// gone by the time the loop reads it). The previous disposition comes back with the
// object's destruction. One object per signal at a time; GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TSignalExpediteurQt
{
public:
  // AGestion receives the sender's pid and the value it queued (sigqueue; -1 for a plain kill).
  TSignalExpediteurQt(int ASignal, std::function<void(int APid, std::int32_t AValeur)> AGestion);
  ~TSignalExpediteurQt();
  TSignalExpediteurQt(const TSignalExpediteurQt&) = delete;
  TSignalExpediteurQt& operator=(const TSignalExpediteurQt&) = delete;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
