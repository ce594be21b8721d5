/*
 * Checks the popup menu and the model that fills it just before it opens. The first tests cover
 * the HTML export, the events around a popup, a real popup and the bitmap of a pictogram. In the
 * others a TMenuContextuel is attached to a menu and given entries that refer to items of a
 * separate source menu. They call the menu's OnInitBeforePopup handler directly, which rebuilds
 * the menu without showing it, then compare the captions, pictures and visibility of the copies.
 */
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QTimer>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <vector>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFontCodes.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/menus/MenuContextuel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Couleurs.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/Graphiques.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// The item has no parent until a menu or another item takes it through Add. AAvecClic is false for
// the separator and for items that serve as parents of a submenu.
TKVMenuItem* ItemMenuEssai(const std::string& ACaption, bool AAvecClic = true)
{
  auto* item = new TKVMenuItem;
  item->SetCaption(ACaption);
  if (AAvecClic) item->SetOnClick([](TKVMenuItem*) {});
  return item;
}

const std::string CADRE = "border-color: gray; padding-left: 5px; padding-right: 5px;";

// ACellule styles the cell, and ACadre completes the common frame style with the border widths. It
// covers rows of one cell; a row with a shortcut has a second one and is written out in its test.
std::string LigneMenuEssai(const std::string& ACellule, const std::string& ACadre, const std::string& ATexte)
{
  return "<tr><td style=\"" + ACellule + "\"><div style=\"" + CADRE + ACadre + "\">" + ATexte + "</div></td></tr>";
}

// A menu that shows nothing and can fail while showing.
class TPopupMenuEssai : public TKVPopupMenu
{
public:
  bool Echouer = false;
  std::vector<std::string>* Journal = nullptr;

protected:
  void MontrerMenu(std::int32_t, std::int32_t) override
  {
    // Journal must be set before Popup is called. The entry is written before the exception, so
    // the journal shows that display was reached in both cases.
    Journal->push_back("montre");
    if (Echouer) throw std::runtime_error("affichage");
  }
};

// The captions of a menu's items, "|" for a separator, "(...)" around sub-items.
std::string Captions(const std::vector<TKVMenuItem*>& AItems)
{
  std::string s;
  for (const TKVMenuItem* i : AItems)
  {
    if (!s.empty()) s += ",";
    s += i->IsLine() ? "|" : i->Caption();
    // An item with sub-items is followed by its children, by recursion: a submenu "Plus" with two
    // groups reads "Plus(X,Y,|,Z)".
    if (i->Count() > 0)
    {
      std::vector<TKVMenuItem*> sous;
      for (std::int32_t k = 0; k < i->Count(); ++k) sous.push_back(i->Items(k));
      s += "(" + Captions(sous) + ")";
    }
  }
  return s;
}
}  // namespace

TEST(PopupMenu, MenuEnHtmlVideEtSeparateur)
{
  TKVPopupMenu menu;
  // An empty menu gives an empty string, not an empty table.
  EXPECT_EQ(TKVPopupMenu::MenuEnHtml(menu), "");
  menu.Add(ItemMenuEssai("-", false));
  // The lone separator is both the first row and the last, so it has the top border as well as a
  // bottom one.
  EXPECT_EQ(TKVPopupMenu::MenuEnHtml(menu),
            "<table cellpadding=\"0\">" +
                LigneMenuEssai("padding-left: 0px;text-align: center; font-weight: bold;border-top: 1px;",
                               "border-width: 0 1 1 1px;", "-----------------") +
                "</table>");
}

