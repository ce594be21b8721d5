/*
 * Sends the pages of a report to their destination: a printer, PDF files, or letters made as PDF
 * in memory and wrapped in XML. Each target's Executer validates the generated pages, then walks
 * the report's documents. The printer target also trades settings with a shared QPrinter:
 * ChargerParametres reads them into the options, AppliquerParametres saves the device's state and
 * writes the options to it, and RestaurerParametres puts that state back. The letter target reuses
 * the PDF engine and keeps the letters it generated, from which GenererObjetsCourrier builds the
 * XML.
 */
#include "console/reports/ImpressionCible.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTransform>

#include <pugixml.hpp>

#include "console/framework/ChainesStd.h"
#include "console/printing/ImpressionDessin.h"
#include "console/printing/Imprimante.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionOptions.h"
#include "console/reports/ImpressionPDF.h"
#include "console/reports/ImpressionUtil.h"
#include "console/reports/Utilitaire_GestionImprimante.h"
#include "console/widgets/KVDialogueSystemeFichiers.h"
#include "framework/administration/AdminServeurJournalEvenement.h"
#include "framework/application/I_MessageSimple.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/Chaines.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/Format.h"
#include "framework/database/TypeListe.h"

KV_CLASSE_IMPL(TCibleRapportImprimante)
KV_CLASSE_IMPL(TCibleRapportPDF)
KV_CLASSE_IMPL(TCibleRapportCourrier)

namespace
{
// Kinds of simple messages: refusals and errors, yes/no questions, information.
constexpr std::uint8_t Cible_GenreErreur = 0;
constexpr std::uint8_t Cible_GenreQuestion = 1;
constexpr std::uint8_t Cible_GenreInformation = 3;
constexpr std::int32_t Cible_ReponseNon = 7;

// Orientation value 1 is landscape and any other value counts as portrait; Cible_Orientation is
// the inverse.
bool Cible_Paysage(TPrinterOrientation AOrientation) { return static_cast<int>(AOrientation) == 1; }
TPrinterOrientation Cible_Orientation(bool APaysage) { return static_cast<TPrinterOrientation>(APaysage ? 1 : 0); }

// The printer is asked for again at each use instead of being stored here, and nullptr means there
// is none. Callers must test the result, since pages can be laid out without a printer.
QPrinter* Cible_Imprimante()
{
  THandleModeImprimante handle = nullptr;
  if (!TUtilitaireGestionImprimante::GetPrinterHandle(handle)) return nullptr;
  return handle;
}

struct Cible_Papier
{
  std::int16_t Code;
  QPageSize::PageSizeId Id;
};
// The device-mode numbers of the papers queues commonly offer.
constexpr Cible_Papier Cible_Papiers[] = {
    {1, QPageSize::Letter},   {3, QPageSize::Tabloid},   {4, QPageSize::Ledger},   {5, QPageSize::Legal},
    {6, QPageSize::Statement}, {7, QPageSize::Executive}, {8, QPageSize::A3},       {9, QPageSize::A4},
    {11, QPageSize::A5},      {12, QPageSize::JisB4},    {13, QPageSize::JisB5},   {14, QPageSize::Folio},
    {15, QPageSize::Quarto},  {20, QPageSize::Comm10E},  {27, QPageSize::DLE},     {28, QPageSize::C5E},
    {29, QPageSize::EnvelopeC3}, {30, QPageSize::EnvelopeC4}, {31, QPageSize::EnvelopeC6}, {33, QPageSize::EnvelopeB4},
    {34, QPageSize::EnvelopeB5}, {66, QPageSize::A2},    {70, QPageSize::A6},
};
// Stands for a size given by its dimensions and not by a number of the table. ChargerParametres
// numbers the queue's other papers from 257 up, so no entry of the table may reach this value.
constexpr std::int16_t Cible_PapierPersonnalise = 256;

std::string Cible_Trim(std::string ATexte)
{
  const auto debut = ATexte.find_first_not_of(" \t\r\n");
  if (debut == std::string::npos) return {};
  const auto fin = ATexte.find_last_not_of(" \t\r\n");
  return ATexte.substr(debut, fin - debut + 1);
}

// Position of the first occurrence of AMotif in ATexte, ASCII case aside.
std::size_t Cible_ChercherSansCasse(const std::string& ATexte, const std::string& AMotif)
{
  // An empty pattern matches at position 0, so NomFichierDocument tests for an empty job name
  // before it calls.
  if (AMotif.empty()) return 0;
  // The casts matter because tolower is undefined for negative values, which the bytes of accented
  // UTF-8 letters are where char is signed.
  auto it = std::search(ATexte.begin(), ATexte.end(), AMotif.begin(), AMotif.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                    std::tolower(static_cast<unsigned char>(b)); });
  return it == ATexte.end() ? std::string::npos : static_cast<std::size_t>(it - ATexte.begin());
}

// Builds one line of an HTML list. Civ "Mme", Nom "N" and Prenom "P" with Pays "X" give "- Mme  N
// P (X)" and a line break; the separating spaces are added even when a part is empty, and HTML
// shows a run of them as one.
std::string Cible_LigneDestinataire(const TypeDestinataireCourrier& AChamps, bool AAvecPays)
{
  std::string ligne = "-";
  if (!AChamps.Civ.empty()) ligne += " " + AChamps.Civ;
  ligne += " ";
  if (!AChamps.Nom.empty()) ligne += " " + AChamps.Nom;
  ligne += " ";
  if (!AChamps.Prenom.empty()) ligne += " " + AChamps.Prenom;
  if (AAvecPays) ligne += " (" + AChamps.Pays + ")";
  return ligne + "<br />";
}

// The title of the error box of a file that cannot be written.
std::string Cible_TitreCreationImpossible(const std::string& AFichier)
{
  // Only the last part of the path goes into the title, without its folders.
  return LoadResString(ImpressionCible_RS_CreationDe) + " \"" +
         std::filesystem::path(AFichier).filename().string() + "\" " + LoadResString(ImpressionCible_RS_Impossible) +
         "!";
}
}  // namespace

// ---------------------------------------------------------------------------
TCibleRapportImprimante::TCibleRapportImprimante(TRapport* ARapport) : TCibleRapport(ARapport) {}

TOptionsCible* TCibleRapportImprimante::CreerOptions() { return new TOptionsCibleImprimante(); }

TOptionsCibleImprimante* TCibleRapportImprimante::OptionsImprimante()
{
  // Gives nullptr if the options are of another type. The methods below use the result without a
  // test, so this target must keep the kind of options that CreerOptions makes.
  return dynamic_cast<TOptionsCibleImprimante*>(Options());
}

