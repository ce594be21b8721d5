/*
 * Keeps a tree of sectors with actions placed in them and turns that layout into menu items.
 * Sectors and entries are stored as they are added and referred to by index, while FRangSects and
 * FRangElems hold those indexes in display order. A sector has to be registered before entries can
 * go into it. MettreAJourMenu then walks the ordered entries and makes, keeps or takes out items
 * until the menu matches, and the action it leaves on the menu refreshes states and lines later.
 */
#include "console/shell/interfaces/StructureMenu.h"

#include <QString>

#include <algorithm>

#include "console/ui/menus/KVPopupMenu.h"

namespace
{
std::string CleNom(const std::string& ANom) { return QString::fromStdString(ANom).toCaseFolded().toStdString(); }
}  // namespace

// An empty name answers -1 even when an unnamed sector exists, because AjouterSecteur puts no such
// name in FLibelles.
std::int32_t TStructureMenu::Secteur(const std::string& ANom) const
{
  if (ANom.empty()) return -1;
  const auto i = FLibelles.find(CleNom(ANom));
  return i == FLibelles.end() ? -1 : i->second;
}

// Climbs from ASecteur through its parents, so a sector counts as inside itself. A negative
// AConteneur holds everything, which is how a build without a sector name takes every entry.
bool TStructureMenu::EstDans(std::int32_t ASecteur, std::int32_t AConteneur) const
{
  if (AConteneur < 0) return true;
  for (std::int32_t s = ASecteur; s >= 0; s = FSecteurs[static_cast<std::size_t>(s)].pere)
    if (s == AConteneur) return true;
  return false;
}

std::int32_t TStructureMenu::RangSecteur(std::int32_t ASecteur) const
{
  const auto i = std::find(FRangSects.begin(), FRangSects.end(), ASecteur);
  return i == FRangSects.end() ? -1 : static_cast<std::int32_t>(i - FRangSects.begin());
}

// The number is the index in FSecteurs; the display place is separate. With roots 0 and 1, a new
// child of 0 gets number 2 and FRangSects goes from 0, 1 to 0, 2, 1.
std::int32_t TStructureMenu::AjouterSecteur(const std::string& ANom, std::int32_t APere)
{
  const auto numero = static_cast<std::int32_t>(FSecteurs.size());
  if (!ANom.empty()) FLibelles.emplace(CleNom(ANom), numero);
  FSecteurs.push_back(TypeSecteur{ANom, APere, !ANom.empty()});
  if (APere < 0)
    FRangSects.push_back(numero);
  else
  {
    // Just after the parent's subtree.
    std::size_t place = static_cast<std::size_t>(RangSecteur(APere));
    while (place + 1 < FRangSects.size() && EstDans(FRangSects[place + 1], APere)) ++place;
    FRangSects.insert(FRangSects.begin() + static_cast<std::ptrdiff_t>(place + 1), numero);
  }
  return numero;
}

std::int32_t TStructureMenu::EnregistrerSecteur(const std::string& AConteneur, const std::string& ANom)
{
  std::int32_t conteneur = -1;
  // Secteur cannot find an unnamed container, so the last sector is compared directly; an unnamed
  // one is recognised only while it is still the last.
  if (!FSecteurs.empty() && CleNom(FSecteurs.back().libelle) == CleNom(AConteneur))
    conteneur = static_cast<std::int32_t>(FSecteurs.size()) - 1;
  else
    conteneur = Secteur(AConteneur);
  if (conteneur < 0) conteneur = AjouterSecteur(AConteneur, -1);

  if (const std::int32_t existant = Secteur(ANom); existant >= 0)
  {
    // A sector naming itself as container must not become its own parent, or EstDans would climb
    // for ever.
    TypeSecteur& secteur = FSecteurs[static_cast<std::size_t>(existant)];
    // A root sector joins the container; its place in the order stays.
    if (secteur.pere < 0 && existant != conteneur) secteur.pere = conteneur;
    return existant;
  }
  return AjouterSecteur(ANom, conteneur);
}

void TStructureMenu::AjouterSecteurs(const std::string& AConteneur, const std::vector<std::string>& ASecteurs)
{
  for (const std::string& nom : ASecteurs) EnregistrerSecteur(AConteneur, nom);
}

// Only the pointer to the action is stored, so the action has to be alive when the menu is built.
// The number answered is an index in FElements and shifts when ViderSecteur erases an earlier
// entry.
std::int32_t TStructureMenu::AjouterActionMenu(const std::string& AConteneur, TAction* AAction,
                                               TypePositionDansSecteur APosition)
{
  const std::int32_t secteur = Secteur(AConteneur);
  if (secteur < 0 || !AAction) return -1;
  const std::int32_t rang = RangSecteur(secteur);
  auto secteurA = [this](std::size_t APlace) {
    return FElements[static_cast<std::size_t>(FRangElems[APlace])].secteur;
  };
  // Searches from the end, stepping back over entries of sectors ranked later.
  std::size_t d = FRangElems.size();
  while (d > 0 && RangSecteur(secteurA(d - 1)) > rang && !EstDans(secteurA(d - 1), secteur)) --d;
  // Inside the sector, auDebut passes the sector's entries and aLaSuite only those marked aLaFin:
  // after one aLaSuite and one aLaFin entry, a new aLaSuite lands between them.
  while (d > 0 && secteurA(d - 1) == secteur &&
         (APosition == auDebut ||
          (APosition == aLaSuite && FElements[static_cast<std::size_t>(FRangElems[d - 1])].position == aLaFin)))
    --d;
  const auto numero = static_cast<std::int32_t>(FElements.size());
  FRangElems.insert(FRangElems.begin() + static_cast<std::ptrdiff_t>(d), numero);
  FElements.push_back(TypeElement{{}, nullptr, AAction, secteur, APosition});
  return numero;
}

