// The wait of remote calls against the sample service of the helper program, over the
// local socket: calls complete later and disable nothing; a short one shows neither the
// hourglass nor a wait window, a long one shows the window once; the user types on while the
// answer is late, and "&Interrompre" ends the call.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/forms/KVMerePatience.h"
#include "console/ui/forms/PatienceInterlocuteur.h"
#include "framework/peers/AppelSansAttente.h"
#include "framework/peers/GestionnaireInvocateursMultiplesCS.h"
#include "framework/peers/InterlocuteurServiceCommunication.h"
#include "framework/peers/InvocateursInterlocuteurs.h"
#include "framework/peers/ServiceCommunication.h"
#include "framework/transport/PointDAttacheTubesNommes.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/framework/peers/serveur/ProcessusServeurEssai.h"
#include "tests/framework/peers/serveur/ServiceEssaiDistant.h"
#include "tests/console/ui/AttenteProgrammeEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"
#include "tools/AppelAttendu.h"

namespace
{
class PatienceDeuxProcessus : public ::testing::Test
{
protected:
  void Demarrer(bool AAvecInterruption)
  {
    char modele[] = "/tmp/kv-patience-XXXXXX";
    ASSERT_NE(mkdtemp(modele), nullptr);
    FDossier = modele;
    ::chmod(FDossier.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", FDossier.c_str(), 1);
    const std::string tube = "\\\\.\\pipe\\Kovalin\\Essai\\Patience";
    std::uint16_t port = 0;
    ASSERT_TRUE(FServeur.Lancer(tube, port));
    FBoucle = CreerBoucleAsio();
    // The program's wait: its modal waits disable the forms and show the cursor.
    FProgramme = std::make_unique<TAttenteProgrammeEssai>(FBoucle.get());
    FAttente = FProgramme->Attente.get();
    DefinirBouclePrincipale(FBoucle.get());
    FPatience = NouveauRef<TPatienceInterlocuteur>(AAvecInterruption);
    auto fabrique = NouveauRef<TFabriqueInvocateursInterlocuteurs>(0x87u, FAttente.get(), FPatience.get());
    TRef<IPointDAttacheCanauxCommunication> point = NouveauRef<TPointDAttacheClientTubeNomme>(tube, 0xC0000000u, 0u);
    FConnecteur = NouveauRef<TConnecteurServiceCommunication>(point.get(), FAttente.get(), fabrique.get(), 14);
    FClient = NouveauRef<TInterlocuteurServiceCommunication>(0, FConnecteur.get(), nullptr, false);
    FClient->Connecter(true);
  }
  void TearDown() override
  {
    if (FImage) FImage->Desactiver(&FGlobal);
    FImage = nullptr;
    if (FClient) FClient->SetRoutable(false);
    FClient = nullptr;
    FConnecteur = nullptr;
    FPatience = nullptr;
    FAttente = nullptr;
    FProgramme.reset();
    DefinirBouclePrincipale(nullptr);
    FBoucle.reset();
    EXPECT_EQ(FServeur.Arreter(), 0);
    (void)std::system(("rm -rf '" + FDossier + "'").c_str());
  }
  TRef<IServiceEssaiDistant> Service()
  {
    const auto declare = [&] {
      for (const auto& i : FClient->GetInterlocuteursConnectes())
        if (i->EstImage() && i->GetFonctions() == FONCTIONS_SERVEUR_ESSAI_TUBE) FImage = i;
      return static_cast<bool>(FImage);
    };
    if (!essai::AttendreQue(FAttente.get(), declare, 5000)) return nullptr;
    if (!essai::ActiverAttendu(essai::AttenteAppelSur(FAttente), 5000, FImage.get(), &FGlobal)) return nullptr;
    return FImage->GetListeProxies().Service<IServiceEssaiDistant>();
  }
  static std::set<TKVMerePatience*> Fenetres()
  {
    std::set<TKVMerePatience*> r;
    // A relay's wait shows inside the window it was asked over.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* f = dynamic_cast<TKVMerePatience*>(w); f && f->isVisible()) r.insert(f);
    return r;
  }

  // Dormir(ADureeMs) completed later and awaited on the loop, AVue run at each turn
  // meanwhile: "réponse", or the failure's message.
  std::string Dormir(IServiceEssaiDistant* AService, std::int32_t ADureeMs, const std::function<void()>& AVue)
  {
    auto issue = std::make_shared<std::string>();
    AppelSansAttente(TRef<IServiceEssaiDistant>(AService), &IServiceEssaiDistant::Dormir, ADureeMs)
        .Puis([issue](TReponseAppel<void, std::int32_t>& R) { *issue = R.Reussi() ? "réponse" : R.MessageErreur(); });
    EXPECT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return !issue->empty(); }, ADureeMs + 10000, 10, AVue));
    return *issue;
  }

  std::string FDossier;
  TProcessusServeur FServeur;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  std::unique_ptr<TAttenteProgrammeEssai> FProgramme;
  TRef<IAttente> FAttente;
  TRef<TPatienceInterlocuteur> FPatience;
  TRef<TConnecteurServiceCommunication> FConnecteur;
  TRef<TInterlocuteurServiceCommunication> FClient;
  TGestionnaireInvocateursMultiplesCS FGlobal;
  TRef<IInterlocuteur> FImage;
};
}  // namespace

