// The library's container: a skinnable panel that can carry its enabled state down,
// paints its own caption in the library's formats, tells before and after a resize
// (the "after" coalesced by a timer), describes itself to the diagnostic tools and
// takes files dropped on it (existing local files only, links followed).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "console/ui/controls/ControleAccessible.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVEvenements.h"
#include "console/ui/panels/InfoDebug.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/panels/KVTransmetteurActivation.h"
#include "console/ui/skin/KVSkinnableDelegation.h"
#include "platform/gui/Geometrie.h"

class TKVCustomSkinnable;
class QDropEvent;

enum TShiftStateFlag : std::uint8_t
{
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32
};
using TShiftState = std::uint8_t;

class TKVCustomSkinPanel : public QWidget,
                           public TKVControle,
                           public IControleAccessible,
                           public TDelegationSkinnable,
                           public virtual ITransmetteurActivable,
                           public virtual IInfoDebug,
                           public virtual ICommandesDebug
{
  KV_CLASSE(TKVCustomSkinPanel, TKVControle)
  KV_INTERFACES(ISkinnable, ITransmetteurActivable, IInfoDebug, ICommandesDebug)

public:
  // The drop effects: copy, link and move.
  enum TDragCursor : std::uint8_t { dcCopy, dcLink, dcMove };

  // IControleAccessible: a pane whose hidden children are nothing to a reader.
  QAccessible::Role RoleAccessible() const override { return QAccessible::Client; }
  std::string NomAccessible() const override { return {}; }
  using TFileDragAction = std::function<bool(TObject* ASender, TShiftState AShiftState, const TPoint& AMousePos,
                                             TDragCursor& ACursor)>;
  using TFileDragOver = TFileDragAction;
  using TFileDragLeave = std::function<bool(TObject* ASender)>;
  using TFileCustomDrag = std::function<void(TObject* ASender, const TPoint& AMousePos, TRect& ADragRect)>;

  explicit TKVCustomSkinPanel(QWidget* AParent = nullptr);
  ~TKVCustomSkinPanel() override;

  // ITransmetteurActivable
  TNotifyEvent GetSurActivation() override;
  void SetSurActivation(TNotifyEvent AEvent) override;
  void MAJActivationDesDescandants(bool AActivation) override;
  // IInfoDebug, ICommandesDebug
  std::unique_ptr<TypeDicoDebug> GetInfosDebug() override;
  std::unique_ptr<TDbgCommandList> GetCommandesDebug() override;

  // A text equal to the non-empty Name is ignored; the same text again changes nothing.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& ATexte);
  TypePCaptionFormat CaptionFormat() const { return FCaptionFormat; }
  void SetCaptionFormat(TypePCaptionFormat AFormat);
  // The caption is painted only while this is set (off at creation).
  bool ShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool AValeur);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment AAlign);
  TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
  void SetVerticalAlignment(TVerticalAlignment AAlign);
  TRect LabelRect() const { return FLabelRect; }
  // With it, enabling or disabling the panel (setEnabled) sets the controls below too.
  bool GestionActivation() const { return FGestionActivation; }
  void SetGestionActivation(bool AValeur) { FGestionActivation = AValeur; }

  // Drag of files over the panel: the names of the existing files dragged.
  const std::vector<std::string>& Fichiers() const { return FFichiers; }
  TRect DragRect() const { return FDragRect; }
  bool DragAccepte() const { return FDragAccepte; }

  void SetOnPreResize(TNotifyEvent AEvenement) { FOnPreResize = std::move(AEvenement); }
  void SetOnPostResize(TNotifyEvent AEvenement) { FOnPostResize = std::move(AEvenement); }
  // Sender: the skin data received.
  void SetOnPostInitSkinData(TNotifyEvent AEvenement) { FOnPostInitSkinData = std::move(AEvenement); }
  void SetOnPaint(TNotifyEvent AEvenement) { FOnPaint = std::move(AEvenement); }
  void SetOnFileDragEnter(TFileDragAction AEvenement) { FOnFileDragEnter = std::move(AEvenement); }
  void SetOnFileDrop(TFileDragAction AEvenement) { FOnFileDrop = std::move(AEvenement); }
  void SetOnFileDragOver(TFileDragOver AEvenement) { FOnFileDragOver = std::move(AEvenement); }
  void SetOnFileDragLeave(TFileDragLeave AEvenement) { FOnFileDragLeave = std::move(AEvenement); }
  void SetOnFileCustomDrag(TFileCustomDrag AEvenement) { FOnFileCustomDrag = std::move(AEvenement); }

protected:
  virtual bool DoFileDragEnter(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor);
  virtual bool DoFileDrop(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor);
  // AOverlay, true on entry: a descendant may clear it to show no overlay.
  virtual bool DoFileDragOver(TShiftState AShiftState, const TPoint& AMousePos, TDragCursor& ACursor,
                              bool& AOverlay);
  virtual bool DoFileDragLeave();
  virtual void DoPostInitSkinData(TKVSkinData* ASkinData);
  virtual void DoPreResize();
  virtual void DoPostResize();
  // Fires OnPaint; descendants that paint themselves call it at the end.
  void DoPaint();
  // Once, when the panel is first shown on screen.
  virtual void PremiereCreationFenetre() {}

  bool event(QEvent* AEvenement) override;
  void changeEvent(QEvent* AEvenement) override;
  void paintEvent(QPaintEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  void showEvent(QShowEvent* AEvenement) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;
  void dragEnterEvent(QDragEnterEvent* AEvenement) override;
  void dragMoveEvent(QDragMoveEvent* AEvenement) override;
  void dragLeaveEvent(QDragLeaveEvent* AEvenement) override;
  void dropEvent(QDropEvent* AEvenement) override;

private:
  void LireFichiers(const QDropEvent* AEvenement);
  void RetirerVoile();

  std::string FCaption;
  TypePCaptionFormat FCaptionFormat = pcfDefault;
  TRect FLabelRect;
  TNotifyEvent FOnPreResize, FOnPostResize, FOnPostInitSkinData, FOnPaint;
  TFileDragAction FOnFileDragEnter, FOnFileDrop;
  TFileDragOver FOnFileDragOver;
  TFileDragLeave FOnFileDragLeave;
  TFileCustomDrag FOnFileCustomDrag;
  TKVTransmetteurActivation FTransmetteurActivation;
  bool FGestionActivation = false;
  bool FShowCaption = false;
  TAlignment FAlignment = taCenter;
  TVerticalAlignment FVerticalAlignment = taVerticalCenter;
  bool FPolicePreparee = false;
  // Font changes of the construction keep the caption format.
  bool FConstruit = false;
  TRect FDragRect;
  bool FDragAccepte = false;
  std::vector<std::string> FFichiers;
};

using TKVSkinPanel = TKVCustomSkinPanel;
