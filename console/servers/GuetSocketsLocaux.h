// Tells when a local socket appears: a relay run as the machine's service announces its start
// on a socket of its own runtime folder, where no user's console listens, so the console hears
// the socket it opens instead. inotify read on the GUI loop: nothing wakes the console at rest.
// A folder that does not exist yet is not watched (the reconnection's attempts remain). GUI
// thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

class QSocketNotifier;

class TGuetSocketsLocaux
{
public:
  // ASurApparition(ACle) runs on the loop when the socket given for ACle is created, and again
  // 200 and 700 ms later (it checks whether it still has anything to do).
  explicit TGuetSocketsLocaux(std::function<void(const std::string&)> ASurApparition);
  ~TGuetSocketsLocaux();
  TGuetSocketsLocaux(const TGuetSocketsLocaux&) = delete;
  TGuetSocketsLocaux& operator=(const TGuetSocketsLocaux&) = delete;

  // ACle's socket is AChemin (another path given later replaces it); false when its folder
  // cannot be watched.
  bool Guetter(const std::string& ACle, const std::string& AChemin);
  void Oublier(const std::string& ACle);
  bool Guette(const std::string& ACle) const { return FCles.count(ACle) != 0; }

private:
  void Lire();
  void RetirerDossierInutile(int AVeille);

  std::function<void(const std::string&)> FSurApparition;
  int FDescripteur = -1;
  std::unique_ptr<QSocketNotifier> FNotificateur;
  // Watch descriptor and file name of each key's socket.
  std::map<std::string, std::pair<int, std::string>> FCles;
};
