// The report engine. A report (TRapport) lays its printables (TImprimable) out, source
// after source (TSourceImprimable), in blocks allocated on pages in reading order, and
// records each page once as a metafile: a QPicture drawn in the current target's device
// pixels, its paper size kept beside it. The preview plays the metafiles scaled; the
// targets (TCibleRapport) play them 1:1 on their device. Everything runs on the GUI
// thread, one generation at a time per process (the shared unit converter is global).
//
// Ownership: the report frees its printables, its sources, its pages and its own target
// table; targets a caller keeps in its own TListeCibleRapport are freed by that table.
// Printables, sources and targets are interfaced objects created without reference
// counting (Nouveau<T>(false-counting constructors)); their owners destroy them.
#pragma once

#include <QPicture>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/reports/I_ModeleEntetePied.h"
#include "console/ui/draw/KVDrawTypes.h"
#include "framework/core/ObjetInterfacable.h"
#include "framework/core/ResourceStrings.h"
#include "framework/core/TypeInfo.h"
#include "platform/gui/Geometrie.h"
#include "platform/gui/Graphiques.h"

class QBuffer;
class QPainter;
class QRectF;
class IProgression;
class TProprietes;
class TConvertisseurUnitesImp;
class TBlocImpression;
class TRepartiteurBloc;
class TReservationRectsNumeroPage;
class TListeDocuments;
class TDocument;
class TOptionsRapport;
class TOptionsImprimable;
class TOptionsCible;
class TOptionsCibleAvecProtectionPDF;
class TGouttieres;
class TRapport;
class TCibleRapport;
struct TypeDestinataireImpressionCourrier;
struct TypeDestinataireCourrier;
template <class T>
struct TypeListe;
using TypeListeDestinatairesCourrier = TypeListe<TypeDestinataireImpressionCourrier>;

// Declared with the print options.
enum TypeCibleRapport : std::uint8_t;
enum TPrinterOrientation : std::uint8_t;

KV_RESOURCESTRING(ImpressionMecanisme_RS_CreationCourrierEnvoyes, "Création des archives...")
KV_RESOURCESTRING(ImpressionMecanisme_RS_BlocVerrouille, "Bloc verrouillé demandé pour impression")
KV_RESOURCESTRING(ImpressionMecanisme_RS_PageNonCreee, "La cible n'a pas créé de page")
KV_RESOURCESTRING(ImpressionMecanisme_RS_DocumentPDFNonProduit, "Le document PDF « %s » n'a pas pu être produit")

// What a printable asks of the block it is given with its size.
KV_ENUM(TypeOptionBloc, std::uint8_t, obSautDePage, obDebutDeLigne, obHauteurFixe, obHauteurMinimale, obLibre4,
        obLibre5, obSauter)
using TypeOptionsBloc = TEnsemble<TypeOptionBloc>;

class TMetafile;
// A recording canvas: a canvas drawing on a metafile's picture. Destroying it ends the
// recording.
using TCanevasPage = std::unique_ptr<TCanvas>;

// One recorded page: the drawing in device pixels of the target that made it, the page
// size in those pixels and the paper size in hundredths of a millimetre.
class TMetafile
{
public:
  TMetafile(const TSize& ATaillePixels, const TSize& ATailleCentiemesMM);
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  QPicture& Picture() { return FPicture; }
  const QPicture& Picture() const { return FPicture; }
  TSize TaillePixels() const { return FTaillePixels; }
  TSize TailleCentiemesMM() const { return FTailleCentiemesMM; }
  void SetTaillePixels(const TSize& ATaille) { FTaillePixels = ATaille; }
  void SetTailleCentiemesMM(const TSize& ATaille) { FTailleCentiemesMM = ATaille; }

  // A canvas recording into the picture (one at a time).
  TCanevasPage CreerCanevas();
  // Plays the page at its device pixels, 1:1, its top-left corner at APosition (a page
  // recorded at 600 dpi onto a 600 dpi QPdfWriter or QPrinter). QPicture alone would scale
  // by the ratio of the device's resolution to its own (96 dpi): that is undone here. The
  // recording canvas must have ended.
  void Jouer(QPainter& APainter, const TPoint& APosition = {}) const;
  // Plays the whole page scaled onto ACible (preview, thumbnails), whatever the device.
  void Dessiner(QPainter& APainter, const QRectF& ACible) const;

private:
  QPicture FPicture;
  TSize FTaillePixels;
  TSize FTailleCentiemesMM;
};

