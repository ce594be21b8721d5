// Typed value input: reading each kind back with and without labels, refusals, the
// modal dialog confirmed by Enter, and the property bridge's kinds; the error frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/html/KVHTMLViewer.h"
#include "console/shell/FrameAfficHtml.h"
#include "console/shell/FrameDeSaisieDiverse.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "console/ui/html/KVRadioCheck.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace saisie_diverse_test
{
using TOctets = std::array<std::uint8_t, 40>;
using TAction = std::function<void(TFrameDeSaisieDiverse&)>;

// Drives the typed input frame and its dialogs as a user would, then compares the value handed
// back. A table of cases covers reading: each builds a frame, initialises it from raw bytes, plays
// an action on its editors and reads the bytes again. The dialog tests block inside a modal call,
// so the user's part is queued on a zero timer before the call and runs within the dialog's own
// event loop. A flag set by that timer proves that a dialog was really there.
struct TCasLecture
{
  const char* Titre;
  std::uint8_t Genre;
  std::vector<std::string> Libelles;
  // Decalage is the value the first label stands for: with 10, entry 2 means 12. Taille is a set's
  // size in bytes; the other kinds in the table pass 0.
  std::int32_t Decalage, Taille;
  TOctets Initiale;  // the value given to Initialiser
  TAction Saisie;    // what the user does
  bool Accepte;
  TOctets Attendue;  // the bytes read back (checked when accepted)
  // How many leading bytes are compared. It is also the index of the byte that must stay
  // untouched, so it has to be below 40.
  std::size_t Octets;
};

// Lays the value's memory at the front of a zeroed buffer, in the machine's byte order. T must be
// trivially copyable and no larger than 40 bytes.
template <typename T>
TOctets Octets(T AValeur)
{
  TOctets o{};
  std::memcpy(o.data(), &AValeur, sizeof AValeur);
  return o;
}
// Builds a set as a bit map, member b being bit b % 8 of byte b / 8: 30 sets bit 6 of byte 3.
// Members must lie between 0 and 319 to stay in the buffer.
TOctets Ensemble(std::initializer_list<int> ABits)
{
  TOctets o{};
  for (int b : ABits) o[static_cast<std::size_t>(b / 8)] |= static_cast<std::uint8_t>(1u << (b % 8));
  return o;
}
// The pointer is captured, not the text, so ATexte must outlive the action; the callers pass
// literals.
TAction Texte(const char* ATexte)
{
  return [ATexte](TFrameDeSaisieDiverse& F) { F.EditChaine()->setText(ATexte); };
}
// An index of -1 clears the combo's selection, which is how the cases without an entry are played.
TAction Entree(int AEntree)
{
  return [AEntree](TFrameDeSaisieDiverse& F) { F.ComboSaisie()->setCurrentIndex(AEntree); };
}
TAction Nombre(double AValeur)
{
  return [AValeur](TFrameDeSaisieDiverse& F) { F.EditNumerique()->SetValue(AValeur); };
}
const TAction Rien = [](TFrameDeSaisieDiverse&) {};

// Shows the modal dialog that SaisirValeurDiverse opens and runs AAction in it.
void DansLeDialogue(std::function<void(TKVCustomBoiteDeDialogue&, TFrameDeSaisieDiverse&)> AAction, bool& AVu)
{
  // Must be called before the dialog opens, since the opening call returns only once it is closed.
  // AVu is held by reference and has to live until the timer has fired.
  QTimer::singleShot(0, [AAction, &AVu] {
    auto* boite = dynamic_cast<TKVCustomBoiteDeDialogue*>(QApplication::activeModalWidget());
    // With no modal dialog AVu stays false, and the caller's check on it tells that case apart
    // from a dialog that was refused.
    if (!boite) return;
    AVu = true;
    auto* cadre = dynamic_cast<TFrameDeSaisieDiverse*>(boite->Contenu());
    ASSERT_NE(cadre, nullptr);
    AAction(*boite, *cadre);
  });
}

TEST(SaisieDiverse, LireValeurParGenre)
{
  const std::vector<std::string> jours{"Lundi", "Mardi", "Mercredi"};
  // Reals typed for whole numbers are cut toward zero: -42.9 gives -42. Without a selected entry,
  // offset 1 reads as 0 while offset 0 is refused. The cardinal 9 matches none of the labels 0 to
  // 2, so leaving it alone is refused too. Sets are limited to their size: one byte keeps 2 from
  // [2,9] and drops 9, and sizes 0 and 33 are refused. With labels, only labelled members come
  // back: offset 3 covers 3 to 5, so 4 stays and 12 goes.
  const TCasLecture cas[] = {
      {"entier", gsdEntier, {}, 0, 0, Octets<std::int32_t>(5), Nombre(-42.9), true, Octets<std::int32_t>(-42), 4},
      {"entier, libellés", gsdEntier, jours, 10, 0, Octets<std::int32_t>(11), Rien, true, Octets<std::int32_t>(11), 4},
      {"entier, libellés, entrée 2", gsdEntier, jours, 10, 0, Octets<std::int32_t>(10), Entree(2), true,
       Octets<std::int32_t>(12), 4},
      {"décalage 1 sans entrée: 0", gsdEntier, jours, 1, 0, Octets<std::int32_t>(0), Entree(-1), true,
       Octets<std::int32_t>(0), 4},
      {"décalage 0 sans entrée: refusé", gsdEntier, jours, 0, 0, Octets<std::int32_t>(1), Entree(-1), false, {}, 4},
      {"cardinal", gsdCardinal, {}, 0, 0, Octets<std::uint32_t>(7), Nombre(3000.7), true,
       Octets<std::uint32_t>(3000u), 4},
      {"cardinal, libellés", gsdCardinal, jours, 0, 0, Octets<std::uint32_t>(0), Entree(1), true,
       Octets<std::uint32_t>(1), 4},
      {"cardinal, libellés, sans entrée", gsdCardinal, jours, 0, 0, Octets<std::uint32_t>(9), Rien, false, {}, 4},
      {"int64", gsdInt64, {}, 0, 0, Octets<std::int64_t>(1), Texte("-99999999999"), true,
       Octets<std::int64_t>(-99999999999), 8},
      {"int64 inchangé", gsdInt64, jours, 0, 0, Octets<std::int64_t>(123456789012), Rien, true,
       Octets<std::int64_t>(123456789012), 8},
      {"int64 12a", gsdInt64, {}, 0, 0, Octets<std::int64_t>(1), Texte("12a"), false, {}, 8},
      {"int64 vide", gsdInt64, {}, 0, 0, Octets<std::int64_t>(1), Texte(""), false, {}, 8},
      {"réel", gsdReel, {}, 0, 0, Octets(1.5), Nombre(3.25), true, Octets(3.25), 8},
      {"ensemble, texte", gsdEnsemble, {}, 0, 4, Ensemble({1}), Texte("[1,3..5, 30]"), true,
       Ensemble({1, 3, 4, 5, 30}), 4},
      {"ensemble coupé à sa taille", gsdEnsemble, {}, 0, 1, Ensemble({}), Texte("[2,9]"), true, Ensemble({2}), 1},
      {"ensemble indéchiffrable", gsdEnsemble, {}, 0, 4, Ensemble({}), Texte("[1,x]"), false, {}, 4},
      {"ensemble taille 0", gsdEnsemble, {}, 0, 0, Ensemble({}), Texte("[1]"), false, {}, 0},
      {"ensemble taille 33", gsdEnsemble, {}, 0, 33, Ensemble({}), Texte("[1]"), false, {}, 0},
      {"ensemble, libellés", gsdEnsemble, jours, 3, 2, Ensemble({4, 12}), Rien, true, Ensemble({4}), 2},
      {"ensemble, libellés cochés", gsdEnsemble, jours, 3, 2, Ensemble({}),
       [](TFrameDeSaisieDiverse& F) {
         // With offset 3, boxes 0 and 2 stand for members 3 and 5.
         F.Coches()[0]->SetChecked(true);
         F.Coches()[2]->SetChecked(true);
       },
       true, Ensemble({3, 5}), 2},
      {"date", gsdDateHeure, {}, 0, 0, Octets(45000.5),
       [](TFrameDeSaisieDiverse& F) { F.EditDate()->setDateTime(F.EditDate()->dateTime().addDays(2)); }, true,
       Octets(45002.5), 8},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Titre);
    // A new frame for each case, so that no editor state carries over from the one before.
    TFrameDeSaisieDiverse cadre;
    cadre.Initialiser(c.Genre, c.Initiale.data(), c.Libelles, c.Decalage, c.Taille);
    c.Saisie(cadre);
    TOctets lue{};
    // A filler that makes writes visible: it shows both that a refusal wrote nothing and that an
    // accepted value did not run past its size.
    lue.fill(0xEE);
    EXPECT_EQ(cadre.LireValeur(lue.data()), c.Accepte);
    if (!c.Accepte)
    {
      EXPECT_EQ(lue[0], 0xEE) << "a refused entry leaves the value";
      continue;
    }
    for (std::size_t i = 0; i < c.Octets; ++i) EXPECT_EQ(lue[i], c.Attendue[i]) << "octet " << i;
    EXPECT_EQ(lue[c.Octets], 0xEE) << "nothing past the value's size";
  }
}

