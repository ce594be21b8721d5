// The framework's simple messages shown as skinned boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <future>
#include <thread>

#include "console/shell/GestionMessageSimpleSkin.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/forms/KVMessages.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "platform/gui/CouleursQt.h"
#include "console/ui/forms/KVMessages.h"
#include "console/ui/forms/KVSkinForm.h"
#include "platform/gui/Couleurs.h"
#include "platform/gui/Ecran.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/widgets/KVMessagesNCheckBox.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "tests/console/AttenteQt.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace gestion_message_simple_skin_test
{
// The box on screen, once there is one.
TKVCustomBoiteDeDialogue* BoiteOuverte()
{
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* b = dynamic_cast<TKVCustomBoiteDeDialogue*>(w); b && b->isVisible()) return b;
  return nullptr;
}

// Runs AAction on the box as soon as it is shown (within 5 s).
template <class F>
void QuandOuverte(F AAction)
{
  auto* minuterie = new QTimer(qApp);
  auto debut = std::make_shared<QElapsedTimer>();
  debut->start();
  QObject::connect(minuterie, &QTimer::timeout, [minuterie, AAction, debut] {
    if (TKVCustomBoiteDeDialogue* b = BoiteOuverte())
    {
      minuterie->deleteLater();
      minuterie->stop();
      AAction(b);
    }
    else if (debut->elapsed() > 5000)
    {
      minuterie->stop();
      minuterie->deleteLater();
    }
  });
  minuterie->start(10);
}

constexpr std::uint16_t Oui = 1, Non = 2, Annuler = 4, Ok = 8, Reessayer = 16, OuiTous = 64, NonTous = 128;

TEST(GestionMessageSimpleSkin, BoutonsEtResultats)
{
  struct Cas
  {
    const char* nom;
    std::uint16_t boutons;
    TKVBDBoutons attendus;
    TKVBDBouton presse;
    std::int32_t resultat;
  };
  const Cas cas[] = {
      {"oui", Oui | Non, {KVBYes, KVBNo}, KVBYes, 6},
      {"non", Oui | Non, {KVBYes, KVBNo}, KVBNo, 7},
      {"annuler et ok: OK", Annuler | Ok, {KVBCancel, KVBOK}, KVBCancel, 2},
      {"ok seul: Fermer", Ok, {KVBFermer}, KVBFermer, 1},
      {"ok et oui: Fermer", Ok | Oui, {KVBYes, KVBFermer}, KVBFermer, 1},
      {"reessayer", Reessayer | Annuler, {KVBRetry, KVBCancel}, KVBRetry, 4},
      {"oui a tous", OuiTous | NonTous, {KVBYesToAll, KVBNoToAll}, KVBYesToAll, 14},
      {"non a tous", OuiTous | NonTous, {KVBYesToAll, KVBNoToAll}, KVBNoToAll, 13},
      {"bits 5 et 8 sans bouton", Oui | 32 | 256, {KVBYes}, KVBYes, 6},
  };
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  EXPECT_EQ(g->GenreGestionnaire(), 1);
  for (const Cas& c : cas)
  {
    EXPECT_EQ(TGestionMessageSimpleSkin::BoutonsDialogue(c.boutons), c.attendus) << c.nom;
    TKVBDBoutons vus;
    QuandOuverte([&](TKVCustomBoiteDeDialogue* b) {
      vus = b->Boutons();
      b->Bouton(c.presse)->click();
    });
    EXPECT_EQ(g->AfficherMessage(true, "Question ?", "Titre", 2, c.boutons, nullptr, false, true, 0, 0), c.resultat)
        << c.nom;
    EXPECT_EQ(vus, c.attendus) << c.nom;
  }
  // Kind 1 is a confirmation; kinds 0 and 3 information boxes that only close.
  for (std::uint8_t genre : {0, 1, 3})
  {
    bool bonGenre = false;
    QuandOuverte([&](TKVCustomBoiteDeDialogue* b) {
      bonGenre = genre == 1 ? dynamic_cast<TKVConfirmationNCheckBox*>(b) != nullptr
                            : dynamic_cast<TKVInformationNCheckBox*>(b) != nullptr && b->Boutons() == TKVBDBoutons{KVBFermer};
      // The title band in the kind's colour, across the box's top.
      if (auto* m = dynamic_cast<TKVCustomMessage*>(b))
      {
        const QImage image = b->grab().toImage();
        const QColor bande = image.pixelColor(image.width() / 2, m->PanneauTitre()->geometry().center().y());
        const QColor attendue = EnQColor(m->CouleurTitre());
        EXPECT_LE(std::abs(bande.red() - attendue.red()) + std::abs(bande.green() - attendue.green()) +
                      std::abs(bande.blue() - attendue.blue()),
                  12)
            << int(genre);
      }
      if (genre != 1)
      {
        EXPECT_EQ(dynamic_cast<INCheckBoxable*>(b)->GetTitreMessage(), "Titre");
      }
      b->Bouton(genre == 1 ? KVBNo : KVBFermer)->click();
    });
    EXPECT_EQ(g->AfficherMessage(true, "Texte", "Titre", genre, Oui | Non, nullptr, false, true, 1, 0),
              genre == 1 ? 7 : 1)
        << int(genre);
    EXPECT_TRUE(bonGenre) << int(genre);
  }
}

