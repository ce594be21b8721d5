/*
 * Draws a text label whose font, colour, background and cursor come from one of five styles, and
 * computes its hint at the moment it is asked for. AppliquerStyle is the centre: style changes,
 * the mouse entering or leaving a link, and font or enabled changes of a link lead to it, and it
 * ends by fitting the label to its text. Ordinary text takes a lighter path when enabled or
 * disabled, AdapterALEtatActif, which touches the colour alone. The link label at the end builds
 * its address once, at construction, and has it checked at each opening.
 */
#include "console/ui/controls/KVLabel.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>

#include "console/framework/InfosKovalin.h"
#include "console/ui/draw/KVBulle.h"
#include "console/ui/menus/KVCurseurs.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/application/ProcessusExterne.h"
#include "framework/core/CodeLangueCourante.h"
#include "framework/core/Exceptions.h"
#include "framework/core/GestionExceptionApplication.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TKVCustomLabel)
KV_CLASSE_IMPL(TKVLabel)
KV_CLASSE_IMPL(TLabelLienPolitiqueMdP)

TKVCustomLabel::TKVCustomLabel(QWidget* AParent) : QLabel(AParent), TKVControle(this)
{
  // Without this Qt guesses the format, and a caption that looks like markup would be rendered
  // instead of shown as written.
  setTextFormat(Qt::PlainText);
  Bulle::MarquerTexteCalcule(this);
  SetParentColor(false);
  SetParentFont(false);
  resize(20, height());
  // The style, not the theme, gives font and background.
  SetStyleElements(seBorder);
  AppliquerStyle(false);
}

TKVCustomLabel::~TKVCustomLabel() { CommencerDestruction(); }

std::string TKVCustomLabel::Caption() const { return text().toStdString(); }

void TKVCustomLabel::SetCaption(const std::string& ACaption)
{
  if (FHintFromCaption) FHint = ACaption;
  setText(QString::fromStdString(ACaption));
  AjusterAuTexte();
}

void TKVCustomLabel::SetLblStyle(TypeLblStyle AStyle)
{
  FLblStyle = AStyle;
  AppliquerStyle(false);
}

void TKVCustomLabel::SetHint(const std::string& AHint)
{
  FHint = AHint;
  FHintFromCaption = false;
}

void TKVCustomLabel::SetAutoSizeLabel(bool AValeur)
{
  FAutoSize = AValeur;
  AjusterAuTexte();
}

void TKVCustomLabel::AjusterAuTexte()
{
  if (!FAutoSize) return;
  // With word wrap the width is given and the height follows from it; otherwise both come from the
  // text.
  if (wordWrap())
    resize(width(), heightForWidth(width()));
  else
    resize(sizeHint());
}

std::string TKVCustomLabel::HintAMontrer()
{
  std::string hint = FHint;
  if (FHintFromCaption && hint == Caption())
  {
    // The caption is offered only when it is cut.
    const QFontMetrics mesure(font());
    const QRect r = mesure.boundingRect(contentsRect(), static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), text());
    // A text one line high counts as fitting even in a label lower than that line, so just its
    // width decides. A wrapped text must fit in height too, or its hint is kept.
    if (r.width() <= width() && (r.height() <= height() || mesure.height() >= r.height())) hint.clear();
  }
  // The handler runs even when the hint has just been emptied, so it can supply one for a caption
  // that fits.
  if (FOnHint) FOnHint(hint);
  return hint;
}

void TKVCustomLabel::AppliquerStyle(bool AHover)
{
  // For a link, changeEvent calls back here on a font change, and this method changes the font
  // itself; the flag stops that recursion. TFin lowers it on every way out, an exception included.
  if (FApplyingStyle) return;
  FApplyingStyle = true;
  struct TFin
  {
    bool& Drapeau;
    ~TFin() { Drapeau = false; }
  } fin{FApplyingStyle};
  TFont& police = Font();
  switch (FLblStyle)
  {
    case lDefault: InitialiserPolice(&police, 0, 8, CouleurTexte(isEnabled())); break;
    case lHyperText:
    {
      // A font still in the ordinary text colour takes the link colour.
      if (police.Color() == clWindowText || police.Color() == CouleurTexte(true)) police.SetColor(CouleurLien());
      TFontStyles style = police.Style();
      // Only the underline bit moves with the mouse; the size and the other style bits its owner
      // gave the link stay.
      style = AHover && isEnabled() ? (style | fsUnderline) : (style & ~fsUnderline);
      police.SetStyle(style);
      break;
    }
    case LMainInformation: InitialiserPolice(&police, fsBold, 8, CouleurTexte(isEnabled())); break;
    case lDark:
      InitialiserPolice(&police, 0, 8, CouleurTexte(true));
      SetColor(CouleurFondSecondaire());
      break;
    case lWarning: InitialiserPolice(&police, fsBold, 8, CouleurRouge(false)); break;
  }
  AppliquerFont();
  FTransparent = FLblStyle != lDark;
  setAutoFillBackground(!FTransparent);
  if (FStyleCursor)
  {
    if (FLblStyle == lHyperText)
      setCursor(Ecran::Curseur(crKVClic));
    else
      unsetCursor();
  }
  AjusterAuTexte();
  update();
}

