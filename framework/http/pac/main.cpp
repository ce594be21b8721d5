// Evaluates one automatic-configuration (PAC) script, which is code from the network,
// in a process of its own: limits first, then no privilege, then the script.
//   evaluateur_pac <url> <host>   script on standard input, answer on standard output.
// Exit status 0 with the script's answer; anything else is a failed evaluation.
#include <grp.h>
#include <pacparser.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr rlim_t SECONDES_CPU = 10;
constexpr rlim_t OCTETS_MEMOIRE = 512ull << 20;
constexpr std::size_t TAILLE_MAX_SCRIPT = 1 << 20;
constexpr uid_t PERSONNE = 65534;

bool Limiter(int ARessource, rlim_t AValeur)
{
  const rlimit l{AValeur, AValeur};
  return setrlimit(ARessource, &l) == 0;
}

bool Restreindre()
{
  if (!Limiter(RLIMIT_CPU, SECONDES_CPU) || !Limiter(RLIMIT_FSIZE, 0) || !Limiter(RLIMIT_CORE, 0) ||
      !Limiter(RLIMIT_NOFILE, 32))
    return false;
#if !defined(__SANITIZE_ADDRESS__)
  // A sanitizer build maps terabytes of shadow memory: it cannot run under an address-space limit.
  if (!Limiter(RLIMIT_AS, OCTETS_MEMOIRE)) return false;
#endif
  if (getuid() == 0 || geteuid() == 0)
  {
    if (setgroups(0, nullptr) != 0 || setgid(PERSONNE) != 0 || setuid(PERSONNE) != 0) return false;
  }
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}
}  // namespace

int main(int argc, char** argv)
{
  if (argc != 3) return 2;
  // Nothing the parent left open reaches the script's process.
  close_range(3, ~0U, 0);
  if (!Restreindre())
  {
    std::fprintf(stderr, "restrictions impossibles : %s\n", std::strerror(errno));
    return 3;
  }
  std::string script;
  char tampon[8192];
  for (;;)
  {
    const ssize_t n = read(0, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 4;
    if (n == 0) break;
    script.append(tampon, static_cast<std::size_t>(n));
    if (script.size() > TAILLE_MAX_SCRIPT)
    {
      std::fprintf(stderr, "script trop grand\n");
      return 5;
    }
  }
  if (!pacparser_init()) return 6;
  if (!pacparser_parse_pac_string(script.c_str()))
  {
    pacparser_cleanup();
    return 7;
  }
  char* r = pacparser_find_proxy(argv[1], argv[2]);
  if (!r)
  {
    pacparser_cleanup();
    return 8;
  }
  std::printf("%s", r);
  std::fflush(stdout);
  // One evaluation per process: the system takes the engine back (the library loses a
  // string of its own on some answers, which a leak check at exit would count as ours).
  _exit(0);
}
