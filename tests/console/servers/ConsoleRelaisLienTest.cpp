// End to end: a relay's link to its main server and its publication, from the console's two
// companions and the publication screen, against `ponteral -svc` in an isolated HOME and the
// simulated main server. The relay starts unlinked (its base without administrator: the
// console of the machine is let in without a password).
#include <QTest>

#include "console/shell/ServiceKovalinActualisation.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/forms/KVSkinForm.h"
#include "tests/console/servers/ConsoleRelaisLienEssai.h"

using namespace console_relais_lien_essai;

// The main server chosen, the login asked before anything is sent, the relay linked; an
// address change while linked is the relay's refusal, shown; disconnected again.
TEST_F(ConsoleRelaisLien, ChoixDuServeurPuisConnexionAvecLogin)
{
  Lien->Actualiser();
  Repos();
  EXPECT_EQ(Lien->GetAdresseIp(), "");
  EXPECT_EQ(Lien->GetEtatConnexion(), 0);

  Lien->SetAdresseIp("127.0.0.1");
  Repos();
  Lien->SetPortTcp(Simulateur.Port());
  Repos();
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  Lien->Actualiser();
  Repos();
  EXPECT_EQ(Lien->GetAdresseIp(), "127.0.0.1");
  EXPECT_EQ(Lien->GetPortTcp(), Simulateur.Port());

  // Cancelled: the relay does not try to link.
  Lien->BasculerConnexion();
  Repos();
  EXPECT_EQ(Dialogues, 1);
  Attendre([] { return false; }, 300);
  Lien->Actualiser();
  Repos();
  EXPECT_FALSE(Lien->EtatConnexion().Actif);
  EXPECT_EQ(Principal.NbInitialisations(), 0) << "nothing reached the main server";

  // Confirmed: the relay links with the credentials typed.
  Login = "relais.zororo";
  MotDePasse = "secret du relais";
  Lien->BasculerConnexion();
  Repos();
  EXPECT_EQ(Dialogues, 2);
  ASSERT_TRUE(AttendreLien([](const TypeInfosEtatConnexionServeur& E) { return E.Connecte; }))
      << (Messages->Messages.empty() ? "" : Messages->Messages.back());
  EXPECT_EQ(Lien->GetEtatConnexion(), 2);
  EXPECT_TRUE(Simulateur.AttendreQue([&] { return Principal.Authentifie(); }, 5000));

  // Disconnected: no login asked for the link, the link stops and stays down. The relay ends
  // the console's session when its link changes: the console logs in again to read it.
  Lien->BasculerConnexion();
  Repos();
  EXPECT_EQ(Dialogues, 2);
  ActualiserApresLien([](const TypeInfosEtatConnexionServeur& E) { return !E.Actif && !E.ReconnexionAutomatique; });
  EXPECT_EQ(Lien->GetEtatConnexion(), 0);
  EXPECT_EQ(Dialogues, 2);

  // Linked again: the relay keeps its main server's address, and says so.
  Lien->BasculerConnexion();
  Repos();
  EXPECT_EQ(Dialogues, 3);
  ActualiserApresLien([](const TypeInfosEtatConnexionServeur& E) { return E.Connecte; });
  Messages->Messages.clear();
  Lien->SetAdresseIp("10.0.0.9");
  Repos();
  ASSERT_EQ(Messages->Messages.size(), 1u);
  EXPECT_EQ(Messages->Messages[0], "Impossible de modifier l'adresse après avoir activé la communication");
  ActualiserApresLien();
  EXPECT_EQ(Lien->GetAdresseIp(), "127.0.0.1");
}

