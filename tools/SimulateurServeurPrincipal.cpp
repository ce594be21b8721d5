/*
 * Plays the main server for one relay link at a time on its own thread, and records what the relay
 * sends. Other threads reach it through queues, flags and snapshots guarded by FVerrou; each turn
 * of Boucle takes the queues, sends their content, then reads at most one order and hands it to
 * Traiter. Traiter stores the order, wakes the waiters on FChangement and answers on the same
 * link, passing peer messages on the relay's identifier to TraiterMessagePair. The records outlive
 * a link, while the channel key, the images and the delayed answers are reset with it.
 */
#include "tools/SimulateurServeurPrincipal.h"

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "framework/core/OctetsLE.h"
#include "framework/core/Resultat.h"
#include "framework/peers/ChiffreurCommunication.h"
#include "framework/peers/I_Interlocuteur.h"
#include "framework/transport/KvZororo.h"
#include "tools/LiaisonSimulee.h"
#include "tools/NoticesDeconnexionSimulees.h"
#include "tools/PairSimule.h"

TSimulateurServeurPrincipal::TSimulateurServeurPrincipal() = default;

TSimulateurServeurPrincipal::~TSimulateurServeurPrincipal() { Arreter(); }

bool TSimulateurServeurPrincipal::Demarrer(const std::string& AAdresse, std::uint16_t APort)
{
  FPort = APort;
  FEcoute = EcouterTcp(AAdresse, FPort);
  if (FEcoute < 0) return false;
  // Started again after a stop: the new thread must not see the old stop.
  FArret = false;
  // The thread starts last: Boucle reads FEcoute and FArret from its first turn.
  FThread = std::thread([this] { Boucle(); });
  return true;
}

// The listening socket is closed only after the join, because Boucle polls it until it ends. The
// flag is seen at the head of the next turn, so the join also waits for an FServir call or an
// FRetardIdentsMs sleep under way. A second call, such as the destructor's after an explicit stop,
// finds no thread to join and FEcoute at -1.
void TSimulateurServeurPrincipal::Arreter()
{
  FArret = true;
  if (FThread.joinable()) FThread.join();
  if (FEcoute >= 0) ::close(FEcoute);
  FEcoute = -1;
}

// The predicate is tested before the deadline, so it runs at least once even with a delay of 0.
// The return can come about 10 ms late: with 25 ms the tests fall near 0, 10, 20 and 30 ms, and
// false is returned at the last one.
bool TSimulateurServeurPrincipal::AttendreQue(const std::function<bool()>& APredicat, int ADelaiMs)
{
  // The predicate runs unlocked: it may call the accessors.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
  while (!APredicat())
  {
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::unique_lock l(FVerrou);
    // A notification sent between the predicate's test and this wait is missed; the 10 ms limit
    // bounds what that costs.
    FChangement.wait_for(l, std::chrono::milliseconds(10));
  }
  return true;
}

void TSimulateurServeurPrincipal::Signaler()
{
  std::lock_guard l(FVerrou);
  FChangement.notify_all();
}

