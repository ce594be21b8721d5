/*
 * Plays a client program facing the relay, with one thread that sends and receives on the link.
 * Connecter opens the link and starts Boucle; Fermer stops and joins that thread before closing
 * the link. Boucle takes the direct identifier, replies with a host record, stores what arrives
 * and declares its own endpoint after the relay's first declaration. Callers queue outgoing orders
 * in FAEnvoyer and read copies of the results, both under FVerrou, and use AttendreQue to wait for
 * a result.
 */
#include "tools/SimulateurClient.h"


#include "framework/peers/I_Interlocuteur.h"
#include "tools/NoticesDeconnexionSimulees.h"

#include <chrono>

#include "tools/LiaisonSimulee.h"

TSimulateurClient::TSimulateurClient() = default;

// Fermer joins the thread: destroying a std::thread that is still joinable would end the process.
TSimulateurClient::~TSimulateurClient() { Fermer(); }

bool TSimulateurClient::Connecter(const std::string& AAdresse, std::uint16_t APort, const std::string& ASource)
{
  // Ends any earlier session first, since assigning to a joinable FThread would call
  // std::terminate. Fermer leaves FArret true, hence the reset that follows.
  Fermer();
  FArret = false;
  FLiaison = std::make_unique<TLiaisonSimulee>();
  if (!FLiaison->Connecter(AAdresse, APort, ASource)) return false;
  {
    std::lock_guard l(FVerrou);
    // Set before the thread starts: a thread that ended at once would set it to false, and a later
    // write here would wrongly turn it back to true.
    FOuvert = true;
  }
  // The thread reads the public settings, such as FPair and FFonctions, without FVerrou, so they
  // are to be set before Connecter.
  FThread = std::thread([this] { Boucle(); });
  return true;
}

void TSimulateurClient::Fermer()
{
  FArret = true;
  // Joined before the link is closed and without holding FVerrou, which the thread takes on its
  // way out; holding it here would deadlock.
  if (FThread.joinable()) FThread.join();
  if (FLiaison) FLiaison->Fermer();
  std::lock_guard l(FVerrou);
  FOuvert = false;
}

bool TSimulateurClient::AttendreQue(const std::function<bool()>& APredicat, int ADelaiMs)
{
  // The predicate runs unlocked: it may call the accessors.
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ADelaiMs);
  while (!APredicat())
  {
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::unique_lock l(FVerrou);
    // The wait is capped at 10 ms because a notification can fall between the predicate's test and
    // this line; it then costs one short wait, not the whole delay.
    FChangement.wait_for(l, std::chrono::milliseconds(10));
  }
  return true;
}

TIdentsConnexion TSimulateurClient::Idents() const
{
  std::lock_guard l(FVerrou);
  return FIdents;
}
std::int32_t TSimulateurClient::IdentDirect() const
{
  std::lock_guard l(FVerrou);
  return FIdentDirect;
}
std::vector<TEnvoiHostServeur> TSimulateurClient::HostsServeur() const
{
  std::lock_guard l(FVerrou);
  return FHosts;
}
std::vector<TOrdreRecuClientSimule> TSimulateurClient::OrdresRecus() const
{
  std::lock_guard l(FVerrou);
  return FOrdres;
}

bool TSimulateurClient::Ouvert() const
{
  std::lock_guard l(FVerrou);
  return FOuvert;
}

void TSimulateurClient::EnvoyerOrdreReseau(std::int32_t AAutorisations, std::vector<std::uint8_t> APayload)
{
  std::lock_guard l(FVerrou);
  // The identifier 0 is a filler: Boucle sends on the direct identifier, and the order stays
  // queued until that is known.
  FAEnvoyer.push_back({0, AAutorisations, std::move(APayload)});
}

void TSimulateurClient::EnvoyerMessage(TMessagePair AMessage)
{
  if (AMessage.Source.EstNul()) AMessage.Source = FIdInterlocuteur;
  EnvoyerOrdreReseau(AMessage.Autorisations, EcrireMessagePair(AMessage));
}

void TSimulateurClient::AppelerEcho(const TGUID& ACible, std::int32_t AEchange, const TBytesPair& AValeur)
{
  EnvoyerMessage({TGUID{}, ACible, AEchange, AUT_Requete | AUT_ChiffrementParDefaut,
                  CorpsRequete(IEchoSimule::IID, INDICE_ECHO_SIMULE, ParametresEcho(AValeur))});
}

std::vector<TMessagePair> TSimulateurClient::MessagesRecus() const
{
  std::lock_guard l(FVerrou);
  return FMessages;
}

std::vector<TMessagePair> TSimulateurClient::MessagesRecusDepuis(std::size_t ADebut) const
{
  std::lock_guard l(FVerrou);
  // ADebut counts from 0: with five messages, 3 gives the last two. At 5 or beyond the result is
  // empty, which also keeps the iterator below within the vector.
  if (ADebut >= FMessages.size()) return {};
  return std::vector<TMessagePair>(FMessages.begin() + static_cast<std::ptrdiff_t>(ADebut), FMessages.end());
}

std::vector<TNoticeDeconnexionSimulee> TSimulateurClient::NoticesDeconnexion() const
{
  std::vector<TNoticeDeconnexionSimulee> r;
  for (const TMessagePair& m : MessagesRecus())
    if (std::optional<TNoticeDeconnexionSimulee> n = LireNoticeDeconnexion(m)) r.push_back(*n);
  return r;
}

std::vector<TGUID> TSimulateurClient::Declares() const
{
  std::lock_guard l(FVerrou);
  return FDeclares;
}