bool TCibleRapportImprimante::EstNoirEtBlanc() { return OptionsImprimante()->NoirEtBlanc(); }
bool TCibleRapportImprimante::EstLisibiliteNoirEtBlanc() { return OptionsImprimante()->LisibiliteNoirEtBlanc(); }
bool TCibleRapportImprimante::EstDocumentAImprimer(TDocument*) { return true; }

// Looks the paper up by its Qt identifier alone. A size without an entry gives 256, which
// ChargerParametres takes as a sign that the paper needs a number of its own.
std::int16_t TCibleRapportImprimante::CodePapier(const QPageSize& ATaille)
{
  for (const Cible_Papier& p : Cible_Papiers)
    if (p.Id == ATaille.id()) return p.Code;
  return Cible_PapierPersonnalise;
}

QPageSize TCibleRapportImprimante::TaillePapierDepuisCode(std::int16_t ACode)
{
  for (const Cible_Papier& p : Cible_Papiers)
    if (p.Code == ACode) return QPageSize(p.Id);
  // A default QPageSize is not valid; AppliquerParametres relies on that to leave the printer's
  // paper alone when the code is unknown.
  return QPageSize();
}

// Gives the transform that lays a page on a sheet of the other orientation, and the identity when
// both agree. ATailleImprimable is the printable area of the sheet as the printer is set, in
// device pixels, not that of the page.
QTransform TCibleRapportImprimante::TransformationPage(bool APagePaysage, bool AImprimantePaysage,
                                                       const QSize& ATailleImprimable)
{
  QTransform t;
  if (APagePaysage == AImprimantePaysage) return t;
  if (AImprimantePaysage)
  {
    // A portrait page on a landscape sheet: +90°, its top edge along the sheet's right edge.
    t.translate(ATailleImprimable.width(), 0);
    // QTransform applies the last call first: a point is rotated, then moved. On a 4000 x 3000
    // sheet, (x, y) becomes (4000 - y, x), so the page's origin lands at (4000, 0) and its far
    // corner (3000, 4000) at (0, 3000).
    t.rotate(90);
  }
  else
  {
    // A landscape page on a portrait sheet: -90°, its top edge along the sheet's left edge.
    t.translate(0, ATailleImprimable.height());
    // On a 3000 x 4000 sheet, (x, y) becomes (y, 4000 - x): the page's origin lands at (0, 4000)
    // and its far corner (4000, 3000) at (3000, 0).
    t.rotate(-90);
  }
  return t;
}

TSize TCibleRapportImprimante::GetTaillePageImprimable()
{
  QPrinter* imprimante = Cible_Imprimante();
  // Without a printer the size is 0 x 0, which GetTaillePapier and CreerPage pass on as it is.
  if (imprimante == nullptr) return TSize{0, 0};
  const QSize taille = imprimante->pageLayout().paintRectPixels(imprimante->resolution()).size();
  return TSize{taille.width(), taille.height()};
}

void TCibleRapportImprimante::GetTaillePapier(TSize& ATaille)
{
  // Besides answering the full paper size, this method stores the printable size in the report.
  // SetOrientation depends on that side effect to refresh both after the sheet has been turned.
  FRapport->SetTaillePage(GetTaillePageImprimable());
  QPrinter* imprimante = Cible_Imprimante();
  // The user size is the page layout's too: the full rectangle covers both cases.
  const QSize taille =
      imprimante ? imprimante->pageLayout().fullRectPixels(imprimante->resolution()).size() : QSize(0, 0);
  ATaille = TSize{taille.width(), taille.height()};
}

std::unique_ptr<TConvertisseurUnitesImp> TCibleRapportImprimante::CreerConvertisseur()
{
  return std::make_unique<TConvertisseurUnitesImp>(ghcImprimante, Cible_Imprimante());
}

void TCibleRapportImprimante::CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas)
{
  // Hundredths of a millimetre: 21000 x 29700 is A4 portrait, used when there is no printer to
  // ask.
  TSize centiemes{21000, 29700};
  if (QPrinter* imprimante = Cible_Imprimante())
  {
    const QRectF mm = imprimante->pageLayout().fullRect(QPageLayout::Millimeter);
    centiemes = TSize{qRound(mm.width() * 100), qRound(mm.height() * 100)};
  }
  // The pixel size is the printable area, while the physical size is that of the whole sheet. The
  // metafile has to exist before its canvas can be created from it.
  AMetafile = std::make_unique<TMetafile>(GetTaillePageImprimable(), centiemes);
  ACanevas = AMetafile->CreerCanevas();
}

std::int16_t TCibleRapportImprimante::CodePapierListe(const QPageSize& ATaille) const
{
  // The queue's own list comes first, because papers numbered from 257 up are known only there.
  // FPapiersDisponibles and FCodesPapierDisponibles run in parallel, so one index serves both.
  for (std::size_t i = 0; i < FPapiersDisponibles.size(); ++i)
    if (FPapiersDisponibles[i].isEquivalentTo(ATaille)) return FCodesPapierDisponibles[i];
  return CodePapier(ATaille);
}

