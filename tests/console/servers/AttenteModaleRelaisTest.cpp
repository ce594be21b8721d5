// A click on the relay's publication screen against `ponteral -svc`: its remote calls (the
// change, then the state and the parameters read back) are one modal wait for the user. While
// any of them waits, another window takes no click; after, the focus is where it was and the
// screen shows the relay's answer.
#include "tests/console/servers/ConsoleRelaisLienEssai.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "framework/application/AttenteApplicationVcl.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "tests/console/ui/AttenteProgrammeEssai.h"

namespace attente_modale_relais_test
{
using namespace console_relais_lien_essai;

// The entity's wait, looked at as each call starts waiting.
class TAttenteSondee : public TInterfacedObject, public virtual IAttente
{
  KV_CLASSE(TAttenteSondee, TInterfacedObject)
  KV_INTERFACES(IAttente, IReveilThread)
  explicit TAttenteSondee(IAttente* AAttente) : FAttente(AAttente) {}

  // IReveilThread
  void Reveiller(TObject* ASender) override { FAttente->Reveiller(ASender); }
  // IAttente
  void Attendre(IConditionFinDAttente* ACondition, std::int64_t ADelai) override
  {
    if (Sonde) Sonde();
    FAttente->Attendre(ACondition, ADelai);
  }
  bool EstEnAttente() override { return FAttente->EstEnAttente(); }
  void* DesactiverFenetres() override { return FAttente->DesactiverFenetres(); }
  void ReactiverFenetres(void* AFenetres) override { FAttente->ReactiverFenetres(AFenetres); }

  std::function<void()> Sonde;

private:
  TRef<IAttente> FAttente;
};
KV_CLASSE_IMPL(TAttenteSondee)

class AttenteModaleRelais : public ConsoleRelaisLien
{
protected:
  TRef<TGestionServeurAdministreSignale> CreerRelais(IInstanciateurPointDAttache* APoint, IInformationApplication* AConsole,
                                                     IDOMDocument* AProtection) override
  {
    // The wait the console registers, on the loop the fixture made.
    Programme = std::make_unique<TAttenteProgrammeEssai>(Boucle.get());
    Sondee = NouveauRef<TAttenteSondee>(Programme->Attente.get());
    return NouveauRef<RelaisLie>(APoint, std::string(), Verrou.get(), Traitements.get(), AConsole, nullptr, "IconeZororo",
                                 "IconeZororo64", GAI_Zororo, Sondee.get(), AProtection);
  }
  void TearDown() override
  {
    if (Sondee) Sondee->Sonde = nullptr;
    ConsoleRelaisLien::TearDown();
    Sondee = nullptr;
    Programme.reset();
  }

  std::unique_ptr<TAttenteProgrammeEssai> Programme;
  TRef<TAttenteSondee> Sondee;
};

TEST_F(AttenteModaleRelais, ClicSurLEcranDePublicationUneSeuleAttenteModale)
{
  Publication->Actualiser();
  ASSERT_FALSE(Publication->EtatServeur().Actif) << "the relay starts out of service";
  ASSERT_EQ(Publication->ParametresPublication().PortTCP, PortPublication);

  // The console's window holding the screen and a field where the user was typing, and
  // another window with a button.
  QWidget fenetre;
  auto* disposition = new QVBoxLayout(&fenetre);
  auto* saisie = new QLineEdit("relais", &fenetre);
  disposition->addWidget(saisie);
  TInstanciateurFrameParametresConnexionZororo instanciateur(Relais.get());
  auto* ecran = dynamic_cast<TFrameParamConnexions*>(instanciateur.Instancier(&fenetre));
  ASSERT_TRUE(ecran);
  disposition->addWidget(ecran);
  fenetre.resize(700, 500);
  QWidget autre;
  auto* bouton = new QPushButton("Autre", &autre);
  int clicsAutre = 0;
  QObject::connect(bouton, &QPushButton::clicked, [&] { ++clicsAutre; });
  autre.move(800, 0);
  autre.show();
  fenetre.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
  QApplication::setActiveWindow(&fenetre);
  saisie->setFocus();
  saisie->setCursorPosition(3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == saisie; }, 2000));
  ecran->BtnDefaut()->setFocusPolicy(Qt::NoFocus);  // the field keeps the focus through the click
  QTest::mouseClick(bouton, Qt::LeftButton);
  ASSERT_EQ(clicsAutre, 1) << "outside a call the other window takes a click";
  ASSERT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), PortEnChaine(PortPublication));

  // Each call, as it starts waiting, finds the windows disabled and the click refused.
  int appels = 0, desactivees = 0;
  Sondee->Sonde = [&] {
    ++appels;
    if (!fenetre.isEnabled() && !autre.isEnabled() && Programme->Attente->FenetresDesactivees() > 0) ++desactivees;
    QTest::mouseClick(bouton, Qt::LeftButton);
  };
  const std::int32_t attentesAvant = Programme->Attente->AttentesModales();
  QTest::mouseClick(ecran->BtnDefaut(), Qt::LeftButton);
  Sondee->Sonde = nullptr;

  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  EXPECT_EQ(appels, 3) << "the reset, the state, the parameters";
  EXPECT_EQ(desactivees, appels);
  EXPECT_EQ(clicsAutre, 1) << "no click reached the other window during the calls";
  EXPECT_EQ(Programme->Attente->AttentesModales() - attentesAvant, 1) << "the three calls are one wait for the user";
  EXPECT_EQ(Programme->Attente->FenetresDesactivees(), 0);
  EXPECT_TRUE(fenetre.isEnabled());
  EXPECT_TRUE(autre.isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), saisie) << "the focus comes back";
  EXPECT_EQ(saisie->cursorPosition(), 3) << "with its caret";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The screen shows what the relay answered: its default port, no longer the fixture's.
  const std::uint16_t port = Publication->ParametresPublication().PortTCP;
  EXPECT_NE(port, PortPublication);
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), PortEnChaine(port));
  QTest::mouseClick(bouton, Qt::LeftButton);
  EXPECT_EQ(clicsAutre, 2) << "the other window takes clicks again";
}
}  // namespace attente_modale_relais_test