TEST_F(PatienceDeuxProcessus, AppelCourtPuisLongSansInterruption)
{
  Demarrer(false);
  TRef<IServiceEssaiDistant> service = Service();
  ASSERT_TRUE(service);
  QWidget autre;
  autre.show();
  bool desactivee = false, sablier = false;
  std::set<TKVMerePatience*> vues;
  bool bouton = false;
  const auto vue = [&] {
    desactivee = desactivee || !autre.isEnabled();
    sablier = sablier || (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    for (TKVMerePatience* f : Fenetres())
    {
      vues.insert(f);
      bouton = bouton || f->BoutonInterrompre()->isVisible();
    }
  };
  EXPECT_EQ(Dormir(service.get(), 1000, vue), "réponse");
  EXPECT_FALSE(desactivee) << "no window disabled while the call is pending";
  EXPECT_FALSE(sablier) << "nor the hourglass";
  EXPECT_TRUE(vues.empty());
  EXPECT_TRUE(autre.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  EXPECT_EQ(Dormir(service.get(), 5000, vue), "réponse");
  EXPECT_FALSE(desactivee);
  EXPECT_EQ(vues.size(), 1u);
  EXPECT_FALSE(bouton) << "the call cannot be interrupted";
  EXPECT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return Fenetres().empty(); }, 2000));
  EXPECT_TRUE(autre.isEnabled());
}

// An answer 5 s late while the user types in another window: every key reaches the field,
// the windows stay enabled, the wait window shows past 3 s without taking the keys, and the
// completion runs once, on a turn of its own (never inside a key's handling).
TEST_F(PatienceDeuxProcessus, ReponseEnRetardPendantLaSaisie)
{
  Demarrer(true);
  TRef<IServiceEssaiDistant> service = Service();
  ASSERT_TRUE(service);
  QWidget autre;
  auto* saisie = new QLineEdit(&autre);
  autre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&autre));
  QApplication::setActiveWindow(&autre);
  saisie->setFocus();
  bool dansUneTouche = false, dansLaCompletion = false, reentree = false;
  QObject::connect(saisie, &QLineEdit::textEdited, [&] { reentree = reentree || dansLaCompletion; });
  int fins = 0;
  std::string issue;
  const auto debut = std::chrono::steady_clock::now();
  AppelSansAttente(service, &IServiceEssaiDistant::Dormir, 5000).Puis([&](TReponseAppel<void, std::int32_t>& R) {
    dansLaCompletion = true;
    ++fins;
    reentree = reentree || dansUneTouche;
    issue = R.Reussi() ? "réponse" : R.MessageErreur();
    dansLaCompletion = false;
  });
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(500)) << "the call waited";
  std::string tape;
  bool fenetre = false, desactivee = false, focusPerdu = false;
  int i = 0;
  // A key every 50 ms until the answer came, as a typist goes on.
  EXPECT_TRUE(essai::AttendreQue([&] { return fins > 0; }, 10000, [&] {
    const char c = static_cast<char>('a' + i++ % 26);
    tape += c;
    dansUneTouche = true;
    QTest::keyClicks(saisie, QString(QChar(c)));
    dansUneTouche = false;
    AttendreAvecDelai(FAttente.get(), 50);
    desactivee = desactivee || !autre.isEnabled();
    fenetre = fenetre || !Fenetres().empty();
    focusPerdu = focusPerdu || QApplication::focusWidget() != saisie;
  }));
  EXPECT_EQ(fins, 1);
  EXPECT_EQ(issue, "réponse");
  EXPECT_GE(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(4900));
  EXPECT_EQ(saisie->text().toStdString(), tape) << "keys lost while the answer was late";
  EXPECT_FALSE(reentree);
  EXPECT_FALSE(desactivee) << "a call that does not wait disables nothing";
  EXPECT_TRUE(fenetre) << "past 3 s the wait window shows";
  EXPECT_FALSE(focusPerdu) << "the wait window took the focus";
  AttendreAvecDelai(FAttente.get(), 100);
  EXPECT_TRUE(Fenetres().empty());
  EXPECT_EQ(fins, 1) << "told once";
}

// "&Interrompre" on the wait window of a call that does not wait: its completion gets the
// interruption at once, and the late answer is dropped.
TEST_F(PatienceDeuxProcessus, InterrompreUnAppelSansAttente)
{
  Demarrer(true);
  TRef<IServiceEssaiDistant> service = Service();
  ASSERT_TRUE(service);
  int fins = 0;
  std::string issue;
  const auto debut = std::chrono::steady_clock::now();
  AppelSansAttente(service, &IServiceEssaiDistant::Dormir, 8000).Puis([&](TReponseAppel<void, std::int32_t>& R) {
    ++fins;
    issue = R.Reussi() ? "réponse" : R.MessageErreur();
  });
  ASSERT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return !Fenetres().empty(); }, 6000)) << "no wait window";
  EXPECT_EQ(fins, 0);
  TKVMerePatience* fenetre = *Fenetres().begin();
  ASSERT_TRUE(fenetre->BoutonInterrompre()->isVisible());
  QTest::mouseClick(fenetre->BoutonInterrompre(), Qt::LeftButton);
  ASSERT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return fins > 0; }, 2000));
  EXPECT_EQ(issue, "Appel interrompu sur demande de l'utilisateur");
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(7000));
  EXPECT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return Fenetres().empty(); }, 2000));
  // Another call goes through as usual, once the peer is done with the interrupted one (it
  // still sleeps its 8 s: an interruption is the caller's, not the peer's).
  std::string suivant;
  AppelSansAttente(service, &IServiceEssaiDistant::Dormir, 10).Puis([&](TReponseAppel<void, std::int32_t>& R) {
    suivant = R.Reussi() ? "réponse" : R.MessageErreur();
  });
  EXPECT_TRUE(essai::AttendreQue(FAttente.get(), [&] { return !suivant.empty(); }, 15000));
  EXPECT_EQ(suivant, "réponse");
  EXPECT_EQ(fins, 1) << "told once";
}
