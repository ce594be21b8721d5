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
  // ADossier: the folder of the lock file (empty: the runtime folder's, below).
  explicit TVerrouNomme(const std::string& ANom, const std::string& ADossier = {});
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
  // Why the last Prendre failed: EWOULDBLOCK when another process holds the lock, else the
  // error that kept the file from being opened (EACCES, ENOENT…).
  int Erreur() const { return FErreur; }
  // The held file's content becomes ATexte (the holder's process id, for who is refused).
  bool EcrireContenu(const std::string& ATexte);

private:
  std::string FChemin;
  int FErreur = 0;
  std::unique_ptr<TVerrouFichier> FVerrou;
};

// The folder of the lock files (created on first use).
std::string DossierVerrous();
