/*
 * Runs a modal window that inspects the widgets of the running program. TInstanciateurF11 notes
 * the control under the cursor and the focused one, then opens the form together with an overlay
 * that marks the chosen control. The form builds its model tree, copies it into a list that
 * assigns its own numbers, and translates between the two through FNumerosListe. Building is
 * posted as a message on each show or change of the invisibles option, under a wait cursor.
 * Choices end in TVControlsNodeChange, which refreshes the properties, the debug report and the
 * overlay. Display options are written back to Params, from which a new form starts.
 */
#include "console/diagnostics/EspionStructureF11.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWindow>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>

#include "console/diagnostics/InfosDebugF11.h"
#include "console/diagnostics/WCtrlFrameRect.h"
#include "console/lists/TracePngControlEcran.h"
#include "console/lists/composites/KVTreeviewListe.h"
#include "console/lists/grid/KVAscenseursListe.h"
#include "console/lists/grid/KVDragControlKovalin.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/KVDrawingZone.h"
#include "console/ui/draw/KVTextesHtml.h"
#include "console/ui/draw/KVVantorFontCombinaisons.h"
#include "console/ui/html/KVRadioCheck.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/panels/KVGridPanel.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/panels/KVSplitter.h"
#include "console/html/KVHTMLUtils.h"
#include "console/html/KVHTMLViewer.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Format.h"
#include "platform/gui/FenetresX11.h"

namespace
{
// Filled in again at each build with the list's deepest level; until then the button shows 0.
const char* const HintPlusProfond = "Afficher le noeud le plus profond dans l'arbre [%d]";
}  // namespace

namespace
{
// Runs its action after each resize of the watched widget.
class TSuiviRedimension : public QObject
{
public:
  // The watched widget becomes the parent, so it deletes this object and callers need not keep the
  // pointer.
  TSuiviRedimension(QWidget* AWidget, std::function<void()> AAction) : QObject(AWidget), FAction(std::move(AAction))
  {
    AWidget->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    // Qt sends the resize event once the geometry has changed, so the action already reads the new
    // size. The event is then passed on, not consumed.
    if (AEvenement->type() == QEvent::Resize) FAction();
    return QObject::eventFilter(AObjet, AEvenement);
  }

private:
  std::function<void()> FAction;
};
}  // namespace

// ===== Factory =====

QWidget* TInstanciateurF11::ControleSousPoint(const QPoint& APoint)
{
  // widgetAt returns null when the point lies over no widget of this application. The active
  // window can be null as well, so callers must test the result.
  if (QWidget* w = QApplication::widgetAt(APoint)) return w;
  return QApplication::activeWindow();
}

// Both controls are captured at construction, before the form opens and takes the cursor position
// and focus for itself.
TInstanciateurF11::TInstanciateurF11(const TypeParametresF11& AParams)
    : FParams(AParams), FCtrlCurseur(ControleSousPoint(QCursor::pos())), FCtrlFocused(QApplication::focusWidget())
{
}

TInstanciateurF11::~TInstanciateurF11() = default;

void TInstanciateurF11::ShowInfos()
{
  if (!FCtrlCurseur) return;
  // The form receives the overlay in its constructor, whereas the overlay needs the tree that
  // lives in the form. The overlay is therefore created first and given the tree afterwards.
  auto overlay = std::make_unique<TWCtrlFrameRect>();
  FFiche.reset(TKVCustomForm::Creer<TFicheEspionStructureF11>(nullptr, *this, FCtrlCurseur.data(), FCtrlFocused.data(),
                                                               overlay.get()));
  overlay->SetArbre(&FFiche->Arbre());
  FFiche->ShowModal();
  // The overlay is local and dies when this method returns, while the form stays in FFiche.
  // Clearing the pointer keeps RedessinerOverlay from reaching a destroyed object.
  FFiche->SetOverlay(nullptr);
}

