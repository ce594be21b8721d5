// A pop-up list dropped under a point of its owner: it closes itself when it loses the
// focus (unless the pointer stands in the owner's area that opened it) or when the
// application changes activation, and tells its owner when an item is accepted. The
// cell-drawn combo boxes of the lists reach it through the abstract class below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVEvenements.h"
#include "platform/gui/Graphiques.h"

class QStyleOptionViewItem;

// The item under the pointer (the class library's hot-light bit), beside the edit unit's states.
inline constexpr TOwnerDrawState odHotLightListe = 64;

class TAbstractAutoCloseListBox
{
public:
  using TDrawItemEvent = std::function<void(TObject* ASender, std::int32_t AIndex, const TRect& ARect, TOwnerDrawState AState)>;
  virtual ~TAbstractAutoCloseListBox() = default;

  virtual TNotifyEvent GetOnCloseAccept() const = 0;
  virtual void SetOnCloseAccept(TNotifyEvent AEvenement) = 0;
  virtual TNotifyEvent GetOnHide() const = 0;
  virtual void SetOnHide(TNotifyEvent AEvenement) = 0;
  virtual TDrawItemEvent GetOnDrawItem() const = 0;
  virtual void SetOnDrawItem(TDrawItemEvent AEvenement) = 0;
  virtual std::int32_t GetItemIndex() const = 0;
  virtual void SetItemIndex(std::int32_t AIndex) = 0;
  virtual TFont& GetFont() = 0;
  // The canvas items are drawn on, while OnDrawItem runs.
  virtual TCanvas* GetCanvas() = 0;
  virtual void SetDropDownCount(std::int32_t ANombre) = 0;
  virtual void SetBoundsRect(const TRect& ARect) = 0;
  virtual void SetComboRect(const TRect& ARect) = 0;
  virtual void Hide() = 0;
  virtual void DropDown(TPoint APos, const std::vector<std::string>& AItems, std::int32_t ARefWidth,
                        std::int32_t ARefHeight, std::int32_t AItemIndex) = 0;
};

class TAutoCloseListBox : public TKVListBox
{
  KV_CLASSE(TAutoCloseListBox, TKVListBox)
  static constexpr std::uint32_t MSG_CACHER = 9216;

  // AOwner: the control that opens it; the list is a window of its own above it.
  explicit TAutoCloseListBox(QWidget* AOwner);
  ~TAutoCloseListBox() override;

  QWidget* Proprietaire() const { return FProprietaire; }
  void SetOnCloseAccept(TNotifyEvent AEvenement) { FOnCloseAccept = std::move(AEvenement); }
  const TNotifyEvent& OnCloseAccept() const { return FOnCloseAccept; }
  void SetOnHide(TNotifyEvent AEvenement) { FOnHide = std::move(AEvenement); }
  const TNotifyEvent& OnHide() const { return FOnHide; }
  void SetOnDrawItem(TAbstractAutoCloseListBox::TDrawItemEvent AEvenement) { FOnDrawItem = std::move(AEvenement); }
  const TAbstractAutoCloseListBox::TDrawItemEvent& OnDrawItem() const { return FOnDrawItem; }

  std::int32_t DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(std::int32_t ANombre) { FDropDownCount = ANombre; }
  // Screen coordinates; the window is held there.
  const TRect& BoundsCible() const { return FBornes; }
  void SetBoundsRect(const TRect& ARect);
  // The owner's area that opened the list (owner's coordinates); empty when closed.
  const TRect& ComboRect() const { return FComboRect; }
  void SetComboRect(const TRect& ARect) { FComboRect = ARect; }
  std::int32_t TopIndex() const { return FTopIndex; }
  std::int32_t ItemSurvole() const { return FSurvole; }
  TCanvas* CanvasDessin() const { return FCanvasDessin; }

  void DropDown(TPoint APos, const std::vector<std::string>& AItems, std::int32_t ARefWidth, std::int32_t ARefHeight,
                std::int32_t AItemIndex);
  void Cacher();
  void Accepter();

  // Draws one item on the painter: OnDrawItem when assigned, else the usual look.
  void DessinerItem(QPainter* APeintre, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex);

protected:
  void focusOutEvent(QFocusEvent* AEvenement) override;
  void keyReleaseEvent(QKeyEvent* AEvenement) override;
  void keyPressEvent(QKeyEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void moveEvent(QMoveEvent* AEvenement) override;
  void resizeEvent(QResizeEvent* AEvenement) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void scrollContentsBy(int ADx, int ADy) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  void TenirBornes();

  QWidget* FProprietaire;
  TNotifyEvent FOnCloseAccept, FOnHide;
  TAbstractAutoCloseListBox::TDrawItemEvent FOnDrawItem;
  std::int32_t FDropDownCount = 8;
  TRect FBornes{};
  TRect FComboRect{};
  std::int32_t FTopIndex = 0;
  std::int32_t FSurvole = -1;
  bool FAppuiHorsClient = false;
  TCanvas* FCanvasDessin = nullptr;  // only while OnDrawItem runs
  std::unique_ptr<TBitmap> FTampon;
};

class TAutoCloseListBoxAbstractLinker : public TAbstractAutoCloseListBox
{
public:
  // The list, owned by the linker, with AOwner as its owner.
  explicit TAutoCloseListBoxAbstractLinker(QWidget* AOwner);
  ~TAutoCloseListBoxAbstractLinker() override;
  TAutoCloseListBoxAbstractLinker(const TAutoCloseListBoxAbstractLinker&) = delete;
  TAutoCloseListBoxAbstractLinker& operator=(const TAutoCloseListBoxAbstractLinker&) = delete;

  TAutoCloseListBox* Liste() const { return FListe.data(); }

  TNotifyEvent GetOnCloseAccept() const override;
  void SetOnCloseAccept(TNotifyEvent AEvenement) override;
  TNotifyEvent GetOnHide() const override;
  void SetOnHide(TNotifyEvent AEvenement) override;
  TDrawItemEvent GetOnDrawItem() const override;
  void SetOnDrawItem(TDrawItemEvent AEvenement) override;
  std::int32_t GetItemIndex() const override;
  void SetItemIndex(std::int32_t AIndex) override;
  TFont& GetFont() override;
  TCanvas* GetCanvas() override;
  void SetDropDownCount(std::int32_t ANombre) override;
  void SetBoundsRect(const TRect& ARect) override;
  void SetComboRect(const TRect& ARect) override;
  void Hide() override;
  void DropDown(TPoint APos, const std::vector<std::string>& AItems, std::int32_t ARefWidth, std::int32_t ARefHeight,
                std::int32_t AItemIndex) override;

private:
  QPointer<TAutoCloseListBox> FListe;  // deleted by the linker, or with its owner first
};
