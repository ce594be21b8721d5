/*
 * Shows a collection of display objects as a row or column of tabs, with a hover timer that opens
 * a tab's menu of sub-objects. The strip builds the tabs in SetCollection and MettreAJour and
 * keeps them in FOnglets from the last object to the first, so code that needs the shown order
 * walks that list backwards. Disposer has to run after a change of tabs, size or current object:
 * it picks the long or short captions, then sizes and places the tabs. A click or key goes through
 * Cliquer, which asks AutoriserActivation, activates the object and lets OngletActive repaint and
 * notify. A single timer object serves the strips, and a closing menu is freed later through a
 * message posted to its strip.
 */
#include "console/lists/composites/KVControleCollectionAffichage.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "console/framework/CollectionFabriqueAdresse.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/draw/KVVantorFont.h"
#include "console/ui/menus/GroupesOngletsAffichages.h"
#include "console/ui/panels/KVShowCaption.h"
#include "console/ui/skin/TypeJeuCouleur.h"
#include "framework/core/Chaines.h"
#include "framework/core/Dates.h"
#include "platform/gui/CouleursQt.h"
#include "platform/gui/Graphiques.h"

KV_CLASSE_IMPL(TGraphicTab)
KV_CLASSE_IMPL(TKVControleCollectionAffichage)

namespace
{
constexpr TColor FOND_NORMAL = CouleurHex(0xD9DBDC);
constexpr TColor SURVOL_PARAMETRES = CouleurHex(0xEDEDED);
constexpr TColor SEPARATEUR = CouleurHex(0xC5C5C5);
// Starts with a space because RemplirMenu appends it directly to the object's identifier.
const char* const OUBLI_DESCRIPTION = " Oubli de la description !";

// Other popups, such as a combo box's list, do not count: the active popup has to be a QMenu.
bool MenuVisible() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }

