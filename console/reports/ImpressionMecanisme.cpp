/*
 * Turns the registered printables and their sources into recorded pages, then has the current
 * target output them and, for archived runs, stores one PDF per document. Lancer drives a run: it
 * generates the pages unless a preview has left some, runs the target, replaces the sources and
 * then archives. While pages are built, ImprimerSource asks for a block with GetBloc, lets the
 * printable draw in it and gives it back with ReleaseBloc, and NouvellePage steps in when no block
 * fits. Pictures and canvases sit in two parallel lists, and a picture can be played once its
 * canvas is gone, so the drawing of page numbers has to precede ValiderGenerationPage.
 * FinaliserPage closes a page by registering it with the target's documents, then adding header,
 * footer and cutting copies.
 */
#include "console/reports/ImpressionMecanisme.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "console/printing/ImpressionDessin.h"
#include "console/reports/FontSauvegarde.h"
#include "console/reports/ImpressionCibleImage.h"
#include "console/reports/ImpressionBloc.h"
#include "console/reports/ImpressionDebug.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionOptions.h"
#include "console/reports/ImpressionUtil.h"
#include "console/reports/SourceImprimableCourrier.h"
#include "console/reports/Type_DestinataireCourrier.h"
#include "framework/core/JournalException.h"
#include "framework/core/Progression.h"
#include "framework/core/Proprietes.h"
#include "framework/database/TypeListe.h"
#include "platform/gui/CouleursQt.h"

KV_RESOURCESTRING(ImpressionUtil_RS_InterruptionImpression, "Interruption impression utilisateur")
KV_RESOURCESTRING(ChainesImpression_RS_Page, "Page")

namespace
{
// The kinds whose output is not made of pages.
bool MecanismeSansGeneration(TypeCibleRapport AType)
{
  // Lancer and CreerArchives test this before they generate, because for these kinds an empty page
  // list is the normal state and not a sign that pages are still to be built.
  return AType == impCibleICAL || AType == impCiblePublication;
}
// Used for debug drawing only: red frames the page, blue the header, light green the footer band
// and dark green the page number boxes.
constexpr TColor MecanismeRouge = RGB(255, 0, 0);
constexpr TColor MecanismeBleu = RGB(0, 0, 255);
constexpr TColor MecanismeVertClair = RGB(0, 255, 0);
constexpr TColor MecanismeVert = RGB(0, 128, 0);

// Archive batches are handed over once they pass this size, so that about one batch of
// PDF streams is held in memory.
constexpr std::int64_t MecanismeTailleMaxLotArchive = 100000000;
}  // namespace

// ---- TMetafile

TMetafile::TMetafile(const TSize& ATaillePixels, const TSize& ATailleCentiemesMM)
    : FTaillePixels(ATaillePixels), FTailleCentiemesMM(ATailleCentiemesMM)
{
}

namespace
{
// QPicture plays scaled by the device's resolution over its own: the factor that undoes it.
QPointF MecanismeCompensationResolution(const QPicture& APicture, QPainter& APainter)
{
  // A device without a usable resolution gets a factor of 1, which also avoids a division by zero.
  // Otherwise a picture recorded at 96 dpi and played at 600 dpi would grow by 600 / 96 = 6.25;
  // the factor 96 / 600 = 0.16 brings it back to one recorded pixel per device pixel.
  const QPaintDevice* d = APainter.device();
  if (!d || d->logicalDpiX() <= 0 || d->logicalDpiY() <= 0) return QPointF(1, 1);
  return QPointF(static_cast<double>(APicture.logicalDpiX()) / d->logicalDpiX(),
                 static_cast<double>(APicture.logicalDpiY()) / d->logicalDpiY());
}
}  // namespace

// Plays the picture at its recorded pixel size. The translation comes before the scale so that
// APosition is counted in the painter's own units and is not multiplied by the compensation
// factor.
void TMetafile::Jouer(QPainter& APainter, const TPoint& APosition) const
{
  const QPointF c = MecanismeCompensationResolution(FPicture, APainter);
  APainter.save();
  APainter.translate(APosition.X, APosition.Y);
  APainter.scale(c.x(), c.y());
  APainter.drawPicture(0, 0, FPicture);
  APainter.restore();
}

// Stretches the picture to fill ACible, each axis on its own, so proportions change when the
// target's differ. A picture 1000 pixels wide drawn into a width of 500 gets 0.5 times the
// resolution factor.
void TMetafile::Dessiner(QPainter& APainter, const QRectF& ACible) const
{
  // An empty picture size would divide by zero in the scale below.
  if (FTaillePixels.cx <= 0 || FTaillePixels.cy <= 0) return;
  const QPointF c = MecanismeCompensationResolution(FPicture, APainter);
  APainter.save();
  APainter.translate(ACible.topLeft());
  APainter.scale(ACible.width() / FTaillePixels.cx * c.x(), ACible.height() / FTaillePixels.cy * c.y());
  APainter.drawPicture(0, 0, FPicture);
  APainter.restore();
}

// The canvas records straight into FPicture, so the metafile has to outlive it, and the picture is
// complete only when the canvas has been destroyed.
TCanevasPage TMetafile::CreerCanevas() { return std::make_unique<TCanvas>(&FPicture); }

// ---- TSourceImprimable

KV_CLASSE_IMPL(TSourceImprimable)

TSourceImprimable::TSourceImprimable() : TObjetInterfacable(false) {}

// Defined here, where the buffer and the recipient list are complete types, because destroying or
// moving the owning members needs their destructors.
TDocumentArchive::TDocumentArchive() = default;
TDocumentArchive::TDocumentArchive(TDocumentArchive&&) noexcept = default;
TDocumentArchive& TDocumentArchive::operator=(TDocumentArchive&&) noexcept = default;
TDocumentArchive::~TDocumentArchive() = default;

// ---- TImprimable

KV_CLASSE_IMPL(TImprimable)

TImprimable::TImprimable(TRapport* ARapport) : TObjetInterfacable(false), FRapport(ARapport)
{
  // From here on the report owns the printable: its destructor destroys whatever is still
  // registered. Registration order is also printing order.
  if (FRapport) FRapport->EnregistrerImprimable(this);
}

TImprimable::~TImprimable()
{
  // Qualified because a subclass's override is out of reach once this destructor runs. That is why
  // ~TRapport calls LibererDonnees itself before it destroys a printable.
  TImprimable::LibererDonnees();
  FOptions.reset();
  if (FRapport) FRapport->RetirerImprimable(this);
}

void TImprimable::SetOptions(std::unique_ptr<TOptionsImprimable> AOptions) { FOptions = std::move(AOptions); }

void TImprimable::ChargerModeles() {}

// Tells whether the loaded header and footer templates still match the options, identifier 0
// meaning that none is wanted. With template 12 loaded and 0 asked for, the result is true and
// Demarrer drops it; with nothing loaded and 0 asked for, it is false.
bool TImprimable::ModelesAChanger()
{
  if (!FOptions) return false;
  const std::uint32_t entete = FOptions->IdentModeleEnteteEtab();
  const std::uint32_t pied = FOptions->IdentModelePied();
  if (!FModeleEntete && entete != 0) return true;
  if (!FModelePied && pied != 0) return true;
  if (FModeleEntete && FModeleEntete->GetIdentifiant() != entete) return true;
  if (FModelePied && FModelePied->GetIdentifiant() != pied) return true;
  return false;
}

std::int32_t TImprimable::HauteurMinimale(TBlocImpression*) { return 0; }
void TImprimable::ImprimerRenvois(TBlocImpression*, bool) {}

// By default one block of fixed height takes the whole page area. With a 1 by 1 division the
// gutters count for nothing, as they are multiplied by the number of blocks minus one.
TSize TImprimable::GetTailleBloc(bool, bool, TypeOptionsBloc& AOptions)
{
  AOptions = TypeOptionsBloc{obHauteurFixe};
  return FRapport->DecoupageRegulierDeLaPage(1, 1, FOptions ? &FOptions->GouttieresBlocs() : nullptr);
}

void TImprimable::GetBornes(std::int32_t& ADebut, std::int32_t& AFin)
{
  ADebut = 0;
  AFin = 1;
}

void TImprimable::PreparerImpression() {}

// Called by ImprimerSource for each source the printable accepts, so data left from the previous
// source is released before the new one is printed.
void TImprimable::Demarrer()
{
  FRapport->InitProgression(0);
  LibererDonnees();
  if (ModelesAChanger())
  {
    // Both are cleared before loading, as ChargerModeles may have nothing to load for an
    // identifier that went back to 0 and the old template would then stay in use.
    FModeleEntete = nullptr;
    FModelePied = nullptr;
    ChargerModeles();
  }
}

void TImprimable::LibererDonnees() {}
void TImprimable::Terminer() {}
// Finished from the start: a printable has to override this, or report pending renvois, to be
// given any block by the loop in ImprimerSource.
bool TImprimable::EstTermine() { return true; }
bool TImprimable::ARenvoisEnAttente() { return false; }

