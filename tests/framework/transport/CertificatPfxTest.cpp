// PKCS #12 blobs made by the openssl tool in the test (a throw-away key, never kept),
// opened with their password into a store in memory, their keys kept or not.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/core/Exceptions.h"
#include "framework/core/SystemeHote.h"
#include "framework/transport/CertificatPfx.h"

// The helpers of this file in a namespace of their own: it shares its unit with its neighbours.
namespace certificat_pfx_test
{

namespace
{
namespace fs = std::filesystem;

// Reads the whole file in binary mode. A file that can't be opened yields an empty array rather
// than an exception, because the stream iterator then equals the end iterator at once.
TBytes LireOctetsPfx(const fs::path& AFichier)
{
  std::ifstream f(AFichier, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(f)), {});
}

// Turns the outcome of a call into text: the what() of a std::exception, or "(rien)" when nothing
// was thrown. A test that compares the start of the message therefore also fails, with a readable
// value, when the call wrongly succeeds.
std::string MessageLevePfx(const std::function<void()>& AAppel)
{
  try
  {
    AAppel();
  }
  catch (const std::exception& E)
  {
    return E.what();
  }
  return "(rien)";
}

// The openssl files are made once, since generating an RSA key is slow, and are only read
// afterwards. The switches, the routine and the key set directory are global state that the tests
// change, so SetUp and TearDown bracket each test to keep one from influencing the next.
class CertificatPfx : public ::testing::Test
{
protected:
  // One throw-away key and its blob for the whole suite.
  static void SetUpTestSuite()
  {
    // The process id in the name keeps two runs at the same time from sharing, or deleting, each
    // other's files.
    FDossier = fs::temp_directory_path() / ("pfx-" + std::to_string(::getpid()));
    fs::create_directories(FDossier);
    const std::string d = FDossier.string();
    // The friendly name, the common name and the password given here are the ones the tests
    // expect. cert.der and cert.p7b carry the same certificate as the blob, without its key.
    const std::string commandes =
        "cd '" + d + "' && "
        "openssl req -x509 -newkey rsa:2048 -nodes -keyout cle.pem -out cert.pem -subj '/CN=Essai PFX/O=Mirelto' -days 2 "
        ">/dev/null 2>&1 && "
        "openssl pkcs12 -export -in cert.pem -inkey cle.pem -name 'Mon certificat' -passout pass:s3cr3t -out blob.p12 "
        ">/dev/null 2>&1 && "
        "openssl x509 -in cert.pem -outform DER -out cert.der && "
        "openssl crl2pkcs7 -nocrl -certfile cert.pem -outform DER -out cert.p7b";
    // The commands are chained with &&, so the status is zero only if every one succeeded; a
    // partial set of files counts as openssl being absent.
    FOutilPresent = std::system(commandes.c_str()) == 0;
  }
  static void TearDownTestSuite()
  {
    // With an error_code, a failed removal is reported there instead of being thrown out of the
    // teardown.
    std::error_code e;
    fs::remove_all(FDossier, e);
  }
  void SetUp() override
  {
    if (!FOutilPresent) GTEST_SKIP() << "openssl absent";
    Blob = LireOctetsPfx(FDossier / "blob.p12");
    // Only the path is set; the directory is not created here. Tests rely on that: if "config"
    // does not exist after an opening, no key was written.
    DefinirDossierJeuxClesPfx((FDossier / "config").string());
    FRestrictions = RestrictionsApiWindows;
  }
  void TearDown() override
  {
    // Puts back the copy taken in SetUp, because tests set single fields of this global and leave
    // them changed.
    RestrictionsApiWindows = FRestrictions;
    SetSansCngOuverturePfx(false);
    DefinirAvantOuverturePfx(nullptr);
    DefinirDossierJeuxClesPfx({});
    std::error_code e;
    fs::remove_all(FDossier / "config", e);
  }
  // Folder where a kept key is expected, for example config/certificats/machine/ClesPfx when
  // AMachine is true.
  fs::path JeuCles(bool AMachine) const
  {
    return FDossier / "config" / "certificats" / (AMachine ? "machine" : "utilisateur") / "ClesPfx";
  }

