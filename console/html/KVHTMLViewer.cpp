/*
 * Shows an HTML document in a vertically scrolling widget, with zoom, an overlay for selection and
 * hover effects, and a context menu of debug actions. New text passes from SetHTML through
 * LoadDocument and Reload to Relayout, which measures the document and then sets the scroll range,
 * the zone's geometry and the widget's own size. The zone is a child as tall as a scrolled
 * document, moved up by the bar's position, and it calls back into PaintDocument to be drawn.
 * Delayed layouts and notifications come back through SurMinuterie. Pointers to document nodes are
 * kept between events, so they are cleared before the tree is replaced.
 */
#include "console/html/KVHTMLViewer.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "console/html/KVHTMLViewerZone.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "console/ui/skin/KVSkinData.h"
#include "console/ui/skin/KVSkinnable.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/core/OptionsKovalin.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVCustomHTMLViewer)
KV_CLASSE_IMPL(TKVHTMLViewer)

namespace
{
// One place for every debug window of every viewer.
TRect& DebugWindowRect()
{
  // Returned by reference: closing the debugger stores its frame here, and the next debug or
  // source window is given it for its placement.
  static TRect r;
  return r;
}

// Menu items, in their order.
enum : std::size_t
{
  // These values index both the elements table of ConstruireMenu and FItems, so a new entry goes
  // to the same place in the enumeration and in the table. miNombre is the count and stays last.
  miContoursBlocs, miContoursInlines, miParents, miDebugger, miSource, miSaveToFile, miExtraire, miNavigation,
  miRecharger, miSeparateur, miCopier, miNombre
};
}  // namespace

// Reading order, top first and then left: (Top 10, Left 50), (Top 10, Left 5), (Top 0, Left 90)
// becomes (0, 90), (10, 5), (10, 50). Tops are compared exactly, so runs one pixel apart count as
// two lines; runs with the same corner keep their order of insertion.
void TListTxtInfo::Trier()
{
  std::stable_sort(begin(), end(), [](const TRectTextInfo& A, const TRectTextInfo& B) {
    return A.FTxtRect.Top != B.FTxtRect.Top ? A.FTxtRect.Top < B.FTxtRect.Top : A.FTxtRect.Left < B.FTxtRect.Left;
  });
}

// ---------------------------------------------------------------- construction

TKVCustomHTMLViewer::TKVCustomHTMLViewer(QWidget* AParent)
    : QWidget(AParent), TKVControle(this), TDelegationSkinnable(this), FDocument(std::make_unique<THtmlDocument>())
{
  FZone = new TZoneVisionneuseHTML(this);
  FZone->SetOnTexteBulle([this](TKVCustomDrawingZone*, std::int32_t AX, std::int32_t AY, std::string& ATexte) {
    ViewerHint(AX, AY, ATexte);
  });
  FZone->SetOnCustomDraw([this](TKVDrawingZone*, TCanvas& ACanvas, TDrawContexts) { PaintDocument(ACanvas); });
  FZone->move(0, 0);

  FScrollBar = new QScrollBar(Qt::Vertical, this);
  FScrollBar->setTracking(true);
  FScrollBar->hide();
  // Scrolling moves the whole zone: position 120 puts its top at -120. Positions set by the
  // program arrive here as well, unlike the user steps connected below.
  QObject::connect(FScrollBar, &QScrollBar::valueChanged, this, [this](int APosition) {
    FZone->move(0, -APosition);
  });
  // A step the user asked for (arrows, page, thumb), not a position set by the program.
  QObject::connect(FScrollBar, &QAbstractSlider::actionTriggered, this, [this](int) { ScrollNotify(); });
  FScrollBar->installEventFilter(this);

  KVSkinInformations()->SetOnInitialiseSkinData([this](TKVSkinData* ADonnees) {
    if (ADonnees) FJeuCouleur = ADonnees->JeuxCouleurs();
  });
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // This tells Qt that the widget covers all its pixels itself, so Qt erases nothing beforehand;
  // paintEvent fills the whole rectangle to keep that promise.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Needed before any document is loaded: LoadDocument and UpdateDebugMenu index FItems without
  // testing its size.
  ConstruireMenu();
  SetParentBackground(false);
  SetParentColor(true);
  ClearSelection();
}

TKVCustomHTMLViewer::~TKVCustomHTMLViewer()
{
  CommencerDestruction();
  if (FDebugger)
  {
    // The form is a control: the reference is let go before the form is deleted.
    QWidget* fiche = FDebugger->GetFiche();
    FDebugger.Detacher();
    delete fiche;
  }
  // The children that call back into the viewer go while it is whole: the editors (their
  // filter), the scroll bar (its signals) and the zone, which paints the document.
  delete FEditBox;
  delete FListBox;
  delete FMemo;
  FEditBox = nullptr;
  FListBox = nullptr;
  FMemo = nullptr;
  FEditor = nullptr;
  delete FScrollBar;
  FScrollBar = nullptr;
  delete FZone;
  // RefreshDisplay tests this pointer, so a call that comes after the zone is gone returns at
  // once.
  FZone = nullptr;
  ClearSelection();
}