// Decides whether the next block goes to the renvois. With impRenvoisSousBloc and
// impRenvoisApresPage they are due as soon as some are pending, with impRenvoisAucun not at all,
// and in the other modes only once the data is finished. Delegated renvois are left alone here.
bool TImprimable::DoitImprimerRenvois()
{
  if (!ARenvoisEnAttente() || !FOptions || FOptions->RenvoisSontDelegues()) return false;
  switch (FOptions->GestionRenvois())
  {
    case impRenvoisSousBloc:
    case impRenvoisApresPage: return true;
    case impRenvoisAucun: return false;
    default: return EstTermine();
  }
}

bool TImprimable::AvecPiedDePage() { return true; }
void TImprimable::ImprimerEntetePage(TBlocImpression*, TPoint&, TSize&) {}
TRect TImprimable::GetZoneReservee() { return {}; }
void TImprimable::FinImpressionPage() {}
bool TImprimable::AccepteSource(TSourceImprimable*) { return true; }

void TImprimable::LireOptions(TProprietes& AProprietes)
{
  TProprietes* noeud = AProprietes.GetAvecException("OptionsImprimable").EnProprietes();
  if (FOptions && noeud) FOptions->LireProps(*noeud);
}

// The node is added even without options, because LireOptions looks it up before it tests whether
// there are options to fill.
void TImprimable::EcrireOptions(TProprietes& AProprietes)
{
  auto* noeud = new TProprietes();
  AProprietes.Ajouter("OptionsImprimable", TProprietes::TypeValeurProp(noeud));
  if (FOptions) FOptions->EcrireProps(*noeud);
}

// Run at the start of each page so that the templates draw with the printable's current context. A
// printable that does not offer IContexteModelesEntetePied leaves its templates as they are.
void TImprimable::ActualiserModeles()
{
  TRef<IContexteModelesEntetePied> contexte;
  if (!GetContexteModeles(contexte)) return;
  void* c = contexte->GetContexte();
  if (FModeleEntete) FModeleEntete->SetContexte(c);
  if (FModelePied) FModelePied->SetContexte(c);
}

void TImprimable::DebutPage() {}
void TImprimable::GetNomDocument(std::int32_t, std::string& ANom) { ANom.clear(); }
std::string TImprimable::GetLibelle() { return {}; }
// The orientation saved before the run, not the current one: NouvellePage writes each printable's
// orientation into the options, and a printable without a preference would otherwise inherit that
// of the one before it.
TPrinterOrientation TImprimable::GetOrientation() { return FRapport->SauvegardeOrientation(); }
bool TImprimable::AvecCadreAdresse() { return false; }
bool TImprimable::AvecCadreAdressePage(std::int32_t) { return AvecCadreAdresse(); }

bool TImprimable::GetContexteModeles(TRef<IContexteModelesEntetePied>& AContexte)
{
  AContexte = Supports<IContexteModelesEntetePied>(this);
  return static_cast<bool>(AContexte);
}

// Loop condition of ImprimerSource: pending renvois keep the loop going after the last data,
// unless they are delegated.
bool TImprimable::ResteAImprimer()
{
  if (!EstTermine()) return true;
  return ARenvoisEnAttente() && !(FOptions && FOptions->RenvoisSontDelegues());
}

std::int32_t TImprimable::HauteurPiedPersonnalise(TCanvas& ACanvas, std::int32_t ALargeur)
{
  return FModelePied ? FModelePied->GetHauteur(ACanvas, ALargeur) : 0;
}

void TImprimable::DessinerPiedPersonnalise(TCanvas& ACanvas, const TRect& ARect)
{
  if (FModelePied) FModelePied->Dessiner(ACanvas, ARect);
}

// Shrinks the rectangle by the text margins on the chosen axes. The far side is held at the near
// one, so margins that are too wide give an empty rectangle and not an inverted one: 0..100 with
// margins of 60 on both sides gives 60..60.
TRect TImprimable::RectDansMarges(const TRect& ARect, bool AHorizontal, bool AVertical)
{
  TRect r = ARect;
  if (!FOptions) return r;
  const TMarges& m = FOptions->MargesTexte();
  if (AHorizontal)
  {
    r.Left += m.GetValeurEnPixels(TMargesBase::GAUCHE);
    r.Right = std::max(r.Left, r.Right - m.GetValeurEnPixels(TMargesBase::DROITE));
  }
  if (AVertical)
  {
    r.Top += m.GetValeurEnPixels(TMargesBase::HAUT);
    r.Bottom = std::max(r.Top, r.Bottom - m.GetValeurEnPixels(TMargesBase::BAS));
  }
  return r;
}

void TImprimable::EcrireTexteDansMarges(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte,
                                        TAlignment AAlignHoriz, TVerticalAlignment AAlignVert, bool ACouper,
                                        const std::string& ATexteCoupure)
{
  const TRect r = ReduireRectParMarges(ARect);
  if (r.IsEmpty()) return;
  TDessinImp::EcrireTexte(ACanvas, r, ATexte, AAlignHoriz, AAlignVert, ACouper, ATexteCoupure);
}

// ---- TCibleRapport

KV_CLASSE_IMPL(TCibleRapport)

TCibleRapport::TCibleRapport(TRapport* ARapport)
    : TObjetInterfacable(false), FRapport(ARapport), FDocuments(std::make_unique<TListeDocuments>())
{
}

TCibleRapport::~TCibleRapport() = default;

// Built on the first call and kept, so later callers read and change the same object, including
// the margins set for mail.
TOptionsCible* TCibleRapport::Options()
{
  if (!FOptions) FOptions.reset(CreerOptions());
  return FOptions.get();
}

void TCibleRapport::GetTaillePapier(TSize&) {}
void TCibleRapport::RestaurerParametres() {}
TSize TCibleRapport::GetTaillePageImprimable() { return TSize{0, 0}; }

// Files the finished page under the current printable's document name, with the recipients of its
// source. It relies on ImprimableCourant still being the one that drew the page, which is why
// ImprimerSource finishes the open page before it moves on to another printable.
void TCibleRapport::TerminerPage(std::int32_t ANumeroPage)
{
  TImprimable* imprimable = FRapport->ImprimableCourant();
  std::string nom;
  std::vector<TypeDestinataireImpressionCourrier> destinataires;
  bool cadre = false;
  if (imprimable)
  {
    imprimable->GetNomDocument(ANumeroPage, nom);
    if (TSourceImprimable* source = imprimable->SourceCourante())
    {
      // The interface for several recipients is tried first; the single recipient is used only by
      // a source that lacks it. A source with neither gives an empty list.
      if (auto plusieurs = Supports<ISourceCourrierDestinataires>(source))
      {
        TypeListeDestinatairesCourrier liste;
        plusieurs->GetDestinataires(liste);
        destinataires = liste.Items();
      }
      else if (auto unique = Supports<ISourceCourrierDestinataireUnique>(source))
      {
        TypeDestinataireImpressionCourrier d;
        unique->GetDestinataire(d);
        destinataires.push_back(d);
      }
    }
    cadre = imprimable->AvecCadreAdresse();
  }
  TypeListeDestinatairesCourrier liste;
  liste.Assign(destinataires);
  FDocuments->AjouterPage(nom, ANumeroPage, FRapport->Options()->Orientation(), cadre, liste);
}

bool TCibleRapport::EstPourCourrier() { return FPourCourrier; }

void TCibleRapport::LireOptions(TProprietes& AProprietes) { Options()->LireProps(AProprietes); }
void TCibleRapport::EcrireOptions(TProprietes& AProprietes) { Options()->EcrireProps(AProprietes); }

std::unique_ptr<TConvertisseurUnitesImp> TCibleRapport::CreerConvertisseur()
{
  return std::make_unique<TConvertisseurUnitesImp>(ghcEcran, nullptr);
}

// Leaves both pointers empty, which AjouterPageCible turns into an exception: a target that
// receives pages has to override this.
void TCibleRapport::CreerPage(std::unique_ptr<TMetafile>&, TCanevasPage&) {}
void TCibleRapport::ChargerParametres(bool& AFormatModifie) { AFormatModifie = false; }
void TCibleRapport::AppliquerParametres() {}
void TCibleRapport::SetOrientation(TPrinterOrientation) {}
void TCibleRapport::GenererApercu() { FRapport->GenererPages(); }
void TCibleRapport::LibererApercu() { FRapport->LibererPages(); }
bool TCibleRapport::EstNoirEtBlanc() { return false; }
bool TCibleRapport::EstLisibiliteNoirEtBlanc() { return false; }

void TCibleRapport::ActiverCourrier(bool AValeur)
{
  FPourCourrier = AValeur;
  if (EstPourCourrier()) AppliquerMargesCourrier();
}

// Puts the same non-printable margin on the four sides, 1.3 cm unless the report overrides it.
// MettreEnPage then uses it as a floor: on a mail page the larger of this margin and the page
// margin wins.
void TCibleRapport::AppliquerMargesCourrier()
{
  TOptionsCible* options = Options();
  if (!options) return;
  TMarges& marges = options->MargesNonImprimable();
  const double cm = FRapport->GetMargeCourrierEnCm();
  // The unit goes first, since the values that follow are in centimetres.
  marges.SetUnite(impCentimetre);
  marges.SetHaut(cm);
  marges.SetBas(cm);
  marges.SetGauche(cm);
  marges.SetDroite(cm);
}

// ---- TListeCibleRapport

