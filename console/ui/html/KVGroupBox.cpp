/*
 * Draws a Qt group box with its own background colour and reserves an area inside the frame and
 * below the title for child controls. That area is measured from the current style in one place
 * and stored as padding, so a change of title, border width, font or size runs the same
 * measurement again. The second class puts a check box where the title would be and gives the base
 * box a title of blanks, which keeps the frame line open behind it.
 */
#include "console/ui/html/KVGroupBox.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVCustomGroupBox)
KV_CLASSE_IMPL(TKVGroupBox)
KV_CLASSE_IMPL(TKVCustomCheckBoxGroupBox)
KV_CLASSE_IMPL(TKVCheckBoxGroupBox)

namespace
{
constexpr std::int32_t MARGE_GROUPE = 5;
// The frame's own width inside the client rectangle, on every side.
constexpr std::int32_t CADRE_GROUPE = 2;
}  // namespace

// ---------------------------------------------------------------- TKVCustomGroupBox

TKVCustomGroupBox::TKVCustomGroupBox(QWidget* AParent)
    : QGroupBox(AParent), TKVControle(this), FTransmetteurActivation(this)
{
  // The font comes before the padding, because the height of the title line is measured from it.
  InitialiserPoliceStandard(&Font());
  SetParentFont(false);
  AppliquerFont();
  SetStyleElements(seBorder);
  SetParentColor(true);
  SetMargins(TMargins{MARGE_GROUPE, MARGE_GROUPE, MARGE_GROUPE, MARGE_GROUPE});
  AjusterPadding();
}

TKVCustomGroupBox::~TKVCustomGroupBox() { CommencerDestruction(); }

TRect TKVCustomGroupBox::GetClientRectAtypique()
{
  // Inside the frame the style draws, below the title line; without a caption (an empty
  // title) no line is kept.
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  const QRect cadre = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
  TRect r = Rect(0, std::max(0, cadre.top()), width(), height());
  if (!title().isEmpty())
  {
    const QRect titre = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    // The top is the lowest of three limits: the frame, the title's bottom edge and one line of
    // the font. With a frame top of 8, a title ending at 15 and a font height of 17, it is 17.
    r.Top = std::max({r.Top, titre.bottom() + 1, QFontMetrics(font()).height()});
  }
  // FBorderWidth is added as it stands, while the frame's width is scaled. If the scaled frame is
  // 2 and the border 3, each side moves in by 5.
  const std::int32_t retrait = ScaleToDPI(CADRE_GROUPE) + FBorderWidth;
  return Rect(r.Left + retrait, r.Top + retrait, r.Right - retrait, r.Bottom - retrait);
}

TNotifyEvent TKVCustomGroupBox::GetSurActivation() { return FTransmetteurActivation.GetSurActivationB(); }

void TKVCustomGroupBox::SetSurActivation(TNotifyEvent AEvent)
{
  FTransmetteurActivation.SetSurActivationB(std::move(AEvent));
}

void TKVCustomGroupBox::MAJActivationDesDescandants(bool AActivation)
{
  FTransmetteurActivation.MAJActivationDesDescandants(AActivation);
}

void TKVCustomGroupBox::SetCaption(const std::string& ACaption)
{
  // DefinirTitre leaves FCaption alone, so the displayed title can change without it.
  FCaption = ACaption;
  DefinirTitre(ACaption);
}

void TKVCustomGroupBox::DefinirTitre(const std::string& ATitre)
{
  // The title is set first, since an empty one gives back its line to the client area; the
  // children are aligned once the new padding is known.
  setTitle(QString::fromStdString(ATitre));
  AjusterPadding();
  AlignerControles(this);
  update();
}

void TKVCustomGroupBox::SetBorderWidth(std::int32_t AValeur)
{
  // A negative width counts as 0.
  FBorderWidth = std::max(0, AValeur);
  AjusterPadding();
  AlignerControles(this);
}

