/*
 * Builds and analyses path texts, and queries, lists and deletes files and folders through POSIX
 * calls. Make is the common joining step for the directory functions, and Combine handles longer
 * lists with its own rules. Failures mostly come back as false, zero or an empty result; Combine
 * throws on forbidden characters. Delete and DeleteContent call each other to empty a tree from
 * the bottom up. The last functions derive the application's folders from the executable's path,
 * which is analysed once.
 */
#include "framework/core/Path.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Guid.h"
#include "platform/core/Fichiers.h"

// An absolute AFileName discards ADirectory. AExpand only prefixes the current folder: "." and
// ".." stay in the text, and if getcwd fails the path stays relative.
std::string TPath::Make(const std::string& ADirectory, const std::string& AFileName, bool AExpand)
{
  std::string r;
  if (ADirectory.empty() || EstAbsolu(AFileName))
    r = AFileName;
  else
  {
    r = ADirectory;
    if (r.back() != SeparateurChemin) r += SeparateurChemin;
    r += AFileName;
  }
  if (AExpand && !EstAbsolu(r))
  {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd)) r = Make(cwd, r, false);
  }
  return r;
}

std::string TPath::Combine(std::initializer_list<std::string> AChemins)
{
  return Combine(std::vector<std::string>(AChemins));
}

// Two passes: the first checks the parts and finds the last absolute one, the second joins from
// there. {"/a", "b", "/c", "d"} sets debut to 2 and gives "/c/d". Empty parts add no separator.
std::string TPath::Combine(const std::vector<std::string>& AChemins)
{
  std::size_t debut = 0;
  for (std::size_t i = 0; i < AChemins.size(); ++i)
  {
    const std::string& p = AChemins[i];
    if (p.empty()) continue;
    // Checked before the starting point is known, so a forbidden character throws even in a part
    // that a later absolute one would discard.
    if (p.find_first_of("\"<>|") != std::string::npos)
      throw EArgumentException(LoadResString(Path_RS_CaracteresInterdits_S), {p});
    if (EstAbsolu(p)) debut = i;
  }
  std::string r;
  for (std::size_t i = debut; i < AChemins.size(); ++i)
  {
    const std::string& p = AChemins[i];
    if (p.empty()) continue;
    if (!r.empty() && r.back() != SeparateurChemin) r += SeparateurChemin;
    r += p;
  }
  return r;
}

bool TPath::Exists(const std::string& APath) { return Fichiers::Existe(APath); }

namespace
{
// The first entry matching a path that may hold wildcards.
bool PremiereCorrespondance(const std::string& APath, struct stat& AStat)
{
  if (APath.find_first_of("*?[") == std::string::npos) return ::stat(APath.c_str(), &AStat) == 0;
  glob_t g{};
  // GLOB_NOSORT leaves the matches unsorted, so the "first" one is not necessarily the first
  // alphabetically.
  bool ok = ::glob(APath.c_str(), GLOB_NOSORT, nullptr, &g) == 0 && g.gl_pathc > 0 &&
            ::stat(g.gl_pathv[0], &AStat) == 0;
  ::globfree(&g);
  return ok;
}
}  // namespace

TDateTime TFile::LastWriteTime(const std::string& APath)
{
  struct stat s;
  if (!PremiereCorrespondance(APath, s)) return 0;
  // Widened to 64 bits before multiplying; nanoseconds are truncated to whole milliseconds, so
  // 1999999 ns counts as 1 ms.
  const std::int64_t ms = static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000 + s.st_mtim.tv_nsec / 1000000 +
                          11644473600000LL;
  return MillisecondesUtcVersDateTime(ms, false);
}

std::int64_t TFile::GetSize(const std::string& APath)
{
  struct stat s;
  // A missing file and an empty one both give 0.
  return PremiereCorrespondance(APath, s) ? static_cast<std::int64_t>(s.st_size) : 0;
}

std::string TFile::ExpandName(const std::string& APath)
{
  // Only a bare name is expanded; "sub/a.txt" comes back unchanged although it is relative.
  if (APath.find(SeparateurChemin) != std::string::npos) return APath;
  return TPath::Make({}, APath, true);
}

