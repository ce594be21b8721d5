// The developer's structure spy, opened by F11 when the debug flag is set: the tree of
// controls of the window under the cursor, the outline of the selected control, its
// debug information and its live properties. F11 released anywhere (an application-wide
// key filter) captures the widget under the cursor and the focused one and shows the spy
// modally; a second F11 while it is open is swallowed. A control dragged in the tree moves
// under the control it is dropped on, never under itself or its own descendants.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "console/diagnostics/ArbreControlesF11.h"
#include "console/diagnostics/ParametresF11.h"
#include "console/ui/forms/KVSkinForm.h"

class QWidget;
class TFicheEspionStructureF11;

// Captures the control under the cursor and the focused one when built; ShowInfos opens
// the spy on them. The caller copies Params() back into its own record afterwards.
class TInstanciateurF11
{
public:
  explicit TInstanciateurF11(const TypeParametresF11& AParams);
  ~TInstanciateurF11();

  // Nothing without a control under the cursor; otherwise shows the spy modally.
  void ShowInfos();

  TypeParametresF11& Params() { return FParams; }
  QWidget* CtrlCurseur() const { return FCtrlCurseur; }
  QWidget* CtrlFocused() const { return FCtrlFocused; }
  TFicheEspionStructureF11* Fiche() const { return FFiche.get(); }

  // The control under the screen point: the deepest child of the top window there,
  // hidden and disabled ones included; else the active form.
  static QWidget* ControleSousPoint(const QPoint& APoint);

private:
  TypeParametresF11 FParams;
  QPointer<QWidget> FCtrlCurseur;
  QPointer<QWidget> FCtrlFocused;
  std::unique_ptr<TFicheEspionStructureF11> FFiche;
};

// The process's counters of the spy's bottom line, read afresh at each rebuild of the tree:
// resident and virtual memory, the open descriptors against the soft RLIMIT_NOFILE, and the
// X resources the console holds against its connection's identifier space (the X-Resource
// extension); with no X server, or one without the extension, Qt's live widgets and
// windows instead. A counter that cannot be read is 0.
struct TypeCompteursProcessusF11
{
  std::int64_t Residente = 0, Virtuelle = 0;  // bytes
  std::int64_t Descripteurs = 0, LimiteDescripteurs = 0;
  bool AvecX = false;
  std::uint64_t RessourcesX = 0, QuotaX = 0;
  std::int64_t Widgets = 0, Fenetres = 0;
};
TypeCompteursProcessusF11 LireCompteursProcessusF11();
// " RAM: 152Mo - Virtuelle: 1204Mo - Descripteurs: 41/1024 - Ressources X: 312/2097152 ",
// or "… - Widgets Qt: 211 - Fenêtres Qt: 3 " without X resources.
std::string TexteCompteursF11(const TypeCompteursProcessusF11& ACompteurs);
std::string TexteCompteursF11();

class TKVTreeviewListe;
class TKVCustomSkinPanel;
class TKVSplitter;
class TKVLabel;
class TKVHTMLViewer;
class TKVCheckBox;
class TKVPopupMenu;
class TKVMenuItem;
class TKVSkinListeBoutonImage;

// The property panel of the spy form (its lines, the colour dialog): built by the form
// when it is created, told each time the selection changes.
class IPanneauProprietesF11
{
public:
  virtual ~IPanneauProprietesF11() = default;
  virtual void RafraichirProprietes() = 0;
};
// Builds the property panel inside AFiche's bottom and right panels (null: none).
std::unique_ptr<IPanneauProprietesF11> CreerPanneauProprietesF11(TFicheEspionStructureF11& AFiche);

// The spy form, caption "Emplacement contrôle sous le curseur". Escape closes it.
class TFicheEspionStructureF11 : public TKVSkinForm
{
public:
  // Posted to itself after it is shown (painted first): rebuild the tree; apply the
  // style-element checks.
  static constexpr std::uint32_t WM_ESPION_RECONSTRUIRE = 0x0400 + 0x2000;
  static constexpr std::uint32_t WM_ESPION_STYLEELEMENTS = 0x0400 + 0x2001;

  // AOverlay: the factory's outline window (borrowed, may be null).
  TFicheEspionStructureF11(QObject* AOwner, TInstanciateurF11& AInstanciateur, QWidget* ACtrlCurseur,
                           QWidget* ACtrlFocused, TWCtrlFrameRect* AOverlay);
  ~TFicheEspionStructureF11() override;

  TypeParametresF11& Params() { return FInstanciateur.Params(); }
  const TArbreControlesF11& Arbre() const { return FArbre; }
  TWCtrlFrameRect* Overlay() const { return FOverlay; }
  void SetOverlay(TWCtrlFrameRect* AOverlay) { FOverlay = AOverlay; }
  TWCtrlFrameRect::TDrawingType DrawingType() const { return FDrawingType; }
  void SetDrawingType(TWCtrlFrameRect::TDrawingType AType);

