/*
 * Carries pipe-style names over Unix-domain sockets, for the listening side and the calling side.
 * Both turn the name into a path through CheminTubeNomme, so they meet only if they use the same
 * runtime folder and the same socket type. The server clears a leftover socket file, binds, sets
 * the file's access and listens; each accepted client must then pass the credential check in
 * ValiderOuvertureCanal before it is named. The inode and change time recorded by Ecouter let
 * Finaliser and LibererNom remove that very file and no successor's. The client connects once per
 * initialisation.
 */
#include "framework/transport/PointDAttacheTubesNommes.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/core/Format.h"
#include "framework/core/SystemeHote.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/JournalSysteme.h"

KV_CLASSE_IMPL(TPointDAttacheServeurTubesNommes)
KV_CLASSE_IMPL(TPointDAttacheClientTubeNomme)

namespace
{
constexpr char PrefixeTube[] = "\\\\.\\pipe\\";

// Fills the address only when the path and its final NUL both fit. With the 108-byte sun_path of
// Linux, 107 characters pass and 108 are refused.
bool AdresseUnix(const std::string& AChemin, sockaddr_un& AAdresse)
{
  std::memset(&AAdresse, 0, sizeof AAdresse);
  AAdresse.sun_family = AF_UNIX;
  if (AChemin.size() >= sizeof AAdresse.sun_path) return false;
  std::memcpy(AAdresse.sun_path, AChemin.c_str(), AChemin.size() + 1);
  return true;
}

// Creates the folders of the path that are missing; they stay traversable so that the
// administration group can reach the socket, whose own mode is what closes it.
std::uint32_t CreerDossiers(const std::string& AChemin)
{
  // The search starts after the leading slash and stops at the last one: "/a/b/s" creates "/a",
  // then "/a/b", and leaves "s" to bind.
  for (std::size_t p = AChemin.find('/', 1); p != std::string::npos; p = AChemin.find('/', p + 1))
  {
    const std::string dossier = AChemin.substr(0, p);
    if (::mkdir(dossier.c_str(), 0755) != 0 && errno != EEXIST) return static_cast<std::uint32_t>(errno);
  }
  return 0;
}

std::optional<gid_t> GroupeAdministrationSysteme()
{
  const std::string nom = GroupeAdministration();
  if (nom.empty()) return std::nullopt;
  group gr;
  group* res = nullptr;
  std::vector<char> tampon(16384);
  // An unknown group gives a result of 0 with res null, hence the second test. Without a group,
  // only the owner and root are let in.
  if (getgrnam_r(nom.c_str(), &gr, tampon.data(), tampon.size(), &res) != 0 || !res) return std::nullopt;
  return res->gr_gid;
}

int TypeSocket(bool AMessage) { return AMessage ? SOCK_SEQPACKET : SOCK_STREAM; }
}  // namespace

