/*
 * Shows the administered servers as a column of clickable controls, headed by one for the
 * manager's instantiator entity when there is one. The bar builds a control per server, then
 * follows the manager's add, remove and active-server signals, while each server control listens
 * to its own server and refreshes its name, state and diode. A click passes through Cliquer to
 * Selectionner, which moves the selection and tells the manager's subscribers. Reorganiser sorts,
 * places and scrolls the controls, and chooses a selection when none is left. FControles owns the
 * server controls; FTries only borrows them, so it must drop a pointer before its control is
 * freed.
 */
#include "console/servers/BarreServeursAdministrables.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "console/servers/GestionServeurAdministreSignale.h"
#include "console/servers/GestionServeurAdministreZororo.h"
#include "console/shell/interfaces/UtilAffichageListeActions.h"
#include "console/ui/controls/KVFlatBoutonImage.h"
#include "console/ui/controls/KVImage.h"
#include "console/ui/controls/KVLabel.h"
#include "console/ui/draw/I_GestionCacheImages.h"
#include "console/ui/draw/KVDPI.h"
#include "console/ui/menus/KVPopupMenu.h"
#include "framework/core/InvocateurMultipleInterface.h"
#include "framework/core/JournalException.h"
#include "platform/gui/CouleursQt.h"

KV_CLASSE_IMPL(TControleServeurAdministrable)
KV_CLASSE_IMPL(TBarreServeursAdministrables)

namespace
{
// These sizes are unscaled; each use passes them through ScaleToDPI, so new ones should be handled
// the same way.
constexpr std::int32_t TAILLE_IMAGE_VIDE = 48;
constexpr std::int32_t MARGE_HAUT_IMAGE = 10;
constexpr std::int32_t MARGE_GAUCHE_LIBELLE = 2;
constexpr std::int32_t MARGE_HAUT_LIBELLE = 3;
constexpr std::int32_t MARGE_DIODE = 3;

// A label of a server control: its text drawn centred in the control's colours, cut with
// an ellipsis or wrapped; the caption stays whole for the sort and the hint.
class TLibelleControleServeur : public TKVLabel
{
public:
  explicit TLibelleControleServeur(QWidget* AParent) : TKVLabel(AParent)
  {
    // The geometry is imposed by CalculerDisposition; a label that sized itself to its text would
    // undo the centring and the ellipsis.
    SetAutoSizeLabel(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void DefinirApparence(TColor ACouleur, bool AGras)
  {
    FCouleur = ACouleur;
    // Through the library's font, which the label's style re-applies on its changes.
    Font().SetStyle(AGras ? fsBold : 0);
    AppliquerFont();
    update();
  }
  // The height the text needs at that width.
  std::int32_t HauteurPour(std::int32_t ALargeur) const
  {
    // Without wrapping, or with an empty text, one line's height is returned, so an empty label
    // still keeps its row. With wrapping, the text is measured in a rectangle of practically
    // unlimited height, and the width is kept at 1 or more so that a very narrow control still
    // gives a valid rectangle.
    const QFontMetrics m(font());
    if (!wordWrap() || text().isEmpty()) return m.height();
    return m.boundingRect(QRect(0, 0, std::max(1, ALargeur), 100000), Qt::AlignHCenter | Qt::TextWordWrap, text()).height();
  }
  // Rounded up: the ellipsis compares the text's fractional width.
  std::int32_t LargeurTexte() const
  {
    // A fractional width of 40.2 gives 41 + 1 = 42, so a label of exactly this width does not lose
    // its last letters to the ellipsis.
    return static_cast<std::int32_t>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
  }
  TColor Couleur() const { return FCouleur; }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.setFont(font());
    p.setPen(EnQColor(FCouleur));
    if (wordWrap())
      p.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
    else
      p.drawText(rect(), Qt::AlignCenter, QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width()));
  }

private:
  TColor FCouleur = clWhite;
};

// The cast holds because both labels of a control are created as TLibelleControleServeur in its
// constructor; a label of another class must not be passed here.
TLibelleControleServeur* Libelle(TKVLabel* ALabel) { return static_cast<TLibelleControleServeur*>(ALabel); }

TGraphic* ImageDuCache(const std::string& ANom)
{
  // An empty name means no picture and is not an error, so it returns nil without reaching the
  // cache or the journal.
  if (ANom.empty()) return nullptr;
  try
  {
    return GetImageFromCache(ANom);
  }
  catch (const Exception& E)
  {
    // Without a cache (a console without its application object) the control shows none.
    JournaliserException(E, "TBarreServeursAdministrables");
    return nullptr;
  }
}

// A small shield where the desktop's style has none.
QPixmap BouclierDessine()
{
  // Same side as the size asked of the desktop's style in ChargerBouclier; the coordinates below
  // are fixed for this 16 by 16 square and would have to change with it.
  const int cote = 16;
  QPixmap image(cote, cote);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath forme;
  forme.moveTo(8, 1);
  forme.lineTo(14, 3);
  forme.cubicTo(14, 10, 11, 13, 8, 15);
  forme.cubicTo(5, 13, 2, 10, 2, 3);
  forme.closeSubpath();
  p.setPen(QPen(QColor(40, 60, 120), 1));
  p.setBrush(QColor(60, 110, 200));
  p.drawPath(forme);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 200, 40));
  p.drawRect(QRectF(8, 3, 5, 5));
  p.drawRect(QRectF(3.5, 8, 4.5, 4));
  return image;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Control

