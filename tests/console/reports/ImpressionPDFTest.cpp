#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPicture>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>

#include "console/reports/ImpressionPDF.h"
#include "tests/console/reports/CibleEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace impression_pdf_test
{
namespace fs = std::filesystem;

// A page of A4 (or its landscape form) at 600 dpi with one line of text.
QPicture ImpressionPDFTest_Page(const QSize& ATaille, const QString& ATexte)
{
  QPicture image;
  image.setBoundingRect(QRect(QPoint(0, 0), ATaille));
  QPainter p(&image);
  QFont police("Liberation Sans");
  police.setPixelSize(100);
  p.setFont(police);
  p.drawText(QRect(200, 200, ATaille.width() - 400, 400), Qt::AlignLeft, ATexte);
  p.drawRect(100, 100, ATaille.width() - 200, ATaille.height() - 200);
  return image;
}

const QSize A4Pixels(4961, 7016);
const QSizeF A4Points(595, 842);

class ImpressionPDF : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FDossier = fs::temp_directory_path() / ("kv-pdf-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FDossier);
  }
  void TearDown() override
  {
    std::error_code e;
    fs::remove_all(FDossier, e);
  }
  // Two pages, A4 portrait then A4 landscape, into memory; the bytes kept in a file too.
  std::string Produire(TPDFKovalin& AMoteur, const std::string& ANom = "sortie.pdf")
  {
    AMoteur.SetSortieFichier(false);
    AMoteur.BeginDoc();
    AMoteur.DessinerPage(ImpressionPDFTest_Page(A4Pixels, "Page portrait"), A4Pixels, A4Points);
    AMoteur.DessinerPage(ImpressionPDFTest_Page(A4Pixels.transposed(), "Page paysage"), A4Pixels.transposed(),
                         A4Points.transposed());
    AMoteur.EndDoc();
    const std::string chemin = (FDossier / ANom).string();
    std::ofstream(chemin, std::ios::binary).write(AMoteur.Memoire().constData(), AMoteur.Memoire().size());
    return chemin;
  }
  fs::path FDossier;
};

TEST_F(ImpressionPDF, PagesTailleOrientationEtProducteur)
{
  TPDFKovalin moteur;
  moteur.SetModificationPermise(true);
  const std::string chemin = Produire(moteur);
  const std::string info = cible_essai::Sortie("pdfinfo -f 1 -l 2 '" + chemin + "'");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    1 size:  595 x 842 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  842 x 595 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Producer:        Kovalin"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Kovalin"), std::string::npos) << info;
  EXPECT_NE(info.find("Encrypted:       no"), std::string::npos) << info;
  const std::string texte = cible_essai::Sortie("pdftotext '" + chemin + "' -");
  EXPECT_NE(texte.find("Page portrait"), std::string::npos) << texte;
  EXPECT_NE(texte.find("Page paysage"), std::string::npos) << texte;
  // Modification allowed: the set is left as it was but for accessibility.
  EXPECT_TRUE(moteur.Encryption() == TWPDFEncryptionSet{wpEnableAccessibilityOp});
  EXPECT_EQ(moteur.OwnerPassword(), "");
}

TEST_F(ImpressionPDF, ProtectionAvecOuSansImpression)
{
  for (const bool imprimable : {true, false})
  {
    TPDFKovalin moteur;
    moteur.SetImpressionPermise(imprimable);
    moteur.SetEncryption({wpEnableChanging, wpEnableCopying, wpEnableForms});
    const std::string chemin = Produire(moteur, imprimable ? "imprimable.pdf" : "non-imprimable.pdf");
    const std::string chiffrement = cible_essai::Sortie("qpdf --show-encryption '" + chemin + "'");
    SCOPED_TRACE(chiffrement);
    EXPECT_NE(chiffrement.find("R = 6"), std::string::npos);
    EXPECT_NE(chiffrement.find("stream encryption method: AESv3"), std::string::npos);
    EXPECT_NE(chiffrement.find(imprimable ? "print high resolution: allowed" : "print high resolution: not allowed"),
              std::string::npos);
    EXPECT_NE(chiffrement.find("extract for accessibility: allowed"), std::string::npos);
    for (const char* refuse : {"extract for any purpose: not allowed", "modify document assembly: not allowed",
                               "modify forms: not allowed", "modify annotations: not allowed",
                               "modify other: not allowed"})
      EXPECT_NE(chiffrement.find(refuse), std::string::npos) << refuse;
    // A fresh owner password of ten digits and capitals, which opens the document.
    const std::string mdp = moteur.OwnerPassword();
    ASSERT_EQ(mdp.size(), 10u);
    for (char c : mdp) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || std::isupper(c)) << mdp;
    int code = -1;
    cible_essai::Sortie("qpdf --requires-password --password=" + mdp + " '" + chemin + "'", &code);
    EXPECT_EQ(code, 3);  // no user password asked
    cible_essai::Sortie("qpdf --check --password=" + mdp + " '" + chemin + "'", &code);
    EXPECT_EQ(code, 0);
  }
}

