/*
 * Walks the user through the spelling errors of a text in a modal dialog and hands the corrected
 * text back. Showing or activating the form posts a search message; Next then selects the error in
 * the editor, fills the suggestion list and lets MettreAJourPourAction set the buttons. The
 * editor's selection is the shared state: apply, ignore and add act on it, then call Next again.
 * When no error is left, Next clicks the close button, whose handler ends the dialog or starts
 * over.
 */
#include "console/html/correction/FicheCP_SpellRichEdit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "console/html/correction/KVSpellRichEdit.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "framework/application/I_MessageSimple.h"

KV_CLASSE_IMPL(TFormSpellRichEdit)
KV_CLASSE_IMPL(TInstanciateurRichEditDialog)

namespace
{
QString EnQ(const std::string& ATexte) { return QString::fromUtf8(ATexte.data(), static_cast<qsizetype>(ATexte.size())); }

TKVButton* Bouton(QWidget* AParent, const TResourceString& ATexte)
{
  auto* b = new TKVButton(AParent);
  b->SetAutoSize(false);
  b->SetCaption(LoadResString(ATexte));
  b->setFixedHeight(22);
  return b;
}
}  // namespace

TFormSpellRichEdit::TFormSpellRichEdit(QObject* AOwner, const QRect& AAncre, std::uint8_t AHAlign,
                                       std::uint8_t AVAlign, const std::string& AText, std::int32_t ASoftMax,
                                       TOnCountCharProc AOnCountChar, TOnFermerCorrection AOnFermer,
                                       TOnErreurAffichee AOnErreurAffichee, std::uint8_t AMode)
  : TKVSkinForm(AOwner, LoadResString(FicheCP_SpellRichEdit_RS_Spelling), 1), FOnFermer(std::move(AOnFermer)),
    FOnErreurAffichee(std::move(AOnErreurAffichee)), FAncre(AAncre), FHAlign(AHAlign), FVAlign(AVAlign),
    FMode(AMode)
{
  setObjectName(QStringLiteral("xxSpelling"));
  SetResizeable(true);
  SetMaximiser(false);
  SetKeyPreview(true);
  resize(585, 242);
  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(3, 3, 3, 3);
  auto* corps = new QHBoxLayout();
  auto* gauche = new QVBoxLayout();
  FLblTexte = new TKVLabel(this);
  FLblTexte->SetCaption(LoadResString(FicheCP_SpellRichEdit_RS_TexteErreurs));
  FLblTexte->setFixedHeight(18);
  FEdit = new TKVSpellRichEdit(this);
  FEdit->SetWantReturns(false);
  FEdit->SetAllowAdvancedCorrector(false);
  gauche->addWidget(FLblTexte);
  gauche->addWidget(FEdit, 1);
  corps->addLayout(gauche, 1);
  corps->addSpacing(10);
  auto* droite = new QVBoxLayout();
  FLblSuggestions = new TKVLabel(this);
  FLblSuggestions->SetCaption(LoadResString(FicheCP_SpellRichEdit_RS_Suggestions));
  FLblSuggestions->setFixedHeight(18);
  FListe = new TKVListBox(this);
  FListe->setFixedHeight(97);
  FBtnAppliquer = Bouton(this, FicheCP_SpellRichEdit_RS_AppliquerCorrection);
  FBtnIgnorer = Bouton(this, FicheCP_SpellRichEdit_RS_IgnorerTout);
  FBtnAdd = Bouton(this, FicheCP_SpellRichEdit_RS_AddToDict);
  for (QWidget* w : std::initializer_list<QWidget*>{FLblSuggestions, FListe, FBtnAppliquer, FBtnIgnorer, FBtnAdd})
    droite->addWidget(w);
  droite->addStretch(1);
  auto* panneauDroit = new QWidget(this);
  panneauDroit->setLayout(droite);
  droite->setContentsMargins(0, 0, 0, 0);
  panneauDroit->setFixedWidth(223);
  corps->addWidget(panneauDroit);
  principal->addLayout(corps, 1);
  principal->addSpacing(6);
  auto* bas = new QHBoxLayout();
  FBtnDicos = new TKVFlatBoutonImage(this);
  FBtnDicos->SetCaption(LoadResString(KVSpellRichEdit_RS_EditDictionaries));
  FBtnDicos->SetPictoInfo(TypeInfoChar::CreateBasic(C_icon_editeur, clNone, efsNormal, rNormal));
  FBtnDicos->SetCaptionLayout(ftlRight);
  FBtnDicos->setFixedSize(190, 25);
  bas->addWidget(FBtnDicos);
  bas->addStretch(1);
  FBtnFermer = Bouton(this, FicheCP_SpellRichEdit_RS_Fermer);
  FBtnFermer->setFixedWidth(80);
  bas->addWidget(FBtnFermer);
  principal->addLayout(bas);

  // Keys reach the editor itself but mouse events reach its viewport, so both need the filter.
  FListe->installEventFilter(this);
  FEdit->viewport()->installEventFilter(this);
  FEdit->installEventFilter(this);
  connect(FListe, &QListWidget::itemDoubleClicked, this, [this] { AppliquerEntree(); });
  connect(FBtnAppliquer, &QPushButton::clicked, this, [this] { AppliquerEntree(); });
  connect(FBtnIgnorer, &QPushButton::clicked, this, [this] { BtnIgnoreAllClick(); });
  connect(FBtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
  connect(FBtnFermer, &QPushButton::clicked, this, [this] { BtnFermerClick(); });
  FBtnDicos->SetOnClick([this](TObject*) { FEdit->EditCustomDictionaries(); });
  // A change of the text makes the listed suggestions stale, so the list is emptied. Connected
  // only once the list and buttons exist, because the handler touches them and loading the text
  // below may already trigger it.
  FEdit->SetOnChange([this](QObject*) { MettreAJourPourAction(0); });

  FEdit->ChargerTexte(AText);
  FEdit->SetSoftMaxLength(ASoftMax);
  FEdit->SetOnCountChar(std::move(AOnCountChar));
}

TFormSpellRichEdit::~TFormSpellRichEdit()
{
  // The child widgets outlive this destructor's body, as the base class deletes them; without this
  // their last events would still be sent to a half-destroyed form.
  FListe->removeEventFilter(this);
  FEdit->viewport()->removeEventFilter(this);
  FEdit->removeEventFilter(this);
}

void TFormSpellRichEdit::SetTexte(const std::string& AText) { FEdit->ChargerTexte(AText); }
std::string TFormSpellRichEdit::GetTexte() { return FEdit->GetTexteTronque(); }
bool TFormSpellRichEdit::IsModified() { return FEdit->IsModified(); }
void TFormSpellRichEdit::SetLongueurMax(std::int32_t AMax) { FEdit->SetSoftMaxLength(AMax); }

void TFormSpellRichEdit::PlacerParRapportAuProprietaire()
{
  TKVSkinForm::PlacerParRapportAuProprietaire();
  // Without an anchor rectangle the placement made by the base class stands.
  if (FAncre.isNull()) return;
  const int l = width(), h = height();
  // 1 aligns the right edges, 2 centres, anything else aligns the left edges. QRect::right() is
  // left + width - 1, hence the + 1. With an anchor at 100, 600 wide, and a form 585 wide: 700 -
  // 585 = 115, 100 + 15 / 2 = 107, or 100.
  const int x = FHAlign == 1 ? FAncre.right() + 1 - l : FHAlign == 2 ? FAncre.left() + (FAncre.width() - l) / 2 : FAncre.left();
  const int y = FVAlign == 1 ? FAncre.bottom() + 1 - h : FVAlign == 2 ? FAncre.top() + (FAncre.height() - h) / 2 : FAncre.top();
  SetRectPlacement(Rect(x, y, x + l, y + h));
  move(x, y);
}

bool TFormSpellRichEdit::event(QEvent* AEvent)
{
  // Every activation (also back from the word-list editor) searches again.
  if (AEvent->type() == QEvent::WindowActivate || AEvent->type() == QEvent::Show) PosterMessage(MSG_CHERCHER);
  return TKVSkinForm::event(AEvent);
}

void TFormSpellRichEdit::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  if (AMessage != MSG_CHERCHER)
  {
    TKVSkinForm::SurMessage(AMessage, AParametre);
    return;
  }
  // In mode 0 the form stays out of sight until MettreAJourPourAction shows it for an error; a
  // text without errors goes straight to the closing step.
  if (FMode == 0)
  {
    hide();
    Next();
    return;
  }
  // In the other modes the search is tried first, because Next would close the dialog when nothing
  // is found; here it stays open for the user to edit.
  TSpellingErrorRec e;
  if (FEdit->FindNextError(e)) Next();
}

