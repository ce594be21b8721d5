// The SMTP settings model: completeness, token freshness, sender accounts, copies and
// comparisons, text forms, and the recipients of a mail's envelope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/mail/ParametresInternet.h"
#include "framework/mail/Type_CourrierSmtp.h"

namespace parametres_internet_test
{
// Tests the settings model without a server or a file. OAuthComplet, ConfigComplete and Compte
// each build a complete value; the tables then change a few fields of a fresh copy and check what
// ParametresIncomplets, Verifier or Equals says, so a failing row points at one rule. Other tests
// follow the used sender account, the two sending paths, the moment tokens fall due, and the
// separate bytes of a copy. The last one checks the envelope addresses drawn from a mail's
// recipients.
TypeConfigOAuthSmtp OAuthComplet()
{
  TypeConfigOAuthSmtp o;
  o.IdClient = TypeLoginChiffre::Create("client");
  o.PointTermAutorisation = "https://auth/autoriser";
  o.PointTermJeton = "https://auth/jeton";
  o.Etendue = "smtp";
  o.AvecJetons = true;
  o.JetonAcces = TypeMotDePasseChiffre::Create("acces");
  o.JetonActualisation = TypeMotDePasseChiffre::Create("actualisation");
  o.ExpirationJetonAcces = 5000;
  return o;
}

TypeConfigSmtp ConfigComplete()
{
  // A copy of the shared defaults: port 587 and the 10000 delay come from there, and the defaults
  // themselves stay untouched. ConfigOAuth stays empty, which is accepted while the authentication
  // kind is the password.
  TypeConfigSmtp c = ParametresSmtpParDefaut().ConfigSmtp;
  c.NomServeur = "smtp.ecole.fr";
  c.Confirmes = true;
  c.AvecAuthentification = true;
  c.Identifiant = TypeLoginChiffre::Create("admin");
  c.MotDePasse = TypeMotDePasseChiffre::Create("secret");
  return c;
}

TypeInfoExpediteurSmtp Compte(const char* AAdresse, const char* ANom = "Admin")
{
  // Starts from the default account, which asks for no archived copy; a name, an address and the
  // confirmation are then enough to be complete.
  TypeInfoExpediteurSmtp i = InfoExpediteurSmtpParDefaut();
  i.NomEtAdresse = {ANom, AAdresse};
  i.Confirmes = true;
  return i;
}

TEST(ConfigOAuthSmtp, Completude)
{
  struct Cas
  {
    const char* Nom;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*Modifier)(TypeConfigOAuthSmtp&);
    // True demands tokens as well; with false the parameters can be complete before a token has
    // been obtained.
    bool AvecJeton;
    bool Incomplets;
  } cas[] = {
      {"complet", [](TypeConfigOAuthSmtp&) {}, true, false},
      {"secret client vide", [](TypeConfigOAuthSmtp& o) { o.SecretClient = TypeMotDePasseChiffre::Create(""); }, true,
       false},
      {"sans étendue", [](TypeConfigOAuthSmtp& o) { o.Etendue.clear(); }, true, true},
      {"sans point de jeton", [](TypeConfigOAuthSmtp& o) { o.PointTermJeton.clear(); }, true, true},
      {"identifiant client vide", [](TypeConfigOAuthSmtp& o) { o.IdClient = TypeLoginChiffre::Create(""); }, true,
       true},
      {"identifiant client absent", [](TypeConfigOAuthSmtp& o) { o.IdClient = {}; }, true, true},
      {"sans jetons, exigés", [](TypeConfigOAuthSmtp& o) { o.AvecJetons = false; }, true, true},
      {"sans jetons, non exigés", [](TypeConfigOAuthSmtp& o) { o.AvecJetons = false; }, false, false},
      {"code sans point d'autorisation", [](TypeConfigOAuthSmtp& o) { o.PointTermAutorisation.clear(); }, true, true},
      {"périphérique avec son point, sans celui d'autorisation",
       [](TypeConfigOAuthSmtp& o) {
         // The device scenario swaps one required address for another: PointTermPeripherique must
         // be there, PointTermAutorisation need not.
         o.Scenario = soaDeviceGrant;
         o.PointTermAutorisation.clear();
         o.PointTermPeripherique = "https://auth/peripherique";
       },
       true, false},
      {"périphérique sans son point", [](TypeConfigOAuthSmtp& o) { o.Scenario = soaDeviceGrant; }, true, true},
  };
  for (const Cas& c : cas)
  {
    // Rebuilt for each row, so that one row's change can't reach the next.
    TypeConfigOAuthSmtp o = OAuthComplet();
    c.Modifier(o);
    EXPECT_EQ(o.ParametresIncomplets(c.AvecJeton), c.Incomplets) << c.Nom;
  }
}

