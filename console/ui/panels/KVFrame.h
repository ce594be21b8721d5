// The frame base of every screen embedded in a window: a post-resize notification
// coalesced through a timer (one after a burst of size changes), an optional caption
// painted in its background, its own scroll bars when its content is larger than it
// (scroll events, wheel scrolling on request), and, skinnable, creation, loading and
// showing events.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "console/ui/controls/ControleAccessible.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/KVSkinnableDelegation.h"
#include "platform/gui/Geometrie.h"

class QScrollBar;


class TKVCustomFrame : public QWidget, public TKVControle, public IControleAccessible
{
  KV_CLASSE(TKVCustomFrame, TKVControle)
  explicit TKVCustomFrame(QWidget* AParent = nullptr);
  ~TKVCustomFrame() override;

  // IControleAccessible: a pane whose hidden children are nothing to a reader.
  QAccessible::Role RoleAccessible() const override { return QAccessible::Client; }
  std::string NomAccessible() const override { return {}; }

  // The caption painted over the frame's background; empty: none.
  const std::string& ShowCaption() const { return FShowCaption; }
  void SetShowCaption(const std::string& ATexte);
  TypePCaptionFormat ShowCaptionFormat() const { return FShowCaptionFormat; }
  void SetShowCaptionFormat(TypePCaptionFormat AFormat);
  TAlignment ShowCaptionHAlign() const { return FShowCaptionHAlign; }
  void SetShowCaptionHAlign(TAlignment AAlign);
  TVerticalAlignment ShowCaptionVAlign() const { return FShowCaptionVAlign; }
  void SetShowCaptionVAlign(TVerticalAlignment AAlign);
  // Where the caption was painted last, empty without one.
  TRect CaptionRect() const { return FCaptionRect; }

  // Once after a burst of size changes (none while loading).
  void SetOnPostResize(TNotifyEvent AEvenement) { FOnPostResize = std::move(AEvenement); }

  // Scrolling. A bar shows exactly when the frame is narrower (lower) than its range; with
  // AutoScroll (the default) the ranges are the extent of the controls on the frame, else
  // those set. A scroll event may change the position the bar goes to.
  using TScrollEvent = std::function<void(QObject* ASender, TScrollCode ACode, std::int32_t& APosition)>;
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool AValeur);
  std::int32_t PorteeHorizontale() const { return FPorteeH; }
  std::int32_t PorteeVerticale() const { return FPorteeV; }
  void SetPortees(std::int32_t AHorizontale, std::int32_t AVerticale);
  QScrollBar* BarreHorizontale() const { return FBarreH; }
  QScrollBar* BarreVerticale() const { return FBarreV; }
  // A wheel turn nothing else took moves the vertical bar by 120 pixels.
  bool DefilementMolette() const { return FDefilementMolette; }
  void SetDefilementMolette(bool AValeur) { FDefilementMolette = AValeur; }
  void SetOnScrollHorizontal(TScrollEvent AEvenement) { FOnScrollHorizontal = std::move(AEvenement); }
  void SetOnScrollVertical(TScrollEvent AEvenement) { FOnScrollVertical = std::move(AEvenement); }
  // Scrolls so that AControle, on the frame or below, is inside the visible part.
  void RendreVisible(QWidget* AControle);
  // Shows or hides the bars for the current ranges and size.
  void MettreAJourBarres();

protected:
  virtual void DoPostResize();
  virtual void PaintCaption(TCanvas& ACanvas);
  bool event(QEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void wheelEvent(QWheelEvent* AEvenement) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  // The controls' geometry changed: the bars follow once the queue is reached.
  static constexpr std::uint32_t MESSAGE_BARRES = 1;
  bool EstBarre(const QObject* AObjet) const { return AObjet == FBarreH || AObjet == FBarreV; }
  void CalculerPortees();
  void SurActionBarre(QScrollBar* ABarre, int AAction);
  void DefilerContenu();

  // Made in the constructor's body: their arrival as children already reads them.
  QScrollBar* FBarreH = nullptr;
  QScrollBar* FBarreV = nullptr;
  bool FAutoScroll = true;
  std::int32_t FPorteeH = 0;
  std::int32_t FPorteeV = 0;
  bool FDefilementMolette = false;
  bool FMiseAJourBarres = false;
  TPoint FDecalage{};  // how far the content is scrolled
  TScrollEvent FOnScrollHorizontal, FOnScrollVertical;
  TRect FCaptionRect;
  TypePCaptionFormat FShowCaptionFormat = pcfDefault;
  TAlignment FShowCaptionHAlign = taCenter;
  TVerticalAlignment FShowCaptionVAlign = taVerticalCenter;
  std::string FShowCaption;
  TNotifyEvent FOnPostResize;
};

using TKVFrame = TKVCustomFrame;
using TFrameEvent = std::function<void()>;

// The events a skinned frame fires while it is built: given to the constructor so that
// those of the construction reach their handler.
struct TEvenementsSkinFrame
{
  TFrameEvent OnCreate;
  TNotifyEvent OnPostInitSkinData;
};

class TKVSkinFrame : public TKVCustomFrame, public TDelegationSkinnable
{
  KV_CLASSE(TKVSkinFrame, TKVCustomFrame)
  KV_INTERFACES(ISkinnable)
  // With skin data, the frame's skinnable children get them before InitSkinData; the
  // skin data's event fires then, OnCreate at the end of the construction.
  explicit TKVSkinFrame(QWidget* AParent = nullptr, TKVSkinData* ASkinData = nullptr,
                        TEvenementsSkinFrame AEvenements = {});
  ~TKVSkinFrame() override;

  // The frame's content was read: the loading state ends, then OnLoaded.
  void Loaded();

  // Those of the construction are given to the constructor.
  void SetOnCreate(TFrameEvent AEvenement) { FOnCreate = std::move(AEvenement); }
  void SetOnDestroy(TFrameEvent AEvenement) { FOnDestroy = std::move(AEvenement); }
  void SetOnLoaded(TFrameEvent AEvenement) { FOnLoaded = std::move(AEvenement); }
  void SetOnShowingChanged(TFrameEvent AEvenement) { FOnShowingChanged = std::move(AEvenement); }
  // Sender: the skin data received.
  void SetOnPostInitSkinData(TNotifyEvent AEvenement) { FOnPostInitSkinData = std::move(AEvenement); }

protected:
  // Called at the end of the construction; empty here.
  virtual void InitSkinData() {}
  virtual void DoShowingChanged();
  bool event(QEvent* AEvenement) override;

private:
  TFrameEvent FOnCreate, FOnDestroy, FOnLoaded, FOnShowingChanged;
  TNotifyEvent FOnPostInitSkinData;
};
