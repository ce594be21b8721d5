// Commands that a form offers in its menus: an action has a caption, runs its handler
// when executed, and is brought up to date (shown, enabled) by its own handler just
// before a menu shows it; an action list holds a form's actions in order. The utility
// builds a popup menu's items from an action list. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TKVPopupMenu;

class TAction
{
public:
  using TEvenement = std::function<void(TAction& ASender)>;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string ACaption) { FCaption = std::move(ACaption); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValeur) { FVisible = AValeur; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValeur) { FEnabled = AValeur; }
  void SetOnExecute(TEvenement AEvenement) { FOnExecute = std::move(AEvenement); }
  void SetOnUpdate(TEvenement AEvenement) { FOnUpdate = std::move(AEvenement); }

  // OnUpdate, when set.
  void Update();
  // Brought up to date first; runs OnExecute only while visible and enabled. True when
  // it ran.
  bool Execute();

private:
  std::string FCaption;
  bool FVisible = true;
  bool FEnabled = true;
  TEvenement FOnExecute;
  TEvenement FOnUpdate;
};

class TActionList
{
public:
  // The list owns the action.
  TAction& Ajouter();
  std::int32_t Count() const { return static_cast<std::int32_t>(FActions.size()); }
  TAction& Actions(std::int32_t AIndex) const { return *FActions.at(static_cast<std::size_t>(AIndex)); }

private:
  std::vector<std::unique_ptr<TAction>> FActions;
};

class TUtilAffichageListeActions
{
public:
  // The menu's items become the list's actions, each brought up to date: a hidden
  // action gets no item, a disabled one a greyed item. Choosing an item executes its
  // action. The actions must outlive the menu's items.
  static void ConstruireMenu(TActionList& AActions, TKVPopupMenu& AMenu);
};
