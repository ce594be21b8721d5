/*
 * Implements five Qt widgets that also derive from TKVControle: a button that fits its caption and
 * lines up with its group, a scroll bar that reports when scrolling begins and ends, a progress
 * bar with its own text, a panel drawn like an edit, and a slider. In the button, caption, font
 * and option changes lead to AjusterTaille, which then realigns the group. In the scroll bar, Qt's
 * signals lead to TraiterScroll, which opens and closes the scroll phase around the events. The
 * panel turns keys into a simulated click so that its input opens by one route.
 */
#include "console/ui/controls/KVStdCtrls.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/ui/controls/I_Saisies.h"
#include "console/ui/controls/KVStyleHooks.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/MesureTexteDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"
#include <QStyle>

KV_CLASSE_IMPL(TKVButton)
KV_CLASSE_IMPL(TKVScrollBar)
KV_CLASSE_IMPL(TKVProgressBar)
KV_CLASSE_IMPL(TKVPanelEdit)
KV_CLASSE_IMPL(TKVTrackBar)

namespace
{
constexpr std::uint32_t MINUTERIE_FIN_DEFILEMENT = 1;
// Each further line or page scroll restarts this delay, so a run of them closer together than 250
// ms counts as one phase.
constexpr std::int32_t DELAI_FIN_DEFILEMENT_MS = 250;
}  // namespace

// ---------------------------------------------------------------------------------------
// TKVButton

TKVButton::TKVButton(QWidget* AParent) : QPushButton(AParent), TKVControle(this)
{
  AppliquerStyleHook(this, "TKVButton");
  // Built in code, a button has no edge to keep yet.
  const TLeftRight alignement = FGroupeAlignement;
  FGroupeAlignement = taLeftJustify;
  PreparerBoutonSkin(this);
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  SetParentFont(false);
  AjusterTaille();
  // Restored only after the first sizing, which would otherwise have shifted the button left or
  // right to keep a right edge.
  FGroupeAlignement = alignement;
}

TKVButton::~TKVButton() { CommencerDestruction(); }

std::string TKVButton::Caption() const { return text().toStdString(); }

void TKVButton::SetCaption(const std::string& ACaption)
{
  setText(QString::fromStdString(ACaption));
  AjusterTaille();
}

void TKVButton::SetAutoSize(bool AValeur)
{
  FAutoSize = AValeur;
  AjusterTaille();
}

void TKVButton::SetWordWrap(bool AValeur)
{
  FWordWrap = AValeur;
  AjusterTaille();
}

std::int32_t TKVButton::S(std::int32_t AValeur) const
{
  // Scales a 96 ppi measure to the current one, dropping the fraction: 15 at 144 ppi gives 22, not
  // 22.5.
  return static_cast<std::int32_t>(std::trunc(static_cast<double>(AValeur) * CurrentPPI() / 96.0));
}

void TKVButton::AjusterTaille()
{
  // Does nothing while loading, and the flag stops a size or font change made during the
  // adjustment from starting another.
  if (!FAutoSize || EnEtat(csLoading) || FEnAjustement) return;
  FEnAjustement = true;
  const std::int32_t ppi = CurrentPPI();
  TFont police = Font();
  const std::uint32_t format = DT_NOPREFIX | (FWordWrap ? DT_WORDBREAK : 0u);
  const TSize texte = Caption().empty() ? TSize{0, 0}
                                        : MesurerTexteDPI(police, Caption(), Rect(0, 0, S(width()), 0), format, ppi);
  // At 96 ppi a text of 40 by 13 gives 70 by 22: the width is 30 + 40, and the height of 21 is
  // raised to the minimum. An empty caption gives the minimum, 69 by 22.
  const std::int32_t largeur = std::max(2 * S(15) + texte.cx, S(69));
  const std::int32_t hauteur = std::max(S(8) + texte.cy, S(22));
  FTailleMesuree = TPoint{largeur, hauteur};
  std::int32_t gauche = Left();
  // Keeps the right edge fixed: a button at 100, 80 wide, that shrinks to 70 moves to 110.
  if (FGroupeAlignement == taRightJustify) gauche = Left() + width() - largeur;
  SetBounds(gauche, Top(), largeur, hauteur);
  FEnAjustement = false;
  // The width may have changed, so the neighbours are moved to restore the gaps. An index of -1
  // means the button is in no group.
  if (FGroupeAlignementIndex != -1) ArrangerGroupe();
}

