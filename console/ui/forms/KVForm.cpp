/*
 * Base of the console's forms: a QWidget that adds creation from a registered description, a modal
 * loop, key preview, placement on the work area and scroll bars for forms larger than the screen.
 * Showing goes through setVisible, which finishes the creation, fits the bounds, lets the show
 * event record the form it opens over, and only then centres the form on it. Work that must wait
 * for the current event goes through posted messages and a short timer. The same class serves
 * embedded forms, for which the window-only steps are skipped by isWindow tests.
 */
#include "console/ui/forms/KVForm.h"

#include "console/ui/controls/I_ControleFacadeEdition.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "console/framework/I_MonsieurFiche.h"
#include "console/ui/controls/KVControlsUtils.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/forms/KVOmbreFenetre.h"
#include "platform/gui/Ecran.h"

KV_CLASSE_IMPL(TKVCustomForm)
KV_CLASSE_IMPL_CREABLE(EResNotFound, &KvCreerException<EResNotFound>)

namespace
{
constexpr std::uint32_t MINUTERIE_APRES_REDIMENSION = 1;
constexpr std::int32_t CRAN_MOLETTE = 120;

// Built on the first call, so a registration made while other static objects are being initialised
// finds the table ready.
std::map<TClass, TKVCustomForm::TDescription>& Descriptions()
{
  static std::map<TClass, TKVCustomForm::TDescription> descriptions;
  return descriptions;
}

// Holds the forms in order of construction without owning them: the constructor adds a form and
// the destructor removes it.
std::vector<TKVCustomForm*>& FormesVivantes()
{
  static std::vector<TKVCustomForm*> formes;
  return formes;
}

// The application as owner stands for the main form. The result is null when there is no main form
// yet, or when the owner is not a widget.
QWidget* ProprietaireEffectif(QObject* AOwner)
{
  if (AOwner && AOwner == QCoreApplication::instance())
    return Ecran::FormePrincipale();
  return qobject_cast<QWidget*>(AOwner);
}

// The window with its frame, as the class library counts a form's bounds.
TRect Bornes(const QWidget* AWidget)
{
  const QRect g = AWidget->frameGeometry();
  return Rect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
}

void AppliquerBornes(QWidget* AWidget, const TRect& ARect)
{
  // move() counts the frame but resize() does not, so the frame's share is taken off first. With
  // an 816 by 639 frame around an 800 by 600 window, asking for 1000 by 700 resizes to 984 by 661.
  const QRect f = AWidget->frameGeometry();
  const int dl = f.width() - AWidget->width(), dh = f.height() - AWidget->height();
  AWidget->move(ARect.Left, ARect.Top);
  AWidget->resize(std::max(0, ARect.Width() - dl), std::max(0, ARect.Height() - dh));
}

bool EstFormeModale(QWidget* AForme)
{
  // A form that answers IKVForm says for itself whether it is modal; Qt's own flag serves for the
  // other widgets.
  if (TKVControle* c = TKVControle::De(AForme))
    if (TRef<IKVForm> f = Supports<IKVForm>(c)) return f->EstModale();
  return AForme->isModal();
}
}  // namespace

// ---------------------------------------------------------------------------------------

// The keys of a form's controls reach the form first when it asks for them (KeyPreview).
// One filter on the application serves every form: a key costs one look at the focused
// control's window, whatever the number of forms.
class TApercuTouches : public QObject
{
public:
  using QObject::QObject;

  static void Installer()
  {
    // The filter is a child of the application and dies with it. The QPointer then reads null, so
    // a later application gets a filter of its own.
    static QPointer<TApercuTouches> filtre;
    if (filtre || !qApp) return;
    filtre = new TApercuTouches(qApp);
    qApp->installEventFilter(filtre);
  }
  // The key event the form saw already: when the control lets it go up to the form, the
  // form does not take it a second time.
  static const QEvent*& Apercue()
  {
    static const QEvent* e = nullptr;
    return e;
  }

protected:
  bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
  {
    if (AEvenement->type() != QEvent::KeyPress || !AObjet->isWidgetType()) return false;
    auto* cible = static_cast<QWidget*>(AObjet);
    // The parents a key goes up to see it here again: only its first receiver counts, the
    // focused control or, without one, the window itself. A new key forgets the last one
    // seen, whose address a later event may take.
    QWidget* focus = QApplication::focusWidget();
    if (cible != focus && (focus || !cible->isWindow())) return false;
    Apercue() = nullptr;
    auto* forme = dynamic_cast<TKVCustomForm*>(cible->window());
    // A key sent to the form itself is left to keyPressEvent, which calls KeyDown on its own.
    if (!forme || forme == cible || !forme->KeyPreview()) return false;
    Apercue() = AEvenement;
    auto* touche = static_cast<QKeyEvent*>(AEvenement);
    // KeyDown receives the code by reference. A handler that sets it to 0 has consumed the key,
    // and returning true then keeps it from the focused control.
    int code = touche->key();
    forme->KeyDown(code, touche->modifiers());
    return code == 0;
  }
};

