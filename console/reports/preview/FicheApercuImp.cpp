/*
 * Shows the pages of a generated report in a modal window and launches the real output from it.
 * SetRapport must come before AfficherApercu, which refuses to open without a report; FormShow
 * then sets placement and zoom and displays page 1. Navigation, zoom and resizing end in
 * AfficherPage, which draws the page's metafile into an image and brings the thumbnails, fields
 * and buttons into line with FPageCourante and FZoom. Printing runs the same report again with its
 * preview flag off.
 */
#include "console/reports/preview/FicheApercuImp.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <string>

#include "console/lists/KVSkinListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVLibellesCurseursTri.h"
#include "console/lists/panel/KVCustomSkinListe.h"
#include "console/mail/UtilitaireMailSMTP.h"
#include "console/printing/Imprimante.h"
#include "console/printing/ImpressionDessin.h"
#include "console/reports/ImpressionCible.h"
#include "console/reports/ImpressionDocument.h"
#include "console/reports/ImpressionMecanisme.h"
#include "console/reports/ImpressionUtil.h"
#include "console/reports/preview/FicheApercuImpConfiguration.h"
#include "console/shell/interfaces/PlacementFenetre.h"
#include "console/ui/controls/KVConteneurs.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/controls/KVNumericEdit.h"
#include "console/ui/controls/KVStdCtrls.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/panels/KVPanelTitre.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/I_MessageSimple.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TFicheApercuImp)

