/*
 * Tests the free helper functions for controls: giving focus, computing minimum sizes, restacking
 * aligned controls, naming a class chain, finding the front form and judging visibility. Small
 * trees of forms and panels are built with known sizes, so the expected results can be worked out
 * by hand. PanneauAligne builds the aligned children, and TFormePrincipaleTest swaps the
 * application-wide main form for the length of one test.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A panel child of a panel, aligned and sized.
TKVSkinPanel* PanneauAligne(QWidget* AParent, TAlign AAlign, int ALargeur, int AHauteur)
{
  // The parent owns the panel. Its size is set before the alignment, which may then stretch it: a
  // top panel keeps its height but takes the parent's width.
  auto* p = new TKVSkinPanel(AParent);
  p->resize(ALargeur, AHauteur);
  p->SetAlign(AAlign);
  return p;
}

// The main form set for the test, put back after.
struct TFormePrincipaleTest
{
  explicit TFormePrincipaleTest(QWidget* AForme) : FAvant(Ecran::FormePrincipale()) { Ecran::DefinirFormePrincipale(AForme); }
  ~TFormePrincipaleTest() { Ecran::DefinirFormePrincipale(FAvant); }
  QWidget* FAvant;
};
}  // namespace

TEST(ControlsUtils, FocusRefuseSurCacheOuInactif)
{
  TKVSkinForm forme;
  auto* cache = new QLineEdit(&forme);
  auto* inactif = new QLineEdit(&forme);
  // The form is shown first, so that each refusal comes from the control's own state and not from
  // a hidden parent.
  forme.show();
  cache->hide();
  inactif->setEnabled(false);
  EXPECT_FALSE(DonnerFocusSiPossible(cache));
  EXPECT_FALSE(DonnerFocusSiPossible(inactif));
  EXPECT_FALSE(DonnerFocusSiPossible(nullptr));
}

TEST(ControlsUtils, TailleMinimaleDesEnfantsAlignes)
{
  const struct
  {
    const char* Nom;
    std::vector<std::tuple<TAlign, int, int>> Enfants;
    TSize Attendue;
  } cas[] = {
      // Aligned children are stretched across by the alignment.
      {"haut et client", {{alTop, 50, 20}, {alClient, 80, 30}}, {400, 300}},
      {"bords des deux sens", {{alTop, 40, 10}, {alBottom, 40, 15}, {alLeft, 25, 60}, {alClient, 30, 40}}, {400, 300}},
      {"gauche et droite", {{alLeft, 20, 30}, {alRight, 35, 45}}, {55, 300}},
      {"libres", {{alNone, 10, 10}}, {10, 10}},
  };
  // For the left and right pair the widths add up, 20 + 35 = 55, while the height is the 300 both
  // were stretched to. A free child counts up to its far corner.
  for (const auto& c : cas)
  {
    TKVSkinPanel conteneur;
    conteneur.resize(400, 300);
    for (const auto& [a, l, h] : c.Enfants) PanneauAligne(&conteneur, a, l, h);
    EXPECT_EQ(CalculerTailleMinimale(&conteneur, false), c.Attendue) << c.Nom;
  }
}

TEST(ControlsUtils, TailleMinimaleImbriquee)
{
  TKVSkinPanel conteneur;
  conteneur.resize(300, 200);
  auto* gauche = PanneauAligne(&conteneur, alLeft, 40, 200);
  // Inside the left panel a free child reaches 90 pixels down and 70 across.
  auto* libre = new TKVSkinPanel(gauche);
  // Far corner at 20 + 50 = 70 across and 30 + 60 = 90 down.
  libre->setGeometry(20, 30, 50, 60);
  libre->SetPadding({});
  gauche->SetPadding({2, 2, 2, 2});
  conteneur.SetPadding({1, 1, 1, 1});
  // Run again by hand after the paddings: the left panel's height becomes 200 - 1 - 1 = 198.
  TKVControle::AlignerControles(&conteneur);
  EXPECT_EQ(CalculerTailleMinimale(&conteneur, false), (TSize{40, 198}));
  EXPECT_EQ(CalculerTailleMinimale(gauche, false), (TSize{70, 90}));
  // Recursive: the left panel asks 70 + 4 of padding across (left/right raise the height only).
  EXPECT_EQ(CalculerTailleMinimale(&conteneur, true), (TSize{40, 198}));
  // The padding of 2 on each side is added: 70 + 4 and 90 + 4.
  EXPECT_EQ(TailleMinimaleAvecMarges(gauche, false), (TSize{74, 94}));
}

TEST(ControlsUtils, ReempilerDeuxControlesHautEchangeOrdreEtTabulation)
{
  TKVSkinForm forme;
  forme.resize(200, 200);
  auto* a = PanneauAligne(&forme, alTop, 200, 30);
  auto* b = PanneauAligne(&forme, alTop, 200, 40);
  a->setFocusPolicy(Qt::StrongFocus);
  b->setFocusPolicy(Qt::StrongFocus);
  QWidget::setTabOrder(a, b);
  ASSERT_EQ(a->y(), 0);
  ASSERT_EQ(b->y(), 30);
  // The list gives the new order from the top: b takes 0 to 40, a starts at 40, and the result is
  // the stacked height, 40 + 30.
  EXPECT_EQ(OrdonnerControlesAlignes({b, a}), 70);
  EXPECT_EQ(b->y(), 0);
  EXPECT_EQ(a->y(), 40);
  EXPECT_EQ(b->nextInFocusChain(), a);

  // A mixed set is left as it is.
  auto* g = PanneauAligne(&forme, alLeft, 30, 10);
  const int xg = g->x();
  EXPECT_EQ(OrdonnerControlesAlignes({a, g}), 0);
  EXPECT_EQ(a->y(), 40);
  EXPECT_EQ(g->x(), xg);
  EXPECT_EQ(OrdonnerControlesAlignes({}), 0);
}

TEST(ControlsUtils, ChaineHeritage)
{
  QLineEdit edit;
  // The chain stops before the named class, except when that is the object's own class, which is
  // still listed.
  EXPECT_EQ(ChaineHeritage(&edit, "QObject"), "QLineEdit > QWidget");
  EXPECT_EQ(ChaineHeritage(&edit, "QLineEdit"), "QLineEdit");
  TKVSkinPanel panneau;
  EXPECT_EQ(ChaineHeritage(static_cast<TObject*>(static_cast<TKVControle*>(&panneau)), "TObjetInterfacable"),
            "TKVCustomSkinPanel > TKVControle");
}

TEST(ControlsUtils, FichePremierPlanModale)
{
  TKVSkinForm principale;
  // Declared after the form, so the former main form is put back before this one is destroyed.
  TFormePrincipaleTest garde(&principale);
  principale.show();
  EXPECT_EQ(GetFichePremierPlan(), &principale);
  TKVSkinForm dialogue, autre;
  QWidget* devant = nullptr;
  QWidget* sansDialogue = nullptr;
  // ShowModal blocks in its own event loop, so the checks are queued beforehand and run inside it;
  // setting the modal result then ends that loop.
  QTimer::singleShot(0, &dialogue, [&] {
    autre.show();  // shown after, but not modal
    devant = GetFichePremierPlan();
    // With the dialog excluded the answer is the main form, even though another plain form was
    // shown later.
    sansDialogue = GetFichePremierPlan(&dialogue);
    dialogue.SetModalResult(mrOk);
  });
  dialogue.ShowModal();
  EXPECT_EQ(devant, &dialogue);
  EXPECT_EQ(sansDialogue, &principale);
  EXPECT_EQ(GetFichePremierPlan(), &principale);
}

TEST(ControlsUtils, VisibiliteEtDepassement)
{
  TKVSkinForm forme;
  forme.resize(100, 100);
  auto* dedans = new TKVSkinPanel(&forme);
  dedans->setGeometry(10, 10, 20, 20);
  auto* dehors = new TKVSkinPanel(&forme);
  EXPECT_FALSE(EstVisibleEcran(dedans));
  forme.show();
  // Across the right edge, whatever minimal width the form took when shown.
  dehors->setGeometry(forme.width() - 10, 10, 20, 20);
  EXPECT_TRUE(EstVisibleEcran(dedans));
  EXPECT_FALSE(DepasseDuParent(dedans));
  EXPECT_TRUE(DepasseDuParent(dehors));
  EXPECT_FALSE(EtatIncoherent(dedans));
  TRect r;
  EXPECT_TRUE(RectangleEcranVisible(dedans, r));
  // The panel is wholly inside the form, so its visible part keeps the full width.
  EXPECT_EQ(r.Right - r.Left, 20);
}