TEST(ConfigSmtp, Completude)
{
  struct Cas
  {
    const char* Nom;
    void (*Modifier)(TypeConfigSmtp&);
    bool Incomplets;
  } cas[] = {
      {"complète", [](TypeConfigSmtp&) {}, false},
      {"non confirmée", [](TypeConfigSmtp& c) { c.Confirmes = false; }, true},
      {"sans serveur", [](TypeConfigSmtp& c) { c.NomServeur.clear(); }, true},
      {"port 0", [](TypeConfigSmtp& c) { c.PortTcpServeur = 0; }, true},
      {"sans identifiant", [](TypeConfigSmtp& c) { c.Identifiant = TypeLoginChiffre::Create(""); }, true},
      {"sans mot de passe", [](TypeConfigSmtp& c) { c.MotDePasse = {}; }, true},
      {"sans authentification ni identifiant",
       [](TypeConfigSmtp& c) {
         // AvecAuthentification at false turns off the check of the identifier, so a config
         // without one is complete.
         c.AvecAuthentification = false;
         c.Identifiant = {};
       },
       false},
      {"OAuth complet sans mot de passe",
       [](TypeConfigSmtp& c) {
         // With OAuth the password is not required; ConfigOAuth is judged instead, and its tokens
         // are demanded, as the next row shows.
         c.GenreAuthentification = gasOAuth;
         c.MotDePasse = {};
         c.ConfigOAuth = OAuthComplet();
       },
       false},
      {"OAuth sans jetons",
       [](TypeConfigSmtp& c) {
         c.GenreAuthentification = gasOAuth;
         c.ConfigOAuth = OAuthComplet();
         c.ConfigOAuth.AvecJetons = false;
       },
       true},
  };
  for (const Cas& c : cas)
  {
    TypeConfigSmtp config = ConfigComplete();
    c.Modifier(config);
    EXPECT_EQ(config.ParametresIncomplets(), c.Incomplets) << c.Nom;
    if (c.Incomplets)
    {
      // A try block rather than EXPECT_THROW, to compare the message too. ADD_FAILURE marks the
      // row if Verifier returns, and the loop goes on.
      try
      {
        config.Verifier();
        ADD_FAILURE() << c.Nom;
      }
      catch (const Exception& e)
      {
        EXPECT_STREQ(e.what(), "Les paramètres d'envoi des e-mails sont incomplets.") << c.Nom;
      }
    }
    else
      EXPECT_NO_THROW(config.Verifier()) << c.Nom;
  }
}

TEST(ParametresSmtp, ValeursParDefautIncompletes)
{
  const TypeParametresSmtp& d = ParametresSmtpParDefaut();
  EXPECT_TRUE(d.ParametresIncomplets());
  EXPECT_EQ(d.ConfigSmtp.PortTcpServeur, 587);
  EXPECT_EQ(d.ConfigSmtp.TimeOut, 10000);
  EXPECT_EQ(d.ConfigSmtp.GenreAuthentification, gasIdentifiantMotDePasse);
  EXPECT_EQ(d.ConfigSmtp.ConfigOAuth.Scenario, soaCodeGrant);
  EXPECT_TRUE(d.ConfigSmtp.ConfigOAuth.EstVide());
  EXPECT_FALSE(d.ComptesExpediteur.EnvoyerSurLeServeur);
  EXPECT_TRUE(d.ComptesExpediteur.InfoExpediteurs.empty());
  // With no server name the address is just the colon and the port.
  EXPECT_EQ(d.ConfigSmtp.Adresse(), ":587");
}

TEST(ParametresSmtp, CompletudeSelonLeCheminDEnvoi)
{
  TypeParametresSmtp p = ParametresSmtpParDefaut();
  // Adding the account also makes it the used one, so the accounts are complete and the SMTP
  // settings alone are at fault.
  p.ComptesExpediteur.AjouterInfoExpediteur(Compte("admin@ecole.fr"));
  EXPECT_TRUE(p.ParametresIncomplets()) << "serveur SMTP incomplet";
  // Sending through the server leaves ConfigSmtp out of the check; the sender account still
  // counts, as the unknown address below shows.
  p.ComptesExpediteur.EnvoyerSurLeServeur = true;
  EXPECT_FALSE(p.ParametresIncomplets()) << "par le serveur administré, la configuration n'importe pas";
  p.ComptesExpediteur.CompteUtilise = "autre@ecole.fr";
  EXPECT_TRUE(p.ParametresIncomplets()) << "aucun compte de cette adresse";
  p.ComptesExpediteur.CompteUtilise = "admin@ecole.fr";
  p.ComptesExpediteur.EnvoyerSurLeServeur = false;
  p.ConfigSmtp = ConfigComplete();
  EXPECT_FALSE(p.ParametresIncomplets());
  EXPECT_NO_THROW(p.Verifier());
}