void TKVButton::SetGroupeAlignement(TLeftRight AValeur)
{
  FGroupeAlignement = AValeur;
  if (FGroupeAlignementIndex == -1 || !parentWidget()) return;
  // The field of the other members is written directly, as their setter would come back to the
  // whole group. No button moves here; the new side is used at the next ArrangerGroupe.
  for (TKVButton* b : parentWidget()->findChildren<TKVButton*>(Qt::FindDirectChildrenOnly))
    if (b != this && b->FGroupeAlignementIndex == FGroupeAlignementIndex) b->FGroupeAlignement = AValeur;
}

void TKVButton::SetGroupeAlignementIndex(std::int32_t AValeur)
{
  FGroupeAlignementIndex = AValeur;
  if (AValeur != -1) ArrangerGroupe();
}

void TKVButton::ArrangerGroupe()
{
  // A group is made of the direct children of one parent that share an index; equal indexes under
  // different parents are unrelated.
  if (!parentWidget()) return;
  std::vector<TKVButton*> groupe;
  for (TKVButton* b : parentWidget()->findChildren<TKVButton*>(Qt::FindDirectChildrenOnly))
    if (b->FGroupeAlignementIndex == FGroupeAlignementIndex) groupe.push_back(b);
  // The order on screen decides the neighbours, not the order of creation; buttons with the same
  // left edge keep their child order.
  std::stable_sort(groupe.begin(), groupe.end(), [](TKVButton* A, TKVButton* B) { return A->Left() < B->Left(); });
  const std::int32_t ecart = S(6);
  // Read before the loops, which may move this button: the comparisons need the place it started
  // from.
  const std::int32_t gaucheCeluiCi = Left();
  if (FGroupeAlignement == taRightJustify)
  {
    // The rightmost button is the anchor and the others are packed towards it, from right to left.
    // With a gap of 6, an anchor at 200 puts a button 80 wide at 114, then one 70 wide at 38. The
    // signed index matters: a group of one starts at -1 and the loop is skipped.
    for (std::int32_t i = static_cast<std::int32_t>(groupe.size()) - 2; i >= 0; --i)
    {
      TKVButton* b = groupe[static_cast<std::size_t>(i)];
      // Buttons to the right of this one stay where they are; only this one and those on its left
      // are placed.
      if (b != this && b->Left() > gaucheCeluiCi) continue;
      const TKVButton* suivant = groupe[static_cast<std::size_t>(i) + 1];
      b->move(suivant->Left() - ecart - b->width(), b->Top());
    }
  }
  else
  {
    // The mirror case: the leftmost button is the anchor, and this button and those on its right
    // follow. After a button at 10 that is 70 wide, the next goes to 86.
    for (std::size_t i = 1; i < groupe.size(); ++i)
    {
      TKVButton* b = groupe[i];
      if (b != this && b->Left() < gaucheCeluiCi) continue;
      const TKVButton* precedent = groupe[i - 1];
      b->move(precedent->Left() + precedent->width() + ecart, b->Top());
    }
  }
}

void TKVButton::changeEvent(QEvent* AEvenement)
{
  QPushButton::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::FontChange) AjusterTaille();
}

// ---------------------------------------------------------------------------------------
// TKVScrollBar

TKVScrollBar::TKVScrollBar(Qt::Orientation AOrientation, QWidget* AParent) : QScrollBar(AOrientation, AParent), TKVControle(this)
{
  AppliquerStyleHook(this, "TKVScrollBar");
  PreparerControleSkinTailleDefaut(this, 0);
  // Qt's own signals feed the scroll events: actions while moving, the release for the final
  // position, and value changes for SurChangement.
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int AAction) { SurAction(AAction); });
  connect(this, &QAbstractSlider::sliderReleased, this, [this] {
    std::int32_t position = value();
    TraiterScroll(scPosition, position);
  });
  connect(this, &QAbstractSlider::valueChanged, this, [this] { SurChangement(); });
}

TKVScrollBar::~TKVScrollBar() { CommencerDestruction(); }

void TKVScrollBar::SurAction(int AAction)
{
  // Qt tells the action before it moves the slider: the position given is the one it goes to.
  std::int32_t position = sliderPosition();
  switch (AAction)
  {
    case SliderSingleStepSub: TraiterScroll(scLineUp, position); break;
    case SliderSingleStepAdd: TraiterScroll(scLineDown, position); break;
    case SliderPageStepSub: TraiterScroll(scPageUp, position); break;
    case SliderPageStepAdd: TraiterScroll(scPageDown, position); break;
    case SliderMove: TraiterScroll(scTrack, position); break;
    case SliderToMinimum: TraiterScroll(scTop, position); break;
    case SliderToMaximum: TraiterScroll(scBottom, position); break;
    default: return;
  }
  // A handler may rewrite the position. If a page step leads from 40 to 50 and the handler writes
  // 45, the slider is put at 45 before Qt takes the value from it.
  if (position != sliderPosition()) setSliderPosition(position);
}