TKVCustomForm::TKVCustomForm(QObject* AOwner)
    : QWidget(ProprietaireEffectif(AOwner), Qt::Window), TKVControle(this), FOwner(ProprietaireEffectif(AOwner))
{
  // An owner that is no widget cannot be the Qt parent, but it is still remembered as the owner.
  if (!FOwner) FOwner = AOwner;
  InstallerAccessibilite(this);
  TApercuTouches::Installer();
  FBarreH = new QScrollBar(Qt::Horizontal, this);
  FBarreV = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* b : {FBarreH, FBarreV})
  {
    b->hide();
    b->setRange(0, 0);
    // Scrolling hangs on the value alone, so the wheel, a drag and a setValue from the code all
    // move the content the same way.
    connect(b, &QAbstractSlider::valueChanged, this, [this] { DefilerContenu(); });
  }
  // Qt sends this signal when the slider position has moved but the value has not followed yet.
  // The handler can therefore correct the position through p before the content scrolls.
  connect(FBarreH, &QAbstractSlider::actionTriggered, this, [this](int) {
    if (!FOnHScroll) return;
    std::int32_t p = FBarreH->sliderPosition();
    FOnHScroll(this, scTrack, p);
    FBarreH->setSliderPosition(p);
  });
  connect(FBarreV, &QAbstractSlider::actionTriggered, this, [this](int) {
    if (!FOnVScroll) return;
    std::int32_t p = FBarreV->sliderPosition();
    FOnVScroll(this, scTrack, p);
    FBarreV->setSliderPosition(p);
  });
  FormesVivantes().push_back(this);
  // The form in front is the last one shown, raised or activated.
  installEventFilter(SuiviPremierPlan());
  InitialiserParDefaut();
}

TKVCustomForm::~TKVCustomForm()
{
  CommencerDestruction();
  // The loop lives on the stack of ShowModal. Quitting it lets that call return, and its guarded
  // pointer tells it that the form is gone.
  if (FBoucleModale) FBoucleModale->quit();
  auto& formes = FormesVivantes();
  formes.erase(std::remove(formes.begin(), formes.end(), this), formes.end());
}

// A second registration for the same class replaces the first.
void TKVCustomForm::EnregistrerDescription(TClass AClasse, TDescription ADescription)
{
  Descriptions()[AClasse] = std::move(ADescription);
}

void TKVCustomForm::RetirerDescription(TClass AClasse) { Descriptions().erase(AClasse); }

TKVCustomForm* TKVCustomForm::TrouverComposantGlobal(const std::string& ANom)
{
  // Names are compared as Unicode text without regard to case, so accented letters match too.
  // Among forms of the same name, the one constructed first is found.
  for (TKVCustomForm* f : FormesVivantes())
    if (QString::fromStdString(f->Name()).compare(QString::fromStdString(ANom), Qt::CaseInsensitive) == 0) return f;
  return nullptr;
}

void TKVCustomForm::ChargerDescription()
{
  if (EnEtat(csDesigning)) return;
  // The lookup is by the exact class: a derived form without a description of its own raises the
  // exception, even if its base class has one.
  auto it = Descriptions().find(ClassType());
  if (it == Descriptions().end()) throw EResNotFound(Vcl_Consts_RS_SResNotFound_S, {ClassName()});
  InclureEtat(csLoading);
  try
  {
    it->second(this);
  }
  catch (...)
  {
    // The loading state has to go on failure as well, because resizeEvent does not schedule the
    // after-resize call while it is set.
    ExclureEtat(csLoading);
    throw;
  }
  ExclureEtat(csLoading);
}

void TKVCustomForm::TerminerCreation()
{
  if (FCreationTerminee) return;
  // Set before DoCreate, so a creation handler that shows the form does not start the creation
  // again.
  FCreationTerminee = true;
  DoCreate();
}

void TKVCustomForm::DoCreate()
{
  const std::int32_t minimum = ScaleToGivenDPI(100, DPICourant());
  TSizeConstraints c = Constraints();
  // The minimum goes both into the form's constraints and into Qt's minimum size; SetParent has to
  // lift both when the form is embedded.
  c.MinHeight = minimum;
  c.MinWidth = minimum;
  SetConstraints(c);
  setMinimumSize(minimum, minimum);
  FAffichee = false;
  FPlacee = false;
  FPointPlacement = TPoint{};
  FDefilementMolette = false;
  // The handler comes after the resets above, so a placement it asks for is not wiped.
  if (FOnCreate) FOnCreate(this);
  ApresInitialisation();
}

void TKVCustomForm::InitialiserParDefaut()
{
  AppliquerAspectStandard(this);
  FKeyPreview = true;
  SetPosition(poDesigned);
  FIdentifiantAide.clear();
  // Cleared before SetResizeable, which leaves border style and window flags alone on a borderless
  // form.
  FSansBordure = false;
  SetResizeable(false);
  FPlacementExplicite = false;
  FBorderWidth = 1;
}

// The parent of an embedded form is its container, not a window it opens over, hence null.
QWidget* TKVCustomForm::PopupParent() const { return isWindow() ? parentWidget() : nullptr; }

void TKVCustomForm::SetPopupParent(QWidget* AParent)
{
  if (!isWindow() || AParent == parentWidget()) return;
  // Changing the parent hides a window and may move it, so visibility and geometry are noted first
  // and put back afterwards.
  const bool visible = isVisible();
  const QRect g = geometry();
  QWidget::setParent(AParent, windowFlags());
  AppliquerDrapeauxFenetre();
  setGeometry(g);
  if (visible) show();
}

std::string TKVCustomForm::Caption() const { return windowTitle().toStdString(); }
void TKVCustomForm::SetCaption(const std::string& ATitre) { setWindowTitle(QString::fromStdString(ATitre)); }