TCustomControleServeurAdministrable::TCustomControleServeurAdministrable(QWidget* AParent)
    : QWidget(AParent),
      FImage(new TImage(this)),
      FLabelLibelle(new TLibelleControleServeur(this)),
      FDiode(new TImage(this)),
      FLabelEtat(new TLibelleControleServeur(this))
{
  // The pictures are separate widgets that receive the mouse themselves, so the control filters
  // their events and gives them the same cursor. The labels are filtered only for their font
  // changes.
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  FImage->SetAutoSize(true);
  FDiode->SetAutoSize(true);
  for (QWidget* enfant : std::initializer_list<QWidget*>{FImage, FDiode})
  {
    enfant->installEventFilter(this);
    enfant->setCursor(Qt::PointingHandCursor);
  }
  FLabelLibelle->setAlignment(Qt::AlignHCenter);
  FLabelEtat->setAlignment(Qt::AlignHCenter);
  // A style polishing the labels when first shown may change their font: laid out again.
  FLabelLibelle->installEventFilter(this);
  FLabelEtat->installEventFilter(this);
  AppliquerApparence();
}

TCustomControleServeurAdministrable::~TCustomControleServeurAdministrable() = default;

// Stores the context shared by both kinds of control and performs a first layout. The derived
// versions set their captions afterwards, so they must call CalculerDisposition again.
void TCustomControleServeurAdministrable::Initialiser(TBarreServeursAdministrables* ABarre, TEntiteAdministrable* AEntite,
                                                      TGraphic* AImage, const TJeuxCouleurs& AJeuCouleurs,
                                                      TColor ACouleurSelection, bool AAvecLigneEtat)
{
  FBarre = ABarre;
  FEntite = AEntite;
  FJeuCouleurs = AJeuCouleurs;
  FCouleurSelection = ACouleurSelection;
  FAvecLigneEtat = AAvecLigneEtat;
  FImage->DefinirGraphic(AImage);
  // Without a picture, an empty square keeps the place, so the caption stands where it would under
  // a picture of that size.
  if (!AImage) FImage->resize(ScaleToDPI(TAILLE_IMAGE_VIDE), ScaleToDPI(TAILLE_IMAGE_VIDE));
  FDiode->setVisible(FAvecLigneEtat);
  FLabelEtat->setVisible(FAvecLigneEtat);
  AppliquerApparence();
}

void TCustomControleServeurAdministrable::SetSelectionne(bool AValeur)
{
  // An unchanged value stops here, which spares a new layout for the controls that Selectionner
  // visits without altering them.
  if (FSelectionne == AValeur) return;
  FSelectionne = AValeur;
  AppliquerApparence();
}

void TCustomControleServeurAdministrable::AppliquerApparence()
{
  // Selection and hover give the same black bold text; only the background, chosen in paintEvent,
  // tells them apart.
  const bool fort = FSelectionne || FSurvole;
  Libelle(FLabelLibelle)->DefinirApparence(fort ? clBlack : clWhite, fort);
  Libelle(FLabelEtat)->DefinirApparence(fort ? clBlack : clWhite, fort);
  // Bold text is wider: the state line is centred again.
  if (FEntite) CalculerDisposition();
  update();
}

