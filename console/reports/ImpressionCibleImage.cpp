/*
 * Sizes a report's pages from a document format in the options, and renders a document's pages
 * into a PDF through an engine object. The base target scales the format's screen pixels to a
 * reference resolution and creates metafiles of that size; whether a printer was present at
 * construction decides the resolution and the source of the physical size. For a PDF,
 * PreparerMoteurPDF must come first, then GenererDocumentPDF, then LibererMoteurPDF.
 */
#include "console/reports/ImpressionCibleImage.h"

#include <cmath>
#include <utility>

#include <QIODevice>
#include <QPainter>

#include "console/printing/ImpressionDessin.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionOptions.h"
#include "console/reports/ImpressionPDF.h"
#include "console/reports/ImpressionUtil.h"

KV_CLASSE_IMPL(TCibleRapportImage)
KV_CLASSE_IMPL(TCibleRapportGenerationPDF)

namespace
{
// Both orientation types give landscape the value 1.
bool CibleImage_Paysage(TPrinterOrientation AOrientation) { return static_cast<int>(AOrientation) == 1; }

// Goes through double, so A * B cannot overflow 32 bits, and rounds halves away from zero. A zero
// divisor gives -1 instead of a division.
std::int32_t CibleImage_MulDiv(std::int32_t A, std::int32_t B, std::int32_t C)
{
  if (C == 0) return -1;
  return static_cast<std::int32_t>(std::llround(static_cast<double>(A) * B / C));
}
}  // namespace

// ---------------------------------------------------------------------------
TCibleRapportImage::TCibleRapportImage(TRapport* ARapport) : TCibleRapport(ARapport)
{
  // Tested once: the methods below read this flag and not the report, so the sizing rules stay the
  // same for the target's whole life.
  FAvecImprimante = ARapport != nullptr && ARapport->GetPrinterHandle() != 0;
}

TOptionsCible* TCibleRapportImage::CreerOptions() { return new TOptionsCibleImage(); }

TOptionsCibleImage* TCibleRapportImage::OptionsImage() { return dynamic_cast<TOptionsCibleImage*>(Options()); }

QSize TCibleRapportImage::GetResolutionReference() const
{
  if (!FAvecImprimante) return QSize(ResolutionImpressionParDefaut, ResolutionImpressionParDefaut);
  const TSize r = TConvertisseurUnitesImp(ghcImprimante).PixelsPerInchPrinter();
  return QSize(r.cx, r.cy);
}

void TCibleRapportImage::GetTaillePapier(TSize& ATaille)
{
  // Besides answering, this hands the size to the report, so the two agree after the call.
  ATaille = GetTaillePageImprimable();
  FRapport->SetTaillePage(ATaille);
}

void TCibleRapportImage::RestaurerParametres() {}

TSize TCibleRapportImage::GetTaillePageImprimable()
{
  const TRenduImage& rendu = OptionsImage()->RenduImage();
  const TSize pixels = rendu.TailleDocumentPixel();
  std::int32_t l = pixels.cx, h = pixels.cy;
  // The swap expects the format's pixels in portrait. A custom size keeps its width and height
  // whatever the orientation.
  if (rendu.FormatDocument() != impPersonnalise && CibleImage_Paysage(FRapport->Options()->Orientation()))
    std::swap(l, h);
  const QSize reference = GetResolutionReference();
  const TSize ecran = TConvertisseurUnitesImp::PixelsPerInchScreen();
  // Each axis uses its own resolution. With a 96 dpi screen and a 600 dpi reference, a landscape
  // format of 794 x 1123 is swapped to 1123 x 794 and becomes 7019 x 4963.
  return TSize{CibleImage_MulDiv(l, reference.width(), ecran.cx), CibleImage_MulDiv(h, reference.height(), ecran.cy)};
}

std::unique_ptr<TConvertisseurUnitesImp> TCibleRapportImage::CreerConvertisseur()
{
  return std::make_unique<TConvertisseurUnitesImp>(ghcImprimante);
}

