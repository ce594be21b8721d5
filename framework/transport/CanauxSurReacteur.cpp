/*
 * Runs the channels of one endpoint on a reactor's loop, either accepting clients from a listening
 * descriptor or opening a single outgoing channel when there is none. Each channel is admitted,
 * validated by the endpoint, then read, and its events are passed on to the subscriber.
 * Broadcasts, closes, stops and errors on unusable channels are queued and run at the end of the
 * reactor's batch, in the order they were asked, while sends to a connected channel go out
 * directly. VerifierFin decides when all is over, after which FinDeLot reports the end once. The
 * object must be held by a shared_ptr, since the reactor and the timers are given weak references
 * to it.
 */
#include "framework/transport/CanauxSurReacteur.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>

#include "framework/core/ExceptionCourante.h"
#include "framework/core/ExceptionSysteme.h"
#include "framework/core/Format.h"
#include "framework/core/Exceptions.h"
#include "framework/transport/AdmissionTcp.h"
#include "framework/transport/EncapsulationMessage.h"

namespace
{
// Clients accepted per readiness of the listener, so that a flood yields the loop.
constexpr int AcceptationsCanauxParEvenement = 64;
// After a failed accept (out of descriptors): the waiting client stays queued and the next
// accept would fail at once, so the listener rests this long instead of spinning.
constexpr int PauseApresEchecAcceptationMs = 100;
}  // namespace

// Pause times the listener's rest after a failed accept, and Tic beats once a second for the
// deadlines of channels not yet authenticated.
struct TCanauxSurReacteur::TMinuteurs
{
  explicit TMinuteurs(asio::io_context& AContexte) : Pause(AContexte), Tic(AContexte) {}
  asio::steady_timer Pause;
  asio::steady_timer Tic;
};

TCanauxSurReacteur::TCanauxSurReacteur(TReacteurTcp& AReacteur, IPointDAttacheCanauxCommunication* APointDAttache,
                                       IAbonneSequenceurCommunication* AAbonne, bool AEncapsulerMessagesEnModeFlux,
                                       std::function<void()> AFin)
    : FReacteur(AReacteur),
      FPresenceReacteur(AReacteur.Presence()),
      FPointDAttache(APointDAttache),
      FAbonne(AAbonne),
      FFin(std::move(AFin))
{
  if (FPointDAttache->EstEnModeMessage())
    FMode = TConnexionCanal::TMode::Messages;
  else
    FMode = AEncapsulerMessagesEnModeFlux ? TConnexionCanal::TMode::FluxEncapsule : TConnexionCanal::TMode::Flux;
  // An endpoint that does not offer these limits leaves the bounds at their defaults.
  if (auto* limites = dynamic_cast<ILimitesCanauxAvantAuthentification*>(FPointDAttache.get()))
  {
    const TLimitesCanaux l = limites->LimitesAvantAuthentification();
    FBornes.TailleMaxMessage = l.TailleMaxMessage;
    FBornes.OctetsMax = l.OctetsMax;
    FBornes.DelaiPremierMessageS = l.DelaiPremierMessageS;
    FBornes.DelaiMessageS = l.DelaiMessageS;
    FCanauxMax = l.CanauxMax;
    FCanauxMaxParAdresse = l.CanauxMaxParAdresse;
  }
  FMinuteurs = std::make_unique<TMinuteurs>(FReacteur.Contexte());
  // The check comes before the lock is taken: a constructor that throws runs no destructor, so the
  // lock of the endpoint's present user is left alone.
  if (FPointDAttache->Verrouille()) throw Exception(Canaux_RS_PointDAttacheVerrouille);
  FPointDAttache->DefinirVerrouille(true);
}

TCanauxSurReacteur::~TCanauxSurReacteur()
{
  // Nothing is reported any more: the channels and the endpoint close quietly.
  FAbonne = nullptr;
  try
  {
    asio::error_code ec;
    FMinuteurs->Pause.cancel(ec);
    FMinuteurs->Tic.cancel(ec);
    // The reactor may have been destroyed first; its presence token tells whether it can still be
    // called.
    if (FInscriptionEcoute != 0 && !FPresenceReacteur.expired()) FReacteur.Retirer(FInscriptionEcoute, FEcoute);
    // The map is emptied before the closes, so CanalFerme finds no entry to erase while this loop
    // walks the channels.
    auto canaux = std::move(FCanaux);
    FCanaux.clear();
    for (auto& [canal, c] : canaux) c->Fermer(true);
    // VerifierFin finalises the endpoint when the end comes normally, so this is done here only if
    // that has not happened.
    if (FInitialise && !FFini) FPointDAttache->Finaliser();
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("TCanauxSurReacteur.Destroy");
  }
  FPointDAttache->DefinirVerrouille(false);
}

