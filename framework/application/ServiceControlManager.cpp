/*
 * Carries out service operations by writing systemd unit files and running systemctl, whose text
 * output is parsed into states and descriptions. Service commands go through Systemctl, which
 * checks that a manager can be reached, adds --user outside system mode and calls a replaceable
 * runner, read under a mutex because several threads use it. Installing writes the text of
 * TexteUnite, reloads the manager and enables the unit; changing a state queues a job, then polls
 * until the state settles or time runs out. TEtatServiceEnArrierePlan moves the state query to a
 * thread so that the asker does not wait for it.
 */
#include "framework/application/ServiceControlManager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <map>
#include <mutex>

#include "framework/application/ServiceNTKovalin.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/I_Attente.h"
#include "framework/core/Dates.h"
#include "framework/core/LigneDeCommande.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/DossiersXdg.h"
#include "platform/core/Fichiers.h"

extern char** environ;

namespace
{
// Returns the exit status, with standard output appended to ASortie. The result is -1 when the
// pipe or the launch fails or a signal ends the child, which no real status (0 to 255) can equal.
int ExecuterCommandeSysteme(const std::vector<std::string>& AArguments, std::string& ASortie)
{
  int tube[2];
  // O_CLOEXEC keeps both ends of the pipe out of children started meanwhile by other threads; a
  // stray copy of the write end would hold back the end of file. The child gets its own copy
  // through the dup2 onto descriptor 1.
  if (::pipe2(tube, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A command that asks a question reads an end of file instead of waiting on the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, tube[1], 1);
  // Its complaints would reach the user's terminal: the exit status says what failed.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : AArguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int r = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(tube[1]);
  if (r != 0)
  {
    ::close(tube[0]);
    return -1;
  }
  char tampon[4096];
  // The parent's write end is closed by now, so the loop ends when the child's output closes.
  // Reading comes before waitpid: a child with more output than the pipe holds would block on
  // writing while the parent waited for its end.
  ssize_t n;
  while ((n = ::read(tube[0], tampon, sizeof tampon)) > 0) ASortie.append(tampon, static_cast<std::size_t>(n));
  ::close(tube[0]);
  int statut = 0;
  ::waitpid(pid, &statut, 0);
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

TypeExecuteurCommande& Executeur()
{
  static TypeExecuteurCommande e = &ExecuterCommandeSysteme;
  return e;
}

// The runner is read by the background reads of the services' states too.
std::mutex& VerrouExecuteur()
{
  static std::mutex m;
  return m;
}

// True while DefinirExecuteurCommande has a runner in place: the checks for a real manager are
// then skipped, and TEtatServiceEnArrierePlan reads its state on the spot.
bool& ExecuteurRemplace()
{
  static bool remplace = false;
  return remplace;
}

bool Existe(const std::string& AChemin)
{
  // With an error code the test does not raise: a path that cannot be examined counts as missing.
  std::error_code ec;
  return !AChemin.empty() && std::filesystem::exists(AChemin, ec);
}

// Turns {"stop", "--", "a.service"} into systemctl --user stop -- a.service, or the same without
// --user in system mode. The result is the exit status, or -1 when the command could not be run or
// no manager is reachable.
int Systemctl(std::vector<std::string> AArguments, std::string* ASortie = nullptr)
{
  // An unreachable manager is not asked: systemctl would only say so on the terminal.
  if (!ExecuteurRemplace() && !TServiceControlManager::RaisonGestionnaireInjoignable().empty()) return -1;
  AArguments.insert(AArguments.begin(), "systemctl");
  if (!DossiersXdg::EstModeSysteme()) AArguments.insert(AArguments.begin() + 1, "--user");
  std::string sortie;
  TypeExecuteurCommande executeur;
  {
    // The runner is copied under the lock and called outside it, so a slow command does not hold
    // up the other threads.
    const std::lock_guard<std::mutex> garde(VerrouExecuteur());
    executeur = Executeur();
  }
  const int r = executeur(AArguments, sortie);
  if (ASortie) *ASortie = sortie;
  return r;
}

std::string Unite(const std::string& AIdent) { return AIdent + ".service"; }

// A value written into the unit file: no line break or control character may
// change the file's structure, and "%" and "$" stay literal.
std::string ValeurUnite(const std::string& AValeur)
{
  std::string r;
  for (char c : AValeur)
  {
    // Codes below 0x20 raise, tab included. The cast matters: with a signed char the bytes of
    // UTF-8 letters would be negative and refused too.
    if (static_cast<unsigned char>(c) < 0x20) throw Exception(ServiceControlManager_RS_ValeurInterdite_S, {AValeur});
    // A doubled sign stands for one literal sign in a command: "50%" is written "50%%" and "$A" is
    // written "$$A".
    if (c == '%') r += '%';
    if (c == '$') r += '$';
    r += c;
  }
  return r;
}

// A whole value after "Key=": a backslash at its end would continue the line and
// take the next setting into this one.
std::string ValeurLigne(const std::string& AValeur)
{
  if (!AValeur.empty() && AValeur.back() == '\\') throw Exception(ServiceControlManager_RS_ValeurInterdite_S, {AValeur});
  return ValeurUnite(AValeur);
}

// A word of ExecStart: quoted, with backslash and quote escaped.
std::string MotCommande(const std::string& AMot)
{
  std::string r = "\"";
  for (char c : ValeurUnite(AMot))
  {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

// The identifier becomes a file name and a word of unit lists. Refusing "/" keeps the path
// directly inside the units folder, and refusing spaces keeps one dependency from reading as two.
// "@" stays allowed for instances of templates.
void ValiderIdentifiant(const std::string& AIdent)
{
  if (AIdent.empty()) throw Exception(ServiceControlManager_RS_ValeurInterdite_S, {AIdent});
  for (char c : AIdent)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' && c != '@')
      throw Exception(ServiceControlManager_RS_ValeurInterdite_S, {AIdent});
}

std::map<std::string, std::string> Proprietes(const std::string& AIdent)
{
  std::string sortie;
  std::map<std::string, std::string> r;
  // The "--" ends the options, since an accepted identifier may begin with "-". A failed command
  // gives an empty map, which EtatDuServiceNT reports as 0.
  if (Systemctl({"show", "-p", "LoadState,ActiveState,ExecMainStatus", "--", Unite(AIdent)}, &sortie) != 0) return r;
  std::size_t p = 0;
  while (p < sortie.size())
  {
    std::size_t q = sortie.find('\n', p);
    const std::string ligne = sortie.substr(p, q == std::string::npos ? std::string::npos : q - p);
    const auto egal = ligne.find('=');
    // Cut at the first "=", because the value may contain others.
    if (egal != std::string::npos) r[ligne.substr(0, egal)] = ligne.substr(egal + 1);
    p = q == std::string::npos ? sortie.size() : q + 1;
  }
  return r;
}

// With an AAttente the pause goes through AttendreAvecDelai; without one the calling thread
// sleeps.
void Patienter(IAttente* AAttente, std::int64_t ADelai)
{
  if (AAttente)
    AttendreAvecDelai(AAttente, ADelai);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ADelai));
}

// The passing states, in the numbering of EtatEnChaine: starting, stopping, restarting and about
// to be suspended.
bool EtatEnAttente(std::uint32_t AEtat) { return AEtat == 2 || AEtat == 3 || AEtat == 5 || AEtat == 6; }
std::string MinusculesAscii(std::string ATexte)
{
  for (char& c : ATexte) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ATexte;
}

// The blocks of `systemctl show` for several units, one map per unit, in their order.
std::vector<std::map<std::string, std::string>> BlocsProprietes(const std::string& ASortie)
{
  std::vector<std::map<std::string, std::string>> r;
  std::map<std::string, std::string> bloc;
  std::size_t p = 0;
  // The bound includes the size so that a final empty line is seen. In "A=1\n\nB=2" the empty line
  // at 4 closes the first block, and the second, with no empty line after it, is stored after the
  // loop.
  while (p <= ASortie.size())
  {
    const std::size_t q = std::min(ASortie.find('\n', p), ASortie.size());
    const std::string ligne = ASortie.substr(p, q - p);
    if (ligne.empty())
    {
      // Several empty lines in a row do not create empty blocks.
      if (!bloc.empty()) r.push_back(std::move(bloc));
      bloc.clear();
    }
    else if (const auto egal = ligne.find('='); egal != std::string::npos)
      bloc[ligne.substr(0, egal)] = ligne.substr(egal + 1);
    p = q + 1;
  }
  if (!bloc.empty()) r.push_back(std::move(bloc));
  return r;
}

const char* const ProprietesInfosService = "Id,Description,ExecStart,ActiveState,UnitFileState,LoadState,FragmentPath";

// The command line of a service: the argv part of the manager's "{ path=... ; argv[]=... ; ... }".
std::string LigneCommandeService(const std::string& AExecStart)
{
  const auto debut = AExecStart.find("argv[]=");
  // A text that is not in the manager's braces is returned as it stands.
  if (AExecStart.empty() || AExecStart[0] != '{' || debut == std::string::npos) return AExecStart;
  const auto fin = AExecStart.find(" ;", debut);
  // The 7 is the length of "argv[]=": "{ path=/opt/x ; argv[]=/opt/x -svc ; ... }" gives "/opt/x
  // -svc".
  return AExecStart.substr(debut + 7, fin == std::string::npos ? std::string::npos : fin - debut - 7);
}

// The program of a command line: between its quotes, else up to ".exe" when it names one,
// else its first word.
std::string ProgrammeService(const std::string& ALigne)
{
  if (ALigne.empty()) return {};
  if (ALigne[0] == '"')
  {
    const auto fin = ALigne.find('"', 1);
    // The text between the quotes, or all that follows the first one when the second is missing.
    return ALigne.substr(1, fin == std::string::npos ? std::string::npos : fin - 1);
  }
  // Lets an unquoted path contain spaces: "/opt/my app/x.exe -svc" gives "/opt/my app/x.exe".
  // Lowering the case keeps the length, so the position found is valid in the original text.
  if (const auto exe = MinusculesAscii(ALigne).find(".exe"); exe != std::string::npos) return ALigne.substr(0, exe + 4);
  return ALigne.substr(0, ALigne.find_first_of(" \t"));
}

TypeVersion VersionProgrammeService(const std::string& ALigne)
{
  try
  {
    const std::string programme = ProgrammeService(ALigne);
    if (!programme.empty() && Fichiers::Existe(programme)) return VersionFichier(programme);
  }
  catch (const std::exception&)
  {
    // A program that cannot be read has no version to show.
  }
  return {};
}

// The long description the installer writes into the unit.
std::string DescriptionUnite(const std::string& AFichier)
{
  if (AFichier.empty()) return {};
  std::ifstream f(AFichier);
  std::string ligne;
  const std::string clef = "X-Kovalin-Description=";
  while (std::getline(f, ligne))
    if (ligne.rfind(clef, 0) == 0) return ligne.substr(clef.size());
  return {};
}

bool InfosDepuisProprietes(const std::map<std::string, std::string>& AProprietes, TypeInfosServiceNT& AInfos)
{
  // Reset first, so fields without a recognised value keep their defaults and nothing of an
  // earlier service remains.
  AInfos = TypeInfosServiceNT{};
  auto valeur = [&](const char* ANom) {
    auto it = AProprietes.find(ANom);
    return it == AProprietes.end() ? std::string() : it->second;
  };
  // systemctl show can answer for a unit that does not exist, with LoadState "not-found", so its
  // exit status alone does not prove the service is there.
  if (valeur("LoadState") == "not-found" || valeur("Id").empty()) return false;
  std::string ident = valeur("Id");
  // Takes ".service" (8 characters) off: "a.service" gives "a", the form that the other methods
  // expect.
  if (ident.size() > 8 && ident.compare(ident.size() - 8, 8, ".service") == 0) ident.resize(ident.size() - 8);
  AInfos.Ident = ident;
  AInfos.Titre = valeur("Description");
  AInfos.Description = DescriptionUnite(valeur("FragmentPath"));
  AInfos.Executable = LigneCommandeService(valeur("ExecStart"));
  AInfos.Version = VersionProgrammeService(AInfos.Executable);
  // "failed" counts as stopped. "reloading" is 5 here, while EtatDuServiceNT reports it as
  // running.
  static const std::map<std::string, std::uint32_t> etats = {
      {"active", 4}, {"inactive", 1}, {"failed", 1}, {"activating", 2}, {"deactivating", 3}, {"reloading", 5}};
  if (auto it = etats.find(valeur("ActiveState")); it != etats.end()) AInfos.Etat = it->second;
  // A static unit has no installation section to enable, hence the manual mode; a masked one
  // cannot be started and counts as disabled.
  static const std::map<std::string, std::uint32_t> modes = {{"enabled", 2}, {"static", 3}, {"disabled", 4}, {"masked", 4}};
  if (auto it = modes.find(valeur("UnitFileState")); it != modes.end()) AInfos.ModeDemarrage = it->second;
  return true;
}

bool TitreInferieur(const std::string& A, const std::string& B)
{
  return MinusculesAscii(A) < MinusculesAscii(B);
}
}  // namespace

// Finds in the text of a cgroup file the service a process belongs to, and whether a user manager
// runs it. Returns false, with AUnite empty, when the path names no service.
bool UniteServiceDepuisCGroup(const std::string& ATexte, std::string& AUnite, bool& AUtilisateur)
{
  // The unified hierarchy's line ("0::/system.slice/ponteral.service"), else systemd's own
  // in a hybrid one ("1:name=systemd:/…").
  std::string chemin;
  std::size_t p = 0;
  while (p < ATexte.size())
  {
    const std::size_t q = std::min(ATexte.find('\n', p), ATexte.size());
    const std::string ligne = ATexte.substr(p, q - p);
    p = q + 1;
    // The "0::" line fills an empty path only, while the named systemd line overwrites it, so the
    // latter wins in either order when it carries a path.
    if (ligne.rfind("0::", 0) == 0 && chemin.empty())
      chemin = ligne.substr(3);
    else if (const auto s = ligne.find(":name=systemd:"); s != std::string::npos)
      chemin = ligne.substr(s + 14);
  }
  // The last service of the path is the process's; one under "user@<uid>.service" is a
  // user manager's.
  AUnite.clear();
  AUtilisateur = false;
  bool sousUtilisateur = false;
  std::size_t debut = 0;
  // The bound includes the size so that the last component is read; the empty one before the first
  // slash is too short and is skipped.
  while (debut <= chemin.size())
  {
    const std::size_t fin = std::min(chemin.find('/', debut), chemin.size());
    const std::string composant = chemin.substr(debut, fin - debut);
    debut = fin + 1;
    if (composant.size() <= 8 || composant.compare(composant.size() - 8, 8, ".service") != 0) continue;
    if (composant.rfind("user@", 0) == 0)
    {
      sousUtilisateur = true;
      AUnite.clear();
      continue;
    }
    AUnite = composant;
    AUtilisateur = sousUtilisateur;
  }
  return !AUnite.empty();
}

bool UniteServiceProcessus(std::string& AUnite, bool& AUtilisateur)
{
  // If the file cannot be opened the text is empty and the answer is false.
  std::ifstream f("/proc/self/cgroup");
  std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return UniteServiceDepuisCGroup(texte, AUnite, AUtilisateur);
}

void TServiceControlManager::DefinirExecuteurCommande(TypeExecuteurCommande AExecuteur)
{
  const std::lock_guard<std::mutex> garde(VerrouExecuteur());
  // The flag is set before the runner is moved from. An empty AExecuteur puts the systemctl runner
  // back.
  ExecuteurRemplace() = static_cast<bool>(AExecuteur);
  Executeur() = AExecuteur ? std::move(AExecuteur) : TypeExecuteurCommande(&ExecuterCommandeSysteme);
}

std::string TServiceControlManager::DossierUnites()
{
  return DossiersXdg::EstModeSysteme() ? std::string("/etc/systemd/system")
                                       : DossiersXdg::DossierConfiguration() + "/systemd/user";
}

std::string TServiceControlManager::CheminUnite(const std::string& AIdentService)
{
  // Raises for a refused identifier before any path is built from it.
  ValiderIdentifiant(AIdentService);
  return DossierUnites() + "/" + Unite(AIdentService);
}

std::string TServiceControlManager::TexteUnite(const std::string& AIdentifiant, const std::string& ATitre,
                                               const std::string& ADescription, const std::string& AExecutable,
                                               const std::string& AParametresLigneDeCommande,
                                               const std::string& ANomCompte,
                                               const std::vector<std::string>& ADependances,
                                               bool AAjouterPrefixeKovalin, bool ADebutDiffere)
{
  ValiderIdentifiant(AIdentifiant);
  // This prefix is what ListerServicesKovalin looks for: a title without it is not listed.
  const std::string titre = AAjouterPrefixeKovalin ? "Kovalin - " + ATitre : ATitre;
  std::string t = "[Unit]\n";
  t += "Description=" + ValeurLigne(titre) + "\n";
  t += "X-Kovalin-Description=" + ValeurLigne(ADescription) + "\n";
  // For the dependency "a" this gives "network.target a.service", or "network-online.target
  // a.service" for a delayed start.
  std::string apres = ADebutDiffere ? "network-online.target" : "network.target";
  for (const auto& d : ADependances)
  {
    ValiderIdentifiant(d);
    apres.append(" ").append(Unite(d));
  }
  // Requires pulls the dependencies in but sets no order, so they stand in After as well; without
  // that systemd would start them at the same time as this service.
  if (!ADependances.empty())
  {
    t += "Requires=";
    for (std::size_t i = 0; i < ADependances.size(); ++i) t.append(i ? " " : "").append(Unite(ADependances[i]));
    t += "\n";
  }
  // After alone orders without pulling in, so the target must also be wanted.
  if (ADebutDiffere) t += "Wants=network-online.target\n";
  t += "After=" + apres + "\n";
  // Restart after 60 s at each failure; a stop for a known reason (exit statuses
  // 10, 11, 12) is not a failure to repair by restarting.
  t += "StartLimitIntervalSec=1800\nStartLimitBurst=3\n\n[Service]\nType=notify\nNotifyAccess=main\n";
  std::string commande = MotCommande(AExecutable);
  // The parameters are split first and each word quoted again: -d "a b" stays two words, and -svc
  // always ends the command.
  for (const auto& mot : DecouperLigneDeCommande(AParametresLigneDeCommande)) commande.append(" ").append(MotCommande(mot));
  t += "ExecStart=" + commande + " -svc\n";
  if (!ANomCompte.empty()) t += "User=" + ValeurLigne(ANomCompte) + "\n";
  // systemd kills a service that has not stopped 60 s after the request.
  t += "Restart=on-failure\nRestartSec=60\nRestartPreventExitStatus=10 11 12\nTimeoutStopSec=60\n\n";
  t += "[Install]\nWantedBy=" + std::string(DossiersXdg::EstModeSysteme() ? "multi-user.target" : "default.target") +
       "\n";
  return t;
}

bool TServiceControlManager::InstallerServiceNT(const std::string& AIdentifiant, const std::string& ATitre,
                                                const std::string& ADescription, const std::string& AExecutable,
                                                const std::string& AParametresLigneDeCommande,
                                                const std::string& ANomCompte, const std::string&,
                                                const std::vector<std::string>& ADependances,
                                                bool AAjouterPrefixeKovalin, bool ADebutDiffere)
{
  try
  {
    // The account's password has no place in a unit: the manager starts the
    // service under the account without one.
    const std::string texte = TexteUnite(AIdentifiant, ATitre, ADescription, AExecutable, AParametresLigneDeCommande,
                                         ANomCompte, ADependances, AAjouterPrefixeKovalin, ADebutDiffere);
    // The text was built before this point, so a refused value leaves no file or folder behind.
    if (!Fichiers::CreerDossiers(DossierUnites())) return false;
    if (!Fichiers::EcrireAtomique(CheminUnite(AIdentifiant), texte)) return false;
    // The manager must reread the folder before it is asked about the new unit. The status of the
    // enable command decides the result; the service is not started here.
    Systemctl({"daemon-reload"});
    return Systemctl({"enable", "--", Unite(AIdentifiant)}) == 0;
  }
  catch (const Exception&)
  {
    return false;
  }
}

bool TServiceControlManager::DesinstallerServiceNT(const std::string& AIdentService)
{
  try
  {
    const std::string chemin = CheminUnite(AIdentService);
    if (!Fichiers::Existe(chemin)) return false;
    // Done while the file is still there, since systemctl reads it to know which links to remove.
    // Its status is not tested: the removal of the file decides the result.
    Systemctl({"disable", "--", Unite(AIdentService)});
    std::error_code ec;
    if (!std::filesystem::remove(chemin, ec)) return false;
    // Makes the manager forget the definition whose file has just gone.
    Systemctl({"daemon-reload"});
    return true;
  }
  catch (const Exception&)
  {
    return false;
  }
}

// Empty when the manager can be reached, otherwise the text to show the user.
std::string TServiceControlManager::RaisonGestionnaireInjoignable()
{
  // systemd creates this folder when it runs as the system's manager.
  if (DossiersXdg::EstModeSysteme())
    return Existe("/run/systemd/system") ? std::string() : LoadResString(ServiceControlManager_RS_SansSystemd);
  // A user instance: its own socket, else the session bus it is reached through.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string dossier = runtime ? runtime : "";
  if (!(session && *session) && !Existe(dossier + "/systemd/private") && !Existe(dossier + "/bus"))
    return LoadResString(ServiceControlManager_RS_SansBusUtilisateur);
  // A session bus does not make a user manager (a desktop without systemd, a container): it
  // is asked once whether it answers, for these bus and folder. A replaced runner stands for
  // a manager that answers.
  if (ExecuteurRemplace()) return {};
  static std::mutex s_verrou;
  // Starts empty, while a real key contains at least the line break, so the first call cannot
  // match and does ask the manager.
  static std::string s_cle;
  static bool s_repond = false;
  const std::string cle = std::string(session ? session : "") + "\n" + dossier;
  TypeExecuteurCommande executeur;
  {
    // The answer, good or bad, is kept for as long as the bus and the folder stay the same. The
    // lock is not held during the command, so two threads may both ask at first, without harm to
    // the result.
    const std::lock_guard<std::mutex> garde(s_verrou);
    if (cle == s_cle) return s_repond ? std::string() : LoadResString(ServiceControlManager_RS_SansGestionnaireUtilisateur);
  }
  {
    const std::lock_guard<std::mutex> garde(VerrouExecuteur());
    executeur = Executeur();
  }
  std::string sortie;
  // Calls the runner directly: Systemctl begins by calling this method, and going through it would
  // recurse without end.
  const bool repond = executeur({"systemctl", "--user", "show-environment"}, sortie) == 0;
  {
    const std::lock_guard<std::mutex> garde(s_verrou);
    s_cle = cle;
    s_repond = repond;
  }
  return repond ? std::string() : LoadResString(ServiceControlManager_RS_SansGestionnaireUtilisateur);
}

// Returns 0 for a service that does not exist, and also for a refused identifier or a manager that
// does not answer; a caller that must tell these apart checks them first, as ChangerEtatServiceNT
// does.
std::uint32_t TServiceControlManager::EtatDuServiceNT(const std::string& AIdentService)
{
  try
  {
    ValiderIdentifiant(AIdentService);
    auto p = Proprietes(AIdentService);
    if (p.empty() || p["LoadState"] == "not-found" || p["LoadState"].empty()) return 0;
    const std::string& a = p["ActiveState"];
    if (a == "active" || a == "reloading") return SERVICE_RUNNING;
    if (a == "activating") return SERVICE_START_PENDING;
    if (a == "deactivating") return SERVICE_STOP_PENDING;
    // "inactive" and "failed" end here, as does a state not named above.
    return SERVICE_STOPPED;
  }
  catch (const Exception&)
  {
    return 0;
  }
}

// Asking for 0 means uninstalling. AEtatObtenu receives the last state read, and the result says
// whether it is the one asked for. Unlike the other methods, this one lets its exceptions reach
// the caller.
bool TServiceControlManager::ChangerEtatServiceNT(const std::string& AIdentService, std::uint32_t AEtatDemande,
                                                  IAttente* AAttente, std::uint32_t& AEtatObtenu,
                                                  std::uint32_t& AExitCodeSpecifique)
{
  AExitCodeSpecifique = 0;
  ValiderIdentifiant(AIdentService);
  // Checked before the state is read: EtatDuServiceNT would give 0 for an unreachable manager, and
  // the service would pass for a missing one.
  if (const std::string raison = ExecuteurRemplace() ? std::string() : RaisonGestionnaireInjoignable(); !raison.empty())
    throw Exception(raison);
  AEtatObtenu = EtatDuServiceNT(AIdentService);
  if (AEtatObtenu == 0 && AEtatDemande != 0)
    throw CreerExceptionErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, 1060, "OpenService");
  // Also covers the uninstalling of a service that is already absent.
  if (AEtatObtenu == AEtatDemande) return true;
  if (AEtatDemande == 0)
  {
    if (!DesinstallerServiceNT(AIdentService))
      throw CreerExceptionErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, 1072, "DeleteService");
  }
  else if (AEtatDemande == SERVICE_STOPPED)
  {
    // With --no-block the command returns once the job is queued, so AAttente is served during the
    // wait that follows instead of being stuck behind systemctl.
    if (Systemctl({"stop", "--no-block", "--", Unite(AIdentService)}) != 0)
      throw CreerExceptionErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, 1061, "ControlService");
  }
  else if (AEtatDemande == SERVICE_RUNNING)
  {
    if (Systemctl({"start", "--no-block", "--", Unite(AIdentService)}) != 0)
      throw CreerExceptionErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, 1053, "StartService");
  }
  // Gives the queued job time to begin: a state read at once could still be the old one and end
  // the wait too early.
  Patienter(AAttente, 1000);
  AEtatObtenu = EtatDuServiceNT(AIdentService);
  // At most about 10 s more, after the first second, and only while the state is a passing one; a
  // settled state ends the loop even if it is not the one asked for.
  std::int64_t fin = TickCountActuel() + 10000;
  while (EtatEnAttente(AEtatObtenu) && TickCountActuel() < fin)
  {
    Patienter(AAttente, 1000);
    AEtatObtenu = EtatDuServiceNT(AIdentService);
  }
  const bool ok = AEtatObtenu == AEtatDemande;
  // After a failed start, the exit status of the main process is turned into the specific code; in
  // the other cases AExitCodeSpecifique stays 0.
  if (!ok && AEtatDemande == SERVICE_RUNNING)
  {
    auto p = Proprietes(AIdentService);
    AExitCodeSpecifique = CodeSpecifiqueDeCodeSortie(std::atoi(p["ExecMainStatus"].c_str()));
  }
  return ok;
}

