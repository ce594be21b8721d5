#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>

#include <functional>

#include <cmath>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVSkinForm.h"
#include "console/ui/skin/ImplGestionSkin.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/Theme.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// The theme of a mode installed through the skin manager, the system's look back afterwards.
class ThemeWidgetsQt : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FAvant = OptionsLibrairies.GestionThemesVCL;
    FPaletteAvant = QApplication::palette();
  }
  void TearDown() override
  {
    OptionsLibrairies.GestionThemesVCL = FAvant;
    Theme::Reinitialiser();
    QApplication::setPalette(FPaletteAvant);
  }
  static void Installer(bool ASombre)
  {
    OptionsLibrairies.GestionThemesVCL.themeactif = true;
    OptionsLibrairies.GestionThemesVCL.chargementdepuisfichier = false;
    OptionsLibrairies.GestionThemesVCL.ModeSombre = ASombre;
    InstallerThemeSelonOptions();
    AppliquerPoliceApplication();
  }

private:
  decltype(OptionsLibrairies.GestionThemesVCL) FAvant;
  QPalette FPaletteAvant;
};

double Luminance(const QColor& C)
{
  auto canal = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * canal(C.red()) + 0.7152 * canal(C.green()) + 0.0722 * canal(C.blue());
}

double Contraste(const QColor& A, const QColor& B)
{
  const double la = Luminance(A), lb = Luminance(B);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

// The pixel tests measure Arial; fontconfig must give it a metric twin.
TEST(PoliceSysteme, ArialSeResoutEnLiberationSans)
{
  const QString famille = QFontInfo(QFont(QStringLiteral("Arial"))).family();
  ASSERT_EQ(famille.toStdString(), "Liberation Sans")
      << "« Arial » se résout en « " << famille.toStdString()
      << " » : installer fonts-liberation (fontconfig en fait l'équivalent métrique d'Arial)";
}

// Under the style sheet a plain Qt widget on a skinned form takes the skin's font, not
// the system's default.
TEST_F(ThemeWidgetsQt, LesWidgetsDeQtPrennentLaPoliceDuSkin)
{
  for (const bool sombre : {false, true})
  {
    Installer(sombre);
    TKVSkinForm forme;
    AppliquerAspectStandard(&forme);
    auto* saisie = new QLineEdit(&forme);
    auto* liste = new QComboBox(&forme);
    forme.show();
    for (QWidget* w : {static_cast<QWidget*>(saisie), static_cast<QWidget*>(liste)})
    {
      const QFontInfo info(w->font());
      EXPECT_EQ(info.family().toStdString(), "Liberation Sans") << w->metaObject()->className() << " " << sombre;
      EXPECT_EQ(info.pixelSize(), ScaleToDPI(11)) << w->metaObject()->className() << " " << sombre;
    }
  }
}

// Every role of every group is the theme's own, in both modes; links stay readable on
// the window (contrast of at least 4.5).
TEST_F(ThemeWidgetsQt, PalettesCompletes)
{
  for (const bool sombre : {false, true})
  {
    Installer(sombre);
    const QPalette p = QApplication::palette();
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      for (int r = 0; r < QPalette::NColorRoles; ++r)
      {
        const auto role = static_cast<QPalette::ColorRole>(r);
        if (role == QPalette::NoRole) continue;
        EXPECT_TRUE(p.isBrushSet(g, role)) << (sombre ? "sombre" : "clair") << " groupe " << g << " rôle " << r;
      }
    for (const QPalette::ColorRole lien : {QPalette::Link, QPalette::LinkVisited})
      EXPECT_GE(Contraste(p.color(QPalette::Active, lien), p.color(QPalette::Active, QPalette::Window)), 4.5)
          << (sombre ? "sombre" : "clair") << " rôle " << lien;
    EXPECT_GE(Contraste(p.color(QPalette::Text), p.color(QPalette::Base)), 7.0) << sombre;
    EXPECT_EQ(p.color(QPalette::Highlight), QColor(0x1E, 0x77, 0x51)) << sombre;
    EXPECT_GE(Contraste(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 4.5) << sombre;
  }
}

// The sheet leaves spin boxes, combo boxes and scroll bars to Fusion: with the theme they
// are drawn exactly as Fusion draws them with the same palette and font.
TEST_F(ThemeWidgetsQt, FusionDessineBoutonsDesListesEtCompteurs)
{
  struct
  {
    const char* Nom;
    std::function<QWidget*(QWidget*)> Creer;
  } cas[] = {
      {"compteur",
       [](QWidget* P) {
         auto* s = new QSpinBox(P);
         s->setValue(42);
         return s;
       }},
      {"liste déroulante",
       [](QWidget* P) {
         auto* c = new QComboBox(P);
         c->addItem(QStringLiteral("Élément"));
         return c;
       }},
      {"barre de défilement", [](QWidget* P) { return new QScrollBar(Qt::Vertical, P); }},
  };
  for (const bool sombre : {false, true})
    for (const auto& c : cas)
    {
      Installer(sombre);
      QWidget parentTheme;
      QWidget* avecTheme = c.Creer(&parentTheme);
      avecTheme->resize(120, 90);
      const QImage theme = avecTheme->grab().toImage();
      // The same widget under plain Fusion (the theme's style), palette and font kept.
      qApp->setStyleSheet(QString());
      QWidget parentFusion;
      QWidget* fusion = c.Creer(&parentFusion);
      fusion->resize(120, 90);
      const QImage attendu = fusion->grab().toImage();
      EXPECT_TRUE(theme == attendu) << c.Nom << (sombre ? " sombre" : " clair");
    }
}

// A slider's ticks stand out from the window in the dark mode as in the light one (3:1, as
// any part of a control must).
TEST_F(ThemeWidgetsQt, GraduationsDuCurseurVisiblesDansLesDeuxModes)
{
  for (const bool sombre : {false, true})
  {
    Installer(sombre);
    QWidget parent;
    auto* curseur = new TKVTrackBar(&parent);
    curseur->setRange(1, 4);
    curseur->setTickPosition(QSlider::TicksBelow);
    curseur->resize(260, 30);
    const QImage image = curseur->grab().toImage();
    const QColor fond = QApplication::palette().color(QPalette::Window);
    // The ticks: the bottom rows, under the groove and the handle.
    const int r = static_cast<int>(image.devicePixelRatio());
    double meilleur = 1;
    for (int y = image.height() - 5 * r; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) meilleur = std::max(meilleur, Contraste(image.pixelColor(x, y), fond));
    EXPECT_GE(meilleur, 3.0) << (sombre ? "sombre" : "clair");
  }
}

// A menu's separator line must stand out from the menu's background in both modes, at every
// scale (Fusion's own line vanishes at 1.5).
TEST_F(ThemeWidgetsQt, SeparateurDeMenuVisible)
{
  for (const bool sombre : {false, true})
  {
    Installer(sombre);
    QMenu menu;
    menu.addAction(QStringLiteral("Ouvrir"));
    QAction* separateur = menu.addSeparator();
    menu.addAction(QStringLiteral("Fermer"));
    menu.ensurePolished();
    menu.resize(menu.sizeHint());
    const QImage image = menu.grab().toImage();
    // The grab is in device pixels; the action's place in logical ones.
    const qreal r = image.devicePixelRatio();
    const QRect logique = menu.actionGeometry(separateur);
    ASSERT_TRUE(logique.isValid());
    const QRect zone(QPoint(qRound(logique.left() * r), qRound(logique.top() * r)),
                     QPoint(qRound((logique.right() + 1) * r) - 1, qRound((logique.bottom() + 1) * r) - 1));
    const QColor fond = image.pixelColor(zone.center().x(), zone.top());
    double meilleur = 1.0;
    for (int y = std::max(0, zone.top() - 1); y <= std::min(image.height() - 1, zone.bottom() + 1); ++y)
      meilleur = std::max(meilleur, Contraste(fond, image.pixelColor(zone.center().x(), y)));
    EXPECT_GE(meilleur, 1.5) << (sombre ? "sombre" : "clair") << ": fond " << fond.name().toStdString();
  }
}