void TKVCustomGroupBox::AjusterPadding()
{
  const TRect r = GetClientRectAtypique();
  // Right and bottom are turned from coordinates into distances: in a box 200 wide, a right edge
  // at 195 gives a padding of 5.
  SetPadding(TPadding{r.Left, r.Top, width() - r.Right, height() - r.Bottom});
}

void TKVCustomGroupBox::SetHauteurClient(std::int32_t AHauteur)
{
  // With these alignments the requested height is ignored.
  if (Align() == alLeft || Align() == alRight || Align() == alClient) return;
  const TRect r = GetClientRectAtypique();
  // The difference between outer and client height is kept: a box of 100 with a client height of
  // 74, asked for 50, becomes 76 high.
  resize(width(), height() + AHauteur - r.Height());
}

void TKVCustomGroupBox::AjusterHauteur() { SetHauteurClient(CalculerTailleMinimale(this, true).cy); }

void TKVCustomGroupBox::paintEvent(QPaintEvent* AEvenement)
{
  {
    // The inner block ends this painter before QGroupBox opens its own on the same widget. The
    // fill comes first so that the frame and title are drawn over it.
    QPainter p(this);
    const TRect r = GetClientRectAtypique();
    p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), EnQColor(Color()));
  }
  QGroupBox::paintEvent(AEvenement);
}

void TKVCustomGroupBox::resizeEvent(QResizeEvent* AEvenement)
{
  QGroupBox::resizeEvent(AEvenement);
  AjusterPadding();
}

void TKVCustomGroupBox::changeEvent(QEvent* AEvenement)
{
  QGroupBox::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::EnabledChange) FTransmetteurActivation.ChangementActivation(FGestionActivation);
  if (AEvenement->type() == QEvent::FontChange)
  {
    // The title line follows the font height, so the children may have to move.
    AjusterPadding();
    AlignerControles(this);
  }
}

// ---------------------------------------------------------------- TKVCustomCheckBoxGroupBox

TKVCustomCheckBoxGroupBox::TKVCustomCheckBoxGroupBox(QWidget* AParent)
    : TKVCustomGroupBox(AParent), FCheckBox(new TKVCheckBox(this))
{
  FCheckBox->move(0, 0);
  // The check box already exists here, as SetCaption writes to it and reads its width.
  SetCaption(Name());
}

void TKVCustomCheckBoxGroupBox::SetCaption(const std::string& ACaption)
{
  FCheckBox->SetCaption(ACaption);
  // The frame line stops behind the check box: the box's own title is as many blanks as fit.
  const qreal blanc = std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')));
  // The quotient is cut to a whole number: a check box 90 wide with blanks of 4 gives 22. The base
  // class's FCaption receives these blanks, while the text stays in the check box.
  TKVCustomGroupBox::SetCaption(std::string(static_cast<std::size_t>(FCheckBox->width() / blanc), ' '));
  PlacerCheckBox();
}

void TKVCustomCheckBoxGroupBox::SetTag(std::intptr_t ATag)
{
  TKVControle::SetTag(ATag);
  // Box and check box carry the same tag, whichever of them is asked.
  FCheckBox->SetTag(ATag);
}

void TKVCustomCheckBoxGroupBox::SetCBCheckedSansClic(bool AValeur)
{
  FCheckBox->SetCheckedSansClic(AValeur);
  update();
}

void TKVCustomCheckBoxGroupBox::resizeEvent(QResizeEvent* AEvenement)
{
  TKVCustomGroupBox::resizeEvent(AEvenement);
  // The style's title position can depend on the box's width, so the check box is placed again
  // after each resize.
  PlacerCheckBox();
}

void TKVCustomCheckBoxGroupBox::PlacerCheckBox()
{
  // Where the style puts the title, over the frame line.
  QStyleOptionGroupBox option;
  initStyleOption(&option);
  const QRect titre = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
  FCheckBox->move(std::max(0, titre.left()), 0);
  // Raised above its sibling controls, which could otherwise cover it.
  FCheckBox->raise();
}
