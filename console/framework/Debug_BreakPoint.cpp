#include "console/framework/Debug_BreakPoint.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QVariant>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string_view>

namespace
{
std::mutex g_verrouEnvironnement;
TypeEnvironnementDebug g_environnement;
std::atomic<std::int32_t> g_pointsArretOuverts{0};

TypeEnvironnementDebug Environnement()
{
  std::lock_guard<std::mutex> v(g_verrouEnvironnement);
  return g_environnement;
}

constexpr const char* ProprieteIdBouton = "kvIdBouton";

const char* const CaptionsUsuelles[11] = {"OK",    "Annuler", "Abandonner", "Réessayer",   "Ignorer",  "Oui",
                                          "Non",   "Fermer",  "Aide",       "Recommencer", "Continuer"};

QMessageBox::ButtonRole RoleBouton(TypeIdBouton AId)
{
  switch (AId)
  {
    case ID_BOUTON_OK:
    case ID_BOUTON_OUI:
    case ID_BOUTON_REESSAYER:
    case ID_BOUTON_RECOMMENCER:
    case ID_BOUTON_CONTINUER: return QMessageBox::AcceptRole;
    case ID_BOUTON_NON:
    case ID_BOUTON_IGNORER: return QMessageBox::NoRole;
    case ID_BOUTON_AIDE: return QMessageBox::HelpRole;
    default: return QMessageBox::RejectRole;
  }
}

std::int32_t BoiteQt(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags, const TypeNomsBoutons& ANoms)
{
  std::unique_ptr<QMessageBox> boite = CreerBoiteMessageBoutons(ACaption, ATexte, AFlags, ANoms);
  boite->exec();
  if (QAbstractButton* b = boite->clickedButton())
    if (const QVariant id = b->property(ProprieteIdBouton); id.isValid()) return id.toInt();
  return ID_BOUTON_ANNULER;
}

// The box belongs to the interface's thread: another thread waits there for the answer.
std::int32_t BoiteSysteme(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags,
                          const TypeNomsBoutons& ANoms)
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!qobject_cast<QApplication*>(app))
  {
    std::fprintf(stderr, "%s\n%s\n", ACaption.c_str(), ATexte.c_str());
    return ID_BOUTON_AUCUN;
  }
  if (QThread::currentThread() == app->thread()) return BoiteQt(ACaption, ATexte, AFlags, ANoms);
  std::int32_t r = ID_BOUTON_AUCUN;
  QMetaObject::invokeMethod(app, [&] { r = BoiteQt(ACaption, ATexte, AFlags, ANoms); }, Qt::BlockingQueuedConnection);
  return r;
}

std::string NomExecutable()
{
  char chemin[4096];
  const ssize_t n = ::readlink("/proc/self/exe", chemin, sizeof(chemin) - 1);
  return n > 0 ? std::string(chemin, static_cast<std::size_t>(n)) : std::string();
}
}  // namespace

