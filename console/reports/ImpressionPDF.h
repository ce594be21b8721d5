// The PDF writer of the PDF targets: pages (pictures recorded in device pixels) are drawn
// into a QPdfWriter (font subsets embedded), then the document goes through libqpdf for what
// QPdfWriter cannot do itself: the Type 3 form of the families asked for (Type3Fonts),
// producer and author "Kovalin" (Qt's XMP packet dropped), the protection (AES-256
// revision 6, a fresh owner password of ten digits and capitals, the user password in
// UTF-8, the permissions: printing as asked, accessibility always, the rest refused) and,
// on request, the ASCII-hexadecimal encoding of streams. The result goes
// to a file (opened at BeginDoc, so an unwritable file fails at once), to a stream given by
// the caller or stays in memory; Abandonner drops a failed document and its file.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QSizeF>

#include "framework/core/Exceptions.h"
#include "framework/core/TypeInfo.h"

class QFile;
class QIODevice;
class QPicture;
class QSize;

// Errors of the PDF writer (an output that cannot be written, a document libqpdf rejects).
KV_EXCEPTION_SIMPLE(PDFException, Exception)

// The document's protection: encryption on, and what a reader without the owner password
// may do.
KV_ENUM(TWPDFEncryption, std::uint8_t, wpEncryptFile, wpEnablePrinting, wpEnableChanging, wpEnableCopying,
        wpEnableForms, wpEnableDocAssembly, wpEnableFormFieldFillIn, wpLowQualityPrintOnly, wpEnableAccessibilityOp)
using TWPDFEncryptionSet = TEnsemble<TWPDFEncryption>;

KV_ENUM(TWPPDFCompressStreamMethod, std::uint8_t, wpCompressNone, wpCompressFastFlate, wpCompressFlate)
KV_ENUM(TWPPDFEncodeStreamMethod, std::uint8_t, wpEncodeNone, wpASCIIHexEncode)
// Qt embeds font subsets in every case: the font modes are kept for the callers' settings.
KV_ENUM(TWPPDFFontMode, std::uint8_t, wpEmbedSubsetTrueType_UsedChar, wpEmbedCIDFonts)

class TPDFKovalin
{
public:
  TPDFKovalin();
  ~TPDFKovalin();
  TPDFKovalin(const TPDFKovalin&) = delete;
  TPDFKovalin& operator=(const TPDFKovalin&) = delete;

  // False: the document stays in memory (Memoire()), the file name is emptied.
  void SetSortieFichier(bool AValeur);
  bool SortieFichier() const { return FSortieFichier; }
  // The document is written into AFlux (borrowed, open for writing) instead of a file.
  void SetFluxSortie(QIODevice* AFlux);

  const std::string& Filename() const { return FFilename; }
  void SetFilename(std::string AValeur) { FFilename = std::move(AValeur); }

  // Printing stays allowed when the document is protected.
  bool ImpressionPermise() const { return FImpressionPermise; }
  void SetImpressionPermise(bool AValeur) { FImpressionPermise = AValeur; }
  // True: no protection is applied.
  bool ModificationPermise() const { return FModificationPermise; }
  void SetModificationPermise(bool AValeur) { FModificationPermise = AValeur; }

  // Document information, written as text strings of any script.
  const std::string& Producteur() const { return FProducteur; }
  const std::string& Auteur() const { return FAuteur; }
  bool InfoUTF8() const { return FInfoUTF8; }
  void SetInfoUTF8(bool AValeur) { FInfoUTF8 = AValeur; }

  TWPDFEncryptionSet Encryption() const { return FEncryption; }
  void SetEncryption(TWPDFEncryptionSet AValeur) { FEncryption = AValeur; }
  const std::string& OwnerPassword() const { return FOwnerPassword; }
  void SetOwnerPassword(std::string AValeur) { FOwnerPassword = std::move(AValeur); }
  // UTF-8; empty opens without a password.
  const std::string& UserPassword() const { return FUserPassword; }
  void SetUserPassword(std::string AValeur) { FUserPassword = std::move(AValeur); }

  TWPPDFCompressStreamMethod CompressStreamMethod() const { return FCompression; }
  void SetCompressStreamMethod(TWPPDFCompressStreamMethod AValeur) { FCompression = AValeur; }
  TWPPDFEncodeStreamMethod EncodeStreamMethod() const { return FEncodage; }
  void SetEncodeStreamMethod(TWPPDFEncodeStreamMethod AValeur) { FEncodage = AValeur; }
  TWPPDFFontMode FontMode() const { return FModePolices; }
  void SetFontMode(TWPPDFFontMode AValeur) { FModePolices = AValeur; }
  // Families written as Type 3 fonts, their glyphs drawn from the outlines of the font
  // program Qt embeds (the text fonts stay embedded CID fonts).
  std::vector<std::string>& Type3Fonts() { return FPolicesType3; }

  int NumeroPage() const { return FNumeroPage; }
  void SetNumeroPage(int AValeur) { FNumeroPage = AValeur; }

  // Starts a document: the file part of the name is made a valid file name, the
  // protection is decided, and a file output is opened at once, so that a file that
  // cannot be written fails here (PDFException).
  void BeginDoc();
  // One page of ATaillePoints (1/72 inch), AResolution device pixels per inch; the picture,
  // recorded over ATailleSource device pixels, is stretched onto the whole page. The
  // resolution of the document is the first page's.
  void DessinerPage(const QPicture& APage, const QSize& ATailleSource, const QSizeF& ATaillePoints,
                    int AResolution = 600);
  // Ends the document and writes it out (PDFException when that fails). Nothing happens
  // when no document is begun.
  void EndDoc();
  // Drops the document being written: nothing is written, a file opened by BeginDoc is
  // removed.
  void Abandonner() noexcept;
  bool EnCours() const { return FEnCours; }

  // The last document of a memory output.
  const QByteArray& Memoire() const { return FMemoire; }

private:
  QByteArray PostTraiter(const QByteArray& ADocument) const;
  void Liberer();

  bool FSortieFichier = true;
  bool FImpressionPermise = true;
  bool FModificationPermise = false;
  std::string FFilename;
  QIODevice* FFlux = nullptr;
  std::string FProducteur = "Kovalin";
  std::string FAuteur = "Kovalin";
  bool FInfoUTF8 = true;
  TWPDFEncryptionSet FEncryption;
  std::string FOwnerPassword, FUserPassword;
  TWPPDFCompressStreamMethod FCompression = wpCompressFastFlate;
  TWPPDFEncodeStreamMethod FEncodage = wpEncodeNone;
  TWPPDFFontMode FModePolices = wpEmbedSubsetTrueType_UsedChar;
  std::vector<std::string> FPolicesType3;
  int FNumeroPage = 0;

  struct TEtat;
  std::unique_ptr<TEtat> FEtat;
  bool FEnCours = false;
  QByteArray FMemoire;
};
