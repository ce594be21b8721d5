// The settings of a print run: the report's options (orientation, page margins, header
// and footer, notice line, banner, preview zoom, copies for cutting), each printable's
// options (title, fonts, text margins, gutters, references), each target's options
// (printer, images, PDF, protected PDF, postal letters) and the values they are made of
// (fonts, margins, image document size, title rendering).
//
// Options read and write themselves as named values of a property set, the form the print
// dialogs store with the user's settings. Margins and font sizes become device pixels
// through the shared unit converter of the generation in progress. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/ui/draw/KVDrawTypes.h"
#include "framework/core/TypeInfo.h"
#include "platform/gui/Geometrie.h"
#include "platform/gui/Graphiques.h"

class TProprietes;

// Of the converter's unit: a size in typographic points, and the unit of margins
// (centimetres, pixels, inches).
using TypePica = std::int32_t;
enum TypeUniteImp : std::uint8_t;

// Orientation of the printer's pages.
KV_ENUM(TPrinterOrientation, std::uint8_t, poPortrait, poLandscape)

// How references are printed.
KV_ENUM(TypeGestionRenvoisImp, std::uint8_t, impRenvoisAucun, impRenvoisSousBloc, impRenvoisApresPage,
        impRenvoisCumulesALaFin)
// Kinds of targets (values 0 to 7).
KV_ENUM(TypeCibleRapport, std::uint8_t, impCibleAucune, impCibleImprimante, impCibleMail, impCiblePDF, impCibleICAL,
        impCiblePublication, impCibleMaileva, impCibleSignatureElectronique)
KV_ENUM(TypeFormatDocument, std::uint8_t, impA5, impA4, impA3, impPersonnalise)
KV_ENUM(TypeUniteImageImp, std::uint8_t, imgMillimetre, imgPixel)
// Preview zoom in percent, 20 to 240.
using TypeZoom = std::uint8_t;

// ---------------------------------------------------------------------------
// A print font: its name, the size wanted and the size it may shrink to, in points.
class TPoliceImpression
{
public:
  TPoliceImpression() = default;
  TPoliceImpression(std::string ANom, TypePica ATailleSouhaitee, TypePica ATailleMin);

  TypePica TailleSouhaitee() const { return FTailleSouhaitee; }
  void SetTailleSouhaitee(TypePica AValeur) { FTailleSouhaitee = AValeur; }
  TypePica TailleMin() const { return FTailleMin; }
  void SetTailleMin(TypePica AValeur) { FTailleMin = AValeur; }
  const std::string& Nom() const { return FNom; }
  void SetNom(std::string AValeur) { FNom = std::move(AValeur); }

  // Device pixels of the shared converter: the wanted size plus ADelta points, the minimum.
  std::int32_t TailleSouhaiteeEnPixels(TypePica ADelta = 0) const;
  std::int32_t TailleMinEnPixels() const;

  void Assign(const TPoliceImpression& ASource);
  // Keys "TailleSouhaitee", "TailleMin", "Nom" of the node given.
  void LireProps(const TProprietes& AProps);
  void EcrireProps(TProprietes& AProps) const;

private:
  TypePica FTailleSouhaitee = 8;
  TypePica FTailleMin = 5;
  std::string FNom = "Arial";
};

// ---------------------------------------------------------------------------
// Four values (0 left, 1 top, 2 right, 3 bottom) in one unit. The kinds below publish
// the positions they use.
class TMargesBase
{
public:
  static constexpr int GAUCHE = 0, HAUT = 1, DROITE = 2, BAS = 3;

  virtual ~TMargesBase() = default;

  TypeUniteImp Unite() const { return FUnite; }
  void SetUnite(TypeUniteImp AUnite) { FUnite = AUnite; }
  double GetValeur(int APosition) const;
  void SetValeur(int APosition, double AValeur);

  // Device pixels of the shared converter: even positions on the horizontal axis.
  std::int32_t GetValeurEnPixels(int APosition) const;
  // The whole object switches to pixels: the other values are converted to pixels
  // first, so that they keep their size.
  void SetValeurEnPixels(int APosition, std::int32_t APixels);
  double GetValeurEnMillimetres(int APosition) const;
  // A value of this object's unit in millimetres (pixels through the screen).
  double EnMillimetres(double AValeur, bool AEstHorizontale) const;