void TFormSpellRichEdit::LegendeAjouter(bool AAvecBulle)
{
  std::string legende = LoadResString(FicheCP_SpellRichEdit_RS_AddToDict);
  if (const std::size_t p = legende.find("%s"); p != std::string::npos)
    legende.replace(p, 2, FEdit->ActiveDictionaryName());
  FBtnAdd->SetCaption(legende);
  if (AAvecBulle) FBtnAdd->setToolTip(EnQ(legende));
}

void TFormSpellRichEdit::Next()
{
  // Refreshed at each step, since the active dictionary may have changed in between.
  LegendeAjouter(true);
  TSpellingErrorRec e;
  if (!FEdit->FindNextError(e))
  {
    // Goes through the button so that the end of the search and a user's click share
    // BtnFermerClick, with its length check and callback.
    FBtnFermer->click();
    return;
  }
  QTextCursor c = FEdit->textCursor();
  // The anchor goes to the start and the position past the end: Start 10 and Length 4 select
  // characters 10 to 13. This selection is what the buttons will replace, ignore or add.
  c.setPosition(static_cast<int>(e.Start));
  c.setPosition(static_cast<int>(e.Start + e.Length), QTextCursor::KeepAnchor);
  FEdit->setTextCursor(c);
  FListe->clear();
  std::vector<std::string> suggestions;
  // A repeated word is spelt right: its only correction is its removal.
  if (e.CorrectiveAction != 3 && FEdit->GetSuggestions(e.Word, suggestions))
    for (const std::string& s : suggestions) FListe->addItem(EnQ(s));
  if (e.CorrectiveAction >= 1 && e.CorrectiveAction <= 3) MettreAJourPourAction(e.CorrectiveAction);
  DonnerFocusSiPossible(FListe);
}