bool TServiceControlManager::ChangerDescriptionServiceNT(const std::string& AIdentService,
                                                         const std::string& ADescription)
{
  try
  {
    const std::string chemin = CheminUnite(AIdentService);
    if (!Fichiers::Existe(chemin)) return false;
    std::string texte;
    {
      std::ifstream f(chemin, std::ios::binary);
      texte.assign(std::istreambuf_iterator<char>(f), {});
    }
    const std::string cle = "X-Kovalin-Description=";
    const auto p = texte.find(cle);
    // A unit without this line is left as it is and the answer is false.
    if (p == std::string::npos) return false;
    const auto fin = texte.find('\n', p);
    // A line without a final break also works: fin is then npos and replace stops at the end of
    // the text. ValeurLigne raises on a refused value before anything is written.
    texte.replace(p, fin - p, cle + ValeurLigne(ADescription));
    if (!Fichiers::EcrireAtomique(chemin, texte)) return false;
    return Systemctl({"daemon-reload"}) == 0;
  }
  catch (const Exception&)
  {
    return false;
  }
}

std::string TypeInfosServiceNT::EtatEnChaine() const
{
  // The numbers are those that InfosDepuisProprietes stores; 0 and unknown values give an empty
  // text.
  switch (Etat)
  {
    case 1: return LoadResString(ServiceControlManager_RS_Arrete);
    case 2: return LoadResString(ServiceControlManager_RS_DemarrageEnCours);
    case 3: return LoadResString(ServiceControlManager_RS_ArretEnCours);
    case 4: return LoadResString(ServiceControlManager_RS_Demarre);
    case 5: return LoadResString(ServiceControlManager_RS_RedemarrageEnCours);
    case 6: return LoadResString(ServiceControlManager_RS_VaEtreSuspendu);
    case 7: return LoadResString(ServiceControlManager_RS_Suspendu);
    default: return {};
  }
}

