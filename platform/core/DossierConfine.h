// Files reached beneath a folder's descriptor and nowhere else. A path is given as its
// parts (no empty part, no "." or "..", no '/'); each is looked up in the descriptor of the
// one before, and no symbolic link is followed at any level, so a folder swapped for a link
// while the call runs cannot lead it out. Done by openat2 (RESOLVE_BENEATH,
// RESOLVE_NO_SYMLINKS); where the kernel lacks it, by a walk of openat(O_NOFOLLOW) one
// part at a time. Failures as in Fichiers: an invalid descriptor or false, errno set;
// ELOOP when a link stands on the way, EINVAL for a part that is not a plain name.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <string_view>

namespace DossierConfine
{
// One open descriptor, closed with its owner.
class TDescripteur
{
public:
  TDescripteur() = default;
  explicit TDescripteur(int AFd) : FFd(AFd) {}
  TDescripteur(TDescripteur&& A) noexcept : FFd(A.FFd) { A.FFd = -1; }
  TDescripteur& operator=(TDescripteur&& A) noexcept;
  TDescripteur(const TDescripteur&) = delete;
  TDescripteur& operator=(const TDescripteur&) = delete;
  ~TDescripteur();
  int Fd() const { return FFd; }
  explicit operator bool() const { return FFd >= 0; }
  // Hands the descriptor over (to fdopendir, for one).
  int Liberer();

private:
  int FFd = -1;
};

// Opens the parts beneath ADossier with AFlags (O_CLOEXEC added; O_CREAT takes AMode).
// No parts: ADossier itself, opened again with AFlags.
TDescripteur Ouvrir(int ADossier, std::span<const std::string> AParties, int AFlags, mode_t AMode = 0);
// The folder of the parts, each missing one created on the way (AMode less the umask);
// opened for reading, so that it can be listed and flushed.
TDescripteur CreerDossiers(int ADossier, std::span<const std::string> AParties, mode_t AMode = 0777);
// Replaces ANom in ADossier all at once: the bytes go to a temporary file beside it, are
// flushed, then the temporary file is renamed over it (renameat) and the folder flushed.
// The new file keeps the old one's mode. A link named ANom is refused (ELOOP); one swapped
// in meanwhile is replaced itself, never written through.
bool EcrireAtomique(int ADossier, const std::string& ANom, std::string_view AOctets);

// Tests: resolve as a kernel without openat2 does.
void SimulerSansOpenat2(bool ASans);
}  // namespace DossierConfine
