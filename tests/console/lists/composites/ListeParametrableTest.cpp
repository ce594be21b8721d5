#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "console/lists/composites/KVSkinListeParametrable.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace listeparametrable_test
{
// The column manager of a host: counts what the organiser asks of it.
class TGestionnaireNote : public TObjetInterfacable, public virtual IGestionnaireColonnes
{
  KV_CLASSE(TGestionnaireNote, TObjetInterfacable)
  KV_INTERFACES(IGestionnaireColonnes)
  TGestionnaireNote() : TObjetInterfacable(true) {}
  void ActualiserPointeurInfosColonne() override { ++Actualisations; }
  void ColonneDeplacee() override { ++Deplacements; }
  void TrierColonnes(TypeTrisChanges ATris) override { Tris.push_back(ATris); }
  bool AutoriserBoutonBas(TObject*) override { return true; }
  bool AutoriserBoutonHaut(TObject*) override { return true; }
  void ListeChange(TObject*) override {}
  bool RequetePassage(std::uint32_t) override { return true; }
  void DeplacerElement(TObject*, std::uint32_t, std::uint32_t) override {}
  std::string InfoDragDestination(TObject*, std::int32_t, std::int32_t) override { return {}; }
  std::string InfoDragOrigine(TObject*, std::int32_t, std::int32_t) override { return {}; }
  std::int32_t Actualisations = 0, Deplacements = 0;
  std::vector<TypeTrisChanges> Tris;
};
KV_CLASSE_IMPL(TGestionnaireNote)

// An organiser 500 pixels wide on a shown window: with the ratio of 0.8 at creation its
// printable width takes 400 pixels.
class ListeParametrable : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Fenetre = std::make_unique<QWidget>();
    Fenetre->resize(640, 320);
    Org = new TKVSkinListeParametrable();
    Org->Loaded();
    Org->setParent(Fenetre.get());
    Org->move(10, 10);
    Org->resize(500, Org->height());
    Fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fenetre.get()));
  }
  void TearDown() override { Fenetre.reset(); }

  TKovalinListe& G() const { return Org->Liste().Grille(); }
  // Columns of these printed widths, then the widths applied.
  void AjouterColonnes(const std::vector<std::int32_t>& AMillimetres)
  {
    for (std::size_t i = 0; i < AMillimetres.size(); ++i)
    {
      auto c = TInfoColonne::CreateNom("c" + std::to_string(i), 50, "");
      c->LargeurMM = AMillimetres[i] * 10;
      Org->Liste().AjouterColonne(std::move(c));
    }
    Org->AppliquerLargeurs();
  }
  void Presser(QPoint P) { QTest::mousePress(&G(), Qt::LeftButton, Qt::NoModifier, P); }
  void Relacher(QPoint P) { QTest::mouseRelease(&G(), Qt::LeftButton, Qt::NoModifier, P); }
  // A move with the left button held (QTest's own move carries no button).
  void Glisser(QPoint P)
  {
    QMouseEvent e(QEvent::MouseMove, P, G().mapToGlobal(P), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&G(), &e);
  }
  QPoint CentreTitre(std::int32_t ACol) const
  {
    const TRect r = G().CellRect(ACol, 0, true);
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // The organiser's picture with the column at ADe dragged over the title of AVers.
  QImage ImagePendantDeplacement(std::int32_t ADe, std::int32_t AVers)
  {
    Org->grab();
    Presser(CentreTitre(ADe));
    Glisser(CentreTitre(ADe) + QPoint(8, 0));
    Glisser(CentreTitre(AVers));
    EXPECT_EQ(G().EtatGeste(), 4) << "déplacement de colonne";
    return Org->grab().toImage();
  }
  // A grid point in the organiser's picture.
  QPoint DansOrganiseur(QPoint AGrille) const { return G().mapTo(Org, AGrille); }
  static TColor Pixel(const QImage& AImage, QPoint P)
  {
    const QRgb c = AImage.pixel(P);
    return RGB(qRed(c), qGreen(c), qBlue(c));
  }

  std::unique_ptr<QWidget> Fenetre;
  TKVSkinListeParametrable* Org = nullptr;
};

