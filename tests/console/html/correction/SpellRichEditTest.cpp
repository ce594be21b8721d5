// The spell-checking edit with the system's French dictionary: both underlines where the
// errors are, the context menu's corrections, paste and typing at the length limit, the
// counter's colour, no dictionary at all, the automatic height, links and the end of edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/html/correction/KVSpellRichEdit.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/GestionExceptionApplication.h"
#include "platform/gui/CouleursQt.h"
#include "tests/console/html/correction/FixtureCorrection.h"
#include "tests/console/AttenteQt.h"

namespace
{
// The correction dialog's factory, noting what the edit asks and answering a text.
class TFabriqueCorrectionNotee : public TObjetInterfacable, public virtual IInstanciateurSpellRichEditDialog
{
  KV_CLASSE(TFabriqueCorrectionNotee, TObjetInterfacable)
  KV_INTERFACES(IInstanciateurSpellRichEditDialog)
  TFabriqueCorrectionNotee() : TObjetInterfacable(true) {}
  // Stands in for the modal dialog: copies the request into the fields, runs PendantLeDialogue if
  // one is set, then hands back Reponse and Accepte. The test reads the fields once the edit has
  // returned.
  bool ExecuterCorrection(QWidget* AControl, std::int32_t AMaxLength, const QRect& AAncre, std::uint8_t AHAlign,
                          std::uint8_t AVAlign, const std::string& AText, std::string& ATexte, TOnCountCharProc,
                          TOnFermerCorrection AOnFermer, TOnErreurAffichee, std::uint8_t AMode) override
  {
    Controle = AControl;
    Max = AMaxLength;
    Ancre = AAncre;
    // Kept in the order horizontal, vertical, mode, which is the order the advanced corrector's
    // test compares.
    Placement = {AHAlign, AVAlign, AMode};
    Texte = AText;
    AvecFermeture = static_cast<bool>(AOnFermer);
    // Runs while the edit is still waiting for the answer, so a test can act on it as if the
    // dialog were open.
    if (PendantLeDialogue) PendantLeDialogue();
    ATexte = Reponse;
    return Accepte;
  }
  bool RemplacerTexteCorrection(const std::string&, std::string&) override { return false; }
  QWidget* Controle = nullptr;
  // Starts at a value the edit would not pass as its limit, just as AvecFermeture starts true: an
  // expected 80 or false can then come only from a real call.
  std::int32_t Max = -1;
  QRect Ancre;
  std::vector<int> Placement;
  std::string Texte, Reponse;
  bool Accepte = true, AvecFermeture = true;
  std::function<void()> PendantLeDialogue;
};
KV_CLASSE_IMPL(TFabriqueCorrectionNotee)

class SpellRichEdit : public CorrectionIsolee
{
protected:
  void SetUp() override
  {
    // The base comes first: the edit reads the user's lists when it is made, so the isolated
    // folders and the preferred language must already be in place.
    CorrectionIsolee::SetUp();
    FFenetre = std::make_unique<QWidget>();
    FFenetre->resize(420, 200);
    // The window is the parent and owner of the edit; FEdit is a plain pointer that dies with
    // FFenetre.
    FEdit = new TKVSpellRichEdit(FFenetre.get());
    FEdit->setGeometry(10, 10, 400, 120);
  }
  void TearDown() override
  {
    // The window and its edit go first, while the isolated environment they work on still stands.
    FFenetre.reset();
    CorrectionIsolee::TearDown();
  }
  // The text set, the window shown (the checker made), one check pass.
  void Verifier(const std::string& ATexte)
  {
    FEdit->SetTexte(ATexte);
    Activer(*FFenetre, *FEdit);
    // A fatal assertion in a helper leaves only the helper: the test that called it goes on, so
    // its own assertions must still guard what they index.
    ASSERT_TRUE(FEdit->CheckSpelling());
  }
  // The visible items' captions of the context menu opened on the text position.
  std::vector<std::string> MenuSur(int APosition)
  {
    QTextCursor c(FEdit->document());
    c.setPosition(APosition);
    // The caret's rectangle lies before the character at the position; one pixel further right the
    // point falls on that character. Preparing the menu there also selects the word, so this
    // helper changes the edit's selection.
    const QPoint p = FEdit->cursorRect(c).center() + QPoint(1, 0);
    FEdit->PreparerMenuContextuel(p, false);
    std::vector<std::string> r;
    for (TKVMenuItem* i : FEdit->ContextMenu()->ListeItems())
      if (i->isVisible()) r.push_back(i->Caption());
    return r;
  }
  // Searches the menu as last prepared, so MenuSur comes first. Hidden items are found too, unlike
  // in MenuSur, and an unknown caption gives null, which the callers do not test.
  TKVMenuItem* Item(const std::string& ACaption) const
  {
    for (TKVMenuItem* i : FEdit->ContextMenu()->ListeItems())
      if (i->Caption() == ACaption) return i;
    return nullptr;
  }
  // The underlines as (start, end, style, colour).
  struct TMarque
  {
    // Fin is exclusive: the second "le" of "le le chat" is 3 to 5.
    int Debut, Fin;
    QTextCharFormat::UnderlineStyle Style;
    QColor Couleur;
  };
  // The underlines are extra selections laid over the text, not character formats of the document,
  // so they are read from the widget.
  std::vector<TMarque> Marques() const
  {
    std::vector<TMarque> r;
    for (const QTextEdit::ExtraSelection& s : FEdit->extraSelections())
      r.push_back({s.cursor.selectionStart(), s.cursor.selectionEnd(), s.format.underlineStyle(),
                   s.format.underlineColor()});
    return r;
  }
  // Pixels of the edit where red dominates (antialiased strokes included) inside the
  // rectangle (widget coordinates).
  static int PixelsRouges(const QImage& AImage, const QRect& AZone)
  {
    // The grabbed image is in device pixels and the zone in widget coordinates: at a ratio of 2,
    // rows 10 to 20 of the zone are rows 20 to 40 of the image.
    const qreal echelle = AImage.devicePixelRatio();
    int n = 0;
    for (int y = int(AZone.top() * echelle); y <= int(AZone.bottom() * echelle); ++y)
      for (int x = int(AZone.left() * echelle); x <= int(AZone.right() * echelle); ++x)
      {
        // A zone may run past the image, as one built from a text position plus a fixed width can;
        // the part outside counts for nothing.
        if (x < 0 || y < 0 || x >= AImage.width() || y >= AImage.height()) continue;
        const QColor p = AImage.pixelColor(x, y);
        // Red must exceed both other channels by more than 50. A pale stroke such as (255, 200,
        // 200) counts; magenta (255, 0, 255) does not, its blue being as strong.
        if (p.red() > p.green() + 50 && p.red() > p.blue() + 50) ++n;
      }
    return n;
  }

