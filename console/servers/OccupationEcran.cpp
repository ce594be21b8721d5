/*
 * Both state notifications, filtered by subject, lead to Appliquer, which works out the band, the
 * reading label and the pane afresh from the state and FLu instead of tracking transitions, so
 * repeated calls are harmless. The event filter on the screen handles what the state cannot tell:
 * a new size, or a new child. Detacher cuts the link to the state.
 */
#include "console/servers/OccupationEcran.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "console/ui/forms/PatienceInterlocuteur.h"

KV_CLASSE_IMPL(TOccupationEcran)

TOccupationEcran::TOccupationEcran(QWidget* AEcran, TEtatServeurAdministre* AEtat,
                                   std::initializer_list<TypeSujetServeur> ASujets, std::function<void()> ARepeindre)
    : QWidget(AEcran), TObjetInterfacable(false), FEcran(AEcran), FEtat(AEtat), FSujets(ASujets), FRepeindre(std::move(ARepeindre))
{
  setObjectName("OccupationEcran");
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::BusyCursor);
  setFocusPolicy(Qt::StrongFocus);
  hide();
  FEcran->installEventFilter(this);
  if (FEtat) FEtat->Abonnes().Abonner(this);
  // The state may already be busy or suspended at subscription, and no notification would tell of
  // it.
  Appliquer();
}

TOccupationEcran::~TOccupationEcran() { Detacher(); }

// The null FEtat marks the pane as detached, so the destructor can follow an explicit call without
// unsubscribing twice.
void TOccupationEcran::Detacher()
{
  if (!FEtat) return;
  FEtat->Abonnes().Desabonner(this);
  FEtat = nullptr;
}

bool TOccupationEcran::Concerne(TypeSujetServeur ASujet) const
{
  return std::find(FSujets.begin(), FSujets.end(), ASujet) != FSujets.end();
}

void TOccupationEcran::SurDonnees(TypeSujetServeur ASujet)
{
  if (!Concerne(ASujet)) return;
  // The repaint comes first, so that FLu, asked by Appliquer, judges the screen after its update.
  if (FRepeindre) FRepeindre();
  if (FLu) Appliquer();
}

void TOccupationEcran::DefinirLecture(std::function<bool()> ALu)
{
  FLu = std::move(ALu);
  Appliquer();
}

void TOccupationEcran::SurOccupation(TypeSujetServeur ASujet)
{
  if (Concerne(ASujet)) Appliquer();
}

void TOccupationEcran::AppliquerAvis()
{
  const bool suspendu = FEtat && FEtat->Suspendu();
  if (!suspendu)
  {
    if (FAvis) FAvis->hide();
    return;
  }
  if (!FAvis)
  {
    FAvis = new QLabel(FEcran);
    FAvis->setObjectName("AvisActualisationSuspendue");
    FAvis->setWordWrap(true);
    FAvis->setMargin(4);
    FAvis->setAutoFillBackground(true);
    FAvis->setFrameShape(QFrame::Box);
    FAvis->setAttribute(Qt::WA_TransparentForMouseEvents);
    FAvis->setText(QString::fromStdString(LoadResString(PatienceInterlocuteur_RS_Interruption) + ". " +
                                          LoadResString(OccupationEcran_RS_ActualisationSuspendue)));
  }
  PlacerAvis();
  FAvis->show();
  FAvis->raise();
}

void TOccupationEcran::PlacerAvis()
{
  if (!FAvis) return;
  const int largeur = FEcran->width();
  // The text wraps, so the height depends on the width: a narrower screen needs a taller band.
  FAvis->setGeometry(0, 0, largeur, FAvis->heightForWidth(largeur));
}

void TOccupationEcran::Appliquer()
{
  AppliquerAvis();
  bool occupe = false;
  if (FEtat)
    for (TypeSujetServeur s : FSujets) occupe = occupe || FEtat->EstOccupe(s);
  // Without a state no value can arrive any more, so a detached screen no longer counts as
  // reading.
  const bool lecture = FEtat && EnLecture();
  if (lecture && !FLecture)
  {
    FLecture = new QLabel(QString::fromStdString(LoadResString(OccupationEcran_RS_Lecture)), this);
    FLecture->setObjectName("LectureValeurs");
    FLecture->setAlignment(Qt::AlignCenter);
    FLecture->setAutoFillBackground(true);
    FLecture->setFrameShape(QFrame::Box);
    FLecture->setMargin(8);
  }
  if (FLecture)
  {
    FLecture->setVisible(lecture);
    // The size must be settled before the position is derived from it. A 200x40 label in a 600x400
    // screen goes to x = 400 / 2 = 200 and y = 360 / 3 = 120; one larger than the screen stays at
    // 0.
    FLecture->adjustSize();
    FLecture->move(std::max(0, (FEcran->width() - FLecture->width()) / 2), std::max(0, (FEcran->height() - FLecture->height()) / 3));
  }
  occupe = occupe || lecture;
  // Shown or not, whether the screen is: a cover set while the screen is hidden still follows it.
  if (occupe == !isHidden()) return;
  if (occupe)
  {
    setGeometry(FEcran->rect());
    show();
    raise();
    // Keys typed into the screen meanwhile go nowhere; the focus comes back after.
    QWidget* focus = QApplication::focusWidget();
    // The pane is itself a descendant of the screen, so without the test on this it could be
    // remembered as the widget to give the focus back to.
    if (focus && focus != this && FEcran->isAncestorOf(focus))
    {
      FFocusRendu = focus;
      setFocus(Qt::OtherFocusReason);
    }
    return;
  }
  // Read before hide(), which takes the focus away. If the user has moved the focus elsewhere
  // meanwhile, it is not pulled back.
  const bool avaitFocus = hasFocus();
  hide();
  if (QWidget* rendu = FFocusRendu; avaitFocus && rendu && rendu->isEnabled() && rendu->isVisible())
    rendu->setFocus(Qt::OtherFocusReason);
  FFocusRendu = nullptr;
}

bool TOccupationEcran::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  if (AObjet == FEcran && AEvenement->type() == QEvent::Resize)
  {
    if (!isHidden()) setGeometry(FEcran->rect());
    PlacerAvis();
  }
  // Qt stacks a new child above its siblings, so the pane must go back on top to keep covering the
  // screen.
  if (AObjet == FEcran && AEvenement->type() == QEvent::ChildAdded && !isHidden()) raise();
  return QWidget::eventFilter(AObjet, AEvenement);
}

bool TOccupationEcran::event(QEvent* AEvenement)
{
  switch (AEvenement->type())
  {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  // Accepting this one makes Qt deliver the key as an ordinary KeyPress, swallowed above, instead
  // of firing a matching shortcut.
  case QEvent::ShortcutOverride:
    AEvenement->accept();
    return true;
  default:
    return QWidget::event(AEvenement);
  }
}
