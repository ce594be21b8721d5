#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "console/forms/FicheCPAssistance.h"
#include "console/ui/draw/ImplGestionCacheImages.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/panels/KVGridPanel.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/forms/AssistanceEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace fiche_assistance_test
{
using assistance_essai::TFournisseurEssai;

// The image cache and the skin service as the console registers them.
class FicheAssistance : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TSingletonDictionnaireExtensions::AjouterExtension(IGestionCacheImages::IID, FCache);
    FSkin->SetJeuxCouleursCourant(JeuCouleursBleuOcean());
  }
  void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID); }

  std::unique_ptr<TFicheAssistance> Creer(IFournisseurActionsAssistance* AFournisseur)
  {
    return std::unique_ptr<TFicheAssistance>(
        TKVCustomForm::Creer<TFicheAssistance>(nullptr, FSkin.get(), AFournisseur));
  }

  static std::vector<std::string> Libelles(const std::vector<TFlatBoutonAssistance*>& ATuiles)
  {
    std::vector<std::string> r;
    for (const auto* t : ATuiles) r.push_back(t->Caption());
    return r;
  }

  TRef<TGestionCacheImages> FCache = NouveauRef<TGestionCacheImages>();
  TRef<IGestionSkin> FSkin = NouveauRef<TGestionSkin>(nullptr);
};

// The box of the pixels that match, empty (Left > Right) when none.
QRect Boite(const QImage& AImage, const std::function<bool(QColor)>& ACritere)
{
  QRect r;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (ACritere(AImage.pixelColor(x, y))) r |= QRect(x, y, 1, 1);
  return r;
}

bool Blanc(QColor C) { return C.red() > 240 && C.green() > 240 && C.blue() > 240; }
}  // namespace fiche_assistance_test

using namespace fiche_assistance_test;

// The last five news are shown, in order, those the source hides left out.
TEST_F(FicheAssistance, TuilesDesCinqDernieresQuestions)
{
  const struct
  {
    const char* Nom;
    int Nombre;
    std::vector<std::pair<int, TypeGenreVisibiliteActionAssistance>> Visibilites;
    std::vector<std::string> Attendues;
  } cas[] = {
      {"huit", 8, {}, {"Question 4", "Question 5", "Question 6", "Question 7", "Question 8"}},
      {"trois", 3, {}, {"Question 1", "Question 2", "Question 3"}},
      {"une cachée parmi les cinq dernières", 8, {{6, GVAA_Invisible}, {2, GVAA_Visible}},
       {"Question 4", "Question 5", "Question 7", "Question 8"}},
      {"grisée montrée", 5, {{1, GVAA_VisibleDisabled}},
       {"Question 1", "Question 2", "Question 3", "Question 4", "Question 5"}},
  };
  for (const auto& c : cas)
  {
    auto f = NouveauRef<TFournisseurEssai>();
    f->NbQuestions = c.Nombre;
    f->VisibilitesQuestions = c.Visibilites;
    const auto fiche = Creer(f.get());
    const auto tuiles = fiche->Tuiles(fiche->FlowQuestions());
    EXPECT_EQ(Libelles(tuiles), c.Attendues) << c.Nom;
    // One row of five: each tile in its place, the row within the section.
    const int largeur = (fiche->FlowQuestions()->width() - 5 * 16 - 1) / 5;
    for (std::size_t i = 0; i < tuiles.size(); ++i)
    {
      EXPECT_EQ(tuiles[i]->width(), largeur) << c.Nom;
      EXPECT_EQ(tuiles[i]->x(), 8 + static_cast<int>(i) * (largeur + 16)) << c.Nom << " " << i;
      EXPECT_EQ(tuiles[i]->y(), tuiles[0]->y()) << c.Nom;
      EXPECT_LE(tuiles[i]->geometry().bottom(), fiche->FlowQuestions()->height()) << c.Nom;
    }
  }
}

// Without news the first section is gone: the answers follow the header.
TEST_F(FicheAssistance, SansQuestionPremiereSectionCachee)
{
  auto f = NouveauRef<TFournisseurEssai>();
  f->NbReponses = 2;
  const auto fiche = Creer(f.get());
  EXPECT_FALSE(fiche->FlowQuestions()->isVisibleTo(fiche.get()));
  EXPECT_EQ(fiche->FlowReponses()->y(), fiche->DZHeader()->geometry().bottom() + 1);
  EXPECT_EQ(fiche->Tuiles(fiche->FlowReponses()).size(), 2u);
  // The form is as high as what it shows.
  EXPECT_EQ(fiche->PanelFooter()->geometry().bottom() + 1 + fiche->Padding().Bottom, fiche->ClientHeight());
}

