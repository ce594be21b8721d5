/*
 * Keeps popup menus as trees of QAction items, with ordered lists held beside Qt's own action
 * lists, so each insertion or removal must change both. An item sits in one list at a time, under
 * a parent item or at the top of a menu, and its destructor takes it out of that list. Popup runs
 * the owner's callback, sets the icons, shows the menu and reports the closing. Opening a menu or
 * sub-menu triggers PreparerOuverture through aboutToShow, which updates linked actions before
 * separators are recomputed. The HTML functions walk the same tree without changing it.
 */
#include "console/ui/menus/KVPopupMenu.h"

#include <QApplication>
#include <QKeySequence>
#include <QPalette>

#include <algorithm>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Graphiques.h"

std::int32_t TKVListeImages::Add(const QPixmap& AImage)
{
  // The returned index is the picture's position, so it stays valid as pictures are added: the
  // first gets 0, the next 1.
  FImages.push_back(AImage);
  return Count() - 1;
}

QPixmap TKVListeImages::Image(std::int32_t AIndex) const
{
  // An index of -1, an item's default, falls out of range here and gives the null picture that
  // callers turn into an empty icon.
  return AIndex >= 0 && AIndex < Count() ? FImages[static_cast<std::size_t>(AIndex)] : QPixmap();
}

TKVMenuItem::TKVMenuItem(QObject* AProprietaire) : QAction(AProprietaire)
{
  // The handler is looked up at each click, so one set or replaced after construction takes effect
  // without reconnecting.
  connect(this, &QAction::triggered, this, [this] {
    if (FOnClick) FOnClick(this);
  });
}

TKVMenuItem::~TKVMenuItem()
{
  // The link first: an action this item owns may be the linked one.
  if (FActionLiee)
  {
    // The pointer is cleared before the call, so the item no longer shows a link while the action
    // reacts to its going.
    TKVActionLiee* action = FActionLiee;
    FActionLiee = nullptr;
    action->ClientDetruit(this);
  }
  FActionPossedee.reset();
  // The sub-items next, while this item still exists for them to leave.
  while (!FItems.empty()) delete FItems.back();
  // Freed after the sub-items, which were shown in it. Each deleted sub-item erases itself from
  // FItems, which is what ends the loop above.
  FSousMenu.reset();
  auto retirer = [this](std::vector<TKVMenuItem*>& AListe) {
    AListe.erase(std::remove(AListe.begin(), AListe.end(), this), AListe.end());
  };
  // An item taken out by Remove has both pointers null and touches no list.
  if (FParent) retirer(FParent->FItems);
  if (FMenu) retirer(FMenu->FItems);
}

std::string TKVMenuItem::Caption() const { return isSeparator() ? "-" : text().toStdString(); }

void TKVMenuItem::SetCaption(const std::string& ACaption)
{
  // Set on every change, so a line given an ordinary caption becomes a normal item again.
  setSeparator(ACaption == "-");
  setText(QString::fromStdString(ACaption));
}

void TKVMenuItem::SetSubMenuImages(TKVListeImages* AImages)
{
  // Frees a list given earlier through SetSubMenuImagesPropres; pointers obtained from
  // SubMenuImages to that list end here.
  FImagesSousMenuPropres.reset();
  FImagesSousMenu = AImages;
}

void TKVMenuItem::SetSubMenuImagesPropres(std::unique_ptr<TKVListeImages> AImages)
{
  FImagesSousMenuPropres = std::move(AImages);
  FImagesSousMenu = FImagesSousMenuPropres.get();
}

void TKVMenuItem::Add(TKVMenuItem* AItem) { Insert(Count(), AItem); }

namespace
{
// Out of the list and the menu it is shown in; its QObject parent stays.
void Detacher(TKVMenuItem* AItem, std::vector<TKVMenuItem*>& AListe, QMenu* AMenu)
{
  // Erasing an item that is not in the list changes nothing. AMenu is null when no sub-menu was
  // created.
  AListe.erase(std::remove(AListe.begin(), AListe.end(), AItem), AListe.end());
  if (AMenu) AMenu->removeAction(AItem);
}
}  // namespace

