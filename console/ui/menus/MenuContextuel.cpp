/*
 * Rebuilds a popup menu from a list of entries just before each opening. The constructor hooks
 * AvantPopup to the menu's event; it lets the main form refresh its state, empties the menu, sorts
 * the entries and has ConstruireItem make an item for each. Entries refer to source items that
 * live elsewhere, and the menu receives copies of them, so clearing it leaves the sources intact.
 * Source items must therefore not belong to this menu.
 */
#include "console/ui/menus/MenuContextuel.h"

#include <QCoreApplication>

#include <algorithm>

#include "console/ui/menus/KVPopupMenu.h"
#include "framework/core/GestionIcu.h"
#include "framework/database/TypeListe.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TMenuContextuel)

TMenuContextuelItem::TMenuContextuelItem(TKVMenuItem* AMenuItem, std::int32_t AGroupe, std::int32_t ARang,
                                         std::int32_t AImageInd, std::int32_t AImageEna, const std::string& ACaption)
    : FMenuItem(AMenuItem), FGroupe(AGroupe), FCaption(ACaption), FImageInd{AImageInd, AImageEna}, FRang(ARang)
{
}

TMenuContextuelItem::~TMenuContextuelItem() = default;

TListeMenuContextuelItem& TMenuContextuelItem::ListeSousMenus()
{
  // Created on first request; AjouterDeployable calls this for that effect alone.
  if (!FListeSousMenusAssocies) FListeSousMenusAssocies = std::make_unique<TListeMenuContextuelItem>();
  return *FListeSousMenusAssocies;
}

std::string TMenuContextuelItem::Caption() const
{
  // The entry's own caption wins over that of its source item.
  if (!FCaption.empty()) return FCaption;
  return FMenuItem ? FMenuItem->Caption() : std::string();
}

bool TMenuContextuelItem::Visible() const { return EstSousMenu() || !FMenuItem || FMenuItem->isVisible(); }

void TMenuContextuelItem::SetVisible(bool AValeur)
{
  // Acts on the source item itself, so the change shows wherever that item is used; an entry
  // without one ignores it.
  if (FMenuItem) FMenuItem->setVisible(AValeur);
}

bool TMenuContextuelItem::Enabled() const { return EstSousMenu() || !FMenuItem || FMenuItem->isEnabled(); }

void TMenuContextuelItem::SetEnabled(bool AValeur)
{
  if (FMenuItem) FMenuItem->setEnabled(AValeur);
}

TMenuContextuelItem* TListeMenuContextuelItem::Ajouter(TKVMenuItem* AMenuItem, std::int32_t AGroupe,
                                                       std::int32_t ARang, const std::string& ACaption,
                                                       std::int32_t AImageInd, std::int32_t AImageEna)
{
  FItems.push_back(std::make_unique<TMenuContextuelItem>(AMenuItem, AGroupe, ARang, AImageInd, AImageEna, ACaption));
  // The list owns the entry. Each is allocated separately, so the pointer survives later additions
  // and sorting.
  return FItems.back().get();
}

TMenuContextuelItem* TListeMenuContextuelItem::AjouterDeployable(const std::string& ACaption, std::int32_t AGroupe,
                                                                 std::int32_t ARang, std::int32_t AImageInd,
                                                                 std::int32_t AImageEna)
{
  TMenuContextuelItem* entree = Ajouter(nullptr, AGroupe, ARang, ACaption, AImageInd, AImageEna);
  entree->ListeSousMenus();
  return entree;
}

void TListeMenuContextuelItem::Trier()
{
  // Group comes before rank: group 1, rank 5 precedes group 2, rank 1. Grouping entries together
  // is what lets a separator be placed at each change of group, and full ties keep their order of
  // addition.
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& A, const auto& B) {
    if (A->Groupe() != B->Groupe()) return A->Groupe() < B->Groupe();
    if (A->Rang() != B->Rang()) return A->Rang() < B->Rang();
    return ComparerChainesLocaleUtilisateur(A->Caption(), B->Caption(), NORM_IGNORECASE) < 0;
  });
}

TMenuContextuel::TMenuContextuel(TKVPopupMenu* AMenu)
    : TObjetInterfacable(false), FMenu(AMenu), FListe(std::make_unique<TListeMenuContextuelItem>())
{
  // The handler captures this object, which must live as long as the menu can pop up.
  FMenu->SetOnInitBeforePopup([this](QObject*) { AvantPopup(); });
}

TMenuContextuel::~TMenuContextuel() = default;

