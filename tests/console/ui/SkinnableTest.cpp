/*
 * Checks how skin data travels through a tree of widgets. It goes down when a form is given data
 * and hands it to the skinnable controls below, and it is looked for upwards when a control
 * receives a parent. The test control passes the ISkinnable calls on to its delegate and counts
 * assignments and events on the way, which lets a test tell one propagation from two. Children
 * made with new belong to their Qt parent and go with it.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QWidget>

#include "console/ui/controls/KVControle.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/KVSkinnable.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A skinnable control as the library's panels make them: it owns its delegate and
// looks its skin data up when it is given a parent.
class TControleSkinnable : public QWidget, public TKVControle, public virtual ISkinnable
{
  KV_CLASSE(TControleSkinnable, TKVControle)
  KV_INTERFACES(ISkinnable)
  explicit TControleSkinnable(QWidget* AParent = nullptr) : QWidget(AParent), TKVControle(this), FDelegue(this)
  {
    // Evenements and Affectations differ on purpose: clearing the data raises no event, while
    // SetKVSkinData counts each call, nil included.
    FDelegue.SetOnInitialiseSkinData([this](TKVSkinData*) { ++Evenements; });
  }

  TKVSkinData* GetKVSkinData() override { return FDelegue.GetKVSkinData(); }
  void SetKVSkinData(TKVSkinData* ASkinData) override
  {
    ++Affectations;
    FDelegue.SetKVSkinData(ASkinData);
  }
  bool IsInitialized() override { return FDelegue.IsInitialized(); }
  TEventInitSkinData GetOnInitialiseSkinData() override { return FDelegue.GetOnInitialiseSkinData(); }
  void SetOnInitialiseSkinData(TEventInitSkinData AEvent) override { FDelegue.SetOnInitialiseSkinData(std::move(AEvent)); }
  bool GetUseSkinFont() override { return FDelegue.GetUseSkinFont(); }
  void SetUseSkinFont(bool AValeur) override { FDelegue.SetUseSkinFont(AValeur); }
  void ResetSkinData(bool ATraiteControleFils) override { FDelegue.ResetSkinData(ATraiteControleFils); }

  TKVCustomSkinnable& Delegue() { return FDelegue; }
  int Evenements = 0;
  int Affectations = 0;

protected:
  bool event(QEvent* AEvenement) override
  {
    // Qt sends ParentChange once the new parent is in place, so the search starts from it. A
    // parent given to the constructor does not come through here: while the QWidget base is being
    // built, virtual calls do not reach this override. Such a control waits for its form to hand
    // the data down.
    if (AEvenement->type() == QEvent::ParentChange) FDelegue.InitSiNecessaire();
    return QWidget::event(AEvenement);
  }

private:
  TKVCustomSkinnable FDelegue;
};
KV_CLASSE_IMPL(TControleSkinnable)

// A container of the library that wears no skin.
class TPanneauSimple : public QWidget, public TKVControle
{
  KV_CLASSE(TPanneauSimple, TKVControle)
  explicit TPanneauSimple(QWidget* AParent) : QWidget(AParent), TKVControle(this) {}
};
KV_CLASSE_IMPL(TPanneauSimple)
}  // namespace

TEST(Skinnable, MemesDonneesDeuxFoisUnSeulEvenementEtUnePropagation)
{
  TKVSkinForm forme;
  TKVSkinData donnees;
  auto* enfant = new TControleSkinnable(&forme);
  forme.SetKVSkinData(&donnees);
  // The same pointer again must stop at the form; passed on, it would bring Affectations to 2.
  forme.SetKVSkinData(&donnees);
  EXPECT_EQ(enfant->Affectations, 1);
  EXPECT_EQ(enfant->Evenements, 1);
  EXPECT_EQ(enfant->GetKVSkinData(), &donnees);
}

TEST(Skinnable, NilDescendSansEvenement)
{
  TKVSkinForm forme;
  TKVSkinData donnees;
  auto* enfant = new TControleSkinnable(&forme);
  forme.SetKVSkinData(&donnees);
  forme.ResetSkinData(true);
  EXPECT_EQ(enfant->GetKVSkinData(), nullptr);
  EXPECT_EQ(enfant->Evenements, 1);
  EXPECT_FALSE(forme.IsInitialized());

  // Without the children: only the form forgets.
  forme.SetKVSkinData(&donnees);
  forme.ResetSkinData(false);
  EXPECT_EQ(forme.GetKVSkinData(), nullptr);
  EXPECT_EQ(enfant->GetKVSkinData(), &donnees);
}

TEST(Skinnable, EnfantDansUnConteneurSimpleRecoitLesDonneesDeLaForme)
{
  TKVSkinForm forme;
  TKVSkinData donnees;
  auto* panneau = new TPanneauSimple(&forme);
  // A bare QWidget, neither skinnable nor a control of the library: the descent must cross it as
  // it crosses the panel.
  auto* widget = new QWidget(panneau);
  auto* enfant = new TControleSkinnable(widget);
  auto* petitEnfant = new TControleSkinnable(enfant);
  forme.SetKVSkinData(&donnees);
  EXPECT_EQ(enfant->GetKVSkinData(), &donnees);
  // The skinnable child carried it on below itself.
  EXPECT_EQ(petitEnfant->GetKVSkinData(), &donnees);
  // One and not two: the form leaves what lies below a skinnable child to that child, so no
  // control is served twice.
  EXPECT_EQ(petitEnfant->Affectations, 1);
}

TEST(Skinnable, EnfantEnDestructionSauteMaisSesEnfantsSontVisites)
{
  TKVSkinForm forme;
  TKVSkinData donnees;
  auto* mourant = new TControleSkinnable(&forme);
  auto* dessous = new TControleSkinnable(mourant);
  mourant->InclureEtat(csDestroying);
  forme.SetKVSkinData(&donnees);
  EXPECT_EQ(mourant->Affectations, 0);
  EXPECT_EQ(mourant->GetKVSkinData(), nullptr);
  EXPECT_EQ(dessous->GetKVSkinData(), &donnees);
  // The destruction was only feigned; the state is taken off before the form deletes the control
  // for real.
  mourant->ExclureEtat(csDestroying);
}

TEST(Skinnable, RechercheVersLeHautSauteLesParentsNonInitialises)
{
  TKVSkinData donnees;
  // Starts on a valid address, so that the nullptr read after the failed search proves the search
  // cleared it.
  TKVSkinData* trouve = &donnees;
  // Without a parent: false, and the delegate stays uninitialised.
  TControleSkinnable seul;
  EXPECT_FALSE(TOutilSkinnable::ChercherSkinDataParent(&seul, trouve));
  EXPECT_EQ(trouve, nullptr);
  EXPECT_FALSE(seul.Delegue().Init());
  EXPECT_FALSE(seul.IsInitialized());

  TKVSkinForm forme;
  forme.SetKVSkinData(&donnees);
  // Created with their parents: nothing looked up yet.
  auto* milieu = new TControleSkinnable(&forme);
  auto* bas = new TControleSkinnable(milieu);
  EXPECT_FALSE(milieu->IsInitialized());
  // The search goes from bas to milieu, which has no data yet and is passed over, then to the
  // form, which has some.
  EXPECT_TRUE(TOutilSkinnable::ChercherSkinDataParent(bas, trouve));
  EXPECT_EQ(trouve, &donnees);

  // Placed at run time under a plain container of the form: it takes the form's data.
  auto* conteneur = new TPanneauSimple(&forme);
  // Made without a parent, so that setParent sends the event that starts the search. From then on
  // conteneur owns it.
  auto* place = new TControleSkinnable;
  place->setParent(conteneur);
  EXPECT_EQ(place->GetKVSkinData(), &donnees);
  EXPECT_EQ(place->Evenements, 1);
}

TEST(Skinnable, EnConceptionToujoursInitialise)
{
  TControleSkinnable c;
  EXPECT_FALSE(c.IsInitialized());
  c.InclureEtat(csDesigning);
  EXPECT_TRUE(c.IsInitialized());
  // Nothing is looked up: placing it leaves it without data.
  TKVSkinForm forme;
  TKVSkinData donnees;
  forme.SetKVSkinData(&donnees);
  auto* enConception = new TControleSkinnable;
  // Must come before setParent: without this state, the change of parent would fetch the form's
  // data as in the test above.
  enConception->InclureEtat(csDesigning);
  enConception->setParent(&forme);
  EXPECT_EQ(enConception->GetKVSkinData(), nullptr);
  EXPECT_FALSE(EstInitialise(nullptr));
}

TEST(Skinnable, DelegueParDefaut)
{
  TControleSkinnable c;
  EXPECT_TRUE(c.GetUseSkinFont());
  c.SetUseSkinFont(false);
  EXPECT_FALSE(c.GetUseSkinFont());
  EXPECT_EQ(c.GetKVSkinData(), nullptr);
  TKVSkinData d;
  EXPECT_EQ(d.JeuxCouleurs(), JeuCouleursNeutre);
}