// Checks the name piece by piece and writes AChemin only on success. With the runtime folder "/r",
// the prefix followed by "A\B" gives "/r/A/B"; a trailing backslash leaves an empty last component
// and is refused, as is the bare prefix. Refusing "..", "/" and NUL keeps the path under the
// folder and whole when it is passed on as a C string.
bool CheminTubeNomme(const std::string& ANom, std::string& AChemin, const std::string& ADossierExecution)
{
  const std::size_t l = sizeof PrefixeTube - 1;
  if (ANom.size() <= l || ANom.compare(0, l, PrefixeTube) != 0) return false;
  std::string chemin = ADossierExecution.empty() ? DossiersXdg::DossierExecution() : ADossierExecution;
  std::size_t debut = l;
  while (true)
  {
    const std::size_t fin = ANom.find('\\', debut);
    const std::string composant = ANom.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
    if (composant.empty() || composant == "." || composant == ".." || composant.find('/') != std::string::npos ||
        composant.find('\0') != std::string::npos)
      return false;
    chemin += "/" + composant;
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  sockaddr_un a;
  if (!AdresseUnix(chemin, a)) return false;
  AChemin = chemin;
  return true;
}

std::string DescriptionTubeNomme(const char* ARole, const std::string& ANom, TypeCanal ACanal,
                                 std::optional<TypePairTubeLocal> APair)
{
  std::string nom;
  for (char c : ANom)
  {
    nom += c;
    if (c == '\\') nom += c;
  }
  char handle[32];
  std::snprintf(handle, sizeof handle, "0x%llX", static_cast<unsigned long long>(ACanal));
  std::string r = std::string("{\"type\":\"namedpipe\",\"role\":\"") + ARole + "\",\"name\":\"" + nom + "\",\"handle\":\"" + handle + "\"";
  // Appended last, so the four usual members keep their order whether or not a peer is given.
  if (APair) r += ",\"uid\":" + std::to_string(APair->Uid) + ",\"pid\":" + std::to_string(APair->Pid);
  return r + "}";
}

// Server

TPointDAttacheServeurTubesNommes::TPointDAttacheServeurTubesNommes(const std::string& ANom, std::uint32_t AModeOuverture,
                                                                   std::uint32_t AModeDonnees, std::uint32_t ANbInstancesMax,
                                                                   std::uint32_t ATailleTamponSortie, std::uint32_t ATailleTamponEntree,
                                                                   std::uint32_t ATimeoutParDefaut, const std::string& ASddl)
    : FNom(ANom),
      FModeOuverture(AModeOuverture),
      FModeDonnees(AModeDonnees),
      FNbInstancesMax(ANbInstancesMax),
      FTailleTamponSortie(ATailleTamponSortie),
      FTailleTamponEntree(ATailleTamponEntree),
      FTimeoutParDefaut(ATimeoutParDefaut),
      FSddl(ASddl),
      FGroupeAutorise(GroupeAdministrationSysteme())
{
}

// Closes the listener but leaves the socket file in place; Finaliser is what removes it, failing
// which the next Ecouter finds it with nobody listening.
TPointDAttacheServeurTubesNommes::~TPointDAttacheServeurTubesNommes()
{
  if (FSocketServeur >= 0) ::close(FSocketServeur);
}

namespace
{
std::int64_t NanosecondesChangement(const struct stat& AStat)
{
  // Widened before the multiplication so that it is done in 64 bits: 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(AStat.st_ctim.tv_sec) * 1000000000 + AStat.st_ctim.tv_nsec;
}
}  // namespace

std::uint32_t TPointDAttacheServeurTubesNommes::InitialiserSurReacteur(int& AEcoute)
{
  const std::uint32_t code = Ecouter();
  AEcoute = FSocketServeur;
  if (code == 0) FSuiviAcceptation.Reserver();
  return code;
}

std::string TPointDAttacheServeurTubesNommes::Emplacement()
{
  std::string chemin;
  // Worked out from the name, so it answers before the listener is open; empty when the name is
  // not valid.
  return CheminTubeNomme(FNom, chemin) ? chemin : std::string();
}

std::uint32_t TPointDAttacheServeurTubesNommes::OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours)
{
  AEnCours = false;
  ACanal = CanalAucun;
  if (FSocketServeur < 0) return EBADF;
  const std::uint32_t code = AccepterCanal(FSocketServeur, ACanal);
  FSuiviAcceptation.Noter(code);
  return code;
}