// Uses one frame for several kinds in a row, so each Initialiser must also undo the editors of the
// previous one: the boxes made for a set are gone once an integer is set up.
TEST(SaisieDiverse, EditeursSelonLeGenre)
{
  const std::vector<std::string> jours{"Lundi", "Mardi", "Mercredi"};
  TFrameDeSaisieDiverse cadre;
  const std::string texte = "abc";
  // For text the pointer is to a std::string, not to raw bytes, and LireValeur fills a std::string
  // in the same way.
  cadre.Initialiser(gsdChaine, &texte, {}, 0, -1);
  EXPECT_EQ(cadre.Editeur(), cadre.EditChaine());
  EXPECT_FALSE(cadre.EditNumerique()->isVisibleTo(&cadre));
  std::string lu;
  ASSERT_TRUE(cadre.LireValeur(&lu));
  EXPECT_EQ(lu, "abc");

  // Consecutive members are shown as a range: 3, 4 and 5 become 3..5, while 1 stands alone.
  const TOctets e = Ensemble({1, 3, 4, 5});
  cadre.Initialiser(gsdEnsemble, e.data(), {}, 0, 1);
  EXPECT_EQ(cadre.EditChaine()->text(), "[1,3..5]");

  // One box per label, ticked by bit (position + offset); the frame grows with them.
  const std::int32_t hauteurTexte = cadre.height();
  // With offset 2 the three boxes stand for members 2, 3 and 4, so the first and last are ticked.
  const TOctets c = Ensemble({2, 4});
  cadre.Initialiser(gsdEnsemble, c.data(), jours, 2, 1);
  ASSERT_EQ(cadre.Coches().size(), 3u);
  EXPECT_EQ(cadre.Editeur(), nullptr);
  EXPECT_FALSE(cadre.EditChaine()->isVisibleTo(&cadre));
  EXPECT_TRUE(cadre.Coches()[0]->Checked());
  EXPECT_FALSE(cadre.Coches()[1]->Checked());
  EXPECT_TRUE(cadre.Coches()[2]->Checked());
  EXPECT_GT(cadre.height(), hauteurTexte);
  EXPECT_LE(cadre.height(), TFrameDeSaisieDiverse::HauteurMax);

  // Never higher than 800, the boxes scroll.
  std::vector<std::string> beaucoup(200, "Membre");
  // 32 bytes hold 256 members, enough for the 200 labels.
  cadre.Initialiser(gsdEnsemble, c.data(), beaucoup, 0, 32);
  EXPECT_EQ(cadre.height(), TFrameDeSaisieDiverse::HauteurMax);

  // 12 less the offset 10 selects entry 2.
  const std::int32_t v = 12;
  cadre.Initialiser(gsdEntier, &v, jours, 10, 0);
  EXPECT_EQ(cadre.Coches().size(), 0u);
  EXPECT_EQ(cadre.Editeur(), cadre.ComboSaisie());
  EXPECT_EQ(cadre.ComboSaisie()->count(), 3);
  EXPECT_EQ(cadre.ComboSaisie()->currentIndex(), 2);
}

