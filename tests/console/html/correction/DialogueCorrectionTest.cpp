// The correction dialog and its factory: the search wrapping to the start, the repeated
// word's entry, a replacement keeping the blanks after the word, the soft limit asked
// before cutting, the add button naming the dictionary, a double click on an error.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "console/html/correction/FicheCP_SpellRichEdit.h"
#include "console/html/correction/KVSpellRichEdit.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/console/html/correction/FixtureCorrection.h"

namespace
{
// Answers the questions in turn and notes them.
class TQuestionsCorrectionNotees : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TQuestionsCorrectionNotees, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TQuestionsCorrectionNotees() : TObjetInterfacable(true) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t AGenre,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    // Each question is noted before the answer is picked, so Questions and Genres stay index for
    // index in step: Genres[0] is the kind of Questions[0].
    Questions.push_back(AMessage);
    Genres.push_back(AGenre);
    // An empty queue answers RMS_Oui, so a test that prepares nothing gets a yes to each question.
    // With {7, RMS_Oui}, the first call returns 7, the second RMS_Oui, and so does a third.
    const std::int32_t r = Reponses.empty() ? RMS_Oui : Reponses.front();
    if (!Reponses.empty()) Reponses.erase(Reponses.begin());
    // Runs before the answer is returned, while the asker is still waiting, so the hook sees the
    // dialog exactly as it stood when the question was put.
    if (PendantLaQuestion) PendantLaQuestion();
    return r;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    // Timed messages are neither noted nor answered from Reponses, so they cannot shift the count
    // or order a test checks.
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::int32_t> Reponses;
  std::vector<std::string> Questions;
  std::vector<std::uint8_t> Genres;
  std::function<void()> PendantLaQuestion;
};
KV_CLASSE_IMPL(TQuestionsCorrectionNotees)

class DialogueCorrection : public CorrectionIsolee
{
protected:
  void SetUp() override
  {
    // The base fixture goes first and is undone last; TearDown mirrors this order.
    CorrectionIsolee::SetUp();
    FPile = NouveauRef<TPileGestionMessageSimple>();
    // Registered under the interface's IID, the stack becomes the one reached through the
    // extension dictionary, and FNotes pushed on it answers in place of a real message box.
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(FPile.get()));
    FNotes = NouveauRef<TQuestionsCorrectionNotees>();
    FPile->Empiler(FNotes.get());
  }
  void TearDown() override
  {
    // The dialog is destroyed while the message stack is still registered and the base fixture
    // still stands, since it was built on both.
    FDialogue.reset();
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    CorrectionIsolee::TearDown();
  }
  // The dialog shown (its edit's checker made) on that text, without its first search.
  TFormSpellRichEdit& Dialogue(const std::string& ATexte, std::int32_t ALimite = 0)
  {
    FDialogue.reset(TKVCustomForm::Creer<TFormSpellRichEdit>(nullptr, QRect(), 0, 0, ATexte, ALimite,
                                                              TOnCountCharProc(), TOnFermerCorrection(),
                                                              TOnErreurAffichee(), 1));
    FDialogue->show();
    // Lets the events queued by show() run, so that callers receive a dialog already laid out; the
    // mouse tests compute their click points from that layout.
    QApplication::processEvents();
    return *FDialogue;
  }
  std::string Choisi() const { return FDialogue->Edit()->textCursor().selectedText().toStdString(); }
  std::vector<std::string> Liste() const
  {
    // Rows are copied in display order, so an index in the result is also a row of the list box.
    std::vector<std::string> r;
    for (int i = 0; i < FDialogue->ListboxSuggestions()->count(); ++i)
      r.push_back(FDialogue->ListboxSuggestions()->item(i)->text().toStdString());
    return r;
  }

  TRef<TPileGestionMessageSimple> FPile;
  TRef<TQuestionsCorrectionNotees> FNotes;
  // Owned here rather than by a Qt parent, as Dialogue() passes nullptr; the reference it returns
  // is valid until the next call or TearDown.
  std::unique_ptr<TFormSpellRichEdit> FDialogue;
};