TEST_F(ListeParametrable, CreationEtTexteDeLaZone)
{
  EXPECT_EQ(Org->Caption(), " Organisation des colonnes ");
  EXPECT_DOUBLE_EQ(Org->RapportPositionHorsZone(), 0.8);
  EXPECT_EQ(Org->LargeurImprimablePixels(), 400);
  EXPECT_EQ(Org->NombreLignesTitre(), 1);
  EXPECT_EQ(Org->Liste().RowCount(), 2);
  EXPECT_EQ(Org->Liste().FixedCols(), 0);
  EXPECT_EQ(Org->Liste().GetZoneLibre().Caption(),
            "- Modifiez l'ordre des colonnes en les déplaçant à la souris.\r\n- Modifiez la largeur des colonnes à la "
            "souris ou en saisissant une nouvelle valeur en mm.");
  EXPECT_TRUE(Org->Liste().GetZoneLibre().Visible());
  // Before the host gives the printable width, conversions give 0.
  EXPECT_EQ(Org->TexteZoneImprimee(), "Zone imprimée : 0 mm");
  EXPECT_EQ(Org->PixelsDeMillimetres(45), 0);
  EXPECT_DOUBLE_EQ(Org->MillimetresDePixels(100), 0.0);
  Org->SetLargeurImprimableMM(179.6);
  EXPECT_EQ(Org->TexteZoneImprimee(), "Zone imprimée : 180 mm");
}

TEST_F(ListeParametrable, RapportHorsZoneNAccepteQueLIntervalleOuvertFerme)
{
  AjouterColonnes({45, 45, 45, 45});
  Org->SetLargeurImprimableMM(180);
  struct TCas
  {
    double Valeur, Attendu;
  } const cas[] = {{0.0, 0.8}, {1.5, 0.8}, {-0.2, 0.8}, {0.5, 0.5}, {1.0, 1.0}};
  for (const TCas& c : cas)
  {
    Org->SetRapportPositionHorsZone(c.Valeur);
    EXPECT_DOUBLE_EQ(Org->RapportPositionHorsZone(), c.Attendu) << c.Valeur;
    EXPECT_EQ(Org->LargeurImprimablePixels(), static_cast<std::int32_t>(c.Attendu * Org->width())) << c.Valeur;
  }
  // At 1 the whole width stands for the page: the separator ends up at the organiser's
  // right edge (the band's margin and the lines between columns aside).
  const std::int32_t x = Org->PanelSeparation()->x();
  EXPECT_GE(x, Org->width() - 2);
  EXPECT_LE(x, Org->width() + Org->PanelZoneImprimee()->x() + 4);
  EXPECT_EQ(G().ColWidth(0), 125);
}

TEST_F(ListeParametrable, LignesDeTitreEtHauteur)
{
  const std::int32_t avant = Org->height();
  Org->SetNombreLignesTitre(2);
  EXPECT_EQ(Org->Liste().RowCount(), 3);
  EXPECT_EQ(Org->Liste().FixedRows(), 2);
  EXPECT_EQ(Org->height(), avant + G().RowHeight(0) + G().ListLineWidth()) << "la hauteur suit la ligne ajoutée";
}

