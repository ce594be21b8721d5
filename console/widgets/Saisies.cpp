/*
 * Runs an in-place input as a nested event loop around a temporary edit laid over its parent. An
 * open operation creates the field, whose constructor sets the shared state of
 * TSingletonGestionSaisies to esInit, registers it there, then handles events for as long as that
 * state stays esInit. Keys, a lost focus and exceptions end the input just by changing the state;
 * the open operation then reads the field, may still turn a validation into a cancellation, and
 * writes the caller's value on success alone. Handlers run inside the loop and may destroy the
 * parent, and the field with it, so the field is watched through a QPointer and checked after each
 * wait.
 */
#include "console/widgets/Saisies.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QEventLoop>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>

#include "console/lists/KVSkinListe.h"
#include "console/ui/controls/I_ControleFacadeEdition.h"
#include "console/ui/forms/KVForm.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/Format.h"
#include "framework/core/GestionExceptionApplication.h"
#include "platform/gui/ApplicationGui.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TChampsSaisieSimple)
KV_CLASSE_IMPL(TChampsSaisieEntier)

namespace
{
// Backtab is Tab with Shift; the keypad's Enter is Enter.
void NormaliserTouche(int& AKey, Qt::KeyboardModifiers& AShift)
{
  // Both arguments are changed in place. Shift+Tab, which Qt delivers as Key_Backtab, becomes
  // Key_Tab with ShiftModifier, so key lists and switches need only name Key_Tab and Key_Return.
  if (AKey == Qt::Key_Backtab)
  {
    AKey = Qt::Key_Tab;
    AShift |= Qt::ShiftModifier;
  }
  if (AKey == Qt::Key_Enter) AKey = Qt::Key_Return;
}

// A selection counts as not being at the edge: Left or Right then collapses it, as in an ordinary
// edit, instead of ending the input.
bool CurseurAuDebut(const QLineEdit& AChamp) { return !AChamp.hasSelectedText() && AChamp.cursorPosition() == 0; }

bool CurseurALaFin(const QLineEdit& AChamp)
{
  return !AChamp.hasSelectedText() && AChamp.cursorPosition() == AChamp.text().size();
}

TEtatSaisie EtatCourant() { return TSingletonGestionSaisies::EtatSaisie(); }

bool AvecValeur(TEtatSaisie AEtat) { return AEtat != esAnnulation && AEtat != esError; }

// The two ways an input ends without a validating key. The open operations cancel an empty
// mandatory or unchanged value for these alone; Enter on an unchanged value still counts as
// entered.
bool ValideParSortie(TEtatSaisie AEtat)
{
  return AEtat == esValidationParClickAilleurs || AEtat == esValidationParSortirSiEnSaisie;
}

// What every open operation undoes, also when an exception leaves it: the field unregistered
// (which ends the mouse watch) and freed.
struct TLiberationChamp
{
  // Owned here. An open operation sets it to null when the field was already destroyed with its
  // parent, so that it is not deleted twice.
  QWidget* Champ;
  // The parent may die during the event loop; the pointer is then null and TerminerPlacement finds
  // no list to act on.
  QPointer<QWidget> Parent;
  ~TLiberationChamp()
  {
    saisies_en_place::TerminerPlacement(Parent);
    // Unregistered before the delete, so the singleton is not left pointing to a freed field, and
    // only if the registered field is this one: another input's registration is left alone.
    if (TSingletonGestionSaisies::ControleDynamiqueSaisie() &&
        TSingletonGestionSaisies::ControleDynamiqueSaisie()->Handle() == Champ)
      TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(nullptr);
    delete Champ;
  }
};
}  // namespace

// --- key tests ----------------------------------------------------------------------------

