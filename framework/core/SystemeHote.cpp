/*
 * Answers questions about the host through POSIX calls, /proc and /etc: user rights, file systems,
 * desktop session, system description, disk state and process memory. It also carries messages
 * between running copies of a program: each receiver registers a pid file in a folder derived from
 * the executable and the operation, and a sender lists that folder and signals the processes that
 * pass its checks. SessionBureau links the two sides, since the receiver writes its value in the
 * pid file and the sender compares it with its own. The process registry held at the end has to be
 * installed before its accessors return anything useful.
 */
#include "framework/core/SystemeHote.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "framework/core/Chaines.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/Path.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"

KV_CLASSE_IMPL(TObjHandle)
KV_CLASSE_IMPL(TRegistre)

TypeRestrictionsApiWindows RestrictionsApiWindows;

void CalculerRestrictionsApiWindows()
{
  // Once Definies is set the table is left alone, so a later change to it survives further calls.
  if (RestrictionsApiWindows.Definies) return;
  // Our libraries (OpenSSL, ICU, our own language preferences) support what the table
  // asks about, except the kernel HTTP server's configuration, which this host has not
  // (no URL reservations, no certificate bindings, by name or otherwise).
  RestrictionsApiWindows = TypeRestrictionsApiWindows{};
  RestrictionsApiWindows.SansSupportHttpApi = true;
  RestrictionsApiWindows.SansSupportSni = true;
  RestrictionsApiWindows.Definies = true;
}

namespace
{
// Guards g_groupeAdmin. The getter returns a copy, so no caller holds a reference to the string
// while another thread replaces it.
std::mutex g_verrouGroupe;
std::string g_groupeAdmin = "kovalin-admin";
}  // namespace

void DefinirGroupeAdministration(const std::string& ANom)
{
  std::lock_guard<std::mutex> v(g_verrouGroupe);
  g_groupeAdmin = ANom;
}

std::string GroupeAdministration()
{
  std::lock_guard<std::mutex> v(g_verrouGroupe);
  return g_groupeAdmin;
}

bool EstAdministrateur() { return ::geteuid() == 0; }

bool EstAdministrateurOuMembreGroupeAdministration()
{
  if (::geteuid() == 0) return true;
  const std::string nom = GroupeAdministration();
  // An empty group name turns the group rule off: only an effective root user passes.
  if (nom.empty()) return false;
  group gr;
  group* res = nullptr;
  char tampon[8192];
  // The strings of gr live in tampon, which must outlast its use. An unknown group or a failed
  // lookup counts as not being a member.
  if (getgrnam_r(nom.c_str(), &gr, tampon, sizeof tampon, &res) != 0 || !res) return false;
  // Tested apart because POSIX does not promise that getgroups includes the effective group.
  if (::getegid() == res->gr_gid) return true;
  // A size of zero only asks for the number of groups; the second call fills the list. The extra
  // element keeps the vector from being empty when there are none.
  int n = ::getgroups(0, nullptr);
  if (n < 0) throw CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "getgroups");
  std::vector<gid_t> groupes(static_cast<std::size_t>(n) + 1);
  n = ::getgroups(n, groupes.data());
  if (n < 0) throw CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "getgroups");
  for (int i = 0; i < n; ++i)
    if (groupes[static_cast<std::size_t>(i)] == res->gr_gid) return true;
  return false;
}

bool TKVPartition::EstDisqueDistant(const std::string& ADisque)
{
  if (ADisque.empty()) return false;
  struct statfs s;
  if (::statfs(ADisque.c_str(), &s) != 0) return true;  // an invalid root counts as distant
  switch (static_cast<unsigned long>(s.f_type))
  {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564C:        // NCP
    case 0x5346414FUL:  // AFS
    // Optical discs are classed with the network file systems.
    case 0x9660:        // ISO 9660
    case 0x15013346UL:  // UDF
      return true;
    default:
      return false;
  }
}