void TKVCustomForm::SetShowCaptionFormat(TypePCaptionFormat AValeur)
{
  FShowCaptionFormat = AValeur;
  update();
}
void TKVCustomForm::SetShowCaption(const std::string& AValeur)
{
  FShowCaption = AValeur;
  update();
}
void TKVCustomForm::SetShowCaptionHAlign(TAlignment AValeur)
{
  FShowCaptionHAlign = AValeur;
  update();
}
void TKVCustomForm::SetShowCaptionVAlign(TVerticalAlignment AValeur)
{
  FShowCaptionVAlign = AValeur;
  update();
}

void TKVCustomForm::SetPosition(TPosition AValeur)
{
  // Variants are folded together, so the placement code meets only four values: designed, and
  // centred on the screen, the main form or the owner form. An unknown value leaves the position
  // as it was.
  switch (AValeur)
  {
    case poDefault:
    case poDefaultPosOnly:
    case poDefaultSizeOnly: FPosition = poDesigned; break;
    case poDesktopCenter: FPosition = poScreenCenter; break;
    case poDesigned:
    case poScreenCenter:
    case poMainFormCenter:
    case poOwnerFormCenter: FPosition = AValeur; break;
    default: break;
  }
}

void TKVCustomForm::SetResizeable(bool AValeur)
{
  FResizeable = AValeur;
  // A borderless form only remembers the wish; SetSansBordure(false) passes it here again to apply
  // it.
  if (FSansBordure) return;
  FBorderStyle = AValeur ? bsSizeable : bsSingle;
  FBoutonAgrandir = AValeur && FMaximiser;
  AppliquerDrapeauxFenetre();
}

void TKVCustomForm::SetSansBordure(bool AValeur)
{
  FSansBordure = AValeur;
  if (AValeur)
  {
    FBorderStyle = bsNone;
    AppliquerDrapeauxFenetre();
  }
  else
    SetResizeable(FResizeable);
}

void TKVCustomForm::SetMaximiser(bool AValeur)
{
  FMaximiser = AValeur;
  // Goes through SetResizeable because the maximise button needs both settings: resizable and
  // allowed to maximise.
  SetResizeable(FResizeable);
}

void TKVCustomForm::AppliquerDrapeauxFenetre()
{
  if (!isWindow()) return;
  // A window with an owner is its dialog: kept above it and transient for it (Qt tells the
  // window manager so for dialogs only), with a close button and no minimise button. The
  // buttons are the ones named here, not the window manager's defaults.
  const bool dialogue = parentWidget() != nullptr;
  Qt::WindowFlags drapeaux = (dialogue ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
  if (FBorderStyle == bsNone)
    drapeaux |= Qt::FramelessWindowHint;
  else
  {
    drapeaux |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (!dialogue) drapeaux |= Qt::WindowMinimizeButtonHint;
    if (FBorderStyle == bsSizeable && FBoutonAgrandir) drapeaux |= Qt::WindowMaximizeButtonHint;
  }
  // Setting the flags hides the window and shows it again, so unchanged flags stop here.
  if (drapeaux == windowFlags()) return;
  const bool visible = isVisible();
  setWindowFlags(drapeaux);
  if (visible) show();
}

std::int32_t TKVCustomForm::HauteurBarreHorizontale() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }
std::int32_t TKVCustomForm::LargeurBarreVerticale() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }
// The system cursor of the class library is 32 pixels wide at 96 DPI.
std::int32_t TKVCustomForm::LargeurCurseur() { return ScaleToDPI(32); }

std::int32_t TKVCustomForm::ClientWidth() const
{
  // isVisibleTo counts a bar that will appear with the form, so the width is already right before
  // the form is shown.
  return width() - (FBarreV->isVisibleTo(this) ? LargeurBarreVerticale() : 0);
}

std::int32_t TKVCustomForm::ClientHeight() const
{
  return height() - (FBarreH->isVisibleTo(this) ? HauteurBarreHorizontale() : 0);
}

void TKVCustomForm::SetClientWidth(std::int32_t AValeur)
{
  // The bar's room is added on top: a client width of 400 beside a visible bar of 16 pixels makes
  // the form 416 wide.
  resize(AValeur + (FBarreV->isVisibleTo(this) ? LargeurBarreVerticale() : 0), height());
}

void TKVCustomForm::SetClientHeight(std::int32_t AValeur)
{
  resize(width(), AValeur + (FBarreH->isVisibleTo(this) ? HauteurBarreHorizontale() : 0));
}

// ---------------------------------------------------------------------------------------
// Modal display

