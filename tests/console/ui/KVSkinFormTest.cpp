#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <vector>

#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Theme.h"
#include "tests/platform/gui/EnvironnementQt.h"

TEST(KVSkinForm, ShowModalTourneJusquAuResultat)
{
  TKVSkinForm forme;
  bool modaleDedans = false;
  QObject contexte;
  QTimer::singleShot(0, &contexte, [&] {
    TRef<IKVForm> f = Supports<IKVForm>(static_cast<TKVControle*>(&forme));
    modaleDedans = f && f->EstModale();
    forme.SetModalResult(mrOk);
  });
  EXPECT_EQ(forme.ShowModal(), mrOk);
  EXPECT_TRUE(modaleDedans);
  EXPECT_FALSE(forme.EstModale());
  EXPECT_FALSE(forme.isVisible());
}

TEST(KVSkinForm, FermetureRefuseeOuAcceptee)
{
  TKVSkinForm forme;
  TCloseAction demandee = caHide;
  forme.SetOnClose([&](TCloseAction& AAction) { AAction = demandee; });
  forme.show();
  demandee = caNone;
  EXPECT_FALSE(forme.close());
  EXPECT_TRUE(forme.isVisible());
  demandee = caHide;
  EXPECT_TRUE(forme.close());
  EXPECT_FALSE(forme.isVisible());

  // Closing a modal form ends its loop without a result: cancel.
  QObject contexte;
  QTimer::singleShot(0, &contexte, [&] { forme.close(); });
  EXPECT_EQ(forme.ShowModal(), mrCancel);
}

TEST(KVSkinForm, TitreEtInterfaces)
{
  TKVSkinForm forme;
  forme.SetCaption("Fenêtre");
  EXPECT_EQ(forme.Caption(), "Fenêtre");
  TKVControle* c = &forme;
  TRef<IKVForm> f = Supports<IKVForm>(c);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->GetForcerFermeture());
  f->SetForcerFermeture(true);
  EXPECT_TRUE(f->GetForcerFermeture());
  EXPECT_TRUE(Supports<ISkinnable>(c));
  EXPECT_EQ(TKVControle::De(&forme), c);
}

namespace
{
// A small dialog: a line edit, then Cancel and OK on one row; made in another order than
// the visual one, so that the tab order must be put right.
struct TDialogue
{
  TKVSkinForm Forme;
  QPushButton* Ok;
  QPushButton* Annuler;
  QComboBox* Liste;
  QLineEdit* Saisie;
  TDialogue()
  {
    Forme.resize(300, 140);
    Ok = new QPushButton(QStringLiteral("OK"), &Forme);
    Ok->setGeometry(200, 100, 80, 26);
    Annuler = new QPushButton(QStringLiteral("Annuler"), &Forme);
    Annuler->setGeometry(110, 100, 80, 26);
    Liste = new QComboBox(&Forme);
    Liste->setGeometry(10, 50, 280, 26);
    Saisie = new QLineEdit(&Forme);
    Saisie->setGeometry(10, 10, 280, 26);
    Ok->setDefault(true);
    QObject::connect(Ok, &QPushButton::clicked, [this] { Forme.SetModalResult(mrOk); });
    QObject::connect(Annuler, &QPushButton::clicked, [this] { Forme.SetModalResult(mrCancel); });
  }
};
}  // namespace

