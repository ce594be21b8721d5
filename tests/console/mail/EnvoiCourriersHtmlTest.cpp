// The sending methods: the result's report, the SMTP method's callback, the guard of the
// maker's accounts, the manager and its builders, the standard converter and the batch
// sender, with a scripted SMTP method standing for the exchange (the real one runs in
// the settings test's tests).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "console/mail/CourrierHtml.h"
#include "console/mail/EnvoiCourriersHtml.h"
#include "console/mail/EnvoiEMail.h"
#include "console/mail/ImplResultatEnvoiCourriersHtml.h"
#include "console/mail/MethodeSmtp.h"
#include "framework/core/CustomTraceur.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Resultat.h"

namespace envoi_courriers_html_test
{
TypeNomEtAdresseEMail NA(const std::string& ANom, const std::string& AAdresse)
{
  return TypeNomEtAdresseEMail::Create(ANom, AAdresse);
}

// One confirmed account and a confirmed local server. Nothing connects to port 25 here, because
// the scripted method below replaces the exchange.
TypeParametresSmtp Parametres(const std::string& ANom, const std::string& AAdresse)
{
  TypeParametresSmtp p;
  TypeInfoExpediteurSmtp compte;
  compte.NomEtAdresse = NA(ANom, AAdresse);
  compte.Confirmes = true;
  p.ComptesExpediteur.AjouterInfoExpediteur(compte);
  p.ConfigSmtp.NomServeur = "localhost";
  p.ConfigSmtp.PortTcpServeur = 25;
  p.ConfigSmtp.Confirmes = true;
  return p;
}

// The SMTP method with the exchange scripted: a connection error first when asked, then
// each mail refused when its first recipient is in Refuses, sent otherwise.
class TMethodeSmtpScriptee : public TMethodeSmtp
{
public:
  using TMethodeSmtp::TMethodeSmtp;
  // Compared with the address of a mail's first direct recipient only. A mail whose second
  // recipient is listed here still counts as sent.
  std::vector<std::string> Refuses;
  std::string ErreurConnexion;
  // Has an effect only together with a non-empty ErreurConnexion; each mail then fails with an
  // empty message.
  bool AbandonnerSurErreur = false;
  TypeCourriersSmtp Recus;
  // Counts exchanges, not mails: a settings test with no mail still adds one.
  int Envois = 0;

