// File helpers over POSIX calls: flock, exclusive appends, sharing modes as
// open-file-description locks, and atomic writes (a temporary file
// "<name>.~tmp<pid>.<six characters>", fsync, rename, the folder's fsync). The temporary
// file is born owner-only when it replaces a file or is private, else 0666 under the
// kernel's umask, which is never changed; those whose writer no longer runs are removed
// without following a link. They report failures by their result (errno set), never by
// exceptions: the framework above turns them into its own errors.
#pragma once

#include <cstdint>
#include <functional>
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
// The new file keeps the old one's mode; a file that did not exist takes the mode the
// process gives new files (0666 less the umask, applied by the kernel: the umask is
// never changed). False (errno set) when the file was not replaced.
bool EcrireAtomique(const std::string& AChemin, std::string_view AOctets);
// The same, the new file being its owner's alone (0600) whatever the old one's mode;
// the temporary file is never readable by others, not even for a moment.
bool EcrireAtomiquePrive(const std::string& AChemin, std::string_view AOctets);
// The same steps with the content written by AEcrire into the temporary file's
// descriptor (false: abandon, errno set). APreparer first runs on the descriptor
// (read-write; for example to lock it or set its mode). With ADescripteur, once renamed,
// the descriptor stays open and is handed back: it is the open file from then on.
bool EcrireAtomique(const std::string& AChemin, const std::function<bool(int AFd)>& AEcrire,
                    int* ADescripteur = nullptr, const std::function<bool(int AFd)>& APreparer = {});
// Writes all the bytes at the descriptor's position; false (errno set) on a short write.
bool EcrireTout(int AFd, const void* AOctets, std::size_t ATaille);

// The temporary file of an atomic write of ANom, beside it in ADossier (AT_FDCWD: ANom
// is a path): "<ANom>.~tmp<pid>.<six letters or digits>", created with AMode (less the
// umask), never through a link, and opened read-write. Its name in ATemporaire; -1
// (errno set) when none could be made.
int CreerTemporaireAtomique(int ADossier, const std::string& ANom, unsigned AMode, std::string& ATemporaire);
// Whether ANom is named as such a temporary file; then its writer's pid in AProcessus.
bool EstTemporaireAtomique(std::string_view ANom, int& AProcessus);
// Removes from ADossier, and from its sub-folders down to AProfondeur levels, the
// temporary files of atomic writes whose writer no longer runs (a write cut by a crash
// or a kill -9); a running writer's file and any other file stay, links are not
// followed. Each program calls it at start on the folders it owns. The number removed.
std::size_t SupprimerTemporairesAbandonnes(const std::string& ADossier, int AProfondeur = 8);

// The sharing rules of one open of a file: what it does and what it denies to the
// other opens of the same file.
struct TypePartage
{
  bool Lecture = true;
  bool Ecriture = false;
  bool RefusLecture = false;
  bool RefusEcriture = false;
};
// Marks the open file description of AFd with APartage through open-file-description
// locks (beyond any content, so they never block reads or writes; they last until
// the description's last descriptor closes). Refused (false, errno EBUSY) when
// another open of the file does what this one denies, or denies what this one does.
// Two opens racing may both be refused, never both accepted.
bool VerrouillerPartage(int AFd, const TypePartage& APartage);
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
  // Replaces the held file's content (who holds it, for the one refused); false (errno set)
  // when not held or not written.
  bool Ecrire(std::string_view AContenu);
  void Rendre();
  bool EstPris() const { return FFd >= 0; }

private:
  int FFd = -1;
};
