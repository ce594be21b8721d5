// The SMTP client against real servers on loopback (Postfix with Dovecot SASL, smtp-sink,
// a listener that says nothing), and its text forms.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/mail/ClientSmtp.h"
#include "tests/framework/mail/EssaiSmtp.h"
#include "tests/support/Attendre.h"

namespace client_smtp_test
{
using namespace essai_smtp;

bool Contient(const std::string& ATexte, const std::string& AMorceau) { return ATexte.find(AMorceau) != std::string::npos; }

TEST(ClientSmtpFormes, TraceTransparenceAdressesEtLignes)
{
  struct
  {
    const char* Texte;
    const char* Trace;
  } traces[] = {{"EHLO x\r\n", "EHLO x<cr><lf>"},
                {"MAIL FROM: <a@b>\r\nRCPT TO: <c@d>\r\n", "MAIL FROM: <a@b><cr><lf>\r\nRCPT TO: <c@d><cr><lf>"},
                {"sans fin", "sans fin"}};
  for (const auto& t : traces) EXPECT_EQ(TClientSmtp::FormeTrace(t.Texte), t.Trace);

  struct
  {
    const char* Donnees;
    const char* Envoyees;
  } donnees[] = {{"a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n.\r\n"},
                 {".debut\r\n", "..debut\r\n.\r\n"},
                 {"x\r\n..deux\r\n.\r\n", "x\r\n...deux\r\n..\r\n.\r\n"},
                 {"pas\n.un saut CRLF\r\n", "pas\n.un saut CRLF\r\n.\r\n"}};
  for (const auto& d : donnees) EXPECT_EQ(TTacheEnvoiCourriers::DonneesTransparentes(d.Donnees), d.Envoyees);

  EXPECT_EQ(TClientSmtp::Punycode("bücher"), "bcher-kva");
  EXPECT_EQ(TClientSmtp::Punycode("münchen"), "mnchen-3ya");
  struct
  {
    const char* Adresse;
    bool Utf8;
    const char* Forme;
  } adresses[] = {{"alice@exemple.test", false, "<alice@exemple.test>"},
                  {"élève@exemple.test", true, "<élève@exemple.test>"},
                  {"Élève@Exemple-Été.test", false, "<xn--lve-6lad@xn--exemple-t-i4ab.test>"},
                  {"x@a@münchen.de", false, "<x@a@xn--mnchen-3ya.de>"}};
  for (const auto& a : adresses) EXPECT_EQ(TClientSmtp::FormeAdresse(a.Adresse, a.Utf8), a.Forme) << a.Adresse;
  try
  {
    TClientSmtp::FormeAdresse("élève", false);
    ADD_FAILURE() << "an address without @ was formed";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Adresse e-mail incorrecte \"élève\"");
  }

  struct
  {
    const char* Ligne;
    bool Continuation;
  } lignes[] = {{"250-PIPELINING\r\n", true}, {"250 ok - fin\r\n", false}, {"-x\r\n", false}, {"25a-x\r\n", false}};
  for (const auto& l : lignes)
  {
    std::size_t p = 0;
    EXPECT_EQ(TClientSmtp::EstLigneContinuation(l.Ligne, p), l.Continuation) << l.Ligne;
  }
}

