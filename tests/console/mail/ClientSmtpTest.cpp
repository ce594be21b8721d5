// The SMTP client against real servers on loopback (Postfix with Dovecot SASL, smtp-sink,
// a listener that says nothing), and its text forms.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/mail/ClientSmtp.h"
#include "framework/core/Exceptions.h"
#include "tests/console/mail/EssaiSmtp.h"

namespace client_smtp_test
{
using namespace essai_smtp;

// Plain substring test, case sensitive; an empty AMorceau is found in any text.
bool Contient(const std::string& ATexte, const std::string& AMorceau) { return ATexte.find(AMorceau) != std::string::npos; }

TEST(ClientSmtpFormes, TraceTransparenceAdressesEtLignes)
{
  // The trace writes each CRLF as a visible <cr><lf>. Between two commands the real line break is
  // kept after the mark, at the very end it is dropped: "EHLO x\r\n" gives "EHLO x<cr><lf>" with
  // nothing behind it. Text without a CRLF comes back unchanged.
  struct
  {
    const char* Texte;
    const char* Trace;
  } traces[] = {{"EHLO x\r\n", "EHLO x<cr><lf>"},
                {"MAIL FROM: <a@b>\r\nRCPT TO: <c@d>\r\n", "MAIL FROM: <a@b><cr><lf>\r\nRCPT TO: <c@d><cr><lf>"},
                {"sans fin", "sans fin"}};
  for (const auto& t : traces) EXPECT_EQ(TClientSmtp::FormeTrace(t.Texte), t.Trace);

  // Each line that starts with a dot gets one more, then the closing ".\r\n" is appended. In the
  // third row "..deux" becomes "...deux" and the lone "." becomes "..", which keeps the server
  // from taking it for the end of the data. A line starts at the beginning of the text or after
  // CRLF only: the dot after a bare LF in the last row stays single.
  struct
  {
    const char* Donnees;
    const char* Envoyees;
  } donnees[] = {{"a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n.\r\n"},
                 {".debut\r\n", "..debut\r\n.\r\n"},
                 {"x\r\n..deux\r\n.\r\n", "x\r\n...deux\r\n..\r\n.\r\n"},
                 {"pas\n.un saut CRLF\r\n", "pas\n.un saut CRLF\r\n.\r\n"}};
  for (const auto& d : donnees) EXPECT_EQ(TTacheEnvoiCourriers::DonneesTransparentes(d.Donnees), d.Envoyees);

  // Punycode alone, without the "xn--" prefix that FormeAdresse puts before it: the ASCII letters
  // "bcher", a hyphen, then "kva", which encodes where the ü goes.
  EXPECT_EQ(TClientSmtp::Punycode("bücher"), "bcher-kva");
  EXPECT_EQ(TClientSmtp::Punycode("münchen"), "mnchen-3ya");
  // With Utf8 true the address is only put between angle brackets. With false, the part before the
  // @ and each label of the domain are encoded separately, so "test" and "de" stay as they are,
  // and the encoded labels come out in lower case. The last row shows that the last @ starts the
  // domain: "x@a" is kept whole and only "münchen" is encoded.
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
  // An address without @ must throw; ADD_FAILURE is reached only if it did not. The message quotes
  // the address as given, accents included.
  try
  {
    TClientSmtp::FormeAdresse("élève", false);
    ADD_FAILURE() << "an address without @ was formed";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Adresse e-mail incorrecte \"élève\"");
  }