bool TKVCustomLabel::event(QEvent* AEvent)
{
  if (AEvent->type() == QEvent::ToolTip)
  {
    const std::string hint = FShowHint ? HintAMontrer() : std::string();
    if (hint.empty())
      Bulle::Cacher();
    else
      Bulle::Afficher(this, static_cast<QHelpEvent*>(AEvent)->globalPos(), hint);
    // The event ends here even without a hint, so QLabel never shows a tooltip of its own.
    return true;
  }
  return QLabel::event(AEvent);
}

void TKVCustomLabel::changeEvent(QEvent* AEvent)
{
  QLabel::changeEvent(AEvent);
  if (AEvent->type() == QEvent::FontChange && FLblStyle == lHyperText) AppliquerStyle(false);
  if (AEvent->type() == QEvent::EnabledChange) AdapterALEtatActif();
  // Another screen, another DPI: the label fits its caption again.
  if (AEvent->type() == QEvent::ScreenChangeInternal) AjusterAuTexte();
}

void TKVCustomLabel::AdapterALEtatActif()
{
  if (FLblStyle == lHyperText)
  {
    AppliquerStyle(false);
    return;
  }
  if (FLblStyle != lDefault && FLblStyle != LMainInformation) return;
  // Only the ordinary text colour follows the state: a window disabled for a wait must not
  // give its labels back the style's font, losing the size, weight or colour their owner chose.
  TFont& police = Font();
  // The state has already changed when this runs, so the colour expected is the one of the
  // opposite state: on disabling, the enabled colour. Any other colour was chosen by the owner and
  // stays.
  if (police.Color() != CouleurTexte(!isEnabled())) return;
  police.SetColor(CouleurTexte(isEnabled()));
  QPalette p = palette();
  p.setColor(QPalette::WindowText, EnQColor(police.Color()));
  setPalette(p);
}

void TKVCustomLabel::enterEvent(QEnterEvent* AEvent)
{
  QLabel::enterEvent(AEvent);
  if (FLblStyle == lHyperText) AppliquerStyle(true);
}

void TKVCustomLabel::leaveEvent(QEvent* AEvent)
{
  QLabel::leaveEvent(AEvent);
  if (FLblStyle == lHyperText) AppliquerStyle(false);
}

void TKVLabel::AjusterTaille(TRect& R, std::int32_t AWidth, bool AKeepAlign)
{
  const bool autoSize = AutoSizeLabel();
  const TAlign alignement = Align();
  // Auto-size stays off while the width is set, then turning it on does the fitting. AWidth
  // therefore counts with word wrap, where the height is computed for it; without wrap the text's
  // own width replaces it.
  SetAutoSizeLabel(false);
  if (AKeepAlign) SetAlign(alNone);
  if ((Align() == alNone || Align() == alLeft || Align() == alRight) && AWidth != 0) resize(AWidth, height());
  SetAutoSizeLabel(true);
  const QRect client = contentsRect();
  // QRect's right and bottom are the last pixels inside, hence the added 1: a client 100 wide from
  // 0 gives Right = 100.
  R = TRect{client.left(), client.top(), client.right() + 1, client.bottom() + 1};
  if (Align() != alignement) SetAlign(alignement);
  if (autoSize != AutoSizeLabel()) SetAutoSizeLabel(autoSize);
}

TLabelLienPolitiqueMdP::TLabelLienPolitiqueMdP(QWidget* AParent, IInformationApplication* AInfo) : TKVLabel(AParent)
{
  SetCaption(LoadResString(Glossaire_LienPolitiqueMdP_RS_ConsulterNotrePolitique));
  FUrl = UrlPolitiqueMotDePasse(AInfo, LoadResString(CodeLangueCourante_RS_SP_CodeLangueIso639_1), "clientlourd");
  SetLblStyle(lHyperText);
  SetAutoSizeLabel(true);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TLabelLienPolitiqueMdP::Ouvrir()
{
  // The desktop's opener is launched with the address (the shell's launch would take an
  // address that is no file for a program to run), once the rule of clicked links lets it.
  LancerProcessus(ProgrammeOuverture(), std::vector<std::string>{VerifierLienCliquable(FUrl)}, {}, "open", true, 1,
                  true, window(), nullptr);
}

void TLabelLienPolitiqueMdP::mouseReleaseEvent(QMouseEvent* AEvent)
{
  // Releasing the button outside the label gives up the click, as does any button but the left
  // one.
  if (AEvent->button() != Qt::LeftButton || !rect().contains(AEvent->position().toPoint()))
  {
    TKVLabel::mouseReleaseEvent(AEvent);
    return;
  }
  // Nothing may leave an event handler: a failure goes to the application's handler,
  // which tells the user.
  try
  {
    Ouvrir();
  }
  catch (const Exception& E)
  {
    GererExceptionApplication(this, E, "TLabelLienPolitiqueMdP");
  }
}
