#include "relay/SignalementOperateur.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/core/Dates.h"
#include "framework/core/EchecsEcriture.h"

namespace
{
// Standard error is the journal's stream when systemd says so (JOURNAL_STREAM names its
// device and inode): a "<N>" prefix then gives the line its priority.
bool ErreurVersJournalSysteme()
{
  const char* flux = std::getenv("JOURNAL_STREAM");
  if (!flux) return false;
  unsigned long long peripherique = 0, inode = 0;
  if (std::sscanf(flux, "%llu:%llu", &peripherique, &inode) != 2) return false;
  struct stat etat{};
  return ::fstat(STDERR_FILENO, &etat) == 0 && etat.st_dev == peripherique && etat.st_ino == inode;
}

// Lines come from the main thread and from the threads whose writes fail.
std::mutex& VerrouDerniere()
{
  static std::mutex* s_verrou = new std::mutex;
  return *s_verrou;
}
std::string& Derniere()
{
  static std::string* s_derniere = new std::string;
  return *s_derniere;
}
}  // namespace

std::string LigneOperateur(const std::string& AMessage)
{
  std::string ligne;
  ligne.reserve(AMessage.size());
  std::size_t p = 0;
  while (p < AMessage.size())
  {
    if (AMessage.compare(p, 2, "<*") == 0)
    {
      const auto fin = AMessage.find("*>", p + 2);
      if (fin != std::string::npos)
      {
        ligne += "***";
        p = fin + 2;
        continue;
      }
    }
    const char c = AMessage[p++];
    // Line breaks of a message shown in a box become separators of one line.
    if (c == '\r' || c == '\n')
    {
      if (!ligne.empty() && ligne.back() != ' ') ligne += ' ';
      continue;
    }
    ligne += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  while (!ligne.empty() && ligne.back() == ' ') ligne.pop_back();
  return ligne;
}

void EcrireLigneOperateur(std::int32_t AStatut, const std::string& AMessage)
{
  static const bool journal = ErreurVersJournalSysteme();
  // syslog's priorities: 3 error, 4 warning, 6 information.
  const int priorite = AStatut >= 2 ? 3 : AStatut == 1 ? 4 : 6;
  const std::string ligne = LigneOperateur(AMessage);
  if (AStatut >= 2)
  {
    std::lock_guard<std::mutex> v(VerrouDerniere());
    Derniere() = ligne;
  }
  if (journal)
    std::fprintf(stderr, "<%d>%s\n", priorite, ligne.c_str());
  else
    std::fprintf(stderr, "%s %s : %s\n", MaintenantLocalIso8601(false).c_str(), program_invocation_short_name, ligne.c_str());
  std::fflush(stderr);
}

void RecopierAvertissementsJournal(IAdminJournalEvenement* AJournal)
{
  auto* journal = dynamic_cast<TAdminServeurJournalEvenement*>(AJournal);
  if (!journal) return;
  journal->SetRecopie([](std::int32_t AStatut, const std::string& AMessage) {
    if (AStatut >= 1) EcrireLigneOperateur(AStatut, AMessage);
  });
}

std::string DerniereErreurOperateur()
{
  std::lock_guard<std::mutex> v(VerrouDerniere());
  return Derniere();
}

void RecopierEchecsEcriture()
{
  DefinirRapportEchecsEcriture([](const std::string& ALigne) { EcrireLigneOperateur(2, ALigne); });
}
