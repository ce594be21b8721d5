#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <string>

#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVSpinEdit.h"
#include "framework/core/Dates.h"
#include "framework/core/ParametresRegionaux.h"
#include "platform/gui/ApplicationGui.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/framework/LocaleEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A shown, active window holding one field with the focus (the tip shows only then).
template <class T>
struct TFenetreSaisie
{
  QWidget Fenetre;
  T* Champ;
  TFenetreSaisie()
  {
    Fenetre.setGeometry(50, 50, 300, 120);
    Champ = new T(&Fenetre);
    Champ->move(10, 10);
    Fenetre.show();
    Fenetre.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Fenetre));
    Champ->setFocus();
  }
  std::string Tip() const
  {
    return Champ->InfoTip() && Champ->InfoTip()->isVisible() ? Champ->InfoTip()->Texte().toStdString() : std::string();
  }
  void Vider()
  {
    Champ->selectAll();
    QTest::keyClick(Champ, Qt::Key_Delete);
  }
};

std::string TexteChamp(const QLineEdit& AChamp) { return AChamp.text().toStdString(); }
}  // namespace

// What typing gives in a decimal field under fr_FR, key by key, with the tip it shows.
TEST(KVNumericEdit, FrappesEtReparations)
{
  TLocaleEssai locale("fr_FR.UTF-8");
  struct Cas
  {
    const char* Nom;
    TypeValueType Type;
    double Min, Max;
    const char* Frappe;  // '~' stands for Ctrl+V
    const char* Texte;
    const char* Tip;
  } cas[] = {
      {"lone zero", vtFloat, 0, 0, "0", "0", ""},
      {"leading zeros", vtFloat, 0, 0, "007", "7", ""},
      {"separator first", vtFloat, 0, 0, ",5", "0,5", ""},
      {"a point is the separator", vtFloat, 0, 0, "3.25", "3,25", ""},
      {"second separator jumps after the first", vtFloat, 0, 0, "3,2,5", "3,52", ""},
      {"too many decimals", vtFloat, 0, 0, "1,234", "1,23", "La partie fractionnaire est limitée à 2 chiffres"},
      {"minus in front", vtFloat, -10, 10, "5-", "-5", ""},
      {"minus twice removes it", vtFloat, -10, 10, "5--", "5", ""},
      {"minus alone", vtFloat, -10, 10, "-", "", "Les valeurs saisies doivent être comprises entre -10 et 10"},
      {"minus refused", vtFloat, 5, 100, "-", "", "Les valeurs saisies doivent être comprises entre 5 et 100"},
      {"out of range", vtFloat, 0, 50, "60", "60", "Les valeurs saisies doivent être comprises entre 0 et 50"},
      {"IntDigits 2 inserts the separator", vtFloat, 0, 99, "123", "12,3", ""},
      {"letter in a decimal field", vtFloat, 0, 0, "1a", "1", "Seuls les chiffres et les caractères \", ; . -\" sont autorisés"},
      {"Ctrl+V as a character", vtFloat, 0, 0, "1~", "1", "Seuls les chiffres et les caractères \", ; . -\" sont autorisés"},
      {"letter, no negatives", vtFloat, 0, 10, "a", "", "Seuls les chiffres et les caractères \", ; . \" sont autorisés"},
      {"whole number letter", vtInteger, 0, 0, "4x", "4", "Seuls les chiffres et le signe - sont autorisés"},
      {"whole number without negatives", vtInteger, 0, 10, "x", "", "Seuls les chiffres sont autorisés"},
      {"whole number separator", vtInteger, 0, 0, "4,", "4", "Seuls les chiffres et le signe - sont autorisés"},
      {"whole number limit", vtInteger, 0, 99, "123", "12", "Les valeurs saisies doivent être comprises entre 0 et 99"},
      {"time: IntDigits 2 inserts the separator", vtTime, 0, 0, "123", "12:3", ""},
      {"time: minutes past 59", vtTime, 0, 0, "1:75", "1:75", "Le nombre de minutes est limité à 59"},
      {"time: letter", vtTime, 0, 0, "1h", "1", "Seuls les chiffres et les caractères \", ; . :\" sont autorisés"},
      {"hours: separator last", vtHours, 0, 0, "4:", "4:0", ""},
  };
  for (const Cas& c : cas)
  {
    TFenetreSaisie<TKVNumericEdit> f;
    f.Champ->SetValueType(c.Type);
    f.Champ->SetMinValue(c.Min);
    f.Champ->SetMaxValue(c.Max);
    if (c.Type == vtTime) f.Champ->SetMaxValue(23.59);
    f.Vider();
    // A time field is never empty: what is typed replaces its zeros.
    f.Champ->selectAll();
    for (const char* k = c.Frappe; *k; ++k)
      if (*k == '~')
        QTest::keyClick(f.Champ, Qt::Key_V, Qt::ControlModifier);
      else
        QTest::keyClick(f.Champ, *k);
    EXPECT_EQ(TexteChamp(*f.Champ), c.Texte) << c.Nom;
    EXPECT_EQ(f.Tip(), c.Tip) << c.Nom;
  }
}

