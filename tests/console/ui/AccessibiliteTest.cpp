// What the library's own controls tell assistive technologies, asked as a reader asks Qt: a
// toggle picture button is named by the hint of its state, a form shown as a window is a
// window named by its title, and a hidden child of a panel is not one of its children.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "tests/platform/gui/EnvironnementQt.h"

TEST(Accessibilite, BoutonBasculeNommeParLeTexteDeSonEtat)
{
  TKVFlatBoutonImage bouton;
  bouton.SetHintDown("Verrouiller l'accès à l'application.\r\nClic droit pour paramétrer le délais.");
  bouton.SetHintUp("Déverrouiller l'accès à l'application.\r\nClic droit pour paramétrer le délais.");
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&bouton);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->role(), QAccessible::PushButton);
  EXPECT_EQ(i->text(QAccessible::Name).toStdString(), "Déverrouiller l'accès à l'application.");
  bouton.SetGroupIndex(1);
  bouton.SetAllowAllUp(true);
  bouton.SetDown(true);
  EXPECT_EQ(i->text(QAccessible::Name).toStdString(), "Verrouiller l'accès à l'application.");
}

TEST(Accessibilite, FenetreEtEnfantsCaches)
{
  TKVSkinForm forme;
  forme.setWindowTitle("Administration");
  auto* panneau = new TKVSkinPanel(&forme);
  auto* visible = new QLabel("Visible", panneau);
  auto* cache = new QLabel("Caché", panneau);
  cache->hide();
  forme.show();
  QAccessibleInterface* f = QAccessible::queryAccessibleInterface(&forme);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->role(), QAccessible::Window);
  EXPECT_EQ(f->text(QAccessible::Name).toStdString(), "Administration");
  QAccessibleInterface* p = QAccessible::queryAccessibleInterface(panneau);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->childCount(), 1);
  EXPECT_EQ(p->child(0)->object(), visible);
  EXPECT_EQ(p->indexOfChild(QAccessible::queryAccessibleInterface(visible)), 0);
  cache->show();
  EXPECT_EQ(p->childCount(), 2);
}
