#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTimer>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/lists/KVSkinListe.h"
#include "console/printing/ImpressionDessin.h"
#include "console/printing/Imprimante.h"
#include "console/reports/preview/FicheApercuImp.h"
#include "console/reports/preview/FicheApercuImpConfiguration.h"
#include "console/shell/interfaces/PlacementFenetre.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Registre.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"
#include "tests/console/EnvironnementPlacement.h"
#include "tests/console/ServeurCupsEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tools/rapport_test/RapportTest.h"

namespace apercu_imp_test
{
// A report whose preview pages are generated, released at the end.
struct ApercuImp_Rapport
{
  explicit ApercuImp_Rapport(std::unique_ptr<TRapport> ARapport) : Rapport(std::move(ARapport))
  {
    Rapport->LancerApercu();
  }
  ~ApercuImp_Rapport() { Rapport->LibererApercu(); }
  std::unique_ptr<TRapport> Rapport;
};

// The preview of a report, shown (not modal) at a known size.
struct ApercuImp_Fiche
{
  explicit ApercuImp_Fiche(TRapport* ARapport, TypeCibleRapport AType = impCiblePDF, QSize ATaille = {700, 600})
  {
    Fiche.SetRapport(ARapport);
    Fiche.SetTypeCible(AType);
    Fiche.show();
    Fiche.resize(ATaille);
    QApplication::processEvents();
    Fiche.AfficherPage(std::max(Fiche.PageCourante(), 1), true);
  }
  ~ApercuImp_Fiche() { Fiche.hide(); }
  TFicheApercuImp Fiche;
};

QColor ApercuImp_Pixel(const TFicheApercuImp& AFiche, int AX, int AY)
{
  const QImage& i = AFiche.Image1()->Image();
  const double r = i.devicePixelRatio();
  return i.pixelColor(static_cast<int>(AX * r), static_cast<int>(AY * r));
}

// Silver pixels on the top side of the envelope frame (105 to 209 mm across, 39 mm down
// from the bitmap's corner at the preview's zoom), in hundredths of that side's length.
int ApercuImp_PixelsCadre(const TFicheApercuImp& AFiche)
{
  const QImage& i = AFiche.Image1()->Image();
  const TConvertisseurUnitesImp c(ghcEcran);
  const double z = AFiche.Zoom() / 100.0;
  const int gauche = c.MillimetresEnPixelsEcranX(105 * z), droite = c.MillimetresEnPixelsEcranX(209 * z);
  const int haut = c.MillimetresEnPixelsEcranY(39 * z);
  const QColor argent = EnQColor(ApercuImp_Argent);
  int n = 0;
  for (int x = gauche; x < droite; ++x)
    if (i.pixelColor(x, haut) == argent) ++n;
  return droite > gauche ? n * 100 / (droite - gauche) : 0;
}

class TMessagesApercu : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_INTERFACES(IGestionMessageSimple)
public:
  using Heritee = TObjetInterfacable;
  explicit TMessagesApercu(std::vector<std::string>& AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string& ATitre, std::uint8_t, std::uint16_t,
                               void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    FJournal.push_back(ATitre + "|" + AMessage);
    return 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }

private:
  std::vector<std::string>& FJournal;
};
}  // namespace apercu_imp_test

using namespace apercu_imp_test;

TEST(FicheApercuImp, TitresEtBoutonSelonLaCible)
{
  struct Cas
  {
    TypeCibleRapport Type;
    std::string Titre, Bouton;
  } cas[] = {{impCibleImprimante, "Aperçu avant impression", "Imprimer"},
             {impCibleMail, "Aperçu avant impression", "Imprimer/Mailer"},
             {impCiblePDF, "Aperçu avant génération", "Générer"},
             {impCiblePublication, "Aperçu avant génération", "Générer"},
             {impCibleMaileva, "Aperçu avant génération", "Envoyer"}};
  for (const Cas& c : cas)
  {
    TFicheApercuImp f;
    f.SetTypeCible(c.Type);
    EXPECT_EQ(f.Caption(), c.Titre) << c.Bouton;
    EXPECT_EQ(f.BoutonImprimer()->Caption(), c.Bouton);
  }
  // Other kinds leave both as they were.
  TFicheApercuImp f;
  f.SetTypeCible(impCiblePDF);
  f.SetTypeCible(impCibleICAL);
  EXPECT_EQ(f.Caption(), "Aperçu avant génération");
  EXPECT_EQ(f.BoutonImprimer()->Caption(), "Générer");
}