// Offered by a source with one mail recipient.
class ISourceCourrierDestinataireUnique : public virtual IInterface
{
public:
  KV_INTERFACE("{73F08592-4621-4711-9FDF-5F9F83142054}")
  virtual void GetDestinataire(TypeDestinataireImpressionCourrier& ADestinataire) = 0;
  // The source to print on the next run (nullptr: none); the report takes it over.
  virtual class TSourceImprimable* GetSourceSuivante() = 0;
};

// Offered by a source with several mail recipients.
class ISourceCourrierDestinataires : public virtual IInterface
{
public:
  KV_INTERFACE("{7CF0A12C-7956-4415-A978-D69937529071}")
  virtual void GetDestinataires(TypeListeDestinatairesCourrier& ADestinataires) = 0;
};

// Offered by the e-mail target: the PDF options of its attachments.
class IOptionsPDFCibleMail : public virtual IInterface
{
public:
  KV_INTERFACE("{6A349EF7-888B-49B8-B25B-6A3A0102F92F}")
  virtual TOptionsCibleAvecProtectionPDF* GetOptionsPDF() = 0;
};

// Implemented by the postal-mail target; the engine hands it the progress at the end
// of the archives.
class ICibleCourrier : public virtual IInterface
{
public:
  KV_INTERFACE("{EC70A67B-A4C2-44F3-AD1E-E60D2E8C335C}")
  virtual void TerminerArchives(IProgression* AProgression) = 0;
  virtual bool EstEnvoiPossible() = 0;
};

// A thing printed for: one recipient, one resource.
class TSourceImprimable : public TObjetInterfacable
{
  KV_CLASSE(TSourceImprimable, TObjetInterfacable)
  TSourceImprimable();

  // The source starts on a new page (true at creation).
  bool SautDePage() const { return FSautDePage; }
  void SetSautDePage(bool AValeur) { FSautDePage = AValeur; }
  // Set by the engine when the first printable of the source is landscape.
  bool Paysage() const { return FPaysage; }
  void SetPaysage(bool AValeur) { FPaysage = AValeur; }

private:
  bool FSautDePage = true;
  bool FPaysage = false;
};

// One PDF document of an archive batch with its recipients.
struct TDocumentArchive
{
  std::unique_ptr<QBuffer> Flux;
  std::unique_ptr<TypeListeDestinatairesCourrier> Destinataires;

  TDocumentArchive();
  TDocumentArchive(TDocumentArchive&&) noexcept;
  TDocumentArchive& operator=(TDocumentArchive&&) noexcept;
  ~TDocumentArchive();
};
using TLotArchive = std::vector<TDocumentArchive>;

// Something a screen prints; subclassed by the screen. It registers itself in its
// report at creation and unregisters at destruction. A subclass that frees data in
// LibererDonnees calls it from its own destructor too (the report calls it before
// destroying its printables).
class TImprimable : public TObjetInterfacable
{
  KV_CLASSE(TImprimable, TObjetInterfacable)
  explicit TImprimable(TRapport* ARapport);
  ~TImprimable() override;

  // Prints the next portion into the block; true when something was printed.
  virtual bool Imprimer(TBlocImpression* ABloc, bool AEnDebutDePage) = 0;
  virtual void ChargerModeles();
  virtual bool ModelesAChanger();
  virtual std::int32_t HauteurMinimale(TBlocImpression* ABloc);
  virtual void ImprimerRenvois(TBlocImpression* ABloc, bool AHorsBloc);
  virtual TSize GetTailleBloc(bool AEnDebutDePage, bool AModeRenvois, TypeOptionsBloc& AOptions);
  virtual void GetBornes(std::int32_t& ADebut, std::int32_t& AFin);
  virtual void PreparerImpression();
  virtual void Demarrer();
  virtual void LibererDonnees();
  virtual void Terminer();
  // Moves past what the last block printed.
  virtual void Avancer() = 0;
  virtual bool EstTermine();
  virtual bool ARenvoisEnAttente();
  virtual bool DoitImprimerRenvois();
  virtual bool AvecPiedDePage();
  // May print a heading on each page, then move AOrigine and shrink ATaille.
  virtual void ImprimerEntetePage(TBlocImpression* ABloc, TPoint& AOrigine, TSize& ATaille);
  virtual TRect GetZoneReservee();
  virtual void FinImpressionPage();
  virtual bool AccepteSource(TSourceImprimable* ASource);
  virtual void LireOptions(TProprietes& AProprietes);
  virtual void EcrireOptions(TProprietes& AProprietes);
  virtual void ActualiserModeles();
  virtual void DebutPage();
  virtual void GetNomDocument(std::int32_t ANumeroPage, std::string& ANom);
  virtual std::string GetLibelle();
  virtual TPrinterOrientation GetOrientation();
  virtual bool AvecCadreAdresse();
  virtual bool AvecCadreAdressePage(std::int32_t ANumeroPage);

