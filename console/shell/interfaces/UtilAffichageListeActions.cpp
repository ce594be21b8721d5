#include "console/shell/interfaces/UtilAffichageListeActions.h"

#include "console/ui/menus/KVPopupMenu.h"

void TAction::Update()
{
  if (FOnUpdate) FOnUpdate(*this);
}

bool TAction::Execute()
{
  Update();
  if (!FVisible || !FEnabled || !FOnExecute) return false;
  FOnExecute(*this);
  return true;
}

TAction& TActionList::Ajouter()
{
  FActions.push_back(std::make_unique<TAction>());
  return *FActions.back();
}

void TUtilAffichageListeActions::ConstruireMenu(TActionList& AActions, TKVPopupMenu& AMenu)
{
  AMenu.ClearItems();
  for (std::int32_t i = 0; i < AActions.Count(); ++i)
  {
    TAction& action = AActions.Actions(i);
    action.Update();
    if (!action.Visible()) continue;
    auto* item = new TKVMenuItem(&AMenu);
    item->SetCaption(action.Caption());
    item->setEnabled(action.Enabled());
    item->SetOnClick([&action](TKVMenuItem*) { action.Execute(); });
    AMenu.Add(item);
  }
}
