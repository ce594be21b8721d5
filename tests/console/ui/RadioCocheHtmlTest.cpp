#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QPalette>
#include <QStyle>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/ui/draw/KVBulle.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Theme.h"
#include "tests/console/LiensCliquesEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// An opener that writes each address it is given on a line of its journal.
class OuvreurLegende
{
public:
  OuvreurLegende()
      : FDossier(std::filesystem::temp_directory_path() / ("radio_coche_" + std::to_string(::getpid())))
  {
    std::filesystem::create_directories(FDossier);
    const std::string script = (FDossier / "ouvreur.sh").string();
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (FDossier / "journal").string() << "'\nexit 0\n";
    ::chmod(script.c_str(), 0755);
    DefinirProgrammeOuverture(script);
  }
  ~OuvreurLegende()
  {
    DefinirProgrammeOuverture({});
    std::error_code ec;
    std::filesystem::remove_all(FDossier, ec);
  }
  std::string Journal() const
  {
    std::ifstream f(FDossier / "journal");
    std::stringstream t;
    t << f.rdbuf();
    return t.str();
  }

private:
  std::filesystem::path FDossier;
};

// A hint window that only records what it is asked to show.
class AfficheurNote : public IAfficheurBulle
{
public:
  AfficheurNote() { Bulle::DefinirAfficheur(this); }
  ~AfficheurNote() override { Bulle::DefinirAfficheur(nullptr); }
  void AfficherBulle(QWidget*, const QPoint&, const std::string& ATexte, std::int32_t AReaffichageMs) override
  {
    Texte = ATexte;
    Reaffichage = AReaffichageMs;
  }
  void CacherBulle() override { Texte.clear(); }
  std::string Texte;
  std::int32_t Reaffichage = -1;
};

// The centre of the first laid-out text inside a link (the last painting pass).
QPoint CentreLien(THtmlDocument& ADoc)
{
  for (THtmlContent* n : ADoc.FlatChildNodes())
    if (auto* i = dynamic_cast<THtmlInLine*>(n);
        i && i->InLineType() == hiText && THtmlDocument::GetAHrefParent(i) && !i->Rects().empty())
    {
      const TRect& r = i->Rects()[0];
      return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
  return QPoint(-1, -1);
}

// A form shown with its controls painted once.
void MontrerFormeLegendes(QWidget& AForme)
{
  AForme.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&AForme));
  AForme.grab();
}

std::string PreLegende(const std::string& AHtml) { return "<pre style=\"font-family: Arial;\">" + AHtml + "</pre>"; }
}  // namespace

// A plain caption becomes HTML: "&&" one ampersand, the first single "&" underlines the next
// character, later ones and a final one are dropped; an HTML caption is taken as it stands.
TEST(RadioCocheHtml, LegendeSimpleEnHtml)
{
  const std::string souligne = "<span style=\"text-decoration: underline;\">";
  struct Cas
  {
    std::string Legende;
    bool Html;
    std::string Attendu;
  } cas[] = {
      {"Pierre && Paul", false, PreLegende("Pierre &amp; Paul")},
      {"&Fichier", false, PreLegende(souligne + "F</span>ichier")},
      {"Ou&vrir & fermer", false, PreLegende("Ou" + souligne + "v</span>rir  fermer")},
      {"Fin&", false, PreLegende("Fin")},
      {"&&&x", false, PreLegende("&amp;" + souligne + "x</span>")},
      {"&<b>", false, PreLegende(souligne + "&lt;</span>b&gt;")},
      {"&été", false, PreLegende(souligne + HtmlEscape("é") + "</span>" + HtmlEscape("té"))},
      {"deux\r\nlignes", false, PreLegende("deux<br />lignes")},
      {"<b>&gras</b>", true, "<b>&gras</b>"},
  };
  QWidget forme;
  TKVCheckBox coche(&forme);
  TKVRadioButton radio(&forme);
  for (const Cas& c : cas)
  {
    coche.SetHTMLCaption(c.Html);
    coche.SetCaption(c.Legende);
    EXPECT_EQ(coche.Html().HTMLString(), c.Attendu) << c.Legende;
    radio.SetHTMLCaption(c.Html);
    radio.SetCaption(c.Legende);
    EXPECT_EQ(radio.Html().HTMLString(), c.Attendu) << c.Legende;
  }
}

