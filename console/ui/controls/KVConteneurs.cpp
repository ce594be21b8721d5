/*
 * Wraps four Qt containers as KV controls, each handing itself to TKVControle and overriding Qt's
 * events where it behaves differently. In the tool bar, actionEvent adopts the buttons Qt makes
 * and gives out their letters; the event filter then paints the buttons from the bar's colour
 * fields and handles their keys. The page control replaces Qt's tab bar with one whose height it
 * sets. The scroll box filters the events of its content and of the controls on it, and changes of
 * extent lead to AjusterBarres, while resizes are reported through a timer and PostResize.
 */
#include "console/ui/controls/KVConteneurs.h"

#include <QActionEvent>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVStyleHooks.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "framework/core/DictionnaireExtensions.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TKVToolBar)
KV_CLASSE_IMPL(TKVPageControl)
KV_CLASSE_IMPL(TKVScrollBox)
KV_CLASSE_IMPL(TKVListBox)

namespace
{
// Falls back to JeuCouleursIdentite when the dictionary has no skin or hands back an empty
// reference, so a bar can be built without one. The set is returned by value, as the reference to
// the skin ends with the call.
TJeuxCouleurs JeuCourant()
{
  TRef<IGestionSkin> skin;
  if (TSingletonDictionnaireExtensions::TryGetExtension(skin) && skin) return skin->GetJeuxCouleursCourant();
  return JeuCouleursIdentite;
}

// The tab bar of the page control: every tab as high as asked.
class TBarreOngletsFixes final : public QTabBar
{
public:
  explicit TBarreOngletsFixes(QWidget* AParent) : QTabBar(AParent) {}
  // Until the first call the height is 0, which leaves Qt's own in both hints. An unchanged height
  // returns early, so callers may repeat the call without causing a new layout.
  void SetHauteur(int AHauteur)
  {
    if (AHauteur == FHauteur) return;
    FHauteur = AHauteur;
    updateGeometry();
    update();
  }

protected:
  QSize tabSizeHint(int AIndex) const override
  {
    QSize t = QTabBar::tabSizeHint(AIndex);
    if (FHauteur > 0) t.setHeight(FHauteur);
    return t;
  }
  // Qt turns to this hint when tabs have to shrink, so it carries the same height as tabSizeHint.
  QSize minimumTabSizeHint(int AIndex) const override
  {
    QSize t = QTabBar::minimumTabSizeHint(AIndex);
    if (FHauteur > 0) t.setHeight(FHauteur);
    return t;
  }

private:
  int FHauteur = 0;
};

// An action without a code of its own, such as SliderNoAction, is reported as scPosition.
TScrollCode CodeDefilement(int AAction)
{
  switch (AAction)
  {
    case QAbstractSlider::SliderSingleStepAdd: return scLineDown;
    case QAbstractSlider::SliderSingleStepSub: return scLineUp;
    case QAbstractSlider::SliderPageStepAdd: return scPageDown;
    case QAbstractSlider::SliderPageStepSub: return scPageUp;
    case QAbstractSlider::SliderToMinimum: return scTop;
    case QAbstractSlider::SliderToMaximum: return scBottom;
    case QAbstractSlider::SliderMove: return scTrack;
    default: return scPosition;
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TKVToolBar

TKVToolBar::TKVToolBar(QWidget* AParent)
    : QToolBar(AParent), TKVControle(this), FCouleurs(JeuCourant()), FCouleurFond(CouleurFondNeutre()),
      FCouleurPolice(CouleurTexte(true))
{
  AppliquerStyleHook(this, "TKVToolBar");
  PreparerControleSkin(this, 0);
  SetParentBackground(false);
  setMovable(false);
  setFloatable(false);
  // The system menu font.
  setFont(QApplication::font("QMenu"));
}

TKVToolBar::~TKVToolBar() { CommencerDestruction(); }

// The buttons are painted from the bar's fields, so they are repainted along with it.
// SetCouleurFond and SetCouleurPolice store their colour, then pass the present set back in here
// just for that repaint.
void TKVToolBar::SetCouleurs(const TJeuxCouleurs& ACouleurs)
{
  FCouleurs = ACouleurs;
  update();
  for (QToolButton* b : findChildren<QToolButton*>()) b->update();
}

void TKVToolBar::SetCouleurFond(TColor ACouleur)
{
  FCouleurFond = ACouleur;
  SetCouleurs(FCouleurs);
}

void TKVToolBar::SetCouleurPolice(TColor ACouleur)
{
  FCouleurPolice = ACouleur;
  SetCouleurs(FCouleurs);
}

// Reaches the control base and the palette only: the bar and its buttons at rest are filled with
// FCouleurFond, which this leaves as it is.
void TKVToolBar::SetColor(TColor ACouleur) { TKVControle::SetColor(ACouleur); }

// The states are ranked: selected wins over hot, and hot over rest. With AChaud and ASelectionne
// both true, the button gets CouleurClaire on CouleurFoncee. AActif is read only at rest.
void TKVToolBar::CouleursBouton(const TJeuxCouleurs& ACouleurs, TColor AFond, TColor APolice, bool AChaud,
                                bool ASelectionne, bool AActif, TColor& ATexte, TColor& AArrierePlan)
{
  if (ASelectionne)
  {
    ATexte = ACouleurs.CouleurClaire;
    AArrierePlan = ACouleurs.CouleurFoncee;
  }
  else if (AChaud)
  {
    ATexte = APolice;
    AArrierePlan = ACouleurs.CouleurFoncee;
  }
  else
  {
    ATexte = AActif ? APolice : ACouleurs.CouleurMoyen;
    AArrierePlan = AFond;
  }
}

namespace
{
constexpr const char* PROPRIETE_MNEMONIQUE = "kv_mnemonique";
// Set on a button whose menu just closed: not hot again before the mouse moves over it.
constexpr const char* PROPRIETE_MENU_FERME = "kv_menu_ferme";

// The menu a button opens: its own, or its action's.
QMenu* MenuDe(const QToolButton* ABouton)
{
  if (QMenu* m = ABouton->menu()) return m;
  return ABouton->defaultAction() ? ABouton->defaultAction()->menu<QMenu*>() : nullptr;
}
}  // namespace

// The index counts in the action's iconText(), the caption without its "&", not in text().
// MajMnemoniques stores it and DessinerBouton uses it to underline the letter.
std::int32_t TKVToolBar::Mnemonique(const QAction* AAction)
{
  const QVariant v = AAction ? AAction->property(PROPRIETE_MNEMONIQUE) : QVariant();
  return v.isValid() ? v.toInt() : -1;
}

void TKVToolBar::actionEvent(QActionEvent* AEvenement)
{
  // The base goes first, as it makes the button that widgetForAction then finds. The letters are
  // given out again after an added, changed or removed action alike, since a new caption or a
  // hidden button can take or free one.
  QToolBar::actionEvent(AEvenement);
  // The button Qt has just made for the action is painted by the bar.
  if (AEvenement->type() == QEvent::ActionAdded)
    if (QWidget* w = widgetForAction(AEvenement->action())) Suivre(w);
  MajMnemoniques();
}

// Takes over a tool button for painting and keys; separators and other widgets fail the cast and
// stay with Qt.
void TKVToolBar::Suivre(QWidget* AWidget)
{
  if (auto* b = qobject_cast<QToolButton*>(AWidget))
  {
    b->removeEventFilter(this);
    b->installEventFilter(this);
    // Without this attribute Qt sends no hover events, and the filter relies on them to repaint
    // the button as the pointer comes and goes.
    b->setAttribute(Qt::WA_Hover);
    b->setAutoRaise(true);
    // A tool bar's buttons are left out of the Tab chain by Qt; the menu bar's are in it.
    b->setFocusPolicy(Qt::TabFocus);
    // The menu is looked up once, when the action is added, so it must be attached by then for its
    // closing to be noticed. With the button as context, the connection ends when the button is
    // destroyed.
    if (QMenu* menu = MenuDe(b))
      QObject::connect(menu, &QMenu::aboutToHide, b, [b] {
        // The pointer left while the menu held it: the button gets no leave event.
        b->setProperty(PROPRIETE_MENU_FERME, true);
        b->update();
      });
  }
}

// Gives out the letters from left to right, so an earlier button wins. With the captions
// "Fichier", "Fenetre" and "&Edition", the first takes F (index 0) and the second, finding F
// taken, takes E (index 1). The third asks for E, which is taken, so it falls back to its first
// free letter, D (index 1), opened with Alt+D.
void TKVToolBar::MajMnemoniques()
{
  // Possibly under one of them (a menu opened by its letter updating the bar): not deleted at once.
  for (QShortcut* r : FRaccourcis)
  {
    // Switched off now because deleteLater leaves it alive until the event loop runs again. Two
    // enabled shortcuts on one key would make Qt treat the key as ambiguous and open nothing.
    r->setEnabled(false);
    r->deleteLater();
  }
  FRaccourcis.clear();
  std::vector<QChar> prises;
  for (QAction* a : actions())
  {
    // Cleared before the tests below, so that a hidden action or a separator does not keep the
    // index of an earlier pass.
    a->setProperty(PROPRIETE_MNEMONIQUE, QVariant());
    auto* b = qobject_cast<QToolButton*>(widgetForAction(a));
    if (!b || !a->isVisible()) continue;
    const QString libelle = a->iconText();
    std::int32_t index = -1;
    // A letter the caption marks with "&" (its shown text has the "&" taken out).
    const QString texte = a->text();
    // An "&" at the very end or a doubled "&&" marks no letter; the caption then gets its first
    // free one like an unmarked caption.
    if (const qsizetype et = texte.indexOf(QLatin1Char('&')); et >= 0 && et + 1 < texte.size() && texte[et + 1] != QLatin1Char('&'))
      index = static_cast<std::int32_t>(libelle.indexOf(texte[et + 1]));
    if (index >= 0 && std::find(prises.begin(), prises.end(), libelle[index].toUpper()) != prises.end()) index = -1;
    for (qsizetype i = 0; index < 0 && i < libelle.size(); ++i)
      if (libelle[i].isLetter() && std::find(prises.begin(), prises.end(), libelle[i].toUpper()) == prises.end())
        index = static_cast<std::int32_t>(i);
    if (index < 0) continue;
    const QChar lettre = libelle[index].toUpper();
    prises.push_back(lettre);
    a->setProperty(PROPRIETE_MNEMONIQUE, index);
    // Letters with accents have no key of their own: only A to Z.
    if (lettre.unicode() < 'A' || lettre.unicode() > 'Z') continue;
    auto* r = new QShortcut(QKeySequence(static_cast<int>(Qt::ALT) | lettre.unicode()), this);
    r->setContext(Qt::WindowShortcut);
    // The shortcut keeps the action and looks its button up at the keystroke. A disabled button
    // ignores its letter.
    QObject::connect(r, &QShortcut::activated, this, [this, a] {
      if (auto* bouton = qobject_cast<QToolButton*>(widgetForAction(a)); bouton && bouton->isEnabled()) Ouvrir(bouton);
    });
    FRaccourcis.push_back(r);
  }
  for (QToolButton* b : findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) b->update();
}

void TKVToolBar::Ouvrir(QToolButton* ABouton)
{
  // The focus moves before the menu opens, as showMenu returns only once the menu is closed. The
  // arrow keys then go on from this button.
  ABouton->setFocus(Qt::ShortcutFocusReason);
  if (MenuDe(ABouton))
    ABouton->showMenu();
  else
    ABouton->click();
}

QToolButton* TKVToolBar::BoutonVoisin(QToolButton* ABouton, bool ASuivant)
{
  std::vector<QToolButton*> boutons;
  for (QAction* a : actions())
    if (auto* b = qobject_cast<QToolButton*>(widgetForAction(a)); b && a->isVisible() && b->isEnabled()) boutons.push_back(b);
  const auto it = std::find(boutons.begin(), boutons.end(), ABouton);
  // A button that is hidden, disabled or not on the bar has no neighbour. A button alone on the
  // bar is its own.
  if (it == boutons.end()) return nullptr;
  const auto n = static_cast<std::ptrdiff_t>(boutons.size());
  // Going back adds n - 1 instead of taking 1 away, so the remainder is never negative: from the
  // first of 4 buttons, (0 + 3) % 4 gives 3, the last one.
  const std::ptrdiff_t i = ((it - boutons.begin()) + (ASuivant ? 1 : n - 1)) % n;
  return boutons[static_cast<std::size_t>(i)];
}

bool TKVToolBar::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  auto* b = qobject_cast<QToolButton*>(AObjet);
  if (!b || b->parentWidget() != this) return QToolBar::eventFilter(AObjet, AEvenement);
  switch (AEvenement->type())
  {
    case QEvent::Paint:
      // Returning true keeps Qt from painting its own button over this one. The hover and focus
      // events below only ask for a repaint and go on to Qt.
      DessinerBouton(b);
      return true;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::MouseMove:
      // The mouse has really moved over the button, so it may look hot again after its menu
      // closed.
      if (b->property(PROPRIETE_MENU_FERME).toBool())
      {
        b->setProperty(PROPRIETE_MENU_FERME, false);
        b->update();
      }
      break;
    case QEvent::HoverLeave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      b->update();
      break;
    case QEvent::KeyPress:
    {
      const int touche = static_cast<QKeyEvent*>(AEvenement)->key();
      // The key is consumed even when there is no neighbour, so it does not reach Qt's own arrow
      // key handling.
      if (touche == Qt::Key_Left || touche == Qt::Key_Right)
      {
        if (QToolButton* voisin = BoutonVoisin(b, touche == Qt::Key_Right)) voisin->setFocus(Qt::TabFocusReason);
        return true;
      }
      if (touche == Qt::Key_Down || touche == Qt::Key_Return || touche == Qt::Key_Enter)
      {
        Ouvrir(b);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QToolBar::eventFilter(AObjet, AEvenement);
}

void TKVToolBar::DessinerBouton(QToolButton* ABouton)
{
  TColor texte = clNone, fond = clNone;
  const bool chaud = ABouton->underMouse() && !ABouton->property(PROPRIETE_MENU_FERME).toBool();
  CouleursBouton(FCouleurs, FCouleurFond, FCouleurPolice, chaud, ABouton->isChecked() || ABouton->isDown(),
                 ABouton->isEnabled(), texte, fond);
  QPainter p(ABouton);
  // From the button's left to its right edge, over the bar's height.
  p.fillRect(QRect(0, 0, ABouton->width(), std::max(ABouton->height(), height())), EnQColor(fond));
  p.setPen(EnQColor(texte));
  p.setFont(font());
  // Centred in the button itself, so that its bottom never cuts the descenders.
  const QString brut = ABouton->text();
  const std::int32_t mnemonique = Mnemonique(ABouton->defaultAction());
  QString libelle;
  // Rebuilds the caption for TextShowMnemonic, which reads "&" as an underline mark and "&&" as
  // one character. The shown text "R&D" with index 0 becomes "&R&&D": the R underlined, the "&"
  // kept. With index -1 nothing is underlined.
  for (qsizetype i = 0; i < brut.size(); ++i)
  {
    if (i == mnemonique) libelle += QLatin1Char('&');
    libelle += brut[i];
    // A "&" of the caption itself stays a character.
    if (brut[i] == QLatin1Char('&')) libelle += QLatin1Char('&');
  }
  p.drawText(ABouton->rect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, libelle);
  if (ABouton->hasFocus())
  {
    p.setPen(QPen(EnQColor(texte), 1, Qt::DotLine));
    // drawRect with a one pixel pen covers one pixel more than the rectangle's width, hence the
    // extra -1. With m = 2 and a button 60 wide, the frame runs from pixel 2 to 57 and leaves 2
    // free on both sides.
    const int m = ScaleToDPI(2);
    p.drawRect(ABouton->rect().adjusted(m, m, -m - 1, -m - 1));
  }
}

void TKVToolBar::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), EnQColor(FCouleurFond));
}

// ---------------------------------------------------------------------------------------
// TKVPageControl

TKVPageControl::TKVPageControl(QWidget* AParent) : QTabWidget(AParent), TKVControle(this)
{
  // Replaced before a tab can be added, as Qt requires. AppliquerHauteurOnglet casts tabBar() to
  // this class unchecked, so no other bar may be set later.
  setTabBar(new TBarreOngletsFixes(this));
  AppliquerStyleHook(this, "TKVPageControl");
  AppliquerHauteurOnglet();
}

TKVPageControl::~TKVPageControl() { CommencerDestruction(); }

std::int32_t TKVPageControl::HauteurOnglet() const { return ScaleToGivenDPI(20, CurrentPPI()); }

void TKVPageControl::AppliquerHauteurOnglet()
{
  static_cast<TBarreOngletsFixes*>(tabBar())->SetHauteur(HauteurOnglet());
}

void TKVPageControl::showEvent(QShowEvent* AEvenement)
{
  // Done before the base shows the tabs, since the control's DPI may have changed since it was
  // built.
  AppliquerHauteurOnglet();
  QTabWidget::showEvent(AEvenement);
}

void TKVPageControl::changeEvent(QEvent* AEvenement)
{
  QTabWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::ScreenChangeInternal || AEvenement->type() == QEvent::FontChange) AppliquerHauteurOnglet();
}

// ---------------------------------------------------------------------------------------
// TKVScrollBox

TKVScrollBox::TKVScrollBox(QWidget* AParent) : QScrollArea(AParent), TKVControle(this), FContenu(new QWidget)
{
  AppliquerStyleHook(this, "TKVScrollBox");
  setFrameShape(QFrame::NoFrame);
  // Out of the Tab chain, as its controls are in it: a stop on the box itself would show
  // nothing moving on the screen. The wheel scrolls it without the focus.
  setFocusPolicy(Qt::NoFocus);
  // AjusterBarres sizes the content itself; a resizable widget would be resized by Qt as well.
  setWidgetResizable(false);
  setWidget(FContenu);
  // Must follow setWidget, which turns the content's own background on. The viewport's fill then
  // shows through.
  FContenu->setAutoFillBackground(false);
  FContenu->installEventFilter(this);
  SetParentBackground(false);
  SetColor(CouleurFondNeutre());
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Window);
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int AAction) { SurAction(false, AAction); });
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int AAction) { SurAction(true, AAction); });
}

