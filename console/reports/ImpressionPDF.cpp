/*
 * Records drawn pages into a PDF held in memory, then rewrites that PDF with qpdf before
 * delivering it. BeginDoc prepares the shared state FEtat and, for file output, opens the target
 * at once; DessinerPage replays one QPicture per page; EndDoc closes Qt's document, passes its
 * bytes through PostTraiter and sends the result to the file, the caller's stream or FMemoire.
 * Pages are accepted only between BeginDoc and EndDoc, while Abandonner drops the document and its
 * file. Failures are raised as PDFException.
 */
#include "console/reports/ImpressionPDF.h"

#include <filesystem>

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>

// The shared-pointer forms of qpdf 11, without its transition warning.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include "console/framework/ChainesStd.h"
#include "console/reports/ImpressionPDFType3.h"
#include "framework/core/CustomCodage.h"

KV_CLASSE_IMPL_CREABLE(PDFException, &KvCreerException<PDFException>)

struct TPDFKovalin::TEtat
{
  // The order of these members matters: destruction runs in reverse, so the painter goes before
  // the writer it paints on, and the writer before the buffer it writes to.
  QBuffer Tampon;
  std::unique_ptr<QPdfWriter> Writer;
  std::unique_ptr<QPainter> Painter;
  std::unique_ptr<QFile> Fichier;
};

