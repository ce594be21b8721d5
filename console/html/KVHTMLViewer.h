// The console's HTML viewer: a window control that owns one document, lays it out to its
// own width, scrolls it vertically, fits itself to its content when asked, zooms with
// Ctrl and the wheel, and draws over the document the text selection, the underline of
// a hovered link and the node effects. The document is painted into the buffer of a
// drawing zone as tall as the document (at most 65535 pixels) which the scroll bar moves
// up: pointer positions on the zone are document positions. Selection, hover, clicks,
// the in-place field editors and the keyboard live in KVHTMLViewerInteraction.cpp.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "console/html/I_HTMLDebug.h"
#include "console/html/KVDrawHTML.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/panels/InfoDebug.h"
#include "console/ui/panels/KVSkinPanel.h"
#include "console/ui/skin/KVSkinnableDelegation.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/ResourceStrings.h"

KV_RESOURCESTRING(KVHTMLViewer_RS_CopySelection, "Copier la sélection")

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QScrollBar;
class TKVDrawingZone;
class TKVMenuItem;
class TKVPopupMenu;
class TZoneVisionneuseHTML;

// One selected run: the text of one painted word and its rectangle (document coordinates).
struct TRectTextInfo
{
  std::string FTxtInfo;
  TRect FTxtRect;
};

// Selected runs, kept ordered by top, then left.
class TListTxtInfo : public std::vector<TRectTextInfo>
{
public:
  static TListTxtInfo CreateSort() { return {}; }
  void Trier();
};

enum TypePrepareEdit : std::uint8_t { peEraseAll, peSelectAll, peSelectEnd };
enum TypeNodeOverEffectValeur : std::uint8_t { noeSelection = 1, noeSelectionSkin = 2, noeCustom = 4, noeEncadre = 8 };
using TypeNodeOverEffect = std::uint8_t;

class TKVCustomHTMLViewer;

using TKVHTMLViewerInlineEvent = std::function<void(TKVCustomHTMLViewer* ASender, THtmlInLine* AHtmlInline)>;
using TKVHTMLViewerCanCheck =
    std::function<void(TKVCustomHTMLViewer* ASender, THtmlInLine* AHtmlInline, bool& AAccept, bool AChecked)>;
using TKVHTMLViewerCanEdit = std::function<void(TKVCustomHTMLViewer* ASender, THtmlInLine* AHtmlInline, bool& AAccept,
                                                const std::string& AText)>;
using TKVHTMLViewerPrepareEdit = std::function<void(TKVCustomHTMLViewer* ASender, THtmlInLine* AHtmlInline,
                                                    const std::string& AText, TypePrepareEdit& APrepareEdit)>;
using TKVHTMLViewerBeforeBrowse =
    std::function<void(TKVCustomHTMLViewer* ASender, THtmlContent* AHC, bool& AExecute)>;
using TKVHTMLViewerNotifyEvent = std::function<void(TKVCustomHTMLViewer* ASender)>;
using TKVHTMLViewerHitTestEvent =
    std::function<void(TKVCustomHTMLViewer* ASender, TShiftState AShift, const std::vector<THtmlBlock*>& AHtmlBlocks,
                       const std::vector<THtmlInLine*>& AHtmlInlines)>;
using TKVHTMLViewerNodeMouseOverEvent =
    std::function<void(TKVCustomHTMLViewer* ASender, TShiftState AShift, const std::string& AProcId,
                       THtmlContent* AHtmlContent, TypeNodeOverEffect& ANodeEffect)>;
using TKVHTMLViewerNodeMouseEvent = std::function<void(TKVCustomHTMLViewer* ASender, TShiftState AShift,
                                                       const std::string& AProcId, THtmlContent* AHtmlContent)>;
// The cursor shape to show over the nodes.
using TKVHTMLViewerCustomCursor =
    std::function<Qt::CursorShape(TKVCustomHTMLViewer* ASender, Qt::CursorShape ANewCursor,
                                  const std::vector<THtmlBlock*>& AHtmlBlocks,
                                  const std::vector<THtmlInLine*>& AHtmlInlines)>;