TEST(PopupMenu, MenuEnHtmlCouleursProfondeursEtEsperluettes)
{
  TKVPopupMenu menu;
  menu.Add(ItemMenuEssai("&Ouvrir"));
  TKVMenuItem* cache = ItemMenuEssai("Masqué", false);
  menu.Add(cache);
  cache->setVisible(false);
  cache->Add(ItemMenuEssai("Dedans"));
  TKVMenuItem* inactif = ItemMenuEssai("Noir && blanc");
  inactif->setEnabled(false);
  // The expected text below comes from the same key sequence in its native form, so the test does
  // not depend on how the platform writes the shortcut.
  inactif->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
  menu.Add(inactif);
  // The first row alone has a top border. A row gets a bottom border when it has sub-items, like
  // "Masqué", or is the last of its parent. Red marks what cannot be seen, gray what is disabled,
  // and each level indents by 20 pixels. A single "&" disappears, while "&&" leaves one, escaped
  // as "&amp;".
  const std::string attendu =
      "<table cellpadding=\"0\">" +
      LigneMenuEssai("padding-left: 0px;border-top: 1px;", "border-width: 0 1 0 1px;", "Ouvrir") +
      LigneMenuEssai("padding-left: 0px;color: red;", "border-width: 0 1 1 1px;", "Masqué") +
      // Visible itself, but inside an invisible submenu; the last of its parent.
      LigneMenuEssai("padding-left: 20px;color: red;", "border-width: 0 1 1 1px;", "Dedans") +
      "<tr><td style=\"padding-left: 0px;color: gray;\"><div style=\"" + CADRE +
      "border-width: 0 1 1 1px;\">Noir &amp; blanc</div></td><td>" +
      QKeySequence(QStringLiteral("Ctrl+B")).toString(QKeySequence::NativeText).toStdString() + "</td></tr>" +
      "</table>";
  EXPECT_EQ(TKVPopupMenu::MenuEnHtml(menu), attendu);
  // Free-standing items have no parent: only their sub-items decide the frame.
  TKVMenuItem* libre = ItemMenuEssai("Libre");
  EXPECT_EQ(TKVPopupMenu::ItemsEnHtml({libre}),
            "<table cellpadding=\"0\">" +
                LigneMenuEssai("padding-left: 0px;border-top: 1px;", "border-width: 0 1 0 1px;", "Libre") + "</table>");
  // No menu has taken this item, so the test has to delete it.
  delete libre;
}

TEST(PopupMenu, EvenementsAutourDuPopup)
{
  std::vector<std::string> journal;
  TPopupMenuEssai menu;
  menu.Journal = &journal;
  menu.SetOnInitBeforePopup([&](QObject* ASender) {
    EXPECT_EQ(ASender, &menu);
    journal.push_back("avant");
  });
  menu.SetOnPopupClosed([&](QObject* ASender) {
    EXPECT_EQ(ASender, &menu);
    journal.push_back("ferme");
  });
  menu.Popup(10, 10);
  EXPECT_EQ(journal, (std::vector<std::string>{"avant", "montre", "ferme"}));

  journal.clear();
  menu.Echouer = true;
  // The exception reaches the caller, but the closing event must still fire, so that whatever the
  // first handler prepared can be undone in the second.
  EXPECT_THROW(menu.Popup(10, 10), std::runtime_error);
  EXPECT_EQ(journal, (std::vector<std::string>{"avant", "montre", "ferme"}));
}

TEST(PopupMenu, PopupReelChoisitUnItemAvecSonImage)
{
  TKVListeImages images;
  QPixmap rouge(16, 16);
  rouge.fill(Qt::red);
  images.Add(rouge);
  TKVPopupMenu menu;
  menu.SetImages(&images);
  int clics = 0;
  TKVMenuItem* item = ItemMenuEssai("Choisir");
  item->SetOnClick([&](TKVMenuItem* AItem) {
    EXPECT_EQ(AItem, item);
    ++clics;
  });
  item->SetImageIndex(0);
  menu.Add(item);
  bool ferme = false;
  menu.SetOnPopupClosed([&](QObject*) { ferme = true; });
  // Popup returns only after the menu has closed, so the click must be scheduled beforehand and
  // runs while the menu is open. Triggering the item does not close the menu; without the explicit
  // close, Popup would keep waiting.
  QTimer::singleShot(50, &menu, [&] {
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(item->icon().isNull());
    item->trigger();
    menu.close();
  });
  menu.Popup(20, 20);
  EXPECT_TRUE(ferme);
  EXPECT_EQ(clics, 1);
}

TEST(PopupMenu, BitmapPictogrammeMenu)
{
  const std::unique_ptr<TBitmap> bitmap =
      TKVPopupMenu::BitmapPictogrammeMenu(TypeInfoChar::CreateBasic(C_icon_check, clBlack, efsNormal, rGrand));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->Width(), HauteurCocheMenuDPI());
  EXPECT_EQ(bitmap->Height(), HauteurCocheMenuDPI());
  // The bitmap is opaque, so its background must already be the colour of the menu it is placed
  // on.
  EXPECT_FALSE(bitmap->Transparent());
  // The corner is the menu's background (no theme here: the system's menu colour).
  const QColor coin = bitmap->Image().pixelColor(0, 0);
  // The menu colour may be a system colour index; ColorToRGB resolves it, so that both sides are
  // plain RGB values.
  EXPECT_EQ(RGB(static_cast<std::uint8_t>(coin.red()), static_cast<std::uint8_t>(coin.green()),
                static_cast<std::uint8_t>(coin.blue())),
            ColorToRGB(CouleurMenu()));
}