TEST(InfoExpediteurSmtp, Completude)
{
  TypeInfoExpediteurSmtp i = Compte("admin@ecole.fr");
  EXPECT_FALSE(i.ParametresIncomplets());
  i.ConserverUneCopie = true;
  EXPECT_TRUE(i.ParametresIncomplets()) << "copie sans boîte";
  // AdresseDesCopies is required as soon as ConserverUneCopie is on, and not before.
  i.AdresseDesCopies = "archives@ecole.fr";
  EXPECT_FALSE(i.ParametresIncomplets());
  i.NomEtAdresse.Nom.clear();
  EXPECT_TRUE(i.ParametresIncomplets()) << "sans nom";
  i = Compte("admin@ecole.fr");
  i.Confirmes = false;
  EXPECT_TRUE(i.ParametresIncomplets()) << "non confirmé";
}

TEST(ComptesExpediteur, AjoutRemplaceEtDevientLeCompteUtilise)
{
  TypeComptesExpediteur comptes;
  comptes.AjouterInfoExpediteur(Compte("a@ecole.fr", "A"));
  comptes.AjouterInfoExpediteur(Compte("b@ecole.fr", "B"));
  comptes.AjouterInfoExpediteur(Compte("A@ecole.fr", "Capitale"));
  EXPECT_EQ(comptes.CompteUtilise, "A@ecole.fr");
  comptes.AjouterInfoExpediteur(Compte("a@ecole.fr", "A remplacé"));
  ASSERT_EQ(comptes.InfoExpediteurs.size(), 3u);
  // The replacement keeps its place, index 0, and the list still holds three accounts.
  EXPECT_EQ(comptes.InfoExpediteurs[0].NomEtAdresse.Nom, "A remplacé");
  EXPECT_EQ(comptes.CompteUtilise, "a@ecole.fr");
  EXPECT_EQ(comptes.GetInfoExpediteur().NomEtAdresse.Nom, "A remplacé");
}

TEST(ComptesExpediteur, CompteInconnuDonneLeCompteParDefaut)
{
  TypeComptesExpediteur comptes;
  comptes.AjouterInfoExpediteur(Compte("a@ecole.fr"));
  comptes.CompteUtilise = "inconnu@ecole.fr";
  // An unknown address isn't an error: the default account comes back carrying that address. With
  // no name and no confirmation it is incomplete, so it can't pass for a configured sender.
  const TypeInfoExpediteurSmtp i = comptes.GetInfoExpediteur();
  EXPECT_EQ(i.NomEtAdresse.Adresse, "inconnu@ecole.fr");
  EXPECT_TRUE(i.NomEtAdresse.Nom.empty());
  EXPECT_TRUE(i.TousEnCopieCachee);
  EXPECT_TRUE(i.EnvoyerSurLeServeur);
  EXPECT_TRUE(i.UtiliserIdentiteConnecte);
  EXPECT_FALSE(i.Confirmes);
  EXPECT_FALSE(i.ConserverUneCopie);
  EXPECT_TRUE(comptes.ParametresIncomplets());
}

TEST(ConfigSmtp, JetonsAMettreAJour)
{
  TypeConfigSmtp c = ConfigComplete();
  c.ConfigOAuth = OAuthComplet();  // expires at tick 5000
  EXPECT_FALSE(c.JetonsOAuthAMettreAJour(6000)) << "mot de passe : aucun jeton";
  c.GenreAuthentification = gasOAuth;
  EXPECT_FALSE(c.JetonsOAuthAMettreAJour(5000));
  // Due means strictly after the expiry: at 5000 the token still holds, at 5001 it has to be
  // renewed.
  EXPECT_TRUE(c.JetonsOAuthAMettreAJour(5001));
  TypeParametresSmtp p;
  p.ConfigSmtp = c;
  EXPECT_TRUE(p.JetonsOAuthAMettreAJour(6000));
  // On the server path the age of the local token no longer counts.
  p.ComptesExpediteur.EnvoyerSurLeServeur = true;
  EXPECT_FALSE(p.JetonsOAuthAMettreAJour(6000));
  c.AvecAuthentification = false;
  EXPECT_FALSE(c.JetonsOAuthAMettreAJour(6000));
}