  std::unique_ptr<QWidget> FFenetre;
  TKVSpellRichEdit* FEdit = nullptr;
};

TEST_F(SpellRichEdit, MotRepeteSouligneEnPointillesEtSeulEffaceOffert)
{
  Verifier("le le chat");
  ASSERT_EQ(FEdit->Erreurs().size(), 1U);
  // A repeated word carries action 3, an unknown word action 1 (next test); the underline's style
  // and the menu's items differ accordingly.
  EXPECT_EQ(FEdit->Erreurs()[0].CorrectiveAction, 3);
  const std::vector<TMarque> m = Marques();
  ASSERT_EQ(m.size(), 1U);
  // The second occurrence is the one marked: the first "le" is 0 to 2, the second 3 to 5.
  EXPECT_EQ(m[0].Debut, 3);
  EXPECT_EQ(m[0].Fin, 5);
  EXPECT_EQ(m[0].Style, QTextCharFormat::DotLine);
  EXPECT_EQ(m[0].Couleur, QColor(Qt::magenta));

  const std::vector<std::string> items = MenuSur(4);
  EXPECT_EQ(std::count(items.begin(), items.end(), "Effacer mot dupliqué"), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), "Ajouter au dictionnaire"), 0);
  EXPECT_EQ(items.back(), "Afficher le correcteur avancé") << "aucune suggestion après";
  EXPECT_EQ(FEdit->textCursor().selectedText().toStdString(), "le") << "le mot sélectionné";
  Item("Effacer mot dupliqué")->trigger();
  // Removing 3 to 5 joins "le " and " chat", hence the two spaces.
  EXPECT_EQ(FEdit->GetTexte(), "le  chat") << "le mot seul, les espaces restent";
  EXPECT_EQ(FEdit->document()->availableUndoSteps() > 0, true);
}