void TCanauxSurReacteur::Demarrer()
{
  const std::uint32_t code = FPointDAttache->InitialiserSurReacteur(FEcoute);
  if (code != 0)
  {
    std::string message = FormaterErreurSysteme(Canaux_RS_EchecInitialisation_DS, code, "");
    if (const std::string ou = FPointDAttache->Emplacement(); !ou.empty()) message += " (" + ou + ")";
    FAbonne->TraiterErreur(CanalAucun, message);
    FEcoute = -1;
    // FInitialise is still false, so this marks the end at once without finalising an endpoint
    // that never started. The end itself is reported by FinDeLot.
    VerifierFin();
    return;
  }
  FInitialise = true;
  if (FEcoute >= 0)
  {
    FInscriptionEcoute = FReacteur.Inscrire(FEcoute, weak_from_this());
    FReacteur.Modifier(FInscriptionEcoute, FEcoute, true, false);
  }
  FAbonne->TraiterFinInitialisation();
  // Without a listening descriptor this is a client. Its opening waits for the end of the batch,
  // so the subscriber hears that initialisation is done before anything about the channel.
  if (FEcoute < 0) Differer({TDifferee::TType::Ouverture, CanalAucun, {}, {}});
}

void TCanauxSurReacteur::Differer(TDifferee ADifferee)
{
  FDifferees.push_back(std::move(ADifferee));
  // One request to the reactor serves everything queued until FinDeLot runs.
  if (FLotDemande) return;
  FLotDemande = true;
  FReacteur.DemanderFinDeLot(weak_from_this());
}

// ---------------------------------------------------------------------------
// Requests

void TCanauxSurReacteur::DemanderEnvoiDonnees(TypeCanal ACanal, const std::vector<std::uint8_t>& ADonnees, std::int32_t AIdEchange)
{
  if (FFini)
  {
    // After the end nothing is sent. The request is kept for AnnulerParamDeService, and the last
    // field records whether it had an exchange number, in which case its cancellation is reported.
    FAnnules.push_back({TDifferee::TType::Erreur, ACanal, {}, {}, AIdEchange != 0});
    return;
  }
  auto it = FCanaux.find(ACanal);
  if (it == FCanaux.end() || !it->second->Connecte())
  {
    // The error is queued, so the subscriber is not called back from inside its own request.
    Differer({TDifferee::TType::Erreur, ACanal, LoadResString(Canaux_RS_CanalInvalide), {}});
    return;
  }
  it->second->Envoyer(ADonnees, AIdEchange);
}

void TCanauxSurReacteur::DemanderDiffusionParametre(TypeCanal ACanal, IInterface* AParametre)
{
  TDifferee d{TDifferee::TType::Diffusion, ACanal, {}, TRef<IInterface>(AParametre)};
  if (FFini)
    FAnnules.push_back(std::move(d));
  else
    Differer(std::move(d));
}

void TCanauxSurReacteur::DemanderFermetureCanal(TypeCanal ACanal, const std::string& ARaison)
{
  if (!FFini) Differer({TDifferee::TType::Fermeture, ACanal, ARaison, {}});
}

void TCanauxSurReacteur::DemanderArret(bool AForcerFermeture)
{
  if (!FFini) Differer({TDifferee::TType::Arret, CanalAucun, {}, {}, AForcerFermeture});
}

// Unlike a close or a stop this takes effect at once; an unknown channel is ignored.
void TCanauxSurReacteur::DemanderAuthentificationCanal(TypeCanal ACanal, bool AAuthentifie)
{
  if (auto it = FCanaux.find(ACanal); it != FCanaux.end()) it->second->Authentifier(AAuthentifie);
}

