// The console's start-up anchor: a bare Qt main window holding a table view, nothing else,
// on the same display. It says the monotonic clock at its first paint as the console does
// (premiere_peinture_ns=… cpu_ns=… fautes=…, with KV_PREMIERE_PEINTURE set); bench/demarrage_console.cpp runs
// the two in turn.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class TApplication : public QApplication
{
public:
  using QApplication::QApplication;
  bool notify(QObject* AObjet, QEvent* AEvenement) override
  {
    if (FDemandee && AEvenement->type() == QEvent::Paint)
    {
      FDemandee = false;
      timespec t{};
      ::clock_gettime(CLOCK_MONOTONIC, &t);
      timespec cpu{};
      ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      std::printf("premiere_peinture_ns=%lld cpu_ns=%lld fautes=%ld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec,
                  static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec, usage.ru_minflt);
      std::fflush(stdout);
    }
    return QApplication::notify(AObjet, AEvenement);
  }

private:
  bool FDemandee = std::getenv("KV_PREMIERE_PEINTURE") != nullptr;
};
}  // namespace

int main(int argc, char** argv)
{
  TApplication application(argc, argv);
  QStandardItemModel modele(20, 5);
  QTableView table;
  table.setModel(&modele);
  QMainWindow fenetre;
  fenetre.setCentralWidget(&table);
  fenetre.resize(800, 600);
  fenetre.show();
  return application.exec();
}
