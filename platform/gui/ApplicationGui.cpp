#include "platform/gui/ApplicationGui.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

#include <sys/resource.h>
#include <time.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace
{
TCrochetExceptionEvenement& Crochet()
{
  static TCrochetExceptionEvenement c;
  return c;
}

thread_local int ProfondeurRemontee = 0;

void EcrireSurErreurStandard(std::exception_ptr AException)
{
  try
  {
    std::rethrow_exception(AException);
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "Exception dans un gestionnaire d'événement : %s\n", e.what());
  }
  catch (...)
  {
    std::fputs("Exception inconnue dans un gestionnaire d'événement\n", stderr);
  }
}

// Qt's dispatch is not exception-safe: whatever a handler raises stops here, so that the
// loop and Qt's own state below survive.
class TApplicationQt : public QApplication
{
public:
  using QApplication::QApplication;

  bool notify(QObject* AObjet, QEvent* AEvenement) override
  {
    if (FPremierePeintureDemandee && AEvenement->type() == QEvent::Paint) DirePremierePeinture();
    try
    {
      return QApplication::notify(AObjet, AEvenement);
    }
    catch (...)
    {
      if (ProfondeurRemontee > 0) throw;
      Transmettre(std::current_exception());
      return false;
    }
  }

private:
  // Asked by the start-up benchmark (the variable KV_PREMIERE_PEINTURE): at the first paint
  // of a window, once, on the standard output, the monotonic clock, the CPU time of all the
  // process's threads and its minor page faults so far (the counts a loaded machine blurs least).
  bool FPremierePeintureDemandee = std::getenv("KV_PREMIERE_PEINTURE") != nullptr;
  void DirePremierePeinture()
  {
    FPremierePeintureDemandee = false;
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

  static void Transmettre(std::exception_ptr AException)
  {
    // A copy: the hook may remove itself while it runs.
    const TCrochetExceptionEvenement crochet = Crochet();
    if (!crochet)
    {
      EcrireSurErreurStandard(AException);
      return;
    }
    try
    {
      crochet(AException);
    }
    catch (...)
    {
      EcrireSurErreurStandard(std::current_exception());
    }
  }
};
}  // namespace

TRemonteeExceptionsEvenements::TRemonteeExceptionsEvenements() { ++ProfondeurRemontee; }
TRemonteeExceptionsEvenements::~TRemonteeExceptionsEvenements() { --ProfondeurRemontee; }

void DefinirCrochetExceptionEvenement(TCrochetExceptionEvenement ACrochet) { Crochet() = std::move(ACrochet); }

std::unique_ptr<QApplication> CreerApplicationGui(int& AArgc, char** AArgv)
{
  auto app = std::make_unique<TApplicationQt>(AArgc, AArgv);
  std::setlocale(LC_NUMERIC, "C");
  // A window's closing is the application's decision (its main form), not Qt's.
  QApplication::setQuitOnLastWindowClosed(false);
  // Qt's own texts (standard buttons, context menus) in the console's language; without
  // the translation file they stay in English.
  auto* traduction = new QTranslator(app.get());
  if (traduction->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(traduction);
  return app;
}
