// The relay under test: the built `ponteral` started in a test's isolated HOME, its readiness
// as the service manager hears it (NOTIFY_SOCKET), its local socket as the machine's list of
// administrable servers names it. A test program that uses it defines KV_PONTERAL.
#pragma once

#include <sys/wait.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/framework/application/ProcessusLance.h"
#include "tests/framework/application/SocketNotification.h"
#include "tests/support/Attendre.h"
#include "tests/support/BouclesEssai.h"

namespace essai
{
struct LancementRelais
{
  std::vector<std::string> Arguments{"-svc"};
  std::vector<std::string> Environnement;  // added to the isolated one (a variable it has: replaced)
  std::vector<std::string> Prefixe;        // a program the relay runs under (prlimit)
#ifdef KV_PONTERAL
  std::string Programme = KV_PONTERAL;
#else
  std::string Programme;
#endif
  bool Notification = true;  // NOTIFY_SOCKET given, as systemd does for a service
  bool SortieAussi = false;  // its standard output in Processus::Sortie too
  // A copy started beside the running relay: it shares its notification socket, and the
  // running one stays the relay awaited.
  bool Copie = false;
  // The notification socket open to every account (a relay run under another account).
  bool NotificationPourTous = false;
};

// The exit status of AProcessus, ATour running until it ends (-1 past ADelaiMs, the program
// left running); ASortie receives what it wrote.
inline int AttendreFin(Processus& AProcessus, std::int64_t ADelaiMs, const std::function<void()>& ATour,
                       std::string* ASortie = nullptr)
{
  int statut = 0;
  std::string sortie;
  if (!AttendreQue([&] { return ::waitpid(AProcessus.Pid, &statut, WNOHANG) != 0; }, ADelaiMs, [&] {
        ATour();
        ProcessusLances::LireDisponible(AProcessus.Sortie, sortie, 0);
      }))
    return -1;
  char t[4096];
  for (ssize_t n; (n = ::read(AProcessus.Sortie, t, sizeof t)) > 0;) sortie.append(t, static_cast<std::size_t>(n));
  if (ASortie) *ASortie = sortie;
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}

class RelaisSousEssai
{
public:
  RelaisSousEssai() : FLances(FPropres) {}
  // The processes are AProcessus's: the fixture kills them with its other programs.
  explicit RelaisSousEssai(ProcessusLances& AProcessus) : FLances(AProcessus) {}
  RelaisSousEssai(const RelaisSousEssai&) = delete;
  RelaisSousEssai& operator=(const RelaisSousEssai&) = delete;

