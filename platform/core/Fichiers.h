// File helpers over POSIX calls. They report failures by their result (errno set),
// never by exceptions: the framework above turns them into its own errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Fichiers
{
bool Existe(const std::string& AChemin);
bool EstDossier(const std::string& AChemin);
// Creates the folder and its missing parents (mode 0777 less the umask); true when it exists afterwards.
bool CreerDossiers(const std::string& AChemin);
// Appends the bytes under an exclusive non-blocking flock: a file held by another
// writer is not written (false), so lines are lost rather than interleaved.
bool AjouterExclusif(const std::string& AChemin, std::string_view AOctets);
// Replaces the file's content all at once: the bytes go to a temporary file in the
// same folder, are flushed to the disk, then the temporary file is renamed over the
// old one; a crash or a full disk leaves the old file or the new one, never a mix.
// The new file keeps the old one's mode. False (errno set) when the file was not replaced.
bool EcrireAtomique(const std::string& AChemin, std::string_view AOctets);
// Last modification time in nanoseconds since the epoch; 0 when it cannot be read.
std::int64_t DateModificationNs(const std::string& AChemin);
// Names of the entries of a folder, without "." and ".."; false when it cannot be read.
bool Lister(const std::string& AChemin, std::vector<std::string>& ANoms);
// The running program's full path (/proc/self/exe).
std::string CheminExecutable();
}  // namespace Fichiers

// An exclusive flock held on a lock file while the object lives.
class TVerrouFichier
{
public:
  TVerrouFichier() = default;
  ~TVerrouFichier();
  TVerrouFichier(const TVerrouFichier&) = delete;
  TVerrouFichier& operator=(const TVerrouFichier&) = delete;
  // Opens (creating it with AMode) and locks; ABloquant waits for the lock.
  bool Prendre(const std::string& AChemin, bool ABloquant, unsigned AMode = 0600);
  void Rendre();
  bool EstPris() const { return FFd >= 0; }

private:
  int FFd = -1;
};