// One item per visible sub-object, recursively; an object with visible sub-objects opens a
// submenu and has no action of its own.
void RemplirMenu(QMenu* AMenu, TCollectionAffichage* ACollection, TGraphicTab* ATab)
{
  for (std::int32_t i = 0; i < ACollection->Nombre(); ++i)
  {
    TObjetAffichage* o = ACollection->Items(i);
    if (!o || !o->Visible()) continue;
    std::string libelle = o->Caption();
    if (libelle.empty()) libelle = o->Identifiant() + OUBLI_DESCRIPTION;
    TCollectionAffichage* enfants = o->CollectionEnfants();
    // An object whose children are all hidden falls through to a plain action, so no empty submenu
    // is made.
    if (enfants && enfants->NombreVisibles() > 0)
    {
      QMenu* sous = AMenu->addMenu(QString::fromStdString(libelle));
      RemplirMenu(sous, enfants, ATab);
      continue;
    }
    QAction* action = AMenu->addAction(QString::fromStdString(libelle));
    action->setEnabled(o->Actif());
    // The tab is the connection's context, so destroying the tab also disconnects the action. The
    // strip is fetched before Activer runs, because the activation may free the tab. Permission is
    // asked for the tab's own object, not for the chosen sub-object.
    QObject::connect(action, &QAction::triggered, ATab, [ATab, o] {
      TKVControleCollectionAffichage* strip = ATab->Strip();
      if (!strip->AutoriserActivation(ATab)) return;
      if (Activer(o, true, ACTIVATION_PAR_UTILISATEUR)) strip->MettreAJour(true);
    });
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Hover timer

TUTabTimer& TUTabTimer::Instance()
{
  static TUTabTimer minuterie;
  return minuterie;
}

bool TUTabTimer::Actif() const { return FOnglet && FOnglet->Strip()->MinuterieActive(TKVControleCollectionAffichage::MINUTERIE_SURVOL); }

void TUTabTimer::Demarrer(TGraphicTab* ATab)
{
  // Has to come before FOnglet changes: Arreter reaches the running timer through the former tab's
  // strip, which may not be the new tab's strip.
  Arreter();
  FOnglet = ATab;
  FCompteur = 0;
  if (ATab) ATab->Strip()->DemarrerSurvol();
}

void TUTabTimer::Arreter()
{
  if (FOnglet) FOnglet->Strip()->ArreterSurvol();
  FCompteur = 0;
}

// The time noted here lets Tic open a neighbouring tab's menu without the full delay.
void TUTabTimer::NoterFermeture() { FDerniereFermeture = TickCountActuel(); }

// Runs at each tick of the strip's timer. While a menu is up it only decides whether that menu
// stays; otherwise it ends the hover when the pointer has left the tab, or counts up to the
// opening of the menu.
void TUTabTimer::Tic()
{
  TGraphicTab* tab = FOnglet;
  if (!tab || QGuiApplication::applicationState() != Qt::ApplicationActive)
  {
    Arreter();
    return;
  }
  if (tab->Presse() || tab->EnEtat(csDestroying)) return;
  const QPoint curseur = QCursor::pos();
  const bool dansOnglet = tab->rect().contains(tab->mapFromGlobal(curseur));
  if (MenuVisible())
  {
    TKVControleCollectionAffichage* strip = tab->Strip();
    // The menu stays while the pointer is on its tab or in the tab's ZoneMenu; only elsewhere is
    // the widget under the pointer looked up.
    if ((strip->rect().contains(strip->mapFromGlobal(curseur)) && dansOnglet) || tab->ZoneMenu(curseur)) return;
    QWidget* sous = QApplication::widgetAt(curseur);
    bool surMenu = false;
    // The widget under the pointer may be a child of a menu, so its parents are searched too. A
    // submenu counts, being a QMenu itself.
    for (QWidget* w = sous; w; w = w->parentWidget())
      if (qobject_cast<QMenu*>(w)) surMenu = true;
    if (!surMenu)
      if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
      {
        // What the Escape key does to a menu.
        QKeyEvent appui(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(menu, &appui);
        // Still valid after the key: MenuFerme hands the menu to a posted message instead of
        // deleting it while it closes.
        if (menu->isVisible()) menu->close();
      }
    return;
  }
  if (!dansOnglet)
  {
    // Makes up for the leave event that leaveEvent ignores while a menu is up.
    tab->Quitter();
    return;
  }
  // From one tab's menu to the next: at once.
  if (FDerniereFermeture != 0 && TickCountActuel() - FDerniereFermeture < DELAI_MS)
  {
    tab->OuvrirMenu(curseur);
    return;
  }
  // The count only grows on ticks with the pointer on the tab and no menu up; Demarrer and Arreter
  // put it back to zero.
  FCompteur += INTERVALLE_MS;
  if (FCompteur >= DELAI_MS) tab->OuvrirMenu(curseur);
}

// ---------------------------------------------------------------------------------------
// Tab

TGraphicTab::TGraphicTab(TKVControleCollectionAffichage* AStrip, TObjetAffichage* AObjet)
    : QWidget(AStrip), TKVControle(this), FStrip(AStrip), FObjet(AObjet)
{
  // Qt does not erase the background, so paintEvent must fill the whole tab; each of the three
  // background methods does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // The Tab key gives focus, a mouse click does not.
  setFocusPolicy(Qt::TabFocus);
  InstallerAccessibilite(this);
  // An object without a pictogram gets a text tab; the others show the pictogram alone and have no
  // hover menu.
  FTexte = AObjet->Pictogramme().FCodeChar == 0 && AObjet->Pictogramme().FVantorString.empty();
  setToolTip(QString::fromStdString(AObjet->Hint()));
  setEnabled(AObjet->Actif() && AStrip->EstActif());
  if (AStrip->Orientation() == OGT_Horizontal)
    resize(width(), AStrip->height());
  else
    resize(AStrip->width(), height());
  SetParentFont(false);
  Font().SetName("Tahoma");
  Font().SetSize(10);
  MajLibelle();
  // A child widget made after its parent was shown stays hidden until it is shown itself.
  show();
}

TGraphicTab::~TGraphicTab()
{
  CommencerDestruction();
  if (TUTabTimer::Instance().Onglet() == this) TUTabTimer::Instance().Arreter();
  delete FMenu;
}

// An explicit text wins; otherwise the second caption is used only in mode 1 and when it is not
// empty. Only the size along the strip changes here: the other dimension is kept, so Disposer sets
// it first.
void TGraphicTab::MajLibelle(const std::string* ATexte)
{
  if (ATexte)
    FLibelle = *ATexte;
  else if (FStrip->ModeLibelle() == 0 || FObjet->Caption2().empty())
    FLibelle = FObjet->Caption();
  else
    FLibelle = FObjet->Caption2();
  const std::int32_t mode = FStrip->ModeLibelle();
  if (FStrip->Orientation() == OGT_Horizontal)
    resize(FTexte ? std::max(40, GetLargeur(mode)) : height(), height());
  else
    resize(width(), std::max(40, GetLargeur(mode)));
}

// Length the tab wants along the strip for caption mode AMode, whatever the current mode; Disposer
// compares modes with it before choosing. A pictogram tab returns its height, which makes it
// square in a horizontal strip.
std::int32_t TGraphicTab::GetLargeur(std::int32_t AMode)
{
  if (!FTexte) return height();
  TCanvas canvas(TSansSupport{CurrentPPI()});
  canvas.Font() = Font();
  canvas.Font().SetPixelsPerInch(CurrentPPI());
  // Measured in bold, the style of the current tab, so that a tab does not change length when it
  // becomes current.
  canvas.Font().SetStyle(fsBold);
  const std::string& texte = AMode == 0 || FObjet->Caption2().empty() ? FObjet->Caption() : FObjet->Caption2();
  // With a scaled margin of 6, a text of 100 pixels gives 112, and one of 20 gives 32, raised to
  // 40.
  return std::max(40, canvas.TextWidth(texte) + 2 * ScaleToDPI(6));
}

TRect TGraphicTab::GetRectTexte(TCanvas& ACanvas)
{
  const std::int32_t marge = ScaleToDPI(6);
  const TSize t = ACanvas.TextExtent(FLibelle);
  const std::int32_t haut = (height() - t.cy) / 2;
  // The width is capped at the tab's because Disposer may have shrunk it below its text. With a
  // height of 30 and a text 16 high, the rectangle runs from 7 to 23.
  return Rect(0, haut, std::min(t.cx + 2 * marge, width()), haut + t.cy);
}

// The work group's own colour is used only outside lookParam; an object that is not a
// TGroupeDeTravail falls back to the grey.
TColor TGraphicTab::CouleurSurvol() const
{
  if (FStrip->Look() == lookParam) return SURVOL_PARAMETRES;
  if (auto* groupe = dynamic_cast<TGroupeDeTravail*>(FObjet)) return groupe->GetJeuxCouleurs().CouleurMoyen;
  return SURVOL_PARAMETRES;
}

void TGraphicTab::DessinerFondActif(TCanvas& ACanvas)
{
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = FObjet->CouleurActiveAffichage();
  ACanvas.FillRect(Rect(0, 0, width(), height()));
}

void TGraphicTab::DessinerFondSurvol(TCanvas& ACanvas)
{
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = CouleurSurvol();
  ACanvas.FillRect(Rect(0, 0, width(), height()));
}

void TGraphicTab::DessinerFondNormal(TCanvas& ACanvas)
{
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = FOND_NORMAL;
  ACanvas.FillRect(Rect(0, 0, width(), height()));
}

void TGraphicTab::DessinerSeparateur(TCanvas& ACanvas)
{
  TCollectionAffichage* c = FObjet->Collection();
  if (!c) return;
  const std::int32_t index = c->IndexOf(FObjet);
  if (index == 0) return;
  // None right after the current object either.
  if (TObjetAffichage* courant = c->ObjetAffichageCourant(); courant && c->IndexOf(courant) == index - 1) return;
  const std::int32_t h = height();
  ACanvas.Brush().Style = bsSolid;
  ACanvas.Brush().Color = SEPARATEUR;
  // One pixel wide on the left edge, half the tab's height and centred: a height of 30 gives 7 to
  // 22.
  ACanvas.FillRect(Rect(0, (h - h / 2) / 2, 1, (h - h / 2) / 2 + h / 2));
}

// The colour set here also serves the pictogram and the focus frame, so it has to run before them.
// Disabled is tested first and therefore wins over current.
void TGraphicTab::PreparerPolice(TCanvas& ACanvas)
{
  ACanvas.Font() = Font();
  ACanvas.Font().SetPixelsPerInch(CurrentPPI());
  ACanvas.Font().SetStyle(0);
  if (!isEnabled())
    ACanvas.Font().SetColor(CouleurTexte(false));
  else if (FObjet->EstCourant())
  {
    ACanvas.Font().SetStyle(fsBold);
    ACanvas.Font().SetColor(CouleurHex(0xFFFFFF));
  }
  else
    ACanvas.Font().SetColor(clBlack);
}

void TGraphicTab::DessinerTexte(TCanvas& ACanvas)
{
  ACanvas.Brush().Style = bsClear;
  DrawTextInRectEx(ACanvas, GetRectTexte(ACanvas), FLibelle, 2, ACanvas.Font().Style(), DESSIN_LIGNE_SIMPLE, clNone);
}

void TGraphicTab::paintEvent(QPaintEvent*)
{
  TCanvas canvas(this);
  // Current is tested before hovered, so hovering never changes the current tab's look; Entrer and
  // Quitter skip its repaint for that reason.
  if (FObjet->EstCourant())
    DessinerFondActif(canvas);
  else if (FChaud)
    DessinerFondSurvol(canvas);
  else
  {
    DessinerFondNormal(canvas);
    DessinerSeparateur(canvas);
  }
  PreparerPolice(canvas);
  if (FTexte)
    DessinerTexte(canvas);
  else
  {
    // The pictogram's square takes three fifths of the width: a 30 by 30 tab gives a side of 18,
    // from 6 to 24.
    const std::int32_t cote = width() * 3 / 5;
    const TRect carre = Rect((width() - cote) / 2, (height() - cote) / 2, (width() - cote) / 2 + cote,
                             (height() - cote) / 2 + cote);
    TypeInfoChar info = FObjet->Pictogramme();
    info.FontColor = canvas.Font().Color();
    DrawVantorFontChar(canvas, carre, info, 2, 1, clNone);
  }
  if (hasFocus()) DessinerFocus(canvas);
}

void TGraphicTab::DessinerFocus(TCanvas& ACanvas)
{
  QPainter& p = ACanvas.Peintre();
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(EnQColor(ACanvas.Font().Color()), 1, Qt::DotLine));
  p.setBrush(Qt::NoBrush);
  const int m = ScaleToDPI(2);
  // The extra 1 makes up for the one-pixel pen, which draws past the rectangle's right and bottom.
  // With m at 2 and a width of 30, the lines fall on columns 2 and 27, leaving 2 pixels free on
  // each side.
  p.drawRect(rect().adjusted(m, m, -m - 1, -m - 1));
  p.restore();
}

QAccessible::State TGraphicTab::EtatAccessible() const
{
  QAccessible::State s;
  s.selectable = true;
  s.selected = FObjet->EstCourant();
  return s;
}

void TGraphicTab::keyPressEvent(QKeyEvent* AEvenement)
{
  switch (AEvenement->key())
  {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The current tab too: its screen is built anew, as by a click.
      Cliquer();
      return;
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Right:
    {
      const bool suivant = AEvenement->key() == Qt::Key_Down || AEvenement->key() == Qt::Key_Right;
      // The arrows move the focus without activating; Space or Enter does that. All four work in
      // either orientation, and the key is consumed even when there is no other enabled tab.
      if (TGraphicTab* t = FStrip->OngletVoisin(this, suivant)) t->setFocus(Qt::TabFocusReason);
      return;
    }
    default:
      QWidget::keyPressEvent(AEvenement);
  }
}

void TGraphicTab::focusInEvent(QFocusEvent* AEvenement)
{
  QWidget::focusInEvent(AEvenement);
  update();
}

void TGraphicTab::focusOutEvent(QFocusEvent* AEvenement)
{
  QWidget::focusOutEvent(AEvenement);
  update();
}

void TGraphicTab::Entrer()
{
  if (!isEnabled() || !FStrip->isEnabled()) return;
  FChaud = true;
  FStrip->PageEnter(this);
  if (!FObjet->EstCourant()) update();
  // Pictogram tabs start no timer, since OuvrirMenu refuses them.
  if (FTexte) TUTabTimer::Instance().Demarrer(this);
}

// May be called more than once for the same hover, by leaveEvent, Tic or MenuFerme: the FChaud
// test makes PageLeave fire once for each Entrer.
void TGraphicTab::Quitter()
{
  TUTabTimer& minuterie = TUTabTimer::Instance();
  if (minuterie.Onglet() == this) minuterie.Arreter();
  if (!FChaud) return;
  FChaud = false;
  FStrip->PageLeave(this);
  if (!FObjet->EstCourant()) update();
}

void TGraphicTab::enterEvent(QEnterEvent* AEvenement)
{
  QWidget::enterEvent(AEvenement);
  Entrer();
}

void TGraphicTab::leaveEvent(QEvent* AEvenement)
{
  QWidget::leaveEvent(AEvenement);
  // While a menu is up the pointer is on it: the timer decides.
  if (!isEnabled() || MenuVisible()) return;
  Quitter();
}

void TGraphicTab::mousePressEvent(QMouseEvent* AEvenement)
{
  if (AEvenement->button() == Qt::LeftButton) FPresse = true;
  QWidget::mousePressEvent(AEvenement);
}

void TGraphicTab::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  const bool presse = FPresse;
  // Cleared before the click is handled and for whichever button is released, so a press never
  // carries over to a later release.
  FPresse = false;
  // Counted only when pressed on this very tab.
  if (AEvenement->button() == Qt::LeftButton && presse && rect().contains(AEvenement->position().toPoint())) Cliquer();
}

// Shared by the mouse and the keyboard. The checks come first, so a refused click leaves the hover
// timer running; an accepted one stops it, or the menu could open over the new screen.
void TGraphicTab::Cliquer()
{
  if (!isEnabled() || !FStrip->isEnabled()) return;
  if (FObjet->EstCourant() && !AccepteReclic()) return;
  if (!FStrip->AutoriserActivation(this)) return;
  TUTabTimer::Instance().Arreter();
  TObjetAffichage* objet = FObjet;
  TKVControleCollectionAffichage* strip = FStrip;
  // While the strip holds this mark, LibererOnglet hides this tab and defers its deletion, so a
  // rebuild during Activer does not destroy the object whose method is running.
  strip->SetOngletEnClic(this);
  const bool active = Activer(objet, false, ACTIVATION_PAR_UTILISATEUR);
  strip->SetOngletEnClic(nullptr);
  if (!active) return;
  // The activation may have rebuilt the strip (a login changing the server's state): the
  // object's tab of now carries the change of screen.
  if (TGraphicTab* t = strip->GetOngletDeObjet(objet)) strip->OngletActive(t, false);
}

void TGraphicTab::contextMenuEvent(QContextMenuEvent* AEvenement)
{
  OuvrirMenu(AEvenement->globalPos());
  AEvenement->accept();
}

QMenu* TGraphicTab::CreerMenu()
{
  TCollectionAffichage* enfants = FObjet->CollectionEnfants();
  auto* menu = new QMenu(this);
  try
  {
    menu->setObjectName(QString::fromStdString(FObjet->Identifiant()));
    SetColor(FObjet->CouleurFondAffichage());
    if (enfants) RemplirMenu(menu, enfants, this);
    return menu;
  }
  catch (...)
  {
    // A menu that fails to build shows nothing; the hover ends.
    delete menu;
    TUTabTimer::Instance().Arreter();
    return nullptr;
  }
}

// APoint is in screen coordinates and only has to lie on the tab: the menu itself opens under the
// tab's lower left corner.
void TGraphicTab::OuvrirMenu(const QPoint& APoint)
{
  if (!FTexte || !rect().contains(mapFromGlobal(APoint))) return;
  delete FMenu;
  FMenu = CreerMenu();
  if (!FMenu) return;
  QObject::connect(FMenu, &QMenu::aboutToHide, this, [this] { MenuFerme(); });
  // popup returns at once, unlike exec, so the timer keeps ticking and Tic can watch the pointer
  // while the menu is up.
  FMenu->popup(mapToGlobal(QPoint(0, height())));
}

void TGraphicTab::MenuFerme()
{
  TUTabTimer& minuterie = TUTabTimer::Instance();
  // Without this stop the menu would open again while the pointer rests on the tab; a new hover
  // has to start the timer.
  if (minuterie.Onglet() == this) minuterie.Arreter();
  minuterie.NoterFermeture();
  if (!rect().contains(mapFromGlobal(QCursor::pos()))) Quitter();
  // Freed later: the menu is still running its own closing.
  QMenu* menu = std::exchange(FMenu, nullptr);
  if (menu) FStrip->PosterMessage(TKVControleCollectionAffichage::MSG_LIBERER_MENU, reinterpret_cast<std::intptr_t>(menu));
}

// ---------------------------------------------------------------------------------------
// Strip

TKVControleCollectionAffichage::TKVControleCollectionAffichage(QWidget* AOwner) : QWidget(AOwner), TKVControle(this)
{
  SetParentFont(false);
  SetStyleElements(0);
  SetParentBackground(false);
  SetParentColor(false);
  SetColor(CouleurFondSecondaire());
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(width(), 30);
}

TKVControleCollectionAffichage::~TKVControleCollectionAffichage()
{
  CommencerDestruction();
  // Done while the strip is still whole: stopping the hover timer calls back into it.
  ViderOnglets();
}

void TKVControleCollectionAffichage::SetLook(TypeLook ALook)
{
  FLook = ALook;
  Disposer();
  update();
}

void TKVControleCollectionAffichage::SetAlignment(TLeftRight AAlignment)
{
  FAlignment = AAlignment;
  Disposer();
}

void TKVControleCollectionAffichage::SetOrientation(TOrientationGraphicTab AOrientation)
{
  FOrientation = AOrientation;
  Disposer();
}

TGraphicTab* TKVControleCollectionAffichage::CreerOnglet(TObjetAffichage* AObjet)
{
  // A factory, when set, can supply a derived tab; the strip frees the result like its own tabs.
  return FFabrique ? FFabrique(this, AObjet) : new TGraphicTab(this, AObjet);
}

void TKVControleCollectionAffichage::ViderOnglets()
{
  TUTabTimer& minuterie = TUTabTimer::Instance();
  for (TGraphicTab* t : FOnglets)
    if (minuterie.Onglet() == t) minuterie.Arreter();
  for (TGraphicTab* t : FOnglets) LibererOnglet(t);
  FOnglets.clear();
}

// The tab being clicked is still on the call stack, so it is only hidden now and deleted once
// control is back in the event loop. The others go at once.
void TKVControleCollectionAffichage::LibererOnglet(TGraphicTab* ATab)
{
  if (ATab != FOngletEnClic)
  {
    delete ATab;
    return;
  }
  FOngletEnClic = nullptr;
  ATab->hide();
  ATab->deleteLater();
}

void TKVControleCollectionAffichage::SetCollection(TCollectionAffichage* ACollection)
{
  TUTabTimer::Instance().Arreter();
  ViderOnglets();
  FCollection = ACollection;
  if (!FCollection) return;
  TObjetAffichage* courant = FCollection->ObjetAffichageCourant();
  // True when an enabled strip has no current object that is both visible and active; the loop
  // then picks one.
  const bool besoin = EstActif() && (!courant || !courant->Visible() || !courant->Actif());
  TGraphicTab* ongletCourant = nullptr;
  for (std::int32_t i = FCollection->Nombre() - 1; i >= 0; --i)
  {
    TObjetAffichage* o = FCollection->Items(i);
    if (!o->Visible()) continue;
    TGraphicTab* t = CreerOnglet(o);
    // The loop runs from the end, so the first tab made, that of the last visible object, supplies
    // the new current object. For objects A, B, C, that is C, and FOnglets ends as C, B, A.
    if (besoin && FOnglets.empty()) FCollection->SetObjetAffichageCourant(o);
    FOnglets.push_back(t);
    if (o == FCollection->ObjetAffichageCourant()) ongletCourant = t;
  }
  Disposer();
  // Reports the page to FOnPageActivate without asking AutoriserActivation, since nobody clicked.
  if (ongletCourant && EstActif()) OngletActive(ongletCourant, true);
}

// With FOnglets holding C, B, A, the first loop links A to B, then B to C; the second raises A, B,
// C, which leaves the children in that order.
void TKVControleCollectionAffichage::OrdonnerTabulation()
{
  // Made from the last, the tabs would be walked from the bottom (or the right): Tab and a
  // screen reader go through them in the order shown.
  for (std::size_t i = FOnglets.size(); i-- > 1;) QWidget::setTabOrder(FOnglets[i], FOnglets[i - 1]);
  // A screen reader lists a widget's children in their order: the tabs in that order too
  // (raised in turn, the first shown first; they never overlap).
  for (std::size_t i = FOnglets.size(); i-- > 0;) FOnglets[i]->raise();
}

void TKVControleCollectionAffichage::Disposer()
{
  if (EnEtat(csDesigning) || FOnglets.empty()) return;
  OrdonnerTabulation();
  const bool horizontal = FOrientation == OGT_Horizontal;
  const std::int32_t disponible = horizontal ? width() : height();
  std::int32_t somme = 0;
  for (TGraphicTab* t : FOnglets) somme += t->GetLargeur(0);
  // The full captions need room to spare: a sum equal to the available length already switches to
  // mode 1. The mode is stored before the tabs are sized, because MajLibelle reads it.
  const std::int32_t mode = somme < disponible ? 0 : 1;
  const bool changement = mode != FModeLibelle;
  FModeLibelle = mode;
  // In collection order: the list holds them from the last.
  std::vector<TGraphicTab*> ordre(FOnglets.rbegin(), FOnglets.rend());
  if (horizontal)
  {
    std::int32_t total = 0, courant = 0;
    for (TGraphicTab* t : ordre)
    {
      // The height comes first, because a pictogram tab takes its width from it in MajLibelle.
      t->resize(t->width(), height());
      t->MajLibelle();
      total += t->width();
      if (t->ObjetAffichage()->EstCourant()) courant = t->width();
    }
    if (total > width())
    {
      // The current tab keeps its width and the others share the rest in proportion. In a strip of
      // 300 with a current tab of 150 and two of 100, the factor is 150 / 200 = 0.75, so they
      // become 75 each. The factor 1.0 avoids a division by zero when there is nothing else to
      // shrink.
      const double facteur = total - courant < 1 ? 1.0 : static_cast<double>(width() - courant) / (total - courant);
      for (TGraphicTab* t : ordre)
        if (!t->ObjetAffichage()->EstCourant()) t->resize(static_cast<std::int32_t>(t->width() * facteur), height());
    }
    if (FAlignment == taRightJustify)
    {
      std::int32_t x = width();
      // FOnglets already runs from the last tab, so it is laid from the right edge: in a strip of
      // 300, a last tab of 80 goes to 220 and one of 100 before it to 120.
      for (TGraphicTab* t : FOnglets)
      {
        x -= t->width();
        t->move(x, 0);
      }
    }
    else
    {
      std::int32_t x = 0;
      for (TGraphicTab* t : ordre)
      {
        t->move(x, 0);
        x += t->width();
      }
    }
  }
  else
  {
    // Alignment and shrinking do not apply vertically: tabs that need more than the height run
    // past the bottom. LongueurMinimale gives the height to provide.
    std::int32_t y = 0;
    for (TGraphicTab* t : ordre)
    {
      t->resize(width(), t->height());
      t->MajLibelle();
      t->move(0, y);
      y += t->height();
    }
  }
  if (changement) SurChangementModeLibelle();
}

std::int32_t TKVControleCollectionAffichage::LongueurMinimale()
{
  // Zero because horizontal tabs can shrink. Vertically, each tab counts its shorter caption but
  // at least 40: lengths of 120 and 70 count as 70.
  if (FOrientation == OGT_Horizontal) return 0;
  std::int32_t somme = 0;
  for (TGraphicTab* t : FOnglets) somme += std::max(40, std::min(t->GetLargeur(0), t->GetLargeur(1)));
  return somme;
}

bool TKVControleCollectionAffichage::AutoriserActivation(TGraphicTab* ATab)
{
  // Without a handler the activation is allowed.
  bool activer = true;
  if (FOnQueryPageActivate) FOnQueryPageActivate(this, ATab->ObjetAffichage(), activer);
  return activer;
}

void TKVControleCollectionAffichage::OngletActive(TGraphicTab* ATab, bool)
{
  update();
  // All tabs are repainted because the former current tab loses its fill and the separators depend
  // on which object is current.
  for (TGraphicTab* t : FOnglets) t->update();
  if (FOnPageActivate) FOnPageActivate(this, ATab->ObjetAffichage());
}

void TKVControleCollectionAffichage::PageEnter(TGraphicTab* ATab)
{
  if (FOnPageEnter) FOnPageEnter(this, ATab->ObjetAffichage());
}

void TKVControleCollectionAffichage::PageLeave(TGraphicTab* ATab)
{
  if (FOnPageLeave) FOnPageLeave(this, ATab->ObjetAffichage());
}

TGraphicTab* TKVControleCollectionAffichage::GetOngletDeObjet(const TObjetAffichage* AObjet) const
{
  for (TGraphicTab* t : FOnglets)
    if (t->ObjetAffichage() == AObjet) return t;
  return nullptr;
}

TGraphicTab* TKVControleCollectionAffichage::OngletVoisin(const TGraphicTab* ATab, bool ASuivant) const
{
  // In the order shown, the list holding them from the last; disabled tabs are passed over.
  std::vector<TGraphicTab*> ordre(FOnglets.rbegin(), FOnglets.rend());
  const auto it = std::find(ordre.begin(), ordre.end(), ATab);
  if (it == ordre.end() || ordre.empty()) return nullptr;
  const auto n = static_cast<std::ptrdiff_t>(ordre.size());
  std::ptrdiff_t i = it - ordre.begin();
  for (std::ptrdiff_t pas = 1; pas < n; ++pas)
  {
    // Adding n - 1 steps back without a negative remainder: with 4 tabs, from 0 it gives 3. The
    // walk wraps round and stops after n - 1 steps, so ATab itself is never returned.
    i = (i + (ASuivant ? 1 : n - 1)) % n;
    if (ordre[static_cast<std::size_t>(i)]->isEnabled()) return ordre[static_cast<std::size_t>(i)];
  }
  return nullptr;
}

TGraphicTab* TKVControleCollectionAffichage::GetOngletParID(const std::string& AID) const
{
  for (TGraphicTab* t : FOnglets)
    if (MajusculesLocale(t->ObjetAffichage()->Identifiant()) == MajusculesLocale(AID)) return t;
  return nullptr;
}

// The first part of the address picks the tab, the following ones go down through the sub-objects.
// Null means that nothing was reached or activated, including when the tab's object is already
// current and AForcer is false. Unlike Cliquer, it does not call AutoriserActivation.
TGraphicTab* TKVControleCollectionAffichage::AllerA(const std::string& AAdresse, bool AForcer)
{
  const auto parties = TFabriqueurAdresseCollection::SplitAdresse(AAdresse);
  if (!parties || parties->empty()) return nullptr;
  TGraphicTab* resultat = GetOngletParID((*parties)[0]);
  if (!resultat) return nullptr;
  TObjetAffichage* atteint = resultat->ObjetAffichage();
  if (atteint->EstCourant() && !AForcer) return nullptr;
  for (std::size_t i = 1; i < parties->size(); ++i)
  {
    TCollectionAffichage* enfants = atteint->CollectionEnfants();
    // Deeper than the objects go: the walk stops there.
    if (!enfants) break;
    TObjetAffichage* suivant = enfants->GetItemFromID((*parties)[i]);
    // An unknown identifier does not end the walk: the child collection's current object takes its
    // place, and the next part is looked up below it.
    if (!suivant) suivant = enfants->ObjetAffichageCourant();
    if (!suivant) break;
    atteint = suivant;
  }
  const bool ok = atteint->EstCourant() ? Activer(atteint, false, 0) : Activer(atteint, true, 0);
  if (!ok) return nullptr;
  Disposer();
  OngletActive(resultat, true);
  return resultat;
}

void TKVControleCollectionAffichage::MettreAJour(bool ALibellesSeulement)
{
  if (!FCollection) return;
  // The full update keeps the tabs of objects still visible, makes the missing ones and frees the
  // rest, in the same last-to-first order as SetCollection. Labels only means the set of tabs is
  // left alone.
  if (!ALibellesSeulement)
  {
    std::vector<TGraphicTab*> nouveaux;
    for (std::int32_t i = FCollection->Nombre() - 1; i >= 0; --i)
    {
      TObjetAffichage* o = FCollection->Items(i);
      if (!o->Visible()) continue;
      TGraphicTab* t = GetOngletDeObjet(o);
      if (t)
        t->setEnabled(EstActif() && o->Actif());
      else
        t = CreerOnglet(o);
      nouveaux.push_back(t);
    }
    TUTabTimer& minuterie = TUTabTimer::Instance();
    for (TGraphicTab* t : FOnglets)
      if (std::find(nouveaux.begin(), nouveaux.end(), t) == nouveaux.end())
      {
        if (minuterie.Onglet() == t) minuterie.Arreter();
        LibererOnglet(t);
      }
    FOnglets = std::move(nouveaux);
  }
  if (TObjetAffichage* courant = FCollection->ObjetAffichageCourant())
    if (TGraphicTab* t = GetOngletDeObjet(courant))
    {
      Disposer();
      // Even an update of labels only raises FOnPageActivate for the current object; RemplirMenu's
      // actions rely on this to announce the new page.
      OngletActive(t, false);
    }
  // Also covers the case of no current tab, and lays the strip out again after the handler has
  // run.
  Disposer();
}

void TKVControleCollectionAffichage::paintEvent(QPaintEvent*)
{
  TCanvas canvas(this);
  canvas.Brush().Style = bsSolid;
  canvas.Brush().Color = CouleurFondNeutre();
  canvas.FillRect(Rect(0, 0, width(), height()));
}

void TKVControleCollectionAffichage::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  Disposer();
  update();
}

