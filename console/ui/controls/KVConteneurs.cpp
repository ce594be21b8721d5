#include "console/ui/controls/KVConteneurs.h"

#include <QActionEvent>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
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
  QSize minimumTabSizeHint(int AIndex) const override
  {
    QSize t = QTabBar::minimumTabSizeHint(AIndex);
    if (FHauteur > 0) t.setHeight(FHauteur);
    return t;
  }

private:
  int FHauteur = 0;
};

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

void TKVToolBar::SetColor(TColor ACouleur) { TKVControle::SetColor(ACouleur); }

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

void TKVToolBar::actionEvent(QActionEvent* AEvenement)
{
  QToolBar::actionEvent(AEvenement);
  // The button Qt has just made for the action is painted by the bar.
  if (AEvenement->type() == QEvent::ActionAdded)
    if (QWidget* w = widgetForAction(AEvenement->action())) Suivre(w);
}

void TKVToolBar::Suivre(QWidget* AWidget)
{
  if (auto* b = qobject_cast<QToolButton*>(AWidget))
  {
    b->removeEventFilter(this);
    b->installEventFilter(this);
    b->setAttribute(Qt::WA_Hover);
    b->setAutoRaise(true);
  }
}

bool TKVToolBar::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AEvenement->type() == QEvent::Paint)
    if (auto* b = qobject_cast<QToolButton*>(AObjet); b && b->parentWidget() == this)
    {
      DessinerBouton(b);
      return true;
    }
  if (AEvenement->type() == QEvent::HoverEnter || AEvenement->type() == QEvent::HoverLeave)
    if (auto* b = qobject_cast<QToolButton*>(AObjet)) b->update();
  return QToolBar::eventFilter(AObjet, AEvenement);
}

void TKVToolBar::DessinerBouton(QToolButton* ABouton)
{
  TColor texte = clNone, fond = clNone;
  CouleursBouton(FCouleurs, FCouleurFond, FCouleurPolice, ABouton->underMouse(),
                 ABouton->isChecked() || ABouton->isDown(), ABouton->isEnabled(), texte, fond);
  QPainter p(ABouton);
  // From the button's left to its right edge, over the bar's height.
  const QRect r(0, 0, ABouton->width(), std::max(ABouton->height(), height()));
  p.fillRect(r, EnQColor(fond));
  p.setPen(EnQColor(texte));
  p.setFont(font());
  p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, ABouton->text());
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
  setWidgetResizable(false);
  setWidget(FContenu);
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
  if (FEnAjustement) return;
  FEnAjustement = true;
  // The content is as large as its controls' extent, and at least the view.
  QRect etendue;
  for (QObject* o : FContenu->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->isHidden()) etendue |= w->geometry();
  const int largeur = std::max(0, etendue.right() + 1), hauteur = std::max(0, etendue.bottom() + 1);
  const QSize vue = VuePour(QSize(largeur, hauteur));
  setHorizontalScrollBarPolicy(vue.width() < largeur ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(vue.height() < hauteur ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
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
  const bool barreH2 = barreH || interieur.width() - (barreV ? v : 0) < AContenu.width();
  return {interieur.width() - (barreV ? v : 0), interieur.height() - (barreH2 ? h : 0)};
}

bool TKVScrollBox::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FContenu)
    switch (AEvenement->type())
    {
      case QEvent::ChildAdded:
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
  return QScrollArea::eventFilter(AObjet, AEvenement);
}

void TKVScrollBox::resizeEvent(QResizeEvent* AEvenement)
{
  QScrollArea::resizeEvent(AEvenement);
  AjusterBarres();
  if (!EnEtat(csLoading)) DemarrerMinuterie(MINUTERIE_APRES_TAILLE, 1);
}

void TKVScrollBox::showEvent(QShowEvent* AEvenement)
{
  QScrollArea::showEvent(AEvenement);
  AjusterBarres();
  if (MinuterieActive(MINUTERIE_APRES_TAILLE)) PostResize();
}

void TKVScrollBox::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant == MINUTERIE_APRES_TAILLE) PostResize();
}

void TKVScrollBox::PostResize()
{
  ArreterMinuterie(MINUTERIE_APRES_TAILLE);
  if (FOnPostResize) FOnPostResize(this);
}

void TKVScrollBox::SurAction(bool AVerticale, int AAction)
{
  const TScrollEvent& evenement = AVerticale ? FOnVScroll : FOnHScroll;
  if (!evenement) return;
  QScrollBar* barre = AVerticale ? verticalScrollBar() : horizontalScrollBar();
  std::int32_t position = barre->sliderPosition();
  evenement(this, CodeDefilement(AAction), position);
  // The handler may move the bar elsewhere.
  if (position != barre->sliderPosition()) barre->setSliderPosition(position);
}

void TKVScrollBox::wheelEvent(QWheelEvent* AEvenement)
{
  QScrollBar* barre = verticalScrollBar();
  const int delta = AEvenement->angleDelta().y();
  if (!FMoletteDefileBoite || delta == 0)
  {
    QScrollArea::wheelEvent(AEvenement);
    return;
  }
  // 120 per turn, down or up, when the bar is there.
  if (barre->isVisible()) barre->setValue(barre->value() + (delta > 0 ? -120 : 120));
  AEvenement->accept();
}

// ---------------------------------------------------------------------------------------
// TKVListBox

TKVListBox::TKVListBox(QWidget* AParent) : QListWidget(AParent), TKVControle(this)
{
  AppliquerStyleHook(this, "TKVListBox");
  PreparerControleSkin(this, seBorder);
  TFont& police = Font();
  InitialiserPoliceGras(&police, CouleurTexte(true));
  AppliquerFont();
  QPalette p = palette();
  p.setColor(QPalette::Base, EnQColor(CouleurFondEdition(false)));
  p.setColor(QPalette::Text, EnQColor(CouleurTexte(true)));
  setPalette(p);
}

TKVListBox::~TKVListBox() { CommencerDestruction(); }

bool TKVListBox::DonnerFocus() { return DonnerFocusSiPossible(this); }
