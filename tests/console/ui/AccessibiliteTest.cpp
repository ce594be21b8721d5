// What the library's own controls tell assistive technologies, asked as a reader asks Qt: a
// toggle picture button is named by the hint of its state, a form shown as a window is a
// window named by its title, and a hidden child of a panel is not one of its children; a
// drawn check box or radio button is one, named by its caption, checked as drawn, and pressed
// as a click; a drawn edit is an editable text named by its label, its caption its text.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include <QTest>

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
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

TEST(Accessibilite, CaseACocherEtBoutonRadioCochesCommeDessines)
{
  QWidget parent;
  auto* caseACocher = new TKVCheckBox(&parent);
  caseACocher->SetCaption("&Autoriser l'administration à distance");
  auto* radio = new TKVRadioButton(&parent);
  radio->SetHTMLCaption(true);
  radio->SetCaption("<b>STARTTLS</b> &amp; TLS");
  int clics = 0;
  caseACocher->SetOnClick([&](TObject*) { ++clics; });
  struct
  {
    const char* Nom;
    QWidget* Controle;
    QAccessible::Role Role;
    const char* Texte;
  } cas[] = {{"case", caseACocher, QAccessible::CheckBox, "Autoriser l'administration à distance"},
             {"radio", radio, QAccessible::RadioButton, "STARTTLS & TLS"}};
  for (const auto& c : cas)
  {
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(c.Controle);
    ASSERT_NE(i, nullptr) << c.Nom;
    EXPECT_EQ(i->role(), c.Role) << c.Nom;
    EXPECT_EQ(i->text(QAccessible::Name).toStdString(), c.Texte) << c.Nom;
    EXPECT_TRUE(i->state().checkable) << c.Nom;
    EXPECT_FALSE(i->state().checked) << c.Nom;
    // The reader's press, on a turn of its own, as a click.
    ASSERT_NE(i->actionInterface(), nullptr) << c.Nom;
    i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_TRUE(i->state().checked) << c.Nom;
  }
  EXPECT_EQ(clics, 1);
  caseACocher->SetCheckedSansClic(false);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(caseACocher)->state().checked);
}

TEST(Accessibilite, ChampNommeParSonLibelleEtLuParSonTexte)
{
  QWidget parent;
  auto* libelle = new TKVLabel(&parent);
  libelle->SetCaption("Port d'administration TCP");
  auto* champ = new TKVPanelEdit(&parent);
  libelle->setBuddy(champ);
  champ->SetCaption("8093");
  QAccessibleInterface* i = QAccessible::queryAccessibleInterface(champ);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->role(), QAccessible::EditableText);
  EXPECT_EQ(i->text(QAccessible::Name).toStdString(), "Port d'administration TCP");
  EXPECT_EQ(i->text(QAccessible::Value).toStdString(), "8093");
  EXPECT_TRUE(i->state().editable);
  ASSERT_NE(i->textInterface(), nullptr);
  EXPECT_EQ(i->textInterface()->text(0, -1).toStdString(), "8093");
  EXPECT_EQ(i->textInterface()->characterCount(), 4);
  champ->SetCaption("49300");
  EXPECT_EQ(i->textInterface()->text(0, -1).toStdString(), "49300") << "read as it is now";
}

TEST(Accessibilite, TexteLuDUneLegende)
{
  struct
  {
    const char* Texte;
    bool Html;
    const char* Lu;
  } cas[] = {{"&Fermer", false, "Fermer"},
             {"Tom && Jerry", false, "Tom & Jerry"},
             {"<p>Impossible<br>d'activer</p>", true, "Impossible d'activer"},
             {"a &lt; b &amp;&nbsp;c", true, "a < b & c"}};
  for (const auto& c : cas) EXPECT_EQ(TexteAccessible(c.Texte, c.Html), c.Lu) << c.Texte;
}
