/*
 * Merges the menus a banner brings into the main menu, and builds the plain title banner.
 * FusionnerMenus follows each path of parent captions down from the root, reusing or creating the
 * parents, then inserts action-bound items where PositionTriee puts them. That order rests on the
 * group each item carries as a Qt property and on its caption, so an item must be bound before it
 * is inserted. Later updates run from the actions to the items, and a created parent follows the
 * visibility of its children.
 */
#include "console/servers/UtilitairesAffichageAdminServeur.h"

#include <QVariant>

#include "console/servers/EntiteAdministrable.h"
#include "console/shell/interfaces/I_FournisseurActionsAssistance.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVFrame.h"
#include "framework/core/Chaines.h"

KV_CLASSE_IMPL(TInstanciateurFrameBandeauDefaut)

namespace
{
constexpr const char* PROPRIETE_GROUPE = "kv_groupe";
constexpr int HAUTEUR_BANDEAU_DEFAUT = 40;

bool AUnGestionnaire(const TKVMenuItem* AItem)
{
  return MenusActions::ActionDe(AItem) != nullptr || static_cast<bool>(AItem->OnClick());
}

// Compares the new item with an existing child: <0 when the new one goes before it.
int Comparer(const TKVMenuItem* ANouveau, const TKVMenuItem* AExistant)
{
  const std::int32_t ga = MenusActions::Groupe(ANouveau), gb = MenusActions::Groupe(AExistant);
  if (ga != gb) return ga < gb ? -1 : 1;
  // Within a group a separator sorts ahead of the commands, so one added for OFM_Break lands
  // before the group's first command, wherever its own command then sorts.
  if (ANouveau->IsLine() != AExistant->IsLine()) return ANouveau->IsLine() ? -1 : 1;
  const bool va = !AUnGestionnaire(ANouveau) && ANouveau->Count() == 0;
  const bool vb = !AUnGestionnaire(AExistant) && AExistant->Count() == 0;
  // Next to an item that does nothing (a separator, an empty title), the new one follows.
  if (vb) return 1;
  if (va) return -1;
  std::int32_t r = 0;
  ComparerChainesSansCasse(ANouveau->Caption(), AExistant->Caption(), r);
  return r;
}

TKVMenuItem* CreerItem(const std::string& ACaption, std::int32_t AGroupe)
{
  auto* item = new TKVMenuItem();
  item->SetCaption(ACaption);
  MenusActions::SetGroupe(item, AGroupe);
  return item;
}

void Inserer(TKVMenuItem& AParent, TKVMenuItem* AItem, std::vector<TKVMenuItem*>& AAjoutes)
{
  AParent.Insert(MenusActions::PositionTriee(&AParent, AItem), AItem);
  AAjoutes.push_back(AItem);
}
}  // namespace

TKVSkinFrame* TInstanciateurFrameBandeauDefaut::InstancierBandeau(QWidget* AOwner, TKVMenuItem*, TEntiteAdministrable* AEntite,
                                                                  std::int32_t, TColor ACouleur, const std::string&, TGestionMenuConfiguration*,
                                                                  std::vector<TypeInfosMenus>& AMenus,
                                                                  TRef<IFournisseurActionsAssistance>& AActionsAssistance)
{
  AMenus.clear();
  AActionsAssistance = nullptr;
  auto* cadre = new TKVSkinFrame(AOwner);
  cadre->SetName("BandeauDefaut");
  cadre->SetColor(ACouleur);
  cadre->resize(cadre->width(), HAUTEUR_BANDEAU_DEFAUT);
  auto* libelle = new TKVLabel(cadre);
  libelle->SetName("LabelTitre");
  libelle->SetAlign(alClient);
  libelle->SetAlignWithMargins(true);
  // Without an entity the band is still built, with an empty title.
  libelle->setText(QString::fromStdString(AEntite ? AEntite->GetTitre() : std::string()));
  QFont police = libelle->font();
  police.setBold(true);
  police.setPointSize(14);
  libelle->setFont(police);
  return cadre;
}

// The base copies ACaption before the member initialiser moves it away. The update reads AItem,
// which is not owned, so the item must be alive whenever this action updates.
TActionVerifierFilsVisible::TActionVerifierFilsVisible(std::string ACaption, TKVMenuItem* AItem)
    : TAction(ACaption), FCaptionPere(std::move(ACaption)), FItem(AItem)
{
  SetOnExecute([](TAction*) {});
  SetOnUpdate([this](TAction*) { MettreAJour(); });
}