// Opens the listener in an order that never shows the file wider than intended: bound with
// owner-only mode, given its group, and only then opened to that group. A failure after bind
// removes the file again, and the fields are set once everything has succeeded.
std::uint32_t TPointDAttacheServeurTubesNommes::Ecouter()
{
  std::string chemin;
  if (!CheminTubeNomme(FNom, chemin)) return EINVAL;
  if (const std::uint32_t e = CreerDossiers(chemin)) return e;
  sockaddr_un adresse;
  AdresseUnix(chemin, adresse);
  const int type = TypeSocket(EstEnModeMessage());

  // A live listener owns the name; a socket file nobody listens on is left over.
  struct stat s;
  if (::lstat(chemin.c_str(), &s) == 0)
  {
    // lstat does not follow links, so a symbolic link, like any other file that is not a socket,
    // is left alone and reported.
    if (!S_ISSOCK(s.st_mode)) return EEXIST;
    const int sonde = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (sonde < 0) return static_cast<std::uint32_t>(errno);
    // EAGAIN comes from a listener whose queue is full, so it counts as live. EPROTOTYPE, tested
    // below, means that the name is held by a socket of the other type.
    const bool vivant = ::connect(sonde, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0 || errno == EAGAIN;
    const int e = errno;
    ::close(sonde);
    if (vivant || e == EPROTOTYPE) return EADDRINUSE;
    ::unlink(chemin.c_str());
  }
  // The first-instance flag asks exactly this refusal; a name cannot be shared here anyway.
  FModeOuverture &= ~FILE_FLAG_FIRST_PIPE_INSTANCE;

  const int sock = ::socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sock < 0) return static_cast<std::uint32_t>(errno);
  // The file is born with the socket's own mode (owner only), without touching the
  // process-wide umask that other threads rely on.
  if (::fchmod(sock, 0600) != 0 || ::bind(sock, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0)
  {
    const int e = errno;
    ::close(sock);
    return static_cast<std::uint32_t>(e);
  }
  // Group access only when the file really carries the administration group.
  mode_t mode = 0600;
  // A uid of -1 leaves the owner unchanged. When the system refuses the change of group, the mode
  // stays 0600 and the group's members cannot connect.
  if (FGroupeAutorise && ::chown(chemin.c_str(), static_cast<uid_t>(-1), *FGroupeAutorise) == 0) mode = 0660;
  struct stat cree;
  // The instance count serves only as the queue length for clients not yet accepted: 10 gives 10,
  // while 0 or 255 and above give SOMAXCONN.
  const int backlog = FNbInstancesMax == 0 || FNbInstancesMax >= 255 ? SOMAXCONN : static_cast<int>(FNbInstancesMax);
  // lstat has to follow chown and chmod, since both move the change time. A value taken earlier
  // would no longer match, and neither Finaliser nor LibererNom would remove the file.
  if (::chmod(chemin.c_str(), mode) != 0 || ::lstat(chemin.c_str(), &cree) != 0 || ::listen(sock, backlog) != 0)
  {
    const int e = errno;
    ::close(sock);
    ::unlink(chemin.c_str());
    return static_cast<std::uint32_t>(e);
  }
  FChemin = chemin;
  FChangeSocket = NanosecondesChangement(cree);
  // Stored after the change time: LibererNom, on another thread, takes the inode first, and a
  // non-zero one tells it that the matching time is already there.
  FInodeSocket = cree.st_ino;
  FSocketServeur = sock;
  return 0;
}

std::uint32_t TPointDAttacheServeurTubesNommes::Finaliser()
{
  FSuiviAcceptation.Liberer();
  if (FSocketServeur < 0) return 0;
  const int r = ::close(FSocketServeur);
  // Kept for the return value, because lstat and unlink may overwrite errno.
  const int e = errno;
  FSocketServeur = -1;
  // Only our own socket file goes: another instance may have taken the name since.
  struct stat s;
  // After LibererNom the recorded inode is 0, so the test fails and a file created since under the
  // same name stays.
  if (!FChemin.empty() && ::lstat(FChemin.c_str(), &s) == 0 && s.st_ino == FInodeSocket &&
      NanosecondesChangement(s) == FChangeSocket)
    ::unlink(FChemin.c_str());
  return r == 0 ? 0 : static_cast<std::uint32_t>(e);
}

// Lets in the process's own effective user, root, and members of the allowed group, by the
// credentials the kernel holds for the peer. APair is filled before the verdict; a failed
// credential query refuses the client without a journal line.
bool TPointDAttacheServeurTubesNommes::PairAutorise(int ASocket, TypePairTubeLocal& APair)
{
  ucred cred{};
  socklen_t l = sizeof cred;
  if (::getsockopt(ASocket, SOL_SOCKET, SO_PEERCRED, &cred, &l) != 0) return false;
  APair = {static_cast<std::uint32_t>(cred.uid), static_cast<std::int32_t>(cred.pid)};
  bool autorise = cred.uid == ::geteuid() || cred.uid == 0;
  if (!autorise && FGroupeAutorise)
  {
    // The primary group is compared on its own, since the supplementary list need not contain it.
    autorise = cred.gid == *FGroupeAutorise;
    std::vector<gid_t> groupes(64);
    // Goes in as the buffer size in bytes and comes back as the bytes filled: 12 bytes of 4-byte
    // ids make three groups to compare. A peer with more than 64 groups makes the call fail, and
    // its primary group alone decides.
    socklen_t lg = static_cast<socklen_t>(groupes.size() * sizeof(gid_t));
    if (!autorise && ::getsockopt(ASocket, SOL_SOCKET, SO_PEERGROUPS, groupes.data(), &lg) == 0)
      for (std::size_t i = 0; i < lg / sizeof(gid_t) && !autorise; ++i) autorise = groupes[i] == *FGroupeAutorise;
  }
  if (!autorise)
    EcrireJournalSysteme(program_invocation_short_name, LOG_WARNING,
                         Format("Connexion refusée sur le canal local %s : processus %d, utilisateur %d, groupe %d",
                                {FNom, static_cast<int>(cred.pid), static_cast<int>(cred.uid), static_cast<int>(cred.gid)}));
  return autorise;
}

bool TPointDAttacheServeurTubesNommes::ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal)
{
  const int s = static_cast<int>(ACanal);
  TypePairTubeLocal pair;
  // A refusal leaves ANomCanal untouched and the socket open; closing it is up to the caller.
  if (!PairAutorise(s, pair)) return false;
  ANomCanal = DescriptionTubeNomme("server", FNom, ACanal, pair);
  return true;
}