// Seven answers make one row of seven; six or eight rows of six.
TEST_F(FicheAssistance, ReponsesSeptParLigneSeulementPourSept)
{
  const struct
  {
    int Nombre, ParLigne;
  } cas[] = {{6, 6}, {7, 7}, {8, 6}, {13, 6}};
  for (const auto& c : cas)
  {
    auto f = NouveauRef<TFournisseurEssai>();
    f->NbReponses = c.Nombre;
    const auto fiche = Creer(f.get());
    const auto tuiles = fiche->Tuiles(fiche->FlowReponses());
    ASSERT_EQ(static_cast<int>(tuiles.size()), c.Nombre);
    EXPECT_EQ(tuiles[0]->width(), (fiche->FlowReponses()->width() - c.ParLigne * 16 - 1) / c.ParLigne) << c.Nombre;
    int premiereLigne = 0;
    for (const auto* t : tuiles)
      if (t->y() == tuiles[0]->y()) ++premiereLigne;
    EXPECT_EQ(premiereLigne, std::min(c.Nombre, c.ParLigne)) << c.Nombre;
    // Every row within the section, the section as high as its rows.
    EXPECT_LE(tuiles.back()->geometry().bottom(), fiche->FlowReponses()->height()) << c.Nombre;
    EXPECT_EQ(tuiles.back()->y() > tuiles[0]->y(), c.Nombre > c.ParLigne) << c.Nombre;
  }
}

// A footer link visible but disabled is greyed and runs nothing; the others run their
// action. Flat buttons stand at the right edge, the links to their left.
TEST_F(FicheAssistance, PiedLienGriseInerteEtOrdre)
{
  auto f = NouveauRef<TFournisseurEssai>();
  f->Pieds = {{"Lien actif", cfLien},
              {"Bouton 1", cfFlat},
              {"Lien grisé", cfLien, GVAA_VisibleDisabled},
              {"Caché", cfFlat, GVAA_Invisible},
              {"Bouton 2", cfFlat}};
  const auto fiche = Creer(f.get());
  fiche->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fiche.get()));
  const std::vector<QWidget*> pied = fiche->ElementsPied();
  ASSERT_EQ(pied.size(), 4u);
  auto texte = [](QWidget* W) -> std::string {
    if (auto* b = dynamic_cast<TFlatBoutonAssistance*>(W)) return "[" + b->ActionAssistance()->Caption() + "]";
    return dynamic_cast<TLabelLienAssistance*>(W)->ActionAssistance()->Caption();
  };
  std::vector<std::string> ordre;
  for (QWidget* w : pied) ordre.push_back(texte(w));
  EXPECT_EQ(ordre, (std::vector<std::string>{"[Bouton 1]", "[Bouton 2]", "Lien actif", "Lien grisé"}));

  auto* actif = dynamic_cast<TLabelLienAssistance*>(pied[2]);
  auto* grise = dynamic_cast<TLabelLienAssistance*>(pied[3]);
  ASSERT_TRUE(actif && grise);
  EXPECT_TRUE(actif->isEnabled());
  EXPECT_FALSE(grise->isEnabled());
  QTest::mouseClick(grise, Qt::LeftButton);
  EXPECT_TRUE(f->Journal->empty());
  QTest::mouseClick(actif, Qt::LeftButton);
  QTest::mouseClick(pied[0], Qt::LeftButton);
  EXPECT_EQ(*f->Journal, (std::vector<std::string>{"Lien actif", "Bouton 1"}));
  // White text on the dark footer; the disabled link's in grey.
  auto gris = [](QColor C) { return C == QColor(0x94, 0x94, 0x94); };
  const QImage imageActif = actif->grab().toImage(), imageGrise = grise->grab().toImage();
  EXPECT_FALSE(Boite(imageActif, Blanc).isEmpty());
  EXPECT_TRUE(Boite(imageActif, gris).isEmpty());
  EXPECT_FALSE(Boite(imageGrise, gris).isEmpty());
}