std::vector<TGUID> TSimulateurClient::Retraits() const
{
  std::lock_guard l(FVerrou);
  return FRetraits;
}

bool TSimulateurClient::Declare() const
{
  std::lock_guard l(FVerrou);
  return FDeclare;
}

void TSimulateurClient::Boucle()
{
  while (!FArret && FLiaison->Ouverte())
  {
    std::vector<TOrdreRecuClientSimule> aEnvoyer;
    std::int32_t direct;
    {
      std::lock_guard l(FVerrou);
      direct = FIdentDirect;
      // Swapped out under the lock and sent after it is released, so callers are not held up by
      // the sending.
      if (direct != 0) aEnvoyer.swap(FAEnvoyer);
    }
    for (const auto& o : aEnvoyer) FLiaison->EnvoyerOrdreReseau(direct, o.Autorisations, o.Payload);
    auto o = FLiaison->Lire(20);
    if (!o) continue;
    try
    {
      switch (o->Ordre)
      {
        case CM_ENVOYER_IDENT_CONNEXION:
        {
          const TIdentsConnexion i = LireIdentsConnexion(o->Parametres());
          // The identifiers whose local part is 0 are those that carry the direct identifier;
          // others are ignored. The host record goes out in this same turn, before queued orders,
          // which wait for the next one.
          if (i.IdentLocal != 0) break;
          {
            std::lock_guard l(FVerrou);
            FIdents = i;
            FIdentDirect = o->IdentConnexion;
          }
          FChangement.notify_all();
          TEnvoiHostClient h;
          h.FGenreProduit = FProduit;
          h.FGenreApplication = GAI_Client;
          h.FNomApplication = "Client simulé";
          h.FVersion = FVersion;
          h.FStrVersion = FVersion.EnChaine();
          h.FHost = FNomMachine;
          h.FIdPoste = "{}";
          TBytes octets;
          h.Serialiser(VHC_HostClient, octets);
          FLiaison->EnvoyerOrdre(o->IdentConnexion, CM_ENVOYER_HOST, octets);
          break;
        }
        case CM_ENVOYER_HOST:
        {
          TEnvoiHostServeur h;
          auto p = o->Parametres();
          h.Deserialiser(TBytes(p.begin(), p.end()));
          {
            std::lock_guard l(FVerrou);
            FHosts.push_back(h);
          }
          FChangement.notify_all();
          break;
        }
        case CM_ENVOYER_OrdreReseau:
        {
          const TOrdreReseauRecu r = LireOrdreReseau(*o, "relais");
          std::optional<TMessagePair> m = FPair ? LireMessagePair(r.Payload) : std::nullopt;
          bool declarer = false;
          {
            std::lock_guard l(FVerrou);
            // Without FPair, or when the payload does not read as a peer message, the order is
            // kept raw in FOrdres; otherwise it goes to FMessages.
            if (!m)
              FOrdres.push_back({o->IdentConnexion, r.AutorisationsSpeciales, {r.Payload.begin(), r.Payload.end()}});
            else
            {
              if (m->Autorisations & (AUT_DeclarationConnectes | AUT_RetraitConnectes))
              {
                const std::vector<TGUID> ids = IdentifiantsDeclares(m->Corps);
                if (m->Autorisations & AUT_DeclarationConnectes)
                  for (const TEntreeDeclareeSimulee& e : EntreesDeclarees(m->Corps))
                    if ((e.Fonctions & 0x20000) && FOrigineRelais.EstNul())
                    {
                      FOrigineRelais = e.Origine;
                      FFonctionsRelais = e.Fonctions;
                    }
                auto& liste = (m->Autorisations & AUT_DeclarationConnectes) ? FDeclares : FRetraits;
                liste.insert(liste.end(), ids.begin(), ids.end());
                // True for the first declaration alone, as FDeclare then stays set, so this
                // program declares itself once. It is computed before the message is moved into
                // FMessages.
                declarer = (m->Autorisations & AUT_DeclarationConnectes) && !FDeclare;
                FDeclare = FDeclare || declarer;
              }
              FMessages.push_back(std::move(*m));
            }
          }
          FChangement.notify_all();
          // Its own declaration once the relay has one for it: the relay then has its channel.
          if (declarer)
          {
            TGUID origine;
            std::int32_t fonctions = 0;
            {
              std::lock_guard l(FVerrou);
              origine = FOrigineRelais;
              fonctions = FFonctionsRelais;
            }
            // The form with an image needs the relay's origin; if the first declaration gave none,
            // the plain form is sent even with FImageRelais set.
            const TMessagePair d{FIdInterlocuteur, ID_DESTINATAIRE_DECLARATIONS, 0, AUT_DeclarationConnectes | AUT_ChiffrementParDefaut,
                                 FImageRelais && !origine.EstNul()
                                     ? CorpsDeclarationAvecImage(FIdInterlocuteur, FFonctions, FIdImageRelais, origine, fonctions)
                                     : CorpsDeclaration(FIdInterlocuteur, FFonctions)};
            FLiaison->EnvoyerOrdreReseau(o->IdentConnexion, d.Autorisations, EcrireMessagePair(d));
          }
          break;
        }
        default: break;
      }
    }
    catch (const std::exception&)
    {
      // An order that cannot be read or answered closes the link, which ends the loop and lets
      // FOuvert fall to false for those waiting.
      FLiaison->Fermer();
    }
  }
  {
    std::lock_guard l(FVerrou);
    FOuvert = false;
  }
  FChangement.notify_all();
}
