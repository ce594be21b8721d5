/*
 * Fills a menu item or a popup from an action list, one item per listed action, sorted into
 * sub-menus by category. Both public builders wrap their menu in a TNiveau and share Construire,
 * which first settles the pictures, then creates and links the items, and last refreshes the
 * sub-menus it made. Those sub-menus are driven by actions that the list owns but does not list,
 * and these hide a sub-menu with nothing visible in it.
 */
#include "console/shell/interfaces/UtilAffichageListeActions.h"

#include <QString>

#include <charconv>
#include <map>
#include <memory>

#include "console/ui/menus/KVPopupMenu.h"

namespace
{
// The level a menu is built under: a parent item's sub-items or a popup's items, with
// the pictures they draw from.
class TNiveau
{
public:
  // Each constructor sets one of the two pointers and leaves the other null; every method picks
  // its target by testing FItem.
  explicit TNiveau(TKVMenuItem& AItem) : FItem(&AItem) {}
  explicit TNiveau(TKVPopupMenu& AMenu) : FMenu(&AMenu) {}

  std::int32_t Count() const { return FItem ? FItem->Count() : FMenu->Count(); }
  TKVMenuItem* Items(std::int32_t AIndex) const { return FItem ? FItem->Items(AIndex) : FMenu->Items(AIndex); }
  void Add(TKVMenuItem* AItem) { FItem ? FItem->Add(AItem) : FMenu->Add(AItem); }
  TKVListeImages* Images() const { return FItem ? FItem->SubMenuImages() : FMenu->Images(); }
  void SetImagesPropres(std::unique_ptr<TKVListeImages> AImages)
  {
    FItem ? FItem->SetSubMenuImagesPropres(std::move(AImages)) : FMenu->SetImagesPropres(std::move(AImages));
  }
  // Frees the pictures when the level owns them; the level has none afterwards.
  void OterImages() { FItem ? FItem->SetSubMenuImages(nullptr) : FMenu->SetImages(nullptr); }
  void SetImages(TKVListeImages* AImages) { FItem ? FItem->SetSubMenuImages(AImages) : FMenu->SetImages(AImages); }
  TKVMenuItem* Item() const { return FItem; }

private:
  TKVMenuItem* FItem = nullptr;
  TKVPopupMenu* FMenu = nullptr;
};

// A caption without its accelerator marks ("&&" stays one "&"), case folded.
QString CleLibelle(const std::string& ACaption)
{
  // "&File" and "file" give the same key, and "A && B" gives "a & b". A single mark at the end is
  // dropped.
  const QString texte = QString::fromStdString(ACaption);
  QString cle;
  for (qsizetype i = 0; i < texte.size(); ++i)
  {
    if (texte[i] == u'&')
    {
      if (i + 1 < texte.size() && texte[i + 1] == u'&') ++i;
      else continue;
    }
    cle += texte[i];
  }
  return cle.toCaseFolded();
}

// An empty map means the numbers are already right. A number without an entry, such as -1, comes
// back unchanged.
std::int32_t Correspondance(const std::map<std::int32_t, std::int32_t>& ACorrespondances, std::int32_t AImage)
{
  if (ACorrespondances.empty()) return AImage;
  const auto i = ACorrespondances.find(AImage);
  return i == ACorrespondances.end() ? AImage : i->second;
}

std::int32_t Construire(TActionList& AActions, TNiveau& AMenuPere, bool AAvecSeparateur)
{
  if (AActions.Count() == 0) return 0;
  std::int32_t dernier = AMenuPere.Count() - 1;
  std::int32_t compte = 0;
  std::map<std::int32_t, std::int32_t> correspondances;

  // An emptied menu starts again from the list's pictures.
  if (AMenuPere.Count() == 0 && AMenuPere.Images()) AMenuPere.OterImages();
  if (TKVListeImages* images = AActions.Images())
  {
    if (!AMenuPere.Images())
    {
      // The menu gets its own copy, in the same order, so the actions' numbers hold and the map
      // stays empty.
      auto copie = std::make_unique<TKVListeImages>();
      for (std::int32_t i = 0; i < images->Count(); ++i) copie->Add(images->Image(i));
      AMenuPere.SetImagesPropres(std::move(copie));
    }
    else
    {
      TKVListeImages* cible = AMenuPere.Images();
      for (std::int32_t i = 0; i < images->Count(); ++i)
      {
        // The count before and after tells whether the picture was really added; if not, its
        // number maps to -1. With five pictures already there, the list's picture 0 becomes 5.
        const std::int32_t avant = cible->Count();
        cible->Add(images->Image(i));
        correspondances[i] = cible->Count() > avant ? cible->Count() - 1 : -1;
      }
    }
  }

  // No line is added to an empty menu or after an existing line. An added line counts in the
  // result.
  if (AAvecSeparateur && dernier >= 0 && !AMenuPere.Items(dernier)->IsLine())
  {
    auto* ligne = new TKVMenuItem();
    ligne->SetCaption("-");
    AMenuPere.Add(ligne);
    ++dernier;
    ++compte;
  }

  std::vector<TKVMenuItem*> sousMenusCrees;
  // nullptr stands for the parent itself.
  const TKVMenuItem* precedent = nullptr;
  // The list may grow while its actions update: walk the count taken now.
  const std::int32_t nombre = AActions.Count();
  for (std::int32_t a = 0; a < nombre; ++a)
  {
    TAction* action = AActions.Actions(a);
    auto* item = new TKVMenuItem();
    TAction::Lier(*item, action);
    item->SetTag(action->Tag());
    // Linking gave the item the action's own number, which is wrong once the list's pictures were
    // appended after others.
    if (item->ImageIndex() != -1 && !correspondances.empty())
      item->SetImageIndex(Correspondance(correspondances, action->ImageIndex()));
    action->Update();

    // The sub-menu the category names, created on the way when missing.
    TKVMenuItem* cible = nullptr;
    // Descends one level per title, and cible ends as the deepest sub-menu. An empty path leaves
    // it null and the item goes straight into the parent.
    for (const auto& niveau : TUtilAffichageListeActions::CheminCategorie(action->Category()))
    {
      const QString cle = CleLibelle(niveau.FTitre);
      TKVMenuItem* trouve = nullptr;
      const std::int32_t n = cible ? cible->Count() : AMenuPere.Count();
      for (std::int32_t i = 0; i < n && !trouve; ++i)
      {
        TKVMenuItem* enfant = cible ? cible->Items(i) : AMenuPere.Items(i);
        // Comparing keys rather than captions lets titles that differ only in case or accelerator
        // share one sub-menu.
        if (!enfant->IsLine() && CleLibelle(enfant->Caption()) == cle) trouve = enfant;
      }
      if (!trouve)
      {
        trouve = new TKVMenuItem();
        auto sousAction = std::make_unique<THackedAction>(trouve);
        sousAction->SetCaption(niveau.FTitre);
        sousAction->SetImageIndex(Correspondance(correspondances, niveau.FIndiceImage));
        // Garder keeps this action out of Actions, so a later build from the same list does not
        // turn it into an item of its own.
        TAction* gardee = AActions.Garder(std::move(sousAction));
        TAction::Lier(*trouve, gardee);
        // The sub-menu is still empty here, so this update hides it; the pass at the end shows it
        // again once it has visible items.
        gardee->Update();
        cible ? cible->Add(trouve) : AMenuPere.Add(trouve);
        sousMenusCrees.push_back(trouve);
      }
      cible = trouve;
    }

    // Consecutive actions that land in the same sub-menu count once, whether it was created here
    // or found.
    if (cible && cible != precedent)
    {
      ++dernier;
      ++compte;
    }
    precedent = cible;
    if (cible)
      cible->Add(item);
    else
    {
      AMenuPere.Add(item);
      ++dernier;
      ++compte;
    }
  }
  // Nested sub-menus were created after the ones holding them, so the reverse order settles the
  // inner visibility before the outer one depends on it.
  for (auto i = sousMenusCrees.rbegin(); i != sousMenusCrees.rend(); ++i)
    if (TKVActionLiee* action = (*i)->ActionLiee()) action->Update();
  return compte;
}
}  // namespace

