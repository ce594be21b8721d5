// Commands shared by several controls of a form (a menu item, a button): a caption, a
// hint, a category, enabled, visible and checked states, a picture number, what it runs
// and an update handler asked before it is shown. Menu items linked to an action follow
// its caption, states and picture and run it when clicked. An action list owns the
// actions added to it, lists those attached to it and owns those it only keeps; it may
// carry the pictures its actions' numbers refer to. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/ui/menus/KVPopupMenu.h"

class TActionList;

class TAction : public TKVActionLiee
{
public:
  using TEvenement = std::function<void(TAction* ASender)>;

  explicit TAction(std::string ACaption = {}) : FCaption(std::move(ACaption)) {}
  TAction(const TAction&) = delete;
  TAction& operator=(const TAction&) = delete;
  // Leaves its list and unlinks its items (they stay, showing their last state).
  ~TAction() override;

  const std::string& Name() const { return FNom; }
  void SetName(std::string ANom) { FNom = std::move(ANom); }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string ACaption);
  const std::string& Hint() const { return FHint; }
  void SetHint(std::string AHint) { FHint = std::move(AHint); }
  // "Root/Level1<image>/Level2": the sub-menus a menu made from its list puts it under.
  const std::string& Category() const { return FCategorie; }
  void SetCategory(std::string ACategorie) { FCategorie = std::move(ACategorie); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValeur);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValeur);
  bool Checked() const { return FChecked; }
  void SetChecked(bool AValeur);
  // Into its list's pictures; -1 for none.
  std::int32_t ImageIndex() const { return FImageIndex; }
  void SetImageIndex(std::int32_t AIndex);
  std::intptr_t Tag() const { return FTag; }
  void SetTag(std::intptr_t ATag) { FTag = ATag; }
  TActionList* ActionList() const { return FListe; }
  // The group a menu item bound to the action sorts in.
  std::int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(std::int32_t AGroupe) { FGroupIndex = AGroupe; }

  void SetOnExecute(TEvenement AEvenement) { FOnExecute = std::move(AEvenement); }
  void SetOnUpdate(TEvenement AEvenement) { FOnUpdate = std::move(AEvenement); }
  // Runs the update handler; false when there is none.
  bool Update() override;
  // Runs OnExecute when the action is enabled and has one; whether it ran.
  bool Execute() override;

  // The item shows the action from now on (caption, states, picture) and runs it when
  // clicked; an item linked to another action leaves it first. nullptr unlinks.
  static void Lier(TKVMenuItem& AItem, TAction* AAction);
  // The action an item is linked to, nullptr for none or another kind.
  static TAction* DeItem(const TKVMenuItem& AItem);

protected:
  void ClientDetruit(TKVMenuItem* AItem) override;

private:
  friend class TActionList;
  void Propager();
  void AppliquerA(TKVMenuItem& AItem) const;

  std::string FNom, FCaption, FHint, FCategorie;
  bool FEnabled = true;
  bool FVisible = true;
  std::int32_t FGroupIndex = 0;
  bool FChecked = false;
  std::int32_t FImageIndex = -1;
  std::intptr_t FTag = 0;
  TEvenement FOnExecute, FOnUpdate;
  TActionList* FListe = nullptr;
  std::vector<TKVMenuItem*> FItems;
};

class TActionList
{
public:
  TActionList();
  TActionList(const TActionList&) = delete;
  TActionList& operator=(const TActionList&) = delete;
  ~TActionList();

  // The list takes the action; answers it.
  TAction* Add(std::unique_ptr<TAction> AAction);
  // Listed, not owned: it leaves the list when it goes. An action of another list
  // leaves that one first.
  void Attacher(TAction* AAction);
  // Owned, not listed (actions made for the list's menus).
  TAction* Garder(std::unique_ptr<TAction> AAction);
  std::int32_t Count() const { return static_cast<std::int32_t>(FActions.size()); }
  TAction* Actions(std::int32_t AIndex) const { return FActions[static_cast<std::size_t>(AIndex)]; }
  // Every listed action's update handler.
  void UpdateActions();

  // The pictures of the actions' numbers; nullptr for none. Not owned unless given
  // with SetImagesPropres.
  TKVListeImages* Images() const { return FImages; }
  void SetImages(TKVListeImages* AImages);
  void SetImagesPropres(std::unique_ptr<TKVListeImages> AImages);

private:
  friend class TAction;
  void Retirer(TAction* AAction);

  std::vector<TAction*> FActions;
  std::vector<std::unique_ptr<TAction>> FPossedees;
  TKVListeImages* FImages = nullptr;
  std::unique_ptr<TKVListeImages> FImagesPropres;
};