// Stacks picture, caption and optional state line from top to bottom, then sets the control's
// height from the result. The width comes from the parent, so the bar must have its final width
// first; Reorganiser relies on the resulting height to place the next control.
void TCustomControleServeurAdministrable::CalculerDisposition()
{
  // While this flag is set, eventFilter ignores font changes of the labels, which could otherwise
  // start a second layout inside this one. The local object clears it on every way out, exceptions
  // included.
  FEnDisposition = true;
  struct TFin
  {
    bool& Drapeau;
    ~TFin() { Drapeau = false; }
  } fin{FEnDisposition};
  if (parentWidget()) resize(parentWidget()->width(), height());
  const std::int32_t w = width();
  std::int32_t y = ScaleToDPI(MARGE_HAUT_IMAGE);
  FImage->move((w - FImage->width()) / 2, y);
  y += FImage->height() + ScaleToDPI(MARGE_HAUT_LIBELLE);
  const std::int32_t gauche = ScaleToDPI(MARGE_GAUCHE_LIBELLE);
  auto* libelle = Libelle(FLabelLibelle);
  const std::int32_t hLibelle = libelle->HauteurPour(w - gauche);
  libelle->setGeometry(gauche, y, std::max(0, w - gauche), hLibelle);
  y += hLibelle;
  if (FAvecLigneEtat)
  {
    // Diode and text centred together as one group.
    const std::int32_t marge = ScaleToDPI(MARGE_DIODE);
    // Example with unscaled margins, a width of 100, a diode of 16 and a text of 40: lDiode is 16
    // + 6 = 22, lTexte is min(40, 78) = 40 and x is (100 - 22 - 40) / 2 = 19. The diode goes to 22
    // and the text to 41, ending at 81, which leaves 19 on both sides. A longer text is cut to the
    // 78 that remain.
    auto* etat = Libelle(FLabelEtat);
    // isVisibleTo reports whether the diode would show once the control is shown; isVisible would
    // be false during the layouts done while the control is still hidden.
    const bool avecDiode = FDiode->isVisibleTo(this) && FDiode->width() > 0;
    const std::int32_t lDiode = avecDiode ? FDiode->width() + 2 * marge : 0;
    const std::int32_t lTexte = std::min(etat->LargeurTexte(), std::max(0, w - lDiode));
    const std::int32_t hTexte = etat->HauteurPour(lTexte);
    const std::int32_t hLigne = std::max(hTexte, avecDiode ? FDiode->height() + 2 * marge : 0);
    std::int32_t x = (w - lDiode - lTexte) / 2;
    if (avecDiode) FDiode->move(x + marge, y + (hLigne - FDiode->height()) / 2);
    x += lDiode;
    etat->setGeometry(x, y + (hLigne - hTexte) / 2, lTexte, hTexte);
    y += hLigne;
  }
  resize(w, y + ScaleToDPI(MARGE_HAUT_LIBELLE));
}

// A click on the control already selected does nothing, so the subscribers are not told of a
// change that did not happen.
void TCustomControleServeurAdministrable::Cliquer()
{
  if (FBarre && !FSelectionne) FBarre->Selectionner(this, true);
}

void TCustomControleServeurAdministrable::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  // Before Initialiser there is no bar to ask, so the control falls back on its own colour set.
  const TColor fond = FSelectionne ? FCouleurSelection : FBarre ? FBarre->CouleurFond() : FJeuCouleurs.CouleurMoyen;
  p.fillRect(rect(), EnQColor(fond));
}

void TCustomControleServeurAdministrable::mouseReleaseEvent(QMouseEvent* AEvenement)
{
  // The release decides, not the press: dragging the pointer off the control before letting go
  // cancels the click.
  if (AEvenement->button() == Qt::LeftButton && rect().contains(AEvenement->position().toPoint())) Cliquer();
}

void TCustomControleServeurAdministrable::enterEvent(QEnterEvent* AEvenement)
{
  QWidget::enterEvent(AEvenement);
  // The bold text of the hovered state changes the label widths, hence the full AppliquerApparence
  // and not a mere repaint.
  FSurvole = true;
  AppliquerApparence();
}

void TCustomControleServeurAdministrable::leaveEvent(QEvent* AEvenement)
{
  QWidget::leaveEvent(AEvenement);
  FSurvole = false;
  AppliquerApparence();
}

bool TCustomControleServeurAdministrable::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if ((AObjet == FLabelLibelle || AObjet == FLabelEtat) && AEvenement->type() == QEvent::FontChange)
  {
    // Before an entity is set there is nothing to lay out. The event itself goes on to the label,
    // which still has to react to its new font.
    if (FEntite && !FEnDisposition) CalculerDisposition();
    return QWidget::eventFilter(AObjet, AEvenement);
  }
  // The pictures count as the control (the labels let the mouse through).
  if ((AObjet == FImage || AObjet == FDiode) && AEvenement->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton)
  {
    // Consumed here, so the release does not also travel up to the control's mouseReleaseEvent and
    // count twice.
    Cliquer();
    return true;
  }
  return QWidget::eventFilter(AObjet, AEvenement);
}

TControleInstanciateurServeur::TControleInstanciateurServeur(QWidget* AParent) : TCustomControleServeurAdministrable(AParent)
{
  // The caption may take several lines; HauteurPour then returns the wrapped height and the
  // control grows with it.
  LabelLibelle()->setWordWrap(true);
}