TEST_F(ImpressionPDF, MotDePasseUtilisateurEnUTF8)
{
  TPDFKovalin moteur;
  moteur.SetUserPassword("Élève€1");
  const std::string chemin = Produire(moteur);
  int code = -1;
  cible_essai::Sortie("qpdf --requires-password '" + chemin + "'", &code);
  EXPECT_EQ(code, 0);  // a password is asked
  cible_essai::Sortie("pdftotext '" + chemin + "' -", &code);
  EXPECT_NE(code, 0);
  const std::string texte = cible_essai::Sortie("pdftotext -upw 'Élève€1' '" + chemin + "' -", &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(texte.find("Page portrait"), std::string::npos) << texte;
}

// The streams of the document once decrypted (data untouched): how many, how many of
// them hexadecimal first.
std::pair<int, int> ImpressionPDFTest_Flux(const std::string& AChemin, const std::string& AMdp)
{
  const std::string clair = AChemin + ".clair";
  cible_essai::Sortie("qpdf --password=" + AMdp + " --decrypt --stream-data=preserve '" + AChemin + "' '" +
                           clair + "'");
  std::ifstream f(clair, std::ios::binary);
  const std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto compter = [&](const std::string& AMotif)
  {
    int n = 0;
    for (std::size_t i = octets.find(AMotif); i != std::string::npos; i = octets.find(AMotif, i + 1)) ++n;
    return n;
  };
  return {compter("endstream"), compter("[ /ASCIIHexDecode")};
}

TEST_F(ImpressionPDF, FluxEnHexadecimalSurDemande)
{
  for (const bool hexa : {false, true})
  {
    TPDFKovalin moteur;
    if (hexa) moteur.SetEncodeStreamMethod(wpASCIIHexEncode);
    const std::string chemin = Produire(moteur, hexa ? "hexa.pdf" : "compresse.pdf");
    const auto [flux, enHexa] = ImpressionPDFTest_Flux(chemin, moteur.OwnerPassword());
    EXPECT_GT(flux, 2);
    EXPECT_EQ(enHexa, hexa ? flux : 0);
    int code = -1;
    cible_essai::Sortie("qpdf --check --password=" + moteur.OwnerPassword() + " '" + chemin + "'", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(cible_essai::Sortie("pdftotext -opw " + moteur.OwnerPassword() + " '" + chemin + "' -")
                  .find("Page paysage"),
              std::string::npos);
  }
}

TEST_F(ImpressionPDF, FichierAuNomValideFluxEtFichierImpossible)
{
  // The file part is made a valid name; the folder is kept.
  TPDFKovalin moteur;
  moteur.SetModificationPermise(true);
  moteur.SetFilename((FDossier / "Relevé: A/B?.pdf").string());
  EXPECT_TRUE(moteur.SortieFichier());
  moteur.SetFilename((FDossier / "Relevé: A?.pdf").string());
  moteur.BeginDoc();
  moteur.DessinerPage(ImpressionPDFTest_Page(A4Pixels, "Fichier"), A4Pixels, A4Points);
  moteur.EndDoc();
  EXPECT_EQ(moteur.Filename(), (FDossier / "Releve A.pdf").string());
  EXPECT_TRUE(fs::exists(FDossier / "Releve A.pdf"));
  EXPECT_TRUE(moteur.Memoire().isEmpty());

  // Into a caller's stream.
  QBuffer flux;
  flux.open(QIODevice::WriteOnly);
  TPDFKovalin versFlux;
  versFlux.SetFilename("ignore.pdf");
  versFlux.SetFluxSortie(&flux);
  EXPECT_EQ(versFlux.Filename(), "");
  versFlux.BeginDoc();
  versFlux.DessinerPage(ImpressionPDFTest_Page(A4Pixels, "Flux"), A4Pixels, A4Points);
  versFlux.EndDoc();
  EXPECT_TRUE(flux.data().startsWith("%PDF-"));

  // A folder that does not exist: the failure comes at the start, nothing is left open.
  TPDFKovalin impossible;
  impossible.SetFilename((FDossier / "absent" / "x.pdf").string());
  EXPECT_THROW(impossible.BeginDoc(), PDFException);
  EXPECT_FALSE(impossible.EnCours());
  EXPECT_NO_THROW(impossible.EndDoc());
}
}  // namespace impression_pdf_test
