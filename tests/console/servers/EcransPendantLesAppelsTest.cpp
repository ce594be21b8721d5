// Two of the relay's screens in one console window against `ponteral -svc`, driven by clicks
// while their calls are pending: the relay killed with a call in flight (the screen hears the
// channel's loss, leaves its busy state, and works again once the console is back on the
// restarted relay); two screens' calls in flight together (each screen ends on its own
// answers, read in the order it sent them). The relay is held stopped (SIGSTOP) while the
// clicks send, so their calls are all pending at once whatever the machine's speed.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <QTest>
#include <QWidget>
#include <QVBoxLayout>

#include "console/servers/FrameAdministrationADistance.h"
#include "console/servers/GestionASAdministrationADistance.h"
#include "console/servers/OccupationEcran.h"
#include "framework/administration/I_ServiceASAdministrationDistance.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "tests/console/servers/ConsoleRelaisLienEssai.h"

namespace ecrans_pendant_les_appels_test
{
using namespace console_relais_lien_essai;

class EcransPendantLesAppels : public ConsoleRelaisLien
{
protected:
  TRef<TGestionServeurAdministreSignale> CreerRelais(IInstanciateurPointDAttache* APoint, IInformationApplication* AConsole,
                                                     IDOMDocument* AProtection) override
  {
    TRef<TGestionServeurAdministreSignale> r = ConsoleRelaisLien::CreerRelais(APoint, AConsole, AProtection);
    Nouveau<TGestionASAdministrationADistance>(r.get());
    return r;
  }
  void TearDown() override
  {
    // A relay left stopped by a failed case would hold the fixture's end.
    if (Ponteral.Dernier().Pid > 0) ::kill(Ponteral.Dernier().Pid, SIGCONT);
    // The screens go before the entity whose state they follow.
    Fenetre.reset();
    ConsoleRelaisLien::TearDown();
  }
  // The window of the console holding the publication screen, and the remote-administration
  // screen under it when asked.
  void Montrer(bool AAvecAdministration)
  {
    Fenetre = std::make_unique<QWidget>();
    auto* disposition = new QVBoxLayout(Fenetre.get());
    TInstanciateurFrameParametresConnexionZororo instanciateur(Relais.get());
    Publier = dynamic_cast<TFrameParamConnexions*>(instanciateur.Instancier(Fenetre.get()));
    ASSERT_TRUE(Publier);
    disposition->addWidget(Publier);
    if (AAvecAdministration)
    {
      Administrer = new TFrameAdministrationADistance(nullptr, Relais.get());
      disposition->addWidget(Administrer);
    }
    Fenetre->resize(700, AAvecAdministration ? 900 : 500);
    Fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
    Repos();
  }
  static bool Couvert(QWidget* AEcran)
  {
    auto* pane = AEcran->findChild<TOccupationEcran*>("OccupationEcran", Qt::FindDirectChildrenOnly);
    return pane && pane->EstOccupe();
  }
  pid_t Pid() const { return Ponteral.Dernier().Pid; }

