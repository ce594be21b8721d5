// The transfer list driven as a user drives it (clicks on lines and buttons, double
// clicks, drags between and inside the lists, the destination's arrows) and through its
// programmatic interface: vetoes element by element and as a whole, what each move
// leaves selected, the buttons' states, reordering, hints, columns and merged titles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "console/lists/composites/KVSkinTransfert.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace skin_transfert_test
{
// Writes "Élément N" for the element of its line, read back from the control.
class TColonneElement : public TInfoColonne
{
public:
  TColonneElement(TKVSkinTransfert* ATransfert, bool ADestination, const std::string& ANom = "element",
                  const std::string& ATitre = "Élément")
      : TInfoColonne(ANom, ATitre, ATitre, 80, "", false, nullptr), FTransfert(ATransfert), FDestination(ADestination)
  {
  }
  void DessinerCellule(std::int32_t, std::int32_t ARow, const TRect& ARect, TListORBDrawState AState) override
  {
    std::uint32_t e = 0;
    const std::int32_t ligne = ARow - Grille()->FixedRows() + 1;
    if (FDestination ? FTransfert->ElementDestination(ligne, e) : FTransfert->ElementOrigine(ligne, e))
      Grille()->DrawStdCell(ARect, "Élément " + std::to_string(e), AState);
  }

private:
  TKVSkinTransfert* FTransfert;
  bool FDestination;
};

std::vector<std::uint32_t> Origine(TKVSkinTransfert& T)
{
  const TypeEnsemble<std::uint32_t> e = T.GetElementsOrigine();
  return std::vector<std::uint32_t>(e.begin(), e.end());
}
std::vector<std::uint32_t> Destination(TKVSkinTransfert& T) { return T.GetElementsDestination().Items(); }
std::vector<std::uint32_t> Selection(TKVSkinListe* L)
{
  const std::set<std::uint32_t> s = L->GetSelection();
  return std::vector<std::uint32_t>(s.begin(), s.end());
}
using V = std::vector<std::uint32_t>;

class SkinTransfert : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Fenetre = std::make_unique<QWidget>();
    Fenetre->resize(640, 320);
    T = new TKVSkinTransfert(Fenetre.get());
    T->setGeometry(10, 10, 600, 300);
    T->AjouterColonne(false, std::make_unique<TColonneElement>(T, false));
    T->AjouterColonne(true, std::make_unique<TColonneElement>(T, true));
    // Added out of order: the origin shows them ascending.
    for (std::uint32_t e : {30u, 10u, 40u, 20u}) T->AjouterOrigine(e);
    T->SetSurInfoDragOrigine([](TObject*, std::int32_t, std::int32_t ARow) { return "origine " + std::to_string(ARow); });
    T->SetSurInfoDragDestination(
        [](TObject*, std::int32_t, std::int32_t ARow) { return "destination " + std::to_string(ARow); });
    T->Rafraichir();
    Fenetre->show();
    QApplication::processEvents();
    T->Disposer();
  }
  void TearDown() override { Fenetre.reset(); }

  TKovalinListe& GO() { return T->ListeOrigine()->Grille(); }
  TKovalinListe& GD() { return T->ListeDestination()->Grille(); }
  // A line's centre; the middle of the list when it has no such line.
  static QPoint Centre(TKovalinListe& G, std::int32_t ALigne)
  {
    if (ALigne + G.FixedRows() - 1 >= G.RowCount()) return QPoint(G.width() / 2, G.height() / 2);
    const TRect r = G.CellRect(0, ALigne + G.FixedRows() - 1, true);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  static void Cliquer(TKovalinListe& G, std::int32_t ALigne, Qt::KeyboardModifiers AMods = Qt::NoModifier)
  {
    QTest::mouseClick(&G, Qt::LeftButton, AMods, Centre(G, ALigne));
  }
  // Lines clicked, the first alone and the others with Ctrl.
  static void Choisir(TKovalinListe& G, const std::vector<std::int32_t>& ALignes)
  {
    for (std::size_t i = 0; i < ALignes.size(); ++i) Cliquer(G, ALignes[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
  }
  static void Clic(QWidget* AWidget) { QTest::mouseClick(AWidget, Qt::LeftButton); }
  // A double click as the platform delivers it: press, release, double click, release
  // (QTest's own sends no releases).
  static void DoubleCliquer(TKovalinListe& G, std::int32_t ALigne)
  {
    const QPoint p = Centre(G, ALigne);
    QTest::mousePress(&G, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(&G, Qt::LeftButton, Qt::NoModifier, p);
    QMouseEvent d(QEvent::MouseButtonDblClick, p, G.mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&G, &d);
    QTest::mouseRelease(&G, Qt::LeftButton, Qt::NoModifier, p);
  }
  // Pressed on a line of ASource and dragged, still held, to a line of ACible.
  static void Tirer(TKovalinListe& ASource, std::int32_t ALigne, TKovalinListe& ACible, std::int32_t ALigneCible)
  {
    const QPoint depart = Centre(ASource, ALigne);
    const QPoint arrivee = ASource.mapFromGlobal(ACible.mapToGlobal(Centre(ACible, ALigneCible)));
    QTest::mousePress(&ASource, Qt::LeftButton, Qt::NoModifier, depart);
    for (int i = 1; i <= 6; ++i)
    {
      const QPoint p = depart + (arrivee - depart) * i / 6;
      QMouseEvent e(QEvent::MouseMove, p, ASource.mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&ASource, &e);
    }
  }
  static void Lacher(TKovalinListe& ASource, TKovalinListe& ACible, std::int32_t ALigneCible)
  {
    const QPoint arrivee = ASource.mapFromGlobal(ACible.mapToGlobal(Centre(ACible, ALigneCible)));
    QTest::mouseRelease(&ASource, Qt::LeftButton, Qt::NoModifier, arrivee);
  }

  std::unique_ptr<QWidget> Fenetre;
  TKVSkinTransfert* T = nullptr;
};

TEST_F(SkinTransfert, ConstructionEtDisposition)
{
  TKVSkinTransfert t;
  EXPECT_EQ(t.width(), 314);
  EXPECT_EQ(t.height(), 174);
  EXPECT_EQ(t.ListeOrigine()->Name(), "SkinListeOrigine");
  EXPECT_EQ(t.ListeDestination()->Name(), "SkinListeDestination");
  for (TKVSkinListe* l : {t.ListeOrigine(), t.ListeDestination()})
  {
    EXPECT_TRUE(l->ORBOptions().Contient(AvecMultiSelec) && l->ORBOptions().Contient(AvecDragMulti) &&
                l->ORBOptions().Contient(AvecDragDrop));
    EXPECT_EQ(l->FixedRows(), 1);
    EXPECT_EQ(l->ScrollBars(), ssVertical);
    EXPECT_TRUE(l->AvecBouton(bRecherche));
    EXPECT_FALSE(l->AvecBouton(bExport));
  }
  EXPECT_FALSE(t.ListeOrigine()->AvecBouton(bFlecheHaut));
  EXPECT_TRUE(t.ListeDestination()->AvecBouton(bFlecheHaut)) << "les flèches, avant tout OnMoveItem";
  EXPECT_EQ(t.BoutonTous()->Caption(), "Tous >");
  EXPECT_EQ(t.BoutonAucun()->Caption(), "< Aucun");
  for (TKVButton* b : {t.BoutonVersDestination(), t.BoutonVersOrigine(), t.BoutonTous(), t.BoutonAucun()})
    EXPECT_FALSE(b->isEnabled()) << b->Caption() << " : rien à transférer";

  // Odd widths: the pixel left over goes to the destination; the buttons are stacked
  // in the middle of their panel, 2 pixels apart, as wide as the widest.
  T->resize(601, 300);
  T->Disposer();
  const std::int32_t b = T->PanneauBoutons()->width();
  std::int32_t total = 0;
  for (TKVButton* x : {T->BoutonVersDestination(), T->BoutonVersOrigine(), T->BoutonTous(), T->BoutonAucun()})
  {
    total += x->height() + 2;
    EXPECT_EQ(x->width(), b);
    EXPECT_EQ(x->x(), 0);
  }
  const std::int32_t h = (601 - b) / 2;
  EXPECT_EQ(T->ListeOrigine()->geometry(), QRect(0, 0, h, 300));
  EXPECT_EQ(T->PanneauBoutons()->geometry(), QRect(h, 0, b, 300));
  EXPECT_EQ(T->ListeDestination()->geometry(), QRect(h + b, 0, h + (601 - b) % 2, 300));
  EXPECT_EQ(T->BoutonVersDestination()->y(), (300 - total) / 2);
  EXPECT_EQ(T->BoutonVersOrigine()->y(), T->BoutonVersDestination()->y() + T->BoutonVersDestination()->height() + 2);
}

// ">>" with three lines of which one is refused: two move, the refused one stays selected
// in the origin, the moved ones are selected in the destination.
TEST_F(SkinTransfert, VersDestinationAvecUnRefus)
{
  std::vector<std::pair<std::uint32_t, std::uint32_t>> transferts;
  std::vector<V> passages;
  std::int32_t changements = 0;
  T->SetSurRequetePassage([](TObject*, std::uint32_t E, TypeRequete R) { return !(E == 20 && R == SelecVersDest); });
  T->SetSurRequeteTransfert([&](TObject* S, std::uint32_t D, std::uint32_t A) {
    EXPECT_EQ(S, static_cast<TObject*>(T));
    transferts.emplace_back(D, A);
    return true;
  });
  T->SetSurPassageVersDestination([&](TObject*, const V& AElements) { passages.push_back(AElements); });
  T->SetOnListeChange([&](TObject*) { ++changements; });
  Choisir(GO(), {1, 2, 3});  // 10, 20, 30
  ASSERT_EQ(Selection(T->ListeOrigine()), (V{1, 2, 3}));
  ASSERT_TRUE(T->BoutonVersDestination()->isEnabled());
  Clic(T->BoutonVersDestination());
  EXPECT_EQ(transferts, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 2}}));
  EXPECT_EQ(passages, (std::vector<V>{{10, 30}}));
  EXPECT_EQ(changements, 1);
  EXPECT_EQ(Origine(*T), (V{20, 40}));
  EXPECT_EQ(Destination(*T), (V{10, 30}));
  EXPECT_EQ(Selection(T->ListeOrigine()), (V{1})) << "20 refusé reste sélectionné";
  EXPECT_EQ(Selection(T->ListeDestination()), (V{1, 2}));
  EXPECT_EQ(T->ListeOrigine()->RowCount(), 3);
  EXPECT_EQ(T->ListeDestination()->RowCount(), 3);

  // "<<" takes them back: selected in the origin, none left selected on the right.
  passages.clear();
  T->SetSurPassageVersOrigine([&](TObject*, const V& AElements) { passages.push_back(AElements); });
  Choisir(GD(), {2, 1});
  EXPECT_TRUE(Selection(T->ListeOrigine()).empty()) << "choisir à droite vide la gauche";
  Clic(T->BoutonVersOrigine());
  EXPECT_EQ(passages, (std::vector<V>{{10, 30}}));
  EXPECT_EQ(Origine(*T), (V{10, 20, 30, 40}));
  EXPECT_TRUE(Destination(*T).empty());
  EXPECT_EQ(Selection(T->ListeOrigine()), (V{1, 3}));
  EXPECT_TRUE(Selection(T->ListeDestination()).empty());
  EXPECT_EQ(transferts.back(), (std::pair<std::uint32_t, std::uint32_t>{2, 2}));
}