std::uint32_t TPointDAttacheServeurTubesNommes::FermerCanal(TypeCanal ACanal)
{
  if (ACanal == CanalAucun) return 0;
  const int s = static_cast<int>(ACanal);
  // Ends the connection for the peer even if another descriptor still refers to the socket, which
  // close alone would not do. ENOTCONN is no error here, the peer being already gone, and close
  // runs whatever shutdown answered.
  const int rd = ::shutdown(s, SHUT_RDWR);
  const int ed = errno;
  const int rc = ::close(s);
  if (rd != 0 && ed != ENOTCONN) return static_cast<std::uint32_t>(ed);
  return rc == 0 ? 0 : static_cast<std::uint32_t>(errno);
}

void TPointDAttacheServeurTubesNommes::LibererNom()
{
  std::string chemin;
  // The exchange lets a single caller claim the file; a second call, or one made before listening,
  // finds 0 and returns. The path is rebuilt from FNom because FChemin is a plain string that
  // Ecouter writes on the loop's thread.
  const ino_t inode = FInodeSocket.exchange(0);
  if (inode == 0 || !CheminTubeNomme(FNom, chemin)) return;
  // Only our own socket file goes: another instance may have taken the name since.
  struct stat s;
  if (::lstat(chemin.c_str(), &s) == 0 && s.st_ino == inode && NanosecondesChangement(s) == FChangeSocket)
    ::unlink(chemin.c_str());
}

// Client

TPointDAttacheClientTubeNomme::TPointDAttacheClientTubeNomme(const std::string& ANom, std::uint32_t AAccesDesire, std::uint32_t AMode,
                                                             const std::string& ADossierExecution)
    : FNom(ANom), FAccesDesire(AAccesDesire), FMode(AMode), FDossierExecution(ADossierExecution)
{
}

std::uint32_t TPointDAttacheClientTubeNomme::InitialiserSurReacteur(int& AEcoute)
{
  // There is no listener for the reactor to watch; clearing the flag allows one new connection.
  AEcoute = -1;
  FCanalOuvert = false;
  return 0;
}

std::uint32_t TPointDAttacheClientTubeNomme::OuvrirCanalSurReacteur(TypeCanal& ACanal, bool& AEnCours)
{
  // Connecter has either connected or failed by the time it returns, so no connection is ever left
  // pending.
  AEnCours = false;
  return Connecter(ACanal);
}

std::uint32_t TPointDAttacheClientTubeNomme::Connecter(TypeCanal& ACanal)
{
  // One channel per initialisation: the second open ends without effect.
  if (FCanalOuvert) return 0;
  // Set before any check, so an invalid name or a refused connect also uses up the turn until the
  // next InitialiserSurReacteur.
  FCanalOuvert = true;
  std::string chemin;
  if (!CheminTubeNomme(FNom, chemin, FDossierExecution)) return EINVAL;
  sockaddr_un adresse;
  AdresseUnix(chemin, adresse);
  // The type follows PIPE_READMODE_MESSAGE in FMode and has to match the server's, otherwise
  // connect fails with EPROTOTYPE.
  const int s = ::socket(AF_UNIX, TypeSocket(EstEnModeMessage()) | SOCK_CLOEXEC, 0);
  if (s < 0) return static_cast<std::uint32_t>(errno);
  // A local connect does not wait: it succeeds or fails at once.
  if (::connect(s, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) != 0)
  {
    const int e = errno;
    ::close(s);
    return static_cast<std::uint32_t>(e);
  }
  // Written only on success; from here the caller owns the descriptor and returns it through
  // FermerCanal.
  ACanal = static_cast<TypeCanal>(s);
  return 0;
}

bool TPointDAttacheClientTubeNomme::ValiderOuvertureCanal(TypeCanal ACanal, std::string& ANomCanal)
{
  // No peer is passed, so the description has no "uid" or "pid": credentials are checked on the
  // server's side only.
  ANomCanal = DescriptionTubeNomme("client", FNom, ACanal);
  return true;
}

std::uint32_t TPointDAttacheClientTubeNomme::FermerCanal(TypeCanal ACanal)
{
  if (ACanal == CanalAucun) return 0;
  return ::close(static_cast<int>(ACanal)) == 0 ? 0 : static_cast<std::uint32_t>(errno);
}