// Both TLS modes with each mechanism; the ports that announce only LOGIN and XOAUTH2 make
// the client pick those. LOGIN sends the Windows-1252 bytes of the password.
TEST(ClientSmtpPostfix, ModesTlsEtMecanismes)
{
  KV_SERVEURS_MAIL(srv);
  using S = TServeurPostfixEssai;
  struct Cas
  {
    const char* Nom;
    std::uint16_t Port;
    bool Implicite;
    bool OAuth;
    const char* Utilisateur;
    const char* Secret;
    const char* Methode;
  };
  const Cas cas[] = {
      {"starttls-plain", srv->PortStartTls(), false, false, S::Utilisateur, S::MotDePasse, "PLAIN"},
      {"starttls-login", srv->PortStartTlsLoginXOAuth2(), false, false, S::Utilisateur, S::MotDePasse, "LOGIN"},
      {"starttls-login-ansi", srv->PortStartTlsLoginXOAuth2(), false, false, S::UtilisateurAnsi, S::MotDePasseAnsi, "LOGIN"},
      {"starttls-oauthbearer", srv->PortStartTls(), false, true, S::UtilisateurJeton, S::Jeton, "OAUTHBEARER"},
      {"starttls-xoauth2", srv->PortStartTlsLoginXOAuth2(), false, true, S::UtilisateurJeton, S::Jeton, "XOAUTH2"},
      {"implicite-plain", srv->PortTlsImplicite(), true, false, S::Utilisateur, S::MotDePasse, "PLAIN"},
      {"implicite-login", srv->PortTlsImpliciteLoginXOAuth2(), true, false, S::Utilisateur, S::MotDePasse, "LOGIN"},
      {"implicite-oauthbearer", srv->PortTlsImplicite(), true, true, S::UtilisateurJeton, S::Jeton, "OAUTHBEARER"},
      {"implicite-xoauth2", srv->PortTlsImpliciteLoginXOAuth2(), true, true, S::UtilisateurJeton, S::Jeton, "XOAUTH2"},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    const std::size_t avant = srv->Courriers().size();
    const std::string id = std::string("mecanisme-") + c.Nom;
    TypeConfigSmtp cfg = Config(c.Port, c.Implicite);
    cfg = c.OAuth ? AvecJeton(cfg, c.Utilisateur, c.Secret) : AvecMotDePasse(cfg, c.Utilisateur, c.Secret);
    const auto cb = Envoyer(cfg, {Courrier(id, {"bob@dest.test"}, "Bonjour.\r\n", c.Utilisateur)});
    EXPECT_EQ(cb->Resultats(), std::vector<std::string>{"S:" + id}) << cb->Trace();
    const std::string trace = cb->Trace();
    EXPECT_TRUE(Contient(trace, "Info TLS : TLS 1.")) << trace;
    EXPECT_TRUE(Contient(trace, std::string(">> AUTH ") + (std::string(c.Methode) == "LOGIN" ? "LOGIN<cr>" : c.Methode)));
    EXPECT_EQ(c.Implicite, !Contient(trace, ">> STARTTLS"));
    VerifierSansSecret(trace, {c.Secret, "Clé-été", std::string("Cl\xE9-\xE9t\xE9")});
    const auto courriers = srv->AttendreCourriers(avant + 1);
    ASSERT_EQ(courriers.size(), avant + 1);
    EXPECT_TRUE(Contient(courriers.back().Contenu, "Subject: " + id));
    EXPECT_TRUE(Contient(srv->JournalPostfix(), std::string("sasl_method=") + c.Methode + ", sasl_username=" + c.Utilisateur));
  }
}