// Reads the printer's state into the options, replacing the copies, resolution, collation and
// paper held there. AFormatModifie tells whether the printer's paper differs from the one the
// options had on entry.
void TCibleRapportImprimante::ChargerParametres(bool& AFormatModifie)
{
  AFormatModifie = false;
  TOptionsCibleImprimante* options = OptionsImprimante();
  QPrinter* imprimante = Cible_Imprimante();
  if (imprimante != nullptr)
  {
    const QPrinterInfo info(*imprimante);
    const QList<QPageSize> papiers = info.supportedPageSizes();
    // A queue that reports no paper leaves the previous lists in place.
    if (!papiers.isEmpty())
    {
      // The names, codes and sizes are refilled together so that one position designates the same
      // paper in all three lists.
      options->FormatPapierDisponible().clear();
      FCodesPapierDisponibles.clear();
      FPapiersDisponibles.clear();
      // Papers without a device-mode number get their own, past the user size.
      std::int16_t suivant = Cible_PapierPersonnalise + 1;
      for (const QPageSize& p : papiers)
      {
        // A code already taken is replaced as well, which keeps codes unique in the list. With
        // papers A4, an unknown size and a second A4, the codes are 9, 257 and 258.
        std::int16_t code = CodePapier(p);
        if (code == Cible_PapierPersonnalise ||
            std::find(FCodesPapierDisponibles.begin(), FCodesPapierDisponibles.end(), code) !=
                FCodesPapierDisponibles.end())
          code = suivant++;
        options->FormatPapierDisponible().push_back(p.name().toStdString());
        FCodesPapierDisponibles.push_back(code);
        FPapiersDisponibles.push_back(p);
      }
    }
    options->SetNbCopies(imprimante->copyCount());
    // Here the quality is the resolution in dots per inch; AppliquerParametres hands it back to
    // setResolution.
    options->SetQualite(static_cast<std::int16_t>(imprimante->resolution()));
    options->SetCopiesTriees(imprimante->collateCopies());
    const std::int16_t code = CodePapierListe(imprimante->pageLayout().pageSize());
    // The comparison must come before the new code is stored. It does not take account of the
    // replacement made further down when the code is not in the list.
    AFormatModifie = code != options->FormatPapier();
    options->SetFormatPapier(code);
  }
  // Ensures that the chosen code is one the queue offers: A4 (code 9) when it is in the list,
  // otherwise the first paper. With codes 5 and 257 and a current format of 256, the result is 5.
  // An empty list leaves the format unchanged.
  if (!FCodesPapierDisponibles.empty() &&
      std::find(FCodesPapierDisponibles.begin(), FCodesPapierDisponibles.end(), options->FormatPapier()) ==
          FCodesPapierDisponibles.end())
  {
    const bool avecA4 =
        std::find(FCodesPapierDisponibles.begin(), FCodesPapierDisponibles.end(), 9) != FCodesPapierDisponibles.end();
    options->SetFormatPapier(avecA4 ? 9 : FCodesPapierDisponibles.front());
  }
  if (imprimante != nullptr)
  {
    const QRectF mm = imprimante->pageLayout().fullRect(QPageLayout::Millimeter);
    // The report keeps its paper size in tenths of a millimetre, hence the factor 10: A4 gives
    // 2100 x 2970.
    FRapport->SetTaillePapier(TSize{qRound(mm.width() * 10), qRound(mm.height() * 10)});
  }
  // The caller makes the next shared converter.
  LibererConvertisseurCourant();
}

// Writes the options to the printer for the coming job. Each call takes a new snapshot of the
// device, so RestaurerParametres has to run before the next call if the user's own settings are to
// be kept.
void TCibleRapportImprimante::AppliquerParametres()
{
  QPrinter* imprimante = Cible_Imprimante();
  if (imprimante != nullptr)
  {
    TOptionsCibleImprimante* options = OptionsImprimante();
    // The queue's name is saved with its settings, so that RestaurerParametres can tell whether
    // they still concern the selected printer.
    FDevModeSauvegarde.NomImprimante = TImprimante::Courante().NomSelectionne();
    FDevModeSauvegarde.Disposition = imprimante->pageLayout();
    FDevModeSauvegarde.Copies = imprimante->copyCount();
    FDevModeSauvegarde.CopiesTriees = imprimante->collateCopies();
    FDevModeSauvegarde.Couleur = imprimante->colorMode();
    FDevModeSauvegarde.Resolution = imprimante->resolution();
    FOrientationSauvegardee = Cible_Orientation(imprimante->pageLayout().orientation() == QPageLayout::Landscape);

    // A copy count that is not positive, or a quality of 0, means that no choice was made, and the
    // printer's own value stays.
    if (options->NbCopies() > 0) imprimante->setCopyCount(options->NbCopies());
    if (options->Qualite() != 0) imprimante->setResolution(options->Qualite());
    imprimante->setCollateCopies(options->CopiesTriees());
    imprimante->setColorMode(options->NoirEtBlanc() ? QPrinter::GrayScale : QPrinter::Color);
    // Codes 0 and 256 name no definite paper, so the size set on the printer is kept.
    if (options->FormatPapier() != 0 && options->FormatPapier() != Cible_PapierPersonnalise)
    {
      QPageSize taille = TaillePapierDepuisCode(options->FormatPapier());
      // The queue's list takes precedence over the fixed table: it holds the exact size the queue
      // offers, and it is the only place where codes from 257 up can be found.
      const auto it = std::find(FCodesPapierDisponibles.begin(), FCodesPapierDisponibles.end(), options->FormatPapier());
      if (it != FCodesPapierDisponibles.end())
        taille = FPapiersDisponibles[static_cast<std::size_t>(it - FCodesPapierDisponibles.begin())];
      if (taille.isValid()) imprimante->setPageSize(taille);
    }
  }
  const TPrinterOrientation orientation = FRapport->Options()->Orientation();
  if (imprimante != nullptr)
    imprimante->setPageOrientation(Cible_Paysage(orientation) ? QPageLayout::Landscape : QPageLayout::Portrait);
  SetOrientation(orientation);
}

// Turns the sheet if necessary, then brings the report's page size, paper size and margins into
// line with it. Without a printer the report receives a paper of 2100 x 2970, whatever the
// orientation asked for.
void TCibleRapportImprimante::SetOrientation(TPrinterOrientation AOrientation)
{
  QPrinter* imprimante = TUtilitaireGestionImprimante::ImprimanteParDefautExiste() ? Cible_Imprimante() : nullptr;
  const QPageLayout::Orientation voulue = Cible_Paysage(AOrientation) ? QPageLayout::Landscape : QPageLayout::Portrait;
  if (imprimante != nullptr && imprimante->pageLayout().orientation() != voulue)
  {
    imprimante->setPageOrientation(voulue);
    // The report is given a fresh handle after the device has been changed.
    FRapport->SetPrinterHandle(TConvertisseurUnitesImp::GetPrinterHandle());
  }
  TSize papier{2100, 2970};
  if (imprimante != nullptr)
  {
    TSize pixels;
    GetTaillePapier(pixels);
    const int r = imprimante->resolution();
    // Pixels to tenths of a millimetre, with 254 tenths to the inch. At 600 dpi, 4960 pixels give
    // 4960 * 254 / 600 = 2099, the integer division dropping the fraction. A resolution of 0 would
    // divide by zero, hence the test.
    if (r > 0) papier = TSize{pixels.cx * 254 / r, pixels.cy * 254 / r};
  }
  FRapport->SetTaillePapier(papier);
  // Comes last, once the report holds the new paper size.
  OptionsImprimante()->CalculerMargesNonImprimable();
}