bool ToucheDeValidation(std::initializer_list<int> AToucheList, int AKey, Qt::KeyboardModifiers AShift,
                        bool ACurseurAuDebut, bool ACurseurALaFin, TypeToucheDeValidation& ATouche)
{
  NormaliserTouche(AKey, AShift);
  // A key outside the list leaves ATouche untouched, whereas the cases below may write it and
  // still return false: Shift+Enter gives tvRetour with false. ATouche means something only when
  // the result is true.
  if (std::find(AToucheList.begin(), AToucheList.end(), AKey) == AToucheList.end()) return false;
  const bool shift = AShift & Qt::ShiftModifier;
  const bool ctrl = AShift & Qt::ControlModifier;
  switch (AKey)
  {
    case Qt::Key_Tab: ATouche = shift ? tvTabulationArriere : tvTabulationAvant; return true;
    case Qt::Key_Return: ATouche = tvRetour; return !shift;
    case Qt::Key_PageUp: ATouche = tvPageHaut; return true;
    case Qt::Key_PageDown: ATouche = tvPageBas; return true;
    case Qt::Key_End: ATouche = tvFin; return ctrl;
    case Qt::Key_Home: ATouche = tvDebut; return ctrl;
    // Without Ctrl, Left validates only from position 0 with no selection; anywhere else it has to
    // keep moving the caret. Right follows the same rule at the end of the text.
    case Qt::Key_Left: ATouche = tvFlecheGauche; return ctrl || ACurseurAuDebut;
    case Qt::Key_Up: ATouche = tvFlecheHaut; return !shift;
    case Qt::Key_Right: ATouche = tvFlecheDroite; return ctrl || ACurseurALaFin;
    case Qt::Key_Down: ATouche = tvFlecheBas; return !shift;
    default: return false;
  }
}

bool ToucheValidationRetour(int AKey, Qt::KeyboardModifiers AShift, bool ACurseurAuDebut, bool ACurseurALaFin,
                            TypeToucheDeValidation& ATouche)
{
  return ToucheDeValidation({Qt::Key_Return}, AKey, AShift, ACurseurAuDebut, ACurseurALaFin, ATouche);
}

bool ToucheValidationRetourTab(int AKey, Qt::KeyboardModifiers AShift, bool ACurseurAuDebut, bool ACurseurALaFin,
                               TypeToucheDeValidation& ATouche)
{
  return ToucheDeValidation({Qt::Key_Return, Qt::Key_Tab}, AKey, AShift, ACurseurAuDebut, ACurseurALaFin, ATouche);
}

bool ToucheValidationCreation(int AKey, Qt::KeyboardModifiers AShift, bool ACurseurAuDebut, bool ACurseurALaFin,
                              TypeToucheDeValidation& ATouche)
{
  const bool r = ToucheDeValidation({Qt::Key_Return, Qt::Key_Tab, Qt::Key_Right}, AKey, AShift, ACurseurAuDebut,
                                    ACurseurALaFin, ATouche);
  // Overwrites the key found above, even when nothing validated: Tab, or Right with the caret at
  // the end, reaches the caller as tvRetour.
  ATouche = tvRetour;
  return r;
}

// --- fields ---------------------------------------------------------------------------------

QKeyEvent* TChampsSaisieBase::ToucheDuChamp(QEvent* AEvent)
{
  // The type is tested first because the cast to QKeyEvent is valid for key events only. Accepting
  // a ShortcutOverride makes Qt deliver the key to the field as a normal press instead of
  // triggering a shortcut.
  if (AEvent->type() != QEvent::ShortcutOverride && AEvent->type() != QEvent::KeyPress) return nullptr;
  auto* touche = static_cast<QKeyEvent*>(AEvent);
  switch (touche->key())
  {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right: return touche;
    default: return nullptr;
  }
}

bool TChampsSaisieBase::GererToucheSaisie(QLineEdit& AChamp, QKeyEvent* AEvent, bool AVide)
{
  if (AEvent->key() == Qt::Key_Escape)
  {
    TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
    AEvent->accept();
    return true;
  }
  // When no function was set, the conditional builds a temporary std::function; binding it to a
  // const reference keeps it alive until the end of the method.
  const TypeFonctionToucheValidation& fonction = FFonctionTouche ? FFonctionTouche : ToucheValidationRetourTab;
  TypeToucheDeValidation touche = tvAucune;
  if (!fonction(AEvent->key(), AEvent->modifiers(), CurseurAuDebut(AChamp), CurseurALaFin(AChamp), touche))
    return false;
  FToucheValidation = touche;
  // The key is not consumed and the state stays esInit, so an empty mandatory field remains open.
  if (AVide && FObligatoire) return false;
  TSingletonGestionSaisies::SetEtatSaisie(esValidationParClavier);
  AEvent->accept();
  return true;
}

