// Named locks shared by every process of the machine that uses the same name: an
// flock on a lock file in a folder of the runtime folder that only the account
// running the program can write (mode 0700). The file is named by the MD5 of the
// name, so a name from outside (a context identifier) never becomes a path.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TVerrouFichier;

class TVerrouNomme
{
public:
  explicit TVerrouNomme(const std::string& ANom);
  ~TVerrouNomme();
  TVerrouNomme(const TVerrouNomme&) = delete;
  TVerrouNomme& operator=(const TVerrouNomme&) = delete;

  // Waits at most ADelaiMs for a lock held elsewhere; false on time-out, at once when the
  // lock file cannot be opened.
  bool Prendre(std::int64_t ADelaiMs);
  // One attempt without waiting.
  bool Essayer() { return Prendre(0); }
  void Rendre();
  bool EstPris() const;
  const std::string& CheminFichier() const { return FChemin; }

private:
  std::string FChemin;
  std::unique_ptr<TVerrouFichier> FVerrou;
};

// The folder of the lock files (created on first use).
std::string DossierVerrous();
