/*
 * Asks logind over D-Bus which object stands for the session, subscribes to that object's signals,
 * then reads its properties for a starting state. From there, signals and later readings all end
 * in Verrouillee and Active, which compare with the remembered state and call the handler only on
 * a difference. The calls are asynchronous: Suivie stays false until the event loop has brought
 * both replies. A failure at any step leaves the object idle rather than raising an error.
 */
#include "platform/gui/NotificationsSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>

#include <atomic>
#include <cstdlib>
#include <utility>

namespace
{
const QString SERVICE_LOGIND = QStringLiteral("org.freedesktop.login1");
const QString CHEMIN_GESTIONNAIRE = QStringLiteral("/org/freedesktop/login1");
const QString INTERFACE_GESTIONNAIRE = QStringLiteral("org.freedesktop.login1.Manager");
const QString INTERFACE_SESSION = QStringLiteral("org.freedesktop.login1.Session");
const QString INTERFACE_PROPRIETES = QStringLiteral("org.freedesktop.DBus.Properties");
// logind answers at once; a bus that does not must not keep the window waiting.
constexpr int DELAI_APPEL_MS = 5000;

// Makes each connection name unique ("kv-session-1", then "kv-session-2"). Qt hands back the
// existing connection for a name already in use, so two objects under one name would share it and
// the first destroyed would take it from the other.
std::atomic<unsigned> NumeroConnexion{0};

QString AdresseBusSysteme()
{
  const char* adresse = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  // A variable set but empty counts as unset.
  return adresse && *adresse ? QString::fromUtf8(adresse) : QStringLiteral("unix:path=/var/run/dbus/system_bus_socket");
}
}  // namespace

TEvenementChangementSession::TEvenementChangementSession(TypeChangementSession ACode, std::string ASession)
    : QEvent(Genre()), FCode(ACode), FSession(std::move(ASession))
{
}

QEvent::Type TEvenementChangementSession::Genre()
{
  // Registered at the first call and kept: a second registration would give another number, and
  // events already compared with Genre() would no longer match.
  static const auto genre = static_cast<QEvent::Type>(QEvent::registerEventType());
  return genre;
}

class TNotificationsSession::TImpl : public QObject
{
  Q_OBJECT

public:
  explicit TImpl(std::function<void(TypeChangementSession, const std::string&)> AGestion)
      : FGestion(std::move(AGestion)),
        FNom(QStringLiteral("kv-session-%1").arg(++NumeroConnexion)),
        // A connection of its own, going with the object, to the system bus of the moment (the
        // D-Bus library keeps the first address it read for the whole process).
        FConnexion(QDBusConnection::connectToBus(AdresseBusSysteme(), FNom))
  {
    // Without a bus FChemin stays empty, so the destructor has no signal to disconnect.
    if (!FConnexion.isConnected()) return;
    const char* id = std::getenv("XDG_SESSION_ID");
    QDBusMessage m =
        QDBusMessage::createMethodCall(SERVICE_LOGIND, CHEMIN_GESTIONNAIRE, INTERFACE_GESTIONNAIRE, QStringLiteral("GetSession"));
    m << QString::fromUtf8(id && *id ? id : "auto");
    Appeler(m, [this](const QDBusMessage& AReponse) {
      // A reply of another type casts to an empty path, which Suivre refuses.
      if (AReponse.arguments().size() == 1)
        Suivre(qvariant_cast<QDBusObjectPath>(AReponse.arguments().front()).path());
    });
  }

  ~TImpl() override
  {
    // The path is set only where the signals are connected, so these three calls mirror those of
    // Suivre and must change with them.
    if (!FChemin.isEmpty())
    {
      FConnexion.disconnect(SERVICE_LOGIND, FChemin, INTERFACE_SESSION, QStringLiteral("Lock"), this, SLOT(SurVerrouillage()));
      FConnexion.disconnect(SERVICE_LOGIND, FChemin, INTERFACE_SESSION, QStringLiteral("Unlock"), this,
                            SLOT(SurDeverrouillage()));
      FConnexion.disconnect(SERVICE_LOGIND, FChemin, INTERFACE_PROPRIETES, QStringLiteral("PropertiesChanged"), this,
                            SLOT(SurProprietes(QString, QVariantMap, QStringList)));
    }
    // Takes the name out of Qt's table; the link itself closes when the last copy, FConnexion,
    // goes with the members.
    QDBusConnection::disconnectFromBus(FNom);
  }