void TChampsSaisieBase::PreparerChamp(QLineEdit& AChamp)
{
  AChamp.hide();
  AChamp.setFrame(false);
  if (auto* controle = dynamic_cast<TKVControle*>(&AChamp))
  {
    // The font is modified through this reference, so AppliquerFont has to come after the last
    // change for the widget to show it.
    TFont& police = controle->Font();
    InitialiserPoliceStandard(&police);
    // Over a list the field writes as its cells do (set once here: the field never follows
    // later changes of its own font, so the two cannot feed each other).
    if (TKovalinListe* liste = saisies_en_place::ListeDe(AChamp.parentWidget()))
    {
      police.SetName("Arial");
      police.SetStyle(0);
      police.SetSize(liste->TaillePoliceListe());
    }
    controle->AppliquerFont();
  }
  // Arms the input: the wait loops run only while the state is esInit, and this replaces whatever
  // the previous input left there.
  TSingletonGestionSaisies::SetEtatSaisie(esInit);
}

void TChampsSaisieBase::RefuserCollage(QLineEdit& AChamp, const std::string& AMessage)
{
  // The message lets events run while it is open, and these may destroy the field; the guarded
  // pointer is tested before the field is used again.
  QPointer<QLineEdit> champ(&AChamp);
  SignalerSaisieIncorrecte(AMessage);
  // The message took the focus, which validated the input: it goes on, as nothing was pasted.
  if (champ && TSingletonGestionSaisies::EtatSaisie() == esValidationParClickAilleurs && champ->hasFocus())
    TSingletonGestionSaisies::SetEtatSaisie(esInit);
}

void TChampsSaisieBase::NoterPerteFocus(const QFocusEvent* AEvent)
{
  // Here the application's focus widget is already the one that takes the focus.
  FFocusPrisParClic = AEvent->reason() == Qt::MouseFocusReason ? QApplication::focusWidget() : nullptr;
  ValiderParClicAilleurs();
}

bool TChampsSaisieBase::FocusDansLeChamp(QWidget& AChamp)
{
  if (AChamp.hasFocus()) return true;
  // The focus is taken back only from the very widget the click gave it to. If that widget is
  // gone, or the focus has moved on since, the field does not steal it.
  if (!FFocusPrisParClic || QApplication::focusWidget() != FFocusPrisParClic) return false;
  // Cleared before the focus returns, so that one click is undone at most once.
  FFocusPrisParClic = nullptr;
  AChamp.setFocus(Qt::OtherFocusReason);
  return AChamp.hasFocus();
}

void ValiderParClicAilleurs()
{
  // Only a running input is changed. Hiding the field after Escape or Enter may also take its
  // focus away, and the outcome already recorded must survive that.
  if (TSingletonGestionSaisies::EtatSaisie() == esInit)
    TSingletonGestionSaisies::SetEtatSaisie(esValidationParClickAilleurs);
}

TChampsSaisieSimple::TChampsSaisieSimple(QWidget* AParent) : TKVEdit(AParent)
{
  SetBorderStyle(bsEditNone);
  PreparerChamp(*this);
  // textChanged also fires for pasted text and for setText, so characters that do not come through
  // keyPressEvent are filtered too.
  connect(this, &QLineEdit::textChanged, this, [this] { FiltrerTexte(); });
}

void TChampsSaisieSimple::SetFiltre(TypeProcKeyOverride AFiltre)
{
  FFiltre = std::move(AFiltre);
  // Text already in the field is filtered at once, so the order of setText and SetFiltre does not
  // matter.
  FiltrerTexte();
}