TypeCompteursProcessusF11 LireCompteursProcessusF11()
{
  TypeCompteursProcessusF11 c;
  // statm counts in pages, not bytes. With 4096-byte pages, 25600 resident pages give 104857600
  // bytes, which TexteCompteursF11 shows as 100 Mo.
  const long page = ::sysconf(_SC_PAGESIZE);
  if (std::FILE* f = std::fopen("/proc/self/statm", "r"))
  {
    long long taille = 0, residente = 0;
    // Both fields must be read; otherwise the memory figures keep their defaults.
    if (std::fscanf(f, "%lld %lld", &taille, &residente) == 2)
    {
      c.Virtuelle = taille * page;
      c.Residente = residente * page;
    }
    std::fclose(f);
  }
  if (DIR* d = ::opendir("/proc/self/fd"))
  {
    // Skips "." and ".."; each other entry is one open descriptor. With three open files the
    // listing shows four, because opendir holds one itself.
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++c.Descripteurs;
    --c.Descripteurs;  // the listing's own
    ::closedir(d);
  }
  // An unlimited quota is stored as -1 and printed as such; a failed call leaves the default
  // value.
  if (rlimit l{}; ::getrlimit(RLIMIT_NOFILE, &l) == 0)
    c.LimiteDescripteurs = l.rlim_cur == RLIM_INFINITY ? -1 : static_cast<std::int64_t>(l.rlim_cur);
  // The result decides which pair of figures is valid: X resources when true, otherwise the Qt
  // widget and window counts gathered below.
  c.AvecX = FenetresX11::RessourcesClient(c.RessourcesX, c.QuotaX);
  if (!c.AvecX)
  {
    c.Widgets = static_cast<std::int64_t>(QApplication::allWidgets().size());
    c.Fenetres = static_cast<std::int64_t>(QGuiApplication::allWindows().size());
  }
  return c;
}

std::string TexteCompteursF11(const TypeCompteursProcessusF11& A)
{
  const std::string memoire =
      Format(" RAM: %.fMo - Virtuelle: %.fMo - Descripteurs: %d/%d",
             {static_cast<double>(A.Residente) / 1048576.0, static_cast<double>(A.Virtuelle) / 1048576.0,
              A.Descripteurs, A.LimiteDescripteurs});
  if (A.AvecX) return memoire + Format(" - Ressources X: %u/%u ", {A.RessourcesX, A.QuotaX});
  return memoire + Format(" - Widgets Qt: %d - Fenêtres Qt: %d ", {A.Widgets, A.Fenetres});
}

std::string TexteCompteursF11() { return TexteCompteursF11(LireCompteursProcessusF11()); }

// ===== Form =====

TFicheEspionStructureF11::TFicheEspionStructureF11(QObject* AOwner, TInstanciateurF11& AInstanciateur,
                                                   QWidget* ACtrlCurseur, QWidget* ACtrlFocused,
                                                   TWCtrlFrameRect* AOverlay)
    : TKVSkinForm(AOwner, "Emplacement contrôle sous le curseur", 1), FInstanciateur(AInstanciateur),
      FCtrlCurseur(ACtrlCurseur), FCtrlFocused(ACtrlFocused), FOverlay(AOverlay)
{
  FormCreate();
}

TFicheEspionStructureF11::~TFicheEspionStructureF11() { CommencerDestruction(); }

