// A loopback HTTP server for the tests: each connection's request head is handed to the
// handler, whose answer is written back before the connection closes (an empty answer
// closes it at once). Accepts until destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One background thread serves the connections one after another and also runs the handler, so a
// slow handler delays the next client, and data it shares with the test needs its own
// synchronisation.
class TServeurBoucleEssai
{
public:
  using TypeGestion = std::function<std::string(const std::string& ARequete)>;

  explicit TServeurBoucleEssai(TypeGestion AGestion) : FGestion(std::move(AGestion))
  {
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &l);
    // The bind asked for port 0, so the kernel picked a free port; getsockname is what makes it
    // known.
    FPort = ntohs(a.sin_port);
    ::listen(FSocket, 16);
    // Started last, once the socket listens, so a client can connect as soon as the constructor
    // returns.
    FThread = std::thread([this] { Boucle(); });
  }
  ~TServeurBoucleEssai()
  {
    FArret = true;
    // The loop rereads the flag after a poll of at most 50 ms or at the end of the current
    // connection. Closing the socket before the join would pull it from under the loop.
    FThread.join();
    ::close(FSocket);
  }
  std::uint16_t Port() const { return FPort; }
  std::string Adresse() const { return "127.0.0.1:" + std::to_string(FPort); }
  std::vector<std::string> Requetes()
  {
    std::lock_guard v(FVerrou);
    return FRequetes;
  }

private:
  void Boucle()
  {
    while (!FArret)
    {
      pollfd p{FSocket, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string requete;
      char tampon[4096];
      while (requete.find("\r\n\r\n") == std::string::npos)
      {
        pollfd q{c, POLLIN, 0};
        // Two seconds of silence end the reading; whatever arrived is still recorded and handed to
        // the handler.
        if (::poll(&q, 1, 2000) <= 0) break;
        const ssize_t n = ::recv(c, tampon, sizeof tampon, 0);
        if (n <= 0) break;
        requete.append(tampon, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard v(FVerrou);
        FRequetes.push_back(requete);
      }
      // Called with the lock released, so a handler may itself call Requetes(), which already
      // includes this request.
      const std::string reponse = FGestion(requete);
      for (std::size_t envoye = 0; envoye < reponse.size();)
      {
        const ssize_t n = ::send(c, reponse.data() + envoye, reponse.size() - envoye, MSG_NOSIGNAL);
        if (n <= 0) break;
        envoye += static_cast<std::size_t>(n);
      }
      ::shutdown(c, SHUT_RDWR);
      ::close(c);
    }
  }

  TypeGestion FGestion;
  int FSocket = -1;
  std::uint16_t FPort = 0;
  std::atomic<bool> FArret{false};
  std::mutex FVerrou;
  std::vector<std::string> FRequetes;
  std::thread FThread;
};

// AEntetes must end each of its header lines with CRLF, because the blank line before the body
// follows it directly.
inline std::string ReponseHttp(const std::string& AStatut, const std::string& ACorps, const std::string& AEntetes = "")
{
  return "HTTP/1.1 " + AStatut + "\r\nContent-Length: " + std::to_string(ACorps.size()) +
         "\r\nConnection: close\r\n" + AEntetes + "\r\n" + ACorps;
}