  void Assign(const TMargesBase& ASource);

protected:
  // Centimetres.
  TMargesBase(double AGauche, double AHaut, double ADroite, double ABas);
  TMargesBase(const TMargesBase&) = default;
  TMargesBase& operator=(const TMargesBase&) = default;

private:
  std::array<double, 4> FVals{};
  TypeUniteImp FUnite;
};

class TMarges : public TMargesBase
{
public:
  explicit TMarges(double AGauche = 0, double AHaut = 0, double ADroite = 0, double ABas = 0);

  double Gauche() const { return GetValeur(GAUCHE); }
  void SetGauche(double AValeur) { SetValeur(GAUCHE, AValeur); }
  double Haut() const { return GetValeur(HAUT); }
  void SetHaut(double AValeur) { SetValeur(HAUT, AValeur); }
  double Droite() const { return GetValeur(DROITE); }
  void SetDroite(double AValeur) { SetValeur(DROITE, AValeur); }
  double Bas() const { return GetValeur(BAS); }
  void SetBas(double AValeur) { SetValeur(BAS, AValeur); }

  std::int32_t GaucheEnPixels() const { return GetValeurEnPixels(GAUCHE); }
  void SetGaucheEnPixels(std::int32_t AValeur) { SetValeurEnPixels(GAUCHE, AValeur); }
  std::int32_t HautEnPixels() const { return GetValeurEnPixels(HAUT); }
  void SetHautEnPixels(std::int32_t AValeur) { SetValeurEnPixels(HAUT, AValeur); }
  std::int32_t DroiteEnPixels() const { return GetValeurEnPixels(DROITE); }
  void SetDroiteEnPixels(std::int32_t AValeur) { SetValeurEnPixels(DROITE, AValeur); }
  std::int32_t BasEnPixels() const { return GetValeurEnPixels(BAS); }
  void SetBasEnPixels(std::int32_t AValeur) { SetValeurEnPixels(BAS, AValeur); }

  double GaucheEnMillimetres() const { return GetValeurEnMillimetres(GAUCHE); }
  double HautEnMillimetres() const { return GetValeurEnMillimetres(HAUT); }
  double DroiteEnMillimetres() const { return GetValeurEnMillimetres(DROITE); }
  double BasEnMillimetres() const { return GetValeurEnMillimetres(BAS); }
};

class TMargesHautEtBas : public TMargesBase
{
public:
  explicit TMargesHautEtBas(double AHaut = 0, double ABas = 0);

  double Haut() const { return GetValeur(HAUT); }
  void SetHaut(double AValeur) { SetValeur(HAUT, AValeur); }
  double Bas() const { return GetValeur(BAS); }
  void SetBas(double AValeur) { SetValeur(BAS, AValeur); }
  std::int32_t HautEnPixels() const { return GetValeurEnPixels(HAUT); }
  std::int32_t BasEnPixels() const { return GetValeurEnPixels(BAS); }
};

class TMargeVerticale : public TMargesBase
{
public:
  explicit TMargeVerticale(double AVertical = 0);

  double Vertical() const { return GetValeur(HAUT); }
  void SetVertical(double AValeur) { SetValeur(HAUT, AValeur); }
  std::int32_t VerticalEnPixels() const { return GetValeurEnPixels(HAUT); }
};

class TGouttieres : public TMargesBase
{
public:
  explicit TGouttieres(double AHorizontal = 0, double AVertical = 0);

  double Horizontal() const { return GetValeur(GAUCHE); }
  void SetHorizontal(double AValeur) { SetValeur(GAUCHE, AValeur); }
  double Vertical() const { return GetValeur(HAUT); }
  void SetVertical(double AValeur) { SetValeur(HAUT, AValeur); }
  std::int32_t HorizontalEnPixels() const { return GetValeurEnPixels(GAUCHE); }
  std::int32_t VerticalEnPixels() const { return GetValeurEnPixels(HAUT); }
};