TKVDrawingZone* TKVCustomHTMLViewer::Zone() const { return FZone; }

void TKVCustomHTMLViewer::ConstruireMenu()
{
  FPopupMenu = new TKVPopupMenu(this);
  struct Element
  {
    const char* Texte;
    std::function<void()> Action;
  };
  // Filled by position, in the order of the mi... values. The actions read FItems only when
  // clicked, once the loop below has filled it. A row with an empty action gets no click handler,
  // and GetCommandesDebug then leaves it out.
  const Element elements[miNombre] = {
      {"Afficher les contours des blocs",
       [this] {
         FBlocsDebug = !FBlocsDebug;
         FItems[miContoursBlocs]->setChecked(FBlocsDebug);
         RefreshDisplay();
       }},
      {"Afficher les contours des inlines",
       [this] {
         FInlinesDebug = !FInlinesDebug;
         FItems[miContoursInlines]->setChecked(FInlinesDebug);
         RefreshDisplay();
       }},
      {"Afficher les parents", [this] { ShowParents(FPointMenu); }},
      {"Voir debugger",
       [this] {
         const bool coche = !FItems[miDebugger]->isChecked();
         FItems[miDebugger]->setChecked(coche);
         ShowDebugger(coche);
       }},
      {"Voir le source", [this] { ShowSource(); }},
      {"SaveToFile", [this] { SaveToTempFile(); }},
      {"Extraire le texte", [this] { ExtractNodeText(FPointMenu); }},
      {"Navigation automatique", {}},
      {"Recharger", [this] { Reload(); }},
      {"-", {}},
      {"", [this] { CopySelection(); }},
  };
  for (std::size_t i = 0; i < miNombre; ++i)
  {
    auto* item = new TKVMenuItem(FPopupMenu);
    item->SetCaption(i == miCopier ? LoadResString(KVHTMLViewer_RS_CopySelection) : elements[i].Texte);
    if (i == miContoursBlocs || i == miContoursInlines || i == miDebugger || i == miNavigation)
      item->setCheckable(true);
    // The action is copied into the handler because the table is local and ends with this method.
    if (elements[i].Action)
      item->SetOnClick([action = elements[i].Action](TKVMenuItem*) { action(); });
    FPopupMenu->Add(item);
    FItems.push_back(item);
  }
  FItems[miNavigation]->setEnabled(false);
}

// Measuring needs a canvas even before the zone has one; a 1 x 1 bitmap is enough, since only text
// metrics are wanted, and it is kept for later calls.
TCanvas& TKVCustomHTMLViewer::CanvasMesure()
{
  if (TCanvas* c = FZone->GetCanvasDessin()) return *c;
  if (!FMesure) FMesure = std::make_unique<TBitmap>(1, 1);
  return FMesure->Canvas();
}

// Measuring and painting differ only by doCalcSize. An option given to one pass alone would make
// the painted layout disagree with the measured sizes.
TypeDrawOptions TKVCustomHTMLViewer::DrawOptions(bool ACalc) const
{
  TypeDrawOptions o = DrawOpt(doViewerMode);
  if (ACalc) o |= DrawOpt(doCalcSize);
  if (!FHTMLFontSize) o |= DrawOpt(doForceFontSize);
  if (FCompactMode) o |= DrawOpt(doCompactMode);
  return o;
}

