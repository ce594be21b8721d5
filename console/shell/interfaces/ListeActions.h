// Commands shared by several controls of a form (a menu item, a button): a caption, a
// hint, enabled and visible states, what it runs and an update handler asked before it
// is shown. The action list owns its actions. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAction
{
public:
  using TEvenement = std::function<void(TAction* ASender)>;

  explicit TAction(std::string ACaption = {}) : FCaption(std::move(ACaption)) {}
  TAction(const TAction&) = delete;
  TAction& operator=(const TAction&) = delete;

  const std::string& Name() const { return FNom; }
  void SetName(std::string ANom) { FNom = std::move(ANom); }
  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string ACaption) { FCaption = std::move(ACaption); }
  const std::string& Hint() const { return FHint; }
  void SetHint(std::string AHint) { FHint = std::move(AHint); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValeur) { FEnabled = AValeur; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool AValeur) { FVisible = AValeur; }
  // The group a menu item bound to the action sorts in.
  std::int32_t GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(std::int32_t AGroupe) { FGroupIndex = AGroupe; }

  void SetOnExecute(TEvenement AEvenement) { FOnExecute = std::move(AEvenement); }
  void SetOnUpdate(TEvenement AEvenement) { FOnUpdate = std::move(AEvenement); }
  // Runs the update handler; false when there is none.
  bool Update();
  // Runs OnExecute when the action is enabled and has one; whether it ran.
  bool Execute();

private:
  std::string FNom, FCaption, FHint;
  bool FEnabled = true;
  bool FVisible = true;
  std::int32_t FGroupIndex = 0;
  TEvenement FOnExecute, FOnUpdate;
};

class TActionList
{
public:
  // The list takes the action; answers it.
  TAction* Add(std::unique_ptr<TAction> AAction);
  std::int32_t Count() const { return static_cast<std::int32_t>(FActions.size()); }
  TAction* Actions(std::int32_t AIndex) const { return FActions[static_cast<std::size_t>(AIndex)].get(); }
  // Every action's update handler.
  void UpdateActions();

private:
  std::vector<std::unique_ptr<TAction>> FActions;
};
