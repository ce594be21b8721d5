/*
 * Checks certificate objects and certificate stores against the openssl command, used as an
 * independent reference. Before each test, fresh keys and certificates are generated in a
 * temporary folder and loaded as PEM text; without the command the test is skipped. The tests then
 * read properties and compare them with what openssl was asked to produce, move certificates
 * through stores on disk, and cross signatures and encrypted data in both directions. Files in the
 * temporary folder are the only exchange between the two sides, so each step writes its input
 * before calling openssl.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "OutilsTest.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/Certificat.h"
#include "framework/transport/ExceptionChiffrement.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace certificat_test
{

namespace
{
TBytes Octets(std::string_view s) { return TBytes(s.begin(), s.end()); }

// The structure is zeroed first, so a path that can't be examined gives 0, which matches none of
// the expected modes and fails the test.
mode_t Mode(const std::string& AChemin)
{
  struct stat st{};
  stat(AChemin.c_str(), &st);
  return st.st_mode & 0777;
}
}  // namespace

// Certificates made by the openssl command, cross-checked with it.
class CertificatOpenssl : public ::testing::Test
{
protected:
  outils::DossierTemporaire FDossier;
  // FPem joins the certificate and its private key in one text; FPemSansEku holds a certificate
  // alone, with neither key nor extended usages.
  std::string FPem, FPemSansEku;

  void SetUp() override
  {
    if (!outils::ProgrammePresent("openssl")) GTEST_SKIP() << "commande openssl absente";
    const std::string d = FDossier.Chemin().string();
    // The subject, the serial number, the ten days and the usages are all compared literally in
    // the tests, so changing one here means changing the expectations too.
    outils::Executer("openssl req -x509 -newkey rsa:2048 -nodes -days 10 -set_serial 0x00ABCDEF "
                     "-subj '/C=FR/O=Ecole/CN=Test Kovalin' -addext keyUsage=digitalSignature,keyEncipherment "
                     "-addext extendedKeyUsage=serverAuth -keyout " + d + "/cle.pem -out " + d + "/cert.pem");
    outils::Executer("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj '/CN=Sans usages' -keyout " + d +
                     "/cle2.pem -out " + d + "/cert2.pem");
    // The public key alone, for the openssl commands that verify and encrypt.
    outils::Executer("openssl x509 -pubkey -noout -in " + d + "/cert.pem -out " + d + "/pub.pem");
    FPem = outils::LireTexte(d + "/cert.pem") + outils::LireTexte(d + "/cle.pem");
    FPemSansEku = outils::LireTexte(d + "/cert2.pem");
    // A fatal failure here keeps the test body from running on empty PEM text when openssl
    // produced nothing.
    ASSERT_FALSE(FPem.empty());
  }

  // Gives openssl's SHA-1 fingerprint as bare hexadecimal digits: "Fingerprint=AB:CD" becomes
  // "ABCD". The label must be cut at the equals sign before filtering, because it contains letters
  // that are hexadecimal digits themselves.
  std::string Empreinte(const std::string& AFichier)
  {
    std::string e = outils::Executer("openssl x509 -noout -fingerprint -sha1 -in " + FDossier / AFichier);
    e = e.substr(e.find('=') + 1);
    std::string r;
    for (char c : e)
      if (std::isxdigit(static_cast<unsigned char>(c))) r += c;
    return r;
  }
};

TEST_F(CertificatOpenssl, ProprietesEtMagasin)
{
  TRef<ICertificat> c = CreerCertificatDepuisPem(FPem);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->ClePriveeAccessible());
  EXPECT_EQ(EmpreinteSha1EnHexa(c->EmpreinteSha1()), Empreinte("cert.pem"));
  EXPECT_EQ(c->UsagesCle(), USAGE_CLE_SIGNATURE | USAGE_CLE_CHIFFREMENT_CLE);
  // Pins the numeric value too, which the symbolic comparison alone would not notice changing.
  EXPECT_EQ(c->UsagesCle(), 0x140);
  EXPECT_EQ(c->UsagesEtendus(), USAGE_AUTH_SERVEUR);
  // The components come out in the reverse of the order given to openssl, which was C, O, CN.
  EXPECT_EQ(c->NomSujet(CERT_NOM_X500), "CN=Test Kovalin, O=Ecole, C=FR");
  EXPECT_EQ(c->NomSujet(CERT_NOM_SIMPLE), "Test Kovalin, Ecole, FR");
  EXPECT_EQ(c->NomSujet(CERT_NOM_OID), "2.5.4.3=Test Kovalin, 2.5.4.10=Ecole, 2.5.4.6=FR");
  // Dates count in days, so the difference is 10.0; the tolerance of 1e-6 day is about 0.09
  // second.
  EXPECT_NEAR(c->DateFinValidite() - c->DateDebutValidite(), 10.0, 1e-6);

  TRef<ICertificat> sansEku = CreerCertificatDepuisPem(FPemSansEku);
  EXPECT_EQ(sansEku->UsagesEtendus(), 0u);
  EXPECT_FALSE(sansEku->ClePriveeAccessible());
  // Signing needs the private key, and this certificate was loaded without one.
  EXPECT_THROW(sansEku->Signer(Octets("x"), ALGO_SHA256), EExceptionChiffrement);

  // Friendly name as a zero-terminated UTF-16 property, kept by the store.
  const std::u16string nom = u"Serveur élèves";
  TBytes propriete;
  // Low byte first, then high byte: "é", U+00E9, is stored as E9 00.
  for (char16_t ch : nom) propriete.push_back(std::uint8_t(ch)), propriete.push_back(std::uint8_t(ch >> 8));
  propriete.push_back(0), propriete.push_back(0);
  c->SetPropriete(PROPRIETE_NOM_CONVIVIAL, propriete, 0);
  EXPECT_EQ(c->NomConvivial(), "Serveur élèves");
  // An unknown property is reported as empty, not as an error.
  EXPECT_TRUE(c->GetPropriete(999).empty());

  const std::string config = FDossier / "config";
  TRef<IMagasinCertificats> magasin = OuvrirMagasinCertificatsSysteme(config, "MY", true);
  magasin->Ajouter(c.get(), "O:SYG:SYD:(A;;GA;;;SY)");
  magasin->Ajouter(c.get(), "");  // an identical certificate is replaced
  magasin->Ajouter(sansEku.get(), "");
  // Three additions but two certificates, since the second replaced the first.
  EXPECT_EQ(magasin->Certificats().size(), 2u);
  // The store's handle is its directory path, which is why it can be examined and joined to a file
  // name.
  EXPECT_EQ(Mode(magasin->HandleMagasin()), 0700u);
  const std::string fichier = magasin->HandleMagasin() + "/" + Empreinte("cert.pem") + ".pem";
  EXPECT_EQ(Mode(fichier), 0600u);

  // This object was read back from the store, so the key and the friendly name checked below have
  // survived the round trip.
  TRef<ICertificat> trouve = magasin->ChercherParEmpreinte(c->EmpreinteSha1());
  ASSERT_TRUE(trouve);
  EXPECT_TRUE(trouve->ClePriveeAccessible());
  EXPECT_EQ(trouve->NomConvivial(), "Serveur élèves");
  EXPECT_TRUE(magasin->ChercherParSujet("test KOVALIN"));
  EXPECT_FALSE(magasin->ChercherParSujet("absent"));

  // openssl prints upper-case digits; the lower-case copy shows that the lookup accepts either
  // case.
  std::string minuscules = Empreinte("cert.pem");
  for (auto& ch : minuscules) ch = static_cast<char>(std::tolower(ch));
  EXPECT_TRUE(ChercherCertificatSysteme(config, minuscules, "MY", USAGE_CLE_SIGNATURE, true));
  // The fingerprint matches, but the certificate lacks the requested usage, so nothing is
  // returned.
  EXPECT_FALSE(ChercherCertificatSysteme(config, minuscules, "MY", USAGE_CLE_SIGNATURE_CERTIFICAT, true));
  EXPECT_FALSE(ChercherCertificatSysteme(config, minuscules, "MY", 0, false));  // the user's store is another
  // An empty fingerprint finds nothing, whereas one with a character that is not hexadecimal, the
  // G below, throws.
  EXPECT_FALSE(ChercherCertificatSysteme(config, "", "MY", 0, true));
  EXPECT_THROW(ChercherCertificatSysteme(config, "12G4", "MY", 0, true), EConvertError);

  // Deleting leaves the object good for release only.
  magasin->Supprimer(trouve.get());
  // Deleting through the store clears the context of the object passed in.
  EXPECT_EQ(trouve->Contexte(false), nullptr);
  trouve = nullptr;
  EXPECT_FALSE(magasin->ChercherParEmpreinte(c->EmpreinteSha1()));
  EXPECT_EQ(magasin->Certificats().size(), 1u);

  // The system's roots are read-only.
  TRef<IMagasinCertificats> racines = OuvrirMagasinCertificatsSysteme(config, "ROOT", true);
  EXPECT_EQ(racines->HandleMagasin(), "/etc/ssl/certs");
  EXPECT_THROW(racines->Ajouter(c.get(), ""), Exception);
  try
  {
    // With true as second argument, a directory that does not exist is an error.
    OuvrirMagasinCertificats(FDossier / "absent", true);
    ADD_FAILURE();
  }
  catch (const Exception& e)
  {
    // Only the start is compared, up to the colon; the explanation that follows is left free.
    EXPECT_EQ(e.Message().rfind("Impossible d'ouvrir le magasin de certificats \"" + (FDossier / "absent") + "\" [0x00000002] : ", 0),
              0u)
        << e.Message();
  }
  // A store name that climbs out of the configuration directory is refused.
  EXPECT_THROW(OuvrirMagasinCertificatsSysteme(config, "../evasion", true), Exception);
}

TEST_F(CertificatOpenssl, SignatureEtChiffrementCroises)
{
  TRef<ICertificat> c = CreerCertificatDepuisPem(FPem);
  const TBytes donnees = Octets("Bulletin du premier trimestre");
  outils::Ecrire(FDossier / "donnees", donnees);

  // Each algorithm is crossed both ways: openssl verifies our signature, then we verify the one it
  // made.
  for (auto [algo, nom] : {std::pair{ALGO_SHA256, "sha256"}, std::pair{ALGO_SHA1, "sha1"}})
  {
    const TBytes signature = c->Signer(donnees, algo);
    outils::Ecrire(FDossier / "sig", signature);
    const std::string verifie = outils::Executer(std::string("openssl dgst -") + nom + " -verify " + (FDossier / "pub.pem") +
                                                 " -signature " + (FDossier / "sig") + " " + (FDossier / "donnees"));
    EXPECT_NE(verifie.find("Verified OK"), std::string::npos) << nom;
    outils::Executer(std::string("openssl dgst -") + nom + " -sign " + (FDossier / "cle.pem") + " -out " +
                     (FDossier / "sig2") + " " + (FDossier / "donnees"));
    const TBytes sienne = outils::Lire(FDossier / "sig2");
    EXPECT_EQ(sienne, signature) << nom;  // PKCS#1 v1.5 is deterministic, big-endian
    EXPECT_NO_THROW(c->VerifierSignature(donnees, sienne, algo)) << nom;
  }
  TBytes alteree = c->Signer(donnees, ALGO_SHA256);
  // A single flipped bit must be enough for the verification to throw.
  alteree[10] ^= 1;
  EXPECT_THROW(c->VerifierSignature(donnees, alteree, ALGO_SHA256), EExceptionChiffrement);

  struct Cas
  {
    const char* Nom;
    // Padding can be requested through either field: the last two rows both mean OAEP and use the
    // same openssl option, one through Flags and the other through FlagsAnciens.
    std::uint32_t Flags, FlagsAnciens;
    const char* Options;
  } cas[] = {
      {"PKCS1", CHIFFREMENT_PAD_PKCS1, 0, ""},
      {"OAEP", CHIFFREMENT_PAD_OAEP, 0, " -pkeyopt rsa_padding_mode:oaep"},
      {"OAEP ancien", 0, CHIFFREMENT_OAEP_ANCIEN, " -pkeyopt rsa_padding_mode:oaep"},
  };
  // SHA-1 is the digest openssl uses for OAEP by default, so both sides agree without a further
  // option. The structure is passed in the PKCS1 row as well, where it must not disturb the
  // result.
  const TypeInfoRembourrage oaep{ALGO_SHA1};
  for (const auto& k : cas)
  {
    const TBytes chiffre = c->ChiffrerAvecClePublique(donnees.data(), donnees.size(), &oaep, k.Flags, k.FlagsAnciens);
    // One RSA block has the size of the key: 2048 bits / 8 = 256 bytes.
    EXPECT_EQ(chiffre.size(), 256u) << k.Nom;
    outils::Ecrire(FDossier / "chiffre", chiffre);
    // Both paddings contain random bytes, so ciphertexts can't be compared as the signatures were;
    // each side decrypts what the other encrypted.
    EXPECT_EQ(outils::Executer("openssl pkeyutl -decrypt -inkey " + (FDossier / "cle.pem") + k.Options + " -in " +
                               (FDossier / "chiffre")),
              "Bulletin du premier trimestre")
        << k.Nom;
    outils::Executer("openssl pkeyutl -encrypt -pubin -inkey " + (FDossier / "pub.pem") + k.Options + " -in " +
                     (FDossier / "donnees") + " -out " + (FDossier / "chiffre2"));
    const TBytes sien = outils::Lire(FDossier / "chiffre2");
    TBytes clair;
    ASSERT_TRUE(c->TenterDechiffrerAvecClePrivee(sien.data(), sien.size(), &oaep, k.Flags, k.FlagsAnciens, clair)) << k.Nom;
    EXPECT_EQ(clair, donnees) << k.Nom;
  }
  // Starts with one byte so that the final check proves the failed call emptied it.
  TBytes clair{1};
  // As long as a real block for this key, so its size is not what gets it refused.
  TBytes faux(256, 7);
  EXPECT_FALSE(c->TenterDechiffrerAvecClePrivee(faux.data(), faux.size(), nullptr, CHIFFREMENT_PAD_PKCS1, 0, clair));
  EXPECT_TRUE(clair.empty());
}

TEST_F(CertificatOpenssl, EmetteurNumeroDeSerieEtNoms)
{
  TRef<ICertificat> c = CreerCertificatDepuisPem(FPem);
  struct Cas
  {
    const char* Nom;
    // The certificate is self-signed, so its issuer is its own subject.
    std::string Emetteur;
    // Least significant byte first: serial ABCDEF is given as EF CD AB. Since AB has its top bit
    // set, DER stores the number with a leading zero, in four bytes; the form with one extra zero
    // is accepted and the five-byte one is not.
    TBytes Serie;
    bool Attendu;
  } cas[] = {
      {"3 octets de poids faible", "CN=Test Kovalin, O=Ecole, C=FR", {0xEF, 0xCD, 0xAB}, true},
      {"4 octets", "CN=Test Kovalin, O=Ecole, C=FR", {0xEF, 0xCD, 0xAB, 0x00}, true},
      {"serie plus longue", "CN=Test Kovalin, O=Ecole, C=FR", {0xEF, 0xCD, 0xAB, 0x00, 0x00}, false},
      {"autre serie", "CN=Test Kovalin, O=Ecole, C=FR", {0xEE, 0xCD, 0xAB}, false},
      {"autre emetteur", "CN=Autre, O=Ecole, C=FR", {0xEF, 0xCD, 0xAB}, false},
      {"casse et espaces", "cn=test kovalin;o=ECOLE; c=fr", {0xEF, 0xCD, 0xAB}, true},
  };
  // The last row also shows that issuer comparison ignores case and accepts semicolons as
  // separators.
  for (const auto& k : cas) EXPECT_EQ(c->EstEmisPar(k.Emetteur, k.Serie), k.Attendu) << k.Nom;

  outils::DossierTemporaire d;
  TRef<IMagasinCertificats> m = OuvrirMagasinCertificats(d / "magasin");
  m->Ajouter(c.get(), "");
  EXPECT_TRUE(m->ChercherParEmetteurEtNumeroSerie("CN=Test Kovalin, O=Ecole, C=FR", TBytes{0xEF, 0xCD, 0xAB}));
  EXPECT_FALSE(m->ChercherParEmetteurEtNumeroSerie("CN=Test Kovalin, O=Ecole, C=FR", TBytes{0x01}));

  // The comma inside the quotes belongs to the name; the round trip must keep it in one component
  // and put the quotes back.
  const TBytes der = TexteEnNomCertificat(CERT_ENCODAGE_X509, "CN=\"Dupont, Jean\", O=Lycée, C=FR", CERT_NOM_X500);
  EXPECT_EQ(NomCertificatEnTexte(CERT_ENCODAGE_X509, der, CERT_NOM_X500), "CN=\"Dupont, Jean\", O=Lycée, C=FR");
  EXPECT_THROW(TexteEnNomCertificat(CERT_ENCODAGE_X509, "pas un nom", CERT_NOM_X500), Exception);
}
}  // namespace certificat_test
