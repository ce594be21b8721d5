/*
 * Opens the channel to the update service over a named local socket, but only when the socket's
 * folders and the process holding it belong to root or to the current user. The transport itself
 * is delegated to the wrapped pipe client; OuvrirCanal adds one check before the connection and
 * one after it. A refusal by either gives EACCES and goes through Refuser, which counts it and
 * logs it when its reason changes.
 */
#include "relay/updates/PointDAttacheClientSvcMaj.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "framework/core/Format.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/JournalSysteme.h"

KV_CLASSE_IMPL(TPointDAttacheClientSvcMaj)

bool DossiersTubeSurs(const std::string& AChemin, uid_t AUtilisateur, std::string& ARaison)
{
  const std::size_t fin = AChemin.rfind('/');
  if (AChemin.empty() || AChemin[0] != '/' || fin == std::string::npos)
  {
    ARaison = Format("chemin relatif %s", {AChemin});
    return false;
  }
  // From the socket's own folder up to the root: each one could let another user put
  // a socket of their own under the expected name.
  std::string dossier = AChemin.substr(0, fin);
  // For "/run/x/sock" the folders examined are "/run/x", "/run", then the empty text, which stands
  // for "/" and ends the walk. The leading slash required above ensures that rfind finds one at
  // each step.
  while (true)
  {
    const std::string d = dossier.empty() ? "/" : dossier;
    struct stat s;
    // lstat does not follow links, so a symbolic link in place of a folder is refused as well.
    if (::lstat(d.c_str(), &s) != 0 || !S_ISDIR(s.st_mode))
    {
      ARaison = Format("dossier %s absent ou remplacé", {d});
      return false;
    }
    if (s.st_uid != 0 && s.st_uid != AUtilisateur)
    {
      ARaison = Format("dossier %s appartenant à l'utilisateur %d", {d, static_cast<int>(s.st_uid)});
      return false;
    }
    // Mode 0775 is refused, while 01777 passes: with the sticky bit, users who own neither the
    // folder nor an entry cannot rename or remove that entry.
    if ((s.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (s.st_mode & S_ISVTX) == 0)
    {
      ARaison = Format("dossier %s modifiable par d'autres utilisateurs", {d});
      return false;
    }
    if (dossier.empty()) return true;
    dossier.resize(dossier.rfind('/'));
  }
}

// The kernel supplies the identity of the peer, so it does not depend on anything the service
// says. ASocket must already be connected.
bool PairTubeAutorise(int ASocket, uid_t AUtilisateur, std::string& ARaison)
{
  ucred cred{};
  socklen_t l = sizeof cred;
  if (::getsockopt(ASocket, SOL_SOCKET, SO_PEERCRED, &cred, &l) != 0)
  {
    ARaison = Format("identité du service illisible (%d)", {errno});
    return false;
  }
  if (cred.uid == 0 || cred.uid == AUtilisateur) return true;
  ARaison = Format("service tenu par le processus %d de l'utilisateur %d", {static_cast<int>(cred.pid), static_cast<int>(cred.uid)});
  return false;
}

// The name is kept beside the pipe because OuvrirCanal derives from it the path to check; both
// must come from the same ANom.
TPointDAttacheClientSvcMaj::TPointDAttacheClientSvcMaj(const std::string& ANom, std::uint32_t AAccesDesire, std::uint32_t AMode)
    : FNom(ANom), FTube(NouveauRef<TPointDAttacheClientTubeNomme>(ANom, AAccesDesire, AMode))
{
}

TPointDAttacheClientSvcMaj::~TPointDAttacheClientSvcMaj() = default;

bool TPointDAttacheClientSvcMaj::Verrouille() { return FTube->Verrouille(); }
void TPointDAttacheClientSvcMaj::DefinirVerrouille(bool AValeur) { FTube->DefinirVerrouille(AValeur); }
std::uint32_t TPointDAttacheClientSvcMaj::Initialiser(TPortTerminaison& APortTerminaison) { return FTube->Initialiser(APortTerminaison); }
std::uint32_t TPointDAttacheClientSvcMaj::Finaliser() { return FTube->Finaliser(); }
bool TPointDAttacheClientSvcMaj::ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal)
{
  return FTube->ValiderOuvertureCanal(ACanal, ANomCanal);
}
std::uint32_t TPointDAttacheClientSvcMaj::FermerCanal(TypeCanal ACanal) { return FTube->FermerCanal(ACanal); }
bool TPointDAttacheClientSvcMaj::EstEnModeMessage() { return FTube->EstEnModeMessage(); }

void TPointDAttacheClientSvcMaj::Refuser(const std::string& ARaison)
{
  // Counts each refusal, including the repeats that are not logged.
  ++FNombreRefus;
  // The reconnection tries again every half-minute: the same refusal is written once.
  if (ARaison == FDerniereRaison) return;
  FDerniereRaison = ARaison;
  EcrireJournalSysteme(program_invocation_short_name, LOG_WARNING,
                       Format("Service de mise à jour refusé sur %s : %s", {FNom, ARaison}));
}

std::uint32_t TPointDAttacheClientSvcMaj::OuvrirCanal(TPortTerminaison& APortTerminaison, const void* APtrOverlapped, TypeCanal& ACanal)
{
  std::string chemin, raison;
  if (!CheminTubeNomme(FNom, chemin)) return EINVAL;
  // No socket: no service, nothing to refuse.
  struct stat s;
  // The system's error, such as ENOENT, goes back as it is, without being counted or logged as a
  // refusal.
  if (::lstat(chemin.c_str(), &s) != 0) return static_cast<std::uint32_t>(errno);
  const uid_t moi = ::geteuid();
  // Checked before connecting: nothing is sent to a name that another user could hold.
  if (!DossiersTubeSurs(chemin, moi, raison))
  {
    Refuser(raison);
    return EACCES;
  }
  const std::uint32_t code = FTube->OuvrirCanal(APortTerminaison, APtrOverlapped, ACanal);
  // A failed opening, or one that gave no channel, has no peer to check: the pipe's code is
  // returned unchanged.
  if (code != 0 || ACanal == CanalAucun) return code;
  if (!PairTubeAutorise(static_cast<int>(ACanal), moi, raison))
  {
    // The connection exists by now, so it is closed here and ACanal reset, lest the caller use a
    // descriptor already closed.
    FTube->FermerCanal(ACanal);
    ACanal = CanalAucun;
    Refuser(raison);
    return EACCES;
  }
  // After a success the same reason counts as new, so a later refusal is logged again.
  FDerniereRaison.clear();
  return 0;
}
