// The certificate services: the server-certificate test over real stores, the TLS
// exchange in memory, the resource certificate compiled in by the build and the
// certificate ciphers. Certificates are made by the openssl command in a temporary
// folder; "ROOT" is a folder holding the test root.
#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <optional>
#include <regex>

#include "console/administration/ChargementCertificatsEnRessource.h"
#include "console/administration/ChiffreurCertificat.h"
#include "console/administration/TestCertificatServeur.h"
#include "console/framework/OptionsConsole.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/CertificatPfx.h"
#include "tests/framework/transport/OutilsTest.h"

namespace
{
// Builds a small set of keys and certificates on disk by running one openssl script in the
// constructor. There are two separate roots, "racine" and "inconnue", and the test certificates
// differ from one another by signer, role, dates or key usage. Pret() tells whether the script
// succeeded; the files are removed with the temporary folder.
class TPkiServeurs
{
public:
  TPkiServeurs()
  {
    // signe takes a file name, a common name, the signer's file name, the extensions and the
    // validity in days. The raw string keeps \n as two characters, which printf "%b" turns into
    // line breaks in the extension file. With -1 day, "expire" ends in the past as soon as it is
    // made. "sousinter" is signed by the intermediate, so its chain to "racine" needs one more
    // certificate than that of "serveur". set -e stops at the first failing command, which makes
    // the exit status non-zero.
    const std::string script = R"(set -e
ca() { openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout $1.key -out $1.pem -days 2 -subj "/CN=$2" -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign; }
signe() {
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout $1.key -out $1.csr -subj "/CN=$2"
  printf "%b\n" "$4" > $1.ext
  openssl x509 -req -in $1.csr -CA $3.pem -CAkey $3.key -CAcreateserial -out $1.pem -days $5 -extfile $1.ext; }
ca racine "Racine d'essai"
ca inconnue "Racine inconnue"
signe intermediaire "Intermediaire d'essai" racine "basicConstraints=critical,CA:true\nkeyUsage=critical,keyCertSign,cRLSign" 2
signe serveur serveur.essai.local racine "subjectAltName=DNS:serveur.essai.local\nextendedKeyUsage=serverAuth" 2
signe client "Poste client" racine "extendedKeyUsage=clientAuth" 2
signe expire serveur.essai.local racine "subjectAltName=DNS:serveur.essai.local\nextendedKeyUsage=serverAuth" -1
signe nonfiable serveur.essai.local inconnue "subjectAltName=DNS:serveur.essai.local\nextendedKeyUsage=serverAuth" 2
signe sousinter serveur.essai.local intermediaire "subjectAltName=DNS:serveur.essai.local\nextendedKeyUsage=serverAuth" 2
signe signature "Signature seule" racine "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth" 2
)";
    outils::EcrireTexte(FDossier / "pki.sh", script);
    int statut = -1;
    // The script writes its files under relative names, hence the change of folder first. Its
    // output is dropped, so the exit status is the one sign of failure.
    outils::Executer("cd " + FDossier.Chemin().string() + " && bash pki.sh >/dev/null 2>&1", &statut);
    FPret = statut == 0;
  }
  bool Pret() const { return FPret; }
  std::string Chemin(const std::string& ANom) const { return FDossier / ANom; }
  // Joins the certificate and, when asked, its private key into one PEM text. Without the key the
  // result has the public part alone, which is what the "sans clé" case needs.
  TRef<ICertificat> Certificat(const std::string& ANom, bool AAvecCle = true) const
  {
    std::string pem = outils::LireTexte(Chemin(ANom + ".pem"));
    if (AAvecCle) pem += outils::LireTexte(Chemin(ANom + ".key"));
    return CreerCertificatDepuisPem(pem);
  }

private:
  outils::DossierTemporaire FDossier;
  bool FPret = false;
};

// Built at the first call and then shared by the tests, so the openssl script runs once per
// process. Callers must first know that openssl is installed, as SetUp checks.
TPkiServeurs& Pki()
{
  static TPkiServeurs pki;
  return pki;
}

class CertificatsServeurTest : public ::testing::Test
{
protected:
  // The order counts: the first call to Pki() runs the script, so the presence of openssl is
  // checked before it. A missing command skips the test, whereas a script that fails makes it
  // fail.
  void SetUp() override
  {
    if (!outils::ProgrammePresent("openssl")) GTEST_SKIP() << "commande openssl absente";
    ASSERT_TRUE(Pki().Pret()) << "certificats de test non créés";
    DefinirDossierJeuxClesPfx(FDossier / "config");
  }
  // googletest calls this even after a skipped or failed SetUp, so the process-wide folder doesn't
  // keep pointing into a deleted temporary one.
  void TearDown() override { DefinirDossierJeuxClesPfx({}); }

