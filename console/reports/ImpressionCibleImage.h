// Targets whose pages are sized by a document format (A5, A4, A3 or a custom size; 600 dpi
// without a printer) rather than by a printer's paper: the image target, and the
// PDF-generation target that writes a document's pages into a PDF file or stream through
// TPDFKovalin (a document whose engine error was handled answers false: nothing usable was
// written). The report uses the latter for its documents' PDF streams; the PDF-file and
// postal targets derive from it. GUI thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>

#include <QSize>

#include "console/reports/ImpressionMecanisme.h"

class QIODevice;
class TDocument;
class TOptionsCibleImage;
class TOptionsCiblePDF;
class TPDFKovalin;

// Flag of GenererDocumentPDF: the PDF's streams in ASCII hexadecimal as well.
inline constexpr std::uint32_t GenererPDF_EncodageHexa = 1;

class TCibleRapportImage : public TCibleRapport
{
  KV_CLASSE(TCibleRapportImage, TCibleRapport)
  // Remembers whether the report had a printer at this moment.
  explicit TCibleRapportImage(TRapport* ARapport);

  TOptionsCible* CreerOptions() override;
  void GetTaillePapier(TSize& ATaille) override;
  void RestaurerParametres() override;
  TSize GetTaillePageImprimable() override;
  std::unique_ptr<TConvertisseurUnitesImp> CreerConvertisseur() override;
  void CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas) override;
  void ChargerParametres(bool& AFormatModifie) override;
  void AppliquerParametres() override;
  void SetOrientation(TPrinterOrientation AOrientation) override;
  bool Executer() override;

  bool AvecImprimante() const { return FAvecImprimante; }
  // The printer's resolution with a printer, else 600 x 600.
  QSize GetResolutionReference() const;
  TOptionsCibleImage* OptionsImage();

protected:
  // Page size in hundredths of a millimetre: the custom size as it is, a paper format
  // by the report's orientation.
  TSize TailleCentiemesMM();
  bool FAvecImprimante = false;
};

class TCibleRapportGenerationPDF : public TCibleRapportImage
{
  KV_CLASSE(TCibleRapportGenerationPDF, TCibleRapportImage)
  explicit TCibleRapportGenerationPDF(TRapport* ARapport);
  ~TCibleRapportGenerationPDF() override;

  TOptionsCible* CreerOptions() override;
  void CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas) override;
  // Only GenererDocumentPDF drives this target: raises EExceptionImpression.
  bool Executer() override;

  virtual void SupprimerFichierExistant();
  // True when the error was handled (reported) and the run may go on with the next
  // document.
  virtual bool TraiterErreurGeneration(const std::exception& E);
  virtual void PreparerMoteurPDF(bool AVersFichier);
  virtual TOptionsCiblePDF* GetOptionsPDF();

  void LibererMoteurPDF();
  // Writes the document's pages into the engine's file, or into AFlux when given.
  // False for a document without pages, and false too when an error of the document was
  // handled by TraiterErreurGeneration: nothing usable was written then.
  bool GenererDocumentPDF(TDocument* ADocument, QIODevice* AFlux, std::uint32_t AFlags);

  TPDFKovalin* MoteurPDF() const { return FMoteurPDF.get(); }

protected:
  std::unique_ptr<TPDFKovalin> FMoteurPDF;
};