TKVScrollBox::~TKVScrollBox() { CommencerDestruction(); }

void TKVScrollBox::AjusterBarres()
{
  // Changing the bar policies below resizes the viewport, which comes back here through
  // resizeEvent.
  if (FEnAjustement) return;
  FEnAjustement = true;
  // The content is as large as its controls' extent, and at least the view.
  QRect etendue;
  // isHidden tells of controls hidden on purpose, so those of a box not shown yet still count in
  // the extent.
  for (QObject* o : FContenu->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden()) etendue |= w->geometry();
  // An empty QRect has its right and bottom at -1, so a box without visible controls gives 0 by 0
  // and needs no bars.
  const int largeur = std::max(0, etendue.right() + 1), hauteur = std::max(0, etendue.bottom() + 1);
  const QSize vue = VuePour(QSize(largeur, hauteur));
  setHorizontalScrollBarPolicy(vue.width() < largeur ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(vue.height() < hauteur ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // Never smaller than the view, so the content fills it even when its controls take less room.
  FContenu->resize(std::max(largeur, vue.width()), std::max(hauteur, vue.height()));
  FEnAjustement = false;
}

QSize TKVScrollBox::VuePour(const QSize& AContenu) const
{
  // Qt's maximum leaves out the bars set always on: with them counted again the answer
  // does not depend on the bars of the previous content.
  QSize interieur = maximumViewportSize();
  const int h = horizontalScrollBar()->sizeHint().height(), v = verticalScrollBar()->sizeHint().width();
  if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) interieur.rheight() += h;
  if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) interieur.rwidth() += v;
  const bool barreH = interieur.width() < AContenu.width();
  const bool barreV = interieur.height() - (barreH ? h : 0) < AContenu.height();
  // One bar can make the other necessary. With an inside of 200 by 100, bars 16 thick and a
  // content of 190 by 150, the width fits at first; the vertical bar leaves 184, less than 190, so
  // the horizontal one is needed too and the view is 184 by 84.
  const bool barreH2 = barreH || interieur.width() - (barreV ? v : 0) < AContenu.width();
  return {interieur.width() - (barreV ? v : 0), interieur.height() - (barreH2 ? h : 0)};
}

