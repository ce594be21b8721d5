// Load test of the TCP server endpoint on loopback: N client connections each keep
// one network order in flight; the server echoes every order back to its sender.
// Reports frames per second (round trips) and latency percentiles. Bounded by a frame
// count and a duration; loopback only.
//
//   charge_tcp [--connexions N] [--trames M] [--taille OCTETS] [--duree S]
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/GestionnaireInvocateursMultiples.h"
#include "framework/transport/CommunicationTcpServeur.h"
#include "tools/ProprietaireTcpFonctions.h"
#include "platform/core/BoucleEvenements.h"

namespace
{
using Horloge = std::chrono::steady_clock;

// Runs a server on its own loop thread while the main thread drives all the client sockets through
// one poll loop. The server sends a new connection its ident; the client stores it and sends its
// first order. Each echo then gives one latency sample and triggers that client's next order,
// until the frame count or the deadline is reached. Once the loop thread has started, main reaches
// the server only by posting to the loop.
struct TClient
{
  int Socket = -1;
  std::int32_t Ident = 0;
  TBufferDynamique Reception;
  Horloge::time_point Depart;
};

// The first match wins. A name given last, with no value after it, yields the default, while atol
// turns text that is not a number into 0, which main then clamps: "--connexions abc" runs one
// client.
long Argument(int argc, char** argv, const char* ANom, long ADefaut)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], ANom) == 0) return std::atol(argv[i + 1]);
  return ADefaut;
}
}  // namespace

int main(int argc, char** argv)
{
  const int connexions = static_cast<int>(std::clamp(Argument(argc, argv, "--connexions", 32), 1L, 1000L));
  const long trames = std::clamp(Argument(argc, argv, "--trames", 200000), 1L, 10000000L);
  const auto taille = static_cast<std::size_t>(std::clamp(Argument(argc, argv, "--taille", 256), 0L, 1L << 20));
  const long duree = std::clamp(Argument(argc, argv, "--duree", 10), 1L, 120L);

  // The server on its own loop and thread.
  auto boucle = CreerBoucleAsio();
  TGestionnaireInvocateursMultiples evenements(geiAbandonner);
  TCommunicationTcpServeur serveur(&evenements, *boucle);
  serveur.SetAdresseLocal("127.0.0.1");
  // Every client comes from one address: past the cap an address has by default.
  TLimitesServeurTcp limites = serveur.Limites();
  limites.ConnexionsMaxParAdresse = limites.ConnexionsMax;
  serveur.SetLimites(limites);
    TProprietaireTcpFonctions proprio;
    serveur.SetProprietaire(&proprio);
  serveur.SetDeconnecterClientsMorts(false);
  std::atomic<int> prets{0};
  // A client sends nothing until this ident frame reaches it, so the frame also starts its
  // traffic.
  proprio.SurCommunicationPreteF = [&](std::int32_t, std::int32_t AIdent, std::int32_t, std::int32_t) {
    serveur.EnvoyerIdentConnexion(AIdent, 0, AIdent, 0, 0);
    ++prets;
  };
  proprio.ExecuterOrdreReseauF = [&](TCommunicationTcp*, const TAdresseSocketIPv4&, std::int32_t AIdent, std::int32_t,
                                    std::span<const std::uint8_t> AParametre) { serveur.EnvoyerOrdreReseau(AIdent, 0, AParametre); };
  serveur.Activer();
  const std::uint16_t port = serveur.PortEcoute();
  std::thread fil([&] { boucle->Executer(); });

  std::vector<TClient> clients(static_cast<std::size_t>(connexions));
  for (auto& c : clients)
  {
    c.Socket = ::socket(AF_INET, SOCK_STREAM, 0);
    int un = 1;
    ::setsockopt(c.Socket, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(c.Socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    {
      std::perror("connect");
      return 1;
    }
  }

  const TBytes charge(taille, 0x5A);
  std::vector<double> latences;
  latences.reserve(static_cast<std::size_t>(trames));
  std::vector<pollfd> attente(clients.size());
  for (std::size_t i = 0; i < clients.size(); ++i) attente[i] = {clients[i].Socket, POLLIN, 0};
  const auto debut = Horloge::now();
  const auto limite = debut + std::chrono::seconds(duree);
  long envoyees = 0;
  std::uint8_t tampon[65536];

  auto envoyer = [&](TClient& c) {
    TBytes t = EncoderTrameOrdreReseau(c.Ident, 0, charge);
    // Taken after encoding, so the sample leaves out the cost of building the frame. One Depart
    // per client is enough, because the next order leaves only once the echo is in.
    c.Depart = Horloge::now();
    ::send(c.Socket, t.data(), t.size(), MSG_NOSIGNAL);
    ++envoyees;
  };

  bool fini = false;
  while (!fini && Horloge::now() < limite)
  {
    // The 100 ms timeout brings the loop back to its deadline check even when no socket is ready.
    if (::poll(attente.data(), attente.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < clients.size(); ++i)
    {
      if (!(attente[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      TClient& c = clients[i];
      ssize_t n = ::recv(c.Socket, tampon, sizeof tampon, MSG_DONTWAIT);
      if (n <= 0)
      {
        std::fprintf(stderr, "connexion %zu fermée\n", i);
        fini = true;
        break;
      }
      c.Reception.Put(tampon, n);
      TOrdreRecu ordre;
      // One recv may bring several frames or part of one, so bytes gather in Reception and are
      // decoded until no whole frame is left.
      while (DecoderTrame(c.Reception, "charge", ordre))
      {
        if (ordre.Ordre == CM_ENVOYER_IDENT_CONNEXION)
          c.Ident = ordre.IdentConnexion;
        else if (ordre.Ordre == CM_ENVOYER_OrdreReseau)
          latences.push_back(std::chrono::duration<double, std::micro>(Horloge::now() - c.Depart).count());
        else
          continue;
        // With 32 connections and --trames 10, at most ten clients send; the others get their
        // ident and stay idle, and the tenth echo ends the run.
        if (envoyees < trames)
          envoyer(c);
        else if (static_cast<long>(latences.size()) >= trames)
          fini = true;
        ordre = {};
      }
    }
  }
  const double secondes = std::chrono::duration<double>(Horloge::now() - debut).count();

  // Posted so that Desactiver runs on the loop's thread, before the loop stops. The join must
  // follow, since the lambda and the callbacks refer to locals of main.
  boucle->Poster([&] { serveur.Desactiver(MDA_Aucun); boucle->Arreter(); });
  fil.join();
  for (auto& c : clients) ::close(c.Socket);

  // Also protects centile, where size() - 1 would wrap around on an empty vector.
  if (latences.empty())
  {
    std::fprintf(stderr, "aucun aller-retour mesuré\n");
    return 1;
  }
  std::sort(latences.begin(), latences.end());
  // Picks a sample without interpolating: p = 0.50 over 200 samples gives index 100 of the sorted
  // list.
  auto centile = [&](double p) { return latences[std::min(latences.size() - 1, static_cast<std::size_t>(p * latences.size()))]; };
  std::printf("connexions=%d taille=%zu allers-retours=%zu durée=%.2f s\n", connexions, taille, latences.size(), secondes);
  std::printf("trames/s (aller-retour)=%.0f\n", static_cast<double>(latences.size()) / secondes);
  std::printf("latence µs: p50=%.1f p90=%.1f p99=%.1f max=%.1f\n", centile(0.50), centile(0.90), centile(0.99),
              latences.back());
  return 0;
}