  // "ROOT" holds the test root only; the two "CA" stores are empty folders.
  TypeMagasinsTestCertificat Magasins(const std::string& ANom, bool AAdministrateur)
  {
    // The name becomes a prefix of the three folders. Different names give separate stores, so an
    // intermediate copied during one case can't help the next one.
    const std::string racines = FDossier / (ANom + "-root");
    std::filesystem::create_directories(racines);
    std::filesystem::copy_file(Pki().Chemin("racine.pem"), racines + "/racine.pem",
                               std::filesystem::copy_options::overwrite_existing);
    TypeMagasinsTestCertificat m;
    m.Racines = OuvrirMagasinCertificats(racines, true);
    m.CaMachine = OuvrirMagasinCertificats(FDossier / (ANom + "-ca-machine"));
    m.CaUtilisateur = OuvrirMagasinCertificats(FDossier / (ANom + "-ca-utilisateur"));
    // Comes from the caller, so a case can play both roles whatever account runs the tests.
    m.Administrateur = AAdministrateur;
    return m;
  }

  outils::DossierTemporaire FDossier;
};

// An empty result means that the certificate was accepted; otherwise it is the text of the
// refusal.
std::string MessageDe(ICertificat* ACertificat, const TypeMagasinsTestCertificat& AMagasins)
{
  try
  {
    TesterCertificatServeur(ACertificat, AMagasins);
    return {};
  }
  catch (const Exception& e)
  {
    return e.Message();
  }
}
}  // namespace

TEST_F(CertificatsServeurTest, TesterCertificatServeurParCas)
{
  // A literal message that is matched as a regular expression further down. Its dots and
  // parentheses get a backslash there, "." becoming "\.", since they would otherwise act as
  // operators.
  const std::string manquant = LoadResString(TestCertificatServeur_RS_EmetteurManquant);
  struct Cas
  {
    const char* Nom;
    const char* Certificat;  // nullptr: no certificate
    bool AvecCle;
    bool IntermediaireChezUtilisateur;
    bool Administrateur;
    std::string Attendu;  // a regular expression; empty: the test passes
    bool IntermediaireCopie;
  };
  // Two flags decide the outcome for "sousinter", whose intermediate is missing from the machine
  // store at first. Found in the user's store by a non-administrator, it gives the missing-issuer
  // message; found there by an administrator, it is copied to the machine store and the test
  // passes. Found nowhere, it leads to the chain verification error.
  const Cas cas[] = {
      {"absent", nullptr, true, false, false, "Le certificat est introuvable\\.", false},
      // The role is checked before the key: this one has neither.
      {"client seulement", "client", false, false, false,
       "Le certificat ne convient pas car il n'a pas pour rôle de garantir l'identité d'un serveur distant\\.", false},
      {"sans clé", "serveur", false, false, false,
       "Le certificat ne convient pas car il n'y a pas de clé privée associée\\.", false},
      {"expiré", "expire", true, false, false, "Le certificat n'est valide que du .+ au .+\\.", false},
      {"chaîne non vérifiée", "nonfiable", true, false, true, "Le certificat ne convient pas \\(X509_verify_cert, 0x[0-9a-fA-F]{8}\\) : .+",
       false},
      {"intermédiaire absent", "sousinter", true, false, true, "Le certificat ne convient pas \\(X509_verify_cert, .+", false},
      {"intermédiaire utilisateur, non administrateur", "sousinter", true, true, false, std::regex_replace(manquant, std::regex("[.()]"), "\\$&"),
       false},
      {"intermédiaire utilisateur, administrateur", "sousinter", true, true, true, "", true},
      {"serveur sous la racine", "serveur", true, false, false, "", false},
  };
  // Numbers the stores, cas0, cas1 and so on, so that each row starts with an empty machine store.
  int n = 0;
  for (const auto& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TypeMagasinsTestCertificat m = Magasins("cas" + std::to_string(n++), c.Administrateur);
    // Loaded for every row, even when it isn't added to a store: its thumbprint is needed for the
    // last check.
    TRef<ICertificat> inter = Pki().Certificat("intermediaire", false);
    if (c.IntermediaireChezUtilisateur) m.CaUtilisateur->Ajouter(inter.get(), {});
    TRef<ICertificat> certificat = c.Certificat ? Pki().Certificat(c.Certificat, c.AvecCle) : nullptr;
    const std::string message = MessageDe(certificat.get(), m);
    if (c.Attendu.empty())
      EXPECT_EQ(message, "");
    else
      EXPECT_TRUE(std::regex_match(message, std::regex(c.Attendu))) << message;
    // Checked after refusals too: a case that fails must leave the machine store without the
    // intermediate.
    EXPECT_EQ(m.CaMachine->ChercherParEmpreinte(inter->EmpreinteSha1()) != nullptr, c.IntermediaireCopie);
  }
}