// ---------------------------------------------------------------------------
// The document size of image-like targets: a paper format, or a custom size held
// between a minimum and a maximum.
class TRenduImage
{
public:
  TypeFormatDocument FormatDocument() const { return FFormatDocument; }
  void SetFormatDocument(TypeFormatDocument AValeur) { FFormatDocument = AValeur; }
  std::int32_t TailleDocumentPersonnaliseX() const { return FTailleDocumentPersonnalise.cx; }
  // Both sizes are held between TailleMinDocPerso and TailleMaxDocPerso.
  void SetTailleDocumentPersonnaliseX(std::int32_t AValeur);
  std::int32_t TailleDocumentPersonnaliseY() const { return FTailleDocumentPersonnalise.cy; }
  void SetTailleDocumentPersonnaliseY(std::int32_t AValeur);
  TypeUniteImageImp UniteDocumentPersonnalise() const { return FUniteDocumentPersonnalise; }
  void SetUniteDocumentPersonnalise(TypeUniteImageImp AValeur) { FUniteDocumentPersonnalise = AValeur; }
  std::int32_t TailleMaxDocPerso() const { return FTailleMaxDocPerso; }
  void SetTailleMaxDocPerso(std::int32_t AValeur) { FTailleMaxDocPerso = AValeur; }
  std::int32_t TailleMinDocPerso() const { return FTailleMinDocPerso; }
  void SetTailleMinDocPerso(std::int32_t AValeur) { FTailleMinDocPerso = AValeur; }

  // Screen pixels of the paper format, or the custom size as stored.
  TSize TailleDocumentPixel() const;
  // Tenths of a millimetre.
  TSize TailleDocumentMM() const;
  // The custom size read as screen pixels, in tenths of a millimetre.
  TSize TailleDocumentPersonnaliseMM() const;

  // The format, the custom size and its unit; not the bounds.
  void Assign(const TRenduImage& ASource);

private:
  TypeFormatDocument FFormatDocument = impA4;
  TSize FTailleDocumentPersonnalise{1024, 768};
  TypeUniteImageImp FUniteDocumentPersonnalise = imgPixel;
  std::int32_t FTailleMaxDocPerso = 3000;
  std::int32_t FTailleMinDocPerso = 100;
};

// ---------------------------------------------------------------------------
// How a printable's title is drawn.
class TRenduTitre
{
public:
  TRenduTitre();

  TPoliceImpression& Police() { return FPolice; }
  const TPoliceImpression& Police() const { return FPolice; }
  TFontStyles StylePolice() const { return FStylePolice; }
  void SetStylePolice(TFontStyles AValeur) { FStylePolice = AValeur; }
  TAlignment Alignement() const { return FAlignement; }
  void SetAlignement(TAlignment AValeur) { FAlignement = AValeur; }
  TMargeVerticale& MargeTitre() { return FMargeTitre; }
  const TMargeVerticale& MargeTitre() const { return FMargeTitre; }
  TMargeVerticale& MargeSousTitre() { return FMargeSousTitre; }
  const TMargeVerticale& MargeSousTitre() const { return FMargeSousTitre; }

private:
  TPoliceImpression FPolice;
  TFontStyles FStylePolice;
  TAlignment FAlignement;
  TMargeVerticale FMargeTitre;
  TMargeVerticale FMargeSousTitre;
};

// ---------------------------------------------------------------------------
// The options of a report, under the node "OptionsRapport".
class TOptionsRapport
{
public:
  TOptionsRapport();