TModalResult TKVCustomForm::ShowModal()
{
  TerminerCreation();
  FModalResult = mrNone;
  FModale = true;
  // Set before the showing, because Qt applies a change of modality to a visible window only once
  // it is hidden and shown again.
  setWindowModality(Qt::ApplicationModal);
  show();
  QEventLoop boucle;
  FBoucleModale = &boucle;
  // A handler may delete the form while the loop runs. When this pointer is null, no member may be
  // touched any more.
  QPointer<TKVCustomForm> vivante(this);
  // A handler run by the showing may have set a result or hidden the form already. There was no
  // loop to quit at that time, so starting one now could leave it running with nothing to end it.
  if (FModalResult == mrNone && isVisible()) boucle.exec();
  if (!vivante) return mrCancel;
  FBoucleModale = nullptr;
  FModale = false;
  // Hidden first: Qt leaves its modal stack on hiding a modal window only; a window made
  // non-modal while shown stayed on it, and a later modal check read it once freed.
  hide();
  setWindowModality(Qt::NonModal);
  // Closed with "free" while its loop ran: freed once the loop is left.
  if (std::exchange(FLibererApresModal, false)) deleteLater();
  // A form closed without a result counts as cancelled.
  return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TKVCustomForm::SetModalResult(TModalResult AResultat)
{
  FModalResult = AResultat;
  // Any result but mrNone ends the modal loop; the hiding is left to ShowModal.
  if (AResultat != mrNone && FBoucleModale) FBoucleModale->quit();
}

QPushButton* TKVCustomForm::BoutonParDefaut() const
{
  // A focused push button that accepts Enter goes before the one marked as default, so Enter acts
  // on the button the user has reached.
  if (auto* focus = qobject_cast<QPushButton*>(focusWidget()); focus && focus->autoDefault()) return focus;
  for (QPushButton* b : findChildren<QPushButton*>())
    if (b->isDefault()) return b;
  return nullptr;
}

void TKVCustomForm::OrdonnerTabulation()
{
  std::vector<QWidget*> controles;
  // Controls hidden in the form, those passing their focus to a proxy and the form's own scroll
  // bars stay out of the chain.
  for (QWidget* w : findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->window() == this && !w->focusProxy() &&
        w != FBarreH && w != FBarreV)
      controles.push_back(w);
  const int rangee = 4;  // tops within 4 pixels make one row
  auto position = [this](QWidget* W) { return W->mapTo(this, QPoint(0, 0)); };
  std::stable_sort(controles.begin(), controles.end(), [&](QWidget* A, QWidget* B) {
    const QPoint a = position(A), b = position(B);
    // Compares by row, then from left to right: tops of 10 and 13 are one row and the smaller x
    // goes first, while a top of 16 comes after a top of 10 whatever the x.
    if (std::abs(a.y() - b.y()) > rangee) return a.y() < b.y();
    return a.x() < b.x();
  });
  for (std::size_t i = 1; i < controles.size(); ++i) QWidget::setTabOrder(controles[i - 1], controles[i]);
}

void TKVCustomForm::closeEvent(QCloseEvent* AEvenement)
{
  // A forced close skips only the question; the close handler below still runs and can still
  // refuse with caNone.
  if (!FForcerFermeture)
  {
    bool fermer = true;
    if (FOnCloseQuery) FOnCloseQuery(this, fermer);
    if (!fermer)
    {
      AEvenement->ignore();
      return;
    }
  }
  TCloseAction action = caHide;
  if (FOnClose) FOnClose(action);
  if (action == caNone)
  {
    AEvenement->ignore();
    return;
  }
  AEvenement->accept();
  // Closing sets no result, so ShowModal reports a cancel unless one was set before.
  if (FBoucleModale) FBoucleModale->quit();
  if (action == caFree)
  {
    // While the modal loop runs, ShowModal still uses the form. It is left to do the freeing once
    // it has read its result.
    if (FBoucleModale)
      FLibererApresModal = true;
    else
      deleteLater();
  }
}

// ---------------------------------------------------------------------------------------
// Keys, mouse, painting

void TKVCustomForm::KeyDown(int& AKey, Qt::KeyboardModifiers AShift)
{
  // The handler goes first and may change the key: by setting Escape to 0 it keeps the form open.
  if (FOnKeyDown) FOnKeyDown(this, AKey, AShift);
  // Escape closes a dialog; a stray one must not end the program through its main window.
  if (isWindow() && AKey == Qt::Key_Escape && this != Ecran::FormePrincipale())
  {
    // Zero tells both callers that the key is used up: the application filter then swallows the
    // event, and keyPressEvent does not pass it on.
    AKey = 0;
    close();
  }
}

void TKVCustomForm::keyPressEvent(QKeyEvent* AEvenement)
{
  // Enter on the numeric keypad carries the keypad modifier, which must not count as a modifier
  // here.
  const bool sansModificateur = (AEvenement->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (FModale && sansModificateur && (AEvenement->key() == Qt::Key_Return || AEvenement->key() == Qt::Key_Enter))
    if (QPushButton* b = BoutonParDefaut())
    {
      // A default button that is hidden or disabled is not clicked, yet the key still ends here.
      if (b->isVisible() && b->isEnabled()) b->click();
      return;
    }
  int touche = AEvenement->key();
  // An event the application filter has already shown to the form is not given to KeyDown again;
  // it only goes on to the container.
  if (AEvenement != TApercuTouches::Apercue()) KeyDown(touche, AEvenement->modifiers());
  if (touche == 0) return;
  // Embedded, the key goes on to the form's container.
  AEvenement->ignore();
}

void TKVCustomForm::mousePressEvent(QMouseEvent* AEvenement)
{
  QWidget::mousePressEvent(AEvenement);
  if (FOnMouseDown)
  {
    const QPoint p = AEvenement->position().toPoint();
    FOnMouseDown(this, AEvenement->button(), AEvenement->modifiers(), p.x(), p.y());
  }
}

void TKVCustomForm::DeplacerAvecSouris(QWidget* AControle, Qt::MouseButton AButton)
{
  if (AButton != Qt::LeftButton || !AControle) return;
  // A window has no handle until its native window exists, and without one there is nothing to
  // move.
  if (QWidget* fenetre = AControle->window(); fenetre->windowHandle())
  {
    // The window system takes over the pointer for the move, so a widget holding the mouse lets go
    // of it first.
    if (QWidget* capture = QWidget::mouseGrabber()) capture->releaseMouse();
    fenetre->windowHandle()->startSystemMove();
  }
}

void TKVCustomForm::paintEvent(QPaintEvent* AEvenement)
{
  QWidget::paintEvent(AEvenement);
  if (FShowCaption.empty())
  {
    // Without a label the rectangle is emptied, so that it does not keep the area of the last one
    // drawn.
    FRectLibelle = TRect{};
    return;
  }
  TCanvas canvas(this);
  canvas.Font().SetPixelsPerInch(CurrentPPI());
  DessinerLibelle(canvas, Color(), Rect(0, 0, ClientWidth(), ClientHeight()), FShowCaption, FShowCaptionHAlign,
                  FShowCaptionVAlign, FShowCaptionFormat, FRectLibelle);
}

void TKVCustomForm::wheelEvent(QWheelEvent* AEvenement)
{
  QWidget::wheelEvent(AEvenement);
  if (AEvenement->isAccepted() || !FBarreV->isVisibleTo(this)) return;
  FDefilementMolette = true;
  // Only the sign of the rotation is used: a negative one moves the bar 120 pixels down, however
  // large it is. The bar keeps the result within its range and scrolls the content through
  // valueChanged.
  FBarreV->setValue(FBarreV->value() + (AEvenement->angleDelta().y() < 0 ? CRAN_MOLETTE : -CRAN_MOLETTE));
  AEvenement->accept();
}

// ---------------------------------------------------------------------------------------
// Help

void TKVCustomForm::SetAide(const std::string& AIdentifiant, TKVFlatBoutonImage* ABouton)
{
  FIdentifiantAide = AIdentifiant;
  if (!ABouton) return;
  ABouton->SetAutoSize(true);
  // The button keeps a plain pointer to the form, so it must not be clicked after the form is
  // gone.
  ABouton->SetOnClick([this, ABouton](TObject*) { GestionAide(ABouton); });
  ABouton->SetPicto(0xF128, clNone);
}

void TKVCustomForm::GestionAide(TObject* AControle)
{
  if (EnEtat(csDesigning)) return;
  TRef<IMonsieurFiche> service;
  // The help service needs both an identifier and an available service; if either is missing, the
  // form's own help handler is tried.
  if (!FIdentifiantAide.empty() && TryGetMonsieurFiche(service) && service)
    service->AfficherMessage(FIdentifiantAide);
  else if (FOnAide)
    FOnAide(AControle);
}

// ---------------------------------------------------------------------------------------
// Embedding

void TKVCustomForm::SetParent(QWidget* AParent)
{
  // A window going into a container loses its border, minimum size and centring, which make sense
  // for a window only. Its size and its maximum constraints are kept, and it starts at the
  // container's top left corner.
  if (AParent && isWindow())
  {
    FBorderWidth = 0;
    SetPosition(poDesigned);
    FBorderStyle = bsNone;
    SetConstraints(TSizeConstraints{0, 0, Constraints().MaxWidth, Constraints().MaxHeight});
    setMinimumSize(0, 0);
    const QSize taille = size();
    QWidget::setParent(AParent, Qt::Widget);
    setGeometry(0, 0, taille.width(), taille.height());
    return;
  }
  QWidget::setParent(AParent, AParent ? Qt::Widget : Qt::Window);
  if (!AParent) AppliquerDrapeauxFenetre();
}

// ---------------------------------------------------------------------------------------
// Placement

void TKVCustomForm::AutoriserAscenseurs(bool& AAutoriser)
{
  // A maximised form gets no scroll bars. The placement still holds it to the work area, only
  // without adding any.
  if (isMaximized()) AAutoriser = false;
}

void TKVCustomForm::RetirerBordureDeStyle()
{
  // Once the border element is gone, later calls return here, so the repaint is asked for at most
  // once per removal.
  if (!(StyleElements() & seBorder)) return;
  SetStyleElements(StyleElements() & static_cast<TStyleElements>(~seBorder));
  FDefilementMolette = true;
  if (StyleElements() == 0) update();
}

bool TKVCustomForm::ProprietaireEstModal() { return FProprietaireAffichage && EstFormeModale(FProprietaireAffichage); }

void TKVCustomForm::DemanderReplacement() { PosterMessage(KVF_MSG_REPLACER); }

void TKVCustomForm::SupprimerBarre(bool AHorizontale)
{
  QScrollBar* barre = AHorizontale ? FBarreH : FBarreV;
  // Read before the hiding, since only a bar that was showing had taken room to give back.
  const bool etaitVisible = barre->isVisibleTo(this);
  barre->hide();
  // The bar is hidden before its range shrinks. If its value then falls back to 0, DefilerContenu
  // brings the children back to their unscrolled places.
  barre->setRange(0, 0);
  barre->setValue(0);
  barre->setProperty("portee", 0);
  if (!etaitVisible) return;
  if (AHorizontale)
    resize(width(), height() - HauteurBarreHorizontale());
  else
    resize(width() - LargeurBarreVerticale(), height());
  AlignerControles(this);
}

// Fits the window to the work area and returns flags for the directions in which it had to
// intervene. A dimension that is too large is cut to the area and given a scroll bar where
// allowed; a form that merely sticks out is slid back. Embedded forms are left alone and give 0.
std::uint8_t TKVCustomForm::CalculerEtAppliquerPlacement()
{
  if (!isWindow()) return 0;
  bool autoriser = true;
  AutoriserAscenseurs(autoriser);
  TRect r = Bornes(this);
  // Before the first placement, the point asked for counts rather than where the window happens to
  // be.
  if (!FPlacee && FPlacementExplicite)
    r = Rect(FPointPlacement.X, FPointPlacement.Y, FPointPlacement.X + r.Width(), FPointPlacement.Y + r.Height());
  const TRect w = GetZoneTravail();
  std::uint8_t drapeaux = 0;

  if (r.Width() > w.Width())
  {
    if (autoriser)
    {
      RetirerBordureDeStyle();
      // The horizontal bar takes its room from the height, so the window grows by that much, up to
      // the height of the work area.
      if (!FBarreH->isVisibleTo(this)) r.Bottom = r.Top + std::min(w.Height(), r.Height() + HauteurBarreHorizontale());
      // The property keeps the client width from before the cut, which is the extent to scroll
      // over. PlacerBarres works out the range from it, and a bar is dropped once the client width
      // reaches it again.
      FBarreH->setProperty("portee", ClientWidth());
      FBarreH->show();
      FBarreH->setValue(0);
    }
    r.Left = w.Left;
    r.Right = w.Right;
    drapeaux = KVF_PLACE_H | KVF_TROP_LARGE;
  }
  else if (FBarreH->isVisibleTo(this) && FBarreH->property("portee").toInt() <= ClientWidth())
  {
    SupprimerBarre(true);
    r.Bottom = r.Top + height();
  }

  if (r.Height() > w.Height())
  {
    if (autoriser)
    {
      RetirerBordureDeStyle();
      // Same exchange as above: the vertical bar costs width, so the window widens within the work
      // area.
      if (!FBarreV->isVisibleTo(this)) r.Right = r.Left + std::min(w.Width(), r.Width() + LargeurBarreVerticale());
      FBarreV->setProperty("portee", ClientHeight());
      FBarreV->show();
      FBarreV->setValue(0);
    }
    r.Top = w.Top;
    r.Bottom = w.Bottom;
    drapeaux |= KVF_PLACE_V | KVF_TROP_HAUTE;
  }
  else if (FBarreV->isVisibleTo(this) && FBarreV->property("portee").toInt() <= ClientHeight())
  {
    SupprimerBarre(false);
    r.Right = r.Left + width();
  }

  // Forms to be centred are not slid here, as their place comes from the centring. For the others
  // the size stays: a form at 1700 and 400 wide, on an area ending at 1920, moves to 1520.
  if (FPosition != poScreenCenter && FPosition != poMainFormCenter && FPosition != poOwnerFormCenter)
  {
    if (r.Right > w.Right)
    {
      const std::int32_t l = r.Width();
      r.Right = w.Right;
      r.Left = r.Right - l;
      drapeaux |= KVF_PLACE_H;
    }
    if (r.Bottom > w.Bottom)
    {
      const std::int32_t h = r.Height();
      r.Bottom = w.Bottom;
      r.Top = r.Bottom - h;
      drapeaux |= KVF_PLACE_V;
    }
  }

  const TRect actuel = Bornes(this);
  if (!(r == actuel))
  {
    // The corrected place is recorded, so that the later placement does not bring the old one
    // back. Forms centred on the screen or the main form are left out, as an explicit point would
    // win over their centring.
    if ((r.Left != actuel.Left || r.Top != actuel.Top) && FPosition != poScreenCenter && FPosition != poMainFormCenter)
      SetRectPlacement(r);
    AppliquerBornes(this, r);
    AlignerControles(this);
  }
  PlacerBarres();
  return drapeaux;
}

void TKVCustomForm::PlacerBarres()
{
  const bool h = FBarreH->isVisibleTo(this), v = FBarreV->isVisibleTo(this);
  const std::int32_t eh = HauteurBarreHorizontale(), ev = LargeurBarreVerticale();
  if (h)
  {
    // With both bars showing, each stops short of the corner they would share.
    FBarreH->setGeometry(0, height() - eh, width() - (v ? ev : 0), eh);
    FBarreH->setPageStep(ClientWidth());
    // The range is what does not fit: content 1500 wide in a client width of 1200 scrolls from 0
    // to 300.
    FBarreH->setRange(0, std::max(0, FBarreH->property("portee").toInt() - ClientWidth()));
    // Kept on top, because the scrolled children would otherwise pass over it.
    FBarreH->raise();
  }
  if (v)
  {
    FBarreV->setGeometry(width() - ev, 0, ev, height() - (h ? eh : 0));
    FBarreV->setPageStep(ClientHeight());
    FBarreV->setRange(0, std::max(0, FBarreV->property("portee").toInt() - ClientHeight()));
    FBarreV->raise();
  }
}

void TKVCustomForm::DefilerContenu()
{
  const TPoint voulu{FBarreH->isVisibleTo(this) ? FBarreH->value() : 0, FBarreV->isVisibleTo(this) ? FBarreV->value() : 0};
  // The children move by the difference from the offset already applied: going from 0 to 120 moves
  // them up by 120, then going to 100 moves them down by 20.
  const std::int32_t dx = voulu.X - FDecalage.X, dy = voulu.Y - FDecalage.Y;
  if (dx == 0 && dy == 0) return;
  FDecalage = voulu;
  // Only direct children move, as their own children follow them. The bars stay put, and so do
  // windows that merely have this form as parent.
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o); w && w != FBarreH && w != FBarreV && !w->isWindow()) w->move(w->x() - dx, w->y() - dy);
}

