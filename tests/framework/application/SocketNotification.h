// A datagram socket standing in for the service manager's notification socket
// (NOTIFY_SOCKET), for tests that run a program as a service.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class SocketNotification
{
public:
  explicit SocketNotification(const std::string& AChemin)
  {
    FFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", AChemin.c_str());
    ::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    timeval t{30, 0};
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  }
  SocketNotification(const SocketNotification&) = delete;
  SocketNotification& operator=(const SocketNotification&) = delete;
  ~SocketNotification() { ::close(FFd); }

  // The next message (empty after 30 s without one: a sanitized program on a loaded machine
  // starts slowly).
  std::string Recevoir()
  {
    char tampon[4096];
    const ssize_t n = ::recv(FFd, tampon, sizeof tampon, 0);
    return n > 0 ? std::string(tampon, static_cast<std::size_t>(n)) : std::string();
  }
  // True once a message holding ATexte has come; never waits (for callers that must keep
  // their own loop running meanwhile).
  bool Arrive(const std::string& ATexte)
  {
    char tampon[4096];
    ssize_t n;
    while ((n = ::recv(FFd, tampon, sizeof tampon, MSG_DONTWAIT)) > 0)
      FRecus.append(tampon, static_cast<std::size_t>(n)).push_back('\n');
    return FRecus.find(ATexte) != std::string::npos;
  }
  // Messages until one holds ATexte; that one (empty when none came).
  std::string RecevoirJusqua(const std::string& ATexte)
  {
    for (int i = 0; i < 20; ++i)
    {
      std::string m = Recevoir();
      if (m.empty() || m.find(ATexte) != std::string::npos) return m;
    }
    return {};
  }

private:
  int FFd = -1;
  std::string FRecus;  // what Arrive has read
};