namespace
{
// A page size as QPdfWriter takes it: the shorter side first, the orientation apart, so
// that a landscape page is not matched to a rotated standard paper.
QPageLayout ImpressionPDF_Disposition(const QSizeF& APoints)
{
  // An 842 x 595 point page is stored as 595 x 842 with Landscape; a square page counts as
  // portrait.
  const bool paysage = APoints.width() > APoints.height();
  const QSizeF portrait = paysage ? APoints.transposed() : APoints;
  return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                     paysage ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Each byte gives two digits, high half first (0x4A gives "4A"), with a line break after every 64
// bytes. The closing '>' is the end marker of ASCIIHexDecode, so empty data still gives ">".
std::string ImpressionPDF_Hexa(const Buffer& AOctets)
{
  static constexpr char chiffres[] = "0123456789ABCDEF";
  std::string r;
  const unsigned char* p = AOctets.getBuffer();
  const std::size_t n = AOctets.getSize();
  r.reserve(n * 2 + n / 64 + 2);
  for (std::size_t i = 0; i < n; ++i)
  {
    r += chiffres[p[i] >> 4];
    r += chiffres[p[i] & 15];
    if (i % 64 == 63) r += '\n';
  }
  r += '>';
  return r;
}

// Puts an ASCII-hexadecimal stage in front of the stream's filters, the data as it was.
void ImpressionPDF_EncoderHexa(QPDFObjectHandle AFlux)
{
  // Readers apply filters in array order, so the hexadecimal stage, added last to the data, must
  // come first: /FlateDecode becomes [/ASCIIHexDecode /FlateDecode].
  QPDFObjectHandle dico = AFlux.getDict();
  QPDFObjectHandle filtres = QPDFObjectHandle::newArray();
  filtres.appendItem(QPDFObjectHandle::newName("/ASCIIHexDecode"));
  QPDFObjectHandle parametres = QPDFObjectHandle::newNull();
  QPDFObjectHandle anciens = dico.getKey("/Filter");
  QPDFObjectHandle anciensParametres = dico.getKey("/DecodeParms");
  const bool avecParametres = !anciensParametres.isNull();
  if (avecParametres)
  {
    // Parameters are matched to filters by position; the null entry stands for the hexadecimal
    // stage and keeps the older ones aligned with their filters.
    parametres = QPDFObjectHandle::newArray();
    parametres.appendItem(QPDFObjectHandle::newNull());
  }
  if (anciens.isName())
  {
    filtres.appendItem(anciens);
    if (avecParametres) parametres.appendItem(anciensParametres);
  }
  else if (anciens.isArray())
  {
    for (int i = 0; i < anciens.getArrayNItems(); ++i)
    {
      filtres.appendItem(anciens.getArrayItem(i));
      if (avecParametres)
        parametres.appendItem(anciensParametres.isArray() ? anciensParametres.getArrayItem(i)
                                                          : QPDFObjectHandle::newNull());
    }
  }
  // The raw bytes are taken still encoded by the older filters, which stay listed in the
  // dictionary; decoded data here would no longer match them.
  const std::string hexa = ImpressionPDF_Hexa(*AFlux.getRawStreamData());
  AFlux.replaceStreamData(hexa, filtres, parametres);
}
}  // namespace

TPDFKovalin::TPDFKovalin() = default;

TPDFKovalin::~TPDFKovalin() { Liberer(); }

void TPDFKovalin::SetSortieFichier(bool AValeur)
{
  FSortieFichier = AValeur;
  if (!AValeur) FFilename.clear();
}

// A stream takes precedence over a file: the name is dropped, and BeginDoc opens no file while
// FFlux is set. The stream is neither closed nor deleted here, and must stay valid until EndDoc
// has written to it.
void TPDFKovalin::SetFluxSortie(QIODevice* AFlux)
{
  FFilename.clear();
  FFlux = AFlux;
}

void TPDFKovalin::BeginDoc()
{
  Liberer();
  FMemoire.clear();
  if (!FFilename.empty())
  {
    // Only the last path component goes through NomFichierValide, so the directory part keeps its
    // separators.
    std::filesystem::path chemin(FFilename);
    chemin.replace_filename(NomFichierValide(chemin.filename().string()));
    FFilename = chemin.string();
  }
  // Refusing modification forces encryption, since the permission flags are only written with it.
  // The owner password is renewed for each such document, and printing follows FImpressionPermise.
  // When modification is allowed, the encryption settings stay as they were, apart from the
  // accessibility flag below.
  if (!FModificationPermise)
  {
    FEncryption.Inclure(wpEncryptFile);
    FOwnerPassword = TCustomCodage::GetRandomString(10, false, TypesPwdChar{tcNum, tcMaj}, TypesPwdChar{});
    if (FImpressionPermise)
      FEncryption.Inclure(wpEnablePrinting);
    else
      FEncryption.Exclure(wpEnablePrinting);
    FEncryption = FEncryption - TWPDFEncryptionSet{wpEnableChanging, wpEnableCopying, wpEnableForms,
                                                   wpEnableDocAssembly, wpEnableFormFieldFillIn};
  }
  FEncryption.Inclure(wpEnableAccessibilityOp);

  // Built in a local first: if the name is missing or the file cannot be opened, the exception
  // leaves FEtat null and FEnCours false.
  auto etat = std::make_unique<TEtat>();
  if (FSortieFichier && FFlux == nullptr)
  {
    if (FFilename.empty()) throw PDFException("Aucun nom de fichier PDF");
    // Opening now reports an unwritable path before any page is drawn. It also empties an existing
    // file, although the content is only written in EndDoc.
    etat->Fichier = std::make_unique<QFile>(QString::fromStdString(FFilename));
    if (!etat->Fichier->open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw PDFException("Impossible d'écrire « " + FFilename + " » : " + etat->Fichier->errorString().toStdString());
  }
  etat->Tampon.open(QIODevice::WriteOnly);
  etat->Writer = std::make_unique<QPdfWriter>(&etat->Tampon);
  etat->Writer->setCreator(QStringLiteral("Kovalin"));
  FEtat = std::move(etat);
  FEnCours = true;
}

void TPDFKovalin::DessinerPage(const QPicture& APage, const QSize& ATailleSource, const QSizeF& ATaillePoints,
                               int AResolution)
{
  if (!FEnCours) throw PDFException("Page PDF hors document");
  QPdfWriter& writer = *FEtat->Writer;
  const QPageLayout disposition = ImpressionPDF_Disposition(ATaillePoints);
  // Resolution and layout must be set before begin, which starts the first page. For later pages
  // the layout is set before newPage so that it applies to the page being opened; AResolution is
  // then ignored, the first page's value serving the whole document.
  if (!FEtat->Painter)
  {
    writer.setResolution(AResolution);
    writer.setPageLayout(disposition);
    FEtat->Painter = std::make_unique<QPainter>();
    if (!FEtat->Painter->begin(&writer)) throw PDFException("Le document PDF ne peut pas commencer");
  }
  else
  {
    writer.setPageLayout(disposition);
    if (!writer.newPage()) throw PDFException("Nouvelle page PDF impossible");
  }
  QPainter& p = *FEtat->Painter;
  const QRect page = disposition.fullRectPixels(writer.resolution());
  // One painter serves all pages, so save and restore keep the scales from accumulating from page
  // to page. As an example, a 595 point width at 600 dpi is 4958 pixels, so a source 2479 wide is
  // scaled by 2. An empty source size skips that scale and its division by zero.
  p.save();
  if (ATailleSource.width() > 0 && ATailleSource.height() > 0)
    p.scale(double(page.width()) / ATailleSource.width(), double(page.height()) / ATailleSource.height());
  // QPicture scales by the ratio of the device's resolution to its own: undone, so that
  // the picture's pixels are the page's.
  p.scale(double(APage.logicalDpiX()) / writer.logicalDpiX(), double(APage.logicalDpiY()) / writer.logicalDpiY());
  // With a 96 dpi picture on a 600 dpi writer, drawPicture enlarges by 6.25 and the scale of 0.16
  // set just before cancels it.
  p.drawPicture(0, 0, APage);
  p.restore();
}

void TPDFKovalin::EndDoc()
{
  if (!FEnCours) return;
  // Cleared first, so a second EndDoc returns at once and no page is accepted any more, even if
  // the steps below fail.
  FEnCours = false;
  if (FEtat->Painter)
    FEtat->Painter->end();
  else
  {
    // A document without a page still ends as a valid file of one blank page.
    QPainter p(FEtat->Writer.get());
  }
  // The painter has ended by now, and the writer must go before the buffer is closed because it
  // still refers to it.
  FEtat->Writer.reset();
  FEtat->Tampon.close();
  QByteArray document;
  try
  {
    document = PostTraiter(FEtat->Tampon.data());
  }
  catch (const std::exception& e)
  {
    // Removes the file opened by BeginDoc, so no empty PDF is left behind.
    Abandonner();
    throw PDFException(std::string("Document PDF invalide : ") + e.what());
  }
  if (FEtat->Fichier)
  {
    // A short write counts as a failure, and flush brings out errors still held back by buffering.
    // The error text is copied before remove and Liberer, which destroys the QFile; the incomplete
    // file is deleted.
    const bool ecrit = FEtat->Fichier->write(document) == document.size() && FEtat->Fichier->flush();
    const std::string erreur = FEtat->Fichier->errorString().toStdString();
    if (!ecrit) FEtat->Fichier->remove();
    Liberer();
    if (!ecrit) throw PDFException("Impossible d'écrire « " + FFilename + " » : " + erreur);
  }
  else if (FFlux != nullptr)
  {
    // The state is released before writing, so it is gone even if the write throws; document holds
    // its own copy of the bytes.
    Liberer();
    if (FFlux->write(document) != document.size()) throw PDFException("Écriture du PDF dans le flux impossible");
  }
  else
  {
    Liberer();
    FMemoire = document;
  }
}

void TPDFKovalin::Abandonner() noexcept
{
  if (!FEtat) return;
  if (FEtat->Fichier) FEtat->Fichier->remove();
  Liberer();
}

// Ends a painter still active before its device is destroyed. Unlike Abandonner, it leaves an
// opened file on disk.
void TPDFKovalin::Liberer()
{
  if (!FEtat) return;
  if (FEtat->Painter && FEtat->Painter->isActive()) FEtat->Painter->end();
  FEtat.reset();
  FEnCours = false;
}

QByteArray TPDFKovalin::PostTraiter(const QByteArray& ADocument) const
{
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  // qpdf reads from this memory without copying it, so ADocument must stay alive and unchanged as
  // long as pdf is in use.
  pdf.processMemoryFile("document.pdf", ADocument.constData(), static_cast<std::size_t>(ADocument.size()));

  QPDFObjectHandle trailer = pdf.getTrailer();
  QPDFObjectHandle info = trailer.getKey("/Info");
  if (!info.isDictionary())
  {
    info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  const auto texte = [this](const std::string& AValeur)
  { return FInfoUTF8 ? QPDFObjectHandle::newUnicodeString(AValeur) : QPDFObjectHandle::newString(AValeur); };
  info.replaceKey("/Producer", texte(FProducteur));
  info.replaceKey("/Author", texte(FAuteur));
  // Qt's XMP packet names Qt as the producer: the information dictionary alone speaks.
  pdf.getRoot().removeKey("/Metadata");

  // Before the hexadecimal stage and the encryption, which then treat the Type 3 fonts'
  // streams like the others.
  ConvertirPolicesType3(pdf, FPolicesType3, FCompression != wpCompressNone);

  const bool hexa = FEncodage == wpASCIIHexEncode;
  if (hexa)
    for (QPDFObjectHandle objet : pdf.getAllObjects())
      if (objet.isStream()) ImpressionPDF_EncoderHexa(objet);

  QPDFWriter writer(pdf);
  writer.setOutputMemory();
  if (hexa)
  {
    // By default qpdf would decode these streams and compress them again with Flate, undoing the
    // hexadecimal stage; both settings make it keep them as prepared.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
  }
  else if (FCompression == wpCompressNone)
  {
    // Removes general-purpose filters such as Flate and writes the data plain; image codings such
    // as JPEG are beyond this level and stay.
    writer.setDecodeLevel(qpdf_dl_generalized);
    writer.setCompressStreams(false);
  }
  if (FEncryption.Contient(wpEncryptFile))
  {
    // The low-quality flag counts only when printing is enabled; without wpEnablePrinting the
    // right stays at none.
    qpdf_r3_print_e impression = qpdf_r3p_none;
    if (FEncryption.Contient(wpEnablePrinting))
      impression = FEncryption.Contient(wpLowQualityPrintOnly) ? qpdf_r3p_low : qpdf_r3p_full;
    writer.setR6EncryptionParameters(FUserPassword.c_str(), FOwnerPassword.c_str(),
                                     FEncryption.Contient(wpEnableAccessibilityOp),
                                     FEncryption.Contient(wpEnableCopying), FEncryption.Contient(wpEnableDocAssembly),
                                     FEncryption.Contient(wpEnableForms),
                                     FEncryption.Contient(wpEnableFormFieldFillIn),
                                     FEncryption.Contient(wpEnableChanging), impression, true);
  }
  writer.write();
  // getBuffer hands over ownership and is valid only after write. The QByteArray copies the bytes,
  // so the buffer can be freed on return.
  std::unique_ptr<Buffer> sortie(writer.getBuffer());
  return QByteArray(reinterpret_cast<const char*>(sortie->getBuffer()), static_cast<qsizetype>(sortie->getSize()));
}
