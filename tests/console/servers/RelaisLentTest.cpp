// The relay's screens while `ponteral -svc` does not answer (held with SIGSTOP, resumed with
// SIGCONT), driven as a user drives them: keys typed in a dialog that calls no relay all go
// in whatever screen's call waits behind it; "Interrompre" gives the console back and the
// periodic refresh waits for the user. And the relay's banner while the relay restarts: its
// true state within 2 s, nothing offered while its state is read.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include <QApplication>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "console/mail/FicheParametresInternet.h"
#include "console/servers/FicheParametreSecuriteClientServeur.h"
#include "console/servers/FrameBandeauZororo.h"
#include "console/servers/FrameAdministrationADistance.h"
#include "console/servers/FrameParamConnexions.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/servers/FrameJournalDesEvenementsAS.h"
#include "console/servers/GestionASAdministrationADistance.h"
#include "console/servers/GestionASCacheParametresSecurite.h"
#include "console/servers/GestionServeurAdministrePonteral.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/servers/OccupationEcran.h"
#include "console/shell/ServiceKovalinActualisation.h"
#include "console/ui/forms/KVMerePatience.h"
#include "framework/administration/I_ServiceASAdministrationDistance.h"
#include "framework/administration/I_ServiceSecuriteServeurTCP.h"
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
    int pendantLAppel = 0;  // keys typed while the call was still awaited
    for (int i = 0; i < 66; ++i)
    {
      if (Relais->Etat().AppelsEnCours() > 0) ++pendantLAppel;
      const char c = static_cast<char>('a' + i % 26);
      tape += c;
      QWidget* cible = QApplication::focusWidget();
      QTest::keyClick(cible ? cible : Dialogue.get(), c);
      EXPECT_TRUE(Dialogue->isEnabled()) << "key " << i;
      EXPECT_TRUE(Fenetre->isEnabled()) << "key " << i;
      patienceVue = patienceVue || FenetreDAttente() != nullptr;
      Pendant(300);
    }
    // A loaded machine may reach the call's own time-out before the last keys: half of them
    // typed while it was awaited still tries what the case is for.
    EXPECT_GE(pendantLAppel, 33) << "the call ended early: little was tried";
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

