/*
 * Checks when a label offers a hint, how each style sets its font and background, how a link
 * reacts to the mouse, and what survives a change of enabled state. Hover is simulated by events
 * sent straight to the widget, and its effect is measured by counting pixels near the link colour.
 * The link test replaces the program that opens pages with a script that logs its argument, and
 * routes errors to a handler of its own. Both replacements are shared by the whole process, so
 * they are reset at the end of that test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QEnterEvent>
#include <QImage>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/core/ExceptionSysteme.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/menus/KVCurseurs.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/ImplInformationApplicationCommuneKovalin.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/GestionExceptionApplication.h"
#include "platform/gui/Couleurs.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
bool ProcheDeCouleurLabel(const QColor& A, TColor B, int AEcart = 40)
{
  // The colour is resolved to plain RGB before its channels are read. Each channel is then
  // compared alone, bounds included: with the default margin of 40, a red of 160 matches 200 and
  // 159 does not.
  const TColor c = ColorToRGB(B);
  return std::abs(A.red() - RougeDe(c)) <= AEcart && std::abs(A.green() - VertDe(c)) <= AEcart &&
         std::abs(A.blue() - BleuDe(c)) <= AEcart;
}

// The pixels of a grab near the colour.
int PixelsDeCouleurLabel(QWidget& AWidget, TColor ACouleur)
{
  // The loops follow the size of the image, which is in device pixels, so counts grow with the
  // screen's pixel ratio and are only comparable between grabs of the same widget on the same
  // screen.
  const QImage image = AWidget.grab().toImage();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ProcheDeCouleurLabel(image.pixelColor(x, y), ACouleur)) ++n;
  return n;
}

void Survoler(QWidget& AWidget, bool AEntree)
{
  if (AEntree)
  {
    // The event is sent directly and handled before sendEvent returns, wherever the real pointer
    // is, so callers can check the font at once. Qt does not take ownership, which lets the event
    // live on the stack.
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), AWidget.mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(&AWidget, &e);
  }
  else
  {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&AWidget, &e);
  }
}
}  // namespace

TEST(Label, HintSeulementQuandLeTexteEstCoupe)
{
  QWidget forme;
  TKVLabel label(&forme);
  label.SetShowHint(true);
  label.SetCaption("Court");
  EXPECT_EQ(label.HintAMontrer(), "");
  // Cut: the caption offers itself.
  label.SetAutoSizeLabel(false);
  // Automatic sizing is already off here; otherwise the label could grow to fit its caption and
  // nothing would be cut at a width of 30.
  label.SetCaption("Une légende bien trop longue pour sa place");
  label.resize(30, label.height());
  EXPECT_EQ(label.HintAMontrer(), "Une légende bien trop longue pour sa place");
  // OnHint has the last word.
  label.SetOnHint([](std::string& AHint) { AHint += " !"; });
  EXPECT_EQ(label.HintAMontrer(), "Une légende bien trop longue pour sa place !");
  // The handler is removed so that its suffix does not alter the explicit hint checked next.
  label.SetOnHint(nullptr);
  // An explicit hint stays, caption changes or not, cut or not.
  label.SetHint("Aide");
  label.SetCaption("Autre légende encore trop longue");
  EXPECT_EQ(label.HintAMontrer(), "Aide");
  label.resize(600, label.height());
  EXPECT_EQ(label.HintAMontrer(), "Aide");
}

TEST(Label, StylesPolicesEtTransparence)
{
  // Expected results per style: only lDark is opaque, and only lHyperText carries its own cursor,
  // which Qt reports through WA_SetCursor. Bold is read from the widget's QFont, colour and size
  // from the label's own Font().
  const struct
  {
    TypeLblStyle Style;
    bool Gras;
    TColor Couleur;
    bool Opaque;
  } cas[] = {{lDefault, false, CouleurTexte(true), false},
             {LMainInformation, true, CouleurTexte(true), false},
             {lDark, false, CouleurTexte(true), true},
             {lWarning, true, CouleurRouge(false), false},
             {lHyperText, false, CouleurLien(), false}};
  for (const auto& c : cas)
  {
    TKVLabel label;
    label.SetCaption("Texte");
    label.SetLblStyle(c.Style);
    EXPECT_EQ(label.font().bold(), c.Gras) << int(c.Style);
    EXPECT_EQ(label.Font().Color(), c.Couleur) << int(c.Style);
    EXPECT_EQ(label.Font().Size(), 8) << int(c.Style);
    EXPECT_EQ(label.Transparent(), !c.Opaque) << int(c.Style);
    EXPECT_EQ(label.autoFillBackground(), c.Opaque) << int(c.Style);
    EXPECT_EQ(label.testAttribute(Qt::WA_SetCursor), c.Style == lHyperText) << int(c.Style);
  }
  // The dark label paints its secondary background.
  QWidget forme;
  TKVLabel sombre(&forme);
  sombre.SetCaption("Sombre");
  sombre.SetLblStyle(lDark);
  sombre.resize(80, 20);
  // The top right corner is read because the text should not reach it. A flat fill has no smoothed
  // edges, hence a margin of 2 instead of 40.
  const QImage image = sombre.grab().toImage();
  EXPECT_TRUE(ProcheDeCouleurLabel(image.pixelColor(image.width() - 1, 0), CouleurFondSecondaire(), 2));
}

TEST(Label, LienSouligneSeulementSousLaSouris)
{
  QWidget forme;
  TKVLabel lien(&forme);
  lien.SetCaption("Un lien vers la documentation");
  lien.SetLblStyle(lHyperText);
  forme.resize(300, 40);
  forme.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&forme));
  // A leave is sent first in case the window appeared under the pointer, which would make the
  // resting count include the underline.
  Survoler(lien, false);
  const int repos = PixelsDeCouleurLabel(lien, CouleurLien());
  EXPECT_GT(repos, 0);
  EXPECT_FALSE(lien.font().underline());
  Survoler(lien, true);
  EXPECT_TRUE(lien.font().underline());
  // The underline adds a line of link colour about as wide as the text.
  EXPECT_GT(PixelsDeCouleurLabel(lien, CouleurLien()), repos + lien.width() / 2);
  Survoler(lien, false);
  EXPECT_FALSE(lien.font().underline());
  // An exact match is possible because the same text is painted in the same state; a leftover
  // underline would raise the count.
  EXPECT_EQ(PixelsDeCouleurLabel(lien, CouleurLien()), repos);
  // Disabled: never underlined.
  lien.setEnabled(false);
  Survoler(lien, true);
  EXPECT_FALSE(lien.font().underline());
}

TEST(Label, LienPolitiqueOuvreSaPage)
{
  // The process id keeps parallel runs from sharing a journal.
  const std::filesystem::path dossier =
      std::filesystem::temp_directory_path() / ("label_lien_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dossier);
  const std::string journal = (dossier / "journal").string();
  const std::string script = (dossier / "ouvreur.sh").string();
  {
    // The inner block closes the stream before the script is used: its text is then fully written,
    // and Linux refuses to execute a file still open for writing.
    std::ofstream s(script);
    s << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << journal << "'\nexit 0\n";
  }
  ::chmod(script.c_str(), 0755);
  DefinirProgrammeOuverture(script);
  ASSERT_TRUE(std::filesystem::exists(script)) << script;
  ASSERT_EQ(ProgrammeOuverture(), script);

  // The label receives a bare pointer to this object, so it is declared first and outlives the
  // label.
  auto info = NouveauRef<TInformationApplicationCommuneKovalin>(PKV_MIRELTO, GAI_AdminZororo, TypeVersion{2024, 1, 3, 0},
                                                                win64, FRANCE);
  QWidget forme;
  TLabelLienPolitiqueMdP lien(&forme, info.get());
  EXPECT_EQ(lien.Caption(), "Renforcer la sécurité et éviter le piratage des comptes");
  EXPECT_EQ(lien.LblStyle(), lHyperText);
  EXPECT_NE(lien.Url().find("comment-renforcer-securite"), std::string::npos);
  EXPECT_NE(lien.Url().find("clientlourd"), std::string::npos);
  forme.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&forme));
  // Failures reach the application's handler (never a box the test would wait on).
  std::vector<std::string> erreurs;
  DefinirGestionnaireExceptionApplication([&](TObject*, const Exception& E) { erreurs.push_back(E.Message()); });
  QTest::mouseClick(&lien, Qt::LeftButton, {}, QPoint(5, lien.height() / 2));
  EXPECT_TRUE(erreurs.empty());
  std::string lu;
  // The opener is a separate process, so the click may return before the journal is written. The
  // file is opened afresh on each poll until it holds something, for at most 5 seconds.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        std::ifstream f(journal);
        std::stringstream t;
        t << f.rdbuf();
        lu = t.str();
        return !lu.empty();
      },
      5000));
  // Comparing the whole journal also shows that the opener ran once, with the address passed as a
  // single argument.
  EXPECT_EQ(lu, lien.Url() + "\n");

  // An opener that cannot be launched: the error goes to the handler, the label stays.
  const std::string absent = (dossier / "absent").string();
  DefinirProgrammeOuverture(absent);
  QTest::mouseClick(&lien, Qt::LeftButton, {}, QPoint(5, lien.height() / 2));
  // No wait is needed here: a failed launch is reported during the click itself. The 2 in the
  // message is the value of ENOENT.
  ASSERT_EQ(erreurs.size(), 1u);
  EXPECT_EQ(erreurs[0], "Impossible de lancer " + absent + " (2 - " + MessageErreurSysteme(ENOENT) + ").");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The handler refers to the local list of errors, so it must be removed before that list goes
  // out of scope.
  DefinirGestionnaireExceptionApplication({});
  DefinirProgrammeOuverture({});
  std::filesystem::remove_all(dossier);
}

// A window disabled for a wait and enabled again: a label keeps the font its owner gave it
// (a banner's large bold title), and only the ordinary text colour follows the state.
TEST(Label, EtatActifGardeLaPoliceDuProprietaire)
{
  QWidget forme;
  TKVLabel titre(&forme);
  titre.Font().SetSize(24);
  titre.Font().SetStyle(fsBold);
  titre.Font().SetColor(0x800000);
  // The title's font is changed through Font(), then applied to the widget. Its colour is not the
  // ordinary text colour, so the state change must leave it alone.
  titre.AppliquerFont();
  TKVLabel simple(&forme);
  const TFont avant = simple.Font();
  // A font set on the widget alone, as some owners do.
  TKVLabel gras(&forme);
  QFont police = gras.font();
  police.setPointSize(14);
  police.setBold(true);
  // This bypasses Font(), which knows nothing of the 14 point bold. Applying the whole of Font()
  // again on a state change would erase it, which is what the last two checks guard against.
  gras.setFont(police);
  // Disabling the parent disables its children too, so the three labels go through the state
  // change without being touched directly.
  forme.setEnabled(false);
  EXPECT_EQ(simple.Font().Color(), CouleurTexte(false));
  forme.setEnabled(true);
  EXPECT_EQ(titre.font().pointSize(), 24);
  EXPECT_TRUE(titre.font().bold());
  EXPECT_EQ(titre.Font().Color(), TColor(0x800000));
  EXPECT_EQ(simple.Font().Color(), CouleurTexte(true));
  EXPECT_EQ(simple.font().pointSize(), avant.EnQFont().pointSize());
  // The palette is checked as well, since that is where Qt takes the colour it paints with; Font()
  // alone could be right while the widget kept the disabled colour.
  EXPECT_EQ(simple.palette().color(QPalette::WindowText), EnQColor(CouleurTexte(true)));
  EXPECT_EQ(gras.font().pointSize(), 14);
  EXPECT_TRUE(gras.font().bold());
}
