// The memo dialog driven by key events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "console/html/correction/KVSpellRichEdit.h"
#include "console/shell/FicheMemo.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace fiche_memo_test
{
// Runs AAction once the dialog is on screen and its first focus given.
class Pilote
{
public:
  template <class F>
  explicit Pilote(F AAction)
  {
    // The observer is shared by the whole class TFicheMemo, which is why the destructor removes
    // it.
    TFicheMemo::SetObservateurOuverture([AAction](TFicheMemo* AFiche) {
      // The zero delay postpones the action until the dialog's event loop runs. With the form as
      // context, Qt drops the call if the form is destroyed first.
      QTimer::singleShot(0, AFiche, [AFiche, AAction] {
        ::attente_qt::AttendreQue([&] { return AFiche->isVisible() && QApplication::focusWidget() != nullptr; }, 5000);
        AAction(AFiche);
      });
    });
  }
  ~Pilote() { TFicheMemo::SetObservateurOuverture(nullptr); }
};

struct Resultat
{
  bool valide;
  std::string texte;
};

// Runs the dialog to its end with AAction playing the user. The action has to close the dialog, as
// the modal call does not return before that.
Resultat Saisir(const std::string& ATexte, bool AModifiable, bool AEntreeNouvelleLigne, const std::string& AAide,
                const std::string& ALibelle, std::function<void(TFicheMemo*)> AAction)
{
  // Must exist before the dialog opens and outlive it, since it installs the opening observer.
  Pilote pilote(std::move(AAction));
  // The text goes in as the initial content and is read back from the same field.
  Resultat r{false, ATexte};
  r.valide = TFicheMemo::Saisir("Circonstances", ALibelle, 0, 0, 0, r.texte, AModifiable, AAide, AEntreeNouvelleLigne);
  return r;
}

TEST(FicheMemo, EntreeValideMajEntreeRetourALaLigne)
{
  TFicheMemo* vue = nullptr;
  const Resultat r = Saisir("Début", true, false, "", "Mémo :", [&](TFicheMemo* f) {
    // Kept only to prove that the action ran; the form must not be used through it afterwards.
    vue = f;
    EXPECT_EQ(QApplication::focusWidget(), f->MemoTexte());
    EXPECT_FALSE(f->PanelTitre()->isHidden());
    // Shrinking keeps 60 pixels of memo and the help line whole.
    EXPECT_EQ(f->minimumHeight(), f->height() - f->MemoTexte()->height() + 60);
    EXPECT_GE(f->minimumWidth(), f->LabelRetourALaLigne()->sizeHint().width());
    QTest::keyClicks(f->MemoTexte(), " a");
    // Shift+Enter breaks the line, while the plain Enter below validates and closes the dialog.
    QTest::keyClick(f->MemoTexte(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(f->MemoTexte(), "b");
    QTest::keyClick(f->MemoTexte(), Qt::Key_Return);
  });
  ASSERT_NE(vue, nullptr);
  EXPECT_TRUE(r.valide);
  // The line break comes back as CR LF.
  EXPECT_EQ(r.texte, "Début a\r\nb");
}

TEST(FicheMemo, EntreeNouvelleLigneEtAide)
{
  const Resultat r = Saisir("", true, true, "", "", [&](TFicheMemo* f) {
    // No caption: the title line hides; no help and Enter typing lines: the help is empty.
    EXPECT_TRUE(f->PanelTitre()->isHidden());
    EXPECT_EQ(f->LabelRetourALaLigne()->Caption(), "");
    QTest::keyClicks(f->MemoTexte(), "x");
    QTest::keyClick(f->MemoTexte(), Qt::Key_Return);
    QTest::keyClicks(f->MemoTexte(), "y");
    // Enter has typed a line instead of validating, so the button is needed to close.
    EXPECT_TRUE(f->isVisible());
    f->BtnValider()->click();
  });
  EXPECT_TRUE(r.valide);
  EXPECT_EQ(r.texte, "x\r\ny");

  struct Cas
  {
    const char* aide;
    bool entreeNouvelleLigne;
    const char* attendu;
    bool italique;
  };
  const Cas cas[] = {
      {"", false, "Pour insérer un retour à la ligne taper Maj. + Entrée", false},
      {"Décrivez l'erreur", false, "Décrivez l'erreur\nPour insérer un retour à la ligne taper Maj. + Entrée", true},
      {"Décrivez l'erreur", true, "Décrivez l'erreur", true},
  };
  for (const Cas& c : cas)
  {
    std::unique_ptr<TFicheMemo> f(TKVCustomForm::Creer<TFicheMemo>(nullptr));
    // Set before the help, whose text depends on it: the hint about Shift+Enter is added only when
    // Enter validates.
    f->SetEntreeNouvelleLigne(c.entreeNouvelleLigne);
    f->DefinirAide(c.aide);
    EXPECT_EQ(f->LabelRetourALaLigne()->Caption(), c.attendu) << c.aide;
    // Italics go with the caller's own help; the hint alone stays upright.
    EXPECT_EQ((f->LabelRetourALaLigne()->Font().Style() & fsItalic) != 0, c.italique) << c.aide;
  }
}

TEST(FicheMemo, NonModifiableRepondFauxFocusSurAnnuler)
{
  const Resultat r = Saisir("Lu seulement", false, false, "", "Mémo :", [&](TFicheMemo* f) {
    EXPECT_FALSE(f->BtnValider()->isEnabled());
    // The text cannot be edited, so the focus goes to the cancel button.
    EXPECT_EQ(QApplication::focusWidget(), f->BtnAnnule());
    QTest::keyClicks(f->MemoTexte(), "zz");
    QTest::keyClick(f->MemoTexte(), Qt::Key_Return);
    // Enter must not validate a read-only memo, and the letters typed before it must leave the
    // text as it was.
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->MemoTexte()->GetTexte(), "Lu seulement");
    f->BtnAnnule()->click();
  });
  EXPECT_FALSE(r.valide);
  EXPECT_EQ(r.texte, "Lu seulement");
}

// Cancelled: the caller's text is unchanged; no length limit keeps a long text whole.
TEST(FicheMemo, AnnulerLaisseLeTexteSansLimiteDeLongueur)
{
  const std::string long_(5000, 'x');
  std::string lu;
  const Resultat r = Saisir(long_, true, false, "", "Mémo :", [&](TFicheMemo* f) {
    // Read before typing, so that the comparison bears on the text as loaded.
    lu = f->MemoTexte()->GetTexte();
    // Gives the cancellation a change to discard.
    QTest::keyClicks(f->MemoTexte(), "y");
    QTest::keyClick(f, Qt::Key_Escape);
    // Ends the modal call even if Escape has not closed the form.
    if (f->isVisible()) f->BtnAnnule()->click();
  });
  EXPECT_EQ(lu, long_);
  EXPECT_FALSE(r.valide);
  EXPECT_EQ(r.texte, long_);
}
}  // namespace fiche_memo_test