// The remote administration's port typed while the relay does not answer: the field keeps it,
// marked as being written; the relay lost meanwhile, it stays, marked as not saved with the
// reason (and the message box), through the relay's return and its refreshes; typed again
// once the relay answers, it is taken.
TEST_F(RelaisLent, PortSaisiGardeEtMarqueQuandLeRelaisNeRepondPas)
{
  const std::uint16_t avant = outils::PortLibre(), saisi = outils::PortLibre();
  TRef<IServiceASAdministrationDistance> administration = Relais->GetService<IServiceASAdministrationDistance>();
  ASSERT_TRUE(administration);
  Appel(administration, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees,
        std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.1")});
  Appel(administration, &IServiceASAdministrationDistance::SetParametresAdministration, true, std::string("127.0.0.1"), avant);
  auto* ecran = dynamic_cast<TFrameAdministrationADistance*>(Montrer(Ecran::Administration));
  ASSERT_NE(ecran, nullptr);
  ASSERT_EQ(ecran->PanelEditPort()->Caption(), std::to_string(avant));
  ASSERT_TRUE(ecran->PanelEditPort()->isEnabled());
  // The user clicks the field, types the port and leaves it with Tab.
  const auto saisir = [&](std::uint16_t APort) {
    QWidget* champ = ecran->PanelEditPort();
    QTimer::singleShot(0, [APort, champ] {
      QWidget* editeur = QApplication::focusWidget();
      if (!editeur || editeur == champ) return;
      QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(editeur, QString::number(APort));
      QTest::keyClick(editeur, Qt::Key_Tab);
    });
    QTest::mouseClick(champ, Qt::LeftButton);
  };
  Messages->Messages.clear();
  ASSERT_EQ(::kill(Pid(), SIGSTOP), 0);
  saisir(saisi);
  EXPECT_EQ(ecran->PanelEditPort()->Caption(), std::to_string(saisi)) << "the typed port went back at once";
  EXPECT_TRUE(ecran->LabelPort()->isVisible());
  EXPECT_EQ(ecran->LabelPort()->Caption(), "Enregistrement du port " + std::to_string(saisi) + "...");
  Pendant(2000);
  EXPECT_EQ(ecran->PanelEditPort()->Caption(), std::to_string(saisi)) << "the typed port went back while waiting";

  ASSERT_EQ(::kill(Pid(), SIGKILL), 0);
  ASSERT_TRUE(Attendre([&] { return Relais->Etat().AppelsEnCours() == 0; }));
  Tour();
  const std::string refus = "Le port " + std::to_string(saisi) + " n'a pas été enregistré : Le canal de communication a été fermé.";
  EXPECT_EQ(ecran->PanelEditPort()->Caption(), std::to_string(saisi));
  EXPECT_EQ(ecran->LabelPort()->Caption(), refus);
  EXPECT_TRUE(ecran->LabelPort()->isVisible());
  EXPECT_NE(std::find(Messages->Messages.begin(), Messages->Messages.end(), "Le canal de communication a été fermé."),
            Messages->Messages.end());

  // The relay back, read again: it kept its own port, the screen still shows what was not saved.
  ASSERT_NO_FATAL_FAILURE(Relancer());
  ecran->Gestion()->Actualiser();
  Repos();
  EXPECT_EQ(ecran->Gestion()->ParametresAdministration().PortTCP, avant);
  EXPECT_EQ(ecran->PanelEditPort()->Caption(), std::to_string(saisi));
  EXPECT_EQ(ecran->LabelPort()->Caption(), refus);

  saisir(saisi);
  Repos();
  EXPECT_FALSE(ecran->LabelPort()->isVisible());
  EXPECT_EQ(ecran->Gestion()->ParametresAdministration().PortTCP, saisi);
  EXPECT_EQ(ecran->PanelEditPort()->Caption(), std::to_string(saisi));
}

// A failed call's error box runs a loop of its own, in which the relay's events may free the
// screen that made the call (the relay gone, another screen shown): once the box is closed,
// the screen's completion touches nothing of it.
TEST_F(RelaisLent, EcranLibereSousLaBoiteDErreurDeSonAppel)
{
  TRef<IServiceASAdministrationDistance> administration = Relais->GetService<IServiceASAdministrationDistance>();
  ASSERT_TRUE(administration);
  Appel(administration, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees,
        std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.1")});
  Appel(administration, &IServiceASAdministrationDistance::SetParametresAdministration, true, std::string("127.0.0.1"),
        outils::PortLibre());
  auto* ecran = dynamic_cast<TFrameAdministrationADistance*>(Montrer(Ecran::Administration));
  ASSERT_NE(ecran, nullptr);
  ASSERT_TRUE(ecran->BtnDefaut()->isEnabled());
  ASSERT_EQ(::kill(Pid(), SIGSTOP), 0);
  QTest::mouseClick(ecran->BtnDefaut(), Qt::LeftButton);
  ASSERT_GT(Relais->Etat().AppelsEnCours(), 0);
  Messages->Messages.clear();
  bool libere = false;
  Messages->PendantLeMessage = [&] {
    Fenetre.reset();
    libere = true;
  };
  ASSERT_EQ(::kill(Pid(), SIGKILL), 0);
  ASSERT_TRUE(Attendre([&] { return Relais->Etat().AppelsEnCours() == 0; }));
  Tour();
  EXPECT_TRUE(libere) << "no error box";
  EXPECT_NE(std::find(Messages->Messages.begin(), Messages->Messages.end(), "Le canal de communication a été fermé."),
            Messages->Messages.end());
}

// The publication's values typed while the relay does not answer: each stays in its field,
// marked beneath the boxes as being written, through the screen's refreshes; the relay lost,
// each is marked as not saved with why, and stays so once the relay is back and read again
// (it kept its own values); one typed again once it answers is taken and its mark goes, the
// other's stays.
TEST_F(RelaisLent, PublicationSaisieGardeeEtMarqueeQuandLeRelaisNeRepondPas)
{
  Publication->Actualiser();
  Repos();
  ASSERT_FALSE(Publication->EtatServeur().Actif);
  Fenetre = std::make_unique<QWidget>();
  auto* ecran = new TFrameParamConnexions(Fenetre.get(), Relais.get());
  (new QVBoxLayout(Fenetre.get()))->addWidget(ecran);
  Fenetre->resize(900, 700);
  Fenetre->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
  Repos();
  // The multicast group's field takes input once the announce is on.
  QTest::mouseClick(ecran->GroupBoxPortUDP()->CheckBox(), Qt::LeftButton);
  ASSERT_TRUE(Attendre([&] { return Publication->ParametresPublication().ActiverUDP && ecran->EditAdresseMulticastIPV4()->isEnabled(); }));
  const std::string multicastAvant = Publication->ParametresPublication().AdresseGroupeMulticastIPV4;
  const std::uint16_t portAvant = Publication->ParametresPublication().PortTCP;
  const std::string port = std::to_string(portAvant == 7777 ? 7778 : 7777), multicast = "239.192.0.77";
  ASSERT_NE(multicast, multicastAvant);
  // The user clicks the field, types and leaves it with Tab.
  // The keys go once the field's input holds the focus.
  const auto saisir = [&](TKVPanelEdit* AChamp, const std::string& ATexte) {
    auto* attente = new QTimer(Fenetre.get());
    QObject::connect(attente, &QTimer::timeout, [attente, ATexte] {
      auto* editeur = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      if (!editeur) return;
      attente->deleteLater();
      attente->stop();
      QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(editeur, QString::fromStdString(ATexte));
      QTest::keyClick(editeur, Qt::Key_Tab);
    });
    attente->start(10);
    QTest::mouseClick(AChamp, Qt::LeftButton);
  };
  Messages->Messages.clear();
  ASSERT_EQ(::kill(Pid(), SIGSTOP), 0);
  saisir(ecran->PanelSaisiePortDEcouteTCP(), port);
  saisir(ecran->EditAdresseMulticastIPV4(), multicast);
  const std::string lignesEnCours =
      "Port TCP " + port + " : enregistrement de la valeur...\nAdresse groupe multicast " + multicast +
      " : enregistrement de la valeur...";
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), port) << "the typed port went back at once";
  EXPECT_EQ(ecran->EditAdresseMulticastIPV4()->Caption(), multicast) << "the typed group went back at once";
  EXPECT_TRUE(ecran->LabelSaisies()->isVisible());
  EXPECT_EQ(ecran->LabelSaisies()->Caption(), lignesEnCours);
  for (int i = 0; i < 4; ++i)
  {
    ecran->Actualiser();
    Pendant(400);
  }
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), port) << "the typed port went back while waiting";
  EXPECT_EQ(ecran->EditAdresseMulticastIPV4()->Caption(), multicast) << "the typed group went back while waiting";

  ASSERT_EQ(::kill(Pid(), SIGKILL), 0);
  ASSERT_TRUE(Attendre([&] { return Relais->Etat().AppelsEnCours() == 0; }));
  Tour();
  const std::string ferme = "Le canal de communication a été fermé.";
  const std::string lignesRefus = "Port TCP " + port + " : valeur non enregistrée. " + ferme +
                                  "\nAdresse groupe multicast " + multicast + " : valeur non enregistrée. " + ferme;
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), port);
  EXPECT_EQ(ecran->EditAdresseMulticastIPV4()->Caption(), multicast);
  EXPECT_EQ(ecran->LabelSaisies()->Caption(), lignesRefus);
  EXPECT_TRUE(ecran->LabelSaisies()->isVisible());
  // A reader hears the mark on the field itself.
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->accessibleDescription().toStdString(),
            "Port TCP " + port + " : valeur non enregistrée. " + ferme);
  EXPECT_NE(std::find(Messages->Messages.begin(), Messages->Messages.end(), ferme), Messages->Messages.end());

  ASSERT_NO_FATAL_FAILURE(Relancer());
  Publication->Actualiser();
  Repos();
  EXPECT_EQ(Publication->ParametresPublication().PortTCP, portAvant);
  EXPECT_EQ(Publication->ParametresPublication().AdresseGroupeMulticastIPV4, multicastAvant);
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), port);
  EXPECT_EQ(ecran->LabelSaisies()->Caption(), lignesRefus);

  saisir(ecran->PanelSaisiePortDEcouteTCP(), port);
  ASSERT_TRUE(Attendre([&] { return Publication->ParametresPublication().PortTCP == std::stoi(port); }));
  Repos();
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), port);
  EXPECT_TRUE(ecran->PanelSaisiePortDEcouteTCP()->accessibleDescription().isEmpty());
  EXPECT_EQ(ecran->LabelSaisies()->Caption(), "Adresse groupe multicast " + multicast + " : valeur non enregistrée. " + ferme);
  EXPECT_EQ(ecran->EditAdresseMulticastIPV4()->Caption(), multicast);
}