void TCanauxSurReacteur::AnnulerParamDeService(IAbonneSequenceurCommunication* AAbonne)
{
  // The list is taken out first, so a request made by the subscriber during these calls joins a
  // fresh list and does not disturb the loop.
  auto annules = std::move(FAnnules);
  FAnnules.clear();
  for (auto& a : annules)
  {
    // A cancelled broadcast hands its parameter back to the subscriber. A cancelled send is
    // reported only if it carried a non-zero exchange number.
    if (a.Type == TDifferee::TType::Diffusion)
      AAbonne->TraiterDiffusionParametre(a.Canal, a.Parametre.get());
    else if (a.Option)
      AAbonne->TraiterErreur(a.Canal, LoadResString(Canaux_RS_EnvoiAnnule));
  }
}

// ---------------------------------------------------------------------------
// The reactor: the listener's readiness and the end of the batch.

void TCanauxSurReacteur::Pret(std::uint32_t) noexcept
{
  try
  {
    // Holds the object through the calls to the subscriber, during which the last outside
    // reference may go.
    auto garde = shared_from_this();
    Accepter();
  }
  catch (...)
  {
    SignalerExceptionCouranteJournalSysteme("TCanauxSurReacteur.Accepter");
  }
}

void TCanauxSurReacteur::FinDeLot() noexcept
{
  auto garde = shared_from_this();
  // Cleared before the queue is run, so a request made by one of these calls asks for a batch of
  // its own.
  FLotDemande = false;
  auto differees = std::move(FDifferees);
  FDifferees.clear();
  for (auto& d : differees)
  {
    try
    {
      if (!FAbonne) return;
      switch (d.Type)
      {
        case TDifferee::TType::Diffusion:
          FAbonne->TraiterDiffusionParametre(d.Canal, d.Parametre.get());
          break;
        case TDifferee::TType::Erreur:
          FAbonne->TraiterErreur(d.Canal, d.Texte);
          break;
        case TDifferee::TType::Fermeture:
          if (auto it = FCanaux.find(d.Canal); it != FCanaux.end())
          {
            FAbonne->TraiterErreur(d.Canal, d.Texte);
            // A copy of the pointer keeps the channel alive while its close removes it from the
            // map.
            auto c = it->second;
            c->Fermer(true);
          }
          break;
        case TDifferee::TType::Arret:
          // Arreter returns true when it leaves the reporting of the end to its caller. Here the
          // caller is this method, so the mark is lifted and the test after the loop reports it.
          if (Arreter(d.Option)) FFinSignalee = false;
          break;
        case TDifferee::TType::Ouverture:
          OuvrirClient();
          break;
      }
    }
    catch (...)
    {
      SignalerExceptionCouranteJournalSysteme("TCanauxSurReacteur");
    }
  }
  // If requests were queued meanwhile, the end waits for the batch that runs them, so it comes
  // after them.
  if (FFini && !FFinSignalee && FDifferees.empty())
  {
    FFinSignalee = true;
    if (FFin) FFin();
  }
}

void TCanauxSurReacteur::Accepter()
{
  // The registration is tested on each turn because a call to the subscriber can stop the listener
  // in the middle of the loop.
  for (int i = 0; i < AcceptationsCanauxParEvenement && FInscriptionEcoute != 0; ++i)
  {
    TypeCanal canal = CanalAucun;
    bool enCours = false;
    const std::uint32_t code = FPointDAttache->OuvrirCanalSurReacteur(canal, enCours);
    if (code != 0)
    {
      // Said as the refusals' line allows (an accept between two failures does not start a
      // new run); the listener rests, then tries again.
      if (const std::optional<std::string> ligne = FRefus.Refuser(code))
        FAbonne->TraiterErreur(CanalAucun, Format(LoadResString(Canaux_RS_ErreurConnexion_DS), {code, *ligne}));
      // The waiting client keeps the descriptor readable, so read interest is dropped until
      // Reprendre restores it.
      FReacteur.Modifier(FInscriptionEcoute, FEcoute, false, false);
      // The timer holds only a weak reference, so a pending pause does not keep the object alive.
      std::weak_ptr<TCanauxSurReacteur> faible = weak_from_this();
      FMinuteurs->Pause.expires_after(std::chrono::milliseconds(PauseApresEchecAcceptationMs));
      FMinuteurs->Pause.async_wait([faible](const asio::error_code& ec) {
        if (auto c = faible.lock(); c && !ec) c->Reprendre();
      });
      return;
    }
    if (const std::optional<std::string> reste = FRefus.Accepter())
      FAbonne->TraiterErreur(CanalAucun, Format(LoadResString(Canaux_RS_ErreurConnexion_DS), {FRefus.Code(), *reste}));
    if (canal == CanalAucun) return;
    std::string source;
    if (!Admettre(canal, source))
    {
      // No channel object exists yet, so the endpoint closes the descriptor itself.
      FPointDAttache->FermerCanal(canal);
      continue;
    }
    Adopter(canal, false);
    // Counted under its source while it is here (a channel the endpoint refused is not).
    if (auto it = FCanaux.find(canal); it != FCanaux.end() && !source.empty())
    {
      it->second->SetSource(source);
      ++FCanauxParSource[source];
    }
    ArmerTic();
  }
}