void TFormSpellRichEdit::MettreAJourPourAction(std::uint8_t AAction)
{
  // For a repeated word, a deletion row is put above any suggestions. The mark in its user data,
  // not its caption, tells AppliquerEntree to delete instead of replace.
  if (AAction == 3)
  {
    auto* item = new QListWidgetItem(EnQ(LoadResString(FicheCP_SpellRichEdit_RS_DeleteDuplicateWord)));
    QFont police = FListe->font();
    police.setBold(true);
    police.setItalic(true);
    item->setFont(police);
    item->setData(Qt::UserRole, MARQUE_DOUBLON);
    FListe->insertItem(0, item);
  }
  // Ignoring applies to a word, so it is off for a repetition (3) and when there is no error (0).
  FBtnIgnorer->setEnabled(AAction == 1 || AAction == 2);
  if (AAction != 0)
  {
    if (FMode == 0) show();
    if (FOnErreurAffichee) FOnErreurAffichee(this);
    // Preselects the first row so that Enter applies it at once; a selection already made is kept.
    if (FListe->count() > 0 && FListe->selectedItems().isEmpty()) FListe->setCurrentRow(0);
  }
  else
    FListe->clear();
  // Must come last, as it reads the selection made above. For a repetition the button stays
  // disabled: the deletion row is applied by a double click or Enter.
  FBtnAppliquer->setEnabled(AAction != 3 && FListe->count() > 0 && !FListe->selectedItems().isEmpty());
}

void TFormSpellRichEdit::AppliquerEntree()
{
  QListWidgetItem* item = FListe->currentItem();
  // A list can have a current row that is not selected; nothing is applied then.
  if (!item || !item->isSelected()) return;
  // Suggestion rows carry no user data and read as 0, so MARQUE_DOUBLON must differ from 0. The
  // row's text is copied before the replacement runs, because the change handler can clear the
  // list and destroy the item.
  if (item->data(Qt::UserRole).toInt() == MARQUE_DOUBLON)
    FEdit->textCursor().removeSelectedText();
  else
    FEdit->ReplaceSelection(item->text().toUtf8().toStdString(), true);
  Next();
}

void TFormSpellRichEdit::BtnIgnoreAllClick()
{
  FEdit->IgnoreWords({FEdit->textCursor().selectedText().toUtf8().toStdString()});
  Next();
}

void TFormSpellRichEdit::BtnAddClick()
{
  FEdit->AddToDictionary(FEdit->textCursor().selectedText().toUtf8().toStdString());
  TSpellingErrorRec e;
  FEdit->FindNextError(e);
  Next();
}

