/*
 * An edit and a combo box that paint part of themselves over Qt's own controls. The edit adds a
 * frame, a greyed text when empty, and a zone at its right holding a picture or glyphs that acts
 * as a button; text margins keep the typed text clear of it. Zone presses are posted as messages,
 * and one timer, driven by the bits of FTipStates, watches both the held press and the information
 * tip shown beside the field. The combo box measures the width of its drop-down list only when its
 * items have changed, and lets events draw its rows and its closed box.
 */
#include "console/ui/controls/KVComCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QAbstractItemView>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/draw/MesureTexteDPI.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "console/ui/skin/UtilitairesCouleur.h"
#include "framework/core/Dates.h"
#include "platform/gui/Ecran.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVCustomEdit)
KV_CLASSE_IMPL(TKVEdit)
KV_CLASSE_IMPL(TKVCustomComboBox)
KV_CLASSE_IMPL(TKVComboBox)

namespace
{
QRect QRectComCtrls(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

// The standard edit font: Arial 8 bold in the enabled text colour.
TFont PoliceEditionStandard()
{
  TFont police;
  InitialiserPolice(&police, fsBold, 8, CouleurTexte(true));
  return police;
}

constexpr std::int32_t MINUTERIE_INFO_PAS_MS = 100;
// Width before scaling to the screen's resolution, beyond which the tip's text wraps.
constexpr std::int32_t LARGEUR_MAX_INFO = 250;
}  // namespace

// ---------------------------------------------------------------------------------------
// TInfoTipWindow

TInfoTipWindow::TInfoTipWindow(TKVCustomEdit* AEdit)
    // A hint window: never activated, so the edit keeps the focus (a tool window takes the
    // activation on some platforms whatever it asks).
    : QWidget(AEdit, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      FEdit(AEdit)
{
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  TFont police;
  InitialiserPoliceStandard(&police);
  setFont(police.EnQFont());
}

// The text wraps at the scaled maximum but the window takes the width really used: a text of 120
// by 14 gives 128 by 20. The large height only keeps the measure from being limited. The 8 and 6
// are twice the margins paintEvent leaves.
QSize TInfoTipWindow::TailleTexte(const QString& ATexte) const
{
  const std::int32_t maximum = ScaleToGivenDPI(LARGEUR_MAX_INFO, Ecran::PixelsPerInchDe(FEdit));
  const QFontMetrics mesure(font());
  const QRect r = mesure.boundingRect(QRect(0, 0, maximum, 100000), Qt::TextWordWrap | Qt::AlignLeft, ATexte);
  // The hint window's own margins around the text.
  return QSize(r.width() + 8, r.height() + 6);
}

// Returns where the window really went, which may differ from APos; the caller needs it to notice
// later that the edit has moved.
TPoint TInfoTipWindow::DisplayHint(const std::string& AText, const TRect& AMonitorRect, TPoint APos)
{
  FTexte = QString::fromStdString(AText);
  const QSize taille = TailleTexte(FTexte);
  // With the right edge at 1920, a tip of 128 by 20 asked at (1900, 500) goes up to y = 480, then
  // back to x = 1792. When it must go under the edit instead, 250 / 50 = 5 pixels separate them.
  std::int32_t x = APos.X, y = APos.Y;
  if (x + taille.width() > AMonitorRect.Right)
  {
    // No room at the right: above the edit when it fits, else under it.
    if (y - taille.height() >= AMonitorRect.Top)
      y -= taille.height();
    else
      y += FEdit->height() + LARGEUR_MAX_INFO / 50;
  }
  // Never outside the monitor's work area.
  x = std::max(AMonitorRect.Left, std::min(x, AMonitorRect.Right - taille.width()));
  // The outer max decides for a tip taller than the area: its top stays in view and its bottom is
  // cut.
  y = std::max(AMonitorRect.Top, std::min(y, AMonitorRect.Bottom - taille.height()));
  setGeometry(x, y, taille.width(), taille.height());
  show();
  // A tip already shown at the same place and size would otherwise keep its former text.
  update();
  return TPoint{x, y};
}

void TInfoTipWindow::paintEvent(QPaintEvent*)
{
  QPainter peintre(this);
  peintre.fillRect(rect(), Qt::white);
  peintre.setPen(QColor(0x76, 0x76, 0x76));
  peintre.drawRect(rect().adjusted(0, 0, -1, -1));
  peintre.setPen(Qt::black);
  peintre.drawText(rect().adjusted(4, 3, -4, -3), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, FTexte);
}

// ---------------------------------------------------------------------------------------
// TKVCustomEdit

TKVCustomEdit::TKVCustomEdit(QWidget* AParent) : QLineEdit(AParent), TKVControle(this)
{
  PreparerControleSkinTailleDefaut(this, TousStyleElements);
  // The frame is the edit's own painting; the zone a margin kept at the right.
  setFrame(false);
  // The font comes before the colours, since AppliquerCouleurs takes the text colour from it.
  Font() = PoliceEditionStandard();
  AppliquerFont();
  SetParentFont(false);
  FFrameColour = clHighlight;
  AppliquerCouleurs();
  RedessinerCadre();
  AppliquerHauteur();
}

TKVCustomEdit::~TKVCustomEdit()
{
  CommencerDestruction();
  // Hides the tip, and stops the timer if no zone press is still being watched.
  Relacher(tsTipShown);
  ClearInfoZone();
}

std::int32_t TKVCustomEdit::HauteurStandard() const { return ScaleToGivenDPI(20, CurrentPPI()); }

void TKVCustomEdit::AppliquerHauteur() { setFixedHeight(HauteurStandard()); }

void TKVCustomEdit::AppliquerCouleurs()
{
  // The edit's own colours win over the theme's: its palette, set after it.
  SetColor(CouleurFondEdition(isReadOnly()));
  QPalette p = palette();
  p.setColor(QPalette::Base, EnQColor(Color()));
  p.setColor(QPalette::Text, EnQColor(Font().Color()));
  setPalette(p);
}

// The state is set first, because the background colour is chosen from it.
void TKVCustomEdit::SetReadOnly(bool AValeur)
{
  setReadOnly(AValeur);
  AppliquerCouleurs();
}

// Zero or less means no limit: FMaxLength is then 0, which also turns off the paste warning in
// keyPressEvent, and Qt gets its own default of 32767.
void TKVCustomEdit::SetMaxLength(std::int32_t AValeur)
{
  FMaxLength = std::max(0, AValeur);
  setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
}

void TKVCustomEdit::SetEmptyText(const std::string& AText)
{
  FEmptyText = AText;
  update();
}

void TKVCustomEdit::SetBorderStyle(TEditBorderStyle AStyle)
{
  FBorderStyle = AStyle;
  RedessinerCadre();
}

void TKVCustomEdit::SetThickFrame(bool AValeur)
{
  FThickFrame = AValeur;
  update();
}

void TKVCustomEdit::SetThickFrameWhenFocused(bool AValeur)
{
  FThickFrameWhenFocused = AValeur;
  update();
}

void TKVCustomEdit::SetFrameColour(TColor ACouleur)
{
  FFrameColour = ACouleur;
  update();
}

// Only drops the content. The text margins still reserve the room until RedessinerCadre runs,
// which the callers that keep the edit alive do next.
void TKVCustomEdit::ClearInfoZone()
{
  FZoneGraphic.reset();
  FZoneGlyphs.clear();
}

void TKVCustomEdit::RemoveInfoZone()
{
  ClearInfoZone();
  RedessinerCadre();
}

// The zone holds glyphs or a picture, not both: whichever was there is cleared first.
void TKVCustomEdit::SetInfoZoneGlyphs(const std::string& AGlyphs, TColor AColour)
{
  ClearInfoZone();
  FZoneGlyphs = AGlyphs;
  FZoneGlyphColour = AColour;
  RedessinerCadre();
}

// The edit becomes the picture's owner. A null or empty picture leaves the zone hidden.
void TKVCustomEdit::SetInfoZoneGraphic(std::unique_ptr<TGraphic> AGraphic)
{
  ClearInfoZone();
  FZoneGraphic = std::move(AGraphic);
  RedessinerCadre();
}

bool TKVCustomEdit::InfoZoneVisible() const
{
  return !EnEtat(csDestroying) && ((FZoneGraphic && !FZoneGraphic->Empty()) || !FZoneGlyphs.empty());
}

// Measures on a one-pixel scratch image, so no painting need be in progress. The image carries the
// control's resolution in dots per metre: 96 per inch gives 96 / 0.0254, rounded to 3780.
std::int32_t TKVCustomEdit::LargeurPictos() const
{
  if (FZoneGlyphs.empty()) return 0;
  QImage brouillon(1, 1, QImage::Format_ARGB32_Premultiplied);
  brouillon.setDotsPerMeterX(static_cast<int>(CurrentPPI() / 0.0254 + 0.5));
  brouillon.setDotsPerMeterY(static_cast<int>(CurrentPPI() / 0.0254 + 0.5));
  TCanvas canvas(&brouillon);
  canvas.Font() = PoliceEditionStandard();
  canvas.Font().SetPixelsPerInch(CurrentPPI());
  const std::int32_t h = TextExtentDPI(canvas.Font(), "0", CurrentPPI()).cy;
  // A starting box twice as wide as a digit is high; the width returned is the one it has after
  // the adjustment.
  TSize boite{2 * h, h};
  AjusterHauteurPictogramme(canvas, boite, FZoneGlyphs);
  return boite.cx;
}

// In the edit's own coordinates. It must agree with the margin RedessinerCadre reserves, or text
// would run under the zone.
TRect TKVCustomEdit::InfoZoneRect() const
{
  const std::int32_t bordure = LargeurBordure();
  if (FZoneGraphic && !FZoneGraphic->Empty())
  {
    const std::int32_t hauteurClient = HauteurStandard() - 2 * bordure;
    // The height left over by the picture is also used as its side margin. With a border of 1, an
    // edit 200 wide and 20 high and a picture of 16 by 16, ecart is 2, the top is 2 and the left
    // is 200 - 1 - 16 - 2 + 1 = 182.
    const std::int32_t ecart = std::max(0, hauteurClient - FZoneGraphic->Height());
    const std::int32_t haut = std::max(0, (hauteurClient - FZoneGraphic->Height()) / 2) + bordure;
    const std::int32_t gauche = width() - bordure - FZoneGraphic->Width() - ecart + ecart / 2;
    return Rect(gauche, haut, gauche + FZoneGraphic->Width(), haut + FZoneGraphic->Height());
  }
  if (!FZoneGlyphs.empty())
  {
    const std::int32_t largeur = LargeurPictos() + 2 * bordure;
    // In a very narrow edit the left side stops at the border.
    return Rect(std::max(bordure, width() - bordure - largeur), bordure, width() - bordure, height() - bordure);
  }
  return TRect{};
}

// Recomputes the text margins, then repaints. Whatever changes the zone, the border or the scale
// has to come through here. For a picture of 16 by 16 in a client height of 18 with a border of 1,
// the right margin is 1 + 16 + 2 = 19.
void TKVCustomEdit::RedessinerCadre()
{
  if (EnEtat(csLoading) || EnEtat(csDestroying)) return;
  const std::int32_t bordure = LargeurBordure();
  std::int32_t droite = bordure;
  if (InfoZoneVisible())
  {
    if (!FZoneGlyphs.empty())
      droite += LargeurPictos() + 2 * bordure;
    else
    {
      const std::int32_t hauteurClient = HauteurStandard() - 2 * bordure;
      droite += FZoneGraphic->Width() + std::max(0, hauteurClient - FZoneGraphic->Height());
    }
  }
  // Never past the left edge.
  droite = std::min(droite, std::max(0, width() - 2 * bordure));
  setTextMargins(bordure, 0, droite, 0);
  update();
}

bool TKVCustomEdit::DansZone(const QPoint& APoint) const
{
  return InfoZoneVisible() && QRectComCtrls(InfoZoneRect()).contains(APoint);
}

// Turns the field into plain display text, with no way back here. The guard also keeps a second
// call from moving it down another 3 pixels.
void TKVCustomEdit::MettreEnAffichage()
{
  if (FReadOnlyDisplay) return;
  // Set before setReadOnly, whose change event would otherwise put the edit colours back through
  // changeEvent.
  FReadOnlyDisplay = true;
  SetStyleElements(StyleElements() & static_cast<TStyleElements>(~seClient));
  setReadOnly(true);
  SetColor(CouleurFondNeutre());
  QPalette p = palette();
  p.setColor(QPalette::Base, EnQColor(Color()));
  setPalette(p);
  SetBorderStyle(bsEditNone);
  move(x(), y() + 3);
}

void TKVCustomEdit::DonnerFocusControle(QWidget* AControl) { DonnerFocusSiPossible(AControl); }

void TKVCustomEdit::DoInfoZoneDown()
{
  if (FOnInfoZoneDown) FOnInfoZoneDown(this);
}

void TKVCustomEdit::DoInfoZoneUp()
{
  FZonePressPoint = TPoint{0, 0};
  if (FOnInfoZoneUp) FOnInfoZoneUp(this);
}

// --- timer, tip and zone press -----------------------------------------------------------

void TKVCustomEdit::Surveiller(std::uint8_t AEtat)
{
  // Each state is one bit, and the states share one timer and one elapsed time. A state already
  // watched changes nothing; a new one restarts the count for the other too.
  if ((FTipStates & AEtat) != 0) return;
  FTipStates |= AEtat;
  if (!MinuterieActive(MINUTERIE_INFO)) DemarrerMinuterie(MINUTERIE_INFO, MINUTERIE_INFO_PAS_MS);
  FTipElapsed = 0;
}

// Ends one state, and does nothing if it is not held, so a press gives a single DoInfoZoneUp
// whether the release, the timer or the loss of focus comes first.
void TKVCustomEdit::Relacher(std::uint8_t AEtat)
{
  if ((FTipStates & AEtat) == 0) return;
  // Cleared before the handler runs: a focus change it causes comes back here and finds nothing
  // left to end.
  FTipStates &= static_cast<std::uint8_t>(~AEtat);
  if (AEtat == tsTipShown && FInfoTip)
  {
    FInfoTip->hide();
    FInfoTip->deleteLater();
    FInfoTip = nullptr;
  }
  if (AEtat == tsZonePressed && !EnEtat(csDestroying)) DoInfoZoneUp();
  // The timer runs on while the other state still needs it.
  if (FTipStates == 0) ArreterMinuterie(MINUTERIE_INFO);
}

void TKVCustomEdit::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant != MINUTERIE_INFO) return;
  // Time is counted in timer steps. Once DUREE_INFO_MS is reached, the tip and a zone press still
  // held both end.
  FTipElapsed += MINUTERIE_INFO_PAS_MS;
  if (FTipElapsed < DUREE_INFO_MS)
  {
    if ((FTipStates & tsTipShown) != 0)
    {
      const QPoint origine = mapToGlobal(QPoint(0, 0));
      // The tip is a separate window and does not follow the edit: when the distance between them
      // is no longer the one noted at display, it is closed.
      const bool deplace = FInfoTip && (TPoint{origine.x() - FInfoTip->x(), origine.y() - FInfoTip->y()} != FTipOffset);
      if (!FInfoTip || deplace || !isVisible()) Relacher(tsTipShown);
    }
    if ((FTipStates & tsZonePressed) == 0) return;
    const QPoint curseur = QCursor::pos();
    const int carre = QGuiApplication::styleHints()->mouseDoubleClickDistance();
    // The press holds while the pointer stays in a square around its starting point, in screen
    // coordinates. With a distance of 5, a pointer 6 pixels to the right ends it.
    if (std::abs(curseur.x() - FZonePressPoint.X) <= carre && std::abs(curseur.y() - FZonePressPoint.Y) <= carre) return;
  }
  else
    Relacher(tsTipShown);
  Relacher(tsZonePressed);
}

