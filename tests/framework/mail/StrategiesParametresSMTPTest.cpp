// The two places the SMTP settings live: "Config.xcfg" (owner-only, its nodes read back
// equal, the earlier node still read, damaged values) and the user's registry with the
// mail clients' accounts it proposes while the program's key is unusable (fixtures).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "EnvironnementParametresSMTP.h"
#include "framework/core/Dates.h"
#include "framework/core/Encodage.h"
#include "framework/core/Registre.h"
#include "framework/core/SystemeHote.h"
#include "framework/mail/ComptesClientsMessagerie.h"
#include "framework/mail/StrategiesParametresSMTPRegistre.h"
#include "framework/mail/StrategiesParametresSMTPXCFG.h"
#include "framework/transport/ChiffrementKovalin.h"

namespace parametres_smtp_test
{
namespace fs = std::filesystem;

// The output of a command, and its exit status.
std::string Executer(const std::string& ACommande, int* AStatut = nullptr)
{
  // Standard error is merged into the result, so an empty string means the command printed nothing
  // on either stream. When popen fails the result is empty too and AStatut keeps the caller's
  // value, so a caller that checks the status should preset it to something that cannot pass, such
  // as -1.
  std::string sortie;
  FILE* f = ::popen((ACommande + " 2>&1").c_str(), "r");
  if (!f) return {};
  std::array<char, 512> tampon{};
  while (std::fgets(tampon.data(), static_cast<int>(tampon.size()), f)) sortie += tampon.data();
  // pclose waits for the command to end and gives the raw wait status; WEXITSTATUS takes the exit
  // code out of it, so a command that ends with 1 gives 1 here and not 256.
  const int s = ::pclose(f);
  if (AStatut) *AStatut = WEXITSTATUS(s);
  return sortie;
}

std::string XPath(const std::string& AFichier, const std::string& AExpression)
{
  // The expression and the path go to the shell between single quotes, so neither may contain one.
  // As Executer merges the error output, an xmllint complaint comes back as the result and shows
  // up in the failed comparison.
  std::string r = Executer("xmllint --xpath '" + AExpression + "' '" + AFichier + "'");
  // One trailing newline is dropped so that callers can compare with the bare value; the test on
  // empty keeps back() valid when nothing was printed.
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}

std::string Contenu(const std::string& AChemin)
{
  // A file that cannot be opened gives an empty string here, so a check that some text is absent
  // means something only once the file is known to exist, as the round-trip test makes sure with
  // stat.
  std::ifstream in(AChemin, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A complete OAuth2 configuration whose token expires in an hour.
TypeConfigSmtp ConfigOAuth()
{
  // Fields not set below keep their defaults. The port 465 and the timeout 25000 differ from the
  // defaults 587 and 10000, so a value lost on the way to the store cannot pass for one that was
  // kept.
  TypeConfigSmtp c = ParametresSmtpParDefaut().ConfigSmtp.Dupliquer();
  c.NomServeur = "smtp.ecole.fr";
  c.PortTcpServeur = 465;
  c.AvecAuthentification = true;
  c.Identifiant = TypeLoginChiffre::Create("direction@ecole.fr");
  c.GenreAuthentification = gasOAuth;
  c.MotDePasse = TypeMotDePasseChiffre::Create("mot-de-passe-secret");
  TypeConfigOAuthSmtp& o = c.ConfigOAuth;
  o.Scenario = soaDeviceGrant;
  o.IdClient = TypeLoginChiffre::Create("client-42");
  o.SecretClient = TypeMotDePasseChiffre::Create("secret-client-xyz");
  o.PointTermPeripherique = "https://login.exemple.fr/devicecode";
  o.PointTermJeton = "https://login.exemple.fr/token";
  o.Etendue = "https://outlook.office.com/SMTP.Send offline_access";
  o.Pkce = true;
  o.AvecJetons = true;
  o.JetonAcces = TypeMotDePasseChiffre::Create("jeton-acces-secret");
  o.JetonActualisation = TypeMotDePasseChiffre::Create("jeton-actualisation-secret");
  // 60 x 60 x 1000 = 3600000 ms ahead of the current tick count. The value depends on the moment
  // of the call, so a test must keep one result and compare with it instead of calling ConfigOAuth
  // again.
  o.ExpirationJetonAcces = TickCountActuel() + 3600000;
  // The two encryption flags contradict each other when both are set. The stores resolve this on
  // writing: "no encryption" comes back true and implicit TLS false, which is why the tests
  // correct their expected copy before comparing.
  c.TLSImplicite = true;
  c.SansChiffrement = true;
  c.AccepterAnciennesVersionsTLS = true;
  c.TimeOut = 25000;
  c.Confirmes = true;
  return c;
}

TypeComptesExpediteur Comptes()
{
  // The accented name checks the text encoding on the way through the store. TousEnCopieCachee is
  // set against its default of true, so reading false back shows that the value was really stored.
  TypeInfoExpediteurSmtp i = InfoExpediteurSmtpParDefaut().Dupliquer();
  i.NomEtAdresse = TypeNomEtAdresseEMail::Create("Secrétariat", "secretariat@ecole.fr");
  i.AdresseReponse = "reponses@ecole.fr";
  i.ConserverUneCopie = true;
  i.AdresseDesCopies = "archives@ecole.fr";
  i.TousEnCopieCachee = false;
  i.UtiliserIdentiteConnecte = false;
  i.Confirmes = true;
  TypeComptesExpediteur c;
  // CompteUtilise is not set here, yet the round trip expects the sender's address in it after
  // reading.
  c.AjouterInfoExpediteur(i);
  return c;
}

using ConfigXCFG = EnvironnementParametresSMTP;

// Both halves are written to the same file, which is then examined from outside with stat and
// xmllint before being read back through the same strategies. An error made alike in writing and
// reading would pass the read-back but not the outside checks.
TEST_F(ConfigXCFG, AllerRetourDansUnFichierDuSeulProprietaire)
{
  auto config = NouveauRef<TStrategieConfigSMTPXCFG>(nullptr, FDossiers.get(), nullptr);
  auto comptes = NouveauRef<TStrategieComptesExpediteurXCFG>(nullptr, FDossiers.get(), nullptr);
  // Kept in a variable because its token expiry comes from the clock: a second ConfigOAuth() could
  // differ by a few milliseconds and break the exact comparison below.
  const TypeConfigSmtp ecrite = ConfigOAuth();
  config->Ecrire(ecrite);
  comptes->Ecrire(Comptes());

  struct stat s{};
  ASSERT_EQ(::stat(Fichier().c_str(), &s), 0) << Fichier();
  // The mask drops the file type bits and leaves the permissions; 0600 is read and write for the
  // owner and nothing for the others. The check follows both writes, so the second one must not
  // have widened the rights.
  EXPECT_EQ(s.st_mode & 0777, 0600u);
  // Preset to a value that fails the check if the command could not be started. With --noout a
  // well-formed file prints nothing, hence the empty output expected together with status 0.
  int statut = -1;
  EXPECT_EQ(Executer("xmllint --noout '" + Fichier() + "'", &statut), "");
  EXPECT_EQ(statut, 0);
  // Both TLS flags: the file says "no encryption", never "implicit TLS" with it.
  EXPECT_EQ(XPath(Fichier(), "string(/*/ConfigSMTP/TLSImplicite)"), "false");
  // SansChiffrement shows in the file under the element name IgnorerStartTls, so renaming the
  // field must not rename the element.
  EXPECT_EQ(XPath(Fichier(), "string(/*/ConfigSMTP/IgnorerStartTls)"), "true");
  EXPECT_EQ(XPath(Fichier(), "string(/*/ConfigSMTP/@VERSION)"), "1");
  // The instant changes at each run, so its length is checked instead of its value: an ISO 8601
  // instant such as 2026-01-01T10:00:00.000Z has 10 + 1 + 12 + 1 = 24 characters.
  EXPECT_EQ(XPath(Fichier(), "string-length(/*/ConfigSMTP/JetonAcces/@Expiration)"), "24");
  EXPECT_EQ(XPath(Fichier(), "string(/*/InfoExpediteur/AdresseDesCopies)"), "archives@ecole.fr");
  // No credential in clear.
  const std::string texte = Contenu(Fichier());
  // The login and the client identifier are searched as well as the passwords and tokens. The
  // refresh token is searched by the start of its text, so even a cut copy of it would be found.
  for (const char* secret : {"mot-de-passe-secret", "secret-client-xyz", "jeton-acces-secret", "jeton-actualisation",
                             "direction@ecole.fr", "client-42"})
    EXPECT_EQ(texte.find(secret), std::string::npos) << secret;

  // Equals is run on the whole configuration, against a copy corrected in one field. The separate
  // expectations after it point to the field at fault when the whole comparison fails.
  const TypeConfigSmtp lue = config->Lire();
  TypeConfigSmtp attendue = ecrite.Dupliquer();
  attendue.TLSImplicite = false;  // never stored beside "no encryption"
  EXPECT_TRUE(lue.Equals(attendue));
  EXPECT_TRUE(lue.Confirmes);
  // The tick count is turned into a dated text and back, and the equality is exact: the conversion
  // may not lose a single millisecond.
  EXPECT_EQ(lue.ConfigOAuth.ExpirationJetonAcces, ecrite.ConfigOAuth.ExpirationJetonAcces) << "the same instant";
  EXPECT_EQ(lue.ConfigOAuth.JetonActualisation.Valeur(), "jeton-actualisation-secret");
  EXPECT_FALSE(lue.TLSImplicite);
  EXPECT_TRUE(lue.SansChiffrement);

  const TypeComptesExpediteur c = comptes->Lire();
  // ASSERT and not EXPECT, because the next line indexes the list and an empty one would be
  // undefined behaviour.
  ASSERT_EQ(c.InfoExpediteurs.size(), 1u);
  const TypeInfoExpediteurSmtp& i = c.InfoExpediteurs[0];
  EXPECT_EQ(i.NomEtAdresse.Nom, "Secrétariat");
  EXPECT_EQ(c.CompteUtilise, "secretariat@ecole.fr");
  EXPECT_EQ(i.AdresseReponse, "reponses@ecole.fr");
  EXPECT_TRUE(i.ConserverUneCopie);
  EXPECT_FALSE(i.TousEnCopieCachee);
  EXPECT_FALSE(i.UtiliserIdentiteConnecte);
  EXPECT_TRUE(i.Confirmes);
  EXPECT_TRUE(c.EnvoyerSurLeServeur) << "not stored";

  // Without tokens the token elements go.
  TypeConfigSmtp sansJetons = ecrite.Dupliquer();
  // The file still holds the tokens of the first write, so the writer has to remove the old
  // elements; leaving out the new ones would not be enough. The union in the XPath counts 0 when
  // both elements are gone.
  sansJetons.ConfigOAuth.AvecJetons = false;
  config->Ecrire(sansJetons);
  EXPECT_EQ(XPath(Fichier(), "count(/*/ConfigSMTP/JetonAcces|/*/ConfigSMTP/JetonActualisation)"), "0");
  EXPECT_FALSE(config->Lire().ConfigOAuth.AvecJetons);
  // Writing one half leaves the other.
  EXPECT_EQ(XPath(Fichier(), "string(/*/InfoExpediteur/NomExpediteur)"), "Secrétariat");
}

// Starts from a file whose one node is ParametresSMTP, from which both strategies must draw their
// half. One half is then written in the newer form, to see which node answers for which half
// afterwards.
TEST_F(ConfigXCFG, AncienNoeudLuPuisLaisse)
{
  // Nothing has been written through a strategy yet, so the folder may not exist, and an ofstream
  // does not create folders.
  fs::create_directories(Commun());
  // The encrypted values are produced at run time and put in the XML as hexadecimal, so the
  // fixture follows the form the types themselves produce instead of a copy pasted here.
  const TypeLoginChiffre login = TypeLoginChiffre::Create("ancien@ecole.fr");
  const TypeMotDePasseChiffre mdp = TypeMotDePasseChiffre::Create("ancien-mdp");
  // The stream is a temporary: it is flushed and closed at the end of this statement, before Lire
  // opens the file. The flags are written once as 1 and once as TRUE, and both must read as true.
  std::ofstream(Fichier()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOT VERSION=\"22.0.0.0\">"
                              "<ParametresSMTP VERSION=\"1\"><NomServeur>smtp.ancien.fr</NomServeur>"
                              "<PortIpServeur>25</PortIpServeur><AvecAuthentification>1</AvecAuthentification>"
                              "<IdentifiantChiffre>" + login.EnHexa() + "</IdentifiantChiffre>"
                              "<MotDePasseChiffre>" + mdp.EnHexa() + "</MotDePasseChiffre>"
                              "<NomExpediteur>Ancien</NomExpediteur><AdresseExpediteur>ancien@ecole.fr</AdresseExpediteur>"
                              "<TousEnCopieCachee>TRUE</TousEnCopieCachee>"
                              "</ParametresSMTP></ROOT>\n";
  auto config = NouveauRef<TStrategieConfigSMTPXCFG>(nullptr, FDossiers.get(), nullptr);
  auto comptes = NouveauRef<TStrategieComptesExpediteurXCFG>(nullptr, FDossiers.get(), nullptr);
  TypeConfigSmtp c = config->Lire();
  EXPECT_TRUE(c.Confirmes);
  EXPECT_EQ(c.NomServeur, "smtp.ancien.fr");
  EXPECT_EQ(c.PortTcpServeur, 25);
  EXPECT_TRUE(c.AvecAuthentification);
  EXPECT_EQ(c.Identifiant.Valeur(), "ancien@ecole.fr");
  EXPECT_EQ(c.MotDePasse.Valeur(), "ancien-mdp");
  // An element missing from a node that exists gives 0, whereas with no node at all the timeout is
  // 10000, as the end of NoeudsAbimes checks. The two situations must not share one fallback.
  EXPECT_EQ(c.TimeOut, 0) << "an element missing from a node reads as its default";
  TypeComptesExpediteur e = comptes->Lire();
  EXPECT_EQ(e.CompteUtilise, "ancien@ecole.fr");
  EXPECT_TRUE(e.InfoExpediteurs.at(0).TousEnCopieCachee) << "TRUE in capitals";
  EXPECT_FALSE(e.InfoExpediteurs.at(0).UtiliserIdentiteConnecte) << "missing: false";

  // One field of the configuration just read is changed and the whole is written back. The write
  // adds a ConfigSMTP node beside the earlier one, which keeps its server, and from then on
  // ConfigSMTP answers for the configuration.
  c.NomServeur = "smtp.nouveau.fr";
  config->Ecrire(c);
  EXPECT_EQ(XPath(Fichier(), "string(/ROOT/ParametresSMTP/NomServeur)"), "smtp.ancien.fr");
  EXPECT_EQ(XPath(Fichier(), "string(/ROOT/ConfigSMTP/NomServeur)"), "smtp.nouveau.fr");
  EXPECT_EQ(config->Lire().NomServeur, "smtp.nouveau.fr");
  // The fallback is decided for each half: ConfigSMTP now exists but InfoExpediteur does not, so
  // the sender is still taken from ParametresSMTP.
  EXPECT_EQ(comptes->Lire().CompteUtilise, "ancien@ecole.fr") << "the sender still from the legacy node";
  struct stat s{};
  ASSERT_EQ(::stat(Fichier().c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u) << "a file of an earlier version becomes owner-only";
}

// Two outcomes are told apart. An absent login, an unknown kind or an empty expiry is tolerated
// and the result stays confirmed. A ciphertext that is not hexadecimal, OAuth without its client
// identifier or a malformed expiry makes it unconfirmed, with login and password empty but the
// server name still there.
TEST_F(ConfigXCFG, NoeudsAbimes)
{
  const std::string login = TypeLoginChiffre::Create("moi@ecole.fr").EnHexa();
  const std::string mdp = TypeMotDePasseChiffre::Create("mdp").EnHexa();
  const std::string id = TypeLoginChiffre::Create("client").EnHexa();
  // A valid beginning shared by the cases: the damage comes after it, so the server name must be
  // read in all of them.
  const std::string debut = "<NomServeur>smtp.ecole.fr</NomServeur><PortIpServeur>587</PortIpServeur>"
                            "<AvecAuthentification>true</AvecAuthentification>";
  struct Cas
  {
    const char* Nom;
    std::string Noeud;
    bool Confirmes;
    // Empty in the unconfirmed cases even where the node holds a good value: "OAuth sans IdClient"
    // has a valid login and password, and neither may come out.
    std::string Login, MotDePasse;
    // An unknown kind falls back to the password one. The client identifier "zz" of that case is
    // not hexadecimal, yet it does no harm, because it matters for OAuth and the kind is no longer
    // OAuth.
    TypeGenreAuthentificationSmtp Genre;
    // An empty Expiration counts as no tokens and gives false. A filled but malformed one leaves
    // true, although the result is then unconfirmed.
    bool AvecJetons;
  } cas[] = {
      {"genre inconnu", debut + "<IdentifiantChiffre>" + login + "</IdentifiantChiffre><GenreAuthentification>Kerberos"
                                "</GenreAuthentification><IdClient>zz</IdClient><MotDePasseChiffre>" + mdp +
                                "</MotDePasseChiffre>",
       true, "moi@ecole.fr", "mdp", gasIdentifiantMotDePasse, false},
      {"sans identifiant", debut + "<MotDePasseChiffre>" + mdp + "</MotDePasseChiffre>", true, "", "mdp",
       gasIdentifiantMotDePasse, false},
      {"identifiant abîmé", debut + "<IdentifiantChiffre>12G</IdentifiantChiffre><MotDePasseChiffre>" + mdp +
                                "</MotDePasseChiffre>",
       false, "", "", gasIdentifiantMotDePasse, false},
      {"OAuth sans IdClient", debut + "<IdentifiantChiffre>" + login + "</IdentifiantChiffre><GenreAuthentification>"
                                "OAuth</GenreAuthentification><MotDePasseChiffre>" + mdp + "</MotDePasseChiffre>",
       false, "", "", gasOAuth, false},
      {"expiration vide", debut + "<IdentifiantChiffre>" + login + "</IdentifiantChiffre><GenreAuthentification>OAuth"
                                "</GenreAuthentification><IdClient>" + id + "</IdClient><SecretClient>" + mdp +
                                "</SecretClient><JetonAcces Expiration=\"\">" + mdp + "</JetonAcces>",
       true, "moi@ecole.fr", "", gasOAuth, false},
      {"expiration mal formée", debut + "<IdentifiantChiffre>" + login + "</IdentifiantChiffre><GenreAuthentification>"
                                "OAuth</GenreAuthentification><IdClient>" + id + "</IdClient><SecretClient>" + mdp +
                                "</SecretClient><JetonAcces Expiration=\"2026-01-01 10:00:00.000Z\">" + mdp +
                                "</JetonAcces>",
       false, "", "", gasOAuth, true},
  };
  // One strategy serves for all the cases while the file is replaced under it, so Lire must go
  // back to the file at each call; a value kept from the first case would fail the second.
  auto config = NouveauRef<TStrategieConfigSMTPXCFG>(nullptr, FDossiers.get(), nullptr);
  fs::create_directories(Commun());
  for (const Cas& c : cas)
  {
    std::ofstream(Fichier()) << "<ROOT VERSION=\"24.0.0.0\"><ConfigSMTP VERSION=\"1\">" << c.Noeud
                             << "</ConfigSMTP></ROOT>";
    const TypeConfigSmtp lue = config->Lire();
    EXPECT_EQ(lue.Confirmes, c.Confirmes) << c.Nom;
    EXPECT_EQ(lue.NomServeur, "smtp.ecole.fr") << c.Nom << ": values before the damage stay";
    EXPECT_EQ(lue.Identifiant.Valeur(), c.Login) << c.Nom;
    EXPECT_EQ(lue.MotDePasse.Valeur(), c.MotDePasse) << c.Nom;
    EXPECT_EQ(lue.GenreAuthentification, c.Genre) << c.Nom;
    EXPECT_EQ(lue.ConfigOAuth.AvecJetons, c.AvecJetons) << c.Nom;
  }
  // A sender node without the blind-copy flag reads false; no node at all, true.
  std::ofstream(Fichier()) << "<ROOT><InfoExpediteur VERSION=\"1\"><NomExpediteur>A</NomExpediteur></InfoExpediteur></ROOT>";
  auto comptes = NouveauRef<TStrategieComptesExpediteurXCFG>(nullptr, FDossiers.get(), nullptr);
  EXPECT_FALSE(comptes->Lire().InfoExpediteurs.at(0).TousEnCopieCachee);
  EXPECT_TRUE(comptes->Lire().InfoExpediteurs.at(0).Confirmes);
  // Without the file Lire still returns one sender, made of the defaults and unconfirmed; on an
  // empty list the calls to at(0) would throw.
  fs::remove(Fichier());
  EXPECT_TRUE(comptes->Lire().InfoExpediteurs.at(0).TousEnCopieCachee);
  EXPECT_FALSE(comptes->Lire().InfoExpediteurs.at(0).Confirmes);
  const TypeConfigSmtp defaut = config->Lire();
  EXPECT_FALSE(defaut.Confirmes);
  EXPECT_EQ(defaut.PortTcpServeur, 587);
  EXPECT_EQ(defaut.TimeOut, 10000);
}

TEST_F(ConfigXCFG, EcritureImpossibleNommeLeDossier)
{
  auto config = NouveauRef<TStrategieConfigSMTPXCFG>(nullptr, FDossiers.get(), nullptr);
  // "Commun" is a file: no folder can be made there, even by root.
  fs::create_directories(FRacine + "/data/Kovalin");
  // This file takes the place of the folder the strategy needs. Its parent has to exist first,
  // otherwise the ofstream would fail silently and the write under test could succeed.
  std::ofstream(Commun()) << "pas un dossier";
  try
  {
    config->Ecrire(ConfigOAuth());
    ADD_FAILURE() << "no exception";
  }
  catch (const Exception& e)
  {
    // The whole message is compared, with its \r\n line ends and the final slash of the path. The
    // folder it names is the parent of the one that could not be made.
    EXPECT_EQ(std::string(e.what()),
              "Erreur lors de l'écriture du fichier stockant les paramètres SMTP.\r\n\r\nVeuillez vérifier que vous "
              "avez les droits nécessaires sur le répertoire :\r\n" +
                  FRacine + "/data/Kovalin/");
  }
}

// --- the registry ---

using ConfigRegistre = EnvironnementParametresSMTP;

// UTF-16LE with its terminating zero, as the messaging profiles keep texts.
std::vector<std::uint8_t> TexteBinaire(const std::string& ATexte)
{
  // The encoder adds no terminator, so the two zero bytes of a UTF-16 null follow: "OE" becomes 4F
  // 00 45 00 00 00.
  std::vector<std::uint8_t> o = TEncoding::Unicode()->GetBytes(ATexte);
  o.push_back(0);
  o.push_back(0);
  return o;
}

void Ecrire(const std::string& ACle, const TValeursTypeesRegistre& AValeurs)
{
  // ASSERT_TRUE needs a function returning void. On failure it leaves this helper but not the test
  // that called it, so the checks after it still run; the key in the message tells which write
  // failed.
  ASSERT_TRUE(TRegistreXml::EcrireValeursTypees(ACle, AValeurs)) << ACle;
}

const std::string Programme = CleRegistreParametresSMTP;
const std::string OE = "\\Software\\Microsoft\\Internet Account Manager";
// The accounts are not directly under this key: the tests place them three keys lower, as in
// Outlook\A-premier\9375CFF0413111d3.
const std::string Mapi = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";

// The registry counterpart of the file round trip: both strategies write into the same key, and
// the kind of the stored values is checked before they are read back.
TEST_F(ConfigRegistre, CleDuProgrammeAllerRetour)
{
  auto config = NouveauRef<TStrategieConfigSmtpRegistre>();
  auto comptes = NouveauRef<TStrategieComptesExpediteurRegistre>();
  const TypeConfigSmtp ecrite = ConfigOAuth();
  config->Ecrire(ecrite);
  comptes->Ecrire(Comptes());
  // This reader stays open across the second Ecrire, and the final ValeurExiste checks count on it
  // showing the key as it is then, not as it was when opened.
  TRegistre r;
  ASSERT_TRUE(r.OuvrirCleLecture(Programme));
  TypeGenreValeurRegistre genre{};
  // The kinds are part of the format: a port stored as text makes the whole key unusable, as a
  // case of SourcesDansLeurOrdre shows. Note UtiliserIdentiteConnectee, with a double e in the
  // registry but not in the field's name; changing it would lose the values already stored.
  for (const auto& [nom, attendu] : std::initializer_list<std::pair<const char*, TypeGenreValeurRegistre>>{
           {"PortIpServeur", TypeGenreValeurRegistre::Entier32},
           {"IdentifiantChiffre", TypeGenreValeurRegistre::Binaire},
           {"JetonAcces", TypeGenreValeurRegistre::Binaire},
           {"ExpirationJetonAcces", TypeGenreValeurRegistre::Chaine},
           {"UtiliserIdentiteConnectee", TypeGenreValeurRegistre::Entier32}})
  {
    ASSERT_TRUE(r.GenreValeur(nom, genre)) << nom;
    EXPECT_EQ(genre, attendu) << nom;
  }
  const TypeConfigSmtp lue = config->Lire();
  TypeConfigSmtp attendue = ecrite.Dupliquer();
  attendue.TLSImplicite = false;
  EXPECT_TRUE(lue.Equals(attendue));
  EXPECT_EQ(lue.ConfigOAuth.ExpirationJetonAcces, ecrite.ConfigOAuth.ExpirationJetonAcces);
  EXPECT_TRUE(lue.Confirmes);
  EXPECT_EQ(comptes->Lire().InfoExpediteurs.at(0).AdresseDesCopies, "archives@ecole.fr");
  EXPECT_TRUE(comptes->Lire().InfoExpediteurs.at(0).Confirmes);

  // As in the file, the values of the first write are still in the key, so writing without tokens
  // has to delete all three of them.
  TypeConfigSmtp sansJetons = ecrite.Dupliquer();
  sansJetons.ConfigOAuth.AvecJetons = false;
  config->Ecrire(sansJetons);
  for (const char* nom : {"ExpirationJetonAcces", "JetonAcces", "JetonActualisation"})
    EXPECT_FALSE(r.ValeurExiste(nom)) << nom;
  EXPECT_FALSE(config->Lire().ConfigOAuth.AvecJetons);
}

// A mail client is present in each case of the table, so the server name read tells which source
// answered. A refused program key is given up as a whole: in "sans PortIpServeur" its own
// smtp.kovalin.fr is dropped too and the client's smtp.oe.fr comes out.
TEST_F(ConfigRegistre, SourcesDansLeurOrdre)
{
  // An Outlook Express account and a messaging profile three keys deep; the program's key
  // spoilt in turn.
  const std::string compte = OE + "\\Accounts\\00000001";
  // Called again for each case, because deleting the registry file also removes the client. The
  // default account value names the key under Accounts. Both an SMTP and a POP3 user are given, so
  // that the choice made by Sicily 3 can be seen.
  auto installerClients = [&] {
    Ecrire(OE, {TypeValeurRegistre::Chaine("Default Mail Account", "00000001")});
    Ecrire(compte, {TypeValeurRegistre::Chaine("SMTP Server", "smtp.oe.fr"),
                    TypeValeurRegistre::Entier32("SMTP Port", 2525),
                    TypeValeurRegistre::Entier32("SMTP Use Sicily", 3),
                    TypeValeurRegistre::Chaine("SMTP User Name", "oe-smtp"),
                    TypeValeurRegistre::Chaine("POP3 User Name", "oe-pop"),
                    TypeValeurRegistre::Chaine("SMTP Display Name", "Outlook"),
                    TypeValeurRegistre::Chaine("SMTP Email Address", "oe@ecole.fr")});
  };
  struct Cas
  {
    const char* Nom;
    // Inside the struct this name hides the constant that holds the key's path; in the loop below,
    // Programme is the path and c.Programme the values to write there.
    TValeursTypeesRegistre Programme;
    std::string Serveur;
    // The complete key, which holds both encrypted values, is confirmed. The expandable string
    // case lacks them: it still supplies the server, with %DOMAINE% left as written, but
    // unconfirmed.
    bool Confirmes;
  } cas[] = {
      {"clé complète",
       {TypeValeurRegistre::Entier32("PortIpServeur", 25), TypeValeurRegistre::Entier32("AvecAuthentification", 0),
        TypeValeurRegistre::Chaine("NomServeur", "smtp.kovalin.fr"),
        TypeValeurRegistre::Binaire("IdentifiantChiffre", TypeLoginChiffre::Create("").FValeurChiffree),
        TypeValeurRegistre::Binaire("MotDePasseChiffre", TypeMotDePasseChiffre::Create("").FValeurChiffree)},
       "smtp.kovalin.fr", true},
      {"sans PortIpServeur", {TypeValeurRegistre::Chaine("NomServeur", "smtp.kovalin.fr")}, "smtp.oe.fr", false},
      {"OAuth sans IdClient",
       {TypeValeurRegistre::Entier32("PortIpServeur", 25), TypeValeurRegistre::Entier32("AvecAuthentification", 1),
        TypeValeurRegistre::Chaine("GenreAuthentification", "OAuth"),
        TypeValeurRegistre::Binaire("SecretClient", {})},
       "smtp.oe.fr", false},
      {"port de type chaîne", {TypeValeurRegistre::Chaine("PortIpServeur", "25"),
                               TypeValeurRegistre::Entier32("AvecAuthentification", 0)},
       "smtp.oe.fr", false},
      {"chaîne expansible acceptée",
       {TypeValeurRegistre::Entier32("PortIpServeur", 25), TypeValeurRegistre::Entier32("AvecAuthentification", 0),
        TypeValeurRegistre::ChaineExpansible("NomServeur", "smtp.%DOMAINE%")},
       "smtp.%DOMAINE%", false},
  };
  auto config = NouveauRef<TStrategieConfigSmtpRegistre>();
  for (const Cas& c : cas)
  {
    // Deleting the file empties the whole registry; otherwise a value left by one case could
    // complete the key of the next. On a file that does not exist fs::remove returns false without
    // throwing.
    fs::remove(TRegistreXml::CheminFichier());
    installerClients();
    Ecrire(Programme, c.Programme);
    const TypeConfigSmtp lue = config->Lire();
    EXPECT_EQ(lue.NomServeur, c.Serveur) << c.Nom;
    EXPECT_EQ(lue.Confirmes, c.Confirmes) << c.Nom;
    // These values can come from the mail client alone: 2525 is neither the 25 of the program's
    // key nor the default 587. The timeout, which the account does not hold, falls back to its
    // default.
    if (c.Serveur == "smtp.oe.fr")
    {
      EXPECT_EQ(lue.PortTcpServeur, 2525) << c.Nom;
      EXPECT_TRUE(lue.AvecAuthentification) << c.Nom;
      EXPECT_EQ(lue.Identifiant.Valeur(), "oe-smtp") << c.Nom << ": Sicily 3 is the SMTP user";
      EXPECT_EQ(lue.TimeOut, 10000) << c.Nom << ": the rest from the defaults";
    }
  }
  // No key and no mail client: the defaults, unconfirmed.
  fs::remove(TRegistreXml::CheminFichier());
  const TypeConfigSmtp defaut = config->Lire();
  EXPECT_FALSE(defaut.Confirmes);
  EXPECT_EQ(defaut.PortTcpServeur, 587);
  EXPECT_EQ(defaut.NomServeur, "");
  const TypeComptesExpediteur aucun = NouveauRef<TStrategieComptesExpediteurRegistre>()->Lire();
  EXPECT_FALSE(aucun.InfoExpediteurs.at(0).Confirmes);
  EXPECT_TRUE(aucun.InfoExpediteurs.at(0).TousEnCopieCachee);
}

TEST_F(ConfigRegistre, VersionAnterieureEnClair)
{
  // The earlier password form: the raw stream cipher of a UTF-16 text (prefix, no padding).
  const std::string clair = "ancien-mdp";
  std::vector<std::uint8_t> brut = {0x12, 0x34, 0x56, 0x78};
  const std::vector<std::uint8_t> texte = TEncoding::Unicode()->GetBytes(clair);
  // The layout is the 4 prefix bytes followed by as many bytes as the text: 10 characters make 20
  // bytes in UTF-16, so 24 in all. The resize must come before the pointers are taken on the next
  // line, since it may move the buffer.
  brut.resize(4 + texte.size());
  ChiffrerFlux(texte.data(), brut.data() + 4, texte.size(), brut.data(), 4);
  // Checks the fixture before using it: if the bytes built here cannot be decrypted, the test
  // stops at this line and does not blame the strategy.
  ASSERT_EQ(DechiffrerAncienFormat(brut.data(), brut.size()), clair) << "the fixture's own form";
  // The older form is recognised by its names: Identifiant in clear and MotDePasseCrypte, where
  // the present form has IdentifiantChiffre and MotDePasseChiffre.
  Ecrire(Programme, {TypeValeurRegistre::Chaine("NomServeur", "smtp.ancien.fr"),
                     TypeValeurRegistre::Entier32("PortIpServeur", 25),
                     TypeValeurRegistre::Entier32("AvecAuthentification", 1),
                     TypeValeurRegistre::Chaine("Identifiant", "ancien@ecole.fr"),
                     TypeValeurRegistre::Binaire("MotDePasseCrypte", brut)});
  auto config = NouveauRef<TStrategieConfigSmtpRegistre>();
  TypeConfigSmtp lue = config->Lire();
  EXPECT_FALSE(lue.Confirmes);
  EXPECT_EQ(lue.NomServeur, "smtp.ancien.fr");
  EXPECT_EQ(lue.Identifiant.Valeur(), "ancien@ecole.fr");
  EXPECT_EQ(lue.MotDePasse.Valeur(), clair);
  // lue is written back unchanged, with Confirmes still false, and yet the next reading is
  // confirmed: the flag follows from the form of the values found in the key, not from the one
  // held by the object written.
  config->Ecrire(lue);
  TRegistre r;
  ASSERT_TRUE(r.OuvrirCleLecture(Programme));
  EXPECT_TRUE(r.ValeurExiste("Identifiant")) << "the old values stay";
  EXPECT_TRUE(r.ValeurExiste("MotDePasseCrypte"));
  lue = config->Lire();
  EXPECT_TRUE(lue.Confirmes);
  EXPECT_EQ(lue.MotDePasse.Valeur(), clair);
}

TEST_F(ConfigRegistre, ClientsDeMessagerie)
{
  auto config = NouveauRef<TStrategieConfigSmtpRegistre>();
  auto comptes = NouveauRef<TStrategieComptesExpediteurRegistre>();

  // Outlook Express with Sicily 1: no authentication.
  Ecrire(OE, {TypeValeurRegistre::Chaine("Default Mail Account", "compte")});
  // Sicily 1 means no authentication even though a POP3 user name is present: a name alone must
  // not switch it on for this client.
  Ecrire(OE + "\\Accounts\\compte", {TypeValeurRegistre::Chaine("SMTP Server", "smtp.oe.fr"),
                                     TypeValeurRegistre::Entier32("SMTP Use Sicily", 1),
                                     TypeValeurRegistre::Chaine("POP3 User Name", "pop"),
                                     TypeValeurRegistre::Chaine("SMTP Display Name", "OE"),
                                     TypeValeurRegistre::Chaine("SMTP Email Address", "oe@ecole.fr"),
                                     TypeValeurRegistre::Chaine("SMTP Reply To Email Address", "rep@ecole.fr")});
  TypeConfigSmtp c = config->Lire();
  EXPECT_EQ(c.NomServeur, "smtp.oe.fr");
  EXPECT_FALSE(c.AvecAuthentification);
  EXPECT_EQ(c.PortTcpServeur, 587) << "no port: the default";
  EXPECT_FALSE(c.Confirmes);
  TypeInfoExpediteurSmtp i = comptes->Lire().InfoExpediteurs.at(0);
  EXPECT_EQ(i.NomEtAdresse.Adresse, "oe@ecole.fr");
  EXPECT_EQ(i.AdresseReponse, "rep@ecole.fr");
  EXPECT_FALSE(i.Confirmes);

  // Messaging profiles: the account three keys deep, the first one listed wins.
  fs::remove(TRegistreXml::CheminFichier());
  // This account is written first but must lose: the choice follows the order in which the keys
  // are listed, where A-premier comes before b-second, not the order of writing.
  Ecrire(Mapi + "\\Outlook\\b-second\\9375CFF0413111d3", {TypeValeurRegistre::Binaire("SMTP Server", TexteBinaire("smtp.second.fr"))});
  Ecrire(Mapi + "\\Outlook\\A-premier\\9375CFF0413111d3",
         {TypeValeurRegistre::Binaire("SMTP Server", TexteBinaire("smtp.premier.fr")),
          TypeValeurRegistre::Entier32("SMTP Port", 465), TypeValeurRegistre::Entier32("SMTP Use Auth", 1),
          TypeValeurRegistre::Binaire("POP3 User", TexteBinaire("pop-premier")),
          TypeValeurRegistre::Binaire("Display Name", TexteBinaire("Premier Élève")),
          TypeValeurRegistre::Binaire("Email", TexteBinaire("premier@ecole.fr"))});
  // A text that is not binary is not a profile text.
  Ecrire(Mapi + "\\0-texte", {TypeValeurRegistre::Chaine("SMTP Server", "smtp.chaine.fr")});
  // "0-texte" sorts before "Outlook", so its server would have won had its string value been
  // accepted. Getting smtp.premier.fr shows that it was passed over.
  c = config->Lire();
  EXPECT_EQ(c.NomServeur, "smtp.premier.fr");
  EXPECT_EQ(c.PortTcpServeur, 465);
  EXPECT_TRUE(c.AvecAuthentification);
  EXPECT_EQ(c.Identifiant.Valeur(), "pop-premier") << "no auth method: the POP3 user";
  i = comptes->Lire().InfoExpediteurs.at(0);
  EXPECT_EQ(i.NomEtAdresse.Nom, "Premier Élève");
  EXPECT_EQ(i.NomEtAdresse.Adresse, "premier@ecole.fr");

  // Windows Mail: the store root's first account file; the port in hexadecimal.
  fs::remove(TRegistreXml::CheminFichier());
  const std::string magasin = FRacine + "/Windows Mail/";
  fs::create_directories(magasin + "Local Folders");
  ::setenv("KV_MAGASIN_COURRIER", magasin.c_str(), 1);
  // The store root is an expandable string whose variable is replaced from the environment at
  // reading time. The variable must therefore stay set until Lire has returned, and is removed
  // afterwards because it belongs to the whole process, other tests included.
  Ecrire("\\Software\\Microsoft\\Windows Mail", {TypeValeurRegistre::ChaineExpansible("Store Root", "%KV_MAGASIN_COURRIER%")});
  // The port is a DWORD in hexadecimal text: 0000024b is 2 x 256 + 4 x 16 + 11 = 587. Sicily 2
  // takes the POP3 user, where 3 took the SMTP user and 1 none. The {B2} file written next has
  // another server, which would show if the wrong file were read.
  std::ofstream(magasin + "Local Folders/{A1}.oeaccount")
      << "<?xml version=\"1.0\"?><MessageAccount><SMTP_Server type=\"SZ\">smtp.wm.fr</SMTP_Server>"
         "<SMTP_Port type=\"DWORD\">0000024b</SMTP_Port><SMTP_Use_Sicily type=\"DWORD\">00000002</SMTP_Use_Sicily>"
         "<POP3_User_Name type=\"SZ\">wm-pop</POP3_User_Name><SMTP_Display_Name type=\"SZ\">WM</SMTP_Display_Name>"
         "<SMTP_Email_Address type=\"SZ\">wm@ecole.fr</SMTP_Email_Address></MessageAccount>";
  std::ofstream(magasin + "Local Folders/{B2}.oeaccount") << "<MessageAccount><SMTP_Server>smtp.autre.fr</SMTP_Server></MessageAccount>";
  c = config->Lire();
  ::unsetenv("KV_MAGASIN_COURRIER");
  EXPECT_EQ(c.NomServeur, "smtp.wm.fr");
  EXPECT_EQ(c.PortTcpServeur, 587) << "24b with leading zeros";
  EXPECT_TRUE(c.AvecAuthentification);
  EXPECT_EQ(c.Identifiant.Valeur(), "wm-pop");
}

// --- the Linux mail clients, after those of the registry ---

void EcrireFichier(const std::string& AChemin, const std::string& ATexte)
{
  // Creates the parent folders, then replaces the whole content; the tests rely on this when they
  // write the same prefs.js several times.
  fs::create_directories(fs::path(AChemin).parent_path());
  std::ofstream(AChemin, std::ios::binary) << ATexte;
}

// Thunderbird's profile in use is the install's; its default account's first identity
// sends through its own server, the escapes of the preferences read as JavaScript.
TEST_F(ConfigRegistre, ThunderbirdProfilDeLInstallationEtSonIdentite)
{
  const std::string racine = FRacine + "/.thunderbird/";
  EcrireFichier(racine + "profiles.ini",
                "[Profile1]\nName=ancien\nIsRelative=1\nPath=ancien.default\nDefault=1\n\n"
                "[InstallABCDEF]\nDefault=xyz.default-release\nLocked=1\n\n[General]\nStartWithLastProfile=1\n");
  EcrireFichier(racine + "ancien.default/prefs.js",
                "user_pref(\"mail.accountmanager.defaultaccount\", \"account1\");\n"
                "user_pref(\"mail.account.account1.identities\", \"id1\");\n"
                "user_pref(\"mail.identity.id1.useremail\", \"ancien@ecole.fr\");\n");
  // The path to follow is account2, then id2, then smtp2, then smtp.ecole.fr. Each step has a
  // decoy: account3 comes first in the account list, id3 belongs to the same account, and smtp1 is
  // the default server but gives way to the one the identity names.
  EcrireFichier(racine + "xyz.default-release/prefs.js",
                "// Mozilla User Preferences\n"
                "user_pref(\"mail.accountmanager.accounts\", \"account3,account2\");\n"
                "user_pref(\"mail.accountmanager.defaultaccount\", \"account2\");\n"
                "user_pref(\"mail.account.account2.identities\", \"id2,id3\");\n"
                "user_pref(\"mail.identity.id2.fullName\", \"Zo\\u00e9 \\\"Z\\\" Martin\");\n"
                "user_pref(\"mail.identity.id2.useremail\", \"zoe@ecole.fr\");\n"
                "user_pref(\"mail.identity.id2.reply_to\", \"secretariat@ecole.fr\");\n"
                "user_pref(\"mail.identity.id2.smtpServer\", \"smtp2\");\n"
                "user_pref(\"mail.identity.id3.useremail\", \"autre@ecole.fr\");\n"
                "user_pref(\"mail.smtp.defaultserver\", \"smtp1\");\n"
                "user_pref(\"mail.smtpserver.smtp1.hostname\", \"smtp.defaut.fr\");\n"
                "user_pref(\"mail.smtpserver.smtp2.hostname\", \"smtp.ecole.fr\");\n"
                "user_pref(\"mail.smtpserver.smtp2.port\", 2525);\n"
                "user_pref(\"mail.smtpserver.smtp2.authMethod\", 3);\n"
                "user_pref(\"mail.smtpserver.smtp2.try_ssl\", 2);\n"
                "user_pref(\"mail.smtpserver.smtp2.username\", \"zoe.martin\");\n");
  // No registry key is written in this test, so neither the program's key nor the registry's
  // clients can answer and the search goes on to the files.
  const TypeConfigSmtp c = NouveauRef<TStrategieConfigSmtpRegistre>()->Lire();
  EXPECT_EQ(c.NomServeur, "smtp.ecole.fr");
  EXPECT_EQ(c.PortTcpServeur, 2525);
  EXPECT_FALSE(c.TLSImplicite) << "STARTTLS";
  EXPECT_TRUE(c.AvecAuthentification);
  EXPECT_EQ(c.GenreAuthentification, gasIdentifiantMotDePasse);
  EXPECT_EQ(c.Identifiant.Valeur(), "zoe.martin");
  EXPECT_TRUE(c.MotDePasse.Valeur().empty()) << "the client's stored password is not read";
  EXPECT_FALSE(c.Confirmes);
  const TypeComptesExpediteur comptes = NouveauRef<TStrategieComptesExpediteurRegistre>()->Lire();
  ASSERT_EQ(comptes.InfoExpediteurs.size(), 1u);
  const TypeInfoExpediteurSmtp& i = comptes.InfoExpediteurs.front();
  EXPECT_EQ(i.NomEtAdresse.Nom, "Zoé _Z_ Martin") << "quotes become underscores, as in every sender name";
  EXPECT_EQ(i.NomEtAdresse.Adresse, "zoe@ecole.fr");
  EXPECT_EQ(i.AdresseReponse, "secretariat@ecole.fr");
  EXPECT_EQ(comptes.CompteUtilise, "zoe@ecole.fr");
  EXPECT_FALSE(i.Confirmes);
}

// The outgoing server of a Thunderbird identity, by table: its security, port and
// authentication method as the SMTP settings take them.
TEST_F(ConfigRegistre, ThunderbirdServeurSortantParCas)
{
  struct Cas
  {
    const char* Preferences;
    const char* Serveur;
    // A port of 0 or none at all is replaced according to the security: 465 when try_ssl is 3, 587
    // in the two cases that do not set it.
    std::uint16_t Port;
    bool TlsImplicite, Authentification;
    TypeGenreAuthentificationSmtp Genre;
  } cas[] = {
      // The identity names no server: the default one; SSL/TLS without port is 465; OAuth2.
      {"user_pref(\"mail.smtp.defaultserver\", \"smtp1\");\n"
       "user_pref(\"mail.smtpserver.smtp1.hostname\", \"smtp.defaut.fr\");\n"
       "user_pref(\"mail.smtpserver.smtp1.try_ssl\", 3);\n"
       "user_pref(\"mail.smtpserver.smtp1.port\", 0);\n"
       "user_pref(\"mail.smtpserver.smtp1.authMethod\", 10);\n"
       "user_pref(\"mail.smtpserver.smtp1.username\", \"x@ecole.fr\");\n",
       "smtp.defaut.fr", 465, true, true, gasOAuth},
      // No default either: the first server listed. Method 1: no authentication.
      {"user_pref(\"mail.smtpservers\", \"smtp4, smtp1\");\n"
       "user_pref(\"mail.smtpserver.smtp4.hostname\", \"smtp.liste.fr\");\n"
       "user_pref(\"mail.smtpserver.smtp4.authMethod\", 1);\n"
       "user_pref(\"mail.smtpserver.smtp4.username\", \"ignore\");\n",
       "smtp.liste.fr", 587, false, false, gasIdentifiantMotDePasse},
      // No method but a user name: a password.
      {"user_pref(\"mail.smtp.defaultserver\", \"smtp1\");\n"
       "user_pref(\"mail.smtpserver.smtp1.hostname\", \"smtp.nom.fr\");\n"
       "user_pref(\"mail.smtpserver.smtp1.username\", \"nom\");\n",
       "smtp.nom.fr", 587, false, true, gasIdentifiantMotDePasse},
  };
  const std::string racine = FRacine + "/.thunderbird/";
  // No Install section and no Default=1 here: the one profile listed must be taken all the same.
  EcrireFichier(racine + "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\n");
  for (const Cas& k : cas)
  {
    SCOPED_TRACE(k.Serveur);
    // The account and the identity stay the same and name no server; the preferences of the case
    // are added after them, so the results differ by the server settings alone.
    EcrireFichier(racine + "p.default/prefs.js",
                  std::string("user_pref(\"mail.accountmanager.accounts\", \"account1\");\n"
                              "user_pref(\"mail.account.account1.identities\", \"id1\");\n"
                              "user_pref(\"mail.identity.id1.useremail\", \"x@ecole.fr\");\n") +
                      k.Preferences);
    const TypeConfigSmtp c = NouveauRef<TStrategieConfigSmtpRegistre>()->Lire();
    EXPECT_EQ(c.NomServeur, k.Serveur);
    EXPECT_EQ(c.PortTcpServeur, k.Port);
    EXPECT_EQ(c.TLSImplicite, k.TlsImplicite);
    EXPECT_EQ(c.AvecAuthentification, k.Authentification);
    if (k.Authentification)
    {
      EXPECT_EQ(c.GenreAuthentification, k.Genre);
    }
    else
    {
      // The case without authentication does give a user name, "ignore"; it must not reach the
      // settings.
      EXPECT_TRUE(c.Identifiant.Valeur().empty());
    }
  }
}

// Evolution: the first enabled identity by file name whose transport is SMTP; a disabled
// identity, one of a disabled account and one sending through sendmail are passed over.
TEST_F(ConfigRegistre, EvolutionPremiereIdentiteEnvoyantParSmtp)
{
  const std::string sources = FRacine + "/config/evolution/sources/";
  // Writes one identity file, named after its identifier. Two links lead out of it: Parent to the
  // account, which can disable it, and TransportUid to the transport, whose BackendName decides
  // whether it counts. An empty Parent means there is no account to check.
  const auto identite = [&](const std::string& AUid, const std::string& AAdresse, const std::string& AParent,
                            const std::string& ATransport, bool AActive) {
    // The name reaches the file as UTF-8 with \s, the key file escape for a space, and must read
    // as "Zoé Martin". Name[en] is a translated variant that must not replace Name.
    EcrireFichier(sources + AUid + ".source",
                  "[Data Source]\nDisplayName=" + AAdresse + "\nEnabled=" + (AActive ? "true" : "false") +
                      "\nParent=" + AParent + "\n\n[Mail Identity]\nAddress=" + AAdresse +
                      "\nName=Zo\xC3\xA9\\sMartin\nName[en]=Zoe\nReplyTo=vie-scolaire@ecole.fr\n\n"
                      "[Mail Submission]\nTransportUid=" + ATransport + "\n");
  };
  EcrireFichier(sources + "compte-off.source", "[Data Source]\nEnabled=false\n\n[Mail Account]\nBackendName=imapx\n");
  // The letters fix the order of the files. The first three identities are each refused for one
  // reason alone, d is the first that qualifies, and e qualifies as well but comes too late. d and
  // e share a transport, so it is the sender's address that tells them apart.
  identite("a-desactivee", "off@ecole.fr", "", "t-smtp", false);
  identite("b-compte-desactive", "compteoff@ecole.fr", "compte-off", "t-smtp", true);
  identite("c-sendmail", "sendmail@ecole.fr", "", "t-sendmail", true);
  identite("d-retenue", "zoe@ecole.fr", "", "t-smtp", true);
  identite("e-suivante", "suivante@ecole.fr", "", "t-smtp", true);
  EcrireFichier(sources + "t-sendmail.source", "[Data Source]\nEnabled=true\n\n[Mail Transport]\nBackendName=sendmail\n");
  // Port 0 counts as not given, and ssl-on-alternate-port then yields 465 with implicit TLS. The
  // method PLAIN turns authentication on with the user of the same section.
  EcrireFichier(sources + "t-smtp.source",
                "[Data Source]\nEnabled=true\n\n[Mail Transport]\nBackendName=smtp\n\n"
                "[Authentication]\nHost=smtp.evolution.fr\nMethod=PLAIN\nPort=0\nUser=zoe\n\n"
                "[Security]\nMethod=ssl-on-alternate-port\n");
  const TypeConfigSmtp c = NouveauRef<TStrategieConfigSmtpRegistre>()->Lire();
  EXPECT_EQ(c.NomServeur, "smtp.evolution.fr");
  EXPECT_EQ(c.PortTcpServeur, 465);
  EXPECT_TRUE(c.TLSImplicite);
  EXPECT_TRUE(c.AvecAuthentification);
  EXPECT_EQ(c.Identifiant.Valeur(), "zoe");
  const TypeInfoExpediteurSmtp i = NouveauRef<TStrategieComptesExpediteurRegistre>()->Lire().InfoExpediteurs.at(0);
  EXPECT_EQ(i.NomEtAdresse.Nom, "Zoé Martin");
  EXPECT_EQ(i.NomEtAdresse.Adresse, "zoe@ecole.fr");
  EXPECT_EQ(i.AdresseReponse, "vie-scolaire@ecole.fr");

  // Thunderbird comes before Evolution; a profile without account says nothing and the next one speaks.
  const std::string racine = FRacine + "/.thunderbird/";
  // This profile gives neither IsRelative nor Default; its path is still taken from the folder of
  // profiles.ini, as the later reading of smtp.tb.fr shows.
  EcrireFichier(racine + "profiles.ini", "[Profile0]\nPath=vide\n");
  EcrireFichier(racine + "vide/prefs.js", "user_pref(\"browser.startup.homepage\", \"x\");\n");
  EXPECT_EQ(NouveauRef<TStrategieConfigSmtpRegistre>()->Lire().NomServeur, "smtp.evolution.fr");
  // The same file now has an account. Neither its identity nor a default names a server, so the
  // list in mail.smtpservers supplies it. The Evolution files are still in place and must now give
  // way.
  EcrireFichier(racine + "vide/prefs.js",
                "user_pref(\"mail.accountmanager.defaultaccount\", \"account1\");\n"
                "user_pref(\"mail.account.account1.identities\", \"id1\");\n"
                "user_pref(\"mail.identity.id1.useremail\", \"tb@ecole.fr\");\n"
                "user_pref(\"mail.smtpserver.smtp1.hostname\", \"smtp.tb.fr\");\n"
                "user_pref(\"mail.smtpservers\", \"smtp1\");\n");
  EXPECT_EQ(NouveauRef<TStrategieConfigSmtpRegistre>()->Lire().NomServeur, "smtp.tb.fr");
  // The sender must come from the same client as the server, although the two strategies read
  // separately.
  EXPECT_EQ(NouveauRef<TStrategieComptesExpediteurRegistre>()->Lire().CompteUtilise, "tb@ecole.fr");

  // The registry's clients come first: with the program's key the clients are not asked.
  Ecrire(Programme, {TypeValeurRegistre::Chaine("NomServeur", "smtp.programme.fr"),
                     TypeValeurRegistre::Entier32("PortIpServeur", 25),
                     TypeValeurRegistre::Entier32("AvecAuthentification", 0)});
  // The key just written holds no encrypted credentials, yet its server, port and authentication
  // flag are enough for it to win over both clients, whose files are still there.
  EXPECT_EQ(NouveauRef<TStrategieConfigSmtpRegistre>()->Lire().NomServeur, "smtp.programme.fr");
}

// The preferences' values as the client wrote them; a line cut short is skipped, not the rest.
TEST(PreferencesThunderbird, LectureDesValeurs)
{
  const std::map<std::string, std::string> p = ComptesClientsMessagerie::LirePreferences(
      "user_pref(\"a\", \"x);y\");\n"
      "user_pref( \"b\" , 42 );\n"
      "user_pref(\"c\", true);\n"
      "user_pref(\"coupe\", \"sans fin);\n"
      "user_pref(\"d\", \"\\\\chemin\\\\\");\n"
      "user_pref(\"e\", \"\\u20ac\");\n");
  // The value ends at its closing quote, so a parenthesis and a semicolon inside it must not cut
  // it short.
  EXPECT_EQ(p.at("a"), "x);y");
  EXPECT_EQ(p.at("b"), "42");
  EXPECT_EQ(p.at("c"), "true");
  EXPECT_EQ(p.at("d"), "\\chemin\\");
  EXPECT_EQ(p.at("e"), "\xE2\x82\xAC");
  // The string of this line is not closed. Its key must be absent, while "d" and "e", which come
  // after it, were found above: the reader has to start afresh on the next line instead of looking
  // further for the quote.
  EXPECT_EQ(p.count("coupe"), 0u);
}
}  // namespace parametres_smtp_test
