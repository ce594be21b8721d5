/*
 * Carries a channel's bytes between a non-blocking socket and its observer, driven by the
 * reactor's readiness reports. Incoming bytes are read either one message at a time or as a
 * stream, from which encapsulated messages are cut before they are handed over. Outgoing messages
 * queue up and leave together at the end of the reactor's batch, or on write readiness when the
 * socket is full or still connecting. Channels given the same TBornesCanaux share its tick,
 * activity counter and total of held bytes until they authenticate. The observer may close or
 * release the channel from inside a report, so methods hold a shared pointer and test FOuvert
 * again afterwards.
 */
#include "framework/transport/ConnexionCanal.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/transport/EncapsulationMessage.h"
#include "platform/core/Memoire.h"

namespace
{
bool CanalBloquerait(int AErreur) { return AErreur == EAGAIN || AErreur == EWOULDBLOCK; }
// A peer that left: the channel closes without an error.
bool CanalPairParti(int AErreur) { return AErreur == ECONNRESET || AErreur == EPIPE || AErreur == ENOTCONN; }
}  // namespace

std::shared_ptr<TConnexionCanal> TConnexionCanal::Creer(TReacteurTcp& AReacteur, IObservateurConnexionCanal& AObservateur,
                                                        int ADescripteur, TMode AMode, TBornesCanaux* ABornes,
                                                        bool AConnexionEnCours)
{
  auto c = std::make_shared<TConnexionCanal>(AReacteur, AObservateur, ADescripteur, AMode, ABornes);
  const int drapeaux = ::fcntl(ADescripteur, F_GETFL);
  if (drapeaux >= 0) ::fcntl(ADescripteur, F_SETFL, drapeaux | O_NONBLOCK);
  // Registration needs weak_from_this, which works only once a shared_ptr owns the object, so it
  // cannot move into the constructor.
  c->FInscription = AReacteur.Inscrire(ADescripteur, c->weak_from_this());
  if (AConnexionEnCours)
  {
    // While connecting, only writability is watched: it is what tells that the connect has ended,
    // well or badly.
    c->FConnecte = false;
    c->Interet(false, true);
  }
  return c;
}

TConnexionCanal::TConnexionCanal(TReacteurTcp& AReacteur, IObservateurConnexionCanal& AObservateur, int ADescripteur,
                                 TMode AMode, TBornesCanaux* ABornes)
    : FReacteur(AReacteur),
      FPresenceReacteur(AReacteur.Presence()),
      FObservateur(AObservateur),
      FDescripteur(ADescripteur),
      FCanal(static_cast<TypeCanal>(ADescripteur)),
      FMode(AMode),
      FBornes(ABornes)
{
  if (FBornes)
  {
    FActivite = ++FBornes->Activites;
    // The extra 1 leaves out the tick already under way: at Tic 100 with a delay of 10, the
    // deadline is 111. Zero means no deadline.
    if (FBornes->DelaiPremierMessageS > 0) FEcheanceTic = FBornes->Tic + FBornes->DelaiPremierMessageS + 1;
  }
}

TConnexionCanal::~TConnexionCanal()
{
  // FReacteur is a plain reference, so the presence token is tested first: a channel may outlive
  // its reactor.
  if (FOuvert && FInscription != 0 && !FPresenceReacteur.expired()) FReacteur.Retirer(FInscription, FDescripteur);
  if (FBornes && !FAuthentifie) FBornes->Retenus -= FCompte;
}

// Remembers the interests last set, so an unchanged request never reaches the reactor. Both flags
// are given each time; a caller passes the current value of the one it leaves alone.
void TConnexionCanal::Interet(bool ALecture, bool AEcriture)
{
  if (!FOuvert || (FLecture == ALecture && FEcriture == AEcriture)) return;
  FLecture = ALecture;
  FEcriture = AEcriture;
  FReacteur.Modifier(FInscription, FDescripteur, ALecture, AEcriture);
}

void TConnexionCanal::DemarrerLecture() { Interet(true, FEcriture); }

