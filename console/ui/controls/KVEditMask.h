// The masked edit and the password edit, on the skinned edit: the masked edit takes the
// class library's mask syntax (translated once into Qt's input mask), shows a side button,
// the edit's tip, checks its input when left (modified and incomplete, it beeps, takes the
// focus back and raises EDBEditError, shown as a plain message) and lets its owner decide
// on Enter; the
// password edit hides its text and shows it while its button is held, or clears it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/ui/controls/KVComCtrls.h"
#include "framework/core/Exceptions.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(Vcl_Consts_RS_SMaskEditErr,
                  "Valeur d'entrée incorrecte. Utilisez la touche Echap pour abandonner les modifications")

// The mask's error, raised when a masked field is left incomplete.
KV_EXCEPTION_SIMPLE(EDBEditError, Exception)

// The class library's mask ("!90\/90\/0000;1;0": '0' digit required, '9' digit optional,
// 'L'/'l' letter, 'A'/'a' letter or digit, 'C'/'c' any character, '#' digit or sign,
// '>' '<' '<>' case, '\' next literal, '/' ':' the date and time separators, '!' and '_'
// layout marks; then ";" whether literals are kept and ";" the blank character) as Qt's
// input mask. AConserveLitteraux receives the second field (true when absent), AInverse
// whether the mask holds '!' (a text shorter than the mask fills its places from the end).
std::string ConvertirMasque(const std::string& AMasque, char ASeparateurDate, char ASeparateurHeure,
                            bool* AConserveLitteraux = nullptr, bool* AInverse = nullptr);

class TKVCustomMaskEdit : public TKVCustomEdit
{
  KV_CLASSE(TKVCustomMaskEdit, TKVCustomEdit)
  using TValidateEvent = std::function<void(TObject* ASender, bool& AValid)>;
  using TEnterKeyEvent = std::function<void(TObject* ASender, std::int32_t& AAction)>;

  explicit TKVCustomMaskEdit(QWidget* AParent = nullptr);
  ~TKVCustomMaskEdit() override;

  const std::string& EditMask() const { return FEditMask; }
  void SetEditMask(const std::string& AMasque);
  // The text as the mask keeps it: literals only when its second field is not 0, an
  // unfilled place as a blank. Given without literals, the text fills the input places
  // in order, or from the end when the mask holds '!'.
  std::string Text() const;
  void SetText(const std::string& ATexte);
  // A pictogram-font glyph string as the side button (clNone: the theme's text colour).
  void SetButtonGlyph(const std::string& AGlyphes, TColor ACouleur);
  void SetButtonPicture(std::unique_ptr<TGraphic> AImage);
  bool BoutonTenu() const { return ZoneEnfoncee(); }

  void SetOnValidateEdit(TValidateEvent AEvenement) { FOnValidateEdit = std::move(AEvenement); }
  void SetOnEnterKey(TEnterKeyEvent AEvenement);
  void SetOnButtonClick(TNotifyEvent AEvenement) { FOnButtonClick = std::move(AEvenement); }
  void SetOnButtonUp(TNotifyEvent AEvenement) { FOnButtonUp = std::move(AEvenement); }

  virtual void ButtonClick();
  virtual void ButtonUp();
  virtual bool ButtonVisible() { return true; }
  // The check made when the field is left: the hook decides, else the mask.
  bool ValiderSaisie();
  // The first required place still blank, or -1.
  std::int32_t PremierePlaceIncomplete() const;

protected:
  void DoInfoZoneDown() override;
  void DoInfoZoneUp() override;
  bool InfoZoneActive() override { return ButtonVisible(); }
  void focusInEvent(QFocusEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;

private:
  // The mask's error: a beep, the focus and caret back on the field, then the exception.
  void ErreurMasque();

  std::string FEditMask;
  bool FConserveLitteraux = true;
  bool FInverse = false;
  QString FTexteEntree;
  TValidateEvent FOnValidateEdit;
  TEnterKeyEvent FOnEnterKey;
  TNotifyEvent FOnButtonClick, FOnButtonUp;
};

class TKVEditMask : public TKVCustomMaskEdit
{
  KV_CLASSE(TKVEditMask, TKVCustomMaskEdit)
  using TKVCustomMaskEdit::TKVCustomMaskEdit;
};

class TKVEditPassword : public TKVEdit
{
  KV_CLASSE(TKVEditPassword, TKVEdit)
  explicit TKVEditPassword(QWidget* AParent = nullptr);
  ~TKVEditPassword() override;

  char16_t PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char16_t ACaractere);
  // 0: held, the button shows the text; 1: the button clears it.
  std::int32_t ButtonMode() const { return FButtonMode; }
  void SetButtonMode(std::int32_t AMode);
  bool AvecBouton() const { return FAvecBouton; }
  void SetAvecBouton(bool AValeur);
  bool RevelerSiFocus() const { return FRevelerSiFocus; }
  void SetRevelerSiFocus(bool AValeur);
  bool Revele() const { return echoMode() == QLineEdit::Normal; }
  bool ButtonVisible() const;

protected:
  void DoInfoZoneDown() override;
  void DoInfoZoneUp() override;
  void focusInEvent(QFocusEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

private:
  void Appliquer(char16_t ACaractere);
  void MettreAJourBouton();

  char16_t FPasswordChar = u'*';
  char16_t FCaractereSauve = u'*';
  std::int32_t FButtonMode = 0;
  bool FAvecBouton = true;
  bool FRevelerSiFocus = false;
};
