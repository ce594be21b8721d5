// What the user does with the viewer: selection and copy, hover, clicks on links and
// fields, the in-place editors and the keyboard; and the zone that hands the pointer over.
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

#include "console/html/KVHTMLViewer.h"
#include "console/html/KVHTMLViewerZone.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/ExceptionCourante.h"

namespace
{
// Packs Qt modifiers and held buttons into the one bit set that the viewer's events carry. Qt
// leaves the released button out of buttons(), so a left release arrives without ssLeft while the
// matching press has it.
TShiftState ShiftDe(Qt::KeyboardModifiers AModificateurs, Qt::MouseButtons ABoutons)
{
  TShiftState s = 0;
  if (AModificateurs & Qt::ShiftModifier) s |= ssShift;
  if (AModificateurs & Qt::AltModifier) s |= ssAlt;
  if (AModificateurs & Qt::ControlModifier) s |= ssCtrl;
  if (ABoutons & Qt::LeftButton) s |= ssLeft;
  if (ABoutons & Qt::RightButton) s |= ssRight;
  if (ABoutons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Right and bottom are exclusive: a rectangle from 10 to 20 holds 10 but not 20, so two runs that
// touch cannot both claim the same pixel.
bool ZoneContientPoint(const TRect& AR, std::int32_t AX, std::int32_t AY)
{
  return AX >= AR.Left && AX < AR.Right && AY >= AR.Top && AY < AR.Bottom;
}

// Half-open as well: rectangles that only share an edge, such as 0 to 10 and 10 to 20, do not
// cross.
bool SeCoupent(const TRect& AA, const TRect& AB)
{
  return AA.Left < AB.Right && AB.Left < AA.Right && AA.Top < AB.Bottom && AB.Top < AA.Bottom;
}

bool EstChamp(THtmlContent* AN)
{
  return THtmlDocument::TestInLineType(AN, Inlines({hiInput, hiSelect, hiTextArea}));
}

// Trims bytes up to 32 at both ends; " a\t" gives d = 1, f = 2 and so "a". The cast to unsigned
// char keeps UTF-8 bytes above 127 from comparing as negative and being trimmed. A blank text
// gives an empty string, which is how SelectRange skips it.
std::string Rogne(const std::string& AS)
{
  std::size_t d = 0, f = AS.size();
  while (d < f && static_cast<unsigned char>(AS[d]) <= 32) ++d;
  while (f > d && static_cast<unsigned char>(AS[f - 1]) <= 32) --f;
  return AS.substr(d, f - d);
}

// A text area's lines end with CR LF in the document, with LF in the memo.
QString VersMemo(const std::string& ATexte)
{
  QString t = QString::fromStdString(ATexte);
  // The pairs must go first: replacing lone CRs before them would turn one CR LF into two line
  // ends. "a\r\nb\rc" becomes "a\nb\nc".
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

// Expects bare LF, as toPlainText gives; a text already holding CR LF would come out with a
// doubled CR.
std::string DepuisMemo(const QString& ATexte)
{
  QString t = ATexte;
  t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return t.toStdString();
}
}  // namespace

// ---------------------------------------------------------------- the zone

TZoneVisionneuseHTML::TZoneVisionneuseHTML(TKVCustomHTMLViewer* AVisionneuse)
    : TKVDrawingZone(AVisionneuse), FVisionneuse(AVisionneuse)
{
  // Without tracking, Qt reports moves only while a button is held, and hover would get no events.
  setMouseTracking(true);
}

void TZoneVisionneuseHTML::paintEvent(QPaintEvent* AEvenement)
{
  // The base paints first so that the overlay lands on top. The overlay is not part of the buffer,
  // which is why selection and hover changes need no new drawing of the document.
  TKVDrawingZone::paintEvent(AEvenement);
  TCanvas canvas(this);
  FVisionneuse->DessinerSurcouche(canvas);
}

void TZoneVisionneuseHTML::NoterPointeur(const QPoint& APosition)
{
  FPointeur = APosition;
  FPointeurConnu = true;
}

// Converts the noted position from zone to viewer coordinates, because the zone can be much taller
// than the viewer. With the zone moved up by 300, a pointer at y 450 is at 150 in the viewer,
// outside if the viewer is 100 high.
bool TZoneVisionneuseHTML::PointeurDansVisionneuse() const
{
  if (!FPointeurConnu) return false;
  const QPoint p = mapTo(FVisionneuse, FPointeur);
  return p.x() >= 0 && p.y() >= 0 && p.x() < FVisionneuse->width() && p.y() < FVisionneuse->height();
}

void TZoneVisionneuseHTML::mousePressEvent(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  NoterPointeur(p);
  FVisionneuse->ViewerMouseDown(AEvenement->button(), ShiftDe(AEvenement->modifiers(), AEvenement->buttons()), p.x(),
                                p.y());
}

// Qt sends a double click in place of the second press. Handling it as a press gives the second
// release its own anchor and pressed field.
void TZoneVisionneuseHTML::mouseDoubleClickEvent(QMouseEvent* AEvenement) { mousePressEvent(AEvenement); }

void TZoneVisionneuseHTML::mouseMoveEvent(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  NoterPointeur(p);
  FVisionneuse->ViewerMouseMove(ShiftDe(AEvenement->modifiers(), AEvenement->buttons()), p.x(), p.y(),
                                (AEvenement->buttons() & Qt::LeftButton) != 0);
}

// FOnClick fires for a left release anywhere inside the zone, the end of a selection drag
// included; the distance test belongs to ViewerMouseUp and covers only what follows. The handler
// therefore runs while FAnchor and FPressedButton are still set.
void TZoneVisionneuseHTML::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  const QPoint p = AEvenement->position().toPoint();
  NoterPointeur(p);
  // The click comes first, as a release over the control where the button went down.
  if (AEvenement->button() == Qt::LeftButton && rect().contains(p)) FVisionneuse->ZoneClick();
  FVisionneuse->ViewerMouseUp(AEvenement->button(), ShiftDe(AEvenement->modifiers(), AEvenement->buttons()), p.x(),
                              p.y());
}

void TZoneVisionneuseHTML::leaveEvent(QEvent* AEvenement)
{
  TKVDrawingZone::leaveEvent(AEvenement);
  // Forgetting the position makes PointeurDansVisionneuse answer false, which is what lets
  // FinSurvol clear the hover state.
  FPointeurConnu = false;
}

// ---------------------------------------------------------------- events about nodes

void TKVCustomHTMLViewer::ZoneClick()
{
  if (FOnClick) FOnClick(this);
}

void TKVCustomHTMLViewer::FireHitTestEvent(const TKVHTMLViewerHitTestEvent& AEvent, TShiftState AShift,
                                           std::int32_t AX, std::int32_t AY)
{
  // Tested first so that the document is not searched on every pointer move when nobody listens.
  if (!AEvent) return;
  std::vector<THtmlBlock*> blocs;
  std::vector<THtmlInLine*> inlines;
  FDocument->GetContentsAt(TPoint{AX, AY}, blocs, inlines);
  AEvent(this, AShift, blocs, inlines);
}

// Climbs from the node towards the root and stops at the nearest one whose handler text for this
// kind is not empty. A click on a text inside a block that has OnClick thus finds the block; null
// means no ancestor reacts.
THtmlContent* TKVCustomHTMLViewer::FindEventNode(THtmlContent* ANode, TypeEvenementNoeud AKind)
{
  for (THtmlContent* n = ANode; n; n = n->Parent())
  {
    const std::string& t = AKind == enClick ? n->OnClick() : AKind == enOver ? n->OnMouseOver() : n->OnMouseOut();
    if (!t.empty()) return n;
  }
  return nullptr;
}

void TKVCustomHTMLViewer::FireNodeEvent(TShiftState AShift, THtmlContent* ANode, TypeEvenementNoeud AKind)
{
  if (!ANode) return;
  switch (AKind)
  {
    case enClick:
      if (FNodeOnMouseClick && !ANode->OnClick().empty()) FNodeOnMouseClick(this, AShift, ANode->OnClick(), ANode);
      break;
    case enOver:
      if (FNodeOnMouseOver && !ANode->OnMouseOver().empty())
      {
        // Reset before the call because the handler receives the effect by reference: one that
        // leaves it alone asks for no effect, and FNoeudEffet then becomes null.
        FNodeEffect = 0;
        FNodeOnMouseOver(this, AShift, ANode->OnMouseOver(), ANode, FNodeEffect);
        // The effect is painted with the overlay.
        FNoeudEffet = FNodeEffect ? ANode : nullptr;
        if (FNodeEffect) StartTimer(TimerSurvol, 200);
      }
      break;
    case enOut:
      if (FNodeOnMouseOut && !ANode->OnMouseOut().empty())
      {
        FNodeOnMouseOut(this, AShift, ANode->OnMouseOut(), ANode);
        StartTimer(TimerSurvol, 200);
      }
      break;
  }
}

// The handler gets the proposed shape along with the blocks and inlines under the point, and its
// answer replaces the proposal.
void TKVCustomHTMLViewer::UpdateCursor(Qt::CursorShape ACursor, std::int32_t AX, std::int32_t AY)
{
  if (FNodeOnCustomCursor)
  {
    std::vector<THtmlBlock*> blocs;
    std::vector<THtmlInLine*> inlines;
    FDocument->GetContentsAt(TPoint{AX, AY}, blocs, inlines);
    ACursor = FNodeOnCustomCursor(this, ACursor, blocs, inlines);
  }
  FZone->setCursor(ACursor);
}

// ---------------------------------------------------------------- hover

bool TKVCustomHTMLViewer::SetHoveredLink(THtmlContent* ANode)
{
  // A default TPoint means that no drag is under way. While an anchor is set, hover stays frozen,
  // so links do not light up under a growing selection.
  if (FAnchor != TPoint{}) return false;
  if (!ANode)
  {
    ClearHoveredLink();
    return false;
  }
  if (ANode != FHoveredLink)
  {
    ClearHoveredLink();
    FHoveredLink = ANode;
    RefreshDisplay();
  }
  // True also when the link was already hovered, so the caller sets the link cursor again on later
  // moves over it.
  return true;
}

void TKVCustomHTMLViewer::ClearHoveredLink()
{
  if (!FHoveredLink) return;
  FHoveredLink = nullptr;
  RefreshDisplay();
}

// Moves the Over flag from the old field to the new one. The flag changes before ReDrawNode, since
// the field has to be redrawn in its new state before RefreshDisplay shows it.
void TKVCustomHTMLViewer::SetHoveredInput(THtmlInLine* AInline)
{
  if (FAnchor != TPoint{}) return;
  if (!AInline)
  {
    ClearHoveredInput();
    return;
  }
  if (AInline == FHoveredInput) return;
  ClearHoveredInput();
  FHoveredInput = AInline;
  AInline->Over = true;
  FDocument->ReDrawNode(AInline);
  RefreshDisplay();
  StartTimer(TimerSurvol, 200);
}

void TKVCustomHTMLViewer::ClearHoveredInput()
{
  if (!FHoveredInput) return;
  FHoveredInput->Over = false;
  FDocument->ReDrawNode(FHoveredInput);
  FHoveredInput = nullptr;
  RefreshDisplay();
}

// Ends hover once the pointer has left the viewer, and does nothing while it is still inside. It
// drops the node effect, sends the pending out event, then repaints through one of the three last
// branches.
void TKVCustomHTMLViewer::FinSurvol()
{
  if (FZone->PointeurDansVisionneuse()) return;
  FMouseOverNode = FMouseOverEventNode = nullptr;
  FNodeEffect = 0;
  FNoeudEffet = nullptr;
  if (FMouseOutEventNode)
  {
    // The member is emptied before the handler runs, so a handler that leads back here cannot
    // receive the same out event twice.
    THtmlContent* sortie = FMouseOutEventNode;
    FMouseOutEventNode = nullptr;
    FireNodeEvent(0, sortie, enOut);
  }
  if (FHoveredLink) ClearHoveredLink();
  else if (FHoveredInput) ClearHoveredInput();
  else RefreshDisplay();
}

void TKVCustomHTMLViewer::ViewerHint(std::int32_t AX, std::int32_t AY, std::string& AHint)
{
  AHint.clear();
  std::vector<THtmlContent*> noeuds;
  bool trouve = false;
  // Walked backwards: among the nodes under the point, the one latest in the list that has a title
  // gives the hint. The search goes on after that because FOnHint receives all the nodes found and
  // may rewrite the text.
  const auto& liste = FDocument->FlatChildNodes();
  for (auto it = liste.rbegin(); it != liste.rend(); ++it)
  {
    if (!ZoneContientPoint((*it)->ZoneRect(), AX, AY)) continue;
    noeuds.push_back(*it);
    if (!trouve && !(*it)->Title().empty())
    {
      AHint = (*it)->Title();
      trouve = true;
    }
  }
  if (FOnHint) FOnHint(this, noeuds, AHint);
}

// ---------------------------------------------------------------- selection

void TKVCustomHTMLViewer::AddSelectedRun(TListTxtInfo& AList, const TRect& ARect, const std::string& AText)
{
  // The rectangle is the identity of a run: a second one at the same place is dropped, whatever
  // its text.
  for (const TRectTextInfo& e : AList)
    if (e.FTxtRect == ARect) return;
  AList.push_back(TRectTextInfo{AText, ARect});
}

// Works in two modes. While both points appear to be on one line, runs are chosen by horizontal
// overlap alone. Once a run shows that the range covers several lines, the choice becomes: right
// of the upper point on its line, left of the lower point on its line, and everything between.
// Only unrotated, non-blank text counts.
void TKVCustomHTMLViewer::SelectRange(TPoint AStart, TPoint AEnd, TListTxtInfo& AList)
{
  AList.clear();
  // p1 is the upper point whichever way the user dragged. With equal heights p1 is AEnd, so the
  // single-line test below has to accept both horizontal orders.
  const TPoint p1 = AStart.Y < AEnd.Y ? AStart : AEnd;
  const TPoint p2 = AStart.Y < AEnd.Y ? AEnd : AStart;
  // The extra pixel gives a horizontal drag a band one pixel high; with an empty band, SeCoupent
  // could miss a run that starts at that height.
  const TRect bande = Rect(0, p1.Y, width(), p2.Y + 1);
  bool multi = false;
  for (THtmlContent* n : FDocument->FlatChildNodes())
  {
    auto* texte = dynamic_cast<THtmlInLine*>(n);
    if (!texte || texte->InLineType() != hiText || texte->TextAngle() != 0 || Rogne(texte->ClearText()).empty())
      continue;
    const auto& rects = texte->Rects();
    const auto& mots = texte->TextArray();
    for (std::size_t i = 0; i < rects.size(); ++i)
    {
      const TRect& r = rects[i];
      if (!SeCoupent(r, bande)) continue;
      // The pixels of the band's width on the two points' lines that the run covers.
      const std::int32_t gauche = std::max(r.Left, bande.Left), droite = std::min(r.Right - 1, bande.Right);
      const bool largeur = gauche <= droite;
      const bool surP1 = largeur && p1.Y >= r.Top && p1.Y < r.Bottom;
      const bool surP2 = largeur && p2.Y >= r.Top && p2.Y < r.Bottom;
      const bool droiteDeP1 = surP1 && droite >= p1.X;
      const bool gaucheDeP2 = surP2 && gauche <= p2.X;
      // A run lying wholly between the two heights is taken across its full width. Its bottom may
      // equal p2.Y, since the bottom is exclusive.
      const bool entre = p1.Y < r.Top && r.Bottom < p2.Y + 1;
      const bool avant = multi;
      // A run holding only one of the two points' heights proves several lines. With p1 at
      // (50,105) and p2 at (200,125), a run from 100 to 120 holds p1 only, so the mode switches.
      // On that line a run from x 60 to 90 is taken, as 89 >= 50, and one from 10 to 40 is not, as
      // 39 < 50.
      multi = multi || entre || (surP1 && !surP2) || (surP2 && !surP1);
      // Runs taken so far were judged by the single-line rule, so they are thrown away when the
      // mode changes. The mode does not change back, so this happens at most once per call.
      if (multi != avant) AList.clear();
      bool pris;
      if (!multi)
        pris = p2.X >= p1.X ? (r.Right >= p1.X && p2.X >= r.Left) : (r.Right >= p2.X && p1.X >= r.Left);
      else
        pris = droiteDeP1 || gaucheDeP2 || entre;
      // A rectangle without a matching word is still selected, for drawing, with an empty text
      // that GetSelectedText skips.
      if (pris) AddSelectedRun(AList, r, i < mots.size() ? mots[i] : std::string());
    }
  }
  AList.Trier();
}

// Joins the runs as they are, without adding spaces, and starts a new line when the top changes.
// This relies on the order set by Trier, which keeps runs of equal top together.
std::string TKVCustomHTMLViewer::GetSelectedText() const
{
  std::string r;
  bool premier = true;
  std::int32_t haut = 0;
  for (const TRectTextInfo& e : FSelection)
  {
    if (e.FTxtInfo.empty()) continue;
    if (!premier && e.FTxtRect.Top != haut) r += "\r\n";
    r += e.FTxtInfo;
    haut = e.FTxtRect.Top;
    premier = false;
  }
  return r;
}

void TKVCustomHTMLViewer::SelectAll()
{
  if (!FDocument->DocumentReady()) return;
  ClearSelection();
  // The first rectangle of the document serves as the range, or its zone when it has none; its two
  // corners play the part of the drag's ends.
  const TRect r = FDocument->Rects().empty() ? FDocument->ZoneRect() : FDocument->Rects().front();
  SelectRange(TPoint{r.Left, r.Top}, TPoint{r.Right, r.Bottom}, FSelection);
  RefreshDisplay();
}

void TKVCustomHTMLViewer::CopySelection() { QApplication::clipboard()->setText(QString::fromStdString(GetSelectedText())); }

// Resets the state without repainting, so callers must follow with RefreshDisplay. Clearing the
// anchor also allows hover again.
void TKVCustomHTMLViewer::ClearSelection()
{
  FAnchor = TPoint{};
  FSelection.clear();
  FHoveredLink = nullptr;
  FHoveredInput = nullptr;
}

// ---------------------------------------------------------------- pointer

void TKVCustomHTMLViewer::ViewerMouseDown(Qt::MouseButton AButton, TShiftState AShift, std::int32_t AX, std::int32_t AY)
{
  // Must come before the hit test: storing the edited text can reload the document and move what
  // lies under the pointer.
  EndEdit();
  setFocus(Qt::MouseFocusReason);
  FPressedButton = nullptr;
  if (AButton == Qt::LeftButton)
  {
    if (FAnchor != TPoint{}) FZone->update();
    FAnchor = FMouseDownPoint = TPoint{AX, AY};
    FEditor = nullptr;
    FHoveredInput = nullptr;
    THtmlInLine* champ = nullptr;
    FDocument->HitTestInline(AX, AY, Inlines({hiInput}), champ);
    // Any input is remembered here, not only buttons, so that the release can lift it wherever the
    // pointer has gone by then.
    FPressedButton = champ;
    if (champ && !champ->Disabled() &&
        (champ->InputType() == iaSubmit || champ->InputType() == iaButton || champ->InputType() == iaFlat))
    {
      champ->SetDown(true);
      FDocument->ReDrawNode(champ);
      RefreshDisplay();
    }
  }
  if (FOnMouseDown) FOnMouseDown(this, AButton, AShift, AX, AY);
  FireHitTestEvent(FOnHitTestMouseDown, AShift, AX, AY);
}

// Three cases in order: during an edit only the events go out; with the left button held the
// selection grows; otherwise hover, cursor and node events follow the pointer. The paths all end
// in finale, so FOnHitTestMove and FOnMouseMove are called in each case.
void TKVCustomHTMLViewer::ViewerMouseMove(TShiftState AShift, std::int32_t AX, std::int32_t AY, bool AGauche)
{
  auto finale = [&] {
    FireHitTestEvent(FOnHitTestMove, AShift, AX, AY);
    if (FOnMouseMove) FOnMouseMove(this, AShift, AX, AY);
  };
  if (IsEditing()) return finale();
  if (AGauche)
  {
    THtmlInLine* texte = nullptr;
    if (FDocument->HitTestInline(AX, AY, Inlines({hiText}), texte) && texte)
      for (const TRect& r : texte->Rects())
        if (ZoneContientPoint(r, AX, AY))
        {
          // Selection goes by whole runs, so it is not computed again while the pointer stays in
          // the rectangle last seen.
          if (r == FLastHoveredText) return finale();
          FLastHoveredText = r;
          break;
        }
    if (FSelectText && FAnchor != TPoint{} && TPoint{AX, AY} != FAnchor)
    {
      TListTxtInfo nouvelle = TListTxtInfo::CreateSort();
      SelectRange(FAnchor, TPoint{AX, AY}, nouvelle);
      // Both lists were ordered by Trier, so comparing rectangles index by index is enough, and
      // the display is refreshed only for a real difference.
      bool change = nouvelle.size() != FSelection.size();
      for (std::size_t i = 0; !change && i < nouvelle.size(); ++i)
        change = !(nouvelle[i].FTxtRect == FSelection[i].FTxtRect);
      if (change)
      {
        FSelection = std::move(nouvelle);
        RefreshDisplay();
      }
    }
    return finale();
  }
  // A move without the button ends the drag but keeps the selected runs. The anchor must go before
  // the hover code below, because SetHoveredLink and SetHoveredInput refuse to act while it is
  // set.
  FAnchor = TPoint{};
  FLastHoveredText = TRect{};
  THtmlContent* n = nullptr;
  if (FDocument->HitTest(AX, AY, n) && n)
  {
    if (n == FHoveredInput)
    {
      // Still over the same field: the timer is armed again and no redraw is needed.
      StartTimer(TimerSurvol, 200);
      return finale();
    }
    if (FHoveredInput) ClearHoveredInput();
    else if ((!n->URL().empty() && n != FHoveredLink) || (n->URL().empty() && FHoveredLink)) ClearHoveredLink();
    if (!n->URL().empty())
    {
      if (SetHoveredLink(n)) UpdateCursor(FCursorEdit, AX, AY);
      return finale();
    }
    auto* inl = dynamic_cast<THtmlInLine*>(n);
    if (!THtmlDocument::TestInLineType(n, Inlines({hiText})))
    {
      if (FEditable && inl && EstChamp(n) && !inl->Disabled() && !inl->IsReadOnly())
      {
        UpdateCursor(FCursorEdit, AX, AY);
        SetHoveredInput(inl);
        return finale();
      }
      UpdateCursor(Qt::ArrowCursor, AX, AY);
    }
    else if (FSelectText)
      UpdateCursor(Qt::IBeamCursor, AX, AY);
    if (FDebugger)
    {
      RefreshDisplay();
      DrawDebugFrame(n);
      if (NavigationAutomatique()) FDebugger->SelectionnerContenu(n);
    }
    // A text stands for its parent, so passing from one text to another within the same element
    // does not count as entering a new node.
    if (THtmlDocument::TestInLineType(n, Inlines({hiText})) && n->Parent()) n = n->Parent();
    if (n != FMouseOverNode)
    {
      FMouseOverNode = n;
      THtmlContent* o = FindEventNode(n, enOver);
      if (o != FMouseOverEventNode)
      {
        FMouseOverEventNode = o;
        if (FNodeEffect)
        {
          FNodeEffect = 0;
          FNoeudEffet = nullptr;
          RefreshDisplay();
        }
        else if (o)
          FireNodeEvent(AShift, o, enOver);
      }
      // The out event belongs to the nearest ancestor that declares one, and is sent only when
      // that ancestor changes. Moving between two children of the same block therefore sends
      // nothing.
      THtmlContent* u = FindEventNode(n, enOut);
      if (FMouseOutEventNode && FMouseOutEventNode != u) FireNodeEvent(AShift, FMouseOutEventNode, enOut);
      FMouseOutEventNode = u;
    }
  }
  else
  {
    if (FHoveredInput) ClearHoveredInput();
    else ClearHoveredLink();
    FMouseOverNode = FMouseOverEventNode = nullptr;
    if (FNodeEffect)
    {
      FNodeEffect = 0;
      FNoeudEffet = nullptr;
      RefreshDisplay();
    }
    if (FMouseOutEventNode)
    {
      THtmlContent* sortie = FMouseOutEventNode;
      FMouseOutEventNode = nullptr;
      FireNodeEvent(0, sortie, enOut);
    }
    UpdateCursor(Qt::ArrowCursor, AX, AY);
  }
  finale();
}

// Lifts the pressed field, then tells a click from a drag by distance. A drag keeps its selection
// and stops early; a click clears it and acts on the node under the pointer: button, check,
// editor, link or node event.
void TKVCustomHTMLViewer::ViewerMouseUp(Qt::MouseButton AButton, TShiftState AShift, std::int32_t AX, std::int32_t AY)
{
  // The double-click distance of the system, at the control's resolution.
  const std::int32_t dx = std::max(1, 4 * CurrentPPI() / 96), dy = dx;
  // A copy, because ClearSelection empties FAnchor before courte gets to compare it with the
  // release point.
  TPoint ancre;
  auto courte = [&] {
    if (ancre != TPoint{} && std::abs(ancre.X - AX) < dx && std::abs(ancre.Y - AY) < dy)
      FireHitTestEvent(FOnHitTestClick, AShift, AX, AY);
  };
  auto complete = [&] {
    courte();
    if (FOnMouseUp) FOnMouseUp(this, AButton, AShift, AX, AY);
    FireHitTestEvent(FOnHitTestMouseUp, AShift, AX, AY);
  };
  if (FPressedButton)
  {
    FPressedButton->SetDown(false);
    FDocument->ReDrawNode(FPressedButton);
    RefreshDisplay();
    FPressedButton = nullptr;
  }
  if (AButton != Qt::LeftButton)
  {
    if (FOnMouseUp) FOnMouseUp(this, AButton, AShift, AX, AY);
    FireHitTestEvent(FOnHitTestMouseUp, AShift, AX, AY);
    return;
  }
  const bool clic = std::abs(FMouseDownPoint.X - AX) <= dx && std::abs(FMouseDownPoint.Y - AY) <= dy;
  ancre = FAnchor;
  // A release close to the press is no selection, so the runs and the anchor are dropped. An
  // anchor still set after this marks a real drag, which the next test relies on.
  if (FAnchor != TPoint{} && std::abs(FAnchor.X - AX) <= dx && std::abs(FAnchor.Y - AY) <= dy)
  {
    ClearSelection();
    RefreshDisplay();
  }
  if (FAnchor != TPoint{} || !clic) return courte();
  THtmlContent* n = nullptr;
  if (!FDocument->HitTest(AX, AY, n) || !n) return complete();
  if (auto* champ = dynamic_cast<THtmlInLine*>(n); champ && EstChamp(n))
  {
    FEditor = nullptr;
    if (champ->Disabled() || !FEditable) return courte();
    const bool input = champ->InLineType() == hiInput;
    const TypeInputAttribute type = champ->InputType();
    if (input && (type == iaSubmit || type == iaButton || type == iaFlat))
    {
      RefreshDisplay();
      if (FOnButtonClick) FOnButtonClick(this, champ);
      return courte();
    }
    if (input && (type == iaCheckbox || type == iaRadio || type == iaToggleSwitch))
    {
      bool accepte = true;
      // A radio can only be switched on by a click; a checkbox or toggle takes the opposite of its
      // state. FOnCanCheck sees the new state before anything changes and can refuse it.
      const bool etat = type == iaRadio ? true : !champ->Checked();
      if (FOnCanCheck) FOnCanCheck(this, champ, accepte, etat);
      if (accepte)
      {
        if (type == iaRadio)
          for (THtmlContent* autre : FDocument->FlatChildNodes())
          {
            // The loop also passes over the clicked radio itself, so the group is cleared first
            // and the new state set afterwards; the other way round would leave none checked.
            auto* r = dynamic_cast<THtmlInLine*>(autre);
            if (r && r->Name() == champ->Name())
            {
              r->SetChecked(false);
              FDocument->ReDrawNode(r);
            }
          }
        champ->SetChecked(etat);
        FDocument->ReDrawNode(champ);
        RefreshDisplay();
        if (FOnInlineChanged) FOnInlineChanged(this, champ);
        return courte();
      }
    }
    else if (input && type == iaText)
      OuvrirEditeurTexte(champ);
    else if (champ->InLineType() == hiSelect)
      OuvrirListe(champ);
    else if (champ->InLineType() == hiTextArea)
      OuvrirMemo(champ);
    if (FEditor && FEditor->isVisible())
    {
      FEditor->setFocus(Qt::MouseFocusReason);
      StartTimer(TimerEditeur, 50);
    }
  }
  else if (!n->URL().empty())
  {
    bool executer = true;
    if (FOnBeforeBrowse)
    {
      // The handler is given the enclosing link when there is one, the node itself otherwise, and
      // can stop the opening by setting executer to false.
      THtmlContent* a = THtmlDocument::GetAHrefParent(n);
      FOnBeforeBrowse(this, a ? a : n, executer);
    }
    if (executer) OpenURL(n->URL());
    return courte();
  }
  // Also reached after an editor has been opened, so a field's click still goes to the nearest
  // ancestor with OnClick. FireNodeEvent accepts the null found when there is none.
  FireNodeEvent(AShift, FindEventNode(n, enClick), enClick);
  complete();
}

void TKVCustomHTMLViewer::OpenURL(const std::string& AUrl)
{
  // An anchor or a relative target has no page here: the rule of every clicked link
  // refuses it, as it refuses the schemes other than http, https and mailto.
  try
  {
    OuvrirUrl(AUrl);
  }
  catch (...)
  {
    // The failure ends in the journal: this runs inside Qt event handling, which exceptions must
    // not cross.
    SignalerExceptionCouranteJournalSysteme("TKVCustomHTMLViewer.OpenURL");
  }
}

// ---------------------------------------------------------------- editors

void TKVCustomHTMLViewer::ApplyNodeFont(THtmlContent* ANode, QWidget* AEditor)
{
  TFont f;
  f.SetPixelsPerInch(Font().PixelsPerInch());
  f.SetName(ANode->FontName().empty() ? Font().Name() : ANode->FontName());
  const std::int32_t taille = ANode->FontSize() != 0 ? ANode->FontSize() : Font().Size();
  f.SetSize(std::max(1, static_cast<std::int32_t>(std::trunc(taille * FDocument->ZoomFactor()))));
  f.SetStyle(ANode->FontStyles() != 0 ? ANode->FontStyles() : Font().Style());
  AEditor->setFont(f.EnQFont());
}

void TKVCustomHTMLViewer::ShowEditor(THtmlInLine* ANode, QWidget* AEditor)
{
  // Takes effect only without an anchor; ViewerMouseUp has made sure of that before opening an
  // editor.
  SetHoveredInput(ANode);
  FEditor = AEditor;
  FEditedInline = ANode;
  const auto& rects = ANode->Rects();
  if (!rects.empty())
  {
    // Editors are children of the viewer, not of the zone, so the scroll position is taken off: a
    // field at 500 with the bar at 300 gets its editor at 200.
    const std::int32_t pos = FScrollBar->isVisible() ? FScrollBar->value() : 0;
    TRect r = AEditor == FEditBox && rects.size() > 1 ? rects[1] : rects[0];
    r.Top -= pos;
    r.Bottom -= pos;
    if (AEditor == FListBox)
    {
      const std::int32_t un = std::max(1, ANode->RealDPISize(1));
      const std::int32_t client = width();
      // The list opens under the field, at least as wide as the field and kept inside the viewer.
      // With un = 1, a client width of 400, left at 350 and a width of 100, the right edge falls
      // from 450 to 398.
      r.Top = rects[0].Bottom - pos;
      r.Bottom = r.Top + FListBox->height();
      r.Right = r.Left + std::min(std::max(FListBox->width(), rects[0].Width()), client - 4 * un);
      if (r.Right + 2 * un > client) r.Right = client - 2 * un;
    }
    AEditor->setGeometry(r.Left, r.Top, r.Width(), r.Height());
  }
  AEditor->show();
  // The zone is a sibling widget and would otherwise be able to cover the editor.
  AEditor->raise();
}

void TKVCustomHTMLViewer::OuvrirEditeurTexte(THtmlInLine* ANode)
{
  if (!FEditBox)
  {
    FEditBox = new QLineEdit(this);
    FEditBox->setFrame(false);
    FEditBox->hide();
    FEditBox->installEventFilter(this);
  }
  FEditBox->setText(QString::fromStdString(ANode->Value()));
  FEditBox->setMaxLength(std::max(0, ANode->MaxLength()));
  FEditBox->setReadOnly(ANode->IsReadOnly());
  ApplyNodeFont(ANode, FEditBox);
  // By default the cursor goes to the end; FOnPrepareEdit sees the text and may ask for it to be
  // erased or fully selected instead.
  TypePrepareEdit prepare = peSelectEnd;
  if (FOnPrepareEdit) FOnPrepareEdit(this, ANode, FEditBox->text().toStdString(), prepare);
  if (prepare == peEraseAll) FEditBox->clear();
  else if (prepare == peSelectAll) FEditBox->selectAll();
  else FEditBox->end(false);
  ShowEditor(ANode, FEditBox);
}

void TKVCustomHTMLViewer::OuvrirListe(THtmlInLine* ANode)
{
  if (!FListBox)
  {
    FListBox = new QListWidget(this);
    FListBox->hide();
    FListBox->installEventFilter(this);
    QObject::connect(FListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { ListBoxClick(); });
  }
  FListBox->clear();
  ApplyNodeFont(ANode, FListBox);
  // Measured after ApplyNodeFont, so the widths are those of the zoomed font the list will use.
  const QFontMetrics m(FListBox->font());
  std::int32_t w = m.horizontalAdvance("   ");
  for (const auto& enfant : ANode->ChildNodes())
  {
    auto* option = dynamic_cast<THtmlInLine*>(enfant.get());
    if (!option || option->InLineType() != hiOption) continue;
    const QString texte = QString::fromStdString(option->ClearText());
    FListBox->addItem(texte);
    w = std::max(w, static_cast<std::int32_t>(m.horizontalAdvance(texte)));
  }
  const int hauteurItem = FListBox->count() > 0 ? FListBox->sizeHintForRow(0) : m.height();
  // One row more than the options: three rows of 20 give 80. ShowEditor keeps this height and may
  // widen or narrow the width.
  FListBox->resize(w, hauteurItem * (FListBox->count() + 1));
  ShowEditor(ANode, FListBox);
}

void TKVCustomHTMLViewer::OuvrirMemo(THtmlInLine* ANode)
{
  if (!FMemo)
  {
    FMemo = new QPlainTextEdit(this);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->hide();
    FMemo->installEventFilter(this);
    // The memo has no length limit of its own: a longer text is cut back.
    QObject::connect(FMemo, &QPlainTextEdit::textChanged, this, [this] {
      // The connection is made once while the limit varies by field, so the limit travels in a
      // property; 0 means no cut. setPlainText below emits textChanged again, and that second pass
      // finds the length equal to the limit and stops.
      const int max = FMemo->property("kvMaxLength").toInt();
      const QString texte = FMemo->toPlainText();
      if (max > 0 && texte.size() > max)
      {
        FMemo->setPlainText(texte.left(max));
        FMemo->moveCursor(QTextCursor::End);
      }
    });
  }
  // Must be set before the text: filling the memo runs the textChanged handler, which would
  // otherwise cut by the previous field's limit.
  FMemo->setProperty("kvMaxLength", std::max(0, ANode->MaxLength()));
  FMemo->setPlainText(VersMemo(ANode->ClearText()));
  FMemo->setReadOnly(ANode->IsReadOnly() || ANode->MaxLength() == 0);
  FMemo->setTabChangesFocus(true);
  FMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  ApplyNodeFont(ANode, FMemo);
  TypePrepareEdit prepare = peSelectEnd;
  if (FOnPrepareEdit) FOnPrepareEdit(this, ANode, DepuisMemo(FMemo->toPlainText()), prepare);
  // Shown before the cursor is placed, so that ensureCursorVisible works with the final geometry.
  ShowEditor(ANode, FMemo);
  if (prepare == peEraseAll) FMemo->clear();
  else if (prepare == peSelectAll) FMemo->selectAll();
  else
  {
    FMemo->moveCursor(QTextCursor::End);
    FMemo->ensureCursorVisible();
  }
}

// isHidden looks at the editor's own state only, so an edit stays open while the viewer or its
// window is hidden.
bool TKVCustomHTMLViewer::IsEditing() const { return FEditor && !FEditor->isHidden(); }

// Stores the text of the open editor in its node, unless FOnCanEdit refuses a changed text, then
// closes the editor. The list stores nothing here, since ListBoxClick has already done it.
void TKVCustomHTMLViewer::EndEdit()
{
  // The event handlers called below may come back here; the flag keeps the same edit from being
  // stored twice.
  if (FEnFinEdition) return;
  FEnFinEdition = true;
  ClearHoveredInput();
  bool recharger = false;
  if (IsEditing())
  {
    StopTimer(TimerEditeur);
    if (THtmlInLine* n = FEditedInline)
    {
      bool accepte = true;
      std::string texte;
      if (FEditor == FEditBox) texte = FEditBox->text().toStdString();
      else if (FEditor == FMemo) texte = DepuisMemo(FMemo->toPlainText());
      const bool change = (FEditor == FEditBox && texte != n->Value()) || (FEditor == FMemo && texte != n->ClearText());
      if (FOnCanEdit && change) FOnCanEdit(this, n, accepte, texte);
      if (accepte && FEditor != FListBox)
      {
        // Kept to compare after the redraw: with the same rectangle a refresh is enough, with
        // another one the page has to be laid out again.
        const TRect z = n->ZoneRect();
        if (FEditor == FEditBox) n->SetValue(texte);
        else n->SetClearText(texte);
        FDocument->ReDrawNode(n);
        if (n->ZoneRect() == z) RefreshDisplay();
        else recharger = true;
        if (FOnInlineChanged) FOnInlineChanged(this, n);
      }
    }
    FEditor->hide();
  }
  FEditor = nullptr;
  FEditedInline = nullptr;
  FEnFinEdition = false;
  // Left to the end, when the editor is hidden and no member refers to the edited node any more.
  if (recharger) Reload();
}

void TKVCustomHTMLViewer::ListBoxClick()
{
  QListWidgetItem* item = FListBox->currentItem();
  if (!item || !FEditedInline) return;
  ClearHoveredInput();
  FEditedInline->SetClearText(item->text().toStdString());
  FDocument->ReDrawNode(FEditedInline);
  // FEditor still points to the list, but IsEditing answers false from here on because the list is
  // hidden.
  FListBox->hide();
  FEditedInline = nullptr;
  RefreshDisplay();
}

// True swallows the key. Enter closes only the one-line editor, so in the memo it still makes a
// new line. Escape goes through EndEdit too and so stores the text rather than dropping it.
bool TKVCustomHTMLViewer::EditorKeyPress(QWidget* AEditor, int AKey)
{
  if ((AKey == Qt::Key_Return || AKey == Qt::Key_Enter) && AEditor == FEditBox)
  {
    EndEdit();
    return true;
  }
  if (AKey == Qt::Key_Escape && (AEditor == FEditBox || AEditor == FMemo))
  {
    EndEdit();
    return true;
  }
  return false;
}

// Apart from the keys EditorKeyPress takes, events are let through to the editor. Loss of focus
// counts only for the current editor, so a late event from an earlier one does not close it.
bool TKVCustomHTMLViewer::FiltrerEditeur(QObject* AObjet, QEvent* AEvent)
{
  auto* editeur = qobject_cast<QWidget*>(AObjet);
  if (!editeur || (editeur != FEditBox && editeur != FListBox && editeur != FMemo)) return false;
  if (AEvent->type() == QEvent::KeyPress)
    return EditorKeyPress(editeur, static_cast<QKeyEvent*>(AEvent)->key());
  // Leaving the editor stores its text, once the focus change is over.
  if (AEvent->type() == QEvent::FocusOut && editeur == FEditor) PosterMessage(MsgFinEdition);
  return false;
}

// ---------------------------------------------------------------- keyboard

void TKVCustomHTMLViewer::keyPressEvent(QKeyEvent* AEvent)
{
  const bool ctrl = AEvent->modifiers() & Qt::ControlModifier;
  const int touche = AEvent->key();
  if (touche == Qt::Key_Escape) EndEdit();
  else
  {
    // QScrollBar clamps the value itself: page up from 50 with a height of 400 asks for -350 and
    // lands on 0.
    if (FScrollBar->isVisible())
    {
      if (touche == Qt::Key_PageUp) FScrollBar->setValue(FScrollBar->value() - height());
      else if (touche == Qt::Key_PageDown) FScrollBar->setValue(FScrollBar->value() + height());
      else if (touche == Qt::Key_End) FScrollBar->setValue(FScrollBar->maximum());
      else if (touche == Qt::Key_Home) FScrollBar->setValue(0);
    }
    if (ctrl && touche == Qt::Key_0)
    {
      FDocument->SetZoomFactor(1);
      Reload();
    }
    else if (ctrl && touche == Qt::Key_A)
      SelectAll();
    else if (ctrl && touche == Qt::Key_C)
      CopySelection();
  }
  // Accepted whether used or not, so no key handled here goes on to the parent widget.
  AEvent->accept();
}