std::int32_t TSimulateurServeurPrincipal::IdentRelais() const
{
  std::lock_guard l(FVerrou);
  return FIdentRelais;
}
// The copy is made under the lock, so the caller can go through it while the server thread appends
// to the original.
std::vector<THostClientSimule> TSimulateurServeurPrincipal::HostsClients() const
{
  std::lock_guard l(FVerrou);
  return FHosts;
}
std::vector<TOrdreReseauSimule> TSimulateurServeurPrincipal::OrdresRecus() const
{
  std::lock_guard l(FVerrou);
  return FOrdres;
}
std::vector<std::int32_t> TSimulateurServeurPrincipal::DeconnexionsPasserelle() const
{
  std::lock_guard l(FVerrou);
  return FDeconnexions;
}
std::int32_t TSimulateurServeurPrincipal::IdentDonne(std::int32_t AIdentLocal) const
{
  std::lock_guard l(FVerrou);
  auto it = FIdentsDonnes.find(AIdentLocal);
  return it == FIdentsDonnes.end() ? 0 : it->second;
}
std::size_t TSimulateurServeurPrincipal::NbIdentsDonnes() const
{
  std::lock_guard l(FVerrou);
  return FIdentsDonnes.size();
}
std::size_t TSimulateurServeurPrincipal::NbHostsClients() const
{
  std::lock_guard l(FVerrou);
  return FHosts.size();
}
// Reads the CPU clock of the server thread, so it has a value only between Demarrer and Arreter;
// with no joinable thread, or when a clock call fails, it gives 0. A reading of 2 s and 500000000
// ns gives 2.5.
double TSimulateurServeurPrincipal::SecondesCpu()
{
  clockid_t horloge;
  timespec t{};
  if (!FThread.joinable() || ::pthread_getcpuclockid(FThread.native_handle(), &horloge) != 0 ||
      ::clock_gettime(horloge, &t) != 0)
    return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
bool TSimulateurServeurPrincipal::LienOuvert() const
{
  std::lock_guard l(FVerrou);
  return FLienOuvert;
}

void TSimulateurServeurPrincipal::EnvoyerOrdreReseau(std::int32_t AIdent, std::int32_t AAutorisations,
                                                     std::vector<std::uint8_t> APayload)
{
  std::lock_guard l(FVerrou);
  // Boucle takes this queue only while a link is open, so an order queued earlier leaves on the
  // next link. AIdent is kept as given: one read before a change of link still names the old one.
  FAEnvoyer.push_back({AIdent, AAutorisations, std::move(APayload)});
}

void TSimulateurServeurPrincipal::EnvoyerHostServeurA(std::int32_t AIdent)
{
  std::lock_guard l(FVerrou);
  FHostsAEnvoyer.push_back(AIdent);
}

void TSimulateurServeurPrincipal::EnvoyerMessageAuRelais(TMessagePair AMessage)
{
  std::lock_guard l(FVerrou);
  // Neither the target nor the key is fixed here: Boucle uses the relay's identifier and the
  // channel cipher of the moment it sends.
  FMessagesAEnvoyer.push_back(std::move(AMessage));
}

void TSimulateurServeurPrincipal::DefinirCleCanal(const TBytesPair& ACle)
{
  // The cipher is read without a lock whenever a peer message is decoded or encoded, hence the
  // rule on the calling thread. An empty key gives a null cipher, the state in which Boucle starts
  // each link.
  FChiffreurCanal = ACle.empty() ? nullptr : ChiffreurCanal(ACle);
}

void TSimulateurServeurPrincipal::AnnoncerVersion(const TypeVersion& AVersion)
{
  std::lock_guard l(FVerrou);
  FVersion = AVersion;
}

// Kept until TraiterMessagePair builds its next answer; the messages leave in the order of these
// calls, and wait with the answer when it is delayed.
void TSimulateurServeurPrincipal::EnvoyerAvantReponse(TMessagePair AMessage) { FAvantReponse.push_back(std::move(AMessage)); }

void TSimulateurServeurPrincipal::CouperLien()
{
  std::lock_guard l(FVerrou);
  // The turn that sees the flag still sends what was queued, but reads no order. Boucle clears the
  // flag when a link opens, so a cut asked for with no link has no effect.
  FCouper = true;
}

void TSimulateurServeurPrincipal::EnvoyerHostServeur(TLiaisonSimulee& ALiaison, std::int32_t AIdent)
{
  TEnvoiHostServeur h;
  h.FGenreProduit = FProduit;
  h.FGenreApplication = GAI_ServeurDonnees;
  h.FNomApplication = "Serveur simulé";
  {
    std::lock_guard l(FVerrou);
    h.FVersion = FVersion;
  }
  // The text is made from the copy taken under the lock, so it agrees with the numeric version
  // even if AnnoncerVersion runs meanwhile.
  h.FStrVersion = h.FVersion.EnChaine();
  h.FHost = "serveur-simule";
  h.FNomFichier = FNomBase;
  h.FIdentifiantBase = FIdentifiantBase;
  h.FEstUneBaseClient = FBaseClient;
  h.FPortTCP = FPort;
  TBytes octets;
  h.Serialiser(VHS_HostServeur, octets);
  ALiaison.EnvoyerOrdre(AIdent, CM_ENVOYER_HOST, octets);
}

// Runs on the server thread. Records change in short locked blocks that end before anything is
// sent, so an accessor does not wait on the socket. An exception raised here, by a decoder for
// instance, makes Boucle close the link.
void TSimulateurServeurPrincipal::Traiter(TLiaisonSimulee& ALiaison, const TOrdreRecu& AOrdre)
{
  switch (AOrdre.Ordre)
  {
    case CM_ENVOYER_HOST:
    {
      THostClientSimule h;
      h.Ident = AOrdre.IdentConnexion;
      auto p = AOrdre.Parametres();
      h.Host.Deserialiser(TBytes(p.begin(), p.end()));
      bool relaye;
      {
        std::lock_guard l(FVerrou);
        // A record on another identifier than the relay's own comes from a program behind it. The
        // relay's own is answered whatever FHostPourRelayes says.
        relaye = h.Ident != FIdentRelais;
        h.Relaye = relaye;
        FHosts.push_back(h);
      }
      FChangement.notify_all();
      if (!relaye || FHostPourRelayes) EnvoyerHostServeur(ALiaison, AOrdre.IdentConnexion);
      break;
    }
    case CM_DEMANDER_IDENT_CONNEXION:
    {
      const auto d = LireDemandeIdentConnexion(AOrdre.Parametres(), "relais");
      // This sleep holds up the whole link, since the same thread does all sending and reading;
      // FRetardReponse delays one answer without that.
      if (FRetardIdentsMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(FRetardIdentsMs.load()));
      std::int32_t ident;
      {
        std::lock_guard l(FVerrou);
        // Links and programs share this counter, which is not reset on a new link: the first link
        // gets 1000 and the first program asking on it 1001. A repeated request for the same local
        // identifier gets a new number, which replaces the old one in the map.
        ident = FProchainIdent++;
        FIdentsDonnes[d.IdentConnexionClient] = ident;
      }
      FChangement.notify_all();
      const TBytes b = EncoderIdentsConnexion({d.IdentConnexionClient, ident, 0, 0});
      ALiaison.EnvoyerOrdre(ident, CM_ENVOYER_IDENT_CONNEXION, b);
      break;
    }
    case CM_NOTIFDECONNEXIONCLIENTPASSERELLE:
    {
      auto p = AOrdre.Parametres();
      // Too short to hold the identifier: the notice is dropped and the link stays up.
      if (p.size() < 4) break;
      const auto ident = LireI32LE(p.data());
      {
        std::lock_guard l(FVerrou);
        FDeconnexions.push_back(ident);
      }
      FChangement.notify_all();
      break;
    }
    case CM_ENVOYER_OrdreReseau:
    {
      const TOrdreReseauRecu o = LireOrdreReseau(AOrdre, "relais");
      TOrdreReseauSimule r{AOrdre.IdentConnexion, o.AutorisationsSpeciales, {o.Payload.begin(), o.Payload.end()}};
      ++FNbOrdres;
      // With the record off nothing is signalled, so a wait on NbOrdresRecus depends on the
      // periodic retest in AttendreQue.
      if (FConserverOrdres)
      {
        {
          std::lock_guard l(FVerrou);
          FOrdres.push_back(r);
        }
        FChangement.notify_all();
      }
      // A message handled as a peer one stops here. One that is not, or a request to another
      // endpoint, goes on to the echo modes, where FEcho wins over FEchoInverse.
      if (FPair && r.Ident == IdentRelais() && TraiterMessagePair(ALiaison, r.Ident, o.Payload)) break;
      if (FEcho) ALiaison.EnvoyerOrdreReseau(r.Ident, r.Autorisations, r.Payload);
      else if (FEchoInverse)
      {
        const TEnveloppeOrdreReseau e = LireEnveloppeOrdreReseau(r.Payload);
        const TBytes retour = EcrireEnveloppeOrdreReseau(e.IdCible, e.IdSource, e.IdEchange, e.Autorisations, e.Donnees);
        ALiaison.EnvoyerOrdreReseau(r.Ident, r.Autorisations, retour);
      }
      break;
    }
    default: break;
  }
}

// True means the message was dealt with, even if nothing was answered; false lets Traiter try the
// echo modes. Declarations and withdrawals are tested first, so a message with one of those flags
// is not looked at as a request.
bool TSimulateurServeurPrincipal::TraiterMessagePair(TLiaisonSimulee& ALiaison, std::int32_t AIdent,
                                                     std::span<const std::uint8_t> APayload)
{
  const std::optional<TMessagePair> m = LireMessagePair(APayload, FChiffreurCanal.get());
  if (!m) return false;
  // The answer goes under the key its request came under.
  auto envoyer = [&](const TMessagePair& R) {
    ALiaison.EnvoyerOrdreReseau(AIdent, R.Autorisations, EcrireMessagePair(R, FChiffreurCanal.get()));
  };
  if (m->Autorisations & (AUT_DeclarationConnectes | AUT_RetraitConnectes))
  {
    const std::vector<TGUID> ids = IdentifiantsDeclares(m->Corps);
    {
      std::lock_guard l(FVerrou);
      // Both lists only grow and keep repeats, so their counts are of arrivals, not of distinct
      // identifiers.
      auto& liste = (m->Autorisations & AUT_DeclarationConnectes) ? FDeclares : FRetraits;
      liste.insert(liste.end(), ids.begin(), ids.end());
      // An image is an entry that has this endpoint as its origin but another identifier. Erasing
      // before adding keeps one copy when the relay declares it twice, so Notifier sends to it
      // once; a withdrawal only erases.
      for (const TEntreeDeclareeSimulee& e : EntreesDeclarees(m->Corps))
        if (e.Origine == FIdInterlocuteur && e.Identifiant != FIdInterlocuteur)
        {
          std::erase(FImages, e.Identifiant);
          if (m->Autorisations & AUT_DeclarationConnectes) FImages.push_back(e.Identifiant);
        }
      if (m->Autorisations & AUT_DeclarationConnectes)
        for (std::string& info : InfosProtectionDeclarees(m->Corps)) FInfosProtection.push_back(std::move(info));
    }
    FChangement.notify_all();
    // The endpoint is declared once per link, in reply to the first declaration; Boucle clears
    // FDeclare for the next link.
    if ((m->Autorisations & AUT_DeclarationConnectes) && !FDeclare)
    {
      FDeclare = true;
      envoyer({FIdInterlocuteur, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes | AUT_ChiffrementParDefaut,
               CorpsDeclaration(FIdInterlocuteur, FFonctions, "serveur-simule")});
    }
    return true;
  }
  if ((m->Autorisations & AUT_Requete) && m->Cible == FIdInterlocuteur)
  {
    const std::optional<TRequeteLue> q = LireRequete(m->Corps);
    // These requests are consumed without an answer, and FServir is not run for them either.
    if (!q || m->Echange == 0 || (m->Autorisations & AUT_SansReponse) || FMuet) return true;
    const bool echo = q->Service == IEchoSimule::IID && q->Indice == INDICE_ECHO_SIMULE;
    // The echo's answer carries the value as its call did: its payload is the call's parameters.
    TBytesPair corps;
    if (echo) corps = CorpsReponse(0, q->Parametres);
    else
      try
      {
        // An empty optional means an unknown service and becomes a failure, while an optional
        // holding an empty payload is a success. Without FServir, each request other than the echo
        // is unknown.
        std::optional<TBytesPair> r = FServir ? FServir(*m, *q) : std::nullopt;
        corps = r ? CorpsReponse(0, *r) : CorpsReponse(1, SerialiserException(Exception("Méthode inconnue du simulateur")));
      }
      catch (const std::exception& E)
      {
        // The caller gets the failure as its answer.
        corps = CorpsReponse(1, SerialiserException(E));
      }
    // Callbacks called while the request ran reach the caller before its answer.
    std::vector<TMessagePair> avant;
    // The swap leaves FAvantReponse empty for the next request. Messages queued before FServir
    // raised still leave, ahead of the failure.
    avant.swap(FAvantReponse);
    // The exchange number is kept so that the caller can match the answer, and the request's other
    // flags carry over because they select the key.
    avant.push_back({FIdInterlocuteur, m->Source, m->Echange, (m->Autorisations & ~AUT_Requete) | AUT_Reponse, corps});
    // Counted before the answer leaves: a caller that has its answer sees the count.
    if (echo) ++FNbEchos;
    const int retard = !echo && FRetardReponse ? FRetardReponse(*q) : 0;
    // An answer without delay leaves at once, ahead of those still held back.
    if (retard <= 0)
    {
      for (const TMessagePair& a : avant) envoyer(a);
      return true;
    }
    // Written now, under the key of now; sent behind the answers already held back.
    const auto echeance = std::max(std::chrono::steady_clock::now() + std::chrono::milliseconds(retard),
                                   FDifferes.empty() ? std::chrono::steady_clock::time_point{} : FDifferes.back().Echeance);
    // The due time is never before that of the last entry, which keeps FDifferes sorted. If one
    // answer is due at 100 ms and another, built at 10 ms, asks for 20 ms, the second is also due
    // at 100 ms and not at 30.
    for (const TMessagePair& a : avant)
      FDifferes.push_back({echeance, a.Autorisations, EcrireMessagePair(a, FChiffreurCanal.get())});
    return true;
  }
  return false;
}

std::vector<std::string> TSimulateurServeurPrincipal::InfosProtectionRecues() const
{
  std::lock_guard l(FVerrou);
  return FInfosProtection;
}

std::vector<TGUID> TSimulateurServeurPrincipal::DeclaresRecus() const
{
  std::lock_guard l(FVerrou);
  return FDeclares;
}

std::vector<TGUID> TSimulateurServeurPrincipal::ImagesDeclarees() const
{
  std::lock_guard l(FVerrou);
  return FImages;
}

// Queues one copy per image, each with its own target and exchange number 0; true means queued,
// not yet sent. ImagesDeclarees and IdentRelais take FVerrou themselves, so it must not be held
// here: the mutex is not recursive.
bool TSimulateurServeurPrincipal::Notifier(const std::vector<std::uint8_t>& ACorps, std::int32_t AAutorisations)
{
  const std::vector<TGUID> images = ImagesDeclarees();
  for (const TGUID& image : images)
    EnvoyerOrdreReseau(IdentRelais(), AAutorisations, EcrireMessagePair({FIdInterlocuteur, image, 0, AAutorisations, ACorps}));
  return !images.empty();
}

std::vector<TGUID> TSimulateurServeurPrincipal::RetraitsRecus() const
{
  std::lock_guard l(FVerrou);
  return FRetraits;
}

std::size_t TSimulateurServeurPrincipal::NbDeclaresRecus() const
{
  std::lock_guard l(FVerrou);
  return FDeclares.size();
}

std::size_t TSimulateurServeurPrincipal::NbRetraitsRecus() const
{
  std::lock_guard l(FVerrou);
  return FRetraits.size();
}

std::size_t TSimulateurServeurPrincipal::NbDeconnexionsPasserelle() const
{
  std::lock_guard l(FVerrou);
  return FDeconnexions.size();
}

void TSimulateurServeurPrincipal::Boucle()
{
  FIdentFil = static_cast<int>(::gettid());
  std::unique_ptr<TLiaisonSimulee> liaison;
  while (!FArret)
  {
    if (!liaison)
    {
      pollfd p{FEcoute, POLLIN, 0};
      // The short poll lets the loop notice FArret while no relay connects. Further connections
      // are not accepted until the current link is dropped.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int s = ::accept4(FEcoute, nullptr, nullptr, SOCK_CLOEXEC);
      if (s < 0) continue;
      liaison = std::make_unique<TLiaisonSimulee>(s);
      // The old key goes before FSurLien is called, so a key the callback sets for the new link
      // stays. The callback runs without FVerrou and may use the accessors.
      FChiffreurCanal = nullptr;
      if (FSurLien) FSurLien(true);
      std::int32_t ident;
      {
        std::lock_guard l(FVerrou);
        // The identifier and the open flag change in one locked block, so whoever sees the link
        // open reads the identifier of that link.
        ident = FProchainIdent++;
        FIdentRelais = ident;
        FLienOuvert = true;
        FCouper = false;
        FDeclare = false;
        FImages.clear();  // a new link: the relay declares them again
      }
      FChangement.notify_all();
      const TBytes b = EncoderIdentsConnexion({0, ident, 0, 0});
      liaison->EnvoyerOrdre(ident, CM_ENVOYER_IDENT_CONNEXION, b);
    }
    std::vector<TOrdreReseauSimule> aEnvoyer;
    std::vector<std::int32_t> hosts;
    std::vector<TMessagePair> messages;
    bool couper;
    std::int32_t relais;
    {
      std::lock_guard l(FVerrou);
      // Swapping keeps the lock short: the sends below run without it, and what is queued
      // meanwhile goes out on the next turn.
      aEnvoyer.swap(FAEnvoyer);
      hosts.swap(FHostsAEnvoyer);
      messages.swap(FMessagesAEnvoyer);
      couper = FCouper;
      relais = FIdentRelais;
    }
    for (const auto& o : aEnvoyer) liaison->EnvoyerOrdreReseau(o.Ident, o.Autorisations, o.Payload);
    for (const auto& m : messages)
      liaison->EnvoyerOrdreReseau(relais, m.Autorisations, EcrireMessagePair(m, FChiffreurCanal.get()));
    // The list is sorted by due time, so the count stops at the first entry not yet due: with 100,
    // 100 and 250 and a clock at 120, two are sent and the third stays.
    std::size_t dus = 0;
    const auto maintenant = std::chrono::steady_clock::now();
    while (dus < FDifferes.size() && FDifferes[dus].Echeance <= maintenant) ++dus;
    for (std::size_t i = 0; i < dus; ++i) liaison->EnvoyerOrdreReseau(relais, FDifferes[i].Autorisations, FDifferes[i].Payload);
    FDifferes.erase(FDifferes.begin(), FDifferes.begin() + static_cast<std::ptrdiff_t>(dus));
    for (std::int32_t i : hosts) EnvoyerHostServeur(*liaison, i);
    if (!couper)
      if (auto o = liaison->Lire(20))
      {
        try
        {
          Traiter(*liaison, *o);
        }
        catch (const std::exception&)
        {
          // An order that raises costs the link, not the thread: the test below drops the link,
          // and the loop goes back to accepting.
          liaison->Fermer();
        }
      }
    if (couper || !liaison->Ouverte())
    {
      liaison.reset();
      FChiffreurCanal = nullptr;
      // Delayed answers were encoded for this link and go with it; the queues filled by other
      // threads are kept for the next one.
      FDifferes.clear();
      if (FSurLien) FSurLien(false);
      {
        std::lock_guard l(FVerrou);
        FLienOuvert = false;
        FCouper = false;
      }
      FChangement.notify_all();
    }
  }
}
