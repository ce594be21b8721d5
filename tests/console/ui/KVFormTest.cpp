/*
 * Checks the form base class on real windows: placement in the work area, centring on an owner,
 * resizing, keys, closing and creation from a registered description. Coordinates start from the
 * work area of the current screen, so the tests do not assume a resolution. Modal cases queue
 * their steps on a timer before ShowModal, because that call returns only after the form gets a
 * modal result. The main form and the registered descriptions are shared by the process, so a test
 * that sets one takes it back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "console/ui/forms/KVSkinForm.h"
#include "platform/gui/Ecran.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
class TFormeDecrite : public TKVCustomForm
{
  KV_CLASSE(TFormeDecrite, TKVCustomForm)
  using TKVCustomForm::TKVCustomForm;
  // Set by the registered description, which proves that it ran on this object.
  std::int32_t Controles = 0;
};
KV_CLASSE_IMPL(TFormeDecrite)

class TFormeSansDescription : public TKVCustomForm
{
  KV_CLASSE(TFormeSansDescription, TKVCustomForm)
  using TKVCustomForm::TKVCustomForm;
};
KV_CLASSE_IMPL(TFormeSansDescription)

TRect Zone() { return Ecran::ZoneTravail(nullptr); }

// The main form for the length of a test.
struct TPrincipaleTemporaire
{
  // Scope guard: declared after the form it names, it is destroyed first, so the main form never
  // points to a dead window.
  explicit TPrincipaleTemporaire(QWidget* AForme) { Ecran::DefinirFormePrincipale(AForme); }
  ~TPrincipaleTemporaire() { Ecran::DefinirFormePrincipale(nullptr); }
};
}  // namespace

// Wider than its work area: narrowed to it, at its left edge, with a horizontal bar over
// the width it had; taller by the bar, within the work area.
TEST(KVForm, PlusLargeQueLaZoneDeTravail)
{
  const TRect w = Zone();
  TKVSkinForm forme;
  forme.setGeometry(w.Left + 10, w.Top + 10, w.Width() + 80, 300);
  ASSERT_EQ(forme.frameGeometry(), forme.geometry());  // not shown: no frame yet
  // The return value tells which corrections were made, as bits that can be combined.
  const std::uint8_t drapeaux = forme.Placer();
  EXPECT_TRUE(drapeaux & KVF_PLACE_H);
  EXPECT_TRUE(drapeaux & KVF_TROP_LARGE);
  EXPECT_FALSE(drapeaux & KVF_TROP_HAUTE);
  EXPECT_EQ(forme.x(), w.Left);
  EXPECT_EQ(forme.width(), w.Width());
  // The bar takes height from the content, so the form grows by it, but not beyond the work area.
  EXPECT_EQ(forme.height(), std::min(w.Height(), 300 + TKVCustomForm::HauteurBarreHorizontale()));
  ASSERT_TRUE(forme.BarreHorizontale()->isVisibleTo(&forme));
  // The range is what no longer fits: the former width, w + 80, less the new width w.
  EXPECT_EQ(forme.BarreHorizontale()->maximum(), 80);
  // The height gained for the horizontal bar is what makes a vertical one unnecessary.
  EXPECT_FALSE(forme.BarreVerticale()->isVisibleTo(&forme));

  // Maximised: the same bounds, no bar.
  TKVSkinForm maximisee;
  maximisee.setGeometry(w.Left + 10, w.Top + 10, w.Width() + 80, 300);
  maximisee.setWindowState(Qt::WindowMaximized);
  // Taken before Placer, to show that a maximised form gets no extra height for a bar.
  const int hauteur = maximisee.frameGeometry().height();
  EXPECT_TRUE(maximisee.Placer() & KVF_TROP_LARGE);
  EXPECT_EQ(maximisee.frameGeometry().x(), w.Left);
  EXPECT_EQ(maximisee.frameGeometry().width(), w.Width());
  EXPECT_EQ(maximisee.frameGeometry().height(), hauteur);
  EXPECT_FALSE(maximisee.BarreHorizontale()->isVisibleTo(&maximisee));
}

// Past the right edge: moved left when placed by design, left alone when centred on the screen.
TEST(KVForm, BordDroitDepasse)
{
  const TRect w = Zone();
  TKVSkinForm concue;
  // 200 pixels wide and starting 50 before the edge, the form sticks out by 150; it moves left to
  // Right - 200 and keeps its top.
  concue.setGeometry(w.Right - 50, w.Top + 20, 200, 120);
  EXPECT_EQ(concue.Placer(), KVF_PLACE_H);
  EXPECT_EQ(concue.x(), w.Right - 200);
  EXPECT_EQ(concue.y(), w.Top + 20);

  TKVSkinForm centree;
  centree.SetPosition(poScreenCenter);
  centree.setGeometry(w.Right - 50, w.Top + 20, 200, 120);
  // No flag at all: placement leaves a form centred on the screen where it is, even when it sticks
  // out.
  EXPECT_EQ(centree.Placer(), 0);
  EXPECT_EQ(centree.x(), w.Right - 50);
}

TEST(KVForm, CorrespondanceDesPositions)
{
  struct
  {
    TPosition Donnee, Gardee;
  } cas[] = {{poDesktopCenter, poScreenCenter}, {poDefault, poDesigned},       {poDefaultPosOnly, poDesigned},
             {poDefaultSizeOnly, poDesigned},   {poMainFormCenter, poMainFormCenter}, {poOwnerFormCenter, poOwnerFormCenter},
             {poScreenCenter, poScreenCenter}};
  for (const auto& c : cas)
  {
    TKVSkinForm forme;
    // Starting from another value shows that the position was really stored, and not just a
    // default left in place.
    forme.SetPosition(poMainFormCenter);
    forme.SetPosition(c.Donnee);
    EXPECT_EQ(forme.Position(), c.Gardee) << static_cast<int>(c.Donnee);
  }
  TKVSkinForm forme;
  forme.SetPosition(poOwnerFormCenter);
  // A value outside the enumeration is ignored and the former position kept.
  forme.SetPosition(static_cast<TPosition>(9));
  EXPECT_EQ(forme.Position(), poOwnerFormCenter);
}

TEST(KVForm, RectPlacementAvantEtApresAffichage)
{
  const TRect w = Zone();
  TKVSkinForm maximisee;
  maximisee.setWindowState(Qt::WindowMaximized);
  maximisee.SetRectPlacement(Rect(w.Left + 30, w.Top + 40, 0, 0));
  // A maximised form ignores the rectangle, so no explicit placement is recorded.
  EXPECT_FALSE(maximisee.PlacementExplicite());

  TKVSkinForm forme;
  forme.setGeometry(w.Left + 5, w.Top + 5, 200, 150);
  // Only the corner of the rectangle matters here; its right and bottom are zero and the form
  // keeps its own size.
  forme.SetRectPlacement(Rect(w.Left + 30, w.Top + 40, 0, 0));
  EXPECT_TRUE(forme.PlacementExplicite());
  EXPECT_EQ(forme.x(), w.Left + 5);  // only recorded
  forme.show();
  // Displayed: applied at once, kept inside the work area.
  forme.SetRectPlacement(Rect(w.Right - 10, w.Top + 50, 0, 0));
  // The corner asked for is 10 pixels from the right edge, so the form is pushed left until its
  // frame fits, while the top is taken as given.
  EXPECT_EQ(forme.frameGeometry().topLeft(), QPoint(w.Right - forme.frameGeometry().width(), w.Top + 50));
}

// A dialog shown over a modal owner: centred on it, wherever the pointer is, or left alone
// when placed for the screen.
TEST(KVForm, DialogueSurUnProprietaireModal)
{
  const TRect w = Zone();
  struct
  {
    TPosition Position;
    const char* Nom;
  } cas[] = {{poOwnerFormCenter, "centré"}, {poDesigned, "dessiné"}, {poScreenCenter, "laissé"}};
  for (const auto& c : cas)
  {
    TKVSkinForm proprietaire;
    proprietaire.setGeometry(w.Left + 40, w.Top + 30, 400, 300);
    QPoint obtenu, attendu;
    // Both timers belong to this object and die with it at the end of the turn, so the ten-second
    // one cannot fire during a later case.
    QObject contexte;
    // Queued now, it runs inside the modal loop that ShowModal starts below, when the owner is
    // already modal.
    QTimer::singleShot(0, &contexte, [&] {
      TKVSkinForm dialogue(&proprietaire);
      dialogue.SetPosition(c.Position);
      dialogue.setGeometry(w.Left + 100, w.Top + 60, 200, 100);
      // The pointer is put away from the owner's centre, so centring by pointer would give another
      // result.
      QCursor::setPos(w.Left + 20, w.Top + 20);
      const QPoint curseur = QCursor::pos();
      const QRect p = proprietaire.frameGeometry();
      dialogue.show();
      QApplication::processEvents();
      const QRect f = dialogue.frameGeometry();
      obtenu = f.topLeft();
      (void)curseur;
      // Centring is worked out on frames. For the screen case, setGeometry placed the client area,
      // so the thickness of the frame is subtracted to get the frame's corner.
      if (c.Position != poScreenCenter)
        attendu = QPoint(p.x() + (p.width() - f.width()) / 2, p.y() + (p.height() - f.height()) / 2);
      else
        attendu = QPoint(w.Left + 100, w.Top + 60) - (dialogue.geometry().topLeft() - f.topLeft());
      EXPECT_EQ(dialogue.ProprietaireAffichage(), &proprietaire) << c.Nom;
      // Ends the owner's modal loop; without it the test would wait for the guard below.
      proprietaire.SetModalResult(mrOk);
    });
    // A guard against hanging: the result -1 differs from mrOk and turns a blocked loop into a
    // failure.
    QTimer::singleShot(10000, &contexte, [&] { proprietaire.SetModalResult(-1); });
    EXPECT_EQ(proprietaire.ShowModal(), mrOk) << c.Nom;
    EXPECT_EQ(obtenu, attendu) << c.Nom;
  }
}

// A dialog opened from the keyboard over a window at each corner of the screen, the pointer
// far away: centred on its owner as far as its owner's screen allows, never off it.
TEST(KVForm, DialogueCentreSurSonProprietaireDansSonEcran)
{
  const TRect w = Zone();
  const QRect ecran(w.Left, w.Top, w.Width(), w.Height());
  const QSize taille(500, 380);
  struct
  {
    const char* Nom;
    QPoint Coin;  // the owner's top left
  } cas[] = {{"haut gauche", {w.Left - 200, w.Top - 100}},
             {"haut droite", {w.Right - 300, w.Top}},
             {"bas gauche", {w.Left, w.Bottom - 250}},
             {"bas droite", {w.Right - 350, w.Bottom - 200}},
             {"milieu", {w.Left + 300, w.Top + 250}}};
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TKVSkinForm proprietaire;
    // Declared after the owner, so the main form is unset before the owner is destroyed.
    TPrincipaleTemporaire principale(&proprietaire);
    proprietaire.setGeometry(QRect(c.Coin, QSize(600, 450)));
    proprietaire.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&proprietaire));
    QCursor::setPos(w.Right - 2, w.Bottom - 2);
    auto* bouton = new QPushButton("Ouvrir", &proprietaire);
    bouton->show();
    QRect obtenu;
    bool dedans = false;
    // The click opens a second modal loop from within the key handling, as a user would from the
    // keyboard.
    QObject::connect(bouton, &QPushButton::clicked, [&] {
      TKVSkinForm dialogue(&proprietaire);
      dialogue.resize(taille);
      // Runs in the dialog's own loop once it is shown, and events are processed first so that the
      // final frame is the one measured.
      QTimer::singleShot(0, &dialogue, [&] {
        QApplication::processEvents();
        obtenu = dialogue.frameGeometry();
        dedans = true;
        dialogue.SetModalResult(mrOk);
      });
      dialogue.ShowModal();
    });
    bouton->setFocus();
    // This call returns only after the dialog has closed, since ShowModal runs inside the click.
    QTest::keyClick(bouton, Qt::Key_Space);
    ASSERT_TRUE(dedans);
    EXPECT_TRUE(ecran.contains(obtenu)) << obtenu.x() << "," << obtenu.y() << " " << obtenu.width() << "x" << obtenu.height();
    // As close to the owner's centre as the screen lets it be.
    const QRect p = proprietaire.frameGeometry();
    // QRect::right() is left + width - 1, hence the + 1. For the first corner, the owner's centre
    // is at Left + 99 without its frame; less half of 500 that is Left - 151, so the wanted left
    // is the screen's own. std::clamp needs a screen no smaller than the dialog.
    const QPoint voulu(std::clamp(p.center().x() - obtenu.width() / 2, ecran.left(), ecran.right() + 1 - obtenu.width()),
                       std::clamp(p.center().y() - obtenu.height() / 2, ecran.top(), ecran.bottom() + 1 - obtenu.height()));
    // Two pixels cover the rounding of the halved sizes.
    EXPECT_LE((obtenu.topLeft() - voulu).manhattanLength(), 2) << obtenu.x() << "," << obtenu.y();
  }
}

TEST(KVForm, TroisRedimensionnementsUnSeulApres)
{
  TKVSkinForm forme;
  int apres = 0;
  forme.show();
  // Lets the resize that comes with showing the form pass before the handler is set, or it would
  // be counted.
  QTest::qWait(20);
  forme.SetOnPostResize([&](TObject*) { ++apres; });
  forme.resize(300, 200);
  forme.resize(310, 210);
  forme.resize(320, 220);
  // Still zero: the handler is called from the event loop and not inside resize.
  EXPECT_EQ(apres, 0);
  // A loaded machine may run the timer late: wait for it, then check nothing follows.
  EXPECT_TRUE(QTest::qWaitFor([&] { return apres > 0; }, 2000));
  QTest::qWait(30);
  EXPECT_EQ(apres, 1);
}

TEST(KVForm, EchapDansUneFormeIntegreeNeFermeRien)
{
  QWidget conteneur;
  conteneur.resize(400, 300);
  auto* integree = new TKVSkinForm;
  integree->SetParent(&conteneur);
  conteneur.show();
  integree->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&conteneur));
  // Escape closes a form only when it is a window of its own, as the second half shows; here
  // neither the form nor its container may go.
  QTest::keyClick(integree, Qt::Key_Escape);
  EXPECT_TRUE(integree->isVisible());
  EXPECT_TRUE(conteneur.isVisible());

  TKVSkinForm fenetre;
  fenetre.show();
  QTest::keyClick(&fenetre, Qt::Key_Escape);
  EXPECT_FALSE(fenetre.isVisible());
}

// With KeyPreview (on by default) the form's OnKeyDown sees its controls' keys before they
// do and may keep a key from them; a key the control lets go up is not seen twice.
TEST(KVForm, ApercuDesTouchesAvantLesControles)
{
  TKVSkinForm forme;
  auto* champ = new QLineEdit(&forme);
  // Notes the keys that reach the edit. It returns false so they carry on, and a key missing from
  // its list was stopped by the form earlier.
  struct TCompteur : QObject
  {
    std::vector<int> Recues;
    bool eventFilter(QObject*, QEvent* E) override
    {
      if (E->type() == QEvent::KeyPress) Recues.push_back(static_cast<QKeyEvent*>(E)->key());
      return false;
    }
  } compteur;
  champ->installEventFilter(&compteur);
  std::vector<int> vues;
  // The key is passed by reference: setting it to 0 keeps it from the control, here for F5.
  forme.SetOnKeyDown([&](QObject*, int& AKey, Qt::KeyboardModifiers) {
    vues.push_back(AKey);
    if (AKey == Qt::Key_F5) AKey = 0;
  });
  forme.show();
  forme.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&forme));
  champ->setFocus();
  ASSERT_TRUE(forme.KeyPreview());
  QTest::keyClick(champ, Qt::Key_A);
  EXPECT_EQ(champ->text(), "a");
  QTest::keyClick(champ, Qt::Key_F6);  // the edit lets it go up to the form
  QTest::keyClick(champ, Qt::Key_F5);  // kept from the edit
  // F6 appears once, although the form meets it twice: in the preview and when the edit lets it go
  // up.
  EXPECT_EQ(vues, (std::vector<int>{Qt::Key_A, Qt::Key_F6, Qt::Key_F5}));
  EXPECT_EQ(compteur.Recues, (std::vector<int>{Qt::Key_A, Qt::Key_F6}));
  // Without it, the form hears only what the control lets go up.
  forme.SetKeyPreview(false);
  QTest::keyClick(champ, Qt::Key_B);
  QTest::keyClick(champ, Qt::Key_F6);
  // B was used by the edit and stays unseen, while F6 came up from it and is added.
  EXPECT_EQ(vues, (std::vector<int>{Qt::Key_A, Qt::Key_F6, Qt::Key_F5, Qt::Key_F6}));
  forme.SetKeyPreview(true);
  // The focus is in the edit, yet Escape still closes the form.
  QTest::keyClick(champ, Qt::Key_Escape);
  EXPECT_FALSE(forme.isVisible());
}

TEST(KVForm, ProprietaireApplicationDevientLaFormePrincipale)
{
  TKVSkinForm principale;
  TPrincipaleTemporaire p(&principale);
  // The application object is not a widget, so the main form takes its place as owner, and the new
  // form remains a window.
  TKVSkinForm forme(QApplication::instance());
  EXPECT_EQ(forme.Owner(), &principale);
  EXPECT_EQ(forme.PopupParent(), &principale);
  EXPECT_TRUE(forme.isWindow());
}

TEST(KVForm, UnParentRetireBordureEtTailleMinimale)
{
  QWidget conteneur;
  TKVSkinForm forme;
  forme.SetResizeable(true);
  // Gives the form its minimum size, which the check below needs to be above zero so that its
  // removal by SetParent means something.
  forme.TerminerCreation();
  EXPECT_GT(forme.minimumHeight(), 0);
  forme.setGeometry(50, 60, 250, 180);
  forme.SetParent(&conteneur);
  EXPECT_FALSE(forme.isWindow());
  EXPECT_EQ(forme.BorderStyle(), bsNone);
  EXPECT_EQ(forme.BorderWidth(), 0);
  EXPECT_EQ(forme.minimumSize(), QSize(0, 0));
  // The form keeps its size but moves to the container's corner: (50, 60) was a position on the
  // screen.
  EXPECT_EQ(forme.geometry(), QRect(0, 0, 250, 180));
}

TEST(KVForm, FermetureForceeSansDemander)
{
  TKVSkinForm forme;
  int demandes = 0;
  // The handler refuses and counts, so a form that closes without raising the count was not asked.
  forme.SetOnCloseQuery([&](QObject*, bool& AFermer) {
    ++demandes;
    AFermer = false;
  });
  forme.show();
  EXPECT_FALSE(forme.close());
  EXPECT_EQ(demandes, 1);
  TRef<IKVForm> f = Supports<IKVForm>(static_cast<TKVControle*>(&forme));
  // The flag skips the question altogether: the count stays at 1.
  f->SetForcerFermeture(true);
  EXPECT_TRUE(forme.close());
  EXPECT_EQ(demandes, 1);
  // Shown again, the flag is cleared.
  forme.show();
  // Forcing holds for one closing. Were it kept, the form shown again would close without asking.
  EXPECT_FALSE(f->GetForcerFermeture());
  EXPECT_FALSE(forme.close());
}

TEST(KVForm, DescriptionDeLaClasse)
{
  try
  {
    // Creation is expected to throw, so the delete only matters if it does not, and then the
    // failure below is reported.
    delete TKVCustomForm::CreerDepuisDescription<TFormeSansDescription>();
    ADD_FAILURE() << "aucune exception";
  }
  catch (const EResNotFound& E)
  {
    EXPECT_EQ(E.Message(), "Ressource TFormeSansDescription non trouvée");
  }
  // The description runs while the form is in the loading state, which is over when creation
  // returns.
  TKVCustomForm::EnregistrerDescription(TFormeDecrite::ClasseStatique(), [](TKVCustomForm* AForme) {
    EXPECT_TRUE(AForme->EnEtat(csLoading));
    static_cast<TFormeDecrite*>(AForme)->Controles = 3;
    AForme->SetName("FormeDecrite");
  });
  std::unique_ptr<TFormeDecrite> forme(TKVCustomForm::CreerDepuisDescription<TFormeDecrite>());
  // The lambda is held in a table for the whole process, so it is taken out once the form has been
  // built.
  TKVCustomForm::RetirerDescription(TFormeDecrite::ClasseStatique());
  EXPECT_EQ(forme->Controles, 3);
  EXPECT_FALSE(forme->EnEtat(csLoading));
  EXPECT_TRUE(forme->CreationTerminee());
  // The name is looked up without regard to case; an unknown one gives null.
  EXPECT_EQ(TKVCustomForm::TrouverComposantGlobal("formedecrite"), forme.get());
  EXPECT_EQ(TKVCustomForm::TrouverComposantGlobal("autre"), nullptr);
}

TEST(KVForm, LibelleCentral)
{
  TKVSkinForm forme;
  forme.resize(300, 200);
  forme.SetShowCaption("Au milieu");
  // The label's rectangle is worked out while painting, so the form has to be drawn before it is
  // read, and again after the text changes.
  forme.grab();
  const TRect r = forme.RectLibelle();
  EXPECT_FALSE(r.IsEmpty());
  // The middle of a 300-pixel form, with 3 pixels of room for rounding.
  EXPECT_NEAR((r.Left + r.Right) / 2, 150, 3);
  forme.SetShowCaption("");
  forme.grab();
  EXPECT_TRUE(forme.RectLibelle().IsEmpty());
}
