#include "console/servers/GuetSocketsLocaux.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <vector>

#include <QSocketNotifier>
#include <QTimer>

#include "framework/core/JournalException.h"

TGuetSocketsLocaux::TGuetSocketsLocaux(std::function<void(const std::string&)> ASurApparition)
    : FSurApparition(std::move(ASurApparition))
{
}

TGuetSocketsLocaux::~TGuetSocketsLocaux()
{
  FNotificateur.reset();
  if (FDescripteur >= 0) ::close(FDescripteur);
}

bool TGuetSocketsLocaux::Guetter(const std::string& ACle, const std::string& AChemin)
{
  const std::filesystem::path chemin(AChemin);
  const std::string dossier = chemin.parent_path().string();
  const std::string nom = chemin.filename().string();
  if (dossier.empty() || nom.empty()) return false;
  if (FDescripteur < 0)
  {
    FDescripteur = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FDescripteur < 0)
    {
      // The reconnection's attempts still reach the relay: said once, in the journal.
      JournaliserException(std::system_error(errno, std::generic_category()), "Guet des sockets des relais de la machine");
      return false;
    }
    FNotificateur = std::make_unique<QSocketNotifier>(FDescripteur, QSocketNotifier::Read);
    QObject::connect(FNotificateur.get(), &QSocketNotifier::activated, [this] { Lire(); });
  }
  // The same folder gives the same watch; a bind creates the socket, a rename moves one in.
  const int veille = ::inotify_add_watch(FDescripteur, dossier.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
  if (veille < 0)
  {
    Oublier(ACle);
    return false;
  }
  const auto ancien = FCles.find(ACle);
  const int avant = ancien == FCles.end() ? -1 : ancien->second.first;
  FCles[ACle] = {veille, nom};
  if (avant >= 0 && avant != veille) RetirerDossierInutile(avant);
  return true;
}

void TGuetSocketsLocaux::Oublier(const std::string& ACle)
{
  const auto i = FCles.find(ACle);
  if (i == FCles.end()) return;
  const int veille = i->second.first;
  FCles.erase(i);
  RetirerDossierInutile(veille);
}

void TGuetSocketsLocaux::RetirerDossierInutile(int AVeille)
{
  for (const auto& [cle, socket] : FCles)
    if (socket.first == AVeille) return;
  if (FDescripteur >= 0) ::inotify_rm_watch(FDescripteur, AVeille);
}

void TGuetSocketsLocaux::Lire()
{
  std::vector<std::string> apparues;
  alignas(inotify_event) char tampon[4096];
  for (;;)
  {
    const ssize_t n = ::read(FDescripteur, tampon, sizeof tampon);
    if (n <= 0) break;
    for (std::size_t p = 0; p < static_cast<std::size_t>(n);)
    {
      const auto* e = reinterpret_cast<const inotify_event*>(tampon + p);
      p += sizeof(inotify_event) + e->len;
      if (e->len == 0) continue;
      const std::string nom(e->name);
      for (const auto& [cle, socket] : FCles)
        if (socket.first == e->wd && socket.second == nom) apparues.push_back(cle);
    }
  }
  // After the read: a key's treatment may change the keys. Told again a little later: the
  // socket exists a moment before its program listens, and a try in that moment is refused.
  for (const std::string& cle : apparues)
  {
    if (FSurApparition) FSurApparition(cle);
    for (int delai : {200, 700})
      QTimer::singleShot(delai, FNotificateur.get(), [this, cle] {
        if (FSurApparition && Guette(cle)) FSurApparition(cle);
      });
  }
}
