#include "platform/core/DossierConfine.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/core/Fichiers.h"

namespace DossierConfine
{
namespace
{
std::atomic<bool> g_SansOpenat2{false};
// Learnt at the first ENOSYS: the kernel will not grow it meanwhile.
std::atomic<bool> g_Openat2Absent{false};

bool PartieValide(const std::string& APartie)
{
  return !APartie.empty() && APartie != "." && APartie != ".." && APartie.find('/') == std::string::npos &&
         APartie.find('\0') == std::string::npos;
}

bool PartiesValides(std::span<const std::string> AParties)
{
  for (const std::string& p : AParties)
    if (!PartieValide(p)) return false;
  return true;
}

int Fermer(int AFd)
{
  const int erreur = errno;
  ::close(AFd);
  errno = erreur;
  return -1;
}

// openat with O_NOFOLLOW says ENOTDIR for a link asked as a folder: tell a link (ELOOP)
// from a real non-folder. Only the error is chosen here; nothing is opened by this name.
void NommerErreur(int ADossier, const std::string& ANom)
{
  const int erreur = errno;
  struct stat st{};
  if ((erreur == ENOTDIR || erreur == ELOOP) && ::fstatat(ADossier, ANom.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(st.st_mode))
    errno = ELOOP;
  else
    errno = erreur;
}

// Each part looked up in the descriptor of the one before, never through a link.
int OuvrirPasAPas(int ADossier, std::span<const std::string> AParties, int AFlags, mode_t AMode)
{
  if (AParties.empty()) return ::openat(ADossier, ".", AFlags | O_CLOEXEC);
  TDescripteur courant;
  int dossier = ADossier;
  for (std::size_t i = 0; i + 1 < AParties.size(); ++i)
  {
    const int fd = ::openat(dossier, AParties[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
      NommerErreur(dossier, AParties[i]);
      return -1;
    }
    courant = TDescripteur(fd);
    dossier = fd;
  }
  const std::string& nom = AParties.back();
  const int fd = ::openat(dossier, nom.c_str(), AFlags | O_NOFOLLOW | O_CLOEXEC, AMode);
  if (fd < 0)
  {
    NommerErreur(dossier, nom);
    return -1;
  }
  // O_PATH with O_NOFOLLOW opens a link itself.
  struct stat st{};
  if ((AFlags & O_PATH) && (::fstat(fd, &st) != 0 || S_ISLNK(st.st_mode)))
  {
    if (S_ISLNK(st.st_mode)) errno = ELOOP;
    return Fermer(fd);
  }
  return fd;
}

// -1 with ENOSYS where the kernel lacks openat2.
int Openat2(int ADossier, std::span<const std::string> AParties, int AFlags, mode_t AMode)
{
  std::string relatif;
  for (const std::string& p : AParties) relatif += (relatif.empty() ? "" : "/") + p;
  if (relatif.empty()) relatif = ".";
  open_how comment{};
  // Without O_NOFOLLOW: a last part that is a link then fails as any other (ELOOP).
  comment.flags = static_cast<std::uint64_t>((AFlags & ~O_NOFOLLOW) | O_CLOEXEC);
  comment.mode = (AFlags & O_CREAT) ? AMode : 0;
  comment.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_SYMLINKS;
  for (int essais = 0;; ++essais)
  {
    const long fd = ::syscall(SYS_openat2, ADossier, relatif.c_str(), &comment, sizeof comment);
    // EAGAIN: a rename raced the lookup; the kernel asks for another try.
    if (fd < 0 && (errno == EINTR || (errno == EAGAIN && essais < 8))) continue;
    return static_cast<int>(fd);
  }
}
}  // namespace

TDescripteur& TDescripteur::operator=(TDescripteur&& A) noexcept
{
  if (this != &A)
  {
    if (FFd >= 0) ::close(FFd);
    FFd = A.FFd;
    A.FFd = -1;
  }
  return *this;
}

TDescripteur::~TDescripteur()
{
  if (FFd >= 0) ::close(FFd);
}

int TDescripteur::Liberer()
{
  const int fd = FFd;
  FFd = -1;
  return fd;
}

void SimulerSansOpenat2(bool ASans) { g_SansOpenat2 = ASans; }

TDescripteur Ouvrir(int ADossier, std::span<const std::string> AParties, int AFlags, mode_t AMode)
{
  if (!PartiesValides(AParties))
  {
    errno = EINVAL;
    return {};
  }
  if (!g_SansOpenat2 && !g_Openat2Absent)
  {
    const int fd = Openat2(ADossier, AParties, AFlags, AMode);
    if (fd >= 0 || errno != ENOSYS) return TDescripteur(fd);
    g_Openat2Absent = true;
  }
  return TDescripteur(OuvrirPasAPas(ADossier, AParties, AFlags, AMode));
}

TDescripteur CreerDossiers(int ADossier, std::span<const std::string> AParties, mode_t AMode)
{
  if (!PartiesValides(AParties))
  {
    errno = EINVAL;
    return {};
  }
  // Created one part at a time: each mkdirat in the descriptor just opened.
  TDescripteur courant;
  int dossier = ADossier;
  for (const std::string& p : AParties)
  {
    int fd = ::openat(dossier, p.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
    {
      if (::mkdirat(dossier, p.c_str(), AMode) != 0 && errno != EEXIST) return {};
      fd = ::openat(dossier, p.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
    {
      NommerErreur(dossier, p);
      return {};
    }
    courant = TDescripteur(fd);
    dossier = fd;
  }
  return TDescripteur(::openat(dossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool EcrireAtomique(int ADossier, const std::string& ANom, std::string_view AOctets)
{
  if (!PartieValide(ANom))
  {
    errno = EINVAL;
    return false;
  }
  struct stat ancien{};
  const bool remplace = ::fstatat(ADossier, ANom.c_str(), &ancien, AT_SYMLINK_NOFOLLOW) == 0;
  if (remplace && S_ISLNK(ancien.st_mode))
  {
    errno = ELOOP;
    return false;
  }
  // A new file takes the umask's mode by itself; a replaced one its own, set before any byte.
  std::string temporaire;
  const int fd = Fichiers::CreerTemporaireAtomique(ADossier, ANom, remplace ? 0600 : 0666, temporaire);
  if (fd < 0) return false;
  bool ok = !remplace || ::fchmod(fd, ancien.st_mode & 07777) == 0;
  ok = ok && Fichiers::EcrireTout(fd, AOctets.data(), AOctets.size());
  ok = ok && ::fsync(fd) == 0;
  ok = ok && ::renameat(ADossier, temporaire.c_str(), ADossier, ANom.c_str()) == 0;
  const int erreur = errno;
  ::close(fd);
  if (!ok)
  {
    ::unlinkat(ADossier, temporaire.c_str(), 0);
    errno = erreur;
    return false;
  }
  // The rename itself must reach the disk too.
  const int dossier = ::openat(ADossier, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dossier >= 0)
  {
    ::fsync(dossier);
    ::close(dossier);
  }
  return true;
}
}  // namespace DossierConfine