TListeCibleRapport::TListeCibleRapport() = default;
TListeCibleRapport::~TListeCibleRapport() { Vider(); }

// Takes ownership of the target: it replaces the one held for that kind, and a target whose kind
// is out of range is destroyed at once.
void TListeCibleRapport::AjouterCible(TCibleRapport* ACible, TypeCibleRapport ATypeCible)
{
  const auto i = static_cast<std::size_t>(ATypeCible);
  if (i >= FListe.size())
  {
    if (ACible) DetruireObjet(ACible);
    return;
  }
  // The slot already holds this very object, and resetting it with itself would destroy the target
  // being added.
  if (FListe[i].get() == ACible) return;
  FListe[i].reset(ACible);
}

TCibleRapport* TListeCibleRapport::GetCibleRapport(TypeCibleRapport ATypeCible) const
{
  const auto i = static_cast<std::size_t>(ATypeCible);
  if (ATypeCible == impCibleAucune || i >= FListe.size()) return nullptr;
  return FListe[i].get();
}

void TListeCibleRapport::Vider()
{
  for (auto& c : FListe) c.reset();
}

// ---- TRapport: life cycle

TRapport::TRapport()
    : FBloc(std::make_unique<TBlocImpression>()),
      FReservationRectsNumeroPage(std::make_unique<TReservationRectsNumeroPage>()),
      FRepartiteurBloc(std::make_unique<TRepartiteurBloc>()),
      FListeCibles(std::make_unique<TListeCibleRapport>()),
      FOptions(std::make_unique<TOptionsRapport>())
{
  // Gives TImprimable::GetOrientation a valid answer before a first run has saved one.
  FSauvegardeOrientation = FOptions->Orientation();
}

TRapport::~TRapport()
{
  // Each printable unregisters itself; a subclass's data goes first.
  while (!FImprimables.empty())
  {
    TImprimable* imprimable = FImprimables.back();
    try
    {
      // Called while the object is still whole, so that the subclass's override runs. A failure is
      // logged and the destruction goes on.
      imprimable->LibererDonnees();
    }
    catch (...)
    {
      JournaliserExceptionCourante("Libération des données d'un imprimable");
    }
    DetruireObjet(imprimable);
    // Normally the printable has taken itself off the list. An entry that remained would make the
    // loop destroy the same object again, so it is removed here; the pointer is compared, not
    // followed.
    if (!FImprimables.empty() && FImprimables.back() == imprimable) FImprimables.pop_back();
  }
  ViderSourcesImprimable();
  LibererListesPages();
  LibererConvertisseurCourant();
  FCanvasTampon.reset();
  FMetafileTampon.reset();
}

// A printable registered twice is kept once; otherwise ImprimerSource would print it twice for the
// same source.
void TRapport::EnregistrerImprimable(TImprimable* AImprimable)
{
  if (std::find(FImprimables.begin(), FImprimables.end(), AImprimable) == FImprimables.end())
    FImprimables.push_back(AImprimable);
}

void TRapport::RetirerImprimable(TImprimable* AImprimable)
{
  FImprimables.erase(std::remove(FImprimables.begin(), FImprimables.end(), AImprimable), FImprimables.end());
  // Without this, CanevasCourant's users such as FinaliserPage would go on calling a destroyed
  // printable.
  if (FImprimableCourant == AImprimable) FImprimableCourant = nullptr;
}

TImprimable* TRapport::GetImprimable(std::int32_t ANum) const
{
  if (ANum < 0 || ANum >= NombreImprimables()) return nullptr;
  return FImprimables[static_cast<std::size_t>(ANum)];
}

// The report takes ownership: sources are destroyed by ViderSourcesImprimable or RemplacerSources.
// A null is ignored.
void TRapport::AjouterSourceImprimable(TSourceImprimable* ASource)
{
  if (ASource) FSourcesImprimable.push_back(ASource);
}

void TRapport::ViderSourcesImprimable()
{
  // Swapped out before anything is destroyed, so the report's list holds no dead pointer while the
  // destructors run.
  std::vector<TSourceImprimable*> sources;
  sources.swap(FSourcesImprimable);
  for (TSourceImprimable* s : sources) DetruireObjet(s);
}

void TRapport::SetProgression(IProgression* AProgression) { FProgression = AProgression; }

void TRapport::SetListeCibles(std::unique_ptr<TListeCibleRapport> AListe) { FListeCibles = std::move(AListe); }

void TRapport::SetCibleRapport(TCibleRapport* ACible, TypeCibleRapport AType)
{
  FCibleCourante = ACible;
  FTypeCibleCourante = AType;
}

// Outside generation the handle is read afresh at each call; during generation the stored one is
// returned, so that all the pages of a run are built for the same printer.
std::uintptr_t TRapport::GetPrinterHandle()
{
  if (!FGenerationEnCours) FPrinterHandle = TConvertisseurUnitesImp::GetPrinterHandle();
  return FPrinterHandle;
}

// The cutting buffer takes precedence over the last page: while it exists, the content, header and
// footer go into it and reach the page when it is copied. Null once the canvases have been
// released.
TCanvas* TRapport::CanevasCourant() const
{
  if (FCanvasTampon) return FCanvasTampon.get();
  return FListeCanevasPages.empty() ? nullptr : FListeCanevasPages.back();
}

TMetafile* TRapport::GetPageApercu(std::int32_t ANumero) const
{
  if (ANumero < 1 || ANumero > NumeroDernierePage()) return nullptr;
  return FListePages[static_cast<std::size_t>(ANumero - 1)];
}

// Numbers start at 1. After ValiderGenerationPage the list is empty and every number gives null,
// even though the pages themselves remain.
TCanvas* TRapport::GetCanvasApercu(std::int32_t ANumero) const
{
  if (ANumero < 1 || ANumero > static_cast<std::int32_t>(FListeCanevasPages.size())) return nullptr;
  return FListeCanevasPages[static_cast<std::size_t>(ANumero - 1)];
}

// ---- preview and output

void TRapport::LancerApercu()
{
  FEstApercu = true;
  FCibleCourante->GenererApercu();
  ValiderGenerationPage();
}

void TRapport::LibererApercu()
{
  FEstApercu = false;
  if (FCibleCourante)
    FCibleCourante->LibererApercu();
  else
    LibererPages();
}

// Closes the drawing phase: the pages stay and can be played, but there is no current canvas any
// more and nothing can be added to them.
void TRapport::ValiderGenerationPage()
{
  // Ending a painter ends the recording: the pictures become playable.
  FCanvasTampon.reset();
  FMetafileTampon.reset();
  for (TCanvas* c : FListeCanevasPages) delete c;
  FListeCanevasPages.clear();
}

// Canvases go before metafiles, because each one is still recording into the picture of its page.
void TRapport::LibererListesPages()
{
  for (TCanvas* c : FListeCanevasPages) delete c;
  FListeCanevasPages.clear();
  for (TMetafile* m : FListePages) delete m;
  FListePages.clear();
}

// The target's documents are cleared together with the pages, since they refer to them by number
// and AjouterPage would refuse the same numbers in the next run.
void TRapport::LibererPages()
{
  FCanvasTampon.reset();
  FMetafileTampon.reset();
  LibererListesPages();
  LibererConvertisseurCourant();
  if (FCibleCourante) FCibleCourante->RestaurerParametres();
  FImprimableCourant = nullptr;
  if (FCibleCourante) FCibleCourante->Documents()->Clear();
}

// Only of use once the pages have been registered, as both bounds are limited to the number of
// pages. The first page is set before the last: going from 1..2 to 3..5, the first drags the last
// along to 3, then the last is set to 5.
void TRapport::SetRangePage(std::int32_t APremierePage, std::int32_t ADernierePage)
{
  TListeDocuments* docs = FCibleCourante->Documents();
  docs->SetPremierePage(APremierePage);
  docs->SetDernierePage(ADernierePage);
}

void TRapport::GenererPages()
{
  try
  {
    FCibleCourante->AppliquerParametres();
    DefinirConvertisseurCourant(FCibleCourante->CreerConvertisseur());
    // Called for its effect: it stores the handle while FGenerationEnCours is still false, as the
    // flag set next freezes it.
    GetPrinterHandle();
    FGenerationEnCours = true;
    ConstruirePages(false);
    FGenerationEnCours = false;
  }
  catch (...)
  {
    // The flag has to fall on failure too, or GetPrinterHandle would keep returning the handle of
    // the failed run.
    FGenerationEnCours = false;
    LibererPages();
    LibererConvertisseurCourant();
    throw;
  }
}

// Asks each source that has a single recipient for the source of the next run. The list may hold
// nulls or the same object twice; RemplacerSources sorts that out. Sources without this interface
// contribute nothing and so do not outlive the run.
std::vector<TObject*> TRapport::CollecterSourcesSuivantes()
{
  std::vector<TObject*> suivantes;
  for (TSourceImprimable* s : FSourcesImprimable)
    if (auto unique = Supports<ISourceCourrierDestinataireUnique>(s))
      suivantes.push_back(unique->GetSourceSuivante());
  return suivantes;
}