void TCanauxSurReacteur::Reprendre()
{
  // The listener may have been stopped during the pause, and must then stay silent.
  if (FInscriptionEcoute != 0 && !FArret && !FFini) FReacteur.Modifier(FInscriptionEcoute, FEcoute, true, false);
}

bool TCanauxSurReacteur::Admettre(TypeCanal ACanal, std::string& ASource)
{
  // With no limit on the count, the peer's address is not even looked up and ASource stays empty.
  if (FCanauxMax <= 0 && FCanauxMaxParAdresse <= 0) return true;
  sockaddr_storage distante{};
  socklen_t l = sizeof distante;
  char texte[INET6_ADDRSTRLEN] = {};
  // The channel's number is its socket descriptor. A peer that has no IP address leaves ASource
  // empty, so the limit per source does not apply to it.
  if (::getpeername(static_cast<int>(ACanal), reinterpret_cast<sockaddr*>(&distante), &l) == 0)
  {
    if (distante.ss_family == AF_INET &&
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&distante)->sin_addr, texte, sizeof texte))
      ASource = CleSourceTcp(texte);
    else if (distante.ss_family == AF_INET6 &&
             ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&distante)->sin6_addr, texte, sizeof texte))
      ASource = CleSourceTcp(texte);
  }
  // The newcomer is not counted yet: with a limit of 3, a source that already has 3 channels is
  // refused and one that has 2 is accepted.
  if (FCanauxMaxParAdresse > 0 && !ASource.empty())
    if (auto it = FCanauxParSource.find(ASource); it != FCanauxParSource.end() && it->second >= FCanauxMaxParAdresse)
      return false;
  // Room must be left for the newcomer: with a limit of 8 and 8 channels present, one has to go,
  // leaving 7.
  while (FCanauxMax > 0 && FCanaux.size() >= static_cast<std::size_t>(FCanauxMax))
  {
    // Room is made only by a channel that has said nothing yet (a console speaks as it
    // connects), the one open the longest; one whose peer has spoken (a console waiting at
    // its login) is kept, and with only those the newcomer is refused: connections that
    // come and go by themselves never push a console out. A few at most: a walk.
    std::shared_ptr<TConnexionCanal> ancien;
    for (auto& [canal, c] : FCanaux)
      if (c->Ouvert() && c->Connecte() && !c->Authentifie() && !c->MessageRecu() &&
          (!ancien || c->Activite() < ancien->Activite()))
        ancien = c;
    if (!ancien) return false;
    ancien->Fermer(true);
    // A channel that does not leave at once leaves the count anyway.
    if (auto it = FCanaux.find(ancien->Canal()); it != FCanaux.end() && it->second == ancien)
    {
      FCanaux.erase(it);
      Oublier(*ancien);
    }
  }
  return true;
}

void TCanauxSurReacteur::Oublier(const TConnexionCanal& ACanal)
{
  const std::string& source = ACanal.Source();
  if (source.empty()) return;
  // An entry goes with the last channel of its source, so the map does not grow with addresses
  // that have left.
  if (auto it = FCanauxParSource.find(source); it != FCanauxParSource.end() && --it->second <= 0) FCanauxParSource.erase(it);
}