// The security settings changed while the relay does not answer: the screen keeps them, marked
// above its tabs as being written, through its refreshes; the relay lost, marked as not saved
// with why, kept so once the relay is back and read again (it kept its own); the next change,
// once it answers, writes them all and the mark goes.
TEST_F(RelaisLent, SecuriteGardeeEtMarqueeQuandLeRelaisNeRepondPas)
{
  const auto securite = [this] { return Relais->GetService<IServiceSecuriteServeurTCP>(); };
  ASSERT_TRUE(securite());
  Appel(securite(), &IServiceSecuriteServeurTCP::SetOptionsSecurite, false, false);
  Appel(securite(), &IServiceSecuriteServeurTCP::SetNiveauSecurite, 2);
  const auto duRelais = [&] {
    std::int32_t niveau = 0;
    bool filtrage = false, parInterdiction = false;
    TypeParametreInterdictionApplication interdictions;
    std::vector<TypeIPBlackListage> regles;
    Appel(securite(), &IServiceSecuriteServeurTCP::GetParametres, niveau, filtrage, parInterdiction, interdictions, regles);
    return std::pair{niveau, parInterdiction};
  };
  auto* ecran = dynamic_cast<TFicheParametreSecuriteClientServeur*>(Montrer(Ecran::Securite));
  ASSERT_NE(ecran, nullptr);
  TKVRadioButton* controler = ecran->RadioButtonControlerParDefaut();
  ASSERT_FALSE(controler->Checked());
  ASSERT_EQ(ecran->TrackBarNiveauSecurite()->value(), 2);
  EXPECT_FALSE(ecran->LabelSaisies()->isVisible());
  const auto cliquer = [&] {
    QTest::mouseClick(controler, Qt::LeftButton, {}, QPoint(4, controler->height() / 2));
    Tour();
  };
  Messages->Messages.clear();
  ASSERT_EQ(::kill(Pid(), SIGSTOP), 0);
  cliquer();
  ASSERT_TRUE(controler->Checked());
  // Marked once the relay is slow to take it.
  EXPECT_TRUE(Attendre([&] { return ecran->LabelSaisies()->isVisible(); }));
  EXPECT_EQ(ecran->LabelSaisies()->Caption(), "Paramètres de sécurité : enregistrement des valeurs...");
  for (int i = 0; i < 4; ++i)
  {
    ecran->Actualiser();
    Relais->ServiceActualisation().Actualiser(true);
    Pendant(400);
  }
  EXPECT_TRUE(controler->Checked()) << "the mode set went back while waiting";

  ASSERT_EQ(::kill(Pid(), SIGKILL), 0);
  ASSERT_TRUE(Attendre([&] { return Relais->Etat().AppelsEnCours() == 0; }));
  Tour();
  const std::string ferme = "Le canal de communication a été fermé.";
  const std::string refus = "Paramètres de sécurité : valeurs non enregistrées. " + ferme;
  EXPECT_TRUE(controler->Checked());
  EXPECT_EQ(ecran->LabelSaisies()->Caption(), refus);
  EXPECT_TRUE(ecran->LabelSaisies()->isVisible());
  EXPECT_EQ(ecran->PageControl()->accessibleDescription().toStdString(), refus) << "a reader hears it";
  EXPECT_NE(std::find(Messages->Messages.begin(), Messages->Messages.end(), ferme), Messages->Messages.end());

  ASSERT_NO_FATAL_FAILURE(Relancer());
  ecran->Actualiser();
  Repos();
  EXPECT_EQ(duRelais(), std::pair(2, false)) << "the relay kept its own";
  EXPECT_TRUE(controler->Checked()) << "the refresh put the relay's mode back";
  EXPECT_EQ(ecran->LabelSaisies()->Caption(), refus);

  // The level raised by the keyboard: all the screen shows is written.
  ecran->TrackBarNiveauSecurite()->setFocus();
  QTest::keyClick(ecran->TrackBarNiveauSecurite(), Qt::Key_Right);
  ASSERT_TRUE(Attendre([&] { return duRelais() == std::pair(3, true); }));
  Repos();
  EXPECT_FALSE(ecran->LabelSaisies()->isVisible()) << ecran->LabelSaisies()->Caption();
  EXPECT_TRUE(ecran->PageControl()->accessibleDescription().isEmpty());
  EXPECT_TRUE(controler->Checked());
  EXPECT_EQ(ecran->TrackBarNiveauSecurite()->value(), 3);
}

