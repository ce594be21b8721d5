// The SMTP settings test: the mail it composes, the settings it marks and completes, its
// refusals as results, and the real exchange against smtp-sink and Postfix, the mail read
// back by python3's email parser.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "console/mail/CourrierHtml.h"
#include "console/mail/EnvoiCourriersHtml.h"
#include "console/mail/EnvoiEMail.h"
#include "console/mail/ImplMethodeEnvoiEMailSmtpAsync.h"
#include "console/mail/MethodeSmtp.h"
#include "console/mail/TestParametresSMTP.h"
#include "framework/application/AttenteBoucleApplication.h"
#include "framework/application/ImplInformationApplication.h"
#include "framework/core/Resultat.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/console/mail/RelectureCourrierPython.h"
#include "tests/framework/mail/EssaiSmtp.h"

namespace test_parametres_smtp_test
{
using namespace essai_smtp;
using namespace relecture_courrier_python;

// Keeps what reaches it and reports each mail sent.
class TMethodeRetenue : public TMethodeSmtp
{
public:
  using TMethodeSmtp::TMethodeSmtp;
  // Kept after the sending, so a test can inspect the composed mails.
  TypeCourriersSmtp Recus;
  // Stands in for the SMTP exchange: it takes the batch from the callback, then reports success
  // for the mails in their order, so a test using it needs no server and sees no sending failure.
  void EnvoyerAvecCallBack(ICallBackClientSmtp* ACallBack) override
  {
    ACallBack->DemanderApprovisionement(Recus);
    for (const TypeCourrierSmtp& c : Recus) ACallBack->TraiterSuccesCourrierEnvoye(c);
  }
};

// Accepts any settings and keeps the last method built with the settings it was given, which shows
// what the tested class passed on after completing them.
class TConstructeurRetenu : public TConstructeurMethodeEnvoiEMail
{
public:
  bool Accepte(const TypeParametresSmtp&) override { return true; }
  TRef<IMethodeEnvoiEMail> Construire(const TypeParametresSmtp& AParametres) override
  {
    // The test and the caller share this one object, so the mails the caller sends show up in
    // Methode->Recus.
    Methode = NouveauRef<TMethodeRetenue>(AParametres);
    Parametres = AParametres;
    return TRef<IMethodeEnvoiEMail>(Methode.get());
  }
  TRef<TMethodeRetenue> Methode;
  TypeParametresSmtp Parametres;
};

TRef<IInformationApplication> Information()
{
  // The temporary reference lives until the end of the full expression, so the interface reference
  // is taken while the object is still held.
  return TRef<IInformationApplication>(NouveauRef<TInformationApplication>("CONSORAL", PKV_MIRELTO, GAI_AdminZororo,
                                                                           TypeVersion{2026, 1, 0, 7}, win64, FRANCE,
                                                                           SEN_Aucune)
                                           .get());
}

// Makes settings with a single sender account. The account's Confirmes keeps its default, and a
// test that needs it confirmed without going through Tester has to set it.
TypeParametresSmtp Parametres(const std::string& ANom, const std::string& AAdresse, const TypeConfigSmtp& AConfig)
{
  TypeParametresSmtp p;
  TypeInfoExpediteurSmtp compte;
  compte.NomEtAdresse = TypeNomEtAdresseEMail::Create(ANom, AAdresse);
  p.ComptesExpediteur.AjouterInfoExpediteur(compte);
  p.ConfigSmtp = AConfig;
  return p;
}

// Only the machine name is lowered, accented letters included ("Poste-ÉLÈVE" gives "poste-élève");
// the product keeps its capital.
TEST(TestParametresSMTP, ObjetAvecLeNomDuPosteEnMinuscules)
{
  struct Cas
  {
    const char* Machine;
    const char* Objet;
  } cas[] = {{"POSTE-12.ECOLE.LAN", "Test d'envoi d'e-mail (poste-12.ecole.lan, Produit 2026)"},
             {"pc01", "Test d'envoi d'e-mail (pc01, Produit 2026)"},
             {"Poste-ÉLÈVE", "Test d'envoi d'e-mail (poste-élève, Produit 2026)"}};
  for (const Cas& c : cas) EXPECT_EQ(TTestParametresSMTP::Objet(c.Machine, "Produit 2026"), c.Objet) << c.Machine;
  // The whole document is compared, line ends and indentation included, so any change of layout in
  // the template fails here. The argument ends up in the title.
  EXPECT_EQ(TTestParametresSMTP::ContenuHtml("Objet"),
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n  <head>\r\n    <meta "
            "http-equiv=\"Content-Type\"\r\n          content=\"text/html; charset=us-ascii\">\r\n    "
            "<title>Objet</title>\r\n  </head>\r\n  <body>\r\n    <p>Ceci est un test.</p>\r\n  </body>\r\n</html>");
}

// Settings not confirmed are tested as confirmed; the one recipient is the sender, direct.
TEST(TestParametresSMTP, ExpediteurSeulDestinataireEtParametresConfirmes)
{
  const auto constructeur = NouveauRef<TConstructeurRetenu>();
  const auto gestionnaire = NouveauRef<TGestionnaireMethodeEnvoiEMail>(
      NouveauRef<TInstanciateurConvertisseurStandard>().get(), NouveauRef<TInstanciateurProtectionEnvoi>().get());
  gestionnaire->AjouterConstructeur(constructeur.get());
  TypeConfigSmtp config = Config(25);
  config.Confirmes = false;
  // The machine name is injected in mixed case, which makes the subject independent of the
  // computer running the test; it is expected in lower case further down.
  TTestParametresSMTP test(Information().get(), [] { return std::string("Poste.Ecole.lan"); });
  test.SetParametresSmtp(Parametres("Ann Martin", "ann@exemple.test", config));
  test.SetGestionnaireMethodeEnvoiEMail(gestionnaire.get());
  TRef<IResultat> r = test.Tester(nullptr);
  EXPECT_EQ(r->GetMessage(), "Envoi d'e-mails : 1\r\n\r\nL'envoi s'est bien déroulé.");
  EXPECT_TRUE(constructeur->Parametres.ConfigSmtp.Confirmes);
  EXPECT_TRUE(constructeur->Parametres.GetInfoExpediteur().Confirmes);
  // These two are ASSERT because the lines after them dereference the method and take the first
  // mail.
  ASSERT_TRUE(constructeur->Methode);
  ASSERT_EQ(constructeur->Methode->Recus.size(), 1u);
  const TypeCourrierSmtp& c = constructeur->Methode->Recus[0];
  EXPECT_EQ(TousLesDestinataires(c.Destinataires), (std::vector<std::string>{"\"Ann Martin\" <ann@exemple.test>"}));
  // With one recipient in all and one in the direct group, no other group can hold any.
  EXPECT_EQ(c.Destinataires[gdeDirect].size(), 1u);
  EXPECT_EQ(c.Expediteur.Adresse, "ann@exemple.test");
  // Only the beginning is compared, since the product's version label follows.
  EXPECT_TRUE(c.Objet.starts_with("Test d'envoi d'e-mail (poste.ecole.lan, ")) << c.Objet;
  EXPECT_NE(c.Donnees.find("<p>Ceci est un test.</p>"), std::string::npos);
}

// Refusals come back as results, never as exceptions.
TEST(TestParametresSMTP, RefusEnResultats)
{
  // The first two blocks share this manager and their order matters: the first needs it without a
  // builder, the second adds one.
  const auto gestionnaire = NouveauRef<TGestionnaireMethodeEnvoiEMail>(
      NouveauRef<TInstanciateurConvertisseurStandard>().get(), nullptr);
  const std::string incomplets = "Les paramètres d'envoi des e-mails sont incomplets.";
  {
    // No builder: no method.
    TTestParametresSMTP test(Information().get());
    test.SetParametresSmtp(Parametres("Ann", "ann@exemple.test", Config(25)));
    test.SetGestionnaireMethodeEnvoiEMail(gestionnaire.get());
    TRef<IResultat> r = test.Tester(nullptr);
    EXPECT_TRUE(r->EstErreur());
    EXPECT_EQ(r->GetMessage(), incomplets);
  }
  {
    // No sender account: the default one, with the address in use, goes into the list; it
    // has no name, so the settings stay incomplete.
    gestionnaire->AjouterConstructeur(NouveauRef<TConstructeurRetenu>().get());
    TypeParametresSmtp p;
    // Only the address in use is given and the list of accounts stays empty, so Tester has to
    // create the entry itself.
    p.ComptesExpediteur.CompteUtilise = "ann@exemple.test";
    p.ConfigSmtp = Config(25);
    TTestParametresSMTP test(Information().get());
    test.SetParametresSmtp(p);
    test.SetGestionnaireMethodeEnvoiEMail(gestionnaire.get());
    TRef<IResultat> r = test.Tester(nullptr);
    EXPECT_EQ(r->GetMessage(), incomplets);
    // Read back from the test object: Tester completes its own settings even when it then refuses
    // to send.
    ASSERT_EQ(test.ParametresSmtp().ComptesExpediteur.InfoExpediteurs.size(), 1u);
    EXPECT_EQ(test.ParametresSmtp().ComptesExpediteur.InfoExpediteurs[0].NomEtAdresse.Adresse, "ann@exemple.test");
    EXPECT_TRUE(test.ParametresSmtp().ComptesExpediteur.InfoExpediteurs[0].Confirmes);
  }
  {
    TTestParametresSMTP test(Information().get());
    test.SetParametresSmtp(Parametres("Ann", "ann@exemple.test", Config(25)));
    // The settings are the complete ones of the first block, but no manager was set; this gives
    // the same message as a missing builder or an unnamed sender.
    TRef<IResultat> r = test.Tester(nullptr);
    EXPECT_EQ(r->GetMessage(), incomplets) << "no manager";
  }
}

// The console's main loop and wait service, and its asynchronous SMTP method.
class TestParametresSMTPReel : public ::testing::Test
{
protected:
  // The loop is made the main one first, then the wait service is created and handed to the
  // builder of the asynchronous method.
  void SetUp() override
  {
    FBoucle = CreerBoucleAsio();
    DefinirBouclePrincipale(FBoucle.get());
    FAttente = NouveauRef<TAttenteBoucleApplication>();
    FGestionnaire = NouveauRef<TGestionnaireMethodeEnvoiEMail>(NouveauRef<TInstanciateurConvertisseurStandard>().get(),
                                                               NouveauRef<TInstanciateurProtectionEnvoi>().get());
    FGestionnaire->AjouterConstructeur(NouveauRef<TConstructeurMethodeSmtpAsync>(FAttente.get()).get());
  }
  void TearDown() override
  {
    // Undone in reverse: the manager, whose builder received the wait service, goes first, then
    // the service. The main loop was set as a raw pointer and is cleared while FBoucle still owns
    // the loop, which is destroyed with the fixture.
    FGestionnaire = nullptr;
    FAttente = nullptr;
    DefinirBouclePrincipale(nullptr);
  }

