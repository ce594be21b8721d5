/*
 * Ties a main window to its process, its desktop session and the application-wide stream of key
 * presses. The constructor hooks the application object, DoCreate looks up the services and then
 * registers the inter-process messages and session notifications, and the destructor releases
 * these hooks. Until DoCreate has run, the service getters return null and both message ids are 0.
 * Outside events enter through callbacks that capture this: an activation signal ends in
 * RecevoirActivation, while a session change is posted as an event.
 */
#include "console/forms/KVFenetrePrincipaleCommune.h"

#include <csignal>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSessionManager>
#include <QTextEdit>
#include <QTreeView>
#include <QWindow>

#include "console/html/KVHTMLViewer.h"
#include "console/ui/controls/I_Saisies.h"
#include "console/ui/skin/I_GestionSkin.h"
#include "framework/application/I_InformationApplication.h"
#include "framework/application/ImplGestionInstancesApplication.h"
#include "framework/core/Dates.h"
#include "framework/core/DictionnaireExtensions.h"
#include "framework/core/I_Attente.h"
#include "framework/database/net/ModeExclusif.h"
#include "platform/core/Fichiers.h"
#include "platform/gui/NotificationsSession.h"
#include "platform/gui/SignalExpediteurQt.h"

KV_CLASSE_IMPL(TKVFenetrePrincipaleCommune)

namespace
{
constexpr std::int64_t INTERVALLE_TRAITEMENT_MS = 500;

// The result of the lookup is dropped: when no extension answers to I, the reference comes back
// empty and the caller has to test it.
template <class I>
TRef<I> ServiceDuContexte()
{
  TRef<I> service;
  TSingletonDictionnaireExtensions::TryGetExtension<I>(service);
  return service;
}
}  // namespace

// Complete only in this file, so the destructor that frees it through the unique_ptr must be
// defined here too.
struct TKVFenetrePrincipaleCommune::TServices
{
  TRef<IAttente> Attente;
  TRef<IConsultationEtatModeExclusif> ModeExclusif;
  TRef<IGestionSkin> Skin;
  TRef<IGestionInstancesApplication> Instances;
  TRef<IInformationApplication> Information;
};

TKVFenetrePrincipaleCommune::TKVFenetrePrincipaleCommune(QObject* AOwner, std::int32_t ANumeroSkin)
    : TKVSkinForm(AOwner, ANumeroSkin), FServices(std::make_unique<TServices>())
{
  // A filter on qApp sees the events of the whole application, other windows included, which is
  // why eventFilter narrows them down itself.
  qApp->installEventFilter(this);
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { FinDeSessionDemandee(); });
}

TKVFenetrePrincipaleCommune::~TKVFenetrePrincipaleCommune()
{
  // The objects whose callbacks capture this go before the registrations are withdrawn.
  qApp->removeEventFilter(this);
  FNotificationsSession.reset();
  FSignalActivation.reset();
  RetirerMessageInterProcessus(FActivation);
  RetirerMessageInterProcessus(FArret);
}

void TKVFenetrePrincipaleCommune::DoCreate()
{
  TKVSkinForm::DoCreate();
  FServices->Attente = ServiceDuContexte<IAttente>();
  FServices->ModeExclusif = ServiceDuContexte<IConsultationEtatModeExclusif>();
  FServices->Skin = ServiceDuContexte<IGestionSkin>();
  FServices->Instances = ServiceDuContexte<IGestionInstancesApplication>();
  FServices->Information = ServiceDuContexte<IInformationApplication>();
  const std::string executable = Fichiers::CheminExecutable();
  // Without the instance service the id stays 0: no activation message is registered and
  // RecevoirActivation returns at once.
  FMessageActivation = FServices->Instances ? FServices->Instances->MessageDiffusion() : 0;
  if (FMessageActivation != 0)
  {
    FActivation = EnregistrerMessageInterProcessus(executable, OIP_Activation);
    FSignalActivation = std::make_unique<TSignalExpediteurQt>(
        SignalMessageInterProcessus(OIP_Activation), [this](int, std::int32_t ASession) { RecevoirActivation(ASession); });
  }
  // The stop comes as SIGTERM, which the application's stop signals turn into its end.
  FArret = EnregistrerMessageInterProcessus(executable, OIP_ArretDemande);
  // An empty Dossier counts as no registration and leaves the id at 0; otherwise the id is the
  // signal number itself.
  FMessageArret = FArret.Dossier.empty() ? 0 : static_cast<std::uint32_t>(SignalMessageInterProcessus(OIP_ArretDemande));
  // The changes of this desktop session reach the window's own queue.
  FNotificationsSession = std::make_unique<TNotificationsSession>(
      [this](TypeChangementSession ACode, const std::string& ASession) {
        // Qt takes ownership of a posted event and deletes it after delivery, so it must come from
        // new.
        QCoreApplication::postEvent(this, new TEvenementChangementSession(ACode, ASession));
      });
}