// Updates the scroll phase first, then raises FOnScroll, so a begin or end handler runs before the
// scroll event that caused it.
void TKVScrollBar::TraiterScroll(TScrollCode ACode, std::int32_t& APosition)
{
  switch (ACode)
  {
    case scLineUp:
    case scLineDown:
    case scPageUp:
    case scPageDown:
      // The first line or page scroll opens the phase; the next ones only push its end back.
      if (FDefilement)
        DemarrerMinuterie(MINUTERIE_FIN_DEFILEMENT, DELAI_FIN_DEFILEMENT_MS);
      else
        DebutDefilement();
      break;
    case scTrack:
      // A drag sends many track codes, and only the first opens a phase. The scPosition sent on
      // release changes FDernierCode, so the next drag counts as new.
      if (FDernierCode != scTrack) DebutDefilement();
      break;
    default:
      // Release, top and bottom end an open phase at once instead of waiting for the timer.
      if (FDefilement) FinDefilement();
      break;
  }
  FDernierCode = ACode;
  if (FOnScroll) FOnScroll(this, ACode, APosition);
}

void TKVScrollBar::DebutDefilement()
{
  FDefilement = true;
  // A line or page scroll alone ends its phase when the scrolls stop.
  DemarrerMinuterie(MINUTERIE_FIN_DEFILEMENT, DELAI_FIN_DEFILEMENT_MS);
  if (FOnBeginScroll) FOnBeginScroll(this);
}

void TKVScrollBar::FinDefilement()
{
  // Cleared before the handler is called, so a scroll started from inside it opens a new phase.
  FDefilement = false;
  ArreterMinuterie(MINUTERIE_FIN_DEFILEMENT);
  if (FOnEndScroll) FOnEndScroll(this);
}

void TKVScrollBar::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant != MINUTERIE_FIN_DEFILEMENT) return;
  // Stopped here too, so that the timer does not go on when no phase is open.
  ArreterMinuterie(MINUTERIE_FIN_DEFILEMENT);
  if (FDefilement) FinDefilement();
}

void TKVScrollBar::SurChangement()
{
  bool autoriser = true;
  // The value has already changed at this point: a handler that clears the flag holds back
  // FOnChange, not the move.
  if (FOnBeforeChange) FOnBeforeChange(this, autoriser);
  if (autoriser && FOnChange) FOnChange(this);
}

void TKVScrollBar::SetParamsEtPage(std::int32_t AMin, std::int32_t AMax, std::int32_t APosition, std::int32_t APageSize)
{
  // A page step larger than the new maximum is dropped before the new range is set.
  if (pageStep() > AMax) setPageStep(0);
  // Both flags compare with the old state, so they must be computed before the setters below.
  const bool memesBornes = minimum() == AMin && maximum() == AMax;
  const bool seulementBornes = !memesBornes && value() == APosition && pageStep() == APageSize;
  // The range comes before the value because setValue clamps to it: going from 0..10 to 0..100
  // with position 50, the other order would stop at 10.
  setRange(AMin, AMax);
  setValue(APosition);
  // A page size above the maximum is not applied; the step stays as it was, or at the 0 set above.
  if (maximum() >= APageSize) setPageStep(APageSize);
  if (seulementBornes) update();
}

// ---------------------------------------------------------------------------------------
// TKVProgressBar

TKVProgressBar::TKVProgressBar(QWidget* AParent) : QProgressBar(AParent), TKVControle(this)
{
  AppliquerStyleHook(this, "TKVProgressBar");
  PreparerControleSkinTailleDefaut(this, seFont | seClient | seBorder);
  // Qt's own text is turned off because paintEvent draws the caption or the percentage itself.
  setTextVisible(false);
}

TKVProgressBar::~TKVProgressBar() { CommencerDestruction(); }

void TKVProgressBar::SetShowPerCent(bool AValeur)
{
  FShowPerCent = AValeur;
  update();
}

void TKVProgressBar::SetCaption(const std::string& ACaption)
{
  FCaption = ACaption;
  update();
}

