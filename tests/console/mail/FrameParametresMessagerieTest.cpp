// The messaging parameters frame and the SMTP server dialog offscreen: what a stored
// configuration shows and gives back, the checks, the enabling as the user types, the
// profiles, the OAuth button, and the server query against the Postfix of the tests
// (through port 465, where the query learns implicit TLS) with its optional trace.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/mail/FicheConfigOAuthSmtp.h"
#include "console/mail/FicheConfigurationSmtp.h"
#include "console/mail/FrameParametresMessagerie.h"
#include "console/mail/TouchesModificatrices.h"
#include "console/ui/controls/KVComCtrls.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/html/KVGroupBox.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/mail/StrategiesParametresSMTPXCFG.h"
#include "tests/framework/mail/EnvironnementParametresSMTP.h"
#include "tests/framework/mail/EssaiSmtp.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace frame_parametres_messagerie_test
{
namespace fs = std::filesystem;

// The messages shown, in order: "I:" information, "E:" error.
class TMessages : public TObjetInterfacable, public virtual IGestionMessageSimple
{
  KV_INTERFACES(IGestionMessageSimple)
public:
  using Heritee = TObjetInterfacable;
  explicit TMessages(std::vector<std::string>& AJournal) : TObjetInterfacable(true), FJournal(AJournal) {}
  std::int32_t AfficherMessage(bool, const std::string& AMessage, const std::string&, std::uint8_t AGenre, std::uint16_t,
                               void*, bool, bool, std::uint8_t, std::uint8_t) override
  {
    FJournal.push_back((AGenre == GMS_Erreur ? "E:" : "I:") + AMessage);
    return 1;
  }
  std::int32_t AfficherMessageTemporise(const std::string&, const std::string&, std::int64_t, std::uint8_t,
                                        std::uint16_t, bool, std::uint8_t, std::uint8_t) override
  {
    return 0;
  }
  std::int32_t GenreGestionnaire() override { return 0; }

private:
  std::vector<std::string>& FJournal;
};

TypeParametresSmtp Parametres(const TypeConfigSmtp& AConfig)
{
  TypeParametresSmtp p = ParametresSmtpParDefaut().Dupliquer();
  TypeInfoExpediteurSmtp compte = InfoExpediteurSmtpParDefaut().Dupliquer();
  compte.NomEtAdresse = TypeNomEtAdresseEMail::Create("Direction", "direction@ecole.fr");
  compte.Confirmes = true;
  p.ComptesExpediteur.AjouterInfoExpediteur(compte);
  p.ConfigSmtp = AConfig.Dupliquer();
  p.InitialiserValeursChiffrees();
  return p;
}

TypeConfigSmtp Config()
{
  TypeConfigSmtp c = ParametresSmtpParDefaut().ConfigSmtp.Dupliquer();
  c.NomServeur = "smtp.ecole.fr";
  c.PortTcpServeur = 587;
  c.TimeOut = 30000;
  c.AvecAuthentification = true;
  c.Identifiant = TypeLoginChiffre::Create("compte@ecole.fr");
  c.MotDePasse = TypeMotDePasseChiffre::Create("Mdp-secret-8");
  c.InitialiserValeursChiffrees();
  return c;
}

// Messages recorded, the modifier keys the test says, a fresh temporary folder.
class Frame : public parametres_smtp_test::EnvironnementParametresSMTP
{
protected:
  void SetUp() override
  {
    EnvironnementParametresSMTP::SetUp();
    TSingletonDictionnaireExtensions::AjouterExtension(
        IPileGestionMessageSimple::IID,
        TRef<IPileGestionMessageSimple>(
            NouveauRef<TPileGestionMessageSimple>(NouveauRef<TMessages>(FMessages).get()).get()));
    DefinirLectureTouchesModificatrices([this] { return FTouches; });
    const char* tmp = std::getenv("TMPDIR");
    FAncienTmp = tmp ? tmp : "";
    FAvecTmp = tmp != nullptr;
    fs::create_directories(FRacine + "/tmp");
    ::setenv("TMPDIR", (FRacine + "/tmp").c_str(), 1);
  }
  void TearDown() override
  {
    DefinirProgrammeOuverture({});
    DefinirLectureTouchesModificatrices({});
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
    if (FAvecTmp)
      ::setenv("TMPDIR", FAncienTmp.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    EnvironnementParametresSMTP::TearDown();
  }
  std::unique_ptr<TFrameParametresMessagerie> Creer(const TypeConfigSmtp& AConfig, bool AAnciennesVersions = false)
  {
    return std::make_unique<TFrameParametresMessagerie>(nullptr, FInformation.get(), nullptr, nullptr,
                                                        Parametres(AConfig), AAnciennesVersions);
  }
  // An opener that copies what it is given, so that the test reads it after the frame is done.
  void OuvreurFactice()
  {
    const std::string script = FRacine + "/ouvreur.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << FRacine << "/ouvertures'\ncp \"$1\" '" << FRacine
                          << "/copie'\nexit 0\n";
    ::chmod(script.c_str(), 0755);
    DefinirProgrammeOuverture(script);
  }
  std::string Lire(const std::string& AChemin) const
  {
    std::ifstream in(AChemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::vector<std::string> FMessages;
  Qt::KeyboardModifiers FTouches = Qt::NoModifier;
  std::string FAncienTmp;
  bool FAvecTmp = false;
};

// The edge cases of a stored configuration, each shown then read back.
TEST_F(Frame, AffichageEtRelecture)
{
  {
    // A time-out of 0 shows 10 s and is saved as 10 s.
    TypeConfigSmtp c = Config();
    c.TimeOut = 0;
    auto f = Creer(c);
    EXPECT_EQ(f->RegletteTimeout()->value(), 10);
    EXPECT_EQ(f->LabelValeurTimeout()->Caption(), "10 secondes");
    EXPECT_EQ(f->GetConfigSmtp().TimeOut, 10000);
  }
  {
    // Implicit TLS with encryption off: TLS unchecked, the implicit choice kept in the
    // disabled panel, and both read back as they were.
    TypeConfigSmtp c = Config();
    c.TLSImplicite = true;
    c.SansChiffrement = true;
    auto f = Creer(c);
    EXPECT_FALSE(f->cbChiffrement()->Checked());
    EXPECT_TRUE(f->rbTLSImplicite()->Checked());
    EXPECT_FALSE(f->rbTLSExplicite()->Checked());
    EXPECT_FALSE(f->pnChiffrement()->isEnabled());
    const TypeConfigSmtp lue = f->GetConfigSmtp();
    EXPECT_TRUE(lue.TLSImplicite);
    EXPECT_TRUE(lue.SansChiffrement);
  }
  for (const bool drapeau : {false, true})
  {
    // Old TLS versions: shown and kept only with the flag.
    TypeConfigSmtp c = Config();
    c.AccepterAnciennesVersionsTLS = true;
    auto f = Creer(c, drapeau);
    EXPECT_EQ(f->cbAccepterAnciennesVersionsTLS()->isVisibleTo(f.get()), drapeau);
    EXPECT_EQ(f->cbAccepterAnciennesVersionsTLS()->Checked(), drapeau);
    EXPECT_EQ(f->GetConfigSmtp().AccepterAnciennesVersionsTLS, drapeau);
  }
  {
    // No stored identifier: the sender's address, stored on validation.
    TypeConfigSmtp c = Config();
    c.Identifiant = TypeLoginChiffre::Create("");
    auto f = Creer(c);
    EXPECT_EQ(f->EditNomCompteSMTP()->text().toStdString(), "direction@ecole.fr");
    EXPECT_TRUE(f->ValiderSaisie());
    EXPECT_EQ(f->GetConfigSmtp().Identifiant.Valeur(), "direction@ecole.fr");
  }
  {
    // Everything else goes round unchanged; the identifier compares with options 0.
    TypeConfigSmtp c = Config();
    c.PortTcpServeur = 2525;
    c.GenreAuthentification = gasOAuth;
    c.ConfigOAuth.AvecJetons = true;
    c.ConfigOAuth.JetonAcces = TypeMotDePasseChiffre::Create("jeton");
    auto f = Creer(c);
    EXPECT_EQ(f->lbOAuth()->Caption(), "Il y a un jeton d'accès et un jeton d'actualisation OAuth.");
    EXPECT_EQ(f->EditMotDePasseSMTP()->echoMode(), QLineEdit::Password);
    const TypeConfigSmtp lue = f->GetConfigSmtp();
    EXPECT_TRUE(lue.Equals(c));
    EXPECT_TRUE(lue.Confirmes);
    EXPECT_EQ(lue.Identifiant.FModeComparaison, TCompareOptions());
    EXPECT_EQ(lue.MotDePasse.Valeur(), "Mdp-secret-8");
    EXPECT_EQ(lue.ConfigOAuth.JetonAcces.Valeur(), "jeton");
  }
  EXPECT_TRUE(FMessages.empty()) << ::testing::PrintToString(FMessages);
}

// The GMail warning and the enabling follow the server's name as it is typed.
TEST_F(Frame, VisibiliteSelonLeServeur)
{
  auto f = Creer(Config());
  EXPECT_FALSE(f->lbMdpGMail()->isVisibleTo(f.get()));
  f->EditSmtp()->setText("  SMTP.GMAIL.COM ");
  EXPECT_TRUE(f->lbMdpGMail()->isVisibleTo(f.get()));
  f->EditSmtp()->setText("smtp.gmail.com.exemple.fr");
  EXPECT_FALSE(f->lbMdpGMail()->isVisibleTo(f.get()));

  EXPECT_TRUE(f->btnInterroger()->isEnabled());
  EXPECT_TRUE(f->gbConfig()->isEnabled());
  f->EditSmtp()->setText("   ");
  EXPECT_FALSE(f->btnInterroger()->isEnabled());
  EXPECT_FALSE(f->gbConfig()->isEnabled());
  EXPECT_FALSE(f->EditNomCompteSMTP()->isEnabled());
  f->EditSmtp()->setText("smtp.ecole.fr");
  EXPECT_TRUE(f->gbConfig()->isEnabled());

  // Authentication and its kind.
  EXPECT_TRUE(f->pnMotDePasse()->isEnabled());
  EXPECT_FALSE(f->pnOAuth()->isEnabled());
  f->rbOAuth()->SetChecked(true);
  EXPECT_FALSE(f->pnMotDePasse()->isEnabled());
  EXPECT_TRUE(f->pnOAuth()->isEnabled());
  EXPECT_TRUE(f->EditNomCompteSMTP()->isEnabled()) << "the identifier serves OAuth2 too";
  // Emptying then retyping the name, and showing, keep the password's panel off.
  f->EditSmtp()->clear();
  f->EditSmtp()->setText("smtp.ecole.fr");
  f->show();
  QApplication::processEvents();
  EXPECT_FALSE(f->pnMotDePasse()->isEnabled());
  EXPECT_TRUE(f->pnOAuth()->isEnabled());
  // Nor does its holder turning it off and on (as the profiles dialog may).
  f->setEnabled(false);
  EXPECT_FALSE(f->EditSmtp()->isEnabled());
  f->setEnabled(true);
  EXPECT_FALSE(f->pnMotDePasse()->isEnabled());
  EXPECT_TRUE(f->pnOAuth()->isEnabled());
  // Nor its move into another holder, as the profiles dialog places it.
  {
    QWidget hote;
    f->setParent(&hote);
    hote.show();
    QApplication::processEvents();
    EXPECT_FALSE(f->pnMotDePasse()->isEnabled());
    EXPECT_TRUE(f->pnOAuth()->isEnabled());
    f->setParent(nullptr);
  }
  f->CheckBoxRequiertAuthentification()->SetChecked(false);
  EXPECT_FALSE(f->pnAuthentification()->isEnabled());
  f->cbChiffrement()->SetChecked(false);
  EXPECT_FALSE(f->pnChiffrement()->isEnabled());
}

// What validation refuses, and the focus it leaves.
TEST_F(Frame, ValidationDesSaisies)
{
  struct Cas
  {
    const char* Serveur;
    const char* Identifiant;
    TypeGenreAuthentificationSmtp Genre;
    bool Authentification;
    const char* Message;  // nullptr: accepted
  };
  const Cas cas[] = {
      {"", "compte@ecole.fr", gasIdentifiantMotDePasse, true,
       "E:Vous devez spécifier le nom ou l'adresse IP du serveur SMTP dans la rubrique \"Courrier sortant (SMTP)\"."},
      {"smtp.ecole.fr", "", gasOAuth, true, "E:Vous devez spécifier un identifiant pour la connexion au serveur SMTP."},
      {"smtp.ecole.fr", "", gasIdentifiantMotDePasse, true,
       "E:Vous devez spécifier un identifiant pour la connexion au serveur SMTP."},
      {"smtp.ecole.fr", "", gasIdentifiantMotDePasse, false, nullptr},
      {"   ", "compte@ecole.fr", gasIdentifiantMotDePasse, true, nullptr},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(std::string(c.Serveur) + "/" + c.Identifiant);
    FMessages.clear();
    TypeConfigSmtp config = Config();
    config.GenreAuthentification = c.Genre;
    config.AvecAuthentification = c.Authentification;
    auto f = Creer(config);
    f->show();
    QApplication::setActiveWindow(f.get());
    f->EditSmtp()->setText(c.Serveur);
    f->EditNomCompteSMTP()->setText(c.Identifiant);
    EXPECT_EQ(f->ValiderSaisie(), c.Message == nullptr);
    if (c.Message)
    {
      EXPECT_EQ(FMessages, std::vector<std::string>{c.Message});
      QWidget* attendu = std::string(c.Serveur).empty() ? static_cast<QWidget*>(f->EditSmtp()) : f->EditNomCompteSMTP();
      EXPECT_EQ(QApplication::focusWidget(), attendu);
    }
    else
      EXPECT_TRUE(FMessages.empty());
  }
  // A name of blanks passes, stored trimmed.
  auto f = Creer(Config());
  f->EditSmtp()->setText("  smtp.ecole.fr  ");
  EXPECT_EQ(f->GetConfigSmtp().NomServeur, "smtp.ecole.fr");
  f->EditSmtp()->setText("   ");
  EXPECT_EQ(f->GetConfigSmtp().NomServeur, "");
}

// The dialog: profiles sorted by name, the panel only with some, a profile chosen into
// the frame, and validation that keeps it open on a missing entry.
TEST_F(Frame, DialogueEtProfils)
{
  auto profil = [](const char* ANom, const char* AServeur) {
    TypeProfilMessagerie p;
    p.Identifiant = std::string("id-") + ANom;
    p.Nom = ANom;
    p.ConfigSmtp = Config();
    p.ConfigSmtp.NomServeur = AServeur;
    return p;
  };
  {
    TFicheConfigurationSmtp sans(nullptr, FInformation.get(), nullptr, nullptr, {}, Parametres(Config()), false);
    EXPECT_FALSE(sans.pnlProfilsMessagerie()->isVisibleTo(&sans));
    EXPECT_EQ(sans.Caption(), "Paramètres du serveur SMTP");
    TFicheConfigurationSmtp enErreur(nullptr, FInformation.get(), nullptr, nullptr,
                                     []() -> TArrayProfilMessagerie { throw std::runtime_error("hors ligne"); },
                                     Parametres(Config()), false);
    EXPECT_FALSE(enErreur.pnlProfilsMessagerie()->isVisibleTo(&enErreur));
    EXPECT_TRUE(enErreur.Profils().empty());
  }
  TFicheConfigurationSmtp fiche(
      nullptr, FInformation.get(), nullptr, nullptr,
      [&] { return TArrayProfilMessagerie{profil("Secrétariat", "smtp.b.fr"), profil("Cantine", "smtp.a.fr"),
                                          profil("Vie scolaire", "smtp.c.fr")}; },
      Parametres(Config()), false);
  EXPECT_TRUE(fiche.pnlProfilsMessagerie()->isVisibleTo(&fiche));
  ASSERT_EQ(fiche.Profils().size(), 3u);
  EXPECT_EQ(fiche.Profils()[0].Nom, "Cantine");
  EXPECT_EQ(fiche.Profils()[1].Nom, "Secrétariat");
  EXPECT_EQ(fiche.Profils()[2].Nom, "Vie scolaire");
  fiche.RemplirChoixProfils();
  ASSERT_EQ(fiche.popupChoixProfil()->Count(), 3);
  EXPECT_EQ(fiche.popupChoixProfil()->Items(1)->Caption(), "Secrétariat");
  fiche.popupChoixProfil()->Items(2)->OnClick()(fiche.popupChoixProfil()->Items(2));
  EXPECT_EQ(fiche.Frame()->EditSmtp()->text().toStdString(), "smtp.c.fr");
  EXPECT_EQ(fiche.GetConfigSmtp().NomServeur, "smtp.c.fr");

  {
    TypeConfigSmtp o2 = Config();
    o2.GenreAuthentification = gasOAuth;
    TFicheConfigurationSmtp directe(nullptr, FInformation.get(), nullptr, nullptr, {}, Parametres(o2), false);
    EXPECT_FALSE(directe.Frame()->pnMotDePasse()->isEnabled());
    directe.show();
    QApplication::processEvents();
    EXPECT_FALSE(directe.Frame()->pnMotDePasse()->isEnabled());
  }
  // Shown with OAuth2 chosen: the password's panel stays off.
  TypeConfigSmtp oauth = Config();
  oauth.GenreAuthentification = gasOAuth;
  fiche.Frame()->SetConfigSmtp(oauth);
  fiche.show();
  QApplication::processEvents();
  EXPECT_FALSE(fiche.Frame()->pnMotDePasse()->isEnabled());
  EXPECT_TRUE(fiche.Frame()->pnOAuth()->isEnabled());
  fiche.hide();

  fiche.Frame()->EditSmtp()->clear();
  fiche.btnValiderClick();
  EXPECT_EQ(fiche.ModalResult(), mrNone);
  fiche.Frame()->EditSmtp()->setText("smtp.ecole.fr");
  fiche.btnValiderClick();
  EXPECT_EQ(fiche.ModalResult(), mrOk);
}

// "Valider" clicked with the authentication ticked and no password: the dialog stays open,
// the password's field has the focus and the error says what is missing; typed, it goes.
TEST_F(Frame, ValiderSansMotDePasseGardeLeDialogue)
{
  TFicheConfigurationSmtp fiche(nullptr, FInformation.get(), nullptr, nullptr, {}, Parametres(Config()), false);
  fiche.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fiche));
  QApplication::setActiveWindow(&fiche);
  TFrameParametresMessagerie& f = *fiche.Frame();
  ASSERT_TRUE(f.CheckBoxRequiertAuthentification()->Checked());
  f.EditMotDePasseSMTP()->setFocus();
  f.EditMotDePasseSMTP()->selectAll();
  QTest::keyClick(f.EditMotDePasseSMTP(), Qt::Key_Delete);
  ASSERT_TRUE(f.EditMotDePasseSMTP()->text().isEmpty());
  FMessages.clear();
  QTest::mouseClick(fiche.btnValider(), Qt::LeftButton);
  EXPECT_EQ(fiche.ModalResult(), mrNone) << "the settings are not dropped";
  EXPECT_EQ(FMessages, std::vector<std::string>{"E:Vous devez spécifier un mot de passe pour la connexion au serveur SMTP."});
  EXPECT_EQ(QApplication::focusWidget(), f.EditMotDePasseSMTP());
  QTest::keyClicks(f.EditMotDePasseSMTP(), "Mdp-secret-9");
  QTest::mouseClick(fiche.btnValider(), Qt::LeftButton);
  EXPECT_EQ(fiche.ModalResult(), mrOk);
  EXPECT_EQ(fiche.GetConfigSmtp().MotDePasse.Valeur(), "Mdp-secret-9");
}

// The OAuth button: the dialog opens with the grant's choice for a stored device grant,
// and its configuration comes back on OK with the tokens the frame held; through the
// SMTP dialog and the storage they land enciphered in "Config.xcfg".
TEST_F(Frame, BoutonOAuthEtEnregistrement)
{
  TypeConfigSmtp c = Config();
  c.GenreAuthentification = gasOAuth;
  TypeConfigOAuthSmtp& o = c.ConfigOAuth;
  o.Scenario = soaDeviceGrant;
  o.IdClient = TypeLoginChiffre::Create("client-ecole");
  o.PointTermPeripherique = "https://identite.ecole.fr/device";
  o.PointTermJeton = "https://identite.ecole.fr/token";
  o.Etendue = "smtp";
  o.AvecJetons = true;
  o.JetonAcces = TypeMotDePasseChiffre::Create("jeton-acces-7a1f");
  o.JetonActualisation = TypeMotDePasseChiffre::Create("jeton-actualisation-9c2e");
  o.ExpirationJetonAcces = TickCountActuel() + 3600000;
  TFicheConfigurationSmtp fiche(nullptr, FInformation.get(), nullptr, nullptr, {}, Parametres(c), false);

  bool scenarioVisible = false;
  std::string identifiantMontre;
  QTimer::singleShot(0, [&] {
    auto* oauth = dynamic_cast<TFicheConfigOAuthSmtp*>(QApplication::activeModalWidget());
    if (!oauth)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TFicheConfigOAuthSmtp*>(w); d && d->isVisible()) oauth = d;
    ASSERT_NE(oauth, nullptr);
    scenarioVisible = oauth->gbScenario()->isVisibleTo(oauth);
    identifiantMontre = oauth->edIdClient()->text().toStdString();
    oauth->edEtendue()->setText("smtp offline_access");
    oauth->btnValider()->click();
  });
  fiche.Frame()->btnOAuthClick();
  EXPECT_TRUE(scenarioVisible);
  EXPECT_EQ(identifiantMontre, "client-ecole");
  const TypeConfigSmtp lue = fiche.GetConfigSmtp();
  EXPECT_EQ(lue.ConfigOAuth.Etendue, "smtp offline_access");
  EXPECT_EQ(lue.ConfigOAuth.JetonAcces.Valeur(), "jeton-acces-7a1f");
  EXPECT_EQ(fiche.Frame()->lbOAuth()->Caption(), "Il y a un jeton d'accès et un jeton d'actualisation OAuth.");

  auto strategie = NouveauRef<TStrategieConfigSMTPXCFG>(nullptr, FDossiers.get(), nullptr);
  strategie->Ecrire(lue);
  const std::string fichier = Lire(Fichier());
  ASSERT_FALSE(fichier.empty());
  for (const char* secret : {"jeton-acces-7a1f", "jeton-actualisation-9c2e", "Mdp-secret-8"})
    EXPECT_EQ(fichier.find(secret), std::string::npos) << secret;
  const TypeConfigSmtp relue = strategie->Lire();
  EXPECT_EQ(relue.ConfigOAuth.JetonAcces.Valeur(), "jeton-acces-7a1f");
  EXPECT_EQ(relue.ConfigOAuth.JetonActualisation.Valeur(), "jeton-actualisation-9c2e");
  EXPECT_EQ(relue.ConfigOAuth.Etendue, "smtp offline_access");
}

// Port 465 of loopback handed to another port, connection by connection.
class TRenvoi465
{
public:
  explicit TRenvoi465(std::uint16_t ACible) : FCible(ACible)
  {
    FEcoute = ::socket(AF_INET, SOCK_STREAM, 0);
    const int un = 1;
    ::setsockopt(FEcoute, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(465);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FEcoute, 4) != 0)
    {
      ::close(FEcoute);
      FEcoute = -1;
      return;
    }
    FFil = std::thread([this] { Boucle(); });
  }
  ~TRenvoi465()
  {
    FArret = true;
    if (FFil.joinable()) FFil.join();
    if (FEcoute >= 0) ::close(FEcoute);
  }
  bool Actif() const { return FEcoute >= 0; }

private:
  void Boucle()
  {
    while (!FArret)
    {
      pollfd p{FEcoute, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int client = ::accept(FEcoute, nullptr, nullptr);
      if (client < 0) continue;
      const int serveur = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(FCible);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(serveur, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) Relayer(client, serveur);
      ::close(serveur);
      ::close(client);
    }
  }
  void Relayer(int A, int B)
  {
    char tampon[16384];
    while (!FArret)
    {
      pollfd p[2] = {{A, POLLIN, 0}, {B, POLLIN, 0}};
      if (::poll(p, 2, 100) <= 0) continue;
      for (int i = 0; i < 2; ++i)
        if (p[i].revents & (POLLIN | POLLHUP | POLLERR))
        {
          const ssize_t n = ::read(p[i].fd, tampon, sizeof tampon);
          if (n <= 0 || ::send(i == 0 ? B : A, tampon, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) return;
        }
    }
  }
  std::uint16_t FCible;
  int FEcoute = -1;
  std::atomic<bool> FArret{false};
  std::thread FFil;
};

// "Interroger" on port 465 while STARTTLS is selected: the query learns implicit TLS
// and the frame selects it; with Shift and Ctrl the trace is written, opened, and holds
// no password. The password never goes to the server in a query.
TEST_F(Frame, InterrogerLeServeur)
{
  // The servers' folder must not lie in the test's own, which their users cannot enter.
  if (FAvecTmp)
    ::setenv("TMPDIR", FAncienTmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  std::string raison;
  TServeurPostfixEssai* srv = essai_smtp::Postfix(raison);
  ::setenv("TMPDIR", (FRacine + "/tmp").c_str(), 1);
  if (!srv)
  {
    if (raison.find("root") != std::string::npos || raison.find("installed") != std::string::npos) GTEST_SKIP() << raison;
    FAIL() << raison;
  }
  TRenvoi465 renvoi(srv->PortTlsImplicite());
  if (!renvoi.Actif()) GTEST_SKIP() << "port 465 of loopback is taken";
  OuvreurFactice();
  TypeConfigSmtp c = Config();
  c.NomServeur = "localhost";
  c.PortTcpServeur = 465;
  c.Identifiant = TypeLoginChiffre::Create(TServeurPostfixEssai::Utilisateur);
  c.MotDePasse = TypeMotDePasseChiffre::Create(TServeurPostfixEssai::MotDePasse);
  auto f = Creer(c);
  ASSERT_TRUE(f->rbTLSExplicite()->Checked());

  f->btnInterrogerClick();
  EXPECT_EQ(FMessages, std::vector<std::string>{"I:La communication a été établie avec succès."});
  EXPECT_TRUE(f->rbTLSImplicite()->Checked());
  EXPECT_TRUE(f->GetConfigSmtp().TLSImplicite);
  EXPECT_FALSE(fs::exists(FRacine + "/ouvertures")) << "no trace without Shift and Ctrl";
  EXPECT_FALSE(fs::exists(FRacine + "/tmp/InterrogateurServeur.log"));

  // A stale trace is emptied first.
  std::ofstream(FRacine + "/tmp/InterrogateurServeur.log") << "ancienne trace\n";
  FMessages.clear();
  FTouches = Qt::ShiftModifier | Qt::ControlModifier;
  f->btnInterrogerClick();
  EXPECT_EQ(FMessages, std::vector<std::string>{"I:La communication a été établie avec succès."});
  EXPECT_EQ(Lire(FRacine + "/ouvertures"), FRacine + "/tmp/InterrogateurServeur.log\n");
  const std::string trace = Lire(FRacine + "/copie");
  EXPECT_NE(trace.find("EHLO"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("ancienne trace"), std::string::npos);
  essai_smtp::VerifierSansSecret(trace, {TServeurPostfixEssai::MotDePasse});

  // Ctrl, Shift and Alt: no trace.
  fs::remove(FRacine + "/ouvertures");
  FTouches = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  f->btnInterrogerClick();
  EXPECT_FALSE(fs::exists(FRacine + "/ouvertures"));
}

// A server that does not answer: the errors together in one box, the frame as it was.
TEST_F(Frame, InterrogationEnEchec)
{
  TypeConfigSmtp c = Config();
  c.NomServeur = "127.0.0.1";
  c.PortTcpServeur = PortLibreEssai();
  c.TimeOut = 10000;
  auto f = Creer(c);
  f->btnInterrogerClick();
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0].rfind("E:", 0), 0u) << FMessages[0];
  EXPECT_NE(FMessages[0].find("Erreur de connexion"), std::string::npos) << FMessages[0];
  EXPECT_EQ(f->EditSmtp()->text().toStdString(), "127.0.0.1");
  EXPECT_TRUE(f->rbTLSExplicite()->Checked());

  // An unknown name raises in the client's construction: shown the same way.
  FMessages.clear();
  f->EditSmtp()->setText("nom-inconnu.invalid");
  f->btnInterrogerClick();
  ASSERT_EQ(FMessages.size(), 1u);
  EXPECT_EQ(FMessages[0].rfind("E:", 0), 0u) << FMessages[0];
  EXPECT_EQ(f->EditSmtp()->text().toStdString(), "nom-inconnu.invalid");
}
}  // namespace frame_parametres_messagerie_test
