#include "platform/core/JournalSysteme.h"

#include <syslog.h>

#include <mutex>

namespace
{
std::mutex g_verrou;
TypeEcrivainJournalSysteme g_ecrivain;
std::string g_identOuvert;  // openlog keeps the pointer: the text must outlive it
bool g_ouvert = false;

void EcrireSyslog(const std::string& AIdent, int APriorite, const std::string& AMessage)
{
  if (!g_ouvert || g_identOuvert != AIdent)
  {
    g_identOuvert = AIdent;
    openlog(g_identOuvert.c_str(), LOG_PID | LOG_NDELAY, LOG_DAEMON);
    g_ouvert = true;
  }
  syslog(APriorite, "%s", AMessage.c_str());
}
}  // namespace

void EcrireJournalSysteme(const std::string& AIdent, int APriorite, const std::string& AMessage)
{
  std::lock_guard<std::mutex> v(g_verrou);
  if (g_ecrivain)
    g_ecrivain(AIdent, APriorite, AMessage);
  else
    EcrireSyslog(AIdent, APriorite, AMessage);
}

void DefinirEcrivainJournalSysteme(TypeEcrivainJournalSysteme AEcrivain)
{
  std::lock_guard<std::mutex> v(g_verrou);
  g_ecrivain = std::move(AEcrivain);
}

void FermerJournalSysteme()
{
  std::lock_guard<std::mutex> v(g_verrou);
  if (g_ouvert) closelog();
  g_ouvert = false;
}
