#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QTest>

#include "console/ui/html/KVGroupBox.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A control aligned at the top of its container, AHauteur high.
TKVCheckBox* CocheEnHautDuGroupe(QWidget* AParent, std::int32_t AHauteur)
{
  auto* c = new TKVCheckBox(AParent);
  c->SetCaption("option");
  c->SetAutoSize(false);
  c->resize(50, AHauteur);
  c->SetAlign(alTop);
  return c;
}
}  // namespace

// Disabling the box disables what it holds, nested ones too; enabling brings them back and
// fires SurActivation once.
TEST(GroupesBoites, ActivationTransmiseAuxDescendants)
{
  QWidget forme;
  TKVGroupBox boite(&forme);
  boite.SetCaption("Sécurité");
  auto* saisie = new QLineEdit(&boite);
  TKVGroupBox interieure(&boite);
  auto* coche = new TKVCheckBox(&interieure);
  int activations = 0;
  boite.SetSurActivation([&](TObject* ASender) {
    EXPECT_EQ(ASender, static_cast<TKVControle*>(&boite));
    ++activations;
  });
  boite.setEnabled(false);
  EXPECT_FALSE(saisie->isEnabled());
  EXPECT_FALSE(coche->isEnabled());
  EXPECT_EQ(activations, 0);
  boite.setEnabled(true);
  EXPECT_TRUE(saisie->isEnabled());
  EXPECT_TRUE(coche->isEnabled());
  EXPECT_TRUE(interieure.isEnabled());
  EXPECT_EQ(activations, 1);
  // Answered as the interfaces the library asks for.
  EXPECT_NE(dynamic_cast<ITransmetteurActivable*>(&boite), nullptr);
  EXPECT_NE(dynamic_cast<IClientRectAtypique*>(&boite), nullptr);
  // Without the handling, the children keep their own state.
  boite.SetGestionActivation(false);
  saisie->setEnabled(false);
  boite.setEnabled(true);
  EXPECT_FALSE(saisie->isEnabled());
}