// A click on an https link of the caption opens it and leaves the box as it was, unless
// OnBeforeBrowse asks for the check; a "file:" link is not opened at all.
TEST(RadioCocheHtml, LienDeLaLegende)
{
  OuvreurLegende ouvreur;
  QWidget forme;
  forme.resize(400, 100);
  TKVCheckBox coche(&forme);
  coche.move(10, 10);
  coche.SetHTMLCaption(true);
  coche.SetCaption("Lire <a href=\"https://exemple.fr/conditions\">les conditions</a> avant");
  int clics = 0;
  coche.SetOnClick([&](TObject*) { ++clics; });
  MontrerFormeLegendes(forme);
  const QPoint lien = CentreLien(coche.Html());
  ASSERT_GE(lien.x(), 0);
  QTest::mouseClick(&coche, Qt::LeftButton, {}, lien);
  EXPECT_EQ(ouvreur.Journal(), "https://exemple.fr/conditions\n");
  EXPECT_EQ(coche.State(), cbUnchecked);
  EXPECT_EQ(clics, 0);

  // The handler sees the link, may refuse the opening and ask for the check.
  std::string vu;
  coche.SetOnBeforeBrowse([&](TObject*, THtmlContent* AHC, bool& AExecute, bool& ACheck) {
    vu = AHC->URL();
    AExecute = false;
    ACheck = true;
  });
  QTest::mouseClick(&coche, Qt::LeftButton, {}, lien);
  EXPECT_EQ(vu, "https://exemple.fr/conditions");
  EXPECT_EQ(ouvreur.Journal(), "https://exemple.fr/conditions\n");
  EXPECT_EQ(coche.State(), cbChecked);
  EXPECT_EQ(clics, 1);

  // Elsewhere than on a link, a click toggles the box.
  coche.SetOnBeforeBrowse(nullptr);
  QTest::mouseClick(&coche, Qt::LeftButton, {}, QPoint(coche.GlyphRect().Left + 3, coche.height() / 2));
  EXPECT_EQ(coche.State(), cbUnchecked);
  EXPECT_EQ(clics, 2);

  // Another scheme: nothing is launched, the box stays.
  coche.SetCaption("Voir <a href=\"file:///etc/passwd\">le fichier</a>");
  forme.grab();
  const QPoint fichier = CentreLien(coche.Html());
  ASSERT_GE(fichier.x(), 0);
  QTest::mouseClick(&coche, Qt::LeftButton, {}, fichier);
  EXPECT_EQ(ouvreur.Journal(), "https://exemple.fr/conditions\n");
  EXPECT_EQ(coche.State(), cbUnchecked);
  EXPECT_EQ(clics, 2);
}

// Every link of the table, clicked in a caption: only web and mail addresses reach the
// opener, as they stand; the others leave the box unchanged.
TEST(RadioCocheHtml, TableDesLiensCliques)
{
  using namespace liens_cliques_essai;
  OuvreurLegende ouvreur;
  QWidget forme;
  forme.resize(400, 100);
  TKVCheckBox coche(&forme);
  coche.move(10, 10);
  coche.SetHTMLCaption(true);
  MontrerFormeLegendes(forme);
  for (const TLienClique& l : LiensCliques)
  {
    coche.SetCaption("Voir " + HtmlLien(l.Cible));
    forme.grab();
    const QPoint lien = CentreLien(coche.Html());
    ASSERT_GE(lien.x(), 0) << l.Cible;
    QTest::mouseClick(&coche, Qt::LeftButton, {}, lien);
    EXPECT_EQ(coche.State(), cbUnchecked) << l.Cible;
  }
  EXPECT_EQ(ouvreur.Journal(), JournalAttendu());
}