bool TKVScrollBox::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FContenu)
    switch (AEvenement->type())
    {
      case QEvent::ChildAdded:
        // Watched from now on, so that its later moves, resizes and hiding measure the extent
        // again. The filter is not taken off on removal; the parent test below ignores a control
        // that has moved elsewhere.
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(AEvenement)->child())) w->installEventFilter(this);
        [[fallthrough]];
      case QEvent::ChildRemoved:
      case QEvent::LayoutRequest: AjusterBarres(); break;
      default: break;
    }
  else if (AObjet->parent() == FContenu &&
           (AEvenement->type() == QEvent::Move || AEvenement->type() == QEvent::Resize ||
            AEvenement->type() == QEvent::Show || AEvenement->type() == QEvent::Hide))
    AjusterBarres();
  // The base must still see these events: it updates the ranges of the bars when the content is
  // resized.
  return QScrollArea::eventFilter(AObjet, AEvenement);
}

void TKVScrollBox::resizeEvent(QResizeEvent* AEvenement)
{
  QScrollArea::resizeEvent(AEvenement);
  AjusterBarres();
  // A new resize restarts the timer, so a series of them ends in a single PostResize.
  if (!EnEtat(csLoading)) DemarrerMinuterie(MINUTERIE_APRES_TAILLE, 1);
}

