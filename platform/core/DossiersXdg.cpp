/*
 * Works out the base folders, reading the environment afresh at each call. The configuration, data
 * and runtime queries take the first answer they find: systemd's folder, the fixed path when the
 * system mode is set, the XDG variable, then a default built from the home folder or user id. The
 * mode is the only state kept, so a change to it alters later answers.
 */
#include "platform/core/DossiersXdg.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace DossiersXdg
{
namespace
{
std::atomic<bool> g_systeme{false};

std::string Variable(const char* ANom)
{
  const char* v = std::getenv(ANom);
  // Relative values are invalid by the XDG rules and ignored.
  return (v && v[0] == '/') ? std::string(v) : std::string();
}

// systemd lists one folder per entry of the directive, separated by colons: ours is the first.
std::string DossierService(const char* ANom)
{
  // With "/var/lib/a/:/var/lib/b" the cut at the colon leaves "/var/lib/a/" and the loop then
  // gives "/var/lib/a"; a lone "/" is kept.
  std::string v = Variable(ANom);
  const std::size_t deuxPoints = v.find(':');
  if (deuxPoints != std::string::npos) v.erase(deuxPoints);
  while (v.size() > 1 && v.back() == '/') v.pop_back();
  return v;
}
}  // namespace

void DefinirModeSysteme(bool ASysteme) { g_systeme = ASysteme; }
bool EstModeSysteme() { return g_systeme; }

std::string DossierPersonnel()
{
  std::string h = Variable("HOME");
  if (!h.empty()) return h;
  passwd pw;
  passwd* res = nullptr;
  char tampon[4096];
  // getpwuid_r returns 0 with res null when the user has no entry, so both are tested.
  if (getpwuid_r(geteuid(), &pw, tampon, sizeof tampon, &res) == 0 && res && res->pw_dir) return res->pw_dir;
  return "/";
}

std::string DossierJournauxService() { return DossierService("LOGS_DIRECTORY"); }

bool EstServiceAvecDossierEtat() { return !DossierService("STATE_DIRECTORY").empty(); }

std::string DossierConfiguration()
{
  if (std::string s = DossierService("STATE_DIRECTORY"); !s.empty()) return s;
  if (EstModeSysteme()) return "/etc";
  std::string v = Variable("XDG_CONFIG_HOME");
  return v.empty() ? DossierPersonnel() + "/.config" : v;
}

std::string DossierDonnees()
{
  if (std::string s = DossierService("STATE_DIRECTORY"); !s.empty()) return s;
  if (EstModeSysteme()) return "/var/lib";
  std::string v = Variable("XDG_DATA_HOME");
  return v.empty() ? DossierPersonnel() + "/.local/share" : v;
}

std::string DossierExecution()
{
  if (std::string s = DossierService("RUNTIME_DIRECTORY"); !s.empty()) return s;
  if (EstModeSysteme()) return "/run";
  std::string v = Variable("XDG_RUNTIME_DIR");
  return v.empty() ? "/run/user/" + std::to_string(geteuid()) : v;
}
}  // namespace DossiersXdg
