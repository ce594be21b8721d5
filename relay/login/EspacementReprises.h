// Spaces the retries of a request the other side refuses: the first after an initial
// delay, each next one twice as late up to a ceiling; an acceptance starts over. It also
// says when a run of refusals begins and ends, so that each is told once, not at every try.
#pragma once

#include <algorithm>
#include <cstdint>

class TEspacementReprises
{
public:
  TEspacementReprises(std::uint64_t AInitialMs, std::uint64_t APlafondMs) : FInitialMs(AInitialMs), FPlafondMs(APlafondMs) {}

  // A refusal at AMaintenant (milliseconds): the next try waits. True when it begins a run.
  bool Refus(std::uint64_t AMaintenant)
  {
    const bool debut = !FEnRefus;
    FDelaiMs = debut ? FInitialMs : std::min(FDelaiMs * 2, FPlafondMs);
    FProchain = AMaintenant + FDelaiMs;
    FEnRefus = true;
    return debut;
  }
  // An acceptance: true when it ends a run.
  bool Succes()
  {
    const bool fin = FEnRefus;
    FEnRefus = false;
    FDelaiMs = 0;
    FProchain = 0;
    return fin;
  }
  bool EnRefus() const { return FEnRefus; }
  bool TentativeAutorisee(std::uint64_t AMaintenant) const { return !FEnRefus || AMaintenant >= FProchain; }
  std::uint64_t Prochain() const { return FProchain; }
  std::uint64_t DelaiMs() const { return FDelaiMs; }

private:
  std::uint64_t FInitialMs;
  std::uint64_t FPlafondMs;
  std::uint64_t FDelaiMs = 0;
  std::uint64_t FProchain = 0;
  bool FEnRefus = false;
};