void TKVMenuItem::Insert(std::int32_t AIndex, TKVMenuItem* AItem)
{
  if (!FSousMenu)
  {
    // The sub-menu is created with the first sub-item, so a plain item has none. The item keeps
    // ownership, since QAction::setMenu does not take it.
    FSousMenu = std::make_unique<QMenu>();
    setMenu(FSousMenu.get());
    QObject::connect(FSousMenu.get(), &QMenu::aboutToShow, this, [this] { PreparerOuverture(); });
  }
  if (AItem->FParent) AItem->FParent->Remove(AItem);
  if (AItem->FMenu) AItem->FMenu->Remove(AItem);
  // Clamped after the item has left its old place, because that may be this very list. With three
  // sub-items, adding the first again passes 3; Remove leaves two, 3 becomes 2, and the item goes
  // last.
  const std::int32_t index = std::clamp(AIndex, 0, Count());
  // A null action makes insertAction append, which matches an insertion at the end of FItems.
  QAction* avant = index < Count() ? FItems[static_cast<std::size_t>(index)] : nullptr;
  AItem->setParent(this);
  AItem->FParent = this;
  FItems.insert(FItems.begin() + index, AItem);
  FSousMenu->insertAction(avant, AItem);
}

void TKVMenuItem::Remove(TKVMenuItem* AItem)
{
  // An item belonging elsewhere is left alone, so a call on the wrong parent cannot break the
  // other list.
  if (!AItem || AItem->FParent != this) return;
  Detacher(AItem, FItems, FSousMenu.get());
  AItem->FParent = nullptr;
}

std::int32_t TKVMenuItem::IndexOf(const TKVMenuItem* AItem) const
{
  const auto i = std::find(FItems.begin(), FItems.end(), AItem);
  return i == FItems.end() ? -1 : static_cast<std::int32_t>(i - FItems.begin());
}

void TKVMenuItem::SetActionPossedee(std::unique_ptr<TKVActionLiee> AAction)
{
  // The link must go before the assignment below frees the action it points to. A link to some
  // other action is kept, and the new action is not linked here: SetActionLiee does that.
  if (FActionPossedee && FActionLiee == FActionPossedee.get())
  {
    FActionLiee = nullptr;
    FActionPossedee->ClientDetruit(this);
  }
  FActionPossedee = std::move(AAction);
}

namespace
{
// Lines hidden where they lead, trail or follow another line among the visible items.
void RepenserLignes(const std::vector<TKVMenuItem*>& AItems)
{
  // Each line is hidden first, and at most one is held until a visible item follows. For line, A,
  // line, line, B, line: the first has nothing before it, the second is held, the third is
  // ignored, B shows the second, and the last stays hidden.
  bool contenuAvant = false;
  TKVMenuItem* ligne = nullptr;
  for (TKVMenuItem* item : AItems)
  {
    if (item->IsLine())
    {
      item->setVisible(false);
      if (contenuAvant && !ligne) ligne = item;
    }
    else if (item->isVisible())
    {
      if (ligne) ligne->setVisible(true);
      ligne = nullptr;
      contenuAvant = true;
    }
  }
}

void MettreAJourActions(const std::vector<TKVMenuItem*>& AItems)
{
  // A copy: an update may change the menu.
  const std::vector<TKVMenuItem*> items = AItems;
  // The copy holds pointers alone: an update may add or move items, but those still to be visited
  // must stay alive.
  for (TKVMenuItem* item : items)
    if (TKVActionLiee* action = item->ActionLiee()) action->Update();
}
}  // namespace

void TKVMenuItem::RethinkLines() { RepenserLignes(FItems); }

void TKVMenuItem::PreparerOuverture()
{
  // Updates come before the lines because they may change which items are visible, and before the
  // icons because they may change image indexes.
  if (FActionLiee) FActionLiee->Update();
  MettreAJourActions(FItems);
  if (FAutoLineReduction) RethinkLines();
  // Without an image list the icons are left as they are; with one, an item lacking a valid index
  // loses its icon.
  if (FImagesSousMenu)
    for (TKVMenuItem* item : FItems)
    {
      const QPixmap image = FImagesSousMenu->Image(item->ImageIndex());
      item->setIcon(image.isNull() ? QIcon() : QIcon(image));
    }
}

TKVPopupMenu::TKVPopupMenu(QWidget* AProprietaire) : QMenu(AProprietaire)
{
  QObject::connect(this, &QMenu::aboutToShow, this, [this] { PreparerOuverture(); });
}