TEST_F(SpellRichEdit, FauteEnVagueAvecLesSuggestionsDeHunspell)
{
  Verifier("le chta noir");
  ASSERT_EQ(FEdit->Erreurs().size(), 1U);
  EXPECT_EQ(FEdit->Erreurs()[0].CorrectiveAction, 1);
  EXPECT_EQ(FEdit->Erreurs()[0].Word, "chta");
  const std::vector<TMarque> m = Marques();
  ASSERT_EQ(m.size(), 1U);
  EXPECT_EQ(m[0].Style, QTextCharFormat::WaveUnderline);
  EXPECT_EQ(m[0].Couleur, QColor(Qt::red));

  std::vector<std::string> suggestions;
  // The expected captions come from the edit itself, so the test does not depend on the
  // dictionary's full list, only on "chat" being in it.
  ASSERT_TRUE(FEdit->GetSuggestions("chta", suggestions));
  const std::vector<std::string> items = MenuSur(5);
  EXPECT_EQ(std::count(items.begin(), items.end(), "Ajouter au dictionnaire"), 1);
  EXPECT_EQ(std::count(items.begin(), items.end(), "Effacer mot dupliqué"), 0);
  // After the permanent items, a separator and hunspell's suggestions in its order.
  const std::vector<std::string> fin(items.end() - static_cast<long>(suggestions.size()), items.end());
  EXPECT_EQ(fin, suggestions);
  // The item just before the suggestions must be the separator, which also shows that nothing else
  // slipped in between.
  EXPECT_EQ(*(items.end() - static_cast<long>(suggestions.size()) - 1), "-");
  ASSERT_NE(std::find(suggestions.begin(), suggestions.end(), "chat"), suggestions.end());
  Item("chat")->trigger();
  EXPECT_EQ(FEdit->GetTexte(), "le chat noir");
  // "chat" starts at 3 and has four letters, so the caret ends at 7.
  EXPECT_EQ(FEdit->textCursor().position(), 7) << "le curseur après le mot";

  // A correct word is selected and offers nothing to correct.
  const std::vector<std::string> juste = MenuSur(9);
  // Position 9 is inside "noir", which runs from 8 to 12 in the corrected text.
  EXPECT_EQ(FEdit->textCursor().selectedText().toStdString(), "noir");
  EXPECT_EQ(std::count(juste.begin(), juste.end(), "Ajouter au dictionnaire"), 0);
  EXPECT_EQ(juste.back(), "Afficher le correcteur avancé");
  // Added, the word is no error any more (for as long as the checker lives).
  FEdit->SetTexte("le chta");
  // Adding the word is followed by a new check, since the test reads the error list which that
  // check rebuilds.
  FEdit->AddToDictionary("chta");
  FEdit->CheckSpelling();
  EXPECT_TRUE(FEdit->Erreurs().empty());
}

TEST_F(SpellRichEdit, SoulignementExactDansLeSecondParagraphe)
{
  Verifier("Bonjour\r\nle chta dort");
  ASSERT_EQ(FEdit->Erreurs().size(), 1U);
  // "Bonjour" takes 0 to 7, the break one position although it is written CR LF, and "le " three
  // more: 7 + 1 + 3 = 11. Counting both characters of the break would give 12 and shift the
  // underline by one letter.
  EXPECT_EQ(FEdit->Erreurs()[0].Start, 11U) << "un saut de paragraphe compte pour une position";
  QTextCursor c(FEdit->document());
  c.setPosition(11);
  c.setPosition(15, QTextCursor::KeepAnchor);
  EXPECT_EQ(c.selectedText().toStdString(), "chta");
  // Red under the word, on its line only.
  FEdit->setTextCursor(QTextCursor(FEdit->document()));
  // The caret was sent back to the start so that no selection covers the word; the pending events
  // are then handled before the image is taken.
  QApplication::processEvents();
  const QImage image = FEdit->viewport()->grab().toImage();
  QTextCursor debut(FEdit->document()), fin(FEdit->document()), autre(FEdit->document());
  debut.setPosition(11);
  fin.setPosition(15);
  autre.setPosition(16);
  // Three pixels are added under the line, since the wave may be drawn below the caret's
  // rectangle.
  const QRect mot(FEdit->cursorRect(debut).topLeft(), FEdit->cursorRect(fin).bottomLeft() + QPoint(0, 3));
  const QRect ligne1(0, 0, FEdit->viewport()->width(), FEdit->cursorRect(debut).top() - 1);
  // Position 16 is the "d" of "dort", after the space at 15. Starting two pixels further keeps the
  // end of the wave out of the zone.
  const QRect suite(FEdit->cursorRect(autre).topLeft() + QPoint(2, 0), QSize(60, mot.height()));
  EXPECT_GT(PixelsRouges(image, mot), 3);
  EXPECT_EQ(PixelsRouges(image, ligne1), 0);
  EXPECT_EQ(PixelsRouges(image, suite), 0);
}