  bool Suivie() const { return FSuivie; }

public slots:
  // These slots are found by name at run time: renaming one or changing a parameter type means
  // changing the SLOT strings in Suivre and in the destructor, or the signal is no longer
  // received.
  void SurVerrouillage() { Verrouillee(true); }
  void SurDeverrouillage() { Verrouillee(false); }
  void SurProprietes(const QString& AInterface, const QVariantMap& AChangees, const QStringList& AInvalidees)
  {
    // PropertiesChanged serves all the interfaces of the object; its first argument says which one
    // changed.
    if (AInterface != INTERFACE_SESSION) return;
    // The map holds only what changed, so an absent key leaves the state alone: {Active: false}
    // tells cscDeconnexionConsole and does not touch the lock.
    if (auto it = AChangees.find(QStringLiteral("LockedHint")); it != AChangees.end()) Verrouillee(it->toBool());
    if (auto it = AChangees.find(QStringLiteral("Active")); it != AChangees.end()) Active(it->toBool());
    // An invalidated property is named without its value, so the state has to be read again; the
    // reading tells whatever differs.
    if (AInvalidees.contains(QStringLiteral("LockedHint")) || AInvalidees.contains(QStringLiteral("Active")))
      LireEtat(false);
  }

private:
  // Sends the call and returns at once; AReponse runs later from the event loop, and only on
  // success. The watcher is a child of this object, so destroying the object drops the pending
  // replies along with the lambdas that captured it.
  void Appeler(const QDBusMessage& AMessage, std::function<void(const QDBusMessage&)> AReponse)
  {
    auto* attente = new QDBusPendingCallWatcher(FConnexion.asyncCall(AMessage, DELAI_APPEL_MS), this);
    connect(attente, &QDBusPendingCallWatcher::finished, this,
            [AReponse = std::move(AReponse)](QDBusPendingCallWatcher* AAttente) {
              // Deferred because the watcher is still emitting its signal here; without it one
              // watcher per call would stay until the object's end.
              AAttente->deleteLater();
              // No logind, or not this process's session: nothing to follow, nothing to tell.
              if (!AAttente->isError()) AReponse(AAttente->reply());
            });
  }

  void Suivre(const QString& AChemin)
  {
    if (AChemin.isEmpty()) return;
    FChemin = AChemin;
    // Only the signals of that session, from logind: those of the seat's other sessions are not ours.
    FConnexion.connect(SERVICE_LOGIND, FChemin, INTERFACE_SESSION, QStringLiteral("Lock"), this, SLOT(SurVerrouillage()));
    FConnexion.connect(SERVICE_LOGIND, FChemin, INTERFACE_SESSION, QStringLiteral("Unlock"), this, SLOT(SurDeverrouillage()));
    FConnexion.connect(SERVICE_LOGIND, FChemin, INTERFACE_PROPRIETES, QStringLiteral("PropertiesChanged"), this,
                       SLOT(SurProprietes(QString, QVariantMap, QStringList)));
    // Read after subscribing: a change that comes in between arrives as a signal instead of being
    // missed.
    LireEtat(true);
  }

  // The state now; the first reading is the starting point and tells nothing.
  void LireEtat(bool APremiere)
  {
    QDBusMessage m = QDBusMessage::createMethodCall(SERVICE_LOGIND, FChemin, INTERFACE_PROPRIETES, QStringLiteral("GetAll"));
    m << INTERFACE_SESSION;
    Appeler(m, [this, APremiere](const QDBusMessage& AReponse) {
      if (AReponse.arguments().size() != 1) return;
      const QVariantMap proprietes = qdbus_cast<QVariantMap>(AReponse.arguments().front());
      FSession = proprietes.value(QStringLiteral("Id")).toString().toStdString();
      // A property missing from the reply takes the remembered value, so it compares equal and
      // tells nothing.
      const bool verrouillee = proprietes.value(QStringLiteral("LockedHint"), FVerrouillee).toBool();
      const bool active = proprietes.value(QStringLiteral("Active"), FActive).toBool();
      if (APremiere)
      {
        // Written directly, not through Verrouillee and Active, which would call the handler. A
        // program started in a locked session thus hears nothing at first, then cscDeverrouillage
        // when it is unlocked.
        FVerrouillee = verrouillee;
        FActive = active;
        FSuivie = true;
        return;
      }
      Verrouillee(verrouillee);
      Active(active);
    });
  }

  // The locker's hint and logind's requests to lock report the same change: told once.
  void Verrouillee(bool AValeur)
  {
    if (AValeur == FVerrouillee) return;
    // Stored before the call, so that a handler that runs the event loop again does not hear the
    // same change twice.
    FVerrouillee = AValeur;
    FGestion(AValeur ? cscVerrouillage : cscDeverrouillage, FSession);
  }
  void Active(bool AValeur)
  {
    if (AValeur == FActive) return;
    FActive = AValeur;
    FGestion(AValeur ? cscConnexionConsole : cscDeconnexionConsole, FSession);
  }

  std::function<void(TypeChangementSession, const std::string&)> FGestion;
  // Declared before FConnexion, which is opened under this name while the members are initialised
  // in order.
  QString FNom;
  QDBusConnection FConnexion;
  QString FChemin;
  std::string FSession;
  bool FVerrouillee = false;
  bool FActive = true;
  bool FSuivie = false;
};

TNotificationsSession::TNotificationsSession(std::function<void(TypeChangementSession, const std::string&)> AGestion)
    : FImpl(std::make_unique<TImpl>(std::move(AGestion)))
{
}

TNotificationsSession::~TNotificationsSession() = default;

bool TNotificationsSession::Suivie() const { return FImpl->Suivie(); }

#include "NotificationsSession.moc"
