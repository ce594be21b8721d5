// The browser authorisation dialog offscreen: its QR code read back by zbarimg, the copy,
// the browser's failure, which poll answers end the wait, and a close during a poll.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "console/mail/FicheLancementAuthNavigateur.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/transport/ClientHttp.h"
#include "framework/transport/Type_UrlDecomposee.h"
#include "platform/core/BoucleEvenements.h"
#include "platform/gui/BoucleQt.h"
#include "tests/platform/gui/EnvironnementQt.h"
#include "tests/support/Attendre.h"
#include "tools/PointTermJetonSimule.h"

namespace fiche_lancement_auth_test
{
using outils::TPointTermJetonSimule;

// Ticks only when the test says so; the first tick may be set to come by itself.
class THorlogeManuelle : public TInterfacedObject, public virtual IHorlogeInterrogation
{
  KV_CLASSE(THorlogeManuelle, TInterfacedObject)
  KV_INTERFACES(IHorlogeInterrogation)
  void Demarrer(std::int32_t AIntervalleMs, std::function<void()> ATic) override
  {
    // Nothing is scheduled here: the interval and the callback are only stored, so a poll starts
    // when the test calls Tic itself and never by the passing of time.
    Intervalle = AIntervalleMs;
    Tic = std::move(ATic);
    EnMarche = true;
  }
  // Only the flag changes. Tic stays callable after a stop, and the tests read EnMarche to know
  // whether the dialog has given up polling.
  void Arreter() override { EnMarche = false; }
  std::int32_t Intervalle = 0;
  bool EnMarche = false;
  // Empty until Demarrer is called, and calling an empty std::function throws. The tests call it
  // right after Fiche, which counts on the dialog starting its clock as soon as DefinirHorloge
  // hands it over.
  std::function<void()> Tic;
};
KV_CLASSE_IMPL(THorlogeManuelle)

// What zbarimg reads in the picture (scaled up, each module a square), "" when nothing.
std::string LireQR(const QImage& AImage)
{
  const std::string fichier = ::testing::TempDir() + "qr-fiche.png";
  // The fast transformation copies pixels without smoothing, so each module becomes a sharp 4 x 4
  // square: a picture 25 pixels wide is saved 100 wide.
  const QImage grande = AImage.scaled(AImage.width() * 4, AImage.height() * 4, Qt::KeepAspectRatio, Qt::FastTransformation);
  // The text returned on failure equals no address used here, so an unwritable directory shows up
  // as a failed comparison and not as an empty reading.
  if (!grande.save(QString::fromStdString(fichier))) return "(not saved)";
  // The order of the -S options counts: all symbologies are switched off, then QR alone is
  // switched on. With --raw the text comes without its symbology prefix, and can be compared as it
  // is.
  const std::string commande = "zbarimg --quiet --raw -Sdisable -Sqrcode.enable '" + fichier + "' 2>/dev/null";
  std::string lu;
  if (FILE* f = ::popen(commande.c_str(), "r"))
  {
    char tampon[4096];
    std::size_t n;
    while ((n = std::fread(tampon, 1, sizeof tampon, f)) > 0) lu.append(tampon, n);
    ::pclose(f);
  }
  while (!lu.empty() && lu.back() == '\n') lu.pop_back();
  // zbarimg ends its output with a newline, removed above. A code whose own text ended in newlines
  // would lose those too.
  return lu;
}

// Runs the dialog on a real HTTP client talking to a simulated token endpoint, with a Qt loop as
// the main loop and a clock driven by hand. A test programs or holds the endpoint's answer, builds
// the dialog with Fiche, ticks, then turns the loop until the poll is over.
class FicheLancementAuth : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // endpoint that did not start.
    ASSERT_EQ(FPointTerm.Echec(), "");
    FBoucle = CreerBoucleQt();
    // Read before the new loop is installed; the other way round TearDown would put back the very
    // loop about to be destroyed.
    FBouclePrecedente = BouclePrincipale();
    DefinirBouclePrincipale(FBoucle.get());
    FSession = std::make_unique<TSessionClientsHttp>(TypeInfoCreationSessionClientsHttp{"Essai/1.0", {}, false, false, false});
    FSession->DefinirAutoritesDeConfiance(FPointTerm.FichierCertificat());
    const TypeUrlDecomposee url = TypeUrlDecomposee::Create(FPointTerm.Url());
    FClient = std::make_unique<TClientHttp>(FSession.get(), url.NomServeur, url.PortTcp);
    FHorloge = NouveauRef<THorlogeManuelle>();
  }
  void TearDown() override
  {
    // The client was built on a raw pointer to the session, so it goes first. The former main loop
    // is put back while FBoucle still exists, since the fixture's members are destroyed only after
    // TearDown.
    FClient.reset();
    FSession.reset();
    DefinirBouclePrincipale(FBouclePrecedente);
  }
  // The dialog receives the client and the clock as raw pointers. Each test keeps it in a local
  // variable, so it is gone before TearDown frees the client.
  std::unique_ptr<TFicheLancementAuthNavigateur> Fiche(const std::string& AAdresse)
  {
    // The form body of a device code poll, already URL-encoded: %3A is ":", so the grant type
    // reads urn:ietf:params:oauth:grant-type:device_code.
    const std::string corps = "client_id=c&device_code=" + std::string(TPointTermJetonSimule::CODE_PERIPHERIQUE) +
                              "&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code";
    std::unique_ptr<TFicheLancementAuthNavigateur> f(TKVCustomForm::Creer<TFicheLancementAuthNavigateur>(
        nullptr, "WXYZ-1234", AAdresse, FClient.get(), "/oauth2/v2.0/token", true,
        "Content-Type: application/x-www-form-urlencoded", TBytes(corps.begin(), corps.end()), 7000, nullptr,
        "<p>Authentifiez-vous dans votre navigateur.</p>"));
    f->DefinirHorloge(FHorloge.get());
    return f;
  }

  // Declared first, hence destroyed last: the endpoint outlives the loop, the session and the
  // client that use it.
  TPointTermJetonSimule FPointTerm;
  std::unique_ptr<IBoucleEvenements> FBoucle;
  IBoucleEvenements* FBouclePrecedente = nullptr;
  std::unique_ptr<TSessionClientsHttp> FSession;
  std::unique_ptr<TClientHttp> FClient;
  TRef<THorlogeManuelle> FHorloge;
};

