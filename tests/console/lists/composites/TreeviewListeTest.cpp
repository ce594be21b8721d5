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
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/console/widgets/SaisiesEssai.h"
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
  std::int32_t Rangee(std::uint32_t N) { return L.Table().GetLigneDuNumero(N) + L.FixedRows() - 1; }
  QImage Image()
  {
    L.show();
    QApplication::processEvents();
    L.Grille().Invalider();
    return L.Grille().grab().toImage();
  }
};

QColor Pixel(const QImage& AImage, std::int32_t X, std::int32_t Y)
{
  const qreal r = AImage.devicePixelRatio();
  return AImage.pixelColor(int(X * r), int(Y * r));
}

// The pixels of a row's content in a colour (within a small tolerance).
std::int32_t Compter(const QImage& AImage, const TRect& ARect, QColor ACouleur)
{
  std::int32_t n = 0;
  for (std::int32_t y = ARect.Top; y < ARect.Bottom; ++y)
    for (std::int32_t x = ARect.Left; x < ARect.Right; ++x)
    {
      const QColor c = Pixel(AImage, x, y);
      if (std::abs(c.red() - ACouleur.red()) + std::abs(c.green() - ACouleur.green()) +
              std::abs(c.blue() - ACouleur.blue()) < 30)
        ++n;
    }
  return n;
}
}  // namespace treeview_liste_test

using namespace treeview_liste_test;
using namespace essai_saisies;