// The bar's width is held back even while the bar is hidden, so its appearance does not change the
// line breaks: with a width of 400 and a bar of 16, text is laid out on 384 either way.
// FRemoveScroll gives the whole width back.
std::int32_t TKVCustomHTMLViewer::ScrollBarWidth() const
{
  return FRemoveScroll ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void TKVCustomHTMLViewer::SetEditable(bool A)
{
  EndEdit();
  FEditable = A;
}

void TKVHTMLViewer::SetAutoSizeLimits(std::int32_t AWidth, std::int32_t AHeight)
{
  FAutoSizeWidth = AWidth;
  FAutoSizeHeight = AHeight;
}

// ---------------------------------------------------------------- loading and layout

bool TKVCustomHTMLViewer::SetHTML(const std::string& AText)
{
  // The new text frees the nodes: an open edit ends on its own node, and no reference to
  // the old tree outlives it.
  EndEdit();
  ClearSelection();
  FPressedButton = nullptr;
  FMouseOverNode = FMouseOverEventNode = FMouseOutEventNode = FNoeudEffet = nullptr;
  FNodeEffect = 0;
  FLastHoveredText = TRect{};
  FDocument->SetHTMLString(AText);
  return LoadDocument();
}

// The class decoder is handed over before PrepareDocument so that it is in place for the
// preparation. A failed preparation still goes through Reload, where Relayout has a branch for a
// document that is not ready, and FOnDocumentLoaded is called in both cases; only the result tells
// them apart.
bool TKVCustomHTMLViewer::LoadDocument()
{
  ShowDebugger(false);
  FBlocsDebug = FInlinesDebug = false;
  FItems[miContoursBlocs]->setChecked(false);
  FItems[miContoursInlines]->setChecked(false);
  FScrollBar->setValue(0);
  FDocument->SetOnDecodeClass(FOnDecodeClass);
  const bool r = FDocument->PrepareDocument();
  Reload();
  if (FOnDocumentLoaded) FOnDocumentLoaded(this);
  return r;
}

// Hands the current font and colours to the zone and the document, then lays out from the top. The
// hover and effect nodes are forgotten first, and the debugger is closed.
void TKVCustomHTMLViewer::Reload()
{
  FMouseOverNode = FMouseOverEventNode = FMouseOutEventNode = nullptr;
  FNodeEffect = 0;
  FNoeudEffet = nullptr;
  ShowDebugger(false);
  const TColor fond = Color();
  FZone->SetColor(fond);
  FZone->Font().SetColor(Font().Color());
  FZone->AppliquerFont();
  FDocument->SetColorFont(Font().Color());
  FDocument->SetColorBack(fond);
  FDocument->SetDefaultFont(Font().Name(), Font().Size(), Font().Style());
  Relayout(0);
}

// The layout waits 50 ms, so several texts appended in one go share a single one, which then
// scrolls to the end. A refused text starts nothing.
bool TKVCustomHTMLViewer::AppendHTML(const std::string& AText)
{
  const bool r = FDocument->AppendDocument(AText);
  if (r) StartTimer(TimerAjout, 50);
  return r;
}

// AScrollTo 0 goes to the top and 1 to the bottom; another value keeps the position as far as the
// new range allows. FLayoutDone stays false throughout, so a resize caused from here starts no
// further layout.
void TKVCustomHTMLViewer::Relayout(std::int32_t AScrollTo)
{
  ClearSelection();
  StopTimer(TimerRelayoutTaille);
  EndEdit();
  FLayoutDone = false;
  std::int32_t w = width(), h = height();
  const std::int32_t sb = ScrollBarWidth();
  if (FDocument->DocumentReady())
  {
    // A width limit above zero replaces the widget's width. HauteurMax is only the room offered:
    // the draw answers with the rectangle really used.
    TRect r = Rect(0, 0, (FAutoSizeWidth > 0 ? FAutoSizeWidth : width()) - sb, HauteurMax);
    TypeDrawErrors erreurs = 0;
    r = FDocument->Draw(CanvasMesure(), r, DrawOptions(true), erreurs);
    // The zone paints nothing while the sizes change: it is painted once, below.
    FTaillesEnCours = true;
    // The height limit is a ceiling: with 300, a document of 180 gives 180, while one of 900 gives
    // 300 and scrolls.
    if (FAutoSizeHeight > 0) h = std::min(FAutoSizeHeight, r.Bottom);
    if (FAutoSizeWidth > 0) w = r.Right + sb;
    const std::int32_t d = std::min(HauteurMax, r.Bottom);
    if (FAutoScroll && !FRemoveScroll && h < d)
    {
      // Qt's range is the last position: the document's height less one page.
      FScrollBar->setPageStep(h);
      // With h = 400 and d = 1000 the page is 400, the step 40 and the range 0 to 600; at 600 the
      // last 400 pixels show. The lower bound of 1 keeps the arrows working when h is under 10.
      FScrollBar->setSingleStep(std::max(1, h / 10));
      FScrollBar->setRange(0, d - h);
      if (AScrollTo == 0) FScrollBar->setValue(0);
      else if (AScrollTo == 1) FScrollBar->setValue(FScrollBar->maximum());
      FScrollBar->show();
      // The position is applied here too, because Qt emits valueChanged only when the value really
      // changes.
      FZone->setGeometry(0, -FScrollBar->value(), std::max(0, w - sb), d);
    }
    else
    {
      FScrollBar->setRange(0, 0);
      FScrollBar->setValue(0);
      FScrollBar->hide();
      FZone->setGeometry(0, 0, std::max(0, w - sb), std::max(0, h));
    }
    if (FDocument->ColorBack() == clNone) SetParentColor(true);
    else SetColor(FDocument->ColorBack());
  }
  else
  {
    SetParentColor(true);
    if (FAutoSizeHeight > 0) h = std::min(h, FAutoSizeHeight);
    FZone->setGeometry(0, 0, width(), std::max(0, h));
    FScrollBar->setRange(0, 0);
    FScrollBar->setValue(0);
    FScrollBar->hide();
  }
  // Only the dimension that the alignment leaves free is set: the height for top and bottom, the
  // width for left and right. Under the remaining alignments the viewer keeps the bounds it has.
  switch (Align())
  {
    case alNone: SetBounds(Left(), Top(), w, h); break;
    case alTop:
    case alBottom: SetBounds(Left(), Top(), width(), h); break;
    case alLeft:
    case alRight: SetBounds(Left(), Top(), w, height()); break;
    default: break;
  }
  PlacerBarre(height());
  // The buffer is drawn anew at the zone's size.
  FTaillesEnCours = false;
  FZone->Invalidate();
  // A resize delivered during SetBounds found this flag false and started no timer. One delivered
  // later finds its size equal to FTailleMiseEnPage and is ignored. Both values are therefore set
  // only after the bounds.
  FLayoutDone = true;
  FTailleMiseEnPage = size();
  RefreshDisplay();
}

// Takes the style's own bar width rather than ScrollBarWidth, which is 0 when scrolling is
// removed.
void TKVCustomHTMLViewer::PlacerBarre(std::int32_t AHauteur)
{
  const std::int32_t sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  FScrollBar->setGeometry(width() - sb, 0, sb, AHauteur);
}

// Measures the document for a width of the caller's choice; the incoming ARect is ignored and the
// result is both stored there and returned. ANotify runs between the measuring draw and the
// repaint at the zone's size, so a caller that wants the layout for AWidth reads it in that
// callback.
TRect TKVCustomHTMLViewer::CalcDocumentRect(TRect& ARect, std::int32_t AWidth,
                                            std::function<void(THtmlDocument*)> ANotify)
{
  ARect = Rect(0, 0, AWidth - ScrollBarWidth(), HauteurMax);
  TypeDrawErrors erreurs = 0;
  ARect = FDocument->Draw(CanvasMesure(), ARect, DrawOptions(true), erreurs);
  if (ANotify) ANotify(FDocument.get());
  if (TCanvas* c = FZone->GetCanvasDessin()) PaintDocument(*c);
  return ARect;
}

// ---------------------------------------------------------------- painting

void TKVCustomHTMLViewer::PaintDocument(TCanvas& ACanvas)
{
  if (FTaillesEnCours) return;
  FDocument->SetVCLEnabled(isEnabled());
  TypeDrawErrors erreurs = 0;
  FDocument->Draw(ACanvas, Rect(0, 0, FZone->LargeurDessin(), FZone->HauteurDessin()), DrawOptions(false), erreurs);
  RefreshDisplay();
}

void TKVCustomHTMLViewer::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), EnQColor(Color()));
}