  void SetSourceCourante(TSourceImprimable* ASource) { FSourceCourante = ASource; }
  TSourceImprimable* SourceCourante() const { return FSourceCourante; }
  bool GetContexteModeles(TRef<IContexteModelesEntetePied>& AContexte);
  bool ResteAImprimer();
  std::int32_t HauteurPiedPersonnalise(TCanvas& ACanvas, std::int32_t ALargeur);
  void DessinerPiedPersonnalise(TCanvas& ACanvas, const TRect& ARect);
  TRect RectDansMarges(const TRect& ARect, bool AHorizontal, bool AVertical);
  TRect ReduireRectParMarges(const TRect& ARect) { return RectDansMarges(ARect, true, true); }
  void EcrireTexteDansMarges(TCanvas& ACanvas, const TRect& ARect, const std::string& ATexte, TAlignment AAlignHoriz,
                             TVerticalAlignment AAlignVert, bool ACouper, const std::string& ATexteCoupure);

  TRapport* Rapport() const { return FRapport; }
  TOptionsImprimable* Options() const { return FOptions.get(); }
  bool EnCours() const { return FEnCours; }
  void SetEnCours(bool AValeur) { FEnCours = AValeur; }

protected:
  // The subclass creates its options in its constructor; the printable owns them.
  void SetOptions(std::unique_ptr<TOptionsImprimable> AOptions);

  TRapport* FRapport;
  std::unique_ptr<TOptionsImprimable> FOptions;
  TSourceImprimable* FSourceCourante = nullptr;
  bool FEnCours = false;
  TRef<IModeleEntetePied> FModeleEntete;
  TRef<IModeleEntetePied> FModelePied;
};

// The base of every target. Its options are made by CreerOptions on first use (a
// constructor cannot call the subclass's override).
class TCibleRapport : public TObjetInterfacable
{
  KV_CLASSE(TCibleRapport, TObjetInterfacable)
  explicit TCibleRapport(TRapport* ARapport);
  ~TCibleRapport() override;

  virtual TOptionsCible* CreerOptions() = 0;
  // Physical paper size in device pixels; leaves the report's page size at the
  // printable page size.
  virtual void GetTaillePapier(TSize& ATaille);
  virtual void RestaurerParametres();
  virtual TSize GetTaillePageImprimable();
  // Registers a finished page in the target's documents.
  virtual void TerminerPage(std::int32_t ANumeroPage);
  virtual bool EstPourCourrier();
  virtual void LireOptions(TProprietes& AProprietes);
  virtual void EcrireOptions(TProprietes& AProprietes);
  // The converter of this target's device; the caller owns it.
  virtual std::unique_ptr<TConvertisseurUnitesImp> CreerConvertisseur();
  // A new page: a metafile and the canvas recording into it, in device pixels.
  virtual void CreerPage(std::unique_ptr<TMetafile>& AMetafile, TCanevasPage& ACanevas);
  virtual void ChargerParametres(bool& AFormatModifie);
  virtual void AppliquerParametres();
  virtual void SetOrientation(TPrinterOrientation AOrientation);
  virtual void GenererApercu();
  virtual void LibererApercu();
  // Outputs the report's pages; true on success.
  virtual bool Executer() = 0;
  virtual bool EstNoirEtBlanc();
  virtual bool EstLisibiliteNoirEtBlanc();

  // Switches the postal-mail mode on or off; on, the non-printable margins become the
  // report's postal margin on every side.
  void ActiverCourrier(bool AValeur);

  TRapport* Rapport() const { return FRapport; }
  TOptionsCible* Options();
  TListeDocuments* Documents() const { return FDocuments.get(); }

protected:
  void AppliquerMargesCourrier();

  TRapport* FRapport;
  std::unique_ptr<TOptionsCible> FOptions;
  std::unique_ptr<TListeDocuments> FDocuments;
  bool FPourCourrier = false;
};

// One target per kind; the table owns them.
class TListeCibleRapport
{
public:
  TListeCibleRapport();
  ~TListeCibleRapport();
  TListeCibleRapport(const TListeCibleRapport&) = delete;
  TListeCibleRapport& operator=(const TListeCibleRapport&) = delete;