void TKVPopupMenu::Insert(std::int32_t AIndex, TKVMenuItem* AItem)
{
  // Leaving both possible holders first keeps FParent and FMenu from being set together.
  if (AItem->FParent) AItem->FParent->Remove(AItem);
  if (AItem->FMenu) AItem->FMenu->Remove(AItem);
  const std::int32_t index = std::clamp(AIndex, 0, Count());
  QAction* avant = index < Count() ? FItems[static_cast<std::size_t>(index)] : nullptr;
  AItem->setParent(this);
  AItem->FMenu = this;
  FItems.insert(FItems.begin() + index, AItem);
  insertAction(avant, AItem);
}

void TKVPopupMenu::Remove(TKVMenuItem* AItem)
{
  if (!AItem || AItem->FMenu != this) return;
  Detacher(AItem, FItems, this);
  AItem->FMenu = nullptr;
}

std::int32_t TKVPopupMenu::IndexOf(const TKVMenuItem* AItem) const
{
  const auto i = std::find(FItems.begin(), FItems.end(), AItem);
  return i == FItems.end() ? -1 : static_cast<std::int32_t>(i - FItems.begin());
}

void TKVPopupMenu::PreparerOuverture()
{
  // Unlike in a sub-menu, the lines are recomputed here at each opening, with no option to turn it
  // off.
  MettreAJourActions(FItems);
  RepenserLignes(FItems);
}

// The items must go while FItems still exists. Left to QObject's destructor, they would be freed
// after it and would still try to erase themselves from it.
TKVPopupMenu::~TKVPopupMenu() { ClearItems(); }

void TKVPopupMenu::Add(TKVMenuItem* AItem) { Insert(Count(), AItem); }

void TKVPopupMenu::ClearItems()
{
  while (!FItems.empty()) delete FItems.back();
}

void TKVPopupMenu::GarderBitmap(std::unique_ptr<TBitmap> ABitmap) { FBitmaps.push_back(std::move(ABitmap)); }

void TKVPopupMenu::Popup(std::int32_t AX, std::int32_t AY)
{
  // Runs before the icons are prepared, so the callback may rebuild the whole menu. It stands
  // outside the try: if it raises, no closing is reported.
  if (FOnInitBeforePopup) FOnInitBeforePopup(this);
  try
  {
    PreparerImages();
    MontrerMenu(AX, AY);
  }
  catch (...)
  {
    // The owner hears of the closing whatever happened, then the failure goes on.
    DoPopupClosed();
    throw;
  }
  // Outside the try, so a closing handler that raises is not called a second time by the catch.
  DoPopupClosed();
}

void TKVPopupMenu::DoPopupClosed()
{
  if (FOnPopupClosed) FOnPopupClosed(this);
}

// QMenu::exec runs its own event loop and returns once the menu is closed.
void TKVPopupMenu::MontrerMenu(std::int32_t AX, std::int32_t AY) { exec(QPoint(AX, AY)); }

namespace
{
void PreparerImagesItems(const std::vector<TKVMenuItem*>& AItems, const TKVListeImages* AImages,
                         const TKVListeImages* AImagesMenu)
{
  for (TKVMenuItem* item : AItems)
  {
    const QPixmap image = AImages ? AImages->Image(item->ImageIndex()) : QPixmap();
    item->setIcon(image.isNull() ? QIcon() : QIcon(image));
    if (item->Count() > 0)
    {
      std::vector<TKVMenuItem*> sous;
      for (std::int32_t i = 0; i < item->Count(); ++i) sous.push_back(item->Items(i));
      // Sub-items without a list from their own parent fall back to the menu's list, not to one
      // set further up the tree.
      PreparerImagesItems(sous, item->SubMenuImages() ? item->SubMenuImages() : AImagesMenu, AImagesMenu);
    }
  }
}
}  // namespace

void TKVPopupMenu::PreparerImages() { PreparerImagesItems(FItems, FImages, FImages); }

namespace
{
// The colour menus are painted with: the theme's (its style sheet) when it gives one,
// else the system's menu colour. The picture's opaque background must match it.
TColor CouleurFondMenus()
{
  // A temporary menu is polished so that its palette reflects the style sheet before the colour is
  // read.
  QMenu menu;
  menu.ensurePolished();
  if (!menu.styleSheet().isEmpty() || !qApp->styleSheet().isEmpty())
  {
    const QColor c = menu.palette().color(QPalette::Window);
    return RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
               static_cast<std::uint8_t>(c.blue()));
  }
  return CouleurMenu();
}
}  // namespace