// A separator typed last gets a zero after it, selected: the next digit replaces it.
TEST(KVNumericEdit, SeparateurEnDernierPuisChiffre)
{
  TLocaleEssai locale("fr_FR.UTF-8");
  TFenetreSaisie<TKVNumericEdit> f;
  f.Champ->SetValueType(vtFloat);
  f.Vider();
  QTest::keyClicks(f.Champ, "12,");
  EXPECT_EQ(TexteChamp(*f.Champ), "12,0");
  EXPECT_EQ(f.Champ->selectedText().toStdString(), "0");
  QTest::keyClick(f.Champ, '5');
  EXPECT_EQ(TexteChamp(*f.Champ), "12,5");
  EXPECT_DOUBLE_EQ(f.Champ->GetValue(), 12.5);
  // Backspace over the decimal takes the separator with it.
  QTest::keyClick(f.Champ, Qt::Key_Backspace);
  EXPECT_EQ(TexteChamp(*f.Champ), "12");
}

// Times: clamped hours, minutes past 59, hours and minutes, the empty field.
TEST(KVNumericEdit, Temps)
{
  TLocaleEssai locale("fr_FR.UTF-8");
  TFenetreSaisie<TKVNumericEdit> f;
  f.Champ->SetValueType(vtTime);
  EXPECT_EQ(f.Champ->MaxValue(), 23.59);
  f.Champ->SetValue(25.30);
  EXPECT_EQ(TexteChamp(*f.Champ), "23:30");
  EXPECT_EQ(f.Tip(), "");
  f.Champ->SetValue(1.75);
  EXPECT_EQ(TexteChamp(*f.Champ), "01:59");
  EXPECT_EQ(f.Tip(), "Les valeurs saisies ne doivent pas dépasser 23:59");
  f.Champ->SetValue(7.05);
  EXPECT_EQ(f.Champ->Hours(), 7);
  EXPECT_EQ(f.Champ->Minutes(), 5);
  EXPECT_EQ(TexteChamp(*f.Champ), "07:05");
  f.Vider();
  EXPECT_EQ(TexteChamp(*f.Champ), "00:00");
  EXPECT_TRUE(std::isnan(f.Champ->ValeurStockee()));
  EXPECT_EQ(f.Champ->Hours(), 0);
  EXPECT_EQ(f.Champ->Minutes(), 0);
  EXPECT_EQ(f.Champ->GetValue(), 0);
  f.Champ->SetMinutes(75);
  EXPECT_EQ(TexteChamp(*f.Champ), "00:59");
  f.Champ->SetHours(3);
  EXPECT_EQ(TexteChamp(*f.Champ), "03:59");
}

