// The ceiling of one link's serial stage: what one thread can frame, decipher and move per
// round trip for a single link, with nothing of the relay around it. Each iteration is a
// batch of B round trips of 1 KiB network orders (the load's: a 44-byte envelope and the
// echo call enciphered with the default key): the B frames written into one send queue and
// sent in one call on a loopback socket to an echo thread, then read back and decoded frame by
// frame with the envelope read. The rate is round trips per second of the measuring thread's
// CPU: what one core could carry on one link. Beside it, the relay's own loop's figure is its
// round trips per second of that loop's CPU (charge_relais, coeur_principale).
//   build/bench/bench_liaison_plafond          (the echo thread best on another core)
// BM_LiaisonTrames: framing and moving only. BM_LiaisonTramesDechiffrees: each body deciphered
// on the way out and on the way back, as the relay reads every message it routes (it sends on
// the bytes a message came in). BM_LiaisonTramesChiffrees: enciphered as well each way, what
// a stage that could not pass the bytes on would add.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "framework/core/Guid.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/transport/BufferDynamique.h"
#include "framework/transport/EnveloppeOrdreReseau.h"
#include "framework/transport/I_Chiffreur.h"
#include "framework/transport/TrameTCP.h"

namespace
{
enum class TCoutChiffre { Aucun, Dechiffrer, ChiffrerEtDechiffrer };

// A loopback TCP connection whose far end echoes every byte it gets until the near end closes.
class TPaireEcho
{
public:
  TPaireEcho()
  {
    const int ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    ::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(ecoute, 1);
    ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l);
    FBouts[0] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(FBouts[0], reinterpret_cast<sockaddr*>(&a), sizeof a);
    FBouts[1] = ::accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(ecoute);
    int un = 1;
    for (int b : FBouts) ::setsockopt(b, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
    FEcho = std::thread([this] {
      std::vector<std::uint8_t> t(1 << 20);
      for (;;)
      {
        const ssize_t n = ::recv(FBouts[1], t.data(), t.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t fait = 0; fait < n;)
        {
          const ssize_t e = ::send(FBouts[1], t.data() + fait, static_cast<std::size_t>(n - fait), MSG_NOSIGNAL);
          if (e <= 0) return;
          fait += e;
        }
      }
    });
  }
  ~TPaireEcho()
  {
    ::shutdown(FBouts[0], SHUT_RDWR);
    FEcho.join();
    ::close(FBouts[0]);
    ::close(FBouts[1]);
  }
  int Bout() const { return FBouts[0]; }

private:
  int FBouts[2];
  std::thread FEcho;
};

void BM_Liaison(benchmark::State& state, TCoutChiffre ACout)
{
  const std::size_t lot = static_cast<std::size_t>(state.range(0));
  TRef<IChiffreur> chiffreur = ChiffreurCanalParDefaut();
  // A body of the load's size: 1 KiB and its call's header.
  const TBytes clair(1024 + 40, 0x5A);
  const TBytes chiffre = chiffreur->Chiffrer(clair);
  const TGUID source = TGUID::Parse("{11111111-2222-3333-4444-000000000001}");
  const TGUID cible = TGUID::Parse("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
  TPaireEcho paire;
  TBytes envoi, dechiffre, rechiffre, corps;
  TBufferDynamique reception;
  std::vector<std::uint8_t> zone(1 << 20);
  std::int32_t echange = 0;
  std::int64_t allersRetours = 0;
  for (auto _ : state)
  {
    envoi.clear();
    for (std::size_t i = 0; i < lot; ++i)
    {
      std::span<const std::uint8_t> donnees = chiffre;
      if (ACout != TCoutChiffre::Aucun && !chiffreur->TenterDechiffrer(chiffre, dechiffre)) state.SkipWithError("déchiffrement");
      if (ACout == TCoutChiffre::ChiffrerEtDechiffrer) donnees = rechiffre = chiffreur->Chiffrer(dechiffre);
      const auto entete = EnteteTrameOrdreReseau(7, 0x504, TAILLE_ENTETE_ENVELOPPE + donnees.size());
      const auto enveloppe = EcrireEnteteEnveloppeOrdreReseau(source, cible, ++echange, 0x104, donnees.size());
      envoi.insert(envoi.end(), entete.begin(), entete.end());
      envoi.insert(envoi.end(), enveloppe.begin(), enveloppe.end());
      envoi.insert(envoi.end(), donnees.begin(), donnees.end());
    }
    for (std::size_t fait = 0; fait < envoi.size();)
    {
      const ssize_t n = ::send(paire.Bout(), envoi.data() + fait, envoi.size() - fait, MSG_NOSIGNAL);
      if (n <= 0) return state.SkipWithError("envoi");
      fait += static_cast<std::size_t>(n);
    }
    std::size_t recus = 0;
    while (recus < lot)
    {
      const ssize_t n = ::recv(paire.Bout(), zone.data(), zone.size(), 0);
      if (n <= 0) return state.SkipWithError("réception");
      reception.Put(zone.data(), n);
      DecoderOrdres(
          reception, corps, ORDRES_COTE_CLIENT, {}, [] { return std::string("liaison"); },
          [&](const TOrdreRecu& AOrdre) {
            const TVueEnveloppeOrdreReseau e = LireVueEnveloppeOrdreReseau(LireOrdreReseau(AOrdre, {}).Payload);
            if (ACout != TCoutChiffre::Aucun && !chiffreur->TenterDechiffrer(e.Donnees, dechiffre))
              state.SkipWithError("déchiffrement");
            if (ACout == TCoutChiffre::ChiffrerEtDechiffrer) benchmark::DoNotOptimize(rechiffre = chiffreur->Chiffrer(dechiffre));
            benchmark::DoNotOptimize(e.IdEchange);
            ++recus;
            return true;
          });
    }
    allersRetours += static_cast<std::int64_t>(lot);
  }
  state.SetItemsProcessed(allersRetours);
}

void BM_LiaisonTrames(benchmark::State& state) { BM_Liaison(state, TCoutChiffre::Aucun); }
void BM_LiaisonTramesDechiffrees(benchmark::State& state) { BM_Liaison(state, TCoutChiffre::Dechiffrer); }
void BM_LiaisonTramesChiffrees(benchmark::State& state) { BM_Liaison(state, TCoutChiffre::ChiffrerEtDechiffrer); }
BENCHMARK(BM_LiaisonTrames)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_LiaisonTramesDechiffrees)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_LiaisonTramesChiffrees)->Arg(1)->Arg(8)->Arg(64);
}  // namespace

BENCHMARK_MAIN();