TEST_F(ListeParametrable, LargeursEnPixelsEtEnMillimetres)
{
  TRef<TGestionnaireNote> gestionnaire = NouveauRef<TGestionnaireNote>();
  Org->SetGestionnaireColonnes(gestionnaire);
  AjouterColonnes({45, 30});
  // No printable width yet: every column is shown at the grid's minimum.
  EXPECT_EQ(G().ColWidth(0), 1);
  Org->SetLargeurImprimableMM(180);
  EXPECT_EQ(Org->Liste().GetColonne(1)->Largeur, 100);
  EXPECT_EQ(G().ColWidth(0), 100);
  EXPECT_EQ(G().ColWidth(1), 67) << "30 mm = 66,67 pixels";
  EXPECT_EQ(gestionnaire->Actualisations, 0)
      << "les largeurs posées par l'organiseur ne sont pas celles de l'utilisateur";

  // The user drags the first column's border 20 pixels right: 120 pixels are 54 mm.
  const TRect r = G().CellRect(0, 0, true);
  const QPoint bord(r.Right, (r.Top + r.Bottom) / 2);
  Presser(bord);
  ASSERT_EQ(G().EtatGeste(), 2);
  Glisser(bord + QPoint(20, 0));
  Relacher(bord + QPoint(20, 0));
  ASSERT_EQ(G().ColWidth(0), 120);
  EXPECT_EQ(Org->Liste().GetColonne(1)->LargeurMM, 540);
  EXPECT_EQ(Org->Liste().GetColonne(2)->LargeurMM, 300) << "l'autre colonne garde sa largeur";
  EXPECT_EQ(gestionnaire->Actualisations, 1);
  // With its own event assigned, the manager is no longer asked.
  std::int32_t evenements = 0;
  Org->SetActualiserPointeurInfosColonne([&](TObject* S) {
    EXPECT_EQ(S, Org);
    ++evenements;
  });
  Org->NotifierColonnes();
  EXPECT_EQ(evenements, 1);
  EXPECT_EQ(gestionnaire->Actualisations, 1);
}

TEST_F(ListeParametrable, HintsEnMillimetres)
{
  AjouterColonnes({45, 5});
  Org->SetLargeurImprimableMM(180);
  EXPECT_EQ(Org->HintCellule(1, 0), "") << "ligne de titre";
  EXPECT_EQ(Org->HintCellule(1, 1), "45 mm");
  EXPECT_EQ(Org->HintCellule(2, 1), "5 mm");
  EXPECT_EQ(Org->HintCellule(3, 1), "0 mm") << "hors des colonnes";
  // Through the list: a 5 mm column (11 pixels) is too narrow for its text, so the list
  // shows the hint; over its title nothing.
  EXPECT_NE(Org->Liste().RemplirHintCellule(TListCoord{1, 1}).find("5 mm"), std::string::npos);
  EXPECT_EQ(Org->Liste().RemplirHintCellule(TListCoord{1, 0}), "");
}

TEST_F(ListeParametrable, CurseurUnSurLaLigneDeCellules)
{
  AjouterColonnes({45, 45});
  Org->SetLargeurImprimableMM(180);
  QImage croix(16, 16, QImage::Format_ARGB32);
  croix.fill(Qt::red);
  Ecran::DefinirCurseur(1, croix, 8, 8);
  auto survoler = [&](QPoint P) {
    QMouseEvent e(QEvent::MouseMove, P, G().mapToGlobal(P), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&G(), &e);
    return Org->Liste().cursor().shape();
  };
  const TRect cellule = G().CellRect(0, 1, true);
  EXPECT_EQ(survoler(QPoint(cellule.Left + 20, (cellule.Top + cellule.Bottom) / 2)), Qt::BitmapCursor);
  EXPECT_EQ(survoler(CentreTitre(0)), Qt::ArrowCursor);
  Ecran::OublierCurseur(1);
}

TEST_F(ListeParametrable, DefilementDeplaceLaSeparation)
{
  AjouterColonnes({45, 45, 45, 45, 45, 45});
  Org->SetLargeurImprimableMM(180);
  const std::int32_t avant = Org->PanelSeparation()->x();
  G().SetLeftCol(1);
  EXPECT_EQ(Org->DecalageDefilement(), -100);
  EXPECT_EQ(Org->PanelSeparation()->x(), avant - 100);
}