// The publication read and written through the screen while out of service, then the relay
// put in service (fields closed) and taken out of it.
TEST_F(ConsoleRelaisLien, PublicationEditeeHorsServicePuisMiseEnService)
{
  Publication->Actualiser();
  Repos();
  EXPECT_FALSE(Publication->EtatServeur().Actif);
  EXPECT_EQ(Publication->ParametresPublication().PortTCP, PortPublication);
  auto ecran = std::make_unique<TFrameParamConnexions>(nullptr, Relais.get());
  Repos();
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), std::to_string(PortPublication));
  EXPECT_TRUE(ecran->GroupBoxPortTCP()->isEnabled());

  // The multicast group: a bad text calls nothing; a good one is kept by the relay.
  ecran->ValiderAdresseMulticast("239.192.0.x");
  Repos();
  ASSERT_EQ(Messages->Messages.size(), 1u);
  EXPECT_EQ(Messages->Messages[0], "Adresse de type IPV4 invalide : 239.192.0.x");
  ecran->ValiderAdresseMulticast("239.192.000.049");
  Repos();
  EXPECT_EQ(Messages->Messages.size(), 1u);
  EXPECT_EQ(Publication->ParametresPublication().AdresseGroupeMulticastIPV4, "239.192.0.49");
  EXPECT_EQ(ecran->EditAdresseMulticastIPV4()->Caption(), "239.192.0.49");
  ecran->GroupBoxPortUDP()->SetCBCheckedSansClic(true);
  ecran->SurClicActiverUDP();
  Repos();
  EXPECT_TRUE(Publication->ParametresPublication().ActiverUDP);
  EXPECT_TRUE(ecran->PanelSaisiePortDEcouteUDP()->isEnabled());

  // Linked first: the relay is put in service only with its main server.
  Lien->SetAdresseIp("127.0.0.1");
  Repos();
  Lien->SetPortTcp(Simulateur.Port());
  Repos();
  Login = "relais.zororo";
  MotDePasse = "secret du relais";
  Lien->Actualiser();
  Repos();
  Lien->BasculerConnexion();
  Repos();
  ASSERT_TRUE(AttendreLien([](const TypeInfosEtatConnexionServeur& E) { return E.Connecte; }));

  Messages->Messages.clear();
  Publication->MettreEnService();
  Repos();
  EXPECT_TRUE(Publication->EtatServeur().Actif) << (Messages->Messages.empty() ? "" : Messages->Messages.back());
  ecran->Actualiser();
  Repos();
  EXPECT_FALSE(ecran->GroupBoxPortTCP()->isEnabled());
  EXPECT_FALSE(ecran->GroupBoxPortUDP()->isEnabled());
  EXPECT_FALSE(ecran->BtnDefaut()->isEnabled());
  EXPECT_TRUE(ecran->LabelMessage()->isVisibleTo(ecran.get()));

  Publication->ArreterMiseEnService();
  Repos();
  EXPECT_FALSE(Publication->EtatServeur().Actif) << (Messages->Messages.empty() ? "" : Messages->Messages.back());
  ecran->Actualiser();
  Repos();
  EXPECT_TRUE(ecran->GroupBoxPortTCP()->isEnabled());
  ecran.reset();
}

// An administrator types in a form at a typist's pace while the entity's periodic refresh
// runs against the relay: the form is never disabled, every key lands in the field that had
// the focus, and the focus stays there.
TEST_F(ConsoleRelaisLien, SaisieGardeeAuFilDesActualisations)
{
  TKVSkinForm fiche;
  new TKVEdit(&fiche);  // first in the tab chain, where a lost focus would land
  auto* nom = new TKVEdit(&fiche);
  nom->move(0, 40);
  struct TCompteurDesactivations : QObject
  {
    int N = 0;
    bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
    {
      if (AEvenement->type() == QEvent::EnabledChange && !static_cast<QWidget*>(AObjet)->isEnabled()) ++N;
      return false;
    }
  } desactivations;
  fiche.installEventFilter(&desactivations);
  fiche.show();
  QApplication::setActiveWindow(&fiche);
  nom->setFocus();
  ASSERT_TRUE(Attendre([&] { return QApplication::focusWidget() == nom; }));

  const QString texte = QStringLiteral("Lycée des Tilleuls");
  int tapes = 0, actualisations = 0;
  QTimer frappe, actualisation;
  QObject::connect(&frappe, &QTimer::timeout, [&] {
    if (tapes >= texte.size()) return;
    const QChar c = texte[tapes++];
    QTest::sendKeyEvent(QTest::Click, fiche.windowHandle(), static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                        Qt::NoModifier);
  });
  QObject::connect(&actualisation, &QTimer::timeout, [&] {
    ++actualisations;
    Relais->ServiceActualisation().Actualiser(true);
  });
  Relais->SetActualisationActive(true);
  frappe.start(120);
  actualisation.start(50);
  ASSERT_TRUE(Attendre([&] { return tapes == texte.size(); }));
  frappe.stop();
  actualisation.stop();
  EXPECT_GT(actualisations, 20);
  EXPECT_EQ(nom->text(), texte);
  EXPECT_EQ(QApplication::focusWidget(), nom);
  EXPECT_EQ(desactivations.N, 0);
}