  // Frees the target already stored under that kind.
  void AjouterCible(TCibleRapport* ACible, TypeCibleRapport ATypeCible);
  TCibleRapport* GetCibleRapport(TypeCibleRapport ATypeCible) const;
  void Vider();

private:
  std::array<TPossede<TCibleRapport>, 8> FListe;
};

class TRapport
{
public:
  TRapport();
  virtual ~TRapport();
  TRapport(const TRapport&) = delete;
  TRapport& operator=(const TRapport&) = delete;

  // Builds the pages; with ALayoutSeul only the first page's layout, nothing printed.
  virtual void ConstruirePages(bool ALayoutSeul);
  // One batch of the archive: a PDF stream per document with its recipients.
  virtual void ArchiverLot(TLotArchive& ALot);
  virtual void CreerArchives();
  virtual void GenererPages();
  virtual bool EstImpressionArchivee();
  virtual bool LireOptions(TProprietes& AProprietes);
  virtual bool EcrireOptions(TProprietes& AProprietes);
  virtual double GetMargeCourrierEnCm();
  // The postal fields of a recipient; the base gives an empty record.
  virtual void GetChampsIndividuCourrier(const TypeDestinataireImpressionCourrier& ADestinataire,
                                         TypeDestinataireCourrier& AChamps);
  // A PDF stream of the document's pages; the caller owns it. Virtual so that a report
  // may produce its streams otherwise.
  virtual std::unique_ptr<QBuffer> GenererStreamPDFDocument(TDocument* ADocument, bool APourArchivage);

  // Preview and output.
  void LancerApercu();
  void LibererApercu();
  bool Lancer();
  void ValiderGenerationPage();
  void LibererPages();
  void SetRangePage(std::int32_t APremierePage, std::int32_t ADernierePage);
  // Pages from 1; nullptr past the last.
  TMetafile* GetPageApercu(std::int32_t ANumero) const;
  TCanvas* GetCanvasApercu(std::int32_t ANumero) const;

  // Sources and printables.
  void AjouterSourceImprimable(TSourceImprimable* ASource);
  void ViderSourcesImprimable();
  const std::vector<TSourceImprimable*>& SourcesImprimable() const { return FSourcesImprimable; }
  TImprimable* GetImprimable(std::int32_t ANum) const;
  std::int32_t NombreImprimables() const { return static_cast<std::int32_t>(FImprimables.size()); }
  TImprimable* ImprimableCourant() const { return FImprimableCourant; }

  // Offered to printables while they print.
  TBlocImpression* GetBloc(const TGouttieres* AGouttieres, const TSize& ATailleBloc, bool AForceAGauche);
  void ReleaseBloc(TBlocImpression*& ABloc, bool AEstResteVierge);
  void AppliquerBlocAdaptatif(TBlocImpression* ABloc);
  TSize DecoupageRegulierDeLaPage(std::int32_t ANbBlocsX, std::int32_t ANbBlocsY, const TGouttieres* AGouttieres);
  static TSize DecoupageRegulier(std::int32_t ANbBlocsX, std::int32_t ANbBlocsY, const TGouttieres* AGouttieres,
                                 const TSize& ATaille);
  void NouvellePage(bool APremierePage);
  void NouvellePageBlanche();

  // Progress (nothing without a progression).
  void InitProgression(std::int32_t AMax);
  void Progresser(std::int32_t AVariation);
  void TitreInfoProgression(const std::string& ATitre);
  void MasquerProgression();
  void AfficherProgression();

