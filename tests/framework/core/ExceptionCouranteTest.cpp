/*
 * Checks how exceptions are described and where reports of failures go. A line goes to the
 * registered exception journal when the calling thread can reach it, and otherwise, or when that
 * journal itself fails, to the system journal. The fixture replaces the system journal's writer
 * and keeps its lines in memory. Finalisers, traces and failed writes are then made to fail, to
 * show that the failure is reported and does not reach the caller.
 */
#include <gtest/gtest.h>
#include <syslog.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/ClasseFinalisable.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/EchecsEcriture.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/JournalException.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TraceSimple.h"
#include "platform/core/JournalSysteme.h"

namespace
{
// Takes the system journal's lines for the test's duration.
class JournalSystemeCapture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The writer holds a pointer to the fixture, so TearDown has to remove it before the fixture
    // is destroyed.
    DefinirEcrivainJournalSysteme([this](const std::string& I, int P, const std::string& M) {
      FLignes.emplace_back(I, P, M);
    });
  }
  void TearDown() override { DefinirEcrivainJournalSysteme(nullptr); }
  // Keeps only the text of each line, leaving out the source name and the priority.
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> r;
    for (const auto& l : FLignes) r.push_back(std::get<2>(l));
    return r;
  }
  std::vector<std::tuple<std::string, int, std::string>> FLignes;
};

// An exception journal that keeps what it is given, and can fail on demand.
class TJournalExceptionEssai : public TObjetInterfacable, public virtual IJournalException
{
public:
  using Heritee = TObjetInterfacable;
  KV_INTERFACES(IJournalException)
  TJournalExceptionEssai() : TObjetInterfacable(true) {}
  void EnregistrerException(const std::exception& AException, const std::string& AContexte) override
  {
    // Raises before anything is recorded, so a failed line is absent from Lignes and can only be
    // found in the system journal.
    if (Echouer) throw Exception("journal en panne");
    Lignes.push_back(AContexte + "|" + NomClasseException(AException) + "|" + AException.what());
  }
  void Enregistrer(const std::string& AContexte, const std::string& AMessage) override
  {
    Lignes.push_back(AContexte + "|" + AMessage);
  }
  std::vector<std::string> Lignes;
  bool Echouer = false;
};

// Shares no base class with the other exceptions, so only catch (...) can take it and no message
// can be read from it.
struct TPasStandard
{
};

// The description is taken inside the handler because the current exception exists only there. The
// last return tells a function that raised nothing from one that was badly described.
std::string Decrire(const std::function<void()>& ALever)
{
  try
  {
    ALever();
  }
  catch (...)
  {
    return DecrireExceptionCourante();
  }
  return "rien levé";
}
}  // namespace

TEST(ExceptionCourante, DescriptionSelonLeGenreDException)
{
  const struct
  {
    const char* nom;
    std::function<void()> lever;
    std::string attendu;
  } cas[] = {
      {"notre hiérarchie", [] { throw EConvertError("valeur incorrecte"); }, "EConvertError : valeur incorrecte"},
      {"bibliothèque standard", [] { throw std::out_of_range("hors bornes"); }, "std::out_of_range : hors bornes"},
      {"entier", [] { throw 42; }, "exception inconnue"},
      {"type hors hiérarchie", [] { throw TPasStandard{}; }, "exception inconnue"},
  };
  // The program's own exceptions show their bare class name and standard ones keep "std::".
  // Anything else, a thrown int for example, has neither name nor message and gets a fixed text.
  for (const auto& c : cas) EXPECT_EQ(Decrire(c.lever), c.attendu) << c.nom;
  EXPECT_EQ(DecrireException(nullptr), "aucune exception");
}

TEST_F(JournalSystemeCapture, SansJournalDesExceptionsLaLigneVaAuJournalSysteme)
{
  try
  {
    throw EListError("doublon");
  }
  catch (...)
  {
    JournaliserExceptionCourante("Chargement");
  }
  ASSERT_EQ(FLignes.size(), 1u);
  // With no journal registered, the line is filed under the program's short name, which glibc
  // provides.
  EXPECT_EQ(std::get<0>(FLignes[0]), program_invocation_short_name);
  EXPECT_EQ(std::get<1>(FLignes[0]), LOG_ERR);
  EXPECT_EQ(std::get<2>(FLignes[0]), "Chargement : EListError : doublon");
}

TEST_F(JournalSystemeCapture, JournalDesExceptionsRecenseSurCeThreadSinonJournalSysteme)
{
  // The test keeps its own reference, so the recorded lines can still be read once the journal has
  // left the dictionary.
  TRef<TJournalExceptionEssai> journal(Nouveau<TJournalExceptionEssai>());
  TSingletonDictionnaireExtensions::AjouterExtension(IJournalException::IID, static_cast<IJournalException*>(journal.get()));
  // Raises and reports in one go, as the reporting function works on the exception being handled.
  auto journaliser = [](const std::function<void()>& ALever, const char* AContexte) {
    try
    {
      ALever();
    }
    catch (...)
    {
      JournaliserExceptionCourante(AContexte);
    }
  };
  journaliser([] { throw EConvertError("a"); }, "standard");
  journaliser([] { throw 7; }, "inconnue");
  // Another thread cannot reach the dictionary (nor bind it): the system journal takes the line.
  std::thread t([&] { journaliser([] { throw std::runtime_error("b"); }, "autre thread"); });
  // Each thread is joined before the next report. That fixes the order of the captured lines and
  // keeps two threads from filling the list at once.
  t.join();
  // A given exception too: a worker's report neither raises nor binds the dictionary to the worker.
  JournaliserException(EListError("d"), "donnée");
  std::thread t2([] { JournaliserException(std::runtime_error("e"), "donnée autre thread"); });
  t2.join();
  // The journal failing: the line it was given still reaches the system journal.
  journal->Echouer = true;
  journaliser([] { throw EConvertError("c"); }, "journal en panne");
  // The dictionary outlives this test; a journal left in it would take the lines that other tests
  // expect in the system journal.
  TSingletonDictionnaireExtensions::SupprimerExtension(IJournalException::IID);

  EXPECT_EQ(journal->Lignes, (std::vector<std::string>{"standard|EConvertError|a", "inconnue|exception inconnue",
                                                       "donnée|EListError|d"}));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"autre thread : std::runtime_error : b",
                                                  "donnée autre thread : std::runtime_error : e",
                                                  "journal en panne : EConvertError : c"}));
  EXPECT_TRUE(TSingletonDictionnaireExtensions::DictionnaireSiAccessible()) << "still bound to this thread";
}