void TKVCustomForm::SetRectPlacement(const TRect& ARect)
{
  if (isMaximized()) return;
  FPointPlacement = TPoint{ARect.Left, ARect.Top};
  FPlacementExplicite = true;
  // Before the first placement the point is only stored, and PlacerParRapportAuProprietaire
  // applies it; afterwards the form moves at once.
  if (FPlacee) AppliquerPlacement(FPointPlacement);
}

bool TKVCustomForm::AppliquerPlacement(const TPoint& APoint)
{
  // The point 0, 0 stands for no point, the value DoCreate resets it to, so it moves nothing.
  if (APoint.X == 0 && APoint.Y == 0) return false;
  DeplacerVers(APoint.X, APoint.Y);
  return true;
}

void TKVCustomForm::DeplacerVers(std::int32_t AX, std::int32_t AY)
{
  // The limits come from the screen of the form this one opened over, then of the main form, and
  // only then from its own. A form 500 wide asked to 1600 on an area ending at 1920 lands at 1420.
  QWidget* reference = FProprietaireAffichage ? FProprietaireAffichage.data() : Ecran::FormePrincipale();
  if (!reference) reference = this;
  const TRect w = Ecran::ZoneTravail(reference);
  const QRect f = frameGeometry();
  if (AX < w.Left)
    AX = w.Left;
  else if (AX + f.width() > w.Right)
    AX = w.Right - f.width();
  if (AY < w.Top)
    AY = w.Top;
  else if (AY + f.height() > w.Bottom)
    AY = w.Bottom - f.height();
  move(AX, AY);
}

