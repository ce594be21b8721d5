// The print preview of a report whose pages are generated: one page at a time at a zoom
// of 20 to 240 %, a column of thumbnails, page navigation, and the button that sends the
// report to its current target. For a printer target a second button opens the printer
// set-up or the page-range dialog. The window's placement is kept per orientation.
// Main thread only.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

#include "console/reports/ImpressionOptions.h"
#include "console/ui/forms/KVSkinForm.h"
#include "framework/core/ResourceStrings.h"
#include "platform/gui/Graphiques.h"

class QPrintDialog;
class TBitmap;
class TKVButton;
class TKVFlatBoutonImage;
class TKVLabel;
class TKVNumericEdit;
class TKVCustomPanelTitre;
using TKVPanelTitre = TKVCustomPanelTitre;
class TKVScrollBox;
class TKVSkinListe;
class TCibleRapport;
class TRapport;
class TFicheApercuImpConfiguration;
class TKVCustomSkinPanel;

KV_RESOURCESTRING(FicheApercuImp_RS_ApercuAvantImpression, "Aperçu avant impression")
KV_RESOURCESTRING(FicheApercuImp_RS_ApercuAvantGeneration, "Aperçu avant génération")
KV_RESOURCESTRING(FicheApercuImp_RS_Imprimer, "Imprimer")
KV_RESOURCESTRING(FicheApercuImp_RS_ImprimerMailer, "Imprimer/Mailer")
KV_RESOURCESTRING(FicheApercuImp_RS_Generer, "Générer")
KV_RESOURCESTRING(FicheApercuImp_RS_Envoyer, "Envoyer")
KV_RESOURCESTRING(FicheApercuImp_RS_Fermer, "Fermer")
KV_RESOURCESTRING(FicheApercuImp_RS_Page, "Page")
KV_RESOURCESTRING(FicheApercuImp_RS_Sur, "sur")
KV_RESOURCESTRING(FicheApercuImp_RS_ApercuImpossible, "Impossible d'afficher l'aperçu, une erreur s'est produite.")
KV_RESOURCESTRING(FicheApercuImp_RS_TitreApercuImpossible, "Aperçu impossible")
KV_RESOURCESTRING(FicheApercuImp_RS_ZoomPlus, "Zoom +")
KV_RESOURCESTRING(FicheApercuImp_RS_ZoomMoins, "Zoom -")
KV_RESOURCESTRING(FicheApercuImp_RS_Ajuster, "Ajuster")
KV_RESOURCESTRING(FicheApercuImp_RS_AjusterLargeur, "Ajuster sur la largeur")
KV_RESOURCESTRING(FicheApercuImp_RS_TailleReelle, "Taille réelle")
KV_RESOURCESTRING(FicheApercuImp_RS_PremierePage, "Première page")
KV_RESOURCESTRING(FicheApercuImp_RS_PagePrecedente, "Page précédente")
KV_RESOURCESTRING(FicheApercuImp_RS_PageSuivante, "Page suivante")
KV_RESOURCESTRING(FicheApercuImp_RS_DernierePage, "Dernière page")
KV_RESOURCESTRING(FicheApercuImp_RS_Configurer, "Configurer")
KV_RESOURCESTRING(FicheApercuImp_RS_CadreEnveloppe, "CADRE ENVELOPPE RÉSERVÉ À MAILEVA\r\nAdresse, référence de suivi")

// Silver, the colour of the envelope frame and of the debug frames.
inline constexpr TColor ApercuImp_Argent = 0xC0C0C0;

// The page view: the bitmap the preview draws, shown as it is; the mouse drags the page.
class TImageApercu : public QWidget
{
public:
  explicit TImageApercu(QWidget* AParent);
  QImage& Image() { return FImage; }
  const QImage& Image() const { return FImage; }
  void SetOnMouseDown(std::function<void(QMouseEvent*)> A) { FOnMouseDown = std::move(A); }
  void SetOnMouseMove(std::function<void(QMouseEvent*)> A) { FOnMouseMove = std::move(A); }
  void SetOnMouseUp(std::function<void(QMouseEvent*)> A) { FOnMouseUp = std::move(A); }

protected:
  void paintEvent(QPaintEvent* AEvenement) override;
  void mousePressEvent(QMouseEvent* AEvenement) override;
  void mouseMoveEvent(QMouseEvent* AEvenement) override;
  void mouseReleaseEvent(QMouseEvent* AEvenement) override;

private:
  QImage FImage;
  std::function<void(QMouseEvent*)> FOnMouseDown, FOnMouseMove, FOnMouseUp;
};