  bool DebugTrace() const { return FDebugTrace; }
  void SetDebugTrace(bool AValeur) { FDebugTrace = AValeur; }
  bool DebugRectCanvas() const { return FDebugRectCanvas; }
  void SetDebugRectCanvas(bool AValeur) { FDebugRectCanvas = AValeur; }
  TPrinterOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TPrinterOrientation AValeur) { FOrientation = AValeur; }
  TypeZoom GetZoomApercu(TPrinterOrientation AOrientation) const;
  void SetZoomApercu(TPrinterOrientation AOrientation, TypeZoom AValeur);
  const std::string& NomDuJob() const { return FNomDuJob; }
  void SetNomDuJob(std::string AValeur) { FNomDuJob = std::move(AValeur); }
  std::int32_t _CategorieImpression() const { return FCategorieImpression; }
  void Set_CategorieImpression(std::int32_t AValeur) { FCategorieImpression = AValeur; }
  bool AvecDate() const { return FAvecDate; }
  void SetAvecDate(bool AValeur) { FAvecDate = AValeur; }
  bool AvecPage() const { return FAvecPage; }
  void SetAvecPage(bool AValeur) { FAvecPage = AValeur; }
  bool AvecBase() const { return FAvecBase; }
  void SetAvecBase(bool AValeur) { FAvecBase = AValeur; }
  bool AvecPhoto() const { return FAvecPhoto; }
  void SetAvecPhoto(bool AValeur) { FAvecPhoto = AValeur; }
  std::uint32_t NumeroPhoto() const { return FNumeroPhoto; }
  void SetNumeroPhoto(std::uint32_t AValeur) { FNumeroPhoto = AValeur; }
  bool AvecNomEtab() const { return FAvecNomEtablissement; }
  void SetAvecNomEtab(bool AValeur) { FAvecNomEtablissement = AValeur; }
  const std::string& EnteteGauche() const { return FEnteteGauche; }
  void SetEnteteGauche(std::string AValeur) { FEnteteGauche = std::move(AValeur); }
  bool AvecPied() const { return FAvecPied; }
  void SetAvecPied(bool AValeur) { FAvecPied = AValeur; }
  const std::vector<std::string>& Pied() const { return FPied; }
  void SetPied(std::vector<std::string> AValeur) { FPied = std::move(AValeur); }
  TMarges& MargesPage() { return FMargesPage; }
  const TMarges& MargesPage() const { return FMargesPage; }
  TMargesHautEtBas& TaillesEnteteEtPied() { return FTaillesEnteteEtPied; }
  const TMargesHautEtBas& TaillesEnteteEtPied() const { return FTaillesEnteteEtPied; }
  TPoliceImpression& PoliceEntete() { return FPoliceEntete; }
  const TPoliceImpression& PoliceEntete() const { return FPoliceEntete; }
  TPoliceImpression& PolicePied() { return FPolicePied; }
  const TPoliceImpression& PolicePied() const { return FPolicePied; }
  TMargeVerticale& MargePiedPage() { return FMargePiedPage; }
  const TMargeVerticale& MargePiedPage() const { return FMargePiedPage; }
  const std::string& BandeauDemo() const { return FBandeauDemo; }
  void SetBandeauDemo(std::string AValeur) { FBandeauDemo = std::move(AValeur); }
  const std::string& NomBase() const { return FNomBase; }
  void SetNomBase(std::string AValeur) { FNomBase = std::move(AValeur); }
  const std::string& NomProduit() const { return FNomProduit; }
  void SetNomProduit(std::string AValeur) { FNomProduit = std::move(AValeur); }
  std::int32_t NbRepetitionsPourMassicotage() const { return FNbRepetitionsPourMassicotage; }
  void SetNbRepetitionsPourMassicotage(std::int32_t AValeur) { FNbRepetitionsPourMassicotage = AValeur; }
  TGouttieres& GouttieresMassicotage() { return FGouttieresMassicotage; }
  const TGouttieres& GouttieresMassicotage() const { return FGouttieresMassicotage; }
  bool InterdireSortie() const { return FInterdireSortie; }
  void SetInterdireSortie(bool AValeur) { FInterdireSortie = AValeur; }
  bool VersionTemporaireOrigineClientServeur() const { return FVersionTemporaireOrigineClientServeur; }
  void SetVersionTemporaireOrigineClientServeur(bool AValeur) { FVersionTemporaireOrigineClientServeur = AValeur; }
  bool AvecCopyright() const { return FAvecCopyright; }
  void SetAvecCopyright(bool AValeur) { FAvecCopyright = AValeur; }
  bool IgnorerKVMessages() const { return FIgnorerKVMessages; }
  void SetIgnorerKVMessages(bool AValeur) { FIgnorerKVMessages = AValeur; }
  bool GraphicModeAdvanced() const { return FGraphicModeAdvanced; }
  void SetGraphicModeAdvanced(bool AValeur) { FGraphicModeAdvanced = AValeur; }
  bool GestionRectoVerso() const { return FAvecGestionRectoVerso; }
  void SetGestionRectoVerso(bool AValeur) { FAvecGestionRectoVerso = AValeur; }

  // Whether the pages carry a header: date, page number, base name or left text.
  bool EnTetePagePresente() const;

  void LireProps(const TProprietes& AProps);
  void EcrireProps(TProprietes& AProps) const;

