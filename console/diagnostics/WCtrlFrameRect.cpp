/*
 * Draws the spy's overlay picture for one control. Dessiner does the work in a fixed order: it
 * takes the control's screen rectangle, widens it by what the drawing type adds, moves the window
 * there, then paints into FBitmap in coordinates relative to that rectangle. paintEvent just
 * copies FBitmap, so a repaint walks no controls. The two find modes also need the tree given by
 * SetArbre, and leave their rectangles and text in FTrouves and FTexteTrouves for the accessors.
 */
#include "console/diagnostics/WCtrlFrameRect.h"

#include <algorithm>

#include <QPainter>
#include <QScrollArea>

#include "console/diagnostics/ArbreControlesF11.h"
#include "console/ui/controls/KVControle.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDessinGdi.h"
#include "console/ui/panels/KVFrame.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Format.h"
#include "platform/gui/Graphiques.h"

namespace
{
constexpr TColor clSkyBlue = CouleurHex(0x87CEEB);
constexpr TColor clOrangeFonce = CouleurHex(0xFF8C00);
constexpr TColor clMaroon = CouleurHex(0x800000);
constexpr TColor clGreen = CouleurHex(0x008000);

// Adds the width instead of using QRect::right(), which is one less: a QRect at 0 with width 100
// has right() 99, whereas Right here is 100.
TRect VersTRect(const QRect& ARect) { return Rect(ARect.left(), ARect.top(), ARect.left() + ARect.width(), ARect.top() + ARect.height()); }

TRect Decaler(TRect ARect, std::int32_t ADx, std::int32_t ADy)
{
  ARect.Left += ADx;
  ARect.Right += ADx;
  ARect.Top += ADy;
  ARect.Bottom += ADy;
  return ARect;
}

TRect Union(const TRect& A, const TRect& B)
{
  return Rect(std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom));
}

// Tells where the find modes stop climbing the tree: at a window, a frame or a scroll area.
bool EstConteneurDefilant(const QWidget* AControle)
{
  return AControle->isWindow() || dynamic_cast<const TKVCustomFrame*>(AControle) || qobject_cast<const QScrollArea*>(AControle);
}

// Rank of the child among its siblings that take the focus, in focus-chain order; -1
// for one that never takes it.
std::int32_t TabOrder(const QWidget* AEnfant)
{
  if (AEnfant->focusPolicy() == Qt::NoFocus || !AEnfant->parentWidget()) return -1;
  const QWidget* parent = AEnfant->parentWidget();
  std::int32_t rang = 0;
  const QWidget* w = parent;
  // The bound ends the walk even if the chain never comes back to the parent or reaches the child.
  for (std::int32_t garde = 0; garde < 10000; ++garde)
  {
    w = w->nextInFocusChain();
    if (!w || w == parent || w == AEnfant) break;
    // Counts siblings only. With a chain parent, A, a field inside A, B, the child B gets rank 1:
    // A counts, the field inside A does not.
    if (w->parentWidget() == parent && w->focusPolicy() != Qt::NoFocus) ++rang;
  }
  return w == AEnfant ? rang : -1;
}

// The rectangle once in a solid pen of the colour, then in a white dotted one.
void Contourner(TCanvas& ACanvas, const TRect& ARect, TColor ACouleur)
{
  // Set on each call because EcrireSurMarron leaves a solid brush behind, and the next Rectangle
  // would then fill over the control instead of outlining it. The white dots over the coloured
  // line keep the outline readable on light and dark backgrounds.
  ACanvas.Brush().Style = bsClear;
  ACanvas.Pen() = TPen{ACouleur, 1, psSolid};
  ACanvas.Rectangle(ARect);
  ACanvas.Pen() = TPen{clWhite, 1, psDot};
  ACanvas.Rectangle(ARect);
  ACanvas.Pen().Style = psSolid;
}

void EcrireSurMarron(TCanvas& ACanvas, std::int32_t AX, std::int32_t AY, const std::string& ATexte)
{
  ACanvas.Brush() = TBrush{clMaroon, bsSolid};
  ACanvas.Font().SetColor(clWhite);
  ACanvas.TextOut(AX, AY, ATexte);
}
}  // namespace

const std::vector<std::string>& TextesDrawingType()
{
  // A text's index is its TDrawingType value, from 0 for dtControls to 5 for dtNone, so a new type
  // needs its text at the same position.
  static const std::vector<std::string> textes = {
      "Ctrl + (Fils directs avec leur TabOrder)", "Ctrl + Margins/Padding", "Zone cliente et non cliente du Ctrl",
      "Voir tous les ctrl identiques de la fiche/frame/scrollbox", "Voir tous les ctrl identiques de la treeview",
      "Sans surimpression"};
  return textes;
}

TWCtrlFrameRect::TWCtrlFrameRect(QWidget* AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus)
{
  // About 59 % opaque, so the inspected control still shows through the picture.
  setWindowOpacity(150.0 / 255.0);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

TWCtrlFrameRect::~TWCtrlFrameRect() = default;

void TWCtrlFrameRect::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.drawImage(0, 0, FBitmap);
}

