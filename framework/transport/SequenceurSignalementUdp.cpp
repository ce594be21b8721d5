/*
 * Answers datagrams received over UDP with one fixed announce, FMessage. Initialiser opens and
 * binds a socket for each enabled family, tries its multicast group and registers it with the
 * reactor; from then on a readiness goes through TInscription to Repondre, which reads the waiting
 * datagrams, drops those that DemandeSignalementValide or ReponseAutorisee refuses, and sends the
 * announce to the senders of the others. FParam is kept as a pointer and read during Initialiser,
 * so its object must live until that returns. Finaliser can be called more than once.
 */
#include "framework/transport/SequenceurSignalementUdp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/ExceptionCourante.h"
#include "framework/transport/ServeurSignalementUdp.h"
#include "framework/transport/UtilitairesIpHlpApi.h"
#include "framework/transport/UtilitairesWinsock.h"
#include "platform/core/BoucleAsio.h"
#include "platform/core/ReacteurTcp.h"

// One socket on the reactor: its readiness answers what waits on it. The reactor holds it
// weakly; the sequencer keeps it until Finaliser.
struct TSequenceurSignalementUdp::TInscription : IAbonneReacteurTcp
{
  TInscription(TSequenceurSignalementUdp& ASequenceur, int ASocket) : Sequenceur(ASequenceur), Socket(ASocket) {}
  // Being noexcept, this would end the process if an exception got out, so the catch takes
  // whatever Repondre raises; the socket stays registered for the next datagrams.
  void Pret(std::uint32_t) noexcept override
  {
    try
    {
      Sequenceur.Repondre(Socket);
    }
    catch (...)
    {
      // An answer that failed is dropped like a lost datagram: the requester asks again.
      SignalerExceptionCouranteJournalSysteme("TSequenceurSignalementUdp", "");
    }
  }
  void FinDeLot() noexcept override {}

  TSequenceurSignalementUdp& Sequenceur;
  int Socket;
  // Stays 0 until the reactor has registered the socket; Finaliser does not ask the reactor to
  // remove such an entry.
  std::uint64_t Id = 0;
};

namespace
{
[[noreturn]] void LeverEchec(const char* AFonction)
{
  throw ExceptionWinsock(LoadResString(SequenceurSignalementUdp_RS_EchecInitialisation_DSS), AFonction);
}

// A join that failed is said, not raised: an announce that cannot join its group still
// answers what is sent to its address or broadcast, and the relay serves all the same.
std::string EchecJonction(const std::string& AGroupe, int AErreur)
{
  const std::string modele = LoadResString(SequenceurSignalementUdp_RS_EchecInitialisation_DSS);
  const std::string cause = FormaterErreurSysteme(modele, static_cast<std::uint32_t>(AErreur), "setsockopt");
  return Format(LoadResString(SequenceurSignalementUdp_RS_GroupeNonJoint_SS), {AGroupe, cause});
}

std::string TexteGroupe(const sockaddr_storage& AGroupe)
{
  char texte[INET6_ADDRSTRLEN] = {};
  if (AGroupe.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(AGroupe).sin_addr, texte, sizeof texte);
  else
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(AGroupe).sin6_addr, texte, sizeof texte);
  return texte;
}

std::uint16_t PortDe(const sockaddr_storage& A)
{
  return ntohs(A.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in&>(A).sin_port
                                      : reinterpret_cast<const sockaddr_in6&>(A).sin6_port);
}
}  // namespace

TSequenceurSignalementUdp::TSequenceurSignalementUdp(const TParamSignalementUdp* AParam, std::vector<std::uint8_t> AMessage)
    : FParam(AParam), FMessage(std::move(AMessage))
{
}

TSequenceurSignalementUdp::~TSequenceurSignalementUdp() { Finaliser(); }

int TSequenceurSignalementUdp::OuvrirSocket(int AFamille)
{
  // The descriptor goes into its field as soon as it is known to be valid, so that Finaliser
  // closes it even when a later step raises.
  const int s = ::socket(AFamille, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (s < 0) LeverEchec("socket");
  (AFamille == AF_INET ? FSocketV4 : FSocketV6) = s;
  if (AFamille == AF_INET6)
  {
    // Without this option an IPv6 socket bound to the wildcard address can also claim the IPv4
    // side of the port, and would then collide with the IPv4 socket.
    int un = 1;
    ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &un, sizeof un);
  }
  sockaddr_storage a{};
  socklen_t l;
  if (AFamille == AF_INET)
  {
    auto& v4 = reinterpret_cast<sockaddr_in&>(a);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_ANY);
    v4.sin_port = htons(FParam->PortUdp);
    l = sizeof(sockaddr_in);
  }
  else
  {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(a);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_any;
    v6.sin6_port = htons(FParam->PortUdp);
    l = sizeof(sockaddr_in6);
  }
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), l) != 0)
  {
    if (errno == EADDRINUSE)
    {
      // Names the program holding the port when it can be found; an empty name falls through to
      // the general error below.
      const std::string module = AFamille == AF_INET ? ModuleProprietairePortUdpIPv4(FParam->PortUdp)
                                                     : ModuleProprietairePortUdpIPv6(FParam->PortUdp);
      if (!module.empty())
        throw EOSError(Format(LoadResString(SequenceurSignalementUdp_RS_PortOccupe_DS), {FParam->PortUdp, module}),
                       static_cast<std::uint32_t>(EADDRINUSE));
    }
    LeverEchec("bind");
  }
  return s;
}