TEST_F(SpellRichEdit, CollerEtFrapperALaLimite)
{
  FEdit->SetMaxLength(10);
  FEdit->SetTexte("abcdefgh");
  Activer(*FFenetre, *FEdit);
  QTextCursor c = FEdit->textCursor();
  c.setPosition(2);
  c.setPosition(3, QTextCursor::KeepAnchor);
  FEdit->setTextCursor(c);
  QApplication::clipboard()->setText("12345");
  FEdit->paste();
  // Three characters fit, so "123" replaces the selected "c" and "45" is dropped; the text is then
  // exactly at its limit of 10.
  EXPECT_EQ(FEdit->GetTexte(), "ab123defgh") << "la place : 10 + 1 choisi − 8";
  EXPECT_EQ(FEdit->TexteInfo(), "Le nombre de caractères est limité à 10");
  // At the limit: a letter is refused, a move and a copy are not; a character typed over
  // one in the middle of the line goes in.
  QTest::keyClick(FEdit, Qt::Key_X);
  EXPECT_EQ(FEdit->GetTexte(), "ab123defgh");
  QTest::keyClick(FEdit, Qt::Key_Home);
  QTest::keyClick(FEdit, Qt::Key_Insert);
  EXPECT_TRUE(FEdit->ModeRemplacement());
  QTest::keyClick(FEdit, Qt::Key_Z);
  // Overwriting "a" with "z" keeps the length at 10, so the limit does not refuse the key.
  EXPECT_EQ(FEdit->GetTexte(), "zb123defgh");
  QTest::keyClick(FEdit, Qt::Key_End);
  QTest::keyClick(FEdit, Qt::Key_Y);
  EXPECT_EQ(FEdit->GetTexte(), "zb123defgh") << "au bout de la ligne, le remplacement ajouterait";
  // Nothing fits: nothing goes in; a text set longer is cut.
  QApplication::clipboard()->setText("!");
  FEdit->paste();
  EXPECT_EQ(FEdit->GetTexte(), "zb123defgh");
  FEdit->SetTexte("0123456789abc");
  // Thirteen characters are given and the first ten kept.
  EXPECT_EQ(FEdit->GetTexte(), "0123456789");
}

TEST_F(SpellRichEdit, CompteurRougeAuDelaDesNeufDixiemes)
{
  FEdit->SetMaxLength(100);
  Activer(*FFenetre, *FEdit);
  struct Cas
  {
    int Longueur;
    TypeMemoFontColor Couleur;
  };
  // The limit itself is excluded: 90 of 100 is still grey, 91 is red.
  for (const Cas c : {Cas{91, mfcRed}, Cas{90, mfcGrayed}})
  {
    FEdit->SetTexte(std::string(static_cast<std::size_t>(c.Longueur), 'a'));
    EXPECT_EQ(FEdit->CountCharInfo().FCaption, std::to_string(c.Longueur) + "/100");
    EXPECT_EQ(FEdit->CountCharInfo().FCaptionClr, c.Couleur);
    const QImage image = FEdit->grab().toImage();
    // The whole widget is grabbed and only the counter's rectangle examined, so a red wave under
    // the long run of "a" cannot be taken for a red counter.
    const int rouges = PixelsRouges(image, FEdit->RectCompteur());
    if (c.Couleur == mfcRed)
      EXPECT_GT(rouges, 5) << c.Longueur;
    else
      EXPECT_EQ(rouges, 0) << c.Longueur;
  }
  // An owner rewriting the counter.
  FEdit->SetOnCountChar([](QObject*, const std::string&, TCountCharInfo& AInfo) {
    // The callback receives the computed counter by reference, and what it leaves there is what
    // CountCharInfo() returns.
    AInfo.FTxtLength = 3;
    AInfo.FCaption = "3 mots";
    AInfo.FCaptionClr = mfcBlue;
  });
  EXPECT_EQ(FEdit->CountCharInfo().FCaption, "3 mots");
}

TEST_F(SpellRichEdit, SansDictionnaireNiSoulignementNiErreur)
{
  const std::string vide = Chemin("vide");
  std::filesystem::create_directories(vide);
  // The folder is changed before the window is shown, because the checker is made at that moment.
  DefinirDossierDictionnairesOrthographe(vide);
  FEdit->SetTexte("le chta le le");
  Activer(*FFenetre, *FEdit);
  EXPECT_FALSE(FEdit->AvecVerificateur());
  // Without a checker the pass reports failure, which sets it apart from a pass that found no
  // error.
  EXPECT_FALSE(FEdit->CheckSpelling());
  TSpellingErrorRec e;
  EXPECT_FALSE(FEdit->FindNextError(e));
  EXPECT_TRUE(FEdit->extraSelections().isEmpty());
  // The start-up probe: no dictionary, no checker for any edit from then on.
  ProbeSpellCheckerFactory();
  EXPECT_TRUE(RestrictionsApiWindows.SpellCheckerFactoryNonRecense);
  DefinirDossierDictionnairesOrthographe(FDossierSysteme);
  // The flag is cleared by hand, so the second probe shows that finding dictionaries leaves it
  // cleared.
  RestrictionsApiWindows.SpellCheckerFactoryNonRecense = false;
  ProbeSpellCheckerFactory();
  EXPECT_FALSE(RestrictionsApiWindows.SpellCheckerFactoryNonRecense);
}