// The hover timer is stopped and started again only while a roll-over link is hovered. Without a
// link, the node under the pointer gets its "over" event instead. During an edit both are skipped,
// as is FOnAfterDraw, and only the zone is updated.
void TKVCustomHTMLViewer::RefreshDisplay()
{
  if (EnEtat(csDestroying) || !FZone) return;
  StopTimer(TimerSurvol);
  if (FDocument->DocumentLoaded() && !IsEditing())
  {
    THtmlContent* a = FHoveredLink ? THtmlDocument::GetAHrefParent(FHoveredLink) : nullptr;
    auto* lien = dynamic_cast<THtmlInLine*>(a);
    if (lien && lien->UrlType() == utRollOver) StartTimer(TimerSurvol, 200);
    else if (!lien && FMouseOverEventNode && FZone->PointeurDansVisionneuse())
      FireNodeEvent(0, FMouseOverEventNode, enOver);
    if (FOnAfterDraw)
    {
      // This runs at the end of PaintDocument too, so an exception from the handler is logged here
      // and does not break off the painting.
      try
      {
        FOnAfterDraw(this);
      }
      catch (...)
      {
        SignalerExceptionCouranteJournalSysteme("TKVCustomHTMLViewer.OnAfterDraw");
      }
    }
  }
  FZone->update();
}

// Drawn over the document, in zone coordinates. Without a loaded document it only fills the
// background; during an edit only the zoom label is drawn.
void TKVCustomHTMLViewer::DessinerSurcouche(TCanvas& ACanvas)
{
  if (!FDocument->DocumentLoaded())
  {
    ACanvas.Brush().Color = Color();
    ACanvas.Brush().Style = bsSolid;
    ACanvas.FillRect(Rect(0, 0, FZone->width(), FZone->height()));
    return;
  }
  if (!IsEditing())
  {
    // Selection: one band per line of runs, blended at 48/255.
    std::size_t i = 0;
    // Neighbouring runs with the same Top merge into one band that ends at the last run's right
    // edge, gaps included: runs 10-40 and 45-90 at Top 20, then 10-30 at Top 40, give bands 10-90
    // and 10-30. The runs must therefore be in reading order.
    while (i < FSelection.size())
    {
      TRect bande = FSelection[i].FTxtRect;
      std::size_t j = i + 1;
      while (j < FSelection.size() && FSelection[j].FTxtRect.Top == bande.Top)
        bande.Right = FSelection[j++].FTxtRect.Right;
      TCanvasHelper::FillRectAlpha(ACanvas, 48, Rect(bande.Left - 1, bande.Top - 1, bande.Right + 1, bande.Bottom + 1),
                                   clNone, CouleurSelection());
      i = j;
    }
    THtmlContent* a = FHoveredLink ? THtmlDocument::GetAHrefParent(FHoveredLink) : nullptr;
    auto* lien = dynamic_cast<THtmlInLine*>(a);
    if (lien && lien->UrlType() == utRollOver)
    {
      // One pixel at the document's scale, never less than 1. The line is placed that much above
      // each rectangle's bottom, and a link wrapped over several lines is underlined on each of
      // them.
      const std::int32_t e = std::max(1, lien->RealDPISize(1));
      ACanvas.Pen().Color = lien->ColorFont();
      ACanvas.Pen().Width = e;
      ACanvas.Pen().Style = psSolid;
      for (const auto& enfant : lien->ChildNodes())
        for (const TRect& r : enfant->Rects())
          ACanvas.Polyline({TPoint{r.Left, r.Bottom - e}, TPoint{r.Right, r.Bottom - e}});
    }
    else if (FNoeudEffet && (FNodeEffect & (noeSelection | noeSelectionSkin)))
    {
      // Reached only when no roll-over link is hovered. noeSelection wins over the skin colour
      // when both bits are set, and a framed zone is widened first: (10, 10, 50, 30) becomes (7,
      // 7, 52, 32).
      TRect r = FNoeudEffet->ZoneRect();
      const TColor couleur = (FNodeEffect & noeSelection) ? CouleurSelection() : FJeuCouleur.CouleurFoncee;
      TColor cadre = clNone;
      if (FNodeEffect & noeEncadre)
      {
        r = Rect(r.Left - 3, r.Top - 3, r.Right + 2, r.Bottom + 2);
        cadre = couleur;
      }
      TCanvasHelper::FillRectAlpha(ACanvas, 30, r, cadre, couleur);
    }
    if (FBlocsDebug || FInlinesDebug) FDocument->ShowDebugBorders(ACanvas, FBlocsDebug, FInlinesDebug);
  }
  if (!FEtiquetteZoom.empty()) DessinerEtiquetteZoom(ACanvas);
}