// With sources A, B and C, where A hands back itself, B hands back D and C has no successor, the
// new list is A, D; B and C are destroyed.
void TRapport::RemplacerSources(const std::vector<TObject*>& ASources)
{
  // A source may hand itself back as the next run's: it is kept, not freed. Any other
  // object appears once in the new list, so that each is freed once.
  std::vector<TSourceImprimable*> suivantes;
  for (TObject* o : ASources)
  {
    try
    {
      // A null, which stands for no next source, drops out here, and so does a source already
      // taken.
      auto* source = dynamic_cast<TSourceImprimable*>(o);
      if (source && std::find(suivantes.begin(), suivantes.end(), source) == suivantes.end())
        suivantes.push_back(source);
    }
    catch (...)
    {
      JournaliserExceptionCourante("Reprise d'une source d'impression suivante");
    }
  }
  std::vector<TSourceImprimable*> anciennes;
  anciennes.swap(FSourcesImprimable);
  for (TSourceImprimable* s : anciennes)
    if (std::find(suivantes.begin(), suivantes.end(), s) == suivantes.end()) DetruireObjet(s);
  FSourcesImprimable = std::move(suivantes);
}

// Runs the target and moves on to the next sources. On success the pages are kept, so that they
// can be output again; an exception frees them and is passed on to the caller.
bool TRapport::Lancer()
{
  bool resultat = false;
  try
  {
    const std::vector<TObject*> suivantes = CollecterSourcesSuivantes();
    try
    {
      // Pages already built, by a preview for instance, are output as they are and not generated a
      // second time.
      if (FListePages.empty() && !MecanismeSansGeneration(FTypeCibleCourante))
      {
        GenererPages();
        ValiderGenerationPage();
      }
      resultat = FCibleCourante->Executer();
    }
    catch (...)
    {
      // The sources are replaced after a failure as well, so that a new attempt starts from the
      // same list as after a success.
      RemplacerSources(suivantes);
      throw;
    }
    RemplacerSources(suivantes);
    if (EstImpressionArchivee() && resultat)
    {
      if (FProgression)
      {
        TKVPatienceOptions o = FProgression->GetOptions();
        o.Inclure(KVPOChiffreProgression);
        FProgression->SetOptions(o);
        FProgression->SetTitre(LoadResString(ImpressionMecanisme_RS_CreationCourrierEnvoyes));
      }
      CreerArchives();
    }
  }
  catch (...)
  {
    LibererPages();
    throw;
  }
  return resultat;
}

// ---- archives

void TRapport::ArchiverLot(TLotArchive&) {}

bool TRapport::EstImpressionArchivee() { return false; }

// Writes each document of the run as its own PDF and hands them to ArchiverLot in batches. Pages
// are generated first when the target has no documents at all.
void TRapport::CreerArchives()
{
  TLotArchive lot;
  TListeDocuments* docs = FCibleCourante->Documents();
  if (FProgression) FProgression->SetValeurMax(docs->Count());
  if (docs->Count() == 0 && !MecanismeSansGeneration(FTypeCibleCourante))
  {
    GenererPages();
    ValiderGenerationPage();
  }
  std::int64_t total = 0;
  // Read after the generation above, which is what fills the documents in that case.
  const std::int32_t n = docs->Count();
  for (std::int32_t i = 0; i < n; ++i)
  {
    TDocument* doc = docs->GetValeur(i);
    TDocumentArchive element;
    element.Flux = GenererStreamPDFDocument(doc, true);
    total += element.Flux ? element.Flux->size() : 0;
    element.Destinataires = std::make_unique<TypeListeDestinatairesCourrier>(doc->Destinataires());
    lot.push_back(std::move(element));
    if (FProgression) FProgression->Avancer(1);
    // The test comes after the document is added, so a batch may pass the limit by one document.
    // With three of 60,000,000 bytes, the total after two is 120,000,000 and both are handed over;
    // the third goes alone because it is the last.
    if (total > MecanismeTailleMaxLotArchive || i == n - 1)
    {
      ArchiverLot(lot);
      lot.clear();
      total = 0;
    }
  }
  if (FCibleCourante->EstPourCourrier())
    if (auto courrier = Supports<ICibleCourrier>(FCibleCourante)) courrier->TerminerArchives(FProgression.get());
}

// Renders a single document into memory through a temporary PDF target on this same report. The
// caller receives the open buffer and owns it; a document that could not be produced gives an
// exception, not an empty buffer.
std::unique_ptr<QBuffer> TRapport::GenererStreamPDFDocument(TDocument* ADocument, bool APourArchivage)
{
  auto flux = std::make_unique<QBuffer>();
  flux->open(QIODevice::ReadWrite);
  TPossede<TCibleRapportGenerationPDF> cible(Nouveau<TCibleRapportGenerationPDF>(this));
  cible->ActiverCourrier(FCibleCourante->EstPourCourrier());
  TOptionsCiblePDF* options = cible->GetOptionsPDF();
  options->SetUnDocumentParRessource(FCibleCourante->Options()->UnDocumentParRessource());
  // Archives get fixed settings whatever the user chose. Otherwise the settings are copied from
  // the current PDF target, or from the PDF options of the mail target; any other target leaves
  // the defaults of the temporary one.
  if (APourArchivage)
  {
    options->SetPDFImprimable(true);
    options->SetPDFModifiable(false);
    options->SetPDFProtegeParMdp(false);
    options->SetInclurePolices(false);
  }
  else
  {
    const TOptionsCibleAvecProtectionPDF* source = nullptr;
    if (FTypeCibleCourante == impCiblePDF)
      source = dynamic_cast<const TOptionsCibleAvecProtectionPDF*>(FCibleCourante->Options());
    else if (FTypeCibleCourante == impCibleMail)
      if (auto mail = Supports<IOptionsPDFCibleMail>(FCibleCourante)) source = mail->GetOptionsPDF();
    if (source)
    {
      options->SetPDFImprimable(source->PDFImprimable());
      options->SetPDFModifiable(source->PDFModifiable());
      options->SetPDFProtegeParMdp(source->PDFProtegeParMdp());
      options->SetInclurePolices(source->InclurePolices());
      options->SetPDFMotDePasse(source->PDFMotDePasse());
      options->RenduImage().Assign(source->RenduImage());
    }
  }
  bool produit = false;
  try
  {
    cible->PreparerMoteurPDF(false);
    produit = cible->GenererDocumentPDF(ADocument, flux.get(), 0);
  }
  catch (...)
  {
    // The engine is released on both paths, here before the exception goes on and below after a
    // normal end.
    cible->LibererMoteurPDF();
    throw;
  }
  cible->LibererMoteurPDF();
  // An archive or an attachment built from a document that failed would stand for pages
  // that were never written.
  if (!produit)
    throw EExceptionImpression(LoadResString(ImpressionMecanisme_RS_DocumentPDFNonProduit),
                               {ADocument ? ADocument->Nom() : std::string()});
  // Writing left the position at the end; a reader would find nothing without this.
  flux->seek(0);
  return flux;
}

// ---- options

bool TRapport::LireOptions(TProprietes& AProprietes)
{
  FOptions->LireProps(*AProprietes.GetAvecException("OptionsRapport").EnProprietes());
  // Options are tied to the registration order: "Imprimable1" belongs to the first printable,
  // index 0. Registering printables in another order would give them each other's options.
  for (std::int32_t k = 1; k <= NombreImprimables(); ++k)
    GetImprimable(k - 1)->LireOptions(*AProprietes.GetAvecException("Imprimable" + std::to_string(k)).EnProprietes());
  return true;
}

// Unlike LireOptions, which lets exceptions through, a failure here is logged and reported as
// false; nodes added before it stay in AProprietes.
bool TRapport::EcrireOptions(TProprietes& AProprietes)
{
  try
  {
    auto* noeud = new TProprietes();
    AProprietes.Ajouter("OptionsRapport", TProprietes::TypeValeurProp(noeud));
    FOptions->EcrireProps(*noeud);
    for (std::int32_t k = 1; k <= NombreImprimables(); ++k)
    {
      auto* n = new TProprietes();
      AProprietes.Ajouter("Imprimable" + std::to_string(k), TProprietes::TypeValeurProp(n));
      GetImprimable(k - 1)->EcrireOptions(*n);
    }
    return true;
  }
  catch (...)
  {
    JournaliserExceptionCourante("Écriture des options d'impression");
    return false;
  }
}

double TRapport::GetMargeCourrierEnCm() { return 1.3; }

void TRapport::GetChampsIndividuCourrier(const TypeDestinataireImpressionCourrier&, TypeDestinataireCourrier& AChamps)
{
  AChamps = TypeDestinataireCourrier{};
}

// ---- progress

void TRapport::InitProgression(std::int32_t AMax)
{
  if (!FProgression) return;
  FProgression->SetValeur(0);
  FProgression->SetValeurMin(0);
  FProgression->SetValeurMax(AMax);
}

// This is where a user's interruption takes effect, as an exception that unwinds the run. A long
// task that does not call it cannot be stopped, and without a progress object no check takes
// place.
void TRapport::Progresser(std::int32_t AVariation)
{
  if (!FProgression) return;
  if (FProgression->EstInterrompu())
    throw EExceptionImpressionInterruption(LoadResString(ImpressionUtil_RS_InterruptionImpression));
  FProgression->Avancer(AVariation);
}