TEST_F(SkinTransfert, TransfertAnnuleNeDeplaceRien)
{
  bool passage = false;
  T->SetSurRequeteTransfert([](TObject*, std::uint32_t, std::uint32_t) { return false; });
  T->SetSurPassageVersDestination([&](TObject*, const V&) { passage = true; });
  T->SetSurPassageVersOrigine([&](TObject*, const V&) { passage = true; });
  T->AjouterDestination(50);
  T->Rafraichir();
  Choisir(GO(), {1, 2});
  Clic(T->BoutonVersDestination());
  Choisir(GD(), {1});
  Clic(T->BoutonVersOrigine());
  Clic(T->BoutonTous());
  Clic(T->BoutonAucun());
  EXPECT_EQ(Origine(*T), (V{10, 20, 30, 40}));
  EXPECT_EQ(Destination(*T), (V{50}));
  EXPECT_FALSE(passage);
}

// "Tous >" and "< Aucun", with and without selecting every line first: the difference
// shows when the transfer is cancelled (the lines stay selected, or not).
TEST_F(SkinTransfert, ToutTransfererAvecEtSansToutSelectionner)
{
  for (const bool toutSelectionner : {false, true})
  {
    SCOPED_TRACE(toutSelectionner ? "avec" : "sans");
    TearDown();
    SetUp();
    T->SetToutSelectionnerSurToutTransferer(toutSelectionner);
    bool accepter = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> transferts;
    T->SetSurRequeteTransfert([&](TObject*, std::uint32_t D, std::uint32_t A) {
      transferts.emplace_back(D, A);
      return accepter;
    });
    T->SetSurRequetePassage([](TObject*, std::uint32_t E, TypeRequete R) {
      return !(E == 30 && R == ToutVersDest) && !(E == 20 && R == ToutVersOrig);
    });
    Clic(T->BoutonTous());
    EXPECT_EQ(Selection(T->ListeOrigine()), toutSelectionner ? (V{1, 2, 3, 4}) : V{});
    EXPECT_EQ(Origine(*T), (V{10, 20, 30, 40}));
    accepter = true;
    Clic(T->BoutonTous());
    EXPECT_EQ(Origine(*T), (V{30}));
    EXPECT_EQ(Destination(*T), (V{10, 20, 40}));
    EXPECT_EQ(Selection(T->ListeOrigine()), (V{1})) << "le refusé";
    EXPECT_EQ(Selection(T->ListeDestination()), (V{1, 2, 3})) << "les arrivés";

    accepter = false;
    Cliquer(GD(), 2);
    Clic(T->BoutonAucun());
    EXPECT_EQ(Selection(T->ListeDestination()), toutSelectionner ? (V{1, 2, 3}) : V{2});
    // 30 selected in the origin, without the user's click that would clear the right.
    GO().SelectionnerLigne(1);
    accepter = true;
    Clic(T->BoutonAucun());
    EXPECT_EQ(Origine(*T), (V{10, 30, 40}));
    EXPECT_EQ(Destination(*T), (V{20}));
    EXPECT_EQ(Selection(T->ListeDestination()), (V{1}));
    // The origin's former selection (30) and the arrivals (10, 40).
    EXPECT_EQ(Selection(T->ListeOrigine()), (V{1, 2, 3}));
    EXPECT_EQ(transferts, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{4, 3}, {4, 3}, {3, 2}, {3, 2}}));
  }
}