TSize TCibleRapportImage::TailleCentiemesMM()
{
  const TRenduImage& rendu = OptionsImage()->RenduImage();
  const TSize mm = rendu.TailleDocumentMM();
  if (rendu.FormatDocument() == impPersonnalise) return TSize{mm.cx * 10, mm.cy * 10};
  // Sorting the two sides first makes the result independent of the order they are stored in: 2100
  // x 2970 and 2970 x 2100 both give 29700 x 21000 in landscape.
  const std::int32_t grand = std::max(mm.cx, mm.cy), petit = std::min(mm.cx, mm.cy);
  return CibleImage_Paysage(FRapport->Options()->Orientation()) ? TSize{grand * 10, petit * 10}
                                                                 : TSize{petit * 10, grand * 10};
}

void TCibleRapportImage::CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas)
{
  const TSize pixels = GetTaillePageImprimable();
  TSize centiemes;
  if (FAvecImprimante)
    centiemes = TailleCentiemesMM();
  else
  {
    // Only a pixel size here: the hundredths follow from the reference resolution.
    const QSize r = GetResolutionReference();
    // An inch is 2540 hundredths of a millimetre: 4963 pixels at 600 dpi give 21010.
    centiemes = TSize{CibleImage_MulDiv(pixels.cx, 2540, r.width()), CibleImage_MulDiv(pixels.cy, 2540, r.height())};
  }
  AMetafile = std::make_unique<TMetafile>(pixels, centiemes);
  ACanevas = AMetafile->CreerCanevas();
}

void TCibleRapportImage::ChargerParametres(bool& AFormatModifie)
{
  // The format is always reported as unchanged, while the report still receives the paper size of
  // the options.
  AFormatModifie = false;
  AppliquerParametres();
}

void TCibleRapportImage::AppliquerParametres()
{
  const TSize mm = OptionsImage()->RenduImage().TailleDocumentMM();
  FRapport->SetTaillePapier(mm);
}

void TCibleRapportImage::SetOrientation(TPrinterOrientation AOrientation)
{
  // Works on a copy: the options keep their size, so repeated calls do not swap an already swapped
  // value.
  const TSize mm = OptionsImage()->RenduImage().TailleDocumentMM();
  FRapport->SetTaillePapier(CibleImage_Paysage(AOrientation) ? TSize{mm.cy, mm.cx} : mm);
}

bool TCibleRapportImage::Executer() { return false; }

// ---------------------------------------------------------------------------
TCibleRapportGenerationPDF::TCibleRapportGenerationPDF(TRapport* ARapport) : TCibleRapportImage(ARapport) {}

// Defined here because the header only forward-declares TPDFKovalin, and the unique_ptr needs the
// complete type to delete it.
TCibleRapportGenerationPDF::~TCibleRapportGenerationPDF() = default;

// OptionsImage and GetOptionsPDF both cast this one object, so its class must satisfy both casts
// or one of them yields null.
TOptionsCible* TCibleRapportGenerationPDF::CreerOptions() { return new TOptionsCiblePDF(); }

void TCibleRapportGenerationPDF::CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas)
{
  if (FAvecImprimante)
  {
    TCibleRapportImage::CreerPage(AMetafile, ACanevas);
    return;
  }
  // Without a printer the physical size comes straight from the format, not back from the pixels,
  // which avoids the rounding of the base method (21010 for a side of 21000).
  AMetafile = std::make_unique<TMetafile>(GetTaillePageImprimable(), TailleCentiemesMM());
  ACanevas = AMetafile->CreerCanevas();
}

bool TCibleRapportGenerationPDF::Executer()
{
  throw EExceptionImpression("TCibleRapportGenerationPDF ne gère pas Lancer");
}

void TCibleRapportGenerationPDF::SupprimerFichierExistant() {}

// By default no error counts as handled, so GenererDocumentPDF rethrows it to its caller.
bool TCibleRapportGenerationPDF::TraiterErreurGeneration(const std::exception&) { return false; }

TOptionsCiblePDF* TCibleRapportGenerationPDF::GetOptionsPDF() { return dynamic_cast<TOptionsCiblePDF*>(Options()); }

