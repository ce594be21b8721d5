// The relay's screens while `ponteral -svc` does not answer (held with SIGSTOP, resumed with
// SIGCONT), driven as a user drives them: keys typed in a dialog that calls no relay all go
// in whatever screen's call waits behind it; "Interrompre" gives the console back and the
// periodic refresh waits for the user.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "console/mail/FicheParametresInternet.h"
#include "console/servers/FicheParametreSecuriteClientServeur.h"
#include "console/servers/FrameAdministrationADistance.h"
#include "console/servers/FrameJournalDesEvenementsAS.h"
#include "console/servers/GestionASAdministrationADistance.h"
#include "console/servers/GestionASCacheParametresSecurite.h"
#include "console/servers/OccupationEcran.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "console/ui/forms/KVMerePatience.h"
#include "tests/console/servers/ConsoleRelaisLienEssai.h"

namespace relais_lent_test
{
using namespace console_relais_lien_essai;

class RelaisLent : public ConsoleRelaisLien
{
protected:
  TRef<TGestionServeurAdministreSignale> CreerRelais(IInstanciateurPointDAttache* APoint, IInformationApplication* AConsole,
                                                     IDOMDocument* AProtection) override
  {
    TRef<TGestionServeurAdministreSignale> r = ConsoleRelaisLien::CreerRelais(APoint, AConsole, AProtection);
    Nouveau<TGestionASCacheParametresSecurite>(r.get(), 256);
    Nouveau<TGestionASAdministrationADistance>(r.get());
    return r;
  }
  void TearDown() override
  {
    if (Ponteral.Dernier().Pid > 0) ::kill(Ponteral.Dernier().Pid, SIGCONT);
    Dialogue.reset();
    Fenetre.reset();
    ConsoleRelaisLien::TearDown();
  }
  pid_t Pid() const { return Ponteral.Dernier().Pid; }

  // The screens of the relay as its tabs build them.
  enum class Ecran
  {
    Journal,
    Securite,
    Administration
  };
  static const char* Nom(Ecran AEcran)
  {
    switch (AEcran)
    {
    case Ecran::Journal: return "Journal des opérations";
    case Ecran::Securite: return "Paramètres de sécurité";
    case Ecran::Administration: return "Administration à distance";
    }
    return "";
  }
  QWidget* Montrer(Ecran AEcran)
  {
    Fenetre = std::make_unique<QWidget>();
    auto* disposition = new QVBoxLayout(Fenetre.get());
    QWidget* ecran = nullptr;
    switch (AEcran)
    {
    case Ecran::Journal:
      ecran = new TFrameJournalDesEvenementsAS(nullptr, Relais.get(), nullptr, Attente.get(), 256, {});
      break;
    case Ecran::Securite:
      ecran = new TFicheParametreSecuriteClientServeurAS(nullptr, Relais.get(), nullptr, Attente.get(), {},
                                                         "MFicheParametresSecurite");
      break;
    case Ecran::Administration: ecran = new TFrameAdministrationADistance(nullptr, Relais.get()); break;
    }
    disposition->addWidget(ecran);
    Fenetre->resize(900, 700);
    Fenetre->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
    Repos();
    return ecran;
  }
  // The mail dialog of the configuration menu: it calls no relay.
  TKVEdit* OuvrirDialogue()
  {
    Dialogue.reset(TKVCustomForm::Creer<TFicheParametresInternet>(nullptr, nullptr, nullptr, TypeSourceProfilsMessagerie{},
                                                                   nullptr, nullptr, nullptr, false, nullptr, false, true));
    Dialogue->setWindowModality(Qt::ApplicationModal);
    Dialogue->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Dialogue.get()));
    QTest::mouseClick(Dialogue->EditName(), Qt::LeftButton);
    Dialogue->EditName()->clear();
    return Dialogue->EditName();
  }
  // The loop runs for AMs: the console's timers, the wait manager's checks.
  void Pendant(int AMs)
  {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
    while (std::chrono::steady_clock::now() < fin) Tour();
  }
  static TKVMerePatience* FenetreDAttente()
  {
    // Shown inside the window it was asked over.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* f = dynamic_cast<TKVMerePatience*>(w); f && f->isVisible()) return f;
    return nullptr;
  }
  static bool Couvert(QWidget* AEcran)
  {
    for (auto* pane : AEcran->findChildren<TOccupationEcran*>("OccupationEcran"))
      if (pane->EstOccupe()) return true;
    return false;
  }

  std::unique_ptr<QWidget> Fenetre;
  std::unique_ptr<TFicheParametresInternet> Dialogue;
};