void TRapport::TitreInfoProgression(const std::string& ATitre)
{
  if (FProgression) FProgression->SetTitre(ATitre);
}

void TRapport::MasquerProgression()
{
  if (FProgression) FProgression->Masquer();
}

void TRapport::AfficherProgression()
{
  if (FProgression) FProgression->Afficher();
}

// ---- block flow

void TRapport::ReinitialiserPositionLibre()
{
  FPosBlocLibre = FOriginePage;
  FPosLigneLibreY = FOriginePage.Y;
  // -1 means that there is no position to go back to, so ReleaseBloc cannot rewind to a place on
  // the previous page.
  FAnciennePosLigneLibreY = -1;
}

// Places blocks from left to right, then on a new line under the tallest block so far. On an area
// of 1000 by 1000 with gutters of 10, blocks of 495 by 300 take x 0..495, then 505..1000; the
// third would end at 1505, so it starts a line at x 0, y 310. Null means that the area is full;
// the flow position is then unchanged and the caller opens a page.
TBlocImpression* TRapport::GetBloc(const TGouttieres* AGouttieres, const TSize& ATailleBloc, bool AForceAGauche)
{
  // One block at a time: each GetBloc that succeeds needs a ReleaseBloc before the next call.
  if (FBlocEstReserve) throw EExceptionImpression(LoadResString(ImpressionMecanisme_RS_BlocVerrouille));
  // Kept so that ReleaseBloc can give the place back when the block stays blank.
  FAnciennePosBlocLibre = FPosBlocLibre;
  FAnciennePosLigneLibreY = FPosLigneLibreY;
  const int gh = AGouttieres ? AGouttieres->HorizontalEnPixels() : 0;
  const int gv = AGouttieres ? AGouttieres->VerticalEnPixels() : 0;
  const int gauche = FOriginePage.X;
  const int haut = FOriginePage.Y;
  const int droite = gauche + FTaillePage.cx;
  const int bas = haut + FTaillePage.cy;

  int l = FPosBlocLibre.X;
  if (AGouttieres && l > gauche) l += gh;
  int t = FPosBlocLibre.Y;
  if (AGouttieres && t > haut) t += gv;
  int r = l + ATailleBloc.cx;
  int b = t + ATailleBloc.cy;
  if (AForceAGauche || r > droite || b > bas)
  {
    l = gauche;
    t = FPosLigneLibreY;
    if (AGouttieres && t > haut) t += gv;
    r = l + ATailleBloc.cx;
    b = t + ATailleBloc.cy;
    if (r > droite || b > bas)
    {
      FAnciennePosLigneLibreY = -1;
      return nullptr;
    }
    // Y is the top of the line without its gutter, because the next call on this line adds the
    // gutter again.
    FPosBlocLibre = TPoint{r, FPosLigneLibreY};
    FPosLigneLibreY = b;
  }
  else
  {
    FPosBlocLibre.X = r;
    FPosLigneLibreY = std::max(FPosLigneLibreY, b);
  }
  TCanvas* canvas = CanevasCourant();
  if (canvas) canvas->DefinirClip(TRect{});
  // The same object serves every call, so a block's rectangle and canvas are valid only until the
  // next GetBloc.
  FBloc->Reset(canvas, TRect{l, t, r, b});
  FBlocEstReserve = true;
  return FBloc.get();
}

// Frees the reservation and clears the caller's pointer, so a second call with that pointer does
// nothing. A blank block gives its place back if the position saved by GetBloc is still valid; in
// the other case the saved position is dropped.
void TRapport::ReleaseBloc(TBlocImpression*& ABloc, bool AEstResteVierge)
{
  if (!ABloc) return;
  FBlocEstReserve = false;
  if (AEstResteVierge && FAnciennePosLigneLibreY != -1)
  {
    FPosBlocLibre = FAnciennePosBlocLibre;
    FPosLigneLibreY = FAnciennePosLigneLibreY;
  }
  else
    FAnciennePosLigneLibreY = -1;
  ABloc = nullptr;
}

// Lets the next line start right below what was drawn and not below the full height of the block.
// It needs the block, so it has to run before ReleaseBloc clears the pointer.
void TRapport::AppliquerBlocAdaptatif(TBlocImpression* ABloc)
{
  if (ABloc) FPosLigneLibreY = ABloc->PremierPixelYLibre();
}

// Size of one block when ATaille is split into a regular grid with gutters between the blocks.
// Three columns in 1000 pixels with gutters of 10 give (1000 - 20) / 3 = 326, and the 2 pixels
// left over stay unused at the right. A count of zero or less gives an empty size.
TSize TRapport::DecoupageRegulier(std::int32_t ANbBlocsX, std::int32_t ANbBlocsY, const TGouttieres* AGouttieres,
                                  const TSize& ATaille)
{
  if (ANbBlocsX <= 0 || ANbBlocsY <= 0) return TSize{0, 0};
  const int gh = AGouttieres ? AGouttieres->HorizontalEnPixels() : 0;
  const int gv = AGouttieres ? AGouttieres->VerticalEnPixels() : 0;
  return TSize{(ATaille.cx - (ANbBlocsX - 1) * gh) / ANbBlocsX, (ATaille.cy - (ANbBlocsY - 1) * gv) / ANbBlocsY};
}

TSize TRapport::DecoupageRegulierDeLaPage(std::int32_t ANbBlocsX, std::int32_t ANbBlocsY,
                                          const TGouttieres* AGouttieres)
{
  return DecoupageRegulier(ANbBlocsX, ANbBlocsY, AGouttieres, FTaillePage);
}

// ---- pages

void TRapport::AjouterPageCible()
{
  std::unique_ptr<TMetafile> metafile;
  TCanevasPage canevas;
  FCibleCourante->CreerPage(metafile, canevas);
  // Both are tested before either is stored, so the two lists keep the same length and page n is
  // at index n - 1 in each. From then on the lists own the raw pointers.
  if (!metafile || !canevas) throw EExceptionImpression(LoadResString(ImpressionMecanisme_RS_PageNonCreee));
  FListePages.push_back(metafile.release());
  FListeCanevasPages.push_back(canevas.release());
}

void TRapport::NouvellePage(bool APremierePage)
{
  FPremierePage = APremierePage;
  bool orientationChangee = false;
  if (FImprimableCourant)
  {
    // A printable still flagged as in progress has not handled its first block yet, and
    // ImprimerSource has already dealt with the page before it. Later page changes of the same
    // printable finish the page here.
    if (!FListePages.empty() && !FImprimableCourant->EnCours()) FinaliserPage();
    const TPrinterOrientation o = FImprimableCourant->GetOrientation();
    orientationChangee = o != FOptions->Orientation();
    // Set on the options and the target before the page is created, so that CreerPage works with
    // the new orientation.
    FOptions->SetOrientation(o);
    FCibleCourante->SetOrientation(o);
  }
  AjouterPageCible();
  // Where the flow stood on the page being left, saved before the layout below resets it.
  // SupprimerDernierePage goes back there if the new page turns out blank.
  FDernierePagePosBlocLibre = FPosBlocLibre;
  FDernierePagePosLigneLibreY = FPosLigneLibreY;
  // The geometry is computed again only when the orientation changes or a printable starts; other
  // pages reuse the values kept for new pages.
  if (orientationChangee || (FImprimableCourant && FImprimableCourant->EnCours())) MettreEnPage();
  // The very first page is left out, because ImprimerSource initialises it itself after its own
  // call to MettreEnPage.
  if (NumeroDernierePage() > 1) InitialiserPage();
}

// Adds a page without layout or blocks. Header and footer are not drawn here; the page stays open
// for a later FinaliserPage.
void TRapport::NouvellePageBlanche()
{
  if (!FListePages.empty()) FinaliserPage();
  AjouterPageCible();
}

void TRapport::SupprimerDernierePage()
{
  if (FListePages.empty()) return;
  // A cutting buffer belongs to the page being removed.
  FCanvasTampon.reset();
  FMetafileTampon.reset();
  // The lengths differ once ValiderGenerationPage has released the canvases; then there is only a
  // picture to delete.
  if (FListeCanevasPages.size() == FListePages.size())
  {
    delete FListeCanevasPages.back();
    FListeCanevasPages.pop_back();
  }
  delete FListePages.back();
  FListePages.pop_back();
  // Resumes the flow where the previous page stopped, so that the next printable can carry on
  // there. -1 stands for no saved position.
  if (FDernierePagePosLigneLibreY != -1)
  {
    FPosBlocLibre = FDernierePagePosBlocLibre;
    FPosLigneLibreY = FDernierePagePosLigneLibreY;
  }
}

// ---- page set-up