  // Runs one complete test on a new object. The accented machine name forces the subject to be
  // encoded.
  TRef<IResultat> Tester(const TypeParametresSmtp& AParametres)
  {
    TTestParametresSMTP test(Information().get(), [] { return std::string("Poste-ÉLÈVE.ecole.lan"); });
    test.SetParametresSmtp(AParametres);
    test.SetGestionnaireMethodeEnvoiEMail(FGestionnaire.get());
    return test.Tester(nullptr);
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  TRef<IAttente> FAttente;
  TRef<TGestionnaireMethodeEnvoiEMail> FGestionnaire;
};

TEST_F(TestParametresSMTPReel, CourrierRecuEtRelu)
{
  // Without the mail servers the test is skipped, with the reason shown, and does not fail.
  if (const std::string r = RaisonServeursMailIndisponibles(); !r.empty()) GTEST_SKIP() << r;
  TSmtpSinkEssai sink;
  TRef<IResultat> r = Tester(Parametres("Ann Martin", "ann@exemple.test", Config(sink.Port(), false, true)));
  EXPECT_EQ(r->GetMessage(), "Envoi d'e-mails : 1\r\n\r\nL'envoi s'est bien déroulé.");
  EXPECT_FALSE(r->EstErreur());
  const std::vector<std::string> recus = sink.AttendreTransactions(1);
  ASSERT_EQ(recus.size(), 1u);
  // The mail data is taken out of the sink's record and read by Python's parser, so the composed
  // mail is judged by a reader independent of the code that wrote it.
  const auto lu = LireParPython(DonneesSmtpSink(recus[0]));
  EXPECT_EQ(lu.at("defauts"), "0") << recus[0];
  EXPECT_EQ(lu.at("type"), "text/html");
  // The HTML is the mail itself, not a part inside a multipart container.
  EXPECT_EQ(lu.at("multipart"), "False");
  EXPECT_EQ(lu.at("parties"), "text/html");
  const TRef<IInformationApplication> information = Information();
  EXPECT_EQ(lu.at("sujet"), "Test d'envoi d'e-mail (poste-élève.ecole.lan, " + information->LibelleVersion(4, 0) + ")")
      << recus[0];
  // The parser returns the subject decoded, so the encoding is checked on the raw text. In the Q
  // encoding, "(" is =28, "é" is its UTF-8 bytes =C3=A9 and "è" is =C3=A8.
  EXPECT_NE(recus[0].find("=?utf-8?Q?=28poste-=C3=A9l=C3=A8ve"), std::string::npos) << "encoded: " << recus[0];
  EXPECT_EQ(lu.at("a"), "Ann Martin|ann@exemple.test");
  // regex_match has to cover the whole identifier: 17 digits, a 0, a dot, the product name, then
  // "@" and at least one character before ">".
  EXPECT_TRUE(std::regex_match(lu.at("id"), std::regex("<[0-9]{17}0\\." + information->NomProduit() + "@.+>")))
      << lu.at("id");
  EXPECT_NE(lu.at("html").find("<p>Ceci est un test.</p>"), std::string::npos) << lu.at("html");
}

// A refused login fails the test mail, its error kept; without any mail (a settings check
// by an empty batch) it still reads as the failure it is.
TEST_F(TestParametresSMTPReel, AuthentificationRefusee)
{
  KV_SERVEURS_MAIL(postfix);
  // The user exists on the server and only the password is wrong, so the exchange gets as far as
  // the login and is refused there.
  const TypeParametresSmtp p =
      Parametres("Alice", TServeurPostfixEssai::Utilisateur,
                 AvecMotDePasse(Config(postfix->PortStartTls()), TServeurPostfixEssai::Utilisateur, "faux"));
  TRef<IResultat> r = Tester(p);
  EXPECT_TRUE(r->EstErreur());
  EXPECT_NE(r->GetMessage().find("Des e-mails n'ont pas pu être envoyés : 1/1"), std::string::npos) << r->GetMessage();
  // 535 is the SMTP reply for refused credentials. It is looked for in the text of all the
  // results, as the main message only gives the count.
  EXPECT_NE(TexteResultats(r.get(), false, "\n").find("535"), std::string::npos) << TexteResultats(r.get(), false, "\n");

  TypeParametresSmtp confirmes = p.Dupliquer();
  // This is a copy, so the confirmed account has to be put back into the list to take effect.
  // Tester confirms the settings itself, but EnvoyerTout is called directly here.
  TypeInfoExpediteurSmtp compte = confirmes.GetInfoExpediteur();
  compte.Confirmes = true;
  confirmes.ComptesExpediteur.AjouterInfoExpediteur(compte);
  TEnvoiCourriersHtml envoi("Produit", "Produit 1", false);
  // No mail was added to envoi, so the batch is empty and only the connection and the login can
  // fail.
  r = envoi.EnvoyerTout(FGestionnaire->CreerParametresEmail(confirmes), true, nullptr, true, nullptr);
  EXPECT_TRUE(r->EstErreur());
  const std::string message = r->GetMessage();
  EXPECT_TRUE(message.starts_with("Envoi d'e-mails : 0\r\n\r\n")) << message;
  // No mail has failed, since there was none, but the success sentence must still be missing.
  EXPECT_EQ(message.find("L'envoi s'est bien déroulé."), std::string::npos) << message;
  // With no mail to carry the error, the server's code has to appear in the message itself.
  EXPECT_NE(message.find("535"), std::string::npos) << message;
}
}  // namespace test_parametres_smtp_test
