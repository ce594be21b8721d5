/*
 * Opens, copies and locks base files and serves their bytes through a stream over a POSIX
 * descriptor. Each opening path turns the open mode into sharing rules, gets a descriptor locked
 * under them, then wraps it in a file stream owned by a binary formatter, so destroying the
 * formatter closes the descriptor and drops its locks. Content that replaces an existing file goes
 * through an atomic write, after a trial open has shown that the sharing of other openers allows
 * it. A refused share has its own exception type, and opens with retry wait for a bounded time
 * shared by the whole process.
 */
#include "framework/database/net/FichierReseau.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "framework/core/Encodage.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Exceptions.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TFluxFichier)
KV_CLASSE_IMPL(TFichierReseau)
KV_CLASSE_IMPL_CREABLE(EFPartageRefuse, &KvCreerException<EFPartageRefuse>)

KV_RESOURCESTRING(FichierReseau_RS_OuvertureImpossible_SS, "Impossible d'ouvrir le fichier \"%s\". %s")
KV_RESOURCESTRING(FichierReseau_RS_PartageRefuse_S, "Le fichier \"%s\" est utilisé par un autre programme.")

namespace
{
// In milliseconds and atomic, since one value serves every open in the process, whichever thread
// makes it.
std::atomic<std::int64_t> s_delaiReessaiMs{3000};

// Ecriture is the access asked for, the Refus flags what other openers are denied. Two opens
// conflict when one asks for what the other denies: two GOF_LectureEcriture opens exclude each
// other, while a GOF_LectureSeule open can join either one.
Fichiers::TypePartage PartageDuMode(TypeModeOuvertureFichier AMode)
{
  Fichiers::TypePartage p;
  switch (AMode)
  {
    case GOF_LectureSeule: break;
    case GOF_LectureEcriture:
      p.Ecriture = true;
      p.RefusEcriture = true;
      break;
    case GOF_LectureEcritureExclusive:
      p.Ecriture = true;
      p.RefusLecture = true;
      p.RefusEcriture = true;
      break;
    // GOF_LectureSeuleExclusive and GOF_Aucun land here: no write access, writers denied. Several
    // such opens coexist, since none of them asks to write.
    default: p.RefusEcriture = true; break;
  }
  return p;
}

// An absolute path keeps naming the same file if the working directory changes later.
// Normalisation is purely textual and follows no symbolic link; on error the path is returned as
// given.
std::string CheminAbsolu(const std::string& AChemin)
{
  std::error_code e;
  auto a = std::filesystem::absolute(AChemin, e);
  return e ? AChemin : a.lexically_normal().string();
}

[[noreturn]] void LeverCreation(const std::string& AChemin)
{
  throw EFCreateError(FichierReseau_RS_CreationImpossible_S, {AChemin});
}

// Opens and marks the file; raises EFPartageRefuse or EFOpenError.
int OuvrirPartage(const std::string& AChemin, TypeModeOuvertureFichier AMode, bool ACreer)
{
  const Fichiers::TypePartage p = PartageDuMode(AMode);
  // There is no O_TRUNC, because the locks are not yet held and another opener may be using the
  // content. O_CLOEXEC keeps a launched program from inheriting the descriptor, which would hold
  // the locks after this process closes it.
  int drapeaux = (p.Ecriture ? O_RDWR : O_RDONLY) | O_CLOEXEC | (ACreer ? O_CREAT : 0);
  int fd = ::open(AChemin.c_str(), drapeaux, 0666);
  if (fd < 0) throw EFOpenError(FichierReseau_RS_OuvertureImpossible_SS, {AChemin, MessageErreurSysteme(errno)});
  if (!Fichiers::VerrouillerPartage(fd, p))
  {
    // Saved first because close may overwrite errno, which selects the exception below.
    const int erreur = errno;
    ::close(fd);
    if (erreur == EBUSY) throw EFPartageRefuse(FichierReseau_RS_PartageRefuse_S, {AChemin});
    throw EFOpenError(FichierReseau_RS_OuvertureImpossible_SS, {AChemin, MessageErreurSysteme(erreur)});
  }
  return fd;
}
}  // namespace

// --- TFluxFichier

TFluxFichier::TFluxFichier(int AFd, std::string AChemin) : FFd(AFd), FChemin(std::move(AChemin)) {}

TFluxFichier::~TFluxFichier()
{
  if (FFd >= 0) ::close(FFd);
}

// Loops because read may return fewer bytes than asked. End of file and an error both end the
// loop, so a result below ACount is the only sign of either.
std::int64_t TFluxFichier::Read(void* ABuffer, std::int64_t ACount)
{
  std::int64_t fait = 0;
  while (fait < ACount)
  {
    ssize_t n = ::read(FFd, static_cast<char*>(ABuffer) + fait, static_cast<std::size_t>(ACount - fait));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    fait += n;
  }
  return fait;
}