// Checking a radio button unchecks the others of its parent and group only.
TEST(RadioCocheHtml, GroupesDeBoutonsRadio)
{
  QWidget forme, autreParent;
  TKVRadioButton a(&forme), b(&forme), c(&forme), ailleurs(&autreParent);
  a.SetCaption("A");
  b.SetCaption("B");
  c.SetCaption("C");
  c.SetGroupeIndex(1);
  b.move(0, 20);
  c.move(0, 40);
  a.SetChecked(true);
  c.SetChecked(true);
  ailleurs.SetChecked(true);
  b.SetChecked(true);
  EXPECT_FALSE(a.Checked());
  EXPECT_TRUE(b.Checked());
  EXPECT_TRUE(c.Checked());
  EXPECT_TRUE(ailleurs.Checked());
  // A user's click does the same.
  MontrerFormeLegendes(forme);
  int clicsA = 0;
  a.SetOnClick([&](TObject*) { ++clicsA; });
  QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(4, a.height() / 2));
  EXPECT_EQ(clicsA, 1);
  EXPECT_TRUE(a.Checked()) << a.width() << "x" << a.height() << " " << a.isVisible();
  EXPECT_FALSE(b.Checked());
  EXPECT_TRUE(c.Checked());
  // The checked button is the one reached with Tab.
  EXPECT_EQ(a.focusPolicy(), Qt::StrongFocus);
  EXPECT_EQ(b.focusPolicy(), Qt::ClickFocus);
}

// Checked set in code fires OnClick; SetCheckedSansClic does not.
TEST(RadioCocheHtml, CheckedEnCodeEtSansClic)
{
  QWidget forme;
  TKVCheckBox coche(&forme);
  TKVRadioButton radio(&forme);
  int clicsCoche = 0, clicsRadio = 0;
  coche.SetOnClick([&](TObject*) { ++clicsCoche; });
  radio.SetOnClick([&](TObject*) { ++clicsRadio; });
  coche.SetChecked(true);
  radio.SetChecked(true);
  EXPECT_EQ(clicsCoche, 1);
  EXPECT_EQ(clicsRadio, 1);
  coche.SetChecked(true);  // unchanged: nothing
  radio.SetChecked(true);
  EXPECT_EQ(clicsCoche, 1);
  EXPECT_EQ(clicsRadio, 1);
  coche.SetCheckedSansClic(false);
  radio.SetCheckedSansClic(false);
  EXPECT_FALSE(coche.Checked());
  EXPECT_FALSE(radio.Checked());
  EXPECT_EQ(clicsCoche, 1);
  EXPECT_EQ(clicsRadio, 1);
  // The handler is back afterwards.
  coche.SetChecked(true);
  EXPECT_EQ(clicsCoche, 2);
  // A grey state only when allowed: the user's clicks go unchecked, grey, checked.
  coche.SetAllowGrayed(true);
  coche.SetCheckedSansClic(false);
  MontrerFormeLegendes(forme);
  QTest::mouseClick(&coche, Qt::LeftButton, {}, QPoint(3, coche.height() / 2));
  EXPECT_EQ(coche.State(), cbGrayed);
  QTest::mouseClick(&coche, Qt::LeftButton, {}, QPoint(3, coche.height() / 2));
  EXPECT_EQ(coche.State(), cbChecked);
  QTest::keyClick(&coche, Qt::Key_Space);
  EXPECT_EQ(coche.State(), cbUnchecked);
}