// Draws on the zone's own canvas, hence the solid brush and the pen width of 1 put back at the end
// for later drawing. A node with several rectangles gets a frame around each; one with none is
// framed by its ZoneRect.
void TKVCustomHTMLViewer::DrawDebugFrame(THtmlContent* ANode)
{
  TCanvas* c = FZone->GetCanvasDessin();
  if (!ANode || !c) return;
  c->Pen().Width = 2;
  c->Pen().Color = dynamic_cast<THtmlBlock*>(ANode) ? CouleurHex(0xFF0000) : CouleurHex(0x00FF00);
  c->Brush().Style = bsClear;
  if (ANode->Rects().empty()) c->Rectangle(ANode->ZoneRect());
  else
    for (const TRect& r : ANode->Rects()) c->Rectangle(r);
  c->Brush().Style = bsSolid;
  c->Pen().Width = 1;
  FZone->update();
}

// ---------------------------------------------------------------- zoom

std::string TKVCustomHTMLViewer::TexteZoom(float AFacteur)
{
  char texte[32];
  // Whole factors are written without decimals: 2 gives "X 2" and 1.5 gives "X 1.50".
  if (AFacteur != std::trunc(AFacteur)) std::snprintf(texte, sizeof texte, "X %.2f", static_cast<double>(AFacteur));
  else std::snprintf(texte, sizeof texte, "X %d", static_cast<int>(std::trunc(AFacteur)));
  return texte;
}

void TKVCustomHTMLViewer::wheelEvent(QWheelEvent* AEvent)
{
  if (FEditor && FEditor->isVisible() && FEditor->hasFocus())
  {
    AEvent->ignore();
    return;
  }
  const int delta = AEvent->angleDelta().y();
  if (AEvent->modifiers() & Qt::ControlModifier)
  {
    TCanvas& c = CanvasMesure();
    InitialiserPoliceStandard(&c.Font());
    const TSize zero = c.TextExtent("0");
    // Zooming is refused in a viewer narrower than 50 zeros or lower than 10 lines of the standard
    // font, except in debug mode. With a zero of 8 x 16 that means under 400 wide or 160 high.
    if (!OptionsLibrairies.debug && (width() < 50 * zero.cx || height() < 10 * zero.cy))
    {
      AEvent->ignore();
      return;
    }
    float z = FDocument->ZoomFactor();
    // Up to 1 the factor doubles or halves, above 1 it moves by whole steps: downwards 3, 2, 1,
    // 0.5, 0.25, and upwards 0.5, 1, 2, 3. Only the label shows at once; the layout follows when
    // TimerZoom fires.
    if (z <= 1) z = delta <= 0 ? z * 0.5f : z * 2;
    else z = delta <= 0 ? z - 1 : z + 1;
    FDocument->SetZoomFactor(z);
    FEtiquetteZoom = TexteZoom(FDocument->ZoomFactor());
    StartTimer(TimerZoom, 500);
    FZone->update();
    AEvent->accept();
    return;
  }
  if (FScrollBar->isVisible())
  {
    const int pas = FScrollBar->singleStep();
    // One step per wheel event, whatever the size of delta. setValue does not emit
    // actionTriggered, so the notification is asked for explicitly.
    FScrollBar->setValue(FScrollBar->value() + (delta <= 0 ? pas : -pas));
    ScrollNotify();
    AEvent->accept();
    return;
  }
  AEvent->ignore();
}

