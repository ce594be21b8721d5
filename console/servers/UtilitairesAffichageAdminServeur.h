// What an entity's banner gives the main window: the banner's instanciator, the menus it
// adds (parent menus by caption, then actions) and how they are merged into the main
// menu, sorted and undone when the entity goes. Also the least banner, a plain band with
// the entity's title, used where a product gives none. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/shell/interfaces/ListeActions.h"
#include "framework/core/Interfaces.h"
#include "framework/core/ObjetInterfacable.h"
#include "platform/gui/Couleurs.h"

class IFournisseurActionsAssistance;
class QWidget;
class TEntiteAdministrable;
class TKVMenuItem;
class TKVSkinFrame;
class TGestionMenuConfiguration;

// Bits of TypeOptionsFabricationMenus.
enum TypeOptionFabricationMenus : std::uint8_t
{
  OFM_Break = 1,      // a separator goes before the item
  OFM_Elevation = 2,  // the command needs the administrator's rights
};
using TypeOptionsFabricationMenus = std::uint8_t;

struct TypeInfosMenuPere
{
  std::string Caption;
  bool Break = false;  // a separator goes before it when it is created
  std::int32_t GroupIndex = 0;
};

struct TypeAction
{
  TAction* Action = nullptr;  // not owned
  TypeOptionsFabricationMenus Options = 0;
};

struct TypeInfosMenus
{
  std::vector<TypeInfosMenuPere> MenusPeres;
  std::vector<TypeAction> Actions;
};

class IInstanciateurFrameAdminServeur : public virtual IInterface
{
public:
  KV_INTERFACE("{1B9F5E7F-DCD6-4EB0-B831-CA4DB276641A}")
  // The entity's banner frame, owned by AOwner; AMenus and AActionsAssistance are filled
  // (the latter nil when the banner offers no support).
  virtual TKVSkinFrame* InstancierBandeau(QWidget* AOwner, TKVMenuItem* AMenuPrincipal, TEntiteAdministrable* AEntite,
                                          std::int32_t ASkinData, TColor ACouleur, const std::string& ATexte,
                                          TGestionMenuConfiguration* AMenuConfiguration, std::vector<TypeInfosMenus>& AMenus,
                                          TRef<IFournisseurActionsAssistance>& AActionsAssistance) = 0;
};

// The least banner: the entity's title on a band 40 pixels high, no menu, no support.
class TInstanciateurFrameBandeauDefaut : public TObjetInterfacable, public virtual IInstanciateurFrameAdminServeur
{
  KV_CLASSE(TInstanciateurFrameBandeauDefaut, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurFrameAdminServeur)
  TInstanciateurFrameBandeauDefaut() : TObjetInterfacable(true) {}
  TKVSkinFrame* InstancierBandeau(QWidget* AOwner, TKVMenuItem* AMenuPrincipal, TEntiteAdministrable* AEntite,
                                  std::int32_t ASkinData, TColor ACouleur, const std::string& ATexte,
                                  TGestionMenuConfiguration* AMenuConfiguration, std::vector<TypeInfosMenus>& AMenus,
                                  TRef<IFournisseurActionsAssistance>& AActionsAssistance) override;
};

// The action of a parent menu made by the merge: it shows itself only while one of its
// sub-items is visible.
class TActionVerifierFilsVisible : public TAction
{
public:
  TActionVerifierFilsVisible(std::string ACaption, TKVMenuItem* AItem);
  TKVMenuItem* Item() const { return FItem; }

private:
  void MettreAJour();
  std::string FCaptionPere;
  TKVMenuItem* FItem;
};

// Menu items bound to actions: the item shows the action's caption, visible and enabled
// states as they were at the last update, and its click runs the action.
namespace MenusActions
{
void Lier(TKVMenuItem* AItem, TAction* AAction);
// Nil when the item is bound to none.
TAction* ActionDe(const TKVMenuItem* AItem);
std::int32_t Groupe(const TKVMenuItem* AItem);
void SetGroupe(TKVMenuItem* AItem, std::int32_t AGroupe);
// Runs the bound action's update (when it has one) and copies its states to the item.
void Actualiser(TKVMenuItem* AItem);
// Actualiser on every item under AItem, depth first.
void ActualiserArbre(TKVMenuItem* AItem);
// The position of a new item among AParent's children (the first that compares greater).
std::int32_t PositionTriee(TKVMenuItem* AParent, TKVMenuItem* ANouveau);
}  // namespace MenusActions

// Merges the banner's menus under ARacine (the main menu's top item). Every item made is
// appended to AAjoutes (parents and separators included) with the parent's action kept in
// AActions. AIndexBouclier: the shield's picture in the main menu's images, -1 when none;
// AEleve: the console runs with the administrator's rights.
void FusionnerMenus(TKVMenuItem& ARacine, const std::vector<TypeInfosMenus>& AMenus, std::int32_t AIndexBouclier,
                    bool AEleve, std::vector<TKVMenuItem*>& AAjoutes,
                    std::vector<std::unique_ptr<TAction>>& AActions);