void TSequenceurSignalementUdp::Initialiser(IBoucleEvenements& ABoucle)
{
  FGroupesNonJoints.clear();
  FReacteur = ReacteurTcp(ABoucle);
  if (!FReacteur) throw Exception("Boucle sans réacteur pour le signalement UDP");
  if (FParam->EcouterIpV4)
  {
    const int s = OuvrirSocket(AF_INET);
    // Reads back the address really bound: with a PortUdp of 0 the system picks the port, and only
    // getsockname tells which.
    sockaddr_storage lie{};
    socklen_t l = sizeof lie;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&lie), &l) != 0) LeverEchec("getsockname");
    FPortLieV4 = PortDe(lie);
    if (FParam->JoindreGroupeMulticastV4)
    {
      ip_mreq m{};
      m.imr_multiaddr = reinterpret_cast<const sockaddr_in&>(FParam->AdresseGroupeMulticastV4).sin_addr;
      // The socket is bound to the wildcard address, so this is INADDR_ANY and the system chooses
      // the interface to join on.
      m.imr_interface = reinterpret_cast<const sockaddr_in&>(lie).sin_addr;
      if (::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0)
      {
        // Copied at once, because the calls that build the message may change errno.
        const int erreur = errno;
        FGroupesNonJoints.push_back(EchecJonction(TexteGroupe(FParam->AdresseGroupeMulticastV4), erreur));
      }
    }
    Inscrire(s);
  }
  if (FParam->EcouterIpV6)
  {
    const int s = OuvrirSocket(AF_INET6);
    sockaddr_storage lie{};
    socklen_t l = sizeof lie;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&lie), &l) != 0) LeverEchec("getsockname");
    FPortLieV6 = PortDe(lie);
    ipv6_mreq m{};
    m.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6&>(FParam->AdresseGroupeMulticastV6).sin6_addr;
    // The scope is 0 after a wildcard bind, which leaves the choice of the interface to the
    // system.
    m.ipv6mr_interface = reinterpret_cast<const sockaddr_in6&>(lie).sin6_scope_id;
    if (::setsockopt(s, IPPROTO_IPV6, IPV6_JOIN_GROUP, &m, sizeof m) != 0)
    {
      const int erreur = errno;
      FGroupesNonJoints.push_back(EchecJonction(TexteGroupe(FParam->AdresseGroupeMulticastV6), erreur));
    }
    Inscrire(s);
  }
}

void TSequenceurSignalementUdp::Finaliser()
{
  // The reactor lets go of each socket before it is closed: a closed descriptor's number can be
  // given to another socket while the reactor still watches it. If Initialiser failed before
  // registering anything, the list is empty and FReacteur is not touched.
  for (const auto& i : FInscriptions)
    if (i->Id != 0) FReacteur->Retirer(i->Id, i->Socket);
  FInscriptions.clear();
  for (int* s : {&FSocketV4, &FSocketV6})
    if (*s >= 0)
    {
      ::close(*s);
      *s = -1;
    }
}

void TSequenceurSignalementUdp::Inscrire(int ASocket)
{
  auto i = std::make_shared<TInscription>(*this, ASocket);
  // The reactor's hold is weak, so this list is what keeps the subscriber alive once the function
  // returns.
  FInscriptions.push_back(i);
  i->Id = FReacteur->Inscrire(ASocket, i);
  FReacteur->Modifier(i->Id, ASocket, true, false);
}

// The header is optional and skipped when present; the text must then come first, and the name
// after it is not checked. Sizes are in bytes: the text has 32 characters but 33 bytes, its é
// taking two in UTF-8, so a request with the header needs at least 41.
bool EstDemandePresence(const std::uint8_t* ADatagramme, std::size_t ALus)
{
  static constexpr std::uint8_t ENTETE[8] = {0x50, 'K', 'o', 'v', 'a', 'l', 'i', 'n'};
  static constexpr std::string_view TEXTE = "Demande présence serveur depuis ";
  if (ALus >= sizeof ENTETE && std::memcmp(ADatagramme, ENTETE, sizeof ENTETE) == 0)
  {
    ADatagramme += sizeof ENTETE;
    ALus -= sizeof ENTETE;
  }
  return ALus >= TEXTE.size() && std::memcmp(ADatagramme, TEXTE.data(), TEXTE.size()) == 0;
}

