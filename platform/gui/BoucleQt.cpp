#include "platform/gui/BoucleQt.h"

#include <asio.hpp>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/BoucleAsio.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/core/ReacteurTcp.h"

namespace
{
constexpr int ATTENTE_ASIO_MIN_MS = 1;
constexpr int ATTENTE_ASIO_MAX_MS = 20;

class TBoucleQt final : public IBoucleEvenements, public IBoucleAvecContexteAsio
{
public:
  TBoucleQt()
  {
    // A repeating timer, re-armed only when its period changes: while operations are
    // pending on the io_context, an idle loop costs one wake-up and one poll every 20 ms.
    FMinuterieAsio.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FMinuterieAsio, &QTimer::timeout, &FRecepteur, [this] { SonderAsio(); });
    // With nothing pending the timer stops. Operations are only started by code that
    // runs on this thread, inside the event loop; before the loop sleeps again, one
    // poll (without a system call when nothing is pending) sees them and re-arms it.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(QThread::currentThread()))
      QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, &FRecepteur, [this] {
        if (!FMinuterieAsio.isActive()) SonderAsio();
      });
    SonderAsio();
  }

  ~TBoucleQt() override
  {
    FMinuterieAsio.stop();
    for (auto& [id, m] : FMinuteries) delete m;
  }

  void Poster(std::function<void()> ATache) override
  {
    QMetaObject::invokeMethod(&FRecepteur, [this, t = std::move(ATache)] { Lancer(t); }, Qt::QueuedConnection);
  }

  bool ExecuterUnPas(std::int64_t ADelaiMs) override
  {
    if (FArretee) return false;
    ++FPasEnCours;
    struct TFin
    {
      int& N;
      ~TFin() { --N; }
    } fin{FPasEnCours};
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(ADelaiMs, 0));
    const std::uint64_t avant = FTachesExecutees;
    QTimer reveil;
    reveil.setSingleShot(true);
    for (;;)
    {
      const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
      const bool attendre = ADelaiMs < 0 || reste.count() > 0;
      // The wake-up bounds the wait: Qt's own wait has no time limit.
      if (attendre && ADelaiMs >= 0) reveil.start(static_cast<int>(reste.count()));
      QEventLoop::ProcessEventsFlags drapeaux = attendre ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents;
      QCoreApplication::processEvents(drapeaux);
      RelancerEchec();
      if (FTachesExecutees != avant) return true;
      if (FArretee || !attendre) return false;
    }
  }

  // Our steps, and Qt's nested loops (ours and the dialogs').
  std::int32_t Profondeur() const override { return FPasEnCours + QThread::currentThread()->loopLevel(); }

  void Executer() override
  {
    if (FArretee) return;
    QEventLoop boucle;
    FBoucles.push_back(&boucle);
    boucle.exec();
    FBoucles.erase(std::find(FBoucles.begin(), FBoucles.end(), &boucle));
    RelancerEchec();
  }

  void Arreter() override
  {
    FArretee = true;
    QMetaObject::invokeMethod(&FRecepteur, [this] { QuitterBoucles(); }, Qt::QueuedConnection);
  }

  bool EstArretee() const override { return FArretee; }
  void Relancer() override { FArretee = false; }

  std::uint64_t ProgrammerMinuterie(std::int64_t AIntervalleMs, std::function<void()> ATache) override
  {
    const std::uint64_t id = ++FDernierId;
    auto* m = new QTimer;
    m->setInterval(static_cast<int>(AIntervalleMs));
    QObject::connect(m, &QTimer::timeout, &FRecepteur, [this, t = std::move(ATache)] { Lancer(t); });
    m->start();
    FMinuteries[id] = m;
    return id;
  }

  void AnnulerMinuterie(std::uint64_t AIdentifiant) override
  {
    auto it = FMinuteries.find(AIdentifiant);
    if (it == FMinuteries.end()) return;
    it->second->stop();
    it->second->deleteLater();
    FMinuteries.erase(it);
  }

  asio::io_context& ContexteAsioBoucle() override { return FContexte; }
  TReacteurTcp& ReacteurTcpBoucle() override
  {
    if (!FReacteur) FReacteur = NouveauReacteur();
    return *FReacteur;
  }
  std::unique_ptr<TReacteurTcp> NouveauReacteurTcp() override { return NouveauReacteur(); }

private:
  // Qt watches the reactor's set itself: an Asio wait would keep the io_context busy, and
  // the loop polling it every 20 ms, for as long as a channel stays open.
  std::unique_ptr<TReacteurTcp> NouveauReacteur()
  {
    return std::make_unique<TReacteurTcp>(FContexte, [this](int ADescripteur, std::function<void()> APret) {
      auto notificateur = std::make_shared<QSocketNotifier>(ADescripteur, QSocketNotifier::Read);
      QObject::connect(notificateur.get(), &QSocketNotifier::activated, &FRecepteur,
                       [this, pret = std::move(APret)] { Lancer(pret); });
      return std::shared_ptr<void>(std::move(notificateur));
    });
  }

  // Qt must not see an exception leave an event handler: the failure stops the loops
  // and leaves Executer or ExecuterUnPas, as it would leave an Asio loop's run.
  void Lancer(const std::function<void()>& ATache)
  {
    ++FTachesExecutees;
    if (FEchec) return;
    try
    {
      ATache();
    }
    catch (...)
    {
      FEchec = std::current_exception();
      QuitterBoucles();
    }
  }

  void SonderAsio()
  {
    std::size_t n = 0;
    // Stopped: the last poll found nothing pending (no work guard is kept).
    if (FContexte.stopped()) FContexte.restart();
    try
    {
      n = FContexte.poll();
    }
    catch (...)
    {
      FEchec = std::current_exception();
      QuitterBoucles();
    }
    FTachesExecutees += n;
    if (FContexte.stopped())
    {
      FMinuterieAsio.stop();
      FAttenteAsio = ATTENTE_ASIO_MIN_MS;
      return;
    }
    if (!FMinuterieAsio.isActive()) FMinuterieAsio.start(FAttenteAsio);
    const int attente = n > 0 ? ATTENTE_ASIO_MIN_MS : std::min(FAttenteAsio * 2, ATTENTE_ASIO_MAX_MS);
    if (attente != FAttenteAsio)
    {
      FAttenteAsio = attente;
      FMinuterieAsio.setInterval(attente);
    }
  }

  void QuitterBoucles()
  {
    for (QEventLoop* b : FBoucles) b->quit();
  }

  void RelancerEchec()
  {
    if (!FEchec) return;
    std::exception_ptr e = std::exchange(FEchec, nullptr);
    std::rethrow_exception(e);
  }

  asio::io_context FContexte{1};
  QObject FRecepteur;
  QTimer FMinuterieAsio;
  int FAttenteAsio = ATTENTE_ASIO_MIN_MS;
  std::vector<QEventLoop*> FBoucles;
  std::map<std::uint64_t, QTimer*> FMinuteries;
  std::uint64_t FDernierId = 0;
  std::uint64_t FTachesExecutees = 0;
  int FPasEnCours = 0;
  std::atomic<bool> FArretee{false};
  std::exception_ptr FEchec;
  // After the io_context: they go first.
  std::unique_ptr<TReacteurTcp> FReacteur;
};
}  // namespace

std::unique_ptr<IBoucleEvenements> CreerBoucleQt() { return std::make_unique<TBoucleQt>(); }