private:
  bool FDebugTrace = false;
  bool FDebugRectCanvas = false;
  TPrinterOrientation FOrientation = poLandscape;
  std::array<TypeZoom, 2> FZoomApercu{100, 100};  // portrait, landscape
  std::string FNomDuJob;
  std::int32_t FCategorieImpression = 0;
  bool FAvecDate = true;
  bool FAvecPage = true;
  bool FAvecBase = false;
  bool FAvecPhoto = false;
  std::uint32_t FNumeroPhoto = 0;
  bool FAvecNomEtablissement = true;
  std::string FEnteteGauche;
  bool FAvecPied = true;
  std::vector<std::string> FPied;
  TMarges FMargesPage;
  TMargesHautEtBas FTaillesEnteteEtPied;
  TPoliceImpression FPoliceEntete;
  TPoliceImpression FPolicePied;
  TMargeVerticale FMargePiedPage;
  std::string FBandeauDemo;
  std::string FNomBase;
  std::string FNomProduit;
  std::int32_t FNbRepetitionsPourMassicotage = 1;
  TGouttieres FGouttieresMassicotage;
  bool FInterdireSortie = false;
  bool FVersionTemporaireOrigineClientServeur = false;
  bool FAvecCopyright = true;
  bool FIgnorerKVMessages = false;
  bool FGraphicModeAdvanced = false;
  bool FAvecGestionRectoVerso = false;
};

// ---------------------------------------------------------------------------
// The options of a printable, under its node "OptionsImprimable".
class TOptionsImprimable
{
public:
  TOptionsImprimable();

  bool RenvoisSontDelegues() const { return FRenvoisSontDelegues; }
  void SetRenvoisSontDelegues(bool AValeur) { FRenvoisSontDelegues = AValeur; }
  TRenduTitre& RenduTitre() { return FRenduTitre; }
  const TRenduTitre& RenduTitre() const { return FRenduTitre; }
  const std::string& Titre() const { return FTitre; }
  void SetTitre(std::string AValeur) { FTitre = std::move(AValeur); }
  TGouttieres& GouttieresBlocs() { return FGouttieresBlocs; }
  const TGouttieres& GouttieresBlocs() const { return FGouttieresBlocs; }
  TMarges& MargesTexte() { return FMargesTexte; }
  const TMarges& MargesTexte() const { return FMargesTexte; }
  TPoliceImpression& Police() { return FPolice; }
  const TPoliceImpression& Police() const { return FPolice; }
  bool EstRenvoisParBloc() const { return FEstRenvoisParBloc; }
  void SetEstRenvoisParBloc(bool AValeur) { FEstRenvoisParBloc = AValeur; }
  TypeGestionRenvoisImp GestionRenvois() const { return FGestionRenvois; }
  void SetGestionRenvois(TypeGestionRenvoisImp AValeur) { FGestionRenvois = AValeur; }
  TPoliceImpression& PoliceCommentaire() { return FPoliceCommentaire; }
  const TPoliceImpression& PoliceCommentaire() const { return FPoliceCommentaire; }
  TMargeVerticale& MargeCommentaire() { return FMargeCommentaire; }
  const TMargeVerticale& MargeCommentaire() const { return FMargeCommentaire; }
  std::uint32_t IdentModelePied() const { return FIdentModelePied; }
  void SetIdentModelePied(std::uint32_t AValeur) { FIdentModelePied = AValeur; }
  std::uint32_t IdentModeleEnteteEtab() const { return FIdentModeleEnteteEtablissement; }
  void SetIdentModeleEnteteEtab(std::uint32_t AValeur) { FIdentModeleEnteteEtablissement = AValeur; }