TEST(ClientSmtpPostfix, MauvaisMotDePasseEchoueConnexionEtCourriers)
{
  KV_SERVEURS_MAIL(srv);
  const std::size_t avant = srv->Courriers().size();
  const auto cb = Envoyer(AvecMotDePasse(Config(srv->PortStartTls()), TServeurPostfixEssai::Utilisateur, "faux-mot"),
                          {Courrier("mdp-1", {"bob@dest.test"}), Courrier("mdp-2", {"bob@dest.test"})});
  const auto r = cb->Resultats();
  ASSERT_EQ(r.size(), 3u) << cb->Trace();
  EXPECT_EQ(r[0].rfind("E:Échec de l'échange avec le serveur de messagerie. Message du serveur :\r\n535 ", 0), 0u) << r[0];
  EXPECT_EQ(r[1], "F:mdp-1:");
  EXPECT_EQ(r[2], "F:mdp-2:");
  EXPECT_TRUE(Contient(cb->Trace(), ">> QUIT"));
  EXPECT_FALSE(Contient(cb->Trace(), "MAIL FROM"));
  VerifierSansSecret(cb->Trace(), {"faux-mot"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(srv->Courriers().size(), avant);
}

// Encryption on and no STARTTLS offered: QUIT before AUTH and MAIL. Only a configuration
// without encryption sends there, in clear.
TEST(ClientSmtpPostfix, SansStartTlsRienEnClairSaufSansChiffrement)
{
  KV_SERVEURS_MAIL(srv);
  const std::size_t journal = srv->JournalPostfix().size();
  const std::size_t avant = srv->Courriers().size();
  auto cfg = AvecMotDePasse(Config(srv->PortSansStartTls()), TServeurPostfixEssai::Utilisateur, TServeurPostfixEssai::MotDePasse);
  const auto cb = Envoyer(cfg, {Courrier("clair-refuse", {"bob@dest.test"})});
  EXPECT_EQ(cb->Resultats(), (std::vector<std::string>{"E:" + LoadResString(ClientSmtp_RS_StartTlsNonPropose), "F:clair-refuse:"}));
  const std::string trace = cb->Trace();
  EXPECT_TRUE(Contient(trace, ">> QUIT")) << trace;
  EXPECT_FALSE(Contient(trace, ">> AUTH")) << trace;
  EXPECT_FALSE(Contient(trace, "MAIL FROM")) << trace;
  // The server saw EHLO and QUIT, nothing else: the line of this client's session, not that
  // of the servers' start probing the port (a connection without a command), which the log
  // may say only now when this case started them.
  std::string session;
  EXPECT_TRUE(essai::AttendreQue(
      [&] {
        std::istringstream lignes(srv->JournalPostfix().substr(journal));
        for (std::string l; std::getline(lignes, l);)
          if (Contient(l, "disconnect from") && Contient(l, " ehlo="))
          {
            session = l;
            return true;
          }
        return false;
      },
      2000, 20))
      << srv->JournalPostfix().substr(journal);
  EXPECT_TRUE(Contient(session, "ehlo=1 quit=1 commands=2")) << session;
  const std::string vu = srv->JournalPostfix().substr(journal);
  EXPECT_FALSE(Contient(vu, "sasl_method")) << vu;

  cfg.SansChiffrement = true;
  const auto clair = Envoyer(cfg, {Courrier("clair-voulu", {"bob@dest.test"})});
  EXPECT_EQ(clair->Resultats(), std::vector<std::string>{"S:clair-voulu"}) << clair->Trace();
  EXPECT_EQ(srv->AttendreCourriers(avant + 1).size(), avant + 1);
}

// One connection: a mail whose first recipient is refused fails alone, RSET, then a mail
// whose lines start with dots and one to an SMTPUTF8 address go through.
TEST(ClientSmtpPostfix, RefusRsetPointsEtSmtpUtf8)
{
  KV_SERVEURS_MAIL(srv);
  const std::size_t avant = srv->Courriers().size();
  const auto cb = Envoyer(AvecMotDePasse(Config(srv->PortStartTls()), TServeurPostfixEssai::Utilisateur, TServeurPostfixEssai::MotDePasse),
                          {Courrier("refus", {TServeurPostfixEssai::DestinataireRefuse, "bob@dest.test"}),
                           Courrier("points", {"bob@dest.test"}, ".debut\r\n.\r\n..deux\r\nfin\r\n"), Courrier("utf8", {"élève@dest.test"}, "Salut.\r\n")});
  const auto r = cb->Resultats();
  ASSERT_EQ(r.size(), 3u) << cb->Trace();
  EXPECT_EQ(r[0].rfind("F:refus:Échec de l'échange avec le serveur de messagerie. Message du serveur :\r\n5", 0), 0u) << r[0];
  EXPECT_TRUE(Contient(r[0], "Destinataire refuse"));
  EXPECT_EQ(r[1], "S:points");
  EXPECT_EQ(r[2], "S:utf8");
  const std::string trace = cb->Trace();
  EXPECT_TRUE(Contient(trace, ">> RSET<cr><lf>")) << trace;
  // SMTPUTF8 goes on MAIL FROM only: Postfix refuses it on RCPT TO.
  EXPECT_TRUE(Contient(trace, "MAIL FROM: <alice@exemple.test> SMTPUTF8<cr><lf>\r\nRCPT TO: <élève@dest.test><cr><lf>")) << trace;
  const auto courriers = srv->AttendreCourriers(avant + 2);
  ASSERT_EQ(courriers.size(), avant + 2);
  // Postfix's queue delivers the two in either order: each is found by its subject.
  const auto livre = [&](const std::string& ASujet) -> const auto*
  {
    for (std::size_t i = avant; i < courriers.size(); ++i)
      if (Contient(courriers[i].Contenu, "Subject: " + ASujet + "\n")) return &courriers[i];
    return static_cast<decltype(&courriers[0])>(nullptr);
  };
  const auto* points = livre("points");
  const auto* utf8 = livre("utf8");
  ASSERT_TRUE(points && utf8);
  // Postfix hands its delivery lines ending in LF alone.
  const std::string corpsLivre = ".debut\n.\n..deux\nfin\n";
  ASSERT_GT(points->Contenu.size(), corpsLivre.size());
  EXPECT_EQ(points->Contenu.substr(points->Contenu.size() - corpsLivre.size()), corpsLivre);
  EXPECT_EQ(utf8->Destinataires, std::vector<std::string>{"élève@dest.test"});
}

// No reply at all, and a reply that stops half-way: both end by the time-out.
TEST(ClientSmtpTimeOut, SilenceEtDemiReponse)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  for (const char* debut : {"", "220-serveur lent\r\n220-encore"})
  {
    SCOPED_TRACE(debut);
    TEcouteMuetteEssai muet(debut);
    auto cfg = Config(muet.Port(), false, true);
    cfg.TimeOut = 300;
    const auto t0 = std::chrono::steady_clock::now();
    const auto cb = Envoyer(cfg, {Courrier("lent-1", {"bob@dest.test"}), Courrier("lent-2", {"bob@dest.test"})});
    const auto duree = std::chrono::steady_clock::now() - t0;
    EXPECT_EQ(cb->Resultats(),
              (std::vector<std::string>{"E:Délai d'attente dépassé, le serveur SMTP n'a pas répondu.", "F:lent-1:", "F:lent-2:"}))
        << cb->Trace();
    EXPECT_LT(duree, std::chrono::seconds(4));
  }
}

TEST(ClientSmtpSink, InterruptionAuMilieuDUnLot)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink;
  const auto cb = Envoyer(Config(sink.Port(), false, true),
                          {Courrier("i-1", {"bob@dest.test"}), Courrier("i-2", {"bob@dest.test"}), Courrier("i-3", {"bob@dest.test"})},
                          false, nullptr,
                          [](TClientSmtp& AClient, TCallBackEssai& ACb)
                          { ACb.SurSucces = [&AClient](const TypeCourrierSmtp&) { AClient.DemanderInterruption("essai"); }; });
  EXPECT_EQ(cb->Resultats(), (std::vector<std::string>{"S:i-1",
                                                       "E:L'envoi de courriers électroniques a été interrompu (essai)",
                                                       "F:i-2:", "F:i-3:"}))
      << cb->Trace();
  EXPECT_TRUE(Contient(cb->Trace(), ">> QUIT"));
  // smtp-sink also dumps the interrupted transaction, without its data.
  std::size_t avecDonnees = 0;
  for (const auto& t : sink.Transactions()) avecDonnees += Contient(t, "Subject: ");
  EXPECT_EQ(avecDonnees, 1u);
}

