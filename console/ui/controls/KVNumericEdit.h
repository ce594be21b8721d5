// The numeric edit: one value of four kinds (whole number, decimal, hours, time of day)
// that filters the keys typed, repairs its text as the user types, clamps the value into
// its range and steps it with the arrow and page keys and the wheel. Every refused input
// is explained in the edit's tip; nothing raises. Hours and times are stored as hours
// plus minutes / 100 (1 h 30 is 1.30).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QString>

#include "console/ui/controls/KVComCtrls.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVComCtrls_RS_IntegerCharMinus, "Seuls les chiffres et le signe - sont autorisés")
KV_RESOURCESTRING(KVComCtrls_RS_IntegerChar, "Seuls les chiffres sont autorisés")
KV_RESOURCESTRING(KVComCtrls_RS_NumbersAndChars, "Seuls les chiffres et les caractères \"%s\" sont autorisés")
KV_RESOURCESTRING(KVComCtrls_RS_HoursValue, "Les valeurs saisies ne doivent pas dépasser %d%s%d")
KV_RESOURCESTRING(KVComCtrls_RS_BadRangeValue, "Les valeurs saisies doivent être comprises entre %s et %s")
KV_RESOURCESTRING(KVComCtrls_RS_TimePrecision, "Le nombre de minutes est limité à 59")
KV_RESOURCESTRING(KVComCtrls_RS_ValuePrecision, "La partie fractionnaire est limitée à %d chiffres")

enum TypeValueType : std::uint8_t { vtInteger, vtFloat, vtHours, vtTime };
using TypePrecision = std::uint8_t;  // 0..15

class TKVNumericEdit : public TKVCustomEdit
{
  KV_CLASSE(TKVNumericEdit, TKVCustomEdit)
  enum TInputError : std::uint8_t { ieBadChar = 1, ieBadRange = 2, ieDoublePrecision = 4 };
  using TInputErrors = std::uint8_t;
  using TInputErrorsProc = std::function<void(TKVNumericEdit* ASender, TInputErrors AErrors, std::string& AErrorsText)>;

  explicit TKVNumericEdit(QWidget* AParent = nullptr);
  ~TKVNumericEdit() override;

  double MinValue() const { return FMinValue; }
  void SetMinValue(double AValeur);
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double AValeur);
  // The stored value clamped into the bounds; when empty, 0 for the time kinds, MinValue
  // for the others.
  double GetValue() const;
  void SetValue(double AValeur);
  // SetValue without the change event.
  void SetValueSilently(double AValeur);
  // NaN: the field is empty.
  double ValeurStockee() const { return FValeur; }
  // Of a time value; 0 for the other kinds and for an empty field.
  std::int32_t Hours() const;
  std::int32_t Minutes() const;
  void SetHours(std::int32_t AHeures);
  void SetMinutes(std::int32_t AMinutes);
  char16_t CustomSeparator() const { return FCustomSeparator; }
  void SetCustomSeparator(char16_t ASeparateur);
  TypeValueType ValueType() const { return FValueType; }
  void SetValueType(TypeValueType AType);
  TypePrecision Decimal() const { return FDecimal; }
  void SetDecimal(TypePrecision ADecimal);
  bool ShowDigits() const { return FShowDigits; }
  void SetShowDigits(bool AValeur);
  bool SupportUpDownKeys() const { return FSupportUpDownKeys; }
  void SetSupportUpDownKeys(bool AValeur) { FSupportUpDownKeys = AValeur; }
  bool SupportUpDownWheel() const { return FSupportUpDownWheel; }
  void SetSupportUpDownWheel(bool AValeur) { FSupportUpDownWheel = AValeur; }
  double Increment() const { return FIncrement; }
  void SetIncrement(double AValeur) { FIncrement = AValeur; }
  double LargeIncrement() const { return FLargeIncrement; }
  void SetLargeIncrement(double AValeur) { FLargeIncrement = AValeur; }
  const std::string& UnitText() const { return FUnitText; }
  void SetUnitText(const std::string& AUnite);
  bool AutoSizeLargeur() const { return FAutoSize; }
  void SetAutoSize(bool AValeur);
  std::int32_t IntDigits() const { return FIntDigits; }

  void SetOnInputErrors(TInputErrorsProc AEvenement) { FOnInputErrors = std::move(AEvenement); }
  void SetOnValueUp(TNotifyEvent AEvenement) { FOnValueUp = std::move(AEvenement); }
  void SetOnValueDown(TNotifyEvent AEvenement) { FOnValueDown = std::move(AEvenement); }
  void SetOnChange(TNotifyEvent AEvenement) { FOnChange = std::move(AEvenement); }
  const TNotifyEvent& OnChange() const { return FOnChange; }

  bool HasNoBounds() const { return FMinValue == 0 && FMaxValue == 0; }
  bool AllowsNegative() const { return HasNoBounds() || FMinValue < 0; }
  // The separator shown: CustomSeparator, else the locale's decimal one (vtFloat) or time
  // one (hours, time); none for whole numbers.
  char16_t Separator() const;
  // The first Separator read as the locale's decimal separator; false (ParseValue: an
  // error) when the text is no number.
  bool TryParseValue(const QString& ATexte, double& AValeur) const;
  double ParseValue(const QString& ATexte) const;
  QString FormatValue(double AValeur) const;
  // The text of the errors, one line each (bad character, range, precision), as the tip shows it.
  std::string TexteErreurs(TInputErrors AErreurs) const;
  void ReportInputErrors(TInputErrors AErreurs);
  // The step the keys and the wheel use where the caret stands.
  double PasCourant() const;
  // Steps the value up or down as the keys do; false when the text is no number.
  bool Pas(bool AMonter, double APas);

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;

private:
  bool EstTemps() const { return FValueType == vtHours || FValueType == vtTime; }
  bool EstSeparateur(QChar ACaractere) const;
  void ApplyValue(double AValeur);
  void AppliquerCible(double ACible);
  void Reformater();
  void Recalculer();
  void AjusterLargeur();
  void RemplacerTexte(const QString& ATexte, int ACurseur, int ASelection);
  // False: the key is eaten.
  bool FiltrerCaractere(char16_t ACaractere);

  double FValeur = 0;
  double FMinValue = 0, FMaxValue = 0;
  TypeValueType FValueType = vtInteger;
  TypePrecision FDecimal = 2;
  bool FShowDigits = false;
  bool FSupportUpDownKeys = true, FSupportUpDownWheel = true;
  double FIncrement = 1.0, FLargeIncrement = 10.0;
  char16_t FCustomSeparator = 0;
  std::string FUnitText;
  std::int32_t FIntDigits = 9;
  bool FAutoSize = true;
  bool FMiseAJour = false;
  bool FRapportPendantFrappe = false;
  std::string FDernierRapport;
  TInputErrorsProc FOnInputErrors;
  TNotifyEvent FOnValueUp, FOnValueDown, FOnChange;
};

// The numeric edit of the spin edit.
class TKVSpinNumericEdit : public TKVNumericEdit
{
  KV_CLASSE(TKVSpinNumericEdit, TKVNumericEdit)
  using TKVNumericEdit::TKVNumericEdit;

protected:
  void keyPressEvent(QKeyEvent* AEvent) override;
};