// Shown modal, the form answers the keys as a dialog does.
TEST(KVSkinForm, ClavierDUnDialogue)
{
  struct
  {
    const char* Nom;
    Qt::Key Touche;
    Qt::KeyboardModifiers Modificateurs;
    TModalResult Attendu;
  } cas[] = {{"Entrée dans la saisie", Qt::Key_Return, Qt::NoModifier, mrOk},
             {"Entrée du pavé numérique", Qt::Key_Enter, Qt::KeypadModifier, mrOk},
             {"Échap", Qt::Key_Escape, Qt::NoModifier, mrCancel}};
  for (const auto& c : cas)
  {
    TDialogue d;
    bool expose = false;
    QObject contexte;
    QTimer::singleShot(0, &contexte, [&] {
      expose = QTest::qWaitForWindowExposed(&d.Forme);
      d.Saisie->setFocus();
      QTest::keyClick(d.Saisie, c.Touche, c.Modificateurs);
    });
    // A hang fails instead of freezing the run.
    QTimer::singleShot(10000, &contexte, [&] { d.Forme.SetModalResult(-1); });
    EXPECT_EQ(d.Forme.ShowModal(), c.Attendu) << c.Nom;
    EXPECT_TRUE(expose) << c.Nom;
  }

  // Enter on a disabled default button does nothing; a click with the mouse on OK answers.
  TDialogue d;
  int resultatPendant = -2;
  bool expose = false;
  QObject contexte;
  QTimer::singleShot(0, &contexte, [&] {
    expose = QTest::qWaitForWindowExposed(&d.Forme);
    d.Ok->setEnabled(false);
    QTest::keyClick(d.Saisie, Qt::Key_Return);
    resultatPendant = d.Forme.ModalResult();
    d.Ok->setEnabled(true);
    QTest::mouseClick(d.Ok, Qt::LeftButton);
  });
  QTimer::singleShot(10000, &contexte, [&] { d.Forme.SetModalResult(-1); });
  EXPECT_EQ(d.Forme.ShowModal(), mrOk);
  EXPECT_EQ(resultatPendant, mrNone);
  EXPECT_TRUE(expose);
  // Not modal, Esc closes the window too, without a modal result.
  d.Forme.show();
  QTest::keyClick(d.Saisie, Qt::Key_Escape);
  EXPECT_FALSE(d.Forme.isVisible());
  EXPECT_EQ(d.Forme.ModalResult(), mrOk);
}

// Tab goes from the top to the bottom, each row from the left, whatever the order the
// controls were made in.
TEST(KVSkinForm, TabulationDansLOrdreVisuel)
{
  TDialogue d;
  d.Forme.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.Forme));
  const std::vector<QWidget*> attendu = {d.Saisie, d.Liste, d.Annuler, d.Ok, d.Saisie};
  for (std::size_t i = 1; i < attendu.size(); ++i)
  {
    QWidget* w = attendu[i - 1]->nextInFocusChain();
    while (w != attendu[i] && !(w->focusPolicy() & Qt::TabFocus)) w = w->nextInFocusChain();
    EXPECT_EQ(w, attendu[i]) << "après " << attendu[i - 1]->metaObject()->className();
  }
  d.Forme.activateWindow();
  if (!QTest::qWaitForWindowActive(&d.Forme)) GTEST_SKIP() << "fenêtre jamais active sur cette plateforme";
  d.Saisie->setFocus();
  for (std::size_t i = 1; i < attendu.size(); ++i)
  {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), attendu[i]) << i;
  }
}

// The default button is drawn as such, in both modes.
TEST(KVSkinForm, BoutonParDefautMontre)
{
  const auto avant = OptionsLibrairies.GestionThemesVCL;
  for (const bool sombre : {false, true})
  {
    OptionsLibrairies.GestionThemesVCL.themeactif = true;
    OptionsLibrairies.GestionThemesVCL.chargementdepuisfichier = false;
    OptionsLibrairies.GestionThemesVCL.ModeSombre = sombre;
    InstallerThemeSelonOptions();
    TDialogue d;
    d.Annuler->setText(QStringLiteral("OK"));
    EXPECT_EQ(d.Forme.BoutonParDefaut(), d.Ok);
    const QImage defaut = d.Ok->grab().toImage(), autre = d.Annuler->grab().toImage();
    EXPECT_FALSE(defaut == autre) << (sombre ? "sombre" : "clair");
    EXPECT_EQ(defaut.pixel(0, defaut.height() / 2) & 0xFFFFFF, 0x339970u) << (sombre ? "sombre" : "clair");
  }
  OptionsLibrairies.GestionThemesVCL = avant;
  Theme::Reinitialiser();
}
