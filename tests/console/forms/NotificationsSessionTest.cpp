// The session notifications of the common main window, from a stand-in of logind on a
// private bus that plays the system bus: each change of its session told once, another
// session's signals ignored; without a bus or without logind, nothing and no error.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/forms/KVFenetrePrincipaleCommune.h"
#include "platform/gui/NotificationsSession.h"
#include "tests/console/AttenteQt.h"
#include "tests/framework/application/EnvironnementIsole.h"
#include "tests/platform/gui/EnvironnementQt.h"

namespace notifications_session_test
{
// D-Bus paths escape a leading digit as an underscore and its hexadecimal code: "_32" is the
// character "2", the Id that GetAll answers. The "_33" used below is therefore session "3".
const QString CHEMIN_SESSION = QStringLiteral("/org/freedesktop/login1/session/_32");
const QString INTERFACE_SESSION = QStringLiteral("org.freedesktop.login1.Session");

// logind as far as a session's window asks: which session, its state, its signals.
class TFauxLogind : public QDBusVirtualObject
{
public:
  QString introspect(const QString&) const override { return {}; }
  // Returning true tells Qt the call was answered here; false makes it send an error reply to the
  // caller.
  bool handleMessage(const QDBusMessage& AMessage, const QDBusConnection& AConnexion) override
  {
    if (AMessage.member() == QLatin1String("GetSession") && AMessage.path() == QLatin1String("/org/freedesktop/login1"))
    {
      // The identifier asked for is kept for the tests, but the answer is the same path whatever
      // it is, so "auto" also leads to session 2.
      Demandes.push_back(AMessage.arguments().value(0).toString().toStdString());
      AConnexion.send(AMessage.createReply(QVariant::fromValue(QDBusObjectPath(CHEMIN_SESSION))));
      return true;
    }
    if (AMessage.member() == QLatin1String("GetAll") && AMessage.path() == CHEMIN_SESSION)
    {
      ++Lectures;
      // Built from the fields at each call, so a test changes what the next read returns by
      // setting Active or Verrouillee first.
      const QVariantMap etat{{QStringLiteral("Id"), QStringLiteral("2")},
                             {QStringLiteral("Active"), Active},
                             {QStringLiteral("LockedHint"), Verrouillee}};
      AConnexion.send(AMessage.createReply(QVariant::fromValue(etat)));
      return true;
    }
    return false;
  }
  std::vector<std::string> Demandes;
  int Lectures = 0;
  bool Active = true;
  bool Verrouillee = false;
};

class TFenetreSession : public TKVFenetrePrincipaleCommune
{
public:
  std::vector<std::pair<TypeChangementSession, std::string>> Recues;

protected:
  void TraitementPeriodique() override {}
  // Notes each session change, then passes the event on, so the base window still handles it. The
  // type is compared before the cast, which is only valid for that event.
  bool event(QEvent* AEvenement) override
  {
    if (AEvenement->type() == TEvenementChangementSession::Genre())
    {
      const auto* e = static_cast<TEvenementChangementSession*>(AEvenement);
      Recues.emplace_back(e->Code(), e->Session());
    }
    return TKVFenetrePrincipaleCommune::event(AEvenement);
  }
};

class NotificationsSession : public EnvironnementIsole
{
protected:
  void SetUp() override
  {
    EnvironnementIsole::SetUp();
    // Owner-only access, as the XDG specification requires of a runtime directory.
    std::filesystem::permissions(FRacine + "/XDG_RUNTIME_DIR", std::filesystem::perms::owner_all);
    // Only variables that were set are kept. The session name is then removed so that a test
    // starts without one, even when run from a real desktop session.
    for (const char* v : {"DBUS_SYSTEM_BUS_ADDRESS", "XDG_SESSION_ID"})
      if (const char* valeur = std::getenv(v)) FAnciennes.emplace_back(v, valeur);
    ::unsetenv("XDG_SESSION_ID");
  }
  void TearDown() override
  {
    QDBusConnection::disconnectFromBus(QStringLiteral("faux-logind"));
    // Null when the test started no bus.
    if (FBus)
    {
      FBus->terminate();
      FBus->waitForFinished(5000);
      FBus.reset();
    }
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // The private address has just been removed, so a bus address that was unset before the test
    // stays unset.
    for (const auto& [nom, valeur] : FAnciennes) ::setenv(nom.c_str(), valeur.c_str(), 1);
    EnvironnementIsole::TearDown();
  }
  // A bus of the test's own, given as the system bus.
  void DemarrerBus()
  {
    const std::string socket = FRacine + "/bus";
    FBus = std::make_unique<QProcess>();
    // The session configuration lets an ordinary user own the login1 name, which the system bus
    // policy reserves. Without forking, the daemon stays the direct child that TearDown
    // terminates.
    FBus->start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                 QString::fromStdString("--address=unix:path=" + socket)});
    ASSERT_TRUE(FBus->waitForStarted(5000)) << "dbus-daemon (package dbus-daemon)";
    // A started process may not be listening yet; the socket file appears once the daemon has
    // bound it. Only then is the address published.
    KV_ATTENDRE_VRAI(std::filesystem::exists(socket), 5000);
    FAdresse = "unix:path=" + socket;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", FAdresse.c_str(), 1);
  }
  // The stand-in's connection, its name taken on the bus.
  QDBusConnection ConnexionLogind()
  {
    // Needs DemarrerBus first, which fills FAdresse. The connection has its own name, so TearDown
    // can close it by that name.
    QDBusConnection c = QDBusConnection::connectToBus(QString::fromStdString(FAdresse), QStringLiteral("faux-logind"));
    EXPECT_TRUE(c.isConnected());
    EXPECT_TRUE(c.registerService(QStringLiteral("org.freedesktop.login1")));
    // SubPath sends calls for this path and all those below it to FLogind, so the session's path
    // needs no registration of its own.
    EXPECT_TRUE(c.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &FLogind, QDBusConnection::SubPath));
    return c;
  }
  static void Emettre(QDBusConnection& AConnexion, const QString& AChemin, const QString& AInterface,
                      const QString& ANom, const QVariantList& AArguments = {})
  {
    QDBusMessage s = QDBusMessage::createSignal(AChemin, AInterface, ANom);
    s.setArguments(AArguments);
    // A fatal assertion is allowed here because the method returns void.
    ASSERT_TRUE(AConnexion.send(s));
  }
  static QVariantList Proprietes(const QVariantMap& AChangees, const QStringList& AInvalidees = {})
  {
    // The arguments of PropertiesChanged in their standard order: interface, changed values, then
    // names of properties whose new value is not given.
    return {INTERFACE_SESSION, QVariant::fromValue(AChangees), AInvalidees};
  }

  std::unique_ptr<QProcess> FBus;
  std::string FAdresse;
  TFauxLogind FLogind;
  std::vector<std::pair<std::string, std::string>> FAnciennes;
};

