// The selection list's size and captions: a host that decides the size, the lines the
// frame wants at most and at least, title rows' height factors, and the selection
// caption that counts the checked states.
#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <climits>

#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "tests/console/AttenteQt.h"
#include "tests/console/lists/selection/ContenuEssai.h"

namespace
{
using namespace contenu_essai;

TEST(ListeSelecDisposition, LHoteDecideDeLaTaille)
{
  TFenetreSelec f(30);
  ASSERT_TRUE(f.Charger(0));
  const QSize avant = f.Liste->size();
  f.Conteneur.Dimensions.clear();
  f.Liste->Redimensionner(0);
  ASSERT_EQ(f.Conteneur.Dimensions.size(), 1u);
  EXPECT_EQ(f.Conteneur.Dimensions[0].first, f.Liste->GetLargeurPreferee());
  EXPECT_EQ(f.Conteneur.Dimensions[0].second, f.Liste->GetHauteurPreferee());
  EXPECT_EQ(f.Liste->size(), avant) << "le cadre ne change pas sa taille lui-même";

  // Without a host the frame takes its size, unless its window lays it out.
  TFenetreSelec seul(30, false);
  ASSERT_TRUE(seul.Charger(0));
  seul.Liste->Redimensionner(150);
  EXPECT_EQ(seul.Liste->height(), 150);
  seul.Liste->SetAlign(alClient);
  const QSize client = seul.Liste->size();
  seul.Liste->Redimensionner(90);
  EXPECT_EQ(seul.Liste->size(), client);
}

// Grouping choices given again while the band already shows: no resize follows, and the
// next refresh of the buttons (here a click on a line) brings the combo back within the list.
TEST(ListeSelecDisposition, ComboDeRegroupementRamenePendantLesBoutons)
{
  TFenetreSelec f(30);
  ASSERT_TRUE(f.Charger(0));
  f.Liste->SetChoixRegroupement({"Aucun", "Classe"}, 0, nullptr);
  QApplication::processEvents();
  f.Liste->SetChoixRegroupement(
      {"Aucun", "Niveau de la classe, de la section et du groupe d'enseignement choisi pour l'année"}, 0, nullptr);
  QApplication::processEvents();
  TKVComboBox* combo = f.Liste->ComboBoxTri();
  const std::int32_t dispo = f.Liste->ListeChoix()->width() - combo->x();
  ASSERT_GT(combo->width(), dispo) << "le libellé doit dépasser la liste";
  const TRect r = f.G().CellRect(0, f.Liste->GetRangDansListe(2));
  QTest::mouseClick(&f.G(), Qt::LeftButton, Qt::NoModifier, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  EXPECT_EQ(combo->width(), dispo);
}

// Dragging the vertical bar's thumb is a scroll from its first move until the bar is
// released; the provider hears SurDefilement when the scroll starts and when it ends.
TEST(ListeSelecDisposition, DefilementParLAscenseur)
{
  class TContenuDefilement : public TContenuEssai
  {
  public:
    using TContenuEssai::TContenuEssai;
    void SurDefilement(TListeSelec*) override { Noter("SurDefilement"); }
  };
  TFenetreSelec f(200);
  auto* contenu = Nouveau<TContenuDefilement>(200);
  f.Contenu.reset(contenu);
  ASSERT_TRUE(f.Charger(0));
  QApplication::processEvents();
  TKVScrollBar* barre = f.Liste->ListeChoix()->AscenseurV()->Ascenseur();
  ASSERT_TRUE(barre->isVisible());
  QStyleOptionSlider o;
  o.initFrom(barre);
  o.orientation = barre->orientation();
  o.minimum = barre->minimum();
  o.maximum = barre->maximum();
  o.sliderPosition = o.sliderValue = barre->value();
  o.singleStep = barre->singleStep();
  o.pageStep = barre->pageStep();
  o.subControls = QStyle::SC_All;
  const QPoint pouce = barre->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, barre).center();

  // The load's own move to the first row ends as its timer would end it.
  f.Liste->OnTimeoutScroll();
  ASSERT_FALSE(f.Liste->Defilement());
  QTest::mousePress(barre, Qt::LeftButton, Qt::NoModifier, pouce);
  EXPECT_FALSE(f.Liste->Defilement());
  QTest::mouseMove(barre, pouce + QPoint(0, 40));
  EXPECT_TRUE(f.Liste->Defilement());
  EXPECT_GT(f.Liste->ListeChoix()->GetTopRow(), f.Liste->ListeChoix()->FixedRows());
  const std::int32_t avant = contenu->NombreAppels("SurDefilement");
  EXPECT_GE(avant, 1);
  QTest::mouseRelease(barre, Qt::LeftButton, Qt::NoModifier, pouce + QPoint(0, 40));
  EXPECT_FALSE(f.Liste->Defilement());
  EXPECT_EQ(contenu->NombreAppels("SurDefilement"), avant + 1);
}

// A scroll's repaint takes the hover feedback away; once the scroll has settled, the grid
// takes it again for the row now under the pointer, which did not move.
TEST(ListeSelecDisposition, FinDuDefilementRendLeSurvolSousLePointeur)
{
  TFenetreSelec f(200);
  ASSERT_TRUE(f.Charger(0));
  QApplication::processEvents();
  TKovalinListe& g = f.G();
  const TRect r = g.CellRect(0, f.Liste->GetRangDansListe(3));
  const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  // Qt drops a move to where the pointer already is, and a run before this one may have left
  // it at p: a step beside it first, so that the move to p reaches the grid.
  QCursor::setPos(g.mapToGlobal(p));
  QTest::mouseMove(&g, p + QPoint(0, 1));
  QTest::mouseMove(&g, p);
  const TListCoord avant = g.CelluleSurvolee();
  ASSERT_EQ(avant, g.MouseCoord(p.x(), p.y()));
  g.SetTopRow(g.CelluleHautGauche().Y + 5);
  ASSERT_TRUE(f.Liste->Defilement());
  KV_ATTENDRE_VRAI(!f.Liste->Defilement(), 2000);
  QApplication::processEvents();
  EXPECT_EQ(g.CelluleSurvolee(), g.MouseCoord(p.x(), p.y()));
  EXPECT_EQ(g.CelluleSurvolee().Y, avant.Y + 5);
}

TEST(ListeSelecDisposition, LignesAfficheesAuPlusEtAuMoins)
{
  TFenetreSelec f(10000);
  ASSERT_TRUE(f.Charger(0));
  TKVSkinListe& l = *f.Liste->ListeChoix();
  TKovalinListe::TInfosDessin info;
  f.G().CalculerInfosDessin(info);
  const std::int32_t pas = l.DefaultRowHeight() + info.Vert.EpaisseurLigne;
  f.Liste->SetNbLignesAfficheesMax(6);
  const std::int32_t six = f.Liste->GetHauteurPreferee();
  f.Liste->SetNbLignesAfficheesMax(5);
  EXPECT_EQ(six - f.Liste->GetHauteurPreferee(), pas) << "une ligne de moins";

  // Fewer lines than the maximum: never below the minimum height.
  TFenetreSelec peu(1);
  ASSERT_TRUE(peu.Charger(0));
  const std::int32_t h = peu.Liste->GetHauteurPreferee();
  EXPECT_GE(h, 2 * (peu.Liste->ListeChoix()->DefaultRowHeight() + peu.Liste->ListeChoix()->ListLineWidth()));
  peu.Liste->SetHauteurMin(h + 40);
  EXPECT_EQ(peu.Liste->GetHauteurPreferee(), h + 40);

  // A frame too small for any line still shows two.
  f.Liste->ListeChoix()->resize(f.Liste->ListeChoix()->width(), 5);
  EXPECT_EQ(f.Liste->CalculerNbLignesAfficheesMax(), 2);
  EXPECT_EQ(f.Liste->DescriptionColonnes().NbLignesAfficheesMax, 2);
}

TEST(ListeSelecDisposition, HauteurMinAgranditLeCadreSansHote)
{
  TFenetreSelec f(3, false);
  ASSERT_TRUE(f.Charger(0));
  f.Liste->SetHauteurMin(f.Liste->height() + 50);
  EXPECT_EQ(f.Liste->height(), f.Liste->GetHauteurPreferee());
}

TEST(ListeSelecDisposition, FacteursDesLignesDeTitre)
{
  TFenetreSelec f(20);
  f.Liste->ListeChoix()->SetDefaultRowHeight(18);
  f.Liste->SetLignesTitres({0, 1.5});
  ASSERT_TRUE(f.Charger(OptionsListeSelec::LigneCreation));
  TKVSkinListe& l = *f.Liste->ListeChoix();
  EXPECT_EQ(l.FixedRows(), 3) << "deux titres et la ligne de création";
  EXPECT_EQ(l.RowCount(), 23);
  EXPECT_EQ(l.GetRowHeights(1), 27);
  EXPECT_EQ(l.GetRowHeights(0), 18) << "un facteur 0 laisse la ligne";
}

TEST(ListeSelecDisposition, LibelleDeSelectionCompteLesQuatreEtatsCoches)
{
  TFenetreSelec f(20);
  f.Contenu->EtatsInitiaux = {{2, cEtatMixte}, {3, cEtatPseudoCoche}, {4, cEtatPseudoMixte}};
  ASSERT_TRUE(f.Charger(OptionsListeSelec::ColonneCoche));
  TInfosLibelle* libelle = f.Liste->ListeChoix()->LibelleSelection();
  libelle->SetVisible(true);
  f.Liste->ModeleCoches().SetEtatCoche(7, cEtatCoche, 2, false);
  f.Liste->ListeChoix()->MettreAJourLibelles();
  EXPECT_EQ(libelle->Caption(), "4");
  EXPECT_NE(libelle->Label()->Color(), 0x808080);

  TFenetreSelec vide(20);
  ASSERT_TRUE(vide.Charger(OptionsListeSelec::ColonneCoche));
  TInfosLibelle* libelleVide = vide.Liste->ListeChoix()->LibelleSelection();
  libelleVide->SetVisible(true);
  vide.Liste->ListeChoix()->MettreAJourLibelles();
  EXPECT_EQ(libelleVide->Caption(), "0");
  EXPECT_EQ(libelleVide->Label()->Color(), 0x808080) << "gris sans coche";
}
}  // namespace