  // Drives the callback in a fixed order: ask for the mails, report the connection error if there
  // is one, then give exactly one outcome per mail. The totals in the report rest on that single
  // outcome.
  void EnvoyerAvecCallBack(ICallBackClientSmtp* ACallBack) override
  {
    ++Envois;
    TypeCourriersSmtp courriers;
    ACallBack->DemanderApprovisionement(courriers);
    TypeCourriersSmtp encore;
    // The second request starts from an empty list, so whatever it held afterwards would be a mail
    // handed out twice.
    ACallBack->DemanderApprovisionement(encore);
    EXPECT_TRUE(encore.empty()) << "the mails are given once";
    Recus = courriers;
    if (!ErreurConnexion.empty()) ACallBack->TraiterErreur(ErreurConnexion);
    for (const TypeCourrierSmtp& c : courriers)
    {
      // The empty check comes first because index 0 of an empty list is undefined. A mail without
      // direct recipients gets "" and is sent unless Refuses holds "".
      const std::string premier = c.Destinataires[gdeDirect].empty() ? "" : c.Destinataires[gdeDirect][0].Adresse;
      // Tested before Refuses, so a lost connection wins over a refusal. The empty message is what
      // sets an abandoned mail apart from one the server turned down with a 550 answer.
      if (AbandonnerSurErreur && !ErreurConnexion.empty())
        ACallBack->TraiterEchecCourrierEnvoye("", c);
      else if (std::find(Refuses.begin(), Refuses.end(), premier) != Refuses.end())
        ACallBack->TraiterEchecCourrierEnvoye("550 5.1.1 Destinataire inconnu", c);
      else
        ACallBack->TraiterSuccesCourrierEnvoye(c);
    }
  }
};

// A builder whose answer is fixed in advance. Derniere stays null until Construire runs, which
// lets a test prove that a builder was passed over.
class TConstructeurScripte : public TConstructeurMethodeEnvoiEMail
{
public:
  explicit TConstructeurScripte(bool AAccepte, std::string ANom = "") : FAccepte(AAccepte), Nom(std::move(ANom)) {}
  bool Accepte(const TypeParametresSmtp&) override { return FAccepte; }
  TRef<IMethodeEnvoiEMail> Construire(const TypeParametresSmtp& AParametres) override
  {
    Derniere = NouveauRef<TMethodeSmtpScriptee>(AParametres);
    // The caller's reference and Derniere designate the same object, so a test can compare
    // pointers and read what the method received.
    return TRef<IMethodeEnvoiEMail>(Derniere.get());
  }
  bool FAccepte;
  std::string Nom;
  TRef<TMethodeSmtpScriptee> Derniere;
};

// ACompl is text that ends up right behind the mail's error, so it brings its own leading blank: "
// (courrier 1)" gives "550 5.1.1 Destinataire inconnu (courrier 1)".
TypeCourrierSmtp CourrierSmtp(const std::string& AId, const TypeNomsEtAdressesEMail& ADirects, const std::string& ACompl = "")
{
  TypeDestinatairesEMail d;
  d[gdeDirect] = ADirects;
  return TypeCourrierSmtp::Create(AId, NA("", "a@x.test"), d, AId, false, "Subject: x\r\n\r\nx\r\n", ACompl);
}

// The report and the error state, from what the exchange reported.
TEST(ResultatEnvoiCourriersHtml, RapportParCas)
{
  // Each row scripts an exchange and states the report expected from it. Failures are counted in
  // mails but listed by recipient. In the third row, mail 1 goes to zoe and ann and mail 2 to zoe:
  // both are refused for zoe, which gives 2/2, and the list names ann and zoe, once each, although
  // ann's address was not itself refused.
  struct Cas
  {
    const char* Nom;
    TypeCourriersSmtp Courriers;
    std::vector<std::string> Refuses;
    std::string ErreurConnexion;
    bool Abandon;
    // Failed mails take precedence over a connection error: the last row reports 1/1 and its
    // recipient without the words "Connexion perdue". The connection's text appears when there is
    // no mail to report on. A single recipient is named in a sentence, several in a tabbed list.
    std::string Message;
    bool Erreur;
    std::int32_t Succes, Echecs;
  } cas[] = {
      {"un courrier envoyé", {CourrierSmtp("1", {NA("Bob", "bob@y.test")})}, {}, "", false,
       "Envoi d'e-mails : 1\r\n\r\nL'envoi s'est bien déroulé.", false, 1, 0},
      {"le second destinataire refusé",
       {CourrierSmtp("1", {NA("", "ann@y.test")}), CourrierSmtp("2", {NA("Bob", "bob@y.test")})},
       {"bob@y.test"}, "", false,
       "Envoi d'e-mails : 2\r\n\r\nDes e-mails n'ont pas pu être envoyés : 1/2\r\n"
       "Le destinataire concerné est \"Bob\" <bob@y.test>.",
       true, 1, 1},
      {"deux refusés, triés, chacun une fois",
       {CourrierSmtp("1", {NA("", "zoe@y.test"), NA("", "ann@y.test")}), CourrierSmtp("2", {NA("", "zoe@y.test")})},
       {"zoe@y.test"}, "", false,
       "Envoi d'e-mails : 2\r\n\r\nDes e-mails n'ont pas pu être envoyés : 2/2\r\n"
       "Les destinataires concernés sont :\r\n\tann@y.test\r\n\tzoe@y.test",
       true, 0, 2},
      // A settings test sends no mail: a refused login is the only thing that went wrong.
      {"aucun courrier, authentification refusée", {}, {}, "535 5.7.8 Authentification refusée", false,
       "Envoi d'e-mails : 0\r\n\r\n535 5.7.8 Authentification refusée", true, 0, 0},
      {"connexion perdue, courriers abandonnés", {CourrierSmtp("1", {NA("", "ann@y.test")})}, {},
       "Connexion perdue", true,
       "Envoi d'e-mails : 1\r\n\r\nDes e-mails n'ont pas pu être envoyés : 1/1\r\nLe destinataire concerné est ann@y.test.",
       true, 0, 1},
  };
  for (const Cas& c : cas)
  {
    // A new method for each row, so that the script and the counters of one case don't leak into
    // the next.
    const auto methode = NouveauRef<TMethodeSmtpScriptee>(Parametres("A", "a@x.test"));
    methode->Refuses = c.Refuses;
    methode->ErreurConnexion = c.ErreurConnexion;
    methode->AbandonnerSurErreur = c.Abandon;
    TRef<IResultat> r = methode->Envoyer(c.Courriers, nullptr, false);
    ASSERT_TRUE(r) << c.Nom;
    EXPECT_EQ(r->GetMessage(), c.Message) << c.Nom;
    EXPECT_EQ(r->EstErreur(), c.Erreur) << c.Nom;
    // The counts belong to a second interface of the same result, so it is queried for, and
    // checked before being used.
    TRef<IResultatEnvoiCourriersHtml> detail = Supports<IResultatEnvoiCourriersHtml>(r.get());
    ASSERT_TRUE(detail) << c.Nom;
    EXPECT_EQ(detail->NombreSucces(), c.Succes) << c.Nom;
    EXPECT_EQ(detail->NombreEchecs(), c.Echecs) << c.Nom;
  }
}

// A refused mail's error carries its complement; an abandoned one adds no error; the
// tracer gets the errors; the caller's callback gets the result.
TEST(CallBackClientSmtpEnvoiCourriersHtml, ErreursTraceesEtCallbackFinal)
{
  struct TFin : public TObjetInterfacable, public virtual ICallbackEMail
  {
    KV_INTERFACES(ICallbackEMail)
  public:
    using Heritee = TObjetInterfacable;
    TFin() : TObjetInterfacable(true) {}
    void SurFinEnvoi(IResultat* AResultat, const std::string& ATrace) override
    {
      Resultat = AResultat;
      Trace = ATrace;
      ++Appels;
    }
    TRef<IResultat> Resultat;
    // Starts as "?" so that the later comparison with "" proves SurFinEnvoi assigned it; an empty
    // initial value would pass even if the call never set it.
    std::string Trace = "?";
    int Appels = 0;
  };
  const auto methode = NouveauRef<TMethodeSmtpScriptee>(Parametres("A", "a@x.test"));
  methode->Refuses = {"bob@y.test"};
  TCustomTraceur traceur;
  methode->SetTraceur(&traceur);
  const auto fin = NouveauRef<TFin>();
  TRef<IResultat> r = methode->Envoyer({CourrierSmtp("1", {NA("", "bob@y.test")}, " (courrier 1)")}, fin.get(), true);
  EXPECT_EQ(fin->Appels, 1);
  // The callback receives the very object that Envoyer returns, not a copy.
  EXPECT_EQ(fin->Resultat.get(), r.get());
  EXPECT_EQ(fin->Trace, "");
  ASSERT_EQ(r->NombreResultats(), 1);
  EXPECT_EQ(r->GetResultats()[0]->GetMessage(), "550 5.1.1 Destinataire inconnu (courrier 1)");

  // The same method is reused with bob still in Refuses. The connection error comes first and
  // makes one sub-result; ann's mail then fails with an empty message and adds none, so its
  // complement shows up nowhere. A count of 1 also shows that the refusal of the first sending was
  // not carried over.
  methode->AbandonnerSurErreur = true;
  methode->ErreurConnexion = "Connexion perdue";
  r = methode->Envoyer({CourrierSmtp("2", {NA("", "ann@y.test")}, " (courrier 2)")}, nullptr, false);
  ASSERT_EQ(r->NombreResultats(), 1) << "only the connection's error";
  EXPECT_EQ(r->GetResultats()[0]->GetMessage(), "Connexion perdue");
}

// Only the address's domain counts, whatever the display name or further labels say.
TEST(ProtectionEnvoi, DomaineDeLAdresseSeul)
{
  struct Cas
  {
    const char* Adresse;
    bool Kovalin;
  } cas[] = {
      {"ann@kovalin.fr", true},         {"Ann@KOVALIN.FR", true},      {"b@kovalin.co.uk", true},
      {"ann@kovalin.fr.exemple.test", false}, {"ann@sous.kovalin.fr", false}, {"ann@exemple.test", false},
      {"kovalin.fr", false},            {"@kovalin.fr@exemple.test", false}, {"", false},
  };
  for (const Cas& c : cas) EXPECT_EQ(EstAdresseDesDomaines(c.Adresse, DomainesMailKovalin()), c.Kovalin) << c.Adresse;

  // A display name holding a maker's address proves nothing.
  TListeCourriersHtml liste;
  liste.push_back(std::make_unique<TCourrierHtml>("S"));
  // Placed in blind copy, so the refusal also shows that the guard looks beyond the direct
  // recipients.
  liste[0]->AjouterDestinataireDeGenre(NA("ann@kovalin.fr", "ann@exemple.test"), gdeEnCopieCachee);
  const auto stricte = NouveauRef<TProtectionEnvoi>(true);
  stricte->SetCourriers(&liste);
  EXPECT_FALSE(stricte->Autoriser());
}

// A guard that answers its own confirmation with a fixed reply and records what it was asked and
// lent, so the tests need no user.
class TProtectionNotee : public TProtectionEnvoi
{
public:
  TProtectionNotee(bool AStricte, bool AReponse) : TProtectionEnvoi(AStricte), FReponse(AReponse) {}
  bool ConfirmerEnvoi(const std::vector<std::string>& AAdresses) override
  {
    // One entry per question, so the size of Soumis is the number of times confirmation was
    // requested.
    Soumis.push_back(AAdresses);
    return FReponse;
  }
  void SetCourriers(const TListeCourriersHtml* ACourriers) override
  {
    // Notes true for a list lent and false for a null pointer that takes it back. The call still
    // goes on to the base class, whose Autoriser works from that list.
    Listes.push_back(ACourriers != nullptr);
    TProtectionEnvoi::SetCourriers(ACourriers);
  }
  std::vector<std::vector<std::string>> Soumis;
  std::vector<bool> Listes;

private:
  bool FReponse;
};

TEST(ProtectionEnvoi, StricteOuConfirmationGroupee)
{
  // Two mails with four recipients: zoe twice, bob in blind copy and one maker's address. Only zoe
  // and bob should ever be submitted.
  TListeCourriersHtml liste;
  liste.push_back(std::make_unique<TCourrierHtml>("S0"));
  liste[0]->AjouterDestinataireDeGenre(NA("Zoé", "zoe@exemple.test"), gdeDirect);
  liste[0]->AjouterDestinataireDeGenre(NA("", "ann@kovalin.fr"), gdeEnCopie);
  liste.push_back(std::make_unique<TCourrierHtml>("S1"));
  liste[1]->AjouterDestinataireDeGenre(NA("", "bob@exemple.test"), gdeEnCopieCachee);
  liste[1]->AjouterDestinataireDeGenre(NA("Zoé", "zoe@exemple.test"), gdeDirect);

  // Given a favourable reply on purpose: the refusal that follows shows that a strict guard does
  // not consult it.
  const auto stricte = NouveauRef<TProtectionNotee>(true, true);
  stricte->SetCourriers(&liste);
  EXPECT_FALSE(stricte->Autoriser());
  EXPECT_TRUE(stricte->Soumis.empty()) << "a strict guard asks nobody";

  for (bool reponse : {true, false})
  {
    const auto garde = NouveauRef<TProtectionNotee>(false, reponse);
    garde->SetCourriers(&liste);
    EXPECT_EQ(garde->Autoriser(), reponse);
    // One question covers the whole batch, not one per mail or per address.
    ASSERT_EQ(garde->Soumis.size(), 1u);
    // The maker's address is left out and zoe, present in both mails, appears once. A named
    // recipient is shown with its quoted name, one without a name as the bare address.
    EXPECT_EQ(garde->Soumis[0], (std::vector<std::string>{"\"Zoé\" <zoe@exemple.test>", "bob@exemple.test"}));
  }
  // Only maker's recipients: nobody is asked.
  TListeCourriersHtml interne;
  interne.push_back(std::make_unique<TCourrierHtml>("S"));
  interne[0]->AjouterDestinataireDeGenre(NA("", "ann@kovalin.fr"), gdeDirect);
  // Strict and with a negative reply, the least favourable settings, so the authorisation can only
  // come from the recipients themselves.
  const auto garde = NouveauRef<TProtectionNotee>(true, false);
  garde->SetCourriers(&interne);
  EXPECT_TRUE(garde->Autoriser());
}

// A guard only for a sender account of the maker's domains, judged on its address.
TEST(InstanciateurProtectionEnvoi, CompteDesDomainesSeulement)
{
  const auto instanciateur = NouveauRef<TInstanciateurProtectionEnvoi>();
  // The second row has a maker's address as its display name, the third a longer domain that
  // merely begins with the maker's. Neither account gets a guard.
  struct Cas
  {
    const char* Nom;
    const char* Adresse;
    bool Garde;
  } cas[] = {{"Support", "support@kovalin.fr", true},
             {"support@kovalin.fr", "ecole@exemple.test", false},
             {"Support", "support@kovalin.fr.exemple.test", false}};
  for (const Cas& c : cas)
  {
    TRef<IProtectionEnvoi> garde = instanciateur->Instancier(Parametres(c.Nom, c.Adresse));
    EXPECT_EQ(bool(garde), c.Garde) << c.Adresse;
    if (garde)
    {
      // The guard supplied is the strict kind, so with such an account an outside recipient blocks
      // the batch and no confirmation can lift that.
      EXPECT_TRUE(dynamic_cast<TProtectionEnvoi*>(garde.get())->Stricte());
    }
  }
}

TEST(GestionnaireMethodeEnvoiEMail, PremierConstructeurQuiAccepte)
{
  // A maker's account is used throughout, so a missing guard in the first half can only come from
  // the missing instanciator.
  const auto p = Parametres("Support", "support@kovalin.fr");
  // No builder: no method, and the sending's parameters are incomplete.
  const auto vide = NouveauRef<TGestionnaireMethodeEnvoiEMail>(NouveauRef<TInstanciateurConvertisseurStandard>().get(),
                                                               nullptr);
  TypeParametresEmail e = vide->CreerParametresEmail(p);
  EXPECT_FALSE(e.MethodeEnvoiEMail);
  EXPECT_TRUE(e.ConvertisseurEMail);
  EXPECT_FALSE(e.ProtectionEnvoi) << "no guard instanciator";
  // The missing method is what counts here. A missing guard is allowed, since the batch tests
  // below send with a null one.
  EXPECT_TRUE(e.ParametresIncomplets());
  // Verifier throws for this state, whereas EnvoyerTout answers incomplete parameters with an
  // error result, as RefusAvantToutEnvoi checks.
  EXPECT_THROW(e.Verifier(), Exception);

  const auto gestionnaire = NouveauRef<TGestionnaireMethodeEnvoiEMail>(
      NouveauRef<TInstanciateurConvertisseurStandard>().get(), NouveauRef<TInstanciateurProtectionEnvoi>().get());
  const auto refuse = NouveauRef<TConstructeurScripte>(false);
  const auto premier = NouveauRef<TConstructeurScripte>(true);
  const auto second = NouveauRef<TConstructeurScripte>(true);
  // Builders are asked in the order they were added. The first declines, the second builds, and
  // the third would accept but is left unused, as its null Derniere shows below.
  for (const auto& c : {refuse, premier, second}) gestionnaire->AjouterConstructeur(c.get());
  e = gestionnaire->CreerParametresEmail(p);
  EXPECT_FALSE(refuse->Derniere);
  ASSERT_TRUE(premier->Derniere);
  EXPECT_FALSE(second->Derniere);
  // The cast brings both pointers to the same interface type; with several bases, addresses of one
  // object seen through different types may differ.
  EXPECT_EQ(e.MethodeEnvoiEMail.get(), static_cast<IMethodeEnvoiEMail*>(premier->Derniere.get()));
  EXPECT_TRUE(e.ProtectionEnvoi) << "a maker's account";
  EXPECT_FALSE(e.ParametresIncomplets());
}

// What the batch sender gives its mails, and what reaches the method.
class EnvoiCourriersHtml : public ::testing::Test
{
protected:
  // Each call also replaces FMethode, so the counters read afterwards concern only the method made
  // by the latest call.
  TypeParametresEmail Composants(const TypeParametresSmtp& AParametres, IProtectionEnvoi* AProtection = nullptr)
  {
    TypeParametresEmail e;
    FMethode = NouveauRef<TMethodeSmtpScriptee>(AParametres);
    e.MethodeEnvoiEMail = FMethode.get();
    e.ConvertisseurEMail = NouveauRef<TInstanciateurConvertisseurStandard>()->Instancier(AParametres);
    e.ProtectionEnvoi = AProtection;
    return e;
  }
  // The same object as in the returned parameters: a test scripts it before the sending and reads
  // Envois and Recus after it.
  TRef<TMethodeSmtpScriptee> FMethode;
};

TEST_F(EnvoiCourriersHtml, SeparateursEtIdentifiantsDuLot)
{
  TEnvoiCourriersHtml envoi("Kovalin Console", "Kovalin Console 2026.1", false);
  EXPECT_TRUE(std::regex_match(envoi.PartieVariable(), std::regex("[0-9]{17}"))) << envoi.PartieVariable();
  TCourrierHtml* a = envoi.AjouterCourrierHtml();
  TCourrierHtml* b = envoi.AjouterCourrierHtml();
  const std::string v = envoi.PartieVariable();
  // The variable part is common to the batch and the mail's index, from 0, is put behind it. That
  // index is what keeps separators and identifiers distinct within one batch.
  EXPECT_EQ(a->Separateur(), "NouvelleSection" + v + "0");
  EXPECT_EQ(b->Separateur(), "NouvelleSection" + v + "1");
  EXPECT_EQ(a->Identifiant(), v + "0" + envoi.SuffixeMessageId());
  EXPECT_EQ(b->Identifiant(), v + "1" + envoi.SuffixeMessageId());
  EXPECT_EQ(a->NomMailer(), "Kovalin Console 2026.1");
  EXPECT_EQ(envoi.GetNombreCourriersHtml(), 2);
  // Only the beginning is compared, because what follows the @ depends on the machine running the
  // test.
  EXPECT_TRUE(envoi.SuffixeMessageId().starts_with(".Kovalin_Console@")) << envoi.SuffixeMessageId();
  // An empty mailer name falls back to the product's.
  EXPECT_EQ(TEnvoiCourriersHtml("Produit", "", false).NomMailer(), "Produit");

  // A Message-ID is limited to plain ASCII without blanks, so the blank becomes an underscore and
  // accents are dropped: "A B" on "pc" gives ".A_B@pc", and "Poste-Élève" becomes "Poste-Eleve".
  // Dots and hyphens of the machine name are kept.
  struct Cas
  {
    const char* Produit;
    const char* Machine;
    const char* Suffixe;
  } cas[] = {{"Kovalin Console", "poste.ecole.lan", ".Kovalin_Console@poste.ecole.lan"},
             {"Produit", "Poste-Élève", ".Produit@Poste-Eleve"},
             {"A B", "pc", ".A_B@pc"}};
  for (const Cas& c : cas)
    EXPECT_EQ(TEnvoiCourriersHtml::ConstruireSuffixeMessageId(c.Produit, c.Machine), c.Suffixe) << c.Machine;
}

TEST_F(EnvoiCourriersHtml, RefusAvantToutEnvoi)
{
  const auto p = Parametres("Ann", "ann@exemple.test");
  {
    // No method.
    TEnvoiCourriersHtml envoi("P", "P 1", false);
    // The batch does hold a mail, so the refusal can't be blamed on an empty one.
    envoi.AjouterCourrierHtml()->AjouterDestinataireDeGenre(NA("", "b@y.test"), gdeDirect);
    TRef<IResultat> r = envoi.EnvoyerTout(TypeParametresEmail{}, false, nullptr, false, nullptr);
    EXPECT_TRUE(r->EstErreur());
    EXPECT_EQ(r->GetMessage(), "Les paramètres d'envoi des e-mails sont incomplets.");
  }
  {
    TEnvoiCourriersHtml envoi("P", "P 1", false);
    TRef<IResultat> r = envoi.EnvoyerTout(Composants(p), false, nullptr, false, nullptr);
    EXPECT_EQ(r->GetMessage(), "Il n'y a aucun courrier électronique à envoyer.");
    EXPECT_EQ(FMethode->Envois, 0);
    // Once per batch.
    try
    {
      // The first call sent nothing, yet it used up the batch: any later call throws, whatever the
      // first one returned.
      envoi.EnvoyerTout(Composants(p), false, nullptr, false, nullptr);
      ADD_FAILURE() << "a second sending";
    }
    catch (const Exception& e)
    {
      EXPECT_EQ(e.Message(), "Erreur interne (réentrance)");
    }
  }
  {
    // A test: the exchange runs without mail.
    TEnvoiCourriersHtml envoi("P", "P 1", false);
    // The second argument marks a test. It lifts the refusal of an empty batch seen above, and the
    // exchange runs once with no mail.
    TRef<IResultat> r = envoi.EnvoyerTout(Composants(p), true, nullptr, false, nullptr);
    EXPECT_EQ(FMethode->Envois, 1);
    EXPECT_FALSE(r->EstErreur());
  }
  for (bool reponse : {false, true})
  {
    const auto garde = NouveauRef<TProtectionNotee>(false, reponse);
    TEnvoiCourriersHtml envoi("P", "P 1", false);
    envoi.AjouterCourrierHtml()->AjouterDestinataireDeGenre(NA("", "b@y.test"), gdeDirect);
    TRef<IResultat> r = envoi.EnvoyerTout(Composants(p, garde.get()), false, nullptr, false, nullptr);
    // The list is taken back after the check whether the reply was yes or no, so the guard is not
    // left pointing at mails that the batch frees later.
    EXPECT_EQ(garde->Listes, (std::vector<bool>{true, false})) << "lent for the check only";
    EXPECT_EQ(FMethode->Envois, reponse ? 1 : 0);
    EXPECT_EQ(r->GetMessage(), reponse ? "Envoi d'e-mails : 1\r\n\r\nL'envoi s'est bien déroulé."
                                       : "L'envoi de courriers électroniques à des adresses hors Kovalin a été annulé.");
  }
}

// The converter: one SMTP mail per HTML mail from the account in use; a sender imposed
// by the method sends in the account's stead, the account becoming the reply address.
TEST_F(EnvoiCourriersHtml, ConversionDepuisLeCompte)
{
  const auto p = Parametres("Ann Martin", "ann@exemple.test");
  const auto convertisseur = NouveauRef<TInstanciateurConvertisseurStandard>()->Instancier(p);
  // From is the header the reader sees, MailFrom the sender given to the SMTP exchange; both take
  // the imposed address. The imposed name is joined to the account's as "Ann Martin via Serveur",
  // and without one the account's name stands alone. An empty ReplyTo means the header must be
  // absent.
  struct Cas
  {
    const char* Nom;
    TypeNomEtAdresseEMail Impose;
    std::string From, ReplyTo, MailFrom;
  } cas[] = {
      {"sans expéditeur imposé", {}, "From: \"Ann Martin\" <ann@exemple.test>", "", "ann@exemple.test"},
      {"expéditeur imposé", NA("Serveur", "serveur@exemple.test"),
       "From: \"Ann Martin via Serveur\" <serveur@exemple.test>", "Reply-To: ann@exemple.test", "serveur@exemple.test"},
      {"adresse imposée sans nom", NA("", "serveur@exemple.test"), "From: \"Ann Martin\" <serveur@exemple.test>",
       "Reply-To: ann@exemple.test", "serveur@exemple.test"},
  };
  for (const Cas& c : cas)
  {
    TEnvoiCourriersHtml envoi("P", "P 1", false);
    for (const char* a : {"b@y.test", "c@y.test"})
    {
      TCourrierHtml* m = envoi.AjouterCourrierHtml();
      m->AjouterDestinataireDeGenre(NA("", a), gdeDirect);
      m->DefinirObjet(std::string("Objet ") + a);
      m->SetContenuHtml("<p>x</p>");
    }
    // Built by hand with the separators S0 and S1, so the identifiers are the predictable "id-S0"
    // and "id-S1" instead of ones that vary with each batch.
    TListeCourriersHtml liste;
    liste.push_back(std::make_unique<TCourrierHtml>("S0"));
    liste.push_back(std::make_unique<TCourrierHtml>("S1"));
    for (auto& m : liste)
    {
      m->AjouterDestinataireDeGenre(NA("", "b@y.test"), gdeDirect);
      m->DefinirIdentifiant("id-" + m->Separateur());
    }
    const TypeCourriersSmtp smtp = convertisseur->Convertir(liste, c.Impose, false);
    ASSERT_EQ(smtp.size(), 2u) << c.Nom;
    for (std::size_t i = 0; i < smtp.size(); ++i)
    {
      // Order is kept: SMTP mail i comes from HTML mail i, which the indexing of both lists in
      // this loop relies on.
      EXPECT_EQ(smtp[i].Identifiant, "id-S" + std::to_string(i)) << c.Nom;
      EXPECT_EQ(smtp[i].Expediteur.Adresse, c.MailFrom) << c.Nom;
      // Searching with the line end included makes the header stop there, so a longer line that
      // starts the same way does not match.
      EXPECT_NE(smtp[i].Donnees.find(c.From + "\r\n"), std::string::npos) << c.Nom << smtp[i].Donnees;
      // Compares presence with expectation, which catches a stray Reply-To as well as a missing
      // one.
      EXPECT_EQ(smtp[i].Donnees.find("Reply-To:") != std::string::npos, !c.ReplyTo.empty()) << c.Nom;
      if (!c.ReplyTo.empty())
      {
        EXPECT_NE(smtp[i].Donnees.find(c.ReplyTo + "\r\n"), std::string::npos) << c.Nom;
      }
      EXPECT_NE(smtp[i].Donnees.find("Message-ID: <id-S" + std::to_string(i) + ">"), std::string::npos) << c.Nom;
      EXPECT_EQ(liste[i]->GetNombreSections(), 0u) << "emptied once converted";
    }
    // One date for the whole batch.
    EXPECT_EQ(liste[0]->DateRfc822(), liste[1]->DateRfc822());
  }
}

// The whole path with the scripted exchange: the mails reach the method converted, the
// batch's mails are freed, the second one refused.
TEST_F(EnvoiCourriersHtml, LotDeDeuxLeSecondRefuse)
{
  TEnvoiCourriersHtml envoi("P", "P 1", false);
  for (const char* a : {"ann@y.test", "bob@y.test"})
  {
    // The pointer belongs to the batch and is good only until EnvoyerTout, which empties the
    // batch.
    TCourrierHtml* m = envoi.AjouterCourrierHtml();
    m->AjouterDestinataireDeGenre(NA("", a), gdeDirect);
    m->DefinirObjet("Essai");
  }
  TypeParametresEmail e = Composants(Parametres("Ann", "ann@exemple.test"));
  // Has to follow Composants, which creates FMethode, and precede EnvoyerTout, which plays the
  // script.
  FMethode->Refuses = {"bob@y.test"};
  TRef<IResultat> r = envoi.EnvoyerTout(e, false, nullptr, true, nullptr);
  EXPECT_EQ(envoi.GetNombreCourriersHtml(), 0);
  // The method keeps its own copies, so they can still be read although the batch is now empty.
  ASSERT_EQ(FMethode->Recus.size(), 2u);
  // One mail refused out of two gives 1/2, and bob, who has no display name, is shown by address
  // alone.
  EXPECT_EQ(r->GetMessage(), "Envoi d'e-mails : 2\r\n\r\nDes e-mails n'ont pas pu être envoyés : 1/2\r\n"
                             "Le destinataire concerné est bob@y.test.");
  EXPECT_TRUE(r->EstErreur());
}
}  // namespace envoi_courriers_html_test