TEST_F(ListeParametrable, ParentRecuDefinitLesColonnes)
{
  auto* org = new TKVSkinListeParametrable();
  std::int32_t definitions = 0;
  org->SetSurDefinirColonne([&](TObject* S) {
    EXPECT_EQ(S, org);
    ++definitions;
    auto c = TInfoColonne::CreateNom("nom", 50, "");
    c->LargeurMM = 450;
    org->Liste().AjouterColonne(std::move(c));
    org->SetLargeurImprimableMM(180);
  });
  org->resize(500, 100);
  org->setParent(Fenetre.get());
  EXPECT_EQ(definitions, 1);
  // Shown, it receives its width: the columns follow the page.
  org->show();
  QApplication::processEvents();
  EXPECT_EQ(org->Liste().GetColonne(1)->Largeur, 100);
  // The client height holds the list, the band and three rows.
  EXPECT_GT(org->height(), org->Liste().Disposition().GetHauteurTotale() + org->PanelZoneImprimee()->height());
}

TEST_F(ListeParametrable, ColonneDeplaceeEtTriVontAuGestionnaireOuAuxEvenements)
{
  TRef<TGestionnaireNote> gestionnaire = NouveauRef<TGestionnaireNote>();
  Org->SetGestionnaireColonnes(gestionnaire);
  AjouterColonnes({45, 45, 45});
  Org->SetLargeurImprimableMM(180);
  auto deplacer = [&](std::int32_t ADe, std::int32_t AVers) {
    Presser(CentreTitre(ADe));
    Glisser(CentreTitre(ADe) + QPoint(8, 0));
    Glisser(CentreTitre(AVers));
    Relacher(CentreTitre(AVers));
  };
  deplacer(0, 2);
  EXPECT_EQ(gestionnaire->Deplacements, 1);
  EXPECT_EQ(gestionnaire->Actualisations, 1);
  EXPECT_EQ(Org->Liste().GetNomColonneAPosition(3), "c0");
  std::vector<std::pair<std::int32_t, std::int32_t>> deplacements;
  Org->SetSurColonneDeplacee([&](TObject* S, std::int32_t De, std::int32_t Vers) {
    EXPECT_EQ(S, Org);
    deplacements.emplace_back(De, Vers);
  });
  deplacer(2, 0);
  EXPECT_EQ(deplacements, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 0}}));
  EXPECT_EQ(gestionnaire->Deplacements, 1);
  EXPECT_EQ(gestionnaire->Actualisations, 2);

  // A click on a title sorts: the manager hears it, then the organiser's own event.
  QTest::mouseClick(&G(), Qt::LeftButton, Qt::NoModifier, CentreTitre(1));
  ASSERT_EQ(gestionnaire->Tris.size(), 1u);
  std::vector<TypeTrisChanges> tris;
  Org->SetSurTrierColonnes([&](TObject* S, TypeTrisChanges T) {
    EXPECT_EQ(S, Org);
    tris.push_back(T);
  });
  QTest::mouseClick(&G(), Qt::LeftButton, Qt::NoModifier, CentreTitre(2));
  EXPECT_EQ(tris.size(), 1u);
  EXPECT_EQ(gestionnaire->Tris.size(), 1u);
}