void TObjHandle::SetHandle(int AHandle)
{
  // Setting the same descriptor again must do nothing, otherwise it would be closed while still
  // held. The object owns its descriptor, and -1 stands for none.
  if (AHandle == FHandle) return;
  if (FHandle != -1) ::close(FHandle);
  FHandle = AHandle;
}

TObjHandle::~TObjHandle() { SetHandle(-1); }

// The returned object takes over the descriptor and closes it on destruction, so the caller must
// not close it too.
TRef<IHandle> CreerObjHandle(int AHandle) { return NouveauRef<TObjHandle>(AHandle); }

std::string NomUtilisateurCourant(int)
{
  passwd pw;
  passwd* res = nullptr;
  char tampon[4096];
  // The effective user is looked up first, then the login name of the terminal; an empty string
  // means that neither is known.
  if (getpwuid_r(::geteuid(), &pw, tampon, sizeof tampon, &res) == 0 && res && res->pw_name) return res->pw_name;
  const char* l = ::getlogin();
  return l ? l : "";
}

std::uint32_t SessionCourante()
{
  const pid_t s = ::getsid(0);
  if (s < 0) throw CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "getsid");
  return static_cast<std::uint32_t>(s);
}

std::string AffichageCourant()
{
  // Wayland wins when both variables are set, and a variable set to an empty text counts as
  // absent.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return wayland;
  const char* x11 = std::getenv("DISPLAY");
  if (!x11 || !*x11) return {};
  std::string affichage = x11;
  // "host:display.screen": the screens of one display are one session.
  const auto deuxPoints = affichage.rfind(':');
  // The search starts at the last colon so that dots in a host name are kept: "pc.local:10.0"
  // becomes "pc.local:10", and ":0.1" becomes ":0".
  const auto point = affichage.find('.', deuxPoints == std::string::npos ? 0 : deuxPoints);
  if (deuxPoints != std::string::npos && point != std::string::npos) affichage.erase(point);
  return affichage;
}

std::uint32_t SessionBureau()
{
  const std::string affichage = AffichageCourant();
  if (affichage.empty()) return SessionCourante();
  const auto crc = ::crc32(0L, reinterpret_cast<const Bytef*>(affichage.data()), static_cast<uInt>(affichage.size()));
  // Keeps 30 bits of the checksum and sets bit 30, so the result runs from 0x40000000 to
  // 0x7FFFFFFF. That lies above Linux process ids, hence apart from the values of SessionCourante,
  // and still fits the signed int sent with a signal.
  return 0x40000000u | (static_cast<std::uint32_t>(crc) & 0x3FFFFFFFu);
}

void TypeInfoOS::Remplir()
{
  *this = TypeInfoOS{};
  utsname u{};
  // On failure the fields keep their defaults, and /etc/os-release is not read either.
  if (::uname(&u) != 0) return;
  // The kernel's numbers (major.minor.patch) in place of the version triple.
  std::string v;
  // Stops at the first character that is neither a digit nor a dot: "6.1.0-13-amd64" gives
  // "6.1.0".
  for (const char* c = u.release; *c && (std::isdigit(static_cast<unsigned char>(*c)) || *c == '.'); ++c) v += *c;
  Version = v;
  ProcesseurArchitecture = u.machine;
  std::ifstream in("/etc/os-release");
  std::string ligne;
  while (std::getline(in, ligne))
  {
    // The key must start the line and be followed by "=", so ID matches neither VERSION_ID nor
    // ID_LIKE. One pair of surrounding double quotes is removed: ID="abc" gives abc.
    auto valeur = [&](const char* ACle) -> std::string {
      std::string c = std::string(ACle) + "=";
      if (ligne.compare(0, c.size(), c) != 0) return {};
      std::string r = ligne.substr(c.size());
      if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
      return r;
    };
    if (auto p = valeur("PRETTY_NAME"); !p.empty()) ServicePack = p.substr(0, 128);
    if (auto p = valeur("ID"); !p.empty()) ProductType = p;
  }
  // Has to come before the next line, which reads the table it fills.
  CalculerRestrictionsApiWindows();
  InformationsComplementaires = RestrictionsApiWindows.InformationsComplementairesUserAgent;
}

