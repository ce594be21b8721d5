/*
 * Wraps a named-pipe client end and adds checks around the opening of a channel. Most calls go
 * straight to FTube; OuvrirCanalSurReacteur goes through OuvrirVerifie, which examines the
 * socket's folders, connects, then examines the process at the other end. A failed check goes to
 * Refuser and comes back as EACCES with no channel left open. Return codes are errno values, 0 for
 * success.
 */
#include "framework/updates/PointDAttacheClientSvcMaj.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "framework/core/Format.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "framework/transport/VerificationTubeLocal.h"
#include "platform/core/JournalSysteme.h"

KV_CLASSE_IMPL(TPointDAttacheClientSvcMaj)

KV_RESOURCESTRING(PointDAttacheClientSvcMaj_RS_Service_DSS, "demandé par le service de mise à jour (processus %d, compte %s, %s)")

TPointDAttacheClientSvcMaj::TPointDAttacheClientSvcMaj(const std::string& ANom, std::uint32_t AAccesDesire, std::uint32_t AMode)
    : FNom(ANom), FTube(NouveauRef<TPointDAttacheClientTubeNomme>(ANom, AAccesDesire, AMode))
{
}

TPointDAttacheClientSvcMaj::~TPointDAttacheClientSvcMaj() = default;

bool TPointDAttacheClientSvcMaj::Verrouille() { return FTube->Verrouille(); }
void TPointDAttacheClientSvcMaj::DefinirVerrouille(bool AValeur) { FTube->DefinirVerrouille(AValeur); }
std::uint32_t TPointDAttacheClientSvcMaj::Finaliser() { return FTube->Finaliser(); }
bool TPointDAttacheClientSvcMaj::ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal)
{
  return FTube->ValiderOuvertureCanal(ACanal, ANomCanal);
}
std::uint32_t TPointDAttacheClientSvcMaj::FermerCanal(TypeCanal ACanal) { return FTube->FermerCanal(ACanal); }
bool TPointDAttacheClientSvcMaj::EstEnModeMessage() { return FTube->EstEnModeMessage(); }

void TPointDAttacheClientSvcMaj::Refuser(const std::string& ARaison)
{
  // Counts every refusal, including the repeated ones that the journal leaves out.
  ++FNombreRefus;
  // The reconnection tries again every half-minute: the same refusal is written once.
  if (ARaison == FDerniereRaison) return;
  FDerniereRaison = ARaison;
  EcrireJournalSysteme(program_invocation_short_name, LOG_WARNING,
                       Format("Service de mise à jour refusé sur %s : %s", {FNom, ARaison}));
}

std::uint32_t TPointDAttacheClientSvcMaj::InitialiserSurReacteur(int& AEcoute) { return FTube->InitialiserSurReacteur(AEcoute); }

std::uint32_t TPointDAttacheClientSvcMaj::OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours)
{
  // Set first, because the checks may return before the pipe's own opening has written it.
  AEnCours = false;
  return OuvrirVerifie(ACanal, [&] { return FTube->OuvrirCanalSurReacteur(ACanal, AEnCours); });
}

template <class F>
std::uint32_t TPointDAttacheClientSvcMaj::OuvrirVerifie(TypeCanal& ACanal, F&& AOuvrir)
{
  std::string chemin, raison;
  if (!CheminTubeNomme(FNom, chemin)) return EINVAL;
  // No socket: no service, nothing to refuse.
  struct stat s;
  // lstat looks at the name itself and does not follow a symbolic link. Its errno, ENOENT for an
  // absent service, goes back without counting as a refusal.
  if (::lstat(chemin.c_str(), &s) != 0) return static_cast<std::uint32_t>(errno);
  const uid_t moi = ::geteuid();
  // Checked before connecting: nothing is sent to a name that another user could hold.
  if (!DossiersTubeSurs(chemin, moi, raison))
  {
    Refuser(raison);
    return EACCES;
  }
  const std::uint32_t code = AOuvrir();
  // A failed opening, or one that gave no channel, has no peer to examine; the code is passed on
  // as it is.
  if (code != 0 || ACanal == CanalAucun) return code;
  // The peer can be identified only once connected, so this check follows the opening and comes
  // before the channel reaches the caller.
  if (!PairTubeAutorise(static_cast<int>(ACanal), moi, raison))
  {
    FTube->FermerCanal(ACanal);
    // The descriptor is closed by now; resetting it keeps the caller from using or closing a
    // number the system may give to another file.
    ACanal = CanalAucun;
    Refuser(raison);
    return EACCES;
  }
  // After a success, the same reason is news again and will be written to the journal.
  FDerniereRaison.clear();
  ucred pair{};
  socklen_t taille = sizeof pair;
  // The description is informative: if the kernel gives no credentials, the channel still opens
  // and the previous text stays.
  if (::getsockopt(static_cast<int>(ACanal), SOL_SOCKET, SO_PEERCRED, &pair, &taille) == 0)
  {
    // An identifier without an account entry gives null; the number is then shown in place of the
    // name.
    const passwd* compte = ::getpwuid(pair.uid);
    FDescriptionService = Format(LoadResString(PointDAttacheClientSvcMaj_RS_Service_DSS),
                                 {static_cast<std::int64_t>(pair.pid), compte ? std::string(compte->pw_name) : std::to_string(pair.uid),
                                  chemin});
  }
  return 0;
}