void TKVCustomHTMLViewer::DessinerEtiquetteZoom(TCanvas& ACanvas)
{
  QFont police = ACanvas.Font().EnQFont();
  // 48 points in pixels, 64 at 96 dpi; a label that does not fit the widget falls back to 12
  // points, 16 pixels.
  police.setPixelSize(48 * logicalDpiY() / 72);
  QFontMetrics m(police);
  QRect r = m.boundingRect(QString::fromStdString(FEtiquetteZoom));
  if (r.width() > width() || r.height() > height())
  {
    police.setPixelSize(12 * logicalDpiY() / 72);
    m = QFontMetrics(police);
    r = m.boundingRect(QString::fromStdString(FEtiquetteZoom));
  }
  const int x = (width() - r.width()) / 2;
  // addText wants the baseline, hence the ascent. The canvas belongs to the zone, so the scroll
  // position is added to keep the label in the middle of the visible part.
  int y = (height() - r.height()) / 2 + m.ascent();
  if (FScrollBar->isVisible()) y += FScrollBar->value();
  QPainterPath chemin;
  chemin.addText(x, y, police, QString::fromStdString(FEtiquetteZoom));
  QPainter& p = ACanvas.Peintre();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1));
  p.setBrush(Qt::white);
  p.drawPath(chemin);
  p.restore();
}

// ---------------------------------------------------------------- timers and messages

void TKVCustomHTMLViewer::StartTimer(std::uint32_t AId, std::int32_t AMs)
{
  if (!EnEtat(csDestroying)) DemarrerMinuterie(AId, AMs);
}

void TKVCustomHTMLViewer::StopTimer(std::uint32_t AId) { ArreterMinuterie(AId); }

// One-shot timers are stopped before their work, so a slow handler does not get a second tick.
// TimerRelayoutTaille is stopped inside Relayout, while TimerEditeur keeps ticking to watch for
// the editor losing the focus.
void TKVCustomHTMLViewer::SurMinuterie(std::uint32_t AIdentifiant)
{
  switch (AIdentifiant)
  {
    case TimerRelayoutTaille: Relayout(0); break;
    case TimerEditeur:
      if (!FEditor) StopTimer(TimerEditeur);
      else if (!FEditor->hasFocus()) EndEdit();
      break;
    case TimerZoom:
      StopTimer(TimerZoom);
      FEtiquetteZoom.clear();
      if (FLayoutDone) Reload();
      else Invalidate();
      if (FOnPostZoom) FOnPostZoom(this);
      RefreshDisplay();
      break;
    case TimerAjout:
      StopTimer(TimerAjout);
      Relayout(1);
      break;
    case TimerSurvol: FinSurvol(); break;
    case TimerDefilement:
      StopTimer(TimerDefilement);
      if (FOnPostScroll) FOnPostScroll(this);
      break;
    default: break;
  }
}

// Focus is tested again on arrival, since it may have returned to the editor between the posting
// and the delivery.
void TKVCustomHTMLViewer::SurMessage(std::uint32_t AMessage, std::intptr_t)
{
  if (AMessage == MsgMenuContextuel) MontrerMenu(FPointMenu, FPointMenuEcran);
  else if (AMessage == MsgFinEdition && FEditor && !FEditor->hasFocus()) EndEdit();
}

// Each step restarts the delay, so FOnPostScroll is called once, 500 ms after the last step of a
// series.
void TKVCustomHTMLViewer::ScrollNotify()
{
  StopTimer(TimerDefilement);
  if (FOnPostScroll) StartTimer(TimerDefilement, 500);
}

void TKVCustomHTMLViewer::Defiler(std::int32_t APosition)
{
  if (FScrollBar->isVisible()) FScrollBar->setValue(APosition);
}

// ---------------------------------------------------------------- window events

void TKVCustomHTMLViewer::resizeEvent(QResizeEvent*)
{
  PlacerBarre(height());
  // The size the last layout set itself arrives here too: nothing to do then.
  if (size() == FTailleMiseEnPage) return;
  EndEdit();
  // The delay spares a full layout for each size passed through while a border is dragged. Before
  // the first layout nothing is started, as showEvent does that one.
  if (FLayoutDone) StartTimer(TimerRelayoutTaille, 50);
}

void TKVCustomHTMLViewer::showEvent(QShowEvent* AEvent)
{
  QWidget::showEvent(AEvent);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored, and need no new layout.
  if (!AEvent->spontaneous()) Relayout(0);
}

void TKVCustomHTMLViewer::changeEvent(QEvent* AEvent)
{
  QWidget::changeEvent(AEvent);
  switch (AEvent->type())
  {
    case QEvent::EnabledChange: FZone->Invalidate(); break;
    case QEvent::FontChange:
      FDocument->SetColorFont(Font().Color());
      FDocument->SetDefaultFont(Font().Name(), Font().Size(), Font().Style());
      FZone->Font() = Font();
      FZone->AppliquerFont();
      break;
    case QEvent::ParentChange:
      if (ComponentState() == 0) KVSkinInformations()->InitSiNecessaire();
      break;
    default: break;
  }
}

void TKVCustomHTMLViewer::leaveEvent(QEvent* AEvent)
{
  QWidget::leaveEvent(AEvent);
  FZone->SortiePointeur();
  FZone->unsetCursor();
  ClearHoveredLink();
}