std::string TKVProgressBar::TexteAffiche() const
{
  // A caption takes precedence over the percentage, even when the percentage is turned on.
  if (!FCaption.empty()) return FCaption;
  // Computed in 64 bits because the difference of two int bounds can overflow. An empty range, as
  // in Qt's busy state with both bounds at 0, gives no text and no division by zero.
  const std::int64_t etendue = static_cast<std::int64_t>(maximum()) - minimum();
  if (!FShowPerCent || etendue <= 0) return {};
  const auto pourcent = static_cast<std::int64_t>(std::trunc(static_cast<double>(value()) / static_cast<double>(etendue) * 100.0));
  return std::to_string(pourcent) + "%";
}

void TKVProgressBar::paintEvent(QPaintEvent* AEvenement)
{
  QProgressBar::paintEvent(AEvenement);
  const std::string texte = TexteAffiche();
  if (texte.empty()) return;
  QPainter peintre(this);
  TFont police;
  InitialiserPoliceStandard(&police);
  police.SetPixelsPerInch(CurrentPPI());
  peintre.setFont(police.EnQFont());
  const QString t = QString::fromStdString(texte);
  peintre.setPen(Qt::white);
  // A white copy one pixel down and right, drawn first, gives the black text a light edge over the
  // bar.
  peintre.drawText(rect().translated(1, 1), Qt::AlignCenter, t);
  peintre.setPen(Qt::black);
  peintre.drawText(rect(), Qt::AlignCenter, t);
}

// ---------------------------------------------------------------------------------------
// TKVPanelEdit

namespace
{
TColor SelonMode(std::uint32_t AClair, std::uint32_t ASombre) { return CouleurHex(EstModeSombre() ? ASombre : AClair); }
}  // namespace

TKVPanelEdit::TKVPanelEdit(QWidget* AParent) : QWidget(AParent), TKVControle(this)
{
  PreparerControleSkinTailleDefaut(this, 0);
  SetColor(clWhite);
  InitialiserPolice(&Font(), fsBold, 8, CouleurTexte(true));
  AppliquerFont();
  SetParentFont(false);
  // Reached from the keyboard as the edit it stands for.
  setFocusPolicy(Qt::StrongFocus);
  InstallerAccessibilite(this);
}

TKVPanelEdit::~TKVPanelEdit() { CommencerDestruction(); }

QAccessible::State TKVPanelEdit::EtatAccessible() const
{
  QAccessible::State s;
  // The two flags are always opposite, both taken from FLocked.
  s.editable = !FLocked;
  s.readOnly = FLocked;
  return s;
}

void TKVPanelEdit::ActionAccessible()
{
  // Goes through keyPressEvent, so a locked or disabled panel refuses this action as it refuses
  // the keyboard.
  QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QCoreApplication::sendEvent(this, &f2);
}

