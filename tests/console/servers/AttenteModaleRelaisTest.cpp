// A click on the relay's publication screen against `ponteral -svc`: its remote calls (the
// change, then the state and the parameters read back) are sent and the click returns; the
// answers come on later turns of the loop. No handler waits for an answer in a nested loop
// (the probe on the entity's exchanges: no outcome while the click is on the stack, none
// inside a deeper loop, no synchronous exchange); meanwhile the screen is busy and the rest
// of the console takes clicks and keys; after, the screen shows the relay's answer.
#include "tests/console/servers/ConsoleRelaisLienEssai.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "framework/application/AttenteBoucleApplication.h"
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
    TRef<TGestionServeurAdministreSignale> r =
        NouveauRef<RelaisLie>(APoint, std::string(), Verrou.get(), Traitements.get(), AConsole, nullptr, "IconeZororo",
                              "IconeZororo64", GAI_Zororo, Sondee.get(), AProtection);
    // Each exchange with the relay, as it leaves and as its outcome is handed on.
    r->FabriqueInvocateurs()->DefinirSonde([this](const TTraceEchange& ATrace) {
      Traces.push_back({ATrace, DansLeClic});
    });
    return r;
  }
  void TearDown() override
  {
    if (Sondee) Sondee->Sonde = nullptr;
    ConsoleRelaisLien::TearDown();
    Sondee = nullptr;
    Programme.reset();
  }
  // The nesting of a plain turn of the fixture's loop, as a posted task sees it.
  std::int32_t ProfondeurDUnTour()
  {
    std::int32_t profondeur = -1;
    Boucle->Poster([&] { profondeur = Boucle->Profondeur(); });
    EXPECT_TRUE(Attendre([&] { return profondeur >= 0; }));
    return profondeur;
  }

  struct TTrace
  {
    TTraceEchange Echange;
    bool PendantLeClic;
  };
  std::unique_ptr<TAttenteProgrammeEssai> Programme;
  TRef<TAttenteSondee> Sondee;
  std::vector<TTrace> Traces;
  bool DansLeClic = false;
};

TEST_F(AttenteModaleRelais, ClicSurLEcranDePublicationSansAttenteImbriquee)
{
  Publication->Actualiser();
  Repos();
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
  Repos();
  QApplication::setActiveWindow(&fenetre);
  saisie->setFocus();
  saisie->setCursorPosition(3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == saisie; }, 2000));
  ecran->BtnDefaut()->setFocusPolicy(Qt::NoFocus);  // the field keeps the focus through the click
  ASSERT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), PortEnChaine(PortPublication));

  // The click: nothing may wait on the program's wait, no outcome may come while it runs.
  int attentes = 0;
  Sondee->Sonde = [&] { ++attentes; };
  const std::int32_t attentesAvant = Programme->Attente->AttentesModales();
  Traces.clear();
  DansLeClic = true;
  QTest::mouseClick(ecran->BtnDefaut(), Qt::LeftButton);
  DansLeClic = false;
  EXPECT_EQ(attentes, 0) << "a handler of the click waited on the program's wait";
  ASSERT_FALSE(Traces.empty()) << "the click sent nothing";
  EXPECT_GT(Relais->Etat().AppelsEnCours(), 0) << "the click returned before its answer";
  EXPECT_TRUE(Relais->Etat().EstOccupe(TypeSujetServeur::Publication)) << "the screen's part is busy meanwhile";

  // While the answers are pending the rest of the console is the user's.
  QTest::mouseClick(bouton, Qt::LeftButton);
  EXPECT_EQ(clicsAutre, 1) << "the other window takes a click while the call is pending";
  EXPECT_TRUE(fenetre.isEnabled());
  EXPECT_TRUE(autre.isEnabled());
  QApplication::setActiveWindow(&fenetre);
  saisie->setFocus();
  QTest::keyClicks(saisie, "-a");
  EXPECT_EQ(saisie->text(), "rel-aais");

  const std::int32_t tour = ProfondeurDUnTour();
  Repos();
  Sondee->Sonde = nullptr;
  int envois = 0, issues = 0;
  for (const TTrace& t : Traces)
  {
    if (!t.Echange.Fin)
    {
      ++envois;
      continue;
    }
    ++issues;
    EXPECT_FALSE(t.PendantLeClic) << "an answer handed on inside the click's handler: it waited in a nested loop";
    EXPECT_LE(t.Echange.ProfondeurBoucle, tour) << "an answer handed on inside a nested loop";
  }
  EXPECT_EQ(envois, 3) << "the reset, the state, the parameters";
  EXPECT_EQ(issues, envois);
  EXPECT_EQ(attentes, 0);
  EXPECT_EQ(Programme->Attente->AttentesModales(), attentesAvant) << "no modal wait for the user";
  EXPECT_EQ(Programme->Attente->FenetresDesactivees(), 0);
  EXPECT_FALSE(Relais->Etat().EstOccupe(TypeSujetServeur::Publication));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(Messages->Messages.empty()) << Messages->Messages.front();
  // The screen shows what the relay answered: its default port, no longer the fixture's.
  const std::uint16_t port = Publication->ParametresPublication().PortTCP;
  EXPECT_NE(port, PortPublication);
  EXPECT_EQ(ecran->PanelSaisiePortDEcouteTCP()->Caption(), PortEnChaine(port));
  QTest::mouseClick(bouton, Qt::LeftButton);
  EXPECT_EQ(clicsAutre, 2);
}
}  // namespace attente_modale_relais_test
