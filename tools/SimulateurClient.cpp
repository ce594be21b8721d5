#include "tools/SimulateurClient.h"

#include <chrono>

#include "tools/LiaisonSimulee.h"

TSimulateurClient::TSimulateurClient() = default;

TSimulateurClient::~TSimulateurClient() { Fermer(); }

bool TSimulateurClient::Connecter(const std::string& AAdresse, std::uint16_t APort)
{
  Fermer();
  FArret = false;
  FLiaison = std::make_unique<TLiaisonSimulee>();
  if (!FLiaison->Connecter(AAdresse, APort)) return false;
  {
    std::lock_guard l(FVerrou);
    FOuvert = true;
  }
  FThread = std::thread([this] { Boucle(); });
  return true;
}

void TSimulateurClient::Fermer()
{
  FArret = true;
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
  FAEnvoyer.push_back({0, AAutorisations, std::move(APayload)});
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
          {
            std::lock_guard l(FVerrou);
            FOrdres.push_back({o->IdentConnexion, r.AutorisationsSpeciales, {r.Payload.begin(), r.Payload.end()}});
          }
          FChangement.notify_all();
          break;
        }
        default: break;
      }
    }
    catch (const std::exception&)
    {
      FLiaison->Fermer();
    }
  }
  {
    std::lock_guard l(FVerrou);
    FOuvert = false;
  }
  FChangement.notify_all();
}
