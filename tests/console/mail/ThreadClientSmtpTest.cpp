// The asynchronous SMTP method: the client on its worker, the results carried out on the
// waiting (main) thread in order, and the application's stop in the middle of a batch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/mail/ImplMethodeEnvoiEMailSmtpAsync.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/core/Exceptions.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/mail/EssaiSmtp.h"

namespace thread_client_smtp_test
{
using namespace essai_smtp;

// The program's main loop and wait service, as the console has them.
class BouclePrincipaleEssai : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBoucleApplication>();
  }
  void TearDown() override
  {
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
  }

  TRef<TMethodeSmtpAsync> Methode(const TypeConfigSmtp& AConfig)
  {
    TypeParametresSmtp p;
    p.ConfigSmtp = AConfig;
    const auto constructeur = NouveauRef<TConstructeurMethodeSmtpAsync>(FAttente.get());
    EXPECT_TRUE(constructeur->Accepte(p));
    auto m = constructeur->Construire(p);
    return TRef<TMethodeSmtpAsync>(dynamic_cast<TMethodeSmtpAsync*>(m.get()));
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
};

TEST_F(BouclePrincipaleEssai, LotDeTroisSurLeFilPrincipalEtDansLOrdre)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink;
  const auto methode = Methode(Config(sink.Port(), false, true));
  auto cb = NouveauRef<TCallBackEssai>(
      TypeCourriersSmtp{Courrier("a-1", {"bob@dest.test"}), Courrier("a-2", {"bob@dest.test"}), Courrier("a-3", {"bob@dest.test"})});
  methode->EnvoyerAvecCallBack(cb.get());
  EXPECT_EQ(cb->Resultats(), (std::vector<std::string>{"S:a-1", "S:a-2", "S:a-3"})) << cb->Trace();
  // Traces in the exchange's order: the greeting before EHLO, the last one after QUIT.
  const std::string trace = cb->Trace();
  EXPECT_LT(trace.find("<< 220 "), trace.find(">> EHLO "));
  EXPECT_LT(trace.find(">> EHLO "), trace.find(">> QUIT"));
  EXPECT_LT(trace.find(">> QUIT"), trace.find("<< 221 "));
  for (const auto& f : cb->Fils) EXPECT_EQ(f, std::this_thread::get_id());
  EXPECT_EQ(sink.AttendreTransactions(3).size(), 3u);
  // Nothing runs any more: nothing to interrupt.
  methode->DemanderInterruption("trop tard");
}

// The application stops after the first mail: the worker is asked once, the other mails
// fail, and the wait ends when the worker is done.
TEST_F(BouclePrincipaleEssai, ArretApplicationAuMilieuDUnLot)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  // Each DATA is answered after a second: the stop comes while the second mail is out.
  TSmtpSinkEssai sink({"-w", "1"});
  const auto methode = Methode(Config(sink.Port(), false, true));
  auto cb = NouveauRef<TCallBackEssai>(
      TypeCourriersSmtp{Courrier("b-1", {"bob@dest.test"}), Courrier("b-2", {"bob@dest.test"}), Courrier("b-3", {"bob@dest.test"})});
  cb->SurSucces = [this](const TypeCourrierSmtp&) { FBoucle->Arreter(); };
  methode->EnvoyerAvecCallBack(cb.get());
  FBoucle->Relancer();
  EXPECT_EQ(cb->Resultats(), (std::vector<std::string>{"S:b-1",
                                                       "E:L'envoi de courriers électroniques a été interrompu (Arrêt de "
                                                       "l'application en cours...)",
                                                       "F:b-2:", "F:b-3:"}))
      << cb->Trace();
  EXPECT_TRUE(cb->Trace().find(">> QUIT") != std::string::npos);
  for (const auto& f : cb->Fils) EXPECT_EQ(f, std::this_thread::get_id());
}

// A callback that gives no mail at all: the connection still greets, authenticates and
// quits, and the wait ends with neither a success nor a failure.
TEST_F(BouclePrincipaleEssai, AucunCourrierDonne)
{
  KV_SERVEURS_MAIL(srv);
  const auto methode = Methode(
      AvecMotDePasse(Config(srv->PortStartTls()), TServeurPostfixEssai::Utilisateur, TServeurPostfixEssai::MotDePasse));
  auto cb = NouveauRef<TCallBackEssai>(TypeCourriersSmtp{});
  methode->EnvoyerAvecCallBack(cb.get());
  EXPECT_TRUE(cb->Resultats().empty()) << cb->Trace();
  const std::string trace = cb->Trace();
  const std::size_t ehlo = trace.find(">> EHLO "), auth = trace.find(">> AUTH "), accepte = trace.find("<< 235 "),
                    quit = trace.find(">> QUIT");
  ASSERT_NE(ehlo, std::string::npos) << trace;
  ASSERT_NE(auth, std::string::npos) << trace;
  ASSERT_NE(accepte, std::string::npos) << trace;
  ASSERT_NE(quit, std::string::npos) << trace;
  EXPECT_LT(ehlo, auth);
  EXPECT_LT(accepte, quit);
  EXPECT_EQ(trace.find(">> MAIL FROM"), std::string::npos);
  for (const auto& f : cb->Fils) EXPECT_EQ(f, std::this_thread::get_id());
}

TEST_F(BouclePrincipaleEssai, NomInconnuAvantToutFil)
{
  auto cfg = Config(25, false, true);
  cfg.NomServeur = "nom-inconnu.invalid";
  const auto methode = Methode(cfg);
  auto cb = NouveauRef<TCallBackEssai>(TypeCourriersSmtp{Courrier("x", {"bob@dest.test"})});
  EXPECT_THROW(methode->EnvoyerAvecCallBack(cb.get()), Exception);
  EXPECT_TRUE(cb->Evenements.empty());
  EXPECT_TRUE(cb->Fils.empty());
}
}  // namespace thread_client_smtp_test
