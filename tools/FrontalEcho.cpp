#include "tools/FrontalEcho.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "framework/core/Exceptions.h"
#include "framework/core/OctetsLE.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/peers/ServiceInvocable.h"
#include "framework/transport/EnveloppeOrdreReseau.h"
#include "framework/transport/I_KvClientServeur.h"
#include "framework/transport/TrameTCP.h"
#include "tools/LiaisonSimulee.h"
#include "tools/PairSimule.h"

namespace
{
// Where a network order's payload starts in its frame, and its envelope's data.
constexpr std::size_t DEBUT_PAYLOAD = TAILLE_AVANT_ORDRE_RESEAU;
constexpr std::size_t DEBUT_DONNEES = DEBUT_PAYLOAD + TAILLE_ENTETE_ENVELOPPE;
// The compression byte of a frame sent as it is.
constexpr std::uint8_t TRAME_NON_COMPRESSEE = 3;
// A side that does not read its answers stops the reads of the other past this.
constexpr std::size_t SORTIE_MAX = 8u << 20;
// Distinct bodies remembered (a load sends one).
constexpr std::size_t CORPS_GARDES = 16;

// Bytes waiting in one direction: appended at the end, consumed from the front.
struct TTampon
{
  std::vector<std::uint8_t> Octets;
  std::size_t Debut = 0;
  std::size_t Taille() const { return Octets.size() - Debut; }
  const std::uint8_t* Donnees() const { return Octets.data() + Debut; }
  void Ajouter(std::span<const std::uint8_t> A) { Octets.insert(Octets.end(), A.begin(), A.end()); }
  void Consommer(std::size_t N)
  {
    Debut += N;
    if (Debut == Octets.size())
    {
      Octets.clear();
      Debut = 0;
    }
    else if (Debut > 65536 && Debut * 2 > Octets.size())
    {
      Octets.erase(Octets.begin(), Octets.begin() + static_cast<std::ptrdiff_t>(Debut));
      Debut = 0;
    }
  }
};

// Reads what the socket holds (up to a few MiB); false when the peer closed or it failed.
bool LireTout(int ADescripteur, TTampon& AEntree)
{
  for (int i = 0; i < 64; ++i)
  {
    const std::size_t avant = AEntree.Octets.size();
    AEntree.Octets.resize(avant + 65536);
    const ssize_t n = ::recv(ADescripteur, AEntree.Octets.data() + avant, 65536, MSG_DONTWAIT);
    AEntree.Octets.resize(avant + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n > 0) continue;
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

// Sends what the socket takes; false when it failed.
bool EcrireTout(int ADescripteur, TTampon& ASortie)
{
  while (ASortie.Taille() > 0)
  {
    const ssize_t n = ::send(ADescripteur, ASortie.Donnees(), ASortie.Taille(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0)
    {
      ASortie.Consommer(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// The length of the whole frame at the front of AEntree; 0 while its header is incomplete.
std::size_t LongueurTrame(const TTampon& AEntree)
{
  if (AEntree.Taille() < TAILLE_ENTETE_TRAME) return 0;
  return TAILLE_ENTETE_TRAME + LireU32LE(AEntree.Donnees() + 9);
}

int ConnecterBoucleLocale(std::uint16_t APort)
{
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
  {
    ::close(s);
    return -1;
  }
  return s;
}

void SansDelai(int ADescripteur)
{
  int un = 1;
  ::setsockopt(ADescripteur, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
}
}  // namespace

// One link: the relay's socket, the simulator's, what waits in each direction and the
// bodies answered.
class TFrontalEcho::TLien
{
public:
  TLien(TFrontalEcho& AFrontal, int ARelais, int ASimulateur) : FFrontal(AFrontal), FRelais(ARelais), FSimulateur(ASimulateur)
  {
    SansDelai(FRelais);
    SansDelai(FSimulateur);
  }
  ~TLien()
  {
    ::close(FRelais);
    ::close(FSimulateur);
  }

  // One wait and what it brought; false once either side is gone.
  bool Tourner(int ADelaiMs)
  {
    pollfd p[2] = {{FRelais, 0, 0}, {FSimulateur, 0, 0}};
    if (FVersRelais.Taille() < SORTIE_MAX) p[0].events |= POLLIN;
    if (FVersSimulateur.Taille() < SORTIE_MAX) p[1].events |= POLLIN;
    if (FVersRelais.Taille() > 0) p[0].events |= POLLOUT;
    if (FVersSimulateur.Taille() > 0) p[1].events |= POLLOUT;
    if (::poll(p, 2, ADelaiMs) < 0 && errno != EINTR) return false;
    if ((p[0].revents | p[1].revents) & (POLLERR | POLLNVAL)) return false;
    if (p[0].revents & (POLLIN | POLLHUP))
    {
      if (!LireTout(FRelais, FDuRelais)) return false;
      DuRelais();
    }
    if (p[1].revents & (POLLIN | POLLHUP))
    {
      if (!LireTout(FSimulateur, FDuSimulateur)) return false;
      // Whole frames only: an answer made here goes between two of them.
      for (std::size_t n; (n = LongueurTrame(FDuSimulateur)) != 0 && n <= FDuSimulateur.Taille();)
      {
        FVersRelais.Ajouter({FDuSimulateur.Donnees(), n});
        FDuSimulateur.Consommer(n);
      }
    }
    return EcrireTout(FRelais, FVersRelais) && EcrireTout(FSimulateur, FVersSimulateur);
  }

private:
  struct TCorps
  {
    std::int32_t Autorisations = 0;
    std::vector<std::uint8_t> Chiffre;
    // The answer's enciphered body; nothing: not an echo call, passed on.
    std::optional<std::vector<std::uint8_t>> Reponse;
  };

  void DuRelais()
  {
    for (std::size_t n; (n = LongueurTrame(FDuRelais)) != 0 && n <= FDuRelais.Taille();)
    {
      const std::span<const std::uint8_t> trame{FDuRelais.Donnees(), n};
      bool repondue = false;
      try
      {
        repondue = Repondre(trame);
      }
      catch (const Exception&)
      {
        // Not an envelope this front reads: the simulator judges it.
      }
      if (!repondue) FVersSimulateur.Ajouter(trame);
      FDuRelais.Consommer(n);
    }
  }

  // An echo call answered here; false for every other frame.
  bool Repondre(std::span<const std::uint8_t> ATrame)
  {
    const std::uint8_t* p = ATrame.data();
    if (ATrame.size() < DEBUT_DONNEES || p[8] != TRAME_NON_COMPRESSEE || LireU32LE(p + 22) != CM_ENVOYER_OrdreReseau ||
        DEBUT_PAYLOAD + LireU32LE(p + 44) != ATrame.size())
      return false;
    const std::span<const std::uint8_t> payload = ATrame.subspan(DEBUT_PAYLOAD);
    const TVueEnveloppeOrdreReseau e = LireVueEnveloppeOrdreReseau(payload);
    constexpr std::int32_t exigees = AUT_Requete | AUT_ChiffrementParDefaut;
    if ((e.Autorisations & exigees) != exigees || (e.Autorisations & AUT_SansReponse) || e.IdEchange == 0 ||
        e.IdCible != FFrontal.FIdServeur)
      return false;
    const TCorps& corps = Corps(e.Autorisations, payload, e.Donnees);
    if (!corps.Reponse) return false;
    const std::int32_t autorisations = (e.Autorisations & ~AUT_Requete) | AUT_Reponse;
    const auto entete = EnteteTrameOrdreReseau(static_cast<std::int32_t>(LireU32LE(p + 26)),
                                               autorisations | AUTORISATION_SPECIALE_ORDRE_RESEAU,
                                               TAILLE_ENTETE_ENVELOPPE + corps.Reponse->size());
    FVersRelais.Ajouter(entete);
    FVersRelais.Ajouter(
        EcrireEnteteEnveloppeOrdreReseau(e.IdCible, e.IdSource, e.IdEchange, autorisations, corps.Reponse->size()));
    FVersRelais.Ajouter(*corps.Reponse);
    ++FFrontal.FEchos;
    return true;
  }

  // What is known of a body: found by its bytes, else read once (the echo's answer made).
  const TCorps& Corps(std::int32_t AAutorisations, std::span<const std::uint8_t> APayload,
                      std::span<const std::uint8_t> AChiffre)
  {
    for (const TCorps& c : FCorps)
      if (c.Autorisations == AAutorisations && c.Chiffre.size() == AChiffre.size() &&
          std::memcmp(c.Chiffre.data(), AChiffre.data(), AChiffre.size()) == 0)
        return c;
    ++FFrontal.FDechiffres;
    if (FCorps.size() == CORPS_GARDES) FCorps.erase(FCorps.begin());
    TCorps& c = FCorps.emplace_back();
    c.Autorisations = AAutorisations;
    c.Chiffre.assign(AChiffre.begin(), AChiffre.end());
    const std::optional<TMessagePair> m = LireMessagePair(APayload);
    const std::optional<TRequeteLue> q = m ? LireRequete(m->Corps) : std::nullopt;
    if (q && q->Service == IEchoSimule::IID && q->Indice == INDICE_ECHO_SIMULE)
    {
      const TMessagePair r{m->Cible, m->Source, m->Echange, (m->Autorisations & ~AUT_Requete) | AUT_Reponse,
                           CorpsReponse(0, q->Parametres)};
      const std::vector<std::uint8_t> message = EcrireMessagePair(r);
      c.Reponse.emplace(message.begin() + TAILLE_ENTETE_ENVELOPPE, message.end());
    }
    return c;
  }

  TFrontalEcho& FFrontal;
  const int FRelais, FSimulateur;
  TTampon FDuRelais, FDuSimulateur, FVersRelais, FVersSimulateur;
  std::vector<TCorps> FCorps;
};

TFrontalEcho::TFrontalEcho(const TGUID& AIdServeur, std::uint16_t APortSimulateur)
    : FIdServeur(AIdServeur), FPortSimulateur(APortSimulateur)
{
}

TFrontalEcho::~TFrontalEcho() { Arreter(); }

bool TFrontalEcho::Demarrer()
{
  FPort = 0;
  FEcoute = EcouterTcp("127.0.0.1", FPort);
  if (FEcoute < 0) return false;
  FArret = false;
  FFil = std::thread([this] { Boucle(); });
  return true;
}

void TFrontalEcho::Arreter()
{
  FArret = true;
  if (FFil.joinable()) FFil.join();
  if (FEcoute >= 0) ::close(FEcoute);
  FEcoute = -1;
}

double TFrontalEcho::SecondesCpu()
{
  clockid_t horloge;
  timespec t{};
  if (!FFil.joinable() || ::pthread_getcpuclockid(FFil.native_handle(), &horloge) != 0 || ::clock_gettime(horloge, &t) != 0)
    return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void TFrontalEcho::Boucle()
{
  FIdentFil = static_cast<int>(::gettid());
  ::pthread_setname_np(::pthread_self(), "frontal-echo");
  std::unique_ptr<TLien> lien;
  while (!FArret)
  {
    if (!lien)
    {
      pollfd p{FEcoute, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int relais = ::accept4(FEcoute, nullptr, nullptr, SOCK_CLOEXEC);
      if (relais < 0) continue;
      const int simulateur = ConnecterBoucleLocale(FPortSimulateur);
      if (simulateur < 0)
      {
        ::close(relais);
        continue;
      }
      lien = std::make_unique<TLien>(*this, relais, simulateur);
    }
    if (!lien->Tourner(20)) lien.reset();
  }
}