std::string TypeInfosServiceNT::ModeDemarrageEnChaine() const
{
  if (ModeDemarrage <= 2) return LoadResString(ServiceControlManager_RS_Automatique);
  if (ModeDemarrage == 3) return LoadResString(ServiceControlManager_RS_Manuel);
  if (ModeDemarrage == 4) return LoadResString(ServiceControlManager_RS_Desactive);
  return {};
}

// Merges two listings: the unit files, which include services not loaded, and the loaded units,
// which include those without a file of their own. One of them is enough to succeed, and on
// failure the list is empty.
bool TListeServices::Charger()
{
  FServices.clear();
  std::string fichiers, unites;
  const bool ok1 = Systemctl({"list-unit-files", "--type=service", "--no-legend", "--no-pager"}, &fichiers) == 0;
  // --plain leaves out the status mark that systemctl may put before a name and that would be
  // taken for the first word.
  const bool ok2 = Systemctl({"list-units", "--type=service", "--all", "--no-legend", "--no-pager", "--plain"}, &unites) == 0;
  if (!ok1 && !ok2) return false;
  std::vector<std::string> noms;
  for (const std::string* sortie : {&fichiers, &unites})
  {
    std::size_t p = 0;
    while (p < sortie->size())
    {
      const std::size_t q = std::min(sortie->find('\n', p), sortie->size());
      const std::string ligne = sortie->substr(p, q - p);
      p = q + 1;
      const auto debut = ligne.find_first_not_of(" \t");
      if (debut == std::string::npos) continue;
      // The first word of the line. When nothing follows it, the length is larger than the rest
      // and substr stops at the end.
      const std::string nom = ligne.substr(debut, ligne.find_first_of(" \t", debut) - debut);
      // Templates are no service of their own.
      if (nom.size() <= 8 || nom.compare(nom.size() - 8, 8, ".service") != 0 || nom.find("@.") != std::string::npos) continue;
      noms.push_back(nom);
    }
  }
  std::sort(noms.begin(), noms.end());
  // A service present in both listings is kept once; unique needs the sorted order.
  noms.erase(std::unique(noms.begin(), noms.end()), noms.end());
  FServices = std::move(noms);
  return true;
}