  // The control of the tree's current node; false and null without one.
  bool ControleCourant(QWidget*& AControle) const;
  // The controls of the selected nodes, in line order.
  std::vector<QWidget*> ControlesSelectionnes() const;
  // The tree node (its number in the model) now current; 0 without one.
  std::uint32_t NumeroCourant() const;
  // Makes the node of AControle current; false when it is not in the tree.
  bool ChoisirControle(const QWidget* AControle);

  // Rebuilds the tree now (what the posted rebuild runs).
  void ConstruireArbre();
  // Hourglass, then the rebuild once the form had a chance to paint.
  void DemanderReconstruction();
  // The invisible-controls toggle (the tree's last button).
  void BasculerInvisibles(bool ADown);
  // Section panel: rebuilds the viewer for the current control.
  void RefreshInfosDebug();
  // The lines "Export Childs" writes for the current node; WriteExport writes them.
  std::vector<std::string> LignesExportCourant() const;
  bool EcrireExport(const std::string& AFichier) const;
  // Selects every node with an anomaly; false (and the message box) when none.
  bool SelectionnerAnomalies();
  void SelectionnerPlusProfond();
  // Redraws the overlay over the current control (hidden for dtNone or no control).
  void RedessinerOverlay();

  // What the property panel and the tests reach.
  TKVTreeviewListe* TVControls() const { return FTVControls; }
  TKVCustomSkinPanel* PanelBottom() const { return FPanelBottom; }
  TKVCustomSkinPanel* PanelRight() const { return FPanelRight; }
  TKVHTMLViewer* HTMLViewer() const { return FHTMLViewer; }
  // The sections the viewer last received.
  const std::string& HtmlInfosDebug() const { return FHtmlInfosDebug; }
  TKVLabel* LblInfos() const { return FLblInfos; }
  TKVCheckBox* CBDebug(TypeDebugGenerique AType) const { return FCBDebug[AType]; }
  TKVCheckBox* CBEfficiency() const { return FCBEfficiency; }
  TKVCheckBox* CBPictures() const { return FCBPictures; }
  TKVMenuItem* CmdDebug() const { return FCmdDebug; }
  TKVPopupMenu* PopupMenu() const { return FPopupMenu; }
  TKVSkinListeBoutonImage* BoutonListe(std::int32_t AIndex) const { return FBoutons[AIndex]; }
  IPanneauProprietesF11* Proprietes() const { return FProprietes.get(); }

  // The model number of a tree-view node and back (0 when none).
  std::uint32_t NumeroModele(std::uint32_t ANumeroListe) const;
  std::uint32_t NumeroListe(std::uint32_t ANumeroModele) const;

protected:
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;
  void showEvent(QShowEvent* AEvent) override;

private:
  void FormCreate();
  void CreerCasesDebug();
  void CBInfosDebugClick(TKVCheckBox* ASender);
  void TVControlsNodeChange();
  void RemplirListe();
  void ConstruireMenu();
  void PanelFiltresPostResize();
  void ExporterAvecDialogue();
  void FinReconstruction();

  TInstanciateurF11& FInstanciateur;
  QPointer<QWidget> FCtrlCurseur;
  QPointer<QWidget> FCtrlFocused;
  QPointer<QWidget> FCtrlAReselectionner;
  std::uint32_t FNumeroCurseur = 0, FNumeroFocused = 0, FNumeroAReselectionner = 0;
  TWCtrlFrameRect* FOverlay = nullptr;
  TWCtrlFrameRect::TDrawingType FDrawingType = TWCtrlFrameRect::dtControls;
  TArbreControlesF11 FArbre;
  // Tree-view node number of each model node (index: model number - 1), and back.
  std::vector<std::uint32_t> FNumerosListe;

  TKVSplitter* FSplitter = nullptr;
  TKVTreeviewListe* FTVControls = nullptr;
  TKVCustomSkinPanel* FPanelBottom = nullptr;
  TKVCustomSkinPanel* FPanelRight = nullptr;
  TKVLabel* FLblInfos = nullptr;
  TKVCustomSkinPanel* FPanelFiltres = nullptr;
  QWidget* FPanelTitreInfosDebug = nullptr;
  std::int32_t FHauteurBaseFiltres = 0;
  TKVHTMLViewer* FHTMLViewer = nullptr;
  std::string FHtmlInfosDebug;
  TKVCheckBox* FCBPictures = nullptr;
  TKVCheckBox* FCBEfficiency = nullptr;
  TKVCheckBox* FCBDebug[5] = {};
  TKVPopupMenu* FPopupMenu = nullptr;
  TKVMenuItem* FCmdDebug = nullptr;
  TKVSkinListeBoutonImage* FBoutons[5] = {};
  bool FSablier = false;
  std::unique_ptr<IPanneauProprietesF11> FProprietes;
};