// The factory: a tag is supported by its own pair or its language's; its checkers know the
// user's word list of the language.
TEST_F(SpellRichEdit, FabriqueDeCorrecteurs)
{
  const TRef<ISpellCheckerFactory> fabrique = CreerSpellCheckerFactory();
  // "fr-LU" is served through its language, French; an unknown language and an empty tag are
  // refused.
  for (const auto& [tag, supportee] : std::vector<std::pair<const char*, bool>>{
           {"fr-FR", true}, {"fr-LU", true}, {"en-US", true}, {"xx-XX", false}, {"", false}})
  {
    EXPECT_EQ(fabrique->IsSupported(tag), supportee) << tag;
    // Creation must agree with IsSupported: an unsupported tag gives a null checker, not one that
    // accepts everything.
    EXPECT_EQ(fabrique->CreateSpellChecker(tag) != nullptr, supportee) << tag;
  }
  const QString texte = QStringLiteral("le chta dort");
  // The reference before the word list exists: "chta" is the one error.
  ASSERT_EQ(fabrique->CreateSpellChecker("fr-FR")->Verifier(texte).size(), 1u);
  Ecrire(FichierMots("fr-FR"), "chta\r\n");
  // A new checker is made after the file is written, since the test shows the list being known to
  // a checker created from then on.
  EXPECT_TRUE(fabrique->CreateSpellChecker("fr-FR")->Verifier(texte).empty());
}

TEST_F(SpellRichEdit, HauteurAutomatiqueEntreTroisEtMaxVisibleLines)
{
  Activer(*FFenetre, *FEdit);
  FEdit->SetAutoSize(true);
  const int ligne = QFontMetrics(FEdit->font()).height();
  // The counter's band is added to the height on top of the lines of text.
  const int bande = FEdit->HauteurBande();
  struct Cas
  {
    int Lignes;
    int MaxVisibles;
    int Comptees;
  };
  // A maximum of 0 sets no ceiling: 1 line is raised to the minimum of 3 and 4 lines stay 4. With
  // a maximum of 5, 20 lines are shown as 5.
  for (const Cas c : {Cas{1, 0, 3}, Cas{4, 0, 4}, Cas{20, 5, 5}})
  {
    FEdit->SetMaxVisibleLines(c.MaxVisibles);
    std::string texte = "ligne";
    for (int i = 1; i < c.Lignes; ++i) texte += "\r\nligne";
    FEdit->SetTexte(texte);
    FEdit->CalculerHauteur();
    // Four fixed pixels, the counted lines and the band: 20 lines capped at 5 give 4 + 5 × ligne +
    // bande.
    EXPECT_EQ(FEdit->height(), 4 + c.Comptees * ligne + bande) << c.Lignes;
  }
}

TEST_F(SpellRichEdit, LiensSeulementParLOuvreurDuSysteme)
{
  const std::string notes = Chemin("ouvertures");
  const std::string script = Chemin("ouvreur.sh");
  {
    std::ofstream s(script);
    s << "#!/bin/sh\necho \"$1\" >> '" << notes << "'\n";
  }
  // The script must be executable to be launched as a program.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  DefinirProgrammeOuverture(script);
  std::vector<std::string> refus;
  // The handler writes into a local vector by reference, so it has to be removed before the test
  // returns.
  DefinirGestionnaireExceptionApplication([&refus](TObject*, const Exception& E) { refus.push_back(E.Message()); });
  Verifier("voir https://exemple.fr/page puis file:///etc/passwd fin");
  auto cliquer = [this](int APosition) {
    QTextCursor c(FEdit->document());
    c.setPosition(APosition);
    // The click goes to the viewport because cursorRect() gives viewport coordinates.
    QTest::mouseClick(FEdit->viewport(), Qt::LeftButton, {}, FEdit->cursorRect(c).center() + QPoint(1, 0));
  };
  // The web address runs from 5 to 28 and the local one from 34 to 52: 10 and 40 fall inside them,
  // and 2 falls in "voir", which is no link.
  cliquer(10);
  cliquer(40);
  cliquer(2);
  DefinirGestionnaireExceptionApplication({});
  DefinirProgrammeOuverture({});
  EXPECT_EQ(Lire(notes), "https://exemple.fr/page\n") << "seule l'adresse web est ouverte";
  ASSERT_EQ(refus.size(), 1U) << "le refus du lien local est dit, pas levé";
  EXPECT_NE(refus[0].find("file:///etc/passwd"), std::string::npos);
}