void TMenuContextuel::AvantPopup()
{
  if (QWidget* principale = Ecran::FormePrincipale())
  {
    // sendEvent returns after the form has handled the event, so changes made there to the source
    // items are seen by the copies below.
    QEvent evenement(KV_EVENEMENT_AVANT_MENU_CONTEXTUEL);
    QCoreApplication::sendEvent(principale, &evenement);
  }
  FMenu->ClearItems();
  FListe->Trier();
  // The callback sees the sorted list; what it changes is built as it stands, with no second sort.
  if (FOnAvantConstruction) FOnAvantConstruction(this);
  // A list already set on the menu is kept.
  if (!FMenu->Images()) FMenu->SetImages(FListe->ImageList());
  for (std::int32_t i = 0; i < FListe->Count(); ++i)
  {
    TMenuContextuelItem& entree = *FListe->Items(i);
    // Groups 1, 1, 2 give one line, before the third entry. Lines left leading, trailing or
    // doubled by hidden items are hidden when the menu opens.
    if (i > 0 && FListe->Items(i - 1)->Groupe() != entree.Groupe())
    {
      TKVMenuItem* separateur = NouvelItem(nullptr);
      separateur->SetCaption("-");
      FMenu->Add(separateur);
    }
    ConstruireItem(entree);
  }
  if (FOnApresConstruction) FOnApresConstruction(FMenu);
}

namespace
{
// The entry's picture; the disabled one when there is a picture and the entry is disabled.
void AffecterImage(TKVMenuItem* AItem, const TMenuContextuelItem& AEntree, bool AInactive)
{
  // Without a picture of its own, a plain entry keeps the index copied from its source item, while
  // a sub-menu entry gets none.
  if (AEntree.ImageInd() != -1)
    AItem->SetImageIndex(AEntree.ImageInd());
  else if (AEntree.EstSousMenu())
    AItem->SetImageIndex(-1);
  // With ImageInd 4 and ImageEna 9, a disabled entry ends up with 9; one without any picture stays
  // at -1.
  if (AItem->ImageIndex() != -1 && AInactive) AItem->SetImageIndex(AEntree.ImageEna());
}
}  // namespace

void TMenuContextuel::ConstruireItem(TMenuContextuelItem& AEntree)
{
  TKVMenuItem* item = NouvelItem(nullptr);
  FMenu->Add(item);
  bool inactive = false;
  if (AEntree.EstSousMenu())
  {
    TListeMenuContextuelItem& sous = AEntree.ListeSousMenus();
    sous.Trier();
    // One visible source item is enough to show the sub-menu, and one enabled is enough for its
    // normal picture. Entries without a source item count for neither.
    bool visible = false, actif = false;
    for (std::int32_t i = 0; i < sous.Count(); ++i)
    {
      TMenuContextuelItem& entree = *sous.Items(i);
      if (i > 0 && sous.Items(i - 1)->Groupe() != entree.Groupe())
      {
        TKVMenuItem* separateur = NouvelItem(item);
        separateur->SetCaption("-");
        item->Add(separateur);
      }
      TKVMenuItem* sousItem = NouvelItem(item);
      item->Add(sousItem);
      if (entree.MenuItem())
      {
        CopierItem(entree.MenuItem(), sousItem);
        visible = visible || entree.MenuItem()->isVisible();
        actif = actif || entree.MenuItem()->isEnabled();
      }
      // Set after CopierItem, which wrote the source's caption, so that the entry's own can
      // replace it.
      sousItem->SetCaption(entree.Caption());
      AffecterImage(sousItem, entree, entree.MenuItem() && !entree.MenuItem()->isEnabled());
    }
    item->setVisible(visible);
    // This affects the picture alone; the sub-menu item itself is not disabled.
    inactive = !actif;
  }
  else if (AEntree.MenuItem())
  {
    CopierItem(AEntree.MenuItem(), item);
    inactive = !AEntree.MenuItem()->isEnabled();
  }
  item->SetCaption(AEntree.Caption());
  AffecterImage(item, AEntree, inactive);
}

void TMenuContextuel::CopierItem(const TKVMenuItem* ASource, TKVMenuItem* ACible)
{
  ACible->SetCaption(ASource->Caption());
  // The handler will receive the copy, not the source, which is why the tag is copied as well.
  ACible->SetOnClick(ASource->OnClick());
  ACible->setVisible(EstVisible(ASource));
  ACible->setEnabled(ASource->isEnabled());
  ACible->SetImageIndex(ASource->ImageIndex());
  ACible->SetTag(ASource->Tag());
  // The pictures are duplicated so that the copy owns its list and does not depend on the
  // source's.
  if (const TKVListeImages* images = ASource->SubMenuImages())
    ACible->SetSubMenuImagesPropres(std::make_unique<TKVListeImages>(*images));
  for (std::int32_t i = 0; i < ASource->Count(); ++i)
  {
    TKVMenuItem* sousItem = NouvelItem(ACible);
    ACible->Add(sousItem);
    CopierItem(ASource->Items(i), sousItem);
  }
}

bool TMenuContextuel::EstVisible(const TKVMenuItem* AItem)
{
  if (!AItem->isVisible()) return false;
  // A copy is shown outside its original parents, so a hidden or disabled parent must hide it
  // here. The item's own disabled state does not: it stays shown, greyed.
  for (const TKVMenuItem* i = AItem->ParentItem(); i; i = i->ParentItem())
    if (!i->isVisible() || !i->isEnabled()) return false;
  return true;
}

TKVMenuItem* TMenuContextuel::NouvelItem(QObject* AProprietaire)
{
  // Without an owner the menu becomes the QObject parent; Add then re-parents the item to wherever
  // it is placed.
  return new TKVMenuItem(AProprietaire ? AProprietaire : static_cast<QObject*>(FMenu));
}