bool TKVFenetrePrincipaleCommune::NotificationsSessionSuivies() const
{
  return FNotificationsSession && FNotificationsSession->Suivie();
}

IAttente* TKVFenetrePrincipaleCommune::Attente() const { return FServices->Attente.get(); }
IConsultationEtatModeExclusif* TKVFenetrePrincipaleCommune::ConsultationModeExclusif() const
{
  return FServices->ModeExclusif.get();
}
IGestionSkin* TKVFenetrePrincipaleCommune::GestionSkin() const { return FServices->Skin.get(); }
IGestionInstancesApplication* TKVFenetrePrincipaleCommune::GestionInstances() const
{
  return FServices->Instances.get();
}
IInformationApplication* TKVFenetrePrincipaleCommune::InformationApplication() const
{
  return FServices->Information.get();
}

bool TKVFenetrePrincipaleCommune::Executer()
{
  const std::int64_t maintenant = TickCountActuel();
  // 0 marks the first call, which runs at once. After a run at 1000 the deadline is 1500: a call
  // at 1499 does nothing, one at 1500 runs.
  if (FProchainTraitement == 0 || FProchainTraitement <= maintenant)
  {
    // Set before the work, so that a call nested inside TraitementPeriodique does not start it
    // again before the deadline.
    FProchainTraitement = maintenant + INTERVALLE_TRAITEMENT_MS;
    TraitementPeriodique();
  }
  return true;
}

void TKVFenetrePrincipaleCommune::DeplacerFenetre(Qt::MouseButton ABouton)
{
  if (BorderStyle() != bsNone || ABouton != Qt::LeftButton) return;
  // The system takes over the drag, so a widget still holding the mouse grab has to let go first.
  if (QWidget* grab = QWidget::mouseGrabber()) grab->releaseMouse();
  if (QWindow* w = windowHandle()) w->startSystemMove();
}

// A negative session is refused before the cast, which would turn -1 into 4294967295.
void TKVFenetrePrincipaleCommune::RecevoirActivation(std::int32_t ASession)
{
  // Only the copy of the sender's desktop session comes forward (the one its guard refused it for).
  if (FMessageActivation == 0 || ASession < 0 || static_cast<std::uint32_t>(ASession) != SessionBureau()) return;
  // Comes first because raising a window does not take it out of its minimised state.
  RestaurerApplication();
  raise();
  activateWindow();
}

void TKVFenetrePrincipaleCommune::FinDeSessionDemandee()
{
  // The main window closed as by its close box: the program ends with it.
  if (AccepterFinDeSession()) close();
}

void TKVFenetrePrincipaleCommune::RestaurerApplication()
{
  // Clears the minimised bit alone, so a window that was also maximised comes back maximised.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
}

bool TKVFenetrePrincipaleCommune::EstControleSaisie(QWidget* AControle)
{
  if (!AControle) return false;
  // The casts accept derived classes: a QSpinBox or a QDateEdit matches through QAbstractSpinBox.
  return qobject_cast<QLineEdit*>(AControle) || qobject_cast<QAbstractSpinBox*>(AControle) ||
         qobject_cast<QComboBox*>(AControle) || qobject_cast<QCalendarWidget*>(AControle) ||
         qobject_cast<QTextEdit*>(AControle) || qobject_cast<QPlainTextEdit*>(AControle) ||
         qobject_cast<QListView*>(AControle) || qobject_cast<QTreeView*>(AControle) ||
         dynamic_cast<TKVHTMLViewer*>(AControle);
}

// True makes eventFilter swallow the key press, so the focused control never receives it.
bool TKVFenetrePrincipaleCommune::IsShortCut(QKeyEvent* AMessage)
{
  // Asked before the tests below, hence even while the window is hidden or an input is running.
  if (RaccourciPrioritaire(AMessage)) return true;
  if (TSingletonGestionSaisies::EstEnSaisie() || !isVisible()) return false;
  if (EstControleSaisie(QApplication::focusWidget())) return false;
  // Qt's own shortcuts (actions, menus) go their way after the window declined the key.
  return RaccourciFenetre(AMessage);
}

bool TKVFenetrePrincipaleCommune::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
  // Qt also sends key presses to QWindow objects; isWidgetType leaves those out and makes the cast
  // to QWidget valid.
  if (AEvenement->type() == QEvent::KeyPress && AObjet->isWidgetType())
  {
    // Once per key: when it reaches the focus widget (or the window when nothing has it),
    // not again as it climbs to the parents.
    auto* w = static_cast<QWidget*>(AObjet);
    QWidget* focus = QApplication::focusWidget();
    if (w->window() == this && (w == focus || (!focus && w == this)))
      if (IsShortCut(static_cast<QKeyEvent*>(AEvenement))) return true;
  }
  return TKVSkinForm::eventFilter(AObjet, AEvenement);
}