using Attendues = std::vector<std::pair<TypeChangementSession, std::string>>;

// Locked by logind's request then by the locker's hint: one notification; unlocked; the seat
// taken by another session and given back; a lock read again after an invalidated hint. A
// neighbouring session's lock reaches nobody.
TEST_F(NotificationsSession, ChaqueChangementDeSaSessionUneFois)
{
  DemarrerBus();
  // logind must be on the bus before the window is made, since the window asks it for its session.
  QDBusConnection logind = ConnexionLogind();
  std::unique_ptr<TFenetreSession> f(TKVCustomForm::Creer<TFenetreSession>());
  // D-Bus signals are not kept for late subscribers, so none is sent before the window follows its
  // session.
  KV_ATTENDRE_VRAI(f->NotificationsSessionSuivies(), 5000);
  EXPECT_EQ(FLogind.Demandes, std::vector<std::string>{"auto"}) << "the process's own session";

  Emettre(logind, CHEMIN_SESSION, INTERFACE_SESSION, QStringLiteral("Lock"));
  Emettre(logind, CHEMIN_SESSION, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
          Proprietes({{QStringLiteral("LockedHint"), true}}));
  Emettre(logind, QStringLiteral("/org/freedesktop/login1/session/_33"), INTERFACE_SESSION, QStringLiteral("Unlock"));
  // Three signals, one notification: the hint repeats the state Lock already gave, and the Unlock
  // is for session 3.
  KV_ATTENDRE_EGAL(f->Recues.size(), 1u, 5000);
  Emettre(logind, CHEMIN_SESSION, INTERFACE_SESSION, QStringLiteral("Unlock"));
  Emettre(logind, CHEMIN_SESSION, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
          Proprietes({{QStringLiteral("Active"), false}}));
  // Two properties but one notification: the session becomes active again, while it was already
  // unlocked.
  Emettre(logind, CHEMIN_SESSION, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
          Proprietes({{QStringLiteral("Active"), true}, {QStringLiteral("LockedHint"), false}}));
  // Set before the signal, because an invalidated hint carries no value and the window has to read
  // the state again to learn of the lock.
  FLogind.Verrouillee = true;
  Emettre(logind, CHEMIN_SESSION, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
          Proprietes({}, {QStringLiteral("LockedHint")}));
  KV_ATTENDRE_EGAL(f->Recues.size(), 5u, 5000);
  // The whole list is compared, so the order counts as well as the absence of duplicates.
  EXPECT_EQ(f->Recues, (Attendues{{cscVerrouillage, "2"},
                                  {cscDeverrouillage, "2"},
                                  {cscDeconnexionConsole, "2"},
                                  {cscConnexionConsole, "2"},
                                  {cscVerrouillage, "2"}}));
}