TEST_F(SkinTransfert, ToutVersDestinationSurOrigineVideNeFaitRien)
{
  std::int32_t changements = 0, demandes = 0;
  T->SetOnListeChange([&](TObject*) { ++changements; });
  T->SetSurRequeteTransfert([&](TObject*, std::uint32_t, std::uint32_t) { return ++demandes > 0; });
  Clic(T->BoutonTous());
  EXPECT_EQ(changements, 1);
  ASSERT_TRUE(Origine(*T).empty());
  EXPECT_FALSE(T->BoutonTous()->isEnabled());
  T->TransfererToutVersDestination();
  EXPECT_EQ(changements, 1) << "pas même OnListeChange";
  EXPECT_EQ(demandes, 1);
}

TEST_F(SkinTransfert, AucunImpossiblePendantLaRechercheDeLaDestination)
{
  Clic(T->BoutonTous());
  ASSERT_TRUE(T->BoutonAucun()->isEnabled());
  T->ListeDestination()->Recherche().OuvrirRecherche();
  ASSERT_TRUE(T->ListeDestination()->Recherche().RechercheVisible());
  T->MettreAJourBoutons();
  EXPECT_FALSE(T->BoutonAucun()->isEnabled());
  T->TransfererToutVersOrigine();
  EXPECT_EQ(Destination(*T), (V{10, 20, 30, 40}));
  T->ListeDestination()->Recherche().FermerRecherche(false);
  T->MettreAJourBoutons();
  EXPECT_TRUE(T->BoutonAucun()->isEnabled());
}