void TRapport::MettreEnPage()
{
  TMargesHautEtBas& tailles = FOptions->TaillesEnteteEtPied();
  int hauteurEntete = FOptions->PoliceEntete().TailleSouhaiteeEnPixels(0);
  const int hauteurPied = FOptions->PolicePied().TailleSouhaiteeEnPixels(0);
  // Only the header is reduced to nothing when absent; a line of footer height is kept in all
  // cases.
  if (!FOptions->EnTetePagePresente()) hauteurEntete = 0;
  tailles.SetUnite(impPixel);
  tailles.SetHaut(hauteurEntete);
  tailles.SetBas(hauteurPied);

  TSize papier;
  FCibleCourante->GetTaillePapier(papier);
  const TConvertisseurUnitesImp* convertisseur = ConvertisseurCourant();
  // Whole millimetres, rounded down. ConstruirePages puts the former value back at the end of the
  // run.
  if (convertisseur)
    FTaillePapier = TSize{static_cast<int>(std::floor(convertisseur->PixelsEnMillimetresX(papier.cx))),
                          static_cast<int>(std::floor(convertisseur->PixelsEnMillimetresY(papier.cy)))};

  const TSize grille = FRepartiteurBloc->RepartirBlocs(FOptions->NbRepetitionsPourMassicotage(),
                                                       FOptions->Orientation() == poLandscape);
  // At least one cell each way, since the sizes below are divided by these counts. With two
  // columns, a sheet of 2000 pixels gives cells of 1000 and a left margin of 100 becomes 50.
  const int nx = std::max(1, grille.cx);
  const int ny = std::max(1, grille.cy);
  const TSize cellule{papier.cx / nx, papier.cy / ny};
  const TMarges& marges = FOptions->MargesPage();
  const int gauche = marges.GetValeurEnPixels(TMargesBase::GAUCHE) / nx;
  const int droite = marges.GetValeurEnPixels(TMargesBase::DROITE) / nx;
  const int haut = marges.GetValeurEnPixels(TMargesBase::HAUT) / ny;
  const int bas = marges.GetValeurEnPixels(TMargesBase::BAS) / ny;
  const TMarges& nonImprimable = FCibleCourante->Options()->MargesNonImprimable();
  const int nl = nonImprimable.GetValeurEnPixels(TMargesBase::GAUCHE);
  const int nt = nonImprimable.GetValeurEnPixels(TMargesBase::HAUT);
  const int nr = nonImprimable.GetValeurEnPixels(TMargesBase::DROITE);
  const int nb = nonImprimable.GetValeurEnPixels(TMargesBase::BAS);

  int largeur = cellule.cx - std::max(droite, nr);
  int hauteur = cellule.cy - std::max(bas, nb);
  TPoint origine;
  // For mail, coordinates start at the paper's edge; otherwise they start at the edge of the
  // printable area, so the non-printable margin is taken off the origin. With a left margin of 100
  // and 40 not printable, the origin is 100 for mail and 60 otherwise, and the width loses 100 on
  // the left in both cases.
  if (FCibleCourante->EstPourCourrier())
  {
    origine = TPoint{std::max(0, std::max(gauche, nl)), std::max(0, std::max(haut, nt))};
    largeur -= origine.X;
    hauteur -= origine.Y;
    FTaillePage = TSize{largeur, hauteur};
  }
  else
  {
    origine = TPoint{std::max(0, gauche - nl), std::max(0, haut - nt)};
    largeur -= origine.X + nl;
    hauteur -= origine.Y + nt;
    FTaillePage = TSize{std::min(FTaillePage.cx, largeur), std::min(FTaillePage.cy, hauteur)};
  }

  // Dropped before CanevasCourant is asked, so that the measures below are made on the page
  // itself. InitialiserPage creates a new buffer if one is needed.
  FCanvasTampon.reset();
  FMetafileTampon.reset();

  // Height of one notice line, at the footer's smallest size.
  TCanvas* canvas = CanevasCourant();
  std::unique_ptr<TCanvas> mesure;
  if (!canvas)
  {
    mesure = std::make_unique<TCanvas>(TSansSupport{});
    canvas = mesure.get();
  }
  int taille = FOptions->PolicePied().TailleMinEnPixels();
  // Falls back on the smallest unit the converter knows here, and max(1, ...) below keeps a zero
  // or negative size from reaching the font.
  if (taille <= 0 && convertisseur) taille = convertisseur->PicasEnPixelsY(1);
  canvas->Font().SetHeight(-std::max(1, taille));
  const int hauteurNotice = canvas->TextHeight("Ag");

  FHauteurPiedDePagePersonnalise = 0;
  if (FImprimableCourant)
    FHauteurPiedDePagePersonnalise = FImprimableCourant->HauteurPiedPersonnalise(*canvas, origine.X + largeur);
  const int l = FOptions->PolicePied().TailleSouhaiteeEnPixels(0);
  const int n = static_cast<int>(FOptions->Pied().size());
  // Adds up the notice, the footer lines, the custom footer and the margin above them, with one
  // footer line as the minimum. With lines of 20, a notice of 12, three lines, a custom footer of
  // 50 and a margin of 10, the height is 12 + 60 + 50 + 10 = 132.
  FHauteurReelPiedPage = std::max(hauteurPied, hauteurNotice * (FOptions->AvecCopyright() ? 1 : 0) +
                                                   l * n * (FOptions->AvecPied() ? 1 : 0) + FHauteurPiedDePagePersonnalise +
                                                   FOptions->MargePiedPage().GetValeurEnPixels(TMargesBase::HAUT));

  // The origin is now the top of the body: the header is drawn just above it and the footer just
  // below FTaillePage. ImprimerEntete and ImprimerPied derive their rectangles from this.
  origine.Y += hauteurEntete;
  FTaillePage.cy -= hauteurEntete + FHauteurReelPiedPage;
  FOriginePage = origine;
  // Reference copies, because a printable's page header may reduce the origin and size for a
  // single page.
  FOriginePourNouvellePage = FOriginePage;
  FTaillePourNouvellePage = FTaillePage;
  ReinitialiserPositionLibre();
}

void TRapport::InitialiserPage()
{
  // With several copies per sheet the page is drawn once into a buffer, which
  // ReproduirePourMassicotage replays into each cell.
  if (FOptions->NbRepetitionsPourMassicotage() > 1)
  {
    FCanvasTampon.reset();
    FMetafileTampon.reset();
    FCibleCourante->CreerPage(FMetafileTampon, FCanvasTampon);
  }
  FOriginePage = FOriginePourNouvellePage;
  FTaillePage = FTaillePourNouvellePage;
  ReinitialiserPositionLibre();
  if (!FImprimableCourant) return;
  // The whole area is lent to the printable's page header. It receives the origin and size by
  // reference and may reduce them, so the free position is set again afterwards, below the header.
  TBlocImpression* bloc = GetBloc(nullptr, FTaillePage, false);
  FImprimableCourant->ActualiserModeles();
  FImprimableCourant->DebutPage();
  if (bloc) FImprimableCourant->ImprimerEntetePage(bloc, FOriginePage, FTaillePage);
  ReleaseBloc(bloc, false);
  ReinitialiserPositionLibre();
}

// Closes the current page. TerminerPage has to come first: the page number in the header is the
// number of pages registered so far, this one included.
void TRapport::FinaliserPage()
{
  FCibleCourante->TerminerPage(NumeroDernierePage());
  TCanvas* canvas = CanevasCourant();
  if (!canvas) return;
  {
    TFontSauvegarde police(canvas->Font());
    // Header and footer are placed around the full body, not around the part that the printable's
    // page header left.
    FOriginePage = FOriginePourNouvellePage;
    FTaillePage = FTaillePourNouvellePage;
    if (FOptions->EnTetePagePresente()) ImprimerEntete();
    ImprimerPied();
    ImprimerBandeauDemo();
  }
  // Comes after header and footer so that every copy carries them. It also releases the buffer,
  // which is why the canvas is asked for again below.
  ReproduirePourMassicotage();
  if (FOptions->DebugRectCanvas())
  {
    TCanvas* page = CanevasCourant();
    const TPen pen = page->Pen();
    const TBrush brush = page->Brush();
    page->Pen() = TPen{MecanismeRouge, 5, psSolid};
    page->Brush().Style = bsClear;
    const TSize t = FListePages.back()->TaillePixels();
    const TRect clip = page->ClipRect();
    page->Rectangle(clip.IsEmpty() ? TRect{0, 0, t.cx, t.cy} : clip);
    page->Pen() = pen;
    page->Brush() = brush;
  }
}

std::string TRapport::TexteEnteteDroite() const
{
  std::string date;
  if (FOptions->AvecDate()) date = QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm").toStdString();
  std::string page;
  if (FOptions->AvecPage())
  {
    TListeDocuments* docs = FCibleCourante->Documents();
    // The number is a page count that already includes the page being finished: that of the last
    // document when each has its own output, otherwise that of the single document.
    const int n = FCibleCourante->Options()->UnDocumentParRessource() ? docs->NombrePagesDocumentCourant()
                                                                      : docs->DocumentUnique().Pages().Count();
    page = LoadResString(ChainesImpression_RS_Page) + " " + std::to_string(n);
  }
  std::string base;
  if (FOptions->AvecBase()) base = FOptions->NomBase();
  std::string texte = date;
  // Empty parts leave no separator behind: without a date, page 3 of base X gives "Page 3 - X".
  for (const std::string* s : {&page, &base})
    if (!s->empty()) texte = texte.empty() ? *s : texte + " - " + *s;
  return texte;
}