void TFormSpellRichEdit::BtnFermerClick()
{
  // Line ends are folded to one character because the cursor counts a line break as one position:
  // "ab\r\ncd" goes from 6 to 5. The size can then be compared with the limit and used as a
  // position.
  const QString texte = QString::fromUtf8(FEdit->GetTexte().c_str()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  const std::int32_t limite = FEdit->SoftMaxLength();
  // A limit of 0 or less means none, and a form still hidden asks nothing.
  if (isVisible() && limite > 0 && texte.size() > limite)
  {
    QTextCursor c = FEdit->textCursor();
    // Selects the excess to show it: with a limit of 100 and 130 characters, the last 30.
    c.setPosition(limite);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    FEdit->setTextCursor(c);
    // Any answer but yes returns to the editor, before the closing callback is called.
    if (QuestionMessageSimple(LoadResString(FicheCP_SpellRichEdit_RS_ReplacementExceedsMaxLength), {}) != RMS_Oui)
    {
      FEdit->setFocus();
      return;
    }
  }
  // The callback decides: without one, or when it answers true, the dialog ends. On false the form
  // stays open and the search resumes with the cursor back at the start.
  if (!FOnFermer || FOnFermer(this))
  {
    SetModalResult(mrOk);
    return;
  }
  if (FMode == 0) hide();
  QTextCursor c = FEdit->textCursor();
  c.setPosition(0);
  // textCursor() returned a copy, so the move takes effect only here.
  FEdit->setTextCursor(c);
  Next();
}

void TFormSpellRichEdit::MontrerSuggestionsSelection()
{
  FListe->clear();
  std::vector<std::string> suggestions;
  std::uint8_t action = 0;
  FEdit->GetSelectionSuggestions(suggestions, action);
  // A repetition goes on even without suggestions, because its deletion row is added later.
  if (suggestions.empty() && action != 3)
  {
    MettreAJourPourAction(0);
    return;
  }
  for (const std::string& s : suggestions) FListe->addItem(EnQ(s));
  // An action outside 1 to 3 becomes 0, which empties the list again.
  if ((action == 1 && suggestions.empty()) || action < 1 || action > 3) action = 0;
  MettreAJourPourAction(action);
}

bool TFormSpellRichEdit::eventFilter(QObject* AObjet, QEvent* AEvent)
{
  if (AObjet == FListe && AEvent->type() == QEvent::KeyPress)
  {
    auto* k = static_cast<QKeyEvent*>(AEvent);
    // Enter applies the row and is consumed; with Shift it follows the normal path.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ShiftModifier))
    {
      AppliquerEntree();
      return true;
    }
  }
  else if (AObjet == FEdit->viewport() && AEvent->type() == QEvent::MouseButtonDblClick)
    FDoubleClic = true;
  else if (AObjet == FEdit->viewport() && AEvent->type() == QEvent::MouseButtonPress)
    FDoubleClic = false;
  else if (AObjet == FEdit->viewport() && AEvent->type() == QEvent::MouseButtonRelease)
  {
    // After the edit's own handling (the selection made), once the event is done.
    const bool double_ = FDoubleClic;
    // Qt sends press, release, double click, release: the first press resets the flag and the
    // double click sets it for the second release. The flag is captured by value since another
    // press may change it before the call runs. A plain click only clears the list.
    QMetaObject::invokeMethod(this, [this, double_] {
      MettreAJourPourAction(0);
      if (double_) MontrerSuggestionsSelection();
    }, Qt::QueuedConnection);
  }
  else if (AObjet == FEdit && AEvent->type() == QEvent::KeyRelease)
  {
    const int t = static_cast<QKeyEvent*>(AEvent)->key();
    // On release the cursor has already moved, so the suggestions match the new selection.
    if (t == Qt::Key_Left || t == Qt::Key_Right || t == Qt::Key_Up || t == Qt::Key_Down) MontrerSuggestionsSelection();
  }
  return TKVSkinForm::eventFilter(AObjet, AEvent);
}

// --- factory ------------------------------------------------------------------------------

bool TInstanciateurRichEditDialog::ExecuterCorrection(QWidget* AControl, std::int32_t AMaxLength, const QRect& AAncre,
                                                      std::uint8_t AHAlign, std::uint8_t AVAlign,
                                                      const std::string& AText, std::string& ATexte,
                                                      TOnCountCharProc AOnCountChar, TOnFermerCorrection AOnFermer,
                                                      TOnErreurAffichee AOnErreurAffichee, std::uint8_t AMode)
{
  QObject* proprietaire = AControl ? static_cast<QObject*>(AControl->window()) : nullptr;
  std::unique_ptr<TFormSpellRichEdit> dialogue(TKVCustomForm::Creer<TFormSpellRichEdit>(
    proprietaire, AAncre, AHAlign, AVAlign, AText, AMaxLength, std::move(AOnCountChar), std::move(AOnFermer),
    std::move(AOnErreurAffichee), AMode));
  // A borrowed pointer, valid only while the modal loop runs; it lets RemplacerTexteCorrection
  // reach the open dialog.
  FDialogue = dialogue.get();
  bool ok = false;
  try
  {
    ok = dialogue->ShowModal() == mrOk;
    // ATexte is left untouched unless the dialog ends with mrOk.
    if (ok) ATexte = dialogue->GetTexte();
  }
  catch (...)
  {
    // Unwinding destroys the dialog, so the pointer must be cleared first or it would dangle.
    FDialogue = nullptr;
    throw;
  }
  FDialogue = nullptr;
  return ok;
}

bool TInstanciateurRichEditDialog::RemplacerTexteCorrection(const std::string& ANouveauTexte, std::string& AAncienTexte)
{
  // Cleared first, so the caller gets an empty text along with false when no dialog is open.
  AAncienTexte.clear();
  if (!FDialogue) return false;
  AAncienTexte = FDialogue->GetTexte();
  FDialogue->SetTexte(ANouveauTexte);
  return true;
}