TEST(ConfigSmtp, EgaliteEtCopie)
{
  struct Cas
  {
    const char* Nom;
    void (*Modifier)(TypeConfigSmtp&);
    bool Egales;
  } cas[] = {
      {"confirmation seule", [](TypeConfigSmtp& c) { c.Confirmes = !c.Confirmes; }, true},
      {"identifiant en capitales (comparé sans la casse)",
       [](TypeConfigSmtp& c) { c.Identifiant = TypeLoginChiffre::Create("ADMIN"); }, true},
      {"mot de passe en capitales", [](TypeConfigSmtp& c) { c.MotDePasse = TypeMotDePasseChiffre::Create("SECRET"); },
       false},
      {"serveur en capitales", [](TypeConfigSmtp& c) { c.NomServeur = "SMTP.ecole.fr"; }, false},
      {"port", [](TypeConfigSmtp& c) { c.PortTcpServeur = 465; }, false},
      {"délai", [](TypeConfigSmtp& c) { c.TimeOut = 20000; }, false},
      {"TLS implicite", [](TypeConfigSmtp& c) { c.TLSImplicite = true; }, false},
      {"sans chiffrement", [](TypeConfigSmtp& c) { c.SansChiffrement = true; }, false},
      {"anciennes versions", [](TypeConfigSmtp& c) { c.AccepterAnciennesVersionsTLS = true; }, false},
      {"genre", [](TypeConfigSmtp& c) { c.GenreAuthentification = gasOAuth; }, false},
      {"jeton différent, jetons absents",
       [](TypeConfigSmtp& c) {
         c.ConfigOAuth.AvecJetons = false;
         c.ConfigOAuth.JetonAcces = TypeMotDePasseChiffre::Create("autre");
       },
       false},  // AvecJetons itself differs
      {"jeton différent", [](TypeConfigSmtp& c) { c.ConfigOAuth.JetonAcces = TypeMotDePasseChiffre::Create("autre"); },
       false},
      {"expiration", [](TypeConfigSmtp& c) { c.ConfigOAuth.ExpirationJetonAcces = 1; }, false},
      {"secret vide initialisé", [](TypeConfigSmtp& c) { c.ConfigOAuth.InitialiserValeursChiffrees(); }, true},
  };
  TypeConfigSmtp reference = ConfigComplete();
  reference.ConfigOAuth = OAuthComplet();
  for (const Cas& c : cas)
  {
    // Each row changes a fresh duplicate. Both directions are compared, since the answer must not
    // depend on which side was changed.
    TypeConfigSmtp autre = reference.Dupliquer();
    c.Modifier(autre);
    EXPECT_EQ(reference.Equals(autre), c.Egales) << c.Nom;
    EXPECT_EQ(autre.Equals(reference), c.Egales) << c.Nom;
  }
  // Tokens compare only when both sides say they hold some.
  TypeConfigSmtp a = reference.Dupliquer(), b = reference.Dupliquer();
  // The same token difference as in the table, but with AvecJetons off on both sides: the
  // differing JetonAcces is now ignored.
  a.ConfigOAuth.AvecJetons = b.ConfigOAuth.AvecJetons = false;
  b.ConfigOAuth.JetonAcces = TypeMotDePasseChiffre::Create("autre");
  EXPECT_TRUE(a.Equals(b));
  // The copy owns its enciphered bytes.
  TypeConfigSmtp copie = reference.Dupliquer();
  // The buffers have different addresses: a shallow copy would share one, and a change to either
  // config would reach the other.
  EXPECT_NE(copie.MotDePasse.FValeurChiffree.data(), reference.MotDePasse.FValeurChiffree.data());
  EXPECT_EQ(copie.MotDePasse.Valeur(), "secret");
  EXPECT_EQ(reference.Adresse(), "smtp.ecole.fr:587");
}

