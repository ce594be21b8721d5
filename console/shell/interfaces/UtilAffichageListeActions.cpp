#include "console/shell/interfaces/UtilAffichageListeActions.h"

#include "console/shell/interfaces/ListeActions.h"
#include "console/ui/menus/KVPopupMenu.h"

namespace
{
template <class Ajouter>
void AjouterItems(TActionList& AActions, Ajouter AAjouter)
{
  AActions.UpdateActions();
  for (std::int32_t i = 0; i < AActions.Count(); ++i)
  {
    TAction* action = AActions.Actions(i);
    if (!action->Visible()) continue;
    auto* item = new TKVMenuItem();
    item->SetCaption(action->Caption());
    item->setEnabled(action->Enabled());
    item->SetOnClick([action](TKVMenuItem*) { action->Execute(); });
    AAjouter(item);
  }
}
}  // namespace

void TUtilAffichageListeActions::ConstruireMenu(TActionList& AActions, TKVPopupMenu& AMenu)
{
  AMenu.ClearItems();
  AjouterItems(AActions, [&](TKVMenuItem* AItem) { AMenu.Add(AItem); });
}

void TUtilAffichageListeActions::ConstruireMenu(TActionList& AActions, TKVMenuItem& AItem)
{
  // Sub-items belong to their item: freed by taking them out one by one.
  while (AItem.Count() > 0) delete AItem.Items(AItem.Count() - 1);
  AjouterItems(AActions, [&](TKVMenuItem* ANouveau) { AItem.Add(ANouveau); });
}