std::string TypeInfoOS::EnChaine() const
{
  std::string r = "Version=" + Version + ";ServicePack=" + ServicePack + ";Type=" + ProductType +
                  ";ArchitectureProcesseur=" + ProcesseurArchitecture;
  if (!InformationsComplementaires.empty()) r += ";RestrictionsApiWindows=" + InformationsComplementaires;
  return r;
}

TypeInfoOS GetInfoOS()
{
  // Filled on the first call, and the language makes concurrent first calls wait for it. Later
  // changes to the host's files are not seen until the process restarts.
  static const TypeInfoOS info = [] {
    TypeInfoOS i;
    i.Remplir();
    return i;
  }();
  return info;
}

std::string InfoOSEnChaine() { return GetInfoOS().EnChaine(); }

EDiskStatus TDisqueInfos::GetStatutDisque(const std::string& AChemin, std::string* AMessage, bool AEstUnLecteur)
{
  std::string lecteur = AChemin;
  if (!AEstUnLecteur && !Fichiers::EstDossier(lecteur))
  {
    auto p = lecteur.find_last_of('/');
    lecteur = p == std::string::npos || p == 0 ? std::string("/") : lecteur.substr(0, p);
  }
  EDiskStatus statut;
  int code = 0;
  DIR* d = ::opendir(lecteur.c_str());
  if (d)
  {
    bool fichiers = false;
    // readdir returns null both at the end and on error; only an errno cleared beforehand tells
    // the two apart.
    errno = 0;
    while (dirent* e = ::readdir(d))
      if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
      {
        fichiers = true;
        break;
      }
    // Saved before closedir, which may change errno.
    code = errno;
    ::closedir(d);
    statut = code != 0 ? DS_DiskIsCorrupted : fichiers ? DS_DiskHasFiles : DS_DiskIsEmpty;
  }
  else
  {
    code = errno;
    switch (code)
    {
      case ENOENT: statut = DS_PathNotFound; break;
      case ENOTDIR: statut = DS_PathNotFound; break;
      case ENOMEDIUM: statut = DS_NoDiskInDrive; break;
      case EACCES:
      case EPERM: statut = DS_DiskIsUnAccessible; break;
      case ENOSPC: statut = DS_DiskIsFull; break;
      case ENETUNREACH:
      case EHOSTUNREACH:
      case ECONNABORTED:
      case ESTALE: statut = DS_NetworkUnReachable; break;
      case EIO: statut = DS_DiskIsCorrupted; break;
      case EMEDIUMTYPE: statut = DS_DiskIsUnFormatted; break;
      case EROFS: statut = DS_DiskIsWriteProtected; break;
      default: statut = DS_UnKnown; break;
    }
  }
  // AMessage is left untouched when the folder could be read, so a caller must not take its old
  // content for an error.
  if (AMessage && statut != DS_DiskHasFiles && statut != DS_DiskIsEmpty)
  {
    // An error code outside the switch gets a general text instead of the system's own message.
    const std::string texte = statut == DS_UnKnown ? LoadResString(SystemeHote_RS_DisqueInaccessible)
                                                   : MessageErreurSysteme(static_cast<std::uint32_t>(code));
    std::string l = lecteur;
    if (l.empty() || l.back() != '/') l += '/';
    *AMessage = texte + Format(" (%s)", {l});
  }
  return statut;
}

bool TDisqueInfos::LeDisqueEstPret(const std::string& AChemin, std::string* AMessage, bool AEstUnLecteur)
{
  // A full disk counts as ready, although AMessage then still receives the error text.
  switch (GetStatutDisque(AChemin, AMessage, AEstUnLecteur))
  {
    case DS_Success:
    case DS_FileNotFound:
    case DS_DiskHasFiles:
    case DS_DiskIsEmpty:
    case DS_DiskIsFull: return true;
    default: return false;
  }
}

