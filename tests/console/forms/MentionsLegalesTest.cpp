/*
 * Shows the legal notices form for several selections and compares it with the credits table, the
 * form's own geometry and what a click opens. The fixture points link opening at a small shell
 * script that appends its argument to a journal file, so an opened address becomes text a test can
 * compare. Tests build the form through Montrer, then look up a line with Credit, inspect its
 * rendered pixels with ABleu and ASombre, or click it and read Journal. The last test runs the
 * blocking launcher instead and closes its form from a timer queued beforehand.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "console/forms/Fiche_MentionsLegales.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/ProcessusExterne.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace mentions_legales_test
{
class MentionsLegales : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    const std::string script = Chemin("ouvreur.sh");
    // The script writes its first argument as one line and appends it, so several clicks in a test
    // leave their addresses in click order.
    Ecrire(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + Chemin("journal") + "'\nexit 0\n");
    ::chmod(script.c_str(), 0755);
    DefinirProgrammeOuverture(script);
  }
  void TearDown() override
  {
    // The form goes first, while the opener and the isolated directory it may use still exist. The
    // opener is then cleared because it is set through a free function and would otherwise still
    // name a script of this test.
    Fiche.reset();
    DefinirProgrammeOuverture({});
    EnvironnementIsole::TearDown();
  }
  // Configured with ASelection unless negative, then shown.
  TFicheMentionsLegales& Montrer(int ASelection, const std::string& AProduit = {})
  {
    // The new form is built before the previous one is deleted. References obtained from an
    // earlier call, to the form or its credits, dangle from here on.
    Fiche.reset(new TFicheMentionsLegales(nullptr));
    if (ASelection >= 0) Fiche->Configurer(static_cast<std::uint8_t>(ASelection), AProduit);
    Fiche->show();
    QApplication::processEvents();
    return *Fiche;
  }
  // Nothing waits before reading, so an expectation on the journal counts on the script having
  // finished when the click returns.
  std::string Journal() const { return Lire(Chemin("journal")); }
  // The credit whose name is ANom.
  const TypeCredit& Credit(const std::string& ANom)
  {
    // The first match wins, and the reference points into the current form's list. Montrer must
    // have been called before; an unknown name throws, which fails the test.
    for (const TypeCredit& c : Fiche->Credits())
      if (c.StrLabel == ANom) return c;
    throw std::runtime_error("pas de mention " + ANom);
  }
  // One saturated pixel is enough, since smoothed glyph edges blend with the background. Pure blue
  // (0, 0, 255) passes; a grey never does, its three channels being equal.
  static bool ABleu(QWidget* AWidget)
  {
    const QImage i = AWidget->grab().toImage();
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x)
      {
        const QColor c = i.pixelColor(x, y);
        if (c.blue() > 200 && c.red() < 80 && c.green() < 80) return true;
      }
    return false;
  }
  // All three channels must be under 60, so blue link text (0, 0, 255) does not count as dark.
  static bool ASombre(QWidget* AWidget)
  {
    const QImage i = AWidget->grab().toImage();
    for (int y = 0; y < i.height(); ++y)
      for (int x = 0; x < i.width(); ++x)
        if (QColor c = i.pixelColor(x, y); c.red() < 60 && c.green() < 60 && c.blue() < 60) return true;
    return false;
  }

  std::unique_ptr<TFicheMentionsLegales> Fiche;
};

TEST_F(MentionsLegales, LignesSelonLaSelection)
{
  // Taken from the table itself, so the cases expecting every credit still hold when an entry is
  // added.
  const int tous = static_cast<int>(TableCredits().size());
  struct Cas
  {
    // The selection alone decides the number of lines; the product only changes the sentence.
    // Selection 2 with a product still lists everything, and 5 lists nothing.
    int Selection;  // -1: shown without being configured
    const char* Produit;
    int Lignes;
    const char* Explication;
  } cas[] = {
      {1, "Consoral", 7, "Dans Consoral, Kovalin utilise les composants suivants :"},
      {3, "", tous, "Kovalin utilise les composants suivants dans ses applications :"},
      {0, "", tous, "Kovalin utilise les composants suivants dans ses applications :"},
      {2, "Consoral", tous, "Dans Consoral, Kovalin utilise les composants suivants :"},
      {5, "", 0, "Kovalin utilise les composants suivants dans ses applications :"},
      {-1, "", tous, "Kovalin utilise les composants suivants dans ses applications :"},
  };
  for (const Cas& c : cas)
  {
    TFicheMentionsLegales& f = Montrer(c.Selection, c.Produit);
    EXPECT_EQ(f.Caption(), "Mentions légales");
    EXPECT_EQ(f.BtnFermer()->Caption(), "Fermer");
    // Fatal, because the loop below indexes the table with the form's own count.
    ASSERT_EQ(static_cast<int>(f.Credits().size()), c.Lignes) << c.Selection;
    EXPECT_EQ(f.LabelExplication()->Caption(), c.Explication) << c.Selection;
    EXPECT_FALSE(f.LabelModele()->isVisible());
    EXPECT_FALSE(f.LabelInfoModele()->isVisible());
    EXPECT_TRUE(f.BtnFermer()->isVisible());
    // Focus can only be required when the window system made the window active.
    EXPECT_TRUE(f.BtnFermer()->hasFocus() || !f.isActiveWindow());
    for (std::size_t i = 0; i < f.Credits().size(); ++i)
    {
      const TypeCredit& credit = f.Credits()[i];
      // Same index on both sides: the lines shown are the start of the table, in its order.
      EXPECT_EQ(credit.StrLabel, TableCredits()[i].Nom);
      EXPECT_EQ(credit.FLabel->Caption(), credit.StrLabel);
      EXPECT_EQ(credit.FLabelInfo->Caption(), credit.StrInfo);
      EXPECT_TRUE(credit.FLabel->isVisible() && credit.FLabelInfo->isVisible());
      EXPECT_EQ(credit.FLabel->Tag(), static_cast<std::intptr_t>(i));
    }
  }
  // Selection 1 stops after its seventh entry.
  Montrer(1);
  // 254 is 11111110 in binary: seven bits set, as many as the lines expected for this selection.
  EXPECT_EQ(Fiche->Masque(), 254u);
  EXPECT_EQ(Fiche->Credits().back().StrLabel, TableCredits()[6].Nom);
}

TEST_F(MentionsLegales, MentionSansAdresseEnNoirEtInerte)
{
  TFicheMentionsLegales& f = Montrer(1);
  const TypeCredit& marque = Credit("Qt is a trademark of");
  EXPECT_TRUE(marque.StrLabelLien.empty());
  EXPECT_FALSE(marque.FLabel->Font().Style() & fsUnderline);
  EXPECT_NE(marque.FLabel->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(ABleu(marque.FLabel));
  EXPECT_TRUE(ASombre(marque.FLabel));
  // The point (3, 5) lies inside the label, so an empty journal shows the label is inert rather
  // than missed.
  QTest::mouseClick(marque.FLabel, Qt::LeftButton, {}, QPoint(3, 5));
  EXPECT_EQ(Journal(), "");
  // Its licence text is a link, and so is a name with an address.
  EXPECT_TRUE(ABleu(marque.FLabelInfo));
  EXPECT_EQ(marque.FLabelInfo->cursor().shape(), Qt::PointingHandCursor);
  const TypeCredit& icu = Credit("ICU");
  EXPECT_TRUE(ABleu(icu.FLabel));
  EXPECT_TRUE(icu.FLabel->Font().Style() & fsUnderline);
  EXPECT_TRUE(icu.FLabel->Font().Style() & fsBold);
  EXPECT_FALSE(icu.FLabelInfo->Font().Style() & fsUnderline);
  (void)f;
}

TEST_F(MentionsLegales, LiensVersLOuvreur)
{
  TFicheMentionsLegales& f = Montrer(3);
  QTest::mouseClick(Credit("Qt is a trademark of").FLabelInfo, Qt::LeftButton, {}, QPoint(3, 5));
  QTest::mouseClick(Credit("ICU").FLabel, Qt::LeftButton, {}, QPoint(3, 5));
  QTest::mouseClick(Credit("Font Awesome").FLabelInfo, Qt::LeftButton, {}, QPoint(3, 5));
  // A press released outside the label opens nothing.
  QTest::mousePress(Credit("zlib").FLabel, Qt::LeftButton, {}, QPoint(3, 5));
  // The release goes to the same label but at x = -20, left of its edge; the journal must still
  // hold only the three earlier clicks.
  QTest::mouseRelease(Credit("zlib").FLabel, Qt::LeftButton, {}, QPoint(-20, 5));
  EXPECT_EQ(Journal(), "https://www.qt.io/\nhttps://icu.unicode.org/\nhttps://openfontlicense.org/\n");
  (void)f;
}

TEST_F(MentionsLegales, TailleCalculeeDepuisLesLignes)
{
  // Selection 5 has no lines, so droite and bas stay 0 and the explanation or the fixed margins
  // alone give the size.
  for (int selection : {1, 3, 5})
  {
    TFicheMentionsLegales& f = Montrer(selection, "Consoral");
    // The widest of the explanation and the lines (each line: name, 4, licence, 4;
    // its left counted twice), the lowest line over the closing panel and 16.
    const QFontMetrics me(f.LabelExplication()->font());
    std::int32_t largeur = f.LabelExplication()->x() + me.horizontalAdvance(QString::fromStdString(f.LabelExplication()->Caption())) + 4;
    std::int32_t hauteur = f.LabelExplication()->y() + me.height() + 4;
    std::int32_t droite = 0, bas = 0;
    for (const TypeCredit& c : f.Credits())
    {
      const QFontMetrics mi(c.FLabelInfo->font());
      droite = std::max(droite, c.FLabelInfo->x() + mi.horizontalAdvance(QString::fromStdString(c.StrInfo)) + 4);
      bas = std::max(bas, c.FLabelInfo->y() + mi.height() + 4);
      EXPECT_EQ(c.FLabelInfo->x(), c.FLabel->x() + c.FLabel->width() + 4);
      EXPECT_LT(c.FLabel->y() + c.FLabel->height(), f.PanelFermer()->y()) << c.StrLabel;
    }
    // The left margin is added again on the right: with a line ending at 300 and a margin of 10,
    // the width needed is 310.
    largeur = std::max(largeur, droite + f.LabelModele()->x());
    hauteur = std::max(hauteur, bas + f.PanelFermer()->height() + 16);
    EXPECT_EQ(f.TailleNecessaire().X, largeur) << selection;
    EXPECT_EQ(f.TailleNecessaire().Y, hauteur) << selection;
    // Within the form's minimum of 100 x 100.
    const std::int32_t horsClientL = f.width() - f.ClientWidth(), horsClientH = f.height() - f.ClientHeight();
    // The minimum applies to the whole form, so the frame is taken off it. With a frame of 4 and a
    // needed width of 50, the client width is max(70, 96) = 96.
    EXPECT_EQ(f.ClientWidth(), std::max(largeur + 20, 100 - horsClientL)) << selection;
    EXPECT_EQ(f.ClientHeight(), std::max(hauteur + 5, 100 - horsClientH)) << selection;
    EXPECT_EQ(f.PanelFermer()->y() + f.PanelFermer()->height(), f.ClientHeight());
    EXPECT_EQ(f.BtnFermer()->x() + f.BtnFermer()->width(), f.PanelFermer()->width() - 10);
    EXPECT_FALSE(f.Resizeable());
  }
}
}  // namespace mentions_legales_test

namespace mentions_legales_test
{
TEST_F(MentionsLegales, AfficherMentionsLegalesJusquAFermer)
{
  // The launcher's form has no owner: found among the top-level widgets once shown.
  int lignes = -1;
  // Queued before the launcher is called, because that call returns only once the form is closed;
  // the timer fires inside its event loop. If no visible form is found, lignes stays at -1.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TFicheMentionsLegales*>(w); f && f->isVisible())
      {
        lignes = static_cast<int>(f->Credits().size());
        QTest::mouseClick(f->BtnFermer(), Qt::LeftButton);
      }
  });
  AfficherMentionsLegales(1, "Consoral");
  EXPECT_EQ(lignes, 7);
  // Closing must destroy the form, not just hide it: a hidden one would still be among the
  // top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(dynamic_cast<TFicheMentionsLegales*>(w), nullptr);
}
}  // namespace mentions_legales_test
