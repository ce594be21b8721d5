// A load run's main server in front of the simulator: the relay's link comes here, and
// every frame goes on to the simulator and back unchanged, but for the echo calls of the
// simulator's endpoint under the default key, answered here. An echo's answer depends only
// on the call's enciphered body, so the first call of a body is deciphered and its answer
// enciphered once; the next calls of the same bytes are answered from that pair without
// deciphering. Frames are read and written in batches (all the socket holds, then one send
// of all the answers), so one thread answers far faster than a relay can feed its link: the
// load measures the relay, not the simulator's thread, which reads one frame per poll and
// deciphers every call. Ordering is kept per direction for what passes through; an answer
// made here may overtake one of the simulator's still on its way (a load does not mind).
// Its own thread; the accessors may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "framework/core/Guid.h"

class TFrontalEcho
{
public:
  // Echo calls to AIdServeur (the simulator's endpoint) are answered here; the rest goes to
  // the simulator on APortSimulateur (loopback).
  TFrontalEcho(const TGUID& AIdServeur, std::uint16_t APortSimulateur);
  ~TFrontalEcho();
  TFrontalEcho(const TFrontalEcho&) = delete;
  TFrontalEcho& operator=(const TFrontalEcho&) = delete;

  // Listens on loopback (a port of the system's choice); false when it cannot.
  bool Demarrer();
  void Arreter();
  std::uint16_t Port() const { return FPort; }

  // The calls answered here, and those whose body had to be deciphered (the first of each).
  std::uint64_t Echos() const { return FEchos; }
  std::uint64_t Dechiffres() const { return FDechiffres; }
  // CPU seconds of its thread so far, and its system identifier (what perf -t takes).
  double SecondesCpu();
  int IdentFilSysteme() const { return FIdentFil; }

private:
  class TLien;
  void Boucle();

  const TGUID FIdServeur;
  const std::uint16_t FPortSimulateur;
  int FEcoute = -1;
  std::uint16_t FPort = 0;
  std::thread FFil;
  std::atomic<bool> FArret{false};
  std::atomic<std::uint64_t> FEchos{0};
  std::atomic<std::uint64_t> FDechiffres{0};
  std::atomic<int> FIdentFil{0};
};