void TControleInstanciateurServeur::Initialiser(TBarreServeursAdministrables* ABarre, TEntiteAdministrable* AEntite,
                                                TGraphic* AImage, const TJeuxCouleurs& AJeuCouleurs,
                                                TColor ACouleurSelection)
{
  TCustomControleServeurAdministrable::Initialiser(ABarre, AEntite, AImage, AJeuCouleurs, ACouleurSelection, false);
  // The layout done by the base class ran before this caption was set, so its height may be wrong
  // until the next line recomputes it. A nil entity gives an empty caption.
  LabelLibelle()->SetCaption(AEntite ? AEntite->Nom() : std::string());
  CalculerDisposition();
}

// Creates the two menu actions once. Their state is worked out in the update handlers, from the
// server as it is at that moment, so nothing has to refresh them when the server changes.
TControleServeurAdministrable::TControleServeurAdministrable(QWidget* AParent)
    : TCustomControleServeurAdministrable(AParent), TObjetInterfacable(false), FMenu(new TKVPopupMenu(this))
{
  FActionModifierLibelles = FActions.Add(std::make_unique<TAction>(LoadResString(BarreServeursAdministrables_RS_ModifierLibelles)));
  FActionModifierLibelles->SetOnUpdate([this](TAction* A) { ModifierLibellesUpdate(A); });
  FActionModifierLibelles->SetOnExecute([this](TAction*) {
    if (FServeur) FServeur->SaisirLibelles();
  });
  FActionSupprimer = FActions.Add(std::make_unique<TAction>(LoadResString(BarreServeursAdministrables_RS_Supprimer)));
  FActionSupprimer->SetOnUpdate([this](TAction* A) { SupprimerUpdate(A); });
  FActionSupprimer->SetOnExecute([this](TAction* A) { SupprimerExecute(A); });
}

TControleServeurAdministrable::~TControleServeurAdministrable()
{
  // A server still alive must forget this control before it is freed, or its next signal would
  // reach a destroyed object.
  Desabonner();
  // The menu's items are linked to the actions: they go first.
  delete FMenu;
}

void TControleServeurAdministrable::Desabonner()
{
  // FServeur doubles as the mark of a live subscription: once AvantDestruction has cleared it,
  // this method leaves the dying server alone, and a second call does nothing.
  if (!FServeur) return;
  FServeur->AbonnesGestion().Desabonner(this);
  FServeur->AbonnesAvantDestruction().Desabonner(this);
  FServeur = nullptr;
  FEntite = nullptr;
}

// AServeur must not be nil, as it is used at once; AjouterServeur checks this. The control
// subscribes to its server here, so a second call without Desabonner would leave it subscribed to
// the former one.
void TControleServeurAdministrable::Initialiser(TBarreServeursAdministrables* ABarre, TGestionServeurAdministre* AServeur,
                                                TGraphic* AImage, const TJeuxCouleurs& AJeuCouleurs,
                                                TColor ACouleurSelection, bool ASansModificationLibelles,
                                                bool ASelectionne)
{
  TCustomControleServeurAdministrable::Initialiser(ABarre, AServeur, AImage, AJeuCouleurs, ACouleurSelection, true);
  FServeur = AServeur;
  FActions.SetImages(ABarre ? ABarre->ListeImages() : nullptr);
  FServeur->AbonnesGestion().Abonner(this);
  FServeur->AbonnesAvantDestruction().Abonner(this);
  FSansModificationLibelles = ASansModificationLibelles;
  SetSelectionne(ASelectionne);
  Actualiser();
  CalculerDisposition();
}

// Copies the server's current texts and diode into the widgets without placing them. Callers must
// follow with CalculerDisposition or the bar's Reorganiser, since the widths may have changed.
void TControleServeurAdministrable::Actualiser()
{
  if (!FServeur) return;
  setToolTip(QString::fromStdString(FServeur->GetInfoBulle()));
  LabelLibelle()->SetCaption(FServeur->Nom());
  std::string diode, texte;
  FServeur->GetTexteEtat(diode, texte);
  // An unknown or failing picture comes back as nil. The diode is then hidden and reduced to zero,
  // and CalculerDisposition centres the text alone.
  TGraphic* image = ImageDuCache(diode);
  Diode()->DefinirGraphic(image);
  if (!image) Diode()->resize(0, 0);
  Diode()->setVisible(image != nullptr);
  LabelEtat()->SetCaption(texte);
}

void TControleServeurAdministrable::SurSignalement(TGestionServeurAdministre*)
{
  Actualiser();
  // A new name may move the server: the bar sorts again.
  if (Barre()) Barre()->Reorganiser();
}