// Enter on a question answers its default: "Oui" as it comes, "Non" when the question stops or
// removes something (the option), the focus on that button from the start.
TEST(GestionMessageSimpleSkin, EntreeRepondLeBoutonParDefaut)
{
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  struct Cas
  {
    const char* Nom;
    std::uint8_t Options;
    std::int32_t Attendu;
    TKVBDBouton Focus;
  } cas[] = {{"sans option", 0, 6, KVBYes}, {"non par défaut", OMS_NonParDefaut, 7, KVBNo}};
  for (const Cas& c : cas)
  {
    bool focus = false;
    QuandOuverte([&](TKVCustomBoiteDeDialogue* b) {
      // The focus is given on activation, which a loaded machine brings later than the show.
      EXPECT_TRUE(QTest::qWaitForWindowActive(b)) << c.Nom;
      focus = QApplication::focusWidget() == b->Bouton(c.Focus);
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : b, Qt::Key_Return);
    });
    EXPECT_EQ(g->AfficherMessage(true, "Arrêter ?", "", GMS_Question, Oui | Non, nullptr, false, true, 0, c.Options), c.Attendu)
        << c.Nom;
    EXPECT_TRUE(focus) << c.Nom;
  }
}

// Each box opens centred on the form it belongs to, as that form's dialog: transient for it,
// neither minimise nor maximise, closable (a framed box by its close box, a banded one by a
// button that closes), its title the window's; an error in the errors' look.
TEST(GestionMessageSimpleSkin, BoiteCentreeSurSonProprietaireEtDialogueDeLui)
{
  // The main window, as the application registers it.
  TKVSkinForm proprietaire;
  Ecran::DefinirFormePrincipale(&proprietaire);
  struct TRetrait
  {
    ~TRetrait() { Ecran::DefinirFormePrincipale(nullptr); }
  } retrait;
  proprietaire.setGeometry(300, 200, 900, 640);
  proprietaire.show();
  proprietaire.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&proprietaire));
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  const std::string produit = NomProduit();
  struct Cas
  {
    std::uint8_t Genre;
    std::uint16_t Boutons;
    const char* Titre;  // the window's; nullptr: the request's
    std::uint32_t Couleur;
  };
  const Cas cas[] = {{GMS_Information, Ok, "Information - ", 0x1B9465},
                     {GMS_Erreur, Ok, "Erreur - ", 0xE55555},
                     {GMS_Question, Oui | Non, "Confirmation - ", 0x4576BA},
                     {2, Oui, nullptr, 0}};
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(int(c.Genre));
    QRect boite;
    Qt::WindowFlags drapeaux;
    QWindow* transitoire = nullptr;
    std::string titre;
    TColor couleur = clNone;
    bool fermable = false;
    QuandOuverte([&](TKVCustomBoiteDeDialogue* b) {
      boite = b->frameGeometry();
      drapeaux = b->windowFlags();
      transitoire = b->windowHandle() ? b->windowHandle()->transientParent() : nullptr;
      titre = b->windowTitle().toStdString();
      if (auto* m = dynamic_cast<TKVCustomMessage*>(b)) couleur = m->CouleurTitre();
      fermable = (!(drapeaux & Qt::FramelessWindowHint) && (drapeaux & Qt::WindowCloseButtonHint)) ||
                 b->Boutons().Contient(KVBFermer) || b->Boutons().Contient(KVBNo) || b->Boutons().Contient(KVBCancel);
      b->close();
    });
    g->AfficherMessage(true, "Le relais ne répond pas.", "Relais", c.Genre, c.Boutons, nullptr, false, true, 0, 0);
    ASSERT_FALSE(boite.isEmpty());
    EXPECT_LE((boite.center() - proprietaire.frameGeometry().center()).manhattanLength(), 2)
        << boite.x() << "," << boite.y() << " " << boite.width() << "x" << boite.height();
    EXPECT_EQ(drapeaux & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_FALSE(drapeaux & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(transitoire, proprietaire.windowHandle());
    EXPECT_TRUE(fermable);
    EXPECT_EQ(titre, c.Titre ? c.Titre + produit : std::string("Relais"));
    if (c.Couleur)
    {
      EXPECT_EQ(couleur, CouleurHex(c.Couleur));
    }
  }
}

TEST(GestionMessageSimpleSkin, NonAfficheSelonLeGenre)
{
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  for (std::uint8_t genre = 0; genre < 7; ++genre)
    EXPECT_EQ(g->AfficherMessage(false, "x", "t", genre, Oui, nullptr, false, true, 0, 0),
              genre == 3 || genre == 4 ? 1 : 6)
        << int(genre);
  EXPECT_EQ(BoiteOuverte(), nullptr);
}