// Shows that the administrator's run has a lasting effect. The first check copies the intermediate
// into the machine store, and a later check succeeds from that copy alone.
TEST_F(CertificatsServeurTest, IntermediaireCopieUneFoisPuisTrouveDansLaMachine)
{
  TypeMagasinsTestCertificat admin = Magasins("copie", true);
  TRef<ICertificat> inter = Pki().Certificat("intermediaire", false);
  admin.CaUtilisateur->Ajouter(inter.get(), {});
  TRef<ICertificat> feuille = Pki().Certificat("sousinter");
  // An ASSERT, because the rest relies on the copy made by this first successful run.
  ASSERT_EQ(MessageDe(feuille.get(), admin), "");
  // The user's copy gone, a non-administrator now finds it where the service looks.
  admin.CaUtilisateur->Supprimer(admin.CaUtilisateur->ChercherParEmpreinte(inter->EmpreinteSha1()).get());
  // Same stores, with the role alone changed. The user's store no longer has the intermediate and
  // this role can't copy it, so success has to come from the machine store.
  admin.Administrateur = false;
  EXPECT_EQ(MessageDe(feuille.get(), admin), "");
}

// Adds a controlled client trust to the certificate fixture, through the environment variable that
// OpenSSL reads for its default file of trusted certificates. The variable belongs to the whole
// process, so it is set before the test body and changed again after it.
class EchangeTLSTest : public CertificatsServeurTest
{
protected:
  void SetUp() override
  {
    CertificatsServeurTest::SetUp();
    // GTEST_SKIP leaves the base method only, so the skip must be tested again here. Without this
    // line, Pki() would be called on a machine without openssl.
    if (IsSkipped()) return;
    // getenv gives null for an unset variable, and otherwise a pointer that the following setenv
    // may invalidate; the value is therefore copied first.
    if (const char* v = std::getenv("SSL_CERT_FILE")) FAncien = v;
    // The client trusts the test root alone.
    setenv("SSL_CERT_FILE", Pki().Chemin("racine.pem").c_str(), 1);
  }
  void TearDown() override
  {
    if (FAncien) setenv("SSL_CERT_FILE", FAncien->c_str(), 1);
    else unsetenv("SSL_CERT_FILE");
    CertificatsServeurTest::TearDown();
  }
  std::optional<std::string> FAncien;
};

// Both conditions of the client hold: the subjectAltName contains the host asked for and the
// signer is the trusted root.
TEST_F(EchangeTLSTest, HoteNommeParLeCertificat)
{
  TRef<ICertificat> c = Pki().Certificat("serveur");
  EXPECT_NO_THROW(TesterEchangeTLS("serveur.essai.local", c.get()));
}

// Same certificate and same trust as in the successful exchange; the host name is the one
// difference, so it must cause the failure.
TEST_F(EchangeTLSTest, AutreHoteEchoueALaNegociation)
{
  TRef<ICertificat> c = Pki().Certificat("serveur");
  EXPECT_THROW(TesterEchangeTLS("autre.essai.local", c.get()), Exception);
}

// Here the name matches but the signer is "inconnue", which the client's trust file doesn't
// contain.
TEST_F(EchangeTLSTest, RacineInconnueDuClientEchoue)
{
  TRef<ICertificat> c = Pki().Certificat("nonfiable");
  EXPECT_THROW(TesterEchangeTLS("serveur.essai.local", c.get()), Exception);
}

// --- The resource certificate and the ciphers