void TKVScrollBox::showEvent(QShowEvent* AEvenement)
{
  QScrollArea::showEvent(AEvenement);
  AjusterBarres();
  // A resize still waiting is reported at once on show rather than by the timer.
  if (MinuterieActive(MINUTERIE_APRES_TAILLE)) PostResize();
}

void TKVScrollBox::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant == MINUTERIE_APRES_TAILLE) PostResize();
}

void TKVScrollBox::PostResize()
{
  // Stopped before the handler runs: the timer would otherwise repeat, and a resize made by the
  // handler must be able to start it anew.
  ArreterMinuterie(MINUTERIE_APRES_TAILLE);
  if (FOnPostResize) FOnPostResize(this);
}

void TKVScrollBox::SurAction(bool AVerticale, int AAction)
{
  const TScrollEvent& evenement = AVerticale ? FOnVScroll : FOnHScroll;
  if (!evenement) return;
  QScrollBar* barre = AVerticale ? verticalScrollBar() : horizontalScrollBar();
  // actionTriggered comes when the slider position is already the new one but the value is not, so
  // a position changed by the handler takes effect before the content scrolls.
  std::int32_t position = barre->sliderPosition();
  evenement(this, CodeDefilement(AAction), position);
  // The handler may move the bar elsewhere.
  if (position != barre->sliderPosition()) barre->setSliderPosition(position);
}