  // A reply goes on when its line starts with three digits followed at once by a hyphen. The
  // hyphen further along in "250 ok - fin" does not count, nor does one after "25a", where the
  // third character is no digit.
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
  // Nom labels the failures and also makes the mail's id, which is its subject too. Methode is the
  // mechanism expected both in the client's trace and in Postfix's log.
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
  // The same password and token accounts go to both kinds of port, so only the list the server
  // announces changes the mechanism: the password account ends with PLAIN on one and LOGIN on the
  // other, the token account with OAUTHBEARER or XOAUTH2.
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
    // The mails delivered for the earlier rows are still in the list, so each row counts from what
    // is there before it sends.
    const std::size_t avant = srv->Courriers().size();
    const std::string id = std::string("mecanisme-") + c.Nom;
    TypeConfigSmtp cfg = Config(c.Port, c.Implicite);
    cfg = c.OAuth ? AvecJeton(cfg, c.Utilisateur, c.Secret) : AvecMotDePasse(cfg, c.Utilisateur, c.Secret);
    const auto cb = Envoyer(cfg, {Courrier(id, {"bob@dest.test"}, "Bonjour.\r\n", c.Utilisateur)});
    // The callback notes "S:" and the id for a mail sent, "F:", the id and a text for a mail that
    // failed, and "E:" with a message for an error of the connection. The whole list is compared,
    // so an extra error would fail here.
    EXPECT_EQ(cb->Resultats(), std::vector<std::string>{"S:" + id}) << cb->Trace();
    const std::string trace = cb->Trace();
    EXPECT_TRUE(Contient(trace, "Info TLS : TLS 1.")) << trace;
    // With LOGIN the AUTH line ends right after the mechanism's name, hence the "<cr>" in the
    // search. For the others only the name is compared, as more may follow it on the line.
    EXPECT_TRUE(Contient(trace, std::string(">> AUTH ") + (std::string(c.Methode) == "LOGIN" ? "LOGIN<cr>" : c.Methode)));
    // STARTTLS must be in the trace exactly when TLS is not implicit; the equality checks both
    // directions.
    EXPECT_EQ(c.Implicite, !Contient(trace, ">> STARTTLS"));
    // The accented password is looked for in UTF-8 and in Windows-1252, where é is the single byte
    // E9, since a leak could take either form.
    VerifierSansSecret(trace, {c.Secret, "Clé-été", std::string("Cl\xE9-\xE9t\xE9")});
    const auto courriers = srv->AttendreCourriers(avant + 1);
    ASSERT_EQ(courriers.size(), avant + 1);
    EXPECT_TRUE(Contient(courriers.back().Contenu, "Subject: " + id));
    // Postfix's own log confirms the mechanism and the account as the server saw them,
    // independently of what the client wrote in its trace.
    EXPECT_TRUE(Contient(srv->JournalPostfix(), std::string("sasl_method=") + c.Methode + ", sasl_username=" + c.Utilisateur));
  }
}

// A refused login is an error of the connection: it is reported once with the server's reply, then
// each waiting mail fails with an empty text, as the reason has already been given.
TEST(ClientSmtpPostfix, MauvaisMotDePasseEchoueConnexionEtCourriers)
{
  KV_SERVEURS_MAIL(srv);
  const std::size_t avant = srv->Courriers().size();
  const auto cb = Envoyer(AvecMotDePasse(Config(srv->PortStartTls()), TServeurPostfixEssai::Utilisateur, "faux-mot"),
                          {Courrier("mdp-1", {"bob@dest.test"}), Courrier("mdp-2", {"bob@dest.test"})});
  const auto r = cb->Resultats();
  ASSERT_EQ(r.size(), 3u) << cb->Trace();
  // rfind with position 0 tests a prefix. 535 is the SMTP code for refused credentials; the
  // server's wording after it is not compared.
  EXPECT_EQ(r[0].rfind("E:Echec de l'échange avec le serveur de messagerie. Message du serveur :\r\n535 ", 0), 0u) << r[0];
  EXPECT_EQ(r[1], "F:mdp-1:");
  EXPECT_EQ(r[2], "F:mdp-2:");
  EXPECT_TRUE(Contient(cb->Trace(), ">> QUIT"));
  EXPECT_FALSE(Contient(cb->Trace(), "MAIL FROM"));
  VerifierSansSecret(cb->Trace(), {"faux-mot"});
  // Postfix delivers after the session has ended, so a mail accepted by mistake would need a
  // moment to appear. Without the pause the count could match too early.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(srv->Courriers().size(), avant);
}

