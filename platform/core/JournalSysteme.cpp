/*
 * Sends each line either to a replacement writer or to syslog, under one mutex that guards the
 * writer and the opened source name. The first line, a changed source name or a close makes the
 * syslog path call openlog again.
 */
#include "platform/core/JournalSysteme.h"

#include <syslog.h>

#include <mutex>

namespace
{
struct TEtat
{
  std::mutex Verrou;
  TypeEcrivainJournalSysteme Ecrivain;
  std::string IdentOuvert;  // openlog keeps the pointer: the text must outlive it
  bool Ouvert = false;
};

// Never destroyed: the finalisations at process exit still report their failures here.
TEtat& Etat()
{
  static TEtat* s_etat = new TEtat;
  return *s_etat;
}

void EcrireSyslog(TEtat& AEtat, const std::string& AIdent, int APriorite, const std::string& AMessage)
{
  if (!AEtat.Ouvert || AEtat.IdentOuvert != AIdent)
  {
    AEtat.IdentOuvert = AIdent;
    openlog(AEtat.IdentOuvert.c_str(), LOG_PID | LOG_NDELAY, LOG_DAEMON);
    AEtat.Ouvert = true;
  }
  // The fixed format keeps a % in the message from being read as a conversion.
  syslog(APriorite, "%s", AMessage.c_str());
}
}  // namespace

void EcrireJournalSysteme(const std::string& AIdent, int APriorite, const std::string& AMessage)
{
  TEtat& e = Etat();
  std::lock_guard<std::mutex> v(e.Verrou);
  // The writer runs with the mutex held, so it must not call back into these functions.
  if (e.Ecrivain)
    e.Ecrivain(AIdent, APriorite, AMessage);
  else
    EcrireSyslog(e, AIdent, APriorite, AMessage);
}

void DefinirEcrivainJournalSysteme(TypeEcrivainJournalSysteme AEcrivain)
{
  TEtat& e = Etat();
  std::lock_guard<std::mutex> v(e.Verrou);
  e.Ecrivain = std::move(AEcrivain);
}

void FermerJournalSysteme()
{
  TEtat& e = Etat();
  std::lock_guard<std::mutex> v(e.Verrou);
  if (e.Ouvert) closelog();
  e.Ouvert = false;
}