// Unticking the remote administration cuts the consoles that reach the relay through it: the
// console asks first, "Non" (its default) leaves it on, "Oui" switches it off.
TEST_F(RelaisLent, DesactiverLAdministrationADistanceDemandeDAbord)
{
  TRef<IServiceASAdministrationDistance> administration = Relais->GetService<IServiceASAdministrationDistance>();
  ASSERT_TRUE(administration);
  Appel(administration, &IServiceASAdministrationDistance::SetParametresAdministration, true, std::string("127.0.0.1"),
        outils::PortLibre());
  auto* ecran = dynamic_cast<TFrameAdministrationADistance*>(Montrer(Ecran::Administration));
  ASSERT_NE(ecran, nullptr);
  ASSERT_TRUE(ecran->ChkAutoriser()->Checked());
  const auto decocher = [&] {
    QTest::mouseClick(ecran->ChkAutoriser(), Qt::LeftButton, {}, QPoint(4, ecran->ChkAutoriser()->height() / 2));
    Repos();
  };
  for (const std::int32_t reponse : {7, RMS_Oui})
  {
    Messages->Messages.clear();
    Messages->Reponse = reponse;
    decocher();
    ASSERT_EQ(Messages->Messages.size(), 1u) << reponse;
    EXPECT_EQ(Messages->Messages[0], "Désactiver l'administration à distance ? Les consoles connectées au relais à distance "
                                     "seront déconnectées et ne pourront plus l'atteindre.");
    EXPECT_EQ(ecran->ChkAutoriser()->Checked(), reponse != RMS_Oui) << reponse;
    EXPECT_EQ(ecran->Gestion()->ParametresAdministration().Activer, reponse != RMS_Oui) << reponse;
  }
}