// Encryption on and no STARTTLS offered: QUIT before AUTH and MAIL. Only a configuration
// without encryption sends there, in clear.
TEST(ClientSmtpPostfix, SansStartTlsRienEnClairSaufSansChiffrement)
{
  KV_SERVEURS_MAIL(srv);
  // The log grows through all sessions; this offset limits the later searches to what this test
  // adds.
  const std::size_t journal = srv->JournalPostfix().size();
  const std::size_t avant = srv->Courriers().size();
  auto cfg = AvecMotDePasse(Config(srv->PortSansStartTls()), TServeurPostfixEssai::Utilisateur, TServeurPostfixEssai::MotDePasse);
  const auto cb = Envoyer(cfg, {Courrier("clair-refuse", {"bob@dest.test"})});
  EXPECT_EQ(cb->Resultats(), (std::vector<std::string>{"E:" + LoadResString(ClientSmtp_RS_StartTlsNonPropose), "F:clair-refuse:"}));
  const std::string trace = cb->Trace();
  EXPECT_TRUE(Contient(trace, ">> QUIT")) << trace;
  EXPECT_FALSE(Contient(trace, ">> AUTH")) << trace;
  EXPECT_FALSE(Contient(trace, "MAIL FROM")) << trace;
  // The server saw EHLO and QUIT, nothing else.
  const auto attendre = [&](const std::string& AMorceau)
  {
    // Postfix writes its log on its own time: up to 100 tries of 20 ms, about two seconds. If the
    // text never comes, the log read so far is returned and the checks below show it.
    for (int i = 0; i < 100 && !Contient(srv->JournalPostfix().substr(journal), AMorceau); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return srv->JournalPostfix().substr(journal);
  };
  // The line that ends a session also counts its commands, so it has to be waited for before
  // anything can be said about what was not sent.
  const std::string vu = attendre("disconnect from");
  EXPECT_TRUE(Contient(vu, "ehlo=1 quit=1 commands=2")) << vu;
  EXPECT_FALSE(Contient(vu, "sasl_method")) << vu;

  // The port and the account stay the same; this flag alone makes the difference between refusing
  // and sending.
  cfg.SansChiffrement = true;
  const auto clair = Envoyer(cfg, {Courrier("clair-voulu", {"bob@dest.test"})});
  EXPECT_EQ(clair->Resultats(), std::vector<std::string>{"S:clair-voulu"}) << clair->Trace();
  // The count was taken before both attempts, so exactly one more mail also shows that
  // "clair-refuse" never arrived.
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
  // The mail's failure carries the server's reply; the "5" that ends the prefix means a permanent
  // refusal, and the rest of the code is left open.
  EXPECT_EQ(r[0].rfind("F:refus:Echec de l'échange avec le serveur de messagerie. Message du serveur :\r\n5", 0), 0u) << r[0];
  EXPECT_TRUE(Contient(r[0], "Destinataire refuse"));
  EXPECT_EQ(r[1], "S:points");
  EXPECT_EQ(r[2], "S:utf8");
  const std::string trace = cb->Trace();
  EXPECT_TRUE(Contient(trace, ">> RSET<cr><lf>")) << trace;
  // SMTPUTF8 goes on MAIL FROM only: Postfix refuses it on RCPT TO.
  EXPECT_TRUE(Contient(trace, "MAIL FROM: <alice@exemple.test> SMTPUTF8<cr><lf>\r\nRCPT TO: <élève@dest.test><cr><lf>")) << trace;
  const auto courriers = srv->AttendreCourriers(avant + 2);
  ASSERT_EQ(courriers.size(), avant + 2);
  // Postfix hands its delivery lines ending in LF alone.
  const std::string& points = courriers[avant].Contenu;
  // The body as it was before the client doubled the dots: the server takes the added ones off
  // again, so "...deux" on the wire is delivered as "..deux". The lone dot in the middle did not
  // cut the mail short.
  const std::string corpsLivre = ".debut\n.\n..deux\nfin\n";
  // The sizes are unsigned: with a shorter text the subtraction on the next line would wrap round
  // and substr would throw.
  ASSERT_GT(points.size(), corpsLivre.size());
  EXPECT_EQ(points.substr(points.size() - corpsLivre.size()), corpsLivre);
  EXPECT_EQ(courriers[avant + 1].Destinataires, std::vector<std::string>{"élève@dest.test"});
}

// No reply at all, and a reply that stops half-way: both end by the time-out.
TEST(ClientSmtpTimeOut, SilenceEtDemiReponse)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  // The second opening has a complete "220-" line, which announces more, then a line without CRLF.
  // The client has received bytes but no finished reply.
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
    // The duration covers the connection and both mails. The list above holds a single error, so
    // "lent-2" fails with the connection instead of waiting out a time-out of its own.
    EXPECT_LT(duree, std::chrono::seconds(4));
  }
}