using TKVHTMLViewerOnHint = std::function<void(TKVCustomHTMLViewer* ASender, const std::vector<THtmlContent*>& AHCs,
                                               std::string& AHint)>;
using TKVHTMLViewerMouseEvent = std::function<void(TKVCustomHTMLViewer* ASender, Qt::MouseButton AButton,
                                                   TShiftState AShift, std::int32_t AX, std::int32_t AY)>;
using TKVHTMLViewerMouseMoveEvent =
    std::function<void(TKVCustomHTMLViewer* ASender, TShiftState AShift, std::int32_t AX, std::int32_t AY)>;

class TKVCustomHTMLViewer : public QWidget,
                            public TKVControle,
                            public TDelegationSkinnable,
                            public virtual ICommandesDebug
{
  KV_CLASSE(TKVCustomHTMLViewer, TKVControle)
  KV_INTERFACES(ISkinnable, ICommandesDebug)

public:
  // The viewer's own timers.
  enum : std::uint32_t
  {
    TimerRelayoutTaille = 1, TimerEditeur = 2, TimerZoom = 3, TimerAjout = 4, TimerSurvol = 5, TimerDefilement = 6
  };
  // The largest layout height (and scroll range).
  static constexpr std::int32_t HauteurMax = 65535;

  explicit TKVCustomHTMLViewer(QWidget* AParent = nullptr);
  ~TKVCustomHTMLViewer() override;

  // ICommandesDebug
  std::unique_ptr<TDbgCommandList> GetCommandesDebug() override;

  // Loading.
  bool SetHTML(const std::string& AText);
  bool AppendHTML(const std::string& AText);
  bool LoadDocument();
  void Reload();
  // AScrollTo: 0 top, 1 bottom, other values keep the scroll position.
  virtual void Relayout(std::int32_t AScrollTo);
  // The layout for a width, the control's sizes untouched; the rectangle used.
  TRect CalcDocumentRect(TRect& ARect, std::int32_t AWidth, std::function<void(THtmlDocument*)> ANotify = {});
  void RefreshDisplay();
  // Shows the buffer again with the overlay; the document is not drawn again.
  void Invalidate();
  void DrawDebugFrame(THtmlContent* ANode);
  void ShowDebugger(bool AShow);

  // Interaction.
  void SelectAll();
  std::string GetSelectedText() const;
  void CopySelection();
  void ClearSelection();
  void EndEdit();
  bool IsEditing() const;
  // Fills AList with the runs between two document points.
  void SelectRange(TPoint AStart, TPoint AEnd, TListTxtInfo& AList);
  static void AddSelectedRun(TListTxtInfo& AList, const TRect& ARect, const std::string& AText);
  // Opens a link target through OuvrirUrl, under the rule of every clicked link (http,
  // https and mailto); anchors, relative targets and other schemes stay closed, journalled.
  void OpenURL(const std::string& AUrl);

  // The popup items shown and enabled as the menu is about to open.
  void PreparerMenu();
  // Debug actions of the popup menu (APoint in zone coordinates).
  void ShowParents(TPoint APoint);
  // Writes the source into a new private folder (0700) and opens it; the file's path.
  std::string SaveToTempFile();
  void ShowSource();
  void ExtractNodeText(TPoint APoint);

  // Properties.
  THtmlDocument& Document() { return *FDocument; }
  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool A) { FAutoScroll = A; }
  bool RemoveScroll() const { return FRemoveScroll; }
  void SetRemoveScroll(bool A) { FRemoveScroll = A; }
  bool CompactMode() const { return FCompactMode; }
  void SetCompactMode(bool A) { FCompactMode = A; }
  bool Editable() const { return FEditable; }
  void SetEditable(bool A);
  bool SelectText() const { return FSelectText; }
  void SetSelectText(bool A) { FSelectText = A; }
  Qt::CursorShape CursorEdit() const { return FCursorEdit; }
  void SetCursorEdit(Qt::CursorShape A) { FCursorEdit = A; }
  bool HTMLFontSize() const { return FHTMLFontSize; }
  void SetHTMLFontSize(bool A) { FHTMLFontSize = A; }
  std::int32_t ScrollBarWidth() const;
  QScrollBar* BarreDefilement() const { return FScrollBar; }
  TKVDrawingZone* Zone() const;
  TKVPopupMenu* PopupMenu() const { return FPopupMenu; }
  const TListTxtInfo& Selection() const { return FSelection; }
  THtmlContent* HoveredLink() const { return FHoveredLink; }
  THtmlInLine* HoveredInput() const { return FHoveredInput; }
  bool LayoutDone() const { return FLayoutDone; }
  // The zoom label shown until the zoom is applied ("X 0.50", "X 2"); empty otherwise.
  const std::string& EtiquetteZoom() const { return FEtiquetteZoom; }
  static std::string TexteZoom(float AFacteur);
  QLineEdit* EditBox() const { return FEditBox; }
  QListWidget* ListBox() const { return FListBox; }
  QPlainTextEdit* Memo() const { return FMemo; }
  THtmlInLine* EditedInline() const { return FEditedInline; }
  const TJeuxCouleurs& JeuCouleur() const { return FJeuCouleur; }

  // Events.
  void SetOnButtonClick(TKVHTMLViewerInlineEvent A) { FOnButtonClick = std::move(A); }
  void SetOnInlineChanged(TKVHTMLViewerInlineEvent A) { FOnInlineChanged = std::move(A); }
  void SetOnCanCheck(TKVHTMLViewerCanCheck A) { FOnCanCheck = std::move(A); }
  void SetOnCanEdit(TKVHTMLViewerCanEdit A) { FOnCanEdit = std::move(A); }
  void SetOnPrepareEdit(TKVHTMLViewerPrepareEdit A) { FOnPrepareEdit = std::move(A); }
  void SetOnBeforeBrowse(TKVHTMLViewerBeforeBrowse A) { FOnBeforeBrowse = std::move(A); }
  void SetOnBeforePopup(TKVHTMLViewerNotifyEvent A) { FOnBeforePopup = std::move(A); }
  void SetOnDocumentLoaded(TKVHTMLViewerNotifyEvent A) { FOnDocumentLoaded = std::move(A); }
  void SetOnClick(TKVHTMLViewerNotifyEvent A) { FOnClick = std::move(A); }
  void SetOnAfterDraw(TKVHTMLViewerNotifyEvent A) { FOnAfterDraw = std::move(A); }
  void SetOnPostScroll(TKVHTMLViewerNotifyEvent A) { FOnPostScroll = std::move(A); }
  void SetOnPostZoom(TKVHTMLViewerNotifyEvent A) { FOnPostZoom = std::move(A); }
  void SetOnHitTestClick(TKVHTMLViewerHitTestEvent A) { FOnHitTestClick = std::move(A); }
  void SetOnHitTestMove(TKVHTMLViewerHitTestEvent A) { FOnHitTestMove = std::move(A); }
  void SetOnHitTestMouseDown(TKVHTMLViewerHitTestEvent A) { FOnHitTestMouseDown = std::move(A); }
  void SetOnHitTestMouseUp(TKVHTMLViewerHitTestEvent A) { FOnHitTestMouseUp = std::move(A); }
  void SetNodeOnMouseOver(TKVHTMLViewerNodeMouseOverEvent A) { FNodeOnMouseOver = std::move(A); }
  void SetNodeOnMouseOut(TKVHTMLViewerNodeMouseEvent A) { FNodeOnMouseOut = std::move(A); }
  void SetNodeOnMouseClick(TKVHTMLViewerNodeMouseEvent A) { FNodeOnMouseClick = std::move(A); }
  void SetNodeOnCustomCursor(TKVHTMLViewerCustomCursor A) { FNodeOnCustomCursor = std::move(A); }
  void SetOnHint(TKVHTMLViewerOnHint A) { FOnHint = std::move(A); }
  void SetOnDecodeClass(THtmlDocument::TOnDecodeClassProc A) { FOnDecodeClass = std::move(A); }
  void SetOnMouseDown(TKVHTMLViewerMouseEvent A) { FOnMouseDown = std::move(A); }
  void SetOnMouseUp(TKVHTMLViewerMouseEvent A) { FOnMouseUp = std::move(A); }
  void SetOnMouseMove(TKVHTMLViewerMouseMoveEvent A) { FOnMouseMove = std::move(A); }

