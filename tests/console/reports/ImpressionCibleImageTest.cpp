/*
 * Drives the image target and the PDF generation target without a printer, then the image target
 * on a queue of a private print service. A small template builds a report around one target; the
 * tests set the paper on that target and read page sizes, or lay the report out with LancerApercu,
 * set up the engine with PreparerMoteurPDF and have GenererDocumentPDF write to a memory buffer
 * before LibererApercu drops the pages. Whether printing is disabled is a switch on the shared
 * TImprimante::Courante(), so each test depends on its being set first.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <cstdio>
#include <memory>
#include <string>

#include "console/printing/Imprimante.h"
#include "console/reports/ImpressionCibleImage.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionOptions.h"
#include "console/reports/ImpressionPDF.h"
#include "console/reports/ImpressionUtil.h"
#include "tests/console/ServeurCupsEssai.h"
#include "tests/console/reports/CibleEssai.h"
#include "tests/console/reports/PolicesPdfEssai.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace impression_cible_image_test
{
using namespace cible_essai;

// Ties one target to one report, both in the report's list and as its current target. Cible is a
// plain pointer for access: this struct does not delete it, and a test that resets Rapport stops
// using Cible from then on.
template <class TCible>
struct CibleImageTest_Rapport
{
  explicit CibleImageTest_Rapport(TPrinterOrientation AOrientation)
  {
    Rapport = std::make_unique<TRapport>();
    Rapport->Options()->SetOrientation(AOrientation);
    Cible = Nouveau<TCible>(Rapport.get());
    Rapport->ListeCibles()->AjouterCible(Cible, impCiblePDF);
    Rapport->SetCibleRapport(Cible, impCiblePDF);
  }
  std::unique_ptr<TRapport> Rapport;
  TCible* Cible = nullptr;
};

// The switch belongs to the shared current printer and not to the test, so TearDown puts it back
// even after a failed ASSERT, which only leaves the test body.
class CibleImageSansImprimante : public ::testing::Test
{
protected:
  void SetUp() override { TImprimante::Courante().SetImpressionDesactivee(true); }
  void TearDown() override { TImprimante::Courante().SetImpressionDesactivee(false); }
};

TEST_F(CibleImageSansImprimante, A4PaysageEchangeLesCotes)
{
  CibleImageTest_Rapport<TCibleRapportImage> portrait(poPortrait), paysage(poLandscape);
  portrait.Cible->OptionsImage()->RenduImage().SetFormatDocument(impA4);
  paysage.Cible->OptionsImage()->RenduImage().SetFormatDocument(impA4);
  ASSERT_FALSE(paysage.Cible->AvecImprimante());
  // With no device to ask, the resolution falls back to 600 in both directions, which makes the
  // pixel sizes below independent of the machine.
  EXPECT_EQ(paysage.Cible->GetResolutionReference(), QSize(600, 600));
  const TSize p = portrait.Cible->GetTaillePageImprimable(), l = paysage.Cible->GetTaillePageImprimable();
  EXPECT_GT(p.cy, p.cx);
  // Turning A4 exchanges its sides to the pixel: a rounding done separately for the two
  // orientations would show here.
  EXPECT_EQ(l.cx, p.cy);
  EXPECT_EQ(l.cy, p.cx);
  std::unique_ptr<TMetafile> page;
  TCanevasPage canevas;
  paysage.Cible->CreerPage(page, canevas);
  // The canvas draws on the page, so it is released before the page is measured or created again.
  // The other CreerPage calls of these tests are followed by the same step.
  canevas.reset();
  EXPECT_EQ(page->TaillePixels(), l);
  // Generation pages carry the paper in hundredths of a millimetre.
  paysage.Rapport.reset();
  CibleImageTest_Rapport<TCibleRapportGenerationPDF> pdf(poLandscape);
  pdf.Cible->OptionsImage()->RenduImage().SetFormatDocument(impA4);
  pdf.Cible->CreerPage(page, canevas);
  canevas.reset();
  // 29700 by 21000 hundredths of a millimetre is 297 by 210 mm, A4 lying on its side.
  EXPECT_EQ(page->TailleCentiemesMM(), (TSize{29700, 21000}));
}

TEST_F(CibleImageSansImprimante, TaillePersonnaliseeSansOrientation)
{
  CibleImageTest_Rapport<TCibleRapportImage> r(poLandscape);
  TRenduImage& rendu = r.Cible->OptionsImage()->RenduImage();
  rendu.SetFormatDocument(impPersonnalise);
  rendu.SetTailleDocumentPersonnaliseX(800);
  rendu.SetTailleDocumentPersonnaliseY(1200);
  const TSize imprimable = r.Cible->GetTaillePageImprimable();
  // The report is in landscape, yet 800 by 1200 stays taller than wide: a custom size is taken as
  // typed, where A4 would have been turned.
  EXPECT_GT(imprimable.cy, imprimable.cx);  // not swapped
  // The paper size still follows the orientation asked.
  r.Cible->SetOrientation(poLandscape);
  const TSize mm = rendu.TailleDocumentMM();
  // TailleDocumentMM gives the size before orientation. It is read once, then compared with its
  // sides exchanged for landscape and unchanged for portrait.
  EXPECT_EQ(r.Rapport->TaillePapier(), (TSize{mm.cy, mm.cx}));
  r.Cible->SetOrientation(poPortrait);
  EXPECT_EQ(r.Rapport->TaillePapier(), mm);
}

TEST_F(CibleImageSansImprimante, MoteurEtDocuments)
{
  CibleImageTest_Rapport<TCibleRapportGenerationPDF> r(poPortrait);
  // This target produces its documents through GenererDocumentPDF; running it like an ordinary
  // target is an error that it raises.
  EXPECT_THROW(r.Cible->Executer(), EExceptionImpression);
  // Not allowed to print: neither printing nor changes, whatever the options say.
  auto* options = r.Cible->GetOptionsPDF();
  options->SetAutorisePDFImprimable(false);
  options->SetPDFImprimable(true);
  options->SetPDFModifiable(true);
  // The options become the engine's permissions in this call, so they have to be set before it.
  // PDFImprimable and PDFModifiable are both true here and AutorisePDFImprimable still wins.
  r.Cible->PreparerMoteurPDF(false);
  EXPECT_FALSE(r.Cible->MoteurPDF()->ImpressionPermise());
  EXPECT_FALSE(r.Cible->MoteurPDF()->ModificationPermise());
  // A document without pages writes nothing.
  TDocument vide("Vide");
  QBuffer flux;
  flux.open(QIODevice::WriteOnly);
  EXPECT_FALSE(r.Cible->GenererDocumentPDF(&vide, &flux, 0));
  EXPECT_TRUE(flux.data().isEmpty());
}

TEST_F(CibleImageSansImprimante, FluxHexadecimauxSurDemande)
{
  for (const std::uint32_t drapeaux : {0u, GenererPDF_EncodageHexa})
  {
    CibleImageTest_Rapport<TCibleRapportGenerationPDF> r(poPortrait);
    r.Cible->GetOptionsPDF()->SetPDFModifiable(true);
    r.Rapport->AjouterSourceImprimable(Nouveau<TSourceImprimable>());
    new TImprimablePages(r.Rapport.get(), 2);
    r.Rapport->LancerApercu();
    // The layout comes first: LancerApercu fills DocumentUnique, which would otherwise have no
    // pages and give false as in the test above. The preview is released only after the bytes are
    // written.
    r.Cible->PreparerMoteurPDF(false);
    QBuffer flux;
    flux.open(QIODevice::WriteOnly);
    ASSERT_TRUE(r.Cible->GenererDocumentPDF(&r.Cible->Documents()->DocumentUnique(), &flux, drapeaux));
    EXPECT_TRUE(flux.data().startsWith("%PDF-"));
    // The filter's name stands in the stream dictionaries, which PDF keeps as plain text, so
    // searching the raw bytes is enough. It is expected on the second pass only.
    EXPECT_EQ(flux.data().contains("/ASCIIHexDecode"), drapeaux != 0);
    EXPECT_EQ(r.Cible->MoteurPDF()->NumeroPage(), 2);
    r.Rapport->LibererApercu();
  }
}

// A page of pictograms under a title, drawn by a report.
class CibleImageTest_ImprimablePictogrammes : public TImprimable
{
public:
  explicit CibleImageTest_ImprimablePictogrammes(TRapport* ARapport) : TImprimable(ARapport) {}
  TSize GetTailleBloc(bool, bool, TypeOptionsBloc& AOptions) override
  {
    // The block is as large as the page and asks for a page break, so the drawing has a sheet to
    // itself.
    AOptions = TypeOptionsBloc{obSautDePage};
    return FRapport->TaillePage();
  }
  bool Imprimer(TBlocImpression* ABloc, bool) override
  {
    polices_pdf_essai::DessinerPictogrammes(ABloc->Canvas()->Peintre(), polices_pdf_essai::Pictogrammes(12));
    return true;
  }
  void Avancer() override { FFini = true; }
  bool EstTermine() override { return FFini; }
  void Demarrer() override { FFini = false; }

private:
  // Makes the printable a single block: Demarrer clears it, Avancer sets it after the block, and
  // EstTermine then ends the run. Clearing it on each start lets the same object be laid out
  // again.
  bool FFini = false;
};

// The PDF target has the pictogram font written as a Type 3 font, protected or not.
TEST_F(CibleImageSansImprimante, PictogrammesEnType3)
{
  using namespace polices_pdf_essai;
  ASSERT_TRUE(ChargerPoliceVantor());
  const std::string dossier = ::testing::TempDir();
  for (const bool protege : {false, true})
  {
    SCOPED_TRACE(protege);
    CibleImageTest_Rapport<TCibleRapportGenerationPDF> r(poPortrait);
    TOptionsCiblePDF* options = r.Cible->GetOptionsPDF();
    options->SetPDFModifiable(!protege);
    options->SetPDFProtegeParMdp(protege);
    // Set on both passes; PDFProtegeParMdp alone decides whether it is used, since the first file
    // is opened below without a password.
    options->SetPDFMotDePasse("secret");
    r.Rapport->AjouterSourceImprimable(Nouveau<TSourceImprimable>());
    new CibleImageTest_ImprimablePictogrammes(r.Rapport.get());
    r.Rapport->LancerApercu();
    r.Cible->PreparerMoteurPDF(false);
    QBuffer flux;
    flux.open(QIODevice::WriteOnly);
    ASSERT_TRUE(r.Cible->GenererDocumentPDF(&r.Cible->Documents()->DocumentUnique(), &flux, GenererPDF_EncodageHexa));
    r.Rapport->LibererApercu();
    // The process number keeps parallel runs apart, and the suffix keeps the protected file apart
    // from the other.
    const std::string chemin = dossier + "/cible-pictogrammes-" + std::to_string(::getpid()) + (protege ? "-mdp" : "") + ".pdf";
    QFile fichier(QString::fromStdString(chemin));
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(flux.data());
    fichier.close();
    const std::string mdp = protege ? "-upw secret" : "";
    const auto polices = Polices(chemin, mdp);
    EXPECT_EQ(Compter(polices, "Vantor-Font", "Type 3"), 1);
    EXPECT_EQ(Compter(polices, "LiberationSans", "CID TrueType"), 1);
    // Exactly the pictogram font and the title's font: a third entry would mean that some glyphs
    // were taken from a fallback font.
    EXPECT_EQ(polices.size(), 2u);
    const QImage rendu = Rendre(chemin, mdp, 100);
    ASSERT_FALSE(rendu.isNull());
    const TSize page = r.Cible->GetTaillePageImprimable();
    // A font can be listed and still draw nothing, so the rendered page is checked too: each of
    // the twelve cells must hold more than a trace of ink.
    for (const TEncre& e : EncreParCellule(rendu, page.cx, 12)) EXPECT_GT(e.Surface, 20);
    std::remove(chemin.c_str());
    std::remove((chemin + ".rendu1.png").c_str());
  }
}

// With a printer: the printer's resolution, and pages sized in hundredths of a
// millimetre by the orientation.
TEST(CibleImageAvecImprimante, A4PaysageEnCentiemes)
{
  // Declared before the report so that it outlives it, locals being destroyed in reverse order.
  // Where the service cannot start, the test is skipped and not failed.
  serveur_cups_essai::TServeurCups serveur;
  if (!serveur.Demarre()) GTEST_SKIP() << serveur.Raison();
  TImprimante::Courante().SetImpressionDesactivee(false);
  ASSERT_TRUE(serveur.AjouterQueue("KvCibleImage"));
  ASSERT_TRUE(TImprimante::Courante().Selectionner("KvCibleImage"));
  CibleImageTest_Rapport<TCibleRapportImage> r(poLandscape);
  r.Cible->OptionsImage()->RenduImage().SetFormatDocument(impA4);
  ASSERT_TRUE(r.Cible->AvecImprimante());
  std::unique_ptr<TMetafile> page;
  TCanevasPage canevas;
  r.Cible->CreerPage(page, canevas);
  canevas.reset();
  EXPECT_EQ(page->TailleCentiemesMM(), (TSize{29700, 21000}));
}
}  // namespace impression_cible_image_test
