// The about box read back in pixels and positions: the flag by country on the header's
// top right, blank address lines hidden with the rows moved up, web addresses
// shortened, the content width, and the links reaching a recording opener.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include "console/shell/FicheAProposDe.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ProcessusExterne.h"
#include "tests/console/ui/SondesImage.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace fiche_a_propos_test
{
// The console's box with a contact record of the test's own when one is given.
class TFicheEssai : public TFicheAProposDeUlvane
{
public:
  using TFicheAProposDeUlvane::TFicheAProposDeUlvane;
  std::optional<TypeInfosKovalin> Infos;

protected:
  TypeInfosKovalin InfosContact() override { return Infos ? *Infos : TFicheAProposDeUlvane::InfosContact(); }
};

TRef<IInformationApplication> Information(TypePaysDistribution APays)
{
  return NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo, TypeVersion{}, win64, APays);
}

TypeInfosKovalin Contact(const std::string& AAdresse1, const std::string& AAdresse2)
{
  TypeInfosKovalin i;
  i.Nom = "Société d'essai";
  i.Adresse1 = AAdresse1;
  i.Adresse2 = AAdresse2;
  i.Telephone = "01 02 03 04 05";
  i.Fax = "01 02 03 04 06";
  i.SiteWEB = "HTTP://WWW.exemple.fr";
  i.AdresseMailSAV[static_cast<std::size_t>(PKV_MIRELTO)] = "sav@exemple.fr";
  return i;
}

std::unique_ptr<TFicheEssai> Fiche(TypePaysDistribution APays, std::optional<TypeInfosKovalin> AInfos = {})
{
  auto f = std::make_unique<TFicheEssai>(nullptr);
  f->Infos = std::move(AInfos);
  f->Initialiser(Information(APays).get());
  f->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  return f;
}

QPoint Dans(const QWidget* AWidget, const QWidget* AForme, QPoint APoint = {})
{
  return AWidget->mapTo(AForme, APoint);
}

class AProposDe : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    const std::string script = Chemin("ouvreur.sh");
    Ecrire(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Chemin("journal") + "'\nexit 0\n");
    ::chmod(script.c_str(), 0755);
    DefinirProgrammeOuverture(script);
  }
  void TearDown() override
  {
    DefinirProgrammeOuverture({});
    EnvironnementIsole::TearDown();
  }
};
}  // namespace fiche_a_propos_test

using namespace fiche_a_propos_test;

TEST_F(AProposDe, DrapeauSelonLePays)
{
  auto france = Fiche(FRANCE);
  EXPECT_TRUE(france->ImageFlagPays()->isHidden());
  ASSERT_FALSE(france->Image1()->isHidden()) << "the console's header picture";

  auto italie = Fiche(ITALIE);
  QLabel* drapeau = italie->ImageFlagPays();
  ASSERT_FALSE(drapeau->isHidden());
  // At the header's top right: 2 pixels inside the picture's corner.
  QLabel* bandeau = italie->Image1();
  const auto largeurImage = static_cast<std::int32_t>(bandeau->pixmap().deviceIndependentSize().width());
  const std::int32_t droiteImage = bandeau->width() - (bandeau->width() - largeurImage + 1) / 2;
  EXPECT_EQ(drapeau->y(), bandeau->y() + 2);
  EXPECT_EQ(drapeau->x() + drapeau->width(), droiteImage - 2);
  // Probes: the Italian green at the flag's left, red at its right, over the header.
  const QImage image = italie->grab().toImage();
  const QPoint coin = Dans(drapeau, italie.get());
  // The grab is in device pixels.
  const double r = image.devicePixelRatio();
  const QColor gauche = image.pixelColor((coin + QPoint(2, drapeau->height() / 2)) * r);
  const QColor droite = image.pixelColor((coin + QPoint(drapeau->width() - 3, drapeau->height() / 2)) * r);
  EXPECT_LT(gauche.red(), 60);
  EXPECT_GT(gauche.green(), 110);
  EXPECT_GT(droite.red(), 170);
  EXPECT_LT(droite.green(), 60);
}