TEST_F(DialogueCorrection, ErreurAvantLeCurseurTrouveeEnRepartantDuDebut)
{
  TFormSpellRichEdit& d = Dialogue("le chta dort bien");
  QTextCursor c = d.Edit()->textCursor();
  // Position 12 is just after "dort", while "chta" covers 3 to 7: a search going only forward
  // would meet "bien" and find nothing.
  c.setPosition(12);
  d.Edit()->setTextCursor(c);
  d.Next();
  EXPECT_EQ(Choisi(), "chta");
  EXPECT_EQ(d.Edit()->textCursor().selectionStart(), 3);
  const std::vector<std::string> l = Liste();
  ASSERT_FALSE(l.empty());
  EXPECT_NE(std::find(l.begin(), l.end(), "chat"), l.end());
  EXPECT_EQ(d.ListboxSuggestions()->currentRow(), 0) << "la première suggestion choisie";
  EXPECT_TRUE(d.BtnAppliquerCorrection()->isEnabled());
  EXPECT_TRUE(d.BtnIgnoreAll()->isEnabled());
  // Applying the suggestion "chat" leaves no error: the dialog closes with mrOk.
  d.ListboxSuggestions()->setCurrentRow(static_cast<int>(std::find(l.begin(), l.end(), "chat") - l.begin()));
  // Works on the current row, hence the row set just before: "chat" is only known to be somewhere
  // in the list, not to be the first suggestion.
  d.AppliquerEntree();
  EXPECT_EQ(d.GetTexte(), "le chat dort bien");
  EXPECT_EQ(d.ModalResult(), mrOk);
}

