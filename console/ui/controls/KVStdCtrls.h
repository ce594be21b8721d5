// The standard controls in the console's look: a button that sizes itself to its
// caption and keeps its alignment group tidy, a scroll bar that tells when a scrolling
// phase begins and ends and lets its owner veto a change, a progress bar that writes its
// percentage itself whatever the theme, an edit look-alike and a track bar.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QWidget>

#include "console/ui/controls/ControleAccessible.h"
#include "console/ui/controls/I_ControleFacadeEdition.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"
#include "console/ui/draw/KVDrawTypes.h"

using TLeftRight = TAlignment;

class TKVButton : public QPushButton, public TKVControle
{
  KV_CLASSE(TKVButton, TKVControle)
  explicit TKVButton(QWidget* AParent = nullptr);
  ~TKVButton() override;

  std::string Caption() const;
  void SetCaption(const std::string& ACaption);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool AValeur);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool AValeur);
  TLeftRight GroupeAlignement() const { return FGroupeAlignement; }
  void SetGroupeAlignement(TLeftRight AValeur);
  std::int32_t GroupeAlignementIndex() const { return FGroupeAlignementIndex; }
  void SetGroupeAlignementIndex(std::int32_t AValeur);
  // The size measured last (0, 0 before any).
  TPoint TailleMesuree() const { return FTailleMesuree; }

  // Sizes the button to its caption (with AutoSize), then arranges its group.
  void AjusterTaille();

protected:
  void changeEvent(QEvent* AEvenement) override;

private:
  void ArrangerGroupe();
  std::int32_t S(std::int32_t AValeur) const;

  bool FAutoSize = true;
  bool FWordWrap = false;
  TLeftRight FGroupeAlignement = taRightJustify;
  std::int32_t FGroupeAlignementIndex = -1;
  TPoint FTailleMesuree{};
  bool FEnAjustement = false;
};

// The scroll codes of the class library's scroll event.
enum TScrollCode : std::uint8_t { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

class TKVScrollBar : public QScrollBar, public TKVControle
{
  KV_CLASSE(TKVScrollBar, TKVControle)
  using TOnBeforeChange = std::function<void(QObject* ASender, bool& AAllow)>;
  using TScrollEvent = std::function<void(QObject* ASender, TScrollCode ACode, std::int32_t& APosition)>;

  explicit TKVScrollBar(Qt::Orientation AOrientation = Qt::Horizontal, QWidget* AParent = nullptr);
  ~TKVScrollBar() override;

  void SetOnBeginScroll(TNotifyEvent AEvenement) { FOnBeginScroll = std::move(AEvenement); }
  void SetOnEndScroll(TNotifyEvent AEvenement) { FOnEndScroll = std::move(AEvenement); }
  void SetOnBeforeChange(TOnBeforeChange AEvenement) { FOnBeforeChange = std::move(AEvenement); }
  void SetOnScroll(TScrollEvent AEvenement) { FOnScroll = std::move(AEvenement); }
  void SetOnChange(TNotifyEvent AEvenement) { FOnChange = std::move(AEvenement); }

  // A page larger than AMax is dropped first; the page is kept only when Max reaches it.
  void SetParamsEtPage(std::int32_t AMin, std::int32_t AMax, std::int32_t APosition, std::int32_t APageSize);
  bool EnDefilement() const { return FDefilement; }
  // Every scroll of the bar passes here, with the library's code.
  void TraiterScroll(TScrollCode ACode, std::int32_t& APosition);

protected:
  virtual void DebutDefilement();
  virtual void FinDefilement();
  void SurMinuterie(std::uint32_t AIdentifiant) override;

private:
  void SurAction(int AAction);
  void SurChangement();

  TNotifyEvent FOnBeginScroll, FOnEndScroll, FOnChange;
  TOnBeforeChange FOnBeforeChange;
  TScrollEvent FOnScroll;
  bool FDefilement = false;
  TScrollCode FDernierCode = scEndScroll;
};

class TKVProgressBar : public QProgressBar, public TKVControle
{
  KV_CLASSE(TKVProgressBar, TKVControle)
  explicit TKVProgressBar(QWidget* AParent = nullptr);
  ~TKVProgressBar() override;

  bool ShowPerCent() const { return FShowPerCent; }
  void SetShowPerCent(bool AValeur);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& ACaption);
  // What the bar writes over itself: its caption, else the percentage when asked.
  std::string TexteAffiche() const;

protected:
  void paintEvent(QPaintEvent* AEvenement) override;

private:
  bool FShowPerCent = true;
  std::string FCaption;
};

class TKVPanelEdit : public QWidget, public TKVControle, public virtual IControleFacadeEdition, public IControleAccessible
{
  KV_CLASSE(TKVPanelEdit, TKVControle)
  KV_INTERFACES(IControleFacadeEdition)
  explicit TKVPanelEdit(QWidget* AParent = nullptr);
  ~TKVPanelEdit() override;

  // IControleAccessible: an input named by the label it is the buddy of (SetLibelle), its
  // caption its value; the reader's press opens its input as Enter does.
  QAccessible::Role RoleAccessible() const override { return QAccessible::EditableText; }
  std::string NomAccessible() const override { return {}; }
  QAccessible::State EtatAccessible() const override;
  std::optional<std::string> ValeurAccessible() const override { return FCaption; }
  void ActionAccessible() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& ACaption);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment AAlignement);
  bool Locked() const { return FLocked; }
  void SetLocked(bool AValeur) { FLocked = AValeur; }
  bool FullRepaint() const { return FFullRepaint; }
  void SetFullRepaint(bool AValeur) { FFullRepaint = AValeur; }

  TRect GetRectTexte() override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  // A character, Enter or F2 opens the field's input as a click does (the character typed
  // into it).
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void focusInEvent(QFocusEvent* AEvenement) override;
  void focusOutEvent(QFocusEvent* AEvenement) override;

private:
  std::string FCaption;
  TAlignment FAlignment = taLeftJustify;
  bool FLocked = false;
  bool FFullRepaint = true;
};

class TKVTrackBar : public QSlider, public TKVControle
{
  KV_CLASSE(TKVTrackBar, TKVControle)
  explicit TKVTrackBar(QWidget* AParent = nullptr);
  ~TKVTrackBar() override;
};