TEST_F(AProposDe, AdressesVidesMasqueesEtLignesRemontees)
{
  auto pleine = Fiche(FRANCE, Contact("1 rue de l'Essai", "75000 Paris"));
  const std::int32_t hauteur1 = pleine->LabelAdresse1()->height();
  const std::int32_t hauteur2 = pleine->LabelAdresse2()->height();
  const std::int32_t topTelephone = pleine->LabelLigne(0)->y();
  const std::int32_t topAdresse2 = pleine->LabelAdresse2()->y();
  EXPECT_FALSE(pleine->LabelAdresse1()->isHidden());
  EXPECT_FALSE(pleine->LabelAdresse2()->isHidden());

  struct
  {
    const char* Adresse1;
    const char* Adresse2;
    bool Visible1, Visible2;
    std::int32_t Remontee, RemonteeAdresse2;
  } cas[] = {
      {"  ", "\t", false, false, hauteur1 + hauteur2, hauteur1},
      {"", "75000 Paris", false, true, hauteur1, hauteur1},
      {"1 rue de l'Essai", " ", true, false, hauteur2, 0},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(std::string(c.Adresse1) + "|" + c.Adresse2);
    auto f = Fiche(FRANCE, Contact(c.Adresse1, c.Adresse2));
    EXPECT_EQ(!f->LabelAdresse1()->isHidden(), c.Visible1);
    EXPECT_EQ(!f->LabelAdresse2()->isHidden(), c.Visible2);
    EXPECT_EQ(f->LabelAdresse2()->y(), topAdresse2 - c.RemonteeAdresse2);
    for (std::size_t i = 0; i < 5; ++i)
    {
      EXPECT_EQ(f->LabelLigne(i)->y(), topTelephone + static_cast<std::int32_t>(i) * (pleine->LabelLigne(1)->y() - topTelephone) - c.Remontee);
      EXPECT_EQ(f->ValeurLigne(i)->y(), f->LabelLigne(i)->y());
    }
    // The form is shorter by as much.
    EXPECT_EQ(f->height(), pleine->height() - c.Remontee);
  }
}

TEST_F(AProposDe, AdressesWebEtLargeur)
{
  struct
  {
    const char* Adresse;
    const char* Montree;
  } adresses[] = {{"http://www.exemple.fr", "www.exemple.fr"},
                  {"HTTP://WWW.exemple.fr", "www.exemple.fr"},
                  {"Http://Www.a.fr http://www.b.fr", "www.a.fr www.b.fr"},
                  {"https://www.exemple.fr", "https://www.exemple.fr"},
                  {"exemple.fr", "exemple.fr"}};
  for (const auto& a : adresses) EXPECT_EQ(TFicheAProposDe::RaccourcirAdresseWeb(a.Adresse), a.Montree) << a.Adresse;

  const std::int32_t m = ScaleToDPI(TFicheAProposDe::Marge);
  const std::int32_t g = ScaleToDPI(TFicheAProposDe::Ecart);
  auto courte = Fiche(FRANCE, Contact("a", "b"));
  EXPECT_EQ(courte->LabelWeb()->Caption(), "www.exemple.fr");
  EXPECT_EQ(courte->LabelEMail()->Caption(), "sav@exemple.fr");
  EXPECT_EQ(courte->LargeurContenu(), ScaleToDPI(TFicheAProposDe::LargeurContenuMin));
  EXPECT_EQ(courte->width(), courte->LargeurContenu() + 2 * m);
  // Every value, the credits link included, at the caption column's width plus the gap.
  const std::int32_t c = courte->LabelLigne(0)->width();
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(courte->ValeurLigne(i)->x(), c + g) << i;
  EXPECT_EQ(courte->LabelLigne(4)->Caption(), "");
  EXPECT_EQ(courte->LabelWebML()->Caption(), "Crédits aux composants Open Source");

  // A long value widens the whole form so that the value column fits.
  TypeInfosKovalin longue = Contact("a", "b");
  longue.SiteWEB = "https://www.un-site-web-dont-l-adresse-est-vraiment-tres-longue-pour-essayer.exemple.fr/contact";
  auto large = Fiche(FRANCE, longue);
  EXPECT_GT(large->LargeurContenu(), courte->LargeurContenu());
  const QPoint finValeur = Dans(large->LabelWeb(), large.get(), QPoint(large->LabelWeb()->width(), 0));
  EXPECT_LE(finValeur.x(), large->width() - m);
  EXPECT_EQ(large->width(), large->LargeurContenu() + 2 * m);
  // The close button at the right margin.
  EXPECT_EQ(Dans(large->BtnFermer(), large.get()).x() + large->BtnFermer()->width(), large->width() - m);
}