namespace
{
// The placement is kept per orientation under this key.
const char* const ApercuImp_ClePlacement = "Print";

// One observer shared by all previews. As a static inside the function it is built at the first
// call, whatever the order in which other static objects are initialised; it stays empty until
// SetObservateurConfiguration fills it, so it is tested before use.
std::function<void(TFicheApercuImpConfiguration*)>& ApercuImp_Observateur()
{
  static std::function<void(TFicheApercuImpConfiguration*)> observateur;
  return observateur;
}

// The result is part of the key under which the placement is stored: FormShow reads with it and
// FormClose writes with it, so changing either text loses the placements already saved.
std::string ApercuImp_Suffixe(TPrinterOrientation AOrientation)
{
  return AOrientation == poLandscape ? "poLandscape" : "poPortrait";
}

TypeZoom ApercuImp_Borner(std::int32_t AZoom)
{
  // Clamped as a 32-bit integer first, so that the cast to TypeZoom only meets values within the
  // limits.
  return static_cast<TypeZoom>(std::clamp<std::int32_t>(AZoom, TFicheApercuImp::ZoomMin, TFicheApercuImp::ZoomMax));
}

// Floor(R × 100) − 1 within the limits; below 21 the answer is the minimum.
TypeZoom ApercuImp_ZoomDe(double ARapport)
{
  // A ratio of 0.5 gives 50, then 49: the point taken off leaves the page slightly smaller than
  // the view.
  const double r = std::floor(ARapport * 100.0);
  // Written as a negation so that a NaN ratio, for which any comparison is false, also ends at the
  // minimum.
  if (!(r >= 21)) return TFicheApercuImp::ZoomMin;
  // The cap comes before the cast because converting a double too large for the integer, or
  // infinite, is undefined.
  return ApercuImp_Borner(static_cast<std::int32_t>(std::min(r, 100000.0)) - 1);
}

// A letter of more than five sheets does not go in a window envelope.
bool ApercuImp_LettreEpaisse(std::int32_t APages, bool ARectoVerso)
{
  // Two-sided sheets are rounded up: 9 pages take 5 sheets and the letter still fits, 11 pages
  // take 6 and it does not.
  std::int32_t feuilles = ARectoVerso ? (APages + 1) / 2 : APages;
  if (feuilles > 5) ++feuilles;
  return feuilles > 5;
}

// The converter of the generation, or one of the screen when none runs.
TConvertisseurUnitesImp& ApercuImp_Convertisseur()
{
  // The fallback is static because callers keep the reference after the return. It is built at the
  // first call that finds no current converter and reused afterwards.
  if (TConvertisseurUnitesImp* c = ConvertisseurCourant()) return *c;
  static TConvertisseurUnitesImp ecran(ghcEcran);
  return ecran;
}

void ApercuImp_Cadre(QPainter& APeintre, const QRect& ARect, const QColor& ACouleur)
{
  APeintre.save();
  APeintre.setPen(QPen(ACouleur, 1));
  APeintre.setBrush(Qt::NoBrush);
  // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height, so
  // the last column and row are taken off to keep the frame inside ARect.
  APeintre.drawRect(ARect.adjusted(0, 0, -1, -1));
  APeintre.restore();
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TImageApercu

TImageApercu::TImageApercu(QWidget* AParent) : QWidget(AParent)
{
  setObjectName("Image1");
  // Qt does not erase the background of an opaque widget, which avoids flicker. It relies on
  // paintEvent covering the whole surface: AfficherPage gives the widget the image's own logical
  // size for that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageApercu::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  // The image is null until AfficherPage has drawn a first page.
  if (!FImage.isNull()) p.drawImage(QPoint(0, 0), FImage);
}

void TImageApercu::mousePressEvent(QMouseEvent* AEvenement)
{
  if (FOnMouseDown) FOnMouseDown(AEvenement);
}

void TImageApercu::mouseMoveEvent(QMouseEvent* AEvenement)
{
  if (FOnMouseMove) FOnMouseMove(AEvenement);
}

void TImageApercu::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  if (FOnMouseUp) FOnMouseUp(AEvenement);
}

// ---------------------------------------------------------------------------------------
// TFicheApercuImp

TFicheApercuImp::TFicheApercuImp(QObject* AOwner)
    : TKVSkinForm(AOwner, LoadResString(FicheApercuImp_RS_ApercuAvantImpression), 1)
{
  setObjectName("FicheApercuImp");
  SetKeyPreview(true);
  SetResizeable(true);
  SetMaximiser(true);
  resize(839, 889);

  auto* principal = new QVBoxLayout(this);
  principal->setContentsMargins(0, 0, 0, 0);
  principal->setSpacing(0);

  FPaletteOutil = new TKVPanelTitre(this);
  FPaletteOutil->setObjectName("PaletteOutil");
  FPaletteOutil->SetCaption("");
  // Builds one toolbar button: the name identifies the object, the glyph is drawn in the window
  // text colour, and the size is scaled to the screen's DPI.
  auto bouton = [this](const char* ANom, TypeCodeChar AGlyphe, const std::string& AHint) {
    auto* b = new TKVFlatBoutonImage(FPaletteOutil);
    b->setObjectName(ANom);
    b->SetPicto(AGlyphe, clWindowText);
    b->setToolTip(QString::fromStdString(AHint));
    b->setFixedSize(ScaleToDPI(24), ScaleToDPI(24));
    return b;
  };
  FBoutonPremierePage = bouton("BoutonPremierePage", 0xF060, LoadResString(FicheApercuImp_RS_PremierePage));
  FBoutonPagePrec = bouton("BoutonPagePrec", 0xE9A9, LoadResString(FicheApercuImp_RS_PagePrecedente));
  FLblPage = new TKVLabel(FPaletteOutil);
  FLblPage->setObjectName("LblPage");
  FLblPage->SetCaption(LoadResString(FicheApercuImp_RS_Page));
  FEditPage = new TKVNumericEdit(FPaletteOutil);
  FEditPage->setObjectName("EditPage");
  FBoutonPageSuiv = bouton("BoutonPageSuiv", 0xE9A8, LoadResString(FicheApercuImp_RS_PageSuivante));
  FBoutonDernierePage = bouton("BoutonDernierePage", 0xF061, LoadResString(FicheApercuImp_RS_DernierePage));
  FBoutonZoomAjuste = bouton("BoutonZoomAjuste", 0xF0B2, LoadResString(FicheApercuImp_RS_Ajuster));
  FBoutonZoom100 = bouton("BoutonZoom100", 0xE9A7, LoadResString(FicheApercuImp_RS_TailleReelle));
  FBoutonZoomLargeur = bouton("BoutonZoomLargeur", 0xF07E, LoadResString(FicheApercuImp_RS_AjusterLargeur));
  FBoutonZoomMoins = bouton("BoutonZoomMoins", 0xF010, LoadResString(FicheApercuImp_RS_ZoomMoins));
  FEditZoom = new TKVNumericEdit(FPaletteOutil);
  FEditZoom->setObjectName("EditZoom");
  FBoutonZoomPlus = bouton("BoutonZoomPlus", 0xF00E, LoadResString(FicheApercuImp_RS_ZoomPlus));
  for (TKVNumericEdit* e : {FEditPage, FEditZoom})
  {
    e->SetIncrement(1);
    e->SetLargeIncrement(10);
    e->setFixedWidth(ScaleToDPI(56));
  }
  // The range is a single page until SetRapport widens it to the report's page count.
  FEditPage->SetMinValue(1);
  FEditPage->SetMaxValue(1);
  FEditZoom->SetMinValue(ZoomMin);
  FEditZoom->SetMaxValue(ZoomMax);
  FEditZoom->SetUnitText("%");
  FEditZoom->SetIncrement(5);
  // The three zoom modes hold one another down.
  for (TKVFlatBoutonImage* b : {FBoutonZoomAjuste, FBoutonZoom100, FBoutonZoomLargeur})
  {
    // All three may be up at once, which is the state of a free zoom typed in or reached by steps;
    // RelacherBoutonsZoom puts them in it.
    b->SetGroupIndex(1);
    b->SetAllowAllUp(true);
  }
  const std::int32_t ecart = ScaleToDPI(5);
  FPaletteOutil->AjouterControle(FBoutonPremierePage, 0, ecart);
  FPaletteOutil->AjouterControle(FBoutonPagePrec, 0, ecart);
  FPaletteOutil->AjouterControle(FLblPage, 0, ecart);
  FPaletteOutil->AjouterControle(FEditPage, 0, ecart);
  FPaletteOutil->AjouterControle(FBoutonPageSuiv, 0, ecart);
  FPaletteOutil->AjouterControle(FBoutonDernierePage, 0, ecart);
  FPaletteOutil->AjouterSeparateur(0);
  FPaletteOutil->AjouterControle(FBoutonZoomAjuste, 0, ecart);
  FPaletteOutil->AjouterControle(FBoutonZoom100, 0, ecart);
  FPaletteOutil->AjouterControle(FBoutonZoomLargeur, 0, ecart);
  FPaletteOutil->AjouterControle(FBoutonZoomMoins, 0, ScaleToDPI(10));
  FPaletteOutil->AjouterControle(FEditZoom, 0, ecart);
  FPaletteOutil->AjouterControle(FBoutonZoomPlus, 0, ecart);
  FPaletteOutil->setMinimumHeight(ScaleToDPI(34));
  principal->addWidget(FPaletteOutil);

  auto* milieu = new QHBoxLayout();
  milieu->setSpacing(0);
  FListeMiniatures = new TKVSkinListe(this);
  FListeMiniatures->SetName("ListeMiniatures");
  FListeMiniatures->setObjectName("ListeMiniatures");
  FListeMiniatures->SetFixedRows(0);
  FListeMiniatures->SetFixedCols(0);
  FListeMiniatures->SetColCount(1);
  FListeMiniatures->SetRowCount(0);
  FListeMiniatures->SetScrollBars(ssVertical);
  FListeMiniatures->setFixedWidth(ScaleToDPI(150));
  // The list and the view take the height that is left, whatever they hold.
  FListeMiniatures->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
  // Only the row and its rectangle matter: the list has one column, and the current page is
  // recognised from FPageCourante rather than from the drawing state.
  FListeMiniatures->SetOnDrawCell([this](TObject*, std::int32_t, std::int32_t ARow, TRect& ARect, TListORBDrawState) {
    ListeMiniaturesDrawCell(ARow, ARect);
  });
  milieu->addWidget(FListeMiniatures);
  FSBApercu = new TKVScrollBox(this);
  FSBApercu->setObjectName("SBApercu");
  FSBApercu->SetMoletteDefileBoite(false);
  FSBApercu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  FImage1 = new TImageApercu(FSBApercu->Contenu());
  FImage1->SetOnMouseDown([this](QMouseEvent* E) { Image1MouseDown(E); });
  FImage1->SetOnMouseMove([this](QMouseEvent* E) { Image1MouseMove(E); });
  FImage1->SetOnMouseUp([this](QMouseEvent* E) { Image1MouseUp(E); });
  milieu->addWidget(FSBApercu, 1);
  principal->addLayout(milieu, 1);

  FPaletteBouton = new TKVSkinPanel(this);
  FPaletteBouton->setObjectName("PaletteBouton");
  auto* bas = new QHBoxLayout(FPaletteBouton);
  bas->setContentsMargins(ScaleToDPI(8), ScaleToDPI(6), ScaleToDPI(8), ScaleToDPI(6));
  FBoutonOutilImpression = new TKVFlatBoutonImage(FPaletteBouton);
  FBoutonOutilImpression->setObjectName("BoutonOutilImpression");
  FBoutonOutilImpression->SetPicto(0xF0AD, clWindowText);
  FBoutonOutilImpression->setToolTip(QString::fromStdString(LoadResString(FicheApercuImp_RS_Configurer)));
  FBoutonOutilImpression->setFixedSize(ScaleToDPI(28), ScaleToDPI(28));
  FBoutonImprimer = new TKVButton(FPaletteBouton);
  FBoutonImprimer->setObjectName("BoutonImprimer");
  FBoutonImprimer->SetCaption(LoadResString(FicheApercuImp_RS_Imprimer));
  FBoutonFermer = new TKVButton(FPaletteBouton);
  FBoutonFermer->setObjectName("BoutonFermer");
  FBoutonFermer->SetCaption(LoadResString(FicheApercuImp_RS_Fermer));
  bas->addStretch(1);
  bas->addWidget(FBoutonOutilImpression);
  bas->addWidget(FBoutonImprimer);
  bas->addWidget(FBoutonFermer);
  FPaletteBouton->setFixedHeight(ScaleToDPI(42));
  principal->addWidget(FPaletteBouton);

  // One scratch bitmap serves all the thumbnails in turn; FormClose frees it and FormShow makes it
  // again.
  FBitmapMiniature = std::make_unique<TBitmap>();

  FBoutonPremierePage->SetOnClick([this](TObject*) { BoutonPremierePageClick(); });
  FBoutonDernierePage->SetOnClick([this](TObject*) { BoutonDernierePageClick(); });
  FBoutonPagePrec->SetOnClick([this](TObject*) { BoutonPagePrecClick(); });
  FBoutonPageSuiv->SetOnClick([this](TObject*) { BoutonPageSuivClick(); });
  FBoutonZoomMoins->SetOnClick([this](TObject*) { BoutonZoomMoinsClick(); });
  FBoutonZoomPlus->SetOnClick([this](TObject*) { BoutonZoomPlusClick(); });
  FBoutonZoom100->SetOnClick([this](TObject*) { BoutonZoom100Click(); });
  FBoutonZoomAjuste->SetOnClick([this](TObject*) { BoutonZoomAjusteClick(); });
  FBoutonZoomLargeur->SetOnClick([this](TObject*) { BoutonZoomLargeurClick(); });
  FBoutonOutilImpression->SetOnClick([this](TObject*) { BoutonOutilImpressionClick(); });
  // BoutonApercuOuImprimerClick rethrows what TExceptionImpression::Traiter did not handle, and
  // this is where it is caught: an exception must not travel back through Qt's signal delivery.
  connect(FBoutonImprimer, &QPushButton::clicked, this, [this] {
    try
    {
      BoutonApercuOuImprimerClick();
    }
    catch (const std::exception& E)
    {
      // What the print exceptions' handler left: the user still learns why nothing went out.
      SignalerErreurSimpleSansTitre(E.what());
    }
  });
  connect(FBoutonFermer, &QPushButton::clicked, this, [this] { BoutonFermerClick(); });
  FEditZoom->SetOnChange([this](TObject*) { EditZoomChange(); });
  FEditPage->SetOnChange([this](TObject*) { EditPageChange(); });
  SetOnPostResize([this](TObject*) { FormResize(); });
  SetOnClose([this](TCloseAction&) { FormClose(); });

  // Last, once the controls exist: findChildren sees only the widgets already created. Those added
  // later to a watched control are picked up by eventFilter.
  for (QWidget* w : findChildren<QWidget*>()) SuivreEvenements(w);
}

TFicheApercuImp::~TFicheApercuImp() = default;

void TFicheApercuImp::SuivreEvenements(QWidget* AControle) { AControle->installEventFilter(this); }

void TFicheApercuImp::SetObservateurConfiguration(std::function<void(TFicheApercuImpConfiguration*)> AObservateur)
{
  // Replaces the previous observer; an empty function removes it.
  ApercuImp_Observateur() = std::move(AObservateur);
}

std::int32_t TFicheApercuImp::NombrePages() const { return FRapport ? FRapport->NombrePagesApercu() : 0; }

TPrinterOrientation TFicheApercuImp::Orientation() const
{
  return FRapport && FRapport->Options() ? FRapport->Options()->Orientation() : poPortrait;
}

// Takes the report only when it has preview pages. With none, the report held before stays in
// place, and the page field is limited to 1.
void TFicheApercuImp::SetRapport(TRapport* ARapport)
{
  const std::int32_t n = ARapport ? ARapport->NombrePagesApercu() : 0;
  FEditPage->SetMinValue(1);
  // At least 1, so that the maximum does not fall below the minimum when the report is empty.
  FEditPage->SetMaxValue(std::max(n, 1));
  if (n > 0)
  {
    FRapport = ARapport;
    // The print range ends at the last page unless the configuration dialogue narrows it.
    FDernierePage = n;
  }
}

void TFicheApercuImp::SetTypeCible(TypeCibleRapport ATypeCible)
{
  // Stored before the switch, so a target without a case of its own still counts for the later
  // tests on FTypeCible, while the captions stay as they were.
  FTypeCible = ATypeCible;
  std::string titre, bouton;
  switch (ATypeCible)
  {
    case impCibleImprimante:
      titre = LoadResString(FicheApercuImp_RS_ApercuAvantImpression);
      bouton = LoadResString(FicheApercuImp_RS_Imprimer);
      FBoutonImprimer->setToolTip(QString::fromStdString(bouton));
      break;
    case impCibleMail:
      titre = LoadResString(FicheApercuImp_RS_ApercuAvantImpression);
      bouton = LoadResString(FicheApercuImp_RS_ImprimerMailer);
      break;
    case impCiblePDF:
    case impCiblePublication:
      titre = LoadResString(FicheApercuImp_RS_ApercuAvantGeneration);
      bouton = LoadResString(FicheApercuImp_RS_Generer);
      break;
    case impCibleMaileva:
      titre = LoadResString(FicheApercuImp_RS_ApercuAvantGeneration);
      bouton = LoadResString(FicheApercuImp_RS_Envoyer);
      break;
    default: return;
  }
  SetCaption(titre);
  FBoutonImprimer->SetCaption(bouton);
}

bool TFicheApercuImp::AfficherApercu()
{
  if (!FRapport)
  {
    SignalerMessageSimple(LoadResString(FicheApercuImp_RS_ApercuImpossible),
                          LoadResString(FicheApercuImp_RS_TitreApercuImpossible));
    return false;
  }
  // True only when the modal result is mrOk, which the output sets when it ran to its end; closing
  // the window or a cancelled run gives false.
  return ShowModal() == mrOk;
}

void TFicheApercuImp::DoShow()
{
  // The base class goes first; FormShow then sets the size and draws the first page.
  TKVSkinForm::DoShow();
  FormShow();
}

void TFicheApercuImp::FormShow()
{
  if (!FRapport) return;
  // Shown again after a close, which freed it.
  if (!FBitmapMiniature) FBitmapMiniature = std::make_unique<TBitmap>();
  // A default size in proportion to the main window, with a ceiling. In landscape a main window of
  // 1000 by 800 gives 850 by 680, while a width of 2000 would give 1700 and is cut to 1098.
  if (const QWidget* principale = Ecran::FormePrincipale())
  {
    const QSize t = principale->size();
    if (Orientation() == poLandscape)
      resize(std::min(static_cast<int>(std::floor(0.85 * t.width())), 1098),
             std::min(static_cast<int>(std::floor(0.85 * t.height())), 739));
    else
      resize(std::min(static_cast<int>(std::floor(0.95 * t.width())), 839),
             std::min(static_cast<int>(std::floor(0.95 * t.height())), 889));
  }
  // After the default size, so that a placement stored for this orientation is applied over it.
  RestaurerPlacementFenetre(this, {ApercuImp_ClePlacement}, ApercuImp_Suffixe(Orientation()));
  // Output is allowed unless the options forbid it; a report without options may be sent.
  const bool sortie = !(FRapport->Options() && FRapport->Options()->InterdireSortie());
  FBoutonImprimer->setEnabled(sortie);
  FBoutonOutilImpression->setEnabled(sortie);
  TCibleRapport* cible = FRapport->GetCibleRapport();
  const bool unParRessource = cible && cible->Options() && cible->Options()->UnDocumentParRessource();
  FBoutonOutilImpression->setVisible(FTypeCible == impCibleImprimante && !unParRessource);
  // The bottom buttons as one group, each at its caption's size.
  for (TKVButton* b : {FBoutonImprimer, FBoutonFermer})
  {
    b->AjusterTaille();
    // A measured width of zero leaves the button's size as it is.
    if (b->TailleMesuree().X > 0) b->setFixedSize(b->TailleMesuree().X, b->TailleMesuree().Y);
  }
  // Before the first page is drawn, since AfficherPage takes its scale from FZoom. The stored
  // value is clamped in case it lies outside the present limits.
  if (FRapport->Options()) FZoom = ApercuImp_Borner(FRapport->Options()->GetZoomApercu(Orientation()));
  BoutonPremierePageClick();
}

void TFicheApercuImp::FormClose()
{
  // Freed even without a report; ListeMiniaturesDrawCell draws nothing while it is null.
  FBitmapMiniature.reset();
  if (!FRapport) return;
  // Kept by orientation, so a landscape report does not change the zoom of portrait ones.
  if (FRapport->Options()) FRapport->Options()->SetZoomApercu(Orientation(), FZoom);
  SauverPlacementFenetre(this, {ApercuImp_ClePlacement}, ApercuImp_Suffixe(Orientation()));
}

void TFicheApercuImp::FormResize()
{
  // Resizes that come before the first page, such as those of the constructor, find FPageCourante
  // at 0 or below and draw nothing. Later ones centre the same page again at the same zoom.
  if (FPageCourante > 0) AfficherPage(FPageCourante, false);
}

// --- navigation and zoom -----------------------------------------------------------------

void TFicheApercuImp::BoutonPremierePageClick() { AfficherPage(1, true); }

// With no pages this asks for page 0, which AfficherPage refuses.
void TFicheApercuImp::BoutonDernierePageClick() { AfficherPage(NombrePages(), true); }

void TFicheApercuImp::BoutonPagePrecClick()
{
  if (FPageCourante > 1) AfficherPage(FPageCourante - 1, true);
}

void TFicheApercuImp::BoutonPageSuivClick()
{
  if (FPageCourante < NombrePages()) AfficherPage(FPageCourante + 1, true);
}

void TFicheApercuImp::EditPageChange()
{
  // The decimals are cut off, and AfficherPage ignores a number outside the report.
  AfficherPage(static_cast<std::int32_t>(std::trunc(FEditPage->GetValue())), true);
}

void TFicheApercuImp::RelacherBoutonsZoom()
{
  // Released without a click, so that the handlers of these buttons do not run and change FZoom
  // again.
  for (TKVFlatBoutonImage* b : {FBoutonZoomAjuste, FBoutonZoom100, FBoutonZoomLargeur}) b->SetDownSansClic(false);
}

void TFicheApercuImp::BoutonZoomMoinsClick()
{
  RelacherBoutonsZoom();
  // Steps of 20 points that do not go past the minimum: 45 becomes 25, while 39 goes straight to
  // ZoomMin.
  FZoom = FZoom < 40 ? ZoomMin : static_cast<TypeZoom>(FZoom - 20);
  AfficherPage(FPageCourante, false);
}

void TFicheApercuImp::BoutonZoomPlusClick()
{
  RelacherBoutonsZoom();
  // The mirror of the step down: 215 becomes 235, while 221 goes straight to ZoomMax.
  FZoom = FZoom > 220 ? ZoomMax : static_cast<TypeZoom>(FZoom + 20);
  AfficherPage(FPageCourante, false);
}

void TFicheApercuImp::BoutonZoom100Click()
{
  RelacherBoutonsZoom();
  // Pressed again after the general release, so that the button shows the mode in force.
  FBoutonZoom100->SetDownSansClic(true);
  FZoom = 100;
  AfficherPage(FPageCourante, false);
}

void TFicheApercuImp::BoutonZoomAjusteClick()
{
  RelacherBoutonsZoom();
  FBoutonZoomAjuste->SetDownSansClic(true);
  FZoom = CalculerZoomAjuste();
  AfficherPage(FPageCourante, false);
}

void TFicheApercuImp::BoutonZoomLargeurClick()
{
  RelacherBoutonsZoom();
  FBoutonZoomLargeur->SetDownSansClic(true);
  FZoom = CalculerZoomLargeur();
  AfficherPage(FPageCourante, false);
}

void TFicheApercuImp::EditZoomChange()
{
  // AfficherPage sets this flag while it writes the zoom into the field. Without the test, that
  // write could come back here as if typed and release the zoom mode just chosen.
  if (FAffichageEnCours) return;
  RelacherBoutonsZoom();
  FZoom = ApercuImp_Borner(static_cast<std::int32_t>(std::trunc(FEditZoom->GetValue())));
  AfficherPage(FPageCourante, false);
}

void TFicheApercuImp::MargesNonImprimablesEcran(std::int32_t& AX, std::int32_t& AY) const
{
  // Both results are set first, so a report without a target or options simply has no margins.
  AX = AY = 0;
  if (!FRapport) return;
  TCibleRapport* cible = FRapport->GetCibleRapport();
  if (!cible || !cible->Options()) return;
  const TConvertisseurUnitesImp& c = ApercuImp_Convertisseur();
  // The target's left margin, in its own pixels, is converted to screen pixels; callers use it for
  // the right side too, as they use the top margin for the bottom.
  AX = c.PixelsEnPixelsEcranX(cible->Options()->MargesNonImprimable().GaucheEnPixels());
  AY = c.PixelsEnPixelsEcranY(cible->Options()->MargesNonImprimable().HautEnPixels());
}

TypeZoom TFicheApercuImp::CalculerZoomAjuste() const
{
  // Before any page is shown, page 1 is the one measured.
  TMetafile* page = FRapport ? FRapport->GetPageApercu(std::max(FPageCourante, 1)) : nullptr;
  // Sizes of zero or less would make the divisions below meaningless, so the zoom stays as it is.
  if (!page || page->TailleCentiemesMM().cx <= 0 || page->TailleCentiemesMM().cy <= 0) return FZoom;
  std::int32_t mx = 0, my = 0;
  MargesNonImprimablesEcran(mx, my);
  const TConvertisseurUnitesImp& c = ApercuImp_Convertisseur();
  const QSize vue = FSBApercu->viewport()->size();
  // The margins are taken off unscaled because AfficherPage adds them unscaled around the page,
  // whatever the zoom.
  const double largeur = c.PixelsEcranXEnMillimetres(vue.width() - 2 * mx - 1);
  const double hauteur = c.PixelsEcranYEnMillimetres(vue.height() - 2 * my - 1);
  const TSize t = page->TailleCentiemesMM();
  // The smaller ratio makes both dimensions fit. A page of 21000 by 29700 hundredths of a
  // millimetre in a view of 210 by 148.5 mm gives 1.0 across and 0.5 down, hence 0.5 and a zoom of
  // 49.
  return ApercuImp_ZoomDe(std::min(hauteur * 100.0 / t.cy, largeur * 100.0 / t.cx));
}

TypeZoom TFicheApercuImp::CalculerZoomLargeur() const
{
  TMetafile* page = FRapport ? FRapport->GetPageApercu(std::max(FPageCourante, 1)) : nullptr;
  if (!page || page->TailleCentiemesMM().cx <= 0 || page->TailleCentiemesMM().cy <= 0) return FZoom;
  std::int32_t mx = 0, my = 0;
  MargesNonImprimablesEcran(mx, my);
  const TConvertisseurUnitesImp& c = ApercuImp_Convertisseur();
  const double largeur = c.PixelsEcranXEnMillimetres(FSBApercu->viewport()->width() - 2 * mx - 1);
  // Only the width counts, so the page may be taller than the view and need scrolling.
  return ApercuImp_ZoomDe(largeur * 100.0 / page->TailleCentiemesMM().cx);
}

// --- the page ----------------------------------------------------------------------------

bool TFicheApercuImp::AvecCadreEnveloppe(std::int32_t ANumero) const
{
  // FRapport is used untested: AfficherPage, which calls this, has already refused a null report.
  TCibleRapport* cible = FRapport->GetCibleRapport();
  if (!cible || !cible->EstPourCourrier() || !cible->Documents()) return false;
  auto* courrier = dynamic_cast<TCibleRapportCourrier*>(cible);
  TListeDocuments& documents = *cible->Documents();
  // Looks for a document whose first page is ANumero, since the address shows on that sheet only.
  // With documents on pages 1 to 3 and 4 to 5, page 4 passes the first and matches the second,
  // while page 2 stops at the first, whose last page is 3. This early stop relies on documents
  // being in page order.
  for (std::int32_t i = 0; i < documents.Count(); ++i)
  {
    const TDocument* d = documents.Items(i);
    if (!d || d->Pages().Count() == 0) continue;
    const std::int32_t premiere = d->Pages().GetPage(0).NumeroPage();
    const std::int32_t derniere = d->Pages().GetPage(d->Pages().Count() - 1).NumeroPage();
    if (premiere == ANumero)
      return Orientation() == poPortrait && courrier && !courrier->SansCadreEnveloppe() &&
             !ApercuImp_LettreEpaisse(d->Pages().Count(), courrier->RectoVerso());
    if (derniere > ANumero) return false;
  }
  return false;
}

void TFicheApercuImp::DessinerCadreEnveloppe(QPainter& APeintre, TCanvas& ACanvas)
{
  const TConvertisseurUnitesImp& c = ApercuImp_Convertisseur();
  // Millimetres on paper are scaled by the zoom before conversion: at 50, the left edge at 105 mm
  // is drawn at 52.5 mm.
  auto x = [&](double AMillimetres) { return c.MillimetresEnPixelsEcranX(AMillimetres * FZoom / 100.0); };
  auto y = [&](double AMillimetres) { return c.MillimetresEnPixelsEcranY(AMillimetres * FZoom / 100.0); };
  // A QRect built from two points includes both, hence the pixel taken off the right and bottom.
  const QRect r(QPoint(x(105), y(39)), QPoint(x(209) - 1, y(82) - 1));
  APeintre.save();
  APeintre.setRenderHint(QPainter::Antialiasing, false);
  APeintre.setPen(QPen(EnQColor(ApercuImp_Argent), 1, Qt::DotLine));
  APeintre.setBrush(Qt::NoBrush);
  APeintre.drawRect(r);
  APeintre.drawLine(r.topLeft(), r.bottomRight());
  APeintre.drawLine(r.topRight(), r.bottomLeft());
  // A tenth of the width and 35 % of the height go on each side: a frame of 200 by 100 pixels
  // leaves a middle box of 160 by 30.
  const std::int32_t dx = static_cast<std::int32_t>(std::trunc(0.10 * r.width()));
  const std::int32_t dy = static_cast<std::int32_t>(std::trunc(0.35 * r.height()));
  const QRect r2 = r.adjusted(dx, dy, -dx, -dy);
  APeintre.setPen(QPen(EnQColor(ApercuImp_Argent), 1, Qt::SolidLine));
  // The white fill hides the diagonals where the text goes.
  APeintre.setBrush(Qt::white);
  APeintre.drawRect(r2);
  APeintre.restore();
  // TRect excludes its right and bottom edges while QRect includes them, hence the added pixels.
  const TRect texte = TDessinImp::ReduireRect(TRect{r2.left(), r2.top(), r2.right() + 1, r2.bottom() + 1}, 0.875);
  ACanvas.Font().SetColor(ApercuImp_Argent);
  ACanvas.Font().SetSize(10);
  ACanvas.Brush().Style = bsClear;
  TDessinImp::EcrireTexteMultiligne(ACanvas, texte, LoadResString(FicheApercuImp_RS_CadreEnveloppe), taCenter,
                                    taVerticalCenter, 0, " ", "", true);
  // The text changed the canvas's own colours, which the painter's restore above came too early to
  // cover; they go back to black for whatever is drawn next.
  ACanvas.Font().SetColor(clBlack);
  ACanvas.Pen().Color = clBlack;
  ACanvas.Pen().Style = psSolid;
}

void TFicheApercuImp::AfficherPage(std::int32_t ANumero, bool AReconstruireMiniatures)
{
  // The single check on page numbers: the page field, the last-page button and the zoom handlers
  // pass theirs on without testing them. Nothing has changed yet when it returns.
  if (!FRapport || ANumero < 1 || ANumero > NombrePages()) return;
  TMetafile* page = FRapport->GetPageApercu(ANumero);
  if (!page) return;
  const TConvertisseurUnitesImp& c = ApercuImp_Convertisseur();
  // 1.
  const std::int32_t m = ScaleToDPI(10);
  const TSize mm = page->TailleCentiemesMM();
  // Hundredths of a millimetre become millimetres, then take the zoom: 21000 at 50 is 105 mm.
  const std::int32_t largeur = c.MillimetresEnPixelsEcranX(mm.cx / 100.0 * FZoom / 100.0);
  const std::int32_t hauteur = c.MillimetresEnPixelsEcranY(mm.cy / 100.0 * FZoom / 100.0);
  std::int32_t mx = 0, my = 0;
  // For this target the margins stay at 0, and paper and page are the same rectangle.
  if (FRapport->GetTypeCibleRapport() != impCibleMaileva) MargesNonImprimablesEcran(mx, my);
  const QRect rectPage(m + mx, m + my, largeur, hauteur);
  // 2.
  FPageCourante = ANumero;
  FRectPage = rectPage;
  // The paper surrounds the page by the non-printable margins. With a border of 10, margins of 5
  // and a page 600 wide, the page runs from 15 to 614 and the paper from 10 to 619, and the bitmap
  // below is 630 wide.
  FRectPapier = rectPage.adjusted(-mx, -my, mx, my);
  // 3. A bitmap too large for memory: the zoom goes down until it fits, never below the minimum.
  const QSize tailleBitmap(FRectPapier.right() + 1 + m, FRectPapier.bottom() + 1 + m);
  const double ratio = devicePixelRatioF();
  // Allocated in device pixels, rounded up so that no fraction is lost: 630 at a ratio of 1.25
  // gives 788. The ratio set on the image afterwards lets the drawing go on in logical pixels.
  QImage image(static_cast<int>(std::ceil(tailleBitmap.width() * ratio)),
               static_cast<int>(std::ceil(tailleBitmap.height() * ratio)), QImage::Format_RGB32);
  if (image.isNull())
  {
    if (FZoom > ZoomMin)
    {
      // The zoom strictly falls at each retry, so the recursion ends at ZoomMin at the latest; the
      // inner call computes the rectangles again for the smaller page.
      FZoom = static_cast<TypeZoom>(std::max<std::int32_t>(FZoom - 20, ZoomMin));
      AfficherPage(ANumero, false);
    }
    return;
  }
  image.setDevicePixelRatio(ratio);
  image.fill(EnQColor(FSBApercu->Color()));
  // 4.
  const QSize vue = FSBApercu->VuePour(tailleBitmap);
  // A bitmap smaller than the view is centred, otherwise it starts at 0 and is scrolled: 630 in a
  // view of 1000 starts at 185.
  const int gauche = tailleBitmap.width() >= vue.width() ? 0 : (vue.width() - tailleBitmap.width()) / 2;
  const int haut = tailleBitmap.height() >= vue.height() ? 0 : (vue.height() - tailleBitmap.height()) / 2;
  {
    // 5.
    const QColor gris = EnQColor(CouleursNeutres[4]);
    // One painter for the image: the canvas's, which the envelope's text goes through too.
    TCanvas canvas(&image);
    QPainter& p = canvas.Peintre();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect tout(QPoint(0, 0), tailleBitmap);
    p.fillRect(tout, gris);
    const bool trace = FRapport->Options() && FRapport->Options()->DebugTrace();
    if (trace) ApercuImp_Cadre(p, tout, EnQColor(ApercuImp_Argent));
    // Paper is white, whatever the theme's window colour (black in the dark mode).
    p.fillRect(FRectPapier, Qt::white);
    // Smooth scaling is meant for the page alone; the restore drops it, with any other state left
    // on the painter, before the frames are drawn.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    page->Dessiner(p, QRectF(FRectPage));
    p.restore();
    // 6.
    if (AvecCadreEnveloppe(ANumero)) DessinerCadreEnveloppe(p, canvas);
    // 7.
    if (trace)
    {
      ApercuImp_Cadre(p, FRectPage, Qt::black);
      ApercuImp_Cadre(p, FRectPapier, Qt::red);
    }
    // 8. Whatever the page drew past its paper is covered again.
    p.fillRect(QRect(QPoint(0, 0), QPoint(FRectPage.right(), 9)), gris);
    p.fillRect(QRect(QPoint(FRectPapier.right() + 1, 0), QPoint(FRectPapier.right() + 9, tailleBitmap.height() - 2)),
               gris);
    p.fillRect(QRect(QPoint(0, FRectPapier.bottom() + 1), QPoint(tailleBitmap.width() - 2, FRectPapier.bottom() + 9)),
               gris);
    if (trace) ApercuImp_Cadre(p, tout, EnQColor(ApercuImp_Argent));
  }
  // The canvas and its painter ended with the block above, so the image is no longer being painted
  // on when it is moved.
  FImage1->Image() = std::move(image);
  FImage1->setGeometry(gauche, haut, tailleBitmap.width(), tailleBitmap.height());
  FImage1->update();
  // 9.
  if (AReconstruireMiniatures)
  {
    // The handler is detached during the rebuild: selecting the line below would otherwise call
    // AfficherPage again from within itself. It is attached again once the selection is in place.
    FListeMiniatures->SetSurSelection(nullptr);
    FListeMiniatures->ViderSelection();
    FListeMiniatures->SetRowCount(NombrePages());
    // One column across the list, its cells square.
    std::int32_t largeur = FListeMiniatures->width();
    // The visible scroll bar takes its width from the column, so that thumbnails are not drawn
    // under it.
    if (QWidget* barre = FListeMiniatures->AscenseurV(); barre && barre->isVisible())
      largeur -= barre->width();
    if (largeur > 0) FListeMiniatures->SetColWidths(0, largeur);
    FListeMiniatures->SetDefaultRowHeight(FListeMiniatures->GetColWidths(0));
    // The list's lines are ranks from 1: line N is page N.
    FListeMiniatures->SelectionnerLigne(ANumero);
    FListeMiniatures->PlacerSurSelection();
    FListeMiniatures->SetSurSelection([this](TObject*) { ListeMiniaturesSurSelection(); });
  }
  // Needed without a rebuild too, since the frame and the highlighted number must move to the new
  // current page.
  FListeMiniatures->Invalidate();
  // 10.
  FSBApercu->AjusterBarres();
  const bool barres = FSBApercu->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ||
                      FSBApercu->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  // The four-way cursor tells that the page can be dragged, which has an effect only when there is
  // something to scroll.
  FImage1->setCursor(barres ? Qt::SizeAllCursor : Qt::ArrowCursor);
  FBoutonPageSuiv->setEnabled(ANumero < NombrePages());
  FBoutonDernierePage->setEnabled(ANumero < NombrePages());
  FBoutonPagePrec->setEnabled(ANumero >= 2);
  FBoutonPremierePage->setEnabled(ANumero >= 2);
  // The fields are updated under the flag that EditZoomChange tests, so that showing the zoom does
  // not count as typing one.
  FAffichageEnCours = true;
  FEditZoom->SetValueSilently(FZoom);
  FEditPage->SetValueSilently(ANumero);
  FAffichageEnCours = false;
  if (TInfosLibelle* l = FListeMiniatures->LibelleExtraction()) l->SetCaption(std::to_string(FZoom) + "%");
  if (TInfosLibelle* l = FListeMiniatures->LibelleSelection())
    l->SetCaption(LoadResString(FicheApercuImp_RS_Page) + " " + std::to_string(ANumero) + " " +
                  LoadResString(FicheApercuImp_RS_Sur) + " " + std::to_string(NombrePages()));
  FBoutonZoomPlus->SetDownSansClic(false);
  FBoutonZoomMoins->SetDownSansClic(false);
  // Enabled while a step of 20 does not meet the limits coded in the click handlers: the last step
  // up starts from 220, the last step down from 40.
  FBoutonZoomPlus->setEnabled(FZoom <= 220);
  FBoutonZoomMoins->setEnabled(FZoom >= 40);
}

// --- thumbnails --------------------------------------------------------------------------

void TFicheApercuImp::ListeMiniaturesDrawCell(std::int32_t ARow, const TRect& ARect)
{
  // Rows count from 0 and pages from 1, so row 0 shows page 1.
  if (!FRapport || !FBitmapMiniature) return;
  TCanvas& canvas = FListeMiniatures->GetCanvas();
  QPainter& p = canvas.Peintre();
  TMetafile* page = FRapport->GetPageApercu(ARow + 1);
  // The right and bottom edges lie outside a TRect but inside a QRect, hence the pixel taken off
  // each.
  const QRect cellule(QPoint(ARect.Left, ARect.Top), QPoint(ARect.Right - 1, ARect.Bottom - 1));
  const bool courante = ARow + 1 == FPageCourante;
  if (page && page->TaillePixels().cx > 0 && page->TaillePixels().cy > 0)
  {
    // 1.
    const QRect interieur(QPoint(cellule.left() + 5, cellule.top() + canvas.TextHeight("X")),
                          QPoint(cellule.right() - 5, cellule.bottom() - 5));
    // 2.
    const TSize t = page->TaillePixels();
    // One scale for both directions keeps the proportions: a page of 1000 by 2000 in an interior
    // of 140 by 100 takes 0.05, giving 50 by 100, centred 45 pixels from the left.
    const double echelle = std::min(static_cast<double>(interieur.height()) / t.cy,
                                    static_cast<double>(interieur.width()) / t.cx);
    const QSize miniature(static_cast<int>(t.cx * echelle), static_cast<int>(t.cy * echelle));
    QRect dessin(QPoint(interieur.left() + (interieur.width() - miniature.width()) / 2,
                        interieur.top() + (interieur.height() - miniature.height()) / 2),
                 miniature);
    std::int32_t nx = 0, ny = 0;
    if (TCibleRapport* cible = FRapport->GetCibleRapport(); cible && cible->Options())
    {
      // The margins shrink with the page. The drawing is then inset by them on each side, the left
      // one serving for the right and the top one for the bottom.
      nx = static_cast<std::int32_t>(cible->Options()->MargesNonImprimable().GaucheEnPixels() * echelle);
      ny = static_cast<std::int32_t>(cible->Options()->MargesNonImprimable().HautEnPixels() * echelle);
    }
    dessin.adjust(nx, ny, -nx, -ny);
    // 3.
    p.fillRect(cellule, EnQColor(FListeMiniatures->Color()));
    // Resized only when the cell size changes; otherwise the same pixels are used again from row
    // to row.
    if (FBitmapMiniature->Width() != cellule.width() || FBitmapMiniature->Height() != cellule.height())
      FBitmapMiniature->SetSize(cellule.width(), cellule.height());
    QImage& scratch = FBitmapMiniature->Image();
    // Clears the page of the row drawn before and gives this one its white paper.
    scratch.fill(Qt::white);
    if (dessin.width() > 0 && dessin.height() > 0)
    {
      {
        // This painter ends with its block, so the drawing is complete before the scratch image is
        // read.
        QPainter m(&scratch);
        m.setRenderHint(QPainter::SmoothPixmapTransform);
        page->Dessiner(m, QRectF(0, 0, dessin.width(), dessin.height()));
      }
      // The source rectangle is in the image's device pixels while the drawing's size is logical,
      // hence the ratio.
      p.drawImage(dessin.topLeft(), scratch, QRect(QPoint(0, 0), dessin.size() * scratch.devicePixelRatio()));
    }
    // 4.
    if (courante)
    {
      const std::int32_t e = ScaleToDPI(4);
      p.save();
      p.setPen(QPen(EnQColor(clHighlight), e));
      p.setBrush(Qt::NoBrush);
      // The pen is centred on the rectangle, so growing it by half the thickness puts the frame
      // around the drawing: with 4 pixels, it grows by 2 and the line's inner edge meets the
      // thumbnail.
      p.drawRect(dessin.adjusted(-e / 2, -e / 2, e / 2, e / 2));
      p.restore();
    }
  }
  // 5. The current page's number on the highlight colour.
  if (courante)
  {
    canvas.Brush().Style = bsSolid;
    canvas.Brush().Color = clHighlight;
    canvas.Font().SetColor(clHighlightText);
  }
  else
  {
    canvas.Brush().Style = bsClear;
    canvas.Font().SetColor(CouleurTexte(true));
  }
  // Written even when the page has no metafile or an empty one, so the row stays identifiable.
  canvas.TextOut(cellule.left() + 2, cellule.top(), std::to_string(ARow + 1));
  canvas.Brush().Style = bsClear;
}

void TFicheApercuImp::ListeMiniaturesSurSelection()
{
  // The selection may be empty, and there is then no line to read.
  if (FListeMiniatures->GetNbLignesSelectionnees() < 1) return;
  // The list is not rebuilt, as this runs from its own selection event and the selected line is
  // already the right one.
  AfficherPage(FListeMiniatures->GetLigneSelectionnee(1), false);
}

// --- mouse and keys ----------------------------------------------------------------------

void TFicheApercuImp::Image1MouseDown(QMouseEvent* AEvenement)
{
  // Screen coordinates, because scrolling moves the image under the mouse and positions relative
  // to it would shift during the drag.
  FPointDeplacement = AEvenement->globalPosition().toPoint();
  FDeplacementEnCours = true;
}

void TFicheApercuImp::Image1MouseMove(QMouseEvent* AEvenement)
{
  if (!FDeplacementEnCours) return;
  const QPoint p = AEvenement->globalPosition().toPoint();
  for (QScrollBar* b : {FSBApercu->horizontalScrollBar(), FSBApercu->verticalScrollBar()})
  {
    const int d = b == FSBApercu->horizontalScrollBar() ? p.x() - FPointDeplacement.x() : p.y() - FPointDeplacement.y();
    // The content follows the hand: dragging 30 pixels to the right takes a bar from 100 to 70.
    // The clamp stops it at both ends.
    b->setValue(std::clamp(b->value() - d, 0, b->maximum()));
  }
  // The next move counts from here, so each one applies only its own distance.
  FPointDeplacement = p;
}

void TFicheApercuImp::Image1MouseUp(QMouseEvent*) { FDeplacementEnCours = false; }

bool TFicheApercuImp::MoletteSur(QWidget* AControle, std::int32_t ADelta, Qt::KeyboardModifiers AModificateurs)
{
  // Control is tested first, so it zooms over the thumbnails as well.
  if (AModificateurs & Qt::ControlModifier)
  {
    if (ADelta > 0)
      FBoutonZoomPlus->Click();
    else
      FBoutonZoomMoins->Click();
    return true;
  }
  // The wheel reaches the innermost control, so the parents are climbed to find out whether it
  // lies in the thumbnail list. Elsewhere false leaves the event to its usual handling.
  for (QWidget* w = AControle; w; w = w->parentWidget())
    if (w == FListeMiniatures)
    {
      if (ADelta > 0)
        FBoutonPagePrec->Click();
      else
        FBoutonPageSuiv->Click();
      return true;
    }
  return false;
}

bool TFicheApercuImp::ToucheEnfoncee(int AToucheQt, Qt::KeyboardModifiers AModificateurs)
{
  // Both modifiers are required: the plus and minus keys of the main keyboard do not zoom, even
  // with Control.
  if (!(AModificateurs & Qt::ControlModifier) || !(AModificateurs & Qt::KeypadModifier)) return false;
  if (AToucheQt == Qt::Key_Plus)
  {
    FBoutonZoomPlus->Click();
    return true;
  }
  if (AToucheQt == Qt::Key_Minus)
  {
    FBoutonZoomMoins->Click();
    return true;
  }
  return false;
}

bool TFicheApercuImp::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // ChildAdded goes to the parent, which is why a watched control is enough to catch its new
  // children and have them watched in turn.
  if (AEvenement->type() == QEvent::ChildAdded)
    if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(AEvenement)->child())) SuivreEvenements(w);
  if (AEvenement->type() == QEvent::Wheel)
  {
    auto* e = static_cast<QWheelEvent*>(AEvenement);
    if (MoletteSur(qobject_cast<QWidget*>(AObjet), e->angleDelta().y(), e->modifiers()))
    {
      e->accept();
      // True stops the event here; otherwise the control under the mouse would scroll as well.
      return true;
    }
  }
  else if (AEvenement->type() == QEvent::KeyPress)
  {
    auto* e = static_cast<QKeyEvent*>(AEvenement);
    if (ToucheEnfoncee(e->key(), e->modifiers())) return true;
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}

