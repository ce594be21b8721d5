/*
 * Drives the HTML viewer as a user would, in a real shown window. VisioFenetre holds a viewer that
 * counts its layouts; tests give it a text, find a word's rectangle with Mot, send mouse, wheel or
 * key events, then read the viewer's state, the callbacks received or the pixels grabbed.
 * VisioOuvreur puts a script in place of the program that opens addresses, so its journal shows
 * what would have been opened. Much of the work is delayed by timers, hence checks both before and
 * after a wait. Rectangles must be read again after a new layout.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QHelpEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/html/KVHTMLViewer.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/OptionsKovalin.h"
#include "tests/console/LiensCliquesEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
// A viewer that counts its layouts.
class TVisioCompteur : public TKVHTMLViewer
{
public:
  using TKVHTMLViewer::TKVHTMLViewer;
  // Forwards to the real layout, so behaviour is unchanged. Tests read the counter before an
  // action and compare the difference, because setting a text and showing the window may add
  // layouts too.
  void Relayout(std::int32_t AScrollTo) override
  {
    ++Relayouts;
    TKVHTMLViewer::Relayout(AScrollTo);
  }
  int Relayouts = 0;
};

// A shown window holding one viewer, and a neighbour the pointer can move to.
struct VisioFenetre
{
  explicit VisioFenetre(int ALargeur = 400, int AHauteur = 300)
  {
    // The extra 100 pixels make room for the neighbour: with a viewer 400 wide the window is 500
    // wide and the neighbour covers 410 to 490, clear of the viewer.
    Fenetre.resize(ALargeur + 100, AHauteur + 20);
    // Both widgets are children of Fenetre, which deletes them. The raw pointers therefore live
    // exactly as long as this struct.
    V = new TVisioCompteur(&Fenetre);
    V->SetBounds(0, 0, ALargeur, AHauteur);
    Voisin = new QWidget(&Fenetre);
    Voisin->setGeometry(ALargeur + 10, 0, 80, 80);
    // Without tracking, a widget receives mouse moves only while a button is held.
    Voisin->setMouseTracking(true);
    Fenetre.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Fenetre));
  }
  QWidget* Zone() { return V->Zone(); }
  THtmlInLine* Inline(std::size_t ARang) { return dynamic_cast<THtmlInLine*>(V->Document().FlatChildNodes().at(ARang)); }
  // The first text node holding AMot, and the rectangle of that word.
  TRect Mot(const std::string& AMot)
  {
    // A text node keeps its pieces in TextArray and their rectangles in Rects at the same index,
    // so the loop stops at the shorter of the two. If no piece holds the word, the test is marked
    // as failed but goes on with a default rectangle.
    for (THtmlContent* n : V->Document().FlatChildNodes())
      if (auto* t = dynamic_cast<THtmlInLine*>(n); t && t->InLineType() == hiText)
        for (std::size_t i = 0; i < t->TextArray().size() && i < t->Rects().size(); ++i)
          if (t->TextArray()[i].find(AMot) != std::string::npos) return t->Rects()[i];
    ADD_FAILURE() << AMot;
    return {};
  }
  static QPoint Centre(const TRect& AR) { return QPoint((AR.Left + AR.Right) / 2, (AR.Top + AR.Bottom) / 2); }
  void Cliquer(const TRect& AR) { QTest::mouseClick(Zone(), Qt::LeftButton, {}, Centre(AR)); }
  // Sends one wheel step at the middle of the viewer. In Qt 120 is one notch, and a negative value
  // turns the wheel towards the user, which scrolls down or zooms out.
  void Molette(int ADelta, Qt::KeyboardModifiers AModif, bool* AAccepte = nullptr)
  {
    const QPointF p(V->width() / 2.0, V->height() / 2.0);
    QWheelEvent e(p, V->mapToGlobal(p), QPoint(), QPoint(0, ADelta), Qt::NoButton, AModif, Qt::NoScrollPhase, false);
    // Qt events start out accepted. Clearing the flag first means that an accepted event
    // afterwards was really taken by the viewer.
    e.ignore();
    QApplication::sendEvent(V, &e);
    if (AAccepte) *AAccepte = e.isAccepted();
  }
  QImage Image() { return Zone()->grab().toImage(); }
  QWidget Fenetre;
  TVisioCompteur* V;
  QWidget* Voisin;
};

// An opener that writes each address it is given on a line of its journal.
struct VisioOuvreur
{
  VisioOuvreur()
  {
    // mkdtemp writes the chosen name over the six X characters, so it needs a modifiable string,
    // and the result is read back from the same variable.
    std::string modele = (std::filesystem::temp_directory_path() / "visio-ouvreur-XXXXXX").string();
    if (!::mkdtemp(modele.data())) throw std::runtime_error("mkdtemp");
    Dossier = modele;
    Journal = Dossier + "/journal";
    const std::string script = Dossier + "/ouvreur.sh";
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the script before it is made executable. The quotes around the journal's path keep a folder
    // name with spaces in one piece.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << Journal << "'\nexit 0\n";
    ::chmod(script.c_str(), 0755);
    DefinirProgrammeOuverture(script);
  }
  // The script is unset before its folder is deleted, so that no later opening points at a file
  // that is gone.
  ~VisioOuvreur()
  {
    DefinirProgrammeOuverture({});
    std::filesystem::remove_all(Dossier);
  }
  // What the journal holds once it has ANombre lines (or after 5 s).
  std::string Attendre(int ANombre) const
  {
    // The script runs in another process, so its line may come late. qWaitFor keeps handling
    // events while it polls; a timeout is not reported here but shows in the caller's comparison
    // of the returned text.
    std::string lu;
    (void)QTest::qWaitFor(
        [&] {
          lu = Lu();
          return std::count(lu.begin(), lu.end(), '\n') >= ANombre;
        },
        5000);
    return lu;
  }
  std::string Lu() const
  {
    // Before the first opening there is no journal, and the unopened stream simply gives an empty
    // text.
    std::ifstream f(Journal);
    std::stringstream t;
    t << f.rdbuf();
    return t.str();
  }
  std::string Dossier, Journal;
};

std::string VisioLignes(int ANombre)
{
  std::string html;
  for (int i = 0; i < ANombre; ++i) html += "<p>Ligne " + std::to_string(i) + " du journal</p>";
  return html;
}
}  // namespace

TEST(VisionneuseHTML, DocumentPlusHautQueLaLimite)
{
  VisioFenetre f;
  // Far more lines than 65535 pixels hold.
  std::string html;
  for (int i = 0; i < 9000; ++i) html += "ligne<br>";
  f.V->SetHTML(html);
  // Proves that the natural height is well over the limit, so the 65535 below is a real cap. Lines
  // of 12 pixels would already give 108000.
  ASSERT_GT(f.Mot("ligne").Height() * 9000, 100000);
  EXPECT_EQ(f.V->Zone()->height(), 65535);
  QScrollBar* barre = f.V->BarreDefilement();
  ASSERT_TRUE(barre->isVisible());
  // The range counts the page the viewer shows.
  EXPECT_EQ(barre->maximum() + barre->pageStep(), 65535);
  // With a view of 300 pixels the largest scroll value is 65535 - 300 = 65235, which puts the last
  // page exactly at the bottom.
  EXPECT_EQ(barre->pageStep(), f.V->height());
  f.V->setFocus();
  QTest::keyClick(f.V, Qt::Key_End);
  EXPECT_EQ(barre->value(), barre->maximum());
  // Scrolling moves the whole zone widget upwards, so its y is the negated scroll value.
  EXPECT_EQ(f.V->Zone()->y(), -barre->maximum());
}

TEST(VisionneuseHTML, DefilementEtOnPostScroll)
{
  VisioFenetre f;
  f.V->SetHTML(VisioLignes(80));
  QScrollBar* barre = f.V->BarreDefilement();
  ASSERT_TRUE(barre->isVisible());
  int apres = 0;
  f.V->SetOnPostScroll([&](TKVCustomHTMLViewer*) { ++apres; });
  // Three notches move by three single steps at once, while OnPostScroll waits for the wheel to
  // come to rest.
  for (int i = 0; i < 3; ++i) f.Molette(-120, Qt::NoModifier);
  EXPECT_EQ(barre->value(), 3 * barre->singleStep());
  EXPECT_EQ(f.V->Zone()->y(), -barre->value());
  // Once, after the last step.
  EXPECT_EQ(apres, 0);
  QTest::qWait(700);
  EXPECT_EQ(apres, 1);
  // The keyboard scrolls without it.
  f.V->setFocus();
  QTest::keyClick(f.V, Qt::Key_PageDown);
  // Page Down adds the height of the view and the Down key adds 10 pixels, both on top of where
  // the wheel left off.
  EXPECT_EQ(barre->value(), 3 * barre->singleStep() + f.V->height());
  QTest::keyClick(f.V, Qt::Key_Down);
  EXPECT_EQ(barre->value(), 3 * barre->singleStep() + f.V->height() + 10);
  QTest::keyClick(f.V, Qt::Key_Home);
  EXPECT_EQ(barre->value(), 0);
  QTest::qWait(700);
  EXPECT_EQ(apres, 1);

  // Without a scroll bar the wheel is left to others and Page Down does nothing.
  f.V->SetRemoveScroll(true);
  // The bar goes away with the new layout, and the zone then takes over the width it had.
  f.V->Reload();
  EXPECT_FALSE(barre->isVisible());
  EXPECT_EQ(f.V->Zone()->width(), f.V->width());
  // Starts at true so that the false expected below can only have been written by Molette.
  bool accepte = true;
  f.Molette(-120, Qt::NoModifier, &accepte);
  EXPECT_FALSE(accepte);
  QTest::keyClick(f.V, Qt::Key_PageDown);
  EXPECT_EQ(f.V->Zone()->y(), 0);
}

TEST(VisionneuseHTML, AjustementAuContenu)
{
  VisioFenetre f;
  const int sb = f.V->ScrollBarWidth();
  f.V->SetAutoSizeLimits(300, 200);
  f.V->SetHTML("Court");
  TRect r;
  // A separate viewer measures the same text within the same 300 pixels, so the expected size does
  // not depend on the fonts of the machine. The width keeps room for the scroll bar even though
  // the bar stays hidden.
  TKVHTMLViewer mesure;
  mesure.SetHTML("Court");
  const TRect utilise = mesure.CalcDocumentRect(r, 300);
  EXPECT_EQ(f.V->width(), utilise.Right + sb);
  EXPECT_EQ(f.V->height(), utilise.Bottom);
  EXPECT_LT(f.V->height(), 200);
  EXPECT_FALSE(f.V->BarreDefilement()->isVisible());

  f.V->SetHTML(VisioLignes(40));
  // Forty paragraphs need more than 200 pixels, so the height stops at the limit and the bar
  // appears.
  EXPECT_EQ(f.V->height(), 200);
  EXPECT_TRUE(f.V->BarreDefilement()->isVisible());
  EXPECT_LE(f.V->width(), 300);

  // Without limits the control keeps its size.
  VisioFenetre g;
  g.V->SetHTML(VisioLignes(40));
  EXPECT_EQ(g.V->width(), 400);
  EXPECT_EQ(g.V->height(), 300);
  EXPECT_EQ(g.V->Zone()->width(), 400 - sb);
}

TEST(VisionneuseHTML, ZoomALaMolette)
{
  VisioFenetre f(500, 300);
  f.V->SetHTML(VisioLignes(3));
  int apresZoom = 0;
  f.V->SetOnPostZoom([&](TKVCustomHTMLViewer*) { ++apresZoom; });
  struct Pas
  {
    int Delta;
    float Facteur;
    const char* Etiquette;
  };
  // From 1 the factor goes down by halves to 0.25 and up by whole steps to 8. A notch beyond
  // either end is still accepted and labelled but changes nothing, which is why 0.25 and 8 appear
  // twice in a row.
  const Pas pas[] = {{-120, 0.5f, "X 0.50"}, {-120, 0.25f, "X 0.25"}, {-120, 0.25f, "X 0.25"}, {120, 0.5f, "X 0.50"},
                     {120, 1, "X 1"},        {120, 2, "X 2"},          {120, 3, "X 3"},          {120, 4, "X 4"},
                     {120, 5, "X 5"},        {120, 6, "X 6"},          {120, 7, "X 7"},          {120, 8, "X 8"},
                     {120, 8, "X 8"}};
  int i = 0;
  for (const Pas& p : pas)
  {
    bool accepte = false;
    f.Molette(p.Delta, Qt::ControlModifier, &accepte);
    EXPECT_TRUE(accepte) << i;
    EXPECT_FLOAT_EQ(f.V->Document().ZoomFactor(), p.Facteur) << i;
    EXPECT_EQ(f.V->EtiquetteZoom(), p.Etiquette) << i;
    ++i;
  }
  // The layout follows once, half a second after the last step.
  const int avant = f.V->Relayouts;
  // The factor and the label change with each notch, but the layout is put off, so these thirteen
  // notches cost a single one.
  EXPECT_EQ(apresZoom, 0);
  QTest::qWait(700);
  EXPECT_EQ(apresZoom, 1);
  EXPECT_EQ(f.V->Relayouts, avant + 1);
  EXPECT_TRUE(f.V->EtiquetteZoom().empty());

  // Ctrl+0 goes back to 1.
  f.V->setFocus();
  QTest::keyClick(f.V, Qt::Key_0, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(f.V->Document().ZoomFactor(), 1);

  // A viewer too small for the label leaves the wheel to others.
  VisioFenetre petit(120, 60);
  petit.V->SetHTML("x");
  bool accepte = true;
  // The option is global to the program: it is saved, switched off for this one event and put
  // back, so that other tests find it unchanged.
  const bool debug = OptionsLibrairies.debug;
  OptionsLibrairies.debug = false;
  petit.Molette(-120, Qt::ControlModifier, &accepte);
  OptionsLibrairies.debug = debug;
  EXPECT_FALSE(accepte);
  EXPECT_FLOAT_EQ(petit.V->Document().ZoomFactor(), 1);
}

TEST(VisionneuseHTML, AjoutMisEnPageApres50msEnBas)
{
  VisioFenetre f;
  f.V->SetHTML(VisioLignes(60));
  const int avant = f.V->Relayouts;
  ASSERT_TRUE(f.V->AppendHTML("<p>Dernière ligne</p>"));
  // AppendHTML returns before the layout, so neither the layout count nor the scroll position has
  // moved yet.
  EXPECT_EQ(f.V->Relayouts, avant);
  EXPECT_EQ(f.V->BarreDefilement()->value(), 0);
  QTest::qWait(150);
  EXPECT_EQ(f.V->Relayouts, avant + 1);
  QScrollBar* barre = f.V->BarreDefilement();
  EXPECT_EQ(barre->value(), barre->maximum());
  // The new line is in view.
  const TRect r = f.Mot("Dernière");
  // Text rectangles are in the zone's coordinates. Subtracting the scroll value gives the position
  // inside the view.
  EXPECT_GE(r.Top - barre->value(), 0);
  EXPECT_LE(r.Bottom - barre->value(), f.V->height());

  // Appended to a viewer without nodes: the text becomes the whole document.
  VisioFenetre vide;
  ASSERT_TRUE(vide.V->AppendHTML("<p>Seule ligne</p>"));
  QTest::qWait(150);
  // Mot marks the test as failed when the word is missing, so the call already checks that the
  // text was laid out.
  EXPECT_EQ(vide.Mot("Seule").Left >= 0, true);
}

TEST(VisionneuseHTML, DixRedimensionnementsUneMiseEnPage)
{
  VisioFenetre f;
  f.V->SetHTML(VisioLignes(20));
  const int avant = f.V->Relayouts;
  // Not a wait: ten size changes in a row.
  for (int i = 1; i <= 10; ++i)
  {
    // Each size change restarts the wait; the events in between are handled.
    f.V->resize(400 - 5 * i, 300);
    // Lets the size change be handled as it would be in a running program, but without waiting
    // long enough for the delayed layout to start.
    QApplication::processEvents();
  }
  EXPECT_EQ(f.V->Relayouts, avant);
  QTest::qWait(200);
  EXPECT_EQ(f.V->Relayouts, avant + 1);
  // The one layout uses the last size: 400 - 5 * 10 = 350, less the scroll bar.
  EXPECT_EQ(f.V->Zone()->width(), 350 - f.V->ScrollBarWidth());
}

TEST(VisionneuseHTML, ClicRemonteAuParentOnclick)
{
  VisioFenetre f;
  // Neither the b under the pointer nor the p around it has an onclick, so the click has to climb
  // to the div. The handler gets the attribute's text and the div itself, not the node that was
  // hit.
  f.V->SetHTML("<div onclick=\"ouvrirFiche\"><p>Texte <b>cliquable</b></p></div>");
  std::vector<std::pair<std::string, THtmlContent*>> clics;
  f.V->SetNodeOnMouseClick([&](TKVCustomHTMLViewer*, TShiftState, const std::string& AProc, THtmlContent* AN) {
    clics.emplace_back(AProc, AN);
  });
  int hitClick = 0, mouseUp = 0, clickZone = 0;
  f.V->SetOnHitTestClick([&](TKVCustomHTMLViewer*, TShiftState, const std::vector<THtmlBlock*>&,
                            const std::vector<THtmlInLine*>&) { ++hitClick; });
  f.V->SetOnMouseUp([&](TKVCustomHTMLViewer*, Qt::MouseButton, TShiftState, std::int32_t, std::int32_t) { ++mouseUp; });
  f.V->SetOnClick([&](TKVCustomHTMLViewer*) { ++clickZone; });
  f.Cliquer(f.Mot("cliquable"));
  ASSERT_EQ(clics.size(), 1u);
  EXPECT_EQ(clics[0].first, "ouvrirFiche");
  auto* div = dynamic_cast<THtmlBlock*>(clics[0].second);
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(div->BlockType(), hbDiv);
  // The three general callbacks are told of the same click as well, once each.
  EXPECT_EQ(hitClick, 1);
  EXPECT_EQ(mouseUp, 1);
  EXPECT_EQ(clickZone, 1);
}

TEST(VisionneuseHTML, SelectionParGlisser)
{
  VisioFenetre f(500, 300);
  f.V->SetHTML("<p>un deux trois<br>quatre cinq six<br>sept huit neuf</p>");
  int mouseUp = 0;
  f.V->SetOnMouseUp([&](TKVCustomHTMLViewer*, Qt::MouseButton, TShiftState, std::int32_t, std::int32_t) { ++mouseUp; });
  struct Cas
  {
    const char* Nom;
    const char* De;
    const char* A;
    const char* Attendu;
  };
  // The drag starts and ends in the middle of words, yet whole words are selected, the blank after
  // "huit" included. Lines are joined by a carriage return and line feed, and dragging backwards
  // gives the text in reading order.
  const Cas cas[] = {
      {"de la ligne 1 a la ligne 3", "deux", "huit", "deux trois\r\nquatre cinq six\r\nsept huit "},
      {"a rebours", "huit", "deux", "deux trois\r\nquatre cinq six\r\nsept huit "},
      {"une ligne de gauche a droite", "quatre", "six", "quatre cinq six"},
      {"une ligne de droite a gauche", "six", "quatre", "quatre cinq six"},
  };
  for (const Cas& c : cas)
  {
    const QPoint de = VisioFenetre::Centre(f.Mot(c.De)), a = VisioFenetre::Centre(f.Mot(c.A));
    QTest::mousePress(f.Zone(), Qt::LeftButton, {}, de);
    // Built by hand so that it reports the left button as held while no button changes, which is
    // what tells a drag from a plain move.
    QMouseEvent glisse(QEvent::MouseMove, a, f.Zone()->mapToGlobal(a), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(f.Zone(), &glisse);
    QTest::mouseRelease(f.Zone(), Qt::LeftButton, {}, a);
    EXPECT_EQ(f.V->GetSelectedText(), c.Attendu) << c.Nom;
  }
  // The release that ends a drag is not reported through OnMouseUp.
  EXPECT_EQ(mouseUp, 0);

  // The selection is painted: a band over the words, none elsewhere.
  const TRect mot = f.Mot("cinq");
  const QImage image = f.Image();
  // The last case left the line of "cinq" selected. The second point lies 30 pixels below the
  // word, outside the band.
  EXPECT_NE(image.pixel(mot.Left + 1, mot.Top + 1), image.pixel(mot.Left + 1, mot.Bottom + 30));

  // A click clears it.
  f.Cliquer(f.Mot("cinq"));
  EXPECT_TRUE(f.V->GetSelectedText().empty());
}

TEST(VisionneuseHTML, TexteTourneJamaisSelectionne)
{
  VisioFenetre f;
  f.V->SetHTML("<div style=\"transform: rotate(90deg)\">Tourne</div><p>Droit</p><p>   </p>");
  f.V->SelectAll();
  EXPECT_EQ(f.V->GetSelectedText().find("Tourne"), std::string::npos);
  EXPECT_NE(f.V->GetSelectedText().find("Droit"), std::string::npos);
  // Each stored piece has at least one character other than a space, so the paragraph made of
  // blanks adds nothing.
  for (const TRectTextInfo& e : f.V->Selection()) EXPECT_FALSE(e.FTxtInfo.find_first_not_of(' ') == std::string::npos);
}

TEST(VisionneuseHTML, ToucheCtrlAEtCtrlC)
{
  VisioFenetre f;
  f.V->SetHTML("<p>Premier paragraphe</p><p>Second paragraphe</p>");
  f.V->setFocus();
  QTest::keyClick(f.V, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(f.V, Qt::Key_C, Qt::ControlModifier);
  // Paragraphs are separated in the clipboard as broken lines are in a selection, by a carriage
  // return and line feed.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Premier paragraphe\r\nSecond paragraphe");
  // A new layout drops the selection.
  f.V->Reload();
  EXPECT_TRUE(f.V->Selection().empty());
}

TEST(VisionneuseHTML, BoutonsRadioDUnMemeNom)
{
  VisioFenetre f;
  f.V->SetHTML("<input type=\"radio\" name=\"r\"> <input type=\"radio\" name=\"r\" checked> "
               "<input type=\"radio\" name=\"r\"> <input type=\"radio\" name=\"autre\" checked>");
  std::vector<THtmlInLine*> radios;
  for (THtmlContent* n : f.V->Document().FlatChildNodes())
    if (auto* i = dynamic_cast<THtmlInLine*>(n); i && i->InLineType() == hiInput) radios.push_back(i);
  ASSERT_EQ(radios.size(), 4u);
  int changes = 0;
  std::vector<bool> demandes;
  f.V->SetOnInlineChanged([&](TKVCustomHTMLViewer*, THtmlInLine*) { ++changes; });
  f.V->SetOnCanCheck([&](TKVCustomHTMLViewer*, THtmlInLine*, bool&, bool AChecked) { demandes.push_back(AChecked); });
  // Checking the third button clears the second, which shares its name, and leaves the one named
  // "autre" alone. The group's change is reported once, for one click, although two buttons
  // changed.
  f.Cliquer(radios[2]->Rects().at(0));
  EXPECT_FALSE(radios[0]->Checked());
  EXPECT_FALSE(radios[1]->Checked());
  EXPECT_TRUE(radios[2]->Checked());
  EXPECT_TRUE(radios[3]->Checked());
  EXPECT_EQ(changes, 1);
  QTest::qWait(50);
  f.Cliquer(radios[2]->Rects().at(0));
  EXPECT_TRUE(radios[2]->Checked());
  // A click on a button that is already checked asks for true again, not false: a radio button
  // cannot be switched off by clicking it.
  EXPECT_EQ(demandes, (std::vector<bool>{true, true}));

  // Refused: nothing changes.
  f.V->SetOnCanCheck([&](TKVCustomHTMLViewer*, THtmlInLine*, bool& AAccept, bool) { AAccept = false; });
  QTest::qWait(50);
  f.Cliquer(radios[0]->Rects().at(0));
  EXPECT_FALSE(radios[0]->Checked());
  EXPECT_TRUE(radios[2]->Checked());
  // One for each of the two accepted clicks, the second included although the button was already
  // checked. The refused click adds none.
  EXPECT_EQ(changes, 2);
}

TEST(VisionneuseHTML, ClicsSurLesChamps)
{
  struct Cas
  {
    const char* Nom;
    const char* Html;
    bool Editable;
    bool Refuser;
    bool CocheeApres;
    int Changements, Boutons, Clics;
  };
  // The last three columns count OnInlineChanged, OnButtonClick and onclick calls. A disabled box
  // or a button keeps the click from the div around it, whereas a box refused by OnCanCheck lets
  // it rise to the div's onclick.
  const Cas cas[] = {
      {"case cochée", "<input type=\"checkbox\">", true, false, true, 1, 0, 0},
      {"bascule", "<input type=\"toggleswitch\">", true, false, true, 1, 0, 0},
      {"case désactivée", "<div onclick=\"p\"><input type=\"checkbox\" disabled></div>", true, false, false, 0, 0, 0},
      {"visionneuse non éditable", "<input type=\"checkbox\">", false, false, false, 0, 0, 0},
      {"refus : le parent onclick reçoit le clic", "<div onclick=\"p\"><input type=\"checkbox\"></div>", true, true,
       false, 0, 0, 1},
      {"bouton", "<div onclick=\"p\"><input type=\"button\" value=\"Valider\"></div>", true, false, false, 0, 1, 0},
  };
  for (const Cas& c : cas)
  {
    VisioFenetre f;
    f.V->SetEditable(c.Editable);
    f.V->SetHTML(c.Html);
    THtmlInLine* champ = nullptr;
    for (THtmlContent* n : f.V->Document().FlatChildNodes())
      if (auto* i = dynamic_cast<THtmlInLine*>(n); i && i->InLineType() == hiInput) champ = i;
    ASSERT_NE(champ, nullptr) << c.Nom;
    int changements = 0, boutons = 0, clics = 0;
    bool enfonce = false;
    f.V->SetOnInlineChanged([&](TKVCustomHTMLViewer*, THtmlInLine*) { ++changements; });
    f.V->SetOnButtonClick([&](TKVCustomHTMLViewer*, THtmlInLine* AI) {
      ++boutons;
      // Records the state as the callback sees it: the button has already come up again when
      // OnButtonClick is called.
      enfonce = AI->Down();
    });
    f.V->SetNodeOnMouseClick([&](TKVCustomHTMLViewer*, TShiftState, const std::string&, THtmlContent*) { ++clics; });
    f.V->SetOnCanCheck([&](TKVCustomHTMLViewer*, THtmlInLine*, bool& AAccept, bool) { AAccept = !c.Refuser; });
    const QPoint centre = VisioFenetre::Centre(champ->Rects().at(0));
    // Press and release are sent separately so that the pressed state can be read in between. Only
    // the push button goes down; the boxes do not.
    QTest::mousePress(f.Zone(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(champ->Down(), c.Boutons > 0) << c.Nom;
    QTest::mouseRelease(f.Zone(), Qt::LeftButton, {}, centre);
    EXPECT_FALSE(champ->Down()) << c.Nom;
    EXPECT_EQ(champ->Checked(), c.CocheeApres) << c.Nom;
    EXPECT_EQ(changements, c.Changements) << c.Nom;
    EXPECT_EQ(boutons, c.Boutons) << c.Nom;
    EXPECT_EQ(clics, c.Clics) << c.Nom;
    EXPECT_FALSE(enfonce) << c.Nom;
  }
}

TEST(VisionneuseHTML, ZoneDeTexteEtEchap)
{
  VisioFenetre f;
  f.V->SetHTML("<textarea rows=\"2\">ligne</textarea><br><textarea maxlength=\"0\">figé</textarea><br>"
               "<input type=\"text\" value=\"a\">");
  std::vector<THtmlInLine*> champs;
  for (THtmlContent* n : f.V->Document().FlatChildNodes())
    if (auto* i = dynamic_cast<THtmlInLine*>(n); i && (i->InLineType() == hiTextArea || i->InLineType() == hiInput))
      champs.push_back(i);
  ASSERT_EQ(champs.size(), 3u);
  f.Cliquer(champs[0]->Rects().at(0));
  ASSERT_TRUE(f.V->IsEditing());
  QPlainTextEdit* memo = f.V->Memo();
  EXPECT_FALSE(memo->isReadOnly());
  // Enter is a new line in the memo, Escape stores the text.
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "suite");
  EXPECT_TRUE(f.V->IsEditing());
  QTest::keyClick(memo, Qt::Key_Escape);
  EXPECT_FALSE(f.V->IsEditing());
  // The memo opens with the caret after the existing text, so the new line follows "ligne". Its
  // line break is stored as a carriage return and line feed.
  EXPECT_EQ(champs[0]->ClearText(), "ligne\r\nsuite");

  f.Cliquer(champs[1]->Rects().at(0));
  ASSERT_TRUE(f.V->IsEditing());
  // A text area with maxlength 0 still opens, so its text can be read, but it cannot be typed in.
  EXPECT_TRUE(f.V->Memo()->isReadOnly());
  QTest::keyClick(f.V->Memo(), Qt::Key_Escape);

  // Escape in the edit box stores its text as Enter does.
  f.Cliquer(champs[2]->ZoneRect());
  ASSERT_TRUE(f.V->IsEditing());
  QTest::keyClicks(f.V->EditBox(), "b");
  QTest::keyClick(f.V->EditBox(), Qt::Key_Escape);
  EXPECT_EQ(champs[2]->Value(), "ab");

  // A click elsewhere in the viewer ends an open edit.
  f.Cliquer(champs[2]->ZoneRect());
  ASSERT_TRUE(f.V->IsEditing());
  QTest::keyClicks(f.V->EditBox(), "c");
  // A point near the bottom right corner, away from the three fields and far enough from the edge
  // to miss the scroll bar.
  QTest::mouseClick(f.Zone(), Qt::LeftButton, {}, QPoint(f.V->width() - 40, f.V->height() - 10));
  EXPECT_FALSE(f.V->IsEditing());
  EXPECT_EQ(champs[2]->Value(), "abc");

  // A new text while a field is edited: the edit ends on the old field, the new tree is untouched.
  f.Cliquer(champs[2]->ZoneRect());
  ASSERT_TRUE(f.V->IsEditing());
  QTest::keyClicks(f.V->EditBox(), "z");
  f.V->SetHTML("<input type=\"text\" value=\"neuf\">");
  EXPECT_FALSE(f.V->IsEditing());
  EXPECT_EQ(f.V->EditedInline(), nullptr);
  // The old pointers belong to the replaced tree and must not be used again, so the list is filled
  // afresh from the new document.
  champs.clear();
  for (THtmlContent* n : f.V->Document().FlatChildNodes())
    if (auto* i = dynamic_cast<THtmlInLine*>(n); i && i->InLineType() == hiInput) champs.push_back(i);
  ASSERT_EQ(champs.size(), 1u);
  EXPECT_EQ(champs[0]->Value(), "neuf");
}

TEST(VisionneuseHTML, SurvolDesNoeudsEtBulles)
{
  VisioFenetre f;
  f.V->SetHTML("<div onmouseover=\"entree\" onmouseout=\"sortie\"><p>Zone <span title=\"Aide du mot\">active</span></p></div>"
               "<p>Ailleurs</p>");
  std::vector<std::string> journal;
  f.V->SetNodeOnMouseOver([&](TKVCustomHTMLViewer*, TShiftState, const std::string& AProc, THtmlContent*,
                             TypeNodeOverEffect& AEffet) {
    journal.push_back(AProc);
    // The handler chooses the effect through this reference; here it asks for the selection tint
    // that the pixel check below looks for.
    AEffet = noeSelection;
  });
  f.V->SetNodeOnMouseOut([&](TKVCustomHTMLViewer*, TShiftState, const std::string& AProc, THtmlContent*) {
    journal.push_back(AProc);
  });
  const TRect zone = f.Mot("Zone");
  // The background is sampled before the pointer moves, at the height of the word but near the
  // right edge, where there is no text.
  const QRgb fond = f.Image().pixel(f.V->width() - 40, zone.Top + 1);
  QTest::mouseMove(f.Zone(), VisioFenetre::Centre(zone));
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front(), "entree");
  // The effect: the node's rectangle tinted with the selection colour.
  EXPECT_NE(f.Image().pixel(zone.Left + 1, zone.Top + 1), fond);
  journal.clear();
  QTest::mouseMove(f.Zone(), VisioFenetre::Centre(f.Mot("Ailleurs")));
  // Leaving the div for a paragraph without handlers gives the onmouseout name only, once.
  EXPECT_EQ(journal, std::vector<std::string>{"sortie"});

  // The hint: the title of the node under the pointer, through OnHint.
  std::vector<THtmlContent*> noeuds;
  // The handler only notes the nodes and leaves the text as it came, so the title is what gets
  // shown.
  f.V->SetOnHint([&](TKVCustomHTMLViewer*, const std::vector<THtmlContent*>& AHCs, std::string&) { noeuds = AHCs; });
  const QPoint p = VisioFenetre::Centre(f.Mot("active"));
  // Sending the help event directly avoids waiting for the pointer to rest on the word.
  QHelpEvent aide(QEvent::ToolTip, p, f.Zone()->mapToGlobal(p));
  QApplication::sendEvent(f.Zone(), &aide);
  EXPECT_FALSE(noeuds.empty());
  EXPECT_EQ(QToolTip::text().toStdString(), "Aide du mot");
  // The tooltip is shared by the whole application, so it is hidden before the next test runs.
  QToolTip::hideText();
}

TEST(VisionneuseHTML, ChampTexteEditeEtValideParEntree)
{
  VisioFenetre f;
  f.V->SetHTML("<p>Nom : <input type=\"text\" value=\"abc\"> fin</p>");
  THtmlInLine* champ = nullptr;
  for (THtmlContent* n : f.V->Document().FlatChildNodes())
    if (auto* i = dynamic_cast<THtmlInLine*>(n); i && i->InLineType() == hiInput) champ = i;
  ASSERT_NE(champ, nullptr);
  std::vector<std::string> demandes;
  int changes = 0;
  f.V->SetOnCanEdit([&](TKVCustomHTMLViewer*, THtmlInLine*, bool&, const std::string& ATexte) {
    demandes.push_back(ATexte);
  });
  f.V->SetOnInlineChanged([&](TKVCustomHTMLViewer*, THtmlInLine*) { ++changes; });
  const TRect avant = champ->ZoneRect();
  f.Cliquer(avant);
  ASSERT_TRUE(f.V->IsEditing());
  QLineEdit* edition = f.V->EditBox();
  ASSERT_NE(edition, nullptr);
  EXPECT_EQ(edition->text(), "abc");
  // The caret stands after the last of the three characters, so typing adds to the value instead
  // of replacing it.
  EXPECT_EQ(edition->cursorPosition(), 3);
  // Placed over the field's text part.
  EXPECT_EQ(edition->geometry().left(), champ->Rects().at(1).Left);
  const int relayouts = f.V->Relayouts;
  QTest::keyClicks(edition, " et une suite bien plus longue");
  QTest::keyClick(edition, Qt::Key_Return);
  EXPECT_FALSE(f.V->IsEditing());
  EXPECT_EQ(champ->Value(), "abc et une suite bien plus longue");
  // OnCanEdit is asked once, with the complete new text when the edit ends, and not for each key.
  EXPECT_EQ(demandes, std::vector<std::string>{"abc et une suite bien plus longue"});
  EXPECT_EQ(changes, 1);
  // The field grew: the document was laid out again.
  EXPECT_EQ(f.V->Relayouts, relayouts + 1);
  EXPECT_GT(champ->ZoneRect().Width(), avant.Width());

  // Refused: the value stays.
  f.V->SetOnCanEdit([&](TKVCustomHTMLViewer*, THtmlInLine*, bool& AAccept, const std::string&) { AAccept = false; });
  f.Cliquer(champ->ZoneRect());
  ASSERT_TRUE(f.V->IsEditing());
  QTest::keyClicks(f.V->EditBox(), "!");
  QTest::keyClick(f.V->EditBox(), Qt::Key_Escape);
  EXPECT_FALSE(f.V->IsEditing());
  // The refusal discards the typed character but still closes the edit box, and no change is
  // reported.
  EXPECT_EQ(champ->Value(), "abc et une suite bien plus longue");
  EXPECT_EQ(changes, 1);
}

TEST(VisionneuseHTML, ListeDeroulantePresDuBordDroit)
{
  VisioFenetre f;
  f.V->SetHTML("<div align=\"right\"><select><option>b</option>"
               "<option>une option nettement plus longue que le champ</option></select></div>");
  THtmlInLine* liste = nullptr;
  for (THtmlContent* n : f.V->Document().FlatChildNodes())
    if (auto* i = dynamic_cast<THtmlInLine*>(n); i && i->InLineType() == hiSelect) liste = i;
  ASSERT_NE(liste, nullptr);
  int changes = 0;
  f.V->SetOnInlineChanged([&](TKVCustomHTMLViewer*, THtmlInLine*) { ++changes; });
  // Copied before the click, so the list's place is compared with the field as it was when
  // clicked.
  const TRect r = liste->Rects().at(0);
  f.Cliquer(r);
  QListWidget* choix = f.V->ListBox();
  ASSERT_NE(choix, nullptr);
  ASSERT_TRUE(choix->isVisible());
  EXPECT_EQ(choix->count(), 2);
  EXPECT_EQ(choix->geometry().top(), r.Bottom);
  EXPECT_EQ(choix->geometry().left(), r.Left);
  // Kept inside the viewer's right edge, by 2 pixels.
  EXPECT_LE(choix->geometry().right() + 1, f.V->width() - 2);
  const QRect item = choix->visualItemRect(choix->item(1));
  // Item rectangles are relative to the list's viewport, so the click has to be sent there and not
  // to the list itself.
  QTest::mouseClick(choix->viewport(), Qt::LeftButton, {}, item.center());
  EXPECT_FALSE(choix->isVisible());
  EXPECT_EQ(liste->ClearText(), "une option nettement plus longue que le champ");
  // The choice becomes the field's text without a call to OnInlineChanged, unlike a check box or
  // an edited text field.
  EXPECT_EQ(changes, 0);
}

TEST(VisionneuseHTML, LiensOuvertsSeulementParOuvrirUrl)
{
  VisioOuvreur ouvreur;
  VisioFenetre f(500, 300);
  f.V->SetHTML("<p><a href=\"https://exemple.test/page\">sécurisé</a></p><p><a href=\"file:///etc/passwd\">fichier</a></p>"
               "<p><a href=\"#ancre\">ancre</a></p><p><a href=\"page.html\">relatif</a></p>"
               "<p><a href=\"javascript:alert(1)\">script</a></p>");
  int mouseUp = 0;
  f.V->SetOnMouseUp([&](TKVCustomHTMLViewer*, Qt::MouseButton, TShiftState, std::int32_t, std::int32_t) { ++mouseUp; });
  std::vector<THtmlContent*> demandes;
  f.V->SetOnBeforeBrowse([&](TKVCustomHTMLViewer*, THtmlContent* AHC, bool&) { demandes.push_back(AHC); });
  // The web address comes last, so that the last node noted below is its link. The four others
  // must leave no line in the journal.
  for (const char* mot : {"fichier", "ancre", "relatif", "script", "sécurisé"})
  {
    f.Cliquer(f.Mot(mot));
    QTest::qWait(20);
  }
  EXPECT_EQ(ouvreur.Lu(), "https://exemple.test/page\n");
  // OnBeforeBrowse is asked about each of the five links, including those that are not opened
  // afterwards.
  EXPECT_EQ(demandes.size(), 5u);
  // The link's own node is handed to OnBeforeBrowse.
  ASSERT_FALSE(demandes.empty());
  EXPECT_TRUE(THtmlDocument::TestInLineType(demandes.back(), Inlines({hiA})));
  // A click used by a link is not reported through OnMouseUp.
  EXPECT_EQ(mouseUp, 0);

  // A veto keeps the link closed.
  f.V->SetOnBeforeBrowse([&](TKVCustomHTMLViewer*, THtmlContent*, bool& AExecute) { AExecute = false; });
  QTest::qWait(50);
  f.Cliquer(f.Mot("sécurisé"));
  EXPECT_EQ(ouvreur.Lu(), "https://exemple.test/page\n");
}

// Every link of the table, clicked in the viewer: only web and mail addresses reach the
// opener, as they stand.
TEST(VisionneuseHTML, TableDesLiensCliques)
{
  using namespace liens_cliques_essai;
  VisioOuvreur ouvreur;
  VisioFenetre f(500, 300);
  for (const TLienClique& l : LiensCliques)
  {
    f.V->SetHTML("<p>" + HtmlLien(l.Cible) + "</p>");
    f.Cliquer(f.Mot("lienlienlien"));
    QTest::qWait(20);
  }
  // The clicks share one journal that is read at the end, so the order of the openings and the
  // exact text of each address are checked together.
  EXPECT_EQ(ouvreur.Lu(), JournalAttendu());
}

TEST(VisionneuseHTML, SoulignementDuLienSurvoleEffaceApresLeDepart)
{
  VisioFenetre f;
  f.V->SetHTML("<p>Voir <a class=\"over\" href=\"https://exemple.test\">le lien</a> ici</p>");
  const TRect r = f.Mot("lien");
  // The underline is looked for one pixel above the bottom of the word's rectangle. The same point
  // is sampled before, during and after the hover, so only the underline can make the difference.
  const int y = r.Bottom - 1;
  const QRgb fond = f.Image().pixel(r.Left + 2, y);
  QTest::mouseMove(f.Zone(), VisioFenetre::Centre(r));
  ASSERT_NE(f.V->HoveredLink(), nullptr);
  EXPECT_EQ(f.Zone()->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_NE(f.Image().pixel(r.Left + 2, y), fond);
  // The pointer goes to the neighbour: the underline is gone 200 ms later at most.
  QTest::mouseMove(f.Voisin, QPoint(10, 10));
  QTest::qWait(250);
  EXPECT_EQ(f.V->HoveredLink(), nullptr);
  EXPECT_EQ(f.Image().pixel(r.Left + 2, y), fond);
}

TEST(VisionneuseHTML, EnregistrementDansUnDossierPrive)
{
  VisioOuvreur ouvreur;
  VisioFenetre f;
  f.V->SetHTML("<p>Source à enregistrer</p>");
  const std::string chemin = f.V->SaveToTempFile();
  ASSERT_FALSE(chemin.empty());
  // Only the files this test made are removed, whatever folder they landed in.
  std::vector<std::filesystem::path> aEffacer{chemin};
  auto effacer = [&] {
    // Canonical paths resolve symbolic links, so the shared folder is recognised under another
    // name. A parent folder is removed only if it is not that one and its name begins with
    // "Html-"; remove does not delete a folder that still has files in it.
    const auto partage = std::filesystem::canonical(std::filesystem::temp_directory_path());
    for (const auto& p : aEffacer)
    {
      std::filesystem::remove(p);
      const auto d = p.parent_path();
      if (std::filesystem::exists(d) && std::filesystem::canonical(d) != partage &&
          d.filename().string().rfind("Html-", 0) == 0)
        std::filesystem::remove(d);
    }
  };
  EXPECT_EQ(ouvreur.Attendre(1), chemin + "\n");
  const std::filesystem::path dossier = std::filesystem::path(chemin).parent_path();
  // Never straight in the shared temporary folder, but in a folder of its own no one else enters.
  EXPECT_NE(std::filesystem::canonical(dossier), std::filesystem::canonical(std::filesystem::temp_directory_path()));
  struct stat s{};
  EXPECT_EQ(::stat(dossier.c_str(), &s), 0);
  // The mask drops the file type and leaves the permission bits: 0700 gives full access to the
  // owner and none to others.
  EXPECT_EQ(s.st_mode & 0777, 0700u);
  EXPECT_EQ(s.st_uid, ::getuid());
  std::ifstream lu(chemin);
  std::stringstream t;
  t << lu.rdbuf();
  // The file holds the source text, not the rendered one, with a line end added.
  EXPECT_EQ(t.str(), "<p>Source à enregistrer</p>\r\n");
  // A second save gets a folder of its own.
  const std::string second = f.V->SaveToTempFile();
  aEffacer.emplace_back(second);
  // Waits for the second opening, so the script is not still at work when its folder is deleted.
  ouvreur.Attendre(2);
  EXPECT_NE(std::filesystem::path(second).parent_path(), dossier);
  effacer();
}

TEST(VisionneuseHTML, MenuContextuel)
{
  VisioFenetre f;
  f.V->SetHTML("<p>Du texte</p>");
  const bool debug = OptionsLibrairies.debug;
  OptionsLibrairies.debug = false;
  // Shows, hides and enables the items from the viewer's current state. It has to be called again
  // after each change, because the items are not looked at until then.
  f.V->PreparerMenu();
  TKVPopupMenu* menu = f.V->PopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->Items(0)->isVisible());
  TKVMenuItem* copier = menu->Items(menu->Count() - 1);
  EXPECT_EQ(copier->Caption(), "Copier la sélection");
  EXPECT_TRUE(copier->isVisible());
  // With nothing selected the command is shown but disabled; it is hidden only when selecting text
  // is turned off.
  EXPECT_FALSE(copier->isEnabled());
  f.V->SelectAll();
  f.V->PreparerMenu();
  EXPECT_TRUE(copier->isEnabled());
  f.V->SetSelectText(false);
  f.V->PreparerMenu();
  EXPECT_FALSE(copier->isVisible());
  OptionsLibrairies.debug = true;
  f.V->PreparerMenu();
  EXPECT_TRUE(menu->Items(0)->isVisible());
  OptionsLibrairies.debug = debug;
  // The debug commands: every item with an action, separator and "Navigation automatique" left out.
  const auto commandes = f.V->GetCommandesDebug();
  ASSERT_EQ(commandes->size(), 9u);
  EXPECT_EQ((*commandes)[0].Name, "Afficher les contours des blocs");
  EXPECT_EQ((*commandes)[5].Name, "SaveToFile");
  EXPECT_EQ((*commandes)[8].Name, "Copier la sélection");
  // The tag is not the position in this list: the last entry has index 8 and tag 10.
  EXPECT_EQ((*commandes)[8].Tag, 10);

  // "Afficher les parents": the nodes under the point framed in maroon on the buffer.
  f.V->Reload();
  // Read after the new layout, since the click point is taken from it. The reload also drops the
  // selection made earlier, so the reference image shows plain text.
  const TRect mot = f.Mot("texte");
  const QImage avant = f.Image();
  f.V->ShowParents(TPoint{mot.Left + 2, mot.Top + 2});
  const QImage apres = f.Image();
  int maroon = 0;
  for (int y = 0; y < apres.height(); ++y)
    for (int x = 0; x < apres.width(); ++x) maroon += (apres.pixel(x, y) & 0xFFFFFF) == 0x800000;
  EXPECT_GT(maroon, 0);
  EXPECT_NE(avant, apres);
  // A new layout paints them away.
  f.V->Reload();
  QApplication::processEvents();
  EXPECT_EQ(f.Image(), avant);
}