void TRapport::ImprimerEntete()
{
  TCanvas& canvas = *CanevasCourant();
  const TPoliceImpression& police = FOptions->PoliceEntete();
  // An empty name or a size of zero leaves the canvas font as it is.
  if (!police.Nom().empty()) canvas.Font().SetName(police.Nom());
  if (police.TailleSouhaitee() > 0) canvas.Font().SetHeight(-std::max(1, police.TailleSouhaiteeEnPixels(0)));
  const std::string droite = TexteEnteteDroite();
  const std::string gauche = FOptions->AvecNomEtab() ? FOptions->EnteteGauche() : std::string();
  const int hauteur = FOptions->TaillesEnteteEtPied().HautEnPixels();
  const TRect rect{FOriginePage.X, FOriginePage.Y - hauteur, FOriginePage.X + FTaillePage.cx, FOriginePage.Y};
  if (FOptions->DebugTrace()) TTraceDebug::TraceZone(canvas, rect, MecanismeBleu, "debug entete");
  TDessinImp::EcrireTextesDroiteEtGaucheAjustes(canvas, rect, droite, gauche, police.TailleMinEnPixels(), taAlignTop);
}

void TRapport::ImprimerPied()
{
  TCanvas& canvas = *CanevasCourant();
  // Bottom of the footer band; everything below is stacked upwards from it.
  const int y = FOriginePage.Y + FTaillePage.cy + FHauteurReelPiedPage;
  const TPoliceImpression& police = FOptions->PolicePied();
  canvas.Font().SetName(police.Nom());
  const TConvertisseurUnitesImp* convertisseur = ConvertisseurCourant();
  // The text uses the smallest footer size, while the spacing of the lines further down uses the
  // desired size.
  const int points = std::max(1, police.TailleMin());
  canvas.Font().SetHeight(-std::max(1, convertisseur ? convertisseur->PicasEnPixelsY(points) : points));
  canvas.Font().SetColor(clBlack);
  canvas.Font().SetStyle(0);
  if (FOptions->DebugTrace())
    RectanglePointille(canvas, FOriginePage.X, y - FHauteurReelPiedPage, FOriginePage.X + FTaillePage.cx, y,
                       MecanismeVertClair);
  const bool avecPiedImprimable = FImprimableCourant ? FImprimableCourant->AvecPiedDePage() : true;
  // The temporary version prints the footer whatever the printable and the options say. This
  // return also covers the custom footer drawn after the lines.
  if (!FOptions->VersionTemporaireOrigineClientServeur() && !(avecPiedImprimable && FOptions->AvecPied())) return;
  const int l = police.TailleSouhaiteeEnPixels(0);
  const std::vector<std::string>& lignes = FOptions->Pied();
  const int n = static_cast<int>(lignes.size());
  for (int k = 0; k < n; ++k)
  {
    // With y = 1000, three lines of 20 occupy 940..960, 960..980 and 980..1000. The custom footer
    // then ends at 1000 - 60 = 940.
    const int basBande = y - (n - 1 - k) * l;
    TDessinImp::EcrireTexte(canvas, TRect{FOriginePage.X, basBande - l, FOriginePage.X + FTaillePage.cx, basBande},
                            lignes[static_cast<std::size_t>(k)], taLeftJustify, taVerticalCenter, true, ".");
  }
  if (FHauteurPiedDePagePersonnalise > 0 && FImprimableCourant)
  {
    const int bas = y - n * l;
    FImprimableCourant->DessinerPiedPersonnalise(
        canvas, TRect{FOriginePage.X, bas - FHauteurPiedDePagePersonnalise, FOriginePage.X + FTaillePage.cx, bas});
  }
}

// Writes the demo text along the diagonal of the body, from the lower left to the upper right
// corner, and then restores the font. Nothing is drawn for an empty text or an empty area.
void TRapport::ImprimerBandeauDemo()
{
  const std::string& texte = FOptions->BandeauDemo();
  if (texte.empty()) return;
  TCanvas& canvas = *CanevasCourant();
  const int w = FTaillePage.cx;
  const int h = FTaillePage.cy;
  if (w <= 0 || h <= 0) return;
  TFont& font = canvas.Font();
  const std::int32_t hauteurAvant = font.Height();
  const TFontStyles styleAvant = font.Style();
  const TColor couleurAvant = font.Color();
  int hauteur = std::max(1, std::abs(hauteurAvant));
  font.SetStyle(0);
  const int diagonale = static_cast<int>(std::floor(std::hypot(static_cast<double>(w), static_cast<double>(h))));
  for (;;)
  {
    font.SetHeight(-hauteur);
    // Grows the text by steps of 10 until it fills the diagonal, less four text heights. The
    // height itself counts in the sum, so the loop ends even for a text without width.
    if (canvas.TextWidth(texte) + 4 * hauteur >= diagonale) break;
    hauteur += 10;
  }
  // For a body of 300 by 400 the diagonal is 500 and the angle 53 degrees. It is negated for the
  // painter, whose positive angles turn clockwise.
  const double angle = std::round(std::atan2(static_cast<double>(h), static_cast<double>(w)) * 180.0 / M_PI);
  const QFont qfont = font.EnQFont();
  QPainter& p = canvas.Peintre();
  p.save();
  p.setFont(qfont);
  p.setPen(EnQColor(clBlack));
  p.setBackgroundMode(Qt::TransparentMode);
  p.translate(FOriginePage.X, FOriginePage.Y + h - hauteur);
  p.rotate(-angle);
  // drawText places the baseline, so the ascent moves the top of the text to the pivot.
  p.drawText(0, QFontMetrics(qfont).ascent(), QString::fromStdString(texte));
  p.restore();
  font.SetHeight(hauteurAvant);
  font.SetStyle(styleAvant);
  font.SetColor(couleurAvant);
}

void TRapport::ReproduirePourMassicotage()
{
  if (!FMetafileTampon) return;
  // The copies are spread over the printable area of the sheet, not over the body of one page.
  // InitialiserPage restores origin and size for the next page.
  FTaillePage = FCibleCourante->GetTaillePageImprimable();
  const TSize grille = FRepartiteurBloc->RepartirBlocs(FOptions->NbRepetitionsPourMassicotage(),
                                                       FOptions->Orientation() == poLandscape);
  const TSize bloc{FTaillePage.cx / std::max(1, grille.cx), FTaillePage.cy / std::max(1, grille.cy)};
  FOriginePage = TPoint{0, 0};
  ReinitialiserPositionLibre();
  // Ending the buffer's canvas ends its recording.
  FCanvasTampon.reset();
  const std::unique_ptr<TMetafile> tampon = std::move(FMetafileTampon);
  TCanvas* page = CanevasCourant();
  // A zero size has to stop here: GetBloc would go on finding room for an empty block and the loop
  // below would not end.
  if (!page || bloc.cx <= 0 || bloc.cy <= 0) return;
  // GetBloc serves as the grid walker: on a sheet of 2000 by 2800 split 2 by 2, it gives four
  // blocks of 1000 by 1400, then null.
  while (TBlocImpression* b = GetBloc(nullptr, bloc, false))
  {
    tampon->Jouer(page->Peintre(), TPoint{b->Rect().Left, b->Rect().Top});
    ReleaseBloc(b, false);
  }
}

// Draws the numbers after the whole layout, as the page total of a document is known only then. It
// writes on the canvases of earlier pages, which must still be open.
void TRapport::ImprimerNumerosPages()
{
  const TReservationRectsNumeroPage& reservations = *FReservationRectsNumeroPage;
  if (reservations.Count() == 0) return;
  TListeDocuments* docs = FCibleCourante->Documents();
  for (std::int32_t d = 0; d < docs->Count(); ++d)
  {
    const TDocument* doc = docs->GetValeur(d);
    const std::int32_t total = doc->Pages().Count();
    for (std::int32_t i = 1; i <= total; ++i)
    {
      // Turns the position in the document into the page number of the run: for a document made of
      // pages 4 and 5, page 4 is marked "1/2".
      const std::int32_t numero = doc->Pages().GetPage(i - 1).NumeroPage();
      const TRect r = reservations.GetRectPageNumero(numero);
      TCanvas* canvas = GetCanvasApercu(numero);
      // A document of one page gets no number unless the reservations ask for it, and pages
      // without a reserved rectangle are passed over.
      if (!(total > 1 || reservations.AvecPageDeDocumentUnique()) || !canvas || r.IsEmpty()) continue;
      TFontSauvegarde police(canvas->Font());
      canvas->Font().SetName(reservations.Police().Nom());
      canvas->Font().SetHeight(-std::max(1, reservations.Police().TailleSouhaiteeEnPixels(0)));
      canvas->Font().SetStyle(reservations.Style());
      std::string texte = reservations.AvecPageTotale() ? std::to_string(i) + "/" + std::to_string(total)
                                                       : std::to_string(i);
      if (reservations.LibellePage()) texte = TReservationRectsNumeroPage::StrPage() + " " + texte;
      TDessinImp::EcrireTexteAjuste(*canvas, r, texte, 1, reservations.Alignment(), taVerticalCenter, false, "");
      if (FOptions->DebugTrace()) TTraceDebug::TraceZone(*canvas, r, MecanismeVert, "debug no page");
    }
  }
}

// ---- page building

