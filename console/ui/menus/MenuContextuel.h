// The items of a popup menu rebuilt before each popup from a sorted list of entries:
// copies of existing menu items, grouped and ordered, separators between groups,
// optionally gathered under a submenu; the owner adds items of its own afterwards.
// The lists create one over their popup menu.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QEvent>

#include "framework/core/ObjetInterfacable.h"

class QObject;
class TKVListeImages;
class TKVMenuItem;
class TKVPopupMenu;
class TListeMenuContextuelItem;

// Sent to the main form before each rebuilt popup; the console defines no reaction.
inline constexpr QEvent::Type KV_EVENEMENT_AVANT_MENU_CONTEXTUEL = static_cast<QEvent::Type>(QEvent::User + 2321);

class TMenuContextuelItem
{
public:
  // AMenuItem nil with a list of sub-entries: a submenu entry.
  TMenuContextuelItem(TKVMenuItem* AMenuItem, std::int32_t AGroupe, std::int32_t ARang, std::int32_t AImageInd,
                      std::int32_t AImageEna, const std::string& ACaption);
  ~TMenuContextuelItem();

  TKVMenuItem* MenuItem() const { return FMenuItem; }
  std::int32_t Groupe() const { return FGroupe; }
  std::int32_t Rang() const { return FRang; }
  std::int32_t ImageInd() const { return FImageInd[0]; }
  std::int32_t ImageEna() const { return FImageInd[1]; }
  // Made on first call: the entry becomes a submenu entry when it has no menu item.
  TListeMenuContextuelItem& ListeSousMenus();
  bool EstSousMenu() const { return !FMenuItem && FListeSousMenusAssocies; }
  // Its own caption, else the copied item's, else empty.
  std::string Caption() const;
  // A submenu entry reads True and ignores writes; a plain one is its menu item's.
  bool Visible() const;
  void SetVisible(bool AValeur);
  bool Enabled() const;
  void SetEnabled(bool AValeur);

private:
  TKVMenuItem* FMenuItem;  // not owned
  std::int32_t FGroupe;
  std::string FCaption;
  std::int32_t FImageInd[2];  // shown; shown when disabled
  std::int32_t FRang;
  std::unique_ptr<TListeMenuContextuelItem> FListeSousMenusAssocies;
};

class TListeMenuContextuelItem
{
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  TMenuContextuelItem* Items(std::int32_t AIndex) const { return FItems[static_cast<std::size_t>(AIndex)].get(); }
  TMenuContextuelItem* Ajouter(TKVMenuItem* AMenuItem, std::int32_t AGroupe, std::int32_t ARang,
                               const std::string& ACaption = {}, std::int32_t AImageInd = -1,
                               std::int32_t AImageEna = -1);
  // A submenu entry, its sub-entries added through its ListeSousMenus.
  TMenuContextuelItem* AjouterDeployable(const std::string& ACaption, std::int32_t AGroupe, std::int32_t ARang,
                                         std::int32_t AImageInd = -1, std::int32_t AImageEna = -1);
  // The pictures given to the popup menu when it has none (not owned).
  TKVListeImages* ImageList() const { return FImageList; }
  void SetImageList(TKVListeImages* AImages) { FImageList = AImages; }
  // In entry order: group, order number, then caption regardless of case in the user's locale.
  void Trier();

private:
  std::vector<std::unique_ptr<TMenuContextuelItem>> FItems;
  TKVListeImages* FImageList = nullptr;
};

class TMenuContextuel : public TObjetInterfacable
{
  KV_CLASSE(TMenuContextuel, TObjetInterfacable)
  // Becomes the menu's handler before each popup; the menu is not owned.
  explicit TMenuContextuel(TKVPopupMenu* AMenu);
  ~TMenuContextuel() override;

  TListeMenuContextuelItem& Liste() { return *FListe; }
  // After the sort, before the items are built (sender: the model).
  void SetOnAvantConstruction(std::function<void(TMenuContextuel*)> AGestion) { FOnAvantConstruction = std::move(AGestion); }
  // Once the items are built (sender: the popup menu): the owner adds its own.
  void SetOnApresConstruction(std::function<void(TKVPopupMenu*)> AGestion) { FOnApresConstruction = std::move(AGestion); }

  // Caption, click handler, visibility, enabled state, image and tag, the submenu
  // pictures copied, the sub-items recursively.
  virtual void CopierItem(const TKVMenuItem* ASource, TKVMenuItem* ACible);
  // The item and every item above it visible, those above also enabled.
  virtual bool EstVisible(const TKVMenuItem* AItem);
  // Owned by AProprietaire, else by the popup menu.
  virtual TKVMenuItem* NouvelItem(QObject* AProprietaire);

private:
  void AvantPopup();
  void ConstruireItem(TMenuContextuelItem& AEntree);

  TKVPopupMenu* FMenu;
  std::unique_ptr<TListeMenuContextuelItem> FListe;
  std::function<void(TMenuContextuel*)> FOnAvantConstruction;
  std::function<void(TKVPopupMenu*)> FOnApresConstruction;
};