  // Starts the relay in the isolated instance under ARacine (its HOME and XDG folders), with
  // the test command's loops (BouclesEssai.h) when the test wrote the port's settings.
  Processus Lancer(const std::string& ARacine, LancementRelais AOptions = {})
  {
    FRacine = ARacine;
    if (const std::string config = ARacine + "/XDG_DATA_HOME/Kovalin/MIRELTO/ZORORO/FR/config.xcfg";
        !AOptions.Copie && std::filesystem::is_regular_file(config))
    {
      const std::string texte = Lire(config);
      if (const std::string avec = AvecBouclesEssai(texte); avec != texte) std::ofstream(config, std::ios::binary) << avec;
    }
    std::vector<std::string> env = ProcessusLances::EnvironnementIsole(ARacine);
    const std::string socket = ARacine + "/notify.sock";
    if (!AOptions.Copie)
    {
      FNotification.reset();
      if (AOptions.Notification)
      {
        std::filesystem::remove(socket);
        FNotification = std::make_unique<SocketNotification>(socket);
        if (AOptions.NotificationPourTous)
          std::filesystem::permissions(socket, std::filesystem::perms::all & ~std::filesystem::perms::owner_exec &
                                                   ~std::filesystem::perms::group_exec & ~std::filesystem::perms::others_exec);
      }
    }
    if (AOptions.Notification) env.push_back("NOTIFY_SOCKET=" + socket);
    for (const std::string& v : AOptions.Environnement)
    {
      const std::string nom = v.substr(0, v.find('=') + 1);
      auto i = std::find_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(nom, 0) == 0; });
      if (i == env.end())
        env.push_back(v);
      else
        *i = v;
    }
    std::vector<std::string> ligne = AOptions.Prefixe;
    ligne.push_back(AOptions.Programme);
    ligne.insert(ligne.end(), AOptions.Arguments.begin(), AOptions.Arguments.end());
    const Processus p = FLances.Lancer(std::move(ligne), std::move(env), AOptions.SortieAussi);
    if (!AOptions.Copie) FProcessus = p;
    return p;
  }
  void Tuer() { FLances.Tuer(); }
  // The notification socket itself, for a test that reads the messages one by one.
  SocketNotification& Notifications() { return *FNotification; }
  const Processus& Dernier() const { return FProcessus; }

  // A notification holding ATexte ("READY=1", "STOPPING=1"); ATour runs between two polls
  // (the test's loop, its stand-ins the relay meets on its way). Fails at once when the
  // relay has ended.
  ::testing::AssertionResult AttendreNotification(const std::string& ATexte, const std::function<void()>& ATour,
                                                  std::int64_t ADelaiMs = DELAI_PRET_MS)
  {
    if (!FNotification) return ::testing::AssertionFailure() << "the relay was started without a notification socket";
    bool fini = false;
    auto r = AttendreQue([&] { return FNotification->Arrive(ATexte) || (fini = AFini()); }, ADelaiMs, ATour);
    if (fini && !FNotification->Arrive(ATexte)) return ::testing::AssertionFailure() << "the relay ended before " << ATexte;
    if (!r) return r << " (the relay never sent " << ATexte << ")";
    return r;
  }
  ::testing::AssertionResult AttendreNotification(const std::string& ATexte, std::int64_t ADelaiMs = DELAI_PRET_MS)
  {
    return AttendreNotification(ATexte, [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, ADelaiMs);
  }
  ::testing::AssertionResult AttendrePret(const std::function<void()>& ATour, std::int64_t ADelaiMs = DELAI_PRET_MS)
  {
    return AttendreNotification("READY=1", ATour, ADelaiMs);
  }
  ::testing::AssertionResult AttendrePret(std::int64_t ADelaiMs = DELAI_PRET_MS)
  {
    return AttendreNotification("READY=1", ADelaiMs);
  }

  // The relay's local socket, from the machine's list of administrable servers (empty
  // until the relay wrote it).
  std::string Tube() const
  {
    const std::string chemin = CheminDe("ListeServeursAdministrables.xml");
    if (chemin.empty()) return {};
    pugi::xml_document document;
    if (!document.load_string(Lire(chemin).c_str())) return {};
    return document.child("ROOT").child("SERVEURS").child("SERVEUR").child_value("NOMTUBENOMME");
  }
  // The last file of that name under the instance's root (empty when there is none).
  std::string CheminDe(const std::string& ANom) const
  {
    std::string chemin;
    std::error_code e;
    for (auto i = std::filesystem::recursive_directory_iterator(FRacine, e); !e && i != std::filesystem::end(i); i.increment(e))
      if (i->path().filename() == ANom) chemin = i->path();
    return chemin;
  }
  // The settings file of the relay's server instance (its own, not the machine's).
  std::string CheminParametres() const
  {
    std::string chemin;
    std::error_code e;
    for (auto i = std::filesystem::recursive_directory_iterator(FRacine, e); !e && i != std::filesystem::end(i); i.increment(e))
      if (i->path().filename() == "ponteral.xcfg" && i->path().parent_path().parent_path().filename() == "Serveurs")
        chemin = i->path();
    return chemin;
  }
  static std::string Lire(const std::string& AChemin)
  {
    std::ifstream f(AChemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // A sanitized relay on a loaded two-core machine starts in tens of seconds.
  static constexpr std::int64_t DELAI_PRET_MS = 60000;

private:
  // Ended (or already reaped by the test), without reaping it: its status stays for the test.
  bool AFini() const
  {
    if (FProcessus.Pid <= 0) return false;
    siginfo_t info{};
    const int r = ::waitid(P_PID, static_cast<id_t>(FProcessus.Pid), &info, WEXITED | WNOHANG | WNOWAIT);
    return (r == 0 && info.si_pid != 0) || (r == -1 && errno == ECHILD);
  }

  ProcessusLances FPropres;
  ProcessusLances& FLances;
  std::unique_ptr<SocketNotification> FNotification;
  Processus FProcessus;
  std::string FRacine;
};
}  // namespace essai
