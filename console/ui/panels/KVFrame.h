// The frame base of every screen embedded in a window: a post-resize notification
// coalesced through a timer (one after a burst of size changes), an optional caption
// painted in its background, and, skinnable, creation, loading and showing events.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/KVSkinnableDelegation.h"
#include "platform/gui/Geometrie.h"

class TKVCustomSkinnable;


class TKVCustomFrame : public QWidget, public TKVControle
{
  KV_CLASSE(TKVCustomFrame, TKVControle)
  explicit TKVCustomFrame(QWidget* AParent = nullptr);
  ~TKVCustomFrame() override;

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

protected:
  virtual void DoPostResize();
  virtual void PaintCaption(TCanvas& ACanvas);
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;

private:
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
