// The console's popup menu: a QMenu whose items are TKVMenuItem actions (caption, click
// handler, image index into an image list, tag, sub-items), with an event just before it
// is shown and one after it closed; pictograms drawn for menu items; a menu described as
// an HTML table for the diagnostic windows. Main thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBitmap;
class TKVMenuItem;
class TKVPopupMenu;
struct TypeInfoChar;

// Pictures of menu items, by index.
class TKVListeImages
{
public:
  std::int32_t Add(const QPixmap& AImage);
  std::int32_t Count() const { return static_cast<std::int32_t>(FImages.size()); }
  // A null picture out of range.
  QPixmap Image(std::int32_t AIndex) const;

private:
  std::vector<QPixmap> FImages;
};

// The action side of an item's link (the shell's TAction): the item has it update its
// states when the item's menu is about to show, runs it on a click, and tells it when
// the item goes. The action keeps the item's caption and states in step.
class TKVActionLiee
{
public:
  virtual ~TKVActionLiee() = default;
  virtual bool Update() = 0;
  virtual bool Execute() = 0;

protected:
  friend class TKVMenuItem;
  virtual void ClientDetruit(TKVMenuItem* AItem) = 0;
};

// One item: a separator when its caption is "-". Its sub-items make it a submenu; they
// belong to it. Visible and Enabled are the action's own.
class TKVMenuItem : public QAction
{
public:
  explicit TKVMenuItem(QObject* AProprietaire = nullptr);
  ~TKVMenuItem() override;

  std::string Caption() const;
  void SetCaption(const std::string& ACaption);
  bool IsLine() const { return isSeparator(); }

  using TOnClick = std::function<void(TKVMenuItem*)>;
  const TOnClick& OnClick() const { return FOnClick; }
  void SetOnClick(TOnClick AGestion) { FOnClick = std::move(AGestion); }

  // -1: no picture. The picture comes from the image list of the item above (its
  // SubMenuImages, else the menu's Images).
  std::int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(std::int32_t AIndex) { FImageIndex = AIndex; }
  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t ATag) { FTag = ATag; }

  // The pictures of the sub-items; not owned unless given with SetSubMenuImagesPropres.
  TKVListeImages* SubMenuImages() const { return FImagesSousMenu; }
  void SetSubMenuImages(TKVListeImages* AImages);
  void SetSubMenuImagesPropres(std::unique_ptr<TKVListeImages> AImages);
  bool SubMenuImagesPossedees() const { return FImagesSousMenuPropres != nullptr; }

  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  TKVMenuItem* Items(std::int32_t AIndex) const { return FItems[static_cast<std::size_t>(AIndex)]; }
  // The item becomes a sub-item of this one (which owns it).
  void Add(TKVMenuItem* AItem);
  // At AIndex (clamped to 0..Count()); an item of another menu leaves it first.
  void Insert(std::int32_t AIndex, TKVMenuItem* AItem);
  // Takes the sub-item out of the sub-menu without freeing it: it stays a child object
  // of this item (freed with it) unless the caller frees or re-parents it.
  void Remove(TKVMenuItem* AItem);
  std::int32_t IndexOf(const TKVMenuItem* AItem) const;

  // The action the item shows; nullptr for none. Set through the action's link.
  TKVActionLiee* ActionLiee() const { return FActionLiee; }
  void SetActionLiee(TKVActionLiee* AAction) { FActionLiee = AAction; }
  // An action the item owns (freed with it, after the link went); replaces the one it
  // owned before.
  void SetActionPossedee(std::unique_ptr<TKVActionLiee> AAction);

  // With it, the sub-items' lines are re-thought each time the sub-menu opens.
  bool AutoLineReduction() const { return FAutoLineReduction; }
  void SetAutoLineReduction(bool AValeur) { FAutoLineReduction = AValeur; }
  // Hides the leading, trailing and repeated lines among the visible sub-items, shows
  // the others.
  void RethinkLines();
  // What opening the sub-menu does first: each sub-item's action updates (this item's
  // own action first), then the lines are re-thought when AutoLineReduction is on.
  void PreparerOuverture();
  // The item above, nullptr for an item of a menu or of nothing.
  TKVMenuItem* ParentItem() const { return FParent; }
  // The menu whose top-level item this is, nullptr otherwise.
  TKVPopupMenu* Menu() const { return FMenu; }

