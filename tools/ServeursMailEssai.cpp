/*
 * Runs real mail daemons on the loopback address for tests and gathers what they receive. The
 * Postfix constructor builds a temporary folder with certificates, a Dovecot that answers
 * authentication through a socket, and a Postfix whose deliveries become files; readers then poll
 * that folder until enough messages have appeared. The other two helpers run smtp-sink, which
 * dumps transactions to files, and socat, which stays silent after an optional opening text. They
 * share the process functions at the top: a program is forked into its own group, its port is
 * probed until it answers, and it is stopped before its folder is deleted.
 */
#include "tools/ServeursMailEssai.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tools/PortLibre.h"

namespace fs = std::filesystem;

namespace
{
using Horloge = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, not an error. The callers lean on this: a
// log not yet written reads as empty, and a missing pid file ends up as pid 0.
std::string LireFichier(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void EcrireFichier(const std::string& AChemin, const std::string& AContenu, mode_t AMode = 0644)
{
  {
    // The inner block closes the stream, so the content has left the buffer before the mode is set
    // and before a daemon reads the file.
    std::ofstream f(AChemin, std::ios::binary | std::ios::trunc);
    f << AContenu;
    if (!f) throw std::runtime_error("écriture impossible : " + AChemin);
  }
  ::chmod(AChemin.c_str(), AMode);
}

// Looks in four fixed directories, not in PATH, and returns a full path because Lancer uses execv,
// which does no search. The result is empty when the program is absent.
std::string Programme(const std::string& ANom)
{
  for (const char* d : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
    if (::access((std::string(d) + ANom).c_str(), X_OK) == 0) return std::string(d) + ANom;
  return {};
}

// Starts AArgs in a process group of its own; stdout and stderr go to AJournal (or nowhere).
pid_t Lancer(const std::vector<std::string>& AArgs, const std::string& AJournal = {},
             const std::vector<std::string>& AEnv = {})
{
  // Parent and child both call setpgid, so the group exists whichever runs first and a kill on the
  // negated pid works as soon as this function returns. A failed execv ends the child with status
  // 127, which Executer hands back as an ordinary non-zero status.
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork : " + std::string(std::strerror(errno)));
  if (pid == 0)
  {
    ::setpgid(0, 0);
    // Append mode lets several runs share one journal, and keeps stdout and stderr from
    // overwriting each other.
    const int fd = ::open(AJournal.empty() ? "/dev/null" : AJournal.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0)
    {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    const int nul = ::open("/dev/null", O_RDONLY);
    if (nul >= 0) ::dup2(nul, 0);
    // putenv keeps the pointer it is given rather than a copy. AEnv outlives the call here, since
    // the child goes straight on to execv.
    for (const auto& e : AEnv) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const auto& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  return pid;
}

// Runs AArgs to its end, killed after ADelaiMs; its exit status (-1 when killed).
int Executer(const std::vector<std::string>& AArgs, int ADelaiMs, const std::string& AJournal = {})
{
  const pid_t pid = Lancer(AArgs, AJournal);
  const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
  int statut = 0;
  while (true)
  {
    const pid_t r = ::waitpid(pid, &statut, WNOHANG);
    // A program ended by a signal also gives -1, so -1 does not by itself mean that the delay ran
    // out.
    if (r == pid) return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
    if (r < 0) return -1;
    // The negated pid kills the whole group, helpers started by the program included; the blocking
    // wait then reaps the leader so that no zombie stays.
    if (Horloge::now() > fin)
    {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &statut, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Tells whether something listens on the port by really connecting, then closing without sending a
// byte. The server therefore sees one empty connection per successful probe.
bool Accepte(std::uint16_t APort)
{
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// Zombies count as gone: the init of a container may not reap what daemons leave.
bool Vivant(pid_t APid)
{
  const std::string stat = LireFichier("/proc/" + std::to_string(APid) + "/stat");
  // The state letter follows the program name, which stands in parentheses and may itself contain
  // spaces or parentheses, hence the search for the last one. In "812 (master) S 1" it is at index
  // 11 and the state at 13. A process that is gone has no such file, so the text is empty and the
  // answer false.
  const auto p = stat.rfind(')');
  return p != std::string::npos && p + 2 < stat.size() && stat[p + 2] != 'Z';
}

// The deadline is tested before the probe, so a delay of 0 returns false without trying the port.
bool AttendrePort(std::uint16_t APort, int ADelaiMs)
{
  const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
  while (Horloge::now() < fin)
  {
    if (Accepte(APort)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Stops a process (and its group) started here: TERM, then KILL after a bounded wait.
void Terminer(pid_t APid, bool AEnfant)
{
  // kill gives 0 and negative pids a wider meaning: 0 is the caller's own group and -1 nearly
  // every process. Both values reach this point, 0 from LirePid on a missing file and -1 from an
  // FPid already reset.
  if (APid <= 0) return;
  ::kill(AEnfant ? -APid : APid, SIGTERM);
  const auto fin = Horloge::now() + std::chrono::milliseconds(2000);
  while (Horloge::now() < fin)
  {
    // A child can be reaped with waitpid. A daemon that detached itself is not our child, so its
    // end has to be read from /proc.
    if (AEnfant)
    {
      // Leaves the loop rather than the function: the leader is reaped, but members of its group
      // may have outlived TERM and still get the KILL below. The last waitpid then finds no child
      // and returns at once.
      if (::waitpid(APid, nullptr, WNOHANG) == APid) break;
    }
    else if (!Vivant(APid))
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(AEnfant ? -APid : APid, SIGKILL);
  if (AEnfant) ::waitpid(APid, nullptr, 0);
}

// Extraction skips the blanks that may pad the number. An empty or missing file leaves 0, which
// Terminer ignores.
pid_t LirePid(const std::string& AFichier)
{
  std::istringstream s(LireFichier(AFichier));
  long pid = 0;
  s >> pid;
  return static_cast<pid_t>(pid);
}

std::string DossierTemporaire(const char* APrefixe)
{
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six X in place, so the string must be writable and holds the real folder
  // name afterwards.
  std::string modele = std::string(base && *base ? base : "/tmp") + "/" + APrefixe + "XXXXXX";
  if (!::mkdtemp(modele.data())) throw std::runtime_error("mkdtemp : " + std::string(std::strerror(errno)));
  // Postfix's pipe runs as nobody and Dovecot's socket is opened by postfix: both go through.
  ::chmod(modele.c_str(), 0755);
  return modele;
}

void Proprietaire(const std::string& AChemin, const char* AUtilisateur)
{
  const std::string cmd[] = {"/bin/chown", AUtilisateur, AChemin};
  if (Executer({cmd[0], cmd[1], cmd[2]}, 5000) != 0) throw std::runtime_error("chown " + AChemin);
}

// Oldest first. The pairs compare by time and then by path, so files with the same time still come
// in a fixed order. A folder that cannot be opened gives an empty list, and an empty AExtension
// accepts every regular file.
std::vector<fs::path> FichiersParDate(const std::string& ADossier, const std::string& AExtension)
{
  std::vector<std::pair<fs::file_time_type, fs::path>> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ADossier, ec))
    if (e.is_regular_file() && (AExtension.empty() || e.path().extension() == AExtension))
      v.emplace_back(e.last_write_time(), e.path());
  std::sort(v.begin(), v.end());
  std::vector<fs::path> r;
  for (auto& [t, p] : v) r.push_back(p);
  return r;
}
}  // namespace

// An empty answer means that the servers can be started; otherwise the text says why not, naming
// the first program not found.
std::string RaisonServeursMailIndisponibles()
{
  if (::geteuid() != 0) return "the mail servers (Postfix, Dovecot) are started only as root";
  for (const char* p : {"postfix", "dovecot", "smtp-sink", "socat", "openssl"})
    if (Programme(p).empty()) return std::string(p) + " is not installed (scripts/install-deps)";
  return {};
}

std::uint16_t PortLibreEssai() { return outils::PortLibre(SOCK_STREAM); }

TServeurPostfixEssai::TServeurPostfixEssai()
{
  FDossier = DossierTemporaire("postfix-essai-");
  const std::string& d = FDossier;
  // A constructor that throws gets no destructor call, so the catch block below has to stop the
  // daemons and remove the folder itself.
  try
  {
    for (const char* s : {"/pf", "/pf/conf", "/pf/queue", "/pf/data", "/dv", "/dv/run", "/dv/state", "/courriers"})
      fs::create_directories(d + s);
    ::chmod((d + "/courriers").c_str(), 01777);
    // Postfix runs its unprivileged work as the mail_owner named in main.cf, which must own the
    // data directory.
    Proprietaire(d + "/pf/data", "postfix");

    // A CA and the server's certificate, for "localhost" and 127.0.0.1.
    const std::string ossl = Programme("openssl");
    const std::string ec = "ec:" + d + "/ec.pem";
    if (Executer({ossl, "ecparam", "-name", "prime256v1", "-out", d + "/ec.pem"}, 10000) != 0 ||
        Executer({ossl, "req", "-x509", "-newkey", ec, "-nodes", "-keyout", d + "/ca.key", "-out", d + "/ca.pem", "-days",
                  "2", "-subj", "/CN=CA essai courrier"},
                 10000) != 0 ||
        Executer({ossl, "req", "-newkey", ec, "-nodes", "-keyout", d + "/serveur.key", "-out", d + "/serveur.csr", "-subj",
                  "/CN=localhost"},
                 10000) != 0)
      throw std::runtime_error("openssl req");
    // Clients match the host they dialled against subjectAltName, so both the name and the address
    // are listed; "openssl x509" takes them from this extension file when it signs the request.
    EcrireFichier(d + "/ext.cnf", "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    if (Executer({ossl, "x509", "-req", "-in", d + "/serveur.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
                  "-CAcreateserial", "-out", d + "/serveur.pem", "-days", "2", "-extfile", d + "/ext.cnf"},
                 10000) != 0)
      throw std::runtime_error("openssl x509");

    // Dovecot: authentication only, for Postfix; no failure delay nor penalty (the tests
    // fail logins on purpose and must stay quick).
    // The Windows-1252 password: é is the byte E9.
    std::string ansi;
    // Turns the UTF-8 pair C3 A9 into the single byte E9 and copies other bytes as they are, so
    // "é" shrinks from two bytes to one. Reading i + 1 stays within the string because its closing
    // zero can be the byte read.
    for (std::size_t i = 0; MotDePasseAnsi[i]; ++i)
      if (static_cast<unsigned char>(MotDePasseAnsi[i]) == 0xC3 && static_cast<unsigned char>(MotDePasseAnsi[i + 1]) == 0xA9)
      {
        ansi += '\xE9';
        ++i;
      }
      else
        ansi += MotDePasseAnsi[i];
    // One line per user. The token is stored as its user's password, so one password file serves
    // the password and token mechanisms alike.
    EcrireFichier(d + "/dv/passwd", std::string(Utilisateur) + ":{PLAIN}" + MotDePasse + "\n" + UtilisateurJeton +
                                        ":{PLAIN}" + Jeton + "\n" + UtilisateurAnsi + ":{PLAIN}" + ansi + "\n",
                  0644);
    EcrireFichier(d + "/dv/dovecot.conf", "base_dir = " + d + "/dv/run\n"
                                          "state_dir = " + d + "/dv/state\n"
                                          "log_path = " + d + "/dovecot.log\n"
                                          "protocols =\n"
                                          "ssl = no\n"
                                          "disable_plaintext_auth = no\n"
                                          "auth_mechanisms = plain login oauthbearer xoauth2\n"
                                          "auth_failure_delay = 0\n"
                                          "auth_verbose = yes\n"
                                          "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " +
                                              d + "/dv/passwd\n}\n"
                                                  "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home=/nonexistent\n}\n"
                                                  "service auth {\n  unix_listener " +
                                              d + "/dv/auth-postfix {\n    mode = 0666\n  }\n}\n"
                                                  "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n");
    if (Executer({Programme("dovecot"), "-c", d + "/dv/dovecot.conf"}, 10000, d + "/dovecot.sortie") != 0)
      throw std::runtime_error("dovecot");
    // Set only once the command has succeeded; from here Arreter looks for Dovecot's pid file.
    FDovecotDemarre = true;
    {
      const auto fin = Horloge::now() + std::chrono::seconds(5);
      while (!fs::exists(d + "/dv/auth-postfix") && Horloge::now() < fin)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // p is itself an element of FPorts, so a count of 1 means unique. If the second draw repeats
    // the first port, the count is 2 and another port is drawn.
    for (auto& p : FPorts)
      do p = PortLibreEssai();
      while (std::count(std::begin(FPorts), std::end(FPorts), p) > 1);
    // Postfix passes the queue id, the sender, then the recipients; the id names the files and is
    // shifted away. The envelope is renamed last because Courriers looks for .env files: once one
    // shows, its .eml is already complete.
    EcrireFichier(d + "/livrer.sh",
                  "#!/bin/sh\n"
                  "# Envelope, then the content, each written whole before it shows.\n"
                  "f=" + d + "/courriers/$1\n"
                             "shift\n"
                             "printf '%s\\n' \"$@\" > \"$f.env.tmp\"\n"
                             "cat > \"$f.eml.tmp\" && mv \"$f.eml.tmp\" \"$f.eml\" && mv \"$f.env.tmp\" \"$f.env\"\n",
                  0755);
    EcrireFichier(d + "/pf/conf/refus", std::string(DestinataireRefuse) + " REJECT Destinataire refuse\n");
    const std::string pf = d + "/pf";
    // With mydestination empty no address is local, so mail goes to the "fichier" transport, up to
    // 100 recipients per delivery. The relay restrictions are read in order: the refused recipient
    // is rejected even for a logged-in client, then authenticated clients pass, and the rest are
    // rejected although mynetworks covers 127.0.0.1.
    EcrireFichier(pf + "/conf/main.cf", "compatibility_level = 3.6\n"
                                        "queue_directory = " + pf + "/queue\n"
                                        "data_directory = " + pf + "/data\n"
                                        "mail_owner = postfix\n"
                                        "setgid_group = postdrop\n"
                                        "myhostname = serveur.exemple.test\n"
                                        "mydomain = exemple.test\n"
                                        "mydestination =\n"
                                        "local_recipient_maps =\n"
                                        "mynetworks = 127.0.0.0/8\n"
                                        "inet_interfaces = loopback-only\n"
                                        "inet_protocols = ipv4\n"
                                        "smtputf8_enable = yes\n"
                                        "maillog_file_prefixes = " + d + "\n"
                                        "maillog_file = " + d + "/maillog\n"
                                        "default_transport = fichier\n"
                                        "relay_transport = fichier\n"
                                        "fichier_destination_recipient_limit = 100\n"
                                        "smtpd_tls_cert_file = " + d + "/serveur.pem\n"
                                        "smtpd_tls_key_file = " + d + "/serveur.key\n"
                                        "smtpd_tls_security_level = may\n"
                                        "smtpd_tls_auth_only = no\n"
                                        "smtpd_sasl_auth_enable = yes\n"
                                        "smtpd_sasl_type = dovecot\n"
                                        "smtpd_sasl_path = " + d + "/dv/auth-postfix\n"
                                        "smtpd_relay_restrictions = check_recipient_access texthash:" + pf +
                                            "/conf/refus, permit_sasl_authenticated, reject\n"
                                            "smtpd_recipient_restrictions =\n"
                                            "smtpd_error_sleep_time = 0\n"
                                            "alias_maps =\n"
                                            "alias_database =\n"
                                            "biff = no\n");
    auto port = [](std::uint16_t p) { return "127.0.0.1:" + std::to_string(p); };
    // The index in FPorts fixes the kind of listener: 0 offers STARTTLS, 1 speaks TLS from the
    // first byte, 2 has no TLS, 3 is like 0 but offers just LOGIN and XOAUTH2, and 4 is like 1
    // with that same filter. Changing the order here changes what a test meets on a given port.
    EcrireFichier(pf + "/conf/master.cf",
                  port(FPorts[0]) + " inet n - n - - smtpd\n" + port(FPorts[1]) +
                      " inet n - n - - smtpd -o smtpd_tls_wrappermode=yes\n" + port(FPorts[2]) +
                      " inet n - n - - smtpd -o smtpd_tls_security_level=none\n" + port(FPorts[3]) +
                      " inet n - n - - smtpd -o smtpd_sasl_mechanism_filter=login,xoauth2\n" + port(FPorts[4]) +
                      " inet n - n - - smtpd -o smtpd_tls_wrappermode=yes -o smtpd_sasl_mechanism_filter=login,xoauth2\n"
                      "pickup unix n - n 60 1 pickup\n"
                      "cleanup unix n - n - 0 cleanup\n"
                      "qmgr unix n - n 300 1 qmgr\n"
                      "tlsmgr unix - - n 1000? 1 tlsmgr\n"
                      "rewrite unix - - n - - trivial-rewrite\n"
                      "bounce unix - - n - 0 bounce\n"
                      "defer unix - - n - 0 bounce\n"
                      "trace unix - - n - 0 bounce\n"
                      "verify unix - - n - 1 verify\n"
                      "flush unix n - n 1000? 0 flush\n"
                      "proxymap unix - - n - - proxymap\n"
                      "showq unix n - n - - showq\n"
                      "error unix - - n - - error\n"
                      "retry unix - - n - - error\n"
                      "discard unix - - n - - discard\n"
                      "anvil unix - - n - 1 anvil\n"
                      "scache unix - - n - 1 scache\n"
                      "postlog unix-dgram n - n - 1 postlogd\n"
                      "fichier unix - n n - - pipe user=nobody argv=" +
                      d + "/livrer.sh ${queue_id} ${sender} ${recipient}\n");
    // Its start script checks the whole installation first: slow on a loaded machine.
    const int r = Executer({Programme("postfix"), "-c", pf + "/conf", "start"}, 60000, d + "/postfix.sortie");
    // Set before the status is examined: a start that failed or was killed on delay may have left
    // a master running, and Arreter must still try to stop it.
    FPostfixDemarre = true;
    if (r != 0) throw std::runtime_error("postfix start");
    for (auto p : FPorts)
      if (!AttendrePort(p, 5000)) throw std::runtime_error("postfix n'écoute pas sur " + std::to_string(p));
  }
  catch (const std::exception& e)
  {
    // The logs are read before Arreter, which deletes the folder holding them, so that the
    // exception can carry them.
    const std::string journal = Journal() + LireFichier(d + "/postfix.sortie") + LireFichier(d + "/dovecot.sortie");
    Arreter();
    throw std::runtime_error(std::string("serveurs de courrier : ") + e.what() + "\n" + journal);
  }
}

TServeurPostfixEssai::~TServeurPostfixEssai() { Arreter(); }

// May run more than once: each flag is cleared after its daemon is stopped, and removing a folder
// already gone does nothing. The daemons go first, since they write in the folder.
void TServeurPostfixEssai::Arreter()
{
  if (FPostfixDemarre)
  {
    // The pid is taken before the stop command, then Terminer makes sure that the master has
    // ended, with KILL if need be.
    const pid_t maitre = LirePid(FDossier + "/pf/queue/pid/master.pid");
    Executer({Programme("postfix"), "-c", FDossier + "/pf/conf", "stop"}, 10000);
    if (maitre > 0) Terminer(maitre, false);
    FPostfixDemarre = false;
  }
  if (FDovecotDemarre)
  {
    Terminer(LirePid(FDossier + "/dv/run/master.pid"), false);
    FDovecotDemarre = false;
  }
  // Setting this variable, even to an empty value, keeps the folder and its logs for inspection;
  // the daemons are stopped all the same.
  if (!FDossier.empty() && !std::getenv("KV_GARDER_SERVEURS_MAIL"))
  {
    std::error_code ec;
    fs::remove_all(FDossier, ec);
  }
}

std::string TServeurPostfixEssai::JournalPostfix() const { return LireFichier(FDossier + "/maillog"); }

std::string TServeurPostfixEssai::Journal() const { return JournalPostfix() + LireFichier(FDossier + "/dovecot.log"); }

std::vector<TCourrierLivreEssai> TServeurPostfixEssai::Courriers() const
{
  std::vector<TCourrierLivreEssai> r;
  // Starting from the envelopes leaves out deliveries still being written, whose files end in .tmp
  // or have no .env yet.
  for (const auto& env : FichiersParDate(FDossier + "/courriers", ".env"))
  {
    TCourrierLivreEssai c;
    std::istringstream s(LireFichier(env.string()));
    // The script wrote one argument per line: the sender first, then the recipients. An envelope
    // with three lines therefore gives two recipients.
    std::getline(s, c.Expediteur);
    for (std::string l; std::getline(s, l);) c.Destinataires.push_back(l);
    fs::path eml = env;
    eml.replace_extension(".eml");
    c.Contenu = LireFichier(eml.string());
    r.push_back(std::move(c));
  }
  return r;
}

// Returns what has arrived when the delay ends, so the result may hold fewer messages than
// ANombre, or more; the caller must check the size.
std::vector<TCourrierLivreEssai> TServeurPostfixEssai::AttendreCourriers(std::size_t ANombre, int ADelaiMs) const
{
  const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
  auto r = Courriers();
  while (r.size() < ANombre && Horloge::now() < fin)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    r = Courriers();
  }
  return r;
}

// Does nothing when FPid was reset to -1 after an earlier stop, so a pid the system may have
// reused gets no signal.
TProcessusEcouteEssai::~TProcessusEcouteEssai() { Terminer(FPid, true); }

// FPort must already be chosen and AArgs must make the program listen on it, because the port
// probe is the sole sign of a successful start. On failure the process is stopped and FPid reset
// before the exception leaves.
void TProcessusEcouteEssai::Demarrer(const std::vector<std::string>& AArgs)
{
  FPid = Lancer(AArgs);
  if (!AttendrePort(FPort, 5000))
  {
    Terminer(FPid, true);
    FPid = -1;
    throw std::runtime_error(AArgs[0] + " n'écoute pas sur " + std::to_string(FPort));
  }
}

TSmtpSinkEssai::TSmtpSinkEssai(const std::vector<std::string>& AOptions)
{
  // The sink gives up root for nobody (-u) and creates its dump files here, hence the folder open
  // to all writers.
  FDossier = DossierTemporaire("smtp-sink-essai-");
  ::chmod(FDossier.c_str(), 0777);
  FPort = PortLibreEssai();
  // smtp-sink expands the template as a time format and adds a random suffix: a transaction at
  // 14:05 gives a name starting with "05.". Names thus neither sort by arrival nor share an
  // extension, so Transactions orders by file date and filters nothing.
  std::vector<std::string> args{Programme("smtp-sink"), "-u", "nobody", "-d", FDossier + "/%M."};
  args.insert(args.end(), AOptions.begin(), AOptions.end());
  args.push_back("127.0.0.1:" + std::to_string(FPort));
  // The last operand is the listen backlog, which smtp-sink requires after the address.
  args.push_back("10");
  Demarrer(args);
}

TSmtpSinkEssai::~TSmtpSinkEssai()
{
  // The sink is stopped before its folder is removed, as it could otherwise still write there.
  // FPid is then reset so that a later Terminer on it has no effect.
  Terminer(FPid, true);
  FPid = -1;
  std::error_code ec;
  fs::remove_all(FDossier, ec);
}

std::vector<std::string> TSmtpSinkEssai::Transactions() const
{
  std::vector<std::string> r;
  for (const auto& f : FichiersParDate(FDossier, {})) r.push_back(LireFichier(f.string()));
  return r;
}

// As with the Postfix messages, the delay may end with fewer transactions than asked for.
std::vector<std::string> TSmtpSinkEssai::AttendreTransactions(std::size_t ANombre, int ADelaiMs) const
{
  const auto fin = Horloge::now() + std::chrono::milliseconds(ADelaiMs);
  auto r = Transactions();
  while (r.size() < ANombre && Horloge::now() < fin)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    r = Transactions();
  }
  return r;
}

TEcouteMuetteEssai::TEcouteMuetteEssai(const std::string& ADebut)
{
  FPort = PortLibreEssai();
  // One child per connection; the whole group goes at destruction.
  // The bytes go as octal escapes of printf's format: the environment keeps no line end here.
  std::string octal;
  // Three digits are written per byte, so a digit that follows cannot be taken into the escape: a
  // line feed then "1" becomes "\012\061". The unsigned type keeps bytes above 127 positive, and
  // five characters with the closing zero fit in the buffer.
  for (unsigned char c : ADebut)
  {
    char e[8];
    std::snprintf(e, sizeof e, "\\%03o", c);
    octal += e;
  }
  // The connection stays open and silent for 60 seconds, after which the child ends and it closes.
  // exec puts sleep in the shell's place instead of leaving both running.
  const std::string commande = ADebut.empty() ? "exec sleep 60" : "printf \"$KV_DEBUT\"; exec sleep 60";
  // The opening text travels in the environment, so socat does not parse it as part of its
  // address, where characters such as commas have a meaning.
  FPid = Lancer({Programme("socat"), "TCP-LISTEN:" + std::to_string(FPort) + ",bind=127.0.0.1,reuseaddr,fork",
                 "SYSTEM:" + commande},
                {}, {"KV_DEBUT=" + octal});
  // With "fork", the probe's own connection also starts a child, which belongs to the group that
  // Terminer signals.
  if (!AttendrePort(FPort, 5000))
  {
    Terminer(FPid, true);
    FPid = -1;
    throw std::runtime_error("socat n'écoute pas sur " + std::to_string(FPort));
  }
}