void TCanauxSurReacteur::ArmerTic()
{
  // At most one tick is pending, and none while there is no deadline to watch or no channel. The
  // next accepted client arms it again.
  if (FTicArme || FFini || (FBornes.DelaiPremierMessageS <= 0 && FBornes.DelaiMessageS <= 0) || FCanaux.empty()) return;
  FTicArme = true;
  std::weak_ptr<TCanauxSurReacteur> faible = weak_from_this();
  FMinuteurs->Tic.expires_after(std::chrono::seconds(1));
  FMinuteurs->Tic.async_wait([faible](const asio::error_code& ec) {
    auto c = faible.lock();
    if (!c || ec) return;
    // Cleared first, otherwise the ArmerTic below would take the tick as still pending and the
    // clock would stop.
    c->FTicArme = false;
    try
    {
      c->Tic();
    }
    catch (...)
    {
      SignalerExceptionCouranteJournalSysteme("TCanauxSurReacteur.Tic");
    }
    c->ArmerTic();
  });
}

void TCanauxSurReacteur::Tic()
{
  ++FBornes.Tic;
  // Late channels are collected before they are closed, because closing changes the map. A
  // deadline of 0 means none; one set at tick 30 is due when the counter reaches 30.
  std::vector<std::shared_ptr<TConnexionCanal>> enRetard;
  for (auto& [canal, c] : FCanaux)
    if (!c->Authentifie() && c->EcheanceTic() != 0 && c->EcheanceTic() <= FBornes.Tic) enRetard.push_back(c);
  for (auto& c : enRetard)
  {
    // Reporting or closing an earlier channel may have closed this one too.
    if (!c->Ouvert()) continue;
    if (FAbonne) FAbonne->TraiterErreur(c->Canal(), LoadResString(Canaux_RS_DelaiMessageDepasse));
    c->Fermer(true);
  }
}

void TCanauxSurReacteur::OuvrirClient()
{
  TypeCanal canal = CanalAucun;
  bool enCours = false;
  const std::uint32_t code = FPointDAttache->OuvrirCanalSurReacteur(canal, enCours);
  if (code != 0)
    FAbonne->TraiterErreur(CanalAucun, FormaterErreurSysteme(Canaux_RS_ErreurConnexion_DS, code, ""));
  else if (canal != CanalAucun)
    Adopter(canal, enCours);
  // If the opening failed or the endpoint refused the channel, the map is empty and the client
  // ends here.
  VerifierFin();
}

void TCanauxSurReacteur::Adopter(TypeCanal ACanal, bool AEnCours)
{
  // The bounds are passed by address, and only if at least one of these limits is set; otherwise
  // the channel gets null.
  auto c = TConnexionCanal::Creer(FReacteur, *this, static_cast<int>(ACanal), FMode,
                                  FBornes.OctetsMax != UINT64_MAX || FBornes.TailleMaxMessage != UINT64_MAX || FBornes.DelaiPremierMessageS > 0 ||
                                          FBornes.DelaiMessageS > 0 || FCanauxMax > 0
                                      ? &FBornes
                                      : nullptr,
                                  AEnCours);
  FCanaux[ACanal] = c;
  // A connection still in progress is validated later, by CanalConnecte, once its outcome is
  // known.
  if (!AEnCours) Valider(*c);
}

void TCanauxSurReacteur::Valider(TConnexionCanal& ACanal)
{
  std::string nom;
  if (FPointDAttache->ValiderOuvertureCanal(ACanal.Canal(), nom))
  {
    FAbonne->TraiterOuvertureCanal(ACanal.Canal(), nom);
    // Reading starts after the opening is reported, so no message comes before it. The subscriber
    // may have closed the channel during that report, hence the test.
    if (ACanal.Ouvert()) ACanal.DemarrerLecture();
    return;
  }
  // Refused (a filter, a peer's credentials): closed without a report.
  FCanaux.erase(ACanal.Canal());
  // The entry is already out of the map, so CanalFerme sends no closing report for a channel whose
  // opening was never announced.
  ACanal.Fermer(true);
}

// Returns true when everything is over and the end has not been reported yet: it is then marked as
// reported and the caller must act on it. False means that channels are still closing, or that the
// end is already known.
bool TCanauxSurReacteur::Arreter(bool AForcer)
{
  if (!FFini)
  {
    FArret = true;
    if (FInscriptionEcoute != 0)
    {
      // The listener goes first, so no client is accepted while the channels close.
      FReacteur.Retirer(FInscriptionEcoute, FEcoute);
      FInscriptionEcoute = 0;
    }
    // The channels are copied out because a close may erase from the map.
    std::vector<std::shared_ptr<TConnexionCanal>> canaux;
    for (auto& [canal, c] : FCanaux) canaux.push_back(c);
    for (auto& c : canaux) c->Fermer(AForcer);
    VerifierFin();
  }
  // Ended now or before, its end not reported yet: the caller takes it.
  if (!FFini || FFinSignalee) return false;
  FFinSignalee = true;
  return true;
}