TEST_F(DialogueCorrection, MotRepeteEnTeteEnGrasItaliqueBoutonsInactifs)
{
  TFormSpellRichEdit& d = Dialogue("le le chat");
  d.Next();
  EXPECT_EQ(Choisi(), "le");
  // Fatal on purpose: item(0) gives null on an empty list and the lines below dereference it.
  ASSERT_GE(d.ListboxSuggestions()->count(), 1);
  QListWidgetItem* premier = d.ListboxSuggestions()->item(0);
  EXPECT_EQ(premier->text().toStdString(), "Supprimer le mot en doublon");
  EXPECT_TRUE(premier->font().bold() && premier->font().italic());
  EXPECT_TRUE(premier->isSelected());
  // With the repeated-word entry selected, apply and ignore are both off although the entry is
  // usable; the double click below is what carries it out.
  EXPECT_FALSE(d.BtnAppliquerCorrection()->isEnabled());
  EXPECT_FALSE(d.BtnIgnoreAll()->isEnabled());
  EXPECT_TRUE(d.BtnAdd()->isEnabled());
  // visualItemRect is in viewport coordinates, so the events are sent to the viewport and not to
  // the list box itself.
  const QPoint centre = d.ListboxSuggestions()->visualItemRect(premier).center();
  QTest::mouseClick(d.ListboxSuggestions()->viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(d.ListboxSuggestions()->viewport(), Qt::LeftButton, {}, centre);
  // Qt Test's double click leaves its button down for the tests after: released, as a user's is.
  QTest::mouseRelease(d.ListboxSuggestions()->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(d.Edit()->GetTexte(), "le  chat") << "le mot supprimé, pas les espaces";
}

TEST_F(DialogueCorrection, RemplacementGardeLEspaceSuivant)
{
  TFormSpellRichEdit& d = Dialogue("le chta  noir");
  QTextCursor c = d.Edit()->textCursor();
  c.setPosition(3);
  // From 3 to 9 the selection takes "chta" (3 to 7) and the two blanks after it; the replacement
  // must change the word alone and leave both blanks.
  c.setPosition(9, QTextCursor::KeepAnchor);
  d.Edit()->setTextCursor(c);
  EXPECT_EQ(Choisi(), "chta  ");
  EXPECT_TRUE(d.Edit()->ReplaceSelection("chat", true));
  EXPECT_EQ(d.Edit()->GetTexte(), "le chat  noir");
  EXPECT_EQ(d.Edit()->textCursor().position(), 3) << "le curseur rendu au début";
  // The previous replacement left the cursor at 3 with nothing selected, so this second call has
  // nothing to replace and must return false.
  EXPECT_FALSE(d.Edit()->ReplaceSelection("x", true)) << "sans sélection";
}

TEST_F(DialogueCorrection, DoubleClicSurUneErreurPuisSimpleClic)
{
  TFormSpellRichEdit& d = Dialogue("le chta noir");
  d.Edit()->CheckSpelling();
  QTextCursor c(d.Edit()->document());
  // Position 5 falls in the middle of "chta", between "ch" and "ta", so the click point lies well
  // inside the word.
  c.setPosition(5);
  const QPoint p = d.Edit()->cursorRect(c).center();
  QTest::mouseDClick(d.Edit()->viewport(), Qt::LeftButton, {}, p);
  QTest::mouseRelease(d.Edit()->viewport(), Qt::LeftButton, {}, p);
  QApplication::processEvents();
  EXPECT_EQ(Choisi(), "chta");
  EXPECT_FALSE(Liste().empty());
  EXPECT_TRUE(d.BtnIgnoreAll()->isEnabled());
  // Same point, still on the misspelt word: a single click must empty the list and switch the
  // buttons off, even over an error.
  QTest::mouseClick(d.Edit()->viewport(), Qt::LeftButton, {}, p);
  QApplication::processEvents();
  EXPECT_TRUE(Liste().empty());
  EXPECT_FALSE(d.BtnAppliquerCorrection()->isEnabled());
  EXPECT_FALSE(d.BtnIgnoreAll()->isEnabled());
}

TEST_F(DialogueCorrection, BoutonAjouterNommeLeDictionnaire)
{
  TFormSpellRichEdit& d = Dialogue("le chta");
  d.Next();
  EXPECT_EQ(d.Edit()->ActiveDictionaryName(), "Français (France)");
  // The dictionary's name has its own parentheses and is put inside another pair, hence the two
  // closing ones.
  EXPECT_EQ(d.BtnAdd()->Caption(), "Ajouter au dictionnaire (Français (France))");
  EXPECT_EQ(d.BtnAdd()->toolTip().toStdString(), "Ajouter au dictionnaire (Français (France))");
  // "chta" is the only error of the text, so once it is added the search finds nothing more and
  // the dialog closes with mrOk.
  d.BtnAddClick();
  EXPECT_EQ(d.ModalResult(), mrOk) << "le mot ajouté, plus d'erreur";
}

TEST_F(DialogueCorrection, LimiteDouceDemandeAvantDeCouper)
{
  auto fabrique = NouveauRef<TInstanciateurRichEditDialog>();
  QWidget appelant;
  appelant.resize(200, 50);
  std::string ancien;
  EXPECT_FALSE(fabrique->RemplacerTexteCorrection("x", ancien)) << "aucun dialogue en cours";
  FNotes->Reponses = {7, RMS_Oui};  // no, then yes
  std::string choisiALaQuestion;
  FNotes->PendantLaQuestion = [&] {
    // Overwritten at each question, so the value checked at the end is the one from the second.
    choisiALaQuestion = fabrique->DialogueEnCours()->Edit()->textCursor().selectedText().toStdString();
  };
  bool encoreOuvert = false, remplace = false;
  // Armed before ExecuterCorrection because that call returns only once the dialog is closed; the
  // lambda runs meanwhile, which also keeps the locals it captures by reference alive.
  QTimer::singleShot(100, &appelant, [&] {
    TFormSpellRichEdit* d = fabrique->DialogueEnCours();
    ASSERT_NE(d, nullptr);
    remplace = fabrique->RemplacerTexteCorrection("un chat noir", ancien);
    // "un chat noir" has 12 characters for a limit of 10, so closing asks the question; this first
    // click receives the "no", the later one the "yes".
    d->BtnFermer()->click();
    encoreOuvert = d->isVisible() && d->ModalResult() == mrNone;
    d->BtnFermer()->click();
  });
  std::string texte;
  const bool ok = fabrique->ExecuterCorrection(&appelant, 10, QRect(100, 100, 200, 50), 0, 2, "un chat blanc", texte,
                                               TOnCountCharProc(), TOnFermerCorrection(), TOnErreurAffichee(), 1);
  EXPECT_TRUE(remplace);
  EXPECT_EQ(ancien, "un chat bl") << "le texte en cours, coupé à la limite";
  EXPECT_TRUE(encoreOuvert) << "« non » garde le dialogue";
  ASSERT_EQ(FNotes->Questions.size(), 2U);
  EXPECT_EQ(FNotes->Questions[0], "Le texte corrigé est plus long que le maximum autorisé, il va être tronqué");
  EXPECT_EQ(FNotes->Genres[0], GMS_Question);
  EXPECT_EQ(choisiALaQuestion, "ir") << "les caractères de trop choisis";
  EXPECT_TRUE(ok);
  // After the "yes", the 12 characters are cut to the first 10: "ir", shown selected during the
  // question, is what goes.
  EXPECT_EQ(texte, "un chat no");
  EXPECT_EQ(fabrique->DialogueEnCours(), nullptr);
}
}  // namespace
