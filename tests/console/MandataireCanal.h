// A loopback TCP forwarder between a console and a relay's administration listener that
// counts the relay's channel messages (0xA0 "Kovalin", the length times 0x2E5BF271, the
// payload) and passes the first N of them as they are; after that, as asked, the relay's
// messages are read and kept back (the console's pending calls are never answered while its
// connection stays open) or each is passed twice (every answer comes again). The console's
// bytes always go through. One thread; every accepted connection is
// served until the forwarder goes.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace essai
{
class MandataireCanal
{
public:
  enum class Apres
  {
    Retenir,
    Doubler
  };
  // AMessagesPasses: how many of the relay's messages reach the console as they are,
  // counted over every connection.
  MandataireCanal(std::uint16_t APortRelais, int AMessagesPasses, Apres AApres = Apres::Retenir)
      : FPortRelais(APortRelais), FPasses(AMessagesPasses), FApres(AApres)
  {
    FEcoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Adresse(0);
    socklen_t l = sizeof a;
    if (FEcoute < 0 || ::bind(FEcoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FEcoute, 8) != 0 ||
        ::getsockname(FEcoute, reinterpret_cast<sockaddr*>(&a), &l) != 0)
      return;
    FPort = ntohs(a.sin_port);
    ::pipe2(FArret, O_CLOEXEC);
    FFil = std::thread([this] { Servir(); });
  }
  ~MandataireCanal()
  {
    if (FFil.joinable())
    {
      const char c = 0;
      (void)!::write(FArret[1], &c, 1);
      FFil.join();
    }
    for (int f : {FEcoute, FArret[0], FArret[1]})
      if (f >= 0) ::close(f);
  }
  MandataireCanal(const MandataireCanal&) = delete;
  MandataireCanal& operator=(const MandataireCanal&) = delete;

  // The port the console is given; 0 when the forwarder could not listen.
  std::uint16_t Port() const { return FPort; }
  // The relay's messages passed as they are so far, and those after them (kept back or doubled).
  int Passes() const { return FPassesVus.load(); }
  int Retenus() const { return FRetenus.load(); }
  // The console's messages sent after the last one passed: calls that will get no answer.
  int EnvoyesSansReponse() const { return FSansReponse.load(); }
  // Every message of the console's.
  int Envoyes() const { return FEnvoyes.load(); }

private:
  struct Sens
  {
    std::vector<std::uint8_t> Tampon;  // bytes of a message not yet whole
  };
  struct Liaison
  {
    int Console = -1, Relais = -1;
    Sens VersConsole, VersRelais;
  };

  static sockaddr_in Adresse(std::uint16_t APort)
  {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(APort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  // The whole messages at the front of ASens's buffer, taken out one at a time.
  template <class F>
  static void Messages(Sens& ASens, F AUnMessage)
  {
    for (;;)
    {
      if (ASens.Tampon.size() < 16) return;
      std::uint64_t l = 0;
      std::memcpy(&l, ASens.Tampon.data() + 8, 8);
      const std::size_t total = 16 + static_cast<std::size_t>(l / 0x2E5BF271);
      if (ASens.Tampon.size() < total) return;
      AUnMessage(std::vector<std::uint8_t>(ASens.Tampon.begin(), ASens.Tampon.begin() + static_cast<std::ptrdiff_t>(total)));
      ASens.Tampon.erase(ASens.Tampon.begin(), ASens.Tampon.begin() + static_cast<std::ptrdiff_t>(total));
    }
  }

  static void EcrireTout(int AFd, const std::vector<std::uint8_t>& AOctets)
  {
    std::size_t fait = 0;
    while (fait < AOctets.size())
    {
      const ssize_t n = ::send(AFd, AOctets.data() + fait, AOctets.size() - fait, MSG_NOSIGNAL);
      if (n <= 0) return;
      fait += static_cast<std::size_t>(n);
    }
  }

  void Servir()
  {
    std::vector<Liaison> liaisons;
    for (;;)
    {
      std::vector<pollfd> p = {{FArret[0], POLLIN, 0}, {FEcoute, POLLIN, 0}};
      for (const Liaison& l : liaisons)
      {
        p.push_back({l.Console, POLLIN, 0});
        p.push_back({l.Relais, POLLIN, 0});
      }
      if (::poll(p.data(), p.size(), -1) < 0) continue;
      if (p[0].revents) break;
      if (p[1].revents & POLLIN)
      {
        Liaison l;
        l.Console = ::accept4(FEcoute, nullptr, nullptr, SOCK_CLOEXEC);
        l.Relais = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = Adresse(FPortRelais);
        if (l.Console >= 0 && l.Relais >= 0 && ::connect(l.Relais, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
          liaisons.push_back(std::move(l));
        else
          for (int f : {l.Console, l.Relais})
            if (f >= 0) ::close(f);
        continue;
      }
      for (std::size_t i = 0; i < liaisons.size(); ++i)
      {
        Liaison& l = liaisons[i];
        bool fermee = false;
        for (int cote = 0; cote < 2 && !fermee; ++cote)
        {
          const pollfd& e = p[2 + 2 * i + static_cast<std::size_t>(cote)];
          if (!(e.revents & (POLLIN | POLLHUP | POLLERR))) continue;
          std::uint8_t octets[65536];
          const ssize_t n = ::recv(e.fd, octets, sizeof octets, 0);
          if (n <= 0)
          {
            fermee = true;
            break;
          }
          Sens& s = cote == 0 ? l.VersRelais : l.VersConsole;
          s.Tampon.insert(s.Tampon.end(), octets, octets + n);
          if (cote == 0)
            Messages(s, [&](const std::vector<std::uint8_t>& M) {
              ++FEnvoyes;
              if (FPassesVus.load() >= FPasses) ++FSansReponse;
              EcrireTout(l.Relais, M);
            });
          else
            Messages(s, [&](const std::vector<std::uint8_t>& M) {
              if (FPassesVus.load() < FPasses)
              {
                ++FPassesVus;
                EcrireTout(l.Console, M);
              }
              else
              {
                ++FRetenus;
                if (FApres == Apres::Doubler)
                {
                  EcrireTout(l.Console, M);
                  EcrireTout(l.Console, M);
                }
              }
            });
        }
        if (fermee)
        {
          ::close(l.Console);
          ::close(l.Relais);
          liaisons.erase(liaisons.begin() + static_cast<std::ptrdiff_t>(i));
          break;  // the poll set changed
        }
      }
    }
    for (const Liaison& l : liaisons)
    {
      ::close(l.Console);
      ::close(l.Relais);
    }
  }

  std::uint16_t FPortRelais;
  int FPasses;
  Apres FApres;
  int FEcoute = -1;
  int FArret[2] = {-1, -1};
  std::uint16_t FPort = 0;
  std::atomic<int> FPassesVus{0}, FRetenus{0}, FSansReponse{0}, FEnvoyes{0};
  std::thread FFil;
};
}  // namespace essai