  void LireProps(const TProprietes& AProps);
  void EcrireProps(TProprietes& AProps) const;

private:
  bool FRenvoisSontDelegues = false;
  TRenduTitre FRenduTitre;
  std::string FTitre;
  TGouttieres FGouttieresBlocs;
  TMarges FMargesTexte;
  TPoliceImpression FPolice;
  bool FEstRenvoisParBloc = false;
  TypeGestionRenvoisImp FGestionRenvois = impRenvoisAucun;
  TPoliceImpression FPoliceCommentaire;
  TMargeVerticale FMargeCommentaire;
  std::uint32_t FIdentModelePied = 0;
  std::uint32_t FIdentModeleEnteteEtablissement = 0;
};

// ---------------------------------------------------------------------------
// The options of a target, in the node its caller gives. Assign takes a source of the
// same class and raises EInvalidCast for another.
class TOptionsCible
{
public:
  TOptionsCible();
  virtual ~TOptionsCible() = default;
  TOptionsCible(const TOptionsCible&) = delete;
  TOptionsCible& operator=(const TOptionsCible&) = delete;

  TMarges& MargesNonImprimable() { return FMargesNonImprimable; }
  const TMarges& MargesNonImprimable() const { return FMargesNonImprimable; }
  bool UnDocumentParRessource() const { return FUnDocumentParRessource; }
  void SetUnDocumentParRessource(bool AValeur) { FUnDocumentParRessource = AValeur; }
  bool DeclencherAlerteCible() const { return FDeclencherAlerteCible; }
  void SetDeclencherAlerteCible(bool AValeur) { FDeclencherAlerteCible = AValeur; }
  std::int32_t LimiteAlerteCible() const { return FLimiteAlerteCible; }
  void SetLimiteAlerteCible(std::int32_t AValeur) { FLimiteAlerteCible = AValeur; }

  virtual void LireProps(const TProprietes& AProps);
  virtual void EcrireProps(TProprietes& AProps) const;
  virtual void Assign(const TOptionsCible& ASource);

private:
  TMarges FMargesNonImprimable;
  bool FUnDocumentParRessource = false;
  bool FDeclencherAlerteCible = false;
  std::int32_t FLimiteAlerteCible = 0;
};

class TOptionsCibleImprimante : public TOptionsCible
{
public:
  // Computes the non-printable margins of the default printer.
  TOptionsCibleImprimante();

  std::int32_t NbCopies() const { return FNbCopies; }
  void SetNbCopies(std::int32_t AValeur) { FNbCopies = AValeur; }
  // The device-mode paper number (9 A4, 256 user size).
  std::int16_t FormatPapier() const { return FFormatPapier; }
  void SetFormatPapier(std::int16_t AValeur) { FFormatPapier = AValeur; }
  bool CopiesTriees() const { return FCopiesTriees; }
  void SetCopiesTriees(bool AValeur) { FCopiesTriees = AValeur; }
  std::int16_t Qualite() const { return FQualite; }
  void SetQualite(std::int16_t AValeur) { FQualite = AValeur; }
  std::vector<std::string>& FormatPapierDisponible() { return FFormatPapierDisponible; }
  const std::vector<std::string>& FormatPapierDisponible() const { return FFormatPapierDisponible; }
  bool NoirEtBlanc() const { return FNoirEtBlanc; }
  void SetNoirEtBlanc(bool AValeur) { FNoirEtBlanc = AValeur; }
  bool LisibiliteNoirEtBlanc() const { return FLisibiliteNoirEtBlanc; }
  void SetLisibiliteNoirEtBlanc(bool AValeur) { FLisibiliteNoirEtBlanc = AValeur; }