TEST(SaisieDiverse, DialogueValideParEntreeOuRefuse)
{
  // Enter in the text editor confirms the dialog.
  std::int64_t v = 5;
  bool vu = false;
  DansLeDialogue(
      [](TKVCustomBoiteDeDialogue& B, TFrameDeSaisieDiverse& F) {
        // The key press and the focus check both need the dialog to be active first.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&B));
        EXPECT_EQ(B.focusWidget(), F.EditChaine());
        F.EditChaine()->setText("77");
        QTest::keyClick(F.EditChaine(), Qt::Key_Return);
      },
      vu);
  EXPECT_TRUE(SaisirValeurDiverse(nullptr, &v, "Valeur", nullptr, gsdInt64, {}, 0, -1));
  EXPECT_TRUE(vu);
  EXPECT_EQ(v, 77);

  // 12a is refused: OK pressed, the answer is false and the value unchanged.
  vu = false;
  DansLeDialogue(
      [](TKVCustomBoiteDeDialogue& B, TFrameDeSaisieDiverse& F) {
        F.EditChaine()->setText("12a");
        B.Bouton(KVBOK)->click();
      },
      vu);
  EXPECT_FALSE(SaisirValeurDiverse(nullptr, &v, "Valeur", nullptr, gsdInt64, {}, 0, -1));
  EXPECT_TRUE(vu);
  // Still the 77 confirmed by the first dialog, not the initial 5.
  EXPECT_EQ(v, 77);

  // Cancel answers false.
  double d = 2.5;
  vu = false;
  DansLeDialogue(
      [](TKVCustomBoiteDeDialogue& B, TFrameDeSaisieDiverse& F) {
        // Changed before cancelling, so that an unchanged d proves the entry was dropped.
        F.EditNumerique()->SetValue(9);
        B.Bouton(KVBCancel)->click();
      },
      vu);
  EXPECT_FALSE(SaisirValeurDiverse(nullptr, &d, "Valeur", nullptr, gsdReel, {}, 0, -1));
  EXPECT_EQ(d, 2.5);
}