// The text before the first "/" is dropped, and a category without "/" gives no level.
// "Root/Tools<4>/Export" gives Tools with picture 4, then Export. Two slashes in a row give a
// level with an empty title, while a final slash adds none.
std::vector<TUtilAffichageListeActions::TypeInfoCategorie> TUtilAffichageListeActions::CheminCategorie(
  const std::string& ACategorie)
{
  std::vector<TypeInfoCategorie> niveaux;
  std::size_t debut = ACategorie.find('/');
  if (debut == std::string::npos) return niveaux;
  ++debut;
  while (debut < ACategorie.size())
  {
    std::size_t fin = ACategorie.find('/', debut);
    if (fin == std::string::npos) fin = ACategorie.size();
    const std::string segment = ACategorie.substr(debut, fin - debut);
    TypeInfoCategorie info;
    const std::size_t chevron = segment.find('<');
    info.FTitre = segment.substr(0, chevron);
    if (chevron != std::string::npos)
    {
      // The text after "<", less its last character (the closing ">").
      std::string nombre = segment.substr(chevron + 1);
      if (!nombre.empty()) nombre.pop_back();
      std::int32_t valeur = -1;
      const auto [p, ec] = std::from_chars(nombre.data(), nombre.data() + nombre.size(), valeur);
      // The whole text has to be a number: "4a", "x" or nothing at all gives -1.
      info.FIndiceImage = ec == std::errc() && p == nombre.data() + nombre.size() && !nombre.empty() ? valeur : -1;
    }
    niveaux.push_back(std::move(info));
    debut = fin + 1;
  }
  return niveaux;
}

