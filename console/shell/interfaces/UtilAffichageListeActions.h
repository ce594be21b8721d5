// Menus made from an action list: one item per action, linked to it (so it shows and
// hides with the action), under sub-menus taken from the actions' categories, with the
// list's pictures merged into the menu's. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/shell/interfaces/ListeActions.h"

class TKVListeImages;
class TKVMenuItem;
class TKVPopupMenu;

class TUtilAffichageListeActions
{
public:
  TUtilAffichageListeActions() = delete;

  // One level of a category path: the sub-menu's caption and picture (-1 for none).
  struct TypeInfoCategorie
  {
    std::string FTitre;
    std::int32_t FIndiceImage = -1;
  };
  // The sub-menu levels of a category "Root/Caption<image>/…": the root is not shown;
  // none without a "/" or with nothing after it.
  static std::vector<TypeInfoCategorie> CheminCategorie(const std::string& ACategorie);

  // AImages become the parent's sub-menu pictures when it has none yet.
  static void AjouterListeImage(TKVListeImages* AImages, TKVMenuItem& AMenuPere);
  static void AjouterListeImage(TKVListeImages* AImages, TKVPopupMenu& AMenuPere);

  // Appends one linked item per action under the parent (after a line first when asked
  // and the last item is not one), in category sub-menus where the categories say so;
  // the list's pictures join the parent's. Answers how many top-level items were added.
  // Callers that rebuild a menu clear it first. The list must outlive the items.
  static std::int32_t ConstruireMenu(TActionList& AActions, TKVMenuItem& AMenuPere, bool AAvecSeparateur = false);
  static std::int32_t ConstruireMenu(TActionList& AActions, TKVPopupMenu& AMenuPere, bool AAvecSeparateur = false);
};

// The action behind a category sub-menu: visible exactly when one of its sub-items is
// a visible item other than a line.
class THackedAction : public TAction
{
public:
  explicit THackedAction(TKVMenuItem* ASousMenu) : FSousMenu(ASousMenu) {}
  bool Update() override;
  TKVMenuItem* SousMenu() const { return FSousMenu; }

private:
  TKVMenuItem* FSousMenu;
};