// Builds the controls first, then their handlers, the menu, the check boxes and the properties
// panel, and aligns everything last. No node exists yet at this stage: the tree is filled after
// the form is shown.
void TFicheEspionStructureF11::FormCreate()
{
  resize(1100, 720);
  SetName("FicheEspionStructureF11");

  FPanelBottom = new TKVSkinPanel(this);
  FPanelBottom->SetName("PanelBottom");
  FPanelBottom->setGeometry(0, 0, 1100, 28);
  FPanelBottom->SetAlign(alBottom);
  FLblInfos = new TKVLabel(FPanelBottom);
  FLblInfos->SetName("LblInfos");
  FLblInfos->SetAlign(alLeft);
  FLblInfos->setGeometry(0, 0, 600, 28);

  FTVControls = new TKVTreeviewListe(this);
  FTVControls->SetName("TVControls");
  FTVControls->setGeometry(0, 0, 460, 600);
  FTVControls->SetAlign(alLeft);
  FTVControls->SetActiverMultiSelection(true);
  FTVControls->SetActiverDragDrop(true);
  FSplitter = new TKVSplitter(this);
  FSplitter->SetName("KVSplitter");
  // Starts at x = 460, the initial width of the tree, so the splitter lies against its right edge.
  FSplitter->setGeometry(460, 0, 5, 600);
  FSplitter->SetAlign(alLeft);

  FPanelRight = new TKVSkinPanel(this);
  FPanelRight->SetName("PanelRight");
  FPanelRight->SetAlign(alClient);
  FPanelFiltres = new TKVSkinPanel(FPanelRight);
  FPanelFiltres->SetName("PanelFiltres");
  FPanelFiltres->setGeometry(0, 0, 600, 26);
  FPanelFiltres->SetAlign(alTop);
  auto* flux = new TKVFlowPanel(FPanelFiltres);
  flux->SetName("PanelTitreInfosDebug");
  flux->SetAlign(alClient);
  flux->SetColor(CouleurFondSecondaire());
  FPanelTitreInfosDebug = flux;
  FHTMLViewer = new TKVHTMLViewer(FPanelRight);
  FHTMLViewer->SetName("HTMLViewer");
  FHTMLViewer->SetAlign(alClient);
  FHTMLViewer->SetOnAfterDraw(
      [](TKVCustomHTMLViewer* AVue)
      {
        // The canvas can be null, in which case this draw reports nothing.
        if (TCanvas* c = AVue->Zone()->GetCanvasDessin()) SignalerImagesNonDessinees(AVue->Document(), *c);
      });

  // The tree's pictures, in the numbering the nodes use.
  auto& pictos = FTVControls->Pictogrammes();
  // The order of these calls gives the picture index and must follow TImageEspionF11: 0 form or
  // frame, 1 lone client child, 2 overflowing its parent, 3 stray on a title panel.
  pictos.push_back(TypeInfoChar::CreateBasic(C_icon_file_text_alt, clNone, efsNormal, rGrand));
  pictos.push_back(TypeInfoChar::CreateBasic(C_icon_question_sign, CouleurHex(0xFFA500), efsNormal, rGrand));
  pictos.push_back(TypeInfoChar::CreateBasic(C_icon_fullscreen, CouleurRouge(false), efsNormal, rGrand));
  pictos.push_back(TypeInfoChar::CreateBasic(C_icon_warning_sign, CouleurRouge(false), efsNormal, rGrand));

  struct TDefBouton
  {
    TypeCodeChar Code;
    const char* Hint;
  };
  // The position in this table is the index in FBoutons, and the handlers below are attached by
  // that index, so reordering one means reordering the other.
  const TDefBouton boutons[5] = {
      {C_icon_signin, "Aller au contrôle qui était focused au moment de l'apparition de cette fiche"},
      {C_icon_curseur_souris,
       "Cette fiche déploie et sélectionne automatiquement le contrôle placé sous le curseur lors de son "
       "apparition.\r\nCliquer ici pour resélectionner ce contrôle."},
      {C_icon_question_sign,
       "Sélectionner tous les noeuds représentant des contrôles avec de potentielles anomalies détectées"},
      {C_icon_ol, "Afficher le noeud le plus profond dans l'arbre [0]"},
      {C_icon_eye_close, "Afficher/Masquer les invisibles"}};
  for (std::int32_t i = 0; i < 5; ++i)
  {
    FBoutons[i] = FTVControls->AjouterBouton(true, i);
    // A button may be missing, so each later use of FBoutons tests the pointer first.
    if (!FBoutons[i]) continue;
    FBoutons[i]->SetPicto(boutons[i].Code, clNone);
    FBoutons[i]->SetHint(boutons[i].Hint);
  }
  // Takes a model number. When it has no counterpart in the list the selection stays as it is, but
  // the panels are still refreshed.
  auto choisir = [this](std::uint32_t AModele)
  {
    if (const std::uint32_t n = NumeroListe(AModele)) FTVControls->SelectionnerNoeud(n);
    TVControlsNodeChange();
  };
  // The number is read from the member at click time, so the button follows the latest rebuild.
  if (FBoutons[0]) FBoutons[0]->SetOnClick([this, choisir](TObject*) { choisir(FNumeroFocused); });
  if (FBoutons[1]) FBoutons[1]->SetOnClick([this, choisir](TObject*) { choisir(FNumeroCurseur); });
  if (FBoutons[2])
    FBoutons[2]->SetOnClick(
        [this](TObject*)
        {
          if (!SelectionnerAnomalies())
            QMessageBox::information(this, "Suggestions", "Aucun conseil disponible dans cet arbre");
        });
  if (FBoutons[3]) FBoutons[3]->SetOnClick([this](TObject*) { SelectionnerPlusProfond(); });
  if (FBoutons[4])
  {
    FBoutons[4]->SetAllowAllUp(true);
    FBoutons[4]->SetGroupIndex(1);
    // The saved state is restored before the click handler is attached, so opening the form does
    // not ask for a second build through it.
    FBoutons[4]->SetDownSansClic(Params().ShowInvisibles);
    FBoutons[4]->SetOnClick([this](TObject*) { BasculerInvisibles(FBoutons[4]->GetDown()); });
  }

  FTVControls->SetOnNodeChange([this](TObject*, std::uint32_t, const TypeTreeNode&) { TVControlsNodeChange(); });
  FTVControls->SetOnNodeAccederHint(
      [this](TObject*, std::uint32_t ANumero, const TypeTreeNode&, std::string& AText)
      {
        const std::string picto = VantorFontCharToHtml(C_icon_question_sign, CouleurHex(0xFFA500), "", 0, "");
        AText += FArbre.TexteHint(NumeroModele(ANumero), picto);
        // Text that is already in the expected HTML form is not wrapped twice, and an empty hint
        // stays empty.
        if (!AText.empty() && !IsKovalinHtml(AText)) AText = MakeKovalinHtml(AText, 640);
      });
  // Moving a control to another parent: never under itself or its own descendants.
  FTVControls->SetOnDragCreateNoeud(
      [this](TObject*, const TypeNodeInfo& AOrigine, TDragControlKovalin& ADrag)
      {
        QWidget* c = FArbre.Controle(NumeroModele(AOrigine.Numero));
        // No drag starts for a node whose control has been destroyed, nor for a top-level window.
        if (!c || !c->parentWidget()) return false;
        ADrag.SetTitle("Modifier le parent du contrôle " + NomControle(c));
        return true;
      });
  FTVControls->SetOnDragInfosNoeud(
      [this](TObject*, TDragControlKovalin& ADrag, TDragState, const TypeNodeInfo& AOrigine, const TypeNodeInfo& ADest)
      {
        QWidget* c = FArbre.Controle(NumeroModele(AOrigine.Numero));
        QWidget* d = FArbre.Controle(NumeroModele(ADest.Numero));
        // Null controls are refused by ParentageAutorise, so a hover over an unknown node or a
        // destroyed control needs no separate test.
        ADrag.SetAcceptDrag(TArbreControlesF11::ParentageAutorise(c, d));
        ADrag.SetLookDragAction(dlaInsererDedans);
      });
  FTVControls->SetOnDropInfosNoeud(
      [this](TObject*, TDragControlKovalin&, TDropTargetInfo, const TypeNodeInfo& AOrigine, TypeNodeInfo& ADest,
             TypeDropKind&, bool& AAccept)
      {
        QWidget* c = FArbre.Controle(NumeroModele(AOrigine.Numero));
        QWidget* d = FArbre.Controle(NumeroModele(ADest.Numero));
        AAccept = false;  // the tree is not rebuilt: the node stays where it was
        // Tested again at the drop, since either control may have disappeared or moved since the
        // last hover.
        if (!TArbreControlesF11::ParentageAutorise(c, d)) return;
        c->setParent(d);
        // Qt hides a widget when setParent changes its parent, so without this call the moved
        // control would vanish from the screen.
        c->show();
      });

  FPopupMenu = new TKVPopupMenu(this);
  FTVControls->SetPopupMenuListe(FPopupMenu);
  // Sets FCmdDebug, which RefreshInfosDebug uses without a null test, as it does the check boxes
  // created next. Both must exist before a node can be selected.
  ConstruireMenu();

  CreerCasesDebug();
  new TSuiviRedimension(FPanelTitreInfosDebug, [this] { PanelFiltresPostResize(); });
  FDrawingType = Params().DrawingType;
  SetOnKeyDown(
      [this](QObject*, int& AKey, Qt::KeyboardModifiers)
      {
        if (AKey == Qt::Key_Escape) SetModalResult(mrCancel);
      });
  // TVControlsNodeChange tests FProprietes for null, so a node change that arrives before this
  // point is harmless to it.
  FProprietes = CreerPanneauProprietesF11(*this);
  AlignerControles(this);
}

