/*
 * Drives an integer edit with simulated keys, pastes and focus changes, and checks its text, its
 * value and its beeps. Text and value are separate: the value keeps the last number while the text
 * is incomplete, and leaving the field brings the text back into line. TFormeEntierEssai gives the
 * edit a shown window and a second field to send the focus to. The last test covers a suggestion
 * list that appears beside the edit without taking the focus and validates through the event
 * queue.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <string>

#include "console/ui/controls/KVEditEntier.h"
#include "console/ui/controls/KVSuggestListBox.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// An integer edit that counts its beeps.
class TEditEntierEssai : public TKVEditEntier
{
public:
  using TKVEditEntier::TKVEditEntier;
  int Bips = 0;

protected:
  // Refused characters are counted here instead of sounding, which lets a test check each refusal.
  void Bip() override { ++Bips; }
};

struct TFormeEntierEssai
{
  // The form must be declared before the two edits, whose initialisers use its address. It is
  // their parent and deletes them.
  QWidget Forme;
  TEditEntierEssai* Edit = new TEditEntierEssai(&Forme);
  QLineEdit* Autre = new QLineEdit(&Forme);
  TFormeEntierEssai()
  {
    Edit->setGeometry(10, 10, 100, 22);
    Autre->setGeometry(10, 40, 100, 22);
    Forme.show();
    // Focus and activation need a window that is on screen, so the exposure is awaited before they
    // are requested.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Forme));
    Forme.activateWindow();
    Edit->setFocus();
  }
};
}  // namespace

TEST(EditEntier, CaracteresFiltresSelonLesBornes)
{
  struct TCas
  {
    bool Negatif;
    std::int32_t Min, Max;
    const char* Frappe;
    const char* Texte;
    int Bips;
    std::int32_t Valeur;
  };
  // Bounds limit the number of digits on each side of zero: with -50..100, a negative number stops
  // at two digits and a positive one at three. Bounds of 0 and 0 mean no limit.
  const TCas cas[] = {
      {false, 0, 500, "500", "500", 0, 500},
      {false, 0, 500, "5000", "500", 1, 500},        // a fourth digit
      {false, 0, 500, "999", "999", 0, 999},         // the range bounds the length, not the value
      {true, 0, 500, "-5", "5", 1, 5},               // a range from 0 refuses the sign
      {true, -50, 100, "-50", "-50", 0, -50},
      {true, -50, 100, "-500", "-50", 1, -50},
      {true, -50, 100, "100", "100", 0, 100},
      {true, -50, 100, "1000", "100", 1, 100},
      {true, 0, 0, "-12-3", "-123", 1, -123},         // one sign, in first place
      {false, 0, 0, "12a3", "123", 1, 123},
      {true, 0, 0, "1-", "1", 1, 1},
  };
  for (const TCas& c : cas)
  {
    // A new form for each case starts the text, the value and the beep count afresh.
    TFormeEntierEssai f;
    f.Edit->SetBornes(c.Negatif, c.Min, c.Max);
    QTest::keyClicks(f.Edit, QString::fromUtf8(c.Frappe));
    EXPECT_EQ(f.Edit->text().toStdString(), c.Texte) << c.Frappe << " " << c.Min << ".." << c.Max;
    EXPECT_EQ(f.Edit->Bips, c.Bips) << c.Frappe << " " << c.Min << ".." << c.Max;
    EXPECT_EQ(f.Edit->Valeur(), c.Valeur) << c.Frappe << " " << c.Min << ".." << c.Max;
  }
}

TEST(EditEntier, UnSigneRemplaceParLaSelection)
{
  TFormeEntierEssai f;
  f.Edit->SetBornes(true, -50, 100);
  f.Edit->SetValeur(-5);
  f.Edit->selectAll();
  // The sign is judged against the text as it will be once the selection is replaced. Judged
  // against the current "-5", it would be a second sign and beep.
  QTest::keyClicks(f.Edit, QStringLiteral("-7"));
  EXPECT_EQ(f.Edit->Valeur(), -7);
  EXPECT_EQ(f.Edit->Bips, 0);
  // Backspace is never filtered.
  QTest::keyClick(f.Edit, Qt::Key_Backspace);
  EXPECT_EQ(f.Edit->text(), QStringLiteral("-"));
  // A sign alone is no number, so the value stays at the last one read.
  EXPECT_EQ(f.Edit->Valeur(), -7);
}

TEST(EditEntier, CollerUneLettreRemetLaValeur)
{
  struct TCas
  {
    const char* Colle;
    const char* Texte;
    std::int32_t Valeur;
  };
  // Bounds of 0..500 allow three digits, so a letter, a number too large for 32 bits and a fourth
  // digit are all turned down as a whole, and 42 comes back.
  for (const TCas& c : {TCas{"12a", "42", 42}, TCas{"99999999999", "42", 42}, TCas{"1234", "42", 42},
                        TCas{"77", "77", 77}})
  {
    TFormeEntierEssai f;
    f.Edit->SetBornes(false, 0, 500);
    f.Edit->SetValeur(42);
    // The paste has to replace everything; without the selection, 77 would be added to the digits
    // of 42.
    f.Edit->selectAll();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.Colle));
    QTest::keyClick(f.Edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.Edit->text().toStdString(), c.Texte) << c.Colle;
    EXPECT_EQ(f.Edit->Valeur(), c.Valeur) << c.Colle;
  }
}

TEST(EditEntier, SortieSansZerosDeTeteEtTexteSpecialGarde)
{
  TFormeEntierEssai f;
  QTest::keyClicks(f.Edit, QStringLiteral("007"));
  EXPECT_EQ(f.Edit->Valeur(), 7);
  // Moving the focus away triggers the clean-up: the value was already 7, and only now does the
  // text lose its zeros.
  f.Autre->setFocus();
  EXPECT_EQ(f.Edit->text(), QStringLiteral("7"));

  // A lone sign goes on exit.
  f.Edit->SetBornes(true, 0, 0);
  f.Edit->setFocus();
  f.Edit->selectAll();
  QTest::keyClick(f.Edit, Qt::Key_Minus);
  EXPECT_EQ(f.Edit->text(), QStringLiteral("-"));
  f.Autre->setFocus();
  // The sign never became a value, so the text is rebuilt from the 7 kept since the first part.
  EXPECT_EQ(f.Edit->text(), QStringLiteral("7"));

  f.Edit->SetValeur(12);
  f.Edit->AfficherTexteSpecial();
  EXPECT_EQ(f.Edit->text(), QStringLiteral("XXX"));
  // Showing the special text sets the value to 0 and drops the 12, which is why the text below
  // comes back as 0.
  EXPECT_EQ(f.Edit->Valeur(), 0);
  f.Edit->SetTexteSpecial("xxx");
  EXPECT_TRUE(f.Edit->EstTexteSpecial());
  // A text typed over it that is no number gives the value back.
  f.Edit->setText(QStringLiteral("xxxy"));
  EXPECT_EQ(f.Edit->text(), QStringLiteral("0"));
  f.Edit->AfficherTexteSpecial("Variable");
  f.Edit->setFocus();
  f.Autre->setFocus();
  // The special text is no number either, yet passing through the field leaves it in place, unlike
  // the lone sign above.
  EXPECT_EQ(f.Edit->text(), QStringLiteral("Variable"));
  EXPECT_EQ(f.Edit->Valeur(), 0);

  // Emptied: the value follows only with ZeroSiVide.
  f.Edit->SetValeur(5);
  f.Edit->clear();
  EXPECT_EQ(f.Edit->Valeur(), 5);
  f.Edit->SetValeur(5);
  f.Edit->SetZeroSiVide(true);
  f.Edit->clear();
  EXPECT_EQ(f.Edit->Valeur(), 0);
}

TEST(EditEntier, BornesEtSigne)
{
  TKVEditEntier e;
  EXPECT_EQ(e.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_FALSE(e.AvecBornes());
  EXPECT_TRUE(e.DansBornes());
  e.SetBornes(true, 0, 10);
  // A minimum of 0 with real bounds overrides the permission for a sign; with 0 and 0 there are no
  // bounds and the permission counts again.
  EXPECT_FALSE(e.NegatifAutorise());
  e.SetBornes(true, 0, 0);
  EXPECT_TRUE(e.NegatifAutorise());
  e.SetBornes(true, -5, 10);
  // SetValeur does not clamp: 11 is kept and DansBornes reports it. The bounds themselves are
  // included, as -5 shows.
  e.SetValeur(11);
  EXPECT_FALSE(e.DansBornes());
  e.SetValeur(-5);
  EXPECT_TRUE(e.DansBornes());
  // Of these texts only the lone sign is valid, since it is the start of a negative number; the
  // empty text is not.
  for (const char* t : {"", "-", "1-2", "--1", "a"}) EXPECT_EQ(TKVEditEntier::TexteValide(t), std::string(t) == "-") << t;
  EXPECT_TRUE(TKVEditEntier::TexteValide("-12"));
}

TEST(EditEntier, ToucheEntreeEtTabGardeesParLEdit)
{
  QDialog dialogue;
  auto* edit = new TKVEditEntier(&dialogue);
  auto* ok = new QPushButton(QStringLiteral("OK"), &dialogue);
  ok->setDefault(true);
  ok->move(0, 40);
  int clics = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clics; });
  dialogue.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogue));
  dialogue.activateWindow();
  edit->setFocus();
  // In a QDialog, Return would click the default button, Escape would close the dialog and Tab
  // would move on to the button. The edit has to consume all three.
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(clics, 0);
  EXPECT_TRUE(dialogue.isVisible());
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_TRUE(edit->hasFocus());
}

namespace
{
class TListeSuggestionsEssai : public TSuggestListBox
{
public:
  using TSuggestListBox::TSuggestListBox;
  int Validations = 0;

protected:
  // Validations are only counted, without calling the base class.
  void ValiderSuggestion() override { ++Validations; }
};
}  // namespace

TEST(ListeSuggestions, MontreeSansPrendreLeFocusEtValidee)
{
  TFormeEntierEssai f;
  auto* liste = new TListeSuggestionsEssai(f.Edit);
  liste->addItems({QStringLiteral("Dupont"), QStringLiteral("Durand")});
  // The list is a window of its own, so its place just under the edit is given in screen
  // coordinates.
  liste->setGeometry(f.Edit->mapToGlobal(QPoint(0, f.Edit->height())).x(),
                     f.Edit->mapToGlobal(QPoint(0, f.Edit->height())).y(), 120, 60);
  liste->AfficherSansActiver(f.Edit);
  QApplication::processEvents();
  EXPECT_TRUE(liste->isVisible());
  EXPECT_TRUE(liste->isWindow());
  EXPECT_TRUE(f.Edit->hasFocus());
  const QRect premier = liste->visualItemRect(liste->item(0));
  // A single click selects the row but validates nothing: after the double click below, the total
  // is 1.
  QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, premier.center());
  EXPECT_TRUE(f.Edit->hasFocus());
  EXPECT_EQ(liste->currentRow(), 0);
  QTest::mouseDClick(liste->viewport(), Qt::LeftButton, {}, premier.center());
  // Qt Test's double click leaves the button down for the application: released here, so
  // that later tests see no button held.
  QTest::mouseRelease(liste->viewport(), Qt::LeftButton, {}, premier.center());
  EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
  EXPECT_EQ(liste->Validations, 0);  // posted
  // The validation waits in the event queue and runs only when events are processed, here and
  // after Return.
  QApplication::processEvents();
  EXPECT_EQ(liste->Validations, 1);
  // The key is sent straight to the list, since the focus is still in the edit.
  QTest::keyClick(liste, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(liste->Validations, 2);
  liste->HideIfVisible(f.Edit);
  EXPECT_FALSE(liste->isVisible());
  // Hiding a list that is already hidden is allowed and leaves the focus where it was.
  liste->HideIfVisible(f.Edit);
  EXPECT_TRUE(f.Edit->hasFocus());
}