void TCibleRapportImprimante::RestaurerParametres()
{
  if (FDevModeSauvegarde.EstVide()) return;
  // The snapshot is copied and cleared before anything can return, so it is applied at most once;
  // a second call finds it empty and does nothing.
  const TModeImprimanteSauvegarde sauvegarde = FDevModeSauvegarde;
  FDevModeSauvegarde.Vider();
  // Another queue chosen meanwhile keeps its own settings.
  if (TImprimante::Courante().NomSelectionne() != sauvegarde.NomImprimante) return;
  QPrinter* imprimante = Cible_Imprimante();
  if (imprimante == nullptr) return;
  imprimante->setPageLayout(sauvegarde.Disposition);
  imprimante->setCopyCount(sauvegarde.Copies);
  imprimante->setCollateCopies(sauvegarde.CopiesTriees);
  imprimante->setColorMode(sauvegarde.Couleur);
  if (sauvegarde.Resolution > 0) imprimante->setResolution(sauvegarde.Resolution);
  imprimante->setPageOrientation(Cible_Paysage(FOrientationSauvegardee) ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
}

// Prints the report and answers true when at least one document was printed. Pages are generated
// only if the report has none yet. A refusal by the user or a printer failure leaves through
// EExceptionImpressionInterruption, not through the return value.
bool TCibleRapportImprimante::Executer()
{
  QPrinter* imprimante = Cible_Imprimante();
  // A job still open on this shared device would prevent a new painter from starting, so it is
  // dropped first.
  if (imprimante != nullptr && imprimante->printerState() == QPrinter::Active) imprimante->abort();
  if (FRapport->NumeroDernierePage() == 0)
  {
    FRapport->TitreInfoProgression(LoadResString(ImpressionCible_RS_GenerationEnCours));
    FRapport->GenererPages();
  }
  FRapport->ValiderGenerationPage();

  TOptionsCibleImprimante* options = OptionsImprimante();
  const bool parRessource = options->UnDocumentParRessource();
  // With one document per resource, the whole page range is printed and the first and last page
  // chosen for the report are ignored.
  const std::int32_t premiere = parRessource ? 1 : Documents()->NumeroPremierePage();
  const std::int32_t derniere = parRessource ? Documents()->NombrePagesTotal() : Documents()->NumeroDernierePage();
  // Covers a report without pages as well as a reversed range.
  if (premiere <= 0 || derniere <= 0 || derniere < premiere) return false;

  const std::int32_t nombre = derniere - premiere + 1;
  // The question is asked only above the limit: with a limit of 50, 50 pages print at once and 51
  // ask first. A limit of 0 or less turns the alert off.
  if (options->DeclencherAlerteCible() && options->LimiteAlerteCible() > 0 && nombre > options->LimiteAlerteCible())
  {
    const std::int32_t reponse =
        AfficherMessageSimple(Format(LoadResString(ImpressionCible_RS_ConfirmationImpression), {nombre}),
                              LoadResString(ImpressionCible_RS_Attention), Cible_GenreQuestion, BMS_OuiNon, 0);
    if (reponse == Cible_ReponseNon)
      throw EExceptionImpressionInterruption(LoadResString(ImpressionCible_RS_InterruptionUtilisateur));
  }
  // Tested only now, so the pages have been generated and validated even when there is no printer.
  if (imprimante == nullptr) return false;

  FRapport->InitProgression(nombre);
  const std::string nomDuJob = FRapport->Options()->NomDuJob();
  imprimante->setDocName(QString::fromStdString(nomDuJob));
  if (!parRessource) return ImprimerDocument(Documents()->DocumentUnique(), premiere, derniere);
  bool resultat = false;
  for (std::int32_t i = 0; i < Documents()->Count(); ++i)
  {
    TDocument* document = Documents()->Items(i);
    // A job named "Lot" and a document "A1" give "Lot_A1"; a blank job name gives "A1" alone,
    // without the underscore.
    const std::string nom = Cible_Trim(nomDuJob).empty() ? document->NomEnAscii()
                                                         : nomDuJob + "_" + document->NomEnAscii();
    imprimante->setDocName(QString::fromStdString(nom));
    // ImprimerDocument stands on the left of the "or" so that it runs for each document. The other
    // way round, the first success would stop the remaining ones from printing.
    if (EstDocumentAImprimer(document)) resultat = ImprimerDocument(*document, premiere, derniere) || resultat;
  }
  return resultat;
}

// Prints the pages of one document whose numbers lie between APremiere and ADerniere, both
// included, as one print job. True means that the job ended without an error.
bool TCibleRapportImprimante::ImprimerDocument(TDocument& ADocument, std::int32_t APremiere, std::int32_t ADerniere)
{
  if (ADocument.Pages().IsEmpty()) return false;
  QPrinter* imprimante = Cible_Imprimante();
  if (imprimante == nullptr) return false;
  // Common way out when the printer fails: the report's pages are freed before the exception
  // leaves, so a later run has to generate them again.
  const auto interrompre = [this]()
  {
    FRapport->LibererPages();
    throw EExceptionImpressionInterruption(LoadResString(ImpressionCible_RS_ImprimanteNImprimePas));
  };
  imprimante->setCopyCount(imprimante->copyCount());
  QPainter canevas;
  if (!canevas.begin(imprimante)) interrompre();
  const bool imprimantePaysage = imprimante->pageLayout().orientation() == QPageLayout::Landscape;
  const TSize taille = GetTaillePageImprimable();
  const QSize imprimable(taille.cx, taille.cy);
  bool premiere = true;
  try
  {
    for (const TPage& page : ADocument.Pages())
    {
      // Page numbers are compared with the range for the whole report, so a document may
      // contribute only some of its pages.
      if (page.NumeroPage() < APremiere || page.NumeroPage() > ADerniere) continue;
      TMetafile* metafile = FRapport->GetPageApercu(page.NumeroPage());
      if (metafile == nullptr) continue;
      // A break before each printed page but the first: none after the last.
      if (!premiere && !imprimante->newPage()) interrompre();
      // Set only after the page has passed both tests, so that skipped pages cause no blank sheet
      // at the start.
      premiere = false;
      // The rotation is chosen page by page, since a document may mix orientations while the sheet
      // keeps the one read before the loop.
      canevas.setWorldTransform(TransformationPage(Cible_Paysage(page.Orientation()), imprimantePaysage, imprimable));
      FRapport->TitreInfoProgression(LoadResString(ImpressionCible_RS_Impression) + " " +
                                     LoadResString(ImpressionCible_RS_EnCours));
      metafile->Jouer(canevas);
      // Returns the painter to the device's own axes before the next page.
      canevas.resetTransform();
      FRapport->Progresser(1);
    }
  }
  catch (...)
  {
    // Drops the unfinished job on any exception, including those thrown by interrompre, then lets
    // the exception go on to the caller.
    if (canevas.isActive()) imprimante->abort();
    throw;
  }
  // The painter is ended before the state is read, because ending it is what closes the job, and
  // an error may show only then.
  canevas.end();
  if (imprimante->printerState() == QPrinter::Aborted || imprimante->printerState() == QPrinter::Error) interrompre();
  return true;
}

// ---------------------------------------------------------------------------
TCibleRapportPDF::TCibleRapportPDF(TRapport* ARapport) : TCibleRapportGenerationPDF(ARapport) {}

TOptionsCible* TCibleRapportPDF::CreerOptions() { return new TOptionsCiblePDF(); }

void TCibleRapportPDF::SupprimerFichierExistant()
{
  // There is something to delete only if the engine exists, writes to a file and has been given a
  // name; a PDF made in memory fails the second test.
  if (FMoteurPDF && FMoteurPDF->SortieFichier() && !FMoteurPDF->Filename().empty())
    TKVDialogueFichiers::SupprimerFichierExistant(FMoteurPDF->Filename());
}

// Deals only with errors of the PDF engine: it shows a message, logs the error and answers true.
// For any other exception it answers false and does nothing.
bool TCibleRapportPDF::TraiterErreurGeneration(const std::exception& E)
{
  if (dynamic_cast<const PDFException*>(&E) == nullptr) return false;
  const std::string fichier = FMoteurPDF ? FMoteurPDF->Filename() : std::string();
  AfficherMessageSimple(LoadResString(ImpressionCible_RS_VerifiezFichierOuvert), Cible_TitreCreationImpossible(fichier),
                        Cible_GenreErreur, BMS_Ok, 0);
  // The event log is an optional extension: without it the user still sees the message, and only
  // the trace is lost.
  TRef<IAdminJournalEvenement> journal;
  if (TSingletonDictionnaireExtensions::TryGetExtension<IAdminJournalEvenement>(journal) && journal)
    journal->AjouterEvenement({"TRACE"}, 2, LoadResString(ImpressionCible_RS_ErreurGenerationPDF) + E.what());
  return true;
}

void TCibleRapportPDF::PreparerMoteurPDF(bool AVersFichier)
{
  // The base call comes first, because FMoteurPDF is used on the next line without a test.
  TCibleRapportGenerationPDF::PreparerMoteurPDF(AVersFichier);
  FMoteurPDF->SetSortieFichier(AVersFichier);
}

// Names one document's file after the chosen name without repeating the job's name. With "/d/out"
// chosen and job "Lot", document "Lot_A1" loses "Lot" and gives "/d/out_A1"; document "A1" does
// not contain the job and also gives "/d/out_A1". A document named exactly like the job gives the
// chosen name alone.
std::string TCibleRapportPDF::NomFichierDocument(const std::string& ANomChoisi, const std::string& ANomDuJob,
                                                 const std::string& ANomDocument)
{
  const std::string job = NomFichierValide(ANomDuJob);
  // The job name is looked for in its valid file name form and without regard to ASCII case. An
  // empty one is kept out of the search, where it would match at once.
  const std::size_t position = job.empty() ? std::string::npos : Cible_ChercherSansCasse(ANomDocument, job);
  if (position != std::string::npos)
  {
    std::string reste = ANomDocument;
    reste.erase(position, job.size());
    return ANomChoisi + Cible_Trim(reste);
  }
  return ANomChoisi + "_" + ANomDocument;
}

// Writes the report as PDF files, one per document or a single one. The order matters: the
// destination is settled first, then the pages are generated, so a cancelled dialog costs no
// generation. False means a cancelled dialog or a document that could not be written.
bool TCibleRapportPDF::Executer()
{
  // The progress window is hidden while the file dialog may be open, and shown again once the
  // destination is known.
  FRapport->MasquerProgression();
  TOptionsCiblePDF* options = GetOptionsPDF();
  std::string dossier = options->Repertoire();
  std::string nom = FRapport->Options()->NomDuJob();
  if (options->ConfirmationRepertoire())
  {
    if (!TKVDialogueFichiers::EnregistrerLeFichierSous(dossier, nom, !options->UnDocumentParRessource(), "pdf",
                                                        ".pdf"))
    {
      // Cancelling ends the run, so the shared converter and any pages already generated are freed
      // here.
      LibererConvertisseurCourant();
      FRapport->LibererPages();
      return false;
    }
  }
  else
  {
    // Never the process's current folder: the chosen folder, else the user's documents.
    if (dossier.empty())
      dossier = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    nom = (std::filesystem::path(dossier) / NomFichierValide(nom)).string();
  }
  FRapport->AfficherProgression();
  // Stores the folder actually used in the options, be it chosen in the dialog, already set or
  // taken by default.
  options->SetRepertoire(dossier);
  if (FRapport->NumeroDernierePage() == 0)
  {
    FRapport->TitreInfoProgression(LoadResString(ImpressionCible_RS_GenerationEnCours));
    FRapport->GenererPages();
  }
  FRapport->ValiderGenerationPage();

  // Frees the PDF engine on each way out from here on, exceptions included. It is declared before
  // PreparerMoteurPDF so that a failure there is covered too.
  struct TLiberation
  {
    TCibleRapportPDF& Cible;
    ~TLiberation() { Cible.LibererMoteurPDF(); }
  } liberation{*this};
  PreparerMoteurPDF(true);
  FRapport->InitProgression(Documents()->NombrePagesTotal());
  FRapport->TitreInfoProgression(LoadResString(ImpressionCible_RS_CreationFichiersPDF) + " ...");
  bool reussi = true;
  if (options->UnDocumentParRessource())
  {
    for (std::int32_t i = 0; i < Documents()->Count(); ++i)
    {
      TDocument* document = Documents()->Items(i);
      FMoteurPDF->SetFilename(NomFichierDocument(nom, FRapport->Options()->NomDuJob(), document->NomEnAscii()));
      // A document without pages yields no PDF and is not counted as a failure. One failure does
      // not stop the loop: the other files are still written and the run answers false at the end.
      if (!GenererDocumentPDF(document, nullptr, 0) && !document->Pages().IsEmpty()) reussi = false;
    }
  }
  else
  {
    TDocument& document = Documents()->DocumentUnique();
    FMoteurPDF->SetFilename(nom);
    if (!GenererDocumentPDF(&document, nullptr, 0) && !document.Pages().IsEmpty()) reussi = false;
    // Only a single file is opened, and only if it was written; separate files per document are
    // not opened one by one.
    if (reussi && options->OuvertureFichier())
      ExecuterShell(nom + ".pdf", "", "", "open", false, 1, false, nullptr);
  }
  // The folder is opened even after a failure, so that the files that were written can be seen.
  if (options->OuvertureDossier()) TKVDialogueFichiers::OuvertureExplorateur(dossier);
  return reussi;
}

// ---------------------------------------------------------------------------
TCibleRapportCourrier::TCibleRapportCourrier(TRapport* ARapport)
    : TCibleRapportPDF(ARapport), FOptionsPDF(std::make_unique<TOptionsCiblePDF>())
{
}

TCibleRapportCourrier::~TCibleRapportCourrier() = default;

TOptionsCible* TCibleRapportCourrier::CreerOptions() { return new TOptionsCibleCourrier(); }

// The target's own options are those of a letter, so the PDF code that asks for PDF options
// receives this separate object, owned by the target.
TOptionsCiblePDF* TCibleRapportCourrier::GetOptionsPDF() { return FOptionsPDF.get(); }

std::int32_t TCibleRapportCourrier::GetNombreDestinatairesEnvoyes()
{
  return static_cast<std::int32_t>(FDestinatairesEnvoyes.size());
}

std::int32_t TCibleRapportCourrier::GetGenreIndividuDestinataire(std::int32_t APosition)
{
  // The use of at makes a position outside the list throw std::out_of_range;
  // GetNumeroRessourceDestinataire does the same.
  return FDestinatairesEnvoyes.at(static_cast<std::size_t>(APosition)).GenreIndividu;
}

std::uint32_t TCibleRapportCourrier::GetNumeroRessourceDestinataire(std::int32_t APosition)
{
  return FDestinatairesEnvoyes.at(static_cast<std::size_t>(APosition)).NumeroRessource;
}

// Asks the mail service whether anything prevents sending. VerifierProbleme answers true when
// there is a problem, hence the negation; the code and message it fills are not used here.
bool TCibleRapportCourrier::PeutEnvoyer()
{
  TRef<IServiceCourrier> service = GetServiceCourrier();
  // A descendant without a service object has no check to make.
  if (!service) return true;
  std::int32_t code = 0;
  std::string message;
  return !service->VerifierProbleme(code, message);
}

// False lets Executer show its own message when no letter was made. A descendant that answers true
// takes over that message.
bool TCibleRapportCourrier::SansMessageAucunCourrier() { return false; }

void TCibleRapportCourrier::AjouterRefus(const TypeDestinataireImpressionCourrier& ADestinataire,
                                         TypeRefusEnvoiVersCourrier ARaison)
{
  // Refusals are grouped by reason, and the first one for a reason creates its list.
  FDestinatairesRefuses[ARaison].push_back(ADestinataire);
}

// Finds the reason under which a recipient was refused and stops at the first match. ARaison is
// left unchanged when the answer is false.
bool TCibleRapportCourrier::ChercherRefus(const TypeDestinataireImpressionCourrier& ADestinataire,
                                          TypeRefusEnvoiVersCourrier& ARaison) const
{
  for (const auto& [raison, liste] : FDestinatairesRefuses)
    for (const TypeDestinataireImpressionCourrier& d : liste)
      if (d.Equals(ADestinataire))
      {
        ARaison = raison;
        return true;
      }
  return false;
}

std::vector<TypeDestinataireImpressionCourrier> TCibleRapportCourrier::GetDestinatairesRefuses(
    TypeRefusEnvoiVersCourrier ARaison) const
{
  // A search is used because this method is const, and asking for a reason without refusals must
  // not add an empty list to the map.
  const auto it = FDestinatairesRefuses.find(ARaison);
  return it == FDestinatairesRefuses.end() ? std::vector<TypeDestinataireImpressionCourrier>{} : it->second;
}

std::int32_t TCibleRapportCourrier::GetNombreRefuses() const
{
  std::size_t n = 0;
  for (const auto& entree : FDestinatairesRefuses) n += entree.second.size();
  return static_cast<std::int32_t>(n);
}

std::int32_t TCibleRapportCourrier::GetNombrePaysage() const
{
  return static_cast<std::int32_t>(std::count_if(FDestinatairesEnvoyes.begin(), FDestinatairesEnvoyes.end(),
                                                 [](const auto& d) { return d.ChampsCourrier.FormatPaysage; }));
}

std::int32_t TCibleRapportCourrier::GetNombreAvecPageGarde() const
{
  return static_cast<std::int32_t>(std::count_if(FDestinatairesEnvoyes.begin(), FDestinatairesEnvoyes.end(),
                                                 [](const auto& d) { return d.ChampsCourrier.AjoutPageDeGarde; }));
}

// An empty country is accepted. Otherwise the country must equal one of the listed names, case and
// accents aside, or the recipient is refused.
TypeRefusEnvoiVersCourrier TCibleRapportCourrier::VerifierPays(const std::string& APays)
{
  if (APays.empty()) return RefusAucun;
  static const TResourceString* const pays[] = {
      &ImpressionCible_RS_PaysCompatibleMaileva1, &ImpressionCible_RS_PaysCompatibleMaileva2,
      &ImpressionCible_RS_PaysCompatibleMaileva3, &ImpressionCible_RS_PaysCompatibleMaileva4,
      &ImpressionCible_RS_PaysCompatibleMaileva5, &ImpressionCible_RS_PaysCompatibleMaileva6,
      &ImpressionCible_RS_PaysCompatibleMaileva7, &ImpressionCible_RS_PaysCompatibleMaileva8,
      &ImpressionCible_RS_PaysCompatibleMaileva9};
  for (const TResourceString* p : pays)
    if (ComparerChainesSansCasseNiAccents(APays, LoadResString(*p)) == 0) return RefusAucun;
  return RefusPaysHorsAffranchissement;
}

// Builds the HTML paragraph on refused recipients, empty when there are none. The number counts
// refusals of all reasons, but names are listed for the country reason only, so a new reason needs
// its own list here.
std::string TCibleRapportCourrier::GetChaineDestinatairesRefuses() const
{
  const std::int32_t nombre = GetNombreRefuses();
  if (nombre == 0) return {};
  std::string texte = nombre == 1 ? LoadResString(ImpressionCible_RS_UnRefuse)
                                  : Format(LoadResString(ImpressionCible_RS_RefusesN), {nombre});
  texte += "<br />";
  const auto pays = GetDestinatairesRefuses(RefusPaysHorsAffranchissement);
  if (!pays.empty()) texte += LoadResString(ImpressionCible_RS_PaysHorsAffranchissement) + "<br />";
  for (const TypeDestinataireImpressionCourrier& d : pays) texte += Cible_LigneDestinataire(d.ChampsCourrier, true);
  return texte;
}

// The list is taken by value so that it can be sorted here without changing the caller's order.
std::string TCibleRapportCourrier::GetChaineDestinatairesDejaEnvoyes(
    std::vector<TypeDestinataireImpressionCourrier> ADestinataires) const
{
  const auto nombre = static_cast<std::int32_t>(ADestinataires.size());
  std::string texte = nombre == 1 ? LoadResString(ImpressionCible_RS_DejaEnvoyeUn)
                                  : Format(LoadResString(ImpressionCible_RS_DejaEnvoyesN), {nombre});
  texte += "<br />";
  // Sorts by name, then by first name, in the order of the user's locale; recipients equal in both
  // keep their original order.
  std::stable_sort(ADestinataires.begin(), ADestinataires.end(),
                   [](const TypeDestinataireImpressionCourrier& A, const TypeDestinataireImpressionCourrier& B)
                   {
                     std::int32_t c = ComparerChainesLocaleUtilisateur(A.ChampsCourrier.Nom, B.ChampsCourrier.Nom);
                     if (c == 0)
                       c = ComparerChainesLocaleUtilisateur(A.ChampsCourrier.Prenom, B.ChampsCourrier.Prenom);
                     return c < 0;
                   });
  for (const TypeDestinataireImpressionCourrier& d : ADestinataires)
    texte += Cible_LigneDestinataire(d.ChampsCourrier, false);
  return texte;
}

// Makes one PDF letter per document in memory, asks the user to confirm, then sends them. It is
// all or nothing for errors: one bad document stops the run before anything is sent. A refused
// country only sets its recipient aside. The letters stay available after a true result.
bool TCibleRapportCourrier::Executer()
{
  // A report that is not archived starts in error: the loop below is skipped and the failure
  // message is shown.
  bool erreur = !FRapport->EstImpressionArchivee();
  std::int32_t pagesRefusees = 0;
  ViderRefus();
  if (!PeutEnvoyer()) return false;

  // Declared, like flux, before the guard that refers to it: locals are destroyed in reverse
  // order, so both still exist when the guard frees the engine.
  bool resultat = false;
  QBuffer flux;
  struct TLiberation
  {
    TCibleRapportCourrier& Cible;
    bool& Resultat;
    ~TLiberation()
    {
      Cible.LibererMoteurPDF();
      // Unless the run succeeded, the generated letters and the list of recipients are dropped, so
      // that GetNombreDestinatairesEnvoyes does not count letters that never left.
      if (!Resultat)
      {
        Cible.FCourriersGeneres.reset();
        Cible.FDestinatairesEnvoyes.clear();
      }
    }
  } liberation{*this, resultat};

  FRapport->ValiderGenerationPage();
  PreparerMoteurPDF(false);
  FCourriersGeneres = std::make_unique<std::vector<std::pair<TypeDestinataireImpressionCourrier, std::string>>>();
  SansMessageAucunCourrier();
  FRapport->InitProgression(Documents()->NombrePagesTotal());
  FRapport->TitreInfoProgression(LoadResString(ImpressionCible_RS_CreationFichiersEnCours) + " ...");
  FDestinatairesEnvoyes.clear();

  for (std::int32_t i = 0; i < Documents()->Count() && !erreur; ++i)
  {
    TDocument* document = Documents()->Items(i);
    const auto& destinataires = document->Destinataires();
    // A document without recipient cannot become a letter: the run fails as for an
    // incomplete address.
    if (static_cast<std::int32_t>(destinataires.Count) == 0)
    {
      erreur = true;
      break;
    }
    // A letter has one addressee: the first recipient of the document. It is a copy, and the
    // postal fields below are filled in on it.
    TypeDestinataireImpressionCourrier destinataire = destinataires.GetValue(0);
    try
    {
      FRapport->GetChampsIndividuCourrier(destinataire, destinataire.ChampsCourrier);
    }
    catch (const EExceptionImpression&)
    {
      // An address that cannot be completed stops the whole run, not just this letter.
      erreur = true;
      break;
    }
    TypeDestinataireCourrier& champs = destinataire.ChampsCourrier;
    // The sending options are copied into each recipient, so that each letter carries all it needs
    // when its XML is written later.
    champs.EnCouleur = FCouleur;
    champs.AvecReduction = false;
    // The first page decides for the whole letter; a document without pages counts as portrait.
    champs.FormatPaysage = !document->Pages().IsEmpty() && Cible_Paysage(document->Pages().GetPage(0).Orientation());
    champs.RectoVerso = FRectoVerso;
    champs.PND = FPlisNonDistribues;
    champs.Affranchissement = FAffranchissement;
    champs.AjusterAffranchissement = FAjusterAffranchissement;
    champs.AjoutPageDeGarde = !document->AvecCadreAdresse();
    // A document without an address frame needs a cover page to carry the address, and that page
    // is counted: 3 pages give 4 without a frame and 3 with one.
    champs.NombrePages = static_cast<std::uint32_t>(document->Pages().Count() + (document->AvecCadreAdresse() ? 0 : 1));

    const TypeRefusEnvoiVersCourrier raison = VerifierPays(champs.Pays);
    if (raison == RefusAucun)
    {
      FDestinatairesEnvoyes.push_back(destinataire);
      // QBuffer ignores setData while it is open, so it must be closed before it is emptied;
      // otherwise the next letter would start with the bytes of the previous one.
      flux.close();
      flux.setData(QByteArray());
      flux.open(QIODevice::WriteOnly);
      // A letter whose PDF failed must not be billed: the run stops with its failure box.
      if (!GenererDocumentPDF(document, &flux, GenererPDF_EncodageHexa))
      {
        erreur = true;
        break;
      }
      // The bytes are converted to text at once, because the same buffer serves the next letter
      // and because the XML takes the PDF as base64.
      FCourriersGeneres->emplace_back(destinataire, flux.data().toBase64().toStdString());
    }
    else
    {
      AjouterRefus(destinataire, raison);
      // Kept so that the pages of refused letters can be left out of the total shown to the user.
      pagesRefusees += document->Pages().Count();
    }
  }

  // Reached with letters possibly already generated; the guard drops them when the method returns.
  if (erreur)
  {
    FRapport->MasquerProgression();
    AfficherMessageSimple(LoadResString(ImpressionCible_RS_EchecEnvoiTexte), LoadResString(ImpressionCible_RS_EchecEnvoiTitre),
                          Cible_GenreInformation, BMS_Ok, 0);
    return false;
  }
  if (FCourriersGeneres->empty())
  {
    if (!SansMessageAucunCourrier())
    {
      // Without any refusal there was simply no recipient; otherwise the message explains who was
      // refused and why.
      const std::string texte = GetNombreRefuses() == 0 ? LoadResString(ImpressionCible_RS_AucunDestinataire)
                                                        : GetChaineDestinatairesRefuses() + "<br />";
      AfficherMessageSimple(texte, LoadResString(ImpressionCible_RS_AucunCourrierTitre), Cible_GenreInformation,
                            BMS_Ok, 0);
    }
    return false;
  }

  // Cover pages are not in this number, which counts the report's own pages: 10 pages, of which 3
  // belong to a refused letter, give 7.
  const std::int32_t pages = FRapport->NumeroDernierePage() - pagesRefusees;
  const std::string affranchissement = LibelleAffranchissement(FAffranchissement);
  std::string texte = pages < 2 ? Format(LoadResString(ImpressionCible_RS_EnvoiUnePage), {affranchissement})
                                : Format(LoadResString(ImpressionCible_RS_EnvoiPages), {pages, affranchissement});
  texte += "<br />";
  // One landscape letter or one cover page is enough to add this remark to the question.
  if (GetNombrePaysage() != 0 || GetNombreAvecPageGarde() != 0) texte += LoadResString(ImpressionCible_RS_Paysage);
  if (GetNombreRefuses() != 0) texte += "<br />" + GetChaineDestinatairesRefuses() + "<br />";
  std::vector<TypeDestinataireImpressionCourrier> dejaEnvoyes;
  GetDestinatairesDejaEnvoyes(dejaEnvoyes);
  // Recipients who already received the letter are only pointed out; they remain in the run, and
  // the decision is left to the user.
  if (!dejaEnvoyes.empty()) texte += "<br />" + GetChaineDestinatairesDejaEnvoyes(dejaEnvoyes) + "<br />";
  texte += " " + LoadResString(ImpressionCible_RS_ConfirmezEnvoi);

  FRapport->MasquerProgression();
  // The answer goes into resultat, which the guard reads: anything but yes drops the letters.
  // After a yes, the outcome of EnvoyerCourriers replaces it.
  resultat = AfficherMessageSimple(texte, LoadResString(ImpressionCible_RS_EnvoiTitre), Cible_GenreQuestion,
                                   BMS_OuiNon, 0) == RMS_Oui;
  if (resultat)
  {
    FRapport->AfficherProgression();
    resultat = EnvoyerCourriers();
  }
  return resultat;
}

// Writes one letter as an XML text: its identifiers, name, time and user as attributes of the
// root, then the recipient's fields and the PDF. Each call builds its own document and keeps
// nothing.
std::string TCibleRapportCourrier::EcrireObjCourrier(const TypeDestinataireCourrier& AChamps,
                                                     const std::string& AIdentifiantPli, std::int32_t ANumero,
                                                     const std::string& ANomLettre, const std::string& AUtilisateur,
                                                     const std::string& APDFBase64)
{
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node racine = document.append_child("ObjMaileva");
  racine.append_attribute("Version") = "1.0";
  // pugixml copies the strings it is given, so the temporaries used on these lines may die at the
  // end of each statement.
  racine.append_attribute("IDPliProduit") = AIdentifiantPli.c_str();
  racine.append_attribute("IDLettreEnvoyee") = std::to_string(ANumero).c_str();
  racine.append_attribute("NomLettre") = ANomLettre.c_str();
  racine.append_attribute("DateTimeEnvoi") =
      QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss:zzz")).toStdString().c_str();
  racine.append_attribute("Utilisateur") = AUtilisateur.c_str();
  AChamps.SaveToXMLNode(racine.append_child("Destinataire"));
  // Base64 uses only letters, digits, "+", "/" and "=", none of which needs escaping in XML text.
  racine.append_child("PDF").append_child(pugi::node_pcdata).set_value(APDFBase64.c_str());
  struct TEcrivain : pugi::xml_writer
  {
    std::string Texte;
    void write(const void* AOctets, std::size_t ATaille) override
    {
      // pugixml delivers its output in several pieces, so each one is appended.
      Texte.append(static_cast<const char*>(AOctets), ATaille);
    }
  } ecrivain;
  // Raw format adds neither indentation nor line breaks. The declaration node added above is the
  // one written; pugixml would add its own only if the document had none.
  document.save(ecrivain, "", pugi::format_raw, pugi::encoding_utf8);
  return ecrivain.Texte;
}

// Matches the entries with the letters generated by Executer and hands the finished XML texts over
// in one call. An entry without a letter is reported if it was refused, and otherwise passed over.
void TCibleRapportCourrier::GenererObjetsCourrier(const std::string& AUtilisateur,
                                                  const std::vector<TypeEntreeCourrier>& AEntrees)
{
  TypeCourriersPrets courriers;
  for (const TypeEntreeCourrier& entree : AEntrees)
  {
    // Points into FCourriersGeneres, as stocke may do, so that list must not change while an entry
    // is being handled.
    const std::string* base64 = nullptr;
    const TypeDestinataireImpressionCourrier* stocke = &entree.second;
    // The search runs to the end of the list, so the last letter equal to the entry is the one
    // used.
    if (FCourriersGeneres)
      for (const auto& [destinataire, texte] : *FCourriersGeneres)
        if (destinataire.Equals(entree.second))
        {
          base64 = &texte;
          stocke = &destinataire;
        }
    if (base64 != nullptr)
    {
      // The stored recipient is used rather than the entry's, since Executer filled in its address
      // and sending options.
      const std::string identifiant = GetIdentifiantPli(entree, stocke->ChampsCourrier);
      std::string nomLettre = GetNomLettre(entree);
      if (nomLettre.empty()) nomLettre = FRapport->Options()->NomDuJob();
      // Letters are keyed by identifier: two entries with the same one would leave only the later
      // text.
      courriers[identifiant] = EcrireObjCourrier(stocke->ChampsCourrier, identifiant, GetIdentifiantLettre(entree),
                                                 nomLettre, AUtilisateur, *base64);
    }
    else
    {
      TypeRefusEnvoiVersCourrier raison = RefusAucun;
      if (ChercherRefus(entree.second, raison)) SignalerRefus(GetIdentifiantPli(entree, stocke->ChampsCourrier), raison);
    }
  }
  // Called even when no letter was matched, in which case the collection is empty.
  TransmettreCourriers(courriers);
}