// The buttons' states, without the veto event and with one that refuses some elements.
TEST_F(SkinTransfert, EtatsDesBoutons)
{
  struct Cas
  {
    const char* Nom;
    bool Veto;
    std::vector<std::int32_t> LignesOrigine;
    bool VersDest, Tous, Aucun;
  };
  // Destination 50 and 60; the veto refuses 10 and 20 everywhere and 50 and 60 for
  // "< Aucun".
  const Cas cas[] = {
      {"rien de choisi", false, {}, false, true, true},
      {"une ligne", false, {1}, true, true, true},
      {"veto, lignes refusées", true, {1, 2}, false, true, false},
      {"veto, une acceptée", true, {2, 3}, true, true, false},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TearDown();
    SetUp();
    T->AjouterDestination(50);
    T->AjouterDestination(60);
    if (c.Veto)
      T->SetSurRequetePassage([](TObject*, std::uint32_t E, TypeRequete R) {
        return E != 10 && E != 20 && !(R == ToutVersOrig && E >= 50);
      });
    T->Rafraichir();
    if (!c.LignesOrigine.empty()) Choisir(GO(), c.LignesOrigine);
    EXPECT_EQ(T->BoutonVersDestination()->isEnabled(), c.VersDest);
    EXPECT_FALSE(T->BoutonVersOrigine()->isEnabled());
    EXPECT_EQ(T->BoutonTous()->isEnabled(), c.Tous);
    EXPECT_EQ(T->BoutonAucun()->isEnabled(), c.Aucun);
  }
  // "<<" follows the destination's selection the same way.
  Choisir(GD(), {2});
  EXPECT_TRUE(T->BoutonVersOrigine()->isEnabled());
  EXPECT_FALSE(T->BoutonVersDestination()->isEnabled());
}