  // Centimetres: left and top from the default printer's physical offsets (0 without
  // a printer), right and bottom the same.
  void CalculerMargesNonImprimable();

  void LireProps(const TProprietes& AProps) override;
  void EcrireProps(TProprietes& AProps) const override;
  void Assign(const TOptionsCible& ASource) override;

private:
  std::int32_t FNbCopies = 1;
  std::int16_t FFormatPapier = 0;
  bool FCopiesTriees = false;
  std::int16_t FQualite = 0;
  std::vector<std::string> FFormatPapierDisponible;
  bool FNoirEtBlanc = false;
  bool FLisibiliteNoirEtBlanc = false;
};

class TOptionsCibleImage : public TOptionsCible
{
public:
  TOptionsCibleImage();

  TRenduImage& RenduImage() { return FRenduImage; }
  const TRenduImage& RenduImage() const { return FRenduImage; }

  // Reading takes the four size keys inside a sub-node "ImageHTML" when there is one.
  void LireProps(const TProprietes& AProps) override;
  void EcrireProps(TProprietes& AProps) const override;
  void Assign(const TOptionsCible& ASource) override;

private:
  TRenduImage FRenduImage;
};

class TOptionsCibleAvecProtectionPDF : public TOptionsCibleImage
{
public:
  bool PDFModifiable() const { return FPDFModifiable; }
  void SetPDFModifiable(bool AValeur) { FPDFModifiable = AValeur; }
  bool PDFImprimable() const { return FPDFImprimable; }
  void SetPDFImprimable(bool AValeur) { FPDFImprimable = AValeur; }
  bool PDFProtegeParMdp() const { return FPDFProtegeParMdp; }
  void SetPDFProtegeParMdp(bool AValeur) { FPDFProtegeParMdp = AValeur; }
  bool AutorisePDFImprimable() const { return FAutorisePDFImprimable; }
  void SetAutorisePDFImprimable(bool AValeur) { FAutorisePDFImprimable = AValeur; }
  // The user password, as typed; stored enciphered under "PDFMdP".
  const std::string& PDFMotDePasse() const { return FPDFMdp; }
  void SetPDFMotDePasse(std::string AValeur) { FPDFMdp = std::move(AValeur); }
  bool InclurePolices() const { return FInclurePolices; }
  void SetInclurePolices(bool AValeur) { FInclurePolices = AValeur; }

  void LireProps(const TProprietes& AProps) override;
  void EcrireProps(TProprietes& AProps) const override;
  void Assign(const TOptionsCible& ASource) override;

private:
  bool FPDFModifiable = false;
  bool FPDFImprimable = true;
  bool FPDFProtegeParMdp = false;
  bool FAutorisePDFImprimable = true;
  std::string FPDFMdp;
  bool FInclurePolices = false;
};

class TOptionsCiblePDF : public TOptionsCibleAvecProtectionPDF
{
public:
  TOptionsCiblePDF();

  const std::string& Repertoire() const { return FRepertoire; }
  void SetRepertoire(std::string AValeur) { FRepertoire = std::move(AValeur); }
  bool OuvertureDossier() const { return FOuvertureDossier; }
  void SetOuvertureDossier(bool AValeur) { FOuvertureDossier = AValeur; }
  bool OuvertureFichier() const { return FOuvertureFichier; }
  void SetOuvertureFichier(bool AValeur) { FOuvertureFichier = AValeur; }
  bool ConfirmationRepertoire() const { return FConfirmationRepertoire; }
  void SetConfirmationRepertoire(bool AValeur) { FConfirmationRepertoire = AValeur; }

  void LireProps(const TProprietes& AProps) override;
  void EcrireProps(TProprietes& AProps) const override;
  void Assign(const TOptionsCible& ASource) override;

private:
  std::string FRepertoire;
  bool FOuvertureDossier = false;
  bool FOuvertureFichier = false;
  bool FConfirmationRepertoire = true;
};

// The postal letters' options: an image target on A4.
class TOptionsCibleCourrier : public TOptionsCibleImage
{
public:
  TOptionsCibleCourrier();

  void Assign(const TOptionsCible& ASource) override;
};
