/*
 * Exercises the title band of a form: its height by level, the sharing of its width between title,
 * buttons and the controls of three zones, its help button, its fold-out panel and its colours.
 * Most tests build a TFormeTitre, fill the band, call Disposer() so that positions are settled,
 * then read the geometry. Expected sizes are given at 96 DPI and scaled by A96, while colours are
 * read from a grab of the widget.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <memory>

#include "console/framework/I_MonsieurFiche.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A help-message service that records what it is asked.
class TMonsieurFicheTest : public TObjetInterfacable, public virtual IMonsieurFiche
{
  KV_CLASSE(TMonsieurFicheTest, TObjetInterfacable)
  KV_INTERFACES(IMonsieurFiche)
  TMonsieurFicheTest() : TObjetInterfacable(true) {}
  std::int32_t Afficher(const std::string& ANom) override { return AfficherMessage(ANom); }
  std::string GetTitre(const std::string& ANom) override { return GetTitreMessage(ANom); }
  std::int32_t AfficherMessage(const std::string& ANom) override
  {
    Montres.push_back(ANom);
    return 1;
  }
  std::string GetTitreMessage(const std::string& ANom) override { return "Titre de " + ANom; }
  // Names in the order they were shown; asking for a title adds nothing here.
  std::vector<std::string> Montres;
};
KV_CLASSE_IMPL(TMonsieurFicheTest)

std::int32_t A96(const QWidget& AWidget, std::int32_t AValeur)
{
  // Rounds to the nearest pixel: at 120 DPI, 22 gives 27.5 and so 28, and 4 gives 5.
  return static_cast<std::int32_t>(std::lround(AValeur * AWidget.logicalDpiY() / 96.0));
}

// AX and AY are logical coordinates, while the grabbed image is in device pixels: at a ratio of 2,
// (2, 2) reads pixel (4, 4). The mask drops the alpha byte, leaving 0xRRGGBB.
std::uint32_t PixelTitre(QWidget& AWidget, int AX, int AY)
{
  const QImage image = AWidget.grab().toImage();
  const qreal r = image.devicePixelRatio();
  return image.pixel(static_cast<int>(AX * r), static_cast<int>(AY * r)) & 0xFFFFFF;
}

// Forme is declared before Titre because members are built in that order and the panel's
// constructor receives the form.
struct TFormeTitre
{
  TKVSkinForm Forme;
  TKVPanelTitre* Titre = new TKVPanelTitre(&Forme);
  TFormeTitre(int ALargeur = 400)
  {
    Titre->SetAlign(alTop);
    Forme.show();
    // Shown, the base form takes a minimal size (100 at 96 DPI): lifted, so that narrow
    // bands can be tried.
    Forme.SetConstraints(TSizeConstraints{});
    Forme.setMinimumSize(0, 0);
    Forme.resize(ALargeur, 200);
  }
  // Renders the band into a picture that is thrown away. Tests call it after changing the contents
  // and before reading widths, positions or RectTitre().
  void Disposer() { Titre->grab(); }
};

// The widget has no parent yet: it belongs to the caller until a panel accepts it.
QWidget* ControleLarge(int ALargeur)
{
  auto* w = new QLineEdit();
  w->resize(ALargeur, 18);
  return w;
}
}  // namespace

TEST(PanelTitre, HauteursSelonNiveau)
{
  TFormeTitre f;
  EXPECT_EQ(f.Titre->height(), A96(*f.Titre, 22) + A96(*f.Titre, 4));
  // The 40 asked for is ignored at this level: the band stays at 22 + 4, each part scaled by
  // itself.
  f.Titre->SetBounds(0, 0, 400, 40);
  EXPECT_EQ(f.Titre->height(), A96(*f.Titre, 22) + A96(*f.Titre, 4));
  for (TypeTitre n : {TT_Secondaire, TT_SecondaireSkin, TT_PiedDePage})
  {
    f.Titre->SetNiveauTitre(n);
    EXPECT_EQ(f.Titre->height(), A96(*f.Titre, 22)) << int(n);
  }
  // This level, unlike the ones above, keeps the height it is given.
  f.Titre->SetNiveauTitre(TT_CommandesApplication);
  f.Titre->SetBounds(0, 0, 400, 40);
  EXPECT_EQ(f.Titre->height(), 40);
}

TEST(PanelTitre, PasDePlacePourLesZones)
{
  // Three buttons and a control 50 wide cannot fit in 60: the control goes down to zero and the
  // title gets an empty rectangle.
  TFormeTitre f(60);
  f.Titre->SetCaption("Connexions");
  for (auto b : {TKVPanelTitre::btConfiguration, TKVPanelTitre::btAide, TKVPanelTitre::btPunaise})
    f.Titre->SetBouton(b, true);
  QWidget* zone = ControleLarge(50);
  f.Titre->AjouterControle(zone, 0, 4);
  f.Disposer();
  EXPECT_EQ(zone->width(), 0);
  EXPECT_TRUE(f.Titre->RectTitre().IsEmpty());
}

TEST(PanelTitre, RetrecissementEpargneLesBoutonsPlats)
{
  // The contents ask for 200 + 24 + 200 = 424 in a band of 300. The two edits give way equally
  // although they sit in different zones, and nothing is left for the title.
  TFormeTitre f(300);
  f.Titre->SetCaption("Journal");
  QWidget* a = ControleLarge(200);
  QWidget* b = ControleLarge(200);
  auto* bouton = new TKVFlatBoutonImage();
  bouton->SetPicto(0xF013, clBlack);
  bouton->resize(24, 24);
  f.Titre->AjouterControle(a, 0, 0);
  f.Titre->AjouterControle(bouton, 0, 0);
  f.Titre->AjouterControle(b, 1, 0);
  f.Disposer();
  const int largeurBouton = bouton->width();
  EXPECT_LT(a->width(), 200);
  EXPECT_EQ(a->width(), b->width());
  EXPECT_EQ(bouton->width(), largeurBouton);
  EXPECT_TRUE(f.Titre->RectTitre().IsEmpty());
}

TEST(PanelTitre, SeparateursEtTitre)
{
  // The left zone receives separator, a, two separators, b, separator. Those at the ends and the
  // second of the pair separate nothing and are hidden, which leaves the one between a and b.
  TFormeTitre f(500);
  f.Titre->SetCaption("Sécurité");
  TTitleSep* premier = f.Titre->AjouterSeparateur(0);
  QWidget* a = ControleLarge(40);
  f.Titre->AjouterControle(a, 0, 4);
  TTitleSep* double1 = f.Titre->AjouterSeparateur(0);
  TTitleSep* double2 = f.Titre->AjouterSeparateur(0);
  QWidget* b = ControleLarge(40);
  f.Titre->AjouterControle(b, 0, 4);
  TTitleSep* dernier = f.Titre->AjouterSeparateur(0);
  // The number is the position in the zone, counted from 0 with controls included: five items come
  // before this one.
  EXPECT_EQ(dernier->Name(), "Sep5");
  f.Disposer();
  EXPECT_TRUE(premier->isHidden());
  EXPECT_FALSE(double1->isHidden());
  EXPECT_TRUE(double2->isHidden());
  EXPECT_TRUE(dernier->isHidden());
  EXPECT_FALSE(f.Titre->RectTitre().IsEmpty());
  // The title comes first, then the left zone.
  EXPECT_GE(a->x(), f.Titre->RectTitre().Right);
  // A control already placed is refused with -1, even for another zone. So is a zone number
  // outside 0 to 2, and the refused widget then stays the test's to free.
  EXPECT_EQ(f.Titre->AjouterControle(a, 1, 0), -1);
  const std::unique_ptr<QWidget> refuse(ControleLarge(5));
  EXPECT_EQ(f.Titre->AjouterControle(refuse.get(), 3, 0), -1);
}

TEST(PanelTitre, OrdreDeTabulation)
{
  TFormeTitre f(600);
  QWidget* g = ControleLarge(40);
  QWidget* d1 = ControleLarge(40);
  QWidget* d2 = ControleLarge(40);
  QWidget* m = ControleLarge(40);
  f.Titre->AjouterControle(g, 0, 4);
  f.Titre->AjouterControle(d1, 1, 4);
  f.Titre->AjouterControle(d2, 1, 4);
  f.Titre->AjouterControle(m, 2, 4);
  f.Disposer();
  // Tab follows the screen from left to right, not the order of adding: left zone, zone 2, then
  // the right zone, where d2 stands left of d1.
  EXPECT_EQ(g->nextInFocusChain(), m);
  EXPECT_EQ(m->nextInFocusChain(), d2);
  EXPECT_EQ(d2->nextInFocusChain(), d1);
  // The right zone from its right edge leftwards.
  EXPECT_GT(d1->x(), d2->x());
}

TEST(PanelTitre, BoutonBasculeCoursPuisEvenement)
{
  TFormeTitre f;
  f.Forme.activateWindow();
  QApplication::setActiveWindow(&f.Forme);
  f.Titre->SetBouton(TKVPanelTitre::btBasculeCours, true);
  // Starts true, so that it can only become false if the handler runs and finds the state already
  // switched.
  bool vu = true;
  f.Titre->OnBasculeCoursClick = [&](TObject*) { vu = f.Titre->AfficherCoursSelection(); };
  f.Disposer();
  TKVBoutonTitre* b = f.Titre->Bouton(TKVPanelTitre::btBasculeCours);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_FALSE(vu);
  EXPECT_FALSE(f.Titre->AfficherCoursSelection());
  EXPECT_TRUE(b->GetDown());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(f.Titre->AfficherCoursSelection());
  EXPECT_FALSE(b->GetDown());
}

TEST(PanelTitre, AideParLeServiceDeMessages)
{
  TFormeTitre f;
  int aides = 0;
  f.Titre->OnAideClick = [&](TObject*) { ++aides; };
  f.Titre->SetBouton(TKVPanelTitre::btAide, true);
  f.Titre->Bouton(TKVPanelTitre::btAide)->Click();
  EXPECT_EQ(aides, 1);

  // With an identifier set, the button asks the registered service and no longer calls
  // OnAideClick, so aides stays at 1.
  TRef<TMonsieurFicheTest> service = NouveauRef<TMonsieurFicheTest>();
  TSingletonDictionnaireExtensions::AjouterExtension(IMonsieurFiche::IID, static_cast<IMonsieurFiche*>(service.get()));
  f.Titre->SetIdentifiantAide("AideConnexion");
  EXPECT_EQ(f.Titre->Bouton(TKVPanelTitre::btAide)->Hint(), "Titre de AideConnexion");
  f.Titre->Bouton(TKVPanelTitre::btAide)->Click();
  // The registry outlives this test: the service is withdrawn before it goes out of scope.
  TSingletonDictionnaireExtensions::SupprimerExtension(IMonsieurFiche::IID);
  EXPECT_EQ(service->Montres, std::vector<std::string>{"AideConnexion"});
  EXPECT_EQ(aides, 1);
}

TEST(PanelTitre, VoletDeployable)
{
  TFormeTitre f;
  auto* volet = new TKVSkinPanel(&f.Forme);
  volet->resize(400, 60);
  volet->SetAlign(alTop);
  // A panel of another parent is refused, and no unfolding button is created for it.
  QWidget ailleurs;
  auto* etranger = new TKVSkinPanel(&ailleurs);
  f.Titre->SetExpandControl(etranger);
  EXPECT_EQ(f.Titre->ExpandControl(), nullptr);
  EXPECT_EQ(f.Titre->BoutonDeploiement(), nullptr);
  f.Titre->SetExpandControl(volet);
  ASSERT_NE(f.Titre->BoutonDeploiement(), nullptr);
  EXPECT_TRUE(f.Titre->Expanded());
  EXPECT_EQ(volet->y(), f.Titre->y() + f.Titre->height());
  int replis = 0;
  f.Titre->OnCollapse = [&](TObject*) { ++replis; };
  f.Titre->SetExpanded(false);
  EXPECT_TRUE(volet->isHidden());
  EXPECT_EQ(replis, 1);
  // A second title panel of the same parent cannot take the same control.
  auto* autre = new TKVPanelTitre(&f.Forme);
  autre->SetExpandControl(volet);
  EXPECT_EQ(autre->ExpandControl(), nullptr);
}

TEST(PanelTitre, CouleursEtTraitDuSecondaire)
{
  TFormeTitre f;
  EXPECT_EQ(PixelTitre(*f.Titre, 2, 2), 0xD9DBDCu);
  f.Titre->SetNiveauTitre(TT_Secondaire);
  const TColor trait = ColorToRGB(CouleurTrait());
  const std::uint32_t bas = PixelTitre(*f.Titre, 100, f.Titre->height() - 1);
  // TColor holds red in its low byte and the image holds it in the high one, so the two are
  // swapped: 0x112233 becomes 0x332211.
  EXPECT_EQ(bas, ((trait & 0xFF) << 16) | (trait & 0xFF00) | ((trait >> 16) & 0xFF));
  EXPECT_NE(PixelTitre(*f.Titre, 100, f.Titre->height() - 3), bas);
}

TEST(PanelTitre, TitreCoupeDonneUnIndiceMarque)
{
  TFormeTitre f(260);
  f.Titre->SetCaption("Un titre bien trop long pour la place qui lui reste");
  QWidget* z = ControleLarge(120);
  f.Titre->AjouterControle(z, 1, 0);
  f.Disposer();
  const TRect r = f.Titre->RectTitre();
  ASSERT_FALSE(r.IsEmpty());
  // The point must lie inside the title's rectangle. A cut caption gives its full text as marked
  // HTML; one that fits, as below, gives an empty hint.
  const std::string indice = f.Titre->HintTitre(QPoint(r.Left + 2, 5));
  ASSERT_TRUE(IsKovalinHtml(indice));
  std::int32_t n = 0;
  EXPECT_EQ(ExtractKovalinHtml(indice, n, 0),
            "<div style=\"font-weight: bold\">Un titre bien trop long pour la place qui lui reste</div>");
  f.Titre->SetCaption("Court");
  f.Disposer();
  EXPECT_EQ(f.Titre->HintTitre(QPoint(f.Titre->RectTitre().Left + 1, 5)), "");
}
