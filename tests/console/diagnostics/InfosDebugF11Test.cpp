/*
 * Checks how a control is described as HTML for debugging: the share of visible controls beneath
 * it, the titled sections for a set of checked kinds, and the commands it offers. The section
 * tests pass a choice plus ready-made image and menu tables, then look at titles, contents and
 * order. A control's own text arrives through GetInfosDebug, either overridden by the panel or
 * handed to a tab strip by a provider object.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>

#include "console/diagnostics/InfosDebugF11.h"
#include "console/lists/composites/KVControleCollectionAffichage.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace infos_debug_f11_test
{
const std::string Orange = "<span style=\"font-weight: bold; background-color: orange; color: white;\">";
const std::string Rouge = "<span style=\"font-weight: bold; background-color: red; color: white;\">";

TEST(TexteEfficience, SeuilsDeCouleur)
{
  struct Cas
  {
    std::int32_t Visibles, Invisibles;
    std::string Attendu;
  };
  // The percentage is visible over visible plus invisible, cut to a whole number: 2 of 7 is 28.57
  // and prints 28% in red, 3 of 10 prints 30% in orange, and 50% is plain. With no control at all
  // the text is a dot.
  const Cas cas[] = {{0, 0, "."},          {2, 2, "50%"},  {1, 2, Orange + "33%</span>"}, {0, 3, Rouge + "0%</span>"},
                     {3, 7, Orange + "30%</span>"}, {2, 5, Rouge + "28%</span>"}, {1, 0, "100%"}};
  for (const Cas& c : cas) EXPECT_EQ(TexteEfficience(c.Visibles, c.Invisibles), c.Attendu) << c.Visibles << "/" << c.Invisibles;
}

// A panel whose description carries its own menu text.
class TPanneauMenuDecrit : public TKVSkinPanel
{
public:
  using TKVSkinPanel::TKVSkinPanel;
  // Infos is added before the menu, yet the sections come out menu first: their order does not
  // follow the order of insertion.
  std::unique_ptr<TypeDicoDebug> GetInfosDebug() override
  {
    auto d = std::make_unique<TypeDicoDebug>();
    d->AppendOrSetValueDbg(dgInfos, "<i>infos</i>");
    d->AppendOrSetValueDbg(dgInfosMenu, "<i>menu décrit</i>");
    d->AppendOrSetValueDbg(dgErreur, "<i>erreur</i>");
    return d;
  }
};

class InfosDebug : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Fenetre = std::make_unique<QWidget>();
    Fenetre->resize(300, 200);
    Panneau = new TKVSkinPanel(Fenetre.get());
    Panneau->setGeometry(0, 0, 200, 200);
  }
  // The parent owns the button. AVisible sets the button's own state; whether it really shows also
  // depends on its ancestors.
  TKVButton* Bouton(QWidget* AParent, bool AVisible)
  {
    auto* b = new TKVButton(AParent);
    b->setVisible(AVisible);
    return b;
  }
  std::unique_ptr<QWidget> Fenetre;
  // Owned by Fenetre through the Qt parent link, so it is never deleted here.
  TKVSkinPanel* Panneau = nullptr;
};

TEST_F(InfosDebug, TableEfficienceParClasse)
{
  EXPECT_EQ(TableEfficience(Panneau), "");  // no child: the title alone
  Bouton(Panneau, true);
  Bouton(Panneau, true);
  Bouton(Panneau, false);
  auto* cache = new TKVSkinPanel(Panneau);
  cache->hide();
  Bouton(cache, true);  // shown itself, yet under a hidden panel
  // Qt reports a child as visible only once its ancestors are shown, so the window must be up
  // before the count.
  Fenetre->show();
  const std::string table = TableEfficience(Panneau);
  // Four buttons: two shown, one hidden and one under the hidden panel, hence 2 of 4.
  EXPECT_NE(table.find("<tr><td style=\"text-align: left;\">TKVButton</td><td>2</td><td>2</td><td>50%</td></tr>"),
            std::string::npos)
      << table;
  // A count of zero is an empty cell.
  EXPECT_NE(table.find("<tr><td style=\"text-align: left;\">TKVCustomSkinPanel</td><td></td><td>1</td><td>" + Rouge +
                       "0%</span></td></tr>"),
            std::string::npos)
      << table;
  // Totals: two class rows, two visible and three invisible controls, so 2 of 5 gives 40%. Panneau
  // itself is not counted.
  EXPECT_NE(table.find("<tr><th>2</th><th>2</th><th>3</th><th>" + Orange + "40%</span></th></tr></table>"), std::string::npos)
      << table;
}

TEST_F(InfosDebug, SectionsDansLOrdreEtSelonLesCases)
{
  TChoixSectionsF11 choix;
  choix.Textes[dgErreur] = true;  // a panel without skin data says so as an error
  choix.Textes[dgInfosMenu] = true;
  auto sections = SectionsInfosDebug(Panneau, choix, "<table>img</table>", "<table>menu</table>");
  // Efficience and Images appear without being set above, so both start checked.
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].Titre, "Efficience");
  // Panneau has no child here; the section keeps its place with empty contents.
  EXPECT_EQ(sections[0].Contenu, "");
  EXPECT_EQ(sections[1].Titre, "Images");
  EXPECT_EQ(sections[2].Titre, "Erreur");
  EXPECT_EQ(sections[3].Titre, "Menu");
  EXPECT_EQ(sections[3].Contenu, "<table>menu</table>");

  // A described menu replaces the popup menu's table; unchecked kinds stay out.
  auto* decrit = new TPanneauMenuDecrit(Fenetre.get());
  // The choice is reused, so dgInfosMenu is still checked from the first part.
  choix.Efficience = choix.Images = false;
  choix.Textes[dgErreur] = false;
  choix.Textes[dgInfos] = true;
  sections = SectionsInfosDebug(decrit, choix, "", "<table>menu</table>");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].Titre, "Menu");
  EXPECT_EQ(sections[0].Contenu, "<i>menu décrit</i>");
  EXPECT_EQ(sections[1].Titre, "Infos");

  // A null control yields no section even with menu and infos checked.
  EXPECT_TRUE(SectionsInfosDebug(nullptr, choix, "", "").empty());
  EXPECT_EQ(TitreSectionHtml("T"),
            "<div style=\"text-decoration: underline; font-weight: bold;font-size: 9pt; margin-bottom: 6px;\">T</div>");
}

// The display tab strip answers the spy through the debug-information provider its owner
// gives it; without one it has nothing to tell.
class TFournisseurInfosBande : public TObjetInterfacable, public virtual IInfoDebug
{
  KV_CLASSE(TFournisseurInfosBande, TObjetInterfacable)
  KV_INTERFACES(IInfoDebug)
  TFournisseurInfosBande() : TObjetInterfacable(true) {}
  std::unique_ptr<TypeDicoDebug> GetInfosDebug() override
  {
    auto d = std::make_unique<TypeDicoDebug>();
    d->AppendOrSetValueDbg(dgInfos, "<b>groupe 2</b>");
    return d;
  }
};
KV_CLASSE_IMPL(TFournisseurInfosBande)

TEST_F(InfosDebug, BandeDOngletsParSonFournisseur)
{
  auto* bande = new TKVControleCollectionAffichage(Fenetre.get());
  TChoixSectionsF11 choix;
  choix.Efficience = choix.Images = false;
  choix.Textes[dgInfos] = true;
  // The kind is checked, but without a provider there is not even an empty section.
  EXPECT_TRUE(SectionsInfosDebug(bande, choix, "", "").empty());
  TRef<IInfoDebug> fournisseur = NouveauRef<TFournisseurInfosBande>();
  bande->SetFournisseurInfosDebug(fournisseur);
  const auto sections = SectionsInfosDebug(bande, choix, "", "");
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].Titre, "Infos");
  EXPECT_EQ(sections[0].Contenu, "<b>groupe 2</b>");
}

TEST_F(InfosDebug, CommandesDebugExecuteesParPosition)
{
  // Commands are run by their position in this list: 0 shows the caption, 1 hides it, and 2, equal
  // to the size, is refused with false.
  auto commandes = CommandesDebug(Panneau);
  ASSERT_TRUE(commandes);
  ASSERT_EQ(commandes->size(), 2u);
  EXPECT_EQ((*commandes)[0].Name, "ShowCaption := True");
  EXPECT_TRUE(ExecuterCommandeDebug(Panneau, 0));
  EXPECT_TRUE(Panneau->ShowCaption());
  EXPECT_TRUE(ExecuterCommandeDebug(Panneau, 1));
  EXPECT_FALSE(Panneau->ShowCaption());
  EXPECT_FALSE(ExecuterCommandeDebug(Panneau, 2));
  // A plain widget offers none.
  QWidget simple;
  EXPECT_FALSE(CommandesDebug(&simple));
}
}  // namespace infos_debug_f11_test