// Qt's own setEnabled is the one spelling: the box carries the state down, a nested box
// carries it on by itself (its SurActivation fires), and a state an ancestor gives the box
// leaves what the screen set below it alone. Driven by a click on a check box.
TEST(GroupesBoites, ActiverParSetEnabledDeQt)
{
  QWidget forme;
  forme.resize(400, 300);
  auto* maitre = new TKVCheckBox(&forme);
  maitre->SetCaption("Autoriser");
  maitre->setGeometry(0, 0, 150, 20);
  TKVGroupBox boite(&forme);
  boite.setGeometry(0, 30, 300, 200);
  TKVGroupBox interieure(&boite);
  interieure.setGeometry(10, 40, 250, 120);
  auto* coche = new TKVCheckBox(&interieure);
  coche->SetCaption("option");
  coche->setGeometry(10, 40, 120, 20);
  int activationsInterieures = 0;
  interieure.SetSurActivation([&](TObject*) { ++activationsInterieures; });
  maitre->SetChecked(true);
  maitre->SetOnClick([&](TObject*) { boite.setEnabled(maitre->Checked()); });
  forme.show();
  // The screen disabled the option on its own; disabling then enabling the box brings it back.
  coche->setEnabled(false);
  QTest::mouseClick(maitre, Qt::LeftButton, {}, QPoint(5, 10));
  ASSERT_FALSE(boite.isEnabled());
  EXPECT_TRUE(coche->testAttribute(Qt::WA_ForceDisabled));
  QTest::mouseClick(coche, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_FALSE(coche->Checked());
  QTest::mouseClick(maitre, Qt::LeftButton, {}, QPoint(5, 10));
  ASSERT_TRUE(boite.isEnabled());
  EXPECT_TRUE(coche->isEnabled());
  EXPECT_EQ(activationsInterieures, 1);
  QTest::mouseClick(coche, Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_TRUE(coche->Checked());
  // The form disabled and enabled again (a long piece of work): what the screen set stays.
  coche->setEnabled(false);
  forme.setEnabled(false);
  forme.setEnabled(true);
  EXPECT_FALSE(coche->isEnabled());
  EXPECT_EQ(activationsInterieures, 1);
}

// Without a caption no title line is kept above the aligned controls.
TEST(GroupesBoites, PasDeLigneDeTitreSansLegende)
{
  QWidget forme;
  TKVGroupBox avec(&forme), sans(&forme);
  avec.resize(200, 100);
  sans.resize(200, 100);
  avec.SetCaption("Mises à jour");
  TKVCheckBox* haut1 = CocheEnHautDuGroupe(&avec, 20);
  TKVCheckBox* haut2 = CocheEnHautDuGroupe(&sans, 20);
  TKVControle::AlignerControles(&avec);
  TKVControle::AlignerControles(&sans);
  const int ligne = avec.fontMetrics().height();
  EXPECT_GE(avec.GetClientRectAtypique().Top - sans.GetClientRectAtypique().Top, ligne);
  EXPECT_LT(sans.GetClientRectAtypique().Top, ligne / 2);
  EXPECT_EQ(haut2->y(), sans.GetClientRectAtypique().Top);
  EXPECT_EQ(haut1->y(), avec.GetClientRectAtypique().Top);
  // A caption set later opens the line, and the control moves down.
  const int avant = haut2->y();
  sans.SetCaption("Titre");
  EXPECT_GE(haut2->y() - avant, ligne);
  EXPECT_NEAR(haut2->y(), haut1->y(), 1);
}

// AjusterHauteur fits the client area to the aligned children, except on a box aligned to
// the client (or left, right), whose height is its parent's business.
TEST(GroupesBoites, AjusterHauteur)
{
  QWidget forme;
  forme.resize(400, 300);
  TKVGroupBox libre(&forme);
  libre.SetCaption("Libre");
  libre.resize(200, 150);
  CocheEnHautDuGroupe(&libre, 20);
  CocheEnHautDuGroupe(&libre, 30);
  libre.AjusterHauteur();
  EXPECT_EQ(libre.GetClientRectAtypique().Height(), 50);
  TKVGroupBox client(&forme);
  client.SetAlign(alClient);
  CocheEnHautDuGroupe(&client, 20);
  const int avant = client.height();
  client.AjusterHauteur();
  EXPECT_EQ(client.height(), avant);
  client.SetAlign(alLeft);
  client.SetHauteurClient(10);
  EXPECT_EQ(client.height(), avant);
}

// The check-box title: its caption, the frame's blanks behind it, and its click event.
TEST(GroupesBoites, TitreCaseACocher)
{
  QWidget forme;
  TKVCheckBoxGroupBox boite(&forme);
  boite.resize(300, 120);
  boite.SetCaption("Activer les alertes");
  EXPECT_EQ(boite.CheckBox()->Caption(), "Activer les alertes");
  // Blanks as wide as the check box, no wider.
  const std::string blancs = boite.title().toStdString();
  ASSERT_FALSE(blancs.empty());
  EXPECT_EQ(blancs.find_first_not_of(' '), std::string::npos);
  const QFontMetricsF m(boite.font());
  const qreal largeurBlancs = m.horizontalAdvance(boite.title());
  EXPECT_LE(largeurBlancs, boite.CheckBox()->width() + 0.5);
  EXPECT_GT(largeurBlancs, boite.CheckBox()->width() - m.horizontalAdvance(' ') - 0.5);
  EXPECT_EQ(boite.CheckBox()->y(), 0);
  int clics = 0;
  boite.SetOnCBClick([&](TObject*) { ++clics; });
  boite.SetCBCheckedSansClic(true);
  EXPECT_TRUE(boite.CBChecked());
  EXPECT_EQ(clics, 0);
  boite.SetCBChecked(false);
  EXPECT_FALSE(boite.CBChecked());
  EXPECT_EQ(clics, 1);
  boite.SetCBAllowGrayed(true);
  boite.SetCBState(cbGrayed);
  EXPECT_EQ(boite.CBState(), cbGrayed);
  EXPECT_EQ(clics, 2);
  boite.SetTag(42);
  EXPECT_EQ(boite.CheckBox()->Tag(), 42);
  // Disabling the box greys its title too, and enabling brings it back.
  boite.setEnabled(false);
  EXPECT_FALSE(boite.CheckBox()->isEnabled());
  boite.setEnabled(true);
  EXPECT_TRUE(boite.CheckBox()->isEnabled());
}