// HELO to a server without ESMTP when nothing asks for EHLO; smtp-sink's dump shows it.
TEST(ClientSmtpSink, HeloSansEsmtp)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink({"-e"});
  const auto cb = Envoyer(Config(sink.Port(), false, true), {Courrier("helo", {"bob@dest.test"})});
  EXPECT_EQ(cb->Resultats(), std::vector<std::string>{"S:helo"}) << cb->Trace();
  EXPECT_TRUE(Contient(cb->Trace(), ">> HELO ")) << cb->Trace();
  const auto t = sink.AttendreTransactions(1);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_TRUE(Contient(t[0], "X-Client-Proto: SMTP")) << t[0];
}

// Discovery learns without authenticating or sending: on implicit TLS, on a port without
// STARTTLS (in clear, as discovery may), and the kind of authentication the server offers.
TEST(ClientSmtpDecouverte, ModesEtAuthentification)
{
  KV_SERVEURS_MAIL(srv);
  TypeConfigSmtp appris;
  auto cfg = Config(srv->PortTlsImplicite(), true);
  cfg.GenreAuthentification = gasOAuth;
  auto cb = Envoyer(cfg, {}, true, &appris);
  EXPECT_EQ(cb->Resultats(), std::vector<std::string>{}) << cb->Trace();
  EXPECT_TRUE(appris.AvecAuthentification);
  EXPECT_EQ(appris.GenreAuthentification, gasOAuth);
  EXPECT_FALSE(appris.AccepterAnciennesVersionsTLS);
  EXPECT_TRUE(Contient(cb->Trace(), "Info TLS : TLS 1."));
  EXPECT_FALSE(Contient(cb->Trace(), ">> AUTH"));
  EXPECT_TRUE(Contient(cb->Trace(), ">> QUIT"));

  cb = Envoyer(Config(srv->PortSansStartTls()), {}, true, &appris);
  EXPECT_EQ(cb->Resultats(), std::vector<std::string>{}) << cb->Trace();
  EXPECT_TRUE(appris.AvecAuthentification);
  EXPECT_FALSE(Contient(cb->Trace(), ">> STARTTLS"));

  TSmtpSinkEssai sink;  // AUTH PLAIN LOGIN only
  cfg = Config(sink.Port(), false, true);
  cfg.GenreAuthentification = gasOAuth;
  cb = Envoyer(cfg, {}, true, &appris);
  EXPECT_TRUE(appris.AvecAuthentification);
  EXPECT_EQ(appris.GenreAuthentification, gasIdentifiantMotDePasse);
}

// A server offering only LOGIN and PLAIN to an OAuth account: the cycle cannot be built,
// the connection is cut without QUIT.
TEST(ClientSmtpSink, MecanismeIndisponible)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink;
  const auto cb = Envoyer(AvecJeton(Config(sink.Port(), false, true), "jeton@exemple.test", "jeton-x"),
                          {Courrier("oauth", {"bob@dest.test"})});
  EXPECT_EQ(cb->Resultats(),
            (std::vector<std::string>{"E:Le serveur SMTP ne supporte pas la méthode d'authentification choisie.", "F:oauth:"}));
  EXPECT_FALSE(Contient(cb->Trace(), ">> QUIT"));
}