bool TKVCustomHTMLViewer::event(QEvent* AEvent)
{
  // Up and Down scroll by 10 pixels (before the focus chain could take them).
  if (AEvent->type() == QEvent::KeyPress)
  {
    const int touche = static_cast<QKeyEvent*>(AEvent)->key();
    if (touche == Qt::Key_Up || touche == Qt::Key_Down)
    {
      if (FScrollBar->isVisible()) FScrollBar->setValue(FScrollBar->value() + (touche == Qt::Key_Up ? -10 : 10));
      // The key is consumed even when there is nothing to scroll, so it does not move the focus.
      return true;
    }
  }
  return QWidget::event(AEvent);
}

bool TKVCustomHTMLViewer::eventFilter(QObject* AObjet, QEvent* AEvent)
{
  if (FDebugger && AObjet == FDebugger->GetFiche() && AEvent->type() == QEvent::Close)
  {
    DebuggerClosed();
    return false;
  }
  // The scroll bar's own wheel steps are scroll steps too.
  if (AObjet == FScrollBar && AEvent->type() == QEvent::Wheel) ScrollNotify();
  return FiltrerEditeur(AObjet, AEvent);
}

void TKVCustomHTMLViewer::contextMenuEvent(QContextMenuEvent* AEvent)
{
  // Zone coordinates include the scroll: a click at y = 50 with the bar at 300 gives 350, the
  // position HitTest expects. The screen point is kept separately for placing the menu.
  const QPoint z = FZone->mapFrom(this, AEvent->pos());
  FPointMenu = TPoint{z.x(), z.y()};
  FPointMenuEcran = TPoint{AEvent->globalPos().x(), AEvent->globalPos().y()};
  // Shown once the event is over: the menu runs its own loop.
  PosterMessage(MsgMenuContextuel);
  AEvent->accept();
}

void TKVCustomHTMLViewer::PreparerMenu()
{
  const bool debug = OptionsLibrairies.debug;
  for (std::size_t i : {miNavigation, miContoursBlocs, miContoursInlines, miDebugger, miSource, miSaveToFile,
                        miExtraire, miParents, miRecharger})
    FItems[i]->setVisible(debug);
  FItems[miCopier]->setEnabled(!FSelection.empty());
  FItems[miCopier]->setVisible(FSelectText);
  FItems[miSeparateur]->setVisible(true);
}

void TKVCustomHTMLViewer::MontrerMenu(TPoint, TPoint AEcran)
{
  PreparerMenu();
  // Called after PreparerMenu, so the handler has the last word on which items are visible and
  // enabled.
  if (FOnBeforePopup) FOnBeforePopup(this);
  FPopupMenu->Popup(AEcran.X, AEcran.Y);
}

// ---------------------------------------------------------------- debug actions

std::unique_ptr<TDbgCommandList> TKVCustomHTMLViewer::GetCommandesDebug()
{
  // Separators and items without an action are left out, but each command keeps its menu index as
  // its number. The commands hold plain pointers to the items, so the list must not outlive the
  // menu.
  auto liste = std::make_unique<TDbgCommandList>();
  for (std::size_t i = 0; i < FItems.size(); ++i)
  {
    TKVMenuItem* item = FItems[i];
    if (item->IsLine() || !item->OnClick()) continue;
    liste->AddCommand(item->Caption(), [item](const TDbgCommand&) { item->OnClick()(item); },
                      static_cast<std::int32_t>(i), nullptr);
  }
  return liste;
}

void TKVCustomHTMLViewer::ShowParents(TPoint APoint)
{
  THtmlContent* n = nullptr;
  TCanvas* c = FZone->GetCanvasDessin();
  if (!c || !FDocument->HitTest(APoint.X, APoint.Y, n) || !n) return;
  c->Brush().Color = CouleurHex(0x800000);
  c->Brush().Style = bsSolid;
  c->Font().SetColor(clWhite);
  // All frames are drawn before the labels, so no frame crosses a number. Level 1 is the node
  // under the point, and the climb stops short of the document itself. Labels go in turn to the
  // left, the top middle and the right, which keeps nested zones of the same size readable; level
  // 4 is on the left again.
  for (THtmlContent* p = n; p && p != FDocument.get(); p = p->Parent()) c->FrameRect(p->ZoneRect());
  std::int32_t niveau = 1;
  for (THtmlContent* p = n; p && p != FDocument.get(); p = p->Parent(), ++niveau)
  {
    const std::string texte =
        p->Id().empty() ? std::to_string(niveau) : std::to_string(niveau) + " [" + p->Id() + "]";
    const TSize t = c->TextExtent(texte);
    const TRect z = p->ZoneRect();
    switch ((niveau - 1) % 3)
    {
      case 0: c->TextOut(z.Left, z.Top + (z.Height() - t.cy) / 2, texte); break;
      case 1: c->TextOut(z.Left + (z.Width() - t.cx) / 2, z.Top, texte); break;
      default: c->TextOut(z.Right - t.cx, z.Top + (z.Height() - t.cy) / 2, texte); break;
    }
  }
  FZone->update();
}