// --- sending -----------------------------------------------------------------------------

void TFicheApercuImp::BoutonOutilImpressionClick()
{
  if (!FRapport) return;
  // Only a printer target has settings to configure; with any other the button does nothing.
  auto* cible = dynamic_cast<TCibleRapportImprimante*>(FRapport->GetCibleRapport());
  if (!cible) return;
  if (FImpressionDirecte)
  {
    cible->AppliquerParametres();
    QPrinter* imprimante = TImprimante::Courante().Peripherique();
    if (!imprimante) return;
    QPrintDialog dialogue(imprimante, this);
    dialogue.setObjectName("PopupConfigImprimante");
    if (dialogue.exec() != QDialog::Accepted) return;
    imprimante->setCollateCopies(dialogue.printer()->collateCopies());
    // The order matters: the old converter is released, the settings are loaded again from the
    // target, a converter is made from them, and the margins are calculated last, with the new
    // converter in place.
    LibererConvertisseurCourant();
    bool formatModifie = false;
    cible->ChargerParametres(formatModifie);
    DefinirConvertisseurCourant(cible->CreerConvertisseur());
    if (TOptionsCibleImprimante* options = cible->OptionsImprimante()) options->CalculerMargesNonImprimable();
    return;
  }
  TOptionsCibleImprimante* options = cible->OptionsImprimante();
  bool imprimer = false;
  {
    TFicheApercuImpConfiguration dialogue(this);
    dialogue.Document().SetNombrePage(NombrePages());
    dialogue.Document().SetPageCourante(FPageCourante);
    dialogue.Document().SetNombreCopie(options ? options->NbCopies() : 1);
    // The observer gets the dialogue before it is shown. The pointer is valid only until the end
    // of this block.
    if (ApercuImp_Observateur()) ApercuImp_Observateur()(&dialogue);
    dialogue.ShowModal();
    // Read back however the dialogue was closed; BoutonApercuOuImprimerClick uses this range.
    FPremierePage = dialogue.Document().PremierePage();
    FDernierePage = dialogue.Document().DernierePage();
    if (options && dialogue.Document().NombreCopie() != options->NbCopies())
    {
      options->SetNbCopies(dialogue.Document().NombreCopie());
      cible->AppliquerParametres();
    }
    imprimer = dialogue.Document().ImprimerDepuisConfig();
  }
  if (imprimer)
  {
    // The dialogue has been destroyed by the block's end, so it is not on screen during the print.
    BoutonApercuOuImprimerClick();
    close();
  }
}