// A tile's click runs its action once; the close button closes the form.
TEST_F(FicheAssistance, TuileExecuteEtFermeture)
{
  auto f = NouveauRef<TFournisseurEssai>();
  f->NbServices = 2;
  f->NbReponses = 1;
  const auto fiche = Creer(f.get());
  // Three services a row (sized at creation), right of their picture.
  const auto services = fiche->Tuiles(fiche->FlowService());
  EXPECT_EQ(services[0]->width(), (fiche->FlowService()->width() - 3 * 16 - 1) / 3);
  EXPECT_EQ(services[0]->CaptionLayout(), ftlRight);
  fiche->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fiche.get()));
  QTest::mouseClick(fiche->Tuiles(fiche->FlowService())[1], Qt::LeftButton);
  QTest::mouseClick(fiche->Tuiles(fiche->FlowReponses())[0], Qt::LeftButton);
  EXPECT_EQ(*f->Journal, (std::vector<std::string>{"Service 2", "Réponse 1"}));
  QTest::mouseClick(fiche->BtnClose(), Qt::LeftButton);
  EXPECT_FALSE(fiche->isVisible());
}

// Without a source: the three titles, the footer's logo and the close button only.
TEST_F(FicheAssistance, SansFournisseurTitresLogoEtFermeture)
{
  const auto fiche = Creer(nullptr);
  for (auto* section : {fiche->FlowQuestions(), fiche->FlowReponses(), fiche->FlowService()})
  {
    EXPECT_TRUE(section->isVisibleTo(fiche.get()));
    EXPECT_TRUE(fiche->Tuiles(section).empty());
  }
  EXPECT_TRUE(fiche->ElementsPied().empty());
  // Borderless, titled all the same: the window list and assistive technologies name it.
  EXPECT_EQ(fiche->windowTitle().toStdString(), "Assistance");
  EXPECT_TRUE(fiche->BtnClose()->isVisibleTo(fiche.get()));
  EXPECT_EQ(fiche->BtnClose()->x(), fiche->width() - 2 * fiche->BtnClose()->width());
  // The logo gives the footer its height.
  TGraphic* logo = GetImageFromCache("AssistanceLogoKovalin");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(fiche->PanelFooter()->height(), logo->Height() + 12);
  const QImage pied = fiche->PanelFooter()->grab().toImage();
  EXPECT_FALSE(Boite(pied, Blanc).isEmpty()) << "le logo blanc";
  // The form's frame in the line colour.
  const QImage forme = fiche->grab().toImage();
  EXPECT_EQ(forme.pixelColor(0, forme.height() / 2), EnQColor(CouleurTrait()));
}

// The header: its welcome text in white, centred in the header less the picture's width
// and two "0" widths at the right; the picture follows the text.
TEST_F(FicheAssistance, EnteteTexteEtImage)
{
  auto bleu = [](QColor C) { return C.blue() > C.red() + 60; };
  TCanvas mesure(TSansSupport{96});
  mesure.Font().SetName("Arial");
  mesure.Font().SetSize(16);
  mesure.Font().SetStyle(fsBold);
  const int w = mesure.TextWidth("0");
  {
    const auto fiche = Creer(nullptr);
    const QImage entete = fiche->DZHeader()->grab().toImage();
    EXPECT_EQ(entete.pixelColor(3, 3), QColor(0x4B, 0x4B, 0x4B));
    const QRect texte = Boite(entete, Blanc);
    ASSERT_FALSE(texte.isEmpty());
    EXPECT_NEAR(texte.center().x(), (entete.width() - 2 * w) / 2, 3);
    EXPECT_NEAR(texte.center().y(), entete.height() / 2, 3);
    EXPECT_TRUE(Boite(entete, bleu).isEmpty());
  }
  auto f = NouveauRef<TFournisseurEssai>();
  f->NomImageEntete = "LogoKovalinFairePatienter";
  const auto fiche = Creer(f.get());
  const QImage entete = fiche->DZHeader()->grab().toImage();
  const QRect texte = Boite(entete, Blanc), image = Boite(entete, bleu);
  ASSERT_FALSE(texte.isEmpty());
  ASSERT_FALSE(image.isEmpty());
  const int largeurImage = GetImageFromCache("LogoKovalinFairePatienter")->Width();
  EXPECT_NEAR(texte.center().x(), (entete.width() - largeurImage - 2 * w) / 2, 3);
  EXPECT_GE(image.left(), texte.right() + w - 1);
  EXPECT_LE(image.right(), entete.width());
  EXPECT_LE(image.width(), largeurImage);
}