private:
  friend class TKVPopupMenu;
  TOnClick FOnClick;
  std::int32_t FImageIndex = -1;
  std::intptr_t FTag = 0;
  TKVListeImages* FImagesSousMenu = nullptr;
  std::unique_ptr<TKVListeImages> FImagesSousMenuPropres;
  std::vector<TKVMenuItem*> FItems;
  std::unique_ptr<QMenu> FSousMenu;
  TKVMenuItem* FParent = nullptr;
  TKVPopupMenu* FMenu = nullptr;
  TKVActionLiee* FActionLiee = nullptr;
  std::unique_ptr<TKVActionLiee> FActionPossedee;
  bool FAutoLineReduction = false;
};

class TKVPopupMenu : public QMenu
{
public:
  explicit TKVPopupMenu(QWidget* AProprietaire = nullptr);
  ~TKVPopupMenu() override;

  // Qt draws the items with their pictures; kept for the library's code.
  bool OwnerDraw() const { return FOwnerDraw; }
  void SetOwnerDraw(bool AValeur) { FOwnerDraw = AValeur; }

  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  TKVMenuItem* Items(std::int32_t AIndex) const { return FItems[static_cast<std::size_t>(AIndex)]; }
  const std::vector<TKVMenuItem*>& ListeItems() const { return FItems; }
  // The item becomes a top-level item of the menu, which owns it.
  void Add(TKVMenuItem* AItem);
  // At AIndex (clamped to 0..Count()); an item of another menu leaves it first.
  void Insert(std::int32_t AIndex, TKVMenuItem* AItem);
  // Takes the item out of the menu without freeing it: it stays a child object of the
  // menu (freed with it) unless the caller frees or re-parents it.
  void Remove(TKVMenuItem* AItem);
  std::int32_t IndexOf(const TKVMenuItem* AItem) const;
  // The items' actions update, then the lines are re-thought (as when the menu opens).
  void PreparerOuverture();
  // Every item freed.
  void ClearItems();
  // Not owned unless given with SetImagesPropres.
  TKVListeImages* Images() const { return FImages; }
  void SetImages(TKVListeImages* AImages)
  {
    FImagesPropres.reset();
    FImages = AImages;
  }
  void SetImagesPropres(std::unique_ptr<TKVListeImages> AImages)
  {
    FImagesPropres = std::move(AImages);
    FImages = FImagesPropres.get();
  }
  bool ImagesPossedees() const { return FImagesPropres != nullptr; }

  using TNotifyEvent = std::function<void(QObject*)>;
  void SetOnInitBeforePopup(TNotifyEvent AGestion) { FOnInitBeforePopup = std::move(AGestion); }
  const TNotifyEvent& OnInitBeforePopup() const { return FOnInitBeforePopup; }
  void SetOnPopupClosed(TNotifyEvent AGestion) { FOnPopupClosed = std::move(AGestion); }

  // OnInitBeforePopup, the menu shown at the screen point until an item is chosen or the
  // menu dismissed, then OnPopupClosed, also when showing it raised.
  virtual void Popup(std::int32_t AX, std::int32_t AY);

  // The items' icons from their image lists (Popup does it before showing).
  void PreparerImages();
  // Keeps a bitmap until the menu goes.
  void GarderBitmap(std::unique_ptr<TBitmap> ABitmap);

  // A square of a menu check mark's height at the main form's DPI, the pictogram on the
  // menu colour, not transparent. The caller owns it.
  static std::unique_ptr<TBitmap> BitmapPictogrammeMenu(const TypeInfoChar& AInfo);
  // The items as an HTML table (depth-first, one row each); empty without items.
  static std::string MenuEnHtml(const TKVPopupMenu& AMenu);
  static std::string ItemsEnHtml(const std::vector<TKVMenuItem*>& AItems);

protected:
  virtual void DoPopupClosed();
  // Shows the menu and returns when it closed.
  virtual void MontrerMenu(std::int32_t AX, std::int32_t AY);

private:
  friend class TKVMenuItem;
  bool FOwnerDraw = true;
  std::vector<TKVMenuItem*> FItems;
  TKVListeImages* FImages = nullptr;
  std::unique_ptr<TKVListeImages> FImagesPropres;
  TNotifyEvent FOnInitBeforePopup;
  TNotifyEvent FOnPopupClosed;
  std::vector<std::unique_ptr<TBitmap>> FBitmaps;
};

// A popup menu's items as an HTML table for the debugging displays, as its class renders
// them; empty without a menu or items.
std::string PopupMenuToHtml(const TKVPopupMenu* AMenu);
// The popup menu a control carries: the first TKVPopupMenu among its children, nullptr
// without one.
TKVPopupMenu* PopupMenuDuControle(const QWidget* AControle);