TEST_F(CertificatsServeurTest, RessourceImporteeUneFoisPourLeProcessus)
{
  // A cache of its own rather than the process singleton, so its import counter starts at zero and
  // the totals below are exact.
  TCacheChargementCertificatsEnRessource cache(MotDePassePfxRessource());
  const TypeEmpreinteSha1 empreinte = EmpreinteCertificatRessourceAutoTest();
  TRef<ICertificat> a = cache.Charger(empreinte, oscProcessus, false);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->ClePriveeAccessible());
  EXPECT_EQ(a->EmpreinteSha1(), empreinte);
  TRef<ICertificat> b = cache.Charger(empreinte, oscProcessus, false);
  // Comparing the pointers shows that the second call returns the same object, not an equal
  // certificate imported again.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(cache.NombreImports(), 1u);
  // Kept in the user's key set, or exportable: the caller's own copy every time.
  cache.Charger(empreinte, oscUtilisateur, false);
  cache.Charger(empreinte, oscUtilisateur, false);
  cache.Charger(empreinte, oscProcessus, true);
  // One import from the start plus one for each of the three calls above: asking twice for
  // oscUtilisateur imports twice.
  EXPECT_EQ(cache.NombreImports(), 4u);
  // Emptying drops the kept certificate but not the count, so the next load imports again and
  // brings the total from 4 to 5.
  cache.Vider();
  cache.Charger(empreinte, oscProcessus, false);
  EXPECT_EQ(cache.NombreImports(), 5u);
}

TEST_F(CertificatsServeurTest, RessourceAbsenteLeveLErreurDeRessource)
{
  TypeEmpreinteSha1 autre = EmpreinteCertificatRessourceAutoTest();
  // Inverting the bits of one byte always gives a different thumbprint, so the resource name built
  // from it differs from that of the embedded certificate.
  autre.Valeur[0] ^= 0xFF;
  try
  {
    ChargerCertificatEnRessource(autre, oscProcessus, false);
    // FAIL() returns from the test without throwing, so a missing exception isn't mistaken for one
    // with the wrong message.
    FAIL() << "aucune exception";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "La ressource C" + Sha1EnHexa(autre) + " est introuvable.");
  }
}

TEST_F(CertificatsServeurTest, MotDePasseDuReglagePrisAuLieuDeCeluiDeLaConstruction)
{
  const std::string ancien = OptionsAdminServeur.MotDePasseCertificatsRessource;
  // Must be set before the cache is built: MotDePassePfxRessource() is evaluated as the
  // constructor's argument, and the cache then works with that value.
  OptionsAdminServeur.MotDePasseCertificatsRessource = TypeMotDePasseChiffre::Create("pas le bon").EnHexa();
  TCacheChargementCertificatsEnRessource cache(MotDePassePfxRessource());
  // Put back before the check, so the other tests get the right password again. The load must
  // still fail, which shows that the cache kept the one given when it was built.
  OptionsAdminServeur.MotDePasseCertificatsRessource = ancien;
  EXPECT_THROW(cache.Charger(EmpreinteCertificatRessourceAutoTest(), oscProcessus, false), Exception);
}

TEST_F(CertificatsServeurTest, AllerRetourOaep)
{
  TRef<ICertificat> c = ChargerCertificatEnRessource(EmpreinteCertificatRessourceAutoTest(), oscProcessus, false);
  TRef<IChiffreur> chiffreur = CreerChiffreurCertificatOaep(c.get());
  EXPECT_TRUE(chiffreur->EstDisponible());
  const std::string texte = "Identifiants du serveur administré";
  // A view on the bytes of the string, without a copy; texte has to live as long as clair is used.
  const std::span clair(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size());
  const TBytes chiffre1 = chiffreur->Chiffrer(clair);
  const TBytes chiffre2 = chiffreur->Chiffrer(clair);
  EXPECT_EQ(chiffre1.size(), 256u);  // RSA 2048
  EXPECT_NE(chiffre1, chiffre2);     // OAEP draws its seed each time
  EXPECT_EQ(chiffreur->Dechiffrer(chiffre1), TBytes(clair.begin(), clair.end()));
  TBytes altere = chiffre1;
  // One changed bit is enough for the OAEP check to fail. TenterDechiffrer reports this by
  // returning false, where the test expects no exception.
  altere[10] ^= 1;
  TBytes r;
  EXPECT_FALSE(chiffreur->TenterDechiffrer(altere, r));
  // The public half alone enciphers but cannot decipher.
  TRef<IChiffreur> publique = CreerChiffreurCertificatOaep(CertificatDepuisOctets(OctetsCertificat(c.get())).get());
  EXPECT_FALSE(publique->EstDisponible());
  // What the public half enciphers is read back with the complete certificate, so the two objects
  // agree on the key and the padding.
  EXPECT_EQ(chiffreur->Dechiffrer(publique->Chiffrer(clair)), TBytes(clair.begin(), clair.end()));
  EXPECT_TRUE(AutoTestChiffreurCertificat());
}