std::unique_ptr<TBitmap> TKVPopupMenu::BitmapPictogrammeMenu(const TypeInfoChar& AInfo)
{
  const std::int32_t cote = HauteurCocheMenuDPI();
  std::unique_ptr<TBitmap> bitmap = BitmapPictogramme(AInfo, TSize{cote, cote}, CouleurFondMenus());
  bitmap->SetTransparent(false);
  return bitmap;
}

namespace
{
bool InvisibleOuSousInvisible(const TKVMenuItem* AItem)
{
  // Climbs through the parents, because an item that is itself visible cannot be reached under a
  // hidden one.
  for (const TKVMenuItem* i = AItem; i; i = i->ParentItem())
    if (!i->isVisible()) return true;
  return false;
}

bool DernierDeSonParent(const TKVMenuItem* AItem, bool& AAParent)
{
  AAParent = true;
  // The item is in its holder's list, so Count() is at least 1 and the last index is valid.
  if (const TKVMenuItem* parent = AItem->ParentItem()) return parent->Items(parent->Count() - 1) == AItem;
  if (const TKVPopupMenu* menu = AItem->Menu()) return menu->Items(menu->Count() - 1) == AItem;
  AAParent = false;
  return false;
}

std::string TexteItem(const TKVMenuItem* AItem)
{
  if (AItem->IsLine()) return "-----------------";
  std::string caption = AItem->Caption();
  // Removes the first mnemonic mark, before escaping, which adds ampersands of its own: "&Open"
  // becomes "Open".
  if (const auto p = caption.find('&'); p != std::string::npos) caption.erase(p, 1);
  return HtmlEscape(caption);
}

void LignesHtml(const TKVMenuItem* AItem, std::int32_t AProfondeur, std::string& ALignes)
{
  // Each level indents by 20 pixels, so an item two levels down gets 40px.
  std::string cellule = "padding-left: " + std::to_string(20 * AProfondeur) + "px;";
  // An item with neither handler nor sub-items is rendered as a heading.
  if (!AItem->OnClick() && AItem->Count() == 0) cellule += "text-align: center; font-weight: bold;";
  if (InvisibleOuSousInvisible(AItem))
    cellule += "color: red;";
  else if (!AItem->isEnabled())
    cellule += "color: gray;";
  if (ALignes.empty()) cellule += "border-top: 1px;";
  std::string cadre = "border-color: gray; padding-left: 5px; padding-right: 5px;";
  bool aParent = false;
  const bool dernier = DernierDeSonParent(AItem, aParent);
  // The bottom border closes a list at its last item, or separates an item from the sub-items
  // listed under it; other rows go without.
  if (aParent && dernier)
    cadre += "border-width: 0 1 1 1px;";
  else if (AItem->Count() == 0)
    cadre += "border-width: 0 1 0 1px;";
  else
    cadre += "border-width: 0 1 1 1px;";
  std::string ligne = "<td style=\"" + cellule + "\"><div style=\"" + cadre + "\">" + TexteItem(AItem) + "</div></td>";
  if (!AItem->shortcut().isEmpty())
    ligne += "<td>" + HtmlEscape(AItem->shortcut().toString(QKeySequence::NativeText).toStdString()) + "</td>";
  ALignes += "<tr>" + ligne + "</tr>";
  for (std::int32_t i = 0; i < AItem->Count(); ++i) LignesHtml(AItem->Items(i), AProfondeur + 1, ALignes);
}
}  // namespace

std::string TKVPopupMenu::MenuEnHtml(const TKVPopupMenu& AMenu) { return ItemsEnHtml(AMenu.ListeItems()); }

std::string TKVPopupMenu::ItemsEnHtml(const std::vector<TKVMenuItem*>& AItems)
{
  std::string lignes;
  for (const TKVMenuItem* item : AItems) LignesHtml(item, 0, lignes);
  // Hidden items get rows too, in red, so the result is empty just when AItems is.
  return lignes.empty() ? std::string() : "<table cellpadding=\"0\">" + lignes + "</table>";
}

std::string PopupMenuToHtml(const TKVPopupMenu* AMenu) { return AMenu ? TKVPopupMenu::MenuEnHtml(*AMenu) : std::string(); }

TKVPopupMenu* PopupMenuDuControle(const QWidget* AControle)
{
  if (!AControle) return nullptr;
  // Direct children alone are searched, in Qt's order; a menu nested deeper is not found.
  for (QObject* enfant : AControle->children())
    if (auto* menu = dynamic_cast<TKVPopupMenu*>(enfant)) return menu;
  return nullptr;
}