  std::unique_ptr<QWidget> Fenetre;
  TFrameParamConnexions* Publier = nullptr;
  TFrameAdministrationADistance* Administrer = nullptr;
};

// The relay killed while the "defaults" click's call is pending: the screen's completion gets
// the channel's loss and shows its text, the busy pane goes; the relay restarted, the console
// reaches it again by itself and the same click works.
TEST_F(EcransPendantLesAppels, CanalPerduPendantLAppelPuisReconnexion)
{
  ASSERT_NO_FATAL_FAILURE(Montrer(false));
  ASSERT_FALSE(Couvert(Publier));
  Messages->Messages.clear();

  ASSERT_EQ(::kill(Pid(), SIGSTOP), 0);
  QTest::mouseClick(Publier->BtnDefaut(), Qt::LeftButton);
  EXPECT_GT(Relais->Etat().AppelsEnCours(), 0) << "the click's call is pending";
  EXPECT_TRUE(Couvert(Publier)) << "the screen is busy while its call is pending";
  // Killed with the request unread: the console's socket is closed under the pending call.
  ASSERT_EQ(::kill(Pid(), SIGKILL), 0);
  ASSERT_TRUE(Attendre([&] { return Relais->Etat().AppelsEnCours() == 0; })) << "the pending call never ended";
  Tour();
  EXPECT_FALSE(Relais->Etat().EstOccupe(TypeSujetServeur::Publication));
  EXPECT_FALSE(Couvert(Publier)) << "the screen stayed busy after the loss";
  EXPECT_EQ(Relais->Etat().DerniereErreur(), "Le canal de communication a été fermé.");
  EXPECT_NE(std::find(Messages->Messages.begin(), Messages->Messages.end(), "Le canal de communication a été fermé."),
            Messages->Messages.end())
      << (Messages->Messages.empty() ? "no message shown" : Messages->Messages.back());
  EXPECT_TRUE(Attendre([&] { return Relais->InterlocuteurServeur() == nullptr; })) << "the entity kept the lost channel";

  // Back: the console reconnects on its own schedule, the user unlocks and clicks again.
  ASSERT_NO_FATAL_FAILURE(Relancer());
  Repos();
  Publication->Actualiser();
  Repos();
  const std::uint16_t port = Publication->ParametresPublication().PortTCP;
  ASSERT_EQ(Publier->PanelSaisiePortDEcouteTCP()->Caption(), PortEnChaine(PortPublication)) << "the relay's port, read again";
  Messages->Messages.clear();
  const std::uint64_t echecs = Relais->Etat().Echecs();
  QTest::mouseClick(Publier->BtnDefaut(), Qt::LeftButton);
  EXPECT_TRUE(Couvert(Publier));
  Repos();
  EXPECT_FALSE(Couvert(Publier));
  EXPECT_EQ(Relais->Etat().Echecs(), echecs) << Relais->Etat().DerniereErreur();
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  EXPECT_NE(Publication->ParametresPublication().PortTCP, port) << "the relay's default port after the reset";
  EXPECT_EQ(Publier->PanelSaisiePortDEcouteTCP()->Caption(), PortEnChaine(Publication->ParametresPublication().PortTCP));
}

// Two screens' clicks sent while the relay stands still, so both are in flight together: the
// publication's reset (then its reads) and the remote administration's switch (its read of
// the relay's address and port, then the write). Each screen ends on its own answers: the
// publication shows the default port only if its reset came before its reads; the switch
// wrote the port it read, and the relay then listens on it.
TEST_F(EcransPendantLesAppels, AppelsDeDeuxEcransCroises)
{
  const std::uint16_t portAdministration = outils::PortLibre();
  TRef<IServiceASAdministrationDistance> administration = Relais->GetService<IServiceASAdministrationDistance>();
  ASSERT_TRUE(administration);
  Appel(administration, &IServiceASAdministrationDistance::SetListeMasquesIpAutorisees,
        std::vector<TypeAdresseIP>{TypeAdresseIP("127.0.0.1")});
  Appel(administration, &IServiceASAdministrationDistance::SetParametresAdministration, false, std::string("127.0.0.1"),
        portAdministration);
  Relais->GetObjet<TGestionASAdministrationADistance>()->Actualiser();
  Publication->Actualiser();
  ASSERT_NO_FATAL_FAILURE(Montrer(true));
  ASSERT_FALSE(Administrer->ChkAutoriser()->Checked());
  ASSERT_EQ(Administrer->PanelEditPort()->Caption(), std::to_string(portAdministration));
  ASSERT_EQ(Publier->PanelSaisiePortDEcouteTCP()->Caption(), PortEnChaine(PortPublication));
  Messages->Messages.clear();

  ASSERT_EQ(::kill(Pid(), SIGSTOP), 0);
  QTest::mouseClick(Publier->BtnDefaut(), Qt::LeftButton);
  QTest::mouseClick(Administrer->ChkAutoriser(), Qt::LeftButton, {}, QPoint(4, Administrer->ChkAutoriser()->height() / 2));
  EXPECT_TRUE(Couvert(Publier));
  EXPECT_TRUE(Couvert(Administrer));
  EXPECT_GE(Relais->Etat().AppelsEnCours(), 2) << "both screens' calls in flight";
  // Not a wait: five turns of the loop with nothing answered, and neither screen freed.
  for (int i = 0; i < 5; ++i) Tour();
  EXPECT_TRUE(Couvert(Publier));
  EXPECT_TRUE(Couvert(Administrer));
  ASSERT_EQ(::kill(Pid(), SIGCONT), 0);
  Repos();

  EXPECT_FALSE(Couvert(Publier));
  EXPECT_FALSE(Couvert(Administrer));
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  const std::uint16_t portPublication = Publication->ParametresPublication().PortTCP;
  EXPECT_NE(portPublication, PortPublication) << "the publication's reads came before its reset's answer";
  EXPECT_EQ(Publier->PanelSaisiePortDEcouteTCP()->Caption(), PortEnChaine(portPublication));
  EXPECT_NE(portPublication, portAdministration);
  EXPECT_TRUE(Administrer->ChkAutoriser()->Checked());
  EXPECT_EQ(Administrer->PanelEditPort()->Caption(), std::to_string(portAdministration)) << "the switch took another's answer";
  TypeParametresAdministrationDistance p;
  std::vector<TypeAdresseIP> blocs;
  std::string message;
  Appel(administration, &IServiceASAdministrationDistance::GetParametresAdministration, p, blocs, message);
  EXPECT_TRUE(p.Activer) << message;
  EXPECT_EQ(p.PortTCP, portAdministration);
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(portAdministration);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "nothing listens on " << portAdministration;
  ::close(s);
}
}  // namespace ecrans_pendant_les_appels_test