void TKVPanelEdit::keyPressEvent(QKeyEvent* AEvenement)
{
  const int touche = AEvenement->key();
  const QString texte = AEvenement->text();
  // Shift is allowed, but Ctrl, Alt and Meta mark a shortcut. Enter carries a control character,
  // which is not printable, so it opens the input without being typed into it.
  const bool caractere = !texte.isEmpty() && texte.at(0).isPrint() &&
                         !(AEvenement->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  const bool ouvrir = caractere || touche == Qt::Key_Return || touche == Qt::Key_Enter || touche == Qt::Key_F2;
  if (!ouvrir || !isEnabled() || FLocked)
  {
    QWidget::keyPressEvent(AEvenement);
    return;
  }
  // The field's input opens as a click opens it (its owner may run it in a loop of its
  // own); a character typed goes on into it once it is there.
  AEvenement->accept();
  if (caractere)
  {
    const Qt::KeyboardModifiers modificateurs = AEvenement->modifiers();
    // Queued before the click is sent, because the click may not return until the input closes.
    // The lambda holds copies and is tied to the application, not to this panel, so it stays valid
    // if the panel is deleted meanwhile.
    QTimer::singleShot(0, QCoreApplication::instance(), [touche, modificateurs, texte] {
      IControleDynamiqueSaisie* saisie = TSingletonGestionSaisies::ControleDynamiqueSaisie();
      QWidget* champ = saisie && saisie->EnSaisie() ? saisie->Handle() : nullptr;
      if (!champ) return;
      QKeyEvent copie(QEvent::KeyPress, touche, modificateurs, texte);
      QCoreApplication::sendEvent(champ, &copie);
    });
  }
  const QPointF centre = QRectF(rect()).center();
  QMouseEvent appui(QEvent::MouseButtonPress, centre, mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent relache(QEvent::MouseButtonRelease, centre, mapToGlobal(centre), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // Handling the press can delete this panel; the guarded pointer then becomes null and the
  // release is not sent.
  QPointer<TKVPanelEdit> vivant(this);
  QCoreApplication::sendEvent(this, &appui);
  if (vivant) QCoreApplication::sendEvent(this, &relache);
}

void TKVPanelEdit::SetCaption(const std::string& ACaption)
{
  FCaption = ACaption;
  update();
}

void TKVPanelEdit::SetAlignment(TAlignment AAlignement)
{
  FAlignment = AAlignement;
  update();
}

TRect TKVPanelEdit::GetRectTexte()
{
  TFont police = Font();
  police.SetPixelsPerInch(CurrentPPI());
  // The height of "0" is used rather than the caption's, so an empty panel gives the same
  // rectangle. In a panel 22 high, a text height of 13 gives a top of 4 and a bottom of 17.
  const std::int32_t h = TextExtentDPI(police, "0", CurrentPPI()).cy;
  const std::int32_t haut = (height() - h) / 2;
  return Rect(3, haut, width() - 3, haut + h);
}

// The current width is given back as the preferred one; only the height is imposed.
QSize TKVPanelEdit::sizeHint() const { return QSize(width(), HauteurStandardDPI()); }

void TKVPanelEdit::paintEvent(QPaintEvent*)
{
  QPainter peintre(this);
  const QRect client = rect();
  const QRect interieur = client.adjusted(1, 1, -1, -1);
  // Disabled, a grey of the mode's own that its text still reads on (4.5:1).
  peintre.fillRect(interieur, EnQColor(isEnabled() ? CouleurFondEdition(false) : SelonMode(0xEDEDED, 0x2B2D31)));
  if (!FCaption.empty())
  {
    TFont police = Font();
    police.SetPixelsPerInch(CurrentPPI());
    peintre.setFont(police.EnQFont());
    peintre.setPen(EnQColor(isEnabled() ? CouleurTexte(true) : SelonMode(0x5F6169, 0xBFBFBF)));
    Qt::Alignment alignement = Qt::AlignVCenter;
    alignement |= FAlignment == taRightJustify ? Qt::AlignRight : FAlignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    // Left and right are swapped for right-to-left layouts; centred text is unaffected.
    if (layoutDirection() == Qt::RightToLeft) alignement = QStyle::visualAlignment(Qt::RightToLeft, alignement);
    peintre.drawText(interieur.adjusted(2, 1, -2, -1), static_cast<int>(alignement | Qt::TextSingleLine),
                     QString::fromStdString(FCaption));
  }
  peintre.setPen(EnQColor(hasFocus() ? CouleurLien() : CouleurTexteSecondaire()));
  peintre.setBrush(Qt::NoBrush);
  // A one-pixel pen draws a rectangle one pixel beyond its width and height, hence the reduction
  // that keeps the right and bottom edges visible.
  peintre.drawRect(client.adjusted(0, 0, -1, -1));
  // A second frame just inside the first makes the border two pixels thick when focused.
  if (hasFocus()) peintre.drawRect(client.adjusted(1, 1, -2, -2));
}

void TKVPanelEdit::focusInEvent(QFocusEvent* AEvenement)
{
  QWidget::focusInEvent(AEvenement);
  // The border's colour and thickness depend on the focus, so gaining or losing it needs a
  // repaint.
  update();
}

void TKVPanelEdit::focusOutEvent(QFocusEvent* AEvenement)
{
  QWidget::focusOutEvent(AEvenement);
  update();
}

void TKVPanelEdit::changeEvent(QEvent* AEvenement)
{
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange) update();
}

// ---------------------------------------------------------------------------------------
// TKVTrackBar

TKVTrackBar::TKVTrackBar(QWidget* AParent) : QSlider(Qt::Horizontal, AParent), TKVControle(this)
{
  AppliquerStyleHook(this, "TKVTrackBar");
  PreparerControleSkinTailleDefaut(this, seClient | seBorder);
  // The standard font is written into Font() before AppliquerFont is called, in the same order as
  // for the button.
  InitialiserPoliceStandard(&Font());
  AppliquerFont();
  SetParentFont(false);
}

// CommencerDestruction is called from the destructor's body, while the members and the Qt base
// still exist.
TKVTrackBar::~TKVTrackBar() { CommencerDestruction(); }