void TRapport::ConstruirePages(bool ALayoutSeul)
{
  // Layout only: one page is created and measured with the first printable, but no source is
  // printed and no page is finished.
  if (ALayoutSeul)
  {
    // Measures on the current canvas: without a page yet, the notice line is measured
    // on the font alone.
    if (!FImprimables.empty())
    {
      FImprimableCourant = FImprimables.front();
      if (FImprimableCourant->ModelesAChanger()) FImprimableCourant->ChargerModeles();
    }
    MettreEnPage();
    NouvellePage(true);
    FImprimableCourant = nullptr;
    return;
  }

  // Emptied before the layout and again after the numbers are drawn, so that no reservation
  // carries over to another run.
  FReservationRectsNumeroPage->Vider();
  // Saved before any page is made, because NouvellePage overwrites the orientation in the options.
  // It is put back on success and on failure.
  FSauvegardeOrientation = FOptions->Orientation();
  const TSize taillePapier = FTaillePapier;
  TEtatMiseEnPage etat;
  bool imprime = false;
  try
  {
    if (FSourcesImprimable.empty())
      imprime = ImprimerSource(nullptr, etat);
    else
    {
      // Copied: a printable may not change the sources, but the loop must not care.
      const std::vector<TSourceImprimable*> sources = FSourcesImprimable;
      for (TSourceImprimable* source : sources)
      {
        // Caught per source, so that the next ones are still printed. The block has to be
        // released, or the next GetBloc would find it reserved and throw.
        try
        {
          // Every source is laid out, whatever the ones before it printed.
          if (ImprimerSource(source, etat)) imprime = true;
        }
        catch (const EAbortImpressionSource&)
        {
          // The rest of this source is skipped; what it drew stays.
          ReleaseBloc(etat.Bloc, false);
        }
      }
    }
    ReleaseBloc(etat.Bloc, false);
  }
  catch (...)
  {
    ReleaseBloc(etat.Bloc, false);
    FOptions->SetOrientation(FSauvegardeOrientation);
    FTaillePapier = taillePapier;
    throw;
  }
  FOptions->SetOrientation(FSauvegardeOrientation);
  FTaillePapier = taillePapier;

  // Pages may exist at this point without any printed block; the exception makes GenererPages free
  // them.
  if (!imprime) throw EExceptionImpressionAucuneDonnee();
  // The last page is finished here because no further page will do it. It is left out when
  // ImprimerSource removed the page after it, as the remaining one is finished already, or when it
  // is still blank.
  if (!FListePages.empty() && !etat.S && (!etat.Q || etat.P)) FinaliserPage();
  ImprimerNumerosPages();
  FReservationRectsNumeroPage->Vider();
}

// Runs one source through the printables in registration order and tells whether a block was
// printed. E passes the state on to the next printable and source: P, the last block drew
// something; Q, the page has no printed block yet; R, the block is for renvois; S, the last page
// was blank and has been removed.
bool TRapport::ImprimerSource(TSourceImprimable* ASource, TEtatMiseEnPage& E)
{
  bool resultat = false;
  for (std::size_t i = 0; i < FImprimables.size(); ++i)
  {
    TImprimable* imprimable = FImprimables[i];
    // Has to precede the change of FImprimableCourant, since the page is registered and its footer
    // drawn for the printable that filled it. After a removed page, the one that remains has been
    // finished already.
    if (!FListePages.empty() && !E.S) FinaliserPage();
    FImprimableCourant = imprimable;
    imprimable->SetSourceCourante(ASource);
    if (!imprimable->AccepteSource(ASource)) continue;
    imprimable->Demarrer();
    // Stays set until the first block has been handled; NouvellePage reads it to lay the page out
    // again and not to finish the previous one twice.
    imprimable->SetEnCours(true);
    try
    {
      const auto sautDePage = [&] {
        // The block has to be free before NouvellePage, whose InitialiserPage reserves one for the
        // page header.
        ReleaseBloc(E.Bloc, false);
        E.P = false;
        E.Q = true;
        E.R = false;
        NouvellePage(true);
      };
      // Decides where the printable starts. Without a source each printable opens a page; with
      // one, only the first printable does, if the source asks for a page break. Otherwise it goes
      // on after the previous block, unless that page is in use and has another orientation.
      if (FListePages.empty())
      {
        NouvellePage(true);
        MettreEnPage();
        InitialiserPage();
      }
      else if (!ASource || (ASource->SautDePage() && i == 0))
        sautDePage();
      else if (!E.Q && imprimable->GetOrientation() != FOptions->Orientation())
        sautDePage();
      if (i == 0 && ASource) ASource->SetPaysage(imprimable->GetOrientation() == poLandscape);

      const TGouttieres* gouttieres = imprimable->Options() ? &imprimable->Options()->GouttieresBlocs() : nullptr;
      while (imprimable->ResteAImprimer())
      {
        TypeOptionsBloc options;
        TSize taille = imprimable->GetTailleBloc(E.Q, E.R, options);
        // The printable wants this item left out: Avancer moves past it without using any space,
        // and without that call the loop would meet the same item again.
        if (options.Contient(obSauter) && !E.R && !imprimable->EstTermine())
        {
          E.P = false;
          imprimable->Avancer();
          continue;
        }
        const auto pageSuivante = [&] {
          ReleaseBloc(E.Bloc, false);
          NouvellePage(false);
          E.Q = true;
          E.R = imprimable->DoitImprimerRenvois();
          // The size is asked for again because the page area, and whether renvois are due, may
          // have changed with the page.
          taille = imprimable->GetTailleBloc(E.Q, E.R, options);
          E.Bloc = GetBloc(gouttieres, taille, options.Contient(obDebutDeLigne));
        };
        E.Bloc = GetBloc(gouttieres, taille, options.Contient(obDebutDeLigne));
        if (imprimable->EstTermine() && E.Q && imprimable->DoitImprimerRenvois())
        {
          // Released as blank to rewind the flow, so that the renvois take the very place of the
          // data block.
          ReleaseBloc(E.Bloc, true);
          E.R = true;
          taille = imprimable->GetTailleBloc(E.Q, E.R, options);
          E.Bloc = GetBloc(gouttieres, taille, options.Contient(obDebutDeLigne));
        }
        else if (!E.Q && (!E.Bloc || options.Contient(obSautDePage)))
          pageSuivante();
        if (!E.Bloc)
        {
          // Larger than the page area: the whole area.
          taille = DecoupageRegulierDeLaPage(1, 1, gouttieres);
          E.Bloc = GetBloc(gouttieres, taille, false);
        }
        if (E.Bloc && E.Bloc->Canvas() && imprimable->Options())
        {
          E.Bloc->Canvas()->Font().SetName(imprimable->Options()->Police().Nom());
        }
        // Applies only when minimum height is the sole option. If the content needs 200 pixels and
        // the block has 120, it moves to a new page; on a page without any block it stays, since a
        // new page would offer no more room.
        if (E.Bloc && options == TypeOptionsBloc{obHauteurMinimale} && !E.Q &&
            imprimable->HauteurMinimale(E.Bloc) > E.Bloc->Rect().Height())
          pageSuivante();
        if (!E.Bloc) continue;

        if (E.R)
        {
          imprimable->ImprimerRenvois(E.Bloc, !(imprimable->Options() && imprimable->Options()->EstRenvoisParBloc()));
          E.P = true;
        }
        else if (imprimable->EstTermine())
          E.P = true;
        else
        {
          try
          {
            E.P = imprimable->Imprimer(E.Bloc, E.Q);
          }
          catch (const EExceptionImpressionErreur&)
          {
            // A faulty block counts as blank; the layout goes on.
            E.P = false;
          }
          // Also reached after a faulty block, so the layout passes over the item and does not try
          // it again.
          imprimable->Avancer();
        }
        // From now on NouvellePage finishes the page itself and keeps the geometry unless the
        // orientation changes.
        imprimable->SetEnCours(false);
        if (E.P)
        {
          resultat = true;
          E.Q = false;
          // Blocks of fixed height keep their full height even when the content is shorter.
          if (!options.Contient(obHauteurFixe)) AppliquerBlocAdaptatif(E.Bloc);
          ReleaseBloc(E.Bloc, false);
        }
        else
          ReleaseBloc(E.Bloc, true);
      }
      // The last block was blank and nothing else is on the page: it was opened for nothing and is
      // removed.
      E.S = !E.P && E.Q;
      if (E.S)
      {
        SupprimerDernierePage();
        ReleaseBloc(E.Bloc, false);
        E.P = true;
        // The previous page, now last again, holds printed blocks. If no page is left, Q stays
        // true and the next printable starts over with a first page.
        if (!FListePages.empty()) E.Q = false;
      }
    }
    catch (...)
    {
      // Demarrer is always matched by Terminer, also when the exception only ends this source and
      // the run goes on.
      imprimable->SetEnCours(false);
      imprimable->Terminer();
      throw;
    }
    imprimable->SetEnCours(false);
    imprimable->Terminer();
  }
  // Duplex printing of several sources as one document: an odd page count is made even, so that a
  // source opening a new page begins on the front of a sheet. After three pages, page 4 is left
  // blank and the next source starts on page 5.
  if (FCibleCourante->Options() && !FCibleCourante->Options()->UnDocumentParRessource() &&
      FOptions->GestionRectoVerso() && FSourcesImprimable.size() > 1 && NumeroDernierePage() % 2 == 1)
    NouvellePageBlanche();
  return resultat;
}