// Tests by really creating a file, which takes into account conditions that permission bits do not
// show, such as a read-only mount.
bool TFile::DroitReelDEcrireDansRepertoire(const std::string& APathRep)
{
  try
  {
    const std::string f = TPath::Make(APathRep, TKVFactoryGUID::CreateGUID(), false);
    // With O_EXCL an existing file makes the open fail, so the unlink below removes only a file
    // created here.
    int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ferme = ::close(fd) == 0;
    // unlink comes first in the expression so that the file is removed even when close has failed.
    return ::unlink(f.c_str()) == 0 && ferme;
  }
  catch (...)
  {
    return false;
  }
}

bool TFile::PossibiliteReelleDEcrireLeFichier(const std::string& ACheminComplet, std::string& ATexteErreur)
{
  // Without O_CREAT or O_TRUNC the test neither creates a missing file, which counts as a failure,
  // nor empties an existing one.
  int fd = ::open(ACheminComplet.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
  {
    ATexteErreur = MessageErreurSysteme(DerniereErreurSysteme());
    return false;
  }
  ::close(fd);
  ATexteErreur.clear();
  return true;
}

bool TDirectory::CreateDirectory(const std::string& APath) { return Fichiers::CreerDossiers(APath); }

std::unique_ptr<std::vector<std::string>> TDirectory::GetFiles(const std::string& APath, const std::string& AMasque,
                                                               bool AUniquementLesFichiers)
{
  // The result is never null: a folder that cannot be listed gives an empty list, just as an empty
  // folder does.
  auto r = std::make_unique<std::vector<std::string>>();
  std::vector<std::string> noms;
  if (!Fichiers::Lister(APath, noms)) return r;
  // fnmatch would demand a dot for "*.*" and miss "README", so that mask is turned into "*".
  const std::string masque = (AMasque == "*.*" || AMasque.empty()) ? "*" : AMasque;
  for (const auto& n : noms)
  {
    // Entries of every kind, hidden ones included: no FNM_PERIOD.
    if (::fnmatch(masque.c_str(), n.c_str(), 0) != 0) continue;
    if (AUniquementLesFichiers && Fichiers::EstDossier(TPath::Make(APath, n, false))) continue;
    r->push_back(n);
  }
  return r;
}

// The closing separators make whole folder names compare: "/a/bc" and "/a/bd" share "/a/b" but
// give "/a/", while "/a/b" and "/a/b/c" give "/a/b/".
std::string TPath::RepertoireCommun(const std::string& APath1, const std::string& APath2)
{
  std::string a = APath1, b = APath2;
  if (a.empty() || a.back() != SeparateurChemin) a += SeparateurChemin;
  if (b.empty() || b.back() != SeparateurChemin) b += SeparateurChemin;
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  const std::size_t dernier = a.find_last_of(SeparateurChemin, n == 0 ? 0 : n - 1);
  if (n == 0 || dernier == std::string::npos) return {};
  return a.substr(0, dernier + 1);
}

// Substituted values are not scanned again. With FOO undefined and HOME set to "/home/u",
// "%FOO%HOME%" copies "%FOO", resumes at the second "%" and gives "%FOO/home/u". A lone "%" and
// "%%" are kept as written.
std::string TPath::SubstituerVariablesDEnvironnement(const std::string& APath)
{
  std::string r;
  std::size_t i = 0;
  while (i < APath.size())
  {
    const std::size_t debut = APath.find('%', i);
    if (debut == std::string::npos)
    {
      r.append(APath, i, std::string::npos);
      break;
    }
    r.append(APath, i, debut - i);
    const std::size_t fin = APath.find('%', debut + 1);
    if (fin == std::string::npos)
    {
      r.append(APath, debut, std::string::npos);
      break;
    }
    const std::string nom = APath.substr(debut + 1, fin - debut - 1);
    const char* valeur = nom.empty() ? nullptr : std::getenv(nom.c_str());
    if (valeur)
    {
      r += valeur;
      i = fin + 1;
    }
    else
    {
      // Unknown: copied as written; its closing "%" may open the next name.
      r.append(APath, debut, fin - debut);
      i = fin;
    }
  }
  return r;
}

std::string GetRepertoireTemporaire()
{
  const char* t = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; the separator added below lets callers append a file name
  // directly.
  std::string r = (t && *t) ? t : P_tmpdir;
  if (r.empty() || r.back() != SeparateurChemin) r += SeparateurChemin;
  return r;
}

namespace
{
// Adds the owner's rights a folder needs to be listed and emptied.
void RendreDossierModifiable(const std::string& AChemin)
{
  // lstat keeps a link from passing as a folder, so its target's rights are not changed here.
  struct stat s;
  if (::lstat(AChemin.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && (s.st_mode & S_IRWXU) != S_IRWXU)
    ::chmod(AChemin.c_str(), (s.st_mode & 07777) | S_IRWXU);
}
}  // namespace

// Stops at the first failure, leaving the remaining entries in place. The filter applies to this
// level only: a matching subfolder is deleted with all its content.
bool TDirectory::DeleteContent(const std::string& APath, const std::string& AFiltre)
{
  RendreDossierModifiable(APath);
  std::vector<std::string> noms;
  // An unlistable folder is not reported here; when Delete is the caller, its rmdir settles the
  // outcome.
  if (!Fichiers::Lister(APath, noms)) return true;
  const std::string masque = (AFiltre == "*.*" || AFiltre.empty()) ? "*" : AFiltre;
  for (const auto& n : noms)
  {
    if (::fnmatch(masque.c_str(), n.c_str(), 0) != 0) continue;
    const std::string chemin = TPath::Make(APath, n, false);
    struct stat s;
    if (::lstat(chemin.c_str(), &s) != 0) return false;
    // lstat: a link to a folder is not a folder here, so it is unlinked, not followed.
    const bool ok = S_ISDIR(s.st_mode) ? Delete(chemin, true) : ::unlink(chemin.c_str()) == 0;
    if (!ok) return false;
  }
  return true;
}

bool TDirectory::Delete(const std::string& APath, bool ARecursive)
{
  struct stat s;
  // A link is removed itself and its target's content stays, even in a recursive call.
  if (::lstat(APath.c_str(), &s) == 0 && S_ISLNK(s.st_mode)) return ::unlink(APath.c_str()) == 0;
  const bool contenu = ARecursive ? DeleteContent(APath, "*") : true;
  if (::rmdir(APath.c_str()) != 0) return false;
  return contenu;
}

bool TDirectory::Exists(const std::string& APath)
{
  // stat follows links, so a link to a folder counts as an existing folder, whereas Delete treats
  // it as a link.
  struct stat s;
  return ::stat(APath.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

namespace
{
bool FinitParSansCasse(const std::string& A, const std::string& AFin)
{
  if (A.size() < AFin.size()) return false;
  // The unsigned char casts are required: tolower is undefined for negative values other than EOF,
  // which bytes above 127 can become.
  for (std::size_t i = 0; i < AFin.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(A[A.size() - AFin.size() + i])) !=
        std::tolower(static_cast<unsigned char>(AFin[i])))
      return false;
  return true;
}
}  // namespace

// "/opt/app/bin/Release/Win64/prog" gives Nom "/opt/app/bin/", Plateforme "win64" and
// Configuration "Release". When either folder test fails, Nom stays the module's own folder and
// the other two stay empty.
void TypeNomEtPlateformeDossierBin::Init(const std::string& ACheminModule)
{
  auto p = ACheminModule.find_last_of(SeparateurChemin);
  Nom = p == std::string::npos ? std::string() : ACheminModule.substr(0, p + 1);
  Plateforme.clear();
  Configuration.clear();
  if (!FinitParSansCasse(Nom, "/win64/")) return;
  // Removes the 7 characters of "/win64/", leaving the configuration as the last component.
  const std::string u = Nom.substr(0, Nom.size() - 7);
  auto q = u.find_last_of(SeparateurChemin);
  if (q == std::string::npos) return;
  const std::string parent = u.substr(0, q + 1);
  if (!FinitParSansCasse(parent, "/bin/")) return;
  Nom = parent;
  Plateforme = "win64";
  Configuration = u.substr(q + 1);
}

const TypeNomEtPlateformeDossierBin& InfosDossierBin(int)
{
  // Computed on the first call and then shared; C++ guarantees a single initialisation even with
  // concurrent callers. The argument has no influence on the result.
  static const TypeNomEtPlateformeDossierBin info = [] {
    TypeNomEtPlateformeDossierBin r;
    r.Init(Fichiers::CheminExecutable());
    return r;
  }();
  return info;
}

std::string DossierBinApplication(int AModule) { return InfosDossierBin(AModule).Nom; }

// With the layout above, "lang" gives "/opt/app/bin/lang/win64/": the platform follows the name
// and the configuration is left out. Without a platform, only the name is added.
std::string SousDossierBinApplication(const std::string& ANom, int AModule)
{
  const auto& i = InfosDossierBin(AModule);
  std::string r = i.Nom + ANom + SeparateurChemin;
  if (!i.Plateforme.empty()) r += i.Plateforme + SeparateurChemin;
  return r;
}
