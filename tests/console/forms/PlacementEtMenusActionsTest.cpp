#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "console/shell/interfaces/ListeActions.h"
#include "console/shell/interfaces/PlacementFenetre.h"
#include "console/shell/interfaces/UtilAffichageListeActions.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/core/Registre.h"
#include "framework/core/SystemeHote.h"
#include "platform/gui/Ecran.h"
#include "tests/console/EnvironnementPlacement.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace placement_menus_test
{
class TFicheNotee : public TKVSkinForm
{
  KV_CLASSE(TFicheNotee, TKVSkinForm)
  using TKVSkinForm::TKVSkinForm;
};
KV_CLASSE_IMPL(TFicheNotee)

// The forms are placed with the application's main form behind them.
class PlacementFenetre : public EnvironnementPlacement
{
};

// The value a form's placement is kept in.
std::string Valeur(const std::string& ACle, const std::string& ANom)
{
  TValeursRegistre valeurs;
  if (!TRegistreXml::LireCle(ACle, valeurs)) return "(pas de clé)";
  for (const auto& [nom, valeur] : valeurs)
    if (nom == ANom) return valeur;
  return "(pas de valeur)";
}

// Centred on the work area at its size.
void AttendreCentree(TKVCustomForm& AForme, const std::string& ACas)
{
  const TRect w = Ecran::ZoneTravail(nullptr);
  const QRect f = AForme.frameGeometry();
  EXPECT_NEAR(f.center().x(), (w.Left + w.Right) / 2, 2) << ACas;
  EXPECT_NEAR(f.center().y(), (w.Top + w.Bottom) / 2, 2) << ACas;
}
}  // namespace placement_menus_test

using namespace placement_menus_test;

// Saved under the class's name and the caller's path and suffix, restored as saved.
TEST_F(PlacementFenetre, SauveeEtRestaureeSousLeNomDeLaClasse)
{
  {
    TFicheNotee fiche;
    fiche.resize(300, 200);
    fiche.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
    fiche.move(40, 50);
    QTest::qWait(10);
    SauverPlacementFenetre(&fiche, {"Listes", "Jetons"}, "_2");
    const QPoint o = fiche.geometry().topLeft();  // the client area, as it is placed back
    EXPECT_EQ(Valeur("Software\\Kovalin\\Windows\\Listes\\Jetons", "TFicheNotee_2"),
              "0;" + std::to_string(o.y()) + ";" + std::to_string(o.x()) + ";" + std::to_string(o.y() + 200) + ";" +
                  std::to_string(o.x() + 300));
  }
  // As the forms do: when they show.
  TFicheNotee fiche;
  fiche.resize(120, 90);
  fiche.SetOnShow([&](TObject*) { ChargerPlacementFenetre(&fiche, {"Listes", "Jetons"}, "_2"); });
  fiche.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
  EXPECT_EQ(fiche.size(), QSize(300, 200));
  EXPECT_EQ(fiche.frameGeometry().topLeft(), QPoint(40, 50));
}

// Nothing saved, or a value that is not five parts (a Boolean, four integers) or an
// empty rectangle: the form keeps its size, centred.
TEST_F(PlacementFenetre, SansValeurValideCentree)
{
  const char* valeurs[] = {nullptr,         "",          "0;10;10;200;300;4", "1;10;10;200",   "oui;10;10;200;300",
                           "0;10;dix;200;300", "0;200;10;100;300", "0; 10;10;200;300"};
  for (const char* v : valeurs)
  {
    const std::string cas = v ? v : "(rien)";
    if (v)
    {
      ASSERT_TRUE(TRegistreXml::EcrireValeurs("Software\\Kovalin\\Windows", {{"TFicheNotee", v}}));
    }
    TFicheNotee fiche;
    fiche.resize(160, 100);
    fiche.SetOnShow([&](TObject*) { ChargerPlacementFenetre(&fiche); });
    fiche.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
    EXPECT_EQ(fiche.size(), QSize(160, 100)) << cas;
    AttendreCentree(fiche, cas);
  }
}

// A menu made from an action list: one item per action, hidden and enabled as its action
// after the update, in order; a click runs the action; a rebuild after clearing replaces
// the items.
TEST(MenuListeActions, ItemsDesActionsVisibles)
{
  TActionList liste;
  std::vector<std::string> executees;
  bool selection = false;
  auto executer = [&](TAction* A) { executees.push_back(A->Caption()); };
  TAction* supprimer = liste.Add(std::make_unique<TAction>("Supprimer la sélection"));
  supprimer->SetOnExecute(executer);
  supprimer->SetOnUpdate([&](TAction* A) { A->SetEnabled(selection); });
  TAction* cachee = liste.Add(std::make_unique<TAction>("Cachée"));
  cachee->SetOnExecute(executer);
  cachee->SetOnUpdate([](TAction* A) { A->SetVisible(false); });
  TAction* copier = liste.Add(std::make_unique<TAction>("Copier"));
  copier->SetOnExecute(executer);

  TKVPopupMenu menu;
  TUtilAffichageListeActions::ConstruireMenu(liste, menu);
  ASSERT_EQ(menu.Count(), 3);
  EXPECT_EQ(menu.Items(0)->Caption(), "Supprimer la sélection");
  EXPECT_FALSE(menu.Items(0)->isEnabled());
  EXPECT_FALSE(menu.Items(1)->isVisible());
  EXPECT_EQ(menu.Items(2)->Caption(), "Copier");
  EXPECT_TRUE(menu.Items(2)->isEnabled());
  menu.Items(2)->trigger();
  menu.Items(0)->trigger();
  EXPECT_EQ(executees, std::vector<std::string>{"Copier"});

  selection = true;
  menu.ClearItems();
  TUtilAffichageListeActions::ConstruireMenu(liste, menu);
  ASSERT_EQ(menu.Count(), 3);
  EXPECT_TRUE(menu.Items(0)->isEnabled());
  menu.Items(0)->trigger();
  EXPECT_EQ(executees, (std::vector<std::string>{"Copier", "Supprimer la sélection"}));

  // Under an item: its sub-items.
  TKVMenuItem item;
  TUtilAffichageListeActions::ConstruireMenu(liste, item);
  ASSERT_EQ(item.Count(), 3);
  EXPECT_EQ(item.Items(2)->Caption(), "Copier");
  // An action disabled since the menu was made does nothing.
  copier->SetEnabled(false);
  item.Items(2)->trigger();
  EXPECT_EQ(executees.size(), 2u);
}