void TKVControleCollectionAffichage::changeEvent(QEvent* AEvenement)
{
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() != QEvent::EnabledChange) return;
  for (TGraphicTab* t : FOnglets) t->setEnabled(EstActif() && t->ObjetAffichage()->Actif());
  if (!EstActif())
  {
    // A disabled strip has no current object. Enabling it again does not choose one here;
    // SetCollection does when it is called on an enabled strip.
    if (FCollection) FCollection->SetObjetAffichageCourant(nullptr);
    TUTabTimer::Instance().Arreter();
  }
  Disposer();
}

void TKVControleCollectionAffichage::SurMinuterie(std::uint32_t AIdentifiant)
{
  // The ticks come from the strip's own timer, but the hover state lives in the shared object.
  if (AIdentifiant == MINUTERIE_SURVOL) TUTabTimer::Instance().Tic();
}

std::unique_ptr<TypeDicoDebug> TKVControleCollectionAffichage::GetInfosDebug()
{
  return FFournisseurInfosDebug ? FFournisseurInfosDebug->GetInfosDebug() : nullptr;
}

void TKVControleCollectionAffichage::SurMessage(std::uint32_t AMessage, std::intptr_t AParametre)
{
  // The parameter is the menu that MenuFerme gave up; this is where it is finally freed.
  if (AMessage == MSG_LIBERER_MENU) delete reinterpret_cast<QMenu*>(AParametre);
}