TEST_F(SkinTransfert, DoubleClicDeplaceUneLigne)
{
  DoubleCliquer(GO(), 2);
  EXPECT_EQ(Origine(*T), (V{10, 30, 40}));
  EXPECT_EQ(Destination(*T), (V{20}));
  DoubleCliquer(GD(), 1);
  EXPECT_EQ(Origine(*T), (V{10, 20, 30, 40}));
  EXPECT_TRUE(Destination(*T).empty());
  EXPECT_TRUE(Selection(T->ListeDestination()).empty());
  EXPECT_EQ(Selection(T->ListeOrigine()), (V{2})) << "revenu, sélectionné";
  // Once released, the double click is spent: a selection by the keys is the user's.
  std::int32_t selections = 0;
  T->SetSurSelectionOrigine([&](TObject*) { ++selections; });
  QTest::keyClick(&GO(), Qt::Key_Down);
  EXPECT_EQ(Selection(T->ListeOrigine()), (V{3}));
  EXPECT_EQ(selections, 1);
  Cliquer(GO(), 1);
  EXPECT_EQ(Selection(T->ListeOrigine()), (V{1}));
  EXPECT_EQ(selections, 2);
  EXPECT_TRUE(T->BoutonVersDestination()->isEnabled());
}

// A drag from the origin to the destination and back, with the hints shown on the way,
// then a refused one.
TEST_F(SkinTransfert, GlisserDUneListeALAutre)
{
  Tirer(GO(), 2, GD(), 1);
  ASSERT_TRUE(GO().EnGlisser());
  ASSERT_NE(GO().ObjetGlisser(), nullptr);
  EXPECT_EQ(GO().ObjetGlisser()->Title(), "origine 1") << "la ligne relative aux données";
  EXPECT_EQ(GO().ObjetGlisser()->Hint(), "Ajouter les lignes sélectionnées de la liste de gauche");
  EXPECT_EQ(GO().ObjetGlisser()->DragAction(), dlaDeplacement);
  EXPECT_TRUE(GO().ObjetGlisser()->AcceptDrag());
  Lacher(GO(), GD(), 1);
  EXPECT_EQ(Origine(*T), (V{10, 30, 40}));
  EXPECT_EQ(Destination(*T), (V{20}));

  Tirer(GD(), 1, GO(), 1);
  ASSERT_TRUE(GD().EnGlisser());
  EXPECT_EQ(GD().ObjetGlisser()->Hint(), "Retirer les lignes sélectionnées de la liste de droite");
  EXPECT_TRUE(GD().ObjetGlisser()->AcceptDrag());
  Lacher(GD(), GO(), 1);
  EXPECT_EQ(Origine(*T), (V{10, 20, 30, 40}));
  EXPECT_TRUE(Destination(*T).empty());

  T->SetSurRequetePassage([](TObject*, std::uint32_t E, TypeRequete) { return E != 30; });
  Tirer(GO(), 3, GD(), 1);
  ASSERT_TRUE(GO().EnGlisser());
  EXPECT_EQ(GO().ObjetGlisser()->Hint(), "Ces lignes ne peuvent pas être ajoutées");
  EXPECT_FALSE(GO().ObjetGlisser()->AcceptDrag());
  Lacher(GO(), GD(), 1);
  EXPECT_EQ(Origine(*T), (V{10, 20, 30, 40}));
}

