#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/reports/ImpressionBloc.h"
#include "framework/core/Exceptions.h"

namespace impression_bloc_test
{
// A column layout of three columns of 100, 200 and 300 pixels.
class BlocTest_Colonnes : public TColonnesImprimable
{
public:
  std::int32_t GetNbColonnes() const override { return 3; }
  std::int32_t GetOffsetColonne(std::int32_t ANumCol) const override
  {
    static const std::int32_t offsets[] = {0, 100, 300, 600};
    return offsets[ANumCol];
  }
  std::int32_t GetLargeurColonne(std::int32_t ANumCol) const override { return (ANumCol + 1) * 100; }
};

TEST(RepartiteurBloc, GrillesEnPortraitEtEnPaysage)
{
  struct Cas
  {
    std::int32_t N;
    TSize Portrait;
  };
  const std::vector<Cas> table = {
      {-3, {1, 1}}, {0, {1, 1}},   {1, {1, 1}},   {2, {1, 2}},   {3, {1, 3}},   {4, {2, 2}},   {5, {2, 3}},
      {6, {2, 3}},  {7, {2, 4}},   {8, {2, 4}},   {9, {3, 3}},   {10, {2, 5}},  {11, {3, 4}},  {12, {3, 4}},
      {13, {3, 5}}, {15, {3, 5}},  {16, {4, 4}},  {17, {3, 6}},  {18, {3, 6}},  {19, {4, 5}},  {20, {4, 5}},
      {21, {5, 5}}, {25, {5, 5}},  {26, {6, 6}},  {36, {6, 6}},  {37, {7, 7}},  {49, {7, 7}},  {50, {8, 8}},
      {64, {8, 8}}, {65, {1, 1}},  {200, {1, 1}},
  };
  TRepartiteurBloc r;
  for (const Cas& c : table)
  {
    EXPECT_EQ(r.RepartirBlocs(c.N, false), c.Portrait) << "N = " << c.N;
    EXPECT_EQ(r.RepartirBlocs(c.N, true), (TSize{c.Portrait.cy, c.Portrait.cx})) << "N = " << c.N << " paysage";
  }
}

TEST(RepartiteurBloc, LesNombresExactsRemplissentLeurGrille)
{
  TRepartiteurBloc r;
  const TypeBytes exacts = r.NbExactsPourRepartirBlocs();
  std::vector<int> trouves;
  for (int n = 0; n < 256; ++n)
    if (exacts.test(static_cast<std::size_t>(n))) trouves.push_back(n);
  EXPECT_EQ(trouves, (std::vector<int>{1, 2, 3, 4, 6, 8, 9, 10, 12, 15, 16, 18, 20, 25, 36, 49, 64}));
  // The set says exactly which counts leave no cell of their grid empty.
  for (int n = 1; n <= 64; ++n)
  {
    const TSize g = r.RepartirBlocs(n, false);
    EXPECT_EQ(exacts.test(static_cast<std::size_t>(n)), g.cx * g.cy == n) << "N = " << n;
  }
}

// The block of the examples: 1000 pixels high from y = 200, rows of 50, reference at 120,
// 30 pixels kept at the bottom.
class BlocImpression : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Bloc.Reset(nullptr, Rect(40, 200, 840, 1200));
    Bloc.SetHauteurCellule(50);
    Bloc.SetPosLigneRef(120);
    Bloc.SetReserve(30);
  }
  TBlocImpression Bloc;
};

TEST_F(BlocImpression, LignesLibresEtHauteurDeToutLeReste)
{
  EXPECT_EQ(Bloc.NbLignesLibres(), 17);  // 850 div 50
  Bloc.SetHauteurCellule(-1);
  EXPECT_EQ(Bloc.HauteurCellule(), 850);
  EXPECT_EQ(Bloc.NbLignesLibres(), 1);
}

TEST_F(BlocImpression, ResetRemetToutAZero)
{
  BlocTest_Colonnes colonnes;
  Bloc.SetColonnes(&colonnes);
  Bloc.SetNumLigneRef(4);
  Bloc.Reset(nullptr, Rect(0, 0, 500, 300));
  EXPECT_EQ(Bloc.NumLigneRef(), 0);
  EXPECT_EQ(Bloc.PosLigneRef(), 0);
  EXPECT_EQ(Bloc.Reserve(), 0);
  EXPECT_EQ(Bloc.HauteurCellule(), 300);
  EXPECT_EQ(Bloc.Colonnes(), nullptr);
  EXPECT_EQ(Bloc.NbLignesLibres(), 1);
}