void TFicheEspionStructureF11::CreerCasesDebug()
{
  auto cree = [this](const std::string& ACaption, bool AChecked)
  {
    auto* c = new TKVCheckBox(FPanelTitreInfosDebug);
    c->SetCaption(ACaption);
    c->SetAlignWithMargins(true);
    TMargins m = c->Margins();
    // Only the left margin is removed; the others keep their values. PanelFiltresPostResize adds
    // what remains to the width it needs.
    m.Left = 0;
    c->SetMargins(m);
    c->SetAlign(alLeft);
    // As wide as its caption: the strip holds the seven boxes side by side.
    c->setGeometry(0, 0, c->fontMetrics().horizontalAdvance(QString::fromStdString(ACaption)) + 26, 22);
    c->SetCheckedSansClic(AChecked);
    c->SetOnClick([this, c](TObject*) { CBInfosDebugClick(c); });
    return c;
  };
  FCBPictures = cree(CaptionImagesF11, Params().ShowPictures);
  FCBEfficiency = cree(CaptionEfficienceF11, Params().ShowEfficiency);
  // The index g links a box to its caption, its saved state in Params and its entry in
  // TChoixSectionsF11::Textes, so the three orders must agree.
  for (std::int32_t g = 0; g < 5; ++g) FCBDebug[g] = cree(CaptionsDebugF11[g], Params().CheckBoxDebugState[g]);
}