// The destination reordered by its arrows and by dragging inside it: the control asks,
// OnMoveItem exchanges.
TEST_F(SkinTransfert, ReordonnerParFlechesEtParGlisser)
{
  for (std::uint32_t e : {1u, 2u, 3u, 4u}) T->AjouterDestination(e);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> echanges;
  T->SetOnMoveItem([&](TObject*, std::uint32_t AInf, std::uint32_t ASup) {
    echanges.emplace_back(AInf, ASup);
    const TypeListe<std::uint32_t> d = T->GetElementsDestination();
    const std::int32_t i = d.IndexOf(AInf), j = d.IndexOf(ASup);
    T->DeplacerElementDestination(i, j);
  });
  T->Rafraichir();
  TKVFlatBoutonImage* haut = T->ListeDestination()->GetBoutonInterne(bFlecheHaut);
  TKVFlatBoutonImage* bas = T->ListeDestination()->GetBoutonInterne(bFlecheBas);
  ASSERT_TRUE(T->ListeDestination()->AvecBouton(bFlecheHaut));
  Choisir(GD(), {1, 2});
  EXPECT_FALSE(haut->isEnabled()) << "la première ligne ne monte pas";
  EXPECT_TRUE(bas->isEnabled());
  Clic(bas);
  // Descending order for a move down: (2, 3) then (1, 2-now-3).
  EXPECT_EQ(echanges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{2, 3}, {1, 3}}));
  EXPECT_EQ(Destination(*T), (V{3, 1, 2, 4}));
  EXPECT_EQ(Selection(T->ListeDestination()), (V{2, 3}));
  Choisir(GD(), {3, 4});
  EXPECT_FALSE(bas->isEnabled()) << "le bloc finit sur le dernier élément";
  T->DeplacerSelection(1);
  EXPECT_EQ(Destination(*T), (V{3, 1, 2, 4}));
  bool hautPermis = false;
  T->SetSurAutoriserBoutonHaut([&](TObject*) { return hautPermis; });
  T->MettreAJourBoutons();
  T->ListeDestination()->MettreAJourBoutons();
  EXPECT_FALSE(haut->isEnabled()) << "veto";
  hautPermis = true;
  T->ListeDestination()->MettreAJourBoutons();
  EXPECT_TRUE(haut->isEnabled());

  // By dragging line 1 to line 3, then a refused target and a fixed line.
  echanges.clear();
  std::vector<std::pair<std::int32_t, std::int32_t>> questions;
  std::int32_t fixe = -1, interdite = -1;
  T->SetOnAcceptMove([&](TObject*, std::int32_t AOld, std::int32_t ANew) {
    questions.emplace_back(AOld, ANew);
    return AOld != fixe && ANew != interdite;
  });
  Tirer(GD(), 1, GD(), 3);
  ASSERT_TRUE(GD().EnGlisser());
  EXPECT_EQ(GD().ObjetGlisser()->DragAction(), dlaChangerPosition);
  EXPECT_TRUE(GD().ObjetGlisser()->AcceptDrag());
  EXPECT_EQ(GD().ObjetGlisser()->OverlayLine(), TDragControlKovalin::dlpBottom);
  EXPECT_EQ(questions.back(), (std::pair<std::int32_t, std::int32_t>{0, 2}));
  Lacher(GD(), GD(), 3);
  EXPECT_EQ(echanges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 2}}));
  EXPECT_EQ(Destination(*T), (V{1, 2, 3, 4}));

  interdite = 0;
  Tirer(GD(), 3, GD(), 1);
  ASSERT_TRUE(GD().EnGlisser());
  EXPECT_FALSE(GD().ObjetGlisser()->AcceptDrag());
  EXPECT_EQ(GD().ObjetGlisser()->Hint(), "Cette ligne ne peut pas être déposée ici");
  Lacher(GD(), GD(), 1);
  fixe = 1;
  interdite = -1;
  Tirer(GD(), 2, GD(), 4);
  ASSERT_TRUE(GD().EnGlisser());
  EXPECT_EQ(GD().ObjetGlisser()->Hint(), "Cette ligne ne peut pas être déplacée");
  Lacher(GD(), GD(), 4);
  EXPECT_EQ(Destination(*T), (V{1, 2, 3, 4}));

  // Without OnMoveItem the arrows go, and moving only moves the selection.
  T->SetOnMoveItem(nullptr);
  EXPECT_FALSE(T->ListeDestination()->AvecBouton(bFlecheHaut));
  Choisir(GD(), {2});
  T->DeplacerSelection(1);
  EXPECT_EQ(Destination(*T), (V{1, 2, 3, 4}));
  EXPECT_EQ(Selection(T->ListeDestination()), (V{3}));
}