void TKVCustomEdit::SurMessage(std::uint32_t AMessage, std::intptr_t)
{
  if (AMessage == MSG_ZONE_ENFONCEE)
  {
    // The edit may have been disabled after the message was posted.
    if (!isEnabled()) return;
    Relacher(tsTipShown);
    DoInfoZoneDown();
    // The watch starts once the handler has returned, so the time it took is not counted against
    // the press.
    Surveiller(tsZonePressed);
  }
  else if (AMessage == MSG_ZONE_RELACHEE)
    Relacher(tsZonePressed);
}

// Shows the message only while the edit has the focus; a blank one closes the tip in place.
void TKVCustomEdit::AfficherInfo(const std::string& AText)
{
  if (!hasFocus()) return;
  const QString texte = QString::fromStdString(AText).trimmed();
  if (texte.isEmpty())
  {
    Relacher(tsTipShown);
    return;
  }
  QWidget* forme = window();
  if (!forme || !forme->isVisible()) return;
  const QPoint origine = mapToGlobal(QPoint(0, 0));
  const std::int32_t barre = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  std::int32_t x = origine.x() + width() + barre;
  // Without a border the field's right side is not visible, so the tip stands just after the text,
  // but never further than it would for a framed edit.
  if (FBorderStyle == bsEditNone)
  {
    const QFontMetrics mesure(font());
    x = origine.x() + std::min(width() + barre, mesure.horizontalAdvance(text()) + mesure.height());
  }
  // The screen is the one under the edit's bottom right corner, which matters when the window lies
  // across two. The widget's own screen serves when that corner is on none.
  QScreen* ecran = QGuiApplication::screenAt(mapToGlobal(QPoint(width() - 1, height() - 1)));
  if (!ecran) ecran = screen();
  if (!ecran) return;
  const QRect zone = ecran->availableGeometry();
  if (!FInfoTip) FInfoTip = new TInfoTipWindow(this);
  const TPoint place = FInfoTip->DisplayHint(texte.toStdString(),
                                             Rect(zone.left(), zone.top(), zone.left() + zone.width(), zone.top() + zone.height()),
                                             TPoint{x, origine.y() - LargeurBordure()});
  // Measured from the place obtained, not the one asked for, or the timer would take a shifted tip
  // for a moved edit.
  FTipOffset = TPoint{origine.x() - place.X, origine.y() - place.Y};
  // For a tip already on display this does not restart the count: a new message replaces the text
  // without prolonging it.
  Surveiller(tsTipShown);
}