std::unique_ptr<QMessageBox> CreerBoiteMessageBoutons(const std::string& ACaption, const std::string& ATexte,
                                                      std::uint32_t AFlags, const TypeNomsBoutons& ANoms)
{
  auto boite = std::make_unique<QMessageBox>();
  boite->setWindowTitle(QString::fromStdString(ACaption));
  // The texts keep the system's "\r\n"; a label breaks its lines at "\n" alone.
  boite->setText(QString::fromStdString(ATexte).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  switch (AFlags & 0xF0)
  {
    case BOITE_ICONE_ARRET: boite->setIcon(QMessageBox::Critical); break;
    case BOITE_ICONE_QUESTION: boite->setIcon(QMessageBox::Question); break;
    case BOITE_ICONE_ATTENTION: boite->setIcon(QMessageBox::Warning); break;
    case BOITE_ICONE_INFORMATION: boite->setIcon(QMessageBox::Information); break;
    default: break;
  }
  for (TypeIdBouton id : BoutonsBoite(AFlags))
  {
    const std::string& nom = ANoms[id];
    QPushButton* b = boite->addButton(QString::fromStdString(nom.empty() ? CaptionsUsuelles[id - 1] : nom), RoleBouton(id));
    b->setProperty(ProprieteIdBouton, static_cast<int>(id));
    if (id == ID_BOUTON_ANNULER) boite->setEscapeButton(b);
  }
  return boite;
}

std::vector<TypeIdBouton> BoutonsBoite(std::uint32_t AFlags)
{
  switch (AFlags & 0xF)
  {
    case BOITE_OK_ANNULER: return {ID_BOUTON_OK, ID_BOUTON_ANNULER};
    case BOITE_ABANDONNER_REESSAYER_IGNORER: return {ID_BOUTON_ABANDONNER, ID_BOUTON_REESSAYER, ID_BOUTON_IGNORER};
    case BOITE_OUI_NON_ANNULER: return {ID_BOUTON_OUI, ID_BOUTON_NON, ID_BOUTON_ANNULER};
    case BOITE_OUI_NON: return {ID_BOUTON_OUI, ID_BOUTON_NON};
    case BOITE_REESSAYER_ANNULER: return {ID_BOUTON_REESSAYER, ID_BOUTON_ANNULER};
    case BOITE_ANNULER_RECOMMENCER_CONTINUER: return {ID_BOUTON_ANNULER, ID_BOUTON_RECOMMENCER, ID_BOUTON_CONTINUER};
    default: return {ID_BOUTON_OK};
  }
}

TypeEnvironnementDebug DefinirEnvironnementDebug(TypeEnvironnementDebug AEnvironnement)
{
  std::lock_guard<std::mutex> v(g_verrouEnvironnement);
  return std::exchange(g_environnement, std::move(AEnvironnement));
}

std::vector<std::uint32_t> ListerThreadsProcessus(bool AInclureAppelant)
{
  std::vector<std::uint32_t> r;
  const auto appelant = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  if (DIR* d = ::opendir("/proc/self/task"))
  {
    while (const dirent* e = ::readdir(d))
    {
      char* fin = nullptr;
      const unsigned long id = std::strtoul(e->d_name, &fin, 10);
      if (fin == e->d_name || *fin) continue;  // "." and ".."
      if (!AInclureAppelant && id == appelant) continue;
      r.push_back(static_cast<std::uint32_t>(id));
    }
    ::closedir(d);
  }
  return r;
}

std::vector<std::uint32_t> SuspendreAutresThreads() { return {}; }

void ReprendreThreads(const std::vector<std::uint32_t>&) {}

bool DebuggerAttache()
{
  if (auto f = Environnement().DebuggerAttache) return f();
  std::ifstream statut("/proc/self/status");
  for (std::string ligne; std::getline(statut, ligne);)
    if (ligne.rfind("TracerPid:", 0) == 0) return std::strtol(ligne.c_str() + 10, nullptr, 10) != 0;
  return false;
}

void ArreterDansDebugger()
{
  if (auto f = Environnement().Arreter) return f();
  std::raise(SIGTRAP);
}

void EcrireSortieDebugger(const std::string& ATexte)
{
  if (auto f = Environnement().SortieDebugger) return f(ATexte);
  std::fprintf(stderr, "%s\n", ATexte.c_str());
}

std::int32_t BoiteMessageBoutons(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags,
                                 const TypeNomsBoutons& ANoms)
{
  const std::vector<std::uint32_t> threads = SuspendreAutresThreads();
  struct TReprise
  {
    const std::vector<std::uint32_t>& T;
    ~TReprise() { ReprendreThreads(T); }
  } reprise{threads};
  if (auto f = Environnement().Boite) return f(ACaption, ATexte, AFlags, ANoms);
  return BoiteSysteme(ACaption, ATexte, AFlags, ANoms);
}

std::int32_t BoiteMessageSimple(const std::string& ACaption, const std::string& ATexte, std::uint32_t AFlags)
{
  return BoiteMessageBoutons(ACaption, ATexte, AFlags, TypeNomsBoutons{});
}

std::int32_t PointArret(const std::string& ACaption, const std::string& ATexte, const std::string& ADetail)
{
  ++g_pointsArretOuverts;
  struct TFermeture
  {
    ~TFermeture() { --g_pointsArretOuverts; }
  } fermeture;
  TypeNomsBoutons noms;
  noms[ID_BOUTON_OUI] = "Arrêter (INT3)";
  noms[ID_BOUTON_NON] = "Continuer";
  noms[ID_BOUTON_ANNULER] = "Tjs ignorer";
  for (;;)
  {
    const std::int32_t r = BoiteMessageBoutons(ACaption, ATexte, BOITE_OUI_NON_ANNULER | BOITE_ICONE_ARRET, noms);
    if (r == ID_BOUTON_ANNULER)
    {
      if (BoiteMessageSimple("Confirmation",
                             ADetail + "\r\n\r\n(Cliquez sur \"Non\" pour revenir à l'écran précédent)",
                             BOITE_OUI_NON | BOITE_ICONE_QUESTION) == ID_BOUTON_OUI)
        return rpaIgnorer;
      continue;
    }
    if (r == ID_BOUTON_OUI)
    {
      if (DebuggerAttache()) return rpaArreter;
      BoiteMessageSimple("Opération impossible",
                         "Aucun débugger n'a été détecté.\r\nVeuiller attacher un debugger au processus actuel.\r\n\r\n" +
                             NomExecutable() + " (" + std::to_string(::getpid()) + ")",
                         BOITE_OK | BOITE_ICONE_ARRET);
      continue;
    }
    return rpaContinuer;
  }
}

std::int32_t NombrePointsArretOuverts() { return g_pointsArretOuverts.load(); }