// Indices start at 1, and 0 or one past the count gives null. The pointer is valid until the next
// Charger.
const std::string* TListeServices::GetService(std::uint32_t AIndice) const
{
  if (AIndice == 0 || AIndice > FServices.size()) return nullptr;
  return &FServices[AIndice - 1];
}

KV_CLASSE_IMPL(TParametresServiceNTStd)

TParametresServiceNTStd::TParametresServiceNTStd(IGestionArretApp* AArret, const std::string& ANomService,
                                                 const std::string& ADescription, const std::string& AExecutable,
                                                 const std::string& AParametres, const std::vector<std::string>& ADependances,
                                                 const std::string& ALogin, const std::string& AMotDePasse,
                                                 const std::string& ATexteComplementaire)
    : TParametresServiceNT(AArret, ANomService, ADescription, AExecutable, AParametres, ADependances, ALogin, AMotDePasse),
      FTexteComplementaire(ATexteComplementaire)
{
}

bool TServiceControlManager::GetInfosServiceNT(const std::string& AIdentifiantServiceNT, TypeInfosServiceNT& AInfosServiceNT)
{
  AInfosServiceNT = TypeInfosServiceNT{};
  try
  {
    ValiderIdentifiant(AIdentifiantServiceNT);
  }
  catch (const Exception&)
  {
    return false;
  }
  std::string sortie;
  if (Systemctl({"show", "-p", ProprietesInfosService, "--", Unite(AIdentifiantServiceNT)}, &sortie) != 0) return false;
  const auto blocs = BlocsProprietes(sortie);
  // One unit was asked for, so the first block is its own.
  return !blocs.empty() && InfosDepuisProprietes(blocs.front(), AInfosServiceNT);
}