bool DemandeSignalementValide(const std::uint8_t* ADatagramme, std::size_t ALus, std::size_t ATaille, int AFamille,
                              std::size_t ATailleAnnonce)
{
  if (EstDemandePresence(ADatagramme, ALus)) return true;
  // What the sender spent on the wire: the datagram behind its IP and UDP headers.
  const std::size_t entetes = AFamille == AF_INET6 ? 48 : 28;
  // For an announce of 2000 bytes over IPv4, a datagram of 100 bytes passes, (100 + 28) * 16 =
  // 2048, and one of 96 does not, (96 + 28) * 16 = 1984.
  return ATailleAnnonce <= (ATaille + entetes) * FACTEUR_REPONSE_SIGNALEMENT;
}

TSeauJetons& TSequenceurSignalementUdp::TSeauxRecents::Seau(const std::string& ACle)
{
  if (const auto it = FIndex.find(ACle); it != FIndex.end())
  {
    // splice moves the node without invalidating its iterator, so the one stored in FIndex stays
    // right.
    FOrdre.splice(FOrdre.begin(), FOrdre, it->second);
    return it->second->second;
  }
  if (FIndex.size() >= FMax && !FOrdre.empty())
  {
    // The index entry goes first, since its key is read from the node that pop_back destroys.
    FIndex.erase(FOrdre.back().first);
    FOrdre.pop_back();
  }
  FOrdre.emplace_front(ACle, TSeauJetons{});
  FIndex.emplace(ACle, FOrdre.begin());
  return FOrdre.front().second;
}

void TSequenceurSignalementUdp::Repondre(int ASocket)
{
  // A bounded burst per readiness, so a flood cannot hold the loop from its stop; what is
  // left wakes the level-triggered reactor again.
  for (int i = 0; i < 256; ++i)
  {
    std::uint8_t tampon[TAILLE_TAMPON_SIGNALEMENT];
    sockaddr_storage emetteur{};
    socklen_t l = sizeof emetteur;
    // Gives -1 once the queue is empty, which ends the burst; 0 is an empty datagram, handled like
    // any other.
    const ssize_t n = ::recvfrom(ASocket, tampon, sizeof tampon, MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&emetteur), &l);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    // MSG_TRUNC gives the datagram's whole size: a long request is read as far as the buffer goes.
    const auto taille = static_cast<std::size_t>(n);
    // A datagram of 3000 bytes is examined on its first 2048 but weighed as 3000. The content is
    // tested before the rates, so a datagram not worth an answer costs no token.
    if (!DemandeSignalementValide(tampon, std::min(taille, sizeof tampon), taille, emetteur.ss_family, FMessage.size()) ||
        !ReponseAutorisee(emetteur))
      continue;
    // A failed answer is dropped: the requester asks again.
    ::sendto(ASocket, FMessage.data(), FMessage.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
             reinterpret_cast<sockaddr*>(&emetteur), l);
  }
}

// Tries the total on a copy, then takes from the sender's bucket, the network's and last the real
// total, so a refused sender uses up nothing of what all share. A refusal by the network does not
// give the sender's token back.
bool TSequenceurSignalementUdp::ReponseAutorisee(const sockaddr_storage& AEmetteur)
{
  const auto maintenant = std::chrono::steady_clock::now().time_since_epoch();
  const std::int64_t seconde = std::chrono::duration_cast<std::chrono::seconds>(maintenant).count();
  // Nothing is remembered of a sender while no answer may go at all: a flood cannot push a
  // sender's bucket out (and so refill it) faster than the answers go.
  TSeauJetons essai = FSeauTotal;
  if (!essai.Prendre(seconde, REPONSES_SIGNALEMENT_PAR_SECONDE_TOTAL, REPONSES_SIGNALEMENT_PAR_SECONDE_TOTAL)) return false;
  std::string emetteur, reseau;
  if (AEmetteur.ss_family == AF_INET)
  {
    const auto* octets = reinterpret_cast<const char*>(&reinterpret_cast<const sockaddr_in&>(AEmetteur).sin_addr);
    emetteur.assign(octets, 4);
    reseau.assign(octets, 3);
  }
  else if (AEmetteur.ss_family == AF_INET6)
  {
    const auto* octets = reinterpret_cast<const char*>(&reinterpret_cast<const sockaddr_in6&>(AEmetteur).sin6_addr);
    emetteur.assign(octets, 16);
    reseau.assign(octets, 6);
  }
  else
    return false;
  if (!FSeauxEmetteurs.Seau(emetteur).Prendre(seconde, REPONSES_SIGNALEMENT_RAFALE, REPONSES_SIGNALEMENT_PAR_SECONDE))
    return false;
  if (!FSeauxReseaux.Seau(reseau).Prendre(seconde, REPONSES_SIGNALEMENT_PAR_SECONDE_RESEAU,
                                          REPONSES_SIGNALEMENT_PAR_SECONDE_RESEAU))
    return false;
  // Nothing has touched FSeauTotal since the trial above; this call is the one that spends the
  // token.
  return FSeauTotal.Prendre(seconde, REPONSES_SIGNALEMENT_PAR_SECONDE_TOTAL, REPONSES_SIGNALEMENT_PAR_SECONDE_TOTAL);
}