void TChampsSaisieSimple::FiltrerTexte()
{
  // The setText below emits textChanged, which calls this method again; FFiltrage stops that inner
  // call.
  if (!FFiltre || FFiltrage) return;
  const QString avant = text();
  std::u16string texte = avant.toStdU16String();
  // Going backwards, an erase shifts only characters already handled. With a filter keeping
  // digits, "a1b" loses index 2, keeps index 1, loses index 0 and gives "1".
  for (std::size_t i = texte.size(); i-- > 0;)
  {
    char16_t c = texte[i];
    FFiltre(c);
    if (c == 0)
      texte.erase(i, 1);
    else
      texte[i] = c;
  }
  const QString apres = QString::fromStdU16String(texte);
  // Nothing is rewritten when the filter changed nothing: setText would clear the undo history and
  // move the caret at each key typed.
  if (apres == avant) return;
  // The old caret may lie past the shortened text: at 4 in "ab12", it is brought back to 2 in
  // "12".
  const int position = std::min<int>(cursorPosition(), apres.size());
  FFiltrage = true;
  setText(apres);
  setCursorPosition(position);
  FFiltrage = false;
}

bool TChampsSaisieSimple::event(QEvent* AEvent)
{
  if (QKeyEvent* touche = ToucheDuChamp(AEvent))
  {
    // Calling keyPressEvent directly bypasses the base event(), where Qt would use Tab to move the
    // focus. A ShortcutOverride is only accepted here; its press follows as a separate event.
    if (AEvent->type() == QEvent::KeyPress) keyPressEvent(touche);
    AEvent->accept();
    return true;
  }
  return TKVEdit::event(AEvent);
}