void TKVCustomForm::CentrerSur(QWidget* AFiche)
{
  if (!isWindow()) return;
  if (!AFiche) AFiche = Ecran::FormePrincipale();
  const QRect f = frameGeometry();
  // With nothing visible to centre on, the form goes to the middle of its own work area.
  if (!AFiche || !AFiche->isVisible())
  {
    const TRect w = Ecran::ZoneTravail(this);
    DeplacerVers(w.Left + (w.Width() - f.width()) / 2, w.Top + (w.Height() - f.height()) / 2);
    return;
  }
  const QRect g = AFiche->frameGeometry();
  // Half the difference in size goes on each side: over a form at x 100 and 1000 wide, one 400
  // wide lands at 400. A form larger than the one below gets a negative share, which DeplacerVers
  // then limits.
  const std::int32_t x = g.x() + (g.width() - f.width()) / 2, y = g.y() + (g.height() - f.height()) / 2;
  SetRectPlacement(Rect(x, y, x + f.width(), y + f.height()));
}

void TKVCustomForm::CentrerSurPopupParent() { CentrerSur(PopupParent()); }

TRect TKVCustomForm::GetZoneTravail() const
{
  // The screen is that of the window this form belongs to, then of the form in front, then its
  // own.
  if (QWidget* parent = PopupParent()) return Ecran::ZoneTravail(parent->window());
  if (QWidget* devant = GetFichePremierPlan(nullptr)) return Ecran::ZoneTravail(devant);
  return Ecran::ZoneTravail(this);
}