TEST_F(FicheLancementAuth, QRCodeLuALAdresseExacteEtCopie)
{
  // The shell returns a non-zero status when the tool is not installed; the test is then skipped,
  // not failed.
  if (std::system("command -v zbarimg >/dev/null 2>&1") != 0) GTEST_SKIP() << "zbarimg absent (zbar-tools)";
  // The "é" takes two bytes in UTF-8, so the comparison also covers text outside ASCII, along with
  // the "?", "=" and "&" of the query.
  const std::string adresse =
      "https://passerelle.exemple.test/oauth/passerelle?code=3f1c2a9e-7b44-4d1e-9a0c-5e6f7a8b9c0d&x=é";
  auto f = Fiche(adresse);
  EXPECT_EQ(f->EdUrl()->text().toStdString(), adresse);
  EXPECT_TRUE(f->EdUrl()->isReadOnly());
  EXPECT_EQ(FHorloge->Intervalle, 7000);
  EXPECT_TRUE(FHorloge->EnMarche) << "polling from creation";
  const QImage& qr = f->QRCode();
  // One pixel per module and a quiet zone of two: a version-v symbol is 17 + 4v modules.
  ASSERT_FALSE(qr.isNull());
  // Without the four quiet pixels and the fixed 17 modules, 4v must remain. Version 1 has 21
  // modules, so 25 pixels, and 25 - 4 - 17 = 4.
  EXPECT_EQ((qr.width() - 4 - 17) % 4, 0) << qr.width();
  // Walks the two outermost rows and columns on each side. Using the width for both directions is
  // enough because a QR symbol is square.
  for (int i = 0; i < qr.width(); ++i)
    for (int bord : {0, 1, qr.width() - 2, qr.width() - 1})
    {
      EXPECT_EQ(qr.pixel(i, bord), qRgb(255, 255, 255));
      EXPECT_EQ(qr.pixel(bord, i), qRgb(255, 255, 255));
    }
  EXPECT_EQ(qr.pixel(2, 2), qRgb(0, 0, 0)) << "finder pattern's corner";
  EXPECT_EQ(LireQR(qr), adresse);

  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  // A known text first, so that the address found afterwards can only come from the click.
  QApplication::clipboard()->setText("avant");
  QTest::mouseClick(f->BtnCopierUrl(), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), adresse);
  f->btnCopierCodeClick();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "WXYZ-1234");
  EXPECT_EQ(f->BtnCopierUrl()->Hint(), "Copier dans le presse-papier");
}