std::vector<TypeInfosServiceNT> TServiceControlManager::ListerServicesKovalin(const std::string& ACritereTitre,
                                                                              const std::string& AFichierExe)
{
  std::vector<TypeInfosServiceNT> r;
  TListeServices liste;
  if (!liste.Charger() || liste.NombreServices() == 0) return r;
  std::vector<std::string> arguments = {"show", "-p", ProprietesInfosService, "--"};
  // All the names go into a single command, which spares one process per service.
  for (std::uint32_t i = 1; i <= liste.NombreServices(); ++i) arguments.push_back(*liste.GetService(i));
  std::string sortie;
  if (Systemctl(arguments, &sortie) != 0) return r;
  const std::string prefixe = "Kovalin - ";
  const std::string exe = MinusculesAscii(AFichierExe);
  for (const auto& bloc : BlocsProprietes(sortie))
  {
    TypeInfosServiceNT infos;
    if (!InfosDepuisProprietes(bloc, infos)) continue;
    if (infos.Titre.rfind(prefixe, 0) != 0) continue;
    // The criterion may be found in the title or in the identifier, and here the case matters.
    if (!ACritereTitre.empty() && infos.Titre.find(ACritereTitre) == std::string::npos &&
        infos.Ident.find(ACritereTitre) == std::string::npos)
      continue;
    if (!exe.empty())
    {
      std::string programme;
      for (char c : infos.Executable)
        if (c != '"') programme += c;
      // Quotes are removed and case is ignored, then the command line must begin with AFichierExe:
      // "/opt/X" matches "/opt/x" -svc.
      if (MinusculesAscii(programme).rfind(exe, 0) != 0) continue;
    }
    // Before the first title equal or greater.
    auto position = std::find_if(r.begin(), r.end(), [&](const TypeInfosServiceNT& AAutre) {
      return !TitreInferieur(AAutre.Titre, infos.Titre);
    });
    r.insert(position, std::move(infos));
  }
  return r;
}