TEST_F(ListeParametrable, BarreRougeSurLaSeparationQuandLesColonnesRemplissentLaPage)
{
  AjouterColonnes({45, 45, 45, 45});
  Org->SetLargeurImprimableMM(180);
  const QImage image = ImagePendantDeplacement(0, 2);
  const TColor rouge = CouleurRouge(false);
  const TColor trait = Org->PanelSeparation()->Color();
  const std::int32_t sep = Org->PanelSeparation()->x();
  // The bar runs from 2 pixels left of the separator over the marker: its left half shows
  // beside the separator, in the title row and in the row of cells.
  const TRect cellule = G().CellRect(1, 1, true);
  for (const std::int32_t y : {CentreTitre(1).y(), (cellule.Top + cellule.Bottom) / 2})
  {
    const QPoint p = DansOrganiseur(QPoint(0, y));
    EXPECT_EQ(Pixel(image, QPoint(sep - 1, p.y())), rouge) << "y " << y;
    EXPECT_EQ(Pixel(image, QPoint(sep - 2, p.y())), rouge) << "y " << y;
    EXPECT_NE(Pixel(image, QPoint(sep - 3 - 20, p.y())), rouge) << "y " << y;
  }
  // Two arrows in the separator's colour point at the bar from either side, in the last
  // row: a = 9, their tips 2 pixels away from the bar.
  const std::int32_t a = G().DefaultRowHeight() / 2;
  const std::int32_t hauteur = G().DefaultRowHeight();
  const std::int32_t yFleche = DansOrganiseur(QPoint(0, cellule.Bottom - hauteur + (hauteur - a) / 2 + a / 2 + 1)).y();
  const std::int32_t xBarre = sep;  // the bar's x in the organiser
  EXPECT_EQ(Pixel(image, QPoint(xBarre - 2 - 3, yFleche)), trait) << "flèche de gauche";
  EXPECT_EQ(Pixel(image, QPoint(xBarre + 2 + 4, yFleche)), trait) << "flèche de droite";
  EXPECT_NE(Pixel(image, QPoint(xBarre + 2 + 4, yFleche - a)), trait) << "au-dessus de la flèche";
}

TEST_F(ListeParametrable, BarreRougeEnFinDeColonnesSansFleches)
{
  AjouterColonnes({45, 45, 40});
  Org->SetLargeurImprimableMM(180);
  const QImage image = ImagePendantDeplacement(0, 1);
  const TColor rouge = CouleurRouge(false);
  const std::int32_t sep = Org->PanelSeparation()->x();
  // 130 mm of 180: the bar stands after the columns (their widths and lines), far left of
  // the separator.
  const std::int32_t fin = G().ColWidth(0) + G().ColWidth(1) + G().ColWidth(2) + 3 * G().ListLineWidth();
  const std::int32_t y = DansOrganiseur(QPoint(0, CentreTitre(1).y())).y();
  EXPECT_EQ(Pixel(image, QPoint(DansOrganiseur(QPoint(fin, 0)).x() - 1, y)), rouge);
  EXPECT_NE(Pixel(image, QPoint(sep - 1, y)), rouge);
}

TEST_F(ListeParametrable, BandeHachureeAuDelaDeLaSeparation)
{
  AjouterColonnes({45, 45, 45, 45});
  Org->SetLargeurImprimableMM(180);
  const QImage image = Org->grab().toImage();
  const TColor trait = Org->PanelSeparation()->Color();
  const std::int32_t sep = Org->PanelSeparation()->x() + Org->PanelSeparation()->width();
  const TRect cellule = G().CellRect(1, 1, true);
  const std::int32_t y = DansOrganiseur(QPoint(0, (cellule.Top + cellule.Bottom) / 2)).y();
  // Right of the separator, hatch lines every few pixels with the background between;
  // left of it, inside a cell, none.
  std::int32_t hachures = 0, fond = 0, gauche = 0;
  for (std::int32_t x = sep + 2; x < sep + 34; ++x) (Pixel(image, QPoint(x, y)) == trait ? hachures : fond)++;
  for (std::int32_t x = sep - 60; x < sep - 30; ++x) gauche += Pixel(image, QPoint(x, y)) == trait;
  EXPECT_GE(hachures, 3);
  EXPECT_GE(fond, 16);
  EXPECT_EQ(gauche, 0);
  // The band's text over the dimension line.
  EXPECT_EQ(Org->TexteZoneImprimee(), "Zone imprimée : 180 mm");
}
}  // namespace listeparametrable_test