// Returns true once the channel is closed, false when an unforced close finds output still
// waiting; the channel then stays open and the caller has to close it again later.
bool TConnexionCanal::Fermer(bool AForcer)
{
  if (!FOuvert) return true;
  auto garde = shared_from_this();
  // What waits for the end of the batch leaves now: the loop may not turn again (a program
  // that stops after its answer).
  if (!AForcer && FEnvoiPlanifie && FConnecte && !FEcriture) Ecrire();
  // The write just above may have failed and closed the channel itself.
  if (!FOuvert) return true;
  if (!AForcer && EcritureEnCours()) return false;
  // Cleared before the reactor and the observer are called, so a nested Fermer returns at once and
  // CanalFerme is reported a single time.
  FOuvert = false;
  if (!FPresenceReacteur.expired()) FReacteur.Retirer(FInscription, FDescripteur);
  if (FBornes && !FAuthentifie)
  {
    FBornes->Retenus -= FCompte;
    // Zeroed so that the destructor does not subtract the same bytes from the shared total again.
    FCompte = 0;
  }
  FEnvoi.clear();
  FRecues = {};
  FObservateur.CanalFerme(*this);
  return true;
}

void TConnexionCanal::Echec(const std::string& AErreur)
{
  auto garde = shared_from_this();
  // The error is reported before the close. If the observer closes the channel from here, the
  // Fermer below does nothing.
  FObservateur.CanalErreur(*this, AErreur);
  Fermer(true);
}

void TConnexionCanal::Authentifier(bool AAuthentifie)
{
  if (FAuthentifie == AAuthentifie) return;
  FAuthentifie = AAuthentifie;
  if (AAuthentifie) FEcheanceTic = 0;
  // An authenticated channel is no longer counted in the total.
  if (FBornes && AAuthentifie)
  {
    FBornes->Retenus -= FCompte;
    FCompte = 0;
  }
}

// Replaces this channel's share in the total: with Retenus 1000, a former share of 300 and 500
// bytes held now, the total becomes 1200. False means the total of the channels not logged in is
// above its cap, even if this one holds little.
bool TConnexionCanal::Compter()
{
  if (!FBornes || FAuthentifie) return true;
  FBornes->Retenus = FBornes->Retenus - FCompte + FRecues.size();
  FCompte = FRecues.size();
  return FBornes->Retenus <= FBornes->OctetsMax;
}

// ---------------------------------------------------------------------------
// The reactor's reports. What escapes a handler closes this channel only.

