/*
 * Tests the button dialog through real Qt windows: button layout, what ends the dialog and with
 * which result, sizing around a content widget, and ownership of that content. Each test builds
 * its dialogs with Dialogue(). Those that need a modal run pass an action to MontrerPuis, which
 * queues it, blocks in ShowModal and returns the modal result; the closing button is read
 * afterwards from the same dialog. Sizes that depend on the screen are compared through S().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <memory>

#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVBoiteDeDialogue.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
using TAction = std::function<void(TKVCustomBoiteDeDialogue&)>;

// Shows the dialog modally, runs AAction once it is up, and answers its modal result.
TModalResult MontrerPuis(TKVCustomBoiteDeDialogue& ADialogue, TAction AAction)
{
  // Both timers are bound to this local object, so returning from the function cancels the
  // ten-second one before its captured references dangle.
  QObject contexte;
  // Queued before ShowModal blocks; the zero delay makes it run once an event loop turns.
  QTimer::singleShot(0, &contexte, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&ADialogue));
    AAction(ADialogue);
  });
  // Fallback for an action that fails to end the dialog: it is closed after ten seconds, so the
  // test fails on its result instead of hanging.
  QTimer::singleShot(10000, &contexte, [&] { ADialogue.close(); });
  return ADialogue.ShowModal();
}

std::unique_ptr<TKVBoiteDeDialogueGenerale> Dialogue(TKVBDBoutons ABoutons, QWidget* AContenu = nullptr)
{
  return std::unique_ptr<TKVBoiteDeDialogueGenerale>(
      TKVCustomForm::Creer<TKVBoiteDeDialogueGenerale>(nullptr, ABoutons, std::string{}, AContenu));
}

std::int32_t S(std::int32_t AValeur, QWidget* AWidget) { return ScaleToGivenDPI(AValeur, Ecran::PixelsPerInchDe(AWidget)); }
}  // namespace

TEST(BoiteDeDialogue, BoutonsDansLOrdreDeLeursGenres)
{
  auto d = Dialogue({KVBOK, KVBCancel});
  TKVButton* ok = d->Bouton(KVBOK);
  TKVButton* annuler = d->Bouton(KVBCancel);
  ASSERT_TRUE(ok && annuler);
  EXPECT_EQ(ok->Caption(), "&Valider");
  EXPECT_EQ(annuler->Caption(), "&Annuler");
  EXPECT_EQ(d->Bouton(KVBYes), nullptr);
  // Right-aligned, 6 pixels apart and from the right edge, kinds in order from the left.
  QWidget* panneau = d->PanneauBoutons();
  EXPECT_EQ(ok->Left() + ok->width(), panneau->width() - 6);
  // Cancel stands left of OK although OK is named first: position follows the kind. In a panel 300
  // wide with OK 80 wide, OK starts at 214 and Cancel ends at 208.
  EXPECT_EQ(annuler->Left() + annuler->width(), ok->Left() - 6);
  EXPECT_EQ(ok->Top(), (panneau->height() - ok->height()) / 2);
}

TEST(BoiteDeDialogue, EchapEtCaseDeFermeture)
{
  // Escape picks the refusing button present: Cancel, or No, with NoToAll winning over No. With
  // only Yes, or no button, it reports KVBFermer and mrOk.
  struct
  {
    TKVBDBoutons Boutons;
    TKVBDBouton Attendu;
    TModalResult Resultat;
  } cas[] = {{{KVBOK, KVBCancel}, KVBCancel, mrCancel},
             {{KVBYes, KVBNo}, KVBNo, mrNo},
             {{KVBYes, KVBNoToAll, KVBNo}, KVBNoToAll, mrNoToAll},
             {{KVBYes}, KVBFermer, mrOk},
             {{}, KVBFermer, mrOk}};
  for (const auto& c : cas)
  {
    auto d = Dialogue(c.Boutons);
    EXPECT_EQ(MontrerPuis(*d, [](TKVCustomBoiteDeDialogue& D) { QTest::keyClick(&D, Qt::Key_Escape); }), c.Resultat);
    EXPECT_EQ(d->BoutonFermeture(), c.Attendu);
  }
  // The close box keeps the closing kind: none for a fresh dialog.
  auto d = Dialogue({KVBOK, KVBCancel});
  EXPECT_EQ(MontrerPuis(*d, [](TKVCustomBoiteDeDialogue& D) { D.close(); }), mrNone);
  EXPECT_EQ(d->BoutonFermeture(), KVBAucun);
}

TEST(BoiteDeDialogue, ClicsDesBoutons)
{
  struct
  {
    TKVBDBouton Bouton;
    // Creer and Interrompre close the dialog with mrNone, so only BoutonFermeture tells them from
    // a plain close.
    TModalResult Resultat;
  } cas[] = {{KVBOK, mrOk},       {KVBCancel, mrCancel}, {KVBYesToAll, mrYesToAll}, {KVBRetry, mrRetry},
             {KVBCreer, mrNone},  {KVBInterrompre, mrNone}, {KVBSuppression, mrYes}, {KVBVoirDonnees, mrOk}};
  for (const auto& c : cas)
  {
    auto d = Dialogue({c.Bouton, KVBCancel});
    int evenements = 0;
    d->SetEvenementBouton(c.Bouton, [&](TObject*) { ++evenements; });
    const TKVBDBouton genre = c.Bouton;
    EXPECT_EQ(MontrerPuis(*d, [genre](TKVCustomBoiteDeDialogue& D) { D.Bouton(genre)->click(); }), c.Resultat)
        << static_cast<int>(c.Bouton);
    EXPECT_EQ(d->BoutonFermeture(), c.Bouton);
    EXPECT_EQ(evenements, 1);
  }
}

// The information button runs its event and leaves the dialog open.
TEST(BoiteDeDialogue, BoutonInfoNeFermePas)
{
  auto d = Dialogue({KVBInfo, KVBOK});
  int infos = 0;
  bool ouverteApres = false;
  d->SetEvenementBouton(KVBInfo, [&](TObject*) { ++infos; });
  EXPECT_EQ(MontrerPuis(*d,
                        [&](TKVCustomBoiteDeDialogue& D) {
                          D.Bouton(KVBInfo)->click();
                          // Must be read between the two clicks, since the OK click ends the modal
                          // run.
                          ouverteApres = D.isVisible();
                          D.Bouton(KVBOK)->click();
                        }),
            mrOk);
  EXPECT_EQ(infos, 1);
  EXPECT_TRUE(ouverteApres);
}

TEST(BoiteDeDialogue, SansBoutons)
{
  auto d = Dialogue({});
  d->show();  // the minimum width is computed before each display
  EXPECT_FALSE(d->PanneauBoutons()->isVisibleTo(d.get()));
  EXPECT_EQ(d->HauteurPanneauBoutons(), 0);
  EXPECT_EQ(d->Constraints().MinWidth, 0);
}

// A content 800 × 500 whose two free controls, one above the other, need 600 × 300: the
// client is 2 + 600 + 5 + 5 wide and 2 + 300 + 10 + 5 + 32 + 4 high (scaled).
TEST(BoiteDeDialogue, TailleAutourDuContenu)
{
  auto* cadre = new TKVSkinForm;
  cadre->SetParent(new QWidget);  // a form used as a panel
  cadre->resize(800, 500);
  auto* haut = new TKVSkinForm;
  haut->SetParent(cadre);
  haut->setGeometry(0, 0, 600, 120);
  auto* bas = new TKVSkinForm;
  bas->SetParent(cadre);
  bas->setGeometry(0, 120, 500, 180);
  // Taken before Dialogue() gives the frame a new parent; afterwards parentWidget() would no
  // longer lead to this one.
  std::unique_ptr<QWidget> ancienParent(cadre->parentWidget());
  auto d = Dialogue({KVBOK, KVBCancel}, cadre);
  const std::int32_t m = S(5, cadre), mh = S(10, cadre);
  // Width is the wider child, max(600, 500); height is the stack, 120 + 180. The frame's own 800 ×
  // 500 does not count.
  EXPECT_EQ(d->TailleContenu(), (TSize{600, 300}));
  EXPECT_EQ(d->ClientWidth(), 2 + 600 + 2 * m);
  // With m = 5 and mh = 10 the client is 612 × 353.
  EXPECT_EQ(d->ClientHeight(), 2 + 300 + mh + m + 32 + 4);
  EXPECT_EQ(cadre->geometry(), QRect(m, 1 + mh, 600, 300));
  // Hands the frame back to its first parent, which deletes it and its two children at the end of
  // the test.
  cadre->setParent(ancienParent.get());
}

TEST(BoiteDeDialogue, AjusterAvecMinimumEtHauteurMax)
{
  QWidget contenu;
  auto d = Dialogue({KVBOK}, &contenu);
  d->SetTailleContenu(200, 50);
  EXPECT_EQ(d->TailleContenu(), (TSize{200, 50}));
  d->Ajuster(true);
  // The requested 200 × 50 is raised to the scaled minimum of 450 × 80.
  EXPECT_EQ(d->TailleContenu(), (TSize{S(450, d.get()), S(80, d.get())}));
  EXPECT_EQ(contenu.size(), QSize(S(450, d.get()), S(80, d.get())));

  QWidget borne;
  borne.setMaximumHeight(100);
  borne.resize(300, 400);
  auto d2 = Dialogue({KVBOK}, &borne);
  EXPECT_EQ(borne.height(), 100);
  d2->Ajuster(true);
  // The maximum wins over the minimum: at 150 % scaling the minimum height would be 120, yet the
  // content stays at 100.
  EXPECT_EQ(borne.height(), 100);
  // Both contents live on the stack, and a Qt parent deletes its children, so they are detached
  // before the dialogs go.
  borne.setParent(nullptr);
  contenu.setParent(nullptr);
}

TEST(BoiteDeDialogue, BoiteDeDialogueDUnControle)
{
  QWidget contenu;
  auto* enfant = new QWidget(&contenu);
  auto d = Dialogue({KVBOK}, &contenu);
  EXPECT_EQ(TKVCustomBoiteDeDialogue::BoiteDeDialogueDe(enfant), d.get());
  // The search starts above the given control, so a dialog does not find itself.
  EXPECT_EQ(TKVCustomBoiteDeDialogue::BoiteDeDialogueDe(d.get()), nullptr);
  EXPECT_EQ(TKVCustomBoiteDeDialogue::BoiteDeDialogueDe(nullptr), nullptr);
  d.reset();
  EXPECT_EQ(contenu.parentWidget(), nullptr);  // the content is the caller's
}

TEST(BoiteDeDialogue, LargeurMinimaleDesBoutons)
{
  auto d = Dialogue({KVBOK, KVBCancel});
  d->show();
  const std::int32_t boutons = d->Bouton(KVBOK)->width() + d->Bouton(KVBCancel)->width();
  const std::int32_t marges = d->Margins().Left + d->Margins().Right;
  // Without a skin each of the two buttons counts 15 more: two 80-wide buttons and no margins give
  // 1 + 160 + 30 = 191.
  const std::int32_t supplement = d->GetKVSkinData() ? 0 : 2 * 15;
  EXPECT_EQ(d->Constraints().MinWidth, 1 + boutons + supplement + marges);
}