// The mail dialog open over a relay's screen, the relay stopped and the screen's refresh
// sent: one key every 0.3 s for 20 s goes to whatever has the focus, and every one lands in
// the dialog's "Nom". The wait window that shows past 3 s leaves the focus where it was and
// disables nothing.
TEST_F(RelaisLent, TouchesGardeesDansUnDialogueQuandLeRelaisNeRepondPas)
{
  for (Ecran e : {Ecran::Journal, Ecran::Securite, Ecran::Administration})
  {
    SCOPED_TRACE(Nom(e));
    Montrer(e);
    TKVEdit* nom = OuvrirDialogue();
    ASSERT_EQ(QApplication::focusWidget(), nom);
    ASSERT_EQ(::kill(Pid(), SIGSTOP), 0);
    // The periodic refresh, as the entity's service runs it.
    Relais->ServiceActualisation().Actualiser(true);
    ASSERT_GT(Relais->Etat().AppelsEnCours(), 0) << "the refresh called the relay";
    std::string tape;
    bool patienceVue = false;
    for (int i = 0; i < 66; ++i)
    {
      const char c = static_cast<char>('a' + i % 26);
      tape += c;
      QWidget* cible = QApplication::focusWidget();
      QTest::keyClick(cible ? cible : Dialogue.get(), c);
      EXPECT_TRUE(Dialogue->isEnabled()) << "key " << i;
      EXPECT_TRUE(Fenetre->isEnabled()) << "key " << i;
      patienceVue = patienceVue || FenetreDAttente() != nullptr;
      Pendant(300);
    }
    EXPECT_GT(Relais->Etat().AppelsEnCours(), 0) << "the relay answered meanwhile: nothing was tried";
    EXPECT_TRUE(patienceVue) << "no wait window past 3 s";
    EXPECT_EQ(nom->text().toStdString(), tape);
    ASSERT_EQ(::kill(Pid(), SIGCONT), 0);
    Repos();
    Dialogue.reset();
    Fenetre.reset();
  }
}

// "Interrompre" on the wait window of a journal's load the relay does not answer: the load
// ends with the interruption, the journal keeps its page, the console stays usable for 10 s
// with no call sent again (the periodic refresh suspended, the screen says so and why); the
// user's "Rafraîchir" once the relay answers again loads the page and ends the suspension.
TEST_F(RelaisLent, InterrompreRendLaConsoleEtSuspendLActualisation)
{
  auto* journal = dynamic_cast<TFrameJournalDesEvenementsAS*>(Montrer(Ecran::Journal));
  ASSERT_NE(journal, nullptr);
  const std::int32_t lus = journal->NombreEvenements();
  ASSERT_GT(lus, 0) << "the relay's journal was read";
  ASSERT_EQ(::kill(Pid(), SIGSTOP), 0);
  QTest::mouseClick(journal->BtnRafraichir(), Qt::LeftButton);
  EXPECT_TRUE(Couvert(journal)) << "the journal is busy with its load";
  TKVMerePatience* patience = nullptr;
  ASSERT_TRUE(Attendre([&] { return (patience = FenetreDAttente()) != nullptr; }, 10000)) << "no wait window";
  ASSERT_TRUE(patience->BoutonInterrompre()->isVisible());
  QTest::mouseClick(patience->BoutonInterrompre(), Qt::LeftButton);
  ASSERT_TRUE(Attendre([&] { return Relais->Etat().AppelsEnCours() == 0; }, 5000)) << "the calls were not ended";
  EXPECT_EQ(Relais->Etat().DerniereErreur(), "Appel interrompu sur demande de l'utilisateur");
  // Ten seconds: more than the entity's refresh period.
  const std::uint64_t echecs = Relais->Etat().Echecs();
  for (int i = 0; i < 20; ++i)
  {
    Pendant(500);
    EXPECT_EQ(Relais->Etat().AppelsEnCours(), 0) << "called again at " << i * 500 << " ms";
    EXPECT_EQ(FenetreDAttente(), nullptr) << i * 500 << " ms";
    EXPECT_FALSE(Couvert(journal)) << i * 500 << " ms";
    EXPECT_TRUE(journal->BtnRafraichir()->isEnabled());
  }
  EXPECT_EQ(Relais->Etat().Echecs(), echecs);
  EXPECT_EQ(journal->NombreEvenements(), lus) << "the page shown went";
  EXPECT_FALSE(Relais->ActualisationActive());
  auto* avis = journal->findChild<QLabel*>("AvisActualisationSuspendue");
  ASSERT_NE(avis, nullptr);
  EXPECT_TRUE(avis->isVisible());
  EXPECT_NE(avis->text().indexOf("Appel interrompu sur demande de l'utilisateur"), -1) << avis->text().toStdString();

  ASSERT_EQ(::kill(Pid(), SIGCONT), 0);
  QTest::mouseClick(journal->BtnRafraichir(), Qt::LeftButton);
  Repos();
  EXPECT_TRUE(Relais->ActualisationActive()) << "the answer ended the suspension";
  EXPECT_FALSE(avis->isVisible());
  EXPECT_GE(journal->NombreEvenements(), lus);
}
}  // namespace relais_lent_test