TEST(ClientSmtpSink, InterruptionAuMilieuDUnLot)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink;
  // The callback asks for the interruption from inside the first success, while the client is
  // still working through the batch. The mail already sent stays a success; the other two fail
  // after the error that names the reason given, "essai".
  const auto cb = Envoyer(Config(sink.Port(), false, true),
                          {Courrier("i-1", {"bob@dest.test"}), Courrier("i-2", {"bob@dest.test"}), Courrier("i-3", {"bob@dest.test"})},
                          false, nullptr,
                          [](TClientSmtp& AClient, TCallBackEssai& ACb)
                          { ACb.SurSucces = [&AClient](const TypeCourrierSmtp&) { AClient.DemanderInterruption("essai"); }; });
  EXPECT_EQ(cb->Resultats(), (std::vector<std::string>{"S:i-1",
                                                       "E:L'envoi de courriers électroniques a été interrompu (essai)",
                                                       "F:i-2:", "F:i-3:"}))
      << cb->Trace();
  // An interruption still ends the session politely, unlike a missing mechanism, where no QUIT is
  // sent.
  EXPECT_TRUE(Contient(cb->Trace(), ">> QUIT"));
  // smtp-sink also dumps the interrupted transaction, without its data.
  std::size_t avecDonnees = 0;
  // Contient's bool adds 0 or 1, so this counts the transactions that hold a message. "i-1" is the
  // only one.
  for (const auto& t : sink.Transactions()) avecDonnees += Contient(t, "Subject: ");
  EXPECT_EQ(avecDonnees, 1u);
}

// HELO to a server without ESMTP when nothing asks for EHLO; smtp-sink's dump shows it.
TEST(ClientSmtpSink, HeloSansEsmtp)
{
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  // With "-e" smtp-sink does not announce ESMTP in its greeting, which is what makes the client
  // choose HELO.
  TSmtpSinkEssai sink({"-e"});
  const auto cb = Envoyer(Config(sink.Port(), false, true), {Courrier("helo", {"bob@dest.test"})});
  EXPECT_EQ(cb->Resultats(), std::vector<std::string>{"S:helo"}) << cb->Trace();
  EXPECT_TRUE(Contient(cb->Trace(), ">> HELO ")) << cb->Trace();
  const auto t = sink.AttendreTransactions(1);
  ASSERT_EQ(t.size(), 1u);
  // The space before SMTP matters: a session opened with EHLO would show "ESMTP" there and not
  // match.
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
  // No mail, discovery on, and a place for what is learned. Results stays empty on success, as
  // there is neither a mail nor an error to report.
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
  // OAuth is asked for again, but this server has no mechanism for it, so what is learned turns to
  // user name and password. On Postfix above the same request was kept.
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
  // A token account needs OAUTHBEARER or XOAUTH2, and neither is offered. The error comes once for
  // the connection and the mail then fails with an empty text.
  const auto cb = Envoyer(AvecJeton(Config(sink.Port(), false, true), "jeton@exemple.test", "jeton-x"),
                          {Courrier("oauth", {"bob@dest.test"})});
  EXPECT_EQ(cb->Resultats(),
            (std::vector<std::string>{"E:Le serveur SMTP ne supporte pas la méthode d'authentification choisie.", "F:oauth:"}));
  EXPECT_FALSE(Contient(cb->Trace(), ">> QUIT"));
}

// Three failures at different moments: a refused connection is reported through the callback,
// while an incomplete configuration and an unknown name make the constructor throw, so no client
// exists afterwards.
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
  // The port is never contacted: the name is resolved in the constructor, and ".invalid" is a
  // reserved domain that does not exist.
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