void TKVScrollBox::wheelEvent(QWheelEvent* AEvenement)
{
  QScrollBar* barre = verticalScrollBar();
  const int delta = AEvenement->angleDelta().y();
  // A purely horizontal turn has a vertical delta of 0 and is left to Qt, as is the wheel when
  // FMoletteDefileBoite is off.
  if (!FMoletteDefileBoite || delta == 0)
  {
    QScrollArea::wheelEvent(AEvenement);
    return;
  }
  // 120 per turn, down or up, when the bar is there.
  if (barre->isVisible()) barre->setValue(barre->value() + (delta > 0 ? -120 : 120));
  // Accepted even without a bar, so the wheel does not go on to scroll a container around this
  // box.
  AEvenement->accept();
}

// ---------------------------------------------------------------------------------------
// TKVListBox

TKVListBox::TKVListBox(QWidget* AParent) : QListWidget(AParent), TKVControle(this)
{
  AppliquerStyleHook(this, "TKVListBox");
  PreparerControleSkin(this, seBorder);
  // This is a reference to the control's own font. AppliquerFont must follow the change: it ends
  // the following of the parent's font, which would otherwise overwrite this one at the next
  // Font() call.
  TFont& police = Font();
  InitialiserPoliceGras(&police, CouleurTexte(true));
  AppliquerFont();
  // Read after AppliquerFont, which changes the palette too; an earlier copy would undo its text
  // colour.
  QPalette p = palette();
  p.setColor(QPalette::Base, EnQColor(CouleurFondEdition(false)));
  p.setColor(QPalette::Text, EnQColor(CouleurTexte(true)));
  setPalette(p);
}

TKVListBox::~TKVListBox() { CommencerDestruction(); }

bool TKVListBox::DonnerFocus() { return DonnerFocusSiPossible(this); }