  static inline fs::path FDossier;
  static inline bool FOutilPresent = false;
  TBytes Blob;
  TypeRestrictionsApiWindows FRestrictions;
};
}  // namespace

TEST_F(CertificatPfx, OuvertAvecSonMotDePasse)
{
  TRef<IMagasinCertificats> m =
      OuvrirMagasinPfx(Blob, TypeMotDePasseChiffre::Create("s3cr3t"), STOCKAGE_CLES_NON_CONSERVEES, false);
  ASSERT_EQ(m->Certificats().size(), 1u);
  // The subject was created as "Essai PFX"; finding it in lower case shows that the search ignores
  // case.
  TRef<ICertificat> c = m->ChercherParSujet("essai pfx");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->ClePriveeAccessible());
  EXPECT_EQ(c->NomConvivial(), "Mon certificat");
  // The key is the certificate's: a signature made with it checks against the certificate.
  const TBytes donnees{1, 2, 3, 4};
  const TBytes signature = c->Signer(donnees, ALGO_SHA256);
  // The check uses the certificate read from cert.der, not the object that signed, so it ties the
  // blob's key to the certificate openssl issued.
  EXPECT_NO_THROW(CertificatDepuisOctets(LireOctetsPfx(FDossier / "cert.der"))->VerifierSignature(donnees, signature, ALGO_SHA256));
  // Keys not kept: no file anywhere.
  EXPECT_FALSE(fs::exists(FDossier / "config"));
  // The same through the other name; without the stored properties, no friendly name.
  RestrictionsApiWindows.SansSupportPropEtenduesOuverturePfx = true;
  TRef<IMagasinCertificats> m2 = ImporterPfx(Blob, TypeMotDePasseChiffre::Create("s3cr3t"), STOCKAGE_CLES_NON_CONSERVEES, false);
  ASSERT_EQ(m2->Certificats().size(), 1u);
  EXPECT_EQ(m2->Certificats()[0]->NomConvivial(), "");
  EXPECT_EQ(m2->Certificats()[0]->EmpreinteSha1(), c->EmpreinteSha1());
}

TEST_F(CertificatPfx, MauvaisMotDePasseOuBlobIncorrect)
{
  // Stops right after "[0x" because the error code may differ from one case to the next.
  const std::string prefixe = "Impossible d'ouvrir le magasin de certificats [0x";
  TBytes tronque(Blob.begin(), Blob.begin() + static_cast<std::ptrdiff_t>(Blob.size() / 2));
  const struct
  {
    const char* nom;
    TBytes octets;
    const char* motDePasse;
  } cas[] = {
      {"mauvais mot de passe", Blob, "autre"},
      {"mot de passe vide", Blob, ""},
      {"blob tronqué", tronque, "s3cr3t"},
      {"octets quelconques", TBytes{0x30, 0x03, 0x02, 0x01, 0x00}, "s3cr3t"},
      {"vide", TBytes{}, "s3cr3t"},
  };
  for (const auto& c : cas)
  {
    // Asks for user storage on purpose: it is a mode that writes a key file on success, so the
    // absence of "config" at the end proves something.
    const std::string m = MessageLevePfx(
        [&] { OuvrirMagasinPfx(c.octets, TypeMotDePasseChiffre::Create(c.motDePasse), STOCKAGE_CLES_UTILISATEUR, false); });
    // rfind limited to position 0 is a "starts with" test; any other text gives npos.
    EXPECT_EQ(m.rfind(prefixe, 0), 0u) << c.nom << ": " << m;
  }
  // Nothing was kept for a blob that did not open.
  EXPECT_FALSE(fs::exists(FDossier / "config"));
}