void TControleServeurAdministrable::SurChangementEtat(TGestionServeurAdministre*)
{
  // A new state alters only the control's own line, so it is laid out alone and the bar's order is
  // left as it is.
  Actualiser();
  CalculerDisposition();
}

void TControleServeurAdministrable::SurModificationLibelles(TGestionServeurAdministre*)
{
  Actualiser();
  CalculerDisposition();
}

void TControleServeurAdministrable::AvantDestruction()
{
  // Called from the entity's destructor: its derived parts are gone and its lists go
  // with it, so nothing of it is touched.
  FServeur = nullptr;
  // With both pointers nil, later updates, menu commands and the destructor find no server and
  // leave it alone, until the bar removes the control.
  FEntite = nullptr;
}

void TControleServeurAdministrable::ModifierLibellesUpdate(TAction* AAction)
{
  // The action disappears when label changes are ruled out for the whole bar. Otherwise it is
  // enabled only for a server that is stopped or in service; a missing server counts as switched
  // off and disables it.
  AAction->SetVisible(!FSansModificationLibelles);
  const std::uint8_t etat = FServeur ? FServeur->GetEtat() : ESA_Eteint;
  AAction->SetEnabled(etat == ESA_Arrete || etat == ESA_EnService);
}

void TControleServeurAdministrable::SupprimerUpdate(TAction* AAction)
{
  // A server that is not local can be removed whatever its state, and its removal never carries
  // the shield.
  if (!FServeur || !FServeur->EstLocal())
  {
    AAction->SetEnabled(FServeur != nullptr);
    AAction->SetImageIndex(-1);
    return;
  }
  // A local relay is removed only once it no longer answers.
  AAction->SetEnabled(FServeur->EstInaccessible());
  // The shield appears only if it was loaded and the server is of the signalled kind with its
  // service installed; -1 means no image. A failed cast simply gives no shield.
  auto* signale = dynamic_cast<TGestionServeurAdministreSignale*>(FServeur);
  const std::int32_t bouclier = Barre() ? Barre()->IndexBouclier() : -1;
  AAction->SetImageIndex(bouclier >= 0 && signale && signale->ServiceWindowsInstalle() ? bouclier : -1);
}

void TControleServeurAdministrable::SupprimerExecute(TAction*)
{
  TBarreServeursAdministrables* barre = Barre();
  if (!FServeur || !barre || !barre->GestionServeurs()) return;
  // The local reference keeps the manager alive until the method ends, even if the bar goes away.
  // The server is looked up again by its identifier, and one the manager no longer knows ends the
  // command silently.
  TRef<IGestionServeursAdministres> gestion = barre->GestionServeurs();
  TGestionServeurAdministreSignale* serveur = gestion->GetServeur(FServeur->Identifiant());
  if (!serveur) return;
  // Never from within the control's own menu: the removal frees the control.
  auto traitement = NouveauRef<TTraitementDiffereSupprimerServeur>(gestion.get(), serveur, true);
  if (IGestionTraitementDiffere* differe = barre->GestionTraitementDiffere())
    differe->AjouterTraitement(traitement.get(), true);
  else
    traitement->Executer();
}

void TControleServeurAdministrable::PreparerMenu()
{
  // Emptied before each building, or every opening would add the same entries once more.
  FMenu->ClearItems();
  TUtilAffichageListeActions::ConstruireMenu(FActions, *FMenu);
}

void TControleServeurAdministrable::contextMenuEvent(QContextMenuEvent* AEvenement)
{
  // An accepted event stops here and does not climb to the parent widgets, which could open a menu
  // of their own.
  AEvenement->accept();
  PreparerMenu();
  const QPoint point = AEvenement->globalPos();
  FMenu->Popup(point.x(), point.y());
}