TEST_F(BlocImpression, LignesDepuisLaReference)
{
  Bloc.SetNumLigneRef(2);
  // Row 2 is at the reference (y = 200 + 120), row 5 three rows below, row 0 two above.
  EXPECT_EQ(Bloc.GetLignes(2, 1), Rect(40, 320, 840, 370));
  EXPECT_EQ(Bloc.GetLignes(5, 2), Rect(40, 470, 840, 570));
  EXPECT_EQ(Bloc.GetLignes(0, 1), Rect(40, 220, 840, 270));
  EXPECT_EQ(Bloc.PremierPixelYLibre(), 320);

  Bloc.AvancerLigneRef(3, true);
  EXPECT_EQ(Bloc.PosLigneRef(), 270);
  EXPECT_EQ(Bloc.NumLigneRef(), 5);
  EXPECT_EQ(Bloc.GetLignes(5, 1), Rect(40, 470, 840, 520));

  // Without the number following, the rows slide down under the same numbers.
  Bloc.AvancerLigneRef(1, false);
  EXPECT_EQ(Bloc.NumLigneRef(), 5);
  EXPECT_EQ(Bloc.GetLignes(5, 1), Rect(40, 520, 840, 570));
  EXPECT_EQ(Bloc.NbLignesLibres(), 13);  // (1000 - 30 - 320) div 50
}

TEST_F(BlocImpression, CellulesDesColonnes)
{
  BlocTest_Colonnes colonnes;
  Bloc.SetColonnes(&colonnes);
  EXPECT_EQ(Bloc.GetCellulesParNombre(0, 1, 1, 1), Rect(140, 320, 340, 370));
  EXPECT_EQ(Bloc.GetCellulesParNombre(0, 0, 2, 2), Rect(40, 320, 340, 420));
  // A negative count reaches the block's right edge.
  EXPECT_EQ(Bloc.GetCellulesParNombre(1, 2, 1, -1), Rect(340, 370, 840, 420));
  // With a layout, column 0 and -1 start at the first column's offset.
  EXPECT_EQ(Bloc.GetCellulesParNombre(0, 0, 1, -1), Rect(40, 320, 840, 370));
}

TEST_F(BlocImpression, ColonneDemandeeSansDispositionLeveUneErreur)
{
  EXPECT_THROW(Bloc.GetCellulesParNombre(0, 1, 1, 1), EInvalidOperation);
  EXPECT_THROW(Bloc.GetCellulesParNombre(0, 0, 1, 2), EInvalidOperation);
}

TEST(BlocImpressionVide, UnBlocSansHauteurNaPasDeLigneLibre)
{
  // A row height of 0 would divide by zero.
  TBlocImpression bloc;
  bloc.Reset(nullptr, Rect(0, 100, 500, 100));
  EXPECT_EQ(bloc.HauteurCellule(), 0);
  EXPECT_EQ(bloc.NbLignesLibres(), 0);
  TBlocImpression neuf;
  EXPECT_EQ(neuf.NbLignesLibres(), 0);
}

TEST(ReservationRectsNumeroPage, ValeursParDefaut)
{
  TReservationRectsNumeroPage r;
  EXPECT_EQ(r.Police().Nom(), "Arial");
  EXPECT_EQ(r.Police().TailleSouhaitee(), 8);
  EXPECT_EQ(r.Police().TailleMin(), 3);
  EXPECT_EQ(r.Alignment(), taRightJustify);
  EXPECT_EQ(r.Style(), 0);
  EXPECT_TRUE(r.AvecPageTotale());
  EXPECT_TRUE(r.LibellePage());
  EXPECT_FALSE(r.AvecPageDeDocumentUnique());
  EXPECT_EQ(r.Count(), 0);
  EXPECT_EQ(TReservationRectsNumeroPage::StrPage(), "Page");
}

TEST(ReservationRectsNumeroPage, DernierRectEtRecherche)
{
  TReservationRectsNumeroPage r;
  // Without couples: the default rectangle, and changing the last one does nothing.
  EXPECT_EQ(r.DernierRect(), TReservationRectsNumeroPage::RectParDefaut());
  r.SetDernierRect(Rect(1, 2, 3, 4));
  EXPECT_EQ(r.Count(), 0);
  std::int32_t position = 7;
  EXPECT_FALSE(r.ChercherPage(1, position));
  EXPECT_EQ(position, -1);

  r.Ajouter(1, Rect(10, 10, 50, 20));
  r.Ajouter(2, Rect(10, 30, 50, 40));
  r.Ajouter(2, Rect(10, 50, 50, 60));
  EXPECT_EQ(r.Count(), 3);
  EXPECT_EQ(r.DernierRect(), Rect(10, 50, 50, 60));
  r.SetDernierRect(Rect(0, 0, 5, 5));
  EXPECT_EQ(r.DernierRect(), Rect(0, 0, 5, 5));

  // The first couple of a page is found, from the start.
  EXPECT_TRUE(r.ChercherPage(2, position));
  EXPECT_EQ(position, 1);
  EXPECT_EQ(r.GetRectPageNumero(2), Rect(10, 30, 50, 40));
  EXPECT_EQ(r.GetRectPageNumero(9), Rect(0, 0, 0, 0));

  r.Vider();
  EXPECT_EQ(r.Count(), 0);
  EXPECT_EQ(r.GetRectPageNumero(1), TReservationRectsNumeroPage::RectParDefaut());
}
}  // namespace impression_bloc_test