std::int64_t TFluxFichier::Write(const void* ABuffer, std::int64_t ACount)
{
  std::int64_t fait = 0;
  while (fait < ACount)
  {
    ssize_t n = ::write(FFd, static_cast<const char*>(ABuffer) + fait, static_cast<std::size_t>(ACount - fait));
    // A signal interrupted the call before anything was written: the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    fait += n;
  }
  return fait;
}

std::int64_t TFluxFichier::Seek(std::int64_t AOffset, TSeekOrigin AOrigin)
{
  const int origine = AOrigin == soBeginning ? SEEK_SET : AOrigin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(FFd, static_cast<off_t>(AOffset), origine);
  if (r < 0) throw EStreamError(FichierReseau_RS_OuvertureImpossible_SS, {FChemin, MessageErreurSysteme(errno)});
  return r;
}

std::int64_t TFluxFichier::GetSize()
{
  struct stat s;
  if (::fstat(FFd, &s) != 0) throw EStreamError(FichierReseau_RS_OuvertureImpossible_SS, {FChemin, MessageErreurSysteme(errno)});
  return s.st_size;
}

void TFluxFichier::SetSize(std::int64_t ASize)
{
  if (::ftruncate(FFd, static_cast<off_t>(ASize)) != 0)
    throw EWriteError(FichierReseau_RS_OuvertureImpossible_SS, {FChemin, MessageErreurSysteme(errno)});
  // ftruncate leaves the offset alone. Cutting to 300 bytes with the position at 500 would make
  // the next write leave a gap of zeros from 300 to 500, so the position returns to 300.
  if (Position() > ASize) Seek(ASize, soBeginning);
}

bool TFluxFichier::Flush() { return ::fsync(FFd) == 0; }

// Device and inode together identify a file. The result turns false once the path is deleted or
// another file is renamed over it, even though the descriptor still reads the old content.
bool TFluxFichier::Accessible()
{
  struct stat ouvert, chemin;
  if (::fstat(FFd, &ouvert) != 0) return false;
  if (::stat(FChemin.c_str(), &chemin) != 0) return false;
  return ouvert.st_dev == chemin.st_dev && ouvert.st_ino == chemin.st_ino;
}

// Takes ownership of AFd and keeps the path. Closing the old descriptor also gives up its locks,
// so AFd must already carry its own if the file is to stay locked throughout. Passing the current
// descriptor again closes nothing.
void TFluxFichier::Remplacer(int AFd)
{
  if (FFd >= 0 && FFd != AFd) ::close(FFd);
  FFd = AFd;
}

// --- TFichierReseau

std::chrono::milliseconds TFichierReseau::DelaiReessai() { return std::chrono::milliseconds(s_delaiReessaiMs.load()); }

void TFichierReseau::DefinirDelaiReessai(std::chrono::milliseconds ADelai) { s_delaiReessaiMs = ADelai.count(); }

TFichierReseau::TFichierReseau(TStream* AFlux, bool ALibererFlux)
    : TObjetInterfacable(false), FFormateur(Nouveau<TBinaryFormatter>(AFlux, ALibererFlux, TEncoding::UTF8()))
{
}

TFichierReseau::TFichierReseau(const std::string& ANomFichier, TypeModeOuvertureFichier AMode, bool ACreerSiAbsent,
                               bool ARemplacer, bool AReessayer)
    : TObjetInterfacable(false)
{
  Ouvrir(ANomFichier, AMode, ACreerSiAbsent, ARemplacer, AReessayer);
}