// A screen whose values the relay has not given yet says they are being read, and takes no
// input meanwhile (an administrator would "fix" empty fields); once they came it is the
// screen again.
TEST_F(RelaisLent, EcranEnLectureLeDitEtNePrendRien)
{
  QWidget ecran;
  auto* champ = new QLineEdit(&ecran);
  ecran.resize(400, 300);
  bool lu = false;
  auto* occupation = new TOccupationEcran(&ecran, &Relais->Etat(), {TypeSujetServeur::Publication});
  occupation->DefinirLecture([&] { return lu; });
  ecran.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ecran));
  EXPECT_TRUE(occupation->EstOccupe());
  auto* texte = occupation->findChild<QLabel*>("LectureValeurs");
  ASSERT_NE(texte, nullptr);
  EXPECT_TRUE(texte->isVisible());
  EXPECT_EQ(texte->text().toStdString(), "Lecture des valeurs du serveur...");
  // Where the user clicks: the window finds what is under the mouse.
  const auto cliquerChamp = [&] {
    QTest::mouseClick(ecran.windowHandle(), Qt::LeftButton, {}, champ->mapTo(&ecran, champ->rect().center()));
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : &ecran, "123");
  };
  cliquerChamp();
  EXPECT_TRUE(champ->text().isEmpty()) << "typed into a screen being read";
  lu = true;
  Relais->Etat().Signaler(TypeSujetServeur::Publication);
  EXPECT_FALSE(occupation->EstOccupe());
  EXPECT_FALSE(texte->isVisible());
  cliquerChamp();
  EXPECT_EQ(champ->text().toStdString(), "123");
}