TEST(TreeviewListe, ArbreVide)
{
  TKVTreeviewListe l;
  l.resize(300, 200);
  l.SetActiverCreation(true);
  EXPECT_EQ(l.GetNombreNoeuds(), 0);
  EXPECT_EQ(l.GetNumeroSelectionne(), 0u);
  EXPECT_FALSE(l.GetBoutonInterne(bDeploiement)->isEnabled());
  l.SetAvecBouton(bExport, true);
  l.MettreAJourBoutons();
  EXPECT_FALSE(l.GetBoutonInterne(bExport)->isEnabled());
  l.SetShowNodePath(true);
  EXPECT_EQ(l.CheminNoeud(0, false), "");
  // Nothing drawn in the title row nor as tree lines: one background colour throughout.
  l.show();
  QApplication::processEvents();
  const QImage image = l.Grille().grab().toImage();
  const std::int32_t h = l.DefaultRowHeight();
  const auto uni = [&](std::int32_t Y1, std::int32_t Y2) {
    const QColor fond = Pixel(image, 2, Y1);
    std::int32_t autres = 0;
    for (std::int32_t y = Y1; y < Y2; ++y)
      for (std::int32_t x = 0; x < 60; ++x) autres += Pixel(image, x, y) != fond;
    return autres;
  };
  EXPECT_EQ(uni(0, h - 2), 0);      // the title row
  EXPECT_EQ(uni(h + 2, 4 * h), 0);  // under it
  // The plus button's default handler creates the first top-level node.
  TScenario entree({Taper("Premier"), Touche(Qt::Key_Return)});
  l.CreerNoeud();
  ASSERT_EQ(l.GetNombreNoeuds(), 1);
  EXPECT_EQ(l.GetNoeud(l.GetPremierNumero()).Caption, "Premier");
  EXPECT_EQ(l.GetNumerosFils(0), std::vector<std::uint32_t>{l.GetPremierNumero()});
  EXPECT_TRUE(l.GetBoutonInterne(bDeploiement)->isEnabled());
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
  // A rich caption is named by its plain text, up to its first line break.
  const auto h = l.AjouterFils(c, TypeTreeNode::DefaultHtmlTreeNode("<b>Groupe</b> B", nullptr));
  EXPECT_EQ(l.CheminNoeud(h, false), l.CheminNoeud(c, false) + "\\Groupe B");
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

// The dotted lines: one gray pixel in two down the level-1 line, the row's tick across.
TEST(TreeviewListe, LignesPointillees)
{
  Arbre t;
  t.L.DeployerNoeud(t.A, true);
  const QImage image = t.Image();
  const std::int32_t x = t.L.XNiveau(1);
  const TRect b = t.L.CellRect(0, t.Rangee(t.B), false);
  const QColor gris(0x80, 0x80, 0x80);
  std::int32_t gris1 = 0, autres = 0;
  for (std::int32_t y = b.Top; y < b.Bottom; ++y) (Pixel(image, x, y) == gris ? gris1 : autres) += 1;
  EXPECT_EQ(gris1, (b.Bottom - b.Top) / 2);
  for (std::int32_t y = b.Top; y + 1 < b.Bottom; ++y)
    EXPECT_NE(Pixel(image, x, y) == gris, Pixel(image, x, y + 1) == gris) << y;
  // Off: nothing gray there.
  t.L.SetShowLines(false);
  const QImage sans = t.Image();
  std::int32_t restants = 0;
  for (std::int32_t y = b.Top; y < b.Bottom; ++y) restants += Pixel(sans, x, y) == gris;
  EXPECT_EQ(restants, 0);
}

// The counts: with no checkable descendant the check count is 0 of 0, and it replaces
// the child count; a FontColor of 0 draws in the theme's text colour (white in dark mode).
TEST(TreeviewListe, ComptesEtCouleurDuTexte)
{
  Arbre t;
  t.L.SetShowChildCount(true);
  const TRect r = t.L.CellRect(0, t.Rangee(t.A), false);
  const QColor grise(0x6B, 0x6E, 0x77);
  const std::int32_t avecFils = Compter(t.Image(), r, grise);
  EXPECT_GT(avecFils, 0);
  t.L.SetShowCheckCount(true);
  const std::int32_t avecCoches = Compter(t.Image(), r, grise);
  // "(0/0)" is wider than "(2)" and only one count is drawn.
  EXPECT_GT(avecCoches, avecFils);
  EXPECT_LT(avecCoches, 2 * avecFils + avecFils);

  OptionsLibrairies.GestionThemesVCL.ModeSombre = true;
  const TRect e = t.L.CellRect(0, t.Rangee(t.E), false);
  const QImage sombre = t.Image();
  OptionsLibrairies.GestionThemesVCL.ModeSombre = false;
  std::int32_t clairs = 0;
  for (std::int32_t y = e.Top; y < e.Bottom; ++y)
    for (std::int32_t x = e.Left; x < e.Right; ++x) clairs += Pixel(sombre, x, y).lightness() > 150;
  EXPECT_GT(clairs, 5);
}

// Fixed icon spacing: a node without pictures starts its text where the widest node's
// pictures end.
TEST(TreeviewListe, EspacementFixeDesImages)
{
  Arbre t;
  t.L.Pictogrammes().push_back(TypeInfoChar::CreateBasic(0xE901, clNone, efsNormal, rGrand));
  TypeTreeNode e = t.L.GetNoeud(t.E);
  e.LeftImageIndex = {0, 0};
  t.L.ModifierNoeud(t.E, e);
  const auto debutTexte = [&](std::uint32_t N) {
    const QImage image = t.Image();
    const TRect r = t.L.CellRect(0, t.Rangee(N), false);
    const std::int32_t gauche = t.L.Grille().GetDecalageTexteCumul([&] {
      TypeInfoCumul c;
      c.CreateLevel(false, 1, 2, dcLigneCustom);
      return c;
    }());
    for (std::int32_t x = gauche; x < r.Right; ++x)
      for (std::int32_t y = r.Top; y < r.Bottom; ++y)
        if (Pixel(image, x, y).lightness() < 80) return x;
    return -1;
  };
  // The text of A (no pictures) starts well past two pictures' width.
  const std::int32_t a = debutTexte(t.A);
  EXPECT_GT(a, t.L.Grille().GetDecalageTexteCumul([] {
    TypeInfoCumul c;
    c.CreateLevel(false, 1, 2, dcLigneCustom);
    return c;
  }()) + 2 * (t.L.DefaultRowHeight() - 2));
  t.L.SetVariableIconSpacing(true);
  EXPECT_LT(debutTexte(t.A), a);
}

// Numpad + under a collapsed node deploys it and opens the new first child's caption;
// Escape removes it, Enter keeps it selected.
TEST(TreeviewListe, CreationSousUnNoeudReplie)
{
  Arbre t;
  t.L.SetActiverCreation(true);
  t.L.show();
  t.L.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&t.L));
  t.L.SelectionnerNoeud(t.A);
  ASSERT_FALSE(t.L.GetNoeud(t.A).EstDeploye);
  bool deploye = false;
  std::int32_t nombre = 0;
  TScenario echap({Faire([&](QWidget&) {
                     deploye = t.L.GetNoeud(t.A).EstDeploye;
                     nombre = t.L.GetNombreNoeuds();
                   }),
                   Touche(Qt::Key_Escape)});
  QTest::keyClick(&t.L.Grille(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_TRUE(deploye);
  EXPECT_EQ(nombre, 6);
  EXPECT_EQ(t.L.GetNombreNoeuds(), 5);
  EXPECT_EQ(t.L.GetNumerosFils(t.A).front(), t.B);

  TScenario entree({Taper("Nouveau"), Touche(Qt::Key_Return)});
  QTest::keyClick(&t.L.Grille(), Qt::Key_Plus, Qt::KeypadModifier);
  ASSERT_EQ(t.L.GetNombreNoeuds(), 6);
  const std::uint32_t n = t.L.GetNumerosFils(t.A).front();
  EXPECT_EQ(t.L.GetNoeud(n).Caption, "Nouveau");
  EXPECT_EQ(t.L.GetNumeroSelectionne(), n);
}

// A destination with both drop actions: the half of the row away from the origin places
// the node before or after it, the other half drops it inside.
TEST(TreeviewListe, DeuxMoitiesDeLaLigne)
{
  struct Cas
  {
    bool OrigineDessus;  // the dragged node above the destination
    bool MoitieHaute;
    TDragAction Action;
    TDragControlKovalin::TDropLinePosition Ligne;
  };
  const Cas cas[] = {
      {true, false, dlaChangerPosition, TDragControlKovalin::dlpBottom},
      {true, true, dlaInsererDedans, TDragControlKovalin::dlpInside},
      {false, true, dlaChangerPosition, TDragControlKovalin::dlpTop},
      {false, false, dlaInsererDedans, TDragControlKovalin::dlpInside},
  };
  for (const Cas& c : cas)
  {
    Arbre t;
    t.L.show();
    QApplication::processEvents();
    // The two top-level nodes, A collapsed above E.
    TypeTreeNode d = t.L.GetNoeud(t.E);
    d.ActionDrop = TypeActionDrop{adDropIn, adMovePos};
    t.L.ModifierNoeud(t.E, d);
    TypeTreeNode a = t.L.GetNoeud(t.A);
    a.ActionDrop = TypeActionDrop{adDropIn, adMovePos};
    t.L.ModifierNoeud(t.A, a);
    const std::uint32_t origine = c.OrigineDessus ? t.A : t.E;
    const std::uint32_t cible = c.OrigineDessus ? t.E : t.A;
    const TRect r = t.L.CellRect(0, t.Rangee(cible), false);
    const std::int32_t y = c.MoitieHaute ? r.Top + 2 : r.Bottom - 2;
    QCursor::setPos(t.L.Grille().mapToGlobal(QPoint(r.Left + 20, y)));
    if (t.L.Grille().mapFromGlobal(QCursor::pos()).y() != y) GTEST_SKIP() << "the platform places no cursor";
    TDragControlKovalin glisser(&t.L.Grille(), dlaChangerPosition);
    t.L.DoDragInfos(glisser, dsDragMove, TListCoord{0, t.Rangee(origine)}, TListCoord{0, t.Rangee(cible)});
    EXPECT_TRUE(glisser.AcceptDrag());
    EXPECT_EQ(glisser.DragAction(), c.Action) << c.OrigineDessus << c.MoitieHaute;
    EXPECT_EQ(glisser.OverlayLine(), c.Ligne) << c.OrigineDessus << c.MoitieHaute;
    t.L.DoDropInfos(glisser, dtiExchangePos, TListCoord{0, t.Rangee(origine)}, TListCoord{0, t.Rangee(cible)});
    if (c.Action == dlaInsererDedans)
      EXPECT_EQ(t.L.GetNumeroPere(origine), cible);
    else
      EXPECT_EQ(t.L.GetNumerosFils(0).front(), t.E);  // before A, or A after it
  }
}

// The same move with the mouse: pressed on D, dragged onto E, released.
TEST(TreeviewListe, GlisserALaSouris)
{
  Arbre t;
  t.L.SetActiverDragDrop(true);
  t.L.DeployerNoeud(t.A, true);
  TypeTreeNode e = t.L.GetNoeud(t.E);
  e.ActionDrop = TypeActionDrop{adDropIn};
  t.L.ModifierNoeud(t.E, e);
  t.L.show();
  QApplication::processEvents();
  TKovalinListe& g = t.L.Grille();
  const auto centre = [&](std::uint32_t N) {
    const TRect r = t.L.CellRect(0, t.Rangee(N), false);
    return QPoint(r.Left + 60, (r.Top + r.Bottom) / 2);
  };
  const auto souris = [&](QEvent::Type AType, QPoint P) {
    const Qt::MouseButtons tenus = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton bouton = AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(AType, P, g.mapToGlobal(P), bouton, tenus, Qt::NoModifier);
    QApplication::sendEvent(&g, &ev);
  };
  bool cree = false;
  t.L.SetOnDragCreateNoeud([&](TObject*, const TypeNodeInfo& AOrigine, TDragControlKovalin& ADrag) {
    cree = AOrigine.Numero == t.D && ADrag.Title() == "D";
    return true;
  });
  souris(QEvent::MouseButtonPress, centre(t.D));
  souris(QEvent::MouseMove, centre(t.D) + QPoint(0, 6));
  souris(QEvent::MouseMove, centre(t.E));
  souris(QEvent::MouseMove, centre(t.E) + QPoint(1, 0));
  souris(QEvent::MouseButtonRelease, centre(t.E));
  EXPECT_TRUE(cree);
  EXPECT_EQ(t.L.GetNumeroPere(t.D), t.E);
  EXPECT_EQ(t.L.GetNumeroSelectionne(), t.D);
}

// The down arrow moves the node past its next sibling and keeps it selected; a refused
// move and a refused deletion change nothing.
TEST(TreeviewListe, FlechesEtSuppression)
{
  Arbre t;
  t.L.SelectionnerNoeud(t.B);
  t.L.BoutonFlecheClick(+1);
  EXPECT_EQ(t.L.GetNumerosFils(t.A), (std::vector<std::uint32_t>{t.D, t.B}));
  EXPECT_EQ(t.L.GetNumeroSelectionne(), t.B);
  t.L.SetOnNodeUpDown([](TObject*, const TypeNodeInfo&, const TypeNodeInfo&, bool& AAccept) { AAccept = false; });
  t.L.BoutonFlecheClick(-1);
  EXPECT_EQ(t.L.GetNumerosFils(t.A), (std::vector<std::uint32_t>{t.D, t.B}));

  std::vector<std::uint32_t> demandes;
  t.L.SetOnNodeDeleting([&](TObject*, const std::vector<std::uint32_t>& ANumeros, bool& AAccept) {
    demandes = ANumeros;
    AAccept = false;
  });
  t.L.SupprimerSelection();
  EXPECT_EQ(t.L.GetNombreNoeuds(), 5);
  EXPECT_EQ(demandes.size(), 2u);  // B and its child C
  t.L.SetOnNodeDeleting(nullptr);
  t.L.SupprimerSelection();
  EXPECT_EQ(t.L.GetNombreNoeuds(), 3);
  EXPECT_EQ(t.L.GetNumerosFils(t.A), std::vector<std::uint32_t>{t.D});
}

// A record copied from a node with children and added elsewhere brings no children
// along: they keep their one parent and are not shown twice.
TEST(TreeviewListe, CopieDUnNoeudAvecFils)
{
  Arbre t;
  const std::uint32_t copie = t.L.AjouterFils(t.E, t.L.GetNoeud(t.A));
  EXPECT_TRUE(t.L.GetNumerosFils(copie).empty());
  EXPECT_EQ(t.L.GetNumerosFils(t.A), (std::vector<std::uint32_t>{t.B, t.D}));
  t.L.DeployerNoeud(0, true);
  t.L.DeployerNoeud(t.E, true);
  t.L.DeployerNoeud(t.A, true);
  EXPECT_EQ(t.L.Table().GetNombreLignes(), 6);
  t.L.SupprimerNoeuds({copie});
  EXPECT_EQ(t.L.GetNombreNoeuds(), 5);
}

// A click on the check control toggles it unless OnNodeChecking refuses; a click past it
// does not.
TEST(TreeviewListe, ClicSurLaCoche)
{
  Arbre t;
  TypeTreeNode e = t.L.GetNoeud(t.E);
  e.CheckType = ncCheck;
  t.L.ModifierNoeud(t.E, e);
  t.L.show();
  QApplication::processEvents();
  TKovalinListe& g = t.L.Grille();
  TypeInfoCumul c;
  c.CreateLevel(false, 1, 2, dcLigneCustom);
  const std::int32_t debut = g.GetDecalageTexteCumul(c);
  const TRect r = t.L.CellRect(0, t.Rangee(t.E), false);
  const auto cliquer = [&](std::int32_t X) {
    QTest::mouseClick(&g, Qt::LeftButton, Qt::NoModifier, QPoint(X, (r.Top + r.Bottom) / 2));
    QApplication::processEvents();
  };
  cliquer(debut + t.L.DefaultRowHeight() / 2);
  EXPECT_TRUE(t.L.GetNoeud(t.E).Checked);
  cliquer(debut + t.L.DefaultRowHeight() + 30);
  EXPECT_TRUE(t.L.GetNoeud(t.E).Checked);
  t.L.SetOnNodeChecking([](TObject*, std::uint32_t, const TypeTreeNode&, bool& AAccept) { AAccept = false; });
  cliquer(debut + t.L.DefaultRowHeight() / 2);
  EXPECT_TRUE(t.L.GetNoeud(t.E).Checked);
}
