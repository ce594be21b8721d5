#include "framework/transport/VerificationTubeLocal.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "framework/core/Format.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/JournalSysteme.h"

KV_CLASSE_IMPL(TPointDAttacheClientTubeNommeVerifie)

namespace
{
// One folder: owned by root or AUtilisateur, not writable by group or others (unless
// sticky when ASticky).
bool DossierSur(const std::string& ADossier, uid_t AUtilisateur, bool ASticky, std::string& ARaison)
{
  const std::string d = ADossier.empty() ? "/" : ADossier;
  struct stat s;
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
  if ((s.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (!ASticky || (s.st_mode & S_ISVTX) == 0))
  {
    ARaison = Format("dossier %s modifiable par d'autres utilisateurs", {d});
    return false;
  }
  return true;
}

// From ADossier up to the root.
bool DossiersSurs(std::string ADossier, uid_t AUtilisateur, bool ASticky, std::string& ARaison)
{
  while (true)
  {
    if (!DossierSur(ADossier, AUtilisateur, ASticky, ARaison)) return false;
    if (ADossier.empty()) return true;
    ADossier.resize(ADossier.rfind('/'));
  }
}

bool LirePair(int ASocket, ucred& ACred, std::string& ARaison)
{
  socklen_t l = sizeof ACred;
  if (::getsockopt(ASocket, SOL_SOCKET, SO_PEERCRED, &ACred, &l) == 0) return true;
  ARaison = Format("identité du service illisible (%d)", {errno});
  return false;
}
}  // namespace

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
  return DossiersSurs(AChemin.substr(0, fin), AUtilisateur, true, ARaison);
}

bool PairTubeAutorise(int ASocket, uid_t AUtilisateur, std::string& ARaison)
{
  ucred cred{};
  if (!LirePair(ASocket, cred, ARaison)) return false;
  if (cred.uid == 0 || cred.uid == AUtilisateur) return true;
  ARaison = Format("service tenu par le processus %d de l'utilisateur %d", {static_cast<int>(cred.pid), static_cast<int>(cred.uid)});
  return false;
}

bool PairTubeProprietaireAutorise(int ASocket, const std::string& AChemin, uid_t AUtilisateur, std::string& ARaison)
{
  ucred cred{};
  if (!LirePair(ASocket, cred, ARaison)) return false;
  if (cred.uid == 0 || cred.uid == AUtilisateur) return true;
  const std::string refus =
      Format("service tenu par le processus %d de l'utilisateur %d", {static_cast<int>(cred.pid), static_cast<int>(cred.uid)});
  const std::size_t fin = AChemin.rfind('/');
  if (AChemin.empty() || AChemin[0] != '/' || fin == std::string::npos || fin == 0)
  {
    ARaison = refus;
    return false;
  }
  const std::string dossier = AChemin.substr(0, fin);
  struct stat s;
  if (::lstat(dossier.c_str(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != cred.uid ||
      (s.st_mode & (S_IWGRP | S_IWOTH)) != 0)
  {
    ARaison = refus;
    return false;
  }
  // Only root or our user may write in the folder that holds it: otherwise another user
  // could have made that folder under the expected name (a sticky folder, like /tmp, does
  // not stop a name that does not exist yet). Higher up, a sticky folder keeps the folders
  // of root or our user in place.
  const std::string parent = dossier.substr(0, dossier.rfind('/'));
  std::string raison;
  if (!DossierSur(parent, AUtilisateur, false, raison) ||
      (!parent.empty() && !DossiersSurs(parent.substr(0, parent.rfind('/')), AUtilisateur, true, raison)))
  {
    ARaison = refus + " (" + raison + ")";
    return false;
  }
  return true;
}

TPointDAttacheClientTubeNommeVerifie::TPointDAttacheClientTubeNommeVerifie(const std::string& ANom, std::uint32_t AAccesDesire,
                                                                           std::uint32_t AMode, const std::string& ADossierExecution)
    : FNom(ANom), FDossierExecution(ADossierExecution),
      FTube(NouveauRef<TPointDAttacheClientTubeNomme>(ANom, AAccesDesire, AMode, ADossierExecution))
{
}

TPointDAttacheClientTubeNommeVerifie::~TPointDAttacheClientTubeNommeVerifie() = default;

bool TPointDAttacheClientTubeNommeVerifie::Verrouille() { return FTube->Verrouille(); }
void TPointDAttacheClientTubeNommeVerifie::DefinirVerrouille(bool AValeur) { FTube->DefinirVerrouille(AValeur); }
std::uint32_t TPointDAttacheClientTubeNommeVerifie::Finaliser() { return FTube->Finaliser(); }
bool TPointDAttacheClientTubeNommeVerifie::ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal)
{
  return FTube->ValiderOuvertureCanal(ACanal, ANomCanal);
}
std::uint32_t TPointDAttacheClientTubeNommeVerifie::FermerCanal(TypeCanal ACanal) { return FTube->FermerCanal(ACanal); }
bool TPointDAttacheClientTubeNommeVerifie::EstEnModeMessage() { return FTube->EstEnModeMessage(); }

std::uint32_t TPointDAttacheClientTubeNommeVerifie::InitialiserSurReacteur(int& AEcoute) { return FTube->InitialiserSurReacteur(AEcoute); }

std::uint32_t TPointDAttacheClientTubeNommeVerifie::OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours)
{
  const std::uint32_t code = FTube->OuvrirCanalSurReacteur(ACanal, AEnCours);
  if (code != 0 || ACanal == CanalAucun) return code;
  return Verifier(ACanal);
}

std::uint32_t TPointDAttacheClientTubeNommeVerifie::Verifier(TypeCanal& ACanal)
{
  std::string chemin, raison;
  if (CheminTubeNomme(FNom, chemin, FDossierExecution) &&
      PairTubeProprietaireAutorise(static_cast<int>(ACanal), chemin, ::geteuid(), raison))
  {
    FDerniereRaison.clear();
    return 0;
  }
  FTube->FermerCanal(ACanal);
  ACanal = CanalAucun;
  ++FNombreRefus;
  if (raison.empty()) raison = "nom de tube invalide";
  // The console retries every few seconds: the same refusal is written once.
  if (raison != FDerniereRaison)
    EcrireJournalSysteme(program_invocation_short_name, LOG_WARNING, Format("Serveur refusé sur %s : %s", {FNom, raison}));
  FDerniereRaison = raison;
  return EACCES;
}
