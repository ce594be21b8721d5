// The base of a list of suggestions shown under an edit without taking the activation:
// the focus stays in the edit while the user picks. Each user class says what choosing
// the selected suggestion does.
#pragma once

#include <cstdint>

#include <QListWidget>

#include "console/ui/controls/KVControle.h"

class TSuggestListBox : public QListWidget, public TKVControle
{
  KV_CLASSE(TSuggestListBox, TKVControle)
  static constexpr std::uint32_t MSG_VALIDER = 9216;

  // AOwner: the control that shows the suggestions; the list floats over its window.
  explicit TSuggestListBox(QWidget* AOwner);
  ~TSuggestListBox() override;

  void HideIfVisible(QWidget* AControl = nullptr);
  void AfficherSansActiver(QWidget* AControl = nullptr);

protected:
  // Choosing the selected suggestion (Enter or a double click).
  virtual void ValiderSuggestion() = 0;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;
};
