/*
 * Drives the search field as a user would: typed keys, clicks and mouse moves go to a
 * TKVSmartSearch in an active window, and the checks read the drop-down's rows, their match
 * levels, its geometry and its painted pixels. Typing starts the search, whose results fill the
 * list; choosing a row writes back to the field. The fixture runs the event loop after typing, and
 * tests that act on the field directly do so themselves where needed. Colour checks convert widget
 * coordinates to image pixels, so they hold on scaled screens too.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <string>
#include <vector>

#include "console/ui/controls/KVSmartSearch.h"
#include "console/ui/draw/KVDPI.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/Graphiques.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A window holding one search field already filled and focused. Its parts are plain members: Champ
// is a child of Fenetre and is deleted with it.
struct TRechercheEssai
{
  QWidget Fenetre;
  TKVSmartSearch* Champ;
  explicit TRechercheEssai(const std::vector<std::string>& AItems, int AY = 50)
  {
    // AY sets the room left on the screen below the field, whose lower edge lies 30 pixels under
    // the top of the window (10 of offset and 20 of height).
    Fenetre.setGeometry(50, AY, 300, 60);
    Champ = new TKVSmartSearch(&Fenetre);
    Champ->setGeometry(10, 10, 200, 20);
    // The items carry no object; a test that wants one empties the field and adds its own.
    for (const auto& i : AItems) Champ->AjouterElement(i, nullptr);
    Fenetre.show();
    Fenetre.activateWindow();
    // A widget gets the keyboard focus only in the active window, so the wait comes before
    // setFocus.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Fenetre));
    Champ->setFocus();
  }
  void Taper(const char* ATexte)
  {
    // Types after what the field already holds and clears nothing: a second call continues the
    // text.
    QTest::keyClicks(Champ, QString::fromUtf8(ATexte));
    // Handles what the keys left pending, so that the checks see the drop-down in its new state.
    QApplication::processEvents();
  }
  // Rows in the order displayed, so comparing the vector checks the sorting along with the
  // content.
  std::vector<std::string> Lignes() const
  {
    std::vector<std::string> r;
    for (int i = 0; i < Champ->ListeResultats()->ListBox()->count(); ++i)
      r.push_back(Champ->ListeResultats()->ListBox()->item(i)->text().toStdString());
    return r;
  }
  bool Ouverte() const { return Champ->ListeResultats()->isVisible(); }
};
}  // namespace

TEST(KVSmartSearch, Normalisation)
{
  EXPECT_EQ(TKVSmartSearch::Normaliser(QString::fromUtf8("Bâtiment élève")).toStdString(), "BATIMENT ELEVE");
  // One character for one: ß stays where it is.
  const QString s = TKVSmartSearch::Normaliser(QString::fromUtf8("Straße Œuvre"));
  // Six characters, a space and five characters. Turning ß into SS would give 13 and shift each
  // position after it, while the highlight relies on positions valid in the original text.
  EXPECT_EQ(s.size(), 12);
  EXPECT_EQ(s.toStdString(), "STRAßE ŒUVRE");
}

// Perfect matches first (the item already upper case and plain before the one equal once
// normalised), then the phrase inside a text, by its place.
TEST(KVSmartSearch, NiveauxEtOrdre)
{
  // Listed in another order than the one expected, so that only sorting can give the right rows;
  // "Autre" must not appear at all.
  TRechercheEssai r({"Bâtiment élève", "Élève", "ELEVE", "Autre"});
  r.Taper("eleve");
  EXPECT_TRUE(r.Ouverte());
  EXPECT_EQ(r.Lignes(), (std::vector<std::string>{"ELEVE", "Élève", "Bâtiment élève"}));
  const auto& res = r.Champ->ListeResultats()->Resultats();
  ASSERT_EQ(res.size(), 3u);
  EXPECT_EQ(res[0].FMatchLevel, 100);
  EXPECT_EQ(res[1].FMatchLevel, 99);
  // The phrase begins at the tenth character of "BATIMENT ELEVE": 50 - 10 = 40. In the next test a
  // phrase at the first character gets 50 - 1 = 49.
  EXPECT_EQ(res[2].FMatchLevel, 40);
  EXPECT_EQ(res[2].FMatchType, mtMediumPos);
}

// The words in order, anywhere, or only as one phrase.
TEST(KVSmartSearch, ProfondeursDeRecherche)
{
  struct
  {
    TKVSmartSearch::TypeSearchDepth Profondeur;
    std::vector<std::string> Lignes;
    // Words found apart lose the sum of their places, counted from 1. In "Dupont Marie Jean" they
    // stand at 1 and 14, hence -15. Out of order they lose 50 more: in "Jean Dupont", dupont is at
    // 6 and jean at 1, hence -57. The phrase in one piece keeps 49 at all three depths.
    std::vector<int> Niveaux;
  } cas[] = {
      {TKVSmartSearch::sdPosDependant, {"Dupont Jean-Pierre", "Dupont Marie Jean"}, {49, -1 - 14}},
      {TKVSmartSearch::sdPosIndependant, {"Dupont Jean-Pierre", "Dupont Marie Jean", "Jean Dupont"}, {49, -15, -50 - 6 - 1}},
      {TKVSmartSearch::sdExactContains, {"Dupont Jean-Pierre"}, {49}},
  };
  for (const auto& c : cas)
  {
    TRechercheEssai r({"Jean Dupont", "Dupont Jean-Pierre", "Dupont Marie Jean", "Martin"});
    // Set before typing, because the typing is what runs the search.
    r.Champ->SetSearchDepth(c.Profondeur);
    r.Taper("dupont jean");
    EXPECT_EQ(r.Lignes(), c.Lignes) << c.Profondeur;
    const auto& res = r.Champ->ListeResultats()->Resultats();
    // Bounded by both sizes: the check of the rows above does not stop the test, and a short
    // result must not be read past its end.
    for (std::size_t i = 0; i < c.Niveaux.size() && i < res.size(); ++i) EXPECT_EQ(res[i].FMatchLevel, c.Niveaux[i]) << c.Profondeur;
  }
}

// One character closes the drop-down; Up from the first row closes it, the text unchanged;
// Enter chooses the row.
TEST(KVSmartSearch, ClavierEtFermeture)
{
  TRechercheEssai r({"Élève", "Bâtiment élève"});
  r.Taper("el");
  EXPECT_TRUE(r.Ouverte());
  QTest::keyClick(r.Champ, Qt::Key_Backspace);
  QApplication::processEvents();
  EXPECT_FALSE(r.Ouverte());
  // The backspace left "e", so these keys make "elev".
  r.Taper("lev");
  ASSERT_TRUE(r.Ouverte());
  // The first row is highlighted as soon as the list opens, which is why a single Up is enough to
  // leave it.
  EXPECT_EQ(r.Champ->ListeResultats()->ListBox()->currentRow(), 0);
  QTest::keyClick(r.Champ, Qt::Key_Up);
  EXPECT_FALSE(r.Ouverte());
  EXPECT_EQ(r.Champ->text().toStdString(), "elev");

  // On a closed list, Down opens it again for the text already there.
  QTest::keyClick(r.Champ, Qt::Key_Down);
  ASSERT_TRUE(r.Ouverte());
  int choix = 0;
  r.Champ->SetOnSelection([&](TObject*) { ++choix; });
  QTest::keyClick(r.Champ, Qt::Key_Down);
  QTest::keyClick(r.Champ, Qt::Key_Return);
  EXPECT_FALSE(r.Ouverte());
  EXPECT_EQ(choix, 1);
  // Compared with the field's own text, so the check does not depend on which row was chosen.
  EXPECT_EQ(r.Champ->TexteSelectionne(), r.Champ->text().toStdString());
  // Gives a search set off by the new text the chance to reopen the list before the check.
  QApplication::processEvents();
  EXPECT_FALSE(r.Ouverte()) << "the chosen text sets no new search";
}

// Too little room under the field: the drop-down opens above it.
TEST(KVSmartSearch, OuvreAuDessusPresDuBas)
{
  const TRect travail = Ecran::ZoneTravail();
  std::vector<std::string> items;
  for (int i = 0; i < 8; ++i) items.push_back("élève " + std::to_string(i));
  // The field's lower edge is then 70 - 30 = 40 pixels above the bottom of the work area, too
  // little for the eight rows.
  TRechercheEssai r(items, travail.Bottom - 70);
  r.Taper("eleve");
  ASSERT_TRUE(r.Ouverte());
  const QPoint origine = r.Champ->mapToGlobal(QPoint(0, 0));
  // QRect::bottom() is the last row inside the rectangle, so one more gives the edge: the
  // drop-down ends exactly where the field begins.
  EXPECT_EQ(r.Champ->ListeResultats()->geometry().bottom() + 1, origine.y());
  TRechercheEssai haut(items, 50);
  haut.Taper("eleve");
  // Opened below, the list covers the last pixel row of the field: for a height of 20 it starts 19
  // pixels under the field's top.
  EXPECT_EQ(haut.Champ->ListeResultats()->geometry().top(), haut.Champ->mapToGlobal(QPoint(0, 0)).y() + haut.Champ->height() - 1);
}

// Completing words: the row chosen keeps the words typed and appends a space.
TEST(KVSmartSearch, AutoCompleteAjouteUnEspace)
{
  TRechercheEssai r({"Élève", "Bâtiment"});
  r.Champ->SetAutoComplete(true);
  r.Taper("ele");
  ASSERT_TRUE(r.Ouverte());
  // No row is highlighted at first here, unlike in the ordinary mode, so the Down that follows
  // lands on the first one.
  EXPECT_EQ(r.Champ->ListeResultats()->ListBox()->currentRow(), -1);
  QTest::keyClick(r.Champ, Qt::Key_Down);
  QTest::keyClick(r.Champ, Qt::Key_Return);
  EXPECT_EQ(r.Champ->text().toStdString(), "ele ");
}

// A row holding "ß": exactly the matched characters are painted light blue.
TEST(KVSmartSearch, SurlignageAvecEszett)
{
  TRechercheEssai r({"Straße élève"});
  r.Taper("eleve");
  ASSERT_TRUE(r.Ouverte());
  const auto& res = r.Champ->ListeResultats()->Resultats();
  ASSERT_EQ(res.size(), 1u);
  ASSERT_EQ(res[0].FWordMask.Count, 12);
  // "Straße " takes places 0 to 6, and the five matched letters 7 to 11. The mask counts
  // characters, not the bytes of the UTF-8 text.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(res[0].FWordMask.GetValue(i), i >= 7 ? 1 : 0) << i;
  // Unselected, so that the highlight shows.
  TKVListBox* liste = r.Champ->ListeResultats()->ListBox();
  liste->setCurrentRow(-1);
  liste->clearSelection();
  QApplication::processEvents();
  const QImage image = liste->viewport()->grab().toImage();
  // The image is in device pixels, the geometry in logical ones: at a ratio of 2, x = 50 is read
  // in column 100.
  const double ratio = image.devicePixelRatio();
  const QFontMetrics m(liste->font());
  const QString texte = QString::fromUtf8("Straße élève");
  const QRect ligne = liste->visualItemRect(liste->item(0));
  // Just under the top of the text's box, where the highlight is painted but the ink of a small
  // letter such as v has not begun.
  const int y = ligne.top() + (ligne.height() - m.height()) / 2 + 1;
  // The middle of character I: the left margin, the width of the characters before it, then half
  // its own.
  auto milieu = [&](int I) { return ScaleToDPI(2) + m.horizontalAdvance(texte.left(I)) + m.horizontalAdvance(texte.mid(I, 1)) / 2; };
  auto sonde = [&](int I) { return image.pixelColor(int(milieu(I) * ratio), int(y * ratio)); };
  EXPECT_EQ(sonde(10), QColor(0xAD, 0xD8, 0xE6)) << "v of élève";
  EXPECT_NE(sonde(5), QColor(0xAD, 0xD8, 0xE6)) << "e after ß";
  EXPECT_NE(sonde(3), QColor(0xAD, 0xD8, 0xE6)) << "a";
}

// The reset button: shown with text, it empties the field.
TEST(KVSmartSearch, BoutonRaz)
{
  TRechercheEssai r({"Élève"});
  EXPECT_FALSE(r.Champ->ResetVisible());
  r.Taper("el");
  EXPECT_TRUE(r.Champ->ResetVisible());
  int resultats = 0;
  std::string dernier = "?";
  // Installed after the typing, so that the counter holds only what the reset causes.
  r.Champ->SetOnResultats([&](TObject*, const std::string& T, const TSearchResults&) {
    ++resultats;
    dernier = T;
  });
  const TRect zone = r.Champ->InfoZoneRect();
  ASSERT_FALSE(zone.IsEmpty());
  const QPoint centre((zone.Left + zone.Right) / 2, (zone.Top + zone.Bottom) / 2);
  QTest::mouseClick(r.Champ, Qt::LeftButton, {}, centre);
  KV_ATTENDRE_EGAL(r.Champ->text().toStdString(), std::string(), 2000);
  EXPECT_EQ(resultats, 1);
  EXPECT_EQ(dernier, "");
  EXPECT_FALSE(r.Champ->ResetVisible());
}

// A preview control: the drop-down grows by its panel, on the list's left, as tall as the
// preview asks; it follows the highlighted row, and hears of an emptied list.
TEST(KVSmartSearch, ApercuSuitLaLigne)
{
  TRechercheEssai r({"Élève", "Bâtiment élève"});
  // Declared after r, so destroyed before it: the label then leaves whatever parent it was given,
  // and no parent tries to delete a local object.
  QLabel apercu;
  apercu.resize(120, 30);
  r.Champ->SetControleApercu(&apercu);
  std::vector<std::string> vus;
  r.Champ->SetOnApercu([&](TObject*, const std::string& T, TObject* O, QWidget* C, std::int32_t& H) {
    vus.push_back(T);
    EXPECT_EQ(O, nullptr);
    EXPECT_EQ(C, &apercu);
    static_cast<QLabel*>(C)->setText(QString::fromStdString(T));
    // An output of the event: the height wanted for the preview, found again below as 100 plus a
    // scaled margin of 2.
    H = 100;
  });
  r.Taper("eleve");
  ASSERT_TRUE(r.Ouverte());
  ASSERT_FALSE(vus.empty());
  EXPECT_EQ(vus.back(), "Élève");
  TKVListBoxForm* liste = r.Champ->ListeResultats();
  EXPECT_TRUE(liste->Apercu()->isVisible());
  EXPECT_EQ(liste->Apercu()->Name(), "Preview");
  const QPoint origine = r.Champ->mapToGlobal(QPoint(0, 0));
  // 121 is the preview's width of 120 and one pixel more.
  EXPECT_EQ(liste->geometry().left(), origine.x() - 2 - 121);
  EXPECT_EQ(liste->height(), 100 + ScaleToDPI(2));
  EXPECT_GE(liste->width(), r.Champ->width() + 120);
  // The panel on the left, the list beside it.
  EXPECT_EQ(liste->Apercu()->geometry().left(), 1);
  EXPECT_EQ(liste->Apercu()->width(), 120);
  EXPECT_GT(liste->ListBox()->geometry().left(), liste->Apercu()->geometry().right());

  QTest::keyClick(r.Champ, Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_EQ(vus.back(), "Bâtiment élève");
  EXPECT_EQ(apercu.text().toStdString(), "Bâtiment élève");
  // Placed again and again, the drop-down keeps its height.
  for (int i = 0; i < 3; ++i) r.Champ->PlacerListe();
  EXPECT_EQ(liste->height(), 100 + ScaleToDPI(2));

  // Emptied: the preview hears of nothing, the choice is cleared.
  vus.clear();
  r.Champ->clear();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_FALSE(r.Ouverte());
  EXPECT_EQ(vus, (std::vector<std::string>{""}));
  EXPECT_EQ(r.Champ->ObjetSelectionne(), nullptr);
  EXPECT_FALSE(liste->Apercu()->isVisible());
}

// The row under the mouse is highlighted only with a hint or a preview.
TEST(KVSmartSearch, SurvolSurligneLaLigne)
{
  struct
  {
    const char* Cas;
    bool Apercu;
    bool Bulle;
    // The list opens on row 0 and the mouse goes to row 2, so 0 means that hovering was ignored
    // and 2 that it was followed.
    int LigneAttendue;
  } cas[] = {{"nothing", false, false, 0}, {"preview", true, false, 2}, {"hint", false, true, 2}};
  for (const auto& c : cas)
  {
    TRechercheEssai r({"élève 1", "élève 2", "élève 3"});
    QLabel apercu;
    apercu.resize(60, 20);
    if (c.Apercu) r.Champ->SetControleApercu(&apercu);
    if (c.Bulle) r.Champ->setToolTip("Rechercher");
    r.Taper("eleve");
    ASSERT_TRUE(r.Ouverte()) << c.Cas;
    TKVListBox* liste = r.Champ->ListeResultats()->ListBox();
    ASSERT_EQ(liste->currentRow(), 0) << c.Cas;
    const QRect ligne = liste->visualItemRect(liste->item(2));
    QTest::mouseMove(liste->viewport(), ligne.center());
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(liste->currentRow(), c.LigneAttendue) << c.Cas;
    EXPECT_TRUE(r.Ouverte()) << c.Cas;
    EXPECT_EQ(r.Champ->text().toStdString(), "eleve") << c.Cas << ": hovering chooses nothing";
  }
}

// A row drawn by its owner: the event hears the row, may put a pictogram before the text
// (the highlight moves right by the row's height) or draw the row itself.
TEST(KVSmartSearch, DessinerElement)
{
  TRechercheEssai r({"Élève"});
  TObject objet;
  // Replaces the fixture's item, which has no object, by the same text with one, so that the event
  // can be checked for handing it over.
  r.Champ->Vider();
  r.Champ->AjouterElement("Élève", &objet);
  // The event reads the mode at each painting, so changing it between two grabs changes the next
  // picture.
  enum { Defaut, Pictogramme, Proprietaire } mode = Defaut;
  std::vector<std::string> textes;
  bool selectionnee = true;
  r.Champ->SetOnDessinerElement([&](TObject*, TCanvas& C, std::int32_t L, const std::string& T, TObject* O, const TRect& R,
                                    TOwnerDrawState E, TGraphic*&, TypeInfoChar& P, bool& D) {
    textes.push_back(T);
    EXPECT_EQ(L, 0);
    EXPECT_EQ(O, &objet);
    selectionnee = (E & odSelected) != 0;
    if (mode == Pictogramme) P = TypeInfoChar::CreateBasic(0xE98A, clBlack, efsNormal, rNormal);
    if (mode == Proprietaire)
    {
      // Tells the control not to draw the row itself. The other two modes leave D as received and
      // still get the usual drawing.
      D = false;
      C.Peintre().fillRect(QRect(R.Left, R.Top, R.Width(), R.Height()), QColor(0, 200, 0));
    }
  });
  r.Taper("eleve");
  ASSERT_TRUE(r.Ouverte());
  TKVListBox* liste = r.Champ->ListeResultats()->ListBox();
  liste->setCurrentRow(-1);
  liste->clearSelection();
  const QFontMetrics m(liste->font());
  const QString texte = QString::fromUtf8("Élève");
  const QRect ligne = liste->visualItemRect(liste->item(0));
  const int y = ligne.top() + (ligne.height() - m.height()) / 2 + 1;
  auto sonde = [&](int AX) {
    // Grabbed at each call and never kept, because grab() paints the widget anew and so shows the
    // current mode.
    const QImage image = liste->viewport()->grab().toImage();
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(int(AX * ratio), int(y * ratio));
  };
  const QColor bleu(0xAD, 0xD8, 0xE6);
  // The middle of the v, above its ink.
  const int debut = ScaleToDPI(2) + m.horizontalAdvance(texte.left(3)) + m.horizontalAdvance(texte.mid(3, 1)) / 2;
  EXPECT_EQ(sonde(debut), bleu);
  EXPECT_EQ(textes.back(), "Élève");
  EXPECT_FALSE(selectionnee);

  mode = Pictogramme;
  liste->viewport()->update();
  EXPECT_NE(sonde(ScaleToDPI(2) + ligne.height() / 2), bleu) << "the pictogram's square";
  // The pictogram takes a square as wide as the row is high, then a scaled gap of 2, and the text
  // with its highlight moves right by both.
  EXPECT_EQ(sonde(debut + ligne.height() + ScaleToDPI(2)), bleu);

  mode = Proprietaire;
  liste->viewport()->update();
  EXPECT_EQ(sonde(debut), QColor(0, 200, 0));
  // Near the right end, far past the text: the rectangle given to the event covers the row and not
  // just the words.
  EXPECT_EQ(sonde(ligne.width() - 3), QColor(0, 200, 0));
}