TEST_F(CertificatPfx, ClesConserveesSelonLeStockage)
{
  const struct
  {
    std::int32_t stockage;
    // Simulates a system that lacks CNG. In the fourth row this turns "not kept" into a file in
    // the user's key set. The unknown storage value 7 still opens the blob, but writes nothing.
    bool sansCngSysteme;
    bool machine, utilisateur;
  } cas[] = {
      {STOCKAGE_CLES_MACHINE, false, true, false},
      {STOCKAGE_CLES_UTILISATEUR, false, false, true},
      {STOCKAGE_CLES_NON_CONSERVEES, false, false, false},
      {STOCKAGE_CLES_NON_CONSERVEES, true, false, true},
      {7, false, false, false},
  };
  for (const auto& c : cas)
  {
    SCOPED_TRACE(std::to_string(c.stockage) + (c.sansCngSysteme ? " sans CNG" : ""));
    std::error_code e;
    // Each row starts without key files; otherwise the machine file of the first row would still
    // be there when the second expects none.
    fs::remove_all(FDossier / "config", e);
    RestrictionsApiWindows.SansSupportCngOuverturePfx = c.sansCngSysteme;
    TRef<IMagasinCertificats> m = OuvrirMagasinPfx(Blob, TypeMotDePasseChiffre::Create("s3cr3t"), c.stockage, true);
    const std::string fichier = EmpreinteSha1EnHexa(m->Certificats()[0]->EmpreinteSha1()) + ".pem";
    for (bool machine : {true, false})
    {
      const fs::path f = JeuCles(machine) / fichier;
      // Both folders are checked for every row, so a key written to the wrong one is caught as
      // well as a missing one.
      const bool attendu = machine ? c.machine : c.utilisateur;
      ASSERT_EQ(fs::exists(f), attendu) << f;
      if (!attendu) continue;
      struct stat s{};
      ASSERT_EQ(::stat(f.c_str(), &s), 0);
      // The mask drops the file type bits; what remains must be read and write for the owner
      // alone.
      EXPECT_EQ(s.st_mode & 0777, 0600u);
      std::ifstream lu(f);
      const std::string texte((std::istreambuf_iterator<char>(lu)), {});
      EXPECT_NE(texte.find("PRIVATE KEY"), std::string::npos);
      // The kept key opens again from the key set.
      TRef<ICertificat> relu = OuvrirMagasinCertificats(JeuCles(machine).string())->ChercherParSujet("Essai PFX");
      ASSERT_TRUE(relu);
      EXPECT_TRUE(relu->ClePriveeAccessible());
    }
    if (!c.machine && !c.utilisateur)
    {
      EXPECT_FALSE(fs::exists(FDossier / "config"));
    }
  }
}

TEST_F(CertificatPfx, DrapeauxDOuverture)
{
  const struct
  {
    std::int32_t stockage;
    // The process switch and the system restriction each clear FournisseurNouvelleGeneration, as
    // rows two and four show. With storage 2, the system restriction also moves the key set from
    // jcpNonConserve to jcpUtilisateur.
    bool sansCngProcessus, sansCngSysteme, sansProprietes;
    TypeDrapeauxOuverturePfx attendu;
  } cas[] = {
      {0, false, false, false, {true, true, false, jcpMachine}},
      {1, true, false, false, {true, false, false, jcpUtilisateur}},
      {2, false, false, true, {false, true, false, jcpNonConserve}},
      {2, false, true, false, {true, false, false, jcpUtilisateur}},
      {3, false, false, false, {true, true, false, jcpAucun}},
      {-1, true, true, true, {false, false, false, jcpAucun}},
  };
  for (const auto& c : cas)
  {
    // All three switches are assigned in each row, so a true from one row never leaks into the
    // next.
    SetSansCngOuverturePfx(c.sansCngProcessus);
    RestrictionsApiWindows.SansSupportCngOuverturePfx = c.sansCngSysteme;
    RestrictionsApiWindows.SansSupportPropEtenduesOuverturePfx = c.sansProprietes;
    const TypeDrapeauxOuverturePfx d = DrapeauxOuverturePfx(c.stockage, false);
    EXPECT_EQ(d.ProprietesEtendues, c.attendu.ProprietesEtendues) << c.stockage;
    EXPECT_EQ(d.FournisseurNouvelleGeneration, c.attendu.FournisseurNouvelleGeneration) << c.stockage;
    EXPECT_EQ(d.JeuCles, c.attendu.JeuCles) << c.stockage;
    // Exportable simply follows the second argument, even for the storage values 3 and -1 that
    // give jcpAucun.
    EXPECT_TRUE(DrapeauxOuverturePfx(c.stockage, true).Exportable);
  }
  // The last row left the process switch on; computing flags must not have reset it.
  EXPECT_TRUE(GetSansCngOuverturePfx());
}