void TFicheEspionStructureF11::PanelFiltresPostResize()
{
  // Two rows when the boxes side by side do not fit in the strip.
  if (FHauteurBaseFiltres == 0) FHauteurBaseFiltres = FPanelFiltres->height();
  // Example: with a base height of 26, boxes that need 640 pixels in a strip 600 wide give a
  // height of 52; once the strip reaches 640 it returns to 26. The base is taken on the first call
  // only, because the later height may already be doubled.
  std::int32_t largeur = 0;
  for (QWidget* w : EnfantsControle(FPanelTitreInfosDebug))
  {
    // isHidden is true only for a widget hidden explicitly. Testing isVisible instead would drop
    // all the boxes while the form itself is not yet shown.
    if (w->isHidden()) continue;
    largeur += w->width();
    if (const TKVControle* c = TKVControle::De(w); c && c->AlignWithMargins()) largeur += c->Margins().Left + c->Margins().Right;
  }
  const std::int32_t hauteur = FPanelTitreInfosDebug->width() < largeur ? 2 * FHauteurBaseFiltres : FHauteurBaseFiltres;
  // Resizing and aligning below can resize the strip and bring control back here; an unchanged
  // height ends that loop.
  if (hauteur == FPanelFiltres->height()) return;
  FPanelFiltres->resize(FPanelFiltres->width(), hauteur);
  AlignerControles(FPanelRight);
}

void TFicheEspionStructureF11::ConstruireMenu()
{
  FPopupMenu->ClearItems();
  auto item = [this](const std::string& ACaption, std::function<void()> AAction)
  {
    auto* i = new TKVMenuItem();
    i->SetCaption(ACaption);
    // Items given no action, the "-" entries and the debug commands' parent, get no handler.
    if (AAction) i->SetOnClick([AAction](TKVMenuItem*) { AAction(); });
    FPopupMenu->Add(i);
    return i;
  };
  item("BringToFront",
       [this]
       {
         QWidget* c = nullptr;
         // The control is looked up when the item is clicked, so the menu need not be rebuilt at
         // each selection. A widget without a parent is left alone.
         if (ControleCourant(c) && c->parentWidget()) c->raise();
       });
  item("SendToBack",
       [this]
       {
         QWidget* c = nullptr;
         if (ControleCourant(c) && c->parentWidget()) c->lower();
       });
  item("Remove size constraints",
       [this]
       {
         // Acts on the whole multiple selection; plain Qt widgets are passed over because they are
         // not library controls.
         for (QWidget* c : ControlesSelectionnes())
           if (TKVControle* kv = TKVControle::De(c)) kv->SetConstraints(TSizeConstraints{});
       });
  item("-", nullptr);
  item("Expand Childs", [this] { FTVControls->DeployerNoeud(FTVControls->GetNumeroSelectionne(), true); });
  item("Export Childs", [this] { ExporterAvecDialogue(); });
  item("-", nullptr);
  // Kept in a member because RefreshInfosDebug replaces its sub-items for each control.
  FCmdDebug = item("Commandes debug", nullptr);
}