// --- keys -------------------------------------------------------------------------------

char16_t TKVCustomEdit::CaractereDeTouche(const QKeyEvent* AEvent)
{
  const int touche = AEvent->key();
  // Ctrl with a letter becomes its control code, whatever text Qt gives: Ctrl+A is 1 and Ctrl+V is
  // 22, the value the paste test looks for.
  if ((AEvent->modifiers() & Qt::ControlModifier) && touche >= Qt::Key_A && touche <= Qt::Key_Z)
    return static_cast<char16_t>(touche - Qt::Key_A + 1);
  if (touche == Qt::Key_Tab || touche == Qt::Key_Backtab) return 9;
  if (touche == Qt::Key_Escape) return 27;
  if (touche == Qt::Key_Backspace) return 8;
  // Keys that carry no text, such as the arrows, give 0, and keyPressEvent then leaves the tip
  // alone.
  return AEvent->text().isEmpty() ? 0 : AEvent->text().at(0).unicode();
}

void TKVCustomEdit::keyPressEvent(QKeyEvent* AEvent)
{
  const int touche = AEvent->key();
  if (touche == Qt::Key_Return || touche == Qt::Key_Enter)
  {
    TModalResultEdit resultat = 1;  // mrOk
    // The handler can change the result: 0 stops the key, 1 goes on to OnExit, and another value
    // skips OnExit but still lets the edit have the key.
    if (FOnModalResult) FOnModalResult(this, resultat);
    if (resultat == 0)  // mrNone: the key ends here
    {
      AEvent->accept();
      return;
    }
    // Validation on Enter.
    if (resultat == 1 && FOnExit) FOnExit(this);
    QLineEdit::keyPressEvent(AEvent);
    return;
  }

  const Qt::KeyboardModifiers modificateurs = AEvent->modifiers();
  const char16_t caractere = CaractereDeTouche(AEvent);

  // The message is worked out before the edit handles the key, while the text and selection are
  // still those the paste will meet.
  std::string message;
  if (caractere != 0)
  {
    const bool sansModificateur = (modificateurs & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (isReadOnly() && sansModificateur && QGuiApplication::mouseButtons() == Qt::NoButton && caractere != 27 &&
        caractere != 13 && caractere != 9)
      message = LoadResString(KVComCtrls_RS_ReadOnly);
    if (!isReadOnly() && FMaxLength > 0 && caractere == 22)
    {
      const auto colle = QGuiApplication::clipboard()->text().size();
      // Selected text is replaced, so it does not count: with a limit of 10, 8 characters of which
      // 3 are selected and 6 to paste, 8 + 6 - 3 = 11 is too many.
      if (FMaxLength < text().size() + colle - selectedText().size())
      {
        char tampon[256];
        std::snprintf(tampon, sizeof tampon, LoadResString(KVComCtrls_RS_MaxLengthClip).c_str(), FMaxLength);
        if (!message.empty()) message += "\n";
        message += tampon;
      }
    }
  }
  QLineEdit::keyPressEvent(AEvent);
  // An empty message closes the tip, so a warning lasts until the next key that gives a character.
  if (caractere != 0) AfficherInfo(message);
}

void TKVCustomEdit::keyReleaseEvent(QKeyEvent* AEvent)
{
  QLineEdit::keyReleaseEvent(AEvent);
  // Deleting the last character brings the greyed text back.
  if (text().isEmpty() && !FEmptyText.empty()) update();
}

// --- mouse ------------------------------------------------------------------------------

void TKVCustomEdit::mousePressEvent(QMouseEvent* AEvent)
{
  if (AEvent->button() == Qt::LeftButton && DansZone(AEvent->position().toPoint()))
  {
    // The zone never places the caret.
    const QPoint p = AEvent->globalPosition().toPoint();
    // Kept in screen coordinates, to be compared with the cursor by the timer.
    FZonePressPoint = TPoint{p.x(), p.y()};
    FPressionZone = true;
    PosterMessage(MSG_ZONE_ENFONCEE);
    AEvent->accept();
    return;
  }
  // Qt reports the second of two quick clicks as a double click, so a plain press soon after a
  // release is taken as the third one and selects the whole text.
  const bool triple = AEvent->button() == Qt::LeftButton && FLastButtonUp != 0 &&
                      TickCountActuel() - FLastButtonUp <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
  FLastButtonUp = 0;
  QLineEdit::mousePressEvent(AEvent);
  if (triple) selectAll();
}

void TKVCustomEdit::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
  if (AEvent->button() == Qt::LeftButton && DansZone(AEvent->position().toPoint()))
  {
    // Quick clicks in the zone each count as a press, as on a button.
    mousePressEvent(AEvent);
    return;
  }
  QLineEdit::mouseDoubleClickEvent(AEvent);
}

