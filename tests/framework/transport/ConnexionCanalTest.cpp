// One administration channel on a loop's reactor, against a plain socket at the other end:
// local stream and message sockets and loopback TCP. What crosses the socket, whole
// messages, the bounds before a login, and how a channel ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/transport/ConnexionCanal.h"
#include "framework/transport/EncapsulationMessage.h"
#include "platform/core/BoucleAsio.h"
#include "platform/core/BoucleEvenements.h"
#include "tests/support/Attendre.h"

namespace
{
using TMode = TConnexionCanal::TMode;

// Records what the channel reports; closes the descriptor as an endpoint would.
struct TObservateur : IObservateurConnexionCanal
{
  void CanalConnecte(TConnexionCanal&, int AErreur) override { Connexions.push_back(AErreur); }
  void CanalMessage(TConnexionCanal&, std::vector<std::uint8_t>& AMessage) override
  {
    Messages.push_back(std::move(AMessage));
    AMessage.clear();
  }
  void CanalEnvoye(TConnexionCanal&, std::int32_t AIdEchange) override { Envois.push_back(AIdEchange); }
  void CanalErreur(TConnexionCanal&, const std::string& AErreur) override { Erreurs.push_back(AErreur); }
  void CanalFerme(TConnexionCanal& ACanal) override
  {
    ++Fermetures;
    ::close(static_cast<int>(ACanal.Canal()));
  }
  std::vector<int> Connexions;
  std::vector<std::vector<std::uint8_t>> Messages;
  std::vector<std::int32_t> Envois;
  std::vector<std::string> Erreurs;
  int Fermetures = 0;
};

std::vector<std::uint8_t> Encapsule(std::vector<std::uint8_t> AOctets)
{
  EncapsulerMessage(AOctets);
  return AOctets;
}

std::vector<std::uint8_t> MotifCanal(std::size_t ATaille)
{
  std::vector<std::uint8_t> m(ATaille);
  for (std::size_t i = 0; i < ATaille; ++i) m[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return m;
}

// A pair of connected descriptors: [0] for the channel, [1] the plain peer (blocking, with
// a receive deadline).
struct TPaire
{
  int Canal = -1, Pair = -1;
};

TPaire PaireLocale(int AType)
{
  int s[2];
  if (::socketpair(AF_UNIX, AType | SOCK_CLOEXEC, 0, s) != 0) return {};
  return {s[0], s[1]};
}

TPaire PaireTcp()
{
  const int ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t l = sizeof a;
  if (::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(ecoute, 1) != 0 ||
      ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l) != 0)
    return {};
  const int pair = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(pair, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return {};
  const int canal = ::accept4(ecoute, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(ecoute);
  return {canal, pair};
}

std::vector<std::uint8_t> LireToutCanal(int ASocket, std::size_t ATaille)
{
  std::vector<std::uint8_t> r(ATaille);
  std::size_t fait = 0;
  while (fait < ATaille)
  {
    const ssize_t n = ::recv(ASocket, r.data() + fait, ATaille - fait, 0);
    if (n <= 0) break;
    fait += static_cast<std::size_t>(n);
  }
  r.resize(fait);
  return r;
}

class ConnexionCanal : public ::testing::Test
{
protected:
  void SetUp() override
  {
    FBoucle = CreerBoucleAsio();
    FReacteur = ReacteurTcp(*FBoucle);
    ASSERT_NE(FReacteur, nullptr);
  }
  void TearDown() override
  {
    for (auto& c : FCanaux) c->Fermer(true);
    FCanaux.clear();
    for (int p : FPairs) ::close(p);
    FBoucle.reset();
  }
  // The channel on APaire's first end; the peer end gets a receive deadline.
  std::shared_ptr<TConnexionCanal> Canal(TPaire APaire, TMode AMode, TBornesCanaux* ABornes = nullptr)
  {
    EXPECT_GE(APaire.Canal, 0);
    timeval t{5, 0};
    ::setsockopt(APaire.Pair, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    FPairs.push_back(APaire.Pair);
    auto c = TConnexionCanal::Creer(*FReacteur, FObservateur, APaire.Canal, AMode, ABornes);
    c->DemarrerLecture();
    FCanaux.push_back(c);
    return c;
  }
  ::testing::AssertionResult Attendre(const std::function<bool()>& ACondition, std::int64_t ADelaiMs = 5000)
  {
    return essai::AttendreQue(*FBoucle, ACondition, ADelaiMs, 20);
  }

  std::unique_ptr<IBoucleEvenements> FBoucle;
  TReacteurTcp* FReacteur = nullptr;
  TObservateur FObservateur;
  std::vector<std::shared_ptr<TConnexionCanal>> FCanaux;
  std::vector<int> FPairs;
};
}  // namespace

// Each way, each kind of socket: whole messages, a small one and one far larger than a
// read, and on the wire exactly the framing's bytes (none on a message socket).
TEST_F(ConnexionCanal, MessagesEntiersDansLesDeuxSensOctetPourOctet)
{
  struct Cas
  {
    const char* nom;
    TPaire (*paire)();
    TMode mode;
  };
  const Cas cas[] = {
      {"local stream, framed", [] { return PaireLocale(SOCK_STREAM); }, TMode::FluxEncapsule},
      {"local messages", [] { return PaireLocale(SOCK_SEQPACKET); }, TMode::Messages},
      {"tcp, framed", PaireTcp, TMode::FluxEncapsule},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.nom);
    FObservateur = {};
    const TPaire paire = c.paire();
    auto canal = Canal(paire, c.mode);
    const bool encapsule = c.mode == TMode::FluxEncapsule;
    const std::vector<std::uint8_t> petit = {'b', 'o', 'n', 'j', 'o', 'u', 'r'};
    const std::vector<std::uint8_t> grand = MotifCanal(c.mode == TMode::Messages ? 50000 : 200000);

    // In: the peer writes from a thread of its own (the big one fills the socket).
    std::thread ecrivain([&] {
      for (const auto* m : {&petit, &grand})
      {
        const std::vector<std::uint8_t> o = encapsule ? Encapsule(*m) : *m;
        ::send(paire.Pair, o.data(), o.size(), MSG_NOSIGNAL);
      }
    });
    EXPECT_TRUE(Attendre([&] { return FObservateur.Messages.size() >= 2; }));
    ecrivain.join();
    ASSERT_EQ(FObservateur.Messages.size(), 2u);
    EXPECT_EQ(FObservateur.Messages[0], petit);
    EXPECT_EQ(FObservateur.Messages[1], grand);

    // Out: what the peer reads is the framing's bytes, in order.
    canal->Envoyer(petit, 7);
    canal->Envoyer(grand, 0);
    std::vector<std::uint8_t> attendu = encapsule ? Encapsule(petit) : petit;
    const std::vector<std::uint8_t> suite = encapsule ? Encapsule(grand) : grand;
    std::vector<std::uint8_t> lu;
    std::thread lecteur([&] {
      if (c.mode == TMode::Messages)
      {
        // One message per read.
        std::vector<std::uint8_t> m(100000);
        for (int i = 0; i < 2; ++i)
        {
          const ssize_t n = ::recv(paire.Pair, m.data(), m.size(), 0);
          if (n > 0) lu.insert(lu.end(), m.begin(), m.begin() + n);
        }
      }
      else
        lu = LireToutCanal(paire.Pair, attendu.size() + suite.size());
    });
    EXPECT_TRUE(Attendre([&] { return !canal->EcritureEnCours(); }));
    lecteur.join();
    attendu.insert(attendu.end(), suite.begin(), suite.end());
    EXPECT_EQ(lu, attendu);
    EXPECT_EQ(FObservateur.Envois, std::vector<std::int32_t>{7}) << "only a non-zero exchange id is reported";
    EXPECT_TRUE(FObservateur.Erreurs.empty());
  }
}

// What a peer not yet logged in may send: refused from the header, before anything is held;
// and what all such channels hold together.
TEST_F(ConnexionCanal, BornesAvantAuthentification)
{
  struct Cas
  {
    const char* nom;
    std::size_t taille;       // the framed message's payload
    std::size_t envoyes;      // how many of its bytes the peer sends
    bool authentifie;
    const char* erreur;       // null: delivered
  };
  const Cas cas[] = {
      {"announces more than the bound", 2000, 17, false, "Message refusé : au plus 1000 octets avant l'authentification."},
      {"within the bound", 1000, 1016, false, nullptr},
      {"authenticated: the framing's bound only", 200000, 200016, true, nullptr},
      {"a bad header", 10, 26, false, "En-tête de message incorrect."},
  };
  for (const Cas& c : cas)
  {
    SCOPED_TRACE(c.nom);
    FObservateur = {};
    TBornesCanaux bornes;
    bornes.TailleMaxMessage = 1000;
    bornes.OctetsMax = 1500;
    const TPaire paire = PaireLocale(SOCK_STREAM);
    auto canal = Canal(paire, TMode::FluxEncapsule, &bornes);
    if (c.authentifie) canal->Authentifier(true);
    std::vector<std::uint8_t> o = Encapsule(MotifCanal(c.taille));
    if (std::string(c.nom) == "a bad header") o[0] = 0xA1;
    std::thread ecrivain([&] { ::send(paire.Pair, o.data(), c.envoyes, MSG_NOSIGNAL); });
    EXPECT_TRUE(Attendre([&] { return !FObservateur.Messages.empty() || FObservateur.Fermetures > 0; }));
    ecrivain.join();
    if (c.erreur)
    {
      EXPECT_EQ(FObservateur.Erreurs, std::vector<std::string>{c.erreur});
      EXPECT_EQ(FObservateur.Fermetures, 1);
      EXPECT_FALSE(canal->Ouvert());
      char octet;
      EXPECT_EQ(::recv(paire.Pair, &octet, 1, 0), 0) << "the peer sees the close";
    }
    else
    {
      ASSERT_EQ(FObservateur.Messages.size(), 1u);
      EXPECT_EQ(FObservateur.Messages[0].size(), c.taille);
      EXPECT_TRUE(FObservateur.Erreurs.empty());
    }
    EXPECT_EQ(bornes.Retenus, 0u) << "nothing held once the messages are out or the channel closed";
    canal->Fermer(true);
    EXPECT_EQ(bornes.Retenus, 0u);
  }

  // Two strangers holding 816 bytes each: the second goes past the 1,500 held in all.
  FObservateur = {};
  TBornesCanaux bornes;
  bornes.TailleMaxMessage = 1000;
  bornes.OctetsMax = 1500;
  const TPaire un = PaireLocale(SOCK_STREAM), deux = PaireLocale(SOCK_STREAM);
  auto premier = Canal(un, TMode::FluxEncapsule, &bornes);
  auto second = Canal(deux, TMode::FluxEncapsule, &bornes);
  const std::vector<std::uint8_t> partiel = Encapsule(MotifCanal(900));
  ASSERT_EQ(::send(un.Pair, partiel.data(), 816, MSG_NOSIGNAL), 816);
  ASSERT_TRUE(Attendre([&] { return bornes.Retenus == 816; }));
  ASSERT_EQ(::send(deux.Pair, partiel.data(), 816, MSG_NOSIGNAL), 816);
  ASSERT_TRUE(Attendre([&] { return FObservateur.Fermetures == 1; }));
  EXPECT_EQ(FObservateur.Erreurs,
            std::vector<std::string>{"Canal fermé : les canaux non authentifiés retiennent au plus 1500 octets en tout."});
  EXPECT_TRUE(premier->Ouvert());
  EXPECT_FALSE(second->Ouvert());
  EXPECT_EQ(bornes.Retenus, 816u) << "the closed channel's bytes leave the total";
  premier->Authentifier(true);
  EXPECT_EQ(bornes.Retenus, 0u) << "an authenticated channel is no longer counted";
}

// The peer leaving: what it sent just before is delivered, then the close, with no error;
// a write to a peer gone is an error and closes.
TEST_F(ConnexionCanal, FinParLePairEtEcritureVersUnPairParti)
{
  const TPaire paire = PaireLocale(SOCK_STREAM);
  auto canal = Canal(paire, TMode::FluxEncapsule);
  const std::vector<std::uint8_t> o = Encapsule({'a', 'u', ' ', 'r', 'e', 'v', 'o', 'i', 'r'});
  ASSERT_EQ(::send(paire.Pair, o.data(), o.size(), MSG_NOSIGNAL), static_cast<ssize_t>(o.size()));
  ::shutdown(paire.Pair, SHUT_WR);
  ASSERT_TRUE(Attendre([&] { return FObservateur.Fermetures == 1; }));
  ASSERT_EQ(FObservateur.Messages.size(), 1u);
  EXPECT_TRUE(FObservateur.Erreurs.empty());
  canal->Envoyer({1, 2, 3}, 4);
  EXPECT_FALSE(canal->EcritureEnCours()) << "a closed channel queues nothing";

  FObservateur = {};
  const TPaire autre = PaireLocale(SOCK_STREAM);
  auto ecrit = Canal(autre, TMode::FluxEncapsule);
  ::shutdown(autre.Pair, SHUT_RD);
  ecrit->Envoyer(MotifCanal(100), 5);
  ASSERT_TRUE(Attendre([&] { return FObservateur.Fermetures == 1; }));
  ASSERT_EQ(FObservateur.Erreurs.size(), 1u);
  EXPECT_EQ(FObservateur.Erreurs[0].rfind("Erreur d'écriture (WriteFile, 0x00000020) : ", 0), 0u) << FObservateur.Erreurs[0];
  EXPECT_TRUE(FObservateur.Envois.empty());
}

// A non-forced close waits for what is still to be written.
TEST_F(ConnexionCanal, FermetureNonForceeAttendLesEcritures)
{
  const TPaire paire = PaireLocale(SOCK_STREAM);
  auto canal = Canal(paire, TMode::FluxEncapsule);
  canal->Envoyer(MotifCanal(8 * 1024 * 1024), 9);
  EXPECT_FALSE(canal->Fermer(false));
  EXPECT_TRUE(canal->Ouvert());
  std::vector<std::uint8_t> lu;
  std::thread lecteur([&] { lu = LireToutCanal(paire.Pair, 8 * 1024 * 1024 + TailleEnTeteMessage); });
  EXPECT_TRUE(Attendre([&] { return FObservateur.Envois.size() == 1; }, 30000));
  lecteur.join();
  EXPECT_EQ(lu.size(), 8u * 1024 * 1024 + TailleEnTeteMessage);
  EXPECT_TRUE(canal->Fermer(false));
  EXPECT_EQ(FObservateur.Fermetures, 1);
}