std::uint32_t TFicheEspionStructureF11::NumeroModele(std::uint32_t ANumeroListe) const
{
  // FNumerosListe holds 0 for nodes not yet added, so 0 must be turned away before the search or
  // it would match one of them.
  if (ANumeroListe == 0) return 0;
  for (std::size_t i = 0; i < FNumerosListe.size(); ++i)
    if (FNumerosListe[i] == ANumeroListe) return static_cast<std::uint32_t>(i + 1);
  return 0;
}

std::uint32_t TFicheEspionStructureF11::NumeroListe(std::uint32_t ANumeroModele) const
{
  return ANumeroModele >= 1 && ANumeroModele <= FNumerosListe.size() ? FNumerosListe[ANumeroModele - 1] : 0;
}

void TFicheEspionStructureF11::SetDrawingType(TWCtrlFrameRect::TDrawingType AType)
{
  FDrawingType = AType;
  // Saved in Params too, from which FormCreate takes the starting value of the next form.
  Params().DrawingType = AType;
  RedessinerOverlay();
}

bool TFicheEspionStructureF11::ControleCourant(QWidget*& AControle) const
{
  // Resolved from the list's selection at each call. AControle becomes null on failure, whatever
  // the caller had put in it.
  AControle = FArbre.Controle(NumeroModele(FTVControls->GetNumeroSelectionne()));
  return AControle != nullptr;
}

std::vector<QWidget*> TFicheEspionStructureF11::ControlesSelectionnes() const
{
  std::vector<QWidget*> controles;
  for (std::uint32_t n : FTVControls->GetNumerosSelectionnes())
    if (QWidget* c = FArbre.Controle(NumeroModele(n))) controles.push_back(c);
  return controles;
}

std::uint32_t TFicheEspionStructureF11::NumeroCourant() const { return NumeroModele(FTVControls->GetNumeroSelectionne()); }

bool TFicheEspionStructureF11::ChoisirControle(const QWidget* AControle)
{
  const std::uint32_t n = NumeroListe(FArbre.GetNumeroDeData(AControle));
  // Happens for a control the tree does not list, such as a hidden one while invisibles are off;
  // the current selection is then kept.
  if (n == 0) return false;
  FTVControls->SelectionnerNoeud(n);
  TVControlsNodeChange();
  return true;
}

void TFicheEspionStructureF11::showEvent(QShowEvent* AEvent)
{
  TKVSkinForm::showEvent(AEvent);
  DemanderReconstruction();
}

void TFicheEspionStructureF11::DemanderReconstruction()
{
  // Qt stacks override cursors, so each push needs one restore. Two requests made before the first
  // build push a single cursor, and the second FinReconstruction finds FSablier false and restores
  // nothing.
  if (!FSablier) QApplication::setOverrideCursor(Qt::WaitCursor);
  FSablier = true;
  // Posted, not called directly, so the show event or button click that led here finishes before
  // the build starts.
  PosterMessage(WM_ESPION_RECONSTRUIRE);
}

void TFicheEspionStructureF11::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  if (AMessage != WM_ESPION_RECONSTRUIRE)
  {
    TKVSkinForm::SurMessage(AMessage, AParametre);
    return;
  }
  ConstruireArbre();
  FinReconstruction();
}

