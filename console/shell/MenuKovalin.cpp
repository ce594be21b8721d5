/*
 * Fills the internal menu from the bottom up: both helpers insert at position 0, so whatever is
 * inserted last ends on top. Configurer relies on this for the order of its blocks, after
 * EstVisible has agreed. Each inserted action belongs to its menu item, and the environment
 * actions read and set the environment through the shared application object.
 */
#include "console/shell/MenuKovalin.h"

#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/core/OptionsKovalin.h"
#include "framework/core/SystemeHote.h"

namespace
{
const TResourceString& LibelleEnvironnement(std::uint8_t AEnvironnement)
{
  switch (AEnvironnement)
  {
    case 0: return MenuKovalin_RS_EnvironnementProduction;
    case 1: return MenuKovalin_RS_EnvironnementPreProduction;
    default: return MenuKovalin_RS_EnvironnementDeveloppement;
  }
}

void InsererEnTete(TKVMenuItem& AMenu, std::unique_ptr<TAction> AAction)
{
  auto* item = new TMenuItemKovalin();
  // The caption must be read before the action is moved away two lines below.
  item->SetCaption(AAction->Caption());
  AMenu.Insert(0, item);
  item->SetActionPropre(std::move(AAction));
}

void InsererLigne(TKVMenuItem& AMenu)
{
  auto* ligne = new TKVMenuItem();
  ligne->SetCaption("-");
  AMenu.Insert(0, ligne);
}
}  // namespace

TActionMenuKovalinEnvironnement::TActionMenuKovalinEnvironnement(std::uint8_t AEnvironnement,
                                                                 IInformationApplication* AInformationApplication)
  : TActionMenuKovalin(LoadResString(LibelleEnvironnement(AEnvironnement))),
    FEnvironnement(AEnvironnement),
    FInformationApplication(AInformationApplication)
{
}

bool TActionMenuKovalinEnvironnement::Update()
{
  TActionMenuKovalin::Update();
  // Compared afresh at each update, so the check mark follows a change made elsewhere.
  SetChecked(FInformationApplication && FInformationApplication->EnvironnementDeploiement() == FEnvironnement);
  return true;
}

bool TActionMenuKovalinEnvironnement::Execute()
{
  if (!Enabled() || !FInformationApplication) return false;
  FInformationApplication->SetEnvironnementDeploiement(FEnvironnement);
  return true;
}

void TMenuItemKovalin::SetActionPropre(std::unique_ptr<TAction> AAction)
{
  // Linked first, while AAction still holds the pointer; the move below empties it.
  TAction::Lier(*this, AAction.get());
  SetActionPossedee(std::move(AAction));
}

bool TMenuKovalin::EstVisible()
{
  if (!OptionsCommunProduits.VerifRegistreMenuKovalin) return true;
  TRegistre registre;
  const std::string valeur = registre.LireClef(CleRegistreMenuKovalin, "MenuKovalin");
  // A missing key or an unreadable registry hides the menu; an absent value reads empty.
  return valeur == "1";
}

bool TMenuKovalin::Configurer(TKVMenuItem& AMenuKovalin, IInformationApplication* AInformationApplication,
                              std::vector<std::unique_ptr<TActionMenuKovalin>> AActions)
{
  if (!EstVisible()) return false;
  if (AMenuKovalin.Count() > 0) InsererLigne(AMenuKovalin);
  // Walked backwards: for A then B, B goes in first and A lands above it. The moved pointers
  // become null but the vector keeps its size, so the empty() test below still holds.
  for (auto i = AActions.rbegin(); i != AActions.rend(); ++i) InsererEnTete(AMenuKovalin, std::move(*i));
  if (!AActions.empty()) InsererLigne(AMenuKovalin);
  // Inserted as 0, 1, 2, the environments read from the top as development, pre-production,
  // production.
  if (AInformationApplication && AInformationApplication->EnvironnementDeploiementModifiable())
    for (std::uint8_t e = 0; e <= 2; ++e)
      InsererEnTete(AMenuKovalin, std::make_unique<TActionMenuKovalinEnvironnement>(e, AInformationApplication));
  return true;
}