class TFicheApercuImp : public TKVSkinForm
{
  KV_CLASSE(TFicheApercuImp, TKVSkinForm)
  explicit TFicheApercuImp(QObject* AOwner = nullptr);
  ~TFicheApercuImp() override;

  static constexpr TypeZoom ZoomMin = 20, ZoomMax = 240;

  void SetRapport(TRapport* ARapport);
  void SetTypeCible(TypeCibleRapport ATypeCible);
  // Modal; true when closed with OK (a successful sending). Without a report, a message.
  bool AfficherApercu();
  void AfficherPage(std::int32_t ANumero, bool AReconstruireMiniatures);
  TypeZoom CalculerZoomAjuste() const;
  TypeZoom CalculerZoomLargeur() const;

  // Set by the caller before AfficherApercu.
  bool ImpressionDirecte() const { return FImpressionDirecte; }
  void SetImpressionDirecte(bool AValeur) { FImpressionDirecte = AValeur; }
  TKVCustomForm* FicheConfiguration() const { return FFicheConfiguration; }
  void SetFicheConfiguration(TKVCustomForm* AFiche) { FFicheConfiguration = AFiche; }

  TRapport* Rapport() const { return FRapport; }
  std::int32_t PageCourante() const { return FPageCourante; }
  TypeZoom Zoom() const { return FZoom; }
  void SetZoom(TypeZoom AZoom) { FZoom = AZoom; }
  QRect RectPage() const { return FRectPage; }
  QRect RectPapier() const { return FRectPapier; }
  std::int32_t PremierePage() const { return FPremierePage; }
  std::int32_t DernierePage() const { return FDernierePage; }
  TypeCibleRapport TypeCible() const { return FTypeCible; }

  // The controls, for the callers that arrange them and for tests.
  TKVPanelTitre* PaletteOutil() const { return FPaletteOutil; }
  TKVLabel* LblPage() const { return FLblPage; }
  TKVFlatBoutonImage* BoutonZoomAjuste() const { return FBoutonZoomAjuste; }
  TKVFlatBoutonImage* BoutonZoom100() const { return FBoutonZoom100; }
  TKVFlatBoutonImage* BoutonZoomMoins() const { return FBoutonZoomMoins; }
  TKVFlatBoutonImage* BoutonZoomPlus() const { return FBoutonZoomPlus; }
  TKVFlatBoutonImage* BoutonPremierePage() const { return FBoutonPremierePage; }
  TKVFlatBoutonImage* BoutonPagePrec() const { return FBoutonPagePrec; }
  TKVFlatBoutonImage* BoutonPageSuiv() const { return FBoutonPageSuiv; }
  TKVFlatBoutonImage* BoutonDernierePage() const { return FBoutonDernierePage; }
  TKVFlatBoutonImage* BoutonZoomLargeur() const { return FBoutonZoomLargeur; }
  TKVNumericEdit* EditZoom() const { return FEditZoom; }
  TKVNumericEdit* EditPage() const { return FEditPage; }
  TKVCustomSkinPanel* PaletteBouton() const { return FPaletteBouton; }
  TKVButton* BoutonImprimer() const { return FBoutonImprimer; }
  TKVFlatBoutonImage* BoutonOutilImpression() const { return FBoutonOutilImpression; }
  TKVButton* BoutonFermer() const { return FBoutonFermer; }
  TKVScrollBox* SBApercu() const { return FSBApercu; }
  TImageApercu* Image1() const { return FImage1; }
  TKVSkinListe* ListeMiniatures() const { return FListeMiniatures; }