TEST(ClientSmtpConstruction, ParametresIncompletsNomInconnuEtConnexionRefusee)
{
  // Nothing listens: the connection's error, then the mail.
  const auto refuse = Envoyer(Config(PortLibreEssai(), false, true), {Courrier("refuse", {"bob@dest.test"})});
  const auto r = refuse->Resultats();
  ASSERT_EQ(r.size(), 2u) << ::testing::PrintToString(r);
  EXPECT_EQ(r[0].rfind("E:Erreur de connexion", 0), 0u) << r[0];
  EXPECT_EQ(r[1], "F:refuse:");

  auto cb = NouveauRef<TCallBackEssai>(TypeCourriersSmtp{});
  TypeConfigSmtp vide;
  EXPECT_THROW(TClientSmtp(vide, cb.get(), false), Exception);
  auto cfg = Config(25, false, true);
  cfg.NomServeur = "nom-inconnu.invalid";
  try
  {
    TClientSmtp client(cfg, cb.get(), false);
    ADD_FAILURE() << "an unknown name was resolved";
  }
  catch (const Exception& e)
  {
    EXPECT_TRUE(Contient(e.Message(), "Échec de la résolution DNS du nom \"nom-inconnu.invalid\"")) << e.Message();
  }
}
}  // namespace client_smtp_test

namespace client_smtp_script_test
{
using namespace essai_smtp;

using TypeScript = std::vector<std::pair<std::string, std::string>>;

// After STARTTLS: the certificate and key the server shows, and its script inside TLS.
struct TTlsScripte
{
  std::string Certificat, Cle;
  TypeScript Reponses;
};

// A loopback server that plays a script: its greeting, then for each line received the
// reply of the first prefix that matches; the data of DATA run to their final dot. It
// keeps every read, to show which lines left in one write. With ATls, a "220" reply to
// STARTTLS switches the connection to TLS and to the script inside it; the reads inside
// TLS are kept apart. With ASourdApresData, it reads nothing more once it has answered DATA
// and keeps the connection open until it goes.
class TServeurScripte
{
public:
  TServeurScripte(std::string AAccueil, TypeScript AReponses, bool AFermerApresQuit = true, const TTlsScripte* ATls = nullptr,
                  bool ASourdApresData = false)
      : FAccueil(std::move(AAccueil)), FReponses(std::move(AReponses)), FFermerApresQuit(AFermerApresQuit),
        FTls(ATls ? std::make_unique<TTlsScripte>(*ATls) : nullptr), FSourdApresData(ASourdApresData)
  {
    FEcoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A deaf server's socket holds little, so that the client's bytes stop leaving soon.
    const int petit = 65536;
    if (FSourdApresData) ::setsockopt(FEcoute, SOL_SOCKET, SO_RCVBUF, &petit, sizeof petit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(FEcoute, reinterpret_cast<sockaddr*>(&a), &l);
    FPort = ntohs(a.sin_port);
    ::listen(FEcoute, 1);
    FFil = std::thread([this] { Servir(); });
  }
  ~TServeurScripte()
  {
    FArret = true;
    ::shutdown(FEcoute, SHUT_RDWR);
    ::close(FEcoute);
    FFil.join();
  }
  std::uint16_t Port() const { return FPort; }
  // Every read, in order (valid once the client is done).
  std::vector<std::string> Lectures() const { return FLectures; }
  // Inside TLS: whether the handshake completed, and every read.
  bool TlsEtabli() const { return FTlsEtabli; }
  std::vector<std::string> LecturesTls() const { return FLecturesTls; }

private:
  void Servir()
  {
    const int s = ::accept(FEcoute, nullptr, nullptr);
    if (s < 0) return;
    SSL_CTX* contexte = nullptr;
    SSL* ssl = nullptr;
    auto ecrire = [&](const std::string& t) {
      return ssl ? SSL_write(ssl, t.data(), static_cast<int>(t.size())) > 0 : ::send(s, t.data(), t.size(), MSG_NOSIGNAL) >= 0;
    };
    ecrire(FAccueil);
    const TypeScript* script = &FReponses;
    std::string tampon;
    bool donnees = false;
    char b[4096];
    // Not a wait: the script server's own serving loop.
    while (true)
    {
      ssize_t n = 0;
      if (ssl)
        n = SSL_read(ssl, b, sizeof b);  // bounded by the socket's receive time-out
      else
      {
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 3000) <= 0) break;
        n = ::recv(s, b, sizeof b, 0);
      }
      if (n <= 0) break;
      (ssl ? FLecturesTls : FLectures).emplace_back(b, static_cast<std::size_t>(n));
      tampon.append(b, static_cast<std::size_t>(n));
      bool quit = false, basculer = false;
      for (std::size_t fin; !basculer && (fin = tampon.find(donnees ? "\r\n.\r\n" : "\r\n")) != std::string::npos;)
      {
        const std::string ligne = tampon.substr(0, fin);
        tampon.erase(0, fin + (donnees ? 5 : 2));
        if (donnees)
        {
          donnees = false;
          ecrire("250 2.0.0 Ok: queued\r\n");
          continue;
        }
        for (const auto& [prefixe, reponse] : *script)
          if (ligne.rfind(prefixe, 0) == 0)
          {
            ecrire(reponse);
            basculer = FTls && !ssl && ligne == "STARTTLS" && reponse.rfind("220", 0) == 0;
            break;
          }
        donnees = ligne == "DATA";
        quit = quit || ligne == "QUIT";
      }
      if (donnees && FSourdApresData)
      {
        // Not a wait: the deaf server holds the connection until the test ends it.
        while (!FArret) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        break;
      }
      if (basculer)
      {
        const timeval delai{3, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &delai, sizeof delai);
        contexte = SSL_CTX_new(TLS_server_method());
        if (!contexte || SSL_CTX_use_certificate_chain_file(contexte, FTls->Certificat.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(contexte, FTls->Cle.c_str(), SSL_FILETYPE_PEM) != 1)
          break;
        ssl = SSL_new(contexte);
        if (!ssl || SSL_set_fd(ssl, s) != 1 || SSL_accept(ssl) != 1) break;
        FTlsEtabli = true;
        script = &FTls->Reponses;
        tampon.clear();
        continue;
      }
      if (quit && FFermerApresQuit) break;
    }
    if (ssl) SSL_free(ssl);
    if (contexte) SSL_CTX_free(contexte);
    ::close(s);
  }