TEST(SaisieDiverse, ValeurDePropriete)
{
  using P = TProprietes;
  // No dialog for Booleans, nested sets and blobs.
  for (P::TypeValeurProp v : {P::TypeValeurProp(true), P::TypeValeurProp(static_cast<TProprietes*>(nullptr))})
  {
    bool vu = false;
    DansLeDialogue([](TKVCustomBoiteDeDialogue& B, TFrameDeSaisieDiverse&) { B.Bouton(KVBOK)->click(); }, vu);
    EXPECT_FALSE(SaisirValeurProp(nullptr, v, "Valeur", nullptr, {}, 0));
    // Since no dialog opens, the queued timer is still pending. It is run here, while vu exists,
    // and finds no modal widget.
    QApplication::processEvents();
    EXPECT_FALSE(vu);
  }

  // The kinds reach the frame's kinds and come back as the same property kind.
  struct
  {
    P::TypeValeurProp Valeur;
    std::function<void(TFrameDeSaisieDiverse&)> Saisie;
    std::function<void(const P::TypeValeurProp&)> Verifier;
  } cas[] = {
      {P::TypeValeurProp(std::int32_t{4}), Nombre(-8),
       [](const P::TypeValeurProp& V) { EXPECT_EQ(V.VInteger, -8); }},
      {P::TypeValeurProp(std::uint32_t{4}), Entree(2), [](const P::TypeValeurProp& V) { EXPECT_EQ(V.VCardinal, 2u); }},
      {P::TypeValeurProp(std::string("a")), Texte("b"), [](const P::TypeValeurProp& V) { EXPECT_EQ(V.VString, "b"); }},
      {P::TypeValeurProp::DateHeure(TDateTime(100.0)), Rien,
       [](const P::TypeValeurProp& V) { EXPECT_DOUBLE_EQ(V.VDouble, 100.0); }},
      {[] {
         P::TypeValeurProp s;
         s.TypeProp = P::tvSet;
         // The top bit of byte 31 is member 255, the last one a 32-byte set can hold. The text
         // entered afterwards adds member 0.
         s.VSet[31] = 0x80;
         return s;
       }(),
       Texte("[0, 255]"),
       [](const P::TypeValeurProp& V) {
         EXPECT_EQ(V.VSet[0], 1);
         EXPECT_EQ(V.VSet[31], 0x80);
       }},
  };
  const std::vector<std::string> libelles{"a", "b", "c"};
  for (auto& c : cas)
  {
    // Noted before the call, which writes its result into c.Valeur, so that the kind can be
    // compared afterwards.
    const P::TypeTypeProp genre = c.Valeur.TypeProp;
    bool vu = false;
    auto saisie = c.Saisie;
    DansLeDialogue(
        [saisie](TKVCustomBoiteDeDialogue& B, TFrameDeSaisieDiverse& F) {
          saisie(F);
          B.Bouton(KVBOK)->click();
        },
        vu);
    // Only the cardinal gets labels, because its action picks a combo entry: entry 2 with offset 0
    // gives 2. The others use the plain editors.
    EXPECT_TRUE(SaisirValeurProp(nullptr, c.Valeur, "Valeur", nullptr,
                                 genre == P::tvCardinal ? libelles : std::vector<std::string>{}, 0))
        << int(genre);
    EXPECT_TRUE(vu);
    EXPECT_EQ(c.Valeur.TypeProp, genre);
    c.Verifier(c.Valeur);
  }
}