// Compares the displayed captions, folded to one case and in the locale's order: "alpha" and
// "Alpha" give 0. Equal captions then keep their relative order, because Reorganiser uses a stable
// sort.
std::int32_t TComparateurControleServeurAdministrable::Comparer(const TControleServeurAdministrable* A,
                                                              const TControleServeurAdministrable* B)
{
  const QString a = A->LabelLibelle()->text(), b = B->LabelLibelle()->text();
  return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

// ---------------------------------------------------------------------------------------
// Bar

TBarreServeursAdministrables::TBarreServeursAdministrables(QWidget* AOwner)
    : QWidget(AOwner), TObjetInterfacable(false), FFlecheHaut(new TKVFlatBoutonImage(this)), FFlecheBas(new TKVFlatBoutonImage(this))
{
  // The arrows never take the keyboard focus and start hidden; Reorganiser shows them only when
  // the servers overflow. Each handler captures its own arrow, so one method serves both.
  for (TKVFlatBoutonImage* fleche : {FFlecheHaut, FFlecheBas})
  {
    fleche->SetDrawButtonFace(false);
    fleche->setFocusPolicy(Qt::NoFocus);
    fleche->SetButtonStates(bs1Etat);
    fleche->SetVisible(false);
    fleche->SetOnClick([this, fleche](TObject*) { SurClicFleche(fleche); });
  }
  // A missing arrow picture is logged and the construction goes on; the bar works without it.
  try
  {
    FFlecheHaut->SetImageRessource("ConsoleFlecheHautPlanning");
    FFlecheBas->SetImageRessource("ConsoleFlecheBasPlanning");
  }
  catch (const Exception& E)
  {
    JournaliserException(E, "TBarreServeursAdministrables");
  }
  // Removing an installed relay's service needs the administrator's rights.
  if (::geteuid() != 0) ChargerBouclier();
}

TBarreServeursAdministrables::~TBarreServeursAdministrables()
{
  // Done first, so that no signal from the manager can reach a bar whose controls are already
  // being freed.
  if (FGestionServeurs) FGestionServeurs->GetAbonnes()->Desabonner(static_cast<IAbonneGestionServeursAdministres*>(this));
  // The borrowed pointers go before the controls they point to. The controls are freed here, while
  // the bar is still whole, and leave Qt's list of children as they go, so the QWidget destructor
  // does not delete them again.
  FTries.clear();
  FControles.clear();
  FControleListe.reset();
}

void TBarreServeursAdministrables::ChargerBouclier()
{
  QPixmap image = QApplication::style()->standardIcon(QStyle::SP_VistaShield).pixmap(16, 16);
  if (image.isNull()) image = BouclierDessine();
  DefinirBouclier(&image);
}

// Replaces or, with nil, removes the shield. The actions keep a plain pointer to the image list,
// so every existing control is given the new one; controls created later take it in their own
// Initialiser.
void TBarreServeursAdministrables::DefinirBouclier(const QPixmap* AImage)
{
  if (!AImage)
  {
    FListeImages.reset();
    FIndexBouclier = -1;
  }
  else
  {
    FListeImages = std::make_unique<TKVListeImages>();
    FIndexBouclier = FListeImages->Add(*AImage);
  }
  for (auto& [id, c] : FControles) c->Actions().SetImages(FListeImages.get());
}

TColor TBarreServeursAdministrables::CouleurFond() const { return FJeuCouleurs.CouleurFoncee; }

void TBarreServeursAdministrables::Initialiser(const TJeuxCouleurs& AJeuCouleurs, TColor ACouleurSelection,
                                               IGestionServeursAdministres* AGestionServeurs,
                                               IGestionTraitementDiffere* AGestionTraitementDiffere,
                                               bool ASansModificationLibelles, std::int32_t AHautPremierControle)
{
  // Only the first call counts: a second would subscribe the bar again and build a second set of
  // controls.
  if (FInitialise) return;
  FInitialise = true;
  FJeuCouleurs = AJeuCouleurs;
  FCouleurSelection = ACouleurSelection;
  FGestionServeurs = AGestionServeurs;
  FGestionTraitementDiffere = AGestionTraitementDiffere;
  FSansModificationLibelles = ASansModificationLibelles;
  FHautPremierControle = AHautPremierControle;
  update();
  if (!FGestionServeurs) return;
  const std::vector<TGestionServeurAdministreSignale*> serveurs = FGestionServeurs->GetServeurs();
  if (TEntiteAdministrable* liste = FGestionServeurs->GetEntiteInstanciateurServeurs())
  {
    FControleListe = std::make_unique<TControleInstanciateurServeur>(this);
    FControleListe->Initialiser(this, liste, ImageDuCache(liste->NomIcone64()), FJeuCouleurs, FCouleurSelection);
    // With no server at all, the instantiator's control is selected at once. The bar has not
    // subscribed yet, so it does not receive this notification itself.
    if (serveurs.empty()) Selectionner(FControleListe.get(), true);
  }
  FGestionServeurs->GetAbonnes()->Abonner(static_cast<IAbonneGestionServeursAdministres*>(this), false);
  // Added without selection; Reorganiser then selects the first in sorted order. Servers received
  // as "Beta", "alpha", "Gamma" therefore start with "alpha" selected.
  for (TGestionServeurAdministreSignale* s : serveurs) AjouterServeur(s, false);
  Reorganiser();
}

void TBarreServeursAdministrables::AjouterServeur(TGestionServeurAdministre* AServeur, bool ASelectionner)
{
  // A nil server or an identifier already present is ignored, so a server announced twice keeps
  // its single control.
  if (!AServeur || FControles.count(AServeur->Identifiant())) return;
  auto controle = std::make_unique<TControleServeurAdministrable>(this);
  // Stays hidden until Reorganiser gives it a place; otherwise it could appear at the top left,
  // over the others. Callers must therefore call Reorganiser afterwards.
  controle->hide();
  controle->Initialiser(this, AServeur, ImageDuCache(AServeur->NomIcone64()), FJeuCouleurs, FCouleurSelection,
                        FSansModificationLibelles, false);
  // Taken before the move, which leaves the unique_ptr empty; the map owns the control from then
  // on.
  TControleServeurAdministrable* c = controle.get();
  FControles[AServeur->Identifiant()] = std::move(controle);
  if (ASelectionner) Selectionner(c, true);
}

void TBarreServeursAdministrables::ActualiserServeur(const std::string& AIdentifiant)
{
  if (TControleServeurAdministrable* c = GetControle(AIdentifiant))
  {
    // Refreshes and lays out this control alone; the order and the positions of the others do not
    // change.
    c->Actualiser();
    c->CalculerDisposition();
  }
}

TControleServeurAdministrable* TBarreServeursAdministrables::GetControle(const std::string& AIdentifiant) const
{
  const auto it = FControles.find(AIdentifiant);
  return it == FControles.end() ? nullptr : it->second.get();
}

TCustomControleServeurAdministrable* TBarreServeursAdministrables::ControleSelectionne() const
{
  if (FControleListe && FControleListe->Selectionne()) return FControleListe.get();
  for (const auto& [id, c] : FControles)
    if (c->Selectionne()) return c.get();
  return nullptr;
}

std::vector<TControleServeurAdministrable*> TBarreServeursAdministrables::ControlesTries() const { return FTries; }

// Moves the selection to AControle by visiting every control, which clears any other mark on the
// way. A nil AControle clears the selection, and the new entity is then nil too.
void TBarreServeursAdministrables::Selectionner(TCustomControleServeurAdministrable* AControle, bool ANotifier)
{
  TEntiteAdministrable* ancienne = nullptr;
  TEntiteAdministrable* nouvelle = nullptr;
  auto marquer = [&](TCustomControleServeurAdministrable* c) {
    // The former entity has to be read before SetSelectionne, which may erase the mark that
    // identifies it.
    if (c->Selectionne()) ancienne = c->Entite();
    c->SetSelectionne(c == AControle);
    if (c->Selectionne()) nouvelle = c->Entite();
  };
  for (auto& [id, c] : FControles) marquer(c.get());
  if (FControleListe) marquer(FControleListe.get());
  if (!ANotifier || !FGestionServeurs) return;
  // The call goes through the manager's trigger to its subscribers, and may come back to this bar.
  // SurChangementServeurActif then finds the control already selected and stops, so there is no
  // loop.
  if (auto abonnes = Supports<IAbonneGestionServeursAdministres>(FGestionServeurs->GetAbonnes()->GetDeclencheur()))
    abonnes->SurChangementServeurActif(ancienne, nouvelle, true);
}

// Recomputes the whole column from the current controls, so it can be called after any change of
// server, name, size or scroll position. It also repairs a missing selection at the end.
void TBarreServeursAdministrables::Reorganiser()
{
  const std::int32_t espace = ScaleToDPI(ESPACEMENT);
  std::int32_t y;
  if (FControleListe)
  {
    FControleListe->move(0, FHautPremierControle);
    FControleListe->CalculerDisposition();
    FControleListe->show();
    y = FControleListe->y() + FControleListe->height() + espace;
  }
  else
    y = height() / 5;

  // Rebuilt from the owning map each time, so a control just added or removed is taken into
  // account before sorting.
  FTries.clear();
  for (auto& [id, c] : FControles) FTries.push_back(c.get());
  std::stable_sort(FTries.begin(), FTries.end(), TComparateurControleServeurAdministrable());
  std::int32_t besoin = espace;
  for (TControleServeurAdministrable* c : FTries)
  {
    c->CalculerDisposition();
    besoin += c->height();
  }

  // Example with a bar height of 400, y at 100, a spacing of 10 and three controls of 110: besoin
  // is 10 + 330 = 340, more than the 300 available, so the arrows appear.
  const bool depasse = height() - y < besoin;
  if (depasse)
  {
    FFlecheHaut->move((width() - FFlecheHaut->width()) / 2, y);
    FFlecheHaut->SetVisible(true);
    y += FFlecheHaut->height();
    FFlecheBas->SetVisible(true);
  }
  else
  {
    // Everything fits, so the scroll position is dropped; a bar made taller shows its first
    // servers again.
    FPremierVisible = 0;
    FFlecheHaut->SetVisible(false);
    FFlecheBas->SetVisible(false);
  }
  // Brings the index back into range after a click past the end or the removal of servers. With no
  // server, both bounds are 0.
  FPremierVisible = std::clamp(FPremierVisible, 0, std::max(0, static_cast<std::int32_t>(FTries.size()) - 1));

  TControleServeurAdministrable* dernierMontre = nullptr;
  bool plein = false;
  for (std::size_t i = 0; i < FTries.size(); ++i)
  {
    TControleServeurAdministrable* c = FTries[i];
    // Following the example with arrows of 20, y is now 120. The first control passes (120 + 110 +
    // 20 = 250), so does the second at 240 (370), but the third at 360 would need 490 out of 400
    // and is hidden. The lower arrow then goes to 360.
    if (static_cast<std::int32_t>(i) < FPremierVisible || plein ||
        (depasse && y + c->height() + FFlecheBas->height() > height()))
    {
      // Past the first that does not fit, every later one stays hidden too.
      if (static_cast<std::int32_t>(i) >= FPremierVisible) plein = true;
      c->hide();
      continue;
    }
    c->move(0, y);
    c->show();
    dernierMontre = c;
    y += c->height() + espace;
  }
  if (depasse) FFlecheBas->move((width() - FFlecheBas->width()) / 2, y);
  // The upper arrow is active when servers are hidden above, the lower one when the last shown is
  // not the last in order. With no server, both sides of the second comparison are nil and the
  // arrow is inactive.
  FFlecheHaut->SetEnabled(FPremierVisible > 0);
  FFlecheBas->SetEnabled(dernierMontre != (FTries.empty() ? nullptr : FTries.back()));

  // Reached after the first filling, or when the selected server has been removed. The first in
  // order takes over, or the instantiator's control if no server is left, and the subscribers are
  // told.
  if (!ControleSelectionne())
  {
    if (FTries.empty())
    {
      if (FControleListe) Selectionner(FControleListe.get(), true);
    }
    else
      Selectionner(FTries.front(), true);
  }
}

void TBarreServeursAdministrables::SurClicFleche(TKVFlatBoutonImage* ASender)
{
  // Scrolls by one server. The index may pass the end here, as Reorganiser clamps it before using
  // it.
  if (ASender == FFlecheHaut)
    FPremierVisible = std::max(0, FPremierVisible - 1);
  else if (ASender == FFlecheBas)
    ++FPremierVisible;
  Reorganiser();
}

void TBarreServeursAdministrables::SurAjoutServeur(TEntiteAdministrable* AGestion)
{
  // An entity that is not a server becomes nil in the cast and is ignored by AjouterServeur. A new
  // server is selected and notified before it is placed.
  AjouterServeur(dynamic_cast<TGestionServeurAdministre*>(AGestion), true);
  Reorganiser();
}

void TBarreServeursAdministrables::SurSuppressionServeur(TEntiteAdministrable* AGestion)
{
  if (!AGestion) return;
  const auto it = FControles.find(AGestion->Identifiant());
  if (it == FControles.end()) return;
  // The borrowed pointer must leave FTries before the map frees the control. If that control was
  // selected, Reorganiser chooses another.
  std::erase(FTries, it->second.get());
  FControles.erase(it);
  Reorganiser();
}

void TBarreServeursAdministrables::SurChangementServeurActif(TEntiteAdministrable*, TEntiteAdministrable* ANouvelleGestion, bool)
{
  // Follows a selection made elsewhere; a nil new entity leaves the present one in place.
  if (!ANouvelleGestion) return;
  TCustomControleServeurAdministrable* c = nullptr;
  if (FControleListe && FControleListe->Entite() == ANouvelleGestion)
    c = FControleListe.get();
  else
    c = GetControle(ANouvelleGestion->Identifiant());
  // The entity is compared as well as the identifier, so another object bearing the same
  // identifier selects nothing. Passing false avoids notifying again a change that was itself a
  // notification.
  if (c && c->Entite() == ANouvelleGestion && !c->Selectionne()) Selectionner(c, false);
}

void TBarreServeursAdministrables::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), EnQColor(CouleurFond()));
}

void TBarreServeursAdministrables::resizeEvent(QResizeEvent* AEvenement)
{
  QWidget::resizeEvent(AEvenement);
  // Size events received before Initialiser are ignored, as the colours and the first control's
  // height are not set yet. Reorganiser resizes only the children, so it does not trigger this
  // event again.
  if (FInitialise) Reorganiser();
}