void TActionVerifierFilsVisible::MettreAJour()
{
  SetCaption(FCaptionPere);
  bool visible = false;
  for (std::int32_t i = 0; i < FItem->Count(); ++i)
  {
    TKVMenuItem* fils = FItem->Items(i);
    // Children are refreshed first, so nested parents settle their own visibility before it is
    // read here.
    MenusActions::Actualiser(fils);
    if (!fils->IsLine() && fils->isVisible()) visible = true;
  }
  if (visible != Visible())
  {
    // Must come before the parent's refresh below: that refresh comes back to this item, finds the
    // visibility unchanged and so ends the recursion.
    SetVisible(visible);
    FItem->setVisible(visible);
    // The menu above shows or hides with it.
    if (TKVMenuItem* pere = FItem->ParentItem()) MenusActions::Actualiser(pere);
  }
}

namespace MenusActions
{
void Lier(TKVMenuItem* AItem, TAction* AAction)
{
  TAction::Lier(*AItem, AAction);
  // Replaces any group set on the item earlier; a null action resets it to 0.
  SetGroupe(AItem, AAction ? AAction->GroupIndex() : 0);
  Actualiser(AItem);
}

TAction* ActionDe(const TKVMenuItem* AItem) { return TAction::DeItem(*AItem); }

// An item that never received the property counts as group 0.
std::int32_t Groupe(const TKVMenuItem* AItem) { return AItem->property(PROPRIETE_GROUPE).toInt(); }
void SetGroupe(TKVMenuItem* AItem, std::int32_t AGroupe) { AItem->setProperty(PROPRIETE_GROUPE, AGroupe); }

void Actualiser(TKVMenuItem* AItem)
{
  TAction* action = ActionDe(AItem);
  if (!action) return;
  // The link copies the action's states to the item.
  action->Update();
}

void ActualiserArbre(TKVMenuItem* AItem)
{
  // Children go before their parent, whose visibility may depend on theirs.
  for (std::int32_t i = 0; i < AItem->Count(); ++i) ActualiserArbre(AItem->Items(i));
  Actualiser(AItem);
}

std::int32_t PositionTriee(TKVMenuItem* AParent, TKVMenuItem* ANouveau)
{
  // With children in groups 1, 1 and 3, a new item of group 2 compares lower only than the third,
  // so the result is 2. An equal caption does not compare lower, so the new item goes after it.
  for (std::int32_t i = 0; i < AParent->Count(); ++i)
    if (Comparer(ANouveau, AParent->Items(i)) < 0) return i;
  return AParent->Count();
}
}  // namespace MenusActions

void FusionnerMenus(TKVMenuItem& ARacine, const std::vector<TypeInfosMenus>& AMenus, std::int32_t AIndexBouclier,
                    bool AEleve, std::vector<TKVMenuItem*>& AAjoutes, std::vector<std::unique_ptr<TAction>>& AActions)
{
  for (const TypeInfosMenus& infos : AMenus)
  {
    TKVMenuItem* parent = &ARacine;
    // Each entry starts again from the root; one with no parent menus puts its actions directly
    // there.
    for (const TypeInfosMenuPere& pere : infos.MenusPeres)
    {
      TKVMenuItem* trouve = nullptr;
      // The caption must match exactly. A parent already there, from an earlier entry or the menu
      // itself, is reused as it is, and the Break and GroupIndex given here are then ignored.
      for (std::int32_t i = 0; i < parent->Count() && !trouve; ++i)
        if (!parent->Items(i)->IsLine() && parent->Items(i)->Caption() == pere.Caption) trouve = parent->Items(i);
      if (!trouve)
      {
        if (pere.Break) Inserer(*parent, CreerItem("-", pere.GroupIndex), AAjoutes);
        trouve = CreerItem(pere.Caption, pere.GroupIndex);
        auto action = std::make_unique<TActionVerifierFilsVisible>(pere.Caption, trouve);
        // Needed before Lier, which copies the action's group over the one CreerItem gave the
        // item.
        action->SetGroupIndex(pere.GroupIndex);
        MenusActions::Lier(trouve, action.get());
        // Moving the pointer leaves the action at the same address, so the item's link to it stays
        // valid.
        AActions.push_back(std::move(action));
        Inserer(*parent, trouve, AAjoutes);
      }
      parent = trouve;
    }
    for (const TypeAction& a : infos.Actions)
    {
      if (!a.Action) continue;
      if (a.Options & OFM_Break) Inserer(*parent, CreerItem("-", a.Action->GroupIndex()), AAjoutes);
      auto* item = new TKVMenuItem();
      MenusActions::Lier(item, a.Action);
      // The shield is shown only while the console lacks the rights the command needs.
      if ((a.Options & OFM_Elevation) && !AEleve && AIndexBouclier >= 0) item->SetImageIndex(AIndexBouclier);
      Inserer(*parent, item, AAjoutes);
    }
  }
}