void TFicheEspionStructureF11::RemplirListe()
{
  // Sized in advance with zeros, so NumeroListe can be asked for a parent while the rest is still
  // being filled.
  FNumerosListe.assign(FArbre.Count(), 0);
  for (std::uint32_t n = 1; n <= FArbre.Count(); ++n)
  {
    // Parents come before their children: the model is numbered depth first.
    const TArbreControlesF11::TNoeud& noeud = FArbre.Noeud(n);
    // The list numbers its nodes itself: the model's child numbers would point elsewhere.
    TypeTreeNode t = noeud.Noeud;
    t.NumerosFils.clear();
    // The parent's list number is known by now; a top node has parent 0, which NumeroListe turns
    // into 0 again.
    FNumerosListe[n - 1] = FTVControls->AjouterFils(NumeroListe(noeud.Pere), t);
  }
}

void TFicheEspionStructureF11::ConstruireArbre()
{
  FTVControls->Vider();
  FTVControls->BeginUpdate();
  // If the control under the cursor has been destroyed since, the pointer is null and the tree
  // comes out empty.
  FArbre.Construire(FCtrlCurseur.data(), Params().ShowInvisibles);
  RemplirListe();
  // These three are model numbers, valid until the next build, and 0 when the control is not
  // listed.
  FNumeroCurseur = FArbre.GetNumeroDeData(FCtrlCurseur.data());
  FNumeroFocused = FArbre.GetNumeroDeData(FCtrlFocused.data());
  FNumeroAReselectionner = FArbre.GetNumeroDeData(FCtrlAReselectionner.data());
  FTVControls->EndUpdate();
  if (FBoutons[3]) FBoutons[3]->SetHint(Format(HintPlusProfond, {FTVControls->GetNiveauMax()}));
  FLblInfos->SetCaption(TexteCompteursF11());
}

void TFicheEspionStructureF11::FinReconstruction()
{
  if (FNumeroCurseur) FTVControls->SelectionnerNoeud(NumeroListe(FNumeroCurseur));
  // Comes after the cursor's control so that a remembered selection wins over it.
  if (FNumeroAReselectionner) FTVControls->SelectionnerNoeud(NumeroListe(FNumeroAReselectionner));
  // Used once: a later rebuild goes back to the control under the cursor unless a new one is
  // remembered.
  FCtrlAReselectionner = nullptr;
  // A choice made by program fires no node change of the list.
  TVControlsNodeChange();
  FTVControls->setFocus();
  if (FSablier) QApplication::restoreOverrideCursor();
  FSablier = false;
}

void TFicheEspionStructureF11::BasculerInvisibles(bool ADown)
{
  Params().ShowInvisibles = ADown;
  QWidget* c = nullptr;
  // Remembers the widget and not its number, because listing or dropping the invisible controls
  // shifts the numbering.
  if (ControleCourant(c)) FCtrlAReselectionner = c;
  DemanderReconstruction();
}

void TFicheEspionStructureF11::TVControlsNodeChange()
{
  if (FProprietes) FProprietes->RafraichirProprietes();
  RefreshInfosDebug();
  RedessinerOverlay();
  // While the search box is open the focus stays where it is, so that typing is not interrupted.
  if (!FTVControls->Recherche().RechercheVisible()) FTVControls->setFocus();
}

void TFicheEspionStructureF11::RedessinerOverlay()
{
  if (!FOverlay) return;
  QWidget* c = nullptr;
  // Having no live control and having the drawing turned off both hide the overlay, so no stale
  // frame remains on screen.
  if (!ControleCourant(c) || FDrawingType == TWCtrlFrameRect::dtNone)
  {
    FOverlay->hide();
    return;
  }
  FOverlay->show();
  FOverlay->Dessiner(c, FDrawingType);
  // Brings the form back in front after the overlay has been shown.
  raise();
}