TEST(GestionMessageSimpleSkin, LargeurAutomatique)
{
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  const std::string longue(40, 'm');
  const std::int32_t attendue = TGestionMessageSimpleSkin::LargeurAutomatique(longue, "t");
  EXPECT_EQ(TGestionMessageSimpleSkin::LargeurAutomatique("Court", "t"), 300);
  EXPECT_GT(attendue, 350);
  EXPECT_EQ(TGestionMessageSimpleSkin::LargeurAutomatique("a\r\n" + longue + "\rb", "t"), attendue);
  // The title counts in bold, wider than the same line in regular.
  EXPECT_GT(TGestionMessageSimpleSkin::LargeurAutomatique("a", longue), attendue);
  // The box takes the width asked: 300 for a short text, the long line's plus 30; without
  // the automatic width it keeps its own.
  struct Cas
  {
    std::string texte;
    bool ajuster;
    int largeur;
  };
  for (const Cas& c : {Cas{longue, true, attendue}, Cas{"Court", true, 300}, Cas{"Court", false, 0}})
  {
    int vue = 0;
    QuandOuverte([&](TKVCustomBoiteDeDialogue* b) {
      vue = b->width();
      b->Bouton(KVBYes)->click();
    });
    g->AfficherMessage(true, c.texte, "t", 2, Oui, nullptr, c.ajuster, true, 0, 0);
    if (c.ajuster)
      EXPECT_EQ(vue, c.largeur) << c.texte;
    else
      EXPECT_GT(vue, 300) << c.texte;
  }
}

// The control comes back to its parent with its alignment once the box has closed.
TEST(GestionMessageSimpleSkin, ControleDeContenuRendu)
{
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  QWidget hote;
  auto* panneau = new TKVSkinPanel(&hote);
  TKVControle::De(panneau)->SetAlign(alTop);
  panneau->resize(200, 80);
  bool dansLaBoite = false;
  QuandOuverte([&](TKVCustomBoiteDeDialogue* b) {
    dansLaBoite = panneau->window() == b;
    b->Bouton(KVBYes)->click();
  });
  EXPECT_EQ(g->AfficherMessage(true, "", "Titre", 2, Oui | Non, panneau, false, true, 0, 0), 6);
  EXPECT_TRUE(dansLaBoite);
  EXPECT_EQ(panneau->parentWidget(), &hote);
  EXPECT_EQ(TKVControle::De(panneau)->Align(), alTop);

  EXPECT_EQ(BoiteOuverte(), nullptr);
}

TEST(GestionMessageSimpleSkin, MessageAvecDelaiSeFermeSeul)
{
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  QElapsedTimer montre;
  montre.start();
  EXPECT_EQ(g->AfficherMessageTemporise("Bientôt fermé", "t", 200, 1, Oui | Non, true, 1, 0), 0);
  EXPECT_GE(montre.elapsed(), 150);
  EXPECT_EQ(BoiteOuverte(), nullptr);
}

// The delayed box takes the stacking choice: 2 stackable, 1 not.
TEST(GestionMessageSimpleSkin, MessageAvecDelaiEmpilableOuNon)
{
  TRef<TGestionMessageSimpleSkin> g = NouveauRef<TGestionMessageSimpleSkin>(1);
  for (const std::uint8_t choix : {std::uint8_t{2}, std::uint8_t{1}})
  {
    SCOPED_TRACE(static_cast<int>(choix));
    int empilable = -1;
    QuandOuverte([&](TKVCustomBoiteDeDialogue* ABoite) {
      if (auto* m = dynamic_cast<TKVCustomMessage*>(ABoite)) empilable = m->Empilable();
      ABoite->close();
    });
    g->AfficherMessageTemporise("Bientôt fermé", "t", 3000, 0, 0, true, choix, 0);
    EXPECT_EQ(empilable, choix == 2 ? 1 : 0);
  }
}

// Through the framework's functions: the handler on top of the stack answers on the main
// thread; from a worker, 6 without any box.
TEST(GestionMessageSimpleSkin, ParLaPileEtDepuisUnAutreThread)
{
  TRef<IPileGestionMessageSimple> pile =
      NouveauRef<TPileGestionMessageSimple>(NouveauRef<TGestionMessageSimpleSkin>(1).get());
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile);
  QuandOuverte([](TKVCustomBoiteDeDialogue* b) { b->Bouton(KVBNo)->click(); });
  EXPECT_EQ(QuestionMessageSimple("Continuer ?", "Titre"), 7);
  std::int32_t duThread = 0;
  std::thread t([&] { duThread = QuestionMessageSimple("Continuer ?", "Titre"); });
  t.join();
  EXPECT_EQ(duThread, 6);
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}
}  // namespace gestion_message_simple_skin_test
