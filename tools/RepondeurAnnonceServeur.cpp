/*
 * Answers UDP datagrams from one thread with a reply prepared in advance, and records what it
 * receives. Demarrer binds the socket and starts the thread, which waits on the socket and on a
 * pipe; Arreter writes to the pipe, joins the thread and closes the descriptors. The setters
 * replace the reply under the mutex that the loop also takes, so a change counts from the next
 * datagram handled.
 */
#include "tools/RepondeurAnnonceServeur.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "framework/transport/MessageSignalement.h"

// Builds a reply from a default record, so that there is an announce to send even if no host is
// ever set.
TRepondeurAnnonceServeur::TRepondeurAnnonceServeur() { DefinirHost(TEnvoiHostServeur()); }

TRepondeurAnnonceServeur::~TRepondeurAnnonceServeur() { Arreter(); }

bool TRepondeurAnnonceServeur::Demarrer(const std::string& AAdresse, std::uint16_t APort)
{
  FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (FSocket < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(APort);
  socklen_t l = sizeof a;
  // getsockname overwrites the address with the one really bound: for port 0 it brings back the
  // port the system chose, which FPort then holds.
  if (::inet_pton(AF_INET, AAdresse.c_str(), &a.sin_addr) != 1 ||
      ::bind(FSocket, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &l) != 0 || ::pipe2(FReveil, O_CLOEXEC) != 0)
  {
    ::close(FSocket);
    FSocket = -1;
    return false;
  }
  FPort = ntohs(a.sin_port);
  FThread = std::thread([this] { Boucle(); });
  return true;
}

void TRepondeurAnnonceServeur::Arreter()
{
  // The descriptors are closed only after the join, since the thread polls them until it returns.
  if (FThread.joinable())
  {
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(FReveil[1], &c, 1);
    FThread.join();
  }
  // Back to -1, so that a second call, such as the destructor's after an explicit stop, closes
  // nothing twice.
  for (int* f : {&FSocket, &FReveil[0], &FReveil[1]})
    if (*f >= 0)
    {
      ::close(*f);
      *f = -1;
    }
}

void TRepondeurAnnonceServeur::DefinirHost(const TEnvoiHostServeur& AHost)
{
  // Serialised before the lock is taken, to hold up the loop less.
  TBytes charge;
  AHost.Serialiser(VHS_HostServeur, charge);
  std::lock_guard l(FVerrou);
  FReponse = EnvelopperMessageSignalement(charge);
}

void TRepondeurAnnonceServeur::DefinirReponseBrute(std::vector<std::uint8_t> AOctets)
{
  std::lock_guard l(FVerrou);
  FReponseBrute = std::move(AOctets);
}

std::vector<std::vector<std::uint8_t>> TRepondeurAnnonceServeur::Demandes() const
{
  // The caller gets a copy made under the lock, as the loop may append at any moment.
  std::lock_guard l(FVerrou);
  return FDemandes;
}

std::size_t TRepondeurAnnonceServeur::NombreDemandes() const
{
  std::lock_guard l(FVerrou);
  return FDemandes.size();
}

void TRepondeurAnnonceServeur::Boucle()
{
  // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no request is cut short.
  std::vector<std::uint8_t> tampon(65536);
  for (;;)
  {
    pollfd p[2] = {{FSocket, POLLIN, 0}, {FReveil[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0)
    {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before the socket: a stop wins over a datagram that is still waiting.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    sockaddr_storage de{};
    socklen_t l = sizeof de;
    const ssize_t n = ::recvfrom(FSocket, tampon.data(), tampon.size(), 0, reinterpret_cast<sockaddr*>(&de), &l);
    if (n < 0) continue;
    std::vector<std::uint8_t> reponse;
    {
      // The reply is copied under the lock and sent after its release. The request is recorded
      // even while FActif is off, so a test can count what a silent server received.
      std::lock_guard v(FVerrou);
      FDemandes.emplace_back(tampon.begin(), tampon.begin() + n);
      reponse = FReponseBrute.empty() ? FReponse : FReponseBrute;
    }
    // As a server does: whatever the request says, the answer is the same.
    if (FActif) ::sendto(FSocket, reponse.data(), reponse.size(), 0, reinterpret_cast<const sockaddr*>(&de), l);
  }
}

TEnvoiHostServeur HostServeurPrincipalSimule(TypeProduitKovalin AProduit, const TypeVersion& AVersion,
                                             const std::string& AHote, std::uint16_t APortTCP,
                                             const std::string& ANomBase)
{
  TEnvoiHostServeur h;
  h.FGenreProduit = AProduit;
  h.FGenreApplication = GAI_ServeurDonnees;
  h.FNomApplication = "Serveur simulé";
  h.FVersion = AVersion;
  // The text comes from the same AVersion as the field above, so the two cannot disagree.
  h.FStrVersion = AVersion.EnChaine();
  h.FHost = AHote;
  h.FPortTCP = APortTCP;
  h.FNomFichier = ANomBase;
  return h;
}