std::string TKVCustomHTMLViewer::SaveToTempFile()
{
  // A folder of our own, made for this file, that no other account can enter: a name
  // guessed in the shared temporary folder could be planted there beforehand.
  std::string modele = (std::filesystem::temp_directory_path() / "Html-XXXXXX").string();
  // mkdtemp replaces the X's in place, so modele must be writable and afterwards names the folder
  // created. On failure the method returns an empty path.
  if (!::mkdtemp(modele.data()))
  {
    SignalerExceptionCouranteJournalSysteme("TKVCustomHTMLViewer.SaveToTempFile", "mkdtemp");
    return {};
  }
  ::chmod(modele.c_str(), 0700);
  const QString date = QLocale(QLocale::French).toString(QDateTime::currentDateTime(), "ddd dd MMM hh'h'mm ss");
  std::string nom = "Html " + QCoreApplication::applicationName().toStdString() + " - " + date.toStdString() + ".html";
  // The application's name may hold a slash, which would be taken for a folder separator.
  std::replace(nom.begin(), nom.end(), '/', '-');
  const std::string chemin = (std::filesystem::path(modele) / nom).string();
  FDocument->SaveToFile(chemin);
  try
  {
    ExecuterShell(chemin, {}, {}, "open", false, 1, false, nullptr);
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("TKVCustomHTMLViewer.SaveToTempFile", "ExecuterShell");
  }
  return chemin;
}

void TKVCustomHTMLViewer::OpenSourceWindow(const std::string& AText, TApplyProc AApply)
{
  if (!InstanciateurDebogueurMemo()) return;
  TRef<IHTMLMemoDebug> memo = InstanciateurDebogueurMemo()->Creer(this);
  if (memo) memo->AfficherSource(AText, DebugWindowRect(), std::move(AApply));
}

void TKVCustomHTMLViewer::ShowSource()
{
  // Text applied in the source window goes through SetHTML and so replaces the whole document.
  // ExtractNodeText passes no such action, which makes its window display only.
  OpenSourceWindow(FDocument->HTMLString(), [this](const std::string& ATexte) { SetHTML(ATexte); });
}

void TKVCustomHTMLViewer::ExtractNodeText(TPoint APoint)
{
  THtmlContent* n = nullptr;
  if (FDocument->HitTest(APoint.X, APoint.Y, n) && n) OpenSourceWindow(THtmlDocument::GetNodeText(n), {});
}

// A request to show while the document is not ready falls into the closing branch and closes an
// open debugger. A debugger already visible is left as it is, without being loaded again.
void TKVCustomHTMLViewer::ShowDebugger(bool AShow)
{
  if (AShow && !InstanciateurDebogueurArbre()) return;
  if (AShow && FDocument->DocumentReady())
  {
    if (!FDebugger)
    {
      FDebugger = InstanciateurDebogueurArbre()->Creer(this);
      // Its window may close first and take the form with it: the reference goes with the form.
      if (QWidget* fiche = FDebugger ? FDebugger->GetFiche() : nullptr)
        connect(fiche, &QObject::destroyed, this, [this, d = FDebugger.get()] {
          // The form is half gone: compared, never called.
          if (FDebugger.get() == d) FDebugger.Detacher();
          if (!EnEtat(csDestroying)) UpdateDebugMenu();
        });
    }
    else if (FDebugger->GetFiche() && FDebugger->GetFiche()->isVisible()) return;
    if (!FDebugger) return;
    FDebugger->Charger();
    if (QWidget* fiche = FDebugger->GetFiche())
    {
      // Its own close button ends it too (DebuggerClosed).
      fiche->installEventFilter(this);
      fiche->show();
      PlacerFenetreDebug(DebugWindowRect(), fiche);
    }
  }
  else if (FDebugger)
  {
    if (QWidget* fiche = FDebugger->GetFiche())
    {
      // The filter goes first, so closing the form from here does not lead into DebuggerClosed.
      fiche->removeEventFilter(this);
      const QRect g = fiche->geometry();
      // QRect::right() and bottom() are the last pixel inside: a left of 100 with a width of 300
      // gives 399, and the + 1 restores the exclusive edge 400.
      DebugWindowRect() = Rect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
      fiche->deleteLater();
    }
    FDebugger = nullptr;
  }
  UpdateDebugMenu();
  FZone->update();
}

void TKVCustomHTMLViewer::DebuggerClosed()
{
  QWidget* fiche = FDebugger->GetFiche();
  const QRect g = fiche->geometry();
  DebugWindowRect() = Rect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
  fiche->removeEventFilter(this);
  // This runs inside the form's own Close event, so the form must survive until that event is
  // over; an immediate delete would free it under its caller.
  fiche->deleteLater();
  FDebugger = nullptr;
  UpdateDebugMenu();
  FZone->update();
}

void TKVCustomHTMLViewer::Invalidate()
{
  FZone->update();
  RefreshDisplay();
}

bool TKVCustomHTMLViewer::NavigationAutomatique() const { return FItems[miNavigation]->isChecked(); }

void TKVCustomHTMLViewer::UpdateDebugMenu()
{
  const bool ouvert = static_cast<bool>(FDebugger);
  FItems[miNavigation]->setEnabled(ouvert);
  // Opening the debugger ticks automatic navigation, which can then be unticked by hand. Closing
  // clears it, so NavigationAutomatique answers false once the debugger is gone.
  FItems[miNavigation]->setChecked(ouvert);
  FItems[miDebugger]->setChecked(ouvert);
}