TEST_F(FicheLancementAuth, AdresseVide)
{
  auto f = Fiche("");
  EXPECT_EQ(f->EdUrl()->text().toStdString(), "");
  // Version 1 has 21 modules and the quiet zone adds two on each side. An empty address still
  // gives a symbol, not a null picture.
  EXPECT_EQ(f->QRCode().width(), 21 + 4) << "the smallest symbol, of the empty text";
}

TEST_F(FicheLancementAuth, NavigateurImpossibleALancer)
{
  const std::string avant = ProgrammeOuverture();
  // The opener is global to the program. This destructor puts the former one back even when an
  // ASSERT leaves the test early.
  struct TRetour
  {
    std::string Programme;
    ~TRetour() { DefinirProgrammeOuverture(Programme); }
  } retour{avant};
  auto f = Fiche("https://exemple.test/");
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  const int hauteur = f->height();
  // This program starts normally and exits with status 1, which the dialog must take as a failed
  // launch. It is set after the height was read, so the growth comes from the error label.
  DefinirProgrammeOuverture("/bin/false");
  QTest::mouseClick(f->BtnNavigateur(), Qt::LeftButton);
  EXPECT_TRUE(f->LabelErreur()->isVisible());
  EXPECT_EQ(f->LabelErreur()->Caption(), "Impossible de lancer votre navigateur par défaut");
  EXPECT_GT(f->height(), hauteur) << "fitted again";
  EXPECT_TRUE(f->isVisible());
}

TEST_F(FicheLancementAuth, ReponsesQuiTerminentLAttente)
{
  using P = TPointTermJetonSimule;
  // The rows separate status from text: 428 keeps waiting whatever its body, and so does
  // "authorization_pending" with its quotes, even under a 200. The bare word ends the wait. Errors
  // such as expired_token or a 500 end it with mrOk too, the answer being left for the caller to
  // read.
  struct Cas
  {
    const char* Nom;
    P::TReponse Reponse;
    bool Termine;
  } cas[] = {
      {"428 quelconque", {428, "text/plain", "{\"error\":\"autre\"}"}, false},
      {"400 en attente", P::Erreur(400, "authorization_pending", "patientez"), false},
      {"200 contenant le texte entre guillemets", {200, "text/plain", "x \"authorization_pending\" y"}, false},
      {"200 contenant le mot seul", {200, "text/plain", "authorization_pending"}, true},
      {"400 slow_down", P::Erreur(400, "slow_down"), true},
      {"400 expired_token", P::Erreur(400, "expired_token"), true},
      {"200", P::JetonAccorde("a", 60, "r"), true},
      {"500 HTML", P::Html(500, "Panne"), true},
  };
  for (const Cas& c : cas)
  {
    FPointTerm.Programmer({c.Reponse});
    auto f = Fiche("https://exemple.test/");
    FHorloge->Tic();
    // The tick only starts the request; the answer is handled while the loop turns, so nothing can
    // be checked before this wait.
    ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return !f->InterrogationEnCours(); }, 30000)) << c.Nom;
    EXPECT_EQ(f->ModalResult() == mrOk, c.Termine) << c.Nom;
    EXPECT_EQ(FHorloge->EnMarche, !c.Termine) << c.Nom;
    EXPECT_EQ(f->CodeStatut(), std::to_string(c.Reponse.Statut)) << c.Nom;
    EXPECT_EQ(f->TypeContenu(), c.Reponse.TypeMime) << c.Nom;
    // Status, type and body are kept for the answers that prolong the wait as well as for those
    // that end it.
    EXPECT_EQ(std::string(f->Reponse().begin(), f->Reponse().end()), c.Reponse.Corps) << c.Nom;
  }
  const auto requetes = FPointTerm.Requetes();
  ASSERT_FALSE(requetes.empty());
  EXPECT_EQ(requetes[0].Methode, "POST");
  EXPECT_EQ(requetes[0].TypeContenu, "application/x-www-form-urlencoded");
}

