/*
 * Exercises the wait window in one process, with no server. Half the tests drive a window factory
 * directly: a key is instantiated, its window shown and inspected, then the key released. The
 * others report the start and end of simulated remote calls to the wait handler and look for the
 * resulting window among the application's widgets. Time for these calls comes from a shared fake
 * clock that moves only when a test advances it, so the 3 s threshold is crossed without sleeping.
 * Tests that simulate calls must set that clock back to zero first, because its value outlives
 * each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/ui/controls/KVGaugeInfinie.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/forms/KVFichePatience.h"
#include "console/ui/forms/PatienceInterlocuteur.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/core/ServicesApplication.h"
#include "framework/peers/Interlocuteur.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/console/ui/AttenteProgrammeEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// Makes a key from a number: the other fields are zeroed, so two keys are equal exactly when their
// numbers are.
TGUID Cle(std::uint32_t ANumero)
{
  TGUID g{};
  g.D1 = ANumero;
  return g;
}

// Returns only windows on screen: one that was created but not yet shown is left out, which lets a
// test tell creation from display. The order follows Qt's widget list and means nothing, so index
// 0 is used only once the size is known to be 1.
std::vector<TKVMerePatience*> FenetresPatienceVisibles()
{
  std::vector<TKVMerePatience*> r;
  // A relay's wait shows inside the window it was asked over.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* f = dynamic_cast<TKVMerePatience*>(w); f && f->isVisible()) r.push_back(f);
  return r;
}

// A peer that records the waits it is asked to end.
class TInterlocuteurAttente : public TInterlocuteur
{
public:
  TInterlocuteurAttente() : TInterlocuteur(0, nullptr, nullptr, false) {}
  // Only records the request and does not end the exchange, so a test that interrupts calls must
  // still report their end itself.
  void InterrompreAttente(const TGUID&, const TGUID&, std::int32_t AIdEchange, std::int32_t, const std::string& AMessage) override
  {
    Interrompus.push_back(AIdEchange);
    Messages.push_back(AMessage);
  }
  std::vector<std::int32_t> Interrompus;
  std::vector<std::string> Messages;
};

// Fake time in milliseconds, shared by the tests of this process. A plain function reads it
// because the wait handler is given its clock as a function pointer.
std::int64_t g_horloge = 0;
std::int64_t Horloge() { return g_horloge; }

struct TAppelDistant
{
  TRef<TInterlocuteurAttente> Pair = NouveauRef<TInterlocuteurAttente>();
  TRef<TPatienceInterlocuteur> Patience;
  explicit TAppelDistant(bool AAvecInterruption) : Patience(NouveauRef<TPatienceInterlocuteur>(AAvecInterruption, &Horloge))
  {
  }
  ~TAppelDistant() { Pair->SetRoutable(false); }
  // Opens an exchange under the given number; Fin must be given the same number to close it.
  // Several may be open at once on the same peer.
  void Debut(std::int32_t AId) { Patience->DebutEchange(Pair.get(), Pair->GetIdentifiant(), TGUID{}, AId, 0); }
  void Fin(std::int32_t AId) { Patience->FinEchange(Pair.get(), AId); }
  // The clock moves before the idle handlers are invoked, so they already read the new time; Qt's
  // events run last, so that shows and hides have taken effect when the test looks. No real time
  // is waited.
  void Passer(std::int64_t AMs)
  {
    g_horloge += AMs;
    TServicesApplication::Invoquer(dsiIdle);
    QApplication::processEvents();
  }
};
// The program's main loop and its wait, as the console registers them.
struct TProgrammeEssai
{
  // Declared before Attente, whose initialiser takes this loop's raw pointer. Members are
  // destroyed in reverse order, so the wait goes before the loop it uses.
  std::unique_ptr<IBoucleEvenements> Boucle = CreerBoucleQt();
  TAttenteProgrammeEssai Attente{Boucle.get()};
  TProgrammeEssai() { DefinirBouclePrincipale(Boucle.get()); }
  // Unregisters the loop while it still exists; otherwise the global registration would keep a
  // dangling pointer for the tests that follow.
  ~TProgrammeEssai() { DefinirBouclePrincipale(nullptr); }
};

// Qt returns a null override cursor when none is set, so that is tested before the shape is read.
bool Sablier() { return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor; }
}  // namespace

TEST(Patience, ValeursDeLaFenetre)
{
  auto fabrique = NouveauRef<TFabriqueMerePatience>(false);
  fabrique->Instancier(Cle(1), {}, "");
  TKVMerePatience* f = fabrique->Fenetre(Cle(1));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Titre(), "Traitement en cours...");
  EXPECT_EQ(f->LabelPatientez()->text().toStdString(), "Veuillez patienter.");
  EXPECT_FALSE(f->isVisible());
  f->SetValeur(40);
  // 40 + 100 would give 140; the value is held at 100.
  f->Incrementer(100);
  EXPECT_EQ(f->GetValeur(), 100);  // stops at the maximum
  // Changing the minimum also moves the current value back to the start, here from 100 to 10.
  f->SetValeurMin(10);
  EXPECT_EQ(f->GetValeur(), 10);

  // A decreasing window starts from its maximum, so setting the maximum to 100 also sets the value
  // to 100.
  fabrique->Instancier(Cle(2), {KVPODecroissant}, "Copie");
  TKVMerePatience* d = fabrique->Fenetre(Cle(2));
  d->SetValeurMax(100);
  EXPECT_EQ(d->GetValeur(), 100);
  // Incrementing counts down here: ten steps of 10 bring 100 to 0, and the last two must leave it
  // there.
  for (int i = 0; i < 12; ++i) d->Incrementer(10);
  EXPECT_EQ(d->GetValeur(), 0);  // never below the minimum

  fabrique->Instancier(Cle(3), {KVPOAfficherRestant, KVPOChiffreProgression}, "Reste");
  TKVMerePatience* r = fabrique->Fenetre(Cle(3));
  // With the remaining amount displayed, the bar shows 100 - 30 = 70, and the caption carries the
  // same figure.
  r->SetValeur(30);
  EXPECT_EQ(r->ProgressBar()->value(), 70);
  EXPECT_EQ(r->ProgressBar()->Caption(), "70");
  // A key already in use is refused with an exception, not silently replaced.
  EXPECT_THROW(fabrique->Instancier(Cle(3), {}, ""), EListError);
  fabrique->Liberer(Cle(1));
  EXPECT_EQ(fabrique->Fenetre(Cle(1)), nullptr);
  fabrique->Liberer(Cle(2));
  fabrique->Liberer(Cle(3));
}

TEST(Patience, OptionsEtMiseEnPage)
{
  // Each row gives the options and which of the gauge, secondary text, button and percentage they
  // must bring out.
  struct
  {
    TKVPatienceOptions Options;
    bool Jauge, Secondaire, Interrompre, PourCent;
  } cas[] = {{{}, false, false, false, false},
             {{KVPOInfinie}, true, false, false, false},
             {{KVPOInfoSecondaire, KVPOAvecInterruption}, false, true, true, false},
             {{KVPOPourcentageProgression}, false, false, false, true}};
  auto fabrique = NouveauRef<TFabriqueMerePatience>(false);
  std::uint32_t n = 10;
  for (const auto& c : cas)
  {
    fabrique->Instancier(Cle(++n), c.Options, "Titre");
    TKVMerePatience* f = fabrique->Fenetre(Cle(n));
    // A child widget reports itself visible only once its window is shown, so the window is
    // started before the checks.
    f->Demarrer();
    EXPECT_EQ(f->JaugeInfinie()->isVisible(), c.Jauge) << n;
    // The gauge and the progress bar exclude each other: exactly one of them is visible.
    EXPECT_EQ(f->ProgressBar()->isVisible(), !c.Jauge) << n;
    EXPECT_EQ(f->LabelTexteSecondaire()->isVisible(), c.Secondaire) << n;
    EXPECT_EQ(f->BoutonInterrompre()->isVisible(), c.Interrompre) << n;
    EXPECT_EQ(f->ProgressBar()->ShowPerCent(), c.PourCent) << n;
    // "Veuillez patienter." stands below the indicator.
    QWidget* indicateur = c.Jauge ? static_cast<QWidget*>(f->JaugeInfinie()) : f->ProgressBar();
    EXPECT_GE(f->LabelPatientez()->y(), indicateur->y() + indicateur->height()) << n;
    // Visible, it refuses to close.
    EXPECT_FALSE(f->close());
    fabrique->Liberer(Cle(n));
  }
}

// The controls sit in the window's skinned panel, beside the product logo.
TEST(Patience, LogoEtPanneauDeControles)
{
  auto fabrique = NouveauRef<TFabriqueMerePatience>(false);
  fabrique->Instancier(Cle(40), {KVPOAvecInterruption}, "Titre");
  TKVMerePatience* f = fabrique->Fenetre(Cle(40));
  ASSERT_NE(f->PanneauControles(), nullptr);
  for (QWidget* w : std::initializer_list<QWidget*>{f->LabelTitre(), f->LabelTexteSecondaire(), f->LabelPatientez(),
                                                     f->ProgressBar(), f->JaugeInfinie(), f->BoutonInterrompre()})
    EXPECT_EQ(w->parentWidget(), f->PanneauControles());
  EXPECT_GE(f->PanneauControles()->x(), f->Image()->x() + f->Image()->width());
  f->Demarrer();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  const QImage image = f->grab().toImage();
  const QRect logo = f->Image()->geometry();
  // The logo, stretched over its image: its blue ring at the top, the window behind its
  // hollow left of the letter.
  const auto pixel = [&](double AX, double AY) {
    const QPointF p(logo.x() + AX * logo.width() / 48.0, logo.y() + AY * logo.height() / 48.0);
    return QColor(image.pixel((p * image.devicePixelRatio()).toPoint()));
  };
  const QColor anneau = pixel(24, 5), creux = pixel(10, 24);
  // The three channel differences are summed and allowed to reach 39, since stretching the logo
  // blends its colours slightly.
  EXPECT_LT(std::abs(anneau.red() - 0) + std::abs(anneau.green() - 112) + std::abs(anneau.blue() - 192), 40)
      << anneau.name().toStdString();
  // The reference is taken 2 pixels left of the logo at mid-height. Equality is exact: the hollow
  // must let the window's background through unchanged.
  EXPECT_EQ(creux, QColor(image.pixel(QPoint(logo.x() - 2, logo.y() + logo.height() / 2) * image.devicePixelRatio())));
  fabrique->Liberer(Cle(40));
}

// The endless gauge runs, in red, while the window shows it, and stops when hidden or
// when the options drop it.
TEST(Patience, JaugeInfinieAnimeeTantQueMontree)
{
  auto fabrique = NouveauRef<TFabriqueMerePatience>(false);
  fabrique->Instancier(Cle(41), {KVPOInfinie}, "Titre");
  TKVMerePatience* f = fabrique->Fenetre(Cle(41));
  TKVGaugeInfinie* jauge = f->JaugeInfinie();
  EXPECT_FALSE(jauge->EnMarche());
  f->Demarrer();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  EXPECT_TRUE(jauge->EnMarche());
  const QImage avant = jauge->grab().toImage();
  // This wait is real time and runs the event loop, so the animation can advance between the two
  // grabs.
  QTest::qWait(150);
  const QImage apres = jauge->grab().toImage();
  EXPECT_NE(avant, apres);
  // Counts clearly red pixels; more than 10 are required so that a few stray ones do not pass for
  // the gauge.
  int rouges = 0;
  for (int x = 0; x < apres.width(); ++x)
    for (int y = 0; y < apres.height(); ++y)
    {
      const QColor p(apres.pixel(x, y));
      rouges += p.red() > 180 && p.green() < 90 && p.blue() < 90 ? 1 : 0;
    }
  EXPECT_GT(rouges, 10);
  f->Masquer();
  EXPECT_FALSE(jauge->EnMarche());
  f->Demarrer();
  EXPECT_TRUE(jauge->EnMarche());
  // Dropping the option on a visible window must stop the animation and put the progress bar in
  // the gauge's place, without a new start.
  f->SetOptions({});
  EXPECT_FALSE(jauge->EnMarche());
  EXPECT_FALSE(jauge->isVisible());
  EXPECT_TRUE(f->ProgressBar()->isVisible());
  f->Masquer();
  fabrique->Liberer(Cle(41));
}

TEST(Patience, InterruptionParLeBouton)
{
  auto fabrique = NouveauRef<TFabriqueMerePatience>(false);
  fabrique->Instancier(Cle(20), {KVPOAvecInterruption}, "");
  TKVMerePatience* f = fabrique->Fenetre(Cle(20));
  fabrique->Afficher(Cle(20));
  EXPECT_FALSE(fabrique->Interruption(Cle(20)));
  // click() runs the button's handlers before returning, so the interruption can be read without
  // processing events.
  f->BoutonInterrompre()->click();
  EXPECT_TRUE(fabrique->Interruption(Cle(20)));
  // The request stays set until it is cleared, after which the same window can be interrupted
  // again.
  fabrique->NettoyerInterruption(Cle(20));
  EXPECT_FALSE(fabrique->Interruption(Cle(20)));
  EXPECT_TRUE(fabrique->Interruption(Cle(99)));  // unknown: stop
  const TRectEcran r = fabrique->GetScreenRect(Cle(20));
  EXPECT_EQ(r.Right - r.Left, f->frameGeometry().width());
  // An unknown key yields a rectangle whose right edge is 0 instead of an error.
  EXPECT_EQ(fabrique->GetScreenRect(Cle(99)).Right, 0);
  fabrique->Liberer(Cle(20));
}

// Deferred: the other windows are disabled from the request on; changes made before the
// first display show in it; a key released without display enables them again.
TEST(Patience, CreationDifferee)
{
  QWidget autre;
  // Shown before the key is requested, so that there is a visible window to disable.
  autre.show();
  auto fabrique = NouveauRef<TFabriqueMerePatience>(true);
  fabrique->Instancier(Cle(30), {}, "Départ");
  EXPECT_EQ(fabrique->Fenetre(Cle(30)), nullptr);
  EXPECT_TRUE(fabrique->CreationDifferee(Cle(30)));
  EXPECT_FALSE(autre.isEnabled());
  fabrique->SetChangeTitre(Cle(30), "Changé");
  fabrique->SetValeur(Cle(30), 40);
  fabrique->SetOptions(Cle(30), {KVPOInfoSecondaire});
  fabrique->SetTexteInfo(Cle(30), "Détail");
  // While its window has not been created, a deferred key already answers true, as an unknown key
  // does; a caller polling for interruption before the first display would stop.
  EXPECT_TRUE(fabrique->Interruption(Cle(30)));
  // Creates the window and applies the title, value, options and text stored since the request.
  // The new window must itself stay enabled while the others are disabled.
  fabrique->Afficher(Cle(30));
  TKVMerePatience* f = fabrique->Fenetre(Cle(30));
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->isEnabled());
  EXPECT_EQ(f->Titre(), "Changé");
  EXPECT_EQ(f->GetValeur(), 40);
  EXPECT_EQ(f->ProgressBar()->value(), 40);
  EXPECT_TRUE(f->LabelTexteSecondaire()->isVisible());
  EXPECT_EQ(f->LabelTexteSecondaire()->text().toStdString(), "Détail");
  EXPECT_FALSE(autre.isEnabled());
  fabrique->Liberer(Cle(30));
  EXPECT_TRUE(autre.isEnabled());

  fabrique->Instancier(Cle(31), {}, "");
  EXPECT_FALSE(autre.isEnabled());
  fabrique->Liberer(Cle(31));
  EXPECT_TRUE(autre.isEnabled());
}

TEST(Patience, AfficherPatienceCreeLaFenetreEtLaLibere)
{
  TRef<IProgression> p = AfficherPatience({KVPOAvecInterruption}, "Export");
  EXPECT_TRUE(FenetresPatienceVisibles().empty());
  p->Afficher();
  ASSERT_EQ(FenetresPatienceVisibles().size(), 1u);
  EXPECT_EQ(FenetresPatienceVisibles()[0]->Titre(), "Export");
  // Dropping the only reference held here is what releases the window; events are processed before
  // the check so that any deferred closing is done.
  p = nullptr;
  QApplication::processEvents();
  EXPECT_TRUE(FenetresPatienceVisibles().empty());
}

// A call answered within 3 s: no window, and the other windows and the cursor left as they
// are while it waits.
TEST(Patience, AppelCourtSansFenetre)
{
  g_horloge = 0;
  TProgrammeEssai programme;
  QWidget autre;
  autre.show();
  TAppelDistant appel(true);
  appel.Debut(1);
  EXPECT_TRUE(autre.isEnabled()) << "no window disabled while a call is pending";
  // Ended with the clock unmoved: even a call that takes no time must leave the other window
  // enabled.
  appel.Fin(1);
  EXPECT_TRUE(autre.isEnabled());

  appel.Debut(2);
  appel.Passer(1000);
  EXPECT_TRUE(autre.isEnabled());
  EXPECT_FALSE(Sablier()) << "nor the hourglass";
  EXPECT_TRUE(FenetresPatienceVisibles().empty());
  appel.Fin(2);
  EXPECT_TRUE(autre.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Below the threshold no progress object is left behind, not merely no visible window.
  EXPECT_EQ(appel.Patience->Progression(), nullptr);
  EXPECT_EQ(programme.Attente.Attente->FenetresDesactivees(), 0);
}

// A longer call shows the window once, without "&Interrompre" unless asked.
TEST(Patience, AppelLongUneFenetre)
{
  // Each turn resets the clock and builds a fresh handler, so the second case inherits nothing
  // from the first.
  for (const bool avecInterruption : {false, true})
  {
    g_horloge = 0;
    TAppelDistant appel(avecInterruption);
    appel.Debut(1);
    appel.Passer(2000);
    EXPECT_TRUE(FenetresPatienceVisibles().empty());
    // 2000 + 1500 = 3500 ms, past the 3 s threshold; the later advance to 5000 must not open a
    // second window.
    appel.Passer(1500);
    auto fenetres = FenetresPatienceVisibles();
    ASSERT_EQ(fenetres.size(), 1u);
    EXPECT_EQ(fenetres[0]->Titre(), "Traitement en cours...");
    EXPECT_EQ(fenetres[0]->windowTitle().toStdString(), "Traitement en cours...") << "the window's title too";
    EXPECT_TRUE(fenetres[0]->JaugeInfinie()->isVisible());
    EXPECT_EQ(fenetres[0]->BoutonInterrompre()->isVisible(), avecInterruption);
    appel.Passer(1500);
    EXPECT_EQ(FenetresPatienceVisibles().size(), 1u);
    appel.Fin(1);
    QApplication::processEvents();
    EXPECT_TRUE(FenetresPatienceVisibles().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// A click on "&Interrompre" ends every pending call with the user's message.
TEST(Patience, InterruptionDesAppels)
{
  g_horloge = 0;
  TAppelDistant appel(true);
  appel.Debut(1);
  appel.Debut(2);
  // Both calls are pending at 3500 ms, yet they share a single window.
  appel.Passer(3500);
  auto fenetres = FenetresPatienceVisibles();
  ASSERT_EQ(fenetres.size(), 1u);
  fenetres[0]->BoutonInterrompre()->click();
  // Gives the handler an idle turn after the click before the peer's records are read. The exact
  // list shows that each call was interrupted once, in the order they began.
  appel.Passer(100);
  EXPECT_EQ(appel.Pair->Interrompus, (std::vector<std::int32_t>{1, 2}));
  ASSERT_FALSE(appel.Pair->Messages.empty());
  EXPECT_EQ(appel.Pair->Messages[0], "Appel interrompu sur demande de l'utilisateur");
  // The recording peer closes nothing, so both exchanges are ended by hand; the window must then
  // go.
  appel.Fin(1);
  appel.Fin(2);
  QApplication::processEvents();
  EXPECT_TRUE(FenetresPatienceVisibles().empty());
}

// The screen that made the call shows itself busy, so the other windows, their focus and the
// cursor stay as they were; past 3 s the wait window shows all the same, with its
// "Interrompre".
TEST(Patience, AppelNonModalSansFenetresDesactivees)
{
  g_horloge = 0;
  TProgrammeEssai programme;
  QWidget autre;
  auto* saisie = new QLineEdit(&autre);
  autre.show();
  QApplication::setActiveWindow(&autre);
  saisie->setFocus();
  // Focus arrives through the event loop; without this wait the later focus checks could fail for
  // reasons unrelated to the wait window.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == saisie; }, 2000));
  TAppelDistant appel(true);
  appel.Debut(1);
  appel.Passer(400);
  EXPECT_TRUE(autre.isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), saisie);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QTest::keyClicks(saisie, "abc");
  EXPECT_EQ(saisie->text(), "abc") << "typing goes on while the call is pending";
  // 400 + 3000 = 3400 ms, just past the threshold.
  appel.Passer(3000);
  auto fenetres = FenetresPatienceVisibles();
  ASSERT_EQ(fenetres.size(), 1u);
  EXPECT_TRUE(fenetres[0]->BoutonInterrompre()->isVisible());
  // Checked apart from the typing, because keyClicks sends its events straight to the given widget
  // and would succeed even if the focus had moved.
  EXPECT_EQ(QApplication::focusWidget(), saisie) << "the wait window took the focus";
  QTest::keyClicks(saisie, "de");
  EXPECT_EQ(saisie->text(), "abcde");
  appel.Fin(1);
  QApplication::processEvents();
  EXPECT_TRUE(FenetresPatienceVisibles().empty());
  EXPECT_TRUE(autre.isEnabled());
}
