// The event loop that the main thread runs (and that waits sleep on): tasks posted from any
// thread, one-step runs, timers. The relay and the tests use the Asio implementation (no
// single-thread hint, so that a task waiting on the loop runs what it posted); a graphical
// program provides its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class IBoucleEvenements
{
public:
  virtual ~IBoucleEvenements() = default;
  // Queues a task for the loop's thread; callable from any thread.
  virtual void Poster(std::function<void()> ATache) = 0;
  // Runs at most one ready task, sleeping up to ADelaiMs for one (negative: no limit).
  // True when a task ran; false on time-out or when the loop is stopped.
  virtual bool ExecuterUnPas(std::int64_t ADelaiMs) = 0;
  // Runs tasks until Arreter.
  virtual void Executer() = 0;
  // Makes Executer return; callable from any thread. Relancer clears it.
  virtual void Arreter() = 0;
  virtual bool EstArretee() const = 0;
  virtual void Relancer() = 0;
  // A periodic timer on the loop's thread; the identifier cancels it.
  virtual std::uint64_t ProgrammerMinuterie(std::int64_t AIntervalleMs, std::function<void()> ATache) = 0;
  virtual void AnnulerMinuterie(std::uint64_t AIdentifiant) = 0;
  // Starts the timer's period again from now; the identifier that cancels it is returned
  // (by default the timer is replaced: AIntervalleMs and ATache are its own).
  virtual std::uint64_t RelancerMinuterie(std::uint64_t AIdentifiant, std::int64_t AIntervalleMs, std::function<void()> ATache)
  {
    AnnulerMinuterie(AIdentifiant);
    return ProgrammerMinuterie(AIntervalleMs, std::move(ATache));
  }
  // The nesting of the loop's runs on its thread now: Executer and ExecuterUnPas in
  // progress (and, for a graphical loop, the toolkit's own nested loops: dialogs).
  virtual std::int32_t Profondeur() const { return 0; }
};

// The process's main loop (nullptr until the program or a test sets one).
IBoucleEvenements* BouclePrincipale();
void DefinirBouclePrincipale(IBoucleEvenements* ABoucle);

std::unique_ptr<IBoucleEvenements> CreerBoucleAsio();