// Armed when the program starts, the self-test waits for the first PFX opened: it runs
// before that import (its resource certificate cached by it), once.
TEST_F(CertificatsServeurTest, AutoTestAvantLePremierImport)
{
  // Emptied before arming: with the resource certificate still in the cache, the self-test would
  // find it there and the import count wouldn't move.
  ViderCacheCertificatsEnRessource();
  ArmerAutoTestChiffreurCertificat();
  TCacheChargementCertificatsEnRessource& cache = TSingletonCacheChargementCertificatsEnRessource::Cache();
  // The cache is shared by the process and other tests may have used it, so the checks compare
  // with this starting value.
  const std::size_t avant = cache.NombreImports();
  // Read straight from the Qt resource instead of through the cache, which would import it and
  // disturb the count.
  QFile ressource(QString::fromStdString(":/certificats/C" + Sha1EnHexa(EmpreinteCertificatRessourceAutoTest())));
  ASSERT_TRUE(ressource.open(QIODevice::ReadOnly));
  const QByteArray brut = ressource.readAll();
  const TBytes pfx(brut.begin(), brut.end());
  EXPECT_EQ(cache.NombreImports(), avant) << "armé, l'auto-test n'a rien importé";
  ImporterPfx(pfx, MotDePassePfxRessource(), STOCKAGE_CLES_NON_CONSERVEES, false);
  // The extra import is the self-test's own load through the cache. ImporterPfx doesn't add to
  // this counter, as the second call below confirms by leaving it at avant + 1.
  EXPECT_EQ(cache.NombreImports(), avant + 1) << "l'auto-test passe avant le premier import";
  EXPECT_TRUE(cache.Charger(EmpreinteCertificatRessourceAutoTest(), oscProcessus, false));
  ImporterPfx(pfx, MotDePassePfxRessource(), STOCKAGE_CLES_NON_CONSERVEES, false);
  EXPECT_EQ(cache.NombreImports(), avant + 1) << "une fois, et son certificat est gardé";
}

// The key usage of this certificate is digitalSignature alone. The refusal has to come when the
// cipher is created, before anything is enciphered with it.
TEST_F(CertificatsServeurTest, CertificatDeSignatureRefusePourChiffrer)
{
  TRef<ICertificat> c = Pki().Certificat("signature");
  try
  {
    CreerChiffreurCertificatOaep(c.get());
    FAIL() << "aucune exception";
  }
  catch (const Exception& e)
  {
    EXPECT_EQ(e.Message(), "Ce certificat n'est pas un certificat de chiffrement.");
  }
}

// Two separate objects built from the same password must understand each other, so nothing needed
// for deciphering may stay inside the first one.
TEST(ChiffreurDepuisMotDePasse, MemeMotDePasseMemeCle)
{
  const std::string texte = "secret du serveur";
  const std::span clair(reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size());
  const TBytes chiffre = CreerChiffreurDepuisMotDePasse("mot de passe")->Chiffrer(clair);
  EXPECT_EQ(CreerChiffreurDepuisMotDePasse("mot de passe")->Dechiffrer(chiffre), TBytes(clair.begin(), clair.end()));
  TBytes r;
  // Fails only if the call returns true and also yields the original bytes; a true result with
  // other bytes is accepted.
  EXPECT_FALSE(CreerChiffreurDepuisMotDePasse("autre mot de passe")->TenterDechiffrer(chiffre, r) &&
               r == TBytes(clair.begin(), clair.end()));
}

TEST_F(CertificatsServeurTest, MagasinsDuSystemeRacinesDuSystemeSeules)
{
  // The key-set folder of the test: both "CA" stores there, "ROOT" the system's, which
  // does not hold the test root.
  const TypeMagasinsTestCertificat m = MagasinsTestCertificatSysteme();
  // The store's handle is its folder path, which shows that the key-set folder chosen by SetUp is
  // the one used.
  EXPECT_EQ(m.CaUtilisateur->HandleMagasin(), FDossier / "config/certificats/utilisateur/CA");
  EXPECT_EQ(m.Racines->ChercherParEmpreinte(Pki().Certificat("racine", false)->EmpreinteSha1()), nullptr);
  TRef<ICertificat> c = Pki().Certificat("serveur");
  try
  {
    // The table above accepts this same certificate when "ROOT" holds the test root. Called
    // without stores, the check must refuse it at the chain verification; the error code after 0x
    // is left open.
    TesterCertificatServeur(c.get());
    FAIL() << "aucune exception";
  }
  catch (const Exception& e)
  {
    EXPECT_TRUE(e.Message().starts_with("Le certificat ne convient pas (X509_verify_cert, 0x")) << e.Message();
  }
}