// taLeftJustify puts the box at the right edge, the caption from the left.
TEST(RadioCocheHtml, BoiteADroiteAvecTaLeftJustify)
{
  QWidget forme;
  forme.resize(300, 60);
  TKVCheckBox coche(&forme);
  coche.SetCaption("Activer");
  coche.SetChecked(true);
  const int largeurAGauche = coche.width();
  coche.SetAlignment(taLeftJustify);
  MontrerFormeLegendes(forme);
  EXPECT_EQ(coche.width(), largeurAGauche);
  EXPECT_EQ(coche.GlyphRect().Right, coche.width());
  EXPECT_EQ(coche.CaptionRect().Left, 0);
  const QImage image = coche.grab().toImage();
  const double r = image.devicePixelRatio();
  const TColor fond = coche.Color();
  const auto encre = [&](int AGauche, int ADroite) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = int(AGauche * r); x < int(ADroite * r); ++x)
        if (QColor(image.pixel(x, y)) != EnQColor(fond)) ++n;
    return n;
  };
  const int boite = coche.GlyphRect().Width();
  // The box's frame and mark at the right; the caption's ink left of it, none under it.
  EXPECT_GT(encre(coche.width() - boite, coche.width()), boite * 2);
  EXPECT_GT(encre(0, coche.CaptionRect().Right), 10);
  EXPECT_LT(coche.CaptionRect().Right, coche.width() - boite);
}

// The hint is the title of the element under the cursor, asked again after 300 ms.
TEST(RadioCocheHtml, TitreSousLeCurseurEnBulle)
{
  AfficheurNote bulles;
  QWidget forme;
  TKVRadioButton radio(&forme);
  radio.SetHTMLCaption(true);
  radio.SetCaption("<span title=\"Le mot aidé\">mot</span> et <b>gras</b>");
  radio.setToolTip("aide du bouton");
  MontrerFormeLegendes(forme);
  THtmlDocument& d = radio.Html();
  QPoint mot(-1, -1), gras(-1, -1);
  for (THtmlContent* n : d.FlatChildNodes())
    if (auto* i = dynamic_cast<THtmlInLine*>(n); i && i->InLineType() == hiText && !i->Rects().empty())
    {
      const QPoint c((i->Rects()[0].Left + i->Rects()[0].Right) / 2, (i->Rects()[0].Top + i->Rects()[0].Bottom) / 2);
      if (i->ClearText() == "mot") mot = c;
      if (i->ClearText() == "gras") gras = c;
    }
  ASSERT_GE(mot.x(), 0);
  ASSERT_GE(gras.x(), 0);
  QHelpEvent surMot(QEvent::ToolTip, mot, radio.mapToGlobal(mot));
  QApplication::sendEvent(&radio, &surMot);
  EXPECT_EQ(bulles.Texte, "Le mot aidé");
  EXPECT_EQ(bulles.Reaffichage, 300);
  // Without a title there, the control's own hint.
  QHelpEvent surGras(QEvent::ToolTip, gras, radio.mapToGlobal(gras));
  QApplication::sendEvent(&radio, &surGras);
  EXPECT_EQ(bulles.Texte, "aide du bouton");
}

namespace
{
// A check box with an HTML caption drawn on a form, as a picture, with its layout.
struct RenduCocheHtml
{
  QImage Image;
  TRect Boite, Legende;
  QRgb Fond = 0;
  bool DessinPropre = true;
};

RenduCocheHtml RendreCocheHtml()
{
  QWidget forme;
  forme.resize(320, 60);
  forme.setAutoFillBackground(true);
  TKVCheckBox coche(&forme);
  coche.move(10, 10);
  coche.SetHTMLCaption(true);
  coche.SetCaption("Recevoir <b>les alertes</b> par <a href=\"mailto:x@exemple.fr\">courriel</a>");
  coche.SetChecked(true);
  coche.SetAutoSize(false);
  coche.resize(coche.width() + 20, coche.height() + 6);
  forme.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&forme));
  RenduCocheHtml r;
  r.Image = forme.grab(QRect(coche.pos(), coche.size())).toImage();
  r.Boite = coche.GlyphRect();
  r.Legende = coche.CaptionRect();
  r.DessinPropre = coche.DessinPropre();
  // Beside the caption, where neither box nor text reaches.
  r.Fond = r.Image.pixel(r.Image.width() - 2, r.Image.height() - 2);
  return r;
}

