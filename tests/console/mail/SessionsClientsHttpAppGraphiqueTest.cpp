/*
 * Drives the Internet access check and the HTTP client sessions through real Qt dialogs, with a
 * loopback server playing the proxy. The fixture swaps the process-wide settings (HOME, lease
 * folders, WPAD resolver, built-in test address) for its own and puts them back afterwards. A
 * dialog blocks the call under test, so a test that expects one first installs an opening
 * observer, which queues clicks or starts a polling timer that runs while the dialog is up. The
 * observers write into locals captured by reference, and the test compares these once the blocking
 * call has returned.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <algorithm>
#include <filesystem>

#include "console/html/KVHTMLViewer.h"
#include "console/mail/SessionsClientsHttpAppGraphique.h"
#include "console/security/ChoixConfigClientsHttp.h"
#include "console/security/FicheConfigClientsHttp.h"
#include "console/servers/DlgVerificationMDP.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVEditMask.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVRadioCheck.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/http/BailsDhcp.h"
#include "framework/http/Type_ConfigClientsHttp.h"
#include "framework/mail/TraitementWpad.h"
#include "tests/framework/mail/ServeurBoucleEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace
{
namespace fs = std::filesystem;

// Sets just the address and the state, the two values the protocol table varies; the other fields
// keep their defaults.
TypeResultatTestConfigClientsHttp R(const std::string& AUrl, TypeEtatTestConfigClientsHttp AEtat)
{
  TypeResultatTestConfigClientsHttp r;
  r.UrlTest = AUrl;
  r.Etat = AEtat;
  return r;
}

// A proxy on loopback: plain HTTP requests are answered, tunnels are cut (HTTPS fails);
// with ABasic, a request without the expected credentials gets 407 first.
std::string Proxy(const std::string& ARequete, const std::string& ABasic)
{
  // The search includes the closing CRLF, so a longer value that merely begins with the expected
  // one does not match. The check comes before the CONNECT test, so tunnels get the 407 too. An
  // empty ABasic turns it off.
  if (!ABasic.empty() && ARequete.find("Proxy-Authorization: Basic " + ABasic + "\r\n") == std::string::npos)
    return ReponseHttp("407 Proxy Authentication Required", "", "Proxy-Authenticate: Basic realm=\"ecole\"\r\n");
  // With a start position of 0, rfind can match only at the beginning, which makes this a prefix
  // test on the request's method.
  if (ARequete.rfind("CONNECT ", 0) == 0) return {};
  return ReponseHttp("200 OK", "bonjour");
}

// Sessions of their own folder, through the loopback proxy, tested on one plain-HTTP and
// one HTTPS address; no search leaves the machine (no DHCP lease, no WPAD name).
class SessionsAppGraphique : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The process id keeps test programs running at the same time out of each other's folder.
    FDossier = fs::temp_directory_path() / ("sessions-app-graphique-" + std::to_string(::getpid()));
    fs::create_directories(FDossier / "config");
    fs::create_directories(FDossier / "bails");
    fs::create_directories(FDossier / "home");
    // Copied into a string before setenv, which may invalidate the pointer returned by getenv. If
    // HOME was not set, FHome stays empty and TearDown unsets the variable again.
    if (const char* h = std::getenv("HOME")) FHome = h;
    ::setenv("HOME", (FDossier / "home").c_str(), 1);
    // The folder was just created and nothing is written to it, so a lease search there finds no
    // file.
    DefinirDossiersBailsDhcp({(FDossier / "bails").string()});
    TThreadWpad::DefinirResolveur([](const std::string&) { return false; });
    TThreadWpad::DefinirNomMachine([] { return std::string("poste"); });
    // The built-in address is static, so the old one is read before it is replaced. Together with
    // the http address added by Sessions(), this gives one address for each protocol.
    FUrlIntegree = TypeConfigClientsHttp::UrlTestIntegree();
    TypeConfigClientsHttp::DefinirUrlTestIntegree("https://securise.essai/");
  }
  void TearDown() override
  {
    // The sessions are released first, while their folder and the replaced settings are still in
    // place.
    FSessions = nullptr;
    // The observers are static and refer to locals of the test body, which has already ended. One
    // left in place would write to dead variables when a later test opens the same dialog.
    TKVInformationProblemeInternet::SetObservateurOuverture(nullptr);
    TFicheConfigClientsHttp::SetObservateurOuverture(nullptr);
    TDlgVerificationMDP::SetObservateurOuverture(nullptr);
    TypeConfigClientsHttp::DefinirUrlTestIntegree(FUrlIntegree);
    TThreadWpad::DefinirResolveur(nullptr);
    TThreadWpad::DefinirNomMachine(nullptr);
    DefinirDossiersBailsDhcp(DossiersBailsDhcpParDefaut());
    if (FHome.empty())
      ::unsetenv("HOME");
    else
      ::setenv("HOME", FHome.c_str(), 1);
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code e;
    fs::remove_all(FDossier, e);
  }
  // Builds sessions that use AProxy for both HTTP and HTTPS. FSessions holds them, so the returned
  // reference is good until the next call or TearDown. The checks are EXPECT because gtest's
  // ASSERT macros need a function returning void.
  TSessionsClientsHttpAppGraphique& Sessions(const std::string& AProxy)
  {
    FSessions = NouveauRef<TSessionsClientsHttpAppGraphique>((FDossier / "config").string() + "/", "Essai/1.0");
    // The sessions ask for proxy credentials through this hook, which passes the request on to the
    // login dialog; the login and password come back through the two references.
    FSessions->SetDemandeIdentification(
        [](const std::string& ATitre, const std::string& ATexte, std::string& ALogin, std::string& AMotDePasse) {
          return DemanderIdentification(ATitre, ATexte, "", ALogin, AMotDePasse);
        });
    FSessions->SetOuvertureFicheConfig(&TFicheConfigClientsHttp::Ouvrir);
    EXPECT_TRUE(FSessions->SetGenreConfigProxy(gcpConfigKovalin));
    EXPECT_TRUE(FSessions->SetProxyHttpKovalin(AProxy));
    EXPECT_TRUE(FSessions->SetProxyHttpsKovalin(AProxy));
    EXPECT_TRUE(FSessions->AjouterUrlTest("http://site.essai/ok"));
    return *FSessions;
  }

  fs::path FDossier;
  std::string FHome, FUrlIntegree;
  TRef<TSessionsClientsHttpAppGraphique> FSessions;
};

// Keeps the simple messages shown.
class TMessagesVus : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_CLASSE(TMessagesVus, TObjetInterfacable)
  KV_INTERFACES(IGestionMessageSimple)
  TMessagesVus() : TObjetInterfacable(true) {}
  // Records the kind and the text as "0|text" and answers at once, so no message box holds up the
  // test. std::to_string turns the 8-bit kind into digits, where appending it directly would add a
  // raw character.
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t AGenre,
                               std::uint16_t, void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    Vus.push_back(std::to_string(AGenre) + "|" + AMessage);
    return 1;
  }
  // Timed messages are answered but not recorded, so Vus says nothing about them.
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 1;
  }
  std::int32_t GenreGestionnaire() override { return 1; }
  std::vector<std::string> Vus;
};
KV_CLASSE_IMPL(TMessagesVus)

// Clicks across the viewer until the dialog closes (the link is wherever the text put it).
void CliquerLien(TKVInformationProblemeInternet* ADialogue)
{
  TKVCustomHTMLViewer* v = ADialogue->Viewer();
  const QSize taille = v->size();
  // The grid starts 2 pixels in and steps 4 down and 8 across, so a link at least 4 high and 8
  // wide cannot slip between the points. A 400 by 100 viewer takes at most 50 x 25 = 1250 clicks.
  // Both loops test LienClique(), so the sweep stops at the first hit; if there is none, the
  // caller still finds it false.
  for (int y = 2; y < taille.height() && !ADialogue->LienClique(); y += 4)
    for (int x = 2; x < taille.width() && !ADialogue->LienClique(); x += 8)
    {
      // childAt gives null where no child widget covers the point; the viewer itself then takes
      // the click.
      QWidget* cible = v->childAt(x, y);
      if (!cible) cible = v;
      // The simulated events expect coordinates relative to the widget that receives them, not to
      // the viewer.
      const QPoint point = cible->mapFrom(v, QPoint(x, y));
      QTest::mouseMove(cible, point);
      QTest::mouseClick(cible, Qt::LeftButton, {}, point);
    }
}
}  // namespace

// A required protocol counts as reached when at least one address with its scheme ended in success
// or in a server error, since an error reply proves the server was reached. Communication failures
// and unanswered proxy authentication do not count. With both bits required, {https a: failed,
// https b: success, http c: server error} passes: b covers HTTPS and c covers HTTP.
TEST(AccesInternet, ProtocolesAtteints)
{
  const auto E = etcErreurComm, A = etcAuthProxyNecessaire, S = etcErreurServeur, OK = etcSucces;
  const struct
  {
    const char* nom;
    TypeTabResultatsTestsConfigClientsHttp resultats;
    std::uint32_t protocoles;
    bool attendu;
  } cas[] = {
      {"HTTPS seul exigé : HTTP réussi, HTTPS en échec", {R("http://a/", OK), R("https://b/", E)}, ACCES_INTERNET_HTTPS,
       false},
      {"une erreur du serveur compte comme atteint", {R("https://b/", S)}, ACCES_INTERNET_HTTPS, true},
      {"schéma sans égard à la casse", {R("HTTP://a/", OK)}, ACCES_INTERNET_HTTP, true},
      {"les deux exigés, HTTP seul atteint", {R("http://a/", OK), R("https://b/", E)},
       ACCES_INTERNET_HTTP | ACCES_INTERNET_HTTPS, false},
      {"un échec suffit qu'un autre réussisse", {R("https://a/", E), R("https://b/", OK), R("http://c/", S)},
       ACCES_INTERNET_HTTP | ACCES_INTERNET_HTTPS, true},
      {"authentification demandée : non atteint", {R("https://b/", A)}, ACCES_INTERNET_HTTPS, false},
      {"rien d'exigé", {}, 0, true},
      {"adresse https comptée pour HTTP ? non", {R("https://b/", OK)}, ACCES_INTERNET_HTTP, false},
  };
  // All rows fail on the same source line, so the row's name in the message tells them apart.
  for (const auto& c : cas) EXPECT_EQ(AccesInternetEtabli(c.resultats, c.protocoles), c.attendu) << c.nom;
}

// HTTPS required and failing: the dialog; closed without the link, nothing opens.
TEST_F(SessionsAppGraphique, EchecHttpsFermeSansLien)
{
  TServeurBoucleEssai proxy([](const std::string& ARequete) { return Proxy(ARequete, ""); });
  // The server has to exist first, because its address becomes the proxy of the sessions.
  auto& s = Sessions(proxy.Adresse());
  int dialogues = 0, fiches = 0, rappels = 0;
  TKVInformationProblemeInternet::SetObservateurOuverture([&](TKVInformationProblemeInternet* D) {
    ++dialogues;
    // The close is queued so that it runs from the event loop and not inside the observer. With D
    // as context, the timer is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, D, [D] { D->close(); });
  });
  TFicheConfigClientsHttp::SetObservateurOuverture([&](TFicheConfigClientsHttp*) { ++fiches; });
  EXPECT_FALSE(VerifierAccesInternet(&s, nullptr, ACCES_INTERNET_HTTPS, 0, [&] { ++rappels; }));
  EXPECT_EQ(dialogues, 1);
  EXPECT_EQ(fiches, 0);
  // The callback belongs to the success path, so a refused access must leave it uncalled.
  EXPECT_EQ(rappels, 0);

  // HTTP alone is reached: no dialog, the callback runs.
  EXPECT_TRUE(VerifierAccesInternet(&s, nullptr, ACCES_INTERNET_HTTP, 0, [&] { ++rappels; }));
  // The counters carry over from the first call: 1 means that this second check opened no further
  // dialog.
  EXPECT_EQ(dialogues, 1);
  EXPECT_EQ(rappels, 1);
}

// The link opens the configuration form, which searches as soon as it shows; the test
// that follows still fails.
TEST_F(SessionsAppGraphique, LienOuvreLaFicheQuiRecherche)
{
  TServeurBoucleEssai proxy([](const std::string& ARequete) { return Proxy(ARequete, ""); });
  auto& s = Sessions(proxy.Adresse());
  int dialogues = 0;
  bool lien = false;
  TKVInformationProblemeInternet::SetObservateurOuverture([&](TKVInformationProblemeInternet* D) {
    ++dialogues;
    QTimer::singleShot(0, D, [D, &lien] {
      CliquerLien(D);
      lien = D->LienClique();
      // If the sweep missed the link, the dialog is closed anyway, so the test fails on lien and
      // does not hang.
      if (!lien) D->close();
    });
  });
  int fiches = 0;
  bool recherche = false, terminee = false, kovalin = false;
  // Suggestions found are declined.
  DefinirObservateurSelecConfigHttp([](TKVSelec* S) { QTimer::singleShot(0, S, [S] { S->BoutonFermer()->click(); }); });
  TFicheConfigClientsHttp::SetObservateurOuverture([&](TFicheConfigClientsHttp* F) {
    ++fiches;
    recherche = F->RechercherALAffichage();
    auto* minuteur = new QTimer(F);
    const auto debut = std::chrono::steady_clock::now();
    // F and debut are copied because the observer has returned by the time the timer fires. The
    // flags are captured by reference, as they live in the test body, which is still waiting in
    // VerifierAccesInternet.
    QObject::connect(minuteur, &QTimer::timeout, F, [&, F, debut] {
      // Polls every 20 ms until the search is over. After 30 seconds it goes on regardless,
      // leaving terminee false, so a stuck search becomes a failure and not an endless wait.
      if (!F->RechercheTerminee() && std::chrono::steady_clock::now() - debut < std::chrono::seconds(30)) return;
      // The form's state is read before the click that closes it.
      terminee = F->RechercheTerminee();
      kovalin = F->rbConfigKovalin()->Checked();
      F->BtnFermer()->click();
    });
    minuteur->start(20);
  });
  // False although the link was followed: the proxy still cuts tunnels, so HTTPS fails again after
  // the form closes.
  EXPECT_FALSE(VerifierAccesInternet(&s, nullptr, ACCES_INTERNET_HTTPS, 0));
  EXPECT_EQ(dialogues, 1);
  EXPECT_TRUE(lien);
  EXPECT_EQ(fiches, 1);
  EXPECT_TRUE(recherche);
  EXPECT_TRUE(terminee);
  // Sessions() had chosen this configuration and the suggestions were declined, so the choice must
  // be unchanged.
  EXPECT_TRUE(kovalin);
  // TearDown does not reset this observer, so the test does it here.
  DefinirObservateurSelecConfigHttp(nullptr);
}

// A proxy asking for credentials: the login dialog gives them and the test passes
// through; a cancel ends the test with the proxy's demand unanswered.
TEST_F(SessionsAppGraphique, IdentifiantsDuProxyParLeDialogue)
{
  // "moi:secret"
  TServeurBoucleEssai proxy([](const std::string& ARequete) { return Proxy(ARequete, "bW9pOnNlY3JldA=="); });
  auto& s = Sessions(proxy.Adresse());
  std::vector<std::string> ouverts;
  bool valider = false;
  // One observer serves both runs: it reads valider when the dialog is up, cancelling while it is
  // false and filling in the fields once it is true.
  TDlgVerificationMDP::SetObservateurOuverture([&](TDlgVerificationMDP* D) {
    ouverts.push_back(D->Caption() + "|" + D->LabelExplication()->Caption());
    QTimer::singleShot(0, D, [D, &valider] {
      if (!valider)
      {
        D->BtnCancel()->click();
        return;
      }
      QTest::keyClicks(D->PUserName(), "moi");
      QTest::keyClicks(D->EditMotDePasse(), "secret");
      D->BtnOK()->click();
    });
  });
  // The expected text ends with the proxy's address, so the user can see which proxy is asking.
  const std::string attendu =
      "Demande d'authentification|Veuillez vous authentifier auprès du serveur proxy " + proxy.Adresse();

  TypeTabResultatsTestsConfigClientsHttp resultats;
  s.TesterConfig(resultats, nullptr);
  // The proxy answers 407 for the http address and the https one alike, yet one dialog is
  // expected: after the cancel, the user is not asked again for the other address.
  ASSERT_EQ(ouverts, (std::vector<std::string>{attendu}));
  EXPECT_FALSE(AccesInternetEtabli(resultats, ACCES_INTERNET_HTTP));
  EXPECT_TRUE(s.GetTabProxiesAvecInfoAuth().empty());

  valider = true;
  s.TesterConfig(resultats, nullptr);
  // Two in total, one per run: the credentials typed in the second run are not asked for again at
  // the next address.
  EXPECT_EQ(ouverts.size(), 2u);
  EXPECT_TRUE(AccesInternetEtabli(resultats, ACCES_INTERNET_HTTP));
  EXPECT_EQ(s.GetTabProxiesAvecInfoAuth(), (TypeTabChaines{proxy.Adresse()}));
}

// Cancelling the credentials during a search ends it, with what it had found.
TEST_F(SessionsAppGraphique, AnnulationFinitLaRecherche)
{
  TServeurBoucleEssai proxy([](const std::string& ARequete) { return Proxy(ARequete, "bW9pOnNlY3JldA=="); });
  auto& s = Sessions(proxy.Adresse());
  int ouverts = 0;
  TDlgVerificationMDP::SetObservateurOuverture([&](TDlgVerificationMDP* D) {
    ++ouverts;
    QTimer::singleShot(0, D, [D] { D->BtnCancel()->click(); });
  });
  TypeTabPropositionsModifConfigClientsHttp propositions;
  s.RechercherAutresConfigs(propositions, nullptr);
  // One dialog for the whole search: the cancel is not followed by a new request for another
  // configuration.
  EXPECT_EQ(ouverts, 1);
  EXPECT_TRUE(s.GetTabProxiesAvecInfoAuth().empty());
}

// Off the GUI thread nothing is asked.
TEST_F(SessionsAppGraphique, PasDeDialogueHorsDuThreadGraphique)
{
  auto& s = Sessions("127.0.0.1:1");
  int ouverts = 0;
  TDlgVerificationMDP::SetObservateurOuverture([&](TDlgVerificationMDP*) { ++ouverts; });
  // Starts as true, so the expected false can only come from the call.
  bool r = true;
  // Joining at once makes r and ouverts readable without a race. It also blocks the GUI thread, so
  // the call would hang if it waited for that thread to show a dialog.
  std::thread([&] {
    TypeInfoAuthHttp info;
    r = s.DemanderInfoAuthProxy("p:1", info);
  }).join();
  EXPECT_FALSE(r);
  EXPECT_EQ(ouverts, 0);
}

// While the form is open, the searches' findings reach the sessions through the idle
// service and the form shows the configuration; once closed, the service is gone.
TEST_F(SessionsAppGraphique, FicheOuverteSuitLesRecherches)
{
  auto& s = Sessions("127.0.0.1:1");
  TypeInfoProxyHttp::GetConfigProxyParDefaut();  // read before the variable changes
  const char* avant = std::getenv("https_proxy");
  // Copied before setenv, which may invalidate the pointer. Later on, avant is only compared with
  // null, to choose between restoring and unsetting the variable.
  const std::string ancien = avant ? avant : "";
  ::setenv("https_proxy", "http://session.ecole.test:3128", 1);
  // Other services may already be registered, so the end state is compared with this one and not
  // with false.
  const bool servicesAvant = TServicesApplication::AuMoinsUnService();
  bool serviceActif = false, trouve = false, recherche = true;
  TFicheConfigClientsHttp::SetObservateurOuverture([&](TFicheConfigClientsHttp* F) {
    recherche = F->RechercherALAffichage();
    auto* minuteur = new QTimer(F);
    const auto debut = std::chrono::steady_clock::now();
    QObject::connect(minuteur, &QTimer::timeout, F, [&, F, debut] {
      serviceActif = TServicesApplication::AuMoinsUnService();
      // The test triggers the idle services itself on each tick, so the findings are passed on
      // without depending on when the application becomes idle.
      TServicesApplication::Invoquer(dsiIdle);
      const TypeTabChaines connus = s.TabProxiesConnus();
      trouve = std::find(connus.begin(), connus.end(), "session.ecole.test:3128") != connus.end();
      // Closes the form once the proxy is known, or after 10 seconds, so that a failure cannot
      // leave it open for good.
      if (trouve || std::chrono::steady_clock::now() - debut > std::chrono::seconds(10)) F->BtnFermer()->click();
    });
    minuteur->start(20);
  });
  s.OuvrirConfiguration(nullptr, nullptr, false);
  if (avant)
    ::setenv("https_proxy", ancien.c_str(), 1);
  else
    ::unsetenv("https_proxy");
  // The form was opened with false as its last argument and must not search as it shows, unlike
  // the one opened from the link.
  EXPECT_FALSE(recherche);
  EXPECT_TRUE(serviceActif);
  EXPECT_TRUE(trouve);
  EXPECT_EQ(TServicesApplication::AuMoinsUnService(), servicesAvant);
}

// Success is told only when asked, with the program's name.
TEST_F(SessionsAppGraphique, SuccesSignaleSurDemande)
{
  TServeurBoucleEssai proxy([](const std::string& ARequete) { return Proxy(ARequete, ""); });
  auto& s = Sessions(proxy.Adresse());
  auto pile = NouveauRef<TPileGestionMessageSimple>();
  auto vus = NouveauRef<TMessagesVus>();
  pile->Empiler(vus.get());
  // The dictionary is shared by the whole process; the recording handler is reached through the
  // stack registered here under its interface's IID.
  TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, TRef<IInterface>(pile.get()));
  EXPECT_TRUE(VerifierAccesInternet(&s, nullptr, ACCES_INTERNET_HTTP, 0));
  EXPECT_TRUE(vus->Vus.empty());
  EXPECT_TRUE(VerifierAccesInternet(&s, nullptr, ACCES_INTERNET_HTTP, ACCES_INTERNET_SIGNALER_SUCCES));
  // Removed before the final check, so later tests do not find this stack.
  TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
  EXPECT_EQ(vus->Vus, (std::vector<std::string>{"0|test_console_mail parvient à accéder à internet."}));
}
