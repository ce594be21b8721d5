/*
 * Does file work on POSIX calls. The atomic writes go through Remplacer, which makes a temporary
 * file beside the target, has a callback fill it, flushes it and renames it into place. The
 * writer's pid sits in the temporary name, so a later clean-up can tell a leftover from a write
 * still running. Sharing marks and lock files rest on kernel locks tied to the open description,
 * so they go when its last descriptor closes.
 */
#include "platform/core/Fichiers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace Fichiers
{
namespace
{
// Marks our own temporary files: only these are ever removed as leftovers.
constexpr std::string_view MarqueTemporaire = ".~tmp";
constexpr char CaracteresTemporaire[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t LongueurAleatoire = 6;

bool Remplacer(const std::string& AChemin, const std::function<bool(int AFd)>& AEcrire, int* ADescripteur,
               const std::function<bool(int AFd)>& APreparer, bool APrive);
}  // namespace

bool Existe(const std::string& AChemin)
{
  struct stat s;
  return !AChemin.empty() && ::stat(AChemin.c_str(), &s) == 0;
}

bool EstDossier(const std::string& AChemin)
{
  struct stat s;
  return !AChemin.empty() && ::stat(AChemin.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool CreerDossiers(const std::string& AChemin)
{
  if (AChemin.empty()) return false;
  if (EstDossier(AChemin)) return true;
  std::string partiel;
  std::size_t pos = 0;
  // The search starts at index 1, so a leading slash yields no empty part: "/a/b" tries "/a", then
  // the whole path once find returns npos. EEXIST is let through because another process may have
  // made the folder meanwhile; a plain file of that name still ends in false.
  while (pos != std::string::npos)
  {
    pos = AChemin.find('/', pos + 1);
    partiel = AChemin.substr(0, pos);
    if (partiel.empty() || EstDossier(partiel)) continue;
    if (::mkdir(partiel.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return EstDossier(AChemin);
}

bool AjouterExclusif(const std::string& AChemin, std::string_view AOctets)
{
  int fd = ::open(AChemin.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  std::size_t fait = 0;
  while (ok && fait < AOctets.size())
  {
    ssize_t n = ::write(fd, AOctets.data() + fait, AOctets.size() - fait);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else fait += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

bool EcrireTout(int AFd, const void* AOctets, std::size_t ATaille)
{
  const char* p = static_cast<const char*>(AOctets);
  std::size_t fait = 0;
  while (fait < ATaille)
  {
    ssize_t n = ::write(AFd, p + fait, ATaille - fait);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // write sets no errno when it returns 0, so one is given here; retrying could loop for ever.
    if (n == 0)
    {
      errno = EIO;
      return false;
    }
    fait += static_cast<std::size_t>(n);
  }
  return true;
}

bool EcrireAtomique(const std::string& AChemin, std::string_view AOctets)
{
  return EcrireAtomique(AChemin, [&](int AFd) { return EcrireTout(AFd, AOctets.data(), AOctets.size()); });
}

bool EcrireAtomiquePrive(const std::string& AChemin, std::string_view AOctets)
{
  return Remplacer(AChemin, [&](int AFd) { return EcrireTout(AFd, AOctets.data(), AOctets.size()); }, nullptr, {}, true);
}

bool EcrireAtomique(const std::string& AChemin, const std::function<bool(int AFd)>& AEcrire, int* ADescripteur,
                    const std::function<bool(int AFd)>& APreparer)
{
  return Remplacer(AChemin, AEcrire, ADescripteur, APreparer, false);
}

int CreerTemporaireAtomique(int ADossier, const std::string& ANom, unsigned AMode, std::string& ATemporaire)
{
  // For "a.txt" and pid 1234 the name is like "a.txt.~tmp1234.Ab3dE9"; EstTemporaireAtomique
  // parses this same layout, so the two must change together.
  const std::string debut = ANom + std::string(MarqueTemporaire) + std::to_string(::getpid()) + ".";
  for (int essais = 0; essais < 100; ++essais)
  {
    ATemporaire = debut;
    for (std::size_t i = 0; i < LongueurAleatoire; ++i)
      ATemporaire += CaracteresTemporaire[::arc4random_uniform(sizeof CaracteresTemporaire - 1)];
    const int fd = ::openat(ADossier, ATemporaire.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(AMode));
    // Only a name already taken is worth another draw; other errors, such as a missing folder,
    // come back at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Parsed from the last marker, since the target's own name may hold one. "a.txt.~tmp1234.Ab3dE9"
// has it at 5, then "1234.Ab3dE9" with the point at 4, leaving 11 - 4 - 1 = 6 characters. A pid
// that overflows an int, is not positive or starts with 0 is refused. AProcessus is set only on
// success.
bool EstTemporaireAtomique(std::string_view ANom, int& AProcessus)
{
  const std::size_t marque = ANom.rfind(MarqueTemporaire);
  if (marque == std::string_view::npos || marque == 0) return false;
  const std::string_view reste = ANom.substr(marque + MarqueTemporaire.size());
  const std::size_t point = reste.find('.');
  if (point == std::string_view::npos || point == 0 || reste.size() - point - 1 != LongueurAleatoire) return false;
  for (char c : reste.substr(point + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  const std::string_view pid = reste.substr(0, point);
  int valeur = 0;
  const auto [fin, erreur] = std::from_chars(pid.data(), pid.data() + pid.size(), valeur);
  if (erreur != std::errc() || fin != pid.data() + pid.size() || valeur <= 0 || pid[0] == '0') return false;
  AProcessus = valeur;
  return true;
}

namespace
{
// The order carries the guarantee: mode before content, content flushed before the rename, rename
// before the folder's flush. Renaming unflushed bytes could leave an empty or partial file under
// the final name after a crash. Until the rename the old file is untouched.
bool Remplacer(const std::string& AChemin, const std::function<bool(int AFd)>& AEcrire, int* ADescripteur,
               const std::function<bool(int AFd)>& APreparer, bool APrive)
{
  const auto barre = AChemin.find_last_of('/');
  const std::string dossier = barre == std::string::npos ? "." : barre == 0 ? "/" : AChemin.substr(0, barre);
  struct stat ancien;
  const bool remplace = !APrive && ::stat(AChemin.c_str(), &ancien) == 0;
  // A new file takes its mode from the kernel (0666 less the umask); a replaced or private
  // one is born owner-only and gets its mode before any byte.
  std::string temporaire;
  const int fd = CreerTemporaireAtomique(AT_FDCWD, AChemin, remplace || APrive ? 0600 : 0666, temporaire);
  if (fd < 0) return false;
  // fchmod is not subject to the umask, unlike the mode given at creation.
  bool ok = (!remplace && !APrive) || ::fchmod(fd, APrive ? 0600 : ancien.st_mode & 07777) == 0;
  ok = ok && (!APreparer || APreparer(fd));
  ok = ok && AEcrire(fd);
  ok = ok && ::fsync(fd) == 0;
  if (ok && ::rename(temporaire.c_str(), AChemin.c_str()) != 0) ok = false;
  if (!ok)
  {
    const int erreur = errno;
    ::unlink(temporaire.c_str());
    ::close(fd);
    errno = erreur;
    return false;
  }
  // The rename itself must reach the disk too.
  int fdDossier = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fdDossier >= 0)
  {
    ::fsync(fdDossier);
    ::close(fdDossier);
  }
  if (ADescripteur)
  {
    *ADescripteur = fd;
    return true;
  }
  return ::close(fd) == 0;
}

// A writer whose pid no longer names a process. One we may not signal still runs.
bool ProcessusDisparu(int AProcessus) { return ::kill(static_cast<pid_t>(AProcessus), 0) != 0 && errno == ESRCH; }

// Owns ADossier: closedir closes it, or the explicit close when fdopendir fails. Depth 0 handles
// this folder's files only; each sub-folder is entered with one level less, which bounds the
// descriptors held open.
std::size_t Nettoyer(int ADossier, int AProfondeur)
{
  DIR* d = ::fdopendir(ADossier);
  if (!d)
  {
    ::close(ADossier);
    return 0;
  }
  std::size_t supprimes = 0;
  while (dirent* e = ::readdir(d))
  {
    const std::string_view nom = e->d_name;
    if (nom == "." || nom == "..") continue;
    struct stat s;
    if (::fstatat(::dirfd(d), e->d_name, &s, AT_SYMLINK_NOFOLLOW) != 0) continue;
    int processus = 0;
    if (S_ISREG(s.st_mode) && EstTemporaireAtomique(nom, processus) && ProcessusDisparu(processus))
      supprimes += ::unlinkat(::dirfd(d), e->d_name, 0) == 0;
    else if (S_ISDIR(s.st_mode) && AProfondeur > 0)
    {
      // O_NOFOLLOW covers a folder swapped for a link since the fstatat: the open fails and the
      // entry is left.
      const int sous = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sous >= 0) supprimes += Nettoyer(sous, AProfondeur - 1);
    }
  }
  ::closedir(d);
  return supprimes;
}
}  // namespace

std::size_t SupprimerTemporairesAbandonnes(const std::string& ADossier, int AProfondeur)
{
  const int fd = ::open(ADossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? 0 : Nettoyer(fd, AProfondeur);
}

namespace
{
// Four marker bytes far beyond any content: access read, access write, deny read, deny write.
constexpr off_t DebutMarquesPartage = 0x7FFFFFFFFFFFFF00;

// A read lock is shared, so several opens can hold the same marker, but it needs a descriptor open
// for reading. The call does not wait. l_pid must be 0 for open-file-description locks.
bool PoserMarque(int AFd, off_t AIndice, short AType, off_t ALongueur = 1)
{
  struct flock f{};
  f.l_type = AType;
  f.l_whence = SEEK_SET;
  f.l_start = DebutMarquesPartage + AIndice;
  f.l_len = ALongueur;
  f.l_pid = 0;
  return ::fcntl(AFd, F_OFD_SETLK, &f) == 0;
}

// Another open description holds the marker.
bool MarqueTenue(int AFd, off_t AIndice)
{
  // Asks whether a write lock would fit: another description's read lock prevents it, while locks
  // of AFd's own description do not count. A query that fails counts as held, so doubt leads to a
  // refusal.
  struct flock f{};
  f.l_type = F_WRLCK;
  f.l_whence = SEEK_SET;
  f.l_start = DebutMarquesPartage + AIndice;
  f.l_len = 1;
  f.l_pid = 0;
  if (::fcntl(AFd, F_OFD_GETLK, &f) != 0) return true;
  return f.l_type != F_UNLCK;
}
}  // namespace

bool VerrouillerPartage(int AFd, const TypePartage& APartage)
{
  // Mark first, then look: of two opens racing, each sees the other's marks.
  bool ok = (!APartage.Lecture || PoserMarque(AFd, 0, F_RDLCK)) && (!APartage.Ecriture || PoserMarque(AFd, 1, F_RDLCK)) &&
            (!APartage.RefusLecture || PoserMarque(AFd, 2, F_RDLCK)) &&
            (!APartage.RefusEcriture || PoserMarque(AFd, 3, F_RDLCK));
  int erreur = errno;
  if (ok)
  {
    // What this open does is checked against what others deny, and the reverse. A reader denying
    // writes marks 0 and 3 and looks at 2 and 1; a later writer marks 1, finds 3 held and gets
    // EBUSY.
    const bool conflit = (APartage.Lecture && MarqueTenue(AFd, 2)) || (APartage.Ecriture && MarqueTenue(AFd, 3)) ||
                         (APartage.RefusLecture && MarqueTenue(AFd, 0)) ||
                         (APartage.RefusEcriture && MarqueTenue(AFd, 1));
    if (!conflit) return true;
    erreur = EBUSY;
  }
  // Clears the four bytes together, including marks an earlier call put on the same description.
  PoserMarque(AFd, 0, F_UNLCK, 4);
  errno = erreur;
  return false;
}

std::int64_t DateModificationNs(const std::string& AChemin)
{
  struct stat s;
  if (::stat(AChemin.c_str(), &s) != 0) return 0;
  return static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
}

// Names are added to what ANoms already holds, in readdir's order, unsorted.
bool Lister(const std::string& AChemin, std::vector<std::string>& ANoms)
{
  DIR* d = ::opendir(AChemin.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d))
  {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    ANoms.emplace_back(e->d_name);
  }
  ::closedir(d);
  return true;
}

std::string CheminExecutable()
{
  char tampon[4096];
  ssize_t n = ::readlink("/proc/self/exe", tampon, sizeof tampon - 1);
  if (n <= 0) return {};
  return std::string(tampon, static_cast<std::size_t>(n));
}
}  // namespace Fichiers

TVerrouFichier::~TVerrouFichier() { Rendre(); }

bool TVerrouFichier::Prendre(const std::string& AChemin, bool ABloquant, unsigned AMode)
{
  // A flock belongs to the open description, so reopening the same file would meet our own lock.
  // The earlier lock is therefore given up first, and stays lost if the new one fails.
  Rendre();
  int fd = ::open(AChemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, AMode);
  if (fd < 0) return false;
  int r;
  do r = ::flock(fd, LOCK_EX | (ABloquant ? 0 : LOCK_NB));
  while (r != 0 && errno == EINTR);
  if (r != 0)
  {
    int e = errno;
    ::close(fd);
    errno = e;
    return false;
  }
  FFd = fd;
  return true;
}

bool TVerrouFichier::Ecrire(std::string_view AContenu)
{
  if (FFd < 0)
  {
    errno = EBADF;
    return false;
  }
  // Emptied first, so a shorter text leaves no tail of the old one; a reader may find the file
  // empty or cut meanwhile.
  if (::ftruncate(FFd, 0) != 0) return false;
  std::size_t fait = 0;
  while (fait < AContenu.size())
  {
    const ssize_t n = ::pwrite(FFd, AContenu.data() + fait, AContenu.size() - fait, static_cast<off_t>(fait));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    fait += static_cast<std::size_t>(n);
  }
  return true;
}

// Closing drops the flock; the file stays on disk. The -1 makes a second call harmless.
void TVerrouFichier::Rendre()
{
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}