// The product's relay entity and its banner, the relay linked to the simulated main server
// (it puts itself in service once linked).
class RelaisRedemarre : public ConsoleRelaisLien
{
protected:
  TRef<TGestionServeurAdministreSignale> CreerRelais(IInstanciateurPointDAttache* APoint, IInformationApplication* AConsole,
                                                     IDOMDocument* AProtection) override
  {
    return NouveauRef<TGestionServeurAdministrePonteral>(APoint, std::string(), Verrou.get(), Traitements.get(), AConsole,
                                                         nullptr, Attente.get(), AProtection);
  }
  // The relay stopped, linked in its settings, started again: the console reaches it as the
  // relay's start announcement makes it; true once the relay read the main server's base.
  void Redemarrer(bool ALie)
  {
    Processus ancien = Ponteral.Dernier();
    ASSERT_EQ(::kill(ancien.Pid, SIGTERM), 0);
    ASSERT_EQ(essai::AttendreFin(ancien, DELAI_MS, [this] { Tour(); }), 0);
    ASSERT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() == nullptr; }));
    if (ALie)
      EcrireConfigurationMachine("<ADRESSEIPSERVEUR>127.0.0.1</ADRESSEIPSERVEUR><PORTTCPSERVEUR>" +
                                     std::to_string(Simulateur.Port()) + "</PORTTCPSERVEUR><LOGIN>" +
                                     TypeLoginChiffre::Create("relais.zororo").EnHexa() + "</LOGIN><EMPREINTENUMERIQUE>" +
                                     Principal.Empreinte(Compte).EnHexa() + "</EMPREINTENUMERIQUE>",
                                 PortPublication);
    Lance = std::chrono::system_clock::now() - std::chrono::milliseconds(50);
    Ponteral.Lancer(FRacine);
    ASSERT_TRUE(Ponteral.AttendrePret([this] { Tour(); }));
    Pret = std::chrono::steady_clock::now();
    Relais->TenterConnexion();
  }
  void TearDown() override
  {
    delete Bandeau;
    Bandeau = nullptr;
    ConsoleRelaisLien::TearDown();
  }
  void MontrerBandeau()
  {
    std::vector<TypeInfosMenus> menus;
    TRef<IFournisseurActionsAssistance> assistance;
    Bandeau = dynamic_cast<TFrameBandeauZororo*>(NouveauRef<TInstanciateurFrameBandeauPonteral>()->InstancierBandeau(
        nullptr, nullptr, Relais.get(), 0, 0xF8F8F8, "", nullptr, menus, assistance));
    ASSERT_NE(Bandeau, nullptr);
    Bandeau->resize(700, Bandeau->height());
    Bandeau->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Bandeau));
  }
  // When the relay last journalled its service (its journal's dates are UTC, to the millisecond).
  std::chrono::system_clock::time_point DerniereMiseEnService()
  {
    std::chrono::system_clock::time_point r{};
    for (const auto& e : std::filesystem::recursive_directory_iterator(FRacine))
    {
      if (e.path().filename() != "JournalOperations.xml") continue;
      pugi::xml_document d;
      if (!d.load_file(e.path().c_str())) continue;
      for (pugi::xml_node n = d.child("ROOT").child("EVENTS").child("EVENT"); n; n = n.next_sibling("EVENT"))
      {
        if (std::string(n.child_value("MESSAGE")) != "Mise en service du Zororo") continue;
        std::tm t{};
        int ms = 0;
        if (std::sscanf(n.child_value("DATE"), "%d-%d-%dT%d:%d:%d.%dZ", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                        &t.tm_sec, &ms) != 7)
          continue;
        t.tm_year -= 1900;
        t.tm_mon -= 1;
        r = std::max(r, std::chrono::system_clock::from_time_t(::timegm(&t)) + std::chrono::milliseconds(ms));
      }
    }
    return r;
  }
  std::string Texte() const { return Bandeau->LabelEtat()->text().toStdString(); }
  // The action the banner's button offers, "" when it offers none.
  std::string Offert() const
  {
    return Bandeau->BtnAction()->isVisible() && Bandeau->ActionBouton() ? Bandeau->ActionBouton()->Caption() : std::string();
  }

  TFrameBandeauZororo* Bandeau = nullptr;
  std::chrono::steady_clock::time_point Pret;
  std::chrono::system_clock::time_point Lance;
};

