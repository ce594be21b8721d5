// The tree table: insertion positions, pre-order lines, depths, check rules, deletion
// with the empty-collapse rule, batches and moves (a move into the node's own subtree
// is refused).
#include <gtest/gtest.h>

#include "console/lists/KVTreeTabAffList.h"
#include "console/html/KVDrawHTML.h"

namespace
{
using TNoeud = TypeTreeNode;

TNoeud Noeud(const char* ACaption, TypeNodeCheck ACheck = ncNone, bool ACoche = false)
{
  TNoeud n = TNoeud::DefaultTreeNode(ACaption, nullptr);
  n.CheckType = ACheck;
  n.Checked = ACoche;
  return n;
}

// Reads captions in display order, counting lines from 1; nodes under a collapsed parent have no
// line and so are missing from the result.
std::vector<std::string> Affiche(const TTableAffTreeList& T)
{
  std::vector<std::string> r;
  for (std::int32_t i = 1; i <= T.GetNombreLignes(); ++i) r.push_back(T.Ligne(T.GetNumeroDeLigne(i))->Caption);
  return r;
}

TEST(KVTreeTabAffList, PositionsEtPreOrdre)
{
  TTableAffTreeList t;
  std::int32_t changements = 0;
  t.SetOnTreeChanged([&changements] { ++changements; });
  // Parent 0 is the root and position 3 appends after the existing children. Nodes start
  // collapsed, which is why B is not displayed until A is expanded.
  const auto a = t.AddNode(0, 3, Noeud("A"));
  const auto b = t.AddNode(a, 3, Noeud("B"));
  const auto c = t.AddNode(0, 3, Noeud("C"));
  EXPECT_EQ(changements, 3);
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"A", "C"}));
  t.ExpandNode(a, false);
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"A", "B", "C"}));
  // ChampTri follows the pre-order walk of the tree: A is 1, its child B is 2, and the next root C
  // is 3.
  EXPECT_EQ(t.Ligne(b)->ChampTri, 2);
  EXPECT_EQ(t.Ligne(c)->ChampTri, 3);
  EXPECT_EQ(t.Ligne(b)->Level, 2);
  EXPECT_EQ(t.GetChildIndex(a), -1) << "nœud de premier niveau";
  EXPECT_EQ(t.GetChildIndex(b), 0);
  // Depth is one more than Level: A at level 1 gives 2, B at level 2 gives 3. An unknown number
  // gives 1, not 0 or an error.
  EXPECT_EQ(t.GetNodeDepth(a), 2);
  EXPECT_EQ(t.GetNodeDepth(b), 3);
  EXPECT_EQ(t.GetNodeDepth(999), 1);
  EXPECT_EQ(t.GetFirstNode(), a);
  EXPECT_EQ(t.GetLastNode(), c);
  EXPECT_EQ(t.GetNextSibling(a), c);
  // Node numbers start above 0, so 0 serves as the answer for no sibling.
  EXPECT_EQ(t.GetPrevSibling(a), 0u);
  EXPECT_EQ(t.GetFirstChild(0), a);
  EXPECT_EQ(t.GetLastChild(0), c);
  EXPECT_EQ(t.GetChildCount(a), 1);
  EXPECT_EQ(t.ProfondeurMax(), 2);
  TypeInfoCumul info;
  ASSERT_TRUE(t.GetInfoCumul(b, info));
  EXPECT_EQ(info.Level(), 2);
  // LevelMax is one above the deepest level in use: ProfondeurMax is 2 here, so the grouping
  // reports 3.
  EXPECT_EQ(info.LevelMax(), 3);
  EXPECT_FALSE(info.AvecCouleurs);

  // Positions 0 and 1 create a node that no children list holds.
  for (TypePositionNoeud p : {0, 1})
  {
    const auto x = t.AddNode(a, p, Noeud("X"));
    ASSERT_NE(x, 0u);
    EXPECT_EQ(t.Ligne(x)->ChampTri, 0) << "position " << int(p);
    EXPECT_EQ(t.GetChildCount(a), 1);
    EXPECT_EQ(t.GetChildIndex(x), -1);
    // Deletion works by number, so it also removes a node that no children list holds, and the
    // later order checks start from a clean tree.
    t.DeleteNodes({x});
    EXPECT_FALSE(t.ArticleExiste(x));
  }
  // Position 2 puts the node first among the children, so D goes ahead of B.
  const auto d = t.AddNode(a, 2, Noeud("D"));
  EXPECT_EQ(t.GetFirstChild(a), d);
  // InsertNode takes a sibling rather than a parent: 0 places the new node just before it, 1 just
  // after.
  const auto e = t.InsertNode(c, 0, Noeud("E"));
  EXPECT_EQ(t.GetPrevSibling(c), e);
  const auto f = t.InsertNode(a, 1, Noeud("F"));
  EXPECT_EQ(t.GetNextSibling(a), f);
  // F follows A as a sibling, so it is displayed after the whole subtree of A, behind D and B.
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"A", "D", "B", "F", "E", "C"}));
  // An unknown parent or sibling creates nothing and returns 0, so callers must test the result
  // before using it as a number.
  EXPECT_EQ(t.AddNode(777, 3, Noeud("?")), 0u);
  EXPECT_EQ(t.InsertNode(777, 0, Noeud("?")), 0u);
}

