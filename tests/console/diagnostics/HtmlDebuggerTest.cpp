/*
 * Checks the debugger form of the HTML viewer against a real laid-out document. The debugger loads
 * the viewer's document into a tree with one node per element, and NumeroDe and Contenu go from
 * element to node and back. The tests then alter the drawn rectangles, which are held apart from
 * the computed ones, and look at which nodes get marked; they also follow a node choice to the
 * scroll bar and the memo. The last ones cover the factories that create the debugger and the
 * memo, and the lifetime of the form next to its viewer.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <string>

#include "console/diagnostics/KVHtmlDebugger.h"
#include "console/diagnostics/KVHtmlDebuggerCalculs.h"
#include "console/html/KVDrawHTML.h"
#include "console/html/KVHTMLMemoDebug.h"
#include "console/html/KVHTMLViewer.h"
#include "console/lists/composites/KVTreeviewListe.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace html_debugger_test
{
// A shown viewer with a document of blocks, a table and text, and its debugger.
class HtmlDebugger : public ::testing::Test
{
protected:
  // The order matters: the viewer is shown and given its document, pending events are processed,
  // and only then does Charger read the document into the tree.
  void SetUp() override
  {
    Fenetre.resize(420, 320);
    V = new TKVHTMLViewer(&Fenetre);
    V->SetBounds(0, 0, 400, 300);
    Fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Fenetre));
    std::string html = "<div id=\"haut\">Début</div><table><tr><td>a</td><td>b</td></tr></table>";
    // Makes the document far taller than the 300 pixel viewer, so that the scroll bar has room to
    // move.
    for (int i = 0; i < 40; ++i) html += "<p>ligne " + std::to_string(i) + "</p>";
    html += "<div id=\"bas\" title=\"&lt;b&gt;gras\">Fin</div>";
    V->SetHTML(html);
    QApplication::processEvents();
    D = new TKVHtmlDebugger(&Fenetre, V);
    D->Charger();
  }
  // Deletes the form while the viewer it was given still exists. If SetUp stopped early, D is
  // still null and the delete does nothing.
  void TearDown() override { delete D; }

  // Returns the first element of type T, in document order, that passes the test. T has to be
  // written at the call, as it cannot be deduced from a lambda. Without a match the test is failed
  // and null is returned.
  template <class T>
  T* Premier(const std::function<bool(T*)>& ATest)
  {
    for (THtmlContent* n : V->Document().FlatChildNodes())
      if (auto* t = dynamic_cast<T*>(n); t && ATest(t)) return t;
    ADD_FAILURE();
    return nullptr;
  }
  THtmlBlock* Bloc(const std::string& AId)
  {
    return Premier<THtmlBlock>([&](THtmlBlock* b) { return b->Id() == AId; });
  }
  THtmlBlock* Cellule()
  {
    // Cells without a computed rectangle are passed over, because the caller changes the first
    // rectangle.
    return Premier<THtmlBlock>([](THtmlBlock* b) { return b->BlockType() == hbTd && !b->CalcRects().empty(); });
  }
  bool Marque(THtmlContent* AContenu)
  {
    return D->TVDebug()->GetNoeud(D->NumeroDe(AContenu)).CheckType == ncCheck;
  }
  int NombreMarques()
  {
    int n = 0;
    // Each Checked flag adds 0 or 1. Marque looks at CheckType instead, so the two helpers see
    // different sides of a mark.
    for (std::uint32_t numero : D->TVDebug()->GetTousLesNumeros()) n += D->TVDebug()->GetNoeud(numero).Checked;
    return n;
  }

  QWidget Fenetre;
  TKVHTMLViewer* V = nullptr;
  TKVHtmlDebugger* D = nullptr;
};

TEST_F(HtmlDebugger, ArbreDuDocument)
{
  // The document, then one node per element, depth first.
  EXPECT_EQ(D->TVDebug()->GetNombreNoeuds(), static_cast<int>(V->Document().FlatChildNodes().size()) + 1);
  const std::uint32_t racine = D->TVDebug()->GetPremierNumero();
  EXPECT_EQ(D->Contenu(racine), &V->Document());
  EXPECT_TRUE(D->TVDebug()->GetNoeud(racine).EstDeploye);
  const TypeTreeNode noeud = D->TVDebug()->GetNoeud(D->NumeroDe(Bloc("haut")));
  ASSERT_TRUE(noeud.HtmlDocument);
  // The node's label is itself an HTML document, so its source is searched for fragments.
  const std::string libelle = noeud.HtmlDocument->HTMLString();
  EXPECT_NE(libelle.find("color: red; font-family: Courier New;\">"), std::string::npos) << libelle;
  EXPECT_NE(libelle.find("&nbsp;F&nbsp;"), std::string::npos) << libelle;
}

TEST_F(HtmlDebugger, DessineOuCalculeRienNEstMarque)
{
  // After a layout every element is drawn where it was computed.
  D->MarquerDecalages();
  EXPECT_EQ(NombreMarques(), 0);

  THtmlBlock* haut = Bloc("haut");
  ASSERT_FALSE(haut->CalcRects().empty());
  std::vector<TRect> deplaces = haut->CalcRects();
  // Top and bottom move together: the height stays the same and the position alone causes the
  // mark. The computed rectangles are untouched, since this is a copy.
  deplaces[0].Top += 3;
  deplaces[0].Bottom += 3;
  const std::vector<TRect> avant = haut->Rects();
  haut->DefinirRects(deplaces);
  D->MarquerDecalages();
  EXPECT_TRUE(Marque(haut));
  EXPECT_EQ(NombreMarques(), 1);
  EXPECT_EQ(D->TVDebug()->GetNoeud(D->NumeroDe(haut)).FontColor, 255);
  // Marking also selects the shifted node.
  EXPECT_EQ(D->TVDebug()->GetNumeroSelectionne(), D->NumeroDe(haut));

  // Put back where computed: the earlier mark goes.
  haut->DefinirRects(avant);
  D->MarquerDecalages();
  EXPECT_EQ(NombreMarques(), 0);
  EXPECT_EQ(D->TVDebug()->GetNoeud(D->NumeroDe(haut)).FontColor, 0);
}

TEST_F(HtmlDebugger, CelluleElargieMemeHauteurNonMarquee)
{
  THtmlBlock* td = Cellule();
  ASSERT_NE(td, nullptr);
  std::vector<TRect> r = td->CalcRects();
  // A wider cell of unchanged height does not count as shifted; the 4 extra pixels of height added
  // afterwards do.
  r[0].Right += 25;
  td->DefinirRects(r);
  EXPECT_FALSE(EstDecale(td));
  r[0].Bottom += 4;
  td->DefinirRects(r);
  EXPECT_TRUE(EstDecale(td));
  D->MarquerDecalages();
  EXPECT_TRUE(Marque(td));
}

TEST_F(HtmlDebugger, ChoixDUnNoeudDefileEtDetaille)
{
  THtmlBlock* bas = Bloc("bas");
  ASSERT_FALSE(bas->Rects().empty());
  // Starts from the top, so the position read below comes from the choice of the node.
  V->BarreDefilement()->setValue(0);
  D->TVDebug()->ChoisirNoeud(D->NumeroDe(bas));
  // The block is placed 20 pixels below the top of the view, unless the document ends first: a top
  // of 1000 asks for 980, but a maximum of 900 would hold it at 900.
  EXPECT_EQ(V->BarreDefilement()->value(), std::min(bas->Rects().front().Top - 20, V->BarreDefilement()->maximum()));
  EXPECT_NE(D->Memo()->toPlainText().toStdString().find(bas->DebugLine(false)), std::string::npos);

  // A block drawn nowhere leaves the viewer where it is.
  bas->DefinirRects({});
  V->BarreDefilement()->setValue(0);
  EXPECT_FALSE(HautAffiche(bas).has_value());
  // The root is chosen in between because bas is still the selected node; choosing it again is
  // then a real change of selection.
  D->TVDebug()->ChoisirNoeud(D->TVDebug()->GetPremierNumero());
  D->TVDebug()->ChoisirNoeud(D->NumeroDe(bas));
  EXPECT_EQ(V->BarreDefilement()->value(), 0);
}

TEST_F(HtmlDebugger, SelectionnerContenuLaisseLeMemo)
{
  THtmlBlock* haut = Bloc("haut");
  // Selecting from code moves the tree's selection without running the handler that fills the
  // memo.
  D->SelectionnerContenu(haut);
  EXPECT_EQ(D->TVDebug()->GetNumeroSelectionne(), D->NumeroDe(haut));
  EXPECT_TRUE(D->Memo()->toPlainText().isEmpty());
  // The handler is back: a choice from the tree fills it again.
  D->TVDebug()->ChoisirNoeud(D->NumeroDe(Bloc("bas")));
  EXPECT_FALSE(D->Memo()->toPlainText().isEmpty());
}

TEST_F(HtmlDebugger, TitreAfficheCommeTexte)
{
  // The parser turns the entities of the attribute into <b>gras, and the hint escapes them again,
  // so the tag is read as text and not applied.
  EXPECT_EQ(HintTitreHtml(Bloc("bas")), "<div>Title: &lt;b&gt;gras</div>");
  EXPECT_EQ(HintTitreHtml(Bloc("haut")), "");
}

TEST(DefilementDebugger, ResteOuPlaceA20Pixels)
{
  // No value means the block is already in view and nothing scrolls.
  struct Cas
  {
    int Haut, Position, Hauteur;
    std::optional<int> Attendu;
  };
  // With a view of 300 at position 0, a top of 300 still counts as visible, while 301 gives 301 -
  // 20 = 281. Above the view, 50 gives 30 and 10 gives -10: the function does not clamp, which is
  // left to the scroll bar.
  const Cas cas[] = {{100, 0, 300, std::nullopt}, {0, 0, 300, std::nullopt},  {300, 0, 300, std::nullopt},
                     {301, 0, 300, 281},          {50, 100, 300, 30},          {10, 100, 300, -10}};
  for (const Cas& c : cas) EXPECT_EQ(DefilementPourMontrer(c.Haut, c.Position, c.Hauteur), c.Attendu) << c.Haut;
}
}  // namespace html_debugger_test

namespace html_debugger_test
{
TEST_F(HtmlDebugger, FabriquesSurLaFenetreDeLaVisionneuse)
{
  TRef<TInstanciateurTVDebugger> arbres = NouveauRef<TInstanciateurTVDebugger>();
  QWidget autre;
  // A plain widget is not a viewer, so no debugger is made for it.
  EXPECT_FALSE(arbres->Creer(&autre));
  {
    TRef<IHtmlTVDebugger> d = arbres->Creer(V);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetFiche()->parent(), &Fenetre);
    // The form is a control: the reference goes before the form does.
    QWidget* fiche = d->GetFiche();
    d = nullptr;
    delete fiche;
  }

  TRef<TInstanciateurMemoDebugger> memos = NouveauRef<TInstanciateurMemoDebugger>();
  // Unlike the tree factory, this one accepts a plain widget, which becomes an ancestor of the
  // memo.
  TRef<IHTMLMemoDebug> memo = memos->Creer(&autre);
  ASSERT_TRUE(memo);
  int memosTrouves = 0;
  for (QWidget* w : autre.findChildren<QWidget*>()) memosTrouves += dynamic_cast<TKVHTMLMemoDebug*>(w) != nullptr;
  EXPECT_EQ(memosTrouves, 1);
}
}  // namespace html_debugger_test

namespace html_debugger_test
{
// Library controls have no meta-object of their own: found by their C++ class.
std::vector<TKVHtmlDebugger*> Debogueurs(QWidget& AFenetre)
{
  std::vector<TKVHtmlDebugger*> r;
  for (QWidget* w : AFenetre.findChildren<QWidget*>())
    if (auto* d = dynamic_cast<TKVHtmlDebugger*>(w)) r.push_back(d);
  return r;
}

// The viewer's debug entry opens the debugger through the registered factory; the form may go
// before the viewer (its window closed) or with it.
TEST(DebuggerDeLaVisionneuse, FicheDetruiteAvantOuAvecLaVisionneuse)
{
  // ShowDebugger gets its form from this global factory, so it is set before the loop and cleared
  // at the end to keep it from reaching other tests.
  InstanciateurDebogueurArbre() = NouveauRef<TInstanciateurTVDebugger>();
  for (bool ficheDAbord : {true, false})
  {
    QWidget fenetre;
    auto* v = new TKVHTMLViewer(&fenetre);
    v->SetBounds(0, 0, 300, 200);
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    v->SetHTML("<div>a</div><p>b</p>");
    QApplication::processEvents();
    v->ShowDebugger(true);
    auto fiches = Debogueurs(fenetre);
    // Has to stop the test on failure, since the first form is used right after.
    ASSERT_EQ(fiches.size(), 1) << ficheDAbord;
    EXPECT_GT(fiches[0]->TVDebug()->GetNombreNoeuds(), 1);
    if (ficheDAbord)
    {
      delete fiches[0];
      // The entry reads closed; opening again makes a new form.
      v->ShowDebugger(true);
      EXPECT_EQ(Debogueurs(fenetre).size(), 1u);
    }
    // On the first pass this is the reopened form's viewer, on the second the original one's. The
    // window is still alive here, so an empty list shows that the viewer took its form with it.
    delete v;
    EXPECT_TRUE(Debogueurs(fenetre).empty()) << ficheDAbord;
  }
  InstanciateurDebogueurArbre() = nullptr;
}
}  // namespace html_debugger_test