void TStructureMenu::ViderSecteur(std::int32_t ASecteur)
{
  // Runs downwards so that an erase does not move the entries still to be examined.
  for (auto e = static_cast<std::int32_t>(FElements.size()) - 1; e >= 0; --e)
  {
    if (FElements[static_cast<std::size_t>(e)].secteur != ASecteur) continue;
    delete FElements[static_cast<std::size_t>(e)].item.data();
    FElements.erase(FElements.begin() + e);
    // FRangElems holds indexes, so those above the erased one drop by one: erasing entry 1 turns
    // 2, 0, 1 into 1, 0.
    FRangElems.erase(std::remove(FRangElems.begin(), FRangElems.end(), e), FRangElems.end());
    for (std::int32_t& r : FRangElems)
      if (r > e) --r;
  }
  for (auto s = static_cast<std::size_t>(ASecteur) + 1; s < FSecteurs.size(); ++s)
    if (FSecteurs[s].pere == ASecteur) ViderSecteur(static_cast<std::int32_t>(s));
}

void TStructureMenu::LibererItems()
{
  // An item already freed reads as null through its QPointer, and deleting null does nothing. The
  // entries stay, so the next build makes new items for them.
  for (TypeElement& e : FElements) delete e.item.data();
  for (QPointer<TKVMenuItem>& ligne : FLignes) delete ligne.data();
  FLignes.clear();
}

void TStructureMenu::ViderContenu(const std::string& AConteneur)
{
  if (const std::int32_t secteur = Secteur(AConteneur); secteur >= 0) ViderSecteur(secteur);
}

void TStructureMenu::SetSeparateur(const std::string& ASecteur, bool AAvecSeparateur)
{
  if (const std::int32_t secteur = Secteur(ASecteur); secteur >= 0)
    FSecteurs[static_cast<std::size_t>(secteur)].separat = AAvecSeparateur;
}

void TStructureMenu::MettreAJourMenu(TKVMenuItem& ATopMenu, const std::string& ASecteur)
{
  const std::int32_t secteur = Secteur(ASecteur);
  std::size_t p = 0;
  while (p < FRangElems.size() && FElements[static_cast<std::size_t>(FRangElems[p])].secteur < secteur) ++p;
  ConstruireNiveau(ATopMenu, secteur, p);
}

void TStructureMenu::ConstruireNiveau(TKVMenuItem& AMenu, std::int32_t ASecteur, std::size_t APlace)
{
  std::int32_t i = 0;
  std::size_t p = APlace;
  auto element = [this](std::size_t APlaceElement) -> TypeElement& {
    return FElements[static_cast<std::size_t>(FRangElems[APlaceElement])];
  };
  // Starting from the first entry's own sector keeps a line from being put at the very top.
  std::int32_t courant = p < FRangElems.size() ? element(p).secteur : -1;
  while (p < FRangElems.size() && EstDans(element(p).secteur, ASecteur))
  {
    TypeElement& e = element(p);
    // Coming back from a sub-sector to the sector that holds it is no change of group, so no line
    // is made there.
    if (e.secteur != courant && !EstDans(courant, e.secteur))
    {
      courant = e.secteur;
      const bool separateur = FSecteurs[static_cast<std::size_t>(courant)].separat;
      TKVMenuItem* present = i < AMenu.Count() ? AMenu.Items(i) : nullptr;
      if (present && present->IsLine())
      {
        if (separateur)
          ++i;
        else
          delete present;
      }
      else if (separateur)
      {
        auto* ligne = new TKVMenuItem();
        ligne->SetCaption("-");
        AMenu.Insert(i, ligne);
        // Forgets lines that died with their menus before noting the new one, which LibererItems
        // may have to free.
        FLignes.erase(std::remove(FLignes.begin(), FLignes.end(), nullptr), FLignes.end());
        FLignes.emplace_back(ligne);
        ++i;
        AMenu.SetAutoLineReduction(true);
      }
    }
    else
      courant = e.secteur;

    if (e.item && i < AMenu.Count())
    {
      // An item found further down is brought to place i by removing what precedes it: with i at 2
      // and the item at 4, two removals. Its link to the action dates from its first build, so it
      // is not made again.
      const std::int32_t k = AMenu.IndexOf(e.item);
      if (k >= i)
      {
        // The items in between are stale: out of the menu, not freed.
        for (std::int32_t n = k - i; n > 0; --n) AMenu.Remove(AMenu.Items(i));
        ++p;
        ++i;
        continue;
      }
    }
    if (!e.item)
    {
      e.item = new TKVMenuItem();
      AMenu.Insert(i, e.item);
    }
    ++i;
    TAction::Lier(*e.item, e.action);
    ++p;
  }
  while (AMenu.Count() > i) AMenu.Remove(AMenu.Items(i));
  // The constructor links the action to the menu before the menu takes ownership of it.
  AMenu.SetActionPossedee(std::make_unique<TAction_RethinkLines>(AMenu));
}

// Takes the menu's present caption, because linking makes the item show its action's caption and
// would otherwise replace the title.
TAction_RethinkLines::TAction_RethinkLines(TKVMenuItem& AMenu) : TAction(AMenu.Caption()), FMenu(AMenu)
{
  TAction::Lier(AMenu, this);
}

// Answers true although no update handler is set, unlike the inherited method.
bool TAction_RethinkLines::Update()
{
  for (std::int32_t i = 0; i < FMenu.Count(); ++i)
    if (TKVActionLiee* action = FMenu.Items(i)->ActionLiee()) action->Update();
  FMenu.RethinkLines();
  return true;
}