TEST(KVTreeTabAffList, CochesRadioEtGroupes)
{
  TTableAffTreeList t;
  const auto p = t.AddNode(0, 3, Noeud("P"));
  const auto r1 = t.AddNode(p, 3, Noeud("r1", ncRadio, true));
  const auto r2 = t.AddNode(p, 3, Noeud("r2", ncRadio));
  const auto r3 = t.AddNode(p, 3, Noeud("r3", ncRadio));
  std::vector<std::pair<std::uint32_t, TypeCheckContext>> evenements;
  t.SetOnNodeChecked([&](TObject*, std::uint32_t N, const TNoeud&, TypeCheckContext C) { evenements.emplace_back(N, C); });
  // Unchecking the only checked radio has no effect; the choice can only move by checking another
  // one, as r3 does next.
  t.CheckNode(r1, false, ccUserAction);
  EXPECT_TRUE(t.Ligne(r1)->Checked) << "la dernière radio cochée le reste";
  t.CheckNode(r3, true, ccUserAction);
  EXPECT_FALSE(t.Ligne(r1)->Checked);
  EXPECT_FALSE(t.Ligne(r2)->Checked);
  EXPECT_TRUE(t.Ligne(r3)->Checked);

  // A check group keeps one member checked: its first one again, as a constraint.
  TNoeud g = Noeud("g1", ncCheck, true);
  // GroupIndex ties the two ncCheck nodes together. g serves as a template, and changing it after
  // the first AddNode does not affect g1.
  g.GroupIndex = 4;
  const auto g1 = t.AddNode(p, 3, g);
  g.Caption = "g2";
  g.Checked = false;
  const auto g2 = t.AddNode(p, 3, g);
  // Drops the events of the radio steps so that the count below covers the group alone.
  evenements.clear();
  t.CheckNode(g1, false, ccUserAction);
  EXPECT_TRUE(t.Ligne(g1)->Checked);
  EXPECT_FALSE(t.Ligne(g2)->Checked);
  // Unchecking g1 leaves the group with none checked, so g1 is checked again; the second event
  // reports that correction, and its context lets a handler tell it from the user's own action.
  ASSERT_EQ(evenements.size(), 2u);
  EXPECT_EQ(evenements[1], (std::pair<std::uint32_t, TypeCheckContext>{g1, ccConstraints}));
}