// Ten restarts of the relay while the console watches (the console reaches it again as the
// relay's start announcement makes it): the banner reads "Zororo en service" within 2 s of
// the relay's own service (its journal's time; the relay itself takes under a second when the
// machine is quiet) each time, and never offers "Se connecter" or "Mettre en service"
// meanwhile (the relay goes through those states in moments: the console reads them again
// until it is in service, and shows them as being read).
TEST_F(RelaisRedemarre, EnServiceEnDeuxSecondesSansRienProposerEntreTemps)
{
  ASSERT_NO_FATAL_FAILURE(MontrerBandeau());
  ASSERT_NO_FATAL_FAILURE(Redemarrer(true));
  ASSERT_TRUE(Attendre([&] {
    if (Relais->Etat().AppelsEnCours() == 0)
    {
      Lien->Actualiser();
      Publication->Actualiser();
    }
    return Texte() == "Zororo en service";
  }, 30000)) << Texte();
  for (int tour = 0; tour < 10; ++tour)
  {
    SCOPED_TRACE(tour);
    ASSERT_NO_FATAL_FAILURE(Redemarrer(false));
    std::string offert;
    std::vector<std::string> vus;
    const bool enService = Attendre([&] {
      const std::string o = Offert();
      if (o == "Se connecter" || o == "Mettre en service") offert = o;
      if (vus.empty() || vus.back() != Texte()) vus.push_back(Texte());
      return Texte() == "Zororo en service";
    }, 10000);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Pret).count();
    std::string suite;
    for (const std::string& v : vus) suite += " / " + v;
    const auto vu = std::chrono::system_clock::now();
    ASSERT_TRUE(enService) << suite;
    // Against the relay's own time: how late the console shows what the relay did.
    std::chrono::system_clock::time_point misEnService{};
    ASSERT_TRUE(Attendre([&] { return (misEnService = DerniereMiseEnService()) > Lance; }, 5000)) << "not journalled";
    const auto retard = std::chrono::duration_cast<std::chrono::milliseconds>(vu - misEnService).count();
    EXPECT_LE(retard, 2000) << "shown " << retard << " ms after the relay's service, " << ms << " ms after its readiness:" << suite;
    EXPECT_EQ(offert, "") << suite;
  }
}
}  // namespace relais_lent_test