// A poll the server holds: the tick returns at once, the window's events are served (keys
// typed in another window all kept), a tick meanwhile sends nothing, and the answer is
// read when it comes.
TEST_F(FicheLancementAuth, InterrogationRepondueTardLaFenetreServie)
{
  FPointTerm.Programmer({TPointTermJetonSimule::JetonAccorde("a", 60, "r")});
  // Held before the tick, otherwise the answer could arrive before the checks made during the
  // wait.
  FPointTerm.Retenir();
  const std::size_t avant = FPointTerm.Requetes().size();
  auto f = Fiche("https://exemple.test/");
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
  FHorloge->Tic();
  EXPECT_TRUE(f->InterrogationEnCours());
  // Waits until the request has reached the server, so that the poll is really pending there when
  // the keys are posted.
  ASSERT_EQ(FPointTerm.AttendreRequetes(avant + 1), avant + 1);

  QLineEdit autre;
  autre.setObjectName("autre");
  autre.show();
  autre.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&autre));
  for (char c : std::string("patience"))
  {
    // postEvent takes ownership of the event, which must therefore be on the heap. A posted event
    // reaches the edit only when the loop turns, and that is what the typed word proves.
    QKeyEvent* appui = new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::postEvent(&autre, appui);
  }
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return autre.text() == "patience"; }, 10000)) << autre.text().toStdString();
  FHorloge->Tic();
  EXPECT_EQ(FPointTerm.Requetes().size(), avant + 1) << "no second poll while one is held";
  EXPECT_EQ(f->CodeStatut(), "") << "nothing read before the answer";
  EXPECT_NE(f->ModalResult(), mrOk);

  FPointTerm.Relacher();
  ASSERT_TRUE(essai::AttendreQue(*FBoucle, [&] { return !f->InterrogationEnCours(); }, 30000));
  EXPECT_EQ(f->CodeStatut(), "200");
  EXPECT_EQ(f->ModalResult(), mrOk);
  EXPECT_FALSE(FHorloge->EnMarche);
  EXPECT_EQ(autre.text().toStdString(), "patience");
}

// The dialog destroyed while its poll is held: the poll is interrupted at once and
// nothing is heard of it after.
TEST_F(FicheLancementAuth, DetruiteEnCoursDInterrogation)
{
  FPointTerm.Retenir();
  const std::size_t avant = FPointTerm.Requetes().size();
  auto f = Fiche("https://exemple.test/");
  FHorloge->Tic();
  ASSERT_EQ(FPointTerm.AttendreRequetes(avant + 1), avant + 1);
  QElapsedTimer chrono;
  chrono.start();
  f.reset();
  // The server is released only at the end of the test, so a destructor waiting for the answer
  // could not get back within this limit.
  EXPECT_LT(chrono.elapsed(), 5000) << "interrupted, not awaited";
  bool apres = false;
  // Turns the loop once the dialog is gone, giving a late callback the occasion to run and show
  // itself.
  FBoucle->Poster([&apres] { apres = true; });
  EXPECT_TRUE(essai::AttendreQue(*FBoucle, [&] { return apres; }, 10000));
  FPointTerm.Relacher();
}

TEST_F(FicheLancementAuth, FermetureEnCoursDInterrogation)
{
  struct Cas
  {
    const char* Nom;
    bool ParBouton;
  } cas[] = {{"bouton Annuler", true}, {"fermeture de la fenêtre", false}};
  for (const Cas& c : cas)
  {
    // Even if this answer were received it would not close the dialog, so mrCancel can come only
    // from the button or the window's close.
    FPointTerm.Programmer({TPointTermJetonSimule::Erreur(400, "authorization_pending")});
    FPointTerm.Retenir();
    const std::size_t avant = FPointTerm.Requetes().size();
    auto f = Fiche("https://exemple.test/");
    // ShowModal blocks, so the tick has to be queued beforehand and fires inside the modal loop.
    QTimer::singleShot(0, [this] { FHorloge->Tic(); });
    QTimer sonde;
    QObject::connect(&sonde, &QTimer::timeout, [&] {
      if (FPointTerm.Requetes().size() <= avant) return;  // the poll is not at the server yet
      // Stopped before the closing action, so that the probe closes the dialog once.
      sonde.stop();
      if (c.ParBouton)
        QTest::mouseClick(f->BtnAnnuler(), Qt::LeftButton);
      else
        f->close();
    });
    sonde.start(10);
    QElapsedTimer chrono;
    chrono.start();
    EXPECT_EQ(f->ShowModal(), mrCancel) << c.Nom;
    EXPECT_LT(chrono.elapsed(), 5000) << c.Nom << ": the held poll was interrupted";
    EXPECT_FALSE(FHorloge->EnMarche) << c.Nom;
    EXPECT_EQ(f->CodeStatut(), "") << c.Nom << ": no answer kept";
    // Released at the end of each case: the next one holds the server again, after programming its
    // own answer.
    FPointTerm.Relacher();
  }
}
}  // namespace fiche_lancement_auth_test