TEST(KVTreeTabAffList, CochesLieesEtCascade)
{
  TTableAffTreeList t;
  TNoeud parent = Noeud("P", ncCheck, false);
  // The first option ties the checks of parent and children together; the second keeps the
  // children disabled while the parent is unchecked.
  parent.CheckCtrls = TypeChildCheckCtrls{ccCheckedLink, ccDisableCascade};
  const auto p = t.AddNode(0, 3, parent);
  const auto e1 = t.AddNode(p, 3, Noeud("e1", ncCheck));
  const auto e2 = t.AddNode(p, 3, Noeud("e2", ncCheck));
  EXPECT_FALSE(t.Ligne(e1)->Enabled) << "parent à case non cochée avec cascade";
  // e1 is disabled at this point, yet CheckNode still applies: Enabled does not block a call made
  // from code.
  t.CheckNode(e1, true, ccUserAction);
  EXPECT_TRUE(t.Ligne(p)->Checked) << "cocher un enfant coche le parent";
  EXPECT_TRUE(t.Ligne(e2)->Enabled) << "le parent coché active ses enfants";
  // e2 was never checked, so e1 is the last one. The parent loses its check, and the cascade
  // disables the children again.
  t.CheckNode(e1, false, ccUserAction);
  EXPECT_FALSE(t.Ligne(p)->Checked) << "décocher le dernier enfant coché décoche le parent";
  EXPECT_FALSE(t.Ligne(e2)->Enabled);
  t.CheckNode(p, true, ccUserAction);
  EXPECT_TRUE(t.Ligne(e1)->Checked) << "l'action sur le parent suit chez les enfants";
  EXPECT_TRUE(t.Ligne(e2)->Checked);
  // The row is edited as a copy and written back with Modifier. The lock is set while e2 is
  // checked, so the next step can show that the check survives.
  TNoeud verrou = *t.Ligne(e2);
  verrou.LockEnableCheck = true;
  t.Modifier(e2, verrou);
  t.CheckNode(p, false, ccUserAction);
  EXPECT_FALSE(t.Ligne(e1)->Checked);
  EXPECT_TRUE(t.Ligne(e2)->Checked) << "un nœud verrouillé garde sa case";
}

TEST(KVTreeTabAffList, SuppressionEtRepliDuParentVide)
{
  TTableAffTreeList t;
  const auto a = t.AddNode(0, 3, Noeud("A"));
  const auto a1 = t.AddNode(a, 3, Noeud("A1"));
  const auto a11 = t.AddNode(a1, 3, Noeud("A11"));
  const auto b = t.AddNode(0, 3, Noeud("B"));
  const auto b1 = t.AddNode(b, 3, Noeud("B1"));
  // With true the expansion goes down the whole subtree; with false it would stop at A and leave
  // A11 hidden under A1.
  t.ExpandNode(a, true);
  t.ExpandNode(b, false);
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"A", "A1", "A11", "B", "B1"}));
  std::vector<std::uint32_t> supprimes;
  // The handler receives the full set, descendants included, with a1 ahead of a11 although only a1
  // was asked for. Leaving the accept flag untouched lets the deletion proceed.
  t.SetOnDeleting([&](TObject*, const std::vector<std::uint32_t>& N, bool&) { supprimes = N; });
  t.DeleteNodes({a1});
  EXPECT_EQ(supprimes, (std::vector<std::uint32_t>{a1, a11}));
  EXPECT_FALSE(t.Ligne(a)->EstDeploye) << "parent vidé replié";
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"A", "B", "B1"}));
  // This event covers only the collapse: B1 is still deleted, and B stays marked as expanded with
  // no child left.
  t.SetOnCollapsingEmpty([](TObject*, std::uint32_t, const TNoeud&, bool& AAccept) { AAccept = false; });
  t.DeleteNodes({b1});
  EXPECT_TRUE(t.Ligne(b)->EstDeploye) << "repli refusé";
  // Replaces the recording handler; a refusal here cancels the deletion, so B remains.
  t.SetOnDeleting([](TObject*, const std::vector<std::uint32_t>&, bool& AAccept) { AAccept = false; });
  t.DeleteNodes({b});
  EXPECT_TRUE(t.ArticleExiste(b));
}