TEST(MenuContextuel, SansEntreeLeMenuEstCeQueLeProprietaireAjoute)
{
  TKVPopupMenu menu;
  // This item is there before the model runs and must be gone afterwards: the menu is emptied even
  // when the model has no entry.
  menu.Add(ItemMenuEssai("Ancien"));
  TMenuContextuel modele(&menu);
  modele.SetOnApresConstruction([](TKVPopupMenu* AMenu) { AMenu->Add(ItemMenuEssai("Ajouté")); });
  menu.OnInitBeforePopup()(&menu);
  EXPECT_EQ(Captions(menu.ListeItems()), "Ajouté");
}

TEST(MenuContextuel, OrdreGroupesSeparateursEtEvenementALaFormePrincipale)
{
  // The main form receives the event before the menu is rebuilt.
  class TFormeEcoute : public QWidget
  {
  public:
    int Recus = 0;
    bool event(QEvent* AEvent) override
    {
      if (AEvent->type() == KV_EVENEMENT_AVANT_MENU_CONTEXTUEL) ++Recus;
      return QWidget::event(AEvent);
    }
  } forme;
  // The form is local to this test, so the previous main form is kept and put back at the end;
  // otherwise the application would point to a destroyed widget.
  QWidget* precedente = Ecran::FormePrincipale();
  Ecran::DefinirFormePrincipale(&forme);

  TKVPopupMenu source, menu;
  TKVMenuItem* a = ItemMenuEssai("beta");
  TKVMenuItem* b = ItemMenuEssai("Alpha");
  TKVMenuItem* c = ItemMenuEssai("Deux");
  TKVMenuItem* d = ItemMenuEssai("Zéro");
  for (TKVMenuItem* i : {a, b, c, d}) source.Add(i);
  TMenuContextuel modele(&menu);
  // The numbers are the group, then the order inside it. "Premier" has order 0 and comes first in
  // group 1; the two items of order 1 are sorted by caption, so "Alpha" precedes "beta" although
  // it was added later. Group 2 follows a separator.
  modele.Liste().Ajouter(c, 2, 0);
  modele.Liste().Ajouter(a, 1, 1);
  modele.Liste().Ajouter(b, 1, 1);
  modele.Liste().Ajouter(d, 1, 0, "Premier");
  std::vector<std::string> journal;
  modele.SetOnAvantConstruction([&](TMenuContextuel* AModele) {
    EXPECT_EQ(AModele, &modele);
    journal.push_back("avant:" + std::to_string(menu.Count()));
  });
  modele.SetOnApresConstruction([&](TKVPopupMenu* AMenu) { journal.push_back("apres:" + std::to_string(AMenu->Count())); });
  menu.OnInitBeforePopup()(&menu);
  EXPECT_EQ(Captions(menu.ListeItems()), "Premier,Alpha,beta,|,Deux");
  // The count of 5 includes the separator: four entries and one line.
  EXPECT_EQ(journal, (std::vector<std::string>{"avant:0", "apres:5"}));
  EXPECT_EQ(forme.Recus, 1);
  // Rebuilt at each popup, not appended.
  menu.OnInitBeforePopup()(&menu);
  EXPECT_EQ(Captions(menu.ListeItems()), "Premier,Alpha,beta,|,Deux");
  // The copies keep the click handler.
  int clics = 0;
  // The handler is replaced on the source item, and existing copies are not relied on to follow:
  // the menu is rebuilt first. Index 4 is "Deux", after three entries and the separator.
  c->SetOnClick([&](TKVMenuItem*) { ++clics; });
  menu.OnInitBeforePopup()(&menu);
  menu.Items(4)->trigger();
  EXPECT_EQ(clics, 1);
  Ecran::DefinirFormePrincipale(precedente);
}