// Steps by keys and wheel: past the last minute to the next hour, back with the range tip.
TEST(KVNumericEdit, Pas)
{
  TLocaleEssai locale("fr_FR.UTF-8");
  {
    TFenetreSaisie<TKVNumericEdit> f;
    f.Champ->SetValueType(vtTime);
    f.Champ->SetValue(1.59);
    f.Champ->setCursorPosition(4);
    EXPECT_DOUBLE_EQ(f.Champ->PasCourant(), 0.01);
    QTest::keyClick(f.Champ, Qt::Key_Up);
    EXPECT_EQ(TexteChamp(*f.Champ), "02:00");
    f.Champ->setCursorPosition(4);
    QTest::keyClick(f.Champ, Qt::Key_Down);
    EXPECT_EQ(TexteChamp(*f.Champ), "01:59");
    EXPECT_EQ(f.Tip(), "Les valeurs saisies ne doivent pas dépasser 23:59");
    // Before the separator the step is a whole hour; ten of them with the page keys.
    f.Champ->setCursorPosition(0);
    QTest::keyClick(f.Champ, Qt::Key_Up);
    EXPECT_EQ(TexteChamp(*f.Champ), "02:59");
    f.Champ->setCursorPosition(0);
    QTest::keyClick(f.Champ, Qt::Key_PageUp);
    EXPECT_EQ(TexteChamp(*f.Champ), "12:59");
  }
  {
    TFenetreSaisie<TKVNumericEdit> f;
    f.Champ->SetValueType(vtFloat);
    f.Champ->SetIncrement(0.1);
    f.Champ->SetValue(1.95);
    f.Champ->setCursorPosition(0);
    QTest::keyClick(f.Champ, Qt::Key_Up);
    EXPECT_EQ(TexteChamp(*f.Champ), "2");
    const QPointF centre = f.Champ->rect().center();
    QWheelEvent molette(centre, f.Champ->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.Champ, &molette);
    EXPECT_EQ(TexteChamp(*f.Champ), "2,1");
  }
  {
    // A minimum above the maximum: every step gives the minimum.
    TFenetreSaisie<TKVNumericEdit> f;
    f.Champ->SetMinValue(5);
    f.Champ->SetMaxValue(0);
    for (const Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
    {
      QTest::keyClick(f.Champ, k);
      EXPECT_EQ(f.Champ->GetValue(), 5) << k;
    }
  }
  {
    // The step's event comes before the change: its handler reads the old value.
    TFenetreSaisie<TKVNumericEdit> f;
    f.Champ->SetValue(10);
    double lue = -1, lueBas = -1;
    f.Champ->SetOnValueUp([&](TObject*) { lue = f.Champ->GetValue(); });
    f.Champ->SetOnValueDown([&](TObject*) { lueBas = f.Champ->GetValue(); });
    QTest::keyClick(f.Champ, Qt::Key_Up);
    EXPECT_EQ(lue, 10);
    EXPECT_EQ(f.Champ->GetValue(), 11);
    QTest::keyClick(f.Champ, Qt::Key_Down);
    EXPECT_EQ(lueBas, 11);
  }
}

// Under en_US the decimal separator is the point; a comma typed becomes it.
TEST(KVNumericEdit, SeparateursEnUS)
{
  TLocaleEssai locale("en_US.UTF-8");
  TFenetreSaisie<TKVNumericEdit> f;
  f.Champ->SetValueType(vtFloat);
  EXPECT_EQ(f.Champ->Separator(), u'.');
  f.Vider();
  QTest::keyClicks(f.Champ, "3,5");
  EXPECT_EQ(TexteChamp(*f.Champ), "3.5");
  EXPECT_DOUBLE_EQ(f.Champ->GetValue(), 3.5);
  f.Champ->SetValueType(vtTime);
  EXPECT_EQ(f.Champ->Separator(), u':');
  f.Champ->SetValue(9.3);
  EXPECT_EQ(TexteChamp(*f.Champ), "09:30");
}

// The tip closes when the form moves, and the empty report closes it.
TEST(KVNumericEdit, TipFermeQuandLaFormeBouge)
{
  TLocaleEssai locale("fr_FR.UTF-8");
  TFenetreSaisie<TKVNumericEdit> f;
  f.Champ->SetValueType(vtFloat);
  QTest::keyClick(f.Champ, 'z');
  ASSERT_NE(f.Tip(), "");
  f.Fenetre.move(f.Fenetre.x() + 40, f.Fenetre.y() + 30);
  KV_ATTENDRE_EGAL(f.Tip(), std::string(), 2000);
  QTest::keyClick(f.Champ, 'z');
  ASSERT_NE(f.Tip(), "");
  f.Champ->ReportInputErrors(0);
  EXPECT_EQ(f.Tip(), "");
  // Left alone, the tip goes after five seconds (counted in the timer's 100-ms ticks).
  QTest::keyClick(f.Champ, 'z');
  ASSERT_NE(f.Tip(), "");
  QTest::qWait(4000);
  EXPECT_NE(f.Tip(), "");
  KV_ATTENDRE_EGAL(f.Tip(), std::string(), 20000);
}

TEST(KVNumericEdit, FormatEtLecture)
{
  TLocaleEssai locale("fr_FR.UTF-8");
  TKVNumericEdit e;
  e.SetValueType(vtFloat);
  EXPECT_EQ(e.FormatValue(2.5).toStdString(), "2,5");
  EXPECT_EQ(e.FormatValue(3).toStdString(), "3");
  e.SetShowDigits(true);
  EXPECT_EQ(e.FormatValue(3).toStdString(), "3,00");
  double v = 0;
  EXPECT_TRUE(e.TryParseValue("4,25", v));
  EXPECT_DOUBLE_EQ(v, 4.25);
  for (const char* faux : {"", "-", "1,2,3", "abc", "1.5"}) EXPECT_FALSE(e.TryParseValue(faux, v)) << faux;
  EXPECT_THROW(e.ParseValue("x"), EConvertError);
  // A custom separator that a number already uses is ignored.
  e.SetCustomSeparator(u'.');
  EXPECT_EQ(e.CustomSeparator(), 0);
  e.SetCustomSeparator(u'#');
  EXPECT_EQ(e.Separator(), u'#');
  // Leaving the field with no number puts the minimum back.
  e.SetMinValue(2);
  e.SetValue(7);
  EXPECT_EQ(e.text().toStdString(), "7#00");
  e.SetValueSilently(9);
  EXPECT_EQ(e.GetValue(), 9);
}

// The library's masks in Qt's syntax, on the masks the locale's short date gives.
TEST(KVEditMask, ConvertisseurDeMasques)
{
  struct
  {
    const char* Masque;
    const char* Qt;
    bool Litteraux;
  } cas[] = {{"!90\\/90\\/0000;1;0", "09/09/9999;0", true},
             {"!99/99/0000;1;_", "00.00.9999;_", true},
             {"00:00;0", "99\\h99", false},
             {"LLaa>cc<C<>l", "AAnn>xx<X!a", true},
             {"\\D\\H 0;1", "\\D\\H 9", true}};
  for (const auto& c : cas)
  {
    bool litteraux = false;
    EXPECT_EQ(ConvertirMasque(c.Masque, '.', 'h', &litteraux), c.Qt) << c.Masque;
    EXPECT_EQ(litteraux, c.Litteraux) << c.Masque;
  }
  for (const char* locale : {"fr_FR.UTF-8", "en_US.UTF-8", "C"})
  {
    TLocaleEssai l(locale);
    std::string format, masque, vide;
    FormatsDateCourte(format, masque, vide);
    const std::string qt = ConvertirMasque(masque, '/', ':');
    TKVEditMask e;
    e.SetEditMask(masque);
    EXPECT_EQ(e.inputMask().toStdString(), qt) << locale;
    EXPECT_EQ(qt, "09/09/9999;0") << locale;
    e.setText("01/02/2024");
    EXPECT_TRUE(e.hasAcceptableInput()) << locale << " " << e.text().toStdString();
  }
  // With a blank that is no digit, a year of two digits is incomplete.
  TKVEditMask e;
  e.SetEditMask("!90\\/90\\/0000;1;_");
  e.setText("01/02/2024");
  EXPECT_TRUE(e.hasAcceptableInput()) << e.text().toStdString();
  e.setText("12/12/20");
  EXPECT_FALSE(e.hasAcceptableInput());
}

// Text without literals goes into the input places, from the end with "!"; read back, the
// text keeps the literals only when the mask says so, unfilled places as blanks.
TEST(KVEditMask, LitterauxEtRemplissageParLaFin)
{
  struct Cas
  {
    const char* Masque;
    const char* Texte;
    const char* Affiche;
    const char* Lu;
  };
  const Cas cas[] = {
      {"!99 99 99 99 99 99;0;_", "0612345678", "__ 06 12 34 56 78", "  0612345678"},
      {"99 99 99 99 99 99;0;_", "0612345678", "06 12 34 56 78 __", "0612345678  "},
      {"!99 99;0;_", "123456", "34 56", "3456"},
      {"!\\+\\ 999;0; ", "33", "+  33", " 33"},
      {"!90\\/90\\/0000;1;_", "01/02/2024", "01/02/2024", "01/02/2024"},
      {"00:00;0;_", "1234", "12:34", "1234"},
      {"00:00;1;_", "12:3", "12:3_", "12:3 "},
  };
  for (const Cas& c : cas)
  {
    TKVEditMask e;
    e.SetEditMask(c.Masque);
    e.SetText(c.Texte);
    EXPECT_EQ(e.displayText().toStdString(), c.Affiche) << c.Masque;
    EXPECT_EQ(e.Text(), c.Lu) << c.Masque;
    EXPECT_FALSE(e.isModified()) << c.Masque;
  }
}

// The side button: pressed, held, released; the check made when the field is left.
TEST(KVEditMask, BoutonEtControleEnSortie)
{
  TFenetreSaisie<TKVEditMask> f;
  int clics = 0, relaches = 0;
  f.Champ->SetOnButtonClick([&](TObject*) { ++clics; });
  f.Champ->SetOnButtonUp([&](TObject*) { ++relaches; });
  f.Champ->SetButtonGlyph(QString(QChar(0xF073)).toStdString(), clNone);
  const TRect zone = f.Champ->InfoZoneRect();
  ASSERT_FALSE(zone.IsEmpty());
  const QPoint centre((zone.Left + zone.Right) / 2, (zone.Top + zone.Bottom) / 2);
  QTest::mousePress(f.Champ, Qt::LeftButton, {}, centre);
  KV_ATTENDRE_EGAL(clics, 1, 2000);
  EXPECT_TRUE(f.Champ->BoutonTenu());
  QTest::mouseRelease(f.Champ, Qt::LeftButton, {}, centre);
  KV_ATTENDRE_EGAL(relaches, 1, 2000);
  EXPECT_FALSE(f.Champ->BoutonTenu());

  f.Champ->SetEditMask("!90\\/90\\/0000;1;_");
  QLineEdit autre(&f.Fenetre);
  autre.move(10, 60);
  autre.show();
  // The mask's error is an exception, raised to the application's handler after a beep.
  std::vector<std::string> erreurs;
  DefinirCrochetExceptionEvenement([&](std::exception_ptr AException) {
    try
    {
      std::rethrow_exception(AException);
    }
    catch (const EDBEditError& e)
    {
      erreurs.push_back(e.Message());
    }
  });
  f.Champ->setFocus();
  f.Champ->setCursorPosition(0);
  QTest::keyClicks(f.Champ, "12");
  ASSERT_TRUE(f.Champ->isModified());
  autre.setFocus();
  // Incomplete: the field takes the focus back, the caret on the first place to fill.
  KV_ATTENDRE_EGAL(erreurs.size(), 1u, 2000);
  EXPECT_EQ(erreurs[0], LoadResString(Vcl_Consts_RS_SMaskEditErr));
  KV_ATTENDRE_VRAI(f.Champ->hasFocus(), 2000);
  EXPECT_EQ(f.Champ->cursorPosition(), 4);
  // The hook decides when there is one: refused is the same error, accepted leaves.
  bool valide = false;
  f.Champ->SetOnValidateEdit([&](TObject*, bool& AValid) { AValid = valide; });
  QTest::keyClicks(f.Champ, "0");
  autre.setFocus();
  KV_ATTENDRE_EGAL(erreurs.size(), 2u, 2000);
  KV_ATTENDRE_VRAI(f.Champ->hasFocus(), 2000);
  valide = true;
  autre.setFocus();
  QTest::qWait(20);
  EXPECT_TRUE(autre.hasFocus());
  EXPECT_EQ(erreurs.size(), 2u);
  DefinirCrochetExceptionEvenement({});
  // Enter with Action 0 stops there.
  int sorties = 0;
  f.Champ->SetOnExit([&](TObject*) { ++sorties; });
  f.Champ->SetOnEnterKey([](TObject*, std::int32_t& AAction) { AAction = 0; });
  f.Champ->setFocus();
  sorties = 0;
  QTest::keyClick(f.Champ, Qt::Key_Return);
  EXPECT_EQ(sorties, 0);
  f.Champ->SetOnEnterKey(nullptr);
  QTest::keyClick(f.Champ, Qt::Key_Return);
  EXPECT_EQ(sorties, 1);
}

// The password shows while the button is held (mode 0) or is cleared by it (mode 1).
TEST(KVEditPassword, RevelerEtEffacer)
{
  TFenetreSaisie<TKVEditPassword> f;
  EXPECT_FALSE(f.Champ->ButtonVisible());
  EXPECT_TRUE(f.Champ->InfoZoneRect().IsEmpty());
  QTest::keyClicks(f.Champ, "secret");
  EXPECT_TRUE(f.Champ->ButtonVisible());
  EXPECT_EQ(f.Champ->echoMode(), QLineEdit::Password);
  const TRect zone = f.Champ->InfoZoneRect();
  const QPoint centre((zone.Left + zone.Right) / 2, (zone.Top + zone.Bottom) / 2);
  QTest::mousePress(f.Champ, Qt::LeftButton, {}, centre);
  KV_ATTENDRE_VRAI(f.Champ->Revele(), 2000);
  QTest::mouseRelease(f.Champ, Qt::LeftButton, {}, centre);
  KV_ATTENDRE_VRAI(!f.Champ->Revele(), 2000);
  EXPECT_EQ(TexteChamp(*f.Champ), "secret");

  f.Champ->SetButtonMode(1);
  QTest::mousePress(f.Champ, Qt::LeftButton, {}, centre);
  QTest::mouseRelease(f.Champ, Qt::LeftButton, {}, centre);
  KV_ATTENDRE_EGAL(TexteChamp(*f.Champ), std::string(), 2000);
  EXPECT_FALSE(f.Champ->ButtonVisible());

  // Shown while it has the focus, without a button.
  f.Champ->SetRevelerSiFocus(true);
  QTest::keyClicks(f.Champ, "abc");
  EXPECT_FALSE(f.Champ->ButtonVisible());
  QLineEdit autre(&f.Fenetre);
  autre.show();
  autre.setFocus();
  EXPECT_FALSE(f.Champ->Revele());
  f.Champ->setFocus();
  EXPECT_TRUE(f.Champ->Revele());
}

// Held, the up button steps on its repeat timer's third tick, then on every tick; at the
// maximum nothing changes and no event comes.
TEST(KVSpinEdit, RepetitionMaximumEtFocus)
{
  TFenetreSaisie<TKVSpinEdit> f;
  f.Champ->resize(80, 20);
  f.Champ->SetIncrement(1);
  f.Champ->SetMinValue(0);
  f.Champ->SetMaxValue(100);
  f.Champ->SetValue(10);
  int evenements = 0;
  f.Champ->SetOnUpButtonClick([&](TObject*) { ++evenements; });
  TFlatHelper* haut = f.Champ->UpButton();
  EXPECT_EQ(haut->x(), f.Champ->width() - f.Champ->height() * 3 / 4);
  QTest::mousePress(haut, Qt::LeftButton, {}, haut->rect().center());
  QTest::qWait(330);
  EXPECT_EQ(f.Champ->Value(), 10) << "two ticks: nothing yet";
  KV_ATTENDRE_EGAL(f.Champ->Value(), 11.0, 2000);
  KV_ATTENDRE_EGAL(f.Champ->Value(), 12.0, 2000);
  QTest::mouseRelease(haut, Qt::LeftButton, {}, haut->rect().center());
  const double relache = f.Champ->Value();
  EXPECT_GE(relache, 12);
  EXPECT_EQ(evenements, static_cast<int>(relache - 10));
  KV_ATTENDRE_VRAI(f.Champ->Edit()->hasFocus(), 2000);

  f.Champ->SetValue(100);
  evenements = 0;
  QTest::mouseClick(haut, Qt::LeftButton, {}, haut->rect().center());
  EXPECT_EQ(f.Champ->Value(), 100);
  EXPECT_EQ(evenements, 0);

  // A click on the spin edit itself focuses its inner edit.
  QLineEdit autre(&f.Fenetre);
  autre.move(10, 80);
  autre.show();
  autre.setFocus();
  ASSERT_FALSE(f.Champ->Edit()->hasFocus());
  f.Champ->setFocus(Qt::MouseFocusReason);
  EXPECT_TRUE(f.Champ->Edit()->hasFocus());
}

// The editing shortcuts work in a numeric field as in any edit: Ctrl+A selects everything (a
// digit then replaces it), Ctrl+Z undoes, Ctrl+Y redoes; no tip reports a bad character.
TEST(KVNumericEdit, RaccourcisDEdition)
{
  TLocaleEssai locale("fr_FR.UTF-8");
  for (const TypeValueType type : {vtInteger, vtFloat})
  {
    SCOPED_TRACE(type == vtInteger ? "entier" : "réel");
    TKVNumericEdit e;
    e.SetValueType(type);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    e.setFocus();
    QTest::keyClicks(&e, "123");
    ASSERT_EQ(e.text().toStdString(), "123");
    QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(e.selectedText().toStdString(), "123");
    QTest::keyClick(&e, Qt::Key_4);
    EXPECT_EQ(e.text().toStdString(), "4");
    QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.text().toStdString(), "123");
    QTest::keyClick(&e, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(e.text().toStdString(), "4");
  }
}
