/*
 * Prints small pages through TPDFKovalin and judges the PDF that comes out with outside tools
 * (pdfinfo, pdftotext, pdffonts, pdftoppm, qpdf) rather than by the engine's own word. The fixture
 * gives a test its own folder; its two helpers take the engine through BeginDoc, DessinerPage and
 * EndDoc in memory, then save the bytes, since the tools read files. Settings therefore have to be
 * made before a helper is called. The pictogram tests print the same grid with and without Type 3
 * conversion and compare the ink cell by cell; the last test calls the converter directly on
 * hand-written content streams.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPicture>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <string>

// The shared-pointer forms of qpdf 11, without its transition warning.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "console/reports/ImpressionPDF.h"
#include "console/reports/ImpressionPDFType3.h"
#include "tests/console/reports/CibleEssai.h"
#include "tests/console/reports/PolicesPdfEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace impression_pdf_test
{
namespace fs = std::filesystem;

// A page of A4 (or its landscape form) at 600 dpi with one line of text.
QPicture ImpressionPDFTest_Page(const QSize& ATaille, const QString& ATexte)
{
  QPicture image;
  // Set by hand so that the picture covers the whole page; the rectangle Qt would work out itself
  // follows only what is drawn.
  image.setBoundingRect(QRect(QPoint(0, 0), ATaille));
  QPainter p(&image);
  QFont police("Liberation Sans");
  police.setPixelSize(100);
  p.setFont(police);
  p.drawText(QRect(200, 200, ATaille.width() - 400, 400), Qt::AlignLeft, ATexte);
  p.drawRect(100, 100, ATaille.width() - 200, ATaille.height() - 200);
  return image;
}

// 210 mm / 25.4 * 600 = 4960.6 and 297 mm / 25.4 * 600 = 7015.7, rounded. The same sheet at 72
// points an inch is 595 by 842, so both directions share a scale of about 8.33 pixels a point.
const QSize A4Pixels(4961, 7016);
const QSizeF A4Points(595, 842);

// Owns the folder in which a test's PDF files, and what the tools derive from them, are written;
// it is emptied and removed after the test.
class ImpressionPDF : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The process id and the test name together keep apart tests that run at the same time in
    // separate processes.
    FDossier = fs::temp_directory_path() / ("kv-pdf-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FDossier);
  }
  void TearDown() override
  {
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail the test.
    std::error_code e;
    fs::remove_all(FDossier, e);
  }
  // Two pages, A4 portrait then A4 landscape, into memory; the bytes kept in a file too.
  std::string Produire(TPDFKovalin& AMoteur, const std::string& ANom = "sortie.pdf")
  {
    // File output is turned off so that the result is found in Memoire() once EndDoc has run.
    AMoteur.SetSortieFichier(false);
    AMoteur.BeginDoc();
    AMoteur.DessinerPage(ImpressionPDFTest_Page(A4Pixels, "Page portrait"), A4Pixels, A4Points);
    // Pixels and points are transposed together: turning only one of them would stretch the
    // drawing and change the page size that pdfinfo reports.
    AMoteur.DessinerPage(ImpressionPDFTest_Page(A4Pixels.transposed(), "Page paysage"), A4Pixels.transposed(),
                         A4Points.transposed());
    AMoteur.EndDoc();
    const std::string chemin = (FDossier / ANom).string();
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // tool opens it. A test that makes several PDFs passes different names, as a second file of
    // the same name would replace the first.
    std::ofstream(chemin, std::ios::binary).write(AMoteur.Memoire().constData(), AMoteur.Memoire().size());
    return chemin;
  }
  // One A4 page of pictograms in a grid under a title, into memory and a file.
  std::string ProduirePictogrammes(TPDFKovalin& AMoteur, const std::vector<char16_t>& AGlyphes, const std::string& ANom)
  {
    QPicture page;
    page.setBoundingRect(QRect(QPoint(0, 0), A4Pixels));
    {
      // The painter lives in its own block: it has to be finished before the picture is played
      // into the PDF.
      QPainter p(&page);
      polices_pdf_essai::DessinerPictogrammes(p, AGlyphes);
    }
    AMoteur.SetSortieFichier(false);
    AMoteur.BeginDoc();
    AMoteur.DessinerPage(page, A4Pixels, A4Points);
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
  // Permitting modification is what leaves the document unencrypted here, so the tools below need
  // no password.
  moteur.SetModificationPermise(true);
  const std::string chemin = Produire(moteur);
  // With a page range pdfinfo prints one size line a page; without it there would be a single
  // "Page size" line and the landscape page would go unchecked. The spaces in the expected strings
  // are pdfinfo's column padding and have to match exactly.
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
  // No owner password is made up when there is nothing to protect.
  EXPECT_EQ(moteur.OwnerPassword(), "");
}

TEST_F(ImpressionPDF, ProtectionAvecOuSansImpression)
{
  for (const bool imprimable : {true, false})
  {
    TPDFKovalin moteur;
    moteur.SetImpressionPermise(imprimable);
    // The set asks for changing, copying and forms, yet the checks below want them refused: as
    // modification has not been permitted, the engine's rule wins over the caller's set. Printing
    // follows SetImpressionPermise alone.
    moteur.SetEncryption({wpEnableChanging, wpEnableCopying, wpEnableForms});
    const std::string chemin = Produire(moteur, imprimable ? "imprimable.pdf" : "non-imprimable.pdf");
    const std::string chiffrement = cible_essai::Sortie("qpdf --show-encryption '" + chemin + "'");
    // Adds qpdf's whole answer to a failure message, since the searches below only tell that a
    // phrase was not found.
    SCOPED_TRACE(chiffrement);
    // Revision 6 with AESv3 is the 256-bit AES encryption of PDF 2.0.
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
    // The exit code is the answer: 0 when another password is needed, 2 when the file is not
    // encrypted, 3 when it is encrypted and opens with what was given.
    cible_essai::Sortie("qpdf --requires-password --password=" + mdp + " '" + chemin + "'", &code);
    EXPECT_EQ(code, 3);  // no user password asked
    // Exit code 0 means neither errors nor warnings; qpdf returns 3 for warnings alone.
    cible_essai::Sortie("qpdf --check --password=" + mdp + " '" + chemin + "'", &code);
    EXPECT_EQ(code, 0);
  }
}

TEST_F(ImpressionPDF, MotDePasseUtilisateurEnUTF8)
{
  TPDFKovalin moteur;
  // The accents and the euro sign take several bytes in UTF-8, so a password converted to another
  // character set on the way would not open the file with the bytes given to pdftotext below.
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
  // Only the encryption is removed. Preserving the stream data keeps the filters the engine wrote,
  // which a plain rewrite by qpdf could replace.
  cible_essai::Sortie("qpdf --password=" + AMdp + " --decrypt --stream-data=preserve '" + AChemin + "' '" +
                           clair + "'");
  std::ifstream f(clair, std::ios::binary);
  // The extra parentheses round the first iterator are needed; without them this line would
  // declare a function.
  const std::string octets((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const auto compter = [&](const std::string& AMotif)
  {
    int n = 0;
    for (std::size_t i = octets.find(AMotif); i != std::string::npos; i = octets.find(AMotif, i + 1)) ++n;
    return n;
  };
  // "endstream" occurs once a stream, where "stream" would be found twice. The bracket and space
  // follow qpdf's way of writing arrays, so the hexadecimal filter counts only when it comes first
  // in the list.
  return {compter("endstream"), compter("[ /ASCIIHexDecode")};
}

TEST_F(ImpressionPDF, FluxEnHexadecimalSurDemande)
{
  for (const bool hexa : {false, true})
  {
    // Modification is not permitted here, so both files are encrypted and the hexadecimal form is
    // checked on top of encryption.
    TPDFKovalin moteur;
    if (hexa) moteur.SetEncodeStreamMethod(wpASCIIHexEncode);
    const std::string chemin = Produire(moteur, hexa ? "hexa.pdf" : "compresse.pdf");
    const auto [flux, enHexa] = ImpressionPDFTest_Flux(chemin, moteur.OwnerPassword());
    // Keeps the next check from passing on nothing: with no stream found, 0 == 0 would hold for
    // the hexadecimal case.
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
  // Giving a file name is enough to turn file output on. The slash in this first name is a folder
  // separator; no document is begun with it, and the next call replaces it.
  EXPECT_TRUE(moteur.SortieFichier());
  moteur.SetFilename((FDossier / "Relevé: A?.pdf").string());
  moteur.BeginDoc();
  moteur.DessinerPage(ImpressionPDFTest_Page(A4Pixels, "Fichier"), A4Pixels, A4Points);
  moteur.EndDoc();
  // "Relevé: A?.pdf" becomes "Releve A.pdf": the accent is dropped, the colon and question mark
  // removed, the space kept. Filename() gives the name really used, which callers need to find the
  // file.
  EXPECT_EQ(moteur.Filename(), (FDossier / "Releve A.pdf").string());
  EXPECT_TRUE(fs::exists(FDossier / "Releve A.pdf"));
  // The result goes to one place only: with file output the memory buffer stays empty.
  EXPECT_TRUE(moteur.Memoire().isEmpty());

  // Into a caller's stream.
  QBuffer flux;
  // The caller opens the stream before handing it over, and it stays the caller's object, read
  // here after EndDoc.
  flux.open(QIODevice::WriteOnly);
  TPDFKovalin versFlux;
  versFlux.SetFilename("ignore.pdf");
  versFlux.SetFluxSortie(&flux);
  // Choosing a stream clears the file name set earlier, so the last output chosen is the one that
  // counts.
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
  // EndDoc has to be harmless when BeginDoc failed, so that a caller may call it without checking
  // first.
  EXPECT_NO_THROW(impossible.EndDoc());
}
// Returns the file as it lies on disk, still encrypted if it was, unlike ImpressionPDFTest_Flux,
// which decrypts first.
std::string ImpressionPDFTest_Octets(const std::string& AChemin)
{
  std::ifstream f(AChemin, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The pictogram font written as a Type 3 font beside the text font, still a CID font, with
// every setting of the writer: each glyph drawn where the CID font drew it.
TEST_F(ImpressionPDF, PolicePictogrammesEnType3)
{
  using namespace polices_pdf_essai;
  // Stops the test if the font does not load; otherwise a substitute font could be drawn in both
  // the reference and the result.
  ASSERT_TRUE(ChargerPoliceVantor());
  // With twenty cells a row, 24 glyphs fill one row and four cells of a second, so both directions
  // of the grid are tried.
  const std::vector<char16_t> glyphes = Pictogrammes(24);
  // The reference: the font embedded as Qt embeds it.
  TPDFKovalin cid;
  cid.SetModificationPermise(true);
  const std::string cheminCid = ProduirePictogrammes(cid, glyphes, "cid.pdf");
  ASSERT_EQ(Compter(Polices(cheminCid), "Vantor-Font", "CID TrueType"), 1);
  // 595 points at 300 per inch make about 2480 pixels for 4961 device pixels, a scale near 0.5: a
  // cell of 200 is measured over about 100 pixels.
  const auto reference = EncreParCellule(Rendre(cheminCid, "", 300), A4Pixels.width(), glyphes.size());

  // One way of setting the writer. Nom also names the output file, so it has to differ from case
  // to case and from "cid".
  struct Cas
  {
    const char* Nom;
    bool Protege;
    TWPPDFCompressStreamMethod Compression;
    bool Hexa;
  };
  const Cas cas[] = {
      {"compresse", false, wpCompressFastFlate, false},     {"hexa", false, wpCompressFastFlate, true},
      {"sans-compression", false, wpCompressNone, false},    {"mdp", true, wpCompressFastFlate, false},
      {"mdp-sans-compression", true, wpCompressNone, false}, {"mdp-hexa", true, wpCompressFastFlate, true},
  };
  const std::string mdp = "Élève€1";
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    TPDFKovalin moteur;
    // The fonts to convert are listed by name, before the document is produced; a font that is not
    // listed stays as Qt embeds it.
    moteur.Type3Fonts().push_back(NOM_POLICE_VANTOR);
    moteur.SetModificationPermise(!c.Protege);
    if (c.Protege) moteur.SetUserPassword(mdp);
    moteur.SetCompressStreamMethod(c.Compression);
    if (c.Hexa) moteur.SetEncodeStreamMethod(wpASCIIHexEncode);
    const std::string chemin = ProduirePictogrammes(moteur, glyphes, std::string(c.Nom) + ".pdf");
    const std::string options = c.Protege ? "-upw '" + mdp + "'" : "";
    int code = -1;
    // The password is given in each case; qpdf takes no notice of it when the file is not
    // encrypted.
    cible_essai::Sortie("qpdf --check --password='" + mdp + "' '" + chemin + "'", &code);
    EXPECT_EQ(code, 0);

    const auto polices = Polices(chemin, options);
    EXPECT_EQ(Compter(polices, "Vantor-Font", "Type 3"), 1);
    EXPECT_EQ(Compter(polices, "Vantor-Font", "CID TrueType"), 0);
    EXPECT_EQ(Compter(polices, "LiberationSans", "CID TrueType"), 1);
    // Exactly two fonts: the converted one must not leave its CID original behind, nor be split
    // for only 24 glyphs.
    EXPECT_EQ(polices.size(), 2u);
    if (c.Protege)
    {
      EXPECT_TRUE(Polices(chemin).empty());  // nothing is read without the password
    }

    // Position and area are compared with a tolerance, not pixel by pixel, because outlines drawn
    // by a Type 3 procedure are not rasterised exactly like a TrueType font.
    ComparerEncres(EncreParCellule(Rendre(chemin, options, 300), A4Pixels.width(), glyphes.size()), reference);
    // The text and the pictograms' code points are read back.
    const std::string texte = cible_essai::Sortie("pdftotext " + options + " '" + chemin + "' -");
    EXPECT_NE(texte.find("Pictogrammes"), std::string::npos) << texte;
    for (char16_t g : {glyphes[0], glyphes[23]})
      EXPECT_NE(texte.find(QString(QChar(g)).toStdString()), std::string::npos) << texte;

    if (c.Hexa)
    {
      const auto [flux, enHexa] = ImpressionPDFTest_Flux(chemin, c.Protege ? moteur.OwnerPassword() : "");
      EXPECT_EQ(enHexa, flux);
    }
    // Glyph procedures are encrypted like every other stream.
    if (c.Compression == wpCompressNone)
    {
      // "d1" is the operator that gives a Type 3 glyph its width and box. Uncompressed, it can be
      // read in the raw bytes if and only if the file is not encrypted. Compressed files are left
      // out because the text would be hidden in them either way.
      EXPECT_EQ(ImpressionPDFTest_Octets(chemin).find(" d1\n") != std::string::npos, !c.Protege);
    }
  }
}

// More than 256 glyphs: two Type 3 fonts, each glyph still in its place.
TEST_F(ImpressionPDF, PlusDe256Pictogrammes)
{
  using namespace polices_pdf_essai;
  ASSERT_TRUE(ChargerPoliceVantor());
  const std::vector<char16_t> glyphes = Pictogrammes(300);
  // Pictogrammes returns fewer when the font has fewer; with 256 or less this test would no longer
  // reach the second font.
  ASSERT_EQ(glyphes.size(), 300u);
  TPDFKovalin cid, type3;
  cid.SetModificationPermise(true);
  type3.SetModificationPermise(true);
  type3.Type3Fonts().push_back(NOM_POLICE_VANTOR);
  const auto reference =
      EncreParCellule(Rendre(ProduirePictogrammes(cid, glyphes, "cid.pdf"), "", 300), A4Pixels.width(), glyphes.size());
  const std::string chemin = ProduirePictogrammes(type3, glyphes, "type3.pdf");
  // A Type 3 font is addressed by one-byte codes, so it holds at most 256 glyphs and 300 need two.
  EXPECT_EQ(Compter(Polices(chemin), "Vantor-Font", "Type 3"), 2);
  ComparerEncres(EncreParCellule(Rendre(chemin, "", 300), A4Pixels.width(), glyphes.size()), reference);
}

// Text-showing operators of the pictogram font re-encoded one byte a glyph, switching to
// the second Type 3 font and back where the codes ask; other text untouched.
TEST_F(ImpressionPDF, TexteReencodeEntreLesPolicesType3)
{
  ASSERT_TRUE(ChargerPoliceVantor());
  TPDFKovalin cid;
  cid.SetModificationPermise(true);
  cid.SetCompressStreamMethod(wpCompressNone);
  const std::string source = ProduirePictogrammes(cid, polices_pdf_essai::Pictogrammes(300), "cid.pdf");
  // One content stream before and after conversion, in shorthand that the lambda noms below turns
  // into real operators.
  struct Cas
  {
    const char* Nom;
    std::string Avant, Apres;  // "P" the pictogram font's resource name, "T" the text font's
  };
  // The high byte of a two-byte code picks the font and the low byte is the new code: <0001>
  // becomes <01> in P, <0101> becomes <01> in P_1. After a string that ends in P_1, the font P is
  // selected again, so that what follows finds the font the stream had chosen. The quote operators
  // are spelled out as T* and Tj, with Tw and Tc for the double quote, because a font change may
  // have to come between the line move and the text.
  const Cas cas[] = {
      {"TJ sur deux polices", "P 150 Tf [<0001> -100 <0101 0102> 50 <0002>] TJ",
       "P 150 Tf [<01> -100] TJ P_1 150 Tf [<0102> 50] TJ P 150 Tf [<02>] TJ"},
      {"Tj sur deux polices", "P 150 Tf <0001 0101> Tj", "P 150 Tf <01> Tj P_1 150 Tf <01> Tj P 150 Tf"},
      {"apostrophe", "P 150 Tf <0103> '", "P 150 Tf T* P_1 150 Tf <03> Tj P 150 Tf"},
      {"guillemet", "P 150 Tf 2 1 <0004> \"", "P 150 Tf 2 Tw 1 Tc T* <04> Tj"},
      {"police rendue par Q", "P 150 Tf q T 10 Tf Q <0101> Tj", "P 150 Tf q T 10 Tf Q P_1 150 Tf <01> Tj P 150 Tf"},
      {"police de texte", "T 10 Tf <0001> Tj", "T 10 Tf <0001> Tj"},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.Nom);
    // Loaded afresh for each case, since the conversion changes the document in place.
    QPDF pdf;
    pdf.processFile(source.c_str());
    QPDFPageObjectHelper page = QPDFPageDocumentHelper(pdf).getAllPages().at(0);
    QPDFObjectHandle polices = page.getAttribute("/Resources", false).getKey("/Font");
    std::string pictos, texte;
    // Resource names are chosen by the PDF writer, so the two fonts are told apart by their
    // BaseFont. The keys keep their leading slash and can be put in the stream as they are.
    for (const std::string& cle : polices.getKeys())
      (polices.getKey(cle).getKey("/BaseFont").getName() == "/Vantor-Font" ? pictos : texte) = cle;
    ASSERT_FALSE(pictos.empty());
    ASSERT_FALSE(texte.empty());
    // The order matters: P_1 goes first, or the replacement of P would break it up. T is replaced
    // only when it stands alone between spaces, which spares Tf, TJ, Tj, T* and the T3 of the new
    // name. If the pictogram font were /F7, "P_1 150 Tf" would give "/F7T3_1 150 Tf".
    const auto noms = [&](std::string A)
    {
      for (std::size_t i = A.find("P_1"); i != std::string::npos; i = A.find("P_1")) A.replace(i, 3, pictos + "T3_1");
      for (std::size_t i = A.find('P'); i != std::string::npos; i = A.find('P', i + 1)) A.replace(i, 1, pictos);
      for (std::size_t i = A.find('T'); i != std::string::npos; i = A.find('T', i + 1))
        if (i + 1 < A.size() && A[i + 1] == ' ' && (i == 0 || A[i - 1] == ' ')) A.replace(i, 1, texte);
      return "BT 1 0 0 -1 0 0 Tm 300 -1000 Td " + A + " ET";
    };
    page.getObjectHandle().replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, noms(c.Avant)));
    // The result is 1 in each case, even where the stream shows only the other font or where the
    // glyphs are spread over two Type 3 fonts.
    EXPECT_EQ(ConvertirPolicesType3(pdf, {NOM_POLICE_VANTOR}, false), 1);
    const std::shared_ptr<Buffer> b = page.getObjectHandle().getKey("/Contents").getStreamData();
    // Compared byte for byte, so spacing and number formatting are part of what is expected, as
    // are the untouched operators around the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize()), noms(c.Apres));

    // The document reads without a complaint.
    const std::string chemin = (FDossier / (std::string(c.Nom) + ".pdf")).string();
    QPDFWriter ecrivain(pdf, chemin.c_str());
    ecrivain.write();
    int code = -1;
    // A low resolution will do: only the exit code and the output of the tool are looked at, not
    // the picture.
    const std::string rendu = cible_essai::Sortie("pdftoppm -r 30 -png '" + chemin + "' '" + chemin + "'", &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(rendu, "");
  }
}
}  // namespace impression_pdf_test