TEST(KVTreeTabAffList, LotsEtDeploiement)
{
  TTableAffTreeList t;
  std::int32_t changements = 0;
  t.SetOnTreeChanged([&changements] { ++changements; });
  EXPECT_FALSE(t.EndUpdate()) << "sans BeginUpdate";
  EXPECT_EQ(changements, 0);
  EXPECT_TRUE(t.BeginUpdate());
  // Batches are not counted: the second call returns false, and the single EndUpdate below closes
  // the batch despite two BeginUpdate calls.
  EXPECT_FALSE(t.BeginUpdate());
  const auto a = t.AddNode(0, 3, Noeud("A"));
  t.AddNode(a, 3, Noeud("A1"));
  EXPECT_EQ(changements, 0);
  // Line order is not computed during a batch, so ChampTri still holds 0. EndUpdate computes it
  // and raises one change event for the two additions.
  EXPECT_EQ(t.Ligne(a)->ChampTri, 0);
  EXPECT_TRUE(t.EndUpdate());
  EXPECT_EQ(changements, 1);
  EXPECT_EQ(t.Ligne(a)->ChampTri, 1);
  EXPECT_FALSE(t.EstToutDeploye());
  bool refuse = true;
  // The flag is captured by reference, so setting refuse to false later changes the answer without
  // installing another handler.
  t.SetOnExpanding([&refuse](TObject*, std::uint32_t, const TNoeud&, bool& AAccept) { AAccept = !refuse; });
  bool fournie = false;
  std::vector<std::uint32_t> lignes;
  EXPECT_FALSE(t.Interfaceur()->Deployer(a, true, fournie, lignes));
  refuse = false;
  EXPECT_TRUE(t.Interfaceur()->ToutDeployer(true, fournie, lignes));
  EXPECT_TRUE(t.EstToutDeploye());
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"A", "A1"}));
  // Parent 0 asks for the first-level nodes, so A1 is not in the list.
  EXPECT_EQ(t.Interfaceur()->GetListeFils(0, true, true), (std::vector<std::uint32_t>{a}));
  TNoeud charge = Noeud("L");
  // Announces children that do not exist yet. The list then holds the single entry 0, which is not
  // a node number, so callers must not look it up as a row.
  charge.HasChildren = true;
  const auto l = t.AddNode(0, 3, charge);
  EXPECT_EQ(t.GetListeFils(l, true, true), (std::vector<std::uint32_t>{0})) << "enfants à charger";
  // The handler accepts this time, since refuse is false, but adds no child under L, so the
  // expansion still fails.
  EXPECT_FALSE(t.Interfaceur()->Deployer(l, true, fournie, lignes)) << "l'événement n'a rien chargé";
}