// The interface's filling and reading operations.
TEST_F(SkinTransfert, InterfaceRemplissage)
{
  ITransfertOrigineDestination* I = T;
  EXPECT_TRUE(I->AjouterOrigine(25));
  EXPECT_FALSE(I->AjouterOrigine(25));
  EXPECT_EQ(Origine(*T), (V{10, 20, 25, 30, 40}));
  I->AjouterDestination(7);
  I->AjouterDestination(7);
  I->AjouterDestination(3);
  EXPECT_EQ(Destination(*T), (V{7, 7, 3})) << "deux fois, dans l'ordre d'arrivée";
  I->Rafraichir();
  EXPECT_EQ(T->ListeDestination()->RowCount(), 4);
  EXPECT_EQ(T->ListeOrigine()->RowCount(), 6);
  // Present: false, and no refresh (the new element of the origin has no line yet).
  I->AjouterOrigine(50);
  EXPECT_FALSE(I->AjouterElement(3, true, true));
  EXPECT_EQ(T->ListeOrigine()->RowCount(), 6);
  EXPECT_TRUE(I->AjouterElement(9, true, false));
  EXPECT_EQ(T->ListeDestination()->RowCount(), 4);
  EXPECT_TRUE(I->AjouterElement(60, false, true));
  EXPECT_EQ(T->ListeOrigine()->RowCount(), 8);
  EXPECT_EQ(T->ListeDestination()->RowCount(), 5);
  EXPECT_EQ(I->GetControle(), T);
  void* p = nullptr;
  EXPECT_TRUE(T->GetInterface(ITransfertOrigineDestination::IID, &p));
  EXPECT_EQ(p, static_cast<void*>(I));

  I->TrierDestination([](const std::uint32_t& A, const std::uint32_t& B) { return (A < B) - (A > B); });
  EXPECT_EQ(Destination(*T), (V{9, 7, 7, 3}));
  I->DeplacerElementDestination(0, 3);
  EXPECT_EQ(Destination(*T), (V{7, 7, 3, 9}));
  EXPECT_ANY_THROW(I->DeplacerElementDestination(0, 4));
  EXPECT_EQ(Destination(*T), (V{7, 7, 3, 9}));

  I->Vider();
  EXPECT_TRUE(Origine(*T).empty());
  EXPECT_TRUE(Destination(*T).empty());
  EXPECT_EQ(T->ListeOrigine()->GetNombreColonnes(), 0);
  EXPECT_EQ(T->ListeDestination()->GetNombreColonnes(), 0);
}

// Removing an element keeps the selection on the same elements, on either side.
TEST_F(SkinTransfert, RetirerElementGardeLaSelection)
{
  for (std::uint32_t e : {5u, 6u, 7u, 8u}) T->AjouterDestination(e);
  T->Rafraichir();
  Choisir(GO(), {1, 3, 4});  // 10, 30, 40
  T->RetirerElement(20);
  EXPECT_EQ(Origine(*T), (V{10, 30, 40}));
  EXPECT_EQ(Selection(T->ListeOrigine()), (V{1, 2, 3}));
  T->RetirerElement(30);  // selected itself: it leaves the selection
  EXPECT_EQ(Selection(T->ListeOrigine()), (V{1, 2}));
  Choisir(GD(), {2, 4});  // 6, 8
  T->RetirerElement(5);
  EXPECT_EQ(Destination(*T), (V{6, 7, 8}));
  EXPECT_EQ(Selection(T->ListeDestination()), (V{1, 3}));
  T->RetirerElement(99);
  EXPECT_EQ(Destination(*T), (V{6, 7, 8}));
  EXPECT_EQ(T->GetSelectionDestination().Count, 2);
}