void TUtilAffichageListeActions::AjouterListeImage(TKVListeImages* AImages, TKVMenuItem& AMenuPere)
{
  // Pictures already set on the menu win, so a second call with another list changes nothing.
  if (AImages && !AMenuPere.SubMenuImages()) AMenuPere.SetSubMenuImages(AImages);
}

void TUtilAffichageListeActions::AjouterListeImage(TKVListeImages* AImages, TKVPopupMenu& AMenuPere)
{
  if (AImages && !AMenuPere.Images()) AMenuPere.SetImages(AImages);
}

std::int32_t TUtilAffichageListeActions::ConstruireMenu(TActionList& AActions, TKVMenuItem& AMenuPere,
                                                        bool AAvecSeparateur)
{
  TNiveau niveau(AMenuPere);
  return Construire(AActions, niveau, AAvecSeparateur);
}

std::int32_t TUtilAffichageListeActions::ConstruireMenu(TActionList& AActions, TKVPopupMenu& AMenuPere,
                                                        bool AAvecSeparateur)
{
  TNiveau niveau(AMenuPere);
  return Construire(AActions, niveau, AAvecSeparateur);
}

// Shows the sub-menu exactly when it holds a visible item that is not a line. Each action is
// updated before its item is tested, since the update may change the answer.
bool THackedAction::Update()
{
  TAction::Update();
  bool visible = false;
  for (std::int32_t i = 0; i < FSousMenu->Count(); ++i)
  {
    TKVMenuItem* item = FSousMenu->Items(i);
    if (TKVActionLiee* action = item->ActionLiee()) action->Update();
    if (!item->IsLine() && item->isVisible())
    {
      visible = true;
      // One visible item settles it, so the actions after it are not updated by this call.
      break;
    }
  }
  // Sets the state only when it differs, which spares the linked items a needless refresh.
  if (Visible() != visible) SetVisible(visible);
  return true;
}