TEST(KVTreeTabAffList, Deplacements)
{
  TTableAffTreeList t;
  const auto a = t.AddNode(0, 3, Noeud("A"));
  const auto b = t.AddNode(0, 3, Noeud("B"));
  const auto c = t.AddNode(0, 3, Noeud("C"));
  const auto d = t.AddNode(0, 3, Noeud("D"));
  // dkUp within one parent: the node takes the target's place, even from above.
  EXPECT_TRUE(t.MoveNode(a, c, dkUp));
  // Among A, B, C, D the target C is at index 2. Taking A out shifts C to index 1, and A goes in
  // at index 2, which leaves it behind C.
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"B", "C", "A", "D"}));
  // From lower in the same list, dkBottom on B puts D ahead of B. Into another list, as in the
  // later move of C onto A, the node lands after its target.
  EXPECT_TRUE(t.MoveNode(d, b, dkBottom));
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"D", "B", "C", "A"}));
  // dkInside makes A a child of B and also expands B, so the moved node stays displayed, one level
  // deeper.
  EXPECT_TRUE(t.MoveNode(a, b, dkInside));
  EXPECT_EQ(t.GetParentNode(a), b);
  EXPECT_EQ(t.Ligne(a)->Level, 2);
  EXPECT_TRUE(t.Ligne(b)->EstDeploye);
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"D", "B", "A", "C"}));
  EXPECT_TRUE(t.MoveNode(c, a, dkBottom)) << "vers une autre liste";
  EXPECT_EQ(t.GetParentNode(c), b);
  // The displayed order is the same as before the move although C has changed parent; only the
  // parent check above tells the two states apart.
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"D", "B", "A", "C"}));
  // The step of -1 moves C one place up among the children of B. The second call fails because C
  // is already first there.
  EXPECT_TRUE(t.MoveUpDown(c, -1));
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"D", "B", "C", "A"}));
  EXPECT_FALSE(t.MoveUpDown(c, -1));
  // The first output is for moving down, the second for up. Each starts at the opposite of its
  // expected value, so an untouched output would fail the test.
  bool bas = false, haut = true;
  t.GetMoveUpDownStates(c, bas, haut);
  EXPECT_TRUE(bas);
  EXPECT_FALSE(haut);
  TNoeud n = *t.Ligne(a);
  // The indexes run against the current order C, A: 0 for A and 5 for C, so an ascending sort of
  // B's children must swap them.
  n.CustomSortIndex = 0;
  t.Modifier(a, n);
  n = *t.Ligne(c);
  n.CustomSortIndex = 5;
  t.Modifier(c, n);
  t.CustomSortNode(b, true);
  EXPECT_EQ(Affiche(t), (std::vector<std::string>{"D", "B", "A", "C"}));
}

// Dropping a node onto itself or into its own subtree would cut the subtree off the
// tree and make its parent links loop: refused, nothing changed, for the three kinds.
TEST(KVTreeTabAffList, DeplacementDansSaPropreDescendanceRefuse)
{
  TTableAffTreeList t;
  const auto a = t.AddNode(0, 3, Noeud("A"));
  const auto a1 = t.AddNode(a, 3, Noeud("A1"));
  const auto a11 = t.AddNode(a1, 3, Noeud("A11"));
  t.AddNode(0, 3, Noeud("B"));
  // Everything is expanded so that the displayed list covers the whole subtree and any partial
  // move would show up in it.
  t.ExpandNode(a, true);
  const std::vector<std::string> avant = Affiche(t);
  // The nine attempts share one tree, so each refusal must leave it intact for the next. The
  // target a covers the drop of a node onto itself.
  for (TypeDropKind genre : {dkUp, dkBottom, dkInside})
    for (std::uint32_t cible : {a, a1, a11})
    {
      EXPECT_FALSE(t.MoveNode(a, cible, genre)) << "genre " << int(genre) << " cible " << cible;
      EXPECT_EQ(Affiche(t), avant);
      EXPECT_EQ(t.GetParentNode(a), 0u);
      EXPECT_EQ(t.GetParentNode(a1), a);
    }
  EXPECT_TRUE(t.MoveNode(a11, a, dkInside)) << "vers un ancêtre : permis";
  // A11 has left A1 and become a direct child of A, next to A1.
  EXPECT_EQ(t.GetChildCount(a), 2);
}