// The pixels that are not the background: the box and the caption's ink.
std::vector<bool> EncreCoche(const RenduCocheHtml& R)
{
  std::vector<bool> m(static_cast<std::size_t>(R.Image.width() * R.Image.height()));
  for (int y = 0; y < R.Image.height(); ++y)
    for (int x = 0; x < R.Image.width(); ++x)
    {
      const QColor c(R.Image.pixel(x, y)), f(R.Fond);
      m[static_cast<std::size_t>(y * R.Image.width() + x)] =
          std::abs(c.red() - f.red()) + std::abs(c.green() - f.green()) + std::abs(c.blue() - f.blue()) > 90;
    }
  return m;
}

class RadioCocheTheme : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FAvant = OptionsLibrairies.GestionThemesVCL;
    FPaletteAvant = QApplication::palette();
    // Light and without a theme to begin with, whatever a test before left.
    OptionsLibrairies.GestionThemesVCL.themeactif = false;
    OptionsLibrairies.GestionThemesVCL.ModeSombre = false;
    Theme::Reinitialiser();
    QApplication::setPalette(QApplication::style()->standardPalette());
  }
  void TearDown() override
  {
    OptionsLibrairies.GestionThemesVCL = FAvant;
    Theme::Reinitialiser();
    QApplication::setPalette(FPaletteAvant);
  }
  static void InstallerSombre()
  {
    OptionsLibrairies.GestionThemesVCL.themeactif = true;
    OptionsLibrairies.GestionThemesVCL.chargementdepuisfichier = false;
    OptionsLibrairies.GestionThemesVCL.ModeSombre = true;
    InstallerThemeSelonOptions();
    AppliquerPoliceApplication();
  }

private:
  decltype(OptionsLibrairies.GestionThemesVCL) FAvant;
  QPalette FPaletteAvant;
};
}  // namespace

// With the dark theme loaded, the styled check box keeps the box position and the caption
// layout of the unstyled one: same rectangles, same ink outside the background.
TEST_F(RadioCocheTheme, SombreMemeDispositionQueSansTheme)
{
  const RenduCocheHtml clair = RendreCocheHtml();
  EXPECT_TRUE(clair.DessinPropre);
  InstallerSombre();
  ASSERT_FALSE(Theme::ThemeActif().empty());
  const RenduCocheHtml sombre = RendreCocheHtml();
  EXPECT_FALSE(sombre.DessinPropre);  // painted by its style hook
  EXPECT_EQ(sombre.Boite, clair.Boite);
  EXPECT_EQ(sombre.Legende, clair.Legende);
  ASSERT_EQ(sombre.Image.size(), clair.Image.size());
  // Over the parent's styled background: dark.
  EXPECT_LT(QColor(sombre.Fond).lightness(), 80);
  EXPECT_GT(QColor(clair.Fond).lightness(), 200);
  // Anti-aliasing differs with the colours: the ink is compared by columns and rows (where the
  // box and each letter stand) and by its overlap.
  const std::vector<bool> a = EncreCoche(clair), b = EncreCoche(sombre);
  const int l = clair.Image.width(), h = clair.Image.height();
  const auto profil = [&](const std::vector<bool>& M, bool AColonnes) {
    std::vector<bool> p(static_cast<std::size_t>(AColonnes ? l : h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < l; ++x)
        if (M[static_cast<std::size_t>(y * l + x)]) p[static_cast<std::size_t>(AColonnes ? x : y)] = true;
    return p;
  };
  for (const bool colonnes : {true, false})
  {
    const std::vector<bool> pa = profil(a, colonnes), pb = profil(b, colonnes);
    std::size_t differents = 0;
    for (std::size_t i = 0; i < pa.size(); ++i) differents += pa[i] != pb[i];
    EXPECT_LE(differents, pa.size() / 20) << (colonnes ? "colonnes" : "lignes");
  }
  std::size_t communs = 0, total = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
  {
    total += a[i] || b[i];
    communs += a[i] && b[i];
  }
  ASSERT_GT(total, 50u);
  EXPECT_GT(static_cast<double>(communs) / static_cast<double>(total), 0.65) << communs << " / " << total;
}