void TCanauxSurReacteur::VerifierFin()
{
  if (FFini) return;
  // A listener without channels goes on until it is stopped, while a client ends as soon as its
  // channel is gone. A failed start ends whatever the rest.
  const bool fin = !FInitialise || (FCanaux.empty() && (FArret || FEcoute < 0));
  if (!fin) return;
  // Set before the calls below, so that a nested VerifierFin returns at once and the endpoint is
  // finalised a single time.
  FFini = true;
  if (FInscriptionEcoute != 0)
  {
    FReacteur.Retirer(FInscriptionEcoute, FEcoute);
    FInscriptionEcoute = 0;
  }
  if (FInitialise)
  {
    const std::uint32_t code = FPointDAttache->Finaliser();
    if (code != 0 && FAbonne)
      FAbonne->TraiterErreur(CanalAucun, FormaterErreurSysteme(Canaux_RS_EchecFinalisation_DS, code, ""));
  }
  FLotDemande = true;
  // The end is reported from FinDeLot, not from here, since this may be running deep inside a
  // channel's own close.
  FReacteur.DemanderFinDeLot(weak_from_this());
}

// ---------------------------------------------------------------------------
// The channels' reports

void TCanauxSurReacteur::CanalConnecte(TConnexionCanal& ACanal, int AErreur)
{
  if (AErreur == 0)
  {
    Valider(ACanal);
    return;
  }
  const TypeCanal canal = ACanal.Canal();
  // Keeps the channel alive after its entry is erased, until this method returns.
  auto garde = FCanaux[canal];
  FCanaux.erase(canal);
  if (FAbonne)
  {
    FAbonne->TraiterErreur(CanalAucun, FormaterErreurSysteme(Canaux_RS_ErreurConnexion_DS,
                                                             static_cast<std::uint32_t>(AErreur), ""));
    FAbonne->TraiterFermetureCanal(canal);
  }
  // The endpoint releases the descriptor after the subscriber has heard of the failure and the
  // closing. With the map empty, the check that follows ends a client.
  FPointDAttache->FermerCanal(canal);
  VerifierFin();
}

void TCanauxSurReacteur::CanalMessage(TConnexionCanal& ACanal, std::vector<std::uint8_t>& AMessage)
{
  // The subscriber is null once destruction has begun; the channels' reports are then dropped.
  if (FAbonne) FAbonne->TraiterReceptionDonnees(ACanal.Canal(), AMessage);
}

void TCanauxSurReacteur::CanalEnvoye(TConnexionCanal& ACanal, std::int32_t AIdEchange)
{
  if (FAbonne) FAbonne->TraiterEnvoiDonnees(ACanal.Canal(), AIdEchange);
}

void TCanauxSurReacteur::CanalErreur(TConnexionCanal& ACanal, const std::string& AErreur)
{
  if (FAbonne) FAbonne->TraiterErreur(ACanal.Canal(), AErreur);
}

void TCanauxSurReacteur::CanalFerme(TConnexionCanal& ACanal)
{
  const TypeCanal canal = ACanal.Canal();
  auto it = FCanaux.find(canal);
  // The entry must be this very object, not just the same number. A channel already taken out,
  // whether refused, pushed out for a newcomer or closed by the destructor, is neither announced
  // nor counted down here.
  const bool annonce = it != FCanaux.end() && it->second.get() == &ACanal;
  if (annonce)
  {
    FCanaux.erase(it);
    Oublier(ACanal);
  }
  if (annonce && FAbonne) FAbonne->TraiterFermetureCanal(canal);
  // The endpoint is told in every case, announced or not, because the descriptor has to be
  // released either way.
  const std::uint32_t code = FPointDAttache->FermerCanal(canal);
  if (code != 0 && FAbonne)
    FAbonne->TraiterErreur(canal, FormaterErreurSysteme(Canaux_RS_ErreurDeconnexion_DS, code, ""));
  // Skipped during destruction, where the destructor finalises the endpoint itself.
  if (FAbonne) VerifierFin();
}