  // Properties.
  TSize TaillePage() const { return FTaillePage; }
  void SetTaillePage(const TSize& ATaille) { FTaillePage = ATaille; }
  TSize TaillePapier() const { return FTaillePapier; }
  void SetTaillePapier(const TSize& ATaille) { FTaillePapier = ATaille; }
  TPoint OriginePage() const { return FOriginePage; }
  std::int32_t PosLigneLibreY() const { return FPosLigneLibreY; }
  TCanvas* CanevasCourant() const;
  std::int32_t NumeroDernierePage() const { return static_cast<std::int32_t>(FListePages.size()); }
  std::int32_t NombrePagesApercu() const { return NumeroDernierePage(); }
  bool EstApercu() const { return FEstApercu; }
  void SetEstApercu(bool AValeur) { FEstApercu = AValeur; }
  TOptionsRapport* Options() const { return FOptions.get(); }
  TReservationRectsNumeroPage* ReservationRectsNumeroPage() const { return FReservationRectsNumeroPage.get(); }
  TRepartiteurBloc* RepartiteurBloc() const { return FRepartiteurBloc.get(); }
  TCibleRapport* GetCibleRapport() const { return FCibleCourante; }
  void SetCibleRapport(TCibleRapport* ACible) { FCibleCourante = ACible; }
  TypeCibleRapport GetTypeCibleRapport() const { return FTypeCibleCourante; }
  // Sets the current target together with its kind (the kind-dependent branches).
  void SetCibleRapport(TCibleRapport* ACible, TypeCibleRapport AType);
  IProgression* Progression() const { return FProgression.get(); }
  void SetProgression(IProgression* AProgression);
  std::uintptr_t GetPrinterHandle();
  void SetPrinterHandle(std::uintptr_t AHandle) { FPrinterHandle = AHandle; }
  bool EnCreationCourriersEnvoyes() const { return FEnCreationCourrierEnvoyes; }
  const std::vector<TMetafile*>& ListePages() const { return FListePages; }
  TListeCibleRapport* ListeCibles() const { return FListeCibles.get(); }
  void SetListeCibles(std::unique_ptr<TListeCibleRapport> AListe);
  bool GenerationEnCours() const { return FGenerationEnCours; }
  // Orientation of the options when the generation started.
  TPrinterOrientation SauvegardeOrientation() const { return FSauvegardeOrientation; }

protected:
  // State of one generation shared by the sources.
  struct TEtatMiseEnPage
  {
    TBlocImpression* Bloc = nullptr;
    bool P = true;  // the last block printed something
    bool Q = true;  // the current page is still blank
    bool R = false; // references are being printed
    bool S = false; // the last page was removed
  };

  bool ImprimerSource(TSourceImprimable* ASource, TEtatMiseEnPage& AEtat);
  void MettreEnPage();
  void InitialiserPage();
  void FinaliserPage();
  void ImprimerEntete();
  std::string TexteEnteteDroite() const;
  void ImprimerPied();
  void ImprimerBandeauDemo();
  void ReproduirePourMassicotage();
  void ImprimerNumerosPages();
  void SupprimerDernierePage();
  void ReinitialiserPositionLibre();
  void RemplacerSources(const std::vector<TObject*>& ASources);
  std::vector<TObject*> CollecterSourcesSuivantes();

private:
  friend class TImprimable;
  void AjouterPageCible();
  void LibererListesPages();
  void EnregistrerImprimable(TImprimable* AImprimable);
  void RetirerImprimable(TImprimable* AImprimable);

  std::unique_ptr<TBlocImpression> FBloc;
  bool FBlocEstReserve = false;
  std::unique_ptr<TMetafile> FMetafileTampon;
  TCanevasPage FCanvasTampon;
  std::unique_ptr<TReservationRectsNumeroPage> FReservationRectsNumeroPage;
  std::uintptr_t FPrinterHandle = 0;
  bool FGenerationEnCours = false;
  TRef<IProgression> FProgression;
  std::vector<TImprimable*> FImprimables;
  std::vector<TSourceImprimable*> FSourcesImprimable;  // owned
  bool FEnCreationCourrierEnvoyes = false;
  std::unique_ptr<TRepartiteurBloc> FRepartiteurBloc;
  TCibleRapport* FCibleCourante = nullptr;
  TypeCibleRapport FTypeCibleCourante{};
  std::unique_ptr<TListeCibleRapport> FListeCibles;
  std::unique_ptr<TOptionsRapport> FOptions;
  TImprimable* FImprimableCourant = nullptr;
  bool FPremierePage = false;
  std::vector<TMetafile*> FListePages;            // owned
  std::vector<TCanvas*> FListeCanevasPages;      // owned until validated
  TPoint FOriginePage;
  TSize FTaillePage;
  TPoint FOriginePourNouvellePage;
  TSize FTaillePourNouvellePage;
  TSize FTaillePapier;
  std::int32_t FHauteurReelPiedPage = 0;
  std::int32_t FHauteurPiedDePagePersonnalise = 0;
  TPoint FPosBlocLibre;
  std::int32_t FPosLigneLibreY = 0;
  TPoint FAnciennePosBlocLibre{-1, -1};
  std::int32_t FAnciennePosLigneLibreY = -1;
  TPoint FDernierePagePosBlocLibre{-1, -1};
  std::int32_t FDernierePagePosLigneLibreY = -1;
  TPrinterOrientation FSauvegardeOrientation{};
  bool FEstApercu = false;
};