TEST(KVTreeTabAffList, LegendesHtmlLibereesAvecLeursNoeuds)
{
  const TNoeud modele = TNoeud::DefaultHtmlTreeNode("<b>gras</b>", nullptr);
  ASSERT_NE(modele.HtmlDocument, nullptr);
  EXPECT_EQ(modele.HtmlDocument->HTMLString(), "<b>gras</b>");
  // The HTML text is held by the document alone; the plain caption stays empty.
  EXPECT_EQ(modele.Caption, "");
  EXPECT_TRUE(modele.Enabled);  // otherwise the plain node's defaults

  // Weak pointers observe the documents without keeping them alive. The nodes passed to AddNode
  // are temporaries, so once each statement ends only the table can hold a document.
  std::weak_ptr<THtmlDocument> supprime, vide;
  {
    TTableAffTreeList t;
    const auto a = t.AddNode(0, 3, TNoeud::DefaultHtmlTreeNode("<i>a</i>", nullptr));
    t.AddNode(0, 3, TNoeud::DefaultHtmlTreeNode("<i>b</i>", nullptr));
    supprime = t.Ligne(a)->HtmlDocument;
    vide = t.Ligne(t.GetNumeroDeLigne(2))->HtmlDocument;
    ASSERT_FALSE(supprime.expired());
    EXPECT_EQ(supprime.lock()->HTMLString(), "<i>a</i>");
    // Deleting one node must release its document and leave the other node's alone; Vider is then
    // tested on the one that remains.
    t.DeleteNodes({a});
    EXPECT_TRUE(supprime.expired()) << "document libéré avec son nœud";
    EXPECT_FALSE(vide.expired());
    t.Vider();
    EXPECT_TRUE(vide.expired()) << "document libéré par le vidage";
  }
}

// The widget's contract: tree operations, deploys and rows-changed events through the
// interface reach the table; held past the table, it answers neutrally.
TEST(KVTreeTabAffList, InterfaceDuWidget)
{
  // Declared outside the block so that the interface outlives the table, whose destruction at the
  // closing brace sets up the last checks.
  TRef<ITreeTabAffList> arbre;
  std::vector<std::uint8_t> genres;
  {
    TTableAffTreeList t;
    arbre = t.InterfaceArbre();
    ASSERT_TRUE(arbre);
    EXPECT_TRUE(Supports<IInterfaceurListe>(arbre.get()));
    arbre->SetSurModification([&genres](const std::vector<std::uint32_t>&, std::uint8_t G) { genres.push_back(G); });
    EXPECT_TRUE(t.Interfaceur()->GetSurModification()) << "l'événement va à l'adaptateur de la table";
    const auto a = arbre->AddNode(0, 3, Noeud("A"));
    const auto b = arbre->AddNode(a, 3, Noeud("B"));
    arbre->AddNode(0, 3, Noeud("C"));
    EXPECT_FALSE(genres.empty());
    EXPECT_EQ(arbre->GetChildCount(a), 1);
    EXPECT_EQ(arbre->GetNodeDepth(b), 3);
    EXPECT_EQ(arbre->GetParentNode(b), a);
    EXPECT_TRUE(arbre->GetModeArbre());
    // Only A and C have lines, while GetChildCount above still counts the hidden B.
    EXPECT_EQ(arbre->GetNombreLignes(), 2) << "B replié sous A";
    bool fournie = false;
    std::vector<std::uint32_t> lignes;
    EXPECT_TRUE(arbre->Deployer(a, true, fournie, lignes));
    EXPECT_EQ(Affiche(t), (std::vector<std::string>{"A", "B", "C"}));
    // Converts a node number into its display line, counted from 1: B sits between A and C.
    EXPECT_EQ(arbre->GetLigneDuNumero(b), 2);
    TNoeud n;
    ASSERT_TRUE(arbre->GetElement(b, n));
    EXPECT_EQ(n.Caption, "B");
    EXPECT_FALSE(arbre->MoveNode(a, b, dkInside)) << "dans son propre sous-arbre";
  }
  // The table is gone, and the answers match those for an unknown node: 0 for a number, 1 for a
  // depth, -1 for a child index.
  EXPECT_EQ(arbre->AddNode(0, 3, Noeud("D")), 0u);
  EXPECT_EQ(arbre->GetNodeCount(), 0);
  EXPECT_EQ(arbre->GetNodeDepth(1), 1);
  EXPECT_EQ(arbre->GetChildIndex(1), -1);
  TNoeud n;
  EXPECT_FALSE(arbre->GetElement(1, n));
  EXPECT_FALSE(arbre->EstNumeroValide(1));
  EXPECT_EQ(arbre->GetIndexAffichage(), nullptr);
}
}  // namespace