protected:
  // Event handlers, set through the setters above.
  TKVHTMLViewerInlineEvent FOnButtonClick;
  TKVHTMLViewerInlineEvent FOnInlineChanged;
  TKVHTMLViewerCanCheck FOnCanCheck;
  TKVHTMLViewerCanEdit FOnCanEdit;
  TKVHTMLViewerPrepareEdit FOnPrepareEdit;
  TKVHTMLViewerBeforeBrowse FOnBeforeBrowse;
  TKVHTMLViewerNotifyEvent FOnBeforePopup;
  TKVHTMLViewerNotifyEvent FOnDocumentLoaded;
  TKVHTMLViewerNotifyEvent FOnClick;
  TKVHTMLViewerNotifyEvent FOnAfterDraw;
  TKVHTMLViewerNotifyEvent FOnPostScroll;
  TKVHTMLViewerNotifyEvent FOnPostZoom;
  TKVHTMLViewerHitTestEvent FOnHitTestClick;
  TKVHTMLViewerHitTestEvent FOnHitTestMove;
  TKVHTMLViewerHitTestEvent FOnHitTestMouseDown;
  TKVHTMLViewerHitTestEvent FOnHitTestMouseUp;
  TKVHTMLViewerNodeMouseOverEvent FNodeOnMouseOver;
  TKVHTMLViewerNodeMouseEvent FNodeOnMouseOut;
  TKVHTMLViewerNodeMouseEvent FNodeOnMouseClick;
  TKVHTMLViewerCustomCursor FNodeOnCustomCursor;
  TKVHTMLViewerOnHint FOnHint;
  THtmlDocument::TOnDecodeClassProc FOnDecodeClass;
  TKVHTMLViewerMouseEvent FOnMouseDown;
  TKVHTMLViewerMouseEvent FOnMouseUp;
  TKVHTMLViewerMouseMoveEvent FOnMouseMove;

  // The autosize limits (0: none); TKVHTMLViewer publishes the setter.
  std::int32_t FAutoSizeWidth = 0, FAutoSizeHeight = 0;

  void resizeEvent(QResizeEvent* AEvent) override;
  void showEvent(QShowEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;
  void changeEvent(QEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;
  bool event(QEvent* AEvent) override;
  bool eventFilter(QObject* AObjet, QEvent* AEvent) override;
  void SurMinuterie(std::uint32_t AIdentifiant) override;
  void SurMessage(std::uint32_t AMessage, std::intptr_t AParametre) override;

private:
  friend class TZoneVisionneuseHTML;
  enum : std::uint32_t { MsgMenuContextuel = 1, MsgFinEdition = 2 };

  TypeDrawOptions DrawOptions(bool ACalc) const;
  void PaintDocument(TCanvas& ACanvas);
  // The overlay on the zone's screen canvas (its paint, after the buffer).
  void DessinerSurcouche(TCanvas& ACanvas);
  void DessinerEtiquetteZoom(TCanvas& ACanvas);
  void StartTimer(std::uint32_t AId, std::int32_t AMs);
  void StopTimer(std::uint32_t AId);
  void ScrollNotify();
  void Defiler(std::int32_t APosition);
  void PlacerBarre(std::int32_t AHauteur);
  void ConstruireMenu();
  void MontrerMenu(TPoint AZone, TPoint AEcran);
  bool FiltrerEditeur(QObject* AObjet, QEvent* AEvent);
  bool NavigationAutomatique() const;
  void DebuggerClosed();
  void UpdateDebugMenu();
  void OpenSourceWindow(const std::string& AText, TApplyProc AApply);
  TCanvas& CanvasMesure();

  // Interaction (KVHTMLViewerInteraction.cpp).
  void ViewerMouseDown(Qt::MouseButton AButton, TShiftState AShift, std::int32_t AX, std::int32_t AY);
  void ViewerMouseMove(TShiftState AShift, std::int32_t AX, std::int32_t AY, bool AGauche);
  void ViewerMouseUp(Qt::MouseButton AButton, TShiftState AShift, std::int32_t AX, std::int32_t AY);
  void ViewerHint(std::int32_t AX, std::int32_t AY, std::string& AHint);
  void ZoneClick();
  void FireHitTestEvent(const TKVHTMLViewerHitTestEvent& AEvent, TShiftState AShift, std::int32_t AX, std::int32_t AY);
  enum TypeEvenementNoeud : std::uint8_t { enClick, enOver, enOut };
  static THtmlContent* FindEventNode(THtmlContent* ANode, TypeEvenementNoeud AKind);
  void FireNodeEvent(TShiftState AShift, THtmlContent* ANode, TypeEvenementNoeud AKind);
  void UpdateCursor(Qt::CursorShape ACursor, std::int32_t AX, std::int32_t AY);
  bool SetHoveredLink(THtmlContent* ANode);
  void ClearHoveredLink();
  void SetHoveredInput(THtmlInLine* AInline);
  void ClearHoveredInput();
  void FinSurvol();
  void ApplyNodeFont(THtmlContent* ANode, QWidget* AEditor);
  void ShowEditor(THtmlInLine* ANode, QWidget* AEditor);
  void OuvrirEditeurTexte(THtmlInLine* ANode);
  void OuvrirListe(THtmlInLine* ANode);
  void OuvrirMemo(THtmlInLine* ANode);
  void ListBoxClick();
  bool EditorKeyPress(QWidget* AEditor, int AKey);
  QWidget* Editeur() const { return FEditor; }

  std::unique_ptr<THtmlDocument> FDocument;
  TZoneVisionneuseHTML* FZone = nullptr;  // child
  QScrollBar* FScrollBar = nullptr;       // child
  TKVPopupMenu* FPopupMenu = nullptr;     // child
  std::vector<TKVMenuItem*> FItems;       // owned by the menu
  std::unique_ptr<TBitmap> FMesure;       // measures before the zone has a buffer
  TJeuxCouleurs FJeuCouleur = JeuCouleursNeutre;
  bool FAutoScroll = true, FRemoveScroll = false, FCompactMode = false, FEditable = true, FSelectText = true,
       FHTMLFontSize = true;
  Qt::CursorShape FCursorEdit = Qt::PointingHandCursor;
  bool FLayoutDone = false;
  bool FTaillesEnCours = false;  // Relayout sets the sizes: no painting meanwhile
  QSize FTailleMiseEnPage;  // the size the last layout gave the control
  std::string FEtiquetteZoom;
  TPoint FPointMenu, FPointMenuEcran;

  // Interaction state.
  TPoint FAnchor, FMouseDownPoint;
  TRect FLastHoveredText;
  THtmlInLine* FPressedButton = nullptr;
  TListTxtInfo FSelection;
  THtmlContent* FHoveredLink = nullptr;
  THtmlInLine* FHoveredInput = nullptr;
  THtmlContent* FMouseOverNode = nullptr;
  THtmlContent* FMouseOverEventNode = nullptr;
  THtmlContent* FMouseOutEventNode = nullptr;
  TypeNodeOverEffect FNodeEffect = 0;
  THtmlContent* FNoeudEffet = nullptr;  // the node whose effect is drawn
  QWidget* FEditor = nullptr;
  THtmlInLine* FEditedInline = nullptr;
  QLineEdit* FEditBox = nullptr;     // child, made on first use
  QListWidget* FListBox = nullptr;   // child, made on first use
  QPlainTextEdit* FMemo = nullptr;   // child, made on first use
  bool FEnFinEdition = false;
  bool FBlocsDebug = false, FInlinesDebug = false;
  TRef<IHtmlTVDebugger> FDebugger;
};

class TKVHTMLViewer : public TKVCustomHTMLViewer
{
  KV_CLASSE(TKVHTMLViewer, TKVCustomHTMLViewer)
public:
  using TKVCustomHTMLViewer::TKVCustomHTMLViewer;
  // Stored only: they act at the next layout.
  void SetAutoSizeLimits(std::int32_t AWidth, std::int32_t AHeight);
};