void TFicheApercuImp::BoutonApercuOuImprimerClick()
{
  if (!FRapport) return;
  // Stays mrOk unless Lancer answers false or an exception takes the other way out.
  TModalResult resultat = mrOk;
  // 1.
  if (FTypeCible == impCibleMail && !TUtilitaireMailSMTP::VerificationParamSMTP()) return;
  // 2.
  if (TCibleRapport* cible = FRapport->GetCibleRapport()) cible->AppliquerParametres();
  // 3.
  if (FFicheConfiguration && FFicheConfiguration->ShowModal() != mrOk) return;
  // 4.
  FRapport->AfficherProgression();
  // Progress is shown just before this block, and both ways out hide it: the catch before any
  // message appears, and the normal end below.
  try
  {
    // These cases release the preview pages and set no page range; the others print from
    // FPremierePage to FDernierePage.
    if (FImpressionDirecte || FTypeCible == impCibleMail || FTypeCible == impCiblePublication)
      FRapport->LibererApercu();
    else
      FRapport->SetRangePage(FPremierePage, FDernierePage);
    // Must come before Lancer, so that the run is no longer a preview.
    FRapport->SetEstApercu(false);
    if (!FRapport->Lancer()) resultat = mrCancel;
  }
  catch (const std::exception& E)
  {
    // 5.
    FRapport->MasquerProgression();
    // Set before the exception is sorted, so the result is a cancel whether it is handled here or
    // goes on to the caller.
    SetModalResult(mrCancel);
    // The bare throw passes on the original exception with its own type, not a copy cut down to
    // std::exception.
    if (!TExceptionImpression::Traiter(E)) throw;
    return;
  }
  // 6.
  FRapport->MasquerProgression();
  SetModalResult(resultat);
}

void TFicheApercuImp::BoutonFermerClick()
{
  // Gives AfficherApercu a result other than mrOk, hence false.
  SetModalResult(mrCancel);
  close();
}