  std::string FAccueil;
  TypeScript FReponses;
  bool FFermerApresQuit;
  std::unique_ptr<TTlsScripte> FTls;
  bool FSourdApresData;
  std::atomic<bool> FArret{false};
  bool FTlsEtabli = false;
  std::vector<std::string> FLecturesTls;
  int FEcoute = -1;
  std::uint16_t FPort = 0;
  std::vector<std::string> FLectures;
  std::thread FFil;
};

const std::vector<std::pair<std::string, std::string>> ReponsesCourantes{
    {"MAIL FROM", "250 2.1.0 Ok\r\n"}, {"RCPT TO", "250 2.1.5 Ok\r\n"}, {"DATA", "354 Go\r\n"},
    {"RSET", "250 Ok\r\n"},            {"QUIT", "221 Bye\r\n"}};

std::vector<std::pair<std::string, std::string>> Avec(std::vector<std::pair<std::string, std::string>> AAvant)
{
  AAvant.insert(AAvant.end(), ReponsesCourantes.begin(), ReponsesCourantes.end());
  return AAvant;
}

bool Contient(const std::string& ATexte, const std::string& AMorceau) { return ATexte.find(AMorceau) != std::string::npos; }

// A proxy's greeting is skipped; AUTH written both ways adds up and PLAIN is chosen; a
// capability in lower case is not one: MAIL FROM and RCPT TO go one at a time.
TEST(ClientSmtpScript, AccueilProxyFormesAuthEtCasse)
{
  TServeurScripte srv("220 Proxy filtrant pret\r\n220 mx.exemple.test ESMTP\r\n",
                      Avec({{"EHLO", "250-mx\r\n250-AUTH=LOGIN\r\n250-AUTH PLAIN LOGIN\r\n250 pipelining\r\n"},
                            {"AUTH PLAIN", "235 Ok\r\n"}}));
  const auto cb = Envoyer(AvecMotDePasse(Config(srv.Port(), false, true), "alice@exemple.test", "secret-1"),
                          {Courrier("s-1", {"b@d.test", "c@d.test"})});
  EXPECT_EQ(cb->Resultats(), std::vector<std::string>{"S:s-1"}) << cb->Trace();
  const auto l = srv.Lectures();
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0].rfind("EHLO ", 0), 0u);
  EXPECT_EQ(l[1].rfind("AUTH PLAIN ", 0), 0u);
  EXPECT_EQ(l[2], "MAIL FROM: <alice@exemple.test>\r\n");
  EXPECT_EQ(l[3], "RCPT TO: <b@d.test>\r\n");
  VerifierSansSecret(cb->Trace(), {"secret-1"});
}