TEST_F(AProposDe, LiensVersLOuvreur)
{
  auto f = Fiche(FRANCE, Contact("a", "b"));
  QTest::mouseClick(f->LabelWeb(), Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseClick(f->LabelEMail(), Qt::LeftButton, {}, QPoint(3, 3));
  // The web label shows the address shortened, without its scheme; a click opens it as the
  // contact record gives it.
  EXPECT_EQ(Lire(Chemin("journal")), "HTTP://WWW.exemple.fr\nmailto:sav@exemple.fr\n");
}

TEST_F(AProposDe, FermerEtEchap)
{
  auto f = std::make_unique<TFicheAProposDeUlvane>(nullptr);
  f->Initialiser(Information(BELGIQUE).get());
  EXPECT_EQ(f->Caption(), "À propos");
  EXPECT_EQ(f->BtnFermer()->Caption(), "Fermer");
  bool focus = false;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
    focus = f->focusWidget() == f->BtnFermer();
    QTest::keyClick(f.get(), Qt::Key_Escape);
  });
  EXPECT_EQ(f->ShowModal(), mrCancel);
  EXPECT_TRUE(focus);

  auto g = std::make_unique<TFicheAProposDeUlvane>(nullptr);
  g->Initialiser(Information(FRANCE).get());
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowActive(g.get()));
    g->BtnFermer()->click();
  });
  EXPECT_EQ(g->ShowModal(), mrCancel);
}

// At every scale the box lays itself out whole: no scroll bar, the product icon inside its
// panel at the left of the name, the pictures at the screen's density; on a dense screen
// the header holds more detail than its 1x picture enlarged.
TEST_F(AProposDe, DisposeeAChaqueEchelle)
{
  auto f = Fiche(ITALIE);
  EXPECT_TRUE(!f->BarreHorizontale() || f->BarreHorizontale()->isHidden());
  EXPECT_TRUE(!f->BarreVerticale() || f->BarreVerticale()->isHidden());
  const QRect icone = f->ImageIconeProduit()->geometry();
  EXPECT_TRUE(f->PanelCopyRight()->rect().contains(icone)) << icone.height() << " dans " << f->PanelCopyRight()->height();
  EXPECT_LT(icone.right(), f->LabelNomApplication()->x());
  EXPECT_EQ(icone.size(), QSize(ScaleToDPI(32), ScaleToDPI(32)));
  const double ratio = f->devicePixelRatioF();
  for (const QLabel* image : {f->Image1(), f->ImageIconeProduit(), f->ImageFlagPays()})
  {
    EXPECT_EQ(image->pixmap().devicePixelRatio(), ratio) << image->objectName().toStdString();
    EXPECT_EQ(image->pixmap().deviceIndependentSize().toSize(), image->size()) << image->objectName().toStdString();
  }
  if (ratio != 2) return;
  // The header shows the dense picture's pixels, finer than the 1x one's enlarged.
  const QImage entete = f->Image1()->grab().toImage();
  const QImage dense(":/images/BandeauAProposDe@2x"), simple(":/images/BandeauAProposDe");
  ASSERT_FALSE(dense.isNull());
  const QImage agrandie = simple.scaled(entete.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_LT(sondes_image::EcartMoyen(entete, dense), 2.0);
  EXPECT_GT(sondes_image::DetailFin(entete), 3 * sondes_image::DetailFin(agrandie) / 2);
}
