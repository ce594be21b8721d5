// An edit that takes only an integer, optionally negative, whose length is bounded by the
// digits of its range, keeps an integer value in step with its text, and can show a
// special text for an undetermined value.
#pragma once

#include <cstdint>
#include <string>

#include <QLineEdit>

#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"

class TKVEditEntier : public QLineEdit, public TKVControle
{
  KV_CLASSE(TKVEditEntier, TKVControle)
  explicit TKVEditEntier(QWidget* AParent = nullptr);
  ~TKVEditEntier() override;

  bool EstVide() const { return text().isEmpty(); }
  std::int32_t Valeur() const { return FValeur; }
  // The text becomes the value's decimal form.
  void SetValeur(std::int32_t AValeur);
  // AMin >= 0 with an active range refuses negatives whatever ANegatifAutorise says.
  void SetBornes(bool ANegatifAutorise, std::int32_t AMin, std::int32_t AMax);
  bool NegatifAutorise() const { return FNegatifAutorise; }
  std::int32_t Min() const { return FMin; }
  std::int32_t Max() const { return FMax; }
  bool AvecBornes() const { return FMin != FMax; }
  bool DansBornes() const;

  const std::string& TexteSpecial() const { return FTexteSpecial; }
  void SetTexteSpecial(const std::string& ATexte) { FTexteSpecial = ATexte; }
  // The special text shown (AText first kept when given); the value reads 0.
  void AfficherTexteSpecial();
  void AfficherTexteSpecial(const std::string& AText);
  bool EstTexteSpecial() const;
  bool ZeroSiVide() const { return FZeroSiVide; }
  void SetZeroSiVide(bool AValeur) { FZeroSiVide = AValeur; }
  void SetOnChange(TNotifyEvent AEvent) { FOnChange = std::move(AEvent); }

  // The rules of the character filter, on a text as it would become.
  static bool SigneCorrect(const std::string& AText);
  static bool TexteValide(const std::string& AText);
  bool LongueurCorrecte(const std::string& AText) const;

protected:
  // The default beep of a refused character.
  virtual void Bip();
  bool event(QEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

private:
  bool CaractereAccepte(char16_t ACaractere) const;
  bool ResultatAcceptable(char16_t ACaractere) const;
  void Change();
  void EcrireTexte(const QString& ATexte);

  std::int32_t FValeur = 0;
  std::int32_t FMin = 0, FMax = 0;
  bool FNegatifAutorise = false;
  std::string FTexteSpecial = "XXX";
  bool FZeroSiVide = false;
  bool FChangementInterne = false;
  TNotifyEvent FOnChange;
};