TEST(MenuContextuel, ItemDansUnParentInvisibleOuInactif)
{
  TKVPopupMenu source, menu;
  TKVMenuItem* cache = ItemMenuEssai("Caché", false);
  TKVMenuItem* inactif = ItemMenuEssai("Inactif", false);
  source.Add(cache);
  source.Add(inactif);
  TKVMenuItem* dansCache = ItemMenuEssai("A");
  TKVMenuItem* dansInactif = ItemMenuEssai("B");
  TKVMenuItem* libre = ItemMenuEssai("C");
  cache->Add(dansCache);
  inactif->Add(dansInactif);
  source.Add(libre);
  cache->setVisible(false);
  inactif->setEnabled(false);
  TMenuContextuel modele(&menu);
  // "A" and "B" are themselves visible and enabled; what hides their copies is the state of their
  // parent in the source menu. A disabled parent hides the copy just as an invisible one does.
  modele.Liste().Ajouter(dansCache, 1, 1);
  modele.Liste().Ajouter(dansInactif, 1, 2);
  modele.Liste().Ajouter(libre, 1, 3);
  // A copied submenu keeps its sub-items, invisible under a hidden parent.
  modele.Liste().Ajouter(cache, 1, 4);
  menu.OnInitBeforePopup()(&menu);
  ASSERT_EQ(menu.Count(), 4);
  EXPECT_FALSE(menu.Items(0)->isVisible());
  EXPECT_FALSE(menu.Items(1)->isVisible());
  EXPECT_TRUE(menu.Items(2)->isVisible());
  ASSERT_EQ(menu.Items(3)->Count(), 1);
  EXPECT_EQ(menu.Items(3)->Items(0)->Caption(), "A");
  EXPECT_FALSE(menu.Items(3)->Items(0)->isVisible());
}

TEST(MenuContextuel, ImagesActivesEtInactives)
{
  // An enabled item takes ImageInd, or its own picture when that is -1. A disabled one takes
  // ImageEna, but only if it would have had a picture when enabled: the third row has none and
  // stays at -1, while the last has 3 and becomes 9.
  const struct
  {
    std::int32_t ImageInd, ImageEna, ImageCopiee;
    bool Actif;
    std::int32_t Attendue;
  } cas[] = {{5, 9, -1, false, 9}, {5, 9, -1, true, 5}, {-1, 9, -1, false, -1},
             {-1, 9, 3, true, 3},  {-1, 9, 3, false, 9}};
  for (const auto& c : cas)
  {
    TKVPopupMenu source, menu;
    TKVMenuItem* item = ItemMenuEssai("Item");
    item->SetImageIndex(c.ImageCopiee);
    item->setEnabled(c.Actif);
    source.Add(item);
    TMenuContextuel modele(&menu);
    modele.Liste().Ajouter(item, 1, 1, {}, c.ImageInd, c.ImageEna);
    menu.OnInitBeforePopup()(&menu);
    ASSERT_EQ(menu.Count(), 1);
    EXPECT_EQ(menu.Items(0)->ImageIndex(), c.Attendue) << c.ImageInd << " " << c.ImageEna << " " << c.Actif;
    EXPECT_EQ(menu.Items(0)->isEnabled(), c.Actif);
  }
}

TEST(MenuContextuel, SousMenuTrieAvecSeparateursEtImages)
{
  TKVPopupMenu source, menu;
  TKVListeImages images;
  TKVMenuItem* x = ItemMenuEssai("X");
  TKVMenuItem* y = ItemMenuEssai("Y");
  TKVMenuItem* z = ItemMenuEssai("Z");
  for (TKVMenuItem* i : {x, y, z}) source.Add(i);
  TMenuContextuel modele(&menu);
  modele.Liste().SetImageList(&images);
  TMenuContextuelItem* deployable = modele.Liste().AjouterDeployable("Plus", 1, 1, 4, 7);
  // The entries are added in the reverse of the expected order, so the result "X,Y,|,Z" can come
  // only from sorting by group and then by order.
  deployable->ListeSousMenus().Ajouter(z, 2, 1);
  deployable->ListeSousMenus().Ajouter(y, 1, 2);
  deployable->ListeSousMenus().Ajouter(x, 1, 1);
  EXPECT_TRUE(deployable->Visible());
  EXPECT_EQ(deployable->Caption(), "Plus");
  menu.OnInitBeforePopup()(&menu);
  EXPECT_EQ(menu.Images(), &images);
  EXPECT_EQ(Captions(menu.ListeItems()), "Plus(X,Y,|,Z)");
  EXPECT_TRUE(menu.Items(0)->isVisible());
  EXPECT_EQ(menu.Items(0)->ImageIndex(), 4);

  // No sub-entry enabled: the disabled picture; none visible: the submenu hidden.
  for (TKVMenuItem* i : {x, y, z}) i->setEnabled(false);
  menu.OnInitBeforePopup()(&menu);
  EXPECT_EQ(menu.Items(0)->ImageIndex(), 7);
  for (TKVMenuItem* i : {x, y, z}) i->setVisible(false);
  menu.OnInitBeforePopup()(&menu);
  // The submenu stays in the menu as a hidden item; it is not left out, so index 0 is still valid.
  EXPECT_FALSE(menu.Items(0)->isVisible());
}
