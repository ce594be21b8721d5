/*
 * Joins a numeric edit and two stacked arrow buttons into one control, in which the inner edit
 * alone holds the value, bounds and increment. A button click goes through Pas, which steps the
 * edit and then raises the up or down event; steps made in the edit itself raise the same events.
 * Keys pass eventFilter first, then TKVSpinNumericEdit::keyPressEvent, which reports the closing
 * keys to ToucheValidation. Focus received by the control or left by a button click is handed to
 * the edit.
 */
#include "console/ui/controls/KVSpinEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDPI.h"

KV_CLASSE_IMPL(TFlatHelper)
KV_CLASSE_IMPL(TKVSpinEdit)

void TKVSpinNumericEdit::keyPressEvent(QKeyEvent* AEvent)
{
  // The cast yields null when the direct parent is not a TKVSpinEdit, and the key is then handled
  // as in a plain numeric edit.
  const int touche = AEvent->key();
  if (touche == Qt::Key_Escape || touche == Qt::Key_Return || touche == Qt::Key_Enter || touche == Qt::Key_Tab)
    if (auto* spin = dynamic_cast<TKVSpinEdit*>(parentWidget())) spin->ToucheValidation(touche);
  TKVNumericEdit::keyPressEvent(AEvent);
}

TKVSpinEdit::TKVSpinEdit(QWidget* AParent)
    : QWidget(AParent), TKVControle(this), FEdit(new TKVSpinNumericEdit(this)), FUpButton(new TFlatHelper(this)),
      FDownButton(new TFlatHelper(this))
{
  PreparerControleSkinTailleDefaut(this, TousStyleElements);
  // The outer widget takes focus by click only, to pass it on in focusInEvent; Tab reaches the
  // inner edit.
  setFocusPolicy(Qt::ClickFocus);
  // Until SetIncrement is called a button step adds 0, yet Pas still raises its event, so the
  // buttons can serve as plain up and down commands.
  FEdit->SetIncrement(0);
  FEdit->SetAutoSize(false);
  FEdit->setFocusPolicy(Qt::StrongFocus);
  // The handlers test the members when they run, so events assigned after construction are seen
  // and empty ones are skipped.
  FEdit->SetOnChange([this](TObject*) {
    if (FOnChange) FOnChange(FEdit);
  });
  FEdit->SetOnEnter([this](TObject*) {
    if (FOnEditEnter) FOnEditEnter(FEdit);
  });
  FEdit->SetOnExit([this](TObject*) {
    if (FOnEditExit) FOnEditExit(FEdit);
  });
  // The edit's own steps (keys, wheel) are the buttons' events too.
  FEdit->SetOnValueUp([this](TObject*) {
    if (FOnUpButtonClick) FOnUpButtonClick(this);
  });
  FEdit->SetOnValueDown([this](TObject*) {
    if (FOnDownButtonClick) FOnDownButtonClick(this);
  });
  FEdit->installEventFilter(this);
  for (TFlatHelper* b : {FUpButton, FDownButton})
  {
    b->SetAutosize(false);
    b->SetPicto(b == FUpButton ? 0xF077 : 0xF078, clNone);
    b->SetOnClick([this, b](TObject*) { Pas(b); });
    b->SetTabStop(false);
    b->SetVantorFontRatio(rGrand);
    b->SetAutoRepeat(true);
    b->installEventFilter(this);
  }
  Disposer();
}

TKVSpinEdit::~TKVSpinEdit() { CommencerDestruction(); }

void TKVSpinEdit::ToucheValidation(int) {}

bool TKVSpinEdit::DonnerFocusEdition() { return DonnerFocusSiPossible(FEdit); }

void TKVSpinEdit::Pas(TFlatHelper* ABouton)
{
  const bool monter = ABouton == FUpButton;
  // With a value of 2 and an increment of 0.5, the down button asks for 1.5.
  const double delta = monter ? FEdit->Increment() : -FEdit->Increment();
  const TNotifyEvent& evenement = monter ? FOnUpButtonClick : FOnDownButtonClick;
  const double v = FEdit->GetValue();
  const int curseur = FEdit->cursorPosition();
  FEdit->SetValue(v + delta);
  // The new text can be shorter: going from "10" to "9", a cursor at 2 is brought back to 1.
  FEdit->setCursorPosition(std::min<int>(curseur, FEdit->text().size()));
  // Only a step the edit took as it was (not clamped, not refused).
  if (FEdit->GetValue() == v + delta && evenement) evenement(ABouton);
}

void TKVSpinEdit::Disposer()
{
  // The resize below can come back here through resizeEvent; the flag stops that nested call.
  if (FEnDisposition) return;
  FEnDisposition = true;
  // The standard height of the library's inputs.
  if (height() != HauteurStandardDPI()) resize(width(), HauteurStandardDPI());
  // At a height of 22 the buttons are 16 wide (66 / 4, truncated) and 11 high; a control 100 wide
  // leaves 84 to the edit.
  const int b = height() * 3 / 4;
  FUpButton->setGeometry(width() - b, 0, b, height() / 2);
  FDownButton->setGeometry(width() - b, FUpButton->height(), b, height() / 2);
  FEdit->setGeometry(0, 0, std::max(0, width() - b), FEdit->height());
  FEnDisposition = false;
}

bool TKVSpinEdit::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FEdit)
  {
    if (AEvenement->type() == QEvent::KeyPress || AEvenement->type() == QEvent::KeyRelease)
    {
      auto* e = static_cast<QKeyEvent*>(AEvenement);
      int touche = e->key();
      const TKeyEvent& evenement = AEvenement->type() == QEvent::KeyPress ? FOnEditKeyDown : FOnEditKeyUp;
      if (evenement)
      {
        evenement(FEdit, touche, e->modifiers());
        // A handler that sets the key to 0 swallows the event, so neither the edit nor
        // ToucheValidation sees it. Other values written to the key are ignored, since the event
        // itself is not altered.
        if (touche == 0) return true;
      }
    }
  }
  else if (AEvenement->type() == QEvent::MouseButtonRelease)
    // The buttons never keep the focus: it goes back to the edit.
    QMetaObject::invokeMethod(this, [this] { DonnerFocusEdition(); }, Qt::QueuedConnection);
  return QWidget::eventFilter(AObjet, AEvenement);
}

void TKVSpinEdit::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  Disposer();
}

void TKVSpinEdit::changeEvent(QEvent* AEvenement)
{
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange)
  {
    // This overwrites an enabled state set separately on one of the three children.
    FUpButton->setEnabled(isEnabled());
    FDownButton->setEnabled(isEnabled());
    FEdit->setEnabled(isEnabled());
  }
  else if (AEvenement->type() == QEvent::ScreenChangeInternal)
    Disposer();
}

void TKVSpinEdit::focusInEvent(QFocusEvent* AEvenement)
{
  QWidget::focusInEvent(AEvenement);
  DonnerFocusEdition();
}

void TKVSpinEdit::mousePressEvent(QMouseEvent* AEvenement)
{
  QWidget::mousePressEvent(AEvenement);
  DonnerFocusEdition();
}
