// The selection list's checks driven by the mouse as a user clicks: the cycles of the
// states, lines that exclude each other, linked lines, Shift ranges, the title box, the
// double-click validation of a first change, and programmatic checking.
#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;

// The provider of these tests also records the lines unchecked as incompatible.
class TContenuCoches : public TContenuEssai
{
public:
  using TContenuEssai::TContenuEssai;
  void SurDecocheIncompatible(TListeSelec*, std::int32_t ALigne) override { Incompatibles.push_back(ALigne); }
  bool AjusterCoches(TListeSelec*, std::vector<std::int32_t>&, std::vector<std::int32_t>&) override
  {
    ++Ajustements;
    return false;
  }
  std::vector<std::int32_t> Incompatibles;
  std::int32_t Ajustements = 0;
};

struct TCoches : TFenetreSelec
{
  TContenuCoches* C;
  explicit TCoches(std::int32_t ANombre = 10000) : TFenetreSelec(ANombre)
  {
    C = Nouveau<TContenuCoches>(ANombre);
    Contenu.reset(C);
  }
  // A press and release on a grid cell of a content line (title rows: negative lines).
  void Clic(std::int32_t ALigne, std::int32_t ACol = 0, Qt::KeyboardModifiers AMods = Qt::NoModifier)
  {
    const TRect r = G().CellRect(ACol, Liste->GetRangDansListe(ALigne));
    QTest::mouseClick(&G(), Qt::LeftButton, AMods, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  void ClicTitre(std::int32_t ACol = 0)
  {
    const TRect r = G().CellRect(ACol, Liste->NbLignesTitre() - 1);
    QTest::mouseClick(&G(), Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  // As Qt delivers a double click: press, release, double-click press, release.
  void DoubleClic(std::int32_t ALigne, std::int32_t ACol = 0)
  {
    const TRect r = G().CellRect(ACol, Liste->GetRangDansListe(ALigne));
    const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    QTest::mouseClick(&G(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(&G(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(&G(), Qt::LeftButton, Qt::NoModifier, p);
    QApplication::processEvents();
  }
};

const char* Nom(TypeEtatCoche AEtat)
{
  switch (AEtat)
  {
    case cEtatDecoche: return "décoché";
    case cEtatCoche: return "coché";
    case cEtatMixte: return "mixte";
    case cEtatPseudoCoche: return "pseudo coché";
    case cEtatPseudoMixte: return "pseudo mixte";
  }
  return "?";
}

// Three clicks on the box of a line, from each initial state.
TEST(CochesSelec, CyclesDesClicsSelonLEtatInitial)
{
  struct TCas
  {
    TypeEtatCoche Initial;
    std::vector<TypeEtatCoche> Apres;
  };
  const TCas cas[] = {
      {cEtatDecoche, {cEtatCoche, cEtatDecoche, cEtatCoche}},
      {cEtatCoche, {cEtatDecoche, cEtatCoche, cEtatDecoche}},
      {cEtatMixte, {cEtatCoche, cEtatDecoche, cEtatMixte}},
      {cEtatPseudoCoche, {cEtatPseudoCoche, cEtatPseudoCoche, cEtatPseudoCoche}},
      {cEtatPseudoMixte, {cEtatPseudoMixte, cEtatPseudoMixte, cEtatPseudoMixte}},
  };
  for (const TCas& c : cas)
  {
    TCoches f(50);
    f.C->EtatsInitiaux[3] = c.Initial;
    ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
    for (std::size_t i = 0; i < c.Apres.size(); ++i)
    {
      f.Clic(3);
      EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(3), c.Apres[i]) << Nom(c.Initial) << ", clic " << i + 1;
      const bool listee = f.Liste->GetLignesCochees() == std::vector<std::int32_t>{3};
      EXPECT_EQ(listee, c.Apres[i] == cEtatCoche) << Nom(c.Initial) << ", clic " << i + 1;
      // Pseudo states count as checked.
      EXPECT_EQ(f.Liste->AuMoinsUneLigneCochee(), c.Apres[i] != cEtatDecoche) << Nom(c.Initial) << ", clic " << i + 1;
    }
  }
}

// A provider that accepts no pair: checking a line unchecks the others, each announced.
TEST(CochesSelec, LignesIncompatiblesDecocheesEtAnnoncees)
{
  TCoches f(50);
  f.C->EtatsInitiaux[7] = cEtatCoche;
  f.C->EtatsInitiaux[9] = cEtatMixte;
  f.C->Compatibles = [](std::int32_t, std::int32_t) { return false; };
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  f.Clic(2);
  EXPECT_EQ(f.C->Incompatibles, (std::vector<std::int32_t>{7, 9}));
  EXPECT_EQ(f.Liste->GetLignesCochees(), std::vector<std::int32_t>{2});
  EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(9), cEtatDecoche);
  f.C->Incompatibles.clear();
  f.Clic(4);
  EXPECT_EQ(f.C->Incompatibles, std::vector<std::int32_t>{2});
  EXPECT_EQ(f.Liste->GetLignesCochees(), std::vector<std::int32_t>{4});
}

// One click on a line changes the lines linked to it; checking programmatically does not
// toggle a linked line twice.
TEST(CochesSelec, LignesLiees)
{
  TCoches f(50);
  f.C->Liees = [](std::int32_t L) { return L == 5 ? std::vector<std::int32_t>{5, 6} : std::vector<std::int32_t>{L}; };
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  f.Clic(5);
  EXPECT_EQ(f.Liste->GetLignesCochees(), (std::vector<std::int32_t>{5, 6}));
  f.Clic(5);
  EXPECT_TRUE(f.Liste->GetLignesCochees().empty());
  f.Liste->CocherLignes({5, 6});
  EXPECT_EQ(f.Liste->GetLignesCochees(), (std::vector<std::int32_t>{5, 6}));
}

// Shift+click 3 lines below the anchor: the anchor's state for those lines (with the
// anchor itself from a mixed one).
TEST(CochesSelec, PlagesAvecShift)
{
  struct TCas
  {
    const char* Nom;
    TypeEtatCoche Initial;  // of the anchor, line 10
    bool ClicAncre;         // the anchor is set by a click on its box (which toggles it)
    std::vector<std::int32_t> Cochees;
  };
  const TCas cas[] = {
      // A click on an unchecked anchor checks it; the range takes that state.
      {"ancre cochée", cEtatDecoche, true, {10, 11, 12, 13}},
      // The click unchecks an initially checked anchor: the range is unchecked.
      {"ancre décochée", cEtatCoche, true, {}},
      {"ancre mixte", cEtatMixte, false, {10, 11, 12, 13}},
  };
  for (const TCas& c : cas)
  {
    TCoches f(50);
    f.C->EtatsInitiaux[10] = c.Initial;
    f.C->EtatsInitiaux[12] = cEtatCoche;  // inside the range
    ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
    // The click that sets the anchor toggles it; a mixed one is clicked round to mixed.
    for (int i = 0; i < (c.ClicAncre ? 1 : 3); ++i) f.Clic(10);
    ASSERT_EQ(f.Liste->ModeleCoches().GetEtatCoche(10), c.ClicAncre ? (c.Initial == cEtatDecoche ? cEtatCoche : cEtatDecoche)
                                                     : cEtatMixte)
        << c.Nom;
    f.Clic(13, 0, Qt::ShiftModifier);
    EXPECT_EQ(f.Liste->GetLignesCochees(), c.Cochees) << c.Nom;
  }
}

// The title box: nothing checked → the initially checked lines; all checked → only the
// locked checked ones; from mixed → everything.
TEST(CochesSelec, CycleDeLaCaseDuTitre)
{
  TCoches f(6);
  f.Liste->SetLignesTitres({1.0});
  f.C->EtatsInitiaux[1] = cEtatCoche;
  f.C->EtatsInitiaux[4] = cEtatCoche;
  f.C->Bloquee = [](std::int32_t L) { return L == 4; };
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  ASSERT_EQ(f.Liste->ModeleCoches().GetEtatCoche(-1), cEtatMixte);
  f.ClicTitre();  // mixed → every line
  EXPECT_EQ(f.Liste->GetLignesCochees(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(-1), cEtatCoche);
  f.ClicTitre();  // all → the locked ones
  EXPECT_EQ(f.Liste->GetLignesCochees(), std::vector<std::int32_t>{4});
  EXPECT_EQ(f.Liste->ModeleCoches().GetEtatCoche(-1), cEtatMixte);
  f.ClicTitre();
  EXPECT_EQ(f.Liste->GetLignesCochees().size(), 6u);

  // Nothing checked at all: back to the initially checked lines.
  TCoches g(6);
  g.Liste->SetLignesTitres({1.0});
  g.C->EtatsInitiaux[2] = cEtatCoche;
  ASSERT_TRUE(g.Charger(OptionsListeSelec::ColonneCoche));
  g.Clic(2);
  ASSERT_EQ(g.Liste->ModeleCoches().GetEtatCoche(-1), cEtatDecoche);
  g.ClicTitre();
  EXPECT_EQ(g.Liste->GetLignesCochees(), std::vector<std::int32_t>{2});
}

// The press of a double click validates the first change since the load, not a later one.
TEST(CochesSelec, DoubleClicValideLePremierChangementSeulement)
{
  TCoches f(50);
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  f.DoubleClic(3);
  EXPECT_EQ(f.C->NombreAppels("Valider"), 1);
  EXPECT_EQ(f.C->DernieresCochesValidees, std::vector<std::int32_t>{3});
  EXPECT_EQ(f.Conteneur.Validations, std::vector<std::int32_t>{0});

  TCoches g(50);
  ASSERT_TRUE(g.Charger(OptionsListeSelec::ColonneCoche));
  g.Clic(1);
  g.DoubleClic(3);  // the second change since the load
  EXPECT_EQ(g.C->NombreAppels("Valider"), 0);
  EXPECT_EQ(g.Liste->GetLignesCochees(), (std::vector<std::int32_t>{1, 3}));
}

// Checking programmatically the lines already checked changes nothing and tells once.
TEST(CochesSelec, CocherLesMemesLignesNotifieUneFois)
{
  TCoches f(50);
  f.C->EtatsInitiaux[8] = cEtatCoche;
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  f.Liste->CocherLignes({2, 8});
  ASSERT_EQ(f.Liste->GetLignesCochees(), (std::vector<std::int32_t>{2, 8}));
  const std::int32_t avant = f.Conteneur.ChangementsSelection, ajustements = f.C->Ajustements;
  f.Liste->CocherLignes({2, 8});
  EXPECT_EQ(f.Liste->GetLignesCochees(), (std::vector<std::int32_t>{2, 8}));
  EXPECT_EQ(f.Conteneur.ChangementsSelection - avant, 1);
  EXPECT_EQ(f.C->Ajustements - ajustements, 1);
  EXPECT_EQ(f.Liste->GetCoches(), std::set<std::int32_t>{2});
  EXPECT_TRUE(f.Liste->GetDecoches().empty());
}

// Without a check column, the selected rows are the choice; a row that the provider finds
// incompatible with the clicked one leaves the selection.
TEST(CochesSelec, SelectionDeLignesSansColonneDeCoches)
{
  TCoches f(50);
  f.C->Compatibles = [](std::int32_t A, std::int32_t B) { return A != 4 && B != 4; };
  ASSERT_TRUE(f.Charger(OptionsListeSelec::MultiSelection));
  f.Clic(2);
  EXPECT_EQ(f.Liste->GetLignesCochees(), std::vector<std::int32_t>{2});
  f.Clic(6, 0, Qt::ControlModifier);
  EXPECT_EQ(f.Liste->GetLignesCochees(), (std::vector<std::int32_t>{2, 6}));
  f.Clic(4, 0, Qt::ControlModifier);
  EXPECT_EQ(f.Liste->GetLignesCochees(), std::vector<std::int32_t>{4});
  EXPECT_EQ(f.Liste->GetLignesSelectionnees(), std::vector<std::int32_t>{4});
  EXPECT_EQ(f.G().LignesSelectionnees(), std::set<std::uint32_t>{5});
}
}  // namespace