void TChampsSaisieSimple::keyPressEvent(QKeyEvent* AEvent)
{
  // The length is checked before anything is inserted, because QLineEdit would silently cut a
  // paste that is too long. A paste that fits goes on to the base class, and textChanged then
  // filters it.
  if (AEvent->matches(QKeySequence::Paste))
  {
    // The characters the filter keeps, in place of the selection.
    std::int32_t colles = 0;
    for (QChar q : QGuiApplication::clipboard()->text())
    {
      char16_t c = q.unicode();
      if (FFiltre) FFiltre(c);
      if (c != 0) ++colles;
    }
    // The selection is replaced, so it does not count. With a maximum of 10, a text of 8 with 3
    // selected and 6 characters kept from the clipboard gives 8 - 3 + 6 = 11, and the paste is
    // refused.
    const std::int32_t longueur = static_cast<std::int32_t>(text().size() - selectedText().size()) + colles;
    if (longueur > maxLength())
    {
      AEvent->accept();
      RefuserCollage(*this, Format(LoadResString(Saisies_RS_CollageTropLong_DD), {colles, maxLength()}));
      return;
    }
  }
  // Validation comes before the character filter, so a filter cannot swallow Enter, Tab or Escape.
  if (GererToucheSaisie(*this, AEvent, text().isEmpty())) return;
  const QString texte = AEvent->text();
  // Only one printable character without Ctrl, Alt or Meta goes through the filter here; editing
  // keys and shortcuts reach the edit unchanged.
  const bool caractere = FFiltre && texte.size() == 1 && texte.at(0).isPrint() &&
                         !(AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (caractere)
  {
    char16_t c = texte.at(0).unicode();
    FFiltre(c);
    if (c == 0)
    {
      AEvent->accept();
      return;
    }
    if (c != texte.at(0).unicode())
    {
      // The replacement is sent as a key press of its own, so the edit treats it as typed: it
      // replaces the selection, obeys the maximum length and can be undone.
      QKeyEvent remplace(AEvent->type(), AEvent->key(), AEvent->modifiers(), QString(QChar(c)));
      TKVEdit::keyPressEvent(&remplace);
      AEvent->accept();
      return;
    }
  }
  TKVEdit::keyPressEvent(AEvent);
  // Enter and Tab not validating stay here all the same.
  AEvent->accept();
}

void TChampsSaisieSimple::focusOutEvent(QFocusEvent* AEvent)
{
  TKVEdit::focusOutEvent(AEvent);
  NoterPerteFocus(AEvent);
}

TChampsSaisieEntier::TChampsSaisieEntier(QWidget* AParent) : TKVEditEntier(AParent)
{
  PreparerChamp(*this);
}

void TChampsSaisieEntier::keyPressEvent(QKeyEvent* AEvent)
{
  // An empty or blank clipboard leaves colle empty, and the key then follows the normal path
  // below.
  if (const QString colle = AEvent->matches(QKeySequence::Paste) ? QGuiApplication::clipboard()->text().trimmed() : QString();
      !colle.isEmpty())
  {
    // The text the paste would give is built on a copy, so a refusal leaves the field as it was.
    // Pasting "80" at the end of "80" is judged as "8080", not as "80".
    QString resultat = text();
    const int debut = hasSelectedText() ? selectionStart() : cursorPosition();
    if (hasSelectedText()) resultat.remove(debut, selectedText().size());
    resultat.insert(debut, colle);
    const std::string r = resultat.toStdString();
    // More digits than the bounds have is out of them, however many (past what an integer holds).
    const bool tropLong =
        AvecBornes() && r.size() > std::max(std::to_string(Min()).size(), std::to_string(Max()).size());
    // The longer of the two bounds sets the limit, as a negative minimum may have more characters
    // than the maximum. With 1..65535, "655350" is too long at 6 characters; "99999" passes this
    // length test, and the range itself is checked when the input ends.
    if (!TexteValide(r) || tropLong || !LongueurCorrecte(r))
    {
      AEvent->accept();
      // The bounds message is used when the result reads as a number and bounds exist; otherwise
      // the paste is reported as not numeric.
      RefuserCollage(*this, TexteValide(r) && AvecBornes() ? Format(LoadResString(Saisies_RS_ErreurMinMaxEntier), {Min(), Max()})
                                                           : LoadResString(Saisies_RS_CollageNonNumerique));
      return;
    }
    // Without the blanks around it, which the edit would take for no number.
    insert(colle);
    AEvent->accept();
    return;
  }
  if (GererToucheSaisie(*this, AEvent, text().isEmpty())) return;
  TKVEditEntier::keyPressEvent(AEvent);
}

void TChampsSaisieEntier::focusOutEvent(QFocusEvent* AEvent)
{
  TKVEditEntier::focusOutEvent(AEvent);
  NoterPerteFocus(AEvent);
}

// --- shared machinery --------------------------------------------------------------------

namespace saisies_en_place
{
// Gives null for a null parent as well as for a widget that is not a list, so callers need no test
// of their own.
TKovalinListe* ListeDe(QWidget* AParent) { return dynamic_cast<TKovalinListe*>(AParent); }

bool EstEnCreation(TKovalinListe* AListe) { return AListe && AListe->ActionPointeur() == 4; }

void PoserChamp(QWidget& AChamp, QWidget* AParent, const TRect& ARect)
{
  TRect r = ARect;
  if (TKovalinListe* liste = ListeDe(AParent)) r = liste->AjusterRectSurCellule(ARect);
  // Qt keeps setGeometry within the widget's minimum and maximum height; fixing the height first
  // makes the rectangle's own height hold. Negative sizes become 0.
  AChamp.setFixedHeight(std::max(0, r.Height()));
  AChamp.setGeometry(r.Left, r.Top, std::max(0, r.Width()), std::max(0, r.Height()));
  AChamp.show();
  AChamp.raise();
  // Asked for only once the field is shown, as a hidden widget cannot take the keyboard focus.
  // Without the focus it would receive no key and no loss of focus to end the input.
  if (AChamp.isVisible() && AChamp.isEnabled() && AChamp.focusPolicy() != Qt::NoFocus) AChamp.setFocus(Qt::OtherFocusReason);
}

void TerminerPlacement(QWidget* AParent)
{
  if (TKovalinListe* liste = ListeDe(AParent)) liste->TerminerPlacementSaisie();
}

TApercuSuspendu::TApercuSuspendu(QWidget* AParent)
    : FForme(AParent ? dynamic_cast<TKVCustomForm*>(AParent->window()) : nullptr)
{
  // Without a parent, or when its window is not a TKVCustomForm, there is nothing to suspend and
  // the destructor does nothing either.
  if (!FForme) return;
  FAvant = FForme->KeyPreview();
  FForme->SetKeyPreview(false);
}

TApercuSuspendu::~TApercuSuspendu()
{
  // The form may have been destroyed during the input, in which case FForme is null.
  if (FForme) FForme->SetKeyPreview(FAvant);
}

void TraiterUnMessage(const QPointer<QWidget>& AChamp)
{
  if (!AChamp)
  {
    TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
    return;
  }
  try
  {
    const TRemonteeExceptionsEvenements remontee;
    QEventLoop boucle;
    // Blocks until an event arrives, so the callers' loops do not spin while the user is idle.
    boucle.processEvents(QEventLoop::WaitForMoreEvents);
  }
  catch (const Exception& E)
  {
    // The state is set before the error is displayed: a focus lost to that display then finds no
    // input in progress and cannot turn the error into a validation.
    TSingletonGestionSaisies::SetEtatSaisie(esError);
    GererExceptionApplication(nullptr, E, "Saisies");
  }
  catch (const std::exception& e)
  {
    TSingletonGestionSaisies::SetEtatSaisie(esError);
    try
    {
      // Turned into an Exception and caught at once, so the display receives the same type as in
      // the branch above.
      throw Exception(e.what());
    }
    catch (const Exception& E)
    {
      GererExceptionApplication(nullptr, E, "Saisies");
    }
  }
  // Its parent went away with the field: nothing left to enter.
  if (!AChamp && TSingletonGestionSaisies::EtatSaisie() == esInit)
    TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
}
}  // namespace saisies_en_place

void SignalerSaisieIncorrecte(const std::string& ATexte)
{
  // Option 1: shown at once, not stacked.
  AfficherMessageSimple(ATexte, LoadResString(Saisies_RS_TitreEntreeInvalide), GMS_Erreur, BMS_Ok, 1);
}

// --- open operations -----------------------------------------------------------------------

bool OuvrirSaisie(QWidget* AParent, const TRect& ARect, std::int32_t AMaxLength, bool AAutoSelect, bool AObligatoire,
                  const TypeFonctionToucheValidation& AFonctionTouche, TypeToucheDeValidation& AToucheValidation,
                  std::string& ATexte, const TypeProcKeyOverride& AFiltre, bool AAnnulerSiInchange)
{
  // Locals are destroyed in reverse order: the field is unregistered and freed first, and only
  // then does the form get its key preview back.
  const saisies_en_place::TApercuSuspendu apercu(AParent);
  auto* champ = new TChampsSaisieSimple(AParent);
  TLiberationChamp liberation{champ, AParent};
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(champ);
  champ->SetMaxLength(AMaxLength);
  champ->setText(QString::fromStdString(ATexte));
  champ->SetObligatoire(AObligatoire);
  champ->SetFonctionTouche(AFonctionTouche ? AFonctionTouche : TypeFonctionToucheValidation(ToucheValidationRetourTab));
  champ->SetFiltre(AFiltre);
  saisies_en_place::PoserChamp(*champ, AParent, ARect);
  if (AAutoSelect)
    champ->selectAll();
  else
    champ->setCursorPosition(champ->text().size());

  // The field is a child of AParent and dies with it; this pointer is how the loop and the code
  // after it find out.
  QPointer<QWidget> garde(champ);
  while (EtatCourant() == esInit) saisies_en_place::TraiterUnMessage(garde);
  // The parent's destruction already freed the field. Clearing Champ prevents a second delete, and
  // ATexte keeps its old value.
  if (!garde)
  {
    liberation.Champ = nullptr;
    AToucheValidation = tvAucune;
    return false;
  }
  const std::string texte = champ->text().toStdString();
  champ->hide();
  AToucheValidation = champ->ToucheValidation();

  // With AAnnulerSiInchange, clicking elsewhere on an unchanged "abc" becomes esAnnulation and
  // returns false, while Enter on the same text returns true. The corrected state stays in the
  // singleton after the return.
  if (ValideParSortie(EtatCourant()))
  {
    if (texte.empty() && AObligatoire)
      TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
    else if (AAnnulerSiInchange && texte == ATexte)
      TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
  }
  if (!AvecValeur(EtatCourant())) return false;
  ATexte = texte;
  return true;
}

bool OuvrirSaisieSurControle(IControleFacadeEdition* AControle, std::int32_t AMaxLength, bool AAutoSelect,
                             bool AObligatoire, const TypeFonctionToucheValidation& AFonctionTouche,
                             TypeToucheDeValidation& AToucheValidation, std::string& ATexte,
                             const TypeProcKeyOverride& AFiltre)
{
  // Set before the early returns, so the caller does not read a key left from an earlier input.
  AToucheValidation = tvAucune;
  if (TSingletonGestionSaisies::SortirSiEnSaisie(false)) return false;
  // The field needs a widget as its parent, so a control that is not a QWidget is refused.
  auto* widget = dynamic_cast<QWidget*>(AControle);
  if (!widget) return false;
  return OuvrirSaisie(widget, AControle->GetRectTexte(), AMaxLength, AAutoSelect, AObligatoire, AFonctionTouche,
                      AToucheValidation, ATexte, AFiltre, true);
}

bool OuvrirSaisieSurCellule(TKovalinListe* AListe, std::int32_t ACol, std::int32_t ARow, std::int32_t AMaxLength,
                            bool AAutoSelect, bool AObligatoire, const TypeFonctionToucheValidation& AFonctionTouche,
                            TypeToucheDeValidation& AToucheValidation, std::string& ATexte,
                            const TypeProcKeyOverride& AFiltre)
{
  // AListe must not be null: it is used here without a test.
  const TRect rect = AListe->CellRect(ACol, ARow);
  const bool creation = saisies_en_place::EstEnCreation(AListe);
  const TypeFonctionToucheValidation fonction =
      creation ? TypeFonctionToucheValidation(ToucheValidationCreation) : AFonctionTouche;
  return OuvrirSaisie(AListe, rect, AMaxLength, AAutoSelect, AObligatoire, fonction, AToucheValidation, ATexte,
                      AFiltre, !creation);
}

bool OuvrirSaisieEntier(QWidget* AParent, const TRect& ARect, bool AAutoriserNegatif, std::int32_t AMin,
                        std::int32_t AMax, bool AAutoSelect, bool AObligatoire,
                        const TypeFonctionToucheValidation& AFonctionTouche, TypeToucheDeValidation& AToucheValidation,
                        std::int32_t& AValeur, bool& AVide, bool AAutoriserVide, bool AValeurIndefinie,
                        const std::string& AMessageErreur, bool AAnnulerSiInchange)
{
  const saisies_en_place::TApercuSuspendu apercu(AParent);
  auto* champ = new TChampsSaisieEntier(AParent);
  TLiberationChamp liberation{champ, AParent};
  TSingletonGestionSaisies::AffecterControleDynamiqueSaisie(champ);
  champ->SetZeroSiVide(AAutoriserVide);
  champ->SetBornes(AAutoriserNegatif, AMin, AMax);
  if (AValeurIndefinie)
    champ->AfficherTexteSpecial();
  else if (AAutoriserVide && AVide)
    champ->setText(QString());
  else
    champ->SetValeur(AValeur);
  // Read back from the edit rather than built from AValeur, so a refusal restores exactly what was
  // first shown, including an empty or special text.
  const QString initial = champ->text();
  champ->SetObligatoire(AObligatoire);
  champ->SetFonctionTouche(AFonctionTouche ? AFonctionTouche : TypeFonctionToucheValidation(ToucheValidationRetourTab));
  // With an empty rectangle the field is neither shown nor focused, but it stays registered and
  // the loop still runs until the state changes.
  if (ARect.Width() <= 0 || ARect.Height() <= 0)
    champ->hide();
  else
    saisies_en_place::PoserChamp(*champ, AParent, ARect);
  if (AAutoSelect) champ->selectAll();

  QPointer<QWidget> garde(champ);
  // In a do-while, continue jumps to the condition at the bottom: esInit waits for the next event,
  // whereas a cancellation or an error leaves the loop.
  do
  {
    saisies_en_place::TraiterUnMessage(garde);
    if (!garde) break;
    const TEtatSaisie etat = EtatCourant();
    // An error ends the input as it is: only a value typed is checked here.
    if (etat == esInit || etat == esAnnulation || etat == esError) continue;
    // The special text still being there means that no number was typed, so the input is
    // cancelled. A value within bounds keeps its state, which ends the loop. Out of bounds, a
    // request to leave cancels without a message, since reopening the field would hold up that
    // request.
    if (champ->EstTexteSpecial())
      TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
    else if (champ->DansBornes())
      ;
    else if (etat == esValidationParSortirSiEnSaisie)
      TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
    else
    {
      SignalerSaisieIncorrecte(AMessageErreur.empty()
                                   ? Format(LoadResString(Saisies_RS_ErreurMinMaxEntier), {AMin, AMax})
                                   : AMessageErreur);
      // The field may have been destroyed while the message was open, hence the new test. If it
      // cannot get the focus back, the input is cancelled instead of waiting with no focus to
      // lose. With 1..65535, 70000 and Enter show the message, then the initial text returns
      // selected and the state goes back to esInit.
      if (garde && champ->FocusDansLeChamp(*champ))
      {
        champ->setText(initial);
        TSingletonGestionSaisies::SetEtatSaisie(esInit);
        champ->selectAll();
      }
      else
        TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
    }
  } while (EtatCourant() == esInit && garde);
  if (!garde)
  {
    liberation.Champ = nullptr;
    AToucheValidation = tvAucune;
    return false;
  }
  // Read before hiding: the edit rewrites its text from its value when it loses the focus.
  const std::int32_t valeur = champ->Valeur();
  const bool vide = champ->EstVide();
  champ->hide();
  AToucheValidation = champ->ToucheValidation();

  // As for texts, these cancellations concern an exit without a validating key: leaving 8080
  // unchanged by a click returns false when AAnnulerSiInchange is set, but Enter returns true.
  if (ValideParSortie(EtatCourant()))
  {
    if (vide && AObligatoire)
      TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
    else if (AAnnulerSiInchange && valeur == AValeur)
      TSingletonGestionSaisies::SetEtatSaisie(esAnnulation);
  }
  if (!AvecValeur(EtatCourant())) return false;
  // Both outputs are written only on success; after a refusal or a cancellation the caller still
  // has its own values.
  AValeur = valeur;
  AVide = vide;
  return true;
}

bool OuvrirSaisieEntierSimple(QWidget* AParent, const TRect& ARect, bool AAutoriserNegatif, std::int32_t AMin,
                              std::int32_t AMax, bool AAutoSelect, bool AObligatoire,
                              const TypeFonctionToucheValidation& AFonctionTouche,
                              TypeToucheDeValidation& AToucheValidation, std::int32_t& AValeur, bool AValeurIndefinie,
                              const std::string& AMessageErreur, bool AAnnulerSiInchange)
{
  // A placeholder for the AVide argument: it is not read at opening because AAutoriserVide is
  // false, and what comes back in it is dropped.
  bool vide = false;
  return OuvrirSaisieEntier(AParent, ARect, AAutoriserNegatif, AMin, AMax, AAutoSelect, AObligatoire, AFonctionTouche,
                            AToucheValidation, AValeur, vide, false, AValeurIndefinie, AMessageErreur,
                            AAnnulerSiInchange);
}