TFichierReseau::TFichierReseau(TFichierReseau& ASource, const std::string& ANomFichier, TypeModeOuvertureFichier AMode,
                               bool ACreerSiAbsent, bool ARemplacer, bool AReessayer)
    : TObjetInterfacable(false), FMode(AMode)
{
  TStream* source = ASource.Flux();
  // An absent or empty source has nothing to copy and takes the ordinary open at the end.
  if (source && source->GetSize() > 0)
  {
    // The copy appears under its name only once complete.
    const std::string chemin = CheminAbsolu(ANomFichier);
    if (!Fichiers::Existe(chemin) && !ACreerSiAbsent) LeverCreation(chemin);
    const auto barre = chemin.find_last_of('/');
    if (barre != std::string::npos && barre > 0 && !Fichiers::CreerDossiers(chemin.substr(0, barre)))
      LeverCreation(chemin);
    if (Fichiers::Existe(chemin))
    {
      // Another opener's sharing must allow this open before the old content goes.
      int fd = OuvrirPartage(chemin, AMode, false);
      ::close(fd);
    }
    // The source stream stays in use by its owner, so its position is put back after the copy,
    // whether or not that succeeded.
    const std::int64_t position = source->Position();
    int fd = -1;
    std::string erreur;
    const bool ok = Fichiers::EcrireAtomique(
        chemin,
        [&](int AFd) {
          try
          {
            source->SetPosition(0);
            TBytes bloc;
            std::int64_t restant = source->GetSize();
            while (restant > 0)
            {
              // Blocks of at most 1 MiB bound the memory used: 2.5 MiB goes out as 1, 1 and 0.5.
              const std::int64_t n = std::min<std::int64_t>(restant, 1 << 20);
              source->LireOctets(bloc, n);
              if (!Fichiers::EcrireTout(AFd, bloc.data(), bloc.size())) return false;
              restant -= n;
            }
            // The same descriptor becomes the new file's stream, which must start at the
            // beginning.
            return ::lseek(AFd, 0, SEEK_SET) == 0;
          }
          catch (const std::exception& E)
          {
            // The failure leaves the callback as false, and the text is kept for the exception
            // raised after the position is restored.
            erreur = E.what();
            errno = EIO;
            return false;
          }
        },
        &fd, [&](int AFd) { return Fichiers::VerrouillerPartage(AFd, PartageDuMode(AMode)); });
    source->SetPosition(position);
    if (!ok)
      throw EFCreateError(FichierReseau_RS_OuvertureImpossible_SS,
                          {chemin, erreur.empty() ? MessageErreurSysteme(errno) : erreur});
    FFormateur.reset(Nouveau<TBinaryFormatter>(new TFluxFichier(fd, chemin), true, TEncoding::UTF8()));
    return;
  }
  Ouvrir(ANomFichier, AMode, ACreerSiAbsent, ARemplacer, AReessayer);
}

TFichierReseau::~TFichierReseau() = default;

void TFichierReseau::Ouvrir(const std::string& ANomFichier, TypeModeOuvertureFichier AMode, bool ACreerSiAbsent,
                            bool ARemplacer, bool AReessayer)
{
  FMode = AMode;
  const std::string chemin = CheminAbsolu(ANomFichier);
  const bool existe = Fichiers::Existe(chemin);
  if (!existe)
  {
    if (!ACreerSiAbsent) LeverCreation(chemin);
    const auto barre = chemin.find_last_of('/');
    if (barre != std::string::npos && barre > 0 && !Fichiers::CreerDossiers(chemin.substr(0, barre)))
      LeverCreation(chemin);
  }
  // Set once, before the first attempt, so failures do not extend it. One attempt is made even
  // with a zero delay.
  const auto limite = std::chrono::steady_clock::now() + DelaiReessai();
  for (;;)
  {
    try
    {
      int fd;
      if (existe && ARemplacer)
      {
        // Another opener's sharing must allow this open; then the empty file takes
        // the name at once, the old content staying whole until then.
        int ancien = OuvrirPartage(chemin, AMode, false);
        ::close(ancien);
        fd = -1;
        if (!Fichiers::EcrireAtomique(
                chemin, [](int) { return true; }, &fd,
                [&](int AFd) { return Fichiers::VerrouillerPartage(AFd, PartageDuMode(AMode)); }))
          LeverCreation(chemin);
      }
      else
        fd = OuvrirPartage(chemin, AMode, !existe);
      FFormateur.reset(Nouveau<TBinaryFormatter>(new TFluxFichier(fd, chemin), true, TEncoding::UTF8()));
      return;
    }
    catch (const EStreamError&)
    {
      // A file held by another opener may be released meanwhile.
      if (!AReessayer || std::chrono::steady_clock::now() >= limite) throw;
    }
    // Reached only after a failure that may be retried. With the default 3000 ms, a pause of 20 ms
    // allows about 150 attempts at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The two formatter interfaces are answered by the inner formatter, so a caller can use this
// object as one; other identifiers go to the base class.
bool TFichierReseau::TryGetInterface(const TGUID& AIID, void** AObj)
{
  if (FFormateur && (AIID == IFormatter::IID || AIID == IBinaryFormatter::IID))
    return FFormateur->TryGetInterface(AIID, AObj);
  return TObjetInterfacable::TryGetInterface(AIID, AObj);
}

// Gives a descriptor opened elsewhere the same rules as an open made here, so a replacement file
// can be locked like the one it replaces.
bool VerrouillerSelonMode(int AFd, TypeModeOuvertureFichier AMode)
{
  return Fichiers::VerrouillerPartage(AFd, PartageDuMode(AMode));
}

TStream* TFichierReseau::Flux() const { return FFormateur ? FFormateur->GetStream() : nullptr; }

TFluxFichier* TFichierReseau::FluxFichier() const { return dynamic_cast<TFluxFichier*>(Flux()); }

// False over a stream that is not a file, as well as when the path no longer names the open file.
bool TFichierReseau::FichierAccessible()
{
  TFluxFichier* f = FluxFichier();
  return f && f->Accessible();
}