// The session named by the desktop's environment is the one asked for; its starting state
// is no change.
TEST_F(NotificationsSession, SessionDeLEnvironnementEtEtatDeDepart)
{
  DemarrerBus();
  // Set before the window exists, so its first read of the state already says locked.
  FLogind.Verrouillee = true;
  QDBusConnection logind = ConnexionLogind();
  ::setenv("XDG_SESSION_ID", "2", 1);
  std::unique_ptr<TFenetreSession> f(TKVCustomForm::Creer<TFenetreSession>());
  KV_ATTENDRE_VRAI(f->NotificationsSessionSuivies(), 5000);
  EXPECT_EQ(FLogind.Demandes, std::vector<std::string>{"2"});
  // Sent ahead of the unlock on the same connection, so a wrongly reported lock would come first
  // in the list.
  Emettre(logind, CHEMIN_SESSION, INTERFACE_SESSION, QStringLiteral("Lock"));
  Emettre(logind, CHEMIN_SESSION, INTERFACE_SESSION, QStringLiteral("Unlock"));
  KV_ATTENDRE_EGAL(f->Recues.size(), 1u, 5000);
  EXPECT_EQ(f->Recues, (Attendues{{cscDeverrouillage, "2"}})) << "already locked: only the unlock is news";
}

// No system bus, or a bus without logind: the window is made and works, told nothing.
TEST_F(NotificationsSession, SansBusNiLogindRien)
{
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + FRacine + "/absent").c_str(), 1);
  {
    std::unique_ptr<TFenetreSession> f(TKVCustomForm::Creer<TFenetreSession>());
    f->show();
    // Nothing signals an absence, so a fixed delay gives a notification the time to arrive.
    QTest::qWait(100);
    EXPECT_FALSE(f->NotificationsSessionSuivies());
    EXPECT_TRUE(f->Recues.empty());
  }
  // ConnexionLogind is not called this time: the bus answers, but the login1 name has no owner.
  DemarrerBus();
  std::unique_ptr<TFenetreSession> f(TKVCustomForm::Creer<TFenetreSession>());
  f->show();
  QTest::qWait(300);
  EXPECT_FALSE(f->NotificationsSessionSuivies());
  EXPECT_TRUE(f->Recues.empty());
}
}  // namespace notifications_session_test