void TServiceControlManager::DesinstallerServicesKovalin(const std::string& ACritereTitre, std::string& AMessage)
{
  AMessage.clear();
  // Indexed by the state from 0 to 7, so the order must follow the numbering of EtatEnChaine.
  // Pointers are stored so that each text is loaded when the message is built.
  static const TResourceString* const rapports[] = {
      &ServiceControlManager_RS_ServiceSupprime_S,       &ServiceControlManager_RS_ServiceArrete_S,
      &ServiceControlManager_RS_ServiceDemarrage_S,      &ServiceControlManager_RS_ServiceArret_S,
      &ServiceControlManager_RS_ServiceLance_S,          &ServiceControlManager_RS_ServiceRedemarrage_S,
      &ServiceControlManager_RS_ServiceVaEtreSuspendu_S, &ServiceControlManager_RS_ServiceSuspendu_S,
  };
  for (const auto& service : ListerServicesKovalin(ACritereTitre, {}))
  {
    DesinstallerServiceNT(service.Ident);
    // One second per service on the calling thread: ten services take at least ten seconds.
    Patienter(nullptr, 1000);
    // The state is the one listed before the removal; a value beyond the table adds no line.
    if (service.Etat >= std::size(rapports)) continue;
    if (!AMessage.empty()) AMessage += "\n";
    AMessage += Format(LoadResString(*rapports[service.Etat]), {service.Titre});
  }
}

