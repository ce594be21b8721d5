/*
 * Exercises a thread's start-up handshake with its creator, the texts built from system error
 * codes and code addresses, and a store of evaluation texts read back by key. The handshake test
 * runs one small thread class in three modes, so the creator's wait meets a signal, an exception
 * and an early end in turn.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/KVThread.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/TamponEvaluationsDebogueur.h"

namespace
{
// A thread that does what the test asks, then records who it woke.
class TThreadEssai : public TKVThread
{
public:
  enum Mode { Signale, EchoueAvant, FinitAvant };
  TThreadEssai(IReveilThread* R, Mode M) : TKVThread(R, true), FMode(M) {}
  // Joined here, not left to a base destructor: Execute and FMode belong to this class and must
  // outlive the running thread.
  ~TThreadEssai() override { Joindre(); }

protected:
  void Execute() override
  {
    // Thrown before the signal, so the creator's wait has to end through the exception. FinitAvant
    // matches neither test: Execute then returns with no signal and no exception.
    if (FMode == EchoueAvant) throw EConvertError("échec d'initialisation");
    if (FMode == Signale) SignalerFinInitialisation();
  }

private:
  Mode FMode;
};

class TReveilCompte : public TInterfacedObject, public virtual IReveilThread
{
public:
  using Heritee = TInterfacedObject;
  KV_INTERFACES(IReveilThread)
  void Reveiller(TObject* ASender) override
  {
    Expediteur = ASender;
    ++Nombre;
  }
  std::atomic<int> Nombre{0};
  std::atomic<TObject*> Expediteur{nullptr};
};
}  // namespace

TEST(KVThread, PoigneeDeMainTransmetLExceptionDuThreadAuCreateur)
{
  TRef<TReveilCompte> reveil(Nouveau<TReveilCompte>());
  {
    // Declared after the waker and in an inner block, so the thread is gone before the object it
    // points to.
    TThreadEssai t(reveil.get(), TThreadEssai::Signale);
    t.Start();
    EXPECT_NO_THROW(t.AttendreFinInitialisation());
    EXPECT_NO_THROW(t.AttendreArret());
    EXPECT_EQ(reveil->Nombre, 1) << "the controlling thread is woken when the thread ends";
    EXPECT_EQ(reveil->Expediteur, &t);
  }
  {
    TThreadEssai t(reveil.get(), TThreadEssai::EchoueAvant);
    t.Start();
    try
    {
      t.AttendreFinInitialisation();
      FAIL() << "the thread's exception must reach its creator";
    }
    catch (const EConvertError& e)
    {
      EXPECT_EQ(e.Message(), "échec d'initialisation");
    }
    EXPECT_EQ(t.GetExceptionNonGeree(false, false), nullptr) << "ownership was taken";
  }
  {
    TThreadEssai t(nullptr, TThreadEssai::FinitAvant);
    t.Start();
    try
    {
      t.AttendreFinInitialisation();
      FAIL();
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Aucun message");
    }
  }
}

TEST(ExceptionSysteme, MessageAvecFonctionCodeHexaEtTexteSysteme)
{
  const std::string m = FormaterErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, ENOENT, "LCIDToLocaleName");
  EXPECT_EQ(m, "Erreur interne (LCIDToLocaleName, 0x00000002) : " + MessageErreurSysteme(ENOENT));
  EXPECT_FALSE(MessageErreurSysteme(ENOENT).empty());
  EXPECT_NE(MessageErreurSysteme(ENOENT).back(), '.');
  // Set right before the call that reads it, since a library call in between may change errno.
  // EACCES is 13, hence 0x0000000D below.
  errno = EACCES;
  EOSError e = CreerExceptionDerniereErreurSysteme(ExceptionSysteme_RS_ErreurInterne_DSS, "open");
  EXPECT_EQ(e.ErrorCode(), static_cast<std::uint32_t>(EACCES));
  EXPECT_NE(e.Message().find("(open, 0x0000000D)"), std::string::npos) << e.Message();
  errno = EPERM;
  // Success gives 0 although errno holds EPERM; the next line relies on errno still being EPERM.
  EXPECT_EQ(ErreurSystemeSiEchec(true), 0u);
  EXPECT_EQ(ErreurSystemeSiEchec(false), static_cast<std::uint32_t>(EPERM));
}

TEST(ExceptionSysteme, AdresseDansLeProgrammeOuInconnue)
{
  const std::string dans = AdresseEnTexte(reinterpret_cast<const void*>(&AdresseEnTexte), false);
  EXPECT_NE(dans.find('+'), std::string::npos) << dans;
  int locale = 0;
  EXPECT_EQ(AdresseEnTexte(&locale, false), "") << "a stack address lies in no module";
  EXPECT_EQ(AdresseEnTexte(&locale, true).size(), 16u);
}

TEST(TamponEvaluationsDebogueur, ClesConsecutivesTexteVideEtTailleCitee)
{
  EXPECT_EQ(TTamponEvaluationsDebogueur::AjouterEvaluation(""), 0);
  const auto a = TTamponEvaluationsDebogueur::AjouterEvaluation("A;B");
  const auto b = TTamponEvaluationsDebogueur::AjouterEvaluation("l'été");
  // Compared with a, not with a fixed number: the store is reached through static calls and may
  // already hold other texts.
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(TTamponEvaluationsDebogueur::GetEvaluation(a), "A;B");
  EXPECT_EQ(TTamponEvaluationsDebogueur::GetEvaluation(0), "");
  // Three characters plus a quote at each end: 3 + 2 = 5.
  EXPECT_EQ(TTamponEvaluationsDebogueur::TailleEvaluation(a), 5);
  EXPECT_THROW(TTamponEvaluationsDebogueur::GetEvaluation(b + 100), EListError);
}