TEST(ConfigSmtp, InitialiserValeursChiffreesRemplitLesVides)
{
  TypeConfigSmtp c;
  c.Identifiant = TypeLoginChiffre::Create("garde");
  // Fills the values that are not set yet and leaves the others: "garde" must survive.
  c.InitialiserValeursChiffrees();
  EXPECT_EQ(c.Identifiant.Valeur(), "garde");
  for (const TypeMotDePasseChiffre* v :
       {&c.MotDePasse, &c.ConfigOAuth.SecretClient, &c.ConfigOAuth.JetonAcces, &c.ConfigOAuth.JetonActualisation})
  {
    // Bytes are there though the text is empty: emptiness has to be judged on Valeur(), not on
    // FValeurChiffree.
    EXPECT_FALSE(v->FValeurChiffree.empty());
    EXPECT_EQ(v->Valeur(), "");
  }
  EXPECT_FALSE(c.ConfigOAuth.IdClient.FValeurChiffree.empty());
  // EstVide and Equals count a value filled with empty text the same as one left unset.
  EXPECT_TRUE(c.ConfigOAuth.EstVide());
  TypeConfigSmtp sansInitialisation;
  sansInitialisation.Identifiant = TypeLoginChiffre::Create("garde");
  EXPECT_TRUE(c.Equals(sansInitialisation));
}

TEST(TextesEnumeres, LectureExacte)
{
  // Starts at the other value, so a reading that reported success without writing g would show.
  TypeGenreAuthentificationSmtp g = gasIdentifiantMotDePasse;
  EXPECT_EQ(GenreAuthentificationSmtpEnTexte(gasOAuth), "OAuth");
  EXPECT_EQ(GenreAuthentificationSmtpEnTexte(gasIdentifiantMotDePasse), "IdentifiantMotDePasse");
  EXPECT_TRUE(TexteEnGenreAuthentificationSmtp("OAuth", g));
  EXPECT_EQ(g, gasOAuth);
  // Exact case is required, and a failed reading must leave the variable as it was: g keeps
  // gasOAuth.
  EXPECT_FALSE(TexteEnGenreAuthentificationSmtp("oauth", g));
  EXPECT_EQ(g, gasOAuth);
  TypeScenarioOAuth s = soaCodeGrant;
  EXPECT_EQ(ScenarioOAuthEnTexte(soaDeviceGrant), "DeviceGrant");
  EXPECT_TRUE(TexteEnScenarioOAuth("DeviceGrant", s));
  EXPECT_EQ(s, soaDeviceGrant);
  EXPECT_FALSE(TexteEnScenarioOAuth("", s));
  EXPECT_EQ(s, soaDeviceGrant);
}

TEST(CourrierSmtp, AdressesDestinataires)
{
  using V = std::vector<std::string>;
  struct Cas
  {
    const char* Nom;
    // Three lists in order: direct, copy, hidden copy. The envelope merges them into one.
    TypeDestinatairesEMail Destinataires;
    V Attendues;
  } cas[] = {
      {"même adresse directe et en copie",
       {TypeNomsEtAdressesEMail{{"A", "a@x.fr"}}, TypeNomsEtAdressesEMail{{"Autre nom", "a@x.fr"}}, {}},
       V{"a@x.fr"}},
      {"casse différente : les deux, la capitale d'abord",
       {TypeNomsEtAdressesEMail{{"", "b@x.fr"}, {"", "B@x.fr"}}, {}, {}}, V{"B@x.fr", "b@x.fr"}},
      {"copie cachée triée avec les autres",
       {TypeNomsEtAdressesEMail{{"", "m@x.fr"}}, {}, TypeNomsEtAdressesEMail{{"", "c@x.fr"}, {"", "z@x.fr"}}},
       V{"c@x.fr", "m@x.fr", "z@x.fr"}},
      {"adresse vide écartée", {TypeNomsEtAdressesEMail{{"Sans adresse", ""}, {"", "a@x.fr"}}, {}, {}}, V{"a@x.fr"}},
  };
  for (const Cas& c : cas)
  {
    const TypeCourrierSmtp courrier =
        TypeCourrierSmtp::Create("id@x", {"E", "e@x.fr"}, c.Destinataires, "objet", false, "donnees", "");
    EXPECT_EQ(courrier.AdressesDestinataires(), c.Attendues) << c.Nom;
  }
  // Building a mail with no recipient is allowed; the refusal comes when its envelope addresses
  // are asked for.
  const TypeCourrierSmtp vide = TypeCourrierSmtp::Create("id@x", {"E", "e@x.fr"}, {}, "objet", false, "", "");
  try
  {
    (void)vide.AdressesDestinataires();
    ADD_FAILURE() << "aucun destinataire";
  }
  catch (const Exception& e)
  {
    EXPECT_STREQ(e.what(), "Impossible d'envoyer un courrier électronique sans destinataire.");
  }
}
}  // namespace parametres_internet_test