// PIPELINING and LOGIN alone: the three lines of LOGIN leave in one write and the replies
// are matched in order; MAIL FROM and both RCPT TO in one write too.
TEST(ClientSmtpScript, LoginEnPipeline)
{
  TServeurScripte srv("220 mx ESMTP\r\n", Avec({{"EHLO", "250-mx\r\n250-PIPELINING\r\n250 AUTH LOGIN\r\n"},
                                                 {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                                                 {"YWxpY2VAZXhlbXBsZS50ZXN0", "334 UGFzc3dvcmQ6\r\n"},
                                                 {"c+lzYW1l", "235 Ok\r\n"}}));
  const auto cb = Envoyer(AvecMotDePasse(Config(srv.Port(), false, true), "alice@exemple.test", "s\xC3\xA9same"),
                          {Courrier("p-1", {"b@d.test", "c@d.test"})});
  const auto l = srv.Lectures();
  ASSERT_GE(l.size(), 2u) << cb->Trace();
  // "sésame" in Windows-1252 is 73 E9 73 61 6D 65.
  EXPECT_EQ(l[1], "AUTH LOGIN\r\nYWxpY2VAZXhlbXBsZS50ZXN0\r\nc+lzYW1l\r\n");
  EXPECT_EQ(cb->Resultats(), std::vector<std::string>{"S:p-1"}) << cb->Trace();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[2], "MAIL FROM: <alice@exemple.test>\r\nRCPT TO: <b@d.test>\r\nRCPT TO: <c@d.test>\r\n");
  VerifierSansSecret(cb->Trace(), {"s\xC3\xA9same", "s\xE9same"});
}

// A server that keeps the connection after 221: the connection ends a second after QUIT,
// the time-out only traced.
TEST(ClientSmtpScript, ServeurQuiNeFermePas)
{
  TServeurScripte srv("220 mx ESMTP\r\n", Avec({{"EHLO", "250-mx\r\n250 AUTH PLAIN\r\n"}, {"AUTH PLAIN", "235 Ok\r\n"}}),
                      false);
  const auto t0 = std::chrono::steady_clock::now();
  const auto cb = Envoyer(AvecMotDePasse(Config(srv.Port(), false, true), "alice@exemple.test", "secret-2"),
                          {Courrier("q-1", {"b@d.test"})});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  EXPECT_EQ(cb->Resultats(), std::vector<std::string>{"S:q-1"}) << cb->Trace();
  EXPECT_TRUE(Contient(cb->Trace(), ">> AUTH PLAIN ********"));
  EXPECT_TRUE(Contient(cb->Trace(), "Délai d'attente dépassé, le serveur SMTP n'a pas répondu."));
}

// A server that stops reading in the middle of a mail's data: the bytes that no longer
// leave are silence too, and the time-out ends the connection.
TEST(ClientSmtpScript, ServeurQuiNeLitPlusExpire)
{
  TServeurScripte srv("220 mx ESMTP\r\n", Avec({{"EHLO", "250 mx\r\n"}}), true, nullptr, true);
  auto cfg = Config(srv.Port(), false, true);
  cfg.TimeOut = 300;
  // More than the client's socket buffer and the server's small one hold.
  const std::string corps(6 * 1024 * 1024, 'x');
  const auto t0 = std::chrono::steady_clock::now();
  const auto cb = Envoyer(cfg, {Courrier("gros-1", {"b@d.test"}, corps + "\r\n")});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  EXPECT_EQ(cb->Resultats(), (std::vector<std::string>{"E:Délai d'attente dépassé, le serveur SMTP n'a pas répondu.", "F:gros-1:"}))
      << cb->Trace().substr(0, 2000);
}

// A server whose reply never ends its line: the client stops reading past its bound instead
// of holding all the server writes, and the mail fails.
TEST(ClientSmtpScript, LigneDeReponseSansFinCoupee)
{
  TServeurScripte srv("220 " + std::string(LONGUEUR_MAX_LIGNE_REPONSE_SMTP + 4096, 'x'), Avec({{"EHLO", "250 mx\r\n"}}));
  const auto t0 = std::chrono::steady_clock::now();
  const auto cb = Envoyer(Config(srv.Port(), false, true), {Courrier("l-1", {"b@d.test"})});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
  EXPECT_EQ(cb->Resultats(),
            (std::vector<std::string>{"E:" + Format(LoadResString(ClientSmtp_RS_LigneTropLongue_D),
                                                    {static_cast<std::int64_t>(LONGUEUR_MAX_LIGNE_REPONSE_SMTP)}),
                                      "F:l-1:"}))
      << cb->Trace().substr(0, 2000);
  for (const auto& l : srv.Lectures()) EXPECT_EQ(l.find("EHLO"), std::string::npos) << l;
}