void TWCtrlFrameRect::Dessiner(QWidget* AControle, TDrawingType AKind)
{
  // Cleared before the early returns, so that a call that draws nothing leaves no results from an
  // earlier search. FRect and FBitmap do keep their previous values in that case.
  FTrouves.clear();
  FTexteTrouves.clear();
  if (!AControle || AKind == dtNone) return;
  TKVControle* kv = TKVControle::De(AControle);

  // 1. The control's client area on the screen (a bordered control without its border).
  const QPoint origine = AControle->mapToGlobal(QPoint(0, 0));
  const QRect client = AControle->contentsRect();
  TRect r = Rect(origine.x(), origine.y(), origine.x() + AControle->width(), origine.y() + AControle->height());
  // Each axis is narrowed on its own. A control at screen x 100, 100 wide with a 2 pixel border,
  // has contents at 2 with width 96, which gives 102 to 198.
  if (client.width() != AControle->width())
  {
    r.Left = origine.x() + client.left();
    r.Right = r.Left + client.width();
  }
  if (client.height() != AControle->height())
  {
    r.Top = origine.y() + client.top();
    r.Bottom = r.Top + client.height();
  }
  // Keeps at least one pixel each way, since a QImage of zero width or height is a null image.
  r.Right = std::max(r.Right, r.Left + 1);
  r.Bottom = std::max(r.Bottom, r.Top + 1);
  TRect o = r;

  // 2. What the kind adds around it.
  const bool trouver = AKind == dtFindFormControls || AKind == dtFindTVControls;
  const bool avecMarges = kv && kv->AlignWithMargins() && AControle->parentWidget();
  std::vector<TRect> trouves;
  if (AKind == dtControls)
  {
    for (QWidget* enfant : EnfantsControle(AControle))
    {
      const QPoint e = enfant->mapToGlobal(QPoint(0, 0));
      // Children may stick out of the control, so the overlay grows to hold them: a control from
      // 100 to 200 with a child from 190 to 230 gives 100 to 230.
      o = Union(o, Rect(e.x(), e.y(), e.x() + enfant->width(), e.y() + enfant->height()));
    }
  }
  else if (AKind == dtMargins && avecMarges)
  {
    const TMargins& m = kv->Margins();
    // Margins lie outside the control: 100 to 200 with left and right margins of 3 becomes 97 to
    // 203.
    o = Rect(o.Left - m.Left, o.Top - m.Top, o.Right + m.Right, o.Bottom + m.Bottom);
  }
  else if (trouver)
  {
    if (!FArbre) return;
    // One mode starts from the inspected control's node, the other from the tree's first node.
    // Both then climb to the nearest container, and 0 stands for no node.
    std::uint32_t n = AKind == dtFindFormControls ? FArbre->GetNumeroDeData(AControle) : FArbre->GetPremierNumero();
    if (n == 0) return;
    while (n != 0 && !(FArbre->Controle(n) && EstConteneurDefilant(FArbre->Controle(n)))) n = FArbre->GetNumeroPere(n);
    if (n == 0) return;
    const QWidget* conteneur = FArbre->Controle(n);
    const QPoint c = conteneur->mapToGlobal(QPoint(0, 0));
    o = Rect(c.x(), c.y(), c.x() + conteneur->width(), c.y() + conteneur->height());
    const std::string classe = NomClasseControle(AControle);
    for (std::uint32_t f : FArbre->GetNumerosFils(n))
    {
      const QWidget* w = FArbre->Controle(f);
      // Compares class names exactly, so a control of a derived class with another name is not
      // counted.
      if (!w || NomClasseControle(w) != classe) continue;
      const QPoint e = w->mapToGlobal(w->contentsRect().topLeft());
      const TRect t = Rect(e.x(), e.y(), e.x() + w->contentsRect().width(), e.y() + w->contentsRect().height());
      o = Union(o, t);
      trouves.push_back(t);
    }
    // Done after the loop because each match may still move o. With o.Left at 50, a match at
    // screen x 80 ends up at 30 in the overlay.
    for (TRect& t : trouves) t = Decaler(t, -o.Left, -o.Top);
  }

  // 3 and 4. Colour, place and background.
  const TColor couleur = EstVisibleEcran(AControle) || trouver ? clSkyBlue : clOrangeFonce;
  FRect = o;
  setGeometry(o.Left, o.Top, o.Width(), o.Height());
  // The new image's pixels are uninitialised; the FillRect below must cover the whole of it before
  // anything else is drawn.
  FBitmap = QImage(o.Width(), o.Height(), QImage::Format_ARGB32_Premultiplied);
  {
    TCanvas canvas(&FBitmap);
    // Sky blue for a control visible on the screen and for both find modes, dark orange for a
    // hidden control.
    canvas.Brush() = TBrush{couleur, bsSolid};
    canvas.FillRect(Rect(0, 0, o.Width(), o.Height()));

    if (trouver)
    {
      // 5. The look-alikes, black then white frames, and their count.
      if (trouves.empty()) trouves.push_back(Rect(0, 0, o.Width(), o.Height()));
      for (const TRect& t : trouves)
      {
        canvas.Brush() = TBrush{clBlack, bsSolid};
        canvas.FrameRect(t);
        canvas.Brush() = TBrush{clWhite, bsSolid};
        canvas.FrameRect(Rect(t.Left + 1, t.Top + 1, t.Right - 1, t.Bottom - 1));
      }
      FTrouves = trouves;
      FTexteTrouves = Format("%d %s trouvé(s)", {static_cast<std::int32_t>(trouves.size()), NomClasseControle(AControle)});
      canvas.Font().SetSize(10);
      EcrireSurMarron(canvas, 0, 0, FTexteTrouves);
    }
    else
    {
      // 6. The control itself, then what the kind details.
      const TRect c = Rect(origine.x() - o.Left, origine.y() - o.Top, origine.x() - o.Left + AControle->width(),
                           origine.y() - o.Top + AControle->height());
      canvas.Brush().Style = bsClear;
      canvas.Pen() = TPen{clBlack, 1, psSolid};
      canvas.Rectangle(c);
      canvas.Font().SetSize(8);
      canvas.Font().SetStyle(fsBold);
      // Measured once the 8 point bold font is set, since it places the tab ranks and sizes the
      // overflow marks.
      const std::int32_t w0 = canvas.TextWidth("0");
      if (AKind == dtMargins && kv)
      {
        // Margins whose recorded control size is no longer the control's: the whole overlay.
        const TMargins& m = kv->Margins();
        if (avecMarges && (m.ControlWidth != AControle->width() || m.ControlHeight != AControle->height()))
          Contourner(canvas, Rect(0, 0, o.Width(), o.Height()), CouleurRouge(false));
        // Padding is counted inwards from the control's full rectangle: 0 to 100 with 5 on each
        // side is outlined from 5 to 95. With no padding at all there is no green outline.
        const TPadding& p = kv->Padding();
        if (p.Left != 0 || p.Top != 0 || p.Right != 0 || p.Bottom != 0)
          Contourner(canvas, Rect(c.Left + p.Left, c.Top + p.Top, c.Right - p.Right, c.Bottom - p.Bottom), clGreen);
      }
      else if (AKind == dtControl)
      {
        const QPoint co = AControle->mapToGlobal(client.topLeft());
        Contourner(canvas, Rect(co.x() - o.Left, co.y() - o.Top, co.x() - o.Left + client.width(), co.y() - o.Top + client.height()),
                   clGreen);
      }
      else if (AKind == dtControls)
      {
        for (QWidget* enfant : EnfantsControle(AControle))
        {
          const QPoint e = enfant->mapToGlobal(QPoint(0, 0));
          const TRect b = Rect(e.x() - o.Left, e.y() - o.Top, e.x() - o.Left + enfant->width(), e.y() - o.Top + enfant->height());
          // Green for a child visible on the screen, red for one that is not. A child that takes
          // no focus has rank -1 and gets an outline without a number.
          Contourner(canvas, b, EstVisibleEcran(enfant) ? clGreen : CouleurRouge(false));
          if (const std::int32_t rang = TabOrder(enfant); rang >= 0)
            EcrireSurMarron(canvas, b.Right - w0, b.Top, std::to_string(rang));
        }
      }

      // 7. Marks on each side where the control overflows its parent.
      if (const QWidget* parent = AControle->parentWidget())
      {
        // The parent's contents and the control's geometry are both in the parent's coordinates,
        // so they compare without going through the screen.
        const QRect pc = parent->contentsRect();
        const TRect pr = VersTRect(pc);
        const QRect g = AControle->geometry();
        const TRect b = Rect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
        if (b.Left < pr.Left || b.Top < pr.Top || b.Right > pr.Right || b.Bottom > pr.Bottom)
        {
          // A mark is one and a half digits wide, for example 9 for a digit of 6. It is centred
          // along the shorter of the parent's and the overlay's extents: 200 and 81 give (81 - 9)
          // / 2 = 36.
          const std::int32_t s = w0 * 3 / 2;
          const std::int32_t x = (std::min(pr.Width(), o.Width()) - s) / 2;
          const std::int32_t y = (std::min(pr.Height(), o.Height()) - s) / 2;
          const TColor rouge = CouleurRouge(false);
          if (b.Left < 0) DrawTriangleArrow(canvas, pr.Left, y, s, 0, rouge, rouge);
          if (pr.Right < b.Right) DrawTriangleArrow(canvas, pr.Right - s, y, s, 1, rouge, rouge);
          if (pr.Bottom < b.Bottom) DrawTriangleArrow(canvas, x, pr.Bottom - s, s, 3, rouge, rouge);
          if (b.Top < pr.Top) DrawTriangleArrow(canvas, x, pr.Top, s, 2, rouge, rouge);
          canvas.Brush() = TBrush{rouge, bsSolid};
          canvas.FrameRect(pr);
        }
      }
    }
  }
  // 8.
  update();
}