TEST(FicheApercuImp, SansRapportUnMessageEtFaux)
{
  std::vector<std::string> messages;
  TSingletonDictionnaireExtensions::AjouterExtension(
      IPileGestionMessageSimple::IID,
      TRef<IPileGestionMessageSimple>(
          NouveauRef<TPileGestionMessageSimple>(NouveauRef<TMessagesApercu>(messages).get()).get()));
  TFicheApercuImp f;
  f.SetRapport(nullptr);
  EXPECT_FALSE(f.AfficherApercu());
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Aperçu impossible|Impossible d'afficher l'aperçu, une erreur s'est produite.");
  EXPECT_FALSE(f.isVisible());
}

// Steps of 20 held between 20 and 240; the buttons follow the zoom.
TEST(FicheApercuImp, PasDeZoomEtLimites)
{
  ApercuImp_Rapport r(rapport_test::CreerRapportPages(1, 2));
  ApercuImp_Fiche a(r.Rapport.get());
  TFicheApercuImp& f = a.Fiche;
  struct Cas
  {
    TypeZoom Depart;
    bool Plus;
    TypeZoom Attendu;
  } cas[] = {{220, true, 240}, {230, true, 240}, {100, true, 120}, {39, false, 20},
             {40, false, 20},  {60, false, 40},  {20, false, 20},  {240, true, 240}};
  for (const Cas& c : cas)
  {
    f.SetZoom(c.Depart);
    (c.Plus ? f.BoutonZoomPlus() : f.BoutonZoomMoins())->Click();
    EXPECT_EQ(f.Zoom(), c.Attendu) << int(c.Depart) << (c.Plus ? " +" : " -");
    EXPECT_EQ(static_cast<int>(f.EditZoom()->GetValue()), c.Attendu);
  }
  struct Etat
  {
    TypeZoom Zoom;
    bool Plus, Moins;
  } etats[] = {{220, true, true}, {221, false, true}, {240, false, true}, {40, true, true}, {39, true, false}, {20, true, false}};
  for (const Etat& e : etats)
  {
    f.SetZoom(e.Zoom);
    f.AfficherPage(1, false);
    EXPECT_EQ(f.BoutonZoomPlus()->isEnabled(), e.Plus) << int(e.Zoom);
    EXPECT_EQ(f.BoutonZoomMoins()->isEnabled(), e.Moins) << int(e.Zoom);
  }
  // Typed in the edit: the zoom follows, the mode buttons are released.
  f.BoutonZoom100()->Click();
  EXPECT_TRUE(f.BoutonZoom100()->GetDown());
  f.EditZoom()->SetValue(75);
  EXPECT_EQ(f.Zoom(), 75);
  EXPECT_FALSE(f.BoutonZoom100()->GetDown());
  // At a larger zoom the page image grows in proportion.
  f.SetZoom(50);
  f.AfficherPage(1, false);
  const int l50 = f.RectPage().width();
  f.SetZoom(100);
  f.AfficherPage(1, false);
  EXPECT_NEAR(f.RectPage().width(), 2 * l50, 2);
}

