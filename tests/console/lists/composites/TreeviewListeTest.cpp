#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/lists/composites/KVTreeviewListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace treeview_liste_test
{
// A tree: A (B (C), D), E, shown in a 300x200 list.
struct Arbre
{
  Arbre()
  {
    L.resize(300, 200);
    A = L.AjouterFils(0, TypeTreeNode::DefaultTreeNode("A", nullptr));
    B = L.AjouterFils(A, TypeTreeNode::DefaultTreeNode("B", nullptr));
    C = L.AjouterFils(B, TypeTreeNode::DefaultTreeNode("C", nullptr));
    D = L.AjouterFils(A, TypeTreeNode::DefaultTreeNode("D", nullptr));
    E = L.AjouterFils(0, TypeTreeNode::DefaultTreeNode("E", nullptr));
  }
  TKVTreeviewListe L;
  std::uint32_t A = 0, B = 0, C = 0, D = 0, E = 0;
};
}  // namespace treeview_liste_test

using namespace treeview_liste_test;

TEST(TreeviewListe, ArbreVide)
{
  TKVTreeviewListe l;
  l.resize(300, 200);
  l.SetActiverCreation(true);
  EXPECT_EQ(l.GetNombreNoeuds(), 0);
  EXPECT_EQ(l.GetNumeroSelectionne(), 0u);
  EXPECT_FALSE(l.GetBoutonInterne(bDeploiement)->isEnabled());
  l.SetShowNodePath(true);
  EXPECT_EQ(l.CheminNoeud(0, false), "");
}

TEST(TreeviewListe, SelectionDeployeLesAncetres)
{
  Arbre t;
  EXPECT_EQ(t.L.Table().GetLigneDuNumero(t.C), 0);
  t.L.SelectionnerNoeuds({t.C, t.D});
  EXPECT_GT(t.L.Table().GetLigneDuNumero(t.C), 0);
  const std::vector<std::uint32_t> s = t.L.GetNumerosSelectionnes();
  EXPECT_EQ(s, (std::vector<std::uint32_t>{t.C, t.D}));
}

TEST(TreeviewListe, CheminCourt)
{
  TKVTreeviewListe l;
  const auto a = l.AjouterFils(0, TypeTreeNode::DefaultTreeNode("Etablissement principal", nullptr));
  const auto b = l.AjouterFils(a, TypeTreeNode::DefaultTreeNode("Classe", nullptr));
  const auto c = l.AjouterFils(b, TypeTreeNode::DefaultTreeNode("Un nom de feuille assez long", nullptr));
  EXPECT_EQ(l.CheminNoeud(c, false), "Etablissement principal\\Classe\\Un nom de feuille assez long");
  EXPECT_EQ(l.CheminNoeud(c, true), "Etablisse...\\Classe\\Un nom de feuille assez long");
}

TEST(TreeviewListe, DescendantEtFleches)
{
  Arbre t;
  EXPECT_TRUE(t.L.EstDescendant(t.C, t.A));
  EXPECT_FALSE(t.L.EstDescendant(t.A, t.A));
  t.L.SelectionnerNoeud(t.B);
  bool bas = false, haut = true;
  t.L.DoUpdateEtatBoutonsFleches(bas, haut);
  EXPECT_TRUE(bas);
  EXPECT_FALSE(haut);
  t.L.SelectionnerNoeuds({t.B, t.D});
  t.L.DoUpdateEtatBoutonsFleches(bas, haut);
  EXPECT_FALSE(bas);
  EXPECT_FALSE(haut);
}

TEST(TreeviewListe, EspaceSansCocheOuInactif)
{
  Arbre t;
  TypeTreeNode n = t.L.GetNoeud(t.E);
  n.CheckType = ncCheck;
  n.Enabled = false;
  t.L.ModifierNoeud(t.E, n);
  for (const std::uint32_t numero : {t.A, t.E})
  {
    t.L.SelectionnerNoeud(numero);
    std::int32_t touche = Qt::Key_Space;
    t.L.GererTouche(touche, Qt::NoModifier);
    EXPECT_FALSE(t.L.GetNoeud(numero).Checked);
  }
}

TEST(TreeviewListe, GlisserSurUnDescendantRefuse)
{
  Arbre t;
  t.L.DeployerNoeud(t.A, true);
  const std::int32_t fr = t.L.FixedRows() - 1;
  const auto rangee = [&](std::uint32_t N) { return t.L.Table().GetLigneDuNumero(N) + fr; };
  for (const std::uint32_t n : {t.A, t.B, t.C, t.D, t.E})
  {
    TypeTreeNode e = t.L.GetNoeud(n);
    e.ActionDrop = TypeActionDrop{adDropIn};
    t.L.ModifierNoeud(n, e);
  }
  TDragControlKovalin glisser(&t.L.Grille(), dlaChangerPosition);
  // Onto a descendant.
  t.L.DoDragInfos(glisser, dsDragMove, TListCoord{0, rangee(t.A)}, TListCoord{0, rangee(t.C)});
  EXPECT_FALSE(glisser.AcceptDrag());
  EXPECT_EQ(glisser.Hint(), "Cette action n'est pas possible");
  // Inside its own parent.
  t.L.DoDragInfos(glisser, dsDragMove, TListCoord{0, rangee(t.D)}, TListCoord{0, rangee(t.A)});
  EXPECT_FALSE(glisser.AcceptDrag());
  // Onto the same row.
  t.L.DoDragInfos(glisser, dsDragMove, TListCoord{0, rangee(t.D)}, TListCoord{0, rangee(t.D)});
  EXPECT_FALSE(glisser.AcceptDrag());
  // Inside another node: accepted, and the drop moves it there.
  t.L.DoDragInfos(glisser, dsDragMove, TListCoord{0, rangee(t.D)}, TListCoord{0, rangee(t.E)});
  EXPECT_TRUE(glisser.AcceptDrag());
  EXPECT_EQ(glisser.DragAction(), dlaInsererDedans);
  t.L.DoDropInfos(glisser, dtiExchangePos, TListCoord{0, rangee(t.D)}, TListCoord{0, rangee(t.E)});
  EXPECT_EQ(t.L.GetNumeroPere(t.D), t.E);
}
