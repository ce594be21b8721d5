// The spin edit: a numeric edit with two arrow buttons at its right that step its value,
// repeating while held.
#pragma once

#include <cstdint>
#include <functional>

#include <QWidget>

#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVNumericEdit.h"

// Adds no behaviour of its own to the flat button. One class serves for both arrows, which
// TKVSpinEdit::Pas tells apart by comparing pointers.
class TFlatHelper : public TKVFlatBoutonImage
{
  KV_CLASSE(TFlatHelper, TKVFlatBoutonImage)
  using TKVFlatBoutonImage::TKVFlatBoutonImage;
};

// The value, limits and format live in the inner edit and the accessors below only forward to it,
// so there is no second copy to keep in step. The three child widgets are created with this
// control as parent, and Qt deletes them with it.
class TKVSpinEdit : public QWidget, public TKVControle
{
  KV_CLASSE(TKVSpinEdit, TKVControle)
  using TKeyEvent = std::function<void(TObject* ASender, int& AKey, Qt::KeyboardModifiers AShift)>;

  explicit TKVSpinEdit(QWidget* AParent = nullptr);
  ~TKVSpinEdit() override;

  TKVSpinNumericEdit* Edit() const { return FEdit; }
  TFlatHelper* UpButton() const { return FUpButton; }
  TFlatHelper* DownButton() const { return FDownButton; }

  double MinValue() const { return FEdit->MinValue(); }
  void SetMinValue(double AValeur) { FEdit->SetMinValue(AValeur); }
  double MaxValue() const { return FEdit->MaxValue(); }
  void SetMaxValue(double AValeur) { FEdit->SetMaxValue(AValeur); }
  double Value() const { return FEdit->GetValue(); }
  void SetValue(double AValeur) { FEdit->SetValue(AValeur); }
  // The constructor sets it to 0, so a caller has to set it before the arrows change the value.
  double Increment() const { return FEdit->Increment(); }
  void SetIncrement(double AValeur) { FEdit->SetIncrement(AValeur); }
  TypeValueType ValueType() const { return FEdit->ValueType(); }
  void SetValueType(TypeValueType AType) { FEdit->SetValueType(AType); }
  TypePrecision Decimal() const { return FEdit->Decimal(); }
  void SetDecimal(TypePrecision ADecimal) { FEdit->SetDecimal(ADecimal); }
  std::int32_t MaxLength() const { return FEdit->MaxLength(); }
  void SetMaxLength(std::int32_t AValeur) { FEdit->SetMaxLength(AValeur); }
  bool ReadOnly() const { return FEdit->ReadOnly(); }
  void SetReadOnly(bool AValeur) { FEdit->SetReadOnly(AValeur); }

  // The change, enter and exit events give the inner edit as sender, not this control.
  void SetOnChange(TNotifyEvent AEvenement) { FOnChange = std::move(AEvenement); }
  void SetOnEditEnter(TNotifyEvent AEvenement) { FOnEditEnter = std::move(AEvenement); }
  void SetOnEditExit(TNotifyEvent AEvenement) { FOnEditExit = std::move(AEvenement); }
  // The key is passed by reference: setting it to 0 stops the event before the edit handles it.
  void SetOnEditKeyDown(TKeyEvent AEvenement) { FOnEditKeyDown = std::move(AEvenement); }
  void SetOnEditKeyUp(TKeyEvent AEvenement) { FOnEditKeyUp = std::move(AEvenement); }
  // The sender is the button after a click, but this control when the step came from the edit's
  // keys or wheel; a handler must not assume one type.
  void SetOnUpButtonClick(TNotifyEvent AEvenement) { FOnUpButtonClick = std::move(AEvenement); }
  void SetOnDownButtonClick(TNotifyEvent AEvenement) { FOnDownButtonClick = std::move(AEvenement); }

  // Focuses the inner edit when it can take the focus.
  bool DonnerFocusEdition();
  // Escape, Enter or Tab reached the inner edit; nothing here.
  virtual void ToucheValidation(int AKey);
  // The buttons at the right, the edit on the rest.
  void Disposer();

protected:
  // Watches the edit for its key events and the buttons for the mouse release that returns the
  // focus.
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void focusInEvent(QFocusEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;

private:
  // Steps by the increment, up for FUpButton and down for any other pointer, and keeps the text
  // cursor in place as far as the new text allows.
  void Pas(TFlatHelper* ABouton);

  TKVSpinNumericEdit* FEdit;
  TFlatHelper* FUpButton;
  TFlatHelper* FDownButton;
  // True while Disposer runs, because its own resize can call it again.
  bool FEnDisposition = false;
  TNotifyEvent FOnChange, FOnEditEnter, FOnEditExit, FOnUpButtonClick, FOnDownButtonClick;
  TKeyEvent FOnEditKeyDown, FOnEditKeyUp;
};
