// Bytes written to a file reach the disk within a delay, from a thread of its own: the
// writer's thread (a loop) never waits for the disk, and many writes share one fdatasync.
// What a write() put in the kernel survives the writer's crash or kill -9 at once; the
// sync is what makes it survive the machine's crash or power loss. The thread starts with
// the first request and ends with the object, after a last sync of what was asked.
// Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class TSynchronisationDifferee
{
public:
  // AContexte names the file in the system journal when a sync fails.
  TSynchronisationDifferee(std::chrono::milliseconds ADelai, std::string AContexte);
  ~TSynchronisationDifferee();
  TSynchronisationDifferee(const TSynchronisationDifferee&) = delete;
  TSynchronisationDifferee& operator=(const TSynchronisationDifferee&) = delete;

  // The file to sync from now on (a descriptor of its own is kept; -1: none). What was
  // asked for the previous one is synced first.
  void Suivre(int AFd);
  // What was written so far reaches the disk within the delay.
  void Demander();
  // Syncs what was asked, now, in the caller's thread.
  void Terminer();

private:
  void Boucle();
  // Syncs FFd when asked; the lock is left during the sync.
  void Synchroniser(std::unique_lock<std::mutex>& AVerrou);

  const std::chrono::milliseconds FDelai;
  const std::string FContexte;
  std::mutex FMutex;
  std::condition_variable FReveil;
  int FFd = -1;                 // guarded by FMutex
  bool FDemande = false;        // guarded by FMutex
  bool FArret = false;          // guarded by FMutex
  bool FEchecSignale = false;   // guarded by FMutex
  std::thread FThread;
};
