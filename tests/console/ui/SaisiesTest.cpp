/*
 * Exercises the input registry behind TSingletonGestionSaisies on a real, shown window. A test
 * registers one field as the control in input, sends mouse clicks with QTest, then reads the input
 * state and the button's click counter to tell a click let through from one swallowed. The
 * registry is reached through static calls, so what a test leaves in it is still there for the
 * next one; the fixture therefore unregisters its field when it goes. Registering a field puts the
 * state back to esInit, the starting point several tests rely on.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "console/ui/controls/I_Saisies.h"
#include "framework/core/ObjetInterfacable.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// An in-place field as the lists open one: a line edit that is its own control.
class TChampSaisieEssai : public QLineEdit, public TObjetInterfacable, public virtual IControleDynamiqueSaisie
{
  KV_CLASSE(TChampSaisieEssai, TObjetInterfacable)
  KV_INTERFACES(IControleDynamiqueSaisie)
  explicit TChampSaisieEssai(QWidget* AParent) : QLineEdit(AParent), TObjetInterfacable(false) {}
  // Tied to visibility, so a test ends the input simply by hiding the field, and the form must be
  // shown before a registered field counts as being in input.
  bool EnSaisie() override { return isVisible(); }
  QWidget* Handle() override { return this; }
  bool EstVide() override { return text().isEmpty(); }
};
KV_CLASSE_IMPL(TChampSaisieEssai)

struct TFormeSaisieEssai
{
  QWidget Forme;
  // Members are built in declaration order, so Forme must stay above the three children that take
  // it as parent. It also owns them: they are deleted with it.
  TChampSaisieEssai* Champ = new TChampSaisieEssai(&Forme);
  QPushButton* Bouton = new QPushButton(QStringLiteral("Autre"), &Forme);
  QComboBox* Combo = new QComboBox(&Forme);
  int Clics = 0;

  TFormeSaisieEssai()
  {
    auto* disposition = new QVBoxLayout(&Forme);
    disposition->addWidget(Champ);
    disposition->addWidget(Bouton);
    disposition->addWidget(Combo);
    Combo->addItems({QStringLiteral("un"), QStringLiteral("deux"), QStringLiteral("trois")});
    // The lambda keeps this, and the connection lasts as long as Bouton, which dies with Forme
    // inside the same object.
    QObject::connect(Bouton, &QPushButton::clicked, [this] { ++Clics; });
    Forme.show();
    // EXPECT and not ASSERT: the fatal macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Forme));
  }
  // The body runs before the members are destroyed, so the field is unregistered while it still
  // exists. Passing nullptr reads nothing from Champ, which one test has already deleted by then.
  ~TFormeSaisieEssai() { TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(nullptr); }
};
}  // namespace

TEST(GestionSaisies, ClicAilleursValideEtEstAvale)
{
  TFormeSaisieEssai f;
  // Put in a state other than esInit first, so that the check after the registration proves the
  // reset.
  TSingletonGestionSaisies::SetEtatSaisie(esValidationParClavier);
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(f.Champ);
  EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esInit);
  EXPECT_FALSE(TSingletonGestionSaisies::ValidationParClavier());
  EXPECT_TRUE(TSingletonGestionSaisies::EstEnSaisie());

  // A click in the field passes and leaves the input going.
  QTest::mouseClick(f.Champ, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esInit);
  EXPECT_TRUE(f.Champ->hasFocus());

  // A click on another control ends the input and never reaches the control.
  QTest::mouseClick(f.Bouton, Qt::LeftButton);
  EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esValidationParClickAilleurs);
  EXPECT_EQ(f.Clics, 0);

  // Unregistered, the mouse is the form's again.
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(nullptr);
  EXPECT_EQ(TSingletonGestionSaisies::ControleDynamiqueSaisie(), nullptr);
  QTest::mouseClick(f.Bouton, Qt::LeftButton);
  EXPECT_EQ(f.Clics, 1);
}

// The field is visible, but the installed test says that the input is over. The click must still
// be swallowed, since the field remains registered, and the state must not turn into
// esValidationParClickAilleurs.
TEST(GestionSaisies, ClicAilleursSansSaisieEstAvaleSansChangerLEtat)
{
  TFormeSaisieEssai f;
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(f.Champ);
  // The owner tells how the input ended; the field stays registered until it closes it.
  TSingletonGestionSaisies::SetTestEnSaisie([] { return false; });
  QTest::mouseClick(f.Bouton, Qt::LeftButton);
  QTest::mouseClick(f.Bouton, Qt::RightButton);
  // Removed before the last check, which would read false through the lambda, and before the next
  // test, which would inherit it.
  TSingletonGestionSaisies::SetTestEnSaisie(nullptr);
  EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esInit);
  EXPECT_EQ(f.Clics, 0);
  EXPECT_TRUE(TSingletonGestionSaisies::EstEnSaisie());
}

// The popup of a combo is a window of its own, outside the field. A click in it must nevertheless
// reach the list without ending the input.
TEST(GestionSaisies, ListeDeroulanteDUneComboPasse)
{
  TFormeSaisieEssai f;
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(f.Champ);
  f.Combo->showPopup();
  QAbstractItemView* vue = f.Combo->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return vue->isVisible(); }));
  // Row 2, because a filled combo already stands on row 0 and choosing that one would prove
  // nothing. visualRect speaks in viewport coordinates, hence the click on the viewport.
  const QRect rang = vue->visualRect(f.Combo->model()->index(2, 0));
  QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, rang.center());
  EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esInit);
  EXPECT_EQ(f.Combo->currentIndex(), 2);
  f.Combo->hidePopup();
}

TEST(GestionSaisies, ClicsPassentSousUneFenetreModale)
{
  TFormeSaisieEssai f;
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(f.Champ);
  QDialog dialogue;
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialogue);
  int clicsOk = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clicsOk; });
  // Set before show(): Qt ignores a change of modality on a window already visible.
  dialogue.setWindowModality(Qt::ApplicationModal);
  dialogue.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogue));
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(clicsOk, 1);
  EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esInit);
  dialogue.hide();
  // The dialog gone, clicks elsewhere are the input's again.
  QTest::mouseClick(f.Bouton, Qt::LeftButton);
  EXPECT_EQ(f.Clics, 0);
}

TEST(GestionSaisies, ChampDetruitLibereLaSouris)
{
  TFormeSaisieEssai f;
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(f.Champ);
  // A QObject leaves its parent when it is deleted, so Forme does not delete the field a second
  // time.
  delete f.Champ;  // its owner failed to unregister it
  EXPECT_EQ(TSingletonGestionSaisies::ControleDynamiqueSaisie(), nullptr);
  EXPECT_FALSE(TSingletonGestionSaisies::EstEnSaisie());
  QTest::mouseClick(f.Bouton, Qt::LeftButton);
  EXPECT_EQ(f.Clics, 1);
}

TEST(GestionSaisies, SortirSiEnSaisie)
{
  // Without a field: False, state left alone.
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(nullptr);
  // esError is neither of the results expected from SortirSiEnSaisie below, so a state written by
  // mistake would show.
  TSingletonGestionSaisies::SetEtatSaisie(esError);
  EXPECT_FALSE(TSingletonGestionSaisies::SortirSiEnSaisie(true));
  EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), esError);

  TFormeSaisieEssai f;
  const struct
  {
    bool Abandonner;
    TEtatSaisie Attendu;
  } cas[] = {{true, esAnnulation}, {false, esValidationParSortirSiEnSaisie}};
  for (const auto& c : cas)
  {
    TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(f.Champ);
    EXPECT_TRUE(TSingletonGestionSaisies::SortirSiEnSaisie(c.Abandonner));
    EXPECT_EQ(TSingletonGestionSaisies::EtatSaisie(), c.Attendu);
  }
  // A hidden field is not in input.
  f.Champ->hide();
  EXPECT_FALSE(TSingletonGestionSaisies::SortirSiEnSaisie(false));
}

// The rows run in order on the same registry, each starting from the state the row before left.
// esValidationParClickAilleurs and esAnnulation are thus checked only after
// esValidationParClavier, and the second esInit shows the answer falling back to false. Reordering
// the rows changes what is tested.
TEST(GestionSaisies, ValidationParClavierSuitLEtat)
{
  const struct
  {
    TEtatSaisie Etat;
    bool Attendu;
  } suite[] = {{esInit, false},
               {esValidationParClavier, true},
               {esValidationParClickAilleurs, true},
               {esAnnulation, true},
               {esInit, false},
               {esError, false}};
  for (const auto& s : suite)
  {
    TSingletonGestionSaisies::SetEtatSaisie(s.Etat);
    EXPECT_EQ(TSingletonGestionSaisies::ValidationParClavier(), s.Attendu) << int(s.Etat);
  }
}
