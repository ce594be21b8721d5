// The changes of the desktop session the program runs in, as logind tells them on the
// system bus: locked, unlocked, switched away from (another session took the seat) and
// back. Delivered on the GUI thread as the codes the session notifications carry, each
// change once, from asynchronous calls on a connection of its own (DBUS_SYSTEM_BUS_ADDRESS
// read at each start), listening to that session's object only. Without
// a system bus or without logind, nothing is delivered and nothing is reported: a
// program runs the same outside a desktop session. GUI thread only.
#pragma once

#include <QEvent>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

enum TypeChangementSession : std::uint32_t
{
  cscConnexionConsole = 1,     // the session took the seat again
  cscDeconnexionConsole = 2,   // another session took the seat
  cscVerrouillage = 7,
  cscDeverrouillage = 8,
};

// What a window that registered for its session's notifications receives.
class TEvenementChangementSession : public QEvent
{
public:
  TEvenementChangementSession(TypeChangementSession ACode, std::string ASession);
  static QEvent::Type Genre();
  TypeChangementSession Code() const { return FCode; }
  // logind's identifier of the session ("2", "c1").
  const std::string& Session() const { return FSession; }

private:
  TypeChangementSession FCode;
  std::string FSession;
};

class TNotificationsSession
{
public:
  // Follows the session of XDG_SESSION_ID, else the one logind gives this process
  // ("auto": its own, or its user's display session). Each change of state is told once,
  // however many of logind's signals report it.
  explicit TNotificationsSession(std::function<void(TypeChangementSession, const std::string& ASession)> AGestion);
  ~TNotificationsSession();
  TNotificationsSession(const TNotificationsSession&) = delete;
  TNotificationsSession& operator=(const TNotificationsSession&) = delete;

  // A session is followed: logind answered which, and its state.
  bool Suivie() const;

private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};
