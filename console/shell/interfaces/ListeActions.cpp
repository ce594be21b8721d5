/*
 * Keeps menu items in step with the actions they are linked to, and groups actions in lists. A
 * state change is pushed to each linked item, and a click on an item runs the action linked at
 * that moment. Actions and items refer to each other, as do actions and lists, so unlinking has to
 * clear both ends. A list may own an action, attach it for updating, or both.
 */
#include "console/shell/interfaces/ListeActions.h"

#include <algorithm>

TAction::~TAction()
{
  if (FListe) FListe->Retirer(this);
  for (TKVMenuItem* item : FItems) item->SetActionLiee(nullptr);
}

void TAction::SetCaption(std::string ACaption)
{
  FCaption = std::move(ACaption);
  Propager();
}

void TAction::SetEnabled(bool AValeur)
{
  if (FEnabled == AValeur) return;
  FEnabled = AValeur;
  Propager();
}

void TAction::SetVisible(bool AValeur)
{
  if (FVisible == AValeur) return;
  FVisible = AValeur;
  Propager();
}

void TAction::SetChecked(bool AValeur)
{
  if (FChecked == AValeur) return;
  FChecked = AValeur;
  Propager();
}

void TAction::SetImageIndex(std::int32_t AIndex)
{
  if (FImageIndex == AIndex) return;
  FImageIndex = AIndex;
  Propager();
}

bool TAction::Update()
{
  if (!FOnUpdate) return false;
  FOnUpdate(this);
  return true;
}

bool TAction::Execute()
{
  if (!FEnabled || !FOnExecute) return false;
  FOnExecute(this);
  return true;
}

void TAction::Lier(TKVMenuItem& AItem, TAction* AAction)
{
  // The old action must forget the item first, or it would go on pushing its states to it. A link
  // to something other than a TAction is simply cleared.
  if (TAction* avant = DeItem(AItem); avant && avant != AAction) avant->ClientDetruit(&AItem);
  else if (!avant && AItem.ActionLiee() && AItem.ActionLiee() != AAction)
    AItem.SetActionLiee(nullptr);
  if (!AAction)
  {
    AItem.SetActionLiee(nullptr);
    return;
  }
  // Linking the same pair again skips this block, so the item is not listed twice; it is only
  // refreshed below.
  if (AItem.ActionLiee() != AAction)
  {
    AAction->FItems.push_back(&AItem);
    AItem.SetActionLiee(AAction);
    // Captures nothing and looks the action up at click time, so a relinked item runs its new
    // action and an unlinked one does nothing.
    AItem.SetOnClick([](TKVMenuItem* AClique) {
      if (TKVActionLiee* action = AClique->ActionLiee()) action->Execute();
    });
  }
  AAction->AppliquerA(AItem);
}

TAction* TAction::DeItem(const TKVMenuItem& AItem) { return dynamic_cast<TAction*>(AItem.ActionLiee()); }

void TAction::ClientDetruit(TKVMenuItem* AItem)
{
  FItems.erase(std::remove(FItems.begin(), FItems.end(), AItem), FItems.end());
  if (AItem->ActionLiee() == this) AItem->SetActionLiee(nullptr);
}

void TAction::Propager()
{
  for (TKVMenuItem* item : FItems) AppliquerA(*item);
}

void TAction::AppliquerA(TKVMenuItem& AItem) const
{
  // A line keeps its own caption: only the states follow.
  if (!AItem.IsLine()) AItem.SetCaption(FCaption);
  AItem.setEnabled(FEnabled);
  AItem.setVisible(FVisible);
  AItem.setCheckable(FChecked);
  AItem.setChecked(FChecked);
  AItem.SetImageIndex(FImageIndex);
}

TActionList::TActionList() = default;

TActionList::~TActionList()
{
  // Back pointers are cleared before the owned actions are freed; otherwise each TAction
  // destructor would call Retirer on a list being destroyed. The second loop covers owned actions
  // that were never attached.
  for (TAction* action : FActions) action->FListe = nullptr;
  FActions.clear();
  for (auto& action : FPossedees) action->FListe = nullptr;
  FPossedees.clear();
}

TAction* TActionList::Add(std::unique_ptr<TAction> AAction)
{
  TAction* action = AAction.get();
  Attacher(action);
  FPossedees.push_back(std::move(AAction));
  return action;
}

void TActionList::Attacher(TAction* AAction)
{
  // Both tests are needed: an action taken by Garder already points to this list without being in
  // FActions.
  if (AAction->FListe == this && std::find(FActions.begin(), FActions.end(), AAction) != FActions.end()) return;
  if (AAction->FListe) AAction->FListe->Retirer(AAction);
  AAction->FListe = this;
  FActions.push_back(AAction);
}

TAction* TActionList::Garder(std::unique_ptr<TAction> AAction)
{
  TAction* action = AAction.get();
  // Takes ownership without adding to FActions, so UpdateActions passes over the action unless it
  // was attached as well.
  if (action->FListe && action->FListe != this) action->FListe->Retirer(action);
  action->FListe = this;
  FPossedees.push_back(std::move(AAction));
  return action;
}

void TActionList::Retirer(TAction* AAction)
{
  FActions.erase(std::remove(FActions.begin(), FActions.end(), AAction), FActions.end());
  AAction->FListe = nullptr;
}

void TActionList::UpdateActions()
{
  // Indexed, with the size read on each turn, because an update handler that adds an action may
  // reallocate the vector and invalidate iterators.
  for (std::size_t i = 0; i < FActions.size(); ++i) FActions[i]->Update();
}

void TActionList::SetImages(TKVListeImages* AImages)
{
  FImagesPropres.reset();
  FImages = AImages;
}

void TActionList::SetImagesPropres(std::unique_ptr<TKVListeImages> AImages)
{
  // The move frees the previously owned images; FImages then follows the new ones, or becomes null
  // when none are given.
  FImagesPropres = std::move(AImages);
  FImages = FImagesPropres.get();
}