TEST_F(SkinTransfert, ColonnesTitresEtHints)
{
  EXPECT_EQ(T->AjouterColonne(true, std::make_unique<TObject>()), 0);
  EXPECT_EQ(T->ListeDestination()->GetNombreColonnes(), 1);
  EXPECT_EQ(T->AjouterColonne(true, std::make_unique<TColonneElement>(T, true, "classe", "Classe")), 2);

  // Equal shares, the remainder to the last column.
  T->ListeDestination()->resize(T->ListeDestination()->width() + 1, T->ListeDestination()->height());
  T->AjusterColonnes();
  const std::int32_t place = T->ListeDestination()->width() - T->ListeDestination()->Disposition().GetLargeurHorsColonnes();
  EXPECT_EQ(T->ListeDestination()->GetColWidths(0), place / 2);
  EXPECT_EQ(T->ListeDestination()->GetColWidths(1), place / 2 + place % 2);

  // One title over both columns: the first one's long title.
  T->FusionnerTitres();
  TKovalinListe& g = GD();
  TRect r = g.CellRect(0, 0, false);
  EXPECT_EQ(g.RectangleTitreGroupe("element", 1, r, 0, false, true), 1u);
  EXPECT_EQ(r.Right, g.CellRect(1, 0, false).Right);
  std::string titre;
  ASSERT_TRUE(g.LibelleGroupe(1, titre));
  EXPECT_EQ(titre, "Élément");
  EXPECT_EQ(GO().GetGroupeTitre("element", 0), 0u) << "une seule colonne à gauche";

  // Hints by element, the first text kept.
  T->AjouterDestination(20);
  T->Rafraichir();
  T->AjouterHint(20, "vingt");
  T->AjouterHint(20, "autre");
  T->AjouterHint(30, "trente");
  EXPECT_EQ(T->HintElement(T->ListeOrigine(), 1), "");     // 10
  EXPECT_EQ(T->HintElement(T->ListeOrigine(), 3), "trente");
  EXPECT_EQ(T->HintElement(T->ListeDestination(), 1), "vingt");
  EXPECT_EQ(T->HintElement(T->ListeDestination(), 2), "");
  // What the list's hint window asks: the line's element's text, forced.
  EXPECT_NE(T->ListeOrigine()->RemplirHintCellule(TListCoord{0, 3}).find("trente"), std::string::npos);
  EXPECT_NE(T->ListeDestination()->RemplirHintCellule(TListCoord{0, 1}).find("vingt"), std::string::npos);
  T->ViderHints();
  EXPECT_EQ(T->HintElement(T->ListeDestination(), 1), "");
}

// The lists' events reach the screen as the transfer list's; a user's selection in one
// list clears the other's.
TEST_F(SkinTransfert, EvenementsRelayes)
{
  std::vector<std::string> appels;
  auto noter = [&](const char* ANom) {
    return [&appels, ANom, this](TObject* S) {
      appels.push_back(ANom);
      EXPECT_EQ(S, static_cast<TObject*>(T)) << ANom;
    };
  };
  T->SetSurSelectionOrigine(noter("selection origine"));
  T->SetSurSelectionDestination(noter("selection destination"));
  T->AjouterDestination(50);
  T->Rafraichir();
  Cliquer(GO(), 2);
  Cliquer(GD(), 1);
  EXPECT_TRUE(Selection(T->ListeOrigine()).empty());
  Cliquer(GO(), 1);
  EXPECT_TRUE(Selection(T->ListeDestination()).empty());
  EXPECT_EQ(appels, (std::vector<std::string>{"selection origine", "selection destination", "selection origine"}));
  Clic(T->BoutonVersDestination());
  EXPECT_EQ(appels.size(), 3u) << "les sélections du contrôle ne sont pas celles de l'utilisateur";

  // The drag's title: the list itself as sender, the row counted from the first data line.
  TObject* expediteur = nullptr;
  T->SetSurInfoDragOrigine([&](TObject* S, std::int32_t, std::int32_t ARow) {
    expediteur = S;
    return "ligne " + std::to_string(ARow);
  });
  Tirer(GO(), 2, GD(), 1);
  ASSERT_TRUE(GO().EnGlisser());
  EXPECT_EQ(expediteur, static_cast<TObject*>(T->ListeOrigine()));
  EXPECT_EQ(GO().ObjetGlisser()->Title(), "ligne 1");
  Lacher(GO(), GD(), 1);
}

TEST_F(SkinTransfert, LibellesDesBoutonsTout)
{
  const std::int32_t initiale = T->PanneauBoutons()->width();
  T->SetLibellesBoutonsTout("Toutes >", "< Aucune");
  EXPECT_EQ(T->BoutonTous()->Caption(), "Toutes >");
  EXPECT_EQ(T->BoutonAucun()->Caption(), "< Aucune");
  // A long caption widens the column of buttons, a short one again narrows it.
  T->SetLibellesBoutonsTout("Tous les élèves de la classe >", "< Aucun");
  EXPECT_GT(T->PanneauBoutons()->width(), initiale);
  EXPECT_EQ(T->BoutonVersDestination()->width(), T->PanneauBoutons()->width());
  T->SetLibellesBoutonsTout("Tous >", "< Aucun");
  EXPECT_EQ(T->PanneauBoutons()->width(), initiale);
}
}  // namespace skin_transfert_test