namespace
{
std::string DossierMessages(const std::string& ANom)
{
  // Sender and receiver compute the same folder from the name alone. The checksum gives eight
  // hexadecimal digits, whatever the length of the path and the slashes in it.
  const auto crc = ::crc32(0L, reinterpret_cast<const Bytef*>(ANom.data()), static_cast<uInt>(ANom.size()));
  return TPath::Combine({DossiersXdg::DossierExecution(), "Kovalin", "MessagesInterProcessus",
                         Format("%.8x", {static_cast<unsigned long>(crc)})});
}

// The desktop session a receiver wrote in its pid file; a file without it (an older copy)
// stands for the receiver's process session.
std::uint32_t SessionBureauInscrite(const std::string& AFichier, pid_t APid)
{
  std::ifstream f(AFichier);
  std::string nom, session;
  if (std::getline(f, nom) && std::getline(f, session) && !session.empty())
  {
    char* fin = nullptr;
    // The whole line must be a number: "12x" leaves fin on the x, and the process session is used
    // instead.
    const unsigned long v = std::strtoul(session.c_str(), &fin, 10);
    if (fin && !*fin) return static_cast<std::uint32_t>(v);
  }
  return static_cast<std::uint32_t>(::getsid(APid));
}

std::string LienExe(pid_t APid)
{
  char t[4096];
  const std::string lien = "/proc/" + std::to_string(APid) + "/exe";
  // readlink adds no terminator, so the string is built from the returned length. An empty result
  // means that the link could not be read.
  ssize_t n = ::readlink(lien.c_str(), t, sizeof t - 1);
  return n > 0 ? std::string(t, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

int SignalMessageInterProcessus(TypeOperationInterProcessus AOperation)
{
  // Every operation other than OIP_Activation is sent as SIGTERM.
  return AOperation == OIP_Activation ? SIGUSR1 : SIGTERM;
}

TMessageInterProcessus DecrireMessageInterProcessus(const std::string& AExecutable,
                                                    TypeOperationInterProcessus AOperation)
{
  TMessageInterProcessus m;
  m.Executable = AExecutable;
  m.Operation = AOperation;
  // The operation is part of the name, so each one has its own folder. Lower case makes /opt/App
  // and /opt/app share a folder; the exact comparison of Executable in
  // DiffuserMessageInterProcessus keeps them apart.
  m.Nom = Format("%s#%s", {MinusculesLocale(AExecutable), NomValeurEnum(AOperation)});
  m.Dossier = DossierMessages(m.Nom);
  return m;
}

TMessageInterProcessus EnregistrerMessageInterProcessus(const std::string& AExecutable,
                                                        TypeOperationInterProcessus AOperation)
{
  TMessageInterProcessus m = DecrireMessageInterProcessus(AExecutable, AOperation);
  // A folder that cannot be created raises no error here: the description is returned, but without
  // a pid file no broadcast finds this process.
  if (Fichiers::CreerDossiers(m.Dossier))
  {
    ::chmod(m.Dossier.c_str(), 0700);
    // The desktop session follows the name: senders that keep to theirs read it here.
    std::ofstream(TPath::Combine({m.Dossier, std::to_string(::getpid())})) << m.Nom << '\n' << SessionBureau() << '\n';
  }
  return m;
}

void RetirerMessageInterProcessus(const TMessageInterProcessus& AMessage)
{
  // Without a folder there is no pid file to remove. Otherwise only this process's own file goes;
  // other copies keep theirs.
  if (AMessage.Dossier.empty()) return;
  const std::string fichier = TPath::Combine({AMessage.Dossier, std::to_string(::getpid())});
  ::unlink(fichier.c_str());
}

std::int32_t DiffuserMessageInterProcessus(const TMessageInterProcessus& AMessage, bool AAvecSession)
{
  std::vector<std::string> noms;
  // No readable folder means no receiver to reach, hence zero.
  if (!Fichiers::Lister(AMessage.Dossier, noms)) return 0;
  const pid_t moi = ::getpid();
  const std::uint32_t session = SessionBureau();
  std::int32_t n = 0;
  for (const auto& nom : noms)
  {
    char* fin = nullptr;
    const long pid = std::strtol(nom.c_str(), &fin, 10);
    // The file name must be a positive decimal number from end to end, and the sender never
    // signals itself.
    if (!fin || *fin || pid <= 0 || pid == moi) continue;
    const std::string fichier = TPath::Combine({AMessage.Dossier, nom});
    struct stat s;
    const std::string proc = "/proc/" + nom;
    // Only a live copy of the same program under the same user is asked to stop:
    // a stale or forged pid file must not make us signal another process.
    if (::stat(proc.c_str(), &s) != 0)
    {
      ::unlink(fichier.c_str());
      continue;
    }
    // A process that fails this test is passed over with its file left in place; only the files of
    // vanished processes are deleted.
    if (s.st_uid != ::geteuid() || LienExe(static_cast<pid_t>(pid)) != AMessage.Executable) continue;
    if (AAvecSession && SessionBureauInscrite(fichier, static_cast<pid_t>(pid)) != session) continue;
    // The session goes with the signal, so that a receiver can still tell it once we are gone.
    union sigval valeur = {};
    valeur.sival_int = static_cast<int>(session);
    // Counts the signals that were queued, not the receivers that acted on them.
    if (::sigqueue(static_cast<pid_t>(pid), SignalMessageInterProcessus(AMessage.Operation), valeur) == 0) ++n;
  }
  return n;
}

std::int64_t TMemory::ProcessMemory()
{
  std::ifstream f("/proc/self/smaps_rollup");
  if (!f) throw CreerExceptionDerniereErreurSysteme(SystemeHote_RS_ErreurSysteme_DS, "");
  std::int64_t total = 0;
  bool lu = false;
  std::string ligne;
  while (std::getline(f, ligne))
  {
    // Adds up the pages that belong to this process alone, leaving out those shared with others. A
    // line giving 12 kB adds 12288 bytes.
    if (!ligne.starts_with("Private_Clean:") && !ligne.starts_with("Private_Dirty:")) continue;
    total += std::strtoll(ligne.c_str() + ligne.find(':') + 1, nullptr, 10) * 1024;  // kB
    lu = true;
  }
  // Without this check, a file lacking both lines would pass for a process that uses no memory.
  if (!lu) throw CreerExceptionErreurSysteme(SystemeHote_RS_ErreurSysteme_DS, ENODATA, "");
  return total;
}

void AutoriserMessagesFenetre(void*, std::initializer_list<std::uint32_t>) {}

namespace
{
struct TRegistreDuProcessus
{
  std::unique_ptr<TRegistre> Registre;
  std::string CleBase;
};

TRegistreDuProcessus& RegistreDuProcessus()
{
  // A local static is built on first use, so code running during static initialisation can already
  // call the accessors.
  static TRegistreDuProcessus r;
  return r;
}
}  // namespace

// The pointer is lent, not given: it is null before an installation, and the next one destroys the
// object it designates.
TRegistre* RegistreProcessus() { return RegistreDuProcessus().Registre.get(); }

const std::string& CleBaseRegistre() { return RegistreDuProcessus().CleBase; }

// Takes ownership of the registry and destroys the previous one. The string behind CleBaseRegistre
// changes too, even for callers that kept the reference.
void InstallerRegistreProcessus(std::unique_ptr<TRegistre> ARegistre, std::string ACleBase)
{
  RegistreDuProcessus().Registre = std::move(ARegistre);
  RegistreDuProcessus().CleBase = std::move(ACleBase);
}