// Checks the frame's texts and layout on its own, then the box that AfficherErreur opens around
// it.
TEST(SaisieDiverse, CadreErreurHtml)
{
  TFrameAfficHtml cadre;
  cadre.SetExplication("Le service ne répond pas.");
  cadre.SetMessageErreur("délai dépassé");
  cadre.SetHtml("<p>Détail</p>");
  EXPECT_EQ(cadre.MessageErreurComp()->Caption(), "Erreur : délai dépassé");
  EXPECT_EQ(cadre.ExplicationErreurComp()->Caption(), "Le service ne répond pas.");
  EXPECT_GT(cadre.HTMLViewer()->geometry().top(), cadre.MessageErreurComp()->geometry().bottom());

  // The box has the one button "Fermer" and can be resized.
  bool vu = false;
  // Queued first because AfficherErreur blocks; the click on the button at the end is what lets it
  // return.
  QTimer::singleShot(0, [&] {
    auto* boite = dynamic_cast<TKVCustomBoiteDeDialogue*>(QApplication::activeModalWidget());
    ASSERT_NE(boite, nullptr);
    vu = true;
    EXPECT_EQ(boite->Boutons(), TKVBDBoutons{KVBFermer});
    EXPECT_TRUE(boite->Resizeable());
    EXPECT_EQ(boite->windowTitle(), "Échec");
    boite->Bouton(KVBFermer)->click();
  });
  TFrameAfficHtml::AfficherErreur("Échec", "Explication", "message", "<b>html</b>");
  EXPECT_TRUE(vu);
}

}  // namespace saisie_diverse_test