void TKVCustomEdit::mouseReleaseEvent(QMouseEvent* AEvent)
{
  // The press decides, not the position: a release outside the zone still ends a press begun
  // inside it.
  if (AEvent->button() == Qt::LeftButton && FPressionZone)
  {
    // A release of a press in the zone is not the text's (no triple click counted).
    FPressionZone = false;
    PosterMessage(MSG_ZONE_RELACHEE);
    DonnerFocusControle(this);
    AEvent->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(AEvent);
  if (AEvent->button() == Qt::LeftButton) FLastButtonUp = TickCountActuel();
}

void TKVCustomEdit::mouseMoveEvent(QMouseEvent* AEvent)
{
  if (FPressionZone)
  {
    // Dragging from the zone must not select text.
    AEvent->accept();
    return;
  }
  QLineEdit::mouseMoveEvent(AEvent);
}

// --- painting ---------------------------------------------------------------------------

void TKVCustomEdit::paintEvent(QPaintEvent* AEvent)
{
  QLineEdit::paintEvent(AEvent);
  QPainter peintre(this);
  if (text().isEmpty() && !FEmptyText.empty())
  {
    // The greyed text of the mode, darkened or lightened as far as the field's own
    // background needs for it to read (a read-only field's grey, in dark mode, too).
    const TColor couleur = TUtilitairesCouleur::CouleurLisible(CouleurTexte(false), Color(), CONTRASTE_TEXTE_GRISE);
    TFont police;
    InitialiserPolice(&police, fsItalic, 8, couleur);
    const QFont f = police.EnQFont();
    peintre.setFont(f);
    const QFontMetrics mesure(f);
    const QString texte = QString::fromStdString(FEmptyText);
    QRect r = contentsRect();
    r.moveTo(0, 0);
    // The clip ends before the right text margin, so a long greyed text does not run under the
    // zone.
    r.adjust(LargeurBordure(), 0, -(width() - r.width()) - textMargins().right(), 0);
    const int largeurTexte = mesure.horizontalAdvance(texte);
    int xTexte = r.left() + 4;
    if (alignment() & Qt::AlignRight)
      xTexte = r.right() + 1 - largeurTexte - 3;
    else if (alignment() & Qt::AlignHCenter)
      xTexte = r.left() + 2 + r.width() / 2 - largeurTexte / 2 - 2;
    r.setRight(r.right() - 2);
    peintre.save();
    peintre.setClipRect(r);
    peintre.setPen(EnQColor(couleur));
    const int hauteurTexte = mesure.height();
    // drawText takes the baseline: in an edit 20 high, with a text height of 14 and an ascent of
    // 11, y is 3 + 1 + 11 = 15.
    peintre.drawText(QPoint(xTexte, (height() - hauteurTexte) / 2 + 1 + mesure.ascent()), texte);
    peintre.restore();
  }
  DessinerCadreEtZone(peintre);
}

// Runs last, over the text. When the zone has content to draw it ends the painter it was given, so
// the caller must not use that painter afterwards.
void TKVCustomEdit::DessinerCadreEtZone(QPainter& APeintre)
{
  const bool focus = hasFocus();
  if (FBorderStyle == bsEditSingle)
  {
    APeintre.setBrush(Qt::NoBrush);
    if (FThickFrame || focus)
    {
      // The focus alone gives a thin frame in the frame colour; it is thick with FThickFrame, or
      // with the focus when FThickFrameWhenFocused is set.
      const bool epais = FThickFrame || (FThickFrameWhenFocused && focus);
      QPen stylo(EnQColor(FFrameColour));
      stylo.setJoinStyle(Qt::MiterJoin);
      if (epais)
      {
        stylo.setWidth(2);
        APeintre.setPen(stylo);
        // A pen of 2 is centred on its line, so an inset of 1 fills exactly the two outer pixels.
        APeintre.drawRect(QRectF(1, 1, width() - 2, height() - 2));
      }
      else
      {
        APeintre.setPen(stylo);
        APeintre.drawRect(rect().adjusted(0, 0, -1, -1));
      }
    }
    else
    {
      APeintre.setPen(EnQColor(CouleurTexteSecondaire()));
      APeintre.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }
  if (!InfoZoneVisible()) return;
  const TRect zone = InfoZoneRect();
  APeintre.fillRect(QRectComCtrls(zone), EnQColor(CouleurFondEdition(true)));
  // An inactive zone keeps its place and background but shows no content.
  if (!InfoZoneActive()) return;
  if (!FZoneGlyphs.empty())
  {
    TCanvas canvas(this);
    canvas.Font() = PoliceEditionStandard();
    canvas.Font().SetColor(FZoneGlyphColour == clNone ? CouleurTexte(true) : FZoneGlyphColour);
    // Qt allows one active painter on a widget, so this one ends before the canvas draws.
    APeintre.end();
    const TRect r = Rect(zone.Left + 1, zone.Top + 1, zone.Right - 1, zone.Bottom - 1);
    DrawVantorFontCode(canvas, r, FZoneGlyphs, 2, 2, fsNone, fcNone, 0, efsNormal, clNone, clNone);
  }
  else if (FZoneGraphic)
  {
    APeintre.end();
    TCanvas canvas(this);
    canvas.Draw(zone.Left, zone.Top, *FZoneGraphic);
  }
}

// --- focus, size, state -----------------------------------------------------------------

void TKVCustomEdit::focusInEvent(QFocusEvent* AEvent)
{
  QLineEdit::focusInEvent(AEvent);
  // Coming back from a popup, which did not count as leaving, finds the flag still set and gives
  // no second OnEnter.
  if (!FEntered)
  {
    FEntered = true;
    if (FOnEnter) FOnEnter(this);
  }
}

void TKVCustomEdit::focusOutEvent(QFocusEvent* AEvent)
{
  QLineEdit::focusOutEvent(AEvent);
  // Runs at every loss of focus, popups included, unlike OnExit.
  if (FOnKillFocus) FOnKillFocus(this);
  // Focus gone to a popup of the form (a menu) is not leaving the field.
  if (AEvent->reason() == Qt::PopupFocusReason) return;
  Relacher(tsTipShown);
  Relacher(tsZonePressed);
  if (FEntered)
  {
    FEntered = false;
    if (FOnExit) FOnExit(this);
  }
}

void TKVCustomEdit::resizeEvent(QResizeEvent* AEvent)
{
  QLineEdit::resizeEvent(AEvent);
  // The zone sits at the right, and the margin is limited by the width.
  if (InfoZoneVisible()) RedessinerCadre();
}

void TKVCustomEdit::changeEvent(QEvent* AEvent)
{
  QLineEdit::changeEvent(AEvent);
  switch (AEvent->type())
  {
    // Another screen may have another resolution, on which the height and the margins depend.
    case QEvent::ScreenChangeInternal:
      AppliquerHauteur();
      RedessinerCadre();
      break;
    case QEvent::ReadOnlyChange:
      // A field turned into display text keeps its neutral background.
      if (!FReadOnlyDisplay) AppliquerCouleurs();
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// TKVCustomComboBox

// The items of the drop-down list drawn by the combo box's event when it has one.
class TDelegueComboBox : public QStyledItemDelegate
{
public:
  explicit TDelegueComboBox(TKVCustomComboBox* ACombo) : QStyledItemDelegate(ACombo), FCombo(ACombo) {}

  void paint(QPainter* APeintre, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override
  {
    if (!FCombo->FOnComboBoxDrawItem)
    {
      QStyledItemDelegate::paint(APeintre, AOption, AIndex);
      return;
    }
    TOwnerDrawState etat = 0;
    if (AOption.state & QStyle::State_Selected) etat |= odSelected;
    if (!(AOption.state & QStyle::State_Enabled)) etat |= odDisabled;
    if (AOption.state & QStyle::State_HasFocus) etat |= odFocused;
    // The event draws on a picture of the item, at (0, 0), copied over the list.
    const QRect r = AOption.rect;
    const qreal ratio = APeintre->device()->devicePixelRatioF();
    // Sized in device pixels but drawn in logical ones, so the row stays sharp on a scaled screen.
    QImage image((r.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // The background is already filled, selection included: a handler can draw its content alone.
    image.fill(AOption.palette.color((etat & odSelected) ? QPalette::Highlight : QPalette::Base));
    {
      // The inner block ends the canvas before the image is copied to the list.
      TCanvas canvas(&image);
      canvas.Font() = FCombo->Font();
      FCombo->FOnComboBoxDrawItem(FCombo, canvas, AIndex.row(), r.width(), r.height(), Rect(0, 0, r.width(), r.height()),
                                  etat);
    }
    APeintre->drawImage(r.topLeft(), image);
  }

private:
  TKVCustomComboBox* FCombo;
};

TKVCustomComboBox::TKVCustomComboBox(QWidget* AParent) : QComboBox(AParent), TKVControle(this)
{
  PreparerControleSkinTailleDefaut(this, TousStyleElements);
  SetStyle(csDropDownList);
  FBaseHeight = 20;
  FListWidthDirty = true;
  setMaxVisibleItems(30);
  // Nothing is selected until chosen: Qt selects the first item added to an empty box
  // unless it has a placeholder (the default text is painted here, the space never shows).
  setPlaceholderText(QStringLiteral(" "));
  Font() = PoliceEditionStandard();
  AppliquerFont();
  SetParentFont(false);
  AppliquerHauteur();
  // An item added or removed: the list's width is measured again at the next drop-down.
  const auto sale = [this] { FListWidthDirty = true; };
  // These connections also cover items changed directly through Qt's methods, which do not pass
  // through AddItem.
  connect(model(), &QAbstractItemModel::rowsInserted, this, sale);
  connect(model(), &QAbstractItemModel::rowsRemoved, this, sale);
  connect(model(), &QAbstractItemModel::modelReset, this, sale);
  connect(model(), &QAbstractItemModel::dataChanged, this, sale);
}

TKVCustomComboBox::~TKVCustomComboBox() { CommencerDestruction(); }

void TKVCustomComboBox::AppliquerHauteur() { setFixedHeight(ScaleToGivenDPI(FBaseHeight, CurrentPPI())); }

void TKVCustomComboBox::SetStyle(TComboBoxStyle AStyle)
{
  FStyle = AStyle;
  // Every style but csDropDownList lets the user type.
  setEditable(AStyle != csDropDownList);
  update();
}

void TKVCustomComboBox::SetDefaultText(const std::string& AText)
{
  FDefaultText = AText;
  update();
}

// Turning sorting off leaves the items in their present order; from then on AddItem appends.
void TKVCustomComboBox::SetSorted(bool AValeur)
{
  if (AValeur == FSorted) return;
  FSorted = AValeur;
  if (!FSorted || count() < 2) return;
  // The items already there put in order, the current one kept.
  std::vector<QString> textes;
  for (int i = 0; i < count(); ++i) textes.push_back(itemText(i));
  // Case is ignored, and texts that differ only by case keep their relative order.
  std::stable_sort(textes.begin(), textes.end(),
                   [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
  const QString courant = currentIndex() >= 0 ? currentText() : QString();
  // Listeners must not see the index change while the same item stays chosen.
  const QSignalBlocker bloqueur(this);
  for (int i = 0; i < count(); ++i) setItemText(i, textes[static_cast<std::size_t>(i)]);
  setCurrentIndex(courant.isNull() ? -1 : findText(courant, Qt::MatchExactly));
}

// Returns the row taken. In a sorted list the item goes after its equals: adding "Bob" to "Anna"
// and "bob" gives 2. This relies on the rows already being in order.
std::int32_t TKVCustomComboBox::AddItem(const std::string& AText)
{
  const QString texte = QString::fromStdString(AText);
  int position = count();
  if (FSorted)
  {
    position = 0;
    while (position < count() && itemText(position).compare(texte, Qt::CaseInsensitive) <= 0) ++position;
  }
  insertItem(position, texte);
  FListWidthDirty = true;
  return position;
}

// The whole text must match, case included. Without a match the result is -1 and the selection
// stays.
std::int32_t TKVCustomComboBox::SelectionnerTexte(const std::string& AText)
{
  const int index = findText(QString::fromStdString(AText), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) setCurrentIndex(index);
  return index;
}

// The widest item, as the event measures it when there is one, plus the scroll bar and 10 pixels.
// Without items the current text is measured.
std::int32_t TKVCustomComboBox::CalculerLargeurListe()
{
  QImage brouillon(1, 1, QImage::Format_ARGB32_Premultiplied);
  TCanvas canvas(&brouillon);
  canvas.Font() = Font();
  const QFontMetrics mesure(font());
  std::int32_t largeur = 0;
  if (count() > 0)
  {
    for (int i = 0; i < count(); ++i)
      largeur = std::max(largeur, FOnCalcItemWidth ? FOnCalcItemWidth(this, canvas, i)
                                                   : static_cast<std::int32_t>(mesure.horizontalAdvance(itemText(i))));
  }
  else
    largeur = mesure.horizontalAdvance(currentText());
  return largeur + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 10;
}

bool TKVCustomComboBox::DonnerFocus() { return DonnerFocusSiPossible(this); }

void TKVCustomComboBox::SetOnComboBoxDrawItem(TKVDrawItem AEvent)
{
  FOnComboBoxDrawItem = std::move(AEvent);
  // The delegate is installed once. If the event is removed later it stays, and falls back to the
  // usual painting.
  if (FOnComboBoxDrawItem && !dynamic_cast<TDelegueComboBox*>(view()->itemDelegate()))
    view()->setItemDelegate(new TDelegueComboBox(this));
  update();
}

void TKVCustomComboBox::SetOnClosedBoxDrawItem(TKVDrawItem AEvent)
{
  FOnClosedBoxDrawItem = std::move(AEvent);
  update();
}

void TKVCustomComboBox::showPopup()
{
  if (FListWidthDirty)
  {
    // Measuring goes through all the items, so it is done only after a change.
    FListWidthDirty = false;
    FLargeurListe = std::max(width(), CalculerLargeurListe());
  }
  QComboBox::showPopup();
  // The drop-down window itself, frame included, takes the width.
  QWidget* liste = view()->window();
  // The box may have been widened since the measure, hence its present width is compared again.
  // The first test keeps the form itself from being resized, should the view have no window of its
  // own.
  if (liste != window() && liste->width() != std::max(width(), FLargeurListe))
    liste->resize(std::max(width(), FLargeurListe), liste->height());
}

void TKVCustomComboBox::paintEvent(QPaintEvent* AEvent)
{
  // Without an event of its own, the closed box is drawn by the one that draws the list's rows.
  const TKVDrawItem& dessin = FOnClosedBoxDrawItem ? FOnClosedBoxDrawItem : FOnComboBoxDrawItem;
  const bool sansSelection = currentIndex() < 0;
  const bool texteDefaut = sansSelection && !isEditable() && !FDefaultText.empty();
  // With nothing selected, a box that cannot be typed in shows its default text even when a
  // drawing event is set; without such a text, Qt paints the empty box.
  if ((!dessin || sansSelection) && !texteDefaut)
  {
    QComboBox::paintEvent(AEvent);
    return;
  }
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // Text and icon are removed so that the style draws only the box and its arrow.
  option.currentText.clear();
  option.currentIcon = QIcon();
  QRect champ;
  {
    // The block ends this painter before the canvas below opens on the same widget.
    QStylePainter peintre(this);
    peintre.drawComplexControl(QStyle::CC_ComboBox, option);
    champ = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (texteDefaut)
    {
      TFont police;
      InitialiserPolice(&police, fsItalic, 8, CouleurTexte(false));
      peintre.setFont(police.EnQFont());
      peintre.setPen(EnQColor(CouleurTexte(false)));
      peintre.drawText(champ.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QString::fromStdString(FDefaultText));
      return;
    }
  }
  TCanvas canvas(this);
  canvas.Font() = Font();
  // This bit lets a handler shared with the list tell the closed box from a row.
  TOwnerDrawState etat = odComboBoxEdit;
  if (hasFocus()) etat |= odSelected | odFocused;
  if (!isEnabled()) etat |= odDisabled;
  dessin(this, canvas, currentIndex(), champ.width(), champ.height(),
         Rect(champ.left(), champ.top(), champ.left() + champ.width(), champ.top() + champ.height()), etat);
}

void TKVCustomComboBox::wheelEvent(QWheelEvent* AEvent)
{
  if (FIgnorerMolette)
  {
    // Accepted although unused, so that the wheel does not go on to scroll the parent.
    AEvent->accept();
    return;
  }
  QComboBox::wheelEvent(AEvent);
}

void TKVCustomComboBox::changeEvent(QEvent* AEvent)
{
  QComboBox::changeEvent(AEvent);
  // The fixed height depends on the screen's resolution.
  if (AEvent->type() == QEvent::ScreenChangeInternal) AppliquerHauteur();
}
