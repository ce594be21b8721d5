/*
 * Appends lines to one file through a descriptor that stays open and locked from one call to the
 * next. EcrireLigne opens again only when the name, the descriptor or the reopening count no
 * longer fits, and Fermer gives up the lock with the descriptor.
 */
#include "framework/application/CacheFormateurFichierTexte.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "framework/core/ReouvertureFichiers.h"

namespace
{
bool EcrireTout(int AFd, std::string_view AOctets)
{
  std::size_t fait = 0;
  while (fait < AOctets.size())
  {
    const ssize_t n = ::write(AFd, AOctets.data() + fait, AOctets.size() - fait);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    fait += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

void TCacheFormateurFichierTexte::Fermer()
{
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FNomFichier.clear();
}

bool TCacheFormateurFichierTexte::EcrireLigne(const std::string& AFichier, std::string_view ATexte)
{
  if (AFichier != FNomFichier || FFd < 0 || FGeneration != GenerationFichiers())
  {
    Fermer();
    // Read before the open, so a request arriving in between makes the next line reopen the file.
    FGeneration = GenerationFichiers();
    const int fd = ::open(AFichier.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
      ::close(fd);
      return false;
    }
    FFd = fd;
    FNomFichier = AFichier;
    struct stat s;
    // Tested once the lock is held, so two processes cannot both find the file empty and write the
    // header.
    if (::fstat(fd, &s) == 0 && s.st_size == 0)
      EcrireTout(FFd, FEntete);
  }
  std::string ligne(ATexte);
  ligne += "\r\n";
  return EcrireTout(FFd, ligne);
}
