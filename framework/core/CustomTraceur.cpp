/*
 * Writes trace lines to a stream the tracer owns: a locked file, or memory when no file can be
 * used. The static entry points test for a null tracer, then call virtual methods that a derived
 * class can replace. By default paragraph starts and attributes both end in FaireTracerChaine,
 * which numbers, dates and indents the text, writes it, then fires the change event.
 */
#include "framework/core/CustomTraceur.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "framework/core/Dates.h"
#include "framework/core/Flux.h"
#include "framework/core/ObjetInterfacable.h"

KV_CLASSE_IMPL(TCustomTraceur)

namespace
{
// The traceur's file, appended to.
class TFluxFichierTrace : public TStream
{
public:
  // Takes over an open descriptor; closing it in the destructor also releases the flock lock taken
  // by TCustomTraceur.
  explicit TFluxFichierTrace(int AFd) : FFd(AFd) {}
  ~TFluxFichierTrace() override { ::close(FFd); }
  std::int64_t Read(void* ABuffer, std::int64_t ACount) override
  {
    const ssize_t n = ::read(FFd, ABuffer, static_cast<std::size_t>(ACount));
    return n < 0 ? 0 : n;
  }
  std::int64_t Write(const void* ABuffer, std::int64_t ACount) override
  {
    const ssize_t n = ::write(FFd, ABuffer, static_cast<std::size_t>(ACount));
    return n < 0 ? 0 : n;
  }
  std::int64_t Seek(std::int64_t AOffset, TSeekOrigin AOrigin) override
  {
    const int d = AOrigin == soBeginning ? SEEK_SET : AOrigin == soCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(FFd, AOffset, d);
  }

private:
  int FFd;
};
}  // namespace

TCustomTraceur::TCustomTraceur(const std::string& ANomFichier)
{
  if (!ANomFichier.empty())
  {
    // Owner-only: traces of exchanges may hold addresses and server replies. A second
    // writer gets the lock refused.
    const int fd = ::open(ANomFichier.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a busy file fail at once instead of blocking; the trace then goes to memory.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
    {
      // A file left by an older version loses what others could read.
      struct stat etat;
      // The mode given to open counts only at creation, so an existing file is tightened here if
      // this user owns it: 0644 & 077 is 044, not zero.
      if (::fstat(fd, &etat) == 0 && etat.st_uid == ::geteuid() && (etat.st_mode & 077) != 0) ::fchmod(fd, 0600);
      FStream = new TFluxFichierTrace(fd);
      // The file is opened without O_APPEND, so without this seek new lines would overwrite the
      // old ones.
      FStream->Seek(0, soEnd);
      return;
    }
    if (fd >= 0) ::close(fd);
  }
  // No file, or one that cannot be opened: the trace is kept in memory.
  FStream = new TMemoryStream();
}

TCustomTraceur::~TCustomTraceur()
{
  if (FStream) DetruireObjet(FStream);
}

std::string TCustomTraceur::TracerChaine(TCustomTraceur* T, const std::string& AChaine)
{
  return T ? T->FaireTracerChaine(AChaine) : std::string();
}

std::string TCustomTraceur::TracerChaine(TCustomTraceur* T, std::string_view AFormat, TArgs AArgs)
{
  // Tested before Format, so an inactive tracer does not build the text.
  if (!T || !T->FActif) return {};
  return T->FaireTracerChaine(Format(AFormat, AArgs));
}

std::string TCustomTraceur::TracerDebutParagraphe(TCustomTraceur* T, std::int32_t ATypeParagraphe,
                                                  const std::string& ANom)
{
  return T ? T->FaireTracerDebutParagraphe(ATypeParagraphe, ANom) : std::string();
}

std::string TCustomTraceur::TracerFinParagraphe(TCustomTraceur* T, std::int32_t ATypeParagraphe)
{
  return T ? T->FaireTracerFinParagraphe(ATypeParagraphe) : std::string();
}

std::string TCustomTraceur::TracerAttribut(TCustomTraceur* T, const std::string& ANom, const std::string& AValeur)
{
  return T ? T->FaireTracerAttribut(ANom, AValeur) : std::string();
}

std::string TCustomTraceur::FaireTracerDebutParagraphe(std::int32_t, const std::string& ANom)
{
  return FaireTracerChaine(ANom);
}

std::string TCustomTraceur::FaireTracerFinParagraphe(std::int32_t) { return {}; }

std::string TCustomTraceur::FaireTracerAttribut(const std::string& ANom, const std::string& AValeur)
{
  return FaireTracerChaine(ANom + " = " + AValeur);
}

std::string TCustomTraceur::FaireTracerChaine(const std::string& AChaine)
{
  if (!FActif || AChaine.empty()) return {};
  ++FLigneCourante;
  std::string ligne;
  if (FAvecNumerosDeLigne) ligne += Format("[ %5d ] ", {FLigneCourante});
  if (FAvecDateEtHeure) ligne += MaintenantLocalEnTexte(true, false) + " | ";
  const std::string marge(static_cast<std::size_t>(FIndentation) * static_cast<std::size_t>(FTailleIndent), ' ');
  std::string texte = marge;
  for (std::size_t i = 0; i < AChaine.size(); ++i)
  {
    texte += AChaine[i];
    // The margin is repeated after each CR LF pair inside the text; continuation lines get no
    // number or date.
    if (AChaine[i] == '\n' && i > 0 && AChaine[i - 1] == '\r') texte += marge;
  }
  ligne += texte + "\r\n";
  if (FStream)
  {
    // A file opened at its end is at position 0 only when empty, so reopening it does not add a
    // second UTF-8 byte order mark.
    if (FStream->Position() == 0)
    {
      static constexpr unsigned char bom[] = {0xEF, 0xBB, 0xBF};
      FStream->Write(bom, 3);
    }
    FStream->Write(ligne.data(), static_cast<std::int64_t>(ligne.size()));
    if (FOnTraceChangeEvent) FOnTraceChangeEvent(this, ligne);
  }
  return ligne;
}
