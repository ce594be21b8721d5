// Menus made from an action list: one item per visible action, in the list's order,
// after each action's update handler ran. Main thread only.
#pragma once

class TActionList;
class TKVMenuItem;
class TKVPopupMenu;

class TUtilAffichageListeActions
{
public:
  // The menu's items are replaced by those of the actions. An item shows the action's
  // caption and enabled state as they are at that moment; its click runs the action (an
  // action disabled since does nothing). The action list must outlive the menu's items.
  static void ConstruireMenu(TActionList& AActions, TKVPopupMenu& AMenu);
  // The same under an item: its sub-items are replaced.
  static void ConstruireMenu(TActionList& AActions, TKVMenuItem& AItem);
};
