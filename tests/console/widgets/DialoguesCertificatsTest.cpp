// The certificate dialogs driven as a user does: a PFX imported into a fixed store
// (its key with it), a wrong password shown in the dialog, a PEM file, a cancelled
// import; the view's lines; the choice of a certificate and its cancellation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "console/widgets/DialoguesCertificats.h"
#include "framework/transport/CertificatPfx.h"
#include "tests/framework/transport/OutilsTest.h"

namespace
{
// Drives the certificate dialogs against throwaway data: before each test, openssl makes two
// self-signed certificates in a temporary folder, and a store is opened on a subfolder of it. The
// tests fill in a dialog's fields, click its buttons, then compare the dialog's result with what
// the store holds. Dialogs built directly are driven by plain calls. The two free functions run a
// modal dialog themselves, so the action that closes it must be queued before the call.
class DialoguesCertificatsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Skipping here also skips the test body, but TearDown still runs, with FMagasin null.
    if (!outils::ProgrammePresent("openssl")) GTEST_SKIP() << "commande openssl absente";
    // With set -e the first failing command ends the script, so one exit status covers all three.
    // -nodes leaves the keys unencrypted, so the PFX export asks for no passphrase. The O= and
    // serverAuth of the first certificate are what VueDuCertificat reads back.
    const std::string script = R"(set -e
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout a.key -out a.pem -days 2 -subj "/CN=Relais d'essai/O=Essai" -addext extendedKeyUsage=serverAuth
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout b.key -out b.pem -days 2 -subj "/CN=Second certificat"
openssl pkcs12 -export -inkey a.key -in a.pem -out a.pfx -passout pass:secret-essai
)";
    outils::EcrireTexte(FDossier / "pki.sh", script);
    int statut = -1;
    outils::Executer("cd " + FDossier.Chemin().string() + " && bash pki.sh >/dev/null 2>&1", &statut);
    ASSERT_EQ(statut, 0);
    DefinirDossierJeuxClesPfx(FDossier / "config");
    FMagasin = OuvrirMagasinCertificats(FDossier / "MY");
  }
  // Runs before FDossier is destroyed, so the setting, which is not held by the fixture, stops
  // naming this test's folder.
  void TearDown() override { DefinirDossierJeuxClesPfx({}); }

  // The PEM file holds the certificate alone, its key being in a separate .key file.
  TRef<ICertificat> Certificat(const std::string& ANom)
  {
    return CreerCertificatDepuisPem(outils::LireTexte(FDossier / (ANom + ".pem")));
  }

  outils::DossierTemporaire FDossier;
  TRef<IMagasinCertificats> FMagasin;
};
}  // namespace

TEST_F(DialoguesCertificatsTest, ImportPfxAvecSaCleDansLeMagasinImpose)
{
  TDialogueImportCertificats d(nullptr, "Import de certificats", FMagasin.get(), true);
  d.show();
  d.ChampFichier()->setText(QString::fromStdString(FDossier / "a.pfx"));
  QTest::keyClicks(d.ChampMotDePasse(), "mauvais");
  QTest::mouseClick(d.BoutonImporter(), Qt::LeftButton);
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(d.Erreur()->text().startsWith("Impossible d'ouvrir le magasin de certificats")) << d.Erreur()->text().toStdString();
  EXPECT_TRUE(FMagasin->Certificats().empty());
  // The failed try must empty the field: keyClicks adds to what is there, so the next entry would
  // otherwise read "mauvaissecret-essai".
  EXPECT_TRUE(d.ChampMotDePasse()->text().isEmpty());

  QTest::keyClicks(d.ChampMotDePasse(), "secret-essai");
  QTest::mouseClick(d.BoutonImporter(), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.NombreImportes(), 1u);
  // a.pfx was exported from a.pem, so both carry the same certificate and the same SHA-1.
  TRef<ICertificat> importe = FMagasin->ChercherParEmpreinte(Certificat("a")->EmpreinteSha1());
  ASSERT_TRUE(importe);
  EXPECT_TRUE(importe->ClePriveeAccessible());
}

TEST_F(DialoguesCertificatsTest, ImportPemSansMotDePasseEtAnnulation)
{
  {
    TDialogueImportCertificats d(nullptr, "Import", FMagasin.get(), false);
    d.ChampFichier()->setText(QString::fromStdString(FDossier / "b.pem"));
    QTest::mouseClick(d.BoutonImporter(), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
  EXPECT_EQ(FMagasin->Certificats().size(), 1u);
  {
    TDialogueImportCertificats d(nullptr, "Import", FMagasin.get(), false);
    d.ChampFichier()->setText(QString::fromStdString(FDossier / "absent.pem"));
    QTest::mouseClick(d.BoutonImporter(), Qt::LeftButton);
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.Erreur()->text().contains("absent.pem"));
  }
  // The assistant closed without importing changes nothing.
  QTimer::singleShot(0, [] {
    // Fires once the modal dialog's event loop runs; without the reject, the call below would wait
    // for a user.
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  AssistantImportCertificats(nullptr, "Import", FMagasin.get(), false);
  EXPECT_EQ(FMagasin->Certificats().size(), 1u);
}

TEST_F(DialoguesCertificatsTest, VueDuCertificat)
{
  // Certificate and key are joined in one PEM text, since the "Clé privée" line expects a matching
  // key.
  TRef<ICertificat> c = CreerCertificatDepuisPem(outils::LireTexte(FDossier / "a.pem") + outils::LireTexte(FDossier / "a.key"));
  TDialogueCertificat d(c.get(), nullptr);
  // Both calls must reach the same container for the two iterators to form a range. In the map, a
  // missing label reads as an empty string and fails its comparison.
  std::map<std::string, std::string> lignes(d.Lignes().begin(), d.Lignes().end());
  // The subject was given as CN then O; the view lists the values in the opposite order, without
  // their attribute names.
  EXPECT_EQ(lignes["Délivré à"], "Essai, Relais d'essai");
  EXPECT_EQ(lignes["Délivré par"], "Essai, Relais d'essai");  // self-signed
  EXPECT_EQ(lignes["Empreinte numérique (SHA-1)"], Sha1EnHexa(c->EmpreinteSha1()));
  EXPECT_EQ(lignes["Rôles"], "Garantit l'identité d'un ordinateur distant");
  EXPECT_EQ(lignes["Clé privée"], "Vous avez une clé privée qui correspond à ce certificat.");
}

TEST_F(DialoguesCertificatsTest, ChoixDansLeMagasin)
{
  FMagasin->Ajouter(Certificat("a").get(), {});
  FMagasin->Ajouter(Certificat("b").get(), {});
  {
    TDialogueChoixCertificat d(FMagasin.get(), nullptr);
    ASSERT_EQ(d.Liste()->topLevelItemCount(), 2);
    // The second row is picked so that an answer that merely took the first would fail.
    d.Liste()->setCurrentItem(d.Liste()->topLevelItem(1));
    // The expected name is read from the row itself, so the test doesn't depend on the list's
    // order.
    const std::string sujet = d.Liste()->topLevelItem(1)->text(0).toStdString();
    QTest::mouseClick(d.BoutonOk(), Qt::LeftButton);
    TRef<ICertificat> choisi = d.CertificatChoisi();
    ASSERT_TRUE(choisi);
    EXPECT_EQ(choisi->NomSujet(CERT_NOM_SIMPLE), sujet);
  }
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  // The store still holds two certificates, so the empty answer comes from the cancellation.
  EXPECT_FALSE(ChoisirCertificatDansMagasin(FMagasin.get(), nullptr));
}