void TFicheEspionStructureF11::RefreshInfosDebug()
{
  QWidget* c = nullptr;
  // Without a live control the previous report and debug commands stay displayed.
  if (!ControleCourant(c)) return;
  TChoixSectionsF11 choix;
  choix.Efficience = FCBEfficiency->Checked();
  choix.Images = FCBPictures->Checked();
  for (std::int32_t g = 0; g < 5; ++g) choix.Textes[g] = FCBDebug[g]->Checked();
  // The image and menu reports are computed only when their section is ticked; otherwise an empty
  // string is passed.
  const std::string images = choix.Images ? RapportImagesControle(c, false) : std::string();
  const std::string menu = choix.Textes[dgInfosMenu] ? PopupMenuToHtml(PopupMenuDuControle(c)) : std::string();
  std::string html;
  for (const TSectionDebugF11& s : SectionsInfosDebug(c, choix, images, menu))
    html += TitreSectionHtml(s.Titre) + s.Contenu;
  FHtmlInfosDebug = html;
  FHTMLViewer->SetHTML(html);

  // The control's debug commands under "Commandes debug", asked again when one runs.
  while (FCmdDebug->Count() > 0) delete FCmdDebug->Items(FCmdDebug->Count() - 1);
  // The command list is freed at the end of this block, so no item may keep a reference into it. A
  // command with its own event copies it; the others keep only their index, in the tag, and use it
  // to run the command.
  if (std::unique_ptr<TDbgCommandList> liste = CommandesDebug(c))
    for (std::size_t i = 0; i < liste->size(); ++i)
    {
      auto* item = new TKVMenuItem();
      item->SetCaption((*liste)[i].Name);
      item->SetTag(static_cast<std::intptr_t>(i));
      // The menu item can outlive the control, so it holds a guarded pointer and does nothing once
      // the control is destroyed.
      QPointer<QWidget> cible = c;
      if (auto evenement = (*liste)[i].Event)
        item->SetOnClick([evenement](TKVMenuItem*) { evenement(nullptr); });
      else
        item->SetOnClick(
            [cible](TKVMenuItem* AItem)
            {
              if (cible) ExecuterCommandeDebug(cible.data(), static_cast<std::int32_t>(AItem->Tag()));
            });
      FCmdDebug->Add(item);
    }
}

void TFicheEspionStructureF11::CBInfosDebugClick(TKVCheckBox* ASender)
{
  // Alt+click keeps that one section alone.
  if (QApplication::keyboardModifiers() & Qt::AltModifier)
  {
    FCBPictures->SetCheckedSansClic(false);
    FCBEfficiency->SetCheckedSansClic(false);
    for (TKVCheckBox* c : FCBDebug) c->SetCheckedSansClic(false);
    // Ticked after the loops, which also clear the clicked box itself.
    ASender->SetCheckedSansClic(true);
  }
  // Saved after the Alt handling, so Params receives the final state of the boxes.
  for (std::int32_t g = 0; g < 5; ++g) Params().CheckBoxDebugState[g] = FCBDebug[g]->Checked();
  Params().ShowEfficiency = FCBEfficiency->Checked();
  Params().ShowPictures = FCBPictures->Checked();
  RefreshInfosDebug();
}

std::vector<std::string> TFicheEspionStructureF11::LignesExportCourant() const
{
  return FArbre.LignesExport(NumeroCourant());
}

bool TFicheEspionStructureF11::EcrireExport(const std::string& AFichier) const
{
  // Binary mode keeps the "\r\n" written below exactly as it is. With no node selected the file is
  // created empty; a file that cannot be opened gives false.
  std::ofstream f(AFichier, std::ios::binary | std::ios::trunc);
  for (const std::string& l : LignesExportCourant()) f << l << "\r\n";
  return static_cast<bool>(f);
}

void TFicheEspionStructureF11::ExporterAvecDialogue()
{
  const QString fichier = QFileDialog::getSaveFileName(this, "Export Childs");
  // An empty name means the dialog was cancelled.
  if (!fichier.isEmpty()) EcrireExport(fichier.toStdString());
}

bool TFicheEspionStructureF11::SelectionnerAnomalies()
{
  std::vector<std::uint32_t> noeuds;
  for (std::uint32_t n : FArbre.NoeudsAnomalies()) noeuds.push_back(NumeroListe(n));
  FTVControls->SelectionnerNoeuds(noeuds);
  TVControlsNodeChange();
  // False tells the button's handler that nothing was found, and it then shows its message.
  return !noeuds.empty();
}

void TFicheEspionStructureF11::SelectionnerPlusProfond()
{
  // When several nodes share the deepest level, the first in tree order is chosen. On an empty
  // tree the number is 0 and nothing is selected.
  if (const std::uint32_t n = NumeroListe(FArbre.NoeudLePlusProfond())) FTVControls->SelectionnerNoeud(n);
  TVControlsNodeChange();
}