TEST_F(SpellRichEdit, FinDEditionUneFoisParModification)
{
  auto autre = new QLineEdit(FFenetre.get());
  // Placed under the edit, whose lower side is at 130, it gives the focus somewhere to go.
  autre->setGeometry(10, 150, 100, 20);
  int fins = 0, sorties = 0;
  FEdit->SetOnEndEdit([&fins](QObject*) { ++fins; });
  FEdit->SetOnKillFocus([&sorties](QObject*) { ++sorties; });
  FEdit->ChargerTexte("au début");
  // Loading a text is not an edit: the flag must stay down until the key typed below.
  EXPECT_FALSE(FEdit->IsModified());
  Activer(*FFenetre, *FEdit);
  QTest::keyClick(FEdit, Qt::Key_A);
  EXPECT_TRUE(FEdit->IsModified());
  autre->setFocus();
  QApplication::processEvents();
  FEdit->setFocus();
  QApplication::processEvents();
  autre->setFocus();
  QApplication::processEvents();
  // The focus leaves twice but the text changed once: the second departure has nothing new to
  // tell, while OnKillFocus fires both times.
  EXPECT_EQ(fins, 1);
  EXPECT_EQ(sorties, 2);
}

TEST_F(SpellRichEdit, BoutonDuBandeauOuvreLeMenuDesDictionnaires)
{
  std::filesystem::create_directories(GetUserDictionariesFolder() + "en-US");
  FEdit->SetTexte("texte");
  Activer(*FFenetre, *FEdit);
  TDrawButton* bouton = FEdit->BoutonPictogramme();
  ASSERT_TRUE(bouton->GetVisible());
  const TRect r = bouton->GetBoundsRect();
  EXPECT_GE(r.Top, FEdit->height() - FEdit->HauteurBande());
  EXPECT_LT(r.Right, FEdit->width());
  EXPECT_GT(FEdit->RectCompteur().right(), 0);
  EXPECT_LT(FEdit->RectCompteur().right(), r.Left) << "le compteur à gauche du bouton";
  std::vector<std::string> vus;
  bool coche = false;
  // The click below returns only once the menu has closed, so the reading is scheduled beforehand
  // and runs inside the menu's own event loop.
  QTimer::singleShot(50, FEdit, [&] {
    TKVPopupMenu* menu = FEdit->MenuDictionnaires();
    for (TKVMenuItem* i : menu->ListeItems()) vus.push_back(i->Caption());
    // The second item is read only if the menu has the two expected ones; otherwise coche stays
    // false and the test fails without indexing past the end.
    if (menu->Count() == 2)
      for (int k = 0; k < menu->Items(1)->Count(); ++k)
        if (menu->Items(1)->Items(k)->isChecked()) coche = menu->Items(1)->Items(k)->Caption() == "Français (France) (par défaut)";
    // Ends the menu's loop; without it the mouse click below would not return.
    menu->close();
  });
  const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  QTest::mouseMove(FEdit, centre);
  QTest::mousePress(FEdit, Qt::LeftButton, {}, centre);
  QTest::mouseRelease(FEdit, Qt::LeftButton, {}, centre);
  EXPECT_EQ(vus, (std::vector<std::string>{"Dictionnaires personnalisés", "Dictionnaire actif"}));
  EXPECT_TRUE(coche) << "la langue préférée, active, cochée";
  EXPECT_EQ(FEdit->ActiveDictionaryName(), "Français (France)");
  EXPECT_EQ(LangueCorrectionActive(), "fr-FR");
  // The test never creates this file: the edit prepared it for the language it made active.
  EXPECT_TRUE(std::filesystem::exists(FichierMots("fr-FR"))) << "le fichier de la langue préférée préparé";
  // Without the band the dictionary items live in the context menu.
  FEdit->SetShowCharCount(false);
  FEdit->PreparerMenuContextuel(QPoint(2, 2), false);
  EXPECT_TRUE(FEdit->ContextMenu()->Items(2)->isVisible());
  EXPECT_EQ(FEdit->ContextMenu()->Items(2)->Caption(), "Paramètres des dictionnaires");
  EXPECT_EQ(FEdit->ContextMenu()->Items(2)->Count(), 2);
}