namespace
{
// Global because finalisers are plain functions without arguments and have no other place to leave
// a trace.
std::vector<int> g_finalises;
void FinaliseurUn() { g_finalises.push_back(1); }
void FinaliseurEnEchec()
{
  // Noted before raising, so the list shows that the finaliser ran even though it failed.
  g_finalises.push_back(2);
  throw Exception("finaliseur en échec");
}
}  // namespace

TEST_F(JournalSystemeCapture, FinaliseurEnEchecJournaliseEtLesAutresSontFinalises)
{
  g_finalises.clear();
  std::thread t([] {
    TClasseFinalisable::RecenserClasseFinalisable(&FinaliseurUn, cfFinalisationThread);
    TClasseFinalisable::RecenserClasseFinalisable(&FinaliseurEnEchec, cfFinalisationThread);
    TClasseFinalisable::FinaliserTout(cfFinalisationThread);
  });
  t.join();
  // The last one registered runs first: 2 is noted, its exception is logged, and 1 still runs.
  EXPECT_EQ(g_finalises, (std::vector<int>{2, 1}));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Échec d'une finalisation : Exception : finaliseur en échec"});
}

TEST_F(JournalSystemeCapture, TraceQuiNePeutEcrireNiFormaterLeDitAuJournalSysteme)
{
  // A folder under /proc cannot be created: the line is lost, and said to be.
  TTraceSimple t("TraceEssaiPerdue", "/proc/kv-inexistant/trace.txt", false, 3, false);
  // The last constructor argument is false, so switching the trace on or off writes no line of its
  // own. Otherwise those lines would be lost too and the count of two would be wrong.
  t.Activer(1);
  t.Tracer("ligne");
  // The text does not fit %d. The conversion error goes to the system journal and is not raised to
  // the caller.
  t.FormatterEtTracer("valeur %d", {std::string("pas un entier")});
  t.Activer(0);
  const auto m = Messages();
  ASSERT_EQ(m.size(), 2u);
  // The system's own text for the error is asked for, not written out, so the check does not
  // depend on its wording.
  EXPECT_EQ(m[0], std::string("Ligne de trace perdue (TraceEssaiPerdue) : EWriteError : Écriture impossible dans le fichier "
                              "/proc/kv-inexistant/trace.txt : ") +
                      MessageErreurSysteme(ENOENT));
  // rfind from position 0 tests the start only; the rest of the message is left free.
  EXPECT_EQ(m[1].rfind("Ligne de trace non formatée (TraceEssaiPerdue) : EConvertError : ", 0), 0u) << m[1];
}

// A write that fails reaches the program's owner once per file and cause, however many times
// it fails: a full disk makes every write of every journal fail.
TEST_F(JournalSystemeCapture, EcrituresPerduesDitesAuProprietaireUneFoisParCause)
{
  std::vector<std::string> dites;
  // The callback holds a reference to dites, so it is removed before the checks and before the
  // list goes away.
  DefinirRapportEchecsEcriture([&](const std::string& ALigne) { dites.push_back(ALigne); });
  TTraceSimple t("TraceEssaiPleine", "/proc/kv-inexistant/trace.txt", false, 3, false);
  t.Activer(1);
  for (int i = 0; i < 3; ++i) t.Tracer("ligne");
  // Six failures give three reports: the three trace lines share one cause, the repeated full disk
  // counts once, and the refused permission is a new cause for the same file.
  SignalerEchecEcriture("/var/lib/essai/config.xcfg", "No space left on device");
  SignalerEchecEcriture("/var/lib/essai/config.xcfg", "No space left on device");
  SignalerEchecEcriture("/var/lib/essai/config.xcfg", "Permission denied");
  t.Activer(0);
  DefinirRapportEchecsEcriture(nullptr);
  ASSERT_EQ(dites.size(), 3u) << ::testing::PrintToString(dites);
  EXPECT_EQ(dites[0].rfind("Ligne de trace perdue (TraceEssaiPleine) : EWriteError : Écriture impossible dans le fichier "
                           "/proc/kv-inexistant/trace.txt : ",
                           0),
            0u)
      << dites[0];
  EXPECT_EQ(dites[1], "Écriture impossible dans /var/lib/essai/config.xcfg : No space left on device");
  EXPECT_EQ(dites[2], "Écriture impossible dans /var/lib/essai/config.xcfg : Permission denied");
  // The system journal keeps each attempt.
  EXPECT_EQ(Messages().size(), 3u);
}