// The fitted zoom is the largest that keeps the page inside the view; the width zoom fits
// the width only.
TEST(FicheApercuImp, ZoomAjusteEtLargeur)
{
  for (const TPrinterOrientation o : {poPortrait, poLandscape})
  {
    ApercuImp_Rapport r(rapport_test::CreerRapportPages(1, 1, o));
    ApercuImp_Fiche a(r.Rapport.get(), impCiblePDF, {760, 560});
    TFicheApercuImp& f = a.Fiche;
    f.BoutonZoomAjuste()->Click();
    EXPECT_TRUE(f.BoutonZoomAjuste()->GetDown());
    const QSize vue = f.SBApercu()->viewport()->size();
    const TypeZoom ajuste = f.Zoom();
    EXPECT_GT(ajuste, 20);
    EXPECT_LE(f.RectPage().width(), vue.width()) << int(o);
    EXPECT_LE(f.RectPage().height(), vue.height()) << int(o);
    // Three steps more would not fit on one axis.
    f.SetZoom(static_cast<TypeZoom>(ajuste + 3));
    f.AfficherPage(1, false);
    EXPECT_TRUE(f.RectPage().width() > vue.width() - 3 || f.RectPage().height() > vue.height() - 3) << int(o);
    f.BoutonZoomLargeur()->Click();
    EXPECT_TRUE(f.BoutonZoomLargeur()->GetDown());
    EXPECT_FALSE(f.BoutonZoomAjuste()->GetDown());
    EXPECT_GE(f.Zoom(), ajuste);
    EXPECT_LE(f.RectPage().width(), vue.width());
    EXPECT_GT(f.RectPage().width(), vue.width() - 40);
  }
}