namespace certificat_pfx_test
{
// Namespace variables, because the routine is a lambda without captures and can't reach the
// fixture's members.
int g_passages = 0;
TBytes g_blob;
}  // namespace certificat_pfx_test

// The routine that sets the switch runs once, before the first blob opened after it is given
// (its switch read by that very opening), and not again when it opens a blob itself.
TEST_F(CertificatPfx, RoutineAvantLaPremiereOuvertureUneFois)
{
  using namespace certificat_pfx_test;
  g_passages = 0;
  g_blob = Blob;
  DefinirAvantOuverturePfx([] {
    ++g_passages;
    SetSansCngOuverturePfx(true);
    // A nested opening: if it triggered the routine again, the counter would pass 1.
    OuvrirMagasinPfx(g_blob, TypeMotDePasseChiffre::Create("s3cr3t"), STOCKAGE_CLES_NON_CONSERVEES, false);
  });
  EXPECT_EQ(g_passages, 0) << "donnée, la routine n'a pas encore à passer";
  EXPECT_FALSE(GetSansCngOuverturePfx());
  ImporterPfx(Blob, TypeMotDePasseChiffre::Create("s3cr3t"), STOCKAGE_CLES_NON_CONSERVEES, false);
  EXPECT_EQ(g_passages, 1);
  EXPECT_TRUE(GetSansCngOuverturePfx());
  OuvrirMagasinPfx(Blob, TypeMotDePasseChiffre::Create("s3cr3t"), STOCKAGE_CLES_NON_CONSERVEES, false);
  EXPECT_EQ(g_passages, 1);
  // Given again, it runs again before the next opening, a wrong password included.
  DefinirAvantOuverturePfx([] { ++g_passages; });
  // The counter was not reset, so it goes from 1 to 2 although this opening fails: the routine
  // runs before the password is judged.
  EXPECT_THROW(OuvrirMagasinPfx(Blob, TypeMotDePasseChiffre::Create("faux"), STOCKAGE_CLES_NON_CONSERVEES, false), Exception);
  EXPECT_EQ(g_passages, 2);
}

TEST_F(CertificatPfx, CertificatDepuisSesOctets)
{
  TRef<ICertificat> der = CertificatDepuisOctets(LireOctetsPfx(FDossier / "cert.der"));
  TRef<ICertificat> p7 = CertificatDepuisOctets(LireOctetsPfx(FDossier / "cert.p7b"));
  EXPECT_EQ(der->EmpreinteSha1(), p7->EmpreinteSha1());
  EXPECT_NE(der->NomSujet(CERT_NOM_X500).find("Essai PFX"), std::string::npos);
  EXPECT_FALSE(der->ClePriveeAccessible());
  TBytes der2 = LireOctetsPfx(FDossier / "cert.der");
  const TBytes tronque(der2.begin(), der2.begin() + 40);
  // Appended after the 40-byte copy was taken. A complete certificate followed by one stray byte
  // must be refused, not read up to its end.
  der2.push_back(0);
  for (const TBytes& octets : {TBytes{}, TBytes{1, 2, 3}, tronque, der2, Blob})
  {
    const std::string m = MessageLevePfx([&] { CertificatDepuisOctets(octets); });
    EXPECT_EQ(m.rfind("Impossible de charger le certificat [0x", 0), 0u) << m;
  }
}
}  // namespace certificat_pfx_test