void TKVCustomForm::PlacerParRapportAuProprietaire()
{
  // Centred on the form it opens over, whatever opened it (a key as well as the mouse),
  // kept on the work area of that form's screen; a point given explicitly wins, and a
  // form placed for the whole screen is left where it was put.
  QWidget* proprietaire = FProprietaireAffichage;
  if (!proprietaire)
    CentrerSur(nullptr);
  else if (FPlacementExplicite)
    AppliquerPlacement(FPointPlacement);
  else if (FPositionSauvee != poScreenCenter)
    CentrerSur(proprietaire);
}

void TKVCustomForm::BornerEcran()
{
  if (isMaximized() || !isWindow()) return;
  const TRect w = Ecran::ZoneTravail(this);
  const TRect b = Bornes(this);
  // Unlike DeplacerVers, this also shrinks the form: one at -20 and 2000 wide, on an area from 0
  // to 1920, ends at 0 and 1920 wide.
  std::int32_t l = std::max(b.Left, w.Left), t = std::max(b.Top, w.Top);
  const std::int32_t lw = std::min(b.Width(), w.Width()), h = std::min(b.Height(), w.Height());
  if (l + lw > w.Right) l = w.Right - lw;
  if (t + h > w.Bottom) t = w.Bottom - h;
  const TRect voulu = Rect(l, t, l + lw, t + h);
  if (!(voulu == b)) AppliquerBornes(this, voulu);
}

// ---------------------------------------------------------------------------------------
// Life

void TKVCustomForm::setVisible(bool AVisible)
{
  // Only a change from hidden to visible goes through the placement. Hiding calls DoHide while the
  // form is still visible, and a repeated show passes straight to Qt.
  const bool devientVisible = AVisible && !isVisible();
  if (!devientVisible)
  {
    if (!AVisible && isVisible()) DoHide();
    QWidget::setVisible(AVisible);
    return;
  }
  TerminerCreation();
  FAffichee = true;
  const TRect avant = Bornes(this);
  AvantAffichage();
  if (isWindow())
  {
    const TRect apres = Bornes(this);
    // If AvantAffichage moved the form, its new place is taken as an explicit one, so the centring
    // after the showing does not undo it.
    if (!FPlacee && (apres.Left != avant.Left || apres.Top != avant.Top)) SetRectPlacement(apres);
    // Size and bars are settled before the window appears.
    CalculerEtAppliquerPlacement();
  }
  QWidget::setVisible(true);  // DoShow comes with the show event
  if (isWindow())
  {
    if (!FPlacee)
    {
      // DoShow has just run with this flag still false, which made it record the form opened over.
      // The flag must be true before the placement, because SetRectPlacement moves the form only
      // then.
      FPlacee = true;
      PlacerParRapportAuProprietaire();
    }
    PosterMessage(KVF_MSG_BORNER_ECRAN);
  }
  // A resize made during the showing is answered now instead of on the timer, which is stopped so
  // that the handler does not run twice for it.
  if (FPostResizeEnAttente)
  {
    FPostResizeEnAttente = false;
    ArreterMinuterie(MINUTERIE_APRES_REDIMENSION);
    DoPostResize();
  }
  // Done again because the centring and the after-resize handler may have changed the bounds.
  CalculerEtAppliquerPlacement();
}