TEST(FicheApercuImp, NavigationEntreLesPages)
{
  ApercuImp_Rapport r(rapport_test::CreerRapportPages(1, 3));
  ApercuImp_Fiche a(r.Rapport.get());
  TFicheApercuImp& f = a.Fiche;
  ASSERT_EQ(r.Rapport->NombrePagesApercu(), 3);
  auto etat = [&] {
    return std::to_string(f.PageCourante()) + (f.BoutonPremierePage()->isEnabled() ? "P" : "-") +
           (f.BoutonPagePrec()->isEnabled() ? "p" : "-") + (f.BoutonPageSuiv()->isEnabled() ? "s" : "-") +
           (f.BoutonDernierePage()->isEnabled() ? "D" : "-") + std::to_string(static_cast<int>(f.EditPage()->GetValue()));
  };
  EXPECT_EQ(etat(), "1--sD1");
  f.BoutonPageSuiv()->Click();
  EXPECT_EQ(etat(), "2PpsD2");
  f.BoutonDernierePage()->Click();
  EXPECT_EQ(etat(), "3Pp--3");
  f.BoutonPageSuivClick();
  EXPECT_EQ(etat(), "3Pp--3");
  f.BoutonPagePrec()->Click();
  EXPECT_EQ(etat(), "2PpsD2");
  f.BoutonPremierePage()->Click();
  EXPECT_EQ(etat(), "1--sD1");
  f.BoutonPagePrecClick();
  EXPECT_EQ(f.PageCourante(), 1);
  f.EditPage()->SetValue(3);
  EXPECT_EQ(f.PageCourante(), 3);
  // Outside the pages nothing changes.
  f.AfficherPage(0, true);
  f.AfficherPage(4, true);
  EXPECT_EQ(f.PageCourante(), 3);
  EXPECT_EQ(f.EditPage()->MaxValue(), 3);

  // One page: the four buttons are off.
  ApercuImp_Rapport r1(rapport_test::CreerRapportPages(1, 1));
  ApercuImp_Fiche a1(r1.Rapport.get());
  for (TKVFlatBoutonImage* b : {a1.Fiche.BoutonPremierePage(), a1.Fiche.BoutonPagePrec(), a1.Fiche.BoutonPageSuiv(),
                                a1.Fiche.BoutonDernierePage()})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

// The bitmap's border is the neutral grey, the paper the window colour, the page drawn.
TEST(FicheApercuImp, BordureGriseEtPapier)
{
  ApercuImp_Rapport r(rapport_test::CreerRapportPages(1, 1));
  ApercuImp_Fiche a(r.Rapport.get());
  TFicheApercuImp& f = a.Fiche;
  f.SetZoom(60);
  f.AfficherPage(1, false);
  const QColor gris(0xD9, 0xDB, 0xDC);
  const QRect papier = f.RectPapier();

  EXPECT_EQ(ApercuImp_Pixel(f, 2, 2), gris);
  EXPECT_EQ(ApercuImp_Pixel(f, papier.left() - 2, papier.center().y()), gris);
  EXPECT_EQ(ApercuImp_Pixel(f, papier.right() + 3, papier.center().y()), gris);
  EXPECT_EQ(ApercuImp_Pixel(f, papier.center().x(), papier.bottom() + 3), gris);
  EXPECT_EQ(ApercuImp_Pixel(f, papier.left() + 1, papier.top() + 1), QColor(Qt::white));
  // The sample page's frame is drawn in black somewhere inside the page.
  const QImage& i = f.Image1()->Image();
  int sombres = 0;
  for (int y = f.RectPage().top(); y <= f.RectPage().bottom(); ++y)
    if (qGray(i.pixel(f.RectPage().center().x(), y)) < 80) ++sombres;
  EXPECT_GT(sombres, 0);
  EXPECT_EQ(f.Image1()->width(), papier.right() + 1 + ScaleToDPI(10));
}

// The envelope frame on the first page of a letter of at most five sheets, in portrait.
TEST(FicheApercuImp, CadreEnveloppeCinqFeuilletsOuiSixNon)
{
  ApercuImp_Rapport r(rapport_test::CreerRapportCourrier({5, 6, 1}));
  ApercuImp_Fiche a(r.Rapport.get(), impCibleMaileva, {700, 900});
  TFicheApercuImp& f = a.Fiche;
  ASSERT_EQ(r.Rapport->NombrePagesApercu(), 12);
  struct Cas
  {
    std::int32_t Page;
    bool Cadre;
  } cas[] = {{1, true}, {2, false}, {5, false}, {6, false}, {7, false}, {12, true}};
  for (const Cas& c : cas)
  {
    f.AfficherPage(c.Page, false);
    if (c.Cadre)
      EXPECT_GT(ApercuImp_PixelsCadre(f), 30) << c.Page;
    else
      EXPECT_LT(ApercuImp_PixelsCadre(f), 5) << c.Page;
  }
  // At another zoom the frame follows.
  f.SetZoom(140);
  f.AfficherPage(1, false);
  EXPECT_GT(ApercuImp_PixelsCadre(f), 30);
  // Recto-verso: six pages are three sheets, the frame is drawn.
  {
    ApercuImp_Rapport rv(rapport_test::CreerRapportCourrier({6}, poPortrait, true));
    ApercuImp_Fiche av(rv.Rapport.get(), impCibleMaileva, {700, 900});
    EXPECT_GT(ApercuImp_PixelsCadre(av.Fiche), 30);
  }
  // In landscape, or without the frame, none.
  ApercuImp_Rapport rp(rapport_test::CreerRapportCourrier({1}, poLandscape));
  ApercuImp_Fiche ap(rp.Rapport.get(), impCibleMaileva, {900, 700});
  EXPECT_LT(ApercuImp_PixelsCadre(ap.Fiche), 5);
  ApercuImp_Rapport rs(rapport_test::CreerRapportCourrier({1}));
  dynamic_cast<TCibleRapportCourrier*>(rs.Rapport->GetCibleRapport())->SetSansCadreEnveloppe(true);
  ApercuImp_Fiche as(rs.Rapport.get(), impCibleMaileva, {700, 900});
  EXPECT_LT(ApercuImp_PixelsCadre(as.Fiche), 5);
}

// Square cells, one per page; the current page framed in the highlight colour.
TEST(FicheApercuImp, Miniatures)
{
  ApercuImp_Rapport r(rapport_test::CreerRapportPages(2, 2));
  ApercuImp_Fiche a(r.Rapport.get());
  TFicheApercuImp& f = a.Fiche;
  TKVSkinListe& l = *f.ListeMiniatures();
  EXPECT_EQ(l.RowCount(), 4);
  EXPECT_EQ(l.DefaultRowHeight(), l.GetColWidths(0));
  EXPECT_GT(l.GetColWidths(0), l.width() / 2);
  f.BoutonPageSuiv()->Click();
  f.BoutonPageSuiv()->Click();
  EXPECT_EQ(l.GetLigneSelectionnee(1), 3);
  const QImage image = l.grab().toImage();
  const QColor surligne = EnQColor(clHighlight);
  // Row 3 (page 3) holds highlight pixels, row 1 none.
  auto compte = [&](int ARangee) {
    const int h = l.DefaultRowHeight();
    int n = 0;
    for (int y = ARangee * h; y < (ARangee + 1) * h && y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (std::abs(image.pixelColor(x, y).red() - surligne.red()) < 24 &&
            std::abs(image.pixelColor(x, y).green() - surligne.green()) < 24 &&
            std::abs(image.pixelColor(x, y).blue() - surligne.blue()) < 24)
          ++n;
    return n;
  };
  EXPECT_GT(compte(2), 20) << surligne.name().toStdString();
  EXPECT_EQ(compte(0), 0);
  // A thumbnail selected (as a click selects it) shows its page; the list is not rebuilt.
  l.ViderSelection();
  l.SelectionnerLigne(1);
  l.SelectionChangee();
  EXPECT_EQ(f.PageCourante(), 1);
  EXPECT_EQ(l.RowCount(), 4);
}

// Ctrl with the wheel zooms anywhere; over the thumbnails the wheel alone turns the pages.
TEST(FicheApercuImp, MoletteEtCtrl)
{
  ApercuImp_Rapport r(rapport_test::CreerRapportPages(1, 3));
  ApercuImp_Fiche a(r.Rapport.get());
  TFicheApercuImp& f = a.Fiche;
  auto molette = [&](QWidget* ACible, int ADelta, Qt::KeyboardModifiers AMod) {
    QWheelEvent e(QPointF(5, 5), ACible->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, ADelta), Qt::NoButton, AMod,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(ACible, &e);
  };
  f.SetZoom(100);
  molette(f.SBApercu()->viewport(), 120, Qt::ControlModifier);
  EXPECT_EQ(f.Zoom(), 120);
  molette(f.Image1(), -120, Qt::ControlModifier);
  EXPECT_EQ(f.Zoom(), 100);
  QWidget* grille = &f.ListeMiniatures()->Grille();
  molette(grille, -120, Qt::NoModifier);
  EXPECT_EQ(f.PageCourante(), 2);
  molette(grille, 120, Qt::NoModifier);
  EXPECT_EQ(f.PageCourante(), 1);
  molette(grille, 120, Qt::ControlModifier);
  EXPECT_EQ(f.PageCourante(), 1);
  EXPECT_EQ(f.Zoom(), 120);
  // The wheel alone over the page leaves zoom and page.
  molette(f.SBApercu()->viewport(), -120, Qt::NoModifier);
  EXPECT_EQ(f.Zoom(), 120);
  EXPECT_EQ(f.PageCourante(), 1);
  // Ctrl with the numeric pad's keys.
  QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  QApplication::sendEvent(f.SBApercu()->viewport(), &plus);
  EXPECT_EQ(f.Zoom(), 140);
  QKeyEvent moins(QEvent::KeyPress, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
  QApplication::sendEvent(f.ListeMiniatures(), &moins);
  EXPECT_EQ(f.Zoom(), 120);
  QKeyEvent sansPave(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier);
  QApplication::sendEvent(f.SBApercu()->viewport(), &sansPave);
  EXPECT_EQ(f.Zoom(), 120);
}

// The page-range dialog of a printer target: its answers become the preview's range and
// the copies of the target options.
TEST(FicheApercuImp, DialoguePagesEtCopies)
{
  // A printer of the test's own print service.
  serveur_cups_essai::TServeurCups cups;
  if (!cups.Demarre()) GTEST_SKIP() << "Pas de service d'impression privé : " << cups.Raison();
  ASSERT_TRUE(cups.AjouterQueue("KvApercu"));
  ASSERT_TRUE(TImprimante::Courante().Selectionner("KvApercu"));
  ApercuImp_Rapport r(rapport_test::CreerRapportImprimante(5));
  ApercuImp_Fiche a(r.Rapport.get(), impCibleImprimante);
  TFicheApercuImp& f = a.Fiche;
  f.AfficherPage(3, true);
  TFicheApercuImpConfiguration* vu = nullptr;
  TFicheApercuImp::SetObservateurConfiguration([&](TFicheApercuImpConfiguration* D) {
    vu = D;
    QTimer::singleShot(0, D, [D] {
      EXPECT_EQ(D->Document().NombrePage(), 5);
      EXPECT_EQ(D->Document().PageCourante(), 3);
      EXPECT_EQ(D->Document().NombreCopie(), 1);
      D->RadioBoutonPagesChoisies()->SetChecked(true);
      D->EditPremierePageImp()->setText("2");
      D->EditDernierePageImp()->setText("4");
      D->RadioBoutonPagesChoisiesClick();
      D->EditNombreCopies()->setText("3");
      D->EditNombreCopiesChange();
      D->BoutonFermer()->click();
    });
  });
  f.BoutonOutilImpressionClick();
  TFicheApercuImp::SetObservateurConfiguration(nullptr);
  ASSERT_NE(vu, nullptr);
  EXPECT_EQ(f.PremierePage(), 2);
  EXPECT_EQ(f.DernierePage(), 4);
  EXPECT_EQ(dynamic_cast<TOptionsCibleImprimante*>(r.Rapport->GetCibleRapport()->Options())->NbCopies(), 3);
}

// A target that fails closes the preview with Cancel; one that succeeds with OK.
TEST(FicheApercuImp, EnvoiReussiOuEchoue)
{
  for (const bool reussite : {true, false})
  {
    auto rapport = rapport_test::CreerRapportPages(1, 2);
    auto* cible = dynamic_cast<rapport_test::TCibleRapportImageTest*>(rapport->GetCibleRapport());
    ASSERT_NE(cible, nullptr);
    cible->SetResultat(reussite);
    rapport->LancerApercu();
    TFicheApercuImp f;
    f.SetRapport(rapport.get());
    f.SetTypeCible(impCiblePDF);
    QTimer::singleShot(0, &f, [&] { f.BoutonImprimer()->click(); });
    EXPECT_EQ(f.AfficherApercu(), reussite);
    EXPECT_EQ(cible->Executions(), 1);
    rapport->LibererPages();
  }
}

// Closing keeps the zoom per orientation in the report options and the placement under
// "Print", one value per orientation.
class FicheApercuImpPlacement : public EnvironnementPlacement
{
};

TEST_F(FicheApercuImpPlacement, ZoomEtPlacementParOrientation)
{
  for (const TPrinterOrientation o : {poPortrait, poLandscape})
  {
    ApercuImp_Rapport r(rapport_test::CreerRapportPages(1, 2, o));
    r.Rapport->Options()->SetZoomApercu(o, 60);
    {
      TFicheApercuImp f;
      f.SetRapport(r.Rapport.get());
      f.SetTypeCible(impCiblePDF);
      QTimer::singleShot(0, &f, [&] {
        EXPECT_EQ(f.Zoom(), 60);
        EXPECT_EQ(f.PageCourante(), 1);
        f.BoutonZoomPlus()->Click();
        f.move(40 + (o == poLandscape ? 30 : 0), 50);
        QApplication::processEvents();
        f.BoutonFermer()->click();
      });
      EXPECT_FALSE(f.AfficherApercu());
    }
    EXPECT_EQ(r.Rapport->Options()->GetZoomApercu(o), 80);
    TValeursRegistre valeurs;
    ASSERT_TRUE(TRegistreXml::LireCle("Software\\Kovalin\\Windows\\Print", valeurs));
    bool trouve = false;
    for (const auto& [nom, valeur] : valeurs)
      if (nom == "TFicheApercuImp" + std::string(o == poLandscape ? "poLandscape" : "poPortrait"))
      {
        trouve = true;
        EXPECT_EQ(valeur.rfind("0;", 0), 0u) << valeur;
      }
    EXPECT_TRUE(trouve) << int(o);
  }
  // Shown again in landscape: at the size the main window allows, then where it was saved.
  ApercuImp_Rapport r(rapport_test::CreerRapportPages(1, 1, poLandscape));
  TFicheApercuImp f;
  f.SetRapport(r.Rapport.get());
  QTimer::singleShot(0, &f, [&] {
    TypePlacementFenetre p;
    ASSERT_TRUE(LirePlacementFenetre(&f, {"Print"}, "poLandscape", p));
    EXPECT_EQ(f.geometry().topLeft(), QPoint(p.Gauche, p.Haut));  // the client area, as saved
    f.BoutonFermer()->click();
  });
  f.AfficherApercu();
}

// The printer tool shows for a printer target printing one document; output forbidden by the
// report options disables both sending buttons.
TEST(FicheApercuImp, BoutonsSelonLaCibleEtLaSortie)
{
  struct Cas
  {
    TypeCibleRapport Type;
    bool UnParRessource, Interdite;
    bool OutilVisible, Actifs;
  } cas[] = {{impCibleImprimante, false, false, true, true},
             {impCibleImprimante, true, false, false, true},
             {impCiblePDF, false, false, false, true},
             {impCibleImprimante, false, true, true, false}};
  for (const Cas& c : cas)
  {
    ApercuImp_Rapport r(rapport_test::CreerRapportPages(1, 1));
    r.Rapport->GetCibleRapport()->Options()->SetUnDocumentParRessource(c.UnParRessource);
    r.Rapport->Options()->SetInterdireSortie(c.Interdite);
    ApercuImp_Fiche a(r.Rapport.get(), c.Type);
    const std::string nom = std::to_string(static_cast<int>(c.Type)) + (c.UnParRessource ? " un" : "") +
                            (c.Interdite ? " interdite" : "");
    EXPECT_EQ(!a.Fiche.BoutonOutilImpression()->isHidden(), c.OutilVisible) << nom;
    EXPECT_EQ(a.Fiche.BoutonImprimer()->isEnabled(), c.Actifs) << nom;
    EXPECT_EQ(a.Fiche.BoutonOutilImpression()->isEnabled(), c.Actifs) << nom;
  }
}

// A form the caller shows before sending: any answer but OK keeps the preview open and sends
// nothing; OK sends.
TEST(FicheApercuImp, FicheAvantEnvoi)
{
  auto rapport = rapport_test::CreerRapportPages(1, 2);
  auto* cible = dynamic_cast<rapport_test::TCibleRapportImageTest*>(rapport->GetCibleRapport());
  ASSERT_NE(cible, nullptr);
  rapport->LancerApercu();
  TKVSkinForm avant(nullptr, "Avant l'envoi", 1);
  TModalResult reponse = mrCancel;
  TFicheApercuImp f;
  f.SetRapport(rapport.get());
  f.SetTypeCible(impCiblePDF);
  f.SetFicheConfiguration(&avant);
  bool ouverteApresRefus = false;
  QTimer::singleShot(0, &f, [&] {
    // Refused: nothing sent, the preview stays.
    QTimer::singleShot(0, &avant, [&] { avant.SetModalResult(reponse); });
    f.BoutonImprimer()->click();
    ouverteApresRefus = f.isVisible();
    EXPECT_EQ(cible->Executions(), 0);
    // Accepted: sent, closed with OK.
    reponse = mrOk;
    QTimer::singleShot(0, &avant, [&] { avant.SetModalResult(reponse); });
    f.BoutonImprimer()->click();
  });
  EXPECT_TRUE(f.AfficherApercu());
  EXPECT_TRUE(ouverteApresRefus);
  EXPECT_EQ(cible->Executions(), 1);
  rapport->LibererPages();
}