void TCibleRapportGenerationPDF::PreparerMoteurPDF(bool)
{
  // A fresh engine replaces any earlier one, so settings of a previous run do not carry over.
  FMoteurPDF = std::make_unique<TPDFKovalin>();
  FMoteurPDF->SetSortieFichier(false);
  TOptionsCiblePDF* options = GetOptionsPDF();
  const bool autorise = options->AutorisePDFImprimable();
  // Both permissions also depend on this: when it is false, printing and modification are refused
  // whatever the two options say.
  FMoteurPDF->SetImpressionPermise(options->PDFImprimable() && autorise);
  FMoteurPDF->SetModificationPermise(options->PDFModifiable() && autorise);
  // The pictogram font's glyphs must survive in the document.
  FMoteurPDF->Type3Fonts().push_back("Vantor-Font");
  // Reads the permission back from the engine, so this must stay after SetModificationPermise.
  if (!FMoteurPDF->ModificationPermise())
    FMoteurPDF->SetUserPassword(options->PDFProtegeParMdp() ? options->PDFMotDePasse() : std::string());
  if (options->InclurePolices()) FMoteurPDF->SetFontMode(wpEmbedCIDFonts);
}

// MoteurPDF() is null from here on, and GenererDocumentPDF answers false until PreparerMoteurPDF
// runs again.
void TCibleRapportGenerationPDF::LibererMoteurPDF() { FMoteurPDF.reset(); }

bool TCibleRapportGenerationPDF::GenererDocumentPDF(TDocument* ADocument, QIODevice* AFlux, std::uint32_t AFlags)
{
  if (ADocument == nullptr || ADocument->Pages().IsEmpty() || !FMoteurPDF) return false;
  TPDFKovalin& moteur = *FMoteurPDF;
  // The extension is appended to the name the engine holds, so that name must be given without it.
  moteur.SetFilename(moteur.Filename() + ".pdf");
  // Called once the name is final, so an override sees the full one. It stands outside the try:
  // what it throws reaches the caller without Abandonner or TraiterErreurGeneration.
  SupprimerFichierExistant();
  try
  {
    if (AFlux != nullptr) moteur.SetFluxSortie(AFlux);
    moteur.SetCompressStreamMethod(wpCompressFastFlate);
    moteur.SetEncodeStreamMethod((AFlags & GenererPDF_EncodageHexa) ? wpASCIIHexEncode : wpEncodeNone);
    moteur.SetInfoUTF8(true);
    // Counts the pages drawn, from 0, independently of the page numbers of the document.
    moteur.SetNumeroPage(0);
    moteur.BeginDoc();
    const QSize reference = GetResolutionReference();
    const TSize ecran = TConvertisseurUnitesImp::PixelsPerInchScreen();
    const TSize pixelsDocument = OptionsImage()->RenduImage().TailleDocumentPixel();
    for (const TPage& page : ADocument->Pages())
    {
      // The sizing methods read the orientation from the report's options, so it is set before the
      // page is requested. The options keep the last page's orientation after the loop.
      FRapport->Options()->SetOrientation(page.Orientation());
      TMetafile* metafile = FRapport->GetPageApercu(page.NumeroPage());
      // A page without a metafile is left out of the PDF and advances neither the page counter nor
      // the progress.
      if (metafile == nullptr) continue;
      QSizeF points;
      if (FAvecImprimante)
        points = QSizeF(metafile->TailleCentiemesMM().cx, metafile->TailleCentiemesMM().cy) * (72.0 / 2540.0);
      else
      {
        // A point is 1/72 inch, and fractions are dropped: at 96 dpi, 794 x 1123 pixels give 595.5
        // x 842.25, hence 595 x 842 points.
        const double l = std::floor(pixelsDocument.cx * 72.0 / ecran.cx);
        const double h = std::floor(pixelsDocument.cy * 72.0 / ecran.cy);
        points = CibleImage_Paysage(page.Orientation()) ? QSizeF(h, l) : QSizeF(l, h);
      }
      moteur.DessinerPage(metafile->Picture(), QSize(metafile->TaillePixels().cx, metafile->TaillePixels().cy), points,
                          reference.width());
      moteur.SetNumeroPage(moteur.NumeroPage() + 1);
      FRapport->Progresser(1);
    }
    moteur.EndDoc();
    return true;
  }
  catch (const std::exception& e)
  {
    // Nothing half-written is left behind: a failed document is no document.
    moteur.Abandonner();
    // A handled error becomes a false result; otherwise the bare throw passes on the original
    // exception with its own type.
    if (TraiterErreurGeneration(e)) return false;
    throw;
  }
}