void TConnexionCanal::Pret(std::uint32_t AEvenements) noexcept
{
  try
  {
    if (!FOuvert) return;
    if (!FConnecte)
    {
      if (AEvenements & (EPOLLOUT | EPOLLERR | EPOLLHUP)) FinirConnexion();
      return;
    }
    if ((AEvenements & EPOLLOUT) && FEcriture)
    {
      // Write interest is dropped before writing; Ecrire asks for it again if the socket fills up.
      // Left on, a level-triggered wait would keep waking for a socket that has room.
      Interet(FLecture, false);
      Ecrire();
      if (!FOuvert) return;
    }
    // Hang-ups and errors go through the read path too, where recv delivers the remaining bytes
    // first and then the end or the error.
    if ((AEvenements & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && FLecture)
    {
      if (FMode == TMode::Messages)
        LireMessage();
      else
        LireFlux();
    }
  }
  catch (...)
  {
    FermerSurException();
  }
}

// What a readiness or a batch's end raised is journalled, and the channel closes: the reactor
// takes no exception.
void TConnexionCanal::FermerSurException() noexcept
{
  SignalerExceptionCouranteJournalSysteme("TConnexionCanal");
  try
  {
    Fermer(true);
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("TConnexionCanal.Fermer");
  }
}

void TConnexionCanal::FinDeLot() noexcept
{
  try
  {
    // Cleared before writing, so a message queued by the observer during Ecrire can ask for
    // another end of batch.
    FEnvoiPlanifie = false;
    if (FOuvert && FConnecte && !FEcriture) Ecrire();
  }
  catch (...)
  {
    FermerSurException();
  }
}

void TConnexionCanal::FinirConnexion()
{
  int erreur = 0;
  socklen_t l = sizeof erreur;
  // SO_ERROR holds the outcome of the asynchronous connect; writability alone does not mean
  // success.
  if (::getsockopt(FDescripteur, SOL_SOCKET, SO_ERROR, &erreur, &l) != 0) erreur = errno;
  auto garde = shared_from_this();
  if (erreur != 0)
  {
    FOuvert = false;
    if (!FPresenceReacteur.expired()) FReacteur.Retirer(FInscription, FDescripteur);
    // A failed connect is reported through CanalConnecte with its error, and CanalFerme is not
    // called.
    FObservateur.CanalConnecte(*this, erreur);
    return;
  }
  FConnecte = true;
  Interet(false, false);
  FObservateur.CanalConnecte(*this, 0);
  // Messages queued while connecting were not scheduled for a batch, so they are sent from here.
  if (FOuvert && !FEnvoi.empty()) Ecrire();
}

void TConnexionCanal::LireMessage()
{
  // The peeked length is the whole message's, so a long message is read at once.
  ssize_t l;
  do l = ::recv(FDescripteur, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
  while (l < 0 && errno == EINTR);
  if (l < 0 && CanalBloquerait(errno)) return;
  if (l < 0)
  {
    if (CanalPairParti(errno))
      Fermer(true);
    else
      Echec(FormaterErreurSysteme(Canaux_RS_EchecReadFile_DS, static_cast<std::uint32_t>(errno), ""));
    return;
  }
  // At least one byte is provided, so that the second recv really consumes something. If it
  // returns 0, the channel closes.
  std::vector<std::uint8_t> message(static_cast<std::size_t>(l) > 0 ? static_cast<std::size_t>(l) : 1);
  ssize_t n;
  do n = ::recv(FDescripteur, message.data(), message.size(), MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  if (n < 0 && CanalBloquerait(errno)) return;
  if (n <= 0)
  {
    if (n == 0 || CanalPairParti(errno))
      Fermer(true);
    else
      Echec(FormaterErreurSysteme(Canaux_RS_EchecReadFile_DS, static_cast<std::uint32_t>(errno), ""));
    return;
  }
  message.resize(static_cast<std::size_t>(n));
  auto garde = shared_from_this();
  FObservateur.CanalMessage(*this, message);
}

void TConnexionCanal::LireFlux()
{
  const std::span<std::uint8_t> zone = FReacteur.ZoneReception();
  // Noted before reading: TraiterFlux uses it to tell a message that starts now from one already
  // under way.
  const bool videAvant = FRecues.empty();
  std::size_t lus = 0;
  bool fin = false;
  int erreur = 0;
  // The cap keeps a busy peer from holding the loop. It is tested between reads, so the last one
  // may go past it; the rest waits for the next readiness.
  while (lus < LECTURE_MAX_PAR_EVENEMENT)
  {
    const ssize_t n = ::recv(FDescripteur, zone.data(), zone.size(), MSG_DONTWAIT);
    if (n > 0)
    {
      FRecues.insert(FRecues.end(), zone.data(), zone.data() + n);
      lus += static_cast<std::size_t>(n);
      // A short read emptied the socket; the level-triggered wait sees what follows.
      if (static_cast<std::size_t>(n) < zone.size()) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && CanalBloquerait(errno)) break;
    fin = true;
    erreur = n < 0 ? errno : 0;
    break;
  }
  auto garde = shared_from_this();
  // The bytes first, then the close that came with them.
  if (lus > 0) TraiterFlux(videAvant);
  if (!FOuvert || !fin) return;
  if (erreur == 0 || CanalPairParti(erreur))
    Fermer(true);
  else
    Echec(FormaterErreurSysteme(Canaux_RS_EchecReadFile_DS, static_cast<std::uint32_t>(erreur), ""));
}

void TConnexionCanal::TraiterFlux(bool AVideAvant)
{
  // In this mode nothing here removes bytes from FRecues, and the limits on size, time and held
  // bytes further down are not applied.
  if (FMode == TMode::Flux)
  {
    FObservateur.CanalMessage(*this, FRecues);
    return;
  }
  // Fixed before any message is delivered: if one of them logs the channel in, the others of the
  // same read were still cut under the limit from before the login.
  const std::uint64_t max = FAuthentifie || !FBornes ? TailleMaxMessageCanal : FBornes->TailleMaxMessage;
  const std::size_t taille = FRecues.size();
  std::vector<std::vector<std::uint8_t>> messages;
  std::size_t lecture = 0;
  bool tropLong = false;
  const bool ok = ExtraireMessages(FRecues, messages, lecture, max, &tropLong);
  std::size_t traites = 0;
  for (auto& m : messages)
  {
    traites += m.size();
    // An earlier message of the batch may have made the observer close the channel; the remaining
    // ones are then dropped.
    if (!FOuvert) return;
    FObservateur.CanalMessage(*this, m);
  }
  if (!FOuvert) return;
  // Before a login, the message under way has its deadline from its first byte; bytes
  // trickling in do not move it.
  if (FBornes && !FAuthentifie)
  {
    if (!messages.empty())
    {
      FMessageRecu = true;
      FActivite = ++FBornes->Activites;
    }
    // Until a first whole message arrives, the constructor's deadline stands. After that, an empty
    // buffer has no deadline, and a new partial message gets one: at Tic 50 with a delay of 10, it
    // is 61. Further bytes of that same message leave it unchanged.
    if (FMessageRecu)
    {
      if (FRecues.empty() || FBornes->DelaiMessageS <= 0)
        FEcheanceTic = 0;
      else if (!messages.empty() || AVideAvant)
        FEcheanceTic = FBornes->Tic + FBornes->DelaiMessageS + 1;
    }
  }
  // Tested after the delivery, so the valid messages that preceded the bad one still reach the
  // observer.
  if (!ok)
  {
    Echec(tropLong ? Format(LoadResString(Canaux_RS_MessageRefuseAvantAuthentification_D),
                            {static_cast<std::int64_t>(max)})
                   : LoadResString(Canaux_RS_ErreurEncapsulation));
    return;
  }
  // A large message's memory goes back to the system (at most once a second per
  // endpoint), and the held bytes do not keep the capacity it needed.
  if (taille >= TailleLectureMaxCanal && traites > 0)
  {
    if (FRecues.capacity() > 2 * TailleLectureMaxCanal) FRecues.shrink_to_fit();
    // The delivered bodies are freed first, otherwise their pages could not be given back just
    // below.
    messages.clear();
    const std::int64_t maintenant =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::int64_t* derniere = FBornes ? &FBornes->DerniereMemoireRendue : nullptr;
    if (!derniere || maintenant - *derniere >= 1000)
    {
      if (derniere) *derniere = maintenant;
      RendreMemoireLibre();
    }
  }
  // Counted after the extraction: only the bytes of an unfinished message weigh on the total.
  if (!Compter())
    Echec(Format(LoadResString(Canaux_RS_TropDOctetsRetenus_D),
                 {static_cast<std::int64_t>(FBornes->OctetsMax)}));
}

// ---------------------------------------------------------------------------

void TConnexionCanal::Envoyer(std::vector<std::uint8_t> ADonnees, std::int32_t AIdEchange)
{
  // On a closed channel the message is dropped without any report to the observer.
  if (!FOuvert) return;
  if (FMode == TMode::FluxEncapsule) EncapsulerMessage(ADonnees);
  FEnvoi.push_back({std::move(ADonnees), AIdEchange});
  // Waiting for room or for the connection: readiness sends it. Otherwise it leaves with
  // the channel's other messages of the batch.
  if (FEcriture || FEnvoiPlanifie || !FConnecte) return;
  FEnvoiPlanifie = true;
  FReacteur.DemanderFinDeLot(weak_from_this());
}

// Sends from the head of the queue until it is empty or the socket is full. FDejaEcrits is the
// progress within the first message: if 400 of 1000 bytes are accepted, the next send starts at
// offset 400 for the remaining 600.
void TConnexionCanal::Ecrire()
{
  auto garde = shared_from_this();
  while (FOuvert && !FEnvoi.empty())
  {
    TMessageSortant& m = FEnvoi.front();
    const std::size_t reste = m.Octets.size() - FDejaEcrits;
    ssize_t n = 0;
    if (reste > 0)
    {
      n = ::send(FDescripteur, m.Octets.data() + FDejaEcrits, reste, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0)
      {
        if (errno == EINTR) continue;
        if (CanalBloquerait(errno))
        {
          // The message and its offset stay in place for Pret to resume. Meanwhile the write
          // interest makes Envoyer queue without scheduling a batch.
          Interet(FLecture, true);
          return;
        }
        const int e = errno;
        FObservateur.CanalErreur(*this, FormaterErreurSysteme(Canaux_RS_EchecWriteFile_DS,
                                                              static_cast<std::uint32_t>(e), ""));
        Fermer(true);
        return;
      }
    }
    FDejaEcrits += static_cast<std::size_t>(n);
    if (FDejaEcrits < m.Octets.size()) continue;
    // Copied because pop_front destroys the message m refers to. Queue and offset are up to date
    // before the report, so the observer may send or close from it. An identifier of 0 asks for no
    // report.
    const std::int32_t id = m.IdEchange;
    FEnvoi.pop_front();
    FDejaEcrits = 0;
    if (id != 0) FObservateur.CanalEnvoye(*this, id);
  }
}