// Delegates with a reading function that holds its own copy of the identifier. With a replaced
// runner the reading is done in the caller's thread, so its result is there at once.
TEtatServiceEnArrierePlan::TEtatServiceEnArrierePlan(std::string AIdentService, std::int64_t APeriodeMs)
    : TEtatServiceEnArrierePlan([n = std::move(AIdentService)] { return TServiceControlManager::EtatDuServiceNT(n); },
                                APeriodeMs, !ExecuteurRemplace())
{
}

TEtatServiceEnArrierePlan::TEtatServiceEnArrierePlan(TypeLecture ALecture, std::int64_t APeriodeMs, bool AEnArrierePlan)
    : FLecture(std::move(ALecture)), FPeriodeMs(APeriodeMs), FEnArrierePlan(AEnArrierePlan)
{
}

// A read still running ends before the reader goes (it holds nothing of this object).
TEtatServiceEnArrierePlan::~TEtatServiceEnArrierePlan()
{
  if (FLecteur.joinable()) FLecteur.join();
}

// In background mode returns the last known state without waiting for systemctl. No timer is
// involved: a read starts only when someone asks and the period has passed.
std::uint32_t TEtatServiceEnArrierePlan::Etat()
{
  if (!FEnArrierePlan)
  {
    FEtat = FLecture();
    return FEtat;
  }
  // The zero wait only tests whether the result has arrived.
  if (FEnCours.valid() && FEnCours.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
  {
    FEtat = FEnCours.get();
    // A thread must be joined before another is assigned to the same object, or the program is
    // terminated. Its result is already there, so what remains of it is short.
    FLecteur.join();
    FDejaLu = true;
    FLu = TickCountActuel();
  }
  // The get above made the future invalid, which allows the next read; two never overlap. The
  // period runs from the collection of the result: with 5000, a state collected at 1000 is read
  // again by the first call from 6000 on.
  if (!FEnCours.valid() && (!FDejaLu || TickCountActuel() - FLu >= FPeriodeMs))
  {
    std::promise<std::uint32_t> promesse;
    // The future is taken before the promise moves into the thread. The thread works on copies and
    // the promise alone, so it does not touch the fields that Etat changes.
    FEnCours = promesse.get_future();
    // The state is there before the action is posted: the action's ask finds it.
    FLecteur = std::thread([lecture = FLecture, promesse = std::move(promesse), precedent = FEtat,
                            action = std::weak_ptr<std::function<void()>>(FSurChangement)]() mutable {
      std::uint32_t etat = 0;
      try
      {
        etat = lecture();
      }
      catch (const std::exception&)
      {
        // Unknown, as a manager that cannot say.
      }
      promesse.set_value(etat);
      // Compared with the state known when the read began; an unchanged state posts nothing.
      if (etat == precedent) return;
      // The action runs in the main loop, not in this thread. Without a loop the change is seen at
      // the next call of Etat.
      if (IBoucleEvenements* boucle = BouclePrincipale())
        boucle->Poster([action = std::move(action)] {
          // The weak pointer lets the posted task find that the action has gone in the meantime
          // and do nothing.
          if (const auto a = action.lock(); a && *a) (*a)();
        });
    });
  }
  return FEtat;
}