TEST_F(SpellRichEdit, CorrecteurAvanceParLaFabriqueEnregistree)
{
  FEdit->SetMaxLength(80);
  // The text starts and ends with a space, and the comparisons below need both kept.
  FEdit->SetAutoTrim(false);
  Verifier(" le chta\r\nnoir ");
  // Without a factory the item does nothing.
  FEdit->ShowAdvancedCorrector();
  EXPECT_EQ(FEdit->GetTexte(), " le chta\r\nnoir ");
  auto fabrique = NouveauRef<TFabriqueCorrectionNotee>();
  // The factory is registered as a plain pointer and withdrawn as soon as the dialog has been
  // asked for, so that it does not stay behind after the test.
  SetInstanciateurDialogueCorrection(fabrique.get());
  // finsPendant starts at -1 so that the 0 expected later also proves that PendantLeDialogue ran.
  int fins = 0, finsPendant = -1;
  FEdit->SetOnEndEdit([&fins](QObject*) { ++fins; });
  // Modified, the edit would tell the end of its edit on losing the focus: not to the dialog.
  QTest::keyClick(FEdit, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(FEdit, Qt::Key_S);
  fabrique->PendantLeDialogue = [&] {
    // Takes the focus away while the dialog is supposed to be open, which on a modified edit would
    // otherwise report the end of the edit.
    FEdit->clearFocus();
    QApplication::processEvents();
    finsPendant = fins;
  };
  fabrique->Reponse = "le chat\r\nnoir";
  // Position 1 is the "l" of "le", after the leading space. The word is correct, and the corrector
  // is offered all the same.
  const std::vector<std::string> items = MenuSur(1);
  EXPECT_EQ(items.back(), "Afficher le correcteur avancé");
  Item("Afficher le correcteur avancé")->trigger();
  SetInstanciateurDialogueCorrection(nullptr);
  EXPECT_EQ(fabrique->Controle, FEdit);
  EXPECT_EQ(fabrique->Max, 80);
  EXPECT_EQ(fabrique->Placement, (std::vector<int>{0, 2, 1})) << "à gauche, centré, montré d'emblée";
  EXPECT_EQ(fabrique->Ancre.topLeft(), FEdit->mapToGlobal(QPoint(FEdit->width(), 0))) << "juste à droite";
  EXPECT_EQ(fabrique->Ancre.size(), FEdit->size());
  EXPECT_EQ(fabrique->Texte, " le chta\r\nnoir s") << "le texte tel quel";
  EXPECT_FALSE(fabrique->AvecFermeture);
  EXPECT_EQ(finsPendant, 0);
  EXPECT_EQ(FEdit->GetTexte(), "le chat\r\nnoir");
  FEdit->undo();
  // A single undo restores the whole former text, so the answer went in as one step of the
  // history.
  EXPECT_EQ(FEdit->GetTexte(), " le chta\r\nnoir s") << "un changement ordinaire, annulable";
  // An owner rewriting the counter takes the item away; so does the dialog's own edit.
  FEdit->SetOnCountChar([](QObject*, const std::string&, TCountCharInfo&) {});
  EXPECT_NE(MenuSur(1).back(), "Afficher le correcteur avancé");
}


// On a desktop with a language page, the dictionary menu opens it (its program run with the
// page's arguments); a language without dictionary chosen in the menu says so in an HTML
// message whose last line links to that page, and the link opens it too.
TEST_F(SpellRichEdit, ParametresDesLanguesDuBureau)
{
  const std::string bin = Chemin("bin");
  const std::string notes = Chemin("lancements");
  std::filesystem::create_directories(bin);
  {
    std::ofstream s(bin + "/gnome-control-center");
    // The false settings program notes all its arguments on one line for each launch, which is how
    // the page asked for is checked.
    s << "#!/bin/sh\necho \"$@\" >> '" << notes << "'\n";
  }
  std::filesystem::permissions(bin + "/gnome-control-center", std::filesystem::perms::owner_all);
  // Copied into a string at once, since the pointer from getenv may no longer be valid after the
  // setenv that follows.
  const std::string ancienChemin = std::getenv("PATH");
  ::setenv("PATH", (bin + ":" + ancienChemin).c_str(), 1);
  ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
  // A language of the user's lists that the system has no dictionary for (the lists are
  // read when an edit is made).
  std::filesystem::create_directories(GetUserDictionariesFolder() + "de-DE");
  delete FEdit;
  FEdit = new TKVSpellRichEdit(FFenetre.get());
  FEdit->setGeometry(10, 10, 400, 120);
  auto pile = NouveauRef<TPileGestionMessageSimple>();
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  auto messages = NouveauRef<TMessagesNotes>();
  pile->Empiler(messages.get());

  FEdit->SetTexte("texte");
  Activer(*FFenetre, *FEdit);
  const TRect r = FEdit->BoutonPictogramme()->GetBoundsRect();
  const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  const auto ouvrirMenu = [&] {
    QTest::mouseMove(FEdit, centre);
    QTest::mousePress(FEdit, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(FEdit, Qt::LeftButton, {}, centre);
  };
  // Finds an entry by its exact caption, or by the start of its caption if it has no sub-menu;
  // rfind at position 0 is a prefix test. Null if nothing matches, so each caller closes the menu
  // in that case.
  const auto item = [this](QMenu* AMenu, const std::string& ACaption) -> QAction* {
    for (QAction* a : AMenu->actions())
      if (a->text().toStdString() == ACaption || (a->text().toStdString().rfind(ACaption, 0) == 0 && !a->menu()))
        return a;
    return nullptr;
  };
  std::vector<std::string> vus;
  // Scheduled before the menu opens, as the opening click blocks until it closes. Clicking the
  // item closes it; the other branch closes it by hand, so the test cannot hang.
  QTimer::singleShot(50, FEdit, [&] {
    TKVPopupMenu* menu = FEdit->MenuDictionnaires();
    for (TKVMenuItem* i : menu->ListeItems()) vus.push_back(i->Caption());
    if (QAction* a = item(menu, "Paramètres de Langues"))
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    else
      menu->close();
  });
  ouvrirMenu();
  EXPECT_EQ(vus, (std::vector<std::string>{"Dictionnaires personnalisés", "Paramètres de Langues", "Dictionnaire actif"}));
  // The program runs on its own, so its file is polled for up to four seconds. The result of the
  // wait is dropped because the comparison after it fails with both texts shown.
  const auto attendreLancements = [&](const std::string& AAttendu) {
    (void)attente_qt::AttendreQue([&] { return Lire(notes) == AAttendu; }, 4000);
    EXPECT_EQ(Lire(notes), AAttendu);
  };
  attendreLancements("region\n");

  // The German item of the active dictionaries' sub-menu.
  QTimer::singleShot(50, FEdit, [&] {
    TKVPopupMenu* menu = FEdit->MenuDictionnaires();
    QAction* actif = item(menu, "Dictionnaire actif");
    // Without the sub-menu there is nothing to click, and leaving without closing would keep
    // ouvrirMenu() waiting.
    if (!actif || !actif->menu())
    {
      menu->close();
      return;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actif).center());
    QMenu* sous = actif->menu();
    QAction* allemand = nullptr;
    // Matched by its beginning, since the caption goes on with the country.
    for (QAction* a : sous->actions())
      if (a->text().startsWith(QStringLiteral("Allemand"))) allemand = a;
    (void)attente_qt::AttendreQue([&] { return sous->isVisible(); }, 1000);
    // The sub-menu's geometry is used only once it is on screen; if it did not appear within the
    // second, the whole menu is closed and the message count below fails.
    if (allemand && sous->isVisible())
      QTest::mouseClick(sous, Qt::LeftButton, {}, sous->actionGeometry(allemand).center());
    else
      menu->close();
  });
  ouvrirMenu();
  pile->Depiler();
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  ASSERT_EQ(messages->Messages.size(), 1u);
  // The lowest bit of the options is the one that asks for HTML; the others are left out of the
  // comparison.
  EXPECT_EQ(messages->Options.front() & 1, 1) << "shown as HTML, not as its tags";
  const std::string& m = messages->Messages.front();
  EXPECT_NE(m.find("« Allemand (Allemagne) » a échoué.<br />Soit la langue"), std::string::npos) << m;
  const std::string lien = "<a href=\"parametres-bureau:langues\">Paramètres des langues</a>";
  EXPECT_NE(m.find("<br />Rendez-vous dans les " + lien + " du système pour régler le problème."), std::string::npos)
      << m;
  // What the message box does with its link.
  OuvrirUrl("parametres-bureau:langues");
  // A second line, not a third: choosing German only showed the message, and the page was opened
  // again by the link alone.
  attendreLancements("region\nregion\n");
  ::setenv("PATH", ancienChemin.c_str(), 1);
  ::unsetenv("XDG_CURRENT_DESKTOP");
}

// Without a desktop page the fix line is kept, as text.
TEST(GenHTML, LigneDeReglageSansPageDuBureau)
{
  // The language's name is escaped, so "<moderne>" shows as text while the message's own line
  // breaks stay tags. With the second argument empty, the name of the settings page is written
  // without a link.
  EXPECT_EQ(TGenHTML::SpellCheckerNotSupported("Grec <moderne>", {}),
            "Le chargement du correcteur pour la langue « Grec &lt;moderne&gt; » a échoué.<br />"
            "Soit la langue a été installée sans son module de correcteur orthographique soit des mises à jour sont "
            "en attente.<br />Rendez-vous dans les Paramètres des langues du système pour régler le problème.");
}
}  // namespace