// No AUTH announced: no credentials are sent on a guess; the connection is cut and the
// mail fails.
TEST(ClientSmtpScript, SansAnnonceAuthRienEnvoye)
{
  TServeurScripte srv("220 mx ESMTP\r\n", Avec({{"EHLO", "250 mx\r\n"}, {"AUTH", "235 Ok\r\n"}}));
  const auto cb = Envoyer(AvecMotDePasse(Config(srv.Port(), false, true), "alice@exemple.test", "secret-3"),
                          {Courrier("n-1", {"b@d.test"})});
  EXPECT_EQ(cb->Resultats(),
            (std::vector<std::string>{"E:Le serveur SMTP ne supporte pas la méthode d'authentification choisie.", "F:n-1:"}))
      << cb->Trace();
  for (const auto& l : srv.Lectures()) EXPECT_EQ(l.find("AUTH"), std::string::npos) << l;
}

// The script of a server with STARTTLS before TLS: PIPELINING and PLAIN announced there.
TypeScript AvantTls(const std::string& AReponseStartTls)
{
  return Avec({{"EHLO", "250-mx\r\n250-PIPELINING\r\n250-AUTH PLAIN LOGIN\r\n250 STARTTLS\r\n"},
               {"STARTTLS", AReponseStartTls}});
}

// Inside TLS only LOGIN is announced, and no PIPELINING: what was said in clear before
// (which anyone on the way may have written) no longer counts.
TEST(ClientSmtpScript, CapacitesReluesApresStartTls)
{
  KV_SERVEURS_MAIL(postfix);
  const TTlsScripte tls{postfix->Dossier() + "/serveur.pem", postfix->Dossier() + "/serveur.key",
                        Avec({{"EHLO", "250-mx\r\n250 AUTH LOGIN\r\n"},
                              {"AUTH LOGIN", "334 VXNlcm5hbWU6\r\n"},
                              {"YWxpY2VAZXhlbXBsZS50ZXN0", "334 UGFzc3dvcmQ6\r\n"},
                              {"c2VjcmV0LTQ=", "235 Ok\r\n"},
                              {"AUTH PLAIN", "235 Ok\r\n"}})};
  TServeurScripte srv("220 mx ESMTP\r\n", AvantTls("220 2.0.0 Ready to start TLS\r\n"), true, &tls);
  const auto cb = Envoyer(AvecMotDePasse(Config(srv.Port()), "alice@exemple.test", "secret-4"),
                          {Courrier("t-1", {"b@d.test", "c@d.test"})});
  EXPECT_EQ(cb->Resultats(), std::vector<std::string>{"S:t-1"}) << cb->Trace();
  EXPECT_TRUE(srv.TlsEtabli());
  const auto l = srv.LecturesTls();
  ASSERT_GE(l.size(), 5u) << cb->Trace();
  EXPECT_EQ(l[0].rfind("EHLO ", 0), 0u);
  EXPECT_EQ(l[1], "AUTH LOGIN\r\n");
  EXPECT_EQ(l[4], "MAIL FROM: <alice@exemple.test>\r\n");
  for (const auto& lecture : l) EXPECT_EQ(lecture.find("AUTH PLAIN"), std::string::npos) << lecture;
}

// Clear bytes after the "220" of STARTTLS, in the same write: the connection is cut before
// any TLS, nothing else is sent, and the mail fails.
TEST(ClientSmtpScript, DonneesApres220DeStartTlsCoupent)
{
  KV_SERVEURS_MAIL(postfix);
  const TTlsScripte tls{postfix->Dossier() + "/serveur.pem", postfix->Dossier() + "/serveur.key",
                        Avec({{"EHLO", "250-mx\r\n250 AUTH PLAIN\r\n"}, {"AUTH PLAIN", "235 Ok\r\n"}})};
  for (const char* ajout : {"250 AUTH PLAIN\r\n", "250-AUTH"})
  {
    SCOPED_TRACE(ajout);
    TServeurScripte srv("220 mx ESMTP\r\n", AvantTls(std::string("220 2.0.0 Ready to start TLS\r\n") + ajout), true, &tls);
    const auto cb = Envoyer(AvecMotDePasse(Config(srv.Port()), "alice@exemple.test", "secret-5"),
                            {Courrier("i-1", {"b@d.test"})});
    EXPECT_EQ(cb->Resultats(), (std::vector<std::string>{"E:" + LoadResString(ClientSmtp_RS_DonneesAvantTLS), "F:i-1:"}))
        << cb->Trace();
    EXPECT_FALSE(srv.TlsEtabli());
    EXPECT_TRUE(srv.LecturesTls().empty());
    EXPECT_FALSE(Contient(cb->Trace(), ">> QUIT"));
  }
}
}  // namespace client_smtp_script_test