  // The handlers, public so that a test runs them as the controls do.
  void BoutonPremierePageClick();
  void BoutonDernierePageClick();
  void BoutonPagePrecClick();
  void BoutonPageSuivClick();
  void EditPageChange();
  void BoutonZoomMoinsClick();
  void BoutonZoomPlusClick();
  void BoutonZoom100Click();
  void BoutonZoomAjusteClick();
  void BoutonZoomLargeurClick();
  void EditZoomChange();
  void BoutonOutilImpressionClick();
  // The sending; a print exception that TExceptionImpression does not handle goes on.
  void BoutonApercuOuImprimerClick();
  void BoutonFermerClick();
  // A wheel step (positive up) over AControle with the modifiers; true when handled.
  bool MoletteSur(QWidget* AControle, std::int32_t ADelta, Qt::KeyboardModifiers AModificateurs);
  // Ctrl with the numeric pad's plus and minus; true when handled.
  bool ToucheEnfoncee(int AToucheQt, Qt::KeyboardModifiers AModificateurs);

  // Called when the page-range dialog opens, so that a test can drive it; none by default.
  static void SetObservateurConfiguration(std::function<void(TFicheApercuImpConfiguration*)> AObservateur);

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
  void DoShow() override;

private:
  void FormShow();
  void FormClose();
  void FormResize();
  void ListeMiniaturesDrawCell(std::int32_t ARow, const TRect& ARect);
  void ListeMiniaturesSurSelection();
  void RelacherBoutonsZoom();
  void DessinerCadreEnveloppe(QPainter& APeintre, TCanvas& ACanvas);
  bool AvecCadreEnveloppe(std::int32_t ANumero) const;
  void MargesNonImprimablesEcran(std::int32_t& AX, std::int32_t& AY) const;
  std::int32_t NombrePages() const;
  TPrinterOrientation Orientation() const;
  void SuivreEvenements(QWidget* AControle);
  void Image1MouseDown(QMouseEvent* AEvenement);
  void Image1MouseMove(QMouseEvent* AEvenement);
  void Image1MouseUp(QMouseEvent* AEvenement);

  TRapport* FRapport = nullptr;
  std::int32_t FPageCourante = 0;
  QRect FRectPage;
  QRect FRectPapier;
  bool FDeplacementEnCours = false;
  QPoint FPointDeplacement;
  TypeZoom FZoom = 100;
  std::int32_t FPremierePage = 1;
  std::int32_t FDernierePage = 1;
  TypeCibleRapport FTypeCible = impCibleAucune;
  bool FImpressionDirecte = false;
  std::unique_ptr<TBitmap> FBitmapMiniature;
  TKVCustomForm* FFicheConfiguration = nullptr;
  bool FAffichageEnCours = false;

  TKVPanelTitre* FPaletteOutil = nullptr;
  TKVLabel* FLblPage = nullptr;
  TKVFlatBoutonImage* FBoutonZoomAjuste = nullptr;
  TKVFlatBoutonImage* FBoutonZoom100 = nullptr;
  TKVFlatBoutonImage* FBoutonZoomMoins = nullptr;
  TKVFlatBoutonImage* FBoutonZoomPlus = nullptr;
  TKVFlatBoutonImage* FBoutonPremierePage = nullptr;
  TKVFlatBoutonImage* FBoutonPagePrec = nullptr;
  TKVFlatBoutonImage* FBoutonPageSuiv = nullptr;
  TKVFlatBoutonImage* FBoutonDernierePage = nullptr;
  TKVFlatBoutonImage* FBoutonZoomLargeur = nullptr;
  TKVNumericEdit* FEditZoom = nullptr;
  TKVNumericEdit* FEditPage = nullptr;
  TKVCustomSkinPanel* FPaletteBouton = nullptr;
  TKVButton* FBoutonImprimer = nullptr;
  TKVFlatBoutonImage* FBoutonOutilImpression = nullptr;
  TKVButton* FBoutonFermer = nullptr;
  TKVScrollBox* FSBApercu = nullptr;
  TImageApercu* FImage1 = nullptr;
  TKVSkinListe* FListeMiniatures = nullptr;
};