void TKVCustomForm::showEvent(QShowEvent* AEvenement)
{
  QWidget::showEvent(AEvenement);
  // No window manager draws a shadow around a window without border: the form has its own.
  if (FSansBordure && isWindow()) TOmbreFenetre::Attacher(this);
  // A spontaneous event comes from the window system, as when a minimised window is restored, and
  // does not count as a new showing.
  if (!AEvenement->spontaneous()) DoShow();
  OrdonnerTabulation();
  if (!AEvenement->spontaneous() && isWindow() && (FProprietaireAffichage || FModale)) DonnerFocusPremiereSaisie();
}

namespace
{
// A control that takes typed text.
bool EstSaisie(QWidget* AControle)
{
  if (auto* e = qobject_cast<QLineEdit*>(AControle)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QTextEdit*>(AControle)) return !e->isReadOnly();
  if (auto* e = qobject_cast<QPlainTextEdit*>(AControle)) return !e->isReadOnly();
  if (auto* c = qobject_cast<QComboBox*>(AControle)) return c->isEditable();
  if (qobject_cast<QAbstractSpinBox*>(AControle)) return true;
  // Controls that are no standard Qt input count when they offer the edit facade.
  return dynamic_cast<IControleFacadeEdition*>(AControle) != nullptr;
}
}  // namespace

QAccessible::Role TKVCustomForm::RoleAccessible() const
{
  if (!isWindow()) return QAccessible::Client;
  return this == Ecran::FormePrincipale() || !FOwner ? QAccessible::Window : QAccessible::Dialog;
}

void TKVCustomForm::DonnerFocusPremiereSaisie()
{
  // A dialog opens ready for typing: unless it put the focus on an input itself, the first
  // input of the Tab chain takes it (not a radio button or a list typed digits miss).
  if (QWidget* f = focusWidget(); f && EstSaisie(f)) return;
  // The focus chain is a ring, so the walk ends when it comes back to the form.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
    if (w->window() == this && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() &&
        !w->focusProxy() && EstSaisie(w))
    {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
}

void TKVCustomForm::hideEvent(QHideEvent* AEvenement) { QWidget::hideEvent(AEvenement); }

// A window manager frames a window after it is shown: the bounds held at the showing did not
// count a title bar yet. The first time the frame is known (the window moved into it, or
// activated), the frame is held inside the work area, so no title bar starts above the
// screen's edge where the user could not take it.
void TKVCustomForm::BornerCadreConnu()
{
  if (FCadreBorne || !FPlacee || !isWindow() || !isVisible()) return;
  // Equal rectangles mean no frame is known yet, so the check waits for the next move or
  // activation.
  if (frameGeometry() == geometry()) return;
  // Set before the correction, whose own move comes back here through moveEvent.
  FCadreBorne = true;
  BornerEcran();
}

void TKVCustomForm::moveEvent(QMoveEvent* AEvenement)
{
  QWidget::moveEvent(AEvenement);
  BornerCadreConnu();
}

void TKVCustomForm::changeEvent(QEvent* AEvenement)
{
  QWidget::changeEvent(AEvenement);
  if (AEvenement->type() == QEvent::ActivationChange) BornerCadreConnu();
}

void TKVCustomForm::DoShow()
{
  if (isWindow() && !FPlacee)
  {
    // Recorded at the first showing only. An explicit point counts as a designed position, so it
    // is not taken for a screen-centred form.
    FPositionSauvee = FPlacementExplicite ? poDesigned : FPosition;
    QWidget* devant = GetFichePremierPlan(this);
    FProprietaireAffichage = devant != this ? devant : nullptr;
  }
  // A forced close does not outlast the form's next showing.
  FForcerFermeture = false;
  if (FOnShow) FOnShow(this);
}

void TKVCustomForm::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  // The bars follow at each resize, even while loading; only the call to the resize handler is put
  // off.
  PlacerBarres();
  if (EnEtat(csLoading)) return;
  FPostResizeEnAttente = true;
  DemarrerMinuterie(MINUTERIE_APRES_REDIMENSION, 1);
}

void TKVCustomForm::SurMinuterie(std::uint32_t AIdentifiant)
{
  if (AIdentifiant != MINUTERIE_APRES_REDIMENSION) return;
  // Stopped at its first tick, so the handler runs once and not again at each interval.
  ArreterMinuterie(MINUTERIE_APRES_REDIMENSION);
  FPostResizeEnAttente = false;
  DoPostResize();
}

void TKVCustomForm::DoPostResize()
{
  if (FOnPostResize) FOnPostResize(this);
}

void TKVCustomForm::SurMessage(std::uint32_t AMessage, std::intptr_t)
{
  if (AMessage == KVF_MSG_BORNER_ECRAN)
    BornerEcran();
  else if (AMessage == KVF_MSG_REPLACER)
  {
    // A vertical bar whose recorded extent no longer matches the client height is dropped first.
    // The placement below then puts one back with a fresh extent if the form is still too tall.
    if (FBarreV->isVisibleTo(this) && FBarreV->property("portee").toInt() != ClientHeight()) SupprimerBarre(false);
    CalculerEtAppliquerPlacement();
  }
}
